// The control monitor against plcsim's control port: start through the loader, shutdown through
// the end program, restart, the bounded shutdown wait, and the reading of replies.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <algorithm>
#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/monitor/ControlMonitor.h"
#include "support/PlcSimProcess.h"
#include "support/ServerClockSpeed.h"
#include "support/WaitFor.h"

using namespace Corvan;

namespace {

// A loopback port nobody listens on: below the ephemeral range, so no simulator another test
// starts on port 0 meanwhile is given it by the kernel.
uint16_t FreePort() {
    return testsupport::FreeLoopbackPort();
}

TControlMonitorSettings SettingsFor(uint16_t port) {
    TControlMonitorSettings s;
    s.ControlPort = port;
    s.LoaderProgram = TARVO_PLCSIM_PATH;
    s.EndProgram = TARVO_PLCSIM_PATH;
    s.EndArgs = "--end -p" + std::to_string(port);
    s.ShutdownTimeoutMs = 300000;
    return s;
}

}  // namespace

TEST(ControlMonitor, RepliesAreReadByTheirCommandAttribute) {
    EXPECT_EQ(ParseControlState("<Command=\"99\"/>"), 99);
    EXPECT_EQ(ParseControlState("junk <X a=\"1\"/><Command=\"96\" more=\"7\"/>"), 96);
    EXPECT_EQ(ParseControlState("<Command=\"ab\"/>"), 0);
    EXPECT_EQ(ParseControlState("nothing"), 0);
    EXPECT_EQ(ControlStateText(0), "UNKNOWN");
    EXPECT_EQ(ControlStateText(99), "running");
    EXPECT_EQ(ControlStateText(55), "");
}

TEST(ControlMonitor, ShutdownStartsTheEndProgramOnceAndReturnsWhenTheRuntimeHasGone) {
    testsupport::ServerClockSpeed fast(5.0);
    testsupport::PlcSimProcess plc(testsupport::PlcSimAt(5.0));
    ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
    std::vector<std::string> responses;
    TControlMonitor::TObserver observer;
    observer.OnRuntimeResponse = [&](const std::string& text) { responses.push_back(text); };
    TControlMonitor monitor(SettingsFor(plc.ControlPort()), observer);
    EXPECT_EQ(monitor.WaitForShutDown(), TControlMonitorResult::Reached);
    EXPECT_EQ(monitor.EndStarts(), 1) << "the end program is started once";
    EXPECT_TRUE(plc.WaitForExit(30000)) << "plcsim has shut down";
    const auto log = monitor.LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "Socket status: socket open"), log.end());
}

TEST(ControlMonitor, StartRunsTheLoaderWhenNoRuntimeAnswersAndWaitsUntilItRuns) {
    testsupport::ServerClockSpeed fast(5.0);
    const uint16_t port = FreePort();
    TControlMonitorSettings s = SettingsFor(port);
    const std::string nc = (std::filesystem::current_path() / "mnt-loader").string();
    std::filesystem::create_directories(nc);
    s.LoaderArgs = "-i127.0.0.1 -p" + std::to_string(port) + " --pvi-port 0 --nc-dir " + nc +
                   " --time-scale 5";
    {
        TControlMonitor monitor(s);
        EXPECT_EQ(monitor.WaitForStart(false), TControlMonitorResult::Reached);
        EXPECT_EQ(monitor.LoaderStarts(), 1);
        EXPECT_EQ(monitor.LastState(), 99);
    }
    // Restart: returns once the running runtime goes away; then shut it down for good. The end
    // comes once the restart's wait has heard the runtime answer.
    TControlMonitor restart(s);
    std::thread ender([&] {
        EXPECT_TRUE(testsupport::WaitForReal([&] { return restart.LastState() == 99; }))
            << "the restart's wait reads the running runtime";
        TControlMonitor end(s);
        EXPECT_EQ(end.WaitForShutDown(), TControlMonitorResult::Reached);
    });
    EXPECT_EQ(restart.WaitForRestart(), TControlMonitorResult::Reached);
    ender.join();
    EXPECT_EQ(restart.LoaderStarts(), 0);
}

TEST(ControlMonitor, AShutdownWaitWithoutARuntimeEndsAfterItsTimeOut) {
    testsupport::ServerClockSpeed fast(20.0);
    TControlMonitorSettings s = SettingsFor(FreePort());
    s.ShutdownTimeoutMs = 5000;
    TControlMonitor monitor(s);
    // The wait ends with its time-out's answer once its 5 s have passed on the server clock.
    const uint32_t start = TServerClock::GetTickCount();
    EXPECT_EQ(monitor.WaitForShutDown(), TControlMonitorResult::TimedOut);
    EXPECT_GE(TServerClock::ElapsedSince(start), 5000u);
    EXPECT_EQ(monitor.EndStarts(), 0) << "no end program without an open port";
    const auto log = monitor.LogLines();
    EXPECT_NE(log.back().find("within 5000 ms"), std::string::npos) << log.back();
}

TEST(ControlMonitor, CloseEndsAWaitFromAnotherThread) {
    TControlMonitorSettings s = SettingsFor(FreePort());
    s.LoaderProgram = "relative/loader";  // never started: not an absolute path
    // The wait blinks from its first tick on: the close comes while it waits.
    std::atomic<bool> waiting{false};
    TControlMonitor::TObserver observer;
    observer.OnBlink = [&](bool) { waiting = true; };
    TControlMonitor monitor(s, observer);
    std::thread closer([&] {
        EXPECT_TRUE(testsupport::WaitForReal([&] { return waiting.load(); }));
        monitor.Close();
    });
    EXPECT_EQ(monitor.WaitForStart(false), TControlMonitorResult::Closed);
    closer.join();
}

TEST(ControlMonitor, DisconnectServerWithoutAConnectionAnswers301) {
    bool released = false;
    std::vector<int> boxes;
    SetServerMessageBoxHandler([&](int code, const std::string&, int flags) {
        boxes.push_back(code * 100 + flags);
        return 0;
    });
    EXPECT_EQ(DisconnectServer(nullptr, [&] { released = true; }), 301);
    EXPECT_TRUE(released) << "the runtime's threads are freed anyway";
    EXPECT_EQ(boxes, std::vector<int>{301 * 100 + 16});
    SetServerMessageBoxHandler(nullptr);
}

// The server runtime as the monitor window sees it: what the window changes reaches the runtime
// at once, and what the runtime holds comes back in the window's terms.

#include <gtest/gtest.h>

#include "server/hosting/CorvanMonitorRuntime.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanLibrary.h"
#include "server/runtime/CorvanMessages.h"

using namespace Corvan;

namespace {

// A started runtime (in the test's data folder), ended again after the test.
class MonitorRuntimeOfTheServer : public testing::Test {
protected:
    void SetUp() override { CorvanLibraryStart(); }
    void TearDown() override { CorvanLibraryFinish(); }
};

}  // namespace

TEST_F(MonitorRuntimeOfTheServer, LogOptionsAndPausesSetByTheWindowReachTheRuntimeAtOnce) {
    SetLogOptionSet((uint64_t{1} << 2) | (uint64_t{1} << 3));  // "PLC requests" and option 3
    TCorvanMonitorRuntime runtime;
    EXPECT_EQ(runtime.LiveSettings().LogOptions(), 2u) << "option 3 is none of the window's";

    runtime.LiveSettings().SetLogOption(32, true);  // "Duration"
    runtime.LiveSettings().SetLogOption(2, false);  // "PLC requests"
    EXPECT_TRUE(LogOptionEnabled(32));
    EXPECT_FALSE(LogOptionEnabled(2));
    EXPECT_TRUE(LogOptionEnabled(3)) << "options the window does not show are kept";

    runtime.LiveSettings().SetStatusListenerThreadSleep(25);
    runtime.LiveSettings().SetCommandThreadSleep(-5);
    EXPECT_EQ(ServerConfiguration().Get().FStatusListenerThreadSleep, 25);
    EXPECT_EQ(ServerConfiguration().Get().FCommandThreadSleep, 0) << "a pause is never negative";

    ServerConfiguration().Change([](TCorvanServerValues& v) {
        v.FCommandThreadSleep = 40;
        v.FAllwaysShowCorvanServer = true;
    });
    EXPECT_EQ(runtime.LiveSettings().CommandThreadSleep(), 40);
    EXPECT_TRUE(runtime.LiveSettings().AlwaysShowMonitor());
    EXPECT_EQ(ServerConfiguration().Get().FStatusListenerThreadSleep, 25)
        << "reading the settings writes nothing back";
}

TEST_F(MonitorRuntimeOfTheServer, QueuedMessagesComeOutInOrderWithTheBoxAndItsContinuation) {
    TCorvanMonitorRuntime runtime;
    EXPECT_FALSE(runtime.TakeFirstMessage().has_value()) << "no list before a connection";
    std::shared_ptr<TCorvanMessageList> list = EnsureMessageList();
    int32_t answered = 0;
    list->AddMessage("plain line");
    list->AddBoxMessage("box line", 7, "Käse?", 1, [&](int32_t answer) { answered = answer; });
    const std::optional<TMonitorMessage> plain = runtime.TakeFirstMessage();
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->MessageType, TMonitorMessage::TType::Plain);
    EXPECT_EQ(plain->LogText, "plain line");
    const std::optional<TMonitorMessage> box = runtime.TakeFirstMessage();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->MessageType, TMonitorMessage::TType::Box);
    EXPECT_EQ(box->MessageBoxCode, 7);
    EXPECT_EQ(box->MessageBoxFlags, 1);
    EXPECT_EQ(box->MessageBoxText, "Käse?");
    ASSERT_TRUE(box->MessageBoxCallBack);
    box->MessageBoxCallBack(nullptr, 2);
    EXPECT_EQ(answered, 2);
    EXPECT_FALSE(runtime.TakeFirstMessage().has_value());
    EXPECT_FALSE(runtime.HostMessageBox()) << "no host callback registered";
    ReleaseMessageList();
}

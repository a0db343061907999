// The server's windows over the library's life: jobs handed to the GUI thread, the monitor
// window made there once from any thread, shown and hidden by the host, destroyed with the
// windows object, and the control monitor window's shutdown wait against plcsim.

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "FakeRuntime.h"
#include "FormsTestSupport.h"
#include "server/forms/FrmControlMonitor.h"
#include "server/forms/FrmCorvanServerMonitor.h"
#include "server/forms/ServerWindows.h"
#include "server/forms/VdlCommon.h"
#include "support/PlcSimProcess.h"
#include "support/ServerClockSpeed.h"

TARVO_SUITES_WITHOUT_SIMULATOR(GuiThreadJobs, ServerWindowsLifetime);

using namespace Corvan;

TEST(GuiThreadJobs, AWorkerRunsJobsOnTheGuiThreadInOrderAndGetsItsExceptionBack) {
    std::vector<int> order;  // touched on the GUI thread only
    std::atomic<bool> allOnGui{true};
    std::atomic<bool> threw{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            PostToGuiThread([&, i] {
                allOnGui = allOnGui && IsGuiThread();
                order.push_back(i);
            });
        RunOnGuiThread([&] { order.push_back(100); });
        try {
            RunOnGuiThread([] { throw std::runtime_error("job failed"); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        finished = true;
    });
    ASSERT_TRUE(formstest::SpinUntil([&] { return finished.load(); }));
    worker.join();
    ASSERT_EQ(order.size(), 21u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_EQ(order.back(), 100) << "a blocking job runs after the jobs posted before it";
    EXPECT_TRUE(allOnGui.load());
    EXPECT_TRUE(threw.load()) << "the caller gets the job's exception";
}

// The library's end from a worker: what ran ran in order, the rest is dropped and destroyed
// without running, and nothing of the old queue runs afterwards; jobs posted later run again.
TEST(GuiThreadJobs, ReleasedFromAWorkerTheQueuedJobsRunNoMoreAndLaterJobsRunAgain) {
    constexpr int kJobs = 300;
    std::vector<int> ran;  // touched on the GUI thread only, read after the worker's end
    std::atomic<int> alive{0};
    std::atomic<int> ranAtRelease{-1};
    std::atomic<bool> released{false};
    struct TCounted {
        std::atomic<int>* alive;
        explicit TCounted(std::atomic<int>* a) : alive(a) { ++*alive; }
        ~TCounted() { --*alive; }
    };
    std::thread worker([&] {
        for (int i = 0; i < kJobs; ++i) {
            auto counted = std::make_shared<TCounted>(&alive);
            PostToGuiThread([&ran, counted, i] { ran.push_back(i); });
        }
        ReleaseGuiJobs();
        ranAtRelease = static_cast<int>(ran.size());  // the GUI thread has handed back
        released = true;
    });
    ASSERT_TRUE(formstest::SpinUntil([&] { return released.load(); }, 60000));
    worker.join();
    formstest::Spin(50);
    ASSERT_EQ(static_cast<int>(ran.size()), ranAtRelease.load()) << "no job runs after the release";
    for (size_t i = 0; i < ran.size(); ++i)
        EXPECT_EQ(ran[i], static_cast<int>(i)) << "jobs run in the order they were posted";
    EXPECT_EQ(alive.load(), 0) << "the dropped jobs are destroyed";

    std::atomic<bool> later{false};
    std::thread poster([&] { EXPECT_TRUE(RunOnGuiThread([&] { later = true; })); });
    EXPECT_TRUE(formstest::SpinUntil([&] { return later.load(); }));
    poster.join();
}

TEST(ServerWindowsLifetime, TheMonitorIsMadeOnceOnTheGuiThreadHiddenAndGoesWithTheWindows) {
    formstest::FakeRuntime runtime;
    QPointer<TFrm_CorvanServerMonitor> made;
    {
        TServerWindows windows(runtime);
        std::thread connector([&] {
            windows.OpenMonitor();
            windows.OpenMonitor();  // a second connection keeps the window
        });
        connector.join();
        ASSERT_TRUE(formstest::SpinUntil([&] { return windows.Monitor() != nullptr; }));
        formstest::Spin(50);
        made = windows.Monitor();
        EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());
        EXPECT_FALSE(made->isVisible()) << "hidden unless always shown";
        EXPECT_EQ(QApplication::topLevelWidgets().count(made.data()), 1);

        std::thread host([&] { windows.ShowMonitor(); });
        host.join();
        EXPECT_TRUE(formstest::SpinUntil([&] { return made->isVisible(); }));
        EXPECT_TRUE(made->TimerActive());
        std::thread hider([&] { windows.HideMonitor(); });
        hider.join();
        EXPECT_TRUE(formstest::SpinUntil([&] { return !made->isVisible(); }));
        EXPECT_FALSE(made->TimerActive()) << "a hidden window shows no boxes";
    }
    EXPECT_TRUE(made.isNull()) << "the window goes before the library";
}

TEST(ServerWindowsLifetime, AnAlwaysShownMonitorStaysVisible) {
    formstest::FakeRuntime runtime;
    runtime.live.SetAlwaysShowMonitor(true);
    TServerWindows windows(runtime);
    windows.OpenMonitor();
    ASSERT_TRUE(formstest::SpinUntil([&] { return windows.Monitor() != nullptr; }));
    EXPECT_TRUE(windows.Monitor()->isVisible());
    EXPECT_EQ(windows.Monitor()->windowTitle(), "Tarvo - B&R interface");
}

// The wait cursor of a text read: set and taken back on the GUI thread; a read on another
// thread has the GUI thread set it and take it back, in that order, and never touches the
// cursor itself.
TEST(ServerWindowsLifetime, TheWaitCursorOfATextReadIsShownByTheGuiThread) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    ShowBusyCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ShowBusyCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    std::thread reader([] { ShowBusyCursor(true); });
    reader.join();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ProcessGuiJobs();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    std::thread done([] { ShowBusyCursor(false); });
    done.join();
    ProcessGuiJobs();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ControlMonitorWindow, TheShutdownWaitShowsTheWindowAndEndsWhenTheRuntimeHasGone) {
    testsupport::ServerClockSpeed fast(5.0);
    testsupport::PlcSimProcess plc(testsupport::PlcSimAt(5.0));
    ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
    TControlMonitorSettings s;
    s.ControlPort = plc.ControlPort();
    s.LoaderProgram = TARVO_PLCSIM_PATH;
    s.EndProgram = TARVO_PLCSIM_PATH;
    s.EndArgs = "--end -p" + std::to_string(plc.ControlPort());
    s.ShutdownTimeoutMs = 30000;
    formstest::FakeRuntime runtime;
    TServerWindows windows(runtime);
    std::atomic<bool> done{false};
    std::atomic<bool> windowSeen{false};
    TControlMonitorResult result = TControlMonitorResult::Closed;
    std::thread shutdown([&] {
        result = windows.WaitForShutDown(s);
        done = true;
    });
    // The window runs its own modal loop: a timer looks for it from inside that loop.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TFrm_ControlMonitor*>(w) != nullptr && w->isVisible())
                windowSeen = true;
    });
    look.start(5);
    ASSERT_TRUE(formstest::SpinUntil([&] { return done.load(); }, 30000));
    shutdown.join();
    EXPECT_EQ(result, TControlMonitorResult::Reached);
    EXPECT_TRUE(windowSeen.load()) << "the wait is shown in the control monitor window";
    EXPECT_TRUE(plc.WaitForExit(30000));
}

// Launch Remote Access on a desktop that lists its windows (Xvfb, the list written as a window
// manager writes it): the wait holds while the remote-support program runs without a window and
// ends once its window is listed, hidden or shown.

#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/Setup/SetupScreen.h"
#include "src/utils/core/NClock.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"
#include "support/WindowList.h"

namespace fs = std::filesystem;

// The click under test blocks the main thread until its wait ends, so a second thread drives the
// helper program meanwhile. It waits for the helper's process, leaves the wait a second in which
// it could end too early, notes whether the click has returned, and then writes the go file. The
// results are checked once that thread is joined and the helper is told to stop.
class RemoteSupportWindowTest : public QObject {
    Q_OBJECT

private slots:
    void TheWaitEndsWithTheProgramsWindowNotWithItsProcess() {
        NUtils::NClock::SetSpeed(1.0);
        testsupport::TempDir data;
        const fs::path previous = fs::current_path();
        fs::current_path(data.Path());
        fs::create_directories("setup");
        const fs::path go = fs::path(data.Path()) / "window-go";
        // Both variables are set before the launch, because a child process takes its environment
        // when it starts.
        const fs::path stop = fs::path(data.Path()) / "window-stop";
        ::setenv("TOP_WINDOW_HELPER_GO", go.c_str(), 1);
        ::setenv("TOP_WINDOW_HELPER_STOP", stop.c_str(), 1);
        // A failed QVERIFY returns from the method at once, and this destructor still stops the
        // helper then. Declared after data, it runs before the temporary folder's destructor.
        struct TStopProgram {
            fs::path file;
            ~TStopProgram() { testsupport::StopWindowHelper(file, TARVO_TOP_WINDOW_HELPER); }
        } stopProgram{stop};
        QVERIFY(testsupport::SetWindowList(true));
        {
            jobtest::FakeEnvironment environment;
            screentest::ScreenRig rig(environment);
            auto* screen = rig.Show<TSetupForm>(TScreenId::Setup);
            QVERIFY(screen != nullptr);
            rig.parts.setup.remoteSupport = TARVO_TOP_WINDOW_HELPER;
            rig.parts.setup.remoteSupportProcess = "top_window_helper";
            std::atomic<bool> returned{false};
            std::atomic<bool> heldWhileRunning{false};
            std::thread window([&] {
                if (!testsupport::WaitForReal([] {
                        return testsupport::IsProgramFileRunning(TARVO_TOP_WINDOW_HELPER);
                    })) {
                    return;
                }
                // Several polls of the wait while the program runs without a window.
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                // A wait content with the running process alone would have set returned during the
                // second, leaving this false.
                heldWhileRunning = !returned.load();
                std::ofstream(go.string()) << "go\n";
            });
            const bool up = screen->RemoteSupport().LaunchRemoteSupportClick();
            returned = true;
            // Joined before the next QVERIFY, since returning with a joinable thread would
            // terminate the test program.
            window.join();
            QVERIFY(testsupport::StopWindowHelper(stop, TARVO_TOP_WINDOW_HELPER));
            QVERIFY2(heldWhileRunning, "the wait held while the program had no window");
            QVERIFY(up);
        }
        ::unsetenv("TOP_WINDOW_HELPER_GO");
        ::unsetenv("TOP_WINDOW_HELPER_STOP");
        fs::current_path(previous);
    }
};

TARVO_QT_TEST(RemoteSupportWindowTest)
#include "RemoteSupportWindowTest.moc"

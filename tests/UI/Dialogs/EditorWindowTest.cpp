// Edit Frame on a desktop that lists its windows (Xvfb, the list written by the helper program as
// a window manager writes it): the job screen steps aside for the editor only once a visible
// window of the editor's program has shown, and comes back when the editor ends.

#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Dialogs/CompanionRig.h"
#include "Qt/QtTestMain.h"
#include "src/utils/core/NClock.h"
#include "support/WindowList.h"

namespace fs = std::filesystem;

class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void TheScreenStepsAsideOnceTheEditorsWindowShows() {
        const fs::path go = fs::current_path() / "editor-window-go";
        const fs::path stop = fs::current_path() / "editor-window-stop";
        ::setenv("TOP_WINDOW_HELPER_GO", go.c_str(), 1);
        ::setenv("TOP_WINDOW_HELPER_STOP", stop.c_str(), 1);
        // However the test ends, the editor does.
        struct TStopEditor {
            fs::path file;
            ~TStopEditor() { testsupport::StopWindowHelper(file, TARVO_TOP_WINDOW_HELPER); }
        } stopEditor{stop};
        // A window manager runs: the desktop lists its windows, none of them the editor's.
        QVERIFY(testsupport::SetWindowList(true));
        companiontest::CompanionRig rig(TARVO_TOP_WINDOW_HELPER);
        gJob->SetManufacturer("Acme");
        gJob->SetModel("Round");
        gJob->SetEyeSize(52);
        rig.Click("EditFrameButton");
        QVERIFY(rig.companions->IsEditorRunning());
        // More than the second the screen stays after a window: without one it stays on.
        const uint32_t started = GetMilliseconds();
        while (GetElapsedMilliseconds(started) < 2500) {
            QTest::qWait(50);
        }
        QVERIFY(rig.companions->IsEditorRunning());
        QVERIFY2(!rig.companions->IsSteppedAsideForEditor(), "no window of the editor yet");

        std::ofstream(go.string()) << "go\n";
        QTRY_VERIFY_WITH_TIMEOUT(rig.companions->IsSteppedAsideForEditor(), 20000);
        std::ofstream(stop.string()) << "stop\n";
        QTRY_VERIFY_WITH_TIMEOUT(!rig.companions->IsEditorRunning(), 20000);
        QCOMPARE(rig.companions->GetEditorExitCode(), std::optional<int>(0));
        ::unsetenv("TOP_WINDOW_HELPER_GO");
        ::unsetenv("TOP_WINDOW_HELPER_STOP");
    }
};

TARVO_QT_TEST(EditorWindowTest)
#include "EditorWindowTest.moc"

// The companions plugged into the job screen: the frame area's panels, the preview job built
// once for presses in quick succession, Load Frame (automation refusal, a stored frame, keeping
// the job's data), Edit Frame with a stub editor (exit 1 saves the frame, exit 0 does not, one
// that never starts holds nothing), the final tool path slot and the NC folder's housekeeping.

#include <sys/stat.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "Dialogs/CompanionRig.h"
#include "JobRun/JobRunFakes.h"
#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Dialogs/JobCompanions.h"
#include "UI/Dialogs/PreviewFrame.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/Run/JobRunBinding.h"
#include "UI/Settings/Setup.h"
#include "src/job/NEdge.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"

namespace fs = std::filesystem;

using companiontest::CompanionRig;
using companiontest::ReadText;

namespace {

// An editor that writes its mark into the job file it is given and ends with the code.
std::string StubEditor(int exitCode) {
    const fs::path script = fs::current_path() / ("editor" + std::to_string(exitCode) + ".sh");
    std::ofstream(script) << "#!/bin/sh\necho EDITED=1 >> \"$1\"\nexit " << exitCode << "\n";
    ::chmod(script.c_str(), 0755);
    return script.string();
}

}  // namespace

class JobCompanionsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // Drill, then Gen., then Preview: only the last one's frame shows and its panel is down.
    void OnePanelAtATime() {
        CompanionRig rig;
        rig.Click("DrillPanel");
        rig.Click("GeneratorPanel");
        rig.Click("PreviewPanel");
        QCOMPARE(rig.screen.form->GetShownSideFrame(), TJobForm::TSideFrame::Preview);
        QVERIFY(rig.screen.form->FindControl("PreviewFrame")->isVisible());
        QVERIFY(!rig.screen.form->FindControl("DrillFrame")->isVisible());
        QVERIFY(!rig.screen.form->FindControl("GeneratorFrame")->isVisible());
        QVERIFY(static_cast<QPushButton*>(rig.screen.form->FindControl("PreviewPanel"))->isDown());
        QVERIFY(!static_cast<QPushButton*>(rig.screen.form->FindControl("DrillPanel"))->isDown());
        QVERIFY(
            !static_cast<QPushButton*>(rig.screen.form->FindControl("GeneratorPanel"))->isDown());
    }

    // A host job whose right lens has a shelf shows the preview's shelf modifier and View
    // button, and View opens the four shelf heights; a job without a shelf shape hides them
    // again.
    void AJobWithAShelfOffersItsShelfHeights() {
        CompanionRig rig;
        rig.companions->FillSlots(rig.screen.form->GetSlots());
        DcsContext context;
        jobrun::FakeSources sources;
        jobrun::FakeLoaders loaders;
        TJobRunBinding binding(*rig.screen.form, context, sources, loaders, {},
                               TJobRunBinding::TFolders{"temp", "previousjobs"});
        rig.Click("PreviewPanel");
        TPreviewFrame& preview = rig.companions->GetPreviewFrame();
        QWidget* form = rig.screen.form.get();
        const auto shown = [&](const char* name) {
            return rig.screen.form->FindControl(name)->isVisibleTo(form);
        };
        QVERIFY(!preview.GetViewHideButton()->isVisibleTo(form));

        std::unique_ptr<DCSInStruct> record = jobrun::MakeRecord("8060");
        record->Right.ShelfTrace.Kind = 'E';
        record->Right.ShelfTrace.Count = 360;
        record->Right.ShelfRadii.assign(360, 2000.0);
        context.Queue().PushBack(std::move(record));
        context.PostHostStatus(4, 1);
        rig.screen.Pump();
        QCOMPARE(QString(gJob->GetNumber()), QString("8060"));
        QVERIFY(preview.GetViewHideButton()->isVisibleTo(form));
        QVERIFY(shown("ShelfModifierEdit"));
        QVERIFY(!shown("ShelfHeightTopEdit"));
        QTest::mouseClick(preview.GetViewHideButton(), Qt::LeftButton);
        for (const char* name : {"ShelfHeightTopEdit", "ShelfHeightRightEdit",
                                 "ShelfHeightBottomEdit", "ShelfHeightLeftEdit"}) {
            QVERIFY2(shown(name), name);
        }

        // A record without outlines has no shelf shape.
        std::unique_ptr<DCSInStruct> plain = jobrun::MakeRecord("8061");
        plain->Right.Trace = {};
        plain->Right.Radii.clear();
        context.Queue().PushBack(std::move(plain));
        context.PostHostStatus(4, 1);
        rig.screen.Pump();
        QCOMPARE(QString(gJob->GetNumber()), QString("8061"));
        QVERIFY(!preview.GetViewHideButton()->isVisibleTo(form));
        QVERIFY(!shown("ShelfHeightTopEdit"));
    }

    // Two presses in quick succession build the preview job once, from the current job through
    // temp/job.xml, which is gone afterwards; a lens without its curves builds nothing.
    void TwoPreviewPressesBuildOnce() {
        CompanionRig rig;
        fs::create_directories("temp");
        rig.Click("PreviewPanel");
        QCoreApplication::processEvents();
        QCOMPARE(rig.companions->GetPreviewBuildCount(), 0);

        rig.GiveTheLensItsCurves();
        rig.companions->GetPreviewFrame().EnableRefresh(true);
        rig.Click("PreviewPanel");
        rig.Click("PreviewPanel");
        QVERIFY(!rig.companions->GetPreviewFrame().GetRefreshButton()->isEnabled());
        QTRY_COMPARE(rig.companions->GetPreviewBuildCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(rig.companions->GetPreviewBuildCount(), 1);
        QCOMPARE(std::string(rig.companions->GetPreviewJob().GetNumber()), std::string("4711"));
        QVERIFY(!fs::exists("temp/job.xml"));
        QVERIFY(!rig.companions->IsPreviewBuildPending());
    }

    // Where the platform holds no OpenGL panel the preview shows a note in each view's place,
    // once however often the screen is shown, and makes no view.
    void WithoutOpenGLTheViewsGiveWayToANote() {
        CompanionRig rig;
        TPreviewFrame& preview = rig.companions->GetPreviewFrame();
        for (int shown = 0; shown < 2; ++shown) {
            rig.screen.form->hide();
            rig.screen.form->show();
            QVERIFY(!preview.HasViews());
            for (QWidget* panel : {preview.GetFrontViewPanel(), preview.GetSliceViewPanel()}) {
                const auto notes = panel->findChildren<QLabel*>("NoOpenGLNote");
                QCOMPARE(notes.size(), 1);
                QCOMPARE(notes[0]->text(), QString("3-D view unavailable: no OpenGL"));
                QCOMPARE(notes[0]->geometry(), panel->rect());
            }
        }
    }

    void LoadFrameIsRefusedInAutomation() {
        CompanionRig rig;
        NSetup::Program().Automation = 1;
        int chooserRuns = 0;
        rig.companions->SetChooserRunner([&](TSelectFrameForm&) {
            ++chooserRuns;
            return int(QDialog::Rejected);
        });
        rig.Click("LoadFrameButton");
        NSetup::Program().Automation = 0;
        QCOMPARE(chooserRuns, 0);
        QCOMPARE(rig.screen.boxes.Shown().size(), size_t{1});
        QCOMPARE(rig.screen.boxes.Shown()[0].caption, std::string("Load Frame"));
        QVERIFY(rig.requests.empty());
    }

    // Without "Keep Existing Job Data" the stored frame is named to the host link; with it the
    // job keeps its data and takes the frame's names and size; Cancel does nothing.
    void LoadFrame_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("accept");
        QTest::newRow("a stored frame") << false << true;
        QTest::newRow("keeping the job's data") << true << true;
        QTest::newRow("cancelled") << false << false;
    }
    void LoadFrame() {
        QFETCH(bool, keep);
        QFETCH(bool, accept);
        CompanionRig rig;
        fs::remove("temp/framejob.txt");
        NSetup::Program().KeepExistingJobData = keep ? 1 : 0;
        rig.companions->SetChooserRunner([&](TSelectFrameForm& chooser) {
            chooser.FillTree();
            chooser.GetTree()->setCurrentItem(
                chooser.GetTree()->topLevelItem(0)->child(0)->child(1));
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        rig.Click("LoadFrameButton");
        NSetup::Program().KeepExistingJobData = 0;
        if (!accept) {
            QVERIFY(rig.requests.empty());
            QCOMPARE(rig.drops, 0);
            QVERIFY(!fs::exists("temp/framejob.txt"));
            return;
        }
        QCOMPARE(rig.drops, 1);
        QCOMPARE(rig.requests.size(), size_t{1});
        QCOMPARE(rig.requests[0], std::optional<std::string>("FRAME"));
        const std::string text = ReadText("temp/framejob.txt");
        if (!keep) {
            QCOMPARE(text, std::string("\r\nFMFR=Acme\r\nFRAM=Round\r\nEYESIZ=52\r\n"));
            QVERIFY(rig.written.empty());
            return;
        }
        QCOMPARE(rig.written.size(), size_t{1});
        QCOMPARE(rig.written[0].first, 3);
        QCOMPARE(text, std::string("JOB=4711\nKIND=3\n"));
        QVERIFY(!fs::exists("temp/hfejob.txt"));
        QCOMPARE(gJob->GetManufacturer(), std::string("Acme"));
        QCOMPARE(gJob->GetModel(), std::string("Round"));
        QCOMPARE(gJob->GetEyeSize(), 52);
    }

    // The stub editor edits the job file and ends: the edited job is asked of the host link
    // (code 5); once it is converted, exit code 1 stores the frame, exit code 0 does not.
    void EditFrameWithAStubEditor_data() {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("exit 1 saves the frame") << 1;
        QTest::newRow("exit 0 does not") << 0;
    }
    void EditFrameWithAStubEditor() {
        QFETCH(int, exitCode);
        CompanionRig rig(StubEditor(exitCode));
        gJob->SetManufacturer("Acme");
        gJob->SetModel("Round");
        gJob->SetEyeSize(52);
        QVERIFY(
            rig.screen.form->FindControl("EditFrameButton")->isVisibleTo(rig.screen.form.get()));
        rig.Click("EditFrameButton");
        QCOMPARE(rig.written.size(), size_t{1});
        QCOMPARE(rig.written[0].first, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.companions->IsEditorRunning(), 60000);
        QCOMPARE(rig.companions->GetEditorExitCode(), std::optional<int>(exitCode));
        QVERIFY(ReadText("temp/hfejob.txt").find("EDITED=1") != std::string::npos);
        QCOMPARE(rig.drops, 1);
        QCOMPARE(rig.requests.size(), size_t{1});
        QCOMPARE(rig.requests[0], std::optional<std::string>());
        QVERIFY(!rig.screen.form->isMinimized());
        // The editor's frame is the job's now, scaled to 70 %: once it is converted, the lens
        // panel shows its outline and its A and B.
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            NEdge* edge = eye->GetFinishedLens()->GetEdge();
            for (int i = 0; i < 400; ++i) {
                edge->AddPoint(25.0, i);
            }
        }
        QCoreApplication::sendPostedEvents();
        rig.screen.form->RedrawEyes();
        const QString before = rig.screen.form->GetLensView('R').sizeText;
        QVERIFY(before.startsWith("A=50.0 B=50.0"));
        NEdge* edited = gJob->GetRightEye()->GetFinishedLens()->GetEdge();
        edited->GetShape()->Clear();
        for (int i = 0; i < 400; ++i) {
            edited->AddPoint(17.5, i);
        }
        rig.companions->FrameEditorJobConverted();
        QCoreApplication::sendPostedEvents();
        QVERIFY2(rig.screen.form->GetLensView('R').sizeText.startsWith("A=35.0 B=35.0"),
                 qPrintable(rig.screen.form->GetLensView('R').sizeText));
        if (exitCode == 1) {
            QCOMPARE(rig.savedFrames, std::vector<std::string>{"4711"});
        } else {
            QVERIFY(rig.savedFrames.empty());
        }
        // The frame library writes the frame file itself.
        QCOMPARE(rig.written.size(), size_t{1});
    }

    // An editor that cannot start holds nothing: the screen says so and stays as it was.
    void AnEditorThatNeverStarts() {
        CompanionRig rig((fs::current_path() / "no-such-editor").string());
        gJob->SetManufacturer("Acme");
        gJob->SetModel("Round");
        gJob->SetEyeSize(52);
        rig.Click("EditFrameButton");
        QVERIFY(!rig.companions->IsEditorRunning());
        QVERIFY(!rig.screen.form->isMinimized());
        QCOMPARE(rig.screen.form->GetStatusBar()->GetPanelText(0),
                 QString("The frame editor could not be started."));
        QVERIFY(rig.requests.empty());
    }

    // A job without a model warns first: Cancel starts no editor.
    void EditFrameWithoutAModelWarns() {
        CompanionRig rig(StubEditor(0));
        gJob->SetManufacturer("Acme");
        gJob->SetModel("");
        rig.screen.boxes->QueueAnswer(2);
        rig.Click("EditFrameButton");
        QCOMPARE(rig.screen.boxes.Shown().size(), size_t{1});
        QCOMPARE(rig.screen.boxes.Shown()[0].caption, std::string("Cannot Save Frame"));
        QVERIFY(!rig.companions->IsEditorRunning());
        QVERIFY(rig.requests.empty());
    }

    void EditFrameIsHiddenWithoutAnEditor() {
        CompanionRig rig;
        QVERIFY(
            !rig.screen.form->FindControl("EditFrameButton")->isVisibleTo(rig.screen.form.get()));
    }

    // The final tool path of the job's document through the screen's slot; the NC folder's
    // programs go; with the simulator standing in the disk is not asked.
    void FinalToolPathAndNcFolder() {
        CompanionRig rig;
        fs::create_directories("previousjobs");
        std::ofstream("previousjobs/4711.xml")
            << "<Job><ToolPath><Right><FinalToolPath><Count>2</Count><Radius>20;21;</Radius>"
               "<BaseA>0;90;</BaseA><Z>1;2;</Z></FinalToolPath></Right></ToolPath></Job>";
        QCOMPARE(rig.slots_.loadFinalToolPath(), size_t{2});
        QCOMPARE(rig.companions->GetFinalToolPath().size(), size_t{2});
        rig.slots_.clearFinalToolPath();
        QVERIFY(rig.companions->GetFinalToolPath().empty());

        const std::string nc = (fs::current_path() / "mnt/").string();
        const std::string before = NMachineFolders::GetNcFolder();
        NMachineFolders::SetNcFolder(nc);
        fs::create_directories("mnt");
        std::ofstream("mnt/a.cnc") << "M30\n";
        std::ofstream("mnt/probe_data.txt") << "1\n";
        rig.companions->DeleteNcPrograms();
        QVERIFY(!fs::exists("mnt/a.cnc"));
        QVERIFY(fs::exists("mnt/probe_data.txt"));
        QVERIFY(rig.companions->HasEnoughDiskSpace());
        NMachineFolders::SetNcFolder(before);
    }
};

TARVO_QT_TEST(JobCompanionsTest)
#include "JobCompanionsTest.moc"

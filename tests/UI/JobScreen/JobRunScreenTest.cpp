// The job screen with its run side plugged in, on the offscreen platform: host statuses posted
// on another thread reach the status bar and the current job through the screen's own message,
// host errors reach the operator, the automation's barcode is entered as a job number.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "JobRun/JobRunFakes.h"
#include "JobScreenFixture.h"
#include "LanguageRows.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobScreen/JobCycleInput.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobRunBinding.h"
#include "UI/JobScreen/StartStopPanel.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "support/TempDir.h"

namespace {

// A job screen with the run side bound to it over a context of its own.
struct RunFixture {
    jobtest::ScreenFixture screen;
    testsupport::TempDir dir;
    DcsContext context;
    jobrun::FakeSources sources;
    jobrun::FakeLoaders loaders;
    jobrun::FakeRequests requests;
    TJobRunBinding binding;

    RunFixture()
        : binding(*screen.form, context, sources, loaders, &requests,
                  TJobRunBinding::TFolders{dir / "temp", dir / "previousjobs"}) {}

    // Posts from a thread of its own, as the host link's worker does, then runs the messages.
    void PostFromLink(int code, int64_t value) {
        std::thread link([&] { context.PostHostStatus(code, value); });
        link.join();
        screen.Pump();
    }
    QString HostPanel() const { return screen.form->GetStatusBar()->GetPanelText(1); }
};

// The same over the program's host link in process: built-in test jobs and previous-job files
// come back as host statuses on the link's own path.
struct LinkFixture {
    jobtest::ScreenFixture screen;
    testsupport::TempDir dir;
    DcsContext context;
    DcsHostLink link{context};
    jobrun::FakeSources sources;
    jobrun::FakeLoaders loaders;
    TJobRunBinding binding;

    LinkFixture()
        : binding(*screen.form, context, sources, loaders, &link,
                  TJobRunBinding::TFolders{dir / "temp", dir / "previousjobs"}) {
        context.SetDataFolder(dir.Path());
    }
};

}  // namespace

class JobRunScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The job-number box's caption is the screen's text for the entry's mode in the operator's
    // language, the table's row, as the screen first shows and after a change of mode.
    void TheJobNumberCaptionIsInTheScreensLanguage_data() { uitest::AddLanguageRows(); }
    void TheJobNumberCaptionIsInTheScreensLanguage() {
        QFETCH(int, language);
        uitest::LanguageScope current(language);
        const TLookup lookup = CLanguage::Current()->LookupFor(language);
        const auto expected = [&lookup](const char* key, const char* english) {
            const QString row = QString::fromStdString(lookup("Job Screen", key));
            return row.isEmpty() ? QString(english) : row;
        };
        RunFixture f;
        f.screen.form->hide();
        f.screen.form->show();
        f.screen.Pump();
        const auto* box = qobject_cast<QGroupBox*>(f.screen.form->FindControl("JobNumberBox"));
        QVERIFY(box != nullptr);
        QCOMPARE(box->title(), expected("STR_JOB_NUMBER", "Job Number"));
        f.binding.Entry().OnJobNumberKey("");
        QCOMPARE(box->title(), expected("STR_JOB_NUMBER_INTERNAL", "Job Number - Internal"));
        f.screen.form->hide();
        f.screen.form->show();
        f.screen.Pump();
        QCOMPARE(box->title(), expected("STR_JOB_NUMBER_INTERNAL", "Job Number - Internal"));
    }

    // A progress status shows in the host panel; the job that follows replaces the current job
    // through the queue and clears the panel.
    void HostJobBecomesTheCurrentJob() {
        RunFixture f;
        f.PostFromLink(0, 812);
        QCOMPARE(f.HostPanel(), QString("Sending DCS packet of 812 bytes..."));
        f.context.Queue().PushBack(jobrun::MakeRecord("8050"));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8050"));
        QVERIFY(gJobQueue.empty());
        QVERIFY(f.context.Queue().IsEmpty());
        QCOMPARE(f.HostPanel(), QString());
        const auto* edit = qobject_cast<QLineEdit*>(f.screen.form->FindControl("JobNumberEdit"));
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->text(), QString("8050"));
    }

    // A job off the queue is new to the screen: its size follows the frame type's size offset
    // when the operator changes the frame, for both eyes.
    void AJobOffTheQueueFollowsTheFrameSizeOffset() {
        const NSetup saved = NSetup::Program();
        NSetup::Program().Frame[1].SizeOffset = 0.5f;
        NSetup::Program().Frame[2].SizeOffset = 1.25f;
        RunFixture f;
        f.context.Queue().PushBack(jobrun::MakeRecord("8051"));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8051"));
        QVERIFY(f.screen.form->ToolChoice().IsFrameSizeOffsetFollowing());
        const int32_t frame = gJob->GetFrameType();
        auto size = [](NEye* eye) {
            return eye->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue();
        };
        const double right = size(gJob->GetRightEye());
        const double left = size(gJob->GetLeftEye());
        f.screen.form->FocusItem(f.screen.form->Fields().mFrameItem);
        f.screen.form->HandleKey(NKeyCode::Increment);
        const int32_t now = gJob->GetFrameType();
        NSetup::Program() = saved;
        QVERIFY(now != frame);
        const auto offset = [](int32_t type) { return type == 1 ? 0.5 : type == 2 ? 1.25 : 0.0; };
        const double moved = offset(now) - offset(frame);
        QVERIFY(moved != 0.0);
        QCOMPARE(size(gJob->GetRightEye()), right + moved);
        QCOMPARE(size(gJob->GetLeftEye()), left + moved);
    }

    // A job off the queue comes with the eye it makes active; the screen shows that eye's values,
    // whichever eye the screen showed of the job before (the left one, just edged), and nothing
    // the screen showed goes into the new job. The measured lens is there after the cycle.
    void AJobOffTheQueueShowsTheEyeItMakesActive() {
        RunFixture f;
        TJobForm& form = *f.screen.form;
        form.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        QCOMPARE(static_cast<char>(gJob->GetActiveEyeCode()), 'L');
        std::unique_ptr<DCSInStruct> record = jobrun::MakeRecord("8052");
        record->Right.CTHICK = {4.0F, true};
        record->Left.CTHICK = {2.5F, true};
        f.context.Queue().PushBack(std::move(record));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8052"));
        QCOMPARE(static_cast<char>(gJob->GetActiveEyeCode()), 'R');
        auto shown = [&form](const char* name) {
            return qobject_cast<QLineEdit*>(form.FindControl(name))->text();
        };
        QCOMPARE(shown("CenterThicknessEdit"), QString("4.0"));
        QCOMPARE(shown("FrontCurveEdit"), QString("?"));
        // Start stores the fields into the job; the cycle then measures the right eye, and its
        // end loads the fields again.
        CLanguage::StoreItems(form.GetItems());
        NLens* right = gJob->GetRightEye()->GetFinishedLens();
        QCOMPARE(right->GetCenterThickness(), 4.0);
        QCOMPARE(gJob->GetLeftEye()->GetFinishedLens()->GetCenterThickness(), 2.5);
        right->CenterThicknessParam().SetValue(4.01);
        right->GetFrontCurve()->BaseCurveParam().SetValue(3.98);
        form.Fields().LoadAllItems();
        QCOMPARE(shown("CenterThicknessEdit"), QString("4.0"));
        QCOMPARE(shown("FrontCurveEdit"), QString("+3.98"));
    }

    // A job for the left eye only comes off the queue with its left eye active: the eye the
    // screen shows and Start edges is the one the host named.
    void ALeftEyeOnlyJobComesWithItsLeftEyeActive() {
        RunFixture f;
        std::unique_ptr<DCSInStruct> record = jobrun::MakeRecord("8054");
        record->Do = 'L';
        std::swap(record->Left, record->Right);
        f.context.Queue().PushBack(std::move(record));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8054"));
        QCOMPARE(static_cast<char>(gJob->GetEyesToProcess()), 'L');
        QCOMPARE(static_cast<char>(gJob->GetActiveEyeCode()), 'L');
    }

    // A job that arrives while a cycle holds the current job is not loaded under the cycle: it
    // waits, the operator reads so, and it becomes the current job once the cycle has given the
    // job back (the panel's next tick).
    void AJobThatArrivesWhileACycleHoldsTheJobWaitsForItsEnd() {
        RunFixture f;
        f.context.Queue().PushBack(jobrun::MakeRecord("8055"));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8055"));
        TJobSession& session = f.screen.form->GetSession();
        QVERIFY(session.HandToCycle());
        f.context.Queue().PushBack(jobrun::MakeRecord("8056"));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8055"));
        QVERIFY(f.binding.HostJobs().IsJobWaitingForCycle());
        QCOMPARE(f.HostPanel(),
                 QString("Job 8056 received: it is loaded when the cycle has ended."));
        f.screen.form->Panel().StartStopButtonTimerTimer();
        QCOMPARE(QString(gJob->GetNumber()), QString("8055"));
        QVERIFY(session.TakeBack());
        f.screen.form->Panel().StartStopButtonTimerTimer();
        QCOMPARE(QString(gJob->GetNumber()), QString("8056"));
        QVERIFY(!f.binding.HostJobs().IsJobWaitingForCycle());
    }

    // A stored job that cannot be read, in internal mode, is told as such (with why), not as a
    // job number the storage does not know.
    void AnUnreadableStoredJobIsToldAsUnreadable() {
        LinkFixture f;
        std::filesystem::create_directories(f.dir / "previousjobs");
        std::ofstream(f.dir / "previousjobs/77.xml") << "<Job Number=\"77\"><PostCycle>";
        f.binding.Entry().NextMode();
        f.binding.Entry().EnterJobNumber("77");
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{1016}));
    }

    // Without the automation a host error is the operator's: the catalogue message, once.
    void HostErrorIsReported() {
        RunFixture f;
        f.PostFromLink(9, 0);
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{4001}));
        f.loaders.automationRunning = true;
        f.loaders.automationCycle = true;
        f.PostFromLink(10, 0);
        QCOMPARE(f.screen.errors.codes.size(), size_t{1});
        QCOMPARE(f.loaders.calls, (std::vector<std::string>{"NoJobData", "Resume"}));
    }

    // The automation's barcode goes to the host link as a job number through the screen's own
    // message; one longer than the buffer goes nowhere.
    void AutomationBarcodeIsEntered() {
        RunFixture f;
        QVERIFY(!f.binding.HostJobs().StoreAutomationBarcode(std::string(81, '4')));
        f.screen.Pump();
        QVERIFY(f.requests.numbers.empty());
        QVERIFY(f.binding.HostJobs().StoreAutomationBarcode("246810"));
        QVERIFY(f.requests.numbers.empty());
        f.screen.Pump();
        QCOMPARE(f.requests.numbers, (std::vector<std::string>{"246810"}));
    }

    // A built-in test job entered by its number loads with the default material on both eyes,
    // whatever material its record names; a host job after it keeps its own.
    void ATestJobLoadsWithTheDefaultMaterial() {
        const NSetup saved = NSetup::Program();
        NSetup::Program().DefaultMaterial = 1;
        LinkFixture f;
        f.binding.Entry().EnterJobNumber("003");
        f.screen.Pump();
        const int32_t right = gJob->GetRightEye()->GetMaterial();
        const int32_t left = gJob->GetLeftEye()->GetMaterial();
        const std::string number = gJob->GetNumber();
        f.context.Queue().PushBack(jobrun::MakeRecord("8053"));
        f.context.PostHostStatus(4, 1);
        f.screen.Pump();
        const int32_t hostMaterial = gJob->GetRightEye()->GetMaterial();
        NSetup::Program() = saved;
        QCOMPARE(number, std::string("003"));
        QCOMPARE(right, 1);
        QCOMPARE(left, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8053"));
        QVERIFY2(hostMaterial != 1, std::to_string(hostMaterial).c_str());
    }

    // A job recalled from its previous-job file in internal mode: the screen knows it has just
    // loaded a previous job (a recut eye then gets its lens rules rebuilt), until the next host
    // status.
    void APreviousJobLoadedFromItsFileIsFlaggedUntilTheNextStatus() {
        LinkFixture f;
        NJob saved;
        saved.SetNumber("1234");
        saved.GetRightEye()->SetRecut(true);
        saved.GetLeftEye()->SetRecut(true);
        QVERIFY(NJobFiles::SaveJobSection(saved, f.dir / "previousjobs", NJobFiles::kPostCycle));
        f.binding.Entry().NextMode();
        QCOMPARE(f.binding.Entry().GetMode(), TJobNumberMode::Internal);
        f.binding.Entry().EnterJobNumber("1234");
        f.screen.Pump();
        QCOMPARE(QString(gJob->GetNumber()), QString("1234"));
        QVERIFY(gJob->GetActiveEye()->IsRecut());
        QVERIFY(f.screen.form->CycleInput().IsPreviousJobLoaded());
        QVERIFY(f.screen.form->CycleInput().MayRebuildLensRules());
        f.context.PostHostStatus(0, 10);
        f.screen.Pump();
        QVERIFY(!f.screen.form->CycleInput().IsPreviousJobLoaded());
        QVERIFY(!f.screen.form->CycleInput().MayRebuildLensRules());
    }

    // A job whose record a stored frame completed (frame type, bevel and polish from the frame):
    // once it is loaded those labels are olive and the others black, the tool edits' text
    // black; a job of no stored frame turns them all black again. The frame curve shows for the
    // eye that has one, with one decimal, and hides for the eye without.
    void AStoredFramesLabelsAreOliveAndTheFrameCurveFollowsTheEye() {
        RunFixture f;
        TJobForm& form = *f.screen.form;
        auto colour = [&form](const char* name) {
            QWidget* control = form.FindControl(name);
            return control->palette().color(qobject_cast<QAbstractButton*>(control) != nullptr
                                                ? QPalette::ButtonText
                                                : QPalette::WindowText);
        };
        const QColor olive(0x80, 0x80, 0x00);
        const QColor black(Qt::black);
        const char* supplied[] = {"FrameLabel", "BevelLabel", "PolishLabel"};
        const char* others[] = {"MaterialLabel",  "EdgeAngleLabel", "FrontSBLabel",
                                "BackSBLabel",    "DrillPanel",     "PreviewPanel",
                                "GeneratorPanel", "BaseCurveLabel", "RoughingToolGroupBox"};
        std::unique_ptr<DCSInStruct> record = jobrun::MakeRecord("8054");
        for (int group : {1, 3, 5}) {
            record->FrameOverrides.Flags[static_cast<size_t>(group - 1)] = 1;
        }
        record->Right.FCRV = {5.0F, true};
        f.context.Queue().PushBack(std::move(record));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8054"));
        for (const char* name : supplied) {
            QVERIFY2(colour(name) == olive, name);
        }
        for (const char* name : others) {
            QVERIFY2(colour(name) == black, name);
        }
        QCOMPARE(form.FindControl("RoughingToolEdit")->palette().color(QPalette::Text), black);
        auto* curve = qobject_cast<QLineEdit*>(form.FindControl("FrameCurve"));
        QVERIFY(!curve->isHidden());
        QCOMPARE(curve->text(), QString("5.0"));
        form.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        QCOMPARE(static_cast<char>(gJob->GetActiveEyeCode()), 'L');
        QVERIFY(curve->isHidden());
        form.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        QVERIFY(!curve->isHidden());

        f.context.Queue().PushBack(jobrun::MakeRecord("8055"));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8055"));
        for (const char* name : supplied) {
            QVERIFY2(colour(name) == black, name);
        }
        QVERIFY(curve->isHidden());
    }

    // The final tool path held is the one of the job and eye shown: the eye toggled by its key,
    // the job's run reset (number "0") and a job off the queue each empty it, so that the start
    // panel's next look reads the path of what shows then; the eye item's reload does not.
    void TheHeldFinalToolPathFollowsTheEyeAndTheJob() {
        RunFixture f;
        TJobForm& form = *f.screen.form;
        std::vector<char> loads;
        int clears = 0;
        form.GetSlots().loadFinalToolPath = [&loads] {
            loads.push_back(static_cast<char>(gJob->GetActiveEyeCode()));
            return size_t{40};
        };
        form.GetSlots().clearFinalToolPath = [&clears] { ++clears; };
        auto look = [&form] {
            form.Activation().UpdateFinalToolPath(false);
            return form.FindControl("ProbeDataButton")->isEnabled();
        };
        auto recut = [] {
            gJob->GetRightEye()->SetRecut(true);
            gJob->GetLeftEye()->SetRecut(true);
        };
        recut();
        form.Activation().SetFinalToolPathStale();
        QVERIFY(look());
        form.Fields().Handlers().OnEyeChanged(nullptr, 0);
        QVERIFY(look());
        QCOMPARE(loads, (std::vector<char>{'R'}));
        form.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        QVERIFY(look());
        QCOMPARE(loads, (std::vector<char>{'R', 'L'}));
        QCOMPARE(clears, 1);
        f.binding.Entry().EnterJobNumber("0");
        f.screen.Pump();
        QCOMPARE(clears, 2);
        QVERIFY(!look());
        recut();
        form.Activation().SetFinalToolPathStale();
        QVERIFY(look());
        f.context.Queue().PushBack(jobrun::MakeRecord("8056"));
        f.PostFromLink(4, 1);
        QCOMPARE(clears, 3);
        recut();
        QVERIFY(look());
        QCOMPARE(loads.size(), size_t{4});
    }

    // The job-number box's caption is in the screen's language once the screen shows, before
    // any mode step, and follows a change of the language at the next show.
    void TheJobNumberCaptionFollowsALanguageChange() {
        auto caption = [](TJobForm& form) {
            return qobject_cast<QGroupBox*>(form.FindControl("JobNumberBox"))->title();
        };
        uitest::LanguageScope german(2);
        RunFixture f;
        // Bound to a screen already shown: its next show is the first the binding sees.
        f.screen.form->hide();
        f.screen.form->show();
        f.screen.Pump();
        QCOMPARE(caption(*f.screen.form), QString("Jobnummer"));
        // The setup screen's language changes to Italian; the job screen shows again.
        f.screen.form->hide();
        CLanguage::Current()->SetLanguageSource([] { return 3; });
        f.screen.form->show();
        f.screen.Pump();
        QCOMPARE(caption(*f.screen.form), QString("Numero lavoro"));
    }

    // The binding leaves the screen and the context as it found them.
    void UnbindingRemovesTheHandlers() {
        jobtest::ScreenFixture screen;
        DcsContext context;
        jobrun::FakeSources sources;
        jobrun::FakeLoaders loaders;
        { TJobRunBinding binding(*screen.form, context, sources, loaders, nullptr, {}); }
        context.PostHostStatus(0, 5);
        screen.Pump();
        QVERIFY(!screen.form->Dispatch(NJobMessage::HostStatus, 0, 0));
    }
};

TARVO_QT_TEST(JobRunScreenTest)
#include "JobRunScreenTest.moc"

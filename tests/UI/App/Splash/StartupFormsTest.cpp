// The start-up behind the splash screen, offline (no server library): the stages in order with
// their minimum times, the folders, the objects built; a failed step ending the start-up with
// the semaphore released; the translation walk, which runs no step; and the job screen's
// companions as the program builds them offline, with the cycle simulator beside the screen.

#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/Frames/CDatabase.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/JobMachineEnvironment.h"
#include "UI/App/JobScreenCompanions.h"
#include "UI/App/MachineCycles.h"
#include "UI/App/MonitorNotify.h"
#include "UI/App/ProgramObjects.h"
#include "UI/App/Splashscreen.h"
#include "UI/Dialogs/JobCompanions.h"
#include "UI/Dialogs/WarmupForm.h"
#include "UI/Dialogs/ZekCamForm.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/JobLimits.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobRunBinding.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Settings/Setup.h"
#include "errors/NErrorHandler.h"
#include "phases/PlanFixture.h"
#include "src/cycles/NCycle.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NMessageService.h"
#include "support/ToolPathShapes.h"

namespace {

// Runs the start-up with a server library path that leads nowhere, then works with the objects it
// built. RunStartup puts a splash screen over a TProgramObjects and records the stages; the job
// screen tests then lay an environment, a form, a run side and the companions over that same
// program, each holding on to the ones made before it. The monitor tests need no start-up and make
// a machine and monitor of their own. State is shared through the working folder, the speed of
// NClock, the program's NSetup and gJob, so tests that change the speed or the folder put it back.
struct Stage {
    int number;
    QString text;
    int64_t atUs;
};

// The library path lies in a "missing" folder that no test here creates, which is what makes the
// machine come up offline. The options keep the address of boxes, so the message service has to
// outlive the TProgramObjects made from them; callers declare it first.
TStartupOptions OfflineOptions(NMessageService& boxes) {
    TStartupOptions options;
    options.DataFolder = std::filesystem::current_path().string();
    options.Settings.ServerLibrary =
        (std::filesystem::current_path() / "missing" / "libCorvanServer.so").string();
    options.Messages = &boxes;
    return options;
}

// Runs the steps to their end before it returns, so the list is complete, also after a failure.
// The time is taken when a stage is announced: the difference between two neighbours is how long
// the earlier one stood on the screen. The splash screen is gone on return, while what it built
// stays in program.
std::vector<Stage> RunStartup(TProgramObjects& program, bool& succeeded) {
    std::vector<Stage> stages;
    TSplashForm splash(&program);
    splash.SetStageObserver([&stages](int stage, const QString& text) {
        stages.push_back({stage, text, NUtils::NClock::GetMicroseconds()});
    });
    splash.show();
    splash.RunStartup();
    succeeded = splash.Succeeded();
    return stages;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // The minimum stage times are counted in program time; at speed 50 a stage of one second takes
    // about 20 ms. The speed is static and would carry over into later tests, hence the reset in
    // cleanup.
    void init() { NUtils::NClock::SetSpeed(50.0); }
    void cleanup() { NUtils::NClock::SetSpeed(1.0); }

    void AStartShowsEveryStageInOrderForItsMinimumTimeAndBuildsTheObjects() {
        namespace fs = std::filesystem;
        // "temp" is left out of these folders, so finding it after the start-up shows that a step
        // made it.
        for (const char* name : {"backups", "jobs", "logs", "previousjobs", "setup"}) {
            fs::create_directories(name);
        }
        NScriptedMessageService boxes;
        TProgramObjects program(OfflineOptions(boxes));
        bool succeeded = false;
        const std::vector<Stage> stages = RunStartup(program, succeeded);
        QVERIFY2(succeeded, "the start-up did not succeed offline");
        const QStringList texts = {"Initializing Directories",    "Initializing Setup",
                                   "Initializing Language",       "Initializing Communications",
                                   "Initializing Frame Editor",   "Initializing Error System",
                                   "Initializing Machine",        "Initializing Tools",
                                   "Initializing Frame Database", "Starting User Interface"};
        QCOMPARE(int(stages.size()), 11);
        QVERIFY(stages[0].text.startsWith("Tarvo, Copyright (c) 2008"));
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(stages[i].number, i);
            if (i > 0) {
                QCOMPARE(stages[i].text, texts[i - 1]);
                // The time checked belongs to the stage before i. For i = 1 that is the notice,
                // which must stay two seconds; for i = 2 it is "Initializing Directories", with
                // one second. The last stage has no follower, so its own time is not measured.
                const int64_t minimumUs = i == 1 ? 2000000 : 1000000;
                QVERIFY2(stages[i].atUs - stages[i - 1].atUs >= minimumUs,
                         qPrintable(QString("stage %1 left the screen after %2 us")
                                        .arg(i - 1)
                                        .arg(stages[i].atUs - stages[i - 1].atUs)));
            }
        }
        QVERIFY(fs::is_directory("temp"));
        QVERIFY(program.GetLanguage() != nullptr);
        QVERIFY(program.GetErrorHandler() != nullptr);
        QVERIFY(program.GetMachine() != nullptr);
        QVERIFY(program.GetMachine()->IsOffline());
        QVERIFY(program.GetMonitor() != nullptr);
        QVERIFY(program.GetFrameLibrary() != nullptr);
        // Offline the machine and monitor exist all the same, but there is no control to name and
        // no frame editor version to read. Being offline is no error either: the box count below
        // stays at zero.
        QCOMPARE(program.GetControlAddress(), std::string());
        QCOMPARE(program.GetFrameEditor().VersionText, std::string("<not installed>"));
        QCOMPARE(int(boxes.GetShown().size()), 0);
    }

    void AFailedStepEndsTheStartupAndReleasesTheSemaphore() {
        std::filesystem::create_directories("setup");
        // The text where a number belongs makes the setup step fail. That is stage 2, and as no
        // further stage is announced it is also the last one recorded. The error handler belongs
        // to stage 6 and the machine to stage 7, so both are still null.
        std::ofstream("setup/optoparams.ini") << "[Setup]\nThinGrooveEdge=not a number\n";
        NScriptedMessageService boxes;
        TProgramObjects program(OfflineOptions(boxes));
        // Starts as true so that the false checked below can only come from the start-up.
        bool succeeded = true;
        const std::vector<Stage> stages = RunStartup(program, succeeded);
        QVERIFY(!succeeded);
        QCOMPARE(stages.back().number, 2);
        QVERIFY(program.GetMachine() == nullptr);
        QVERIFY(program.GetErrorHandler() == nullptr);
        // Before the error handler exists the failure is logged, not boxed.
        QCOMPARE(int(boxes.GetShown().size()), 0);
    }

    void TheNoticeLineNamesTheBuildYear() {
        // The year is the last word of the build date. A build in 2008 gives that year alone, a
        // later one a range from 2008 to its own year.
        QCOMPARE(TSplashForm::NoticeLine("Oct 20 2008"), std::string("Tarvo, Copyright (c) 2008"));
        QCOMPARE(TSplashForm::NoticeLine("Oct 20 2015"),
                 std::string("Tarvo, Copyright (c) 2008-2015"));
    }
};

class TranslationWalkTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void TheWalkVisitsTheScreensInOrderAndRunsNoStep() {
        std::vector<std::string> visited;
        for (const char* name :
             {"TSplashForm", "TRestoreBackupForm", "TBusyBoxScreen", "TCommLogForm",
              "TShutdownForm", "TPasswordForm", "TDownloadForm", "TUpdateSoftwareForm"}) {
            // The name is captured by value because the loop variable changes with each turn;
            // visited is captured by reference so that the exporters share one list and show the
            // order of their calls.
            TSplashForm::SetExporter(name,
                                     [&visited, name](CLanguage&) { visited.push_back(name); });
        }
        // With no program objects behind it, the splash screen's RunStartup makes the translation
        // walk in place of the start-up steps.
        TSplashForm splash(nullptr);
        splash.show();
        splash.RunStartup();
        const std::vector<std::string> built = {
            "TSplashForm",   "TRestoreBackupForm", "TBusyBoxScreen", "TCommLogForm",
            "TShutdownForm", "TPasswordForm",      "TDownloadForm",  "TUpdateSoftwareForm"};
        QVERIFY(visited == built);
        QVERIFY(TSplashForm::LastWalkExported() == built);
        const auto& names = TSplashForm::WalkNames();
        QCOMPARE(int(names.size()), 26);
        // Gathered in the order of WalkNames, so the comparison below checks the order of the
        // missing screens as well as their names. Of the 26 names 8 have an exporter, which leaves
        // 18 here: a screen without an exporter is noted and does not stop the walk.
        std::vector<std::string> missing;
        for (const std::string& name : names) {
            if (std::find(built.begin(), built.end(), name) == built.end()) {
                missing.push_back(name);
            }
        }
        QVERIFY(TSplashForm::LastWalkMissing() == missing);
        // The bar's range is one more than the number of screens, so after the last of the 26 it
        // stands one short of full.
        QCOMPARE(splash.GetProgressBar()->maximum(), 27);
        QCOMPARE(splash.GetProgressBar()->value(), 26);
        // This holds only in a working folder where no earlier test has left a "setup" folder.
        QVERIFY2(!std::filesystem::exists("setup"), "the walk ran a start-up step");
    }
};

// A cycle that only stands in a state the test gives it.
class StandingCycle : public NCycle {
public:
    explicit StandingCycle(NMachine* machine) : NCycle(machine, this) {}

protected:
    // Left empty so that running changes nothing: the error the monitor finds is the one the test
    // raised with RecoverableError.
    void RunCycle() override {}
};

// Counts the monitor's messages it receives.
class MessageCounter : public QWidget {
public:
    int count = 0;
    int32_t cycleError = 0;

protected:
    // Only the monitor's own event type is counted and consumed. Whatever else arrives goes on to
    // QWidget, which needs its show, paint and close events to work. cycleError keeps the value of
    // the latest message only.
    bool event(QEvent* event) override {
        if (event->type() == TMonitorEvent::EventType()) {
            ++count;
            cycleError = static_cast<TMonitorEvent*>(event)->GetCycleError();
            return true;
        }
        return QWidget::event(event);
    }
};

class MonitorNotifyTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void TheFormOnDisplayIsToldAndADestroyedFormNoLonger() {
        // The objects refer to one another in this order, the monitor to the machine and the error
        // handler, the relay to the monitor. Declared so, they are destroyed in reverse and none
        // outlives what it refers to.
        NMachine machine((std::filesystem::current_path() / "missing" / "lib.so").string());
        NScriptedMessageService boxes;
        NErrorHandler errors("logs/error.log", boxes);
        NHardwareMonitor monitor(machine, errors);
        monitor.Resume();
        TMonitorRelay relay(monitor);
        auto form = std::make_unique<MessageCounter>();
        relay.SetNotifyForm(form.get());
        StandingCycle cycle(&machine);
        monitor.AttachCycle(&cycle);
        // The monitor has no meaning for 98765 and passes it to the form as kUnknownCycleError,
        // not as the number itself.
        cycle.RecoverableError(98765);
        QTRY_COMPARE_WITH_TIMEOUT(form->count, 1, 60000);
        QCOMPARE(form->cycleError, NHardwareMonitor::kUnknownCycleError);
        // Destroying the form is enough for the relay to forget it; SetNotifyForm is not called
        // again. The second error then has nobody to tell, yet must still be handled.
        form.reset();
        QVERIFY(relay.GetNotifyForm() == nullptr);
        StandingCycle second(&machine);
        monitor.AttachCycle(&second);
        second.RecoverableError(98766);
        // The count covers both errors: one box from the first and one from the second. Reaching
        // two shows that the second was reported although no form was left.
        QVERIFY(boxes.WaitForShown(2, 60000));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.IsIdle(), 60000);
        // Once the monitor is idle, a message it posted would be waiting in the event queue.
        // Running the queue here brings out a delivery to the destroyed form while the test can
        // still fail from it.
        QCoreApplication::processEvents();
        // second is destroyed before the monitor, because it was declared later, so the monitor
        // has to let go of it first.
        monitor.DetachCycle();
    }

    // The job screen takes the monitor's messages back each time it is shown: after a visit to
    // a screen that took them (the calibration screen), back on the job screen, the monitor's
    // next message reaches the job screen's receiver, and no longer the other screen.
    void AScreenFollowedTakesTheMessagesBackWhenShownAgain() {
        NMachine machine((std::filesystem::current_path() / "missing" / "lib.so").string());
        NScriptedMessageService boxes;
        NErrorHandler errors("logs/error.log", boxes);
        NHardwareMonitor monitor(machine, errors);
        monitor.Resume();
        TMonitorRelay relay(monitor);
        QWidget job;
        auto* jobTarget = new MessageCounter();
        // The receiver is a child of the screen, which owns and deletes it. The screen that is
        // watched and the object that gets the messages are two different ones here, as
        // FollowShows takes them separately.
        jobTarget->setParent(&job);
        relay.SetNotifyForm(jobTarget);
        relay.FollowShows(&job, jobTarget);
        MessageCounter calibration;
        job.show();
        QCOMPARE(relay.GetNotifyForm(), static_cast<QObject*>(jobTarget));
        // The calibration screen is shown in the job screen's place and takes the messages.
        job.hide();
        // The job screen was hidden first because a widget that is already visible gets no new
        // show event, and that event is what the relay follows. SetNotifyForm on the calibration
        // screen replaces the job's receiver until then; hiding the calibration screen alone gives
        // nothing back.
        calibration.show();
        relay.SetNotifyForm(&calibration);
        calibration.hide();
        job.show();
        QCOMPARE(relay.GetNotifyForm(), static_cast<QObject*>(jobTarget));
        StandingCycle cycle(&machine);
        monitor.AttachCycle(&cycle);
        cycle.RecoverableError(98765);
        QTRY_COMPARE_WITH_TIMEOUT(jobTarget->count, 1, 60000);
        // Checked after the job's receiver has its message, so a zero here means the message went
        // elsewhere and not that it was still on its way.
        QCOMPARE(calibration.count, 0);
        QTRY_VERIFY_WITH_TIMEOUT(monitor.IsIdle(), 60000);
        QCoreApplication::processEvents();
        monitor.DetachCycle();
    }
};

class JobScreenCompanionsTest : public QObject {
    Q_OBJECT

private slots:
    // The start-up runs here too, and its minimum stage times would otherwise be waited out in
    // full.
    void init() { NUtils::NClock::SetSpeed(50.0); }
    void cleanup() { NUtils::NClock::SetSpeed(1.0); }

    void OfflineTheSimulatorStandsBesideTheScreenAndTheCompanionsFillItsSlots() {
        NScriptedMessageService boxes;
        TProgramObjects program(OfflineOptions(boxes));
        bool succeeded = false;
        RunStartup(program, succeeded);
        QVERIFY(succeeded);
        NMachine* machine = program.GetMachine();
        QVERIFY(machine->IsOffline());
        QVERIFY(program.GetHostContext() != nullptr);
        TMachineJobEnvironment environment(NSetup::Program(), machine, false);
        TScreenContext context = screentest::ProgramContext();
        TJobForm form(context, environment);
        const std::unique_ptr<TJobScreenRun> made =
            MakeMachineJobScreenRun(form, *program.GetHostContext(), *machine, {});
        TJobScreenRun& run = *made;
        // The monitor's messages go to this stand-in for the screen.
        MessageCounter screen;
        TMonitorRelay relay(*program.GetMonitor());
        relay.SetNotifyForm(&screen);
        {
            // The companions live in a block of their own so that the checks after it can look at
            // the form and the run side once they are gone.
            TProgramJobCompanions companions(form, TCompanionParts::Of(program), &run, &relay);
            QVERIFY(companions.Simulator() != nullptr);
            QVERIFY(companions.Simulator()->isVisible());
            // The run side's Start hands its planning to the simulator.
            QVERIFY(run.Cycles().IsSimulatorShowing());
            TJobScreenSlots& screenSlots = form.GetSlots();
            QVERIFY(screenSlots.loadFinalToolPath && screenSlots.clearFinalToolPath);
            QVERIFY(screenSlots.showProbeData && screenSlots.showWarmup &&
                    screenSlots.warmupVisible);
            QVERIFY(screenSlots.previewHoldsMesh && screenSlots.redrawPreviews);
            // With the simulator shown the disk is not asked.
            QVERIFY(companions.Companions().HasEnoughDiskSpace());

            // The warm-up dialog from the screen's slot: offline it makes no cycle; once it
            // has closed, the monitor tells the screen again.
            bool shown = false;
            // showWarmup opens a modal dialog and returns only when it closes. The timer is set
            // beforehand and fires inside the dialog's own event loop. The reject goes to whatever
            // dialog is active, even one that is not a TWarmupForm, so a wrong dialog fails the
            // check on shown and does not hang the test.
            QTimer::singleShot(0, [&shown] {
                auto* warmup = dynamic_cast<TWarmupForm*>(QApplication::activeModalWidget());
                shown = warmup != nullptr && warmup->GetCycle() == nullptr;
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    dialog->reject();
                }
            });
            screenSlots.showWarmup(1);
            QVERIFY(shown);
            QVERIFY(!screenSlots.warmupVisible());
            // The error is raised after the dialog has closed, and the count starts from zero: a
            // single message at screen proves that the dialog did not keep the monitor's messages.
            StandingCycle cycle(machine);
            program.GetMonitor()->AttachCycle(&cycle);
            cycle.RecoverableError(98765);
            QTRY_COMPARE_WITH_TIMEOUT(screen.count, 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(program.GetMonitor()->IsIdle(), 60000);
            program.GetMonitor()->DetachCycle();

            // Save Frame writes the job as a frame file and the frame library takes it in.
            gJob->SetManufacturer("Acme");
            gJob->SetModel("Round");
            gJob->SetEyeSize(48);
            std::filesystem::create_directories(program.GetFrameLibrary()->GetFramesFolder());
            companions.Companions().SaveFrame();
            const std::string stored =
                program.GetFrameLibrary()->CanonicalPath("Acme", "Round", 48);
            QVERIFY(!stored.empty());
            QVERIFY2(std::filesystem::exists(stored), stored.c_str());
            // The job is first written to a temporary file, which must be gone once the library
            // has taken the frame in.
            QVERIFY(!std::filesystem::exists("temp/temp.frame"));

            // The host link's conversion of the frame editor's job reaches the companions: the
            // edited eye is made active again.
            gJob->SetActiveEye('L');
            run.Binding().FrameEditorJobConverted();
            QCOMPARE(gJob->GetActiveEyeCode(), int32_t('R'));
        }
        // Their end has to empty the slots they filled, or the screen would call into destroyed
        // objects. The same goes for the simulator: the run side must no longer hand its planning
        // to it.
        QVERIFY(!form.GetSlots().showProbeData);
        QVERIFY(!form.GetSlots().showWarmup);
        QVERIFY(!run.Cycles().IsSimulatorShowing());
        // The same steps as in the block, now without companions: the eye stays 'L', which shows
        // that the change to 'R' was their work and not the run side's.
        gJob->SetActiveEye('L');
        run.Binding().FrameEditorJobConverted();
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t('L'));
    }

    // Offline on the shipped machine's tools, Start is played by the simulator: the screen's own
    // planning of a job cut by the cutter goes through its phases (five program seconds each,
    // the probing answered with made-up data) to the completion, which the screen books.
    void OfflineAStartIsPlayedByTheSimulatorToItsEnd() {
        // A data folder of its own: the shipped files are copied only where none are yet.
        struct Folder {
            // Initialised before the constructor's body runs, so it holds the folder from before
            // the change.
            std::filesystem::path before = std::filesystem::current_path();
            Folder() {
                std::filesystem::create_directories(before / "simulator");
                std::filesystem::current_path(before / "simulator");
            }
            // A failed QVERIFY returns from the test at once; the destructor puts the folder back
            // on that way out too. As folder is declared before the program and the forms, this
            // happens after they are destroyed, so they end in the folder they worked in.
            ~Folder() { std::filesystem::current_path(before); }
        } folder;
        NScriptedMessageService boxes;
        TStartupOptions options = OfflineOptions(boxes);
        options.ShippedSetupFolder = TARVO_SHIPPED_SETUP_DIR;
        TProgramObjects program(options);
        bool succeeded = false;
        RunStartup(program, succeeded);
        QVERIFY(succeeded);
        NMachine* machine = program.GetMachine();
        QVERIFY(machine->IsOffline());
        TMachineJobEnvironment environment(NSetup::Program(), machine, false);
        NListOfTools* tools = environment.ToolCatalogue();
        QVERIFY(tools != nullptr && tools->GetMaterials() != nullptr);
        int32_t cutter = 0;
        // Stops at the first position from 1 to 7 that holds a tool of type 9. With one at
        // position 3, positions 1 and 2 leave cutter at 0 and the third sets it to 3. Position 0
        // is no place in the store, so 0 can stand for "none found".
        for (int32_t position = 1; position <= 7 && cutter == 0; ++position) {
            const NTool* tool = tools->GetToolAtPosition(position);
            cutter = tool != nullptr && tool->GetType() == 9 ? position : 0;
        }
        QVERIFY2(cutter > 0, "a cutter in the shipped tool store");
        // The eyes refer to a material by its index in the list, and 0 is a valid index, so "not
        // found" has to be -1.
        int32_t material = -1;
        const NListOfMaterials* materials = tools->GetMaterials();
        for (uint32_t i = 0; i < materials->GetMaterialCount() && material < 0; ++i) {
            if (materials->GetMaterialAt(i)->mName.GetValue() == "CR-39") {
                material = static_cast<int32_t>(i);
            }
        }
        QVERIFY2(material >= 0, "CR-39 among the shipped materials");

        TScreenContext context = screentest::ProgramContext();
        TJobForm form(context, environment);
        const std::unique_ptr<TJobScreenRun> made =
            MakeMachineJobScreenRun(form, *program.GetHostContext(), *machine, {});
        TJobScreenRun& run = *made;
        TProgramJobCompanions companions(form, TCompanionParts::Of(program), &run, nullptr);
        TZekCamForm* simulator = companions.Simulator();
        QVERIFY(simulator != nullptr);
        std::vector<std::string> traces;
        // traces is captured by reference and filled while the simulator plays; it is declared
        // before the companions' later use and read only after the cycle has ended.
        simulator->SetTrace([&traces](const std::string& text) { traces.push_back(text); });

        gJob->SetValid(true);
        gJob->SetNumber("6150");
        gJob->SetFrameType(NJob::kMetal);
        gJob->SetActiveEye('R');
        // Both eyes get the same complete set of values, as the job is planned from them and not
        // from the fields of the form. The blank's outline is a circle of radius 35, which agrees
        // with the diameter of 70 set for it.
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->SetMaterial(material);
            eye->SetRoughingTool(cutter);
            eye->SetFinishingTool(cutter);
            eye->SetFinishingCutter(cutter);
            eye->SetShelvingTool(0);
            eye->GetBlankLens()->DiameterParam().SetValue(70.0);
            NLens* lens = eye->GetFinishedLens();
            phasetest::FillOutline(*lens->GetEdge(), testsupport::RoundedRectangle(25, 20, 8, 200));
            phasetest::FillOutline(*eye->GetBlankLens()->GetEdge(), testsupport::Circle(35.0, 200));
            lens->GetBackCurve()->SetBaseCurve(3.0);
        }
        // The choice lists are filled before LoadAllItems puts the job's values into the fields,
        // so that its material and tools have entries to select.
        form.Fields().FillFrameTypeList();
        form.Fields().FillMaterialList();
        form.Fields().FillRoughingToolList();
        form.Fields().FillFinishingToolList();
        form.Fields().FillFinishingCutterList();
        form.Fields().FillShelvingToolList();
        form.Fields().LoadAllItems();
        form.show();

        // The message is only posted; the event loop run by the waits below delivers it. Those
        // waits go in order: a plan exists, a phase has begun, the cycle is over. Waiting for the
        // end alone would pass at once, since no cycle runs before the message is handled.
        PostJobMessage(&form, NJobMessage::StartCycle);
        QTRY_VERIFY_WITH_TIMEOUT(run.Cycles().GetSimulatorPlan() != nullptr, 60000);
        QVERIFY(run.Cycles().IsCycleRunning());
        QTRY_VERIFY_WITH_TIMEOUT(simulator->GetPhaseNumber() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!run.Cycles().IsCycleRunning(), 600000);
        // The run side gives up the plan with the end of the cycle, so a later start can be
        // recognised by a new one.
        QVERIFY(run.Cycles().GetSimulatorPlan() == nullptr);
        // Completed, not stopped by a question.
        QVERIFY(!form.Panel().StopRequested());
        // The time in the status bar and the job's file under "previousjobs", named after number
        // 6150, are the traces of a completed job.
        const QString time = form.GetStatusBar()->GetPanelText(1);
        QVERIFY2(time.startsWith("Cycle Time: "), qPrintable(time));
        bool played = false;
        for (const std::string& text : traces) {
            played = played || text.find("Starting Phase:  ") != std::string::npos;
        }
        QVERIFY(played);
        QVERIFY(std::filesystem::exists("previousjobs/6150.xml"));
    }
};

// The demo jobs of the shipped data folder ("jobs/*.job", their frames in the frame library
// "Frames/"), offline on the shipped machine: each, typed as its number, loads through the host
// link's disk jobs into the job screen with its frame, both eyes outlined and cut from CR-39;
// its limits check passes; and Start plans it and the simulator plays it to its end.
class ShippedDemoJobsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(50.0); }
    void cleanup() { NUtils::NClock::SetSpeed(1.0); }

    void EveryDemoJobLoadsPassesTheLimitsCheckAndIsPlanned() {
        namespace fs = std::filesystem;
        // The shipped setup folder lies directly in the data folder, so its parent also holds
        // "jobs" and "Frames".
        const fs::path shipped = fs::path(TARVO_SHIPPED_SETUP_DIR).parent_path();
        struct Folder {
            fs::path before = fs::current_path();
            Folder() {
                // Emptied first because files of an earlier run would spoil the result: an old
                // "previousjobs" file would satisfy the check at the end of the loop without a job
                // having been played.
                fs::remove_all(before / "demojobs");
                fs::create_directories(before / "demojobs");
                fs::current_path(before / "demojobs");
            }
            ~Folder() { fs::current_path(before); }
        } folder;
        for (const char* name : {"jobs", "Frames"}) {
            fs::copy(shipped / name, name, fs::copy_options::recursive);
        }
        std::vector<std::string> numbers;
        for (const auto& entry : fs::directory_iterator("jobs")) {
            if (entry.path().extension() == ".job") {
                numbers.push_back(entry.path().stem().string());
            }
        }
        // A directory is listed in no particular order. Sorting fixes which job runs last, and the
        // drill check after the loop depends on that.
        std::sort(numbers.begin(), numbers.end());
        QVERIFY2(numbers.size() >= 2, "the shipped demo jobs");

        NScriptedMessageService boxes;
        TStartupOptions options = OfflineOptions(boxes);
        options.ShippedSetupFolder = TARVO_SHIPPED_SETUP_DIR;
        TProgramObjects program(options);
        bool succeeded = false;
        RunStartup(program, succeeded);
        QVERIFY(succeeded);
        NMachine* machine = program.GetMachine();
        TMachineJobEnvironment environment(NSetup::Program(), machine, false);
        TScreenContext context = screentest::ProgramContext();
        TJobForm form(context, environment);
        TJobScreenRun::TOptions runOptions;
        // Gives the run side the host link for its job requests, so that a typed number is looked
        // up among the jobs on disk.
        runOptions.jobRequests = program.GetHostLink();
        const std::unique_ptr<TJobScreenRun> made = MakeMachineJobScreenRun(
            form, *program.GetHostContext(), *machine, std::move(runOptions));
        TJobScreenRun& run = *made;
        TProgramJobCompanions companions(form, TCompanionParts::Of(program), &run, nullptr);
        QVERIFY(companions.Simulator() != nullptr);
        form.show();

        for (const std::string& number : numbers) {
            const QByteArray job = QByteArray::fromStdString(number);
            // Loading ends some time after this call, so the wait is for gJob to carry the new
            // number; the checks below would otherwise look at the job before it.
            run.Binding().Entry().EnterJobNumber(number);
            QTRY_VERIFY2_WITH_TIMEOUT(gJob->GetNumber() == number, job, 60000);
            QVERIFY2(gJob->IsValid(), job);
            for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
                QVERIFY2(eye->GetFinishedLens()->GetEdge()->GetPointCount() >= 400, job);
                const NMaterial* material =
                    environment.ToolCatalogue()->GetMaterials()->GetMaterialAt(
                        static_cast<uint32_t>(eye->GetMaterial()));
                QVERIFY2(material != nullptr && material->mName.GetValue() == "CR-39", job);
            }
            // The drilled job's holes come from its frame, on both eyes.
            QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetDrillFeatureCount(),
                     gJob->GetLeftEye()->GetFinishedLens()->GetDrillFeatureCount());
            QVERIFY2(form.Limits().CheckLimitations(), job);

            // The previous turn waited until its cycle was over, so a plan seen here belongs to
            // this job. The job's number is passed as the message of the checks to tell which one
            // failed.
            PostJobMessage(&form, NJobMessage::StartCycle);
            QTRY_VERIFY2_WITH_TIMEOUT(run.Cycles().GetSimulatorPlan() != nullptr, job, 60000);
            QTRY_VERIFY2_WITH_TIMEOUT(!run.Cycles().IsCycleRunning(), job, 600000);
            QVERIFY2(!form.Panel().StopRequested(), job);
            QVERIFY2(fs::exists("previousjobs/" + number + ".xml"), job);
        }
        // gJob still holds the last job of the sorted list, so that one must be the drilled job,
        // with two holes in each eye. A demo job whose number sorts after it would break this
        // line.
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetDrillFeatureCount(), 2);
        // A box would mean a question or an error on the way, so the first one found fails the
        // test with its caption.
        for (const auto& box : boxes.GetShown()) {
            QFAIL(qPrintable(QString::fromStdString("a box: " + box.caption)));
        }
    }
};

TARVO_QT_TEST(StartupTest)
TARVO_QT_TEST(MonitorNotifyTest)
TARVO_QT_TEST(ShippedDemoJobsTest)
TARVO_QT_TEST(TranslationWalkTest)
TARVO_QT_TEST(JobScreenCompanionsTest)

#include "StartupFormsTest.moc"

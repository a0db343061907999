// The job screen's cycle side on the offscreen platform, over a fake machine and a fake cycle:
// the start by the diagnostics mode and run settings, the probe test's loops, the simulator's
// start offline, the disk and readiness checks, the material file read again; the cycle's
// questions and the answers the screen gives them.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JobCyclesFixture.h"
#include "JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/TempDir.h"

using namespace jobcycles;

// ---- Start ----------------------------------------------------------------------------------

class JobCycleStartTest : public QObject {
    Q_OBJECT

private slots:
    // Each diagnostics mode makes its cycle kind; an unknown mode a plain edging cycle and the
    // mode goes back to 0; the lens simulation and tool pickup tests leave out the lens.
    void StartMakesTheModesCycle_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("made");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<bool>("simulation");
        QTest::newRow("normal") << 0 << 0 << 0 << false;
        QTest::newRow("probe loop") << 2 << 2 << 2 << false;
        QTest::newRow("probe repeatability") << 3 << 3 << 3 << false;
        QTest::newRow("lens simulation") << 4 << 4 << 4 << true;
        QTest::newRow("chuck loop") << 6 << 0 << 0 << false;
    }
    void StartMakesTheModesCycle() {
        QFETCH(int, mode);
        QFETCH(int, made);
        QFETCH(int, modeAfter);
        QFETCH(bool, simulation);
        CyclesFixture f;
        f.diagnostics.mode = mode;
        f.diagnostics.loopCount = 7;
        f.diagnostics.stopOnError = true;
        std::ofstream(std::filesystem::path(f.dir / "mnt") / "old.cnc") << "M30\n";
        const std::filesystem::path temp(f.dir / "temp");
        std::filesystem::create_directories(temp / "left");
        std::ofstream(temp / "left" / "old.csv") << "1;2\n";
        f.Start();
        QCOMPARE(f.machine.modes, (std::vector<int32_t>{made}));
        QCOMPARE(f.machine.loopCounts, (std::vector<int32_t>{7}));
        QCOMPARE(f.diagnostics.mode, modeAfter);
        QCOMPARE(f.machine.lensSimulation, simulation);
        QVERIFY(f.cycles->IsCycleRunning());
        QCOMPARE(f.machine.last->Calls(), (std::vector<std::string>{"Start"}));
        QVERIFY(f.machine.last->stopOnError);
        QCOMPARE(f.machine.watched, static_cast<TScreenCycle*>(f.machine.last));
        QVERIFY(f.JobFileHas("PreCycle"));
        QVERIFY(f.JobFileHas("PostCycle"));
        QVERIFY(!std::filesystem::exists(std::filesystem::path(f.dir / "mnt") / "old.cnc"));
        // The working folder is made again, empty of what an earlier job left.
        QVERIFY(std::filesystem::is_directory(temp));
        QVERIFY(!std::filesystem::exists(temp / "left"));
        QVERIFY(f.PauseEnabled());
        QCOMPARE(f.PauseCaption(), QString("Pause"));
        // A second start while the cycle runs is ignored.
        f.Start();
        QCOMPARE(f.machine.modes.size(), size_t{1});
    }

    // Bound to the program's run settings, the start takes the mode, loop count and stop flag
    // the diagnostics screen chose, and a mode it sets back to 0 goes back to them.
    void StartTakesTheRunSettingsOfTheDiagnosticsScreen() {
        for (const auto& [mode, made] : {std::pair{2, 2}, std::pair{6, 0}}) {
            CyclesFixture f;
            TRunSettings run;
            run.operationMode.store(mode);
            run.loopCount.store(9);
            run.stopOnError.store(false);
            f.diagnostics.shared = &run;
            f.Start();
            QCOMPARE(f.machine.modes, (std::vector<int32_t>{made}));
            QCOMPARE(f.machine.loopCounts, (std::vector<int32_t>{9}));
            QVERIFY(!f.machine.last->stopOnError);
            QCOMPARE(run.operationMode.load(), made);
        }
    }

    // A probe test's start clears its figures; each loop shows the counter and the probing
    // speed, and once the warm-up loops are done the six results, rounded half away from zero
    // to four decimals.
    void ProbeTestLoopsShowTheirResults() {
        CyclesFixture f;
        f.diagnostics.mode = 3;
        f.diagnostics.loopCount = 10;
        const auto scanBefore = NSetup::Program().VelScan;
        NSetup::Program().VelScan = 12.5;
        auto edit = [&f](const char* name) {
            auto* field = f.screen.form->findChild<QLineEdit*>(name);
            return field != nullptr ? field->text() : QString("missing");
        };
        auto label = [&f](const char* name) {
            auto* field = f.screen.form->findChild<QLabel*>(name);
            return field != nullptr ? field->text() : QString("missing");
        };
        const char* const names[] = {"UpperRangeEdit", "UpperStdDevEdit", "UpperPoint1vs33Edit",
                                     "LowerRangeEdit", "LowerStdDevEdit", "LowerPoint1vs33Edit"};
        for (const char* name : names) {
            QCOMPARE(edit(name), QString("0.000"));
        }
        QCOMPARE(label("TestCycleCounterLabel"), QString("0 of 0"));
        f.Start();
        QVERIFY(f.machine.last != nullptr);
        QCOMPARE(label("TestCycleCounterLabel"), QString("0"));
        for (const char* name : names) {
            QCOMPARE(edit(name), QString());
        }
        FakeCycle& cycle = *f.machine.last;
        cycle.loopCount = 10;
        cycle.results.upper = {0.03125, 0.00004, 0.1};
        cycle.results.lower = {0.00006, 0.0072, 1.23456};
        // A warm-up loop: no analysis yet.
        cycle.loopsDone = 5;
        cycle.NotifyFromCycleThread(2004);
        f.screen.Pump();
        QCOMPARE(label("TestCycleCounterLabel"), QString("5 of 15"));
        QCOMPARE(label("TestResultsLabel"), QString("Analysis begins at loop 6."));
        NSetup::Program().VelScan = scanBefore;
        QCOMPARE(edit("ProbeSpeedEdit"), QString("12.5"));
        QCOMPARE(edit("UpperRangeEdit"), QString());
        cycle.loopsDone = 6;
        cycle.NotifyFromCycleThread(2004);
        f.screen.Pump();
        QCOMPARE(label("TestCycleCounterLabel"), QString("6 of 15"));
        QCOMPARE(label("TestResultsLabel"),
                 QString("Standard test probes a 48 mm square on an 8 base lens."));
        const QStringList shown = {"0.0313", "0.0000", "0.1000", "0.0001", "0.0072", "1.2346"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(edit(names[i]), shown[i]);
        }
    }

    // Offline with the simulator showing: the start asks no disk, makes no machine cycle and hands
    // the simulator a planning of the active eye over the cycle input, written into the job file;
    // a pause point lets the simulator go on; its completion finishes the cycle and lets the
    // planning go. A stop ends the simulator's run and finishes at once. Without a planning there
    // is no start.
    void TheSimulatorPlaysAStartOffline() {
        CyclesFixture f;
        FakeSimulator simulator;
        f.machine.online = false;
        f.machine.free.reset();
        f.cycles->SetSimulator(&simulator);
        QVERIFY(f.cycles->IsSimulatorShowing());
        f.Start();
        QVERIFY(f.cycles->IsCycleRunning());
        QVERIFY(f.machine.modes.empty());
        QCOMPARE(simulator.calls, (std::vector<std::string>{"Start"}));
        QVERIFY(f.machine.lastPlan != nullptr);
        QCOMPARE(simulator.toolPath, f.machine.lastPlan->ToolPath());
        QCOMPARE(f.machine.planEye, gJob->GetActiveEye());
        QCOMPARE(f.machine.planParams, f.screen.form->CycleInput().GetCycleParams());
        QCOMPARE(f.machine.planEyeCode, static_cast<char>(gJob->GetActiveEyeCode()));
        QCOMPARE(f.machine.dataFile,
                 (std::filesystem::path(f.dir / "previousjobs") / "4711.xml").string());
        QVERIFY(f.JobFileHas("PreCycle"));
        // The pause point nobody asked for.
        f.Post(NJobMessage::CyclePaused);
        QCOMPARE(simulator.calls, (std::vector<std::string>{"Start", "Resume"}));
        // The operator's pause holds the simulator at the next one until Resume is pressed.
        f.cycles->PauseButtonClick();
        f.Post(NJobMessage::CyclePaused);
        QCOMPARE(f.cycles->GetPauseState(), 2);
        QCOMPARE(simulator.calls.size(), size_t{2});
        f.cycles->PauseButtonClick();
        QCOMPARE(simulator.calls, (std::vector<std::string>{"Start", "Resume", "Resume"}));
        f.tick += 65000;
        f.Post(NJobMessage::CycleComplete);
        QVERIFY(!f.cycles->IsCycleRunning());
        // The right eye's recut cursor is on Box Size: the hint names the field the keys go to.
        QCOMPARE(f.screen.form->GetStatusBar()->GetPanelText(1),
                 QString::fromUtf8("Cycle Time: 1:05 \u2192 Box Size"));
        QCOMPARE(f.screen.form->GetCurrentItem(),
                 static_cast<CTextItem*>(f.screen.form->Fields().mSizeItem));
        QCOMPARE(f.book.saves, 1);
        QCOMPARE(f.machine.plansAlive, 0);
        QVERIFY(f.cycles->GetSimulatorPlan() == nullptr);

        // A second run, stopped.
        gJob->GetActiveEye()->SetRecut(false);
        simulator.calls.clear();
        f.Start();
        QCOMPARE(f.machine.plansAlive, 1);
        f.Post(NJobMessage::StopCycle);
        QVERIFY(!f.cycles->IsCycleRunning());
        QVERIFY(simulator.calls.size() >= 2);
        QCOMPARE(simulator.calls.front(), std::string("Start"));
        QCOMPARE(simulator.calls[1], std::string("Stop"));
        QCOMPARE(f.machine.plansAlive, 0);
        // Finished at once.
        QCOMPARE(f.book.saves, 2);

        // No planning: no start.
        f.machine.plans = false;
        simulator.calls.clear();
        f.Start();
        QVERIFY(!f.cycles->IsCycleRunning());
        QVERIFY(simulator.calls.empty());
        QVERIFY(f.machine.modes.empty());
        f.cycles->SetSimulator(nullptr);
    }

    // 200 MB free (in units of 1,000,000 bytes) starts; one byte less is "Low Disk Space";
    // space that cannot be read ends the request without a box.
    void StartNeedsTwoHundredMegabytes() {
        {
            CyclesFixture f;
            f.machine.free = uint64_t{200000000};
            f.Start();
            QCOMPARE(f.machine.modes.size(), size_t{1});
        }
        {
            CyclesFixture f;
            f.machine.free = uint64_t{199999999};
            f.Start();
            QVERIFY(f.machine.modes.empty());
            QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6411}));
            QVERIFY(!f.cycles->IsCycleRunning());
        }
        {
            CyclesFixture f;
            f.machine.free.reset();
            f.Start();
            QVERIFY(f.machine.modes.empty());
            QVERIFY(f.screen.errors.codes.empty());
        }
    }

    // A machine that is not ready: its reason with OK/Cancel; Cancel makes no cycle, OK asks for
    // the machine's start behind the busy box and then starts. Offline: no cycle, but the job
    // file is written and the screen counts the cycle as running.
    void StartWaitsForTheMachine() {
        {
            CyclesFixture f;
            f.machine.ready = false;
            f.machine.reason = 6018;
            f.screen.errors.answers = {TJobCycles::kCancel};
            f.Start();
            QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6018}));
            QVERIFY(f.machine.modes.empty());
            QCOMPARE(f.machine.lights, (std::vector<int32_t>{1}));
        }
        {
            CyclesFixture f;
            f.machine.ready = false;
            f.machine.reason = 6018;
            int boxes = 0;
            f.screen.form->GetSlots().showBusyBox = [&] {
                ++boxes;
                f.machine.ready = true;
            };
            f.Start();
            QCOMPARE(boxes, 1);
            QCOMPARE(f.machine.startRequests, 1);
            QCOMPARE(f.machine.modes.size(), size_t{1});
        }
        {
            // The program's end (a shutdown taken behind the box) ends the box's loop: the
            // machine is not started again and no cycle starts. A bound ends a loop that would
            // go on.
            CyclesFixture f;
            f.machine.ready = false;
            f.machine.reason = 6018;
            bool ending = false;
            int boxes = 0;
            f.screen.form->GetSlots().programEnding = [&ending] { return ending; };
            f.screen.form->GetSlots().showBusyBox = [&] {
                ending = true;
                f.machine.ready = ++boxes >= 3;
            };
            f.Start();
            QCOMPARE(boxes, 1);
            QCOMPARE(f.machine.startRequests, 1);
            QVERIFY(f.machine.modes.empty());
            QVERIFY(!f.cycles->IsCycleRunning());
        }
        {
            CyclesFixture f;
            f.machine.online = false;
            f.Start();
            QVERIFY(f.machine.modes.empty());
            QVERIFY(f.cycles->IsCycleRunning());
            QVERIFY(f.JobFileHas("PreCycle"));
        }
    }

    // Start reads the material file again: a value changed since it was stored is back to the
    // stored one for the cycle.
    void StartReloadsTheMaterialFile() {
        CyclesFixture f;
        NSetupSystem setup;
        setup.SetBaseFolder(f.dir.Path() + "/");
        NListOfTools tools(7, &setup);
        NMaterial* material = tools.GetMaterials()->AddMaterial(
            std::make_unique<NMaterial>(3, "CR39", NMaterial::LoaderValues(), &setup));
        material->mThickTrigger.SetValue(2.5);
        QVERIFY(setup.SaveFiles(false));
        material->mThickTrigger.SetValue(7.0);
        f.screen.environment.tools = &tools;
        f.Start();
        QCOMPARE(f.machine.modes.size(), size_t{1});
        QCOMPARE(material->mThickTrigger.GetValue(), 2.5);
        // The cycle side goes before the catalogue.
        f.machine.last->running = false;
        f.cycles.reset();
        f.machine.last = nullptr;
        f.screen.environment.tools = nullptr;
    }
};

// ---- The cycle's questions ------------------------------------------------------------------

class JobCycleQuestionsTest : public QObject {
    Q_OBJECT

private slots:
    // The cycle's question reaches the screen as its message; Yes resumes, No stops the cycle
    // (and releases its wait); a code outside the table is reported by itself and stops.
    void QuestionsResumeOrStop() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.phaseKind = 12;
        f.screen.errors.answers = {TJobCycles::kYes};
        cycle.NotifyFromCycleThread(2001);
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6005}));
        QCOMPARE(cycle.Count("Resume"), 1);
        QCOMPARE(f.machine.lights.back(), 20);

        cycle.phaseKind = 99;
        cycle.NotifyFromCycleThread(2001);
        f.screen.Pump();
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes.back(), 99);
        QVERIFY(!f.cycles->IsCycleRunning());
        QCOMPARE(cycle.Count("Stop"), 1);
        QCOMPARE(cycle.Count("Resume"), 2);
        QVERIFY(f.cycles->IsStopRequested());
    }

    // A tilt reduction at or below "TiltReduction" goes on without a box; above it the operator
    // is asked once per eye, and a reduction below 1 degree is shown as 1.
    void TiltReductionIsAskedOncePerEye() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        NSetup::Program().TiltReduction = 0.2;
        cycle.collision = 0.2;
        bool cancel = false;
        QVERIFY(f.cycles->AskTiltReduction(17, cancel));
        QVERIFY(f.screen.errors.codes.empty());
        cycle.collision = 0.4;
        f.screen.errors.answers = {TJobCycles::kYes};
        QVERIFY(f.cycles->AskTiltReduction(18, cancel));
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6251}));
        QCOMPARE(std::get<double>(f.screen.errors.arguments.back().at(0)), 1.0);
        QVERIFY(!cancel);
        QVERIFY(f.cycles->AskTiltReduction(21, cancel));
        QCOMPARE(f.screen.errors.codes.size(), size_t{1});
        QVERIFY(!f.cycles->AskTiltReduction(16, cancel));
        // The shelving message carries three values; on the other eye it is asked again, and
        // No stops.
        f.Post(NJobMessage::SelectEye, 'L');
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
        cycle.collision = 12.0;
        cycle.limit = 3.0;
        cycle.thinning = 0.25;
        f.screen.errors.answers = {TJobCycles::kNo};
        QVERIFY(f.cycles->AskTiltReduction(19, cancel));
        QVERIFY(cancel);
        QCOMPARE(f.screen.errors.codes.back(), 6252);
        QCOMPARE(f.screen.errors.arguments.back().size(), size_t{3});
        NSetup::Program().TiltReduction = 10.0;
    }

    // Another cycle's question (the tool-size calibration's) is asked with that cycle's figures
    // and resets that cycle's phases, whatever cycle the screen holds.
    void AnotherCyclesQuestionUsesItsFigures() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.collision = 0.0;
        NSetup::Program().TiltReduction = 0.2;
        int resets = 0;
        TCalibrationJobs::TQuestion question;
        question.code = 19;
        question.collisionTiltReduction = 12.0;
        question.limitTiltReduction = 3.0;
        question.maxEdgeThinning = 0.25;
        question.resetFollowingPhases = [&resets] { ++resets; };
        f.screen.errors.answers = {TJobCycles::kNo};
        QVERIFY(f.cycles->AskQuestionOf(question));
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6252}));
        QCOMPARE(std::get<double>(f.screen.errors.arguments.back().at(0)), 12.0);
        QCOMPARE(std::get<double>(f.screen.errors.arguments.back().at(2)), 0.25);
        question.code = 16;
        f.screen.errors.answers = {TJobCycles::kYes, TJobCycles::kYes};
        QVERIFY(!f.cycles->AskQuestionOf(question));
        QCOMPARE(resets, 1);
        QCOMPARE(cycle.Count("ResetFollowing"), 0);
        // A planning error's number is its own message, and it stops.
        question.code = 7006;
        QVERIFY(f.cycles->AskQuestionOf(question));
        QCOMPARE(f.screen.errors.codes.back(), 7006);
        NSetup::Program().TiltReduction = 10.0;
    }

    // The thin safety-bevel question: a Yes is stored and not asked again for the eye, a stored
    // No is asked again; the follow-up's Yes resets the following phases.
    void ThinSafetyBevelAnswersAreStored() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        bool cancel = false;
        f.screen.errors.answers = {TJobCycles::kNo};
        f.cycles->ReportLensCheckResult(16, cancel);
        QVERIFY(cancel);
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6102}));
        cancel = false;
        f.screen.errors.answers = {TJobCycles::kYes, TJobCycles::kYes};
        f.cycles->ReportLensCheckResult(16, cancel);
        QVERIFY(!cancel);
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6102, 6102, 6104}));
        QCOMPARE(cycle.Count("ResetFollowing"), 1);
        f.cycles->ReportLensCheckResult(16, cancel);
        QCOMPARE(f.screen.errors.codes.size(), size_t{3});
        // Code 3 always stops; 27 stops on Cancel only.
        f.cycles->ReportLensCheckResult(3, cancel);
        QVERIFY(cancel);
        cancel = false;
        f.cycles->ReportLensCheckResult(27, cancel);
        QVERIFY(!cancel);
        f.screen.errors.answers = {TJobCycles::kCancel};
        f.cycles->ReportLensCheckResult(27, cancel);
        QVERIFY(cancel);
    }
};

TARVO_QT_TEST(JobCycleStartTest)
TARVO_QT_TEST(JobCycleQuestionsTest)

#include "JobCycleStartTest.moc"

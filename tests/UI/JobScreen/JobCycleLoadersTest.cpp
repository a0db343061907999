// The job screen's cycle side on the offscreen platform, over fakes: the tray automation and
// the automation cell's loader (blockless and job-data cycles) with their requests, questions
// and errors.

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

// ---- The tray automation and the automation cell --------------------------------------------

class JobCycleLoadersTest : public QObject {
    Q_OBJECT

private slots:
    // With the "Automation" setting the panel starts the tray automation and stops it again; the
    // stop empties the queue and writes the job's post-cycle file.
    void AutomationStartsAndStops() {
        CyclesFixture f;
        NSetup::Program().Automation = 1;
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        FakeAutomation* automation = f.machine.lastAutomation;
        QVERIFY(automation != nullptr);
        QCOMPARE(automation->starts, 1);
        QVERIFY(f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(!f.screen.form->FindControl("SetupButton")->isEnabled());
        gJobQueue.push_back(std::make_shared<NJob>());
        gJobQueue.push_back(std::make_shared<NJob>());
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QCOMPARE(automation->stops, 1);
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(gJobQueue.empty());
        QVERIFY(f.JobFileHas("PostCycle"));
        // A stop while nothing runs does nothing.
        f.Post(NJobMessage::StopAutomation);
        QCOMPARE(automation->stops, 1);
        NSetup::Program().Automation = 0;
    }

    // Nobody at the machine ("DisplayMessages" 0): the automation's questions are answered by
    // the screen's own rules without a box; with the setting on they go to the operator.
    void AutomationQuestions() {
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        setup.DisplayMessages = 0;
        setup.AlwaysReprobeSmaller = 0;
        setup.DontGrooveThinEdge = 1;
        f.Post(NJobMessage::StartAutomation);
        FakeAutomation& automation = *f.machine.lastAutomation;
        automation.edging.phaseKind = 12;
        automation.NotifyFromCycleThread(2001);
        f.screen.Pump();
        QVERIFY(f.screen.errors.codes.empty());
        QCOMPARE(automation.edging.Calls(), (std::vector<std::string>{"Stop", "Resume"}));
        automation.edging.phaseKind = 15;
        automation.NotifyFromCycleThread(2001);
        QCOMPARE(automation.edging.Count("DontGroove"), 1);
        QCOMPARE(automation.edging.Count("Stop"), 1);

        setup.DisplayMessages = 1;
        automation.edging.phaseKind = 12;
        f.screen.errors.answers = {TJobCycles::kYes};
        automation.NotifyFromCycleThread(2001);
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6005}));
        QCOMPARE(automation.edging.Count("Resume"), 3);
        QCOMPARE(automation.edging.Count("Stop"), 1);
        setup.DisplayMessages = 0;
        setup.DontGrooveThinEdge = 0;
        setup.Automation = 0;
    }

    // The automation's "Load Next Job" waits for the screen: the next queued job is loaded, and
    // a job that passes the limits becomes the automation's current job with the cycle input;
    // its barcode is handed on, and its error stops it with the error's box.
    void AutomationLoadsTheNextJob() {
        CyclesFixture f;
        NSetup::Program().Automation = 1;
        int loads = 0;
        std::vector<std::string> barcodes;
        f.cycles->Loaders().SetAutomationHooks(
            [&](const std::string& code) { barcodes.push_back(code); }, [&] { ++loads; }, {});
        f.Post(NJobMessage::StartAutomation);
        FakeAutomation& automation = *f.machine.lastAutomation;
        automation.NotifyFromCycleThread(3002);
        QCOMPARE(loads, 1);
        QCOMPARE(automation.current, gJob);
        QVERIFY(automation.params != nullptr);
        QVERIFY(!automation.refused);
        automation.NotifyFromCycleThread(3001);
        f.screen.Pump();
        QCOMPARE(barcodes, (std::vector<std::string>{"246810"}));
        automation.error = 20030;
        automation.NotifyFromCycleThread(3005);
        f.screen.Pump();
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{20030}));
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QCOMPARE(automation.stops, 1);
        NSetup::Program().Automation = 0;
    }

    // Loader type 2: the panel writes the lens order of "AutomationFirstEye" and makes the cell's
    // cycles over the current job, observed by the screen; the stop asks them to stop and lets
    // go of them, empties the queue and keeps the jobs they hold until the next start.
    void CellStartsAndStops_data() {
        QTest::addColumn<int>("firstEye");
        QTest::addColumn<int>("lensOrder");
        QTest::newRow("right first") << int('R') << 1;
        QTest::newRow("left first") << int('L') << 0;
    }
    void CellStartsAndStops() {
        QFETCH(int, firstEye);
        QFETCH(int, lensOrder);
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        setup.AutomationFirstEye = firstEye;
        f.machine.loaderType = 2;
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        FakeCell* cell = f.machine.lastCell;
        QVERIFY(cell != nullptr);
        QVERIFY(f.machine.lastAutomation == nullptr);
        QCOMPARE(f.machine.lensOrder, lensOrder);
        QCOMPARE(f.machine.cellJob, gJob);
        QVERIFY(f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(f.cycles->IsCycleRunning());
        QVERIFY(!f.screen.form->FindControl("SetupButton")->isEnabled());
        for (int i = 0; i < TScreenCell::kValueCount; ++i) {
            QVERIFY(cell->Observed(static_cast<TScreenCell::TValue>(i)));
        }
        // A job handed to the cell: the stop frees no job the cell holds.
        auto next = std::make_shared<NJob>();
        std::weak_ptr<NJob> held = next;
        f.cycles->Loaders().SetCellNextJob(next);
        f.cycles->Loaders().SetCellJobDataJob(next);
        f.cycles->Loaders().SendCellJobDataCommand(2003);
        QCOMPARE(cell->commands, (std::vector<int32_t>{2003}));
        gJobQueue.push_back(std::move(next));
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QCOMPARE(cell->stops, 1);
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(gJobQueue.empty());
        QVERIFY(f.JobFileHas("PostCycle"));
        QVERIFY(!held.expired());
        QCOMPARE(f.cycles->Loaders().GetCell(), cell);
        for (int i = 0; i < TScreenCell::kValueCount; ++i) {
            QVERIFY(!cell->Observed(static_cast<TScreenCell::TValue>(i)));
        }
        // A stop while nothing runs does nothing.
        f.Post(NJobMessage::StopAutomation);
        QCOMPARE(cell->stops, 1);
        // The next start deletes the ended cell, and with it goes the job it held.
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QVERIFY(f.machine.lastCell != nullptr && f.machine.lastCell != cell);
        QVERIFY(held.expired());
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        setup.AutomationFirstEye = 'R';
        setup.Automation = 0;
    }

    // The cell's requests: the eye to cut selects that eye, "LoadNextJob" loads the next job
    // while the cell waits and gives the cell the current job and the cycle input (a job it
    // already holds is kept), "GetJobData" hands the barcode on; each request is set back.
    void CellRequestsReachTheScreen() {
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        f.machine.loaderType = 2;
        int loads = 0;
        std::vector<std::string> barcodes;
        f.cycles->Loaders().SetAutomationHooks(
            [&](const std::string& code) { barcodes.push_back(code); }, [&] { ++loads; }, {});
        f.Post(NJobMessage::StartAutomation);
        FakeCell& cell = *f.machine.lastCell;
        using V = TScreenCell::TValue;

        gJob->SetActiveEye('R');
        cell.Raise(V::EyeToCut, 'L');
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t('L'));
        QCOMPARE(cell.Read(V::EyeToCut), 0);

        cell.Raise(V::LoadNextJob, 1);
        QCOMPARE(loads, 1);
        QCOMPARE(cell.current, gJob);
        QVERIFY(cell.params != nullptr);
        QCOMPARE(cell.Read(V::LoadNextJob), 0);
        NJob other;
        cell.current = &other;
        cell.Raise(V::LoadNextJob, 1);
        QCOMPARE(loads, 2);
        QCOMPARE(cell.current, &other);
        cell.current = nullptr;

        cell.Raise(V::GetJobData, 1);
        f.screen.Pump();
        QCOMPARE(barcodes, (std::vector<std::string>{"13579"}));
        QCOMPARE(cell.Read(V::GetJobData), 0);
        QVERIFY(f.screen.errors.codes.empty());
        QVERIFY(f.cycles->Loaders().IsAutomationRunning());
        f.Post(NJobMessage::StopAutomation);
        setup.Automation = 0;
    }

    // The cell's questions: answered by the screen's own rules and the edging cycle resumed
    // while nobody stands at the machine, asked of the operator otherwise.
    void CellQuestions() {
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        setup.DisplayMessages = 0;
        setup.AlwaysReprobeSmaller = 0;
        f.machine.loaderType = 2;
        f.Post(NJobMessage::StartAutomation);
        FakeCell& cell = *f.machine.lastCell;
        using V = TScreenCell::TValue;
        cell.Raise(V::QuestionCode, 12);
        f.screen.Pump();
        QVERIFY(f.screen.errors.codes.empty());
        QCOMPARE(cell.edging.Calls(), (std::vector<std::string>{"Stop", "Resume"}));
        QCOMPARE(cell.Read(V::QuestionCode), 0);

        setup.DisplayMessages = 1;
        f.screen.errors.answers = {TJobCycles::kYes};
        cell.Raise(V::QuestionCode, 12);
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6005}));
        QCOMPARE(cell.edging.Count("Resume"), 2);
        setup.DisplayMessages = 0;
        f.Post(NJobMessage::StopAutomation);
        setup.Automation = 0;
    }

    // The cell's errors stop the automation; an edging or machine error is reported by its
    // number when the catalogue knows it, as 6000 with the number otherwise. The codes stay set:
    // the cell's machine waits in its error state for the stop.
    void CellErrorsStopTheAutomation_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("reported");
        QTest::newRow("refused value") << int(TScreenCell::TValue::ErrorCode) << 11002 << true << 0;
        QTest::newRow("known edging error")
            << int(TScreenCell::TValue::CycleOrMachineErrorCode) << 10205 << true << 10205;
        QTest::newRow("unknown edging error")
            << int(TScreenCell::TValue::CycleOrMachineErrorCode) << 98765 << false << 6000;
    }
    void CellErrorsStopTheAutomation() {
        QFETCH(int, value);
        QFETCH(int, code);
        QFETCH(bool, known);
        QFETCH(int, reported);
        CyclesFixture f;
        NSetup::Program().Automation = 1;
        f.machine.loaderType = 2;
        f.cycles->Loaders().SetKnownErrorTest([known](int32_t) { return known; });
        f.Post(NJobMessage::StartAutomation);
        FakeCell& cell = *f.machine.lastCell;
        const auto which = static_cast<TScreenCell::TValue>(value);
        cell.Raise(which, code);
        f.screen.Pump();
        f.screen.Pump();
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QCOMPARE(cell.stops, 1);
        QCOMPARE(cell.Read(which), code);
        if (reported == 0) {
            QVERIFY(f.screen.errors.codes.empty());
        } else {
            QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{reported}));
            const bool withNumber = !f.screen.errors.arguments[0].empty() &&
                                    std::get<int64_t>(f.screen.errors.arguments[0][0]) == code;
            QCOMPARE(withNumber, reported != code);
        }
        NSetup::Program().Automation = 0;
    }
};

TARVO_QT_TEST(JobCycleLoadersTest)

#include "JobCycleLoadersTest.moc"

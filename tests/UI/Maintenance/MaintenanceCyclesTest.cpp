// The maintenance cycles on the screen (offscreen platform) over scripted wizards that run on
// the cycle's own thread: which cycle each button starts, the operator's box at each waiting
// step, Cancel in a box, Abort in the busy box, and the release of the ended cycle.

#include <QPushButton>
#include <QtTest>

#include "Maintenance/MaintenanceFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Shell/Busyboxform.h"
#include "src/utils/core/NClock.h"
#include "support/LogFolder.h"

using maintenancetest::Catalogue;
using maintenancetest::MaintenanceRig;
using maintenancetest::WizardScript;
using TCycle = TMaintenanceForm::TCycle;

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;

// The wizards each calibration id runs, with the steps at which they wait for the operator.
void ScriptWizards(maintenancetest::FakeMaintenanceMachine& machine) {
    machine.wizards[36] = {{36, 5, {1, 2, 3}}};
    // The disk goes in ahead of the tip change; the probe X/Y calibration's wait has no box.
    machine.wizards[38] = {{2, 1, {1}}, {37, 5, {2, 3}}, {9, 2, {}}, {12, 2, {1}}};
    machine.wizards[9] = {{9, 2, {1}}};
    // The manual tool change's wait has no box either.
    machine.wizards[32] = {{1, 1, {0}}, {28, 3, {}}};
}

}  // namespace

class MaintenanceCyclesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    void EachButtonRunsItsCycleWithItsBoxes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("id");
        QTest::addColumn<std::vector<std::string>>("titles");
        QTest::addColumn<std::string>("started");
        QTest::newRow("Clean Interior")
            << int(TCycle::CleanMachine) << 0 << 36
            << std::vector<std::string>{"Clean Tool Store", "Clean Machine", "Clean B Axis"}
            << std::string("Starting machine cleaning cycle.");
        QTest::newRow("Change Probe Tips")
            << int(TCycle::ChangeProbeTips) << 0 << 38
            << std::vector<std::string>{"Insert Calibration Disk", "Change Probe Tips",
                                        "Check Probe Tip Spacing"}
            << std::string("Starting probe tip change cycle.");
        QTest::newRow("Daily Probe Calibration")
            << int(TCycle::ProbeZero) << 0 << 9
            << std::vector<std::string>{"Insert Calibration Disk"}
            << std::string("Starting probe analog zero calibration.");
        QTest::newRow("Clean at position 4")
            << int(TCycle::CleanWheel) << 4 << 32 << std::vector<std::string>{"Clean Wheel"}
            << std::string("Starting wheel cleaning cycle.");
    }
    void EachButtonRunsItsCycleWithItsBoxes() {
        QFETCH(int, kind);
        QFETCH(int, position);
        QFETCH(int, id);
        QFETCH(std::vector<std::string>, titles);
        QFETCH(std::string, started);
        testsupport::LogFolder logs;
        Catalogue catalogue;
        catalogue.Install(1, NToolType::Polish, 4);
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        ScriptWizards(*maintenance.machine);
        const auto cycle = static_cast<TCycle>(kind);
        if (cycle == TCycle::CleanWheel) {
            screen->Counters().CleanButton(position)->click();
        } else {
            screen->Cycles().UtilityButton(cycle)->click();
        }
        QVERIFY(screen->Cycles().GetCycle() != nullptr);
        QVERIFY(screen->Cycles().GetBusyBox() != nullptr &&
                screen->Cycles().GetBusyBox()->isVisible());
        QVERIFY(maintenance.WaitForCycleEnd());
        QCOMPARE(maintenance.machine->ids, std::vector<int32_t>{id});
        QCOMPARE(maintenance.BoxTitles(), titles);
        QVERIFY(!screen->Cycles().GetBusyBox()->isVisible());
        QCOMPARE(logs.Count(NLogCategory::Ui, started), size_t{1});
        QCOMPARE(logs.Count(NLogCategory::Ui, "Cleaning up maintenance cycle"), size_t{1});
    }

    // Cancel in the wheel's box starts nothing.
    void CancelInTheWheelBoxStartsNothing() {
        Catalogue catalogue;
        catalogue.Install(1, NToolType::Polish, 2);
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        maintenance.boxes->QueueAnswer(kCancel);
        screen->Counters().CleanButton(2)->click();
        QVERIFY(screen->Cycles().GetCycle() == nullptr);
        QVERIFY(maintenance.machine->ids.empty());
    }

    // Cancel in an operator box stops the cycle: no later box, the busy box closes at its end,
    // and no abort is logged.
    void CancelInABoxStopsTheCycle() {
        testsupport::LogFolder logs;
        Catalogue catalogue;
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        ScriptWizards(*maintenance.machine);
        maintenance.boxes->QueueAnswer(kOk);
        maintenance.boxes->QueueAnswer(kCancel);
        screen->Cycles().UtilityButton(TCycle::CleanMachine)->click();
        QVERIFY(maintenance.WaitForCycleEnd());
        QCOMPARE(maintenance.BoxTitles(),
                 (std::vector<std::string>{"Clean Tool Store", "Clean Machine"}));
        QVERIFY(!screen->Cycles().GetBusyBox()->isVisible());
        QCOMPARE(logs.Count(NLogCategory::Ui, "Machine cleaning cycle aborted."), size_t{0});
    }

    // Abort in the busy box stops the cycle and is logged once; the clean-up follows the end.
    void AbortInTheBusyBoxIsLoggedOnce() {
        testsupport::LogFolder logs;
        Catalogue catalogue;
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        ScriptWizards(*maintenance.machine);
        // Aborted before the GUI thread serves the cycle's first waiting step: no box follows.
        screen->Cycles().UtilityButton(TCycle::CleanMachine)->click();
        screen->Cycles().GetBusyBox()->done(TBusyBoxScreen::kAbort);
        screen->Cycles().GetBusyBox()->done(TBusyBoxScreen::kAbort);
        QVERIFY(maintenance.WaitForCycleEnd());
        QCOMPARE(logs.Count(NLogCategory::Ui, "Machine cleaning cycle aborted."), size_t{1});
        QCOMPARE(logs.Count(NLogCategory::Ui, "Cleaning up maintenance cycle"), size_t{1});
        QVERIFY(maintenance.BoxTitles().empty());
    }

    void TheBoxTable_data() {
        QTest::addColumn<int>("wizard");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("key");
        QTest::newRow("disk, step 1") << 2 << 1 << "MSG_INSERT_CAL_DISK";
        QTest::newRow("probe zero, step 1") << 9 << 1 << "MSG_INSERT_CAL_DISK";
        QTest::newRow("probe zero, step 2") << 9 << 2 << "";
        QTest::newRow("cleaning, step 1") << 36 << 1 << "MSG_CLEAN_TOOL_STORE";
        QTest::newRow("cleaning, step 2") << 36 << 2 << "MSG_CLEAN_MACHINE";
        QTest::newRow("cleaning, step 3") << 36 << 3 << "MSG_CLEAN_B_AXIS";
        QTest::newRow("cleaning, step 4") << 36 << 4 << "";
        QTest::newRow("tips, step 3") << 37 << 3 << "MSG_PROBE_TIP_CHECK_SPACING";
        QTest::newRow("tips, step 2") << 37 << 2 << "MSG_PROBE_TIP_CHANGE";
        QTest::newRow("pad wizard") << 8 << 1 << "";
        QTest::newRow("tool change") << 1 << 0 << "";
    }
    void TheBoxTable() {
        QFETCH(int, wizard);
        QFETCH(int, step);
        QFETCH(QString, key);
        const char* found = TMaintenanceCycles::BoxKeyFor(wizard, step);
        QCOMPARE(QString(found != nullptr ? found : ""), key);
    }

private:
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(MaintenanceCyclesTest)

#include "MaintenanceCyclesTest.moc"

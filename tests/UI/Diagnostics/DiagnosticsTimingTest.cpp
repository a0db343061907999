// The diagnostics screen's Timing pages (offscreen platform): the timing gauge against its window,
// the layout rules on the pages' groups over an offline machine of each hardware kind, and the
// timing test on plcsim: its default durations show green, a slowed part red, and only the
// ticked groups' gauges change.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LayoutCheck.h"
#include "Misc/RecordingErrorHandler.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Diagnostics/TimingFrame.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Screens/MonitorEvent.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "src/cycles/machinetests/NCylinderTest.h"
#include "src/machine/NTimeOutData.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/utils/core/NMessageService.h"

namespace diagnosticstiming {

using Hardware = std::vector<std::pair<std::string, std::string>>;

// Null counts as not shown, so a group that findChild cannot find reads as hidden. isHidden looks
// at the widget's own hidden state, not its ancestors', so a group on a tab page that is not
// current still counts as shown.
bool Shown(QWidget* w) {
    return w != nullptr && !w->isHidden();
}

// The gauge gives its verdict as the text colour of the timing panel, so the tests read the
// palette and need no rendered pixels.
QColor TimingColour(TTimingFrame* gauge) {
    return gauge->TimingPanel()->palette().color(QPalette::WindowText);
}

// Writes nothing unless the environment variable names a folder. The result of save is not
// checked, so a picture never decides a test.
void SavePicture(TDiagnosticsForm& screen, const QString& file) {
    if (const QByteArray folder = qgetenv("TARVO_SCREENSHOT_DIR"); !folder.isEmpty()) {
        screen.grab().save(QString::fromUtf8(folder) + "/" + file);
    }
}

// ---------------------------------------------------------------- the gauge

TEST(TimingGauge, TheMeasuredTimeIsGreenInsideItsWindowLimitsIncludedAndRedOutside) {
    uitest::EnsureApplication("ui_diagnostics");
    // The parent is declared first and so destroyed last. The gauge on the stack is gone by then;
    // in the other order the parent would delete a child it does not own on the heap.
    QWidget parent;
    TTimingFrame gauge(&parent, "Gauge", "Close");
    gauge.HideRecord();
    EXPECT_FALSE(gauge.IsShowingRecord());
    EXPECT_FALSE(gauge.Label()->isHidden()) << "the caption stays";
    struct Case {
        int32_t measured;
        bool green;
    };
    // Both limits of the window 1000 to 1400 count as inside, and 999 and 1401 miss it by one. All
    // cases run on the same gauge, so the step from 1200 to 999 also shows that a new record
    // replaces the colour of the last one.
    const Case cases[] = {{1000, true}, {1400, true}, {1200, true}, {999, false}, {1401, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        NTimeOutData record(1000, 1400, 5000);
        record.SetMeasured(c.measured);
        gauge.ShowRecord(record);
        EXPECT_TRUE(gauge.IsShowingRecord());
        EXPECT_FALSE(gauge.TrackBar()->isHidden());
        EXPECT_EQ(gauge.MinPanel()->text(), "1000");
        EXPECT_EQ(gauge.MaxPanel()->text(), "1400");
        EXPECT_EQ(gauge.TimingPanel()->text(), QString::number(c.measured));
        // The slider's range follows the window and not the measured time. With 999 or 1401 the
        // time lies outside that range, and the text of the timing panel is what carries the exact
        // number.
        EXPECT_EQ(gauge.TrackBar()->minimum(), 1000);
        EXPECT_EQ(gauge.TrackBar()->maximum(), 1400);
        EXPECT_EQ(TimingColour(&gauge), c.green ? QColor(Qt::darkGreen) : QColor(Qt::red));
    }
    // Hiding is checked again here because the first call met a gauge that had never shown a
    // record; this one has to take a shown record away.
    gauge.HideRecord();
    EXPECT_FALSE(gauge.IsShowingRecord());
}

// ---------------------------------------------------------------- layout rules, offline

class DiagnosticsTimingOffline : public testsupport::MachineRig {
protected:
    // Builds machine and screen for one kind of hardware. The order matters: the hardware is
    // written before the machine is built, and the machine must exist before the context and the
    // screen take its raw pointer. Handling the pending events at the end lets the show take
    // effect before a test reads positions.
    void Make(const Hardware& hardware) {
        WriteHardware(hardware);
        BuildOffline();
        uitest::EnsureApplication("ui_diagnostics");
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The screen goes first because its context points at the machine, which the base class
        // handles last.
        mScreen.reset();
        // The setup object is shared by the whole program, so a central vacuum left switched on
        // would change the hardware seen by later tests.
        NSetup::Program().CentralVacuum = 0;
        MachineRig::TearDown();
    }
    // Searches all descendants by object name; the result is null when no group box has that name.
    QGroupBox* Group(const char* name) { return mScreen->findChild<QGroupBox*>(name); }

    TScreenContext mContext;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

TEST_F(DiagnosticsTimingOffline,
       TheHardwareDecidesWhichTimingGroupsShowWhereAndEveryGaugeStartsHidden) {
    struct Case {
        // Serves as trace text and, with blanks turned into dashes, as part of the picture's name:
        // "loader 0" gives diagnostics-timing-loader-0.png.
        const char* name;
        Hardware hardware;
        int centralVacuum;
        bool lensClamp;
        bool vacuum;
        // Shown and enabled are separate expectations: loader 1 hides the slide group, while
        // loader 2 keeps it in view but disabled. These two and the pivot title are compared only
        // when the automation page is visible.
        bool slideShown;
        bool slideEnabled;
        const char* pivotTitle;
    };
    const Case cases[] = {
        {"no automation", {}, 0, true, true, true, true, "Automation Pivot"},
        {"central vacuum", {}, 1, true, false, true, true, "Automation Pivot"},
        {"b-axis type 1", {{"bAxisType", "1"}}, 0, false, true, true, true, "Automation Pivot"},
        {"loader 0",
         {{"automationInstalled", "1"}, {"loaderType", "0"}},
         0,
         true,
         true,
         true,
         true,
         "Automation Pivot"},
        {"loader 1",
         {{"automationInstalled", "1"}, {"loaderType", "1"}},
         0,
         true,
         true,
         false,
         false,
         "Arm Over Belt/In Machine"},
        {"loader 2",
         {{"automationInstalled", "1"}, {"loaderType", "2"}},
         0,
         true,
         true,
         true,
         false,
         "Automation Pivot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass's screen must be gone before its machine is, since it was built on a
        // pointer to it. On the first pass both are already empty and the resets do nothing.
        mScreen.reset();
        mMachine.reset();
        // Set ahead of Make, so the new screen is built and shown with this value in its settings.
        NSetup::Program().CentralVacuum = c.centralVacuum;
        Make(c.hardware);
        QTabWidget* pages = mScreen->GetPages();
        pages->setCurrentIndex(TDiagnosticsForm::kTimingPage);
        QCoreApplication::processEvents();
        EXPECT_EQ(Shown(Group("LensClampTimingGroupBox")), c.lensClamp);
        EXPECT_EQ(Shown(Group("VacuumTimingGroupBox")), c.vacuum);
        // A hidden group keeps its geometry, so the lens clamp's top can still be read as a
        // reference when the group itself is not shown.
        const int lensClampTop = Group("LensClampTimingGroupBox")->y();
        const int probeTop = Group("ProbeTimingGroupBox")->y();
        const int spindleTop = Group("SpindleClampTimingGroupBox")->y();
        if (!c.lensClamp) {
            EXPECT_EQ(probeTop, lensClampTop) << "the probe moves into the lens clamp's place";
            // A second show moves nothing further.
            mScreen->hide();
            mScreen->show();
            QCoreApplication::processEvents();
            EXPECT_EQ(Group("ProbeTimingGroupBox")->y(), probeTop);
            EXPECT_EQ(Group("SpindleClampTimingGroupBox")->y(), spindleTop);
        } else {
            EXPECT_GT(probeTop, lensClampTop);
        }
        // The last of these gauges belongs to the automation groups. It is looked up in every
        // pass, so it has to exist even when the automation page is not visible.
        for (const char* gauge : {"FrontDoorCloseTiming", "ProbeCloseTiming", "VacuumOffTiming",
                                  "AutomationCupFinishedTiming"}) {
            ASSERT_NE(mScreen->Timing().Gauge(gauge), nullptr) << gauge;
            EXPECT_FALSE(mScreen->Timing().Gauge(gauge)->IsShowingRecord()) << gauge;
        }
        // Checked with the timing page in front; the automation page gets its own check below once
        // it is current.
        std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*mScreen);
        EXPECT_TRUE(findings.empty()) << uitest::DescribeLayout(findings);
        SavePicture(*mScreen, QStringLiteral("diagnostics-timing-%1.png")
                                  .arg(QString::fromUtf8(c.name).replace(' ', '-')));
        // The title and slide checks are skipped without a failure when the hardware leaves this
        // tab invisible.
        if (pages->isTabVisible(TDiagnosticsForm::kAutomationTimingPage)) {
            pages->setCurrentIndex(TDiagnosticsForm::kAutomationTimingPage);
            QCoreApplication::processEvents();
            EXPECT_EQ(Shown(Group("AutomationSlideTimingGroupBox")), c.slideShown);
            EXPECT_EQ(Group("AutomationSlideTimingGroupBox")->isEnabled(), c.slideEnabled);
            EXPECT_EQ(Group("AutomationPivotTimingGroupBox")->title(),
                      QString::fromUtf8(c.pivotTitle));
            findings = uitest::CheckLayout(*mScreen);
            EXPECT_TRUE(findings.empty()) << uitest::DescribeLayout(findings);
            SavePicture(*mScreen, QStringLiteral("diagnostics-auto-timing-%1.png")
                                      .arg(QString::fromUtf8(c.name).replace(' ', '-')));
        }
    }
}

// ---------------------------------------------------------------- the timing test on plcsim

class DiagnosticsTimingOnPlc : public testsupport::CycleRig {
protected:
    // The shipped machine with the tray loader, on plcsim with the shipped configuration: its
    // actuators move in the times the machine expects. `doorCloseMs` slows the door's close.
    void Start(int doorCloseMs = 0) {
        UseShippedMachine();
        WriteHardware({{"automationInstalled", "true"}, {"loaderType", "0"}},
                      {{"barcodeDevice", "/dev/null-scanner"}});
        // The line is appended before StartMachine, so it is in the file when the machine starts.
        // With 2000 it reads "duration.door-close = 2000"; with 0 the configuration stays as it
        // was.
        if (doorCloseMs > 0) {
            std::ofstream("setup/plcsim.conf", std::ios::app)
                << "duration.door-close = " << doorCloseMs << "\n";
        }
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        uitest::EnsureApplication("ui_diagnostics");
        // The service is a member of the fixture and is registered by pointer, so TearDown has to
        // unregister it before the fixture is destroyed.
        NUiMessages::SetService(&mMessages);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        // Keeps every pointer the screen hands over, null included: a cycle means watching begins,
        // and null means it ends.
        mContext.watchCycle = [this](NCycle* cycle) { mWatched.push_back(cycle); };
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
        mScreen->GetPages()->setCurrentIndex(TDiagnosticsForm::kTimingPage);
    }
    void TearDown() override {
        // The screen is destroyed while the message service and the machine are still there, then
        // the service is taken out, and the rig comes down last.
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        CycleRig::TearDown();
    }
    // Ticks the groups, starts the test of the page and serves the GUI until its results are
    // shown.
    void RunTimingTests(std::initializer_list<const char*> groups,
                        const char* button = "StartTimingTestsButton") {
        for (const char* box : groups) {
            mScreen->Check(box)->setChecked(true);
        }
        // The busy box is modal while the test runs: the click returns once the results
        // closed it.
        bool modalWhileRunning = false;
        // A timer of 0 fires at the next turn of an event loop, which here is the modal loop
        // running inside click(). Code placed after the click would see the box only once it had
        // closed. The captured local is still alive, because click() has not returned at that
        // point.
        QTimer::singleShot(0, mScreen.get(), [&] {
            auto* busy = mScreen->findChild<QDialog*>();
            modalWhileRunning = busy != nullptr && busy->isVisible() &&
                                QApplication::activeModalWidget() == busy &&
                                mScreen->Timing().GetTimingTest() != nullptr;
        });
        mScreen->Button(button)->click();
        EXPECT_TRUE(modalWhileRunning) << "the busy box is shown modally while the test runs";
        // The box is only hidden when it closes, not deleted, so it can still be found and asked
        // for its visibility.
        auto* busy = mScreen->findChild<QDialog*>();
        ASSERT_NE(busy, nullptr);
        // This loop occupies the GUI thread, so it must process events itself for the screen to
        // notice the end of the test. A null timing test is the sign that it is over.
        ASSERT_TRUE(Eventually(
            [&] {
                QCoreApplication::processEvents();
                return mScreen->Timing().GetTimingTest() == nullptr;
            },
            240000));
        EXPECT_FALSE(busy->isVisible());
        // Cleared boxes also matter to the next call: each run starts with nothing ticked except
        // the groups it is given.
        for (const char* box : groups) {
            EXPECT_FALSE(mScreen->Check(box)->isChecked()) << box << ": cleared after the results";
        }
    }
    // Looks at the colour alone and needs an existing gauge; ExpectGreen therefore first makes
    // sure that the gauge exists and shows a record.
    bool Green(const char* gauge) {
        return TimingColour(mScreen->Timing().Gauge(gauge)) == QColor(Qt::darkGreen);
    }
    // Each gauge shows a time inside its window.
    void ExpectGreen(std::initializer_list<const char*> gauges) {
        for (const char* gauge : gauges) {
            SCOPED_TRACE(gauge);
            TTimingFrame* frame = mScreen->Timing().Gauge(gauge);
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(frame->IsShowingRecord());
            // A red gauge does not stop the loop, so one run lists every gauge out of its window,
            // with a message of the form "1000 <= 1450 <= 1400".
            EXPECT_TRUE(Green(gauge)) << frame->MinPanel()->text().toStdString()
                                      << " <= " << frame->TimingPanel()->text().toStdString()
                                      << " <= " << frame->MaxPanel()->text().toStdString();
        }
    }

    // Members are destroyed in reverse order, so the error handler outlives the messages, the
    // context and the screen declared below it.
    misctest::RecordingErrorHandler mReports{"history.txt"};
    NScriptedMessageService mMessages;
    TScreenContext mContext;
    // The pointers are only compared with null and never followed, so it does not matter whether a
    // cycle still exists when the list is read.
    std::vector<NCycle*> mWatched;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

// The measured times include the polling of the wait and the link's round trip, at the rig's
// time scale; the shipped configuration leaves room for both in every window.
TEST_F(DiagnosticsTimingOnPlc, EveryGaugeReadsGreenOnTheShippedMachineAndOnlyTickedGroupsChange) {
    Start();
    if (HasFatalFailure()) {
        return;
    }
    // RunTimingTests leaves by return when an assertion fails; this wrapper makes the test stop as
    // well and not go on to read gauges that were never filled.
    ASSERT_NO_FATAL_FAILURE(RunTimingTests({"SpindleClampTimingCheckBox", "ProbeTimingCheckBox"}));
    ExpectGreen({"SpindleClampOpenTiming", "SpindleClampCloseTiming", "ProbeRaiseTiming",
                 "ProbeLowerTiming", "ProbeOpenTiming", "ProbeCloseTiming"});
    // Each of the probe tips' gauges shows its own movement: they open slower than they close.
    EXPECT_GT(mScreen->Timing().Gauge("ProbeOpenTiming")->TimingPanel()->text().toInt(),
              mScreen->Timing().Gauge("ProbeCloseTiming")->TimingPanel()->text().toInt());
    // These checks belong between the runs, since the next one ticks exactly these groups and
    // fills their gauges.
    for (const char* gauge :
         {"FrontDoorCloseTiming", "LensClampOpenTiming", "ToolStoreOpenTiming", "VacuumOnTiming"}) {
        EXPECT_FALSE(mScreen->Timing().Gauge(gauge)->IsShowingRecord()) << gauge << ": not ticked";
    }
    // The hardware monitor watched the test and was let go at its end.
    ASSERT_EQ(mWatched.size(), 2u);
    EXPECT_NE(mWatched[0], nullptr);
    EXPECT_EQ(mWatched[1], nullptr);

    ASSERT_NO_FATAL_FAILURE(RunTimingTests({"FrontDoorTimingCheckBox", "LensClampTimingCheckBox",
                                            "ToolStoreTimingCheckBox", "VacuumTimingCheckBox"}));
    ExpectGreen({"FrontDoorCloseTiming", "LensClampOpenTiming", "LensClampCloseTiming",
                 "ToolStoreExtendTiming", "ToolStoreRetractTiming", "ToolStoreOpenTiming",
                 "ToolStoreCloseTiming", "VacuumOnTiming", "VacuumOffTiming"});
    SavePicture(*mScreen, "diagnostics-timing-plcsim.png");

    mScreen->GetPages()->setCurrentIndex(TDiagnosticsForm::kAutomationTimingPage);
    // The automation page has its own start button, so the default button name must be replaced
    // here.
    ASSERT_NO_FATAL_FAILURE(
        RunTimingTests({"AutomationDoorTimingCheckBox", "AutomationArmTimingCheckBox",
                        "AutomationPivotTimingCheckBox", "AutomationSlideTimingCheckBox",
                        "AutomationCupTimingCheckBox"},
                       "StartAutomationTimingTestsButton"));
    ExpectGreen({"AutomationDoorOpenTiming", "AutomationDoorCloseTiming", "AutomationArmDownTiming",
                 "AutomationArmUpTiming", "AutomationPivotInTiming", "AutomationPivotOutTiming",
                 "AutomationSlideInTiming", "AutomationSlideOutTiming", "AutomationCupRawTiming",
                 "AutomationCupFinishedTiming"});
    SavePicture(*mScreen, "diagnostics-auto-timing-plcsim.png");
    EXPECT_TRUE(mReports.Codes().empty());

    // Nothing ticked: the test runs and no gauge changes.
    mScreen->GetPages()->setCurrentIndex(TDiagnosticsForm::kTimingPage);
    // This text dates from the first run; the two runs since then left the spindle clamp unticked.
    const QString before = mScreen->Timing().Gauge("SpindleClampOpenTiming")->TimingPanel()->text();
    // With an empty list the loops over the groups do nothing, but the checks on the busy box and
    // on the end of the test still apply.
    ASSERT_NO_FATAL_FAILURE(RunTimingTests({}));
    EXPECT_EQ(mScreen->Timing().Gauge("SpindleClampOpenTiming")->TimingPanel()->text(), before);
}

// The hardware monitor's report of a machine error ends the modal wait at once; the test
// itself ends in its own time.
TEST_F(DiagnosticsTimingOnPlc, AMachineErrorClosesTheModalBusyBox) {
    Start();
    if (HasFatalFailure()) {
        return;
    }
    mScreen->Check("FrontDoorTimingCheckBox")->setChecked(true);
    bool posted = false;
    // RunTimingTests would expect the box to stay until the results arrive, so the steps are
    // written out here. The timer fires inside the box's modal loop and posts the event, which
    // that same loop then delivers. Qt takes ownership of a posted event and deletes it.
    QTimer::singleShot(0, mScreen.get(), [&] {
        posted = mScreen->Timing().GetTimingTest() != nullptr;
        QCoreApplication::postEvent(mScreen.get(), new TMonitorEvent(10404, 0));
    });
    mScreen->Button("StartTimingTestsButton")->click();
    ASSERT_TRUE(posted) << "the error came while the box was up";
    auto* busy = mScreen->findChild<QDialog*>();
    ASSERT_NE(busy, nullptr);
    // The click has returned, so the modal wait is over although the timing test may still be
    // running.
    EXPECT_FALSE(busy->isVisible());
    // Waiting for the end keeps TearDown from destroying the screen and the machine under a
    // running test.
    ASSERT_TRUE(Eventually(
        [&] {
            QCoreApplication::processEvents();
            return mScreen->Timing().GetTimingTest() == nullptr;
        },
        240000));
}

TEST_F(DiagnosticsTimingOnPlc, CancelAtTheReportOfAMachineNotReadyStartsNothing) {
    Start();
    if (HasFatalFailure()) {
        return;
    }
    // A cycle starts only with the front door open.
    mMachine->GetFrontDoor()->Close(true, false);
    // Confirms the starting point: if the closed door left the machine ready, the click would
    // start a real run.
    ASSERT_FALSE(mMachine->IsReadyToStartACycle(false, false));
    // The answer has to be in place before the click, because the report is raised and answered
    // while click() is running.
    mReports.SetAnswer(2);
    mScreen->Check("FrontDoorTimingCheckBox")->setChecked(true);
    mScreen->Button("StartTimingTestsButton")->click();
    EXPECT_EQ(mScreen->Timing().GetTimingTest(), nullptr);
    ASSERT_EQ(mReports.Codes().size(), 1u) << "the reason is reported";
    EXPECT_TRUE(mWatched.empty());
    // A finished run clears the tick, as RunTimingTests checks, so a tick that is still set shows
    // that no results were handled.
    EXPECT_TRUE(mScreen->Check("FrontDoorTimingCheckBox")->isChecked()) << "nothing ran";
}

TEST_F(DiagnosticsTimingOnPlc, ASlowedDoorShowsRed) {
    Start(2000);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(RunTimingTests({"FrontDoorTimingCheckBox"}));
    TTimingFrame* gauge = mScreen->Timing().Gauge("FrontDoorCloseTiming");
    ASSERT_TRUE(gauge->IsShowingRecord());
    // Red alone could also mean a time below the minimum; comparing with the maximum shows that
    // the door was too slow.
    EXPECT_GT(gauge->TimingPanel()->text().toInt(), gauge->MaxPanel()->text().toInt());
    EXPECT_FALSE(Green("FrontDoorCloseTiming"));
}

}  // namespace diagnosticstiming

// The diagnostics screen (offscreen platform). Over an offline machine of each hardware kind:
// which pages and rows show, the layout check of every page, the output table against the
// buttons, and the screen reached through the registry's column. Over the started machine at
// plcsim and the real CorvanServer: an unbypassed click whose check refuses sends nothing, the
// same click bypassed is forced and acknowledged; the deviations of Raise Chuck, Extend Tool
// Store and Open Spindle Clamp; the front door's close watchdog with a stuck door; Lower Probes
// where the lowered probe would collide; homing, also of a stuck axis; the RPM and chuck-force
// texts; a part's change refreshes its check boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LayoutCheck.h"
#include "Misc/RecordingErrorHandler.h"
#include "Screens/ScreenRig.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsOutputs.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "cycles/LoaderRig.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NConveyor.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStopper.h"
#include "src/machine/parts/NToolStore.h"
#include "src/utils/core/NMessageService.h"

// LeakSanitizer's runtime looks this function up by name, so it needs C linkage and exactly this
// spelling. Each line of the string is one pattern; a leak with a matching module in its
// allocation stack is left out of the report. In a build without the sanitizer nothing calls it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

void EnsureApplication() {
    uitest::EnsureApplication("ui_diagnostics");
}

// isHidden tells whether the widget itself was hidden, whereas isVisible would also be false for a
// control on a tab that is not in front. A null pointer counts as not shown.
bool Shown(QWidget* w) {
    return w != nullptr && !w->isHidden();
}

using Hardware = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------- offline machine

class DiagnosticsOffline : public testsupport::MachineRig {
protected:
    // Not a SetUp, because the hardware differs from test to test and must be written before the
    // machine is built. It may run again within one test once the old form and machine are reset.
    void Make(const Hardware& hardware) {
        WriteHardware(hardware);
        BuildOffline();
        EnsureApplication();
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    // The form holds a raw pointer to the machine, so it is destroyed before the base class takes
    // the machine down.
    void TearDown() override {
        mScreen.reset();
        MachineRig::TearDown();
    }

    TScreenContext mContext;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

// One hardware setup and what the form should show for it. The flags state visibility; the two
// texts are compared where the automation pages show, so in the other cases they have no effect.
struct LayoutCase {
    const char* name;
    Hardware hardware;
    // Stands for two tabs, the automation page and its timing page, which appear together.
    bool automationPages;
    bool chuckButtons;     // Raise/Lower Chuck and the clamp arm
    bool chuckVacuum;      // the chuck vacuum and air buttons
    bool slide;            // the slide buttons
    bool spindlePosition;  // SpindlePosButton
    bool cyclePage;
    bool absoluteValue;
    const char* armInCaption;
    const char* cup1Check;
};

TEST_F(DiagnosticsOffline,
       TheHardwareDecidesWhichPagesAndRowsShowAndEveryPagePassesTheLayoutCheck) {
    // The cases differ in few places, which shows what each setting decides. Loader 0 with
    // technician type 1 swaps the spindle position button for the cycle page, loader 1 drops the
    // slide and changes the captions, loader 2 has the chuck vacuum in place of the clamp buttons,
    // and pad calibration adds the absolute value.
    const LayoutCase cases[] = {
        {"no automation, technician 0",
         {{"technicianType", "0"}},
         false,
         true,
         false,
         true,
         true,
         false,
         false,
         "Pivot Arm\r\nIn",
         "Uncut Cup Face Down"},
        {"loader 0",
         {{"automationInstalled", "1"}, {"loaderType", "0"}, {"technicianType", "1"}},
         true,
         true,
         false,
         true,
         false,
         true,
         false,
         "Pivot Arm\r\nIn",
         "Uncut Cup Face Down"},
        {"loader 1",
         {{"automationInstalled", "1"}, {"loaderType", "1"}},
         true,
         true,
         false,
         false,
         true,
         false,
         false,
         "Loader In\r\nMachine",
         "Uncut Cup Front"},
        {"loader 2",
         {{"automationInstalled", "1"}, {"loaderType", "2"}},
         true,
         false,
         true,
         true,
         true,
         false,
         false,
         "Pivot Arm\r\nIn",
         "Uncut Cup Face Down"},
        {"pad calibration",
         {{"useProbePadCalibration", "1"}},
         false,
         true,
         false,
         true,
         true,
         false,
         true,
         "Pivot Arm\r\nIn",
         "Uncut Cup Face Down"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old form must go before the machine it points at; Make then builds both anew for
        // this case.
        mScreen.reset();
        mMachine.reset();
        Make(c.hardware);
        QTabWidget* pages = mScreen->GetPages();
        EXPECT_EQ(pages->isTabVisible(TDiagnosticsForm::kAutomationPage), c.automationPages);
        EXPECT_EQ(pages->isTabVisible(TDiagnosticsForm::kAutomationTimingPage), c.automationPages);
        EXPECT_EQ(pages->isTabVisible(TDiagnosticsForm::kCyclePage), c.cyclePage);
        // Checked before the loop below changes pages, so this is the page the form opens on.
        EXPECT_EQ(pages->currentIndex(), TDiagnosticsForm::kIoPage);
        for (const char* name : {"RaiseLensClampButton", "LowerLensClampButton",
                                 "CloseLensClampArmButton", "OpenLensClampArmButton"}) {
            EXPECT_EQ(Shown(mScreen->Button(name)), c.chuckButtons) << name;
        }
        for (const char* name : {"ChuckVacuumOnButton", "ChuckAirOffButton"}) {
            EXPECT_EQ(Shown(mScreen->Button(name)), c.chuckVacuum) << name;
        }
        EXPECT_EQ(Shown(mScreen->Check("ChuckVacSensedCheckBox")), c.chuckVacuum);
        EXPECT_EQ(Shown(mScreen->Button("SlideInButton")), c.slide);
        EXPECT_EQ(Shown(mScreen->Check("SlideOutCheckBox")), c.slide);
        EXPECT_EQ(Shown(mScreen->Button("SpindlePosButton")), c.spindlePosition);
        EXPECT_EQ(Shown(mScreen->Edit("UpperProbeAbsoluteValue")), c.absoluteValue);
        if (c.automationPages) {
            EXPECT_EQ(mScreen->Button("ArmInButton")->text(), QString::fromUtf8(c.armInCaption));
            EXPECT_EQ(mScreen->Check("Cup1FaceDownCheckBox")->text(),
                      QString::fromUtf8(c.cup1Check));
        }
        // Never shown: the buttons that would move an axis by hand.
        EXPECT_FALSE(Shown(mScreen->Button("MoveXAxisLeftButton")));
        EXPECT_FALSE(Shown(mScreen->Button("CalibrationPositionButton")));
        // Tabs hidden for this hardware are skipped, so the layout check covers the pages an
        // operator can open.
        for (int page = 0; page < TDiagnosticsForm::kPageCount; ++page) {
            if (!pages->isTabVisible(page)) {
                continue;
            }
            // The page is brought to the front and pending events are run first, so that its
            // layout has been worked out before the check measures it.
            pages->setCurrentIndex(page);
            QCoreApplication::processEvents();
            // The bypass box is expected on the three pages named here and hidden on the others.
            const bool bypass = page == TDiagnosticsForm::kIoPage ||
                                page == TDiagnosticsForm::kProbePage ||
                                page == TDiagnosticsForm::kAutomationPage;
            EXPECT_EQ(Shown(mScreen->GetBypass()), bypass) << "page " << page;
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*mScreen);
            // A picture of each page for a person's eye, where asked for.
            if (const QByteArray folder = qgetenv("TARVO_SCREENSHOT_DIR"); !folder.isEmpty()) {
                QString file = QStringLiteral("diagnostics-%1-%2.png")
                                   .arg(QString::fromUtf8(c.name), pages->tabText(page));
                // Each run of other characters becomes one dash, so "no automation, technician 0"
                // gives "no-automation-technician-0". A slash in a tab's text cannot turn into a
                // folder, and the dot is kept for the extension.
                file.replace(QRegularExpression("[^A-Za-z0-9.]+"), "-");
                mScreen->grab().save(QString::fromUtf8(folder) + "/" + file);
            }
            EXPECT_TRUE(findings.empty())
                << "page " << page << ": " << uitest::DescribeLayout(findings);
        }
    }
}

TEST_F(DiagnosticsOffline, EveryRowOfTheOutputTableHasItsButtonCaptionAndKey) {
    Make({{"automationInstalled", "1"}, {"loaderType", "0"}});
    for (const TDiagnosticsOutput& row : DiagnosticsOutputs()) {
        SCOPED_TRACE(row.control);
        QPushButton* button = mScreen->Button(row.control);
        ASSERT_NE(button, nullptr);
        // The button must be a direct child of the page its row names, not merely sit somewhere
        // below it.
        EXPECT_EQ(button->parentWidget(),
                  mScreen->GetPage(static_cast<TDiagnosticsForm::TPage>(row.page)));
        EXPECT_NE(mScreen->FindItem(row.key), nullptr);
        // Position toggles are the one kind of row that may come without an operate function.
        EXPECT_TRUE(row.operate != nullptr || row.deviation == TOutputDeviation::PositionToggle);
    }
    // Without a link nothing can operate: no button of the table is enabled but the
    // position toggles' (which follow the door) and the belt's (which follow the loader).
    EXPECT_FALSE(mScreen->Button("OpenToolStoreButton")->isEnabled());
    // Enabled here although the machine has no link: this button follows the loader's state,
    // unlike the tool store's.
    EXPECT_TRUE(mScreen->Button("BeltForwardButton")->isEnabled());
    // Bypassed, every output button is enabled.
    mScreen->GetBypass()->setChecked(true);
    EXPECT_TRUE(mScreen->Button("OpenToolStoreButton")->isEnabled());
    EXPECT_TRUE(mScreen->Button("ArmUpButton")->isEnabled());
    // The bypass does not lift the door condition of this button, so it stays disabled while its
    // neighbours are enabled.
    EXPECT_FALSE(mScreen->Button("RaiseLensClampButton")->isEnabled()) << "the door is not closed";
    // Leaving clears the bypass.
    EXPECT_TRUE(mScreen->LeaveScreen());
    EXPECT_FALSE(mScreen->GetBypass()->isChecked());
}

// Make is not used here: the registry creates the form, mScreen stays null, and the reset in
// TearDown then has nothing to do.
TEST_F(DiagnosticsOffline, TheScreenIsReachedThroughTheRegistryAndLeadsBack) {
    WriteHardware({});
    BuildOffline();
    EnsureApplication();
    TProgramJobEnvironment environment(NSetup::Program());
    screentest::ScreenRig rig(environment, mMachine.get());
    auto* screen = rig.Show<TDiagnosticsForm>(TScreenId::Diagnostics);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rig.registry.Current(), screen);
    auto* job = screen->findChild<QPushButton*>("JobButton");
    ASSERT_NE(job, nullptr);
    // The column marks the current screen with a tab bar under this object name, while the way to
    // the job screen is a push button. A search for the wrong widget type would return null.
    EXPECT_NE(screen->findChild<QTabBar*>("DiagnosticsButton"), nullptr);
    EXPECT_FALSE(screen->Button("TriggerBarcodeButton")->isEnabled()) << "no loader";
    const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*screen);
    EXPECT_TRUE(findings.empty()) << uitest::DescribeLayout(findings);
    if (const QByteArray folder = qgetenv("TARVO_SCREENSHOT_DIR"); !folder.isEmpty()) {
        screen->grab().save(QString::fromUtf8(folder) + "/diagnostics-in-the-registry.png");
    }
    // Set just before leaving through the job button, so the check below shows that the registry's
    // way out clears it, not just a direct call of LeaveScreen.
    screen->GetBypass()->setChecked(true);
    job->click();
    EXPECT_NE(rig.registry.Current(), screen);
    EXPECT_FALSE(screen->GetBypass()->isChecked()) << "the bypass never survives a visit";
}

TEST_F(DiagnosticsOffline, TheRpmStaysWithinItsRangeAndTheChuckForceIsShownWhenApplied) {
    Make({});
    EXPECT_EQ(mScreen->Edit("RPMEdit")->text(), "10000");
    // One step is 1000 rpm, so 10 of the 40 steps reach zero from 10000 and the other 30 must
    // change nothing. On the way up 30 steps reach 30000 and 10 are left over. Zero is written as
    // "0000".
    for (int i = 0; i < 40; ++i) {
        mScreen->Service().ChangeRpm(-1);
    }
    EXPECT_EQ(mScreen->Edit("RPMEdit")->text(), "0000");
    for (int i = 0; i < 40; ++i) {
        mScreen->Service().ChangeRpm(1);
    }
    EXPECT_EQ(mScreen->Edit("RPMEdit")->text(), "30000");
    EXPECT_EQ(mScreen->Service().GetChuckForce(), 91) << "applied at the activation";
    EXPECT_EQ(mScreen->Edit("ChuckPressureEdit")->text(), "91");
    // The bar is moved as an operator would move it; both the stored force and its text must
    // follow from the bar's signal without a further call.
    mScreen->Service().GetChuckForceBar()->setValue(120);
    EXPECT_EQ(mScreen->Service().GetChuckForce(), 120);
    EXPECT_EQ(mScreen->Edit("ChuckPressureEdit")->text(), "120");
}

// ---------------------------------------------------------------- on plcsim

class DiagnosticsOnPlc : public testsupport::CycleRig {
protected:
    // StartMachine may fail fatally, which returns from that function alone. The form is then not
    // built, and TearDown copes with a null mScreen.
    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        EnsureApplication();
        NUiMessages::SetService(&mMessages);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    // The form goes first, as it points at the machine and may still use the message service,
    // whose object is a member of this fixture.
    void TearDown() override {
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        CycleRig::TearDown();
    }

public:
    // Counts the log lines for this PLC action, which lets a test compare the number before and
    // after a click. It is public, like UiLogged and Click, because the template below calls these
    // from outside the class.
    size_t Actions(const std::string& action) { return CountLogged("Call action: " + action); }
    size_t UiLogged(const std::string& text) const { return mLog.Count(NLogCategory::Ui, text); }
    std::string UiLog() const { return mLog.Read(NLogCategory::Ui); }
    // Runs the Qt event loop before each look at the condition. The form's refreshes and timers
    // are served on this thread, so without it the check boxes would not change during the wait.
    bool Serve(const std::function<bool()>& done) {
        return Eventually([&] {
            QCoreApplication::processEvents();
            return done();
        });
    }
    // Hands the table row straight to ClickOutput instead of pressing the button. A disabled
    // button swallows a press, and these tests need to reach the row's own check even then. The
    // control must be in the output table, as the row found is dereferenced.
    void Click(const char* control) {
        QPushButton* button = mScreen->Button(control);
        ASSERT_NE(button, nullptr) << control;
        mScreen->Outputs().ClickOutput(*FindDiagnosticsOutput(control));
        QCoreApplication::processEvents();
    }
    // Opens the front door by its unbypassed button and waits until it is open.
    void OpenDoor() {
        Click("OpenDoorButton");
        // The wait ends as soon as the door no longer reports closed. A test that needs the open
        // position to be reported waits for the open check box itself.
        ASSERT_TRUE(Serve([this] { return !mMachine->GetFrontDoor()->IsClosed(); }));
    }

    misctest::RecordingErrorHandler mReports{"history.txt"};
    NScriptedMessageService mMessages;
    TScreenContext mContext;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

TEST_F(DiagnosticsOnPlc, ARefusedCheckSendsNothingAndTheBypassedClickIsForcedAndAcknowledged) {
    // Rows whose check refuses on the started machine: the part already stands where the button
    // would send it.
    const std::pair<const char*, const char*> rows[] = {
        {"MistOffButton", "MistOff"},
        {"CloseToolStoreButton", "CloseToolStore"},
        {"RetractToolStoreButton", "RetractToolStore"},
        {"SpindleClampCloseButton", "CloseSpindleClamp"},
        {"ProbeRaiseButton", "RaiseProbe"},
    };
    for (const auto& [control, action] : rows) {
        SCOPED_TRACE(control);
        const TDiagnosticsOutput& row = *FindDiagnosticsOutput(control);
        // Guards the test's own premise: if the machine started in another position, the click
        // would be allowed and the comparison below would say nothing.
        ASSERT_FALSE(row.check(*MakeDiagnosticsMachine(mMachine.get())))
            << "the row's check refuses on the started machine";
        const size_t before = Actions(action);
        Click(control);
        EXPECT_EQ(Actions(action), before) << "unbypassed: nothing sent";
        mScreen->GetBypass()->setChecked(true);
        Click(control);
        // Greater rather than exactly one more, because what counts here is that the forced action
        // went out at all.
        EXPECT_GT(Actions(action), before) << "bypassed: forced";
        EXPECT_NE(UiLog().find(std::string("Bypass Logic Mode: ") + control + " forced"),
                  std::string::npos);
        EXPECT_NE(UiLog().find(std::string("Bypass Logic Mode: ") + control +
                               " forced, the PLC's errors acknowledged"),
                  std::string::npos);
        // Cleared again so that the next row's first click is an unbypassed one.
        mScreen->GetBypass()->setChecked(false);
    }
    EXPECT_TRUE(mReports.Codes().empty());
}

// The PLC action each output row sends, for the rows that follow the standard steps.
struct ActionRow {
    const char* control;
    const char* action;
};

// Every row, unbypassed while the machine stands still: a row whose check refuses sends nothing.
// Then every row bypassed: its action is forced, logged as forced, and the PLC's errors are
// acknowledged (but after the automation door's).
template <typename Rig>
void EveryRowWithBypassOffAndOn(Rig& rig, TDiagnosticsForm& screen, NMachine& machine,
                                const std::vector<ActionRow>& rows) {
    // A separate view of the same machine, used to ask each row's check without going through the
    // form.
    const std::unique_ptr<TDiagnosticsMachine> seen = MakeDiagnosticsMachine(&machine);
    for (const ActionRow& r : rows) {
        SCOPED_TRACE(r.control);
        const TDiagnosticsOutput& row = *FindDiagnosticsOutput(r.control);
        // A row without a check, or one whose check allows the click, would send its action and
        // move the machine. Skipping it keeps the machine at rest for the rows that follow.
        if (row.check == nullptr || row.check(*seen)) {
            continue;
        }
        const size_t before = rig.Actions(r.action);
        rig.Click(r.control);
        EXPECT_EQ(rig.Actions(r.action), before) << "refused: nothing sent";
    }
    screen.GetBypass()->setChecked(true);
    for (const ActionRow& r : rows) {
        SCOPED_TRACE(r.control);
        const TDiagnosticsOutput& row = *FindDiagnosticsOutput(r.control);
        const size_t before = rig.Actions(r.action);
        const std::string forced = std::string("Bypass Logic Mode: ") + r.control + " forced";
        // The line break at the end tells the plain "forced" line from the longer one that goes on
        // with the acknowledgement. Without it, both lines would be counted here.
        const size_t forcedBefore = rig.UiLogged(forced + "\n");
        const size_t acknowledgedBefore = rig.UiLogged(forced + ", the PLC's errors acknowledged");
        rig.Click(r.control);
        EXPECT_GT(rig.Actions(r.action), before) << "forced";
        EXPECT_EQ(rig.UiLogged(forced + "\n"), forcedBefore + 1);
        // For an ordinary row the count rises by one; for a NoAcknowledge row it must stay the
        // same, so an unexpected acknowledgement fails as well.
        EXPECT_EQ(rig.UiLogged(forced + ", the PLC's errors acknowledged"),
                  acknowledgedBefore + (row.deviation == TOutputDeviation::NoAcknowledge ? 0 : 1));
    }
    screen.GetBypass()->setChecked(false);
}

TEST_F(DiagnosticsOnPlc, EveryMachineRowSendsOnlyWhatItsCheckAllowsAndIsForcedWhenBypassed) {
    // Raise Chuck, Extend Tool Store, Open Spindle Clamp and Lower Probes are left out because
    // they depart from the standard steps; they have tests of their own below.
    const std::vector<ActionRow> rows = {
        {"CloseLensClampArmButton", "PivotLensClampOverChuck"},
        {"OpenLensClampArmButton", "PivotLensClampOpen"},
        {"LowerLensClampButton", "OpenLensClamp"},
        {"OpenToolStoreButton", "OpenToolStore"},
        {"CloseToolStoreButton", "CloseToolStore"},
        {"RetractToolStoreButton", "RetractToolStore"},
        {"SpindleClampCloseButton", "CloseSpindleClamp"},
        {"MistOnButton", "MistOn"},
        {"MistOffButton", "MistOff"},
        {"AirOnButton", "TurnMisterAirOn"},
        {"AirOffButton", "TurnMisterAirOff"},
        {"VacuumOnButton", "VacuumOn"},
        {"VacuumOffButton", "VacuumOff"},
        {"ProbeCloseButton", "CloseProbes"},
        {"ProbeOpenButton", "OpenProbes"},
    };
    EveryRowWithBypassOffAndOn(*this, *mScreen, *mMachine, rows);
}

TEST_F(DiagnosticsOnPlc, RaiseChuckAndExtendToolStoreAreForcedOnlyWhereTheyMayBe) {
    // The door is opened before the bypass is set, since OpenDoor is meant to use the unbypassed
    // button.
    OpenDoor();
    mScreen->GetBypass()->setChecked(true);
    EXPECT_FALSE(mScreen->Button("RaiseLensClampButton")->isEnabled());
    // The disabled button is passed by on purpose: the refusal must also come from the click
    // handling, not just from the button's state.
    Click("RaiseLensClampButton");
    EXPECT_EQ(UiLog().find("Bypass Logic Mode: RaiseLensClampButton forced\n"), std::string::npos)
        << "the door is open: not forced";
    // Technician type 0: the bypassed Extend Tool Store takes the unbypassed path, and the
    // closed store refuses.
    ASSERT_FALSE(mMachine->GetToolStore()->CanExtend());
    const size_t extends = Actions("ExtendToolStore");
    Click("ExtendToolStoreButton");
    EXPECT_EQ(Actions("ExtendToolStore"), extends);
    EXPECT_EQ(UiLog().find("Bypass Logic Mode: ExtendToolStoreButton forced\n"), std::string::npos);
}

TEST_F(DiagnosticsOnPlc, OpenSpindleClampAsksFirstAndCancelSendsNothing) {
    ASSERT_FALSE(mMachine->GetSpindle()->IsClampOpen());
    // Queued before the click, because the box is answered while the click is being handled. This
    // is the Cancel of the test's name.
    mMessages.QueueAnswer(2);
    const size_t before = Actions("OpenSpindleClamp");
    Click("SpindleClampOpenButton");
    // Exactly one box proves that the question was asked, so the unchanged action count further
    // down comes from the answer and not from an earlier refusal.
    ASSERT_EQ(mMessages.GetShown().size(), 1u);
    EXPECT_EQ(mMessages.GetShown()[0].text,
              "Hold tool in place, and\npress OK to open spindle chuck.");
    EXPECT_EQ(mMessages.GetShown()[0].flags, 49u);
    EXPECT_EQ(Actions("OpenSpindleClamp"), before);
}

TEST_F(DiagnosticsOnPlc, TheDoorWatchdogReopensADoorThatStaysOpenAndIsArmedOnlyByASentClose) {
    // A close that sends nothing (the door is closed) arms nothing.
    mMachine->GetFrontDoor()->Close(true, false);
    ASSERT_TRUE(mMachine->GetFrontDoor()->IsClosed());
    Click("CloseDoorButton");
    EXPECT_FALSE(mScreen->Outputs().GetDoorWatchdog()->isActive());
    OpenDoor();
    // The fault comes after OpenDoor, as a door that is already stuck could not be opened. Both
    // counts are taken after it, so they leave out the earlier movements.
    ASSERT_EQ(Control("<Fault kind=\"stuck\" part=\"door\"/>"), "<Ok/>");
    const size_t closes = Actions("CloseFrontDoor");
    const size_t opens = Actions("OpenFrontDoor");
    Click("CloseDoorButton");
    // The close is sent once although the door will not move; sending it is what arms the
    // watchdog, not the movement.
    EXPECT_EQ(Actions("CloseFrontDoor"), closes + 1);
    EXPECT_TRUE(mScreen->Outputs().GetDoorWatchdog()->isActive());
    // The wait ends with the reported timeout. The forced opening and the stopped timer are then
    // checked without further waiting, so both must be done by that time.
    ASSERT_TRUE(Serve([this] {
        const std::vector<int32_t> codes = mReports.Codes();
        return std::find(codes.begin(), codes.end(), TDiagnosticsForm::kDoorCloseTimedOut) !=
               codes.end();
    }));
    EXPECT_EQ(Actions("OpenFrontDoor"), opens + 1) << "forced open again";
    EXPECT_FALSE(mScreen->Outputs().GetDoorWatchdog()->isActive());
}

TEST_F(DiagnosticsOnPlc, LowerProbesWhereTheLoweredProbeWouldCollideShowsTheBoxOnly) {
    NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    // Beside the spindle at a height the raised probe clears and the lowered one reaches.
    NCS_AxisPosition target = coordinates->GetAxisPosition();
    target.mX = 100.0 + coordinates->GetChuckXOffset();
    target.mY = coordinates->GetChuckYOffset();
    target.mZ = coordinates->GetChuckZOffset() + coordinates->GetArmHeightOffset() - 150.0;
    target.mB = coordinates->GetChuckBOffset();
    // The move must succeed with the collision check in force. This proves that the raised probe
    // has room here, so the box shown later is due to the lowering alone.
    ASSERT_TRUE(coordinates->MoveTo(target, 50.0, mMachine->GetCollisionConfig(),
                                    NCoordinateSystem::kMaskAll));
    const size_t lowers = Actions("LowerProbe");
    Click("ProbeLowerButton");
    ASSERT_EQ(mMessages.GetShown().size(), 1u);
    EXPECT_EQ(mMessages.GetShown()[0].text, "Probe collision would occur.");
    EXPECT_EQ(Actions("LowerProbe"), lowers);
    EXPECT_TRUE(mReports.Codes().empty()) << "the collision's number is not reported";
}

TEST_F(DiagnosticsOnPlc, HomingAnAxisRestoresThePidSetAndAStuckAxisIsReported) {
    // HomeAxis returns once the homing has ended, so the codes can be read straight after it
    // without a wait.
    mScreen->Service().HomeAxis('X');
    EXPECT_TRUE(mReports.Codes().empty()) << testing::PrintToString(mReports.Codes()) << UiLog();
    // Set after the good home of X, so that the first half shows the normal course and the second
    // the failure.
    ASSERT_EQ(Control("<Fault kind=\"stuck\" part=\"Y\"/>"), "<Ok/>");
    mScreen->Service().HomeAxis('Y');
    const std::vector<int32_t> codes = mReports.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), NMachine::kHomingFailed), codes.end())
        << "a home that did not end on the home flag is reported";
    EXPECT_NE(UiLog().find("Homing the Y axis"), std::string::npos);
    // One line per home: the PID set must be restored on the failed path too, or the axis would be
    // left with the set used for homing.
    EXPECT_EQ(mLog.Count(NLogCategory::Ui, "The edging PID set is back"), 2u)
        << "after the good home and after the failed one";
    // Two outcomes are accepted: the dialog has been deleted, so findChild gives null, or it still
    // exists but is hidden.
    EXPECT_FALSE(mScreen->findChild<QDialog*>() != nullptr &&
                 mScreen->findChild<QDialog*>()->isVisible())
        << "the busy box is closed";
}

TEST_F(DiagnosticsOnPlc, ResetAsksRestartsTheMachineAndItsReadyClosesTheBusyBox) {
    mMessages.QueueAnswer(1);
    mStates.Clear();
    // Attached and cleared before the reset starts, so that no earlier state is taken for the
    // READY of this restart and the new one is not missed.
    mMachine->Attach(&mStates);
    mScreen->Service().ResetClick();
    ASSERT_EQ(mMessages.GetShown().size(), 1u);
    EXPECT_EQ(mMessages.GetShown()[0].caption, "Home Carriages");
    auto* busy = mScreen->findChild<QDialog*>();
    // The box must still be open when ResetClick returns, which shows that the restart goes on in
    // the background while events are served.
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_TRUE(Serve([&] { return !busy->isVisible(); })) << "READY closes it";
    // Detached before the recorded hints are read, so the list no longer grows.
    mMachine->Detach(&mStates);
    const std::vector<NHint> states = mStates.Hints();
    EXPECT_NE(std::find(states.begin(), states.end(), NPart::PART_READY), states.end());
}

TEST_F(DiagnosticsOnPlc, APartsChangeRefreshesItsCheckBoxesAndAHiddenScreenIgnoresIt) {
    // The door is moved through the machine and not by a button, so the check box can change just
    // through the part's own notification.
    mMachine->GetFrontDoor()->Close(true, false);
    EXPECT_TRUE(Serve([this] { return mScreen->Check("DoorClosedCheckBox")->isChecked(); }));
    EXPECT_TRUE(mScreen->Button("HomeXAxisButton")->isEnabled()) << "the door is closed";
    OpenDoor();
    // Waits for the open state itself, since OpenDoor returns as soon as the door is no longer
    // closed.
    EXPECT_TRUE(Serve([this] { return mScreen->Check("DoorOpenCheckBox")->isChecked(); }));
    EXPECT_FALSE(mScreen->Button("HomeXAxisButton")->isEnabled()) << "the door is open";
    EXPECT_EQ(mScreen->Edit("RPMEdit")->text(), "10000");
    EXPECT_FALSE(mScreen->Edit("PressureNEdit")->text().isEmpty());
    // The probe's values, written as their texts change.
    for (const char* edit : {"UpperProbeEdit", "RawValueLowerEdit", "FORCELLA_SCANEdit",
                             "ProbesClosedDifferenceEdit", "TipGradientThresholdEdit"}) {
        EXPECT_FALSE(mScreen->Edit(edit)->text().isEmpty()) << edit;
    }
    mScreen->hide();
    mMachine->GetFrontDoor()->Close(true, false);
    // That nothing changes cannot be waited for, so a fixed number of event rounds gives a wrong
    // refresh the chance to show. The form has to be hidden before the door is closed for this to
    // count.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(mScreen->Check("DoorOpenCheckBox")->isChecked()) << "hidden: unchanged";
    mScreen->show();
    QCoreApplication::processEvents();
    // One round of events after the show is enough: the form reads the door's present state anew
    // and does not need the notification it passed over.
    EXPECT_TRUE(mScreen->Check("DoorClosedCheckBox")->isChecked()) << "the show refreshes";
    // Pictures of the pages over the live machine, where asked for.
    if (const QByteArray folder = qgetenv("TARVO_SCREENSHOT_DIR"); !folder.isEmpty()) {
        for (int page : {TDiagnosticsForm::kIoPage, TDiagnosticsForm::kProbePage,
                         TDiagnosticsForm::kBurnInPage}) {
            mScreen->GetPages()->setCurrentIndex(page);
            // The condition is true at once; the call serves to run the event loop so that the new
            // page is drawn before the picture is taken.
            Serve([] { return true; });
            mScreen->grab().save(QString::fromUtf8(folder) +
                                 QStringLiteral("/diagnostics-plcsim-%1.png").arg(page));
        }
    }
}

// The spindle turns at the chosen speed and follows the RPM buttons while it runs; the spindle's
// controls and check boxes follow what the machine reports; the chuck force reaches the clamp's
// air regulator and its newtons are the clamp's own.
TEST_F(DiagnosticsOnPlc, TheSpindleTurnsAtTheChosenSpeedAndTheChuckForceReachesTheRegulator) {
    // Asks the simulated PLC for the speed, so the test does not rely on what the screen claims.
    // The number after the first quote is read, and stoi stops at the closing quote. A reply
    // without a quote gives -1, which matches none of the expected speeds.
    const auto plcRpm = [this] {
        const std::string reply =
            Control("<Get var=\"BRAchsenInfo\" index=\"0\" field=\"Drehzahl\"/>");
        const size_t quote = reply.find('"');
        return quote == std::string::npos ? -1 : std::stoi(reply.substr(quote + 1));
    };
    QPushButton* spindle = mScreen->Button("SpindleButton");
    mMachine->GetFrontDoor()->Close(true, false);
    ASSERT_TRUE(Serve([&] { return spindle->isEnabled(); })) << "the door is closed";
    EXPECT_EQ(spindle->text(), "Spindle On");
    EXPECT_TRUE(mScreen->Check("SpindleOffCheckBox")->isChecked());
    // Two steps of 1000 rpm on top of the 10000 at the start make 12000. The chosen speed is just
    // stored while the spindle stands still.
    mScreen->Service().ChangeRpm(2);
    EXPECT_EQ(mScreen->Edit("RPMEdit")->text(), "12000");
    EXPECT_EQ(plcRpm(), 0) << "a stopped spindle stays stopped";

    spindle->click();
    // The three conditions are polled together, because the check boxes and the caption follow the
    // machine's report and not the click itself.
    EXPECT_TRUE(Serve([&] {
        return mScreen->Check("SpindleOnCheckBox")->isChecked() &&
               !mScreen->Check("SpindleOffCheckBox")->isChecked() &&
               spindle->text() == "Spindle Off";
    }));
    EXPECT_TRUE(Serve([&] { return plcRpm() == 12000; })) << plcRpm();
    mScreen->Service().ChangeRpm(-1);
    EXPECT_EQ(mScreen->Edit("RPMEdit")->text(), "11000");
    EXPECT_TRUE(Serve([&] { return plcRpm() == 11000; })) << "a running spindle follows";
    // From 11000 the eleventh step reaches zero and the twelfth must change nothing.
    for (int i = 0; i < 12; ++i) {
        mScreen->Service().ChangeRpm(-1);
    }
    EXPECT_EQ(mScreen->Edit("RPMEdit")->text(), "0000");
    // The text and the real speed part here: the screen shows 0000 while a running spindle is held
    // at its minimum.
    EXPECT_TRUE(Serve([&] { return plcRpm() == NSpindle::kMinimumRpm; }))
        << "the spindle keeps its minimum speed";

    // Counted before the bar is moved, so that the check below can tell one request from several.
    const size_t pressures = Requests(66);
    mScreen->Service().GetChuckForceBar()->setValue(150);
    EXPECT_EQ(mScreen->Service().GetChuckForce(), 150);
    EXPECT_EQ(mScreen->Edit("ChuckPressureEdit")->text(), "150");
    // 150 * 4.44822162 is 667.233243, shown as 667.233. The clamp's own value is compared with the
    // full product below.
    EXPECT_EQ(mScreen->Edit("PressureNEdit")->text(), "667.233");
    EXPECT_DOUBLE_EQ(mMachine->GetLensClamp()->GetChuckForceNewtons(), 150 * 4.44822162);
    EXPECT_EQ(Requests(66), pressures + 1) << "the regulator set once";

    spindle->click();
    EXPECT_TRUE(Serve([&] {
        return mScreen->Check("SpindleOffCheckBox")->isChecked() && spindle->text() == "Spindle On";
    }));
    EXPECT_TRUE(Serve([&] { return plcRpm() == 0; }));
    // The spindle has been stopped and seen at zero before the door is opened, so the disabled
    // controls below are due to the door alone.
    OpenDoor();
    EXPECT_TRUE(Serve([&] { return !spindle->isEnabled(); })) << "the door is open";
    EXPECT_FALSE(mScreen->Button("IncreaseRPMButton")->isEnabled());
    EXPECT_FALSE(mScreen->Button("DecreaseRPMButton")->isEnabled());
    EXPECT_TRUE(mReports.Codes().empty()) << testing::PrintToString(mReports.Codes());
}

// ---------------------------------------------------------------- the tray loader on plcsim

class DiagnosticsLoaderOnPlc : public testsupport::LoaderRig {
protected:
    // Also runs when StartLoader failed or skipped and Make was never reached; resetting a null
    // mScreen does nothing.
    void TearDown() override {
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        LoaderRig::TearDown();
    }
    void Make() {
        EnsureApplication();
        NUiMessages::SetService(&mMessages);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }

public:
    size_t Actions(const std::string& action) { return CountLogged("Call action: " + action); }
    size_t UiLogged(const std::string& text) const { return mLog.Count(NLogCategory::Ui, text); }
    // Goes through the output table as in DiagnosticsOnPlc, so a row's rules are tried even if its
    // button is disabled.
    void Click(const char* control) {
        mScreen->Outputs().ClickOutput(*FindDiagnosticsOutput(control));
        QCoreApplication::processEvents();
    }

protected:
    misctest::RecordingErrorHandler mReports{"history.txt"};
    NScriptedMessageService mMessages;
    TScreenContext mContext;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

// The loader rows' deviations, one a step: the slide of a loader without one, the gripper's
// vacuum shown at once, the barcode trigger, the belt forced forward and not stopped unforced,
// a stopper's count set, and the C axis toggled between the loading and the home position.
TEST_F(DiagnosticsLoaderOnPlc, TheLoaderRowsFollowTheirDeviations) {
    StartLoader(1);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    Make();
    const size_t slides = Actions("MoveSlideIn");
    // The row exists in the table although this loader has no slide, so the click must end without
    // an action.
    Click("SlideInButton");
    EXPECT_EQ(Actions("MoveSlideIn"), slides) << "a loader without a slide";

    const size_t ons = Actions("Vacuum1On");
    const size_t offs = Actions("Vacuum1Off");
    const size_t triggers = Actions("TriggerBarcode");
    const size_t forwards = Actions("BeltForward");
    Click("Vacuum1OnButton");
    EXPECT_EQ(Actions("Vacuum1On"), ons + 1);
    // Checked straight after the click with no wait, which is the point: the buttons must not
    // depend on a later report from the machine.
    EXPECT_TRUE(mScreen->Button("Vacuum1OffButton")->isEnabled()) << "refreshed at once";
    EXPECT_FALSE(mScreen->Button("Vacuum1OnButton")->isEnabled());
    Click("Vacuum1OffButton");
    EXPECT_EQ(Actions("Vacuum1Off"), offs + 1);

    Click("TriggerBarcodeButton");
    EXPECT_EQ(Actions("TriggerBarcode"), triggers + 1);

    // The bypass is on for this one click alone, so that the stop below takes the unforced path.
    mScreen->GetBypass()->setChecked(true);
    Click("BeltForwardButton");
    mScreen->GetBypass()->setChecked(false);
    EXPECT_EQ(Actions("BeltForward"), forwards + 1);
    EXPECT_FALSE(mMachine->GetConveyor()->IsBeltRunning()) << "forced: not recorded as running";
    const size_t stops = Actions("BeltStop");
    // Follows from the forced start: the conveyor does not regard its belt as running, so the
    // unforced stop finds nothing to do.
    Click("BeltStopButton");
    EXPECT_EQ(Actions("BeltStop"), stops) << "unforced: nothing to stop";

    NStopper& first = mMachine->GetConveyor()->GetStopper(0);
    ASSERT_TRUE(first.IsRaised());
    // Two clicks on purpose: a count that was added to would be 2 after the second, while a count
    // that is set stays 1.
    Click("UnlockPosition1Button");
    Click("UnlockPosition1Button");
    EXPECT_EQ(first.GetMaxTrays(), 1) << "set, not added to";

    NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    NAxis* c = mMachine->GetAxis('C');
    // The position is read right after the click, so the move must have ended by then; 0.01 allows
    // for the axis's last deviation.
    Click("CAxisPositionButton");
    EXPECT_NEAR(c->GetPosition(), coordinates->GetAutomationCLoadingPosition(), 0.01);
    // The same button now leads back, to the C value of preset 0, as the axis stands at the
    // loading position.
    Click("CAxisPositionButton");
    EXPECT_NEAR(c->GetPosition(), coordinates->GetPresetAxisPosition(0).mC, 0.01);
    EXPECT_TRUE(mReports.Codes().empty()) << testing::PrintToString(mReports.Codes());
}

TEST_F(DiagnosticsLoaderOnPlc, EveryLoaderRowSendsOnlyWhatItsCheckAllowsAndIsForcedWhenBypassed) {
    // Loader 0 has a slide and a pivoting arm, so the slide and arm rows below have parts to act
    // on.
    StartLoader(0);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    Make();
    const std::vector<ActionRow> rows = {
        {"AutomationDoorOpenButton", "OpenAutomationDoor"},
        {"AutomationDoorCloseButton", "CloseAutomationDoor"},
        {"SlideInButton", "MoveSlideIn"},
        {"SlideOutButton", "MoveSlideOut"},
        {"ArmUpButton", "MoveArmUp"},
        {"ArmDownButton", "MoveArmDown"},
        {"ArmInButton", "PivotArmIn"},
        {"ArmOutButton", "PivotArmOut"},
        {"Cup1FaceDownButton", "Cup1FaceDown"},
        {"Cup2FaceDownButton", "Cup2FaceDown"},
        {"Vacuum1OnButton", "Vacuum1On"},
        {"Vacuum1OffButton", "Vacuum1Off"},
        {"Vacuum2OnButton", "Vacuum2On"},
        {"Vacuum2OffButton", "Vacuum2Off"},
        {"Air1OnButton", "Air1On"},
        {"Air1OffButton", "Air1Off"},
        {"Air2OnButton", "Air2On"},
        {"Air2OffButton", "Air2Off"},
        {"TrayLockButton", "LockTray"},
        {"TrayUnlockButton", "UnlockTray"},
        {"BeltForwardButton", "BeltForward"},
        {"BeltReverseButton", "BeltReverse"},
        {"BeltStopButton", "BeltStop"},
        {"TriggerBarcodeButton", "TriggerBarcode"},
    };
    EveryRowWithBypassOffAndOn(*this, *mScreen, *mMachine, rows);
}

}  // namespace

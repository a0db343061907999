// The diagnostics screen's refreshes: which check box shows which part state, when each output
// button is enabled (also in bypass) and which caption a two-caption button shows. GUI thread
// only; each is idempotent, so they may run in any order and as often as the parts notify.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsOutputs.h"
#include "UI/Diagnostics/DiagnosticsRefresh.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "src/cycles/machinetests/NChuckTest.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NAutomationArm.h"
#include "src/machine/parts/NAutomationDoor.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NBarCodeReader.h"
#include "src/machine/parts/NConveyor.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NPart.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NStopper.h"
#include "src/machine/parts/NToolStore.h"
#include "src/machine/parts/NTrayLocker.h"
#include "src/machine/parts/NVacuum.h"
#include "src/utils/core/NException.h"
#include "src/utils/setup/NParam.h"

namespace {

using Form = TDiagnosticsForm;

// Fixed notation with three decimals, so 1.5 gives "1.500". QString::number ignores the locale and
// writes a point as the decimal sign.
QString Fixed3(double value) {
    return QString::number(value, 'f', 3);
}

}  // namespace

// The machine may be null, and the screen then has no part states to show. All, Group,
// HomeButtons, Axes and UpdateTick test for it; the part refreshes called through Group rely on
// Group's test.
TDiagnosticsRefresh::TDiagnosticsRefresh(TDiagnosticsForm& form, TDiagnosticsMachine* machine)
    : mForm(form), mMachine(machine) {}

// This and the next three lookups pass on to the form. The setters below test for a null result,
// so a name without a control is skipped.
QPushButton* TDiagnosticsRefresh::Button(const char* name) const {
    return mForm.Button(name);
}
QCheckBox* TDiagnosticsRefresh::Check(const char* name) const {
    return mForm.Check(name);
}
QLineEdit* TDiagnosticsRefresh::Edit(const char* name) const {
    return mForm.Edit(name);
}
CTextItem* TDiagnosticsRefresh::FindItem(const char* key) const {
    return mForm.FindItem(key);
}
// Asked anew at each refresh, so a change of the bypass box reaches the buttons with the next
// refresh of their group.
bool TDiagnosticsRefresh::IsBypassed() const {
    return mForm.IsBypassed();
}

void TDiagnosticsRefresh::SetChecked(const char* name, bool checked) {
    // setChecked does not emit clicked, so a refresh cannot set off a handler connected to a
    // click.
    if (QCheckBox* box = Check(name)) {
        box->setChecked(checked);
    }
}

void TDiagnosticsRefresh::SetEnabled(const char* name, bool enabled) {
    // Buttons and check boxes share one set of names here. The button is looked up first; a name
    // such as SlideInCheckBox falls through to the check box.
    if (QPushButton* button = Button(name)) {
        button->setEnabled(enabled);
    } else if (QCheckBox* box = Check(name)) {
        box->setEnabled(enabled);
    }
}

// An edit is written only when its text changes, so nothing flickers.
void TDiagnosticsRefresh::SetText(QLineEdit* edit, const QString& text) {
    if (edit != nullptr && edit->text() != text) {
        edit->setText(text);
    }
}

// Makes the first of two caption items of one button caption-managed, or the second.
void TDiagnosticsRefresh::SetCaption(const char* first, const char* second, bool firstActive) {
    // The casts are unchecked, so both keys must belong to caption items of this kind. The order
    // of the keys is part of the call: with firstActive true the second item is switched off and
    // the first on.
    auto* a = static_cast<CAlternateCaptionItem*>(FindItem(first));
    auto* b = static_cast<CAlternateCaptionItem*>(FindItem(second));
    // With one of the two missing nothing changes, so the button does not lose its only managed
    // caption. Otherwise the losing item is switched off before the winning one is switched on, so
    // that both do not manage the text at once.
    if (a == nullptr || b == nullptr) {
        return;
    }
    (firstActive ? b : a)->SetAlternate(false);
    (firstActive ? a : b)->SetAlternate(true);
}

// The full refresh: the axes, then the groups every machine has, then those that need a loader.
// The groups do nothing while the form is not shown, but the axis values are written even then.
void TDiagnosticsRefresh::All() {
    // Runs before the null test because it also writes the RPM, which comes from the service and
    // needs no machine.
    Axes();
    if (mMachine == nullptr) {
        return;
    }
    for (int32_t group : {Form::kFrontDoor, Form::kLensClamp, Form::kToolStore, Form::kSpindle,
                          Form::kMister, Form::kVacuum, Form::kStartButton, Form::kMachineHealth,
                          Form::kProbes, Form::kHandController}) {
        // The -1 means no stopper; only the stopper group reads the second argument.
        Group(group, -1);
    }
    // The barcode and the belt disable their buttons without a loader.
    Group(Form::kBarcode, -1);
    // Without a loader these groups have nothing to read, and the refreshes behind them would
    // return at once.
    if (mMachine->GetAutomationSystem() != nullptr) {
        for (int32_t group : {Form::kLoader, Form::kTrayLock}) {
            Group(group, -1);
        }
        // One call per stopper, index 0 to 3, which are the controls numbered 1 to 4.
        for (int32_t i = 0; i < 4; ++i) {
            Group(Form::kStopper, i);
        }
    }
}

// The entry for one part's change. Nothing is written while the form is hidden, so a change
// notified then is not remembered, and a later refresh has to pick up the state.
void TDiagnosticsRefresh::Group(int32_t group, int32_t stopper) {
    if (mMachine == nullptr || !mForm.IsShown()) {
        return;
    }
    // A part that cannot be read (its link gone) leaves the controls as they are.
    try {
        // An exception ends the group where it happens and keeps what was already written: in
        // LensClamp the buttons may be up to date while the boxes below still show the previous
        // state.
        switch (group) {
            case Form::kFrontDoor:
                FrontDoor();
                break;
            case Form::kLensClamp:
                LensClamp();
                break;
            case Form::kToolStore:
                ToolStore();
                break;
            case Form::kSpindle:
                Spindle();
                break;
            case Form::kVacuum:
                Vacuum();
                break;
            case Form::kStartButton:
                // Has no output button, so a single box is the whole refresh.
                SetChecked("ExternalStartPressedCheckBox", mMachine->GetStartButton()->IsPressed());
                break;
            case Form::kMachineHealth:
                MachineHealth();
                break;
            case Form::kProbes:
                Probes();
                break;
            case Form::kHandController:
                HandController();
                break;
            case Form::kLoader:
                LoaderArm();
                break;
            case Form::kTrayLock:
                TrayLock();
                break;
            case Form::kBarcode:
                Barcode();
                break;
            case Form::kStopper:
                // The one case that uses the index; Stopper itself turns away values outside 0 to
                // 3, including the -1 of the other callers.
                Stopper(stopper);
                break;
            default:
                // Groups without state boxes, such as the mister, need just their buttons enabled.
                OutputButtons(group);
                break;
        }
    } catch (const NException&) {
    }
}

// The enabling of the output table's buttons of one group: their check without bypass (or their
// own rule), their bypass rule with it; a loader's buttons stay disabled without the loader.
void TDiagnosticsRefresh::OutputButtons(int32_t group) {
    // Read once, so that all buttons of the group follow the same mode even though the rules below
    // query the machine in between.
    const bool bypass = IsBypassed();
    const bool loader = mMachine->GetAutomationSystem() != nullptr;
    for (const TDiagnosticsOutput& output : DiagnosticsOutputs()) {
        if (output.group != group) {
            continue;
        }
        // Stays false for a loader row on a machine without a loader, in bypass too: the loader
        // test comes before the bypass test.
        bool enabled = false;
        if (!output.loader || loader) {
            if (bypass) {
                // In bypass the normal check is not asked at all. A row without a bypass rule is
                // enabled; one with a rule follows that rule alone.
                enabled = output.enabledBypassed == nullptr || output.enabledBypassed(*mMachine);
            } else if (output.enabled != nullptr) {
                // The row's own rule replaces the check, it is not added to it. The button can
                // therefore be enabled while the check would refuse the click.
                enabled = output.enabled(*mMachine);
            } else {
                // A row with neither a rule nor a check is enabled.
                enabled = output.check == nullptr || output.check(*mMachine);
            }
        }
        SetEnabled(output.control, enabled);
    }
}

void TDiagnosticsRefresh::FrontDoor() {
    OutputButtons(Form::kFrontDoor);
    const bool closed = mMachine->GetFrontDoor()->IsClosed();
    // Both boxes come from one reading, so exactly one of them is checked.
    SetChecked("DoorOpenCheckBox", !closed);
    SetChecked("DoorClosedCheckBox", closed);
    // Homing depends on the door as well, so its buttons follow in the same refresh.
    HomeButtons();
}

// Bypass is not consulted: with the door open, or without a machine, the five home buttons are
// disabled in either mode.
void TDiagnosticsRefresh::HomeButtons() {
    const bool closed = mMachine != nullptr && mMachine->GetFrontDoor()->IsClosed();
    for (const char* name : {"HomeXAxisButton", "HomeYAxisButton", "HomeZAxisButton",
                             "HomeBAxisButton", "HomeCAxisButton"}) {
        SetEnabled(name, closed);
    }
}

// Covers the clamp, the chuck lift and the clamp arm, on both the I/O and the Automation page. The
// clamp's own open and close buttons are not in the output table, so their rules are written out
// here.
void TDiagnosticsRefresh::LensClamp() {
    OutputButtons(Form::kLensClamp);
    NLensClamp* clamp = mMachine->GetLensClamp();
    const bool bypass = IsBypassed();
    const bool doorClosed = mMachine->GetFrontDoor()->IsClosed();
    // Bypass replaces the clamp's condition by the door's: with bypass on and the door open the
    // button is disabled, whatever the clamp reports. Opening below has no door condition, so
    // bypass alone enables it.
    SetEnabled("CloseClampButton", bypass ? doorClosed : clamp->CanRaiseLens());
    SetEnabled("OpenClampButton", bypass || clamp->CanOpen());
    // The names are close but the states differ: the LensClampOpen and LensClampClosed boxes show
    // the chuck lowered and raised, the ClampOpen and ClampClosed boxes the clamp itself.
    SetChecked("LensClampOpenCheckBox", clamp->IsLensLowered());
    SetChecked("LensClampClosedCheckBox", clamp->IsLensRaised());
    SetChecked("ClampOpenCheckBox", clamp->IsOpen());
    SetChecked("ClampClosedCheckBox", clamp->IsClosed());
    SetChecked("LensClampHomeCheckBox", clamp->IsOutsideChuck());
    SetChecked("LensClampOverChuckCheckBox", clamp->IsOverChuck());
    // Other machines keep the box as it was; it starts out hidden on the page.
    if (mMachine->GetAutomationSystem() != nullptr && mMachine->GetLoaderType() == 2) {
        SetChecked("ChuckVacSensedCheckBox", clamp->GetLensAtChuck());
    }
    SetEnabled("AutomationLensClampButton", true);
    // This choice also decides the move, since the button's click looks at which caption is
    // active. If the chuck can be raised the raise caption shows; in every other case the lower
    // caption does, even when lowering is not possible at the moment.
    SetCaption("BTN_AUTOMATION_OPEN_LENS_CLAMP", "BTN_AUTOMATION_CLOSE_LENS_CLAMP",
               !clamp->CanRaiseLens());
    SetChecked("AutomationLensClampOpenCheckBox", clamp->IsLensLowered());
    SetChecked("AutomationLensClampClosedCheckBox", clamp->IsLensRaised());
}

void TDiagnosticsRefresh::ToolStore() {
    OutputButtons(Form::kToolStore);
    NToolStore* store = mMachine->GetToolStore();
    // Each box has its own query here, unlike the door, so a store that reports neither end
    // position leaves both boxes of the pair unchecked.
    SetChecked("ToolStoreOpenCheckBox", store->IsOpen());
    SetChecked("ToolStoreClosedCheckBox", store->IsClosed());
    SetChecked("ToolStoreExtendedCheckBox", store->IsExtended());
    SetChecked("ToolStoreRetractedCheckBox", store->IsRetracted());
    // Belongs to the state boxes of the I/O page but is read through the tool store, so it changes
    // with this group.
    SetChecked("ToolLengthSensorPressedCheckBox", store->IsToolLengthSensorPressed());
}

void TDiagnosticsRefresh::Spindle() {
    OutputButtons(Form::kSpindle);
    NSpindle* spindle = mMachine->GetSpindle();
    SetChecked("SpindleClampOpenCheckBox", spindle->IsClampOpen());
    SetChecked("SpindleClampClosedCheckBox", !spindle->IsClampOpen());
    SetChecked("ToolInstalledCheckBox", spindle->IsToolInstalled());
    // The three controls are enabled when the spindle can be switched either way, and disabled
    // when neither is possible.
    const bool on = spindle->CanTurnOn();
    const bool off = spindle->CanTurnOff();
    for (const char* name : {"SpindleButton", "DecreaseRPMButton", "IncreaseRPMButton"}) {
        SetEnabled(name, on || off);
    }
    // Shows the "off" caption exactly when turning off is possible. With neither direction
    // possible it falls back to the "on" caption, on a disabled button.
    SetCaption("BTN_SPINDLE_ON", "BTN_SPINDLE_OFF", !off);
    SetChecked("SpindleOnCheckBox", spindle->IsOn());
    SetChecked("SpindleOffCheckBox", spindle->IsOff());
}

void TDiagnosticsRefresh::Vacuum() {
    OutputButtons(Form::kVacuum);
    SetChecked("VacuumOKCheckBox", mMachine->GetVacuum()->IsOn());
}

// Shows states only; the group's refresh enables no buttons, so it does not go through
// OutputButtons.
void TDiagnosticsRefresh::MachineHealth() {
    NMachineHealth* health = mMachine->GetMachineHealth();
    SetChecked("EStopPressedCheckBox", health->IsHandEStopPressed());
    SetChecked("AirPressureLowCheckBox", health->IsAirPressureLow());
    SetChecked("ChillerOverheatedCheckBox", health->IsChillerOverheated());
    SetChecked("WaterLevelOKCheckBox", health->IsWaterLevelOK());
}

// Writes the buttons and boxes first, then the values. The boxes are refreshed offline too, the
// values not.
void TDiagnosticsRefresh::Probes() {
    OutputButtons(Form::kProbes);
    NProbingSystem* probes = mMachine->GetProbingSystem();
    const bool closed = probes->IsProbeClosed();
    const bool open = probes->IsProbeOpen();
    SetChecked("UpperProbeClosedCheckBox", closed);
    SetChecked("LowerProbeClosedCheckBox", closed);
    SetChecked("UpperProbeOpenCheckBox", open);
    SetChecked("LowerProbeOpenCheckBox", open);
    SetChecked("ProbesLoweredCheckBox", probes->IsProbeLowered());
    SetChecked("ProbesRaisedCheckBox", probes->IsProbeRaised());
    // Offline the edits keep their last text.
    if (mMachine->IsOffline()) {
        return;
    }
    struct TProbeEdits {
        // Points into the probing system for the length of this call; the table is rebuilt at each
        // refresh and not kept.
        NProbe* probe;
        const char* mm;
        const char* raw;
        const char* xBias;
        const char* yBias;
        const char* factor;
        const char* zero;
        const char* absolute;
    };
    const TProbeEdits probeEdits[] = {
        {&probes->GetUpperProbe(), "UpperProbeEdit", "RawValueUpperEdit", "ProbeXBiasUpperEdit",
         "ProbeYBiasUpperEdit", "FactorZAnalogUpperEdit", "Analog0UpperEdit",
         "UpperProbeAbsoluteValue"},
        {&probes->GetLowerProbe(), "LowerProbeEdit", "RawValueLowerEdit", "ProbeXBiasLowerEdit",
         "ProbeYBiasLowerEdit", "FactorZAnalogLowerEdit", "Analog0LowerEdit",
         "LowerProbeAbsoluteValue"},
    };
    const bool pad = mMachine->UseProbePadCalibration();
    for (const TProbeEdits& p : probeEdits) {
        // Read once, so the mm value and the absolute value derived from it below belong to the
        // same moment.
        const double position = p.probe->GetPosition();
        SetText(Edit(p.mm), Fixed3(position));
        SetText(Edit(p.raw), QString::number(p.probe->GetRawValue()));
        SetText(Edit(p.xBias), Fixed3(p.probe->GetXOffset().GetValue()));
        SetText(Edit(p.yBias), Fixed3(p.probe->GetYOffset().GetValue()));
        SetText(Edit(p.factor), Fixed3(p.probe->GetMmToAnalog().GetValue()));
        // Shown without decimals, rounded to a whole number, unlike the other factors.
        SetText(Edit(p.zero), QString::number(p.probe->GetAnalogZero().GetValue(), 'f', 0));
        // Without pad calibration the absolute value edits are not touched. With it, the height of
        // the Z axis above the probe's Z offset is taken off the tip position: for a position of
        // 1.5, an axis at 10 and an offset of 9 the edit shows 1.5 - (10 - 9) = "0.500".
        if (pad) {
            NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
            SetText(Edit(p.absolute), Fixed3(position - (coordinates->GetAxisPosition().mZ -
                                                         coordinates->GetProbeZOffset())));
        }
    }
    SetText(Edit("LensThicknessmmEdit"), Fixed3(probes->GetThickness()));
    SetText(Edit("TipGradientThresholdEdit"), Fixed3(probes->GetTipGradientThreshold()));
    // Read through the machine's link at each refresh, not from the probing system. If that
    // throws, Group catches it and the closed difference below is not rewritten.
    SetText(Edit("FORCELLA_SCANEdit"),
            Fixed3(mMachine->GetLink()->GetDoubleValue(BnrDouble::CalibrationPlateThickness)));
    // The edit shows 0.2 more than the stored difference, so 1.3 appears as "1.500". Code that
    // reads the edit back has to allow for that.
    SetText(Edit("ProbesClosedDifferenceEdit"), Fixed3(probes->GetClosedDifference() + 0.2));
}

void TDiagnosticsRefresh::HandController() {
    NHandController* remote = mMachine->GetHandController();
    // The button can be used in either state; only its caption changes, to the "disable" text
    // exactly when the remote can be disabled.
    SetEnabled("EnableRemoteButton", true);
    SetCaption("BTN_ENABLE_REMOTE", "BTN_DISABLE_REMOTE", !remote->CanDisableRemote());
}

void TDiagnosticsRefresh::LoaderArm() {
    const bool loader = mMachine != nullptr && mMachine->GetAutomationSystem() != nullptr;
    if (!loader) {
        return;
    }
    OutputButtons(Form::kLoader);
    NAutomationDoor* door = mMachine->GetLoaderDoor();
    SetChecked("AutomationDoorOpenCheckBox", door->IsOpen());
    SetChecked("AutomationDoorClosedCheckBox", door->IsClosed());
    NAutomationArm* arm = mMachine->GetLoaderArm();
    const int32_t type = mMachine->GetLoaderType();
    // Only a loader of type 0 has a slide. For the others the boxes are greyed and cleared, and
    // the type is tested first so that the arm is not asked about a slide.
    SetEnabled("SlideInCheckBox", type == 0);
    SetEnabled("SlideOutCheckBox", type == 0);
    SetChecked("SlideInCheckBox", type == 0 && arm->IsSlideIn());
    SetChecked("SlideOutCheckBox", type == 0 && arm->IsSlideOut());
    SetChecked("ArmUpCheckBox", arm->IsArmUp());
    SetChecked("ArmDownCheckBox", arm->IsArmDown());
    SetChecked("ArmInCheckBox", arm->IsArmIn());
    SetChecked("ArmOutCheckBox", arm->IsArmOut());
    SetChecked("Cup1FaceDownCheckBox", arm->IsCup1FaceDown());
    SetChecked("Cup2FaceDownCheckBox", arm->IsCup2FaceDown());
    SetChecked("Vacuum1SensedCheckBox", arm->IsVacuum1Sensed());
    SetChecked("Vacuum2SensedCheckBox", arm->IsVacuum2Sensed());
    SetChecked("Air1OnCheckBox", arm->IsAir1On());
    // The off boxes are the opposite of the on query, so each air pair has exactly one box
    // checked.
    SetChecked("Air1OffCheckBox", !arm->IsAir1On());
    SetChecked("Air2OnCheckBox", arm->IsAir2On());
    SetChecked("Air2OffCheckBox", !arm->IsAir2On());
    // A loader without a slide (type 1) names its arm and cup moves by where they go.
    const bool plain = type != 1;
    // Types 0 and 2 show the first key of each pair, type 1 the second. The second items were
    // added switched off when the page was built.
    SetCaption("BTN_ARM_IN", "BTN_ARM_IN_MACHINE", plain);
    SetCaption("BTN_ARM_OUT", "BTN_ARM_OVER_BELT", plain);
    SetCaption("BTN_UNCUT_CUP_DOWN", "BTN_UNCUT_FRONT", plain);
    SetCaption("BTN_FINISHED_CUP_DOWN", "BTN_UNCUT_BACK", plain);
}

void TDiagnosticsRefresh::TrayLock() {
    if (mMachine->GetAutomationSystem() == nullptr) {
        return;
    }
    OutputButtons(Form::kTrayLock);
    NTrayLocker& locker = mMachine->GetConveyor()->GetTrayLocker();
    // Greyed while the locker reports neither released nor locked, for instance on the way between
    // the two.
    SetEnabled("TrayLockedCheckBox", locker.IsReleased() || locker.IsLocked());
    // Also checked when the locker is only marked as locked, so the box can be checked and greyed
    // at the same time.
    SetChecked("TrayLockedCheckBox", locker.IsMarkedLocked() || locker.IsLocked());
}

void TDiagnosticsRefresh::Barcode() {
    const bool loader = mMachine->GetAutomationSystem() != nullptr;
    // Called without a loader too, because that is what disables these buttons. The conveyor's
    // buttons are refreshed along with the barcode's.
    OutputButtons(Form::kBarcode);
    OutputButtons(Form::kConveyor);
    // The reader hangs on the conveyor, so it is asked only when there is a loader; otherwise the
    // edit keeps its text.
    if (loader) {
        SetText(
            Edit("BarcodeValueEdit"),
            QString::fromStdString(mMachine->GetConveyor()->GetBarCodeReader().GetLastBarcode()));
    }
}

void TDiagnosticsRefresh::Stopper(int32_t index) {
    // The index goes into control names and selects the stopper, so anything outside 0 to 3 ends
    // here.
    if (index < 0 || index > 3 || mMachine->GetAutomationSystem() == nullptr) {
        return;
    }
    NStopper& stopper = mMachine->GetConveyor()->GetStopper(index);
    // Controls count from 1: index 0 gives "Position1LockedCheckBox" and "LockPosition1Button".
    // The joined strings below live until the end of their statement, long enough for the c_str
    // pointers passed on.
    const std::string n = std::to_string(index + 1);
    SetChecked(("Position" + n + "LockedCheckBox").c_str(), stopper.IsRaised());
    SetChecked(("Position" + n + "SensedCheckBox").c_str(), stopper.IsSensed());
    const bool bypass = IsBypassed();
    // A raised stopper counts as locked, so locking is offered while it is lowered and unlocking
    // while it is raised. In bypass both are enabled.
    SetEnabled(("LockPosition" + n + "Button").c_str(), bypass || stopper.IsLowered());
    SetEnabled(("UnlockPosition" + n + "Button").c_str(), bypass || stopper.IsRaised());
}

void TDiagnosticsRefresh::Axes() {
    if (mMachine != nullptr && !mMachine->IsOffline()) {
        for (char letter : {'X', 'Y', 'Z', 'B', 'C'}) {
            NAxis* axis = mMachine->GetAxis(letter);
            // An axis the machine does not have leaves its controls alone, and the loop goes on
            // with the next letter.
            if (axis == nullptr) {
                continue;
            }
            const std::string a(1, letter);
            SetText(Edit((a + "AxisPositionEdit").c_str()), Fixed3(axis->GetPosition()));
            SetChecked((a + "AxisHomedCheckBox").c_str(), axis->IsAtHomeSwitch());
        }
    }
    // The service counts the speed in thousands: a value of 24 is shown as "24000". Written even
    // without a machine or offline.
    SetText(Edit("RPMEdit"), QString::number(mForm.Service().GetRpm()) + QStringLiteral("000"));
}

// The periodic part for values that move: the axis positions and the two position toggles. Unlike
// Group it does not ask whether the form is shown.
void TDiagnosticsRefresh::UpdateTick() {
    const bool closed = mMachine != nullptr && mMachine->GetFrontDoor()->IsClosed();
    // Both moves need the front door closed; bypass does not change that here, and without a
    // machine the buttons are disabled.
    SetEnabled("CAxisPositionButton", closed);
    SetEnabled("SpindlePosButton", closed);
    // The captions follow the toggles only while the buttons can be used; with the door open they
    // keep their last text. A toggle that is true shows the loading position, one that is false
    // the home position.
    if (closed) {
        SetCaption("BTN_C_AXIS_POS_LOADING", "BTN_C_AXIS_POS_HOME",
                   mForm.Outputs().GetCAxisToggle());
        SetCaption("BTN_SPINDLE_LOAD_POS", "BTN_SPINDLE_HOME_POS",
                   mForm.Outputs().GetSpindleToggle());
    }
    // A failed axis read leaves the remaining edits as they are, and the next tick tries again.
    try {
        Axes();
    } catch (const NException&) {
    }
}

void TDiagnosticsRefresh::StatusTick() {
    const int32_t rate = mForm.GetFeedRatePercent();
    // The label is empty at 100 percent or more. Below that the number is filled in first and the
    // doubled percent sign reduced after it: "Feed %d%%" at 50 becomes "Feed 50%%" and then "Feed
    // 50%".
    mForm.GetFeedRateLabel()->setText(
        rate < 100 ? QString(mForm.GetFeedRateFormat()->GetText())
                         .replace(QStringLiteral("%d"), QString::number(rate))
                         .replace(QStringLiteral("%%"), QStringLiteral("%"))
                   : QString());
    if (mMachine != nullptr && mForm.IsShown()) {
        // These groups are read again at each tick, whether or not their part has notified. That
        // also carries conditions across parts: the clamp's close button depends on the front door
        // in bypass, but FrontDoor does not refresh it.
        for (int32_t group : {Form::kFrontDoor, Form::kLensClamp, Form::kToolStore, Form::kSpindle,
                              Form::kProbes, Form::kMister, Form::kVacuum}) {
            Group(group, -1);
        }
    }
    // Null when there is no chuck test, and the edit then keeps its last count.
    if (NChuckTest* test = mForm.Cycles().GetChuckTest()) {
        Edit("CycleCountEdit")->setText(QString::number(test->GetCycleCount()));
    }
}

/*
 * Declares the hand-driven outputs as constant rows, each joining a button's names, caption and
 * page to its conditions, its call on a machine part and its modes for waiting, forcing and
 * deviating. The lambdas keep no state and get the machine at the time of the call, so one table
 * serves whichever machine the screen was given. A click passes a row to TOutputCommands, which
 * fills a TOutputCall and runs the row's function with it. DiagnosticsOutputs copies the rows once
 * into a vector that lives on, and FindDiagnosticsOutput hands out pointers into that vector.
 */
#include "UI/Diagnostics/DiagnosticsOutputs.h"

#include <cstring>
#include <iterator>

#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationArm.h"
#include "src/machine/parts/NAutomationDoor.h"
#include "src/machine/parts/NAutomationSystem.h"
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

namespace {

using F = TDiagnosticsForm;
using W = TOutputWait;
using D = TOutputDeviation;
// The force mode of nearly every row: Operate then takes the bypass state as the force flag
// unchanged. The exceptions are raising the chuck, which also needs the front door closed, and
// extending the tool store, which also needs a technician type above 0.
constexpr TOutputForce kBypass = TOutputForce::Bypass;

// Dereferences without a test, so the machine must have a loader arm. Rows that use it are marked
// as loader rows, and ClickOutput does not operate those when GetAutomationSystem returns null. A
// new row that calls this needs the same mark.
NAutomationArm& Arm(TDiagnosticsMachine& m) {
    return *m.GetLoaderArm();
}
// Needs an installed conveyor in the same way as Arm needs the arm. Besides the belt itself, the
// tray locker, the stoppers and the bar code reader are all reached through it, so their rows
// carry the loader mark too.
NConveyor& Belt(TDiagnosticsMachine& m) {
    return *m.GetConveyor();
}
// The index counts from zero while the buttons' names count from one. The table uses 0 to 3, so a
// stopper row for a further position depends on the conveyor having that stopper.
NStopper& StopperOf(TDiagnosticsMachine& m, int32_t index) {
    return Belt(m).GetStopper(index);
}
// Type 0 is the one that can use the slide: the slide-out row asks for it in its second condition,
// and ClickOutput asks for it again before operating either slide row.
int32_t LoaderType(TDiagnosticsMachine& m) {
    return m.GetLoaderType();
}

// The stopper rows: lock sets the stopper to let no tray pass, unlock lets one pass.
template <int I>
constexpr TDiagnosticsOutput LockRow(const char* control, const char* key) {
    // The index is a template parameter and not a function argument because the lambdas must stay
    // without captures to be stored in a constant row beside null entries. LockRow<2>, for
    // example, builds the row of LockPosition3Button, whose lambdas are bound to stopper 2.
    return {control,
            key,
            "Lock",
            F::kAutomationPage,
            F::kStopper,
            true,
            W::None,
            [](TDiagnosticsMachine& m) { return StopperOf(m, I).IsLowered(); },
            nullptr,
            nullptr,
            [](TDiagnosticsMachine& m, const TOutputCall&) { StopperOf(m, I).SetMaxTrays(0); },
            kBypass,
            D::None,
            I};
}

// Counterpart of LockRow, with the opposite condition: a lowered stopper can be locked, a raised
// one unlocked. The two rows of a position must be given the same I, or one button would act on a
// different stopper from its partner.
template <int I>
constexpr TDiagnosticsOutput UnlockRow(const char* control, const char* key) {
    // Values are matched to the row's fields by position. The three places before the operation
    // accept the same kind of function, so a condition put in the wrong one still compiles. The
    // operation ignores its TOutputCall: bypass can skip the row's check, but SetMaxTrays itself
    // takes no force flag.
    return {control,
            key,
            "Unlock",
            F::kAutomationPage,
            F::kStopper,
            true,
            W::None,
            [](TDiagnosticsMachine& m) { return StopperOf(m, I).IsRaised(); },
            nullptr,
            nullptr,
            [](TDiagnosticsMachine& m, const TOutputCall&) { StopperOf(m, I).SetMaxTrays(1); },
            kBypass,
            D::None,
            I};
}

// The rows, in the order of the pages: a table of declarations, one row a button.
constexpr TDiagnosticsOutput kOutputs[] = {
    // ---- I/O page
    {"CloseDoorButton", "BTN_CLOSE_DOOR", "Close Door", F::kIoPage, F::kFrontDoor, false, W::No,
     [](TDiagnosticsMachine& m) { return m.GetFrontDoor()->CanClose(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetFrontDoor()->Close(c.wait, c.force); },
     kBypass, D::CloseDoor, 0},
    {"OpenDoorButton", "BTN_OPEN_DOOR", "Open Door", F::kIoPage, F::kFrontDoor, false, W::No,
     [](TDiagnosticsMachine& m) { return m.GetFrontDoor()->CanOpen(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetFrontDoor()->Open(c.wait, c.force); },
     kBypass, D::OpenDoor, 0},
    {"LowerLensClampButton", "BTN_CLOSE_LENS_CLAMP", "Lower Chuck", F::kIoPage, F::kLensClamp,
     false, W::No, [](TDiagnosticsMachine& m) { return m.GetLensClamp()->CanLowerLens(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // The chuck force is the one the service page gives at the moment of the click, since
         // Operate reads it anew for each call. The wait mode is No, so c.wait is false here with
         // or without bypass.
         m.GetLensClamp()->LowerLens(c.chuckForce, c.wait, c.force);
     },
     kBypass, D::None, 0},
    {"RaiseLensClampButton", "BTN_OPEN_LENS_CLAMP", "Raise Chuck", F::kIoPage, F::kLensClamp, false,
     W::No, [](TDiagnosticsMachine& m) { return m.GetLensClamp()->CanRaiseLens(); }, nullptr,
     [](TDiagnosticsMachine& m) { return m.GetFrontDoor()->IsClosed(); },
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Bypass alone does not force this one. With bypass on and the front door open, c.force
         // arrives as false and the call is made only if the row's check allows it; with the door
         // closed it arrives as true and the check is not asked.
         m.GetLensClamp()->RaiseLens(c.chuckForce, c.wait, c.force);
     },
     TOutputForce::BypassDoorClosed, D::None, 0},
    {"CloseLensClampArmButton", "BTN_LENS_CLAMP_OVER_CHUCK", "Lens Clamp Over Chuck", F::kIoPage,
     F::kLensClamp, false, W::UnlessBypassed,
     [](TDiagnosticsMachine& m) { return m.GetLensClamp()->CanTurnOverChuck(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // A normal click gives wait true and force false, a bypassed one wait false and force
         // true, so a forced turn is sent without waiting for the arm.
         m.GetLensClamp()->TurnOverChuck(c.wait, c.force);
     },
     kBypass, D::None, 0},
    {"OpenLensClampArmButton", "BTN_LENS_CLAMP_HOME", "Lens Clamp Home", F::kIoPage, F::kLensClamp,
     false, W::UnlessBypassed,
     [](TDiagnosticsMachine& m) { return m.GetLensClamp()->CanTurnOutsideChuck(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Uses the same wait mode as the turn over the chuck, so both directions of the arm
         // behave alike. The two flags go in the order wait, force; swapping them would turn a
         // normal click into a forced one that does not wait.
         m.GetLensClamp()->TurnOutsideChuck(c.wait, c.force);
     },
     kBypass, D::None, 0},
    {"OpenToolStoreButton", "BTN_OPEN_TOOL_STORE", "Open Tool Store", F::kIoPage, F::kToolStore,
     false, W::Yes, [](TDiagnosticsMachine& m) { return m.GetToolStore()->CanOpen(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetToolStore()->Open(c.wait, c.force); },
     kBypass, D::None, 0},
    {"CloseToolStoreButton", "BTN_CLOSE_TOOL_STORE", "Close Tool Store", F::kIoPage, F::kToolStore,
     false, W::Yes, [](TDiagnosticsMachine& m) { return m.GetToolStore()->CanClose(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetToolStore()->Close(c.wait, c.force); },
     kBypass, D::None, 0},
    {"ExtendToolStoreButton", "BTN_EXTEND_TOOL_STORE", "Extend Tool Store", F::kIoPage,
     F::kToolStore, false, W::Yes,
     [](TDiagnosticsMachine& m) { return m.GetToolStore()->CanExtend(); }, nullptr,
     [](TDiagnosticsMachine& m) {
         // A technician type above 0 makes this true without asking the tool store. With type 0
         // the answer is that of CanExtend, the same as the row's first condition.
         return m.GetTechnicianType() > 0 || m.GetToolStore()->CanExtend();
     },
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Forced only with bypass on and a technician type above 0. Bypass with type 0 gives
         // force false, so the row's check still applies, while c.wait is true in every case
         // because the mode is Yes.
         m.GetToolStore()->Extend(c.wait, c.force);
     },
     TOutputForce::BypassTechnician, D::None, 0},
    {"RetractToolStoreButton", "BTN_RETRACT_TOOL_STORE", "Retract Tool Store", F::kIoPage,
     F::kToolStore, false, W::Yes,
     [](TDiagnosticsMachine& m) { return m.GetToolStore()->CanRetract(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Unlike the extension, retracting does not depend on the technician type: bypass alone
         // gives force true. The call still waits when forced.
         m.GetToolStore()->Retract(c.wait, c.force);
     },
     kBypass, D::None, 0},
    {"SpindleClampOpenButton", "BTN_OPEN_SPINDLE_CLAMP", "Open Spindle Clamp", F::kIoPage,
     F::kSpindle, false, W::No,
     [](TDiagnosticsMachine& m) { return m.GetSpindle()->CanOpenClamp(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Reached with the clamp not open only after the operator has confirmed holding the tool,
         // because the SpindleClamp deviation makes ClickOutput ask first. That question is tied
         // to the deviation and not to the button, so a row without it would open the chuck
         // unasked.
         m.GetSpindle()->OpenClamp(c.wait, c.force);
     },
     kBypass, D::SpindleClamp, 0},
    {"SpindleClampCloseButton", "BTN_CLOSE_SPINDLE_CLAMP", "Close Spindle Clamp", F::kIoPage,
     F::kSpindle, false, W::No,
     [](TDiagnosticsMachine& m) { return m.GetSpindle()->CanCloseClamp(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Closing has no deviation and so no question before it. As with the opening, the mode No
         // means that the call does not wait.
         m.GetSpindle()->CloseClamp(c.wait, c.force);
     },
     kBypass, D::None, 0},
    {"MistOnButton", "BTN_MIST_ON", "Mist On", F::kIoPage, F::kMister, false, W::None,
     [](TDiagnosticsMachine& m) { return m.GetMister()->CanTurnOnMister(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetMister()->TurnOnMister(c.force); },
     kBypass, D::None, 0},
    {"MistOffButton", "BTN_MIST_OFF", "Mist Off", F::kIoPage, F::kMister, false, W::None,
     [](TDiagnosticsMachine& m) { return m.GetMister()->CanTurnOffMister(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetMister()->TurnOffMister(c.force); },
     kBypass, D::None, 0},
    {"AirOnButton", "BTN_AIR_ON", "Air On", F::kIoPage, F::kMister, false, W::None,
     [](TDiagnosticsMachine& m) { return m.GetMister()->CanTurnOnAir(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetMister()->TurnOnAir(c.force); },
     kBypass, D::None, 0},
    {"AirOffButton", "BTN_AIR_OFF", "Air Off", F::kIoPage, F::kMister, false, W::None,
     [](TDiagnosticsMachine& m) { return m.GetMister()->CanTurnOffAir(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetMister()->TurnOffAir(c.force); },
     kBypass, D::None, 0},
    {"VacuumOnButton", "BTN_VACUUM_ON", "Vacuum On", F::kIoPage, F::kVacuum, false, W::Yes,
     [](TDiagnosticsMachine& m) { return m.GetVacuum()->CanTurnOn(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetVacuum()->TurnOn(c.wait, c.force); },
     kBypass, D::None, 0},
    {"VacuumOffButton", "BTN_VACUUM_OFF", "Vacuum Off", F::kIoPage, F::kVacuum, false, W::Yes,
     [](TDiagnosticsMachine& m) { return m.GetVacuum()->CanTurnOff(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetVacuum()->TurnOff(c.wait, c.force); },
     kBypass, D::None, 0},
    {"TriggerBarcodeButton", "BTN_TRIGGER_BARCODE", "Trigger Barcode", F::kIoPage, F::kBarcode,
     true, W::None, nullptr, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Belt(m).GetBarCodeReader().Trigger(); },
     kBypass, D::Barcode, 0},
    // ---- Probe page
    {"ProbeCloseButton", "BTN_CLOSE_PROBES", "Close Probe\nTips", F::kProbePage, F::kProbes, false,
     W::UnlessBypassed,
     [](TDiagnosticsMachine& m) { return m.GetProbingSystem()->CanCloseProbe(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Closing the tips waits in a normal click and not in a bypassed one: the flags are true
         // and false without bypass, false and true with it.
         m.GetProbingSystem()->CloseProbe(c.wait, c.force);
     },
     kBypass, D::None, 0},
    {"ProbeOpenButton", "BTN_OPEN_PROBES", "Open Probe\nTips", F::kProbePage, F::kProbes, false,
     W::Yes, [](TDiagnosticsMachine& m) { return m.GetProbingSystem()->CanOpenProbe(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // The mode here is Yes and not UnlessBypassed as for the closing, so a bypassed click
         // passes true for both flags and still waits.
         m.GetProbingSystem()->OpenProbe(c.wait, c.force);
     },
     kBypass, D::None, 0},
    {"ProbeLowerButton", "BTN_LOWER_PROBES", "Lower Probes", F::kProbePage, F::kProbes, false,
     W::Yes, [](TDiagnosticsMachine& m) { return m.GetProbingSystem()->CanLowerProbe(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // The row's index 1 tells ClickOutput to test the present axis position with the probe
         // lowered. This call is therefore reached only after that test has passed, under bypass
         // as well. The index must stay in step with the direction moved here.
         m.GetProbingSystem()->LowerProbe(c.wait, c.force);
     },
     kBypass, D::ProbeMove, 1},
    {"ProbeRaiseButton", "BTN_RAISE_PROBES", "Raise Probes", F::kProbePage, F::kProbes, false,
     W::Yes, [](TDiagnosticsMachine& m) { return m.GetProbingSystem()->CanRaiseProbe(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) {
         // Index 0 makes the collision test before this call assume a probe that is not lowered.
         // With index 1 the raise would be tested as a lowering, and could be refused just where
         // the probe has to come up.
         m.GetProbingSystem()->RaiseProbe(c.wait, c.force);
     },
     kBypass, D::ProbeMove, 0},
    // ---- Automation page
    {"AutomationDoorOpenButton", "BTN_AUTOMATION_OPEN_DOOR", "Open Door", F::kAutomationPage,
     F::kLoader, true, W::None, [](TDiagnosticsMachine& m) { return m.GetLoaderDoor()->CanOpen(); },
     [](TDiagnosticsMachine& m) { return !m.GetLoaderDoor()->IsOpen(); }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetLoaderDoor()->Open(c.force); },
     kBypass, D::NoAcknowledge, 0},
    {"AutomationDoorCloseButton", "BTN_AUTOMATION_CLOSE_DOOR", "Close Door", F::kAutomationPage,
     F::kLoader, true, W::None,
     [](TDiagnosticsMachine& m) { return m.GetLoaderDoor()->CanClose(); },
     [](TDiagnosticsMachine& m) { return m.GetLoaderDoor()->IsOpen(); }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { m.GetLoaderDoor()->Close(c.force); },
     kBypass, D::NoAcknowledge, 0},
    {"SlideInButton", "BTN_SLIDE_IN", "Move Slide In", F::kAutomationPage, F::kLoader, true,
     W::None, [](TDiagnosticsMachine& m) { return Arm(m).CanSlideIn(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).MoveSlideIn(c.force); }, kBypass,
     D::Slide, 0},
    {"SlideOutButton", "BTN_SLIDE_OUT", "Move Slide Out", F::kAutomationPage, F::kLoader, true,
     W::None, [](TDiagnosticsMachine& m) { return Arm(m).CanSlideOut(); },
     [](TDiagnosticsMachine& m) { return Arm(m).CanSlideOut() && LoaderType(m) == 0; }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).MoveSlideOut(c.force); }, kBypass,
     D::Slide, 0},
    {"ArmUpButton", "BTN_ARM_UP", "Move Arm Up", F::kAutomationPage, F::kLoader, true, W::None,
     [](TDiagnosticsMachine& m) { return Arm(m).CanMoveUp() && Arm(m).IsArmDown(); },
     [](TDiagnosticsMachine& m) { return Arm(m).CanMoveUp(); }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).MoveAutomationArmUp(c.force); },
     kBypass, D::None, 0},
    {"ArmDownButton", "BTN_ARM_DOWN", "Move Arm Down", F::kAutomationPage, F::kLoader, true,
     W::None, [](TDiagnosticsMachine& m) { return Arm(m).CanMoveDown(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).MoveAutomationArmDown(c.force); },
     kBypass, D::None, 0},
    {"ArmInButton", "BTN_ARM_IN", "Pivot Arm\r\nIn", F::kAutomationPage, F::kLoader, true, W::None,
     [](TDiagnosticsMachine& m) { return Arm(m).CanPivotInside(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).RotateArmInsideMachine(c.force); },
     kBypass, D::None, 0},
    {"ArmOutButton", "BTN_ARM_OUT", "Pivot Arm\r\nOut", F::kAutomationPage, F::kLoader, true,
     W::None, [](TDiagnosticsMachine& m) { return Arm(m).CanPivotOutside(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).RotateArmOutsideMachine(c.force); },
     kBypass, D::None, 0},
    {"Cup1FaceDownButton", "BTN_UNCUT_CUP_DOWN", "Uncut\n\rCup Down", F::kAutomationPage,
     F::kLoader, true, W::None, [](TDiagnosticsMachine& m) { return Arm(m).CanTurnCup1Down(); },
     nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).Cup1FaceDown(c.force); }, kBypass,
     D::None, 0},
    {"Cup2FaceDownButton", "BTN_FINISHED_CUP_DOWN", "Finished\r\nCup Down", F::kAutomationPage,
     F::kLoader, true, W::None, [](TDiagnosticsMachine& m) { return Arm(m).CanTurnCup2Down(); },
     nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Arm(m).Cup2FaceDown(c.force); }, kBypass,
     D::None, 0},
    {"Vacuum1OnButton", "BTN_VACUUM_1_ON", "On", F::kAutomationPage, F::kLoader, true, W::None,
     nullptr, [](TDiagnosticsMachine& m) { return !Arm(m).IsRawLensHeld(); }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Vacuum1(true); }, kBypass,
     D::GripperRefresh, 0},
    {"Vacuum1OffButton", "BTN_VACUUM_1_OFF", "Off", F::kAutomationPage, F::kLoader, true, W::None,
     [](TDiagnosticsMachine& m) { return Arm(m).IsRawLensHeld(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Vacuum1(false); }, kBypass,
     D::GripperRefresh, 0},
    {"Vacuum2OnButton", "BTN_VACUUM_2_ON", "On", F::kAutomationPage, F::kLoader, true, W::None,
     nullptr, [](TDiagnosticsMachine& m) { return !Arm(m).IsFinishedLensHeld(); }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Vacuum2(true); }, kBypass,
     D::GripperRefresh, 0},
    {"Vacuum2OffButton", "BTN_VACUUM_2_OFF", "Off", F::kAutomationPage, F::kLoader, true, W::None,
     [](TDiagnosticsMachine& m) { return Arm(m).IsFinishedLensHeld(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Vacuum2(false); }, kBypass,
     D::GripperRefresh, 0},
    {"Air1OnButton", "BTN_AIR_1_ON", "On", F::kAutomationPage, F::kLoader, true, W::None, nullptr,
     [](TDiagnosticsMachine& m) { return !Arm(m).IsAir1On(); }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Air1(true); }, kBypass, D::None, 0},
    {"Air1OffButton", "BTN_AIR_1_OFF", "Off", F::kAutomationPage, F::kLoader, true, W::None,
     [](TDiagnosticsMachine& m) { return Arm(m).IsAir1On(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Air1(false); }, kBypass, D::None, 0},
    {"Air2OnButton", "BTN_AIR_2_ON", "On", F::kAutomationPage, F::kLoader, true, W::None, nullptr,
     [](TDiagnosticsMachine& m) { return !Arm(m).IsAir2On(); }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Air2(true); }, kBypass, D::None, 0},
    {"Air2OffButton", "BTN_AIR_2_OFF", "Off", F::kAutomationPage, F::kLoader, true, W::None,
     [](TDiagnosticsMachine& m) { return Arm(m).IsAir2On(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Arm(m).Air2(false); }, kBypass, D::None, 0},
    {"TrayLockButton", "BTN_LOCK_TRAY", "Lock", F::kAutomationPage, F::kTrayLock, true, W::None,
     [](TDiagnosticsMachine& m) { return Belt(m).GetTrayLocker().IsReleased(); }, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Belt(m).GetTrayLocker().Lock(c.force); },
     kBypass, D::None, 0},
    {"TrayUnlockButton", "BTN_UNLOCK_TRAY", "Unlock", F::kAutomationPage, F::kTrayLock, true,
     W::None, [](TDiagnosticsMachine& m) { return Belt(m).GetTrayLocker().IsLocked(); }, nullptr,
     nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Belt(m).GetTrayLocker().Release(c.force); },
     kBypass, D::None, 0},
    LockRow<0>("LockPosition1Button", "BTN_LOCK_POSITION_1"),
    UnlockRow<0>("UnlockPosition1Button", "BTN_UNLOCK_POSITION_1"),
    LockRow<1>("LockPosition2Button", "BTN_LOCK_POSITION_2"),
    UnlockRow<1>("UnlockPosition2Button", "BTN_UNLOCK_POSITION_2"),
    LockRow<2>("LockPosition3Button", "BTN_LOCK_POSITION_3"),
    UnlockRow<2>("UnlockPosition3Button", "BTN_UNLOCK_POSITION_3"),
    LockRow<3>("LockPosition4Button", "BTN_LOCK_POSITION_4"),
    UnlockRow<3>("UnlockPosition4Button", "BTN_UNLOCK_POSITION_4"),
    // The belt: forced, forward and reverse only send the PLC's action (the belt is not
    // recorded as running), so a later unforced stop finds nothing to stop.
    {"BeltStopButton", "BTN_BELT_STOP", "Belt Stop", F::kAutomationPage, F::kConveyor, true,
     W::None, [](TDiagnosticsMachine& m) { return Belt(m).IsBeltRunning(); },
     [](TDiagnosticsMachine&) { return true; }, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall&) { Belt(m).StopBelt(); }, kBypass, D::None, 0},
    {"BeltForwardButton", "BTN_BELT_FORWARD", "Belt Forward", F::kAutomationPage, F::kConveyor,
     true, W::None, nullptr, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Belt(m).WriteIOConveyor(1, c.force); },
     kBypass, D::None, 0},
    {"BeltReverseButton", "BTN_BELT_REVERSE", "Belt Reverse", F::kAutomationPage, F::kConveyor,
     true, W::None, nullptr, nullptr, nullptr,
     [](TDiagnosticsMachine& m, const TOutputCall& c) { Belt(m).WriteIOConveyor(2, c.force); },
     kBypass, D::None, 0},
    // The two position toggles move whether or not a loader is installed; the form keeps
    // their toggles and makes the collision-checked moves itself.
    {"CAxisPositionButton", "BTN_C_AXIS_POS_LOADING", "C Axis To Loading Pos", F::kAutomationPage,
     -1, false, W::None, nullptr, nullptr, nullptr, nullptr, kBypass, D::PositionToggle, 0},
    {"SpindlePosButton", "BTN_SPINDLE_LOAD_POS", "Set Linear Spindle Pos", F::kAutomationPage, -1,
     false, W::None, nullptr, nullptr, nullptr, nullptr, kBypass, D::PositionToggle, 1},
};

}  // namespace

// The rows stay in the order of the table, and the returned reference is good until the program's
// statics are destroyed. The vector is const and is not resized, so pointers to its rows remain
// valid as well.
const std::vector<TDiagnosticsOutput>& DiagnosticsOutputs() {
    // Built at the first call and kept; the language makes that first initialization happen once
    // even if several threads arrive together. The copy is shallow: the names in the vector still
    // point to the table's string literals.
    static const std::vector<TDiagnosticsOutput> rows(std::begin(kOutputs), std::end(kOutputs));
    return rows;
}

// Looks a row up by the name of its control, not by its text key: "SlideInButton" finds the
// slide-in row, while "BTN_SLIDE_IN" gives null. The name must not be null, since it goes straight
// to strcmp. The row found belongs to the table, and the caller must not delete it.
const TDiagnosticsOutput* FindDiagnosticsOutput(const char* control) {
    // The loop variable has to be a reference: with a copy, the address returned below would point
    // to an object that ends with the loop step.
    for (const TDiagnosticsOutput& row : DiagnosticsOutputs()) {
        // Compares the full name with case, and the first match wins, so a new row needs a control
        // name of its own. Captions would not do as the key: "On" stands on four rows, and "Open
        // Door" on both the front door's and the loader door's.
        if (std::strcmp(row.control, control) == 0) {
            return &row;
        }
    }
    // An unknown name is an ordinary result and not an error here, so callers have to test for
    // null before they use the row.
    return nullptr;
}

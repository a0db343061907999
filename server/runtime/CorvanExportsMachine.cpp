// The exported single actions (one PLC request each, or a fixed pair), the machine-state
// predicates (cached PLC values, no traffic) and the motion exports.

#include <cmath>

#include "server/base/ServerClock.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanExportSupport.h"
#include "server/runtime/CorvanExports.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanRuntimeState.h"

using namespace Corvan;

namespace {

// The single-action exports come down to one or two calls of this helper. The request code picks
// the PLC function, p1 carries the wanted state or a count-like value, and p2, p4 and p5 carry
// extras; the text parameter is sent empty. The caller gets back what SendRequest returns, and
// SendPLCRequest reads 0 from it as success.
int32_t Request(const char* name, int32_t request, int32_t p1, double p2 = 0.0, int32_t p4 = 0,
                double p5 = 0.0) {
    return Exported<int32_t>(
        name, -2, [&](TCorvanRuntime& rt) { return SendRequest(rt, request, p1, p2, "", p4, p5); });
}

// The request code of conveyor stopper 1 to 4; -1 for any other stopper.
int32_t StopperRequest(int32_t stopper) {
    // Stopper 3 gives 73, so the valid codes are 71 to 74. The upper bound matters because 75 is
    // the code of Vacuum1On: without it, stopper 5 would switch vacuum 1.
    return stopper >= 1 && stopper <= 4 ? 70 + stopper : -1;
}

// Compares the Result field of a request code with one expected value. Two predicates on the same
// code are therefore not strict opposites: if the field holds 2, IsFrontDoorOpen and
// IsFrontDoorClosed both answer 0.
CorvanBool Result(int code, int32_t value) {
    return RequestStatus(code).Result == value ? 1 : 0;
}

CorvanBool Bool(bool value) {
    return value ? 1 : 0;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- single actions

int32_t OpenFrontDoor(void) {
    // For the front door 0 means open and 1 means closed, the reverse of the lens clamp, tool
    // store and spindle clamp below. The door predicates depend on the same polarity.
    return Request("OpenFrontDoor", 52, 0);
}
int32_t CloseFrontDoor(void) {
    return Request("CloseFrontDoor", 52, 1);
}
int32_t OpenLensClamp(void) {
    return Request("OpenLensClamp", 56, 1);
}
int32_t CloseLensClamp(void) {
    return Request("CloseLensClamp", 56, 0);
}
int32_t PivotLensClampOverChuck(void) {
    return Request("PivotLensClampOverChuck", 61, 1);
}
int32_t PivotLensClampOpen(void) {
    return Request("PivotLensClampOpen", 61, 0);
}
int32_t OpenToolStore(void) {
    return Request("OpenToolStore", 54, 1);
}
int32_t CloseToolStore(void) {
    return Request("CloseToolStore", 54, 0);
}
int32_t ExtendToolStore(void) {
    return Request("ExtendToolStore", 62, 1);
}
int32_t RetractToolStore(void) {
    return Request("RetractToolStore", 62, 0);
}
int32_t OpenSpindleClamp(void) {
    return Request("OpenSpindleClamp", 57, 1);
}
int32_t CloseSpindleClamp(void) {
    return Request("CloseSpindleClamp", 57, 0);
}
int32_t OpenProbes(void) {
    return Request("OpenProbes", 63, 1);
}
int32_t CloseProbes(void) {
    return Request("CloseProbes", 63, 0);
}
int32_t CloseUpperProbeOnly(void) {
    // Shares code 63 and first value 1 with OpenProbes. The 1.0 is the only difference, so
    // dropping it would turn this call into OpenProbes.
    return Request("CloseUpperProbeOnly", 63, 1, 1.0);
}
int32_t LowerProbe(void) {
    return Request("LowerProbe", 65, 1);
}
int32_t RaiseProbe(void) {
    return Request("RaiseProbe", 65, 0);
}
int32_t RaiseProbeUnsafe(void) {
    // Same request as RaiseProbe; the extra 1.0 is all that sets the two apart on the PLC side.
    return Request("RaiseProbeUnsafe", 65, 0, 1.0);
}
int32_t MistOn(void) {
    return Request("MistOn", 60, 1);
}
int32_t MistOff(void) {
    return Request("MistOff", 60, 0);
}
int32_t TurnMisterAirOn(void) {
    return Request("TurnMisterAirOn", 99, 1);
}
int32_t TurnMisterAirOff(void) {
    return Request("TurnMisterAirOff", 99, 0);
}
int32_t VacuumOn(void) {
    return Request("VacuumOn", 64, 1);
}
int32_t VacuumOff(void) {
    return Request("VacuumOff", 64, 0);
}
int32_t SpindleOn(int32_t rpm) {
    // The speed goes out multiplied by 1000, so 40000 is sent as 40000000.0. Multiplying by a
    // double keeps the product out of int32_t, which would overflow for arguments above 2147483.
    return Request("SpindleOn", 30, 1, rpm * 1000.0);
}
int32_t SpindleOff(void) {
    return Request("SpindleOff", 30, 0);
}
int32_t IonizerOn(void) {
    return Request("IonizerOn", 59, 1);
}
int32_t IonizerOff(void) {
    return Request("IonizerOff", 59, 0);
}
int32_t AirBlowIonizerOn(void) {
    return Request("AirBlowIonizerOn", 58, 1);
}
int32_t AirBlowIonizerOff(void) {
    return Request("AirBlowIonizerOff", 58, 0);
}
int32_t EnableRemote(void) {
    return Request("EnableRemote", 46, 1);
}
int32_t DisableRemote(void) {
    return Request("DisableRemote", 46, 0);
}
int32_t AcknowledgeErrors(void) {
    return Request("AcknowledgeErrors", 0, 2);
}

// Returns nothing to the caller, so the result of the request is dropped, and the log line is
// written whether or not the PLC accepted it. IsDrivesOn is the way to learn the outcome.
void TurnOnDrives(void) {
    Request("TurnOnDrives", 22, 1);
    LogServerMessage(2, 0, "TurnOnDrives");
}

// The result of the request is dropped here as well. IsStopped later looks at the status of this
// same code 5 to decide whether the stop is over.
void Stop(void) {
    Request("Stop", 5, 0);
    LogServerMessage(2, 0, "Stop");
}

// Like the front door, the automation door opens with 0 and closes with 1.
int32_t OpenAutomationDoor(void) {
    return Request("OpenAutomationDoor", 98, 0);
}
int32_t CloseAutomationDoor(void) {
    return Request("CloseAutomationDoor", 98, 1);
}
int32_t MoveSlideIn(void) {
    return Request("MoveSlideIn", 81, 0);
}
int32_t MoveSlideOut(void) {
    return Request("MoveSlideOut", 81, 1);
}
// Up and down are two separate codes, 79 and 80, each started with 1. That is why IsArmUp and
// IsArmDown test different codes and can both answer 0, for instance while neither result is 1.
int32_t MoveArmUp(void) {
    return Request("MoveArmUp", 79, 1);
}
int32_t MoveArmDown(void) {
    return Request("MoveArmDown", 80, 1);
}
int32_t PivotArmIn(void) {
    return Request("PivotArmIn", 82, 1);
}
int32_t PivotArmOut(void) {
    return Request("PivotArmOut", 83, 1);
}
int32_t Cup1FaceDown(void) {
    return Request("Cup1FaceDown", 84, 1);
}
int32_t Cup2FaceDown(void) {
    return Request("Cup2FaceDown", 85, 1);
}
int32_t Vacuum1On(void) {
    return Request("Vacuum1On", 75, 1);
}
int32_t Vacuum1Off(void) {
    return Request("Vacuum1Off", 75, 0);
}
int32_t Vacuum2On(void) {
    return Request("Vacuum2On", 77, 1);
}
int32_t Vacuum2Off(void) {
    return Request("Vacuum2Off", 77, 0);
}
int32_t Air1On(void) {
    return Request("Air1On", 76, 1);
}
int32_t Air1Off(void) {
    return Request("Air1Off", 76, 0);
}
int32_t Air2On(void) {
    return Request("Air2On", 78, 1);
}
int32_t Air2Off(void) {
    return Request("Air2Off", 78, 0);
}
int32_t BeltForward(void) {
    return Request("BeltForward", 86, 1);
}
int32_t BeltReverse(void) {
    return Request("BeltReverse", 87, 1);
}

// Forward and reverse run under separate codes, so both are cleared without asking which one is
// active. The second request is sent even if the first fails, and only the result of the second
// reaches the caller.
int32_t BeltStop(void) {
    Request("BeltStop", 86, 0);
    return Request("BeltStop", 87, 0);
}

int32_t LockTray(void) {
    return Request("LockTray", 90, 1);
}
int32_t UnlockTray(void) {
    return Request("UnlockTray", 90, 0);
}

// Produces a pulse: the trigger is set, held for one second and cleared. The calling thread is
// blocked for that second, and only the result of the clearing request is returned.
int32_t TriggerBarcode(void) {
    Request("TriggerBarcode", 88, 1);
    TServerClock::Sleep(1000);
    return Request("TriggerBarcode", 88, 0);
}

// Locking sends 0 and unlocking sends 1, for example 72 with 0 to lock stopper 2. A stopper
// outside 1 to 4 sends nothing, and the caller is not told.
void ConveyorLock(int32_t stopper) {
    const int32_t request = StopperRequest(stopper);
    if (request >= 0)
        Request("ConveyorLock", request, 0);
}

void ConveyorUnlock(int32_t stopper) {
    const int32_t request = StopperRequest(stopper);
    if (request >= 0)
        Request("ConveyorUnlock", request, 1);
}

// Only the low byte of the argument decides: 256 counts as off and 257 as on. The PLC is sent a
// plain 0 or 1.
int32_t LoaderEnduranceTest(int32_t on) {
    return Request("LoaderEnduranceTest", 91, (on & 0xFF) != 0 ? 1 : 0);
}

// Uses the same code 91 as LoaderEnduranceTest, so IsLoaderEnduranceTestOn covers both. The cycle
// count travels in the real parameter p2 and the last argument in p4.
int32_t LoaderEnduranceTestEOB(int32_t on, int32_t cycleCount, int32_t value) {
    return Request("LoaderEnduranceTestEOB", 91, (on & 0xFF) != 0 ? 1 : 0, cycleCount, value);
}

int32_t LoaderEnduranceTestStepwise(int32_t on) {
    return Request("LoaderEnduranceTestStepwise", 96, (on & 0xFF) != 0 ? 1 : 0);
}

int32_t LoaderEnduranceTestStep(void) {
    return Request("LoaderEnduranceTestStep", 97, 0);
}

// ---------------------------------------------------------------- predicates

CorvanBool IsFrontDoorOpen(void) {
    // Code and value must match those sent by OpenFrontDoor. The same pairing holds for the other
    // action predicates below, so a changed code or polarity has to be changed on both sides.
    return Result(52, 0);
}
CorvanBool IsFrontDoorClosed(void) {
    return Result(52, 1);
}
CorvanBool IsLensClampOpen(void) {
    return Result(56, 1);
}
CorvanBool IsLensClampClosed(void) {
    return Result(56, 0);
}
CorvanBool IsPivotLensClampOverChuck(void) {
    return Result(61, 1);
}
CorvanBool IsPivotLensClampOpen(void) {
    return Result(61, 0);
}
CorvanBool IsToolStoreOpen(void) {
    return Result(54, 1);
}
CorvanBool IsToolStoreClosed(void) {
    return Result(54, 0);
}
CorvanBool IsToolStoreExtended(void) {
    return Result(62, 1);
}
CorvanBool IsToolStoreRetracted(void) {
    return Result(62, 0);
}
CorvanBool IsSpindleClampOpen(void) {
    return Result(57, 1);
}
CorvanBool IsSpindleClampClosed(void) {
    return Result(57, 0);
}
CorvanBool IsProbeLowered(void) {
    return Result(65, 1);
}
CorvanBool IsProbeRaised(void) {
    return Result(65, 0);
}
CorvanBool IsSpindleOn(void) {
    return Result(30, 1);
}
CorvanBool IsSpindleOff(void) {
    return Result(30, 0);
}
CorvanBool IsAutomationDoorOpen(void) {
    return Result(98, 0);
}
CorvanBool IsAutomationDoorClosed(void) {
    return Result(98, 1);
}
CorvanBool IsSlideIn(void) {
    return Result(81, 0);
}
CorvanBool IsSlideOut(void) {
    return Result(81, 1);
}
CorvanBool IsArmUp(void) {
    return Result(79, 1);
}
CorvanBool IsArmDown(void) {
    return Result(80, 1);
}
CorvanBool IsArmIn(void) {
    return Result(82, 1);
}
CorvanBool IsArmOut(void) {
    return Result(83, 1);
}
CorvanBool IsCup1FaceDown(void) {
    return Result(84, 1);
}
CorvanBool IsCup2FaceDown(void) {
    return Result(85, 1);
}
CorvanBool IsVacuum1Sensed(void) {
    return Result(75, 1);
}
CorvanBool IsVacuum2Sensed(void) {
    return Result(77, 1);
}
CorvanBool IsAir1On(void) {
    return Result(76, 1);
}
CorvanBool IsAir1Off(void) {
    return Result(76, 0);
}
CorvanBool IsAir2On(void) {
    return Result(78, 1);
}
CorvanBool IsAir2Off(void) {
    return Result(78, 0);
}
CorvanBool IsTrayLocked(void) {
    return Result(90, 1);
}

// An unknown stopper answers 0 here and in IsConveyorUnlocked too, so a 0 from one of them does
// not prove the opposite state.
CorvanBool IsConveyorLocked(int32_t stopper) {
    const int32_t request = StopperRequest(stopper);
    return request >= 0 ? Result(request, 0) : 0;
}

CorvanBool IsConveyorUnlocked(int32_t stopper) {
    const int32_t request = StopperRequest(stopper);
    return request >= 0 ? Result(request, 1) : 0;
}

// Looks at the Status field, not at Result as the position predicates above do, although
// EnableRemote uses the same code 46.
CorvanBool IsRemoteEnabled(void) {
    return Bool(RequestStatus(46).Status == 1);
}
CorvanBool IsMoveAxisActive(void) {
    return Bool(RequestStatus(45).Status == 1);
}

// Two conditions must hold together: the stop request itself is no longer pending, with status 0,
// and info value 11 is 0, 3 or 5. Testing the state alone could report a stop while request 5 is
// still being worked on.
CorvanBool IsStopped(void) {
    const int32_t state = Info(11);
    return Bool(RequestStatus(5).Status == 0 && (state == 0 || state == 3 || state == 5));
}

// The input is inverted: a cleared input 1 means low pressure. The water level input is inverted
// too, but there a cleared input is the good state, while the vacuum input is used as it is.
CorvanBool IsAirPressureLow(void) {
    return Bool(!Input(1));
}
CorvanBool IsWaterLevelOK(void) {
    return Bool(!Input(4));
}
CorvanBool IsVacuumOK(void) {
    return Bool(Input(7));
}
CorvanBool IsUpperProbeOpen(void) {
    return Bool(Input(20));
}
CorvanBool IsUpperProbeClosed(void) {
    return Bool(!Input(20));
}
CorvanBool IsLowerProbeOpen(void) {
    return Bool(Input(21));
}
CorvanBool IsLowerProbeClosed(void) {
    return Bool(!Input(21));
}
CorvanBool IsAxesDataAvailable(void) {
    return Bool(AxesDataAvailable());
}

// Hands out the raw status number instead of reducing it to 0 or 1, so values other than 1 can
// reach the caller.
int32_t IsLoaderEnduranceTestOn(void) {
    return RequestStatus(91).Status;
}
int32_t IsLoaderEnduranceTestStepwiseOn(void) {
    return RequestStatus(96).Status;
}
int32_t GetIonizersEnabled(void) {
    return RequestStatus(123).Result;
}
int32_t GetTestHomeSwitchResult(void) {
    return RequestStatus(124).Result;
}
int32_t IsDrivesOn(void) {
    // Read at the call: the host turns the drives on and looks once, a moment later.
    return FreshInfo(1);
}
int32_t GetFeedRate(void) {
    return Info(3);
}
// Returns the same info value as GetToolNumber, not reduced to 0 or 1, so callers should test for
// non-zero rather than compare with 1.
int32_t IsToolInstalled(void) {
    return Info(51);
}
int32_t IsTopCoverOpen(void) {
    return Info(52);
}
int32_t IsSideEstopPressed(void) {
    return Info(53);
}
int32_t IsHandEstopPressed(void) {
    return Info(53);
}
int32_t IsChillerOverheated(void) {
    return Info(54);
}
int32_t IsStartPressed(void) {
    return Info(55);
}
int32_t IsErrorState(void) {
    return Info(66);
}
int32_t IsToolLengthSensorPressed(void) {
    return Info(67);
}
int32_t LoaderTestCycles(void) {
    return Info(70);
}
int32_t GetTraysSensedAtInlet(void) {
    return Info(72);
}
int32_t GetTraysSensedAtStopper1(void) {
    return Info(73);
}
int32_t GetTraysSensedAtStopper2(void) {
    return Info(74);
}
int32_t GetTraysSensedAtStopper3(void) {
    return Info(75);
}
int32_t GetBarcode(void) {
    return Info(76);
}

// Stoppers 1, 2 and 3 map to info values 83, 84 and 85, while stopper 4 uses 82. It needs its own
// branch because 82 + 4 would be 86, the value GetLensAtChuck reads. Any other stopper answers 0.
int32_t IsTraySensed(int32_t stopper) {
    if (stopper >= 1 && stopper <= 3)
        return Info(82 + stopper);
    if (stopper == 4)
        return Info(82);
    return 0;
}

int32_t GetLensAtChuck(void) {
    return Info(86);
}
int32_t GetLensProbeReading(void) {
    return Info(87);
}

// ---------------------------------------------------------------- motion

void VelocityMove(int32_t axis, double speed, double) {
    ExportedVoid("VelocityMove", [&](TCorvanRuntime& rt) {
        const int direction = std::fabs(speed) <= 1e-16 ? 0 : (speed > 0 ? 1 : 2);
        // A running velocity move is stopped before a new one starts. This happens before the axis
        // check, so a call with an invalid axis still ends the current move but starts none.
        if (direction == 0 || RequestStatus(rt.PlcView.load(), 42).Status == 1)
            SendRequest(rt, 42, 0);
        if (direction != 0 && axis >= 0 && axis < kAxisCount)
            SendRequest(rt, 42, axis, std::fabs(speed), "", direction);
    });
}

// Reports one axis only: if several have a velocity mode, the highest index wins, since later hits
// overwrite earlier ones. With none moving the answer is axis -1 and mode 0. Either pointer may be
// null.
void GetVelocityMoveStatus(int32_t* axis, int32_t* mode) {
    int32_t foundAxis = -1;
    int32_t foundMode = 0;
    for (int a = 0; a < kAxisCount; ++a) {
        const int32_t velocityMode = AxisInfo(a).VelocityMode;
        if (velocityMode != 0) {
            foundAxis = a;
            foundMode = velocityMode;
        }
    }
    if (axis)
        *axis = foundAxis;
    if (mode)
        *mode = foundMode;
}

void AbsoluteMove(int32_t axis, double position, double feed, double) {
    ExportedVoid("AbsoluteMove", [&](TCorvanRuntime& rt) {
        // A velocity move still active under code 42 is ended first, so that the positioning
        // request 45 does not follow while it is marked as running. IsMoveAxisActive watches the
        // status of 45.
        if (RequestStatus(rt.PlcView.load(), 42).Status == 1)
            SendRequest(rt, 42, 0);
        SendRequest(rt, 45, axis, position, "", 2, feed);
    });
}

double GetAxisPosition(int32_t axis) {
    const double position = AxisInfo(axis).IstPos;
    // Only the C axis is reduced to one turn; the others return the position as the PLC reports
    // it.
    return axis == laC ? ReduceToOneTurn(position) : position;
}

// Brings the PLC's reference point in line with the configured one, if needed, and then asks for
// homing. A return of 1 means the homing request was issued, not that the axis is home; IsAxisHome
// tells that. The call can block for a little over two seconds.
CorvanBool HomeAxis(int32_t axis) {
    return Exported<CorvanBool>("HomeAxis", 0, [&](TCorvanRuntime& rt) -> CorvanBool {
        // A copy taken once, so the whole wait compares against the same reference point even if a
        // setter changes the configuration meanwhile.
        const TCorvanServerValues server = rt.Server.Get();
        TBRStrg* plc = rt.PlcView.load();
        // Simulated motors and axes beyond laA skip the reference point transfer and go straight
        // to the homing request.
        if (axis >= 0 && axis <= laA && !server.FSimulateMotors[axis]) {
            const double reference = server.FAxesReferencePoints[axis];
            if (std::fabs(AxisInfo(plc, axis).RefPkt - reference) > 0.001) {
                SendRequest(rt, 41, axis, reference);
                const uint32_t start = TServerClock::GetTickCount();
                for (;;) {
                    if (plc != nullptr) {
                        // Both tables are read again on each pass because the exit test needs the
                        // request status and the axis data. Without these reads the loop would
                        // keep testing the values it started with.
                        plc->ReadRequestStatus();
                        plc->ReadAxesInfo();
                    }
                    const tBRAchsInfo info = AxisInfo(plc, axis);
                    // Three things must agree: request 41 is finished, the axis no longer counts
                    // as referenced, and the PLC holds the new point within 0.001. The cleared
                    // flag also keeps an old homed state from being taken for the result of the
                    // homing that follows.
                    if (RequestStatus(plc, 41).Status == 0 && !info.Referenziert &&
                        std::fabs(info.RefPkt - reference) <= 0.001)
                        break;
                    // Tested after the success check, so a pass that succeeds late still counts.
                    // On timeout the function leaves without sending the homing request, and the
                    // axis is not homed against a wrong reference point.
                    if (TServerClock::ElapsedSince(start) > 2000)
                        return 0;
                    TServerClock::Sleep(200);
                }
            }
        }
        // Here the axis number travels in the real parameter, hence the cast, while the first
        // parameter is fixed at 1. The result of the request is not examined.
        SendRequest(rt, 40, 1, static_cast<double>(axis));
        return 1;
    });
}

CorvanBool IsAxisHome(int32_t axis) {
    return Bool(AxisInfo(axis).Referenziert);
}
CorvanBool IsAxisAtHomeSwitch(int32_t axis) {
    return Bool(AxisInfo(axis).RefSchalter);
}
CorvanBool IsAxisAtLimit(int32_t) {
    return 0;
}
int32_t GetSpindleRPM(void) {
    return AxisInfo(0).Drehzahl;
}

}  // extern "C"

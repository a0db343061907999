/*
 * Answers questions about the machine from the PLC exchange's cached items. Small guarded readers
 * fetch one element, and the predicates compare it with fixed values or configured positions.
 * Without a PLC exchange the readers give zero, false or an empty record, so the predicates need
 * no null test of their own. The two Fresh readers first make the PLC exchange read the variable
 * again and then use the same cached reader.
 */
#include "server/runtime/CorvanMachineState.h"

#include <cmath>

#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

namespace {

bool Within(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// Stops at the first axis that is off by more than 0.01: 120.006 against 120.0 passes, 120.02 does
// not. A NaN fails too, because its comparison is false.
bool AxesAt(const TLogAxisValues& positions) {
    for (int a = 0; a < kAxisCount; ++a) {
        double position = AxisInfo(a).IstPos;
        // Only the measured position is reduced, so the configured one must already lie in the
        // range that ReduceToOneTurn returns.
        if (a == laC)
            position = ReduceToOneTurn(position);
        if (!Within(position, positions[a], 0.01))
            return false;
    }
    return true;
}

}  // namespace

tBRRequestStatus RequestStatus(int code) {
    return RequestStatus(Plc(), code);
}

tBRRequestStatus RequestStatus(TBRStrg* plc, int code) {
    if (plc == nullptr || code < 0 || code > 255)
        return {};
    return plc->BRRequestStatusItem()->GetRequestStatus(code);
}

int32_t Info(int index) {
    TBRStrg* plc = Plc();
    if (plc == nullptr || index < 0 || index >= plc->BRInfoItem()->Length())
        return 0;
    return plc->BRInfoItem()->Element(index);
}

int32_t FreshInfo(int index) {
    if (TBRStrg* plc = Plc())
        plc->ReadInfo();
    return Info(index);
}

bool Input(int index) {
    TBRStrg* plc = Plc();
    uint8_t value = 0;
    // The index is not checked here: a false result from GetElement reads as an input that is off.
    return plc != nullptr && plc->BRInputItem()->GetElement(index, &value, 1) && value != 0;
}

bool Output(int index) {
    TBRStrg* plc = Plc();
    uint8_t value = 0;
    return plc != nullptr && plc->BROutputItem()->GetElement(index, &value, 1) && value != 0;
}

double AnalogIn(int index) {
    TBRStrg* plc = Plc();
    if (plc == nullptr || index < 0 || index >= plc->BRAnalogInItem()->Length())
        return 0.0;
    return plc->BRAnalogInItem()->Element(index);
}

double FreshAnalogIn(int index) {
    if (TBRStrg* plc = Plc())
        plc->ReadAnalogInputs();
    return AnalogIn(index);
}

tBRAchsInfo AxisInfo(int axis) {
    return AxisInfo(Plc(), axis);
}

tBRAchsInfo AxisInfo(TBRStrg* plc, int axis) {
    if (plc == nullptr || axis < 0 || axis >= static_cast<int>(kBRAchsenInfoCount) ||
        axis >= plc->BRAchsenInfoItem()->Length())
        return {};
    return plc->BRAchsenInfoItem()->Record(axis);
}

bool AxesDataAvailable() {
    TBRStrg* plc = Plc();
    // The item must be known to exist and be connected before its records are read; after that,
    // one missing axis is enough to answer false.
    if (plc == nullptr || plc->BRAchsenInfoItem() == nullptr ||
        !plc->BRAchsenInfoItem()->Connected())
        return false;
    for (int a = 0; a < kAxisCount; ++a) {
        if (!AxisInfo(a).Vorhanden)
            return false;
    }
    return true;
}

bool StatusIs(int code, int32_t status, int32_t result) {
    // One copy serves both comparisons, so status and result come from the same read.
    const tBRRequestStatus s = RequestStatus(code);
    return s.Status == status && s.Result == result;
}

bool AxesHomed() {
    TBRStrg* plc = Plc();
    return plc != nullptr && plc->AllExistingAxesReferenced();
}

bool LoaderIsReset() {
    return false;
}

bool ProbesRaised() {
    return RequestStatus(65).Result == 0;
}

bool ProbesClosed() {
    return StatusIs(63, 0, 0);
}

bool AxesAtAutomationResetPosition() {
    return AxesAt(ServerConfiguration().Get().FAutomationResetPositions);
}

bool AxesAtResetPosition() {
    return AxesAt(ServerConfiguration().Get().FResetPositions);
}

bool LensClamped() {
    return StatusIs(56, 0, 0) &&
           (RequestStatus(61).Result == 1 || ServerConfiguration().Get().FEOB);
}

bool FrontDoorOpen() {
    return RequestStatus(52).Result == 0;
}

bool VacuumRunning() {
    return StatusIs(64, 1, 1);
}

bool ToolStoreOpen() {
    const tBRRequestStatus s = RequestStatus(54);
    return s.Status == 1 || s.Result == 1;
}

bool ToolStoreExtended() {
    return RequestStatus(62).Result != 0;
}

bool SpindleEmpty() {
    // Info gives 0 when it has nothing to read, so a missing PLC exchange never counts as an empty
    // spindle.
    return Info(51) == -1;
}

bool MotorsSimulated() {
    const TLogAxisSwitches simulated = ServerConfiguration().Get().FSimulateMotors;
    for (bool s : simulated) {
        if (s)
            return true;
    }
    return false;
}

bool UnloadLoadActive(bool startedOnly) {
    const tBRRequestStatus s = RequestStatus(119);
    // With Status 1 and Result 2 the answer is true for startedOnly and false otherwise.
    return startedOnly ? s.Status == 1 : (s.Status == 1 && s.Result == 0);
}

bool ToolChangeActive() {
    return RequestStatus(55).Status == 1;
}

}  // namespace Corvan

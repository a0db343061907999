/*
 * Runs a calibration wizard one step at a time and supplies the moves, tool changes and
 * measurements its steps are built from. The cycle's thread calls RunNextStep until the wizard
 * finishes, fails or is stopped; a stop from another thread only raises a flag that the steps and
 * the cycle look at. After a stop the cycle calls ParkAfterStop, once the running step has
 * returned. The busy flag marks work during which the cycle's Stop must leave the motion system
 * running.
 */
#include "src/cycles/wizards/NCalibrationWizard.h"

#include <memory>
#include <string>
#include <utility>

#include "src/cycles/NToolChanger.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMachineProbeData.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {

// How long a nested tool change may take, seconds.
constexpr int32_t kNestedToolChangeSeconds = 60;

// The server's commands that measure one tool (parameter: its position) and several tools
// (parameter: a mask, position p as bit 7 - p).
constexpr int32_t kMeasureOneTool = 9;
constexpr int32_t kMeasureTools = 10;
constexpr int32_t kToolPositions = 7;

}  // namespace

NCalibrationWizard::NCalibrationWizard(NCycleMachine* parts, int32_t wizardId)
    : mParts(parts), mWizardId(wizardId) {}

NCalibrationWizard::NCalibrationWizard(NCycleMachine* parts, int32_t wizardId, int32_t lastStep)
    : mParts(parts), mWizardId(wizardId), mLastStep(lastStep) {}

// The last step is derived from the table, so it replaces one given to the constructor. The log is
// kept as a pointer and must outlive the wizard's steps; with null, RunStep writes to the wizard's
// own log.
void NCalibrationWizard::SetSteps(std::vector<NWizardStep> rows, const NLogSource* log) {
    mSteps = NWizardSteps(std::move(rows));
    mLastStep = mSteps.GetLastStep();
    mStepLog = log;
}

void NCalibrationWizard::RunStep(int32_t step) {
    mSteps.Run(step, mStepLog != nullptr ? *mStepLog : mLog);
}

int32_t NCalibrationWizard::GetStepDuration(int32_t step) const {
    return mSteps.GetSeconds(step);
}

// Halts no motion itself. The cycle calls it before it stops the machine, so that a step whose
// move is aborted already finds the flag set.
void NCalibrationWizard::Stop() {
    mStopped.store(true);
}

// Puts the machine in order after a stop: first the tool store, then the probe. A failed wizard is
// left where it stands.
void NCalibrationWizard::ParkAfterStop() {
    if (HasFailed()) {
        return;
    }
    // A wizard stopped while the operator works at the open tool store (a manual tool change,
    // the store's calibrations) puts it back: an open store refuses every later start.
    NToolStorePart* store = mParts->GetToolStore();
    if (!store->IsRetractedAndClosed()) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing toolstore...");
        store->RetractAndClose();
    }
    if (mParts->GetProbingSystem()->IsProbeRaised()) {
        return;
    }
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    // The park target is the present position with only X replaced, so the other axes have nothing
    // to travel.
    NCS_AxisPosition park = coordinates->GetAxisPosition();
    park.mX = kParkX;
    // The lowered probe stands where the wizard put it with the checks off (at the chuck or the
    // pad, in contact by design), so the model would call the start itself a collision; the move
    // along X alone only draws the tips away.
    MoveAxesUnchecked(park, NCoordinateSystem::kMaskX, kParkSpeed);
    // The probe is raised only after the X move has drawn the tips away; raising it first would
    // swing it while it may still touch the chuck or the pad.
    mParts->GetProbingSystem()->RaiseProbe(true, false);
}

// The following step is set before the step runs, so the step can override it with SetNextStep.
// During step 4 the next is already 5; a step that calls LeaveRemote(3) and fails to leave makes
// it 3. The operator flag is cleared first for the same reason: a request made by the step
// survives until the cycle reads it.
void NCalibrationWizard::RunNextStep() {
    mWaitForOperator.store(false);
    const int32_t step = mNextStep;
    mStep.store(step);
    mNextStep = step + 1;
    RunStep(step);
}

// The last step is not counted: with mLastStep 3, the seconds of steps 0, 1 and 2 are added.
int32_t NCalibrationWizard::GetDuration() const {
    int32_t seconds = 0;
    for (int32_t step = 0; step < mLastStep; ++step) {
        seconds += GetStepDuration(step);
    }
    return seconds;
}

// The code is stored before the flag, so a thread that sees the failure also finds its code.
void NCalibrationWizard::Fail(int32_t errorCode) {
    mErrorCode.store(errorCode);
    mFailed.store(true);
}

bool NCalibrationWizard::MoveAxes(const NCS_AxisPosition& target, int32_t axisMask, double speed) {
    return mParts->GetCoordinateSystem()->MoveTo(target, speed, mParts->GetCollisionConfig(),
                                                 axisMask);
}

// Restores the detection to what it was before, on return and on an exception alike; if a step had
// already switched it off, it stays off.
bool NCalibrationWizard::MoveAxesUnchecked(const NCS_AxisPosition& target, int32_t axisMask,
                                           double speed) {
    CDS::NCollisionDetection* collision = mParts->GetCollisionDetection();
    const bool checking = collision->IsEnabled();
    collision->SetEnabled(false);
    try {
        const bool arrived = MoveAxes(target, axisMask, speed);
        collision->SetEnabled(checking);
        return arrived;
    } catch (...) {
        collision->SetEnabled(checking);
        throw;
    }
}

// The stop flag is read before each move and once more after the last, so true means that no stop
// was seen on the way. An empty list answers true unless the wizard is already stopped.
bool NCalibrationWizard::MoveThroughServicePositions(std::initializer_list<NServiceMove> moves) {
    for (const NServiceMove& move : moves) {
        if (IsStopped()) {
            return false;
        }
        MoveAxes(move.to, move.mask);
    }
    return !IsStopped();
}

bool NCalibrationWizard::MoveHome(int32_t axisMask, double speed) {
    return mParts->GetCoordinateSystem()->MoveToPresetPosition(
        0, speed, mParts->GetCollisionConfig(), axisMask);
}

void NCalibrationWizard::OpenChuckForOperator() {
    NLensClampPart* clamp = mParts->GetLensClamp();
    if (clamp->IsClosed()) {
        clamp->Open(false);
    }
    mParts->GetFrontDoor()->Open(true, false);
}

void NCalibrationWizard::SetCollisionDetection(bool enabled) {
    mParts->GetCollisionDetection()->SetEnabled(enabled);
}

// Only the hand controller's own exception leads to a retry; others pass on to the cycle. On false
// the caller should return from its step, since the next step is already set to the retry.
bool NCalibrationWizard::LeaveRemote(int32_t retryStep) {
    try {
        mParts->GetHandController()->DisableRemote(true);
    } catch (const NHandControllerExeception&) {
        SetNextStep(retryStep);
        return false;
    }
    return true;
}

// Runs a complete tool change inside a wizard step, on the machine the calibration cycle already
// holds. The answer is the index of the tool the spindle then reports, whether or not the change
// finished, so the caller has to compare it with the tool it wanted.
int32_t NCalibrationWizard::ChangeToolNested(const NTool* target) {
    SetBusy(true);
    try {
        NToolChanger changer(mParts, target, false);
        changer.StartWithoutMachine();
        changer.WaitUntilFinished(kNestedToolChangeSeconds);
        // A change that is not finished after the waiting time is stopped before the axes are
        // moved.
        if (changer.GetState() != NCycle::kFinished) {
            changer.Stop();
        }
        MoveAxes(mParts->GetCoordinateSystem()->GetPresetAxisPosition(0),
                 NCoordinateSystem::kMaskAll);
    } catch (...) {
        SetBusy(false);
        throw;
    }
    SetBusy(false);
    return mParts->GetSpindle()->GetInstalledToolIndex();
}

void NCalibrationWizard::SetOffset(const char* name, double value) {
    NDoubleParam* offset = mParts->GetCoordinateSystem()->GetOffset(name);
    if (offset == nullptr) {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "No offset named %s", name);
        return;
    }
    offset->SetValue(value);
}

// Tool 0 measures every used position, 1 to 7 measures that one, and anything else answers false
// before the machine is touched. The PLC does the measuring; afterwards its lengths and its tool
// number are taken over into the tool list and the spindle.
bool NCalibrationWizard::CalibrateToolLength(int32_t tool) {
    if (tool < 0 || tool > kToolPositions) {
        return false;
    }
    SetBusy(true);
    NFrontDoorPart* door = mParts->GetFrontDoor();
    const bool doorWasClosed = door->IsClosed();
    NListOfTools* tools = mParts->GetToolStore()->GetTools();

    int32_t command = kMeasureOneTool;
    int32_t parameter = tool;
    if (tool == 0) {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "Calibrating All Tool Lengths");
        command = kMeasureTools;
        parameter = 0;
        for (int32_t p = 1; p <= kToolPositions; ++p) {
            if (tools->IsPositionUsed(p)) {
                // Position 1 is the highest bit and position 7 the lowest: with tools at 1 and 3,
                // the mask is 64 + 16 = 80.
                parameter |= 1 << (kToolPositions - p);
            }
        }
    } else {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "Calibrating Tool #%d Length", tool);
    }

    if (!mParts->ExecuteAndWait(command, parameter, kToolLengthPolls * kToolLengthPollMs)) {
        // The failure is recorded before the pause and the throw, so the screens can already see
        // the error while the step is still waiting.
        Fail(kToolNotPicked);
        NUtils::NClock::Sleep(kToolLengthFailurePauseMs);
        SetBusy(false);
        throw NException(kToolNotPicked, std::string());
    }

    for (int32_t p = 1; p <= kToolPositions; ++p) {
        if (tool == 0 ? tools->IsPositionUsed(p) : p == tool) {
            NLog::Write(mLog, NLogCategory::Params, 4, "PLC Tool #%d = %0.3f mm", p,
                        mParts->GetPlcToolLength(p));
            UpdateInternalToolLength(p);
        }
    }

    NSpindlePart* spindle = mParts->GetSpindle();
    // The PLC may have changed tools while measuring, so the spindle's record follows the PLC's
    // number. A number outside 1 to 7 leaves the spindle recorded as empty.
    const int32_t inSpindle = mParts->GetPlcToolNumber();
    if (inSpindle >= 1 && inSpindle <= kToolPositions) {
        spindle->SetInstalledTool(tools->GetToolAtPosition(inSpindle), true);
    } else {
        spindle->SetInstalledTool(nullptr, true);
        NLog::Write(mLog, NLogCategory::Cycle, 1, "PLC tool change error");
    }

    // The door is closed again only if it was closed at the start; a door the operator had open
    // stays open.
    if (doorWasClosed && !door->IsClosed()) {
        door->Close(true, false);
    }
    SetBusy(false);
    return true;
}

void NCalibrationWizard::UpdateInternalToolLength(int32_t tool) {
    NTool* installed = mParts->GetToolStore()->GetTools()->GetToolAtPosition(tool);
    if (installed != nullptr) {
        NLog::Write(mLog, NLogCategory::Params, 4, "Original Internal Tool length #%d = %0.3fmm",
                    tool, installed->GetLength());
    }
    const double plcLength = mParts->GetPlcToolLength(tool);
    // A PLC length of 0 counts as not measured, and the tool keeps its old length.
    if (plcLength == 0.0 || installed == nullptr) {
        return;
    }
    // The internal length is the sensor's Z position less the PLC's length: with the sensor at 200
    // and a PLC length of 80, it becomes 120.
    const double length = mParts->GetCoordinateSystem()->GetToolSensorZPosition() - plcLength;
    installed->mLength.SetValue(length);
    NLog::Write(mLog, NLogCategory::Params, 4, "New Internal Tool length #%d = %0.3fmm", tool,
                length);
}

// Moves both probes from start to end in one G-code program, then looks for a jump in each probe's
// recorded data. The lower probe supplies the front point and the upper probe the back point. If
// the program does not run to its end, the edge is returned as constructed, without any data being
// read.
NCalibrationWizard::NProbedEdge NCalibrationWizard::ProbeEdge(
    const NCS_AxisPosition& start, const NCS_AxisPosition& end, double feed, int32_t probeSetting,
    double jumpThreshold, double probeHeight, bool endWithM207, bool searchFromEnd) {
    NProbesPart* probing = mParts->GetProbingSystem();
    if (mUseProbeSettingsEx) {
        probing->SetProbeSettingsEx(0, probeSetting, true);
    } else {
        probing->SetProbeSettings(0, probeSetting);
    }
    NCS_AxisPosition approach = start;
    // The approach point lies 3 mm from the start along X: for a start at X 50 it is 47. The
    // program goes there and back slowly before the measuring move, except in the C axis wizard.
    approach.mX = start.mX - 3.0;
    const NCS_ProbePosition clear(100.0, 0.0, probeHeight, 0.0, 0.0);

    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    BnrGCodeGenerator program(coordinates, mParts->GetCollisionConfig());
    program.WriteSpeed(0.0);
    program.WriteProbeMove(250.0, clear, true);
    program.WriteM206();
    program.WriteAxisMove(250.0, start, true);
    program.WriteM210();
    if (GetWizardId() != kCAxisWizardId) {
        program.WriteAxisMove(10.0, approach, true);
        program.WriteAxisMove(10.0, start, true);
    }
    program.WriteM204();
    // This is the only move at the caller's feed, and it stands between M204 and M205; the moves
    // to and from the clear position stay outside them.
    program.WriteAxisMove(feed, end, true);
    program.WriteM205();
    program.WriteProbeMove(250.0, clear, true);
    endWithM207 ? program.WriteM207() : program.WriteM208();
    program.Close();

    NProbedEdge edge;
    const int32_t result = mParts->GetMotionBoard()->ExecuteGCodeFile(program, true);
    if (result != NMotionResult::kReached) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "GCode execution didn't succeed");
        return edge;
    }

    // The flag that chose the probe settings above also tells the reader how to take the data, so
    // it must not change in between.
    const BnrRawProbeData raw(mUseProbeSettingsEx, true);
    const std::unique_ptr<NMachineProbeData> lower =
        raw.ToMachineProbeData(*coordinates, probing->GetLowerProbe(), probeHeight);
    const std::unique_ptr<NMachineProbeData> upper =
        raw.ToMachineProbeData(*coordinates, probing->GetUpperProbe(), probeHeight);
    const std::string temp = NMachineFolders::GetTempFolder();
    lower->WriteCsv(temp + "frontData.csv");
    upper->WriteCsv(temp + "backData.csv");
    // The jump's point and its index are searched with the same threshold and direction, so that
    // found speaks of the same jumps as front and back.
    edge.back = upper->FindJump(jumpThreshold, searchFromEnd);
    edge.front = lower->FindJump(jumpThreshold, searchFromEnd);
    // Found when both probes jumped. A jump's point can read exactly 0 (the upper tip landing on
    // the face the probe was zeroed on), so its value cannot tell a missing jump.
    edge.found = upper->FindJumpIndex(jumpThreshold, searchFromEnd) >= 0 &&
                 lower->FindJumpIndex(jumpThreshold, searchFromEnd) >= 0;
    return edge;
}

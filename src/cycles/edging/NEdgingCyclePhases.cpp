// The edging cycle's body: the phase loop with its questions and pauses, the runs of probing,
// tool-change and cutting phases, the NC-program runs and the guards of unattended loading.

#include <memory>
#include <string>

#include "src/cycles/NToolChanger.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/edging/NProbeDataCheck.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineProbeData.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"

namespace {

constexpr double kSafeRaiseX = 280.0;
constexpr double kSafeX = 200.0;
constexpr double kSlowSpeed = 100.0;
constexpr double kFastSpeed = 250.0;
constexpr uint32_t kMoveEndMs = 10000;
// The two groove types are compared one by one, whereas the safety bevel types below are the ends
// of an inclusive range, 23 to 26.
constexpr int32_t kGroovingPhase = 15;
constexpr int32_t kLastGroovingPhase = 16;
constexpr int32_t kFirstSafetyBevelPhase = 23;
constexpr int32_t kLastSafetyBevelPhase = 26;
// Compared with a phase's GetMode, not with its type; the type has its own constant,
// kDrillingPhase.
constexpr int32_t kDrillingPhaseMode = 2;
// The smallest error number the server reports as its own; below it a PLC failure counts as 4.
constexpr int32_t kServerErrorBase = 100;
// A program that the generator should have written but never will.
constexpr int32_t kProgramMissing = NToolPathGCodeGenerator::kProgramNotWritten;

}  // namespace

std::unique_ptr<NCycle> NEdgingCycle::MakeToolChanger() {
    // No new tool: the changer only puts the spindle's tool away, checking that it left the
    // clamp; its errors reach this cycle.
    return std::make_unique<NToolChanger>(GetParts(), nullptr, true, this);
}

// ---------------------------------------------------------------------------- the loop

void NEdgingCycle::RunCycle() {
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Executing Phases");
    // The number of phases is fetched once and bounds the loop. The phases themselves need not be
    // ready yet, so each pass waits for its own.
    const int32_t count = mToolPath->WaitForPhaseCount(true);
    for (int32_t i = 0; i < count && !IsStopping() && GetState() == kRunning; ++i) {
        const uint32_t waitStart = GetMilliseconds();
        bool waited = false;
        // Waits until the generator has passed phase i. A stop or a planning error also ends the
        // wait, and the short timeout of each round lets both be noticed without any progress from
        // the generator.
        while (!IsStopping() && !mToolPath->HasError() && !mGCodeGenerator->IsPhasePassed(i)) {
            // A generator that failed or finished before this phase will not pass it; the
            // phase's run then finds no program and reports it.
            if (mGCodeGenerator->HasError() || mGCodeGenerator->IsFinished()) {
                break;
            }
            mGCodeGenerator->WaitForProgress(kPhasePollMs);
            waited = true;
        }
        if (waited) {
            // The machine stood idle until the phase was planned and its program written.
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 6, "Waited %u ms for phase %d",
                        static_cast<unsigned>(GetElapsedMilliseconds(waitStart)),
                        static_cast<int>(i));
        }
        // A planning error is turned into a stop, so the rest of this pass is skipped and the loop
        // condition ends the loop. The error itself is reported after the loop.
        if (mToolPath->HasError()) {
            SetStopFlag(true);
        }
        // This shared pointer keeps the phase alive for the whole pass, even if the current phase
        // is replaced meanwhile. It stays null when the cycle is stopping.
        std::shared_ptr<const NPhaseToolPath> phase;
        if (!IsStopping()) {
            phase = mToolPath->FindPhaseToolPath(i);
            if (phase == nullptr) {
                SetStopFlag(true);
            }
        }
        // Also called with null, so that the screens do not go on seeing the previous phase after
        // a stop.
        SetCurrentPhase(phase);
        // Null here means that a stop was already under way or was set just above, so the loop
        // condition ends the loop next, without the probe check at the end of the pass.
        if (phase == nullptr) {
            continue;
        }
        if (!IsStopping() && GetState() == kRunning && phase->NeedsConfirmation()) {
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Question for User");
            WaitForOperator(kQuestionEvent);
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Question Confirmed");
            const int32_t type = phase->GetPhaseType();
            // Of the phases that ask a question, just these two types release the planning
            // afterwards. For the others the answer only lets this loop go on.
            if (type == kVerifySafetyBevelPhase || type == kVerifyDrillingPhase) {
                ContinuePhaseAfterWait();
            }
        }
        // The state is tested again because a stop may have come while the question was open; the
        // phase must not run then. A phase may ask without running, or run without asking.
        if (!IsStopping() && GetState() == kRunning && phase->NeedsExecution()) {
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Executing %s",
                        phase->GetName().c_str());
            RunPhase(*phase, i);
            // The end is noted only for a clean run. A phase cut short by a stop or an error stays
            // recorded as started but not ended.
            if (!IsStopping() && !IsInError() && GetState() == kRunning) {
                NotePhaseEnded();
            }
        }
        // Reached for each phase that was found, even one that was not executed or was skipped by
        // the guards, so that the next phase does not begin with a lowered probe.
        RaiseProbeAfterPhase();
    }
    // The generator is stopped before the operator is told, so it writes no further programs for a
    // failed plan while the cycle waits.
    if (mToolPath->HasError()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Toolpath Error!");
        mGCodeGenerator->Stop();
        WaitForOperator(kToolPathErrorEvent);
    }
}

void NEdgingCycle::ContinuePhaseAfterWait() {
    mToolPath->ContinuePhase();
}

// Dispatches by phase type. Only the default branch, the cutting phases, passes through
// MayExecutePhase, so probing, pauses and tool changes still take place when a cut is refused.
void NEdgingCycle::RunPhase(const NPhaseToolPath& phase, int32_t phaseIndex) {
    switch (phase.GetPhaseType()) {
        case kInitialProbingPhase:
        case kProbingPhase:
            ExecuteProbingPhase(phase, phaseIndex);
            break;
        case kPausingPhase:
            // The order matters: the planning is let go only after the operator's wait has ended.
            WaitForOperator(kPauseEvent);
            ContinuePhaseAfterWait();
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "OK - Pause complete");
            break;
        case kToolChangePhase:
            ExecuteToolChangePhase(phase.GetTool(), phaseIndex, false);
            break;
        default:
            if (MayExecutePhase()) {
                ExecuteCuttingPhase(phase, phaseIndex);
            }
            break;
    }
}

void NEdgingCycle::RaiseProbeAfterPhase() {
    // Where the probe is, is known once a stop under way has reached the machine.
    WaitForStopDelivered();
    NProbesPart* probing = GetParts()->GetProbingSystem();
    // In an error state nothing is moved and the probe stays where it is.
    if (IsInError() || probing->IsProbeRaised()) {
        return;
    }
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 2,
                "The probe was not raised at the end of the phase");
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Opening probe tips");
    // The sequence is fixed: the tips open first, then X travels to 280 at the slow speed, and
    // only there is the probe raised. Raising it earlier would do so at whatever X position the
    // phase ended.
    probing->OpenProbe(true, false);
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Move to safe probe raise position");
    MoveAxis(1, kSafeRaiseX, kSlowSpeed);
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Raising probe");
    probing->RaiseProbe(true, false);
}

// A refusal is not an error: the phase is logged and left out, and the loop goes on with the next
// one. With the thin safety bevel flag set, a phase of type 25 is refused in start mode 1 but cut
// in mode 0, where the operator stands at the machine.
bool NEdgingCycle::MayExecutePhase() const {
    const std::shared_ptr<const NPhaseToolPath> phase = GetCurrentPhase();
    if (mStartMode == kFromScreen || phase == nullptr) {
        return true;
    }
    const int32_t type = phase->GetPhaseType();
    if ((type == kGroovingPhase || type == kLastGroovingPhase) && mThinGrooveEdge.load()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 4,
                    "Stopped Executing Groove Phase: Exceeded Thin Groove Edge");
        return false;
    }
    if (type >= kFirstSafetyBevelPhase && type <= kLastSafetyBevelPhase &&
        mThinSafetyBevelEdge.load()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 4,
                    "Stopped Executing Safety Beveling Phase: Exceeded Thin Safety Bevel Edge");
        return false;
    }
    if (type == kDrillingPhase && GetCurrentPhaseKind() == kDrillingPhase) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 4,
                    "Stopped Executing Drilling Phase: Lens Too Thick");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------- programs

BnrGCodeGenerator* NEdgingCycle::WaitForProgram(int32_t phaseIndex) {
    NToolPathGCodeGenerator* generator = mGCodeGenerator.get();
    const uint32_t waitStart = GetMilliseconds();
    bool waited = false;
    // The program is looked for before the generator's state. If the generator failed on phase 7
    // while the program of phase 5 is already there, phase 5 still gets its program and the
    // failure surfaces only at phase 7.
    while (!IsStopping() && !generator->HasProgram(phaseIndex)) {
        // A generator that failed or ended writes nothing more: waiting on would never end.
        if (generator->HasError() || generator->IsFinished()) {
            break;
        }
        generator->WaitForProgress(kPhasePollMs);
        waited = true;
    }
    if (waited) {
        // The machine stood idle for want of a program.
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 6, "Waited %u ms for the program of phase %d",
                    static_cast<unsigned>(GetElapsedMilliseconds(waitStart)),
                    static_cast<int>(phaseIndex));
    }
    // A stop answers null without raising an error, so callers can simply return on null.
    if (IsStopping()) {
        return nullptr;
    }
    // Only a failure on this very phase carries the generator's own code. If it failed on another
    // phase and this program is absent, the check below reports kProgramMissing instead.
    if (generator->HasError() && generator->GetErrorPhase() == phaseIndex) {
        RecoverableError(generator->GetErrorCode());
        return nullptr;
    }
    BnrGCodeGenerator* program = generator->GetProgram(phaseIndex);
    if (program == nullptr) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "No program for phase %d",
                    static_cast<int>(phaseIndex));
        RecoverableError(kProgramMissing);
        return nullptr;
    }
    if (program->HasError()) {
        // Its file was not written: nothing to run, and the operator may try again.
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "The program %s was not written",
                    program->GetProgramName().c_str());
        // A full disk gets its own number, so the operator can tell it from other write failures.
        RecoverableError(program->IsDiskFull() ? NToolPathGCodeGenerator::kNcFolderFull
                                               : kProgramMissing);
        return nullptr;
    }
    return program;
}

int32_t NEdgingCycle::RunProgram(const BnrGCodeGenerator& program) {
    NCycleMotion* motion = GetParts()->GetMotionBoard();
    const int32_t result = motion->ExecuteGCodeFile(program, true);
    if (result == NMotionResult::kReached) {
        return result;
    }
    // Raised whether or not a stop is under way, unlike the block below, which stays quiet while
    // the cycle is stopping or when the result itself is kStopped.
    if (result == NMotionResult::kFailed) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "PLC error(s) have occured");
        UnrecoverableError(kPlcErrors);
    }
    if (!IsStopping() && result != NMotionResult::kStopped) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1,
                    "GCode execution didn't succeed. Error = %d", static_cast<int>(result));
        // The motion result itself serves as the error number here.
        UnrecoverableError(result);
    } else if (motion->IsStopping()) {
        NUtils::NClock::Sleep(100);
    }
    return result;
}

// ---------------------------------------------------------------------------- cutting

void NEdgingCycle::ExecuteCuttingPhase(const NPhaseToolPath& phase, int32_t phaseIndex) {
    NCycleMachine* machine = GetParts();
    // Both guards come before the wait for the program, so a cut that cannot take place is
    // reported at once. The lowered probe is an unrecoverable error, the open door a recoverable
    // one.
    if (machine->GetProbingSystem()->IsProbeLowered()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Can't cut: the probe is lowered");
        UnrecoverableError(kProbeLowered);
        return;
    }
    if (mStartMode != kFromScreen && machine->IsAutomationDoorOpen()) {
        // Unattended, an uncut lens would go back to the tray as if it were done.
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Can't cut: automation door is open");
        RecoverableError(kAutomationDoorOpen);
        return;
    }
    const BnrGCodeGenerator* program = WaitForProgram(phaseIndex);
    if (program == nullptr) {
        return;
    }
    // Switched on only once the program is at hand, so mister and air do not run during a long
    // wait for the generator.
    SetCoolant(&phase);
    NotePhaseStarted(phase);
    const int32_t result = RunProgram(*program);
    if (result != NMotionResult::kReached && !IsStopping() && result != NMotionResult::kStopped) {
        return;
    }
    SetCoolant(nullptr);
    // A normal cut ends here. What follows is the retreat after a stop, needed because the program
    // may have been broken off anywhere along its path.
    if (!IsStopping()) {
        return;
    }
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Moving to safe position after stop");
    NAxis* x = machine->GetAxis('X');
    const NTool* tool = machine->GetToolStore()->GetTools()->GetToolAtPosition(phase.GetTool());
    // A missing tool entry counts like an undefined one, so a roughing phase without a known tool
    // takes the more careful retreat with Z first.
    const bool undefinedRoughingTool =
        phase.GetPhaseType() == kRoughingPhase && (tool == nullptr || !tool->IsDefined());
    // In these cases Z (mask 4) goes to 0 and is waited for before X (mask 1) moves. Otherwise
    // both axes could travel at once while the tool is still at the lens. The wait is limited to
    // kMoveEndMs.
    if (phase.GetMode() == kDrillingPhaseMode || undefinedRoughingTool) {
        MoveAxis(4, 0.0, kSlowSpeed);
        machine->GetAxis('Z')->WaitForMoveDone(kMoveEndMs);
    }
    MoveAxis(1, kSafeX, kFastSpeed);
    x->WaitForMoveDone(kMoveEndMs);
}

// ---------------------------------------------------------------------------- tool change

void NEdgingCycle::ExecuteToolChangePhase(int32_t tool, int32_t phaseIndex, bool noMove) {
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning spindle off");
    // The spindle is turned off before TakeTool, which exchanges the tool in it.
    SpindleOff();
    if (!TakeTool(tool)) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Unable to take the tool");
        return;
    }
    // With noMove the phase ends once the tool is in the spindle, and its program is neither
    // awaited nor run.
    if (IsStopping() || noMove) {
        return;
    }
    // Asked for only after the tool change, so the generator can go on writing while the changer
    // works.
    const BnrGCodeGenerator* program = WaitForProgram(phaseIndex);
    if (program == nullptr) {
        return;
    }
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Moving to pre-edging position");
    RunProgram(*program);
}

// ---------------------------------------------------------------------------- probing

void NEdgingCycle::ExecuteProbingPhase(const NPhaseToolPath& phase, int32_t phaseIndex) {
    NCycleMachine* machine = GetParts();
    NProbesPart* probing = machine->GetProbingSystem();
    // Only the presence of the program is checked here; RunGCodeFile fetches it again by its
    // index.
    if (WaitForProgram(phaseIndex) == nullptr) {
        return;
    }
    probing->SetProbeSettings(0, probing->GetProbeReadDelay());
    SetCoolant(&phase);
    if (IsStopping()) {
        return;
    }
    BnrEventListener listener(BnrCommand::kRunNCProgram);
    NotePhaseStarted(phase);
    try {
        // Returns as soon as the probes report the end of probing, while the program may still be
        // running. The listener is then still registered and WaitForGCodeFile takes over from
        // there.
        RunGCodeFile(phaseIndex, listener);
        if (IsStopping() || IsInError()) {
            // RunGCodeFile has removed the listener on its own stop and error paths, but a stop
            // arriving just after it returned finds it still registered. It must be gone before
            // this stack frame ends.
            machine->RemoveEventListener(&listener);
            return;
        }
        std::unique_ptr<NMachineProbeData> front;
        std::unique_ptr<NMachineProbeData> back;
        ReadProbeData(front, back);
        // Sent to the planning before the rest of the program is awaited, so the planning can use
        // the measurements while the machine finishes its moves.
        NProbeDataCheck::CheckAndSend(*front, *back, phase, probing->GetClosedDifference(),
                                      probing->GetTipOffset(), *mToolPath, mEdgingLog);
        WaitForGCodeFile(phaseIndex, listener);
    } catch (...) {
        // The listener lives on this stack; the server must not report into it afterwards.
        machine->RemoveEventListener(&listener);
        throw;
    }
    if (!IsStopping()) {
        SetCoolant(nullptr);
        SetClampHeightForLens();
    }
}

void NEdgingCycle::ReadProbeData(std::unique_ptr<NMachineProbeData>& front,
                                 std::unique_ptr<NMachineProbeData>& back) {
    const BnrRawProbeData raw(false, true);
    MakeProbeRecords(raw, front, back);
}

void NEdgingCycle::MakeProbeRecords(const BnrRawProbeData& raw,
                                    std::unique_ptr<NMachineProbeData>& front,
                                    std::unique_ptr<NMachineProbeData>& back) {
    NCycleMachine* machine = GetParts();
    NProbesPart* probing = machine->GetProbingSystem();
    const NCoordinateSystem& cs = *machine->GetCoordinateSystem();
    // Both records come from the same raw data and share one height offset; only the probe
    // differs. Exchanging the two probes would swap the lens sides.
    front = raw.ToMachineProbeData(cs, probing->GetLowerProbe(), mProbeHeightOffset);
    back = raw.ToMachineProbeData(cs, probing->GetUpperProbe(), mProbeHeightOffset);
}

void NEdgingCycle::AddLoopToStatistics(const BnrRawProbeData& raw, NMachineProbeData& front,
                                       NMachineProbeData& back) {
    mStatistics.AddLoop(raw, front, back);
    // The count is copied into an atomic field, so a screen can read it from its own thread.
    mStatisticsCount.store(mStatistics.GetCount());
}

namespace {

// The listener's error as the cycle's number: the server's own numbers as they are, anything
// below them as a PLC failure.
int32_t ListenerError(const BnrEventListener& listener) {
    // For example, 57 becomes 4, while 100 and 6302 stay as they are.
    const int32_t number = listener.GetErrorNumber();
    return number >= kServerErrorBase ? number : 4;
}

}  // namespace

void NEdgingCycle::RunGCodeFile(int32_t phaseIndex, BnrEventListener& listener) {
    NCycleMachine* machine = GetParts();
    const BnrGCodeGenerator* program = mGCodeGenerator->GetProgram(phaseIndex);
    // Callers have already made sure of the program through WaitForProgram; the empty name only
    // avoids using a null pointer.
    const std::string name = program != nullptr ? program->GetProgramName() : std::string();
    NLog::Write(mEdgingLog, NLogCategory::Sys, 4, "Start executing GCode file %s", name.c_str());
    // Registered before the command goes out: a quick answer must find its listener.
    machine->AddEventListener(&listener);
    // A stop asked for meanwhile keeps the program from being sent (the wait below then ends at
    // once on the stop).
    int32_t queued = 0;
    // The variable stays 0 both when the command was accepted and when a stop kept it from being
    // sent. Any other value is a refusal, for which the wait below is skipped.
    StartUnlessStopping(
        [&] { queued = machine->ExecuteCommand(BnrCommand::kRunNCProgram, 0, name.c_str()); });
    // A probing program ends its recording before it ends; a program without one (or a server
    // that never reports it) still ends the wait when the command completes.
    while (queued == 0 && !listener.IsProbingFinished() && !listener.IsFinished() &&
           !IsStopping()) {
        NUtils::NClock::Sleep(kListenerPollMs);
    }
    // Tested before the failure, so a program broken off by a stop is not reported as an error.
    if (IsStopping()) {
        NLog::Write(mEdgingLog, NLogCategory::Sys, 4,
                    "GCode file %s execution aborted (request from user)", name.c_str());
        machine->RemoveEventListener(&listener);
        WaitForStopDelivered();
        NUtils::NClock::Sleep(1000);
        return;
    }
    if (queued != 0 || listener.HasFailed()) {
        // A refused command is raised as 4 whatever its value, while the log line below keeps the
        // original. A refusal of 12 is logged as 12 and raised as 4.
        const int32_t number = queued != 0 ? 4 : ListenerError(listener);
        NLog::Write(mEdgingLog, NLogCategory::Sys, 1, "Error executing GCode file: %s",
                    name.c_str());
        NLog::Write(mEdgingLog, NLogCategory::Sys, 1, "Error code = %d <%s>",
                    static_cast<int>(queued != 0 ? queued : listener.GetErrorNumber()),
                    listener.GetErrorText().c_str());
        machine->RemoveEventListener(&listener);
        UnrecoverableError(number);
    }
}

void NEdgingCycle::WaitForGCodeFile(int32_t phaseIndex, BnrEventListener& listener) {
    NCycleMachine* machine = GetParts();
    const BnrGCodeGenerator* program = mGCodeGenerator->GetProgram(phaseIndex);
    const std::string name = program != nullptr ? program->GetProgramName() : std::string();
    // Falls through at once if the program ended together with its probing.
    while (!listener.IsFinished() && !IsStopping()) {
        NUtils::NClock::Sleep(kListenerPollMs);
    }
    // Removed before the outcome is sorted out, so no path leaves it registered. The object
    // belongs to the caller and can still be read below.
    machine->RemoveEventListener(&listener);
    if (IsStopping()) {
        NLog::Write(mEdgingLog, NLogCategory::Sys, 4,
                    "GCode file %s execution aborted (request from user)", name.c_str());
        WaitForStopDelivered();
        // A failure can still come after the probing has ended, for instance in the closing moves,
        // so the listener is checked here again although RunGCodeFile returned without an error.
        NUtils::NClock::Sleep(1000);
    } else if (listener.HasFailed()) {
        NLog::Write(mEdgingLog, NLogCategory::Sys, 1, "Error executing GCode file: %s",
                    name.c_str());
        NLog::Write(mEdgingLog, NLogCategory::Sys, 1, "Error code = %d <%s>",
                    static_cast<int>(listener.GetErrorNumber()), listener.GetErrorText().c_str());
        UnrecoverableError(ListenerError(listener));
    } else {
        NLog::Write(mEdgingLog, NLogCategory::Sys, 4, "GCode file %s successfully executed",
                    name.c_str());
    }
}

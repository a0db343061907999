/*
 * Runs one machine cycle on its own thread and turns whatever its steps throw into error states
 * for the observers. Execute() checks and locks the machine, then has mCycle prepare, run and end,
 * and finally unlocks the machine. Stop() and AbruptStop() raise mStop and halt the motion; the
 * steps look at the flag between their actions. Because a stop can still be on its way to the
 * motion when the body reacts, stops are counted while under way and EndCycle() waits for them
 * before it moves the axes.
 */
#include "src/cycles/NCycle.h"

#include "src/cycles/NCycleException.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {

// The motion waits up to 20 s for the PLC's answer to a stop; the body waits a little longer.
constexpr uint32_t kStopDeliveryLimitMs = 25000;
constexpr uint32_t kStopDeliveryPollMs = 10;

// Counts a stop as under way for as long as it lives.
class StopUnderWay {
public:
    // A count rather than a flag, so overlapping stops are all waited for. The destructor lowers
    // it on early returns and exceptions too.
    explicit StopUnderWay(std::atomic<int32_t>& count) : mCount(count) { ++mCount; }
    ~StopUnderWay() { --mCount; }
    StopUnderWay(const StopUnderWay&) = delete;
    StopUnderWay& operator=(const StopUnderWay&) = delete;

private:
    std::atomic<int32_t>& mCount;
};

}  // namespace

// Sets the ready state directly, not through SetState(), so no observer is told. The cycle passed
// in supplies the three steps that Execute() calls.
NCycle::NCycle(NCycleMachine* parts, NCycle* cycle)
    : NThread(2, "Cycle"), mCycle(cycle), mParts(parts) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "NCycle()");
    mState.store(0);
    mState.store(kReady);
}

NCycle::~NCycle() {
    // Never leave the frame running over a destroyed object.
    WaitForEnd();
    // Cleared only after the wait, because Execute() uses both pointers until its end.
    mCycle = nullptr;
    mParts = nullptr;
}

// Works only from the ready state, so a running or finished cycle is not started again. The flag
// is cleared before the thread resumes; a stop that arrives after that is seen by Execute().
void NCycle::Start() {
    if (mState.load() != kReady) {
        NLog::Write(mLog, NLogCategory::Cycle, 2, "can't start: cycle not ready");
        return;
    }
    mStop.store(false);
    Resume();
}

// Skips the readiness check, the lock and the door opening at the end. The parts are still used
// for lights and motion. The flag is set first so that the thread finds it.
void NCycle::StartWithoutMachine() {
    mWithoutMachine.store(true);
    Start();
}

// Raises the flag even when the cycle is in error, but then leaves the motion alone. AbruptStop()
// in that case does not touch the flag either.
void NCycle::Stop() {
    NLog::Write(mLog, NLogCategory::Cycle, 7, "Cycle Stopping");
    // Under way before the body can see the flag.
    const StopUnderWay underWay(mStopsUnderWay);
    SetStopFlag(true);
    if (IsInError()) {
        NLog::Write(mLog, NLogCategory::Cycle, 2, "Stopping a cycle in error is not allowed.");
        return;
    }
    StopMotion();
}

void NCycle::AbruptStop() {
    if (IsInError()) {
        NLog::Write(mLog, NLogCategory::Cycle, 2, "Stopping a cycle in error is not allowed.");
        return;
    }
    NLog::Write(mLog, NLogCategory::Cycle, 7, "Cycle Abruptly Stopping");
    const StopUnderWay underWay(mStopsUnderWay);
    SetStopFlag(true);
    StopMotion();
}

// Shares its lock with StartUnlessStopping(). Either the start is complete before the flag rises,
// and the StopMotion() that follows can halt it, or the flag is first and the start does not
// happen.
void NCycle::SetStopFlag(bool stop) {
    std::lock_guard<std::mutex> guard(mStartLock);
    mStop.store(stop);
}

// True when start was run. It runs with the lock held, so it must be brief and must not call
// Stop() or SetStopFlag() itself, which would wait on the same mutex.
bool NCycle::StartUnlessStopping(const std::function<void()>& start) {
    std::lock_guard<std::mutex> guard(mStartLock);
    if (mStop.load()) {
        return false;
    }
    start();
    return true;
}

// Returns when no stop is under way or after about 25 s, that is 2500 polls of 10 ms, without
// telling which.
void NCycle::WaitForStopDelivered() const {
    for (uint32_t waited = 0; mStopsUnderWay.load() > 0 && waited < kStopDeliveryLimitMs;
         waited += kStopDeliveryPollMs) {
        NUtils::NClock::Sleep(kStopDeliveryPollMs);
    }
}

void NCycle::StopMotion() {
    if (!mKeepMotionOnStop.load() && mParts != nullptr) {
        mParts->GetMotionBoard()->Stop();
    }
}

// The number is stored before the state changes, so an observer told of the error can already read
// it.
void NCycle::RecoverableError(int32_t number) {
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Recoverable error num: %d", number);
    mCycleErrorCode.store(number);
    SetState(kRecoverableError);
}

void NCycle::UnrecoverableError(int32_t number) {
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Unrecoverable error num: %d", number);
    mMachineErrorCode.store(number);
    ErrorLights();
    SetState(kUnrecoverableError);
}

// Stores the state before notifying. Both kinds of error reach the observers as one hint,
// kErrorHint; other states are their own hint.
void NCycle::SetState(int32_t state) {
    mState.store(state);
    const NHint hint =
        state == kUnrecoverableError || state == kRecoverableError ? kErrorHint : state;
    SetChanged(true, hint);
    NotifyObservers(this, hint);
}

// Looks once a second and returns silently when the time is up. A refused start keeps its error
// state, so for it the wait lasts the full time.
void NCycle::WaitUntilFinished(int32_t seconds) const {
    for (int32_t i = 0; i < seconds && mState.load() != kFinished; ++i) {
        NUtils::NClock::Sleep(1000);
    }
}

void NCycle::Lights(int32_t light, bool blinking) {
    NLightsPart* lights = mParts->GetTowerLights();
    lights->SetAll(false, false);
    lights->SetLight(light, true, blinking);
}

void NCycle::ErrorLights() {
    Lights(NLightsPart::RED, true);
}

void NCycle::SpindleOff() {
    NSpindlePart* spindle = mParts->GetSpindle();
    if (!spindle->IsOff()) {
        spindle->TurnOff();
    }
}

void NCycle::EnableCollisionDetection() {
    mParts->GetCollisionDetection()->SetEnabled(true);
}

// Runs a step and records what it throws: an NCycleException as recoverable, another NException as
// unrecoverable with its number, anything else as kUnknownError. The caller learns of it through
// the error state, not a return value.
template <typename F>
void NCycle::Guarded(F step, bool spindleOffOnError) {
    // The spindle is stopped before anything else is reported; a failure to stop it must not
    // hide the error that brought us here.
    const auto spindleOff = [this, spindleOffOnError] {
        if (spindleOffOnError) {
            try {
                SpindleOff();
            } catch (...) {
                NLog::Write(mLog, NLogCategory::Cycle, 1, "Turning spindle off failed");
            }
        }
    };
    try {
        step();
    } catch (const NCycleException& e) {
        spindleOff();
        ErrorLights();
        RecoverableError(e.GetNumber());
    } catch (const NException& e) {
        spindleOff();
        ErrorLights();
        UnrecoverableError(e.GetNumber());
    } catch (...) {
        spindleOff();
        ErrorLights();
        UnrecoverableError(kUnknownError);
    }
}

// An error or a stop skips the steps still to come, except that EndCycle() also runs after a stop
// or a recoverable error, to bring the machine home.
void NCycle::Execute() {
    NCycleMotion* motion = mParts->GetMotionBoard();
    if (mStop.load()) {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "Execute() can't start because mStop==true");
    } else {
        // With a stop already pending, the abort request is left as it stands, so motion is not
        // enabled again.
        motion->SetAbortRequest(false);
    }
    EnableCollisionDetection();

    if (!mWithoutMachine.load()) {
        bool refused = false;
        Guarded(
            [this, &refused] {
                // Guarded() swallows the exception, so the refusal is noted here before it is
                // passed on to be recorded.
                try {
                    NLog::Write(mLog, NLogCategory::Cycle, 4,
                                "Checking machine is ready for cycle");
                    mParts->IsReadyToStartACycle(true, true);
                    mParts->Lock();
                } catch (...) {
                    refused = true;
                    throw;
                }
            },
            false);
        if (refused) {
            // The lock was not taken by us (a refusal for 6012 means another cycle holds it), so
            // it stays as it is. The state stays in error, which tells a refused start from a run
            // that ended; the observers still hear of the end, as of every other.
            SetChanged(true, kFinished);
            NotifyObservers(this, kFinished);
            return;
        }
    }

    if (!mStop.load() && !IsInError()) {
        SetState(kPreparing);
        Lights(NLightsPart::GREEN, false);
        EnableCollisionDetection();
        Guarded([this] { mCycle->GetCycleReadyToStart(); }, false);
    }
    if (!mStop.load() && !IsInError()) {
        SetState(kRunning);
        EnableCollisionDetection();
        // The one step that asks for the spindle to be turned off on an error, as it is the one
        // that cuts.
        Guarded([this] { mCycle->RunCycle(); }, true);
    }
    if (!HasMachineError()) {
        SetState(kEnding);
        EnableCollisionDetection();
        Guarded([this] { mCycle->EndCycle(); }, false);
    }
    // The same condition as for the lock, so a cycle run without the machine does not release one
    // it never took.
    if (!mWithoutMachine.load()) {
        mParts->Unlock();
        OpenFrontDoorAtEnd();
    }
    Lights(NLightsPart::YELLOW, false);
    SetState(kFinished);
}

// Does nothing when EndCycle() has already opened the door; it serves cycles whose ending was
// skipped or broke off. The spindle is turned off first. A failure here is recorded only if there
// is no earlier error, which would otherwise be overwritten.
void NCycle::OpenFrontDoorAtEnd() {
    NFrontDoorPart* door = mParts->GetFrontDoor();
    if (!door->IsClosed()) {
        return;
    }
    try {
        SpindleOff();
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Opening front door");
        door->Open(false, false);
    } catch (const NException& e) {
        ErrorLights();
        if (!IsInError()) {
            UnrecoverableError(e.GetNumber());
        }
    }
}

// The tool is checked before the clamp or door moves, so an unknown tool ends the preparation
// early. The clamp must be over the chuck before the lens is raised towards it; EndCycle() undoes
// the two in reverse.
void NCycle::GetCycleReadyToStart() {
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Getting cycle ready to start");
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Turning on vacuum");
    mParts->GetVacuum()->TurnOn(false, false);
    mParts->GetSpindle()->CheckToolKnown();
    NLensClampPart* clamp = mParts->GetLensClamp();
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Turning clamp over chuck");
    clamp->TurnOverChuck(false, false);
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing front door");
    mParts->GetFrontDoor()->Close(true, false);
    NAxis* c = mParts->GetAxis('C');
    // C is homed only when its last homing is too old, and the move is waited for so that the lens
    // is not raised while the axis turns.
    if (c->IsHomingOlderThan(kCHomingAgeMinutes)) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Homing C Axis");
        c->Home();
        c->WaitForMoveDone(10000);
    }
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Raising lens");
    clamp->RaiseLens(clamp->GetInitialPressure(), false, false);
    mParts->GetVacuum()->TurnOn(true, false);
}

void NCycle::EndCycle() {
    // A stop still being delivered would otherwise halt the move home started below.
    WaitForStopDelivered();
    NCycleMotion* motion = mParts->GetMotionBoard();
    if (motion->IsStopping()) {
        NUtils::NClock::Sleep(100);
    }
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Ending cycle");
    NFrontDoorPart* door = mParts->GetFrontDoor();
    if (!door->IsClosed()) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing front door");
        door->Close(true, false);
    }
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Make sure probe is raised");
    // Raised before the axes travel, so that a lowered probe is not carried along.
    mParts->GetProbingSystem()->RaiseProbe(true, false);

    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    const NCS_AxisPosition home = coordinates->GetPresetAxisPosition(0);
    // The way home after a stop: a direct move instead of a program. The spindle is turned off
    // after it, whereas the program sets speed 0 at its start.
    const auto moveHomeAfterStop = [&] {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Moving back home");
        coordinates->MoveTo(home, kHomeSpeed, mParts->GetCollisionConfig(), 31);
        if (mParts->GetSpindle()->IsOn()) {
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Turning spindle off");
            SpindleOff();
        }
    };
    if (mStop.load()) {
        moveHomeAfterStop();
    } else {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Moving back home");
        BnrGCodeGenerator program(coordinates, mParts->GetCollisionConfig());
        program.WriteSpeed(0.0);
        program.SetFeedRate(kHomeSpeed);
        program.WriteMove(home, false, 4);
        program.WriteMove(home, false, 31);
        program.Close();
        const int32_t result = motion->ExecuteGCodeFile(program, true);
        // Three outcomes: reached goes on; not reached without a stop is an unrecoverable error
        // and leaves clamp, vacuum and door as they are; not reached because of a stop falls
        // through to the direct move home.
        if (result != NMotionResult::kReached && !mStop.load()) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "GCode execution didn't succeed. Error = %d",
                        result);
            UnrecoverableError(result);
            return;
        }
        if (result != NMotionResult::kReached) {
            // Stopped on its way home: the machine is not left where the stop caught it, or the
            // next cycle's start finds the axes away from home.
            WaitForStopDelivered();
            if (motion->IsStopping()) {
                NUtils::NClock::Sleep(100);
            }
            moveHomeAfterStop();
        }
    }

    NLensClampPart* clamp = mParts->GetLensClamp();
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Lowering chuck");
    // The lens is lowered before the clamp swings away from over it.
    clamp->LowerLens(clamp->GetInitialPressure(), false, false);
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Opening lens clamp");
    clamp->TurnOutsideChuck(true, false);
    // The door must not open on a turning spindle, so its standstill is awaited first.
    mParts->GetSpindle()->WaitForOff();
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Turning off vacuum");
    mParts->GetVacuum()->TurnOff(true, false);
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Opening front door");
    door->Open(true, false);
    // Drops the abort request a stop may have left, so it does not carry over to later motion.
    motion->SetAbortRequest(false);
    NUtils::NClock::Sleep(2);
}

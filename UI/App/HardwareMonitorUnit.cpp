/*
 * Turns notifications into queued events, which one thread takes in order of arrival and answers
 * with error boxes, tower lights and posts. Update tags each event with its source; Run pops it,
 * and Handle checks the lasting health states before it goes by the tag. Three locks divide the
 * shared state: the queue, the watched cycle with the callbacks, and the span of an attach, detach
 * or stop. The watch lock is taken before the target lock, and a cycle is stopped or detached
 * without the target lock.
 */
#include "UI/App/HardwareMonitorUnit.h"

#include "errors/NErrorHandler.h"
#include "src/cycles/NCycle.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/model/NMachine.h"

#include <utility>

namespace {
constexpr const char* kMonitorSource = "Misc/HardwareMonitorUnit";
}

// Watches from here on, attached on the constructing thread: a change that comes before the
// monitor's thread has taken its first steps (a thread kept waiting for the processor after
// Resume has returned) waits in the queue, so a state that holds from then on (the water low,
// the E-stop pressed) still gives its box rather than none until its next change.
NHardwareMonitor::NHardwareMonitor(NMachine& machine, NErrorHandler& errors)
    : NThread(0, "Hardware Monitor"), mMachine(machine), mErrors(errors) {
    mMachine.Attach(this);
    mMachine.GetMachineHealth()->Attach(this);
}

// Nothing Update uses is freed before no notification can still be inside it.
NHardwareMonitor::~NHardwareMonitor() {
    // The thread is ended here and not left to the base class: Run and Wake use members that are
    // gone by the time a base destructor runs.
    Terminate();
    WaitForEnd();
    mMachine.GetMachineHealth()->DetachAndWait(this);
    mMachine.DetachAndWait(this);
    DetachCycle();
}

void NHardwareMonitor::Run() {
    for (;;) {
        TEvent event{};
        {
            std::unique_lock<std::mutex> lock(mQueueLock);
            mBusy = false;
            mQueued.wait(lock, [this] { return IsStopRequested() || !mEvents.empty(); });
            if (IsStopRequested()) {
                break;
            }
            event = mEvents.front();
            mEvents.pop_front();
            // Set under the same lock as the pop; otherwise IsIdle could find an empty queue and
            // no work while this event is still to be handled.
            mBusy = true;
        }
        Handle(event);
    }
    std::lock_guard<std::mutex> lock(mQueueLock);
    mEvents.clear();
    mBusy = false;
}

// Passing through the lock puts the notify either before the waiter tests its condition or after
// it sleeps. Without it, a stop requested between the test and the sleep would go unnoticed.
void NHardwareMonitor::Wake() {
    { std::lock_guard<std::mutex> lock(mQueueLock); }
    mQueued.notify_all();
}

bool NHardwareMonitor::IsIdle() const {
    std::lock_guard<std::mutex> lock(mQueueLock);
    return mEvents.empty() && !mBusy;
}

void NHardwareMonitor::Update(NObservable* source, NHint hint) {
    TEvent event{};
    event.hint = hint;
    if (source == static_cast<NObservable*>(&mMachine)) {
        event.source = TSource::Machine;
    } else if (source == static_cast<NObservable*>(mMachine.GetMachineHealth())) {
        event.source = TSource::Health;
    } else {
        std::lock_guard<std::mutex> lock(mTargetLock);
        // Compared by address only: a source that is not the watched cycle is not read. Its error
        // flags stay false, and with those CycleEvent does nothing.
        if (mCycle == nullptr || source != static_cast<NObservable*>(mCycle)) {
            // Health is checked on every update, whatever its source.
            event.source = TSource::Cycle;
            event.hint = -1;
        } else {
            event.source = TSource::Cycle;
            // Copied now, so the error is told as it stood at the notification, even if the cycle
            // is let go before the event's turn.
            event.machineError = mCycle->HasMachineError();
            event.cycleError = mCycle->HasCycleError();
            event.machineErrorCode = mCycle->GetMachineErrorCode();
            event.cycleErrorCode = mCycle->GetCycleErrorCode();
        }
    }
    {
        std::lock_guard<std::mutex> lock(mQueueLock);
        // With 256 events waiting, the 257th is the one lost and the older ones keep their places.
        // The event being handled does not count, as it is already popped.
        if (mEvents.size() >= kQueueLimit) {
            NLog::Write(mLog, NLogCategory::Ui, 2, "Event dropped: %zu events wait",
                        mEvents.size());
            return;
        }
        mEvents.push_back(event);
    }
    mQueued.notify_one();
}

void NHardwareMonitor::SetNotifyForm(TPoster poster) {
    std::lock_guard<std::mutex> lock(mTargetLock);
    mPoster = std::move(poster);
}

void NHardwareMonitor::AttachCycle(NCycle* cycle) {
    std::lock_guard<std::mutex> watch(mWatchLock);
    DetachCycleWatched();
    mEStopInCycle.store(false);
    std::lock_guard<std::mutex> lock(mTargetLock);
    // Set before Attach and under the same lock, so a notification arriving at once on another
    // thread waits in Update and then finds its cycle watched.
    mCycle = cycle;
    if (cycle != nullptr) {
        cycle->Attach(this);
    }
}

void NHardwareMonitor::DetachCycle() {
    std::lock_guard<std::mutex> watch(mWatchLock);
    DetachCycleWatched();
}

bool NHardwareMonitor::WatchedCycleRuns() const {
    std::lock_guard<std::mutex> lock(mTargetLock);
    return mCycle != nullptr && mCycle->IsRunning();
}

void NHardwareMonitor::StopWatchedCycle() {
    std::lock_guard<std::mutex> watch(mWatchLock);
    NCycle* cycle = nullptr;
    {
        std::lock_guard<std::mutex> lock(mTargetLock);
        cycle = mCycle != nullptr && mCycle->IsRunning() ? mCycle : nullptr;
    }
    // Outside the target lock: the stop may notify, and the notification takes it.
    if (cycle != nullptr) {
        NLog::Write(mLog, NLogCategory::Ui, 2, "The running machine action is stopped");
        cycle->Stop();
    }
}

// The caller holds mWatchLock. mCycle is emptied before the detach, so a late notification counts
// as unwatched, and a second call finds null and does nothing.
void NHardwareMonitor::DetachCycleWatched() {
    NCycle* cycle = nullptr;
    {
        std::lock_guard<std::mutex> lock(mTargetLock);
        cycle = std::exchange(mCycle, nullptr);
    }
    // Outside the lock: the detach waits for an Update in flight, which takes it.
    if (cycle != nullptr) {
        cycle->DetachAndWait(this);
    }
}

void NHardwareMonitor::SetProbeCalibrationDue(std::function<void()> due) {
    std::lock_guard<std::mutex> lock(mTargetLock);
    mProbeDue = std::move(due);
}

// One hold of the lock covers all the reads, so they belong to the same cycle. Without a cycle,
// state 0 and inError false mean nothing; look at watched first.
NHardwareMonitor::TCycleView NHardwareMonitor::ViewCycle() const {
    std::lock_guard<std::mutex> lock(mTargetLock);
    TCycleView view;
    if (mCycle != nullptr) {
        view.watched = true;
        view.state = mCycle->GetState();
        view.inError = mCycle->IsInError();
    }
    return view;
}

// The poster is called under the lock, so once SetNotifyForm has replaced it no call of the old
// one is still running; a poster only posts and returns.
void NHardwareMonitor::Post(int32_t machineError, int32_t cycleError) {
    std::lock_guard<std::mutex> lock(mTargetLock);
    if (mPoster) {
        mPoster(machineError, cycleError);
    }
}

void NHardwareMonitor::Handle(const TEvent& event) {
    const BnrInterface* link = mMachine.GetLink();
    // The outage counts as over at the first event handled with the link up or with no link
    // object; the next loss then gives its box again.
    if (link == nullptr || !link->IsPlcLinkLost()) {
        mLinkLostShown = false;
    }
    // Must come before the event's own handling: an E-stop pressed under a watched cycle is marked
    // here, and CycleEvent may read that mark for this very event.
    CheckHealth();
    switch (event.source) {
        case TSource::Machine:
            MachineEvent(event.hint);
            break;
        case TSource::Health:
            HealthEvent(event.hint);
            break;
        case TSource::Cycle:
            if (event.hint == NCycle::kErrorHint) {
                CycleEvent(event);
            }
            break;
    }
}

void NHardwareMonitor::HealthBox(bool& shown, int32_t number, bool yellowAfter) {
    if (shown) {
        return;
    }
    shown = true;
    // Red blinks from before the report until the operator has answered. The cycle is looked at
    // only afterwards, since one may have been attached or let go meanwhile; with one watched, red
    // is not replaced by yellow.
    NTowerLights* lights = mMachine.GetTowerLights();
    if (lights != nullptr) {
        lights->SetAll(false, false);
        lights->SetLight(NLightsPart::RED, true, true);
    }
    mErrors.Report(number, 0, kMonitorSource, __LINE__, {});
    if (yellowAfter && lights != nullptr && !ViewCycle().watched) {
        lights->SetAll(false, false);
        lights->SetLight(NLightsPart::YELLOW, true, false);
    }
}

// Only the first state that holds is handled; a state that no longer holds may give its box
// again the next time it holds.
void NHardwareMonitor::CheckHealth() {
    const NMachineHealth* health = mMachine.GetMachineHealth();
    const bool eStop = health->IsHandEStopPressed();
    const bool airLow = health->IsAirPressureLow();
    const bool chillerHot = health->IsChillerOverheated();
    // A mark lasts only while its state holds: shown and still pressed stays true, so no second
    // box; released, it turns false and the next press gives one. The other two marks are updated
    // even during an E-stop, so a recovery then is not missed.
    mEStopShown = mEStopShown && eStop;
    if (eStop && ViewCycle().watched) {
        mEStopInCycle.store(true);
    }
    mAirShown = mAirShown && airLow;
    mChillerShown = mChillerShown && chillerHot;
    // The order is a priority: with the E-stop pressed and the air low, the air's box waits for
    // the first event handled after the release, if the air is still low.
    if (eStop) {
        HealthBox(mEStopShown, kEStopPressed, true);
    } else if (airLow) {
        HealthBox(mAirShown, kAirPressureLow, true);
    } else if (chillerHot) {
        HealthBox(mChillerShown, kChillerOverheated, false);
    }
}

const char* const NHardwareMonitor::kRestoredToolNote =
    "The system was restored from a backup, which does not record the tool in the spindle.\n"
    "Set it on the Tool screen (\"Set Active\" under the position whose tool is in the "
    "spindle), then home the machine again.";

void NHardwareMonitor::NoteToolForgottenByRestore() {
    mToolForgottenByRestore.store(true);
}

void NHardwareMonitor::MachineEvent(NHint hint) {
    if (ViewCycle().watched || !mMachine.IsInError()) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, 5, "Machine error event (non cycle) (%ld)",
                static_cast<long>(hint));
    if (TellLinkLost(false)) {
        return;
    }
    const int32_t code = mMachine.GetErrorCode();
    if (code == kProbeCannotRaise) {
        ProbeQuestion();
    } else if (code == NSpindle::kUnknownTool && mToolForgottenByRestore.load()) {
        mErrors.ErrorCode(code, 0, kMonitorSource, __LINE__, kRestoredToolNote);
    } else {
        mErrors.ErrorCode(code, 0, kMonitorSource, __LINE__);
    }
    // Asked again after the box: the screen gets the number that stands now, which may differ from
    // the one shown.
    Post(mMachine.GetErrorCode(), 0);
}

void NHardwareMonitor::HealthEvent(NHint hint) {
    NLog::Write(mLog, NLogCategory::Ui, 5, "Machine health error event (%ld)",
                static_cast<long>(hint));
    const TCycleView cycle = ViewCycle();
    if (!mMachine.GetMachineHealth()->IsWaterLevelOK() &&
        (!cycle.watched || cycle.state >= NCycle::kEnding)) {
        mErrors.Report(kWaterLevelLow, 0, kMonitorSource, __LINE__, {});
    }
    // The screen is told only when the machine or the cycle is in error. The cycle is viewed
    // afresh, as its error may have come while the water box was open.
    if (!cycle.watched) {
        if (mMachine.IsInError()) {
            Post(kHealthEvent, 0);
        }
    } else if (ViewCycle().inError) {
        Post(0, kHealthEvent);
    }
}

bool NHardwareMonitor::TellLinkLost(bool cycleError) {
    const BnrInterface* link = mMachine.GetLink();
    if (link == nullptr || !link->IsPlcLinkLost()) {
        return false;
    }
    if (!mLinkLostShown) {
        mLinkLostShown = true;
        mErrors.Report(kLinkLost, 0, kMonitorSource, __LINE__, {});
    } else {
        NLog::Write(mLog, NLogCategory::Ui, 3, "The PLC link is still lost: no further box");
    }
    // Posted for each replaced error, even when the box was left out, in the slot that error would
    // have used.
    if (cycleError) {
        Post(0, kLinkLost);
    } else {
        Post(kLinkLost, 0);
    }
    return true;
}

void NHardwareMonitor::CycleEvent(const TEvent& event) {
    // A machine error wins when both flags are set, here and below: !true gives false, so the lost
    // link goes in the machine slot.
    if ((event.machineError || event.cycleError) && TellLinkLost(!event.machineError)) {
        return;
    }
    if (event.machineError) {
        NLog::Write(mLog, NLogCategory::Ui, 5, "Cycle->HasMachineError error event (%ld)",
                    static_cast<long>(event.hint));
        const int32_t n = event.machineErrorCode;
        // A known code gets its own box. If 1234 is unknown, it gives box 6000 with 1234 as its
        // argument and Post(6000, 0); after an E-stop in this cycle it gives no box, just
        // Post(11105, 0).
        if (mErrors.IsKnownCode(n)) {
            mErrors.ErrorCode(n, 0, kMonitorSource, __LINE__);
            Post(n, 0);
        } else if (mEStopInCycle.load()) {
            // The program the E-stop aborted: one box, the E-stop's, says what happened.
            NLog::Write(mLog, NLogCategory::Ui, 3, "Cycle error %ld after the E-stop: not shown",
                        static_cast<long>(n));
            Post(kEStopPressed, 0);
        } else {
            mErrors.Report(kUnknownCycleError, 0, kMonitorSource, __LINE__, {int64_t{n}});
            Post(kUnknownCycleError, 0);
        }
    } else if (event.cycleError) {
        NLog::Write(mLog, NLogCategory::Ui, 5, "Cycle->HasCycleError error event (%ld)",
                    static_cast<long>(event.hint));
        const int32_t n = event.cycleErrorCode;
        if (mErrors.IsKnownCode(n)) {
            mErrors.ErrorCode(n, 0, kMonitorSource, __LINE__);
            Post(0, n);
        } else if (mEStopInCycle.load()) {
            NLog::Write(mLog, NLogCategory::Ui, 3, "Cycle error %ld after the E-stop: not shown",
                        static_cast<long>(n));
            Post(0, kEStopPressed);
        } else {
            mErrors.Report(kUnknownCycleError, 0, kMonitorSource, __LINE__, {int64_t{n}});
            Post(0, kUnknownCycleError);
        }
    }
}

void NHardwareMonitor::ProbeQuestion() {
    constexpr uint32_t kYesNo = 4;
    constexpr int kNo = 7;
    if (mErrors.Report(kProbeNewQuestion, kYesNo, kMonitorSource, __LINE__, {}) == kNo) {
        return;
    }
    if (mErrors.Report(kProbeResetQuestion, kYesNo, kMonitorSource, __LINE__, {}) == kNo) {
        return;
    }
    mMachine.GetProbingSystem()->ResetProbeSettings();
    mErrors.Report(kProbeWasReset, 0, kMonitorSource, __LINE__, {});
    // Copied under the lock but called outside it, so the callback may itself use methods that
    // take the target lock, such as AttachCycle, without a deadlock.
    std::function<void()> due;
    {
        std::lock_guard<std::mutex> lock(mTargetLock);
        due = mProbeDue;
    }
    if (due) {
        due();
    }
}

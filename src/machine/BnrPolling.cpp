// The server link's polling thread "BnrIo" with its observer slots, the two callbacks of the
// server with the execution listeners they feed, and the waits built on the state exports.

#include <algorithm>

#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrInterface.h"
#include "src/utils/core/NClock.h"

// ---------------------------------------------------------------- observer slots

void BnrInterface::SetStateObserver(int32_t state, NObserver* observer) {
    // The state is used directly as an array index, so anything outside 0 to kCount - 1 is
    // ignored.
    if (state < 0 || state >= BnrState::kCount) {
        return;
    }
    // The lock is recursive because observers are called with it held: an Update may set or clear
    // slots on the polling thread without blocking itself.
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    mStateObservers[state] = observer;
    // The new observer hears from the next pass whatever the state is: a change between its own
    // first read and that pass would otherwise be lost when it matches an older cached value.
    mStateFresh[state] = true;
}

// Empties the slot whoever holds it. Called from another thread, it waits for an Update in
// progress; after it returns, the old observer is no longer called through this slot.
void BnrInterface::ClearStateObserver(int32_t state) {
    if (state < 0 || state >= BnrState::kCount) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    mStateObservers[state] = nullptr;
}

// Clears the slot only for its current holder. If A was replaced by B, a late call with A leaves B
// registered.
void BnrInterface::ClearStateObserver(int32_t state, NObserver* observer) {
    if (state < 0 || state >= BnrState::kCount) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    if (mStateObservers[state] == observer) {
        mStateObservers[state] = nullptr;
    }
}

void BnrInterface::SetStopperObserver(int32_t stopper, NObserver* observer) {
    if (stopper < 0 || stopper >= kStopperCount) {
        return;
    }
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    // Stopper slots have no fresh mark: the observer is first called when a polled value differs
    // from the cached one.
    mStopperObservers[stopper] = observer;
}

void BnrInterface::ClearStopperObserver(int32_t stopper) {
    if (stopper < 0 || stopper >= kStopperCount) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "CALLING REMOVESTOPPEROBSERVER - %d", stopper);
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    mStopperObservers[stopper] = nullptr;
}

void BnrInterface::SetFeedRateObserver(NObserver* observer) {
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    // There is one slot for the feed rate, so a new observer replaces the previous one.
    mFeedRateObserver = observer;
}

void BnrInterface::ClearFeedRateObserver() {
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    mFeedRateObserver = nullptr;
}

// ---------------------------------------------------------------- polling thread

void BnrInterface::Wake() {
    // Lets Run's wait between passes end before the next beat.
    mPollWake.Release();
}

void BnrInterface::Run() {
    mThreadEnded.store(false);
    NLog::Write(mLog, NLogCategory::Sys, 4, "Interruption generator started");
    int pass = 0;
    // The rig's time waits for a pass late by more than two periods: a tray passes a sensor in
    // a few periods.
    NUtils::NPacer pacer("BnrIo", kPollPeriodMs, 2 * kPollPeriodMs);
    while (!IsStopRequested()) {
        // The pass is marked before the switch is read and Close clears the switch before it
        // reads the mark: a pass that saw the switch on is always seen by Close.
        mPassRunning.store(true);
        if (mPolling.load()) {
            PollStates();
            PollStoppers();
            // Counted 0 to 9, so the feed rate is read in the first pass and then in every tenth.
            // The count stands still while polling is switched off.
            if (pass == 0) {
                PollFeedRate();
            }
            pass = pass + 1 == 10 ? 0 : pass + 1;
        }
        // Cleared before the wait, so the mark covers the polling work and not the idle time
        // between passes.
        mPassRunning.store(false);
        mPollWake.WaitUntil(pacer.Beat());
    }
    mThreadEnded.store(true);
}

// Each slot is handled in three steps: look under the lock whether anybody listens, read the state
// without the lock, then take the lock again to compare and notify. States without an observer
// cost no read.
void BnrInterface::PollStates() {
    // The switch is asked again before each state, so turning polling off ends the pass at the
    // next state instead of after the whole table.
    for (int32_t state = 0; state < BnrState::kCount && IsPolling(); ++state) {
        {
            const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
            if (mStateObservers[state] == nullptr) {
                continue;
            }
        }
        // Read without the lock, so threads that set or clear observers do not wait for the read.
        const uint8_t value = ReadState(state) ? 1 : 0;
        // The observer is called with the slot's lock held, so clearing the slot waits for it.
        const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
        // The slot is fetched again because it may have been cleared or given to another observer
        // during the read.
        NObserver* observer = mStateObservers[state];
        // With 1 cached and 1 read, a fresh slot is still notified once; after that only a change
        // to 0 triggers the next call.
        if (observer != nullptr && (value != mStateCache[state] || mStateFresh[state])) {
            mStateCache[state] = value;
            // Cache and mark are settled before the call: if Update registers an observer for this
            // state again, the mark that sets survives until the next pass.
            mStateFresh[state] = false;
            observer->Update(this, state);
        }
    }
}

void BnrInterface::PollStoppers() {
    for (int32_t k = 0; k < kStopperCount && IsPolling(); ++k) {
        {
            const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
            if (mStopperObservers[k] == nullptr) {
                continue;
            }
        }
        // Slots count from 0 and the stoppers of these reads from 1: slot 0 reads stopper 1, while
        // its observer is told 0.
        const uint8_t locked = IsConveyorLocked(k + 1) ? 1 : 0;
        const uint8_t tray = IsTraySensed(k + 1) ? 1 : 0;
        const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
        NObserver* observer = mStopperObservers[k];
        // Lock and tray share one notification. If both change between two passes the observer is
        // called once, and with the slot number only, so it cannot tell from the call which one
        // changed.
        if (observer != nullptr && (locked != mStopperLocked[k] || tray != mStopperTray[k])) {
            NLog::Write(mLog, NLogCategory::Sys, 6, "STATE CHANGE");
            mStopperLocked[k] = locked;
            mStopperTray[k] = tray;
            observer->Update(this, k);
        }
    }
}

// Uses the same steps as the states: check the slot, read without the lock, check again. The
// second argument of Update is always 0 here, as there is just one feed rate.
void BnrInterface::PollFeedRate() {
    {
        const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
        if (mFeedRateObserver == nullptr) {
            return;
        }
    }
    const int32_t feedRate = GetFeedRate();
    const std::lock_guard<std::recursive_mutex> lock(mObserverLock);
    if (mFeedRateObserver != nullptr && feedRate != mLastFeedRate) {
        mLastFeedRate = feedRate;
        mFeedRateObserver->Update(this, 0);
    }
}

// ---------------------------------------------------------------- callbacks and listeners

int32_t BnrInterface::OnExecFunction(int32_t function, int32_t parameter, const char* text) {
    // Replaces a null text, since both the %s of the log and the listeners below receive this
    // pointer.
    const char* t = text != nullptr ? text : "";
    static const struct {
        const char* format;
        int level;
    } kKinds[] = {{"-> READY: (%d:%d) %s", 3},           {"-> EXE_OK: (%d:%d) %s", 3},
                  {"-> EXE_ERROR: (%d:%d) %s", 1},       {"-> CMD_OK: (%d:%d) %s", 3},
                  {"-> CMD_ERROR: (%d:%d) %s", 1},       {"-> UPDATE: (%d:%d) %s", 3},
                  {"-> START: (%d:%d) %s", 3},           {"-> RUNTIME ERROR: (%d:%d) %s", 1},
                  {"-> PROBING FINISHED: (%d:%d) %s", 3}};
    // The kind is the index into kKinds, so the table must keep the order of BnrExecKind, and a
    // kind added after kProbingFinished needs its own row and a new bound here.
    if (function >= 0 && function <= BnrExecKind::kProbingFinished) {
        NLog::Write(mLog, NLogCategory::Sys, kKinds[function].level, kKinds[function].format,
                    function, parameter, t);
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2, "UNKNOW CALL BACK MESSAGE: (%d:%d) %s", function,
                    parameter, t);
    }
    // Done before the listeners are called, so mPlcLinkLost already reflects this event when they
    // hear of it.
    NotePlcLink(function, parameter);
    // The tool store's error of an incorrect initial state is acknowledged at once.
    if (function == BnrExecKind::kRuntimeError && parameter == 201) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Tool Store Door Error ... Acknowledging.");
        CallAction(BnrAction::AcknowledgeErrors);
    }
    // The lock is held through all calls, so RemoveEventListener on another thread returns only
    // when no OnEvent is running, and a listener on the stack can then go. OnEvent must not add or
    // remove listeners: the recursive lock would let it through and mListeners would change under
    // this loop.
    const std::lock_guard<std::recursive_mutex> lock(mListenerLock);
    for (BnrEventListener* listener : mListeners) {
        listener->OnEvent(function, parameter, t);
    }
    return 0;
}

// Keeps mPlcLinkLost from the event stream. One of the four link codes in an error event sets it;
// a kCmdOk, kExeOk or kReady clears it. Other events, including errors with other codes, leave it
// as it was.
void BnrInterface::NotePlcLink(int32_t function, int32_t parameter) {
    const bool failed = function == BnrExecKind::kRuntimeError ||
                        function == BnrExecKind::kExeError || function == BnrExecKind::kCmdError;
    const bool linkError =
        parameter == 410000 || parameter == 410001 || parameter == 410005 || parameter == 410012;
    if (failed && linkError) {
        // exchange returns the old value, so only the change is logged: three errors 410001 in a
        // row give one line.
        if (!mPlcLinkLost.exchange(true)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "The link to the PLC is lost (%d)",
                        static_cast<int>(parameter));
        }
    } else if (function == BnrExecKind::kCmdOk || function == BnrExecKind::kExeOk ||
               function == BnrExecKind::kReady) {
        if (mPlcLinkLost.exchange(false)) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "The link to the PLC is back");
        }
    }
}

int32_t BnrInterface::OnMessage(int32_t code, const char* text, int32_t /*flags*/) {
    NLog::Write(mLog, NLogCategory::Sys, 3, "MSG: (%d) %s", code, text != nullptr ? text : "");
    return 0;
}

// Only the pointer is stored. The caller keeps ownership and must remove the listener before
// destroying it.
void BnrInterface::AddEventListener(BnrEventListener* listener) {
    const std::lock_guard<std::recursive_mutex> lock(mListenerLock);
    mListeners.push_back(listener);
}

void BnrInterface::RemoveEventListener(BnrEventListener* listener) {
    const std::lock_guard<std::recursive_mutex> lock(mListenerLock);
    const auto found = std::find(mListeners.begin(), mListeners.end(), listener);
    // A listener that is not registered is ignored. One added twice loses a single entry per call.
    if (found != mListeners.end()) {
        mListeners.erase(found);
    }
}

void BnrInterface::SendParameters() {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Try to send parameters to the PLC");
    // The listener is registered before the command goes out: the PLC may take the settings
    // within one pass of the server's queue, and an answer with nobody listening is lost.
    BnrEventListener listener(BnrCommand::kReadSettings);
    AddEventListener(&listener);
    const int32_t queued = Execute(BnrCommand::kReadSettings, 0, nullptr);
    // Waits, for at most 10 seconds, only if the command was queued and the link is loaded;
    // otherwise the outcome is judged at once.
    if (queued == 0 && IsLoaded()) {
        listener.WaitForEnd(10);
    }
    if (listener.HasSucceeded()) {
        NLog::Write(mLog, NLogCategory::Sys, 6, "New parameters sent to the PLC");
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to sent new PLC parameters");
    }
    RemoveEventListener(&listener);
}

// ---------------------------------------------------------------- action and wait

bool BnrInterface::WaitForState(int32_t state, uint32_t timeoutMs) {
    // Whole steps of 100 ms: 250 ms gives 2 polls, and less than 100 ms gives none, leaving just
    // the final sleep and read.
    const uint32_t polls = timeoutMs / 100;
    for (uint32_t i = 0; i < polls && !ReadState(state); ++i) {
        NUtils::NClock::Sleep(100);
    }
    // This pause comes even when the state was already seen, and the read after it decides: a
    // state that showed only briefly counts as not reached. A timeout of 250 ms thus sleeps up to
    // 300 ms.
    NUtils::NClock::Sleep(100);
    return ReadState(state);
}

// The counterpart of WaitForState without the closing pause: a timeout of 250 ms sleeps 200 ms at
// most, and the answer is a new read at the end.
bool BnrInterface::WaitForStateCleared(int32_t state, uint32_t timeoutMs) {
    const uint32_t polls = timeoutMs / 100;
    for (uint32_t i = 0; i < polls && ReadState(state); ++i) {
        NUtils::NClock::Sleep(100);
    }
    const bool cleared = !ReadState(state);
    NLog::Write(mLog, NLogCategory::Sys, 2, "! CHECKSTATE = %d", cleared ? 1 : 0);
    return !ReadState(state);
}

// Returns true on a timeout and false when the state is reached or was there already, the opposite
// sense of WaitForState. In a state already reached the action is not called.
bool BnrInterface::ActionAndWait(int32_t action, int32_t state, uint32_t timeoutMs,
                                 const char* name) {
    const char* label = name != nullptr ? name : "";
    if (ReadState(state)) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Part is already in the intended STATE: %s", label);
        return false;
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Executing intended ACTION: %s", label);
    CallAction(action);
    if (!WaitForState(state, timeoutMs)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Timeout Executing intended ACTION: %s", label);
        return true;
    }
    return false;
}

// Acts only while the state is set. A timeout is merely logged, so a caller that depends on the
// result has to read the state itself.
void BnrInterface::ActionAndWaitCleared(int32_t action, int32_t state, uint32_t timeoutMs,
                                        const char* name) {
    const char* label = name != nullptr ? name : "";
    if (ReadState(state)) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Executing intended ACTION: %s", label);
        CallAction(action);
        if (!WaitForStateCleared(state, timeoutMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 4, "Timeout Executing intended ACTION: %s", label);
        }
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Part is already in the intended STATE: %s", label);
    }
}

// Leaves the given record alone and returns a copy. After a timeout (20 s) the copy keeps its
// former measurement. The time includes the 100 ms steps and the closing pause of WaitForState: a
// state seen at the third poll measures about 300 ms.
NTimeOutData BnrInterface::MeasureAction(const NTimeOutData& record, int32_t action, int32_t state,
                                         const char* name) {
    NTimeOutData copy = record;
    const uint32_t start = GetMilliseconds();
    if (!ActionAndWait(action, state, 20000, name)) {
        copy.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    }
    return copy;
}

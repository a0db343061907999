/*
 * Carries the shared life cycle of the parts. State changes, and flag changes that ask for it,
 * reach the observers through NotifyChange; CheckOperable and CanOperate judge from the same
 * stored values whether a part may act, and WaitFor blocks its caller until a condition holds or
 * the polls run out.
 */
#include "src/machine/parts/NPart.h"

#include <condition_variable>
#include <mutex>

#include "src/utils/core/NClock.h"

void NPart::Reset() {
    SetErrorNumber(0);
    Stop();
    Start();
}

void NPart::SetState(int32_t state, int32_t errorNumber) {
    mState.store(state);
    if (errorNumber >= 0) {
        mErrorNumber.store(errorNumber);
    }
    NotifyChange(state);
}

void NPart::SetStateAndThrow(int32_t state, NException exception) {
    mState.store(state);
    NotifyChange(state);
    if (state == PART_ERROR) {
        mErrorNumber.store(exception.GetNumber());
        throw NException(exception);
    }
}

// A later check overwrites an earlier one: an unpowered part that was never started gives
// kNotReady, not kNotPowered.
int32_t NPart::CheckOperable(std::string& reason) const {
    int32_t result = 0;
    if (!IsPowered()) {
        reason = "Part NOT POWERED";
        result = kNotPowered;
    }
    if (!IsEnabled()) {
        reason = "Part NOT ENABLED";
        result = kNotEnabled;
    }
    const int32_t state = GetState();
    if (state != PART_READY) {
        reason = "Part NOT READY";
        result = kNotReady;
    }
    if (state == PART_ERROR) {
        reason = "Part in ERROR DETECTED STATE - need to reset";
        return GetErrorCode();
    }
    return result;
}

bool NPart::CanOperate(bool override) const {
    return override || (IsReady() && IsEnabled() && IsPowered());
}

bool NPart::ChangePowered(bool value, bool notify) {
    return ChangeFlag(mPowered, value, notify);
}

bool NPart::ChangeEnabled(bool value, bool notify) {
    return ChangeFlag(mEnabled, value, notify);
}

bool NPart::ChangeFlag(std::atomic<bool>& flag, bool value, bool notify) {
    // The exchange compares and sets in one atomic step, so of two threads setting the same new
    // value only one reports a change.
    if (flag.exchange(value) == value) {
        return false;
    }
    if (notify) {
        NotifyChange(0);
    }
    return true;
}

void NPart::NotifyChange(NHint hint) {
    SetChanged(true, hint);
    NotifyObservers(this, hint);
}

bool NPart::WaitFor(const std::function<bool()>& done, uint32_t timeoutMs) {
    NUtils::NPacer pacer("part poll", kPollMs, kPollAllowanceMs);
    std::mutex lock;
    std::condition_variable never;
    // Whole polls only: 250 ms gives two polls and the final check, anything below 100 ms the
    // final check alone.
    const uint32_t polls = timeoutMs / kPollMs;
    for (uint32_t i = 0; i < polls && !done(); ++i) {
        std::unique_lock<std::mutex> guard(lock);
        NUtils::NClock::WaitUntil(never, guard, pacer.Beat(), [] { return false; });
    }
    return done();
}

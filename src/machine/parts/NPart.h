#pragma once
// The base of every physical unit of the edger that the program switches or watches (front door,
// hand controller, ionizer, mister, machine health, vacuum, start button, tower lights, ...): its
// life-cycle state, its power and enable flags, the number of its last failure, and the
// exceptions the parts throw.
//
// A part's commanded motion has one shape: act when forced or when the part is operable and the
// motion is not yet done; log "ALREADY" when it is done; otherwise refuse with the reason from
// CheckOperable. A wait polls the part's cached PLC state every 100 ms and ends in a time-out
// number stored as the part's error number.
//
// Threads: operations run on the caller's thread and block it while they wait; the cached PLC
// states are written by the server link's polling thread. The flags, the state and the error
// number are atomics; observers are notified on the thread that made the change.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NPartException : public NException {
public:
    using NException::NException;
};

// One exception class per part that throws (the names are the ones callers catch).
class NFrontDoorExeception : public NPartException {
public:
    using NPartException::NPartException;
};
class NHandControllerExeception : public NPartException {
public:
    using NPartException::NPartException;
};
class NLensClampException : public NPartException {
public:
    using NPartException::NPartException;
};
class NIonizerExeception : public NPartException {
public:
    using NPartException::NPartException;
};
class NMisterExeception : public NPartException {
public:
    using NPartException::NPartException;
};
class NProbingSystemExeception : public NPartException {
public:
    using NPartException::NPartException;
};
class NSpindleException : public NPartException {
public:
    using NPartException::NPartException;
};
class NToolStoreException : public NPartException {
public:
    using NPartException::NPartException;
};
class NVacuumException : public NPartException {
public:
    using NPartException::NPartException;
};

class NPart : public NObservable {
public:
    // A part's (and the machine's) states; observers receive them as hints.
    enum PartState : int32_t {
        PART_CREATED = 0,
        PART_STARTING = 1,
        PART_READY = 2,
        PART_STOPPING = 3,
        PART_STOPPED = 4,
        PART_ERROR = 5,
    };

    static constexpr int32_t kNoServerLink = 1012;
    static constexpr int32_t kNotPowered = 11000;
    static constexpr int32_t kNotEnabled = 11001;
    static constexpr int32_t kNotReady = 11002;
    // The poll period of every wait of a part.
    static constexpr uint32_t kPollMs = 100;

    NPart() = default;
    ~NPart() override = default;

    virtual void PowerOn() = 0;
    virtual void PowerOff() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Clears the error number, then Stop, then Start.
    virtual void Reset();

    // Stores the state (and the error number when it is 0 or more) and notifies the observers
    // with the state as hint.
    void SetState(int32_t state, int32_t errorNumber = -1);
    // Stores the state and notifies; in PART_ERROR also stores the exception's number and throws
    // it as NException.
    void SetStateAndThrow(int32_t state, NException exception);
    // Why the part cannot act: 0 when it can (the text is left as given), else the number of the
    // last failing check with its text.
    int32_t CheckOperable(std::string& reason) const;
    bool CanOperate(bool override) const;

    int32_t GetState() const { return mState.load(); }
    bool IsReady() const { return GetState() == PART_READY; }
    bool IsInError() const { return GetState() == PART_ERROR; }
    bool IsEnabled() const { return mEnabled.load(); }
    bool IsPowered() const { return mPowered.load(); }
    int32_t GetErrorCode() const { return mErrorNumber.load(); }

protected:
    void SetErrorNumber(int32_t number) { mErrorNumber.store(number); }
    // The usual power and enable form: nothing when the flag already has the value; otherwise
    // set it and, when asked, notify the observers with hint 0. Answers whether it changed.
    bool ChangePowered(bool value, bool notify = true);
    bool ChangeEnabled(bool value, bool notify = true);
    void NotifyChange(NHint hint = 0);

    // Polls every 100 ms, at most timeout / 100 times, while the condition does not hold; then
    // checks once more. The diagnostics time a part's motion by these polls, so in a test rig
    // the time holds for a poll more than kPollAllowanceMs late: a loaded machine lengthens the
    // test, never what it measures.
    static bool WaitFor(const std::function<bool()>& done, uint32_t timeoutMs);
    static constexpr uint32_t kPollAllowanceMs = 10;

    // Whether an operation acts: forced, or allowed by its own test. The force option bypasses
    // the part's interlocks for diagnostics; every forced step that the interlocks would have
    // refused is logged as such.
    bool Acts(bool force, bool allowed, const NLogSource& log, const char* step) const {
        if (force && !allowed) {
            NLog::Write(log, NLogCategory::Sys, 2, "FORCED past the interlocks: %s", step);
        }
        return force || allowed;
    }

    // Whether a timing measurement cannot run: logs (level 1) the sentence for a part that is not
    // powered or not enabled and answers true; false for a part that can move.
    bool CannotMeasure(const NLogSource& log, const char* notPowered,
                       const char* notEnabled) const {
        if (IsPowered() && IsEnabled()) {
            return false;
        }
        NLog::Write(log, NLogCategory::Sys, 1, "%s", !IsPowered() ? notPowered : notEnabled);
        return true;
    }

    // A time-out: stores the number as error number and throws the part's exception with it.
    template <typename E>
    [[noreturn]] void Fail(int32_t number) {
        SetErrorNumber(number);
        throw E(number, std::string());
    }
    // A refusal: the reason from CheckOperable, logged with the part's sentence (one %s), then
    // thrown as the part's exception with the reason's number and text. A part that is operable
    // but refused for a reason of its own (another unit in the way) gives that reason as the
    // fallback, so that no refusal is thrown as number 0 with no text.
    template <typename E>
    [[noreturn]] void Refuse(const NLogSource& log, const char* sentence,
                             int32_t fallbackNumber = 0, const char* fallbackText = "") {
        std::string reason;
        int32_t number = CheckOperable(reason);
        if (number == 0 && fallbackNumber != 0) {
            number = fallbackNumber;
            reason = fallbackText;
        }
        NLog::Write(log, NLogCategory::Sys, 2, sentence, reason.c_str());
        throw E(number, reason);
    }

private:
    bool ChangeFlag(std::atomic<bool>& flag, bool value, bool notify);

    std::atomic<int32_t> mState{PART_CREATED};
    std::atomic<bool> mEnabled{true};
    std::atomic<bool> mPowered{true};
    std::atomic<int32_t> mErrorNumber{0};
};

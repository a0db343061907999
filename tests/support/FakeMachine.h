#pragma once
// The machine behind the stand-in server library of the machine tests: a table of PLC states
// with the reactions of a healthy machine to the server's actions (a door opened by
// OpenFrontDoor reports open a little later), the commands of Execute answered through the
// exec-function callback from a thread of its own, axes that move and home, and a log of every
// call that changes something. A test changes states, removes a reaction to make a part stuck,
// or changes a command's reply.
//
//   testsupport::FakeServerLibrary library(TARVO_FAKE_SERVER_PATH);
//   fakeserver::FakeMachine machine;
//   library.Install(&machine);
//   BnrInterface link(TARVO_FAKE_SERVER_PATH);
//   link.Connect();
//
// Durations are on the program clock, so a test that raises the clock's speed runs them faster.

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/utils/core/NClock.h"
#include "src/utils/core/NFormat.h"
#include "support/FakeServerAbi.h"

namespace fakeserver {

// The two callbacks as the server receives them.
struct FakeCallBacks {
    int32_t (*messageBox)(int32_t, const char*, int32_t);
    int32_t (*execFunction)(int32_t, int32_t, const char*);
};

class FakeMachine : public FakeServerHooks {
public:
    struct Effect {
        std::string state;
        int32_t value;
        uint32_t delayMs;
    };
    // A callback the machine makes while a command runs (a PLC error before the command's end),
    // its delay counted from the command.
    struct Event {
        int32_t kind;
        int32_t parameter;
        std::string text;
        uint32_t delayMs;
    };
    // The reply to an Execute command: the callback's kind (3 CMD_OK, 4 CMD_ERROR, -1 none),
    // its delay and text, effects on the states, and the callbacks made before it.
    struct Reply {
        int32_t kind = 3;
        uint32_t delayMs = 20;
        std::string text;
        std::vector<Effect> effects;
        std::vector<Event> events;
    };

    static constexpr uint32_t kMotionMs = 300;

    FakeMachine() {
        Reset();
        mDelivery = std::thread([this] { Deliver(); });
    }
    ~FakeMachine() {
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mStop = true;
        }
        mWake.notify_all();
        mDelivery.join();
    }
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    // A machine at rest: door open, clamp outside, tool store closed and retracted, spindle off
    // with its clamp closed, probe raised with its tips open, drives off, nothing homed.
    void Reset() {
        const std::lock_guard<std::mutex> lock(mLock);
        mStates = {{"IsFrontDoorOpen", 1},
                   {"IsFrontDoorClosed", 0},
                   {"IsPivotLensClampOpen", 1},
                   {"IsPivotLensClampOverChuck", 0},
                   {"IsLensClampOpen", 1},
                   {"IsLensClampClosed", 0},
                   {"IsToolStoreOpen", 0},
                   {"IsToolStoreClosed", 1},
                   {"IsToolStoreExtended", 0},
                   {"IsToolStoreRetracted", 1},
                   {"IsSpindleClampOpen", 0},
                   {"IsSpindleClampClosed", 1},
                   {"IsSpindleOn", 0},
                   {"IsSpindleOff", 1},
                   {"IsUpperProbeOpen", 1},
                   {"IsLowerProbeOpen", 1},
                   {"IsUpperProbeClosed", 0},
                   {"IsLowerProbeClosed", 0},
                   {"IsProbeRaised", 1},
                   {"IsProbeLowered", 0},
                   {"IsRemoteEnabled", 0},
                   {"IsVacuumOK", 0},
                   {"IsWaterLevelOK", 1},
                   {"IsAxesDataAvailable", 1},
                   {"IsDrivesOn", 0},
                   {"IsMoveAxisActive", 0},
                   {"GetFeedRate", 100},
                   {"RawUpperProbeValue", 20000},
                   {"RawLowerProbeValue", 20000},
                   {"GetSpindleType", 0},
                   {"IsToolInstalled", 0},
                   {"IsErrorState", 0},
                   // The automation loader at rest: arm outside and up, slide in, cup 1 face
                   // down, door closed, tray released, every stopper raised.
                   {"IsArmOut", 1},
                   {"IsArmIn", 0},
                   {"IsArmUp", 1},
                   {"IsArmDown", 0},
                   {"IsSlideIn", 1},
                   {"IsSlideOut", 0},
                   {"IsCup1FaceDown", 1},
                   {"IsCup2FaceDown", 0},
                   {"IsAutomationDoorClosed", 1},
                   {"IsAutomationDoorOpen", 0},
                   {"IsTrayLocked", 0}};
        for (int stopper = 1; stopper <= 4; ++stopper) {
            mStates[StopperKey("IsConveyorLocked", stopper)] = 1;
        }
        auto both = [](const char* on, const char* off, uint32_t ms) {
            return std::vector<Effect>{{off, 0, ms}, {on, 1, ms}};
        };
        mReactions = {
            {"OpenFrontDoor", both("IsFrontDoorOpen", "IsFrontDoorClosed", kMotionMs)},
            {"CloseFrontDoor", both("IsFrontDoorClosed", "IsFrontDoorOpen", kMotionMs)},
            {"OpenLensClamp", both("IsLensClampOpen", "IsLensClampClosed", kMotionMs)},
            {"CloseLensClamp", both("IsLensClampClosed", "IsLensClampOpen", kMotionMs)},
            {"PivotLensClampOverChuck",
             both("IsPivotLensClampOverChuck", "IsPivotLensClampOpen", kMotionMs)},
            {"PivotLensClampOpen",
             both("IsPivotLensClampOpen", "IsPivotLensClampOverChuck", kMotionMs)},
            {"OpenToolStore", both("IsToolStoreOpen", "IsToolStoreClosed", kMotionMs)},
            {"CloseToolStore", both("IsToolStoreClosed", "IsToolStoreOpen", kMotionMs)},
            {"ExtendToolStore", both("IsToolStoreExtended", "IsToolStoreRetracted", kMotionMs)},
            {"RetractToolStore", both("IsToolStoreRetracted", "IsToolStoreExtended", kMotionMs)},
            {"OpenSpindleClamp", both("IsSpindleClampOpen", "IsSpindleClampClosed", kMotionMs)},
            {"CloseSpindleClamp", both("IsSpindleClampClosed", "IsSpindleClampOpen", kMotionMs)},
            {"OpenProbes",
             {{"IsUpperProbeClosed", 0, kMotionMs},
              {"IsLowerProbeClosed", 0, kMotionMs},
              {"IsUpperProbeOpen", 1, kMotionMs},
              {"IsLowerProbeOpen", 1, kMotionMs}}},
            {"CloseProbes",
             {{"IsUpperProbeOpen", 0, kMotionMs},
              {"IsLowerProbeOpen", 0, kMotionMs},
              {"IsUpperProbeClosed", 1, kMotionMs},
              {"IsLowerProbeClosed", 1, kMotionMs}}},
            {"LowerProbe", both("IsProbeLowered", "IsProbeRaised", kMotionMs)},
            {"RaiseProbe", both("IsProbeRaised", "IsProbeLowered", kMotionMs)},
            {"VacuumOn", {{"IsVacuumOK", 1, kMotionMs}}},
            {"VacuumOff", {{"IsVacuumOK", 0, kMotionMs}}},
            {"SpindleOn", both("IsSpindleOn", "IsSpindleOff", kMotionMs)},
            {"SpindleOff", both("IsSpindleOff", "IsSpindleOn", kMotionMs)},
            {"EnableRemote", {{"IsRemoteEnabled", 1, kMotionMs}}},
            {"DisableRemote", {{"IsRemoteEnabled", 0, kMotionMs}}},
            {"TurnOnDrives", {{"IsDrivesOn", 1, 100}}},
            {"AcknowledgeErrors", {{"IsErrorState", 0, 0}}},
            {"PivotArmIn", both("IsArmIn", "IsArmOut", kMotionMs)},
            {"PivotArmOut", both("IsArmOut", "IsArmIn", kMotionMs)},
            {"MoveArmUp", both("IsArmUp", "IsArmDown", kMotionMs)},
            {"MoveArmDown", both("IsArmDown", "IsArmUp", kMotionMs)},
            {"MoveSlideOut", both("IsSlideOut", "IsSlideIn", kMotionMs)},
            {"MoveSlideIn", both("IsSlideIn", "IsSlideOut", kMotionMs)},
            {"Cup1FaceDown", both("IsCup1FaceDown", "IsCup2FaceDown", kMotionMs)},
            {"Cup2FaceDown", both("IsCup2FaceDown", "IsCup1FaceDown", kMotionMs)},
            {"Vacuum1On", {{"IsVacuum1Sensed", 1, kMotionMs}}},
            {"Vacuum1Off", {{"IsVacuum1Sensed", 0, kMotionMs}}},
            {"Vacuum2On", {{"IsVacuum2Sensed", 1, kMotionMs}}},
            {"Vacuum2Off", {{"IsVacuum2Sensed", 0, kMotionMs}}},
            {"OpenAutomationDoor",
             both("IsAutomationDoorOpen", "IsAutomationDoorClosed", kMotionMs)},
            {"CloseAutomationDoor",
             both("IsAutomationDoorClosed", "IsAutomationDoorOpen", kMotionMs)},
            {"LockTray", {{"IsTrayLocked", 1, kMotionMs}}},
            {"UnlockTray", {{"IsTrayLocked", 0, kMotionMs}}},
        };
        mReplies.clear();
        mReplies[11].effects = both("IsSpindleOff", "IsSpindleOn", kMotionMs);
        mPending.clear();
        mCalls.clear();
        mRequestResults.clear();
        mValues.clear();
        for (int i = 0; i < 5; ++i) {
            mAxes[i] = 0.0;
            mHomed[i] = false;
            mHomeDue[i] = 0;
        }
    }

    FakeAnswer Call(const FakeCall& call) override {
        if (std::string(call.name) == "Execute") {
            std::function<void(int32_t)> hook;
            {
                const std::lock_guard<std::mutex> lock(mLock);
                hook = mBeforeExecute;
            }
            if (hook) {
                hook(call.i[0]);
            }
        }
        std::unique_lock<std::mutex> lock(mLock);
        ApplyDueLocked();
        const std::string name = call.name;
        FakeAnswer answer;
        if (name == "SetCallBackFunctions") {
            if (call.pointer != nullptr) {
                mCallBacks = *static_cast<const FakeCallBacks*>(call.pointer);
            }
            Record(name);
        } else if (name == "OpenConnection") {
            Record(name + " " + std::to_string(call.i[0]));
            answer.i = mOpenAnswer;
        } else if (name == "CloseConnection") {
            Record(name);
        } else if (name == "GetCorvanServerDllVersion") {
            answer.outValid = mDllReadable;
            std::copy(mDllVersion, mDllVersion + 4, answer.out);
        } else if (name == "GetPlcVersion") {
            answer.outValid = true;
            std::copy(mPlcVersion, mPlcVersion + 4, answer.out);
        } else if (name == "Execute") {
            Record(NUtils::FormatC("Execute %d %d %s", call.i[0], call.i[1],
                                   call.text != nullptr ? call.text : "(null)"));
            ExecuteLocked(call.i[0]);
            answer.i = mExecuteAnswer;
        } else if (name == "AbsoluteMove") {
            Record(NUtils::FormatC("AbsoluteMove %d %.3f %.3f", call.i[0], call.d[0], call.d[1]));
            if (call.i[0] >= 0 && call.i[0] < 5) {
                mAxes[call.i[0]] = call.d[0];
            }
            mStates["IsMoveAxisActive"] = 1;
            mPending.push_back({Due(mMoveMs), "IsMoveAxisActive", 0});
        } else if (name == "GetAxisPosition") {
            answer.d = call.i[0] >= 0 && call.i[0] < 5 ? mAxes[call.i[0]] : 0.0;
        } else if (name == "HomeAxis") {
            Record("HomeAxis " + std::to_string(call.i[0]));
            if (call.i[0] >= 0 && call.i[0] < 5 && mHomingWorks) {
                mHomeDue[call.i[0]] = Due(mHomeMs);
            }
            answer.i = 1;
        } else if (name == "IsAxisHome") {
            answer.i = call.i[0] >= 0 && call.i[0] < 5 && IsHomedLocked(call.i[0]) ? 1 : 0;
        } else if (name == "SendPLCRequest") {
            Record(NUtils::FormatC("SendPLCRequest %d %d %.3f %d %.3f", call.i[0], call.i[1],
                                   call.d[0], call.i[2], call.d[1]));
            if (call.i[0] == 127 && mPidConfirms) {
                ++mRequestResults[127];
            }
            answer.i = 1;
        } else if (name == "GetPLCRequestResult") {
            answer.i = mRequestResults[call.i[0]];
        } else if (name == "SetBacklashCompensation") {
            Record(NUtils::FormatC("SetBacklashCompensation %d %d %d %d %d", call.i[0], call.i[1],
                                   call.i[2], call.i[3], call.i[4]));
        } else if (name == "SetSpindleType" || name == "SetProbeSettings" ||
                   name == "SetProbeSettingsEx") {
            Record(NUtils::FormatC("%s %d %.3f", name.c_str(), call.i[0], call.d[0]));
        } else if (name == "IsConveyorLocked" || name == "IsTraySensed") {
            // Per stopper (the argument is the PLC's stopper number).
            const auto state = mStates.find(StopperKey(name, call.i[0]));
            answer.i = state != mStates.end() ? state->second : 0;
        } else if (name == "ConveyorLock" || name == "ConveyorUnlock") {
            // Raising locks the stopper (the export then answers 1), lowering unlocks it.
            Record(name + " " + std::to_string(call.i[0]));
            if (mStoppersMove) {
                mPending.push_back({Due(kMotionMs / 3), StopperKey("IsConveyorLocked", call.i[0]),
                                    name == "ConveyorLock" ? 1 : 0});
            }
        } else if (name.rfind("Is", 0) == 0 || name.rfind("Get", 0) == 0 ||
                   name.rfind("Raw", 0) == 0 || name == "UpperProbeValue" ||
                   name == "LowerProbeValue") {
            const auto state = mStates.find(name);
            answer.i = state != mStates.end() ? state->second : 0;
            const auto value = mValues.find(name);
            answer.d = value != mValues.end() ? value->second : 0.0;
        } else {
            // An action or a setter: record it with its argument and react.
            if (call.d[0] != 0.0) {
                Record(NUtils::FormatC("%s %.3f", name.c_str(), call.d[0]));
                mValues[name] = call.d[0];
            } else if (call.i[0] != 0) {
                Record(name + " " + std::to_string(call.i[0]));
                mStates[name] = call.i[0];
            } else {
                Record(name);
                mStates[name] = 0;
            }
            const auto reaction = mReactions.find(name);
            if (reaction != mReactions.end()) {
                const uint32_t now = GetMilliseconds();
                for (const Effect& effect : reaction->second) {
                    mPending.push_back({now + effect.delayMs, effect.state, effect.value});
                }
            }
            answer.i = 0;
        }
        return answer;
    }

    // The state of one stopper (1 to 4): "IsConveyorLocked" or "IsTraySensed".
    static std::string StopperKey(const std::string& name, int32_t stopper) {
        return name + "#" + std::to_string(stopper);
    }
    // Whether the stoppers follow ConveyorLock and ConveyorUnlock (true at first).
    void SetStoppersMove(bool move) { mStoppersMove = move; }

    // ---- states and values
    // A state set by the test is newer than every motion already due, so those land first and
    // cannot overwrite it at the next call.
    void SetState(const std::string& name, int32_t value) {
        const std::lock_guard<std::mutex> lock(mLock);
        ApplyDueLocked();
        mStates[name] = value;
    }
    int32_t GetState(const std::string& name) {
        const std::lock_guard<std::mutex> lock(mLock);
        ApplyDueLocked();
        const auto found = mStates.find(name);
        return found != mStates.end() ? found->second : 0;
    }
    // What a setter last received (doubles by the setter's name).
    double GetValue(const std::string& setter) {
        const std::lock_guard<std::mutex> lock(mLock);
        const auto found = mValues.find(setter);
        return found != mValues.end() ? found->second : 0.0;
    }
    void SetValue(const std::string& getter, double value) {
        const std::lock_guard<std::mutex> lock(mLock);
        mValues[getter] = value;
    }
    void SetAxisPosition(int axis, double position) {
        const std::lock_guard<std::mutex> lock(mLock);
        mAxes[axis] = position;
    }
    double GetAxisPosition(int axis) {
        const std::lock_guard<std::mutex> lock(mLock);
        return mAxes[axis];
    }
    void SetHomed(int axis, bool homed) {
        const std::lock_guard<std::mutex> lock(mLock);
        mHomed[axis] = homed;
        mHomeDue[axis] = 0;
    }
    void SetHomingWorks(bool works) {
        const std::lock_guard<std::mutex> lock(mLock);
        mHomingWorks = works;
    }
    void SetPidConfirms(bool confirms) {
        const std::lock_guard<std::mutex> lock(mLock);
        mPidConfirms = confirms;
    }
    void SetRequestResult(int32_t code, int32_t result) {
        const std::lock_guard<std::mutex> lock(mLock);
        mRequestResults[code] = result;
    }

    // ---- reactions and replies
    void SetReaction(const std::string& action, std::vector<Effect> effects) {
        const std::lock_guard<std::mutex> lock(mLock);
        mReactions[action] = std::move(effects);
    }
    // The action is sent but nothing moves.
    void Stuck(const std::string& action) { SetReaction(action, {}); }
    void SetReply(int32_t commandType, Reply reply) {
        const std::lock_guard<std::mutex> lock(mLock);
        mReplies[commandType] = std::move(reply);
    }
    void SetExecuteAnswer(int32_t answer) {
        const std::lock_guard<std::mutex> lock(mLock);
        mExecuteAnswer = answer;
    }
    // Runs on the caller's thread when an Execute of that command type arrives, before it is
    // recorded or answered (null: none).
    void SetBeforeExecute(std::function<void(int32_t commandType)> hook) {
        const std::lock_guard<std::mutex> lock(mLock);
        mBeforeExecute = std::move(hook);
    }
    void SetOpenConnectionAnswer(int32_t answer) {
        const std::lock_guard<std::mutex> lock(mLock);
        mOpenAnswer = answer;
    }
    void SetDllVersion(int32_t a, int32_t b, int32_t c, int32_t d) {
        const std::lock_guard<std::mutex> lock(mLock);
        mDllVersion[0] = a;
        mDllVersion[1] = b;
        mDllVersion[2] = c;
        mDllVersion[3] = d;
        mDllReadable = true;
    }
    void SetDllVersionUnreadable() {
        const std::lock_guard<std::mutex> lock(mLock);
        mDllReadable = false;
    }
    void SetPlcVersion(int32_t a, int32_t b, int32_t c, int32_t d) {
        const std::lock_guard<std::mutex> lock(mLock);
        mPlcVersion[0] = a;
        mPlcVersion[1] = b;
        mPlcVersion[2] = c;
        mPlcVersion[3] = d;
    }
    void SetMoveMs(uint32_t ms) { mMoveMs = ms; }
    void SetHomeMs(uint32_t ms) { mHomeMs = ms; }

    // ---- callbacks
    // Calls the exec-function callback from the delivery thread after the delay.
    void Report(int32_t kind, int32_t parameter, const std::string& text, uint32_t delayMs = 0) {
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mReports.push_back({Due(delayMs), kind, parameter, text});
        }
        mWake.notify_all();
    }
    // Calls the exec-function callback at once on the calling thread.
    int32_t ReportNow(int32_t kind, int32_t parameter, const char* text) {
        FakeCallBacks callBacks;
        {
            const std::lock_guard<std::mutex> lock(mLock);
            callBacks = mCallBacks;
        }
        return callBacks.execFunction != nullptr ? callBacks.execFunction(kind, parameter, text)
                                                 : -1;
    }
    int32_t MessageBoxNow(int32_t code, const char* text, int32_t flags) {
        FakeCallBacks callBacks;
        {
            const std::lock_guard<std::mutex> lock(mLock);
            callBacks = mCallBacks;
        }
        return callBacks.messageBox != nullptr ? callBacks.messageBox(code, text, flags) : -1;
    }
    bool HasCallBacks() {
        const std::lock_guard<std::mutex> lock(mLock);
        return mCallBacks.execFunction != nullptr && mCallBacks.messageBox != nullptr;
    }
    // Waits (real time, at most a few seconds) until every report has been delivered.
    void WaitForReports() {
        for (int i = 0; i < 5000; ++i) {
            {
                const std::lock_guard<std::mutex> lock(mLock);
                if (mReports.empty() && !mDelivering) {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // ---- the log of calls that change something
    std::vector<std::string> Calls() {
        const std::lock_guard<std::mutex> lock(mLock);
        return mCalls;
    }
    void ClearCalls() {
        const std::lock_guard<std::mutex> lock(mLock);
        mCalls.clear();
    }
    // How many logged calls start with the text.
    int Count(const std::string& prefix) {
        const std::lock_guard<std::mutex> lock(mLock);
        int n = 0;
        for (const std::string& c : mCalls) {
            if (c.rfind(prefix, 0) == 0) {
                ++n;
            }
        }
        return n;
    }
    bool Called(const std::string& prefix) { return Count(prefix) > 0; }
    // The logged calls that start with one of the prefixes, in order.
    std::vector<std::string> CallsOf(const std::vector<std::string>& prefixes) {
        const std::lock_guard<std::mutex> lock(mLock);
        std::vector<std::string> out;
        for (const std::string& c : mCalls) {
            for (const std::string& p : prefixes) {
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
            }
        }
        return out;
    }

private:
    struct Pending {
        uint32_t due;
        std::string state;
        int32_t value;
    };
    struct PendingReport {
        uint32_t due;
        int32_t kind;
        int32_t parameter;
        std::string text;
    };

    static uint32_t Due(uint32_t delayMs) { return GetMilliseconds() + delayMs; }
    static bool IsDue(uint32_t due) { return static_cast<int32_t>(GetMilliseconds() - due) >= 0; }

    void Record(const std::string& call) { mCalls.push_back(call); }

    // Applies every effect due by now, one reading of the clock for all, in the order they fall
    // due (effects due at the same time in the order they were made). Reading the clock per
    // effect let a thread preempted in the middle of the walk apply a later motion's effects
    // before an earlier one's, leaving a door that was opened reported closed.
    void ApplyDueLocked() {
        const uint32_t now = GetMilliseconds();
        const auto isDue = [now](const Pending& p) {
            return static_cast<int32_t>(now - p.due) >= 0;
        };
        std::vector<Pending> due;
        for (const Pending& p : mPending) {
            if (isDue(p)) {
                due.push_back(p);
            }
        }
        if (due.empty()) {
            return;
        }
        std::erase_if(mPending, isDue);
        std::stable_sort(due.begin(), due.end(), [now](const Pending& a, const Pending& b) {
            return static_cast<int32_t>(a.due - now) < static_cast<int32_t>(b.due - now);
        });
        for (const Pending& p : due) {
            mStates[p.state] = p.value;
        }
    }

    bool IsHomedLocked(int axis) {
        if (!mHomed[axis] && mHomeDue[axis] != 0 && IsDue(mHomeDue[axis])) {
            mHomed[axis] = true;
            mHomeDue[axis] = 0;
        }
        return mHomed[axis];
    }

    void ExecuteLocked(int32_t type) {
        const auto found = mReplies.find(type);
        const Reply reply = found != mReplies.end() ? found->second : Reply();
        const uint32_t now = GetMilliseconds();
        for (const Effect& effect : reply.effects) {
            mPending.push_back({now + effect.delayMs, effect.state, effect.value});
        }
        for (const Event& event : reply.events) {
            mReports.push_back({now + event.delayMs, event.kind, event.parameter, event.text});
        }
        if (!reply.events.empty()) {
            mWake.notify_all();
        }
        if (reply.kind >= 0) {
            mReports.push_back({now + reply.delayMs, reply.kind, type,
                                reply.text.empty() ? "Command" : reply.text});
            mWake.notify_all();
        }
    }

    void Deliver() {
        std::unique_lock<std::mutex> lock(mLock);
        while (!mStop) {
            // Of the reports due, the one due first (made first on a tie): a delivery held up
            // until several are due keeps their order.
            const uint32_t now = GetMilliseconds();
            auto due = mReports.end();
            for (auto it = mReports.begin(); it != mReports.end(); ++it) {
                const auto late = static_cast<int32_t>(now - it->due);
                if (late >= 0 &&
                    (due == mReports.end() || late > static_cast<int32_t>(now - due->due))) {
                    due = it;
                }
            }
            if (due == mReports.end()) {
                mWake.wait_for(lock, std::chrono::milliseconds(1));
                continue;
            }
            const PendingReport report = *due;
            mReports.erase(due);
            const FakeCallBacks callBacks = mCallBacks;
            mDelivering = true;
            lock.unlock();
            if (callBacks.execFunction != nullptr) {
                callBacks.execFunction(report.kind, report.parameter, report.text.c_str());
            }
            lock.lock();
            mDelivering = false;
        }
    }

    // guards every member below
    std::mutex mLock;
    std::condition_variable mWake;
    std::map<std::string, int32_t> mStates;
    std::map<std::string, double> mValues;
    std::map<std::string, std::vector<Effect>> mReactions;
    std::map<int32_t, Reply> mReplies;
    std::map<int32_t, int32_t> mRequestResults;
    std::vector<Pending> mPending;
    std::deque<PendingReport> mReports;
    std::vector<std::string> mCalls;
    FakeCallBacks mCallBacks{nullptr, nullptr};
    double mAxes[5] = {};
    bool mHomed[5] = {};
    uint32_t mHomeDue[5] = {};
    bool mHomingWorks = true;
    bool mPidConfirms = true;
    int32_t mOpenAnswer = 0;
    int32_t mExecuteAnswer = 0;
    std::function<void(int32_t)> mBeforeExecute;
    int32_t mDllVersion[4] = {1, 0, 0, 0};
    bool mDllReadable = true;
    int32_t mPlcVersion[4] = {0, 27, 44, 32};
    std::atomic<uint32_t> mMoveMs{50};
    std::atomic<bool> mStoppersMove{true};
    std::atomic<uint32_t> mHomeMs{100};
    bool mStop = false;
    bool mDelivering = false;
    std::thread mDelivery;
};

}  // namespace fakeserver

namespace testsupport {

// Opens the stand-in server library and installs the test's machine behind it. Keeps the library
// loaded for the life of the object, so its hooks outlive every load by the code under test.
class FakeServerLibrary {
public:
    explicit FakeServerLibrary(const char* path)
        : mHandle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)), mPath(path) {}
    ~FakeServerLibrary() {
        Install(nullptr);
        if (mHandle != nullptr) {
            ::dlclose(mHandle);
        }
    }
    FakeServerLibrary(const FakeServerLibrary&) = delete;
    FakeServerLibrary& operator=(const FakeServerLibrary&) = delete;

    bool IsOpen() const { return mHandle != nullptr; }
    const std::string& Path() const { return mPath; }
    void Install(fakeserver::FakeServerHooks* hooks) {
        if (mHandle == nullptr) {
            return;
        }
        auto set =
            reinterpret_cast<fakeserver::SetHooksFunction>(::dlsym(mHandle, "FakeCorvan_SetHooks"));
        if (set != nullptr) {
            set(hooks);
        }
    }
    fakeserver::FakeKind KindOf(const char* name) {
        auto kindOf =
            reinterpret_cast<fakeserver::KindOfFunction>(::dlsym(mHandle, "FakeCorvan_KindOf"));
        return kindOf != nullptr ? static_cast<fakeserver::FakeKind>(kindOf(name))
                                 : fakeserver::FakeKind::kMissing;
    }

private:
    void* mHandle;
    std::string mPath;
};

}  // namespace testsupport

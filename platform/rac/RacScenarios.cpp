// The cell's scenarios: the commands it gives the edger's blockless-loading cycle and the job-data
// machine, each on a thread of its own. A command is given only while the receiving machine's
// published state is one that awaits it, because the edger discards, in some states, every
// command it does not await. Giving a command writes its parameters, then its identifier, then
// the new-command flag, and waits for the machine to clear the flag.

#include <chrono>

#include "platform/rac/RacLog.h"
#include "platform/rac/RacModel.h"

namespace racsim {

namespace {

// The group already ends with a slash, so "/cycle/Edger/command/" and "newCommand" join directly.
std::string JoinPath(const char* group, const char* name) {
    return std::string(group) + name;
}

// Compares the text, not the pointers, so a group need not be the very constant. Anything other
// than the job-data group counts as the edger.
const char* CycleOf(const char* group) {
    return std::string(group) == paths::kJobCommand ? "JobData" : "Edger";
}

// The edger's states in which it takes a command.
std::vector<std::string> AwaitedIn(int command) {
    switch (command) {
        case 1001:
            return {"START_RAC"};
        case 1002:
        case 1008:
            return {"READY"};
        case 1003:
            return {"MOVE_TO_UNLOAD_POS"};
        case 1004:
            return {"LENS_RELEASED"};
        case 1005:
            return {"READY", "LENS_RELEASED"};
        case 1006:
            return {"MOVE_TO_LOAD_POS"};
        case 1007:
            return {"LENS_TAKEN"};
        default:
            // An unknown command has no awaited state, so WaitForState could never match and
            // GiveEdger would run to its limit and fail without writing anything.
            return {};
    }
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : " or ") + name;
    return out;
}

}  // namespace

// The caller holds mLock. One scenario runs per slot, so two of them cannot interleave commands to
// the same machine; a refusal is answered as text before anything is started.
std::string RacModel::StartScenarioLocked(const std::string& name, const std::string& slot,
                                          std::function<std::string()> body) {
    if (mStopping)
        return "racsim is shutting down";
    if (mSlotBusy[slot])
        return "a scenario already runs on the " + slot + " commands";
    // Finished threads are collected here, at the next start. Joining under mLock cannot deadlock,
    // because done is set as the thread's last step under that same lock; joining a thread that is
    // still running would, since it needs the lock to finish.
    for (auto it = mScenarios.begin(); it != mScenarios.end();) {
        if (it->done) {
            it->thread.join();
            it = mScenarios.erase(it);
        } else {
            ++it;
        }
    }
    mSlotBusy[slot] = true;
    mScenarioStatus[name] = "running";
    LogLocked("Scenario", {{"name", name}, {"result", "running"}});
    // The thread keeps a reference to this element. That holds because list elements stay in place
    // when others are added or erased, and also when StopScenarios swaps the list; a vector would
    // break it.
    Scenario& scenario = mScenarios.emplace_back();
    scenario.thread = std::thread([this, &scenario, name, slot, body = std::move(body)] {
        // The body runs without the lock, as its steps take mLock themselves. Only the result is
        // recorded under it.
        const std::string failure = body();
        std::lock_guard<std::mutex> lock(mLock);
        const std::string result = failure.empty() ? "done" : "failed: " + failure;
        mSlotBusy[slot] = false;
        mScenarioStatus[name] = result;
        LogLocked("Scenario", {{"name", name}, {"result", result}});
        if (!failure.empty())
            LogLine("scenario " + name + " " + result);
        scenario.done = true;
    });
    return std::string();
}

void RacModel::StopScenarios() {
    std::list<Scenario> scenarios;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStopping = true;
        mChanged.notify_all();
        // The list is moved out so that the joins happen without mLock, which the ending threads
        // need to record their results. As mStopping was set under the same lock, no scenario can
        // be added afterwards. The caller must not hold mLock.
        scenarios.swap(mScenarios);
    }
    for (Scenario& scenario : scenarios) {
        if (scenario.thread.joinable())
            scenario.thread.join();
    }
}

std::string RacModel::WaitForState(const char* path, const std::vector<std::string>& states,
                                   double limitMs) {
    std::unique_lock<std::mutex> lock(mLock);
    std::string state;
    // The limit is in simulated milliseconds. The predicate answers true on a stop as well, to end
    // the wait at once, and keeps the last state it saw for the failure text.
    const bool reached = mClock.WaitUntil(mChanged, lock, mClock.NowMs() + limitMs, [&] {
        if (mStopping)
            return true;
        state = StateLocked(path);
        for (const std::string& wanted : states) {
            if (state == wanted)
                return true;
        }
        return false;
    });
    // Must come before the test of reached, because a stop also ends the wait as if it had
    // succeeded.
    if (mStopping)
        return "stopped";
    if (!reached)
        return std::string(path) + " did not become " + Joined(states) + " within " +
               std::to_string(static_cast<long long>(limitMs)) + " ms (it is '" + state + "')";
    return std::string();
}

std::string RacModel::WriteCommandLocked(const Command& command) {
    // The job-data machine gets only the string parameter; intA and doubleA of its commands are
    // not written.
    if (std::string(command.group) == paths::kEdgerCommand) {
        WriteLocked("racsim", JoinPath(command.group, "intParameterA"), command.intA);
        WriteLocked("racsim", JoinPath(command.group, "doubleParameterA"), command.doubleA);
    }
    WriteLocked("racsim", JoinPath(command.group, "stringParameterA"), command.stringA);
    WriteLocked("racsim", JoinPath(command.group, "commandId"), static_cast<int32_t>(command.id));
    // Last on purpose: each write notifies the watchers, and the flag tells the machine to act, so
    // the parameters and the identifier have to be in place by then.
    WriteLocked("racsim", JoinPath(command.group, "newCommand"), true);
    return CycleOf(command.group);
}

std::string RacModel::SendLocked(const Command& command) {
    // A controller never overwrites a command the machine has not taken yet.
    const auto pending = mPaths.find(JoinPath(command.group, "newCommand"));
    // A flag that was never declared, has no value yet or is not a bool counts as not pending.
    if (pending != mPaths.end() && pending->second.value &&
        std::get_if<bool>(&*pending->second.value) != nullptr &&
        std::get<bool>(*pending->second.value))
        return std::string("the ") + CycleOf(command.group) +
               " cycle has not taken the previous command";
    // Unlike Give, this returns without waiting for the machine to take the command.
    const std::string cycle = WriteCommandLocked(command);
    LogLocked("Send", {{"cycle", cycle}, {"id", std::to_string(command.id)}});
    return std::string();
}

std::string RacModel::Give(const Command& command) {
    std::unique_lock<std::mutex> lock(mLock);
    if (mStopping)
        return "stopped";
    const std::string group = command.group;
    // The count is read before the command is written, with the lock held throughout, so an
    // earlier acknowledgement cannot be mistaken for this one. If 4 were seen so far, the wait
    // ends when the count reaches 5.
    const uint64_t acks = mAcks[group];
    WriteCommandLocked(command);
    const std::string cycle = CycleOf(command.group);
    LogLocked("Give", {{"cycle", cycle}, {"id", std::to_string(command.id)}});
    const bool taken = mClock.WaitUntil(mChanged, lock, mClock.NowMs() + kAckTimeoutMs,
                                        [&] { return mStopping || mAcks[group] > acks; });
    if (mStopping)
        return "stopped";
    if (!taken)
        return "the " + cycle + " cycle did not take command " + std::to_string(command.id) +
               " within " + std::to_string(static_cast<long long>(kAckTimeoutMs)) + " ms";
    LogLocked("Taken", {{"cycle", cycle}, {"id", std::to_string(command.id)}});
    return std::string();
}

// Two limits apply in turn: limitMs for the edger to reach an awaited state, then kAckTimeoutMs
// for it to take the command. A failure of either is prefixed with the command's number.
std::string RacModel::GiveEdger(const Command& command, double limitMs) {
    std::string failure = WaitForState(paths::kEdgerState, AwaitedIn(command.id), limitMs);
    if (failure.empty())
        failure = Give(command);
    return failure.empty() ? failure : "command " + std::to_string(command.id) + ": " + failure;
}

std::string RacModel::RunLens(double angle, int32_t eye, const std::string& nextJob,
                              double limitMs) {
    // One full pass, each step held back until the edger publishes the state listed in AwaitedIn.
    // The first accepts READY or LENS_RELEASED, so a pass can follow straight on the last step of
    // the one before. The eye and the next job travel only with 1007, the angle with 1005 and
    // 1002.
    const Command steps[] = {
        {paths::kEdgerCommand, 1005, 0, angle, ""},
        {paths::kEdgerCommand, 1006, 0, 0.0, ""},
        {paths::kEdgerCommand, 1007, eye, 0.0, nextJob},
        // READY comes back once the edging cycle has ended.
        {paths::kEdgerCommand, 1002, 0, angle, ""},
        {paths::kEdgerCommand, 1003, 0, 0.0, ""},
        {paths::kEdgerCommand, 1004, 0, 0.0, ""},
    };
    for (const Command& step : steps) {
        // limitMs counts afresh for each step, so six steps may together take far longer than it.
        const std::string failure = GiveEdger(step, limitMs);
        if (!failure.empty())
            return failure;
    }
    return std::string();
}

std::string RacModel::RunJob(const std::string& barcode, double limitMs) {
    std::string failure = WaitForState(paths::kJobState, {"READY"}, limitMs);
    if (failure.empty())
        failure = Give({paths::kJobCommand, 2001, 0, 0.0, barcode});
    if (failure.empty())
        failure = WaitForState(paths::kJobState, {"JOB_READY"}, limitMs);
    // Without JOB_READY the values may belong to an earlier job, so nothing is logged and 2002 is
    // not given.
    if (!failure.empty())
        return failure;
    {
        // The job-data machine published its values before JOB_READY, on the same connection.
        std::lock_guard<std::mutex> lock(mLock);
        Attributes job = {{"barcode", barcode}};
        for (const char* name : {"Do", "RightLensType", "LeftLensType", "RightSpherePower",
                                 "LeftSpherePower", "RightCylinderPower", "LeftCylinderPower"}) {
            // Looked up with find so that logging does not create paths; a value that was not
            // published is logged as empty text.
            const auto found = mPaths.find(JoinPath(paths::kJobStatus, name));
            job.emplace_back(name, found != mPaths.end() && found->second.value
                                       ? rac::ValueText(*found->second.value)
                                       : std::string());
        }
        LogLocked("Job", std::move(job));
    }
    // Outside the block above because Give takes mLock itself, and the mutex is not recursive.
    return Give({paths::kJobCommand, 2002, 0, 0.0, ""});
}

}  // namespace racsim

#pragma once
// A racsim started for one test with librac loaded (not yet connected), a second client for the
// cases that need two, and a scripted edger that plays the edger's side of the cell's commands.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pvi/wire/WireSocket.h"
#include "platform/rac/RacClient.h"
#include "platform/simtime/SimTime.h"
#include "support/RacSimProcess.h"
#include "support/RacTestClient.h"

namespace ractest {

using testsupport::RacTestClient;

// Another client of the controller. librac keeps one connection per process, so the second one
// runs the same client code directly.
class OtherClient {
public:
    explicit OtherClient(uint16_t port) {
        rac::Endpoint endpoint;
        endpoint.port = port;
        mClient.Open(endpoint, true);
    }
    bool WaitConnected() {
        return RacTestClient::WaitFor(
            [&] { return mClient.GetStatus() == rac::RacClient::kConnected; }, 5000);
    }
    int Watch(const std::string& path, rac::ValueType type, uint32_t id) {
        return mClient.Watch(path, type, id, [this](uint32_t watchId, const rac::Value& value) {
            std::lock_guard<std::mutex> lock(mLock);
            mSeen.emplace_back(watchId, value);
        });
    }
    int Declare(const std::string& path, rac::ValueType type) {
        return mClient.Watch(path, type, 0, nullptr);
    }
    int Send(const std::string& path, const rac::Value& value) { return mClient.Send(path, value); }
    std::vector<std::pair<uint32_t, rac::Value>> Seen() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mSeen;
    }

private:
    rac::RacClient mClient;
    // guards mSeen
    mutable std::mutex mLock;
    std::vector<std::pair<uint32_t, rac::Value>> mSeen;
};

class RacTest : public testing::Test {
protected:
    void Start(double timeScale = 20, const std::string& mainState = "WAIT_FOR_RESET") {
        testsupport::RacSimOptions options = testsupport::RacSimAt(timeScale);
        options.mainState = mainState;
        cell = std::make_unique<testsupport::RacSimProcess>(options);
        ASSERT_TRUE(cell->IsRunning()) << cell->Failure();
        ASSERT_TRUE(rac.Loaded());
    }
    void Connect() {
        ASSERT_EQ(rac.Connect(cell->Port()), 0);
        ASSERT_TRUE(rac.WaitForStatus(3, 5000)) << "status " << rac.ConnectionStatus();
        Sync();
    }
    // Returns once racsim has handled everything librac sent before (its watches, say), so that
    // what the test does next through the control port comes after it.
    void Sync() {
        const int32_t mark = ++mSyncMark;
        ASSERT_EQ(rac.SendInt("/sync", mark), 0);
        ASSERT_TRUE(
            RacTestClient::WaitFor([&] { return Get("/sync") == std::to_string(mark); }, 5000));
    }
    // Lets cell time pass: the rig's one time, which holds while racsim's cell falls behind, so
    // the cell has run its rounds through that span when this returns, however loaded the
    // machine.
    static void SleepCell(double cellMs) {
        simtime::SleepUntil(simtime::NowMicros() + static_cast<int64_t>(cellMs * 1000));
    }
    // Waits for a condition that needs the given cell milliseconds (RacTestClient::WaitFor allows
    // ten times that in real time, and at least 10 s).
    bool WaitCell(const std::function<bool()>& predicate, double cellMs) {
        return RacTestClient::WaitFor(predicate,
                                      static_cast<int>(cellMs / cell->TimeScale()) + 1000);
    }
    std::string Get(const std::string& path) { return cell->Get("path=\"" + path + "\""); }
    std::string Log() { return cell->Control("<Log since=\"0\"/>"); }

    std::unique_ptr<testsupport::RacSimProcess> cell;
    RacTestClient rac;

private:
    int32_t mSyncMark = 0;
};

// The edger's side of the blockless-loading and job-data cycles, reduced to their commands: it
// publishes each state it enters, takes a command only in a state that awaits it, and in
// START_RAC and READY takes and discards any other command, as the edger's cycle does. A command
// is taken by clearing the new-command flag.
class ScriptedEdger {
public:
    struct Taken {
        int id = 0;
        int32_t intA = 0;
        double doubleA = 0.0;
        std::string stringA;
    };

    static constexpr unsigned kCommandId = 20;
    static constexpr unsigned kNewCommand = 21;
    static constexpr unsigned kIntA = 22;
    static constexpr unsigned kDoubleA = 23;
    static constexpr unsigned kStringA = 24;
    static constexpr unsigned kJobCommandId = 25;
    static constexpr unsigned kJobNewCommand = 26;
    static constexpr unsigned kJobStringA = 27;

    explicit ScriptedEdger(RacTestClient& rac) : mRac(rac) {
        mRac.OnNotification([this](const RacTestClient::Notification& note) {
            std::lock_guard<std::mutex> lock(mLock);
            if (note.id == kNewCommand)
                mEdgerPending = std::get<bool>(note.value);
            if (note.id == kJobNewCommand)
                mJobPending = std::get<bool>(note.value);
        });
        mRac.WatchInt("/cycle/Edger/command/commandId", kCommandId);
        mRac.WatchBool("/cycle/Edger/command/newCommand", kNewCommand);
        mRac.WatchInt("/cycle/Edger/command/intParameterA", kIntA);
        mRac.WatchDouble("/cycle/Edger/command/doubleParameterA", kDoubleA);
        mRac.WatchString("/cycle/Edger/command/stringParameterA", kStringA);
        mRac.WatchInt("/cycle/JobData/command/commandId", kJobCommandId);
        mRac.WatchBool("/cycle/JobData/command/newCommand", kJobNewCommand);
        mRac.WatchString("/cycle/JobData/command/stringParameterA", kJobStringA);
        mRac.StartWatchingString("/cycle/Edger/status/CycleState", 0, nullptr);
        mRac.StartWatchingString("/cycle/JobData/status/CycleState", 0, nullptr);
    }
    ~ScriptedEdger() {
        Stop();
        mRac.OnNotification(nullptr);
    }

    // Publishes the first states and starts polling the commands every 2 ms.
    void Start(const std::string& edgerState, const std::string& jobState = "READY") {
        Enter(edgerState);
        EnterJob(jobState);
        mThread = std::thread([this] {
            while (!mStop) {
                Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void Stop() {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    // A deaf edger leaves every command pending.
    void SetDeaf(bool deaf) { mDeaf = deaf; }
    // Enters a state from the test (the edger's own progress).
    void Enter(const std::string& state) {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mState = state;
            mStates.push_back(state);
        }
        mRac.SendString("/cycle/Edger/status/CycleState", state.c_str());
    }
    std::vector<Taken> TakenCommands() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mTaken;
    }
    std::vector<int> Discarded() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mDiscarded;
    }
    std::vector<std::string> States() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mStates;
    }
    std::string State() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mState;
    }
    std::string JobState() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mJobState;
    }

private:
    template <typename T>
    T Latest(unsigned id, T fallback) const {
        const auto value = mRac.Latest(id);
        return value ? std::get<T>(*value) : fallback;
    }

    void EnterJob(const std::string& state) {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mJobState = state;
        }
        mRac.SendString("/cycle/JobData/status/CycleState", state.c_str());
    }

    // The states that follow taking a command in a state; empty when the state does not await it.
    static std::vector<std::string> Successors(const std::string& state, int command) {
        const struct {
            const char* state;
            int command;
            std::vector<std::string> next;
        } table[] = {
            {"START_RAC", 1001, {"READY"}},
            {"READY", 1008, {"RAC_ERROR", "RAC_ERROR_PROCESSED"}},
            {"READY", 1002, {"START_LENS_UNLOADING", "MOVE_TO_UNLOAD_POS"}},
            {"READY", 1005, {"START_LENS_LOADING", "MOVE_TO_LOAD_POS"}},
            {"MOVE_TO_LOAD_POS", 1006, {"TAKE_LENS", "LENS_TAKEN"}},
            {"LENS_TAKEN", 1007, {"START_CYCLE", "CYCLE_RUNNING", "READY"}},
            {"MOVE_TO_UNLOAD_POS", 1003, {"RELEASE_LENS", "LENS_RELEASED"}},
            {"LENS_RELEASED", 1004, {"READY"}},
            {"LENS_RELEASED", 1005, {"START_LENS_LOADING", "MOVE_TO_LOAD_POS"}},
        };
        for (const auto& row : table) {
            if (state == row.state && command == row.command)
                return row.next;
        }
        return {};
    }

    void Poll() {
        if (mDeaf)
            return;
        bool edgerPending = false;
        bool jobPending = false;
        std::string state;
        std::string jobState;
        {
            std::lock_guard<std::mutex> lock(mLock);
            edgerPending = mEdgerPending;
            jobPending = mJobPending;
            state = mState;
            jobState = mJobState;
        }
        if (edgerPending) {
            const int id = Latest<int32_t>(kCommandId, 0);
            const auto next = Successors(state, id);
            if (!next.empty() || state == "START_RAC" || state == "READY") {
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    mEdgerPending = false;
                    if (next.empty())
                        mDiscarded.push_back(id);
                    else
                        mTaken.push_back({id, Latest<int32_t>(kIntA, 0),
                                          Latest<double>(kDoubleA, 0.0),
                                          Latest<std::string>(kStringA, "")});
                }
                mRac.SendBool("/cycle/Edger/command/newCommand", false);
                for (const std::string& s : next)
                    Enter(s);
            }
        }
        if (jobPending) {
            const int id = Latest<int32_t>(kJobCommandId, 0);
            if ((jobState == "READY" && id == 2001) || (jobState == "JOB_READY" && id == 2002)) {
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    mJobPending = false;
                    mTaken.push_back({id, 0, 0.0, Latest<std::string>(kJobStringA, "")});
                }
                mRac.SendBool("/cycle/JobData/command/newCommand", false);
                if (id == 2001) {
                    EnterJob("DOWNLOAD_JOB");
                    EnterJob("PROCESS_JOB");
                    mRac.SendInt("/cycle/JobData/status/Do", 'B');
                    mRac.SendString("/cycle/JobData/status/RightLensType", "SV");
                    mRac.SendString("/cycle/JobData/status/LeftLensType", "PAL");
                    mRac.SendDouble("/cycle/JobData/status/RightSpherePower", -2.25);
                    mRac.SendDouble("/cycle/JobData/status/LeftSpherePower", 1.5);
                    mRac.SendDouble("/cycle/JobData/status/RightCylinderPower", -0.75);
                    mRac.SendDouble("/cycle/JobData/status/LeftCylinderPower", 0.0);
                    EnterJob("JOB_READY");
                } else {
                    EnterJob("READY");
                }
            }
        }
    }

    RacTestClient& mRac;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDeaf{false};
    // guards every member below
    mutable std::mutex mLock;
    bool mEdgerPending = false;
    bool mJobPending = false;
    std::string mState;
    std::string mJobState;
    std::vector<std::string> mStates;
    std::vector<Taken> mTaken;
    std::vector<int> mDiscarded;
};

}  // namespace ractest

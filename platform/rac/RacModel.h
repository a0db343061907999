#pragma once
// racsim's model of the automation cell's controller: a store of typed parameters named by path,
// the clients that watch them, the cell's main cycle, the commands it gives the edger and the
// job-data machine in its scenarios, fault injection and the log. All state lives in this one
// object under one lock; the connection threads, the control port, the scenario threads and the
// main thread's timers reach it only through these operations.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pvi/wire/ControlText.h"
#include "platform/pvi/wire/SimClock.h"
#include "platform/rac/RacPeer.h"
#include "platform/rac/RacProtocol.h"

namespace racsim {

// The paths the cell itself reads and writes.
namespace paths {
inline constexpr const char* kMainState = "/cycle/Main/status/CycleState";
inline constexpr const char* kMainCommandId = "/cycle/Main/command/commandId";
inline constexpr const char* kMainNewCommand = "/cycle/Main/command/newCommand";
inline constexpr const char* kEdgerState = "/cycle/Edger/status/CycleState";
inline constexpr const char* kEdgerCommand = "/cycle/Edger/command/";
inline constexpr const char* kJobState = "/cycle/JobData/status/CycleState";
inline constexpr const char* kJobCommand = "/cycle/JobData/command/";
inline constexpr const char* kJobStatus = "/cycle/JobData/status/";
}  // namespace paths

struct RacOptions {
    double timeScale = 1.0;
    // The main cycle's first state: WAIT_FOR_RESET or READY.
    std::string mainState = "WAIT_FOR_RESET";
};

class RacModel {
public:
    static constexpr size_t kMaxPaths = 10000;
    static constexpr size_t kMaxWatchesPerClient = 4096;
    static constexpr size_t kMaxLog = 20000;
    // Simulated milliseconds.
    static constexpr double kResetMs = 2000;
    static constexpr double kAckTimeoutMs = 10000;
    static constexpr double kStateTimeoutMs = 600000;

    RacModel(RacOptions options, const wire::SimClock& clock);
    ~RacModel();
    RacModel(const RacModel&) = delete;
    RacModel& operator=(const RacModel&) = delete;

    // The automation link, each on its connection's thread.
    std::shared_ptr<Peer> AddClient(int id);
    void RemoveClient(const Peer& peer, const std::string& why);
    void Greeted(const Peer& peer, const std::string& name);
    void Declare(const Peer& peer, const rac::Declare& m);
    void Watch(const Peer& peer, const rac::Watch& m);
    void Unwatch(const Peer& peer, const rac::Unwatch& m);
    void Set(const Peer& peer, const rac::Set& m);

    // A request of the control port, on its connection's thread; answers the reply.
    std::string Control(const wire::ControlElement& request);

    // The cell's timers, on the main thread.
    void Tick();
    // True once <Shutdown/> was answered long enough ago for the reply to have left.
    bool ShutdownDue() const;
    // Ends every scenario and joins its thread.
    void StopScenarios();
    bool RefusesClients() const { return mRefuse.load(); }

private:
    struct Entry {
        rac::ValueType type = rac::ValueType::kNone;
        std::optional<rac::Value> value;
    };
    struct Client {
        std::shared_ptr<Peer> peer;
        std::string name;
        std::map<std::string, uint32_t> watches;  // path -> the client's watch identifier
    };
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    struct LogEntry {
        uint64_t seq = 0;
        double t = 0;
        std::string name;
        Attributes attributes;
    };
    // A command the cell gives the edger or the job-data machine.
    struct Command {
        const char* group = paths::kEdgerCommand;
        int id = 0;
        int32_t intA = 0;
        double doubleA = 0.0;
        std::string stringA;
    };
    struct Scenario {
        std::thread thread;
        bool done = false;
    };

    // All ...Locked with mLock held.
    void LogLocked(std::string name, Attributes attributes);
    // Stores a value and notifies every watcher; answers why it was refused, or empty.
    std::string WriteLocked(const std::string& origin, const std::string& path,
                            const rac::Value& value);
    Entry* EntryLocked(const std::string& path, rac::ValueType type, std::string& why);
    void ReactLocked(const std::string& origin, const std::string& path, const rac::Value& value);
    void MainCommandLocked();
    std::string StateLocked(const char* path) const;
    std::string ClientName(const Peer& peer) const;

    // Scenarios, on their threads; each step answers why it failed, or empty.
    std::string StartScenarioLocked(const std::string& name, const std::string& slot,
                                    std::function<std::string()> body);
    std::string WaitForState(const char* path, const std::vector<std::string>& states,
                             double limitMs);
    std::string Give(const Command& command);
    // Writes the command's parameters, number and flag; answers the receiving cycle's name.
    std::string WriteCommandLocked(const Command& command);
    // A command written at once, whatever the machine's state; refused while the previous
    // command of that cycle is still pending.
    std::string SendLocked(const Command& command);
    std::string SendControl(const wire::ControlElement& e);
    std::string GiveEdger(const Command& command, double limitMs);
    std::string RunLens(double angle, int32_t eye, const std::string& nextJob, double limitMs);
    std::string RunJob(const std::string& barcode, double limitMs);
    std::string RunControl(const wire::ControlElement& e);

    std::string ControlLocked(const wire::ControlElement& request);
    std::string FaultLocked(const wire::ControlElement& e);
    std::string LogText(uint64_t since) const;

    const RacOptions mOptions;
    const wire::SimClock& mClock;
    std::atomic<bool> mRefuse{false};

    // guards every member below
    mutable std::mutex mLock;
    std::condition_variable mChanged;  // a value was written, an acknowledgement came, or stop
    std::map<std::string, Entry> mPaths;
    std::map<int, Client> mClients;
    std::deque<LogEntry> mLog;
    uint64_t mLogSeq = 0;
    std::map<std::string, uint64_t> mAcks;  // command group -> acknowledgements seen
    std::optional<double> mReadyAtMs;       // when a reset of the main cycle ends
    bool mNoAck = false;
    bool mStuckReset = false;
    bool mStopping = false;
    std::optional<double> mShutdownAtRealMs;
    std::map<std::string, std::string> mScenarioStatus;  // scenario name -> running, done, failed
    std::map<std::string, bool> mSlotBusy;               // "edger", "job"
    std::list<Scenario> mScenarios;
};

}  // namespace racsim

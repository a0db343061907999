/*
 * Keeps the simulated cell's typed parameters, the clients that watch them and a bounded event
 * log, all under one lock. Values from clients, the control port and the cell itself go through
 * WriteLocked, which stores and logs them, queues notifications and, unless the cell wrote them,
 * lets ReactLocked look for commands and acknowledgements. A main-cycle reset ends later, in Tick,
 * so Tick has to be called regularly. A client must be added with AddClient before its other calls
 * and is forgotten by RemoveClient, while the parameters outlive it.
 */
#include "platform/rac/RacModel.h"

#include <cmath>

#include "platform/rac/RacLog.h"

namespace racsim {

namespace {

// Adds no separator, so the group constant must end with its own.
std::string Path(const char* group, const char* name) {
    return std::string(group) + name;
}

}  // namespace

RacModel::RacModel(RacOptions options, const wire::SimClock& clock)
    : mOptions(std::move(options)), mClock(clock) {
    std::lock_guard<std::mutex> lock(mLock);
    // The parameters the cell writes itself have their types from the start, so a client's
    // value of another type is refused.
    const std::pair<std::string, rac::ValueType> typed[] = {
        {paths::kMainState, rac::ValueType::kString},
        {paths::kMainCommandId, rac::ValueType::kInt},
        {paths::kMainNewCommand, rac::ValueType::kBool},
        {paths::kEdgerState, rac::ValueType::kString},
        {Path(paths::kEdgerCommand, "commandId"), rac::ValueType::kInt},
        {Path(paths::kEdgerCommand, "newCommand"), rac::ValueType::kBool},
        {Path(paths::kEdgerCommand, "intParameterA"), rac::ValueType::kInt},
        {Path(paths::kEdgerCommand, "doubleParameterA"), rac::ValueType::kDouble},
        {Path(paths::kEdgerCommand, "stringParameterA"), rac::ValueType::kString},
        {paths::kJobState, rac::ValueType::kString},
        {Path(paths::kJobCommand, "commandId"), rac::ValueType::kInt},
        {Path(paths::kJobCommand, "newCommand"), rac::ValueType::kBool},
        {Path(paths::kJobCommand, "stringParameterA"), rac::ValueType::kString},
    };
    // Sets a type without a value: until something is written, Get reports no value and a new
    // watch gets no first notification.
    for (const auto& [path, type] : typed)
        mPaths[path].type = type;
    // Reads mOptions, since the options argument has been moved from.
    WriteLocked("racsim", paths::kMainState, mOptions.mainState);
}

RacModel::~RacModel() {
    // Scenario bodies capture this, so they have to end before the members are destroyed.
    StopScenarios();
}

std::string RacModel::ClientName(const Peer& peer) const {
    return "client " + std::to_string(peer.Id());
}

void RacModel::LogLocked(std::string name, Attributes attributes) {
    // Sequence numbers go on growing while the oldest entries are discarded, so a reader that
    // falls behind can notice a gap in seq.
    mLog.push_back({++mLogSeq, mClock.NowMs(), std::move(name), std::move(attributes)});
    while (mLog.size() > kMaxLog)
        mLog.pop_front();
}

std::string RacModel::LogText(uint64_t since) const {
    std::string out;
    for (const LogEntry& entry : mLog) {
        if (entry.seq <= since)
            continue;
        // seq and t come before the entry's own attributes; t is rounded to whole milliseconds, so
        // 12.6 becomes 13.
        Attributes attributes = {{"seq", std::to_string(entry.seq)},
                                 {"t", std::to_string(std::llround(entry.t))}};
        attributes.insert(attributes.end(), entry.attributes.begin(), entry.attributes.end());
        out += wire::FormatControlElement(entry.name, std::nullopt, attributes);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The store

RacModel::Entry* RacModel::EntryLocked(const std::string& path, rac::ValueType type,
                                       std::string& why) {
    // The first use of a path fixes its type. If a path is declared int, a later double is refused
    // and the entry stays unchanged. The limit counts only new paths, so known ones still work
    // when the store is full.
    auto found = mPaths.find(path);
    if (found == mPaths.end()) {
        if (mPaths.size() >= kMaxPaths) {
            why = "more than " + std::to_string(kMaxPaths) + " parameters";
            return nullptr;
        }
        found = mPaths.emplace(path, Entry{}).first;
    }
    Entry& entry = found->second;
    if (entry.type != rac::ValueType::kNone && entry.type != type) {
        why = path + " holds " + rac::TypeName(entry.type) + " values, not " + rac::TypeName(type);
        return nullptr;
    }
    entry.type = type;
    return &entry;
}

std::string RacModel::WriteLocked(const std::string& origin, const std::string& path,
                                  const rac::Value& value) {
    // Returns an empty string on success, otherwise the reason. An equal value is not filtered
    // out: it is logged and notified again.
    const rac::ValueType type = rac::TypeOf(value);
    std::string why;
    Entry* entry = EntryLocked(path, type, why);
    if (entry == nullptr) {
        LogLocked("Dropped", {{"from", origin},
                              {"path", path},
                              {"type", rac::TypeName(type)},
                              {"value", rac::ValueText(value)},
                              {"why", why}});
        LogLine("a value from " + origin + " dropped: " + why);
        return why;
    }
    entry->value = value;
    LogLocked("Set", {{"from", origin},
                      {"path", path},
                      {"type", rac::TypeName(type)},
                      {"value", rac::ValueText(value)}});
    // Every watching client is told, including the one that sent the value, each under the
    // identifier it chose. This comes before the reaction, so a watcher sees a command flag go
    // true before the cell clears it.
    for (auto& [id, client] : mClients) {
        const auto watch = client.watches.find(path);
        if (watch != client.watches.end())
            client.peer->Queue(rac::FrameOf(rac::kNotify, 0, rac::Notify{watch->second, value}));
    }
    mChanged.notify_all();
    // The cell's own writes must not count as commands or acknowledgements. This also ends the
    // recursion, as MainCommandLocked writes as "racsim".
    if (origin != "racsim")
        ReactLocked(origin, path, value);
    return std::string();
}

std::string RacModel::StateLocked(const char* path) const {
    const auto found = mPaths.find(path);
    // The type is checked before std::get, which would throw for a value that is not a string.
    if (found == mPaths.end() || !found->second.value ||
        found->second.type != rac::ValueType::kString)
        return std::string();
    return std::get<std::string>(*found->second.value);
}

std::shared_ptr<Peer> RacModel::AddClient(int id) {
    auto peer = std::make_shared<Peer>(id);
    std::lock_guard<std::mutex> lock(mLock);
    mClients[id].peer = peer;
    return peer;
}

void RacModel::RemoveClient(const Peer& peer, const std::string& why) {
    std::lock_guard<std::mutex> lock(mLock);
    // The client's watches go with it; the values it set stay for the others.
    mClients.erase(peer.Id());
    LogLocked("Closed", {{"client", std::to_string(peer.Id())}, {"why", why}});
}

void RacModel::Greeted(const Peer& peer, const std::string& name) {
    std::lock_guard<std::mutex> lock(mLock);
    // Needs the entry made by AddClient; the index operator would otherwise create one without a
    // peer.
    mClients[peer.Id()].name = name;
    LogLocked("Connected", {{"client", std::to_string(peer.Id())}, {"name", name}});
}

void RacModel::Declare(const Peer& peer, const rac::Declare& m) {
    std::lock_guard<std::mutex> lock(mLock);
    std::string why;
    // Reserves the path and its type without a value. A refusal goes to standard error only; the
    // client gets no answer.
    if (EntryLocked(m.path, m.type, why) == nullptr) {
        LogLine("a declaration of " + ClientName(peer) + " refused: " + why);
        return;
    }
    LogLocked("Declare",
              {{"from", ClientName(peer)}, {"path", m.path}, {"type", rac::TypeName(m.type)}});
}

void RacModel::Watch(const Peer& peer, const rac::Watch& m) {
    std::lock_guard<std::mutex> lock(mLock);
    Client& client = mClients[peer.Id()];
    std::string why;
    Entry* entry = nullptr;
    // Watching a path again is allowed at the limit, because it replaces the identifier and adds
    // no watch.
    if (client.watches.size() >= kMaxWatchesPerClient && client.watches.count(m.path) == 0)
        why = "more than " + std::to_string(kMaxWatchesPerClient) + " watches";
    else
        entry = EntryLocked(m.path, m.type, why);
    if (entry == nullptr) {
        LogLine("a watch of " + ClientName(peer) + " refused: " + why);
        return;
    }
    client.watches[m.path] = m.id;
    LogLocked("Watch", {{"from", ClientName(peer)},
                        {"path", m.path},
                        {"type", rac::TypeName(m.type)},
                        {"id", std::to_string(m.id)}});
    // A late watcher gets the current value at once. The lock is held since the registration, so
    // no write can come between and be missed or arrive out of order.
    if (entry->value)
        client.peer->Queue(rac::FrameOf(rac::kNotify, 0, rac::Notify{m.id, *entry->value}));
}

void RacModel::Unwatch(const Peer& peer, const rac::Unwatch& m) {
    std::lock_guard<std::mutex> lock(mLock);
    mClients[peer.Id()].watches.erase(m.path);
    LogLocked("Unwatch", {{"from", ClientName(peer)}, {"path", m.path}});
}

void RacModel::Set(const Peer& peer, const rac::Set& m) {
    std::lock_guard<std::mutex> lock(mLock);
    // The result is not needed: WriteLocked logs a refused value itself.
    WriteLocked(ClientName(peer), m.path, m.value);
}

// ---------------------------------------------------------------------------------------------
// The main cycle

void RacModel::ReactLocked(const std::string& origin, const std::string& path,
                           const rac::Value& value) {
    (void)origin;
    const bool* flag = std::get_if<bool>(&value);
    if (flag == nullptr)
        return;
    if (path == paths::kMainNewCommand && *flag) {
        MainCommandLocked();
        return;
    }
    // Someone other than the cell cleared a command flag: the command was taken.
    for (const char* group : {paths::kEdgerCommand, paths::kJobCommand}) {
        // Each false written by someone else counts, even if the flag was already false, so two
        // such writes add two.
        if (!*flag && path == Path(group, "newCommand")) {
            ++mAcks[group];
            mChanged.notify_all();
        }
    }
}

void RacModel::MainCommandLocked() {
    // The identifier is read from the store, so it must be written before the flag is set. With no
    // value yet it is 0, which is reported as unknown. The constructor fixed the type as int, so
    // std::get cannot throw.
    const auto found = mPaths.find(paths::kMainCommandId);
    const int id =
        found != mPaths.end() && found->second.value ? std::get<int32_t>(*found->second.value) : 0;
    LogLocked("Command", {{"cycle", "Main"}, {"id", std::to_string(id)}});
    // Clearing the flag is the acknowledgement. Under the no-ack fault it stays true, yet the
    // command is still carried out.
    if (!mNoAck)
        WriteLocked("racsim", paths::kMainNewCommand, false);
    if (id == 9998) {
        if (mStuckReset) {
            // Cancels a reset already under way, or Tick would still bring the cell to READY.
            mReadyAtMs.reset();
            WriteLocked("racsim", paths::kMainState, std::string("WAIT_FOR_RESET"));
        } else {
            WriteLocked("racsim", paths::kMainState, std::string("RESETTING"));
            // A second reset command during the wait starts the wait again.
            mReadyAtMs = mClock.NowMs() + kResetMs;
        }
    } else if (id != 5000) {
        LogLine("main-cycle command " + std::to_string(id) + " is not one the cell knows");
    }
}

void RacModel::Tick() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mReadyAtMs && mClock.NowMs() >= *mReadyAtMs) {
        // Cleared so that later ticks do not write READY again.
        mReadyAtMs.reset();
        WriteLocked("racsim", paths::kMainState, std::string("READY"));
    }
}

bool RacModel::ShutdownDue() const {
    std::lock_guard<std::mutex> lock(mLock);
    // Measured in real time, unlike the reset, which follows the NowMs clock.
    return mShutdownAtRealMs && mClock.RealMs() >= *mShutdownAtRealMs + 100;
}

}  // namespace racsim

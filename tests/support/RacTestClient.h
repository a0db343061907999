#pragma once
// librac for tests and benchmarks: loaded by absolute path as the edger loads it, its thirteen
// functions resolved by name, and every watch callback recorded. The library keeps one
// connection per process, so there is one recorder; the object ends the library's connection and
// forgets its watches when it goes (ShutDownDll).
//
//   testsupport::RacTestClient rac;
//   ASSERT_TRUE(rac.Loaded());
//   rac.WatchInt("/io/Conveyor/BeltDirection", 1);
//   rac.OpenConnection(1, "127.0.0.1", cell.PortText().c_str(), 1);
//   ASSERT_TRUE(rac.WaitForStatus(3, 5000));
//   ASSERT_TRUE(rac.WaitFor([&] { return rac.Latest(1) == rac::Value(int32_t{-1}); }, 5000));

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rac/Rac.h"
#include "platform/rac/RacProtocol.h"

namespace testsupport {

class RacTestClient {
public:
    struct Notification {
        unsigned id = 0;
        rac::Value value;
    };

    explicit RacTestClient(const std::string& library = TARVO_LIBRAC_PATH) {
        Recorder().Clear();
        mHandle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr)
            return;
        Resolve(OpenConnection, "OpenConnection");
        Resolve(CloseConnection, "CloseConnection");
        Resolve(ConnectionStatus, "ConnectionStatus");
        Resolve(ShutDownDll, "ShutDownDll");
        Resolve(StartWatchingBool, "StartWatchingBool");
        Resolve(StartWatchingDouble, "StartWatchingDouble");
        Resolve(StartWatchingInt, "StartWatchingInt");
        Resolve(StartWatchingString, "StartWatchingString");
        Resolve(StopWatchingParameter, "StopWatchingParameter");
        Resolve(SendBool, "SendBool");
        Resolve(SendDouble, "SendDouble");
        Resolve(SendInt, "SendInt");
        Resolve(SendString, "SendString");
    }

    ~RacTestClient() {
        if (ShutDownDll != nullptr)
            ShutDownDll();
        Recorder().Clear();
        // The library stays loaded, as in the edger: its thread has ended, nothing refers to it.
    }
    RacTestClient(const RacTestClient&) = delete;
    RacTestClient& operator=(const RacTestClient&) = delete;

    bool Loaded() const { return mHandle != nullptr && SendString != nullptr; }
    void* LibraryHandle() const { return mHandle; }

    // Watches with the recording callbacks.
    int WatchBool(const char* path, unsigned id) { return StartWatchingBool(path, id, OnBool); }
    int WatchInt(const char* path, unsigned id) { return StartWatchingInt(path, id, OnInt); }
    int WatchDouble(const char* path, unsigned id) {
        return StartWatchingDouble(path, id, OnDouble);
    }
    int WatchString(const char* path, unsigned id) {
        return StartWatchingString(path, id, OnString);
    }
    int Connect(uint16_t port, int autoReconnect = 1) {
        return OpenConnection(1, "127.0.0.1", std::to_string(port).c_str(), autoReconnect);
    }

    // Polls until the predicate holds. The limit is what the state needs; the wait allows ten
    // times that and at least 10 s, so that a loaded machine only makes it longer.
    static bool WaitFor(const std::function<bool()>& predicate, int limitMs) {
        const int generousMs = std::max(limitMs * 10, 10000);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(generousMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (predicate())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return predicate();
    }
    bool WaitForStatus(int status, int limitMs) {
        return WaitFor([&] { return ConnectionStatus() == status; }, limitMs);
    }

    // Every notification so far, in arrival order.
    std::vector<Notification> Notifications() const { return Recorder().All(); }
    // The last value notified for an identifier.
    std::optional<rac::Value> Latest(unsigned id) const { return Recorder().Latest(id); }
    size_t Count(unsigned id) const { return Recorder().Count(id); }
    // Runs on librac's thread after each recorded notification (a scripted peer's reaction);
    // replacing it waits for a running one to end.
    void OnNotification(std::function<void(const Notification&)> reaction) {
        Recorder().SetReaction(std::move(reaction));
    }

    decltype(&::OpenConnection) OpenConnection = nullptr;
    decltype(&::CloseConnection) CloseConnection = nullptr;
    decltype(&::ConnectionStatus) ConnectionStatus = nullptr;
    decltype(&::ShutDownDll) ShutDownDll = nullptr;
    decltype(&::StartWatchingBool) StartWatchingBool = nullptr;
    decltype(&::StartWatchingDouble) StartWatchingDouble = nullptr;
    decltype(&::StartWatchingInt) StartWatchingInt = nullptr;
    decltype(&::StartWatchingString) StartWatchingString = nullptr;
    decltype(&::StopWatchingParameter) StopWatchingParameter = nullptr;
    decltype(&::SendBool) SendBool = nullptr;
    decltype(&::SendDouble) SendDouble = nullptr;
    decltype(&::SendInt) SendInt = nullptr;
    decltype(&::SendString) SendString = nullptr;

private:
    template <typename Function>
    void Resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(::dlsym(mHandle, name));
    }

    class Record {
    public:
        void Add(unsigned id, rac::Value value) {
            Notification note{id, std::move(value)};
            {
                std::lock_guard<std::mutex> lock(mLock);
                mAll.push_back(note);
                mLatest[id] = note.value;
                ++mCounts[id];
            }
            std::lock_guard<std::mutex> lock(mReactionLock);
            if (mReaction)
                mReaction(note);
        }
        void Clear() {
            SetReaction(nullptr);
            std::lock_guard<std::mutex> lock(mLock);
            mAll.clear();
            mLatest.clear();
            mCounts.clear();
        }
        std::vector<Notification> All() const {
            std::lock_guard<std::mutex> lock(mLock);
            return mAll;
        }
        std::optional<rac::Value> Latest(unsigned id) const {
            std::lock_guard<std::mutex> lock(mLock);
            const auto found = mLatest.find(id);
            if (found == mLatest.end())
                return std::nullopt;
            return found->second;
        }
        size_t Count(unsigned id) const {
            std::lock_guard<std::mutex> lock(mLock);
            const auto found = mCounts.find(id);
            return found == mCounts.end() ? 0 : found->second;
        }
        // Answers once no reaction runs any more, so the old one's owner may go.
        void SetReaction(std::function<void(const Notification&)> reaction) {
            std::lock_guard<std::mutex> lock(mReactionLock);
            mReaction = std::move(reaction);
        }

    private:
        // guards every member below
        mutable std::mutex mLock;
        std::vector<Notification> mAll;
        std::map<unsigned, rac::Value> mLatest;
        std::map<unsigned, size_t> mCounts;
        // guards mReaction, held while it runs
        std::mutex mReactionLock;
        std::function<void(const Notification&)> mReaction;
    };

    static Record& Recorder() {
        static Record record;
        return record;
    }
    static void OnBool(unsigned id, bool value) { Recorder().Add(id, value); }
    static void OnInt(unsigned id, int value) { Recorder().Add(id, static_cast<int32_t>(value)); }
    static void OnDouble(unsigned id, double value) { Recorder().Add(id, value); }
    static void OnString(unsigned id, const char* value) { Recorder().Add(id, std::string(value)); }

    void* mHandle = nullptr;
};

}  // namespace testsupport

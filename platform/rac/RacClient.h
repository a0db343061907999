#pragma once
// The state of librac: the connection to the controller, kept up by one I/O thread that connects
// (retrying every second), greets, sends every watch and declaration, reads notifications and
// runs the watch callbacks without any lock held. Times here are real time: the library is a
// separate product and knows nothing of the program clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pvi/wire/WireFrame.h"
#include "platform/pvi/wire/WireSocket.h"
#include "platform/rac/RacProtocol.h"

namespace rac {

struct Endpoint {
    std::string address = "127.0.0.1";
    uint16_t port = 5512;
};

// Reads an IPv4 address literal and a port number text (1 to 65535); false for anything else.
bool ParseEndpoint(const char* host, const char* port, Endpoint& endpoint);

// Called with the watch's identifier and the value, whose type is the watch's.
using WatchCallback = std::function<void(uint32_t id, const Value& value)>;

class RacClient {
public:
    enum Status : int {
        kIdle = 0,
        kConnecting = 1,
        kHandshaking = 2,
        kConnected = 3,
        kRetrying = 4,
    };
    enum Result : int { kOk = 0, kNotConnected = 1, kBadArgument = 2 };

    static constexpr int kRetryMs = 1000;
    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr int kHandshakeMs = 5000;
    static constexpr int kPingMs = 2000;
    static constexpr int kSilenceMs = 6000;

    RacClient();
    ~RacClient();
    RacClient(const RacClient&) = delete;
    RacClient& operator=(const RacClient&) = delete;

    // Starts connecting in the background; an open connection is closed first.
    void Open(const Endpoint& endpoint, bool autoReconnect);
    // Closes the connection and ends the I/O thread; watches stay for the next Open. Called from
    // a callback, it leaves the thread to end after that callback.
    void Close();
    // Close, then forget every watch and declaration.
    void Shutdown();

    int GetStatus() const;
    // A null callback declares a parameter this client publishes. One registration per path: a
    // new one replaces the old.
    int Watch(const std::string& path, ValueType type, uint32_t id, WatchCallback callback);
    int Unwatch(const std::string& path);
    int Send(const std::string& path, const Value& value);

private:
    struct Registration {
        std::string path;
        ValueType type = ValueType::kNone;
        uint32_t id = 0;
        WatchCallback callback;  // empty: a declaration
    };

    void Run(Endpoint endpoint, bool autoReconnect, uint64_t generation);
    // HELLO and its acknowledgement; frames after it stay in the assembler.
    bool Greet(int fd, wire::FrameAssembler& assembler, uint64_t generation);
    // Reads until the connection is lost or closed; answers why it ended.
    std::string Serve(int fd, wire::FrameAssembler& assembler, uint64_t generation);
    bool HandleFrame(const wire::Frame& frame, std::string& why);
    bool Current(uint64_t generation) const;

    // All below with mLock held.
    bool SendLocked(const std::vector<uint8_t>& frame);
    void SendRegistrationLocked(uint32_t wireId, const Registration& registration);
    uint32_t NextSeqLocked();

    std::thread mThread;
    wire::WakePipe mWake;

    // guards every member below; frames are sent with it held (the socket has a send time-out,
    // so a controller that stops reading cannot hold it for long)
    mutable std::mutex mLock;
    std::condition_variable mStopSignal;
    uint64_t mGeneration = 0;  // raised by Close: the thread of an older generation ends
    int mStatus = kIdle;
    int mFd = -1;
    uint32_t mSeq = 0;
    uint32_t mNextWireId = 1;
    // By wire identifier, which grows with each registration: the map's order is the order in
    // which registrations are sent again on a new connection.
    std::map<uint32_t, Registration> mRegistrations;
};

}  // namespace rac

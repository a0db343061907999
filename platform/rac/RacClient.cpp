/*
 * Keeps a connection to the controller on an I/O thread while other threads watch, declare and
 * send parameters over it. Open starts Run, which connects, greets, sends the stored registrations
 * and stays in Serve until the connection ends; with autoReconnect it then begins again. mLock
 * guards what the threads share: status, descriptor, registrations and sequence number. Close
 * raises mGeneration, and a Run whose generation is out of date ends without touching the status.
 */
#include "platform/rac/RacClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/pvi/wire/SimProgram.h"
#include "platform/pvi/wire/WireSocket.h"

namespace rac {

namespace {

using Clock = std::chrono::steady_clock;

// librac's diagnostic lines (lost connections, refused notifications) on standard error.
void LogLine(const std::string& text) {
    wire::LogLine("librac", text);
}

// Rounds down and never goes below 0, so 250.7 ms left gives 250 and a past deadline gives 0. The
// upper clamp keeps the cast to int in range.
int MsUntil(Clock::time_point when) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

}  // namespace

// Fills in the endpoint only when both texts are good. Port 0 is refused, as it names no port to
// connect to.
bool ParseEndpoint(const char* host, const char* port, Endpoint& endpoint) {
    if (host == nullptr || port == nullptr)
        return false;
    in_addr parsed{};
    if (::inet_pton(AF_INET, host, &parsed) != 1)
        return false;
    // A port text is a few digits; anything that long is no port.
    const size_t length = ::strnlen(port, 16);
    uint16_t number = 0;
    if (length == 16 || !wire::ParsePort(std::string_view(port, length), number, false))
        return false;
    endpoint.address = host;
    endpoint.port = number;
    return true;
}

RacClient::RacClient() = default;

RacClient::~RacClient() {
    Close();
}

// Close ends any earlier connection first and must run before the lock is taken, since it locks
// mLock itself. The generation is read under the lock and handed to the thread as its own.
void RacClient::Open(const Endpoint& endpoint, bool autoReconnect) {
    Close();
    std::lock_guard<std::mutex> lock(mLock);
    mStatus = kConnecting;
    const uint64_t generation = mGeneration;
    mThread = std::thread(
        [this, endpoint, autoReconnect, generation] { Run(endpoint, autoReconnect, generation); });
}

// Stops the I/O thread wherever it waits: the shutdown ends socket reads, the signal ends the
// pause between attempts, and the wake ends a poll. A connect in progress is not interrupted, so
// the join can last until ConnectTcp returns.
void RacClient::Close() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mLock);
        ++mGeneration;
        mStatus = kIdle;
        // Shut down but not closed: Run closes the descriptor itself, so its number cannot be
        // reused while the I/O thread still works with it.
        if (mFd >= 0)
            ::shutdown(mFd, SHUT_RDWR);
        // Taken out under the lock, so that a second Close finds no thread to join.
        thread = std::move(mThread);
        mStopSignal.notify_all();
    }
    mWake.Wake();
    // Joined without mLock, which the I/O thread needs on its way out. A Close from a watch
    // callback runs on that very thread and cannot join itself, so the thread is detached and ends
    // once the callback returns and Run sees the new generation.
    if (thread.joinable()) {
        if (std::this_thread::get_id() == thread.get_id())
            thread.detach();
        else
            thread.join();
    }
}

void RacClient::Shutdown() {
    Close();
    // Close keeps the registrations, so a later Open sends them again; here they are forgotten
    // too.
    std::lock_guard<std::mutex> lock(mLock);
    mRegistrations.clear();
}

int RacClient::GetStatus() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mStatus;
}

// Takes mLock, so it must not be called with the lock held.
bool RacClient::Current(uint64_t generation) const {
    std::lock_guard<std::mutex> lock(mLock);
    return mGeneration == generation;
}

// Skips 0 when the counter wraps: after 4294967295 comes 1. The hello is the frame that carries 0.
uint32_t RacClient::NextSeqLocked() {
    if (++mSeq == 0)
        mSeq = 1;
    return mSeq;
}

// The caller holds mLock, which keeps frames of different threads from mixing on the socket.
bool RacClient::SendLocked(const std::vector<uint8_t>& frame) {
    // A broken connection is shut down, so the I/O thread sees it.
    return wire::SendOrShutdown(mFd, frame);
}

// A registration with a callback is a watch and carries the wire id that notifications come back
// with; one without is a declaration of a parameter this client publishes.
void RacClient::SendRegistrationLocked(uint32_t wireId, const Registration& registration) {
    if (registration.callback)
        SendLocked(FrameOf(kWatch, NextSeqLocked(),
                           rac::Watch{registration.path, registration.type, wireId}));
    else
        SendLocked(
            FrameOf(kDeclare, NextSeqLocked(), Declare{registration.path, registration.type}));
}

// Replaces any registration of the same path, so there is at most one a path. When not connected
// it is just stored, and Run sends it once a connection is up.
int RacClient::Watch(const std::string& path, ValueType type, uint32_t id, WatchCallback callback) {
    if (!IsValidPath(path))
        return kBadArgument;
    std::lock_guard<std::mutex> lock(mLock);
    const bool connected = mStatus == kConnected;
    for (auto it = mRegistrations.begin(); it != mRegistrations.end(); ++it) {
        if (it->second.path != path)
            continue;
        // The controller keeps one watch a path per client: a declaration that replaces a watch
        // has to end it.
        if (connected && it->second.callback && !callback)
            SendLocked(FrameOf(kUnwatch, NextSeqLocked(), rac::Unwatch{path}));
        mRegistrations.erase(it);
        break;
    }
    // A fresh wire id for each registration, apart from the caller's id: a notification still
    // under way for a replaced watch finds no entry and cannot reach the new callback.
    const uint32_t wireId = mNextWireId++;
    auto& registration = mRegistrations[wireId];
    registration = Registration{path, type, id, std::move(callback)};
    if (connected)
        SendRegistrationLocked(wireId, registration);
    return kOk;
}

// A path that was never registered also answers kOk. A declaration is removed without a frame,
// since there is no watch to end.
int RacClient::Unwatch(const std::string& path) {
    if (!IsValidPath(path))
        return kBadArgument;
    std::lock_guard<std::mutex> lock(mLock);
    for (auto it = mRegistrations.begin(); it != mRegistrations.end(); ++it) {
        if (it->second.path != path)
            continue;
        if (mStatus == kConnected && it->second.callback)
            SendLocked(FrameOf(kUnwatch, NextSeqLocked(), rac::Unwatch{path}));
        mRegistrations.erase(it);
        break;
    }
    return kOk;
}

// Values are not queued: without a connection the value is dropped. kOk means that the socket took
// the whole frame, not that the controller accepted the value.
int RacClient::Send(const std::string& path, const Value& value) {
    if (!IsValidPath(path))
        return kBadArgument;
    if (TypeOf(value) == ValueType::kString && !IsValidString(std::get<std::string>(value)))
        return kBadArgument;
    std::lock_guard<std::mutex> lock(mLock);
    if (mStatus != kConnected)
        return kNotConnected;
    return SendLocked(FrameOf(kSet, NextSeqLocked(), Set{path, value})) ? kOk : kNotConnected;
}

void RacClient::Run(Endpoint endpoint, bool autoReconnect, uint64_t generation) {
    bool everConnected = false;
    while (Current(generation)) {
        const auto attempt = Clock::now();
        std::string error;
        const int fd = wire::ConnectTcp(endpoint.address, endpoint.port, kConnectTimeoutMs, error);
        if (fd >= 0) {
            // Sends happen with mLock held, so a controller that stops reading must not block one
            // for long. After a second without progress the send fails and the connection is shut
            // down.
            timeval sendLimit{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
            {
                std::lock_guard<std::mutex> lock(mLock);
                if (mGeneration == generation)
                    mStatus = kHandshaking;
            }
            wire::FrameAssembler assembler;
            bool up = false;
            // The assembler goes from Greet to Serve, because bytes received right behind the
            // greeting may already be in it.
            if (Greet(fd, assembler, generation)) {
                std::lock_guard<std::mutex> lock(mLock);
                if (mGeneration == generation) {
                    // Descriptor, registrations and status change under one lock. No Send can slip
                    // in before the registrations, and a Watch made meanwhile waits for the lock
                    // and then sends its own.
                    mFd = fd;
                    for (const auto& [wireId, registration] : mRegistrations)
                        SendRegistrationLocked(wireId, registration);
                    mStatus = kConnected;
                    up = true;
                }
            }
            if (up) {
                if (everConnected)
                    LogLine("connected again to " + endpoint.address + ":" +
                            std::to_string(endpoint.port));
                everConnected = true;
                const std::string why = Serve(fd, assembler, generation);
                std::lock_guard<std::mutex> lock(mLock);
                // A newer connection may own the descriptor slot already (Close from a callback).
                if (mFd == fd)
                    mFd = -1;
                // After a Close the generation differs: the status belongs to whoever came next,
                // and an end that was asked for is not logged as a loss.
                if (mGeneration == generation) {
                    mStatus = autoReconnect ? kRetrying : kIdle;
                    LogLine("connection lost: " + why);
                }
            }
            wire::CloseFd(fd);
        }
        {
            std::lock_guard<std::mutex> lock(mLock);
            if (mGeneration != generation)
                return;
            if (!autoReconnect) {
                mStatus = kIdle;
                return;
            }
            // A first connection that has not come up yet stays kConnecting; kRetrying is for one
            // that was up before.
            mStatus = everConnected ? kRetrying : kConnecting;
        }
        // The next attempt starts a second after this one did.
        std::unique_lock<std::mutex> lock(mLock);
        // A connection that lasted longer than kRetryMs has already passed this time, so its loss
        // is followed by a new attempt at once. Close changes the generation and ends the wait
        // early.
        mStopSignal.wait_until(lock, attempt + std::chrono::milliseconds(kRetryMs),
                               [&] { return mGeneration != generation; });
    }
}

// Succeeds when the first frame received is a kHelloAck with our protocol version; any other first
// frame fails the attempt.
bool RacClient::Greet(int fd, wire::FrameAssembler& assembler, uint64_t generation) {
    // Sent without mLock: mFd does not hold this socket yet, so no other thread can write to it.
    const auto hello = FrameOf(kHello, 0, Hello{kProtocolVersion, "librac"});
    if (!wire::SendAll(fd, hello.data(), hello.size()))
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHandshakeMs);
    while (Clock::now() < deadline && Current(generation)) {
        pollfd waits[2] = {{fd, POLLIN, 0}, {mWake.ReadFd(), POLLIN, 0}};
        // Waits at most 100 ms, so that a Close is noticed even without a wake pipe, and at least
        // 1 ms, so that the last fraction before the deadline does not spin.
        if (::poll(waits, 2, std::clamp(MsUntil(deadline), 1, 100)) <= 0)
            continue;
        if ((waits[1].revents & POLLIN) != 0) {
            mWake.Drain();
        }
        // Hang-ups and errors go on to recv too, which reports them by answering 0 or less.
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        uint8_t buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        assembler.Feed(buffer, static_cast<size_t>(n));
        wire::Frame frame;
        const auto result = assembler.Next(frame);
        if (result == wire::FrameAssembler::Result::kNeedMore)
            continue;
        Hello ack;
        std::string why;
        if (result == wire::FrameAssembler::Result::kFrame && frame.kind == kHelloAck &&
            Decode(frame.payload, ack, why) && ack.version == kProtocolVersion)
            return true;
        LogLine("the controller did not greet: " +
                (result == wire::FrameAssembler::Result::kMalformed ? assembler.Failure()
                 : why.empty() ? "frame kind " + std::to_string(frame.kind)
                               : why));
        return false;
    }
    return false;
}

// Runs until the connection ends and answers the reason for the log. It leaves the descriptor open
// for Run to close.
std::string RacClient::Serve(int fd, wire::FrameAssembler& assembler, uint64_t generation) {
    auto lastFrame = Clock::now();
    auto lastPing = lastFrame;
    // Frames that came together with the greeting are handled before the first poll, which would
    // not report them, as they have left the socket.
    bool pending = assembler.Pending() > 0;
    while (true) {
        if (!Current(generation))
            return "closed";
        if (!pending) {
            pollfd waits[2] = {{fd, POLLIN, 0}, {mWake.ReadFd(), POLLIN, 0}};
            const int ready = ::poll(waits, 2, 100);
            if (ready > 0 && (waits[1].revents & POLLIN) != 0) {
                mWake.Drain();
            }
            if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                uint8_t buffer[16384];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return "the controller closed the connection";
                assembler.Feed(buffer, static_cast<size_t>(n));
                pending = true;
            }
        }
        if (pending) {
            pending = false;
            // Any received bytes count as a sign of life, even part of a frame.
            lastFrame = Clock::now();
            wire::Frame frame;
            wire::FrameAssembler::Result result;
            // One recv may bring several frames, so all complete ones are taken; a partial one
            // stays in the assembler.
            while ((result = assembler.Next(frame)) == wire::FrameAssembler::Result::kFrame) {
                std::string why;
                if (!HandleFrame(frame, why))
                    return "protocol error: " + why;
            }
            if (result == wire::FrameAssembler::Result::kMalformed)
                return "malformed frame: " + assembler.Failure();
        }
        const auto now = Clock::now();
        if (now - lastFrame > std::chrono::milliseconds(kSilenceMs))
            return "no frame for " + std::to_string(kSilenceMs) + " ms";
        // Pings go out on their own clock, whatever else is sent, so that an idle link still
        // brings answers before the silence limit.
        if (now - lastPing >= std::chrono::milliseconds(kPingMs)) {
            lastPing = now;
            std::lock_guard<std::mutex> lock(mLock);
            SendLocked(wire::EncodeFrame(kPing, NextSeqLocked(), {}));
        }
    }
}

// False ends the connection, so it is kept for frames that break the protocol. A stale or wrongly
// typed notification is dropped and answers true.
bool RacClient::HandleFrame(const wire::Frame& frame, std::string& why) {
    switch (frame.kind) {
        // Nothing to do: its arrival has already renewed lastFrame in Serve.
        case kPong:
            return true;
        case kPing: {
            std::lock_guard<std::mutex> lock(mLock);
            // The answer repeats the ping's sequence number instead of taking a new one.
            SendLocked(wire::EncodeFrame(kPong, frame.seq, {}));
            return true;
        }
        case kNotify: {
            Notify message;
            if (!Decode(frame.payload, message, why))
                return false;
            WatchCallback callback;
            uint32_t id = 0;
            {
                std::lock_guard<std::mutex> lock(mLock);
                const auto found = mRegistrations.find(message.id);
                // A notification for a watch replaced or ended meanwhile is stale.
                if (found == mRegistrations.end() || !found->second.callback)
                    return true;
                if (found->second.type != TypeOf(message.value)) {
                    LogLine("a " + std::string(TypeName(TypeOf(message.value))) + " value for " +
                            found->second.path + ", watched as " + TypeName(found->second.type) +
                            ", dropped");
                    return true;
                }
                // Callback and id are copied, because the entry may be erased once the lock is
                // released.
                callback = found->second.callback;
                id = found->second.id;
            }
            // Called without mLock, which is not recursive: a callback that calls Send, Watch or
            // Close would otherwise lock up on it.
            callback(id, message.value);
            return true;
        }
        default:
            why = "unexpected frame kind " + std::to_string(frame.kind);
            return false;
    }
}

}  // namespace rac

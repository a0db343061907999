#include "platform/plcsim/LinkServers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <thread>
#include <utility>

#include "platform/plcsim/PlcLog.h"
#include "platform/pvi/wire/ControlText.h"
#include "platform/pvi/wire/PviProtocol.h"
#include "platform/pvi/wire/WireSocket.h"

namespace plcsim {

namespace p = wire::pvi;

// ---------------------------------------------------------------------------------------------
// PviServer

namespace {

struct LinkObject {
    uint8_t type = 0;
    Var var = Var::kInfo;
    bool changeEvents = false;
    double refreshMs = -1.0;
    double nextCheck = 0.0;
    bool sentOnce = false;
    std::vector<uint8_t> last;
};

int ToInt(const std::optional<std::string>& text, int fallback) {
    if (!text || text->empty())
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, 10);
    return *end == '\0' ? static_cast<int>(value) : fallback - 1000000;
}

}  // namespace

void PviServer::Refuse(int fd) {
    const auto bye = p::FrameOf(p::kBye, 0, p::Bye{1, "too many connections"});
    wire::SendAll(fd, bye.data(), bye.size());
    LogLine("PVI link: a fifth connection refused");
}

namespace {

// One connection of the PVI link: the objects the client created and the frames it sent, answered
// from the model. Runs on the connection's thread only.
class PviSession {
public:
    PviSession(int fd, PlcModel& model, const PlcClock& clock, double idleMs)
        : mFd(fd), mModel(model), mClock(clock), mIdleMs(idleMs) {}

    bool Greeted() const { return mGreeted; }
    // The link drops counted when the connection began: a later one ends a stalled send too.
    void WatchDrops(uint64_t drops) { mDrops = drops; }
    // Why the connection ends; empty while it goes on.
    std::string& Closing() { return mClosing; }

    // Handles one frame; a non-empty answer ends the connection with that reason.
    std::string Handle(const wire::Frame& frame);
    // Sends the change events that are due.
    void CheckEvents();
    // Writes what the frames and events handled since the last flush sent, in one go: the
    // answers to the requests of one read reach the client together. A client that takes
    // nothing of it for the idle time (PLC time, at least kMinIdleRealMs of real time) has
    // stopped reading: its connection ends, so that it keeps no slot.
    void Flush();
    // The PLC time at which change events are next due (infinity: none is watched).
    double NextEventsMs() const;

private:
    void Send(const std::vector<uint8_t>& frame) {
        mPendingOut.insert(mPendingOut.end(), frame.begin(), frame.end());
    }
    // Frames are written into the storage of the previous one, so a steady link does not
    // allocate per frame.
    template <typename Message>
    void SendFrame(uint8_t kind, uint32_t seq, const Message& message) {
        mOut = p::FrameOf(kind, seq, message, std::move(mOut));
        Send(mOut);
    }
    // An answer without data.
    void Answer(uint32_t seq, int32_t error, uint32_t handle) {
        mAnswer.data.clear();
        AnswerWithData(seq, error, handle);
    }
    // An answer carrying what mAnswer.data holds.
    void AnswerWithData(uint32_t seq, int32_t error, uint32_t handle) {
        mAnswer.error = error;
        mAnswer.handle = handle;
        SendFrame(p::kAnswer, seq, mAnswer);
    }
    std::string Greet(const wire::Frame& frame);
    std::string Create(const wire::Frame& frame);
    std::string ReadOrWrite(const wire::Frame& frame);
    // Reads or writes one object, the read's data into `out`; 0 or the link's error code in
    // `error`.
    void Access(const LinkObject& object, bool write, uint16_t access,
                const std::vector<uint8_t>& data, std::vector<uint8_t>& out, int32_t& error,
                bool& dropped);

    const int mFd;
    PlcModel& mModel;
    const PlcClock& mClock;
    const double mIdleMs;
    uint64_t mDrops = 0;
    std::map<uint32_t, LinkObject> mObjects;
    uint32_t mNextHandle = 1;
    bool mGreeted = false;
    std::string mClosing;
    // Kept across frames for their storage.
    std::vector<uint8_t> mOut;
    std::vector<uint8_t> mPendingOut;
    p::Answer mAnswer;
    p::Event mEvent;
    p::Read mRead;
    p::Write mWrite;
};

void PviSession::Flush() {
    // What went out before a frame that ends the connection still goes out.
    const auto end = [this](std::string why) {
        if (mClosing.empty())
            mClosing = std::move(why);
    };
    size_t sent = 0;
    double stallByMs = mClock.NowMs() + mIdleMs;
    double stallByRealMs = mClock.RealMs() + PviServer::kMinIdleRealMs;
    while (sent < mPendingOut.size()) {
        const ssize_t n = ::send(mFd, mPendingOut.data() + sent, mPendingOut.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            stallByMs = mClock.NowMs() + mIdleMs;
            stallByRealMs = mClock.RealMs() + PviServer::kMinIdleRealMs;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            end("the client went away");
            break;
        }
        if (mModel.LinkDrops() != mDrops) {
            end("link dropped by fault injection");
            break;
        }
        if (mClock.NowMs() >= stallByMs && mClock.RealMs() >= stallByRealMs) {
            end("the client took no answer for " + std::to_string(static_cast<long>(mIdleMs)) +
                " ms");
            break;
        }
        // Until the client takes some, or the PLC time of the bound (bounded, so that a stop,
        // which shuts the socket down, and the PLC clock are looked at again).
        const double realLeftMs = stallByRealMs - mClock.RealMs();
        const int64_t waitNs = std::clamp<int64_t>(
            std::max(mClock.RealNsUntil(stallByMs),
                     realLeftMs > 0 ? static_cast<int64_t>(realLeftMs * 1e6) + 1 : 0),
            PviServer::kShortestWaitNs, PviServer::kLongestWaitNs);
        pollfd wait{mFd, POLLOUT, 0};
        const timespec limit{static_cast<time_t>(waitNs / 1000000000),
                             static_cast<long>(waitNs % 1000000000)};
        ::ppoll(&wait, 1, &limit, nullptr);
    }
    mPendingOut.clear();
}

void PviSession::CheckEvents() {
    const double now = mClock.NowMs();
    for (auto& [handle, object] : mObjects) {
        if (!object.changeEvents || object.refreshMs <= 0 ||
            (object.sentOnce && now < object.nextCheck))
            continue;
        mModel.Read(object.var, mEvent.data);
        if (!object.sentOnce || mEvent.data != object.last) {
            mEvent.handle = handle;
            mEvent.code = p::kEventDataChanged;
            mEvent.error = 0;
            SendFrame(p::kEvent, 0, mEvent);
            // The value sent is the one known now; the old one's storage takes the next read.
            std::swap(object.last, mEvent.data);
        }
        object.sentOnce = true;
        object.nextCheck = now + object.refreshMs;
    }
}

double PviSession::NextEventsMs() const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& [handle, object] : mObjects) {
        if (!object.changeEvents || object.refreshMs <= 0)
            continue;
        next = std::min(next, object.sentOnce ? object.nextCheck : 0.0);
    }
    return next;
}

std::string PviSession::Greet(const wire::Frame& frame) {
    std::string why;
    p::Hello hello;
    if (frame.kind != p::kHello || !p::Decode(frame.payload, hello, why))
        return "the first frame is not HELLO";
    if (hello.version != p::kProtocolVersion)
        return "protocol version " + std::to_string(hello.version) + " not spoken";
    mGreeted = true;
    SendFrame(p::kHelloAck, frame.seq, p::HelloAck{p::kProtocolVersion, "plcsim", mClock.Scale()});
    return std::string();
}

std::string PviSession::Handle(const wire::Frame& frame) {
    if (!mGreeted)
        return Greet(frame);
    std::string why;
    switch (frame.kind) {
        case p::kPing:
            Send(wire::EncodeFrame(p::kPong, frame.seq, {}));
            return std::string();
        case p::kCreate: {
            // Fault slow-link: the answer of a busy machine's link, late in real time.
            const double lateMs = mModel.CreateAnswerDelayRealMs();
            if (lateMs > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(lateMs));
            return Create(frame);
        }
        case p::kLink: {
            p::Link m;
            if (!p::Decode(frame.payload, m, why))
                return "LINK: " + why;
            const uint32_t id = mNextHandle++;
            mObjects[id] = LinkObject{};
            Answer(frame.seq, 0, id);
            return std::string();
        }
        case p::kDelete: {
            p::Delete m;
            if (!p::Decode(frame.payload, m, why))
                return "DELETE: " + why;
            Answer(frame.seq, mObjects.erase(m.handle) != 0 ? 0 : p::kErrUnknownObject, 0);
            return std::string();
        }
        case p::kRead:
        case p::kWrite:
            return ReadOrWrite(frame);
        default:
            return "unknown frame kind " + std::to_string(frame.kind);
    }
}

std::string PviSession::Create(const wire::Frame& frame) {
    std::string why;
    p::Create m;
    if (!p::Decode(frame.payload, m, why))
        return "CREATE: " + why;
    LinkObject object;
    object.type = m.type;
    if (m.type == p::kObjectVariable) {
        const std::string name = wire::DescriptionValue(m.objectDescription, "CD").value_or("");
        const int count = ToInt(wire::DescriptionValue(m.linkDescription, "VN"), 1);
        if (mModel.CheckVariable(name, count, object.var) != 0) {
            Answer(frame.seq, p::kErrBadDescription, 0);
            return std::string();
        }
        const std::string events = wire::DescriptionValue(m.linkDescription, "EV").value_or("");
        object.changeEvents = events.find('d') != std::string::npos;
        object.refreshMs = ToInt(wire::DescriptionValue(m.objectDescription, "RF"), -1);
    } else if (m.type < p::kObjectLine || m.type > p::kObjectCpu) {
        Answer(frame.seq, p::kErrBadDescription, 0);
        return std::string();
    }
    const uint32_t id = mNextHandle++;
    mObjects[id] = object;
    Answer(frame.seq, 0, id);
    // A variable with change events reports its value right after the create.
    CheckEvents();
    return std::string();
}

std::string PviSession::ReadOrWrite(const wire::Frame& frame) {
    std::string why;
    const bool write = frame.kind == p::kWrite;
    uint32_t id = 0;
    uint16_t access = 0;
    if (write) {
        if (!p::Decode(frame.payload, mWrite, why))
            return "WRITE: " + why;
        id = mWrite.handle;
        access = mWrite.access;
    } else {
        if (!p::Decode(frame.payload, mRead, why))
            return "READ: " + why;
        id = mRead.handle;
        access = mRead.access;
    }
    const auto found = mObjects.find(id);
    if (found == mObjects.end()) {
        Answer(frame.seq, p::kErrUnknownObject, 0);
        return std::string();
    }
    int32_t error = p::kErrBadAccess;
    bool dropped = false;
    std::vector<uint8_t>& out = mAnswer.data;
    out.clear();
    Access(found->second, write, access, mWrite.data, out, error, dropped);
    if (!dropped) {
        if (error != 0)
            out.clear();
        AnswerWithData(frame.seq, error, 0);
    }
    return std::string();
}

void PviSession::Access(const LinkObject& object, bool write, uint16_t access,
                        const std::vector<uint8_t>& data, std::vector<uint8_t>& out, int32_t& error,
                        bool& dropped) {
    if (!write && access == p::kAccessVersion) {
        const std::string version = object.type == p::kObjectCpu ? "plcsim 1.0" : "plcsim";
        out.assign(version.begin(), version.end());
        out.push_back(0);
        error = 0;
    } else if (object.type == p::kObjectVariable && access == p::kAccessData) {
        if (mModel.DropsAnswer(object.var, write)) {
            dropped = true;
            return;
        }
        error = write ? mModel.Write(object.var, data) : mModel.Read(object.var, out);
        // A value the client wrote is the value it knows: a later change back (the PLC setting
        // BRErrorSync to 1 again after the client's 0) is a change.
        if (write && error == 0) {
            for (auto& [other, watched] : mObjects) {
                if (watched.type == p::kObjectVariable && watched.var == object.var &&
                    watched.changeEvents && watched.sentOnce)
                    watched.last = data;
            }
        }
    } else if (object.type == p::kObjectCpu) {
        error = write ? mModel.WriteCpu(access, data) : mModel.ReadCpu(access, out);
    }
}

}  // namespace

PviServer::PviServer(PlcModel& model, const PlcClock& clock, double helloMs, double idleMs)
    : mModel(model), mClock(clock), mHelloMs(helloMs), mIdleMs(idleMs) {
    mModel.SetLinkDropNotice([this] { WakeConnections(); });
}

PviServer::~PviServer() {
    Stop();
    mModel.SetLinkDropNotice(nullptr);
}

void PviServer::WakeConnections() {
    std::lock_guard<std::mutex> lock(mWakesLock);
    for (const wire::WakePipe* wake : mWakes)
        wake->Wake();
}

void PviServer::Serve(Connection& connection) {
    const int fd = connection.fd;
    wire::FrameAssembler assembler;
    PviSession session(fd, mModel, mClock, mIdleMs);
    const double helloByMs = mClock.NowMs() + mHelloMs;
    const double helloByRealMs = mClock.RealMs() + kMinHelloRealMs;
    // When a greeted connection that sends nothing more is closed; moved on by every frame.
    double idleByMs = 0.0;
    double idleByRealMs = 0.0;
    // The connection sleeps until a frame comes, its next change events fall due, its HELLO's
    // time runs out, a link drop is asked for (the wake) or the listener stops (which shuts the
    // socket down).
    const wire::WakePipe wake;
    {
        std::lock_guard<std::mutex> lock(mWakesLock);
        mWakes.insert(&wake);
    }
    const uint64_t drops = mModel.LinkDrops();
    session.WatchDrops(drops);
    std::string& closing = session.Closing();
    // Kept across frames for its payload's storage.
    wire::Frame frame;

    while (!Stopping() && closing.empty()) {
        if (mModel.LinkDrops() != drops) {
            closing = "link dropped by fault injection";
            break;
        }
        if (mModel.LinkFrozen()) {
            // Frozen: nothing is read or answered.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const double eventsMs = session.NextEventsMs();
        int64_t waitNs = std::isfinite(eventsMs) ? mClock.RealNsUntil(eventsMs) : kLongestWaitNs;
        if (!session.Greeted()) {
            const double realLeftMs = helloByRealMs - mClock.RealMs();
            const int64_t helloNs =
                std::max(mClock.RealNsUntil(helloByMs),
                         realLeftMs > 0 ? static_cast<int64_t>(realLeftMs * 1e6) + 1 : 0);
            waitNs = std::min(waitNs, helloNs);
        } else {
            const double realLeftMs = idleByRealMs - mClock.RealMs();
            const int64_t idleNs =
                std::max(mClock.RealNsUntil(idleByMs),
                         realLeftMs > 0 ? static_cast<int64_t>(realLeftMs * 1e6) + 1 : 0);
            waitNs = std::min(waitNs, idleNs);
        }
        // Not less than a millisecond while something is still to come, so that a wait for a time
        // the rig holds (a late pacer elsewhere) does not spin; bounded all the same.
        if (waitNs > 0)
            waitNs = std::clamp<int64_t>(waitNs, kShortestWaitNs, kLongestWaitNs);
        pollfd waits[2] = {{fd, POLLIN, 0}, {wake.ReadFd(), POLLIN, 0}};
        const timespec limit{static_cast<time_t>(waitNs / 1000000000),
                             static_cast<long>(waitNs % 1000000000)};
        const int ready = ::ppoll(waits, 2, &limit, nullptr);
        if (ready > 0 && (waits[1].revents & POLLIN) != 0)
            wake.Drain();
        if (mModel.LinkDrops() != drops)
            continue;
        // A freeze set while this thread waited holds what has just arrived too, and the events.
        if (mModel.LinkFrozen())
            continue;
        if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            uint8_t buffer[16384];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closing = "the client closed the link";
                break;
            }
            assembler.Feed(buffer, static_cast<size_t>(n));
            auto result = wire::FrameAssembler::Result::kNeedMore;
            while (closing.empty() &&
                   (result = assembler.Next(frame)) == wire::FrameAssembler::Result::kFrame) {
                closing = session.Handle(frame);
                idleByMs = mClock.NowMs() + mIdleMs;
                idleByRealMs = mClock.RealMs() + kMinIdleRealMs;
                if (mModel.LinkFrozen())
                    break;
            }
            if (closing.empty() && result == wire::FrameAssembler::Result::kMalformed)
                closing = "malformed frame: " + assembler.Failure();
            session.Flush();
        }
        if (closing.empty() && !session.Greeted() && mClock.NowMs() >= helloByMs &&
            mClock.RealMs() >= helloByRealMs) {
            closing = "no HELLO within " + std::to_string(static_cast<long>(mHelloMs)) + " ms";
            break;
        }
        if (closing.empty() && session.Greeted() && mClock.NowMs() >= idleByMs &&
            mClock.RealMs() >= idleByRealMs) {
            closing = "no frame for " + std::to_string(static_cast<long>(mIdleMs)) + " ms";
            break;
        }
        if (closing.empty()) {
            session.CheckEvents();
            session.Flush();
        }
    }
    {
        std::lock_guard<std::mutex> lock(mWakesLock);
        mWakes.erase(&wake);
    }
    if (closing != "the client closed the link")
        LogLine("PVI link connection " + std::to_string(connection.id) + " closed: " + closing);
}

// ---------------------------------------------------------------------------------------------
// ControlServer

ControlServer::ControlServer(PlcModel& model)
    : wire::ControlListener([&model](const wire::ControlElement& e) { return model.Control(e); },
                            LogLine) {}

}  // namespace plcsim

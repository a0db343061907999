#include "platform/plcsim/LinkServers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>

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

void PviServer::Serve(Connection& connection) {
    const int fd = connection.fd;
    wire::FrameAssembler assembler;
    std::map<uint32_t, LinkObject> objects;
    uint32_t nextHandle = 1;
    bool greeted = false;
    const double helloByMs = mClock.NowMs() + mHelloMs;
    const double helloByRealMs = mClock.RealMs() + kMinHelloRealMs;
    const uint64_t drops = mModel.LinkDrops();
    std::string closing;
    auto send = [&](const std::vector<uint8_t>& frame) {
        if (!wire::SendAll(fd, frame.data(), frame.size()) && closing.empty())
            closing = "the client went away";
    };
    auto answer = [&](uint32_t seq, int32_t error, uint32_t handle, std::vector<uint8_t> data) {
        send(p::FrameOf(p::kAnswer, seq, p::Answer{error, handle, std::move(data)}));
    };
    auto checkEvents = [&]() {
        const double now = mClock.NowMs();
        for (auto& [handle, object] : objects) {
            if (!object.changeEvents || object.refreshMs <= 0 ||
                (object.sentOnce && now < object.nextCheck))
                continue;
            std::vector<uint8_t> image;
            mModel.Read(object.var, image);
            if (!object.sentOnce || image != object.last) {
                send(p::FrameOf(p::kEvent, 0, p::Event{handle, p::kEventDataChanged, 0, image}));
                object.last = std::move(image);
            }
            object.sentOnce = true;
            object.nextCheck = now + object.refreshMs;
        }
    };
    auto handle = [&](const wire::Frame& frame) -> std::string {
        std::string why;
        if (!greeted) {
            p::Hello hello;
            if (frame.kind != p::kHello || !p::Decode(frame.payload, hello, why))
                return "the first frame is not HELLO";
            if (hello.version != p::kProtocolVersion)
                return "protocol version " + std::to_string(hello.version) + " not spoken";
            greeted = true;
            send(p::FrameOf(p::kHelloAck, frame.seq,
                            p::HelloAck{p::kProtocolVersion, "plcsim", mClock.Scale()}));
            return std::string();
        }
        switch (frame.kind) {
            case p::kPing:
                send(wire::EncodeFrame(p::kPong, frame.seq, {}));
                return std::string();
            case p::kCreate: {
                p::Create m;
                if (!p::Decode(frame.payload, m, why))
                    return "CREATE: " + why;
                LinkObject object;
                object.type = m.type;
                if (m.type == p::kObjectVariable) {
                    const std::string name =
                        wire::DescriptionValue(m.objectDescription, "CD").value_or("");
                    const int count = ToInt(wire::DescriptionValue(m.linkDescription, "VN"), 1);
                    if (mModel.CheckVariable(name, count, object.var) != 0) {
                        answer(frame.seq, p::kErrBadDescription, 0, {});
                        return std::string();
                    }
                    const std::string events =
                        wire::DescriptionValue(m.linkDescription, "EV").value_or("");
                    object.changeEvents = events.find('d') != std::string::npos;
                    object.refreshMs = ToInt(wire::DescriptionValue(m.objectDescription, "RF"), -1);
                } else if (m.type < p::kObjectLine || m.type > p::kObjectCpu) {
                    answer(frame.seq, p::kErrBadDescription, 0, {});
                    return std::string();
                }
                const uint32_t id = nextHandle++;
                objects[id] = object;
                answer(frame.seq, 0, id, {});
                // A variable with change events reports its value right after the create.
                checkEvents();
                return std::string();
            }
            case p::kLink: {
                p::Link m;
                if (!p::Decode(frame.payload, m, why))
                    return "LINK: " + why;
                const uint32_t id = nextHandle++;
                objects[id] = LinkObject{};
                answer(frame.seq, 0, id, {});
                return std::string();
            }
            case p::kDelete: {
                p::Delete m;
                if (!p::Decode(frame.payload, m, why))
                    return "DELETE: " + why;
                answer(frame.seq, objects.erase(m.handle) != 0 ? 0 : p::kErrUnknownObject, 0, {});
                return std::string();
            }
            case p::kRead:
            case p::kWrite: {
                const bool write = frame.kind == p::kWrite;
                uint32_t id = 0;
                uint16_t access = 0;
                std::vector<uint8_t> data;
                if (write) {
                    p::Write m;
                    if (!p::Decode(frame.payload, m, why))
                        return "WRITE: " + why;
                    id = m.handle;
                    access = m.access;
                    data = std::move(m.data);
                } else {
                    p::Read m;
                    if (!p::Decode(frame.payload, m, why))
                        return "READ: " + why;
                    id = m.handle;
                    access = m.access;
                }
                const auto found = objects.find(id);
                if (found == objects.end()) {
                    answer(frame.seq, p::kErrUnknownObject, 0, {});
                    return std::string();
                }
                const LinkObject& object = found->second;
                int32_t error = p::kErrBadAccess;
                std::vector<uint8_t> out;
                if (!write && access == p::kAccessVersion) {
                    const std::string version =
                        object.type == p::kObjectCpu ? "plcsim 1.0" : "plcsim";
                    out.assign(version.begin(), version.end());
                    out.push_back(0);
                    error = 0;
                } else if (object.type == p::kObjectVariable && access == p::kAccessData) {
                    if (mModel.DropsAnswer(object.var, write))
                        return std::string();
                    error = write ? mModel.Write(object.var, data) : mModel.Read(object.var, out);
                    // A value the client wrote is the value it knows: a later change back (the
                    // PLC setting BRErrorSync to 1 again after the client's 0) is a change.
                    if (write && error == 0) {
                        for (auto& [other, watched] : objects) {
                            if (watched.type == p::kObjectVariable && watched.var == object.var &&
                                watched.changeEvents && watched.sentOnce)
                                watched.last = data;
                        }
                    }
                } else if (object.type == p::kObjectCpu) {
                    error = write ? mModel.WriteCpu(access, data) : mModel.ReadCpu(access, out);
                }
                answer(frame.seq, error, 0, error == 0 ? std::move(out) : std::vector<uint8_t>{});
                return std::string();
            }
            default:
                return "unknown frame kind " + std::to_string(frame.kind);
        }
    };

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
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 2);
        // A freeze set while this thread waited holds what has just arrived too.
        if (ready > 0 && mModel.LinkFrozen())
            continue;
        if (ready > 0) {
            uint8_t buffer[16384];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closing = "the client closed the link";
                break;
            }
            assembler.Feed(buffer, static_cast<size_t>(n));
            wire::Frame frame;
            wire::FrameAssembler::Result result;
            while (closing.empty() &&
                   (result = assembler.Next(frame)) == wire::FrameAssembler::Result::kFrame) {
                closing = handle(frame);
                if (mModel.LinkFrozen())
                    break;
            }
            if (closing.empty() && result == wire::FrameAssembler::Result::kMalformed)
                closing = "malformed frame: " + assembler.Failure();
        }
        if (closing.empty() && !greeted && mClock.NowMs() >= helloByMs &&
            mClock.RealMs() >= helloByRealMs) {
            closing = "no HELLO within " + std::to_string(static_cast<long>(mHelloMs)) + " ms";
            break;
        }
        if (closing.empty())
            checkEvents();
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

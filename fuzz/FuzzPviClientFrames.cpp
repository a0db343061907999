// The PVI link as libpvicom receives it from a server: a server of the target's own on loopback
// greets the library, answers its create of a variable with change events, takes a read
// request, and then sends the input as its byte stream and closes the link. Every answer and
// event the library delivers reads through its response functions into a caller's buffer: the
// error the information names is the one the response gives, the data never reaches past what
// the information says, the read is answered exactly once, and the closed link is reported.

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz/FuzzSupport.h"
#include "platform/pvi/PviClient.h"
#include "platform/pvi/wire/PviProtocol.h"
#include "platform/pvi/wire/WireSocket.h"

namespace {

namespace p = wire::pvi;

// How long the fake server waits for the library. Generous: on a loaded machine one input can
// take seconds, and a true hang is still caught by the fuzzer's own time-out (30 s in fuzz.sh).
constexpr int kWaitMs = 20000;

struct Deliveries {
    pvicom::PviClient* client = nullptr;
    std::mutex lock;  // guards the members below
    std::condition_variable signal;
    int connects = 0;
    int disconnects = 0;
    uint32_t variable = 0;  // the created variable's link handle
    int reads = 0;          // answers to the read request

    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> guard(lock);
        return signal.wait_for(guard, std::chrono::milliseconds(kWaitMs), done);
    }
};

// Reads an answer as a caller does: its information, then its data into a buffer of its own.
void TakeAnswer(Deliveries& d, uintptr_t answer, int32_t& type, uint32_t& link) {
    uint8_t info[20];
    fuzzsupport::Check(d.client->ResponseInfo(answer, &link, info, 20) == 0,
                       "a delivered answer has its information");
    int32_t fields[5];
    std::memcpy(fields, info, sizeof fields);
    type = fields[1];
    const int32_t length = fields[4];
    fuzzsupport::Check(length >= 0, "an answer's length is not negative");
    uint8_t buffer[64];
    std::memset(buffer, 0xA5, sizeof buffer);
    const int32_t result = d.client->TakeResponse(answer, nullptr, buffer, 32);
    fuzzsupport::Check(result == fields[3], "the response gives the error the information names");
    for (size_t i = static_cast<size_t>(std::min(length, 32)); i < sizeof buffer; ++i)
        fuzzsupport::Check(buffer[i] == 0xA5, "nothing is copied past the answer or the buffer");
}

void OnAnswer(uintptr_t answer, uintptr_t user) {
    auto& d = *reinterpret_cast<Deliveries*>(user);
    int32_t type = 0;
    uint32_t link = 0;
    TakeAnswer(d, answer, type, link);
    std::lock_guard<std::mutex> guard(d.lock);
    if (type == 4 && d.variable == 0)
        d.variable = link;
    if (type == 2)
        ++d.reads;
    d.signal.notify_all();
}

void OnGlobal(uintptr_t answer, uintptr_t user) {
    auto& d = *reinterpret_cast<Deliveries*>(user);
    uint8_t info[20];
    d.client->ResponseInfo(answer, nullptr, info, 20);
    int32_t code = 0;
    std::memcpy(&code, info + 8, 4);
    d.client->TakeResponse(answer, nullptr, nullptr, 0);
    std::lock_guard<std::mutex> guard(d.lock);
    d.connects += code == p::kEventConnect ? 1 : 0;
    d.disconnects += code == p::kEventDisconnect ? 1 : 0;
    d.signal.notify_all();
}

void OnEvent(uintptr_t answer, uintptr_t user) {
    auto& d = *reinterpret_cast<Deliveries*>(user);
    int32_t type = 0;
    uint32_t link = 0;
    TakeAnswer(d, answer, type, link);
}

int Listener(uint16_t& port) {
    static uint16_t bound = 0;
    static const int fd = [] {
        std::string error;
        const int listening = wire::ListenTcp("127.0.0.1", 0, bound, error);
        fuzzsupport::Check(listening >= 0, "the target's server listens");
        return listening;
    }();
    port = bound;
    return fd;
}

// The server's side of one connection: frames as they come, with a time-out.
class ServerSide {
public:
    explicit ServerSide(int fd) : mFd(fd) {}
    ~ServerSide() { wire::CloseFd(mFd); }
    bool Next(wire::Frame& frame) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (true) {
            const auto result = mAssembler.Next(frame);
            if (result == wire::FrameAssembler::Result::kFrame)
                return true;
            if (result == wire::FrameAssembler::Result::kMalformed ||
                std::chrono::steady_clock::now() >= deadline)
                return false;
            pollfd wait{mFd, POLLIN, 0};
            if (::poll(&wait, 1, 10) <= 0)
                continue;
            uint8_t buffer[4096];
            const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            mAssembler.Feed(buffer, static_cast<size_t>(n));
        }
    }
    // The next frame of a kind (pings on the way are answered).
    bool Expect(uint8_t kind, wire::Frame& frame) {
        while (Next(frame)) {
            if (frame.kind == kind)
                return true;
            if (frame.kind != p::kPing)
                return false;
            Send(wire::EncodeFrame(p::kPong, frame.seq, {}));
        }
        return false;
    }
    void Send(const std::vector<uint8_t>& bytes) { wire::SendAll(mFd, bytes.data(), bytes.size()); }
    int Fd() const { return mFd; }

private:
    int mFd;
    wire::FrameAssembler mAssembler;
};

// Accepts the library's connection and takes its HELLO; connections left over from an earlier
// input (closed, or without a HELLO) are dropped on the way.
std::unique_ptr<ServerSide> AcceptHello(int listenFd, wire::Frame& hello) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{listenFd, POLLIN, 0};
        if (::poll(&wait, 1, 10) <= 0)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto side = std::make_unique<ServerSide>(fd);
        if (side->Next(hello) && hello.kind == p::kHello)
            return side;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataFolder();
    uint16_t port = 0;
    const int listenFd = Listener(port);
    pvicom::Endpoint endpoint;
    endpoint.port = port;
    endpoint.connectTimeoutMs = 1000;
    auto client = std::make_shared<pvicom::PviClient>(endpoint);
    Deliveries d;
    d.client = client.get();
    const auto user = reinterpret_cast<uintptr_t>(&d);
    client->SetGlobalEvent(p::kEventConnect, &OnGlobal, user);
    client->SetGlobalEvent(p::kEventDisconnect, &OnGlobal, user);
    client->Start(client);
    {
        wire::Frame frame;
        std::unique_ptr<ServerSide> server = AcceptHello(listenFd, frame);
        fuzzsupport::Check(server != nullptr, "the library connects and says HELLO");
        server->Send(p::FrameOf(p::kHelloAck, frame.seq, p::HelloAck{1, "fuzz", 1.0}));
        fuzzsupport::Check(d.WaitFor([&] { return d.connects == 1; }), "the link comes up");

        client->Create("@/Pvi/V", p::kObjectVariable, "CD=\"V\" RF=100", &OnEvent, user,
                       "EV=ed VT=i32", &OnAnswer, user);
        fuzzsupport::Check(server->Expect(p::kCreate, frame), "the create is sent");
        server->Send(p::FrameOf(p::kAnswer, frame.seq, p::Answer{0, 1, {}}));
        fuzzsupport::Check(d.WaitFor([&] { return d.variable != 0; }), "the create is answered");
        client->Read(d.variable, p::kAccessData, &OnAnswer, user);
        fuzzsupport::Check(server->Expect(p::kRead, frame), "the read is sent");

        // The input, then the end of the link.
        wire::SendAll(server->Fd(), data, size);
        ::shutdown(server->Fd(), SHUT_WR);
        fuzzsupport::Check(d.WaitFor([&] { return d.disconnects == 1; }),
                           "a link the server closed is reported lost");
        std::lock_guard<std::mutex> guard(d.lock);
        fuzzsupport::Check(d.reads == 1, "the read is answered exactly once");
    }
    // Stopped while its reconnections are turned away.
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        client->Stop();
        stopped = true;
    });
    while (!stopped) {
        pollfd wait{listenFd, POLLIN, 0};
        if (::poll(&wait, 1, 5) > 0) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                wire::CloseFd(fd);
        }
    }
    stopper.join();
    return 0;
}

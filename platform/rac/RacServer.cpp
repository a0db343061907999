/*
 * Runs one automation connection from its registration with the model to its removal. Serve does
 * two jobs on one thread: it sends the bytes queued on the connection's Peer, and it feeds
 * received bytes to a frame assembler. The first frame must be a HELLO of the right version; later
 * frames go through Handle, which passes decoded messages to the model. The closing reason steers
 * the loop: while it is empty the connection goes on, and the first text put in it ends the loop
 * and is handed to RemoveClient.
 */
#include "platform/rac/RacServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/rac/RacLog.h"

namespace racsim {

namespace {

// Decodes a message and hands it on; answers why the connection must close, or empty.
template <typename Message, typename Apply>
std::string Decoded(const wire::Frame& frame, const char* kind, Apply apply) {
    Message message;
    std::string why;
    // A payload that fails to decode does not reach the model; the caller gets "SET: " and the
    // decoder's reason, for example.
    if (!rac::Decode(frame.payload, message, why))
        return std::string(kind) + ": " + why;
    apply(message);
    return std::string();
}

// Handles one frame of a greeted client; answers why the connection must close, or empty.
std::string Handle(RacModel& model, Peer& peer, const wire::Frame& frame) {
    switch (frame.kind) {
        case rac::kPing:
            peer.Queue(wire::EncodeFrame(rac::kPong, frame.seq, {}));
            return std::string();
        case rac::kPong:
            return std::string();
        case rac::kDeclare:
            return Decoded<rac::Declare>(frame, "DECLARE",
                                         [&](const rac::Declare& m) { model.Declare(peer, m); });
        case rac::kWatch:
            return Decoded<rac::Watch>(frame, "WATCH",
                                       [&](const rac::Watch& m) { model.Watch(peer, m); });
        case rac::kUnwatch:
            return Decoded<rac::Unwatch>(frame, "UNWATCH",
                                         [&](const rac::Unwatch& m) { model.Unwatch(peer, m); });
        case rac::kSet:
            return Decoded<rac::Set>(frame, "SET", [&](const rac::Set& m) { model.Set(peer, m); });
        // A second HELLO ends here too, since a greeted client has no case for it.
        default:
            return "unknown frame kind " + std::to_string(frame.kind);
    }
}

}  // namespace

bool AutomationServer::Accepts(size_t open) const {
    return open < kMaxConnections && !mModel.RefusesClients();
}

void AutomationServer::Refuse(int fd) {
    (void)fd;
    LogLine(mModel.RefusesClients() ? "automation port: a connection refused (fault refuse)"
                                    : "automation port: a connection refused, " +
                                          std::to_string(kMaxConnections) + " are open");
}

void AutomationServer::Serve(Connection& connection) {
    const int fd = connection.fd;
    const std::shared_ptr<Peer> peer = mModel.AddClient(connection.id);
    wire::FrameAssembler assembler;
    std::vector<uint8_t> out;
    size_t sent = 0;
    bool greeted = false;
    std::string closing;
    while (!Stopping() && closing.empty()) {
        if (peer->Dropped()) {
            closing = "dropped by fault injection";
            break;
        }
        if (peer->Overflowed()) {
            closing = "the client does not read its notifications";
            break;
        }
        // What is queued stays with the peer until the last batch has left, so the peer's bound
        // holds everything a client has not read yet.
        if (sent == out.size()) {
            // Reached only once the whole batch has left: after 3000 of 5000 bytes, sent stays at
            // 3000 and the next send starts there.
            out.clear();
            sent = 0;
            peer->TakeQueued(out);
        }
        // POLLOUT is asked for only with bytes left to send; an idle socket is usually writable,
        // so poll would return at once and the loop would spin.
        const short events = static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0));
        pollfd waits[2] = {{fd, events, 0}, {peer->WakeFd(), POLLIN, 0}};
        // The time-out bounds how long a quiet connection takes to notice Stopping() or a drop; an
        // interrupted poll just starts another round.
        if (::poll(waits, 2, 100) <= 0)
            continue;
        if ((waits[1].revents & POLLIN) != 0)
            peer->DrainWake();
        if ((waits[0].revents & POLLOUT) != 0 && sent < out.size()) {
            // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, whose
            // default action ends the whole process.
            const ssize_t n =
                ::send(fd, out.data() + sent, out.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                closing = "the client went away";
        }
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || !closing.empty())
            continue;
        uint8_t buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closing = "the client closed the connection";
            break;
        }
        if (n < 0)
            continue;
        assembler.Feed(buffer, static_cast<size_t>(n));
        wire::Frame frame;
        auto result = wire::FrameAssembler::Result::kNeedMore;
        // One read may complete several frames, so they are handled until the assembler has no
        // more or one of them sets a closing reason.
        while (closing.empty() &&
               (result = assembler.Next(frame)) == wire::FrameAssembler::Result::kFrame) {
            if (greeted) {
                closing = Handle(mModel, *peer, frame);
                continue;
            }
            rac::Hello hello;
            std::string why;
            if (frame.kind != rac::kHello || !rac::Decode(frame.payload, hello, why))
                closing = "the first frame is not HELLO";
            else if (hello.version != rac::kProtocolVersion)
                closing = "protocol version " + std::to_string(hello.version) + " not spoken";
            if (!closing.empty())
                break;
            greeted = true;
            // Queued before the model learns of the greeting, so whatever Greeted queues for this
            // peer is queued after the acknowledgement.
            peer->Queue(rac::FrameOf(rac::kHelloAck, frame.seq,
                                     rac::Hello{rac::kProtocolVersion, "racsim"}));
            mModel.Greeted(*peer, hello.name);
        }
        if (closing.empty() && result == wire::FrameAssembler::Result::kMalformed)
            closing = "malformed frame: " + assembler.Failure();
    }
    // An empty reason here means that Stopping() ended the loop.
    mModel.RemoveClient(*peer, closing.empty() ? "racsim stops" : closing);
    if (closing != "the client closed the connection")
        LogLine("automation connection " + std::to_string(connection.id) +
                " closed: " + (closing.empty() ? "racsim stops" : closing));
}

}  // namespace racsim

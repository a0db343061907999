#include "platform/pvi/wire/WireListener.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/pvi/wire/WireSocket.h"

namespace wire {

TcpListener::~TcpListener() = default;

bool TcpListener::Listen(const std::string& address, uint16_t port, std::string& error) {
    mListenFd = ListenTcp(address, port, mPort, error);
    return mListenFd >= 0;
}

void TcpListener::Start() {
    mAcceptThread = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "accept");
        AcceptLoop();
    });
}

void TcpListener::Stop() {
    if (mStopping.exchange(true))
        return;
    mAcceptWake.Wake();
    if (mListenFd >= 0)
        ::shutdown(mListenFd, SHUT_RDWR);
    if (mAcceptThread.joinable())
        mAcceptThread.join();
    CloseFd(mListenFd);
    mListenFd = -1;
    DropConnections();
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        connections.swap(mConnections);
    }
    for (auto& connection : connections) {
        if (connection->thread.joinable())
            connection->thread.join();
        CloseFd(connection->fd);
    }
}

void TcpListener::DropConnections() {
    std::lock_guard<std::mutex> lock(mConnectionsLock);
    for (auto& connection : mConnections) {
        if (!connection->done)
            ::shutdown(connection->fd, SHUT_RDWR);
    }
}

void TcpListener::Reap() {
    std::lock_guard<std::mutex> lock(mConnectionsLock);
    for (auto it = mConnections.begin(); it != mConnections.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            CloseFd((*it)->fd);
            it = mConnections.erase(it);
        } else {
            ++it;
        }
    }
}

size_t TcpListener::LiveConnectionsLocked() const {
    // A connection whose peer has closed is no longer counted, though its thread may not have
    // noticed yet: its slot is free at once.
    size_t live = 0;
    for (const auto& connection : mConnections) {
        if (connection->done)
            continue;
        pollfd check{connection->fd, POLLRDHUP, 0};
        if (::poll(&check, 1, 0) > 0 && (check.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            continue;
        ++live;
    }
    return live;
}

namespace {
// How long the accept loop waits at a descriptor limit before it tries again.
constexpr int kBackOffMs = 100;
}  // namespace

void TcpListener::AcceptLoop() {
    // Without the wake (no pipe to be had) the loop looks at the stop and the ended
    // connections every 100 ms instead.
    const int timeoutMs = mAcceptWake.ReadFd() >= 0 ? -1 : 100;
    while (!mStopping) {
        pollfd waits[2] = {{mListenFd, POLLIN, 0}, {mAcceptWake.ReadFd(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeoutMs);
        if (ready > 0 && (waits[1].revents & POLLIN) != 0)
            mAcceptWake.Drain();
        if (ready <= 0 || (waits[0].revents & POLLIN) == 0) {
            Reap();
            continue;
        }
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int code = errno;
            Reap();
            if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM) {
                // At a descriptor limit the waiting client keeps the socket readable: wait for a
                // connection's end (its wake, after which its descriptor is freed) or a while,
                // not for the socket, so that the loop does not spin.
                pollfd wake{mAcceptWake.ReadFd(), POLLIN, 0};
                if (::poll(&wake, wake.fd >= 0 ? 1 : 0, kBackOffMs) > 0)
                    mAcceptWake.Drain();
                Reap();
            }
            continue;
        }
        Reap();
        SetNoDelay(fd);
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        if (mStopping || !Accepts(LiveConnectionsLocked())) {
            Refuse(fd);
            CloseFd(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->id = mNextId++;
        Connection* raw = connection.get();
        connection->thread = std::thread([this, raw] {
            ::pthread_setname_np(::pthread_self(), Kind());
            Serve(*raw);
            ::shutdown(raw->fd, SHUT_RDWR);
            raw->done = true;
            mAcceptWake.Wake();
        });
        mConnections.push_back(std::move(connection));
    }
}

namespace {
// The longest a control connection sleeps without looking at the listener's state.
constexpr int kControlWaitMs = 1000;
}  // namespace

void ControlListener::Refuse(int fd) {
    const std::string reply = FormatControlElement("Error", "too many connections");
    SendAll(fd, reply.data(), reply.size());
    if (mLog)
        mLog("control connection refused: already " + std::to_string(kMaxConnections) + " open");
}

void ControlListener::Serve(Connection& connection) {
    const int fd = connection.fd;
    ControlSplitter splitter(4096);
    std::string closing;
    while (!Stopping() && closing.empty()) {
        // Until a request comes: a stop shuts the socket down, which ends the wait as well.
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, kControlWaitMs) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closing = "the client closed the connection";
            break;
        }
        splitter.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        std::string text;
        while (splitter.Next(text)) {
            ControlElement element;
            std::string why;
            const std::string reply = ParseControlElement(text, element, why)
                                          ? mHandler(element)
                                          : FormatControlElement("Error", why);
            if (!SendAll(fd, reply.data(), reply.size())) {
                closing = "the client went away";
                break;
            }
        }
        if (splitter.Overlong())
            closing = "a request longer than 4096 bytes";
    }
    // A connection ended by the port's own stop is no news.
    if (!closing.empty() && closing != "the client closed the connection" && mLog)
        mLog("control connection " + std::to_string(connection.id) + " closed: " + closing);
}

}  // namespace wire

// The accept loop sleeps until a client connects, its stop or a connection's end wakes it: a
// stop ends it with or without clients, and a slot an ended connection held goes to the next. At
// the process's descriptor limit it reaps the ended connections and accepts again; the control
// port takes a bounded number of connections.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/pvi/wire/WireListener.h"
#include "platform/pvi/wire/WireSocket.h"

namespace {

// Takes one connection at a time; each answers one byte and then waits for its client to close.
class OneAtATime : public wire::TcpListener {
public:
    ~OneAtATime() override { Stop(); }
    std::atomic<int> served{0};
    std::atomic<int> refused{0};

protected:
    void Serve(Connection& connection) override {
        served.fetch_add(1);
        const char byte = 'k';
        wire::SendAll(connection.fd, &byte, 1);
        char buffer[16];
        while (::recv(connection.fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    bool Accepts(size_t open) const override { return open < 1; }
    void Refuse(int fd) override {
        (void)fd;
        refused.fetch_add(1);
    }
    const char* Kind() const override { return "test link"; }
};

// Takes every connection; each answers one byte and then waits for its client to close.
class Every : public OneAtATime {
protected:
    bool Accepts(size_t /*open*/) const override { return true; }
};

// The first byte the server sends, or 0 when the connection ended without one.
char FirstByte(int fd) {
    char byte = 0;
    return ::recv(fd, &byte, 1, 0) == 1 ? byte : 0;
}

TEST(WireListener, StopsWithoutAClientAndWithAClientConnected) {
    for (const bool client : {false, true}) {
        SCOPED_TRACE(client ? "a client connected" : "no client");
        OneAtATime listener;
        std::string error;
        ASSERT_TRUE(listener.Listen("127.0.0.1", 0, error)) << error;
        listener.Start();
        int fd = -1;
        if (client) {
            fd = wire::ConnectTcp("127.0.0.1", listener.Port(), 5000, error);
            ASSERT_GE(fd, 0) << error;
            ASSERT_EQ(FirstByte(fd), 'k');
        }
        listener.Stop();
        if (client) {
            EXPECT_EQ(FirstByte(fd), 0) << "the stop ended the connection";
            wire::CloseFd(fd);
        }
    }
}

TEST(WireListener, ASlotAnEndedConnectionHeldGoesToTheNextClient) {
    OneAtATime listener;
    std::string error;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0, error)) << error;
    listener.Start();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const int fd = wire::ConnectTcp("127.0.0.1", listener.Port(), 5000, error);
        ASSERT_GE(fd, 0) << error;
        EXPECT_EQ(FirstByte(fd), 'k');
        wire::CloseFd(fd);
    }
    listener.Stop();
    EXPECT_EQ(listener.served.load(), 3);
    EXPECT_EQ(listener.refused.load(), 0);
}

// A server at its descriptor limit: a client beyond it waits in the backlog while accept fails.
// Once the served clients close, the server frees their descriptors and serves the waiting one
// (it used to retry the failing accept without end and never free them).
TEST(WireListener, AtTheDescriptorLimitEndedConnectionsAreReapedAndTheNextClientServed) {
    constexpr int kRoom = 3;
    int portPipe[2];
    int holdPipe[2];
    ASSERT_EQ(::pipe(portPipe), 0);
    ASSERT_EQ(::pipe(holdPipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(portPipe[0]);
        ::close(holdPipe[1]);
        const rlimit limit{64, 64};
        Every listener;
        std::string error;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || !listener.Listen("127.0.0.1", 0, error))
            ::_exit(1);
        listener.Start();
        // Every descriptor but kRoom taken: room for that many connections.
        std::vector<int> taken;
        for (int fd; (fd = ::dup(0)) >= 0;)
            taken.push_back(fd);
        for (int i = 0; i < kRoom && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
        const uint16_t port = listener.Port();
        if (::write(portPipe[1], &port, sizeof port) != sizeof port)
            ::_exit(1);
        char byte = 0;
        while (::read(holdPipe[0], &byte, 1) > 0) {
        }
        for (const int fd : taken)
            ::close(fd);
        listener.Stop();
        ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(holdPipe[0]);
    uint16_t port = 0;
    ASSERT_EQ(::read(portPipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    std::string error;
    std::vector<int> served;
    for (int i = 0; i < kRoom; ++i) {
        const int fd = wire::ConnectTcp("127.0.0.1", port, 5000, error);
        ASSERT_GE(fd, 0) << error;
        ASSERT_EQ(FirstByte(fd), 'k') << i;
        served.push_back(fd);
    }
    // The server is at its limit: this one waits.
    const int waiting = wire::ConnectTcp("127.0.0.1", port, 5000, error);
    ASSERT_GE(waiting, 0) << error;
    for (const int fd : served)
        wire::CloseFd(fd);
    // A generous bound against a server that never answers.
    const timeval wait{30, 0};
    ::setsockopt(waiting, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(FirstByte(waiting), 'k');
    wire::CloseFd(waiting);
    ::close(holdPipe[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(portPipe[0]);
}

// The control port holds at most its bound of connections; one more is told why and closed.
TEST(WireListener, TheControlPortRefusesConnectionsBeyondItsBound) {
    std::vector<std::string> logged;
    wire::ControlListener listener([](const wire::ControlElement&) { return std::string(); },
                                   [&logged](const std::string& line) { logged.push_back(line); });
    std::string error;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0, error)) << error;
    listener.Start();
    std::vector<int> clients;
    for (size_t i = 0; i < wire::ControlListener::kMaxConnections; ++i) {
        const int fd = wire::ConnectTcp("127.0.0.1", listener.Port(), 5000, error);
        ASSERT_GE(fd, 0) << error;
        clients.push_back(fd);
    }
    const int extra = wire::ConnectTcp("127.0.0.1", listener.Port(), 5000, error);
    ASSERT_GE(extra, 0) << error;
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = ::recv(extra, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<size_t>(n));
    EXPECT_NE(reply.find("too many connections"), std::string::npos) << reply;
    wire::CloseFd(extra);
    for (const int fd : clients)
        wire::CloseFd(fd);
    listener.Stop();
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("refused"), std::string::npos);
}

}  // namespace

// The accept loop sleeps until a client connects, its stop or a connection's end wakes it: a
// stop ends it with or without clients, and a slot an ended connection held goes to the next.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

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

}  // namespace

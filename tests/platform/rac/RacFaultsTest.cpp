// racsim's injected faults, and what it does with clients that break the protocol or stop
// reading: such a connection closes, with a logged reason, and the controller goes on.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include "tests/platform/rac/RacFixture.h"

namespace {

using ractest::RacTest;
using testsupport::RacTestClient;

// Adds bare-socket helpers, so a test can send bytes that librac would never produce and see how
// racsim ends that connection, while librac's own runs beside it.
class RacFaults : public RacTest {
protected:
    // A raw connection to the automation port.
    int RawConnect() {
        std::string error;
        // A negative result means failure, and the error text is dropped. The caller owns the
        // descriptor and closes it with wire::CloseFd.
        return wire::ConnectTcp("127.0.0.1", cell->Port(), 3000, error);
    }
    // Reports no failure, since racsim may close while the bytes are still on their way; the tests
    // judge by what happens to the connection afterwards.
    static void SendBytes(int fd, const std::vector<uint8_t>& bytes) {
        wire::SendAll(fd, bytes.data(), bytes.size());
    }
    // Returned as bytes rather than sent, so that further frames can be appended and go out
    // together with it.
    static std::vector<uint8_t> Hello() {
        return rac::FrameOf(rac::kHello, 1, rac::Hello{rac::kProtocolVersion, "raw"});
    }
    // True when the peer closes the connection within the limit (everything it sent is read).
    static bool ClosedByPeer(int fd, int limitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 50 ms lets the loop look at the deadline again even if the peer
            // stays silent. A timeout and an interrupted poll both just go round again.
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            uint8_t buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // 0 is an orderly close and a negative result an error such as a reset, which a peer
            // causes by closing with input unread. Both count as closed.
            if (n <= 0)
                return true;
        }
        return false;
    }
};

class RacRawLink : public RacFaults {};

TEST_F(RacRawLink, AClientIsGreetedAndItsPingsAreAnsweredInOrder) {
    Start();
    const int fd = RawConnect();
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> out = Hello();
    // Two different sequence numbers show that each answer repeats the number of its own ping. All
    // three frames leave in one send, so racsim has to separate them itself.
    for (uint32_t seq : {7u, 8u}) {
        const auto ping = wire::EncodeFrame(rac::kPing, seq, {});
        out.insert(out.end(), ping.begin(), ping.end());
    }
    SendBytes(fd, out);
    wire::FrameAssembler assembler;
    std::vector<wire::Frame> frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (frames.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        uint8_t buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        // TCP keeps no frame boundaries: one read may end inside a frame or hold several. The
        // assembler keeps the incomplete part for the next read, and the inner loop takes out
        // every complete frame.
        assembler.Feed(buffer, static_cast<size_t>(n));
        wire::Frame frame;
        while (assembler.Next(frame) == wire::FrameAssembler::Result::kFrame)
            frames.push_back(frame);
    }
    wire::CloseFd(fd);
    // Has to stop the test if it fails, because the lines below index three frames.
    ASSERT_EQ(frames.size(), 3u);
    rac::Hello ack;
    std::string why;
    EXPECT_EQ(frames[0].kind, rac::kHelloAck);
    ASSERT_TRUE(rac::Decode(frames[0].payload, ack, why)) << why;
    EXPECT_EQ(ack.version, rac::kProtocolVersion);
    EXPECT_EQ(ack.name, "racsim");
    EXPECT_EQ(frames[1].kind, rac::kPong);
    EXPECT_EQ(frames[1].seq, 7u);
    EXPECT_EQ(frames[2].seq, 8u);
}

TEST_F(RacFaults, DropClosesEveryClientAndLibracComesBackByItself) {
    Start();
    ASSERT_EQ(rac.WatchInt("/io/Conveyor/BeltDirection", 1), 0);
    Connect();
    ASSERT_EQ(cell->Control("<Fault kind=\"drop\"/>"), "<Ok/>");
    // Waiting for the loss first matters: a wait for 3 alone could be met by the old connection
    // before the drop is noticed.
    ASSERT_TRUE(rac.WaitForStatus(4, 3000));
    ASSERT_TRUE(rac.WaitForStatus(3, 3000)) << "reconnected within a retry";
    // The watch has to be back in the new connection before the Set, which relies on it for the
    // notification.
    Sync();
    ASSERT_EQ(cell->Control("<Set path=\"/io/Conveyor/BeltDirection\" value=\"1\"/>"), "<Ok/>");
    EXPECT_TRUE(RacTestClient::WaitFor([&] { return rac.Count(1) == 1; }, 3000));
}

TEST_F(RacFaults, RefuseKeepsClientsOutUntilCleared) {
    Start();
    ASSERT_EQ(cell->Control("<Fault kind=\"refuse\"/>"), "<Ok/>");
    // Called on rac directly, because the fixture's Connect() waits for status 3, which cannot
    // come while racsim refuses.
    ASSERT_EQ(rac.Connect(cell->Port()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Read once, so that both comparisons and the message speak of the same moment.
    const int status = rac.ConnectionStatus();
    EXPECT_TRUE(status == 1 || status == 2) << "still trying, status " << status;
    ASSERT_EQ(cell->Control("<Clear/>"), "<Ok/>");
    // No new Connect is made: the client's own retrying gets through once the fault is cleared.
    EXPECT_TRUE(rac.WaitForStatus(3, 3000));
}

TEST_F(RacFaults, NoAckLeavesTheMainCommandFlagSetButStillResets) {
    Start(50);
    Connect();
    ASSERT_EQ(cell->Control("<Fault kind=\"no-ack\"/>"), "<Ok/>");
    // The identifier goes first because the flag is what announces the command; set the other way
    // round, the flag could be seen with an old identifier.
    ASSERT_EQ(rac.SendInt("/cycle/Main/command/commandId", 9998), 0);
    ASSERT_EQ(rac.SendBool("/cycle/Main/command/newCommand", true), 0);
    // The cell starts in WAIT_FOR_RESET, so READY shows that the command was carried out although
    // its flag is never cleared.
    ASSERT_TRUE(WaitCell([&] { return Get("/cycle/Main/status/CycleState") == "READY"; }, 4000));
    EXPECT_EQ(Get("/cycle/Main/command/newCommand"), "1");
}

TEST_F(RacFaults, StuckResetTakesTheCommandAndStaysWaitingForReset) {
    // Starting in READY makes the final WAIT_FOR_RESET a state that the command led to, not the
    // one the cell began with.
    Start(50, "READY");
    Connect();
    ASSERT_EQ(cell->Control("<Fault kind=\"stuck-reset\"/>"), "<Ok/>");
    ASSERT_EQ(rac.SendInt("/cycle/Main/command/commandId", 9998), 0);
    ASSERT_EQ(rac.SendBool("/cycle/Main/command/newCommand", true), 0);
    ASSERT_TRUE(WaitCell([&] { return Get("/cycle/Main/command/newCommand") == "0"; }, 2000));
    // That a state does not change can only be shown by letting time pass; checked at once, it
    // would also hold for a reset still under way.
    SleepCell(3000);
    EXPECT_EQ(Get("/cycle/Main/status/CycleState"), "WAIT_FOR_RESET");
    // A fault kind that racsim does not know is answered with an error.
    EXPECT_EQ(cell->Control("<Fault kind=\"flood\"/>").rfind("<Error=", 0), 0u);
}

TEST_F(RacFaults, AMalformedOrUnexpectedFrameClosesOnlyThatConnection) {
    Start();
    Connect();
    // Begins with a valid HELLO, so that the path is the only reason left to refuse the
    // connection. The same holds for afterHello below.
    std::vector<uint8_t> badPath = Hello();
    const auto set = rac::FrameOf(rac::kSet, 2, rac::Set{"/ok", int32_t{1}});
    std::vector<uint8_t> relative = set;
    // The sum is index 11, and "/ok" becomes "xok". No length changes, so the frame still arrives
    // whole and fails on its path alone. The change is made to a copy because set is used
    // unaltered as a case below.
    relative[4 + 1 + 4 + 2] = 'x';  // the path's first byte, no longer '/'
    badPath.insert(badPath.end(), relative.begin(), relative.end());
    std::vector<uint8_t> afterHello = Hello();
    const std::vector<uint8_t> notify =
        rac::FrameOf(rac::kNotify, 3, rac::Notify{1, int32_t{1}});  // a controller's frame
    afterHello.insert(afterHello.end(), notify.begin(), notify.end());
    // In the first two cases the length has its lowest byte first: FF FF FF 7F is 2147483647, and
    // 1 0 0 0 is 1. Each case gets its own connection, so one refusal cannot hide another.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a length over the bound", {0xFF, 0xFF, 0xFF, 0x7F, 1}},
        {"a length under the bound", {1, 0, 0, 0, 1}},
        {"no HELLO first", set},
        {"a path without a slash", badPath},
        {"a frame only the controller sends", afterHello},
        {"another protocol version", rac::FrameOf(rac::kHello, 1, rac::Hello{2, "future"})},
    };
    for (const auto& c : cases) {
        const int fd = RawConnect();
        ASSERT_GE(fd, 0);
        SendBytes(fd, c.bytes);
        EXPECT_TRUE(ClosedByPeer(fd, 3000)) << c.what;
        wire::CloseFd(fd);
    }
    // librac's connection and the controller are untouched.
    EXPECT_EQ(rac.ConnectionStatus(), 3);
    EXPECT_EQ(rac.SendInt("/io/Machine", 1), 0);
    EXPECT_TRUE(RacTestClient::WaitFor([&] { return Get("/io/Machine") == "1"; }, 3000));
    // The frame sent without a HELLO was a valid Set of /ok, so an empty answer shows that it was
    // refused before it took effect.
    EXPECT_EQ(Get("/ok"), "") << "nothing of a refused frame was stored";
}

TEST_F(RacFaults, AClientThatStopsReadingIsClosedAndHoldsUpNoOne) {
    Start();
    Connect();
    // A client that watches a parameter, then floods it without reading what comes back.
    const int fd = RawConnect();
    ASSERT_GE(fd, 0);
    // A small receive buffer fills quickly, so what this client leaves unread soon piles up on
    // racsim's side.
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    SendBytes(fd, Hello());
    SendBytes(fd, rac::FrameOf(rac::kWatch, 2, rac::Watch{"/flood", rac::ValueType::kString, 1}));
    const auto set = rac::FrameOf(rac::kSet, 3, rac::Set{"/flood", std::string(255, 'f')});
    std::vector<uint8_t> burst;
    // The text alone is 256 times 255, or 65280 bytes a burst, and racsim owes this client a
    // notification for each Set, since it watches the same parameter.
    for (int i = 0; i < 256; ++i)
        burst.insert(burst.end(), set.begin(), set.end());
    bool closed = false;
    for (int round = 0; round < 200 && !closed; ++round) {
        pollfd wait{fd, POLLOUT, 0};
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it, SIGPIPE
        // would end the whole test program.
        if (::poll(&wait, 1, 1000) <= 0 || ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL) < 0)
            closed = true;
    }
    EXPECT_TRUE(closed || ClosedByPeer(fd, 5000)) << "racsim closed the connection";
    wire::CloseFd(fd);
    // Meanwhile, and after, everyone else is served.
    EXPECT_EQ(rac.SendInt("/io/Machine", 1), 0);
    EXPECT_TRUE(RacTestClient::WaitFor([&] { return Get("/io/Machine") == "1"; }, 3000));
    EXPECT_EQ(rac.ConnectionStatus(), 3);
}

TEST(RacSimProgram, RefusesToListenOnAnAddressOtherThanLoopback) {
    testsupport::RacSimOptions options;
    options.extraArgs = {"--address", "0.0.0.0"};
    testsupport::RacSimProcess cell(options);
    EXPECT_FALSE(cell.IsRunning());
    // The exit status means something only once the process has ended. A status of 1 shows that
    // the program gave up by itself and was not killed by a signal.
    EXPECT_TRUE(cell.WaitForExit(30000));
    EXPECT_EQ(cell.ExitStatus(), 1);
}

}  // namespace

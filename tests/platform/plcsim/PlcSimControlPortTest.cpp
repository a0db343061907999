// The control port and the PVI link under bad input, and the program's roles: start-up states,
// loader and end program, shutdown.

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "PlcSimFixture.h"
#include "platform/pvi/wire/PviProtocol.h"
#include "platform/pvi/wire/WireSocket.h"
#include "platform/simtime/SimTime.h"
#include "support/WaitFor.h"

extern char** environ;

namespace {

namespace p = wire::pvi;

// Sends bytes on a fresh connection; answers what came back before the peer closed or the
// time ran out, and whether it closed.
std::pair<std::string, bool> Exchange(uint16_t port, const std::string& bytes, int waitMs) {
    std::string error;
    const int fd = wire::ConnectTcp("127.0.0.1", port, 2000, error);
    if (fd < 0)
        return {"", true};
    wire::SendAll(fd, bytes.data(), bytes.size());
    std::string reply;
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed = true;
            break;
        }
        reply.append(buffer, static_cast<size_t>(n));
    }
    wire::CloseFd(fd);
    return {reply, closed};
}

// Sends one control element on a fresh connection and answers the reply element, waited for
// generously; empty when none came.
std::string Ask(uint16_t port, const std::string& request) {
    std::string error;
    const int fd = wire::ConnectTcp("127.0.0.1", port, 5000, error);
    if (fd < 0)
        return "";
    wire::SendAll(fd, request.data(), request.size());
    std::string reply;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kGenerousRealMs);
    while (std::chrono::steady_clock::now() < deadline &&
           (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "/>") != 0)) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    wire::CloseFd(fd);
    return reply;
}

std::string Frame(const std::vector<uint8_t>& frame) {
    return std::string(frame.begin(), frame.end());
}

// A fresh PVI connection that sends HELLO: the kind of the first frame plcsim answers (HELLO_ACK
// or, refused, BYE; 0 when none came within 5 s). The connection stays open in *kept, when
// given, and is closed otherwise.
uint8_t FirstAnswerToHello(uint16_t port, int* kept = nullptr) {
    std::string error;
    const int fd = wire::ConnectTcp("127.0.0.1", port, 2000, error);
    if (fd < 0)
        return 0;
    const auto hello = p::FrameOf(p::kHello, 1, p::Hello{1, "test"});
    wire::SendAll(fd, hello.data(), hello.size());
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reply.size() < 9 && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    if (kept != nullptr)
        *kept = fd;
    else
        wire::CloseFd(fd);
    return reply.size() >= 9 ? static_cast<uint8_t>(reply[4]) : 0;
}

// What arrives until the peer closes the connection (waiting at most 10 s); false when it
// stays open.
bool ReadUntilClosed(int fd, std::string& received) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true;
        received.append(buffer, static_cast<size_t>(n));
    }
    return false;
}

int RunProgramFile(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PlcSimControlPort : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override { Start(50); }
};

TEST_F(PlcSimControlPort, MalformedElementsGetAnErrorAndTheConnectionStays) {
    EXPECT_EQ(plc->Control("<Get var=BRInfo/>").rfind("<Error=", 0), 0u);
    EXPECT_EQ(plc->Control("<Nonsense/>"), "<Error=\"unknown request Nonsense\"/>");
    EXPECT_EQ(plc->Control("<Get var=\"BRInfo\" index=\"999\"/>"),
              "<Error=\"index outside the variable\"/>");
    EXPECT_EQ(plc->Control("<Command=\"10\"/>"), "<Command=\"99\"/>") << "the same connection";
}

TEST_F(PlcSimControlPort, ARequestStatusEntryIsSetFieldByField) {
    ASSERT_EQ(plc->Control("<Set var=\"BRRequestStatus\" index=\"52\" field=\"Result\" "
                           "value=\"2\"/>"),
              "<Ok/>");
    ASSERT_EQ(plc->Control("<Set var=\"BRRequestStatus\" index=\"52\" field=\"Status\" "
                           "value=\"1\"/>"),
              "<Ok/>");
    EXPECT_EQ(Result(52), 2);
    EXPECT_EQ(Status(52), 1);
    EXPECT_EQ(plc->Control("<Set var=\"BRRequestStatus\" index=\"52\" field=\"Nummer\" "
                           "value=\"1\"/>"),
              "<Error=\"field is Status or Result\"/>");
    EXPECT_EQ(plc->Control("<Set var=\"BRRequestStatus\" index=\"256\" field=\"Result\" "
                           "value=\"1\"/>"),
              "<Error=\"index outside the variable\"/>");
}

TEST_F(PlcSimControlPort, AnOverlongRequestClosesOnlyItsConnection) {
    const auto [reply, closed] =
        Exchange(plc->ControlPort(), "<Set var=\"BRInfo\" " + std::string(5000, 'x'),
                 testsupport::kGenerousRealMs);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Ask(plc->ControlPort(), "<Command=\"10\"/>"), "<Command=\"99\"/>");
}

TEST_F(PlcSimControlPort, AnElementCanWaitForALaterProgram) {
    WriteProgram("A", "M30\n");
    ASSERT_EQ(plc->Control("<Set var=\"BRInfo\" index=\"76\" value=\"42\" when=\"program:2\"/>"),
              "<Ok/>");
    ASSERT_EQ(RunProgram("A", 2000), 3);
    EXPECT_EQ(Info(76), 0) << "not at the first program";
    ASSERT_EQ(RunProgram("A", 2000), 3);
    EXPECT_EQ(Info(76), 42) << "at the second";
}

TEST_F(PlcSimControlPort, MalformedFramesCloseTheirPviConnectionAndPlcsimGoesOn) {
    const std::vector<std::string> bad = {
        std::string("\x03\x00\x00\x00\x01\x00\x00", 7),              // length below 5
        std::string("\xff\xff\xff\x7f", 4),                          // length above 1 MiB
        Frame(wire::EncodeFrame(p::kRead, 1, {1, 0, 0, 0, 11, 0})),  // not HELLO first
        Frame(p::FrameOf(p::kHello, 1, p::Hello{1, "t"})) +
            Frame(wire::EncodeFrame(p::kCreate, 2, {7, 200, 0})),  // a text past its frame
        Frame(p::FrameOf(p::kHello, 1, p::Hello{1, "t"})) +
            Frame(wire::EncodeFrame(0x55, 2, {})),  // unknown kind
    };
    for (const std::string& bytes : bad) {
        const auto [reply, closed] = Exchange(plc->PviPort(), bytes, testsupport::kGenerousRealMs);
        EXPECT_TRUE(closed) << "closed after " << bytes.size() << " bytes";
    }
    EXPECT_EQ(client.ReadI32("BRInfo", 3), 100) << "the server's link goes on";
}

TEST_F(PlcSimControlPort, AFifthPviConnectionIsRefusedWithBye) {
    // With the test's client, four, each greeted: the fifth is counted after them.
    std::vector<int> open;
    for (int i = 0; i < 3; ++i) {
        int fd = -1;
        EXPECT_EQ(FirstAnswerToHello(plc->PviPort(), &fd), p::kHelloAck);
        open.push_back(fd);
    }
    const auto [reply, closed] = Exchange(plc->PviPort(), "", testsupport::kGenerousRealMs);
    EXPECT_TRUE(closed);
    ASSERT_GE(reply.size(), 9u);
    EXPECT_EQ(static_cast<uint8_t>(reply[4]), p::kBye);
    // A closed connection frees its slot at once.
    wire::CloseFd(open.back());
    open.pop_back();
    EXPECT_EQ(FirstAnswerToHello(plc->PviPort()), p::kHelloAck);
    for (int fd : open)
        wire::CloseFd(fd);
}

TEST_F(PlcSimControlPort, GreetedConnectionsThatFallSilentGiveTheirSlotsBack) {
    // With the test's client, four: each of the three sends HELLO and then nothing.
    std::vector<int> silent;
    for (int i = 0; i < 3; ++i) {
        int fd = -1;
        ASSERT_EQ(FirstAnswerToHello(plc->PviPort(), &fd), p::kHelloAck);
        silent.push_back(fd);
    }
    // Closed once their idle time is over (at least 10 s of real time).
    for (const int fd : silent) {
        std::string received;
        bool closed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!closed && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            char buffer[256];
            closed = ::recv(fd, buffer, sizeof buffer, 0) <= 0;
        }
        EXPECT_TRUE(closed) << "a silent greeted connection is closed";
        wire::CloseFd(fd);
    }
    EXPECT_EQ(FirstAnswerToHello(plc->PviPort()), p::kHelloAck) << "a later client comes in";
    // The library pings while it has nothing to ask: it keeps its connection.
    EXPECT_EQ(client.ReadI32("BRInfo", 3), 100) << "the server's link goes on";
}

TEST_F(PlcSimControlPort, GreetedConnectionsThatStopReadingGiveTheirSlotsBack) {
    // With the test's client, four: each of the three asks for far more than the socket buffers
    // hold (4000 reads of the 2 KiB BRRequestStatus) and reads none of the answers.
    std::vector<int> deaf;
    for (int i = 0; i < 3; ++i) {
        int fd = -1;
        ASSERT_EQ(FirstAnswerToHello(plc->PviPort(), &fd), p::kHelloAck);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // Room for every request, so that sending them never waits for plcsim.
        const int large = 1 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &large, sizeof large);
        std::string requests = Frame(p::FrameOf(
            p::kCreate, 2, p::Create{p::kObjectVariable, "@/Pvi", "CD=BRRequestStatus", "VN=256"}));
        for (uint32_t seq = 3; seq < 4003; ++seq)
            requests += Frame(p::FrameOf(p::kRead, seq, p::Read{1, p::kAccessData}));
        ASSERT_TRUE(wire::SendAll(fd, requests.data(), requests.size()));
        deaf.push_back(fd);
    }
    // Their connections end once no answer has been taken for the idle time (at least 10 s of
    // real time): plcsim closes them (answers unread, the end comes as a reset or hang-up).
    for (const int fd : deaf) {
        bool closed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!closed && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLRDHUP, 0};
            closed =
                ::poll(&wait, 1, 100) > 0 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        }
        EXPECT_TRUE(closed) << "a client that stopped reading keeps its slot";
        wire::CloseFd(fd);
    }
    EXPECT_EQ(FirstAnswerToHello(plc->PviPort()), p::kHelloAck) << "a later client comes in";
    EXPECT_EQ(client.ReadI32("BRInfo", 3), 100) << "the server's link goes on";
}

TEST_F(PlcSimControlPort, ABurstOfShortConnectionsIsNeverRefused) {
    // Each connection is closed (for sending) at once, before the next one: what plcsim
    // answered, a BYE when it refused it, is read afterwards.
    std::vector<int> burst;
    for (int i = 0; i < 300; ++i) {
        std::string error;
        // Generous: a burst fills the listener's queue, and a connection may wait its turn.
        const int fd = wire::ConnectTcp("127.0.0.1", plc->PviPort(), 10000, error);
        ASSERT_GE(fd, 0) << error;
        ::shutdown(fd, SHUT_WR);
        burst.push_back(fd);
    }
    int refused = 0;
    for (int fd : burst) {
        std::string reply;
        EXPECT_TRUE(ReadUntilClosed(fd, reply));
        refused += reply.size() >= 9 && static_cast<uint8_t>(reply[4]) == p::kBye ? 1 : 0;
        wire::CloseFd(fd);
    }
    EXPECT_EQ(refused, 0) << "of 300, with the server's link open";
    EXPECT_EQ(client.ReadI32("BRInfo", 3), 100) << "the server's link goes on";
}

// A suite registered to run in one process, without the simulators, cannot start one by mistake:
// the start fails and names the suite and the list that holds it.
TEST(SimulatorStart, IsRefusedInATestRegisteredWithoutTheSimulators) {
    const char* variable = testsupport::kWithoutSimulatorVariable;
    ASSERT_EQ(std::getenv(variable), nullptr) << "this test is registered on the simulators";
    ASSERT_EQ(::setenv(variable, "SomeLogic.*", 1), 0);
    struct Unset {
        const char* name;
        ~Unset() { ::unsetenv(name); }
    };
    {
        const Unset unset{variable};
        const testsupport::PlcSimProcess refused(testsupport::PlcSimAt(50));
        EXPECT_FALSE(refused.IsRunning());
        EXPECT_NE(refused.Failure().find("SomeLogic.*"), std::string::npos) << refused.Failure();
        EXPECT_NE(refused.Failure().find("TARVO_SUITES_WITHOUT_SIMULATOR"), std::string::npos)
            << refused.Failure();
    }
    const testsupport::PlcSimProcess started(testsupport::PlcSimAt(50));
    EXPECT_TRUE(started.IsRunning()) << started.Failure();
}

class PlcSimRoles : public testing::Test {};

TEST_F(PlcSimRoles, SilentPviConnectionsAreClosedAndKeepNoClientOut) {
    testsupport::PlcSimProcess plc(testsupport::PlcSimAt(50));
    ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
    std::vector<int> silent;
    for (int i = 0; i < 4; ++i) {
        std::string error;
        silent.push_back(wire::ConnectTcp("127.0.0.1", plc.PviPort(), 2000, error));
        ASSERT_GE(silent.back(), 0) << error;
    }
    // No HELLO within 5000 ms of PLC time (100 ms at 50 times, at least 500 ms real).
    for (int fd : silent) {
        std::string received;
        EXPECT_TRUE(ReadUntilClosed(fd, received)) << "a silent connection stays open";
        wire::CloseFd(fd);
    }
    EXPECT_EQ(FirstAnswerToHello(plc.PviPort()), p::kHelloAck);
}

TEST_F(PlcSimRoles, WithoutTestControlOnlyTheMonitorsRequestsAnswer) {
    testsupport::PlcSimOptions options = testsupport::PlcSimAt(50);
    options.testControl = false;
    testsupport::PlcSimProcess plc(options);
    ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
    EXPECT_EQ(plc.Control("<Get var=\"cnc\"/>"), "<Error=\"unknown request Get\"/>");
    EXPECT_EQ(plc.Control("<Fault kind=\"exit\"/>"), "<Error=\"unknown request Fault\"/>");
}

TEST_F(PlcSimRoles, StartUpReportsItsStatesAndStopAtHoldsOne) {
    // At a quarter of real time the three start states last 1.2 s each: the first poll comes
    // well inside them.
    testsupport::PlcSimProcess plc(testsupport::PlcSimAt(0.25));
    ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
    std::vector<std::string> seen;
    EXPECT_TRUE(testsupport::WaitForReal([&] {
        const std::string state = plc.Control("<Command=\"10\"/>");
        if (seen.empty() || seen.back() != state)
            seen.push_back(state);
        return state == "<Command=\"99\"/>";
    }));
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.front(), "<Command=\"99\"/>") << "booting, loading, starting first";
    const std::vector<std::string> order = {"<Command=\"20\"/>", "<Command=\"30\"/>",
                                            "<Command=\"40\"/>", "<Command=\"99\"/>"};
    size_t at = 0;
    for (const std::string& state : seen) {
        while (at < order.size() && order[at] != state)
            ++at;
        EXPECT_LT(at, order.size()) << state << " out of the order 20, 30, 40, 99";
    }

    testsupport::PlcSimOptions options = testsupport::PlcSimAt(50);
    options.extraArgs = {"--stop-at", "40"};
    testsupport::PlcSimProcess emulated(options);
    ASSERT_TRUE(emulated.IsRunning());
    EXPECT_TRUE(testsupport::WaitForReal(
        [&] { return emulated.Control("<Command=\"10\"/>") == "<Command=\"40\"/>"; }));
    // Held: for 3 s of the rig's time, far longer than the 900 PLC ms that would take it on to
    // 99. The rig's time waits for plcsim's task, so the task has run through that span.
    const int64_t heldUntil = simtime::NowMicros() + 3000000;
    while (simtime::NowMicros() < heldUntil) {
        simtime::SleepUntil(std::min(heldUntil, simtime::NowMicros() + 300000));
        ASSERT_EQ(emulated.Control("<Command=\"10\"/>"), "<Command=\"40\"/>");
    }
}

TEST_F(PlcSimRoles, ShutdownReportsNinetySixThenEnds) {
    // At a quarter of real time the 1000 PLC ms of 96 last 4 s: the next poll comes well inside.
    testsupport::PlcSimProcess plc(testsupport::PlcSimAt(0.25));
    ASSERT_TRUE(plc.IsRunning());
    EXPECT_EQ(plc.Control("<Shutdown/>"), "<Command=\"96\"/>");
    EXPECT_EQ(plc.Control("<Command=\"10\"/>"), "<Command=\"96\"/>");
    EXPECT_TRUE(plc.WaitForExit(testsupport::kGenerousRealMs));
    EXPECT_EQ(plc.ExitStatus(), 0);
}

TEST_F(PlcSimRoles, TheLoaderDetachesAndTheEndProgramShutsItDown) {
    const uint16_t control = testsupport::FreeLoopbackPort();
    const uint16_t pvi = testsupport::FreeLoopbackPort();
    const std::string port = "-p" + std::to_string(control);
    EXPECT_EQ(RunProgramFile({TARVO_PLCSIM_PATH, "-i0.0.0.0", port}), 1) << "loopback only";
    ASSERT_EQ(RunProgramFile({TARVO_PLCSIM_PATH, "-i127.0.0.1", port, "--pvi-port",
                              std::to_string(pvi), "--nc-dir", "loader-mnt", "--time-scale", "50"}),
              0)
        << "the loader ends once its child listens";
    // The child listens from its start; it reaches 99 once its start states have passed.
    std::string state;
    EXPECT_TRUE(testsupport::WaitForReal([&] {
        state = Ask(control, "<Command=\"10\"/>");
        return state == "<Command=\"99\"/>";
    })) << state;
    EXPECT_EQ(RunProgramFile({TARVO_PLCSIM_PATH, "--end", port}), 0);
    const bool gone = testsupport::WaitForReal(
        [&] {
            std::string error;
            const int fd = wire::ConnectTcp("127.0.0.1", control, 1000, error);
            wire::CloseFd(fd);
            return fd < 0;
        },
        testsupport::kGenerousRealMs, 50);
    EXPECT_TRUE(gone) << "the runtime ended";
    EXPECT_EQ(RunProgramFile({TARVO_PLCSIM_PATH, "--end", port}), 1) << "nothing answered";
}

}  // namespace

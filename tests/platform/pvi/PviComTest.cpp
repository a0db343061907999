// libpvicom black-box: loaded by absolute path as the server loads it, talking to plcsim.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/pvi/wire/PviProtocol.h"
#include "platform/pvi/wire/WireSocket.h"
#include "support/PlcSimProcess.h"
#include "support/PviTestClient.h"
#include "support/WaitFor.h"

// Drives the library's exported C calls and checks the result codes, answers and events that come
// back. Most tests talk to a plcsim process through the fixture; those that depend on exact event
// bytes, or on how requests are grouped into sends, talk to a small scripted server inside the
// test. The rest need no server, because they look at exports, refused calls or a link that is
// down. Requests are answered through callbacks, so the callbacks store what they get in atomics
// or under a mutex, and the test waits with a time limit before it compares. The number a request
// returns tells only whether it was accepted; its outcome comes later, in the answer's error
// field.
TARVO_SUITES_WITHOUT_SIMULATOR(PviCom);

namespace {

using testsupport::PlcSimProcess;
using testsupport::PviTestClient;

// The tests start with the link up and the object tree connected. The members' order matters: plc
// is built first, because SetUp needs its init text for the client, and destroyed last, so the
// client goes away while its server still runs.
class PviComOnPlc : public testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the bodies can use client.Cpu() and
    // the tree without checking the link again.
    void SetUp() override {
        ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
        ASSERT_TRUE(client.Loaded()) << dlerror();
        ASSERT_EQ(client.Initialize(plc.InitText()), 0);
        // 240 reports the connection and 242 the arrangement that follows it; the tree is
        // connected only after both have come.
        ASSERT_TRUE(client.WaitForEvent(240, 10000));
        ASSERT_TRUE(client.WaitForEvent(242, 10000));
        ASSERT_TRUE(client.ConnectTree());
    }
    PlcSimProcess plc{testsupport::PlcSimAt(20)};
    PviTestClient client;
};

TEST(PviCom, ExportsEveryNameAndTheUnusedOnesAnswerNotImplemented) {
    const char* kNames[] = {"PviInitialize",
                            "PviXInitialize",
                            "PviDeinitialize",
                            "PviXDeinitialize",
                            "PviSetGlobEventMsg",
                            "PviXSetGlobEventMsg",
                            "PviCreateRequest",
                            "PviXCreateRequest",
                            "PviCreateResponse",
                            "PviXCreateResponse",
                            "PviCreate",
                            "PviXCreate",
                            "PviDeleteRequest",
                            "PviXDeleteRequest",
                            "PviDeleteResponse",
                            "PviXDeleteResponse",
                            "PviDelete",
                            "PviXDelete",
                            "PviLinkRequest",
                            "PviXLinkRequest",
                            "PviLinkResponse",
                            "PviXLinkResponse",
                            "PviLink",
                            "PviXLink",
                            "PviChgLinkRequest",
                            "PviXChgLinkRequest",
                            "PviChgLinkResponse",
                            "PviXChgLinkResponse",
                            "PviChgLink",
                            "PviXChgLink",
                            "PviUnlinkRequest",
                            "PviXUnlinkRequest",
                            "PviUnlinkResponse",
                            "PviXUnlinkResponse",
                            "PviUnlink",
                            "PviXUnlink",
                            "PviUnlinkAll",
                            "PviXUnlinkAll",
                            "PviReadArgumentRequest",
                            "PviXReadArgumentRequest",
                            "PviReadRequest",
                            "PviXReadRequest",
                            "PviReadResponse",
                            "PviXReadResponse",
                            "PviRead",
                            "PviXRead",
                            "PviWriteRequest",
                            "PviXWriteRequest",
                            "PviWriteResponse",
                            "PviXWriteResponse",
                            "PviWriteResultResponse",
                            "PviXWriteResultResponse",
                            "PviWrite",
                            "PviXWrite",
                            "PviGetResponseInfo",
                            "PviXGetResponseInfo",
                            "PviGetVersion"};
    // Guards the list itself: a name dropped by mistake fails here instead of quietly going
    // unchecked.
    ASSERT_EQ(std::size(kNames), 57u);
    PviTestClient client;
    ASSERT_TRUE(client.Loaded());
    // Names that other code calls with real arguments. They are only looked up here, so of the 57
    // names 17 are checked for export alone and the other 40 are called as well.
    const std::set<std::string> used = {
        "PviInitialize",     "PviDeinitialize",  "PviSetGlobEventMsg", "PviCreateRequest",
        "PviCreateResponse", "PviDeleteRequest", "PviDeleteResponse",  "PviLinkRequest",
        "PviLinkResponse",   "PviUnlinkRequest", "PviUnlinkResponse",  "PviReadRequest",
        "PviReadResponse",   "PviRead",          "PviWriteRequest",    "PviWriteResponse",
        "PviGetResponseInfo"};
    for (const char* name : kNames) {
        void* symbol = ::dlsym(client.LibraryHandle(), name);
        ASSERT_NE(symbol, nullptr) << name << " is not exported";
        if (used.count(name) == 0) {
            // The call passes no arguments, which only works for functions that answer without
            // looking at any. A name that gets a real implementation has to move into the set
            // above.
            auto call = reinterpret_cast<int32_t (*)()>(symbol);
            EXPECT_EQ(call(), 19011) << name;
        }
    }
}

TEST(PviCom, RefusesCallsBeforeInitialisingAndMalformedInitTexts) {
    PviTestClient client;
    ASSERT_TRUE(client.Loaded());
    // Nothing has been initialised yet, so even a well-formed read request is turned down by its
    // return value; no answer follows.
    EXPECT_EQ(client.PviReadRequest(1, 11, nullptr, -3, 0), 19002);
    EXPECT_EQ(client.PviSetGlobEventMsg(240, nullptr, -3, 0), 19002);
    uint32_t link = 0;
    // Taking a response fails with a code of its own: 1 is not an answer that was ever handed out.
    // The same 12055 comes back for an answer whose response has already been taken.
    EXPECT_EQ(client.PviCreateResponse(1, &link), 12055);
    EXPECT_EQ(client.PviInitialize(30, 0, "LM=200 PT=0 IP=not.an.ip PN=20000", nullptr), 19010);
    // The text is well formed but the port is not: 70000 is above 65535, the largest TCP port. The
    // call itself refuses it, before any connection is tried.
    EXPECT_EQ(client.PviInitialize(30, 0, "LM=200 PT=0 IP=127.0.0.1 PN=70000", nullptr), 19010);
}

TEST(PviCom, AcceptsRequestsWhileTheLinkIsDownAndAnswersThemWithTheLinkError) {
    PviTestClient client;
    ASSERT_TRUE(client.Loaded());
    // The port is a free one, so nothing answers the connection attempts. Initialising still gives
    // 0, since it does not wait for the link.
    ASSERT_EQ(client.Initialize("LM=200 PT=0 IP=127.0.0.1 PN=" +
                                std::to_string(testsupport::FreeLoopbackPort())),
              0);
    // Two results have to be told apart here: result is what the request call returned, error is
    // what the answer carried when it arrived.
    const auto answer = client.Create("@/Pvi/LNINA2", 1, "CD=LNINA2", "EV=");
    EXPECT_EQ(answer.result, 0) << "accepted";
    ASSERT_TRUE(answer.arrived);
    EXPECT_EQ(answer.type, 4);
    EXPECT_EQ(answer.error, 19001);
    EXPECT_EQ(answer.data.size(), 4u) << "the error travels as four bytes of data";
    // The link never came up, so no connect event may have been reported.
    EXPECT_EQ(client.EventCount(240), 0);
    EXPECT_EQ(client.PviSetGlobEventMsg(240, nullptr, -1, 0), 19012) << "mode other than -3";
}

TEST_F(PviComOnPlc, RefusesUnknownHandlesAndAccessTypesAtOnce) {
    const uint32_t info = client.Variable("BRInfo", 256, "VT=i32");
    ASSERT_NE(info, 0u);
    // No create or link in this test hands out a handle as high as 99999, so the number stands for
    // an unknown one.
    EXPECT_EQ(client.PviReadRequest(99999, 11, nullptr, -3, 0), 19003);
    // Access types are checked against the kind of object and the direction: 12 is refused for a
    // write to this variable, while other tests read with 12 on the CPU.
    EXPECT_EQ(client.PviWriteRequest(info, 12, "x", 1, nullptr, -3, 0), 19007);
    EXPECT_EQ(client.PviReadRequest(client.Cpu(), 21, nullptr, -3, 0), 19007);
    // Handle and access type are both good here, so the mode -2 is the only thing left to refuse.
    EXPECT_EQ(client.PviReadRequest(info, 11, nullptr, -2, 0), 19012);
    // A write of the wrong length is accepted and answered with its error.
    const auto answer = client.Write(info, 11, std::vector<uint8_t>(10, 0));
    // The variable has 256 elements of 4 bytes, 1024 in all, so 10 bytes cannot match. The length
    // is judged in the answer and not by the call, hence 0 here and 19006 below.
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.error, 19006);
    // A variable of another element count, or of an unknown name, is not created.
    EXPECT_EQ(client.Variable("BRInfo", 128, "VT=i32"), 0u);
    // Variable gives 0 when the create failed, which is why the other tests check for a handle
    // other than 0 before they use it.
    EXPECT_EQ(client.Variable("BRNoSuchThing", 1, "VT=i32"), 0u);
}

// A PVI server of the test's own on loopback: it greets one client, answers its LINK and CREATE
// requests with fresh handles, and right after the create of a variable sends it the events
// given.
class FakePviServer {
public:
    // Port 0 lets the system pick a free port, which arrives in mPort for InitText. The thread is
    // started last, so Run finds the descriptor and the events already set. After a failed listen
    // Run only polls a negative descriptor, which poll ignores, until it is stopped.
    explicit FakePviServer(std::vector<wire::pvi::Event> events) : mEvents(std::move(events)) {
        std::string error;
        mListenFd = wire::ListenTcp("127.0.0.1", 0, mPort, error);
        mThread = std::thread([this] { Run(); });
    }
    // The order is needed: Run uses the listening descriptor until it ends, so it may be closed
    // only after the join. Run looks at mStop at least after every 20 ms poll, which keeps the
    // join short.
    ~FakePviServer() {
        mStop = true;
        mThread.join();
        wire::CloseFd(mListenFd);
    }
    bool Listening() const { return mListenFd >= 0; }
    std::string InitText() const { return "LM=200 PT=0 IP=127.0.0.1 PN=" + std::to_string(mPort); }

private:
    // Serves one connection from accept to close, on the server's own thread. Each receive is fed
    // to the assembler, every complete frame in it is answered, and its READ frames are counted.
    void Run() {
        namespace p = wire::pvi;
        int fd = -1;
        // Waits in slices of 20 ms and not in a blocking accept, so that a server no client ever
        // connects to can still be stopped.
        while (!mStop && fd < 0) {
            pollfd wait{mListenFd, POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0)
                fd = ::accept(mListenFd, nullptr, nullptr);
        }
        // Lives as long as the connection, because TCP keeps no frame borders: the rest of a frame
        // cut off at the end of one receive has to be there when the next one comes.
        wire::FrameAssembler assembler;
        uint32_t nextHandle = 1;
        while (!mStop && fd >= 0) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            uint8_t buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // 0 means the client closed the connection and a negative value an error; both end the
            // service, and the descriptor is closed below.
            if (n <= 0)
                break;
            assembler.Feed(buffer, static_cast<size_t>(n));
            wire::Frame frame;
            // Starts at 0 for every receive, so the count tells how many reads arrived together
            // and not how many came in total.
            int reads = 0;
            while (assembler.Next(frame) == wire::FrameAssembler::Result::kFrame) {
                reads += frame.kind == p::kRead ? 1 : 0;
                std::vector<uint8_t> out;
                if (frame.kind == p::kHello) {
                    // The reply carries the request's sequence number, as the pong and the answers
                    // below do, so that it can be matched to its request.
                    out = p::FrameOf(p::kHelloAck, frame.seq, p::HelloAck{1, "fake", 1.0});
                } else if (frame.kind == p::kPing) {
                    out = wire::EncodeFrame(p::kPong, frame.seq, {});
                } else {
                    // Everything but hello and ping ends up here, reads and writes included. They
                    // all get error 0, a new handle and no data.
                    const uint32_t handle = nextHandle++;
                    out = p::FrameOf(p::kAnswer, frame.seq, p::Answer{0, handle, {}});
                    // The first payload byte of a create tells the kind of object. The test for an
                    // empty payload must come first, or the index would reach past its end.
                    if (frame.kind == p::kCreate && !frame.payload.empty() &&
                        frame.payload[0] == p::kObjectVariable) {
                        // Taken by value on purpose: the copy gets the handle of this create,
                        // while mEvents stays as the test gave it.
                        for (p::Event event : mEvents) {
                            event.handle = handle;
                            const auto bytes = p::FrameOf(p::kEvent, 0, event);
                            // The events are appended behind the answer in the same buffer, so the
                            // client receives the new handle before the first event that refers to
                            // it.
                            out.insert(out.end(), bytes.begin(), bytes.end());
                        }
                    }
                }
                wire::SendAll(fd, out.data(), out.size());
            }
            if (reads > 0) {
                std::lock_guard<std::mutex> guard(mReadsLock);
                mReadsPerReceive.push_back(reads);
            }
        }
        if (fd >= 0)
            wire::CloseFd(fd);
    }

public:
    // How many READ frames each receive that brought any carried, in order.
    std::vector<int> ReadsPerReceive() {
        // The result is a copy made under the lock, so the caller can look at it while Run goes on
        // appending.
        std::lock_guard<std::mutex> guard(mReadsLock);
        return mReadsPerReceive;
    }

private:
    std::mutex mReadsLock;  // guards mReadsPerReceive
    std::vector<int> mReadsPerReceive;
    std::vector<wire::pvi::Event> mEvents;
    int mListenFd = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// What a caller that reads every event into a buffer of its own got.
struct EventRead {
    int32_t error = 0;
    int32_t length = 0;
    int32_t result = 0;
    std::array<uint8_t, 16> buffer{};
};
// Passed to the callback as its user value. The callback appends under the lock and signals; the
// test waits on signal until enough reads are there.
struct EventReader {
    PviTestClient* client = nullptr;
    std::mutex lock;  // guards reads
    std::condition_variable signal;
    std::vector<EventRead> reads;
};

// Asks for the length and error first and then reads the response, because reading the response
// ends the answer's life and its information would be gone.
void ReadEventIntoBuffer(uintptr_t answer, uintptr_t user) {
    auto* reader = reinterpret_cast<EventReader*>(user);
    EventRead read;
    int32_t info[5] = {};
    // 20 is the size of info in bytes, five integers of 4. Index 3 holds the error and index 4 the
    // length of the data.
    reader->client->PviGetResponseInfo(answer, nullptr, nullptr, info, 20);
    read.error = info[3];
    read.length = info[4];
    // A fill pattern shows afterwards which bytes were written: whatever is still 0xAB was left
    // alone.
    read.buffer.fill(0xAB);
    read.result = reader->client->PviReadResponse(answer, read.buffer.data(), 16);
    // Locked only now, so the lock is not held during the calls into the library.
    std::lock_guard<std::mutex> guard(reader->lock);
    reader->reads.push_back(read);
    reader->signal.notify_all();
}

// Takes the answer to the create, which the test has no use for. The events go to the other
// callback.
void Ignore(uintptr_t, uintptr_t) {}

TEST(PviCom, EventsWithoutDataReadIntoABufferCopyNothing) {
    namespace p = wire::pvi;
    // A change event with an empty blob, and an error event whose data the library drops.
    FakePviServer server({p::Event{0, p::kEventDataChanged, 0, {}},
                          p::Event{0, p::kEventError, p::kErrCpuOffline, {1, 2, 3}}});
    ASSERT_TRUE(server.Listening());
    PviTestClient client;
    ASSERT_TRUE(client.Loaded());
    ASSERT_EQ(client.Initialize(server.InitText()), 0);
    ASSERT_TRUE(client.WaitForEvent(240, 10000));
    EventReader reader;
    reader.client = &client;
    // Two callbacks are given: the first, with the reader as its user value, gets the events of
    // the new link, the second gets the answer to the create itself.
    ASSERT_EQ(client.PviCreateRequest("@/Pvi/V", 7, "CD=\"V\"", &ReadEventIntoBuffer,
                                      PVI_MODE_CALLBACK, reinterpret_cast<uintptr_t>(&reader),
                                      "EV=ed", &Ignore, PVI_MODE_CALLBACK, 0),
              0);
    std::unique_lock<std::mutex> lock(reader.lock);
    // Waiting releases the lock, so the callback can append meanwhile. The size test also covers
    // events that came before the wait began.
    ASSERT_TRUE(reader.signal.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return reader.reads.size() >= 2; }));
    // The server sends its events in the order given, so the first read belongs to the empty
    // change event and the second to the error event.
    const EventRead empty = reader.reads[0];
    EXPECT_EQ(empty.error, 0);
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(std::count(empty.buffer.begin(), empty.buffer.end(), 0xAB), 16) << "nothing copied";
    const EventRead failed = reader.reads[1];
    EXPECT_EQ(failed.error, p::kErrCpuOffline);
    EXPECT_EQ(failed.result, p::kErrCpuOffline);
    // The server sent 3 bytes with this event, yet 4 are reported: the library puts the error
    // number in place of the event's own data.
    ASSERT_EQ(failed.length, 4) << "the error travels as its data";
    int32_t carried = 0;
    std::memcpy(&carried, failed.buffer.data(), 4);
    EXPECT_EQ(carried, p::kErrCpuOffline);
    // 4 of the 16 bytes were written, so the other 12 must still hold the fill pattern.
    EXPECT_EQ(std::count(failed.buffer.begin() + 4, failed.buffer.end(), 0xAB), 12);
}

namespace held {
// Atomic because the callback raises it while the test thread polls it.
std::atomic<int> answered{0};
void Count(uintptr_t, uintptr_t) {
    ++answered;
}
}  // namespace held

// The reads of one polling pass go out in one send: a held request waits for the next one that
// is not held; one that nothing follows still goes out, with the I/O thread's next round.
TEST(PviCom, HeldRequestsGoOutWithTheNextRequestInOneSend) {
    FakePviServer server({});
    ASSERT_TRUE(server.Listening());
    PviTestClient client;
    ASSERT_TRUE(client.Loaded());
    ASSERT_EQ(client.Initialize(server.InitText()), 0);
    ASSERT_TRUE(client.WaitForEvent(240, 10000));
    const auto created = client.Create("@/Pvi/V", 7, "CD=\"V\"", "EV=e");
    ASSERT_EQ(created.error, 0);
    ASSERT_NE(created.link, 0u);
    // The counter outlives a test run, so it is set to 0 before the first request; the totals 3
    // and 4 below count from here.
    held::answered = 0;
    EXPECT_EQ(client.PviReadRequest(created.link, 11, &held::Count, PVI_MODE_CALLBACK_HELD, 0), 0);
    EXPECT_EQ(
        client.PviWriteRequest(created.link, 11, "x", 1, &held::Count, PVI_MODE_CALLBACK_HELD, 0),
        0);
    // The only one of the three that is not held. It takes the two waiting requests along.
    EXPECT_EQ(client.PviReadRequest(created.link, 11, &held::Count, PVI_MODE_CALLBACK, 0), 0);
    ASSERT_TRUE(testsupport::WaitForReal([] { return held::answered.load() == 3; }));
    ASSERT_FALSE(server.ReadsPerReceive().empty());
    // The write travels along too, but the server counts READ frames only: two reads and one write
    // give 2. Had the first read gone out alone, the first entry would be 1.
    EXPECT_EQ(server.ReadsPerReceive().front(), 2) << "the held reads came in one receive";
    EXPECT_EQ(client.PviReadRequest(created.link, 11, &held::Count, PVI_MODE_CALLBACK_HELD, 0), 0);
    EXPECT_TRUE(testsupport::WaitForReal([] { return held::answered.load() == 4; }))
        << "a held request that nothing follows";
}

namespace kept {
std::mutex lock;  // guards answers
std::vector<uintptr_t> answers;
// Only notes the answer's handle and does not take its response, so the answer stays open for the
// test to ask about after the callback has returned.
void Keep(uintptr_t answer, uintptr_t) {
    std::lock_guard<std::mutex> guard(lock);
    answers.push_back(answer);
}
}  // namespace kept

TEST_F(PviComOnPlc, AnswersCarryTheirInformationUntilTheirResponseIsTaken) {
    const uint32_t info = client.Variable("BRInfo", 256, "VT=i32");
    ASSERT_NE(info, 0u);
    {
        std::lock_guard<std::mutex> guard(kept::lock);
        // The list is global and may hold answers of an earlier run, which must not be taken for
        // the one requested next.
        kept::answers.clear();
    }
    ASSERT_EQ(client.PviReadRequest(info, 11, &kept::Keep, -3, 0), 0);
    uintptr_t answer = 0;
    ASSERT_TRUE(testsupport::WaitForReal([&] {
        std::lock_guard<std::mutex> guard(kept::lock);
        // A handle of 0 stands for no answer yet, so the wait goes on until the callback has
        // stored one.
        if (!kept::answers.empty())
            answer = kept::answers.front();
        return answer != 0;
    }));
    int32_t fields[5] = {};
    uint32_t link = 0;
    ASSERT_EQ(client.PviGetResponseInfo(answer, &link, nullptr, fields, 20), 0);
    EXPECT_EQ(fields[1], 2) << "read answer";
    EXPECT_EQ(fields[2], 11) << "access type";
    EXPECT_EQ(fields[3], 0) << "no error";
    EXPECT_EQ(fields[4], 1024) << "256 integers";
    EXPECT_EQ(link, info);
    // Still readable a second time, until the response is taken.
    ASSERT_EQ(client.PviGetResponseInfo(answer, nullptr, nullptr, fields, 20), 0);
    std::vector<uint8_t> data(1024);
    // This takes the response. The same question that was answered twice above is refused after it
    // with 12055.
    EXPECT_EQ(client.PviReadResponse(answer, data.data(), 1024), 0);
    int32_t version = 0;
    std::memcpy(&version, data.data(), 4);
    // Three numbers packed into the first integer, one byte each: 27 * 65536 + 44 * 256 + 32 =
    // 1780768.
    EXPECT_EQ(version, (27 << 16) | (44 << 8) | 32);
    EXPECT_EQ(client.PviGetResponseInfo(answer, nullptr, nullptr, fields, 20), 12055);
}

TEST_F(PviComOnPlc, SynchronousReadGivesTheVersionTexts) {
    char text[15] = {};
    ASSERT_EQ(client.PviRead(client.Cpu(), 2, nullptr, 0, text, 15), 0);
    EXPECT_STREQ(text, "plcsim 1.0");
    const uint32_t info = client.Variable("BRInfo", 256, "VT=i32");
    // Cleared because the second text is shorter: without a terminator copied along, "plcsim"
    // would still be followed by the " 1.0" of the first read.
    std::memset(text, 0, sizeof text);
    ASSERT_EQ(client.PviRead(info, 2, nullptr, 0, text, 15), 0);
    EXPECT_STREQ(text, "plcsim");
}

TEST_F(PviComOnPlc, RegisteringAnEventWhileTheLinkIsUpDeliversItOnce) {
    // Events are counted from the start of the client, so the new one is recognised by the count
    // going past this value.
    const int before = client.EventCount(240);
    ASSERT_EQ(client.Initialize(plc.InitText()), 0) << "a second initialise restarts the link";
    EXPECT_TRUE(client.WaitForEvent(240, 10000, before + 1));
    EXPECT_TRUE(client.WaitForEvent(242, 10000, 2));
}

TEST_F(PviComOnPlc, ChangeEventsComeAfterTheCreateAndOnEveryChange) {
    ASSERT_NE(client.Variable("BRErrorSync", 1, "VT=i32", true, 250), 0u);
    // Waited for before the error is raised. Otherwise the value could change before it was first
    // reported, and the event with 0 would be missing.
    ASSERT_TRUE(client.WaitForDataEvent(5000, 1)) << "the current value right after the create";
    ASSERT_EQ(plc.Control("<Error number=\"9001\" source=\"50\" text=\"x\"/>"), "<Ok/>");
    ASSERT_TRUE(client.WaitForDataEvent(5000, 2));
    const auto events = client.DataEvents();
    // -1 is neither of the expected values, so a copy that did not happen cannot pass for a 0 or a
    // 1.
    int32_t first = -1;
    int32_t second = -1;
    std::memcpy(&first, events[0].data.data(), 4);
    std::memcpy(&second, events[1].data.data(), 4);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(PviComOnPlc, DeletedObjectsAndUnlinkedHandlesAreGone) {
    const uint32_t info = client.Variable("BRInfo", 256, "VT=i32");
    ASSERT_NE(info, 0u);
    // The object is deleted by its path, not by its handle; the handle that came with its creation
    // has to stop working all the same.
    const auto deleted = client.Delete(std::string(PviTestClient::kCpuPath) + "/BRInfo");
    EXPECT_EQ(deleted.type, 5);
    EXPECT_EQ(deleted.error, 0);
    EXPECT_EQ(client.PviReadRequest(info, 11, nullptr, -3, 0), 19003);
    // Unlinking gives up the handle, and a later request on it gets the same refusal as one on a
    // deleted object.
    EXPECT_EQ(client.PviUnlinkRequest(client.Cpu(), nullptr, -3, 0), 0);
    EXPECT_EQ(client.PviReadRequest(client.Cpu(), 12, nullptr, -3, 0), 19003);
}

TEST_F(PviComOnPlc, LinkLossAnswersPendingThenDisconnectsAndHandlesSurviveTheReconnection) {
    const uint32_t info = client.Variable("BRInfo", 256, "VT=i32");
    ASSERT_NE(info, 0u);
    ASSERT_EQ(plc.Control("<Fault kind=\"link-drop\"/>"), "<Ok/>");
    ASSERT_TRUE(client.WaitForEvent(241, 10000));
    // Reconnected within the retry time: connect and arrange again.
    ASSERT_TRUE(client.WaitForEvent(240, 10000, 2));
    ASSERT_TRUE(client.WaitForEvent(242, 10000, 2));
    // Nothing is created again after the drop. The handle from before it is used as it is and must
    // bring the full 256 * 4 = 1024 bytes.
    const auto answer = client.Read(info, 11);
    EXPECT_EQ(answer.error, 0) << "the old handle works on the new link";
    EXPECT_EQ(answer.data.size(), 1024u);
}

TEST_F(PviComOnPlc, APlcThatStopsAnsweringTimesOutReadsAndDropsTheLink) {
    // A fresh answer first: the silence that drops the link counts from the last frame, and a
    // ping answered up to 2 s ago would let it end the read before the read's own time-out.
    char text[15] = {};
    ASSERT_EQ(client.PviRead(client.Cpu(), 2, nullptr, 0, text, 15), 0);
    // Silent for far longer than the 6 s that make a lost link, so that a late check still
    // finds the silence.
    ASSERT_EQ(plc.Control("<Fault kind=\"link-freeze\" ms=\"30000\"/>"), "<Ok/>");
    // Taken after the control call has returned, so that only the read's own waiting is measured.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.PviRead(client.Cpu(), 2, nullptr, 0, text, 15), 19009);
    // A lower bound only: the read must not give up early, but a busy machine may make it take
    // longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
    EXPECT_TRUE(client.WaitForEvent(241, 20000)) << "6 s without a frame is a lost link";
}

TEST_F(PviComOnPlc, AnEndedPlcIsALostLink) {
    ASSERT_EQ(plc.Control("<Fault kind=\"exit\"/>"), "<Ok/>");
    EXPECT_TRUE(client.WaitForEvent(241, 20000));
    // Requests are accepted and answered with the link error while it is down. (Asked at once:
    // the port is free now, and a plcsim of another test may take it before the next retry.)
    const auto answer = client.Read(client.Cpu(), 12);
    EXPECT_EQ(answer.result, 0);
    // The same error as for a link that never came up: a caller cannot tell the two cases apart by
    // the code.
    EXPECT_EQ(answer.error, 19001);
    // The error is the answer's data too, for a reader that reads 4 bytes.
    ASSERT_EQ(answer.data.size(), 4u);
    int32_t carried = 0;
    std::memcpy(&carried, answer.data.data(), 4);
    EXPECT_EQ(carried, 19001);
    EXPECT_TRUE(plc.WaitForExit(30000));
}

}  // namespace

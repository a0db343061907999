/*
 * Runs whole download sessions between the host link and a simulated lab host, over TCP, by
 * announcement and over a serial line. A test builds the simulator with Host(), sets its faults,
 * starts it with StartHost(), which also applies the settings, and then starts the link.
 * RequestJob only begins the session, so WaitForOutcome waits for a final status code. After that
 * the test compares the queue, the statuses, the reports and what the host received. WaitIdle
 * comes before checks on things the session may still write after its final status.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "Comm/DCS/DcsLinkTestSupport.h"
#include "support/WaitFor.h"

// POSIX leaves it to the program to declare environ; the serial test passes it on to socat.
extern char** environ;

using namespace dcstest;

namespace {

bool Contains(const std::string& text, const std::string& fragment) {
    return text.find(fragment) != std::string::npos;
}

}  // namespace

class DcsSession : public DcsLinkTest {
protected:
    // A simulated host the link connects to (the connecting way).
    labhost::LabHost& Host(labhost::Mode mode = labhost::Mode::TcpListen, int port = 0) {
        // The options are copied from the members here, so a test must fill mSerialHostSide or
        // mHostJobsFolder before it calls Host(). Job 123 is served by each simulator built this
        // way.
        labhost::Options options;
        options.HostMode = mode;
        options.Port = port;
        options.SerialDevice = mSerialHostSide;
        options.JobsFolder = mHostJobsFolder;
        mHost = std::make_unique<labhost::LabHost>(options);
        mHost->AddJob("123", SmallJobLines());
        return *mHost;
    }
    void StartHost() {
        ASSERT_TRUE(mHost->Start());
        // With port 0 in the options the real port is known only after the start, so it is passed
        // to the link's settings here. A reported port of 0 leaves the setting as it was.
        if (mHost->GetPort() != 0)
            mSettings.RemoteDevicePort = mHost->GetPort();
        Apply();
    }
    void TearDown() override {
        // The link goes first, so that its worker is no longer in a session when the host stops.
        mLink.reset();
        if (mHost)
            mHost->Stop();
        DcsLinkTest::TearDown();
    }
    std::vector<std::string> HostReceived() { return mHost->Received(); }

    std::unique_ptr<labhost::LabHost> mHost;
    // Path of the host's end of the serial line; empty in the TCP tests.
    std::string mSerialHostSide;
    std::string mHostJobsFolder;
};

TEST_F(DcsSession, ConnectingToTheHostFetchesAJob) {
    Host();
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("000123", 42, false), 1);
    ASSERT_EQ(WaitForOutcome(), 4);
    auto record = mContext.Queue().PopFront();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Job.value, "123");
    EXPECT_EQ(record->Right.Radii, std::vector<double>(4, 2828));
    // Leading zeros stripped; the request carried the identity.
    const std::vector<std::string> received = HostReceived();
    // One received record means that the request was acknowledged at its first send.
    ASSERT_EQ(received.size(), 1U);
    EXPECT_TRUE(Contains(received[0], "REQ=EDG\r\nJOB=\"123\"\r\nDEV=EDG\r\n"));
    EXPECT_EQ(mReceiver.Codes().front(), 0);
    ASSERT_TRUE(Link().WaitIdle(60000));  // the session's last log line follows its status
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "*** DCS Download Session Start ("));
    EXPECT_TRUE(Contains(log, ">>RX Packet Data "));
    EXPECT_TRUE(Contains(log, "*** DCS Download Session End ***"));
}

TEST_F(DcsSession, LostConnectionIsMadeAgainByTheNextRequest) {
    // The host hangs up after its first reply, so the second request finds the connection gone and
    // has to make it again.
    Host().GetFaults().CloseAfterReplies = 1;
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    ASSERT_EQ(WaitForOutcome(), 4);
    ASSERT_TRUE(Link().WaitIdle(60000));
    // WaitForOutcome looks through all codes received so far, so the 4 of the first session would
    // end the second wait at once.
    mReceiver.Clear();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    EXPECT_EQ(mHost->ConnectionsAccepted(), 2);
    EXPECT_EQ(mContext.Queue().Count(), 2U);
}

TEST_F(DcsSession, ListeningForTheHostFetchesAJob) {
    mSettings.HostConnection = 1;
    // The port is chosen beforehand because both sides need it: the link listens there and the
    // simulator is told to connect to it.
    mSettings.HostDevicePort = FreePort();
    // This host serves its jobs from a folder of record files.
    std::filesystem::create_directories(mDir / "host");
    // The file holds no JOB line; the job number 9001 stands in the file name.
    testsupport::WriteFile(mDir / "host/9001.dcs", "FRAM=From folder\r\nEYESIZ=44\r\n");
    mHostJobsFolder = mDir / "host";
    Host(labhost::Mode::TcpConnect, static_cast<int>(mSettings.HostDevicePort));
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("9001", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    DCSInStruct record;
    ASSERT_TRUE(mContext.Queue().CopyBack(record));
    EXPECT_EQ(record.FRAM.value, "From folder");
}

TEST_F(DcsSession, AnnouncingFetchesAJobAfterAutoInitialisation) {
    // The announcement over loopback, on free ports below the kernel's own range: the real
    // accept port (50010) lies inside it, where a server of another program may listen.
    mSettings.HostConnection = 0;
    mSettings.HostInitLevel = 0;
    // The announcement is a datagram and the host's connection a stream, so each port is tested
    // for being free with its own socket type.
    const int announcePort = FreePort(SOCK_DGRAM);
    const int acceptPort = FreePort();
    Host(labhost::Mode::Announce, announcePort);
    StartHost();
    Link().SetAnnouncePorts(announcePort, acceptPort);
    Link().SetOwnAddresses([] { return std::vector<DcsOwnAddress>{{"127.0.0.1", "255.0.0.0"}}; });
    Link().StartHostLink("192.168.100.10");
    const std::vector<std::string> announcements = mHost->Announcements();
    ASSERT_EQ(announcements.size(), 1U);
    EXPECT_TRUE(Contains(announcements[0],
                         "REQ=CON\r\nIP=127.0.0.1\r\nPORT=" + std::to_string(acceptPort) + "\r\n"));
    EXPECT_TRUE(DcsCheckRecordCrc(announcements[0]));
    // The link initialised itself at once: it holds the host's request number.
    EXPECT_EQ(Link().GetRequestNumber(), 4711);
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    const std::vector<std::string> received = HostReceived();
    // The three records are the opening of the initialisation, the link's answer with its
    // definition block, and the job request. The last names the link by number 4711 alone, without
    // the DEV, VEN and MODEL lines.
    ASSERT_EQ(received.size(), 3U);
    EXPECT_TRUE(Contains(received[0], "REQ=INI\r\n"));
    EXPECT_TRUE(Contains(received[1], "ANS=INI\r\n"));
    EXPECT_TRUE(Contains(received[1], "DEF=CORVAN\r\nD=BCOCIN;"));
    EXPECT_TRUE(Contains(received[2], "\x1cREQ=4711\r\nJOB=\"123\"\r\n\x1e"));
}

TEST_F(DcsSession, AutoInitialisationRunsBeforeTheFirstNumberedRequest) {
    mSettings.HostInitLevel = 0;
    Host().GetFaults().InitStatus = 14;  // the host wants no definition block
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    const std::vector<std::string> received = HostReceived();
    // There are three records as in a full initialisation, but the second goes out without the
    // definition block. The number the host gave is still used for the job.
    ASSERT_EQ(received.size(), 3U);
    EXPECT_FALSE(Contains(received[1], "DEF=CORVAN"));
    EXPECT_TRUE(Contains(received[2], "REQ=4711"));
}

TEST_F(DcsSession, InitialisationWithoutARequestNumberEndsTheRequest) {
    mSettings.HostInitLevel = 0;
    // The host takes the definition block but gives no request number, so a numbered job request
    // cannot be built.
    Host().GetFaults().DefinitionWithoutNumber = true;
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 10);
    ASSERT_TRUE(Link().WaitIdle(60000));
    // REQ=INI and the definition block, and no endless repeat of both.
    EXPECT_EQ(HostReceived().size(), 2U);
    EXPECT_EQ(Link().GetRequestNumber(), 0);
}

TEST_F(DcsSession, HostRefusingInitialisationLeavesIdentityRequests) {
    mSettings.HostInitLevel = 1;
    Host().GetFaults().InitStatus = 3;
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    // Once the initialisation is refused the link falls back to mode 2, in which a request carries
    // the full identity, and the job still arrives in the same session.
    EXPECT_EQ(Link().GetLinkMode(), 2);
    EXPECT_TRUE(Contains(HostReceived().back(), "REQ=EDG"));
}

TEST_F(DcsSession, HostAskingForInitialisationGetsItAndTheJobIsAskedAgain) {
    Host().GetFaults().StatusFiveOnce = 1;
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    const std::vector<std::string> received = HostReceived();
    // The job request, REQ=INI, the link's answer to the initialisation, and the job request
    // again.
    ASSERT_EQ(received.size(), 4U);
    EXPECT_TRUE(Contains(received[1], "REQ=INI"));
    EXPECT_TRUE(Contains(received[3], "JOB=\"123\""));
}

TEST_F(DcsSession, FaultsOfTheHostEndAsTheJobScreenExpects) {
    // A request is sent up to four times and a session makes up to two requests. Four NAKs
    // therefore use up the first request and the fifth record succeeds, while eight NAKs end the
    // session with outcome 9 and eight ignored records end it with 8. Damaged replies are counted
    // on the other side: after two bad CRCs the host has received one record and sent three
    // replies.
    struct Case {
        const char* name;
        std::function<void(labhost::Faults&)> inject;
        int outcome;
        size_t records;  // records the host received
        int replies;     // replies the host sent (-1: not checked)
    } cases[] = {
        {"NAK four times: restart, second request", [](labhost::Faults& f) { f.NakRecords = 4; }, 4,
         5, 1},
        {"acknowledged at the third send", [](labhost::Faults& f) { f.NakRecords = 2; }, 4, 3, 1},
        {"pause below the gap limit", [](labhost::Faults& f) { f.PauseMs = 1000; }, 4, 1, 1},
        {"NAK eight times", [](labhost::Faults& f) { f.NakRecords = 8; }, 9, 8, 0},
        {"never acknowledged", [](labhost::Faults& f) { f.IgnoreRecords = 8; }, 8, 8, 0},
        {"bad CRC twice", [](labhost::Faults& f) { f.BadCrcReplies = 2; }, 4, 1, 3},
        {"bad CRC four times", [](labhost::Faults& f) { f.BadCrcReplies = 4; }, 10, 1, -1},
        {"missing CRC line", [](labhost::Faults& f) { f.MissingCrcReplies = 1; }, 4, 1, 2},
        {"stray bytes before FS", [](labhost::Faults& f) { f.StrayBeforeFs = "xy\r\n"; }, 4, 1, 1},
        {"pause beyond the gap limit", [](labhost::Faults& f) { f.PauseMs = 6000; }, 4, 1, 2},
        {"acknowledged but never answered", [](labhost::Faults& f) { f.NoReply = true; }, 10, 1, 0},
        {"answered within the wait", [](labhost::Faults& f) { f.ReplyDelayMs["123"] = 3000; }, 4, 1,
         1},
        {"answered later than the wait",
         [](labhost::Faults& f) { f.ReplyDelayMs["123"] = 2 * DcsHostLink::kFrameStartWaitMs; }, 10,
         1, -1},
        {"wrong answer", [](labhost::Faults& f) { f.WrongAnswer = true; }, 10, 1, 1},
        {"unknown job", [](labhost::Faults& f) { f.JobStatus = 2; }, 10, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so codes and records of the previous case must go, and the
        // old link before its host. The faults are set on the new host before it starts.
        mReceiver.Clear();
        mContext.Queue().Clear();
        mLink.reset();
        if (mHost)
            mHost->Stop();
        c.inject(Host().GetFaults());
        StartHost();
        Link().StartHostLink();
        ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
        EXPECT_EQ(WaitForOutcome(), c.outcome);
        // The outcome can arrive while the session is still finishing, so the counts below are
        // read once the link is idle.
        Link().WaitIdle(60000);
        const std::vector<std::string> received = HostReceived();
        EXPECT_EQ(received.size(), c.records) << testing::PrintToString(received) << " over "
                                              << mHost->ConnectionsAccepted() << " connections";
        if (c.replies >= 0) {
            EXPECT_EQ(mHost->RepliesSent(), c.replies);
        }
        if (c.outcome == 4) {
            EXPECT_EQ(mContext.Queue().Count(), 1U);
        }
        // An answer of the wrong kind must also show status 2 on the way to outcome 10.
        if (std::string(c.name) == "wrong answer") {
            EXPECT_TRUE(mReceiver.Has(2));
        }
    }
}

TEST_F(DcsSession, RecordLargerThanTheBufferIsRefused) {
    std::string lines;
    // Each line is 76 bytes long: 4 for "REM=", 70 for the filling and 2 for CR LF. The loop stops
    // once the lines alone reach kDcsRecordSize, so the framing and the CRC come on top.
    while (lines.size() < kDcsRecordSize)
        lines += "REM=" + std::string(70, 'x') + "\r\n";
    Host().AddJob("big", lines);
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("big", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 10);
    EXPECT_TRUE(mContext.Queue().IsEmpty());
}

TEST_F(DcsSession, LinkDestroyedDuringASessionStopsItsWorker) {
    // The fixture runs the clock at ten times its speed; at 1 the worker's wait is long enough to
    // be caught in the middle.
    NUtils::NClock::SetSpeed(1);
    Host().GetFaults().NoReply = true;
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    // Once the host has the request, which it never answers, the worker waits up to 12 s for
    // the reply.
    ASSERT_TRUE(testsupport::WaitForReal([&] { return !HostReceived().empty(); }));
    // On a clock a hundred times slower that wait lasts 20 minutes and one poll step of it 0.2 s:
    // the link goes within the generous bound only when its end stops the worker's wait.
    NUtils::NClock::SetSpeed(0.01);
    std::atomic<bool> gone{false};
    // The link is destroyed on a thread of its own, so the test can time it instead of hanging in
    // the destructor.
    std::thread destroyer([&] {
        mLink.reset();
        gone = true;
    });
    const bool stopped = testsupport::WaitForReal([&] { return gone.load(); });
    // The normal speed has to return before the join: if the worker was not stopped, the join then
    // lasts seconds and not 20 minutes.
    NUtils::NClock::SetSpeed(1);
    destroyer.join();
    EXPECT_TRUE(stopped) << "the end of the link stops its worker's wait";
}

TEST_F(DcsSession, HostRefusalShowsItsTextAndReportsTheJob) {
    Host().GetFaults().RefusalText = "Frame not traced";
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 10);
    std::string text;
    // The host's words travel in the status with code 3, which comes among others before the final
    // one.
    for (const DcsHostStatus& s : mReceiver.Statuses())
        if (s.Code == 3)
            text = s.Text;
    EXPECT_EQ(text, "Frame not traced");
    ASSERT_EQ(mReporter.Reports().size(), 1U);
    // The report puts the job number in front of the host's text, so the operator sees which job
    // was refused.
    EXPECT_EQ(mReporter.Reports()[0].Text, "123 (Frame not traced)");
}

TEST_F(DcsSession, BinaryTraceIsDecodedAndLoggedAsBytes) {
    // Format 3: 1000, +127, -127, then CR as an escaped absolute low byte.
    std::string data = "\xE8\x03\x7F\x81\x80\x1B\x8D\x05";
    Host().AddJob("77", "TRCFMT=3;5;E;R;F\r\nR=" + data + "\r\nEYESIZ=50\r\n");
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("77", 0, false), 1);
    ASSERT_EQ(WaitForOutcome(), 4);
    DCSInStruct record;
    ASSERT_TRUE(mContext.Queue().CopyBack(record));
    // E8 03 is the low byte first, 0x03E8 = 1000. 7F adds 127 to give 1127, and 81 is -127 and
    // leads back to 1000. 80 announces another absolute value: 1B 8D stands for the low byte 0D,
    // sent with its high bit set, and 05 is the high byte, which gives 0x050D = 1293.
    EXPECT_EQ(record.Right.Radii, (std::vector<double>{1000, 1127, 1000, 0x050D}));
    // The length counts the bytes as they travelled, with the escape bytes included.
    EXPECT_EQ(record.Right.BinaryTraceLength, 8);
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "DCS: R=E8 03 7F 81 80 1B 8D 05 \n")) << log;
    EXPECT_TRUE(Contains(log, "***Begin ASCII Trace Data***"));
    // The decoded radii are also logged as text, where 0x050D appears as 1293.
    EXPECT_TRUE(Contains(log, "DCS: REM: 1000;1127;1000;1293\n"));
}

TEST_F(DcsSession, GsByteOfBinaryDataEndingAReadIsNotTakenForTheRecordsEnd) {
    // Format 3: 1000, then +29 (the byte 0x1D, which travels unescaped), then +5.
    labhost::LabHost& host = Host();
    host.AddJob("78",
                "TRCFMT=3;3;E;R;F\r\nR=" + std::string("\xE8\x03\x1D\x05") + "\r\nEYESIZ=50\r\n");
    // The byte 0x1D also ends a record. The pause right after it makes a read stop there, as it
    // would at a true end, and 1000 ms stay below the gap limit, so the rest must still be taken
    // as part of the same record.
    host.GetFaults().PauseAfterDataGs = true;
    host.GetFaults().PauseMs = 1000;
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("78", 0, false), 1);
    ASSERT_EQ(WaitForOutcome(), 4);
    // Read whole the first time: no NAK, no repeat.
    EXPECT_EQ(mHost->RepliesSent(), 1);
    DCSInStruct record;
    ASSERT_TRUE(mContext.Queue().CopyBack(record));
    // The second byte pair is two steps, not one value: 1000 + 29 = 1029, then 1029 + 5 = 1034.
    EXPECT_EQ(record.Right.Radii, (std::vector<double>{1000, 1029, 1034}));
}

TEST_F(DcsSession, ConnectionFromAnAddressOtherThanTheHostsIsRefused) {
    mSettings.HostConnection = 1;
    mSettings.HostDevicePort = FreePort();
    mSettings.HostAllowedAddress = "10.1.2.3";
    Host(labhost::Mode::TcpConnect, static_cast<int>(mSettings.HostDevicePort));
    StartHost();
    Link().StartHostLink();
    // No job is requested, so there is no outcome to wait for; the log is polled until the refusal
    // shows up.
    EXPECT_TRUE(testsupport::WaitForReal([&] {
        return Contains(LogText(), "Refused host connection from 127.0.0.1");
    })) << LogText();
    EXPECT_TRUE(HostReceived().empty());
}

TEST_F(DcsSession, SerialLinkOverAPtyPair) {
    const std::string device = mDir / "device";
    mSerialHostSide = mDir / "host";
    // socat creates two pseudo-terminals joined to each other and puts a link to each at these
    // paths: one for the program, one for the simulator.
    const std::string a = "pty,raw,echo=0,link=" + device;
    const std::string b = "pty,raw,echo=0,link=" + mSerialHostSide;
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    pid_t socat = 0;
    if (posix_spawnp(&socat, "socat", nullptr, nullptr, argv, environ) != 0)
        GTEST_SKIP() << "socat not available";
    // socat needs a moment to create the links. The loop waits for both, for about 2 s at most
    // (200 steps of 10 ms).
    for (int i = 0;
         i < 200 && !(std::filesystem::exists(device) && std::filesystem::exists(mSerialHostSide));
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mSettings.HostPort = 1;
    mSettings.HostSerialDevice1 = device;
    // The simulator copies the path of its end when it is built, so mSerialHostSide was set
    // before. One NAK makes the link send its request twice, hence the two records below.
    Host(labhost::Mode::Serial).GetFaults().NakRecords = 1;
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    EXPECT_EQ(HostReceived().size(), 2U);
    DCSInStruct record;
    ASSERT_TRUE(mContext.Queue().CopyBack(record));
    EXPECT_EQ(record.EYESIZ.value, 48);
    // Both ends are given up before socat is stopped, and waitpid collects the ended child so that
    // it does not stay behind as a zombie.
    mLink.reset();
    mHost->Stop();
    kill(socat, SIGTERM);
    waitpid(socat, nullptr, 0);
}

// A reply the link cannot take says why: for another job than the one asked (compared as the
// request named it), a record refused at a label, a connection the host closed half-way. Nothing
// is queued, the operator reads the job and the cause (message 1014) once, and the final status
// tells the screen that the operator has been told, with the same words for the loaders' log.
TEST_F(DcsSession, ARefusedReplyNamesTheJobAndWhyAndQueuesNothing) {
    struct Case {
        const char* name;
        std::function<void(labhost::LabHost&)> fault;
        const char* asked;
        const char* told;
        const char* logged;
    } cases[] = {
        {"another job", [](labhost::LabHost& host) { host.GetFaults().AnswerAsJob = "3611"; },
         "9008", "9008 (the host answered with job 3611)",
         "Reply refused: it is for job 3611, job 9008 was asked"},
        {"junk lines",
         [](labhost::LabHost& host) { host.AddJob("5150", "TRCFMT=1;abc;E;R;F\r\nR=zz;;-\r\n"); },
         "5150", "5150 (record refused at label TRCFMT)", "Record refused at label TRCFMT (18)"},
        {"closed half-way",
         [](labhost::LabHost& host) { host.GetFaults().CloseInsideReply = true; }, "123",
         "123 (the host closed the connection)", "The host closed the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLink.reset();
        if (mHost)
            mHost->Stop();
        mReceiver.Clear();
        // The fault is set on a fresh host, before the start. The jobs added next are served in
        // all three cases, so in the first one the reply for 3611 is a good record that is refused
        // for its number alone.
        c.fault(Host());
        mHost->AddJob("3611", SmallJobLines());
        mHost->AddJob("9008", SmallJobLines());
        StartHost();
        Link().StartHostLink();
        // The reporter is not cleared between the cases, so exactly one new report is expected on
        // top of this count.
        const size_t reportsBefore = mReporter.Reports().size();
        ASSERT_EQ(Link().RequestJob(c.asked, 0, false), 1);
        EXPECT_EQ(WaitForOutcome(), 10);
        // The last status and the log are read below, so the session must have come to its end.
        ASSERT_TRUE(Link().WaitIdle(60000));
        EXPECT_EQ(mContext.Queue().Count(), 0U);
        const std::vector<Report> reports = mReporter.Reports();
        ASSERT_EQ(reports.size(), reportsBefore + 1);
        EXPECT_EQ(reports.back().Number, 1014);
        EXPECT_EQ(reports.back().Text, c.told);
        const DcsHostStatus last = mReceiver.Statuses().back();
        EXPECT_EQ(last.Code, 10);
        EXPECT_EQ(last.Value, kDcsNoJobRefusedByHost) << "no \"no data received\" after it";
        EXPECT_EQ(last.Text, c.told);
        EXPECT_TRUE(Contains(LogText(), c.logged)) << c.logged;
    }
}

// The answer's job number is read as the request wrote the asked one: with the leading zeros
// stripped from the request, an answer that keeps them names the same job.
TEST_F(DcsSession, AnAnswerWithTheLeadingZerosTheRequestStrippedIsTaken) {
    mSettings.StripLeadingZeros = 1;
    // The asked 0123 goes out as 123, and the host answers as 000123. Stripped in the same way,
    // that is 123 too, so the record is taken and nothing is reported.
    Host().GetFaults().AnswerAsJob = "000123";
    mHost->AddJob("000123", SmallJobLines());
    StartHost();
    Link().StartHostLink();
    ASSERT_EQ(Link().RequestJob("0123", 0, false), 1);
    EXPECT_EQ(WaitForOutcome(), 4);
    EXPECT_EQ(mContext.Queue().Count(), 1U);
    EXPECT_TRUE(mReporter.Reports().empty());
}

// The host's faults of one job touch that job alone, at every request for it: a reply naming
// another job, a reply broken off half-way; the host's other jobs come as they are, on a
// connection made again after the hang-up.
TEST_F(DcsSession, FaultsOfOneJobLeaveTheHostsOtherJobsAlone) {
    labhost::Faults& faults = Host().GetFaults();
    // These faults are kept by job number, unlike the plain AnswerAsJob and CloseInsideReply,
    // which are not tied to a job.
    faults.AnswerAsJobFor["9008"] = "3611";
    faults.CloseInsideReplyFor.insert("5150");
    for (const char* job : {"3611", "9008", "5150"})
        mHost->AddJob(job, SmallJobLines());
    StartHost();
    Link().StartHostLink();
    // 5150 is asked twice in a row to show that its fault is not used up by the first request. The
    // plain jobs at both ends must come through untouched.
    const struct {
        const char* asked;
        int outcome;
        const char* told;
    } requests[] = {
        {"123", 4, ""},
        {"9008", 10, "9008 (the host answered with job 3611)"},
        {"5150", 10, "5150 (the host closed the connection)"},
        {"5150", 10, "5150 (the host closed the connection)"},
        {"3611", 4, ""},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.asked);
        // The old codes would satisfy the next wait at once, and an old record would spoil the
        // count for a refused job.
        mReceiver.Clear();
        mContext.Queue().Clear();
        ASSERT_EQ(Link().RequestJob(request.asked, 0, false), 1);
        EXPECT_EQ(WaitForOutcome(), request.outcome);
        ASSERT_TRUE(Link().WaitIdle(60000));
        EXPECT_EQ(mContext.Queue().Count(), request.outcome == 4 ? 1U : 0U);
        if (request.outcome != 4) {
            EXPECT_EQ(mReceiver.Statuses().back().Text, request.told);
        }
    }
    // The first connection carries 123, 9008 and the first 5150, which breaks it. The second 5150
    // opens and breaks another, and 3611 opens the third. A refused answer for the wrong job
    // leaves the connection in use.
    EXPECT_EQ(mHost->ConnectionsAccepted(), 3);
}

#pragma once
// A lab host of our own for testing the host link: it speaks the host records with CRC-16 and
// ACK/NAK over TCP (listening, connecting to the device, or answering the device's UDP
// announcement by connecting back) or over a serial device (one end of a pty pair), serves
// jobs from a folder of record files, answers the auto-initialisation, and injects faults.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace NUtils {
class NPacer;
}

namespace labhost {

enum class Mode {
    TcpListen,   // the device connects to us
    TcpConnect,  // we connect to the device's listening port
    Announce,    // we wait for the device's UDP announcement and connect back
    Serial,      // we open a serial device
};

struct Faults {
    int IgnoreRecords = 0;          // first n records get no answer at all
    int NakRecords = 0;             // next n records are answered NAK
    int BadCrcReplies = 0;          // first n replies carry a wrong CRC
    int MissingCrcReplies = 0;      // first n replies carry no CRC line
    std::string StrayBeforeFs;      // bytes sent before every reply's FS
    uint32_t PauseMs = 0;           // pause (program clock) in the middle of the first reply
    bool PauseAfterDataGs = false;  // the pause falls right after the first GS byte of the data
    bool WrongAnswer = false;       // job replies carry a wrong ANS
    std::string RefusalText;        // job replies are "STATUS=1;" with this text
    int JobStatus = 0;              // STATUS of job replies
    int StatusFiveOnce = 0;         // the first n job replies are STATUS=5
    int InitStatus = 0;             // STATUS of the answer to REQ=INI
    bool DefinitionWithoutNumber = false;  // the answer to the definition block has no number
    bool NoReply = false;                  // job requests are acknowledged but never answered
    int CloseAfterReplies = 0;      // the connection is dropped once this many replies are taken
    bool CloseInsideReply = false;  // the first job reply breaks off half-way: the host hangs up
    std::string AnswerAsJob;        // job replies name this job and carry its lines instead
    // The reply to a request for the job (as asked) waits this long (program clock) after the
    // request's ACK before it goes out: within the device's wait, or later than it.
    std::map<std::string, uint32_t> ReplyDelayMs;
    // Faults of one job each (as asked), the other jobs served as they are: the reply names the
    // other job given and carries its lines; every reply breaks off half-way and the host hangs
    // up.
    std::map<std::string, std::string> AnswerAsJobFor;
    std::set<std::string> CloseInsideReplyFor;
};

struct Options {
    Mode HostMode = Mode::TcpListen;
    int Port = 0;  // TcpListen: 0 picks a free port; TcpConnect: the device's port;
                   // Announce: the UDP port listened on
    std::string SerialDevice;
    std::string JobsFolder;  // files "<job>.dcs" holding the job's label lines
    int32_t RequestNumber = 4711;
    // TCP: talk only to a peer in this process (the link a test runs beside the host). Tests run
    // side by side, and a client of another test that still aims at a port its own server has
    // given up (and the kernel has since given this host) is turned away instead of taking the
    // host's one conversation. Off for the stand-alone program.
    bool PeersInThisProcessOnly = true;
};

class LabHost {
public:
    explicit LabHost(Options options);
    ~LabHost();

    LabHost(const LabHost&) = delete;
    LabHost& operator=(const LabHost&) = delete;

    bool Start();
    void Stop();

    // TcpListen: the port the host listens on.
    int GetPort() const { return mPort.load(); }
    void AddJob(const std::string& job, const std::string& lines);
    Faults& GetFaults() { return mFaults; }  // set before the device talks

    // Every record received, as received (FS … GS).
    std::vector<std::string> Received() const;
    // Announcements received over UDP.
    std::vector<std::string> Announcements() const;
    int ConnectionsAccepted() const { return mConnections.load(); }
    // Connections turned away because their peer was not in this process.
    int ConnectionsRefused() const { return mRefused.load(); }
    // Replies sent (counted as each starts to go out), repeats after a NAK included.
    int RepliesSent() const { return mRepliesSent.load(); }

private:
    void Run();
    bool Connect();
    // Keeps a new TCP connection when its peer may talk to this host; closes it otherwise.
    bool Keep(int fd);
    void Converse();
    void Handle(const std::string& record);
    void SendReply(const std::string& lines);
    bool SendAll(const std::string& bytes);
    // Waits up to one poll period (program clock) for the descriptor to become readable.
    bool WaitReadable(int fd);
    // Waits the given program milliseconds in poll periods.
    void Pause(uint32_t milliseconds);
    int ReadSome(char* buffer, int size);
    std::string JobLines(const std::string& job) const;

    Options mOptions;
    Faults mFaults;
    std::atomic<bool> mRunning{false};
    std::atomic<int> mPort{0};
    std::atomic<int> mConnections{0};
    std::atomic<int> mRefused{0};
    int mListener = -1;
    int mUdp = -1;
    int mFd = -1;  // the connection or serial device
    std::thread mThread;
    NUtils::NPacer* mPacer = nullptr;  // the host thread's, while it runs
    std::string mInput;                // bytes received, not yet handled (host thread only)
    std::atomic<int> mRepliesSent{0};

    // guards mJobs, mReceived, mAnnouncements
    mutable std::mutex mLock;
    std::map<std::string, std::string> mJobs;
    std::vector<std::string> mReceived;
    std::vector<std::string> mAnnouncements;
};

// FS, lines, RS, the CRC line, GS.
std::string Frame(const std::string& lines);

}  // namespace labhost

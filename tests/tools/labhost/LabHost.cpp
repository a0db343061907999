/*
 * Runs a scripted host on a thread of its own, which waits for a connection, cuts the incoming
 * bytes into records and answers them with ACK or NAK and a framed reply. Start opens the
 * listening or UDP socket and then the thread; Run alternates between Connect, which fills mFd,
 * and Converse, which feeds Handle and SendReply until the link ends. The waits of the thread go
 * through WaitReadable and Pause, so Stop can end them by clearing mRunning. The job table and the
 * two logs are shared with the caller's threads under mLock, while the descriptors are left alone
 * by Stop until the thread has been joined.
 */
#include "tools/labhost/LabHost.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "src/utils/core/NClock.h"

namespace labhost {

namespace {

// The host's thread looks at its connection every poll period of the program clock. In a test
// rig with one simulated time it paces the rig: the time holds while the thread comes back from
// a period's wait later than the allowance, so a host that a loaded machine kept from running
// never answers "late" on the device's clock.
constexpr uint32_t kPollMs = 50;
constexpr uint32_t kPollAllowanceMs = 100;

// The leading FS is swapped for a newline, so the first label is found like the later ones: FS
// "REQ=INI\r\n" becomes "\nREQ=INI\r\n", the key "\nREQ=" matches at 0, and the text from 5 up to
// the CR is "INI". A missing label and an empty value both give an empty string. The record must
// hold at least one byte, because substr(1) throws on an empty one.
std::string ValueOf(const std::string& record, const std::string& label) {
    const std::string key = "\n" + label + "=";
    std::string text = "\n" + record.substr(1);
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    const size_t end = text.find_first_of("\r\n\x1e", start);
    return text.substr(start, end - start);
}

// Tells a label with an empty value from an absent one, which ValueOf cannot.
bool HasLabel(const std::string& record, const std::string& label) {
    return ("\n" + record.substr(1)).find("\n" + label + "=") != std::string::npos;
}

// Whether the peer of a TCP connection is a socket of this process: one bound to the peer's
// address, or a listener on the peer's port (a connection the peer has not accepted yet). The
// kernel's table of TCP sockets names the candidates' inodes, and this process's descriptor links
// name its sockets' inodes; no other thread's descriptor is touched.
bool PeerInThisProcess(int fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET)
        return false;
    std::vector<std::string> candidates;
    std::ifstream table("/proc/self/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        unsigned address = 0;
        unsigned port = 0;
        // Stays 0 for a connection its process has not accepted yet, so such an entry is skipped
        // and the listener on the same port has to stand for it.
        unsigned long inode = 0;
        // "sl local rem st tx:rx tr:when retrnsmt uid timeout inode"
        if (std::sscanf(line.c_str(), " %*d: %x:%x %*x:%*x %*x %*x:%*x %*x:%*x %*x %*u %*u %lu",
                        &address, &port, &inode) != 3 ||
            port != ntohs(peer.sin_port) || inode == 0)
            continue;
        // The table prints the address word as it lies in memory, so it compares with s_addr
        // unconverted; the port is printed in host order, hence the ntohs above.
        if (address == peer.sin_addr.s_addr || address == htonl(INADDR_ANY))
            candidates.push_back("socket:[" + std::to_string(inode) + "]");
    }
    if (candidates.empty())
        return false;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(folder);
        if (entry == nullptr)
            break;
        // Leaves out "." and ".." and the connection's own descriptor, so this end cannot pass for
        // its peer.
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == fd)
            continue;
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink writes no terminator, so the length n bounds the text. A failure is skipped,
        // since another thread may have closed the descriptor after it was listed.
        const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            continue;
        found = std::find(candidates.begin(), candidates.end(), std::string(target, n)) !=
                candidates.end();
    }
    closedir(folder);
    return found;
}

// Strips one surrounding pair: "A1" in quotes becomes A1, while a single quote character on its
// own is kept because the size must be at least 2.
std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

// The CRC is taken while the record ends at RS, before its own line is appended. The lines must
// bring their own line ends, as none is added before RS.
std::string Frame(const std::string& lines) {
    std::string record(1, DcsBytes::FS);
    record += lines;
    record.push_back(DcsBytes::RS);
    const int32_t crc = DcsRecordCrc(record);
    record += "CRC=" + std::to_string(crc) + "\r\n";
    record.push_back(DcsBytes::GS);
    return record;
}

LabHost::LabHost(Options options) : mOptions(std::move(options)) {}

LabHost::~LabHost() {
    Stop();
}

// Binding happens before the thread starts, so GetPort is valid once this returns true for
// TcpListen. For TcpConnect and Serial nothing is opened here: true does not mean that the device
// was reached. After a failure the socket stays in its member until Stop closes it.
bool LabHost::Start() {
    if (mOptions.HostMode == Mode::TcpListen) {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(mOptions.Port));
        if (bind(mListener, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            listen(mListener, 4) != 0)
            return false;
        // With Port 0 the kernel chose the port at bind, so the real number has to be read back.
        socklen_t length = sizeof(a);
        getsockname(mListener, reinterpret_cast<sockaddr*>(&a), &length);
        mPort = ntohs(a.sin_port);
    } else if (mOptions.HostMode == Mode::Announce) {
        mUdp = socket(AF_INET, SOCK_DGRAM, 0);
        const int yes = 1;
        setsockopt(mUdp, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(mOptions.Port));
        if (bind(mUdp, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
            return false;
    }
    mRunning = true;
    mThread = std::thread([this] { Run(); });
    return true;
}

// The order matters: the flag ends the thread's loops, the join waits for them, and then the
// descriptors are closed, so the thread cannot use a number the kernel has handed out again. A
// second call finds nothing to join and the descriptors at -1.
void LabHost::Stop() {
    mRunning = false;
    if (mThread.joinable())
        mThread.join();
    for (int* fd : {&mListener, &mUdp, &mFd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// A second call for the same job replaces its lines, and they win over a file in the jobs folder.
// They should end with "\r\n", since Handle appends the STATUS line directly behind them.
void LabHost::AddJob(const std::string& job, const std::string& lines) {
    std::lock_guard<std::mutex> guard(mLock);
    mJobs[job] = lines;
}

std::vector<std::string> LabHost::Received() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mReceived;
}

std::vector<std::string> LabHost::Announcements() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mAnnouncements;
}

// The pacer lives on this thread's stack and mPacer points to it just while this runs, so
// WaitReadable, Pause and whatever calls them belong on this thread.
void LabHost::Run() {
    NUtils::NPacer pacer("lab host", kPollMs, kPollAllowanceMs);
    mPacer = &pacer;
    while (mRunning) {
        if (!Connect()) {
            Pause(kPollMs);
            continue;
        }
        Converse();
        // A serial device stays open between conversations; Connect then finds mFd set and returns
        // at once.
        if (mFd >= 0 && mOptions.HostMode != Mode::Serial) {
            close(mFd);
            mFd = -1;
        }
    }
    mPacer = nullptr;
}

// Any ppoll event counts as readable, a hang-up included, so that the following read can report
// it. An interrupted wait goes round again, and a slice of 0 still polls once, so bytes already
// there are noticed.
bool LabHost::WaitReadable(int fd) {
    const int64_t end = mPacer->Beat();
    while (mRunning) {
        const int64_t slice = NUtils::NClock::RealSliceUntil(end);
        pollfd p{fd, POLLIN, 0};
        // The slice is in nanoseconds: 1050000000 splits into 1 s and 50000000 ns.
        const timespec wait{static_cast<time_t>(slice / 1000000000),
                            static_cast<long>(slice % 1000000000)};
        if (ppoll(&p, 1, &wait, nullptr) > 0)
            return true;
        if (slice <= 0)
            return false;
    }
    return false;
}

// Sleeps in rounds that end at the next beat or at the pause's end, whichever comes first, so the
// pacer keeps being called during a long pause. mRunning is looked at between rounds, which bounds
// how long Stop waits.
void LabHost::Pause(uint32_t milliseconds) {
    const int64_t end = NUtils::NClock::GetMicroseconds() + int64_t{milliseconds} * 1000;
    while (mRunning) {
        const int64_t roundEnd = std::min(end, mPacer->Beat());
        for (;;) {
            const int64_t slice = NUtils::NClock::RealSliceUntil(roundEnd);
            if (slice <= 0)
                break;
            std::this_thread::sleep_for(std::chrono::nanoseconds(slice));
        }
        if (roundEnd == end)
            return;
    }
}

// On false the descriptor is already closed, so the caller must neither use nor close it.
bool LabHost::Keep(int fd) {
    if (!mOptions.PeersInThisProcessOnly || PeerInThisProcess(fd))
        return true;
    ++mRefused;
    std::fprintf(stderr, "lab host: a connection from another process turned away\n");
    shutdown(fd, SHUT_RDWR);
    close(fd);
    return false;
}

// On true mFd holds an open descriptor. False means no connection this time, and Run calls again
// after a poll period.
bool LabHost::Connect() {
    if (mFd >= 0)
        return true;
    auto connectTo = [this](const std::string& address, int port) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            close(s);
            return false;
        }
        if (!Keep(s))
            return false;
        mFd = s;
        ++mConnections;
        return true;
    };
    switch (mOptions.HostMode) {
        case Mode::TcpListen: {
            // Waiting first keeps accept from blocking with no client there, which would hold up
            // Stop.
            if (!WaitReadable(mListener))
                return false;
            const int s = accept(mListener, nullptr, nullptr);
            if (s < 0 || !Keep(s))
                return false;
            mFd = s;
            ++mConnections;
            return true;
        }
        case Mode::TcpConnect:
            return connectTo("127.0.0.1", mOptions.Port);
        case Mode::Announce: {
            if (!WaitReadable(mUdp))
                return false;
            char buffer[2048];
            // One datagram is taken as one whole record; there is no joining of parts as in
            // Converse.
            const ssize_t n = recv(mUdp, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            const std::string record(buffer, static_cast<size_t>(n));
            {
                // Logged before the checks, so a test also sees announcements that are then
                // ignored.
                std::lock_guard<std::mutex> guard(mLock);
                mAnnouncements.push_back(record);
            }
            if (!DcsCheckRecordCrc(record) || ValueOf(record, "REQ") != "CON")
                return false;
            const std::string ip = ValueOf(record, "IP");
            const int port = std::atoi(ValueOf(record, "PORT").c_str());
            const uint32_t start = GetMilliseconds();
            // Retries for 10 s of program time, so a device that announces itself shortly before
            // it listens is still reached.
            while (mRunning) {
                if (connectTo(ip, port))
                    return true;
                if (GetElapsedMilliseconds(start) >= 10000)
                    return false;
                Pause(kPollMs);
            }
            return false;
        }
        case Mode::Serial: {
            // O_NOCTTY keeps the device from becoming the process's controlling terminal.
            mFd = open(mOptions.SerialDevice.c_str(), O_RDWR | O_NOCTTY);
            if (mFd < 0)
                return false;
            termios tio{};
            tcgetattr(mFd, &tio);
            // Raw mode is needed because the terminal layer would otherwise hold bytes back until
            // a line end, translate CR and act on control bytes, all of which the records contain.
            cfmakeraw(&tio);
            tcsetattr(mFd, TCSANOW, &tio);
            ++mConnections;
            return true;
        }
    }
    return false;
}

// Returns the byte count, 0 when nothing came within the poll period or the read failed, and -1
// when a TCP peer has closed. On a serial device a read of 0 bytes is not taken as a close.
int LabHost::ReadSome(char* buffer, int size) {
    if (!WaitReadable(mFd))
        return 0;
    const ssize_t n = read(mFd, buffer, static_cast<size_t>(size));
    if (n == 0 && mOptions.HostMode != Mode::Serial)
        return -1;
    return n > 0 ? static_cast<int>(n) : 0;
}

// Loops because the kernel may accept fewer bytes than offered. An empty string sends nothing and
// succeeds, which is the usual case for StrayBeforeFs.
bool LabHost::SendAll(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // A socket whose peer has gone answers an error, not SIGPIPE, which would end the
        // process the host runs in.
        const ssize_t n = mOptions.HostMode == Mode::Serial
                              ? write(mFd, bytes.data() + sent, bytes.size() - sent)
                              : send(mFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Records may arrive in pieces or several at once, so mInput carries the rest over: from "x FS a
// GS FS b" the x is dropped, FS a GS is handled, and FS b waits for its GS. The loop also ends
// when a fault has closed the connection and set mFd to -1.
void LabHost::Converse() {
    char buffer[4096];
    while (mRunning && mFd >= 0) {
        const int n = ReadSome(buffer, sizeof(buffer));
        if (n < 0)
            return;  // the device closed the connection
        if (n == 0)
            continue;
        mInput.append(buffer, static_cast<size_t>(n));
        while (true) {
            const size_t fs = mInput.find(DcsBytes::FS);
            if (fs == std::string::npos) {
                mInput.clear();
                break;
            }
            const size_t gs = mInput.find(DcsBytes::GS, fs);
            if (gs == std::string::npos) {
                mInput.erase(0, fs);
                break;
            }
            const std::string record = mInput.substr(fs, gs + 1 - fs);
            mInput.erase(0, gs + 1);
            Handle(record);
        }
    }
}

// The lock covers just the table lookup, not the file read. An empty result stands for an unknown
// job, and an empty file counts the same.
std::string LabHost::JobLines(const std::string& job) const {
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto found = mJobs.find(job);
        if (found != mJobs.end())
            return found->second;
    }
    // A name with a slash is treated as unknown, which keeps the lookup to files directly in the
    // folder.
    if (mOptions.JobsFolder.empty() || job.find('/') != std::string::npos)
        return std::string();
    std::ifstream in(mOptions.JobsFolder + "/" + job + ".dcs", std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void LabHost::Handle(const std::string& record) {
    size_t index;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mReceived.push_back(record);
        // Counts from 1 over the host's whole life, across connections. With IgnoreRecords 2 and
        // NakRecords 1, records 1 and 2 get silence, 3 gets NAK and 4 is served.
        index = mReceived.size();
    }
    if (index <= static_cast<size_t>(mFaults.IgnoreRecords))
        return;
    if (index <= static_cast<size_t>(mFaults.IgnoreRecords + mFaults.NakRecords)) {
        SendAll(std::string(1, DcsBytes::NAK));
        return;
    }
    if (!DcsCheckRecordCrc(record)) {
        SendAll(std::string(1, DcsBytes::NAK));
        return;
    }
    SendAll(std::string(1, DcsBytes::ACK));

    const std::string request = ValueOf(record, "REQ");
    if (request == "INI") {
        SendReply("ANS=INI\r\nSTATUS=" + std::to_string(mFaults.InitStatus) + "\r\n");
        return;
    }
    // Here the device itself sends ANS=INI, its definition block, and the reply carries the
    // request number unless a fault drops it.
    if (ValueOf(record, "ANS") == "INI") {
        const std::string number =
            mFaults.DefinitionWithoutNumber ? "" : ";" + std::to_string(mOptions.RequestNumber);
        SendReply("ANS=INI\r\nDEF=HOST" + number + "\r\nSTATUS=0\r\n");
        return;
    }
    if (!HasLabel(record, "JOB") || mFaults.NoReply)
        return;
    // The fault maps and the job table are keyed by the name without quotes.
    const std::string asked = Unquoted(ValueOf(record, "JOB"));
    const auto delay = mFaults.ReplyDelayMs.find(asked);
    if (delay != mFaults.ReplyDelayMs.end())
        Pause(delay->second);
    const auto other = mFaults.AnswerAsJobFor.find(asked);
    // AnswerAsJob applies to all jobs and wins over the entry for a single one.
    const std::string job = !mFaults.AnswerAsJob.empty()            ? mFaults.AnswerAsJob
                            : other != mFaults.AnswerAsJobFor.end() ? other->second
                                                                    : asked;
    std::string answer = request.empty() ? "EDG" : request;
    if (mFaults.WrongAnswer)
        answer = "XXX";
    std::string lines = "ANS=" + answer + "\r\nJOB=" + job + "\r\n";
    const std::string content = JobLines(job);
    // The first case that fits decides: refusal text, unknown job, STATUS=5, then the job itself.
    // A request for an unknown job therefore does not use up StatusFiveOnce.
    if (!mFaults.RefusalText.empty()) {
        lines += "STATUS=1;" + mFaults.RefusalText + "\r\n";
    } else if (content.empty()) {
        lines += "STATUS=1;Job not found\r\n";
    } else if (mFaults.StatusFiveOnce > 0) {
        --mFaults.StatusFiveOnce;
        lines += "STATUS=5\r\n";
    } else {
        lines += content + "STATUS=" + std::to_string(mFaults.JobStatus) + "\r\n";
    }
    // Sends the first half of the frame and hangs up: of 120 bytes, 60 go out. The one-time flag
    // is cleared, while a job named in CloseInsideReplyFor keeps failing on later requests.
    if ((mFaults.CloseInsideReply || mFaults.CloseInsideReplyFor.count(asked) > 0) &&
        mOptions.HostMode != Mode::Serial) {
        mFaults.CloseInsideReply = false;
        const std::string framed = Frame(lines);
        ++mRepliesSent;
        SendAll(framed.substr(0, framed.size() / 2));
        shutdown(mFd, SHUT_RDWR);
        close(mFd);
        mFd = -1;
        return;
    }
    SendReply(lines);
}

// Sends the reply up to five times, repeating on NAK. The frame is built anew for each attempt so
// that the countdown faults wear off: with BadCrcReplies 2, two attempts carry a wrong CRC and the
// third a right one. MissingCrcReplies starts counting once BadCrcReplies is used up.
void LabHost::SendReply(const std::string& lines) {
    for (int attempt = 0; attempt < 5 && mRunning; ++attempt) {
        std::string record = Frame(lines);
        if (mFaults.BadCrcReplies > 0) {
            --mFaults.BadCrcReplies;
            // Searched from the end, because the data may contain RS bytes of its own and the last
            // one stands before the CRC line.
            const size_t rs = record.rfind(DcsBytes::RS);
            record = record.substr(0, rs + 1) +
                     "CRC=" + std::to_string((DcsRecordCrc(record) + 1) & 0xFFFF) + "\r\n" +
                     DcsBytes::GS;
        } else if (mFaults.MissingCrcReplies > 0) {
            --mFaults.MissingCrcReplies;
            const size_t rs = record.rfind(DcsBytes::RS);
            record = record.substr(0, rs + 1) + DcsBytes::GS;
        }
        // Must be read before the counter goes up, or the first reply would not be recognised.
        const bool pauseInside = mFaults.PauseMs > 0 && mRepliesSent == 0;
        // Counted before it goes out: a device that has taken the whole reply (and a test that
        // waited for the device) finds it counted.
        ++mRepliesSent;
        SendAll(mFaults.StrayBeforeFs);
        if (pauseInside) {
            // Half-way is the fallback: a GS that is the record's last byte does not count as
            // data, since nothing would be left to send after the pause.
            size_t split = record.size() / 2;
            const size_t gs = record.find(DcsBytes::GS);
            if (mFaults.PauseAfterDataGs && gs != std::string::npos && gs + 1 < record.size())
                split = gs + 1;
            SendAll(record.substr(0, split));
            Pause(mFaults.PauseMs);
            SendAll(record.substr(split));
        } else {
            SendAll(record);
        }
        // The device's answer, within the device's own waits (program clock).
        const uint32_t start = GetMilliseconds();
        char answer = 0;
        while (mRunning) {
            char buffer[1];
            // Reads single bytes so that whatever follows the ACK or NAK stays in the kernel for
            // Converse. Other bytes met while waiting are dropped.
            const int n = ReadSome(buffer, 1);
            if (n < 0)
                return;
            if (n == 1 && (buffer[0] == DcsBytes::ACK || buffer[0] == DcsBytes::NAK)) {
                answer = buffer[0];
                break;
            }
            if (GetElapsedMilliseconds(start) >= 20000)
                break;
        }
        // Silence for 20 s is treated like an ACK: the reply is not repeated.
        if (answer != DcsBytes::NAK) {
            if (mFaults.CloseAfterReplies > 0 && mRepliesSent >= mFaults.CloseAfterReplies &&
                mOptions.HostMode != Mode::Serial) {
                // Cleared so that the drop happens once and the next connection is kept. The count
                // compared above includes repeats after a NAK.
                mFaults.CloseAfterReplies = 0;
                shutdown(mFd, SHUT_RDWR);
                close(mFd);
                mFd = -1;
            }
            return;
        }
    }
}

}  // namespace labhost

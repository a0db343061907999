#include "Comm/DCS/DcsHostLink.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NStoredNames.h"

namespace {

const NLogSource kLog("DCS");
constexpr uint32_t kPollMs = 2;
// How late a waiting thread may come back from a poll's wait before a test rig's one simulated
// time holds for it: far below the shortest of the protocol's waits.
constexpr uint32_t kPollAllowanceMs = 100;
// Longest job number the request carries.
constexpr size_t kMaxJobNumber = 12;

void Log(const std::string& text) {
    NLog::Write(kLog, NLogCategory::Dcs, 7, "%s", text.c_str());
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// A job number goes into the request quoted: a quote or a control byte would end the field or
// the record.
bool PlainJobText(const std::string& job) {
    for (unsigned char c : job)
        if (c < 0x20 || c == 0x7F || c == '"')
            return false;
    return !job.empty();
}

// The text without the blanks a host pads its fields with.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A plain number the request can carry whole.
bool JobNumberAcceptable(const std::string& job) {
    return job.size() <= kMaxJobNumber && PlainJobText(job);
}

// The folder of a folder setting: its default and the empty or "(null)" values name the
// program's own folder.
std::string FolderOf(const std::string& setting, const char* defaultSetting, const char* folder) {
    if (setting.empty() || EqualsIgnoringCase(setting, "(null)") ||
        EqualsIgnoringCase(setting, defaultSetting))
        return folder;
    return setting;
}

// Reads a file into a framed record: FS, at most 131,069 bytes of the file, RS, GS.
bool LoadFramed(const std::string& path, std::string& record) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    record.assign(1, DcsBytes::FS);
    std::string content(kDcsRecordSize - 3, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(in.gcount()));
    record += content;
    record.push_back(DcsBytes::RS);
    record.push_back(DcsBytes::GS);
    return true;
}

}  // namespace

class DcsHostLink::Worker : public NThread {
public:
    explicit Worker(DcsHostLink& link) : NThread(0, "DcsHostLink"), mLink(link) {}
    ~Worker() override { Terminate(); }

protected:
    void Run() override {
        while (!IsStopRequested()) {
            mLink.mWake.Wait();
            if (IsStopRequested())
                break;
            {
                std::lock_guard<std::mutex> guard(mLink.mStateLock);
                mLink.mSessionRunning = true;
                mLink.mSessionPending = false;
            }
            mLink.Session();
            std::lock_guard<std::mutex> guard(mLink.mStateLock);
            mLink.mSessionRunning = false;
        }
    }
    void Wake() override { mLink.mWake.Release(); }

private:
    DcsHostLink& mLink;
};

DcsHostLink::DcsHostLink(DcsContext& context) : mContext(context) {}

DcsHostLink::~DcsHostLink() {
    mStopping = true;
    // The worker reads the link until it ends, so the link outlives it. Every wait of a session
    // ends early once mStopping is set; a worker that a loaded machine keeps from running within
    // the time-out is waited for, never left running on a freed link.
    if (mWorker && mWorker->Terminate() == 0) {
        mWorker->WaitForEnd();
    }
    mWorker.reset();
    std::lock_guard<std::recursive_mutex> guard(mTransportLock);
    if (mTransport)
        mTransport->Close();
}

void DcsHostLink::SetAnnouncePorts(int announcePort, int acceptPort) {
    std::lock_guard<std::mutex> guard(mStateLock);
    mAnnouncePort = announcePort;
    mAcceptPort = acceptPort;
}

void DcsHostLink::SetOwnAddresses(std::function<std::vector<DcsOwnAddress>()> provider) {
    std::lock_guard<std::mutex> guard(mStateLock);
    mOwnAddresses = std::move(provider);
}

int DcsHostLink::GetLinkMode() const {
    std::lock_guard<std::mutex> guard(mStateLock);
    return mLinkMode;
}

int32_t DcsHostLink::GetRequestNumber() const {
    std::lock_guard<std::mutex> guard(mStateLock);
    return mRequestNumber;
}

intptr_t DcsHostLink::GetRequester() const {
    std::lock_guard<std::mutex> guard(mStateLock);
    return mRequester;
}

void DcsHostLink::InstallTransport(const DcsSettings& settings) {
    std::unique_ptr<DcsTransport> transport;
    if (settings.HostPort == 1 || settings.HostPort == 2) {
        transport = std::make_unique<DcsSerialTransport>(
            settings.HostPort == 1 ? settings.HostSerialDevice1 : settings.HostSerialDevice2,
            settings.HostBaudRate);
    } else if (settings.HostPort == 3) {
        DcsTcpTransport::Options options;
        options.Settings = settings;
        {
            std::lock_guard<std::mutex> guard(mStateLock);
            options.ControlAddress = mControlAddress;
            options.AnnouncePort = mAnnouncePort;
            options.AcceptPort = mAcceptPort;
            options.OwnAddresses = mOwnAddresses;
        }
        options.Stop = &mStopping;
        options.OnAnnounce = [this] {
            std::lock_guard<std::mutex> guard(mStateLock);
            mAnnounce = true;
        };
        transport = std::make_unique<DcsTcpTransport>(std::move(options));
    }
    std::lock_guard<std::recursive_mutex> guard(mTransportLock);
    if (mTransport)
        mTransport->Close();
    mTransport = std::move(transport);
}

int DcsHostLink::TransportReceive(uint8_t* buffer, int size) {
    std::lock_guard<std::recursive_mutex> guard(mTransportLock);
    return mTransport ? mTransport->Receive(buffer, size) : 0;
}

int DcsHostLink::TransportSend(const std::string& data) {
    std::lock_guard<std::recursive_mutex> guard(mTransportLock);
    return mTransport ? mTransport->Send(reinterpret_cast<const uint8_t*>(data.data()),
                                         static_cast<int>(data.size()))
                      : 0;
}

void DcsHostLink::TransportPurge() {
    std::lock_guard<std::recursive_mutex> guard(mTransportLock);
    if (mTransport)
        mTransport->Purge();
}

int DcsHostLink::TransportLosses() {
    std::lock_guard<std::recursive_mutex> guard(mTransportLock);
    return mTransport ? mTransport->GetLosses() : 0;
}

int DcsHostLink::TransportHandle() {
    std::lock_guard<std::recursive_mutex> guard(mTransportLock);
    return mTransport ? mTransport->GetHandle() : -1;
}

void DcsHostLink::PollPause(NUtils::NPacer& pacer) const {
    const int64_t end = pacer.Beat();
    while (!mStopping) {
        const int64_t slice = NUtils::NClock::RealSliceUntil(end);
        if (slice <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::nanoseconds(slice));
    }
}

bool DcsHostLink::SendByte(char byte) {
    return TransportSend(std::string(1, byte)) == 1;
}

void DcsHostLink::SetControlNetworkPrefix(const std::string& controlAddress) {
    std::lock_guard<std::mutex> guard(mStateLock);
    mControlAddress = controlAddress;
}

void DcsHostLink::StartHostLink(const std::optional<std::string>& controlAddress) {
    const DcsSettings settings = mContext.GetSettings();
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        mAnnounce = false;
        if (controlAddress)
            mControlAddress = *controlAddress;
        mLinkMode = settings.HostInitLevel;
        mLinkAvailable = settings.HostPort >= 1 && settings.HostPort <= 3;
    }
    mContext.SetCrcFlag(true);
    InstallTransport(settings);
    int handle = -1;
    {
        std::lock_guard<std::recursive_mutex> guard(mTransportLock);
        if (mTransport)
            handle = mTransport->Open();
    }
    bool initialize = false;
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        if (mAnnounce && mLinkAvailable && mLinkMode == 0 && handle != -1) {
            mAnnounce = false;
            mRequester = 0;
            initialize = true;
        }
    }
    if (initialize) {
        AutoInitialize(nullptr);
        mContext.Queue().Clear();
    }
    if (!mWorker) {
        mWorker = std::make_unique<Worker>(*this);
        mWorker->Resume();
    }
}

void DcsHostLink::CloseLink() {
    {
        std::lock_guard<std::recursive_mutex> guard(mTransportLock);
        if (!mTransport)
            return;
        mTransport->Close();
    }
    std::lock_guard<std::mutex> guard(mStateLock);
    mRequestNumber = 0;
}

bool DcsHostLink::WaitIdle(uint32_t timeoutMs) {
    const uint32_t start = GetMilliseconds();
    while (GetElapsedMilliseconds(start) < timeoutMs) {
        {
            std::lock_guard<std::mutex> guard(mStateLock);
            if (!mSessionRunning && !mSessionPending)
                return true;
        }
        NThread::Sleep(5);
    }
    return false;
}

std::string DcsHostLink::Framed(const std::string& lines) const {
    std::string record(1, DcsBytes::FS);
    record += lines;
    record.push_back(DcsBytes::RS);
    mContext.WriteCrc(record, record);
    record.push_back(DcsBytes::GS);
    return record;
}

std::string DcsHostLink::IdentityLines(const DcsSettings& settings) const {
    return "DEV=EDG\r\nVEN=ZEK\r\nMODEL=CORVAN\r\nSN=\"" +
           std::to_string(static_cast<long long>(settings.SerialNumber)) + "\"\r\nOMAV=3.06\r\n";
}

std::string DcsHostLink::TraceFormatLines(const DcsSettings& settings) const {
    std::string lines;
    const int maximum = settings.HostMaxTRCFMT;
    if (maximum >= 1 && maximum <= 4)
        for (int format = maximum; format >= 1; --format)
            lines += "TRCFMT=" + std::to_string(format) + ";400;E;B\r\n";
    return lines + "DRLFMT=C\r\n";
}

std::string DcsHostLink::BuildRequest(const std::string& job, std::string& expectedAnswer) {
    const DcsSettings settings = mContext.GetSettings();
    int mode;
    int32_t number;
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        mode = mLinkMode;
        number = mRequestNumber;
    }
    std::string lines;
    expectedAnswer.clear();
    if (mode == 2) {
        lines += "REQ=EDG\r\n";
        expectedAnswer = "EDG";
    } else if (mode == 0) {
        lines += "REQ=" + std::to_string(number) + "\r\n";
        expectedAnswer = std::to_string(number);
    }
    lines += "JOB=\"" + job + "\"\r\n";
    if (mode == 2)
        lines += IdentityLines(settings) + TraceFormatLines(settings);
    return Framed(lines);
}

std::string DcsHostLink::WriteDeviceDefinition() {
    std::vector<std::string> labels;
    DcsReadParseOptions(mContext, labels);
    std::string block = "DEF=CORVAN\r\n";
    std::string line;
    for (const std::string& label : labels) {
        if (!line.empty() && line.size() + label.size() < 60) {
            line += (line.size() > 2 ? ";" : "") + label;
            continue;
        }
        if (!line.empty())
            block += line + "\r\n";
        line = "D=" + label;
    }
    if (!line.empty())
        block += line + "\r\n";
    return block + "ENDDEF=CORVAN\r\n";
}

char DcsHostLink::SendRecord(std::string& record, int* failureCode) {
    mContext.PostHostStatus(DcsStatus::Sending, static_cast<int64_t>(record.size()));
    const DcsSettings settings = mContext.GetSettings();
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        TransportPurge();
        TransportSend(record);
        if (TransportHandle() == -1) {
            if (failureCode != nullptr)
                *failureCode = DcsFailure::NoAck;
            return DcsBytes::NAK;
        }
        bool got = false;
        uint8_t answer = 0;
        NUtils::NPacer pacer("DcsHostLink", kPollMs, kPollAllowanceMs);
        const uint32_t start = GetMilliseconds();
        for (;;) {
            if (TransportReceive(&answer, 1) == 1) {
                got = true;
                break;
            }
            // Read before the time is judged: a wait that ends late still sees the answer that
            // came meanwhile.
            if (GetElapsedMilliseconds(start) >= kAckWaitMs || mStopping)
                break;
            PollPause(pacer);
        }
        if (got && answer == static_cast<uint8_t>(DcsBytes::ACK))
            return DcsBytes::ACK;
        bool reinitialize = false;
        {
            std::lock_guard<std::mutex> guard(mStateLock);
            // The announce flag is cleared before the auto-initialisation, whose own sends
            // would otherwise start it again without end.
            if (mAnnounce && mLinkMode == 0 && settings.HostPort >= 1 && settings.HostPort <= 3) {
                mAnnounce = false;
                reinitialize = true;
            }
        }
        if (reinitialize) {
            const std::string saved = record;
            AutoInitialize(nullptr);
            record = saved;
            if (failureCode != nullptr)
                *failureCode = DcsFailure::NoAck;
            return DcsBytes::NAK;
        }
        if (failureCode != nullptr) {
            if (!got || answer != static_cast<uint8_t>(DcsBytes::NAK))
                *failureCode = DcsFailure::NoAck;
            else if (attempt == kTries)
                *failureCode = DcsFailure::Nak;
        }
    }
    return DcsBytes::NAK;
}

char DcsHostLink::ReceiveRecord(std::string& record, int* failureCode) {
    auto setCode = [failureCode](int code) {
        if (failureCode != nullptr)
            *failureCode = code;
    };
    record.clear();
    mClosedInReply = false;
    const int losses = TransportLosses();
    constexpr size_t kLimit = kDcsRecordSize - 1;  // room for the final NUL of the sender
    uint8_t chunk[4096];
    // Wait for the start of a record.
    bool any = false;
    NUtils::NPacer pacer("DcsHostLink", kPollMs, kPollAllowanceMs);
    const uint32_t start = GetMilliseconds();
    while (record.empty() && !mStopping) {
        const int n = TransportReceive(chunk, sizeof(chunk));
        if (n <= 0 && TransportLosses() != losses) {
            // The host hung up: nothing more comes on this connection.
            mClosedInReply = true;
            break;
        }
        if (n <= 0) {
            // Read before the time is judged, as above.
            if (GetElapsedMilliseconds(start) >= kFrameStartWaitMs)
                break;
            PollPause(pacer);
            continue;
        }
        any = true;
        const auto* fs = std::find(chunk, chunk + n, static_cast<uint8_t>(DcsBytes::FS));
        if (fs != chunk + n)
            record.assign(reinterpret_cast<const char*>(fs), chunk + n - fs);
    }
    if (record.empty()) {
        if (mClosedInReply)
            NLog::Write(kLog, NLogCategory::Dcs, 2, "The host closed the connection");
        setCode(any ? DcsFailure::NoFrameStart : DcsFailure::NothingReceived);
        return DcsBytes::NAK;
    }
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        int reason = DcsFailure::GapOrRetries;
        uint32_t gapStart = GetMilliseconds();
        while (true) {
            const size_t room = std::min(sizeof(chunk), kLimit - std::min(kLimit, record.size()));
            const int n = room > 0 ? TransportReceive(chunk, static_cast<int>(room)) : 0;
            if (n > 0) {
                gapStart = GetMilliseconds();
                if (record.empty()) {
                    // A repeated record starts again at its FS.
                    const auto* fs =
                        std::find(chunk, chunk + n, static_cast<uint8_t>(DcsBytes::FS));
                    if (fs != chunk + n)
                        record.assign(reinterpret_cast<const char*>(fs), chunk + n - fs);
                } else {
                    record.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
                }
                continue;
            }
            size_t last = record.size();
            while (last > 0 && record[last - 1] == '\0')
                --last;
            // A GS byte can be binary trace data that happens to end a read: the record is
            // whole only when the GS follows the RS that ends its data.
            const size_t dataEnd = last > 0 && record[last - 1] == DcsBytes::GS
                                       ? DcsFindDataEnd(std::string_view(record).substr(0, last))
                                       : std::string::npos;
            if (dataEnd != std::string::npos && dataEnd < last - 1) {
                if (DcsCheckRecordCrc(record)) {
                    SendByte(DcsBytes::ACK);
                    return DcsBytes::ACK;
                }
                reason = DcsFailure::CrcMismatch;
                break;
            }
            if (record.size() >= kLimit) {
                NLog::Write(kLog, NLogCategory::Dcs, 2, "Received record too long");
                break;
            }
            if (TransportLosses() != losses) {
                NLog::Write(kLog, NLogCategory::Dcs, 2,
                            "The host closed the connection after %zu bytes of a record",
                            record.size());
                mClosedInReply = true;
                setCode(DcsFailure::GapOrRetries);
                return DcsBytes::NAK;
            }
            if (GetElapsedMilliseconds(gapStart) >= kGapWaitMs || mStopping)
                break;
            PollPause(pacer);
        }
        SendByte(DcsBytes::NAK);
        setCode(reason);
        if (attempt < kTries)
            record.clear();
    }
    return DcsBytes::NAK;
}

int DcsHostLink::ParseHostReply(std::string& reply, const std::string& expectedAnswer,
                                int32_t& status, DcsInt& requestNumber, bool mergeStoredFrame,
                                const std::string* askedJob) {
    DcsParseResult result = DcsParseRecord(mContext, reply, expectedAnswer, mergeStoredFrame);
    mReplyRefusal.clear();
    if (result.Record) {
        status = result.Record->Status;
        requestNumber = result.Record->RequestNumber;
        const DcsText& answered = result.Record->Job;
        const std::string named = TrimBlanks(answered.value);
        // The answer's number read as the request wrote the asked one.
        std::string compared = named;
        if (mContext.GetSettings().StripLeadingZeros != 0) {
            const size_t first = compared.find_first_not_of('0');
            compared = first == std::string::npos ? std::string() : compared.substr(first);
        }
        if (askedJob != nullptr && answered.present && compared != TrimBlanks(*askedJob)) {
            // A reply for another job is never taken for the one asked: that job's lens would
            // be cut for this job.
            const bool plain = PlainJobText(named);
            NLog::Write(kLog, NLogCategory::Dcs, 1,
                        "Reply refused: it is for job %s, job %s was asked",
                        plain ? named.c_str() : "?", askedJob->c_str());
            mReplyRefusal = *askedJob + " (the host answered with job " +
                            (plain ? named : std::string("?")) + ")";
            result.Record.reset();
            result.Code = 0;
        }
    } else if (askedJob != nullptr && !result.RefusedLabel.empty()) {
        mReplyRefusal = *askedJob + " (record refused at label " + result.RefusedLabel + ")";
    }
    mHostRefused = !result.Refusal.empty() && DcsRefusalIsShown(mContext);
    if (askedJob != nullptr && mReplyRefusal.empty())
        mReplyRefusal = result.Refusal;
    return DcsQueueParseResult(mContext, std::move(result));
}

int DcsHostLink::QueueLocalRecord(std::string& record, bool mergeStoredFrame,
                                  const std::optional<std::string>& job) {
    DcsParseResult result = DcsParseRecord(mContext, record, "", mergeStoredFrame);
    if (result.Record && job)
        result.Record->Job = DcsText{*job, true};
    return DcsQueueParseResult(mContext, std::move(result));
}

bool DcsHostLink::AutoInitialize(int* failureCode) {
    Log("*** DCS Auto Initialization Session Start (" + DcsLogDate() + ") ***");
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        mRequestNumber = 0;
    }
    const DcsSettings settings = mContext.GetSettings();
    std::string record = Framed("REQ=INI\r\n");
    DcsTraceRecord(mContext, DcsLogTime(), "TX", record);
    int code = DcsFailure::NoAck;
    if (SendRecord(record, &code) != DcsBytes::ACK) {
        // The host's NAK (9) and its silence (8) are told apart.
        if (failureCode != nullptr)
            *failureCode = code;
        Log("*** DCS Auto Initialization Session End ***");
        return false;
    }
    std::string reply;
    const char received = ReceiveRecord(reply, nullptr);
    int parsed = 0;
    int32_t status = kDcsUnsetInt;
    DcsInt number;
    if (received == DcsBytes::ACK)
        parsed = ParseHostReply(reply, "INI", status, number);
    DcsTraceRecord(mContext, DcsLogTime(), "RX", reply);
    if (parsed != 1 || (status != 0 && status != 14)) {
        std::lock_guard<std::mutex> guard(mStateLock);
        mLinkMode = 2;
    } else {
        std::string lines = "ANS=INI\r\n" + IdentityLines(settings);
        if (status == 0)
            lines += WriteDeviceDefinition();
        lines += TraceFormatLines(settings);
        std::string answer = Framed(lines);
        DcsTraceRecord(mContext, DcsLogTime(), "TX", answer);
        if (SendRecord(answer, nullptr) == DcsBytes::ACK) {
            std::string definition;
            if (ReceiveRecord(definition, nullptr) == DcsBytes::ACK) {
                const int result = ParseHostReply(definition, "INI", status, number);
                DcsTraceRecord(mContext, DcsLogTime(), "RX", definition);
                if (result == 1 && number.present) {
                    std::lock_guard<std::mutex> guard(mStateLock);
                    mRequestNumber = number.value;
                }
            } else {
                DcsTraceRecord(mContext, DcsLogTime(), "RX", definition);
            }
        }
    }
    Log("*** DCS Auto Initialization Session End ***");
    return true;
}

bool DcsHostLink::RequestJobNumber(const std::string& number) {
    return RequestJob(number, 0, false) == 1;
}

int DcsHostLink::RequestJob(const std::optional<std::string>& job, intptr_t requester,
                            bool reload) {
    const DcsSettings settings = mContext.GetSettings();
    if (job && *job != "FRAME" && !JobNumberAcceptable(*job)) {
        // A number that is only too long is named in the message, so the operator sees what
        // was typed; one holding control characters or quotes is not repeated.
        const bool plain = PlainJobText(*job);
        if (plain)
            NLog::Write(kLog, NLogCategory::Dcs, 2,
                        "Job number %s refused: %zu characters, at most %zu are sent to the host",
                        job->c_str(), job->size(), kMaxJobNumber);
        else
            NLog::Write(kLog, NLogCategory::Dcs, 2,
                        "Job number refused: not a plain number of at most %zu characters",
                        kMaxJobNumber);
        // Told as too long, not as a number the job storage does not know.
        if (plain)
            mContext.ReportError(1015, {*job, static_cast<int64_t>(kMaxJobNumber)});
        else
            mContext.ReportError(1000, {std::string("?")});
        return 0;
    }
    const std::string temp = std::string(NFolders::kTemp) + "/";
    std::string jobPath, previousPath;
    // The local job file is named as every file of a job number is: one number, one file.
    const std::optional<std::string> jobName = job ? NUtils::JobFileName(*job) : std::nullopt;
    const bool usable = jobName.has_value();
    if (usable) {
        const std::string jobsFolder = mContext.IsCycleLoopMode()
                                           ? std::string(NFolders::kLoopJobs)
                                           : FolderOf(settings.JobsFolder, "Jobs", NFolders::kJobs);
        jobPath = mContext.DataPath(jobsFolder + "/" + *jobName);
    }
    // The previous-job file is named as the job screen writes it: one number, one file.
    const std::optional<std::string> previousName =
        job ? NUtils::PreviousJobFileName(*job) : std::nullopt;
    if (previousName) {
        previousPath = mContext.DataPath(
            FolderOf(settings.PreviousJobsFolder, "PreviousJobs", NFolders::kPreviousJobs) + "/" +
            *previousName);
    }
    const bool internal = mContext.IsInternalJobMode();
    const bool previousExists = previousName && std::filesystem::exists(previousPath);
    // The chosen frame ("FRAME") has no previous job: it is loaded in internal job mode too.
    if (internal && job && *job != "FRAME" && !previousExists && !reload) {
        mContext.ReportError(1001, {*job});
        return 0;
    }
    if (internal && previousExists && !reload && *job != "FRAME") {
        mContext.PostHostStatus(DcsStatus::PreviousJob, 0, previousPath);
        return 1;
    }
    if (!job || *job == "FRAME") {
        const std::string path = mContext.DataPath(temp + (job ? "framejob.txt" : "hfejob.txt"));
        std::string record;
        if (!LoadFramed(path, record))
            return 1;
        if (QueueLocalRecord(record, job.has_value(), job) == 1)
            mContext.PostHostStatus(job ? DcsStatus::JobQueued : DcsStatus::FrameEditorJob,
                                    job ? 1 : 0);
        DcsLogDiskSession(mContext, job ? "FRAME" : "FE", record);
        return 1;
    }
    std::string builtIn = DcsBuiltInRecord(*job);
    if (!builtIn.empty()) {
        const bool merge = *job != "002" || !reload;
        if (QueueLocalRecord(builtIn, merge, job) == 1) {
            if (*job == "002" && reload)
                mContext.PostHostStatus(DcsStatus::Reloaded, 0);
            else
                mContext.PostHostStatus(DcsStatus::JobQueued, 0);
        }
        return 1;
    }
    const bool lookOnDisk = usable && (settings.LocalJobsStartWithZero == 0 || (*job)[0] == '0');
    if (lookOnDisk && std::filesystem::exists(jobPath)) {
        std::string record;
        if (LoadFramed(jobPath, record) && QueueLocalRecord(record, true, job) == 1) {
            mContext.PostHostStatus(DcsStatus::JobQueued, 1);
            DcsLogDiskSession(mContext, *job, record);
            return 1;
        }
    }
    bool available;
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        available = mLinkAvailable;
        if (available) {
            mRequester = requester;
            std::string number = *job;
            if (settings.StripLeadingZeros != 0) {
                const size_t first = number.find_first_not_of('0');
                number = first == std::string::npos ? std::string() : number.substr(first);
            }
            mJobToRequest = number;
            mSessionPending = true;
        }
    }
    if (available) {
        mWake.Release();
        return 1;
    }
    mContext.ReportError(1000, {*job});
    return 0;
}

void DcsHostLink::Session() {
    Log("*** DCS Download Session Start (" + DcsLogDate() + ") ***");
    if (TransportHandle() == -1)
        StartHostLink(std::nullopt);
    int mode;
    int32_t number;
    std::string job;
    intptr_t requester;
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        mode = mLinkMode;
        number = mRequestNumber;
        job = mJobToRequest;
        requester = mRequester;
    }
    if (mode != 2 && number == 0) {
        int code = 0;
        if (AutoInitialize(&code)) {
            mContext.Queue().Clear();
            bool numbered;
            {
                std::lock_guard<std::mutex> guard(mStateLock);
                numbered = mLinkMode == 2 || mRequestNumber != 0;
            }
            // A host that took the initialisation but gave no request number would be asked
            // again and again: the request ends here instead.
            if (numbered) {
                RequestJob(job, requester, false);
            } else {
                NLog::Write(kLog, NLogCategory::Dcs, 2,
                            "Auto-initialisation gave no request number; job not requested");
                mContext.PostHostStatus(DcsStatus::NoJob, 0);
            }
        } else if (code == DcsFailure::NoAck) {
            mContext.PostHostStatus(DcsStatus::InitNoAck, 0);
        } else if (code == DcsFailure::Nak) {
            mContext.PostHostStatus(DcsStatus::InitNak, 0);
        }
        Log("*** DCS Download Session End ***");
        return;
    }
    std::string expected;
    int code = 0;
    char sent = DcsBytes::NAK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string request = BuildRequest(job, expected);
        DcsTraceRecord(mContext, DcsLogTime(), "TX", request);
        sent = SendRecord(request, &code);
        if (sent == DcsBytes::ACK)
            break;
        if (attempt == 0) {
            CloseLink();
            StartHostLink(std::nullopt);
        }
    }
    if (sent != DcsBytes::ACK) {
        mContext.PostHostStatus(code == DcsFailure::Nak ? DcsStatus::Nak : DcsStatus::NoAck, 0);
        return;
    }
    std::string reply;
    int parsed = 0;
    int32_t status = kDcsUnsetInt;
    DcsInt unused;
    mHostRefused = false;
    mReplyRefusal.clear();
    const char received = ReceiveRecord(reply, nullptr);
    if (received == DcsBytes::ACK)
        parsed = ParseHostReply(reply, expected, status, unused, true, &job);
    else if (mClosedInReply)
        mReplyRefusal = job + " (the host closed the connection)";
    DcsTraceRecord(mContext, DcsLogTime(), "RX", reply);
    if (received == DcsBytes::ACK && parsed == 1 && status == 0) {
        mContext.PostHostStatus(DcsStatus::JobQueued, 1);
    } else if (received == DcsBytes::ACK && parsed == 1 && status == 5 && mRepeatsAfterInit < 1) {
        // The host asks for a new initialisation: obtain a request number, then ask again.
        ++mRepeatsAfterInit;
        mContext.Queue().Clear();
        if (AutoInitialize(nullptr)) {
            {
                std::lock_guard<std::mutex> guard(mStateLock);
                mSessionPending = true;
            }
            mWake.Release();
        } else
            mContext.PostHostStatus(DcsStatus::NoJob, 0);
    } else {
        if (!mHostRefused && !mReplyRefusal.empty() && DcsRefusalIsShown(mContext)) {
            // The operator reads what went wrong, not that the host kept silent.
            DcsReportRefusal(mContext, mReplyRefusal);
            mHostRefused = true;
        }
        mContext.PostHostStatus(DcsStatus::NoJob, mHostRefused ? kDcsNoJobRefusedByHost : 0,
                                mReplyRefusal);
    }
    if (status != 5)
        mRepeatsAfterInit = 0;
    Log("*** DCS Download Session End ***");
}

// ---------------------------------------------------------------------------------------------

namespace {

// the link the program installed; its owner keeps it alive while installed
std::atomic<DcsHostLink*> gProgramLink{nullptr};

DcsHostLink* ProgramLinkFor(const char* entryPoint) {
    DcsHostLink* link = gProgramLink.load();
    if (link == nullptr)
        NLog::Write(kLog, NLogCategory::Dcs, 2, "%s called before the host link was set up",
                    entryPoint);
    return link;
}

}  // namespace

void DcsInstallProgramLink(DcsHostLink* link) {
    gProgramLink.store(link);
}

DcsHostLink* DcsProgramLink() {
    return gProgramLink.load();
}

void DcsStartHostLink(const std::optional<std::string>& controlAddress) {
    if (DcsHostLink* link = ProgramLinkFor("DcsStartHostLink"))
        link->StartHostLink(controlAddress);
}
void DcsCloseLink() {
    if (DcsHostLink* link = ProgramLinkFor("DcsCloseLink"))
        link->CloseLink();
}
void DcsSetControlNetworkPrefix(const std::string& controlAddress) {
    if (DcsHostLink* link = ProgramLinkFor("DcsSetControlNetworkPrefix"))
        link->SetControlNetworkPrefix(controlAddress);
}
void DcsSetNotifyWindow(DcsStatusReceiver* receiver) {
    if (DcsContext* context = DcsProgramContextFor("DcsSetNotifyWindow"))
        context->SetStatusReceiver(receiver);
}
int DcsRequestJob(const std::optional<std::string>& job, intptr_t requester, bool reload) {
    DcsHostLink* link = ProgramLinkFor("DcsRequestJob");
    return link != nullptr ? link->RequestJob(job, requester, reload) : 0;
}
bool DcsAutoInitialize(int* failureCode) {
    DcsHostLink* link = ProgramLinkFor("DcsAutoInitialize");
    if (link == nullptr && failureCode != nullptr)
        *failureCode = DcsFailure::NoAck;
    return link != nullptr && link->AutoInitialize(failureCode);
}
char DcsSendRecord(std::string& record, int* failureCode) {
    if (DcsHostLink* link = ProgramLinkFor("DcsSendRecord"))
        return link->SendRecord(record, failureCode);
    if (failureCode != nullptr)
        *failureCode = DcsFailure::NoAck;
    return DcsBytes::NAK;
}
char DcsReceiveRecord(std::string& record, int* failureCode) {
    if (DcsHostLink* link = ProgramLinkFor("DcsReceiveRecord"))
        return link->ReceiveRecord(record, failureCode);
    record.clear();
    if (failureCode != nullptr)
        *failureCode = DcsFailure::NothingReceived;
    return DcsBytes::NAK;
}

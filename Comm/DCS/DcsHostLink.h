#pragma once
// The host link: job requests from the job screen, served from built-in test records, job
// files, or by a download session with the lab host on the link's worker thread; the record
// exchange (send and wait for ACK, receive and check the CRC); the auto-initialisation that
// obtains a request number; and the host-link log with its packet traces. A link works on the
// host-link context it is built over: its settings, seams and record queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Comm/DCS/DcsTransport.h"
#include "Comm/DCSParse/DcsContext.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

// Failure codes of the exchange.
namespace DcsFailure {
inline constexpr int NoAck = 8;
inline constexpr int Nak = 9;
inline constexpr int NothingReceived = 10;
inline constexpr int NoFrameStart = 11;
inline constexpr int CrcMismatch = 12;
inline constexpr int GapOrRetries = 13;
}  // namespace DcsFailure

class DcsHostLink : public DcsJobRequests {
public:
    static constexpr uint32_t kAckWaitMs = 6000;
    static constexpr uint32_t kFrameStartWaitMs = 12000;
    static constexpr uint32_t kGapWaitMs = 5000;
    static constexpr int kTries = 4;

    // The context outlives the link.
    explicit DcsHostLink(DcsContext& context);
    ~DcsHostLink();

    DcsHostLink(const DcsHostLink&) = delete;
    DcsHostLink& operator=(const DcsHostLink&) = delete;

    DcsContext& Context() const { return mContext; }

    // (Re)starts the link with the settings in force; the worker starts on the first call.
    void StartHostLink(const std::optional<std::string>& controlAddress = std::nullopt);
    // The machine-control network's address: own addresses on that network are not announced.
    void SetControlNetworkPrefix(const std::string& controlAddress);
    void CloseLink();
    // Serves a job request (UI thread). No job: the frame editor's job. Answers 1 when served
    // or handed to the worker, 0 after an error report.
    int RequestJob(const std::optional<std::string>& job, intptr_t requester, bool reload);
    // DcsJobRequests: a typed number, as RequestJob(number, 0, false) answering 1.
    bool RequestJobNumber(const std::string& number) override;
    bool AutoInitialize(int* failureCode);

    char SendRecord(std::string& record, int* failureCode);
    char ReceiveRecord(std::string& record, int* failureCode);

    // The request record of the current mode for a job number, and its expected answer.
    std::string BuildRequest(const std::string& job, std::string& expectedAnswer);
    // The definition block of the answer to an auto-initialisation.
    std::string WriteDeviceDefinition();

    // Waits until the worker has no session running or queued (tests and shutdown).
    bool WaitIdle(uint32_t timeoutMs);

    int GetLinkMode() const;
    int32_t GetRequestNumber() const;
    intptr_t GetRequester() const;

    // Test seams: where the TCP announce way announces and accepts, and the own addresses.
    void SetAnnouncePorts(int announcePort, int acceptPort);
    void SetOwnAddresses(std::function<std::vector<DcsOwnAddress>()> provider);

private:
    class Worker;

    void Session();
    void InstallTransport(const DcsSettings& settings);
    int TransportReceive(uint8_t* buffer, int size);
    int TransportSend(const std::string& data);
    void TransportPurge();
    int TransportHandle();
    bool SendByte(char byte);
    // One poll period of a wait on the host (ends early once the link stops); beats the waiting
    // thread's pacer first.
    void PollPause(NUtils::NPacer& pacer) const;
    std::string IdentityLines(const DcsSettings& settings) const;
    std::string TraceFormatLines(const DcsSettings& settings) const;
    // FS, the lines, RS, the CRC line, GS.
    std::string Framed(const std::string& lines) const;
    // Parses a reply of the host and queues it; answers the parse result, and the status code
    // and request number of the record it read (taken before the record joins the queue,
    // where a job file the screen loads meanwhile may follow it).
    // With `askedJob`, a reply for another job than the one asked (as the request named it) is
    // refused: nothing is queued.
    int ParseHostReply(std::string& reply, const std::string& expectedAnswer, int32_t& status,
                       DcsInt& requestNumber, bool mergeStoredFrame = false,
                       const std::string* askedJob = nullptr);
    // How often the link to the host was found closed by its peer.
    int TransportLosses();
    // Parses a job file or built-in record and queues it, named by the job number when one is
    // given; answers the parse result.
    int QueueLocalRecord(std::string& record, bool mergeStoredFrame,
                         const std::optional<std::string>& job);

    DcsContext& mContext;

    // guards the link state below
    mutable std::mutex mStateLock;
    int mLinkMode = 2;
    int32_t mRequestNumber = 0;
    bool mLinkAvailable = false;
    bool mAnnounce = false;
    intptr_t mRequester = 0;
    std::string mJobToRequest;
    std::string mControlAddress;
    int mAnnouncePort = DcsTcpTransport::kAnnouncePort;
    int mAcceptPort = DcsTcpTransport::kAcceptPort;
    std::function<std::vector<DcsOwnAddress>()> mOwnAddresses = DcsListOwnAddresses;
    bool mSessionRunning = false;
    // a session was asked for and the worker has not begun it yet
    bool mSessionPending = false;
    // worker thread only: repeats of a request after a host's call for initialisation
    int mRepeatsAfterInit = 0;
    // Set by ParseHostReply when the reply was the host's refusal (worker thread only).
    bool mHostRefused = false;
    // Why the last reply was not taken, "<job> (<why>)" as the operator reads it; empty when it
    // was, or when only a time-out is known (worker thread only).
    std::string mReplyRefusal;
    // Set by ReceiveRecord when the host closed the link in the middle of it (the worker reads
    // it; ReceiveRecord is also an entry of its own).
    std::atomic<bool> mClosedInReply{false};

    // guards mTransport and every call on it
    std::recursive_mutex mTransportLock;
    std::unique_ptr<DcsTransport> mTransport;

    // set when the link is destroyed: every wait of a running session ends early
    std::atomic<bool> mStopping{false};
    NSemaphore mWake{"DCS wake", 0, 1};
    std::unique_ptr<Worker> mWorker;
};

// The program's link. The start-up builds it over the program's context, installs it here
// before it starts it, and installs none (null) at teardown before destroying it. Answers null
// while none is installed.
void DcsInstallProgramLink(DcsHostLink* link);
DcsHostLink* DcsProgramLink();

// The entry points the rest of the program calls, on the program's link (none installed: they
// log that they were called too early and answer a failure: 0, false or NAK).
void DcsStartHostLink(const std::optional<std::string>& controlAddress = std::nullopt);
void DcsCloseLink();
void DcsSetControlNetworkPrefix(const std::string& controlAddress);
void DcsSetNotifyWindow(DcsStatusReceiver* receiver);
int DcsRequestJob(const std::optional<std::string>& job, intptr_t requester, bool reload);
bool DcsAutoInitialize(int* failureCode);
char DcsSendRecord(std::string& record, int* failureCode);
char DcsReceiveRecord(std::string& record, int* failureCode);

// The host-link log: a record line by line ("TX", "RX" or "FILE"), and a record read from disk.
// A binary radius line is shown as bytes with the radii that the newest record of the context's
// queue holds; the forms without a context use the program's.
void DcsTraceRecord(const DcsContext& context, const std::string& time, const std::string& name,
                    const std::string& record);
void DcsTraceRecord(const std::string& time, const std::string& name, const std::string& record);
void DcsLogDiskSession(const DcsContext& context, const std::string& name,
                       const std::string& record);
void DcsLogDiskSession(const std::string& name, const std::string& record);
std::string DcsLogDate();
std::string DcsLogTime();

// The built-in test records "001" … "005" (framed, without CRC); empty for other numbers.
std::string DcsBuiltInRecord(const std::string& job);

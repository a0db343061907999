#pragma once
// The host-link context: everything the host link, its parser and the frame library share,
// held in one object that its owner builds and passes in. It holds the settings, the data
// folder, the job screen's modes, the CRC flag, the queue of parsed records, and the seams to
// the rest of the program: the receiver of host-status messages (the job screen), the error
// reporter (the message catalogue's error handler), the stored-frame merger (the frame library)
// and the machine's tower lights.
//
// The program builds one context at start-up and installs it as the program's context
// (DcsInstallProgramContext); the free entry points that the screens call act on that one.
// Tests build contexts of their own and pass them in.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Comm/DCSParse/DcsRecord.h"
#include "src/utils/core/NErrorHandlerBase.h"

// The settings the host link and the frame library read. The settings object fills it.
struct DcsSettings {
    int HostPort = 0;        // 1, 2: first / second serial device; 3: TCP; other: no host
    int HostConnection = 0;  // TCP: 0 announce and accept, 1 listen, 2 connect
    int HostBaudRate = 9600;
    double HostDevicePort = 50000;
    double RemoteDevicePort = 33512;
    std::string RemoteIPAddress = "192.168.1.100";
    int HostMaxTRCFMT = 1;
    int HostInitLevel = 2;
    int StripLeadingZeros = 1;
    int LocalJobsStartWithZero = 1;
    std::string JobsFolder = "Jobs";
    std::string PreviousJobsFolder = "PreviousJobs";
    int Automation = 0;
    int DisplayMessages = 0;
    float SerialNumber = 0;
    std::string FramesFolder = "Frames";
    // Device paths behind HostPort 1 and 2.
    std::string HostSerialDevice1 = "/dev/ttyS0";
    std::string HostSerialDevice2 = "/dev/ttyS1";
    // When not empty, the only address a host may connect from (announce-and-accept and
    // listening ways); connections from any other address are refused and logged.
    std::string HostAllowedAddress;
};

// Host-status codes posted to the job screen (DcsHostStatus::Code). 1 and 11-13 are not posted
// by the link today; the job screen still knows them.
namespace DcsStatus {
inline constexpr int Sending = 0;
inline constexpr int RetryAttempt = 1;
inline constexpr int WrongAnswer = 2;
inline constexpr int HostText = 3;
inline constexpr int JobQueued = 4;
inline constexpr int FrameEditorJob = 5;
inline constexpr int Reloaded = 6;
inline constexpr int PreviousJob = 7;
inline constexpr int NoAck = 8;
inline constexpr int Nak = 9;
inline constexpr int NoJob = 10;
inline constexpr int NoFrameStart = 11;
inline constexpr int CrcMismatch = 12;
inline constexpr int GapOrRetries = 13;
inline constexpr int InitNoAck = 14;
inline constexpr int InitNak = 15;
}  // namespace DcsStatus

// One host-status message (the job screen's WM_APP + 12): the code, its number argument, and
// for codes 3 (host status text) and 7 (previous-job path) the text, carried by value.
struct DcsHostStatus {
    int Code = 0;
    int64_t Value = 0;
    std::string Text;
};

// The value of the "no job" status (10) when the host answered with a refusal, which the
// operator has been shown: the host did respond, so nothing is to be said of cables or
// time-outs.
inline constexpr int64_t kDcsNoJobRefusedByHost = 1;

// Where a job number typed on the job screen goes: the host link answers it.
class DcsJobRequests {
public:
    virtual ~DcsJobRequests() = default;
    // Asks for the job of a number (UI thread); false when the request failed at once (the link
    // has reported it).
    virtual bool RequestJobNumber(const std::string& number) = 0;
};

class DcsStatusReceiver {
public:
    virtual ~DcsStatusReceiver() = default;
    // Called on the thread that made the change; the receiver posts it on to its own thread.
    virtual void PostHostStatus(const DcsHostStatus& status) = 0;
};

class DcsErrorReporter {
public:
    virtual ~DcsErrorReporter() = default;
    // Shows the numbered message of the catalogue and records it; blocks until acknowledged.
    virtual void ReportError(int32_t number, const std::vector<NReportArg>& args) = 0;
};

class DcsFrameMerger {
public:
    virtual ~DcsFrameMerger() = default;
    // Completes a framed record text, in place, with the stored frame it names; answers the
    // label groups the stored frame supplied (none when nothing was merged).
    virtual DcsFrameOverrides MergeStoredFrame(std::string& record) = 0;
};

class DcsTowerLights {
public:
    virtual ~DcsTowerLights() = default;
    // On: every light off and the red one blinking; off: the red light off.
    virtual void ShowHostRefusal(bool on) = 0;
};

// Every accessor is safe from any thread. The seams are not owned: the owner keeps them alive
// while the context may call them, and clears them before destroying them.
class DcsContext {
public:
    DcsContext() = default;
    DcsContext(const DcsContext&) = delete;
    DcsContext& operator=(const DcsContext&) = delete;

    void SetSettings(const DcsSettings& settings);
    DcsSettings GetSettings() const;

    void SetStatusReceiver(DcsStatusReceiver* receiver);
    void SetErrorReporter(DcsErrorReporter* reporter);
    void SetFrameMerger(DcsFrameMerger* merger);
    void SetTowerLights(DcsTowerLights* lights, bool automationInstalled);

    // The data folder under which "setup", "jobs", "temp" … lie ("." by default).
    void SetDataFolder(const std::string& folder);
    std::string GetDataFolder() const;
    std::string DataPath(const std::string& relative) const;

    // Job-screen modes.
    void SetJobScreenModes(bool internalJobMode, bool frameLibraryBypass, bool cycleLoopMode);
    bool IsInternalJobMode() const;
    bool IsFrameLibraryBypass() const;
    bool IsCycleLoopMode() const;

    void PostHostStatus(int code, int64_t value, const std::string& text = std::string()) const;
    void ReportError(int32_t number, const std::vector<NReportArg>& args) const;
    // Merges a stored frame when a merger is installed; answers the groups it supplied.
    DcsFrameOverrides MergeStoredFrame(std::string& record) const;
    // Reports the host's refusal of a job with the red light when automation is installed.
    void ShowHostRefusal(bool on) const;
    bool IsAutomationInstalled() const;

    // The CRC flag: set when the link starts, never cleared; before, records carry no CRC line.
    void SetCrcFlag(bool on);
    bool GetCrcFlag() const;
    // Appends "CRC=%d\r\n" for the record when the CRC flag is set; answers the characters
    // added. The record already ends with its RS.
    size_t WriteCrc(std::string& destination, std::string_view record) const;

    // The parsed records on their way from the host link to the job screen.
    DcsRecordQueue& Queue() { return mQueue; }
    const DcsRecordQueue& Queue() const { return mQueue; }

private:
    // guards every member below up to mCycleLoopMode
    mutable std::mutex mLock;
    DcsSettings mSettings;
    DcsStatusReceiver* mReceiver = nullptr;
    DcsErrorReporter* mReporter = nullptr;
    DcsFrameMerger* mMerger = nullptr;
    DcsTowerLights* mLights = nullptr;
    bool mAutomationInstalled = false;
    std::string mDataFolder = ".";
    bool mInternalJobMode = false;
    bool mFrameLibraryBypass = false;
    bool mCycleLoopMode = false;

    std::atomic<bool> mCrcFlag{false};
    // has a lock of its own
    DcsRecordQueue mQueue;
};

// The program's context. The start-up installs the one it built before anything may call the
// entry points below, and installs none (null) at teardown once the host link and the frame
// library are gone. Answers null while none is installed.
void DcsInstallProgramContext(DcsContext* context);
DcsContext* DcsProgramContext();
// The program's context for one of those entry points; while none is installed it logs that the
// entry point was called too early and answers null.
DcsContext* DcsProgramContextFor(const char* entryPoint);

// On the program's context: appends the CRC line when its CRC flag is set (none installed:
// nothing, as before the link starts).
size_t DcsWriteCrc(std::string& destination, std::string_view record);

// Outside input (a job number, a frame's maker or model) made into one file or folder name by
// the program's one sanitizer: answers false when nothing usable is left, else the name to use.
bool DcsSanitizeFileName(const std::string& name, std::string& safe);

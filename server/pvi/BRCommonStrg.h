#pragma once
// TBRCommonStrg: the server's PLC exchange object. It owns the PVI connection, one typed data
// item per common PLC variable, the connection settings (section "BR" of the common settings
// file), the configuration and timer arrays ("BRConfig.ini"), the request handshake, the
// watchdog, and turns PLC and PVI errors into tBRFehler records for its event viewers.
//
// Construction is in two steps: the most-derived constructor calls Start() when the object is
// complete, and its destructor calls Finish() first, so that the PVI threads never call a
// virtual handler of a half-built or half-destroyed object.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/base/Vdl_SyncObjects.h"
#include "server/pvi/BRTypes.h"
#include "server/pvi/PviObjects.h"

namespace Corvan {

enum tPVIOption : uint8_t {
    po_AutoDownloadConfigOnArrange = 1,
    po_AutoDownloadTimerOnArrange = 2,
};

// Viewer of data changes: (sender, message id). Ids: 1 arrange finished, 2 inputs or outputs
// changed, 3 axis information changed, 4 a new error is in BRLastError.
using TOnDataChangeEvent = std::function<void(void*, int)>;
// Posts a window message (window, message, first and second parameter) to a receiver; installed
// by the user interface. Without one, viewers with a window get no message.
using TWindowMessagePoster = std::function<void(uintptr_t, uint32_t, uintptr_t, intptr_t)>;
void SetWindowMessagePoster(TWindowMessagePoster poster);

constexpr uint32_t kDataChangeMessage = 1536;
constexpr int kMsgArranged = 1;
constexpr int kMsgInOut = 2;
constexpr int kMsgAxes = 3;
constexpr int kMsgError = 4;

// The handshake's error numbers.
constexpr int kErrRequestRefused = 410010;
constexpr int kErrRequestTimeout = 410011;
constexpr int kErrRequestNoPlc = 410012;

// The server's [Runtime] settings the PLC layer reads from the common settings file.
struct TRuntimeSettings {
    std::string PviLibrary;        // absolute path of libpvicom
    std::string ApplicationTitle;  // the device level of the PVI paths by default
};
TRuntimeSettings ReadRuntimeSettings();

class TBRCommonStrg {
public:
    virtual ~TBRCommonStrg();
    TBRCommonStrg(const TBRCommonStrg&) = delete;
    TBRCommonStrg& operator=(const TBRCommonStrg&) = delete;

    // Stores the settings, the configuration and the timer arrays, ends the PVI connection and
    // stops the handlers; once only. The destructor's first step, and the end of a closed
    // connection's exchange (the server makes a new one for the next connection).
    void Finish();

    bool IsConnectionCompleted();
    virtual bool Connect();
    virtual bool Connected();
    virtual void Disconnect();
    virtual void LoadBRSettings();
    virtual void StoreBRSettings();
    virtual int CurrentExtVersion() const { return fExtVersion; }
    virtual void LoadBRConfigFromFile();
    virtual void StoreBRConfigToFile();
    virtual void DownloadBRConfig();
    virtual void LoadBRTimerFromFile();
    virtual void StoreBRTimerToFile();
    void DownloadBRTimer();
    void DownloadAR010IP();

    // The version word of "BRInfo" element 0 compared unsigned (major byte on top); true in
    // simulation.
    bool BRPLCVersionIsAbove(tBRPLCVersion version);
    bool BRPLCVersionIsEqual(tBRPLCVersion version);
    bool BRPLCVersionIsAboveOrEqual(tBRPLCVersion version);
    std::string BRPLCVersionString() const;
    int32_t BROverride() const;

    // The handshake: 0 done, 1 refused by the PLC, -1 time-out, -2 PLC not available.
    virtual int SendPLCCommand(const tBRRequest& request);
    virtual int SendPLCCommand(int32_t request, int32_t param1, double param2,
                               const tBRNCProgName& param3, int32_t param4, double param5);
    bool WaitForPLCCommandResult(int32_t request, int32_t result, uint32_t maxTicks);
    bool WaitForPLCCommandStatus(int32_t request, int32_t status, uint32_t maxTicks);
    bool WaitForPLCInfo(int32_t index, int32_t value, uint32_t maxTicks);

    bool DownloadCompensationFile(const std::string& fileName, const std::string (&moduleNames)[2]);

    // Viewers: `owner` and the window identify a viewer (the method's object in the original
    // design). Ignored without both; a viewer already registered is not added twice.
    void AddEventViewer(uintptr_t hwnd, const void* owner, TOnDataChangeEvent proc);
    void DeleteEventViewer(uintptr_t hwnd, const void* owner);

    void SetBRTimerValue(int index, int32_t value);
    void SetBRConfigValue(int index, int32_t value);
    std::vector<int32_t> BRConfigData() const;
    void SetBRConfigData(const std::vector<int32_t>& data);
    std::vector<int32_t> BRTimerData() const;
    void SetBRTimerData(const std::vector<int32_t>& data);
    bool BRConfigDataModified() const { return fBRConfigDataModified.load(); }
    bool BRTimerDataModified() const { return fBRTimerDataModified.load(); }

    std::vector<tBRRequestStatus> BRRequestStatus() const;
    std::vector<int32_t> BRInfo() const;
    std::vector<bool> BRInput() const;
    std::vector<bool> BROutput() const;
    void SetBROutput(const std::vector<bool>& value);
    std::vector<double> BRAnalogIn() const;
    std::vector<double> BRAnalogOut() const;
    std::vector<tBRAchsInfo> BRAchsenInfo() const;
    tBRFehler BRLastError() const;
    tWatchDogEvent LastWatchDogEvent() const;

    // Told every change of the connection state (on the thread that changed it).
    void SetOnConnectionStatusChange(std::function<void(tConnectionStati)> observer);

    tPviSettings PviSettings() const;
    void SetPviSettings(const tPviSettings& settings);
    uint8_t PVIOptions() const { return fPVIOptions; }
    const std::string& BRConfigFileName() const { return fBRConfigFileName; }
    int ReadExtVersion() const { return fReadExtVersion; }
    TPvi& Pvi() const { return *fPvi; }

    TIntegerItem* BRRequestSyncItem() const { return fBRRequestSyncItem; }
    TBRRequestItem* BRRequestItem() const { return fBRRequestItem; }
    TBRRequestStatusArrayItem* BRRequestStatusItem() const { return fBRRequestStatusItem; }
    TIntegerDynArrayItem* BRConfigDataItem() const { return fBRConfigDataItem; }
    TIntegerDynArrayItem* BRTimerDataItem() const { return fBRTimerDataItem; }
    TBooleanItem* BRWatchDogTimerItem() const { return fBRWatchDogTimerItem; }
    TIntegerDynArrayItem* BRInfoItem() const { return fBRInfoItem; }
    TBooleanDynArrayItem* BRInputItem() const { return fBRInputItem; }
    TBooleanDynArrayItem* BROutputItem() const { return fBROutputItem; }
    TDoubleDynArrayItem* BRAnalogInItem() const { return fBRAnalogInItem; }
    TDoubleDynArrayItem* BRAnalogOutItem() const { return fBRAnalogOutItem; }
    TBRAchsenInfoItem* BRAchsenInfoItem() const { return fBRAchsenInfoItem; }
    TIntegerItem* BRErrorSyncItem() const { return fBRErrorSyncItem; }
    TBRErrorItem* BRErrorItem() const { return fBRErrorItem; }

    // The watchdog interval; the PLC clears "BRWatchDogTimer" within it.
    static constexpr uint32_t kWatchDogIntervalMs = 10000;

protected:
    // `extVersion`: the settings' extension version of the subclass (0 for none).
    TBRCommonStrg(const TRuntimeSettings& runtime, int extVersion);
    // Called by the most-derived constructor.
    void Start();

    virtual void DoError(const tBRFehler& error);
    virtual void DoArrange();
    virtual void DoConnectionStatusChange(tConnectionStati stati, const std::string& text);
    virtual void DoPviError(int errorNumber, const std::string& errorString);
    virtual void DoItemChange(TPviItem& item);
    virtual void DoPviReceiveData(TPviDataItem& item, uint8_t* data, size_t size);
    virtual void OnCheckWatchDog(tWatchDogEvent& event, bool raiseError);
    void NotifyEventViewers(int messageId);

    // Reports a failed handshake; the number follows this call's result.
    void ReportRequestError(int result, bool semaphoreTimeout, const tBRRequest& request);
    int IdleWait();

    // Settings fields: read and written under fSettingsLock.
    mutable std::mutex fSettingsLock;
    tPviSettings fPviSettings;
    int fReadVersion = 0;
    int fReadExtVersion = 0;
    const int fCurrentVersion = 2;
    const int fExtVersion;
    std::string fApplicationTitle;

    uint8_t fPVIOptions = po_AutoDownloadConfigOnArrange | po_AutoDownloadTimerOnArrange;
    std::unique_ptr<TPvi> fPvi;
    std::unique_ptr<tVdlSemaphore> fSyncRequestSemaphore;

    TIntegerItem* fBRRequestSyncItem = nullptr;
    TBRRequestItem* fBRRequestItem = nullptr;
    TBRRequestStatusArrayItem* fBRRequestStatusItem = nullptr;
    TIntegerDynArrayItem* fBRConfigDataItem = nullptr;
    TIntegerDynArrayItem* fBRTimerDataItem = nullptr;
    TBooleanItem* fBRWatchDogTimerItem = nullptr;
    TIntegerDynArrayItem* fBRInfoItem = nullptr;
    TBooleanDynArrayItem* fBRInputItem = nullptr;
    TBooleanDynArrayItem* fBROutputItem = nullptr;
    TDoubleDynArrayItem* fBRAnalogInItem = nullptr;
    TDoubleDynArrayItem* fBRAnalogOutItem = nullptr;
    TBRAchsenInfoItem* fBRAchsenInfoItem = nullptr;
    TIntegerItem* fBRErrorSyncItem = nullptr;
    TBRErrorItem* fBRErrorItem = nullptr;

    std::string fBRConfigFileName;
    std::atomic<bool> fBRConfigDataModified{false};
    std::atomic<bool> fBRTimerDataModified{false};

    // Watchdog state: used by the connection-status thread only, read by others.
    std::atomic<tWatchDogEvent> fLastWatchDogTimerEvent{tWatchDogEvent::wde_initialize};
    uint32_t fBRWatchDogStartTime = 0;
    bool fWatchDogRunning = false;

    mutable std::mutex fErrorLock;  // guards fLastError
    tBRFehler fLastError;

private:
    struct TEventViewer {
        uintptr_t hwnd = 0;
        const void* owner = nullptr;
        TOnDataChangeEvent proc;
    };
    mutable std::mutex fViewerLock;  // guards fEventViewerList, fStatusObserver
    std::vector<TEventViewer> fEventViewerList;
    std::function<void(tConnectionStati)> fStatusObserver;

    // The PVI threads call the handlers only between Start and Finish.
    std::atomic<bool> fReady{false};
    std::atomic<bool> fFinished{false};
    std::mutex fConnectLock;  // one Connect or Disconnect at a time
};

}  // namespace Corvan

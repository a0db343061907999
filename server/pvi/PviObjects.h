#pragma once
// The PVI object model: TPvi holds the connection settings, initialises PVI, receives its global
// events, keeps the PVI objects (line, device, station, CPU and one data item per PLC variable),
// connects and disconnects them and tracks the connection state up to "PLC available".
//
// Every PVI request is asynchronous. Its answer comes through one callback, which only queues it;
// the answer thread handles the queue first in, first out. Each request carries a token of its
// own as user parameter, so an answer is matched to the operation that asked for it: a late
// answer to an operation that already gave up is recognised and released, never taken for the
// answer of the next operation. An operation that needs its answer (a synchronous operation)
// waits for it at most 5000 ms on the server clock.
//
// Threads: the answer thread; the connection-status thread (CPU status and watchdog every
// 500 ms); one arrange thread per arrange event (connects the items); the data-change thread,
// which runs change and link notifications in order, away from the answer thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/base/ServerClock.h"
#include "server/base/Vdl_SyncObjects.h"
#include "server/pvi/BRTypes.h"
#include "server/pvi/PviBinding.h"
#include "server/pvi/PviUtils.h"

namespace Corvan {

enum tConnectionStatus : uint8_t {
    cs_not_connected = 0,
    cs_connected = 1,
    cs_creating_items = 2,
    cs_items_created = 3,
    cs_sps_available = 4,
};
using tConnectionStati = uint8_t;  // one bit per tConnectionStatus
constexpr tConnectionStati StatusBit(tConnectionStatus s) {
    return static_cast<tConnectionStati>(1U << s);
}
std::string ConnectionStatiText(tConnectionStati stati);

enum class TPviConnectType { pcAR000 = 0, pcTCPIP = 1, pcTCPIPRemote = 2 };

struct tPviSettings {
    TPviConnectType ConnectionType = TPviConnectType::pcTCPIP;
    std::string RemoteIP = kDefaultControlAddress;
    int32_t RemotePort = 20000;
    std::string StrgIP = kDefaultControlAddress;
    int32_t StrgPort = 11159;
    int32_t NodeID = 2;
    int32_t ConnectTimeOut = 30;
    int32_t CPURespTimeOut = 1000;
    std::string Obj_PVI = "Pvi";
    std::string Obj_LINE = "LNINA2";
    std::string Obj_DEVICE;
    std::string Obj_STATION = "PLC1";
    std::string Obj_CPU = "CPU";

    bool operator==(const tPviSettings&) const = default;
};

enum class tWatchDogEvent { wde_initialize, wde_active, wde_expired, wde_failed, wde_recovered };

struct TPviResponseInfo {
    int32_t Sequence = 0;
    int32_t Type = 0;    // 1 event, 2 read, 3 write, 4 create, 5 delete, 6 link, 8 unlink
    int32_t Access = 0;  // access type, or event code
    int32_t Error = 0;
    int32_t Length = 0;
};

// PVI access types and event codes the server uses.
constexpr int32_t kAccessVersion = 2;
constexpr int32_t kAccessData = 11;
constexpr int32_t kAccessStatus = 12;
constexpr int32_t kAccessDownload = 21;
constexpr int32_t kAccessModuleList = 34;
constexpr int32_t kAccessVariableList = 36;
constexpr int32_t kEventError = 3;
constexpr int32_t kEventDataChanged = 11;
constexpr int32_t kEventConnect = 240;
constexpr int32_t kEventDisconnect = 241;
constexpr int32_t kEventArrange = 242;
constexpr int32_t kPviAnswerReleased = 12055;
// Our own: the answer did not fit the variable, or the answer queue overflowed.
constexpr int32_t kPviAnswerSizeMismatch = 19005;
constexpr int32_t kPviAnswerDropped = 19013;

// How long a synchronous operation waits for its answer.
constexpr int kSyncAnswerTimeoutMs = 5000;

class TPvi;
class TPviItem;
class TPviDataItem;

using TOnPviArrange = std::function<void(TPvi&)>;
using TOnPviConnectionStatusChange =
    std::function<void(TPvi&, tConnectionStati, const std::string&)>;
// Runs on the answer thread inside the item's data lock, with the freshly received bytes.
using TOnPviReceiveData = std::function<void(TPviDataItem&, uint8_t*, size_t)>;
using TOnCheckWatchDog = std::function<void(tWatchDogEvent&, bool)>;
using TOnPviItemChange = std::function<void(TPviItem&)>;

// The reads of one pass over several items, sent back to back and answered in the order sent.
// An answer is taken only while every earlier read of the pass was answered with success, so
// the pass reads what reading one item after the other, stopping at the first failure, reads.
class TPviReadPass {
public:
    // On the thread handling answers, as the answer of the read at `index` comes: whether it may
    // be taken (no earlier read failed or is still unanswered, that is lost).
    bool MayTake(size_t index) const { return fSucceeded.load() == index; }
    // The answer taken for the read at `index` was a success.
    void Succeed(size_t index) { fSucceeded.store(index + 1); }
    // Whether the read at `index` and every read before it were answered with success.
    bool Succeeded(size_t index) const { return fSucceeded.load() > index; }

    // On the thread handling answers, inside the lock of the item whose read it is (the caller
    // keeps the pass until it has taken that lock): one read of the pass is answered. The caller
    // is woken once, by the last answer of the reads sent, not once a read.
    void Answered();
    // The caller, after sending: waits until each of the `sent` reads is answered, at most until
    // `deadline` (server clock), as a wait for the PLC's answer. True when all were answered.
    bool AwaitAnswers(size_t sent, int64_t deadline);

private:
    std::atomic<size_t> fSucceeded{0};  // the leading reads answered with success
    std::mutex fAnswerLock;             // guards fAnswered and fSent
    std::condition_variable fAllAnswered;
    size_t fAnswered = 0;
    size_t fSent = SIZE_MAX;  // unknown until the caller has sent the pass
};

// ---------------------------------------------------------------- items

class TPviItem {
public:
    TPviItem(TPvi& owner, TPviItemPath path);
    virtual ~TPviItem();
    TPviItem(const TPviItem&) = delete;
    TPviItem& operator=(const TPviItem&) = delete;

    const TPviItemPath& GetPath() const { return fPath; }
    virtual std::string GetObjectDescription() const = 0;
    virtual std::string GetLinkDescription() const = 0;
    // 1 line, 2 device, 3 station, 4 CPU, 7 variable; 0 for the PVI object, which is linked.
    virtual int32_t ObjectType() const = 0;

    virtual bool Connect();
    virtual bool Disconnect();
    // The object's version text (synchronous read, at most 15 bytes); empty on failure.
    std::string GetVersion();

    uint32_t LinkID() const { return fLinkID.load(); }
    const std::string& PathString() const { return fPathString; }
    bool Connected() const { return fConnected.load(); }
    void SetOnLinkCreate(TOnPviItemChange handler);
    TPvi& Owner() const { return fOwner; }
    uintptr_t EventToken() const { return fEventToken; }

    // One answer for this item (on the answer thread, or on the thread of the library's callback
    // when AnswersQuietly); requestId 0 for an event.
    void HandleAnswer(uintptr_t answer, uint64_t requestId);
    // Whether an answer of this kind is handled without anything to report or to pass on to
    // another handler, so that the thread the library calls back on may hand it to the waiting
    // caller itself.
    virtual bool AnswersQuietly(const TPviResponseInfo& info) const {
        (void)info;
        return false;
    }

protected:
    // Reads what the answer carries. `current` tells whether the answer belongs to the
    // operation now waiting (data of a late answer is not taken). May change `error` and name
    // the command text under which a failure is reported.
    virtual void ProcessResponse(uintptr_t answer, const TPviResponseInfo& info, int32_t& error,
                                 bool current, std::string& reportText);

    // One synchronous operation: enters the item's semaphore, issues the request with a fresh
    // token, checks its immediate result ("item: <path> cmd: <command>"), waits for the answer
    // and leaves the semaphore. True only when the request was accepted and answered without
    // error within 5000 ms.
    bool RunRequest(const std::string& commandText,
                    const std::function<int32_t(uintptr_t token)>& issue);
    // RunRequest in two steps, for a pass that sends several requests before it waits for an
    // answer. StartRequest enters the semaphore and issues the request, as the read at `index`
    // of `pass` (none: a request of its own); when that fails, the semaphore is left again and
    // `fault` reports the failure, so that a pass reports only its first. AwaitRequest waits for
    // the answer at most 5000 ms after the request, leaves the semaphore and reports a missing
    // answer when `reportTimeOut`.
    bool StartRequest(const std::string& commandText,
                      const std::function<int32_t(uintptr_t token)>& issue, TPviReadPass* pass,
                      size_t index, std::function<void()>& fault);
    bool AwaitRequest(const std::string& commandText, bool reportTimeOut);

    // The create or link request of Connect.
    bool ConnectObject(const std::string& commandText);
    void QueueLinkNotification();

    std::atomic<uint32_t> fLinkID{0};
    std::atomic<bool> fConnected{false};

private:
    TPvi& fOwner;
    const TPviItemPath fPath;
    const std::string fPathString;
    const uintptr_t fEventToken;
    tVdlSemaphore fSyncRWSemaphore;

    std::mutex fHandlerLock;  // guards fOnLinkCreate
    TOnPviItemChange fOnLinkCreate;

    // The operation now waiting for its answer.
    std::mutex fOpLock;  // guards the fOp members
    std::condition_variable fOpDone;
    uint64_t fOpId = 0;
    bool fOpFinished = false;
    int32_t fOpError = 0;
    int64_t fOpDeadline = 0;          // on the server clock
    TPviReadPass* fOpPass = nullptr;  // the pass the operation belongs to, if any
    size_t fOpPassIndex = 0;

    // Answer thread: ends the waiting operation with that id, if it still waits.
    void FinishRequest(uint64_t requestId, int32_t error);

    // The last answer error reported; the same error is reported again only after a success.
    std::atomic<int32_t> fReportedError{0};

    friend class TPvi;
};

class TPviPviItem : public TPviItem {
public:
    explicit TPviPviItem(TPvi& owner);
    std::string GetObjectDescription() const override { return ""; }
    std::string GetLinkDescription() const override { return "EV="; }
    int32_t ObjectType() const override { return 0; }
    bool Connect() override;
    bool Disconnect() override;
};

class TPviLineItem : public TPviItem {
public:
    explicit TPviLineItem(TPvi& owner);
    std::string GetObjectDescription() const override;
    std::string GetLinkDescription() const override { return "EV="; }
    int32_t ObjectType() const override { return 1; }
};

class TPviDeviceItem : public TPviItem {
public:
    explicit TPviDeviceItem(TPvi& owner);
    std::string GetObjectDescription() const override;
    std::string GetLinkDescription() const override { return "EV="; }
    int32_t ObjectType() const override { return 2; }
};

class TPviStationItem : public TPviItem {
public:
    explicit TPviStationItem(TPvi& owner);
    std::string GetObjectDescription() const override;
    std::string GetLinkDescription() const override { return "EV="; }
    int32_t ObjectType() const override { return 3; }
};

class TPviCPUItem : public TPviItem {
public:
    explicit TPviCPUItem(TPvi& owner);
    std::string GetObjectDescription() const override;
    std::string GetLinkDescription() const override { return "EV=ep"; }
    int32_t ObjectType() const override { return 4; }
    bool Connect() override;

    std::string StatusString() const;
    // Without waiting; 410001 when not connected.
    void ReadStatusAsync();
    std::string ReadStatusSync();
    bool WriteStatusRequestSync(const std::string& statusRequest);
    bool DownloadModuleSync(const std::string& moduleName, const std::string& fileName,
                            const std::string& moduleType, const std::string& memoryType);
    std::string GetModulesSync();
    std::string GetVariablesSync();

protected:
    void ProcessResponse(uintptr_t answer, const TPviResponseInfo& info, int32_t& error,
                         bool current, std::string& reportText) override;

private:
    mutable std::mutex fTextLock;  // guards fStatusString, fListBuffer, fLongListBuffer
    std::string fStatusString = "Disconnected";
    std::vector<char> fListBuffer = std::vector<char>(2048);
    std::vector<char> fLongListBuffer = std::vector<char>(32769);
};

class TPviDataItem : public TPviItem {
public:
    TPviDataItem(TPvi& owner, int32_t length, const std::string& variableName);
    ~TPviDataItem() override;

    std::string GetObjectDescription() const override;
    std::string GetLinkDescription() const override;
    int32_t ObjectType() const override { return 7; }
    bool Connect() override;

    virtual std::string TypeDescription() const = 0;
    // The byte size of the whole variable.
    virtual int32_t Size() const = 0;

    bool ReadSync();
    // ReadSync of each item in turn up to the first that fails, with the requests sent back to
    // back and the answers awaited in order: the same requests, checks, data taken, reports and
    // result, in about one round trip. Each item's semaphore is held for its own read and they
    // are entered in the order given, so callers read a set of items always in the same order.
    static bool ReadSyncInTurn(const std::vector<TPviDataItem*>& items);
    bool UpdateSync();
    void ResetCounter();

    int32_t Length() const { return fLength.load(); }
    void SetLength(int32_t value);
    int32_t RefreshTime() const { return fRefreshTime.load(); }
    void SetRefreshTime(int32_t value);  // only while not connected
    void SetOnChange(TOnPviItemChange handler);
    bool HasOnChange() const;
    const std::string& VariableName() const { return fVariableName; }
    uint32_t ReadCount() const;
    uint32_t WriteCount() const;
    double ReadTime() const;
    double WriteTime() const;

    // The raw image, copied under the data lock.
    std::vector<uint8_t> GetData() const;
    // Copies as many bytes as both hold.
    void SetData(const std::vector<uint8_t>& data);
    // One element's bytes (ElementSize of them) at the index; false outside 0..Length-1.
    bool GetElement(int32_t index, uint8_t* out, size_t size) const;
    bool SetElement(int32_t index, const uint8_t* in, size_t size);
    int32_t ElementSize() const;

    // A successful read or write of the data (a read with data of the variable's size).
    bool AnswersQuietly(const TPviResponseInfo& info) const override;

protected:
    void ProcessResponse(uintptr_t answer, const TPviResponseInfo& info, int32_t& error,
                         bool current, std::string& reportText) override;
    // Reads the answer's data into the buffer (error answers carry their number as 4 bytes).
    void ReadData(uintptr_t answer, const TPviResponseInfo& info, int32_t& error);
    void AllocateData();
    // Counts a read that took `took` ms into the read count and average.
    void CountRead(double took);

    const std::string fVariableName;
    std::atomic<int32_t> fLength;
    std::atomic<int32_t> fRefreshTime{-1};

    mutable std::mutex fCSData;  // guards fData, fOnChange and the counters below
    std::vector<uint8_t> fData;
    TOnPviItemChange fOnChange;
    uint32_t fReadCount = 0;
    uint32_t fWriteCount = 0;
    double fReadTime = 0.0;
    double fWriteTime = 0.0;
};

// Typed kinds: the size, the type description and value access.
class TBooleanItem : public TPviDataItem {
public:
    TBooleanItem(TPvi& owner, int32_t length, const std::string& name)
        : TPviDataItem(owner, length, name) {}
    std::string TypeDescription() const override { return "VT=boolean"; }
    int32_t Size() const override { return 1; }
    bool Value() const;
    void SetValue(bool value);
};

class TIntegerItem : public TPviDataItem {
public:
    TIntegerItem(TPvi& owner, int32_t length, const std::string& name)
        : TPviDataItem(owner, length, name) {}
    std::string TypeDescription() const override { return "VT=i32"; }
    int32_t Size() const override { return 4; }
    int32_t Value() const;
    void SetValue(int32_t value);
};

class TBooleanDynArrayItem : public TPviDataItem {
public:
    using TPviDataItem::TPviDataItem;
    std::string TypeDescription() const override;
    int32_t Size() const override { return Length(); }
    std::vector<bool> Value() const;
    void SetValue(const std::vector<bool>& value);
};

class TIntegerDynArrayItem : public TPviDataItem {
public:
    using TPviDataItem::TPviDataItem;
    std::string TypeDescription() const override;
    int32_t Size() const override { return 4 * Length(); }
    std::vector<int32_t> Value() const;
    void SetValue(const std::vector<int32_t>& value);
    int32_t Element(int32_t index) const;
    void SetElementValue(int32_t index, int32_t value);
};

class TDoubleDynArrayItem : public TPviDataItem {
public:
    using TPviDataItem::TPviDataItem;
    std::string TypeDescription() const override;
    int32_t Size() const override { return 8 * Length(); }
    std::vector<double> Value() const;
    void SetValue(const std::vector<double>& value);
    double Element(int32_t index) const;
    void SetElementValue(int32_t index, double value);
};

class TBRRequestStatusArrayItem : public TPviDataItem {
public:
    using TPviDataItem::TPviDataItem;
    std::string TypeDescription() const override;
    int32_t Size() const override { return 8 * Length(); }
    std::vector<tBRRequestStatus> Value() const;
    // Zero for a code outside the array.
    tBRRequestStatus GetRequestStatus(int32_t code) const;
};

class TBRRequestItem : public TPviDataItem {
public:
    TBRRequestItem(TPvi& owner, int32_t length, const std::string& name)
        : TPviDataItem(owner, length, name) {}
    std::string TypeDescription() const override { return kBRRequestTypeDescription; }
    int32_t Size() const override { return static_cast<int32_t>(kBRRequestSize); }
    tBRRequest Value() const;
    void SetValue(const tBRRequest& value);
};

class TBRErrorItem : public TPviDataItem {
public:
    TBRErrorItem(TPvi& owner, int32_t length, const std::string& name)
        : TPviDataItem(owner, length, name) {}
    std::string TypeDescription() const override { return kBRErrorTypeDescription; }
    int32_t Size() const override { return static_cast<int32_t>(kBRErrorSize); }
    tBRError Value() const;
};

class TBRAchsenInfoItem : public TPviDataItem {
public:
    using TPviDataItem::TPviDataItem;
    std::string TypeDescription() const override;
    int32_t Size() const override { return static_cast<int32_t>(kBRAchsInfoSize) * Length(); }
    // At most 16 records.
    std::vector<tBRAchsInfo> Value() const;
    tBRAchsInfo Record(int32_t index) const;
    void SetRecord(int32_t index, const tBRAchsInfo& record);
};

// ---------------------------------------------------------------- TPvi

class TPvi {
public:
    struct THandlers {
        TOnPviArrange OnArrange;
        TOnCheckWatchDog OnCheckWatchDog;
        TOnPviConnectionStatusChange OnConnectionStatusChange;
        TOnPviError OnError;
        TOnPviReceiveData OnPviReceiveData;
    };

    // Outside simulation loads the PVI library from its absolute path. The answer and
    // connection-status threads start at once.
    TPvi(const tPviSettings& settings, const std::string& pviLibraryPath, THandlers handlers,
         bool emulation);
    ~TPvi();
    TPvi(const TPvi&) = delete;
    TPvi& operator=(const TPvi&) = delete;

    void Connect();
    void Disconnect();
    void ConnectItems();
    void DisconnectItems();

    // Adds an item made by `make` (which gets this TPvi) to the list, in creation order. Items
    // are added before Connect and live until the TPvi is destroyed.
    template <typename Item, typename... Args>
    Item* AddItem(Args&&... args) {
        auto item = std::make_unique<Item>(*this, std::forward<Args>(args)...);
        Item* raw = item.get();
        Append(std::move(item));
        return raw;
    }
    template <typename Item>
    Item* AddDataItem(const std::string& name, TOnPviItemChange onItemChange,
                      TOnPviItemChange onLinkCreate, int32_t refreshTime, int32_t elementCount) {
        Item* item = AddItem<Item>(elementCount, name);
        const bool withChange = static_cast<bool>(onItemChange);
        item->SetOnChange(std::move(onItemChange));
        item->SetOnLinkCreate(std::move(onLinkCreate));
        item->SetRefreshTime(withChange ? refreshTime : -1);
        return item;
    }

    int Count() const;
    TPviItem* Item(int index) const;
    int IndexOf(const TPviItem* item) const;
    int IndexOfPath(const TPviItemPath& path) const;
    bool PathExists(const TPviItemPath& path) const { return IndexOfPath(path) >= 0; }

    tConnectionStati ConnectionStati() const { return fConnectionStati.load(); }
    bool Connected();
    bool ItemsConnected() const;
    bool PLCAvailable() const;

    // False, and the error reported (410000), when `error` is not 0.
    bool Check(int32_t error, const std::string& text);

    std::string GetStatusSync();
    std::string GetModulesSync();
    std::string GetVariablesSync();
    TPviVariableInfo GetVariableInfoSync(const std::string& variableName);
    bool DownloadModuleSync(const std::string& moduleName, const std::string& fileName,
                            const std::string& moduleType, const std::string& memoryType);
    bool WarmStartSync();
    bool ColdStartSync();
    bool ResetSync();
    bool DiagnosisSync();

    bool Emulation() const { return fEmulation; }
    const tPviSettings& PviSettings() const { return fPviSettings; }
    // The control address the device and CPU objects use.
    std::string EffectiveControlAddress() const;
    const std::string& AR010IP() const { return fAR010IP; }

    TPviPviItem* PviItem() const { return fPviItem; }
    TPviLineItem* LineItem() const { return fLineItem; }
    TPviDeviceItem* DeviceItem() const { return fDeviceItem; }
    TPviStationItem* StationItem() const { return fStationItem; }
    TPviCPUItem* CPUItem() const { return fCPUItem; }

    uint32_t AnswerItemsCreated() const { return fAnswerItemsCreated.load(); }
    uint32_t AnswerItemsDestroyed() const { return fAnswerItemsDestroyed.load(); }
    uint32_t AnswerThreadCounter() const { return fAnswerThreadCounter.load(); }
    uint32_t StatusThreadCounter() const { return fStatusThreadCounter.load(); }
    // The operating system's identifiers of the two threads (0 before they ran).
    uint64_t AnswerThreadId() const { return fAnswerThreadId.load(); }
    uint64_t StatusThreadId() const { return fStatusThreadId.load(); }
    const TPviFunctions& Api() const { return *fApi; }
    const THandlers& Handlers() const { return fHandlers; }

    // State changes, each one atomic: the new state is computed from the old one and stored
    // only if nobody changed it meanwhile; the change handler runs after the store.
    void AddStati(tConnectionStati bits);
    void RemoveStati(tConnectionStati bits);
    void SetStati(tConnectionStati stati);

    // Runs `call` on the data-change thread (dropped while the thread does not exist).
    void PostToDataChangeThread(std::function<void()> call);

    // The one callback given to every PVI request.
    static void PviCallback(uintptr_t answer, uintptr_t userParam);

    // Tokens of user parameters: each names the TPvi, an item's events, or one request.
    uintptr_t NewRequestToken(TPviItem* item, uint64_t requestId);
    uintptr_t NewEventToken(TPviItem* item);
    void ForgetToken(uintptr_t token);
    uint64_t NextRequestId() { return ++fLastRequestId; }

private:
    struct TTokenTarget {
        TPviItem* item = nullptr;  // null: the TPvi itself
        uint64_t requestId = 0;    // 0: events and requests nobody waits for
        bool oneShot = false;      // a request's token, forgotten with its answer
    };
    struct TPviAnswerItem {
        uintptr_t answer = 0;
        uintptr_t token = 0;
    };

    void Append(std::unique_ptr<TPviItem> item);
    void ChangeStati(const std::function<tConnectionStati(tConnectionStati)>& change);
    void QueueAnswer(uintptr_t answer, uintptr_t token);
    // Hands an answer that a caller waits for to that caller at once, on the calling thread;
    // false when it has to go through the answer thread.
    bool AnswerAtOnce(uintptr_t answer, uintptr_t token);
    // The target of a token; a request's token is forgotten with its answer.
    bool TakeTarget(uintptr_t token, TTokenTarget& target);
    // Answer thread: the answers dropped from the full queue, then one batch in order.
    void HandleAnswers(const std::deque<TPviAnswerItem>& batch,
                       const std::vector<TPviAnswerItem>& dropped);
    void HandlePviMessage(uintptr_t answer);
    void StartThreads();
    void StopStatusThread();
    void StopAnswerThread();
    void AnswerThreadBody();
    void StatusThreadBody();
    void StartArrangeThread();
    // Marks the answers in flight while any is queued or being handled (fAnswerLock held).
    void MarkAnswersLocked();
    void JoinArrangeThreads();
    void StartDataChangeThread();
    void StopDataChangeThread();
    static void CountUp(std::atomic<uint32_t>& counter);

    const tPviSettings fPviSettings;
    const bool fEmulation;
    const THandlers fHandlers;
    std::shared_ptr<const TPviFunctions> fApi;
    const uint32_t fInstance;
    std::string fAR010IP;

    mutable std::mutex fListLock;  // guards FList
    std::vector<std::unique_ptr<TPviItem>> FList;
    TPviPviItem* fPviItem = nullptr;
    TPviLineItem* fLineItem = nullptr;
    TPviDeviceItem* fDeviceItem = nullptr;
    TPviStationItem* fStationItem = nullptr;
    TPviCPUItem* fCPUItem = nullptr;

    std::atomic<tConnectionStati> fConnectionStati{StatusBit(cs_not_connected)};
    std::atomic<bool> fPviInitialized{false};

    std::mutex fVarListLock;  // guards fVarList
    std::string fVarList;

    std::mutex fTokenLock;  // guards fTokens, fNextToken
    std::map<uintptr_t, TTokenTarget> fTokens;
    uintptr_t fNextToken = 1;
    uintptr_t fOwnToken = 0;
    std::atomic<uint64_t> fLastRequestId{0};

    // The answer queue, first in first out.
    std::mutex fAnswerLock;  // guards fAnswers, fDropped, fAnswerStop, fAnswerBusy
    std::condition_variable fAnswerWake;
    std::deque<TPviAnswerItem> fAnswers;
    std::vector<TPviAnswerItem> fDropped;
    bool fAnswerStop = false;
    // Answers are being handled (by the answer thread, or at once by the thread of the
    // library's callback): answers are handled one at a time, in the order they came.
    bool fAnswerBusy = false;
    TServerInFlight fAnswersInFlight{"PviAnswers"};
    std::thread fAnswerThread;

    std::mutex fStatusLock;  // guards fStatusStop
    std::condition_variable fStatusWake;
    bool fStatusStop = false;
    std::thread fStatusThread;

    std::mutex fArrangeLock;  // guards fArrangeThreads; held by one arrange at a time too
    std::vector<std::thread> fArrangeThreads;
    std::mutex fArrangeRunLock;  // one ConnectItems at a time
    std::atomic<bool> fArrangeStop{false};

    std::mutex fDataChangeLock;  // guards fDataChangeQueue, fDataChangeStop, fDataChangeRunning
    std::condition_variable fDataChangeWake;
    std::deque<std::function<void()>> fDataChangeQueue;
    bool fDataChangeStop = false;
    bool fDataChangeRunning = false;
    std::thread fDataChangeThread;

    std::mutex fThreadsLock;  // guards starting and stopping the answer and status threads

    std::atomic<uint32_t> fAnswerItemsCreated{0};
    std::atomic<uint32_t> fAnswerItemsDestroyed{0};
    std::atomic<uint32_t> fAnswerThreadCounter{0};
    std::atomic<uint32_t> fStatusThreadCounter{0};
    std::atomic<uint64_t> fAnswerThreadId{0};
    std::atomic<uint64_t> fStatusThreadId{0};
};

// The largest variable image the server takes (the PVI link carries at most 65536 bytes).
constexpr int32_t kMaxVariableBytes = 65536;

}  // namespace Corvan

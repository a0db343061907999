// The PVI objects: the common request machinery of an item, the fixed objects (PVI, line,
// device, station, CPU) and the data items (their typed kinds in PviTypedItems.cpp).

#include <atomic>
#include <chrono>
#include <cstring>

#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/base/procs.h"
#include "server/pvi/PviObjects.h"

namespace Corvan {

namespace {

// 4808, 12040 and 12050 are no errors on variables.
int32_t MapVariableError(int32_t error) {
    return (error == 4808 || error == 12040 || error == 12050) ? 0 : error;
}

TPviItemPath BasePath(const tPviSettings& s, int levels) {
    TPviItemPath path;
    const std::string names[5] = {s.Obj_PVI, s.Obj_LINE, s.Obj_DEVICE, s.Obj_STATION, s.Obj_CPU};
    for (int i = 0; i < levels; ++i)
        path[static_cast<size_t>(i)] = names[i];
    return path;
}

// Set once the library has refused kPviModeCallbackHeld: it is not asked with it again.
std::atomic<bool> gHeldModeRefused{false};

double ElapsedMs(int64_t startMicros) {
    return static_cast<double>(TServerClock::GetMicroseconds() - startMicros) / 1000.0;
}

}  // namespace

// ================================================================ TPviReadPass

void TPviReadPass::Answered() {
    bool all = false;
    {
        std::lock_guard<std::mutex> guard(fAnswerLock);
        ++fAnswered;
        all = fAnswered >= fSent;
    }
    // After the lock is let go, so the caller does not wake only to wait for it; the pass is
    // still there, as the caller takes the answering item's lock before it lets the pass go.
    if (all)
        fAllAnswered.notify_all();
}

bool TPviReadPass::AwaitAnswers(size_t sent, int64_t deadline) {
    std::unique_lock<std::mutex> guard(fAnswerLock);
    fSent = sent;
    return TServerClock::WaitUntil(
        fAllAnswered, guard, deadline, [&] { return fAnswered >= fSent; }, true);
}

// ================================================================ TPviItem

TPviItem::TPviItem(TPvi& owner, TPviItemPath path)
    : fOwner(owner),
      fPath(std::move(path)),
      fPathString(PviPathToString(fPath)),
      fEventToken(owner.NewEventToken(this)),
      fSyncRWSemaphore(fPathString, 1, 1) {}

TPviItem::~TPviItem() = default;

void TPviItem::SetOnLinkCreate(TOnPviItemChange handler) {
    std::lock_guard<std::mutex> guard(fHandlerLock);
    fOnLinkCreate = std::move(handler);
}

void TPviItem::QueueLinkNotification() {
    TOnPviItemChange handler;
    {
        std::lock_guard<std::mutex> guard(fHandlerLock);
        handler = fOnLinkCreate;
    }
    if (handler) {
        fOwner.PostToDataChangeThread([this, handler] { handler(*this); });
    }
}

bool TPviItem::RunRequest(const std::string& commandText,
                          const std::function<int32_t(uintptr_t)>& issue) {
    std::function<void()> fault;
    if (!StartRequest(commandText, issue, nullptr, 0, fault)) {
        fault();
        return false;
    }
    return AwaitRequest(commandText, true);
}

bool TPviItem::StartRequest(const std::string& commandText,
                            const std::function<int32_t(uintptr_t)>& issue, TPviReadPass* pass,
                            size_t index, std::function<void()>& fault) {
    try {
        // Without limit as asked, which the semaphore bounds to 6 s; the time-out is handled
        // here, on whatever thread runs the operation.
        fSyncRWSemaphore.Enter(-1);
    } catch (const EVdlEventObject& e) {
        fault = [this, text = std::string(e.what())] {
            ReportPviError(kErrPviNoAnswer, fPathString, text);
        };
        return false;
    }
    const uint64_t id = fOwner.NextRequestId();
    {
        std::lock_guard<std::mutex> guard(fOpLock);
        fOpId = id;
        fOpFinished = false;
        fOpError = 0;
        fOpPass = pass;
        fOpPassIndex = index;
    }
    const uintptr_t token = fOwner.NewRequestToken(this, id);
    const int32_t result = issue(token);
    if (result != 0) {
        TVdlSemaphoreHold hold(fSyncRWSemaphore);
        fOwner.ForgetToken(token);
        {
            std::lock_guard<std::mutex> guard(fOpLock);
            fOpId = 0;
            fOpPass = nullptr;
        }
        fault = [this, result, text = "item: " + fPathString + " cmd: " + commandText] {
            fOwner.Check(result, text);
        };
        return false;
    }
    std::lock_guard<std::mutex> guard(fOpLock);
    fOpDeadline = TServerClock::GetMicroseconds() + int64_t{kSyncAnswerTimeoutMs} * 1000;
    return true;
}

bool TPviItem::AwaitRequest(const std::string& commandText, bool reportTimeOut) {
    TVdlSemaphoreHold hold(fSyncRWSemaphore);
    bool answered = false;
    int32_t error = 0;
    {
        std::unique_lock<std::mutex> guard(fOpLock);
        answered = TServerClock::WaitUntil(
            fOpDone, guard, fOpDeadline, [&] { return fOpFinished; }, true);
        error = fOpError;
        fOpId = 0;  // a later answer to this request is late
        fOpPass = nullptr;
    }
    if (!answered) {
        if (reportTimeOut)
            ReportPviError(kErrPviNoAnswer, fPathString, commandText);
        return false;
    }
    return error == 0;
}

void TPviItem::FinishRequest(uint64_t requestId, int32_t error) {
    {
        std::lock_guard<std::mutex> guard(fOpLock);
        if (requestId == 0 || requestId != fOpId || fOpFinished)
            return;
        fOpFinished = true;
        fOpError = error;
        if (fOpPass != nullptr)
            fOpPass->Answered();
    }
    // Told after the lock is let go, so the waiter does not wake only to wait for it.
    fOpDone.notify_all();
}

void TPviItem::HandleAnswer(uintptr_t answer, uint64_t requestId) {
    const TPviFunctions& api = fOwner.Api();
    int32_t raw[5] = {};
    uint32_t link = 0;
    int32_t error = api.PviGetResponseInfo(answer, &link, nullptr, raw, sizeof raw);
    TPviResponseInfo info{raw[0], raw[1], raw[2], raw[3], raw[4]};
    std::string reportText = "Async Callback " + fPathString;
    if (requestId != 0) {
        bool finished = false;
        bool passEnded = false;
        {
            std::lock_guard<std::mutex> guard(fOpLock);
            const bool current = requestId == fOpId && !fOpFinished;
            passEnded = current && fOpPass != nullptr && !fOpPass->MayTake(fOpPassIndex);
            if (passEnded) {
                // Its pass ended at an earlier read: released unread and unreported, as if it
                // had never been asked for.
                if (error != kPviAnswerReleased) {
                    std::string unused;
                    ProcessResponse(answer, info, error, false, unused);
                }
            } else {
                if (error != kPviAnswerReleased)
                    ProcessResponse(answer, info, error, current, reportText);
                if (current && fOpPass != nullptr && error == 0)
                    fOpPass->Succeed(fOpPassIndex);
            }
            if (current) {
                fOpFinished = true;
                fOpError = error;
                finished = true;
                if (fOpPass != nullptr)
                    fOpPass->Answered();
            }
        }
        // Told after the lock is let go, so the waiter does not wake only to wait for it.
        if (finished)
            fOpDone.notify_all();
        if (passEnded)
            return;
    } else if (error != kPviAnswerReleased) {
        ProcessResponse(answer, info, error, true, reportText);
    }
    if (error != 0) {
        // A lasting fault (a lost link) answers every request with the same error: it is
        // reported once, and again only after a success. An empty text means the answer's own
        // handling has said what there was to say.
        if (!reportText.empty() && Connected() && fReportedError.exchange(error) != error) {
            fOwner.Check(error, reportText);
        }
    } else {
        fReportedError.store(0);
    }
}

void TPviItem::ProcessResponse(uintptr_t answer, const TPviResponseInfo& info, int32_t& error,
                               bool current, std::string&) {
    const TPviFunctions& api = fOwner.Api();
    switch (info.Type) {
        case 1:
            if (info.Access == kEventError) {
                int32_t value = 0;
                const int32_t r = api.PviReadResponse(answer, &value, 4);
                error = r != 0 ? r : value;
            } else {
                error = api.PviReadResponse(answer, nullptr, 0);
            }
            break;
        case 2:
            error = api.PviReadResponse(answer, nullptr, 0);
            break;
        case 3:
            error = api.PviWriteResponse(answer);
            break;
        case 4:
        case 6: {
            uint32_t link = 0;
            error = info.Type == 4 ? api.PviCreateResponse(answer, &link)
                                   : api.PviLinkResponse(answer, &link);
            if (current) {
                fLinkID.store(link);
                QueueLinkNotification();
            }
            break;
        }
        case 5:
            error = api.PviDeleteResponse(answer);
            break;
        case 8:
            error = api.PviUnlinkResponse(answer);
            break;
        default:
            break;
    }
}

bool TPviItem::ConnectObject(const std::string& commandText) {
    const TPviFunctions& api = fOwner.Api();
    const std::string objectDescription = GetObjectDescription();
    const std::string linkDescription = GetLinkDescription();
    const int32_t type = ObjectType();
    // A create answered with an error is a failed connect, not a connected item.
    const bool ok = RunRequest(commandText, [&](uintptr_t token) {
        return api.PviCreateRequest(fPathString.c_str(), type, objectDescription.c_str(),
                                    &TPvi::PviCallback, kPviModeCallback, fEventToken,
                                    linkDescription.c_str(), &TPvi::PviCallback, kPviModeCallback,
                                    token);
    });
    fConnected.store(ok);
    return ok;
}

bool TPviItem::Connect() {
    return ConnectObject("PviCreateRequest");
}

bool TPviItem::Disconnect() {
    const bool was = fConnected.exchange(false);
    if (!was)
        return true;
    const TPviFunctions& api = fOwner.Api();
    return RunRequest("PviDelete " + fPathString, [&](uintptr_t token) {
        return api.PviDeleteRequest(fPathString.c_str(), &TPvi::PviCallback, kPviModeCallback,
                                    token);
    });
}

std::string TPviItem::GetVersion() {
    if (fOwner.Emulation())
        return "";
    char buffer[16] = {};
    const int32_t r = fOwner.Api().PviRead(LinkID(), kAccessVersion, nullptr, 0, buffer, 15);
    if (r != 0)
        return "";
    return std::string(buffer, strnlen(buffer, 15));
}

// ---------------------------------------------------------------- fixed items

TPviPviItem::TPviPviItem(TPvi& owner) : TPviItem(owner, BasePath(owner.PviSettings(), 1)) {}

bool TPviPviItem::Connect() {
    const TPviFunctions& api = Owner().Api();
    const bool ok = RunRequest("PviLinkRequest", [&](uintptr_t token) {
        return api.PviLinkRequest(PathString().c_str(), &TPvi::PviCallback, kPviModeCallback, 0,
                                  "EV=", &TPvi::PviCallback, kPviModeCallback, token);
    });
    fConnected.store(ok);
    return ok;
}

bool TPviPviItem::Disconnect() {
    fConnected.store(false);
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    return RunRequest("PviUnlink " + PathString(), [&](uintptr_t token) {
        return api.PviUnlinkRequest(link, &TPvi::PviCallback, kPviModeCallback, token);
    });
}

TPviLineItem::TPviLineItem(TPvi& owner) : TPviItem(owner, BasePath(owner.PviSettings(), 2)) {}

std::string TPviLineItem::GetObjectDescription() const {
    return "CD=" + Owner().PviSettings().Obj_LINE;
}

TPviDeviceItem::TPviDeviceItem(TPvi& owner) : TPviItem(owner, BasePath(owner.PviSettings(), 3)) {}

std::string TPviDeviceItem::GetObjectDescription() const {
    const tPviSettings& s = Owner().PviSettings();
    if (s.ConnectionType == TPviConnectType::pcAR000) {
        return "CD=\"/IF=Tcpip /SA=" + std::to_string(s.NodeID) + "\"";
    }
    return "CD=\"/IF=Tcpip /LOPO=" + std::to_string(s.StrgPort) +
           " /SA=" + std::to_string(s.NodeID) + "\"";
}

TPviStationItem::TPviStationItem(TPvi& owner) : TPviItem(owner, BasePath(owner.PviSettings(), 4)) {}

std::string TPviStationItem::GetObjectDescription() const {
    return "CD=\"" + Owner().PviSettings().Obj_STATION + "\"";
}

// ---------------------------------------------------------------- CPU

TPviCPUItem::TPviCPUItem(TPvi& owner) : TPviItem(owner, BasePath(owner.PviSettings(), 5)) {}

std::string TPviCPUItem::GetObjectDescription() const {
    const tPviSettings& s = Owner().PviSettings();
    if (s.ConnectionType == TPviConnectType::pcAR000) {
        return "CD=\"/DAIP=" + s.StrgIP + " /REPO=" + std::to_string(s.StrgPort) +
               " /RT=" + std::to_string(s.CPURespTimeOut) + "\"";
    }
    return "CD=\"/DAIP=" + Owner().EffectiveControlAddress() +
           " /REPO=" + std::to_string(s.StrgPort) + " /RT=" + std::to_string(s.CPURespTimeOut) +
           " /CKDA=0 /ANSL=1 /TA=i386\"";
}

std::string TPviCPUItem::StatusString() const {
    std::lock_guard<std::mutex> guard(fTextLock);
    return fStatusString;
}

bool TPviCPUItem::Connect() {
    {
        std::lock_guard<std::mutex> guard(fTextLock);
        fStatusString = "Disconnected";
    }
    const bool ok = ConnectObject("PviCreateRequest");
    if (ok)
        ReadStatusSync();
    return ok;
}

void TPviCPUItem::ReadStatusAsync() {
    if (!Connected()) {
        ReportPviError(kErrPviNotConnected, PathString(), "");
        return;
    }
    const uintptr_t token = Owner().NewRequestToken(this, 0);
    const int32_t r = Owner().Api().PviReadRequest(LinkID(), kAccessStatus, &TPvi::PviCallback,
                                                   kPviModeCallback, token);
    if (!Owner().Check(r, "item: " + PathString() + " cmd: ReadStatusAsync")) {
        Owner().ForgetToken(token);
    }
}

std::string TPviCPUItem::ReadStatusSync() {
    if (!Connected())
        return "";
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    RunRequest("PviReadRequest Status", [&](uintptr_t token) {
        return api.PviReadRequest(link, kAccessStatus, &TPvi::PviCallback, kPviModeCallback, token);
    });
    return StatusString();
}

bool TPviCPUItem::WriteStatusRequestSync(const std::string& statusRequest) {
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    const bool ok = RunRequest("WriteStatus " + statusRequest, [&](uintptr_t token) {
        return api.PviWriteRequest(link, kAccessStatus, statusRequest.c_str(),
                                   static_cast<int32_t>(statusRequest.size()), &TPvi::PviCallback,
                                   kPviModeCallback, token);
    });
    if (ok)
        Owner().RemoveStati(StatusBit(cs_sps_available));
    return ok;
}

bool TPviCPUItem::DownloadModuleSync(const std::string& moduleName, const std::string& fileName,
                                     const std::string& moduleType, const std::string& memoryType) {
    const std::string text =
        "\"" + fileName + "\" \"MT=" + moduleType + " MN=" + moduleName + "\" LD=" + memoryType;
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    return RunRequest("Download", [&](uintptr_t token) {
        return api.PviWriteRequest(link, kAccessDownload, text.c_str(),
                                   static_cast<int32_t>(text.size()), &TPvi::PviCallback,
                                   kPviModeCallback, token);
    });
}

std::string TPviCPUItem::GetModulesSync() {
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    if (!RunRequest("List Modules", [&](uintptr_t token) {
            return api.PviReadRequest(link, kAccessModuleList, &TPvi::PviCallback, kPviModeCallback,
                                      token);
        })) {
        return "";
    }
    std::lock_guard<std::mutex> guard(fTextLock);
    return ListBufferToText(fListBuffer.data(), fListBuffer.size());
}

std::string TPviCPUItem::GetVariablesSync() {
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    if (!RunRequest("Variables Sync", [&](uintptr_t token) {
            return api.PviReadRequest(link, kAccessVariableList, &TPvi::PviCallback,
                                      kPviModeCallback, token);
        })) {
        return "";
    }
    std::lock_guard<std::mutex> guard(fTextLock);
    return ListBufferToText(fLongListBuffer.data(), fLongListBuffer.size());
}

void TPviCPUItem::ProcessResponse(uintptr_t answer, const TPviResponseInfo& info, int32_t& error,
                                  bool current, std::string& reportText) {
    const TPviFunctions& api = Owner().Api();
    if (info.Type == 2 && info.Access == kAccessStatus) {
        char buffer[21] = {};
        const int32_t r = api.PviReadResponse(answer, buffer, 20);
        error = r;
        // A failed status read is the PLC's absence, reported as lost availability (410005)
        // when it was available, not as a failed call: a runtime still starting answers so.
        reportText.clear();
        if (r != 0) {
            if (Owner().PLCAvailable()) {
                Owner().RemoveStati(StatusBit(cs_sps_available));
                ReportPviError(kErrPviPlcLost, "", "");
            }
            std::lock_guard<std::mutex> guard(fTextLock);
            fStatusString = "Disconnected";
            return;
        }
        std::string text(buffer, strnlen(buffer, 20));
        const std::string lower = LowerCase(text);
        const size_t st = lower.find("st=");
        if (st != std::string::npos)
            text.erase(st, 3);
        text = Trim(text);
        {
            std::lock_guard<std::mutex> guard(fTextLock);
            fStatusString = text;
        }
        // Counted whenever the PLC reports running, not only when the text changes, so that a
        // PLC that comes back with the same text after a lost link becomes available again.
        if (text == "WarmStart" || text == "ColdStart" || text == "Diagnose" || text == "Reset") {
            Owner().AddStati(StatusBit(cs_sps_available));
        }
        return;
    }
    if (info.Type == 2 &&
        (info.Access == kAccessModuleList || info.Access == kAccessVariableList)) {
        std::lock_guard<std::mutex> guard(fTextLock);
        std::vector<char>& buffer =
            info.Access == kAccessModuleList ? fListBuffer : fLongListBuffer;
        if (!current) {
            error = api.PviReadResponse(answer, nullptr, 0);
            return;
        }
        std::fill(buffer.begin(), buffer.end(), '\0');
        // One byte stays NUL, so the text always ends.
        error = api.PviReadResponse(answer, buffer.data(), static_cast<int32_t>(buffer.size() - 1));
        reportText = info.Access == kAccessModuleList ? "PviReadResponse GetModules"
                                                      : "PviReadResponse GetVariables";
        return;
    }
    if (info.Type == 3) {
        error = api.PviWriteResponse(answer);
        if (info.Access == kAccessData)
            reportText = "Write response var.";
        if (info.Access == kAccessStatus)
            reportText = "Write response control status";
        if (info.Access == kAccessDownload)
            reportText = "Write response Download";
        return;
    }
    TPviItem::ProcessResponse(answer, info, error, current, reportText);
}

// ================================================================ data items

TPviDataItem::TPviDataItem(TPvi& owner, int32_t length, const std::string& variableName)
    : TPviItem(owner,
               [&] {
                   TPviItemPath path = BasePath(owner.PviSettings(), 5);
                   path[7] = variableName;
                   return path;
               }()),
      fVariableName(variableName),
      fLength(length) {}

TPviDataItem::~TPviDataItem() = default;

void TPviDataItem::AllocateData() {
    const int32_t size = Size();
    std::lock_guard<std::mutex> guard(fCSData);
    fData.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
}

void TPviDataItem::SetLength(int32_t value) {
    if (fLength.exchange(value) != value || Size() != static_cast<int32_t>(GetData().size())) {
        AllocateData();
    }
}

void TPviDataItem::SetRefreshTime(int32_t value) {
    if (!Connected())
        fRefreshTime.store(value);
}

void TPviDataItem::SetOnChange(TOnPviItemChange handler) {
    std::lock_guard<std::mutex> guard(fCSData);
    fOnChange = std::move(handler);
}

bool TPviDataItem::HasOnChange() const {
    std::lock_guard<std::mutex> guard(fCSData);
    return static_cast<bool>(fOnChange);
}

uint32_t TPviDataItem::ReadCount() const {
    std::lock_guard<std::mutex> guard(fCSData);
    return fReadCount;
}
uint32_t TPviDataItem::WriteCount() const {
    std::lock_guard<std::mutex> guard(fCSData);
    return fWriteCount;
}
double TPviDataItem::ReadTime() const {
    std::lock_guard<std::mutex> guard(fCSData);
    return fReadTime;
}
double TPviDataItem::WriteTime() const {
    std::lock_guard<std::mutex> guard(fCSData);
    return fWriteTime;
}

void TPviDataItem::ResetCounter() {
    std::lock_guard<std::mutex> guard(fCSData);
    fReadCount = fWriteCount = 0;
    fReadTime = fWriteTime = 0.0;
}

std::string TPviDataItem::GetObjectDescription() const {
    return "CD=\"" + fVariableName + "\" AT=rw RF=" + std::to_string(RefreshTime()) + " HY=0";
}

std::string TPviDataItem::GetLinkDescription() const {
    return std::string("EV=") + (HasOnChange() ? "ed" : "e") + " LT=prc " + TypeDescription();
}

std::vector<uint8_t> TPviDataItem::GetData() const {
    std::lock_guard<std::mutex> guard(fCSData);
    return fData;
}

void TPviDataItem::SetData(const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> guard(fCSData);
    std::memcpy(fData.data(), data.data(), std::min(data.size(), fData.size()));
}

int32_t TPviDataItem::ElementSize() const {
    const int32_t length = Length();
    return length == 0 ? Size() : Size() / length;
}

bool TPviDataItem::GetElement(int32_t index, uint8_t* out, size_t size) const {
    const int32_t elementSize = ElementSize();
    std::lock_guard<std::mutex> guard(fCSData);
    const size_t offset = static_cast<size_t>(index) * static_cast<size_t>(elementSize);
    if (index < 0 || index >= Length() || offset + size > fData.size())
        return false;
    std::memcpy(out, fData.data() + offset, size);
    return true;
}

bool TPviDataItem::SetElement(int32_t index, const uint8_t* in, size_t size) {
    const int32_t elementSize = ElementSize();
    std::lock_guard<std::mutex> guard(fCSData);
    const size_t offset = static_cast<size_t>(index) * static_cast<size_t>(elementSize);
    if (index < 0 || index >= Length() || offset + size > fData.size())
        return false;
    std::memcpy(fData.data() + offset, in, size);
    return true;
}

bool TPviDataItem::Connect() {
    const TPviVariableInfo info = Owner().GetVariableInfoSync(fVariableName);
    if (!info.Name.empty() && info.Elements != 0) {
        const int64_t bytes = int64_t{ElementSize()} * info.Elements;
        if (info.Elements > 0 && bytes <= kMaxVariableBytes) {
            SetLength(info.Elements);
        } else {
            LogServerMessage(0, 0,
                             "PLC variable " + fVariableName + " with " +
                                 std::to_string(info.Elements) + " elements refused: too large");
            return false;
        }
    }
    return ConnectObject("PviCreateRequest" + PathString());
}

bool TPviDataItem::ReadSync() {
    bool result = Connected();
    if (result)
        result = Owner().PLCAvailable();
    if (!result)
        return false;
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    const int64_t t0 = TServerClock::GetMicroseconds();
    result = RunRequest("PviReadRequest " + PathString(), [&](uintptr_t token) {
        return api.PviReadRequest(link, kAccessData, &TPvi::PviCallback, kPviModeCallback, token);
    });
    CountRead(ElapsedMs(t0));
    return result;
}

bool TPviDataItem::ReadSyncInTurn(const std::vector<TPviDataItem*>& items) {
    struct TRead {
        TPviDataItem* item = nullptr;
        std::string commandText;
        int64_t start = 0;
        bool started = false;
        std::function<void()> fault;
    };
    TPviReadPass pass;
    std::vector<TRead> reads;
    reads.reserve(items.size());
    bool allSent = true;
    for (TPviDataItem* item : items) {
        if (!item->Connected() || !item->Owner().PLCAvailable()) {
            allSent = false;
            break;
        }
        TRead& read = reads.emplace_back();
        read.item = item;
        read.commandText = "PviReadRequest " + item->PathString();
        read.start = TServerClock::GetMicroseconds();
        const TPviFunctions& api = item->Owner().Api();
        const uint32_t link = item->LinkID();
        // Every read but the last of the pass is held, so the pass goes out in one send.
        const bool held = reads.size() < items.size() && !gHeldModeRefused.load();
        read.started = item->StartRequest(
            read.commandText,
            [&](uintptr_t token) {
                if (held) {
                    const int32_t r = api.PviReadRequest(link, kAccessData, &TPvi::PviCallback,
                                                         kPviModeCallbackHeld, token);
                    if (r != kPviErrorBadMode)
                        return r;
                    gHeldModeRefused.store(true);
                }
                return api.PviReadRequest(link, kAccessData, &TPvi::PviCallback, kPviModeCallback,
                                          token);
            },
            &pass, reads.size() - 1, read.fault);
        if (!read.started) {
            allSent = false;
            break;
        }
    }
    // One wake for the whole pass: the answers come back to back, and a caller woken by each
    // would mostly find the next one not yet handled and wait again.
    size_t sent = 0;
    for (const TRead& read : reads)
        sent += read.started ? 1 : 0;
    if (sent > 0)
        pass.AwaitAnswers(sent, reads.front().start + int64_t{kSyncAnswerTimeoutMs} * 1000);
    // The answers in the order sent. After the first failure the reads that follow are only
    // waited for: they count for nothing, as they would not have been made one after the other.
    bool ok = true;
    for (size_t i = 0; i < reads.size(); ++i) {
        TRead& read = reads[i];
        bool answered = false;
        if (read.started) {
            answered = read.item->AwaitRequest(read.commandText, ok);
        } else if (ok) {
            read.fault();
        }
        if (!ok)
            continue;
        read.item->CountRead(ElapsedMs(read.start));
        ok = answered && pass.Succeeded(i);
    }
    return ok && allSent;
}

void TPviDataItem::CountRead(double took) {
    std::lock_guard<std::mutex> guard(fCSData);
    ++fReadCount;
    if (fReadCount > 1) {
        fReadTime = ((fReadCount - 1) * fReadTime + took) / fReadCount;
    }
}

bool TPviDataItem::UpdateSync() {
    bool result = Connected();
    if (result)
        result = Owner().PLCAvailable();
    if (!result) {
        ReportPviError(kErrPviNotConnected, PathString(), "");
        return false;
    }
    std::vector<uint8_t> image = GetData();
    if (image.empty()) {
        ReportPviError(kErrPviNoBuffer, PathString(), "");
        return false;
    }
    const TPviFunctions& api = Owner().Api();
    const uint32_t link = LinkID();
    const int64_t t0 = TServerClock::GetMicroseconds();
    result = RunRequest("UpdateSync " + PathString(), [&](uintptr_t token) {
        return api.PviWriteRequest(link, kAccessData, image.data(),
                                   static_cast<int32_t>(image.size()), &TPvi::PviCallback,
                                   kPviModeCallback, token);
    });
    const double took = ElapsedMs(t0);
    std::lock_guard<std::mutex> guard(fCSData);
    ++fWriteCount;
    if (fWriteCount > 1) {
        fWriteTime = ((fWriteCount - 1) * fWriteTime + took) / fWriteCount;
    }
    return result;
}

void TPviDataItem::ReadData(uintptr_t answer, const TPviResponseInfo& info, int32_t& error) {
    const TPviFunctions& api = Owner().Api();
    if (info.Error != 0) {
        int32_t value = 0;
        const int32_t r = api.PviReadResponse(answer, &value, 4);
        error = MapVariableError(r != 0 ? r : value);
        return;
    }
    const int32_t size = Size();
    if (info.Length > 0 && info.Length != size) {
        // Data of another size than the variable: the old image is kept.
        api.PviReadResponse(answer, nullptr, 0);
        error = kPviAnswerSizeMismatch;
        return;
    }
    std::vector<uint8_t> image(static_cast<size_t>(size));
    const int32_t r = api.PviReadResponse(answer, image.data(), size);
    error = r;
    if (r != 0)
        return;
    std::lock_guard<std::mutex> guard(fCSData);
    fData = std::move(image);
    if (Owner().Handlers().OnPviReceiveData) {
        Owner().Handlers().OnPviReceiveData(*this, fData.data(), fData.size());
    }
}

bool TPviDataItem::AnswersQuietly(const TPviResponseInfo& info) const {
    if (info.Error != 0 || info.Access != kAccessData)
        return false;
    return info.Type == 3 || (info.Type == 2 && info.Length == Size());
}

void TPviDataItem::ProcessResponse(uintptr_t answer, const TPviResponseInfo& info, int32_t& error,
                                   bool current, std::string& reportText) {
    const TPviFunctions& api = Owner().Api();
    if (info.Type == 1 && info.Access == kEventError) {
        TPviItem::ProcessResponse(answer, info, error, current, reportText);
        error = MapVariableError(error);
    } else if (info.Type == 1 && info.Access == kEventDataChanged) {
        ReadData(answer, info, error);
        if (error == 0) {
            TOnPviItemChange handler;
            {
                std::lock_guard<std::mutex> guard(fCSData);
                handler = fOnChange;
            }
            if (handler)
                Owner().PostToDataChangeThread([this, handler] { handler(*this); });
        }
    } else if (info.Type == 2 && info.Access == kAccessData) {
        if (current) {
            ReadData(answer, info, error);
        } else {
            // A late answer: its data are older than what a later read may have brought.
            error = MapVariableError(api.PviReadResponse(answer, nullptr, 0));
        }
    } else if (info.Type == 3 && info.Access == kAccessData) {
        error = MapVariableError(api.PviWriteResponse(answer));
    } else {
        TPviItem::ProcessResponse(answer, info, error, current, reportText);
    }
}

}  // namespace Corvan

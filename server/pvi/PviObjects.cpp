/*
 * Holds a connection to a PLC through the PVI library, or imitates one in emulation. Connect
 * initialises the library and asks for its global events; the library answers through PviCallback,
 * which finds the object by the instance number inside the token. An answer is then handled at
 * once or queued for the answer thread, and the token's target decides whether an item or the
 * connection itself receives it. An arrange event starts a thread of its own for the OnArrange
 * handler, while further threads check the status and run posted change calls. The state bits
 * change only through ChangeStati, and Disconnect undoes everything in a fixed order.
 */
#include "server/pvi/PviObjects.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/base/procs.h"

namespace Corvan {

namespace {

// A token is the instance number shifted up by 40 bits, with the object's running number below:
// instance 3 and number 7 give 3 * 1099511627776 + 7 = 3298534883335. Shifting right by 40 gives
// back 3, which holds as long as the running number stays below 2^40.
constexpr int kTokenShift = 40;
constexpr size_t kMaxQueuedAnswers = 4096;  // libpvicom keeps no more answers readable

// guards the registry of live TPvi objects, by instance number
std::mutex gInstancesLock;
std::map<uint32_t, TPvi*> gInstances;
uint32_t gNextInstance = 1;

uint32_t RegisterInstance(TPvi* pvi) {
    std::lock_guard<std::mutex> guard(gInstancesLock);
    const uint32_t instance = gNextInstance++;
    gInstances[instance] = pvi;
    return instance;
}

void UnregisterInstance(uint32_t instance) {
    std::lock_guard<std::mutex> guard(gInstancesLock);
    gInstances.erase(instance);
}

void NameThread(std::thread& thread, const char* name) {
    ::pthread_setname_np(thread.native_handle(), name);
}

}  // namespace

// The position in kNames is the bit number, so the value 6 (bits 1 and 2) gives
// "[cs_connected,cs_creating_items]" and 0 gives "[]".
std::string ConnectionStatiText(tConnectionStati stati) {
    static const char* const kNames[] = {"cs_not_connected", "cs_connected", "cs_creating_items",
                                         "cs_items_created", "cs_sps_available"};
    std::string text = "[";
    for (int i = 0; i < 5; ++i) {
        if (stati & (1U << i)) {
            // More than the opening bracket means that a name is already there and needs a comma
            // after it.
            if (text.size() > 1)
                text += ",";
            text += kNames[i];
        }
    }
    return text + "]";
}

// ================================================================ TPvi

TPvi::TPvi(const tPviSettings& settings, const std::string& pviLibraryPath, THandlers handlers,
           bool emulation)
    : fPviSettings(settings),
      fEmulation(emulation),
      fHandlers(std::move(handlers)),
      fApi([&] {
          // The library has to be loaded before its functions are asked for; emulation leaves it
          // unloaded, and the destructor mirrors this choice.
          if (!emulation)
              LoadPviLibrary(pviLibraryPath);
          return PviFunctions();
      }()),
      fInstance(RegisterInstance(this)) {
    fAR010IP = ReadAR010IP("");
    {
        std::lock_guard<std::mutex> guard(fTokenLock);
        fOwnToken = (static_cast<uintptr_t>(fInstance) << kTokenShift) | fNextToken++;
        // A target without an item marks the connection's own token: HandleAnswers passes its
        // answers to HandlePviMessage instead of to an item.
        fTokens[fOwnToken] = TTokenTarget{};
    }
    if (fHandlers.OnError)
        SetPviErrorHandler(this, fHandlers.OnError);
    fPviItem = AddItem<TPviPviItem>();
    fLineItem = AddItem<TPviLineItem>();
    fDeviceItem = AddItem<TPviDeviceItem>();
    fStationItem = AddItem<TPviStationItem>();
    fCPUItem = AddItem<TPviCPUItem>();
    // Last, because the status thread reads fCPUItem as soon as it runs.
    StartThreads();
}

TPvi::~TPvi() {
    // Joins the threads first, since they use the items, the handlers and the library that go away
    // below.
    Disconnect();
    // Waits for a callback that is just running, as PviCallback holds the registry lock until it
    // is through. Later callbacks no longer find the object and return.
    UnregisterInstance(fInstance);
    ClearPviErrorHandler(this);
    {
        std::lock_guard<std::mutex> guard(fListLock);
        // The items go while the library is still loaded, so their destructors can still rely on
        // it.
        FList.clear();
    }
    if (!fEmulation)
        UnloadPviLibrary();
}

void TPvi::Append(std::unique_ptr<TPviItem> item) {
    std::lock_guard<std::mutex> guard(fListLock);
    // The position in the list is the connect order: ConnectItems walks it from the front,
    // DisconnectItems from the back.
    FList.push_back(std::move(item));
}

int TPvi::Count() const {
    std::lock_guard<std::mutex> guard(fListLock);
    return static_cast<int>(FList.size());
}

TPviItem* TPvi::Item(int index) const {
    std::lock_guard<std::mutex> guard(fListLock);
    if (index < 0 || index >= static_cast<int>(FList.size()))
        return nullptr;
    // The pointer outlives the lock but stays owned by FList, so the caller must not delete it.
    return FList[static_cast<size_t>(index)].get();
}

int TPvi::IndexOf(const TPviItem* item) const {
    std::lock_guard<std::mutex> guard(fListLock);
    for (size_t i = 0; i < FList.size(); ++i) {
        if (FList[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

int TPvi::IndexOfPath(const TPviItemPath& path) const {
    std::lock_guard<std::mutex> guard(fListLock);
    for (size_t i = 0; i < FList.size(); ++i) {
        // GetPath runs under fListLock, which is not recursive: it must not call back into the
        // list methods.
        if (SamePath(FList[i]->GetPath(), path))
            return static_cast<int>(i);
    }
    return -1;
}

uintptr_t TPvi::NewRequestToken(TPviItem* item, uint64_t requestId) {
    std::lock_guard<std::mutex> guard(fTokenLock);
    const uintptr_t token = (static_cast<uintptr_t>(fInstance) << kTokenShift) | fNextToken++;
    // One-shot: TakeTarget removes the entry with the first answer, so a second answer to the same
    // request counts as unknown.
    fTokens[token] = TTokenTarget{item, requestId, true};
    return token;
}

uintptr_t TPvi::NewEventToken(TPviItem* item) {
    std::lock_guard<std::mutex> guard(fTokenLock);
    const uintptr_t token = (static_cast<uintptr_t>(fInstance) << kTokenShift) | fNextToken++;
    // Stays valid for any number of events until ForgetToken. The request id 0 is what makes
    // AnswerAtOnce leave events to the answer thread, so a real request must not use 0.
    fTokens[token] = TTokenTarget{item, 0, false};
    return token;
}

void TPvi::ForgetToken(uintptr_t token) {
    std::lock_guard<std::mutex> guard(fTokenLock);
    // An answer still queued for this token is met as unknown by HandleAnswers, which logs it and
    // does not touch the item.
    fTokens.erase(token);
}

std::string TPvi::EffectiveControlAddress() const {
    // The address read at construction wins only when it differs from both the configured and the
    // default one; otherwise the setting applies.
    if (!SameText(fAR010IP, fPviSettings.StrgIP) && !SameText(fAR010IP, kDefaultControlAddress)) {
        return fAR010IP;
    }
    return fPviSettings.StrgIP;
}

// ---------------------------------------------------------------- state

void TPvi::ChangeStati(const std::function<tConnectionStati(tConnectionStati)>& change) {
    tConnectionStati old = fConnectionStati.load();
    tConnectionStati next = 0;
    for (;;) {
        // May run more than once, because a failed exchange reloads old and tries again. The
        // change function must therefore depend on its argument alone and have no side effects.
        next = change(old);
        const tConnectionStati connected = StatusBit(cs_connected);
        const tConnectionStati notConnected = StatusBit(cs_not_connected);
        if ((old & connected) && !(next & connected)) {
            // Losing cs_connected drops every other bit too: connected, items created and PLC
            // available become just cs_not_connected, whatever the change function left.
            next = notConnected;
        } else if ((old & notConnected) && (next & connected)) {
            // The two bits exclude each other: adding cs_connected to cs_not_connected and
            // cs_creating_items leaves cs_connected and cs_creating_items.
            next = static_cast<tConnectionStati>(next & ~notConnected);
        }
        // No change means no notification, so setting a bit that is already set is silent.
        if (next == old)
            return;
        if (fConnectionStati.compare_exchange_weak(old, next))
            break;
    }
    // Runs on whichever thread made the change, often the answer thread, and gets the state this
    // call has stored, not a later one.
    if (fHandlers.OnConnectionStatusChange)
        fHandlers.OnConnectionStatusChange(*this, next, "");
}

void TPvi::AddStati(tConnectionStati bits) {
    ChangeStati([bits](tConnectionStati s) { return static_cast<tConnectionStati>(s | bits); });
}

void TPvi::RemoveStati(tConnectionStati bits) {
    ChangeStati([bits](tConnectionStati s) { return static_cast<tConnectionStati>(s & ~bits); });
}

void TPvi::SetStati(tConnectionStati stati) {
    ChangeStati([stati](tConnectionStati) { return stati; });
}

bool TPvi::Connected() {
    const tConnectionStati s = fConnectionStati.load();
    // The link alone is not enough: the items must have been created as well, so this is still
    // false while ConnectItems is working.
    const bool connected = (s & StatusBit(cs_connected)) && (s & StatusBit(cs_items_created));
    // In emulation the query itself can change the state, and so call the status handler the first
    // time.
    if (fEmulation && !connected)
        AddStati(StatusBit(cs_sps_available));
    return connected;
}

bool TPvi::ItemsConnected() const {
    std::lock_guard<std::mutex> guard(fListLock);
    for (const auto& item : FList) {
        if (!item->Connected())
            return false;
    }
    // An empty list counts as connected.
    return true;
}

bool TPvi::PLCAvailable() const {
    return fCPUItem != nullptr && fCPUItem->Connected() &&
           (fConnectionStati.load() & StatusBit(cs_sps_available));
}

bool TPvi::Check(int32_t error, const std::string& text) {
    // Callers use the result only to decide whether to go on; a nonzero code has been reported by
    // then.
    if (error == 0)
        return true;
    PviErrorMessage(error, text);
    return false;
}

// ---------------------------------------------------------------- services

std::string TPvi::GetStatusSync() {
    return fCPUItem->Connected() ? fCPUItem->ReadStatusSync() : "";
}

std::string TPvi::GetModulesSync() {
    return fCPUItem->GetModulesSync();
}

std::string TPvi::GetVariablesSync() {
    return fCPUItem->GetVariablesSync();
}

TPviVariableInfo TPvi::GetVariableInfoSync(const std::string& variableName) {
    std::string list;
    {
        std::lock_guard<std::mutex> guard(fVarListLock);
        list = fVarList;
    }
    if (list.empty()) {
        // Read without holding fVarListLock, so other callers are not blocked during the request.
        // Two callers may both read the list; the one that stores last wins. An empty result is
        // not kept as an answer: the next call reads again.
        list = GetVariablesSync();
        std::lock_guard<std::mutex> guard(fVarListLock);
        fVarList = list;
    }
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find("\r\n", start);
        if (end == std::string::npos)
            end = list.size();
        const TPviVariableInfo info = ParseVariableInfo(list.substr(start, end - start));
        if (info.Name == variableName)
            return info;
        // Skips the two characters of the line end. With "A\r\nB" (4 characters) the first line
        // ends at 1 and the next starts at 3; that one ends at 4, start becomes 6 and the loop
        // stops.
        start = end + 2;
    }
    return {};
}

bool TPvi::DownloadModuleSync(const std::string& moduleName, const std::string& fileName,
                              const std::string& moduleType, const std::string& memoryType) {
    // Emulation reports success without reading the file or transferring anything.
    if (fEmulation)
        return true;
    return fCPUItem->DownloadModuleSync(moduleName, fileName, moduleType, memoryType);
}

bool TPvi::WarmStartSync() {
    return fCPUItem->WriteStatusRequestSync("ST=WarmStart");
}
bool TPvi::ColdStartSync() {
    return fCPUItem->WriteStatusRequestSync("ST=ColdStart");
}
bool TPvi::ResetSync() {
    return fCPUItem->WriteStatusRequestSync("ST=Reset");
}
bool TPvi::DiagnosisSync() {
    return fCPUItem->WriteStatusRequestSync("ST=Diagnose");
}

// ---------------------------------------------------------------- connect

void TPvi::Connect() {
    // A second Connect ends the old connection completely. Disconnect also stops the threads,
    // which is why they are started again below; threads still running are left as they are.
    if (fConnectionStati.load() & StatusBit(cs_connected))
        Disconnect();
    StartDataChangeThread();
    SetStati(StatusBit(cs_not_connected));
    StartThreads();
    std::string init;
    switch (fPviSettings.ConnectionType) {
        case TPviConnectType::pcAR000:
            init = "LM=100 PT=0";
            break;
        case TPviConnectType::pcTCPIP:
            init = "LM=200";
            break;
        case TPviConnectType::pcTCPIPRemote:
            init = "LM=200 PT=0 IP=" + fPviSettings.RemoteIP +
                   " PN=" + std::to_string(fPviSettings.RemotePort);
            break;
    }
    if (fEmulation) {
        // Emulation passes through no events: all states are set in one step, so the handler is
        // called once, and fPviInitialized stays false.
        AddStati(StatusBit(cs_connected) | StatusBit(cs_creating_items) |
                 StatusBit(cs_items_created) | StatusBit(cs_sps_available));
        return;
    }
    if (!Check(fApi->PviInitialize(fPviSettings.ConnectTimeOut, 0, init.c_str(), nullptr),
               "PviInitialize")) {
        return;
    }
    fPviInitialized.store(true);
    // The items are being created from here on: said before the connect event can come (it may
    // come on the callback thread as soon as it is asked for), so the states follow in order.
    AddStati(StatusBit(cs_creating_items));
    // From here the connection goes on by events: connect adds cs_connected, arrange starts the
    // OnArrange thread. A failed registration is reported but does not end Connect.
    Check(fApi->PviSetGlobEventMsg(kEventConnect, &PviCallback, kPviModeCallback, fOwnToken),
          "PviSetGlobEventMsg(Connect)");
    Check(fApi->PviSetGlobEventMsg(kEventDisconnect, &PviCallback, kPviModeCallback, fOwnToken),
          "PviSetGlobEventMsg(Disconnect)");
    Check(fApi->PviSetGlobEventMsg(kEventArrange, &PviCallback, kPviModeCallback, fOwnToken),
          "PviSetGlobEventMsg(Arrange)");
}

void TPvi::Disconnect() {
    // Taken before the next line clears the bits it is made of. Disconnect joins the arrange, data
    // change, status and answer threads, so it must not be called from a handler running on one of
    // them: a thread cannot join itself.
    const bool wasConnected = Connected();
    SetStati(StatusBit(cs_not_connected));
    // An arrange still connecting items stops at the next item.
    fArrangeStop.store(true);
    JoinArrangeThreads();
    // Reset only after the join, otherwise a running arrange could miss the stop; left set, it
    // would end the next ConnectItems at its first item.
    fArrangeStop.store(false);
    StopDataChangeThread();
    StopStatusThread();
    // The answer thread is still running here so that answers to the items' disconnect requests
    // are handled; it is stopped only afterwards.
    if (!fEmulation && wasConnected)
        DisconnectItems();
    StopAnswerThread();
    // Ends PVI whenever it was initialised, also when the PLC never answered: otherwise the
    // library would go on retrying its link for a TPvi that is gone.
    if (!fEmulation && fPviInitialized.exchange(false)) {
        Check(fApi->PviDeinitialize(), "PviDeinitialize");
    }
    {
        std::lock_guard<std::mutex> guard(fAnswerLock);
        // The answer thread leaves its queue as it is when told to stop, so leftovers are cleared
        // here and do not reach the next connection.
        fAnswers.clear();
        fDropped.clear();
    }
    {
        std::lock_guard<std::mutex> guard(fVarListLock);
        // The next connection may meet other variables, so the list is read anew then.
        fVarList.clear();
    }
}

void TPvi::ConnectItems() {
    // Each arrange event starts its own thread; this lock lets only one of them connect items at a
    // time.
    std::lock_guard<std::mutex> guard(fArrangeRunLock);
    // The items are made on the PLC one request after another, each answered by the PLC's link
    // without the time, while the connection waits for them for a fixed time of this clock. In
    // a test rig the arrange paces the rig's time: it runs at most kArrangeItemAllowanceMs past
    // the item made last while the next one's answer is late, so a loaded machine makes the
    // connection slower, never timed out. After an item has failed it holds nothing more (a
    // link that no longer answers must not hold the time once per item).
    constexpr uint32_t kArrangeItemAllowanceMs = 200;
    auto pacer = std::make_unique<TServerPacer>("PviArrange", kArrangeItemAllowanceMs);
    bool all = true;
    // Count is asked again in each round, so items appended meanwhile are connected too.
    for (int i = 0; i < Count(); ++i) {
        if (fArrangeStop.load())
            return;
        TPviItem* item = Item(i);
        if (!item->Connect()) {
            ReportPviError(kErrPviConnectFailed, item->PathString(), "");
            // The remaining items are still tried, but cs_items_created is not set by this run.
            all = false;
            pacer.reset();
        } else if (pacer != nullptr) {
            pacer->Beat(0);
        }
    }
    if (all)
        AddStati(StatusBit(cs_items_created));
}

void TPvi::DisconnectItems() {
    for (int i = Count() - 1; i >= 0; --i) {
        TPviItem* item = Item(i);
        if (item == fPviItem || item == fLineItem || !item->Connected())
            continue;
        // Caught per item, so that one failure does not keep the items before it in the list from
        // being disconnected.
        try {
            if (!item->Disconnect()) {
                ReportPviError(kErrPviDisconnectFailed, item->PathString(), "");
            }
        } catch (const std::exception& e) {
            ReportPviError(kErrPviDisconnectFailed, item->PathString(), e.what());
        }
    }
}

// ---------------------------------------------------------------- answers

void TPvi::PviCallback(uintptr_t answer, uintptr_t userParam) {
    const auto instance = static_cast<uint32_t>(userParam >> kTokenShift);
    // Held through QueueAnswer, so the object cannot be unregistered while it is in use. An item's
    // HandleAnswer may run under this lock through AnswerAtOnce: it must not create or destroy a
    // TPvi or wait for another callback.
    std::lock_guard<std::mutex> guard(gInstancesLock);
    auto it = gInstances.find(instance);
    if (it == gInstances.end())
        return;
    it->second->QueueAnswer(answer, userParam);
}

void TPvi::CountUp(std::atomic<uint32_t>& counter) {
    uint32_t old = counter.load();
    // Several threads may count at once, hence the exchange loop. The counter goes from 4294967293
    // to 4294967294 and then to 0, never reaching 4294967295.
    while (!counter.compare_exchange_weak(old, old >= 4294967294U ? 0 : old + 1)) {
    }
}

void TPvi::QueueAnswer(uintptr_t answer, uintptr_t token) {
    CountUp(fAnswerItemsCreated);
    if (AnswerAtOnce(answer, token)) {
        CountUp(fAnswerItemsDestroyed);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(fAnswerLock);
        fAnswers.push_back({answer, token});
        // The new answer is added first, then the oldest gives way: with 4096 waiting, the next
        // one moves the first into fDropped, and its request is finished with kPviAnswerDropped.
        if (fAnswers.size() > kMaxQueuedAnswers) {
            // Ended and reported by the answer thread, never dropped silently.
            fDropped.push_back(fAnswers.front());
            fAnswers.pop_front();
        }
        MarkAnswersLocked();
    }
    fAnswerWake.notify_one();
}

bool TPvi::TakeTarget(uintptr_t token, TTokenTarget& target) {
    std::lock_guard<std::mutex> guard(fTokenLock);
    auto it = fTokens.find(token);
    if (it == fTokens.end())
        return false;
    // Copied and erased under one lock, so that only one thread can take a one-shot token, and the
    // copy stays usable after the lock is gone.
    target = it->second;
    if (target.oneShot)
        fTokens.erase(it);
    return true;
}

bool TPvi::AnswerAtOnce(uintptr_t answer, uintptr_t token) {
    // Only the successful reads and writes of data items that a caller waits for: they need
    // nothing but their data taken and the caller woken, which the thread of the callback does
    // as well as the answer thread, one thread hand-over sooner. Their errors are reported, and
    // events and the fixed objects' answers are handled, on the answer thread as before.
    TTokenTarget target;
    {
        std::lock_guard<std::mutex> guard(fTokenLock);
        auto it = fTokens.find(token);
        if (it == fTokens.end() || it->second.item == nullptr || it->second.requestId == 0)
            return false;
        // Only looked up, not taken: if this method returns false, the answer thread must still
        // find the token.
        target = it->second;
    }
    int32_t raw[5] = {};
    uint32_t link = 0;
    if (fApi->PviGetResponseInfo(answer, &link, nullptr, raw, sizeof raw) != 0)
        return false;
    if (!target.item->AnswersQuietly(TPviResponseInfo{raw[0], raw[1], raw[2], raw[3], raw[4]}))
        return false;
    {
        // Not before an answer that came earlier and is still to be handled.
        std::lock_guard<std::mutex> guard(fAnswerLock);
        if (fAnswerStop || fAnswerBusy || !fAnswers.empty() || !fDropped.empty())
            return false;
        // Acts as a baton between this thread and the answer thread: whoever sets it is the only
        // one handling answers, which keeps them in order although no lock is held during the
        // handling.
        fAnswerBusy = true;
        MarkAnswersLocked();
    }
    try {
        // The token may have been forgotten since the look above; then nothing is handled, but the
        // answer still counts as done.
        if (TakeTarget(token, target))
            target.item->HandleAnswer(answer, target.requestId);
    } catch (const std::exception& e) {
        LogServerMessage(0, 0, std::string("PVI answer handling failed: ") + e.what());
    }
    bool more = false;
    {
        std::lock_guard<std::mutex> guard(fAnswerLock);
        fAnswerBusy = false;
        more = !fAnswers.empty() || !fDropped.empty();
        MarkAnswersLocked();
    }
    // An answer queued while fAnswerBusy was set could not start the answer thread, whose wait
    // condition was false at that wake-up. Without this second one it would lie there until the
    // next answer.
    if (more)
        fAnswerWake.notify_one();
    return true;
}

void TPvi::AnswerThreadBody() {
    fAnswerThreadId.store(static_cast<uint64_t>(::gettid()));
    for (;;) {
        std::deque<TPviAnswerItem> batch;
        std::vector<TPviAnswerItem> dropped;
        {
            std::unique_lock<std::mutex> guard(fAnswerLock);
            fAnswerWake.wait(guard, [&] {
                return fAnswerStop || (!fAnswerBusy && (!fAnswers.empty() || !fDropped.empty()));
            });
            // Stopping goes before answers that are still waiting.
            if (fAnswerStop)
                return;
            // The whole queue is taken in one swap and handled without the lock, so callbacks can
            // go on queueing meanwhile.
            batch.swap(fAnswers);
            dropped.swap(fDropped);
            fAnswerBusy = true;
            MarkAnswersLocked();
        }
        HandleAnswers(batch, dropped);
        {
            std::lock_guard<std::mutex> guard(fAnswerLock);
            fAnswerBusy = false;
            MarkAnswersLocked();
        }
        // Counts handled batches, not single answers.
        CountUp(fAnswerThreadCounter);
    }
}

void TPvi::HandleAnswers(const std::deque<TPviAnswerItem>& batch,
                         const std::vector<TPviAnswerItem>& dropped) {
    // Dropped answers come first because they are older than those in the batch; finishing the
    // request with an error releases a caller who would otherwise wait for an answer that is not
    // coming.
    for (const TPviAnswerItem& a : dropped) {
        TTokenTarget target;
        if (!TakeTarget(a.token, target))
            continue;
        if (target.item != nullptr)
            target.item->FinishRequest(target.requestId, kPviAnswerDropped);
        CountUp(fAnswerItemsDestroyed);
    }
    if (!dropped.empty()) {
        // One report for the whole batch, however many answers were lost.
        Check(kPviAnswerDropped,
              std::to_string(dropped.size()) + " answers dropped: the answer queue overflowed");
    }
    for (const TPviAnswerItem& a : batch) {
        TTokenTarget target;
        const bool known = TakeTarget(a.token, target);
        // Caught per answer, so one failing item costs neither the rest of the batch nor the
        // thread.
        try {
            if (!known) {
                LogServerMessage(0, 0, "PVI answer for an unknown request ignored");
            } else if (target.item == nullptr) {
                HandlePviMessage(a.answer);
            } else {
                target.item->HandleAnswer(a.answer, target.requestId);
            }
        } catch (const std::exception& e) {
            LogServerMessage(0, 0, std::string("PVI answer handling failed: ") + e.what());
        }
        CountUp(fAnswerItemsDestroyed);
    }
}

void TPvi::HandlePviMessage(uintptr_t answer) {
    if (fEmulation)
        return;
    int32_t raw[5] = {};
    uint32_t link = 0;
    if (!Check(fApi->PviGetResponseInfo(answer, &link, nullptr, raw, sizeof raw),
               "PviGetResponseInfo")) {
        return;
    }
    // Two checks: the call itself may fail, or it succeeds and raw[3] carries the error of the
    // event. raw[2] then selects the event.
    if (!Check(raw[3], "PviGetResponseInfo"))
        return;
    if (raw[1] != 1)
        return;
    switch (raw[2]) {
        case kEventConnect:
            if (!Check(fApi->PviReadResponse(answer, nullptr, 0), "GlobalPviMessage"))
                return;
            AddStati(StatusBit(cs_connected));
            break;
        case kEventDisconnect:
            if (!Check(fApi->PviReadResponse(answer, nullptr, 0), "GlobalPviMessage"))
                return;
            // Also when the items were still being created: the link is gone either way.
            RemoveStati(StatusBit(cs_connected));
            break;
        case kEventArrange:
            if (!Check(fApi->PviReadResponse(answer, nullptr, 0), "GlobalPviMessage"))
                return;
            // Set again although Connect has done so: after a lost link ChangeStati has cleared
            // it, and a new arrange begins the item creation afresh.
            AddStati(StatusBit(cs_creating_items));
            // On a thread of its own, because this one is the answer thread: an arrange waiting
            // here for its items' answers would hold up the very thread that handles them.
            StartArrangeThread();
            break;
        default:
            fApi->PviReadResponse(answer, nullptr, 0);
            break;
    }
}

// ---------------------------------------------------------------- threads

void TPvi::StartThreads() {
    std::lock_guard<std::mutex> guard(fThreadsLock);
    if (!fAnswerThread.joinable()) {
        {
            std::lock_guard<std::mutex> answers(fAnswerLock);
            // Reset before the thread starts, which would otherwise see the old stop and return at
            // once.
            fAnswerStop = false;
            MarkAnswersLocked();
        }
        fAnswerThread = std::thread([this] { AnswerThreadBody(); });
        NameThread(fAnswerThread, "PviAnswer");
    }
    if (!fStatusThread.joinable()) {
        {
            std::lock_guard<std::mutex> status(fStatusLock);
            fStatusStop = false;
        }
        fStatusThread = std::thread([this] { StatusThreadBody(); });
        NameThread(fStatusThread, "PviConnStatus");
    }
}

void TPvi::StopStatusThread() {
    std::lock_guard<std::mutex> guard(fThreadsLock);
    if (!fStatusThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> status(fStatusLock);
        // Set under the lock the waiting thread uses, so the stop cannot slip in between its test
        // and its sleep and be missed.
        fStatusStop = true;
    }
    fStatusWake.notify_all();
    // Joined with fThreadsLock held: nothing that runs on the status thread may start or stop
    // threads of this object. After the join the thread is no longer joinable, which lets
    // StartThreads create a new one.
    fStatusThread.join();
}

void TPvi::StopAnswerThread() {
    std::lock_guard<std::mutex> guard(fThreadsLock);
    if (!fAnswerThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> answers(fAnswerLock);
        fAnswerStop = true;
        MarkAnswersLocked();
    }
    fAnswerWake.notify_all();
    fAnswerThread.join();
}

void TPvi::StatusThreadBody() {
    fStatusThreadId.store(static_cast<uint64_t>(::gettid()));
    constexpr uint32_t kStatusPeriodMs = 500;
    TServerPacer pacer("PviConnStatus", kStatusPeriodMs);
    for (;;) {
        try {
            if (fCPUItem != nullptr && fCPUItem->Connected())
                fCPUItem->ReadStatusSync();
            // Called in every round, also without a connection, unless the status read before it
            // throws.
            if (fHandlers.OnCheckWatchDog) {
                tWatchDogEvent event = tWatchDogEvent::wde_initialize;
                fHandlers.OnCheckWatchDog(event, true);
            }
        } catch (const std::exception& e) {
            // Handled here: the thread goes on with its next round.
            LogServerMessage(0, 0, std::string("Connection status check failed: ") + e.what());
        }
        {
            std::unique_lock<std::mutex> guard(fStatusLock);
            const int64_t end = pacer.Beat(kStatusPeriodMs);
            // True means stop; when the time runs out instead, the next round begins.
            if (TServerClock::WaitUntil(fStatusWake, guard, end, [&] { return fStatusStop; }))
                return;
        }
        CountUp(fStatusThreadCounter);
    }
}

void TPvi::MarkAnswersLocked() {
    // The caller must hold fAnswerLock and call this after each change to the fields used here.
    // Once stopped, leftovers no longer count as in flight.
    fAnswersInFlight.Mark(!fAnswerStop && (fAnswerBusy || !fAnswers.empty() || !fDropped.empty()));
}

void TPvi::StartArrangeThread() {
    std::lock_guard<std::mutex> guard(fArrangeLock);
    // The arrange is the link's connect: in flight from now until it has ended.
    auto arranging = std::make_shared<TServerInFlight>("PviArrange");
    // Marked before the thread exists, so there is no gap in which the arrange is due but not
    // shown as in flight. The thread's copy keeps the mark alive after this method returns.
    arranging->Mark(true);
    fArrangeThreads.emplace_back([this, arranging]() mutable {
        try {
            if (fHandlers.OnArrange)
                fHandlers.OnArrange(*this);
        } catch (const std::exception& e) {
            LogServerMessage(0, 0, std::string("Arrange failed: ") + e.what());
        }
        arranging.reset();
    });
    NameThread(fArrangeThreads.back(), "PviArrange");
}

void TPvi::JoinArrangeThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(fArrangeLock);
        threads.swap(fArrangeThreads);
    }
    // Joined outside fArrangeLock, so an arrange event handled meanwhile is not blocked for the
    // length of the join.
    for (std::thread& t : threads)
        t.join();
}

void TPvi::StartDataChangeThread() {
    std::lock_guard<std::mutex> guard(fThreadsLock);
    if (fDataChangeThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> queue(fDataChangeLock);
        fDataChangeStop = false;
        fDataChangeRunning = true;
    }
    fDataChangeThread = std::thread([this] {
        for (;;) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> queueLock(fDataChangeLock);
                fDataChangeWake.wait(queueLock,
                                     [&] { return fDataChangeStop || !fDataChangeQueue.empty(); });
                // Leaves only when the queue is empty, so calls posted before the stop are still
                // run, one after another in the order posted.
                if (fDataChangeQueue.empty())
                    return;
                call = std::move(fDataChangeQueue.front());
                fDataChangeQueue.pop_front();
            }
            try {
                // Run without the lock, so a call may itself post another one.
                call();
            } catch (const std::exception& e) {
                LogServerMessage(0, 0, std::string("Change notification failed: ") + e.what());
            }
        }
    });
    NameThread(fDataChangeThread, "PviDataChange");
}

void TPvi::StopDataChangeThread() {
    std::lock_guard<std::mutex> guard(fThreadsLock);
    if (!fDataChangeThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> queue(fDataChangeLock);
        fDataChangeStop = true;
        // Refuses new calls from now on; otherwise a call that keeps posting could hold the join
        // below forever.
        fDataChangeRunning = false;
    }
    fDataChangeWake.notify_all();
    fDataChangeThread.join();
    std::lock_guard<std::mutex> queue(fDataChangeLock);
    fDataChangeQueue.clear();
}

void TPvi::PostToDataChangeThread(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> guard(fDataChangeLock);
        // Without a running thread the call is discarded silently, and the caller is not told.
        if (!fDataChangeRunning)
            return;
        fDataChangeQueue.push_back(std::move(call));
    }
    fDataChangeWake.notify_one();
}

}  // namespace Corvan

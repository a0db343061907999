/*
 * Carries requests on PVI objects over one TCP link and hands the answers back through callbacks.
 * Callers on any thread register a request in mPending under a sequence number and send its frame;
 * the I/O thread in Run connects, receives, matches answers by that number, and runs the
 * callbacks. A callback gets only an id, with which it fetches the answer from mAnswers. Shared
 * state is guarded by mLock, which a method ending in Locked expects to be held already. Objects
 * named by handles are created again after each reconnect, so callers keep their handles.
 */
#include "platform/pvi/PviClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/pvi/wire/ControlText.h"
#include "platform/pvi/wire/WireSocket.h"

namespace pvicom {

namespace p = wire::pvi;

namespace {

// Least significant byte first, whatever the host's order: 258 becomes 02 01 00 00. The cast to
// unsigned makes a negative code shift in zeros.
std::vector<uint8_t> ErrorData(int32_t error) {
    std::vector<uint8_t> data(4);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<uint8_t>(static_cast<uint32_t>(error) >> (8 * i));
    return data;
}

// Copies an answer's data into a caller's buffer, at most size bytes. An empty answer (an event
// without data) copies nothing: its length, 0, is in the answer's information.
void CopyOut(const std::vector<uint8_t>& data, void* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0 || data.empty())
        return;
    std::memcpy(buffer, data.data(), std::min(data.size(), static_cast<size_t>(size)));
}

// A time already past gives 0, and the upper bound keeps the result within an int. Part
// milliseconds are cut off, so 0.9 ms left also gives 0; callers that poll raise it to 1 to avoid
// spinning until the deadline.
int MsUntil(Clock::time_point when) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

}  // namespace

// The endpoint is reset first, so a key left out of the text keeps its default, and a null text
// means all defaults. Unknown keys are passed over. On false the endpoint may be partly filled.
bool ParseInitText(const char* text, int32_t connectTimeoutSeconds, Endpoint& endpoint) {
    endpoint = Endpoint{};
    // 5 seconds is both the default and the ceiling: 0 gives 5, 3 gives 3, and 30 gives 5.
    const int seconds = connectTimeoutSeconds <= 0 ? 5 : std::min(connectTimeoutSeconds, 5);
    endpoint.connectTimeoutMs = seconds * 1000;
    if (text == nullptr)
        return true;
    for (const auto& [key, value] : wire::ParseDescription(text)) {
        if (key == "IP") {
            // Only a numeric IPv4 address passes; a host name is refused here, not looked up.
            in_addr parsed{};
            if (::inet_pton(AF_INET, value.c_str(), &parsed) != 1)
                return false;
            endpoint.address = value;
        } else if (key == "PN") {
            if (!wire::ParsePort(value, endpoint.port, false))
                return false;
        }
    }
    return true;
}

// A client counts as in flight while its link is not up, so the mark is set before any thread
// runs.
PviClient::PviClient(Endpoint endpoint) : mEndpoint(std::move(endpoint)) {
    std::lock_guard<std::mutex> lock(mLock);
    MarkInFlightLocked();
}

PviClient::~PviClient() {
    Stop();
}

// self must point to this same object: Run is called through it, while Stop joins the mThread of
// this one.
void PviClient::Start(std::shared_ptr<PviClient> self) {
    // The thread keeps the client alive, so a callback may deinitialise the library.
    mThread = std::thread([self = std::move(self)] {
        ::pthread_setname_np(::pthread_self(), "pvicom I/O");
        self->Run();
    });
}

// Pending requests are dropped without an answer and queued callbacks are no longer started. A
// caller blocked in ReadSync wakes and returns kErrNotInitialised.
void PviClient::Stop() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStopping = true;
        mPending.clear();
        mSyncSignal.notify_all();
        MarkInFlightLocked();
    }
    // Done after the lock is released, since the I/O thread needs mLock to see mStopping and join
    // would otherwise wait for ever.
    mWake.Wake();
    if (mThread.joinable()) {
        // A callback that stops the client runs on the I/O thread, which cannot join itself.
        // Detached, the thread ends by itself, and its shared pointer keeps the object alive until
        // Run returns.
        if (std::this_thread::get_id() == mThread.get_id())
            mThread.detach();
        else
            mThread.join();
    }
}

// 0 is skipped when the counter wraps, so 0xFFFFFFFF is followed by 1; the HELLO frame goes out
// under 0.
uint32_t PviClient::NextSeqLocked() {
    if (++mSeq == 0)
        mSeq = 1;
    return mSeq;
}

bool PviClient::SendLocked(const std::vector<uint8_t>& frame) {
    // A broken link is shut down, so the I/O thread sees it.
    if (mHeld.empty())
        return wire::SendOrShutdown(mFd, frame);
    // Held frames go first and in the same send, so requests reach the peer in the order they were
    // accepted.
    mHeld.insert(mHeld.end(), frame.begin(), frame.end());
    const bool sent = wire::SendOrShutdown(mFd, mHeld);
    mHeld.clear();
    return sent;
}

void PviClient::SendHeldLocked() {
    // Held for a while: the request that was to follow is not coming (its caller gave up the
    // pass), so they go out by themselves. Younger ones may yet be followed.
    if (mHeld.empty() || Clock::now() - mHeldSince < std::chrono::milliseconds(kHeldMs))
        return;
    wire::SendOrShutdown(mFd, mHeld);
    mHeld.clear();
}

// Gives the answer the id that callers pass back to ResponseInfo and TakeResponse. It stays stored
// until taken; past kMaxAnswers entries are erased from the front of the map, and asking for an
// erased one gives kErrUnknownAnswer. This bounds the memory when answers are never fetched.
uintptr_t PviClient::StoreAnswerLocked(Answer answer) {
    const uint64_t id = mNextAnswer++;
    answer.seq = static_cast<int32_t>(id);
    // An error without data carries its own code as four bytes, so a caller that looks only at the
    // data still finds it.
    if (answer.error != 0 && answer.data.empty())
        answer.data = ErrorData(answer.error);
    mAnswers.emplace(id, std::move(answer));
    while (mAnswers.size() > kMaxAnswers)
        mAnswers.erase(mAnswers.begin());
    return static_cast<uintptr_t>(id);
}

// A null callback leaves the answer stored but queues nothing. The I/O thread is not woken here: a
// method that runs on a caller's thread has to call mWake.Wake() itself, or the delivery waits for
// the next turn of the loop.
void PviClient::QueueLocked(PviCallback callback, uintptr_t answer, uintptr_t userParam) {
    if (callback != nullptr)
        mDeliveries.push_back({callback, answer, userParam});
    MarkInFlightLocked();
}

// Worked out afresh from the whole state, so it has to be called under the lock after a change to
// any of these inputs. A running callback and a waiting ReadSync count too, though neither is in a
// queue; a stopping client counts as idle.
void PviClient::MarkInFlightLocked() {
    mInFlight.Mark(!mStopping && (!mUp || !mPending.empty() || !mDeliveries.empty() ||
                                  mDelivering || mSyncWaiting > 0));
}

// Queues the two events that describe a state of the link, each once while its flag stays set. The
// arrange event waits for the connect event: with only an arrange callback registered nothing is
// queued, and registering the connect callback later queues both in order.
void PviClient::QueueLevelEventsLocked() {
    // The event must have a registration, since found is used unchecked; the count tests below see
    // to that.
    auto deliver = [this](int32_t code) {
        const auto found = mGlobalEvents.find(code);
        Answer answer;
        answer.type = kEvent;
        answer.code = code;
        QueueLocked(found->second.callback, StoreAnswerLocked(std::move(answer)),
                    found->second.userParam);
    };
    if (!mUp)
        return;
    if (!mDelivered240 && mGlobalEvents.count(p::kEventConnect) != 0) {
        deliver(p::kEventConnect);
        mDelivered240 = true;
    }
    if (mDelivered240 && !mDelivered242 && mGlobalEvents.count(p::kEventArrange) != 0) {
        deliver(p::kEventArrange);
        mDelivered242 = true;
    }
}

// Ends a request in one of two ways. A synchronous one gets its result in the slot and its waiter
// is woken; others have the answer stored and their callback queued. The caller removes the entry
// from mPending, so that a request is answered once.
void PviClient::AnswerLocked(Pending& pending, int32_t error, uint32_t newHandle,
                             std::vector<uint8_t> data) {
    if (pending.sync) {
        pending.sync->done = true;
        pending.sync->error = error;
        pending.sync->data = std::move(data);
        mSyncSignal.notify_all();
        return;
    }
    Answer answer;
    answer.type = pending.type;
    answer.code =
        (pending.type == kReadAnswer || pending.type == kWriteAnswer) ? pending.access : 0;
    answer.error = error;
    // A successful create or link reports the handle just made; other requests report the one they
    // were made on.
    answer.linkHandle = newHandle != 0 ? newHandle : pending.linkHandle;
    // Data that comes with an error is dropped, which lets StoreAnswerLocked put the error code in
    // its place.
    if (error == 0)
        answer.data = std::move(data);
    QueueLocked(pending.callback, StoreAnswerLocked(std::move(answer)), pending.userParam);
}

// Replaces an earlier registration for the same event. Clearing the delivered flag gives a newly
// registered callback the present state even if the previous one was already told.
int32_t PviClient::SetGlobalEvent(int32_t event, PviCallback callback, uintptr_t userParam) {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    mGlobalEvents[event] = {callback, userParam};
    if (event == p::kEventConnect)
        mDelivered240 = false;
    if (event == p::kEventArrange)
        mDelivered242 = false;
    // Registered while the link is up: the event is delivered once now.
    if (event == p::kEventConnect || event == p::kEventArrange)
        QueueLevelEventsLocked();
    // This runs on a caller's thread, and the I/O thread may be asleep in poll.
    if (!mDeliveries.empty())
        mWake.Wake();
    return 0;
}

// mSendBuffer is moved into the encoder and back, so its storage serves again from frame to frame.
// A held frame is only appended to mHeld and reported as sent; it leaves with the next unheld
// request or through SendHeldLocked.
template <typename Message>
bool PviClient::SendMessageLocked(uint8_t kind, uint32_t seq, const Message& message, bool held) {
    mSendBuffer = p::FrameOf(kind, seq, message, std::move(mSendBuffer));
    if (held) {
        // The time is that of the oldest held frame, so further held ones do not put off the
        // flush.
        if (mHeld.empty())
            mHeldSince = Clock::now();
        mHeld.insert(mHeld.end(), mSendBuffer.begin(), mSendBuffer.end());
        return true;
    }
    return SendLocked(mSendBuffer);
}

// A return of 0 means only that the request was accepted. How it went, a link that is down
// included, is told through the callback, so callers have one place to handle failures. The lock
// parameter is there to show that mLock must be held.
template <typename Message>
int32_t PviClient::SubmitLocked(Pending pending, uint8_t kind, const Message& message,
                                std::unique_lock<std::mutex>& lock, bool held) {
    (void)lock;
    if (!mUp) {
        // The link is down: accepted, and answered at once on the callback thread.
        AnswerLocked(pending, p::kErrLinkDown, 0, {});
        mWake.Wake();
        return 0;
    }
    const uint32_t seq = NextSeqLocked();
    // Counted from acceptance, so time spent in mHeld uses up part of it.
    pending.deadline = Clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    auto [it, inserted] = mPending.emplace(seq, std::move(pending));
    (void)inserted;
    MarkInFlightLocked();
    if (!SendMessageLocked(kind, seq, message, held)) {
        // The I/O thread will find the link closed and answer it with the others.
        (void)it;
    }
    return 0;
}

// Refuses a request locally, before anything is sent. The record handed out points into mLinks, so
// it may be used only while the lock is held and the handle is not erased.
int32_t PviClient::CheckRequestLocked(uint32_t linkHandle, int32_t access, bool write,
                                      LinkRecord** record) {
    const auto found = mLinks.find(linkHandle);
    if (found == mLinks.end())
        return p::kErrUnknownObject;
    const uint8_t type = found->second.type;
    bool allowed = false;
    if (write) {
        // Variables take data; a CPU takes a status or a download. Nothing else can be written.
        allowed =
            (type == p::kObjectVariable && access == p::kAccessData) ||
            (type == p::kObjectCpu && (access == p::kAccessStatus || access == p::kAccessDownload));
    } else {
        // The version can be read through any known handle; the other accesses depend on the
        // object's type.
        allowed = access == p::kAccessVersion ||
                  (type == p::kObjectVariable && access == p::kAccessData) ||
                  (type == p::kObjectCpu &&
                   (access == p::kAccessStatus || access == p::kAccessModuleList ||
                    access == p::kAccessVariableList));
    }
    if (!allowed)
        return p::kErrBadAccess;
    if (record != nullptr)
        *record = &found->second;
    return 0;
}

// The two callbacks have different lives: callback gets the one answer to this request, while
// eventCallback goes into the record and receives the object's later events. The record waits in
// pending.created and enters mLinks only when a successful answer arrives. Both descriptions are
// kept because Connect sends them again.
int32_t PviClient::Create(const char* path, int32_t type, const char* objectDescription,
                          PviCallback eventCallback, uintptr_t eventParam,
                          const char* linkDescription, PviCallback callback, uintptr_t userParam) {
    if (path == nullptr ||
        (type != p::kObjectLine && type != p::kObjectDevice && type != p::kObjectStation &&
         type != p::kObjectCpu && type != p::kObjectVariable))
        return p::kErrBadDescription;
    std::unique_lock<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    Pending pending;
    pending.type = kCreateAnswer;
    pending.callback = callback;
    pending.userParam = userParam;
    pending.created.path = path;
    pending.created.type = static_cast<uint8_t>(type);
    pending.created.objectDescription = objectDescription != nullptr ? objectDescription : "";
    pending.created.linkDescription = linkDescription != nullptr ? linkDescription : "";
    pending.created.eventCallback = eventCallback;
    pending.created.eventParam = eventParam;
    p::Create message{pending.created.type, pending.created.path, pending.created.objectDescription,
                      pending.created.linkDescription};
    return SubmitLocked(std::move(pending), p::kCreate, message, lock);
}

// Attaches a further handle to an object by its path.
int32_t PviClient::Link(const char* path, PviCallback eventCallback, uintptr_t eventParam,
                        const char* linkDescription, PviCallback callback, uintptr_t userParam) {
    if (path == nullptr)
        return p::kErrBadDescription;
    std::unique_lock<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    Pending pending;
    pending.type = kLinkAnswer;
    pending.callback = callback;
    pending.userParam = userParam;
    pending.created.path = path;
    // This type marks the record as a link, so that Connect restores it with a link frame and not
    // a create frame.
    pending.created.type = p::kObjectPvi;
    pending.created.linkDescription = linkDescription != nullptr ? linkDescription : "";
    pending.created.eventCallback = eventCallback;
    pending.created.eventParam = eventParam;
    p::Link message{pending.created.path, pending.created.linkDescription};
    return SubmitLocked(std::move(pending), p::kLink, message, lock);
}

// The handles are forgotten at once, before the peer answers. They therefore stay gone, and are
// not restored on a reconnect, even when the delete is answered with an error or the link is down.
int32_t PviClient::Delete(const char* path, PviCallback callback, uintptr_t userParam) {
    if (path == nullptr)
        return p::kErrUnknownObject;
    std::unique_lock<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    // Every handle of the path goes; plcsim is told through the first one.
    uint32_t first = 0;
    uint32_t simHandle = 0;
    for (auto it = mLinks.begin(); it != mLinks.end();) {
        if (it->second.path == path) {
            // 0 stands for no handle found yet; HandleFrameLocked skips 0 when handles wrap.
            if (first == 0) {
                first = it->first;
                simHandle = it->second.simHandle;
            }
            it = mLinks.erase(it);
        } else {
            ++it;
        }
    }
    if (first == 0)
        return p::kErrUnknownObject;
    Pending pending;
    pending.type = kDeleteAnswer;
    pending.callback = callback;
    pending.userParam = userParam;
    pending.linkHandle = first;
    return SubmitLocked(std::move(pending), p::kDelete, p::Delete{simHandle}, lock);
}

// Nothing is sent: the handle is dropped here and the answer queued straight away, so this works
// with the link down too. Later events no longer reach the handle's callback, and a reconnect does
// not restore it.
int32_t PviClient::Unlink(uint32_t linkHandle, PviCallback callback, uintptr_t userParam) {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    if (mLinks.erase(linkHandle) == 0)
        return p::kErrUnknownObject;
    Answer answer;
    answer.type = kUnlinkAnswer;
    answer.linkHandle = linkHandle;
    QueueLocked(callback, StoreAnswerLocked(std::move(answer)), userParam);
    mWake.Wake();
    return 0;
}

PviClient::Pending PviClient::DataRequest(ResponseType type, uint32_t linkHandle, int32_t access,
                                          PviCallback callback, uintptr_t userParam) {
    Pending pending;
    pending.type = type;
    pending.access = access;
    pending.callback = callback;
    pending.userParam = userParam;
    pending.linkHandle = linkHandle;
    return pending;
}

// Check and submission happen under one lock, so the record cannot go away between them. With held
// set, the frame may wait in mHeld to travel with the request that follows.
int32_t PviClient::Read(uint32_t linkHandle, int32_t access, PviCallback callback,
                        uintptr_t userParam, bool held) {
    std::unique_lock<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    LinkRecord* record = nullptr;
    if (const int32_t refused = CheckRequestLocked(linkHandle, access, false, &record))
        return refused;
    return SubmitLocked(DataRequest(kReadAnswer, linkHandle, access, callback, userParam), p::kRead,
                        p::Read{record->simHandle, static_cast<uint16_t>(access)}, lock, held);
}

int32_t PviClient::Write(uint32_t linkHandle, int32_t access, const void* data, int32_t length,
                         PviCallback callback, uintptr_t userParam, bool held) {
    // Tested before the cast in assign and before the lock. No data at all is allowed: length 0
    // with a null pointer passes.
    if (length < 0 || static_cast<uint32_t>(length) > wire::kMaxBlobLength ||
        (length > 0 && data == nullptr))
        return p::kErrWrongLength;
    std::unique_lock<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    LinkRecord* record = nullptr;
    if (const int32_t refused = CheckRequestLocked(linkHandle, access, true, &record))
        return refused;
    // One message is reused for its storage, which works because it is filled and encoded under
    // the same lock. The bytes are copied, so the caller's buffer is free again on return.
    p::Write& message = mWriteMessage;
    message.handle = record->simHandle;
    message.access = static_cast<uint16_t>(access);
    const auto* bytes = static_cast<const uint8_t*>(data);
    message.data.assign(bytes, bytes + length);
    return SubmitLocked(DataRequest(kWriteAnswer, linkHandle, access, callback, userParam),
                        p::kWrite, message, lock, held);
}

// Blocks until the I/O thread has received the answer. It must not be called from a callback: that
// runs on the I/O thread itself, so no answer could be received and the call would wait out
// kSyncTimeoutMs. Unlike Read, it returns a broken link and the peer's error directly.
int32_t PviClient::ReadSync(uint32_t linkHandle, int32_t access, void* buffer, int32_t size) {
    std::unique_lock<std::mutex> lock(mLock);
    if (mStopping)
        return p::kErrNotInitialised;
    LinkRecord* record = nullptr;
    if (const int32_t refused = CheckRequestLocked(linkHandle, access, false, &record))
        return refused;
    if (!mUp)
        return p::kErrLinkDown;
    // Shared between this call and the entry in mPending, so whichever ends first leaves the slot
    // valid for the other.
    auto slot = std::make_shared<SyncSlot>();
    Pending pending;
    pending.type = kReadAnswer;
    pending.access = access;
    pending.linkHandle = linkHandle;
    pending.sync = slot;
    const uint32_t simHandle = record->simHandle;
    const uint32_t seq = NextSeqLocked();
    pending.deadline = Clock::now() + std::chrono::milliseconds(kSyncTimeoutMs);
    mPending.emplace(seq, std::move(pending));
    ++mSyncWaiting;
    MarkInFlightLocked();
    // Sent unheld, so frames waiting in mHeld go out ahead of it. A failed send needs no handling:
    // the wait ends when the broken link is noticed or at the time-out.
    SendMessageLocked(p::kRead, seq, p::Read{simHandle, static_cast<uint16_t>(access)});
    // The wait releases mLock, without which the I/O thread could not fill the slot.
    const bool answered = mSyncSignal.wait_for(lock, std::chrono::milliseconds(kSyncTimeoutMs),
                                               [&] { return slot->done || mStopping; });
    --mSyncWaiting;
    // Removed here because CheckTimeouts passes over synchronous entries. An answer that comes
    // later finds no entry and is ignored.
    if (!answered || !slot->done)
        mPending.erase(seq);
    MarkInFlightLocked();
    // The wait also succeeds when the client stops, so answered alone does not mean there is a
    // result.
    if (!answered || !slot->done)
        return mStopping ? p::kErrNotInitialised : p::kErrTimeout;
    if (slot->error != 0)
        return slot->error;
    // A shorter answer leaves the rest of the buffer untouched, and its length is not reported.
    CopyOut(slot->data, buffer, size);
    return 0;
}

// Describes an answer without using it up, so a callback can learn the length here before it calls
// TakeResponse.
int32_t PviClient::ResponseInfo(uintptr_t answer, uint32_t* linkHandle, void* info,
                                int32_t infoLength) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mAnswers.find(static_cast<uint64_t>(answer));
    if (found == mAnswers.end())
        return p::kErrUnknownAnswer;
    const Answer& a = found->second;
    if (linkHandle != nullptr)
        *linkHandle = a.linkHandle;
    if (info != nullptr && infoLength > 0) {
        // Five 32-bit fields, each least significant byte first, 20 bytes in all. A smaller
        // infoLength gets the leading part: 8 yields the sequence number and the type.
        const int32_t fields[5] = {a.seq, a.type, a.code, a.error,
                                   static_cast<int32_t>(a.data.size())};
        uint8_t bytes[20];
        for (int f = 0; f < 5; ++f) {
            for (int i = 0; i < 4; ++i)
                bytes[f * 4 + i] =
                    static_cast<uint8_t>(static_cast<uint32_t>(fields[f]) >> (8 * i));
        }
        std::memcpy(info, bytes, static_cast<size_t>(std::min(infoLength, 20)));
    }
    return 0;
}

// Hands an answer over once; a second call with the same id gives kErrUnknownAnswer. The return
// value is otherwise the error of the answer itself, and the buffer is filled even then, with the
// error code if the answer had no data.
int32_t PviClient::TakeResponse(uintptr_t answer, uint32_t* linkHandle, void* buffer,
                                int32_t size) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mAnswers.find(static_cast<uint64_t>(answer));
    if (found == mAnswers.end())
        return p::kErrUnknownAnswer;
    const Answer a = std::move(found->second);
    mAnswers.erase(found);
    if (linkHandle != nullptr)
        *linkHandle = a.linkHandle;
    CopyOut(a.data, buffer, size);
    return a.error;
}

// The I/O thread's life: connect, serve until the link breaks, and connect again. After a served
// link the next attempt follows at once; only a failed attempt is followed by a wait of kRetryMs.
void PviClient::Run() {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mLock);
            if (mStopping)
                break;
        }
        if (Connect()) {
            ServeLink();
            continue;
        }
        // Wait before the next attempt, delivering what callers queued meanwhile.
        const auto next = Clock::now() + std::chrono::milliseconds(kRetryMs);
        while (Clock::now() < next) {
            // Requests made while the link is down are answered with kErrLinkDown through this
            // queue, so it has to be emptied during the wait too.
            DeliverQueued();
            {
                std::lock_guard<std::mutex> lock(mLock);
                // Leaves only the waiting loop; the test at the top of the outer loop then ends
                // the thread.
                if (mStopping)
                    break;
            }
            pollfd wake{mWake.ReadFd(), POLLIN, 0};
            if (::poll(&wake, 1, std::max(1, MsUntil(next))) > 0)
                mWake.Drain();
        }
    }
    std::lock_guard<std::mutex> lock(mLock);
    // ServeLink returns on a stop without closing the socket, so it is closed here. The lock is
    // needed because senders use mFd.
    if (mFd >= 0) {
        wire::CloseFd(mFd);
        mFd = -1;
    }
}

// The connection and the handshake run without the lock, so callers are not held up meanwhile. The
// socket becomes visible to them only when it is put in mFd, and mUp follows once the known
// objects are restored.
bool PviClient::Connect() {
    std::string error;
    const int fd =
        wire::ConnectTcp(mEndpoint.address, mEndpoint.port, mEndpoint.connectTimeoutMs, error);
    if (fd < 0)
        return false;
    // Sends are made with mLock held. The limit of one second keeps a peer that no longer reads
    // from blocking a send, and with it the other callers, without end.
    timeval sendLimit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    // HELLO, then wait for its acknowledgement.
    const auto hello = wire::pvi::FrameOf(p::kHello, 0, p::Hello{p::kProtocolVersion, "libpvicom"});
    if (!wire::SendAll(fd, hello.data(), hello.size())) {
        wire::CloseFd(fd);
        return false;
    }
    wire::FrameAssembler assembler;
    const auto deadline = Clock::now() + std::chrono::milliseconds(5000);
    wire::Frame frame;
    bool acknowledged = false;
    while (!acknowledged && Clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the loop's test, which decides by the
        // deadline.
        if (::poll(&wait, 1, std::max(1, MsUntil(deadline))) <= 0)
            continue;
        uint8_t buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        assembler.Feed(buffer, static_cast<size_t>(n));
        const auto result = assembler.Next(frame);
        if (result == wire::FrameAssembler::Result::kMalformed)
            break;
        // An incomplete frame is neither malformed nor a frame, and the loop goes on receiving.
        if (result == wire::FrameAssembler::Result::kFrame) {
            p::HelloAck ack;
            std::string why;
            acknowledged = frame.kind == p::kHelloAck && p::Decode(frame.payload, ack, why) &&
                           ack.version == p::kProtocolVersion;
            if (!acknowledged)
                break;
        }
    }
    // Bytes left over after the acknowledgement would be lost, since ServeLink starts with an
    // assembler of its own; such a link is refused.
    if (!acknowledged || assembler.Pending() != 0) {
        wire::CloseFd(fd);
        return false;
    }
    std::lock_guard<std::mutex> lock(mLock);
    // Stop may have been called during the handshake. The socket is not in mFd yet, so it has to
    // be closed here.
    if (mStopping) {
        wire::CloseFd(fd);
        return false;
    }
    mFd = fd;
    // Frames held for an earlier link carry handles that mean nothing on this one.
    mHeld.clear();
    mLastFrame = Clock::now();
    mLastPing = mLastFrame;
    mDelivered240 = false;
    mDelivered242 = false;
    // Re-create every object a handle names, so the handles keep working; the link counts as
    // up once all of them are answered.
    mRestoring = 0;
    for (auto& [handle, record] : mLinks) {
        // The peer's old handle ended with the old link. It stays 0 until the answer brings a new
        // one, and since mUp is still false no caller's request is sent with it.
        record.simHandle = 0;
        Pending pending;
        // A restore entry has no caller: its answer updates the record under restoreHandle and
        // counts down mRestoring, and no callback is run.
        pending.restore = true;
        pending.restoreHandle = handle;
        pending.type = record.type == p::kObjectPvi ? kLinkAnswer : kCreateAnswer;
        pending.deadline = Clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
        const uint32_t seq = NextSeqLocked();
        mPending.emplace(seq, std::move(pending));
        if (record.type == p::kObjectPvi) {
            SendMessageLocked(p::kLink, seq, p::Link{record.path, record.linkDescription});
        } else {
            SendMessageLocked(p::kCreate, seq,
                              p::Create{record.type, record.path, record.objectDescription,
                                        record.linkDescription});
        }
        ++mRestoring;
    }
    // With no handles to restore there is no answer to wait for.
    if (mRestoring == 0) {
        mUp = true;
        QueueLevelEventsLocked();
    }
    MarkInFlightLocked();
    return true;
}

// To be called once for each restore entry that Connect counted, whether it was answered, refused
// or timed out. An object that could not be created again therefore does not hold the link down;
// its record keeps a simHandle of 0.
void PviClient::RestoredOneLocked() {
    // The link counts as up once every object of the handles is created again.
    if (--mRestoring == 0) {
        mUp = true;
        QueueLevelEventsLocked();
    }
}

void PviClient::Disconnect(const std::string& why) {
    (void)why;
    std::lock_guard<std::mutex> lock(mLock);
    const bool wasUp = mUp;
    mUp = false;
    mRestoring = 0;
    mHeld.clear();
    if (mFd >= 0) {
        wire::CloseFd(mFd);
        mFd = -1;
    }
    for (auto& [handle, record] : mLinks)
        record.simHandle = 0;
    // Every pending request is answered with the link error, then the disconnect event goes.
    auto pending = std::move(mPending);
    // A moved-from container may hold anything, and MarkInFlightLocked reads mPending, so it is
    // emptied explicitly.
    mPending.clear();
    for (auto& [seq, request] : pending) {
        // Restore entries have nobody to tell. A waiting ReadSync is released here with the link
        // error.
        if (!request.restore)
            AnswerLocked(request, p::kErrLinkDown, 0, {});
    }
    // A link lost before its objects were restored was never reported as connected, so no
    // disconnect is reported either. Deliveries run in order, so callers see their failed requests
    // before this event.
    if (wasUp) {
        const auto found = mGlobalEvents.find(p::kEventDisconnect);
        if (found != mGlobalEvents.end()) {
            Answer answer;
            answer.type = kEvent;
            answer.code = p::kEventDisconnect;
            QueueLocked(found->second.callback, StoreAnswerLocked(std::move(answer)),
                        found->second.userParam);
        }
    }
    mDelivered240 = false;
    mDelivered242 = false;
    MarkInFlightLocked();
}

// Each turn delivers callbacks, waits for traffic, handles the frames received, and then sees to
// time-outs, held frames and pings. A reason in closing ends the loop and leads to Disconnect; a
// stop returns directly.
void PviClient::ServeLink() {
    wire::FrameAssembler assembler;
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(mLock);
        // The copy can be used without the lock because only this thread replaces or closes mFd.
        fd = mFd;
    }
    std::string closing;
    // Kept across frames for its payload's storage.
    wire::Frame frame;
    while (closing.empty()) {
        DeliverQueued();
        {
            std::lock_guard<std::mutex> lock(mLock);
            if (mStopping)
                return;
        }
        pollfd waits[2] = {{fd, POLLIN, 0}, {mWake.ReadFd(), POLLIN, 0}};
        // At most 100 ms, so that time-outs, held frames and pings are looked after on a quiet
        // link. A caller's Wake ends the wait sooner.
        const int ready = ::poll(waits, 2, 100);
        if (ready > 0 && (waits[1].revents & POLLIN) != 0)
            mWake.Drain();
        // A hang-up or an error is also taken through recv, which then reports the end of the
        // link.
        if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            uint8_t buffer[16384];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closing = "peer closed the link";
                break;
            }
            assembler.Feed(buffer, static_cast<size_t>(n));
            wire::FrameAssembler::Result result;
            // One receive may bring several frames or only part of one; the assembler keeps the
            // rest for the next turn.
            while ((result = assembler.Next(frame)) == wire::FrameAssembler::Result::kFrame) {
                if (!HandleFrame(frame)) {
                    closing = "protocol error";
                    break;
                }
            }
            if (result == wire::FrameAssembler::Result::kMalformed)
                closing = assembler.Failure();
        }
        CheckTimeouts();
        std::lock_guard<std::mutex> lock(mLock);
        // Held requests that no request followed go out now.
        SendHeldLocked();
        const auto now = Clock::now();
        // The pings draw a pong from a living peer, and any frame renews mLastFrame, so a long
        // silence means that the peer is gone even if the socket reports nothing.
        if (now - mLastFrame > std::chrono::milliseconds(kSilenceMs))
            closing = "no frame for " + std::to_string(kSilenceMs) + " ms";
        else if (now - mLastPing >= std::chrono::milliseconds(kPingMs)) {
            mLastPing = now;
            // By itself: a ping answers no request, and the held ones wait for theirs.
            wire::SendOrShutdown(mFd, wire::EncodeFrame(p::kPing, NextSeqLocked(), {}));
        }
    }
    Disconnect(closing);
    // The link errors just queued are delivered now, since the next Connect may block for seconds.
    DeliverQueued();
}

// Wraps the handling so that the in-flight mark is renewed on every way out of it.
bool PviClient::HandleFrame(const wire::Frame& frame) {
    std::lock_guard<std::mutex> lock(mLock);
    const bool handled = HandleFrameLocked(frame);
    MarkInFlightLocked();
    return handled;
}

// False ends the link: for a goodbye, an unknown kind or a payload that does not decode. An error
// inside a well-formed answer is the request's affair and leaves the link up.
bool PviClient::HandleFrameLocked(const wire::Frame& frame) {
    mLastFrame = Clock::now();
    std::string why;
    switch (frame.kind) {
        case p::kPong:
            return true;
        case p::kBye:
            return false;
        case p::kAnswer: {
            p::Answer message;
            if (!p::Decode(frame.payload, message, why))
                return false;
            const auto found = mPending.find(frame.seq);
            if (found == mPending.end())
                return true;  // answered late, after its time-out
            Pending request = std::move(found->second);
            mPending.erase(found);
            if (request.restore) {
                const auto link = mLinks.find(request.restoreHandle);
                // The handle may have been unlinked or deleted while its restore was under way;
                // the answer still has to be counted.
                if (link != mLinks.end() && message.error == 0)
                    link->second.simHandle = message.handle;
                RestoredOneLocked();
                return true;
            }
            uint32_t newHandle = 0;
            if ((request.type == kCreateAnswer || request.type == kLinkAnswer) &&
                message.error == 0) {
                // A handle is given out only on success. It is the client's own number, apart from
                // the peer's, which is what lets it outlast a reconnect.
                newHandle = mNextHandle++;
                if (mNextHandle == 0)
                    mNextHandle = 1;
                request.created.simHandle = message.handle;
                mLinks.emplace(newHandle, request.created);
            }
            AnswerLocked(request, message.error, newHandle, std::move(message.data));
            return true;
        }
        case p::kEvent: {
            p::Event message;
            if (!p::Decode(frame.payload, message, why))
                return false;
            // Several handles may name the same object at the peer. Each gets an answer of its
            // own, which is why the data is copied and not moved.
            for (const auto& [handle, record] : mLinks) {
                if (record.simHandle != message.handle || record.eventCallback == nullptr)
                    continue;
                Answer answer;
                answer.type = kEvent;
                answer.code = message.code;
                answer.error = message.error;
                answer.linkHandle = handle;
                if (message.error == 0)
                    answer.data = message.data;
                QueueLocked(record.eventCallback, StoreAnswerLocked(std::move(answer)),
                            record.eventParam);
            }
            return true;
        }
        default:
            return false;
    }
}

// Takes out the requests whose deadline has passed. An answer arriving afterwards finds no entry
// under its number. Synchronous requests are left alone, as ReadSync keeps its own time.
void PviClient::CheckTimeouts() {
    std::lock_guard<std::mutex> lock(mLock);
    const auto now = Clock::now();
    for (auto it = mPending.begin(); it != mPending.end();) {
        if (it->second.deadline <= now && !it->second.sync) {
            if (it->second.restore) {
                // An unanswered restore still counts, or the link would never be reported as up.
                RestoredOneLocked();
            } else {
                AnswerLocked(it->second, p::kErrTimeout, 0, {});
            }
            it = mPending.erase(it);
        } else {
            ++it;
        }
    }
    MarkInFlightLocked();
}

// Runs the queued callbacks one by one on the I/O thread until none is left or the client stops. A
// callback that takes long holds up receiving, pings and time-outs, since the same thread does
// them all.
void PviClient::DeliverQueued() {
    while (true) {
        Delivery next;
        {
            std::lock_guard<std::mutex> lock(mLock);
            // Cleared here for the callback of the previous turn, under the same lock as the look
            // at the queue, so the in-flight mark does not drop while more deliveries are waiting.
            mDelivering = false;
            if (mDeliveries.empty() || mStopping) {
                MarkInFlightLocked();
                return;
            }
            next = mDeliveries.front();
            mDeliveries.pop_front();
            mDelivering = true;
        }
        // Called without the lock, so the callback may make new requests, take its answer or stop
        // the client.
        next.callback(next.answer, next.userParam);
    }
}

}  // namespace pvicom

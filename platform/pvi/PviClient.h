#pragma once
// The state of one initialised libpvicom: the link to plcsim, the stable link handles, the
// pending requests and the answers waiting to be read. One I/O thread connects (retrying every
// second), reads frames and runs every callback, one at a time and without any lock held, so a
// callback may call any Pvi function. Times here are real time: the library is a separate
// product and knows nothing of the program clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pvi/PviCom.h"
#include "platform/pvi/wire/PviProtocol.h"
#include "platform/pvi/wire/WireSocket.h"
#include "platform/simtime/SimTime.h"

namespace pvicom {

using Clock = std::chrono::steady_clock;

struct Endpoint {
    std::string address = "127.0.0.1";
    uint16_t port = 20000;
    int connectTimeoutMs = 5000;
};

// Reads IP and PN of an init text; false for a malformed text.
bool ParseInitText(const char* text, int32_t connectTimeoutSeconds, Endpoint& endpoint);

class PviClient {
public:
    static constexpr int kRetryMs = 1000;
    static constexpr int kPingMs = 2000;
    static constexpr int kSilenceMs = 6000;
    static constexpr int kRequestTimeoutMs = 30000;
    static constexpr int kSyncTimeoutMs = 5000;
    static constexpr size_t kMaxAnswers = 4096;
    // How long held requests wait for the request that is to follow them before the I/O thread
    // sends them by themselves (it looks at least every 100 ms).
    static constexpr int kHeldMs = 50;

    explicit PviClient(Endpoint endpoint);
    ~PviClient();
    PviClient(const PviClient&) = delete;
    PviClient& operator=(const PviClient&) = delete;

    // Starts the I/O thread, which holds a reference to the client until it ends.
    void Start(std::shared_ptr<PviClient> self);
    // Stops the I/O thread; answers only when no callback runs any more. Pending requests are
    // dropped without callbacks. Called on the I/O thread itself (from a callback), it leaves
    // the thread to end after that callback.
    void Stop();

    int32_t SetGlobalEvent(int32_t event, PviCallback callback, uintptr_t userParam);
    int32_t Create(const char* path, int32_t type, const char* objectDescription,
                   PviCallback eventCallback, uintptr_t eventParam, const char* linkDescription,
                   PviCallback callback, uintptr_t userParam);
    int32_t Link(const char* path, PviCallback eventCallback, uintptr_t eventParam,
                 const char* linkDescription, PviCallback callback, uintptr_t userParam);
    int32_t Delete(const char* path, PviCallback callback, uintptr_t userParam);
    int32_t Unlink(uint32_t linkHandle, PviCallback callback, uintptr_t userParam);
    // held: more requests follow at once; the request goes out with the next one that is not
    // held, in one send (or by the I/O thread within 150 ms, when none comes).
    int32_t Read(uint32_t linkHandle, int32_t access, PviCallback callback, uintptr_t userParam,
                 bool held = false);
    int32_t Write(uint32_t linkHandle, int32_t access, const void* data, int32_t length,
                  PviCallback callback, uintptr_t userParam, bool held = false);
    int32_t ReadSync(uint32_t linkHandle, int32_t access, void* buffer, int32_t size);

    int32_t ResponseInfo(uintptr_t answer, uint32_t* linkHandle, void* info, int32_t infoLength);
    // Takes the answer (it is released afterwards): its error, its link handle and its data.
    int32_t TakeResponse(uintptr_t answer, uint32_t* linkHandle, void* buffer, int32_t size);

private:
    // Response types of answers.
    enum ResponseType : int32_t {
        kEvent = 1,
        kReadAnswer = 2,
        kWriteAnswer = 3,
        kCreateAnswer = 4,
        kDeleteAnswer = 5,
        kLinkAnswer = 6,
        kUnlinkAnswer = 8,
    };

    struct LinkRecord {
        std::string path;
        uint8_t type = 0;
        std::string objectDescription;
        std::string linkDescription;
        PviCallback eventCallback = nullptr;
        uintptr_t eventParam = 0;
        uint32_t simHandle = 0;  // 0 while not created on the current connection
    };

    struct SyncSlot {
        bool done = false;
        int32_t error = 0;
        std::vector<uint8_t> data;
    };

    struct Pending {
        ResponseType type = kReadAnswer;
        int32_t access = 0;
        PviCallback callback = nullptr;
        uintptr_t userParam = 0;
        uint32_t linkHandle = 0;  // the object of a read, write or delete
        LinkRecord created;       // create and link: what the new handle will hold
        std::shared_ptr<SyncSlot> sync;
        bool restore = false;  // re-creation of an existing handle after a reconnect
        uint32_t restoreHandle = 0;
        Clock::time_point deadline;
    };

    struct Answer {
        int32_t seq = 0;
        int32_t type = 0;
        int32_t code = 0;
        int32_t error = 0;
        uint32_t linkHandle = 0;
        std::vector<uint8_t> data;
    };

    struct Delivery {
        PviCallback callback = nullptr;
        uintptr_t answer = 0;
        uintptr_t userParam = 0;
    };

    struct GlobalEvent {
        PviCallback callback = nullptr;
        uintptr_t userParam = 0;
    };

    void Run();
    bool Connect();
    void Disconnect(const std::string& why);
    void ServeLink();
    bool HandleFrame(const wire::Frame& frame);
    bool HandleFrameLocked(const wire::Frame& frame);
    void CheckTimeouts();
    void DeliverQueued();

    // All below with mLock held.
    // Sends the held frames and then this one, in one go.
    bool SendLocked(const std::vector<uint8_t>& frame);
    // Sends the held frames that have waited kHeldMs for the request to follow them.
    void SendHeldLocked();
    uint32_t NextSeqLocked();
    uintptr_t StoreAnswerLocked(Answer answer);
    void QueueLocked(PviCallback callback, uintptr_t answer, uintptr_t userParam);
    void QueueLevelEventsLocked();
    void AnswerLocked(Pending& pending, int32_t error, uint32_t newHandle,
                      std::vector<uint8_t> data);
    int32_t CheckRequestLocked(uint32_t linkHandle, int32_t access, bool write,
                               LinkRecord** record);
    template <typename Message>
    int32_t SubmitLocked(Pending pending, uint8_t kind, const Message& message,
                         std::unique_lock<std::mutex>& lock, bool held = false);
    // Sends a frame of the message, written into the storage of the previous one; a held frame
    // waits for the next frame that is sent.
    template <typename Message>
    bool SendMessageLocked(uint8_t kind, uint32_t seq, const Message& message, bool held = false);
    void RestoredOneLocked();
    // Marks the link in flight in a test rig's time while it has anything under way: its
    // connection (or a new one) being made, a request not yet answered, an answer or event not yet
    // handed to its callback.
    void MarkInFlightLocked();
    static Pending DataRequest(ResponseType type, uint32_t linkHandle, int32_t access,
                               PviCallback callback, uintptr_t userParam);

    const Endpoint mEndpoint;
    std::thread mThread;
    wire::WakePipe mWake;

    // guards every member below; frames are sent with it held (the socket has a send time-out,
    // so a peer that stops reading cannot hold it for long)
    std::mutex mLock;
    std::condition_variable mSyncSignal;
    bool mStopping = false;
    int mFd = -1;
    bool mUp = false;
    bool mDelivered240 = false;
    bool mDelivered242 = false;
    int mRestoring = 0;
    uint32_t mSeq = 0;
    uint32_t mNextHandle = 1;
    uint64_t mNextAnswer = 1;
    std::map<uint32_t, LinkRecord> mLinks;
    std::map<uint32_t, Pending> mPending;
    std::map<uint64_t, Answer> mAnswers;
    std::map<int32_t, GlobalEvent> mGlobalEvents;
    std::deque<Delivery> mDeliveries;
    bool mDelivering = false;  // a callback runs
    int mSyncWaiting = 0;      // ReadSync calls not yet back with their answer
    simtime::InFlight mInFlight{"pvicom link"};
    Clock::time_point mLastFrame;
    Clock::time_point mLastPing;
    // Kept across requests for their storage.
    std::vector<uint8_t> mSendBuffer;
    wire::pvi::Write mWriteMessage;
    // The frames of held requests not yet sent, in the order they were made.
    std::vector<uint8_t> mHeld;
    Clock::time_point mHeldSince;  // when the first of them was held
};

}  // namespace pvicom

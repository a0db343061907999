#include "UI/Items/HandBack.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "src/utils/core/NLog.h"

namespace {

const NLogSource& HandBackLog() {
    static const NLogSource source("HandBack");
    return source;
}

struct THandBackCall {
    std::function<void()> work;
    bool done = false;  // guarded by HandBackLock()
    bool ran = false;   // guarded by HandBackLock()
};

// guards every THandBackCall's done and ran flags, gHandBackWaiting, and what a posted call carries
// over from the posting thread (it is posted under this lock and read only under it)
std::mutex& HandBackLock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& HandBackFinished() {
    static std::condition_variable finished;
    return finished;
}

int gHandBackWaiting = 0;  // guarded by HandBackLock()

// Set while this thread posts a call under the lock: a call that Qt destroys at once, still
// inside the post, must not take the lock again.
thread_local bool tHandBackPosting = false;

// What the posted call carries: ends the caller's wait when it is destroyed, whether it ran or
// was dropped.
class THandBackEnd {
public:
    explicit THandBackEnd(std::shared_ptr<THandBackCall> call) : mCall(std::move(call)) {}
    THandBackEnd(THandBackEnd&& other) noexcept = default;
    THandBackEnd(const THandBackEnd&) = delete;
    THandBackEnd& operator=(const THandBackEnd&) = delete;
    THandBackEnd& operator=(THandBackEnd&&) = delete;
    ~THandBackEnd() {
        if (tHandBackPosting) {
            // Dropped inside the post; the posting thread holds the lock.
            if (mCall) {
                mCall->done = true;
            }
            return;
        }
        const std::lock_guard<std::mutex> guard(HandBackLock());
        if (mCall && !mCall->done) {
            mCall->done = true;
            HandBackFinished().notify_all();
        }
    }

    // On the receiver's thread.
    void Run() {
        std::shared_ptr<THandBackCall> call;
        {
            const std::lock_guard<std::mutex> guard(HandBackLock());
            call = mCall;
        }
        if (!call) {
            return;
        }
        try {
            call->work();
        } catch (const std::exception& e) {
            NLog::Write(HandBackLog(), NLogCategory::Ui, 1,
                        "Work handed to the GUI thread failed: %s", e.what());
        } catch (...) {
            NLog::Write(HandBackLog(), NLogCategory::Ui, 1, "Work handed to the GUI thread failed");
        }
        call->work = nullptr;
        const std::lock_guard<std::mutex> guard(HandBackLock());
        call->ran = true;
        call->done = true;
        HandBackFinished().notify_all();
    }

private:
    std::shared_ptr<THandBackCall> mCall;  // read only under HandBackLock()
};

// What a call posted without waiting carries: the work, taken over from the posting thread only
// under the lock, and destroyed on the receiver's thread under it too.
class TPostedWork {
public:
    explicit TPostedWork(std::function<void()> work)
        : mWork(std::make_shared<std::function<void()>>(std::move(work))) {}
    TPostedWork(TPostedWork&& other) noexcept = default;
    TPostedWork(const TPostedWork&) = delete;
    TPostedWork& operator=(const TPostedWork&) = delete;
    TPostedWork& operator=(TPostedWork&&) = delete;
    ~TPostedWork() {
        if (tHandBackPosting) {
            // A copy made inside the post, or the call dropped there; the lock is held.
            return;
        }
        std::shared_ptr<std::function<void()>> work;
        const std::lock_guard<std::mutex> guard(HandBackLock());
        work = std::move(mWork);
    }

    // On the receiver's thread.
    void Run() {
        std::shared_ptr<std::function<void()>> work;
        {
            const std::lock_guard<std::mutex> guard(HandBackLock());
            work = mWork;
        }
        if (!work || !*work) {
            return;
        }
        try {
            (*work)();
        } catch (const std::exception& e) {
            NLog::Write(HandBackLog(), NLogCategory::Ui, 1,
                        "Work posted to the GUI thread failed: %s", e.what());
        } catch (...) {
            NLog::Write(HandBackLog(), NLogCategory::Ui, 1, "Work posted to the GUI thread failed");
        }
    }

private:
    std::shared_ptr<std::function<void()>> mWork;  // read only under HandBackLock()
};

}  // namespace

namespace NHandBack {

bool PostToObjectThread(QObject* receiver, std::function<void()> work) {
    if (receiver == nullptr || !work) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(HandBackLock());
    tHandBackPosting = true;
    const bool posted = QMetaObject::invokeMethod(
        receiver, [posted = TPostedWork(std::move(work))]() mutable { posted.Run(); },
        Qt::QueuedConnection);
    tHandBackPosting = false;
    return posted;
}

bool RunOnObjectThread(QObject* receiver, std::function<void()> work) {
    if (receiver == nullptr || !work) {
        return false;
    }
    if (receiver->thread() == QThread::currentThread()) {
        work();
        return true;
    }
    auto call = std::make_shared<THandBackCall>();
    call->work = std::move(work);
    std::unique_lock<std::mutex> lock(HandBackLock());
    tHandBackPosting = true;
    const bool posted = QMetaObject::invokeMethod(
        receiver, [end = THandBackEnd(call)]() mutable { end.Run(); }, Qt::QueuedConnection);
    tHandBackPosting = false;
    if (!posted) {
        call->done = true;
    }
    ++gHandBackWaiting;
    HandBackFinished().wait(lock, [&call] { return call->done; });
    --gHandBackWaiting;
    return call->ran;
}

int WaitingCount() {
    const std::lock_guard<std::mutex> guard(HandBackLock());
    return gHandBackWaiting;
}

}  // namespace NHandBack

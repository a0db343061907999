#include "server/base/Vdl_SyncObjects.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "server/base/ProcessObject.h"
#include "server/base/ServerClock.h"

namespace Corvan {

struct TVdlEventState {
    std::mutex lock;  // guards signalled
    std::condition_variable changed;
    bool signalled = false;
    bool autoReset = false;
};

// One caller of Enter waiting for a count; lives on that caller's stack while it is queued.
struct TVdlSemaphoreWaiter {
    std::condition_variable granted;
    bool hasCount = false;  // set by Leave when it hands its count to this waiter
};

// A count is handed over in arrival order: Leave gives its count to the longest-waiting caller
// rather than putting it back for whoever comes next, so a thread that leaves and enters again
// at once queues behind the callers already waiting instead of taking the count back.
struct TVdlSemaphoreState {
    std::mutex lock;  // guards count, waiters and the waiters' hasCount
    int count = 0;
    int maxCount = 1;
    // The callers waiting for a count, the first arrival first. Empty while count > 0.
    std::deque<TVdlSemaphoreWaiter*> waiters;
};

namespace {

// The process's named objects; an entry lives while one object holds it.
template <typename State>
struct NamedRegistry {
    std::mutex lock;  // guards objects
    std::map<std::string, std::weak_ptr<State>> objects;

    // Answers the existing state of that name, or a new one made by `make`.
    template <typename Make>
    std::shared_ptr<State> OpenOrCreate(const std::string& name, Make make) {
        if (name.empty()) {
            return make();
        }
        std::lock_guard<std::mutex> guard(lock);
        auto it = objects.find(name);
        if (it != objects.end()) {
            if (auto existing = it->second.lock()) {
                return existing;
            }
        }
        auto created = make();
        objects[name] = created;
        return created;
    }

    void Forget(const std::string& name) {
        if (name.empty()) {
            return;
        }
        std::lock_guard<std::mutex> guard(lock);
        auto it = objects.find(name);
        if (it != objects.end() && it->second.expired()) {
            objects.erase(it);
        }
    }
};

NamedRegistry<TVdlEventState>& Events() {
    static TProcessObject<NamedRegistry<TVdlEventState>> registry;
    return registry.Get();
}

NamedRegistry<TVdlSemaphoreState>& Semaphores() {
    static TProcessObject<NamedRegistry<TVdlSemaphoreState>> registry;
    return registry.Get();
}

// Both registries are made with the library's other process-lifetime objects when it is
// loaded, not by the first named object of some thread.
[[maybe_unused]] const bool gRegistriesMade = (Events(), Semaphores(), true);

}  // namespace

std::string SyncObjectFailure(const std::string& operation, bool isEvent, const std::string& name) {
    return "Function: \"" + operation + "\"" +
           (isEvent ? " of event object \"" : " of Semaphore object \"") + name + "\" fails";
}

tVdlEventObject::tVdlEventObject(const std::string& name, bool autoReset, bool initialStateOn)
    : fName(name) {
    fHandle = Events().OpenOrCreate(name, [&] {
        auto s = std::make_shared<TVdlEventState>();
        s->autoReset = autoReset;
        s->signalled = initialStateOn;
        return s;
    });
}

tVdlEventObject::~tVdlEventObject() {
    fHandle.reset();
    Events().Forget(fName);
}

void tVdlEventObject::SetEvent() {
    {
        std::lock_guard<std::mutex> guard(fHandle->lock);
        fHandle->signalled = true;
    }
    fHandle->changed.notify_all();
}

void tVdlEventObject::ResetEvent() {
    std::lock_guard<std::mutex> guard(fHandle->lock);
    fHandle->signalled = false;
}

int tVdlEventObject::WaitForEvent(int waitTimeMs) {
    if (waitTimeMs >= 0)
        return WaitForEventUntil(TServerClock::GetMicroseconds() + int64_t{waitTimeMs} * 1000);
    TVdlEventState& s = *fHandle;
    std::unique_lock<std::mutex> guard(s.lock);
    if (!s.signalled) {
        const TServerBlockedWait blocked(TServerBlockedWait::kUntilWoken);
        s.changed.wait(guard, [&] { return s.signalled; });
    }
    if (s.autoReset) {
        s.signalled = false;
    }
    return kWaitObject0;
}

int tVdlEventObject::WaitForEventUntil(int64_t endMicroseconds) {
    TVdlEventState& s = *fHandle;
    std::unique_lock<std::mutex> guard(s.lock);
    if (!TServerClock::WaitUntil(s.changed, guard, endMicroseconds, [&] { return s.signalled; }))
        return kWaitTimeout;
    if (s.autoReset)
        s.signalled = false;
    return kWaitObject0;
}

tVdlSemaphore::tVdlSemaphore(const std::string& name, int initialCount, int maxCount)
    : fName(name) {
    if (maxCount < 1 || initialCount < 0 || initialCount > maxCount) {
        throw EVdlEventObject(SyncObjectFailure("CreateSemaphore", false, name));
    }
    fHandle = Semaphores().OpenOrCreate(name, [&] {
        auto s = std::make_shared<TVdlSemaphoreState>();
        s->count = initialCount;
        s->maxCount = maxCount;
        return s;
    });
}

tVdlSemaphore::~tVdlSemaphore() {
    fHandle.reset();
    Semaphores().Forget(fName);
}

int tVdlSemaphore::Enter(int waitTimeMs) {
    TVdlSemaphoreState& s = *fHandle;
    const bool unlimited = waitTimeMs < 0;
    const int wait = unlimited ? kInfiniteEnterLimitMs : waitTimeMs;
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.waiters.empty() && s.count > 0) {
        --s.count;
        return kWaitObject0;
    }
    TVdlSemaphoreWaiter me;
    s.waiters.push_back(&me);
    if (TServerClock::WaitFor(me.granted, guard, wait, [&] { return me.hasCount; }))
        return kWaitObject0;  // Leave took this caller out of the queue with its count
    // Timed out while still queued (a count handed over would have ended the wait above).
    s.waiters.erase(std::find(s.waiters.begin(), s.waiters.end(), &me));
    if (unlimited)
        throw EVdlEventObject(SyncObjectFailure("Enter", false, fName));
    return kWaitTimeout;
}

void tVdlSemaphore::Leave() {
    TVdlSemaphoreState& s = *fHandle;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.count >= s.maxCount)
        throw EVdlEventObject(SyncObjectFailure("Leave Semaphore", false, fName));
    if (s.waiters.empty()) {
        ++s.count;
        return;
    }
    TVdlSemaphoreWaiter* first = s.waiters.front();
    s.waiters.pop_front();
    first->hasCount = true;
    // Told under the lock: the waiter's condition variable lives on its stack and is gone once it
    // has seen hasCount and returned.
    first->granted.notify_one();
}

int tVdlSemaphore::Waiting() const {
    std::lock_guard<std::mutex> guard(fHandle->lock);
    return static_cast<int>(fHandle->waiters.size());
}

}  // namespace Corvan

#include "server/base/Vdl_SyncObjects.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "server/base/ServerClock.h"

namespace Corvan {

struct TVdlEventState {
    std::mutex lock;  // guards signalled
    std::condition_variable changed;
    bool signalled = false;
    bool autoReset = false;
};

struct TVdlSemaphoreState {
    std::mutex lock;  // guards count
    std::condition_variable changed;
    int count = 0;
    int maxCount = 1;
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
    static auto* registry = new NamedRegistry<TVdlEventState>;
    return *registry;
}

NamedRegistry<TVdlSemaphoreState>& Semaphores() {
    static auto* registry = new NamedRegistry<TVdlSemaphoreState>;
    return *registry;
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
    s.changed.wait(guard, [&] { return s.signalled; });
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
    if (!TServerClock::WaitFor(s.changed, guard, wait, [&] { return s.count > 0; })) {
        if (unlimited) {
            throw EVdlEventObject(SyncObjectFailure("Enter", false, fName));
        }
        return kWaitTimeout;
    }
    --s.count;
    return kWaitObject0;
}

void tVdlSemaphore::Leave() {
    {
        std::lock_guard<std::mutex> guard(fHandle->lock);
        if (fHandle->count >= fHandle->maxCount) {
            throw EVdlEventObject(SyncObjectFailure("Leave Semaphore", false, fName));
        }
        ++fHandle->count;
    }
    fHandle->changed.notify_one();
}

}  // namespace Corvan

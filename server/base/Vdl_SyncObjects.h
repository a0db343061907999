#pragma once
// Thin event and semaphore objects. Names are labels within this process: two objects made with
// the same non-empty name share one underlying event or semaphore (the request semaphore
// "BRRequest" is such a shared one). Waits are measured on the server clock. A failing
// operation raises EVdlEventObject with the text "Function: "<op>" of <kind> object "<name>"
// fails".

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Corvan {

class EVdlEventObject : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wait results, as the platform gives them.
constexpr int kWaitObject0 = 0;
constexpr int kWaitTimeout = 258;
constexpr int kWaitAbandoned = 128;

// The bound of a wait asked to be without limit (-1) on a semaphore.
constexpr int kInfiniteEnterLimitMs = 6000;

struct TVdlEventState;
struct TVdlSemaphoreState;

class tVdlEventObject {
public:
    tVdlEventObject(const std::string& name, bool autoReset, bool initialStateOn);
    ~tVdlEventObject();
    tVdlEventObject(const tVdlEventObject&) = delete;
    tVdlEventObject& operator=(const tVdlEventObject&) = delete;

    void SetEvent();
    void ResetEvent();
    // 0 signalled, 258 time-out; -1 waits without limit.
    int WaitForEvent(int waitTimeMs);
    // The same until a reading of the server clock (TServerClock::GetMicroseconds).
    int WaitForEventUntil(int64_t endMicroseconds);

    const std::string& Name() const { return fName; }

private:
    std::string fName;
    std::shared_ptr<TVdlEventState> fHandle;
};

class tVdlSemaphore {
public:
    tVdlSemaphore(const std::string& name, int initialCount, int maxCount);
    ~tVdlSemaphore();
    tVdlSemaphore(const tVdlSemaphore&) = delete;
    tVdlSemaphore& operator=(const tVdlSemaphore&) = delete;

    // 0 acquired, 258 time-out. -1 waits at most 6000 ms and then raises EVdlEventObject
    // ("Enter"): a caller that asked for no limit must handle that on its own thread.
    // Callers that have to wait are served in the order they came; a caller whose wait ends
    // leaves the queue without a count.
    int Enter(int waitTimeMs);
    // Releases one count, handed to the first waiting caller when there is one; raises ("Leave
    // Semaphore") when that would exceed the maximum.
    void Leave();
    // The callers waiting in Enter on this semaphore (through any object of its name).
    int Waiting() const;

    const std::string& Name() const { return fName; }

private:
    std::string fName;
    std::shared_ptr<TVdlSemaphoreState> fHandle;
};

// Leaves a semaphore entered before when the scope ends, on every path out.
class TVdlSemaphoreHold {
public:
    explicit TVdlSemaphoreHold(tVdlSemaphore& semaphore) : fSemaphore(semaphore) {}
    ~TVdlSemaphoreHold() {
        try {
            fSemaphore.Leave();
        } catch (const EVdlEventObject&) {
            // Not held after all: nothing to give back.
        }
    }
    TVdlSemaphoreHold(const TVdlSemaphoreHold&) = delete;
    TVdlSemaphoreHold& operator=(const TVdlSemaphoreHold&) = delete;

private:
    tVdlSemaphore& fSemaphore;
};

// The failure text of an operation on a named object.
std::string SyncObjectFailure(const std::string& operation, bool isEvent, const std::string& name);

}  // namespace Corvan

#pragma once
// A process-local counting semaphore with a label. Used both as the lock of a shared structure
// (counts 1 and 1) and as a signal between threads (counts 0 and 1, or 0 and a larger maximum).
// It is not re-entrant.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class NSemaphore {
public:
    static constexpr int kTaken = 0;
    static constexpr int kTimeout = 2;
    static constexpr int kFailed = 3;
    static constexpr int kReleased = 0;
    static constexpr int kReleaseFailed = 1;
    static constexpr size_t kNameSize = 64;

    NSemaphore(const char* name, int32_t initialCount, int32_t maximumCount);
    virtual ~NSemaphore() = default;

    NSemaphore(const NSemaphore&) = delete;
    NSemaphore& operator=(const NSemaphore&) = delete;

    // Waits without limit: 0 when taken.
    int Wait();
    // Waits at most the given time on the program clock: 0 when taken, 2 on a time-out.
    int WaitFor(uint32_t milliseconds);
    // The same until a reading of NUtils::NClock::GetMicroseconds.
    int WaitUntil(int64_t endMicroseconds);
    // Adds one count: 0 on success, 1 when the count is already at its maximum.
    int Release();

    const char* GetName() const { return mName; }
    int32_t GetCount() const;

private:
    char mName[kNameSize] = {};
    int32_t mMaximum;
    // guards mCount
    mutable std::mutex mLock;
    std::condition_variable mAvailable;
    int32_t mCount;
};

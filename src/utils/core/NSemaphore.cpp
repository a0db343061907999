/*
 * Counts free units under mLock and lets threads sleep on mAvailable until one is there. The count
 * is tested and lowered under the same lock, so two waiters can't take one unit. No owner is
 * recorded: any thread may call Release.
 */
#include "src/utils/core/NSemaphore.h"

#include <chrono>
#include <cstring>

#include "src/utils/core/NClock.h"

NSemaphore::NSemaphore(const char* name, int32_t initialCount, int32_t maximumCount)
    : mMaximum(maximumCount), mCount(initialCount) {
    if (name != nullptr) {
        // Longer names are cut to 63 characters; a null name leaves the label empty.
        std::strncpy(mName, name, kNameSize - 1);
    }
    mName[kNameSize - 1] = '\0';
}

int NSemaphore::Wait() {
    std::unique_lock<std::mutex> guard(mLock);
    if (mCount <= 0) {
        const NUtils::NBlockedWait blocked(NUtils::NBlockedWait::kUntilWoken);
        mAvailable.wait(guard, [this] { return mCount > 0; });
    }
    --mCount;
    return kTaken;
}

int NSemaphore::WaitFor(uint32_t milliseconds) {
    // Widened before multiplying, since 5,000,000 ms is already beyond 32 bits in microseconds.
    return WaitUntil(NUtils::NClock::GetMicroseconds() + int64_t{milliseconds} * 1000);
}

int NSemaphore::WaitUntil(int64_t endMicroseconds) {
    std::unique_lock<std::mutex> guard(mLock);
    if (!NUtils::NClock::WaitUntil(mAvailable, guard, endMicroseconds,
                                   [this] { return mCount > 0; })) {
        return kTimeout;
    }
    --mCount;
    return kTaken;
}

int NSemaphore::Release() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mCount >= mMaximum) {
            return kReleaseFailed;
        }
        ++mCount;
    }
    mAvailable.notify_one();
    return kReleased;
}

int32_t NSemaphore::GetCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mCount;
}

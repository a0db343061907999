#pragma once
// A mutex of four bytes for objects that exist by the hundred thousand and are locked briefly
// (parameters, observables): std::mutex takes forty bytes and its construction shows when a
// material catalogue builds some 300,000 parameters. Not recursive. A thread that finds it held
// spins a little, then sleeps in the kernel until the holder lets go (no time-out: it is held
// only for a few field copies).
//
// Usable with std::lock_guard and std::unique_lock.

#include <atomic>
#include <cstdint>

namespace NUtils {

class NSmallMutex {
public:
    NSmallMutex() = default;
    NSmallMutex(const NSmallMutex&) = delete;
    NSmallMutex& operator=(const NSmallMutex&) = delete;

    void lock() {
        uint32_t expected = kFree;
        if (!mState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            LockContended();
        }
    }

    bool try_lock() {
        uint32_t expected = kFree;
        return mState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }

    void unlock() {
        if (mState.exchange(kFree, std::memory_order_release) == kHeldWithWaiters) {
            mState.notify_one();
        }
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kHeld = 1;
    // Held, and some thread may be asleep waiting for it: the unlock must wake one.
    static constexpr uint32_t kHeldWithWaiters = 2;

    void LockContended();

    std::atomic<uint32_t> mState{kFree};
};

}  // namespace NUtils

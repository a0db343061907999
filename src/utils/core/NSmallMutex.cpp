#include "src/utils/core/NSmallMutex.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace NUtils {

namespace {

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

}  // namespace

void NSmallMutex::LockContended() {
    // The holder keeps it for a few field copies: a short spin usually sees it free.
    for (int i = 0; i < 100; ++i) {
        Relax();
        uint32_t expected = kFree;
        if (mState.load(std::memory_order_relaxed) == kFree &&
            mState.compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
            return;
        }
    }
    // Marks the mutex as waited for, so that the holder's unlock wakes a sleeper; whoever takes
    // it this way keeps the mark, since other sleepers may remain.
    while (mState.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree) {
        mState.wait(kHeldWithWaiters, std::memory_order_relaxed);
    }
}

}  // namespace NUtils

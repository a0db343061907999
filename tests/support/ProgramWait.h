#pragma once
// Waiting for a condition in program time: the program clock's speed applies, so a test that
// raises the clock waits the same program milliseconds in fewer real ones.

#include <cstdint>
#include <functional>

#include "src/utils/core/NClock.h"

namespace testsupport {

// Polls the condition until it holds; false when it did not within programMs.
inline bool EventuallyWithin(const std::function<bool()>& done, uint32_t programMs,
                             uint32_t pollMs = 10) {
    const uint32_t start = GetMilliseconds();
    while (!done()) {
        if (GetElapsedMilliseconds(start) > programMs) {
            return false;
        }
        NUtils::NClock::Sleep(pollMs);
    }
    return true;
}

}  // namespace testsupport

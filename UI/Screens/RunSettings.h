#pragma once
// The run settings the diagnostics screen's Cycle page chooses and the job screen's start reads:
// the operation mode (0 normal operation, 1 cycle loop, 2 probe loop, 3 probe repeatability,
// 4 lens simulation, 5 tool pickup repeatability, 6 chuck loop, 100 slippage test), the loop
// count handed to the started cycle, whether a looping cycle stops at its first error, and
// whether the mode is the cycle loop. Program-wide, 0 and false at every start, never saved.
//
// Threads: written on the GUI thread, read by the cycle side's threads too (atomics).

#include <atomic>
#include <cstdint>

struct TRunSettings {
    std::atomic<int32_t> operationMode{0};
    std::atomic<int32_t> loopCount{0};
    std::atomic<bool> stopOnError{false};
    std::atomic<bool> cycleLoopMode{false};
};

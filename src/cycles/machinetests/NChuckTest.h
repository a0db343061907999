#pragma once
// Raises and lowers the lens clamp over and over until stopped, counting the cycles: the
// endurance test of the chuck's clamping. A stop ends the test only after the cycle under way
// (raise, pause, lower, pause) is complete and counted.
//
// Threads: the screen reads the count while the cycle's thread raises it (an atomic).

#include <atomic>
#include <cstdint>

#include "src/cycles/NCycle.h"

class NChuckTest : public NCycle {
public:
    // The lens is raised with the whole part of the raise value. The test needs only the parts a
    // cycle is handed (the machine is one).
    NChuckTest(NCycleMachine* machine, double raiseValue);
    ~NChuckTest() override;

    int32_t GetCycleCount() const { return mCycleCount.load(); }

protected:
    void GetCycleReadyToStart() override;
    void RunCycle() override;
    void EndCycle() override;

private:
    NLogSource mTestLog{"CycleTest"};
    std::atomic<int32_t> mCycleCount{0};
    const double mRaiseValue;
};

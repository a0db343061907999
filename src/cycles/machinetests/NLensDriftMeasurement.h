#pragma once
// Holds the closed probe tips on a lens and records both probes' readings once a second into
// "drift.csv" in the temp folder, to show how far the readings wander over time. A stop ends
// the sampling; the tips are let go in every case.

#include <cstdint>

#include "src/cycles/NCycle.h"

class NLensDriftMeasurement : public NCycle {
public:
    static constexpr const char* kFileName = "drift.csv";

    NLensDriftMeasurement(NCycleMachine* machine, int32_t samples);
    ~NLensDriftMeasurement() override;

protected:
    void RunCycle() override;

private:
    NLogSource mTestLog{"NLensDriftMeasurement"};
    const int32_t mSamples;
};

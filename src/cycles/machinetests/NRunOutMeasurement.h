#pragma once
// Turns the lens under the closed probe tips through five turns in 1° steps and records both
// probes' deviations from their first readings into "runout.csv" in the temp folder (one line per
// position: the position, upper and lower deviation in mm). A stop ends the turning; the tips are
// let go in every case.

#include <cstdint>

#include "src/cycles/NCycle.h"

class NRunOutMeasurement : public NCycle {
public:
    static constexpr const char* kFileName = "runout.csv";
    // 0° to 1800°: five turns.
    static constexpr int32_t kLastPosition = 1800;

    explicit NRunOutMeasurement(NCycleMachine* machine);
    ~NRunOutMeasurement() override;

protected:
    void RunCycle() override;

private:
    NLogSource mTestLog{"NRunOutMeasurement"};
};

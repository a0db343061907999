#pragma once
// The two small wizards around the spindle's tool: the manual tool change, in which the operator
// takes the present tool out of the spindle and puts tool 1 in (queued by the calibration cycle in
// front of a wizard that needs tool 1), and the tool-length calibration of one or all tools.

#include <cstdint>

#include "src/cycles/wizards/NCalibrationWizard.h"

class NManualToolChange : public NCalibrationWizard {
public:
    static constexpr int32_t kWizardId = 1;
    static constexpr int32_t kLastStep = 6;

    explicit NManualToolChange(NCycleMachine* machine);
};

class NToolLengthCalibration : public NCalibrationWizard {
public:
    static constexpr int32_t kWizardId = 19;
    static constexpr int32_t kLastStep = 2;
    static constexpr int32_t kStepSeconds = 120;

    // tool: 0 every tool of the store, 1 to 7 one position.
    NToolLengthCalibration(NCycleMachine* machine, int32_t tool);

    int32_t GetTool() const { return mTool; }

private:
    const int32_t mTool;
};

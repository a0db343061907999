#pragma once
// The tool-length sensor's height ("toolSensorZPosition"): the PLC measures one reference tool
// (the installed cutter with the lowest position, else the installed Corvan tool) whose length is
// taken to be exactly 93.0 mm, so the sensor lies at the PLC's figure plus 93.0.
//
// Nothing is written unless the measurement succeeded and gives a height the setting accepts
// (90 to 150 mm); the tool's length is put back when the height is refused. The wizard switches
// the collision detection off for its moves (the cycle switches it on before the next wizard).

#include <cstdint>

#include "src/cycles/wizards/NCalibrationWizard.h"

class NTool;

class NToolSensorCalibration : public NCalibrationWizard {
public:
    static constexpr int32_t kId = 18;
    static constexpr double kReferenceLength = 93.0;
    static constexpr double kMinHeight = 90.0;
    static constexpr double kMaxHeight = 150.0;
    // No reference tool installed.
    static constexpr int32_t kNoReferenceTool = 6408;
    // The measurement gave nothing usable.
    static constexpr int32_t kMeasurementFailed = 6302;

    explicit NToolSensorCalibration(NCycleMachine* machine);

private:
    NTool* FindReferenceTool() const;
    NTool* BeginStep();
    void Measure(NTool* tool);
};

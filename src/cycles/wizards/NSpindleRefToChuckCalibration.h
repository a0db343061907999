#pragma once
// The spindle's X and Y position relative to the chuck, by a test cut: the drill mills a fixed
// figure into a blank pattern, the operator measures it in X and in Y (nominal 6.0 mm) and the
// wizard moves "chuckXoffset" and "chuckYoffset" by half the difference. While either measurement
// is more than 0.03 mm off, the wizard runs again with a new pattern.
//
// The screen writes the two measurements while the cycle's thread waits for the operator after
// step 3; the wizard reads them in step 4, after the screen has continued the cycle.

#include <array>
#include <cstdint>

#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/utils/setup/NParam.h"

class NTool;

class NSpindleRefToChuckCalibration : public NCalibrationWizard {
public:
    static constexpr int32_t kId = 16;
    static constexpr int32_t kDrillToolId = 4;
    static constexpr double kTolerance = 0.03;
    // The number a wizard fails with when an approach move did not complete.
    static constexpr int32_t kApproachFailed = 31006;

    explicit NSpindleRefToChuckCalibration(NCycleMachine* machine);

    // Takes the drill and mills the figure; NCycleException 6409 without a drill.
    void CutPattern();

    // The figure's point and the feed the program goes to it with.
    struct PathPoint {
        NCS_SpindlePosition position;
        double feed;
    };
    const std::array<PathPoint, 32>& GetPath() const { return mPath; }
    bool WasPatternCut() const { return mPatternCut; }

    // The operator's measurements (mm); set by the screen while the wizard waits after step 3.
    NDoubleParam mXMeasurement;
    NDoubleParam mYMeasurement;

    // Step 4: corrects the offsets from valid measurements and answers the step that follows: 3
    // (entries not valid, asked for again), 0 (a measurement off by more than 0.03: a new cut) or
    // 5 (done).
    int32_t Evaluate();

private:
    // The figure's path, its depth from the chuck's (or the probe pad's) reference.
    void BuildPath();

    std::array<PathPoint, 32> mPath;
    const double mNominalWidth = 6.0;
    // Whether the last cutting program ran to its end.
    bool mPatternCut = false;
};

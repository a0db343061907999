#pragma once
// A phase of a given type for the tests of the phase base: it calculates nothing and lets a test
// set what the planner and the phase kinds would set.

#include <utility>

#include "src/phases/NCyclePhase.h"

namespace phasetest {

class TestPhase : public NCyclePhase {
public:
    explicit TestPhase(int32_t type, double bladeRadius = 0.0) {
        mType = type;
        mBladeRadius = bladeRadius;
    }
    void CalculateToolPath() override {}
    int32_t GetValueForNextPhase() override { return mValueForNext; }

    void SetTool(NTool* tool) { mTool = tool; }
    void SetEye(NEye* eye) { mEye = eye; }
    void SetFinalShape(const NShape* shape) { mFinalShape = shape; }
    void SetTargetShape(NShape shape) { mTargetShape = std::move(shape); }
    void SetWorkingShape(NShape shape) { mWorkingShape = std::move(shape); }
    void SetToolPath(std::vector<NToolPathPoint> points) { mToolPathPoints = std::move(points); }
    void SetOwnLinkedValue(int32_t value) { mOwnLinkedValue = value; }
    void SetValueForNext(int32_t value) { mValueForNext = value; }
    void SetTilt(double reduction) { mTiltReduction = reduction; }
    void SetBevelled(bool bevelled) { mBevelFlag = bevelled; }
    void SetFeedRate(double rate) { mFeedRate = rate; }

private:
    int32_t mValueForNext = 0;
};

}  // namespace phasetest

/*
 * Checks a planned move against the axis limits and files axes on the motion board by letter. A
 * limit side counts only once it has been set, so new limits let everything pass.
 */
#include "src/machine/NAxis.h"

void NAxisLimit::SetMinimum(double minimum) {
    mMinimum = minimum;
    mMinimumSet = true;
}

void NAxisLimit::SetMaximum(double maximum) {
    mMaximum = maximum;
    mMaximumSet = true;
}

void NAxisLimit::SetRange(double minimum, double maximum) {
    SetMinimum(minimum);
    SetMaximum(maximum);
}

// Both ends are inclusive: in a range of 0 to 100, the value 100 passes and 100.5 does not.
bool NAxis::IsWithinLimit(const NAxisLimit& limit, double value) {
    if (limit.IsMinimumSet() && value < limit.GetMinimum()) {
        return false;
    }
    return !(limit.IsMaximumSet() && value > limit.GetMaximum());
}

void NAxis::CheckMove(double position, double speed, double acceleration,
                      double deceleration) const {
    if (!IsWithinLimit(mPositionLimits, position)) {
        throw NAxisException(NAxisException::kPosition);
    }
    if (!IsWithinLimit(mSpeedLimits, speed)) {
        throw NAxisException(NAxisException::kSpeed);
    }
    if (!IsWithinLimit(mAccelerationLimits, acceleration)) {
        throw NAxisException(NAxisException::kAcceleration);
    }
    if (!IsWithinLimit(mDecelerationLimits, deceleration)) {
        throw NAxisException(NAxisException::kDeceleration);
    }
}

void NMotionBoard::AddAxis(std::unique_ptr<NAxis> axis, char letter) {
    // The cast keeps the index within 0 to 255, even where char is signed.
    mAxes[static_cast<unsigned char>(letter)] = std::move(axis);
}

NAxis* NMotionBoard::GetAxis(char letter) const {
    return mAxes[static_cast<unsigned char>(letter)].get();
}

bool NMotionBoard::AreAllAxesHomed() const {
    bool all = true;
    // After the first unhomed axis the others are not asked; a board without axes answers true.
    ForEachAxis([&](NAxis& axis) { all = all && axis.IsHomed(); });
    return all;
}

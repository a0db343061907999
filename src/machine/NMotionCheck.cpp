/*
 * Refuses positions beyond the limits and moves into the collision model by throwing; a step that
 * is not refused is passed on. The collision configuration follows the probe M-codes as they come
 * through, so the verdict on a move depends on the codes before it and steps must arrive in
 * program order.
 */
#include "src/machine/NMotionCheck.h"

#include <cmath>
#include <string>

#include "src/machine/NCoordinateSystem.h"
#include "src/utils/core/NException.h"

void NMotionCheck::CheckLimits(const NCS_AxisPosition& position) {
    if (mCoordinateSystem == nullptr || mCoordinateSystem->IsWithinPositionLimits(position)) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 7, "NCS_AxisPosition X: %0.3f  Y: %0.3f Z: %0.3f B: %0.3f",
                position.mX, position.mY, position.mZ, position.mB);
    throw NException(kOutOfLimits, std::string());
}

double NMotionCheck::TurnOfC(double from, double to) {
    // fmod keeps the sign of the difference and stays below a full turn, so one correction is
    // enough: 350 to 10 gives -340, then 20. From 180 to 0 gives -180, which becomes 180.
    double turn = std::fmod(to - from, 360.0);
    if (turn > 180.0) {
        turn -= 360.0;
    } else if (turn <= -180.0) {
        turn += 360.0;
    }
    return turn;
}

void NMotionCheck::TakeMCode(int32_t code) {
    switch (code) {
        case 204:
        case 205:
        case 206:
            mConfig.mProbeLowered = true;
            mConfig.mProbesOpen = false;
            break;
        case 207:
            mConfig.mProbeLowered = false;
            mConfig.mProbesOpen = false;
            break;
        default:
            break;
    }
}

bool NMotionCheck::Take(const NMotionStep& step) {
    switch (step.kind) {
        case NMotionStep::Kind::kSetPosition:
            CheckLimits(step.to);
            break;
        case NMotionStep::Kind::kMCode:
            TakeMCode(static_cast<int32_t>(step.value));
            break;
        case NMotionStep::Kind::kMove: {
            CheckLimits(step.to);
            const NCS_AxisPosition& from = step.from;
            NCS_AxisPosition to = step.to;
            // The limits were checked on C as written; the collision check gets the start plus the
            // real turn, so a move from 350 to 10 is swept up to 370 and not back through 340
            // degrees.
            to.mC = from.mC + TurnOfC(from.mC, step.to.mC);
            const double dx = to.mX - from.mX;
            const double dy = to.mY - from.mY;
            const double dz = to.mZ - from.mZ;
            // A turn of B or C alone can swing the tool into the assembly as far as a linear
            // move can.
            const bool large = std::sqrt(dx * dx + dy * dy + dz * dz) > kUncheckedMove ||
                               std::fabs(to.mB - from.mB) > kUncheckedMove ||
                               std::fabs(to.mC - from.mC) > kUncheckedMove;
            if ((step.alwaysCheck || large) && mCoordinateSystem != nullptr) {
                mCoordinateSystem->CheckStraightMove(from, to, mConfig, step.axisMask);
            }
            break;
        }
        default:
            break;
    }
    return true;
}

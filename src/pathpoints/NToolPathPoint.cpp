/*
 * Works out how long the tool takes from the previous path point to this one and how fast the axes
 * move meanwhile. The ComputeSegment functions measure the length in different ways and turn it
 * into a time and velocities with the feed. ComputeSegmentTiming then replaces those velocities
 * with values through the point, so the times of this point and the next must be set before it
 * runs. A segment time of 0 stands for no timed movement and leads to velocities of 0.
 */
#include "src/pathpoints/NToolPathPoint.h"

#include <cmath>

#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NPoint5D.h"

namespace {

// Metres per minute to millimetres per second.
constexpr double kFeedToMmPerSecond = 1000.0 / 60.0;
constexpr double kDegreesPerRadian = 180.0 / kPi;

// A velocity through a point from the differences of the two segments meeting at it: none when
// either segment does not move the axis.
double VelocityThrough(double backward, double forward, double time) {
    const double kStill = NToolPathPoint::kMinSegmentLength;
    if (std::fabs(backward) < kStill || std::fabs(forward) < kStill) {
        return 0.0;
    }
    // The signs count: differences of 3 and 1 over 2 seconds give 2, while 3 and -3 cancel to 0.
    // The time must not be 0, which ComputeSegmentTiming checks for its own segment before
    // calling.
    return (backward + forward) / time;
}

}  // namespace

void NToolPathPoint::SetAll(double x, double y, double z, double a, double b, double c,
                            double baseX, double baseY) {
    mX = x;
    mY = y;
    mZ = z;
    mA = a;
    mB = b;
    mC = c;
    mBaseX = baseX;
    mBaseY = baseY;
}

void NToolPathPoint::SetSegmentVelocities(double dx, double dy, double dz, double dc) {
    // A feed of 0 yields a time of 0, which must not reach the divisions below.
    if (mSegmentTime == 0.0) {
        mXVelocity = 0.0;
        mYVelocity = 0.0;
        mZVelocity = 0.0;
        mCVelocity = 0.0;
        return;
    }
    mXVelocity = std::fabs(dx) / mSegmentTime;
    mYVelocity = std::fabs(dy) / mSegmentTime;
    mZVelocity = std::fabs(dz) / mSegmentTime;
    mCVelocity = dc * kDegreesPerRadian / mSegmentTime;
}

bool NToolPathPoint::ComputeSegment(const NToolPathPoint* previous, double feed, bool force) {
    // A feed of 6 m/min becomes 100 mm/s. It is stored before the length test, so it changes even
    // when the segment is rejected.
    mFeedRate = feed * kFeedToMmPerSecond;
    if (previous == nullptr) {
        mSegmentTime = 0.0;
        return true;
    }
    // The mean distance from the origin turns the C rotation into a path length: 0.1 radians at 20
    // mm count as 2 mm.
    const double meanRadius =
        (std::hypot(mBaseX, mBaseY) + std::hypot(previous->mBaseX, previous->mBaseY)) / 2.0;
    // C turns the short way round: 6.2 to 0.1 radians is 0.183 radians of travel.
    const double dc = AngularDistance(mC, previous->mC);
    const double dx = mBaseX - previous->mBaseX;
    const double dy = mBaseY - previous->mBaseY;
    const double dz = mZ - previous->mZ;
    const double arc = dc * meanRadius;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz + arc * arc);
    // A rejected segment keeps its earlier time and velocities. With force even a zero length is
    // accepted.
    if (length < kMinSegmentLength && !force) {
        return false;
    }
    mSegmentTime = mFeedRate == 0.0 ? 0.0 : length / mFeedRate;
    SetSegmentVelocities(dx, dy, dz, dc);
    return true;
}

// The previous point must not be null; both callers return early in that case.
bool NToolPathPoint::FinishShapeSegment(const NToolPathPoint* previous, double feed, double planar,
                                        bool withZ) {
    mFeedRate = feed * kFeedToMmPerSecond;
    const double dz = mZ - previous->mZ;
    const double length = withZ ? std::sqrt(planar * planar + dz * dz) : planar;
    if (length < kMinSegmentLength) {
        return false;
    }
    mSegmentTime = mFeedRate == 0.0 ? 0.0 : length / mFeedRate;
    // The planar distance goes in as X with Y at 0, so mXVelocity holds the combined speed in the
    // plane.
    SetSegmentVelocities(planar, 0.0, dz, AngularDistance(mC, previous->mC));
    return true;
}

bool NToolPathPoint::ComputeSegmentFromShapePoints(const NToolPathPoint* previous, double feed,
                                                   const NPoint5D& current,
                                                   const NPoint5D& previousShape) {
    if (previous == nullptr) {
        mSegmentTime = 0.0;
        return true;
    }
    double planar = std::hypot(current.GetBaseX() - previousShape.GetBaseX(),
                               current.GetBaseY() - previousShape.GetBaseY());
    // When the base positions hardly differ, the distance between the shape points' own X and Y is
    // used instead.
    if (planar < kMinBaseDistance) {
        planar = std::hypot(current.GetX() - previousShape.GetX(),
                            current.GetY() - previousShape.GetY());
    }
    return FinishShapeSegment(previous, feed, planar, true);
}

bool NToolPathPoint::ComputeSegmentPlanar(const NToolPathPoint* previous, double feed,
                                          const NPoint5D& current, const NPoint5D& previousShape) {
    if (previous == nullptr) {
        mSegmentTime = 0.0;
        return true;
    }
    const double planar =
        std::hypot(current.GetX() - previousShape.GetX(), current.GetY() - previousShape.GetY());
    return FinishShapeSegment(previous, feed, planar, false);
}

void NToolPathPoint::ComputeSegmentTiming(const NToolPathPoint* previous,
                                          const NToolPathPoint* next) {
    // A and B get no velocity on any path through this function.
    mAVelocity = 0.0;
    mBVelocity = 0.0;
    // The first and last points have only one neighbour, so no velocity through them can be
    // formed.
    if (mSegmentTime == 0.0 || previous == nullptr || next == nullptr) {
        mXVelocity = 0.0;
        mYVelocity = 0.0;
        mZVelocity = 0.0;
        mCVelocity = 0.0;
        return;
    }
    // The two segments that meet here: previous -> this (this point's time) and this -> next
    // (the next point's time).
    const double span = mSegmentTime + next->mSegmentTime;
    mXVelocity = VelocityThrough(mBaseX - previous->mBaseX, next->mBaseX - mBaseX, span);
    mYVelocity = VelocityThrough(mBaseY - previous->mBaseY, next->mBaseY - mBaseY, span);
    mZVelocity = VelocityThrough(mZ - previous->mZ, next->mZ - mZ, span);
    const double dcBackward = AngularDistance(previous->mC, mC);
    const double dcForward = AngularDistance(mC, next->mC);
    if (dcBackward < kMinSegmentLength || dcForward < kMinSegmentLength) {
        mCVelocity = 0.0;
    } else {
        mCVelocity = (dcBackward + dcForward) * kDegreesPerRadian / span;
    }
}

NProbePathPoint::NProbePathPoint(double x, double y, double z, double a, double b, double c,
                                 double probeValue)
    : mProbeValue(probeValue) {
    // With both base coordinates 0, ComputeSegment between two probe points sees only their Z
    // travel.
    SetAll(x, y, z, a, b, c, 0.0, 0.0);
}

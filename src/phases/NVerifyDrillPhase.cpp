/*
 * Checks whether the tool can make the drill features of the finished lens, and holds the planning
 * thread for an answer when it cannot. CalculateToolPath first marks features that lie beyond the
 * shelf, then compares depths with the flute length, and if these pass, builds a trial path per
 * feature and tests it for collisions. The outcome travels in mLinkedValue, which WaitForMachine
 * and OnMachineDone use to wait and resume. The trial points in mToolPathPoints and mWorkingShape
 * are scratch data, emptied before the phase ends. Depths run from the back surface towards the
 * front, in falling z.
 */
#include "src/phases/NVerifyDrillPhase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NPhaseConstants.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace {

// The greatest depth gained per peck.
constexpr double kPeck = 3.0;
constexpr double kFineFeed = 0.108;

}  // namespace

// The parameters are owned here and read at once, so they must not be null. The two shapes are
// held as plain pointers and have to outlive the phase.
NVerifyDrillPhase::NVerifyDrillPhase(const NShape* finalShape, const NShape* shelfOutline,
                                     std::unique_ptr<NSpiralParameters> params)
    : mShelfOutline(shelfOutline), mSpiralParameters(std::move(params)) {
    mType = NPhaseType::kVerifyDrilling;
    mFinalShape = finalShape;
    mEye = mSpiralParameters->GetEye();
    mTool = mSpiralParameters->GetTool();
}

// The bevel takes radius and angle in radians here, while ApplyFinishingTilt hands
// GetBaseCurveAngle degrees. Without a bevel both surfaces are at 0, and so is the thickness.
double NVerifyDrillPhase::FrontZ(double x, double y) const {
    const NBevel* bevel = Bevel();
    return bevel != nullptr ? bevel->GetFrontZ(std::hypot(x, y), std::atan2(y, x)) : 0.0;
}

double NVerifyDrillPhase::BackZ(double x, double y) const {
    const NBevel* bevel = Bevel();
    return bevel != nullptr ? bevel->GetBackZ(std::hypot(x, y), std::atan2(y, x)) : 0.0;
}

// "Thru" goes through the lens; "Remove" takes the depth value from the entry side and "Remain"
// leaves it at the exit side.
double NVerifyDrillPhase::DepthOf(const NDrillFeature& feature, double x, double y,
                                  bool forCheck) const {
    const double thickness = BackZ(x, y) - FrontZ(x, y);
    switch (feature.GetDepth()) {
        case 1:
            return feature.GetDepthValue();
        case 2:
            return thickness - feature.GetDepthValue();
        default: {
            // The path builder wants the bare thickness, as it adds its own overshoot; the depth
            // check adds the punch-through distance. A thickness of 2.5 with a distance of 0.5
            // gives 2.5 for the path and 3.0 for the check.
            if (!forCheck) {
                return thickness;
            }
            const NMaterialParams* m = mSpiralParameters->GetMaterialParams();
            return (m != nullptr ? m->GetDrillMillPunchThruDistance() : 0.0) + thickness;
        }
    }
}

void NVerifyDrillPhase::CalculateToolPath() {
    CopyShapesFromPrevious();
    // Must come before the depth check, which reads the marks to shorten the depth of shelf
    // features.
    FlagShelfFeatures();
    if (DepthCheckFails()) {
        mLinkedValue = 27;
    } else if (CollisionCheckFails()) {
        mLinkedValue = 25;
    }
    // The points left from the last trial must not pass for a path to cut.
    mToolPathPoints.clear();
    mWorkingShape.clear();
    mCurrentFeature = nullptr;
    mHasWork = false;
}

void NVerifyDrillPhase::WaitForMachine() {
    if (TakeLinkedValue()) {
        mMachineWait.Wait();
    }
}

void NVerifyDrillPhase::OnMachineDone(const NProbeDataSource*) {
    // Cleared before the release, so the planning thread wakes to a value already reset.
    mLinkedValue = 0;
    mMachineWait.Release();
}

// Compares the start point of a feature with the shelf outline at the same angle: a start at (20,
// 0) lies beyond an outline radius of 18 there and is marked. Marks are set on the lens's own
// features and not taken back here.
void NVerifyDrillPhase::FlagShelfFeatures() {
    NLens* lens = FinishedLens();
    if (lens == nullptr || lens->GetEdge() == nullptr || mShelfOutline == nullptr ||
        mShelfOutline->empty()) {
        return;
    }
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        NDrillFeature* f = lens->GetDrillFeature(i);
        if (f == nullptr) {
            continue;
        }
        const double x = f->GetStartXCentered(*lens->GetEdge(), mEyeSide);
        const double y = f->GetStartY();
        const int segment = FindSegmentAtAngle(*mShelfOutline, std::atan2(y, x));
        // A feature beyond every segment of the outline has no shelf point to compare with.
        if (segment >= 0 && lens->IsShelfPathDone() &&
            (*mShelfOutline)[static_cast<size_t>(segment)].GetRadius() < std::hypot(x, y)) {
            f->SetShelfReferenced(true);
        }
    }
}

bool NVerifyDrillPhase::DepthCheckFails() {
    NLens* lens = FinishedLens();
    if (lens == nullptr || lens->GetEdge() == nullptr || mTool == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* f = lens->GetDrillFeature(i);
        if (f == nullptr) {
            continue;
        }
        const double x = f->GetStartXCentered(*lens->GetEdge(), mEyeSide);
        const double y = f->GetStartY();
        mDrillDepth = DepthOf(*f, x, y, true);
        // On the shelf the tool has less to go through, so the gap between back surface and shelf
        // is taken off. A depth of 4.5 with a gap of 1.5 becomes 3.0 and passes with a flute
        // length of 4.0.
        if (f->IsShelfReferenced() && lens->GetShelfRule() != nullptr) {
            mDrillDepth -= std::fabs(
                BackZ(x, y) - lens->GetShelfRule()->GetApexZ(std::hypot(x, y), std::atan2(y, x)));
        }
        // A depth equal to the flute length still passes.
        if (mDrillDepth > mTool->GetFluteLength()) {
            return true;
        }
    }
    return false;
}

bool NVerifyDrillPhase::CollisionCheckFails() {
    NLens* lens = FinishedLens();
    if (lens == nullptr || lens->GetEdge() == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* f = lens->GetDrillFeature(i);
        if (f == nullptr) {
            continue;
        }
        // ApplyFinishingTilt reads the lateral angle from this feature, so it has to be set before
        // the shape is tilted.
        mCurrentFeature = f;
        mToolPathPoints.clear();
        BuildPeckPath(*f);
        mWorkingShape.clear();
        // The tilt and wrap steps work on shapes, so the path is copied into one to find its tilt.
        for (const NToolPathPoint& t : mToolPathPoints) {
            NPoint p;
            p.SetPolar(std::hypot(t.GetX(), t.GetY()), std::atan2(t.GetY(), t.GetX()));
            p.SetZ(t.GetZ());
            mWorkingShape.push_back(p);
        }
        RotateShape(mWorkingShape);
        ApplyFinishingTilt(mWorkingShape);
        AdjustWrap(mWorkingShape);
        // The whole path takes the tilt of its first point, so the tool keeps one angle throughout
        // the feature. It must be set before ToMachineCoordinates, which shifts the points by it.
        const double b = mWorkingShape.empty() ? 0.0 : mWorkingShape.front().GetTilt();
        for (NToolPathPoint& t : mToolPathPoints) {
            t.SetB(b);
        }
        ToMachineCoordinates();
        // A path that needs a tilt reduction, or that no reduction frees, collides.
        bool stillColliding = false;
        if (CheckPathCollisions(mToolPathPoints, true, &stillColliding) || stillColliding) {
            return true;
        }
    }
    return false;
}

// Builds the path in lens coordinates, peck by peck: down at the centre, widening passes, back to
// the centre. Type 1 is a round hole at the start point, type 2 a slot between two half circles,
// type 3 a rectangle with start and end as corners. Other types leave the path empty.
void NVerifyDrillPhase::BuildPeckPath(const NDrillFeature& feature) {
    const NLens* lens = FinishedLens();
    if (lens == nullptr || lens->GetEdge() == nullptr || mTool == nullptr) {
        return;
    }
    const int32_t type = feature.GetFeatureType();
    if (type < 1 || type > 3) {
        return;
    }
    const double xs = feature.GetStartXCentered(*lens->GetEdge(), mEyeSide);
    const double ys = feature.GetStartY();
    const double xe = feature.GetEndXCentered(*lens->GetEdge(), mEyeSide);
    const double ye = feature.GetEndY();
    mFeatureX = type == 1 ? xs : (xs + xe) / 2.0;
    mFeatureY = type == 1 ? ys : (ys + ye) / 2.0;
    const double cx = mFeatureX, cy = mFeatureY;
    const double k = BackZ(cx, cy);
    const double fc = FrontZ(cx, cy);
    const double flute = mTool->GetFluteLength();
    const bool thru = feature.GetDepth() == 0;
    const double full = std::min(DepthOf(feature, cx, cy, false), flute);
    // A thru feature goes 2.0 deeper, but no deeper than the flute length. A thickness of 2.5 with
    // a flute length of 10 gives 4.5 and two pecks, to 3.0 and 4.5 below the back surface.
    const double e = std::min(thru ? full + 2.0 : full, flute);
    const int32_t pecks = static_cast<int32_t>(std::ceil(std::fabs(e) / kPeck));
    const NMaterialParams* m = mSpiralParameters->GetMaterialParams();
    const double plunge = (m != nullptr ? m->GetDrillMillPlungeFeed() : 0.0) * 0.06;
    const double r = mTool->GetCutRadius();
    const double d = feature.GetDiameter();
    // A round hole narrower than the tool needs no widening, just the plunge.
    const bool rings = type != 1 || d >= 2.0 * r;
    mProgressTotal = rings ? pecks * 36 : pecks;
    auto add = [&](double x, double y, double z, double feed) {
        NToolPathPoint t;
        t.SetAll(x, y, z, 0.0, 0.0, 0.0, x, y);
        t.SetRotations(0.0, 0.0);
        const NToolPathPoint* previous =
            mToolPathPoints.empty() ? nullptr : &mToolPathPoints.back();
        // A point for which ComputeSegment returns false is left out, so the last stored point may
        // differ from the last one asked for.
        if (t.ComputeSegment(previous, feed, false)) {
            mToolPathPoints.push_back(t);
        }
    };
    const double retract = k + 3.0;
    for (int32_t i = 0; i < pecks; ++i) {
        const double zp = k - std::min((i + 1) * kPeck, e);
        const bool last = i == pecks - 1;
        // Follows the front surface while widening: where it lies 0.2 higher in z than at the
        // centre, the tool is 0.2 higher too.
        auto zc = [&](double x, double y) { return zp + (FrontZ(x, y) - fc); };
        // Adds the inner points of a line and leaves both ends to the caller. A length of 1.0
        // gives n = 10 and nine points 0.1 apart; below 0.2 there are none, and n = 0 never
        // reaches the division.
        auto straight = [&](double x0, double y0, double x1, double y1, double feed) {
            const int n = static_cast<int>(std::floor(10.0 * std::hypot(x1 - x0, y1 - y0)));
            for (int s = 1; s < n; ++s) {
                const double x = x0 + (x1 - x0) * s / n;
                const double y = y0 + (y1 - y0) * s / n;
                add(x, y, zc(x, y), feed);
            }
        };
        // Each peck starts above the back surface, so the tool leaves the hole between pecks.
        add(cx, cy, retract, plunge);
        add(cx, cy, zp, plunge);
        bool hadRings = false;
        if (type == 1 && rings) {
            // The tool's centre stops one radius short of the wall. With d = 4 and r = 0.5 the
            // limit is 1.5: rings at 0.5, 1.0 and 1.5, and in the last peck, with half steps, six
            // rings.
            const double limit = d / 2.0 - r;
            for (double v = 0.0; v < limit;) {
                v = std::min(v + (last ? r / 2.0 : r), limit);
                for (int a = 0; a < 36; ++a) {
                    const double x = cx + v * std::cos(a * 10.0 * kDegree);
                    const double y = cy + v * std::sin(a * 10.0 * kDegree);
                    add(x, y, zc(x, y), kFineFeed);
                }
                hadRings = true;
                // With a radius of 0 the ring would not grow and the loop would not end.
                if (r <= 0.0) {
                    break;
                }
            }
        } else if (type == 2) {
            // A slot narrower than the tool is taken as wide as the tool. The limit is then 0, and
            // the loop body runs once along the centre line.
            const double w = std::max(d, 2.0 * r);
            const double limit = w / 2.0 - r;
            const double phi = std::atan2(ye - ys, xe - xs) / kDegree;
            double v = 0.0;
            do {
                v = std::min(v + (last ? r / 2.0 : r), limit);
                auto around = [&](double ox, double oy, double from) {
                    for (int a = 0; a <= 18; ++a) {
                        const double ang = (from + a * 10.0) * kDegree;
                        const double x = ox + v * std::cos(ang);
                        const double y = oy + v * std::sin(ang);
                        add(x, y, zc(x, y), kFineFeed);
                    }
                };
                const double firstX = xs + v * std::cos((phi + 90.0) * kDegree);
                const double firstY = ys + v * std::sin((phi + 90.0) * kDegree);
                // One lap: half circle round the start, line to the end point's side, half circle
                // round the end, line back. The angles continue from phi + 90 over phi + 270 to
                // phi + 450, so each piece starts where the one before stopped.
                around(xs, ys, phi + 90.0);
                const double sx = xs + v * std::cos((phi + 270.0) * kDegree);
                const double sy = ys + v * std::sin((phi + 270.0) * kDegree);
                const double tx = xe + v * std::cos((phi + 270.0) * kDegree);
                const double ty = ye + v * std::sin((phi + 270.0) * kDegree);
                straight(sx, sy, tx, ty, kFineFeed);
                around(xe, ye, phi + 270.0);
                const double ex = xe + v * std::cos((phi + 450.0) * kDegree);
                const double ey = ye + v * std::sin((phi + 450.0) * kDegree);
                straight(ex, ey, firstX, firstY, kFineFeed);
                add(firstX, firstY, zc(firstX, firstY), kFineFeed);
                hadRings = true;
            } while (v < limit && r > 0.0);
        } else if (type == 3) {
            // Where the rectangle is narrower than the tool, the bound falls back to the centre.
            // From 0 to 4 with r = 0.5 the tool's centre may run from 0.5 to 3.5; from 0 to 0.6 it
            // stays at 0.3.
            const double right = std::max(std::max(xs, xe) - r, cx);
            const double left = std::min(std::min(xs, xe) + r, cx);
            const double top = std::max(std::max(ys, ye) - r, cy);
            const double bottom = std::min(std::min(ys, ye) + r, cy);
            double x0 = cx, x1 = cx, y0 = cy, y1 = cy;
            const double grow = last ? r / 2.0 : r;
            for (int guard = 0; guard < 1000; ++guard) {
                x1 = std::min(x1 + grow, right);
                y1 = std::min(y1 + grow, top);
                x0 = std::max(x0 - grow, left);
                y0 = std::max(y0 - grow, bottom);
                // Read from the stored path, so that the line starts where the tool really is
                // after the last round.
                double x = mToolPathPoints.empty() ? cx : mToolPathPoints.back().GetX();
                double y = mToolPathPoints.empty() ? cy : mToolPathPoints.back().GetY();
                straight(x, y, x1, y, plunge);
                add(x1, y, zc(x1, y), plunge);
                straight(x1, y, x1, y1, plunge);
                add(x1, y1, zc(x1, y1), plunge);
                hadRings = true;
                const bool done = x1 >= right && y1 >= top && x0 <= left && y0 <= bottom;
                if (done) {
                    break;
                }
                straight(x1, y1, x0, y1, plunge);
                add(x0, y1, zc(x0, y1), plunge);
                straight(x0, y1, x0, y0, plunge);
                add(x0, y0, zc(x0, y0), plunge);
                if ((x1 >= right && y1 >= top && x0 <= left && y0 <= bottom) || grow <= 0.0) {
                    break;
                }
            }
        }
        // Returns to the centre at full peck depth, so the next lift goes straight up clear of the
        // walls.
        if (hadRings) {
            add(cx, cy, zp, kFineFeed);
        }
    }
    if (!mToolPathPoints.empty()) {
        // The closing stroke leaves out the 2.0 added for thru. It ends at the retract height,
        // which ToMachineCoordinates takes as its reference.
        const double eFull = thru ? std::min(k - fc, flute) : full;
        add(cx, cy, k - eFull, plunge);
        add(cx, cy, retract, plunge);
    }
}

// Turns the path so that its first point lies on the x axis: one at (0, 20) gives a0 = -90 degrees
// and moves to (20, 0). The tilt shifts points by their height below the last one: 5 below with a
// tangent of 0.1 adds 0.5 to x.
void NVerifyDrillPhase::ToMachineCoordinates() {
    if (mToolPathPoints.empty()) {
        return;
    }
    // Angle and reference height are taken before the loop, since it overwrites the points in
    // place.
    const double a0 = -std::atan2(mToolPathPoints.front().GetY(), mToolPathPoints.front().GetX());
    const double zLast = mToolPathPoints.back().GetZ();
    for (NToolPathPoint& t : mToolPathPoints) {
        const double r = std::hypot(t.GetX(), t.GetY());
        const double a = std::atan2(t.GetY(), t.GetX()) + a0;
        t.SetX(r * std::cos(a) - (t.GetZ() - zLast) * std::tan(t.GetB()));
        t.SetY(r * std::sin(a));
        t.SetC(a0);
    }
}

void NVerifyDrillPhase::ApplyFinishingTilt(NShape& shape) {
    if (mCurrentFeature == nullptr) {
        return;
    }
    const NBevel* bevel = Bevel();
    const double maxTilt = mCycleParams != nullptr ? mCycleParams->GetMaxTiltRimless() : 0.0;
    const double lateral = mCurrentFeature->GetLateralAngle();
    for (NPoint& p : shape) {
        double tilt = 0.0;
        // An angle set on the feature takes precedence over the base curve of the lens; the tilt
        // reduction, in radians, is taken off either.
        if (!NUtils::IsUnset(lateral)) {
            tilt = lateral * kDegree - mTiltReduction;
        } else if (bevel != nullptr) {
            tilt = bevel->GetBaseCurveAngle(p.GetRadius(), p.GetAngle() / kDegree) * kDegree -
                   mTiltReduction;
        }
        // Caps the tilt from above only. Without cycle parameters the cap is 0, so a positive tilt
        // becomes 0 while a negative one stays.
        p.SetTilt(std::min(tilt, maxTilt));
    }
}

void NVerifyDrillPhase::AdjustWrap(NShape& shape) {
    for (NPoint& p : shape) {
        p.SetWrap(0.0);
    }
}

// The outline of a drill feature for the 3-D view: the hole's section at its bottom and 10 mm
// higher, tilted as the hole is drilled.

#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLens.h"
#include "src/utils/geometry/NAngle.h"

using Point3D = NUtils::NPoint3D;

namespace {

constexpr double kStep = kTwoPi * 0.05;  // 20 points around a circle

}  // namespace

void NDrillFeature::ComputeHoleGeometry(const NLens& lens, std::vector<Point3D>& bottom,
                                        std::vector<Point3D>& top) const {
    const double mx = (mStartX + mEndX) * 0.5;
    const double my = (mStartY + mEndY) * 0.5;
    const double theta = std::atan2(my, mx);
    const double r = std::hypot(mx, my);

    const NBevel* bevel = lens.GetBevel();
    if (bevel == nullptr) {
        return;
    }
    const double front = bevel->GetFrontZ(r, theta);
    const double back = bevel->GetBackZ(r, theta);
    // Off the lens, or curves not set (a height that is not a number counts as off the lens).
    if (!(std::fabs(back) < kMaxSurfaceHeight) || !(std::fabs(front) < kMaxSurfaceHeight)) {
        return;
    }

    double zb = 0.0;
    switch (mDepth) {
        case kThru:
            zb = front - 0.5;
            break;
        case kRemove:
            zb = back - mDepthValue;
            break;
        case kRemain:
            zb = front + mDepthValue;
            break;
        default:
            break;
    }
    const size_t firstBottom = bottom.size();
    const size_t firstTop = top.size();
    auto add = [&](double x, double y) {
        bottom.emplace_back(x, y, zb);
        top.emplace_back(x, y, zb + kTopOffset);
    };

    add(mx, my);
    const double d = mDiameter * 0.5;
    switch (mFeatureType) {
        case kHole:
            for (int i = 0; i < 20; ++i) {
                add(mx + d * std::cos(i * kStep), my + d * std::sin(i * kStep));
            }
            break;
        case kSlot: {
            const double phi = std::atan2(mStartY - mEndY, mStartX - mEndX) - kPi / 2.0;
            for (int i = 0; i < 10; ++i) {
                const double a = phi + i * kStep;
                add(mStartX + d * std::cos(a), mStartY + d * std::sin(a));
            }
            for (int i = 10; i < 20; ++i) {
                const double a = phi + i * kStep;
                add(mEndX + d * std::cos(a), mEndY + d * std::sin(a));
            }
            break;
        }
        case kNotch:
            add(mStartX, mStartY);
            add(mStartX, mEndY);
            add(mEndX, mEndY);
            add(mEndX, mStartY);
            break;
        default:
            break;
    }

    // The tilt in the radial plane through the hole's centre. A lateral angle that is not set
    // tilts nothing.
    double tiltDegrees = 0.0;
    if (mAngleMode == 'F') {
        tiltDegrees = bevel->GetBaseCurveAngle(r, theta * 180.0 / kPi);
    } else if (mAngleMode == 'A' && !NUtils::IsUnset(mLateralAngle)) {
        tiltDegrees = mLateralAngle;
    }
    const double t = tiltDegrees * kPi / 180.0;
    const double z0 = mDepth == kThru ? zb + 0.5 : zb;
    const double ct = std::cos(t);
    const double st = std::sin(t);
    const double cTheta = std::cos(theta);
    const double sTheta = std::sin(theta);

    auto tilt = [&](Point3D& p) {
        // Turn by -theta so the centre lies on the positive x axis at x = r.
        const double x = p.GetX() * cTheta + p.GetY() * sTheta;
        const double y = -p.GetX() * sTheta + p.GetY() * cTheta;
        const double dx = x - r;
        const double dz = p.GetZ() - z0;
        const double xt = r + ct * dx - st * dz;
        const double zt = z0 + st * dx + ct * dz;
        // And back by +theta.
        p.SetXYZ(xt * cTheta - y * sTheta, xt * sTheta + y * cTheta, zt);
    };
    for (size_t i = firstBottom; i < bottom.size(); ++i) {
        tilt(bottom[i]);
    }
    for (size_t i = firstTop; i < top.size(); ++i) {
        tilt(top[i]);
    }
}

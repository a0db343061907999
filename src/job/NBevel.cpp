/*
 * Works out where along the lens axis a bevel apex lies, with the shared steps in the base class
 * and the placing rule in each subclass's GetApexHeight. Surface heights are asked from the lens
 * on each call; the correction table is what a rule keeps between calls. GetApexZ adds correction
 * and offset to the rule's height. The outline checks walk a mirrored copy of the lens edge, and
 * the intersection methods replace the surface along a segment by a circle.
 */
#include "src/job/NBevel.h"

#include <algorithm>
#include <cmath>

#include "src/job/NEdge.h"
#include "src/job/NJobDegrees.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/job/NLocalBevel.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NGeometry.h"

using NUtils::kUnsetReal;

namespace {

// Radius and angle (degrees, 0 at the origin) of a cartesian position.
void PolarOf(double x, double y, double& radius, double& degrees) {
    radius = std::hypot(x, y);
    degrees = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x) * kRadToDeg;
}

}  // namespace

NBevel::NBevel(const NLens& lens, const NCutterBevelData& cutter, double offset)
    : mLens(&lens), mCutter(&cutter), mOffset(offset) {
    // During construction this virtual call runs the base version, even for a subclass with its
    // own override.
    FillCorrections();
}

NBevel::~NBevel() {
    mLens = nullptr;
    mCutter = nullptr;
}

void NBevel::FillCorrections() {
    mCorrections.clear();
    mCorrections.reserve(kCorrectionCount);
    for (int i = 0; i < kCorrectionCount; ++i) {
        mCorrections.emplace_back(i * kTwoPi / kCorrectionCount, 0.0, kConvertRadians, 0.0, 0.0);
    }
}

double NBevel::GetCorrection(double angle) const {
    // The samples lie at equal steps from 0, so the pair whose arc holds the angle follows
    // from the angle itself instead of a walk over all of them. An angle on a sample reads
    // that sample's value from either neighbouring pair.
    const size_t n = mCorrections.size();
    // An infinite or NaN angle has no sample index, and converting it to size_t would be
    // undefined.
    if (n == 0 || !std::isfinite(angle)) {
        return 0.0;
    }
    const double step = kTwoPi / static_cast<double>(n);
    const double a = NormalizeRadians(angle);
    size_t i = static_cast<size_t>(std::floor(a / step));
    // Rounding in the division can bring an angle just below a full turn to index n, one past the
    // last sample.
    if (i >= n) {
        i = n - 1;
    }
    // The last sample pairs with the first across the full turn: with 400 samples, 359.55 degrees
    // gives i = 399, j = 0 and f = 0.5.
    const size_t j = (i + 1) % n;
    const double f = (a - static_cast<double>(i) * step) / step;
    return mCorrections[i].GetZ() + (mCorrections[j].GetZ() - mCorrections[i].GetZ()) * f;
}

double NBevel::GetFrontZ(double radius, double angle) const {
    return mLens->GetFrontSurfaceZ(radius, angle * kRadToDeg);
}

double NBevel::GetBackZ(double radius, double angle) const {
    return mLens->GetBackSurfaceZ(radius, angle * kRadToDeg);
}

double NBevel::GetEdgeThickness(double radius, double angle) const {
    return GetBackZ(radius, angle) - GetFrontZ(radius, angle);
}

double NBevel::GetApexZ(double radius, double angle) const {
    return GetApexHeight(radius, angle) + GetCorrection(angle) + mOffset;
}

double NBevel::GetApexZOnTool(double radius, double angle, double tilt) const {
    // The tilt is in radians here, whereas GetApexTiltAngle returns degrees, so its result must be
    // converted first.
    return GetApexZ(radius, angle) + std::sin(tilt) * mCutter->GetBevelHeight();
}

namespace {

double CurveAngle(const NLensCurve& curve, double radius, double angleDegrees) {
    const double power = curve.GetMeridianCurve(angleDegrees);
    // With an index of 1.53 and a curve of 5.3, r is 530 / 5.3 = 100, so radius 50 gives asin(0.5)
    // = 30 degrees. A curve of 0 makes r infinite and the angle 0.
    const double r = (curve.GetToolIndex() - 1.0) * 1000.0 / power;
    // Beyond the curve's own radius the sphere has no slope to give: hold it at a right angle.
    const double ratio = std::clamp(radius / r, -1.0, 1.0);
    return std::asin(ratio) * kRadToDeg;
}

}  // namespace

double NBevel::GetBaseCurveAngle(double radius, double angleDegrees) const {
    return CurveAngle(*mLens->GetFrontCurve(), radius, angleDegrees);
}

double NBevel::GetBackCurveAngle(double radius, double angleDegrees) const {
    return -CurveAngle(*mLens->GetBackCurve(), radius, angleDegrees);
}

double NBevel::GetApexTiltAngle(double radius, double angleDegrees) const {
    const double a = angleDegrees / kRadToDeg;
    // This is the bare rule height, without correction and offset. An apex a third of the way from
    // front to back, with slopes of 6 and -3 degrees, gives 3 degrees.
    const double h = GetApexHeight(radius, a);
    const double f = GetFrontZ(radius, a);
    const double b = GetBackZ(radius, a);
    return InterpolateLinear(h, f, b, GetBaseCurveAngle(radius, angleDegrees),
                             GetBackCurveAngle(radius, angleDegrees));
}

std::unique_ptr<NEdge> NBevel::MakeMirroredOutline() const {
    auto outline = std::make_unique<NEdge>();
    outline->CopyMirrored(*mLens->GetEdge());
    if (outline->GetPointCount() < 200) {
        outline->Densify();
    }
    return outline;
}

double NBevel::GetMinEdgeThickness() const {
    const std::unique_ptr<NEdge> outline = MakeMirroredOutline();
    const double h = mCutter->GetBevelHeight();
    double smallest = kUnsetReal;
    const NListOfPoint2D* shape = outline->GetShape();
    for (uint32_t i = 0; i < outline->GetPointCount(); ++i) {
        const NPoint2D* p = shape->GetPoint(i);
        const double t = GetEdgeThickness(p->GetRadius() - h, p->GetAngle());
        if (t < smallest) {
            smallest = t;
        }
    }
    return smallest;
}

bool NBevel::IsApexWithinFrontLimit() const {
    const std::unique_ptr<NEdge> outline = MakeMirroredOutline();
    const double h = mCutter->GetBevelHeight();
    const double limit = mCutter->GetBevelZPosition() - 0.25;
    const NListOfPoint2D* shape = outline->GetShape();
    for (uint32_t i = 0; i < outline->GetPointCount(); ++i) {
        const NPoint2D* p = shape->GetPoint(i);
        const double r = p->GetRadius() - h;
        // The final height is tested, correction and offset included. With a bevel Z position of
        // 2.0 the limit is 1.75: an apex 1.8 behind the front fails, one at exactly 1.75 passes.
        // An empty outline passes too.
        if (GetApexZ(r, p->GetAngle()) - GetFrontZ(r, p->GetAngle()) > limit) {
            return false;
        }
    }
    return true;
}

bool NBevel::IntersectFront(const NUtils::NPoint3D& a, const NUtils::NPoint3D& b,
                            NUtils::NPoint3D& out, bool strict) const {
    return Intersect(a, b, out, strict, true);
}

bool NBevel::IntersectBack(const NUtils::NPoint3D& a, const NUtils::NPoint3D& b,
                           NUtils::NPoint3D& out, bool strict) const {
    return Intersect(a, b, out, strict, false);
}

bool NBevel::Intersect(const NUtils::NPoint3D& a, const NUtils::NPoint3D& b, NUtils::NPoint3D& out,
                       bool strict, bool front) const {
    auto surface = [this, front](double x, double y) {
        double r = 0.0, deg = 0.0;
        PolarOf(x, y, r, deg);
        return front ? mLens->GetFrontSurfaceZ(r, deg) : mLens->GetBackSurfaceZ(r, deg);
    };
    const double za = a.GetZ();
    const double zb = b.GetZ();
    const double sa = surface(a.GetX(), a.GetY());
    const double sb = surface(b.GetX(), b.GetY());
    constexpr double kEps = 0.0001;
    // Strict mode asks for the ends to lie on opposite sides of the surface, or within 0.0001 of
    // it. With za = 1, sa = 2 and sb = 2.5, zb = 3 passes and zb = 2.4 is refused.
    if (strict && !((za <= sa + kEps && zb >= sb - kEps) || (za >= sa - kEps && zb <= sb + kEps))) {
        return false;
    }
    // A segment parallel to the axis meets the surface at this one position; handling it here also
    // keeps ab from being 0 in the division below.
    if (a.GetX() == b.GetX() && a.GetY() == b.GetY()) {
        out = a;
        out.SetZ(sa);
        return true;
    }
    const double mx = (a.GetX() + b.GetX()) / 2.0;
    const double my = (a.GetY() + b.GetY()) / 2.0;
    const NUtils::NPoint3D m(mx, my, (za + zb) / 2.0);
    const double ab = NUtils::NPoint3D::Distance(a, b);
    const double am = NUtils::NPoint3D::Distance(a, m);
    // The first coordinate runs along the segment, from 0 at a to ab at b. The circle passes
    // through the surface heights at both ends and the middle, and is then cut with the straight
    // line from za to zb.
    const NCircle circle(0.0, sa, am, surface(mx, my), ab, sb);
    double s = 0.0;
    double z = 0.0;
    if (strict) {
        if (circle.LineIntersections(0.0, za, ab, zb, s, z) == 0) {
            return false;
        }
    } else {
        s = b.GetX();
        z = b.GetY();
        circle.LineIntersectionPoints(0.0, za, ab, zb, s, z);
    }
    const double k = s / ab;
    out.SetXYZ(a.GetX() + (b.GetX() - a.GetX()) * k, a.GetY() + (b.GetY() - a.GetY()) * k,
               za + (zb - za) * k);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The simple rules

double NCenterBevel::GetApexHeight(double radius, double angle) const {
    return (GetFrontZ(radius, angle) + GetBackZ(radius, angle)) / 2.0;
}

double NBackBevel::GetApexHeight(double radius, double angle) const {
    return GetBackZ(radius, angle) - mLens->GetBevelModifier();
}

double NPercentBevel::GetApexHeight(double radius, double angle) const {
    const double f = GetFrontZ(radius, angle);
    const double b = GetBackZ(radius, angle);
    return f + mLens->GetBevelPercent() * (b - f) * 0.01;
}

NFixedBevel::NFixedBevel(const NLens& lens, const NCutterBevelData& cutter, double offset,
                         double distance, const NBevel* reference)
    : NBevel(lens, cutter, offset), mDistance(distance), mReference(reference) {}

double NFixedBevel::GetApexHeight(double radius, double angle) const {
    if (mReference == nullptr) {
        return GetFrontZ(radius, angle) + mDistance;
    }
    // GetApexZ brings in the reference's own correction and offset. Reference apex 2.0, total
    // width 3.0, front width 1.2 and distance 0.5 give 4.3.
    return mReference->GetApexZ(radius, angle) + mCutter->GetTotalWidth() -
           mCutter->GetFrontWidth() + mDistance;
}

double NAutoBevel::GetApexHeight(double radius, double angle) const {
    const double f = GetFrontZ(radius, angle);
    const double b = GetBackZ(radius, angle);
    const double frontWidth = mCutter->GetFrontWidth();
    if (mLens->GetAutoBevelMode() == 7) {
        double apex = f + mLens->GetAutoBevelPercent() * (b - f) * 0.01;
        if (mLens->GetAutoBevelLimit() != 0) {
            const double limit = std::max(1.0, frontWidth);
            if (std::fabs(apex - f) <= limit) {
                apex = std::min(f + limit, (f + b) / 2.0);
            }
        }
        return apex;
    }
    double apex = (2.0 * f + b) / 3.0;
    const double limit = std::max(0.75, frontWidth);
    // An apex too near the front moves to the limit, but no further than the middle of the edge.
    // With the front at 0 and a limit of 0.75, an edge 2.0 thick moves from 0.67 to 0.75, and one
    // 1.2 thick from 0.4 to 0.6.
    if (std::fabs(apex - f) <= limit) {
        apex = std::min(f + limit, (f + b) / 2.0);
    }
    return apex;
}

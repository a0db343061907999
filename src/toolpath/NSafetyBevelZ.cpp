/*
 * Finds the Z of the tool for safety bevels on the back and front of a lens, one output point per
 * item. One pair of processors tests a cone against the lens surface around each point; the other
 * solves a chamfer triangle against the edge of a linked phase and then lowers Z by how deep the
 * wheel cuts into two edge profiles. In both, Begin copies the input's working points and builds
 * the test object, ProcessItem uses it to set a single Z, and Finish publishes. A lens edge
 * thinner than the minimum shifts Z further.
 */
#include "src/toolpath/NSafetyBevelZ.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "src/job/NBevel.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPointTree.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/toolpath/NToolPathPhase.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NGeometry.h"

namespace NSafetyBevelGeometry {

namespace {

double SurfaceZ(const NBevel& bevel, bool back, double radius, double angle) {
    return back ? bevel.GetBackZ(radius, angle) : bevel.GetFrontZ(radius, angle);
}

}  // namespace

std::vector<NPoint5D> SurfaceCopy(const std::vector<NPoint5D>& points, const NBevel& bevel,
                                  bool back) {
    std::vector<NPoint5D> copy = points;
    for (NPoint5D& p : copy) {
        // Z is looked up at the final radius and angle, while the point's own X and Y stay as they
        // are; ZAt later needs both places.
        p.SetZ(SurfaceZ(bevel, back, p.GetFinalRadius(), p.GetFinalAngle().GetRadians()));
        p.SetTilt(NAngle());
    }
    return copy;
}

namespace {

std::vector<NBoxGrid::Box> FinalPointBoxes(const std::vector<NPoint5D>& points) {
    std::vector<NBoxGrid::Box> boxes(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        const double x = points[k].GetFinalX();
        const double y = points[k].GetFinalY();
        // Each box is a single place without extent, and box k belongs to point k, so the numbers
        // Collect returns index the surface directly.
        boxes[k] = {x, y, x, y};
    }
    return boxes;
}

}  // namespace

// The grid is built from the member because the parameter has already been moved from, so mSurface
// must be declared ahead of mGrid. Only the address of the bevel is kept; it has to outlive the
// test.
NConeTest::NConeTest(std::vector<NPoint5D> surface, const NBevel& bevel, const NCone& cone)
    : mSurface(std::move(surface)), mBevel(&bevel), mCone(cone), mGrid(FinalPointBoxes(mSurface)) {}

// How far a surface height z passes the cone at distance d from the tool centre. The cone goes
// through the point's own contact, at height z0 and distance da, so there the rise is 0. With k =
// 1, z0 = 10, da = 2 and d = 5 the rise is 3, and a back surface at z = 14 gives 14 - 13 = 1. Zero
// or less means no contact.
double NConeTest::Excess(double z0, double k, double da, double d, double z) const {
    const double rise = k * (d - da);
    return mCone.back ? z - (z0 + rise) : (z0 - rise) - z;
}

// Works in two passes: first the final points within reach are searched for the one with the
// largest excess, then the surface along its two neighbouring segments is sampled for a larger one
// still. The point's X and Y are the tool centre and its final X and Y the contact, which gives
// da.
double NConeTest::ZAt(uint32_t a, const NLogSource& log) const {
    const NPoint5D& s = mSurface[a];
    const auto n = static_cast<uint32_t>(mSurface.size());
    const double x = s.GetX();
    const double y = s.GetY();
    const double z0 = s.GetZ();
    const double da = std::hypot(s.GetFinalX() - x, s.GetFinalY() - y);
    const double reach = mCone.frontRadius;
    // The slope of the cone per unit of distance: a chamfer angle of 45 degrees gives 1, and 60
    // degrees gives tan 30, about 0.577.
    const double k = std::tan(Deg(90.0 - mCone.chamferAngle));
    // Whether (px, py) lies within the tool's reach of the point, and how far.
    auto within = [&](double px, double py, double& d) {
        const double dx = std::fabs(px - x);
        const double dy = std::fabs(py - y);
        // The cheap square check spares the root for points in the corners' outside; written as a
        // negation, it also turns away NaN.
        if (!(dx <= reach && dy <= reach)) {
            return false;
        }
        d = std::sqrt(dx * dx + dy * dy);
        return d <= reach;
    };
    double best = 0.0;
    int64_t worst = -1;
    std::vector<uint32_t> candidates;
    mGrid.Collect({x - reach, y - reach, x + reach, y + reach}, candidates);
    for (const uint32_t r : candidates) {
        double d = 0.0;
        // The point itself lies on its own cone and would only yield 0. The grid returns
        // candidates by square, so the round reach is still checked here.
        if (r == a || !within(mSurface[r].GetFinalX(), mSurface[r].GetFinalY(), d)) {
            continue;
        }
        const double excess = Excess(z0, k, da, d, mSurface[r].GetZ());
        if (excess > 0.0 && excess > best) {
            best = excess;
            worst = r;
        }
    }
    if (worst >= 0) {
        // The worst final point's two segments, sampled at eleven places each.
        const auto w = static_cast<uint32_t>(worst);
        // The outline is closed, so neighbours wrap around. Adding n before subtracting 1 keeps
        // the unsigned index from underflowing: with n = 10 and w = 0 the segments are 9 to 0 and
        // 0 to 1.
        const uint32_t ends[2][2] = {{(w + n - 1) % n, w}, {w, (w + 1) % n}};
        for (const auto& seg : ends) {
            const NPoint5D& from = mSurface[seg[0]];
            const NPoint5D& to = mSurface[seg[1]];
            // Ten additions of 0.1 in binary floating point give slightly less than 1.0, so an
            // eleventh sample runs and lands practically on the segment's end.
            for (double t = 0.0; t < 1.0; t += 0.1) {
                const double px = from.GetFinalX() + t * (to.GetFinalX() - from.GetFinalX());
                const double py = from.GetFinalY() + t * (to.GetFinalY() - from.GetFinalY());
                double d = 0.0;
                if (!within(px, py, d)) {
                    continue;
                }
                // The height comes from the bevel surface at the sampled place, not from
                // interpolating the two ends, so a bulge between them is noticed.
                const double zP =
                    SurfaceZ(*mBevel, mCone.back, std::hypot(px, py), SafeAtan2(py, px));
                const double excess = Excess(z0, k, da, d, zP);
                if (excess > 0.0) {
                    best = std::max(best, excess);
                }
            }
        }
    }
    const double thickness =
        mBevel->GetEdgeThickness(s.GetFinalRadius(), s.GetFinalAngle().GetRadians());
    // Too thin an edge adds the shortfall plus the chamfer's height: minimum 1.5, thickness 1.2
    // and a drop of 0.3 add 0.6. This applies even when the cone touched nothing.
    if (mCone.minimumEdge > thickness) {
        NLog::Write(log, NLogCategory::Tpl, 4,
                    "Adjusting %d Z. mMinSafetyBevelEdge: %0.3f thickness: %0.3f Z: %0.3f",
                    static_cast<int>(a), mCone.minimumEdge, thickness, z0);
        best += (mCone.minimumEdge - thickness) + mCone.chamferDrop;
    }
    return z0 + best;
}

// Law of sines with angles in degrees: depth is the side opposite r, and the result is the side
// opposite p. For a wheel angle of 45, phi 0 and beta 15, p is 30, q is 45 and r is 105, so the
// result is depth * 0.5 / 0.966, about 0.518 of the depth. Since r equals 90 + beta - phi, phi
// must stay away from beta + 90, where the divisor becomes 0.
double SolveChamferTriangle(double wheelAngle, double phi, double beta, double depth) {
    const double p = 90.0 - wheelAngle - beta;
    const double q = wheelAngle + phi;
    const double r = 180.0 - (p + q);
    return depth * std::sin(Deg(p)) / std::sin(Deg(r));
}

// Moves each point along the bisector of the directions to its two neighbours, then drops moved
// points that ended up too near the outline. At corner (0,0) of a counterclockwise square, with
// (0,1) before and (1,0) after, the bisector is -135 degrees and the span 270, so distance 1 moves
// it by 1.414 to (-1,-1). Positive thus means outward for that direction of travel and negative
// inward.
std::vector<NPoint> OffsetOutline(const std::vector<NPoint>& outline, double distance) {
    const size_t n = outline.size();
    std::vector<NPoint> moved;
    moved.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const NPoint& c = outline[i];
        const NPoint& p = outline[(i + n - 1) % n];
        const NPoint& q = outline[(i + 1) % n];
        const double a1 = AngleOfXY(p.GetX() - c.GetX(), p.GetY() - c.GetY());
        const double a2 = AngleOfXY(q.GetX() - c.GetX(), q.GetY() - c.GetY());
        double bisector = 0.0;
        double span = 0.0;
        if (a2 > a1) {
            bisector = a1 + (a2 - a1) / 2.0;
            span = a2 - a1;
        } else {
            bisector = (a1 + a2) / 2.0 - kPi;
            span = a2 + kTwoPi - a1;
        }
        double length = distance;
        // When both neighbours lie in the same direction the sine approaches 0 and the corner
        // would shoot far away; such a spike moves by the plain distance instead.
        if (n > 1 && std::fabs(std::sin(span / 2.0)) > 0.00001) {
            length = distance / std::sin(span / 2.0);
        }
        NPoint point;
        point.SetXY(c.GetX() + length * std::cos(bisector), c.GetY() + length * std::sin(bisector));
        moved.push_back(point);
    }
    // A moved point that comes closer to the outline than the distance lies in a fold.
    const double limit = std::fabs(distance) - 0.0001;
    // On a straight stretch a moved point lies exactly the distance from its source, so the limit
    // is 0.0001 shorter to keep rounding from dropping it. At a distance of 0.0001 or less nothing
    // is left to compare, and all points are returned.
    if (!(limit > 0.0)) {
        return moved;
    }
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    for (size_t i = 0; i < n; ++i) {
        xs[i] = outline[i].GetX();
        ys[i] = outline[i].GetY();
    }
    const NPointTree tree(xs, ys);
    std::vector<NPoint> kept;
    kept.reserve(n);
    for (const NPoint& m : moved) {
        const bool close = tree.AnyWithin(m.GetX(), m.GetY(), limit, [&](uint32_t k) {
            return std::hypot(m.GetX() - xs[k], m.GetY() - ys[k]) < limit;
        });
        if (!close) {
            kept.push_back(m);
        }
    }
    // The result can be shorter than the outline, even empty, so its indices do not match those of
    // the input.
    return kept;
}

NWheelTest::NWheelTest(const std::vector<NPoint>& edgeProfile,
                       const std::vector<NPoint>& innerProfile, const NWheel& wheel)
    : mEdge(Index(edgeProfile)), mInner(Index(innerProfile)), mWheel(wheel) {}

// Prepares a profile for searching by direction. The points keep their order; angles is sorted,
// and angles[k] belongs to points[order[k]]. The largest radius and the height range are what
// ProfileDepth uses to narrow its search.
NWheelTest::NProfile NWheelTest::Index(const std::vector<NPoint>& points) {
    NProfile profile;
    profile.points = points;
    const size_t n = points.size();
    std::vector<double> angles(n);
    profile.order.resize(n);
    std::iota(profile.order.begin(), profile.order.end(), 0U);
    for (size_t k = 0; k < n; ++k) {
        angles[k] = NormalizeRadians(points[k].GetAngle());
        profile.largestRadius = std::max(profile.largestRadius, points[k].GetRadius());
        // The first point starts both height limits, because a profile may lie wholly above or
        // below 0.
        profile.lowestZ = k == 0 ? points[k].GetZ() : std::min(profile.lowestZ, points[k].GetZ());
        profile.highestZ = k == 0 ? points[k].GetZ() : std::max(profile.highestZ, points[k].GetZ());
    }
    std::sort(profile.order.begin(), profile.order.end(),
              [&](uint32_t a, uint32_t b) { return angles[a] < angles[b]; });
    profile.angles.resize(n);
    for (size_t k = 0; k < n; ++k) {
        profile.angles[k] = angles[profile.order[k]];
    }
    return profile;
}

// Measures the deepest cut of the tilted wheel into one profile, 0 if it touches none of its
// points. Everything is turned so that the point's own direction becomes the x axis: x0 is the
// part of the final position along it and h the part across.
double NWheelTest::ProfileDepth(const NProfile& profile, const NPoint5D& point) const {
    const size_t n = profile.points.size();
    if (n == 0) {
        return 0.0;
    }
    const double theta = point.GetAngle().GetRadians();
    const double finalRadius = point.GetFinalRadius();
    const double m = AngleDifference(theta, point.GetFinalAngle().GetRadians());
    const double x0 = std::cos(m) * finalRadius;
    const double h = std::sin(m) * finalRadius;
    const double z0 = point.GetZ();
    const double turn = -point.GetTilt().GetDegrees();
    const double r = mWheel.radius;
    // Beyond this the square root further down would have a negative argument; NaN is turned away
    // too.
    if (!(h * h <= r * r)) {
        return 0.0;
    }
    NCylinder wheel;
    wheel.SetSize(r, mWheel.length, mWheel.top);
    wheel.Init(x0, h, z0, turn);

    // A profile point lies in the wheel only beyond the wheel's near rim: its distance along
    // the point's direction exceeds x0 less what the rim's curve and the tilt (over the
    // profile's heights) give back. That bounds the directions worth testing.
    const double c = std::cos(Deg(turn));
    const double s = std::sin(Deg(turn));
    double halfWidth = kPi;
    // With the wheel tilted to about 90 degrees or more the division by c gives no usable bound,
    // so halfWidth stays at kPi and every point is tested.
    if (c > 1e-9) {
        const double dz =
            std::max(std::fabs(profile.highestZ - z0), std::fabs(profile.lowestZ - z0));
        const double slack = (r - std::sqrt(r * r - h * h) + std::fabs(s) * dz) / c + 1e-9;
        const double nearest = x0 - slack;
        if (nearest > 0.0) {
            // No profile point reaches out that far. The check also keeps the argument of acos
            // below 1.
            if (!(nearest < profile.largestRadius)) {
                return 0.0;
            }
            // At x0 = 30 without tilt or sideways offset, nearest is about 30; with a largest
            // radius of 32, acos(30 / 32) limits the search to about 20.4 degrees on either side.
            // The tiny addition keeps points on the limit inside.
            halfWidth = std::acos(nearest / profile.largestRadius) + 1e-9;
        }
    }
    double deepest = 0.0;
    auto test = [&](uint32_t k) {
        const NPoint& p = profile.points[k];
        const double a = p.GetAngle() - theta;
        double depth = 0.0;
        if (wheel.TestPoint(p.GetRadius() * std::cos(a), p.GetRadius() * std::sin(a), p.GetZ(),
                            &depth, nullptr) &&
            depth > deepest) {
            deepest = depth;
        }
    };
    if (halfWidth >= kPi) {
        for (uint32_t k = 0; k < n; ++k) {
            test(k);
        }
        return deepest;
    }
    // The walk begins at the lower end of the window and wraps past the end of the sorted list:
    // with 360 entries and first at 355 it visits 355 to 359, then 0, 1 and so on. If every angle
    // is below from, first is n and the modulo turns it into 0.
    const double from = NormalizeRadians(theta - halfWidth);
    const size_t first =
        static_cast<size_t>(std::lower_bound(profile.angles.begin(), profile.angles.end(), from) -
                            profile.angles.begin());
    for (size_t step = 0; step < n; ++step) {
        const size_t j = (first + step) % n;
        // The angles are sorted, so the first one outside the window ends the search.
        if (AngleDifference(profile.angles[j], theta) > halfWidth) {
            break;
        }
        test(profile.order[j]);
    }
    return deepest;
}

double NWheelTest::DepthAt(const NPoint5D& point) const {
    return std::max(ProfileDepth(mInner, point), ProfileDepth(mEdge, point));
}

}  // namespace NSafetyBevelGeometry

namespace {

// Callers dereference the tool and the bevel without further checks once this returns. The order
// of the conditions matters: null parameters leave lens null, so GetTool is not reached through
// them.
const NLens& RequireLens(const NSpiralParameters* params, const char* who) {
    const NEye* eye = params != nullptr ? params->GetEye() : nullptr;
    const NLens* lens = eye != nullptr ? eye->GetFinishedLens() : nullptr;
    if (lens == nullptr || lens->GetBevel() == nullptr || params->GetTool() == nullptr) {
        throw NToolPathException(
            NToolPathError::kCalculationFailed,
            std::string(who) + " needs the finished lens with its bevel rule and the tool");
    }
    return *lens;
}

// Unlike the base class's row, this one has no comma after its last value and ignores the column
// mask.
std::string XyzValues(const NListOfPoint5D& output, uint32_t row) {
    if (row >= output.GetCount()) {
        return std::string();
    }
    const NPoint5D& p = output.GetPoint(row);
    return FormatCsvNumber(p.GetX()) + "," + FormatCsvNumber(p.GetY()) + "," +
           FormatCsvNumber(p.GetZ());
}

}  // namespace

NFindBSBZPosition::NFindBSBZPosition(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                                     double minimumEdge)
    : NFindBSBZPosition(input, params, minimumEdge, true, "FindBackSBZPosition",
                        "FindBSBZPosition") {}

NFindBSBZPosition::NFindBSBZPosition(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                                     double minimumEdge, bool back, const char* name,
                                     const char* logName)
    : NPoint5DTaskProcessor(params),
      mInput(input),
      mMinimumEdge(minimumEdge),
      mBack(back),
      mName(name),
      mLog(logName) {
    SetEnabled(true);
}

// Shares all steps with the back processor; mBack being false selects the front surface, front
// chamfer angle and front depth in Begin.
NFindAltFSBZPosition::NFindAltFSBZPosition(NPoint5DTaskProcessor* input,
                                           const NSpiralParameters* params, double minimumEdge)
    : NFindBSBZPosition(input, params, minimumEdge, false, "FindAltFrontSBZPosition",
                        "FindAltFrontSBZPosition") {}

void NFindBSBZPosition::Begin() {
    const NLens& lens = RequireLens(GetSpiralParameters(), mName);
    const NTool& tool = *GetSpiralParameters()->GetTool();
    NSafetyBevelGeometry::NCone cone;
    cone.back = mBack;
    cone.frontRadius = tool.GetFrontRadius();
    cone.chamferAngle = mBack ? tool.GetSafetyBevelAngle() : tool.GetFrontSafetyBevelAngle();
    const double depth = mBack ? tool.GetSafetyBevelBackDepth() : tool.GetSafetyBevelFrontDepth();
    // The height of the chamfer: an angle of 30 degrees and a depth of 0.4 give 0.2.
    cone.chamferDrop = std::sin(cone.chamferAngle * kPi / 180.0) * depth;
    cone.minimumEdge = mMinimumEdge;
    GetOutput().CopyWorkingFrom(mInput->GetOutput());
    // The test gets its own copy of the points, set onto the bevel surface, so the Z values
    // ProcessItem writes do not affect the items after it. The working points must be copied
    // before this.
    mTest = std::make_unique<NSafetyBevelGeometry::NConeTest>(
        NSafetyBevelGeometry::SurfaceCopy(GetOutput().GetWorkingPoints(), *lens.GetBevel(), mBack),
        *lens.GetBevel(), cone);
}

void NFindBSBZPosition::ProcessItem(uint32_t item) {
    GetOutput().GetWorkingPoint(item).SetZ(mTest->ZAt(item, mLog));
}

void NFindBSBZPosition::Finish() {
    std::vector<NPoint5D>& points = GetOutput().GetWorkingPoints();
    const std::vector<NPoint5D>& spiral = mInput->GetOutput().GetWorkingPoints();
    for (size_t i = 0; i < points.size() && i < spiral.size(); ++i) {
        // ProcessItem replaced the Z with one measured from the lens surface, so the input's own Z
        // is added back here. It must happen once, after all items; a second run would add it
        // again.
        points[i].SetZ(points[i].GetZ() + spiral[i].GetZ());
    }
    GetOutput().Publish();
}

std::string NFindBSBZPosition::GetCsvValues(uint32_t row) const {
    return XyzValues(GetOutput(), row);
}

NFindFSBZPosition::NFindFSBZPosition(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                                     const NToolPathPhase* linkedPhase, double minimumEdge)
    : NPoint5DTaskProcessor(params),
      mInput(input),
      mLinkedPhase(linkedPhase),
      mMinimumEdge(minimumEdge) {
    SetEnabled(true);
}

// The angle comes in radians, while the triangle takes degrees. The solved side leans by the
// phase's tilt phi, and its cosine keeps just the part along Z, which is added to the front
// surface. Begin has to set the lens and the tool first.
double NFindFSBZPosition::ChamferZ(double radius, double angle) const {
    const NBevel& bevel = *mLens->GetBevel();
    const double phi = mLinkedPhase->GetPhaseTiltAt(angle) * 180.0 / kPi;
    const double beta = bevel.GetBaseCurveAngle(radius, angle * 180.0 / kPi);
    const double side = NSafetyBevelGeometry::SolveChamferTriangle(
        NSafetyBevelGeometry::kWheelAngle, phi, beta, mTool->GetSafetyBevelFrontDepth());
    return bevel.GetFrontZ(radius, angle) + std::cos(phi * kPi / 180.0) * side;
}

void NFindFSBZPosition::Begin() {
    mLens = &RequireLens(GetSpiralParameters(), "FindFrontSBZPosition");
    mTool = GetSpiralParameters()->GetTool();
    if (mLinkedPhase == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The front safety bevel needs an earlier finishing or polishing "
                                 "phase whose edge it follows");
    }
    const double wheel = NSafetyBevelGeometry::kWheelAngle * kPi / 180.0;
    const double frontDepth = mTool->GetSafetyBevelFrontDepth();
    mChamferDrop = std::sin(wheel) * frontDepth;
    GetOutput().CopyWorkingFrom(mInput->GetOutput());
    for (NPoint5D& p : GetOutput().GetWorkingPoints()) {
        // Here the base radius and angle are used; the input's Z is overwritten and does not enter
        // the result.
        p.SetZ(ChamferZ(p.GetBaseRadius(), p.GetBaseAngle().GetRadians()));
        p.SetTilt(NAngle(-wheel, NAngle::kRadians));
    }
    const double toolDepth =
        GetSpiralParameters()->GetEdgeTypeFlag() ? mLinkedPhase->GetBevelToolDepth(0) : 0.0;
    // The negative distance moves a counterclockwise outline inward. With a tool depth of 0 the
    // outline comes back unmoved, with all its points.
    mEdgeProfile = NSafetyBevelGeometry::OffsetOutline(mLinkedPhase->GetShapePoints(), -toolDepth);
    for (NPoint& p : mEdgeProfile) {
        p.SetZ(ChamferZ(p.GetRadius(), p.GetAngle()));
    }
    // The cosine of 90 degrees less the wheel angle equals the sine of that angle, so this second
    // offset is as large as mChamferDrop. The inner profile then gets the bare front surface
    // height, the edge profile the chamfer height.
    mInnerProfile = NSafetyBevelGeometry::OffsetOutline(
        mEdgeProfile,
        -(frontDepth * std::cos((90.0 - NSafetyBevelGeometry::kWheelAngle) * kPi / 180.0)));
    const NBevel& bevel = *mLens->GetBevel();
    for (NPoint& p : mInnerProfile) {
        p.SetZ(bevel.GetFrontZ(p.GetRadius(), p.GetAngle()));
    }
    NSafetyBevelGeometry::NWheelTest::NWheel shape;
    shape.radius = mTool->GetFrontRadius();
    shape.length = mTool->GetBevelZPosition() - mTool->GetFrontWidth() -
                   mTool->GetSafetyBevelZPosition() + 10.0;
    // NWheelTest copies both profiles, so their heights must be final by now; later changes to the
    // members would go unnoticed.
    mTest = std::make_unique<NSafetyBevelGeometry::NWheelTest>(mEdgeProfile, mInnerProfile, shape);
}

void NFindFSBZPosition::ProcessItem(uint32_t item) {
    NPoint5D& p = GetOutput().GetWorkingPoint(item);
    const double wheel = NSafetyBevelGeometry::kWheelAngle * kPi / 180.0;
    // DepthAt reads the point's current Z, so it has to run before SetZ. Dividing by the tangent
    // turns a sideways depth into a move along Z: with a tangent of 1 a depth of 0.2 lowers Z by
    // 0.2, and a smaller angle lowers it more.
    double z = p.GetZ() - mTest->DepthAt(p) / std::tan(wheel);
    const double thickness =
        mLens->GetBevel()->GetEdgeThickness(p.GetFinalRadius(), p.GetFinalAngle().GetRadians());
    if (mMinimumEdge > thickness) {
        NLog::Write(mLog, NLogCategory::Tpl, 4,
                    "Adjusting %d Z. mMinSafetyBevelEdge: %0.3f thickness: %0.3f Z: %0.3f",
                    static_cast<int>(item), mMinimumEdge, thickness, z);
        // A minimum of 1.5 against a thickness of 1.2 and a drop of 0.3 lowers Z by another 0.6.
        z -= (mMinimumEdge - thickness) + mChamferDrop;
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Post Z: %0.3f", z);
    }
    p.SetZ(z);
}

void NFindFSBZPosition::Finish() {
    GetOutput().Publish();
}

std::string NFindFSBZPosition::GetCsvValues(uint32_t row) const {
    return XyzValues(GetOutput(), row);
}

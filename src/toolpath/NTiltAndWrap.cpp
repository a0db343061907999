/*
 * Works out a tilt for each path point and how much must come off the tilts to stop collisions.
 * The tilt processors copy their input's points in Begin, set one tilt per item and publish the
 * result in Finish. NCheckTiltStatus runs the collision checker over the points it is given and
 * raises a shared reduction; the tilt processors read it in Begin, so a new value takes effect
 * only when they run again. The arithmetic sits in NTiltGeometry as free functions working in
 * radians, while the bevel's angle queries take and return degrees.
 */
#include "src/toolpath/NTiltAndWrap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/job/NLocalBevel.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/pathpoints/NToolPathCollisionChecker.h"
#include "src/toolpath/NSmoothing.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/toolpath/NToolPathPhase.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NGeometry.h"

namespace NTiltGeometry {

namespace {

// Whether the angle lies on the arc between a and b (no farther from either than they are
// from each other).
bool Between(double angle, double a, double b) {
    // The span is itself an angle difference, so the test works across the zero angle without
    // special handling: for 350 and 10 degrees the span is 20, and 5 degrees is 15 and 5 away.
    const double span = AngleDifference(a, b);
    return AngleDifference(angle, a) <= span && AngleDifference(angle, b) <= span;
}

}  // namespace

// Every tilt is held at its limit before the reduction is taken off: the tilt check finds the
// reduction on the published, limited tilts, so taking it off an unlimited angle would leave a
// tilt above the limit, the one found colliding, unreduced.
double FixedTilt(double fixedDegrees, double reduction, double limit) {
    // With a limit of 15 degrees, a setting of 20 and a reduction of 3 this gives 12; subtracting
    // first would give 17, still above the limit.
    return std::min(Deg(fixedDegrees), limit) - reduction;
}

// Takes the surface's angle at the edge, so the tilt changes around the lens. The floor at 0 keeps
// a large reduction from tilting the lens the other way: 4 degrees less 6 gives 0.
double DynamicTilt(const NBevel& bevel, double edgeRadius, double baseAngle, double reduction,
                   double limit) {
    const double tilt = Deg(bevel.GetBaseCurveAngle(edgeRadius, baseAngle * 180.0 / kPi));
    return std::max(std::min(tilt, limit) - reduction, 0.0);
}

double GrooveTilt(double tilt, double reduction, double rimlessLimit) {
    return std::max(std::min(tilt, rimlessLimit) - reduction, 0.0);
}

// Uses the point's own radius and angle, not those of the finished edge, because a drilled point
// lies inside the lens.
double PointNormalTilt(const NBevel& bevel, double radius, double angle, double reduction,
                       double rimlessLimit) {
    const double tilt = Deg(bevel.GetBaseCurveAngle(radius, angle * 180.0 / kPi));
    return std::min(tilt, rimlessLimit) - reduction;
}

double DrillTilt(const NBevel& bevel, double lateralDegrees, double radius, double angle,
                 double reduction, double rimlessLimit) {
    // A lateral angle set on the feature replaces the surface's angle; an unset one lets the drill
    // follow the surface normal at the point. Both then pass the same limit, reduction and floor.
    const double tilt = NUtils::IsUnset(lateralDegrees)
                            ? Deg(bevel.GetBaseCurveAngle(radius, angle * 180.0 / kPi))
                            : Deg(lateralDegrees);
    return std::max(std::min(tilt, rimlessLimit) - reduction, 0.0);
}

// Blends the tilt t0 into a local bevel and back: a ramp from Angle1 to Angle2, the full target up
// to Angle3, a ramp down to t0 at Angle4. The first valid bevel whose arc holds the angle decides,
// so the list's order matters where bevels overlap. Outside them all t0 is returned unchanged.
double ApplyLocalBevels(const std::vector<NLocalBevel>& bevels, double angle, double t0,
                        double limit) {
    const double a = NormalizeRadians(angle);
    for (const NLocalBevel& bevel : bevels) {
        if (!bevel.IsValid()) {
            continue;
        }
        const double a1 = Deg(bevel.Angle1);
        const double a2 = Deg(bevel.Angle2);
        const double a3 = Deg(bevel.Angle3);
        const double a4 = Deg(bevel.Angle4);
        const bool fixed = bevel.Type == 'F';
        // A fixed bevel's own tilt is an absolute one: it stays within what the machine may
        // tilt, and a lens is never tilted the other way by it.
        auto held = [&](double tilt) { return fixed ? std::clamp(tilt, 0.0, limit) : tilt; };
        // Type 'F' gives an absolute tilt; with other types TiltAngle is added to t0, so the
        // target follows the tilt around it.
        const double target = held(fixed ? Deg(bevel.TiltAngle) : t0 + Deg(bevel.TiltAngle));
        if (Between(a, a1, a2)) {
            // An arc across zero may have ends above a full turn, so the angle is lifted by one
            // turn when that puts it inside. With a1 = 350, a2 = 370 and a = 5 degrees, x is 365,
            // three quarters along; t0 = 2 and a target of 6 then give 5 degrees.
            const double x = a + kTwoPi > a1 && a + kTwoPi < a2 ? a + kTwoPi : a;
            return held(InterpolateLinear(x, a1, a2, t0, target));
        }
        if (Between(a, a2, a3)) {
            return target;
        }
        if (Between(a, a3, a4)) {
            // The same lift for the falling ramp, where the target is the starting value and t0
            // the end.
            const double x = a3 < a + kTwoPi && a4 > a + kTwoPi ? a + kTwoPi : a;
            return held(InterpolateLinear(x, a3, a4, target, t0));
        }
    }
    return t0;
}

// Lowers a groove tilt in small steps until the back of the lens, swung by the tilt, fits in the
// room between the tool's rim and its shaft.
double LimitGrooveTilt(double t0, double apex, double front, double back, double phi,
                       const NGrooveClearance& clearance) {
    // The room is the tool's radius less the shaft's radius and the groove depth, corrected for
    // the lens thickness seen at phi. Diameters 20 and 10, depth 0.5 and phi 0 leave 4.5 mm; with
    // the back 10 mm behind the apex the sine may reach 0.45, about 26.7 degrees.
    const double room = 0.5 * clearance.toolDiameter - 0.5 * clearance.smallShaftDiameter -
                        clearance.grooveDepth + std::sin(phi) * (back - front);
    // A finite tilt ends the steps long before this; a tilt that is not a number is left alone.
    constexpr int kMaxSteps = 8000;
    double reduction = 0.0;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double v = std::sin(t0 - reduction) * (back - apex);
        // Written as a negated comparison so that a NaN also ends the loop. The second test stops
        // the steps once the whole tilt has been used up.
        if (!(v > room) || t0 <= reduction) {
            break;
        }
        reduction += kGrooveStep;
    }
    // A tilt that had to be lowered gets one more degree of clearance, capped at t0 so the result
    // does not fall below 0. A tilt that fitted at once is returned as it came.
    if (reduction > 0.0) {
        reduction += kOneDegree;
        if (t0 < reduction) {
            reduction = t0;
        }
    }
    return t0 - reduction;
}

// Only the tilts go through the smoother; positions stay as they are. Values are matched to points
// by index, so the smoother must keep their number and order.
void SmoothTilt(std::vector<NPoint5D>& points, int passes) {
    std::vector<double> tilts(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        tilts[i] = points[i].GetTilt().GetRadians();
    }
    NSmoothing::Smooth(tilts, passes);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].SetTilt(NAngle(tilts[i], NAngle::kRadians));
    }
}

// Finds a reduction by walking the points in order and carrying it from each one to the next. A
// colliding point is tried again with one degree more, so q advances only once the point is clear.
double FindTiltReduction(const std::vector<NToolPathPoint>& points, double reduction,
                         const std::function<bool(const NToolPathPoint&)>& collides) {
    // Each retry raises the reduction by a degree up to the point's tilt, so a point takes at
    // most a few hundred; the bound only catches tilts that are not numbers.
    const size_t bound = points.size() + 100000;
    size_t calls = 0;
    auto collidesAt = [&](size_t q, double r) {
        if (++calls > bound) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "The tilt check did not come to an end");
        }
        // The check works on a copy, so the caller's points keep their unreduced tilt and each try
        // subtracts the whole reduction from it.
        NToolPathPoint copy = points[q];
        copy.SetB(points[q].GetB() - r);
        return collides(copy);
    };
    for (size_t q = 0; q < points.size();) {
        const double b = points[q].GetB();
        // A tilt that is not finite would make the comparisons below meaningless, so it stops the
        // calculation with the point's index.
        if (!std::isfinite(b)) {
            throw NToolPathException(NToolPathError::kCalculationFailed,
                                     "Point " + std::to_string(q) + " has no tilt to check");
        }
        if (!collidesAt(q, reduction)) {
            ++q;
            continue;
        }
        reduction += kOneDegree;
        // The last try is made exactly upright. A tilt of 2.5 degrees starting from 0 is tested
        // with reductions of 0, 1, 2 and then 2.5; a collision at that point cannot be cured by
        // tilt and throws.
        if (b - reduction < 0.0) {
            reduction = b;
            if (collidesAt(q, reduction)) {
                throw NToolPathException(
                    NToolPathError::kUnreachablePoint,
                    "Point " + std::to_string(q) + " of the path collides even without tilt");
            }
            ++q;
        }
    }
    return reduction;
}

// Phases without a case yield 0. NCheckTiltStatus returns before calling this for drilling.
int32_t TiltStatusOf(int32_t phaseType) {
    switch (phaseType) {
        case NPhaseType::kFinishing:
            return 17;
        case NPhaseType::kGrooving:
            return 18;
        case NPhaseType::kDryPolishing:
            return 21;
        case NPhaseType::kWetPolishing:
            return 22;
        default:
            return 0;
    }
}

}  // namespace NTiltGeometry

namespace {

// A row past the published points gives an empty string. Tilt and wrap are written in radians.
std::string TiltCsvValues(const NListOfPoint5D& output, uint32_t row) {
    if (row >= output.GetCount()) {
        return std::string();
    }
    const NPoint5D& p = output.GetPoint(row);
    return FormatCsvNumber(p.GetX()) + "," + FormatCsvNumber(p.GetY()) + "," +
           FormatCsvNumber(p.GetZ()) + "," + FormatCsvNumber(p.GetTilt().GetRadians()) + "," +
           FormatCsvNumber(p.GetWrap().GetRadians());
}

// Returns null if any link is missing. A non-null lens therefore proves that params is non-null
// too, which both Begin methods rely on when they go on to read it.
const NLens* FinishedLensOf(const NSpiralParameters* params) {
    const NEye* eye = params != nullptr ? params->GetEye() : nullptr;
    return eye != nullptr ? eye->GetFinishedLens() : nullptr;
}

}  // namespace

NFindTiltAndWrap::NFindTiltAndWrap(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* reference,
                                   const NSpiralParameters* params,
                                   const NToolPathPhase* linkedPhase, double tiltReduction,
                                   double bevelDepth, const NCheckTiltStatus* checkStatus)
    : NPoint5DTaskProcessor(params),
      mInput(input),
      mReference(reference),
      mLinkedPhase(linkedPhase),
      mTiltReduction(tiltReduction),
      mBevelDepth(bevelDepth),
      mCheckStatus(checkStatus) {
    SetEnabled(true);
}

// Runs after the input, the reference path and any tilt check have finished, since it reads their
// results. It fixes the angle mode, limit and reduction for the whole run.
void NFindTiltAndWrap::Begin() {
    const NSpiralParameters* params = GetSpiralParameters();
    mLens = FinishedLensOf(params);
    if (mLens == nullptr || mLens->GetEdge() == nullptr || mLens->GetBevel() == nullptr ||
        params->GetCycleParams() == nullptr || params->GetTool() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "FindTiltAndWrap needs the finished lens with its edge and bevel "
                                 "rule, the cycle parameters and the tool");
    }
    // Read here rather than in the constructor, so that a check completed in between is taken into
    // account; it replaces the constructor's value.
    if (mCheckStatus != nullptr) {
        mTiltReduction = mCheckStatus->GetTiltReduction();
    }
    const NEdge& edge = *mLens->GetEdge();
    const bool fullRim = params->GetEdgeTypeFlag();
    // Grooving is tested first, so a groove uses its own angle setting whatever the rim. Mode 'D'
    // selects a tilt computed per point; other modes use the fixed angle in degrees.
    if (params->GetPhaseType() == NPhaseType::kGrooving) {
        mMode = edge.GetGrooveAngle();
        mFixedAngle = edge.GetGrooveAngleModifier();
    } else if (fullRim) {
        mMode = edge.GetEdgeAngle();
        mFixedAngle = edge.GetEdgeAngleModifier();
    } else {
        mMode = edge.GetRimlessAngle();
        mFixedAngle = edge.GetRimlessAngleModifier();
    }
    const NCycleParams& cycle = *params->GetCycleParams();
    // The limit follows the rim alone, so it also applies to a groove with a fixed angle.
    mLimit = fullRim ? cycle.GetMaxTiltBevel() : cycle.GetMaxTiltRimless();
    mReferenceLookup = NPathLookup(mReference->GetOutput().GetPoints());
    GetOutput().CopyFrom(mInput->GetOutput());
    SetItemCount(GetOutput().GetWorkingCount());
}

// Looks up the reference path's radius at a base angle and shifts it by the difference between the
// tool's own radius and the parameters' tool radius. An edge of 30 with radii 50 and 48 gives 28.
double NFindTiltAndWrap::EdgeRadiusAt(double baseAngle) const {
    const double edge = mReferenceLookup.BaseRadiusAt(baseAngle);
    if (edge == NPathLookup::kNotFound) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The finished edge does not surround the lens centre");
    }
    const NSpiralParameters& params = *GetSpiralParameters();
    return edge - (params.GetTool()->GetRadius() - params.GetToolRadius());
}

// Supplies phi for LimitGrooveTilt; at 0 the thickness term there vanishes.
double NFindTiltAndWrap::PhaseTiltAt(double angle) const {
    // Without an earlier phase to follow, the groove keeps the tilt of its own bevel flank.
    return mLinkedPhase != nullptr ? mLinkedPhase->GetPhaseTiltAt(angle) : 0.0;
}

double NFindTiltAndWrap::GrooveTiltAt(const NPoint5D& point) const {
    const NBevel& bevel = *mLens->GetBevel();
    const double rimless = GetSpiralParameters()->GetCycleParams()->GetMaxTiltRimless();
    double tilt = 0.0;
    // The groove follows the linked phase only if the rimless edge is dynamic as well; otherwise
    // the tilt comes from the bevel's apex at the finished edge. The linked phase is asked at the
    // point's angle, the bevel at its base angle.
    if (mLens->GetEdge()->GetRimlessAngle() == 'D' && mLinkedPhase != nullptr) {
        tilt = mLinkedPhase->GetPhaseTiltAt(point.GetAngle().GetRadians());
    } else {
        const double baseAngle = point.GetBaseAngle().GetRadians();
        tilt =
            bevel.GetApexTiltAngle(EdgeRadiusAt(baseAngle), baseAngle * 180.0 / kPi) * kPi / 180.0;
    }
    return NTiltGeometry::GrooveTilt(tilt, mTiltReduction, rimless);
}

// Sets one tilt, with the order of the branches deciding precedence: drilling ignores the angle
// mode, and a fixed mode overrides both the groove's own rule and the linked phase.
void NFindTiltAndWrap::ProcessItem(uint32_t item) {
    const NSpiralParameters& params = *GetSpiralParameters();
    NPoint5D& point = GetOutput().GetWorkingPoint(item);
    const NBevel& bevel = *mLens->GetBevel();
    const double angle = point.GetAngle().GetRadians();
    const double baseAngle = point.GetBaseAngle().GetRadians();
    double tilt = 0.0;
    if (params.GetPhaseType() == NPhaseType::kDrilling) {
        tilt = NTiltGeometry::PointNormalTilt(bevel, point.GetRadius(), angle, mTiltReduction,
                                              params.GetCycleParams()->GetMaxTiltRimless());
    } else if (mMode != 'D') {
        // The fixed tilt is limited and reduced first and serves as the t0 that local bevels ramp
        // from and back to.
        tilt = NTiltGeometry::ApplyLocalBevels(
            mLens->GetLocalBevels(), angle,
            NTiltGeometry::FixedTilt(mFixedAngle, mTiltReduction, mLimit), mLimit);
    } else if (params.GetPhaseType() == NPhaseType::kGrooving) {
        tilt = GrooveTiltAt(point);
    } else if (mLinkedPhase != nullptr) {
        tilt = mLinkedPhase->GetPhaseTiltAt(angle);
    } else {
        tilt = NTiltGeometry::ApplyLocalBevels(
            mLens->GetLocalBevels(), angle,
            NTiltGeometry::DynamicTilt(bevel, EdgeRadiusAt(baseAngle), baseAngle, mTiltReduction,
                                       mLimit),
            mLimit);
    }
    point.SetTilt(NAngle(tilt, NAngle::kRadians));
}

// Adjusts the finished tilts as a whole path, then publishes. Drilling skips the adjustments, so
// each hole keeps the tilt of its own point.
void NFindTiltAndWrap::Finish() {
    const NSpiralParameters& params = *GetSpiralParameters();
    std::vector<NPoint5D>& points = GetOutput().GetWorkingPoints();
    const int32_t type = params.GetPhaseType();
    if (type != NPhaseType::kDrilling) {
        const NBevel& bevel = *mLens->GetBevel();
        // With the full-rim flag, Z is recomputed from the tilt ProcessItem set, so this needs all
        // items done. Without it the points keep the input's Z.
        if (params.GetEdgeTypeFlag()) {
            for (NPoint5D& p : points) {
                const double baseAngle = p.GetBaseAngle().GetRadians();
                p.SetZ(bevel.GetApexZOnTool(EdgeRadiusAt(baseAngle), baseAngle,
                                            p.GetTilt().GetRadians()));
            }
        }
        if (type == NPhaseType::kGrooving) {
            const NTool& tool = *params.GetTool();
            const NTiltGeometry::NGrooveClearance clearance{tool.GetToolDiameter(),
                                                            tool.GetSmallShaftDiameter(),
                                                            mLens->GetEdge()->GetGrooveDepth()};
            // Heights are read at the base radius and base angle, while the linked phase's tilt is
            // read at the point's own angle.
            for (NPoint5D& p : points) {
                const double r = p.GetBaseRadius();
                const double a = p.GetBaseAngle().GetRadians();
                p.SetTilt(NAngle(
                    NTiltGeometry::LimitGrooveTilt(
                        p.GetTilt().GetRadians(), bevel.GetApexZ(r, a), bevel.GetFrontZ(r, a),
                        bevel.GetBackZ(r, a), PhaseTiltAt(p.GetAngle().GetRadians()), clearance),
                    NAngle::kRadians));
            }
        }
        if (type == NPhaseType::kDryPolishing || type == NPhaseType::kWetPolishing) {
            // The setting is in degrees: 2 adds about 0.035 radians to every point.
            const double offset = params.GetCycleParams()->GetPolishingTiltOffset() * kPi / 180.0;
            for (NPoint5D& p : points) {
                p.SetTilt(NAngle(p.GetTilt().GetRadians() + offset, NAngle::kRadians));
            }
        }
        // Comes last so that it also evens out steps left by the groove limit between neighbouring
        // points.
        NTiltGeometry::SmoothTilt(points, NTiltGeometry::kSmoothingPasses);
    }
    // Until here the changes are in the working points; the item count then switches to the
    // published ones, which the CSV rows read.
    GetOutput().Publish();
    SetItemCount(GetOutput().GetCount());
}

std::string NFindTiltAndWrap::GetCsvValues(uint32_t row) const {
    return TiltCsvValues(GetOutput(), row);
}

NCheckTiltStatus::NCheckTiltStatus(std::vector<NToolPathPoint>* points,
                                   const NSpiralParameters* params,
                                   NToolPathCollisionChecker* checker, double tiltReduction)
    : NPoint5DTaskProcessor(params),
      mPoints(points),
      mChecker(checker),
      mTiltReduction(tiltReduction) {
    SetEnabled(false);
}

// Handles the whole point list in one call, whatever the item number. Without a checker, points or
// parameters it leaves the reduction and status as they were.
void NCheckTiltStatus::ProcessItem(uint32_t) {
    const NSpiralParameters* params = GetSpiralParameters();
    if (mChecker == nullptr || mPoints == nullptr || params == nullptr) {
        return;
    }
    if (params->GetTool() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "CheckTiltStatus needs the phase's tool");
    }
    const int32_t position = params->GetTool()->GetPosition();
    // The checker takes a pointer to a point it may change, so it gets a copy. Any positive output
    // counts as a collision.
    auto collides = [&](const NToolPathPoint& point) {
        NToolPathPoint copy = point;
        double out = 0.0;
        mChecker->CheckPoint(position, &copy, out);
        return out > 0.0;
    };
    if (params->GetPhaseType() == NPhaseType::kDrilling) {
        // A drill's own reduction, added to the one it came with; no extra degree, no question.
        const double local = NTiltGeometry::FindTiltReduction(*mPoints, 0.0, collides);
        if (local > 0.0) {
            mTiltReduction += local;
        }
        return;
    }
    const double saved = mTiltReduction;
    mTiltReduction = NTiltGeometry::FindTiltReduction(*mPoints, mTiltReduction, collides);
    // An exact comparison works because the search returns its starting value untouched when
    // nothing collides. Otherwise one degree of margin is added, so a found 3 becomes 4.
    if (mTiltReduction != saved) {
        mTiltReduction += NTiltGeometry::kOneDegree;
    }
    // A reduction brought in from before is enough to set the status, even if this check found no
    // collision.
    if (mTiltReduction > 0.0) {
        mStatus = NTiltGeometry::TiltStatusOf(params->GetPhaseType());
    }
}

// Empties the caller's vector, so the points must not be needed afterwards; the reduction and
// status remain in this object.
void NCheckTiltStatus::Finish() {
    if (mPoints != nullptr) {
        mPoints->clear();
    }
}

NFindTiltDrilling::NFindTiltDrilling(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                                     double, const NDrillFeature* feature,
                                     const NCheckTiltStatus* checkStatus)
    : NPoint5DTaskProcessor(params), mInput(input), mFeature(feature), mCheckStatus(checkStatus) {
    SetEnabled(true);
}

// Needs the input published and any check finished, like NFindTiltAndWrap, but always uses the
// rimless limit.
void NFindTiltDrilling::Begin() {
    const NSpiralParameters* params = GetSpiralParameters();
    const NLens* lens = FinishedLensOf(params);
    if (lens == nullptr || lens->GetBevel() == nullptr || params->GetCycleParams() == nullptr ||
        mFeature == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The drill tilt needs the finished lens's bevel rule, the cycle "
                                 "parameters and the feature");
    }
    mBevel = lens->GetBevel();
    mLimit = params->GetCycleParams()->GetMaxTiltRimless();
    if (mCheckStatus != nullptr) {
        mTiltReduction = mCheckStatus->GetTiltReduction();
    }
    GetOutput().CopyFrom(mInput->GetOutput());
    SetItemCount(GetOutput().GetWorkingCount());
}

// The feature's lateral angle is the same for every point; when it is unset, the tilt depends on
// each point's position.
void NFindTiltDrilling::ProcessItem(uint32_t item) {
    NPoint5D& point = GetOutput().GetWorkingPoint(item);
    point.SetTilt(
        NAngle(NTiltGeometry::DrillTilt(*mBevel, mFeature->GetLateralAngle(), point.GetRadius(),
                                        point.GetAngle().GetRadians(), mTiltReduction, mLimit),
               NAngle::kRadians));
}

void NFindTiltDrilling::Finish() {
    GetOutput().Publish();
    SetItemCount(GetOutput().GetCount());
}

std::string NFindTiltDrilling::GetCsvValues(uint32_t row) const {
    return TiltCsvValues(GetOutput(), row);
}

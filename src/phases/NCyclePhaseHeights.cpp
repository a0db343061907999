// Heights and tilts of a phase's working shape: the Z position and base position of every point,
// the Z positions of front safety beveling, the finishing tilt and the groove tilt reduction.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NCyclePhase.h"
#include "src/phases/NPhaseConstants.h"
#include "src/phases/NPhaseGeometry.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NGeometry.h"

using namespace NShapeGeometry;

namespace {

constexpr int kZSmoothingPasses = 15;
constexpr int kTiltSmoothingPasses = 10;
// In radians, like the tilts it is subtracted from. It comes to a twentieth of a degree, so the
// groove search takes 20 steps for each degree it gives up.
constexpr double kGrooveReductionStep = 0.0008726646259971648;

// The field is copied out, smoothed for all passes and written back only at the end, so the points
// hold their old values until then. Getter and setter must name the same field, otherwise one
// quantity would overwrite another.
void SmoothField(NShape& shape, int passes, double (NPoint::*get)() const,
                 void (NPoint::*set)(double)) {
    std::vector<double> values;
    values.reserve(shape.size());
    for (const NPoint& p : shape) {
        values.push_back((p.*get)());
    }
    for (int k = 0; k < passes; ++k) {
        SmoothValues(values, 0);
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        (shape[i].*set)(values[i]);
    }
}

}  // namespace

// Types without heights here, and phases lacking a lens or bevel, keep their present Z and only
// get it smoothed. Back safety beveling works out its own clearance, ignores heightOffset and
// returns early. The remaining types read Z from the lens or bevel surfaces, add heightOffset and
// are then smoothed.
void NCyclePhase::CalculateZPositions(double heightOffset) {
    NShape& shape = mWorkingShape;
    const NLens* lens = FinishedLens();
    const NBevel* bevel = Bevel();
    const int32_t type = mType;
    const bool noZ = type == NPhaseType::kShelving || type == NPhaseType::kSegmentedShelving ||
                     type == NPhaseType::kFrontSafetyBevel ||
                     type == NPhaseType::kPartialFrontSafetyBevel || type == NPhaseType::kUndercut;
    const bool grooving = type == NPhaseType::kGrooving || type == NPhaseType::kPartialGrooving;
    if (noZ || lens == nullptr || bevel == nullptr) {
        // Nothing to compute the heights from: only the smoothing below.
    } else if (type == NPhaseType::kBackSafetyBevel ||
               type == NPhaseType::kPartialBackSafetyBevel) {
        const double reach = mTool != nullptr ? mTool->GetFrontRadius() : 0.0;
        // Rise of the tool flank per unit of distance from the tool centre: a safety bevel angle
        // of 30 degrees gives tan 60, about 1.73.
        const double slope =
            std::tan((90.0 - (mTool != nullptr ? mTool->GetSafetyBevelAngle() : 0.0)) * kDegree);
        for (NPoint& p : shape) {
            p.SetZ(bevel->GetBackZ(p.GetFinalRadius(), p.GetFinalAngle()));
            ReportProgress();
        }
        const size_t n = shape.size();
        std::vector<double> clearance(n, 0.0);
        for (size_t g = 0; g < n; ++g) {
            const NPoint& pg = shape[g];
            const double zg = bevel->GetBackZ(pg.GetFinalRadius(), pg.GetFinalAngle());
            const double dg = std::hypot(pg.GetFinalX() - pg.GetX(), pg.GetFinalY() - pg.GetY());
            // Treats the tool as a cone that passes through height zg at distance dg from its
            // centre. With slope 1.73, dg 10 and zg 2, a point at distance 12 may reach 5.46; one
            // at height 6 sticks out by 0.54 and replaces a smaller worst. Points beyond reach
            // never count, and the box test rejects the distant ones before the hypot.
            auto test = [&](double x, double y, double z, double& worst) {
                if (std::fabs(x - pg.GetX()) > reach || std::fabs(y - pg.GetY()) > reach) {
                    return false;
                }
                const double d = std::hypot(pg.GetX() - x, pg.GetY() - y);
                if (d > reach) {
                    return false;
                }
                const double limit = slope * (d - dg) + zg;
                if (z - limit > worst) {
                    worst = z - limit;
                    return true;
                }
                return false;
            };
            // Starting from zero means that a point can only be raised; one without contact keeps
            // the back height from the first loop.
            double worst = 0.0;
            long worstIndex = -1;
            for (size_t l = 0; l < n; ++l) {
                if (l != g &&
                    test(shape[l].GetFinalX(), shape[l].GetFinalY(), shape[l].GetZ(), worst)) {
                    worstIndex = static_cast<long>(l);
                }
            }
            if (worstIndex >= 0) {
                // The contour points are only samples, so the largest excess may lie between them.
                // Both edges that meet at the worst point are walked, with the back height looked
                // up anew at each sample rather than interpolated. The modulo closes the contour:
                // point 0 has the last point as its predecessor.
                const size_t c = static_cast<size_t>(worstIndex);
                const NPoint& before = shape[(c + n - 1) % n];
                const NPoint& at = shape[c];
                const NPoint& after = shape[(c + 1) % n];
                for (const auto& edge :
                     {std::make_pair(&before, &at), std::make_pair(&at, &after)}) {
                    // The walk stops at t = 0.99; the end of the first edge is still covered, as
                    // the start of the second.
                    for (int k = 0; k < 100; ++k) {
                        const double t = k * 0.01;
                        const double x = edge.first->GetFinalX() +
                                         t * (edge.second->GetFinalX() - edge.first->GetFinalX());
                        const double y = edge.first->GetFinalY() +
                                         t * (edge.second->GetFinalY() - edge.first->GetFinalY());
                        test(x, y, bevel->GetBackZ(std::hypot(x, y), std::atan2(y, x)), worst);
                    }
                }
            }
            clearance[g] = worst;
        }
        // Added only once every clearance is known, because the search reads the Z of the other
        // points. Raising them on the way would make later points react to heights already lifted.
        for (size_t i = 0; i < n; ++i) {
            shape[i].SetZ(shape[i].GetZ() + clearance[i]);
        }
        // Skips the smoothing at the end, so the heights keep the full clearance just found.
        return;
    } else {
        const bool apex = mBevelFlag || grooving;
        if (!apex && (type == NPhaseType::kFinishing || type == NPhaseType::kPartialFinishing) &&
            mTool != nullptr && mTool->GetType() == NToolType::Mill) {
            ApplyFinishingTilt(shape);
        }
        // Without a tool both radii are equal and the radius correction below comes to nothing.
        const double toolRadius = mTool != nullptr ? mTool->GetRadius() : mBladeRadius;
        const size_t n = shape.size();
        for (size_t i = 0; i < n; ++i) {
            NPoint& p = shape[i];
            size_t source = i;
            // The two end points take their inner neighbour as source: with 100 points, 0 uses 1
            // and 99 uses 98. A lone point is its own source.
            if (n >= 2 && i == 0) {
                source = 1;
            } else if (n >= 2 && i == n - 1) {
                source = n - 2;
            }
            SetOffsetBasePoint(shape, source, p);
            if (apex) {
                double r = BaseRadiusAtAngle(mFinalPath, p.GetBaseAngle());
                // A value of kFltMax or more is taken as no radius at this angle; the point's own
                // base radius plus the blade radius then stands in.
                if (r >= kFltMax) {
                    r = p.GetBaseRadius() + mBladeRadius;
                }
                // Allows for a tool radius that differs from the blade radius: with 52 against 50,
                // the apex height is read 2 further in.
                r -= toolRadius - mBladeRadius;
                p.SetZ(bevel->GetApexZ(r, p.GetBaseAngle()) + heightOffset);
            } else if (type == NPhaseType::kRoughing) {
                // The angle is fixed at 0, so a roughing height depends only on the distance from
                // the centre, not on the direction of the point.
                p.SetZ(lens->GetFrontSurfaceZ(p.GetRadius() - mBladeRadius, 0.0) + heightOffset);
            } else {
                p.SetZ(bevel->GetFrontZ(p.GetBaseRadius(), p.GetBaseAngle()) + heightOffset);
            }
            ReportProgress();
        }
    }
    SmoothField(shape, kZSmoothingPasses, &NPoint::GetZ, &NPoint::SetZ);
}

// Single points and whole shapes both go through NPhaseGeometry with this phase's blade radius and
// corners, so the two ways of setting a base position share the same inputs.
void NCyclePhase::SetOffsetBasePoint(const NShape& shape, size_t source, NPoint& target) {
    NPhaseGeometry::SetOffsetBasePoint(shape, source, mBladeRadius, mCorners, target);
}

void NCyclePhase::SetBasePositions(NShape& shape) {
    NPhaseGeometry::SetBasePositions(shape, mBladeRadius, mCorners);
}

// Works in two stages: each point first gets a height from the front surface plus the length of
// the bevel, then is lowered by as much as a cylinder standing for the tool would reach into the
// lens edge. Base and final positions must be set beforehand. Without a bevel or tool the shape
// stays untouched.
void NCyclePhase::CalculateFrontSafetyBevelZ(NShape& shape) {
    const NBevel* bevel = Bevel();
    if (bevel == nullptr || mTool == nullptr) {
        return;
    }
    const NCyclePhase* reference = FindFinishingReferencePhase();
    const double depth =
        reference != nullptr && reference->mBevelFlag ? GetBevelRadiusDifference(0) : 0.0;
    NShape referenceShape;
    GetFinishingReferenceShape(referenceShape);
    NShape edge;
    OffsetShapeMitred(referenceShape, edge, -depth);
    const double s = mTool->GetSafetyBevelFrontDepth();
    // The angle a is in radians, while the base curve lookup and the triangle use degrees, hence
    // the divisions by kDegree. The sine rule scales s to the wanted side; when the sine below the
    // fraction is zero, the length counts as zero instead of dividing.
    auto heightAt = [&](double r, double a) {
        const double c = bevel->GetBaseCurveAngle(r, a / kDegree);
        const double t = reference != nullptr ? reference->GetTiltAtAngle(a) / kDegree : 0.0;
        const NTriangle tri = SolveFrontBevelTriangle(30.0, t, c);
        const double sinC = std::sin(tri.r * kDegree);
        const double length = sinC != 0.0 ? s * std::sin(tri.p * kDegree) / sinC : 0.0;
        return bevel->GetFrontZ(r, a) + std::cos(t * kDegree) * length;
    };
    for (NPoint& p : shape) {
        p.SetZ(heightAt(p.GetBaseRadius(), p.GetBaseAngle()));
        // Must be set before the second stage, which takes the slant of the cylinder from it.
        p.SetTilt(-30.0 * kDegree);
        ReportProgress();
    }
    for (NPoint& p : edge) {
        p.SetZ(heightAt(p.GetRadius(), p.GetAngle()));
    }
    NShape depthEdge;
    // The cosine of 60 degrees is one half, so s = 1 places this contour 0.5 from the edge. Its
    // points lie on the front surface itself, without the added bevel length.
    OffsetShapeMitred(edge, depthEdge, -s * std::cos(60.0 * kDegree));
    for (NPoint& p : depthEdge) {
        p.SetZ(bevel->GetFrontZ(p.GetRadius(), p.GetAngle()));
    }
    const double length =
        mTool->GetBevelZPosition() - mTool->GetFrontWidth() - mTool->GetSafetyBevelZPosition();
    for (NPoint& p : shape) {
        NCylinder cylinder;
        cylinder.SetSize(mTool->GetFrontRadius(), length, 0.5);
        const double d = AngleBetween(p.GetAngle(), p.GetFinalAngle());
        // The test runs in a frame turned to the point's own angle: the first coordinate goes
        // along its radius, the second is height and the third points sideways. The contour points
        // below are turned by the same angle, so both sides must change together.
        cylinder.Init(p.GetFinalRadius() * std::cos(d), p.GetZ(), p.GetFinalRadius() * std::sin(d),
                      -p.GetTilt() / kDegree);
        double deepest = 0.0;
        for (const NShape* points : {&depthEdge, &edge}) {
            for (const NPoint& k : *points) {
                const double turn = k.GetAngle() - p.GetAngle();
                double depthFound = 0.0;
                if (cylinder.TestPoint(k.GetRadius() * std::cos(turn), k.GetZ(),
                                       k.GetRadius() * std::sin(turn), &depthFound, nullptr)) {
                    deepest = std::max(deepest, depthFound);
                }
            }
        }
        // Converts the depth into a shift along Z: at 30 degrees a depth of 0.1 lowers the point
        // by about 0.17. Without contact deepest is zero and the height stays.
        p.SetZ(p.GetZ() - deepest / std::tan(30.0 * kDegree));
    }
}

// The edge settings choose between a dynamic tilt, followed from a linked phase or computed per
// point, and a fixed one taken from the modifier. With another kind the tilts stay as they are,
// except that back safety beveling is set to zero whatever the kind. Tilts are stored in radians.
void NCyclePhase::ApplyFinishingTilt(NShape& shape) {
    const NLens* lens = FinishedLens();
    const NEdge* edge = lens != nullptr ? lens->GetEdge() : nullptr;
    const NBevel* bevel = Bevel();
    const int32_t type = mType;
    const bool grooving = type == NPhaseType::kGrooving || type == NPhaseType::kPartialGrooving;
    int32_t kind = 0;
    double modifier = 0.0;
    if (edge != nullptr) {
        const bool customFrame =
            lens->GetCustomFrame() != nullptr && lens->GetCustomFrame()->HasElements();
        if (grooving) {
            kind = edge->GetGrooveAngle();
            modifier = edge->GetGrooveAngleModifier();
        } else if (!mBevelFlag || customFrame) {
            // Custom frame elements make even a bevelled phase read the rimless settings, though
            // its maximum tilt further down still goes by mBevelFlag.
            kind = edge->GetRimlessAngle();
            modifier = edge->GetRimlessAngleModifier();
        } else {
            kind = edge->GetEdgeAngle();
            modifier = edge->GetEdgeAngleModifier();
        }
    }
    const double maxBevel = mCycleParams != nullptr ? mCycleParams->GetMaxTiltBevel() : 0.0;
    const double maxRimless = mCycleParams != nullptr ? mCycleParams->GetMaxTiltRimless() : 0.0;
    const double maxGroove = NCycleParams::kDefaultMaxTilt;
    if (type == NPhaseType::kFinishing) {
        NLog::Write(mLog, NLogCategory::Tpl, 4,
                    "Tilt to apply during finishing:  %c %0.2f (%0.2f,%0.2f)",
                    static_cast<char>(kind != 0 ? kind : ' '), modifier, maxBevel / kDegree,
                    maxRimless / kDegree);
    }
    // Returns before anything is written, so these types keep the tilt they already have, such as
    // the -30 degrees from CalculateFrontSafetyBevelZ.
    if (type == NPhaseType::kFrontSafetyBevel || type == NPhaseType::kPartialFrontSafetyBevel ||
        type == NPhaseType::kUndercut) {
        return;
    }
    if (type == NPhaseType::kBackSafetyBevel || type == NPhaseType::kPartialBackSafetyBevel) {
        for (NPoint& p : shape) {
            p.SetTilt(0.0);
        }
    } else if (kind == NEdge::kDynamic || kind == NEdge::kFixed) {
        const NCyclePhase* data = FindLinkedPhase(NPhaseType::kFinishingData);
        const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing);
        const double toolRadius = mTool != nullptr ? mTool->GetRadius() : mBladeRadius;
        // Between compares type numbers, so the order of the phase type constants decides which
        // types count as polishing here and for the offset below.
        const NShape& referencePath =
            Between(type, NPhaseType::kDryPolishing, NPhaseType::kPartialWetPolishing) &&
                    finishing != nullptr
                ? finishing->mFinalPath
                : mFinalPath;
        const double offset =
            Between(type, NPhaseType::kDryPolishing, NPhaseType::kPartialWetPolishing) &&
                    mCycleParams != nullptr
                ? mCycleParams->GetPolishingTiltOffset() * kDegree
                : 0.0;
        // The offset goes in before the cap, so the maximum holds for the sum: 9 degrees plus an
        // offset of 2 under a maximum of 10 gives 10.
        auto limit = [&](NPoint& p, double tilt) {
            tilt += offset;
            if (grooving) {
                // GetGrooveTiltReduction reads the tilt stored in the point, which at this moment
                // is still the one from before this call.
                tilt = std::min(tilt - GetGrooveTiltReduction(p), maxGroove);
            } else if (mBevelFlag) {
                tilt = std::min(tilt, maxBevel);
            } else {
                tilt = std::min(tilt, maxRimless);
            }
            return tilt;
        };
        const bool edgeDynamic = edge != nullptr && edge->GetEdgeAngle() == NEdge::kDynamic;
        for (NPoint& p : shape) {
            if (kind == NEdge::kFixed) {
                p.SetTilt(limit(p, modifier * kDegree - mTiltReduction));
                continue;
            }
            const NCyclePhase* follow = nullptr;
            // The finishing data phase takes precedence over the finishing phase. A groove follows
            // either of them only if the edge angle is dynamic as well.
            if (data != nullptr && (!grooving || edgeDynamic)) {
                follow = data;
            } else if (finishing != nullptr && (!grooving || edgeDynamic)) {
                follow = finishing;
            }
            if (follow != nullptr) {
                // The followed tilt is taken over as it is: neither the polishing offset, the
                // maximum nor mTiltReduction is applied to it.
                p.SetTilt(follow->GetTiltAtAngle(p.GetAngle()));
                continue;
            }
            double r = BaseRadiusAtAngle(referencePath, p.GetBaseAngle());
            if (r >= kFltMax) {
                r = p.GetBaseRadius() + mBladeRadius;
            }
            r -= toolRadius - mBladeRadius;
            double tilt = 0.0;
            if (bevel != nullptr) {
                tilt = grooving ? bevel->GetApexTiltAngle(r, p.GetBaseAngle() / kDegree) * kDegree
                                : bevel->GetBaseCurveAngle(r, p.GetBaseAngle() / kDegree) * kDegree;
            }
            tilt = limit(p, tilt - mTiltReduction);
            // A computed tilt of 4 degrees with a reduction of 6 and no offset ends at 0, not at
            // -2.
            p.SetTilt(std::max(tilt, 0.0));
        }
    } else {
        return;
    }
    SmoothField(shape, kTiltSmoothingPasses, &NPoint::GetTilt, &NPoint::SetTilt);
}

// Finds how far a groove tilt must be turned back for the tool to have room, by raising the
// reduction in small steps. The result lies between 0 and the point's tilt; it is 0 for other
// phase types, when a needed part is absent, or when the tilt is not positive.
double NCyclePhase::GetGrooveTiltReduction(const NPoint& point) const {
    const bool grooving = mType == NPhaseType::kGrooving || mType == NPhaseType::kPartialGrooving;
    const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing);
    const NBevel* bevel = Bevel();
    const NLens* lens = FinishedLens();
    if (!grooving || finishing == nullptr || bevel == nullptr || mTool == nullptr ||
        lens == nullptr || lens->GetEdge() == nullptr) {
        return 0.0;
    }
    const double t = point.GetTilt();
    const double r = point.GetBaseRadius();
    const double a = point.GetBaseAngle();
    const double zApex = bevel->GetApexZ(r, a);
    const double zFront = bevel->GetFrontZ(r, a);
    const double zBack = bevel->GetBackZ(r, a);
    const double s = std::sin(finishing->GetTiltAtAngle(point.GetAngle()));
    // Room left beside the shaft: tool radius less shaft radius less groove depth, plus the
    // sideways shift that the finishing tilt gives the edge between front and back.
    const double w = mTool->GetToolDiameter() / 2.0 - mTool->GetSmallShaftDiameter() / 2.0 -
                     lens->GetEdge()->GetGrooveDepth() + s * (zBack - zFront);
    double reduction = 0.0;
    // With a tilt of 12 degrees, 3 between apex and back, and w = 0.5, the sine must fall to
    // 0.167, about 9.59 degrees, so the loop stops at a reduction of 2.45. The first condition
    // ends the search once the tilt is used up.
    while (reduction < t && std::sin(t - reduction) * (zBack - zApex) > w) {
        reduction += kGrooveReductionStep;
    }
    if (reduction > 0.0) {
        // Adds a degree of margin, making 3.45 in that example, but never takes away more than the
        // whole tilt.
        reduction = std::min(reduction + kDegree, t);
    }
    return reduction;
}

// The shapes of a phase: where the lens edge is (current shape) and where the phase takes it
// (target shape), the shapes of the safety bevels, and the tool-centre paths around them.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NCyclePhase.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace {

constexpr double kDegree = kPi / 180.0;
// The resampling step of a tool-centre path: 0.9 degrees, 400 points a turn.
constexpr double kResampleStep = kPi / 200.0;
constexpr int kResampleCount = 400;
constexpr double kFiveDegrees = 0.0872664625997164739;

bool IsType(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

void NCyclePhase::PrepareTargetShape() {
    NShape source;
    const int32_t base = GetBaseType();
    if (base == NPhaseType::kGrooving || base == NPhaseType::kPartialGrooving) {
        GetFinishingReferenceShape(source);
    } else if (mFinalShape != nullptr) {
        source = *mFinalShape;
    }
    if (mCutOffset == 0.0) {
        mTargetShape = source;
        return;
    }
    const bool open = mType == NPhaseType::kSegmentedShelving;
    OffsetShape(source, mTargetShape, mCutOffset, open, mCorners);
    NShape smoothed = source;
    for (int pass = 0; pass < 20 && mCorners.size() > 16; ++pass) {
        SmoothRadiiOpen(smoothed, open);
        OffsetShape(smoothed, mTargetShape, mCutOffset, open, mCorners);
    }
    InsertCornerArcs(mTargetShape, mCorners);
    CountPathCrossings(mTargetShape);
    RemoveMarkedPoints(mTargetShape);
}

void NCyclePhase::TakeCurrentShape() {
    if (mPreviousPhase != nullptr) {
        mPreviousPhase->GetFinishedShape(mCurrentShape);
    }
}

void NCyclePhase::PrepareShapes() {
    PrepareTargetShape();
    TakeCurrentShape();
}

const NShape* NCyclePhase::GetReferenceFinalShape() const {
    if (mType == NPhaseType::kShelving || mType == NPhaseType::kSegmentedShelving) {
        return mPreviousPhase != nullptr ? mPreviousPhase->GetReferenceFinalShape() : nullptr;
    }
    return mFinalShape;
}

void NCyclePhase::PrepareShelfShapes() {
    if (mPreviousPhase != nullptr) {
        if (const NShape* reference = mPreviousPhase->GetReferenceFinalShape()) {
            mCurrentShape = *reference;
        }
    }
    PrepareTargetShape();
}

void NCyclePhase::BuildBackSafetyBevelShapes() {
    const NCyclePhase* reference = FindFinishingReferencePhase();
    NShape items;
    GetFinishingReferenceShape(items);
    double e = 0.0;
    if (reference != nullptr && reference->mBevelFlag) {
        e = GetBevelRadiusDifference(1);
        NShape mitred;
        OffsetShapeMitred(items, mitred, -e);
        items = std::move(mitred);
    }
    mCurrentShape = items;
    ProjectBackBevelEdge(items, e);
    RemoveShapeLoops(items);
    OffsetBackSafetyBevelShape(items, mTargetShape);
    RemoveShapeLoops(mTargetShape);
}

void NCyclePhase::BuildFrontSafetyBevelShapes() {
    const NCyclePhase* reference = FindFinishingReferencePhase();
    const double e =
        reference != nullptr && reference->mBevelFlag ? GetBevelRadiusDifference(0) : 0.0;
    NShape referenceShape;
    GetFinishingReferenceShape(referenceShape);
    NShape items;
    OffsetShapeMitred(referenceShape, items, -e);
    mTargetShape.clear();
    if (e > 0.0) {
        ProjectFrontBevelEdge(items, e);
    }
    mCurrentShape = items;
    if (mTool != nullptr && mTool->GetType() == NToolType::SafetyBevel) {
        OffsetFrontSafetyBevelShape(items, mTargetShape);
        RemoveShapeLoops(mTargetShape);
        return;
    }
    const NBevel* bevel = Bevel();
    for (const NPoint& p : items) {
        const double b = bevel != nullptr
                             ? bevel->GetBaseCurveAngle(p.GetRadius(), p.GetAngle() / kDegree)
                             : 0.0;
        const double t =
            reference != nullptr ? reference->GetTiltAtAngle(p.GetAngle()) / kDegree : 0.0;
        const NTriangle tri = SolveFrontBevelTriangle(30.0, t, b);
        NPoint q = p;
        q.SetPolar(p.GetRadius() - std::sin(t * kDegree) * tri.out, p.GetAngle());
        mTargetShape.push_back(q);
    }
}

NCyclePhase::NTriangle NCyclePhase::SolveBackBevelTriangle(double tilt, double bevelAngle) const {
    NTriangle t;
    t.s = mTool != nullptr ? mTool->GetSafetyBevelBackDepth() : 0.0;
    t.r = 90.0 - bevelAngle + tilt;
    t.q = (mTool != nullptr ? mTool->GetSafetyBevelAngle() : 0.0) - tilt;
    t.p = 180.0 - t.q - t.r;
    const double sinR = std::sin(t.r * kDegree);
    if (sinR != 0.0) {
        t.out2 = std::sin(t.q * kDegree) * t.s / sinR;
        t.out = std::sin(t.p * kDegree) * t.s / sinR;
    }
    return t;
}

NCyclePhase::NTriangle NCyclePhase::SolveFrontBevelTriangle(double angle, double tilt,
                                                            double bevelAngle) const {
    NTriangle t;
    t.s = mTool != nullptr ? mTool->GetSafetyBevelFrontDepth() : 0.0;
    t.p = 90.0 - angle - bevelAngle;
    t.q = angle + tilt;
    t.r = 180.0 - (t.p + t.q);
    const double sinR = std::sin(t.r * kDegree);
    if (sinR != 0.0) {
        t.out2 = std::sin(t.q * kDegree) * t.s / sinR;
        t.out = std::sin(t.p * kDegree) * t.s / sinR;
    }
    return t;
}

namespace {

// The safety-bevel offsets of the two sides differ only in their triangle.
template <typename Triangle>
void OffsetSafetyBevelShape(const NCyclePhase& phase, const NBevel* bevel, const NShape& shape,
                            NShape& out, Triangle triangle) {
    out.clear();
    const NCyclePhase* reference = phase.FindFinishingReferencePhase();
    const size_t n = shape.size();
    for (size_t i = 0; i < n; ++i) {
        const NPoint& p = shape[i];
        const NTurn turn = TurnAt(shape, i);
        const double b = bevel != nullptr
                             ? bevel->GetBaseCurveAngle(p.GetRadius(), p.GetAngle() / kDegree)
                             : 0.0;
        const double t =
            reference != nullptr ? reference->GetTiltAtAngle(p.GetAngle()) / kDegree : 0.0;
        const double c = AngleBetween(turn.bisector, p.GetAngle());
        const NCyclePhase::NTriangle tri = triangle(std::cos(c) * t, b);
        const double h = std::cos(b * kDegree) * tri.out2;
        double move = -h;
        const double half = std::sin(turn.sweep / 2.0);
        if (n > 1 && std::fabs(half) > 0.1) {
            move /= half;
        }
        NPoint q;
        q.SetXY(p.GetX() + move * std::cos(turn.bisector),
                p.GetY() + move * std::sin(turn.bisector));
        out.push_back(q);
    }
}

}  // namespace

void NCyclePhase::OffsetBackSafetyBevelShape(const NShape& shape, NShape& out) {
    OffsetSafetyBevelShape(*this, Bevel(), shape, out, [this](double tilt, double b) {
        return SolveBackBevelTriangle(tilt, b);
    });
}

void NCyclePhase::OffsetFrontSafetyBevelShape(const NShape& shape, NShape& out) {
    const double angle = mTool != nullptr ? mTool->GetFrontSafetyBevelAngle() : 0.0;
    OffsetSafetyBevelShape(*this, Bevel(), shape, out, [this, angle](double tilt, double b) {
        return SolveFrontBevelTriangle(angle, tilt, b);
    });
}

namespace {

// Moves each point of the edge along the tilted tool axis onto the probed surface of one side.
// A point whose line meets no probed surface keeps its place.
void ProjectBevelEdge(const NCyclePhase& phase, const NLens* lens, const NBevel* bevel,
                      NShape& shape, double offset, bool back) {
    const NCyclePhase* reference = phase.FindFinishingReferencePhase();
    if (reference == nullptr || lens == nullptr || bevel == nullptr) {
        return;
    }
    constexpr double kLength = 50.0;
    for (NPoint& p : shape) {
        const double rho = p.GetRadius();
        const double a = p.GetAngle();
        const double t = reference->GetTiltAtAngle(a);
        const double z = offset > 0.0 ? bevel->GetApexHeight(rho, a) : bevel->GetFrontZ(rho, a);
        const double sign = back ? -1.0 : 1.0;
        const NPoint3D from(p.GetX(), p.GetY(), z);
        const NPoint3D to(p.GetX() + sign * std::cos(a) * std::sin(t) * kLength,
                          p.GetY() + sign * std::sin(a) * std::sin(t) * kLength,
                          z - sign * std::cos(t) * kLength);
        NPoint3D hit;
        const bool found = back ? lens->IntersectProbedBack(from, to, hit)
                                : lens->IntersectProbedFront(from, to, hit);
        if (found) {
            p.SetXY(hit.GetX(), hit.GetY());
        }
    }
}

}  // namespace

void NCyclePhase::ProjectBackBevelEdge(NShape& shape, double offset) {
    if (mType != NPhaseType::kBackSafetyBevel && mType != NPhaseType::kPartialBackSafetyBevel) {
        return;
    }
    ProjectBevelEdge(*this, FinishedLens(), Bevel(), shape, offset, true);
}

void NCyclePhase::ProjectFrontBevelEdge(NShape& shape, double offset) {
    if (mType != NPhaseType::kFrontSafetyBevel && mType != NPhaseType::kPartialFrontSafetyBevel) {
        return;
    }
    ProjectBevelEdge(*this, FinishedLens(), Bevel(), shape, offset, false);
}

namespace {

// radius - sign x sin(tilt of the finishing phase) x (height difference) on every point.
void ShiftRadiiByTilt(NShape& shape, const NCyclePhase& finishing, const NBevel& bevel,
                      double (*height)(const NBevel&, double, double), double sign) {
    for (NPoint& p : shape) {
        const double h = height(bevel, p.GetRadius(), p.GetAngle());
        const double t = finishing.GetTiltAtAngle(p.GetAngle());
        p.SetPolar(p.GetRadius() - sign * std::sin(t) * h, p.GetAngle());
    }
}

double ApexAboveFront(const NBevel& b, double r, double a) {
    return b.GetApexZ(r, a) - b.GetFrontZ(r, a);
}

double BackBelowFront(const NBevel& b, double r, double a) {
    return b.GetBackZ(r, a) - b.GetFrontZ(r, a);
}

}  // namespace

void NCyclePhase::ApplyGrooveTiltToRadii() {
    const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing);
    const NBevel* bevel = Bevel();
    if (finishing == nullptr || bevel == nullptr) {
        return;
    }
    ShiftRadiiByTilt(mTargetShape, *finishing, *bevel, ApexAboveFront, 1.0);
    ShiftRadiiByTilt(mCurrentShape, *finishing, *bevel, ApexAboveFront, 1.0);
}

void NCyclePhase::ApplyFinishingTiltToRadii() {
    const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing);
    const NBevel* bevel = Bevel();
    if (finishing == nullptr || bevel == nullptr) {
        return;
    }
    if (IsType(mType, {NPhaseType::kGrooving, NPhaseType::kPartialGrooving})) {
        ApplyGrooveTiltToRadii();
    } else if (IsType(mType, {NPhaseType::kBackSafetyBevel, NPhaseType::kPartialBackSafetyBevel})) {
        ShiftRadiiByTilt(mCurrentShape, *finishing, *bevel, BackBelowFront, 1.0);
    } else if (IsType(mType,
                      {NPhaseType::kFrontSafetyBevel, NPhaseType::kPartialFrontSafetyBevel}) &&
               mBevelFlag) {
        ShiftRadiiByTilt(mTargetShape, *finishing, *bevel, ApexAboveFront, -1.0);
    }
}

void NCyclePhase::BuildToolCentrePath(NShape& out, const NShape& shape) {
    const bool segmented = mType == NPhaseType::kSegmentedShelving;
    out.clear();
    OffsetShape(shape, out, mBladeRadius, segmented, mCorners);
    if (segmented && !out.empty()) {
        for (const NPoint* end : {&out.front(), &out.back()}) {
            auto it = std::find_if(mCorners.begin(), mCorners.end(), [&](const CornerStruct& c) {
                return c.offsetPoint.EqualsXY(*end);
            });
            if (it != mCorners.end()) {
                mCorners.erase(it);
            }
        }
    }
    InsertCornerArcs(out, mCorners);
    MarkPointsNearShape(out, shape, mBladeRadius);
    KeepPointsOutsideShape(out, shape, mBladeRadius);

    const bool isFinalPath =
        !shape.empty() && !mTargetShape.empty() && shape.front().EqualsXY(mTargetShape.front());
    if (isFinalPath) {
        bool backwardStep = false;
        for (size_t i = 0; i + 1 < mTargetShape.size() && !backwardStep; ++i) {
            const double drop = mTargetShape[i].GetAngle() - mTargetShape[i + 1].GetAngle();
            backwardStep = drop > 0.0 && drop < kPi;
        }
        mAlternativeFinalPath = backwardStep ? out : NShape();
    }

    bool resample = true;
    if (mType == NPhaseType::kFinishing &&
        (mCycleParams == nullptr || mCycleParams->GetFinishSmoothing() == 0)) {
        resample = false;
    }
    if (segmented && out.size() >= 2 &&
        std::hypot(out.front().GetX() - out.back().GetX(), out.front().GetY() - out.back().GetY()) <
            3.5 * mBladeRadius) {
        resample = false;
    }
    if (resample && !out.empty()) {
        const NShape copy = out;
        out.clear();
        // An angle that no segment of the path spans has no tool-centre point: it is left out
        // rather than put at the lens centre.
        auto append = [&](double a) {
            double baseRadius = 0.0, baseAngle = 0.0;
            const double r = GetOuterRadiusAtAngle(copy, a, segmented, &baseRadius, &baseAngle);
            if (r <= 0.0) {
                return;
            }
            NPoint p;
            p.SetPolar(r, a);
            p.SetBasePolar(baseRadius, baseAngle);
            out.push_back(p);
        };
        const bool closed = !segmented || AngleBetween(copy.front().GetAngle(),
                                                       copy.back().GetAngle()) <= kFiveDegrees;
        if (closed) {
            for (int k = 0; k < kResampleCount; ++k) {
                append(k * kResampleStep);
            }
        } else {
            const double end = copy.back().GetAngle();
            double a = copy.front().GetAngle();
            for (int guard = 0; guard < 2 * kResampleCount && AngleBetween(end, a) >= kResampleStep;
                 ++guard) {
                append(a);
                a += kResampleStep;
            }
        }
    }
    for (NShape* path : {&out, &mAlternativeFinalPath}) {
        for (NPoint& p : *path) {
            p.SetFinalPolar(p.GetBaseRadius(), p.GetBaseAngle());
        }
    }
    if (IsType(mType, {13, 14, 18, 19, 20, 21, 22, 23, 25})) {
        MarkCorners(out, true);
    }
    if (mCutOffset == 0.0 && mAlternativeFinalPath.empty()) {
        for (int pass = 0; pass < (segmented ? 2 : 10); ++pass) {
            if (segmented) {
                SmoothRadiiOpen(out, true);
            } else {
                SmoothRadiiSavitzkyGolay(out);
            }
        }
    }
    if (segmented || mCutOffset != 0.0 || !isFinalPath) {
        return;
    }
    double a = 0.0, b = 0.0, perimeter = 0.0, a2 = 0.0, b2 = 0.0, perimeter2 = 0.0;
    ShapeExtents(shape, a, b, perimeter);
    for (int iteration = 0; iteration < 11; ++iteration) {
        NShape cut;
        if (out.empty() || mBladeRadius == 0.0) {
            cut = mTargetShape;
        } else {
            OffsetShape(out, cut, -mBladeRadius, false, mCorners);
        }
        ShapeExtents(cut, a2, b2, perimeter2);
        if (std::fabs(perimeter - perimeter2) <= 0.0005 || a2 == 0.0) {
            break;
        }
        const double scale = ((perimeter - perimeter2) / kTwoPi + a2) / a2;
        for (NPoint& p : out) {
            p.SetPolar(p.GetRadius() * scale, p.GetAngle());
        }
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Original Shape:  A=%0.3f, B=%0.3f, C=%0.3f", a, b,
                perimeter);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Smoothed Shape:  A=%0.3f, B=%0.3f, C=%0.3f", a2, b2,
                perimeter2);
}

void NCyclePhase::BuildFinalPath() {
    MarkCorners(mTargetShape, false);
    BuildToolCentrePath(mFinalPath, mTargetShape);
}

void NCyclePhase::BuildStartPath() {
    BuildToolCentrePath(mStartPath, mCurrentShape);
}

void NCyclePhase::GetFinishedShape(NShape& out) {
    if (!mFinalPath.empty() && mBladeRadius != 0.0) {
        OffsetShape(mFinalPath, out, -mBladeRadius, mType == NPhaseType::kSegmentedShelving,
                    mCorners);
    } else {
        out = mTargetShape;
    }
}

void NCyclePhase::BuildCutShapeFromPath(NShape& out, const NShape& path, size_t first,
                                        size_t last) {
    out.clear();
    last = std::min(last, path.size());
    if (first >= last) {
        return;
    }
    const NShape items(path.begin() + static_cast<long>(first),
                       path.begin() + static_cast<long>(last));
    OffsetShape(items, out, -mBladeRadius, mType == NPhaseType::kSegmentedShelving, mCorners);
    if (out.empty()) {
        return;
    }
    size_t moved = 0;
    while (out.front().IsCorner() && moved < out.size()) {
        std::rotate(out.rbegin(), out.rbegin() + 1, out.rend());
        ++moved;
    }
    if (moved > 0) {
        std::rotate(out.rbegin(), out.rbegin() + 1, out.rend());
    }
    RemoveShapeLoops(out);
    size_t start = 0;
    double smallest = kTwoPi;
    for (size_t i = 0; i < out.size(); ++i) {
        double a = out[i].GetAngle();
        while (a < 0.0) {
            a += kTwoPi;
        }
        while (a > kTwoPi) {
            a -= kTwoPi;
        }
        if (a < smallest) {
            smallest = a;
            start = i;
        }
    }
    std::rotate(out.begin(), out.begin() + static_cast<long>(start), out.end());
}

void NCyclePhase::ExtractClosedLoop(NShape& out, const NShape& path) {
    out.clear();
    for (size_t i = 0; i < path.size(); ++i) {
        for (size_t j = i + 1; j < path.size(); ++j) {
            if (path[i].EqualsXY(path[j])) {
                BuildCutShapeFromPath(out, path, i, j);
                return;
            }
        }
    }
}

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
#include "src/phases/NPhaseConstants.h"
#include "src/phases/NPhaseGeometry.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace {

// Linear search, meant for the short type lists in this file; an empty list answers false.
bool IsType(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

constexpr auto kApexAboveFront = NPhaseGeometry::NBevelHeight::kApexAboveFront;
constexpr auto kBackBelowFront = NPhaseGeometry::NBevelHeight::kBackBelowFront;

// The returned function holds a reference to the phase, not a copy, so it must not outlive it. The
// callers here use it within a single call.
NPhaseGeometry::NTiltAt TiltOf(const NCyclePhase& phase) {
    return [&phase](double angle) { return phase.GetTiltAtAngle(angle); };
}

}  // namespace

// Sets mTargetShape from a source outline: grooving kinds take the finishing reference shape,
// other kinds a copy of mFinalShape. With neither, the source stays empty. A cut offset of 0
// passes the source on unchanged and leaves mCorners untouched.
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
    // While the offset yields more than 16 corners, the source is smoothed a little more and
    // offset again, at most 20 times. The smoothing builds up in the copy, but each offset starts
    // from that copy and not from the last result, so the cut offset is applied once and not once
    // per pass.
    NShape smoothed = source;
    for (int pass = 0; pass < 20 && mCorners.size() > 16; ++pass) {
        SmoothRadiiOpen(smoothed, open);
        OffsetShape(smoothed, mTargetShape, mCutOffset, open, mCorners);
    }
    // The arcs go in before the crossings are counted, so the count sees the complete path. Points
    // are removed last, when the marks are set.
    InsertCornerArcs(mTargetShape, mCorners);
    CountPathCrossings(mTargetShape);
    RemoveMarkedPoints(mTargetShape);
}

// Links the phases: the edge the previous phase leaves is the edge this one starts from. Without a
// previous phase mCurrentShape keeps what it held.
void NCyclePhase::TakeCurrentShape() {
    if (mPreviousPhase != nullptr) {
        mPreviousPhase->GetFinishedShape(mCurrentShape);
    }
}

void NCyclePhase::PrepareShapes() {
    PrepareTargetShape();
    TakeCurrentShape();
}

// Shelving phases pass the question back along the chain until a phase of another kind answers
// with its own mFinalShape. For finishing, shelving, shelving, the last one gets the outline of
// the finishing phase. The answer is null when the chain ends first or that phase has no shape;
// the pointer stays owned elsewhere.
const NShape* NCyclePhase::GetReferenceFinalShape() const {
    if (mType == NPhaseType::kShelving || mType == NPhaseType::kSegmentedShelving) {
        return mPreviousPhase != nullptr ? mPreviousPhase->GetReferenceFinalShape() : nullptr;
    }
    return mFinalShape;
}

// Unlike PrepareShapes, this starts from the reference outline of the phases before and not from
// the shape the previous phase finished. Without a reference mCurrentShape is left as it was.
void NCyclePhase::PrepareShelfShapes() {
    if (mPreviousPhase != nullptr) {
        if (const NShape* reference = mPreviousPhase->GetReferenceFinalShape()) {
            mCurrentShape = *reference;
        }
    }
    PrepareTargetShape();
}

// Works from the finishing outline. If the reference phase cut a bevel, the outline is first moved
// inwards by the radius difference e of index 1; otherwise e stays 0 and the outline is used as it
// is.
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
    // The current shape is taken before the projection, so it holds the unprojected edge, while
    // the target is built from the projected one. Moving this line down would change the start
    // path.
    mCurrentShape = items;
    ProjectBackBevelEdge(items, e);
    // Loops are removed twice: once so that the offset does not start from a crossed outline, and
    // once for those the offset itself creates.
    RemoveShapeLoops(items);
    OffsetBackSafetyBevelShape(items, mTargetShape);
    RemoveShapeLoops(mTargetShape);
}

// Front counterpart of BuildBackSafetyBevelShapes, with the radius difference of index 0. Here the
// current shape is taken after the projection, and the target depends on whether the tool is a
// safety bevel tool.
void NCyclePhase::BuildFrontSafetyBevelShapes() {
    const NCyclePhase* reference = FindFinishingReferencePhase();
    const double e =
        reference != nullptr && reference->mBevelFlag ? GetBevelRadiusDifference(0) : 0.0;
    NShape referenceShape;
    GetFinishingReferenceShape(referenceShape);
    NShape items;
    OffsetShapeMitred(referenceShape, items, -e);
    // The loop at the end appends its points, so the target must be empty before it.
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
    // For other tools each point keeps its angle and moves inwards by sin(tilt) times the
    // triangle's out value. With a tilt of 10 degrees and out = 0.5 the radius falls by about
    // 0.087; with no tilt, or no reference phase, it stays the same. Angles are radians in the
    // points and degrees in the triangle, hence the divisions by kDegree.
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

// Without a tool, depth and angle go in as 0.
NCyclePhase::NTriangle NCyclePhase::SolveBackBevelTriangle(double tilt, double bevelAngle) const {
    return NPhaseGeometry::SolveBackBevelTriangle(
        mTool != nullptr ? mTool->GetSafetyBevelBackDepth() : 0.0,
        mTool != nullptr ? mTool->GetSafetyBevelAngle() : 0.0, tilt, bevelAngle);
}

// The bevel angle is a parameter because the callers differ: OffsetFrontSafetyBevelShape passes
// the tool's angle, BuildFrontSafetyBevelShapes a fixed 30 degrees.
NCyclePhase::NTriangle NCyclePhase::SolveFrontBevelTriangle(double angle, double tilt,
                                                            double bevelAngle) const {
    return NPhaseGeometry::SolveFrontBevelTriangle(
        mTool != nullptr ? mTool->GetSafetyBevelFrontDepth() : 0.0, angle, tilt, bevelAngle);
}

// Answers an empty function when there is no finishing reference, so test it before calling it, as
// ProjectFinishedEdge does. Otherwise it holds a plain pointer to the reference phase, which has
// to live as long as the function is used.
NPhaseGeometry::NTiltAt NCyclePhase::ReferenceTilt() const {
    const NCyclePhase* reference = FindFinishingReferencePhase();
    if (reference == nullptr) {
        return nullptr;
    }
    return [reference](double angle) { return reference->GetTiltAtAngle(angle); };
}

void NCyclePhase::OffsetBackSafetyBevelShape(const NShape& shape, NShape& out) {
    NPhaseGeometry::OffsetSafetyBevelShape(
        shape, Bevel(), ReferenceTilt(),
        [this](double tilt, double b) { return SolveBackBevelTriangle(tilt, b); }, out);
}

void NCyclePhase::OffsetFrontSafetyBevelShape(const NShape& shape, NShape& out) {
    const double angle = mTool != nullptr ? mTool->GetFrontSafetyBevelAngle() : 0.0;
    NPhaseGeometry::OffsetSafetyBevelShape(
        shape, Bevel(), ReferenceTilt(),
        [this, angle](double tilt, double b) { return SolveFrontBevelTriangle(angle, tilt, b); },
        out);
}

// For types other than the two back safety bevel kinds the shape stays unprojected;
// ProjectFrontBevelEdge has the same guard for the front kinds.
void NCyclePhase::ProjectBackBevelEdge(NShape& shape, double offset) {
    if (mType != NPhaseType::kBackSafetyBevel && mType != NPhaseType::kPartialBackSafetyBevel) {
        return;
    }
    ProjectFinishedEdge(shape, offset, true);
}

void NCyclePhase::ProjectFrontBevelEdge(NShape& shape, double offset) {
    if (mType != NPhaseType::kFrontSafetyBevel && mType != NPhaseType::kPartialFrontSafetyBevel) {
        return;
    }
    ProjectFinishedEdge(shape, offset, false);
}

// Changes the shape in place. The projection needs lens, bevel and tilt together; if one is
// missing, the shape is left as it came in.
void NCyclePhase::ProjectFinishedEdge(NShape& shape, double offset, bool back) {
    const NLens* lens = FinishedLens();
    const NBevel* bevel = Bevel();
    const NPhaseGeometry::NTiltAt tiltAt = ReferenceTilt();
    if (!tiltAt || lens == nullptr || bevel == nullptr) {
        return;
    }
    NPhaseGeometry::ProjectBevelEdge(*lens, *bevel, tiltAt, shape, offset, back);
}

// Target and current shape get the same shift, so the groove's start and end stay in step.
void NCyclePhase::ApplyGrooveTiltToRadii() {
    const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing);
    const NBevel* bevel = Bevel();
    if (finishing == nullptr || bevel == nullptr) {
        return;
    }
    NPhaseGeometry::ShiftRadiiByTilt(mTargetShape, TiltOf(*finishing), *bevel, kApexAboveFront,
                                     1.0);
    NPhaseGeometry::ShiftRadiiByTilt(mCurrentShape, TiltOf(*finishing), *bevel, kApexAboveFront,
                                     1.0);
}

// Run this after the shapes are built, since building assigns them anew and would discard the
// shift. Grooving shifts both shapes, the back bevel kinds just the current shape, measured at the
// back, and the front bevel kinds just the target, with the opposite sign and only when mBevelFlag
// is set.
void NCyclePhase::ApplyFinishingTiltToRadii() {
    const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing);
    const NBevel* bevel = Bevel();
    if (finishing == nullptr || bevel == nullptr) {
        return;
    }
    if (IsType(mType, {NPhaseType::kGrooving, NPhaseType::kPartialGrooving})) {
        ApplyGrooveTiltToRadii();
    } else if (IsType(mType, {NPhaseType::kBackSafetyBevel, NPhaseType::kPartialBackSafetyBevel})) {
        NPhaseGeometry::ShiftRadiiByTilt(mCurrentShape, TiltOf(*finishing), *bevel, kBackBelowFront,
                                         1.0);
    } else if (IsType(mType,
                      {NPhaseType::kFrontSafetyBevel, NPhaseType::kPartialFrontSafetyBevel}) &&
               mBevelFlag) {
        NPhaseGeometry::ShiftRadiiByTilt(mTargetShape, TiltOf(*finishing), *bevel, kApexAboveFront,
                                         -1.0);
    }
}

// Turns a lens outline into the path of the tool centre: offset by the blade radius, round the
// corners, drop points too close to the lens, then resample and smooth. Both the start and the
// final path come through here and use the same mCorners.
void NCyclePhase::BuildToolCentrePath(NShape& out, const NShape& shape) {
    const bool segmented = mType == NPhaseType::kSegmentedShelving;
    out.clear();
    OffsetShape(shape, out, mBladeRadius, segmented, mCorners);
    if (segmented && !out.empty()) {
        // The two ends of an open path are not corners to travel round, so their records go before
        // InsertCornerArcs could add arcs there.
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

    // Only the first points are compared, not the whole outlines.
    const bool isFinalPath =
        !shape.empty() && !mTargetShape.empty() && shape.front().EqualsXY(mTargetShape.front());
    if (isFinalPath) {
        bool backwardStep = false;
        for (size_t i = 0; i + 1 < mTargetShape.size() && !backwardStep; ++i) {
            // A step back is a fall in angle of less than half a turn. From 10 to 9 degrees
            // counts; from 359 to 0 degrees is a fall of 359 degrees, the normal wrap, and does
            // not.
            const double drop = mTargetShape[i].GetAngle() - mTargetShape[i + 1].GetAngle();
            backwardStep = drop > 0.0 && drop < kPi;
        }
        // Keeps the path as it is before resampling and smoothing, for outlines that run backwards
        // somewhere. Calls for another shape leave the member alone, yet the smoothing test below
        // reads it, so the order of the calls matters.
        mAlternativeFinalPath = backwardStep ? out : NShape();
    }

    bool resample = true;
    if (mType == NPhaseType::kFinishing &&
        (mCycleParams == nullptr || mCycleParams->GetFinishSmoothing() == 0)) {
        resample = false;
    }
    // An open path whose ends lie closer than 3.5 blade radii keeps its points; with a blade
    // radius of 10 that is a gap below 35.
    if (segmented && out.size() >= 2 &&
        std::hypot(out.front().GetX() - out.back().GetX(), out.front().GetY() - out.back().GetY()) <
            3.5 * mBladeRadius) {
        resample = false;
    }
    if (resample) {
        NPhaseGeometry::ResamplePath(out, segmented);
    }
    // The alternative path needs its final values too, because WriteFinalToolPath may write it in
    // place of mFinalPath.
    for (NShape* path : {&out, &mAlternativeFinalPath}) {
        for (NPoint& p : *path) {
            p.SetFinalPolar(p.GetBaseRadius(), p.GetBaseAngle());
        }
    }
    if (IsType(mType, {13, 14, 18, 19, 20, 21, 22, 23, 25})) {
        MarkCorners(out, true);
    }
    // Smoothing would blur a path with a cut offset or with backward steps, so both are left out.
    // Open paths get 2 passes, closed ones 10.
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
    // Smoothing can change the size of the lens, so a closed final path without cut offset is
    // fitted to the target's perimeter; the log shows both sets of measures.
    const auto [wanted, got] =
        NPhaseGeometry::FitPathToPerimeter(out, shape, mTargetShape, mBladeRadius, mCorners);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Original Shape:  A=%0.3f, B=%0.3f, C=%0.3f",
                wanted.width, wanted.height, wanted.perimeter);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Smoothed Shape:  A=%0.3f, B=%0.3f, C=%0.3f", got.width,
                got.height, got.perimeter);
}

void NCyclePhase::BuildFinalPath() {
    MarkCorners(mTargetShape, false);
    BuildToolCentrePath(mFinalPath, mTargetShape);
}

void NCyclePhase::BuildStartPath() {
    BuildToolCentrePath(mStartPath, mCurrentShape);
}

// Goes back from tool centre to lens edge by the negative blade radius: a circular path of radius
// 40 with a blade radius of 10 gives an edge of radius 30. Before BuildFinalPath has run, or with
// a blade radius of 0, the target shape stands in. The next phase reads this in TakeCurrentShape.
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
    NPhaseGeometry::CutShapeFromPath(out, path, first, last, mBladeRadius,
                                     mType == NPhaseType::kSegmentedShelving, mCorners);
}

void NCyclePhase::ExtractClosedLoop(NShape& out, const NShape& path) {
    NPhaseGeometry::CutShapeOfClosedLoop(out, path, mBladeRadius,
                                         mType == NPhaseType::kSegmentedShelving, mCorners);
}

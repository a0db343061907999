/*
 * Builds the shelving path from an outer and an inner path: an optional start section, a spiral
 * inward, one revolution on the inner path and an optional end section. The sections share one
 * running angle, each going on where the one before stopped, so their order matters and Begin must
 * set the angle and the lookups before Make runs. The two-phase variant spirals to an intermediate
 * path outside the inner one, goes round once there and then once on the inner path. The
 * processors at the end hand this geometry to the chain.
 */
#include "src/toolpath/NShelvingSpiral.h"

#include <algorithm>
#include <cmath>

#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NSpiralPath.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

namespace {

// Called while the constructors' arguments are evaluated, so null parameters end in an exception
// before the geometry takes a reference to them.
const NSpiralParameters& RequireShelvingParams(const NSpiralParameters* params) {
    if (params == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The shelving spiral has no phase parameters");
    }
    return *params;
}

}  // namespace

NShelvingSpiralPath::NShelvingSpiralPath(const NSpiralParameters& params)
    : mParams(params), mRevolutions(params.GetPassCount()) {}

int64_t NShelvingSpiralPath::PointsFor(double revolutions) {
    // The fraction of a step is dropped, so a revolution can end just short of its starting angle.
    return static_cast<int64_t>(revolutions * kTwoPi / kStep);
}

void NShelvingSpiralPath::Begin(std::vector<NPoint5D> outerPath, std::vector<NPoint5D> innerPath) {
    if (outerPath.size() < 2 || innerPath.size() < 2) {
        throw NToolPathException(NToolPathError::kEmptyOutline,
                                 "The shelving spiral needs two paths of two points or more");
    }
    mOuter = NPathLookup(std::move(outerPath));
    mInner = NPathLookup(std::move(innerPath));
    const double entry = mParams.GetEntryAngle();
    const double start = mParams.GetStartAngle();
    // Backs the start up from the entry angle by the start section, in degrees and kept from going
    // negative: entry 10 with a start angle of 30 gives 340.
    mStartAngle = entry < start ? entry + 360.0 - start : entry - start;
    mAngle = mStartAngle * kPi / 180.0;
    // A negative pass count asks for the number to be worked out from the paths; 0 or more is used
    // as it stands. The limit below applies to both.
    if (mRevolutions < 0) {
        ComputeRevolutions();
    }
    if (mRevolutions > NSpiralPath::kMaxRevolutions) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "The shelving spiral would need too many revolutions");
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Spiral Revolutions: %d", mRevolutions);
}

// The widest gap decides, so the feed holds where the paths are furthest apart: gaps of 5 and 7 mm
// count as 7. Inner points in a direction the outer path lacks are passed over, and an inner path
// that lies outside gives a gap of 0.
void NShelvingSpiralPath::ComputeRevolutions() {
    double gap = 0.0;
    for (const NPoint5D& q : mInner.GetPoints()) {
        const double outer = mOuter.BaseRadiusAt(q.GetAngle().GetRadians());
        if (outer != NPathLookup::kNotFound) {
            gap = std::max(gap, outer - q.GetBaseRadius());
        }
    }
    mRevolutions = NSpiralPath::Revolutions(gap, mParams.GetFeed(), 0.001);
}

// Clockwise means a growing angle. One correction by a full turn is enough because a step is
// smaller than a turn, and it keeps the angle between 0 and 2 pi for the lookups.
void NShelvingSpiralPath::AdvanceAngle() {
    mAngle += mParams.IsClockwise() ? kStep : -kStep;
    if (mAngle > kTwoPi) {
        mAngle -= kTwoPi;
    }
    if (mAngle < 0.0) {
        mAngle += kTwoPi;
    }
}

void NShelvingSpiralPath::Make(std::vector<NPoint5D>& out) {
    if (mParams.GetStartAngle() != 0.0 || mParams.GetStartDistance() != 0.0) {
        AddStartSection(out);
    }
    AddSpiralSection(out);
    AddFinalRevolution(out);
    if (mParams.GetEndAngle() != 0.0 || mParams.GetEndDistance() != 0.0) {
        AddEndSection(out);
    }
}

std::vector<NPoint5D> NShelvingSpiralPath::Build(std::vector<NPoint5D> outerPath,
                                                 std::vector<NPoint5D> innerPath) {
    Begin(std::move(outerPath), std::move(innerPath));
    std::vector<NPoint5D> out;
    Make(out);
    return out;
}

void NShelvingSpiralPath::AddStartSection(std::vector<NPoint5D>& out) {
    // One point per whole degree of the setting, so 20.7 gives 20. Below 1 the loop does not run
    // and the division by n is never reached.
    const auto n = static_cast<int32_t>(mParams.GetStartAngle());
    for (int32_t i = 0; i < n; ++i) {
        // The extra distance shrinks evenly toward the outer path: 5 mm over 10 points runs 5, 4.5
        // and so on to 0.5, and the spiral then starts without it.
        const double extra = mParams.GetStartDistance() * (1.0 - static_cast<double>(i) / n);
        const NPathLookup::NHit inner = mInner.RequireFirstRadiusAt(mAngle);
        const NPathLookup::NHit outer = mOuter.RequireFirstRadiusAt(mAngle);
        NPoint5D point;
        point.Set(outer.radius + extra, Radians(mAngle));
        point.SetBase(outer.baseRadius + extra, Radians(outer.baseAngle));
        point.SetFinal(inner.baseRadius, Radians(mAngle));
        NPointFields::SetFeed(point, mParams.GetStartSpeed());
        out.push_back(point);
        AdvanceAngle();
    }
}

void NShelvingSpiralPath::AddSpiralSection(std::vector<NPoint5D>& out) {
    const int64_t total = PointsFor(mRevolutions);
    for (int64_t k = 0; k < total; ++k) {
        out.push_back(NSpiralPath::MoveTowardStart(
            mOuter, mInner.PointAt(mAngle),
            1.0 - static_cast<double>(k) / static_cast<double>(total)));
        AdvanceAngle();
    }
}

void NShelvingSpiralPath::AddFinalRevolution(std::vector<NPoint5D>& out) {
    const int64_t total = PointsFor(1.0);
    for (int64_t k = 0; k < total; ++k) {
        out.push_back(mInner.PointAt(mAngle));
        AdvanceAngle();
    }
}

void NShelvingSpiralPath::AddEndSection(std::vector<NPoint5D>& out) {
    const auto n = static_cast<int32_t>(mParams.GetEndAngle());
    for (int32_t i = 0; i < n; ++i) {
        // The mirror of the start section: 4 mm over 8 points runs from 0 to 3.5. Only the radius
        // and the base radius move out, while the final point stays as the inner path gives it.
        const double extra = std::min(mParams.GetEndDistance() * i / n, mParams.GetEndDistance());
        NPoint5D point = mInner.PointAt(mAngle);
        point.Set(point.GetRadius() + extra, point.GetAngle());
        point.SetBase(point.GetBaseRadius() + extra, point.GetBaseAngle());
        NPointFields::SetFeed(point, mParams.GetEndSpeed());
        out.push_back(point);
        AdvanceAngle();
    }
}

void NTwoPhaseShelvingSpiralPath::Begin(std::vector<NPoint5D> outerPath,
                                        std::vector<NPoint5D> innerPath) {
    // The intermediate path is made before the base class's Begin, which moves the inner path away
    // and may call ComputeRevolutions, and that needs it.
    std::vector<NPoint5D> intermediate = innerPath;
    for (NPoint5D& p : intermediate) {
        p.Set(p.GetRadius() + mParams.GetFinalShapeBuffer(), p.GetAngle());
    }
    mIntermediate = NPathLookup(std::move(intermediate));
    NShelvingSpiralPath::Begin(std::move(outerPath), std::move(innerPath));
}

void NTwoPhaseShelvingSpiralPath::ComputeRevolutions() {
    const double own = mParams.GetPhaseOneFeed();
    const double feed = own != 0.0 ? own : mParams.GetFeed();
    double gap = 0.0;
    for (const NPoint5D& t : mIntermediate.GetPoints()) {
        // Measured on the radius, not on the base radius as in the base class, because the buffer
        // was added to the radius alone.
        const double outer = mOuter.RadiusAt(t.GetAngle().GetRadians());
        if (outer != NPathLookup::kNotFound) {
            gap = std::max(gap, outer - t.GetRadius());
        }
    }
    mPhaseOneRevolutions = NSpiralPath::Revolutions(gap, feed, 0.001);
    // The extra one is the revolution on the intermediate path; the last one on the inner path is
    // not counted. Three revolutions of phase one give 4.
    mRevolutions = mPhaseOneRevolutions + 1;
    NLog::Write(mTwoPhaseLog, NLogCategory::Tpl, 4, "Phase One Revolutions: %d",
                mPhaseOneRevolutions);
}

// The spiral ends one share short of the intermediate path, and the flagged revolution carries on
// from the same angle at the phase two speed.
void NTwoPhaseShelvingSpiralPath::AddSpiralSection(std::vector<NPoint5D>& out) {
    const int64_t total = PointsFor(mPhaseOneRevolutions);
    for (int64_t k = 0; k < total; ++k) {
        NPoint5D point =
            NSpiralPath::MoveTowardStart(mOuter, mIntermediate.PointAt(mAngle),
                                         1.0 - static_cast<double>(k) / static_cast<double>(total));
        NPointFields::SetFeed(point, mParams.GetPhaseOneSpeed());
        out.push_back(point);
        AdvanceAngle();
    }
    // One revolution on the intermediate path, the first of the final-shape revolutions.
    const int64_t revolution = PointsFor(1.0);
    for (int64_t k = 0; k < revolution; ++k) {
        NPoint5D point = mIntermediate.PointAt(mAngle);
        NPointFields::SetFlag(point, 1);
        NPointFields::SetFeed(point, mParams.GetPhaseTwoSpeed());
        out.push_back(point);
        AdvanceAngle();
    }
}

void NTwoPhaseShelvingSpiralPath::AddFinalRevolution(std::vector<NPoint5D>& out) {
    // The size is noted first so that only the points added here get the flag and the phase two
    // speed; those of phase one keep theirs.
    const size_t first = out.size();
    NShelvingSpiralPath::AddFinalRevolution(out);
    for (size_t k = first; k < out.size(); ++k) {
        NPointFields::SetFlag(out[k], 1);
        NPointFields::SetFeed(out[k], mParams.GetPhaseTwoSpeed());
    }
}

NShelvingSpiral::NShelvingSpiral(NPoint5DTaskProcessor* outerPath, NPoint5DTaskProcessor* innerPath,
                                 const NSpiralParameters* params)
    : NPathSpiralProcessor(outerPath, innerPath, params,
                           std::make_unique<NShelvingSpiralPath>(RequireShelvingParams(params))) {}

NTwoPhaseShelvingSpiral::NTwoPhaseShelvingSpiral(NPoint5DTaskProcessor* outerPath,
                                                 NPoint5DTaskProcessor* innerPath,
                                                 const NSpiralParameters* params)
    : NShelvingSpiral(
          outerPath, innerPath, params,
          std::make_unique<NTwoPhaseShelvingSpiralPath>(RequireShelvingParams(params))) {}

void NTwoPhaseShelvingSpiral::Begin() {
    NShelvingSpiral::Begin();
    // The cast holds because this class's constructor supplies that geometry. The dump comes after
    // the base class's Begin, since the intermediate path has to be built first.
    const auto& geometry = static_cast<const NTwoPhaseShelvingSpiralPath&>(GetGeometry());
    GetDebugDump().Write("", "Transition.csv", TransitionCsv(geometry.GetIntermediatePath()));
}

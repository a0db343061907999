/*
 * Builds the cutting path of a segmented shelf as passes swept to and fro over an angle range, at
 * depths stepped between a start path and a final path. Begin stores both paths as lookups and
 * fixes the pass count; Make then works out the angle range and adds a forward and a backward pass
 * for each step k, moved toward the start path by a share t that shrinks as k grows. Backward
 * passes replay the angles the first forward pass records in mAngles, so the forward one must come
 * first. The two-phase class reuses this loop and cuts to a transition path before the final one.
 */
#include "src/toolpath/NSegmentedSpiral.h"

#include <algorithm>
#include <cmath>

#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NSpiralPath.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

namespace {

// The geometry classes keep the parameters by reference, so the pointer is checked here before the
// constructors dereference it, and the parameters must outlive the geometry.
const NSpiralParameters& RequireSegmentedParams(const NSpiralParameters* params) {
    if (params == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The segmented spiral has no phase parameters");
    }
    return *params;
}

// The largest radial distance from the points of a path out to another path, at least 0.
double LargestStock(const std::vector<NPoint5D>& points, const NPathLookup& outer) {
    double largest = 0.0;
    for (const NPoint5D& p : points) {
        const double r = outer.RadiusAt(p.GetAngle().GetRadians());
        // Angles the outer path does not cover are skipped. Points lying beyond the outer path
        // give a negative distance, which the starting 0 absorbs.
        if (r != NPathLookup::kNotFound) {
            largest = std::max(largest, r - p.GetRadius());
        }
    }
    return largest;
}

// Passes for a depth at a feed; a feed that is not above 0 never gets there.
int32_t PassesFor(double depth, double feed, const char* what) {
    // The negated comparison also refuses a NaN feed, which a test for feed <= 0 would let
    // through.
    if (!(feed > 0.0)) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 std::string("The segmented spiral needs a ") + what + " above 0");
    }
    return NSpiralPath::Revolutions(depth, feed, 0.001);
}

}  // namespace

NSegmentedSpiralPath::NSegmentedSpiralPath(const NSpiralParameters& params) : mParams(params) {
    mForwardFeed = params.GetForwardFeed() != 0.0 ? params.GetForwardFeed() : params.GetFeed();
    mBackwardFeed = params.GetBackwardFeed();
    // Only a positive backward feed deepens a pair of passes: forward 0.3 with backward 0.1 gives
    // 0.4, with backward -0.1 it stays 0.3. NShelfEndsGeometry::AddEnds uses a negative backward
    // feed as an outward shift of the backward passes.
    mPassDepth = mBackwardFeed <= 0.0 ? mForwardFeed : mForwardFeed + mBackwardFeed;
}

void NSegmentedSpiralPath::Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath) {
    if (startPath.size() < 2 || finalPath.size() < 2) {
        throw NToolPathException(NToolPathError::kEmptyOutline,
                                 "The segmented spiral needs two paths of two points or more");
    }
    mStart = NPathLookup(std::move(startPath));
    mFinal = NPathLookup(std::move(finalPath));
    // Virtual, and last because it measures the stock between the two lookups set just above.
    ComputePassCount();
}

void NSegmentedSpiralPath::ComputePassCount() {
    mLargestStock = LargestStock(mFinal.GetPoints(), mStart);
    // A positive Z feed keeps the extra pass. As the count also divides the stock in the formulas
    // for t, one more pass makes each step a little shallower.
    mPassCount = PassesFor(mLargestStock, mPassDepth, "pass depth") + 1;
    if (mParams.GetZFeed() <= 0.0) {
        --mPassCount;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Max Material to remove: %0.2f", mLargestStock);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Shelving Passes: %d", mPassCount);
}

void NSegmentedSpiralPath::ComputeAngleRange() {
    const std::vector<NPoint5D>& f = mFinal.GetPoints();
    mStartAngle = NormalizeRadians(f.front().GetAngle().GetRadians());
    mEndAngle = NormalizeRadians(f.back().GetAngle().GetRadians());
    // A shelf that runs across angle 0 ends below the angle it starts at.
    mSpan = mEndAngle - mStartAngle;
    // From 350 to 10 degrees the difference is -340, which becomes a span of 20.
    if (mSpan < 0.0) {
        mSpan += kTwoPi;
    }
}

template <typename Maker>
void NSegmentedSpiralPath::ForEachAngle(Maker maker) const {
    const double end = mStartAngle + mSpan;
    // The end angle itself is left out, and a span of 0 makes no points. Angles run on past a full
    // turn instead of wrapping: from 350 degrees over a span of 20 they go 350, 351 and so on, up
    // to about 369.
    for (double angle = mStartAngle; end > angle; angle += kStep) {
        maker(angle);
    }
}

void NSegmentedSpiralPath::Make(std::vector<NPoint5D>& out) {
    ComputeAngleRange();
    // Dropped so that a second Make does not replay the angles of an earlier one.
    mAngles.clear();
    // With 5 passes and no backward feed the loop makes k = 1 to 4 at t = 0.8, 0.6, 0.4 and 0.2;
    // the closing pass takes the fifth step, onto the final path itself.
    for (int32_t k = 1; k < mPassCount; ++k) {
        AddForwardPass(k, out);
        AddBackwardPass(k, out);
        // With a negative Z feed AddEnds raises the points marked as backward. This unmarked copy
        // of the last one is not raised, so the tool is down again before the next forward pass
        // starts.
        if (mParams.GetZFeed() < 0.0 && !out.empty()) {
            NPoint5D back = out.back();
            back.SetZ(0.0);
            NPointFields::SetBackwardPass(back, 0);
            out.push_back(back);
        }
    }
    if (mBackwardFeed <= 0.0) {
        AddFinalPass(out);
    }
}

std::vector<NPoint5D> NSegmentedSpiralPath::Build(std::vector<NPoint5D> startPath,
                                                  std::vector<NPoint5D> finalPath) {
    Begin(std::move(startPath), std::move(finalPath));
    std::vector<NPoint5D> out;
    Make(out);
    return out;
}

void NSegmentedSpiralPath::AddForwardPass(int32_t k, std::vector<NPoint5D>& out) {
    const double n = mPassCount;
    // With 5 passes, forward feed 0.3 and pass depth 0.4, k = 1 gives 0.8 + 0.25 / 5 = 0.85 and
    // its backward pass 0.8; k = 2 gives 0.65 and 0.6.
    const double t = (1.0 - k / n) + (1.0 - mForwardFeed / mPassDepth) / n;
    const double z = mParams.GetZFeed() > 0.0 ? mParams.GetZFeed() : 0.0;
    ForEachAngle([&](double angle) {
        NPoint5D p = mFinal.PointAt(angle);
        p.SetZ(z);
        NPoint5D q = NSpiralPath::MoveTowardStart(mStart, p, t);
        NPointFields::SetFeed(q, mParams.GetForwardSpeed());
        if (k == 1) {
            mAngles.push_back(q.GetAngle().GetRadians());
        }
        out.push_back(q);
    });
}

void NSegmentedSpiralPath::AddBackwardPass(int32_t k, std::vector<NPoint5D>& out) {
    const double n = mPassCount;
    const double b = std::max(mBackwardFeed, 0.0);
    // The second term comes to 0, because mPassDepth is itself the forward feed plus any positive
    // backward feed. The backward pass thus lies at 1 - k / n, level with the forward pass unless
    // the backward feed is positive.
    const double t = (1.0 - k / n) + (1.0 - (b + mForwardFeed) / mPassDepth) / n;
    // The first and last angles are left to the forward passes on either side. The index is signed
    // so that an empty or one-element list ends the loop at once instead of wrapping to a huge
    // value.
    for (int64_t j = static_cast<int64_t>(mAngles.size()) - 2; j >= 1; --j) {
        NPoint5D q = NSpiralPath::MoveTowardStart(
            mStart, mFinal.PointAt(mAngles[static_cast<size_t>(j)]), t);
        NPointFields::SetFeed(q, mParams.GetBackwardSpeed());
        NPointFields::SetBackwardPass(q, 1);
        out.push_back(q);
    }
}

void NSegmentedSpiralPath::AddFinalPass(std::vector<NPoint5D>& out) {
    // Copies the path's own points rather than stepping by angle, so this pass reaches the exact
    // end that ForEachAngle stops short of.
    for (NPoint5D p : mFinal.GetPoints()) {
        p.SetZ(0.0);
        NPointFields::SetFeed(p, mParams.GetForwardSpeed());
        out.push_back(p);
    }
}

void NTwoPhaseSegmentedSpiralPath::Begin(std::vector<NPoint5D> startPath,
                                         std::vector<NPoint5D> finalPath) {
    // The transition must exist before the base Begin runs, since that calls this class's
    // ComputePassCount, and it must be copied before the final path is moved away.
    std::vector<NPoint5D> transition = finalPath;
    for (NPoint5D& p : transition) {
        p.Set(p.GetRadius() + mParams.GetFinalShapeBuffer(), p.GetAngle());
    }
    mTransition = NPathLookup(std::move(transition));
    NSegmentedSpiralPath::Begin(std::move(startPath), std::move(finalPath));
}

void NTwoPhaseSegmentedSpiralPath::ComputePassCount() {
    const double one =
        mParams.GetPhaseOneFeed() != 0.0 ? mParams.GetPhaseOneFeed() : mParams.GetFeed();
    const double two =
        mParams.GetPhaseTwoFeed() != 0.0 ? mParams.GetPhaseTwoFeed() : mParams.GetFeed();
    mLargestStock = LargestStock(mTransition.GetPoints(), mStart);
    const double buffer = mParams.GetFinalShapeBuffer();
    mPhaseOne = PassesFor(mLargestStock, one, "phase-one feed");
    mPhaseTwo = PassesFor(buffer, two, "phase-two feed");
    mPassCount = mPhaseOne + mPhaseTwo;
    NLog::Write(mTwoPhaseLog, NLogCategory::Tpl, 4, "Max Material to remove in phase 1: %0.2f",
                mLargestStock);
    NLog::Write(mTwoPhaseLog, NLogCategory::Tpl, 4, "Max Material to remove in phase 2: %0.2f",
                buffer);
    NLog::Write(mTwoPhaseLog, NLogCategory::Tpl, 4, "Phase One Passes: %d", mPhaseOne);
    NLog::Write(mTwoPhaseLog, NLogCategory::Tpl, 4, "Phase Two Passes: %d", mPhaseTwo);
}

NPoint5D NTwoPhaseSegmentedSpiralPath::PhaseOnePoint(double angle) const {
    const NPathLookup::NHit transition = mTransition.RequireFirstRadiusAt(angle);
    const NPathLookup::NHit final = mFinal.RequireFirstRadiusAt(angle);
    NPoint5D point;
    point.Set(transition.radius, Radians(angle));
    point.SetBase(transition.baseRadius, Radians(transition.baseAngle));
    point.SetFinal(final.baseRadius, Radians(final.baseAngle));
    return point;
}

void NTwoPhaseSegmentedSpiralPath::AddForwardPass(int32_t k, std::vector<NPoint5D>& out) {
    if (k <= mPhaseOne) {
        // The loop in Make keeps both divisors above 0: k is at least 1 here, and phase two is
        // entered only with k below the sum of both counts. With 3 and 2 passes, t runs 2/3, 1/3,
        // 0 and then 1/2.
        const double t = 1.0 - static_cast<double>(k) / mPhaseOne;
        ForEachAngle([&](double angle) {
            NPoint5D q = NSpiralPath::MoveTowardStart(mStart, PhaseOnePoint(angle), t);
            NPointFields::SetFeed(q, mParams.GetPhaseOneSpeed());
            if (k == 1) {
                mAngles.push_back(q.GetAngle().GetRadians());
            }
            out.push_back(q);
        });
        return;
    }
    const double t = 1.0 - static_cast<double>(k - mPhaseOne) / mPhaseTwo;
    ForEachAngle([&](double angle) {
        NPoint5D q = NSpiralPath::MoveTowardStart(mTransition, mFinal.PointAt(angle), t);
        // Marks the point as phase two; AddEnds raises marked points by the final-shape Z buffer.
        NPointFields::SetFlag(q, 1);
        NPointFields::SetFeed(q, mParams.GetPhaseTwoSpeed());
        out.push_back(q);
    });
}

void NTwoPhaseSegmentedSpiralPath::AddBackwardPass(int32_t k, std::vector<NPoint5D>& out) {
    const bool one = k <= mPhaseOne;
    const double t = one ? 1.0 - static_cast<double>(k) / mPhaseOne
                         : 1.0 - static_cast<double>(k - mPhaseOne) / mPhaseTwo;
    for (int64_t j = static_cast<int64_t>(mAngles.size()) - 2; j >= 1; --j) {
        const double angle = mAngles[static_cast<size_t>(j)];
        NPoint5D q = one ? NSpiralPath::MoveTowardStart(mStart, PhaseOnePoint(angle), t)
                         : NSpiralPath::MoveTowardStart(mTransition, mFinal.PointAt(angle), t);
        if (!one) {
            NPointFields::SetFlag(q, 1);
        }
        NPointFields::SetBackwardPass(q, 1);
        NPointFields::SetFeed(q, mParams.GetBackwardSpeed());
        out.push_back(q);
    }
    // Repeats the last point with the phase-two mark and without the backward mark, so AddEnds
    // gives it the height of phase two before that phase moves off.
    if (k == mPhaseOne && !out.empty()) {
        // The separator between the phases.
        NPoint5D separator = out.back();
        NPointFields::SetFlag(separator, 1);
        NPointFields::SetBackwardPass(separator, 0);
        out.push_back(separator);
    }
}

void NTwoPhaseSegmentedSpiralPath::AddFinalPass(std::vector<NPoint5D>& out) {
    // Only the points added from here on get the mark; those of phase one must stay unmarked.
    const size_t first = out.size();
    NSegmentedSpiralPath::AddFinalPass(out);
    for (size_t k = first; k < out.size(); ++k) {
        NPointFields::SetFlag(out[k], 1);
    }
}

NSegmentedSpiral::NSegmentedSpiral(NPoint5DTaskProcessor* startPath,
                                   NPoint5DTaskProcessor* finalPath,
                                   const NSpiralParameters* params)
    : NPathSpiralProcessor(startPath, finalPath, params,
                           std::make_unique<NSegmentedSpiralPath>(RequireSegmentedParams(params))) {
}

NTwoPhaseSegmentedSpiral::NTwoPhaseSegmentedSpiral(NPoint5DTaskProcessor* startPath,
                                                   NPoint5DTaskProcessor* finalPath,
                                                   const NSpiralParameters* params)
    : NSegmentedSpiral(
          startPath, finalPath, params,
          std::make_unique<NTwoPhaseSegmentedSpiralPath>(RequireSegmentedParams(params))) {}

void NTwoPhaseSegmentedSpiral::Begin() {
    NSegmentedSpiral::Begin();
    // The cast holds because this class's constructor supplies a geometry of exactly this type.
    const auto& geometry = static_cast<const NTwoPhaseSegmentedSpiralPath&>(GetGeometry());
    GetDebugDump().Write("", "Transition.csv", TransitionCsv(geometry.GetTransitionPath()));
}

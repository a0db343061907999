/*
 * Makes the points of the step, two-phase and wide-groove spirals by replacing counters and point
 * makers of NSpiralPath. Begin settles the revolutions and item counts; the makers then turn an
 * item's place in its section into a share t that falls from 1 towards 0 and brings the path point
 * at the shared cursor from the outer path in to the inner one. The two-phase variants need their
 * intermediate path before the base Begin runs. The wide-groove variants make a whole pass at one
 * groove step per item and move the cursor themselves.
 */
#include "src/toolpath/NSpiralVariants.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"

namespace {

bool IsFinishing(const NSpiralParameters& params) {
    return params.GetPhaseType() == NPhaseType::kFinishing;
}

bool IsPlainShelving(const NSpiralParameters& params) {
    return params.GetPhaseType() == NPhaseType::kShelving;
}

// The largest radial distance from a path out to another path, over the points of the first;
// 0 when every point lies outside, and angles the other path does not bracket left out.
double LargestGap(const std::vector<NPoint5D>& inner, const NPathLookup& outer) {
    double largest = 0.0;
    for (const NPoint5D& p : inner) {
        const double r = outer.RadiusAt(p.GetAngle().GetRadians());
        if (r != NPathLookup::kNotFound) {
            largest = std::max(largest, r - p.GetRadius());
        }
    }
    return largest;
}

// Two phases can each keep within the limit and still exceed it together: 6000 and 5000
// revolutions are refused here as 11000.
int32_t CheckedPassCount(int64_t revolutions) {
    if (revolutions > NSpiralPath::kMaxRevolutions) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "The spiral would need more than " +
                                     std::to_string(NSpiralPath::kMaxRevolutions) + " revolutions");
    }
    return static_cast<int32_t>(revolutions);
}

}  // namespace

// ---- Step spiral ----

void NStepSpiralPath::CountSpiralItems() {
    // One item more than the path has points closes each ring: 3 passes over 400 points give 3 *
    // 401 = 1203 items. Half the int32 range as the limit leaves room for adding the other
    // sections.
    const int64_t count = static_cast<int64_t>(mPassCount) * (mFinal.GetCount() + 1);
    if (count > INT32_MAX / 2) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "The step spiral would need too many points");
    }
    mSpiralCount = static_cast<int32_t>(count);
    NLog::Write(mStepLog, NLogCategory::Tpl, 4, "Spiral Tasks: %d", mSpiralCount);
}

void NStepSpiralPath::MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out) {
    const auto ring = static_cast<int32_t>(mFinal.GetCount()) + 1;
    // Integer division gives the ring's number, so the share is the same for a whole ring. With 4
    // passes the rings lie at 1, 0.75, 0.5 and 0.25 of the way out to the start path.
    const int32_t k = (i - mRunOnCount) / ring;
    const double t = mPassCount > 0 ? 1.0 - static_cast<double>(k) / mPassCount : 1.0;
    out.push_back(MoveTowardStart(mStart, AtCursor(), t));
}

// ---- Two-phase spiral ----

void NTwoPhaseSpiralPath::Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath) {
    // Has to precede the base Begin, since finalPath is moved away there and ComputePassCount
    // measures against the intermediate path.
    mPhases.intermediate = NPathLookup(BuildIntermediatePath(finalPath));
    NSpiralPath::Begin(std::move(startPath), std::move(finalPath));
}

void NTwoPhaseSpiralPath::ComputePassCount() {
    double depthOne = 0.0;
    double depthTwo = 0.0;
    // Finishing takes its depths from the settings: a rough differential of 0.5 with a buffer of
    // 0.1 gives 0.4 and 0.1. Other phases use the largest gap between the paths, so the deepest
    // place decides the number of revolutions.
    if (IsFinishing(mParams)) {
        depthOne = mParams.GetRoughDifferential() - mParams.GetFinalShapeBuffer();
        depthTwo = mParams.GetFinalShapeBuffer();
    } else {
        depthOne = LargestGap(mPhases.intermediate.GetPoints(), mStart);
        depthTwo = LargestGap(mFinal.GetPoints(), mPhases.intermediate);
    }
    // The margin taken off before rounding up keeps a quotient a hair above a whole number from
    // costing an extra revolution: 0.4 / 0.2 gives ceil(2 - 0.001) = 2.
    mPhases.phaseOneRevolutions = Revolutions(depthOne, PhaseOneFeed(), 0.001);
    mPhases.phaseTwoRevolutions =
        IsPlainShelving(mParams) ? 1 : Revolutions(depthTwo, PhaseTwoFeed(), 1e-7);
    mPassCount = CheckedPassCount(static_cast<int64_t>(mPhases.phaseOneRevolutions) +
                                  mPhases.phaseTwoRevolutions);
}

void NTwoPhaseSpiralPath::CountSpiralItems() {
    CountTwoPhaseItems(mPhases, mTwoPhaseLog);
}

void NTwoPhaseSpiralPath::MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out) {
    if (i < mRunOnCount + mPhases.phaseOneCount) {
        MakePhaseOnePoint(i, out);
    } else {
        MakePhaseTwoPoint(i, out);
    }
}

void NTwoPhaseSpiralPath::MakePhaseOnePoint(int32_t i, std::vector<NPoint5D>& out) {
    const int32_t j = i - mRunOnCount;
    // Ends one item short of 0: with 1000 items the last share is 0.001. Phase two then opens with
    // a share of 1, which stands for the intermediate path itself.
    const double t = 1.0 - static_cast<double>(j) / mPhases.phaseOneCount;
    if (IsFinishing(mParams)) {
        const double stock = mParams.GetRoughDifferential() - mParams.GetFinalShapeBuffer();
        // Finishing points gather in mRevolution so that loops can be cleaned from a revolution as
        // a whole; until it is flushed, an item appends nothing to out.
        mRevolution.push_back(NPathOffset::OffsetPointOutward(
            mPhases.intermediate.GetPoints(), static_cast<size_t>(mCursor), stock * t));
        const auto n = static_cast<int32_t>(mFinal.GetCount());
        // With 400 points and 1000 items the flushes come after j = 399, 799 and 999. Without the
        // second test the last 200 points would run into phase two's first revolution.
        if ((j + 1) % n == 0 || j == mPhases.phaseOneCount - 1) {
            FlushRevolution(out);
        }
        return;
    }
    NPoint5D point = MoveTowardStart(
        mStart, LargestRadiusPoint(mPhases.intermediate, static_cast<uint32_t>(mCursor)), t);
    NPointFields::SetFeed(point, mParams.GetPhaseOneSpeed());
    out.push_back(point);
}

void NTwoPhaseSpiralPath::MakePhaseTwoPoint(int32_t i, std::vector<NPoint5D>& out) {
    const int32_t j = i - mRunOnCount - mPhases.phaseOneCount;
    const double t = 1.0 - static_cast<double>(j) / mPhases.phaseTwoCount;
    if (IsFinishing(mParams)) {
        mRevolution.push_back(NPathOffset::OffsetPointOutward(
            mFinal.GetPoints(), static_cast<size_t>(mCursor), mParams.GetFinalShapeBuffer() * t));
        const auto n = static_cast<int32_t>(mFinal.GetCount());
        if ((j + 1) % n == 0 || i == mRunOnCount + mSpiralCount - 1) {
            FlushRevolution(out);
        }
        return;
    }
    const uint32_t k = static_cast<uint32_t>(mCursor);
    NPoint5D point;
    if (IsPlainShelving(mParams)) {
        // A share of 0 leaves the point on the intermediate path, so plain shelving's single
        // phase-two revolution goes no deeper, and the step down to the final path is left to
        // MakeFinalShapePoint.
        point = MoveTowardStart(mStart, mPhases.intermediate[k], 0.0);
        NPointFields::SetFlag(point, 1);
        NPointFields::SetFeed(point, mParams.GetPhaseOneSpeed());
    } else {
        point = MoveTowardStart(mPhases.intermediate, mFinal[k], t);
        NPointFields::SetFeed(point, mParams.GetPhaseTwoSpeed());
    }
    out.push_back(point);
}

void NTwoPhaseSpiralPath::MakeFinalShapePoint(std::vector<NPoint5D>& out) {
    NPoint5D point = MoveTowardStart(mStart, AtCursor(), 0.0);
    if (IsPlainShelving(mParams)) {
        NPointFields::SetFlag(point, 1);
    }
    NPointFields::SetFeed(point, mParams.GetPhaseTwoSpeed());
    out.push_back(point);
}

// ---- Wide-groove spirals ----

NWideGrooveSpiralPath::NWideGrooveSpiralPath(const NSpiralParameters& params,
                                             const NWideGroove& groove)
    : NSpiralPath(params), mGroove(groove) {}

void NWideGrooveSpiralPath::Begin(std::vector<NPoint5D> startPath,
                                  std::vector<NPoint5D> finalPath) {
    if (!(mGroove.grooverWidth > 0.0)) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "A wide groove needs a groover width above 0");
    }
    NSpiralPath::Begin(std::move(startPath), std::move(finalPath));
    // The added 0.1 rounds up early: a groove exactly twice the groover's width gets ceil(2.1) = 3
    // steps, not 2. The limit is tested on the double, because a cast of a value too large for
    // int32_t is undefined.
    const double steps = std::ceil(mGroove.grooveWidth / mGroove.grooverWidth + 0.1);
    if (!(steps <= kMaxSteps)) {
        throw NToolPathException(
            NToolPathError::kInvalidSetting,
            "A wide groove would need more than " + std::to_string(kMaxSteps) + " steps");
    }
    mStepCount = std::max(1, static_cast<int32_t>(steps));
    NLog::Write(mWideLog, NLogCategory::Tpl, 4, "Groove Steps: %d", mStepCount);
    // Replaces the base's count of items, as an item is a whole groove step here. The saved cursor
    // lets every step start from the same entry point.
    mItemCount = mStepCount;
    mSavedCursor = mCursor;
}

void NWideGrooveSpiralPath::CountFinalShapeItems() {
    const auto n = static_cast<int64_t>(mFinal.GetCount());
    mFinalShapePart = static_cast<int32_t>(static_cast<double>(n) * mFinalShapeFactor);
    const double excess = mGroove.grooveWidth - mGroove.grooverWidth;
    int64_t revolutions = 0;
    if (excess > 0.0) {
        if (!(mGroove.wideningFeed > 0.0)) {
            throw NToolPathException(NToolPathError::kInvalidSetting,
                                     "A wide groove needs a widening feed above 0");
        }
        // Each revolution shifts the tool by about the widening feed: an excess of 0.4 at a feed
        // of 0.1 gives ceil(4 - 0.001) = 4 revolutions, or 1600 items on a path of 400 points.
        const double k = std::ceil(excess / mGroove.wideningFeed - 0.001);
        if (!(k <= kMaxRevolutions)) {
            throw NToolPathException(NToolPathError::kInvalidSetting,
                                     "The groove's widening would need more than " +
                                         std::to_string(kMaxRevolutions) + " revolutions");
        }
        revolutions = std::max<int64_t>(0, static_cast<int64_t>(k));
    }
    const int64_t widening = n * revolutions;
    if (widening > INT32_MAX / 4) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "The groove's widening would need too many points");
    }
    mWideningCount = static_cast<int32_t>(widening);
    mFinalShapeCount = mWideningCount + 2 * mFinalShapePart;
    NLog::Write(mWideLog, NLogCategory::Tpl, 4, "FinalShape Tasks: %d", mFinalShapeCount);
}

double NWideGrooveSpiralPath::StepOffset(int32_t a) const {
    const double w = mGroove.grooveWidth - mGroove.grooverWidth;
    if (mStepCount <= 1) {
        return w / 2.0;
    }
    // Spreads the steps evenly from w / 2 to -w / 2: a groove of 1.0 and a groover of 0.6 give w =
    // 0.4 and two steps, at 0.2 and -0.2.
    return w / 2.0 - a * w / (mStepCount - 1);
}

template <typename Maker>
void NWideGrooveSpiralPath::MakeAtOffset(std::vector<NPoint5D>& out, double offset, Maker maker) {
    // A maker that appends nothing leaves the points made before it alone.
    const size_t before = out.size();
    // The maker may append a whole revolution or nothing, and all it appends gets the offset. The
    // cursor moves on either way, once per item.
    maker();
    for (size_t k = before; k < out.size(); ++k) {
        NPointFields::SetGrooveZOffset(out[k], offset);
    }
    AdvanceCursor();
}

void NWideGrooveSpiralPath::MakeItem(int32_t a, std::vector<NPoint5D>& out) {
    double offset = StepOffset(a);
    if (a > 0 && mStepCount > 1) {
        AddStepTransition(out, offset);
    }
    for (int32_t i = 0; i < mRunOnCount; ++i) {
        MakeAtOffset(out, offset, [&] { MakeRunOnPoint(i, out); });
    }
    MakeSpiralSection(out, offset);
    if (a + 1 == mStepCount) {
        // The ramp leaves the tool at the far side of the groove, where it also lifts off.
        MakeFinalShapeWithRamp(out, offset);
        offset += mGroove.grooveWidth - mGroove.grooverWidth;
    }
    for (int32_t i = 0; i < mLiftOffCount; ++i) {
        MakeAtOffset(out, offset, [&] { MakeStepLiftOffPoint(i, out); });
    }
    // Without this the next step would start wherever the lift-off left the cursor.
    mCursor = mSavedCursor;
}

void NWideGrooveSpiralPath::AddStepTransition(std::vector<NPoint5D>& out, double offset) const {
    if (out.empty()) {
        return;
    }
    // Out of the lens by the tool radius and the groove width, then over to the next offset.
    NPoint5D away = out.back();
    away.Set(away.GetRadius() + mParams.GetToolRadius() + mGroove.grooveWidth, away.GetAngle());
    // The first copy keeps the Z offset of the step before, so the tool draws out radially; the
    // second changes only the offset, so the move across happens at the larger radius.
    out.push_back(away);
    NPointFields::SetGrooveZOffset(away, offset);
    out.push_back(away);
}

void NWideGrooveSpiralPath::MakeSpiralSection(std::vector<NPoint5D>& out, double offset) {
    for (int32_t i = 0; i < mSpiralCount; ++i) {
        MakeAtOffset(out, offset, [&] { MakeSpiralPoint(mRunOnCount + i, out); });
    }
}

void NWideGrooveSpiralPath::MakeFinalShapeWithRamp(std::vector<NPoint5D>& out, double offset) {
    const double w = mGroove.grooveWidth - mGroove.grooverWidth;
    for (int32_t p = 0; p < mFinalShapePart; ++p) {
        MakeAtOffset(out, offset, [&] { MakeFinalShapePoint(out); });
    }
    for (int32_t i = 0; i < mWideningCount; ++i) {
        // The offset grows with every point and stops one item short of the full w, where the next
        // loop takes over. With no widening the loop body, and so the division by a zero count, is
        // never reached.
        MakeAtOffset(out, offset + w * i / mWideningCount, [&] { MakeFinalShapePoint(out); });
    }
    for (int32_t p = 0; p < mFinalShapePart; ++p) {
        MakeAtOffset(out, offset + w, [&] { MakeFinalShapePoint(out); });
    }
}

void NWideGrooveSpiralPath::MakeStepLiftOffPoint(int32_t i, std::vector<NPoint5D>& out) {
    // Runs from 0, on the final path, to just under 1: item 50 of 100 with an end distance of 5 is
    // lifted by 2.5.
    const double f = static_cast<double>(i) / mLiftOffCount;
    out.push_back(LiftedPoint(std::min(mParams.GetEndDistance() * f, mParams.GetEndDistance())));
}

void NTwoPhaseWideGrooveSpiralPath::Begin(std::vector<NPoint5D> startPath,
                                          std::vector<NPoint5D> finalPath) {
    mPhases.intermediate = NPathLookup(BuildIntermediatePath(finalPath));
    NWideGrooveSpiralPath::Begin(std::move(startPath), std::move(finalPath));
}

void NTwoPhaseWideGrooveSpiralPath::ComputePassCount() {
    // The depths come from the groove and the settings, not from the paths. A buffer larger than
    // the groove depth makes phase one's depth negative, which Revolutions turns into 0.
    const double buffer = mParams.GetFinalShapeBuffer();
    mPhases.phaseOneRevolutions = Revolutions(mGroove.grooveDepth - buffer, PhaseOneFeed(), 0.001);
    mPhases.phaseTwoRevolutions = Revolutions(buffer, PhaseTwoFeed(), 1e-7);
    mPassCount = CheckedPassCount(static_cast<int64_t>(mPhases.phaseOneRevolutions) +
                                  mPhases.phaseTwoRevolutions);
}

void NTwoPhaseWideGrooveSpiralPath::CountSpiralItems() {
    CountTwoPhaseItems(mPhases, mTwoPhaseLog);
}

// Takes the intermediate point at the cursor as it is, where NTwoPhaseSpiralPath first moves it
// out to the largest radius at its angle. Both loops share the cursor, so phase two goes on from
// the point where phase one stopped.
void NTwoPhaseWideGrooveSpiralPath::MakeSpiralSection(std::vector<NPoint5D>& out, double offset) {
    for (int32_t i = 0; i < mPhases.phaseOneCount; ++i) {
        const double t = 1.0 - static_cast<double>(i) / mPhases.phaseOneCount;
        MakeAtOffset(out, offset, [&] {
            NPoint5D point =
                MoveTowardStart(mStart, mPhases.intermediate[static_cast<uint32_t>(mCursor)], t);
            NPointFields::SetFeed(point, mParams.GetPhaseOneSpeed());
            out.push_back(point);
        });
    }
    for (int32_t i = 0; i < mPhases.phaseTwoCount; ++i) {
        const double t = 1.0 - static_cast<double>(i) / mPhases.phaseTwoCount;
        MakeAtOffset(out, offset, [&] {
            NPoint5D point = MoveTowardStart(mPhases.intermediate, AtCursor(), t);
            NPointFields::SetFeed(point, mParams.GetPhaseTwoSpeed());
            out.push_back(point);
        });
    }
}

/*
 * Lays a spiral tool path from a start path onto a final path, by counting the points of four
 * consecutive sections first and then making them by item index. Begin stores the paths, settles
 * the revolutions and walks a cursor along the final path to size the run-on, spiral, final shape
 * and lift-off. It then puts the cursor back, and MakeItem picks the section from the index and
 * moves the cursor one point. Items must therefore be made in ascending order after Begin. The Z
 * variant keeps this frame but ramps Z instead of the radius.
 */
#include "src/toolpath/NSpiralPath.h"

#include <algorithm>
#include <cmath>

#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

namespace {

// Tied to the factor 0.0025 (1/400 of a turn) in MakeCutOutline: a change here alone would leave
// the samples short of a full turn or run them past it.
constexpr int kCutOutlineCount = 400;

bool MakesCutOutline(int32_t phaseType) {
    return phaseType == NPhaseType::kFinishing || phaseType == NPhaseType::kDryPolishing ||
           phaseType == NPhaseType::kWetPolishing;
}

}  // namespace

NSpiralPath::NSpiralPath(const NSpiralParameters& params) : mParams(params) {
    Reset();
}

// Brings back the pass count of the parameters, including a negative one that asks for computing,
// and clears the counts and cursor. The stored paths and the points collected in mRevolution are
// left as they are.
void NSpiralPath::Reset() {
    mPassCount = mParams.GetPassCount();
    const int32_t type = mParams.GetPhaseType();
    mFinalShapeFactor =
        type == NPhaseType::kFrontSafetyBevel || type == NPhaseType::kBackSafetyBevel
            ? kSafetyBevelFinalShapeFactor
            : 1.0;
    mEntryFixed = false;
    mCutOutline.clear();
    mMinimumDifference = 0.0;
    mEntryAngle = 0.0;
    mRunOnCount = 0;
    mSpiralCount = 0;
    mFinalShapeCount = 0;
    mLiftOffCount = 0;
    mItemCount = 1;
    mCursor = 0;
}

void NSpiralPath::SetEntryAngle(double radians) {
    mEntryAngle = radians * 180.0 / kPi;
}

// The order matters: the start index needs the final path and entry angle, and the counting needs
// the revolutions.
void NSpiralPath::Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath) {
    if (startPath.size() < 2 || finalPath.size() < 2) {
        throw NToolPathException(NToolPathError::kEmptyOutline,
                                 "The spiral needs a start and a final path of two points or more");
    }
    mStart = NPathLookup(std::move(startPath));
    mFinal = NPathLookup(std::move(finalPath));
    if (!mEntryFixed) {
        mEntryAngle = mParams.GetEntryAngle() - mParams.GetStartAngle();
        // Brings the difference up by one turn when the entry lies before the start angle: entry
        // 10 and start 30 give -20, so 340 degrees.
        if (mParams.GetEntryAngle() < mParams.GetStartAngle()) {
            mEntryAngle += 360.0;
        }
    }
    const int32_t startIndex =
        FindSegmentIndex(mFinal.GetPoints(), mEntryAngle * kRadiansPerDegree);
    PreparePassCount();
    mCursor = startIndex;
    mItemCount = CountItems();
    // Counting has moved the cursor, so it returns to the entry point before the first item is
    // made.
    mCursor = startIndex;
}

// Takes an index from 0 to mItemCount - 1. An item may append no point or, at the end of a
// finishing lap, many, so the size of out does not follow i.
void NSpiralPath::MakeItem(int32_t i, std::vector<NPoint5D>& out) {
    if (i < mRunOnCount) {
        MakeRunOnPoint(i, out);
    } else if (i < mRunOnCount + mSpiralCount) {
        MakeSpiralPoint(i, out);
    } else if (i < mRunOnCount + mSpiralCount + mFinalShapeCount) {
        MakeFinalShapePoint(out);
    } else {
        MakeLiftOffPoint(i, out);
    }
    // Runs even when the item appended nothing, which keeps the cursor in step with the index.
    AdvanceCursor();
    if (MakesCutOutline(mParams.GetPhaseType()) &&
        i + 1 == mRunOnCount + mSpiralCount + mFinalShapeCount) {
        MakeCutOutline(out);
    }
}

std::vector<NPoint5D> NSpiralPath::Build(std::vector<NPoint5D> startPath,
                                         std::vector<NPoint5D> finalPath) {
    Begin(std::move(startPath), std::move(finalPath));
    std::vector<NPoint5D> out;
    out.reserve(static_cast<size_t>(mItemCount));
    for (int32_t i = 0; i < mItemCount; ++i) {
        MakeItem(i, out);
    }
    return out;
}

// Gives the index of the point that ends the segment holding the angle. The stretch from the last
// point back to the first is not tested, so an angle found in no segment yields the last index, or
// 0 for an empty path.
int32_t NSpiralPath::FindSegmentIndex(const std::vector<NPoint5D>& points, double angle) {
    const auto count = static_cast<int32_t>(points.size());
    for (int32_t k = 1; k < count; ++k) {
        const double a = points[static_cast<size_t>(k - 1)].GetAngle().GetRadians();
        const double b = points[static_cast<size_t>(k)].GetAngle().GetRadians();
        const double span = AngleDifference(b, a);
        if (AngleDifference(angle, b) <= span && AngleDifference(angle, a) <= span) {
            return k;
        }
    }
    return count > 0 ? count - 1 : 0;
}

double NSpiralPath::Require(double radius, const char* path) {
    if (radius == NPathLookup::kNotFound) {
        throw NToolPathException(
            NToolPathError::kCalculationFailed,
            std::string("The spiral's ") + path + " path does not surround the lens centre");
    }
    return radius;
}

int32_t NSpiralPath::Revolutions(double depth, double feed, double margin) {
    // Written as a negation so that NaN is refused too; the limit test below does the same before
    // the cast to an integer.
    if (!(feed > 0.0)) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "The spiral's feed per revolution must be above 0");
    }
    // The margin keeps a tiny excess from costing a whole revolution: depth 3.0005 at feed 1 with
    // margin 0.001 gives ceil(2.9995) = 3, not 4.
    const double revolutions = std::ceil(depth / feed - margin);
    if (!(revolutions <= kMaxRevolutions)) {
        throw NToolPathException(
            NToolPathError::kInvalidSetting,
            "The spiral would need more than " + std::to_string(kMaxRevolutions) + " revolutions");
    }
    return revolutions < 0.0 ? 0 : static_cast<int32_t>(revolutions);
}

// Moves a point outward along its own ray by the share t of its gap to the start path: radius 20
// under a start radius of 25 with t = 0.4 becomes 22. With t = 0 it stays put. A point on or
// outside the start path is not moved, and the unmoved base point is kept as the final point.
NPoint5D NSpiralPath::MoveTowardStart(const NPathLookup& start, const NPoint5D& q, double t) {
    const double angle = q.GetAngle().GetRadians();
    const double r = Require(start.RadiusAt(angle), "start");
    NPoint5D result = q;
    result.SetFinalXY(q.GetBaseX(), q.GetBaseY());
    if (q.GetRadius() < r) {
        const double x = q.GetX();
        const double y = q.GetY();
        const double dx = t * (r * std::cos(angle) - x);
        const double dy = t * (r * std::sin(angle) - y);
        result.SetXY(x + dx, y + dy);
        // The base point shifts by the same vector as the tool centre, so the offset between the
        // two is preserved.
        result.SetBaseXY(q.GetBaseX() + dx, q.GetBaseY() + dy);
    }
    return result;
}

// A computed count replaces the negative marker, so a later Begin reuses it until Reset is called.
void NSpiralPath::PreparePassCount() {
    if (mPassCount > kMaxRevolutions) {
        throw NToolPathException(
            NToolPathError::kInvalidSetting,
            "The spiral would need more than " + std::to_string(kMaxRevolutions) + " revolutions");
    }
    if (mPassCount < 0) {
        ComputePassCount();
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Spiral Revolutions: %d", mPassCount);
}

// Uses the widest gap between the base radii of the two paths, so that the deepest place sets the
// number of revolutions. Angles at which the start path has no radius are skipped, and with no gap
// above the minimum the count is 0.
void NSpiralPath::ComputePassCount() {
    double largest = 0.0;
    for (const NPoint5D& f : mFinal.GetPoints()) {
        const double start = mStart.BaseRadiusAt(f.GetAngle().GetRadians());
        if (start == NPathLookup::kNotFound) {
            continue;
        }
        const double d = start - f.GetBaseRadius();
        if (d > largest && d > mMinimumDifference) {
            largest = d;
        }
    }
    mPassCount = Revolutions(largest, mParams.GetFeed(), 0.001);
}

// The sections are counted in path order because each walk starts at the cursor the previous one
// left. The lift-off count must be known before ExtendFinalShape, which uses it as its window
// length.
int32_t NSpiralPath::CountItems() {
    mRunOnCount = 0;
    if (mParams.GetStartAngle() != 0.0 || mParams.GetStartDistance() != 0.0) {
        CountRunOnItems();
    }
    CountSpiralItems();
    CountFinalShapeItems();
    mLiftOffCount = 0;
    if (mParams.GetEndAngle() != 0.0 || mParams.GetEndDistance() != 0.0) {
        CountLiftOffItems();
    }
    ExtendFinalShape();
    return mRunOnCount + mSpiralCount + mFinalShapeCount + mLiftOffCount;
}

double NSpiralPath::AngleBeforeCursor() const {
    const uint32_t n = mFinal.GetCount();
    const uint32_t before = mCursor == 0 ? n - 1 : static_cast<uint32_t>(mCursor) - 1;
    return mFinal[before].GetAngle().GetRadians();
}

// Counts the points from the cursor until their summed signed angle steps reach the limit,
// including the point that reaches it. A limit of 0 or a false condition gives 0 and leaves the
// cursor alone; the condition does not change during the walk.
int32_t NSpiralPath::CountWalk(double limit, double previousAngle, bool condition) {
    const auto n = static_cast<int64_t>(mFinal.GetCount());
    // A path round the centre adds a full turn per lap, so this many points always suffice.
    const int64_t bound = (static_cast<int64_t>(std::ceil(limit / kTwoPi)) + 2) * n;
    int64_t count = 0;
    double sum = 0.0;
    while (sum < limit && condition) {
        if (count >= bound) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "The spiral's final path does not go round the lens centre");
        }
        const double a = AtCursor().GetAngle().GetRadians();
        SignedAngularDistance(previousAngle, a, sum);
        previousAngle = a;
        ++count;
        mCursor = static_cast<int32_t>((mCursor + 1) % n);
    }
    return static_cast<int32_t>(count);
}

void NSpiralPath::CountRunOnItems() {
    // The cursor's own angle is the previous angle here, so the first point adds no step. Without
    // a positive start distance there is no run-on, whatever the start angle.
    mRunOnCount = CountWalk(std::fabs(mParams.GetStartAngle()) * kRadiansPerDegree,
                            AtCursor().GetAngle().GetRadians(), mParams.GetStartDistance() > 0.0);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "RunOn Tasks: %d", mRunOnCount);
}

void NSpiralPath::CountSpiralItems() {
    mSpiralCount = CountWalk(mPassCount * kTwoPi, AngleBeforeCursor(), true);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Spiral Tasks: %d", mSpiralCount);
}

void NSpiralPath::CountFinalShapeItems() {
    const auto n = static_cast<int32_t>(mFinal.GetCount());
    // The extra point closes the lap on the point where it began: 360 points with factor 1 give
    // 361.
    mFinalShapeCount = static_cast<int32_t>(n * mFinalShapeFactor) + 1;
    mCursor = (mCursor + mFinalShapeCount) % n;
    NLog::Write(mLog, NLogCategory::Tpl, 4, "FinalShape Tasks: %d", mFinalShapeCount);
}

void NSpiralPath::CountLiftOffItems() {
    mLiftOffCount =
        CountWalk(std::fabs(mParams.GetEndAngle()) * kRadiansPerDegree, AngleBeforeCursor(), true);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "LiftOff Tasks: %d", mLiftOffCount);
}

// Lengthens the final shape so that lift-off does not begin before a place where the path's angle
// steps backward. Each pass scans one lift-off window, adds the index of its last backward step
// and goes on from the window's end, until a window has none or the count reaches the limit.
// Without lift-off points it ends after one empty pass.
void NSpiralPath::ExtendFinalShape() {
    const auto n = static_cast<int32_t>(mFinal.GetCount());
    const auto limit = static_cast<int32_t>(2.1 * n);
    mCursor = (mRunOnCount + mSpiralCount + mFinalShapeCount) % n;
    // A pass whose only backward step is the first point of its window extends nothing; a full
    // turn of such passes would repeat for ever.
    int32_t stalls = 0;
    bool found = false;
    do {
        int32_t last = 0;
        found = false;
        for (int32_t i = 0; i < mLiftOffCount; ++i) {
            const double a = mFinal[static_cast<uint32_t>(mCursor)].GetAngle().GetRadians();
            const double b =
                mFinal[static_cast<uint32_t>((mCursor + 1) % n)].GetAngle().GetRadians();
            // A large drop is the wrap past a full turn, not a backward step: 0.50 to 0.48 rad
            // counts, 6.27 to 0.01 does not.
            if (a > b && std::fabs(a - b) < kPi) {
                found = true;
                last = i;
            }
            mCursor = (mCursor + 1) % n;
        }
        mFinalShapeCount += last;
        if (found && last == 0) {
            if (++stalls > n) {
                throw NToolPathException(NToolPathError::kNotConverged,
                                         "The spiral's final shape could not be extended past "
                                         "the backward steps of its path");
            }
        } else {
            stalls = 0;
        }
    } while (found && mFinalShapeCount < limit);
}

// The counting walks step forward through the indices, but the points are made forward when
// clockwise and backward otherwise, wrapping at either end.
void NSpiralPath::AdvanceCursor() {
    const auto n = static_cast<int32_t>(mFinal.GetCount());
    if (mParams.IsClockwise()) {
        mCursor = mCursor + 1 == n ? 0 : mCursor + 1;
    } else {
        mCursor = mCursor == 0 ? n - 1 : mCursor - 1;
    }
}

void NSpiralPath::MakeRunOnPoint(int32_t i, std::vector<NPoint5D>& out) {
    if (mRunOnCount == 0) {
        return;
    }
    // The distance shrinks along the run-on: with 10 points and a start distance of 5, item 0
    // stands 5 off the start path, item 5 stands 2.5 off and item 9 still 0.5.
    const double t = 1.0 - static_cast<double>(i) / mRunOnCount;
    const double d = mParams.GetStartDistance() * t;
    const NPoint5D& p = AtCursor();
    const double angle = p.GetAngle().GetRadians();
    const double rs = Require(mStart.RadiusAt(angle), "start");
    // Where the final path lies outside the start path, the run-on point is left out.
    if (p.GetRadius() > rs) {
        return;
    }
    const double baseAngle = p.GetBaseAngle().GetRadians();
    const double baseRadius = Require(mStart.BaseRadiusAt(baseAngle), "start") + d;
    NPoint5D point;
    point.SetXY((rs + d) * std::cos(angle), (rs + d) * std::sin(angle));
    point.SetBaseXY(baseRadius * std::cos(baseAngle), baseRadius * std::sin(baseAngle));
    point.SetFinalXY(p.GetBaseX(), p.GetBaseY());
    point.SetZ(p.GetZ());
    // The run-on and lift-off points are given their own speed here; the spiral and final-shape
    // methods set none.
    point.SetAuxValueA(mParams.GetStartSpeed());
    out.push_back(point);
}

void NSpiralPath::FlushRevolution(std::vector<NPoint5D>& out) {
    NPathOffset::RemoveLoops(mRevolution);
    out.insert(out.end(), mRevolution.begin(), mRevolution.end());
    mRevolution.clear();
}

// The share t falls from 1 at the first spiral point to 1/mSpiralCount at the last, so 0 is first
// reached by the final shape. Finishing offsets the final path outward instead of using the start
// path.
void NSpiralPath::MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out) {
    if (mSpiralCount == 0) {
        return;
    }
    const double t = 1.0 - static_cast<double>(i - mRunOnCount) / mSpiralCount;
    if (mParams.GetPhaseType() == NPhaseType::kFinishing) {
        const auto n = static_cast<int32_t>(mFinal.GetCount());
        mRevolution.push_back(NPathOffset::OffsetPointOutward(
            mFinal.GetPoints(), static_cast<size_t>(mCursor), mParams.GetRoughDifferential() * t));
        // Loops are removed lap by lap, and the last item flushes the partial lap: 800 spiral
        // items on 360 points flush after 360, 720 and 800.
        if ((i - mRunOnCount + 1) % n == 0 || i == mRunOnCount + mSpiralCount - 1) {
            FlushRevolution(out);
        }
        return;
    }
    out.push_back(
        MoveTowardStart(mStart, LargestRadiusPoint(mFinal, static_cast<uint32_t>(mCursor)), t));
}

// Where the path folds and crosses a ray more than once, the outermost crossing is used, with the
// base point taken at that crossing's base angle. Z still comes from point k.
NPoint5D NSpiralPath::LargestRadiusPoint(const NPathLookup& path, uint32_t k) {
    const NPoint5D& f = path[k];
    const double angle = f.GetAngle().GetRadians();
    const NPathLookup::NHit hit = path.LargestRadiusAt(angle, 0.0);
    NPoint5D point;
    point.Set(hit.radius, Radians(angle));
    point.SetBase(Require(path.BaseRadiusAt(hit.baseAngle), "final"), Radians(hit.baseAngle));
    point.SetZ(f.GetZ());
    return point;
}

// Widens the tool-centre radii by the final-shape buffer and leaves the base points where they
// were.
std::vector<NPoint5D> NSpiralPath::BuildIntermediatePath(
    const std::vector<NPoint5D>& finalPath) const {
    std::vector<NPoint5D> path = finalPath;
    for (NPoint5D& p : path) {
        p.Set(p.GetRadius() + mParams.GetFinalShapeBuffer(), p.GetAngle());
    }
    return path;
}

// A phase feed of 0 means it is not set, and the general feed applies; phase two follows the same
// rule.
double NSpiralPath::PhaseOneFeed() const {
    const double feed = mParams.GetPhaseOneFeed();
    return feed != 0.0 ? feed : mParams.GetFeed();
}

double NSpiralPath::PhaseTwoFeed() const {
    const double feed = mParams.GetPhaseTwoFeed();
    return feed != 0.0 ? feed : mParams.GetFeed();
}

void NSpiralPath::CountTwoPhaseItems(NTwoPhase& phases, const NLogSource& log) {
    phases.phaseOneCount =
        CountWalk(phases.phaseOneRevolutions * kTwoPi, AngleBeforeCursor(), true);
    // The second walk starts with no steps summed, from the angle the first one stopped at.
    phases.phaseTwoCount =
        CountWalk(phases.phaseTwoRevolutions * kTwoPi, AngleBeforeCursor(), true);
    mSpiralCount = phases.phaseOneCount + phases.phaseTwoCount;
    NLog::Write(log, NLogCategory::Tpl, 4, "Spiral Tasks: %d", mSpiralCount);
}

void NSpiralPath::MakeFinalShapePoint(std::vector<NPoint5D>& out) {
    // With t = 0 the point does not move, but its final point is set from its base, and a start
    // path without a radius at this angle still throws.
    out.push_back(MoveTowardStart(mStart, AtCursor(), 0.0));
}

double NSpiralPath::LiftOffDistance(int32_t i, double& share) const {
    // Turns the item index into one counted from the start of the lift-off: with 100 items, 20 of
    // them lift-off, item 80 gives share 0 and item 99 gives 0.95.
    const int32_t j = i + mLiftOffCount - mItemCount;
    share = static_cast<double>(j) / mLiftOffCount;
    // A negative end distance applies in full from the first lift-off point.
    return std::min(mParams.GetEndDistance() * share, mParams.GetEndDistance());
}

void NSpiralPath::MakeLiftOffPoint(int32_t i, std::vector<NPoint5D>& out) {
    if (mLiftOffCount == 0) {
        return;
    }
    double share = 0.0;
    out.push_back(LiftedPoint(LiftOffDistance(i, share)));
}

NPoint5D NSpiralPath::LiftedPoint(double d) const {
    NPoint5D point = AtCursor();
    point.Set(point.GetRadius() + d, point.GetAngle());
    // Must come before SetBase, so that the final point keeps the base position from before the
    // lift.
    point.SetFinal(point.GetBaseRadius(), point.GetBaseAngle());
    point.SetBase(point.GetBaseRadius() + d, point.GetBaseAngle());
    point.SetAuxValueA(mParams.GetEndSpeed());
    return point;
}

// Derives the contour left by the cutting point from the last lap of tool-centre points: offset by
// the tool radius, round the corners, remove loops, then sample at equal angles. If out holds less
// than a lap, it uses what there is.
void NSpiralPath::MakeCutOutline(const std::vector<NPoint5D>& out) {
    const size_t count = std::min<size_t>(mFinal.GetCount(), out.size());
    const std::vector<NPoint5D> range(out.end() - static_cast<std::ptrdiff_t>(count), out.end());
    std::vector<NPoint5D> offset;
    NPathOffset::OffsetPath(range, offset, -mParams.GetToolRadius(), false, mCorners);
    std::vector<NPoint> list;
    list.reserve(offset.size());
    for (const NPoint5D& p : offset) {
        NPoint point;
        point.SetXY(p.GetX(), p.GetY());
        list.push_back(point);
    }
    // Works from the corners that OffsetPath recorded just above, so the two calls belong
    // together.
    NPathOffset::InsertCornerArcs(list, mCorners);
    std::vector<NPoint5D> cleaned;
    cleaned.reserve(list.size());
    for (const NPoint& p : list) {
        NPoint5D point;
        point.SetXY(p.GetX(), p.GetY());
        cleaned.push_back(point);
    }
    NPathOffset::RemoveLoops(cleaned);
    const NPathLookup reference(std::move(cleaned));
    mCutOutline.clear();
    mCutOutline.reserve(kCutOutlineCount);
    for (int k = 0; k < kCutOutlineCount; ++k) {
        const double angle = k * kTwoPi * 0.0025;
        // Takes the outermost crossing at each angle, so every sampled angle gets one point; k =
        // 100 samples a quarter turn.
        const NPathLookup::NHit hit = reference.LargestRadiusAt(angle, 0.0);
        NPoint5D point;
        point.Set(hit.radius, Radians(angle));
        point.SetBase(hit.baseRadius, Radians(hit.baseAngle));
        point.SetFinal(hit.baseRadius, Radians(hit.baseAngle));
        mCutOutline.push_back(point);
    }
}

NSpiralZPath::NSpiralZPath(const NSpiralParameters& params, double depth)
    : NSpiralPath(params), mDepth(depth) {}

// Computes the revolutions from the depth at every Begin, so the pass count of the parameters is
// not used.
void NSpiralZPath::PreparePassCount() {
    ComputePassCount();
    NLog::Write(mZLog, NLogCategory::Tpl, 4, "Spiral Revolutions: %d", mPassCount);
}

void NSpiralZPath::ComputePassCount() {
    mPassCount = Revolutions(mDepth, mParams.GetFeed(), 0.001);
}

void NSpiralZPath::MakeRunOnPoint(int32_t i, std::vector<NPoint5D>& out) {
    if (mRunOnCount == 0) {
        return;
    }
    // Z comes down onto the cutting depth while X and Y follow the final path: depth 3 and start
    // distance 2 begin at Z 5 and approach 3.
    const double t = 1.0 - static_cast<double>(i) / mRunOnCount;
    NPoint5D point = AtCursor();
    point.SetZ(mDepth + mParams.GetStartDistance() * t);
    point.SetAuxValueA(mParams.GetStartSpeed());
    out.push_back(point);
}

void NSpiralZPath::MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out) {
    if (mSpiralCount == 0) {
        return;
    }
    const double t = 1.0 - static_cast<double>(i - mRunOnCount) / mSpiralCount;
    NPoint5D point = AtCursor();
    // Z sinks evenly from the full depth towards 0 over all revolutions: with depth 3, the halfway
    // item lies at 1.5.
    point.SetZ(mDepth * t);
    out.push_back(point);
}

void NSpiralZPath::MakeFinalShapePoint(std::vector<NPoint5D>& out) {
    NPoint5D point = AtCursor();
    point.SetFinal(point.GetBaseRadius(), point.GetBaseAngle());
    out.push_back(point);
}

void NSpiralZPath::MakeLiftOffPoint(int32_t i, std::vector<NPoint5D>& out) {
    if (mLiftOffCount == 0) {
        return;
    }
    double share = 0.0;
    const double d = LiftOffDistance(i, share);
    NPoint5D point = AtCursor();
    // The distance already holds the share when the end distance is positive, so Z grows with its
    // square: end distance 4 at share 0.5 gives 2 * 0.5 = 1. A negative one grows evenly.
    point.SetZ(d * share);
    point.SetAuxValueA(mParams.GetEndSpeed());
    out.push_back(point);
}

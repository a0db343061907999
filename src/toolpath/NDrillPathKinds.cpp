// The kinds of drill path: shapes milled as pockets, slots, and holes and slots wider than the
// drill.

#include <algorithm>
#include <cmath>
#include <string>

#include "src/toolpath/NDrillPath.h"
#include "src/toolpath/NSurfaceHeights.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"

namespace {

// Shapes and slots take their geometry from both feature points, so their ComputeGeometry calls
// this before anything is computed from the end point. An unset, infinite or NaN coordinate, or
// one of 1e6 mm or more either way, is refused.
void RequireEnd(const NDrillTarget& target) {
    const auto ok = [](double v) {
        return std::isfinite(v) && !NUtils::IsUnset(v) && std::fabs(v) < 1e6;
    };
    if (!ok(target.endX) || !ok(target.endY)) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The drill feature has no end point on the lens");
    }
}

}  // namespace

// ---- Shape ----

NDrillShapeGeometry::NDrillShapeGeometry(const NDrillInput& input)
    : NDrillPathGeometry(input, "FindDrillPathShape") {}

// Drills at the middle of the box and shrinks the box by the cut radius, so the cutting edge, not
// the tool centre, ends at the wall. Corners (-5, -3) and (5, 3) with a cut radius of 0.5 give
// limits of ±4.5 in X and ±2.5 in Y. The min and max make the order of the two corners irrelevant.
void NDrillShapeGeometry::ComputeGeometry() {
    RequireEnd(mIn.target);
    const NDrillTarget& t = mIn.target;
    mX = (t.startX + t.endX) / 2.0;
    mY = (t.startY + t.endY) / 2.0;
    const double radius = std::hypot(mX, mY);
    const double angle = SafeAtan2(mY, mX);
    mFront = mIn.surfaces->FrontZ(radius, angle);
    mBack = BackAt(mX, mY);
    const double r = mIn.tool.cutRadius;
    mRight = std::max(t.startX, t.endX) - r;
    mLeft = std::min(t.startX, t.endX) + r;
    mTop = std::max(t.startY, t.endY) - r;
    mBottom = std::min(t.startY, t.endY) + r;
}

void NDrillShapeGeometry::ComputePullbacks() {
    ComputeWidePullbacks();
}

void NDrillShapeGeometry::AddEntryMoves() {
    NDrillPathGeometry::AddEntryMoves();
    // A shape whose final depth lies above the entry height is milled there.
    if (!mDrillStage) {
        MillPocket(mEntry);
    }
}

void NDrillShapeGeometry::AddDrillMoves() {
    const NDrillSettings& s = mIn.settings;
    bool milledAtExit = false;
    // Peck i goes to entry - i * step. With entry 2, exit -1 and step 0.8 there are 3 pecks, at
    // 1.2, 0.4 and -0.4, which leaves 0.6 to go. With step 1 the last peck lands on -1, and
    // milledAtExit keeps the same pocket from being milled twice.
    if (s.widePullback != 0 && mPeckCount > 0) {
        const double step = WideStep();
        for (int32_t i = 1; i <= mPeckCount; ++i) {
            const double z = mEntry - i * step;
            AppendAtDrillPoint(z, s.drillSpeed, s.drillRPM);
            MillPocket(z);
            milledAtExit = z <= mExit;
            AppendAtDrillPoint(z + step, s.pullbackSpeed, s.drillRPM);
        }
        // The pecks stopped short and no exit stage follows, so the tool goes down to the final
        // depth here, ready for the pocket below. With an exit stage AddExitMoves makes the
        // remaining plunge.
        if (!mExitStage && !milledAtExit) {
            AppendAtDrillPoint(mExit, s.drillSpeed, s.drillRPM);
        }
    } else {
        NLog::Write(mLog, NLogCategory::Tpl, 6, "No pullback");
        AppendAtDrillPoint(mExit, s.drillSpeed, s.drillRPM);
    }
    // A shape at partial depth (no exit stage) ends here: its pocket is milled at the final
    // depth, which the exit height holds.
    if (!mExitStage && !milledAtExit) {
        MillPocket(mExit);
    }
}

void NDrillShapeGeometry::AddExitMoves() {
    AppendAtDrillPoint(mEnd, mIn.settings.exitSpeed, mIn.settings.exitRPM);
    MillPocket(mEnd);
}

// Expects the tool at the drill point at depth z, since the spiral's first segment starts there
// without adding that point. It ends at a corner of the box, so the caller's next point brings the
// tool back to the centre.
void NDrillShapeGeometry::MillPocket(double z) {
    const NDrillSettings& s = mIn.settings;
    const double step = s.wideFeed * mIn.tool.diameter;
    // Written as a negation so that a NaN step is refused too.
    if (!(step > 0.0)) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "A pocket needs a wide feed and a tool diameter above 0");
    }
    const bool counterClockwise = s.millingType == 0;
    double right = mX;
    double left = mX;
    double top = mY;
    double bottom = mY;
    double prevX = mX;
    double prevY = mY;
    bool rightReached = false;
    bool leftReached = false;
    bool topReached = false;
    bool bottomReached = false;
    // Every turn widens the box by a step on each side until it is clamped to the limits; a
    // limit that is not a number never matches and is caught by the bound.
    for (int32_t turn = 0;; ++turn) {
        if (turn > kMaxRepeats) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "The pocket did not reach its limits");
        }
        // The clamp returns the limit itself, so the exact comparisons with the limits below do
        // match. With step 1 and a top limit of 2.5 above a centre at 0, top goes 1, 2, 2.5 and
        // then stays.
        right = std::min(right + step, mRight);
        bottom = std::max(bottom - step, mBottom);
        left = std::max(left - step, mLeft);
        top = std::min(top + step, mTop);

        AddPocketSegment(prevX, prevY, right, prevY, z);
        prevX = right;
        rightReached = rightReached || right == mRight;
        const double firstY = counterClockwise ? top : bottom;
        AddPocketSegment(prevX, prevY, prevX, firstY, z);
        prevY = firstY;
        if (counterClockwise) {
            topReached = topReached || top == mTop;
        } else {
            bottomReached = bottomReached || bottom == mBottom;
        }
        // Tested in the middle of a turn on purpose. Once all four limits are reached, one more
        // run along X and one along Y are still milled at full size, which closes the outline
        // where the preceding turn was still growing.
        if (rightReached && topReached && leftReached && bottomReached) {
            return;
        }
        AddPocketSegment(prevX, prevY, left, prevY, z);
        prevX = left;
        leftReached = leftReached || left == mLeft;
        const double secondY = counterClockwise ? bottom : top;
        AddPocketSegment(prevX, prevY, prevX, secondY, z);
        prevY = secondY;
        if (counterClockwise) {
            bottomReached = bottomReached || bottom == mBottom;
        } else {
            topReached = topReached || top == mTop;
        }
    }
}

void NDrillShapeGeometry::AddPocketSegment(double fromX, double fromY, double toX, double toY,
                                           double z) {
    const NDrillSettings& s = mIn.settings;
    // The count is rounded down, so points lie at least 0.1 mm apart: a run of 0.25 gives 2
    // points, 0.125 apart. A run shorter than 0.1 gives none, and the loop's division by n is
    // never reached. The start is left out because the preceding segment ended there.
    const auto n = static_cast<int64_t>(std::hypot(toX - fromX, toY - fromY) / 0.1);
    for (int64_t t = 1; t <= n; ++t) {
        const double f = static_cast<double>(t) / static_cast<double>(n);
        const double x = fromX + (toX - fromX) * f;
        const double y = fromY + (toY - fromY) * f;
        // The floor follows the front surface, at depth z where the drill went in.
        const double front = mIn.surfaces->FrontZ(std::hypot(x, y), SafeAtan2(y, x));
        Append(x, y, z + (front - mFront), s.wideSpeed, s.drillRPM);
    }
}

// ---- Slot ----

NDrillSlotGeometry::NDrillSlotGeometry(const NDrillInput& input, const char* logName)
    : NDrillPathGeometry(input, logName) {}

// The feature's end becomes the drill point and its start the far end. Front and back are read at
// both, because the lens can have a different height at each; ComputeDepths builds the far end's
// heights from them.
void NDrillSlotGeometry::ComputeGeometry() {
    RequireEnd(mIn.target);
    mX = mIn.target.endX;
    mY = mIn.target.endY;
    mFront = mIn.surfaces->FrontZ(std::hypot(mX, mY), SafeAtan2(mY, mX));
    mBack = BackAt(mX, mY);
    mFarX = mIn.target.startX;
    mFarY = mIn.target.startY;
    mFarFront = mIn.surfaces->FrontZ(std::hypot(mFarX, mFarY), SafeAtan2(mFarY, mFarX));
    mFarBack = BackAt(mFarX, mFarY);
}

// The base works out the drill point's heights, and the same sums are then made for the far end.
// With back 5, front 2, start distance 3, entry distance 2, punch-through 0.5 and exit distance 1,
// the far start is 8, entry 6, end 1.5 and exit 2.5.
void NDrillSlotGeometry::ComputeDepths() {
    NDrillPathGeometry::ComputeDepths();
    const NDrillSettings& s = mIn.settings;
    mFarStart = s.startDistance + mFarBack;
    mFarEntry = mFarStart - s.entryDistance;
    mFarEnd = mFarFront - s.punchThruDistance;
    mFarExit = s.exitDistance + mFarEnd;
    NLog::Write(mLog, NLogCategory::Tpl, 6,
                "EndPtStartZ: %0.2f EndPtEntryZ: %0.2f EndPtExitZ: %0.2f EndPtEndZ: %0.2f",
                mFarStart, mFarEntry, mFarExit, mFarEnd);
    const double depth = FinalDepthUnder(mFarBack, mFarFront);
    // No milling height may lie below the final depth. In the example above a final depth of 3
    // lifts exit and end to 3 and leaves the entry at 6.
    mFarEntry = std::max(mFarEntry, depth);
    mFarExit = std::max(mFarExit, depth);
    mFarEnd = std::max(mFarEnd, depth);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "FinalEndDepth: %0.3f", depth);
}

void NDrillSlotGeometry::ComputePullbacks() {
    ComputeWidePullbacks();
}

// The tool must already stand at the drill point, which is not added again. The far end is
// appended separately, so it is reached exactly at z even when the slot is too short for points in
// between.
void NDrillSlotGeometry::AddTraverse(double z) {
    const NDrillSettings& s = mIn.settings;
    const auto n = static_cast<int64_t>(std::hypot(mX - mFarX, mY - mFarY) / 0.2);
    for (int64_t i = 1; i < n; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(n);
        const double x = mX + (mFarX - mX) * f;
        const double y = mY + (mFarY - mY) * f;
        // At the drill point this floor would be z + (mBack - mFarBack), so the groove keeps its
        // distance from the back surface along the whole slot.
        Append(x, y, z + (BackAt(x, y) - mFarBack), s.slotEntrySpeed, s.drillRPM);
    }
    Append(mFarX, mFarY, z, s.slotEntrySpeed, s.drillRPM);
}

void NDrillSlotGeometry::AddEntryMoves() {
    AppendAtDrillPoint(mStart, 0.0, mIn.settings.entryRPM);
    AppendAtDrillPoint(mEntry, mIn.settings.slotEntrySpeed, mIn.settings.entryRPM);
    if (!mDrillStage) {
        AddTraverse(mFarEntry);
    }
}

void NDrillSlotGeometry::AddDrillMoves() {
    if (mIn.settings.widePullback != 0 && mPeckCount > 0) {
        AddPeckMoves();
    } else {
        AddPlungeToExit();
    }
}

// Hides the base's private method of the same name; neither is virtual, so the slot's
// AddDrillMoves calls this one. Each peck plunges at the drill point, traverses, lifts at the far
// end and returns straight to the drill point. The return runs one step up, which is the preceding
// peck's floor, or the entry height for the first peck.
void NDrillSlotGeometry::AddPeckMoves() {
    const NDrillSettings& s = mIn.settings;
    const double step = WideStep();
    double z1 = mEntry;
    for (int32_t i = 1; i <= mPeckCount; ++i) {
        z1 = mEntry - i * step;
        const double z2 = mFarEntry - i * step;
        AppendAtDrillPoint(z1, s.slotEntrySpeed, s.drillRPM);
        AddTraverse(z2);
        Append(mFarX, mFarY, z2 + step, s.widePullbackSpeed, s.drillRPM);
        AppendAtDrillPoint(z1 + step, s.widePullbackSpeed, s.drillRPM);
    }
    // The peck count is rounded down, so a rest shorter than one step can remain. When the last
    // peck already reached the exit height, no second plunge or traverse is made there.
    if (z1 > mExit) {
        AddPlungeToExit();
    }
}

void NDrillSlotGeometry::AddPlungeToExit() {
    NLog::Write(mLog, NLogCategory::Tpl, 6, "No pullback");
    AppendAtDrillPoint(mExit, mIn.settings.slotEntrySpeed, mIn.settings.drillRPM);
    // With an exit stage the traverse is left out here, because AddExitMoves goes deeper and
    // traverses there.
    if (!mExitStage) {
        AddTraverse(mFarExit);
    }
}

void NDrillSlotGeometry::AddExitMoves() {
    AppendAtDrillPoint(mEnd, mIn.settings.slotEntrySpeed, mIn.settings.exitRPM);
    AddTraverse(mFarEnd);
}

// ---- Wide hole ----

NDrillWideGeometry::NDrillWideGeometry(const NDrillInput& input)
    : NDrillPathGeometry(input, "FindDrillPathWide") {
    // The radius depends on the input alone, so it can be logged before the path is built.
    NLog::Write(mLog, NLogCategory::Tpl, 4, "MaxDrillRadius: %0.6f", WideningRadius());
}

void NDrillWideGeometry::ComputePullbacks() {
    ComputeWidePullbacks();
}

// Adds 37 points, the last on top of the first, so the circle closes. Both directions start at the
// +X side; milling type 0 counts the angle up and the others count it down. The floor follows the
// front surface, with z holding at the centre.
void NDrillWideGeometry::AddCircle(double radius, double feed, double z) {
    const NDrillSettings& s = mIn.settings;
    for (int degrees = 0; degrees <= 360; degrees += 10) {
        const double a = (s.millingType == 0 ? degrees : 360 - degrees) * kRadiansPerDegree;
        const double x = mX + radius * std::cos(a);
        const double y = mY + radius * std::sin(a);
        const double front = mIn.surfaces->FrontZ(std::hypot(x, y), SafeAtan2(y, x));
        Append(x, y, z + (front - mFront), feed, s.drillRPM);
    }
}

// The offsets end where the cutting edge meets the wall. A hole of 4 with a cut radius of 0.5 has
// a limit of 1.5, and a step of 0.4 gives circles at 0.4, 0.8, 1.2 and 1.5. The closing move to
// the centre lets the caller plunge or retract on the axis.
void NDrillWideGeometry::AddWideningPasses(double z) {
    for (const double e : WideningOffsets()) {
        AddCircle(e, mIn.settings.wideSpeed, z);
    }
    AppendAtDrillPoint(z, mIn.settings.wideSpeed, mIn.settings.drillRPM);
}

// Repeats the radius of the last widening circle at the smoothing speed, so it must come after the
// widening passes.
void NDrillWideGeometry::AddSmoothingPass(double z) {
    AddCircle(WideningRadius(), mIn.settings.smoothingSpeed, z);
    AppendAtDrillPoint(z, mIn.settings.drillSpeed, mIn.settings.drillRPM);
}

void NDrillWideGeometry::WidenAt(double z) {
    AddWideningPasses(z);
    if (IsSmoothingOn()) {
        AddSmoothingPass(z);
    }
}

void NDrillWideGeometry::AddEntryMoves() {
    NDrillPathGeometry::AddEntryMoves();
    if (!mDrillStage) {
        WidenAt(mEntry);
    }
}

void NDrillWideGeometry::AddDrillMoves() {
    const NDrillSettings& s = mIn.settings;
    if (s.widePullback != 0 && mPeckCount > 0) {
        const double step = WideStep();
        double z = mEntry;
        for (int32_t i = 1; i <= mPeckCount; ++i) {
            z = mEntry - i * step;
            AppendAtDrillPoint(z, s.drillSpeed, s.drillRPM);
            // Pecks are widened but not smoothed; smoothing waits for the final depth.
            AddWideningPasses(z);
            AppendAtDrillPoint(z + step, s.widePullbackSpeed, s.drillRPM);
        }
        if (z > mExit) {
            AppendAtDrillPoint(mExit, s.drillSpeed, s.drillRPM);
        }
        if (!mExitStage && IsSmoothingOn()) {
            AddSmoothingPass(mExit);
        }
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 6, "No pullback");
    AppendAtDrillPoint(mExit, s.drillSpeed, s.drillRPM);
    if (!mExitStage) {
        WidenAt(mExit);
    }
}

void NDrillWideGeometry::AddExitMoves() {
    AppendAtDrillPoint(mEnd, mIn.settings.exitSpeed, mIn.settings.exitRPM);
    WidenAt(mEnd);
}

// ---- Wide slot ----

NDrillSlotWideGeometry::NDrillSlotWideGeometry(const NDrillInput& input)
    : NDrillSlotGeometry(input, "FindDrillPathSlotWide") {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "MaxDrillRadius: %0.6f", WideningRadius());
}

// Goes round the slot at a constant offset, as two half circles joined by two straights. With the
// far end at (0, 0), the drill point at (10, 0), offset 1 and counter-clockwise milling, it runs
// (0, 1), (-1, 0), (0, -1), (10, -1), (11, 0), (10, 1) and back to (0, 1).
void NDrillSlotWideGeometry::AddLoop(double offset, double feed, double z) {
    const NDrillSettings& s = mIn.settings;
    // From the far end (the feature's start) to the drill point (its end), in degrees.
    const double d = SafeAtan2(mY - mFarY, mX - mFarX) / kRadiansPerDegree;
    const bool clockwise = s.millingType == 1;
    // Each half circle must bulge away from the other end. The starting side therefore swaps
    // together with the sense of rotation; changing one without the other would turn the arcs into
    // the slot.
    const double a1 = d + (clockwise ? 270.0 : 90.0);
    const double a2 = d + (clockwise ? 90.0 : 270.0);
    const double sense = clockwise ? -1.0 : 1.0;
    auto add = [&](double x, double y) {
        // As in AddTraverse, z is the depth at the far end and the floor follows the back surface.
        Append(x, y, z + (BackAt(x, y) - mFarBack), feed, s.drillRPM);
    };
    // A half circle round (cx, cy) from the direction `from`; answers its last point.
    auto arc = [&](double cx, double cy, double from, double& lastX, double& lastY) {
        for (int step = 0; step <= 180; step += 20) {
            const double a = (from + sense * step) * kRadiansPerDegree;
            lastX = cx + offset * std::cos(a);
            lastY = cy + offset * std::sin(a);
            add(lastX, lastY);
        }
    };
    // The points after the start of a straight, up to its end or short of it.
    auto straight = [&](double fromX, double fromY, double toX, double toY, bool withEnd) {
        const auto n = static_cast<int64_t>(std::hypot(toX - fromX, toY - fromY) / 0.2);
        for (int64_t i = 1; i < n + (withEnd ? 1 : 0); ++i) {
            const double f = static_cast<double>(i) / static_cast<double>(n);
            add(fromX + (toX - fromX) * f, fromY + (toY - fromY) * f);
        }
    };
    const double firstX = mFarX + offset * std::cos(a1 * kRadiansPerDegree);
    const double firstY = mFarY + offset * std::sin(a1 * kRadiansPerDegree);
    double px = 0.0;
    double py = 0.0;
    arc(mFarX, mFarY, a1, px, py);
    const double qx = mX + offset * std::cos(a2 * kRadiansPerDegree);
    const double qy = mY + offset * std::sin(a2 * kRadiansPerDegree);
    // Stops short of the end because the next arc adds that point itself. The last straight
    // includes its end to close the loop.
    straight(px, py, qx, qy, false);
    arc(mX, mY, a2, px, py);
    straight(px, py, firstX, firstY, true);
}

// Unlike the wide hole's passes, these do not return to the centre line. The tool is left beside
// the far end, and the pecks then lift it at the far end's centre.
void NDrillSlotWideGeometry::AddWideningPasses(double z) {
    for (const double e : WideningOffsets()) {
        AddLoop(e, mIn.settings.wideSpeed, z);
    }
}

void NDrillSlotWideGeometry::AddSmoothingPass(double z) {
    AddLoop(WideningRadius(), mIn.settings.smoothingSpeed, z);
}

// The tool must already be down at the drill point. The traverse opens the groove first, so that
// the loops only widen it.
void NDrillSlotWideGeometry::MillAtFarDepth(double z) {
    AddTraverse(z);
    AddWideningPasses(z);
    if (IsSmoothingOn()) {
        AddSmoothingPass(z);
    }
}

// Does not call the slot's version, which would traverse at the entry height by itself and so
// repeat the traverse in MillAtFarDepth.
void NDrillSlotWideGeometry::AddEntryMoves() {
    AppendAtDrillPoint(mStart, 0.0, mIn.settings.entryRPM);
    AppendAtDrillPoint(mEntry, mIn.settings.slotEntrySpeed, mIn.settings.entryRPM);
    if (!mDrillStage) {
        MillAtFarDepth(mFarEntry);
    }
}

void NDrillSlotWideGeometry::AddDrillMoves() {
    const NDrillSettings& s = mIn.settings;
    if (s.widePullback != 0 && mPeckCount > 0) {
        const double step = WideStep();
        double z1 = mEntry;
        for (int32_t i = 1; i <= mPeckCount; ++i) {
            z1 = mEntry - i * step;
            const double z2 = mFarEntry - i * step;
            AppendAtDrillPoint(z1, s.slotEntrySpeed, s.drillRPM);
            AddTraverse(z2);
            AddWideningPasses(z2);
            Append(mFarX, mFarY, z2 + step, s.widePullbackSpeed, s.drillRPM);
            AppendAtDrillPoint(z1 + step, s.widePullbackSpeed, s.drillRPM);
        }
        if (z1 > mExit) {
            AppendAtDrillPoint(mExit, s.drillSpeed, s.drillRPM);
        }
    } else {
        NLog::Write(mLog, NLogCategory::Tpl, 6, "No pullback");
        AppendAtDrillPoint(mExit, s.slotEntrySpeed, s.drillRPM);
    }
    // The pecks leave out smoothing, so a slot without an exit stage gets its full milling at the
    // final depth here, after pecks as well as after a single plunge. Otherwise AddExitMoves does
    // this at the end height.
    if (!mExitStage) {
        MillAtFarDepth(mFarExit);
    }
}

void NDrillSlotWideGeometry::AddExitMoves() {
    AppendAtDrillPoint(mEnd, mIn.settings.slotEntrySpeed, mIn.settings.exitRPM);
    MillAtFarDepth(mFarEnd);
}

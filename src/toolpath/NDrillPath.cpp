/*
 * Plans the moves of a drill from the feature, the tool and the material's settings. The processor
 * gathers these into one input, adds the lens heights and lets its maker choose the geometry
 * class; Build then returns the complete list of points. Inside Build, the surface heights give
 * the stage heights, these give the number of pecks, and the moves are appended from top to
 * bottom. The stage flags and heights are shared members, so each step relies on the one before
 * it.
 */
#include "src/toolpath/NDrillPath.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/job/NDrillFeature.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NSurfaceHeights.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"

// The geometry sees just what is copied here. widePullbackDistance and wideFeed are factors of the
// tool diameter, not lengths.
NDrillSettings DrillSettingsOf(const NMaterialParams& p) {
    NDrillSettings s;
    s.startDistance = p.GetDrillMillStartDistance();
    s.entryDistance = p.GetDrillMillEntryDistance();
    s.entrySpeed = p.GetDrillMillEntrySpeed();
    s.entryRPM = p.GetDrillMillEntryRPM();
    s.drillSpeed = p.GetDrillMillDrillSpeed();
    s.drillRPM = p.GetDrillMillDrillRPM();
    s.pullback = p.GetDrillMillPullback();
    s.pullbackDistance = p.GetDrillMillPullbackDistance();
    s.pullbackSpeed = p.GetDrillMillPullbackSpeed();
    s.exitDistance = p.GetDrillMillExitDistance();
    s.exitSpeed = p.GetDrillMillExitSpeed();
    s.exitRPM = p.GetDrillMillExitRPM();
    s.punchThruDistance = p.GetDrillMillPunchThruDistance();
    s.millingType = p.GetDrillMillMillingType();
    s.widePullback = p.GetDrillMillWidePullback();
    s.widePullbackDistance = p.GetDrillMillWidePullbackDistance();
    s.widePullbackSpeed = p.GetDrillMillWidePullbackSpeed();
    s.slotEntrySpeed = p.GetDrillMillSlotEntrySpeed();
    s.wideFeed = p.GetDrillMillWideFeed();
    s.wideSpeed = p.GetDrillMillWideSpeed();
    s.smoothingOffset = p.GetDrillMillSmoothingOffset();
    s.smoothingSpeed = p.GetDrillMillSmoothingSpeed();
    return s;
}

namespace {

// Refuses NaN, infinities, the unset marker and any magnitude of 1e6 or more, so that a missing
// coordinate cannot become a move.
bool IsPosition(double v) {
    return std::isfinite(v) && !NUtils::IsUnset(v) && std::fabs(v) < 1e6;
}

}  // namespace

NDrillPathGeometry::NDrillPathGeometry(const NDrillInput& input, const char* logName)
    : mIn(input), mLog(logName) {}

std::vector<NPoint5D> NDrillPathGeometry::Build() {
    if (mIn.surfaces == nullptr || !IsPosition(mIn.target.startX) ||
        !IsPosition(mIn.target.startY)) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The drill feature has no position on the lens");
    }
    // The state is reset so that Build can run again on the same object. ComputeDepths clears the
    // stage flags but does not set them, and ComputePullbacks leaves the count alone when pullback
    // is off.
    mOut.clear();
    mDrillStage = true;
    mExitStage = true;
    mPeckCount = 0;
    // The order matters: the depths need the back and front heights, and the pecks need the entry
    // and exit heights after they have been limited by the final depth.
    ComputeGeometry();
    ComputeDepths();
    ComputePullbacks();
    AddEntryMoves();
    if (mDrillStage) {
        AddDrillMoves();
    }
    if (mExitStage) {
        AddExitMoves();
    }
    return mOut;
}

// The spindle speed travels as the point's second rate, and the base position equals the position.
// A feed of 0 leaves the choice to the later conversion, which then takes the phase's speed.
void NDrillPathGeometry::Append(double x, double y, double z, double feed, double rpm) {
    NPoint5D p;
    p.SetXY(x, y);
    p.SetBaseXY(x, y);
    p.SetZ(z);
    NPointFields::SetFeed(p, feed);
    NPointFields::SetSecondRate(p, rpm);
    mOut.push_back(p);
}

double NDrillPathGeometry::BackAt(double x, double y) const {
    const double r = std::hypot(x, y);
    const double a = SafeAtan2(y, x);
    double back = mIn.surfaces->BackZ(r, a);
    double shelf = 0.0;
    // A shelf-referenced feature starts at the shelf's floor, whether the shelf lies below the
    // back surface or above it. A lens without a shelf keeps its back surface.
    if (mIn.target.shelfReferenced && mIn.surfaces->ShelfZ(r, a, shelf)) {
        back = shelf;
    }
    return back;
}

void NDrillPathGeometry::ComputeGeometry() {
    mX = mIn.target.startX;
    mY = mIn.target.startY;
    const double radius = std::hypot(mX, mY);
    const double angle = SafeAtan2(mY, mX);
    mBack = mIn.surfaces->BackZ(radius, angle);
    mFront = mIn.surfaces->FrontZ(radius, angle);
    NLog::Write(mLog, NLogCategory::Tpl, 6, "Back: %0.2f Front: %0.2f Radius: %0.2f Angle: %0.2f",
                mBack, mFront, radius, angle);
    // The log above shows the lens's back surface. From here on mBack is the height where the
    // feature starts, which may be the shelf's floor; mFront is not replaced.
    mBack = BackAt(mX, mY);
}

// Returns a height, not a distance. With back 5, front 2, punch-through 1 and depth value 1, mode
// 0 gives 1 (through the lens), mode 1 gives 4 (measured from the back) and mode 2 gives 3
// (measured from the front).
double NDrillPathGeometry::FinalDepthUnder(double back, double front) const {
    double depth = 0.0;
    switch (mIn.target.depthMode) {
        case 0:
            depth = front - mIn.settings.punchThruDistance;
            break;
        case 1:
            depth = back - mIn.target.depthValue;
            break;
        case 2:
            depth = front + mIn.target.depthValue;
            break;
        default:
            throw NToolPathException(NToolPathError::kCalculationFailed,
                                     "The drill feature has an unknown depth mode " +
                                         std::to_string(mIn.target.depthMode));
    }
    // The cut may not be longer than the flutes: from back 5 to depth 1 is 4, so a flute length of
    // 3 raises the depth to 2.
    if (std::fabs(back - depth) > mIn.tool.fluteLength) {
        depth = back - mIn.tool.fluteLength;
    }
    return depth;
}

// Sets the heights for a full through hole, then cuts them short at the final depth. With back 5,
// front 2, start distance 2, entry distance 3, punch-through 1 and exit distance 1.5, the heights
// are start 7, entry 4, exit 2.5 and end 1.
void NDrillPathGeometry::ComputeDepths() {
    const NDrillSettings& s = mIn.settings;
    mStart = s.startDistance + mBack;
    mEntry = mStart - s.entryDistance;
    mEnd = mFront - s.punchThruDistance;
    mExit = s.exitDistance + mEnd;
    NLog::Write(mLog, NLogCategory::Tpl, 6, "Start: %0.2f Entry: %0.2f Exit: %0.2f End: %0.2f",
                mStart, mEntry, mExit, mEnd);
    mFinalDepth = FinalDepthUnder(mBack, mFront);
    // The depth is reached during entry: in the example above, a final depth of 4.5 gives the
    // moves 7 and 4.5, with no drilling or exit.
    if (mFinalDepth > mEntry) {
        mEntry = mFinalDepth;
        mDrillStage = false;
        mExitStage = false;
    }
    // The depth is reached while drilling: a final depth of 3 gives 7, 4 and 3, and the exit move
    // is left out.
    if (mFinalDepth > mExit) {
        mExit = mFinalDepth;
        mExitStage = false;
    }
    // Between exit and end, all stages run and just the last move is shortened. A final depth
    // below mEnd changes nothing, so the tool does not go deeper than the punch-through.
    if (mFinalDepth > mEnd) {
        mEnd = mFinalDepth;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "FinalDepth: %0.3f", mFinalDepth);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "ShouldEnter: %d ShouldDrill: %d ShouldExit: %d", 1,
                mDrillStage ? 1 : 0, mExitStage ? 1 : 0);
}

// Counts whole steps: a depth of 5 with step 2 gives 2 pecks, and the remaining 1 is left to a
// plunge. A result of 0 means no pecking.
int32_t NDrillPathGeometry::PeckCountOf(double depth, double step) {
    // Written as a negation so that NaN is refused along with 0 and negative steps.
    if (!(step > 0.0)) {
        return 0;
    }
    const double count = std::floor(depth / step);
    if (!std::isfinite(count)) {
        return 0;
    }
    // Tested before the cast, so the value fits the integer and a tiny step cannot fill the path
    // with points.
    if (count > kMaxRepeats) {
        throw NToolPathException(
            NToolPathError::kInvalidSetting,
            "The drill would need more than " + std::to_string(kMaxRepeats) + " pecks");
    }
    return static_cast<int32_t>(count);
}

void NDrillPathGeometry::ComputePullbacks() {
    if (mIn.settings.pullback) {
        mPeckCount = PeckCountOf(std::fabs(mEntry - mExit), mIn.settings.pullbackDistance);
        NLog::Write(mLog, NLogCategory::Tpl, 6, "Pullbacks: %d", mPeckCount);
    }
}

// A factor of 0.5 and a tool of diameter 3 give a step of 1.5.
double NDrillPathGeometry::WideStep() const {
    return mIn.settings.widePullbackDistance * mIn.tool.diameter;
}

// Replaces the count from ComputePullbacks when wide pullback is on, and keeps it otherwise. It
// needs the limited entry and exit heights too.
void NDrillPathGeometry::ComputeWidePullbacks() {
    if (mIn.settings.widePullback != 0) {
        mPeckCount = PeckCountOf(std::fabs(mEntry - mExit), WideStep());
        NLog::Write(mLog, NLogCategory::Tpl, 6, "Pullbacks: %d", mPeckCount);
    }
}

// How far the tool's centre may move from the hole's centre: a hole of diameter 6 and a cut radius
// of 1 give 2. It is negative when the tool is wider than the hole.
double NDrillPathGeometry::WideningRadius() const {
    return mIn.target.diameter * 0.5 - mIn.tool.cutRadius;
}

// The offset has to be smaller than the widening radius, otherwise nothing would be left for the
// passes before smoothing.
bool NDrillPathGeometry::IsSmoothingOn() const {
    const double offset = mIn.settings.smoothingOffset;
    return offset > 0.0 && offset < WideningRadius();
}

// Lists the distances of the tool's centre from the middle, one per pass. A radius of 2 and a step
// of 0.8 give 0.8, 1.6 and 2; with a smoothing offset of 0.3 the last becomes 1.7, leaving that
// rest for smoothing.
std::vector<double> NDrillPathGeometry::WideningOffsets() const {
    const double step = mIn.settings.wideFeed * mIn.tool.diameter;
    if (!(step > 0.0)) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "Widening needs a wide feed and a tool diameter above 0");
    }
    const double limit = WideningRadius() - (IsSmoothingOn() ? mIn.settings.smoothingOffset : 0.0);
    std::vector<double> offsets;
    double e = 0.0;
    for (;;) {
        e += step;
        // The last pass lands on the limit itself instead of overshooting it. A limit at or below
        // the first step gives a single pass, and a NaN limit also ends the loop.
        const bool last = !(e < limit);
        offsets.push_back(last ? limit : e);
        if (last) {
            break;
        }
        // Also ends the loop if the step is too small to move e at all.
        if (offsets.size() > static_cast<size_t>(kMaxRepeats)) {
            throw NToolPathException(
                NToolPathError::kInvalidSetting,
                "Widening would need more than " + std::to_string(kMaxRepeats) + " passes");
        }
    }
    return offsets;
}

// The first point has no feed of its own. It already carries the entry spindle speed, so that
// speed is asked for before the tool moves down.
void NDrillPathGeometry::AddEntryMoves() {
    AppendAtDrillPoint(mStart, 0.0, mIn.settings.entryRPM);
    AppendAtDrillPoint(mEntry, mIn.settings.entrySpeed, mIn.settings.entryRPM);
}

void NDrillPathGeometry::AddDrillMoves() {
    // A hole shorter than one pullback step has a count of 0 and is drilled in one plunge.
    if (mIn.settings.pullback && mPeckCount > 0) {
        AddPeckMoves();
    } else {
        AddPlungeToExit();
    }
}

// Each peck goes down one step further and then back up by one step. From entry 4 to exit -1 with
// step 2 the heights are 2, 4, 0, 2, and a plunge to -1 follows.
void NDrillPathGeometry::AddPeckMoves() {
    const NDrillSettings& s = mIn.settings;
    double z = mEntry;
    for (int32_t i = 1; i <= mPeckCount; ++i) {
        // Measured from mEntry each time, so rounding does not add up over the pecks; the maximum
        // keeps a peck from passing mExit.
        z = std::max(mEntry - i * s.pullbackDistance, mExit);
        AppendAtDrillPoint(z, s.drillSpeed, s.drillRPM);
        AppendAtDrillPoint(z + s.pullbackDistance, s.pullbackSpeed, s.drillRPM);
    }
    // Drills the part shorter than a step. If the last peck already reached mExit, no plunge is
    // needed.
    if (z > mExit) {
        AddPlungeToExit();
    }
}

void NDrillPathGeometry::AddPlungeToExit() {
    AppendAtDrillPoint(mExit, mIn.settings.drillSpeed, mIn.settings.drillRPM);
}

// Covers the breakthrough below mExit with its own feed and spindle speed. Build skips it when the
// final depth was reached earlier.
void NDrillPathGeometry::AddExitMoves() {
    AppendAtDrillPoint(mEnd, mIn.settings.exitSpeed, mIn.settings.exitRPM);
}

// ---- Processors ----

NFindDrillPath::NFindDrillPath(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                               const NDrillFeature* feature)
    : NFindDrillPath(input, params, feature, "FindDrillPath",
                     [](const NDrillInput& in) -> std::unique_ptr<NDrillPathGeometry> {
                         return std::make_unique<NDrillPathGeometry>(in, "FindDrillPath");
                     }) {}

// The variants differ in their name and in the geometry their maker creates; they share the
// reading of the input and the processing.
NFindDrillPath::NFindDrillPath(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                               const NDrillFeature* feature, const char* name, Maker maker)
    : NPoint5DTaskProcessor(params), mInput(input), mFeature(feature), mName(name), mMaker(maker) {
    SetEnabled(true);
    SetCsvColumns(NCsvColumn::kX | NCsvColumn::kY | NCsvColumn::kZ);
}

NFindDrillPath::~NFindDrillPath() = default;

// Fills everything except the lens heights, which ProcessItem adds.
NDrillInput NFindDrillPath::ReadInput() const {
    const NSpiralParameters* params = GetSpiralParameters();
    const NEye* eye = params != nullptr ? params->GetEye() : nullptr;
    const NLens* lens = eye != nullptr ? eye->GetFinishedLens() : nullptr;
    // Null parameters leave the lens null too, so the test stops before params is followed.
    if (mFeature == nullptr || lens == nullptr || lens->GetEdge() == nullptr ||
        lens->GetBevel() == nullptr || params->GetCycleParams() == nullptr ||
        params->GetTool() == nullptr || params->GetMaterialParams() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "A drill path needs its feature, the finished lens with its edge "
                                 "and bevel rule, the cycle parameters, the tool and its material "
                                 "parameters");
    }
    const NTool& tool = *params->GetTool();
    const NEdge& edge = *lens->GetEdge();
    const int32_t eyeCode = params->GetCycleParams()->mActiveEyeCode;
    NDrillInput in;
    in.settings = DrillSettingsOf(*params->GetMaterialParams());
    // Filled by position: diameter, flute length, cut radius.
    in.tool = {tool.GetToolDiameter(), tool.GetFluteLength(), tool.GetCutRadius()};
    // The X positions depend on the edge and the active eye; the Y positions do not.
    in.target.startX = mFeature->GetStartXCentered(edge, eyeCode);
    in.target.startY = mFeature->GetStartY();
    in.target.endX = mFeature->GetEndXCentered(edge, eyeCode);
    in.target.endY = mFeature->GetEndY();
    in.target.diameter = mFeature->GetDiameter();
    in.target.depthMode = mFeature->GetDepth();
    in.target.depthValue = mFeature->GetDepthValue();
    in.target.shelfReferenced = mFeature->IsShelfReferenced();
    return in;
}

// The whole path is one item, so the item number is ignored and the working points are replaced as
// a whole.
void NFindDrillPath::ProcessItem(uint32_t) {
    NDrillInput in = ReadInput();
    // Kept in a member because the input passed to the geometry holds just a plain pointer to
    // these heights.
    mSurfaces = std::make_unique<NLensHeights>(*GetSpiralParameters()->GetEye()->GetFinishedLens());
    in.surfaces = mSurfaces.get();
    mGeometry = mMaker(in);
    GetOutput().GetWorkingPoints() = mGeometry->Build();
}

void NFindDrillPath::Finish() {
    // The number of points is known after Build, so the count is set here, before publishing.
    SetItemCount(GetOutput().GetWorkingCount());
    GetOutput().Publish();
}

NFindDrillPathShape::NFindDrillPathShape(NPoint5DTaskProcessor* input,
                                         const NSpiralParameters* params,
                                         const NDrillFeature* feature)
    : NFindDrillPath(input, params, feature, "FindDrillPathShape",
                     [](const NDrillInput& in) -> std::unique_ptr<NDrillPathGeometry> {
                         return std::make_unique<NDrillShapeGeometry>(in);
                     }) {}

NFindDrillPathSlot::NFindDrillPathSlot(NPoint5DTaskProcessor* input,
                                       const NSpiralParameters* params,
                                       const NDrillFeature* feature)
    : NFindDrillPath(input, params, feature, "FindDrillPathSlot",
                     [](const NDrillInput& in) -> std::unique_ptr<NDrillPathGeometry> {
                         return std::make_unique<NDrillSlotGeometry>(in);
                     }) {}

NFindDrillPathWide::NFindDrillPathWide(NPoint5DTaskProcessor* input,
                                       const NSpiralParameters* params,
                                       const NDrillFeature* feature)
    : NFindDrillPath(input, params, feature, "FindDrillPathWide",
                     [](const NDrillInput& in) -> std::unique_ptr<NDrillPathGeometry> {
                         return std::make_unique<NDrillWideGeometry>(in);
                     }) {}

NFindDrillPathSlotWide::NFindDrillPathSlotWide(NPoint5DTaskProcessor* input,
                                               const NSpiralParameters* params,
                                               const NDrillFeature* feature)
    : NFindDrillPath(input, params, feature, "FindDrillPathSlotWide",
                     [](const NDrillInput& in) -> std::unique_ptr<NDrillPathGeometry> {
                         return std::make_unique<NDrillSlotWideGeometry>(in);
                     }) {}

// Answers null for missing arguments and unknown feature types, so the caller has to test the
// result. The processors get no input processor, since the path is built from the feature alone.
std::unique_ptr<NFindDrillPath> MakeDrillPath(const NSpiralParameters* params,
                                              const NDrillFeature* feature) {
    if (params == nullptr || feature == nullptr) {
        return nullptr;
    }
    // A hole as wide as the tool is not wide: diameter 3 with a tool of 3 is plain drilling, with
    // a tool of 2 it is widened. Without a tool the plain variant is chosen, and ReadInput throws
    // when it runs.
    const bool wide = params->GetTool() != nullptr &&
                      feature->GetDiameter() > params->GetTool()->GetToolDiameter();
    switch (feature->GetFeatureType()) {
        case 1:
            if (wide) {
                return std::make_unique<NFindDrillPathWide>(nullptr, params, feature);
            }
            return std::make_unique<NFindDrillPath>(nullptr, params, feature);
        case 2:
            if (wide) {
                return std::make_unique<NFindDrillPathSlotWide>(nullptr, params, feature);
            }
            return std::make_unique<NFindDrillPathSlot>(nullptr, params, feature);
        case 3:
            // Shapes use one class whatever their diameter.
            return std::make_unique<NFindDrillPathShape>(nullptr, params, feature);
        default:
            return nullptr;
    }
}

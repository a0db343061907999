/*
 * Builds the carving path layer by layer, over a blank path looked up by angle and a target path
 * walked by index. Begin prepares both paths and must come before MakeLayer, which adds a run-in
 * and then a plunge, an arc and a retreat per fragment. These steps share mPathIndex, the next
 * target point to visit, and mLayer, which sets the depth, so their order matters. NCarve gathers
 * the settings from the eye, tool and material, and then makes one layer per item.
 */
#include "src/toolpath/NCarve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NSurfaceHeights.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"

namespace {

// A blank without a diameter is taken as this wide.
constexpr double kDefaultBlankDiameter = 90.0;
// Plunges and retreats move in steps of this.
constexpr double kRadialStep = 0.5;

// Turns a failed lookup into an error, so that the marker value never enters the path as if it
// were a radius.
double Found(double radius) {
    if (radius == NPathLookup::kNotFound) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The blank's path does not surround the lens centre");
    }
    return radius;
}

}  // namespace

NCarvePath::NCarvePath(const NCarveSettings& settings, const NSurfaceHeights& surfaces)
    : mSettings(settings), mSurfaces(&surfaces) {}

// A margin of 5 with a feed of 2 gives 3 layers, and a negative margin gives 0. The limit is
// tested on the double, before the cast, and in a form that also refuses a NaN.
int32_t NCarvePath::LayerCount(double thicknessMargin, double roughFeed) {
    if (!(roughFeed > 0.0)) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "Carving needs a rough feed above 0");
    }
    const double layers = std::ceil(thicknessMargin / roughFeed);
    if (!(layers <= kMaxLayers)) {
        throw NToolPathException(
            NToolPathError::kInvalidSetting,
            "Carving would need more than " + std::to_string(kMaxLayers) + " layers");
    }
    return std::max(0, static_cast<int32_t>(layers));
}

// Layers count from 1. With a back-to-front difference of 4, a feed of 2, 3 layers and a flute of
// 12, layers 1 and 2 lie at 2 and 0, while layer 3 takes its depth from the flute and lies at -5.
double NCarvePath::LayerZ(int32_t layer, double baseRadius, double baseAngle) const {
    const double edge =
        mSurfaces->BackZ(baseRadius, baseAngle) - mSurfaces->FrontZ(baseRadius, baseAngle);
    if (layer == mSettings.layerCount) {
        return edge - (mSettings.fluteLength - 3.0);
    }
    return edge - mSettings.roughFeed * layer;
}

// Wraps in both directions; the added n is needed because % keeps the sign of a negative value.
// With 5 points, one step back from 0 gives 4. The path must not be empty, which Begin ensures.
int32_t NCarvePath::Step(int32_t index, int32_t by) const {
    const auto n = static_cast<int32_t>(mTarget.size());
    return ((index + by) % n + n) % n;
}

// The first step measures the starting point against itself and covers nothing, so the count
// includes that point. With points 10 degrees apart, a limit of 25 degrees takes 4 steps: 0, 10,
// 20, 30. A limit of 0 takes none.
int32_t NCarvePath::WalkSteps(double limit, int32_t from) const {
    const auto n = static_cast<int64_t>(mTarget.size());
    // A path round the centre covers a full turn per lap, so this many steps always suffice.
    const int64_t bound = (static_cast<int64_t>(std::ceil(limit / kTwoPi)) + 2) * n;
    double covered = 0.0;
    double previous = mTarget[static_cast<size_t>(from)].GetAngle().GetRadians();
    int32_t j = from;
    int64_t steps = 0;
    while (covered < limit) {
        if (steps >= bound) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "The carving path does not go round the lens centre in the "
                                     "direction of the cut");
        }
        const double current = mTarget[static_cast<size_t>(j)].GetAngle().GetRadians();
        double step = 0.0;
        SignedAngularDistance(previous, current, step);
        // Movement against the direction of travel counts as negative, so a path that briefly
        // turns back has to make up that angle.
        covered += mDirection * step;
        previous = current;
        ++steps;
        j = Step(j, mDirection);
    }
    return static_cast<int32_t>(steps);
}

void NCarvePath::Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> targetPath) {
    if (startPath.size() < 2 || targetPath.size() < 2) {
        throw NToolPathException(NToolPathError::kEmptyOutline,
                                 "Carving needs a blank and a target path of two points or more");
    }
    // The sign serves both as the index step along the target and as the sign of the angle
    // covered, so the target's angles must increase with its index.
    mDirection = mSettings.clockwise ? 1 : -1;
    mLayer = 1;
    std::vector<NPoint5D> shifted = startPath;
    for (NPoint5D& p : shifted) {
        p.Set(p.GetRadius() - mSettings.toolDiameter, p.GetAngle());
        p.SetBase(p.GetBaseRadius() - mSettings.toolDiameter, p.GetBaseAngle());
    }
    mShiftedStart = NPathLookup(std::move(shifted));
    mStart = NPathLookup(std::move(startPath));
    mTarget = std::move(targetPath);
    // The entry angle is taken relative to the start angle: an entry of 10 and a start of 350 give
    // -340, and adding 360 makes it 20.
    mEntrySpan = mSettings.entryAngle - mSettings.startAngle;
    if (mSettings.entryAngle < mSettings.startAngle) {
        mEntrySpan += 360.0;
    }
    // The point before the first segment that holds the entry angle; the last point when none
    // does.
    const double entry = mEntrySpan * kRadiansPerDegree;
    const auto n = static_cast<int32_t>(mTarget.size());
    mStartIndex = n - 1;
    for (int32_t k = 1; k < n; ++k) {
        const double a = mTarget[static_cast<size_t>(k - 1)].GetAngle().GetRadians();
        const double b = mTarget[static_cast<size_t>(k)].GetAngle().GetRadians();
        const double span = AngleDifference(a, b);
        // A segment holds the entry angle when neither of its ends is farther from it than the
        // segment is wide.
        if (AngleDifference(entry, a) <= span && AngleDifference(entry, b) <= span) {
            mStartIndex = k - 1;
            break;
        }
    }
    mPathIndex = mStartIndex;
    mRunInSteps = 0;
    if (mSettings.startDistance > 0.0) {
        mRunInSteps = WalkSteps(std::fabs(mSettings.startAngle) * kRadiansPerDegree, mPathIndex);
    }
    // AddRunInPoint divides by this count, so it must be at least 1 even without a start distance.
    mRunInSteps = std::max(mRunInSteps, 1);
}

// Places a point on the rays of an existing one at new radii. The final position remains the base
// position of the original point, while Z is taken at the moved base point, so the depth follows
// the surfaces there.
NPoint5D NCarvePath::Moved(const NPoint5D& along, double radius, double baseRadius) const {
    NPoint5D point;
    const double a = along.GetAngle().GetRadians();
    const double b = along.GetBaseAngle().GetRadians();
    point.SetXY(radius * std::cos(a), radius * std::sin(a));
    point.SetBaseXY(baseRadius * std::cos(b), baseRadius * std::sin(b));
    point.SetFinalXY(along.GetBaseX(), along.GetBaseY());
    point.SetZ(LayerZ(mLayer, point.GetBaseRadius(), point.GetBaseAngle().GetRadians()));
    return point;
}

// The extra distance shrinks evenly to 0: with a start distance of 10 and 4 steps, points 0 to 4
// add 10, 7.5, 5, 2.5 and 0. Taking the larger radius keeps the run-in from going inside the
// target path where the shifted blank lies within it.
void NCarvePath::AddRunInPoint(int32_t i, std::vector<NPoint5D>& out) {
    const double t = 1.0 - static_cast<double>(i) / mRunInSteps;
    const double d = mSettings.startDistance * t;
    const NPoint5D& p = mTarget[static_cast<size_t>(mPathIndex)];
    const double r =
        std::max(Found(mShiftedStart.RadiusAt(p.GetAngle().GetRadians())), p.GetRadius()) + d;
    const double base = Found(mShiftedStart.BaseRadiusAt(p.GetBaseAngle().GetRadians())) + d;
    NPoint5D point = Moved(p, r, base);
    NPointFields::SetFeed(point, mSettings.startSpeed);
    out.push_back(point);
}

// Moves inward along the ray of the target point visited last, one before mPathIndex. From radius
// 34 to a target at 32.2 it adds 33.5, 33 and 32.5; the arc then goes on from the next target
// point. Nothing is added when the path is already within one step of the target.
void NCarvePath::AddPlunge(std::vector<NPoint5D>& out) {
    const NPoint5D& q = mTarget[static_cast<size_t>(Step(mPathIndex, -mDirection))];
    // Taken by value, because the push_back calls below may reallocate the vector. The path must
    // already hold a point, which the run-in provides.
    const NPoint5D last = out.back();
    for (double s = kRadialStep; s < last.GetRadius() - q.GetRadius(); s += kRadialStep) {
        out.push_back(Moved(q, last.GetRadius() - s, last.GetBaseRadius() - s));
    }
}

void NCarvePath::AddFragmentArc(std::vector<NPoint5D>& out) {
    const double arc = kTwoPi / mSettings.fragments;
    const auto bound = static_cast<int64_t>(mTarget.size()) * 3;
    double covered = 0.0;
    // Measuring starts at the point before mPathIndex, so the first step of the arc counts towards
    // the angle.
    double previous =
        mTarget[static_cast<size_t>(Step(mPathIndex, -mDirection))].GetAngle().GetRadians();
    // The tolerance keeps rounding from adding another point when the arc is already complete.
    // Four fragments over points 1 degree apart take 90 points each. An arc that overshoots its
    // share does not shorten the next, since each one counts from 0.
    for (int64_t steps = 0; arc - covered > 0.0001; ++steps) {
        if (steps >= bound) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "The carving path does not go round the lens centre in the "
                                     "direction of the cut");
        }
        const NPoint5D& p = mTarget[static_cast<size_t>(mPathIndex)];
        const double current = p.GetAngle().GetRadians();
        double step = 0.0;
        SignedAngularDistance(previous, current, step);
        covered += mDirection * step;
        previous = current;
        NPoint5D point = p;
        point.SetZ(LayerZ(mLayer, p.GetBaseRadius(), p.GetBaseAngle().GetRadians()));
        out.push_back(point);
        mPathIndex = Step(mPathIndex, mDirection);
    }
}

// Moves outward along the ray of the arc's last point. With a blank radius of 31 and a target
// radius of 30, the limit is 32 and the points lie at 30.5, 31 and 31.5. The added 1.0 is twice
// the step, so the retreat ends at least 0.5 outside the blank. The next plunge comes back along
// the same ray.
void NCarvePath::AddRetreat(std::vector<NPoint5D>& out) {
    const NPoint5D& q = mTarget[static_cast<size_t>(Step(mPathIndex, -mDirection))];
    const double limit = Found(mStart.RadiusAt(q.GetAngle().GetRadians())) + 1.0;
    for (double s = kRadialStep; s < limit - q.GetRadius(); s += kRadialStep) {
        NPoint5D point = q;
        point.Set(q.GetRadius() + s, q.GetAngle());
        point.SetBase(q.GetBaseRadius() + s, q.GetBaseAngle());
        point.SetFinalXY(q.GetBaseX(), q.GetBaseY());
        point.SetZ(LayerZ(mLayer, point.GetBaseRadius(), q.GetBaseAngle().GetRadians()));
        NPointFields::SetFeed(point, 0.0);
        out.push_back(point);
    }
}

void NCarvePath::MakeLayer(std::vector<NPoint5D>& out) {
    // Both ends are included, so the run-in has mRunInSteps + 1 points, and the last one gets no
    // extra distance.
    for (int32_t i = 0; i <= mRunInSteps; ++i) {
        AddRunInPoint(i, out);
        mPathIndex = Step(mPathIndex, mDirection);
    }
    for (int32_t f = 0; f < mSettings.fragments; ++f) {
        AddPlunge(out);
        AddFragmentArc(out);
        AddRetreat(out);
    }
    // Each layer starts again from the same target point, wherever the arcs ended. LayerZ
    // recognises the last layer by its number, so Begin must be followed by exactly layerCount
    // calls.
    mPathIndex = mStartIndex;
    ++mLayer;
}

std::vector<NPoint5D> NCarvePath::Build(std::vector<NPoint5D> startPath,
                                        std::vector<NPoint5D> targetPath) {
    Begin(std::move(startPath), std::move(targetPath));
    std::vector<NPoint5D> out;
    for (int32_t layer = 0; layer < mSettings.layerCount; ++layer) {
        MakeLayer(out);
    }
    return out;
}

NCarve::NCarve(NPoint5DTaskProcessor* start, NPoint5DTaskProcessor* target,
               const NSpiralParameters* params)
    : NPoint5DTaskProcessor(params), mStart(start), mTarget(target) {
    SetEnabled(true);
}

// Defined here because the header only forward-declares NSurfaceHeights, and deleting it through
// the unique_ptr needs the complete type.
NCarve::~NCarve() = default;

void NCarve::Begin() {
    const NSpiralParameters* params = GetSpiralParameters();
    const NEye* eye = params != nullptr ? params->GetEye() : nullptr;
    const NLens* finished = eye != nullptr ? eye->GetFinishedLens() : nullptr;
    const NLens* blank = eye != nullptr ? eye->GetBlankLens() : nullptr;
    if (finished == nullptr || blank == nullptr || finished->GetBevel() == nullptr ||
        params->GetTool() == nullptr || params->GetMaterialParams() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "Carving needs the blank and the finished lens with its bevel "
                                 "rule, the mill and its material parameters");
    }
    const NMaterialParams& material = *params->GetMaterialParams();
    NLog::Write(mLog, NLogCategory::Tpl, 4, "StartDistance: %0.3f",
                material.GetRoughStartDistance());
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Carving Fragments: %d",
                material.GetRoughCarvingFragments());
    double diameter = blank->GetDiameter();
    if (NUtils::IsUnset(diameter)) {
        diameter = kDefaultBlankDiameter;
    }
    double margin = finished->FindMaxThicknessMargin(diameter);
    // A margin of exactly 0 would give no layers, so the centre thickness stands in for it.
    if (margin == 0.0) {
        margin = finished->GetCenterThickness();
    }
    NCarveSettings settings;
    settings.startDistance = params->GetStartDistance();
    settings.startAngle = params->GetStartAngle();
    settings.entryAngle = params->GetEntryAngle();
    settings.startSpeed = params->GetStartSpeed();
    settings.clockwise = params->IsClockwise();
    settings.toolDiameter = params->GetTool()->GetToolDiameter();
    settings.fluteLength = params->GetTool()->GetFluteLength();
    settings.roughFeed = material.GetRoughFeed();
    settings.fragments = material.GetRoughCarvingFragments();
    settings.layerCount = NCarvePath::LayerCount(margin, settings.roughFeed);
    // The geometry keeps a pointer to these heights, so they are made first. The member order in
    // the class also destroys them after the geometry.
    mSurfaces = std::make_unique<NLensHeights>(*finished);
    mGeometry = std::make_unique<NCarvePath>(settings, *mSurfaces);
    // Reads the outputs of both source processors, which must therefore hold their full paths by
    // now.
    mGeometry->Begin(mStart->GetOutput().GetPoints(), mTarget->GetOutput().GetPoints());
    SetItemCount(static_cast<uint32_t>(settings.layerCount));
}

// The item number is not used: the depth comes from the geometry's own layer counter, so items
// must run one at a time, once each.
void NCarve::ProcessItem(uint32_t) {
    mGeometry->MakeLayer(GetOutput().GetWorkingPoints());
}

void NCarve::Finish() {
    GetOutput().Publish();
    // Until here an item was a layer; from now on the count is that of the output.
    SetItemCount(GetOutput().GetCount());
}

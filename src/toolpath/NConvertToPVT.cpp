/*
 * Converts path points into timed machine points in two passes. The first pass maps each input
 * point to axis values, times its segment from the last kept point and drops it if the segment is
 * refused; the second sets the velocities, which need both neighbours and so wait until the list
 * is complete. Both processors follow this through Begin, ProcessItem and Finish, and write into a
 * destination vector that belongs to the caller. Begin has to run first, because it checks the
 * parameters and copies the predecessor's points. Drilling adds a step between the passes: the
 * whole hole is turned and shifted before the velocities are computed.
 */
#include "src/toolpath/NConvertToPVT.h"

#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

namespace NPvtGeometry {

namespace {

// Drill feeds are kept in mm per minute; the timing takes metres per minute.
constexpr double kDrillFeedToMetres = 0.06;
// The grooving depth is measured from a reference this far out from the final point.
constexpr double kGrooveReference = 0.5;

bool IsShelving(int32_t phaseType) {
    return phaseType == NPhaseType::kShelving || phaseType == NPhaseType::kSegmentedShelving;
}

// A feed of exactly 0 counts as not set, so a point cannot ask for a zero feed of its own.
double FeedOf(const NPoint5D& point, double speed) {
    const double own = NPointFields::GetFeed(point);
    return own != 0.0 ? own : speed;
}

}  // namespace

// Y stays 0 because the direction is carried by C: a point at (3, 4) becomes X 5, Y 0. The tilt
// goes to B.
NToolPathPoint MachinePoint(const NPoint5D& point, double toolOffset, int32_t phaseType) {
    // Other phases get 0 here even if the point carries a groove offset.
    const double groove =
        phaseType == NPhaseType::kGrooving ? NPointFields::GetGrooveZOffset(point) : 0.0;
    // C points the lens's own direction at the tool: the angle turned by half a turn, brought
    // once towards the range.
    double c = point.GetAngle().GetRadians() + kPi;
    // One correction is enough for angles from -5 pi to 3 pi. An angle of 1.5 pi gives 2.5 pi and
    // becomes 0.5 pi; an angle of pi gives exactly 2 pi and stays, as do negative values down to
    // -2 pi.
    if (c > kTwoPi) {
        c -= kTwoPi;
    } else if (c < -kTwoPi) {
        c += kTwoPi;
    }
    NToolPathPoint machine;
    machine.SetAll(std::hypot(point.GetX(), point.GetY()), 0.0, point.GetZ() - toolOffset + groove,
                   0.0, point.GetTilt().GetRadians(), c,
                   std::hypot(point.GetBaseX(), point.GetBaseY()), 0.0);
    return machine;
}

// Outside shelving, the final point is projected onto the point's own direction and subtracted
// from its radius. With radius 30 and final radius 28 the result is 2 when the directions agree,
// and 30 - 14 = 16 when they are 60 degrees apart.
double ComputeXRotation(const NPoint5D& point, int32_t phaseType) {
    if (IsShelving(phaseType)) {
        return NPointFields::GetXRotation(point);
    }
    const double angle = point.GetAngle().GetRadians();
    if (phaseType == NPhaseType::kGrooving) {
        const double fx = point.GetFinalX();
        const double fy = point.GetFinalY();
        const double dx = point.GetX() - fx;
        const double dy = point.GetY() - fy;
        const double length = std::hypot(dx, dy);
        double gx = fx;
        double gy = fy;
        // The reference moves from the final point towards the current one: final (20, 0) and
        // point (22, 0) give (20.5, 0) and a depth of 1.5. When both coincide there is no
        // direction to move in, and the test avoids dividing by zero.
        if (length != 0.0) {
            gx += kGrooveReference * dx / length;
            gy += kGrooveReference * dy / length;
        }
        return point.GetRadius() -
               std::cos(AngleDifference(angle, SafeAtan2(gy, gx))) * std::hypot(gx, gy);
    }
    return point.GetRadius() -
           std::cos(AngleDifference(angle, point.GetFinalAngle().GetRadians())) *
               point.GetFinalRadius();
}

bool AppendPoint(std::vector<NToolPathPoint>& destination, const std::vector<NPoint5D>& input,
                 size_t i, const NSettings& settings) {
    const NPoint5D& point = input[i];
    // This is the last kept point, so after a drop the next segment spans the gap. The pointer is
    // used before push_back, which may move the vector's storage.
    const NToolPathPoint* previous = destination.empty() ? nullptr : &destination.back();
    NToolPathPoint machine = MachinePoint(point, settings.toolOffset, settings.phaseType);
    const double feed = FeedOf(point, settings.speed);
    // The previous input point whether or not it was kept; a zero point before the first.
    const NPoint5D previousInput = i > 0 ? input[i - 1] : NPoint5D();
    // The planar and shape variants also get the two input points. After a drop, previousInput and
    // previous no longer stand for the same point.
    bool kept = false;
    if (!settings.shapeTiming) {
        kept = machine.ComputeSegment(previous, feed, false);
    } else if (IsShelving(settings.phaseType)) {
        kept = machine.ComputeSegmentPlanar(previous, feed, point, previousInput);
    } else {
        kept = machine.ComputeSegmentFromShapePoints(previous, feed, point, previousInput);
    }
    if (!kept) {
        return false;
    }
    // The rotation is computed from the input point, since the final outline values are read from
    // there.
    machine.SetRotations(ComputeXRotation(point, settings.phaseType), settings.toolOffset);
    destination.push_back(machine);
    return true;
}

// The first point has no predecessor and the last no follower, so each gets null on that side; a
// single point gets null on both. Points change in place in ascending order, so each sees a
// predecessor that is already done.
void ComputeVelocities(std::vector<NToolPathPoint>& points) {
    for (size_t k = 0; k < points.size(); ++k) {
        points[k].ComputeSegmentTiming(k > 0 ? &points[k - 1] : nullptr,
                                       k + 1 < points.size() ? &points[k + 1] : nullptr);
    }
}

// Does the processor's work in one call, without a chain. The result can be shorter than the
// input, so indices need not match.
std::vector<NToolPathPoint> Convert(const std::vector<NPoint5D>& input, const NSettings& settings) {
    std::vector<NToolPathPoint> out;
    for (size_t i = 0; i < input.size(); ++i) {
        AppendPoint(out, input, i, settings);
    }
    ComputeVelocities(out);
    return out;
}

// Needs i to be within a non-empty input. C comes from the first input point and is thus equal for
// the whole hole; TurnOntoXAxis replaces it later.
bool AppendDrillingPoint(std::vector<NToolPathPoint>& destination,
                         const std::vector<NPoint5D>& input, size_t i, double speed,
                         double thirdRate) {
    const NPoint5D& point = input[i];
    const NToolPathPoint* previous = destination.empty() ? nullptr : &destination.back();
    const NPoint5D& first = input.front();
    NToolPathPoint machine;
    machine.SetAll(point.GetX(), point.GetY(), point.GetZ(), 0.0, point.GetTilt().GetRadians(),
                   -SafeAtan2(first.GetY(), first.GetX()), point.GetBaseX(), point.GetBaseY());
    double feed = NPointFields::GetFeed(point) * kDrillFeedToMetres;
    // The fallback comes after the conversion, so the phase's speed is used unscaled. The first
    // point of a drill path relies on it, as it is written with feed 0.
    if (feed == 0.0) {
        feed = speed;
    }
    const double second = NPointFields::GetSecondRate(point);
    // The drill path stores its spindle speed as the second rate; 0 falls back to the phase's
    // third rate.
    machine.SetValue2(second != 0.0 ? second : thirdRate);
    if (!machine.ComputeSegment(previous, feed, false)) {
        return false;
    }
    machine.SetRotations(0.0, 0.0);
    destination.push_back(machine);
    return true;
}

// With the middle at (0, 10) the turn is -90 degrees: a point there moves to (10, 0) and gets C =
// -pi/2.
void TurnOntoXAxis(std::vector<NToolPathPoint>& points, double mx, double my, double surfaceZ) {
    const double turn = -SafeAtan2(my, mx);
    const double turnDegrees = turn * 180.0 / kPi;
    for (NToolPathPoint& p : points) {
        const double r = std::hypot(p.GetX(), p.GetY());
        // The sum is formed in degrees and converted back; it is the point's own direction plus
        // the turn.
        const double angle =
            (turnDegrees + SafeAtan2(p.GetY(), p.GetX()) * 180.0 / kPi) * kPi / 180.0;
        p.SetX(r * std::cos(angle));
        p.SetY(r * std::sin(angle));
        p.SetC(turn);
    }
    // The shift is the tangent of B times the height above the surface, so it has to follow the
    // turn. With B at 45 degrees, a point 2 above the surface moves by -2 in X, and one at surface
    // height stays.
    for (NToolPathPoint& p : points) {
        const double b = p.GetB();
        // Near 90 degrees the cosine vanishes and the shift would grow without bound.
        if (std::fabs(std::cos(b)) < 1e-12) {
            throw NToolPathException(NToolPathError::kCalculationFailed,
                                     "A drill cannot meet the front surface lying flat");
        }
        p.SetX(p.GetX() - std::sin(b) * (p.GetZ() - surfaceZ) / std::cos(b));
    }
}

}  // namespace NPvtGeometry

namespace {

std::string PvtHeader() {
    return "X,Y,Z,A,B,C,X Rotation,Z Rotation,FeedRate";
}

// A row past the end gives an empty text. The values follow the header's column order, so a new
// column has to be added to the header, the array and the loop bound.
std::string PvtValues(const std::vector<NToolPathPoint>& points, uint32_t row) {
    if (row >= points.size()) {
        return std::string();
    }
    const NToolPathPoint& p = points[row];
    const double values[] = {p.GetX(), p.GetY(),         p.GetZ(),         p.GetA(),       p.GetB(),
                             p.GetC(), p.GetXRotation(), p.GetZRotation(), p.GetFeedRate()};
    std::string text;
    for (size_t k = 0; k < 9; ++k) {
        if (k > 0) {
            text += ",";
        }
        text += FormatCsvNumber(values[k]);
    }
    return text;
}

// Both Begin methods call this first, so that they can use the parameters and the destination
// without further tests.
const NSpiralParameters& RequireParams(const NPoint5DTaskProcessor& processor,
                                       const void* destination) {
    if (processor.GetSpiralParameters() == nullptr || destination == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "Convert to PVT has no phase parameters or no point vector");
    }
    return *processor.GetSpiralParameters();
}

}  // namespace

NConvertToPVT::NConvertToPVT(NPoint5DTaskProcessor* predecessor,
                             std::vector<NToolPathPoint>* destination,
                             const NSpiralParameters* params, bool shapeTiming)
    : NPoint5DTaskProcessor(params),
      mPredecessor(predecessor),
      mDestination(destination),
      mShapeTiming(shapeTiming) {
    // A null destination is accepted here and refused later, in Begin.
    if (mDestination != nullptr) {
        mDestination->clear();
    }
    SetEnabled(true);
}

void NConvertToPVT::Begin() {
    const NSpiralParameters& params = RequireParams(*this, mDestination);
    mSettings.phaseType = params.GetPhaseType();
    mSettings.toolOffset = params.GetToolOffset();
    mSettings.speed = params.GetSpeed();
    mSettings.shapeTiming = mShapeTiming;
    GetOutput().CopyFrom(mPredecessor->GetOutput());
    // An upper bound, since points may still be dropped.
    mDestination->reserve(mDestination->size() + GetOutput().GetWorkingCount());
    SetItemCount(GetOutput().GetWorkingCount());
}

void NConvertToPVT::ProcessItem(uint32_t item) {
    NPvtGeometry::AppendPoint(*mDestination, GetOutput().GetWorkingPoints(), item, mSettings);
}

void NConvertToPVT::Finish() {
    NPvtGeometry::ComputeVelocities(*mDestination);
    // From here the count means kept points, matching the rows of GetCsvValues.
    SetItemCount(static_cast<uint32_t>(mDestination->size()));
}

// The index is that of a working point, not of a destination row. The phase type is set in Begin.
double NConvertToPVT::ComputeXRotation(uint32_t i) const {
    return NPvtGeometry::ComputeXRotation(GetOutput().GetWorkingPoint(i), mSettings.phaseType);
}

std::string NConvertToPVT::GetCsvHeader() const {
    return PvtHeader();
}

std::string NConvertToPVT::GetCsvValues(uint32_t row) const {
    return mDestination != nullptr ? PvtValues(*mDestination, row) : std::string();
}

NConvertToPVTDrilling::NConvertToPVTDrilling(NPoint5DTaskProcessor* predecessor,
                                             std::vector<NToolPathPoint>* destination,
                                             const NSpiralParameters* params,
                                             const NDrillFeature* feature)
    : NPoint5DTaskProcessor(params),
      mDestination(destination),
      mFeature(feature),
      mPredecessor(predecessor) {
    if (mDestination != nullptr) {
        mDestination->clear();
    }
    SetEnabled(true);
}

void NConvertToPVTDrilling::Begin() {
    const NSpiralParameters& params = RequireParams(*this, mDestination);
    const NEye* eye = params.GetEye();
    const NLens* lens = eye != nullptr ? eye->GetFinishedLens() : nullptr;
    // Finish follows these pointers without testing them again, so they are all checked before any
    // point is converted.
    if (mFeature == nullptr || lens == nullptr || lens->GetEdge() == nullptr ||
        lens->GetBevel() == nullptr || params.GetCycleParams() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "Drilling needs its feature, the finished lens with its edge and "
                                 "bevel rule, and the cycle parameters");
    }
    GetOutput().CopyFrom(mPredecessor->GetOutput());
    SetItemCount(GetOutput().GetWorkingCount());
}

void NConvertToPVTDrilling::ProcessItem(uint32_t item) {
    const NSpiralParameters& params = *GetSpiralParameters();
    NPvtGeometry::AppendDrillingPoint(*mDestination, GetOutput().GetWorkingPoints(), item,
                                      params.GetSpeed(), params.GetThirdRate());
}

void NConvertToPVTDrilling::Finish() {
    const NSpiralParameters& params = *GetSpiralParameters();
    const NLens& lens = *params.GetEye()->GetFinishedLens();
    const double mx =
        mFeature->GetMidXCentered(*lens.GetEdge(), params.GetCycleParams()->mActiveEyeCode);
    const double my = mFeature->GetMidY();
    // The front height is taken at the hole's middle, before the turn, in the lens's own
    // coordinates.
    const double surface = lens.GetBevel()->GetFrontZ(std::hypot(mx, my), SafeAtan2(my, mx));
    NPvtGeometry::TurnOntoXAxis(*mDestination, mx, my, surface);
    NPvtGeometry::ComputeVelocities(*mDestination);
    // The CSV rows come from this copy, so later changes to the destination do not reach them, and
    // there are no rows before the first Finish.
    mFinished = *mDestination;
    SetItemCount(static_cast<uint32_t>(mDestination->size()));
}

std::string NConvertToPVTDrilling::GetCsvHeader() const {
    return PvtHeader();
}

std::string NConvertToPVTDrilling::GetCsvValues(uint32_t row) const {
    return PvtValues(mFinished, row);
}

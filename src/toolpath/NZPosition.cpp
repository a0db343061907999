/*
 * Gives each path point its Z, either from the lens's front surface or, for grooving and full-rim
 * lenses, from the bevel apex at the finished edge. NFindZPosition chooses the mode in Begin and
 * computes the heights item by item in a separate working list. Finish copies them to the output,
 * moves full-rim finishing points outward where the bevel needs clearance, smooths Z and
 * publishes. The functions in NZPositionGeometry hold the arithmetic and keep no state.
 */
#include "src/toolpath/NZPosition.h"

#include <algorithm>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NBoxGrid.h"
#include "src/toolpath/NSmoothing.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"

namespace NZPositionGeometry {

bool UsesApexMode(int32_t phaseType, bool fullRim) {
    return fullRim || phaseType == NPhaseType::kGrooving;
}

// The Z the point already carries stays as an offset on top of the surface height. The surface is
// read one cutting radius inside the point: at radius 45 with a cutting radius of 20, that is 25
// from the lens centre. The angle goes in as degrees here, whereas the bevel calls take radians.
double SurfaceZ(const NLens& lens, const NPoint5D& point, double cuttingRadius) {
    // The surface in the point's own meridian: on a toric front the height depends on it.
    return point.GetZ() +
           lens.GetFrontSurfaceZ(point.GetRadius() - cuttingRadius, point.GetAngle().GetDegrees());
}

// Unlike SurfaceZ, this ignores the Z the point came with. The edge radius comes from the
// reference outline under the base angle and is reduced by the gap between nominal and cutting
// radius: edge 25, tool 20 and cutting radius 19.5 ask for the apex at 24.5.
double ApexZ(const NBevel& bevel, const NPathLookup& reference, const NPoint5D& point,
             double toolRadius, double cuttingRadius) {
    const double theta = point.GetBaseAngle().GetRadians();
    const double edge = reference.BaseRadiusAt(theta);
    if (edge == NPathLookup::kNotFound) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The finished edge does not surround the lens centre");
    }
    return bevel.GetApexZOnTool(edge - (toolRadius - cuttingRadius), theta, 0.0);
}

// Each point is taken in turn as the tool position p and compared with the finished edge points q
// under the tool. Between the cutting and the nominal radius the tool leaves room that widens with
// slope t, so q must lie within t * h of p's apex height. If the nominal radius is not larger than
// the cutting radius, no pair qualifies and nothing moves.
void ApplyBevelClearance(std::vector<NPoint5D>& points, const NBevel& bevel, double toolRadius,
                         double cuttingRadius) {
    const size_t n = points.size();
    std::vector<double> apex(n), finalX(n), finalY(n), need(n, 0.0);
    std::vector<NBoxGrid::Box> boxes(n);
    for (size_t k = 0; k < n; ++k) {
        apex[k] =
            bevel.GetApexZ(points[k].GetFinalRadius(), points[k].GetFinalAngle().GetRadians());
        finalX[k] = points[k].GetFinalX();
        finalY[k] = points[k].GetFinalY();
        boxes[k] = {finalX[k], finalY[k], finalX[k], finalY[k]};
    }
    const NBoxGrid grid(std::move(boxes));
    const double t = std::tan(kClearanceAngle);
    std::vector<uint32_t> candidates;
    for (size_t p = 0; p < n; ++p) {
        const double x = points[p].GetX();
        const double y = points[p].GetY();
        const double zP = apex[p];
        grid.Collect({x - toolRadius, y - toolRadius, x + toolRadius, y + toolRadius}, candidates);
        for (const uint32_t q : candidates) {
            const double dx = x - finalX[q];
            const double dy = y - finalY[q];
            // The grid only narrows the search; the exact tests are made here. Written as negated
            // comparisons, they also skip a pair whose distance is not a number.
            if (!(std::fabs(dx) <= toolRadius && std::fabs(dy) <= toolRadius)) {
                continue;
            }
            const double dist = std::sqrt(dx * dx + dy * dy);
            if (!(toolRadius > dist)) {
                continue;
            }
            const double h = dist - cuttingRadius;
            if (!(h > 0.0)) {
                continue;
            }
            const double zQ = apex[q];
            // Example with t = 0.5 and h = 1: apex heights zP = 3 and zQ = 4 allow up to 3.5, so q
            // lacks 0.5. The largest lack over all tool positions is kept.
            if (zP + t * h < zQ) {
                need[q] = std::max(need[q], zQ - (zP + t * h));
            }
            if (zP - t * h > zQ) {
                need[q] = std::max(need[q], (zP - t * h) - zQ);
            }
        }
    }
    // Points move only after every pair has been compared, so the result does not depend on their
    // order. Dividing by t turns the missing height into a radial distance: 0.5 at slope 0.5 moves
    // the point out by 1.
    for (size_t k = 0; k < n; ++k) {
        points[k].Set(points[k].GetRadius() + need[k] / t, points[k].GetAngle());
    }
}

void SmoothZ(std::vector<NPoint5D>& points, int passes) {
    std::vector<double> z(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        z[i] = points[i].GetZ();
    }
    NSmoothing::Smooth(z, passes);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].SetZ(z[i]);
    }
}

}  // namespace NZPositionGeometry

NFindZPosition::NFindZPosition(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* reference,
                               const NSpiralParameters* params)
    : NPoint5DTaskProcessor(params), mInput(input), mReference(reference) {
    if (params != nullptr && params->GetEye() != nullptr) {
        mLens = params->GetEye()->GetFinishedLens();
    }
    SetEnabled(true);
}

void NFindZPosition::Begin() {
    const NSpiralParameters* params = GetSpiralParameters();
    if (params == nullptr || mLens == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "FindZPosition has no finished lens to follow");
    }
    // The output keeps the input's points until Finish, and the new heights collect in mWorking.
    GetOutput().CopyFrom(mInput->GetOutput());
    mWorking = GetOutput().GetWorkingPoints();
    mApexMode = NZPositionGeometry::UsesApexMode(params->GetPhaseType(), params->GetEdgeTypeFlag());
    if (mApexMode) {
        if (mLens->GetBevel() == nullptr || params->GetTool() == nullptr) {
            throw NToolPathException(NToolPathError::kCalculationFailed,
                                     "FindZPosition needs the lens's bevel rule and the tool");
        }
        // The reference outline is read once, here, so its processor must have finished before
        // this Begin. Surface mode does not use it.
        mReferenceLookup = NPathLookup(mReference->GetOutput().GetPoints());
    }
    SetItemCount(static_cast<uint32_t>(mWorking.size()));
}

// Each item writes only its own point, so items do not depend on each other. In surface mode an
// item must run once per Begin, since a second run would add the surface height again.
void NFindZPosition::ProcessItem(uint32_t item) {
    const NSpiralParameters& params = *GetSpiralParameters();
    NPoint5D& point = mWorking[item];
    if (mApexMode) {
        point.SetZ(NZPositionGeometry::ApexZ(
            *mLens->GetBevel(), mReferenceLookup, GetOutput().GetWorkingPoint(item),
            params.GetTool()->GetRadius(), params.GetToolRadius()));
    } else {
        point.SetZ(NZPositionGeometry::SurfaceZ(*mLens, point, params.GetToolRadius()));
    }
}

void NFindZPosition::Finish() {
    const NSpiralParameters& params = *GetSpiralParameters();
    std::vector<NPoint5D>& output = GetOutput().GetWorkingPoints();
    for (size_t i = 0; i < output.size() && i < mWorking.size(); ++i) {
        output[i].SetZ(mWorking[i].GetZ());
    }
    // Full rim implies apex mode, so Begin has already checked the bevel and the tool used here.
    if (params.GetPhaseType() == NPhaseType::kFinishing && params.GetEdgeTypeFlag()) {
        NZPositionGeometry::ApplyBevelClearance(
            output, *mLens->GetBevel(), params.GetTool()->GetRadius(), params.GetToolRadius());
    }
    // Smoothing comes last before publishing and changes Z alone, so the radii set by the
    // clearance stay.
    NZPositionGeometry::SmoothZ(output, NZPositionGeometry::kSmoothingPasses);
    GetOutput().Publish();
    SetItemCount(GetOutput().GetCount());
}

std::string NFindZPosition::GetCsvValues(uint32_t row) const {
    if (row >= GetOutput().GetCount()) {
        return std::string();
    }
    const NPoint5D& p = GetOutput().GetPoint(row);
    return FormatCsvNumber(p.GetX()) + "," + FormatCsvNumber(p.GetY()) + "," +
           FormatCsvNumber(p.GetZ());
}

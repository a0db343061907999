// The lens's height frame and the operations that turn probe data into fitted curves.

#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurveProbed.h"
#include "src/utils/geometry/NGeometry.h"

using NUtils::IsUnset;
using NUtils::kUnsetReal;

// Answers surface heights in one z frame and replaces the nominal lens data with curves fitted to
// probe points. The back surface is anchored at mZOffset and the front one centre thickness below
// it, so both values and the curves have to change together, which TakeOverProbedCurves does.
// Height queries prefer a probed curve and otherwise use the nominal one, which must then exist.
// The plain fit may first measure the blank centre and thin out the probe data; the fit by sector
// leaves the data alone and is adopted only if both surfaces pass.
double NLens::GetFrontSurfaceZ(double radius, double angle) const {
    const NLensCurve& curve = mProbedFrontCurve ? *mProbedFrontCurve : *mFrontCurve;
    return mZOffset - GetCenterThickness() + curve.GetSurfaceHeight(angle, radius, true);
}

double NLens::GetBackSurfaceZ(double radius, double angle) const {
    if (mProbedBackCurve) {
        return mZOffset + mProbedBackCurve->GetSurfaceHeight(angle, radius, true);
    }
    return mZOffset + mBackCurve->GetSurfaceHeight(angle, radius, false);
}

namespace {
// The surface functions take degrees, here from -180 to 180: (0, -3) gives radius 3 and -90
// degrees. The centre has no direction and is given 0.
void PolarDegrees(double x, double y, double& radius, double& degrees) {
    radius = std::hypot(x, y);
    degrees = radius == 0.0 ? 0.0 : std::atan2(y, x) * 180.0 / kPi;
}
}  // namespace

double NLens::GetFrontSurfaceZAtXY(double x, double y) const {
    double r = 0.0, a = 0.0;
    PolarDegrees(x, y, r, a);
    return GetFrontSurfaceZ(r, a);
}

double NLens::GetBackSurfaceZAtXY(double x, double y) const {
    double r = 0.0, a = 0.0;
    PolarDegrees(x, y, r, a);
    return GetBackSurfaceZ(r, a);
}

// Without a bevel rule the answer is kUnsetReal, so test it with IsUnset before calculating with
// it.
double NLens::GetBevelApexZ(double radius, double angle) const {
    return mBevel ? mBevel->GetApexZ(radius, angle) : kUnsetReal;
}

// Works on the probed curve alone, with no fallback to the nominal one. Without a probed curve it
// answers false and leaves result as it was.
bool NLens::IntersectProbedFront(const NPoint3D& from, const NPoint3D& to, NPoint3D& result) const {
    return mProbedFrontCurve && mProbedFrontCurve->IntersectSegment(from, to, result);
}

bool NLens::IntersectProbedBack(const NPoint3D& from, const NPoint3D& to, NPoint3D& result) const {
    return mProbedBackCurve && mProbedBackCurve->IntersectSegment(from, to, result);
}

// Samples circles from the rim inwards and keeps the largest amount by which the centre thickness
// exceeds the two surface heights together: 6 with heights 2 and 1.5 gives 2.5. The answer is
// never negative.
double NLens::FindMaxThicknessMargin(double diameter) const {
    // An infinite diameter would never step down to the centre.
    if (!mFrontCurve || !mBackCurve || IsUnset(diameter) || !std::isfinite(diameter)) {
        return 0.0;
    }
    const double ct = GetCenterThickness();
    double margin = 0.0;
    // A diameter of 60 gives the radii 30, 25 and so on down to 5; the centre itself is not
    // sampled. A diameter of zero or less skips the loop and answers 0.
    for (double r = diameter / 2.0; r > 0.0; r -= 5.0) {
        for (double a = 0.0; a < 400.0; a += 20.0) {
            const double m = ct - (mFrontCurve->GetSurfaceHeight(a, r, true) +
                                   mBackCurve->GetSurfaceHeight(a, r, true));
            if (m > margin) {
                margin = m;
            }
        }
    }
    return margin;
}

// Needs both probed curves and both nominal curves. With centres at 2.0 in front and 5.0 at the
// back, the thickness becomes 3.0 and mZOffset 5.0, so GetFrontSurfaceZ starts from 5.0 - 3.0 =
// 2.0, the probed front centre.
void NLens::TakeOverProbedCurves() {
    const double frontCentre = mProbedFrontCurve->GetCenterHeight();
    const double backCentre = mProbedBackCurve->GetCenterHeight();
    SetCenterThicknessOr(backCentre - frontCentre, kUnsetReal);
    mZOffset = backCentre;
    mFrontCurve->SetBaseCurve(mProbedFrontCurve->GetBaseCurve());
    mFrontCurve->SetCrossCurve(mProbedFrontCurve->GetCrossCurve());
    // The nominal back curve carries the opposite sign to the probed one: a probed -4 is stored as
    // 4.
    mBackCurve->SetBaseCurve(-mProbedBackCurve->GetBaseCurve());
    mBackCurve->SetCrossCurve(-mProbedBackCurve->GetCrossCurve());
}

// A failed blank centre or a poor fit does not stop the work: the probed curves are still
// installed and taken over, and just the return value tells. Both data sets may come back reduced.
bool NLens::BuildProbedCurves(NProbeData& front, NProbeData& back, double radiusOffset) {
    bool blankFound = true;
    // Must run before the fits, because on success it cuts the data down to the points they are
    // built from.
    if (front.GetCount() > 4) {
        blankFound = ComputeBlankCentre(front, back);
    }
    mProbedFrontCurve = std::make_unique<NLensCurveProbed>(front, radiusOffset);
    mProbedBackCurve = std::make_unique<NLensCurveProbed>(back, radiusOffset);
    TakeOverProbedCurves();
    return blankFound && mProbedFrontCurve->IsValid() && mProbedBackCurve->IsValid();
}

bool NLens::BuildProbedCurvesBySector(const NProbeData& front, const NProbeData& back,
                                      double radiusOffset) {
    // Built in local variables so that the lens never shows a half-accepted fit; the members
    // change only once both are judged.
    auto probedFront = std::make_unique<NLensCurveProbedBySector>(front, radiusOffset);
    auto probedBack = std::make_unique<NLensCurveProbedBySector>(back, radiusOffset);
    if (probedFront->GetSectorCount() == 0 || probedBack->GetSectorCount() == 0) {
        // Too few usable points to fit a surface: a curve without sectors knows no heights, so
        // it would flatten the surfaces and zero the thickness and curves taken over from it.
        // The nominal curves keep answering instead.
        NLog::Write(mLog, NLogCategory::Tpl, 2,
                    "Probe data of %d front and %d back points give no fit by sector",
                    front.GetCount(), back.GetCount());
        mProbedFrontCurve.reset();
        mProbedBackCurve.reset();
        return false;
    }
    if (!probedFront->IsValid() || !probedBack->IsValid()) {
        // A fit that misses its own probe points cannot be trusted with the centre thickness
        // and the curves: the values the lens holds (entered, or stored with the job) stay.
        NLog::Write(mLog, NLogCategory::Tpl, 2,
                    "Fit by sector not used: rated %0.1f front and %0.1f back",
                    probedFront->GetRating(), probedBack->GetRating());
        mProbedFrontCurve.reset();
        mProbedBackCurve.reset();
        return false;
    }
    mProbedFrontCurve = std::move(probedFront);
    mProbedBackCurve = std::move(probedBack);
    mProbedBySector = true;
    // Reads the member curves, so it has to follow the two moves above.
    TakeOverProbedCurves();
    return true;
}

// Finds where three radial scans cross the blank's edge and lays a circle through those points.
// Position, diameter and probe data change only at the end, so every early false leaves them
// untouched.
bool NLens::ComputeBlankCentre(NProbeData& front, NProbeData& back) {
    // 1. The radial scans: runs of points at (nearly) one angle.
    const int32_t count = front.GetCount();
    double previous = kUnsetReal;
    int s = -1;
    int32_t start[3] = {0, 0, 0};
    int32_t end[3] = {0, 0, 0};
    for (int32_t k = 0; k < count && s <= 3; ++k) {
        const double angle = front.GetPoint(k).GetAngle();
        // Compares with the point before, not with the start of the scan, so a slow drift stays in
        // one scan while a jump of more than 1 opens the next. Points after the third scan are not
        // recorded.
        if (std::fabs(previous - angle) > 1.0) {
            ++s;
            if (s < 3) {
                start[s] = k;
            }
        } else if (s >= 0 && s < 3) {
            end[s] = k;
        }
        previous = angle;
    }
    // 2. The edge crossing of each scan: the largest change of slope on either surface.
    int32_t index[3] = {0, 0, 0};
    for (int scan = 0; scan < 3; ++scan) {
        double best = 0.0;
        for (int32_t q = start[scan]; q <= end[scan]; ++q) {
            // The first four points of a scan are never tested as the last of a triple. A scan
            // that is missing or too short therefore finds no change and ends in the false below.
            if (q <= start[scan] + 3) {
                continue;
            }
            for (const NProbeData* data :
                 {static_cast<const NProbeData*>(&front), static_cast<const NProbeData*>(&back)}) {
                // The scans are delimited on the front data, and the back may hold fewer points.
                if (q >= data->GetCount()) {
                    continue;
                }
                const double h0 = data->GetPoint(q - 2).GetPosition();
                const double h1 = data->GetPoint(q - 1).GetPosition();
                const double h2 = data->GetPoint(q).GetPosition();
                // Compares the sizes of two neighbouring steps: heights 1.0, 1.2 and 3.2 give |0.2
                // - 2.0| = 1.8. The first point of the triple is kept as the crossing.
                const double m = std::fabs(std::fabs(h0 - h1) - std::fabs(h1 - h2));
                if (m > best) {
                    best = m;
                    index[scan] = q - 2;
                }
            }
        }
        if (!(best > 0.0)) {
            NLog::Write(mLog, NLogCategory::Tpl, 2,
                        "Blank centre not measured: scan %d shows no edge crossing", scan);
            return false;
        }
    }
    // 3.-5. The circle through the three crossings.
    double x[3], y[3];
    for (int scan = 0; scan < 3; ++scan) {
        // The crossing's place is read from the front data even when the back showed the larger
        // change, as both surfaces share the index.
        const NProbePoint& p = front.GetPoint(index[scan]);
        // Turns the point by half a circle: radius 30 at angle 0 lands at x = -30.
        const double a = (p.GetAngle() + 180.0) * kPi / 180.0;
        x[scan] = p.GetRadius() * std::cos(a);
        y[scan] = p.GetRadius() * std::sin(a);
    }
    const NCircle circle(x[0], y[0], x[1], y[1], x[2], y[2]);
    // Written as a negated comparison so that a NaN radius is rejected as well.
    if (!(circle.GetRadius() > 0.0)) {
        NLog::Write(mLog, NLogCategory::Tpl, 2,
                    "Blank centre not measured: the edge crossings lie on one line");
        return false;
    }
    mDx.SetValue(circle.GetCenterX(), false, 0, true);
    mDy.SetValue(circle.GetCenterY(), false, 0, true);
    mDiameter.SetValue(2.0 * circle.GetRadius(), false, 0, true);
    // 6. Keep four points of the first scan.
    front.ReducePoints(4, index[0]);
    // The back is cut with the front's index so that both surfaces keep matching points.
    back.ReducePoints(4, index[0]);
    return true;
}

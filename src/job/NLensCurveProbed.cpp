#include "src/job/NLensCurveProbed.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kProbeIndex = 1.53;
constexpr int kSectorLogLevel = 7;
constexpr size_t kBucketCount = 720;
// A ring point this close to the lens axis, as a fraction of the farthest ring point's radius,
// lies on the centre point: it has no angle of its own and cannot bound a sector.
constexpr double kCentreFraction = 0.01;
// Four points of which two lie closer together than this fraction of their spread do not fix a
// sphere: the fit would follow the rounding of the probe data, not the surface.
constexpr double kMinSeparation = 1e-4;

// Whether the four points are far enough apart to define a sphere.
bool DefineASphere(const NPoint3D (&points)[4]) {
    double nearest = HUGE_VAL;
    double farthest = 0.0;
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            const double d =
                std::hypot(points[a].GetX() - points[b].GetX(), points[a].GetY() - points[b].GetY(),
                           points[a].GetZ() - points[b].GetZ());
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    }
    return std::isfinite(farthest) && nearest >= kMinSeparation * farthest && nearest > 0.0;
}

// The curve of a sphere at the fixed probing index, without sign.
double SphereCurve(const NSphere& sphere) {
    return CurveRadiusConversion(sphere.GetRadius(), kProbeIndex);
}

// Brings an angle into [start, start + turn) by at most one turn either way.
double OneTurnInto(double angle, double turn) {
    if (angle < 0.0) {
        angle += turn;
    } else if (angle >= turn) {
        angle -= turn;
    }
    return angle;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// NLensCurveProbed

NLensCurveProbed::NLensCurveProbed(const NProbeData& data, double radiusOffset) {
    if (data.GetCount() < 3) {
        return;
    }
    const NPoint3D p0 = ProbePointToPoint3D(data.GetPoint(0));
    const NPoint3D p1 = ProbePointToPoint3D(data.GetPoint(1));
    const NPoint3D p2 = ProbePointToPoint3D(data.GetPoint(2));
    mSphere = std::make_unique<NSphere>(p0, p1, p2);
    mSphere->SetRadiusOffset(radiusOffset);
    // The check against a second sphere needs a fourth point; with exactly three there is
    // nothing to check against and the fit stands.
    if (data.GetCount() < 4) {
        return;
    }
    NSphere second(p1, p2, ProbePointToPoint3D(data.GetPoint(3)));
    second.SetRadiusOffset(radiusOffset);
    const double ra = mSphere->GetRadius();
    const double rb = second.GetRadius();
    if ((ra < 530.0 || rb < 530.0) && std::fabs(ra - rb) / std::max(ra, rb) > 0.3) {
        mValid = false;
    }
}

double NLensCurveProbed::GetSurfaceHeight(double angle, double radius, bool) const {
    if (!mSphere) {
        return 0.0;
    }
    return mSphere->Sag(NPoint2D(angle, radius, kConvertDegrees));
}

double NLensCurveProbed::GetCenterHeight() const {
    return mSphere ? mSphere->Height(NPoint2D()) : 0.0;
}

double NLensCurveProbed::GetBaseCurve() const {
    if (!mSphere) {
        return 0.0;
    }
    const double sign = mSphere->GetCentre().GetZ() < GetCenterHeight() ? -1.0 : 1.0;
    return sign * SphereCurve(*mSphere);
}

bool NLensCurveProbed::IsValid() const {
    return mValid && GetRating() > 5.0;
}

// ---------------------------------------------------------------------------------------------
// NLensCurveProbedBySector

NLensCurveProbedBySector::NLensCurveProbedBySector(const NProbeData& data, double radiusOffset)
    : mData(&data), mRadiusOffset(radiusOffset) {
    if (data.GetCount() >= kMinPoints) {
        BuildSectors();
    }
    BuildLookup();
    mCenterHeight = ComputeCenterHeight();
    mRating = ComputeRating();
}

NLensCurveProbedBySector::~NLensCurveProbedBySector() {
    mData = nullptr;
}

void NLensCurveProbedBySector::BuildSectors() {
    const int32_t n = mData->GetCount();
    auto point = [this](int32_t i) { return ProbePointToPoint3D(mData->GetPoint(i)); };
    // The ring: every point but the last two (which fix the centre height), less the points on
    // the lens axis.
    double outermost = 0.0;
    for (int32_t i = 0; i < n - 2; ++i) {
        outermost = std::max(outermost, mData->GetPoint(i).GetRadius());
    }
    std::vector<int32_t> ring;
    for (int32_t i = 0; i < n - 2; ++i) {
        if (mData->GetPoint(i).GetRadius() > kCentreFraction * outermost) {
            ring.push_back(i);
        }
    }
    const auto m = static_cast<int32_t>(ring.size());
    if (m < kMinPoints - 2) {
        NLog::Write(mLog, NLogCategory::Tpl, 2,
                    "Probe data hold %d points off the lens centre, too few to fit by sector", m);
        return;
    }
    if (m < n - 2) {
        NLog::Write(mLog, NLogCategory::Tpl, 4, "%d probe points at the lens centre left out",
                    n - 2 - m);
    }
    const int32_t half = m / 2;
    NSphere global(point(n - 2), point(n - 1), point(ring[static_cast<size_t>(half)]));
    global.SetRadiusOffset(mRadiusOffset);
    const NPoint3D centre(0.0, 0.0, global.Height(NPoint2D()));
    int32_t skipped = 0;
    for (int32_t i = 0; i < m; ++i) {
        int32_t j = i + 1;
        int32_t k = half + i;
        if (j >= m) {
            j -= m;
        }
        if (k >= m) {
            k -= m;
        }
        const NPoint3D points[4] = {point(ring[static_cast<size_t>(i)]),
                                    point(ring[static_cast<size_t>(j)]),
                                    point(ring[static_cast<size_t>(k)]), centre};
        if (!DefineASphere(points)) {
            ++skipped;
            continue;
        }
        AddSector(points[0], points[1], points[2], points[3]);
    }
    if (skipped > 0) {
        NLog::Write(mLog, NLogCategory::Tpl, 2,
                    "%d of %d sectors left out: their points do not define a sphere", skipped, m);
    }
}

void NLensCurveProbedBySector::AddSector(const NPoint3D& p1, const NPoint3D& p2, const NPoint3D& p3,
                                         const NPoint3D& c) {
    auto sphere = std::make_shared<NSphere>(p1, p2, p3, c);
    sphere->SetRadiusOffset(mRadiusOffset);
    const double a1 = OneTurnInto(p1.GetAngle(), kTwoPi);
    const double a2 = OneTurnInto(p2.GetAngle(), kTwoPi);
    const double lo = std::min(a1, a2);
    const double hi = std::max(a1, a2);
    const double rb = std::max(p1.GetRadius(), p2.GetRadius());
    if (hi - lo < kPi) {
        mSectors.push_back(std::make_unique<NProbedSector>(sphere, true, lo, hi, rb));
    } else {
        mSectors.push_back(std::make_unique<NProbedSector>(sphere, true, 0.0, lo, rb));
        mSectors.push_back(std::make_unique<NProbedSector>(sphere, false, hi, kTwoPi, rb));
    }
    NLog::Write(mLog, NLogCategory::Tpl, kSectorLogLevel,
                "Curve probed %0.3fdiopters %0.3fmm offset=%0.3fmm",
                std::fabs(SphereCurve(*sphere)), sphere->GetRadius(), sphere->GetRadiusOffset());
}

void NLensCurveProbedBySector::BuildLookup() {
    mBuckets.assign(kBucketCount, {});
    const double width = kTwoPi / static_cast<double>(kBucketCount);
    for (uint32_t s = 0; s < mSectors.size(); ++s) {
        const double start = mSectors[s]->GetStartAngle();
        const double end = mSectors[s]->GetEndAngle();
        if (!(start <= end)) {
            continue;  // holds no angle (or not finite)
        }
        // One bucket of margin on either side, so rounding at bucket edges loses nothing.
        const double first = std::max(0.0, std::floor(start / width) - 1.0);
        const double last =
            std::min(static_cast<double>(kBucketCount - 1), std::floor(end / width) + 1.0);
        for (double b = first; b <= last; b += 1.0) {
            mBuckets[static_cast<size_t>(b)].push_back(s);
        }
    }
}

const NLensCurveProbedBySector::NProbedSector* NLensCurveProbedBySector::FindSector(
    double angle) const {
    if (mSectors.empty()) {
        return nullptr;
    }
    angle = OneTurnInto(angle, kTwoPi);
    if (angle >= 0.0 && angle < kTwoPi) {
        const double width = kTwoPi / static_cast<double>(kBucketCount);
        const size_t b = std::min(kBucketCount - 1, static_cast<size_t>(std::floor(angle / width)));
        for (uint32_t s : mBuckets[b]) {
            if (mSectors[s]->Contains(angle)) {
                return mSectors[s].get();
            }
        }
        return mSectors.front().get();
    }
    // An angle more than a turn away: walk every sector, as the lookup only covers one turn.
    for (const auto& sector : mSectors) {
        if (sector->Contains(angle)) {
            return sector.get();
        }
    }
    return mSectors.front().get();
}

double NLensCurveProbedBySector::SignedCurve(const NSphere& sphere) const {
    const double sign = sphere.GetCentre().GetZ() < GetCenterHeight() ? -1.0 : 1.0;
    return sign * SphereCurve(sphere);
}

double NLensCurveProbedBySector::GetSurfaceHeight(double angle, double radius, bool) const {
    angle = OneTurnInto(angle, 360.0);
    const NProbedSector* sector = FindSector(ConvertAngle(angle, kConvertDegrees, kConvertRadians));
    if (sector == nullptr) {
        return 0.0;
    }
    return sector->GetSphere().Height(NPoint2D(angle, radius, kConvertDegrees)) - mCenterHeight;
}

bool NLensCurveProbedBySector::IntersectSegment(const NPoint3D& from, const NPoint3D& to,
                                                NPoint3D& result) const {
    const NProbedSector* sector = FindSector(from.GetAngle());
    if (sector == nullptr) {
        return false;
    }
    return sector->GetSphere().IntersectSegment(from, to, result);
}

double NLensCurveProbedBySector::GetMeridianCurve(double angle) const {
    angle = OneTurnInto(angle, 360.0);
    const NProbedSector* sector = FindSector(ConvertAngle(angle, kConvertDegrees, kConvertRadians));
    if (sector == nullptr) {
        return 0.0;
    }
    return SignedCurve(sector->GetSphere());
}

double NLensCurveProbedBySector::GetBaseCurve() const {
    if (mSectors.empty()) {
        return 0.0;
    }
    const NProbedSector* widest = mSectors.front().get();
    for (const auto& sector : mSectors) {
        if (sector->GetBoundingRadius() > widest->GetBoundingRadius()) {
            widest = sector.get();
        }
    }
    const double sign =
        mSectors.front()->GetSphere().GetCentre().GetZ() < GetCenterHeight() ? -1.0 : 1.0;
    return sign * SphereCurve(widest->GetSphere());
}

double NLensCurveProbedBySector::ComputeCenterHeight() const {
    if (mSectors.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (const auto& sector : mSectors) {
        sum += sector->GetSphere().Height(NPoint2D());
    }
    return sum / static_cast<double>(mSectors.size());
}

double NLensCurveProbedBySector::ComputeRating() const {
    if (mSectors.empty()) {
        return 0.0;
    }
    // How far each probe point lies from the surface of the sector that holds it, measured on
    // the fitted spheres themselves (without the radius offset, which moves the surface off the
    // points on purpose). The sector spheres pass through their own points, so a healthy fit
    // leaves only the two points that fixed the centre height off, by little.
    double worst = 0.0;
    for (int32_t i = 0; i < mData->GetCount(); ++i) {
        const NPoint3D p = ProbePointToPoint3D(mData->GetPoint(i));
        const NProbedSector* sector = FindSector(p.GetAngle());
        NSphere bare = sector->GetSphere();
        bare.SetRadiusOffset(0.0);
        const double distance = std::fabs(bare.Height(p) - p.GetZ());
        if (!std::isfinite(distance)) {
            return 0.0;
        }
        worst = std::max(worst, distance);
    }
    return std::max(0.0, 99.0 * (1.0 - worst / kRatingTolerance));
}

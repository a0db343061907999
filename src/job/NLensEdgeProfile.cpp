#include "src/job/NLensEdgeProfile.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NGeometry.h"
#include "src/utils/geometry/NListOfPoint.h"

namespace {

constexpr double kRadToDeg = 180.0 / kPi;

NUtils::NPoint3D MakePoint(double x, double y, double z, uint32_t tag) {
    NUtils::NPoint3D p(x, y, z);
    p.SetTag(tag);
    return p;
}

// The bevel's heights at a point of the outline.
struct BevelHeights {
    double apex;
    double front;
    double back;
};

BevelHeights HeightsAt(const NBevel& bevel, const NPoint2D& point) {
    const double r = point.GetRadius();
    const double a = point.GetAngle();
    return {bevel.GetApexZ(r, a), bevel.GetFrontZ(r, a), bevel.GetBackZ(r, a)};
}

// Turns the contour so that its point `count` comes first.
template <typename T>
void RotateLeft(std::vector<T>& contour, size_t count) {
    if (contour.empty()) {
        return;
    }
    std::rotate(contour.begin(),
                contour.begin() + static_cast<std::ptrdiff_t>(count % contour.size()),
                contour.end());
}

bool Crossing(const std::vector<NUtils::NPoint2D>& c, size_t a, size_t b, double& x, double& y) {
    return NLensEdgeProfile::SegmentIntersection(c[a].GetX(), c[a].GetY(), c[a + 1].GetX(),
                                                 c[a + 1].GetY(), c[b].GetX(), c[b].GetY(),
                                                 c[b + 1].GetX(), c[b + 1].GetY(), x, y);
}

}  // namespace

void NLensEdgeProfile::Clear() {
    mEdgeSections.clear();
    mShelfSections.clear();
}

void NLensEdgeProfile::Build(const NLens& lens) {
    Clear();
    BuildEdgeSections(lens);
    BuildShelfSections(lens);
}

NLensEdgeProfile NLensEdgeProfile::GetEdgeSection(uint32_t index) const {
    NLensEdgeProfile profile;
    profile.mPoints = mEdgeSections[index];
    return profile;
}

NLensEdgeProfile NLensEdgeProfile::GetShelfSection(uint32_t index) const {
    NLensEdgeProfile profile;
    profile.mPoints = mShelfSections[index];
    return profile;
}

bool NLensEdgeProfile::SegmentIntersection(double x1, double y1, double x2, double y2, double x3,
                                           double y3, double x4, double y4, double& x, double& y) {
    const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0.0) {
        return false;
    }
    // Where along each segment the lines cross; the crossing counts only strictly inside both,
    // so neighbouring segments of a contour, which share an end, never cross.
    const double t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d;
    const double u = ((x1 - x3) * (y1 - y2) - (y1 - y3) * (x1 - x2)) / d;
    constexpr double kEps = 1e-9;
    if (!(t > kEps && t < 1.0 - kEps && u > kEps && u < 1.0 - kEps)) {
        x = 0.0;
        y = 0.0;
        return false;
    }
    x = ((x1 * y2 - y1 * x2) * (x3 - x4) - (x1 - x2) * (x3 * y4 - y3 * x4)) / d;
    y = ((x1 * y2 - y1 * x2) * (y3 - y4) - (y1 - y2) * (x3 * y4 - y3 * x4)) / d;
    return true;
}

uint32_t NLensEdgeProfile::RemoveLoops(std::vector<NUtils::NPoint2D>& contour) {
    const size_t n = contour.size();
    double x = 0.0, y = 0.0;
    // 1. Where to start so that the walk below begins outside a loop.
    size_t p = 0;
    for (size_t i = 0; n >= 2 && i < n / 2; ++i) {
        for (size_t k = i + 1; k < n - 1; ++k) {
            if (!Crossing(contour, i, k, x, y)) {
                continue;
            }
            if (k - i > n / 2 && p < i) {
                p = i + 2;
            } else if (k - i < n / 2 && i <= p && p < k) {
                p = k + 2;
            }
        }
    }
    // 2. Turn the contour.
    if (p != 0) {
        RotateLeft(contour, p);
    }
    // 3. Flatten every loop onto its crossing.
    if (n < 3) {
        return static_cast<uint32_t>(p);
    }
    // Each flattening makes segments of zero length, which cross nothing, so the walk ends;
    // the bound only guards against rounding that would make a crossing reappear.
    size_t budget = n * n + 16;
    for (size_t f = 0; f + 2 < n && budget > 0; ++f) {
        for (size_t l = n - 2; l >= f + 2; --l) {
            --budget;
            if (Crossing(contour, f, l, x, y)) {
                for (size_t q = f + 1; q <= l; ++q) {
                    contour[q].SetXY(x, y);
                }
                if (f > 0) {
                    --f;
                }
                break;
            }
        }
    }
    return static_cast<uint32_t>(p);
}

void NLensEdgeProfile::OffsetShape(double distance, const NListOfPoint2D& shape,
                                   NListOfPoint2D& result) {
    NListOfPoint5D moved;
    for (uint32_t i = 0; i < shape.GetCount(); ++i) {
        NPoint5D p;
        p.SetXY(shape.GetPoint(i)->GetX(), shape.GetPoint(i)->GetY());
        moved.Append(p);
    }
    moved.Offset(distance, 0);
    std::vector<NUtils::NPoint2D> contour;
    contour.reserve(moved.GetCount());
    for (uint32_t i = 0; i < moved.GetCount(); ++i) {
        contour.emplace_back(moved.GetPoint(i).GetX(), moved.GetPoint(i).GetY());
    }
    // Loop removal may turn the contour to start outside a loop; turn it back so that point i
    // stays the offset of shape point i.
    const uint32_t turned = RemoveLoops(contour);
    if (!contour.empty()) {
        RotateLeft(contour, contour.size() - turned % contour.size());
    }
    result.Clear();
    for (const auto& c : contour) {
        result.Append(std::make_unique<NPoint2D>(c.GetX(), c.GetY()));
    }
}

void NLensEdgeProfile::BuildEdgeSections(const NLens& lens) {
    const NBevel* bevel = lens.GetBevel();
    const NEdge* edge = lens.GetEdge();
    if (bevel == nullptr || edge == nullptr) {
        return;
    }
    const uint32_t n = edge->GetPointCount();
    NListOfPoint2D shape;
    for (uint32_t i = 0; i < n; ++i) {
        shape.Append(std::make_unique<NPoint2D>(edge->GetScaledPoint(i)));
    }
    const double h = lens.GetCutterBevelHeight();
    const double w = lens.GetCutterBevelData().GetFrontWidth();
    mEdgeSections.assign(n, {});
    std::vector<NUtils::NPoint3D> apexes(n);
    NListOfPoint2D inset;
    if (h > 0.0) {
        OffsetShape(-h, shape, inset);
        for (uint32_t i = 0; i < n && i < inset.GetCount(); ++i) {
            const NPoint2D& in = *inset.GetPoint(i);
            const NPoint2D& out = *shape.GetPoint(i);
            const auto [za, zf, zb] = HeightsAt(*bevel, in);
            apexes[i] = NUtils::NPoint3D(in.GetX(), in.GetY(), za);
            Section& s = mEdgeSections[i];
            s.push_back(MakePoint(in.GetX(), in.GetY(), zf - kReach, kFrontEnd));
            s.push_back(MakePoint(in.GetX(), in.GetY(), za - w, kBevelFlank));
            s.push_back(MakePoint(out.GetX(), out.GetY(), za, kBevelApex));
            s.push_back(MakePoint(in.GetX(), in.GetY(), za + w, kBevelFlank));
            s.push_back(MakePoint(in.GetX(), in.GetY(), zb + kReach, kBackEnd));
        }
    } else {
        if (h < 0.0) {
            OffsetShape(h, shape, inset);
        }
        for (uint32_t i = 0; i < n; ++i) {
            const NPoint2D& out = *shape.GetPoint(i);
            const auto [za, zf, zb] = HeightsAt(*bevel, out);
            apexes[i] = NUtils::NPoint3D(out.GetX(), out.GetY(), za);
            Section& s = mEdgeSections[i];
            s.push_back(MakePoint(out.GetX(), out.GetY(), zf - kReach, kFrontEnd));
            if (h == 0.0) {
                s.push_back(s.back());
            } else if (i < inset.GetCount()) {
                const NPoint2D& in = *inset.GetPoint(i);
                s.push_back(MakePoint(out.GetX(), out.GetY(), za - w, kGrooveFlank));
                s.push_back(MakePoint(in.GetX(), in.GetY(), za - w, kGrooveBottom));
                s.push_back(MakePoint(in.GetX(), in.GetY(), za + w, kGrooveBottom));
                s.push_back(MakePoint(out.GetX(), out.GetY(), za + w, kGrooveFlank));
            }
            s.push_back(MakePoint(out.GetX(), out.GetY(), zb + kReach, kBackEnd));
        }
    }

    // The shelf cut, once the planning has computed a shelf for the lens.
    const NBevel* shelfRule = lens.GetShelfRule();
    if (lens.IsShelfPathDone() && shelfRule != nullptr) {
        const NShelf* shelf = lens.GetShelf();
        for (uint32_t i = 0; i < n; ++i) {
            Section& s = mEdgeSections[i];
            if (s.empty()) {
                continue;
            }
            const double a = shape.GetPoint(i)->GetAngle();
            const double v = shelf->GetRadiusAtAngle(a);
            const double zs = shelfRule->GetApexZ(v, a);
            bool cut = false;
            for (size_t c = 0; c + 1 < s.size(); ++c) {
                double rx = 0.0, zx = 0.0;
                if (LinesIntersection(s[c].GetRadius(), s[c].GetZ(), s[c + 1].GetRadius(),
                                      s[c + 1].GetZ(), v + 10.0, zs, v, zs, rx, zx) != 1) {
                    continue;
                }
                for (size_t q = c + 1; q < s.size(); ++q) {
                    s[q].SetRadius(rx);
                    s[q].SetZ(zx);
                }
                s.back().SetTag(s.back().GetTag() & ~kEndBit);
                NUtils::NPoint3D end = s.back();
                end.SetRadius(rx);
                end.SetZ(zx);
                end.SetTag(kShelfEnd);
                s.push_back(end);
                cut = true;
                break;
            }
            if (!cut) {
                s.back().SetTag(s.back().GetTag() & ~kEndBit);
                NUtils::NPoint3D end = s.back();
                end.SetTag(kShelfEnd);
                s.push_back(end);
            }
        }
    }

    // The tilt of the edge.
    int32_t mode = edge->GetRimlessAngle();
    double value = edge->GetRimlessAngleModifier();
    if (h > 0.0) {
        mode = edge->GetEdgeAngle();
        value = edge->GetEdgeAngleModifier();
    }
    double t = 0.0;
    // A fixed angle needs a value: an angle that is not set tilts nothing.
    if (mode == NEdge::kFixed && value > 0.0 && !NUtils::IsUnset(value)) {
        t = value / kRadToDeg;
    }
    if (!(t > 0.0 || mode == NEdge::kDynamic)) {
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const NUtils::NPoint3D& apex = apexes[i];
        const double ra = apex.GetRadius();
        const double za = apex.GetZ();
        if (mode == NEdge::kDynamic) {
            t = bevel->GetBaseCurveAngle(ra, apex.GetAngle().GetRadians() * kRadToDeg) / kRadToDeg;
        }
        if (!(t > 0.0)) {
            continue;
        }
        const double c = std::cos(t);
        const double sn = std::sin(t);
        for (NUtils::NPoint3D& p : mEdgeSections[i]) {
            const double dr = p.GetRadius() - ra;
            const double dz = p.GetZ() - za;
            p.SetRadius(ra + c * dr - sn * dz);
            p.SetZ(za + sn * dr + c * dz);
        }
    }
}

void NLensEdgeProfile::BuildShelfSections(const NLens& lens) {
    const NBevel* rule = lens.GetShelfRule();
    const NShelf* shelf = lens.GetShelf();
    // Without a shelf rule nothing says where the step lies.
    if (rule == nullptr || shelf == nullptr) {
        return;
    }
    const uint32_t k = shelf->GetPointCount();
    mShelfSections.assign(k, {});
    for (uint32_t j = 0; j < k; ++j) {
        const NPoint2D p = shelf->GetScaledPoint(j);
        const double r = p.GetRadius();
        const double a = p.GetAngle();
        Section& s = mShelfSections[j];
        s.emplace_back(p.GetX(), p.GetY(), rule->GetApexZ(r, a));
        const double b = rule->GetBaseCurveAngle(r, a * kRadToDeg) / kRadToDeg;
        NUtils::NPoint3D foot;
        foot.SetPolar(r * (1.0 - std::sin(b)), NAngle(a, NAngle::kRadians));
        foot.SetZ(rule->GetBackZ(r, a) + kReach);
        s.push_back(foot);
    }
}

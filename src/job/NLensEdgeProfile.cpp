#include "src/job/NLensEdgeProfile.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "src/job/NBevel.h"
#include "src/job/NJobDegrees.h"
#include "src/job/NLens.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NGeometry.h"
#include "src/utils/geometry/NListOfPoint.h"

namespace {

// A point of the outline in the form of the sections, its polar form worked out once.
NUtils::NPoint3D OutlinePoint(const NPoint2D& point) {
    return NUtils::NPoint3D(point.GetX(), point.GetY(), 0.0);
}

// Appends the outline point at the height with the tag. Assigned rather than copied: a copy of a
// point works its polar form out again, an assignment takes it over.
void AddSectionPoint(NLensEdgeProfile::Section& section, const NUtils::NPoint3D& at, double z,
                     uint32_t tag) {
    section.emplace_back();
    NUtils::NPoint3D& p = section.back();
    p = at;
    p.SetZ(z);
    p.SetTag(tag);
}

// Points per edge section: a groove's six and the shelf end.
constexpr size_t kMostSectionPoints = 7;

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

struct Box {
    // Empty: meets nothing.
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;

    static Box Everything() { return {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL}; }
    bool Meets(const Box& o) const {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
};

// The boxes of the segments (k, k + 1) of a contour, in a tree over their indexes: a node holds
// the box of a run of consecutive segments. A contour's neighbouring segments lie near one
// another, so the runs that can hold a segment crossing a given one are few, and the segments
// that may cross it are found in about log n steps instead of n. The tree answers in the order
// of the indexes, so a search for the first (or last) crossing ends as soon as it has one.
//
// Segments are only tested for crossing when their boxes meet. Boxes are widened by a margin far
// above rounding, and a segment with a coordinate that is no finite number gets a box that meets
// everything, so no pair that the exact test would call a crossing is left out. A contour whose
// loops are flattened keeps the boxes it was built with: flattening only shortens segments
// along themselves (or to a point), within their old boxes.
class SegmentBoxes {
public:
    explicit SegmentBoxes(const std::vector<NUtils::NPoint2D>& contour) {
        const size_t segments = contour.size() < 2 ? 0 : contour.size() - 1;
        double extent = 0.0;
        for (const auto& p : contour) {
            if (std::isfinite(p.GetX()) && std::isfinite(p.GetY())) {
                extent = std::max({extent, std::fabs(p.GetX()), std::fabs(p.GetY())});
            }
        }
        mMargin = 1e-7 * (1.0 + extent);
        mLeaves = 1;
        while (mLeaves < segments) {
            mLeaves *= 2;
        }
        mBoxes.assign(2 * mLeaves, Box{});
        for (size_t k = 0; k < segments; ++k) {
            mBoxes[mLeaves + k] = Of(contour, k);
        }
        for (size_t node = mLeaves - 1; node >= 1; --node) {
            mBoxes[node] = Join(mBoxes[2 * node], mBoxes[2 * node + 1]);
        }
    }

    // The box of segment k as the contour stands now.
    Box Of(const std::vector<NUtils::NPoint2D>& contour, size_t k) const {
        const auto& a = contour[k];
        const auto& b = contour[k + 1];
        if (!std::isfinite(a.GetX()) || !std::isfinite(a.GetY()) || !std::isfinite(b.GetX()) ||
            !std::isfinite(b.GetY())) {
            return Box::Everything();
        }
        return {std::min(a.GetX(), b.GetX()) - mMargin, std::min(a.GetY(), b.GetY()) - mMargin,
                std::max(a.GetX(), b.GetX()) + mMargin, std::max(a.GetY(), b.GetY()) + mMargin};
    }

    // Calls visit(k) for the segments k in [from, to] whose box meets the box, in increasing
    // order of k (decreasing when not ascending), until a call answers true; answers whether one
    // did.
    template <typename Visit>
    bool Find(const Box& box, size_t from, size_t to, bool ascending, Visit&& visit) const {
        if (from > to || mBoxes.empty()) {
            return false;
        }
        return Descend(1, 0, mLeaves, box, from, to, ascending, visit);
    }

private:
    template <typename Visit>
    bool Descend(size_t node, size_t lo, size_t hi, const Box& box, size_t from, size_t to,
                 bool ascending, Visit& visit) const {
        if (hi <= from || lo > to || !mBoxes[node].Meets(box)) {
            return false;
        }
        if (hi - lo == 1) {
            return visit(lo);
        }
        const size_t mid = (lo + hi) / 2;
        if (ascending) {
            return Descend(2 * node, lo, mid, box, from, to, ascending, visit) ||
                   Descend(2 * node + 1, mid, hi, box, from, to, ascending, visit);
        }
        return Descend(2 * node + 1, mid, hi, box, from, to, ascending, visit) ||
               Descend(2 * node, lo, mid, box, from, to, ascending, visit);
    }

    static Box Join(const Box& a, const Box& b) {
        return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                std::max(a.maxY, b.maxY)};
    }

    double mMargin = 0.0;
    size_t mLeaves = 1;
    std::vector<Box> mBoxes;
};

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
    // The rule is that of a walk over every pair of segments, in the order given below; the
    // boxes only spare the pairs that cannot cross, so the answer is the walk's.
    const size_t n = contour.size();
    double x = 0.0, y = 0.0;
    // 1. Where to start so that the walk below begins outside a loop: for i below n / 2 and
    //    every k from i + 1 below n - 1, in that order, each crossing of segments i and k may
    //    move the start.
    size_t p = 0;
    if (n >= 2) {
        const SegmentBoxes boxes(contour);
        for (size_t i = 0; i < n / 2; ++i) {
            boxes.Find(boxes.Of(contour, i), i + 1, n - 2, true, [&](size_t k) {
                if (Crossing(contour, i, k, x, y)) {
                    if (k - i > n / 2 && p < i) {
                        p = i + 2;
                    } else if (k - i < n / 2 && i <= p && p < k) {
                        p = k + 2;
                    }
                }
                return false;  // every crossing counts
            });
        }
    }
    // 2. Turn the contour.
    if (p != 0) {
        RotateLeft(contour, p);
    }
    // 3. Flatten every loop onto its crossing: for each f, the last segment l from n - 2 down to
    //    f + 2 that crosses segment f.
    if (n < 3) {
        return static_cast<uint32_t>(p);
    }
    const SegmentBoxes boxes(contour);
    // Each flattening makes segments of zero length, which cross nothing, so the walk ends;
    // the bound only guards against rounding that would make a crossing reappear. It counts
    // the pairs the plain walk would test.
    size_t budget = n * n + 16;
    for (size_t f = 0; f + 2 < n && budget > 0; ++f) {
        size_t found = 0;
        const bool crossed = boxes.Find(boxes.Of(contour, f), f + 2, n - 2, false, [&](size_t l) {
            if (!Crossing(contour, f, l, x, y)) {
                return false;
            }
            found = l;
            return true;
        });
        if (!crossed) {
            budget -= n - 3 - f;
            continue;
        }
        budget -= n - 1 - found;
        for (size_t q = f + 1; q <= found; ++q) {
            contour[q].SetXY(x, y);
        }
        if (f > 0) {
            --f;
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
            const NUtils::NPoint3D inPoint = OutlinePoint(in);
            const NUtils::NPoint3D outPoint = OutlinePoint(*shape.GetPoint(i));
            const auto [za, zf, zb] = HeightsAt(*bevel, in);
            apexes[i] = inPoint;
            apexes[i].SetZ(za);
            Section& s = mEdgeSections[i];
            s.reserve(kMostSectionPoints);
            AddSectionPoint(s, inPoint, zf - kReach, kFrontEnd);
            AddSectionPoint(s, inPoint, za - w, kBevelFlank);
            AddSectionPoint(s, outPoint, za, kBevelApex);
            AddSectionPoint(s, inPoint, za + w, kBevelFlank);
            AddSectionPoint(s, inPoint, zb + kReach, kBackEnd);
        }
    } else {
        if (h < 0.0) {
            OffsetShape(h, shape, inset);
        }
        for (uint32_t i = 0; i < n; ++i) {
            const NPoint2D& out = *shape.GetPoint(i);
            const NUtils::NPoint3D outPoint = OutlinePoint(out);
            const auto [za, zf, zb] = HeightsAt(*bevel, out);
            apexes[i] = outPoint;
            apexes[i].SetZ(za);
            Section& s = mEdgeSections[i];
            s.reserve(kMostSectionPoints);
            AddSectionPoint(s, outPoint, zf - kReach, kFrontEnd);
            if (h == 0.0) {
                AddSectionPoint(s, outPoint, zf - kReach, kFrontEnd);
            } else if (i < inset.GetCount()) {
                const NUtils::NPoint3D inPoint = OutlinePoint(*inset.GetPoint(i));
                AddSectionPoint(s, outPoint, za - w, kGrooveFlank);
                AddSectionPoint(s, inPoint, za - w, kGrooveBottom);
                AddSectionPoint(s, inPoint, za + w, kGrooveBottom);
                AddSectionPoint(s, outPoint, za + w, kGrooveFlank);
            }
            AddSectionPoint(s, outPoint, zb + kReach, kBackEnd);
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
        s.reserve(2);
        s.emplace_back(p.GetX(), p.GetY(), rule->GetApexZ(r, a));
        const double b = rule->GetBaseCurveAngle(r, a * kRadToDeg) / kRadToDeg;
        NUtils::NPoint3D foot;
        foot.SetPolar(r * (1.0 - std::sin(b)), NAngle(a, NAngle::kRadians));
        foot.SetZ(rule->GetBackZ(r, a) + kReach);
        s.push_back(foot);
    }
}

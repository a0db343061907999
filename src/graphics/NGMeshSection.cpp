// Questions asked of a mesh in the x-y plane of the lens (inside with a margin, the crossings of
// a meridian with the feature edges) and the section of a mesh with a plane.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/graphics/NGMesh.h"

namespace {

// How far outside a triangle's box a point is still weighed (mm): far more than the rounding of
// the weights, so no point the weights would put inside is passed over.
constexpr double kBoxSlack = 0.01;

}  // namespace

bool NGMesh::IsInsideWithMargin(const NGPoint3D& p, double margin) const {
    return AnyInsideWithMargin(&p, 1, margin);
}

// Each face is split into a fan of triangles from its first corner. The first triangle found to
// hold one of the points settles the answer for the whole call, so the order of faces and points
// matters.
bool NGMesh::AnyInsideWithMargin(const NGPoint3D* points, size_t count, double margin) const {
    const auto flat = [this](int idx) {
        NGPoint3D q = mVertices[static_cast<size_t>(idx)];
        q.z = 0.0;
        return q;
    };
    bool inside = false;
    ForEachFace([&](int n, size_t first) {
        const int c0 = mFaces[first];
        const int c1 = mFaces[first + 1];
        // Corners with consecutive indices are taken as neighbours on an outline, and the margin
        // is kept only from such edges. In a triangle 4, 5, 12 that is the edge 4-5; the other two
        // may be approached freely.
        const bool e01 = std::abs(c1 - c0) == 1;
        int prev = c1;
        for (int k = 2; k < n; ++k) {
            const int cur = mFaces[first + static_cast<size_t>(k)];
            const bool e0k = std::abs(cur - c0) == 1;
            const bool e1k = std::abs(c1 - cur) == 1;
            const NGPoint3D f = flat(c0);
            const NGPoint3D pv = flat(prev);
            const NGPoint3D cv = flat(cur);
            // A point well outside the triangle's box is outside the triangle: its weights
            // need not be worked out.
            const double minX = std::min({f.x, pv.x, cv.x}) - kBoxSlack;
            const double maxX = std::max({f.x, pv.x, cv.x}) + kBoxSlack;
            const double minY = std::min({f.y, pv.y, cv.y}) - kBoxSlack;
            const double maxY = std::max({f.y, pv.y, cv.y}) + kBoxSlack;
            for (size_t t = 0; t < count; ++t) {
                const NGPoint3D& p = points[t];
                if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) {
                    continue;
                }
                double wc = 0.0, wp = 0.0, wf = 0.0;
                if (!Barycentric(p, cv, pv, f, wc, wp, wf)) {
                    continue;
                }
                const auto tooClose = [&](const NGPoint3D& a, double wa, const NGPoint3D& b,
                                          double wb) {
                    // Both weights are zero when the point sits on the third corner. The division
                    // below would fail, so the distance to one end is used.
                    if (wa + wb == 0.0) {
                        return p.Distance(a) < margin;
                    }
                    // This is where the line from the third corner through p meets the edge, not
                    // the foot of a perpendicular. Weights 0.2 and 0.3 give 0.4 a + 0.6 b.
                    const NGPoint3D e((wa * a.x + wb * b.x) / (wa + wb),
                                      (wa * a.y + wb * b.y) / (wa + wb), 0.0);
                    return p.Distance(e) < margin;
                };
                if (e01 && tooClose(f, wf, pv, wp))
                    return false;
                if (e0k && tooClose(f, wf, cv, wc))
                    return false;
                if (e1k && tooClose(pv, wp, cv, wc))
                    return false;
                inside = true;
                // Returning false stops the walk over the faces. A margin failure returns the
                // same, and inside alone tells the two apart.
                return false;
            }
            prev = cur;
        }
        return true;
    });
    return inside;
}

// Reads the edges from mEdges, so the edge index must be built first. Crossings in the direction
// of angle (in radians) go to first, those on the opposite side to second, and the result tells
// only whether first has any.
bool NGMesh::FindSectionCrossings(std::vector<SectionCrossing>& first,
                                  std::vector<SectionCrossing>& second, double angle) const {
    const double a = std::fabs(angle) < 0.00001 ? 0.00001 : angle;
    const NGPoint3D origin(0.0);
    // The meridian is two segments of length 5000 from the origin, so that each crossing is known
    // to lie on one side or the other.
    const NGPoint3D m1(5000.0 * std::cos(a), 5000.0 * std::sin(a), 0.0);
    const NGPoint3D m2(5000.0 * std::cos(a + std::numbers::pi),
                       5000.0 * std::sin(a + std::numbers::pi), 0.0);
    first.clear();
    second.clear();
    const auto add = [](std::vector<SectionCrossing>& list, const NGPoint3D& x, const NGPoint3D& pa,
                        const NGPoint3D& pb) {
        for (const SectionCrossing& c : list) {
            // A meridian through a vertex meets all the edges that end there, and only the first
            // of them is recorded.
            if (c.mPoint.IsNear(x, 0.0001)) {
                return;
            }
        }
        SectionCrossing c;
        // The ratio runs from 0 at pa to 1 at pb. For an edge from (10,-5) to (10,15) crossed at
        // (10,0) it is 5 / 20 = 0.25.
        c.mRatio = x.Distance(pa) / pb.Distance(pa);
        c.mRefA = pa.index;
        c.mRefB = pb.index;
        c.mPoint = NGPoint3D(x.x, x.y, 0.0);
        list.push_back(c);
    };
    for (const auto& [key, faces] : mEdges) {
        const size_t ia = static_cast<size_t>(key >> 32);
        const size_t ib = static_cast<size_t>(key & 0xffffffffu);
        if (ia >= mVertices.size() || ib >= mVertices.size()) {
            continue;
        }
        NGPoint3D pa = mVertices[ia];
        NGPoint3D pb = mVertices[ib];
        const uint32_t k = pa.GetKind() & pb.GetKind();
        // Both ends must share the front or the back flag, which leaves out edges that run from
        // one surface to the other.
        if ((k & (NGPoint3D::kFront | NGPoint3D::kBack)) == 0) {
            continue;
        }
        pa.z = 0.0;
        pb.z = 0.0;
        NGPoint3D x;
        if (SegmentsCrossAt(x, pa, pb, origin, m1)) {
            add(first, x, pa, pb);
        } else if (SegmentsCrossAt(x, pa, pb, origin, m2)) {
            add(second, x, pa, pb);
        }
    }
    const auto byDistance = [](const SectionCrossing& l, const SectionCrossing& r) {
        // The crossing farthest from the origin comes first.
        return l.mPoint.Length() > r.mPoint.Length();
    };
    std::sort(first.begin(), first.end(), byDistance);
    std::sort(second.begin(), second.end(), byDistance);
    return !first.empty();
}

// Flags common to both ends decide, and only without any are those of either end used. 0x202 with
// 0x20A share 0x002 and give 1; 0x202 with 0x208 share none of the low bits, and their union gives
// 3.
int NGMesh::EdgeClass(uint32_t a, uint32_t b) {
    const uint32_t common = (a & b) & ~0x400u;
    uint32_t c = common & 0x3f;
    if (c == 0) {
        c = (a | b) & 0x3f & ~0x400u;
    }
    // Classes of the edge kinds, the shelf being class 3.
    if (c & 0x010)
        return 4;
    if (c & 0x008)
        return 3;
    if (c & 0x004)
        return 2;
    if (c & 0x002)
        return 1;
    if (c & 0x001)
        return 0;
    return 8;
}

// The matrix brings the cutting plane to y = 0. Each triangle that is cut yields a segment, and
// the segments are then joined end to end into segments, whose former content is replaced.
void NGMesh::SectionByPlane(const NGMatrix& matrix, std::array<NGPoint3D, 3>& box,
                            std::vector<std::vector<NGPoint3D>>& segments) const {
    // The limits start inside out so that the first point included sets both. They keep these
    // values if no point with x >= 0 is included.
    box[0] = NGPoint3D(200000000.0);
    box[1] = NGPoint3D(-200000000.0);
    box[2] = NGPoint3D(0.0);
    const auto include = [&box](const NGPoint3D& p) {
        if (p.x >= 0.0) {
            box[0].MinWith(p);
            box[1].MaxWith(p);
        }
    };
    std::vector<std::vector<NGPoint3D>> list;
    ForEachFace([&](int n, size_t first) {
        const auto corner = [&](int k) {
            return mVertices[static_cast<size_t>(mFaces[first + static_cast<size_t>(k)])]
                .Transformed(matrix);
        };
        const auto crossing = [](const NGPoint3D& p, const NGPoint3D& q) {
            NGPoint3D out;
            CrossPlaneY0(p, q, out);
            // A crossing carries only the flags its two ends share, and EdgeClass later judges the
            // segments by them.
            out.flags = p.flags & q.flags;
            return out;
        };
        const NGPoint3D a = corner(0);
        NGPoint3D b = corner(1);
        std::vector<NGPoint3D> points;
        for (int k = 2; k < n; ++k) {
            const NGPoint3D c = corner(k);
            // A corner exactly on the plane counts as the positive side. So a triangle has either
            // no cut sides or exactly two, never one.
            const bool sa = a.y < 0.0;
            const bool sb = b.y < 0.0;
            const bool sc = c.y < 0.0;
            if (sa != sb)
                points.push_back(crossing(a, b));
            if (sa != sc)
                points.push_back(crossing(a, c));
            if (sb != sc)
                points.push_back(crossing(b, c));
            if (points.size() > 1) {
                std::vector<NGPoint3D> entry = points;
                if (entry[0].x > entry[1].x) {
                    std::swap(entry[0], entry[1]);
                }
                list.push_back(entry);
            }
            b = c;
        }
    });
    const auto length = [](const std::vector<NGPoint3D>& e) { return e[0].Distance(e[1]); };
    auto start = std::find_if(list.begin(), list.end(),
                              [&](const std::vector<NGPoint3D>& e) { return length(e) > 0.0001; });
    // With nothing longer than 0.0001 there is no direction to start from, and the pieces are
    // returned unsorted.
    if (start == list.end()) {
        segments = list;
        return;
    }
    std::vector<std::vector<NGPoint3D>> chain;
    include((*start)[0]);
    include((*start)[1]);
    chain.push_back(*start);
    list.erase(start);
    // Every pass removes one segment from the list or leaves the loop, so it comes to an end.
    while (!list.empty()) {
        const NGPoint3D end = chain.back()[1];
        double best = 200000000.0;
        size_t winner = list.size();
        bool reversed = false;
        for (size_t k = 0; k < list.size(); ++k) {
            const double dA = end.Distance(list[k][0]);
            const double dB = end.Distance(list[k][1]);
            // A segment continues the chain if one of its ends is within 0.0001 of the chain's
            // end. The sum of both distances then favours the shortest. With the end at (0,0), a
            // segment from (3,0) to (0,0) has dA = 3 and dB = 0 and is taken reversed.
            if (dA <= 0.0001 && dA < dB) {
                if (dA + dB < best) {
                    best = dA + dB;
                    winner = k;
                    reversed = false;
                }
            } else if (dB <= 0.0001) {
                if (dA + dB < best) {
                    best = dA + dB;
                    winner = k;
                    reversed = true;
                }
            }
        }
        if (winner == list.size()) {
            // Nothing touches the chain's end, so a separate piece begins with the next segment of
            // real length. If only tiny ones are left, the joining is done.
            auto next =
                std::find_if(list.begin(), list.end(),
                             [&](const std::vector<NGPoint3D>& e) { return length(e) > 0.0001; });
            if (next == list.end()) {
                break;
            }
            chain.push_back(*next);
            list.erase(next);
            continue;
        }
        std::vector<NGPoint3D> entry = list[winner];
        list.erase(list.begin() + static_cast<long>(winner));
        if (reversed) {
            std::swap(entry[0], entry[1]);
        }
        // A tiny segment has no reliable direction, so it is used up without being added.
        if (length(entry) <= 0.0001) {
            continue;
        }
        std::vector<NGPoint3D>& last = chain.back();
        NGPoint3D u = NGPoint3D::CoordinatesOf(entry[1] - entry[0]);
        NGPoint3D v = NGPoint3D::CoordinatesOf(last[1] - last[0]);
        // Two shelf segments that turn by no more than about 45 degrees become one. (0,0)-(1,0)
        // followed by (1,0)-(2,0.5) has a dot product of 0.89 and turns into (0,0)-(2,0.5), and
        // the next segment is compared with this longer one.
        if (EdgeClass(entry[0].flags, entry[1].flags) == 3 &&
            EdgeClass(last[0].flags, last[1].flags) == 3 &&
            u.Normalize().Dot(v.Normalize()) >= 0.7) {
            last[1] = entry[1];
            continue;
        }
        include(entry[0]);
        include(entry[1]);
        chain.push_back(entry);
    }
    segments = chain;
}

// The shelf volume: the solid the shelf cut removes from the lens. The shelf's cross-sections
// along the meridians form strips (each cross-section its floor point and, above it, where the
// shelf wall leaves the lens at the back); a strip along the whole edge is closed outwards by a
// ring of 200 points, a shelf segment by an arc over its span. Floor and top are capped and the
// sides walled, from the shelf floor to 15 mm behind the lens.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/graphics/NGMesh.h"
#include "src/job/NBevel.h"
#include "src/job/NLens.h"

namespace {

constexpr double kFullTurn = 2.0 * std::numbers::pi;
// Points per cross-section: its floor point and its top point (index + 1).
constexpr int kSection = 2;
// The longest step between cross-sections of the volume (mm).
constexpr double kShelfStep = 2.0;
// How far a dropped cross-section may lie from the straight wall that replaces it (mm): well
// below what the view can show.
constexpr double kStraightTolerance = 0.01;

// Points of the outer ring on a full turn (a shelf along the whole edge; an arc has its share of
// them). The floor cap between strip and ring is triangulated from them, so they shape the shelf
// floor the cut leaves in the lens.
constexpr int kOuterPoints = 200;

// How far a cross-section's top must lie behind its floor for the wall between them to give the
// direction the volume's top is raised in (mm).
constexpr double kLeastWallRise = 0.01;

// A cross-section's top raised to z0 along the wall from the floor through the top (straight up
// from the floor should the top not lie behind the floor): every raised top stays in its
// cross-section's plane beside its floor, and the top cap follows the floor cap without folding.
void RaiseTop(const NGPoint3D& floor, NGPoint3D& top, double z0) {
    const double rise = top.z - floor.z;
    if (rise <= kLeastWallRise) {
        top.Set(floor.x, floor.y, z0);
        return;
    }
    const double t = (z0 - floor.z) / rise;
    top.Set(floor.x + (top.x - floor.x) * t, floor.y + (top.y - floor.y) * t, z0);
}

double Angle0To2Pi(const NGPoint3D& p) {
    double a = p.AngleXY();
    if (a < 0.0) {
        a += kFullTurn;
    }
    return a;
}

double DistanceToSegment(const NGPoint3D& p, const NGPoint3D& a, const NGPoint3D& b) {
    const NGPoint3D ab = NGPoint3D::CoordinatesOf(b - a);
    const NGPoint3D ap = NGPoint3D::CoordinatesOf(p - a);
    const double length2 = ab.Dot(ab);
    const double t = length2 > 0.0 ? std::clamp(ap.Dot(ab) / length2, 0.0, 1.0) : 0.0;
    return NGPoint3D::CoordinatesOf(ap - ab * t).Length();
}

// Drops the cross-sections of a strip whose floor and top points lie within the tolerance of
// the straight wall between their neighbours (tops as raised to z0), so a wall that runs
// straight is one quad instead of many: the cut of the volume then crosses fewer faces of the
// lens. A closed strip keeps its first cross-section, an open strip both ends; no two kept
// cross-sections lie further apart than the longest step.
void MergeStraightSections(bool closed, std::vector<NGPoint3D>& strip, double z0, double tolerance,
                           double longest) {
    const size_t n = strip.size() / kSection;
    if (n < 3) {
        return;
    }
    std::vector<NGPoint3D> floors(n);
    std::vector<NGPoint3D> tops(n);
    for (size_t k = 0; k < n; ++k) {
        floors[k] = strip[k * kSection];
        tops[k] = strip[k * kSection + 1];
        RaiseTop(floors[k], tops[k], z0);
    }
    // Along the strip and, closed, back to its first cross-section.
    const size_t end = closed ? n : n - 1;
    const auto at = [n](size_t k) { return k % n; };
    const auto straight = [&](size_t a, size_t j) {
        if (floors[at(a)].Distance(floors[at(j)]) > longest) {
            return false;
        }
        for (size_t k = a + 1; k < j; ++k) {
            if (DistanceToSegment(floors[at(k)], floors[at(a)], floors[at(j)]) > tolerance ||
                DistanceToSegment(tops[at(k)], tops[at(a)], tops[at(j)]) > tolerance) {
                return false;
            }
        }
        return true;
    };
    std::vector<size_t> kept{0};
    size_t a = 0;
    for (size_t j = 2; j <= end; ++j) {
        if (!straight(a, j)) {
            a = j - 1;
            kept.push_back(a);
        }
    }
    if (!closed) {
        kept.push_back(n - 1);
    }
    if (kept.size() == n) {
        return;
    }
    std::vector<NGPoint3D> merged;
    merged.reserve(kept.size() * kSection);
    for (const size_t k : kept) {
        merged.insert(merged.end(), strip.begin() + static_cast<long>(k * kSection),
                      strip.begin() + static_cast<long>((k + 1) * kSection));
    }
    strip = std::move(merged);
}

}  // namespace

bool NGMesh::BuildShelfStrips(const NLens& lens) {
    mPolylines.clear();
    const NLensEdgeProfile& profiles = lens.GetEdgeProfile();
    const uint32_t count = profiles.GetShelfSectionCount();
    const NBevel* bevel = lens.GetBevel();
    if (count == 0 || bevel == nullptr) {
        return false;
    }
    // Every cross-section is cut to its first point and its last (where the wall leaves the
    // lens at the back), whatever the shelf profile holds between them. Where the wall does not
    // cross the back within the lens (the floor lies behind the lens or on its back: the shelf
    // is as deep as the lens is thick there or deeper) its top is the profile's last point, so
    // the volume still rises along the wall there.
    mPolylineRingSize = kSection;
    bool gap = false;
    bool startNew = true;
    for (uint32_t i = 0; i < count; ++i) {
        const std::vector<NUtils::NPoint3D> points = profiles.GetShelfSection(i).GetPoints();
        if (points.size() < 2 || !NGPoint3D::FromPoint(points[0]).IsValid()) {
            gap = true;
            startNew = true;
            continue;
        }
        if (startNew) {
            mPolylines.emplace_back();
            startNew = false;
        }
        NUtils::NPoint3D crossing = points.back();
        NUtils::NPoint3D x;
        if (bevel->IntersectBack(points[points.size() - 2], points.back(), x, true) &&
            x.GetZ() - points[0].GetZ() > kLeastWallRise) {
            crossing = x;
        }
        const int index = static_cast<int>(i);
        mPolylines.back().push_back(NGPoint3D(NGPoint3D::FromPoint(points[0]), 0x208, index));
        mPolylines.back().push_back(NGPoint3D(NGPoint3D::FromPoint(crossing), 0x248, index));
    }
    if (!mPolylines.empty() && mPolylines.back().size() < static_cast<size_t>(4 * kSection)) {
        mPolylines.pop_back();
    }
    // A segment across meridian 0 is one strip: its part at the end goes before its start.
    if (mPolylines.size() > 1 && mPolylines.front().front().index == 0 &&
        mPolylines.back().back().index == static_cast<int>(count) - 1) {
        std::vector<NGPoint3D> joined = mPolylines.back();
        joined.insert(joined.end(), mPolylines.front().begin(), mPolylines.front().end());
        mPolylines.front() = joined;
        mPolylines.pop_back();
    }
    if (gap && mPolylines.size() == 1) {
        mPolylines.emplace_back();  // the strip is open
    }
    return !mPolylines.empty() && !mPolylines.front().empty();
}

bool NGMesh::RefineShelfStrip(bool closed, std::vector<NGPoint3D>& strip, double step) const {
    const size_t s = kSection;
    const size_t n = strip.size() / s;
    if (n < 2) {
        return false;
    }
    std::vector<NGPoint3D> reference(strip.begin() + static_cast<long>(closed ? 0 : (n - 1) * s),
                                     strip.begin() + static_cast<long>(closed ? s : n * s));
    for (size_t step0 = closed ? 0 : 1; step0 < n; ++step0) {
        const size_t k = n - 1 - step0;
        const std::vector<NGPoint3D> section(strip.begin() + static_cast<long>(k * s),
                                             strip.begin() + static_cast<long>((k + 1) * s));
        const double d = section[0].Distance(reference[0]);
        const int u = static_cast<int>(d / step);
        if (u >= 2) {
            std::vector<NGPoint3D> inserted;
            for (int j = 1; j <= u; ++j) {
                const double t = static_cast<double>(j) / (u + 1);
                for (size_t q = 0; q < s; ++q) {
                    NGPoint3D p = section[q];
                    p.Set(section[q].x + t * (reference[q].x - section[q].x),
                          section[q].y + t * (reference[q].y - section[q].y),
                          section[q].z + t * (reference[q].z - section[q].z));
                    inserted.push_back(p);
                }
            }
            strip.insert(strip.begin() + static_cast<long>((k + 1) * s), inserted.begin(),
                         inserted.end());
        }
        reference = section;
    }
    return true;
}

void NGMesh::ExtendEndPoint(const NGPoint3D& neighbour, NGPoint3D& end, double distance) {
    NGPoint3D d = NGPoint3D::CoordinatesOf(end - neighbour);
    d.Normalize();
    end.Set(neighbour.x + distance * d.x, neighbour.y + distance * d.y,
            neighbour.z + distance * d.z);
}

bool NGMesh::ClipRayToShelf(NGPoint3D& outer, const std::vector<int>& loop, int first, bool closed,
                            double radius) const {
    const NGPoint3D origin(0.0);
    double best = 2000000.0;
    bool found = false;
    NGPoint3D result = outer;
    const int n = static_cast<int>(loop.size());
    for (int i = 0; i < n; ++i) {
        const int c = (loop[static_cast<size_t>(i)] - first) / kSection;
        if (!closed && c == 0) {
            continue;  // an open strip has no cross-section before its first
        }
        // The cross-section before this one in the strip's own order.
        const int p = first + ((c + n - 1) % n) * kSection;
        const int l = loop[static_cast<size_t>(i)];
        NGPoint3D i1;
        NGPoint3D i2;
        if (!SegmentsCrossAt(i1, origin, outer, mVertices[static_cast<size_t>(p)],
                             mVertices[static_cast<size_t>(l)]) ||
            !SegmentsCrossAt(i2, origin, outer, mVertices[static_cast<size_t>(p + 1)],
                             mVertices[static_cast<size_t>(l + 1)])) {
            continue;
        }
        if (i1.Length() >= best) {
            continue;
        }
        best = i1.Length();
        NGPoint3D d = NGPoint3D::CoordinatesOf(i2 - i1);
        if (d.z <= kLeastWallRise) {
            d.Set(0.0, 0.0, 1.0);  // walls without height: the volume rises straight up there
        }
        d.Normalize();
        NGPoint3D ray = NGPoint3D::CoordinatesOf(outer - origin);
        NGPoint3D u = NGPoint3D::CoordinatesOf(ray - d * ray.Dot(d));
        u.Normalize();
        result.Set(i1.x + radius * u.x, i1.y + radius * u.y, i1.z + radius * u.z);
        found = true;
    }
    if (found) {
        outer.Set(result.x, result.y, result.z);
    }
    return found;
}

bool NGMesh::BuildShelfVolume(const NLens& lens, const NGPoint3D& min, const NGPoint3D& max) {
    Clear();
    if (mOptions.tessellateIndexed == nullptr || !BuildShelfStrips(lens)) {
        mPolylines.clear();
        return false;
    }
    const std::vector<std::vector<NGPoint3D>> strips = mPolylines;
    const int stripSize = mPolylineRingSize;
    const double radius =
        std::max(NGPoint3D::CoordinatesOf(min).Length(), NGPoint3D::CoordinatesOf(max).Length());
    const double zb = min.z - 1.0;
    const double zt = max.z + 15.0;
    const int s = kSection;
    const int w = s - 1;
    const auto addCaps = [this](const NGMesh& cap) {
        const int bottom = static_cast<int>(mFaces.size());
        mFaces.insert(mFaces.end(), cap.mFaces.begin(), cap.mFaces.end());
        const int top = static_cast<int>(mFaces.size());
        for (size_t pos = 0; pos < cap.mFaces.size(); pos += 4) {
            mFaces.insert(mFaces.end(), {3, cap.mFaces[pos + 1] + 1, cap.mFaces[pos + 2] + 1,
                                         cap.mFaces[pos + 3] + 1});
        }
        OrientFaces(bottom, top, 1.0);
        OrientFaces(top, static_cast<int>(mFaces.size()), -1.0);
    };
    const auto raiseTops = [this, zt](int base, int count) {
        for (int k = 0; k < count; ++k) {
            RaiseTop(mVertices[static_cast<size_t>(base + k * kSection)],
                     mVertices[static_cast<size_t>(base + k * kSection + 1)], zt);
        }
    };
    const bool closed = strips.size() == 1;
    if (closed) {
        std::vector<NGPoint3D> copy = strips[0];
        MergeStraightSections(true, copy, zt, kStraightTolerance, 2.0 * kShelfStep);
        RefineShelfStrip(true, copy, kShelfStep);
        const int n = static_cast<int>(copy.size()) / s;
        mVertices = copy;
        std::vector<int> inner(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            inner[static_cast<size_t>(n - 1 - i)] = i * s;
        }
        std::vector<int> outer(kOuterPoints);
        for (int j = 0; j < kOuterPoints; ++j) {
            const double a = kFullTurn * j / kOuterPoints;
            const int b = static_cast<int>(copy.size()) + j * s;
            mVertices.push_back(
                NGPoint3D(radius * std::cos(a), radius * std::sin(a), zb, 0x208, -1));
            mVertices.push_back(
                NGPoint3D(radius * std::cos(a), radius * std::sin(a), zt, 0x208, -1));
            ClipRayToShelf(mVertices[static_cast<size_t>(b)], inner, 0, true, radius);
            outer[static_cast<size_t>(j)] = b;
        }
        NGMesh cap;
        if (!cap.TriangulateAnnulus(*this, outer, inner, false) || cap.mFaces.empty() ||
            cap.mVertices.size() != mVertices.size()) {
            Clear();
            return false;
        }
        raiseTops(0, n);
        addCaps(cap);
        for (int k = 0; k < n; ++k) {
            const int next = (k + 1) % n;
            mFaces.insert(mFaces.end(), {4, next * s, next * s + w, k * s + w, k * s});
        }
        for (int j = 0; j < kOuterPoints; ++j) {
            const int bj = outer[static_cast<size_t>(j)];
            const int bn = outer[static_cast<size_t>((j + 1) % kOuterPoints)];
            mFaces.insert(mFaces.end(), {4, bj, bj + w, bn + w, bn});
        }
    } else {
        for (const std::vector<NGPoint3D>& strip : strips) {
            if (strip.empty()) {
                continue;
            }
            std::vector<NGPoint3D> copy = strip;
            MergeStraightSections(false, copy, zt, kStraightTolerance, 2.0 * kShelfStep);
            RefineShelfStrip(false, copy, kShelfStep);
            int n = static_cast<int>(copy.size()) / s;
            if (n < 2) {
                continue;
            }
            const size_t last = static_cast<size_t>((n - 1) * s);
            // Each end cross-section is set 2.0 beyond its neighbour along the floor, its top
            // moved with its floor: the end keeps its wall's slant whatever its neighbour's top
            // (a crossing with the back or, the floor behind the lens, the wall's end).
            for (const size_t end : {size_t{0}, last}) {
                const size_t neighbour =
                    end == 0 ? static_cast<size_t>(s) : last - static_cast<size_t>(s);
                const NGPoint3D before = copy[end];
                ExtendEndPoint(copy[neighbour], copy[end], 2.0);
                NGPoint3D& top = copy[end + static_cast<size_t>(w)];
                top.Set(top.x + copy[end].x - before.x, top.y + copy[end].y - before.y,
                        top.z + copy[end].z - before.z);
            }
            const int base = static_cast<int>(mVertices.size());
            mVertices.insert(mVertices.end(), copy.begin(), copy.end());
            raiseTops(base, n);
            std::vector<int> loop(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                loop[static_cast<size_t>(k)] = base + k * s;
            }
            double a0 = Angle0To2Pi(copy[0]);
            double a1 = Angle0To2Pi(copy[last]);
            if (a0 > a1) {
                a1 += kFullTurn;
            }
            // An arc has at least its two end points.
            const int arc = std::max(2, static_cast<int>((a1 - a0) * kOuterPoints / kFullTurn));
            const std::vector<int> sections = loop;
            for (int k = 0; k < arc; ++k) {
                const double a = (k * a0 + (arc - 1 - k) * a1) / (arc - 1);
                const int b = static_cast<int>(mVertices.size());
                mVertices.push_back(
                    NGPoint3D(radius * std::cos(a), radius * std::sin(a), zb, 0x208, -1));
                mVertices.push_back(
                    NGPoint3D(radius * std::cos(a), radius * std::sin(a), zt, 0x208, -1));
                ClipRayToShelf(mVertices[static_cast<size_t>(b)], sections, base, false, radius);
                loop.push_back(b);
            }
            n += arc;
            NGMesh cap;
            cap.SetOptions(mOptions);
            if (!cap.TriangulateLoop(*this, loop, false) || cap.mFaces.empty() ||
                cap.mVertices.size() != mVertices.size()) {
                Clear();
                return false;
            }
            std::string dump = NGDebugPath("ShelfVolume.obj");
            cap.WriteObj(dump, false, true);
            addCaps(cap);
            for (int k = 0; k < n; ++k) {
                const int next = (k + 1) % n;
                mFaces.insert(mFaces.end(), {4, base + next * s, base + next * s + w,
                                             base + k * s + w, base + k * s});
            }
        }
    }
    mPolylines = strips;
    mPolylineRingSize = stripSize;
    ComputeNormals(true, 30.0);
    FitSlot(0, false, 0.0);
    return !mFaces.empty();
}

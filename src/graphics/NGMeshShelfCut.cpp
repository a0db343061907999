// The shelf of a full turn cut straight into the lens body, without a solid difference. The
// shelf is a step along the edge: outside its contour the body loses what lies behind the shelf
// floor. So the cut body keeps its front face, keeps each edge ring up to where the floor
// crosses it, gets a new back face inside the line where the shelf wall leaves the back, and
// gains the wall (between the floor and that line) and the floor (between the wall and the cut
// rings). Every step is a 2-D one: the floor crossing in each ring's meridian plane, the new back
// grid and its stitching as the body's own, the floor between two loops ordered by their angle.
// A lens whose shelf does not fit this picture (a floor in front of the front face or behind the
// back, a wall that reaches the edge, loops that do not run round the centre) is left to the
// solid difference.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "src/graphics/NGMesh.h"
#include "src/job/NLens.h"

namespace {

constexpr double kWholeTurn = 2.0 * std::numbers::pi;
// How far a cross-section's top must lie behind its floor for the wall between them to give the
// direction the floor leaves it in (mm), as the shelf volume takes it.
constexpr double kLeastRiseOfWall = 0.01;
// How far the floor must lie from the front and back faces, and the wall from the edge (mm).
constexpr double kFloorClearance = 0.01;
// A floor crossing this close to a ring point is that point (mm).
constexpr double kCutSnap = 0.0002;
// How far a wall top may lie from the back face the new back grid is raised to (mm).
constexpr double kTopOffBack = 0.05;
// How far a dropped cross-section may lie from the straight wall that replaces it (mm), and the
// longest wall kept straight (mm): as the shelf volume merges its wall.
constexpr double kStraightWall = 0.01;
constexpr double kLongestStraightWall = 4.0;

double CrossXY(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// A closed loop of points running once round the centre counter-clockwise in x-y, each point at
// a larger angle than the one before: the points' angles from the first, and where a ray from
// the centre crosses the loop.
class LoopAroundCentre {
public:
    bool Set(const std::vector<NGPoint3D>& points) {
        mPoints = points;
        const size_t n = points.size();
        if (n < 3) {
            return false;
        }
        mAngles.assign(n + 1, 0.0);
        for (size_t k = 0; k < n; ++k) {
            const NGPoint3D& a = points[k];
            const NGPoint3D& b = points[(k + 1) % n];
            const double step = std::atan2(CrossXY(a.x, a.y, b.x, b.y), a.x * b.x + a.y * b.y);
            if (!(step > 0.0) || !(std::hypot(a.x, a.y) > 0.0)) {
                return false;
            }
            mAngles[k + 1] = mAngles[k] + step;
        }
        return std::fabs(mAngles[n] - kWholeTurn) < 1e-6;
    }

    // The angle of the ray at angle theta from the loop's first point, in [0, 2 pi).
    double Relative(double theta) const {
        double a = std::fmod(theta - std::atan2(mPoints[0].y, mPoints[0].x), kWholeTurn);
        if (a < 0.0) {
            a += kWholeTurn;
        }
        return a;
    }

    double AngleOf(size_t k) const { return mAngles[k]; }

    // Where the ray from the centre at angle theta crosses the loop (z along the segment).
    NGPoint3D Crossing(double theta) const {
        const double a = Relative(theta);
        const size_t n = mPoints.size();
        size_t k = static_cast<size_t>(std::upper_bound(mAngles.begin(), mAngles.end(), a) -
                                       mAngles.begin());
        k = k == 0 ? 0 : std::min(k - 1, n - 1);
        const NGPoint3D& p = mPoints[k];
        const NGPoint3D& q = mPoints[(k + 1) % n];
        const double ex = std::cos(theta);
        const double ey = std::sin(theta);
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        const double den = CrossXY(dx, dy, ex, ey);
        double s = std::fabs(den) > 1e-15 ? -CrossXY(p.x, p.y, ex, ey) / den : 0.0;
        s = std::clamp(s, 0.0, 1.0);
        return NGPoint3D(p.x + s * dx, p.y + s * dy, p.z + s * (q.z - p.z));
    }

private:
    std::vector<NGPoint3D> mPoints;
    std::vector<double> mAngles;
};

double DistanceToChord(const NGPoint3D& p, const NGPoint3D& a, const NGPoint3D& b) {
    const NGPoint3D ab = NGPoint3D::CoordinatesOf(b - a);
    const NGPoint3D ap = NGPoint3D::CoordinatesOf(p - a);
    const double length2 = ab.Dot(ab);
    const double t = length2 > 0.0 ? std::clamp(ap.Dot(ab) / length2, 0.0, 1.0) : 0.0;
    return NGPoint3D::CoordinatesOf(ap - ab * t).Length();
}

// Drops the cross-sections of the closed wall whose floor and top lie within the tolerance of
// the straight wall between the cross-sections kept round them, so a wall that runs straight
// is a few faces instead of many (and so are the floor and the new back face along it). The
// first cross-section stays; no two kept ones lie further apart than the longest wall.
void DropStraightSections(std::vector<NGPoint3D>& floors, std::vector<NGPoint3D>& tops) {
    const size_t n = floors.size();
    if (n < 4) {
        return;
    }
    const auto straight = [&](size_t a, size_t j) {
        const size_t b = j % n;
        if (floors[a].Distance(floors[b]) > kLongestStraightWall) {
            return false;
        }
        for (size_t k = a + 1; k < j; ++k) {
            if (DistanceToChord(floors[k], floors[a], floors[b]) > kStraightWall ||
                DistanceToChord(tops[k], tops[a], tops[b]) > kStraightWall) {
                return false;
            }
        }
        return true;
    };
    std::vector<size_t> kept{0};
    size_t a = 0;
    for (size_t j = 2; j <= n; ++j) {
        if (!straight(a, j)) {
            a = j - 1;
            kept.push_back(a);
        }
    }
    if (kept.size() == n || kept.size() < 3) {
        return;
    }
    std::vector<NGPoint3D> keptFloors;
    std::vector<NGPoint3D> keptTops;
    for (const size_t k : kept) {
        keptFloors.push_back(floors[k]);
        keptTops.push_back(tops[k]);
    }
    floors = std::move(keptFloors);
    tops = std::move(keptTops);
}

// Whether every directed edge of the triangles is used once and its reverse once: a closed,
// consistently wound surface.
bool EachEdgeOnceEachWay(const std::vector<int>& faces) {
    std::vector<uint64_t> edges;
    edges.reserve(faces.size() / 4 * 3);
    for (size_t pos = 0; pos + 3 < faces.size(); pos += 4) {
        for (int k = 0; k < 3; ++k) {
            const auto a = static_cast<uint32_t>(faces[pos + 1 + static_cast<size_t>(k)]);
            const auto b = static_cast<uint32_t>(faces[pos + 1 + static_cast<size_t>((k + 1) % 3)]);
            if (a == b) {
                return false;
            }
            edges.push_back((static_cast<uint64_t>(a) << 32) | b);
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size(); ++i) {
        if (i + 1 < edges.size() && edges[i + 1] == edges[i]) {
            return false;
        }
        const uint64_t reverse = (edges[i] << 32) | (edges[i] >> 32);
        if (!std::binary_search(edges.begin(), edges.end(), reverse)) {
            return false;
        }
    }
    return true;
}

// The shelf's cross-sections, without repeats and with its straight runs merged: each floor
// point with the point where the wall above it leaves the back, and both loops round the centre.
struct ShelfSections {
    std::vector<NGPoint3D> floors;
    std::vector<NGPoint3D> tops;
    LoopAroundCentre floorLoop;
    LoopAroundCentre topLoop;
};

// The cross-sections of a strip (floor, top, floor, top ...); false when one does not lie as a
// step inside the body (its wall rising too little, its floor not behind the front face, its top
// off the back face) or the loops do not run once round the centre.
bool ReadShelfSections(const NLens& lens, const std::vector<NGPoint3D>& strip,
                       ShelfSections& sections) {
    std::vector<NGPoint3D>& floors = sections.floors;
    std::vector<NGPoint3D>& tops = sections.tops;
    for (size_t k = 0; k + 1 < strip.size(); k += 2) {
        const NGPoint3D& f = strip[k];
        const NGPoint3D& t = strip[k + 1];
        if (!floors.empty() && f.IsNear(floors.back(), 1e-6) && t.IsNear(tops.back(), 1e-6)) {
            continue;
        }
        if (!(t.z - f.z > kLeastRiseOfWall) ||
            !(f.z > lens.GetFrontSurfaceZAtXY(f.x, f.y) + kFloorClearance) ||
            !(std::fabs(t.z - lens.GetBackSurfaceZAtXY(t.x, t.y)) < kTopOffBack)) {
            return false;
        }
        floors.push_back(f);
        tops.push_back(t);
    }
    while (floors.size() > 1 && floors.front().IsNear(floors.back(), 1e-6) &&
           tops.front().IsNear(tops.back(), 1e-6)) {
        floors.pop_back();
        tops.pop_back();
    }
    DropStraightSections(floors, tops);
    return sections.floorLoop.Set(floors) && sections.topLoop.Set(tops);
}

// The body's edge rings as the band holds them: ring r's point m (0 on the front rim).
struct BodyRings {
    const std::vector<NGPoint3D>& vertices;
    int band;
    int count;
    int size;

    const NGPoint3D& Point(int r, int m) const {
        return vertices[static_cast<size_t>(band + r * size + m)];
    }
};

// Where the floor crosses each ring: the last ring point kept, the cut, and the ring point that
// is the cut where one lies within the snap (-1 for none); the cuts' loop round the centre.
struct RingCuts {
    std::vector<int> lastKept;
    std::vector<NGPoint3D> cuts;
    std::vector<int> cutPoint;
    LoopAroundCentre cutLoop;
};

// Each ring up to where the floor crosses it. In the ring's meridian plane the floor leaves the
// wall's foot at right angles to the wall, outwards. False when a ring does not cross the floor
// once, from in front of it to behind it, the wall does not stay inside the edge, or the cuts do
// not run once round the centre.
bool CutRings(const BodyRings& rings, const ShelfSections& sections, RingCuts& cuts) {
    const int size = rings.size;
    cuts.lastKept.assign(static_cast<size_t>(rings.count), 0);
    cuts.cuts.assign(static_cast<size_t>(rings.count), NGPoint3D());
    cuts.cutPoint.assign(static_cast<size_t>(rings.count), -1);
    for (int r = 0; r < rings.count; ++r) {
        const NGPoint3D& rim = rings.Point(r, 0);
        const double theta = std::atan2(rim.y, rim.x);
        const NGPoint3D foot = sections.floorLoop.Crossing(theta);
        const NGPoint3D top = sections.topLoop.Crossing(theta);
        NGPoint3D wall = NGPoint3D::CoordinatesOf(top - foot);
        if (wall.z <= kLeastRiseOfWall) {
            wall.Set(0.0, 0.0, 1.0);
        }
        wall.Normalize();
        const NGPoint3D ray(std::cos(theta), std::sin(theta), 0.0);
        NGPoint3D out = NGPoint3D::CoordinatesOf(ray - wall * ray.Dot(wall));
        out.Normalize();
        const double along = out.x * ray.x + out.y * ray.y;
        // Above the floor: towards the back, across the floor's line in the meridian plane.
        const NGPoint3D up(-out.z * ray.x, -out.z * ray.y, along);
        const auto height = [&](const NGPoint3D& p) {
            return NGPoint3D::CoordinatesOf(p - foot).Dot(up);
        };
        if (!(height(rings.Point(r, 0)) < -kFloorClearance) ||
            !(height(rings.Point(r, size - 1)) > kFloorClearance)) {
            return false;
        }
        int j = 0;
        while (j + 1 < size && height(rings.Point(r, j + 1)) <= 0.0) {
            ++j;
        }
        for (int m = j + 1; m < size; ++m) {
            if (height(rings.Point(r, m)) <= 0.0) {
                return false;  // the ring crosses the floor more than once
            }
        }
        const NGPoint3D& p = rings.Point(r, j);
        const NGPoint3D& q = rings.Point(r, j + 1);
        const double hp = height(p);
        const double hq = height(q);
        const double t = hp / (hp - hq);
        NGPoint3D cut = p;
        cut.Set(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z));
        cut.flags = (p.flags & (NGPoint3D::kRim | NGPoint3D::kBevel | NGPoint3D::kGroove)) |
                    NGPoint3D::kShelf | NGPoint3D::kEdge;
        cut.index = -1;
        cuts.lastKept[static_cast<size_t>(r)] = j;
        if (cut.Distance(q) < kCutSnap) {
            cuts.cutPoint[static_cast<size_t>(r)] = j + 1;
        } else if (cut.Distance(p) < kCutSnap && j > 0) {
            cuts.cutPoint[static_cast<size_t>(r)] = j;
            cuts.lastKept[static_cast<size_t>(r)] = j - 1;
        }
        cuts.cuts[static_cast<size_t>(r)] = cut;
        // The wall stays inside the edge.
        const double edge = std::hypot(cut.x, cut.y);
        if (!(std::hypot(foot.x, foot.y) + kFloorClearance < edge) ||
            !(std::hypot(top.x, top.y) + kFloorClearance < edge)) {
            return false;
        }
    }
    return cuts.cutLoop.Set(cuts.cuts);
}

// The new back face: a grid inside the wall tops, stitched to them on the flat assembly as the
// body's faces are stitched to their rims, raised to the back surface. back's vertices are the
// grid's (backGrid of them) and then the tops; false when the grid or its stitching cannot be
// made or the front surface lies behind the back at a grid point.
bool BuildNewBack(const NLens& lens, int resolution, const std::vector<NGPoint3D>& tops,
                  NGMesh& back, int& backGrid) {
    if (!back.BuildSurfaceGrid(false, resolution, tops)) {
        return false;
    }
    backGrid = static_cast<int>(back.mVertices.size());
    back.mRingSize = 1;
    back.mRingCount = static_cast<int>(tops.size());
    back.mVertices.insert(back.mVertices.end(), tops.begin(), tops.end());
    {
        NGEdgeVertexGraph graph;
        back.BuildVertexAdjacency(graph);
        std::vector<int> faces = back.mFaces;
        if (!back.StitchSurfaceToEdge(false, graph, faces)) {
            return false;
        }
        back.mFaces = std::move(faces);
    }
    for (int v = 0; v < backGrid; ++v) {
        NGPoint3D& p = back.mVertices[static_cast<size_t>(v)];
        p.z = lens.GetBackSurfaceZAtXY(p.x, p.y);
        if (lens.GetFrontSurfaceZAtXY(p.x, p.y) > p.z) {
            return false;
        }
    }
    back.OrientFaces(0, static_cast<int>(back.mFaces.size()), -1.0);
    return true;
}

void AddTriangle(std::vector<int>& faces, int a, int b, int c) {
    faces.insert(faces.end(), {3, a, b, c});
}

// The band between neighbouring rings, row by row as the body's band, then the rows one ring
// keeps beyond the other's fanned to the other's last kept point, then the cuts. kept(r, m) is
// the cut body's vertex of ring r's point m, cutIndex[r] that of ring r's cut.
template <typename Kept>
void AddBandFaces(int rings, const std::vector<int>& lastKept, const std::vector<int>& cutIndex,
                  const Kept& kept, std::vector<int>& faces) {
    for (int r = 0; r < rings; ++r) {
        const int a = r;
        const int b = (r + 1) % rings;
        const int la = lastKept[static_cast<size_t>(a)];
        const int lb = lastKept[static_cast<size_t>(b)];
        const int common = std::min(la, lb);
        for (int m = 0; m < common; ++m) {
            AddTriangle(faces, kept(b, m), kept(a, m), kept(a, m + 1));
            AddTriangle(faces, kept(b, m + 1), kept(b, m), kept(a, m + 1));
        }
        for (int m = common; m < la; ++m) {
            AddTriangle(faces, kept(b, lb), kept(a, m), kept(a, m + 1));
        }
        for (int m = common; m < lb; ++m) {
            AddTriangle(faces, kept(b, m + 1), kept(b, m), kept(a, la));
        }
        const int ca = cutIndex[static_cast<size_t>(a)];
        const int cb = cutIndex[static_cast<size_t>(b)];
        AddTriangle(faces, kept(b, lb), kept(a, la), ca);
        AddTriangle(faces, cb, kept(b, lb), ca);
    }
}

// The floor between the wall's foot (the floor points from floorBase on) and the cuts (cutIndex),
// both loops walked by angle from the first floor point. False when a floor triangle does not
// turn clockwise seen from the back (it folds over).
bool AddFloorFaces(const ShelfSections& sections, const RingCuts& cuts,
                   const std::vector<int>& cutIndex, int floorBase,
                   const std::vector<NGPoint3D>& vertices, std::vector<int>& faces) {
    const int rings = static_cast<int>(cuts.cuts.size());
    const int count = static_cast<int>(sections.floors.size());
    int r0 = 0;
    double least = kWholeTurn;
    for (int r = 0; r < rings; ++r) {
        const NGPoint3D& c = cuts.cuts[static_cast<size_t>(r)];
        const double a = sections.floorLoop.Relative(std::atan2(c.y, c.x));
        if (a < least) {
            least = a;
            r0 = r;
        }
    }
    const auto outerAngle = [&](int j) {
        // The j-th cut from r0 on, its angle from the first floor point, unwrapped.
        return least + cuts.cutLoop.AngleOf(static_cast<size_t>((r0 + j) % rings)) -
               cuts.cutLoop.AngleOf(static_cast<size_t>(r0)) +
               ((r0 + j) % rings < r0 ? kWholeTurn : 0.0) + (j == rings ? kWholeTurn : 0.0);
    };
    int i = 0;
    int j = 0;
    const size_t floorFaces = faces.size();
    while (i < count || j < rings) {
        const double nextInner =
            i < count ? sections.floorLoop.AngleOf(static_cast<size_t>(i + 1)) : 1e300;
        const double nextOuter = j < rings ? outerAngle(j + 1) : 1e300;
        const int fi = floorBase + i % count;
        const int cj = cutIndex[static_cast<size_t>((r0 + j) % rings)];
        if (nextInner <= nextOuter) {
            AddTriangle(faces, fi, floorBase + (i + 1) % count, cj);
            ++i;
        } else {
            AddTriangle(faces, cutIndex[static_cast<size_t>((r0 + j + 1) % rings)], cj, fi);
            ++j;
        }
    }
    for (size_t pos = floorFaces; pos < faces.size(); pos += 4) {
        const NGPoint3D& a = vertices[static_cast<size_t>(faces[pos + 1])];
        const NGPoint3D& b = vertices[static_cast<size_t>(faces[pos + 2])];
        const NGPoint3D& c = vertices[static_cast<size_t>(faces[pos + 3])];
        if (CrossXY(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y) > 1e-12) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool NGMesh::CutShelfIntoBody(const NLens& lens, int resolution,
                              const std::vector<NGPoint3D>& strip, NGMesh& shelved) const {
    shelved.Clear();
    const int band = BandVertexBegin();
    if (mRingSize < 2 || mRingCount < 3 || mHasBlinkingColors || strip.size() < 6 ||
        static_cast<size_t>(band) +
                static_cast<size_t>(mRingSize) * static_cast<size_t>(mRingCount) !=
            mVertices.size()) {
        return false;
    }
    ShelfSections shelf;
    if (!ReadShelfSections(lens, strip, shelf)) {
        return false;
    }
    const std::vector<NGPoint3D>& floors = shelf.floors;
    const std::vector<NGPoint3D>& tops = shelf.tops;
    const int sections = static_cast<int>(floors.size());
    const BodyRings body{mVertices, band, mRingCount, mRingSize};
    const int rings = body.count;
    RingCuts cuts;
    if (!CutRings(body, shelf, cuts)) {
        return false;
    }
    NGMesh back;
    int backGrid = 0;
    if (!BuildNewBack(lens, resolution, tops, back, backGrid)) {
        return false;
    }

    // The cut body's vertices: the front grid, the kept ring points and the cuts, the floors,
    // the tops, the new back grid.
    std::vector<NGPoint3D>& vertices = shelved.mVertices;
    std::vector<int>& faces = shelved.mFaces;
    std::vector<int> newIndex(mVertices.size(), -1);
    vertices.assign(mVertices.begin(), mVertices.begin() + mFrontVertexCount);
    for (int v = 0; v < mFrontVertexCount; ++v) {
        newIndex[static_cast<size_t>(v)] = v;
    }
    std::vector<int> cutIndex(static_cast<size_t>(rings));
    for (int r = 0; r < rings; ++r) {
        const size_t ri = static_cast<size_t>(r);
        for (int m = 0; m <= cuts.lastKept[ri]; ++m) {
            newIndex[static_cast<size_t>(band + r * body.size + m)] =
                static_cast<int>(vertices.size());
            vertices.push_back(body.Point(r, m));
        }
        cutIndex[ri] = static_cast<int>(vertices.size());
        if (cuts.cutPoint[ri] >= 0) {
            NGPoint3D p = body.Point(r, cuts.cutPoint[ri]);
            p.flags |= NGPoint3D::kShelf;
            vertices.push_back(p);
        } else {
            vertices.push_back(cuts.cuts[ri]);
        }
    }
    const int floorBase = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), floors.begin(), floors.end());
    const int topBase = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), tops.begin(), tops.end());
    const int backBase = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), back.mVertices.begin(), back.mVertices.begin() + backGrid);

    // The front face as it was.
    for (size_t pos = 0; pos + 3 < static_cast<size_t>(mFrontFaceLength) && pos + 3 < mFaces.size();
         pos += 4) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = newIndex[static_cast<size_t>(mFaces[pos + 1 + static_cast<size_t>(k)])];
            if (mFaces[pos] != 3 || c[k] < 0) {
                shelved.Clear();
                return false;
            }
        }
        AddTriangle(faces, c[0], c[1], c[2]);
    }
    const auto kept = [&](int r, int m) {
        return newIndex[static_cast<size_t>(band + r * body.size + m)];
    };
    AddBandFaces(rings, cuts.lastKept, cutIndex, kept, faces);
    if (!AddFloorFaces(shelf, cuts, cutIndex, floorBase, vertices, faces)) {
        shelved.Clear();
        return false;
    }
    // The wall, from each floor point to its top.
    for (int k = 0; k < sections; ++k) {
        const int next = (k + 1) % sections;
        AddTriangle(faces, floorBase + next, floorBase + k, topBase + k);
        AddTriangle(faces, topBase + next, floorBase + next, topBase + k);
    }
    // The new back face; its rim is the tops.
    for (size_t pos = 0; pos + 3 < back.mFaces.size(); pos += 4) {
        if (back.mFaces[pos] != 3) {
            shelved.Clear();
            return false;
        }
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int v = back.mFaces[pos + 1 + static_cast<size_t>(k)];
            c[k] = v < backGrid ? backBase + v : topBase + (v - backGrid);
        }
        AddTriangle(faces, c[0], c[1], c[2]);
    }
    if (!EachEdgeOnceEachWay(faces)) {
        shelved.Clear();
        return false;
    }
    shelved.mBlockStart = static_cast<int>(vertices.size());
    shelved.mFrontFaceLength = static_cast<int>(faces.size());
    shelved.WeldVertices();
    shelved.ComputeNormals(true, 30.0);
    shelved.FitSlot(0, false, 0.0);
    return true;
}

// The lens body's parts before they are joined: the edge rings of the band (one per meridian of
// the edge profile, refined where neighbours lie far apart), the grid inside a face's rim raised
// later to the surface, and the stitching of a grid to the rim it shares with the band (see
// NGMeshLens.cpp for the body they make).

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "src/graphics/NGImage.h"
#include "src/graphics/NGMesh.h"
#include "src/job/NBevel.h"
#include "src/job/NLens.h"

namespace {

// The grid bitmap is bounded whatever the resolution or the rim asks for.
constexpr double kMaxGridCells = 2000.0;
// How far beyond a fill face's heights a row of grid points is still tested against it (mm):
// more than the inside test's own slack round a triangle's box.
constexpr double kRowSlack = 0.1;

// The segments of a closed contour filed by the square cells (x and y) their boxes cover, to
// test a new edge against the segments near it only.
class ContourCells {
public:
    // The contour is kept by reference, so the caller's vector must outlive this object and stay
    // unchanged, since the index stores segment numbers into it. The cell count must be at least
    // 1, because it divides the box and sets the upper clamp bound.
    ContourCells(const std::vector<NGPoint3D>& contour, int cells)
        : mContour(contour), mCells(cells) {
        mLower = NGPoint3D(3.4e38);
        NGPoint3D upper(-3.4e38);
        for (const NGPoint3D& p : contour) {
            mLower.MinWith(p);
            upper.MaxWith(p);
        }
        // The floor of 1e-9 keeps the cell size above zero when the contour is flat in x or y, so
        // the divisions in ForCells stay defined.
        mSizeX = std::max(upper.x - mLower.x, 1e-9) / cells;
        mSizeY = std::max(upper.y - mLower.y, 1e-9) / cells;
        mIndex.assign(static_cast<size_t>(cells) * static_cast<size_t>(cells), {});
        const size_t n = contour.size();
        for (size_t i = 0; i < n; ++i) {
            // Segment i runs from point i to the next one, and the modulo makes the last segment
            // return to point 0. A long segment is filed in every cell its box covers, not just
            // those it passes through.
            ForCells(contour[i], contour[(i + 1) % n],
                     [&](size_t cell) { mIndex[cell].push_back(static_cast<int>(i)); });
        }
    }

    // Whether the segment a-b crosses a contour segment (the x-y test of the view).
    bool Crosses(const NGPoint3D& a, const NGPoint3D& b) const {
        const size_t n = mContour.size();
        bool found = false;
        // A segment filed in several cells may be met more than once, which costs time but can't
        // change the answer. Once a crossing is found, the remaining visits skip the crossing
        // test.
        ForCells(a, b, [&](size_t cell) {
            for (const int i : mIndex[cell]) {
                const NGPoint3D& p = mContour[static_cast<size_t>(i)];
                const NGPoint3D& q = mContour[(static_cast<size_t>(i) + 1) % n];
                found = found || SegmentsCross(a, b, p, q);
            }
        });
        return found;
    }

private:
    template <typename Visit>
    void ForCells(const NGPoint3D& a, const NGPoint3D& b, Visit visit) const {
        // Clamping puts points outside the contour's box into the border cells. As the mapping
        // never reverses order, two segments whose boxes overlap always share at least one cell,
        // so looking only at the cells of a new edge misses no crossing.
        const auto column = [&](double x) {
            return std::clamp(static_cast<int>(std::floor((x - mLower.x) / mSizeX)), 0, mCells - 1);
        };
        const auto row = [&](double y) {
            return std::clamp(static_cast<int>(std::floor((y - mLower.y) / mSizeY)), 0, mCells - 1);
        };
        const int x0 = column(std::min(a.x, b.x));
        const int x1 = column(std::max(a.x, b.x));
        const int y0 = row(std::min(a.y, b.y));
        const int y1 = row(std::max(a.y, b.y));
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                visit(static_cast<size_t>(x) * static_cast<size_t>(mCells) +
                      static_cast<size_t>(y));
            }
        }
    }

    const std::vector<NGPoint3D>& mContour;
    int mCells;
    NGPoint3D mLower;
    double mSizeX = 1.0;
    double mSizeY = 1.0;
    std::vector<std::vector<int>> mIndex;
};

}  // namespace

// Translates the profile's tag bits into vertex flags, one per point. The first point also gets
// 0x180 and the last 0x140, the same values the front and back grids give their vertices, and
// every point gets 0x200. A first point tagged 0x041 thus ends as 0x383. A profile of one point
// counts as first, not last.
void NGMesh::MakeRingFlags(const std::vector<NUtils::NPoint3D>& profile,
                           std::vector<uint32_t>& flags) {
    flags.assign(profile.size(), 0);
    for (size_t i = 0; i < profile.size(); ++i) {
        const uint32_t tag = profile[i].GetTag();
        uint32_t f = 0;
        if (tag & 0x040)
            f |= 0x001;
        if (tag & 0x001)
            f |= 0x002;
        if (tag & 0x002)
            f |= 0x004;
        if (tag & 0x004)
            f |= 0x008;
        if (i == 0) {
            f |= 0x180;
        } else if (i + 1 == profile.size()) {
            f |= 0x140;
        }
        flags[i] = f | 0x200;
    }
}

// Turns one profile into a ring with exactly as many points, whatever the bevel does to it. Points
// beyond a bevel surface are moved onto the crossing rather than removed, because rings are later
// addressed by a fixed stride. Only an empty profile fails. Ring 3 of a 10-point profile gets
// indices 30 to 39.
bool NGMesh::BuildEdgeRing(const NLens& lens, int ringIndex,
                           const std::vector<NUtils::NPoint3D>& profile,
                           std::vector<NGPoint3D>& ring) const {
    ring.clear();
    if (profile.empty()) {
        return false;
    }
    std::vector<uint32_t> flags;
    MakeRingFlags(profile, flags);
    const int size = static_cast<int>(profile.size());
    for (int i = 0; i < size; ++i) {
        ring.emplace_back(profile[static_cast<size_t>(i)].GetX(),
                          profile[static_cast<size_t>(i)].GetY(),
                          profile[static_cast<size_t>(i)].GetZ(), flags[static_cast<size_t>(i)],
                          size * ringIndex + i);
    }
    const NBevel* bevel = lens.GetBevel();
    if (bevel == nullptr || size < 2) {
        return true;
    }
    // g becomes the last point before the first front crossing and f the first point after the
    // first back crossing; -1 means none was found. The search stops once both are known.
    int g = -1;
    int f = -1;
    NUtils::NPoint3D front;
    NUtils::NPoint3D back;
    for (int i = 1; i < size && (g < 0 || f < 0); ++i) {
        const NUtils::NPoint3D& a = profile[static_cast<size_t>(i - 1)];
        const NUtils::NPoint3D& b = profile[static_cast<size_t>(i)];
        NUtils::NPoint3D x;
        if (g < 0 && bevel->IntersectFront(a, b, x, true)) {
            g = i - 1;
            front = x;
        }
        if (f < 0 && bevel->IntersectBack(a, b, x, true)) {
            f = i;
            back = x;
        }
    }
    const auto place = [&ring](int i, const NUtils::NPoint3D& p, double dz) {
        ring[static_cast<size_t>(i)].Set(p.GetX(), p.GetY(), p.GetZ() + dz);
    };
    // The back crossing lies below the front one in z, so nothing of the profile remains between
    // them. The ring collapses: with the front crossing at z 2.0, point 0 goes there and all
    // others to 1.9, each marked 0x400.
    if (g >= 0 && f >= 0 && back.GetZ() < front.GetZ()) {
        place(0, front, 0.0);
        ring[0].flags |= 0x400;
        for (int i = 1; i < size; ++i) {
            place(i, front, -0.1);
            ring[static_cast<size_t>(i)].flags |= 0x400;
        }
    } else if (g < 0 && f < 0) {
        // Neither surface was crossed, so the first profile segment is intersected again with the
        // last argument false. The whole ring then shrinks to whichever of the two results is
        // nearer to profile point 1; a tie goes to the back.
        bevel->IntersectFront(profile[0], profile[1], front, false);
        bevel->IntersectBack(profile[0], profile[1], back, false);
        const NGPoint3D p1 = NGPoint3D::FromPoint(profile[1]);
        const bool useFront =
            p1.Distance(NGPoint3D::FromPoint(back)) > p1.Distance(NGPoint3D::FromPoint(front));
        for (int i = 0; i < size; ++i) {
            place(i, useFront ? front : back, 0.0);
        }
    } else {
        // With six points, a front crossing between points 1 and 2 gives g = 1, and a back
        // crossing between 3 and 4 gives f = 4. Points 0 and 1 move to the front crossing, 4 and 5
        // to the back one, and 2 and 3 stay.
        if (g >= 0) {
            for (int i = 0; i <= g; ++i) {
                place(i, front, 0.0);
            }
        }
        if (f >= 0) {
            // Both loops would claim this point. Moving f on by one leaves it on the front
            // crossing, and as g is at most size - 2, the last point still goes to the back.
            if (g == f) {
                ++f;
            }
            for (int i = f; i < size; ++i) {
                place(i, back, 0.0);
            }
        }
    }
    return true;
}

// Works on a flat list of rings, mRingSize points each, treated as a closed loop. The list may
// grow, but mRingCount is not updated here, and StitchSurfaceToEdge relies on that count matching
// the rings in the mesh. maxGap must be positive.
bool NGMesh::RefineRings(std::vector<NGPoint3D>& rings, double maxGap) const {
    if (mRingSize <= 0) {
        return false;
    }
    const size_t s = static_cast<size_t>(mRingSize);
    const size_t n = rings.size() / s;
    if (n < 2) {
        return false;
    }
    // Going from the last ring to the first means each insertion lands behind the rings still to
    // be handled, so their offsets stay valid.
    for (size_t step = 0; step < n; ++step) {
        const size_t k = n - 1 - step;
        const size_t next = (k + 1) % n;
        const std::vector<NGPoint3D> a(rings.begin() + static_cast<long>(k * s),
                                       rings.begin() + static_cast<long>((k + 1) * s));
        const std::vector<NGPoint3D> b(rings.begin() + static_cast<long>(next * s),
                                       rings.begin() + static_cast<long>((next + 1) * s));
        // Only the first points of the two rings are measured; the other points of the rings may
        // lie farther apart.
        const double d = a[0].Distance(b[0]);
        // A gap of 3.5 with maxGap 1.0 gives h = 3, so rings go in at 1/4, 1/2 and 3/4 and the
        // steps become 0.875. A gap of 1.9 gives h = 1 and is left alone, so gaps just under twice
        // maxGap can remain.
        const int h = static_cast<int>(d / maxGap);
        if (h <= 1) {
            continue;
        }
        std::vector<NGPoint3D> inserted;
        for (int j = 1; j <= h; ++j) {
            const double t = static_cast<double>(j) / (h + 1);
            for (size_t i = 0; i < s; ++i) {
                NGPoint3D p = a[i];
                p.Set(a[i].x + t * (b[i].x - a[i].x), a[i].y + t * (b[i].y - a[i].y),
                      a[i].z + t * (b[i].z - a[i].z));
                inserted.push_back(p);
            }
        }
        // The rings between the last and the first belong at the end of the list, not before ring
        // 0.
        const auto at = next == 0 ? rings.end() : rings.begin() + static_cast<long>((k + 1) * s);
        rings.insert(at, inserted.begin(), inserted.end());
    }
    return true;
}

// Samples the filled rim on a bitmap, makes a vertex of each pixel inside and joins neighbouring
// pixels into triangles, all at z = 0. Each failure returns before mVertices or mFaces is touched.
bool NGMesh::BuildSurfaceGrid(bool front, int resolution, std::vector<NGPoint3D> contour) {
    if (mOptions.tessellateContour == nullptr || contour.size() < 3 || resolution <= 0) {
        return false;
    }
    NGMesh fill(*mOptions.tessellateContour(contour));
    fill.SetOptions(mOptions);
    std::string dump = NGDebugPath(front ? "ContourFront.obj" : "ContourBack.obj");
    fill.WriteObj(dump, false, true);
    NGPoint3D lower(3.4e38);
    NGPoint3D upper(-3.4e38);
    for (const NGPoint3D& p : fill.mVertices) {
        lower.MinWith(p);
        upper.MaxWith(p);
    }
    const double width = upper.x - lower.x;
    const double height = upper.y - lower.y;
    // Written as negated comparisons so that NaN is rejected too. A fill without vertices leaves
    // the bounds reversed, which gives a negative width and ends here as well.
    if (!(width > 1e-6) || !(height > 1e-6)) {
        return false;  // a degenerate rim
    }
    lower.x -= width / resolution;
    upper.x += width / resolution;
    lower.y -= height / resolution;
    upper.y += height / resolution;
    const double sx = upper.x - lower.x;
    const double sy = upper.y - lower.y;
    const double shortSide = std::min(sx, sy);
    // The resolution counts cells along the shorter side. A 60 by 40 rim at resolution 100 widens
    // to 61.2 by 40.8 and gets 150 by 100 cells, which are square. If only the longer side reaches
    // the cap, its cells become stretched.
    const double cellsX = std::min(resolution * sx / shortSide, kMaxGridCells);
    const double cellsY = std::min(resolution * sy / shortSide, kMaxGridCells);
    const double scaleX = cellsX / sx;
    const double scaleY = cellsY / sy;
    // The width is a multiple of 8, so each row starts on a whole byte and can be copied in and
    // out of the bitmap separately. For 150 cells it is 160; the surplus columns lie to the right
    // of the widened box.
    const int w = (static_cast<int>(cellsX) / 8) * 8 + 16;
    const int h = static_cast<int>(cellsY) + 1;
    const int rowBytes = (w + 7) / 8;
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(h), 0);
    std::vector<uint8_t> mask(static_cast<size_t>((w * h + 7) / 8), 0);
    const auto centre = [&](int col, int row) {
        return NGPoint3D(lower.x + (col + 0.5) / scaleX, lower.y + (row + 0.5) / scaleY, 0.0);
    };
    // Each row is tested against the fill's faces that reach its height, in their order: the
    // others lie too far from every point of the row to take part in the test.
    NGMesh rowFill;
    // The vertices are copied whole so that face indices taken from the fill stay valid here; only
    // the face list changes from row to row.
    rowFill.mVertices = fill.mVertices;
    std::vector<std::pair<double, double>> faceRange;
    fill.ForEachFace([&](int n, size_t first) {
        double low = 3.4e38;
        double high = -3.4e38;
        for (int k = 0; k < n; ++k) {
            const int idx = fill.mFaces[first + static_cast<size_t>(k)];
            const double y = fill.mVertices[static_cast<size_t>(idx)].y;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        faceRange.emplace_back(low - kRowSlack, high + kRowSlack);
    });
    for (int row = 0; row < h; ++row) {
        const double y = centre(0, row).y;
        rowFill.mFaces.clear();
        size_t face = 0;
        fill.ForEachFace([&](int n, size_t first) {
            // The ranges were stored in ForEachFace order, so this counter must advance for every
            // face, including those the row skips.
            const auto& [low, high] = faceRange[face++];
            if (y >= low && y <= high) {
                rowFill.mFaces.push_back(n);
                rowFill.mFaces.insert(
                    rowFill.mFaces.end(), fill.mFaces.begin() + static_cast<long>(first),
                    fill.mFaces.begin() + static_cast<long>(first) + static_cast<long>(n));
            }
        });
        std::vector<uint8_t> rowBits(static_cast<size_t>(rowBytes), 0);
        for (int col = 0; col < w; ++col) {
            if (rowFill.IsInsideWithMargin(centre(col, row), 0.1)) {
                SetBit(col, rowBits, true);
                SetBit(row * w + col, mask, true);
            }
        }
        std::copy(rowBits.begin(), rowBits.end(), bits.begin() + static_cast<long>(row) * rowBytes);
    }
    NGImage(w, h, mask)
        .WriteBmp(NGDebugPath(front ? "ContourFront.bmp" : "ContourBack.bmp"),
                  mOptions.debugImages);
    const int first = static_cast<int>(mVertices.size());
    // The vertex of each set pixel, -1 elsewhere.
    std::vector<int> vertexOf(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
    for (int row = 0; row < h; ++row) {
        const std::vector<uint8_t> rowBits(bits.begin() + static_cast<long>(row) * rowBytes,
                                           bits.begin() + static_cast<long>(row + 1) * rowBytes);
        for (int col = 0; col < w; ++col) {
            if (!TestBit(col, rowBits)) {
                continue;
            }
            NGPoint3D p = centre(col, row);
            // A pixel centre that falls on the origin is shifted slightly, so no grid vertex is
            // left exactly there.
            if (p.IsNear(NGPoint3D(0.0), 0.00001)) {
                p.x += 0.001;
                p.y += 0.001;
            }
            p.flags = front ? 0x180 : 0x140;
            p.index = -1;
            vertexOf[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)] =
                static_cast<int>(mVertices.size());
            mVertices.push_back(p);
        }
    }
    // StitchSurfaceToEdge expects the front grid at vertex 0, the back grid straight after it and
    // then the band, so the front grid must be built first, into a mesh without vertices.
    const int count = static_cast<int>(mVertices.size()) - first;
    (front ? mFrontVertexCount : mBackVertexCount) = count;

    // Two triangles per square of four set pixels, unless an edge crosses the rim.
    const ContourCells rim(contour, std::max(1, resolution / 2));
    // Lengths are counted in entries of mFaces, not in triangles: each triangle takes four, its
    // corner count and three indices.
    const size_t facesBefore = mFaces.size();
    const auto at = [&](int col, int row) {
        return vertexOf[static_cast<size_t>(row) * static_cast<size_t>(w) +
                        static_cast<size_t>(col)];
    };
    const auto crosses = [&](int a, int b) {
        return rim.Crosses(mVertices[static_cast<size_t>(a)], mVertices[static_cast<size_t>(b)]);
    };
    for (int row = 1; row < h; ++row) {
        for (int col = 1; col < w; ++col) {
            const int q0 = at(col - 1, row - 1);
            const int q1 = at(col - 1, row);
            const int q2 = at(col, row);
            const int q3 = at(col, row - 1);
            if (q0 < 0 || q1 < 0 || q2 < 0 || q3 < 0) {
                continue;
            }
            // Both triangles share the diagonal, so a crossing there drops the whole square, while
            // a crossing on an outer edge drops only the triangle that uses it. A vertex whose
            // squares all fail remains in the mesh without a face.
            const bool diagonal = crosses(q0, q2);
            if (!diagonal && !crosses(q0, q1) && !crosses(q1, q2)) {
                mFaces.insert(mFaces.end(), {3, q0, q1, q2});
            }
            if (!diagonal && !crosses(q2, q3) && !crosses(q3, q0)) {
                mFaces.insert(mFaces.end(), {3, q0, q2, q3});
            }
        }
    }
    (front ? mFrontFaceLength : mBackFaceLength) = static_cast<int>(mFaces.size() - facesBefore);
    return true;
}

// Adds a triangle to the face list and the graph together, so that the two stay in step. Repeated
// corners, indices out of range and triangles already present are refused with false; the range
// checks come first, so HasTriangle sees only valid indices.
bool NGMesh::AddStitchTriangle(NGEdgeVertexGraph& graph, std::vector<int>& faces, int a, int b,
                               int c) const {
    const int count = static_cast<int>(mVertices.size());
    if (a == b || b == c || c == a || a < 0 || b < 0 || c < 0 || a >= count || b >= count ||
        c >= count || HasTriangle(a, b, c, graph, faces)) {
        return false;
    }
    // The key is the position of the triangle's corner count in the list, so it must be taken
    // before the insert. StitchSurfaceToEdge reads faces through such keys.
    const int key = static_cast<int>(faces.size());
    faces.insert(faces.end(), {3, a, b, c});
    AddTriangle(a, b, c, graph, mVertices, key);
    return true;
}

// Closes the gap between one grid and the band. The graph needs a record for each grid vertex,
// with keys that point into the given face list; new triangles go to that list, not to mFaces.
bool NGMesh::StitchSurfaceToEdge(bool front, NGEdgeVertexGraph& graph,
                                 std::vector<int>& faces) const {
    const int band = BandVertexBegin();
    const int gridBegin = front ? 0 : mFrontVertexCount;
    const int gridEnd = front ? mFrontVertexCount : band;
    std::vector<int> rim;
    rim.reserve(static_cast<size_t>(mRingCount));
    for (int r = 0; r < mRingCount; ++r) {
        // The front rim takes the first point of each ring and the back rim the last. With the
        // band at 500 and rings of 10, that is 500, 510, 520 for the front and 509, 519, 529 for
        // the back.
        rim.push_back(band + r * mRingSize + (front ? 0 : mRingSize - 1));
    }
    // The grid's border: the edges between its vertices that only one face uses.
    std::vector<std::pair<int, int>> border;
    for (int v = gridBegin; v < gridEnd; ++v) {
        const NGEdgeVertex& record = graph[static_cast<size_t>(v)];
        if (record.IsClosed()) {
            continue;
        }
        for (const NGEdgeVertexIndex& n : record.mNeighbours) {
            const int u = n.mVertex;
            // Each edge is looked at once, from its lower-numbered end, and edges leaving this
            // grid are ignored.
            if (u <= v || u < gridBegin || u >= gridEnd) {
                continue;
            }
            // Counts the faces at v that also contain u. The diagonal of a complete square has two
            // and is interior; an edge with a single user is open and joins the border.
            int users = 0;
            for (const int32_t key : record.mFaces) {
                const size_t k = static_cast<size_t>(key);
                const int corners = faces[k];
                for (int j = 1; j <= corners; ++j) {
                    if (faces[k + static_cast<size_t>(j)] == u) {
                        ++users;
                        break;
                    }
                }
            }
            if (users == 1) {
                border.emplace_back(v, u);
            }
        }
    }
    std::vector<std::array<int, 3>> triangles;
    if (!TriangulateGap(rim, border, triangles)) {
        return false;
    }
    for (const auto& t : triangles) {
        // A refused triangle is simply left out and does not make the stitching fail; only
        // TriangulateGap decides the result.
        AddStitchTriangle(graph, faces, t[0], t[1], t[2]);
    }
    return true;
}

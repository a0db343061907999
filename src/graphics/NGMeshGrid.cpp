// The square cell grid that buckets vertex or point indices by their x-y position in a box, the
// nearest-vertex search and the crossing test against a point list.

#include <algorithm>
#include <cmath>

#include "src/graphics/NGMesh.h"

namespace {

// Sorts vertex indices into n by n cells over a slot's box, so that nearest-vertex and crossing
// searches look only at cells near the query. A grid has to be queried with the slot and n it was
// built with, because the cell is computed afresh from both. The triangle test joins these grid
// searches with a walk over the edge-vertex graph, which is filled from the face list.
NGMesh::Cell CellOf(const NGPoint3D& lower, const NGPoint3D& size, const NGPoint3D& p, int n) {
    NGPoint3D c = NGPoint3D::CoordinatesOf(size) / static_cast<double>(n);
    // A cell is at least 1.0 wide, which also avoids dividing by zero in a flat box. A box 10 wide
    // with n = 50 therefore uses only the low cells.
    c.x = std::max(c.x, 1.0);
    c.y = std::max(c.y, 1.0);
    c.z = std::max(c.z, 1.0);
    const double rx = (p.x - lower.x) / c.x;
    const double ry = (p.y - lower.y) / c.y;
    const double rz = (p.z - lower.z) / c.z;
    const double dn = static_cast<double>(n);
    // Tested before the casts, since -0.5 would truncate to cell 0. The upper bound is exclusive:
    // with cells 10 wide and n = 10, an offset of 99 lands in cell 9 and 100 is outside. A z out
    // of range also rejects the point, though the cell holds only x and y.
    if (rx >= 0.0 && ry >= 0.0 && rz >= 0.0 && rx < dn && ry < dn && rz < dn) {
        return {static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
    }
    return {NGMesh::kOutside, NGMesh::kOutside};
}

void MakeGrid(int n, NGMesh::Grid& grid) {
    grid.assign(static_cast<size_t>(n), std::vector<std::vector<int32_t>>(static_cast<size_t>(n)));
}

}  // namespace

NGMesh::Cell NGMesh::GetSlotCell(int slot, const NGPoint3D& p, int n) const {
    return CellOf(mSlotMin[static_cast<size_t>(slot)], mSlotSize[static_cast<size_t>(slot)], p, n);
}

// Takes every step-th vertex from first up to but not including end; step must be positive. The
// first vertex outside the box ends the build with false and leaves the grid partly filled.
bool NGMesh::BuildSlotGrid(int slot, int n, Grid& grid, int end, int first, int step) const {
    MakeGrid(n, grid);
    for (int v = first; v < end; v += step) {
        const Cell c = GetSlotCell(slot, mVertices[static_cast<size_t>(v)], n);
        if (c.x == kOutside) {
            return false;
        }
        grid[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)].push_back(v);
    }
    return true;
}

// Leaves no columns behind, so the grid must be built again before a search indexes it.
void NGMesh::ClearGrid(int, Grid& grid) {
    for (auto& column : grid) {
        for (auto& cell : column) {
            cell.clear();
        }
        column.clear();
    }
    grid.clear();
}

// Looks at the 5 by 5 cells around the vertex and returns -1 if it lies outside the box or those
// cells are empty. The vertex itself is not skipped: a grid that holds it yields a match at its
// own position.
int NGMesh::FindNearestVertex(int index, int slot, const Grid& grid, int n) const {
    const NGPoint3D& p = mVertices[static_cast<size_t>(index)];
    const Cell c = GetSlotCell(slot, p, n);
    if (c.x == kOutside) {
        return -1;
    }
    double best = 3.4028235e38;
    int answer = -1;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = c.x + dx;
            const int y = c.y + dy;
            if (x < 0 || y < 0 || x >= n || y >= n) {
                continue;
            }
            for (const int v : grid[static_cast<size_t>(x)][static_cast<size_t>(y)]) {
                const double d = p.Distance(mVertices[static_cast<size_t>(v)]);
                if (d < best) {
                    best = d;
                    answer = v;
                }
            }
        }
    }
    return answer;
}

bool NGMesh::BuildOpenVertexGrid(int slot, int n, Grid& grid, const NGEdgeVertexGraph& graph,
                                 int end, int first, int step) const {
    MakeGrid(n, grid);
    for (int v = first; v < end; v += step) {
        const NGEdgeVertex& record = graph[static_cast<size_t>(v)];
        // Only vertices that have neighbours and are not yet closed go in. Unlike BuildSlotGrid, a
        // vertex outside the box is passed over and does not fail the build.
        if (!record.HasNeighbours() || record.IsClosed()) {
            continue;
        }
        const Cell c = GetSlotCell(slot, mVertices[static_cast<size_t>(v)], n);
        if (c.x != kOutside) {
            grid[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)].push_back(v);
        }
    }
    return true;
}

bool NGMesh::SegmentCrossesGridRow(bool firstRow, int slot, const Grid& grid, int a, int b,
                                   int n) const {
    const Cell ca = GetSlotCell(slot, mVertices[static_cast<size_t>(a)], n);
    const Cell cb = GetSlotCell(slot, mVertices[static_cast<size_t>(b)], n);
    if (ca.x == kOutside || cb.x == kOutside) {
        return false;
    }
    // Lowest and highest vertex index in the cell rectangle spanned by a and b; hi stays -1 when
    // those cells are empty.
    int lo = 2147483647;
    int hi = -1;
    for (int x = std::min(ca.x, cb.x); x <= std::max(ca.x, cb.x); ++x) {
        for (int y = std::min(ca.y, cb.y); y <= std::max(ca.y, cb.y); ++y) {
            if (x < 0 || y < 0 || x >= n || y >= n) {
                continue;
            }
            for (const int i : grid[static_cast<size_t>(x)][static_cast<size_t>(y)]) {
                lo = std::min(lo, i);
                hi = std::max(hi, i);
            }
        }
    }
    // First vertex of the column grid; from here, vertex i belongs to column (i - s) / length.
    const int s = mBlockStart + mBlockLength;
    const int length = mGridColumnLength;
    const int columns = mGridColumns;
    const int count = static_cast<int>(mVertices.size());
    if (hi == -1 || lo == hi || length <= 0 || columns <= 0) {
        return false;
    }
    // The columns on either side of those found, so the row's segments into them are tested.
    const int firstColumn = ((lo - s) / length + columns - 1) % columns;
    // With s = 100, length 5 and 10 columns, lo = 112 and hi = 121 lie in columns 2 and 4, so the
    // row is tested from column 1 to column 5, u = 105 to w = 125.
    const int lastColumn = ((hi - s) / length + 1) % columns;
    int u = firstColumn * length + s;
    int w = lastColumn * length + s;
    // The widened range wrapped past the last column, for instance when lo is in column 0 and the
    // first column becomes 9. The whole row is tested then.
    if (w < u) {
        u = s;
        w = count;
    }
    // The other row runs through the last vertex of each column instead of the first.
    if (!firstRow) {
        u += length - 1;
        w += length - 1;
    }
    const NGPoint3D& pa = mVertices[static_cast<size_t>(a)];
    const NGPoint3D& pb = mVertices[static_cast<size_t>(b)];
    int cur = u;
    for (int t = u + length; t <= w; t += length) {
        // Past the last vertex the row closes on its beginning, so the segment from the last
        // column back to the first is tested too.
        int next = t;
        if (t >= count) {
            next = (firstRow || mWithShelf) ? s : s + length - 1;
        }
        // Row segments that share a vertex with a-b are left out, so meeting at a common end does
        // not count as a crossing.
        if (cur != a && cur != b && next != a && next != b &&
            SegmentsCross(pa, pb, mVertices[static_cast<size_t>(next)],
                          mVertices[static_cast<size_t>(cur)])) {
            return true;
        }
        cur = next;
    }
    return false;
}

namespace {

// Whether a-b crosses an edge of x or, depth permitting, of the vertices beyond x.
bool CrossesNear(const std::vector<NGPoint3D>& v, const NGEdgeVertexGraph& graph, int depth, int a,
                 int x, int b) {
    // The depth is what ends the recursion, as visited vertices are not marked and the graph has
    // cycles. A call with depth 4 tests the edges of x, of its neighbours and of theirs.
    if (depth <= 1) {
        return false;
    }
    const auto& neighbours = graph[static_cast<size_t>(x)].mNeighbours;
    for (const NGEdgeVertexIndex& y : neighbours) {
        // Edges touching a or b are skipped, but the loop below still descends through them.
        if (y.mVertex == a || a == x || y.mVertex == b || x == b) {
            continue;
        }
        if (SegmentsCross(v[static_cast<size_t>(y.mVertex)], v[static_cast<size_t>(x)],
                          v[static_cast<size_t>(b)], v[static_cast<size_t>(a)])) {
            return true;
        }
    }
    for (const NGEdgeVertexIndex& y : neighbours) {
        if (CrossesNear(v, graph, depth - 1, a, y.mVertex, b)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool NGMesh::SegmentCrossesGraph(int a, int b, const NGEdgeVertexGraph& graph) const {
    // The search grows from one end only: from a, or from b when a carries flag 0x200.
    const int start = (mVertices[static_cast<size_t>(a)].flags & 0x200) != 0 ? b : a;
    for (const NGEdgeVertexIndex& x : graph[static_cast<size_t>(start)].mNeighbours) {
        if (CrossesNear(mVertices, graph, 4, a, x.mVertex, b)) {
            return true;
        }
    }
    return false;
}

// True as soon as the triangle already exists or one of its three sides crosses the grid row or a
// nearby graph edge.
bool NGMesh::TriangleRejected(bool firstRow, int slot, const Grid& grid,
                              const NGEdgeVertexGraph& graph, const std::vector<int>& faces, int c,
                              int b, int a, int n) const {
    return HasTriangle(a, b, c, graph, faces) ||
           SegmentCrossesGridRow(firstRow, slot, grid, b, a, n) ||
           SegmentCrossesGridRow(firstRow, slot, grid, c, b, n) ||
           SegmentCrossesGridRow(firstRow, slot, grid, a, c, n) ||
           SegmentCrossesGraph(a, b, graph) || SegmentCrossesGraph(b, c, graph) ||
           SegmentCrossesGraph(c, a, graph);
}

// Replaces whatever the graph held. The face list must be runs of a corner count followed by that
// many vertex indices, ended by a negative count or the end of the list.
void NGMesh::BuildVertexAdjacency(NGEdgeVertexGraph& graph) {
    const std::vector<NGPoint3D> kept = mVertices;
    const std::vector<NGPoint3D> keptNormals = mNormals;
    const std::vector<NGPoint3D> keptFaceNormals = mFaceNormals;
    // Front and back apart, so the normals of the flat assembly tell the two faces apart.
    for (NGPoint3D& p : mVertices) {
        p.z = (p.flags & 0x080) != 0 ? -100.0 : 100.0;
    }
    ComputeNormals(true, 180.0);
    graph.assign(mVertices.size(), NGEdgeVertex());
    for (size_t v = 0; v < graph.size(); ++v) {
        // Has to follow ComputeNormals, as the records start from the normals of the flattened
        // mesh.
        graph[v].Init(static_cast<int32_t>(v), mNormals);
    }
    size_t pos = 0;
    while (pos < mFaces.size() && mFaces[pos] >= 0) {
        const int n = mFaces[pos];
        for (int t = 0; t < n; ++t) {
            const int v = mFaces[pos + 1 + static_cast<size_t>(t)];
            const int before = mFaces[pos + 1 + static_cast<size_t>((t + n - 1) % n)];
            const int after = mFaces[pos + 1 + static_cast<size_t>((t + 1) % n)];
            NGEdgeVertex& record = graph[static_cast<size_t>(v)];
            // A face is known by the offset of its count in mFaces, not by its ordinal: after a
            // triangle at 0 the next face is 4.
            record.AddFace(static_cast<int32_t>(pos));
            record.AddNeighbour(before, mVertices);
            record.AddNeighbour(after, mVertices);
        }
        pos += static_cast<size_t>(n) + 1;
    }
    for (NGEdgeVertex& record : graph) {
        record.SortNeighbours();
    }
    pos = 0;
    while (pos < mFaces.size() && mFaces[pos] >= 0) {
        const int n = mFaces[pos];
        for (int k = 2; k < n; ++k) {
            CoverTriangle(mFaces[pos + 1], mFaces[pos + static_cast<size_t>(k)],
                          mFaces[pos + 1 + static_cast<size_t>(k)], graph);
        }
        pos += static_cast<size_t>(n) + 1;
    }
    // Restored only now, because the neighbours are added from the flattened points.
    mVertices = kept;
    mNormals = keptNormals;
    mFaceNormals = keptFaceNormals;
}

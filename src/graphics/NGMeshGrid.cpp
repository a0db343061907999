// The square cell grid that buckets vertex or point indices by their x-y position in a box, the
// nearest-vertex search and the crossing test against a point list.

#include <algorithm>
#include <cmath>

#include "src/graphics/NGMesh.h"

namespace {

NGMesh::Cell CellOf(const NGPoint3D& lower, const NGPoint3D& size, const NGPoint3D& p, int n) {
    NGPoint3D c = NGPoint3D::CoordinatesOf(size) / static_cast<double>(n);
    c.x = std::max(c.x, 1.0);
    c.y = std::max(c.y, 1.0);
    c.z = std::max(c.z, 1.0);
    const double rx = (p.x - lower.x) / c.x;
    const double ry = (p.y - lower.y) / c.y;
    const double rz = (p.z - lower.z) / c.z;
    const double dn = static_cast<double>(n);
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

NGMesh::Cell NGMesh::GetBoxCell(const NGBoundingBox& box, const NGPoint3D& p, int n) {
    return CellOf(box.mMin, box.mSize, p, n);
}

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

bool NGMesh::BuildPointGrid(int n, NGBoundingBox& box, Grid& grid,
                            const std::vector<NGPoint3D>& points) {
    box.mMin = NGPoint3D(3.4028235e38);
    box.mMax = NGPoint3D(-3.4028235e38);
    for (const NGPoint3D& p : points) {
        box.mMin.MinWith(p);
        box.mMax.MaxWith(p);
    }
    box.mMin -= NGPoint3D(0.1);
    box.mMax += NGPoint3D(0.1);
    box.mSize = NGPoint3D::CoordinatesOf(box.mMax - box.mMin);
    MakeGrid(n, grid);
    for (size_t i = 0; i < points.size(); ++i) {
        const Cell c = GetBoxCell(box, points[i], n);
        if (c.x != kOutside) {
            grid[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)].push_back(
                static_cast<int32_t>(i));
        }
    }
    return true;
}

void NGMesh::ClearGrid(int, Grid& grid) {
    for (auto& column : grid) {
        for (auto& cell : column) {
            cell.clear();
        }
        column.clear();
    }
    grid.clear();
}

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

bool NGMesh::SegmentCrossesPoints(const NGBoundingBox& box, const NGPoint3D& p, const NGPoint3D& q,
                                  const Grid& grid, const std::vector<NGPoint3D>& points, int n) {
    const Cell a = GetBoxCell(box, p, n);
    const Cell b = GetBoxCell(box, q, n);
    if (a.x == kOutside || b.x == kOutside) {
        return false;
    }
    int lo = 2147483647;
    int hi = -1;
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
        for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
            if (x < 0 || y < 0 || x >= n || y >= n) {
                continue;
            }
            for (const int i : grid[static_cast<size_t>(x)][static_cast<size_t>(y)]) {
                lo = std::min(lo, i);
                hi = std::max(hi, i);
            }
        }
    }
    if (hi == -1 || lo == hi) {
        return false;
    }
    for (int i = lo; i < hi; ++i) {
        const NGPoint3D& pi = points[static_cast<size_t>(i)];
        const NGPoint3D& pj = points[static_cast<size_t>(i + 1)];
        if (p == pi || p == pj || q == pi || q == pj) {
            continue;
        }
        if (SegmentsCross(q, p, pj, pi)) {
            return true;
        }
    }
    return false;
}

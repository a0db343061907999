// Questions of the tool simulation and of the point edits asked of a mesh in the x-y plane: is
// an edited point (or a drill hole's outline) on the mesh, does a circle touch the front
// surface, and where near a position is a circle free of it.

#include <cmath>
#include <vector>

#include "src/graphics/NGClipboardPoint.h"
#include "src/graphics/NGMesh.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLens.h"

bool CircleTouchesTriangleXY(const NGPoint3D& centre, const NGPoint3D& a, const NGPoint3D& b,
                             const NGPoint3D& c, double radius) {
    const double r2 = radius * radius;
    // The corners relative to the centre.
    const double ax = a.x - centre.x, ay = a.y - centre.y;
    const double bx = b.x - centre.x, by = b.y - centre.y;
    const double cx = c.x - centre.x, cy = c.y - centre.y;
    if (cx * cx + cy * cy - r2 <= 0.0 || bx * bx + by * by - r2 <= 0.0 ||
        ax * ax + ay * ay - r2 <= 0.0) {
        return true;
    }
    const double k = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (std::fabs(k) >= 0.00001) {
        const double wa = (bx * cy - by * cx) / k;
        const double wb = (cx * ay - cy * ax) / k;
        const double wc = (ax * by - ay * bx) / k;
        if (wa >= -0.00001 && wb >= -0.00001 && wc >= -0.00001) {
            return true;
        }
    }
    // The centre's foot on an edge lies within it, at most the radius away.
    const auto nearEdge = [r2](double sx, double sy, double tx, double ty) {
        const double ex = tx - sx, ey = ty - sy;
        const double n = -sx * ex - sy * ey;
        const double e2 = ex * ex + ey * ey;
        return n > 0.0 && n < e2 && n * n >= e2 * (sx * sx + sy * sy - r2);
    };
    return nearEdge(cx, cy, bx, by) || nearEdge(bx, by, ax, ay) || nearEdge(ax, ay, cx, cy);
}

bool NGMesh::IsPointOnMesh(const NGClipboardPoint& point, double margin, const NLens* lens) const {
    if (!point.IsHolePoint()) {
        return AnyInsideWithMargin(&point.mPosition, 1, margin);
    }
    const NDrillFeature* feature = lens != nullptr ? lens->GetDrillFeature(point.mId) : nullptr;
    if (feature == nullptr) {
        return false;
    }
    std::vector<NUtils::NPoint3D> bottom;
    std::vector<NUtils::NPoint3D> top;
    feature->ComputeHoleGeometry(*lens, bottom, top);
    std::vector<NGPoint3D> tests;
    tests.reserve(bottom.size());
    for (const NUtils::NPoint3D& p : bottom) {
        tests.push_back(NGPoint3D::FromPoint(p));
    }
    return AnyInsideWithMargin(tests.data(), tests.size(), margin);
}

bool NGMesh::CircleTouchesFront(const NGPoint3D& centre, double radius) const {
    const auto front = [this](int idx) {
        return (mVertices[static_cast<size_t>(idx)].flags & NGPoint3D::kFront) != 0;
    };
    // The walk stops at the first touching triangle.
    return !ForEachFace([&](int n, size_t first) {
        const int c0 = mFaces[first];
        int prev = mFaces[first + 1];
        for (int k = 2; k < n; ++k) {
            const int cur = mFaces[first + static_cast<size_t>(k)];
            if (front(c0) && front(prev) && front(cur) &&
                CircleTouchesTriangleXY(centre, mVertices[static_cast<size_t>(cur)],
                                        mVertices[static_cast<size_t>(prev)],
                                        mVertices[static_cast<size_t>(c0)], radius)) {
                return false;
            }
            prev = cur;
        }
        return true;
    });
}

bool NGMesh::FindFreePosition(NGPoint3D& position, NGPoint3D& target, double radius) const {
    double best = 100000000.0;
    bool found = false;
    NGPoint3D kept;
    // One pass of 25 candidates around the centre; true when one came nearer the target.
    const auto scan = [&](const NGPoint3D& centre, double step) {
        bool improved = false;
        for (int j = -2; j <= 2; ++j) {
            for (int i = -2; i <= 2; ++i) {
                const NGPoint3D candidate(centre.x + i * step, centre.y + j * step, 0.0);
                const double d = target.DistanceXY(candidate);
                if (d < best && !CircleTouchesFront(candidate, radius)) {
                    best = d;
                    kept = candidate;
                    improved = found = true;
                }
            }
        }
        return improved;
    };
    NGPoint3D centre = position;
    for (double step = 5.0; step >= 0.0005;) {
        if (scan(centre, step)) {
            centre = kept;
        } else {
            step /= 2.0;
        }
    }
    for (double step = 5.0; step >= 0.0005;) {
        if (!scan(centre, step)) {
            step /= 2.0;
        }
    }
    if (!found) {
        return false;
    }
    target = kept;
    position = kept;
    return true;
}

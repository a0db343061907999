// The flat meshes the tool simulation works on: the region inside the lens outline, the region
// of the shelf path, and the region around the drill holes. Each lies in z = 0, every vertex is
// marked as a front vertex (the tool disc's collision test looks at front triangles only) and
// every face looks towards +z.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "src/graphics/NGMesh.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Maps an angle into the range from 0 up to, but not including, a full turn: -90 degrees becomes
// 270.
double AngleInTurn(const NGPoint3D& p) {
    double a = p.AngleXY();
    if (a < 0.0) {
        a += kTwoPi;
    }
    // Adding a full turn to a tiny negative angle can round to exactly a full turn, which has to
    // count as 0.
    return a >= kTwoPi ? 0.0 : a;
}

// Points on the circle of the arc radius from p's angle to q's, counter-clockwise; an arc has
// at least its two end points.
void AppendArc(const NGPoint3D& p, const NGPoint3D& q, std::vector<NGPoint3D>& out) {
    // Callers pass outline.back() together with outline itself, so p may be an element of out.
    // Both angles must be read before the first emplace_back, which can reallocate the vector and
    // leave p dangling.
    const double ap = AngleInTurn(p);
    double aq = AngleInTurn(q);
    // Going from 350 to 10 degrees, the end becomes 370. The span of 20 degrees then gives 20 *
    // 200 / 360, cut to 11 points, 2 degrees apart.
    if (ap > aq) {
        aq += kTwoPi;
    }
    const int n = std::max(2, static_cast<int>((aq - ap) * 200.0 / kTwoPi));
    const double r = NGMesh::kToolSimulationArcRadius;
    for (int k = 0; k < n; ++k) {
        // The weights give exactly ap at k = 0 and aq at k = n - 1; the minimum of two points
        // keeps the divisor from being zero.
        const double a = (k * aq + (n - 1 - k) * ap) / (n - 1);
        out.emplace_back(r * std::cos(a), r * std::sin(a), 0.0, 0x208, -1);
    }
}

}  // namespace

// Returns false only for missing inputs. A shape that is absent or has fewer than three points
// gives an empty mesh and still true, unlike the two builders below, which report whether faces
// exist.
bool NGMesh::BuildToolSimulationOutline(const NLens* lens) {
    Clear();
    if (lens == nullptr || mOptions.tessellateContour == nullptr ||
        mOptions.tessellateIndexed == nullptr || lens->GetEdge() == nullptr) {
        return false;
    }
    const NListOfPoint2D* shape = lens->GetEdge()->GetShape();
    if (shape != nullptr && shape->GetCount() > 2) {
        for (uint32_t i = 0; i < shape->GetCount(); ++i) {
            mVertices.push_back(NGPoint3D(NGPoint3D::FromPolar(*shape->GetPoint(i)),
                                          NGPoint3D::kFront, static_cast<int32_t>(i)));
        }
    }
    if (mVertices.size() >= 3) {
        TriangulateOutline(true);
    }
    // Points the quality mesher added are front vertices as well.
    for (NGPoint3D& v : mVertices) {
        v.flags = NGPoint3D::kFront;
    }
    OrientFaces(0, static_cast<int>(mFaces.size()), 1.0);
    std::string dump = NGDebugPath("Triangulation.obj");
    WriteObj(dump, false, true);
    return true;
}

// Splits the shelf shape into runs of valid points, each point keeping its shape index. With
// points 5 and 6 invalid out of 0 to 11, the strips are 0 to 4 and 7 to 11.
bool NGMesh::BuildToolSimulationStrips(const NLens& lens) {
    mPolylines.clear();
    const NShelf* shelf = lens.GetShelf();
    if (shelf == nullptr || shelf->GetShape() == nullptr || shelf->GetPointCount() == 0) {
        return false;
    }
    mPolylineRingSize = 1;
    const NListOfPoint2D& shape = *shelf->GetShape();
    bool gap = false;
    bool startNew = true;
    for (uint32_t i = 0; i < shape.GetCount(); ++i) {
        const NGPoint3D p = NGPoint3D::FromPolar(*shape.GetPoint(i));
        if (!p.IsValid()) {
            gap = true;
            startNew = true;
            continue;
        }
        // A strip is opened only when a valid point arrives, so several invalid points in a row
        // leave no empty strips behind.
        if (startNew) {
            mPolylines.emplace_back();
            startNew = false;
        }
        mPolylines.back().push_back(NGPoint3D(p, 0x248, static_cast<int32_t>(i)));
    }
    if (!mPolylines.empty() && mPolylines.back().size() < 4) {
        mPolylines.pop_back();
    }
    // The shelf builder takes a single strip as a closed curve. An empty second strip tells it
    // that the path has a gap and must be closed with an arc; the builder skips the empty strip
    // when joining.
    if (gap && mPolylines.size() == 1) {
        mPolylines.emplace_back();
    }
    return !mPolylines.empty();
}

// Turns the strips into one outline, closes gaps with arcs, and replaces this mesh by the filled
// result while keeping the strips in mPolylines.
bool NGMesh::BuildToolSimulationShelf(const NLens* lens) {
    Clear();
    if (lens == nullptr || mOptions.tessellateContour == nullptr ||
        mOptions.tessellateIndexed == nullptr || !BuildToolSimulationStrips(*lens)) {
        mPolylines.clear();
        return false;
    }
    // Strips may be merged below, so this works on a copy and mPolylines keeps them as they were
    // built.
    std::vector<std::vector<NGPoint3D>> strips = mPolylines;
    std::string dump;
    std::vector<NGPoint3D> outline;
    if (strips.size() == 1) {
        outline = strips.front();
        dump = NGDebugPath("ToolSimulationClosedCurve.obj");
    } else {
        // A segment that runs across angle 0 is one piece: its end goes before its start.
        const NGPoint3D& start = strips.front().front();
        if (!strips.front().empty() && std::fabs(start.x) < 1.5 && std::fabs(start.y) < 1.5) {
            strips.front().insert(strips.front().begin(), strips.back().begin(),
                                  strips.back().end());
            strips.pop_back();
        }
        for (const std::vector<NGPoint3D>& strip : strips) {
            if (strip.empty()) {
                continue;
            }
            if (!outline.empty()) {
                // The arc lies on the fixed arc radius, so the outline steps from the strip's end
                // to that radius, follows it to the angle of the next strip and steps back.
                AppendArc(outline.back(), strip.front(), outline);
            }
            outline.insert(outline.end(), strip.begin(), strip.end());
        }
        if (!outline.empty()) {
            AppendArc(outline.back(), outline.front(), outline);
        }
        dump = NGDebugPath("ToolSimulationShelf.obj");
    }
    if (outline.size() < 3) {
        Clear();
        return false;
    }
    const NGMesh fill(*mOptions.tessellateContour(outline));
    // Assigning the whole mesh would also replace the polylines and their ring size, so both are
    // saved first and put back afterwards.
    const std::vector<std::vector<NGPoint3D>> kept = mPolylines;
    const int ringSize = mPolylineRingSize;
    *this = fill;
    mPolylines = kept;
    mPolylineRingSize = ringSize;
    for (NGPoint3D& v : mVertices) {
        v.flags = NGPoint3D::kFront;
    }
    OrientFaces(0, static_cast<int>(mFaces.size()), 1.0);
    WriteObj(dump, false, true);
    return !mFaces.empty();
}

// Fills a square of 200 by 200 around the origin, leaving out the drill holes. Without a usable
// feature the whole square is filled.
bool NGMesh::BuildToolSimulationDrillHoles(const NLens* lens) {
    Clear();
    if (lens == nullptr || mOptions.tessellateWithHoles == nullptr ||
        mOptions.tessellateContour == nullptr || mOptions.tessellateIndexed == nullptr) {
        return false;
    }
    mVertices = {NGPoint3D(-100.0, -100.0, 0.0), NGPoint3D(100.0, -100.0, 0.0),
                 NGPoint3D(100.0, 100.0, 0.0), NGPoint3D(-100.0, 100.0, 0.0)};
    const std::vector<int> outer = {0, 1, 2, 3};
    std::vector<std::vector<int>> holes;
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = lens->GetDrillFeatureAt(i);
        if (feature == nullptr) {
            continue;
        }
        std::vector<NUtils::NPoint3D> bottom;
        std::vector<NUtils::NPoint3D> top;
        feature->ComputeHoleGeometry(*lens, bottom, top);
        // Point 0 is the centre; the outline follows.
        if (bottom.size() < 4) {
            continue;
        }
        std::vector<int> hole;
        for (size_t k = 1; k < bottom.size(); ++k) {
            const NGPoint3D p = NGPoint3D::FromPoint(bottom[k]);
            // Holes are index lists into mVertices. The corners take 0 to 3, so a first hole with
            // eight outline points gets 4 to 11.
            hole.push_back(static_cast<int>(mVertices.size()));
            mVertices.push_back(NGPoint3D(p.x, p.y, 0.0, NGPoint3D::kFront, -1));
        }
        holes.push_back(std::move(hole));
    }
    // The mesh is its own source here, so the result is copied into fill before this mesh is
    // overwritten.
    const NGMesh fill(*mOptions.tessellateWithHoles(outer, holes, this));
    *this = fill;
    for (NGPoint3D& v : mVertices) {
        v.flags = NGPoint3D::kFront;
    }
    OrientFaces(0, static_cast<int>(mFaces.size()), 1.0);
    std::string dump = NGDebugPath("ToolSimulationDrillHoles.obj");
    WriteObj(dump, false, true);
    return !mFaces.empty();
}

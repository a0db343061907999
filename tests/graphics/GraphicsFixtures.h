#pragma once
// Lenses built through the job model for the lens-view tests: round and elliptic lenses with a
// flat edge or a V bevel between flat surfaces, and the shelves and drill holes a finished lens
// may carry; plus checks of a mesh as a solid (closed, oriented, its volume).

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "src/graphics/NGMesh.h"
#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"

namespace graphicstest {

constexpr double kPi = std::numbers::pi;
constexpr double kFront = 0.5;
constexpr double kBack = 4.0;

// Shapes a lens whose back centre lies at z = 4: the centre thickness, an outline of n points
// (radii by angle), a flat edge (bevelHeight 0) or a V bevel.
inline void ShapeFixtureLens(NLens& lens, int n, double (*radius)(double), double bevelHeight,
                             double thickness) {
    lens.SetZOffset(kBack);
    lens.SetCenterThicknessOr(thickness, NUtils::kUnsetReal);
    lens.SetBevelOffset(0.0);
    lens.SetShelfOffset(0.0);
    lens.SetCutterBevelData(bevelHeight, 1.0, 0.4, 0.0);
    for (int i = 0; i < n; ++i) {
        const double grads = 400.0 * i / n;
        lens.GetEdge()->AddPoint(radius(grads * kPi / 200.0), grads);
    }
    lens.SetBevelPosition(NBevelPosition::Fixed);
    lens.RebuildBevelRule(false);
    lens.GetEdgeProfile().Build(lens);
}

// A lens between the flat surfaces z = 0.5 and z = 4 with an outline of n points (radii by
// angle), a flat edge (bevelHeight 0) or a V bevel.
inline std::unique_ptr<NLens> MakeLens(int n, double (*radius)(double), double bevelHeight) {
    auto lens = std::make_unique<NLens>();
    ShapeFixtureLens(*lens, n, radius, bevelHeight, kBack - kFront);
    return lens;
}

// A spectacle lens with spherical surfaces: a front curve and a back curve in dioptres (a
// meniscus has a negative back curve: its back bends the same way as its front), the centre
// thickness between them, the back centre at z = 4; shaped as MakeLens shapes a lens.
inline std::unique_ptr<NLens> MakeCurvedLens(int n, double (*radius)(double), double bevelHeight,
                                             double frontCurve, double backCurve,
                                             double thickness) {
    auto lens = std::make_unique<NLens>();
    lens->GetFrontCurve()->SetBaseCurve(frontCurve);
    lens->GetFrontCurve()->SetCrossCurve(frontCurve);
    lens->GetBackCurve()->SetBaseCurve(backCurve);
    lens->GetBackCurve()->SetCrossCurve(backCurve);
    ShapeFixtureLens(*lens, n, radius, bevelHeight, thickness);
    return lens;
}

inline double Round25(double) {
    return 25.0;
}

inline double Ellipse(double a) {
    const double rx = 26.0, ry = 19.0;
    return rx * ry / std::hypot(ry * std::cos(a), rx * std::sin(a));
}

inline std::unique_ptr<NLens> RoundFlatLens() {
    return MakeLens(40, Round25, 0.0);
}
inline std::unique_ptr<NLens> RoundBevelLens() {
    return MakeLens(80, Round25, 1.0);
}
inline std::unique_ptr<NLens> EllipticBevelLens() {
    return MakeLens(100, Ellipse, 1.0);
}

// A shelf 2 mm behind the front on a contour 2 mm inside the outline: all round, or only from
// 30 to 150 degrees (a segment).
inline void AddShelf(NLens& lens, bool segment, double inset = 2.0) {
    const NListOfPoint2D& shape = *lens.GetEdge()->GetShape();
    const uint32_t n = shape.GetCount();
    for (uint32_t i = 0; i < n; ++i) {
        const double a = std::fmod(shape.GetPoint(i)->GetAngle() + 2.0 * kPi, 2.0 * kPi);
        const bool on = !segment || (a > kPi / 6.0 && a < 5.0 * kPi / 6.0);
        lens.GetShelf()->AddPoint(on ? shape.GetPoint(i)->GetRadius() - inset : 0.0,
                                  a * 200.0 / kPi);
    }
    lens.SetShelfPlacement(NShelfPosition::Fixed, 2.0, NUtils::kUnsetReal, 1, 2.0);
    lens.GetEdgeProfile().Build(lens);
}

inline void AddHole(NLens& lens, double x, double y, double diameter) {
    auto feature = std::make_unique<NDrillFeature>();
    feature->SetFeatureType(NDrillFeature::kHole);
    feature->SetStartX(x);
    feature->SetStartY(y);
    feature->SetEndX(x);
    feature->SetEndY(y);
    feature->SetDiameter(diameter);
    feature->SetDepth(NDrillFeature::kThru);
    lens.AppendDrillFeature(std::move(feature));
}

// Four holes of 1.5 mm near the nasal and temporal edges.
inline void AddFourHoles(NLens& lens) {
    AddHole(lens, 18.0, 5.0, 1.5);
    AddHole(lens, 18.0, -5.0, 1.5);
    AddHole(lens, -18.0, 5.0, 1.5);
    AddHole(lens, -18.0, -5.0, 1.5);
}

// The area of a regular n-gon of circumradius r.
inline double PolygonArea(int n, double r) {
    return 0.5 * n * r * r * std::sin(2.0 * kPi / n);
}

// The mesh's faces as triangles over welded vertices, degenerate ones left out.
inline std::vector<std::array<int, 3>> SolidTriangles(const NGMesh& source, NGMesh& welded) {
    welded = source;
    welded.WeldVertices();
    std::vector<std::array<int, 3>> t;
    size_t pos = 0;
    while (pos < welded.mFaces.size()) {
        const int n = welded.mFaces[pos];
        for (int l = 2; l < n; ++l) {
            std::array<int, 3> c = {welded.mFaces[pos + 1], welded.mFaces[pos + l],
                                    welded.mFaces[pos + l + 1]};
            if (c[0] != c[1] && c[1] != c[2] && c[2] != c[0]) {
                t.push_back(c);
            }
        }
        pos += static_cast<size_t>(n) + 1;
    }
    return t;
}

// Closed and consistently oriented: every directed edge once, its reverse once.
inline bool IsClosed(const NGMesh& mesh, int* borderEdges = nullptr) {
    NGMesh welded;
    const auto t = SolidTriangles(mesh, welded);
    std::map<std::pair<int, int>, int> directed;
    for (const auto& c : t) {
        for (int k = 0; k < 3; ++k) {
            ++directed[{c[k], c[(k + 1) % 3]}];
        }
    }
    int bad = 0;
    for (const auto& [e, count] : directed) {
        const auto back = directed.find({e.second, e.first});
        if (count != 1 || back == directed.end() || back->second != 1) {
            ++bad;
        }
    }
    if (borderEdges != nullptr) {
        *borderEdges = bad;
    }
    return !t.empty() && bad == 0;
}

// The enclosed volume (positive for either winding).
inline double Volume(const NGMesh& mesh) {
    NGMesh welded;
    const auto t = SolidTriangles(mesh, welded);
    double v = 0.0;
    for (const auto& c : t) {
        const NGPoint3D& a = welded.mVertices[static_cast<size_t>(c[0])];
        const NGPoint3D& b = welded.mVertices[static_cast<size_t>(c[1])];
        const NGPoint3D& d = welded.mVertices[static_cast<size_t>(c[2])];
        v += a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) +
             a.z * (b.x * d.y - b.y * d.x);
    }
    return std::fabs(v) / 6.0;
}

// The volume with the sign of the winding: positive when the faces turn counter-clockwise seen
// from outside.
inline double SignedVolume(const NGMesh& mesh) {
    double sum = 0.0;
    mesh.ForEachFace([&](int n, size_t first) {
        const NGPoint3D& a = mesh.mVertices[static_cast<size_t>(mesh.mFaces[first])];
        for (int k = 1; k + 1 < n; ++k) {
            const NGPoint3D& b =
                mesh.mVertices[static_cast<size_t>(mesh.mFaces[first + static_cast<size_t>(k)])];
            const NGPoint3D& c = mesh.mVertices[static_cast<size_t>(
                mesh.mFaces[first + static_cast<size_t>(k) + 1])];
            sum += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                    a.z * (b.x * c.y - b.y * c.x)) /
                   6.0;
        }
    });
    return sum;
}

// The x-y area of the triangles of a fill (each counted once, either winding).
inline double AreaXY(const NGMesh& mesh) {
    double area = 0.0;
    for (size_t pos = 0; pos + 3 < mesh.mFaces.size(); pos += 4) {
        const NGPoint3D& a = mesh.mVertices[static_cast<size_t>(mesh.mFaces[pos + 1])];
        const NGPoint3D& b = mesh.mVertices[static_cast<size_t>(mesh.mFaces[pos + 2])];
        const NGPoint3D& c = mesh.mVertices[static_cast<size_t>(mesh.mFaces[pos + 3])];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
    }
    return area;
}

}  // namespace graphicstest

#include "src/graphics/NGBoolean3D.h"

// The solid booleans' CGAL code is the heaviest of the program to compile; its two parts are
// compiled apart (and beside each other): the operands, the solid check and the results here, the
// difference itself (the corefinement) in NGBoolean3DDifference.cpp.
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/stitch_borders.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/boost/graph/helpers.h>

#include <array>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "src/graphics/NGBoolean3DMesh.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using namespace ngboolean;

// The longest border (in edges) taken for a gap of the stitching and filled.
constexpr size_t kLargestGap = 12;

// Replaces the mesh by the triangles of the soup, each face with its source. Checked, true only
// when every triangle went in and every vertex has all its triangles round it (no singular
// vertex); the mesh is then the soup's surface. Unchecked, triangles that do not fit are left
// out.
bool AddSoup(Mesh& target, const std::vector<K::Point_3>& points,
             const std::vector<std::array<size_t, 3>>& polygons,
             const std::vector<int>& polygonSource, bool checked) {
    target.clear();
    // Room for the faces of a closed triangle mesh (E = 3F / 2), so the mesh never grows.
    target.reserve(static_cast<Mesh::size_type>(points.size()),
                   static_cast<Mesh::size_type>(polygons.size() * 3 / 2 + 1),
                   static_cast<Mesh::size_type>(polygons.size()));
    std::vector<Mesh::Vertex_index> vertexOf(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        vertexOf[i] = target.add_vertex(points[i]);
    }
    SourceMap src = SourcesOf(target);
    std::vector<int> corners(checked ? points.size() : 0, 0);
    for (size_t i = 0; i < polygons.size(); ++i) {
        const auto& p = polygons[i];
        const Face f = target.add_face(vertexOf[p[0]], vertexOf[p[1]], vertexOf[p[2]]);
        if (f != Mesh::null_face()) {
            src[f] = polygonSource[i];
        } else if (checked) {
            return false;
        }
        if (checked) {
            for (const size_t v : p) {
                ++corners[v];
            }
        }
    }
    if (!checked) {
        return true;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        if (corners[i] == 0) {
            continue;
        }
        int around = 0;
        for (Mesh::Halfedge_index h : CGAL::halfedges_around_target(vertexOf[i], target)) {
            around += target.is_border(h) ? 0 : 1;
        }
        if (around != corners[i]) {
            return false;
        }
    }
    return true;
}

// The grid an operand's points are rounded to (mm): 2^-16, some 15 nm, far below the weld's
// tolerance, so no two welded points become one. The corefinement constructs every crossing point
// exactly in rational numbers; from coordinates of a few binary digits those stay short, and
// the cut takes a good deal less time than from coordinates of full double precision.
constexpr double kPointGrid = 1.0 / 65536.0;

NGPoint3D OnPointGrid(const NGPoint3D& p) {
    NGPoint3D q = p;
    q.Set(std::nearbyint(p.x / kPointGrid) * kPointGrid,
          std::nearbyint(p.y / kPointGrid) * kPointGrid,
          std::nearbyint(p.z / kPointGrid) * kPointGrid);
    return q;
}

bool Coincide(const NGPoint3D& a, const NGPoint3D& b) {
    return a.IsNear(b, 0.0001);
}

}  // namespace

NGBoolean3D::NGBoolean3D() : mImpl(std::make_unique<Impl>()) {}

NGBoolean3D::~NGBoolean3D() = default;

void NGBoolean3D::CopyFrom(const NGBoolean3D& other) {
    if (&other != this) {
        *mImpl = *other.mImpl;
        mError = other.mError;
    }
}

bool NGBoolean3D::SetOperand(const NGMesh& mesh, int index) {
    return BuildOperand(mesh, index, true);
}

bool NGBoolean3D::BuildOperand(const NGMesh& mesh, int index, bool fillGaps) {
    if (index < 0 || index > 1) {
        mError = "no such operand";
        return false;
    }
    Impl& d = *mImpl;
    d.set[index] = false;
    d.hasResult = false;
    Mesh& target = d.operand[index];
    target.clear();

    // The operand in the frame of its model matrix: the store the references come from, and a
    // welded copy to build the solid of.
    NGMesh copy(mesh);
    for (NGPoint3D& p : copy.mVertices) {
        p.Transform(mesh.mMatrix);
    }
    copy.mMatrix = NGMatrix::Identity();
    const std::vector<NGPoint3D> store = copy.mVertices;
    copy.WeldVertices();
    for (NGPoint3D& p : copy.mVertices) {
        p = OnPointGrid(p);
    }

    std::vector<K::Point_3> points;
    std::vector<int> pointOf(copy.mVertices.size(), -1);
    std::vector<std::array<size_t, 3>> polygons;
    std::vector<int> polygonSource;
    points.reserve(copy.mVertices.size());
    polygons.reserve(copy.mFaces.size() / 4);
    polygonSource.reserve(copy.mFaces.size() / 4);
    const auto pointIndex = [&](int v) {
        int& p = pointOf[static_cast<size_t>(v)];
        if (p < 0) {
            const NGPoint3D& q = copy.mVertices[static_cast<size_t>(v)];
            p = static_cast<int>(points.size());
            points.emplace_back(q.x, q.y, q.z);
        }
        return static_cast<size_t>(p);
    };
    const int nv = static_cast<int>(copy.mVertices.size());
    const int original = static_cast<int>(mesh.mVertices.size());
    size_t pos = 0;
    while (pos < copy.mFaces.size()) {
        const int n = copy.mFaces[pos];
        if (n < 0) {
            break;
        }
        const size_t first = pos + 1;
        // Corners before the weld (for references) and after it (for the solid).
        const int* before = mesh.mFaces.data() + first;
        const uint32_t kind = static_cast<uint32_t>(NGMesh::MaterialToKind(
            NGMesh::FaceMaterial(n, static_cast<int>(first), false, mesh.mFaces, mesh.mVertices)));
        for (int l = 2; l < n; ++l) {
            const int c[3] = {copy.mFaces[first], copy.mFaces[first + static_cast<size_t>(l - 1)],
                              copy.mFaces[first + static_cast<size_t>(l)]};
            const int o[3] = {before[0], before[static_cast<size_t>(l - 1)],
                              before[static_cast<size_t>(l)]};
            bool usable = true;
            for (int k = 0; k < 3; ++k) {
                usable = usable && c[k] >= 0 && c[k] < nv && o[k] >= 0 && o[k] < original;
            }
            if (!usable || c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) {
                continue;
            }
            const NGPoint3D& p0 = copy.mVertices[static_cast<size_t>(c[0])];
            NGPoint3D e1 = NGPoint3D::CoordinatesOf(copy.mVertices[static_cast<size_t>(c[1])] - p0);
            const NGPoint3D e2 =
                NGPoint3D::CoordinatesOf(copy.mVertices[static_cast<size_t>(c[2])] - p0);
            if (e1.Cross(e2).Length() < 1e-12) {
                continue;  // degenerate: no area
            }
            SourceTriangle s{kind,
                             {store[static_cast<size_t>(o[0])], store[static_cast<size_t>(o[1])],
                              store[static_cast<size_t>(o[2])]}};
            polygonSource.push_back(static_cast<int>(d.sources.size()));
            d.sources.push_back(s);
            polygons.push_back({pointIndex(c[0]), pointIndex(c[1]), pointIndex(c[2])});
        }
        pos = first + static_cast<size_t>(n);
    }
    if (polygons.empty()) {
        mError = "operand without faces";
        return false;
    }
    // A soup that is already one oriented surface without singular vertices (as the lens and
    // the cutters are built) goes in as it is; any other is oriented first, its singular
    // vertices duplicated, as orienting leaves the first kind unchanged.
    if (!AddSoup(target, points, polygons, polygonSource, true)) {
        PMP::orient_polygon_soup(points, polygons);
        AddSoup(target, points, polygons, polygonSource, false);
    }
    SourceMap src = SourcesOf(target);
    // Small holes left where two parts of the operand were stitched together are filled; a
    // larger opening leaves the operand open, and refused.
    PMP::stitch_borders(target);
    if (fillGaps && !CGAL::is_closed(target)) {
        std::vector<Mesh::Halfedge_index> borders;
        for (Mesh::Halfedge_index h : target.halfedges()) {
            if (target.is_border(h)) {
                borders.push_back(h);
            }
        }
        std::set<Mesh::Halfedge_index> filled;
        for (Mesh::Halfedge_index h : borders) {
            if (filled.count(h) != 0 || !target.is_border(h)) {
                continue;
            }
            size_t length = 0;
            for (Mesh::Halfedge_index c : CGAL::halfedges_around_face(h, target)) {
                filled.insert(c);
                ++length;
            }
            if (length > kLargestGap) {
                continue;
            }
            const int neighbour = src[target.face(target.opposite(h))];
            std::vector<Face> added;
            PMP::triangulate_hole(target, h, std::back_inserter(added));
            for (Face f : added) {
                src[f] = neighbour;
            }
        }
    }
    if (!CGAL::is_closed(target) || target.number_of_faces() == 0) {
        mError = index == 0 ? "first operand is not closed" : "second operand is not closed";
        target.clear();
        return false;
    }
    try {
        if (!PMP::is_outward_oriented(target)) {
            PMP::reverse_face_orientations(target);
        }
    } catch (const std::exception& e) {
        mError = std::string("operand orientation: ") + e.what();
        return false;
    }
    d.set[index] = true;
    return true;
}

bool NGBoolean3D::KeepResultAsOperandA() {
    Impl& d = *mImpl;
    if (!d.hasResult) {
        return false;
    }
    // The result is the first operand already.
    d.set[0] = true;
    d.operand[1].clear();
    d.set[1] = false;
    d.hasResult = false;
    return true;
}

bool NGBoolean3D::TakeResult(NGMesh& target, bool finishing) {
    if (!mImpl->hasResult) {
        return false;
    }
    return Convert(&mImpl->operand[0], target, finishing);
}

bool NGBoolean3D::TakeOperandA(NGMesh& target, bool finishing) {
    if (!mImpl->set[0]) {
        return false;
    }
    return Convert(&mImpl->operand[0], target, finishing);
}

bool NGBoolean3D::Convert(void* solid, NGMesh& target, bool finishing) {
    Impl& d = *mImpl;
    Mesh& r = *static_cast<Mesh*>(solid);
    SourceMap src = SourcesOf(r);
    std::vector<NGPoint3D> points;
    // By vertex index, removed vertices included.
    std::vector<int> indexOf(r.num_vertices(), -1);
    points.reserve(r.number_of_vertices());
    for (Mesh::Vertex_index v : r.vertices()) {
        const K::Point_3& p = r.point(v);
        indexOf[static_cast<size_t>(v.idx())] = static_cast<int>(points.size());
        points.emplace_back(p.x(), p.y(), p.z());
    }
    std::vector<int> faces;
    faces.reserve(static_cast<size_t>(r.number_of_faces()) * 4);
    // The faces taken so far by their corners (in order), 21 bits each.
    std::unordered_set<uint64_t> seen;
    seen.reserve(static_cast<size_t>(r.number_of_faces()));
    const bool packed = points.size() < (size_t{1} << 21);
    std::set<std::tuple<int, int, int>> seenWide;
    for (Face f : r.faces()) {
        std::array<int, 3> t{};
        size_t corners = 0;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(r.halfedge(f), r)) {
            if (corners < t.size()) {
                t[corners] = indexOf[static_cast<size_t>(v.idx())];
            }
            ++corners;
        }
        if (corners != 3) {
            continue;
        }
        // The view's meshes wind their faces against their outward normals.
        std::swap(t[1], t[2]);
        const bool added =
            packed ? seen.insert((static_cast<uint64_t>(t[0]) << 42) |
                                 (static_cast<uint64_t>(t[1]) << 21) | static_cast<uint64_t>(t[2]))
                         .second
                   : seenWide.emplace(t[0], t[1], t[2]).second;
        if (!added) {
            continue;
        }
        NGPoint3D* c[3] = {&points[static_cast<size_t>(t[0])], &points[static_cast<size_t>(t[1])],
                           &points[static_cast<size_t>(t[2])]};
        if (Coincide(*c[0], *c[1]) || Coincide(*c[1], *c[2]) || Coincide(*c[2], *c[0])) {
            continue;
        }
        faces.insert(faces.end(), {3, t[0], t[1], t[2]});
        const int s = src[f];
        if (s < 0 || static_cast<size_t>(s) >= d.sources.size()) {
            continue;
        }
        const SourceTriangle& source = d.sources[static_cast<size_t>(s)];
        for (NGPoint3D* p : c) {
            p->flags = (p->flags & ~NGPoint3D::kKindMask) |
                       ((p->flags | source.kind) & NGPoint3D::kKindMask);
            p->index = -1;
            for (const NGPoint3D& corner : source.corners) {
                if (Coincide(*p, corner)) {
                    p->index = corner.index;
                    break;
                }
            }
        }
    }
    target.Clear();
    target.mVertices = std::move(points);
    target.mFaces = std::move(faces);
    target.mBlockStart = static_cast<int>(target.mVertices.size());
    target.mFrontFaceLength = static_cast<int>(target.mFaces.size());
    target.WeldVertices();
    std::string dump = NGDebugPath("AnimationOBJ/BooleanResult.obj");
    target.WriteObj(dump, false, true);
    if (finishing) {
        target.ComputeNormals(true, 30.0);
        target.FitSlot(0, false, 0.0);
    }
    return true;
}

void NGBoolean3D::PlaceOnPointGrid(NGMesh& mesh) {
    for (NGPoint3D& p : mesh.mVertices) {
        p = OnPointGrid(p);
    }
}

bool NGBoolean3D::IsSolid(const NGMesh& mesh, std::string* why) {
    NGBoolean3D check;
    if (!check.BuildOperand(mesh, 0, false)) {
        if (why != nullptr) {
            *why = check.GetError();
        }
        return false;
    }
    if (PMP::does_self_intersect(check.mImpl->operand[0])) {
        if (why != nullptr) {
            *why = "self-intersecting";
        }
        return false;
    }
    return true;
}

// Triangulations of planar loops of mesh vertices: a constrained Delaunay triangulation of the
// loops (x and y), kept where the loops enclose an odd number of times, optionally refined by
// the quality mesher that puts no points on the loops. Input points keep their indices; points
// the mesher adds are appended as vertices, so no triangle is dropped.

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesh_vertex_base_2.h>
#include <CGAL/Delaunay_mesher_no_edge_refinement_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <list>
#include <map>
#include <numeric>
#include <unordered_map>

#include "src/graphics/NGMesh.h"
#include "src/utils/core/NLog.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
struct FaceInfo {
    int nesting = -1;
};
using Vb0 = CGAL::Delaunay_mesh_vertex_base_2<K>;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K, Vb0>;
using Fb0 = CGAL::Delaunay_mesh_face_base_2<K>;
using Fb1 = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K, Fb0>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fb1>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;
using Criteria = CGAL::Delaunay_mesh_size_criteria_2<CDT>;
using Mesher = CGAL::Delaunay_mesher_no_edge_refinement_2<CDT, Criteria>;

// Nesting level of every finite face: 0 outside, 1 inside the outer loop, 2 in a hole ...
void MarkNesting(CDT& cdt) {
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) {
        f->info().nesting = -1;
    }
    std::list<CDT::Edge> border;
    const auto flood = [&](CDT::Face_handle start, int level) {
        if (start->info().nesting != -1) {
            return;
        }
        std::list<CDT::Face_handle> queue{start};
        while (!queue.empty()) {
            CDT::Face_handle fh = queue.front();
            queue.pop_front();
            if (fh->info().nesting != -1) {
                continue;
            }
            fh->info().nesting = level;
            for (int i = 0; i < 3; ++i) {
                CDT::Edge e(fh, i);
                CDT::Face_handle n = fh->neighbor(i);
                if (n->info().nesting == -1) {
                    if (cdt.is_constrained(e)) {
                        border.push_back(e);
                    } else {
                        queue.push_back(n);
                    }
                }
            }
        }
    };
    flood(cdt.infinite_face(), 0);
    while (!border.empty()) {
        CDT::Edge e = border.front();
        border.pop_front();
        CDT::Face_handle n = e.first->neighbor(e.second);
        if (n->info().nesting == -1) {
            flood(n, e.first->info().nesting + 1);
        }
    }
}

// Inserts the x-y of the given vertices and answers their handles, in the order given. The
// points go in along a space-filling curve, each located from the one before: taken along a
// loop, nearly cocircular points (a round outline) make each insertion flip most of what the
// points before it built, which grows with the square of the point count.
std::vector<CDT::Vertex_handle> InsertSorted(CDT& cdt, const std::vector<NGPoint3D>& vertices,
                                             const std::vector<int>& indices) {
    std::vector<K::Point_2> points;
    points.reserve(indices.size());
    for (const int idx : indices) {
        const NGPoint3D& p = vertices[static_cast<size_t>(idx)];
        points.emplace_back(p.x, p.y);
    }
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    using Traits =
        CGAL::Spatial_sort_traits_adapter_2<K, CGAL::Pointer_property_map<K::Point_2>::type>;
    CGAL::spatial_sort(order.begin(), order.end(), Traits(CGAL::make_property_map(points)));
    std::vector<CDT::Vertex_handle> handles(points.size());
    CDT::Face_handle hint;
    for (const std::size_t k : order) {
        handles[k] = cdt.insert(points[k], hint);
        hint = handles[k]->face();
    }
    return handles;
}

}  // namespace

bool NGMesh::TriangulateLoops(const std::vector<std::vector<int>>& loops, bool withHole,
                              bool refine, const std::vector<int>* inner) {
    try {
        CDT cdt;
        std::map<CDT::Vertex_handle, int> inputIndex;
        std::vector<std::vector<CDT::Vertex_handle>> handles;
        for (const std::vector<int>& loop : loops) {
            handles.emplace_back();
            for (const int idx : loop) {
                if (idx < 0 || static_cast<size_t>(idx) >= mVertices.size()) {
                    return false;
                }
                const NGPoint3D& p = mVertices[static_cast<size_t>(idx)];
                CDT::Vertex_handle vh = cdt.insert(K::Point_2(p.x, p.y));
                inputIndex.emplace(vh, idx);  // a repeated point keeps its first index
                handles.back().push_back(vh);
            }
        }
        if (inner != nullptr) {
            for (const int idx : *inner) {
                const NGPoint3D& p = mVertices[static_cast<size_t>(idx)];
                inputIndex.emplace(cdt.insert(K::Point_2(p.x, p.y)), idx);
            }
        }
        for (auto& loop : handles) {
            for (size_t k = 0; k < loop.size(); ++k) {
                CDT::Vertex_handle a = loop[k];
                CDT::Vertex_handle b = loop[(k + 1) % loop.size()];
                if (a != b) {
                    cdt.insert_constraint(a, b);
                }
            }
        }
        if (refine) {
            Mesher mesher(cdt, Criteria(0.125, 0.0));
            // Seeds are always given: the mesher leaves its seed mark unset otherwise.
            std::list<K::Point_2> seeds;
            if (withHole) {
                seeds.emplace_back(0.0, 0.0);
            }
            mesher.set_seeds(seeds.begin(), seeds.end(), false);
            mesher.refine_mesh();
        }
        // Vertices the triangulation made itself (the mesher's points, crossings of loops).
        for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
            const auto it = inputIndex.find(v);
            v->info() = it != inputIndex.end() ? it->second : -1;
        }
        MarkNesting(cdt);
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            if (f->info().nesting % 2 != 1) {
                continue;
            }
            int idx[3];
            for (int i = 0; i < 3; ++i) {
                CDT::Vertex_handle v = f->vertex(i);
                if (v->info() < 0) {
                    // A point the mesher (or a crossing of two loops) added becomes a vertex,
                    // at the height of the nearest input vertex of its face.
                    const K::Point_2& p = v->point();
                    double z = 0.0;
                    for (int j = 0; j < 3; ++j) {
                        const int o = f->vertex(j)->info();
                        if (o >= 0) {
                            z = mVertices[static_cast<size_t>(o)].z;
                            break;
                        }
                    }
                    v->info() = static_cast<int>(mVertices.size());
                    mVertices.emplace_back(p.x(), p.y(), z);
                }
                idx[i] = v->info();
            }
            mFaces.insert(mFaces.end(), {3, idx[0], idx[1], idx[2]});
        }
    } catch (const std::exception& e) {
        NLog::Write("NGMesh", NLogCategory::Ui, 3, "triangulation failed: %s", e.what());
        return false;
    }
    return true;
}

bool NGMesh::TriangulateOutline(bool refine) {
    std::vector<int> loop(mVertices.size());
    for (size_t k = 0; k < loop.size(); ++k) {
        loop[k] = static_cast<int>(k);
    }
    return TriangulateLoops({loop}, false, refine, nullptr);
}

bool NGMesh::TriangulateLoop(const NGMesh& source, const std::vector<int>& loop, bool refine) {
    mVertices = source.mVertices;
    return TriangulateLoops({loop}, false, refine, nullptr);
}

bool NGMesh::TriangulateAnnulus(const NGMesh& source, const std::vector<int>& outer,
                                const std::vector<int>& inner, bool refine) {
    mVertices = source.mVertices;
    return TriangulateLoops({outer, inner}, true, refine, nullptr);
}

bool NGMesh::TriangulateGap(const std::vector<int>& loop,
                            const std::vector<std::pair<int, int>>& edges,
                            std::vector<std::array<int, 3>>& triangles) const {
    triangles.clear();
    try {
        CDT cdt;
        // Every vertex once, in the order the loop and then the edges first name it.
        std::vector<int> inputs;
        std::unordered_map<int, size_t> slotOf;
        const int count = static_cast<int>(mVertices.size());
        const auto add = [&](int idx) {
            if (idx < 0 || idx >= count) {
                return false;
            }
            if (slotOf.emplace(idx, inputs.size()).second) {
                inputs.push_back(idx);
            }
            return true;
        };
        for (const int idx : loop) {
            if (!add(idx)) {
                return false;
            }
        }
        for (const auto& [a, b] : edges) {
            if (!add(a) || !add(b)) {
                return false;
            }
        }
        const std::vector<CDT::Vertex_handle> handles = InsertSorted(cdt, mVertices, inputs);
        std::map<CDT::Vertex_handle, int> inputIndex;
        for (size_t k = 0; k < inputs.size(); ++k) {
            inputIndex.emplace(handles[k], inputs[k]);  // a repeated point keeps its first index
        }
        const auto handle = [&](int idx) { return handles[slotOf.at(idx)]; };
        for (size_t k = 0; k < loop.size(); ++k) {
            CDT::Vertex_handle a = handle(loop[k]);
            CDT::Vertex_handle b = handle(loop[(k + 1) % loop.size()]);
            if (a != b) {
                cdt.insert_constraint(a, b);
            }
        }
        for (const auto& [ia, ib] : edges) {
            CDT::Vertex_handle a = handle(ia);
            CDT::Vertex_handle b = handle(ib);
            if (a != b) {
                cdt.insert_constraint(a, b);
            }
        }
        for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
            const auto it = inputIndex.find(v);
            if (it == inputIndex.end()) {
                return false;  // two constraints cross: the region is not a gap between them
            }
            v->info() = it->second;
        }
        MarkNesting(cdt);
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            if (f->info().nesting % 2 == 1) {
                triangles.push_back(
                    {f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
            }
        }
    } catch (const std::exception& e) {
        NLog::Write("NGMesh", NLogCategory::Ui, 3, "gap triangulation failed: %s", e.what());
        triangles.clear();
        return false;
    }
    return true;
}

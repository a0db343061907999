#include <CGAL/Polygon_mesh_processing/corefinement.h>

#include <map>
#include <string>

#include "src/graphics/NGBoolean3D.h"
#include "src/graphics/NGBoolean3DMesh.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using namespace ngboolean;

// Carries every face's source triangle through the splits and copies of the corefinement.
struct OriginVisitor : public PMP::Corefinement::Default_visitor<Mesh> {
    std::map<const Mesh*, SourceMap>* maps = nullptr;
    int split = -1;
    void before_subface_creations(Face f, Mesh& tm) { split = (*maps)[&tm][f]; }
    void after_subface_created(Face f, Mesh& tm) { (*maps)[&tm][f] = split; }
    void after_face_copy(Face from, const Mesh& src, Face to, Mesh& tgt) {
        (*maps)[&tgt][to] = (*maps)[&src][from];
    }
};

}  // namespace

bool NGBoolean3D::Compute(int operation, bool) {
    Impl& d = *mImpl;
    d.hasResult = false;
    if (!d.set[0] || !d.set[1]) {
        mError = "operands not set";
        return false;
    }
    if (operation != kDifference) {
        mError = "unknown operation";
        return false;
    }
    // The corefinement splits faces and adds the cutter's inner faces to the first operand in
    // place; room for them up front spares the growing of every property array on the way.
    Mesh& a = d.operand[0];
    a.reserve(a.num_vertices() * 2, a.num_edges() * 2, a.num_faces() * 2);
    std::map<const Mesh*, SourceMap> maps;
    maps[&d.operand[0]] = SourcesOf(d.operand[0]);
    maps[&d.operand[1]] = SourcesOf(d.operand[1]);
    OriginVisitor visitor;
    visitor.maps = &maps;
    try {
        // The difference is made in the first operand itself: its faces outside the second
        // stay where they are instead of being copied into a new mesh. A difference that is no
        // solid leaves the first operand corefined (the same surface, split along the cut).
        const bool ok = PMP::corefine_and_compute_difference(
            d.operand[0], d.operand[1], d.operand[0],
            CGAL::parameters::visitor(visitor).throw_on_self_intersection(true),
            CGAL::parameters::throw_on_self_intersection(true));
        if (!ok) {
            mError = "the difference is not a solid";
            return false;
        }
    } catch (const std::exception& e) {
        mError = std::string("the difference failed: ") + e.what();
        return false;
    }
    d.hasResult = true;
    return true;
}

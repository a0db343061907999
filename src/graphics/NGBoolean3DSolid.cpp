/*
 * Tests whether a mesh bounds a volume by building it as an operand of a temporary boolean with
 * its gaps left unfilled, then searching the accepted surface for faces that cross.
 */
#include <CGAL/Polygon_mesh_processing/self_intersections.h>

#include <string>

#include "src/graphics/NGBoolean3D.h"
#include "src/graphics/NGBoolean3DMesh.h"

namespace PMP = CGAL::Polygon_mesh_processing;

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

#pragma once
// The CGAL types the solid booleans work in, shared by the sources of NGBoolean3D, each of which
// includes only the CGAL algorithms it runs (see NGBoolean3D.cpp). Only those sources include it.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cstdint>
#include <vector>

#include "src/graphics/NGBoolean3D.h"

namespace ngboolean {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
using Face = Mesh::Face_index;
using SourceMap = Mesh::Property_map<Face, int>;

// A triangle an operand was given: the kind bits of its face and its corners (with references).
struct SourceTriangle {
    uint32_t kind;
    std::array<NGPoint3D, 3> corners;
};

inline SourceMap SourcesOf(Mesh& m) {
    return m.add_property_map<Face, int>("f:source", -1).first;
}

}  // namespace ngboolean

struct NGBoolean3D::Impl {
    std::vector<ngboolean::SourceTriangle> sources;
    ngboolean::Mesh operand[2];
    bool set[2] = {false, false};
    // The last difference is ready in operand 0.
    bool hasResult = false;
};

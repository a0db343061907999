#pragma once
// Fills of planar outlines through the GLU polygon tessellator (no rendering context needed).
// The mesh builders reach them through NGMesh's tessellation hooks, which point here from the
// start of the program. Each operation answers its own result mesh, cleared and refilled by the
// next call of the same operation on the same thread; not re-entrant, but each thread has its own
// scratch state and result meshes (the lens view meshes on a worker).

#include <vector>

#include "src/graphics/NGMesh.h"

namespace NGTessellation {

// Fills the closed contour (x and y; the result lies in z = 0). Runs of repeated points are
// first spread over the first half of the segment to the next distinct point, in place.
NGMesh* TessellateContour(std::vector<NGPoint3D>& contour);
// Fills one contour given by indices into the source's vertices (z kept).
NGMesh* TessellateIndexed(const std::vector<int>& indices, const NGMesh* source);
// Fills the area between an outer and an inner contour (odd winding rule).
NGMesh* TessellateRing(const std::vector<int>& outer, const std::vector<int>& inner,
                       const NGMesh* source);
// Fills the outer contour minus every hole, whichever way each is given.
NGMesh* TessellateWithHoles(const std::vector<int>& outer,
                            const std::vector<std::vector<int>>& holes, const NGMesh* source);

}  // namespace NGTessellation

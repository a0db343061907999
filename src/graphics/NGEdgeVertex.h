#pragma once
// The edge-vertex graph of a mesh: for every vertex, the vertices joined to it by an edge in
// descending order of their direction around the vertex's normal, whether the wedge between two
// neighbours is covered by a face, and the faces that use the vertex. Builders that close the
// gap between an outline and a surface mesh read it (open vertices, enclosing neighbours,
// existing triangles, short chains of open vertices) and add their triangles to it as they go.
//
// A face key is the position of the face's corner count in the mesh's flat face list. Indices
// given to the graph must be valid for it and for the position and normal lists (HasNeighbour
// alone checks its vertex index).

#include <cstdint>
#include <vector>

#include "src/graphics/NGTypes.h"

struct NGEdgeVertexIndex {
    // The wedge from this neighbour to the next one in the list (cyclically) is covered.
    bool mCovered = false;
    // Direction of the neighbour in the vertex's frame, atan2(y, x) in [-pi, pi].
    double mAngle = 0.0;
    int32_t mVertex = -1;
};

class NGEdgeVertex {
public:
    // The frame turns normals[index] onto +Z (the identity for a zero normal).
    void Init(int32_t index, const std::vector<NGPoint3D>& normals);
    // Appends the neighbour uncovered; nothing for the own index or one already present.
    void AddNeighbour(int32_t neighbour, const std::vector<NGPoint3D>& positions);
    // Descending angle; equal angles in no particular order.
    void SortNeighbours();
    // Before the first entry of smaller angle (after equal ones); true when inserted.
    bool InsertNeighbour(int32_t neighbour, const std::vector<NGPoint3D>& positions);
    bool AddFace(int32_t key);
    int FindNeighbour(int32_t neighbour) const;
    bool HasNeighbours() const { return !mNeighbours.empty(); }
    // At least three neighbours and as many faces: surrounded by faces. Otherwise open.
    bool IsClosed() const;
    // Whether the directions to neighbours a and b are not next to each other around the vertex.
    bool AreSeparated(int32_t a, int32_t b) const;
    // The neighbours beside b (all others for two or three neighbours).
    bool GetNeighboursAround(int32_t b, std::vector<int32_t>& out) const;
    // The two neighbours between which the direction to v lies.
    bool GetEnclosingNeighbours(int32_t v, const std::vector<NGPoint3D>& positions,
                                std::vector<int32_t>& out) const;
    // The vertices c with which a triangle (this, a, c) could still be made.
    void GetTriangleCandidates(int32_t a, std::vector<int32_t>& out, const std::vector<int>& faces,
                               const std::vector<NGEdgeVertex>& graph,
                               const std::vector<NGPoint3D>& positions) const;
    // The direction of position v seen from this vertex, in its frame.
    double AngleTo(int32_t v, const std::vector<NGPoint3D>& positions) const;

    NGMatrix mFrame = NGMatrix::Identity();
    int32_t mIndex = -1;
    std::vector<NGEdgeVertexIndex> mNeighbours;
    std::vector<int32_t> mFaces;
};

using NGEdgeVertexGraph = std::vector<NGEdgeVertex>;

// At each corner, marks the wedge between the two other corners covered (when they are
// consecutive there).
void CoverTriangle(int32_t a, int32_t b, int32_t c, NGEdgeVertexGraph& graph);
// Joins the corners, records the face (key: the face list's length before the caller appends
// 3, a, b, c) at each and covers its wedges.
void AddTriangle(int32_t a, int32_t b, int32_t c, NGEdgeVertexGraph& graph,
                 const std::vector<NGPoint3D>& positions, int32_t key);
// One of a's faces is the triangle a, b, c in any order.
bool HasTriangle(int32_t a, int32_t b, int32_t c, const NGEdgeVertexGraph& graph,
                 const std::vector<int>& faces);
bool HasNeighbour(const NGEdgeVertexGraph& graph, int32_t a, int32_t neighbour);
// A chain of at most five edges from start to target over open vertices below limit, tried in
// a fixed order of shapes; p1 and p2 are the vertices before start (-1 for none). False with
// the path holding start alone when no shape fits.
bool FindPath(int32_t limit, int32_t p1, int32_t p2, std::vector<int32_t>& path,
              const NGEdgeVertexGraph& graph, int32_t target, int32_t start);

// The edge-vertex graph of a mesh: one record per vertex with its faces and neighbours.

#include "src/graphics/NGMesh.h"

// Builds the per-vertex records from the face list while the mesh is temporarily flattened.
// Vertices move to z -100 or 100, the normals recomputed there start each record, and a walk over
// mFaces adds faces and neighbours. The neighbours are then sorted, the faces' triangles are
// covered, and the saved points and normals return last.
void NGMesh::BuildVertexAdjacency(NGEdgeVertexGraph& graph) {
    const std::vector<NGPoint3D> kept = mVertices;
    const std::vector<NGPoint3D> keptNormals = mNormals;
    const std::vector<NGPoint3D> keptFaceNormals = mFaceNormals;
    // Front and back apart, so the normals of the flat assembly tell the two faces apart.
    for (NGPoint3D& p : mVertices) {
        p.z = (p.flags & 0x080) != 0 ? -100.0 : 100.0;
    }
    ComputeNormals(true, 180.0);
    graph.assign(mVertices.size(), NGEdgeVertex());
    for (size_t v = 0; v < graph.size(); ++v) {
        graph[v].Init(static_cast<int32_t>(v), mNormals);
    }
    size_t pos = 0;
    while (pos < mFaces.size() && mFaces[pos] >= 0) {
        const int n = mFaces[pos];
        for (int t = 0; t < n; ++t) {
            const int v = mFaces[pos + 1 + static_cast<size_t>(t)];
            // Adding n before the remainder keeps the first corner's index from going negative:
            // with n = 4 and t = 0 it gives 3, the last corner.
            const int before = mFaces[pos + 1 + static_cast<size_t>((t + n - 1) % n)];
            const int after = mFaces[pos + 1 + static_cast<size_t>((t + 1) % n)];
            NGEdgeVertex& record = graph[static_cast<size_t>(v)];
            record.AddFace(static_cast<int32_t>(pos));
            record.AddNeighbour(before, mVertices);
            record.AddNeighbour(after, mVertices);
        }
        pos += static_cast<size_t>(n) + 1;
    }
    for (NGEdgeVertex& record : graph) {
        record.SortNeighbours();
    }
    pos = 0;
    while (pos < mFaces.size() && mFaces[pos] >= 0) {
        const int n = mFaces[pos];
        for (int k = 2; k < n; ++k) {
            // Fans the face around its first corner, so a face a, b, c, d is covered as a-b-c and
            // a-c-d.
            CoverTriangle(mFaces[pos + 1], mFaces[pos + static_cast<size_t>(k)],
                          mFaces[pos + 1 + static_cast<size_t>(k)], graph);
        }
        pos += static_cast<size_t>(n) + 1;
    }
    mVertices = kept;
    mNormals = keptNormals;
    mFaceNormals = keptFaceNormals;
}

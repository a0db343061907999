#pragma once
// The lens as the view draws it: vertex batches built on the CPU from the lens mesh, one per view
// kind, in the order, colours and passes the view draws them, and the blinking colours of the
// faulty parts. A batch holds plain vertices (position, normal, colour) and a list of draws, each
// with the GL state it needs; the window uploads it into one buffer and replays the draws. No GL
// here, so all of it is tested without a window.
//
// Colour indices: 0-8 the kinds' colours (rim, bevel, groove, shelf, drill, tool, -, back,
// front), 9-15 the same kinds with a fault, 16 the partner the faulty ones blink with. Lines take
// NGMesh::OpaqueColors, faces NGMesh::TranslucentColors (so the body is see-through). Vertices of
// a faulty colour carry a blink slot; their faces are gathered into one block at the end of
// their draw, whose colours the blink refresh rewrites without building the batch again.
//
// Every mesh vertex the body batch holds is transformed by the mesh's matrix and then mirrored in
// x; the slice batch is not mirrored. User-interface thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "src/graphics/NGMesh.h"

namespace NGLensColors {

// Face variant: back and front decide before drill.
int FaceIndex(uint32_t kind);
// Vertex and edge variant: drill decides before back and front.
int VertexIndex(uint32_t kind);
// A line between two vertices of these flag words (the section's pair rule).
int PairIndex(uint32_t kindA, uint32_t kindB);

// The blend the faulty colours show at a refresh counter: t = |16 - (counter mod 32)| / 16 of
// entry 9 and 1 - t of entry 16; table empty: black. opaqueAlpha sets the alpha to 1.
NGColor BlinkColor(const std::vector<NGColor>& table, int counter, bool opaqueAlpha);

}  // namespace NGLensColors

struct NGBatchVertex {
    float mPosition[3] = {0.0f, 0.0f, 0.0f};
    float mNormal[3] = {0.0f, 0.0f, 1.0f};
    float mColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// One draw of a batch with the state it sets first.
struct NGBatchDraw {
    enum Primitive { kTriangles, kLines };
    Primitive mPrimitive = kTriangles;
    int mFirst = 0;
    int mCount = 0;
    // Depth test of the draw: as the frame left it, on or off.
    enum Depth { kDepthAsIs, kDepthOn, kDepthOff };
    bool mLit = false;  // lighting and colour material on (normals used)
    Depth mDepthTest = kDepthAsIs;
    bool mDepthWrite = true;
    bool mPolygonOffset = false;  // polygon offset (1, 2) on the fills
    bool mSmooth = true;
    float mLineWidth = 1.0f;
};

class NGLensBatch {
public:
    // Blink slots: which blinking colour a vertex of the blink block takes (none keeps its own).
    enum BlinkSlot : uint8_t { kNoBlink = 0, kBlinkLine = 1, kBlinkLens = 2, kBlinkFace = 3 };

    void Clear();
    bool IsEmpty() const { return mVertices.empty(); }

    // The 3-D (kind 0) and front (kind 1) body: faces, the shelf polylines and guide points, the
    // feature edges. The front view takes the skinned vertices, no lighting, and leaves out the
    // back surface and the drill walls. opaque is the window option 0x40.
    void BuildBody(const NGMesh& mesh, int viewKind, bool opaque);
    // The slice view: the section's two-point segments drawn as (x, z) lines of width 2.
    void BuildSlice(const std::vector<std::vector<NGPoint3D>>& segments, bool opaque);

    // Rewrites the colours of the blink block for the refresh counter; false when the batch has
    // no blinking vertices.
    bool UpdateBlink(int counter, bool opaque);

    std::vector<NGBatchVertex> mVertices;
    std::vector<NGBatchDraw> mDraws;
    // The block of vertices that blink, and the slot of each of them.
    int mBlinkFirst = 0;
    std::vector<uint8_t> mBlinkSlots;
    // Set when a faulty colour was used.
    bool mHasBlinkingColors = false;

private:
    void AddBodyLines(const NGMesh& mesh, const std::vector<NGPoint3D>& verts, int viewKind,
                      bool opaque);
    void SetColor(NGBatchVertex& v, int index, bool face, bool opaque, uint8_t* slot);
};

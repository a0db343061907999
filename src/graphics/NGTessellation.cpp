/*
 * Fills contours with triangles through the GLU tessellator and supplies these functions as the
 * default hooks of the mesh options. Each entry point copies its vertices into a result mesh kept
 * per thread, and Run feeds the contours to GLU, whose callbacks gather indices and new points in
 * a per-thread state and write faces straight into that mesh. New points join the vertex array
 * only after GLU has finished. A returned mesh is overwritten by the next call of the same
 * function on the same thread, so callers must copy what they want to keep.
 */
#include "src/graphics/NGTessellation.h"

#include <GL/glu.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "src/utils/core/NLog.h"

NGMeshOptions::NGMeshOptions()
    : tessellateContour(&NGTessellation::TessellateContour),
      tessellateIndexed(&NGTessellation::TessellateIndexed),
      tessellateRing(&NGTessellation::TessellateRing),
      tessellateWithHoles(&NGTessellation::TessellateWithHoles) {}

namespace {

// Scratch state of the tessellation running on this thread (the lens view builds its meshes on a
// worker while the user-interface thread may tessellate too).
struct TessState {
    NGMesh* mesh = nullptr;
    GLenum primitive = GL_TRIANGLES;
    std::vector<int> indices;
    std::vector<NGPoint3D> created;
    // A deque, because GLU holds pointers to these records until the polygon ends and appending to
    // a deque does not move existing elements.
    std::deque<NGPoint3D> combined;  // records handed out by the combine callback
};
thread_local TessState gTess;

void TessBegin(GLenum kind) {
    gTess.primitive = kind;
    gTess.indices.clear();
}

// Turns the pointer GLU hands back into an index. A pointer inside mVertices gives its offset; a
// combined point is numbered past the end, so with 10 vertices the second new point gets 11. A
// combined point reported again is stored again under a new number.
void TessVertex(void* data) {
    const auto* p = static_cast<const NGPoint3D*>(data);
    const std::vector<NGPoint3D>& v = gTess.mesh->mVertices;
    if (!v.empty() && p >= v.data() && p < v.data() + v.size()) {
        gTess.indices.push_back(static_cast<int>(p - v.data()));
        return;
    }
    gTess.indices.push_back(static_cast<int>(v.size() + gTess.created.size()));
    gTess.created.push_back(*p);
}

void TessEnd() {
    if (gTess.mesh == nullptr || gTess.indices.size() <= 2) {
        gTess.indices.clear();
        return;
    }
    std::vector<int>& f = gTess.mesh->mFaces;
    const std::vector<int>& i = gTess.indices;
    const size_t n = i.size();
    // Faces are written as a count of 3 followed by the three indices, the layout mFaces uses
    // throughout.
    const auto add = [&f](int a, int b, int c) { f.insert(f.end(), {3, a, b, c}); };
    if (gTess.primitive == GL_TRIANGLES) {
        for (size_t k = 0; k + 2 < n; k += 3) {
            add(i[k], i[k + 1], i[k + 2]);
        }
    } else if (gTess.primitive == GL_TRIANGLE_FAN) {
        for (size_t k = 2; k < n; ++k) {
            add(i[0], i[k - 1], i[k]);
        }
    } else if (gTess.primitive == GL_TRIANGLE_STRIP) {
        for (size_t k = 2; k < n; ++k) {
            // In a strip each second triangle runs the other way, so two indices are swapped:
            // vertices 0, 1, 2, 3 give 0 1 2 and then 2 1 3, which keeps the winding equal.
            if (k % 2 == 0) {
                add(i[k - 2], i[k - 1], i[k]);
            } else {
                add(i[k - 1], i[k - 2], i[k]);
            }
        }
    }
    gTess.indices.clear();
}

void TessError(GLenum code) {
    // The tessellation goes on; the result holds the faces made so far.
    NLog::Write("NGTessellation", NLogCategory::Ui, 7, "tessellation: %s",
                reinterpret_cast<const char*>(gluErrorString(code)));
}

// Called where contours cross or points merge. The new point gets coordinates only; flags and
// indices of the source vertices are not carried over.
void TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out) {
    gTess.combined.emplace_back(coords[0], coords[1], coords[2]);
    *out = &gTess.combined.back();
}

using Callback = void (*)();

// Runs one polygon of the given contours over the result mesh's own vertex array.
NGMesh* Run(NGMesh& result, const std::vector<std::vector<int>>& contours, GLdouble windingRule,
            bool normalUp) {
    gTess.mesh = &result;
    gTess.indices.clear();
    gTess.created.clear();
    GLUtesselator* tess = gluNewTess();
    if (tess != nullptr) {
        gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(&TessBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(&TessVertex));
        gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(&TessEnd));
        gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<Callback>(&TessError));
        gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<Callback>(&TessCombine));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, windingRule);
        // Without a given normal GLU derives one from the points. Fixing it to +z makes the sign
        // of a winding number depend on contour direction as seen from above.
        if (normalUp) {
            gluTessNormal(tess, 0.0, 0.0, 1.0);
        }
        gluTessBeginPolygon(tess, nullptr);
        for (const std::vector<int>& contour : contours) {
            gluTessBeginContour(tess);
            for (const int idx : contour) {
                // Indices outside the array are dropped, which shortens the contour instead of
                // stopping the run.
                if (idx < 0 || static_cast<size_t>(idx) >= result.mVertices.size()) {
                    continue;
                }
                NGPoint3D& v = result.mVertices[static_cast<size_t>(idx)];
                // GLU reads three doubles from &v.x, so x, y and z must be adjacent members. The
                // address &v comes back in TessVertex, so mVertices must not grow before the
                // polygon has ended.
                gluTessVertex(tess, &v.x, &v);
            }
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
    }
    // Appending in order of creation makes the numbers given out in TessVertex come true.
    result.mVertices.insert(result.mVertices.end(), gTess.created.begin(), gTess.created.end());
    gTess.mesh = nullptr;
    gTess.indices.clear();
    gTess.created.clear();
    gTess.combined.clear();
    return &result;
}

// Each entry point has its own slot from 0 to 3. The slot is cleared before the source is read, so
// a source must not be the mesh last returned by the same function on this thread.
NGMesh& ResultMesh(int which) {
    thread_local std::unique_ptr<NGMesh> meshes[4];
    if (!meshes[which]) {
        meshes[which] = std::make_unique<NGMesh>();
    }
    meshes[which]->Clear();
    return *meshes[which];
}

// Positive for a counter-clockwise loop: the unit square sums to 2 and gives 1. Indices are not
// checked here, so they must be valid.
double SignedAreaXY(const std::vector<NGPoint3D>& v, const std::vector<int>& loop) {
    double a = 0.0;
    for (size_t k = 0; k < loop.size(); ++k) {
        const NGPoint3D& p = v[static_cast<size_t>(loop[k])];
        const NGPoint3D& q = v[static_cast<size_t>(loop[(k + 1) % loop.size()])];
        a += p.x * q.y - q.x * p.y;
    }
    return 0.5 * a;
}

}  // namespace

namespace NGTessellation {

// Also changes the caller's contour: repeated points are moved apart before filling. Fewer than
// three points return the vertices without faces.
NGMesh* TessellateContour(std::vector<NGPoint3D>& contour) {
    const size_t n = contour.size();
    for (size_t i = 1; i < n;) {
        if (!(contour[i] == contour[i - 1])) {
            ++i;
            continue;
        }
        size_t c = 0;
        while (i + c < n && contour[i + c] == contour[i - 1]) {
            ++c;
        }
        // A run up to the end of the contour spreads towards its first point.
        const NGPoint3D a = contour[i - 1];
        const NGPoint3D b = i + c < n ? contour[i + c] : contour[0];
        for (size_t k = 0; k < c; ++k) {
            // The steps end halfway to the next distinct point. Two repeats of a point at x = 0
            // before one at x = 8 get t = 1/4 and 2/4 and move to 2 and 4.
            const double t = static_cast<double>(k + 1) / static_cast<double>(2 * c);
            contour[i + k].Set(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
        }
        i += c;
    }
    NGMesh& result = ResultMesh(0);
    result.mVertices = contour;
    std::vector<int> loop(contour.size());
    for (size_t k = 0; k < contour.size(); ++k) {
        result.mVertices[k].z = 0.0;
        loop[k] = static_cast<int>(k);
    }
    if (contour.size() < 3) {
        return &result;
    }
    return Run(result, {loop}, GLU_TESS_WINDING_ODD, false);
}

// Vertices keep their z and the whole source array is copied, so indices into the source stay
// valid in the result.
NGMesh* TessellateIndexed(const std::vector<int>& indices, const NGMesh* source) {
    NGMesh& result = ResultMesh(1);
    result.mVertices = source->mVertices;
    if (indices.size() < 3) {
        return &result;
    }
    return Run(result, {indices}, GLU_TESS_WINDING_ODD, false);
}

NGMesh* TessellateRing(const std::vector<int>& outer, const std::vector<int>& inner,
                       const NGMesh* source) {
    NGMesh& result = ResultMesh(2);
    result.mVertices = source->mVertices;
    // Under the odd rule the space between the loops has winding 1 or -1 and is filled, while
    // inside the inner loop it is 0 or 2 in size. The directions of the loops therefore do not
    // matter.
    return Run(result, {outer, inner}, GLU_TESS_WINDING_ODD, false);
}

NGMesh* TessellateWithHoles(const std::vector<int>& outer,
                            const std::vector<std::vector<int>>& holes, const NGMesh* source) {
    NGMesh& result = ResultMesh(3);
    result.mVertices = source->mVertices;
    // Under the positive winding rule seen from +z the outer contour must turn counter-clockwise
    // and every hole the other way, however they were given.
    std::vector<std::vector<int>> contours;
    contours.push_back(outer);
    if (SignedAreaXY(result.mVertices, outer) < 0.0) {
        std::reverse(contours[0].begin(), contours[0].end());
    }
    for (const std::vector<int>& hole : holes) {
        contours.push_back(hole);
        if (SignedAreaXY(result.mVertices, hole) > 0.0) {
            std::reverse(contours.back().begin(), contours.back().end());
        }
    }
    // A hole brings the winding from 1 to 0. Where two holes overlap it is -1, which stays empty
    // under this rule but would be filled under the odd one.
    return Run(result, contours, GLU_TESS_WINDING_POSITIVE, true);
}

}  // namespace NGTessellation

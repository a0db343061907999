/*
 * Turns a lens mesh or a section into coloured vertices and a list of draws over them. Each build
 * clears the batch, writes the plain vertices, notes where the blink block starts and appends the
 * faulty vertices there, with one slot per vertex. The body build then puts its lines behind that
 * block as a second draw. A faulty vertex gets a slot instead of a colour, so it keeps the default
 * black until the blink update has run. That update repaints in place and relies on slots and
 * block staying aligned.
 */
#include "src/graphics/view/NGLensBatch.h"

#include <cmath>
#include <cstdlib>

namespace NGLensColors {

int FaceIndex(uint32_t kind) {
    return NGMesh::KindToMaterialFrontFirst(static_cast<int>(kind));
}

int VertexIndex(uint32_t kind) {
    return NGMesh::KindToMaterial(static_cast<int>(kind));
}

int PairIndex(uint32_t kindA, uint32_t kindB) {
    // Callers may pass whole flag words, so the bits above the kind are cut off first: 0x880
    // (front and Vis) becomes 0x080.
    return NGMesh::EdgeMaterial(static_cast<int>(kindA & NGPoint3D::kKindMask),
                                static_cast<int>(kindB & NGPoint3D::kKindMask));
}

NGColor BlinkColor(const std::vector<NGColor>& table, int counter, bool opaqueAlpha) {
    if (table.size() <= 16) {
        return NGColor(0.0, 0.0, 0.0, 1.0);
    }
    // The remainder of a negative counter is negative in C++, so 32 is added and taken off again:
    // -1 gives 31. The weight then runs as a triangle wave: counter 0 gives t = 1 (entry 9 alone),
    // 8 gives 0.5, 16 gives 0 (entry 16 alone) and 24 gives 0.5 again.
    const int m = ((counter % 32) + 32) % 32;
    const double t = std::abs(16 - m) / 16.0;
    NGColor c = table[9];
    c.Blend(t, table[16]);
    if (opaqueAlpha) {
        c.mAlpha = 1.0;
    }
    return c;
}

}  // namespace NGLensColors

namespace {

// The mesh's placement, then the mirror in x that every lens vertex of the views takes.
NGBatchVertex MakeVertex(const NGPoint3D& p, const NGMatrix& m) {
    const NGPoint3D q = p.Transformed(m);
    NGBatchVertex v;
    v.mPosition[0] = static_cast<float>(-q.x);
    v.mPosition[1] = static_cast<float>(q.y);
    v.mPosition[2] = static_cast<float>(q.z);
    return v;
}

void SetNormal(NGBatchVertex& v, const NGPoint3D& n, const NGMatrix& m) {
    // Only the upper 3x3 part is applied, because a direction takes no translation. The x is
    // negated below as it is for the position, so that the normal fits the mirrored body.
    const double x = m.m[0] * n.x + m.m[4] * n.y + m.m[8] * n.z;
    const double y = m.m[1] * n.x + m.m[5] * n.y + m.m[9] * n.z;
    const double z = m.m[2] * n.x + m.m[6] * n.y + m.m[10] * n.z;
    v.mNormal[0] = static_cast<float>(-x);
    v.mNormal[1] = static_cast<float>(y);
    v.mNormal[2] = static_cast<float>(z);
}

void PaintVertex(NGBatchVertex& v, const NGColor& c, double alpha) {
    v.mColor[0] = static_cast<float>(c.mRed);
    v.mColor[1] = static_cast<float>(c.mGreen);
    v.mColor[2] = static_cast<float>(c.mBlue);
    v.mColor[3] = static_cast<float>(alpha);
}

}  // namespace

void NGLensBatch::Clear() {
    mVertices.clear();
    mDraws.clear();
    mBlinkFirst = 0;
    mBlinkSlots.clear();
    mHasBlinkingColors = false;
}

// A face colour takes the translucent table, a line colour the opaque one; a faulty index takes a
// blink slot instead and marks the batch. An index outside the table leaves the colour as it is.
void NGLensBatch::SetColor(NGBatchVertex& v, int index, bool face, bool opaque, uint8_t* slot) {
    if (index > 8) {
        mHasBlinkingColors = true;
        if (slot != nullptr) {
            *slot = face ? kBlinkFace : kBlinkLine;
        }
        return;
    }
    const std::vector<NGColor>& table = face ? NGMesh::TranslucentColors : NGMesh::OpaqueColors;
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        return;
    }
    const NGColor& c = table[static_cast<size_t>(index)];
    PaintVertex(v, c, opaque ? (face ? 1.0 : 0.95) : c.mAlpha);
}

void NGLensBatch::BuildBody(const NGMesh& mesh, int viewKind, bool opaque) {
    Clear();
    // The front view shows the lens as the skeleton bends it; a mesh without a skeleton's
    // vertices shows its own.
    const std::vector<NGPoint3D>& verts =
        viewKind == 1 && mesh.mRestVertices.size() == mesh.mVertices.size() ? mesh.mRestVertices
                                                                            : mesh.mVertices;
    const NGMatrix& m = mesh.mMatrix;
    // Normals are stored per face corner, not per vertex. Without them, or in the front view, the
    // vertices keep the default normal and the draw is unlit.
    const bool lit = viewKind != 1 && !mesh.mNormals.empty();

    // Faces: plain ones in order, the faces of a faulty colour after them as the blink block.
    std::vector<NGBatchVertex> faulty;
    std::vector<uint8_t> faultySlots;
    std::vector<NGBatchVertex> corners;
    std::vector<uint8_t> cornerSlots;
    size_t pos = 0;
    size_t corner = 0;
    while (pos < mesh.mFaces.size()) {
        const int n = mesh.mFaces[pos];
        // Each face is a corner count followed by that many vertex indices, so a bad count hides
        // where the next face starts and the walk has to end. The sign is tested before the count
        // is cast to an unsigned size.
        if (n < 0 || !mesh.FaceFits(pos)) {
            break;
        }
        if (n < 3) {
            // Nothing to fill; its corners still count for the normals.
            corner += static_cast<size_t>(n);
            pos += static_cast<size_t>(n) + 1;
            continue;
        }
        const uint32_t kind = static_cast<uint32_t>(
            NGMesh::FaceKind(n, static_cast<int>(pos) + 1, false, mesh.mFaces, verts));
        const int index = NGLensColors::FaceIndex(kind);
        bool drawn = false;
        // The order decides for a face with several kinds: front wins over back, and back over the
        // wall kinds in 0x3f. A face that is both front and back is therefore still drawn in the
        // front view. A face with none of these bits is not drawn.
        if (kind & NGPoint3D::kFront) {
            drawn = true;
        } else if (kind & NGPoint3D::kBack) {
            drawn = viewKind != 1;
        } else if (kind & 0x3f) {
            drawn = !(viewKind == 1 && index == 4);
        }
        if (drawn) {
            // The mirror in x reverses the winding of a face. Taking its corners backwards
            // reverses it once more, so the triangles keep the winding they had before the mirror.
            corners.clear();
            cornerSlots.clear();
            // Corners last to first.
            for (int k = n; k >= 1; --k) {
                const int idx = mesh.mFaces[pos + static_cast<size_t>(k)];
                // An index out of range ends the gathering; the corners taken before it are still
                // filled if there are at least three.
                if (idx < 0 || static_cast<size_t>(idx) >= verts.size()) {
                    break;
                }
                NGBatchVertex v = MakeVertex(verts[static_cast<size_t>(idx)], m);
                // The normals have no count entries, so they need a running position of their own.
                // With faces {3, a, b, c, 4, d, e, f, g} the second face starts at pos 4 but at
                // corner 3, and its last corner g takes normal 6.
                const size_t at = corner + static_cast<size_t>(k - 1);
                if (lit && at < mesh.mNormals.size()) {
                    SetNormal(v, mesh.mNormals[at], m);
                }
                uint8_t slot = kNoBlink;
                if (index <= 8) {
                    SetColor(v, index, true, opaque, &slot);
                } else {
                    // In a faulty face each corner is coloured by its own kind. A corner without a
                    // fault keeps its plain colour and the slot kNoBlink, yet still goes into the
                    // blink block so that the triangles stay whole.
                    const int own =
                        NGLensColors::VertexIndex(verts[static_cast<size_t>(idx)].GetKind());
                    SetColor(v, own, true, opaque, &slot);
                }
                corners.push_back(v);
                cornerSlots.push_back(slot);
            }
            std::vector<NGBatchVertex>& out = index <= 8 ? mVertices : faulty;
            // A fan around the first corner: four corners give (0, 1, 2) and (0, 2, 3). Writing
            // the bound as t + 1 avoids an unsigned wrap when no corner was gathered.
            for (size_t t = 1; t + 1 < corners.size(); ++t) {
                for (size_t c : {size_t{0}, t, t + 1}) {
                    out.push_back(corners[c]);
                    if (index > 8) {
                        faultySlots.push_back(cornerSlots[c]);
                    }
                }
            }
        }
        corner += static_cast<size_t>(n);
        pos += static_cast<size_t>(n) + 1;
    }
    // Must be read before the append: slot k belongs to vertex mBlinkFirst + k.
    mBlinkFirst = static_cast<int>(mVertices.size());
    mVertices.insert(mVertices.end(), faulty.begin(), faulty.end());
    mBlinkSlots = faultySlots;
    if (!mVertices.empty()) {
        NGBatchDraw d;
        d.mPrimitive = NGBatchDraw::kTriangles;
        d.mCount = static_cast<int>(mVertices.size());
        d.mLit = lit;
        // The offset pushes opaque fills back in depth, so that the lines lying on them pass the
        // depth test.
        d.mPolygonOffset = opaque;
        mDraws.push_back(d);
    }
    AddBodyLines(mesh, verts, viewKind, opaque);
}

// The body's lines after its faces: shelf strips, guide points, feature edges, all in one draw
// (they share its state).
void NGLensBatch::AddBodyLines(const NGMesh& mesh, const std::vector<NGPoint3D>& verts,
                               int viewKind, bool opaque) {
    const NGMatrix& m = mesh.mMatrix;
    const int first = static_cast<int>(mVertices.size());
    const auto line = [&](const NGPoint3D& a, const NGPoint3D& b, int index) {
        for (const NGPoint3D* p : {&a, &b}) {
            NGBatchVertex v = MakeVertex(*p, m);
            SetColor(v, index, false, opaque, nullptr);
            mVertices.push_back(v);
        }
    };

    // The shelf strips: one point per cross-section, joined; a single strip is closed.
    if (!mesh.mPolylines.empty() && mesh.mPolylineRingSize > 0) {
        const size_t s = static_cast<size_t>(mesh.mPolylineRingSize);
        for (const std::vector<NGPoint3D>& poly : mesh.mPolylines) {
            // Whole cross-sections only: 10 points at ring size 4 count as 2, and the remaining
            // points are ignored.
            const size_t count = poly.size() / s;
            if (count <= 1) {
                continue;
            }
            for (size_t i = 0; i + 1 < count; ++i) {
                line(poly[i * s], poly[(i + 1) * s], 3);
            }
            if (mesh.mPolylines.size() == 1) {
                line(poly[(count - 1) * s], poly[0], 3);
            }
        }
    }

    // The guide points: each joined to the next, open.
    if (mesh.mGuidePoints.size() > 1) {
        for (size_t i = 0; i + 1 < mesh.mGuidePoints.size(); ++i) {
            line(mesh.mGuidePoints[i], mesh.mGuidePoints[i + 1], 8);
        }
    }

    // Feature edges in three sweeps: band, back, front (an edge of two classes twice).
    for (uint32_t sweep : {NGPoint3D::kEdge, NGPoint3D::kBack, NGPoint3D::kFront}) {
        for (const auto& entry : mesh.mEdges) {
            // The key packs the two vertex indices, one in the upper and one in the lower 32 bits.
            const size_t a = static_cast<size_t>(entry.first >> 32);
            const size_t b = static_cast<size_t>(entry.first & 0xffffffffu);
            if (a >= verts.size() || b >= verts.size()) {
                continue;
            }
            // An edge belongs to a class only if both its ends do. Ends of 0x240 and 0x241 share
            // 0x240, so the edge is drawn in the band sweep and again in the back sweep.
            const uint32_t common = verts[a].GetKind() & verts[b].GetKind();
            if ((common & sweep) == 0) {
                continue;
            }
            const int index = NGLensColors::VertexIndex(common & ~NGPoint3D::kError);
            // Skipped in the band sweep only; a drill edge whose ends share the front or back bit
            // is still drawn by that sweep.
            if (sweep == NGPoint3D::kEdge && viewKind == 1 && index == 4) {
                continue;
            }
            line(verts[a], verts[b], index);
        }
    }

    NGBatchDraw d;
    d.mPrimitive = NGBatchDraw::kLines;
    d.mFirst = first;
    d.mCount = static_cast<int>(mVertices.size()) - first;
    d.mDepthTest = opaque ? NGBatchDraw::kDepthOn : NGBatchDraw::kDepthOff;
    d.mDepthWrite = true;
    if (d.mCount > 0) {
        mDraws.push_back(d);
    }
}

void NGLensBatch::BuildSlice(const std::vector<std::vector<NGPoint3D>>& segments, bool opaque) {
    Clear();
    std::vector<NGBatchVertex> faulty;
    std::vector<uint8_t> faultySlots;
    for (const std::vector<NGPoint3D>& s : segments) {
        if (s.size() < 2) {
            continue;
        }
        // One colour index serves both ends, so a segment goes undivided into the plain or the
        // faulty list and the line pairs stay intact. Points after the second are not used.
        const int index = NGLensColors::PairIndex(s[0].flags, s[1].flags);
        for (size_t k = 0; k < 2; ++k) {
            NGBatchVertex v;
            v.mPosition[0] = static_cast<float>(s[k].x);
            v.mPosition[1] = static_cast<float>(s[k].z);
            v.mPosition[2] = 0.0f;
            uint8_t slot = kNoBlink;
            SetColor(v, index, false, opaque, &slot);
            if (index > 8) {
                faulty.push_back(v);
                faultySlots.push_back(slot);
            } else {
                mVertices.push_back(v);
            }
        }
    }
    mBlinkFirst = static_cast<int>(mVertices.size());
    mVertices.insert(mVertices.end(), faulty.begin(), faulty.end());
    mBlinkSlots = faultySlots;
    if (!mVertices.empty()) {
        NGBatchDraw d;
        d.mPrimitive = NGBatchDraw::kLines;
        d.mCount = static_cast<int>(mVertices.size());
        // All slice vertices lie at depth 0, so drawing order alone decides: the faulty lines come
        // last and cover the plain ones.
        d.mDepthTest = NGBatchDraw::kDepthOff;
        d.mDepthWrite = false;
        d.mSmooth = false;
        d.mLineWidth = 2.0f;
        mDraws.push_back(d);
    }
}

bool NGLensBatch::UpdateBlink(int counter, bool opaque) {
    if (mBlinkSlots.empty()) {
        return false;
    }
    const NGColor line = NGLensColors::BlinkColor(NGMesh::OpaqueColors, counter, opaque);
    const NGColor lens = NGLensColors::BlinkColor(NGMesh::TranslucentColors, counter, false);
    const NGColor face = NGLensColors::BlinkColor(NGMesh::TranslucentColors, counter, opaque);
    // Only the colours in this batch change; positions, slots and draws stay, so the update can be
    // repeated for each counter value.
    for (size_t k = 0; k < mBlinkSlots.size(); ++k) {
        const size_t at = static_cast<size_t>(mBlinkFirst) + k;
        if (at >= mVertices.size()) {
            break;
        }
        switch (mBlinkSlots[k]) {
            case kBlinkLine:
                PaintVertex(mVertices[at], line, line.mAlpha);
                break;
            case kBlinkLens:
                PaintVertex(mVertices[at], lens, lens.mAlpha);
                break;
            case kBlinkFace:
                PaintVertex(mVertices[at], face, face.mAlpha);
                break;
            default:
                break;
        }
    }
    return true;
}

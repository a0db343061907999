// The inspection passes of the lens views, each switched on by an option bit of its window:
// vertex dots and their numbers, ring dots, corner and face normals, the wire outline, the
// skeleton's bones, the millimetre grid, and the resize handle of the ResizeLens mode. They draw
// the lens mesh in its model space (the mesh's placement applied, x mirrored) and restore smooth
// shading, depth test and depth writes at the end.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "src/graphics/view/NGViewEditor.h"

namespace {

constexpr uint32_t kDotClasses = NGPoint3D::kFront | NGPoint3D::kBack | NGPoint3D::kEdge;

void MeshVertex(const NGPoint3D& v, const NGMatrix& m) {
    const NGPoint3D p = v.Transformed(m);
    glVertex3d(-p.x, p.y, p.z);
}

void BeginInspection(unsigned options) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glShadeModel(GL_FLAT);
    if ((options & NGWindowGL::kOptionOpaque) != 0) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
}

void EndInspection() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glPointSize(1.0f);
    glLineWidth(1.0f);
}

// Two-tone dots: black of 5 pixels, then white (or grey) of 3.
void TwoToneDots(const std::vector<NGPoint3D>& points, const std::vector<bool>& white,
                 const NGMatrix& m) {
    glPointSize(5.0f);
    glColor4d(0.0, 0.0, 0.0, 0.95);
    glBegin(GL_POINTS);
    for (const NGPoint3D& p : points) {
        MeshVertex(p, m);
    }
    glEnd();
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    for (size_t k = 0; k < points.size(); ++k) {
        if (white[k]) {
            glColor4d(1.0, 1.0, 1.0, 0.95);
        } else {
            glColor4d(0.6, 0.6, 0.6, 0.95);
        }
        MeshVertex(points[k], m);
    }
    glEnd();
}

// After the 3-D view's vertex dots of an opaque view: the lens faces filled into the depth buffer
// alone, drawn towards the eye on steep faces (polygon offset -1, 2), so that what the later
// passes draw stays on the side of the lens that faces the eye; the picture itself is unchanged.
void FillFacesWithOffset(const NGMesh& mesh, const NGMatrix& m) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, 2.0f);
    mesh.ForEachFace([&](int n, size_t first) {
        glBegin(GL_POLYGON);
        for (int c = 0; c < n; ++c) {
            const int idx = mesh.mFaces[first + static_cast<size_t>(c)];
            if (idx >= 0 && static_cast<size_t>(idx) < mesh.mVertices.size()) {
                MeshVertex(mesh.mVertices[static_cast<size_t>(idx)], m);
            }
        }
        glEnd();
    });
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

// The decimated dot points of a window: the vertices of the front, back and band classes in
// view kind 0, the first point of every edge ring (and one beside it) in the others and, in
// every kind, for the ring dots (`rings`); ids in labels, white marks for the two-tone dots.
static void CollectDots(NGWindowGL& w, bool rings, std::vector<NGPoint3D>& points,
                        std::vector<int>& ids, std::vector<bool>& white) {
    const NGMesh& mesh = *w.Scene().mLensMesh;
    const double k = w.GetViewScale(w.mViewKind);
    const int g = NGViewEditor::DotStep(w.mReferenceSize, k);
    const int label = std::max(2 * g, 1);
    const bool alternate = (w.mOptions & 0x20) != 0;
    if (w.mViewKind == 0 && !rings) {
        int counter = 0;
        for (size_t i = 0; i < mesh.mVertices.size(); ++i) {
            if ((mesh.mVertices[i].flags & kDotClasses) == 0) {
                continue;
            }
            if (counter % g == 0) {
                points.push_back(mesh.mVertices[i]);
                ids.push_back(static_cast<int>(i));
                white.push_back(!alternate || counter % label == 0);
            }
            ++counter;
        }
        return;
    }
    const std::vector<NGPoint3D>& v =
        mesh.mRestVertices.size() == mesh.mVertices.size() ? mesh.mRestVertices : mesh.mVertices;
    const int band = mesh.mFrontVertexCount + mesh.mBackVertexCount;
    const double spacing = mesh.mPointSize / std::pow(k, mesh.mPointSizeExponent);
    for (int r = 0; r < mesh.mRingCount; ++r) {
        const size_t first = static_cast<size_t>(band + r * mesh.mRingSize);
        const size_t last = first + static_cast<size_t>(std::max(mesh.mRingSize - 1, 0));
        if (last >= v.size() || r % g != 0) {
            continue;
        }
        NGPoint3D towards = v[last] - v[first];
        towards.Normalize();
        points.push_back(v[first]);
        ids.push_back(static_cast<int>(first));
        white.push_back(!alternate || r % label == 0);
        points.push_back(v[first] + towards * spacing);
        ids.push_back(-1);
        white.push_back(false);
    }
}

void NGViewEditor::DrawInspectionPasses(NGWindowGL& w) {
    const unsigned o = w.mOptions;
    if (!mScene.mLensMesh) {
        return;
    }
    const NGMesh& mesh = *mScene.mLensMesh;
    const NGMatrix& m = mesh.mMatrix;
    BeginInspection(o);
    if ((o & (kOptionWire | kOptionWireFilled)) != 0) {
        // The outline of the faces of the front, back and class flags (the tool mesh's front
        // faces in the edit view).
        const bool edit = w.mViewKind == 3;
        const NGMesh& wire = edit && mScene.mToolMesh ? *mScene.mToolMesh : mesh;
        const bool filled = edit && (o & kOptionWireFilled) != 0;
        glColor4d(0.0, 0.0, 0.0, edit ? 0.2 : 0.95);
        wire.ForEachFace([&](int n, size_t first) {
            const uint32_t kind = static_cast<uint32_t>(
                NGMesh::FaceKind(n, static_cast<int>(first), false, wire.mFaces, wire.mVertices));
            const bool drawn = edit ? (kind & NGPoint3D::kFront) != 0
                                    : (kind & (NGPoint3D::kFront | NGPoint3D::kBack | 0x3f)) != 0;
            if (!drawn) {
                return;
            }
            glBegin(filled ? GL_POLYGON : GL_LINE_LOOP);
            for (int c = 0; c < n; ++c) {
                const int idx = wire.mFaces[first + static_cast<size_t>(c)];
                if (idx >= 0 && static_cast<size_t>(idx) < wire.mVertices.size()) {
                    MeshVertex(wire.mVertices[static_cast<size_t>(idx)], wire.mMatrix);
                }
            }
            glEnd();
        });
    }
    if (w.mViewKind != 2) {
        // The vertex dots (0x10; 0x200 in the 3-D view, unless the ring dots are on) and their
        // numbers (0x20); the ring dots with their numbers (0x100).
        const bool ringDots = (o & 0x100) != 0;
        const bool offsetDots = !ringDots && (o & 0x200) != 0 && w.mViewKind == 0;
        const bool vertexDots = (o & 0x10) != 0 || offsetDots;
        const bool vertexLabels = (o & 0x20) != 0;
        auto draw = [&](bool rings, bool dots, bool labels) {
            std::vector<NGPoint3D> points;
            std::vector<int> ids;
            std::vector<bool> white;
            CollectDots(w, rings, points, ids, white);
            if (dots) {
                TwoToneDots(points, white, m);
            }
            if (labels) {
                glColor4d(0.0, 0.0, 0.0, 0.95);
                for (size_t k = 0; k < points.size(); ++k) {
                    if (ids[k] >= 0) {
                        const NGPoint3D p = points[k].Transformed(m);
                        DrawText3D(std::to_string(ids[k]), -p.x, p.y, p.z);
                    }
                }
            }
        };
        if (vertexDots || vertexLabels) {
            draw(false, vertexDots, vertexLabels);
        }
        if (offsetDots && (o & NGWindowGL::kOptionOpaque) != 0) {
            FillFacesWithOffset(mesh, m);
        }
        if (ringDots) {
            draw(true, true, true);
        }
    }
    if ((o & 0x400) != 0 && !mesh.mNormals.empty()) {
        glColor4d(0.0, 0.0, 1.0, 0.95);
        glBegin(GL_LINES);
        size_t corner = 0;
        for (size_t pos = 0; pos < mesh.mFaces.size();) {
            const int n = mesh.mFaces[pos];
            if (n < 0 || pos + static_cast<size_t>(n) >= mesh.mFaces.size()) {
                break;
            }
            for (int c = 1; c <= n && corner < mesh.mNormals.size(); ++c, ++corner) {
                const int idx = mesh.mFaces[pos + static_cast<size_t>(c)];
                if (idx < 0 || static_cast<size_t>(idx) >= mesh.mVertices.size()) {
                    continue;
                }
                const NGPoint3D& v = mesh.mVertices[static_cast<size_t>(idx)];
                MeshVertex(v, m);
                MeshVertex(v + mesh.mNormals[corner], m);
            }
            pos += static_cast<size_t>(n) + 1;
        }
        glEnd();
    }
    if ((o & 0x800) != 0 && !mesh.mFaceNormals.empty()) {
        glColor4d(0.0, 0.0, 1.0, 0.95);
        glBegin(GL_LINES);
        size_t face = 0;
        for (size_t pos = 0; pos < mesh.mFaces.size() && face < mesh.mFaceNormals.size(); ++face) {
            const int n = mesh.mFaces[pos];
            if (n < 0 || pos + static_cast<size_t>(n) >= mesh.mFaces.size()) {
                break;
            }
            NGPoint3D centre(0.0, 0.0, 0.0);
            int used = 0;
            for (int c = 1; c <= n; ++c) {
                const int idx = mesh.mFaces[pos + static_cast<size_t>(c)];
                if (idx >= 0 && static_cast<size_t>(idx) < mesh.mVertices.size()) {
                    centre += NGPoint3D::CoordinatesOf(mesh.mVertices[static_cast<size_t>(idx)]);
                    ++used;
                }
            }
            if (used > 0) {
                centre /= used;
                MeshVertex(centre, m);
                MeshVertex(centre + mesh.mFaceNormals[face], m);
            }
            pos += static_cast<size_t>(n) + 1;
        }
        glEnd();
    }
    if ((o & 0x1000) != 0) {
        DrawRingPlanes(w);
        BeginInspection(o);
    }
    if ((o & 0x4000) != 0) {
        glColor4d(0.75, 0.75, 0.75, 0.95);
        glBegin(GL_LINES);
        for (const NGBone& bone : mesh.mSkeleton.GetBones()) {
            NGPoint3D a, b;
            bone.GetAxis(a, b);
            MeshVertex(a, m);
            MeshVertex(b, m);
        }
        glEnd();
    }
    EndInspection();
    if (w.mMode == NGWindowGL::kResizeLens) {
        DrawResizeHandle(w);
    }
}

void NGViewEditor::DrawRingPlanes(NGWindowGL& w) {
    if (w.mViewKind != 0 || !w.Scene().mLensMesh || w.Scene().mLens == nullptr) {
        return;
    }
    const NGMesh& mesh = *w.Scene().mLensMesh;
    std::vector<NGMatrix> frames;
    mesh.RingMeridianFrames(*w.Scene().mLens, frames);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColor4d(1.0, 1.0, 1.0, 0.2);
    static constexpr double kSquare[4][3] = {{6, 0, -3}, {6, 0, 6}, {-3, 0, 6}, {-3, 0, -3}};
    glBegin(GL_QUADS);
    for (const NGMatrix& frame : frames) {
        for (const auto& c : kSquare) {
            MeshVertex(NGPoint3D(c[0], c[1], c[2]).Transformed(frame), mesh.mMatrix);
        }
    }
    glEnd();
    glShadeModel(GL_SMOOTH);
    glDepthMask(GL_TRUE);
}

void NGViewEditor::DrawResizeHandle(NGWindowGL& w) {
    glViewport(w.mLeft, w.mTop, w.mWidth, w.mHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, w.mWidth, w.mHeight, 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glLineWidth(3.0f);
    glColor4d(1.0, 0.0, 0.0, 0.5);
    const double cx = w.mWidth / 2.0;
    const double cy = w.mHeight / 2.0;
    const double h = kResizeCentreZone;
    glBegin(GL_LINE_LOOP);
    glVertex2d(cx - h, cy - h);
    glVertex2d(cx + h, cy - h);
    glVertex2d(cx + h, cy + h);
    glVertex2d(cx - h, cy + h);
    glEnd();
    glLineWidth(1.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
}

void NGViewEditor::DrawGrid(NGWindowGL& w) {
    // The grid lies in the view plane through the pivot: its two directions are the window's
    // right and up axes taken back into the model (so a side view, a rotation about y of pi/2,
    // shows the grid as well as the front view), its lines at the whole millimetres of those
    // directions across the visible area. The reset views show it in the lens plane.
    NGMatrix inverse = w.BuildModelView();
    inverse.Invert();
    const auto direction = [&](double x, double y, double z) {
        NGPoint3D d =
            NGPoint3D(x, y, z).Transformed(inverse) - NGPoint3D(0.0, 0.0, 0.0).Transformed(inverse);
        d = NGPoint3D::CoordinatesOf(d);
        d.Normalize();
        return d;
    };
    const NGPoint3D right = direction(1.0, 0.0, 0.0);
    const NGPoint3D up = direction(0.0, 1.0, 0.0);
    const NGPoint3D normal = direction(0.0, 0.0, 1.0);
    // The visible area: the window corners in eye space (one unit a pixel, origin at the
    // centre), in the plane's coordinates, widened to whole mm.
    double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300;
    for (const double ex : {-w.mWidth / 2.0, w.mWidth / 2.0}) {
        for (const double ey : {-w.mHeight / 2.0, w.mHeight / 2.0}) {
            const NGPoint3D p = NGPoint3D(ex, ey, 0.0).Transformed(inverse);
            a0 = std::min(a0, p.Dot(right));
            a1 = std::max(a1, p.Dot(right));
            b0 = std::min(b0, p.Dot(up));
            b1 = std::max(b1, p.Dot(up));
        }
    }
    a0 = std::floor(a0);
    a1 = std::ceil(a1);
    b0 = std::floor(b0);
    b1 = std::ceil(b1);
    if (!(a1 - a0 <= 2000.0 && b1 - b0 <= 2000.0)) {
        return;
    }
    const NGPoint3D base = normal * w.mPivot.Dot(normal);
    const auto vertex = [&](double a, double b) {
        const NGPoint3D p = base + right * a + up * b;
        glVertex3d(p.x, p.y, p.z);
    };
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    const auto colour = [](double v) {
        const long k = std::lround(v);
        if (k == 0) {
            glColor4d(0.0, 0.0, 1.0, 0.5);
        } else if (k % 10 == 0) {
            glColor4d(0.2, 0.2, 1.0, 0.4);
        } else {
            glColor4d(0.4, 0.4, 1.0, 0.31);
        }
    };
    glBegin(GL_LINES);
    for (double a = a0; a <= a1; a += 1.0) {
        colour(a);
        vertex(a, b0);
        vertex(a, b1);
    }
    for (double b = b0; b <= b1; b += 1.0) {
        colour(b);
        vertex(a0, b);
        vertex(a1, b);
    }
    glEnd();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
}

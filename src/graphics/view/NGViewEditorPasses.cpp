// The passes the edit views draw around the lens: the reference image and the ring before it;
// the shape list of view kind 3 (drill outlines, edge and shelf outlines with their points, the
// editable points), the selection, the gesture and the edit feedback after it; the text of the
// label passes. Plain fixed-function GL into the window's current context; the 2-D shapes lie
// in the plane z = 0, mirrored in x like the lens.

#include <epoxy/gl.h>
#include <epoxy/glx.h>
// Xlib's Bool macro would rename the job model's parameter kind of that name below.
#undef Bool

#include <GL/freeglut_std.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/graphics/NGImage.h"
#include "src/graphics/view/NGViewEditor.h"
#include "src/graphics/view/NGViewEditorAngles.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NUnset.h"

namespace {

// Length in scene units of the sectors and direction rays. It is far larger than the ring's outer
// radius of 11, so they extend well past it.
constexpr double kSectorRadius = 100.0;

// The colour's own mAlpha is not used; callers pass the opacity they want, often that same mAlpha.
void Color(const NGColor& c, double alpha) {
    glColor4d(c.mRed, c.mGreen, c.mBlue, alpha);
}

// An index outside the palette leaves the current GL colour in force, so the shape takes the
// colour of whatever was drawn before it.
void LineColor(int index) {
    if (index >= 0 && static_cast<size_t>(index) < NGMesh::OpaqueColors.size()) {
        Color(NGMesh::OpaqueColors[static_cast<size_t>(index)], 1.0);
    }
}

// Mirrors x: the scene point (3, 2) is drawn at (-3, 2). Code that calls glVertex3d directly, as
// DrawRing and DrawOverlayImage do, bypasses this and has to supply view coordinates itself.
void Vertex(double x, double y) {
    glVertex3d(-x, y, 0.0);
}

// With the depth test and depth writes off, paint order alone decides what ends up on top, so the
// order of the draw calls between BeginFlat and EndFlat matters.
void BeginFlat() {
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
}

// Restores smooth shading, depth handling and the default line and point sizes. Lighting, colour
// material and culling stay off, so a later pass that needs them has to enable them.
void EndFlat() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glLineWidth(1.0f);
    glPointSize(1.0f);
}

// A closed outline, filled as a fan from its first point or as a line loop.
void DrawOutline(const std::vector<NGPoint3D>& outline, bool filled) {
    if (outline.size() < 2) {
        return;
    }
    glBegin(filled ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    for (const NGPoint3D& p : outline) {
        Vertex(p.x, p.y);
    }
    glEnd();
}

std::vector<NGPoint3D> HoleOutline(const NLens& lens, const NDrillFeature& feature) {
    std::vector<NUtils::NPoint3D> bottom;
    std::vector<NUtils::NPoint3D> top;
    // The call computes both contours of the hole, but only the bottom one is returned and drawn.
    feature.ComputeHoleGeometry(lens, bottom, top);
    std::vector<NGPoint3D> out;
    out.reserve(bottom.size());
    for (const NUtils::NPoint3D& p : bottom) {
        out.push_back(NGPoint3D::FromPoint(p));
    }
    return out;
}

void Dot(const NGPoint3D& p, double size, const NGColor& c, double alpha) {
    // The point size must be set before glBegin, since GL does not accept that change between
    // glBegin and glEnd. This is why dots of different sizes are separate batches.
    glPointSize(static_cast<float>(size));
    Color(c, alpha);
    glBegin(GL_POINTS);
    Vertex(p.x, p.y);
    glEnd();
}

// A line strip in black, width 3, then yellow, width 1.
void OutlinedStrip(const std::vector<NGPoint3D>& points, GLenum mode) {
    // The wide black pass goes first so that the thin yellow line lies on top and keeps a dark
    // border on light and dark backgrounds. The line width cannot change inside glBegin and glEnd,
    // hence two full passes.
    for (int pass = 0; pass < 2; ++pass) {
        glLineWidth(pass == 0 ? 3.0f : 1.0f);
        if (pass == 0) {
            glColor4d(0.0, 0.0, 0.0, 1.0);
        } else {
            glColor4d(1.0, 1.0, 0.0, 1.0);
        }
        glBegin(mode);
        for (const NGPoint3D& p : points) {
            Vertex(p.x, p.y);
        }
        glEnd();
    }
}

// Two flags, because trying and succeeding differ. Initialisation is attempted once per run, and
// if no display was current at that moment, text stays off afterwards.
bool gGlutTried = false;
bool gGlutReady = false;

}  // namespace

// ---- Text ----

void NGViewEditor::DrawText3D(const std::string& text, double x, double y, double z) {
    if (!gGlutTried) {
        gGlutTried = true;
        // The bitmap font needs the toolkit initialised, which opens the display; only the
        // display behind the current context is used, so that no missing display can end the
        // program.
        Display* display = glXGetCurrentDisplay();
        if (display != nullptr) {
            // glutInit takes writable arguments and may rearrange them, so the strings are local
            // copies and not literals. They only need to live until the call returns.
            std::string name = DisplayString(display);
            std::string program = "tarvo";
            std::string option = "-display";
            char* argv[] = {program.data(), option.data(), name.data(), nullptr};
            int argc = 3;
            glutInit(&argc, argv);
            gGlutReady = true;
        }
    }
    if (!gGlutReady) {
        return;
    }
    // The position passes through the current matrices. If it falls outside the view volume GL
    // marks it invalid and the whole text is dropped, not just the part outside. Each character
    // then moves the position along by its own width.
    glRasterPos3d(x, y, z);
    for (const char c : text) {
        // The cast keeps bytes above 127 from becoming negative character codes where char is
        // signed.
        glutBitmapCharacter(GLUT_BITMAP_9_BY_15, static_cast<unsigned char>(c));
    }
}

int NGViewEditor::DotStep(double referenceSize, double scale) {
    // The division is truncated and the result kept at 1 or more, so it can serve as a step. A
    // size of 90 at scale 10 gives 4; at scale 100 it gives 0, which is raised to 1. A scale of
    // zero or less also gives 1.
    const int g = scale > 0.0 ? static_cast<int>(referenceSize / (2.0 * scale)) : 1;
    return std::max(g, 1);
}

// ---- Frame hooks ----

void NGViewEditor::BuildShapeList(NGWindowGL& /*w*/) {
    // The shape of view kind 3 is drawn straight from the lens each frame (DrawAfterLens).
}

// The image comes first so that the grid and the ring are painted over it. The image and the ring
// write no depth, so neither can hide the lens drawn afterwards.
void NGViewEditor::DrawBeforeLens(NGWindowGL& w) {
    if (!mOverlayImagePath.empty()) {
        DrawOverlayImage(w);
    }
    if ((w.mOptions & 0x8) != 0) {
        DrawGrid(w);
    }
    if ((w.mOptions & 0x20000) != 0) {
        DrawRing(w);
    }
}

// Paints from the bottom up: outlines and points of the lens, then the selection, the edit
// feedback and the inspection passes. The first part needs a lens mesh, a job and a lens, while
// the later calls are made in any case and check their own conditions.
void NGViewEditor::DrawAfterLens(NGWindowGL& w) {
    NLens* lens = mScene.mLens;
    if (w.mViewKind == 3 && mScene.mLensMesh && mScene.mJob != nullptr && lens != nullptr) {
        BeginFlat();
        const bool filled = (w.mOptions & kOptionDrillHoles) != 0;
        // Editable points joined along their outlines.
        if (mEditablePoints.Count() > 0 && (w.mOptions & 0x200000) != 0) {
            glLineWidth(2.0f);
            glColor4d(201.0 / 255.0, 201.0 / 255.0, 201.0 / 255.0, 1.0);
            // prev holds the last point that may be joined. A hole resets it and a change between
            // edge and shelf points fails the comparison, so no line connects different outlines.
            // The chain is left open: the last point is not joined to the first.
            const NGClipboardPoint* prev = nullptr;
            for (int i = 0; i < mEditablePoints.Count(); ++i) {
                const NGClipboardPoint* p = mEditablePoints.At(i);
                if (p->IsHolePoint()) {
                    DrawOutline(*p->GetOutline(), (w.mOptions & kOptionDrillHoles) != 0);
                    prev = nullptr;
                    continue;
                }
                if (prev != nullptr && prev->IsEdgePoint() == p->IsEdgePoint()) {
                    glBegin(GL_LINES);
                    Vertex(prev->mPosition.x, prev->mPosition.y);
                    Vertex(p->mPosition.x, p->mPosition.y);
                    glEnd();
                }
                prev = p;
            }
        }
        // Drill holes.
        for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
            if (const NDrillFeature* f = lens->GetDrillFeature(i)) {
                LineColor(4);
                DrawOutline(HoleOutline(*lens, *f), filled);
            }
        }
        // Edge outline and points.
        const NListOfPoint2D* edge =
            lens->GetEdge() != nullptr ? lens->GetEdge()->GetShape() : nullptr;
        if (edge != nullptr && edge->GetCount() > 0) {
            const uint32_t n = edge->GetCount();
            // The points are built once per frame and used twice, for the lines and for the dots,
            // so both show the same positions and colours.
            std::vector<NGClipboardPoint> points(n);
            for (uint32_t i = 0; i < n; ++i) {
                points[i].SetFromEdgePoint(mScene.mJob, lens, static_cast<int32_t>(i));
            }
            glLineWidth(2.0f);
            glBegin(GL_LINES);
            for (uint32_t i = 0; i < n; ++i) {
                const NGClipboardPoint& a = points[i];
                // The index wraps, so the last segment runs back to point 0 and closes the
                // outline.
                const NGClipboardPoint& b = points[(i + 1) % n];
                // A segment takes the colour of its ends when they agree. Where two differently
                // coloured stretches meet, the joining segment gets palette entry 0.
                if (a.mColor == b.mColor) {
                    Color(a.mColor, 1.0);
                } else {
                    LineColor(0);
                }
                Vertex(a.mPosition.x, a.mPosition.y);
                Vertex(b.mPosition.x, b.mPosition.y);
            }
            glEnd();
            if ((w.mOptions & kOptionEdgePoints) != 0) {
                glPointSize(static_cast<float>(mScene.mPointSize));
                glBegin(GL_POINTS);
                for (const NGClipboardPoint& p : points) {
                    Color(p.mColor, 1.0);
                    Vertex(p.mPosition.x, p.mPosition.y);
                }
                glEnd();
            }
        }
        // Shelf contour and points.
        const NListOfPoint2D* shelf =
            lens->GetShelf() != nullptr ? lens->GetShelf()->GetShape() : nullptr;
        if (shelf != nullptr && shelf->GetCount() > 0) {
            const uint32_t n = shelf->GetCount();
            glLineWidth(2.0f);
            LineColor(3);
            glBegin(GL_LINES);
            for (uint32_t i = 0; i < n; ++i) {
                const NPoint2D* a = shelf->GetPoint(i);
                const NPoint2D* b = shelf->GetPoint((i + 1) % n);
                // A point that is not set opens a gap on both sides. If point 3 is unset, the
                // segments 2-3 and 3-4 are left out. Separate GL_LINES pairs make this possible,
                // where a line loop would bridge the gap.
                if (NGViewEditorAngles::IsSet(*a) && NGViewEditorAngles::IsSet(*b)) {
                    Vertex(a->GetX(), a->GetY());
                    Vertex(b->GetX(), b->GetY());
                }
            }
            glEnd();
            if ((w.mOptions & kOptionShelfPoints) != 0) {
                glPointSize(static_cast<float>(mScene.mPointSize));
                glBegin(GL_POINTS);
                for (uint32_t i = 0; i < n; ++i) {
                    const NPoint2D* a = shelf->GetPoint(i);
                    if (NGViewEditorAngles::IsSet(*a)) {
                        Vertex(a->GetX(), a->GetY());
                    }
                }
                glEnd();
            }
        }
        EndFlat();
    }
    DrawSelection(w);
    DrawEditFeedback(w);
    DrawInspectionPasses(w);
}

// ---- Ring and reference image ----

void NGViewEditor::ReleaseSharedObjects() {
    // A texture name of 0 means not loaded. Resetting it makes DrawOverlayImage read the image
    // again on its next run, so this also serves to reload it. The GL context that owns the
    // texture must be current.
    if (mOverlayTexture != 0) {
        GLuint name = mOverlayTexture;
        glDeleteTextures(1, &name);
        mOverlayTexture = 0;
    }
}

void NGViewEditor::DrawRing(NGWindowGL& w) {
    if (w.mViewKind != 3) {
        return;
    }
    BeginFlat();
    glColor4d(201.0 / 255.0, 201.0 / 255.0, 201.0 / 255.0, 1.0);
    glPushMatrix();
    // The ring is computed with an outer radius of 1 and an inner one of 0.9, so after scaling it
    // covers 9.9 to 11 scene units. The matrix is pushed first so that the scale does not reach
    // later drawing.
    glScaled(11.0, 11.0, 1.0);
    for (int k = 1; k <= 64; ++k) {
        const double a0 = kTwoPi * (k - 1) / 64.0;
        const double a1 = kTwoPi * k / 64.0;
        // Each of the 64 pieces is its own four-sided polygon, because GL_POLYGON requires a
        // convex shape and a ring is not one.
        glBegin(GL_POLYGON);
        glVertex3d(std::cos(a0), std::sin(a0), 0.0);
        glVertex3d(std::cos(a1), std::sin(a1), 0.0);
        glVertex3d(0.9 * std::cos(a1), 0.9 * std::sin(a1), 0.0);
        glVertex3d(0.9 * std::cos(a0), 0.9 * std::sin(a0), 0.0);
        glEnd();
    }
    glPopMatrix();
    EndFlat();
}

// Returns the image corners in the plane of the lens, starting at (-hw, -hh) and going round
// through (hw, -hh). For a size of 200 by 100, a scale of 0.1 and neither angle nor offset they
// are (-10, -5), (10, -5), (10, 5) and (-10, 5). The order must match the texture coordinates in
// DrawOverlayImage.
std::array<NGPoint2D, 4> NGViewEditor::OverlayCorners(const NGPoint2D& size, const NGPoint2D& scale,
                                                      double angleDegrees,
                                                      const NGPoint2D& offset) {
    NGMatrix m = NGMatrix::Identity();
    // The x offset is negated because the caller draws these corners without Vertex, which would
    // otherwise do the mirroring.
    m.Translate(-offset.x, offset.y, 0.0);
    m.RotateZ(angleDegrees * std::numbers::pi / 180.0);
    m.Scale(scale.x, scale.y, 1.0);
    const double hw = size.x * 0.5;
    const double hh = size.y * 0.5;
    const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    std::array<NGPoint2D, 4> out;
    for (size_t k = 0; k < 4; ++k) {
        const double x = corners[k][0];
        const double y = corners[k][1];
        out[k] = NGPoint2D(m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13]);
    }
    return out;
}

void NGViewEditor::DrawOverlayImage(NGWindowGL& w) {
    if (!mOverlayEnabled || !mScene.mLensMesh || w.mViewKind != 3) {
        return;
    }
    // The image is loaded on first use, when a context is current. If reading fails the texture
    // stays 0, nothing is drawn, and the next frame tries again.
    if (mOverlayTexture == 0) {
        NGImage image;
        if (image.ReadBmp(mOverlayImagePath)) {
            // The pixel size is kept in a member because the image is cleared right after the
            // upload, while later frames still need the size for the corners.
            mOverlaySize = NGPoint2D(image.mWidth, image.mHeight);
            mOverlayTexture = image.CreateTexture();
            image.Clear();
        }
    }
    if (mOverlayTexture == 0) {
        return;
    }
    NGImage::BindTexture(mOverlayTexture);
    const std::array<NGPoint2D, 4> c =
        OverlayCorners(mOverlaySize, mOverlayScale, mOverlayAngle, mOverlayOffset);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    // The horizontal coordinate runs from 1 to 0 while x grows, so the picture is mirrored in x
    // together with the lens.
    const double tex[4][2] = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}};
    glBegin(GL_POLYGON);
    for (size_t k = 0; k < 4; ++k) {
        glTexCoord2d(tex[k][0], tex[k][1]);
        glVertex3d(c[k].x, c[k].y, 0.0);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// ---- Selection and feedback ----

void NGViewEditor::DrawSelection(NGWindowGL& w) {
    NLens* lens = mScene.mLens;
    const double ps = mScene.mPointSize;
    BeginFlat();
    if (w.mViewKind == 3 && lens != nullptr) {
        // Holes are drawn in a first loop and edge and shelf points in a second, so a filled hole
        // cannot cover a selected point.
        for (int i = 0; i < mSelectedPoints.Count(); ++i) {
            NGClipboardPoint* p = mSelectedPoints.At(i);
            if (!p->IsHolePoint()) {
                continue;
            }
            const NDrillFeature* f = lens->GetDrillFeature(p->mId);
            if (f == nullptr) {
                continue;
            }
            const std::vector<NGPoint3D> outline = HoleOutline(*lens, *f);
            Color(p->mColor, p->mColor.mAlpha);
            DrawOutline(outline, true);
            // The first selected item is set apart by red. The red outline is twice as wide as the
            // yellow one drawn over it, so a red rim stays visible. The index counts all kinds
            // together, so at most one item gets this mark.
            if (i == 0) {
                glLineWidth(static_cast<float>(2.0 * mScene.mLineWidth));
                glColor4d(1.0, 0.0, 0.0, 1.0);
                DrawOutline(outline, false);
            }
            glLineWidth(static_cast<float>(mScene.mLineWidth));
            glColor4d(1.0, 1.0, 0.0, 1.0);
            DrawOutline(outline, false);
        }
        for (int i = 0; i < mSelectedPoints.Count(); ++i) {
            NGClipboardPoint* p = mSelectedPoints.At(i);
            if (p->IsEdgePoint()) {
                if (mScene.mJob != nullptr) {
                    // The stored point is refreshed from the lens by its id on each frame, so the
                    // markers follow edits to the shape. This writes into mSelectedPoints, and the
                    // handlers later see the refreshed values.
                    p->SetFromEdgePoint(mScene.mJob, lens, p->mId);
                }
            } else if (p->IsShelfPoint()) {
                p->SetFromShelfPoint(lens, p->mId, false);
            } else {
                continue;
            }
            const double alpha = p->mColor.mAlpha;
            // Nested dots from large to small. With a point size of 4 they are 13 wide in red for
            // the first item, 9 in yellow and 4 in the point's own colour.
            if (i == 0) {
                Dot(p->mPosition, 2.0 * ps + 5.0, NGColor(1.0, 0.0, 0.0, 1.0), alpha);
            }
            Dot(p->mPosition, 2.0 * ps + 1.0, NGColor(1.0, 1.0, 0.0, 1.0), alpha);
            Dot(p->mPosition, ps, p->mColor, 1.0);
        }
    }
    // The gesture in progress.
    const int mode = w.mMode;
    const size_t n = mFreeFormPath.size();
    if ((mode == NGWindowGL::kSelectByAngle || mode == NGWindowGL::kCreateShelf) && n >= 2) {
        if (n == 3) {
            double a0 = std::atan2(mFreeFormPath[0].y, mFreeFormPath[0].x);
            double a1 = std::atan2(mFreeFormPath[2].y, mFreeFormPath[2].x);
            // The sector runs counter-clockwise from the start to the end, and atan2 jumps at 180
            // degrees. A start of 170 and an end of -170 become 170 and 190, a sector of 20
            // degrees instead of one going back through 0.
            if (a1 < a0) {
                a1 += kTwoPi;
            }
            glColor4d(1.0, 1.0, 0.0, 0.25);
            glBegin(GL_POLYGON);
            Vertex(mFreeFormPath[1].x, mFreeFormPath[1].y);
            // Twenty rim points including both ends: k = 0 gives exactly a0 and k = 19 exactly a1.
            for (int k = 0; k < 20; ++k) {
                const double a = ((19 - k) * a0 + k * a1) / 19.0;
                Vertex(kSectorRadius * std::cos(a), kSectorRadius * std::sin(a));
            }
            glEnd();
        }
        const std::vector<NGPoint3D> strip(mFreeFormPath.begin(),
                                           mFreeFormPath.begin() + static_cast<long>(n));
        // The path order start, origin, end makes the strip two rays meeting at the vertex. With
        // two points it is the single ray shown before the press.
        OutlinedStrip(strip, GL_LINE_STRIP);
        for (const NGPoint3D& p : strip) {
            Dot(p, ps, NGColor(0.0, 0.0, 0.0, 1.0), 1.0);
            Dot(p, 3.0, NGColor(1.0, 1.0, 0.0, 1.0), 1.0);
        }
    } else if (mode == NGWindowGL::kSelectRectangle && n == 2) {
        const NGPoint3D& a = mFreeFormPath[0];
        const NGPoint3D& b = mFreeFormPath[1];
        // The path holds two opposite corners; the other two mix their coordinates.
        OutlinedStrip({a, NGPoint3D(b.x, a.y, 0.0), b, NGPoint3D(a.x, b.y, 0.0)}, GL_LINE_LOOP);
    } else if (mode == NGWindowGL::kSelectFreeForm && n > 0) {
        OutlinedStrip(mFreeFormPath, GL_LINE_STRIP);
    } else if (mode == NGWindowGL::kModifyEdge && mCustomEdge.mElementIndex != -1) {
        const double a = (mCustomEdge.mStartAngle + mCustomEdge.mEndAngle) / 2.0;
        glLineWidth(3.0f);
        LineColor(mCustomEdge.mElementType == 3 ? 2 : 1);
        glBegin(GL_LINES);
        Vertex(0.0, 0.0);
        // Vertex negates x, so the minus here cancels it and the ray is drawn at (cos a, sin a).
        // Element angles use this unmirrored direction.
        Vertex(-kSectorRadius * std::cos(a), kSectorRadius * std::sin(a));
        glEnd();
    }
    EndFlat();
}

bool NGViewEditor::FindInsertSegment(const NGPoint3D& cursor, NGClipboardPointPtr& a,
                                     NGClipboardPointPtr& b) {
    // Searches edge and shelf for the segment whose midpoint is nearest to the cursor. The result
    // is true when that segment lies on the edge; for a shelf segment a and b are filled as well,
    // but false is returned. If no segment qualifies, a and b keep their earlier contents.
    NLens* lens = mScene.mLens;
    if (lens == nullptr) {
        return false;
    }
    double best = 1.0e7;
    bool onEdge = false;
    const auto scan = [&](const NEdge* shape, bool edge) {
        // Evenly spaced outlines are passed over, so they offer no segment for insertion.
        if (shape == nullptr || shape->GetShape() == nullptr || shape->IsEvenlySpaced()) {
            return;
        }
        const NListOfPoint2D& list = *shape->GetShape();
        const uint32_t n = list.GetCount();
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t j = (i + 1) % n;
            const NPoint2D* p = list.GetPoint(i);
            const NPoint2D* q = list.GetPoint(j);
            if (!NGViewEditorAngles::IsSet(*p) || !NGViewEditorAngles::IsSet(*q)) {
                continue;
            }
            const NGPoint3D mid((p->GetX() + q->GetX()) / 2.0, (p->GetY() + q->GetY()) / 2.0, 0.0);
            const double d = mid.DistanceXY(cursor);
            // The strict comparison keeps the earlier segment on a tie, and since the edge is
            // scanned first it wins over the shelf.
            if (d < best) {
                best = d;
                onEdge = edge;
                a.MakeWithId(static_cast<int32_t>(i));
                b.MakeWithId(static_cast<int32_t>(j));
                if (edge) {
                    a.Get()->SetFromEdgePoint(mScene.mJob, lens, static_cast<int32_t>(i));
                    b.Get()->SetFromEdgePoint(mScene.mJob, lens, static_cast<int32_t>(j));
                } else {
                    a.Get()->SetFromShelfPoint(lens, static_cast<int32_t>(i), false);
                    b.Get()->SetFromShelfPoint(lens, static_cast<int32_t>(j), false);
                }
            }
        }
    };
    scan(lens->GetEdge(), true);
    scan(lens->GetShelf(), false);
    return onEdge;
}

// Looks up the custom frame element whose sector contains the direction from the centre to the
// cursor; the distance from the centre does not matter. The first match in element order wins. On
// false, edge is left untouched.
bool NGViewEditor::FindCustomEdgeAt(const NGPoint3D& cursor, NGClipboardDataCustomEdge& edge) {
    NJob* job = mScene.mJob;
    NLens* lens = mScene.mLens;
    if (job == nullptr || lens == nullptr || job->GetFrameType() != NJob::kCustom ||
        lens->GetCustomFrame() == nullptr) {
        return false;
    }
    const NCustomFrame& frame = *lens->GetCustomFrame();
    const double direction = NGViewEditorAngles::Normalized(std::atan2(cursor.y, -cursor.x));
    for (int32_t e = 0; e < frame.GetElementCount(); ++e) {
        const FrameElementStruct& element = frame.GetElement(e);
        if (!NCustomFrame::IsAngleInSector(direction, element)) {
            continue;
        }
        edge.mElementIndex = e;
        edge.mElementType = element.Type;
        edge.mEye = static_cast<char>(element.Eye);
        edge.mStartAngle = element.StartAngle;
        edge.mEndAngle = element.EndAngle;
        // The end nearer the cursor is the one dragged.
        const double toStart =
            std::abs(NGViewEditorAngles::Normalized(direction - element.StartAngle));
        const double toEnd = std::abs(NGViewEditorAngles::Normalized(element.EndAngle - direction));
        // In degrees, for an element from 30 to 90 and a cursor at 50 the distances are 20 and 40,
        // so the start is dragged. Equal distances choose the end. OnModifyEdge relies on this
        // choice during the drag.
        edge.mNearStart = toStart < toEnd;
        return true;
    }
    return false;
}

void NGViewEditor::DrawEditFeedback(NGWindowGL& w) {
    // More than drawing happens from here on: mCustomEdge, mPointA, mPointB, the hovered position,
    // w.mGrabPoint and w.mToolRestPoint are updated as well, and the mouse handlers read several
    // of them. Skipping this pass would leave those handlers with values from an earlier frame.
    if (w.mViewKind != 3) {
        return;
    }
    const double ps = mScene.mPointSize;
    const int mode = w.mMode;
    BeginFlat();
    if (mode == NGWindowGL::kModifyEdge) {
        // With the button up the highlight follows the cursor. While it is held the highlight
        // copies the dragged element, even if the pointer has moved into another sector.
        if (!w.mMouseDown) {
            NGClipboardDataCustomEdge found;
            if (FindCustomEdgeAt(w.mGrabPoint, found)) {
                mCustomEdge.CopyElementFrom(found);
            } else {
                mCustomEdge = NGClipboardDataCustomEdge();
            }
        } else if (mCustomEdge2.mElementIndex != -1) {
            mCustomEdge.CopyElementFrom(mCustomEdge2);
        }
        if (mCustomEdge.mElementIndex != -1) {
            double a0 = mCustomEdge.mStartAngle;
            double a1 = mCustomEdge.mEndAngle;
            // The element's end may lie below its start when the sector crosses the zero
            // direction; a full turn is added so that the fan covers the sector and not the rest
            // of the circle.
            if (a1 < a0) {
                a1 += kTwoPi;
            }
            const size_t entry = mCustomEdge.mElementType == 3 ? 2 : 1;
            if (entry < NGMesh::OpaqueColors.size()) {
                Color(NGMesh::OpaqueColors[entry], 0.25);
            }
            glBegin(GL_TRIANGLE_FAN);
            Vertex(0.0, 0.0);
            for (int k = 0; k < 20; ++k) {
                const double a = ((19 - k) * a0 + k * a1) / 19.0;
                Vertex(-kSectorRadius * std::cos(a), kSectorRadius * std::sin(a));
            }
            glEnd();
        }
    } else if (mode == NGWindowGL::kInsertPoint) {
        if (FindInsertSegment(w.mGrabPoint, mPointA, mPointB)) {
            // Places the hovered point at the cursor, which is the position OnInsertPoint uses for
            // the new point at the press.
            if (mSelection.Get() != nullptr) {
                mSelection.Get()->mPosition.x = w.mGrabPoint.x;
                mSelection.Get()->mPosition.y = w.mGrabPoint.y;
            }
            if (!w.mMouseDown) {
                OutlinedStrip({mPointA.Get()->mPosition, w.mGrabPoint, mPointB.Get()->mPosition},
                              GL_LINE_STRIP);
                Dot(w.mGrabPoint, 2.0 * ps + 1.0, NGColor(0.0, 0.0, 0.0, 1.0), 1.0);
                Dot(w.mGrabPoint, ps, NGColor(1.0, 1.0, 0.0, 1.0), 1.0);
            }
        }
    } else if (mode == NGWindowGL::kSelectFreeForm && !mFreeFormPath.empty()) {
        // Joins the end of the path to the cursor as a preview of the next piece. It is not part
        // of the path until a press or drag adds it.
        OutlinedStrip({mFreeFormPath.back(), w.mGrabPoint}, GL_LINE_STRIP);
    } else if (HasHovered()) {
        NGClipboardPoint* p = mSelection.Get();
        const double alpha = p->mColor.mAlpha;
        const NDrillFeature* f = p->IsHolePoint() && mScene.mLens != nullptr
                                     ? mScene.mLens->GetDrillFeature(p->mId)
                                     : nullptr;
        // A hovered hole is filled along its outline, and other points become two dots. A hole
        // whose feature can no longer be found draws nothing.
        if (f != nullptr) {
            const std::vector<NGPoint3D> outline = HoleOutline(*mScene.mLens, *f);
            glColor4d(1.0, 1.0, 0.0, 1.0);
            DrawOutline(outline, true);
            glLineWidth(static_cast<float>(mScene.mLineWidth));
            Color(p->mColor, alpha);
            DrawOutline(outline, false);
        } else if (!p->IsHolePoint()) {
            Dot(p->mPosition, 2.0 * ps + 1.0, p->mColor, alpha);
            Dot(p->mPosition, ps, NGColor(1.0, 1.0, 0.0, 1.0), alpha);
        }
    }
    // Stands apart from the chain above, so the tool is drawn even while a point is hovered.
    if (mode == NGWindowGL::kToolSimulation && mScene.mToolMesh && mScene.mJob != nullptr &&
        mScene.mJob->GetActiveEye() != nullptr) {
        // The tool of the simulated cut: the finishing tool along the outline, the shelving
        // tool along the shelf, the drilling tool at the holes.
        const NEye& eye = *mScene.mJob->GetActiveEye();
        const int32_t toolId = mToolSimKind == 1   ? eye.GetShelvingTool()
                               : mToolSimKind == 2 ? eye.GetDrillingTool()
                                                   : eye.GetFinishingTool();
        NGMachine* machine = mScene.mMachines.GetCurrent();
        const NGTool* tool = machine != nullptr ? machine->mToolBox.FindById(toolId) : nullptr;
        if (tool != nullptr) {
            const double r = tool->mDiameter / 2.0;
            NGPoint3D& rest = w.mToolRestPoint;
            // All three coordinates at exactly -1 mean that no collision-free position has been
            // stored yet.
            const bool unsetRest = rest.x == -1.0 && rest.y == -1.0 && rest.z == -1.0;
            bool collision = false;
            const NGMesh& toolMesh = *mScene.mToolMesh;
            // State 0 lets the tool follow the cursor without entering the shape. A free position
            // is remembered in rest. On contact the tool goes as far as FindFreePosition allows,
            // or stays at rest if that fails. Without a stored rest there is nothing to start
            // from, so the collision is shown instead.
            if (mToolSimState == 0) {
                if (!toolMesh.CircleTouchesFront(w.mGrabPoint, r)) {
                    rest = w.mGrabPoint;
                } else if (unsetRest) {
                    collision = true;
                } else {
                    // Works on copies because FindFreePosition may change its arguments; rest is
                    // updated only when a free position was found.
                    NGPoint3D from = rest;
                    NGPoint3D to = w.mGrabPoint;
                    if (!toolMesh.FindFreePosition(from, to, r)) {
                        w.mGrabPoint = rest;
                    } else {
                        w.mGrabPoint = to;
                        rest = to;
                    }
                }
            } else if (mToolSimState == 1) {
                // State 1 pins the tool to its last free position, whatever the cursor does.
                w.mGrabPoint = rest;
            } else if (mToolSimState == 2) {
                // State 2 leaves the tool at the cursor even inside the shape and reports contact
                // through the red colour.
                collision = toolMesh.CircleTouchesFront(w.mGrabPoint, r);
            }
            if (collision) {
                glColor4d(1.0, 0.0, 0.0, 0.25);
            } else {
                glColor4d(0.0, 0.6, 0.0, 0.25);
            }
            glBegin(GL_TRIANGLE_FAN);
            Vertex(w.mGrabPoint.x, w.mGrabPoint.y);
            // Runs to 128 inclusive, so the last rim point repeats the first and closes the disc.
            for (int k = 0; k <= 128; ++k) {
                const double a = kTwoPi * k / 128.0;
                Vertex(w.mGrabPoint.x + r * std::cos(a), w.mGrabPoint.y + r * std::sin(a));
            }
            glEnd();
        }
    }
    EndFlat();
}

// One frame of a lens view, the view commands (reset, fit, view kind) and the viewport overlays
// (background, border, slice indicator).

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/graphics/view/NGWindowGL.h"

namespace {

// An orthographic pixel projection over the viewport, y downwards, and nothing of the lens's
// lighting or depth.
void BeginPixelOverlay(int left, int top, int width, int height) {
    glViewport(left, top, width, height);
    // Both matrices are pushed here and popped by EndPixelOverlay, so the two calls must be paired
    // or the matrix stacks grow with each frame.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Coordinates are window pixels, not offsets into the viewport: with left 100, the centre of
    // the first pixel column is x = 100.5. Passing the bottom edge before the top one turns y
    // downwards.
    glOrtho(left, left + width, top + height, top, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
}

void EndPixelOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Only the matrices and depth writing come back. Lighting, colour material and the depth test
    // stay off, so a caller that needs them must enable them again.
    glDepthMask(GL_TRUE);
}

}  // namespace

NGMatrix NGWindowGL::BuildModelView() const {
    // Without a lens mesh a fixed scale of 12 stands in, so the matrix can still be built.
    const double s =
        mScene.mLensMesh ? mScene.mLensMesh->GetSlotScale(mViewKind, mZoom, mHeight) : 12.0;
    NGMatrix m = NGMatrix::Identity();
    // The closing translation by -mPivot pairs with this one, so the rotations turn the lens about
    // the pivot. The pan stands between scale and rotation: it is measured in lens units along the
    // screen axes, which is why PanStep divides pixels by the scale.
    m.Translate(mPivot);
    m.Scale(s, s, s);
    m.Translate(mPan);
    m.RotateX(-mRotation.x);
    m.RotateZ(mRotation.z);
    m.RotateY(mRotation.y);
    m.Translate(-mPivot);
    return m;
}

// Draws nothing itself but asks the surface to repaint; the drawing is in Paint, which repeats
// these tests. While mRebuilding is set, no frame is requested.
void NGWindowGL::Render() {
    if (mSurface == nullptr || mWidth == 0 || mHeight == 0 || mScene.mRebuilding) {
        return;
    }
    mSurface->RepaintNow();
}

void NGWindowGL::SetUpFrame() {
    mPivot = NGPoint3D(0.0, 0.0, 0.0);
    if (mScene.mLensMesh && mViewKind == 0) {
        // Halfway through the depth of the lens, so that it turns about its middle: z from -2 to 6
        // gives a pivot at 2. It has to be set before BuildModelView, which reads it.
        mPivot.z = (mScene.mLensMesh->GetSlotMin(0).z + mScene.mLensMesh->GetSlotMax(0).z) / 2.0;
    }
    // One unit is one pixel with the origin at the window centre, so an 800 x 600 window spans
    // -400 to 400 and -300 to 300. This makes the scale in BuildModelView a number of pixels per
    // lens unit.
    mProjection.SetOrtho(-mWidth / 2.0, mWidth / 2.0, -mHeight / 2.0, mHeight / 2.0, -100000.0,
                         100000.0);
    UpdateLensList();

    glFrontFace(GL_CCW);
    glDisable(GL_NORMALIZE);
    glDisable(GL_AUTO_NORMAL);
    glDepthRange(0.0, 1.0);
    glLineWidth(1.0f);
    // Alpha is masked out for the whole frame. glClear obeys the mask too, so the alpha already in
    // the buffer stays as it was.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDisable(GL_DITHER);
    glDisable(GL_FOG);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_TEXTURE_1D);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    // Needed before the glClear below, which leaves the depth buffer untouched while depth writing
    // is off.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    glEnable(GL_COLOR_MATERIAL);

    // Reads the viewport in force before this view sets its own on the next line; swapped, it
    // would return this view's.
    glGetIntegerv(GL_VIEWPORT, mViewport);
    glViewport(mLeft, mTop, mWidth, mHeight);
    // mBackColor holds red in its lowest byte, then green, then blue: 0x804000 gives red 0, green
    // 64 / 255 and blue 128 / 255.
    glClearColor(static_cast<float>(mBackColor & 0xFF) / 255.0f,
                 static_cast<float>((mBackColor >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((mBackColor >> 16) & 0xFF) / 255.0f, 0.0f);
    // The stencil, unused, is cleared with the depth it shares its buffer with: one whole clear
    // instead of a masked one.
    if (mViewKind == 0) {
        // The colour is not cleared here, because the gradient of DrawBackground covers the whole
        // viewport.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        DrawBackground();
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    glMatrixMode(GL_PROJECTION);
    // This push and the one for the modelview stay open when the method returns. Paint pops them
    // after the slice indicator, so the hooks, the lens and the indicator share these matrices.
    glPushMatrix();
    glLoadMatrixd(mProjection.GetElements());
    glMatrixMode(GL_MODELVIEW);
    glShadeModel(GL_SMOOTH);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glPushMatrix();
    mModelView = BuildModelView();
    glLoadMatrixd(mModelView.GetElements());

    // Switches off any light left on in this context, so that only the one set up below counts.
    for (GLenum light = GL_LIGHT0; light <= GL_LIGHT7; ++light) {
        glDisable(light);
    }
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    const GLfloat ambient[] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0.0f);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 120.0f);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // The light and material values stay set although lighting is switched off again; a later pass
    // only has to enable it.
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
}

void NGWindowGL::Paint() {
    // MakeCurrent comes last, so the context is taken only when a frame will really be drawn. Past
    // this test there is no early return, and ReleaseCurrent is reached.
    if (mSurface == nullptr || mWidth == 0 || mHeight == 0 || mScene.mRebuilding ||
        !MakeCurrent()) {
        return;
    }
    SetUpFrame();
    // SetUpFrame has cleared the buffers and loaded the matrices by now, so the hooks draw in lens
    // coordinates beneath the lens.
    if (mScene.mEditHooks != nullptr) {
        mScene.mEditHooks->DrawBeforeLens(*this);
    }
    NGViewResources& resources = mScene.Resources();
    NGShaderProgram& shader =
        (mOptions & kOptionShaderSimple) != 0 ? resources.mShaderSimple : resources.mShaderSimple2;
    if (mViewKind == 0) {
        shader.Begin();
    }
    // The result says whether the lens left its depth in the buffer; DrawSliceIndicator uses it to
    // skip a depth pass of its own.
    bool lensDepthDrawn = DrawLens();
    if (mViewKind == 0) {
        shader.End();
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    if (mScene.mEditHooks != nullptr) {
        mScene.mEditHooks->DrawAfterLens(*this);
        // The editor's passes may have drawn into the depth buffer.
        lensDepthDrawn = false;
    }
    if ((mOptions & kOptionSliceIndicator) != 0) {
        DrawSliceIndicator(mViewKind, lensDepthDrawn);
    }
    // Takes back the two pushes of SetUpFrame. The border follows because it works in window
    // pixels with a projection of its own.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if ((mOptions & kOptionBorder) != 0) {
        DrawBorder();
    }
    glFlush();
    ReleaseCurrent();
}

void NGWindowGL::ResetView(bool redraw, bool /*recordHistory*/) {
    // The edit history records views before and after; it comes with the editing views.
    if (mViewKind == 2) {
        // Kind 2 returns to fixed values and needs no lens box; the other kinds derive zoom and
        // pan from the box of the lens.
        mZoom = mDefaultZoom;
        mRotation = NGPoint3D(0.0, 0.0, 0.0);
        mPan = NGPoint3D(0.0, 0.0, 0.0);
        mScene.UpdateSlice();
    } else {
        double fill = 1.0;
        NGPoint3D size(33.0, 20.0, 20.0);
        NGPoint3D centre(0.0, 0.0, 0.0);
        if (mScene.mLensMesh && mViewKind >= 0 && mViewKind <= 4) {
            mScene.mLensMesh->FitSlot(mViewKind, false, 0.0, mScene.mLens);
            const NGPoint3D& lower = mScene.mLensMesh->GetSlotMin(mViewKind);
            const NGPoint3D& upper = mScene.mLensMesh->GetSlotMax(mViewKind);
            size = NGPoint3D::CoordinatesOf(upper - lower);
            centre = NGPoint3D((lower.x + upper.x) / 2.0, (lower.y + upper.y) / 2.0,
                               (lower.z + upper.z) / 2.0);
        }
        const double aspect = mWidth != 0 ? static_cast<double>(mHeight) / mWidth : 1.0;
        // A box flatter than the window lowers the zoom. In an 800 x 600 window the aspect is
        // 0.75; a box of 60 x 30 has 0.5, so fill becomes 0.5 / 0.75 = 0.667. A taller box keeps
        // the default zoom, and a width of 0 skips the division.
        if (size.x != 0.0 && size.y / size.x < aspect) {
            fill = (size.y / size.x) / aspect;
        }
        mZoom = mDefaultZoom * fill;
        mPan = -centre;
        mRotation = NGPoint3D(0.0, std::numbers::pi, 0.0);
        if (mScene.mLensMesh && mViewKind >= 0 && mViewKind <= 4) {
            if (mViewKind == 0) {
                // Only kind 0 discards the lens's own matrix; DrawSliceIndicator multiplies by the
                // same matrix to keep its sheet on the lens.
                mScene.mLensMesh->mMatrix = NGMatrix::Identity();
                mScene.mLensMesh->ComputeNormals(true, 30.0);
            }
            mScene.mLensListDirty[static_cast<size_t>(mViewKind)] = true;
            // Fitted a second time because zoom, pan and rotation, and for kind 0 the lens matrix,
            // have changed since the first fit.
            mScene.mLensMesh->FitSlot(mViewKind, false, 0.0, mScene.mLens);
        }
    }
    if (redraw && mScene.CanDraw()) {
        Render();
    }
}

void NGWindowGL::FitToSelection() {
    if (!mScene.mLensMesh) {
        return;
    }
    if (mScene.mEditHooks != nullptr) {
        mScene.mEditHooks->FitToSelection(*this);
        return;
    }
    // Without the editing views there is no selection: an empty selection resets the view.
    ResetView(true, true);
}

void NGWindowGL::SetViewKind(int kind, bool redraw) {
    // Asking for the current kind keeps the zoom, pan and rotation the user has set; a real change
    // resets them.
    if (kind == mViewKind) {
        return;
    }
    // Must be set before ResetView, which chooses its branch and its slot by mViewKind.
    mViewKind = kind;
    ResetView(redraw, redraw);
}

// ---- Overlays ----

void NGWindowGL::DrawBackground() {
    BeginPixelOverlay(mLeft, mTop, mWidth, mHeight);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    // The polygon reaches half a pixel past the viewport on each side, so no edge pixels are left
    // out; that matters because kind 0 does not clear the colour.
    const double l = mLeft - 0.5;
    const double r = mLeft + mWidth + 0.5;
    const double t = mTop - 0.5;
    const double b = mTop + mHeight + 0.5;
    glBegin(GL_POLYGON);
    // Blue along the bottom, white along the top, blended between by the smooth shading. Blending
    // is off, so the alpha of 0.95 has no effect.
    glColor4d(0.42745098, 0.48235294, 0.97254902, 0.95);
    glVertex2d(l, b);
    glVertex2d(r, b);
    glColor4d(1.0, 1.0, 1.0, 0.95);
    glVertex2d(r, t);
    glVertex2d(l, t);
    glEnd();
    glShadeModel(GL_FLAT);
    EndPixelOverlay();
}

void NGWindowGL::DrawBorder() {
    BeginPixelOverlay(mLeft, mTop, mWidth, mHeight);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glLineWidth(1.0f);
    const double grey = 160.0 / 255.0;
    glBegin(GL_LINES);
    glColor3d(grey, grey, grey);
    // Lines run through pixel centres: with a height of 300 and top 0, the bottom line lies at
    // 299.5, the last row. Each line ends half a pixel beyond the viewport because GL leaves out
    // the last pixel of a line.
    glVertex2d(mLeft + 0.5, mTop + mHeight - 0.5);
    glVertex2d(mLeft + mWidth + 0.5, mTop + mHeight - 0.5);
    glVertex2d(mLeft + mWidth - 0.5, mTop + 0.5);
    glVertex2d(mLeft + mWidth - 0.5, mTop + mHeight + 0.5);
    // White comes second, so it wins the corner pixels that the top and left lines share with the
    // grey ones.
    glColor3d(1.0, 1.0, 1.0);
    glVertex2d(mLeft + 0.5, mTop + 0.5);
    glVertex2d(mLeft + mWidth + 0.5, mTop + 0.5);
    glVertex2d(mLeft + 0.5, mTop + 0.5);
    glVertex2d(mLeft + 0.5, mTop + mHeight + 0.5);
    glEnd();
    EndPixelOverlay();
}

void NGWindowGL::DrawSliceIndicator(int viewKind, bool lensDepthDrawn) {
    // Without an intersection there is no point for the arrow to end on, and without a mesh no box
    // to size the sheet.
    if (mScene.mEdgeIntersections.empty() || !mScene.mLensMesh) {
        return;
    }
    if (viewKind != 0) {
        if (mViewKind != 1 || mScene.mEdgeIntersections2.empty()) {
            return;
        }
        glShadeModel(GL_FLAT);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        const NGPoint3D& first = mScene.mEdgeIntersections[0].mPoint;
        const double r = first.LengthXY();
        const double a = mScene.mSliceAngle;
        // x is mirrored here and in the barbs below, which fits the half turn about y that
        // ResetView gives this view.
        const double tx = -first.x;
        const double ty = first.y;
        // The barbs start at nine tenths of the arrow's length, 0.1 radian to either side of the
        // slice angle. For a first intersection at (30, 0) and angle 0, the tip is (-30, 0) and
        // the barbs are about (-26.9, -2.7) and (-26.9, 2.7).
        const double lx = -std::cos(a - 0.1) * r * 0.9;
        const double ly = std::sin(a - 0.1) * r * 0.9;
        const double rx = -std::cos(a + 0.1) * r * 0.9;
        const double ry = std::sin(a + 0.1) * r * 0.9;
        const auto shaft = [&] {
            glBegin(GL_LINES);
            glVertex2d(tx, ty);
            glVertex2d(0.0, 0.0);
            glEnd();
        };
        const auto head = [&] {
            glBegin(GL_LINES);
            glVertex2d(lx, ly);
            glVertex2d(tx, ty);
            glVertex2d(tx, ty);
            glVertex2d(rx, ry);
            glEnd();
        };
        // Drawn twice, black at width 5 and then white at width 3, which leaves a black rim about
        // one pixel wide, so the arrow shows on light and dark ground.
        glColor4d(0.0, 0.0, 0.0, 0.95);
        glLineWidth(5.0f);
        shaft();
        head();
        glColor4d(1.0, 1.0, 1.0, 0.95);
        glLineWidth(3.0f);
        head();
        shaft();
        glLineWidth(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        return;
    }
    // The 3-D view: the slice plane as a translucent sheet, hidden where the lens lies before it.
    // The lens's depth comes from the lens pass when it is still in the buffer, else from a
    // depth-only pass of the body.
    if (!lensDepthDrawn) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        DrawBatch(0, true);
        // Opens the colours again, with alpha still masked as in SetUpFrame; otherwise the sheet
        // would not appear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    }
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    // The sheet is tested against the lens's depth but writes none, so it hides nothing drawn
    // later.
    glDepthMask(GL_FALSE);
    glPushMatrix();
    glMultMatrixd(mScene.mLensMesh->mMatrix.GetElements());
    // GL wants degrees. Turning by the negative angle carries the sheet's edge from (-w, 0) to (-w
    // cos a, w sin a), the same direction as the arrow in view kind 1.
    glRotated(-mScene.mSliceAngle * 180.0 / std::numbers::pi, 0.0, 0.0, 1.0);
    const NGPoint3D& lower = mScene.mLensMesh->GetSlotMin(0);
    const NGPoint3D& upper = mScene.mLensMesh->GetSlotMax(0);
    const NGPoint3D& size = mScene.mLensMesh->GetSlotSize(0);
    // Two thirds of the larger side is more than half of it, so on a centred lens the sheet sticks
    // out past the edge: a 60 x 45 lens gives 40 against a half width of 30.
    const double w = 2.0 / 3.0 * std::max(size.x, size.y);
    const auto sheet = [&] {
        glBegin(GL_POLYGON);
        glVertex3d(0.0, 0.0, lower.z - 0.5);
        glVertex3d(0.0, 0.0, upper.z + 0.5);
        glVertex3d(-w, 0.0, upper.z + 0.5);
        glVertex3d(-w, 0.0, lower.z - 0.5);
        glEnd();
    };
    glColor4d(1.0, 1.0, 1.0, 0.5);
    sheet();
    // The same four corners again as an opaque outline. Fill mode has to come back afterwards, or
    // later polygons would be drawn as lines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    sheet();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

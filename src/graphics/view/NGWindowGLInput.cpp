// The interaction of a lens view: modes chosen by name, the dispatch of press, move, release,
// wheel and double click, and the navigation steps (rotate, pan, zoom, wheel zoom, slice angle).
// The editing modes' handlers and the point pick belong to the editing views (NGViewEditHooks).

#include <cmath>
#include <numbers>

#include "src/graphics/view/NGWindowGL.h"

namespace {

struct ModeName {
    const char* name;
    int mode;
};

// The handlers compare these numbers by order as well as by equality: mMode >= kMoveLens or mMode
// >= kSelectPoint picks out a whole run of modes. Renumbering an entry can therefore move a mode
// across those limits.
constexpr ModeName kModeNames[] = {
    {"Select", 0},
    {"Rotate", 1},
    {"Zoom", 2},
    {"Move", 3},
    {"MoveLens", 4},
    {"RotateLens", 5},
    {"ResizeLens", 6},
    {"SelectPoint", 7},
    {"SelectByAngle", 8},
    {"SelectRectangle", 9},
    {"SelectFreeForm", 10},
    {"InsertPoint", 11},
    {"ModifyEdge", 12},
    {"SmoothSelection", 13},
    {"CreateShelf", 14},
    {"ToolSimulation", 15},
};

}  // namespace

// The match is exact and case-sensitive. A name that is not in the table falls out of the loop and
// leaves the mode, the tool mesh and the picture as they are.
void NGWindowGL::SetModeByName(const std::string& name, bool redraw) {
    for (const ModeName& m : kModeNames) {
        if (name == m.name) {
            SetMode(m.mode, redraw);
            return;
        }
    }
}

void NGWindowGL::SetMode(int mode, bool redraw) {
    // Choosing the current mode again does nothing, not even the redraw that was asked for.
    if (mode == mMode) {
        return;
    }
    mMode = mode;
    if (mode != kToolSimulation) {
        mScene.mToolMesh.reset();
    }
    // The hook runs once mMode holds the new mode and before the redraw, so whatever it changes
    // already shows in that frame.
    if (mScene.mEditHooks != nullptr) {
        mScene.mEditHooks->OnModeChanged(*this, mode);
    }
    mScene.ReleaseSharedLists();
    if (redraw && mScene.CanDraw()) {
        Render();
    }
}

// Phase 0 is the press, 1 a move with or without a button held, 2 the release. The range test
// keeps Select, Rotate, Zoom and Move away from the hooks, so callers need not check the mode
// first.
void NGWindowGL::CallModeHandler(int x, int y, int phase) {
    if (mMode >= kMoveLens && mMode <= kToolSimulation && mScene.mEditHooks != nullptr) {
        mScene.mEditHooks->OnModeHandler(*this, mMode, x, y, phase);
    }
}

void NGWindowGL::MouseDown(int button, int x, int y) {
    mMouseDown = true;
    // The press position stays fixed through a drag while mMouseX and mMouseY advance with each
    // move. MouseUp compares against both, and ZoomStep uses the press pixel as its anchor.
    mMouseX = mPressX = x;
    mMouseY = mPressY = y;
    mMoved = 1;
    mPressPoint = WindowToWorld(mViewKind, x, y);
    mGrabPoint = WindowToScene(mViewKind, x, y);
    mPressPan = mPan;
    mPressButton = button;
    // A right or middle press, or a press in any view kind other than 3 and 4, is only recorded
    // here; the moves that follow do the work.
    if (button != 0 || (mViewKind != 3 && mViewKind != 4)) {
        return;
    }
    if (mMode != kSelectByAngle && mMode != kSelectRectangle && mMode != kSelectFreeForm &&
        mMode != kCreateShelf) {
        // The pick runs with the button marked as up, the same state as the hover pick in
        // MouseMove. The flag goes back up afterwards, or the following moves would not count as a
        // drag.
        mMouseDown = false;
        if (mScene.mEditHooks != nullptr) {
            mScene.mEditHooks->PickPoints(*this, x, y, 7, static_cast<int>(2 * mScene.mPointSize),
                                          static_cast<int>(2 * mScene.mPointSize));
        }
        mMouseDown = true;
    }
    CallModeHandler(x, y, 0);
}

void NGWindowGL::MouseMove(int x, int y) {
    mGrabPoint = WindowToScene(mViewKind, x, y);
    if (x != mMouseX || y != mMouseY) {
        if (mMouseDown) {
            // The button outranks the mode: button 2 pans and button 1 zooms in whatever mode is
            // set. Only a left drag reaches the tests on the mode below.
            if (mPressButton == 2) {
                PanStep(x, y);
            } else if (mPressButton == 1) {
                ZoomStep(x, y);
            } else if (mMode == kMove) {
                PanStep(x, y);
            } else if (mMode == kZoom) {
                ZoomStep(x, y);
            } else if (mViewKind == 0) {
                if (mMode == kRotate) {
                    RotateStep(x, y);
                }
            } else if (mMode == kSelect) {
                // This test comes before the one for kinds 3 and 4, so a Select drag turns the
                // slice in every view kind except 0.
                SetSliceAngleAt(x, y);
            } else if ((mViewKind == 3 || mViewKind == 4) && mMode >= kMoveLens) {
                CallModeHandler(x, y, 1);
            }
        } else if (mViewKind == 3 || mViewKind == 4) {
            // Hover: the gesture modes follow the cursor, the others pick the point under it.
            if (mMode == kSelectByAngle || mMode == kCreateShelf || mMode == kToolSimulation) {
                CallModeHandler(x, y, 1);
            } else if (mMode == kSelectFreeForm) {
                CallModeHandler(x, y, 1);
            } else if (mScene.mEditHooks != nullptr) {
                mScene.mEditHooks->PickPoints(*this, x, y, 7, 14, 14);
            }
        }
    }
    // Updated last, because the steps above measure their movement from the previous position.
    mMouseX = x;
    mMouseY = y;
}

void NGWindowGL::MouseUp(int x, int y) {
    mGrabPoint = WindowToScene(mViewKind, x, y);
    if (mMouseDown) {
        const bool editView = mViewKind == 3 || mViewKind == 4;
        // Release on the press pixel counts as a click, even if the pointer wandered in between,
        // so no final pan, zoom, rotate or slice step is taken.
        if (x == mPressX && y == mPressY) {
            if (mPressButton == 1 && mMode == kSelectFreeForm && mScene.mEditHooks != nullptr) {
                mScene.mEditHooks->FinishFreeFormSelection(*this);
            } else if (mPressButton == 0 && mMode >= kSelectPoint) {
                CallModeHandler(x, y, 2);
            }
        } else if (x != mMouseX || y != mMouseY) {
            // The last step of a drag follows the button that was pressed: a right or middle
            // drag ends as it went (zoom, pan), never with a slice or rotate step.
            if (mPressButton == 2) {
                PanStep(x, y);
            } else if (mPressButton == 1) {
                if (editView && mMode == kSelectFreeForm && mScene.mEditHooks != nullptr) {
                    mScene.mEditHooks->FinishFreeFormSelection(*this);
                } else {
                    ZoomStep(x, y);
                }
            } else if (mMode == kMove) {
                PanStep(x, y);
            } else if (mMode == kZoom) {
                ZoomStep(x, y);
            } else if (mViewKind == 0) {
                if (mMode == kRotate) {
                    RotateStep(x, y);
                }
            } else if (mMode == kSelect) {
                SetSliceAngleAt(x, y);
            } else if (editView) {
                CallModeHandler(x, y, 2);
            }
        } else if (mPressButton == 0 && editView) {
            // The pointer has not moved since the last MouseMove, which already took the
            // navigation step for this position. Only the editing modes still need to hear of the
            // release.
            CallModeHandler(x, y, 2);
        }
    }
    mMouseDown = false;
    mMouseX = x;
    mMouseY = y;
}

void NGWindowGL::DoubleClick() {
    if (mViewKind >= 0 && mViewKind <= 2) {
        ResetView(true, true);
    } else if (mMode == kSelectFreeForm && mScene.mEditHooks != nullptr) {
        mScene.mEditHooks->FinishFreeFormSelection(*this);
    } else {
        FitToSelection();
    }
}

void NGWindowGL::RotateStep(int x, int y) {
    const int dx = x - mMouseX;
    const int dy = y - mMouseY;
    // Half a degree per pixel, held in radians: a horizontal drag of 180 pixels adds pi / 2 to
    // mRotation.y.
    mRotation.x -= dy * std::numbers::pi / 360.0;
    mRotation.y += dx * std::numbers::pi / 360.0;
    if (mScene.CanDraw()) {
        Render();
    }
}

void NGWindowGL::PanStep(int x, int y) {
    const double s = GetViewScale(mViewKind);
    // Dividing by the view scale turns pixels into lens units, so the picture keeps up with the
    // cursor at any zoom. At a scale of 12, 24 pixels to the right add 2 to mPan.x. Window y runs
    // downwards, hence the minus for y.
    mPan.x += (x - mMouseX) / s;
    mPan.y -= (y - mMouseY) / s;
    if (mScene.CanDraw()) {
        Render();
    }
}

namespace {

// Keeps the zoom between minZoom and the window height in pixels. With minZoom 0.5 and height 600,
// 0.2 becomes 0.5 and 700 becomes 600.
double ClampZoom(double zoom, double minZoom, int height) {
    if (zoom < minZoom) {
        return minZoom;
    }
    if (zoom > height) {
        return height;
    }
    return zoom;
}

}  // namespace

void NGWindowGL::ZoomStep(int x, int y) {
    (void)x;
    const double s = GetViewScale(mViewKind);
    // Dragging down raises mZoom, by an amount that grows with the current scale: 50 pixels at
    // scale 12 in a window 600 high add 50 * 12 / 3000 = 0.2.
    mZoom = ClampZoom(mZoom + (y - mMouseY) * s / (5.0 * mHeight), mMinZoom, mHeight);
    // Must follow the zoom change: it asks which point now lies under the press pixel, and the pan
    // is shifted by its distance in x and y from the point first pressed.
    NGPoint3D w = WindowToWorld(mViewKind, mPressX, mPressY);
    w.z = 0.0;
    mPan.x += mPressPoint.x - w.x;
    mPan.y += mPressPoint.y - w.y;
    mPan.z += mPressPoint.z - w.z;
    if (mScene.mLensMesh && mViewKind >= 0 && mViewKind <= 4) {
        mScene.mLensMesh->FitSlot(mViewKind, false, 0.0, mScene.mLens);
    }
    if (mScene.CanDraw()) {
        Render();
    }
}

void NGWindowGL::MouseWheel(int x, int y, int delta) {
    const double s = GetViewScale(mViewKind);
    // A delta of 120 at scale 12 and height 600 gives 120 * 12 / 12000 = 0.12.
    const double dz = delta * s / (20.0 * mHeight);
    // The point under the cursor is taken before and after the zoom, and the pan absorbs the
    // difference, so the wheel zooms about the cursor. The second reading uses the clamped zoom,
    // so the shift matches the zoom really reached.
    const NGPoint3D before = WindowToWorld(mViewKind, x, y);
    mZoom = ClampZoom(mZoom + dz, mMinZoom, mHeight);
    const NGPoint3D after = WindowToWorld(mViewKind, x, y);
    mPan.x += before.x - after.x;
    mPan.y += before.y - after.y;
    if (mScene.mLensMesh && mViewKind >= 0 && mViewKind <= 4) {
        mScene.mLensMesh->FitSlot(mViewKind, false, 0.0, mScene.mLens);
    }
    if (mScene.CanDraw()) {
        Render();
    }
}

void NGWindowGL::SetSliceAngleAt(int x, int y) {
    if (!mScene.mLensMesh) {
        return;
    }
    const double s = GetViewScale(mViewKind);
    // Pixel position of the view's origin: the window centre moved by the pan, with y reversed
    // because window y runs downwards.
    const double ox = mWidth / 2.0 + mPan.x * s;
    const double oy = mHeight / 2.0 - mPan.y * s;
    const double u = x - ox;
    const double v = y - oy;
    // To the right of the origin gives 0, straight above it pi / 2, straight below it -pi / 2 and
    // to the left -pi. The origin itself has no direction and is set to 0; the formula alone would
    // yield -pi / 2 there.
    mScene.mSliceAngle = (u == 0.0 && v == 0.0) ? 0.0 : std::atan2(u, v) - std::numbers::pi / 2.0;
    mScene.UpdateSlice();
}

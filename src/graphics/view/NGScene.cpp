// A scene of lens views: its GL objects, its redraw with the slow-drawing rule and its slice.

#include "src/graphics/view/NGScene.h"

#include <epoxy/gl.h>

#include "src/graphics/view/NGLensMeshWorker.h"
#include "src/graphics/view/NGWindowGL.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"

NGScene::NGScene()
    : mOwnResources(std::make_unique<NGViewResources>()), mResources(mOwnResources.get()) {}

NGScene::NGScene(NGViewResources& shared) : mResources(&shared) {}

// Defined here because the header only declares some types held by unique_ptr, and deleting them
// needs their full definitions.
NGScene::~NGScene() = default;

void NGScene::ReleaseSharedLists() {
    if (mWindows.empty() || !mWindows[0]->MakeCurrent()) {
        return;
    }
    for (uint32_t& name : mLensLists) {
        if (name != 0) {
            GLuint buffer = name;
            glDeleteBuffers(1, &buffer);
            // Zero marks the buffer as not uploaded and keeps a second call from deleting it
            // again.
            name = 0;
        }
    }
    if (mEditHooks != nullptr) {
        mEditHooks->ReleaseSharedObjects();
    }
    mWindows[0]->ReleaseCurrent();
}

void NGScene::ReleaseColorLists() {
    if (mWindows.empty() || !mWindows[0]->MakeCurrent()) {
        return;
    }
    mBlinkColors.fill(NGColor());
    ReleaseSharedLists();
    mWindows[0]->ReleaseCurrent();
}

bool NGScene::CanDraw() const {
    if (mRebuilding) {
        return mSlowDrawing;
    }
    // Outside a rebuild, only a blinking mesh on a fast machine holds drawing back.
    return !mLensMesh || !mLensMesh->mHasBlinkingColors || mSlowDrawing;
}

void NGScene::UpdateSlice() {
    if (!mLensMesh) {
        return;
    }
    mLensMesh->FindSectionCrossings(mEdgeIntersections, mEdgeIntersections2, mSliceAngle);
    // Marked before the redraw; the other view kinds keep their batches, since only the section
    // changed.
    mLensListDirty[2] = true;
    if (CanDraw()) {
        RedrawAll(true, false);
    }
}

void NGScene::RedrawAll(bool force, bool resetViews) {
    if (mWindows.empty()) {
        return;
    }
    bool busy = false;
    for (const NGWindowGL* w : mWindows) {
        busy = busy || w->mMouseDown;
    }
    if (busy && mSlowDrawing && !force) {
        return;
    }
    // Runs before the frame test below, so the blink colours advance even on calls that draw
    // nothing.
    if (!busy || !mSlowDrawing) {
        mWindows[0]->RefreshBlinkColors();
    }
    // While drawing is slow, unforced calls draw only at counters 0, 16, 32 and so on.
    if (!force && mSlowDrawing && (mFrameCounter & 15) != 0) {
        return;
    }
    const uint32_t t0 = GetMilliseconds();
    // A window's redraw may destroy none, but the list is copied so the loop never runs on a
    // changed vector.
    const std::vector<NGWindowGL*> windows = mWindows;
    for (NGWindowGL* w : windows) {
        if (resetViews && w->mViewKind != 0) {
            w->ResetView(true, false);
        } else {
            w->Render();
        }
    }
    // The time covers all windows together, so three views at 25 ms each (75 ms) count as slow.
    // The result governs the next call and CanDraw.
    mSlowDrawing = GetElapsedMilliseconds(t0) > 64;
}

// The lens view's windows: construction on a host in a scene, the nested context activation, the
// scene's buffers of the view kinds with their colours and blinking, the sibling lookup within
// the scene and the conversions between window pixels and lens coordinates.

#include "src/graphics/view/NGWindowGL.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "src/graphics/NGTessellation.h"

// Registers the window with its scene, sets the camera limits and start mode, then tries to ready
// the context. Members such as size, zoom, kind and mode are filled in before ResetView and the
// context step run.
NGWindowGL::NGWindowGL(NGScene& scene, NGViewSurface* surface, int viewKind, unsigned options,
                       double zoom, int backColor, int left, int top, int width, int height)
    : mScene(scene) {
    // A scene without windows has no GL buffers, because its last window released them. The names
    // therefore go back to 0 and all lists count as stale before the first window joins.
    if (mScene.mWindows.empty()) {
        mScene.mLensLists.fill(0);
        mScene.mLensListDirty.fill(true);
    }
    mScene.mWindows.push_back(this);
    // Moving the generation makes every sibling drop its cached lookup index, since the window
    // list has changed.
    ++mScene.mWindowsGeneration;
    // Paired with Detach in the destructor, which reports when the last user of the shared
    // programs has gone.
    mScene.Resources().Attach();
    mLeft = left;
    mTop = top;
    mWidth = width;
    mHeight = height;
    mBackColor = backColor;
    // A height of 682 with zoom 0 gives 682 / 341 = 2.0, a minimum zoom of 0.5 and a reset zoom of
    // 2.0.
    mZoom = zoom != 0.0 ? zoom : height / 341.0;
    mMinZoom = mZoom / 4.0;
    mDefaultZoom = mZoom;
    mSurface = surface;
    mViewKind = viewKind;
    mOptions = options | kAlwaysOn;
    switch (viewKind) {
        case 0:
            mMode = kRotate;
            break;
        case 1:
            mMode = kSelect;
            break;
        case 2:
        case 4:
            mMode = kMove;
            break;
        case 3:
            mMode = kSelectPoint;
            break;
        default:
            mMode = kRotate;
            break;
    }
    ResetView(false, false);
    // When the host cannot make its context current yet, mContextReady stays false and a later
    // InitContext call does the work.
    if (MakeCurrent()) {
        InitContext();
        ReleaseCurrent();
    }
}

void NGWindowGL::InitContext() {
    if (mContextReady) {
        return;
    }
    // Set before loading, so the work runs at most once per window, even when a program fails to
    // load.
    mContextReady = true;
    const std::string folder = GetProgramDirectory();
    NGViewResources& resources = mScene.Resources();
    resources.mShaderSimple.Load(folder, "Simple");
    resources.mShaderSimple2.Load(folder, "Simple2");
    resources.mShaderSimple.Link(0);
    resources.mShaderSimple2.Link(0);
    std::error_code ec;
    // An empty folder is ruled out first, because the bare file name would otherwise be looked up
    // in the working directory. The error code overload makes a failed lookup count as absent
    // instead of throwing.
    resources.mDebugMode =
        !folder.empty() && std::filesystem::exists(folder + "ActivateDebugMode.txt", ec);
    NGClipboard::sDebugMode = resources.mDebugMode;
}

NGViewCamera NGWindowGL::GetCamera() const {
    NGViewCamera camera;
    camera.mZoom = mZoom;
    camera.mZoomMin = mMinZoom;
    camera.mZoomReset = mDefaultZoom;
    camera.mRotation = mRotation;
    camera.mPan = mPan;
    camera.mCenter = mPivot;
    return camera;
}

NGWindowGL::~NGWindowGL() {
    std::vector<NGWindowGL*>& windows = mScene.mWindows;
    const auto it = std::find(windows.begin(), windows.end(), this);
    if (it != windows.end()) {
        // The scene's buffers go with its last window, the shared programs with the last window
        // of all scenes that draw with them.
        const bool lastOfScene = windows.size() == 1;
        // Detach has its own statement because it must run for every window; inside the condition
        // below, short-circuiting could skip it and leave the count too high.
        const bool lastOfResources = mScene.Resources().Detach();
        // Deleting GL objects needs a current context, so this happens while the surface is still
        // set.
        if ((lastOfScene || lastOfResources) && MakeCurrent()) {
            if (lastOfScene) {
                mScene.ReleaseColorLists();
            }
            if (lastOfResources) {
                mScene.Resources().mShaderSimple.Release();
                mScene.Resources().mShaderSimple2.Release();
            }
            ReleaseCurrent();
        }
        windows.erase(it);
        ++mScene.mWindowsGeneration;
    }
    // Activations still open are closed with one call, whatever the depth, because the host was
    // asked only once, at the step from 0 to 1.
    if (mCurrentDepth > 0 && mSurface != nullptr) {
        mSurface->DoneContextCurrent();
    }
    mSurface = nullptr;
    // Destroying any window discards the scene's meshes: the others show no lens until the
    // next rebuild.
    mScene.mLensMesh.reset();
    mScene.mToolMesh.reset();
    for (NGLensBatch& batch : mScene.mLensBatches) {
        batch.Clear();
    }
    // Stale marks force each kind to be built again once a new mesh exists; UpdateLensList does
    // nothing until then.
    mScene.mLensListDirty.fill(true);
}

// Only stores the size. The zoom and its limits keep the values derived from the height at
// construction.
void NGWindowGL::SetSize(int width, int height) {
    mWidth = width;
    mHeight = height;
}

// ---- Context ----

bool NGWindowGL::MakeCurrent() {
    if (mCurrentDepth < 1) {
        if (mSurface == nullptr || !mSurface->MakeContextCurrent()) {
            mCurrentDepth = 0;
            return false;
        }
        mCurrentDepth = 1;
        return true;
    }
    ++mCurrentDepth;
    return true;
}

bool NGWindowGL::ReleaseCurrent() {
    // A release without an open activation is refused, so the depth never goes below 0.
    if (mCurrentDepth <= 0) {
        return false;
    }
    --mCurrentDepth;
    if (mCurrentDepth == 0 && mSurface != nullptr) {
        mSurface->DoneContextCurrent();
    }
    return true;
}

std::string NGWindowGL::GetProgramDirectory() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) {
        return {};
    }
    // Linux names files in bytes, UTF-8 on our systems: taken as they are, nothing narrowed.
    std::string folder = program.parent_path().string();
    // Callers append file names directly, so /opt/app/bin becomes /opt/app/bin/. A program in the
    // root already has its slash.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// ---- Lists and colours ----

double NGWindowGL::GetViewScale(int viewKind) {
    if (!mScene.mLensMesh || viewKind < 0 || viewKind > 4) {
        return 12.0;
    }
    return mScene.mLensMesh->GetSlotScale(viewKind, mZoom, mHeight);
}

void NGWindowGL::UpdateLensList() {
    if (!mScene.mLensMesh || mViewKind < 0 || mViewKind > 4) {
        return;
    }
    const size_t k = static_cast<size_t>(mViewKind);
    // A missing buffer counts as stale too, so a first build made without a current context is
    // repeated on the next call.
    if (mScene.mLensListDirty[k] || mScene.mLensLists[k] == 0) {
        mScene.mLensListDirty[k] = false;
        BuildLensList(mViewKind);
    }
}

void NGWindowGL::BuildLensList(int viewKind) {
    if (!mScene.mLensMesh) {
        return;
    }
    switch (viewKind) {
        case 2:
            BuildSliceList(viewKind);
            break;
        case 3:
            if (mScene.mEditHooks != nullptr) {
                mScene.mEditHooks->BuildShapeList(*this);
            }
            // The hook fills this list itself, so the common upload below is skipped.
            return;
        case 4:
            return;
        default:
            BuildBodyList(viewKind);
            break;
    }
    UploadBatch(viewKind);
}

void NGWindowGL::BuildBodyList(int viewKind) {
    NGLensBatch& batch = mScene.mLensBatches[static_cast<size_t>(viewKind)];
    batch.BuildBody(*mScene.mLensMesh, viewKind, (mOptions & kOptionOpaque) != 0);
}

void NGWindowGL::BuildSliceList(int viewKind) {
    NGMatrix turn = NGMatrix::Identity();
    // Turning by the negative slice angle brings the slice plane into a fixed position for the
    // section.
    turn.RotateZ(-mScene.mSliceAngle);
    mScene.mLensMesh->FindSectionCrossings(mScene.mEdgeIntersections, mScene.mEdgeIntersections2,
                                           mScene.mSliceAngle);
    std::array<NGPoint3D, 3> box;
    std::vector<std::vector<NGPoint3D>> segments;
    mScene.mLensMesh->SectionByPlane(turn, box, segments);
    // The first slice window's camera: the section's far corner 16 pixels in from the right and
    // top edges.
    GetViewRotation(viewKind) = NGPoint3D(0.0, 0.0, 0.0);
    GetViewPivot(viewKind) = NGPoint3D(0.0, 0.0, 0.0);
    GetViewPan(viewKind) = NGPoint3D(0.0, 0.0, 0.0);
    const NGPoint3D corner = WindowToScene(viewKind, mWidth - 16, 16);
    // In a 400 by 300 window at scale 10 the target corner is (18.5, 13.4). A section corner with
    // x 5 and z 3 then gives a pan of (13.5, 10.4).
    GetViewPan(viewKind) = NGPoint3D(corner.x - box[1].x, corner.y - box[1].z, 0.0);
    mScene.mLensBatches[static_cast<size_t>(viewKind)].BuildSlice(segments,
                                                                  (mOptions & kOptionOpaque) != 0);
}

// The batch goes into the kind's buffer (made when missing) in the context current now; the
// blinking block gets the current blend first.
void NGWindowGL::UploadBatch(int viewKind) {
    NGLensBatch& batch = mScene.mLensBatches[static_cast<size_t>(viewKind)];
    batch.UpdateBlink(mScene.mFrameCounter, (mOptions & kOptionOpaque) != 0);
    if (batch.mHasBlinkingColors && mScene.mLensMesh) {
        mScene.mLensMesh->mHasBlinkingColors = true;
    }
    // Without an activation through MakeCurrent no GL call is made; the batch in memory is still
    // up to date.
    if (mCurrentDepth <= 0) {
        return;
    }
    // A reference, so that a newly made buffer name is stored in the scene for all its windows.
    uint32_t& name = mScene.mLensLists[static_cast<size_t>(viewKind)];
    if (name == 0) {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        name = buffer;
    }
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // Replaces the whole storage, so the batch may have grown or shrunk. The dynamic hint fits the
    // blinking block, which is rewritten between builds.
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch.mVertices.size() * sizeof(NGBatchVertex)),
                 batch.mVertices.empty() ? nullptr : batch.mVertices.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void NGWindowGL::DrawBatch(int viewKind, bool depthTest) {
    const NGLensBatch& batch = mScene.mLensBatches[static_cast<size_t>(viewKind)];
    const uint32_t name = mScene.mLensLists[static_cast<size_t>(viewKind)];
    if (name == 0 || batch.mDraws.empty()) {
        return;
    }
    // Must be bound before the pointer calls: with a buffer bound, GL reads their last argument as
    // a byte offset into it, not as an address.
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei stride = sizeof(NGBatchVertex);
    glVertexPointer(3, GL_FLOAT, stride,
                    reinterpret_cast<const void*>(offsetof(NGBatchVertex, mPosition)));
    glNormalPointer(GL_FLOAT, stride,
                    reinterpret_cast<const void*>(offsetof(NGBatchVertex, mNormal)));
    glColorPointer(4, GL_FLOAT, stride,
                   reinterpret_cast<const void*>(offsetof(NGBatchVertex, mColor)));
    for (const NGBatchDraw& d : batch.mDraws) {
        glShadeModel(d.mSmooth ? GL_SMOOTH : GL_FLAT);
        // A draw may force its depth test on or off; otherwise the caller's choice applies.
        const bool depth = d.mDepthTest == NGBatchDraw::kDepthAsIs
                               ? depthTest
                               : d.mDepthTest == NGBatchDraw::kDepthOn;
        depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthMask(d.mDepthWrite ? GL_TRUE : GL_FALSE);
        if (d.mLit) {
            glEnable(GL_LIGHTING);
            // Lets the vertex colours drive the material, which lighting would otherwise use in
            // their place.
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_LIGHTING);
            glDisable(GL_COLOR_MATERIAL);
        }
        if (d.mPolygonOffset) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Positive values push the filled faces slightly back in depth, so lines lying on them
            // are not lost to depth fighting.
            glPolygonOffset(1.0f, 2.0f);
        }
        glLineWidth(d.mLineWidth);
        glDrawArrays(d.mPrimitive == NGBatchDraw::kTriangles ? GL_TRIANGLES : GL_LINES, d.mFirst,
                     d.mCount);
        if (d.mPolygonOffset) {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    // Puts back the line width, shading, depth writes and lighting that later passes expect. The
    // depth test stays as the last draw set it.
    glLineWidth(1.0f);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glShadeModel(GL_SMOOTH);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
}

bool NGWindowGL::DrawLens() {
    if (!mScene.mLensMesh || mViewKind < 0 || mViewKind > 4) {
        return false;
    }
    const NGColor& base =
        NGMesh::TranslucentColors.size() > 8 ? NGMesh::TranslucentColors[8] : NGColor();
    glColor4d(base.mRed, base.mGreen, base.mBlue,
              (mOptions & kOptionOpaque) != 0 ? 1.0 : base.mAlpha);
    if (mScene.mLensLists[static_cast<size_t>(mViewKind)] == 0) {
        return false;
    }
    // The flat kinds are drawn without a depth test unless a draw asks for one, and false tells
    // the caller that no body depth is available.
    if (mViewKind != 0) {
        DrawBatch(mViewKind, false);
        return false;
    }
    // Leaves the framebuffer's alpha untouched while translucent faces are blended. The mask and
    // blending remain in force after the return.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    if ((mOptions & kOptionOpaque) != 0) {
        glDisable(GL_CULL_FACE);
        DrawBatch(0, true);
    } else {
        // Far faces first, then the near ones blended over them: each face fills once, and
        // the two passes together leave every face's depth, as one unculled pass would.
        glEnable(GL_CULL_FACE);
        // At this point the faces GL counts as front are the far ones. Swapping the two passes
        // would let the near faces fill the depth buffer first, and the far ones would then fail
        // the test and not show through.
        glCullFace(GL_BACK);
        DrawBatch(0, true);
        glCullFace(GL_FRONT);
        DrawBatch(0, true);
        glDisable(GL_CULL_FACE);
    }
    return true;
}

void NGWindowGL::RefreshBlinkColors() {
    if (!MakeCurrent()) {
        return;
    }
    const bool opaque = (mOptions & kOptionOpaque) != 0;
    if (!NGMesh::OpaqueColors.empty()) {
        mScene.mBlinkColors[0] =
            NGLensColors::BlinkColor(NGMesh::OpaqueColors, mScene.mFrameCounter, opaque);
        mScene.mBlinkColors[1] =
            NGLensColors::BlinkColor(NGMesh::TranslucentColors, mScene.mFrameCounter, false);
        mScene.mBlinkColors[2] =
            NGLensColors::BlinkColor(NGMesh::TranslucentColors, mScene.mFrameCounter, opaque);
        for (size_t k = 0; k < mScene.mLensBatches.size(); ++k) {
            NGLensBatch& batch = mScene.mLensBatches[k];
            // UpdateBlink comes first in the condition so that the vertices in memory change even
            // when the kind has no buffer yet.
            if (!batch.UpdateBlink(mScene.mFrameCounter, opaque) || mScene.mLensLists[k] == 0) {
                continue;
            }
            glBindBuffer(GL_ARRAY_BUFFER, mScene.mLensLists[k]);
            // Sends only the blinking vertices: with mBlinkFirst 100 and 6 slots, vertices 100 to
            // 105 are overwritten. The buffer must already hold the whole batch.
            glBufferSubData(
                GL_ARRAY_BUFFER,
                static_cast<GLintptr>(static_cast<size_t>(batch.mBlinkFirst) *
                                      sizeof(NGBatchVertex)),
                static_cast<GLsizeiptr>(batch.mBlinkSlots.size() * sizeof(NGBatchVertex)),
                batch.mVertices.data() + batch.mBlinkFirst);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
    // The counter belongs to the scene, so a call from any of its windows advances the blinking of
    // all. It moves on even with an empty colour table, but not when the context is unavailable.
    ++mScene.mFrameCounter;
    ReleaseCurrent();
}

// ---- Sibling lookup ----

NGWindowGL& NGWindowGL::LookupWindow(int kind) {
    // A hit does not check the window's kind again, so it relies on the generation moving whenever
    // the list or a window's kind changes.
    if (kind == mLookupKind && mLookupIndex != -1 &&
        mLookupGeneration == mScene.mWindowsGeneration &&
        static_cast<size_t>(mLookupIndex) < mScene.mWindows.size()) {
        return *mScene.mWindows[static_cast<size_t>(mLookupIndex)];
    }
    mLookupGeneration = mScene.mWindowsGeneration;
    for (size_t i = 0; i < mScene.mWindows.size(); ++i) {
        // When several windows show the same kind, the one that joined the scene first wins.
        if (mScene.mWindows[i]->mViewKind == kind) {
            mLookupKind = kind;
            mLookupIndex = static_cast<int>(i);
            return *mScene.mWindows[i];
        }
    }
    // Kind 5 and index -1 mark an empty cache, so a failed search is repeated on the next call.
    // Returning this window keeps the getters' references valid, but writes through them then
    // change this window's own camera.
    mLookupKind = 5;
    mLookupIndex = -1;
    return *this;
}

// Like the three getters below, hands out a writable reference into the found window, valid only
// as long as that window lives.
double& NGWindowGL::GetViewZoom(int kind) {
    return LookupWindow(kind).mZoom;
}

NGPoint3D& NGWindowGL::GetViewRotation(int kind) {
    return LookupWindow(kind).mRotation;
}

NGPoint3D& NGWindowGL::GetViewPivot(int kind) {
    return LookupWindow(kind).mPivot;
}

NGPoint3D& NGWindowGL::GetViewPan(int kind) {
    return LookupWindow(kind).mPan;
}

// ---- Coordinates ----

NGPoint3D NGWindowGL::WindowToWorld(int kind, int wx, int wy) {
    const double s = GetViewScale(kind);
    const NGPoint3D& pan = GetViewPan(kind);
    return NGPoint3D((mWidth / 2.0 - wx - 1) / s + pan.x, (wy - mHeight / 2.0) / s + pan.y, 0.0);
}

NGPoint3D NGWindowGL::WindowToScene(int kind, int wx, int wy) {
    // Negating both axes makes x grow to the right and y upwards.
    NGPoint3D p = -WindowToWorld(kind, wx, wy);
    p.z = 0.0;
    // The comparison is exact, so it holds only for a rotation set to this very constant. The
    // shift is the middle of the slot's z range: 2 to 10 adds 6.
    if (mRotation.y == std::numbers::pi / 2.0 && mScene.mLensMesh && kind >= 0 && kind <= 4) {
        p.x += (mScene.mLensMesh->GetSlotMin(kind).z + mScene.mLensMesh->GetSlotMax(kind).z) / 2.0;
    }
    return p;
}

NGPoint3D NGWindowGL::WorldToWindow(int kind, double x, double y, double z) {
    const double s = GetViewScale(kind);
    const NGPoint3D& pan = GetViewPan(kind);
    const double px = (x + pan.x) * s + mWidth / 2.0;
    const double py = (y + pan.y) * s + mHeight / 2.0;
    // At 400 by 300, scale 10 and no pan, the point (2, 1.5) gives px 220 and py 165, hence pixel
    // (179, 165). A finite z has no influence and comes back as 0.
    return NGPoint3D(mWidth - std::trunc(px) - 1, std::trunc(py), 0.0 * z);
}

// Maps through the stored matrices and viewport, so the result matches the frame they were last
// set for. With a viewport of 0, 0, 400, 300 a clip position of (0.5, 0) lands at (300, 150). Rows
// follow GL's convention and count upwards, unlike mouse positions; depth runs from 0 to 1.
NGPoint3D NGWindowGL::ProjectToWindow(double x, double y, double z) const {
    const NGPoint3D eye = NGPoint3D(x, y, z).Transformed(mModelView);
    const NGPoint3D clip = eye.Transformed(mProjection);
    return NGPoint3D(mViewport[0] + (clip.x + 1.0) * mViewport[2] / 2.0,
                     mViewport[1] + (clip.y + 1.0) * mViewport[3] / 2.0, (clip.z + 1.0) / 2.0);
}

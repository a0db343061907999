#pragma once
// The lens view: one OpenGL view of the job's lens on a panel. A window keeps the camera of its
// view (zoom, rotation, pan, pivot, matrices), its view kind and interaction mode, and the state
// of the mouse interaction in progress. What the views of a screen show together belongs to their
// scene (NGScene): the lens mesh and the lens it was built from, the vertex batches of each view
// kind, the slice plane, the edit history; a window belongs to one scene and finds its siblings
// there.
//
// View kinds: 0 the 3-D view (shaded, lit, gradient background), 1 the front view, 2 the slice
// view (the section of the lens in the slice plane), 3 and 4 the 2-D edit views (their lists,
// picks and editing modes come through NGViewEditHooks). The job screen shows a front view that
// switches between kinds 1 and 0, and a slice view.
//
// The window draws with plain GL into a context its host owns (NGViewSurface): the host makes
// its context current on request, repaints synchronously when asked, and calls Paint from its
// paint handler with its context current; it forwards size, mouse, wheel and double click.
// Everything runs on the user-interface thread; nothing is locked (the host never calls two views
// at once).
//
// Window positions are pixels from the top left corner, y downwards; lens coordinates are mm
// with z along the lens axis from the front surface to the back; every lens vertex is drawn
// mirrored in x; angles are radians.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/graphics/NGClipboard.h"
#include "src/graphics/NGMachines.h"
#include "src/graphics/NGMesh.h"
#include "src/graphics/view/NGScene.h"

class NJob;
class NLens;
class NGWindowGL;

// The host of one window: a widget that owns the GL context.
class NGViewSurface {
public:
    virtual ~NGViewSurface() = default;
    // Makes the host's context current on this thread; false when it has none (yet).
    virtual bool MakeContextCurrent() = 0;
    virtual void DoneContextCurrent() = 0;
    // Repaints now: the host calls NGWindowGL::Paint before this returns.
    virtual void RepaintNow() = 0;
    // Repaints from the host's event loop (several asks, one frame); a host without one repaints
    // now.
    virtual void RepaintLater() { RepaintNow(); }
};

// What the editing views add to a window: the handlers of the editing modes (4-15), the point
// pick, the selection, the fit to it, and the passes drawn around the lens. Without hooks these
// do nothing. Called on the user-interface thread with the window's context current where a
// pass draws.
class NGViewEditHooks {
public:
    virtual ~NGViewEditHooks() = default;
    // A mode's handler at the event's position with its phase: 0 press, 1 drag or hover,
    // 2 release. Called before the window stores the position as the last one seen.
    virtual void OnModeHandler(NGWindowGL&, int /*mode*/, int /*x*/, int /*y*/, int /*phase*/) {}
    virtual void OnModeChanged(NGWindowGL&, int /*mode*/) {}
    virtual void PickPoints(NGWindowGL&, int /*x*/, int /*y*/, int /*pickMode*/, int /*width*/,
                            int /*height*/) {}
    virtual void FinishFreeFormSelection(NGWindowGL&) {}
    virtual void FitToSelection(NGWindowGL&) {}
    // The lens mesh was rebuilt from the job with its editable points asked for.
    virtual void RebuildEditablePoints() {}
    // The scene's GL objects are released (a context of its views is current): the hooks free
    // theirs.
    virtual void ReleaseSharedObjects() {}
    // The lens list of view kind 3.
    virtual void BuildShapeList(NGWindowGL&) {}
    // Passes of the frame: before the lens (grid, ring, reference image), after it (selection,
    // feedback, inspection passes).
    virtual void DrawBeforeLens(NGWindowGL&) {}
    virtual void DrawAfterLens(NGWindowGL&) {}
};

class NGWindowGL {
public:
    static constexpr unsigned kAlwaysOn = 0x17C0000;
    static constexpr unsigned kOptionSliceIndicator = 0x4;
    static constexpr unsigned kOptionOpaque = 0x40;
    static constexpr unsigned kOptionBorder = 0x8000;
    static constexpr unsigned kOptionShaderSimple = 0x1000000;

    enum Mode {
        kSelect = 0,
        kRotate = 1,
        kZoom = 2,
        kMove = 3,
        kMoveLens = 4,
        kRotateLens = 5,
        kResizeLens = 6,
        kSelectPoint = 7,
        kSelectByAngle = 8,
        kSelectRectangle = 9,
        kSelectFreeForm = 10,
        kInsertPoint = 11,
        kModifyEdge = 12,
        kSmoothSelection = 13,
        kCreateShelf = 14,
        kToolSimulation = 15,
    };

    // zoom 0 takes height / 341. The background colour is 0x00BBGGRR.
    NGWindowGL(NGScene& scene, NGViewSurface* surface, int viewKind, unsigned options, double zoom,
               int backColor, int left, int top, int width, int height);
    ~NGWindowGL();
    NGWindowGL(const NGWindowGL&) = delete;
    NGWindowGL& operator=(const NGWindowGL&) = delete;

    // The host's context is ready (current): installs the tessellation hooks, loads and links
    // the shader programs from the program folder and reads the debug switch file. Done by the
    // constructor when the context can be made current then, else by the host's first GL
    // initialisation.
    void InitContext();
    // The panel's new size in pixels.
    void SetSize(int width, int height);

    // ---- Context ----
    bool MakeCurrent();
    bool ReleaseCurrent();
    // The folder of the program file with a trailing '/', in UTF-8; empty when unknown.
    static std::string GetProgramDirectory();

    // ---- Lists and colours ----
    void UpdateLensList();
    void BuildLensList(int viewKind);
    // Draws the lens of the view's kind; true when the 3-D body's faces went into the depth
    // buffer with it.
    bool DrawLens();
    double GetViewScale(int viewKind);
    void RefreshBlinkColors();

    // ---- Frame rendering and view control ----
    // Repaints this view now (the host draws through Paint).
    void Render();
    // One frame, with the host's context current.
    void Paint();
    void ResetView(bool redraw, bool recordHistory);
    void FitToSelection();
    void SetViewKind(int kind, bool redraw);

    // ---- Interaction ----
    void SetModeByName(const std::string& name, bool redraw);
    void SetMode(int mode, bool redraw);
    void MouseDown(int button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    void MouseWheel(int x, int y, int delta);
    void DoubleClick();
    void RotateStep(int x, int y);
    void PanStep(int x, int y);
    void ZoomStep(int x, int y);
    void SetSliceAngleAt(int x, int y);

    // ---- Coordinates ----
    double& GetViewZoom(int kind);
    NGPoint3D& GetViewRotation(int kind);
    NGPoint3D& GetViewPivot(int kind);
    NGPoint3D& GetViewPan(int kind);
    NGPoint3D WindowToWorld(int kind, int wx, int wy);
    NGPoint3D WindowToScene(int kind, int wx, int wy);
    NGPoint3D WorldToWindow(int kind, double x, double y, double z);
    NGPoint3D ProjectToWindow(double x, double y, double z) const;

    // ---- Passes drawn here ----
    void DrawBackground();
    void DrawBorder();
    // lensDepthDrawn: the depth buffer holds the 3-D body's faces as the lens pass left them, so
    // the sheet's depth test needs no pass of its own.
    void DrawSliceIndicator(int viewKind, bool lensDepthDrawn = false);

    // The model-view matrix the frame uses (also for picks).
    NGMatrix BuildModelView() const;
    // The camera as the edit history records it.
    NGViewCamera GetCamera() const;

    // ---- Members ----
    NGPoint3D mGrabPoint;
    double mZoom = 1.0;
    double mMinZoom = 0.25;
    double mDefaultZoom = 1.0;
    NGPoint3D mRotation;
    NGPoint3D mPan;
    NGPoint3D mPivot;
    int mViewport[4] = {0, 0, 0, 0};
    NGMatrix mModelView = NGMatrix::Identity();
    NGMatrix mProjection = NGMatrix::Identity();
    int mLookupKind = 5;
    int mLookupIndex = -1;
    double mReferenceSize = 200.0;
    NGViewSurface* mSurface = nullptr;
    int mLeft = 0;
    int mTop = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mBackColor = 0;
    int mMoved = 0;
    bool mMouseDown = false;
    int mCurrentDepth = 0;
    int mMode = kRotate;
    int mResizeHandle = 0;
    int mViewKind = 0;
    unsigned mOptions = 0;
    bool mEditEdge = true;
    bool mEditShelf = true;
    bool mEditDrillFeatures = true;
    int mMouseX = 0;
    int mMouseY = 0;
    int mPressX = 0;
    int mPressY = 0;
    int mPressButton = 0;
    NGPoint3D mPressPoint;
    NGPoint3D mPressPan;
    NGPoint3D mToolRestPoint{-1.0, -1.0, -1.0};

    // The scene the window shows; it outlives the window.
    NGScene& Scene() const { return mScene; }

private:
    // The window of a kind for the sibling lookup (this when none shows it).
    NGWindowGL& LookupWindow(int kind);
    void BuildBodyList(int viewKind);
    void BuildSliceList(int viewKind);
    void UploadBatch(int viewKind);
    void DrawBatch(int viewKind, bool depthTest);
    void CallModeHandler(int x, int y, int phase);
    // The frame's GL state, camera and lights.
    void SetUpFrame();

    NGScene& mScene;
    uint64_t mLookupGeneration = 0;
    bool mContextReady = false;
};

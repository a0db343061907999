#pragma once
// What the lens views of one screen show together: a scene. It holds the job and the lens the
// views show, the lens mesh built from them, the vertex batches of each view kind with their
// buffers, the slice plane, the edit history all its views record into, the edger models whose
// toolboxes the tool simulation uses, the editing side installed for its views, and the list of
// its views. A screen owns one scene and hands it to each of its views; two scenes (the job
// screen's preview and an edit view, say) never see each other's lens, history or cameras.
//
// The GL objects that do not depend on what a scene shows (the shader programs of the 3-D view)
// live in NGViewResources, which the program owns once and hands to every scene: the panels'
// contexts share their objects (the program sets Qt::AA_ShareOpenGLContexts), so one build of
// the programs serves every view. A scene made without one keeps its own (tests, benchmarks).
//
// User-interface thread only; nothing here is locked (the host never calls two views at once),
// except the hand-over to the scene's mesh worker: a scene told to build on a worker meshes a
// copy of the lens there, and the finished mesh comes back to the user-interface thread through
// the host's post, where it is installed. Every view of a scene goes before the scene.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "src/graphics/NGClipboard.h"
#include "src/graphics/NGMachines.h"
#include "src/graphics/NGMesh.h"
#include "src/graphics/view/NGLensBatch.h"
#include "src/graphics/view/NGShaderProgram.h"

class NJob;
class NLens;
class NGViewEditHooks;
class NGWindowGL;
class NGLensMeshWorker;
class NGLensBuildCache;
struct NGLensMeshResult;

// The GL objects shared by the views of all scenes.
class NGViewResources {
public:
    NGViewResources() = default;
    NGViewResources(const NGViewResources&) = delete;
    NGViewResources& operator=(const NGViewResources&) = delete;

    // A view starts and stops drawing with these objects; Detach answers true for the last one,
    // which frees the programs (with its context current).
    void Attach() { ++mUsers; }
    bool Detach() { return mUsers > 0 && --mUsers == 0; }
    int Users() const { return mUsers; }

    NGShaderProgram mShaderSimple;
    NGShaderProgram mShaderSimple2;
    // The program folder holds the debug switch file (read with the programs).
    bool mDebugMode = false;

private:
    int mUsers = 0;
};

class NGScene {
public:
    // A scene with GL objects of its own.
    NGScene();
    // A scene whose views draw with the program's shared objects; they outlive the scene.
    explicit NGScene(NGViewResources& shared);
    ~NGScene();
    NGScene(const NGScene&) = delete;
    NGScene& operator=(const NGScene&) = delete;

    NGViewResources& Resources() const { return *mResources; }

    // Meshes the job's active finished lens and installs the mesh for the scene's views; false
    // (the old mesh kept) without a job, active eye or lens, or when the build fails. A mesh
    // still building on the worker is superseded by this one.
    bool RebuildLensMesh(NJob* job, bool applyCutterDefaults, bool rebuildEditablePoints);

    // Runs a function on the user-interface thread later (from the host's event loop); called
    // from the worker.
    using ViewThreadPost = std::function<void(std::function<void()>)>;
    // From now on RequestLensMesh meshes on a worker of the scene and hands the finished mesh
    // back through post. Without it RequestLensMesh builds at once, as RebuildLensMesh does.
    void BuildOnWorker(ViewThreadPost post);
    // Asks for the mesh of the job's active finished lens. The lens is copied here (the job
    // stays the caller's) and meshed on the worker; the views keep showing the last finished
    // mesh until the new one is installed. A newer request (or a RebuildLensMesh) supersedes one
    // still building: its mesh is never installed, and only the newest request waiting is built
    // next. False (nothing asked) without a job, active eye or lens.
    bool RequestLensMesh(NJob* job);
    // Whether a requested mesh is not installed yet.
    bool IsMeshPending() const { return mInstalledRequest != mRequested; }
    // Called on the user-interface thread when the newest requested mesh was installed (true)
    // or could not be built (false, the old mesh kept).
    std::function<void(bool built)> mOnMeshFinished;
    // A mesh built elsewhere (its normals are computed here), or none: installed as a finished
    // request's mesh is. The first mesh takes the transform; a later one keeps the old one's.
    void InstallLensMesh(std::unique_ptr<NGMesh> mesh, const NGMatrix& transform);
    // Redraws the scene's views by the slow-drawing rule (forced: all of them now); resetting
    // resets every view but the 3-D one.
    void RedrawAll(bool force, bool resetViews);
    // Whether a view may draw now (not while the mesh is rebuilt or blinks on a fast machine).
    bool CanDraw() const;
    // The slice of the mesh in the slice plane again, and a redraw.
    void UpdateSlice();
    // Frees the scene's buffers (and the editing side's GL objects) in its first view's context.
    void ReleaseSharedLists();
    void ReleaseColorLists();

    // The scene's views, in the order they were made.
    std::vector<NGWindowGL*> mWindows;
    // Counts view creations and destructions; a sibling lookup's cache is valid only for the
    // count it was made at.
    uint64_t mWindowsGeneration = 0;
    std::vector<SectionCrossing> mEdgeIntersections;
    std::vector<SectionCrossing> mEdgeIntersections2;
    std::unique_ptr<NGMesh> mLensMesh;
    std::unique_ptr<NGMesh> mToolMesh;
    // The job's lens the mesh shows (edits act on it; not owned) and the job.
    NLens* mLens = nullptr;
    NJob* mJob = nullptr;
    // The view's own copy of the lens the current mesh was built from.
    std::unique_ptr<NLens> mShownLens;
    bool mSlowDrawing = true;
    bool mRebuilding = false;
    double mSliceAngle = 0.0;
    double mPointSize = 7.0;
    double mLineWidth = 3.0;
    int mFrameCounter = 0;
    // The editing side of the scene's views; none: the views only show.
    NGViewEditHooks* mEditHooks = nullptr;
    // The edit history the views record into (capacity 100), and the edger models whose
    // toolboxes the tool simulation uses.
    NGClipboard mHistory{100};
    NGMachines mMachines;
    // Per view kind: the batch on the CPU, its buffer (0 = not uploaded) and its dirty flag.
    std::array<NGLensBatch, 5> mLensBatches;
    std::array<uint32_t, 5> mLensLists = {0, 0, 0, 0, 0};
    std::array<bool, 5> mLensListDirty = {true, true, true, true, true};
    // The three blinking colours (lines, lens, faces) of the last refresh.
    std::array<NGColor, 3> mBlinkColors;

private:
    // Makes the copy of the job's lens the views show, with the view's adjustments; null
    // without a lens.
    std::unique_ptr<NLens> ShownLensOf(NJob* job, bool applyCutterDefaults, bool& withShelf);
    // Installs a mesh the worker finished, unless a newer request superseded it.
    void InstallFinished(NGLensMeshResult& result);
    // The one installation of a lens mesh with its normals (or of none): the transform of the
    // mesh it replaces (the given one for the first), the draw lists and section crossings anew.
    void TakeLensMesh(std::unique_ptr<NGMesh> mesh, const NGMatrix& transform);
    // Every view asks its host for a repaint from the event loop.
    void RepaintViewsLater();

    std::unique_ptr<NGViewResources> mOwnResources;
    NGViewResources* mResources;
    // The number of the newest mesh asked for, and of the last one installed or given up.
    uint64_t mRequested = 0;
    uint64_t mInstalledRequest = 0;
    // Lets the worker's posts find the scene while it lives (user-interface thread only).
    std::shared_ptr<NGScene*> mAlive;
    std::unique_ptr<NGLensMeshWorker> mWorker;
    // What the scene's own builds (RebuildLensMesh) leave for the next; the worker has its own.
    std::unique_ptr<NGLensBuildCache> mBuildCache;
};

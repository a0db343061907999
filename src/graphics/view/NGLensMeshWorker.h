#pragma once
// The thread a scene builds its lens meshes on. It holds at most one request waiting: a newer
// one takes the place of one not started yet, so a burst of requests builds the first and the
// last, never a queue of stale lenses. What it finishes goes to the scene's callback, on the
// worker's own thread. Each build starts from what the one before left in the worker's cache,
// so a change of the holes alone cuts only the holes.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "src/graphics/NGLensBuildCache.h"
#include "src/graphics/NGMesh.h"
#include "src/job/NLens.h"
#include "src/utils/core/NThread.h"

// A lens to mesh: the scene's copy with the view's adjustments made, the view kinds whose slots
// the mesh is fitted to, and the request's number.
struct NGLensMeshRequest {
    uint64_t mNumber = 0;
    std::unique_ptr<NLens> mLens;
    bool mWithShelf = false;
    std::vector<int> mViewKinds;
};

// What came of a request: the mesh with its normals and slots (null when it could not be
// built) and the lens it was built from.
struct NGLensMeshResult {
    uint64_t mNumber = 0;
    std::unique_ptr<NLens> mLens;
    std::unique_ptr<NGMesh> mMesh;
};

class NGLensMeshWorker : public NThread {
public:
    using Finished = std::function<void(NGLensMeshResult)>;

    explicit NGLensMeshWorker(Finished finished);
    // Stops the thread after the build in progress, if any; a request waiting is dropped.
    ~NGLensMeshWorker() override;

    // Takes the place of the request waiting, if any.
    void Submit(NGLensMeshRequest request);

    // Meshes a request as the worker does (also the scene's own, synchronous build); with a
    // cache, what the lens shares with the cache's last build is taken from it.
    static NGLensMeshResult Build(NGLensMeshRequest request, NGLensBuildCache* cache = nullptr);

protected:
    void Run() override;
    void Wake() override;

private:
    Finished mFinished;
    // The worker's builds, one after the other (its thread alone uses it).
    NGLensBuildCache mCache;
    // guards mWaiting
    std::mutex mLock;
    std::condition_variable mSignal;
    std::optional<NGLensMeshRequest> mWaiting;
};

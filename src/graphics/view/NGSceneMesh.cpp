// The lens mesh a scene's views show: built from the job's active finished lens, at once or on the
// scene's worker, and installed for every view of the scene. Showing never changes the job: the
// view's adjustments (cross curve, rule offsets, the rules rebuilt) are made on a private copy of
// the lens, which is what gets meshed (on the worker, the copy is all it touches).

#include <exception>

#include "src/graphics/view/NGLensMeshWorker.h"
#include "src/graphics/view/NGScene.h"
#include "src/graphics/view/NGWindowGL.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLocalBevel.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NXml.h"

namespace {

// A copy of a finished lens: its document element read into a new lens, then the members the
// element does not carry.
std::unique_ptr<NLens> CopyLens(const NLens& lens) {
    NUtils::NXmlDocument document;
    NUtils::NXmlElement element = document.CreateRoot("Finished");
    lens.WriteXml(element);
    auto copy = std::make_unique<NLens>();
    copy->SetZOffset(lens.GetZOffset());
    const NCutterBevelData& cutter = lens.GetCutterBevelData();
    copy->SetCutterBevelData(cutter.GetBevelHeight(), cutter.GetTotalWidth(),
                             cutter.GetFrontWidth(), cutter.GetBevelZPosition());
    copy->SetBevelOffset(lens.GetBevelOffset());
    copy->SetShelfOffset(lens.GetShelfOffset());
    copy->SetAutoBevelSettings(lens.GetAutoBevelMode(), lens.GetAutoBevelPercent(),
                               lens.GetAutoBevelLimit());
    copy->SetShelfPathDone(lens.IsShelfPathDone());
    copy->ReadXml(element);
    // Reading the element rebuilt the rules; the z offset and curves the probed data gave are
    // the lens's own again.
    copy->SetZOffset(lens.GetZOffset());
    return copy;
}

}  // namespace

std::unique_ptr<NLens> NGScene::ShownLensOf(NJob* job, bool applyCutterDefaults, bool& withShelf) {
    NEye* eye = job != nullptr ? job->GetActiveEye() : nullptr;
    NLens* lens = eye != nullptr ? eye->GetFinishedLens() : nullptr;
    if (lens == nullptr) {
        return nullptr;
    }
    mJob = job;
    mLens = lens;
    if (applyCutterDefaults) {
        // The commit of an edit gives the job's lens the cutter of its frame type.
        switch (job->GetFrameType()) {
            case -1:
            case 2:
                lens->SetCutterBevelData(0.0, 0.0, 0.0, 3.4028234663852886e38);
                break;
            case 3:
            case 4:
                lens->SetCutterBevelData(-0.5, 0.5, 0.25, 0.6);
                break;
            default:
                lens->SetCutterBevelData(0.5, 3.0, 1.5, 0.6);
                break;
        }
    }
    const int32_t tool = eye->GetShelvingTool();
    withShelf = tool >= 1 && tool <= 7;
    return CopyLens(*lens);
}

bool NGScene::RebuildLensMesh(NJob* job, bool applyCutterDefaults, bool rebuildEditablePoints) {
    mRebuilding = true;
    bool built = false;
    try {
        NGLensMeshRequest request;
        request.mLens = ShownLensOf(job, applyCutterDefaults, request.mWithShelf);
        if (request.mLens != nullptr) {
            // Whatever the worker still builds is older than this.
            request.mNumber = ++mRequested;
            for (NGWindowGL* w : mWindows) {
                request.mViewKinds.push_back(w->mViewKind);
            }
            if (mBuildCache == nullptr) {
                mBuildCache = std::make_unique<NGLensBuildCache>();
            }
            NGLensMeshResult result =
                NGLensMeshWorker::Build(std::move(request), mBuildCache.get());
            built = result.mMesh != nullptr;
            InstallFinished(result);
        }
    } catch (const std::exception& e) {
        NLog::Write("LensView", NLogCategory::Ui, 3, "The lens mesh could not be built: %s",
                    e.what());
        built = false;
    } catch (...) {
        built = false;
    }
    if (built && rebuildEditablePoints && mEditHooks != nullptr) {
        mEditHooks->RebuildEditablePoints();
    }
    mRebuilding = false;
    return built;
}

void NGScene::BuildOnWorker(ViewThreadPost post) {
    if (mWorker != nullptr || !post) {
        return;
    }
    mAlive = std::make_shared<NGScene*>(this);
    std::weak_ptr<NGScene*> alive = mAlive;
    mWorker = std::make_unique<NGLensMeshWorker>(
        [post = std::move(post), alive](NGLensMeshResult result) {
            auto finished = std::make_shared<NGLensMeshResult>(std::move(result));
            post([alive, finished] {
                // Run on the user-interface thread, where the scene is destroyed: it is either
                // alive for the whole call or gone before it.
                if (const std::shared_ptr<NGScene*> scene = alive.lock()) {
                    (*scene)->InstallFinished(*finished);
                }
            });
        });
    mWorker->Resume();
}

bool NGScene::RequestLensMesh(NJob* job) {
    if (mWorker == nullptr) {
        return RebuildLensMesh(job, false, false);
    }
    NGLensMeshRequest request;
    try {
        request.mLens = ShownLensOf(job, false, request.mWithShelf);
    } catch (const std::exception& e) {
        NLog::Write("LensView", NLogCategory::Ui, 3, "The lens could not be copied: %s", e.what());
        return false;
    }
    if (request.mLens == nullptr) {
        return false;
    }
    request.mNumber = ++mRequested;
    for (NGWindowGL* w : mWindows) {
        request.mViewKinds.push_back(w->mViewKind);
    }
    mWorker->Submit(std::move(request));
    return true;
}

void NGScene::InstallFinished(NGLensMeshResult& result) {
    if (result.mNumber != mRequested) {
        // Superseded while it was built: a newer mesh is on its way.
        return;
    }
    mInstalledRequest = result.mNumber;
    const bool built = result.mMesh != nullptr;
    if (built) {
        // The worker computed the normals.
        TakeLensMesh(std::move(result.mMesh), NGMatrix::Identity());
        mShownLens = std::move(result.mLens);
    }
    if (mOnMeshFinished) {
        mOnMeshFinished(built);
    }
    if (built) {
        RepaintViewsLater();
    }
}

void NGScene::RepaintViewsLater() {
    for (NGWindowGL* w : mWindows) {
        if (w->mSurface != nullptr) {
            w->mSurface->RepaintLater();
        }
    }
}

// ---- The worker ----

NGLensMeshWorker::NGLensMeshWorker(Finished finished)
    : NThread(0, "LensMeshWorker"), mFinished(std::move(finished)) {}

NGLensMeshWorker::~NGLensMeshWorker() {
    Terminate();
    // A build in progress always ends; the thread is never left behind.
    WaitForEnd();
}

void NGLensMeshWorker::Submit(NGLensMeshRequest request) {
    {
        const std::lock_guard<std::mutex> guard(mLock);
        mWaiting = std::move(request);
    }
    mSignal.notify_one();
}

void NGLensMeshWorker::Wake() {
    { const std::lock_guard<std::mutex> guard(mLock); }
    mSignal.notify_all();
}

void NGLensMeshWorker::Run() {
    for (;;) {
        NGLensMeshRequest request;
        {
            std::unique_lock<std::mutex> guard(mLock);
            mSignal.wait(guard, [this] { return IsStopRequested() || mWaiting.has_value(); });
            if (IsStopRequested()) {
                return;
            }
            request = std::move(*mWaiting);
            mWaiting.reset();
        }
        NGLensMeshResult result;
        result.mNumber = request.mNumber;
        try {
            result = Build(std::move(request), &mCache);
        } catch (const std::exception& e) {
            NLog::Write("LensView", NLogCategory::Ui, 3, "The lens mesh could not be built: %s",
                        e.what());
        } catch (...) {
            NLog::Write("LensView", NLogCategory::Ui, 3, "The lens mesh could not be built");
        }
        mFinished(std::move(result));
    }
}

NGLensMeshResult NGLensMeshWorker::Build(NGLensMeshRequest request, NGLensBuildCache* cache) {
    NGLensMeshResult result;
    result.mNumber = request.mNumber;
    NLens& shown = *request.mLens;
    NLensCurve* front = shown.GetFrontCurve();
    front->SetCrossCurve(front->GetBaseCurve());
    shown.SetBevelOffset(0.0);
    shown.SetShelfOffset(0.0);
    shown.RebuildBevelRule(false);
    shown.RebuildShelfRule();
    shown.GetEdgeProfile().Build(shown);
    auto mesh = std::make_unique<NGMesh>();
    if (!mesh->BuildLens(&shown, 20, request.mWithShelf, 0.0, nullptr, nullptr, cache)) {
        return result;
    }
    for (const int kind : request.mViewKinds) {
        if (kind >= 0 && kind <= 4) {
            mesh->FitSlot(kind, false, 0.0, &shown);
        }
    }
    // The mesh says itself whether its shelf cut succeeded.
    mesh->ComputeNormals(true, 30.0);
    result.mMesh = std::move(mesh);
    result.mLens = std::move(request.mLens);
    return result;
}

void NGScene::InstallLensMesh(std::unique_ptr<NGMesh> mesh, const NGMatrix& transform) {
    if (mesh) {
        mesh->ComputeNormals(true, 30.0);
    }
    TakeLensMesh(std::move(mesh), transform);
}

void NGScene::TakeLensMesh(std::unique_ptr<NGMesh> mesh, const NGMatrix& transform) {
    if (mesh) {
        mesh->mMatrix = mLensMesh ? mLensMesh->mMatrix : transform;
    }
    mLensMesh = std::move(mesh);
    for (NGLensBatch& batch : mLensBatches) {
        batch.Clear();
    }
    mLensListDirty.fill(true);
    if (mLensMesh) {
        mLensMesh->FindSectionCrossings(mEdgeIntersections, mEdgeIntersections2, mSliceAngle);
    } else {
        mEdgeIntersections.clear();
        mEdgeIntersections2.clear();
    }
}

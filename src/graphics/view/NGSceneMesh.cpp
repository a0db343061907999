// The lens mesh a scene's views show: built from the job's active finished lens and installed for
// every view of the scene. Showing never changes the job: the view's adjustments (cross curve, rule
// offsets, the rules rebuilt) are made on a private copy of the lens, which is what gets meshed.

#include <exception>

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

bool NGScene::RebuildLensMesh(NJob* job, bool applyCutterDefaults, bool rebuildEditablePoints) {
    mRebuilding = true;
    bool built = false;
    try {
        NEye* eye = job != nullptr ? job->GetActiveEye() : nullptr;
        NLens* lens = eye != nullptr ? eye->GetFinishedLens() : nullptr;
        if (lens != nullptr) {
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
            std::unique_ptr<NLens> shown = CopyLens(*lens);
            NLensCurve* front = shown->GetFrontCurve();
            front->SetCrossCurve(front->GetBaseCurve());
            shown->SetBevelOffset(0.0);
            shown->SetShelfOffset(0.0);
            shown->RebuildBevelRule(false);
            shown->RebuildShelfRule();
            shown->GetEdgeProfile().Build(*shown);
            const int32_t tool = eye->GetShelvingTool();
            const bool withShelf = tool >= 1 && tool <= 7;
            auto mesh = std::make_unique<NGMesh>();
            if (mesh->BuildLens(shown.get(), 20, withShelf, 0.0)) {
                for (NGWindowGL* w : mWindows) {
                    if (w->mViewKind >= 0 && w->mViewKind <= 4) {
                        mesh->FitSlot(w->mViewKind, false, 0.0, lens);
                    }
                }
                // The mesh says itself whether its shelf cut succeeded.
                InstallLensMesh(std::move(mesh), NGMatrix::Identity());
                mShownLens = std::move(shown);
                built = true;
            }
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

void NGScene::InstallLensMesh(std::unique_ptr<NGMesh> mesh, const NGMatrix& transform) {
    if (mesh) {
        mesh->mMatrix = mLensMesh ? mLensMesh->mMatrix : transform;
        mesh->ComputeNormals(true, 30.0);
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

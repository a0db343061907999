// Two scenes side by side, each with its own job, views and editor, drawing with one set of shared
// GL objects (no GL context here): a rebuild, an edit, the edit history, the slice plane, the
// cameras, the sibling lookup and the redraw of one never reach the other.

#include <gtest/gtest.h>

#include <numbers>

#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGTessellation.h"
#include "src/graphics/view/NGViewEditor.h"
#include "src/job/NEdge.h"

using lensviewtest::BoxMesh;
using lensviewtest::FakeSurface;

namespace {

// One screen's side: a scene over the shared objects, its job, its editor and two views (a
// front or slice view, and an edit view of kind 3 as the editor tests set it up: 10 pixels per
// mm, centred).
struct Side {
    Side(NGViewResources& shared, int firstKind, std::unique_ptr<NJob> shownJob)
        : scene(shared), job(std::move(shownJob)), editor(scene) {
        scene.mEditHooks = &editor;
        first = std::make_unique<NGWindowGL>(scene, &firstSurface, firstKind, 0, 1.0, 0, 0, 0, 400,
                                             300);
        edit = std::make_unique<NGWindowGL>(scene, &editSurface, 3, 0, 1.0, 0, 0, 0, 600, 600);
        firstSurface.mCanMakeCurrent = true;
        editSurface.mCanMakeCurrent = true;
    }
    ~Side() {
        first.reset();
        edit.reset();
        scene.mEditHooks = nullptr;
    }
    // The scene shows its job's lens on the box mesh, the edit view as the editor tests have it.
    void ShowOnBoxMesh() {
        scene.mJob = job.get();
        scene.mLens = Lens();
        scene.InstallLensMesh(BoxMesh(), NGMatrix::Identity());
        edit->mZoom = 1.0;
        edit->mPan = NGPoint3D(0.0, 0.0, 0.0);
        edit->mRotation = NGPoint3D(0.0, std::numbers::pi, 0.0);
        editor.RebuildEditablePoints();
    }
    NLens* Lens() const { return job->GetActiveEye()->GetFinishedLens(); }
    NGPoint3D EdgePoint(uint32_t i) const {
        const NPoint2D* p = Lens()->GetEdge()->GetShape()->GetPoint(i);
        return NGPoint3D(p->GetX(), p->GetY(), 0.0);
    }

    NGScene scene;
    std::unique_ptr<NJob> job;
    NGViewEditor editor;
    FakeSurface firstSurface;
    FakeSurface editSurface;
    std::unique_ptr<NGWindowGL> first;
    std::unique_ptr<NGWindowGL> edit;
};

class TwoScenesTest : public ::testing::Test {
protected:
    NGViewResources mShared;
    // The job screen's preview (front view, round lens) and an edit screen (slice view,
    // elliptic lens with a shelf and holes).
    Side mA{mShared, 1, lensviewtest::MakeJob(false)};
    Side mB{mShared, 2, lensviewtest::MakeJob(true, true)};
};

TEST_F(TwoScenesTest, EachSceneHoldsItsOwnViewsAndSharesTheObjects) {
    EXPECT_EQ(&mA.scene.Resources(), &mShared);
    EXPECT_EQ(&mB.scene.Resources(), &mShared);
    EXPECT_EQ(mShared.Users(), 4) << "every view of both scenes draws with the shared programs";
    ASSERT_EQ(mA.scene.mWindows.size(), 2u);
    EXPECT_EQ(mA.scene.mWindows[0], mA.first.get());
    EXPECT_EQ(&mA.first->Scene(), &mA.scene);
    EXPECT_EQ(&mB.edit->Scene(), &mB.scene);
    // The sibling lookup stays in the scene: scene A has no slice view, B's is not A's.
    EXPECT_EQ(&mA.first->GetViewPan(2), &mA.first->mPan);
    EXPECT_EQ(&mA.edit->GetViewPan(2), &mA.edit->mPan);
    EXPECT_EQ(&mB.edit->GetViewPan(2), &mB.first->mPan);
    EXPECT_EQ(&mB.first->GetViewZoom(1), &mB.first->mZoom);
    mA.first.reset();
    mA.edit.reset();
    EXPECT_EQ(mShared.Users(), 2) << "the other scene's views still draw with them";
    EXPECT_EQ(mB.scene.mWindows.size(), 2u);

    NGScene own;
    EXPECT_NE(&own.Resources(), &mShared) << "a scene made without shared objects has its own";
}

TEST_F(TwoScenesTest, ARebuildShowsItsJobInItsOwnSceneOnly) {
    ASSERT_TRUE(mA.scene.RebuildLensMesh(mA.job.get(), false, false));
    EXPECT_EQ(mA.scene.mJob, mA.job.get());
    EXPECT_EQ(mA.scene.mLens, mA.Lens());
    ASSERT_TRUE(mA.scene.mLensMesh);
    EXPECT_FALSE(mB.scene.mLensMesh) << "the other scene shows nothing yet";
    EXPECT_EQ(mB.scene.mJob, nullptr);
    EXPECT_EQ(mB.scene.mLens, nullptr);

    const NGMesh* meshA = mA.scene.mLensMesh.get();
    ASSERT_TRUE(mB.scene.RebuildLensMesh(mB.job.get(), false, false));
    EXPECT_EQ(mA.scene.mLensMesh.get(), meshA);
    EXPECT_EQ(mA.scene.mJob, mA.job.get());
    EXPECT_EQ(mB.scene.mLens, mB.Lens());
    EXPECT_TRUE(mB.scene.mLensMesh->mHasShelfCut);
    EXPECT_FALSE(mA.scene.mLensMesh->mHasShelfCut) << "each mesh is its own job's lens";

    // Closing a view empties its own scene until the next rebuild, never the other.
    const NGMesh* meshB = mB.scene.mLensMesh.get();
    mA.first.reset();
    EXPECT_FALSE(mA.scene.mLensMesh);
    EXPECT_EQ(mB.scene.mLensMesh.get(), meshB);
}

TEST_F(TwoScenesTest, AnEditAndItsHistoryStayInTheirScene) {
    mA.ShowOnBoxMesh();
    mB.ShowOnBoxMesh();
    const NGPoint3D a0 = mA.EdgePoint(0);
    const NGPoint3D b0 = mB.EdgePoint(0);
    NGWindowGL& view = *mA.edit;
    view.SetMode(NGWindowGL::kMoveLens, false);
    view.MouseDown(0, 300, 300);
    view.MouseMove(310, 300);
    view.MouseMove(320, 290);
    view.MouseUp(320, 290);
    EXPECT_NEAR(mA.EdgePoint(0).x, a0.x + 2.0, 1e-9) << "20 pixels at 10 per mm";
    EXPECT_NEAR(mA.EdgePoint(0).y, a0.y + 1.0, 1e-9);
    double a = 0, x = 0, y = 0;
    ASSERT_TRUE(mA.scene.mHistory.GetAfterLensValues(a, x, y));
    EXPECT_NEAR(x, 2.0, 1e-12);
    EXPECT_EQ(mB.EdgePoint(0), b0) << "the other scene's lens is not edited";
    EXPECT_EQ(mB.scene.mHistory.AfterCount(), 0) << "nor does its history record the edit";
    EXPECT_EQ(mB.scene.mHistory.BeforeCount(), 0);
    EXPECT_EQ(mB.editor.mSelectedPoints.Count(), 0);

    // A selection in B's edit view is B's alone.
    mB.editor.SelectAllPoints(*mB.edit, true, false, true, false, false);
    EXPECT_GT(mB.editor.mSelectedPoints.Count(), 0);
    EXPECT_EQ(mA.editor.mSelectedPoints.Count(), 0);
    EXPECT_EQ(mB.scene.mHistory.AfterCount(), 1);
}

TEST_F(TwoScenesTest, TheSlicePlaneCamerasAndRedrawsStayInTheirScene) {
    mA.scene.InstallLensMesh(BoxMesh(), NGMatrix::Identity());
    mB.scene.InstallLensMesh(BoxMesh(), NGMatrix::Identity());
    mB.scene.mSliceAngle = 0.25;
    // A slice drag in A's front view (a quarter turn up from the centre).
    NGWindowGL& front = *mA.first;
    front.mPan = NGPoint3D(0.0, 0.0, 0.0);
    front.MouseDown(0, 200, 150);
    front.MouseMove(201, 50);
    front.MouseUp(200, 50);
    EXPECT_NEAR(mA.scene.mSliceAngle, std::numbers::pi / 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(mB.scene.mSliceAngle, 0.25);

    // Resetting A's views leaves B's cameras where they are.
    mB.first->mZoom = 3.0;
    mB.edit->mPan = NGPoint3D(1.0, 2.0, 0.0);
    mA.scene.RedrawAll(true, true);
    EXPECT_DOUBLE_EQ(mB.first->mZoom, 3.0);
    EXPECT_EQ(mB.edit->mPan, NGPoint3D(1.0, 2.0, 0.0));

    // A forced redraw of one scene draws its own views, and advances its own blinking only.
    const int repaintsB = mB.firstSurface.mRepaints + mB.editSurface.mRepaints;
    const int framesB = mB.scene.mFrameCounter;
    const int repaintsA = mA.firstSurface.mRepaints;
    mA.scene.RedrawAll(true, false);
    EXPECT_EQ(mA.firstSurface.mRepaints, repaintsA + 1);
    EXPECT_EQ(mB.firstSurface.mRepaints + mB.editSurface.mRepaints, repaintsB);
    EXPECT_EQ(mB.scene.mFrameCounter, framesB);
    // A drag in B's view holds back B's slow redraw only.
    mB.first->mMouseDown = true;
    mA.scene.mSlowDrawing = true;
    mB.scene.mSlowDrawing = true;
    mA.scene.RedrawAll(false, false);
    EXPECT_GT(mA.scene.mFrameCounter, 0) << "A's blinking advances while B's view is dragged";
    const int repaintsB2 = mB.firstSurface.mRepaints + mB.editSurface.mRepaints;
    mB.scene.RedrawAll(false, false);
    EXPECT_EQ(mB.firstSurface.mRepaints + mB.editSurface.mRepaints, repaintsB2);
    mB.first->mMouseDown = false;
}

}  // namespace

// A scene that meshes on its worker: a request returns at once and the views keep the last
// finished mesh until the new one is installed on their own thread; newer requests supersede
// older ones (no queue of stale builds, no stale mesh installed); a mesh built at once beats one
// still building; a scene that goes while its worker builds is never reached by the worker's
// post; a job changed between requests is shown as it is now, never as the worker's cache
// holds it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGTessellation.h"
#include "support/ProgramWait.h"
#include "support/SuiteEntries.h"

TARVO_TESTS_APART(WorkerScene);

using lensviewtest::FakeSurface;
using lensviewtest::MakeJob;

namespace {

// The user-interface thread's event loop as the test runs it: the worker posts, the test runs
// what was posted.
class PostedCalls {
public:
    NGScene::ViewThreadPost Poster() {
        return [this](std::function<void()> call) {
            const std::lock_guard<std::mutex> guard(mLock);
            mCalls.push_back(std::move(call));
            ++mPosted;
        };
    }
    int Posted() {
        const std::lock_guard<std::mutex> guard(mLock);
        return mPosted;
    }
    // Waits for the worker to have posted `count` calls in all.
    bool WaitForPosted(int count) {
        return testsupport::EventuallyWithin([&] { return Posted() >= count; }, 120000);
    }
    void RunAll() {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard<std::mutex> guard(mLock);
            calls.swap(mCalls);
        }
        for (auto& call : calls) {
            call();
        }
    }

private:
    std::mutex mLock;
    std::vector<std::function<void()>> mCalls;
    int mPosted = 0;
};

// The vertex count of a job's mesh built at once in a scene of its own.
size_t VerticesBuiltAtOnce(NJob& job) {
    NGScene scene;
    FakeSurface surface;
    NGWindowGL view(scene, &surface, 1, 0x8007, 0.9, 0, 0, 0, 400, 400);
    EXPECT_TRUE(scene.RebuildLensMesh(&job, false, false));
    return scene.mLensMesh ? scene.mLensMesh->mVertices.size() : 0;
}

// The vertices of a job's mesh built at once in a scene of its own.
std::vector<NGPoint3D> MeshBuiltAtOnce(NJob& job) {
    NGScene scene;
    FakeSurface surface;
    NGWindowGL view(scene, &surface, 1, 0x8007, 0.9, 0, 0, 0, 400, 400);
    EXPECT_TRUE(scene.RebuildLensMesh(&job, false, false));
    return scene.mLensMesh ? scene.mLensMesh->mVertices : std::vector<NGPoint3D>{};
}

struct WorkerScene : ::testing::Test {
    void SetUp() override {
        scene = std::make_unique<NGScene>();
        view = std::make_unique<NGWindowGL>(*scene, &surface, 1, 0x8007, 0.9, 0, 0, 0, 400, 400);
        scene->mOnMeshFinished = [this](bool built) { finished.push_back(built); };
    }
    void TearDown() override {
        view.reset();
        scene.reset();
    }
    PostedCalls posts;
    FakeSurface surface;
    std::unique_ptr<NGScene> scene;
    std::unique_ptr<NGWindowGL> view;
    std::vector<bool> finished;
};

TEST_F(WorkerScene, ARequestReturnsAtOnceAndTheLastMeshStaysUntilTheNewOneIsInstalled) {
    auto plain = MakeJob(false);
    auto shelf = MakeJob(true, true, 120);
    ASSERT_TRUE(scene->RebuildLensMesh(plain.get(), false, false));
    finished.clear();
    const NGMesh* shown = scene->mLensMesh.get();
    scene->BuildOnWorker(posts.Poster());

    ASSERT_TRUE(scene->RequestLensMesh(shelf.get()));
    // The job is the scene's at once; the mesh only when its post runs.
    EXPECT_EQ(scene->mJob, shelf.get());
    EXPECT_TRUE(scene->IsMeshPending());
    ASSERT_TRUE(posts.WaitForPosted(1));
    EXPECT_EQ(scene->mLensMesh.get(), shown);
    EXPECT_TRUE(finished.empty());
    const int repaints = surface.mRepaints;

    posts.RunAll();
    EXPECT_FALSE(scene->IsMeshPending());
    EXPECT_EQ(finished, std::vector<bool>{true});
    ASSERT_NE(scene->mLensMesh.get(), nullptr);
    EXPECT_NE(scene->mLensMesh.get(), shown);
    EXPECT_EQ(scene->mLensMesh->mVertices.size(), VerticesBuiltAtOnce(*shelf));
    EXPECT_GT(surface.mRepaints, repaints);
    // The job stays as it was: the worker meshed a copy.
    EXPECT_EQ(scene->mShownLens->GetEdge()->GetShape()->GetCount(), 120u);
    EXPECT_NE(scene->mShownLens.get(), shelf->GetActiveEye()->GetFinishedLens());
}

TEST_F(WorkerScene, ANewerRequestSupersedesOlderOnesAndOnlyTheNewestIsInstalled) {
    scene->BuildOnWorker(posts.Poster());
    std::vector<std::unique_ptr<NJob>> jobs;
    for (const int points : {80, 100, 140, 160, 200}) {
        jobs.push_back(MakeJob(true, true, points));
        ASSERT_TRUE(scene->RequestLensMesh(jobs.back().get()));
    }
    // One build may have started before the rest came; of the others only the newest is built.
    while (scene->IsMeshPending()) {
        ASSERT_TRUE(posts.WaitForPosted(posts.Posted() + 1) || !scene->IsMeshPending());
        posts.RunAll();
    }
    EXPECT_LE(posts.Posted(), 2);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(scene->mShownLens->GetEdge()->GetShape()->GetCount(), 200u);
    EXPECT_EQ(scene->mLensMesh->mVertices.size(), VerticesBuiltAtOnce(*jobs.back()));
}

TEST_F(WorkerScene, AMeshBuiltAtOnceBeatsTheOneStillBuildingOnTheWorker) {
    auto onWorker = MakeJob(true, true, 200);
    auto atOnce = MakeJob(false, false, 80);
    scene->BuildOnWorker(posts.Poster());
    ASSERT_TRUE(scene->RequestLensMesh(onWorker.get()));
    ASSERT_TRUE(scene->RebuildLensMesh(atOnce.get(), false, false));
    const NGMesh* shown = scene->mLensMesh.get();
    EXPECT_FALSE(scene->IsMeshPending());
    ASSERT_TRUE(posts.WaitForPosted(1));
    posts.RunAll();
    EXPECT_EQ(scene->mLensMesh.get(), shown);
    EXPECT_EQ(scene->mShownLens->GetEdge()->GetShape()->GetCount(), 80u);
}

TEST_F(WorkerScene, ASceneThatGoesWhileItsWorkerBuildsIsNeverReached) {
    auto plain = MakeJob(false);
    auto shelf = MakeJob(true, true, 200);
    scene->BuildOnWorker(posts.Poster());
    ASSERT_TRUE(scene->RequestLensMesh(plain.get()));
    ASSERT_TRUE(posts.WaitForPosted(1));
    ASSERT_TRUE(scene->RequestLensMesh(shelf.get()));
    // The scene waits for a build in progress as it goes; the posts of its worker then find no
    // scene.
    view.reset();
    scene.reset();
    posts.RunAll();
    EXPECT_TRUE(finished.empty());
}

TEST_F(WorkerScene, WithoutALensNothingIsAskedAndAFailedBuildKeepsTheMesh) {
    auto plain = MakeJob(false);
    ASSERT_TRUE(scene->RebuildLensMesh(plain.get(), false, false));
    finished.clear();
    const NGMesh* shown = scene->mLensMesh.get();
    scene->BuildOnWorker(posts.Poster());
    EXPECT_FALSE(scene->RequestLensMesh(nullptr));
    EXPECT_FALSE(scene->IsMeshPending());

    // A lens without a shape is asked for; its build fails on the worker.
    NJob empty;
    empty.SetActiveEye('R');
    ASSERT_TRUE(scene->RequestLensMesh(&empty));
    ASSERT_TRUE(posts.WaitForPosted(1));
    posts.RunAll();
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_FALSE(scene->IsMeshPending());
    EXPECT_EQ(scene->mLensMesh.get(), shown);
}

}  // namespace

// The worker builds each request from what the one before left; whatever changed in the job
// between two requests (a hole, the thickness), the mesh installed is the one a build of the job
// as it is now gives, and a request of the unchanged job gives the same mesh again.
TEST_F(WorkerScene, AJobChangedBetweenRequestsIsShownAsItIsNow) {
    scene->BuildOnWorker(posts.Poster());
    auto job = MakeJob(true, true, 100);
    NLens& lens = *job->GetActiveEye()->GetFinishedLens();
    const auto shown = [&] {
        EXPECT_TRUE(scene->RequestLensMesh(job.get()));
        while (scene->IsMeshPending()) {
            EXPECT_TRUE(posts.WaitForPosted(posts.Posted() + 1));
            posts.RunAll();
        }
        return scene->mLensMesh->mVertices;
    };
    const std::vector<NGPoint3D> first = shown();
    EXPECT_EQ(first, MeshBuiltAtOnce(*job));
    EXPECT_EQ(shown(), first);
    NDrillFeature* hole = lens.GetDrillFeature(0);
    hole->SetStartX(17.0);
    hole->SetEndX(17.0);
    const std::vector<NGPoint3D> moved = shown();
    EXPECT_NE(moved, first);
    EXPECT_EQ(moved, MeshBuiltAtOnce(*job));
    lens.SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    const std::vector<NGPoint3D> thinner = shown();
    EXPECT_NE(thinner, moved);
    EXPECT_EQ(thinner, MeshBuiltAtOnce(*job));
    EXPECT_EQ(finished, std::vector<bool>({true, true, true, true}));
}

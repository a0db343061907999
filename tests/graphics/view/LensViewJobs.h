#pragma once
// Jobs for the lens view's tests: the active eye's finished lens shaped like the lens fixtures
// (flat surfaces at z = 0.5 and 4, round or elliptic, flat edge or V bevel), optionally with an
// all-round shelf and four drill holes; a mesh of view boxes alone; and a host surface that
// answers without a GL context.

#include <functional>
#include <memory>

#include "graphics/GraphicsFixtures.h"
#include "src/graphics/view/NGWindowGL.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"

namespace lensviewtest {

// A full-rim plastic job, right eye active: a round lens with a V bevel; with shelf and holes
// its shelving tool is 1 (the shelf is cut), else 8 (none). The outline has the given number of
// points, or 80 (round) or 100 (elliptic) for 0.
inline std::unique_ptr<NJob> MakeJob(bool shelfAndHoles, bool elliptic = false,
                                     int outlinePoints = 0) {
    auto job = std::make_unique<NJob>();
    job->SetActiveEye('R');
    job->SetFrameType(NJob::kPlastic);
    NEye* eye = job->GetActiveEye();
    NLens& lens = *eye->GetFinishedLens();
    const int points = outlinePoints > 0 ? outlinePoints : (elliptic ? 100 : 80);
    graphicstest::ShapeFixtureLens(lens, points,
                                   elliptic ? graphicstest::Ellipse : graphicstest::Round25, 1.0,
                                   graphicstest::kBack - graphicstest::kFront);
    eye->SetShelvingTool(shelfAndHoles ? 1 : 8);
    if (shelfAndHoles) {
        graphicstest::AddShelf(lens, false);
        graphicstest::AddFourHoles(lens);
    }
    return job;
}

// A mesh with nothing but its view boxes: (60, 60, 60) in every slot, z from lowerZ to upperZ,
// so a view 600 pixels high at zoom 1 shows 10 pixels per mm.
inline std::unique_ptr<NGMesh> BoxMesh(double lowerZ = -30.0, double upperZ = 30.0) {
    auto mesh = std::make_unique<NGMesh>();
    for (size_t s = 0; s < 5; ++s) {
        mesh->mSlotMin[s] = NGPoint3D(-30.0, -30.0, lowerZ);
        mesh->mSlotMax[s] = NGPoint3D(30.0, 30.0, upperZ);
        mesh->mSlotSize[s] = NGPoint3D(60.0, 60.0, 60.0);
    }
    return mesh;
}

// A host that has no GL context until told it has one; counts what the view asks of it.
struct FakeSurface : NGViewSurface {
    bool mCanMakeCurrent = false;
    int mMakes = 0;
    int mDones = 0;
    int mRepaints = 0;
    std::function<void()> mOnRepaint;

    bool MakeContextCurrent() override {
        ++mMakes;
        return mCanMakeCurrent;
    }
    void DoneContextCurrent() override { ++mDones; }
    void RepaintNow() override {
        ++mRepaints;
        if (mOnRepaint) {
            mOnRepaint();
        }
    }
};

}  // namespace lensviewtest

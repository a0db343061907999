#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicsFixtures.h"
#include "src/graphics/NGBoolean3D.h"
#include "src/graphics/NGLensBuildCache.h"

namespace {

double Wider(double a) {
    return graphicstest::Ellipse(a) * 1.02;
}

// A shelved, bevelled lens of 60 points with its holes; each field one input a job change can
// touch.
struct Lens {
    double (*outline)(double) = graphicstest::Ellipse;
    double thickness = 3.5;
    double shelfDepth = 2.0;
    bool withShelf = true;
    int resolution = 20;
    std::vector<std::array<double, 3>> holes = {
        {18.0, 5.0, 1.5}, {18.0, -5.0, 1.5}, {-18.0, 5.0, 1.5}, {-18.0, -5.0, 1.5}};
};

std::unique_ptr<NLens> Make(const Lens& shape) {
    auto lens = std::make_unique<NLens>();
    graphicstest::ShapeFixtureLens(*lens, 60, shape.outline, 1.0, shape.thickness);
    graphicstest::AddShelf(*lens, false);
    lens->SetShelfPlacement(NShelfPosition::Fixed, shape.shelfDepth, NUtils::kUnsetReal, 1, 2.0);
    lens->GetEdgeProfile().Build(*lens);
    for (const auto& hole : shape.holes) {
        graphicstest::AddHole(*lens, hole[0], hole[1], hole[2]);
    }
    return lens;
}

struct Build {
    NGMesh mesh;
    NGBuildStages stages;
    std::vector<std::string> failed;
    bool built = false;
};

Build BuildWith(const Lens& shape, NGLensBuildCache& cache) {
    const auto lens = Make(shape);
    Build b;
    b.built = b.mesh.BuildLens(lens.get(), shape.resolution, shape.withShelf, 0.0, &b.failed,
                               &b.stages, &cache);
    return b;
}

void ExpectSameMesh(const NGMesh& a, const NGMesh& b) {
    ASSERT_EQ(a.mVertices.size(), b.mVertices.size());
    ASSERT_EQ(a.mFaces, b.mFaces);
    for (size_t i = 0; i < a.mVertices.size(); ++i) {
        const NGPoint3D& p = a.mVertices[i];
        const NGPoint3D& q = b.mVertices[i];
        ASSERT_TRUE(p == q && p.flags == q.flags && p.index == q.index) << "vertex " << i;
    }
    EXPECT_EQ(a.mHasShelfCut, b.mHasShelfCut);
    EXPECT_EQ(a.mPolylines.size(), b.mPolylines.size());
    EXPECT_EQ(a.mSkeleton.GetBones().size(), b.mSkeleton.GetBones().size());
}

// Builds of one lens changed step by step, each with the cache the build before left: each
// takes from the cache exactly the stages its change leaves alone, and gives the mesh a build of
// the same lens on an empty cache gives. A changed input always rebuilds what it feeds; an
// unchanged one is reused.
TEST(NGLensBuildCache, AChangedInputRebuildsWhatItFeedsAndNothingElse) {
    struct Change {
        const char* name;
        void (*change)(Lens&);
        bool body;
        bool solid;
        bool holes;
    };
    const Change steps[] = {
        {"nothing", [](Lens&) {}, true, true, true},
        {"a hole moved", [](Lens& l) { l.holes[1][0] = 17.0; }, true, true, false},
        {"a hole added",
         [](Lens& l) {
             l.holes.push_back({0.0, 10.0, 2.0});
         },
         true, true, false},
        {"a hole removed", [](Lens& l) { l.holes.erase(l.holes.begin()); }, true, true, false},
        {"a hole wider", [](Lens& l) { l.holes[0][2] = 2.0; }, true, true, false},
        {"the shelf deeper", [](Lens& l) { l.shelfDepth = 2.5; }, true, false, false},
        {"the lens thinner", [](Lens& l) { l.thickness = 3.0; }, false, false, false},
        {"the outline wider", [](Lens& l) { l.outline = Wider; }, false, false, false},
        {"the grid finer", [](Lens& l) { l.resolution = 30; }, false, false, false},
        {"no shelf", [](Lens& l) { l.withShelf = false; }, true, false, false},
        {"no holes", [](Lens& l) { l.holes.clear(); }, true, false, false},
        {"nothing, no cuts", [](Lens&) {}, true, false, true},
        {"no cuts, thinner", [](Lens& l) { l.thickness = 2.5; }, false, false, false},
    };
    Lens shape;
    NGLensBuildCache cache;
    const Build first = BuildWith(shape, cache);
    ASSERT_TRUE(first.built);
    EXPECT_FALSE(first.stages.mBodyReused || first.stages.mSolidReused ||
                 first.stages.mHolesReused);
    for (const Change& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(shape);
        const Build again = BuildWith(shape, cache);
        ASSERT_TRUE(again.built);
        EXPECT_EQ(again.stages.mBodyReused, step.body);
        EXPECT_EQ(again.stages.mSolidReused, step.solid);
        EXPECT_EQ(again.stages.mHolesReused, step.holes);
        EXPECT_TRUE(again.failed.empty()) << again.failed.front();
        NGLensBuildCache empty;
        const Build fresh = BuildWith(shape, empty);
        ASSERT_TRUE(fresh.built);
        ExpectSameMesh(again.mesh, fresh.mesh);
    }
}

// The lens as the cache builds it (the shelf cut on its own, the holes after it) is one closed
// solid, and a hole change on the cached solid keeps it so: the holes take exactly their
// prisms' volume out of the shelved lens.
TEST(NGLensBuildCache, HolesCutFromTheCachedShelvedLensLeaveItSolid) {
    NGLensBuildCache cache;
    Lens shape;
    shape.holes.clear();
    const Build shelved = BuildWith(shape, cache);
    ASSERT_TRUE(shelved.built);
    ASSERT_TRUE(shelved.mesh.mHasShelfCut);
    shape = Lens();
    const Build drilled = BuildWith(shape, cache);
    ASSERT_TRUE(drilled.built);
    EXPECT_TRUE(drilled.stages.mSolidReused);
    EXPECT_TRUE(drilled.failed.empty()) << drilled.failed.front();
    EXPECT_TRUE(drilled.mesh.mHasShelfCut);
    int border = -1;
    EXPECT_TRUE(graphicstest::IsClosed(drilled.mesh, &border)) << border;
    std::string why;
    EXPECT_TRUE(NGBoolean3D::IsSolid(drilled.mesh, &why)) << why;
    const double hole =
        graphicstest::PolygonArea(20, 0.75) * (graphicstest::kBack - graphicstest::kFront);
    EXPECT_NEAR(
        -graphicstest::SignedVolume(shelved.mesh) + graphicstest::SignedVolume(drilled.mesh),
        4.0 * hole, 1e-3);
}

// A cut that failed in the build the cache stands for is named again by a build that reuses it.
TEST(NGLensBuildCache, AReusedBuildNamesTheCutsThatFailed) {
    NGLensBuildCache cache;
    Lens shape;
    shape.holes.push_back({18.0, 5.0, 0.0});  // no diameter: its cut fails
    const Build first = BuildWith(shape, cache);
    ASSERT_TRUE(first.built);
    ASSERT_EQ(first.failed.size(), 1u);
    const Build again = BuildWith(shape, cache);
    ASSERT_TRUE(again.built);
    EXPECT_TRUE(again.stages.mHolesReused);
    EXPECT_EQ(again.failed, first.failed);
}

}  // namespace

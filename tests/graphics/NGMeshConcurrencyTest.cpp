#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/GraphicsFixtures.h"

namespace {

double WideEllipse(double a) {
    return graphicstest::Ellipse(a) * 1.05;
}

// Two different shelved lenses with holes: the full shelf and four holes on the elliptic
// outline, and a shelf segment with two larger holes on a wider one.
std::unique_ptr<NLens> ConcurrentLensA() {
    auto lens = graphicstest::MakeLens(60, graphicstest::Ellipse, 1.0);
    graphicstest::AddShelf(*lens, false);
    graphicstest::AddFourHoles(*lens);
    return lens;
}

std::unique_ptr<NLens> ConcurrentLensB() {
    auto lens = graphicstest::MakeLens(72, WideEllipse, 1.0);
    graphicstest::AddShelf(*lens, true, 2.5);
    graphicstest::AddHole(*lens, 15.0, 0.0, 2.5);
    graphicstest::AddHole(*lens, -15.0, 3.0, 2.0);
    return lens;
}

struct ConcurrentBuild {
    NGMesh mesh;
    std::vector<std::string> failed;
    bool built = false;
};

void BuildOne(std::unique_ptr<NLens> (*make)(), ConcurrentBuild& b) {
    const auto lens = make();
    b.built = b.mesh.BuildLens(lens.get(), 20, true, 0.0, &b.failed);
}

// The same faces and the same vertices, coordinate by coordinate to the bit.
bool SameMeshBits(const NGMesh& a, const NGMesh& b) {
    if (a.mFaces != b.mFaces || a.mVertices.size() != b.mVertices.size()) {
        return false;
    }
    for (size_t i = 0; i < a.mVertices.size(); ++i) {
        const NGPoint3D& p = a.mVertices[i];
        const NGPoint3D& q = b.mVertices[i];
        if (std::bit_cast<uint64_t>(p.x) != std::bit_cast<uint64_t>(q.x) ||
            std::bit_cast<uint64_t>(p.y) != std::bit_cast<uint64_t>(q.y) ||
            std::bit_cast<uint64_t>(p.z) != std::bit_cast<uint64_t>(q.z) || p.flags != q.flags ||
            p.index != q.index) {
            return false;
        }
    }
    return a.mHasShelfCut == b.mHasShelfCut;
}

// The lens view cuts on its scene's worker while the user-interface thread, or another scene's
// worker, cuts another lens: two solid booleans at once give each the mesh a build alone gives.
TEST(NGMeshConcurrency, TwoLensesCutAtOnceGiveTheMeshesOfBuildsAlone) {
    ConcurrentBuild aloneA;
    ConcurrentBuild aloneB;
    BuildOne(ConcurrentLensA, aloneA);
    BuildOne(ConcurrentLensB, aloneB);
    ASSERT_TRUE(aloneA.built) << ::testing::PrintToString(aloneA.failed);
    ASSERT_TRUE(aloneB.built) << ::testing::PrintToString(aloneB.failed);
    ASSERT_TRUE(aloneA.mesh.mHasShelfCut);
    ASSERT_TRUE(aloneB.mesh.mHasShelfCut);
    ASSERT_FALSE(SameMeshBits(aloneA.mesh, aloneB.mesh));

    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        ConcurrentBuild a;
        ConcurrentBuild b;
        std::thread other([&b] { BuildOne(ConcurrentLensB, b); });
        BuildOne(ConcurrentLensA, a);
        other.join();
        ASSERT_TRUE(a.built && b.built) << "round " << round;
        ASSERT_TRUE(SameMeshBits(a.mesh, aloneA.mesh)) << "round " << round;
        ASSERT_TRUE(SameMeshBits(b.mesh, aloneB.mesh)) << "round " << round;
    }
}

}  // namespace

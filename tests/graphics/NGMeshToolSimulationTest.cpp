#include <gtest/gtest.h>

#include <cmath>

#include "graphics/GraphicsFixtures.h"

namespace {

using graphicstest::kPi;

// The area of the mesh's triangles counted with their orientation (positive facing +z); every
// face must be a triangle.
double SignedAreaXY(const NGMesh& mesh) {
    double area = 0.0;
    size_t pos = 0;
    while (pos < mesh.mFaces.size()) {
        EXPECT_EQ(mesh.mFaces[pos], 3);
        const NGPoint3D& a = mesh.mVertices[static_cast<size_t>(mesh.mFaces[pos + 1])];
        const NGPoint3D& b = mesh.mVertices[static_cast<size_t>(mesh.mFaces[pos + 2])];
        const NGPoint3D& c = mesh.mVertices[static_cast<size_t>(mesh.mFaces[pos + 3])];
        area += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
        pos += 4;
    }
    return area;
}

void ExpectFlatFront(const NGMesh& mesh) {
    ASSERT_FALSE(mesh.mFaces.empty());
    for (const NGPoint3D& v : mesh.mVertices) {
        EXPECT_EQ(v.flags, NGPoint3D::kFront) << "every vertex blocks the tool disc";
        EXPECT_EQ(v.z, 0.0);
    }
    EXPECT_NEAR(SignedAreaXY(mesh), graphicstest::AreaXY(mesh), 1e-9) << "all faces look up";
}

// A shelf of the 40-point round lens: radius 20 at the indices in [from, to] of each run, none
// elsewhere.
void AddShelfRuns(NLens& lens, std::initializer_list<std::pair<int, int>> runs) {
    for (int i = 0; i < 40; ++i) {
        bool on = false;
        for (const auto& [from, to] : runs) {
            on = on || (i >= from && i <= to);
        }
        lens.GetShelf()->AddPoint(on ? 20.0 : 0.0, 10.0 * i);
    }
}

TEST(NGMeshToolSimulation, OutlineFillsTheLensShape) {
    auto lens = graphicstest::RoundFlatLens();
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildToolSimulationOutline(lens.get()));
    ExpectFlatFront(mesh);
    EXPECT_NEAR(SignedAreaXY(mesh), graphicstest::PolygonArea(40, 25.0), 1e-6);
    EXPECT_TRUE(mesh.CircleTouchesFront(NGPoint3D(26.0, 0.0, 0.0), 2.0));
    EXPECT_FALSE(mesh.CircleTouchesFront(NGPoint3D(28.0, 0.0, 0.0), 2.0));
    EXPECT_FALSE(mesh.BuildToolSimulationOutline(nullptr));
    EXPECT_TRUE(mesh.mFaces.empty());
}

TEST(NGMeshToolSimulation, ClosedShelfIsFilledDirectly) {
    auto lens = graphicstest::RoundFlatLens();
    AddShelfRuns(*lens, {{0, 39}});
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildToolSimulationShelf(lens.get()));
    ASSERT_EQ(mesh.mPolylines.size(), 1u);
    EXPECT_EQ(mesh.mPolylineRingSize, 1);
    EXPECT_EQ(mesh.mPolylines[0].size(), 40u);
    EXPECT_EQ(mesh.mPolylines[0][5].flags, 0x248u);
    EXPECT_EQ(mesh.mPolylines[0][5].index, 5);
    ExpectFlatFront(mesh);
    EXPECT_NEAR(SignedAreaXY(mesh), graphicstest::PolygonArea(40, 20.0), 1e-6);
}

TEST(NGMeshToolSimulation, ShelfSegmentsAreJoinedByArcs) {
    auto lens = graphicstest::RoundFlatLens();
    // Two segments and a run of three points at the end, which is dropped.
    AddShelfRuns(*lens, {{2, 9}, {22, 29}, {36, 38}});
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildToolSimulationShelf(lens.get()));
    ASSERT_EQ(mesh.mPolylines.size(), 2u);
    EXPECT_EQ(mesh.mPolylines[1].front().index, 22);
    ExpectFlatFront(mesh);
    double largest = 0.0;
    for (const NGPoint3D& v : mesh.mVertices) {
        largest = std::max(largest, v.LengthXY());
    }
    EXPECT_NEAR(largest, 60.0, 1e-9) << "the arcs run at radius 60";
    // Segment (20 mm, 18 to 81 degrees), arc at 60 mm to 198 degrees, segment to 261 degrees,
    // closing arc to 18 degrees: two 60 mm sectors of 117 degrees and two 20 mm polygons.
    const double sectors = 2.0 * 0.5 * 60.0 * 60.0 * (117.0 * kPi / 180.0);
    const double segments = 2.0 * 0.5 * 20.0 * 20.0 * 7.0 * std::sin(9.0 * kPi / 180.0);
    EXPECT_NEAR(SignedAreaXY(mesh), sectors + segments, 0.002 * sectors);

    // One segment after a gap: an open path (an empty strip behind it).
    auto single = graphicstest::RoundFlatLens();
    AddShelfRuns(*single, {{5, 20}});
    ASSERT_TRUE(mesh.BuildToolSimulationShelf(single.get()));
    ASSERT_EQ(mesh.mPolylines.size(), 2u);
    EXPECT_TRUE(mesh.mPolylines[1].empty());
    ExpectFlatFront(mesh);

    auto none = graphicstest::RoundFlatLens();
    AddShelfRuns(*none, {{36, 38}});
    EXPECT_FALSE(mesh.BuildToolSimulationShelf(none.get()));
    EXPECT_TRUE(mesh.mFaces.empty());
}

TEST(NGMeshToolSimulation, DrillHolesAreCutFromTheSquare) {
    auto lens = graphicstest::RoundFlatLens();
    graphicstest::AddHole(*lens, 12.0, 4.0, 1.5);
    graphicstest::AddHole(*lens, -12.0, 4.0, 2.0);
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildToolSimulationDrillHoles(lens.get()));
    ExpectFlatFront(mesh);
    const double holes = kPi * (0.75 * 0.75 + 1.0 * 1.0);
    EXPECT_NEAR(SignedAreaXY(mesh), 40000.0 - holes, 0.05 * holes);
    EXPECT_FALSE(mesh.CircleTouchesFront(NGPoint3D(12.0, 4.0, 0.0), 0.5)) << "inside a hole";
    EXPECT_TRUE(mesh.CircleTouchesFront(NGPoint3D(12.0, 4.0, 0.0), 0.8));
    EXPECT_TRUE(mesh.CircleTouchesFront(NGPoint3D(50.0, 50.0, 0.0), 0.1));

    // The disc inside a hole finds its free place there.
    NGPoint3D position(12.3, 4.0, 0.0);
    NGPoint3D target(13.0, 4.0, 0.0);
    ASSERT_TRUE(mesh.FindFreePosition(position, target, 0.5));
    EXPECT_FALSE(mesh.CircleTouchesFront(position, 0.5));
    EXPECT_NEAR(position.y, 4.0, 0.01);
    EXPECT_GT(position.x, 12.0);
}

}  // namespace

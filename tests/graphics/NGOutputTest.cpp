#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/GraphicsFixtures.h"
#include "src/graphics/NGImage.h"
#include "src/graphics/NGTessellation.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NGMeshObj, GoldenLinesOfATriangleAndItsMaterials) {
    NGMesh m;
    m.mVertices = {
        {1, 2, 3, 0x180, 0}, {0, 0, 0, 0x180, 1}, {1, 0, 0, 0x180, 2}, {0, 1, 0, 0x180, 3}};
    m.mFaces = {3, 0, 1, 2, 3, 1, 2, 3};
    std::string path = "My Lens.obj";
    ASSERT_TRUE(m.WriteObjFile(path, false, true));
    EXPECT_EQ(path, "My_Lens.obj");
    EXPECT_EQ(ReadAll("My_Lens.obj"),
              "mtllib My_Lens.mtl\n"
              "v 1.000000 -3.000000 -2.000000\n"
              "v -0.000000 0.000000 0.000000\n"
              "v 1.000000 0.000000 -0.000000\n"
              "v -0.000000 0.000000 -1.000000\n"
              "usemtl FrontLens\n"
              "f 1 2 3\n"
              "f 2 3 4\n");
    const std::string mtl = ReadAll("My_Lens.mtl");
    EXPECT_EQ(mtl.substr(0, mtl.find("newmtl Bevel")),
              "newmtl Rimless\nKa 0.200000 0.200000 0.200000\nKd 0.300000 0.500000 1.000000\n"
              "Ks 1.000000 1.000000 1.000000\nNs 100.000000\nd 0.200000\nTr 0.200000\n");
    // With the debug switch off nothing is written.
    std::string other = "Other.obj";
    m.WriteObj(other, false, true);
    EXPECT_FALSE(std::ifstream("Other.obj").good());
}

TEST(NGMeshObj, ShelfAndHolesLensReadsBackWithItsCounts) {
    auto lens = graphicstest::RoundFlatLens();
    graphicstest::AddShelf(*lens, false);
    graphicstest::AddFourHoles(*lens);
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, true, 0.0));
    std::string path = "Lens.obj";
    ASSERT_TRUE(mesh.WriteObjFile(path, false, true));
    std::ifstream in(path);
    size_t vertices = 0;
    size_t faces = 0;
    for (std::string line; std::getline(in, line);) {
        vertices += line.rfind("v ", 0) == 0;
        faces += line.rfind("f ", 0) == 0;
    }
    EXPECT_EQ(vertices, mesh.mVertices.size());
    EXPECT_EQ(faces, mesh.mFaces.size() / 4);

    // A general reader takes the file and its materials: every triangle, each under a material
    // of the view's table.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    size_t read = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* part = scene->mMeshes[m];
        read += part->mNumFaces;
        for (unsigned f = 0; f < part->mNumFaces; ++f) {
            EXPECT_EQ(part->mFaces[f].mNumIndices, 3u);
        }
        const std::string material = scene->mMaterials[part->mMaterialIndex]->GetName().C_Str();
        EXPECT_NE(std::find(std::begin(NGMesh::kMaterialNames), std::end(NGMesh::kMaterialNames),
                            material),
                  std::end(NGMesh::kMaterialNames))
            << material;
    }
    EXPECT_EQ(read, faces);
    EXPECT_GT(scene->mNumMeshes, 2u) << "front, back, edge, shelf and drill materials";
}

TEST(NGImage, MaskPictureAndPaddedBitmap) {
    const NGImage mask(8, 1, {0x01});
    EXPECT_EQ(mask.mPixels[0], 255);
    EXPECT_EQ(mask.mPixels[3], 0);
    NGImage wide(5, 2, {0xff, 0x03});
    ASSERT_TRUE(wide.WriteBmpFile("wide.bmp"));
    const std::string bmp = ReadAll("wide.bmp");
    ASSERT_EQ(bmp.size(), 54u + 32u);
    const auto u32 = [&bmp](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(u32(2), 54u + 32u) << "the file size counts the row padding";
    EXPECT_EQ(u32(34), 32u) << "the image size counts the row padding";
    EXPECT_FALSE(wide.WriteBmp("switched_off.bmp"));
}

TEST(NGTessellation, RepeatedPointsAreSpreadAndFillsLeaveNoGaps) {
    std::vector<NGPoint3D> contour = {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {4, 4, 1}, {0, 4, 1}};
    const NGMesh* fill = NGTessellation::TessellateContour(contour);
    EXPECT_EQ(contour[3].x, 2.0) << "one repeat moves halfway to the next point";
    EXPECT_EQ(contour[3].y, 4.0);
    EXPECT_NEAR(graphicstest::AreaXY(*fill), 16.0 - 0.0, 1e-9);
    for (const NGPoint3D& v : fill->mVertices) {
        EXPECT_EQ(v.z, 0.0);
    }
    std::vector<NGPoint3D> twice = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0},
                                    {2, 0, 0}, {6, 0, 0}, {6, 6, 0}};
    NGTessellation::TessellateContour(twice);
    EXPECT_EQ(twice[3].x, 3.0);
    EXPECT_EQ(twice[4].x, 4.0);
    // A hole is cut out whichever way it turns.
    NGMesh source;
    source.mVertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                        {4, 4, 0}, {6, 4, 0},  {6, 6, 0},   {4, 6, 0}};
    for (const bool reversed : {false, true}) {
        std::vector<int> hole = {4, 5, 6, 7};
        if (reversed) {
            std::reverse(hole.begin(), hole.end());
        }
        const NGMesh* r = NGTessellation::TessellateWithHoles({0, 1, 2, 3}, {hole}, &source);
        EXPECT_NEAR(graphicstest::AreaXY(*r), 96.0, 1e-9) << reversed;
    }
}

TEST(NGTriangulation, LoopsAndAnnuliKeepTheirPointsFirst) {
    NGMesh source;
    for (int i = 0; i < 8; ++i) {
        const double a = i * graphicstest::kPi / 4.0;
        source.mVertices.emplace_back(10 * std::cos(a), 10 * std::sin(a), 2.0);
    }
    for (int i = 0; i < 8; ++i) {
        const double a = i * graphicstest::kPi / 4.0;
        source.mVertices.emplace_back(3 * std::cos(a), 3 * std::sin(a), 2.0);
    }
    NGMesh ring;
    ASSERT_TRUE(ring.TriangulateAnnulus(source, {0, 1, 2, 3, 4, 5, 6, 7},
                                        {15, 14, 13, 12, 11, 10, 9, 8}, false));
    EXPECT_EQ(ring.mVertices.size(), 16u);
    EXPECT_NEAR(graphicstest::AreaXY(ring),
                graphicstest::PolygonArea(8, 10) - graphicstest::PolygonArea(8, 3), 1e-9);
    NGMesh refined;
    ASSERT_TRUE(refined.TriangulateLoop(source, {0, 1, 2, 3, 4, 5, 6, 7}, true));
    EXPECT_GE(refined.mVertices.size(), 16u) << "added points become vertices";
    EXPECT_NEAR(graphicstest::AreaXY(refined), graphicstest::PolygonArea(8, 10), 1e-9);
}

TEST(NGMeshSection, ALongMeridianCrossesAShortRimSegmentAtAnyAngle) {
    // The section's meridians run 5000 mm from the centre; a rim segment of a fine ring is a
    // fraction of a millimetre long. Its crossing must be found whatever the angle.
    const NGPoint3D origin(0.0, 0.0, 0.0);
    for (int step = 0; step < 64; ++step) {
        const double angle = step * 0.1;
        const NGPoint3D meridian(5000.0 * std::cos(angle), 5000.0 * std::sin(angle), 0.0);
        const NGPoint3D a(25.0 * std::cos(angle - 0.002), 25.0 * std::sin(angle - 0.002), 0.0);
        const NGPoint3D b(25.0 * std::cos(angle + 0.003), 25.0 * std::sin(angle + 0.003), 0.0);
        NGPoint3D at;
        ASSERT_TRUE(SegmentsCrossAt(at, a, b, origin, meridian)) << angle;
        EXPECT_NEAR(std::hypot(at.x, at.y), 25.0, 1e-3) << angle;
        EXPECT_NEAR((at.x * meridian.y - at.y * meridian.x) / 5000.0, 0.0, 1e-6)
            << angle << ": on the meridian";
    }
}

TEST(NGMeshSection, MeridiansCrossTheEdgeOfTheLens) {
    const auto lens = graphicstest::RoundFlatLens();
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
    for (const double angle : {0.0, 0.7, 2.0, 4.5}) {
        std::vector<SectionCrossing> first;
        std::vector<SectionCrossing> second;
        ASSERT_TRUE(mesh.FindSectionCrossings(first, second, angle)) << angle;
        ASSERT_FALSE(second.empty());
        EXPECT_NEAR(first.front().mPoint.Length(), 25.0, 0.2) << angle;
        EXPECT_NEAR(second.front().mPoint.Length(), 25.0, 0.2) << angle;
        for (const SectionCrossing& c : first) {
            EXPECT_GE(c.mRatio, 0.0);
            EXPECT_LE(c.mRatio, 1.0);
        }
    }
    NGMatrix turn;
    turn.SetRotationZ(-0.7);
    std::array<NGPoint3D, 3> box;
    std::vector<std::vector<NGPoint3D>> segments;
    mesh.SectionByPlane(turn, box, segments);
    ASSERT_FALSE(segments.empty());
    EXPECT_NEAR(box[1].x, 25.0, 0.2);
    EXPECT_NEAR(box[0].z, graphicstest::kFront, 1e-6);
    EXPECT_NEAR(box[1].z, graphicstest::kBack, 1e-6);
}

TEST(NGMeshPick, InsideWithMargin) {
    NGMesh square;
    square.mVertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    square.mFaces = {3, 0, 1, 2, 3, 0, 2, 3};
    EXPECT_FALSE(square.IsInsideWithMargin(NGPoint3D(5, 0.05, 0), 0.1));
    EXPECT_TRUE(square.IsInsideWithMargin(NGPoint3D(5, 0.2, 0), 0.1));
    EXPECT_TRUE(square.IsInsideWithMargin(NGPoint3D(5, 5, 0), 0.1)) << "on the inner diagonal";
    EXPECT_FALSE(square.IsInsideWithMargin(NGPoint3D(11, 5, 0), 0.1));
}

TEST(NGSkeleton, BonesFollowTheRingsAndBindTheBand) {
    const auto lens = graphicstest::RoundFlatLens();
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
    EXPECT_EQ(static_cast<int>(mesh.mSkeleton.GetBones().size()), mesh.mGridColumns);
    EXPECT_EQ(mesh.mRestVertices.size(), mesh.mVertices.size());
    // A bone at (10, 0, 0) without rotation is a translation; its axis point 8 mm along x.
    NGBone bone(NGPoint3D(10, 0, 0), NGPoint3D(0, 0, 0));
    NGPoint3D position;
    NGPoint3D axis;
    bone.GetAxis(position, axis);
    EXPECT_NEAR(axis.x, 18.0, 1e-12);
    NGBone turned(NGPoint3D(0, 0, 0), NGPoint3D(0, 0, graphicstest::kPi / 2));
    turned.GetAxis(position, axis);
    EXPECT_NEAR(axis.y, 8.0, 1e-12);
}

}  // namespace

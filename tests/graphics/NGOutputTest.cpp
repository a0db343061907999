/*
 * Checks what leaves the mesh code in a form others consume: OBJ, MTL and BMP files, fills and
 * triangulations, plane sections, margin picking, and the skeleton's bones, weights and frames.
 * The file tests write under relative names into the working directory and read the result back,
 * once as exact text and once through Assimp. The geometry tests build small shapes whose areas,
 * distances or crossings follow from simple arithmetic. The skeleton tests compare the bones'
 * stored weights with a slower reference computed here by trying each neighbouring pair of bones,
 * and the frames with the positions of the rings or bones they belong to.
 */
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

// Binary mode keeps line ends and bitmap bytes as they were written. A file that cannot be opened
// gives an empty string, so a missing output shows up as a failed comparison in the caller.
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
    // The face list is flat: a corner count, then that many vertex indices. Here two triangles,
    // (0, 1, 2) and (1, 2, 3).
    m.mFaces = {3, 0, 1, 2, 3, 1, 2, 3};
    // The path is an in-out argument: the writer replaces the space by an underscore and hands the
    // name really used back, so the file must be opened under the changed name.
    std::string path = "My Lens.obj";
    ASSERT_TRUE(m.WriteObjFile(path, false, true));
    EXPECT_EQ(path, "My_Lens.obj");
    // The text fixes the change of axes: (x, y, z) is written as (x, -z, -y), so (1, 2, 3) becomes
    // 1 -3 -2. Signs on zeros are part of the comparison. Face indices count from one, and a
    // single usemtl line serves both triangles because they share a material.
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
    // The comparison stops where the Bevel material starts, so this pins the first material block
    // and leaves the later ones free to change.
    EXPECT_EQ(mtl.substr(0, mtl.find("newmtl Bevel")),
              "newmtl Rimless\nKa 0.200000 0.200000 0.200000\nKd 0.300000 0.500000 1.000000\n"
              "Ks 1.000000 1.000000 1.000000\nNs 100.000000\nd 0.200000\nTr 0.200000\n");
    // With the debug switch off nothing is written.
    std::string other = "Other.obj";
    m.WriteObj(other, false, true);
    // Absence is tested by trying to open the file, so an Other.obj left in the working directory
    // by something else would fail this line.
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
        // rfind with position 0 is a prefix test, and its bool result adds 0 or 1. The space after
        // the letter keeps lines such as "vn" or "vt" out of the count.
        vertices += line.rfind("v ", 0) == 0;
        faces += line.rfind("f ", 0) == 0;
    }
    EXPECT_EQ(vertices, mesh.mVertices.size());
    // Dividing by 4 gives the number of faces because a triangle takes four entries, its count and
    // three corners. A face with more corners would break this sum.
    EXPECT_EQ(faces, mesh.mFaces.size() / 4);

    // A general reader takes the file and its materials: every triangle, each under a material
    // of the view's table.
    Assimp::Importer importer;
    // With no post-processing flags Assimp neither splits polygons nor drops faces on request, so
    // the counts below reflect the file. The scene belongs to the importer and must not outlive
    // it.
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    size_t read = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* part = scene->mMeshes[m];
        // The reader divides the model into parts by material, so the file's face count is
        // compared with the sum over the parts.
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
    // One bit stands for one pixel, lowest bit first: 0x01 lights the first pixel and leaves the
    // rest dark.
    const NGImage mask(8, 1, {0x01});
    EXPECT_EQ(mask.mPixels[0], 255);
    EXPECT_EQ(mask.mPixels[3], 0);
    NGImage wide(5, 2, {0xff, 0x03});
    ASSERT_TRUE(wide.WriteBmpFile("wide.bmp"));
    const std::string bmp = ReadAll("wide.bmp");
    // 54 bytes are the two bitmap headers, 14 and 40. A row of 5 pixels at 3 bytes takes 15 bytes
    // and is padded to 16, since bitmap rows end on a multiple of four; two rows make 32.
    ASSERT_EQ(bmp.size(), 54u + 32u);
    // Reads a little-endian 32-bit number. The cast to uint8_t has to come first: where char is
    // signed, a byte of 0x80 or more would otherwise spread its sign over the upper bits.
    const auto u32 = [&bmp](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(u32(2), 54u + 32u) << "the file size counts the row padding";
    EXPECT_EQ(u32(34), 32u) << "the image size counts the row padding";
    EXPECT_FALSE(wide.WriteBmp("switched_off.bmp", false));
}

TEST(NGTessellation, RepeatedPointsAreSpreadAndFillsLeaveNoGaps) {
    std::vector<NGPoint3D> contour = {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {4, 4, 1}, {0, 4, 1}};
    // The contour is changed in place, which is why the checks read it after the call. The repeat
    // of (4, 4) at index 3 moves towards (0, 4) and lands on (2, 4).
    const NGMesh* fill = NGTessellation::TessellateContour(contour);
    EXPECT_EQ(contour[3].x, 2.0) << "one repeat moves halfway to the next point";
    EXPECT_EQ(contour[3].y, 4.0);
    // The moved point still lies on the square's top side, so the area stays 4 x 4 = 16.
    EXPECT_NEAR(graphicstest::AreaXY(*fill), 16.0 - 0.0, 1e-9);
    for (const NGPoint3D& v : fill->mVertices) {
        // The fill is flat at z = 0 although the contour was given at z = 1.
        EXPECT_EQ(v.z, 0.0);
    }
    std::vector<NGPoint3D> twice = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0},
                                    {2, 0, 0}, {6, 0, 0}, {6, 6, 0}};
    NGTessellation::TessellateContour(twice);
    // Two repeats share the first half of the way to the next point: from x = 2 to x = 6 they move
    // a quarter and a half of it, to 3 and 4, so the points stay in order along the outline.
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
        // Outline and hole are lists of indices into the source's vertices. The 10 x 10 square
        // less the 2 x 2 hole leaves 96 in both directions of the hole.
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
    // The inner loop is passed against the direction of the outer one. The 16 vertices expected
    // are the two loops' own points, so nothing is added without refinement.
    ASSERT_TRUE(ring.TriangulateAnnulus(source, {0, 1, 2, 3, 4, 5, 6, 7},
                                        {15, 14, 13, 12, 11, 10, 9, 8}, false));
    EXPECT_EQ(ring.mVertices.size(), 16u);
    EXPECT_NEAR(graphicstest::AreaXY(ring),
                graphicstest::PolygonArea(8, 10) - graphicstest::PolygonArea(8, 3), 1e-9);
    NGMesh refined;
    ASSERT_TRUE(refined.TriangulateLoop(source, {0, 1, 2, 3, 4, 5, 6, 7}, true));
    // The loop brings 8 points, so at least 8 more must come from the refinement. They may not
    // change the covered area, which is still that of the octagon.
    EXPECT_GE(refined.mVertices.size(), 16u) << "added points become vertices";
    EXPECT_NEAR(graphicstest::AreaXY(refined), graphicstest::PolygonArea(8, 10), 1e-9);
}

TEST(NGMeshSection, ALongMeridianCrossesAShortRimSegmentAtAnyAngle) {
    // The section's meridians run 5000 mm from the centre; a rim segment of a fine ring is a
    // fraction of a millimetre long. Its crossing must be found whatever the angle.
    const NGPoint3D origin(0.0, 0.0, 0.0);
    for (int step = 0; step < 64; ++step) {
        // 64 steps of 0.1 reach 6.3, just over a full turn.
        const double angle = step * 0.1;
        const NGPoint3D meridian(5000.0 * std::cos(angle), 5000.0 * std::sin(angle), 0.0);
        // The segment spans 0.005 radians at radius 25, about 0.125 mm, and the meridian cuts it
        // at two fifths of its length rather than in the middle.
        const NGPoint3D a(25.0 * std::cos(angle - 0.002), 25.0 * std::sin(angle - 0.002), 0.0);
        const NGPoint3D b(25.0 * std::cos(angle + 0.003), 25.0 * std::sin(angle + 0.003), 0.0);
        NGPoint3D at;
        ASSERT_TRUE(SegmentsCrossAt(at, a, b, origin, meridian)) << angle;
        EXPECT_NEAR(std::hypot(at.x, at.y), 25.0, 1e-3) << angle;
        // The cross product divided by the meridian's length is the crossing's distance from the
        // meridian's line.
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
        // The tolerance has to cover the flats between outline points: the middle of a chord of a
        // 40-sided outline lies at 25 cos(4.5 degrees), about 24.92.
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
    // Turning a round lens about its axis does not change its extent, so the section still reaches
    // the radius of 25.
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
    // The diagonal is shared by both triangles, so it is no outline edge and the margin must not
    // apply to it. Testing the margin against each triangle by itself would reject this point.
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
    // GetAxis overwrites both arguments. Angles are in radians: a quarter turn about z takes the
    // axis point from (8, 0, 0) to (0, 8, 0).
    turned.GetAxis(position, axis);
    EXPECT_NEAR(axis.y, 8.0, 1e-12);
}

// The weights as a look at every bone pair for every band vertex gives them: the nearest
// enclosing pair, the first of equally near ones.
std::vector<std::vector<NGBoneVertex>> WeightsOfEveryPair(const std::vector<NGBone>& bones,
                                                          const std::vector<NGPoint3D>& vertices) {
    const int n = static_cast<int>(bones.size());
    std::vector<std::vector<NGBoneVertex>> out(bones.size());
    for (size_t k = 0; k < vertices.size(); ++k) {
        const NGPoint3D& v = vertices[k];
        // Band vertices carry the edge flag without the front flag; others get no weights in this
        // reference.
        if ((v.flags & NGPoint3D::kEdge) == 0 || (v.flags & NGPoint3D::kFront) != 0) {
            continue;
        }
        double best = 2e8, wa = 0.0, wb = 0.0;
        int bestBone = -1;
        for (int e = 1; e <= n; ++e) {
            const NGBone& a = bones[static_cast<size_t>(e - 1)];
            // The modulo closes the ring: with 40 bones, e = 40 pairs bone 39 with bone 0.
            const NGBone& b = bones[static_cast<size_t>(e % n)];
            const double dA = a.mPlane.SignedDistance(v);
            const double dB = b.mPlane.SignedDistance(v);
            const double m = std::fmin(a.mPosition.Distance(v), b.mPosition.Distance(v));
            const bool on = dA > -1e-5 && dA < 1e-5;
            // The vertex must lie on the first plane, or ahead of it and behind the second, with a
            // slack of 1e-5. The strict comparison of distances keeps the earlier pair on a tie.
            if ((on || (dA > -1e-5 && -dB > -1e-5)) && m < best) {
                best = m;
                bestBone = e - 1;
                // These are distances to the planes, so each weighs for the opposite bone. With dA
                // = 1 and dB = -3 the first bone gets 3/4 and the next 1/4. A vertex on the first
                // plane goes wholly to the first bone.
                wa = on ? 0.0 : dA;
                wb = on ? 1.0 : -dB;
            }
        }
        if (bestBone == -1) {
            continue;
        }
        // The sum is above zero: it is 1 on the first plane, and otherwise dA is at least 1e-5
        // while -dB is above -1e-5.
        const double s = wa + wb;
        // Shares up to 1e-5 are dropped and the other share is not scaled up. Entries are appended
        // in rising vertex order, which the comparison by position in the test below depends on.
        if (wb / s > 1e-5) {
            out[static_cast<size_t>(bestBone)].push_back({static_cast<int32_t>(k), wb / s});
        }
        if (wa / s > 1e-5) {
            out[static_cast<size_t>((bestBone + 1) % n)].push_back(
                {static_cast<int32_t>(k), wa / s});
        }
    }
    return out;
}

// The weights' search from the nearest bones outwards binds every band vertex as a look at
// every bone pair would: a fresh elliptic body (one bone a ring) and a round lens with holes
// cut (bones along the walked outline).
TEST(NGSkeleton, NearestPairSearchBindsAsEveryPairWould) {
    struct Case {
        std::unique_ptr<NLens> (*make)();
        bool holes;
    };
    for (const Case& c : {Case{&graphicstest::EllipticBevelLens, false},
                          Case{&graphicstest::RoundFlatLens, true}}) {
        SCOPED_TRACE(c.holes);
        auto lens = c.make();
        if (c.holes) {
            graphicstest::AddFourHoles(*lens);
        }
        NGMesh mesh;
        ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
        const std::vector<NGBone>& bones = mesh.mSkeleton.GetBones();
        ASSERT_GE(bones.size(), 40u);
        const auto expected = WeightsOfEveryPair(bones, mesh.mVertices);
        size_t bound = 0;
        for (size_t i = 0; i < bones.size(); ++i) {
            const std::vector<NGBoneVertex>& got = bones[i].mVertices;
            // The sizes must agree before the entries are indexed, hence an assertion that stops
            // the test.
            ASSERT_EQ(got.size(), expected[i].size()) << "bone " << i;
            for (size_t j = 0; j < got.size(); ++j) {
                EXPECT_EQ(got[j].mVertex, expected[i][j].mVertex) << "bone " << i;
                // The weights are compared exactly, so the skeleton and the reference have to do
                // the same arithmetic in the same order. A formula that is merely equal on paper
                // can fail here in the last bit.
                EXPECT_EQ(got[j].mWeight, expected[i][j].mWeight) << "bone " << i;
            }
            bound += got.size();
        }
        // Guards against two empty results agreeing with each other.
        EXPECT_GT(bound, bones.size()) << "the band is bound";
    }
}

// The ring planes' frames: one per edge ring (its first vertex the origin) on a fresh body, one
// per bone after cuts; on a round lens each plane holds the lens axis and its ring's radius.
TEST(NGSkeleton, RingMeridianFramesStandInTheRingsMeridians) {
    for (const bool holes : {false, true}) {
        SCOPED_TRACE(holes);
        auto lens = graphicstest::RoundFlatLens();
        if (holes) {
            graphicstest::AddFourHoles(*lens);
        }
        NGMesh mesh;
        ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
        std::vector<NGMatrix> frames;
        mesh.RingMeridianFrames(*lens, frames);
        std::vector<NGPoint3D> origins;
        if (holes) {
            EXPECT_EQ(mesh.mRingCount, 0) << "the cut lens keeps no ring layout";
            for (const NGBone& bone : mesh.mSkeleton.GetBones()) {
                origins.push_back(bone.mPosition);
            }
        } else {
            // On a body without cuts the band's vertices lie ring after ring, mRingSize apart, so
            // this picks the first vertex of ring r.
            for (int r = 0; r < mesh.mRingCount; ++r) {
                origins.push_back(mesh.mVertices[static_cast<size_t>(mesh.BandVertexBegin() +
                                                                     r * mesh.mRingSize)]);
            }
        }
        ASSERT_GE(origins.size(), 40u);
        ASSERT_EQ(frames.size(), origins.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            const NGMatrix& m = frames[i];
            const NGPoint3D& o = origins[i];
            // The matrix is stored by columns: entries 12 to 14 are the frame's origin and 4 to 6
            // its y axis.
            EXPECT_NEAR(m.m[12], o.x, 1e-9) << i;
            EXPECT_NEAR(m.m[13], o.y, 1e-9) << i;
            EXPECT_NEAR(m.m[14], o.z, 1e-9) << i;
            // The frame's y axis is the plane's normal: across the radius and the lens axis.
            const double a = std::atan2(o.y, o.x);
            // A zero dot product with the radius direction puts the y axis across the radius; the
            // zero z part puts it across the lens axis. For an origin on the x axis it therefore
            // runs along y.
            EXPECT_NEAR(m.m[4] * std::cos(a) + m.m[5] * std::sin(a), 0.0, 1e-6) << i;
            EXPECT_NEAR(m.m[6], 0.0, 1e-6) << i;
        }
    }
}

}  // namespace

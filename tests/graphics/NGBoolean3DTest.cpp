/*
 * Checks that the difference of two closed meshes is right, first on plain boxes through
 * NGBoolean3D and then on lenses through NGMesh::BuildLens. The boolean tests set two operands,
 * run Compute and fetch the mesh with TakeResult; an operand that is refused makes the later steps
 * fail too. Results are judged mainly by closedness and by volumes worked out beforehand, so the
 * way faces are split does not matter. Flags and references placed on source corners are looked up
 * again in the result to tell which operand a point came from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/GraphicsFixtures.h"
#include "src/graphics/NGBoolean3D.h"

namespace {

using graphicstest::IsClosed;
using graphicstest::PolygonArea;
using graphicstest::SignedVolume;
using graphicstest::Volume;

// An axis-aligned box of quads from lower to upper, its corners carrying the flags and the
// references first, first + 1, ...
NGMesh Box(const NGPoint3D& lower, const NGPoint3D& upper, uint32_t flags, int first) {
    NGMesh box;
    for (int k = 0; k < 8; ++k) {
        // Bit 0 of k picks x, bit 1 y and bit 2 z: corner 5, binary 101, lies at upper x, lower y
        // and upper z.
        box.mVertices.emplace_back((k & 1) ? upper.x : lower.x, (k & 2) ? upper.y : lower.y,
                                   (k & 4) ? upper.z : lower.z, flags, first + k);
    }
    // Each face is its corner count and then its indices, wound to face outwards: 0, 2, 3, 1 runs
    // clockwise seen from above, so the bottom faces down. The cases further on rely on these
    // groups of five with the bottom first.
    box.mFaces = {4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 1, 5, 4,
                  4, 2, 6, 7, 3, 4, 0, 4, 6, 2, 4, 1, 3, 7, 5};
    return box;
}

// Reads the material of the first face. The 4 is its corner count and the 1 the position just past
// that count, so the mesh must begin with a quad.
uint32_t KindOf(const NGMesh& mesh) {
    return static_cast<uint32_t>(
        NGMesh::MaterialToKind(NGMesh::FaceMaterial(4, 1, false, mesh.mFaces, mesh.mVertices)));
}

TEST(NGBoolean3D, CubeMinusBoxKeepsKindsAndReferences) {
    const NGMesh cube = Box(NGPoint3D(0.0), NGPoint3D(2.0), 0x180, 0);
    // The boxes share the unit cube from 1 to 2 on each axis, which leaves 8 - 1 = 7. References
    // from 100 cannot be mistaken for the cube's 0 to 7.
    const NGMesh cutter = Box(NGPoint3D(1.0), NGPoint3D(3.0), 0x210, 100);
    const uint32_t cubeKind = KindOf(cube);
    const uint32_t cutterKind = KindOf(cutter);
    ASSERT_NE(cubeKind, cutterKind);

    NGBoolean3D boolean;
    ASSERT_TRUE(boolean.SetOperandA(cube));
    ASSERT_TRUE(boolean.SetOperandB(cutter));
    ASSERT_TRUE(boolean.Compute(NGBoolean3D::kDifference, true)) << boolean.GetError();
    NGMesh result;
    ASSERT_TRUE(boolean.TakeResult(result, true));
    EXPECT_TRUE(IsClosed(result));
    EXPECT_NEAR(Volume(result), 7.0, 1e-9);

    // Looks a vertex up by position, since no vertex order is assumed. The pointer goes into
    // result.mVertices and holds while that vector is unchanged.
    const auto find = [&result](double x, double y, double z) -> const NGPoint3D* {
        for (const NGPoint3D& p : result.mVertices) {
            if (p.IsNear(NGPoint3D(x, y, z), 1e-9)) {
                return &p;
            }
        }
        return nullptr;
    };
    const NGPoint3D* outer = find(0.0, 0.0, 0.0);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->index, 0) << "a corner of the cube keeps its reference";
    EXPECT_EQ(outer->GetKind(), cubeKind);
    const NGPoint3D* inner = find(1.0, 1.0, 1.0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->index, 100) << "the cutter's corner inside the cube keeps its reference";
    EXPECT_EQ(inner->GetKind(), cutterKind);
    // The cutter's edge from (1, 1, 1) to (3, 1, 1) pierces the cube's face x = 2 here.
    const NGPoint3D* seam = find(2.0, 1.0, 1.0);
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(seam->index, -1) << "a new point on no source corner";
    EXPECT_EQ(seam->GetKind(), cubeKind | cutterKind) << "a point of both operands has both kinds";

    std::set<std::tuple<int, int, int>> triangles;
    // A triangle takes four numbers, its count and three indices. The assert on the count guards
    // this step, which would lose its place at a quad.
    for (size_t pos = 0; pos < result.mFaces.size(); pos += 4) {
        ASSERT_EQ(result.mFaces[pos], 3);
        EXPECT_TRUE(
            triangles
                .emplace(result.mFaces[pos + 1], result.mFaces[pos + 2], result.mFaces[pos + 3])
                .second)
            << "every result triangle once";
    }
}

// Operands as the builders may hand them over: corners repeated per face, a face without area,
// a small gap where two parts meet, faces wound inwards. Each is welded, cleaned, filled and
// turned outwards, and the cube minus the box is the same solid as from the clean cube.
TEST(NGBoolean3D, OperandsAreWeldedCleanedFilledAndTurnedOutward) {
    const NGMesh cube = Box(NGPoint3D(0.0), NGPoint3D(2.0), 0x180, 0);
    const NGMesh cutter = Box(NGPoint3D(1.0), NGPoint3D(3.0), 0x210, 100);
    // Uses a fresh NGBoolean3D per call, so no case inherits an operand or error, and stops at the
    // first step that fails.
    const auto differenceOf = [&cutter](const NGMesh& operand, NGMesh& result) {
        NGBoolean3D boolean;
        return boolean.SetOperandA(operand) && boolean.SetOperandB(cutter) &&
               boolean.Compute(NGBoolean3D::kDifference, true) && boolean.TakeResult(result, true);
    };
    NGMesh reference;
    ASSERT_TRUE(differenceOf(cube, reference));
    // The sign is kept for the cases below: a result turned inside out has the same size of volume
    // but the opposite sign.
    const double referenceVolume = SignedVolume(reference);
    ASSERT_NEAR(std::fabs(referenceVolume), 7.0, 1e-9);

    struct Case {
        const char* name;
        void (*spoil)(NGMesh&);
    };
    const Case cases[] = {
        {"corners repeated per face",
         [](NGMesh& m) {
             // Gives each face four vertices of its own, 24 in place of 8, so neighbours share
             // positions but no indices. The old list is still read meanwhile and is replaced at
             // the end.
             std::vector<NGPoint3D> vertices;
             for (size_t pos = 0; pos < m.mFaces.size(); pos += 5) {
                 for (size_t k = 1; k <= 4; ++k) {
                     vertices.push_back(m.mVertices[static_cast<size_t>(m.mFaces[pos + k])]);
                     m.mFaces[pos + k] = static_cast<int>(vertices.size()) - 1;
                 }
             }
             m.mVertices = vertices;
         }},
        {"a face without area",
         [](NGMesh& m) {
             // The new vertex gets index 8, after the cube's 0 to 7, and halves the edge from (0,
             // 0, 0) to (2, 0, 0), so the triangle 0, 8, 1 is a line.
             m.mVertices.emplace_back(1.0, 0.0, 0.0, 0x180u, 8);  // on the edge 0-1
             m.mFaces.insert(m.mFaces.end(), {3, 0, 8, 1});
         }},
        {"a gap of one triangle",
         [](NGMesh& m) {
             // The bottom square as one of its two triangles.
             m.mFaces.erase(m.mFaces.begin(), m.mFaces.begin() + 5);
             // The erased quad was 0, 2, 3, 1, so the triangle 0, 3, 1 stays open.
             m.mFaces.insert(m.mFaces.end(), {3, 0, 2, 3});
         }},
        {"faces wound inwards",
         [](NGMesh& m) {
             for (size_t pos = 0; pos < m.mFaces.size(); pos += 5) {
                 // The count stays in front: 4, 0, 2, 3, 1 becomes 4, 1, 3, 2, 0.
                 std::reverse(m.mFaces.begin() + static_cast<long>(pos) + 1,
                              m.mFaces.begin() + static_cast<long>(pos) + 5);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NGMesh operand = cube;
        c.spoil(operand);
        NGMesh result;
        ASSERT_TRUE(differenceOf(operand, result));
        EXPECT_TRUE(IsClosed(result));
        EXPECT_NEAR(SignedVolume(result), referenceVolume, 1e-9);
    }
}

TEST(NGBoolean3D, AnOpenOperandIsReportedAndNothingIsComputed) {
    // A tube without its ends: two openings of 20 edges, too large to be taken for gaps.
    NGMesh open;
    for (int k = 0; k < 20; ++k) {
        const double a = k * graphicstest::kPi / 10.0;
        open.mVertices.emplace_back(std::cos(a), std::sin(a), 0.0, 0x210u, 2 * k);
        open.mVertices.emplace_back(std::cos(a), std::sin(a), 3.0, 0x210u, 2 * k + 1);
    }
    for (int k = 0; k < 20; ++k) {
        // The modulo joins the last column to the first: k = 19 gives the quad 38, 0, 1, 39.
        const int next = (k + 1) % 20;
        open.mFaces.insert(open.mFaces.end(), {4, 2 * k, 2 * next, 2 * next + 1, 2 * k + 1});
    }
    NGBoolean3D boolean;
    EXPECT_FALSE(boolean.SetOperandA(open));
    EXPECT_EQ(boolean.GetError(), "first operand is not closed");
    EXPECT_TRUE(boolean.SetOperandB(Box(NGPoint3D(1.0), NGPoint3D(3.0), 0x210, 100)));
    EXPECT_FALSE(boolean.Compute(NGBoolean3D::kDifference, true));
    NGMesh target = open;
    EXPECT_FALSE(boolean.TakeResult(target, true));
    EXPECT_EQ(target.mVertices.size(), open.mVertices.size()) << "the target stays untouched";
    std::string why;
    EXPECT_FALSE(NGBoolean3D::IsSolid(open, &why));
    EXPECT_FALSE(why.empty());
}

TEST(NGMeshLens, HolesApartAreCutInOneDifferenceAndOverlappingOnesApart) {
    const double thickness = graphicstest::kBack - graphicstest::kFront;
    // The expected volumes use the polygons that stand for the round outlines, because the area of
    // a true circle would be larger than that of the mesh.
    const double hole = PolygonArea(20, 0.75) * thickness;
    const double body = PolygonArea(40, 25.0) * thickness;
    {
        auto lens = graphicstest::RoundFlatLens();
        graphicstest::AddFourHoles(*lens);
        NGMesh mesh;
        NGBuildStages stages;
        std::vector<std::string> failed;
        ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0, &failed, &stages));
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(stages.mDifferences, 1) << "four holes apart go in one difference";
        EXPECT_TRUE(IsClosed(mesh));
        EXPECT_NEAR(Volume(mesh), body - 4.0 * hole, 1e-3);
    }
    {
        // Two holes that overlap and one apart: two differences, the overlap removed once.
        auto lens = graphicstest::RoundFlatLens();
        // Centres 0.5 apart with a diameter of 1.5 overlap, so these two need separate
        // differences; the third hole, 20 away, adds no further one.
        graphicstest::AddHole(*lens, 10.0, 0.0, 1.5);
        graphicstest::AddHole(*lens, 10.5, 0.0, 1.5);
        graphicstest::AddHole(*lens, -10.0, 0.0, 1.5);
        NGMesh mesh;
        NGBuildStages stages;
        std::vector<std::string> failed;
        ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0, &failed, &stages));
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(stages.mDifferences, 2);
        EXPECT_EQ(stages.mCuts.size(), 2u);
        EXPECT_TRUE(IsClosed(mesh));
        const double removed = body - Volume(mesh);
        // The overlapping pair removes more than one hole but less than two, and the third hole
        // adds one, hence the limits of two and three.
        EXPECT_GT(removed, 2.0 * hole + 0.1);
        EXPECT_LT(removed, 3.0 * hole - 0.1);
        std::string why;
        EXPECT_TRUE(NGBoolean3D::IsSolid(mesh, &why)) << why;
    }
}

TEST(NGMeshLens, FrontBehindTheBackIsFlaggedAndMovedInFront) {
    auto lens = graphicstest::RoundFlatLens();
    lens->GetFrontCurve()->SetBaseCurve(10.0);
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
    EXPECT_TRUE(mesh.mHasBlinkingColors);
    int flaggedBack = 0;
    // Front vertices come first, then back ones, then the band, so this loop covers the two
    // surfaces.
    for (int v = 0; v < mesh.BandVertexBegin(); ++v) {
        const NGPoint3D& p = mesh.mVertices[static_cast<size_t>(v)];
        const double hf = lens->GetFrontSurfaceZAtXY(p.x, p.y);
        const double hb = lens->GetBackSurfaceZAtXY(p.x, p.y);
        const bool back = v >= mesh.BackVertexBegin();
        // The flag belongs on front and back vertices alike where the surfaces have changed order,
        // but the back vertex is the one that moves.
        EXPECT_EQ((p.flags & 0x400) != 0, hf > hb) << v;
        if (back && hf > hb) {
            ++flaggedBack;
            EXPECT_DOUBLE_EQ(p.z, hf - 0.1) << "a back vertex ends just in front of the front";
        }
        if (!back) {
            EXPECT_DOUBLE_EQ(p.z, hf);
        }
    }
    // Without a flagged back vertex the check of the moved height would pass without having run.
    EXPECT_GT(flaggedBack, 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GraphicsFixtures.h"
#include "src/graphics/NGBoolean3D.h"
#include "support/SuiteEntries.h"
#include "support/TempDir.h"

TARVO_TESTS_APART(NGMeshLens.CurvedLensesKeepTheirShelf,
                  NGMeshLens.BodyIsWatertightPlainShelvedAndDrilledAtHostOutlineSizes,
                  NGMeshLens.ShelfVolumeWallMergesStraightRunsWithinATolerance,
                  NGMeshLens.LensWithShelfAndFourHolesIsOneClosedSolid,
                  NGMeshLens.ShelfCutIntoTheBodyIsTheSolidTheDifferenceCuts);

namespace {

using graphicstest::AddFourHoles;
using graphicstest::AddShelf;
using graphicstest::EllipticBevelLens;
using graphicstest::IsClosed;
using graphicstest::kBack;
using graphicstest::kFront;
using graphicstest::PolygonArea;
using graphicstest::RoundBevelLens;
using graphicstest::RoundFlatLens;
using graphicstest::SignedVolume;
using graphicstest::Volume;

TEST(NGMeshLens, BodyIsClosedForRoundAndEllipticLenses) {
    for (auto* make : {&RoundBevelLens, &EllipticBevelLens, &RoundFlatLens}) {
        const auto lens = make();
        NGMesh mesh;
        ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
        int border = -1;
        EXPECT_TRUE(IsClosed(mesh, &border)) << border << " edges not used twice";
        EXPECT_FALSE(mesh.mHasShelfCut);
        EXPECT_FALSE(mesh.mHasBlinkingColors);
    }
}

// Each face is its grid's squares, two triangles each, and the stitching between the grid and the
// rim: together they cover the rim polygon once, without gaps or overlaps, and every grid vertex
// and every rim point (not welded away) is used.
TEST(NGMeshLens, GridsAreStitchedToTheirRimsWithoutGapsOrOverlaps) {
    for (auto* make : {&RoundFlatLens, &EllipticBevelLens}) {
        const auto lens = make();
        NGMesh mesh;
        ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
        const int band = mesh.BandVertexBegin();
        for (const bool front : {true, false}) {
            const int begin = front ? 0 : mesh.mFrontFaceLength;
            const int end = begin + (front ? mesh.mFrontFaceLength : mesh.mBackFaceLength);
            const int gridBegin = front ? 0 : mesh.mFrontVertexCount;
            const int gridEnd = front ? mesh.mFrontVertexCount : band;
            const int offset = front ? 0 : mesh.mRingSize - 1;
            double rimArea = 0.0;
            for (int r = 0; r < mesh.mRingCount; ++r) {
                const NGPoint3D& a =
                    mesh.mVertices[static_cast<size_t>(band + r * mesh.mRingSize + offset)];
                const NGPoint3D& b = mesh.mVertices[static_cast<size_t>(
                    band + ((r + 1) % mesh.mRingCount) * mesh.mRingSize + offset)];
                rimArea += (a.x * b.y - b.x * a.y) / 2.0;
            }
            double area = 0.0;
            int gridTriangles = 0;
            int stitchTriangles = 0;
            std::vector<int> used(mesh.mVertices.size(), 0);
            for (int pos = begin; pos < end; pos += 4) {
                ASSERT_EQ(mesh.mFaces[static_cast<size_t>(pos)], 3);
                int inGrid = 0;
                const NGPoint3D* c[3];
                for (int k = 0; k < 3; ++k) {
                    const int v = mesh.mFaces[static_cast<size_t>(pos + 1 + k)];
                    ++used[static_cast<size_t>(v)];
                    inGrid += v >= gridBegin && v < gridEnd;
                    c[k] = &mesh.mVertices[static_cast<size_t>(v)];
                }
                (inGrid == 3 ? gridTriangles : stitchTriangles) += 1;
                area += std::fabs((c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) -
                                  (c[2]->x - c[0]->x) * (c[1]->y - c[0]->y)) /
                        2.0;
            }
            EXPECT_NEAR(area, std::fabs(rimArea), 1e-6) << front;
            EXPECT_GT(gridTriangles, 2 * 100) << front;
            EXPECT_GE(stitchTriangles, mesh.mRingCount) << front;
            for (int v = gridBegin; v < gridEnd; ++v) {
                EXPECT_GT(used[static_cast<size_t>(v)], 0) << v;
            }
            // A rim point welded onto another ring point of its ring is zeroed.
            for (int r = 0; r < mesh.mRingCount; ++r) {
                const size_t v = static_cast<size_t>(band + r * mesh.mRingSize + offset);
                EXPECT_TRUE(used[v] > 0 || mesh.mVertices[v].flags == 0) << r;
            }
        }
    }
}

TEST(NGMeshLens, FlatLensEnclosesItsPrism) {
    const auto lens = RoundFlatLens();
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
    EXPECT_NEAR(Volume(mesh), PolygonArea(40, 25.0) * (kBack - kFront), 1e-6);
    // Front vertices lie on the front surface, back ones on the back surface.
    for (const NGPoint3D& v : mesh.mVertices) {
        if ((v.flags & 0x1c0) == 0x180 && !(v.flags & 0x200)) {
            EXPECT_DOUBLE_EQ(v.z, kFront);
        }
        if ((v.flags & 0x1c0) == 0x140 && !(v.flags & 0x200)) {
            EXPECT_DOUBLE_EQ(v.z, kBack);
        }
    }
}

TEST(NGMeshLens, NoMeridiansOrNoLensGiveAnEmptyMeshAndFalse) {
    NGMesh mesh;
    EXPECT_FALSE(mesh.BuildLens(nullptr, 20, false, 0.0));
    NLens bare;
    EXPECT_FALSE(mesh.BuildLens(&bare, 20, false, 0.0));
    EXPECT_TRUE(mesh.mVertices.empty());
    EXPECT_TRUE(mesh.mFaces.empty());
}

// Rims that enclose no area end the build with false and an empty mesh; a rim far longer than
// wide keeps its grid bitmap within the cell bound instead of growing with the ratio.
TEST(NGMeshLens, DegenerateRimsAreRefusedAndTheGridStaysBounded) {
    struct Case {
        const char* name;
        double (*radius)(double);
    };
    const Case degenerate[] = {
        {"one point", [](double) { return 0.0; }},
        {"a segment", [](double a) { return std::fabs(std::sin(a)) < 1e-9 ? 25.0 : 0.0; }},
    };
    for (const Case& c : degenerate) {
        SCOPED_TRACE(c.name);
        const auto lens = graphicstest::MakeLens(40, c.radius, 0.0);
        NGMesh mesh;
        EXPECT_FALSE(mesh.BuildLens(lens.get(), 20, false, 0.0));
        EXPECT_TRUE(mesh.mVertices.empty());
        EXPECT_TRUE(mesh.mFaces.empty());
    }
    // The grid builder itself refuses a rim of no width.
    const std::vector<NGPoint3D> flat = {{-25, 0, 0}, {0, 0, 0}, {25, 0, 0}, {0, 0, 0}};
    EXPECT_FALSE(NGMesh().BuildSurfaceGrid(true, 20, flat));
    // 100 mm by 0.01 mm: at 20 cells across the short side the long one would ask for some
    // 180000 columns; bounded, it gets at most 2000 (plus the bitmap's margin).
    const std::vector<NGPoint3D> thin = {
        {-50, -0.005, 0}, {50, -0.005, 0}, {50, 0.005, 0}, {-50, 0.005, 0}};
    NGMesh grid;
    ASSERT_TRUE(grid.BuildSurfaceGrid(true, 20, thin));
    EXPECT_GT(grid.mFrontVertexCount, 0);
    EXPECT_LE(grid.mFrontVertexCount, (2000 + 16) * (20 + 3));
}

TEST(NGMeshLens, RingsFarApartAreRefined) {
    // Rings 5.0 apart at their first points get two between them, 3.9 apart none.
    for (const auto& [gap, inserted] : {std::pair{5.0, 2}, std::pair{3.9, 0}}) {
        NGMesh mesh;
        mesh.mRingSize = 2;
        std::vector<NGPoint3D> rings = {{0, 0, 0},   {0, 0, 1},     {gap, 0, 0},
                                        {gap, 0, 1}, {gap, 100, 0}, {gap, 100, 1}};
        // The closing pair (last, first) is far apart too: keep it out by a third ring far
        // away only in the count below.
        const size_t before = rings.size();
        ASSERT_TRUE(mesh.RefineRings(rings, 2.0));
        const size_t closing =
            static_cast<size_t>(static_cast<int>(std::hypot(gap, 100.0) / 2.0) + 0 * 1);
        const size_t middle = static_cast<size_t>(static_cast<int>(100.0 / 2.0));
        EXPECT_EQ(rings.size(), before + 2 * (static_cast<size_t>(inserted) + closing + middle))
            << gap;
        if (inserted == 2) {
            EXPECT_NEAR(rings[2].x, 5.0 / 3.0, 1e-12);
            EXPECT_NEAR(rings[4].x, 10.0 / 3.0, 1e-12);
            EXPECT_EQ(rings[3].z, 1.0);
        }
    }
}

TEST(NGMeshLens, DrillPrismHasTwoOutlinesAndThreeFacesPerStep) {
    std::vector<NUtils::NPoint3D> bottom;
    std::vector<NUtils::NPoint3D> top;
    for (int i = 0; i <= 6; ++i) {
        const double a = i == 0 ? 0.0 : (i - 1) * graphicstest::kPi / 3.0;
        const double r = i == 0 ? 0.0 : 1.0;
        bottom.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
        top.emplace_back(r * std::cos(a), r * std::sin(a), 10.0);
    }
    NGMesh prism;
    prism.BuildDrillHole(bottom, top);
    EXPECT_EQ(prism.mVertices.size(), 14u);
    int faces = 0;
    for (size_t pos = 0; pos < prism.mFaces.size();
         pos += static_cast<size_t>(prism.mFaces[pos]) + 1) {
        ++faces;
    }
    EXPECT_EQ(faces, 18);
    EXPECT_EQ(prism.mVertices[9].flags, 0x210u);
    EXPECT_EQ(prism.mVertices[9].index, 9);
    EXPECT_TRUE(IsClosed(prism));
    EXPECT_NEAR(Volume(prism), PolygonArea(6, 1.0) * 10.0, 1e-9);
}

TEST(NGMeshLens, ShelfVolumeIsClosed) {
    for (const bool segment : {false, true}) {
        auto lens = RoundFlatLens();
        AddShelf(*lens, segment);
        NGMesh body;
        ASSERT_TRUE(body.BuildLens(lens.get(), 20, false, 0.0));
        NGMesh volume;
        ASSERT_TRUE(volume.BuildShelfVolume(*lens, body.GetSlotMin(0), body.GetSlotMax(0)))
            << segment;
        int border = -1;
        EXPECT_TRUE(IsClosed(volume, &border)) << segment << ": " << border;
        EXPECT_EQ(volume.mPolylines.size(), segment ? 2u : 1u);
        EXPECT_EQ(volume.mPolylineRingSize, 2);
    }
}

// The outer ring's points are pulled in to the shelf wall: a ray from the centre stops where it
// crosses the wall between a cross-section and the one before it in the strip's own order (the
// first cross-section of a closed strip following its last), the radius beyond it, whatever
// order the loop lists the cross-sections in. An open strip has no wall before its first.
TEST(NGMeshLens, ShelfRayStopsAtTheWallBetweenNeighbouringCrossSections) {
    NGMesh strip;
    strip.mVertices = {{50, 50, 0}, {50, 50, 5}};  // not the strip's: it starts at vertex 2
    const std::pair<double, double> corners[] = {
        {10.0, -10.0}, {10.0, 10.0}, {-10.0, 10.0}, {-10.0, -10.0}};
    for (const auto& [x, y] : corners) {
        strip.mVertices.emplace_back(x, y, 0.0);
        strip.mVertices.emplace_back(x, y, 5.0);
    }
    const std::vector<int> inOrder = {2, 4, 6, 8};
    const std::vector<int> reversed = {8, 6, 4, 2};
    const double r = 3.0;
    const NGPoint3D east(100.0, 1.0, 0.0);
    const NGPoint3D south(1.0, -100.0, 0.0);
    const double e = std::hypot(100.0, 1.0);
    struct Case {
        const char* name;
        NGPoint3D outer;
        bool closed;
        const std::vector<int>* loop;
        bool found;
        NGPoint3D expected;
    };
    const Case cases[] = {
        {"wall of the first two", east, true, &inOrder, true,
         NGPoint3D(10.0 + r * 100.0 / e, 0.1 + r / e, 0.0)},
        {"the same, loop reversed", east, true, &reversed, true,
         NGPoint3D(10.0 + r * 100.0 / e, 0.1 + r / e, 0.0)},
        {"open strip, inner wall", east, false, &inOrder, true,
         NGPoint3D(10.0 + r * 100.0 / e, 0.1 + r / e, 0.0)},
        {"closing wall of a closed strip", south, true, &inOrder, true,
         NGPoint3D(0.1 + r / e, -10.0 - r * 100.0 / e, 0.0)},
        {"the same, loop reversed", south, true, &reversed, true,
         NGPoint3D(0.1 + r / e, -10.0 - r * 100.0 / e, 0.0)},
        {"no wall before an open strip's first", south, false, &inOrder, false, south},
        {"open strip, loop reversed", south, false, &reversed, false, south},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NGPoint3D outer = c.outer;
        EXPECT_EQ(strip.ClipRayToShelf(outer, *c.loop, 2, c.closed, r), c.found);
        EXPECT_NEAR(outer.x, c.expected.x, 1e-9);
        EXPECT_NEAR(outer.y, c.expected.y, 1e-9);
        EXPECT_NEAR(outer.z, c.expected.z, 1e-9);
    }
}

// A job-size outline (400 points): the volume's wall keeps only the cross-sections it needs to
// stay within 0.01 mm of every cross-section of the shelf, and the lens cut with it is the
// same solid.
TEST(NGMeshLens, ShelfVolumeWallMergesStraightRunsWithinATolerance) {
    auto lens = graphicstest::MakeLens(400, graphicstest::Round25, 0.0);
    AddShelf(*lens, false);
    NGMesh body;
    ASSERT_TRUE(body.BuildLens(lens.get(), 20, false, 0.0));
    NGMesh volume;
    ASSERT_TRUE(volume.BuildShelfVolume(*lens, body.GetSlotMin(0), body.GetSlotMax(0)));
    EXPECT_TRUE(IsClosed(volume));
    // The kept floor points, in order: the even vertices that carry a cross-section.
    std::vector<NGPoint3D> floors;
    for (size_t v = 0; v < volume.mVertices.size(); v += 2) {
        if (volume.mVertices[v].index >= 0) {
            floors.push_back(volume.mVertices[v]);
        }
    }
    ASSERT_EQ(volume.mPolylines.size(), 1u);
    const std::vector<NGPoint3D>& strip = volume.mPolylines[0];
    EXPECT_EQ(strip.size(), 800u);
    EXPECT_LT(floors.size(), 200u);
    EXPECT_GT(floors.size(), 50u);
    for (size_t k = 0; k < strip.size(); k += 2) {
        double nearest = 1e9;
        for (size_t i = 0; i < floors.size(); ++i) {
            const NGPoint3D& a = floors[i];
            const NGPoint3D& b = floors[(i + 1) % floors.size()];
            const NGPoint3D ab = NGPoint3D::CoordinatesOf(b - a);
            const NGPoint3D ap = NGPoint3D::CoordinatesOf(strip[k] - a);
            const double t = std::clamp(ap.Dot(ab) / ab.Dot(ab), 0.0, 1.0);
            nearest = std::min(nearest, NGPoint3D::CoordinatesOf(ap - ab * t).Length());
        }
        EXPECT_LE(nearest, 0.01 + 1e-9) << "cross-section " << k / 2;
    }

    NGMesh mesh;
    std::vector<std::string> failed;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, true, 0.0, &failed));
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_TRUE(IsClosed(mesh));
    // Each merged run moves the wall in by at most 0.01 mm along a contour of 145 mm, 1.5 mm
    // high.
    const double floor = kFront + 2.0;
    const double expected = PolygonArea(400, 25.0) * (kBack - kFront) -
                            (PolygonArea(400, 25.0) - PolygonArea(400, 23.0)) * (kBack - floor);
    EXPECT_NEAR(Volume(mesh), expected, 0.01 * 145.0 * 1.5);
}

TEST(NGMeshLens, FullShelfRemovesTheStepOutsideItsContour) {
    auto lens = RoundFlatLens();
    AddShelf(*lens, false);
    NGMesh mesh;
    std::vector<std::string> failed;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, true, 0.0, &failed));
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_TRUE(mesh.mHasShelfCut);
    EXPECT_FALSE(mesh.mPolylines.empty());
    EXPECT_TRUE(IsClosed(mesh));
    const double floor = kFront + 2.0;
    const double expected = PolygonArea(40, 25.0) * (kBack - kFront) -
                            (PolygonArea(40, 25.0) - PolygonArea(40, 23.0)) * (kBack - floor);
    EXPECT_NEAR(Volume(mesh), expected, 1e-3);
}

TEST(NGMeshLens, LensWithShelfAndFourHolesIsOneClosedSolid) {
    auto lens = RoundBevelLens();
    AddShelf(*lens, false);
    AddFourHoles(*lens);
    NGMesh mesh;
    std::vector<std::string> failed;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, true, 0.0, &failed));
    EXPECT_TRUE(failed.empty()) << failed.front();
    int border = -1;
    EXPECT_TRUE(IsClosed(mesh, &border)) << border;
    std::string why;
    EXPECT_TRUE(NGBoolean3D::IsSolid(mesh, &why)) << why;
    // The walls of the shelf and of the holes keep their kinds.
    bool shelfWall = false;
    bool drillWall = false;
    for (const uint32_t kind : mesh.mFaceKinds) {
        shelfWall = shelfWall || (kind & 0x3ff) == 0x008;
        drillWall = drillWall || (kind & 0x3ff) == 0x010;
    }
    EXPECT_TRUE(shelfWall);
    EXPECT_TRUE(drillWall);
    int shelfPoints = 0;
    int drillPoints = 0;
    for (const NGPoint3D& v : mesh.mVertices) {
        shelfPoints += (v.flags & 0x208) == 0x208;
        drillPoints += (v.flags & 0x210) == 0x210;
    }
    EXPECT_GT(shelfPoints, 0);
    EXPECT_GT(drillPoints, 4 * 20 - 1);
    EXPECT_FALSE(mesh.mSkeleton.IsEmpty());
}

// Meniscus lenses as jobs have them (front and back bent the same way, the back curve given
// negative): minus lenses, thin at their centre, and plus lenses, thick at their centre, round
// and elliptic; one of them thinner at its ends than the shelf is deep, so that its shelf wall
// leaves no mark there. The body is a closed solid, so are the shelf volumes, and a shelf
// segment, the full shelf alone and the full shelf with four holes cut without a failure,
// leaving a closed, self-intersection free solid with shelf walls.
TEST(NGMeshLens, CurvedLensesKeepTheirShelf) {
    struct Case {
        const char* name;
        double front;
        double back;
        double thickness;
        double (*radius)(double);
    };
    const Case cases[] = {
        {"minus 4/-6", 4.0, -6.0, 2.0, graphicstest::Round25},
        {"plus 6/-4", 6.0, -4.0, 4.5, graphicstest::Round25},
        {"minus 8/-10 elliptic", 8.0, -10.0, 2.0, graphicstest::Ellipse},
        {"plus 8/-4 elliptic", 8.0, -4.0, 6.0, graphicstest::Ellipse},
        {"plus 6/-2 elliptic, thin ends", 6.0, -2.0, 3.6, graphicstest::Ellipse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lens = graphicstest::MakeCurvedLens(40, c.radius, 1.0, c.front, c.back, c.thickness);
        NGMesh body;
        ASSERT_TRUE(body.BuildLens(lens.get(), 20, false, 0.0));
        std::string why;
        EXPECT_TRUE(IsClosed(body));
        EXPECT_TRUE(NGBoolean3D::IsSolid(body, &why)) << why;
        AddShelf(*lens, false);
        NGMesh volume;
        ASSERT_TRUE(volume.BuildShelfVolume(*lens, body.GetSlotMin(0), body.GetSlotMax(0)));
        EXPECT_TRUE(IsClosed(volume));
        EXPECT_TRUE(NGBoolean3D::IsSolid(volume, &why)) << why;
        auto segmented =
            graphicstest::MakeCurvedLens(40, c.radius, 1.0, c.front, c.back, c.thickness);
        AddShelf(*segmented, true);
        NGMesh open;
        ASSERT_TRUE(open.BuildShelfVolume(*segmented, body.GetSlotMin(0), body.GetSlotMax(0)));
        EXPECT_TRUE(IsClosed(open));
        EXPECT_TRUE(NGBoolean3D::IsSolid(open, &why)) << why;
        // The shelf segment, the full shelf alone and with holes.
        for (const int variant : {0, 1, 2}) {
            SCOPED_TRACE(variant == 0 ? "segment" : variant == 1 ? "shelf" : "shelf and holes");
            const bool holes = variant == 2;
            if (holes) {
                AddFourHoles(*lens);
            }
            const NLens* built = variant == 0 ? segmented.get() : lens.get();
            NGMesh mesh;
            std::vector<std::string> failed;
            ASSERT_TRUE(mesh.BuildLens(built, 20, true, 0.0, &failed));
            EXPECT_TRUE(failed.empty()) << failed.front();
            EXPECT_TRUE(mesh.mHasShelfCut);
            int border = -1;
            EXPECT_TRUE(IsClosed(mesh, &border)) << border;
            EXPECT_TRUE(NGBoolean3D::IsSolid(mesh, &why)) << why;
            int shelfWalls = 0;
            int drillWalls = 0;
            for (const uint32_t kind : mesh.mFaceKinds) {
                shelfWalls += (kind & 0x3ff) == 0x008;
                drillWalls += (kind & 0x3ff) == 0x010;
            }
            EXPECT_GT(shelfWalls, 0);
            EXPECT_EQ(drillWalls > 0, holes);
            EXPECT_LT(Volume(mesh), Volume(body));
        }
    }
}

// Should the one difference of the shelf volume and the holes beside it fail, the shelf is cut
// alone and the holes after it: the lens is the same closed solid as by the one difference.
TEST(NGMeshLens, AFailedJointCutOfShelfAndHolesCutsThemApart) {
    // The joint difference is the way of a shelf that is not cut straight into the body.
    NGMeshOptions options;
    options.shelfByDifference = true;
    auto lens = RoundBevelLens();
    AddShelf(*lens, false);
    AddFourHoles(*lens);
    NGMesh joint;
    joint.SetOptions(options);
    NGBuildStages jointStages;
    ASSERT_TRUE(joint.BuildLens(lens.get(), 20, true, 0.0, nullptr, &jointStages));
    ASSERT_EQ(jointStages.mDifferences, 1);

    // The joint cutter loses its quads: open, it is refused.
    static int spoiled = 0;
    spoiled = 0;
    options.jointCutterHook = [](NGMesh& cutter) {
        ++spoiled;
        std::vector<int> faces;
        for (size_t pos = 0; pos < cutter.mFaces.size() && cutter.mFaces[pos] >= 0;) {
            const size_t next = pos + static_cast<size_t>(cutter.mFaces[pos]) + 1;
            if (cutter.mFaces[pos] != 4) {
                faces.insert(faces.end(), cutter.mFaces.begin() + static_cast<long>(pos),
                             cutter.mFaces.begin() + static_cast<long>(next));
            }
            pos = next;
        }
        cutter.mFaces = std::move(faces);
    };
    NGMesh mesh;
    mesh.SetOptions(options);
    NGBuildStages stages;
    std::vector<std::string> failed;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, true, 0.0, &failed, &stages));
    EXPECT_EQ(spoiled, 1);
    EXPECT_TRUE(failed.empty()) << failed.front();
    // The failed joint difference, the shelf's, the four holes' together.
    EXPECT_EQ(stages.mDifferences, 3);
    EXPECT_TRUE(mesh.mHasShelfCut);
    EXPECT_FALSE(mesh.mPolylines.empty());
    int border = -1;
    EXPECT_TRUE(IsClosed(mesh, &border)) << border;
    std::string why;
    EXPECT_TRUE(NGBoolean3D::IsSolid(mesh, &why)) << why;
    EXPECT_NEAR(Volume(mesh), Volume(joint), 1e-6);
    bool shelfWall = false;
    int drillWalls = 0;
    for (const uint32_t kind : mesh.mFaceKinds) {
        shelfWall = shelfWall || (kind & 0x3ff) == 0x008;
        drillWalls += (kind & 0x3ff) == 0x010;
    }
    EXPECT_TRUE(shelfWall);
    EXPECT_GE(drillWalls, 4 * 20);
}

// A hole whose difference fails (a drill of no diameter: its prism has no faces to cut with,
// and overlapping the first hole it is cut on its own) is named in the failed cuts; the build
// still succeeds and the lens keeps the other holes, closed, without that one.
TEST(NGMeshLens, AFailedCutIsReportedAndTheLensShownWithoutIt) {
    auto lens = RoundFlatLens();
    AddFourHoles(*lens);
    graphicstest::AddHole(*lens, 18.0, 5.0, 0.0);
    NGMesh mesh;
    std::vector<std::string> failed;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0, &failed));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.front().rfind("drill hole 4: ", 0), 0u) << failed.front();
    int border = -1;
    EXPECT_TRUE(IsClosed(mesh, &border)) << border;
    const double hole = PolygonArea(20, 0.75) * (kBack - kFront);
    EXPECT_NEAR(Volume(mesh), PolygonArea(40, 25.0) * (kBack - kFront) - 4.0 * hole, 1e-3);
}

TEST(NGMeshLens, HolesWithoutShelfAreCutAndLeaveNoStrips) {
    auto lens = RoundFlatLens();
    AddFourHoles(*lens);
    NGMesh mesh;
    ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, false, 0.0));
    EXPECT_TRUE(mesh.mPolylines.empty());
    EXPECT_FALSE(mesh.mHasShelfCut);
    const double hole = PolygonArea(20, 0.75) * (kBack - kFront);
    EXPECT_NEAR(Volume(mesh), PolygonArea(40, 25.0) * (kBack - kFront) - 4.0 * hole, 1e-3);
}

// The lens body at the outlines hosts send (elliptic, bevelled, 200 and 800 points), plain, with a
// full shelf and with the shelf and four holes: closed, every edge once each way, wound the way
// the view draws (inwards), free of self-intersections; each cut removes material, and the four
// holes, all inside the shelf contour, take exactly their prisms' volume out of the shelved lens.
TEST(NGMeshLens, BodyIsWatertightPlainShelvedAndDrilledAtHostOutlineSizes) {
    const double hole = PolygonArea(20, 0.75) * (kBack - kFront);
    for (const int points : {200, 800}) {
        SCOPED_TRACE(points);
        double volumes[3] = {};
        for (const int kind : {0, 1, 2}) {
            SCOPED_TRACE(kind == 0 ? "plain" : kind == 1 ? "shelf" : "shelf and holes");
            auto lens = graphicstest::MakeLens(points, graphicstest::Ellipse, 1.0);
            if (kind > 0) {
                AddShelf(*lens, false);
            }
            if (kind > 1) {
                AddFourHoles(*lens);
            }
            NGMesh mesh;
            std::vector<std::string> failed;
            ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, kind > 0, 0.0, &failed));
            EXPECT_TRUE(failed.empty()) << failed.front();
            EXPECT_EQ(mesh.mHasShelfCut, kind > 0);
            int border = -1;
            EXPECT_TRUE(IsClosed(mesh, &border)) << border << " edges not used once each way";
            std::string why;
            EXPECT_TRUE(NGBoolean3D::IsSolid(mesh, &why)) << why;
            const double signedVolume = SignedVolume(mesh);
            EXPECT_LT(signedVolume, 0.0) << "wound inwards, as the view draws";
            volumes[kind] = -signedVolume;
        }
        EXPECT_LT(volumes[1], volumes[0]);
        EXPECT_NEAR(volumes[1] - volumes[2], 4.0 * hole, 1e-3);
    }
}

// A shelf along the whole edge is cut straight into the body, no solid difference made: the lens
// is a closed, self-intersection free solid wound as the view draws, with the shelf wall's kinds,
// and holds the volume of the lens the difference cuts within 0.1 % (the two differ where the
// difference's shelf volume merges straight runs of its wall within 0.01 mm, and where the new
// back face's grid, finer than the body's, follows a curved back more closely), at the outline
// sizes of the tests, of jobs and of fine host traces, with and without the four holes
// (cut from the shelved body, together in one difference), flat and as minus and plus menisci.
// A lens without a shelf is the same either way. A full shelf whose floor lies behind the lens at
// its thin ends is left to the difference, which cuts it.
TEST(NGMeshLens, ShelfCutIntoTheBodyIsTheSolidTheDifferenceCuts) {
    constexpr double kVolumeTolerance = 0.001;
    struct Curves {
        double front;  // 0: a flat lens
        double back;
        double thickness;
    };
    constexpr Curves kFlat{0.0, 0.0, 0.0};
    struct Case {
        const char* name;
        int points;
        bool shelf;
        bool holes;
        Curves curves;
        int differences;  // of the direct build
    };
    const Case cases[] = {
        {"80 plain", 80, false, false, kFlat, 0},
        {"80 drilled", 80, false, true, kFlat, 1},
        {"80 shelved", 80, true, false, kFlat, 0},
        {"80 shelved and drilled", 80, true, true, kFlat, 1},
        {"400 plain", 400, false, false, kFlat, 0},
        {"400 shelved", 400, true, false, kFlat, 0},
        {"400 shelved and drilled", 400, true, true, kFlat, 1},
        {"800 drilled", 800, false, true, kFlat, 1},
        {"800 shelved and drilled", 800, true, true, kFlat, 1},
        {"80 minus meniscus, shelved and drilled", 80, true, true, {8.0, -10.0, 2.0}, 1},
        {"400 plus meniscus, shelved", 400, true, false, {8.0, -4.0, 6.0}, 0},
        {"80 plus meniscus with thin ends", 80, true, false, {6.0, -2.0, 3.6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&c] {
            auto lens = c.curves.front != 0.0
                            ? graphicstest::MakeCurvedLens(c.points, graphicstest::Ellipse, 1.0,
                                                           c.curves.front, c.curves.back,
                                                           c.curves.thickness)
                            : graphicstest::MakeLens(c.points, graphicstest::Ellipse, 1.0);
            if (c.shelf) {
                AddShelf(*lens, false);
            }
            if (c.holes) {
                AddFourHoles(*lens);
            }
            return lens;
        };
        const auto lens = make();
        NGMesh byDifference;
        NGMeshOptions options;
        options.shelfByDifference = true;
        byDifference.SetOptions(options);
        std::vector<std::string> failed;
        ASSERT_TRUE(byDifference.BuildLens(lens.get(), 20, c.shelf, 0.0, &failed));
        ASSERT_TRUE(failed.empty()) << failed.front();

        NGMesh mesh;
        NGBuildStages stages;
        ASSERT_TRUE(mesh.BuildLens(lens.get(), 20, c.shelf, 0.0, &failed, &stages));
        EXPECT_TRUE(failed.empty()) << failed.front();
        EXPECT_EQ(stages.mDifferences, c.differences);
        EXPECT_EQ(mesh.mHasShelfCut, c.shelf);
        EXPECT_EQ(mesh.mPolylines.size(), byDifference.mPolylines.size());
        int border = -1;
        EXPECT_TRUE(IsClosed(mesh, &border)) << border << " edges not used once each way";
        std::string why;
        EXPECT_TRUE(NGBoolean3D::IsSolid(mesh, &why)) << why;
        EXPECT_LT(SignedVolume(mesh), 0.0) << "wound inwards, as the view draws";
        EXPECT_NEAR(Volume(mesh), Volume(byDifference), kVolumeTolerance * Volume(byDifference));
        int shelfWalls = 0;
        int drillWalls = 0;
        for (const uint32_t kind : mesh.mFaceKinds) {
            shelfWalls += (kind & 0x3ff) == 0x008;
            drillWalls += (kind & 0x3ff) == 0x010;
        }
        EXPECT_EQ(shelfWalls > 0, c.shelf);
        EXPECT_EQ(drillWalls > 0, c.holes);
        EXPECT_FALSE(mesh.mSkeleton.IsEmpty());
    }
}

// The debug dumps go to "temp/" of the data folder only while their switches are on; with them
// off a build writes nothing and makes no folder.
TEST(NGMeshLens, DebugDumpsMakeTheirFolderOnlyWhileSwitchedOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        const testsupport::TempDir folder;
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        NGMeshOptions options;
        options.debugMeshDump = on;
        options.debugImages = on;
        auto lens = RoundBevelLens();
        AddShelf(*lens, false);
        AddFourHoles(*lens);
        NGMesh mesh;
        mesh.SetOptions(options);
        const bool built = mesh.BuildLens(lens.get(), 20, true, 0.0);
        std::filesystem::current_path(before);
        ASSERT_TRUE(built);
        if (on) {
            for (const char* dump : {"temp/Lens.obj", "temp/Shelf.obj", "temp/ContourFront.bmp",
                                     "temp/AnimationOBJ/BooleanResult.obj"}) {
                EXPECT_TRUE(std::filesystem::exists(folder / dump)) << dump;
            }
        } else {
            EXPECT_TRUE(std::filesystem::is_empty(folder.Path()))
                << "no dump and no folder while the switches are off";
        }
    }
}

}  // namespace

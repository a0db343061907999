/*
 * The tests pin down the geometry behind the collision model: polygons and boxes, the machine
 * parts built from them, and the matrix and trackball helpers of the view. Shapes are built from
 * plain numbers, then turned, opened, closed or given a height, and their vertices or box extents
 * are compared with positions worked out by hand. Polygons keep a local and a world shape, so much
 * depends on which one a call reads or starts from. Later tests use what the earlier ones settle,
 * such as the vertex order of a ring or the hit between box groups and polygon groups.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/machine/NCdsBaxis.h"
#include "src/machine/NCdsPrimitives.h"
#include "src/machine/NCdsSpindle.h"
#include "src/machine/NCdsViewMath.h"

using namespace ozcollide;

namespace {

// Compares by component with an absolute tolerance, so a tolerance of 0 demands the exact value. A
// miss is reported and the test goes on.
void ExpectVec(const Vec3f& v, float x, float y, float z, float tolerance, const char* what) {
    EXPECT_NEAR(v.x, x, tolerance) << what;
    EXPECT_NEAR(v.y, y, tolerance) << what;
    EXPECT_NEAR(v.z, z, tolerance) << what;
}

// Takes the centre and the half sizes: MakeBox(2, 0, 0, 1, 1, 1) spans x from 1 to 3.
Box MakeBox(float cx, float cy, float cz, float hx, float hy, float hz) {
    return Box{{cx, cy, cz}, {hx, hy, hz}};
}

}  // namespace

TEST(NCdsPrimitives, CylindersHaveTwoRingsOfTheirSegmentsAndFourTrianglesPerSegment) {
    NCylinder cylinder;
    cylinder.Build(0.0f, 0.0f, 0.0f, 10.0f, 5.0f, 5.0f, 16, 0.0f);
    EXPECT_EQ(cylinder.VertexCount(), 32u);
    EXPECT_EQ(cylinder.TriangleCount(), 64u);
    // Ring A is the top ring, ring B the base, each at its radius plus the margin.
    NCylinder withMargin;
    // The arguments are the base point, height, base radius, top radius, segments and margin. The
    // margin also lengthens the cylinder, upwards alone: the base stays at z 1 and the top ends at
    // 1 + 10 + 2 * 0.5 = 12.
    withMargin.Build(0.0f, 0.0f, 1.0f, 10.0f, 5.0f, 3.0f, 16, 0.5f);
    ExpectVec(withMargin.GetLocalVertex(0), 3.5f, 0.0f, 12.0f, 1e-5f, "top ring, radius 3 + 0.5");
    // With 16 segments the top ring fills indices 0 to 15, so 16 is the first base vertex.
    ExpectVec(withMargin.GetLocalVertex(16), 5.5f, 0.0f, 1.0f, 1e-5f, "base ring at the base z");

    NCylinderFlat flat;
    // At radius 9.5 a half-width of 8.5 is passed from about 63.5 degrees on, because asin(8.5 /
    // 9.5) is 63.5. The ring points between there and 116.5 degrees, and those opposite, are
    // therefore too far out.
    flat.Build(0.0f, 0.0f, 0.0f, 10.0f, 9.5f, 8.5f, 48, 0.0f);
    const size_t n = flat.VertexCount() / 2;
    EXPECT_LT(n, 48u) << "the flats cut away the ring points beyond the half-width";
    EXPECT_EQ(flat.VertexCount() % 2, 0u) << "the same points in both rings";
    for (size_t i = 0; i < flat.VertexCount(); ++i) {
        EXPECT_LE(std::fabs(flat.GetLocalVertex(i).y), 8.5f + 1e-5f);
    }

    NCylinderOval oval;
    // Sixteen segments are 22.5 degrees apart, which puts vertex 0 on the X axis and vertex 4 at
    // 90 degrees on the Y axis. Together they show both semi-axes.
    oval.Build(0.0f, 0.0f, 0.0f, 10.0f, 11.0f, 8.0f, 16, 0.0f);
    ExpectVec(oval.GetLocalVertex(0), 11.0f, 0.0f, 10.0f, 1e-4f, "semi-axis along X");
    ExpectVec(oval.GetLocalVertex(4), 0.0f, 8.0f, 10.0f, 1e-4f, "semi-axis along Y");
}

TEST(NCdsPrimitives, BoxesOverlapWhenTouchingAndTrianglesOnAFaceOverlap) {
    const Box a = MakeBox(0, 0, 0, 1, 1, 1);
    // Contact counts as overlap: the second box starts at 2 - 1 = 1, just where the first one
    // ends. The next check opens a gap of 0.001, which must already separate them.
    EXPECT_TRUE(Box::Overlaps(a, MakeBox(2, 0, 0, 1, 1, 1))) << "faces touching at x = 1";
    EXPECT_FALSE(Box::Overlaps(a, MakeBox(2.001f, 0, 0, 1, 1, 1)));
    EXPECT_TRUE(Box::IntersectsTriangle(a, {1, -5, -5}, {1, 5, -5}, {1, 0, 5}))
        << "a triangle lying exactly on the face x = 1";
    EXPECT_FALSE(Box::IntersectsTriangle(a, {1.01f, -5, -5}, {1.01f, 5, -5}, {1.01f, 0, 5}));
    EXPECT_TRUE(Box::IntersectsTriangle(a, {-5, -5, 0}, {5, -5, 0}, {0, 5, 0}))
        << "a large triangle through the box";
    // Here the box's own axes are enough to separate, since the triangle starts at x = 3 and the
    // box ends at 1.
    EXPECT_FALSE(Box::IntersectsTriangle(a, {3, 3, 0}, {5, 3, 0}, {3, 5, 0}));
    // Separated only by an edge's axis: the triangle's bounding box overlaps the box, but its
    // near edge x + y = 2.5 passes outside the corner (1, 1).
    EXPECT_FALSE(Box::IntersectsTriangle(a, {2.5f, 0, 0}, {0, 2.5f, 0}, {5, 5, 0}));
    // With the near edge at x + y = 1.5 the corner (1, 1), whose sum is 2, lies on the triangle's
    // side, so the same edge axis no longer separates.
    EXPECT_TRUE(Box::IntersectsTriangle(a, {1.5f, 0, 0}, {0, 1.5f, 0}, {5, 5, 0}));
    // The merged box also covers the gap between its parts: -1..1 and 3..5 become -1..5, which is
    // centre 2 and half size 3.
    const Box merged = Box::Merge(a, MakeBox(4, 0, 0, 1, 1, 1));
    ExpectVec(merged.center, 2, 0, 0, 1e-6f, "merged centre");
    ExpectVec(merged.extent, 3, 1, 1, 1e-6f, "merged extent");
}

TEST(NCdsPrimitives, TrianglePointsAreCheckedAndRotationTurnsAboutThePivot) {
    NBox box;
    box.SetFromCorner(0, 0, 0, 1, 1, 1, 0);
    EXPECT_EQ(box.VertexCount(), 8u);
    // Indices start at 0, so the count itself is the first invalid one.
    EXPECT_THROW(box.GetTrianglePoint(box.TriangleCount(), 0), NPolygonException);
    // EXPECT_THROW looks at the type alone; the call is repeated to read the message, which tells
    // a bad triangle index from a bad corner.
    try {
        box.GetTrianglePoint(box.TriangleCount(), 0);
    } catch (const NPolygonException& e) {
        EXPECT_STREQ(e.what(), "triangleIndex OutOfRange");
    }
    try {
        // A triangle has the corners 0 to 2, so 3 is out of range although triangle 0 exists.
        box.GetTrianglePoint(0, 3);
    } catch (const NPolygonException& e) {
        EXPECT_STREQ(e.what(), "trianglePoint OutOfRange");
    }

    // Seen from the pivot the point is at (0, 50). A quarter turn takes it to (-50, 0), and adding
    // the pivot back gives (-70, -50). Axis 2 is Z and the angle is in degrees.
    ExpectVec(NPolygon::RotatePoint({-20, 0, 0}, 2, 90.0, {-20, -50, 0}), -70, -50, 0, 1e-4f,
              "90 degrees about Z through (-20, -50, 0)");
    ExpectVec(NPolygon::RotatePoint({1, 2, 3}, 7, 90.0, {0, 0, 0}), 1, 2, 3, 0,
              "an unknown axis leaves the point");

    // Rotations chain from the world shape, or start again from the local one.
    NPolygon p;
    p.AddVertex({1, 0, 0});
    // The last argument picks the starting shape: true begins at the local vertices and drops
    // earlier turns, false goes on from the world vertices. So (1, 0) goes to (0, 1), then to (-1,
    // 0), and the later call with true brings it back to (0, 1).
    p.Rotate(90.0, {0, 0, 0}, 2, true);
    p.Rotate(90.0, {0, 0, 0}, 2, false);
    ExpectVec(p.GetWorldVertex(0), -1, 0, 0, 1e-5f, "two chained quarter turns");
    p.Rotate(90.0, {0, 0, 0}, 2, true);
    ExpectVec(p.GetWorldVertex(0), 0, 1, 0, 1e-5f, "from the local shape again");
}

// A polygon's bounding box follows its world vertices through every change, also when it was
// asked for before the change.
TEST(NCdsPrimitives, TheBoundingBoxFollowsEveryChangeOfTheVertices) {
    NBox box;
    // SetFromCorner takes a corner and full sizes, unlike MakeBox: this box spans 0..2 on each
    // axis and has its centre at 1.
    box.SetFromCorner(0, 0, 0, 2, 2, 2, 0);
    ExpectVec(box.GetBoundingBox().center, 1, 1, 1, 1e-6f, "as built");
    box.Rotate(90.0, {0, 0, 0}, 2, true);
    ExpectVec(box.GetBoundingBox().center, -1, 1, 1, 1e-5f, "turned a quarter about Z");
    box.Rotate(90.0, {0, 0, 0}, 2, false);
    ExpectVec(box.GetBoundingBox().center, -1, -1, 1, 1e-5f, "turned on from the world shape");
    box.SetVertex(6, {10, 10, 10});
    // The other vertices reach at most 2 on any axis, so the single moved vertex decides the high
    // corner.
    ExpectVec(box.GetBoundingBox().High(), 10, 10, 10, 1e-6f, "a vertex set anew");
    box.AddVertex({-20, 0, 0});
    EXPECT_NEAR(box.GetBoundingBox().Low().x, -20.0f, 1e-6f) << "a vertex added";
    box.Clear();
    ExpectVec(box.GetBoundingBox().center, 0, 0, 0, 1e-6f, "no vertices: the start values");
    // An empty polygon still answers with a box, and a huge one, from -999 to 999. Code that
    // merges boxes has to know this; groups report emptiness through their return value instead.
    ExpectVec(box.GetBoundingBox().extent, 999, 999, 999, 1e-3f, "no vertices: the start values");
}

TEST(NCdsPrimitives, AGroupWithoutMembersAddsNothingToItsParentsBox) {
    NGroupOfPolygon parent;
    NGroupOfPolygon empty;
    NBox box;
    box.SetFromCorner(0, 0, 0, 2, 2, 2, 0);
    // Groups are handed the addresses of stack objects here, so they must not delete what is added
    // to them, and the members have to outlive the group.
    parent.AddPolygon(&box);
    parent.AddGroup(&empty);
    Box bounds;
    Box nothing;
    // False means there was nothing to enclose, and the caller must test it before using the box.
    EXPECT_FALSE(empty.GetBoundingBox(nothing));
    ASSERT_TRUE(parent.GetBoundingBox(bounds));
    ExpectVec(bounds.center, 1, 1, 1, 1e-6f, "only the box counts");
    ExpectVec(bounds.extent, 1, 1, 1, 1e-6f, "only the box counts");

    // A box group finds the polygon and marks both groups.
    NGroupOfBox boxes;
    // AddBox takes centre and half sizes, so this box reaches from z 1.5 to 4.5 and cuts the
    // polygon's top face at z 2. Shifted by 5 it starts at 6.5 and is clear.
    boxes.AddBox({1, 1, 3}, {0.5f, 0.5f, 1.5f});
    EXPECT_TRUE(boxes.Collides(parent));
    EXPECT_TRUE(boxes.IsCollided());
    EXPECT_TRUE(parent.IsCollided());
    boxes.SetPosition({0, 0, 5});
    parent.ClearCollided();
    EXPECT_FALSE(boxes.Collides(parent));
}

TEST(NCdsShapes, ToolsAreBuiltByKindAndStackTheirSections) {
    // The arguments are the kind, the length and the radius. The tool hangs down from z 0, so
    // length 80 ends at -80, and the sign of the radius is dropped: -12 gives a half width of 12.
    NCdsTool block(3, 80.0, -12.0);
    ASSERT_EQ(block.BoxCount(), 2u);
    ExpectVec(block.GetLocalBox(0).center, 0, 0, -40, 1e-5f, "block from -80 to 0");
    ExpectVec(block.GetLocalBox(0).extent, 12, 12, 40, 1e-5f, "block half width |r|");
    ExpectVec(block.GetLocalBox(1).center, 0, 0, -15, 1e-5f, "shank from -30 to 0");
    ExpectVec(block.GetLocalBox(1).extent, 11, 11, 15, 1e-5f, "shank half width 11");

    NCdsTool wheel(1, 80.0, 30.0);
    EXPECT_EQ(wheel.BoxCount(), 16u) << "a disc body and a disc shank of eight boxes each";
    // Sections take a radius and a height and are stacked upwards from the free end at -80. Ten
    // high gives -80..-70, and the next, five high, goes on to -65. Their boxes follow the 16 of
    // body and shank, eight per section, hence the indices 16 and 24.
    wheel.AddSection(30.0, 10.0);
    wheel.AddSection(25.0, 5.0);
    ASSERT_EQ(wheel.BoxCount(), 32u);
    ExpectVec(wheel.GetLocalBox(16).center, 0, 0, -75, 1e-5f, "first section -80 to -70");
    ExpectVec(wheel.GetLocalBox(24).center, 0, 0, -67.5f, 1e-5f, "second section -70 to -65");
    // The box at 0 degrees spans the full radius along X and has no width along Y; its Z half size
    // is half of the section's 5.
    ExpectVec(wheel.GetLocalBox(24).extent, 25, 0, 2.5f, 1e-5f, "the first disc box at 0 deg");
}

TEST(NCdsShapes, TheSpindleCarriesOneToolAndTheProbesFollowTheirState) {
    NCdsSpindle spindle;
    ASSERT_EQ(spindle.ChildCount(), 2u) << "probing system and body";
    auto tool = std::make_shared<NCdsTool>(1, 60.0, 10.0);
    spindle.SetTool(tool);
    // Setting the tool that is already mounted must not add a second child, or its boxes would be
    // checked twice.
    spindle.SetTool(tool);
    EXPECT_EQ(spindle.ChildCount(), 3u) << "the same tool twice is one child";
    EXPECT_EQ(spindle.GetChild(2), tool.get());
    // A null pointer takes the tool off and leaves the two fixed children, so the tool is the
    // child at index 2 whenever there is one.
    spindle.SetTool(nullptr);
    EXPECT_EQ(spindle.ChildCount(), 2u);
    EXPECT_FALSE(spindle.HasTool());

    NCdsProbingSystem& probes = spindle.GetProbingSystem();
    ExpectVec(probes.GetLocalBox(0).extent, 19.176f, 20.95f, 55.91f, 1e-4f, "as built");
    probes.Close();
    // Closing shortens the box along Z and also narrows its X half size by 0.75, from 19.176 to
    // 18.426. Opening restores the Z size and leaves X narrowed, so the state depends on whether a
    // close came before.
    ExpectVec(probes.GetLocalBox(0).extent, 18.426f, 20.95f, 32.1f, 1e-4f, "closed");
    probes.Open();
    ExpectVec(probes.GetLocalBox(0).extent, 18.426f, 20.95f, 55.91f, 1e-4f,
              "open after a close is not the built width");
}

TEST(NCdsShapes, AClosedAndRetractedToolStoreCoincidesWithItsHousing) {
    NCdsToolStore store;
    EXPECT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.IsExtended());
    store.Close();
    store.Retract();
    for (size_t i = 0; i < 8; ++i) {
        const Vec3f housing = store.GetHousing().GetWorldVertex(i);
        // The comparison is exact, without a tolerance: closed and retracted parts must end up at
        // the very same float values as the housing.
        EXPECT_EQ(store.GetCover().GetWorldVertex(i), housing) << "cover vertex " << i;
        EXPECT_EQ(store.GetDrawer().GetWorldVertex(i), housing) << "drawer vertex " << i;
    }
    EXPECT_EQ(store.GetCover().TriangleCount(), 16u) << "the triangles are kept";
}

TEST(NCdsShapes, TheStandardClampSwingsOnItsHingeAndIndustrialClampsFollowTheirHeight) {
    NCdsLensClamp clamp(1, 0, 0);
    clamp.SetB(0.0);  // open: 90 degrees about Z through (-20, -50, 0)
    // This follows from the closed position checked below. (7.9, -7.82) lies at (27.9, 42.18) from
    // the hinge, a quarter turn makes that (-42.18, 27.9), and adding (-20, -50) gives (-62.18,
    // -22.1).
    ExpectVec(clamp.GetPolygon(2)->GetWorldVertex(0), -62.18f, -22.1f, 64.75f, 1e-3f,
              "the pad's first vertex of the open clamp");
    clamp.Close();
    ExpectVec(clamp.GetPolygon(2)->GetWorldVertex(0), 7.9f, -7.82f, 64.75f, 1e-4f, "closed");

    NCdsLensClamp industrial(1, 0, 1);
    // The height of an industrial clamp goes into its local vertices, not just the world ones, so
    // the built value has to be read before the clamp is changed.
    const float built = industrial.GetPolygon(1)->GetLocalVertex(0).z;
    industrial.Close();
    industrial.SetClampHeight(60.0);
    EXPECT_NEAR(industrial.GetPolygon(1)->GetLocalVertex(0).z, built + 6.785f, 1e-3f)
        << "a closed industrial clamp at height 60 stands 6.785 mm higher";
    industrial.Open();
    EXPECT_NEAR(industrial.GetPolygon(1)->GetLocalVertex(0).z, built, 1e-4f)
        << "an open one at its built height";
}

TEST(NCdsShapes, BuildValuesAreNormalisedAsTheModelKnowsThem) {
    const struct {
        // The first four columns are what the constructor is given, the kept ones what the parts
        // report afterwards. Values out of range are replaced without an error.
        int32_t variant, topside, chuck, bAxis;
        int32_t keptVariant, keptTopside, keptChuck;
        size_t chuckPolygons;
    } cases[] = {
        {0, 5, 7, 3, 1, 0, 0, 1},   // unknown values: the standard build, chuck type 0
        {2, 1, -1, 0, 2, 1, 0, 1},  // variant 2 kept on the standard clamp
        {5, 0, 1, 1, 5, 0, 1, 2},   // industrial type 1: a disc under the chuck
        {1, 0, 6, 2, 1, 0, 6, 1},
    };
    for (const auto& c : cases) {
        NCdsBaxis baxis(c.variant, c.topside, c.chuck, c.bAxis);
        // The B-axis type is reported as given in each row, including 3, while the other values
        // may be replaced.
        EXPECT_EQ(baxis.GetBAxisType(), c.bAxis);
        EXPECT_EQ(baxis.GetLensClamp().GetVariant(), c.keptVariant) << "variant " << c.variant;
        EXPECT_EQ(baxis.GetLensClamp().GetTopsideClampType(), c.keptTopside);
        EXPECT_EQ(baxis.GetLowerChuck().GetChuckType(), c.keptChuck) << "chuck " << c.chuck;
        EXPECT_EQ(baxis.GetLowerChuck().PolygonCount(), c.chuckPolygons);
    }
    // B-axis type 3: a chuck of height 0 at z 0; a clamp height is stored but moves nothing.
    NCdsBaxis odd(1, 0, 0, 3);
    EXPECT_FLOAT_EQ(odd.GetLowerChuck().GetPolygon(0)->GetLocalVertex(0).z, 0.0f);
    odd.SetClampHeight(50.0);
    EXPECT_DOUBLE_EQ(odd.GetClampHeight(), 50.0);
    // A top-side clamp type of 5 is 0: the cylinder of radius 10.4995.
    NCdsLensClamp topside(1, 5, 0);
    // Vertex 0 of a ring lies at angle 0, so its x is the radius itself.
    EXPECT_NEAR(topside.GetPolygon(1)->GetLocalVertex(0).x, 10.4995f, 1e-4f);
}

TEST(NCdsShapes, CTurnsOnlyTheChuckAndBTurnsAllButTheHousing) {
    NCdsBaxis baxis(1, 0, 5, 0);  // an oval chuck shows its turn
    // Both angles are set before the vertices are read, so the comparisons start from a known
    // pose.
    baxis.SetB(0.0);
    baxis.SetC(0.0);
    // These are copies; a reference could change with the next SetB or SetC.
    const Vec3f chuckAt0 = baxis.GetLowerChuck().GetPolygon(0)->GetWorldVertex(0);
    const Vec3f housing = baxis.GetGroup(2)->GetPolygon(0)->GetWorldVertex(0);  // G1
    const Vec3f body = baxis.GetGroup(3)->GetPolygon(0)->GetWorldVertex(0);     // G2
    baxis.SetC(90.0);
    // A quarter turn about Z takes (x, y) to (-y, x) and leaves z alone.
    ExpectVec(baxis.GetLowerChuck().GetPolygon(0)->GetWorldVertex(0), -chuckAt0.y, chuckAt0.x,
              chuckAt0.z, 1e-3f, "C turns the chuck about Z");
    EXPECT_EQ(baxis.GetGroup(3)->GetPolygon(0)->GetWorldVertex(0), body) << "C leaves G2";
    baxis.SetB(30.0);
    EXPECT_EQ(baxis.GetGroup(2)->GetPolygon(0)->GetWorldVertex(0), housing) << "G1 never turns";
    EXPECT_NE(baxis.GetGroup(3)->GetPolygon(0)->GetWorldVertex(0), body) << "B turns G2";
}

TEST(NCdsViewMath, MatricesAndTheTrackball) {
    NMatrix4 m = NewIdentityMatrix();
    // This angle is in radians, whereas the polygons turn by degrees. Elements 0 to 3 then hold
    // where the X axis goes, (0, 1, 0), and elements 4 to 7 the image of Y, (-1, 0, 0).
    RotateMatrixZ(static_cast<float>(M_PI / 2.0), m);
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[static_cast<size_t>(i)], expected[i], 1e-6f) << "element " << i;
    }
    const NMatrix4 product = MultiplyMatrix(m, NewIdentityMatrix());
    EXPECT_EQ(product, m);

    NVirtualSphere sphere;
    // Filled with zeros beforehand, so the identity can come from nowhere but the call.
    NMatrix4 rotation{};
    sphere.GetRotation(100, 100, 100, 100, 100, 100, 50, rotation);
    EXPECT_EQ(rotation, NewIdentityMatrix()) << "equal points give the identity";
    // The point is 100 from the centre with a radius of 50, thus two radii out; it is pulled back
    // to length 1.
    const Vec3f rim = NVirtualSphere::MapToSphere(200, 100, 100, 100, 50);
    ExpectVec(rim, 1, 0, 0, 1e-6f, "beyond the radius: on the rim, z 0");
}

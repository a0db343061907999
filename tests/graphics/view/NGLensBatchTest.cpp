// The lens batches: colour rules, blinking, and what each view kind shows of the mesh.

#include <gtest/gtest.h>

#include <ostream>

#include "src/graphics/view/NGLensBatch.h"

namespace {

// The fault bit moves a kind to a blinking table entry: plain entries 0 to 4 go up by 9 (drill 4
// becomes 13), while 7 and 8 go up by 7 (back 7 becomes 14).
constexpr uint32_t kFault = 0x400;

// Expected colour table entries for one combination of kind bits. Face and vertex are kept apart
// because the order of the rules differs: 0x010 | 0x040 gives 7 for a face but 4 for a vertex.
struct ColourRule {
    uint32_t kind;
    int face;
    int vertex;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing parameter. The
// switch back to decimal keeps the two indices from being printed in hex.
void PrintTo(const ColourRule& r, std::ostream* os) {
    *os << "kind 0x" << std::hex << r.kind << std::dec << " face " << r.face << " vertex "
        << r.vertex;
}

class LensColourRules : public ::testing::TestWithParam<ColourRule> {};

TEST_P(LensColourRules, FirstRuleThatAppliesDecides) {
    const ColourRule& r = GetParam();
    EXPECT_EQ(NGLensColors::FaceIndex(r.kind), r.face) << std::hex << r.kind;
    EXPECT_EQ(NGLensColors::VertexIndex(r.kind), r.vertex) << std::hex << r.kind;
}

// Faces: back and front decide before drill; vertices and edges: drill before back and front.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LensColourRules,
    ::testing::Values(ColourRule{0x020 | 0x010 | 0x040, 5, 5}, ColourRule{0x010 | 0x040, 7, 4},
                      ColourRule{0x010 | 0x040 | kFault, 14, 13}, ColourRule{0x010 | 0x080, 8, 4},
                      ColourRule{0x010 | 0x200, 4, 4}, ColourRule{0x010 | kFault, 13, 13},
                      ColourRule{0x040 | 0x080, 7, 7}, ColourRule{0x080 | kFault, 15, 15},
                      ColourRule{0x008 | 0x001, 3, 3}, ColourRule{0x008 | kFault, 12, 12},
                      ColourRule{0x001 | 0x002, 0, 0}, ColourRule{0x001 | kFault, 9, 9},
                      ColourRule{0x002 | 0x004, 1, 1}, ColourRule{0x002 | kFault, 10, 10},
                      ColourRule{0x004, 2, 2}, ColourRule{0x004 | kFault, 11, 11},
                      ColourRule{0x100 | 0x200, 8, 8}, ColourRule{kFault, 15, 15}));

TEST(NGLensColors, BlinkRunsFromEntryNineToSixteenAndBack) {
    NGMesh palette;  // the first mesh fills the tables
    const std::vector<NGColor>& t = NGMesh::OpaqueColors;
    // Stops the test here if the table is short, since entry 16 is read below.
    ASSERT_EQ(t.size(), 17u);
    const NGColor half = NGLensColors::BlinkColor(t, 8, false);
    EXPECT_DOUBLE_EQ(half.mRed, 0.5 * t[9].mRed + 0.5 * t[16].mRed);
    EXPECT_DOUBLE_EQ(half.mGreen, 0.5 * t[9].mGreen + 0.5 * t[16].mGreen);
    EXPECT_DOUBLE_EQ(half.mBlue, 0.5 * t[9].mBlue + 0.5 * t[16].mBlue);
    EXPECT_EQ(NGLensColors::BlinkColor(t, 0, false), t[9]);
    EXPECT_EQ(NGLensColors::BlinkColor(t, 16, false), t[16]);
    // A full cycle takes 32 steps: 16 up to the last entry and 16 back, so step 24 gives the same
    // mix as step 8.
    EXPECT_EQ(NGLensColors::BlinkColor(t, 32, false), t[9]);
    EXPECT_EQ(NGLensColors::BlinkColor(t, 24, false), half);
    EXPECT_DOUBLE_EQ(NGLensColors::BlinkColor(NGMesh::TranslucentColors, 8, true).mAlpha, 1.0);
}

// Four triangles of one kind each (front surface, back surface, drill wall, rim band), each
// with its own three vertices, and one edge of two back vertices.
NGMesh FourFaces(uint32_t drillFault = 0) {
    NGMesh mesh;
    const uint32_t kinds[] = {0x080 | 0x100, 0x040 | 0x100, 0x010 | 0x200 | drillFault,
                              0x001 | 0x200};
    for (int f = 0; f < 4; ++f) {
        // The face list is flat: a corner count followed by that many vertex indices. Each
        // triangle therefore takes four ints, which the tests that cut the list apart rely on.
        mesh.mFaces.push_back(3);
        for (int c = 0; c < 3; ++c) {
            mesh.mFaces.push_back(static_cast<int>(mesh.mVertices.size()));
            // Face f lies at x from 10 * f to 10 * f + 2, so a vertex's x tells which face it came
            // from: 20 to 22 is the drill wall, 30 to 32 the rim band.
            mesh.mVertices.emplace_back(f * 10.0 + c, c == 2 ? 1.0 : 0.0, 0.0, kinds[f], -1);
        }
    }
    mesh.mRestVertices = mesh.mVertices;
    // Vertices 3 and 4 are the first two corners of the back triangle.
    mesh.mEdges[NGMesh::EdgeKey(3, 4)] = {1};
    return mesh;
}

// Gives the count of the first triangle draw only, or 0 when the batch has none; LineVertices adds
// up all its line draws.
int TriangleVertices(const NGLensBatch& batch) {
    for (const NGBatchDraw& d : batch.mDraws) {
        if (d.mPrimitive == NGBatchDraw::kTriangles) {
            return d.mCount;
        }
    }
    return 0;
}

int LineVertices(const NGLensBatch& batch) {
    int n = 0;
    for (const NGBatchDraw& d : batch.mDraws) {
        n += d.mPrimitive == NGBatchDraw::kLines ? d.mCount : 0;
    }
    return n;
}

TEST(NGLensBatch, FrontViewHidesBackFacesAndDrillWalls) {
    const NGMesh mesh = FourFaces();
    NGLensBatch front;
    front.BuildBody(mesh, 1, false);
    EXPECT_EQ(TriangleVertices(front), 6) << "front surface and rim band only";
    for (int i = 0; i < 6; ++i) {
        // The batch mirrors x, so the sign is turned back before the comparison with the mesh
        // positions.
        const float x = -front.mVertices[static_cast<size_t>(i)].mPosition[0];
        EXPECT_TRUE(x < 3.0f || (x >= 30.0f && x < 33.0f)) << "vertex at x " << x;
    }
    EXPECT_EQ(LineVertices(front), 2) << "the edge of two back vertices is drawn";
    NGLensBatch body;
    body.BuildBody(mesh, 0, false);
    EXPECT_EQ(TriangleVertices(body), 12);
    EXPECT_FALSE(body.mHasBlinkingColors);
}

TEST(NGLensBatch, VerticesAreMirroredAndCornersReversed) {
    const NGMesh mesh = FourFaces();
    NGLensBatch batch;
    batch.BuildBody(mesh, 0, false);
    // The first face (0,0) (1,0) (2,1) goes last corner first, x mirrored.
    EXPECT_FLOAT_EQ(batch.mVertices[0].mPosition[0], -2.0f);
    EXPECT_FLOAT_EQ(batch.mVertices[0].mPosition[1], 1.0f);
    EXPECT_FLOAT_EQ(batch.mVertices[1].mPosition[0], -1.0f);
    EXPECT_FLOAT_EQ(batch.mVertices[2].mPosition[0], -0.0f);
    // The front triangle's kind 0x080 | 0x100 selects entry 8, read from the translucent table
    // because the opaque option is off.
    const NGColor& front = NGMesh::TranslucentColors[8];
    EXPECT_FLOAT_EQ(batch.mVertices[0].mColor[0], static_cast<float>(front.mRed));
    EXPECT_FLOAT_EQ(batch.mVertices[0].mColor[3], static_cast<float>(front.mAlpha));
    NGLensBatch opaque;
    opaque.BuildBody(mesh, 0, true);
    EXPECT_FLOAT_EQ(opaque.mVertices[0].mColor[3], 1.0f) << "option 0x40 draws faces opaque";
    // Opaque drawing depth-tests the lines that lie on the faces; the offset separates the two in
    // depth so that they do not fight for the same pixels.
    EXPECT_TRUE(opaque.mDraws[0].mPolygonOffset);
}

TEST(NGLensBatch, FaultyFacesBlinkCornerByCornerFromABlockAtTheEnd) {
    NGMesh mesh = FourFaces(kFault);
    // Only two corners of the drill face carry the fault.
    mesh.mVertices[8].flags &= ~kFault;
    NGLensBatch batch;
    batch.BuildBody(mesh, 0, false);
    EXPECT_TRUE(batch.mHasBlinkingColors);
    // The drill face is third of four in the mesh but is moved behind the others, 3 * 3 vertices
    // in. The blinking vertices thus form one run at the end, and slot k belongs to vertex
    // mBlinkFirst + k.
    EXPECT_EQ(batch.mBlinkFirst, 9) << "the three plain faces come first";
    ASSERT_EQ(batch.mBlinkSlots.size(), 3u);
    // Corners last to first: vertex 8 (no fault) first.
    EXPECT_EQ(batch.mBlinkSlots[0], NGLensBatch::kNoBlink);
    EXPECT_EQ(batch.mBlinkSlots[1], NGLensBatch::kBlinkFace);
    EXPECT_EQ(batch.mBlinkSlots[2], NGLensBatch::kBlinkFace);
    EXPECT_FLOAT_EQ(batch.mVertices[9].mColor[0],
                    static_cast<float>(NGMesh::TranslucentColors[4].mRed))
        << "the sound corner of a faulty face keeps its own colour";
    // Recolours the existing vertices without building the batch again. At step 8 the faulty
    // corners, vertices 10 and 11, take the even mix of entries 9 and 16.
    ASSERT_TRUE(batch.UpdateBlink(8, false));
    const NGColor blink = NGLensColors::BlinkColor(NGMesh::TranslucentColors, 8, false);
    EXPECT_FLOAT_EQ(batch.mVertices[10].mColor[1], static_cast<float>(blink.mGreen));
    EXPECT_FLOAT_EQ(batch.mVertices[11].mColor[2], static_cast<float>(blink.mBlue));
    NGLensBatch plain;
    plain.BuildBody(FourFaces(), 0, false);
    // With no blinking vertices there is nothing to refresh, and the call reports that.
    EXPECT_FALSE(plain.UpdateBlink(8, false));
}

TEST(NGLensBatch, ASinglePolylineIsClosedOverItsCrossSections) {
    NGMesh mesh;
    // Twelve points in rings of four are three cross sections. The line takes the first point of
    // each, 0, 4 and 8, and a lone polyline also gets the segment from 8 back to 0.
    mesh.mPolylineRingSize = 4;
    mesh.mPolylines.emplace_back();
    for (int i = 0; i < 12; ++i) {
        mesh.mPolylines[0].emplace_back(i, 0.0, 0.0);
    }
    NGLensBatch batch;
    batch.BuildBody(mesh, 0, false);
    ASSERT_EQ(batch.mVertices.size(), 6u);
    const float expected[] = {0, 4, 4, 8, 8, 0};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(-batch.mVertices[k].mPosition[0], expected[k]) << k;
    }
    mesh.mPolylines.push_back(mesh.mPolylines[0]);
    // Building again replaces the old contents: two open polylines of two segments each give 8
    // vertices, not 8 on top of the earlier 6.
    batch.BuildBody(mesh, 0, false);
    EXPECT_EQ(batch.mVertices.size(), 8u) << "two polylines stay open";
}

TEST(NGLensBatch, GuidePointsAreJoinedOpenInTheFrontColour) {
    NGMesh mesh;
    for (int i = 0; i < 4; ++i) {
        mesh.mGuidePoints.emplace_back(i, 2.0 * i, 0.5);
    }
    NGLensBatch batch;
    batch.BuildBody(mesh, 1, false);
    ASSERT_EQ(LineVertices(batch), 6) << "three segments, the last point not joined back";
    const float expected[] = {0, 1, 1, 2, 2, 3};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(-batch.mVertices[k].mPosition[0], expected[k]) << k;
        // The guide line takes its colour from the opaque table even though the body is built
        // translucent.
        EXPECT_FLOAT_EQ(batch.mVertices[k].mColor[1],
                        static_cast<float>(NGMesh::OpaqueColors[8].mGreen));
    }
    // A copied mesh has to carry the guide points along, and Clear has to drop them, or a reused
    // mesh would still show the old line.
    NGMesh copy(mesh);
    EXPECT_EQ(copy.mGuidePoints.size(), 4u);
    copy.Clear();
    EXPECT_TRUE(copy.mGuidePoints.empty());
}

// The shelf strips, guide points and feature edges follow the faces as one draw of lines, over
// the body when translucent and depth-tested when opaque.
TEST(NGLensBatch, TheBodysLinesAreOneDrawAfterTheFaces) {
    NGMesh mesh = FourFaces();
    // With a ring size of 1 every point is a cross section, so each two-point strip gives exactly
    // one segment.
    mesh.mPolylineRingSize = 1;
    mesh.mPolylines.push_back({NGPoint3D(0.0, 0.0, 0.0), NGPoint3D(1.0, 0.0, 0.0)});
    mesh.mPolylines.push_back({NGPoint3D(0.0, 1.0, 0.0), NGPoint3D(1.0, 1.0, 0.0)});
    mesh.mGuidePoints = {NGPoint3D(0.0, 2.0, 0.0), NGPoint3D(1.0, 2.0, 0.0)};
    for (const bool opaque : {false, true}) {
        NGLensBatch batch;
        batch.BuildBody(mesh, 0, opaque);
        ASSERT_EQ(batch.mDraws.size(), 2u);
        const NGBatchDraw& lines = batch.mDraws[1];
        EXPECT_EQ(lines.mPrimitive, NGBatchDraw::kLines);
        // The draws share one vertex array: the faces fill the first 12 vertices and the lines the
        // 8 after them, with no gap and nothing left over.
        EXPECT_EQ(lines.mFirst, batch.mDraws[0].mCount);
        EXPECT_EQ(lines.mCount, 2 + 2 + 2 + 2) << "two strips, one guide segment, one edge";
        EXPECT_EQ(lines.mFirst + lines.mCount, static_cast<int>(batch.mVertices.size()));
        EXPECT_EQ(lines.mDepthTest, opaque ? NGBatchDraw::kDepthOn : NGBatchDraw::kDepthOff);
    }
}

// Short faces (fewer than three corners) are passed over: the faces after them are drawn, and
// their corners still count for the corner normals. A face that runs past the end of the list
// ends it.
TEST(NGLensBatch, ShortFacesAreSkippedAndATruncatedFaceEndsTheList) {
    NGMesh mesh = FourFaces();
    const std::vector<int> whole = mesh.mFaces;
    mesh.mFaces = {2, 0, 1};
    // Eight ints are two whole triangles, so the empty face that follows sits between the second
    // and the third.
    mesh.mFaces.insert(mesh.mFaces.end(), whole.begin(), whole.begin() + 8);
    mesh.mFaces.insert(mesh.mFaces.end(), {0});
    mesh.mFaces.insert(mesh.mFaces.end(), whole.begin() + 8, whole.end());
    // Claims four corners when only two indices are left, so it must end the walk without being
    // read.
    mesh.mFaces.insert(mesh.mFaces.end(), {4, 0, 1});
    // Asks for the spare capacity to be given up, so that a read past the last index would leave
    // the allocation and a memory checker could notice it.
    mesh.mFaces.shrink_to_fit();
    // One normal per corner: the short face's two first, then the four faces' twelve.
    mesh.mNormals.assign(14, NGPoint3D(0.0, 0.0, 1.0));
    // Corner 5 is the first of the second triangle: two corners of the short face, then three of
    // the first triangle. If skipped faces did not count, this normal would land on another
    // corner.
    mesh.mNormals[2 + 3] = NGPoint3D(1.0, 0.0, 0.0);
    NGLensBatch batch;
    batch.BuildBody(mesh, 0, false);
    EXPECT_EQ(TriangleVertices(batch), 12) << "all four triangles, none from the short faces";
    // The second triangle's corners go last first: its first corner (vertex 3) is the batch's
    // sixth vertex and carries the normal of corner 2 + 3, mirrored in x.
    EXPECT_FLOAT_EQ(batch.mVertices[5].mNormal[0], -1.0f);
}

TEST(NGLensBatch, SliceSegmentsAreDrawnUnmirroredAsDepthOverPosition) {
    const std::vector<std::vector<NGPoint3D>> segments = {
        {NGPoint3D(20.0, 0.0, 0.5, 0x080 | 0x100, -1),
         NGPoint3D(25.0, 0.0, 0.5, 0x080 | 0x200, -1)},
        {NGPoint3D(25.0, 0.0, 0.5, 0x001 | kFault, -1), NGPoint3D(25.0, 0.0, 4.0, 0x001, -1)},
    };
    NGLensBatch batch;
    batch.BuildSlice(segments, false);
    ASSERT_EQ(batch.mVertices.size(), 4u);
    EXPECT_FLOAT_EQ(batch.mVertices[0].mPosition[0], 20.0f);
    // A slice point's z becomes the height on screen and its x stays unmirrored, unlike in the
    // body: (20, 0, 0.5) is drawn at (20, 0.5).
    EXPECT_FLOAT_EQ(batch.mVertices[0].mPosition[1], 0.5f);
    // The sound segment's two vertices come first. In the second segment only one end is faulty,
    // yet both ends blink: a line blinks whole, whereas a face blinks corner by corner.
    EXPECT_EQ(batch.mBlinkFirst, 2);
    EXPECT_EQ(batch.mBlinkSlots,
              (std::vector<uint8_t>{NGLensBatch::kBlinkLine, NGLensBatch::kBlinkLine}));
    EXPECT_FLOAT_EQ(batch.mDraws[0].mLineWidth, 2.0f);
}

}  // namespace

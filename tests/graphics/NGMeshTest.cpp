#include <gtest/gtest.h>

#include <cmath>

#include "graphics/GraphicsFixtures.h"

namespace {

// A mesh of the given triangles over the given points.
NGMesh MakeMesh(const std::vector<NGPoint3D>& points, const std::vector<std::array<int, 3>>& t) {
    NGMesh m;
    m.mVertices = points;
    for (const auto& c : t) {
        m.mFaces.insert(m.mFaces.end(), {3, c[0], c[1], c[2]});
    }
    return m;
}

TEST(NGMesh, FreshMeshAndItsCopy) {
    NGMesh m;
    EXPECT_EQ(m.mTag, -1);
    EXPECT_EQ(m.mMatrix[0], 1.0);
    EXPECT_EQ(m.GetSlotSize(2).x, 2.0);
    EXPECT_EQ(m.GetSlotMin(4).y, -1.0);
    EXPECT_EQ(NGMesh::OpaqueColors.size(), 17u);
    EXPECT_EQ(NGMesh::OpaqueColors[3], NGColor(0.0, 0.75, 0.75, 0.95));
    EXPECT_EQ(NGMesh::TranslucentColors[5], NGColor(1.0, 1.0, 1.0, 0.05));
    const NGMesh copy(m);
    EXPECT_EQ(copy.mTag, 0);
}

TEST(NGMesh, SlotBoxes) {
    NGMesh m;
    m.FitSlot(3, false, 0.0);
    EXPECT_NEAR(m.GetSlotSize(3).x, 80.00002, 1e-9);
    EXPECT_NEAR(m.GetSlotSize(3).z, 20.00002, 1e-9);
    // Slot 0 takes only the vertices faces use; an index past the list is passed over.
    m.mVertices = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {50, 50, 50}};
    m.mFaces = {3, 0, 1, 2, 3, 0, 1, 9};
    m.FitSlot(0, false, 0.0);
    EXPECT_NEAR(m.GetSlotMax(0).y, 2.00001, 1e-12);
    EXPECT_NEAR(m.GetSlotMax(0).z, 0.00001, 1e-12);
    m.FitSlot(1, false, 0.0);
    m.mSlotSize[1].y = 0.00005;
    EXPECT_EQ(m.GetSlotScale(1, 400, 2), 1.0);
}

struct KindCase {
    uint32_t a, b, c;
    int kind;
};

TEST(NGMesh, FaceKindsAndMaterials) {
    const KindCase cases[] = {
        {0x180, 0x180, 0x380, 0x080}, {0x300, 0x202, 0x202, 0x002}, {0x300, 0x202, 0x582, 0x402},
        {0x140, 0x140, 0x140, 0x040}, {0x208, 0x208, 0x210, 0x008},
    };
    for (const KindCase& k : cases) {
        const std::vector<NGPoint3D> v = {
            {0, 0, 0, k.a, -1}, {1, 0, 0, k.b, -1}, {0, 1, 0, k.c, -1}};
        EXPECT_EQ(NGMesh::FaceKind(3, 1, false, {3, 0, 1, 2}, v), k.kind) << std::hex << k.a;
    }
    EXPECT_EQ(NGMesh::KindToMaterial(0x090), 4);
    EXPECT_EQ(NGMesh::KindToMaterialFrontFirst(0x090), 8);
    EXPECT_EQ(NGMesh::KindToMaterial(0x490), 13);
    const int kinds[] = {0x201, 0x202, 0x204, 0x208, 0x210, 0x020, 0x400, 0x140, 0x180,
                         0x601, 0x602, 0x604, 0x608, 0x610, 0x540, 0x580, 0x400, 0x400};
    for (int m = 0; m < 18; ++m) {
        EXPECT_EQ(NGMesh::MaterialToKind(m), kinds[m]) << m;
    }
    EXPECT_EQ(NGMesh::DescribeKind(0x382, true, false), "Len + Edg + Fro + Bev, Vis");
}

TEST(NGMesh, FaceNormalAndOrientation) {
    NGMesh m = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    m.ComputeNormals(true, 30.0);
    EXPECT_EQ(m.mFaceNormals[0].z, -1.0);
    m.OrientFaces(0, 4, 1.0);
    EXPECT_EQ(m.mFaces, (std::vector<int>{3, 0, 1, 2}));
    m.OrientFaces(0, 4, -1.0);
    EXPECT_EQ(m.mFaces, (std::vector<int>{3, 2, 1, 0}));
}

TEST(NGMesh, CreasedNormalsKeepSharpEdges) {
    // Two triangles sharing the edge 0-1, folded by the given angle.
    for (const double fold : {90.0, 20.0}) {
        const double a = fold * graphicstest::kPi / 180.0;
        // Away from the origin, where a point would count as welded away.
        NGMesh m = MakeMesh({{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {1, 1 - std::cos(a), std::sin(a)}},
                            {{0, 1, 2}, {1, 0, 3}});
        m.ComputeNormals(true, 180.0);
        EXPECT_EQ(m.mNormals.size(), 4u);
        m.ComputeNormals(true, 30.0);
        ASSERT_EQ(m.mNormals.size(), 6u);
        const bool shared = m.mNormals[0].IsNear(m.mNormals[4], 1e-12);
        EXPECT_EQ(shared, fold < 30.0) << fold;
    }
}

TEST(NGMesh, WeldMapsEveryCopyToTheLowestIndex) {
    for (int copies = 2; copies <= 4; ++copies) {
        // A fan of triangles around the copies of one centre point.
        NGMesh m;
        for (int c = 0; c < copies; ++c) {
            m.mVertices.push_back(NGPoint3D(0.00001 * c, 0, 0, c == 1 ? 0x008 : 0x200, c));
        }
        for (int c = 0; c < copies; ++c) {
            const int a = static_cast<int>(m.mVertices.size());
            m.mVertices.push_back(NGPoint3D(std::cos(c), std::sin(c), 0));
            m.mVertices.push_back(NGPoint3D(std::cos(c + 0.5), std::sin(c + 0.5), 0));
            m.mFaces.insert(m.mFaces.end(), {3, c, a, a + 1});
        }
        m.WeldVertices();
        for (size_t pos = 0; pos < m.mFaces.size(); pos += 4) {
            EXPECT_EQ(m.mFaces[pos + 1], 0) << copies << " copies";
        }
        EXPECT_EQ(m.mVertices[0].GetKind(), 0x208u);
        for (int c = 1; c < copies; ++c) {
            EXPECT_EQ(m.mVertices[static_cast<size_t>(c)], NGPoint3D(0.0));
            EXPECT_EQ(m.mVertices[static_cast<size_t>(c)].index, -1);
        }
    }
}

TEST(NGMesh, FeatureEdges) {
    NGMesh m = MakeMesh(
        {{0, 0, 0, 0x208, 0}, {1, 0, 0, 0x208, 9}, {0, 1, 0, 0x208, 3}, {1, 1, 0, 0x208, 5}},
        {{0, 1, 2}, {2, 1, 3}});
    m.mContours.push_back(std::vector<NGPoint3D>(10));
    m.ComputeNormals(true, 30.0);
    m.BuildEdgeIndex();
    // A border edge is always a feature edge; between shelf points with references 0 and L
    // (the last of the first contour) too; 3 and 5 across a flat edge not.
    EXPECT_TRUE(m.IsFeatureEdge(0, 2));
    EXPECT_TRUE(m.IsFeatureEdgeCandidate(0, 1, {0, 1}));
    EXPECT_FALSE(m.IsFeatureEdge(1, 2));
    EXPECT_TRUE(m.mVertices[0].IsVis());
}

// A face that runs past the end of the face list ends the usable list in every walk: the
// normals, the orientation, the edge index and the skeleton's outline walk read no corner past
// the end (the list is shrunk to its size, so a read past it is a heap overflow under ASan).
TEST(NGMesh, ATruncatedFaceEndsTheFaceList) {
    for (const int missing : {1, 2, 3}) {
        NGMesh m = MakeMesh(
            {{0, 0, 0, 0x208, 0}, {1, 0, 0, 0x208, 1}, {0, 1, 0, 0x208, 2}, {1, 1, 0, 0x208, 3}},
            {{0, 1, 2}, {2, 1, 3}});
        // The second face keeps its count but loses its last corners.
        m.mFaces.resize(m.mFaces.size() - static_cast<size_t>(missing));
        m.mFaces.shrink_to_fit();
        EXPECT_FALSE(m.FaceFits(4)) << missing;
        EXPECT_TRUE(m.FaceFits(0));
        ASSERT_TRUE(m.ComputeNormals(true, 30.0));
        EXPECT_EQ(m.mFaceNormals.size(), 1u) << missing;
        EXPECT_EQ(m.mNormals.size(), 3u) << missing;
        ASSERT_TRUE(m.ComputeNormals(true, 180.0));
        EXPECT_EQ(m.mFaceNormals.size(), 1u);
        m.OrientFaces(0, static_cast<int>(m.mFaces.size()), -1.0);
        EXPECT_EQ(m.mFaces[1], 2) << "the whole face is turned";
        m.BuildEdgeIndex();
        EXPECT_EQ(m.mFaceKinds.size(), 1u) << missing;
        EXPECT_EQ(m.mEdges.size(), 3u) << "the first face's edges alone";
        EXPECT_TRUE(m.BuildSkeleton(nullptr));
    }
}

// The gap between a round loop of many cocircular points and a square chain of edges inside
// it: every triangle lies on the given vertices, the gap is covered once, and a point the loop
// repeats under a later index keeps its first index.
TEST(NGMesh, GapBetweenARoundLoopAndAChainInside) {
    const int n = 720;
    const double r = 30.0;
    const double pi = std::acos(-1.0);
    NGMesh m;
    std::vector<int> loop;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * pi * i / n;
        m.mVertices.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
        loop.push_back(i);
    }
    m.mVertices.push_back(m.mVertices[0]);  // index n: the loop's first point again
    loop.push_back(n);
    const int square = static_cast<int>(m.mVertices.size());
    for (const auto& [x, y] : {std::pair{-5.0, -5.0}, {5.0, -5.0}, {5.0, 5.0}, {-5.0, 5.0}}) {
        m.mVertices.emplace_back(x, y, 0.0);
    }
    const std::vector<std::pair<int, int>> chain = {{square, square + 1},
                                                    {square + 1, square + 2},
                                                    {square + 2, square + 3},
                                                    {square + 3, square}};
    std::vector<std::array<int, 3>> triangles;
    ASSERT_TRUE(m.TriangulateGap(loop, chain, triangles));
    EXPECT_EQ(triangles.size(), static_cast<size_t>(n + 4)) << "an annulus of n + 4 points";
    double area = 0.0;
    std::vector<int> uses(m.mVertices.size(), 0);
    for (const auto& t : triangles) {
        for (const int v : t) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, static_cast<int>(m.mVertices.size()));
            ++uses[static_cast<size_t>(v)];
        }
        const NGPoint3D& a = m.mVertices[static_cast<size_t>(t[0])];
        const NGPoint3D& b = m.mVertices[static_cast<size_t>(t[1])];
        const NGPoint3D& c = m.mVertices[static_cast<size_t>(t[2])];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
    }
    const double ring = n / 2.0 * r * r * std::sin(2.0 * pi / n) - 100.0;
    EXPECT_NEAR(area, ring, 1e-6 * ring);
    EXPECT_EQ(uses[static_cast<size_t>(n)], 0) << "the repeated point keeps its first index";
    for (int v = 0; v < static_cast<int>(uses.size()); ++v) {
        if (v != n) {
            EXPECT_GT(uses[static_cast<size_t>(v)], 0) << v;
        }
    }
    // An edge across the loop leaves no gap to fill.
    m.mVertices.emplace_back(2.0 * r, 0.0, 0.0);
    const int outside = static_cast<int>(m.mVertices.size()) - 1;
    EXPECT_FALSE(m.TriangulateGap(loop, {{square + 1, outside}}, triangles));
    EXPECT_TRUE(triangles.empty());
}

TEST(NGMesh, BitArrays) {
    std::vector<uint8_t> bytes(2, 0);
    NGMesh::SetBit(9, bytes, true);
    EXPECT_EQ(bytes[1], 0x02);
    EXPECT_TRUE(NGMesh::TestBit(9, bytes));
    NGMesh::SetBit(9, bytes, false);
    EXPECT_FALSE(NGMesh::TestBit(9, bytes));
}

}  // namespace

/*
 * Pins down how a vertex orders its neighbours by angle around its normal, and the graph queries
 * that rest on that order. Small planar shapes supply the input: a star of unit vectors, a
 * hexagonal fan with an optional gap, and a zigzag chain. Vertices are named by their index into a
 * shared position list, which is a different number from their place in the neighbour list, and
 * most expectations turn on that difference. Angles run in descending order and wrap at half a
 * turn. The later tests move from one vertex to a whole graph, where faces are known by their
 * offset in a flat array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "src/graphics/NGEdgeVertex.h"
#include "src/graphics/NGMesh.h"

namespace {

constexpr double kHalfTurn = std::numbers::pi;

// A vertex at the origin facing +Z with neighbours 1.. at the given angles (unit distance).
struct Star {
    std::vector<NGPoint3D> positions{NGPoint3D(0.0, 0.0, 0.0)};
    std::vector<NGPoint3D> normals{NGPoint3D(0.0, 0.0, 1.0)};
    NGEdgeVertex vertex;

    // Neighbour indices follow the order of the angles given, while the list follows the angles
    // themselves. With {0, pi/2}, vertex 1 lies at 0 and vertex 2 at pi/2, so the sorted list
    // reads 2, 1. The positions are complete before the first AddNeighbour, and the sort runs once
    // after the last one.
    explicit Star(const std::vector<double>& angles) {
        for (const double a : angles) {
            positions.emplace_back(std::cos(a), std::sin(a), 0.0);
            normals.emplace_back(0.0, 0.0, 1.0);
        }
        vertex.Init(0, normals);
        for (size_t i = 1; i < positions.size(); ++i) {
            vertex.AddNeighbour(static_cast<int32_t>(i), positions);
        }
        vertex.SortNeighbours();
    }
    // Appends a position and nothing else: the new point gets no normal and is not joined to the
    // vertex. A test can therefore ask about a direction without changing the neighbour list, or
    // pass the returned index to InsertNeighbour.
    int32_t Add(double a) {
        positions.emplace_back(std::cos(a), std::sin(a), 0.0);
        return static_cast<int32_t>(positions.size() - 1);
    }
    std::vector<int32_t> Order() const {
        std::vector<int32_t> order;
        for (const NGEdgeVertexIndex& e : vertex.mNeighbours) {
            order.push_back(e.mVertex);
        }
        return order;
    }
};

// A hexagon fanned around its centre (vertex 0) in the plane z = 0, front-side vertices; with
// missing set, that triangle of the fan is left out.
NGMesh Fan(int missing = -1) {
    NGMesh mesh;
    mesh.mVertices.emplace_back(0.0, 0.0, 0.0, 0x180u, 0);
    for (int k = 0; k < 6; ++k) {
        mesh.mVertices.emplace_back(std::cos(k * kHalfTurn / 3.0), std::sin(k * kHalfTurn / 3.0),
                                    0.0, 0x180u, k + 1);
    }
    // The default of -1 matches no k, so the full fan keeps all six triangles.
    for (int k = 0; k < 6; ++k) {
        if (k != missing) {
            // A face is stored as its corner count followed by its vertex indices, so each
            // triangle takes four ints. The modulo closes the ring: k = 5 gives the corners 0, 6,
            // 1.
            mesh.mFaces.insert(mesh.mFaces.end(), {3, 0, k + 1, (k + 1) % 6 + 1});
        }
    }
    return mesh;
}

TEST(NGEdgeVertex, NeighboursAreMeasuredInTheFrameOfTheNormal) {
    Star star({0.0, kHalfTurn / 2.0});
    ASSERT_EQ(star.vertex.mNeighbours.size(), 2u);
    EXPECT_NEAR(star.vertex.mNeighbours[0].mAngle, kHalfTurn / 2.0, 1e-12) << "descending order";
    EXPECT_NEAR(star.vertex.mNeighbours[1].mAngle, 0.0, 1e-12);
    EXPECT_FALSE(star.vertex.mNeighbours[0].mCovered);

    // Facing +X, a neighbour straight ahead along the normal has no direction (angle 0) and one
    // along +Z lies in the frame's plane.
    std::vector<NGPoint3D> positions{NGPoint3D(0.0, 0.0, 0.0), NGPoint3D(0.0, 0.0, 2.0)};
    const std::vector<NGPoint3D> normals{NGPoint3D(1.0, 0.0, 0.0), NGPoint3D(1.0, 0.0, 0.0)};
    NGEdgeVertex tilted;
    tilted.Init(0, normals);
    NGPoint3D ahead = NGPoint3D(1.0, 0.0, 0.0).Transformed(tilted.mFrame);
    EXPECT_NEAR(ahead.z, 1.0, 1e-12) << "the frame turns the normal onto +Z";
    // The direction lies on the seam where pi and -pi mean the same thing, so the sign is dropped
    // before comparing.
    EXPECT_NEAR(std::fabs(tilted.AngleTo(1, positions)), kHalfTurn, 1e-12);
    positions.emplace_back(3.0, 0.0, 0.0);
    EXPECT_EQ(tilted.AngleTo(2, positions), 0.0);
}

TEST(NGEdgeVertex, NeighboursAreKeptOnceAndInsertedInOrder) {
    Star star({1.0, -1.0});
    star.vertex.AddNeighbour(1, star.positions);
    star.vertex.AddNeighbour(0, star.positions);
    EXPECT_EQ(star.Order(), (std::vector<int32_t>{1, 2})) << "no repeat, never the vertex itself";
    EXPECT_FALSE(star.vertex.InsertNeighbour(2, star.positions));
    EXPECT_FALSE(star.vertex.InsertNeighbour(0, star.positions));

    // The new vertices are 3, 4 and 5 at angles 1, 0 and -2. Merged with vertex 1 at 1 and vertex
    // 2 at -1, the descending order is 1, 3, 4, 2, 5.
    const int32_t same = star.Add(1.0);
    const int32_t middle = star.Add(0.0);
    const int32_t last = star.Add(-2.0);
    EXPECT_TRUE(star.vertex.InsertNeighbour(same, star.positions));
    EXPECT_TRUE(star.vertex.InsertNeighbour(middle, star.positions));
    EXPECT_TRUE(star.vertex.InsertNeighbour(last, star.positions));
    EXPECT_EQ(star.Order(), (std::vector<int32_t>{1, same, middle, 2, last}))
        << "an equal angle goes after the entry already there";
    // The answer is a place in the list, not a vertex index: vertex 4 stands third, at place 2. A
    // vertex that is no neighbour gives -1.
    EXPECT_EQ(star.vertex.FindNeighbour(middle), 2);
    EXPECT_EQ(star.vertex.FindNeighbour(42), -1);

    EXPECT_TRUE(star.vertex.AddFace(8));
    EXPECT_FALSE(star.vertex.AddFace(8));
    EXPECT_EQ(star.vertex.mFaces.size(), 1u);
}

// The angles before and after belong to the expected pair in list order; they are not read when
// found is false.
struct EnclosingCase {
    double direction;
    bool found;
    double before;
    double after;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages.
void PrintTo(const EnclosingCase& c, std::ostream* os) {
    *os << "direction_" << c.direction;
}

class NGEdgeVertexEnclosing : public ::testing::TestWithParam<EnclosingCase> {};

TEST_P(NGEdgeVertexEnclosing, DirectionLiesBetweenTwoNeighbours) {
    const EnclosingCase c = GetParam();
    Star star({3.0, 1.0, -1.0, -3.0});
    const int32_t v = star.Add(c.direction);
    // The leftover 99 shows that the call discards old content, both when it finds a pair and when
    // it does not.
    std::vector<int32_t> out{99};
    EXPECT_EQ(star.vertex.GetEnclosingNeighbours(v, star.positions, out), c.found);
    if (!c.found) {
        EXPECT_TRUE(out.empty());
        return;
    }
    ASSERT_EQ(out.size(), 2u);
    // The result holds vertex indices, so they are turned back into angles to compare them with
    // the case.
    EXPECT_NEAR(star.vertex.AngleTo(out[0], star.positions), c.before, 1e-12);
    EXPECT_NEAR(star.vertex.AngleTo(out[1], star.positions), c.after, 1e-12);
}

// The list wraps at its top: 3.1 exceeds the first angle, 3, and is enclosed by the last entry,
// -3, and the first. A direction below the last entry, such as -3.1, finds no pair, so the zeros
// in that case are fillers.
INSTANTIATE_TEST_SUITE_P(Angles, NGEdgeVertexEnclosing,
                         ::testing::Values(EnclosingCase{0.0, true, 1.0, -1.0},
                                           EnclosingCase{3.1, true, -3.0, 3.0},
                                           EnclosingCase{-3.1, false, 0.0, 0.0},
                                           EnclosingCase{2.0, true, 3.0, 1.0}));

TEST(NGEdgeVertex, SeparationAndNeighboursAround) {
    // Angles 3, 1, -1, -3 at positions 0..3 of the list.
    Star star({3.0, 1.0, -1.0, -3.0});
    const NGEdgeVertex& v = star.vertex;
    EXPECT_FALSE(v.AreSeparated(1, 2)) << "consecutive";
    // Angles 3 and -1 are 4 apart directly, which is more than pi, so the short way crosses the
    // seam, about 2.28 long. Vertex 4 at -3 lies on it and separates the two. For vertices 1 and 4
    // the short way is about 0.28 and holds nothing.
    EXPECT_TRUE(v.AreSeparated(1, 3)) << "one between, the short way";
    EXPECT_FALSE(v.AreSeparated(1, 4)) << "first and last, more than pi apart: neighbours";
    EXPECT_FALSE(v.AreSeparated(-1, 2));
    EXPECT_FALSE(v.AreSeparated(1, 42));

    // Vertices 1 and 3 are exactly pi apart, so neither way is shorter. There is a neighbour on
    // both sides, at 0.3 and at -2, and the answer is still false.
    Star opposite({kHalfTurn / 2.0, 0.3, -kHalfTurn / 2.0, -2.0});
    EXPECT_FALSE(opposite.vertex.AreSeparated(1, 3)) << "opposite directions never separate";

    std::vector<int32_t> out;
    EXPECT_TRUE(v.GetNeighboursAround(1, out));
    // The list is treated as a ring: vertex 1 comes first, so the one before it is the last,
    // vertex 4.
    EXPECT_EQ(out, (std::vector<int32_t>{4, 2}));
    EXPECT_FALSE(v.GetNeighboursAround(42, out));
    EXPECT_TRUE(out.empty());
    Star three({1.0, 0.0, -1.0});
    EXPECT_TRUE(three.vertex.GetNeighboursAround(2, out));
    EXPECT_EQ(out, (std::vector<int32_t>{1, 3}));
    // A lone neighbour has nothing on either side, so the call reports failure.
    Star one({1.0});
    EXPECT_FALSE(one.vertex.GetNeighboursAround(1, out));
}

TEST(NGEdgeVertex, FanCentreIsClosedUntilATriangleIsMissing) {
    NGMesh full = Fan();
    NGEdgeVertexGraph graph;
    full.BuildVertexAdjacency(graph);
    ASSERT_EQ(graph.size(), 7u);
    EXPECT_EQ(graph[0].mNeighbours.size(), 6u);
    EXPECT_EQ(graph[0].mFaces.size(), 6u);
    EXPECT_TRUE(graph[0].IsClosed());
    for (const NGEdgeVertexIndex& e : graph[0].mNeighbours) {
        EXPECT_TRUE(e.mCovered) << "every wedge of the centre has its face";
    }
    EXPECT_FALSE(graph[1].IsClosed()) << "a rim vertex has faces on one side only";
    EXPECT_EQ(full.mVertices[0].z, 0.0) << "the positions come back";
    // The face is stored as 0, 1, 2; asking with the winding reversed or from another corner still
    // finds it. Being neighbours is not enough: 1 and 3 both touch the centre, yet no face joins
    // the three.
    EXPECT_TRUE(HasTriangle(0, 2, 1, graph, full.mFaces));
    EXPECT_TRUE(HasTriangle(1, 0, 2, graph, full.mFaces));
    EXPECT_FALSE(HasTriangle(0, 1, 3, graph, full.mFaces));

    // This leaves out triangle 0, 3, 4. The spokes to 3 and 4 survive through the triangles on
    // either side, which is why six neighbours remain with five faces. The graph is reused, so the
    // counts also show that a build replaces its old content.
    NGMesh open = Fan(2);
    open.BuildVertexAdjacency(graph);
    EXPECT_EQ(graph[0].mNeighbours.size(), 6u);
    EXPECT_EQ(graph[0].mFaces.size(), 5u);
    EXPECT_FALSE(graph[0].IsClosed());
    int uncovered = 0;
    for (const NGEdgeVertexIndex& e : graph[0].mNeighbours) {
        uncovered += e.mCovered ? 0 : 1;
    }
    EXPECT_EQ(uncovered, 1);

    // Adding the missing triangle closes the centre.
    const int32_t key = static_cast<int32_t>(open.mFaces.size());
    AddTriangle(0, 3, 4, graph, open.mVertices, key);
    open.mFaces.insert(open.mFaces.end(), {3, 0, 3, 4});
    EXPECT_TRUE(graph[0].IsClosed());
    EXPECT_TRUE(HasTriangle(4, 0, 3, graph, open.mFaces));
    for (const NGEdgeVertexIndex& e : graph[0].mNeighbours) {
        EXPECT_TRUE(e.mCovered);
    }
    EXPECT_TRUE(HasNeighbour(graph, 3, 0));
    EXPECT_FALSE(HasNeighbour(graph, 3, 5));
    // Indices outside the graph, above or below, answer false.
    EXPECT_FALSE(HasNeighbour(graph, 7, 0));
    EXPECT_FALSE(HasNeighbour(graph, -1, 0));
}

TEST(NGEdgeVertex, TriangleCandidatesAreTheEnclosingNeighboursStillFree) {
    // Vertex 1 lies at angle 0 between the centre's neighbours 2 (angle 1) and 3 (angle -1).
    Star star({0.0, 1.0, -1.0});
    // The star lends its positions and normals here; its own vertex, already joined to 1, stays
    // out of the graph.
    NGEdgeVertexGraph graph(4);
    for (int32_t v = 0; v < 4; ++v) {
        graph[static_cast<size_t>(v)].Init(v, star.normals);
    }
    // Links are made from both ends, and vertex 1 is left unjoined so that its direction is free
    // to be enclosed.
    for (const int32_t v : {2, 3}) {
        graph[0].InsertNeighbour(v, star.positions);
        graph[static_cast<size_t>(v)].InsertNeighbour(0, star.positions);
    }
    std::vector<int> faces;
    std::vector<int32_t> candidates;
    graph[0].GetTriangleCandidates(1, candidates, faces, graph, star.positions);
    EXPECT_EQ(candidates, (std::vector<int32_t>{2, 3}));
    // A triangle already made with 2 takes 2 out; a lower index than the vertex is never one.
    faces = {3, 0, 1, 2};
    // The face must be registered with the centre under its offset, 0, as well as stored in the
    // array.
    graph[0].AddFace(0);
    graph[0].GetTriangleCandidates(1, candidates, faces, graph, star.positions);
    EXPECT_EQ(candidates, (std::vector<int32_t>{3}));
    graph[0].GetTriangleCandidates(3, candidates, faces, graph, star.positions);
    EXPECT_TRUE(candidates.empty()) << "direction of 3 itself: enclosed by 3 and nothing after";
}

// A strip of open vertices 0-1-2-3-4-5-6 (each joined to the next), plus a closing set of
// shortcuts as the case needs.
NGEdgeVertexGraph Chain(int length, const std::vector<std::pair<int, int>>& extra) {
    std::vector<NGPoint3D> positions;
    std::vector<NGPoint3D> normals;
    for (int i = 0; i < length; ++i) {
        positions.emplace_back(i, (i % 2) * 0.5, 0.0);
        normals.emplace_back(0.0, 0.0, 1.0);
    }
    NGEdgeVertexGraph graph(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        graph[static_cast<size_t>(i)].Init(i, normals);
    }
    // InsertNeighbour is called on both ends, so that each vertex lists the other and the edge can
    // be walked either way.
    const auto join = [&](int a, int b) {
        graph[static_cast<size_t>(a)].InsertNeighbour(b, positions);
        graph[static_cast<size_t>(b)].InsertNeighbour(a, positions);
    };
    for (int i = 0; i + 1 < length; ++i) {
        join(i, i + 1);
    }
    for (const auto& [a, b] : extra) {
        join(a, b);
    }
    return graph;
}

TEST(NGEdgeVertex, FindPathTriesItsShapesInOrder) {
    std::vector<int32_t> path;
    const NGEdgeVertexGraph graph = Chain(7, {});
    // The arguments are the limit for inner vertices, two previous vertices (-1 for none), the
    // result, the graph, the target and the start. The path includes both ends, so n edges give n
    // + 1 vertices.
    EXPECT_TRUE(FindPath(100, -1, -1, path, graph, 1, 0));
    EXPECT_EQ(path, (std::vector<int32_t>{0, 1})) << "a neighbour at once";
    for (int target = 2; target <= 5; ++target) {
        EXPECT_TRUE(FindPath(100, -1, -1, path, graph, target, 0)) << target;
        ASSERT_EQ(path.size(), static_cast<size_t>(target + 1));
        for (int k = 0; k <= target; ++k) {
            EXPECT_EQ(path[static_cast<size_t>(k)], k);
        }
    }
    EXPECT_FALSE(FindPath(100, -1, -1, path, graph, 6, 0)) << "six edges are too many";
    // A failed search leaves the start alone in the path, not an empty list.
    EXPECT_EQ(path, (std::vector<int32_t>{0}));

    // Five edges need the last shape, which only a search without previous vertices tries.
    EXPECT_FALSE(FindPath(100, 6, -1, path, graph, 5, 0));
    EXPECT_FALSE(FindPath(100, -1, 6, path, graph, 5, 0));
    EXPECT_EQ(path, (std::vector<int32_t>{0}));
    // Inner vertices must lie below the limit.
    EXPECT_FALSE(FindPath(2, -1, -1, path, graph, 3, 0));
    EXPECT_TRUE(FindPath(3, -1, -1, path, graph, 3, 0));
}

}  // namespace

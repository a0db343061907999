/*
 * Tests the geometry that shifts a tool path sideways and tidies the result. IntersectSegments is
 * checked first, since a later test uses it to work out where RemoveLoops must put the crossing.
 * RemoveLoops is then run on paths with one loop and on points that nearly coincide. OffsetPath
 * hands back the moved points and, apart from them, the arcs that open at the corners, which
 * InsertCornerArcs puts into a list of the unmoved corners. Coordinates are small round numbers,
 * so the expected results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/toolpath/NPathOffset.h"
#include "src/utils/geometry/NAngle.h"

namespace {

using namespace NPathOffset;

// The base gets the same coordinates as the point, so a test can tell afterwards whether an
// operation moved the point alone or the base with it.
std::vector<NPoint5D> Points(const std::vector<std::pair<double, double>>& xy) {
    std::vector<NPoint5D> points;
    for (const auto& [x, y] : xy) {
        NPoint5D p;
        p.SetXY(x, y);
        p.SetBaseXY(x, y);
        points.push_back(p);
    }
    return points;
}

TEST(NPathOffset, IntersectsOnlyStrictlyInsideBothSegments) {
    // Both start at -1 so that the zeros expected after a miss show that the function wrote them.
    double x = -1.0, y = -1.0;
    EXPECT_TRUE(IntersectSegments(0, 0, 2, 2, 0, 2, 2, 0, x, y));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 1.0);
    EXPECT_FALSE(IntersectSegments(0, 0, 2, 2, 1, 0, 3, 2, x, y)) << "parallel";
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    // The lines y = x and x + y = 3 meet at (1.5, 1.5), beyond the end (1, 1) of the first
    // segment.
    EXPECT_FALSE(IntersectSegments(0, 0, 1, 1, 3, 0, 2, 1, x, y)) << "the lines cross outside";
    // The second segment starts at (1, 0), in the middle of the first; meeting at an end of just
    // one segment already counts as no crossing.
    EXPECT_FALSE(IntersectSegments(0, 0, 2, 0, 1, 0, 1, 1, x, y)) << "touching at an end";
    EXPECT_FALSE(IntersectSegments(0, 0, 2, 0, 3, 0, 5, 0, x, y)) << "collinear and apart";
}

TEST(NPathOffset, AxisParallelSegmentsCrossWhereTheyMeet) {
    // The slanted cases by hand: from (0, -1) to (2, 3) the line is y = 2x - 1, which reaches 0.5
    // at x = 0.75; from (0, 0) to (4, 2) it is y = x / 2, which gives 1.5 at x = 3.
    const struct {
        double x1, y1, x2, y2, x3, y3, x4, y4;
        bool crosses;
        double x, y;
        const char* what;
    } cases[] = {
        {0, 0, 2, 0, 1, -1, 1, 1, true, 1.0, 0.0, "horizontal across vertical"},
        {1, -1, 1, 1, 0, 0, 2, 0, true, 1.0, 0.0, "vertical across horizontal"},
        {0, 0.5, 4, 0.5, 0, -1, 2, 3, true, 0.75, 0.5, "horizontal across a slanted one"},
        {3, -2, 3, 2, 0, 0, 4, 2, true, 3.0, 1.5, "vertical across a slanted one"},
        {0, 0, 2, 0, 3, -1, 3, 1, false, 0.0, 0.0, "vertical beyond the horizontal's end"},
        {0, 0, 0, 2, 1, 0, 1, 2, false, 0.0, 0.0, "two verticals side by side"},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so a result left from the case before cannot pass for this one.
        double x = -1.0, y = -1.0;
        EXPECT_EQ(IntersectSegments(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y),
                  c.crosses)
            << c.what;
        EXPECT_NEAR(x, c.x, 1e-12) << c.what;
        EXPECT_NEAR(y, c.y, 1e-12) << c.what;
    }
}

TEST(NPathOffset, RemovesALoopWhoseCrossingSegmentsAreAxisParallel) {
    // A square path with a loop: segment 1 runs right along y = 0, segment 4 runs down along
    // x = 5, and they cross at (5, 0).
    std::vector<NPoint5D> path =
        Points({{-10, 0}, {0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -10}, {-10, -10}});
    RemoveLoops(path);
    // Seven points lose three and gain the crossing: 7 - 3 + 1 = 5. The old point (5, -10) moves
    // up to index 3.
    ASSERT_EQ(path.size(), 5u) << "the loop's corners (10, 0), (10, 5) and (5, 5) go";
    EXPECT_DOUBLE_EQ(path[2].GetX(), 5.0) << "the crossing takes their place";
    EXPECT_DOUBLE_EQ(path[2].GetY(), 0.0);
    EXPECT_DOUBLE_EQ(path[3].GetX(), 5.0);
    EXPECT_DOUBLE_EQ(path[3].GetY(), -10.0);
}

TEST(NPathOffset, RemovesTheLoopBetweenTwoCrossingSegments) {
    // Ten points in which only segments 1 and 5 cross, no two closer than 0.05.
    std::vector<NPoint5D> path = Points({{0, 0},
                                         {10, 1},
                                         {20, 4},
                                         {22, 8},
                                         {18, 10},
                                         {14, 6},
                                         {16, -3},
                                         {30, -4},
                                         {30, -20},
                                         {0, -20}});
    double x = 0.0, y = 0.0;
    // The same two segments as in the path, points 1 to 2 and 5 to 6; the crossing found here is
    // what RemoveLoops must store.
    ASSERT_TRUE(IntersectSegments(10, 1, 20, 4, 14, 6, 16, -3, x, y));
    RemoveLoops(path);
    ASSERT_EQ(path.size(), 7u) << "points 3, 4 and 5 go";
    EXPECT_DOUBLE_EQ(path[2].GetX(), x) << "point 2 becomes the crossing";
    EXPECT_DOUBLE_EQ(path[2].GetY(), y);
    // Old point 6 follows the crossing directly, and point 1 ahead of the loop keeps its place.
    EXPECT_DOUBLE_EQ(path[3].GetX(), 16.0);
    EXPECT_DOUBLE_EQ(path[1].GetX(), 10.0);
}

TEST(NPathOffset, MergesPointsCloserThanFiveHundredths) {
    // The limit itself does not merge: a gap of 0.04 leaves three of the four points, a gap of
    // 0.05 leaves all four.
    for (const auto& [gap, kept] : {std::pair{0.04, 3u}, std::pair{0.05, 4u}}) {
        std::vector<NPoint5D> path = Points({{0, 0}, {10, 0}, {10 + gap, 0.0}, {5, 8}});
        RemoveLoops(path);
        EXPECT_EQ(path.size(), kept) << gap;
    }
    // These two are 0.01 apart and would merge by distance alone.
    std::vector<NPoint5D> two = Points({{0, 0}, {0.01, 0}});
    RemoveLoops(two);
    EXPECT_EQ(two.size(), 2u) << "a path of two points stays as it is";
}

TEST(NPathOffset, OffsetSquareGetsArcsAtEveryCornerOnlyOutward) {
    // The corners run counter-clockwise; in this direction a positive distance moves the path
    // outward.
    const std::vector<NPoint5D> square = Points({{20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
    std::vector<CornerStruct> corners;
    std::vector<NPoint5D> out;
    OffsetPath(square, out, 5.0, false, corners);
    ASSERT_EQ(out.size(), 4u);
    ASSERT_EQ(corners.size(), 4u);
    for (size_t c = 0; c < corners.size(); ++c) {
        EXPECT_EQ(corners[c].index, static_cast<int32_t>(c));
        EXPECT_EQ(corners[c].count, 16) << "b = trunc(9.5) = 9";
        // The 16 arc points are split into two halves of 8, one on either side of the corner.
        ASSERT_EQ(corners[c].firstHalf.size(), 8u);
        // The direction turns by a right angle at a square's corner, and the arc spans that turn.
        EXPECT_NEAR(corners[c].arc, kPi / 2.0, 1e-12);
        for (const NPoint& p : corners[c].firstHalf) {
            EXPECT_NEAR(std::hypot(p.GetX() - corners[c].cornerPoint.GetX(),
                                   p.GetY() - corners[c].cornerPoint.GetY()),
                        5.0, 1e-12);
            EXPECT_EQ(p.GetIndex(), corners[c].index);
        }
    }
    // Corner (20, 20) moves 5 mm along its diagonal, which is 5 / sqrt(2) = 3.54 on each axis,
    // while its base stays at 20.
    EXPECT_NEAR(out[1].GetX(), 20.0 + 5.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(out[1].GetBaseX(), 20.0, 1e-12);

    // A vector of its own, because the outward arcs in corners are still needed for
    // InsertCornerArcs below.
    std::vector<CornerStruct> inward;
    OffsetPath(square, out, -5.0, false, inward);
    EXPECT_TRUE(inward.empty()) << "inward, the convex corners open nothing";

    // The list holds the unmoved corners in the order of the square, since each corner's index
    // counts positions in it.
    std::vector<NPoint> list;
    for (const NPoint5D& p : square) {
        NPoint point;
        point.SetXY(p.GetX(), p.GetY());
        list.push_back(point);
    }
    InsertCornerArcs(list, corners);
    ASSERT_EQ(list.size(), 4u + 4u * 16u);
    EXPECT_NEAR(list[8].GetX(), 20.0, 1e-12) << "corner 0 sits between its two halves";
    EXPECT_NEAR(list[8].GetY(), -20.0, 1e-12);
    // Index 25: 8 points of the first half, corner 0 at index 8, 8 points of its second half, then
    // the 8 points that lead up to corner 1. Whoever looks up a corner has to count the arcs
    // inserted ahead of it.
    EXPECT_NEAR(list[8 + 8 + 1 + 8].GetY(), 20.0, 1e-12) << "and so does corner 1";
    EXPECT_NEAR(list[8 + 8 + 1 + 8].GetX(), 20.0, 1e-12);

    OffsetPath(square, out, 5.0, true, corners);
    // out still held points from the calls before, so a size of 2 also shows that OffsetPath
    // replaces its contents and does not append.
    EXPECT_EQ(out.size(), 2u) << "an open path leaves out its first and last point";
}

TEST(NPathOffset, MovesOnePointOutwardWithItsBase) {
    std::vector<NPoint5D> square = Points({{20, -20}, {20, 20}, {-20, 20}, {-20, -20}});
    square[1].SetZ(1.5);
    const NPoint5D moved = OffsetPointOutward(square, 1, 2.0);
    // 2 mm along the diagonal is 2 / sqrt(2) = sqrt(2) on each axis. The base moves too, unlike in
    // OffsetPath.
    EXPECT_NEAR(moved.GetX(), 20.0 + std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(moved.GetBaseY(), 20.0 + std::sqrt(2.0), 1e-12);
    // The final point keeps the radius of the corner before the move, about 28.28.
    EXPECT_NEAR(moved.GetFinalRadius(), std::hypot(20.0, 20.0), 1e-12);
    EXPECT_EQ(moved.GetZ(), 1.5);
    // Index 4 is one past the last corner; it throws and does not wrap round to corner 0.
    EXPECT_THROW(OffsetPointOutward(square, 4, 2.0), std::out_of_range);
}

}  // namespace

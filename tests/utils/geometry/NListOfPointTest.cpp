/*
 * Exercises two point lists. The flat list owns its points through unique pointers, gives itself a
 * new version at each change tested here, and turns into text or an XML element and back. The
 * five-axis list keeps two sets: Append fills the working one, while GetCount and GetPoint read
 * the published one, which Publish or Offset fills. Polar and Square build the inputs that the
 * tests share.
 */
#include "src/utils/geometry/NListOfPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/utils/io/NXml.h"

namespace {

// Takes degrees, which the point converts and stores as radians. The result is a unique pointer
// because the list takes ownership of what it is given.
std::unique_ptr<NPoint2D> Polar(double degrees, double radius) {
    return std::make_unique<NPoint2D>(degrees, radius, kConvertDegrees);
}

TEST(NListOfPoint2D, OwnsAndOrdersItsPoints) {
    NListOfPoint2D list;
    list.Append(Polar(0, 1));
    list.Append(Polar(180, 3));
    // Pushes the point of radius 3 from index 1 to 2, so radius equals index plus one throughout.
    list.InsertAt(1, Polar(90, 2));
    // An index past the end appends: with three points held, 99 lands at index 3.
    list.InsertAt(99, Polar(270, 4));
    ASSERT_EQ(list.GetCount(), 4u);
    const auto points = list.GetPoints();
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i]->GetRadius(), i + 1.0);
        // GetPoints and GetPoint must hand out the same object, not equal copies, hence the
        // pointer comparison.
        EXPECT_EQ(points[i], list.GetPoint(i));
    }
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(NListOfPoint2D, EveryChangeGivesAVersionNoListHadBefore) {
    NListOfPoint2D list;
    NListOfPoint2D other;
    // The second list is never changed. Its version is here so that a number must be unused by
    // other lists too, not just by this one.
    std::vector<uint64_t> seen = {list.GetVersion(), other.GetVersion()};
    const auto changed = [&list, &seen](const char* what) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), list.GetVersion()), 0) << what;
        seen.push_back(list.GetVersion());
    };
    list.Append(Polar(0, 1));
    changed("Append");
    list.InsertAt(0, Polar(90, 2));
    changed("InsertAt");
    // The point is copied, edited and handed back through SetPoint, so that the list itself sees
    // the change and can renew its version.
    NPoint2D moved = *list.GetPoint(1);
    moved.SetRadius(5);
    list.SetPoint(1, moved);
    changed("SetPoint");
    EXPECT_EQ(list.GetPoint(1)->GetRadius(), 5);
    list.SetFromTexts(2, "1;2;", "0;90;");
    changed("SetFromTexts");
    list.Clear();
    changed("Clear");
    const uint64_t before = list.GetVersion();
    EXPECT_EQ(list.GetRadiusText(), "");
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetVersion(), before) << "reading changes nothing";
}

TEST(NListOfPoint2D, WritesRadiiAndDegreesWithThreeDecimals) {
    NListOfPoint2D list;
    EXPECT_EQ(list.GetRadiusText(), "");
    // The sign is kept: -π/2 is written as -90.000, not as 270.000.
    list.Append(std::make_unique<NPoint2D>(-kPi / 2, 30, kConvertRadians));
    EXPECT_EQ(list.GetRadiusText(), "30.000;");
    EXPECT_EQ(list.GetAngleText(), "-90.000;");
    // 12.3456 rounds up to 12.346. Each number is closed by a semicolon, the last one included.
    list.Append(Polar(12.3456, 24.5));
    EXPECT_EQ(list.GetRadiusText(), "30.000;24.500;");
    EXPECT_EQ(list.GetAngleText(), "-90.000;12.346;");
}

TEST(NListOfPoint2D, ReadsPiecesLikeTheDocumentReader) {
    struct Case {
        uint32_t count;
        const char* radii;
        const char* angles;
        std::vector<double> expectedRadii;
        double lastAngleDegrees;
    };
    // Pieces beyond the count are dropped. With "10;11;" the text after the last semicolon is an
    // empty piece and reads 0, whereas "10;11" without it repeats 11. "x" reads 0 and "5abc" reads
    // 5, so a number is taken from the front of its piece.
    const Case cases[] = {
        {3, "10;11;12;13;", "0;90;180;270;", {10, 11, 12}, 180},
        {3, "10;11;", "0;90;180;", {10, 11, 0}, 180},
        {3, "10;11", "0;90;180;", {10, 11, 11}, 180},
        {2, "x;5abc;", "1e1;;", {0, 5}, 0},
        {0, "1;", "1;", {}, 0},
        {2, "", "", {0, 0}, 0},
    };
    for (const Case& c : cases) {
        NListOfPoint2D list;
        // A point from before, so that each case also shows the old contents being replaced, down
        // to none at all for count 0.
        list.Append(Polar(1, 1));
        EXPECT_TRUE(list.SetFromTexts(c.count, c.radii, c.angles));
        ASSERT_EQ(list.GetCount(), c.expectedRadii.size()) << c.radii;
        for (size_t i = 0; i < c.expectedRadii.size(); ++i) {
            EXPECT_EQ(list.GetPoint(i)->GetRadius(), c.expectedRadii[i]) << c.radii << " #" << i;
        }
        // With a count of 0, c.count - 1 would wrap round to the largest unsigned number.
        if (c.count > 0) {
            EXPECT_NEAR(list.GetPoint(c.count - 1)->GetAngle(), c.lastAngleDegrees * kPi / 180,
                        1e-12);
        }
    }
}

TEST(NListOfPoint2D, RefusesACountBeyondItsBound) {
    NListOfPoint2D list;
    list.Append(Polar(1, 1));
    EXPECT_FALSE(list.SetFromTexts(0xFFFFFFFFu, "1;", "1;")) << "a count of -1 read as unsigned";
    // A refused count still drops the point held before; the list does not fall back to its former
    // contents.
    EXPECT_EQ(list.GetCount(), 0u);
}

// Four corners on the axes, 10 from the origin, in anticlockwise order. They are in the working
// set only, as nothing is published here.
NListOfPoint5D Square() {
    NListOfPoint5D list;
    // The first pair is spelled out to fix the element type; the bare braces after it could not be
    // deduced alone.
    for (const auto& [x, y] : {std::pair{10.0, 0.0}, {0.0, 10.0}, {-10.0, 0.0}, {0.0, -10.0}}) {
        list.Append(NPoint5D(x, y, 0, NAngle(), NAngle()));
    }
    return list;
}

TEST(NListOfPoint5D, OffsetsPointsAlongTheirBisectors) {
    struct Case {
        int mode;
        double distance;
    };
    // Mode 0 moves a corner by the distance itself, to 11. Mode 1 moves it by 1 / sin(135°) =
    // 1.414, to 11.414, which shifts the edges by exactly 1: they lie 10 / √2 = 7.071 from the
    // origin before and 11.414 / √2 = 8.071 after.
    for (const Case c : {Case{0, 1.0}, Case{1, 1.0 / std::sin(3 * kPi / 4)}}) {
        NListOfPoint5D list = Square();
        list.Offset(1, c.mode);
        // Offset fills the published set itself; Publish was not called.
        ASSERT_EQ(list.GetCount(), 4u);
        const double expected[4][2] = {{10 + c.distance, 0},
                                       {0, 10 + c.distance},
                                       {-10 - c.distance, 0},
                                       {0, -10 - c.distance}};
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(list.GetPoint(i).GetX(), expected[i][0], 1e-9) << "mode " << c.mode;
            EXPECT_NEAR(list.GetPoint(i).GetY(), expected[i][1], 1e-9) << "mode " << c.mode;
            // The base position of a published point records where its working point stood before
            // the offset.
            EXPECT_NEAR(list.GetPoint(i).GetBaseX(), list.GetWorkingPoint(i).GetX(), 1e-12);
            EXPECT_NEAR(list.GetPoint(i).GetBaseY(), list.GetWorkingPoint(i).GetY(), 1e-12);
        }
    }
}

// Two points have no corner to bisect, so each moves along their common line away from the other:
// 1 - 0.5 = 0.5 and 3 + 0.5 = 3.5.
TEST(NListOfPoint5D, OffsetOfTwoPointsMovesThemApart) {
    NListOfPoint5D list;
    list.Append(NPoint5D(1, 0, 0, NAngle(), NAngle()));
    list.Append(NPoint5D(3, 0, 0, NAngle(), NAngle()));
    list.Offset(0.5, 0);
    EXPECT_NEAR(list.GetPoint(0).GetX(), 0.5, 1e-12);
    EXPECT_NEAR(list.GetPoint(1).GetX(), 3.5, 1e-12);
    EXPECT_NEAR(list.GetPoint(1).GetY(), 0, 1e-12);
}

TEST(NListOfPoint5D, OffsetKeepsEveryOtherField) {
    NListOfPoint5D list = Square();
    // A reference into the working set, so the setters below change the list directly.
    NPoint5D& p = list.GetWorkingPoint(2);
    p.SetZ(4);
    p.SetTilt(NAngle(5, NAngle::kDegrees));
    p.SetWrap(NAngle(6, NAngle::kDegrees));
    p.SetCorner();
    p.SetFlagD(1);
    p.SetAuxValueC(7);
    p.SetFinalXY(1, 1);
    // Fills the published set first, as pop_back on an empty vector is undefined.
    list.Publish();
    list.GetPoints().pop_back();  // the published list is resized to the working one
    list.Offset(1, 0);
    const NPoint5D& q = list.GetPoint(2);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(q.GetZ(), 4);
    EXPECT_DOUBLE_EQ(q.GetTilt().GetDegrees(), 5);
    EXPECT_DOUBLE_EQ(q.GetWrap().GetDegrees(), 6);
    EXPECT_TRUE(q.IsCorner());
    EXPECT_EQ(q.GetFlagD(), 1);
    EXPECT_EQ(q.GetAuxValueC(), 7);
    EXPECT_EQ(q.GetFinalX(), 1);
}

TEST(NListOfPoint5D, PublishesAndCopies) {
    NListOfPoint5D a = Square();
    EXPECT_EQ(a.GetCount(), 0u);
    a.Publish();
    EXPECT_EQ(a.GetCount(), 4u);
    // Reaches only the working set, leaving five working points against four published ones to
    // tell the two copies below apart.
    a.Append(NPoint5D(1, 1, 0, NAngle(), NAngle()));
    NListOfPoint5D b;
    b.Append(NPoint5D(9, 9, 0, NAngle(), NAngle()));
    b.Publish();
    // Takes the published points of the other list as working points and empties this list's own
    // published set, so the point (9, 9) is gone from both.
    b.CopyFrom(a);
    EXPECT_EQ(b.GetWorkingCount(), 4u) << "published points of the other list";
    EXPECT_EQ(b.GetCount(), 0u);
    b.CopyWorkingFrom(a);
    EXPECT_EQ(b.GetWorkingCount(), 5u);
    b.Clear();
    EXPECT_EQ(b.GetWorkingCount() + b.GetCount(), 0u);
}

}  // namespace

namespace {

TEST(NListOfPoint2D, RoundTripsThroughItsDocumentElement) {
    for (const uint32_t count : {0u, 3u}) {
        NListOfPoint2D list;
        for (uint32_t i = 0; i < count; ++i) {
            // Gives angles of -50, 50 and 150 degrees, so a negative one makes the trip as well.
            list.Append(Polar(100.0 * i - 50, 20 + i));
        }
        NUtils::NXmlDocument document;
        NUtils::NXmlElement element = document.CreateRoot("Edge");
        list.WriteXml(element);
        // The fallback "?" can never equal a number, so a missing Count element fails even for the
        // empty list.
        EXPECT_EQ(element.FindChild("Count").GetTextOr("?"), std::to_string(count));
        NListOfPoint2D read;
        read.Append(Polar(1, 1));
        EXPECT_TRUE(read.ReadXml(element));
        ASSERT_EQ(read.GetCount(), count);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_NEAR(read.GetPoint(i)->GetAngle(), list.GetPoint(i)->GetAngle(), 1e-6);
            EXPECT_DOUBLE_EQ(read.GetPoint(i)->GetRadius(), list.GetPoint(i)->GetRadius());
        }
    }
}

}  // namespace

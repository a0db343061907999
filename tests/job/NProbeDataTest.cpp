/*
 * Checks the probe points measured on a lens surface and the operations on a whole set of them:
 * shifting angles, removing drift, thinning, copying, and writing to and reading from XML. A point
 * keeps its shift and correction apart from the measured values and applies them in its getters,
 * so most checks look at corrected values. Angles are in degrees, and indexes follow the order in
 * which points were added.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/job/NProbeData.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NXml.h"

namespace {

// Collects the corrected angles in stored order, so one comparison covers the count, order and
// shift of the points.
std::vector<double> Angles(const NProbeData& data) {
    std::vector<double> angles;
    for (const NProbePoint* p : data.GetPoints()) {
        angles.push_back(p->GetAngle());
    }
    return angles;
}

TEST(NProbePoint, ReadsCorrectedValues) {
    NProbePoint p(10.0, 20.0, 5.0);
    p.SetShift(-2.0);
    p.SetCorrection(0.1);
    EXPECT_DOUBLE_EQ(p.GetAngle(), 12.0);
    EXPECT_DOUBLE_EQ(p.GetPosition(), 5.1);
    EXPECT_DOUBLE_EQ(p.GetRadius(), 20.0);
    const NPoint3D q = ProbePointToPoint3D(p);
    EXPECT_NEAR(q.GetX(), 20.0 * std::cos(12.0 * kPi / 180.0), 1e-12);
    EXPECT_DOUBLE_EQ(q.GetZ(), 5.1);
}

TEST(NProbeData, ShiftsOntoTheTargetAngle) {
    NProbeData data;
    for (double a : {0.0, 45.0, 88.5, 135.0}) {
        data.AddPoint(a, 20.0, 1.0);
    }
    // The nearest point, at 88.5, is 1.5 short of 90, so every point moves by 1.5.
    data.ShiftToAngle(90.0, 0);
    EXPECT_EQ(Angles(data), (std::vector<double>{1.5, 46.5, 90.0, 136.5}));

    NProbeData far;
    for (double a : {0.0, 45.0, 94.0, 135.0}) {
        far.AddPoint(a, 20.0, 1.0);
    }
    // Here the nearest point is 4 degrees away, which is too far to count as the target, so no
    // angle changes.
    far.ShiftToAngle(90.0, 0);
    EXPECT_EQ(Angles(far), (std::vector<double>{0.0, 45.0, 94.0, 135.0}));
}

TEST(NProbeData, CorrectsDriftTowardsTheLastIndex) {
    NProbeData data;
    for (double z : {1.0, 1.1, 1.2, 1.3, 1.6}) {
        data.AddPoint(0.0, 20.0, z);
    }
    // With five points, -2 means index 3. The drift from point 0 to point 3 is 1.3 - 1.0 = 0.3,
    // shared out by index as +0.3, +0.2, +0.1 and 0; the angles are all 0 and could not serve for
    // this. Point 4 lies past the range and keeps 1.6.
    data.CorrectDrift(0, -2);
    const double expected[] = {1.3, 1.3, 1.3, 1.3, 1.6};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(data.GetPoint(i).GetPosition(), expected[i], 1e-12) << i;
    }
    data.CorrectDrift(0, 7);  // no point 7: nothing changes
    EXPECT_NEAR(data.GetPoint(0).GetPosition(), 1.3, 1e-12);
}

TEST(NProbeData, ReducesToEvenlySpacedPoints) {
    NProbeData data;
    for (int i = 0; i < 30; ++i) {
        data.AddPoint(i, 20.0, 0.0);
    }
    // Each angle equals its index, so the result shows which points survive: four of them, 4
    // apart, all below index 20. Everything from 20 on is dropped.
    data.ReducePoints(4, 20);
    EXPECT_EQ(Angles(data), (std::vector<double>{5, 9, 13, 17}));
}

TEST(NProbeData, ReduceWithoutAWholeStepKeepsEveryPoint) {
    // keep 4 and last 3 give a step of 0, which spaces nothing.
    for (int last : {3, 4, -5}) {
        NProbeData data;
        for (int i = 0; i < 8; ++i) {
            data.AddPoint(i, 20.0, 0.0);
        }
        // Thinning with a step of 0 could not choose distinct points, so the call has to leave all
        // eight in place.
        data.ReducePoints(4, last);
        EXPECT_EQ(data.GetCount(), 8) << last;
    }
}

TEST(NProbeData, CopyHoldsTheCorrectedValues) {
    NProbeData source;
    source.AddPointWithOffset(10.0, 20.0, 1.0, 0.5);
    source.GetPoints()[0]->SetShift(2.0);
    source.GetPoints()[0]->SetCorrection(0.25);
    source.SetBasePoint(3.0);
    NProbeData copy;
    // The copy holds results, not their parts: angle 10 - 2 = 8 and position 1.0 + 0.5 + 0.25 =
    // 1.75. The offset is then 0, as it is already contained in the position.
    copy.CopyFrom(source.GetPoints());
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_DOUBLE_EQ(copy.GetPoint(0).GetAngle(), 8.0);
    EXPECT_DOUBLE_EQ(copy.GetPoint(0).GetPosition(), 1.75);
    EXPECT_DOUBLE_EQ(copy.GetPoint(0).GetOffset(), 0.0);
    EXPECT_EQ(copy.GetBasePoint(), 0.0) << "the base point is not copied";
}

TEST(NProbeData, DocumentForm) {
    NProbeData data;
    data.SetBasePoint(1.234);
    data.AddPoint(0.0, 20.0, 1.5);
    data.AddPoint(90.5, 25.0, -0.25);
    NUtils::NXmlDocument doc;
    NUtils::NXmlElement e = doc.CreateRoot("FrontProbeData");
    data.WriteXml(e);
    EXPECT_EQ(e.ToText(),
              "<FrontProbeData>\n\t<BasePoint>1.23</BasePoint>\n\t<Count>2</Count>\n"
              "\t<Radius>20.000;25.000;</Radius>\n\t<Angle>0.000;90.500;</Angle>\n"
              "\t<Position>1.500;-0.250;</Position>\n\t<Offset>0.00;0.00;</Offset>\n"
              "</FrontProbeData>\n");
    NProbeData back;
    // Reading returns what the text holds, so the base point 1.234 comes back as 1.23. The
    // positions have three decimals and survive unchanged.
    back.ReadXml(e);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_DOUBLE_EQ(back.GetPoint(1).GetAngle(), 90.5);
    EXPECT_DOUBLE_EQ(back.GetPoint(1).GetPosition(), -0.25);
    EXPECT_DOUBLE_EQ(back.GetBasePoint(), 1.23);

    NUtils::NXmlElement empty = doc.CreateRoot("BackProbeData");
    NProbeData().WriteXml(empty);
    EXPECT_EQ(empty.ToText(),
              "<BackProbeData>\n\t<BasePoint>0.00</BasePoint>\n\t<Count>0</Count>\n"
              "\t<Radius />\n\t<Angle />\n\t<Position />\n\t<Offset />\n</BackProbeData>\n");
}

TEST(NProbeData, ReadingKeepsTheWrittenPositionBesideItsOffsetAndBoundsTheCount) {
    NUtils::NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<P><BasePoint>2</BasePoint><Count>3</Count><Radius>1;2;3;</Radius>"
                           "<Angle>10;20;30;</Angle><Position>0.5;0.6;0.7;</Position>"
                           "<Offset>0.1;0;0;</Offset></P>"),
              NUtils::NXmlStatus::Ok);
    NProbeData data;
    // A point already present must be replaced: the count after reading is 3, not 4.
    data.AddPoint(0, 0, 0);
    ASSERT_TRUE(data.ReadXml(doc.GetRoot("P")));
    ASSERT_EQ(data.GetCount(), 3);
    // AddPointWithOffset adds the offset to the position, but reading must not. Otherwise 0.5
    // would turn into 0.6 here and grow by 0.1 with each save and load.
    EXPECT_DOUBLE_EQ(data.GetPoint(0).GetPosition(), 0.5) << "the position as written";
    EXPECT_DOUBLE_EQ(data.GetPoint(0).GetOffset(), 0.1);
    EXPECT_DOUBLE_EQ(data.GetPoint(2).GetAngle(), 30.0);
    // Written and read again, the point keeps its position and offset.
    NUtils::NXmlElement again = doc.CreateRoot("Again");
    data.WriteXml(again);
    NProbeData reread;
    ASSERT_TRUE(reread.ReadXml(again));
    EXPECT_DOUBLE_EQ(reread.GetPoint(0).GetPosition(), 0.5);
    EXPECT_DOUBLE_EQ(reread.GetPoint(0).GetOffset(), 0.1);

    NUtils::NXmlDocument none;
    ASSERT_EQ(none.LoadText("<P><BasePoint>4</BasePoint><Count>0</Count></P>"),
              NUtils::NXmlStatus::Ok);
    // A count of zero needs no value lists. It clears the three points held so far, and the base
    // point is still read.
    data.ReadXml(none.GetRoot("P"));
    EXPECT_EQ(data.GetCount(), 0);
    EXPECT_EQ(data.GetBasePoint(), 4.0);

    NUtils::NXmlDocument huge;
    ASSERT_EQ(huge.LoadText("<P><Count>2000000000</Count></P>"), NUtils::NXmlStatus::Ok);
    // The count comes from the document and has no values behind it, so it must be refused instead
    // of creating that many points.
    EXPECT_FALSE(data.ReadXml(huge.GetRoot("P")));
    EXPECT_EQ(data.GetCount(), 0);
}

}  // namespace

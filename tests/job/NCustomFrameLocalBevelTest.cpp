/*
 * Exercises two angle-based job types against fixed numbers. Custom frame sectors are held in
 * radians, folded into one turn and queried by angle and type, while local bevels are held in
 * degrees and raised by whole turns until their four angles never decrease. Both are also written
 * to XML elements and read back, which shows the two-decimal rounding and that a list ends at its
 * first incomplete entry.
 */
#include <gtest/gtest.h>

#include "src/job/NCustomFrame.h"
#include "src/job/NLocalBevel.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/io/NXml.h"

namespace {

// Frame calls take radians while the XML holds degrees, so degree literals are multiplied by this
// on the way in.
constexpr double kDeg = kPi / 180.0;

TEST(NCustomFrame, AddBringsAnglesIntoOneTurn) {
    NCustomFrame frame;
    // Both ends fold to the same angle: -pi/2 + 2pi and 7pi/2 - 2pi are each 3pi/2.
    frame.AddElement('R', 1, -kPi / 2.0, 7.0 * kPi / 2.0);
    // A full turn must come back as 0 and not as 2pi, which is why its check is exact.
    frame.AddElement('L', 3, kTwoPi, 0.5);
    EXPECT_NEAR(frame.GetElement(0).StartAngle, 3.0 * kPi / 2.0, 1e-12);
    EXPECT_NEAR(frame.GetElement(0).EndAngle, 3.0 * kPi / 2.0, 1e-12);
    EXPECT_EQ(frame.GetElement(1).StartAngle, 0.0);
    EXPECT_TRUE(frame.HasBevelElement());
    EXPECT_TRUE(frame.HasGrooveElement());
    frame.SetEnabled(true);
    frame.Clear();
    EXPECT_FALSE(frame.HasElements());
    EXPECT_FALSE(frame.IsEnabled());
}

TEST(NCustomFrame, SectorMembership) {
    FrameElementStruct wrap{'B', 1, 350 * kDeg, 10 * kDeg};
    FrameElementStruct plain{'B', 1, 10 * kDeg, 350 * kDeg};
    FrameElementStruct point{'B', 1, 20 * kDeg, 20 * kDeg};
    // The wrap sector starts after it ends, so it runs through 0: 355, 0 and 10 are inside and 180
    // is not. A sector with equal ends holds just that one angle, not the whole turn.
    const struct {
        const FrameElementStruct& sector;
        double degrees;
        bool inside;
    } cases[] = {{wrap, 355, true},  {wrap, 0, true},     {wrap, 10, true},  {wrap, 180, false},
                 {plain, 180, true}, {plain, 355, false}, {point, 20, true}, {point, 21, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(NCustomFrame::IsAngleInSector(c.degrees * kDeg, c.sector), c.inside) << c.degrees;
    }
}

TEST(NCustomFrame, SectorClearance) {
    NCustomFrame frame;
    // 2.0 is the answer when no sector of the asked type holds the angle; inside a matching sector
    // it is 0.0. A sector of type 3 therefore does nothing for a query of type 1.
    EXPECT_EQ(frame.GetSectorClearance(1.0, 3), 2.0);
    frame.AddElement('B', 3, 300 * kDeg, 20 * kDeg);
    EXPECT_EQ(frame.GetSectorClearance(350 * kDeg, 3), 0.0);
    EXPECT_EQ(frame.GetSectorClearance(350 * kDeg, 1), 2.0);
    EXPECT_EQ(frame.GetSectorClearance(-10 * kDeg, 3), 0.0) << "-10 degrees is 350";
    EXPECT_EQ(frame.GetSectorClearance(100 * kDeg, 3), 2.0);
}

TEST(NCustomFrame, DocumentKeepsTwoDecimalsOfADegree) {
    NCustomFrame frame;
    frame.AddElement('R', 1, 12.346 * kDeg, 90 * kDeg);
    frame.SetEnabled(true);
    NUtils::NXmlDocument doc;
    NUtils::NXmlElement e = doc.CreateRoot("CustomFrame");
    frame.WriteXml(e);
    EXPECT_EQ(e.ToText(),
              "<CustomFrame>\n\t<FrameElement>\n\t\t<Eye>R</Eye>\n\t\t<Type>1</Type>\n"
              "\t\t<StartAngle>12.35</StartAngle>\n\t\t<EndAngle>90.00</EndAngle>\n"
              "\t</FrameElement>\n</CustomFrame>\n");
    // Reading replaces what the frame held: it already has one element, and the count is still 1
    // afterwards. The angle comes back as 12.35 degrees, so the third decimal of 12.346 is lost
    // for good.
    frame.ReadXml(e);
    ASSERT_EQ(frame.GetElementCount(), 1);
    EXPECT_NEAR(frame.GetElement(0).StartAngle, 12.35 * kDeg, 1e-12);
    EXPECT_EQ(frame.GetElement(0).Eye, 'R');
    EXPECT_FALSE(frame.IsEnabled()) << "loading clears enabled";
}

TEST(NCustomFrame, ReadingEndsAtTheFirstIncompleteElement) {
    NUtils::NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<C>"
                           "<FrameElement><Eye>L</Eye><Type>3</Type><StartAngle>10</StartAngle>"
                           "<EndAngle>20</EndAngle></FrameElement>"
                           "<FrameElement><Eye>L</Eye><StartAngle>10</StartAngle>"
                           "<EndAngle>20</EndAngle></FrameElement>"
                           "<frameelement><Eye>L</Eye><Type>1</Type><StartAngle>30</StartAngle>"
                           "<EndAngle>40</EndAngle></frameelement></C>"),
              NUtils::NXmlStatus::Ok);
    // The second element has no Type, so reading stops there, and the complete third one is not
    // picked up either.
    NCustomFrame frame;
    frame.ReadXml(doc.GetRoot("C"));
    ASSERT_EQ(frame.GetElementCount(), 1);
    EXPECT_EQ(frame.GetElement(0).Type, 3);
}

TEST(NLocalBevel, AddingMakesTheAnglesNonDecreasing) {
    const struct {
        double in[4];
        double out[4];
    } cases[] = {
        {{350, 10, 20, 30}, {350, 370, 380, 390}}, {{-10, 5, 15, 25}, {350, 365, 375, 385}},
        {{10, 20, 5, 30}, {10, 20, 365, 390}},     {{10, 20, 30, 5}, {10, 20, 30, 365}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    // An angle below the one before it gains 360. For 350, 10, 20, 30 the 10 becomes 370, and 20
    // and 30 must follow to 380 and 390. A negative first angle is raised too, from -10 to 350.
    for (const auto& c : cases) {
        NLocalBevel b;
        ASSERT_TRUE(MakeLocalBevel(c.in[0], c.in[1], c.in[2], c.in[3], 'F', 30.0, b));
        EXPECT_EQ(b.Angle1, c.out[0]);
        EXPECT_EQ(b.Angle2, c.out[1]);
        EXPECT_EQ(b.Angle3, c.out[2]);
        EXPECT_EQ(b.Angle4, c.out[3]);
    }
    NLocalBevel b;
    EXPECT_FALSE(MakeLocalBevel(1, 2, 3, 4, 'F', NUtils::kUnsetReal, b));
}

TEST(NLocalBevel, Validity) {
    // Angles past 360 fail although MakeLocalBevel can produce them; 360 itself still passes.
    // Tilts of 0 and 90 are both refused.
    EXPECT_FALSE(NLocalBevel(350, 370, 380, 390, 'F', 30).IsValid());
    EXPECT_TRUE(NLocalBevel(10, 20, 30, 360, 'F', 30).IsValid());
    EXPECT_FALSE(NLocalBevel(10, 20, 30, 40, 'F', 90).IsValid());
    EXPECT_FALSE(NLocalBevel(10, 20, 30, 40, 'F', 0).IsValid());
}

TEST(NLocalBevel, ReadingStopsAtAnIncompleteBevel) {
    NUtils::NXmlDocument doc;
    NUtils::NXmlElement lens = doc.CreateRoot("Finished");
    NUtils::NXmlElement first = lens.AppendChild("LocalBevel");
    NLocalBevel(1, 2, 3, 4, 'A', 12.5).WriteXml(first);
    EXPECT_EQ(first.ToText(),
              "<LocalBevel>\n\t<Angle1>1.00</Angle1>\n\t<Angle2>2.00</Angle2>\n"
              "\t<Angle3>3.00</Angle3>\n\t<Angle4>4.00</Angle4>\n\t<Type>A</Type>\n"
              "\t<TiltAngle>12.50</TiltAngle>\n</LocalBevel>\n");
    NUtils::NXmlElement second = lens.AppendChild("LocalBevel");
    NLocalBevel(5, 6, 7, 8, 'F', 20).WriteXml(second);
    // Without its tilt the second bevel is incomplete, so the list returned holds the first one
    // alone.
    second.RemoveChild(second.FindChild("TiltAngle"));
    const auto bevels = ReadLocalBevels(lens);
    ASSERT_EQ(bevels.size(), 1u);
    EXPECT_EQ(bevels[0].Type, 'A');
    EXPECT_EQ(bevels[0].TiltAngle, 12.5);
}

}  // namespace

/*
 * Checks how a drill feature is filled from a host record or an XML element, converted between
 * coordinate systems, mirrored for the other eye, compared, and turned back into a record. Most
 * expectations compare whole XML texts or exact numbers, so key order and decimals count.
 * Coordinates carry both a current and a stored system: conversion is driven by the difference
 * between them, and mirroring depends on the system too. A box outline and a circle supply the
 * edges that conversions measure from.
 */
#include "src/job/NDrillFeature.h"

#include <gtest/gtest.h>

#include <cmath>

#include "src/job/NEdge.h"
#include "src/utils/io/NXml.h"

namespace {

using NUtils::kUnsetInt;
using NUtils::kUnsetReal;
using NUtils::NXmlDocument;
using NUtils::NXmlElement;

// Returns the feature's element as text from a throwaway document, so one string comparison covers
// which keys are present, their order and their formatting.
std::string Written(const NDrillFeature& feature) {
    NXmlDocument document;
    NXmlElement element = document.CreateRoot("DrillFeature");
    feature.WriteXml(element);
    return element.ToText();
}

// A square outline with xmin -25 and xmax 25, as on both eyes.
void MakeBox(NEdge& edge) {
    // The second argument is in grads, 400 to the turn, so steps of 100 are quarter turns and the
    // points fall on the axes at (25, 0), (0, 25), (-25, 0) and (0, -25).
    edge.AddPoint(25.0, 0.0);
    edge.AddPoint(25.0, 100.0);
    edge.AddPoint(25.0, 200.0);
    edge.AddPoint(25.0, 300.0);
}

DrillEStruct Record() {
    DrillEStruct r;
    r.Uuid = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
              0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    // The first letter gives the coordinate system and the second the side.
    r.Reference = "ET";
    // The float values used here have exact binary forms, so widening them to double adds no error
    // to the comparisons.
    r.StartX = 3.5F;
    r.StartY = 1.25F;
    r.Diameter = 1.5F;
    r.EndX = 5.5F;
    r.EndY = 1.25F;
    r.DepthKind = 1;
    // The sign is dropped on the way in: the feature reports 0.8, and the kind of 1 becomes
    // kRemove.
    r.DepthValue = -0.8;
    r.FeatureType = 1;
    r.AngleMode = "A";
    r.LateralAngle = 4.5F;
    r.VerticalAngle = -2.0F;
    return r;
}

}  // namespace

TEST(NDrillFeature, ResetFeatureWritesOnlyItsAlwaysPresentKeys) {
    // Values that are not set get no key at all, so the id, feature type, coordinates and lateral
    // and vertical angles are absent here. AngleMode is written as a character code, 70 being 'F'.
    EXPECT_EQ(Written(NDrillFeature()),
              "<DrillFeature>\n"
              "\t<UUID>00000000-0000-0000-0000-000000000000</UUID>\n"
              "\t<DcsFeatureType>1</DcsFeatureType>\n"
              "\t<CoordinateSystem>C</CoordinateSystem>\n"
              "\t<CoordinateSide>N</CoordinateSide>\n"
              "\t<Depth>Thru</Depth>\n"
              "\t<DepthValue>0.00</DepthValue>\n"
              "\t<AngleMode>70</AngleMode>\n"
              "\t<Selected>0</Selected>\n"
              "</DrillFeature>\n");
}

TEST(NDrillFeature, HostRecordFillsEveryFieldAndWritesItsElement) {
    const NDrillFeature f(Record());
    EXPECT_EQ(f.GetCoordinateSystem(), 'E');
    EXPECT_EQ(f.GetStoredCoordinateSystem(), 'E');
    EXPECT_EQ(f.GetCoordinateSide(), 'T');
    // Host type 1 does not tell a slot from a feature with a single position. The ends differ, 3.5
    // against 5.5 in x, so it becomes kSlot, written as FeatureType 2 beside a DcsFeatureType of
    // 1.
    EXPECT_EQ(f.GetFeatureType(), NDrillFeature::kSlot);
    EXPECT_EQ(f.GetHostFeatureType(), 1);
    EXPECT_EQ(f.GetDepth(), NDrillFeature::kRemove);
    EXPECT_DOUBLE_EQ(f.GetDepthValue(), 0.8);
    EXPECT_EQ(f.GetAngleMode(), 'A');
    EXPECT_EQ(f.GetStoredAngleMode(), 'A');
    EXPECT_TRUE(f.IsCutNeeded());

    NDrillFeature g(f);
    // The record sets neither the id nor the selection, so both are given here to get their keys
    // and values into the expected text.
    g.SetFeatureId(2);
    g.SetSelected(true);
    EXPECT_EQ(Written(g),
              "<DrillFeature>\n"
              "\t<UUID>12345678-9abc-def0-0123-456789abcdef</UUID>\n"
              "\t<FeatureID>2</FeatureID>\n"
              "\t<DcsFeatureType>1</DcsFeatureType>\n"
              "\t<FeatureType>2</FeatureType>\n"
              "\t<CoordinateSystem>E</CoordinateSystem>\n"
              "\t<CoordinateSide>T</CoordinateSide>\n"
              "\t<StartX>3.50</StartX>\n"
              "\t<StartY>1.25</StartY>\n"
              "\t<Diameter>1.50</Diameter>\n"
              "\t<EndX>5.50</EndX>\n"
              "\t<EndY>1.25</EndY>\n"
              "\t<Depth>Remove</Depth>\n"
              "\t<DepthValue>0.80</DepthValue>\n"
              "\t<AngleMode>65</AngleMode>\n"
              "\t<LateralAngle>4.50</LateralAngle>\n"
              "\t<VerticalAngle>-2.00</VerticalAngle>\n"
              "\t<Selected>1</Selected>\n"
              "</DrillFeature>\n");

    // Read back into a reset feature: the same feature, the same bytes.
    NXmlDocument document;
    NXmlElement element = document.CreateRoot("DrillFeature");
    g.WriteXml(element);
    NDrillFeature read;
    read.ReadXml(element);
    EXPECT_TRUE(read.Equals(g));
    // Equals passes over the UUID and the selection, so a value lost in reading would go unnoticed
    // without separate checks.
    EXPECT_EQ(read.GetUuid(), g.GetUuid());
    EXPECT_TRUE(read.IsSelected());
    EXPECT_EQ(Written(read), Written(g));
}

TEST(NDrillFeature, UuidTextUsesTheByteOrderOfItsDigits) {
    NDrillFeature::Uuid bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Multiples of 17 give bytes with two equal hex digits, 0x00, 0x11 up to 0xff (15 * 17 =
        // 255), so a swapped byte shows at once in the text.
        bytes[i] = static_cast<uint8_t>(i * 17);
    }
    EXPECT_EQ(NDrillFeature::UuidToText(bytes), "00112233-4455-6677-8899-aabbccddeeff");
    // Reading accepts capital digits, whereas UuidToText writes small ones.
    EXPECT_EQ(NDrillFeature::UuidFromText("00112233-4455-6677-8899-AABBCCDDEEFF"), bytes);
    // In turn: no text, one digit short, braces around it, a wrong separator, and a character that
    // is no hex digit.
    for (const char* bad :
         {"", "00112233-4455-6677-8899-aabbccddeef", "{00112233-4455-6677-8899-aabbccddeeff}",
          "00112233x4455-6677-8899-aabbccddeeff", "g0112233-4455-6677-8899-aabbccddeeff"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(NDrillFeature::UuidFromText(bad).has_value());
    }
    EXPECT_NE(NDrillFeature::NewUuid(), NDrillFeature::NewUuid());
}

TEST(NDrillFeature, ReadingKeepsMissingKeysAndRefusesUnknownWords) {
    NXmlDocument document;
    ASSERT_EQ(document.LoadText("<DrillFeature><UUID>not-a-uuid</UUID><Depth>thru</Depth>"
                                "<DepthValue>-1.5</DepthValue><AngleMode>65.9</AngleMode>"
                                "<CoordinateSystem>Bx</CoordinateSystem><StartX>-3.25</StartX>"
                                "<Selected>0.5</Selected><FeatureType>3junk</FeatureType>"
                                "<Diameter></Diameter></DrillFeature>"),
              NUtils::NXmlStatus::Ok);
    NDrillFeature f;
    f.SetUuid(NDrillFeature::NewUuid());
    f.SetDepth(NDrillFeature::kRemain);
    f.ReadXml(document.GetRoot("DrillFeature"));
    // A UUID key that cannot be parsed clears the id set above to zeros; it does not keep it.
    EXPECT_EQ(f.GetUuid(), NDrillFeature::Uuid{});
    EXPECT_EQ(f.GetDepth(), NDrillFeature::kRemain);  // "thru" is not "Thru"
    EXPECT_DOUBLE_EQ(f.GetDepthValue(), 1.5);
    // 65.9 is cut to 65, the code of 'A'; rounding would have given 66, which is 'B'.
    EXPECT_EQ(f.GetAngleMode(), 'A');
    EXPECT_EQ(f.GetStoredAngleMode(), 'A');
    EXPECT_EQ(f.GetCoordinateSystem(), 'B');
    EXPECT_EQ(f.GetStoredCoordinateSystem(), 'B');
    EXPECT_DOUBLE_EQ(f.GetStartX(), -3.25);
    // A nonzero number counts as selected, so 0.5 must not be cut to an integer first.
    EXPECT_TRUE(f.IsSelected());
    // The leading digits are enough: "3junk" reads as 3, which is kNotch.
    EXPECT_EQ(f.GetFeatureType(), NDrillFeature::kNotch);
    EXPECT_EQ(f.GetDiameter(), kUnsetReal);
    EXPECT_EQ(f.GetFeatureId(), kUnsetInt);

    // An angle mode no 32-bit code can hold leaves the mode alone.
    ASSERT_EQ(document.LoadText("<DrillFeature><AngleMode>1e300</AngleMode></DrillFeature>"),
              NUtils::NXmlStatus::Ok);
    f.ReadXml(document.GetRoot("DrillFeature"));
    EXPECT_EQ(f.GetAngleMode(), 'A');
}

TEST(NDrillFeature, HostCodesTable) {
    NDrillFeature f;
    struct TypeCase {
        int32_t host;
        double sx, sy, ex, ey;
        int32_t expected;
    };
    // Host type 2 gives 3 whatever the coordinates. The other codes give 1 when both ends coincide
    // and 2 when either coordinate differs, as in the last case, where just y does.
    for (const TypeCase& c : {TypeCase{2, 1, 2, 3, 4, 3}, TypeCase{1, 5, 0, 5, 0, 1},
                              TypeCase{1, 5, 0, 7, 0, 2}, TypeCase{0, 5, 0, 5, 1, 2}}) {
        f.SetFeatureTypeFromHost(c.host, c.sx, c.sy, c.ex, c.ey);
        EXPECT_EQ(f.GetFeatureType(), c.expected);
        // The way back is not one to one: a feature set from host code 0 reports 1.
        EXPECT_EQ(f.GetDcsFeatureType(), c.expected == 3 ? 2 : 1);
    }

    f.SetDepthValue(-1.5);
    EXPECT_DOUBLE_EQ(f.GetDepthValue(), 1.5);

    // Codes of one letter carry no side, so 'N' stays; "ET" then supplies 'T' from its second
    // letter.
    f.SetCoordinateSideFromCode("C");
    f.SetCoordinateSideFromCode("B");
    EXPECT_EQ(f.GetCoordinateSide(), 'N');
    f.SetCoordinateSideFromCode("ET");
    EXPECT_EQ(f.GetCoordinateSide(), 'T');
    f.SetCoordinateSystemFromCode("");  // nothing to take
    EXPECT_EQ(f.GetCoordinateSystem(), 'C');
    // The centred system's code has no side letter, even though the side is 'T' at this point.
    EXPECT_EQ(f.GetCoordinateCode(), "C");
    f.SetCoordinateSystemFromCode("B");
    f.SetCoordinateSide('N');
    EXPECT_EQ(f.GetCoordinateCode(), "BN");
    f.SetAngleModeFromText("A");
    EXPECT_EQ(f.GetAngleModeText(), "A");
}

TEST(NDrillFeature, ConvertsXBetweenCoordinateSystems) {
    NEdge edge;
    MakeBox(edge);
    NDrillFeature f;
    struct Case {
        int32_t from, to, side, eye;
        double x, expected;
    };
    // Under 'B', x is a distance inward from a box side at 25 or -25. On the right eye 3 from the
    // nasal side is 25 - 3 = 22 and from the temporal side -25 + 3 = -22; the left eye swaps the
    // signs. Going back, 22 and -22 both give 3 with the side still 'N', so the sign of x picks
    // the box side. A system that is not known yields 0.
    const Case cases[] = {
        {'B', 'C', 'N', 'R', 3, 22},    {'B', 'C', 'T', 'R', 3, -22}, {'C', 'B', 'N', 'R', 22, 3},
        {'C', 'B', 'N', 'R', -22, 3},   {'B', 'C', 'N', 'L', 3, -22}, {'B', 'C', 'T', 'L', 3, 22},
        {'C', 'C', 'T', 'L', 7.5, 7.5}, {'X', 'C', 'N', 'R', 3, 0},   {'C', 'X', 'N', 'R', 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.from) << "->" << char(c.to) << " side "
                                        << char(c.side) << " eye " << char(c.eye));
        f.SetCoordinateSide(c.side);
        EXPECT_NEAR(f.ConvertX(c.from, c.to, edge, c.eye, c.x, 0.0), c.expected, 1e-12);
    }

    // From the edge: a circle of radius 25 crosses y = 0 at x = 25 on the right eye's nasal side.
    NEdge circle;
    circle.MakeCircle(50.0, 0.0, 0.0, 0.0);
    circle.Normalize();
    f.SetCoordinateSide('N');
    const double xe = circle.GetXAtHeight(0.0, 'N', 'R');
    // Under 'E' the distance starts from the outline itself at the given height, not from its box,
    // so the height argument matters here.
    EXPECT_NEAR(f.ConvertX('E', 'C', circle, 'R', 2.0, 0.0), xe - 2.0, 1e-12);
    EXPECT_NEAR(f.ConvertX('C', 'E', circle, 'R', xe - 2.0, 0.0), 2.0, 1e-12);
}

TEST(NDrillFeature, ApplyCoordinateSystemConvertsOnceAndFindsTheSide) {
    NEdge edge;
    MakeBox(edge);
    NDrillFeature f;
    f.SetStartX(-20.0);
    f.SetEndX(-18.0);
    f.SetStartY(0.0);
    f.SetEndY(0.0);
    // Wrong on purpose: x = -20 on the left eye is nasal, so the conversion has to replace this
    // side with 'N'.
    f.SetCoordinateSide('T');
    // With false the stored system stays 'C', which records what the coordinates are in. That
    // difference is what makes the next call convert: -20 - (-25) = 5 and -18 - (-25) = 7.
    f.SetCoordinateSystem('B', false);
    f.ApplyCoordinateSystem(edge, 'L');
    EXPECT_EQ(f.GetCoordinateSide(), 'N');
    EXPECT_NEAR(f.GetStartX(), 5.0, 1e-12);
    EXPECT_NEAR(f.GetEndX(), 7.0, 1e-12);
    EXPECT_EQ(f.GetStoredCoordinateSystem(), 'B');
    EXPECT_NEAR(f.GetStartXCentered(edge, 'L'), -20.0, 1e-12);
    // The midpoint of 5 and 7 is 6, and -25 + 6 = -19.
    EXPECT_NEAR(f.GetMidXCentered(edge, 'L'), -19.0, 1e-12);

    f.ApplyCoordinateSystem(edge, 'L');  // already in its system: nothing changes
    EXPECT_NEAR(f.GetStartX(), 5.0, 1e-12);

    // A blank system changes nothing either.
    f.SetCoordinateSystem(' ', false);
    f.ApplyCoordinateSystem(edge, 'L');
    EXPECT_NEAR(f.GetStartX(), 5.0, 1e-12);
}

TEST(NDrillFeature, MirroringChangesOnlyCentredCoordinates) {
    NDrillFeature f;
    f.SetStartX(10.0);
    f.SetEndX(12.0);
    f.MirrorForOtherEye();
    EXPECT_EQ(f.GetStartX(), -10.0);
    EXPECT_EQ(f.GetEndX(), -12.0);
    f.SetStartXFromOtherEye(4.0);
    EXPECT_EQ(f.GetStartX(), -4.0);

    // A distance from the box side reads the same on both eyes, so neither mirroring nor the other
    // eye's setters change a sign from here on.
    f.SetCoordinateSystem('B', true);
    f.MirrorForOtherEye();
    EXPECT_EQ(f.GetStartX(), -4.0);
    f.SetEndXFromOtherEye(4.0);
    EXPECT_EQ(f.GetEndX(), 4.0);
}

TEST(NDrillFeature, EqualityIgnoresIdentityAndRunFlagsOnly) {
    const NDrillFeature a(Record());
    NDrillFeature b(a);
    b.SetUuid(NDrillFeature::NewUuid());
    b.SetSelected(true);
    b.ClearCutNeeded();
    b.SetShelfReferenced(true);
    EXPECT_TRUE(a.Equals(b));

    NDrillFeature e(a);
    e.SetAngleMode('F', true);
    e.SetAngleMode('A', false);  // the same mode, another stored mode
    EXPECT_FALSE(a.Equals(e));
    NDrillFeature g(a);
    // The comparison has no tolerance; a difference of 1e-9 is enough to make two features
    // unequal.
    g.SetVerticalAngle(a.GetVerticalAngle() + 1e-9);
    EXPECT_FALSE(a.Equals(g));
}

TEST(NDrillFeature, RecordOfAFeatureRebuildsTheSameFeature) {
    const NDrillFeature a(Record());
    const DrillEStruct r = a.ToRecord();
    EXPECT_EQ(r.Uuid, a.GetUuid());
    EXPECT_EQ(r.Reference, "ET");
    EXPECT_EQ(r.AngleMode, "A");
    // kSlot goes out as host type 1, and the rebuilt feature becomes a slot again because its ends
    // still differ.
    EXPECT_EQ(r.FeatureType, 1);
    const NDrillFeature b(r);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(b.GetUuid(), a.GetUuid());
}

/*
 * Checks how an NLens becomes XML text and is rebuilt from it, under the root names Blank and
 * Finished. The write tests compare the text literally, so element order, tabs and the number of
 * decimals are all part of what they fix. The read tests load text into an NXmlDocument, pass its
 * root to ReadXml and then compare getters, or write the lens once more and compare the two texts.
 * Several of them cover what reading does beyond copying values: it fits curves to probe data,
 * rebuilds the bevel and shelf rules, and handles missing or unknown entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurveProbed.h"
#include "src/utils/io/NXml.h"
#include "support/SphereProbes.h"

namespace {

using NUtils::kUnsetInt;
using NUtils::kUnsetReal;
using NUtils::NXmlDocument;
using NUtils::NXmlElement;

// Builds the text in a local document, so no call sees elements from an earlier one, and returns
// it as a string that outlives that document. The name becomes the root tag, and ReadXml callers
// must ask GetRoot for the same one.
std::string Write(const NLens& lens, const char* name) {
    NXmlDocument doc;
    NXmlElement e = doc.CreateRoot(name);
    lens.WriteXml(e);
    return e.ToText();
}

// Adds radii 20, 21, 22 and 23 at angles 0, 100, 200 and 300. No two points share a radius or an
// angle, so a lost or reordered point changes the written lists.
void AddSquare(NEdge& edge) {
    for (int i = 0; i < 4; ++i) {
        edge.AddPoint(20.0 + i, i * 100.0);
    }
}

// The center thickness is set but must not appear under Blank, while the diameter does, rounded to
// a whole number: 70.4 gives 70. The shelf gets no points, which fixes the form of an empty
// outline: Count 0 and self-closed Radius and Angle elements.
TEST(NLensXml, BlankLensElement) {
    NLens lens;
    lens.SetDiameter(70.4);
    lens.SetCenterThicknessOr(3.0, kUnsetReal);
    // An edge point takes the radius first and the angle second, as the expected lists show; a
    // probe point takes the angle first.
    lens.GetEdge()->AddPoint(25.0, 0.0);
    EXPECT_EQ(Write(lens, "Blank"),
              "<Blank>\n"
              "\t<Diameter>70</Diameter>\n"
              "\t<Edge>\n"
              "\t\t<Size>0.00</Size>\n"
              "\t\t<EdgeAngle>Fixed</EdgeAngle>\n"
              "\t\t<GrooveAngle>Fixed</GrooveAngle>\n"
              "\t\t<RimlessAngle>Fixed</RimlessAngle>\n"
              "\t\t<Thick>0</Thick>\n"
              "\t\t<AR>0</AR>\n"
              "\t\t<Polish>0</Polish>\n"
              "\t\t<UseDefaultPolish>true</UseDefaultPolish>\n"
              "\t\t<FrontSB>0</FrontSB>\n"
              "\t\t<UseDefaultFrontSB>true</UseDefaultFrontSB>\n"
              "\t\t<FrontSBWidth>0.10</FrontSBWidth>\n"
              "\t\t<BackSB>0</BackSB>\n"
              "\t\t<UseDefaultBackSB>true</UseDefaultBackSB>\n"
              "\t\t<BackSBWidth>0.10</BackSBWidth>\n"
              "\t\t<EvenlySpaced>false</EvenlySpaced>\n"
              "\t\t<Edge>\n"
              "\t\t\t<Count>1</Count>\n"
              "\t\t\t<Radius>25.000;</Radius>\n"
              "\t\t\t<Angle>0.000;</Angle>\n"
              "\t\t</Edge>\n"
              "\t</Edge>\n"
              "\t<Shelf>\n"
              "\t\t<Size>0.00</Size>\n"
              "\t\t<EdgeAngle>Fixed</EdgeAngle>\n"
              "\t\t<GrooveAngle>Fixed</GrooveAngle>\n"
              "\t\t<RimlessAngle>Fixed</RimlessAngle>\n"
              "\t\t<Thick>0</Thick>\n"
              "\t\t<AR>0</AR>\n"
              "\t\t<Polish>0</Polish>\n"
              "\t\t<UseDefaultPolish>true</UseDefaultPolish>\n"
              "\t\t<FrontSB>0</FrontSB>\n"
              "\t\t<UseDefaultFrontSB>true</UseDefaultFrontSB>\n"
              "\t\t<FrontSBWidth>0.10</FrontSBWidth>\n"
              "\t\t<BackSB>0</BackSB>\n"
              "\t\t<UseDefaultBackSB>true</UseDefaultBackSB>\n"
              "\t\t<BackSBWidth>0.10</BackSBWidth>\n"
              "\t\t<EvenlySpaced>false</EvenlySpaced>\n"
              "\t\t<Edge>\n"
              "\t\t\t<Count>0</Count>\n"
              "\t\t\t<Radius />\n"
              "\t\t\t<Angle />\n"
              "\t\t</Edge>\n"
              "\t</Shelf>\n"
              "</Blank>\n");
}

// The inputs are chosen to show the rounding of each element: 2.345 becomes 2.35, the bevel
// percent 33.333 becomes 33.3 and the shelf percent 33.6 becomes 34. The diameter is set as well
// and must stay out of this text. Since the shelf is not editable, no shelf heights are expected
// either.
TEST(NLensXml, FinishedLensElement) {
    NLens lens;
    lens.SetCenterThicknessOr(2.345, kUnsetReal);
    lens.SetDiameter(70.0);  // blank only
    lens.SetBcocin(1.5);
    lens.SetDx(-0.25);
    lens.SetSpherePower(-2.0);
    lens.SetBevelPosition(NBevelPosition::BasePct);
    lens.SetBevelPercent(33.333);
    lens.SetFrontBevelLimit(0.5);
    lens.SetShelfPercent(33.6);
    lens.SetShelfPositionOr(NShelfPosition::Bevel, 1);
    lens.AddLocalBevel(10, 20, 30, 40, 'F', 25.0);
    // Only the front base curve is set, so the expected BackCurve holds just its two index values:
    // an unset base curve is left out rather than written as a number.
    lens.GetFrontCurve()->SetBaseCurve(4.0);
    lens.GetFrontProbeData()->AddPoint(0.0, 20.0, 1.0);
    // Frame angles are held in radians and written in degrees, so kPi must come out as 180.00. The
    // local bevel angles above are written with the numbers they were given.
    lens.GetCustomFrame()->AddElement('R', 3, 0.0, kPi);
    // Written once and cut into two slices below. The first match of the edge tag is the lens's
    // own edge, because the outline nested inside it comes later in the text.
    const std::string text = Write(lens, "Finished");
    // The head of the element, up to the edge.
    EXPECT_EQ(text.substr(0, text.find("\t<Edge>")),
              "<Finished>\n"
              "\t<CenterThickness>2.35</CenterThickness>\n"
              "\t<BCOCIN>1.50</BCOCIN>\n"
              "\t<Dx>-0.25</Dx>\n"
              "\t<SpherePower>-2.00</SpherePower>\n"
              "\t<BevelPosition>BasePct</BevelPosition>\n"
              "\t<RimlessPosition>Standard</RimlessPosition>\n"
              "\t<BevelModifier>1.50</BevelModifier>\n"
              "\t<BevelPercent>33.3</BevelPercent>\n"
              "\t<BevelCurve>6.00</BevelCurve>\n"
              "\t<FrontBevelLimit>0.50</FrontBevelLimit>\n"
              "\t<ShelfPosition>Bevel</ShelfPosition>\n"
              "\t<ShelfModifier>2.00</ShelfModifier>\n"
              "\t<ShelfPercent>34</ShelfPercent>\n"
              "\t<ShelfCurve>6.00</ShelfCurve>\n"
              "\t<CanEditShelf>false</CanEditShelf>\n"
              "\t<LocalBevel>\n"
              "\t\t<Angle1>10.00</Angle1>\n"
              "\t\t<Angle2>20.00</Angle2>\n"
              "\t\t<Angle3>30.00</Angle3>\n"
              "\t\t<Angle4>40.00</Angle4>\n"
              "\t\t<Type>F</Type>\n"
              "\t\t<TiltAngle>25.00</TiltAngle>\n"
              "\t</LocalBevel>\n"
              "\t<FrontCurve>\n"
              "\t\t<BaseCurve>4.00</BaseCurve>\n"
              "\t\t<ToolIndex>1.530</ToolIndex>\n"
              "\t\t<PrismIndex>1.530</PrismIndex>\n"
              "\t</FrontCurve>\n"
              "\t<BackCurve>\n"
              "\t\t<ToolIndex>1.530</ToolIndex>\n"
              "\t\t<PrismIndex>1.530</PrismIndex>\n"
              "\t</BackCurve>\n");
    // The tail, after the shelf.
    EXPECT_EQ(text.substr(text.find("\t</Shelf>\n")),
              "\t</Shelf>\n"
              "\t<FrontProbeData>\n"
              "\t\t<BasePoint>0.00</BasePoint>\n"
              "\t\t<Count>1</Count>\n"
              "\t\t<Radius>20.000;</Radius>\n"
              "\t\t<Angle>0.000;</Angle>\n"
              "\t\t<Position>1.000;</Position>\n"
              "\t\t<Offset>0.00;</Offset>\n"
              "\t</FrontProbeData>\n"
              "\t<BackProbeData>\n"
              "\t\t<BasePoint>0.00</BasePoint>\n"
              "\t\t<Count>0</Count>\n"
              "\t\t<Radius />\n"
              "\t\t<Angle />\n"
              "\t\t<Position />\n"
              "\t\t<Offset />\n"
              "\t</BackProbeData>\n"
              "\t<CustomFrame>\n"
              "\t\t<FrameElement>\n"
              "\t\t\t<Eye>R</Eye>\n"
              "\t\t\t<Type>3</Type>\n"
              "\t\t\t<StartAngle>0.00</StartAngle>\n"
              "\t\t\t<EndAngle>180.00</EndAngle>\n"
              "\t\t</FrameElement>\n"
              "\t</CustomFrame>\n"
              "</Finished>\n");
}

TEST(NLensXml, RoundTripOfAFullLens) {
    NLens lens;
    lens.SetCenterThicknessOr(3.0, kUnsetReal);
    // Makes the shelf editable, so that the nasal height set next belongs to what the save has to
    // preserve.
    lens.SetCanEditShelf(0, 0);
    lens.SetShelfHeightNasal(0.9);
    lens.SetBevelPosition(NBevelPosition::Back);
    lens.SetBevelModifier(2.0);
    lens.SetShelfPositionOr(NShelfPosition::Bevel, 1);
    // The bevel starts at 350 and runs on past the full turn, which the check of Angle4 further
    // down relies on.
    lens.AddLocalBevel(350, 10, 20, 30, 'T', 15.0);
    lens.GetCustomFrame()->AddElement('B', 1, 0.1, 1.2);
    lens.GetCustomFrame()->AddElement('B', 3, 1.2, 0.1);
    AddSquare(*lens.GetEdge());
    AddSquare(*lens.GetShelf());
    // Probe data on a sphere of 5.30 D (front) and the back 3 mm behind it.
    testsupport::AddSphereProbes(*lens.GetFrontProbeData(), *lens.GetBackProbeData(),
                                 {16, 20.0, 5.0, 15.0}, 3.0);
    // Set to the curve of the sphere that the probes lie on, so the fitted front curve can be
    // compared with a known value after reading. The back curve stays unset on purpose of the
    // comparison below: any base curve it has later comes from the fit.
    lens.GetFrontCurve()->SetBaseCurve(5.3);
    const std::string first = Write(lens, "Finished");

    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText(first), NUtils::NXmlStatus::Ok);
    NLens read;
    read.ReadXml(doc.GetRoot("Finished"));
    // Everything reads back as written; only the curves differ, since reading fits them to
    // the probe data.
    auto withoutCurves = [](std::string text) {
        // Cuts from the front curve up to the lens's edge, which takes the back curve along
        // because it is written between them. The text is taken by value, so the caller's string
        // stays whole. Without a FrontCurve element the position would be npos and erase would
        // throw.
        const size_t from = text.find("\t<FrontCurve>");
        return text.erase(from, text.find("\t<Edge>") - from);
    };
    const std::string second = Write(read, "Finished");
    EXPECT_EQ(withoutCurves(second), withoutCurves(first));
    // On a sphere the base and cross curves are equal, and the back surface carries the opposite
    // sign of the front: 5.3 in front gives -5.30 behind.
    EXPECT_NE(second.find("<BackCurve>\n\t\t<BaseCurve>-5.30</BaseCurve>\n"
                          "\t\t<CrossCurve>-5.30</CrossCurve>"),
              std::string::npos);

    EXPECT_EQ(read.GetShelfHeightNasal(), 0.9);
    EXPECT_EQ(read.GetBevelPosition(), NBevelPosition::Back);
    ASSERT_EQ(read.GetLocalBevels().size(), 1u);
    // The end angle 30 lies beyond the full turn from the start at 350, so it is held as 30 + 360
    // = 390.
    EXPECT_EQ(read.GetLocalBevels()[0].Angle4, 390.0);
    EXPECT_EQ(read.GetCustomFrame()->GetElementCount(), 2);
    EXPECT_EQ(read.GetShelf()->GetPointCount(), 4u);
    EXPECT_EQ(read.GetFrontProbeData()->GetCount(), 18);
    // Both probe data hold points: the curves are fitted per sector and taken over.
    EXPECT_TRUE(read.IsProbedBySector());
    // Must stop the test on null, since the next line calls through the pointer.
    ASSERT_NE(read.GetProbedFrontCurve(), nullptr);
    EXPECT_TRUE(read.GetProbedFrontCurve()->IsValid());
    // Positions keep three decimals in the document.
    EXPECT_NEAR(read.GetCenterThickness(), 3.0, 1e-4);
    EXPECT_NEAR(read.GetZOffset(), 3.0, 1e-4);
    EXPECT_NEAR(read.GetFrontCurve()->GetBaseCurve(), 5.3, 2e-3);
    // The rules are rebuilt, the shelf rule on the bevel rule.
    ASSERT_NE(dynamic_cast<const NBackBevel*>(read.GetBevel()), nullptr);
    const auto* shelf = dynamic_cast<const NFixedBevel*>(read.GetShelfRule());
    ASSERT_NE(shelf, nullptr);
    // Compares addresses: the shelf rule has to refer to the bevel object of this very lens, so an
    // equal bevel elsewhere would not do.
    EXPECT_EQ(shelf->GetReference(), read.GetBevel());
}

TEST(NLensXml, ReadingRules) {
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<Finished><BevelPosition>automatic</BevelPosition>"
                           "<CanEditShelf>false</CanEditShelf>"
                           "<ShelfHeightNasal>1.0</ShelfHeightNasal>"
                           "<CenterThickness>2.5</CenterThickness></Finished>"),
              NUtils::NXmlStatus::Ok);
    NLens lens;
    // Set before reading so that a rejected name can be told from an accepted one: "automatic"
    // matches no position, and Percent has to remain.
    lens.SetBevelPosition(NBevelPosition::Percent);
    lens.ReadXml(doc.GetRoot("Finished"));
    EXPECT_EQ(lens.GetBevelPosition(), NBevelPosition::Percent) << "letter case matters";
    EXPECT_EQ(lens.GetShelfPosition(), kUnsetInt) << "missing shelf position";
    EXPECT_EQ(lens.GetShelfRule(), nullptr);
    // The document gives 1.0, but with the shelf not editable and its position missing the height
    // ends up unset, neither 1.0 nor the default.
    EXPECT_EQ(lens.GetShelfHeightNasal(), kUnsetReal);
    EXPECT_EQ(lens.GetCenterThickness(), 2.5);
    // A bevel rule is built even though the document's position name was not recognized, because
    // the lens still holds Percent.
    EXPECT_NE(lens.GetBevel(), nullptr);
}

TEST(NLensXml, ShelfHeightsReadBackAsSavedWhetherOrNotTheShelfIsEditable) {
    // A new job: default heights, the shelf not editable. An editable shelf with its own
    // heights. Both reload, after a reset, with the heights they were saved with.
    NLens fresh;
    NLens editable;
    editable.SetCanEditShelf(0, 0);
    editable.SetShelfHeightNasal(0.9);
    editable.SetShelfHeightBottom(0.3);
    // Each lens is read into a new NLens, so the second pass cannot inherit heights from the
    // first.
    for (const NLens* saved : {&fresh, &editable}) {
        const std::string text = Write(*saved, "Finished");
        NXmlDocument doc;
        ASSERT_EQ(doc.LoadText(text), NUtils::NXmlStatus::Ok);
        NLens read;
        read.ReadXml(doc.GetRoot("Finished"));
        EXPECT_EQ(read.CanEditShelf(), saved->CanEditShelf());
        EXPECT_EQ(read.GetShelfHeightNasal(), saved->GetShelfHeightNasal());
        EXPECT_EQ(read.GetShelfHeightTop(), saved->GetShelfHeightTop());
        EXPECT_EQ(read.GetShelfHeightTemporal(), saved->GetShelfHeightTemporal());
        EXPECT_EQ(read.GetShelfHeightBottom(), saved->GetShelfHeightBottom());
        // Comparing the whole text also catches a change in fields that have no getter check
        // above.
        EXPECT_EQ(Write(read, "Finished"), text);
    }
    // Pins the default itself; the loop would also pass if both lenses held some other equal
    // value.
    EXPECT_EQ(fresh.GetShelfHeightNasal(), 0.8);
}

TEST(NLensXml, KeepsValuesOutsideTheirLimitsThroughASave) {
    // Each value lies outside its limits: not valid, but what the document holds.
    struct Case {
        const char* element;
        const char* curve;  // the curve element holding it, or null for the lens's own
    } cases[] = {
        {"<CenterThickness>45.00</CenterThickness>", nullptr},
        {"<BevelModifier>15.00</BevelModifier>", nullptr},
        {"<BevelPercent>303.0</BevelPercent>", nullptr},
        {"<ShelfCurve>13.00</ShelfCurve>", nullptr},
        {"<BaseCurve>45.00</BaseCurve>", "FrontCurve"},
        {"<PrismAxis>400.00</PrismAxis>", "BackCurve"},
    };
    for (const Case& c : cases) {
        // The same string is both input and expected output, so each entry must use the decimals
        // the writer uses: 303.0 for the bevel percent, but 45.00 for the thickness.
        const std::string element = c.element;
        // Wraps the entry in its curve when it has one. The BaseCurve case becomes a FrontCurve
        // element holding BaseCurve 45.00, while the thickness stands directly under the root.
        const std::string inner =
            c.curve == nullptr ? element
                               : "<" + std::string(c.curve) + ">" + element + "</" + c.curve + ">";
        NXmlDocument doc;
        ASSERT_EQ(doc.LoadText("<Finished>" + inner + "</Finished>"), NUtils::NXmlStatus::Ok);
        NLens lens;
        lens.ReadXml(doc.GetRoot("Finished"));
        const std::string saved = Write(lens, "Finished");
        EXPECT_NE(saved.find(element), std::string::npos) << element << " is written as read";
        // The second round starts from the saved text, not the short input, because the first save
        // adds the lens's other elements. From then on reading and writing must change nothing.
        ASSERT_EQ(doc.LoadText(saved), NUtils::NXmlStatus::Ok);
        NLens reread;
        reread.ReadXml(doc.GetRoot("Finished"));
        EXPECT_EQ(Write(reread, "Finished"), saved) << element;
    }
}

TEST(NLensXml, FewProbePointsLoadWithoutFittingCurves) {
    // From one to nine points on each surface: too few for sectors.
    for (int count = 1; count <= 9; ++count) {
        NLens lens;
        lens.SetCenterThicknessOr(2.0, kUnsetReal);
        lens.GetFrontCurve()->SetBaseCurve(4.0);
        // The points are 40 degrees apart on one ring, so nine of them reach 320 without repeating
        // an angle. Front and back positions differ by 2.0, in line with the thickness set above.
        for (int i = 0; i < count; ++i) {
            lens.GetFrontProbeData()->AddPoint(i * 40.0, 20.0, 1.0);
            lens.GetBackProbeData()->AddPoint(i * 40.0, 20.0, 3.0);
        }
        NXmlDocument doc;
        ASSERT_EQ(doc.LoadText(Write(lens, "Finished")), NUtils::NXmlStatus::Ok);
        NLens read;
        read.ReadXml(doc.GetRoot("Finished"));
        EXPECT_EQ(read.GetFrontProbeData()->GetCount(), count);
        // With no probed curve, the thickness and base curve checked next must be those from the
        // document's own elements.
        EXPECT_EQ(read.GetProbedFrontCurve(), nullptr) << count;
        EXPECT_EQ(read.GetCenterThickness(), 2.0) << count;
        EXPECT_EQ(read.GetFrontCurve()->GetBaseCurve(), 4.0) << count;
        // Without a fit the front surface is the nominal curve moved by minus the center
        // thickness: -2.0 plus the sag of curve 4.0 at radius 20.
        EXPECT_NEAR(read.GetFrontSurfaceZ(20.0, 0.0),
                    -2.0 + read.GetFrontCurve()->GetSag(4.0, 20.0), 1e-12);
    }
}

// Repeated DrillFeature elements are collected in document order, so IDs 1 and 2 land at indexes 0
// and 1.
TEST(NLensXml, DrillFeatureElementsBecomeTheLensFeatures) {
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<Blank><DrillFeature><FeatureID>1</FeatureID></DrillFeature>"
                           "<DrillFeature><FeatureID>2</FeatureID></DrillFeature></Blank>"),
              NUtils::NXmlStatus::Ok);
    NLens lens;
    lens.ReadXml(doc.GetRoot("Blank"));
    ASSERT_EQ(lens.GetDrillFeatureCount(), 2);
    EXPECT_EQ(lens.GetDrillFeatureAt(0)->GetFeatureId(), 1);
    EXPECT_EQ(lens.GetDrillFeatureAt(1)->GetFeatureId(), 2);
    // The input has no UUID, yet one is written ahead of the ID. The slice ends at the first
    // DcsFeatureType, so it covers the start of the first feature only.
    const std::string text = Write(lens, "Blank");
    EXPECT_EQ(text.substr(0, text.find("\t\t<DcsFeatureType>")),
              "<Blank>\n\t<DrillFeature>\n\t\t<UUID>00000000-0000-0000-0000-000000000000</UUID>\n"
              "\t\t<FeatureID>1</FeatureID>\n");
    // Reset must drop the features too, or a lens that is used again would keep the old ones.
    lens.Reset();
    EXPECT_EQ(lens.GetDrillFeatureCount(), 0);
}

}  // namespace

/*
 * Pins the XML form of an edge: the text NEdge writes, what reading that text restores, and how
 * odd, absent or out-of-range elements are treated. Written turns an edge into text and ReadFrom
 * loads an edge from a string of child elements, so the tests can be stated in document terms.
 * FillExample and kEdgeGolden belong together: the first sets up the edge whose text the second
 * spells out, and a change to one needs the matching change to the other. Edges and documents are
 * local to each test, so no state carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/job/NEdge.h"
#include "src/job/NShelf.h"
#include "src/utils/io/NXml.h"

namespace {

using NUtils::NXmlDocument;
using NUtils::NXmlElement;

std::string Written(const NEdge& edge, const char* name = "Edge") {
    NXmlDocument document;
    NXmlElement element = document.CreateRoot(name);
    edge.WriteXml(element);
    return element.ToText();
}

// Pins element order, tabs and decimals: sizes and widths have two, the point lists three, with a
// semicolon after the last entry too. Values FillExample does not name, such as BackSBWidth 0.10,
// are pinned as well, so a changed default shows up here.
constexpr const char* kEdgeGolden =
    "<Edge>\n"
    "\t<Size>1.25</Size>\n"
    "\t<SizeFormat>0</SizeFormat>\n"
    "\t<EdgeAngle>Dynamic</EdgeAngle>\n"
    "\t<EdgeAngleModifier>12.50</EdgeAngleModifier>\n"
    "\t<GrooveAngle>Fixed</GrooveAngle>\n"
    "\t<RimlessAngle>Fixed</RimlessAngle>\n"
    "\t<Thick>1</Thick>\n"
    "\t<AR>0</AR>\n"
    "\t<Polish>0</Polish>\n"
    "\t<UseDefaultPolish>false</UseDefaultPolish>\n"
    "\t<FrontSB>1</FrontSB>\n"
    "\t<UseDefaultFrontSB>true</UseDefaultFrontSB>\n"
    "\t<FrontSBWidth>0.30</FrontSBWidth>\n"
    "\t<BackSB>0</BackSB>\n"
    "\t<UseDefaultBackSB>true</UseDefaultBackSB>\n"
    "\t<BackSBWidth>0.10</BackSBWidth>\n"
    "\t<GrooveWidth>0.60</GrooveWidth>\n"
    "\t<GrooveDepth>0.45</GrooveDepth>\n"
    "\t<EvenlySpaced>false</EvenlySpaced>\n"
    "\t<Edge>\n"
    "\t\t<Count>2</Count>\n"
    "\t\t<Radius>25.000;24.500;</Radius>\n"
    "\t\t<Angle>0.000;-90.000;</Angle>\n"
    "\t</Edge>\n"
    "</Edge>\n";

void FillExample(NEdge& edge) {
    // The constructor takes the angle first and then the radius, the reverse of the order in which
    // the element lists them.
    edge.GetShape()->Append(std::make_unique<NPoint2D>(0, 25, kConvertDegrees));
    edge.GetShape()->Append(std::make_unique<NPoint2D>(-90, 24.5, kConvertDegrees));
    // The nearest double and the nearest float to 1.255 both lie just below it, so two decimals
    // give 1.25 and not 1.26.
    edge.SetSizeValue(1.255);
    edge.SetSize(1.255F, 0);
    edge.SetEdgeAngle('D', 12.5);
    edge.SetGroove(0.6, 0);
    edge.SetGrooveDepthOr(0.45, 0);
    edge.SetThick(1);
    edge.SetUseDefaultPolish(false);
    edge.SetFrontSafetyBevelOn(true);
    edge.SetFrontSBWidth(0.3);
}

TEST(NEdgeXml, WritesTheEdgeElementByteForByte) {
    NEdge edge;
    FillExample(edge);
    EXPECT_EQ(Written(edge), kEdgeGolden);
}

TEST(NEdgeXml, LeavesOutValuesThatAreNotSetOrUnknownModes) {
    NEdge edge;
    edge.SetEdgeAngle(NUtils::kUnsetInt, NUtils::kUnsetReal);
    edge.SetRimlessAngle('X', NUtils::kUnsetReal);
    const std::string text = Written(edge);
    // The closing bracket matters: without it the search would also match EdgeAngleModifier. The
    // next search leaves it off so that it covers the RimlessAngle modifier too.
    EXPECT_EQ(text.find("<EdgeAngle>"), std::string::npos);
    EXPECT_EQ(text.find("<RimlessAngle"), std::string::npos);
    EXPECT_EQ(text.find("<SizeFormat>"), std::string::npos);
    EXPECT_EQ(text.find("<GrooveWidth>"), std::string::npos);
    // Size is written even without a SizeFormat; the reader then ignores it, as
    // ReadsTheDocumentRules checks.
    EXPECT_NE(text.find("<Size>0.00</Size>"), std::string::npos);
    EXPECT_NE(text.find("\t\t<Count>0</Count>\n\t\t<Radius />\n\t\t<Angle />\n"),
              std::string::npos);
}

TEST(NEdgeXml, ReadsBackWhatItWrote) {
    NEdge written;
    FillExample(written);
    NXmlDocument document;
    ASSERT_EQ(document.LoadText(kEdgeGolden), NUtils::NXmlStatus::Ok);
    NShelf read;  // a shelf has the same element content
    EXPECT_TRUE(read.ReadXml(document.GetRoot("Edge")));
    EXPECT_EQ(Written(read), kEdgeGolden);
    ASSERT_EQ(read.GetPointCount(), 2u);
    // The document holds degrees and the point holds radians, so -90.000 comes back as -kPi / 2.
    EXPECT_DOUBLE_EQ(read.GetShape()->GetPoint(1)->GetAngle(), -kPi / 2);
    EXPECT_DOUBLE_EQ(read.GetSize(), 1.25);
    // 50 is twice the radius 25 of the first point, so the scale is 51.25 / 50 = 1.025.
    EXPECT_NEAR(read.GetSizeScale(), (50 + 1.25) / 50, 1e-7) << "scale from the outline just read";
    EXPECT_EQ(read.GetEdgeAngle(), 'D');
    EXPECT_TRUE(read.IsThick());
    EXPECT_FALSE(read.IsUseDefaultPolish());
}

bool ReadFrom(NEdge& edge, const std::string& children) {
    NXmlDocument document;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(document.LoadText("<Edge>" + children + "</Edge>"), NUtils::NXmlStatus::Ok);
    return edge.ReadXml(document.GetRoot("Edge"));
}

TEST(NEdgeXml, KeepsValuesOutsideTheirLimitsThroughASave) {
    // 5.10 lies outside the 0 to 0.5 of a safety bevel: not valid, but the document's value.
    for (const char* name :
         {"FrontSBWidth", "BackSBWidth", "GrooveWidth", "RimlessAngleModifier"}) {
        const std::string element = std::string("<") + name + ">75.10</" + name + ">";
        NEdge edge;
        ReadFrom(edge, element);
        EXPECT_NE(Written(edge).find(element), std::string::npos) << name << " is written as read";
    }
    NEdge edge;
    ReadFrom(edge, "<FrontSBWidth>5.10</FrontSBWidth>");
    // The getter reports unset while the writer still gives 5.10, so the edge has to hold the
    // value it read apart from the value in use.
    EXPECT_TRUE(NUtils::IsUnset(edge.GetFrontSBWidth())) << "not valid, so not set for use";
    NXmlDocument document;
    ASSERT_EQ(document.LoadText(Written(edge)), NUtils::NXmlStatus::Ok);
    NEdge reloaded;
    reloaded.ReadXml(document.GetRoot("Edge"));
    EXPECT_EQ(Written(reloaded), Written(edge));
    EXPECT_NE(Written(reloaded).find("<FrontSBWidth>5.10</FrontSBWidth>"), std::string::npos);
}

TEST(NEdgeXml, ReadsTheDocumentRules) {
    {
        NEdge edge;
        ReadFrom(edge, "<EdgeAngle>fixed</EdgeAngle><GrooveAngle>Dynamic</GrooveAngle>");
        // Puts the mode at 'D' so the second read can show that lower-case "fixed" leaves it
        // alone; a match that ignored case would turn it to 'F'.
        edge.SetEdgeAngle('D', 0);
        ReadFrom(edge, "<EdgeAngle>fixed</EdgeAngle><GrooveAngle>Dynamic</GrooveAngle>");
        EXPECT_EQ(edge.GetEdgeAngle(), 'D') << "modes are read exactly";
        EXPECT_EQ(edge.GetGrooveAngle(), 'D');
    }
    {
        NEdge edge;
        ReadFrom(edge, "<EvenlySpaced>TRUE</EvenlySpaced>");
        EXPECT_TRUE(edge.IsEvenlySpaced());
        // A new edge has the two safety bevel defaults on, as the golden text shows, so here the
        // reading itself switches them off.
        EXPECT_FALSE(edge.IsUseDefaultPolish()) << "an absent element turns the flag off";
        EXPECT_FALSE(edge.IsUseDefaultFrontSB());
        EXPECT_FALSE(edge.IsUseDefaultBackSB());
    }
    {
        NEdge edge;
        ReadFrom(edge,
                 "<UseDefaultPolish>True</UseDefaultPolish><Size>5</Size>"
                 "<Thick>7</Thick><AR>x</AR><FrontSBWidth>0.25</FrontSBWidth>");
        EXPECT_FALSE(edge.IsUseDefaultPolish()) << "only \"true\" exactly";
        EXPECT_EQ(edge.GetSize(), 0.0) << "Size without SizeFormat is ignored";
        EXPECT_EQ(edge.GetSizeFormat(), NUtils::kUnsetInt);
        // A nonzero number such as 7 counts as on, while text that is no number, the "x" of AR,
        // counts as off.
        EXPECT_TRUE(edge.IsThick());
        EXPECT_FALSE(edge.IsAntiReflective());
        EXPECT_DOUBLE_EQ(edge.GetFrontSBWidth(), 0.25);
    }
    {
        NEdge edge;
        ReadFrom(edge,
                 "<GrooveWidth>340282346638528859811704183484516925440</GrooveWidth>"
                 "<GrooveDepth>1.5</GrooveDepth>");
        EXPECT_EQ(edge.GetGrooveWidth(), 0.5) << "the not-set value reads as 0.5";
        EXPECT_EQ(edge.GetGrooveDepth(), 1.5);
    }
}

TEST(NEdgeXml, ComputesEvenSpacingWhenTheDocumentDoesNotSay) {
    struct Case {
        const char* angles;
        bool evenly;
    };
    // The gaps may differ slightly: 180.005 still passes and 180.03 does not, so the tolerance
    // lies between 0.005 and 0.03 degrees. A single point counts as even.
    for (const Case c : {Case{"0;90;180;270;", true}, Case{"0;90;180.005;270;", true},
                         Case{"0;90;180.03;270;", false}, Case{"5;", true}}) {
        NEdge edge;
        // Building a std::string compares the characters; comparing the bare pointers would
        // compare addresses.
        const std::string count = std::string(c.angles) == "5;" ? "1" : "4";
        ReadFrom(edge, "<Edge><Count>" + count + "</Count><Radius>20;20;20;20;</Radius><Angle>" +
                           c.angles + "</Angle></Edge>");
        EXPECT_EQ(edge.IsEvenlySpaced(), c.evenly) << c.angles;
    }
}

TEST(NEdgeXml, RefusesAShapeCountBeyondTheBound) {
    NEdge edge;
    EXPECT_FALSE(
        ReadFrom(edge, "<Edge><Count>-1</Count><Radius>1;</Radius><Angle>1;</Angle></Edge>"));
    EXPECT_EQ(edge.GetPointCount(), 0u);
}

TEST(NEdgeXml, ReportsAStoredSizeThatCannotBeReached) {
    NEdge edge;  // a tall, narrow outline: no perimeter passes converge on it
    // The corners sit at about 1 across and 20 up from the centre (20.025 times the cosine and
    // sine of 87.138 degrees), an outline of 2 by 40.
    EXPECT_FALSE(ReadFrom(edge,
                          "<Size>3</Size><SizeFormat>1</SizeFormat><Thick>1</Thick><Edge>"
                          "<Count>4</Count><Radius>20.025;20.025;20.025;20.025;</Radius>"
                          "<Angle>-87.138;87.138;92.862;267.138;</Angle></Edge>"));
    EXPECT_EQ(edge.GetSize(), 3) << "the stored value is kept";
    EXPECT_EQ(edge.GetSizeScale(), 1.0);
    EXPECT_TRUE(edge.IsThick()) << "the rest is read all the same";
}

}  // namespace

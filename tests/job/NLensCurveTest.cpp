/*
 * Checks a lens curve that is given by numbers instead of probed points: its defaults, the curve
 * along a meridian, the surface height with prism, the radius conversion and the XML form.
 * Expected values follow from plain geometry, mostly a 100 mm sphere. Setters or the constructor
 * fill a curve, and the getters compute from those members, with unset members handled as absent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/job/NLensCurve.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NXml.h"

namespace {

using NUtils::kUnsetReal;

TEST(NLensCurve, FreshCurveIsFlatAndUnset) {
    const NLensCurve c;
    EXPECT_EQ(c.GetBaseCurve(), kUnsetReal);
    EXPECT_EQ(c.GetCrossCurve(), kUnsetReal);
    EXPECT_EQ(c.GetLayoutAxis(), kUnsetReal);
    EXPECT_EQ(c.GetPrism(), kUnsetReal);
    EXPECT_EQ(c.GetPrismAxis(), kUnsetReal);
    EXPECT_EQ(c.GetToolIndex(), 1.53);
    EXPECT_EQ(c.GetPrismIndex(), 1.53);
    for (double a : {0.0, 45.0, 300.0}) {
        EXPECT_EQ(c.GetMeridianCurve(a), 0.0);
        EXPECT_EQ(c.GetSurfaceHeight(a, 25.0, true), 0.0);
    }
    // Nothing has been fitted, so the rating is a fixed high number and the curve is valid even
    // while its base curve is unset.
    EXPECT_EQ(c.GetRating(), 99999.0);
    EXPECT_TRUE(c.IsValid());
}

TEST(NLensCurve, MeridianCurveFollowsTheAxis) {
    NLensCurve sphere;
    sphere.SetBaseCurve(4.0);
    for (double a : {0.0, 33.0, 90.0, 271.0}) {
        EXPECT_DOUBLE_EQ(sphere.GetMeridianCurve(a), 4.0);
    }
    NLensCurve toric;
    toric.SetBaseCurve(4.0);
    toric.SetCrossCurve(6.0);
    toric.SetLayoutAxis(90.0);
    // The base curve holds along the axis at 90 and the cross curve at right angles to it. Between
    // them the two blend by squared cosine and sine, so 45 degrees gives 4 * 0.5 + 6 * 0.5 = 5.
    const struct {
        double angle, curve;
    } cases[] = {{90, 4}, {0, 6}, {180, 6}, {270, 4}, {-90, 4}, {45, 5}};
    for (const auto& c : cases) {
        EXPECT_NEAR(toric.GetMeridianCurve(c.angle), c.curve, 1e-12) << c.angle;
    }
    // A value at its minimum counts as absent.
    NLensCurve atMinimum;
    atMinimum.SetBaseCurve(-30.0);
    EXPECT_EQ(atMinimum.GetBaseCurve(), -30.0);
    EXPECT_EQ(atMinimum.GetMeridianCurve(0.0), 0.0);
}

TEST(NLensCurve, SagOfASphere) {
    NLensCurve c;
    // 5.30 D at 1.53 is a radius of 100 mm.
    EXPECT_NEAR(c.GetRadiusForCurve(5.3), 100.0, 1e-9);
    // At radius 30 the sag is 100 - sqrt(10000 - 900), about 4.61 mm.
    EXPECT_NEAR(c.GetSag(5.3, 30.0), 100.0 - std::sqrt(100.0 * 100.0 - 30.0 * 30.0), 1e-9);
    EXPECT_NEAR(c.GetSag(5.3, 120.0), 100.0, 1e-9) << "capped at the radius";
    EXPECT_NEAR(c.GetSag(-5.3, 30.0), -(100.0 - std::sqrt(100.0 * 100.0 - 30.0 * 30.0)), 1e-9);
    EXPECT_EQ(c.GetSag(0.0, 30.0), 0.0);
    c.SetBaseCurve(-5.3);
    EXPECT_NEAR(c.GetSurfaceHeight(0.0, 30.0, true), c.GetSag(-5.3, 30.0), 1e-12);
    // Passing false turns the sign of the height.
    EXPECT_NEAR(c.GetSurfaceHeight(0.0, 30.0, false), -c.GetSag(-5.3, 30.0), 1e-12);
}

TEST(NLensCurve, PrismTiltsTheSurface) {
    NLensCurve c;
    c.SetPrism(2.0);
    c.SetPrismAxis(0.0);
    c.SetPrismIndex(1.5);
    // Prism 2 at index 1.5 tilts the surface by 2 / (100 * 0.5) = 0.04, which is 1 mm at radius
    // 25. The tilt follows the cosine of the angle from the prism axis: zero at 90 degrees, -1 mm
    // at 180.
    EXPECT_NEAR(c.GetPrismHeight(0.0, 25.0), 1.0, 1e-12);
    EXPECT_NEAR(c.GetPrismHeight(90.0, 25.0), 0.0, 1e-12);
    EXPECT_NEAR(c.GetSurfaceHeight(180.0, 25.0, true), -1.0, 1e-12);
    c.SetPrismIndex(kUnsetReal);
    EXPECT_EQ(c.GetPrismIndex(), 1.53) << "an index is never unset through its setter";

    const NLensCurve unsetIndex(4.0, kUnsetReal);
    // The constructor, unlike the setter, does store an unset index, and the prism height is then
    // zero.
    EXPECT_EQ(unsetIndex.GetToolIndex(), kUnsetReal);
    EXPECT_EQ(unsetIndex.GetPrismHeight(0.0, 25.0), 0.0);
}

TEST(NLensCurve, CurveRadiusConversion) {
    // 1.53 in single precision is 1.5299999713897705.
    EXPECT_NEAR(CurveRadiusConversion(0.0, 1.53), 529999.97138977051, 1e-6);
    EXPECT_LT(CurveRadiusConversion(0.0, 1.53), 530000.0);
    // A value too close to zero is replaced by 0.001 with its sign kept, which avoids a division
    // by zero: 529.99997 / 0.001 gives 529999.97. The negative input gives the same size with a
    // minus.
    EXPECT_NEAR(CurveRadiusConversion(-0.00005, 1.53), -529999.97138977051, 1e-6);
    EXPECT_NEAR(CurveRadiusConversion(100.0, 1.53), 5.2999997138977051, 1e-12);
}

TEST(NLensCurve, WritesSetValuesAndReadsWhatIsThere) {
    NUtils::NXmlDocument doc;
    NUtils::NXmlElement fresh = doc.CreateRoot("FrontCurve");
    NLensCurve().WriteXml(fresh);
    // Unset members get no element, so a fresh curve writes its two indexes only. Those use three
    // decimals, the other values two.
    EXPECT_EQ(fresh.ToText(),
              "<FrontCurve>\n\t<ToolIndex>1.530</ToolIndex>\n\t<PrismIndex>1.530</PrismIndex>\n"
              "</FrontCurve>\n");

    NLensCurve c(4.0, 6.25, 90.0, 1.6, 1.0, 270.0, 1.5);
    NUtils::NXmlElement full = doc.CreateRoot("BackCurve");
    c.WriteXml(full);
    EXPECT_EQ(full.ToText(),
              "<BackCurve>\n\t<BaseCurve>4.00</BaseCurve>\n\t<CrossCurve>6.25</CrossCurve>\n"
              "\t<LayoutAxis>90.00</LayoutAxis>\n\t<Prism>1.00</Prism>\n"
              "\t<PrismAxis>270.00</PrismAxis>\n\t<ToolIndex>1.600</ToolIndex>\n"
              "\t<PrismIndex>1.500</PrismIndex>\n</BackCurve>\n");
    NLensCurve back;
    back.ReadXml(full);
    EXPECT_EQ(back.GetCrossCurve(), 6.25);
    EXPECT_EQ(back.GetPrismAxis(), 270.0);
    EXPECT_EQ(back.GetToolIndex(), 1.6);

    NUtils::NXmlDocument only;
    ASSERT_EQ(only.LoadText("<C><BaseCurve>3.5</BaseCurve></C>"), NUtils::NXmlStatus::Ok);
    back.ReadXml(only.GetRoot("C"));
    EXPECT_EQ(back.GetBaseCurve(), 3.5);
    // Reading merges into the curve: 6.25 is left from the previous read, so a curve that is used
    // again keeps old values wherever the new section has no element.
    EXPECT_EQ(back.GetCrossCurve(), 6.25) << "a missing child leaves the member";
}

}  // namespace

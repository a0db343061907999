/*
 * Checks the tools on two levels: single tools built straight from their dimensions, and the whole
 * catalogue that the fixture's Build returns. Single tools are never registered here, so those
 * tests need no setup system and look at outline, getters and restored values. The catalogue tests
 * put a tool into a holder by writing its mPosition, where 0 means not installed, and then ask the
 * list's searches which tool answers. Some of them also go through tools.xml or the log files,
 * where the order of writing, flushing, building and reading matters.
 */
#include <gtest/gtest.h>

#include <numbers>

#include <cmath>

#include "MaterialsFixture.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The size is asserted first so that the index stays valid in both lists. That assertion leaves
// this helper only; the calling test carries on after it.
void ExpectOutline(const NTool& tool, const std::vector<ToolDataStruct>& expected) {
    const std::vector<ToolDataStruct> got = tool.GetLayout();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].radius, expected[i].radius, 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].height, expected[i].height, 1e-9) << "point " << i;
    }
}

}  // namespace

// The outline follows from the constructor's numbers. The bevel sits at height 6.604, its front
// edge at 6.604 - 0.979 = 5.625 and its back edge at 6.604 + 0.849 = 7.453. The rimless part adds
// 17.845 and ends at 25.298, and the last radius is half the shaft diameter, 17.475 / 2 = 8.7375.
TEST(NTool, CutterOutlineFollowsItsGeometry) {
    NCutterTool cutter(19, 9, 4, 4, "Cutter20mm", "Shallow", "", "", 0, 10.289, 9.566, 10.289,
                       6.604, 0.979, 0.849, 17.845, 17.475, 300, 0, 0);
    ExpectOutline(cutter, {{10.289, 0},
                           {10.289, 5.625},
                           {9.566, 6.604},
                           {10.289, 7.453},
                           {10.289, 25.298},
                           {8.7375, 25.298}});
    // The back-bevel height of the outline stays the one of construction.
    cutter.mBevelZPosition.SetValue(7.0);
    cutter.mBackBevelWidth.SetValue(1.0);
    // Even a rebuild keeps the outline's back edge at 7.453, while GetBackBevelZ follows the
    // parameters and gives 7.0 + 1.0 = 8.0. The two agree only until one of those parameters
    // changes, so they cannot stand in for each other.
    cutter.BuildLayout();
    EXPECT_NEAR(cutter.GetLayout()[3].height, 7.453, 1e-9);
    EXPECT_DOUBLE_EQ(cutter.GetBackBevelZ(), 8.0);
}

TEST(NTool, WheelOutlineStartsOnTheAxisWhenTheChamferReachesIt) {
    // Corvan tool 27: 4.762 - 2.75 sin 60 = 2.38 > 0, one start point.
    NCorvanTool corvan(27, 12, 1, 1, "Corvan", "Bevel", "", "", 0, 4.762, 3.798, 4.763, 7.798, 1.49,
                       1.49, 47.625, 60, 2.75, 0.1, 0.1, 1, 2, 9.53, 300, 0, 0);
    const auto outline = corvan.GetLayout();
    // Asserted, not just expected, because the points are indexed right after.
    ASSERT_EQ(outline.size(), 7u);
    EXPECT_NEAR(outline[0].radius, 4.762 - 2.75 * std::sin(std::numbers::pi / 3), 1e-9);
    // A narrow wheel: the chamfer reaches the axis, two points on it.
    NPolishTool narrow(1, 3, 1, 1, "Polish20mm", "X", "", "", 0, 2.0, 1.5, 2.0, 8, 1, 1, 9, 60, 4,
                       3, 15, 0.5, 0.5, 1, 4, 10, 100, 0, 0);
    const auto points = narrow.GetLayout();
    ASSERT_EQ(points.size(), 8u);
    // The start radius is 2.0 - 4 * sin 60 = -1.46, past the axis. The outline then starts at the
    // origin and goes up the axis to 1.46 * tan 30 = 0.85, where the chamfer line crosses it. That
    // extra point makes eight instead of the Corvan's seven.
    const double x0 = 2.0 - 4 * std::sin(std::numbers::pi / 3);
    EXPECT_EQ(points[0], (ToolDataStruct{0.0, 0.0}));
    EXPECT_NEAR(points[1].height, -x0 * std::tan(std::numbers::pi / 2 - std::numbers::pi / 3),
                1e-9);
}

TEST(NTool, GettersReadTheirParameters) {
    NMillTool mill(9, 8, 2, "Mill", "_1-4in_2Flute", "", "", 0, 6.35, 25.4, 6.35, 200, 0, 0, 3,
                   true);
    NGrooveTool groover(30, 5, 2, "Groove", "_8.0mm", "", "", 0, 8, 0.55, 0.275, 6.35, 4.5, 500, 0,
                        0);
    NCutterTool cutter(15, 9, 2, 2, "Cutter20mm", "Steep-Bend_1", "", "", 0, 10.33, 9.557, 11.268,
                       6.604, 1.302, 1.329, 17.365, 17.475, 300, 0, 0);
    NTool blank;
    // The mill is given a diameter, 6.35, and answers half of it. The cutter is given radii
    // directly: 11.268 is its rimless radius, which is also the largest of its three. A blank tool
    // answers 0, so a caller must not divide by the result unchecked.
    EXPECT_DOUBLE_EQ(mill.GetRadius(), 3.175);
    EXPECT_DOUBLE_EQ(cutter.GetRadius(), 11.268);
    EXPECT_DOUBLE_EQ(blank.GetRadius(), 0.0);
    // The groover's wheel is 0.55 wide with an offset of 0.275. The offset is the front part, and
    // 0.55 - 0.275 = 0.275 remains for the back. For the cutter the same getters give its two
    // bevel widths.
    EXPECT_DOUBLE_EQ(groover.GetFrontWidth(), 0.275);
    EXPECT_DOUBLE_EQ(groover.GetBackWidth(), 0.275);
    EXPECT_DOUBLE_EQ(groover.GetTotalWidth(), 0.55);
    EXPECT_DOUBLE_EQ(cutter.GetFrontWidth(), 1.302);
    EXPECT_DOUBLE_EQ(cutter.GetBackWidth(), 1.329);
    // No measured length yet: the minimum; an out-of-range length reads the same.
    EXPECT_DOUBLE_EQ(cutter.GetLength(), 60.0);
    // The length is limited to 60 to 120. A value above the top reads as the minimum, not as the
    // nearest limit, so 130 gives 60 and not 120.
    cutter.mLength.SetValue(130.0);
    EXPECT_DOUBLE_EQ(cutter.GetLength(), 60.0);
    cutter.mLength.SetValue(95.5);
    EXPECT_DOUBLE_EQ(cutter.GetLength(), 95.5);
    // A cutter has no such angle, and the getter says so with the lowest 32-bit integer instead of
    // 0. Code that computes with the angle has to rule out this value first.
    EXPECT_DOUBLE_EQ(cutter.GetFrontSafetyBevelAngle(), -2147483648.0);
    EXPECT_FALSE(mill.IsDefined());
    EXPECT_TRUE(cutter.IsDefined());
    EXPECT_EQ(mill.mRimlessCuttingPosition.GetValue(), 3.0);
    EXPECT_EQ(cutter.mRimlessCuttingPosition.GetValue(), 1.0);
}

TEST(NTool, RestoreFromTwinReturnsTheFactoryGeometry) {
    NCutterTool cutter(19, 9, 4, 4, "Cutter20mm", "Shallow", "", "", 0, 10.289, 9.566, 10.289,
                       6.604, 0.979, 0.849, 17.845, 17.475, 300, 0, 0);
    // Two dimensions and the tool life are moved away from their constructed values, so each check
    // below shows whether the restore touched that parameter.
    cutter.mFrontRadius.SetValue(10.5);
    cutter.mShaftDiameter.SetValue(16);
    cutter.mToolLife.SetValue(10);
    cutter.RestoreFromTwin();
    EXPECT_DOUBLE_EQ(cutter.GetFrontRadius(), 10.289);
    EXPECT_DOUBLE_EQ(cutter.mShaftDiameter.GetValue(), 17.475);
    EXPECT_DOUBLE_EQ(cutter.GetToolLife(), 10.0);  // not geometry
}

// A calibration cut's safety-bevel depth stands in for both depths while it is set; the
// parameters, which the setup files save, never change.
TEST(NTool, ACutDepthStandsInForTheStoredDepthsWithoutChangingThem) {
    // The front and back depths differ, 0.1 and 0.2, so that a getter reading the wrong side would
    // be noticed.
    NCorvanTool wheel(27, 12, 1, 1, "Corvan", "Bevel", "", "", 0, 4.762, 3.798, 4.763, 7.798, 1.49,
                      1.49, 47.625, 60, 2.75, 0.1, 0.2, 1, 2, 9.53, 300, 0, 0);
    EXPECT_DOUBLE_EQ(wheel.GetSafetyBevelFrontDepth(), 0.1);
    EXPECT_DOUBLE_EQ(wheel.GetSafetyBevelBackDepth(), 0.2);
    // Clears the flag first, so that IsChanged further down reports nothing but the effect of
    // SetCutSafetyBevelDepth.
    wheel.mSafetyBevelFrontDepth.SetChanged(false);
    wheel.SetCutSafetyBevelDepth(0.5);
    EXPECT_DOUBLE_EQ(wheel.GetSafetyBevelFrontDepth(), 0.5);
    EXPECT_DOUBLE_EQ(wheel.GetSafetyBevelBackDepth(), 0.5);
    EXPECT_DOUBLE_EQ(wheel.mSafetyBevelFrontDepth.GetStoredValue(), 0.1);
    EXPECT_DOUBLE_EQ(wheel.mSafetyBevelBackDepth.GetStoredValue(), 0.2);
    EXPECT_FALSE(wheel.mSafetyBevelFrontDepth.IsChanged());
    // A depth of -1 ends the replacement, and the getters return to the two stored values.
    wheel.SetCutSafetyBevelDepth(-1.0);
    EXPECT_DOUBLE_EQ(wheel.GetSafetyBevelFrontDepth(), 0.1);
    EXPECT_DOUBLE_EQ(wheel.GetSafetyBevelBackDepth(), 0.2);
}

class NListOfToolsTest : public MaterialsTest {};

TEST_F(NListOfToolsTest, DescriptionsListEachKindsDimensions) {
    NListOfTools& tools = Build();
    // The order of these three calls is the order in which the list below expects the lines.
    tools.GetTool(19)->Describe();
    tools.GetTool(40)->Describe();
    tools.GetTool(30)->Describe();
    // The log is read back as a file, so the pending lines have to be written out before that.
    NLog::Instance().FlushAll();
    const std::string log = ReadFile(NLog::GetCategoryPath(NLogCategory::Tpl));
    size_t at = 0;
    // Numbers are printed with two decimals from their binary values, which can lie just under a
    // half: the groover's holder radius 6.35 / 2 = 3.175 prints as 3.17, while its offset 0.275
    // prints as 0.28.
    for (const char* line : {"   Tool type:  Cutter",
                             "   Front Radius:  10.29",
                             "   Bevel Radius:  9.57",
                             "   Rimless Radius:  10.29",
                             "   Bevel Z Position:  6.60",
                             "   Front Bevel Width:  0.98",
                             "   Back Bevel Width:  0.85",
                             "   Rimless Width:  17.84",
                             "   Holder Radius:  8.74",
                             "   Tool type:  Safety Bevel",
                             "   Safety Bevel Radius:  6.35",
                             "   Safety Bevel Z Position:  2.50",
                             "   Front Safety Bevel Angle:  45.00",
                             "   Back Safety Bevel Angle:  45.00",
                             "   Holder Radius:  4.00",
                             "   Tool type:  Groove",
                             "   Wheel Radius:  4.00",
                             "   Wheel Width:  0.55",
                             "   Wheel Offset:  0.28",
                             "   Holder Radius:  3.17"}) {
        // Each search starts after the previous hit, which enforces the order and keeps the three
        // "Holder Radius" lines apart. The added line end stops a longer number from matching by
        // its first digits.
        const size_t found = log.find(std::string(line) + "\n", at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + 1;
    }
}

TEST_F(NListOfToolsTest, BuiltInCatalogueHasOnlyTheFirstCutterInstalled) {
    NListOfTools& tools = Build();
    EXPECT_EQ(tools.GetHighestToolId(), 43);
    EXPECT_EQ(tools.GetInstalledCutter()->GetToolId(), 14);
    EXPECT_EQ(tools.GetFirstInstalledTool()->GetToolId(), 14);
    EXPECT_EQ(tools.GetInstalledPolishTool(), nullptr);
    // Uninstalled tools have position 0, so looking up 0 must answer null and not one of them.
    EXPECT_EQ(tools.GetToolAtPosition(0), nullptr);
    EXPECT_EQ(tools.GetToolAtPosition(-1), nullptr);
    // The searches differ when nothing is installed: the polish search above returns null, but the
    // mill search throws an NException numbered 6408, which its callers have to handle.
    try {
        tools.GetInstalledMill();
        FAIL() << "no mill is installed";
    } catch (const NException& e) {
        EXPECT_EQ(e.GetNumber(), 6408);
    }
    // These two searches cover the whole catalogue, not just the holders: neither wheel 35 nor
    // mill 33 is installed here. Names must match in case.
    EXPECT_EQ(tools.FindTool(3, 104)->GetToolId(), 35);
    EXPECT_EQ(tools.FindToolByNames("Mill", "_1-8in_2Flute")->GetToolId(), 33);
    EXPECT_EQ(tools.FindToolByNames("mill", "_1-8in_2Flute"), nullptr);
}

TEST_F(NListOfToolsTest, InstalledSearchesPreferLowPositionsAndMillProfileEight) {
    NListOfTools& tools = Build();
    // Cutter 14 has the lower number but the higher position. Cutter 15 at position 2 wins, so the
    // position decides and not the place in the catalogue.
    tools.GetTool(14)->mPosition.SetValue(3);
    tools.GetTool(15)->mPosition.SetValue(2);
    EXPECT_EQ(tools.GetInstalledCutter()->GetToolId(), 15);

    // Mill 9 has the lowest position, 1, yet mill 33 at 5 and later mill 38 at 6 are chosen. For
    // mills the preferred profile comes before the position.
    tools.GetTool(9)->mPosition.SetValue(1);
    tools.GetTool(33)->mPosition.SetValue(5);
    EXPECT_EQ(tools.GetInstalledMill()->GetToolId(), 33);
    tools.GetTool(33)->mPosition.SetValue(0);
    tools.GetTool(38)->mPosition.SetValue(6);
    EXPECT_EQ(tools.GetInstalledMill()->GetToolId(), 38);
}

TEST_F(NListOfToolsTest, SizeSearchesAnswerOnlyCuttingTools) {
    NListOfTools& tools = Build();
    tools.GetTool(9)->mPosition.SetValue(2);  // mill 6.35, size-selectable
    struct Case {
        int32_t size;
        int32_t expected;  // 0: none
    };
    // The size is compared with a diameter. 6 is below the mill's 6.35, so nothing fits; 20 gives
    // the mill, since cutter 14 needs more; at 21 the cutter answers. Zero, negative and unset
    // sizes find nothing.
    for (const Case& c : {Case{20, 9}, Case{21, 14}, Case{6, 0}, Case{0, 0}, Case{-3, 0},
                          Case{NListOfTools::kUnset, 0}}) {
        NTool* found = tools.FindToolForSize(c.size);
        EXPECT_EQ(found != nullptr ? found->GetToolId() : 0, c.expected) << "size " << c.size;
    }
    // A polish wheel, a groover or the drill never answers a cutting size.
    tools.GetTool(8)->mPosition.SetValue(3);
    // Size 6 is already too small for the installed mill and cutter, so an answer from any of the
    // three searches could only be one of the tools just added.
    tools.GetTool(30)->mPosition.SetValue(4);
    tools.GetTool(4)->mPosition.SetValue(5);
    EXPECT_EQ(tools.FindToolForSize(6), nullptr);
    EXPECT_EQ(tools.FindToolForSizeByBevel(6, false), nullptr);
    EXPECT_EQ(tools.FindCutterOrMillForSize(6), nullptr);
}

TEST_F(NListOfToolsTest, SizeSearchVariants) {
    NListOfTools& tools = Build();
    // Takes the cutter out, which leaves mill 33 as the one installed tool. Its diameter of 3.175
    // fits size 4, so what separates the searches is whether they require a size-selectable tool:
    // the first does, the other two do not.
    tools.GetTool(14)->mPosition.SetValue(0);
    tools.GetTool(33)->mPosition.SetValue(1);  // 3.175, not size-selectable
    EXPECT_EQ(tools.FindToolForSize(4), nullptr);
    EXPECT_EQ(tools.FindCutterOrMillForSize(4)->GetToolId(), 33);
    EXPECT_EQ(tools.FindToolForSizeByBevel(4, false)->GetToolId(), 33);

    tools.GetTool(33)->mPosition.SetValue(0);
    tools.GetTool(14)->mPosition.SetValue(1);
    // The plain search did not give this cutter for 20, yet here it answers for 19 when the flag
    // is true. The flag makes the search go by a smaller dimension of the tool.
    EXPECT_EQ(tools.FindToolForSizeByBevel(19, true)->GetToolId(), 14);
    EXPECT_EQ(tools.FindToolForSizeByBevel(19, false), nullptr);
}

TEST_F(NListOfToolsTest, ToolsAreStoredUnderTheirTypeAndProfile) {
    NListOfTools& tools = Build();
    NTool* cutter = tools.GetTool(14);
    // One tool has two addresses with the same path of type, profile and serial part: its
    // dimensions go to tools.xml and its counters to counters.xml.
    EXPECT_EQ(cutter->GetToolsAddress()->GetText(), "tools.xml:/Cutter20mm/Bevel/NoSN");
    EXPECT_EQ(cutter->GetCountersAddress()->GetText(), "counters.xml:/Tools/Cutter20mm/Bevel/NoSN");
    cutter->mLength.SetValue(88.0);
    cutter->mCount.SetValue(12.0);
    ASSERT_TRUE(mSetup.SaveFiles(false));
    const std::string toolsXml = ReadFile(PathOf("tools.xml"));
    EXPECT_NE(toolsXml.find("<Length valid=\"yes\" empty=\"no\" min=\"60.000000\" "
                            "max=\"120.000000\">88.000000</Length>"),
              std::string::npos);
    // Unregistered parameters are never stored.
    EXPECT_EQ(toolsXml.find("<TypeName"), std::string::npos);
    EXPECT_EQ(toolsXml.find("SafetyBevelLensRPM"), std::string::npos);

    // The first list is destroyed before the second is built, so the 88.0 and 12.0 read below can
    // only come from the saved files.
    mTools.reset();
    NListOfTools& again = Build();
    EXPECT_DOUBLE_EQ(again.GetTool(14)->GetLength(), 88.0);
    EXPECT_DOUBLE_EQ(again.GetTool(14)->mCount.GetValue(), 12.0);
}

TEST_F(NListOfToolsTest, StoredIdentityThatDiffersFromTheCatalogueIsReportedNotTaken) {
    // Written before Build, which reads the stored values as it makes the catalogue. ToolID 19 and
    // Type 3 contradict the catalogue's 14 and 9; Position and FrontRadius are ordinary values.
    WriteFile(PathOf("tools.xml"),
              "<?xml version=\"1.0\"?>\n<root><Cutter20mm><Bevel><NoSN>\n"
              "<ToolID valid=\"yes\" empty=\"no\">19</ToolID>\n"
              "<Type valid=\"yes\" empty=\"no\">3</Type>\n"
              "<Position valid=\"yes\" empty=\"no\">2</Position>\n"
              "<FrontRadius valid=\"yes\" empty=\"no\">10.5</FrontRadius>\n"
              "</NoSN></Bevel></Cutter20mm></root>\n");
    NListOfTools& tools = Build();
    NTool* cutter = tools.GetTool(14);
    // The mismatch is kept as a flag on the tool concerned. Tool 19, whose number the file wrongly
    // uses, is not marked.
    EXPECT_TRUE(cutter->HadIdentityMismatch());
    EXPECT_EQ(cutter->GetToolId(), 14);
    EXPECT_EQ(cutter->GetType(), 9);
    EXPECT_EQ(cutter->GetProfile(), 1);
    // The tool's other stored values are taken.
    EXPECT_EQ(cutter->GetPosition(), 2);
    EXPECT_DOUBLE_EQ(cutter->GetFrontRadius(), 10.5);
    EXPECT_FALSE(tools.GetTool(19)->HadIdentityMismatch());
    NLog::Instance().FlushAll();
    const std::string logs = ReadFile(NLog::GetCategoryPath(NLogCategory::Tools));
    // The file holds no Profile, so the message shows the catalogue's own 1 for it.
    EXPECT_NE(logs.find("is stored as ToolID 19, Type 3, Profile 1"), std::string::npos);
}

TEST_F(NListOfToolsTest, PolishWheelSearchesFollowPairingAndPolishUse) {
    NListOfTools& tools = Build();
    AddMaterial(1, "CR-39", 11);
    // Switches polishing on or off in the dry polish settings, type 8, of one wheel profile. Wheel
    // 8 has profile "SB.F" and wheel 35 "Shallow", so each can be turned off on its own.
    auto polishUse = [&](const char* profile, int32_t on) {
        Settings<NPolishingMaterialSettings>(1, "Polish20mm", profile, 8)->mPolishUse.SetValue(on);
    };
    tools.GetTool(8)->mPosition.SetValue(2);   // CutterProfile 1
    tools.GetTool(35)->mPosition.SetValue(5);  // CutterProfile 4
    polishUse("SB.F", 1);
    polishUse("Shallow", 1);
    NTool* out = nullptr;

    // Cutter 15 pairs with CutterProfile 2, which no wheel has, whatever pairedOnly says.
    tools.FindSettingsForTool(false, tools.GetTool(15), 1, out);
    EXPECT_EQ(out, nullptr);
    tools.FindSettingsForToolWithFallback(true, tools.GetTool(15), 1, out);
    EXPECT_EQ(out, nullptr);

    // The Corvan tool pairs with wheels 8 and 11; the any-wheel rule takes the highest position.
    tools.FindSettingsForTool(true, tools.GetTool(27), 1, out);
    EXPECT_EQ(out, tools.GetTool(8));
    tools.FindSettingsForTool(false, tools.GetTool(27), 1, out);
    EXPECT_EQ(out, tools.GetTool(35));
    // Wheel 8 was the one installed wheel paired with the Corvan tool. With its polishing off the
    // paired search fails, and the fallback drops the pairing and takes wheel 35. For cutter 15
    // above, the fallback did not drop it.
    polishUse("SB.F", 0);
    EXPECT_FALSE(tools.HasSettingsForTool(true, tools.GetTool(27), 1));
    tools.FindSettingsForToolWithFallback(true, tools.GetTool(27), 1, out);
    EXPECT_EQ(out, tools.GetTool(35));
    // A material without settings finds nothing.
    EXPECT_FALSE(tools.HasSettingsForTool(false, tools.GetTool(27), 2));
}

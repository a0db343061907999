/*
 * Runs LoadAll over settings files that still hold older tool and material groups, and checks that
 * the values reach the catalogue and the groups leave the file. The import tests write the file
 * first, call LoadAll, then look at three places: the catalogue's tools and materials, the
 * position table in ToolTypes and ToolProfiles, and the file's text. The catalogue has to be
 * attached to the settings before LoadAll, which SetUp sees to. The last test calls the section
 * reader directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "Misc/IntlIniFile.h"
#include "SetupFixture.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/io/NAtomicFile.h"

namespace {

class SetupImportTest : public SetupTest {
protected:
    // The first call to Tools() makes the catalogue and hands it to mSetup; later calls return the
    // same one, so a test can change a tool before LoadAll and look at it afterwards.
    void SetUp() override { Tools(); }

    // Settings are found by material number, the tool's type and profile names, and kind. The
    // result is null when there is no entry or when it is not a T. The tool's names are read at
    // once, so toolId must be in the catalogue.
    template <typename T>
    T* Settings(int32_t material, int32_t toolId, int32_t kind) {
        const NTool* tool = Tools().GetTool(toolId);
        return dynamic_cast<T*>(Materials().FindSettings(material, tool->mTypeName.GetValue(),
                                                         tool->mProfileName.GetValue(), kind));
    }
    // Reads the file anew at each call. The closing bracket is part of the search, so "Tool15"
    // does not match "[Tool15Material5]".
    bool InFile(const std::string& section) {
        return Ini().find("[" + section + "]") != std::string::npos;
    }
};

// The table is indexed by position - 1: tool 30, put at position 6, shows up at index 5, and a
// position with no tool stays 0. With nothing to import, the file keeps its exact text.
TEST_F(SetupImportTest, FileWithoutOlderGroupsOnlyFillsThePositionTable) {
    WriteIni("[Setup]\nLanguage=1\n");
    Tools().GetTool(30)->mPosition.SetValue(6);
    mSetup.LoadAll();
    EXPECT_EQ(mSetup.ToolTypes[0], 9) << "the catalogue's cutter at position 1";
    EXPECT_EQ(mSetup.ToolProfiles[0], 1);
    EXPECT_EQ(mSetup.ToolTypes[5], 5);
    EXPECT_EQ(mSetup.ToolProfiles[5], 2);
    EXPECT_EQ(mSetup.ToolTypes[1], 0);
    EXPECT_EQ(Ini(), "[Setup]\nLanguage=1\n");
}

// Numbers are read with a decimal comma or point: 10,5 gives 10.5 and 9.25 stays 9.25. One
// material group is spread over several settings objects, with the Rough values in Roughing,
// ShelvingMist in Shelving and TotalCount in Statistics. The tool's own Count of 12 stands; the
// material's Count of 3 does not replace it.
TEST_F(SetupImportTest, CutterGroupGivesGeometryPositionAndMaterialSettings) {
    WriteIni(
        "[Setup]\nLanguage=1\n"
        "[Tool15]\nToolType=9\nToolProfile=4\nPosition=2\nRimlessShelfRadius=10,5\n"
        "BevelRadius=9.25\nFrontWidth=1,25\nShaftDiameter=17\nToolLife=280\nCount=12\n"
        "[Tool15Material5]\nRoughFeed=0,8\nRoughLensRPM=4\nRoughMotorRPM=20\nShelvingMist=1\n"
        "Count=3\nTotalCount=9\n");
    mSetup.LoadAll();
    NTool* tool = Tools().GetTool(15);
    EXPECT_EQ(tool->GetPosition(), 2);
    EXPECT_DOUBLE_EQ(tool->GetFrontRadius(), 10.5) << "profile 4 reads the rimless shelf radius";
    EXPECT_DOUBLE_EQ(tool->GetBevelRadius(), 9.25);
    EXPECT_DOUBLE_EQ(tool->mToolLife.GetValue(), 280.0);
    EXPECT_DOUBLE_EQ(tool->mCount.GetValue(), 12.0);
    EXPECT_EQ(mSetup.ToolTypes[1], 9);
    EXPECT_EQ(mSetup.ToolProfiles[1], 4);
    auto* rough = Settings<NEdgingMaterialSettings>(5, 15, NSettingsType::Roughing);
    ASSERT_NE(rough, nullptr);
    EXPECT_DOUBLE_EQ(rough->mFeed.GetValue(), 0.8);
    EXPECT_DOUBLE_EQ(rough->mFeedRate.GetValue(), 4.0);
    EXPECT_DOUBLE_EQ(rough->mMotorRPM.GetValue(), 20.0);
    EXPECT_EQ(
        Settings<NEdgingMaterialSettings>(5, 15, NSettingsType::Shelving)->mNeedMister.GetValue(),
        1);
    auto* statistics = Settings<NMaterialStatistics>(5, 15, NSettingsType::Statistics);
    ASSERT_NE(statistics, nullptr);
    EXPECT_DOUBLE_EQ(statistics->mTotalCount.GetValue(), 9.0);
    EXPECT_FALSE(InFile("Tool15"));
    EXPECT_FALSE(InFile("Tool15Material5"));
    EXPECT_TRUE(InFile("Setup"));
}

// A Count of -1 means the tool has no count of its own, so the counts of its material groups are
// added up: 14 + 6 = 20. The SB speeds stand in the tool's group but end up in the safety bevel
// settings of its material.
TEST_F(SetupImportTest, CountOfMinusOneTakesTheToolsUsageFromTheStatistics) {
    WriteIni(
        "[Tool8]\nToolType=3\nToolProfile=1\nPosition=3\nCount=-1\nSBLensRPM=5\nSBMotorRPM=12\n"
        "[Tool8Material1]\nCount=14\nActive=1\nDryTakeOff=0,2\nWetFeed=2\n"
        "[Tool8Material2]\nCount=6\n");
    mSetup.LoadAll();
    NTool* wheel = Tools().GetTool(8);
    EXPECT_DOUBLE_EQ(wheel->mCount.GetValue(), 20.0);
    auto* dry = Settings<NPolishingMaterialSettings>(1, 8, NSettingsType::DryPolish);
    ASSERT_NE(dry, nullptr);
    EXPECT_EQ(dry->mPolishUse.GetValue(), 1);
    EXPECT_DOUBLE_EQ(dry->mTakeOff.GetValue(), 0.2);
    EXPECT_DOUBLE_EQ(
        Settings<NPolishingMaterialSettings>(1, 8, NSettingsType::WetPolish)->mFeed.GetValue(),
        2.0);
    auto* bevel = Settings<NPolishingMaterialSettings>(1, 8, NSettingsType::SafetyBevel);
    ASSERT_NE(bevel, nullptr);
    EXPECT_DOUBLE_EQ(bevel->mFeedRate.GetValue(), 5.0) << "from the wheel's own lens speed";
    EXPECT_DOUBLE_EQ(bevel->mMotorRPM.GetValue(), 12.0);
}

// Two different limits are at work. Tool 50 is still within the tool groups that are read and
// erased, but its material group is already outside the range erased for materials, so that one
// stays. Tool 101 is past both.
TEST_F(SetupImportTest, GroupsOfToolsNotInTheCatalogueAreErasedWithinTheirRange) {
    WriteIni(
        "[Tool12]\nToolType=9\nPosition=4\n"
        "[Tool12Material1]\nCount=5\n"
        "[Tool50]\nToolType=9\n"
        "[Tool50Material1]\nCount=5\n"
        "[Tool101]\nToolType=9\n");
    mSetup.LoadAll();
    EXPECT_FALSE(InFile("Tool12"));
    EXPECT_FALSE(InFile("Tool12Material1"));
    EXPECT_EQ(mSetup.ToolTypes[3], 0) << "a group without a catalogue tool enters nothing";
    EXPECT_FALSE(InFile("Tool50"));
    EXPECT_TRUE(InFile("Tool50Material1")) << "beyond the range that is always erased";
    EXPECT_TRUE(InFile("Tool101")) << "beyond the tools that are read";
}

TEST_F(SetupImportTest, MaterialGroupCreatesAMissingMaterial) {
    WriteIni("[Material4]\nName=X2\nRoughChuck=1,5\nPolish=1\nLmatid=44\n");
    // Counted before LoadAll, so the check shows that exactly one material was added and not that
    // an existing one was overwritten.
    const uint32_t before = Materials().GetMaterialCount();
    mSetup.LoadAll();
    EXPECT_EQ(Materials().GetMaterialCount(), before + 1);
    NMaterial* material = Materials().FindMaterial(4);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->mName.GetValue(), "X2");
    EXPECT_DOUBLE_EQ(material->mRoughChuck.GetValue(), 1.5);
    EXPECT_EQ(material->mPolish.GetValue(), 1);
    EXPECT_DOUBLE_EQ(material->mLmatid.GetValue(), 44.0);
    EXPECT_FALSE(InFile("Material4"));
}

// Material groups must be imported on their own account, not as a part of reading the tool's
// group. Otherwise a tool without a group would lose its values when the material group is erased.
TEST_F(SetupImportTest, UninstalledToolKeepsItsMaterialValues) {
    // Tool 18 is in the catalogue but in no holder, and the file holds no group of its own.
    WriteIni("[Tool18Material2]\nFinishFeed=0,6\nTotalCount=31\n");
    mSetup.LoadAll();
    auto* finishing = Settings<NEdgingMaterialSettings>(2, 18, NSettingsType::Finishing);
    ASSERT_NE(finishing, nullptr) << "the values were erased without being imported";
    EXPECT_DOUBLE_EQ(finishing->mFeed.GetValue(), 0.6);
    EXPECT_DOUBLE_EQ(
        Settings<NMaterialStatistics>(2, 18, NSettingsType::Statistics)->mTotalCount.GetValue(),
        31.0);
    EXPECT_FALSE(InFile("Tool18Material2"));
}

TEST_F(SetupImportTest, GroupsLeaveTheFileOnlyOnceTheCataloguesAreWritten) {
    WriteIni(
        "[Material1]\nName=CR39\n"
        "[Tool15]\nToolType=9\nToolProfile=2\nPosition=3\n[Tool15Material1]\nFinishFeed=0,7\n");
    mSetup.LoadAll();
    EXPECT_FALSE(InFile("Tool15Material1"));
    // A fresh catalogue reads what the import wrote.
    NSetupSystem fresh;
    // The second catalogue has its own setup system on the same folder and shares no objects with
    // the fixture's, so the values it shows can only have come from the files.
    fresh.SetBaseFolder(mDir.Path() + "/setup/");
    NListOfTools tools(7, &fresh);
    EXPECT_EQ(tools.GetTool(15)->GetPosition(), 3);
    ASSERT_NE(tools.GetMaterials()->FindMaterial(1), nullptr);
    // Looked up by the names themselves, because the Settings helper searches the fixture's
    // catalogue and would find the values still in memory.
    auto* finishing = dynamic_cast<NEdgingMaterialSettings*>(tools.GetMaterials()->FindSettings(
        1, "Cutter20mm", "Steep-Bend_1", NSettingsType::Finishing));
    ASSERT_NE(finishing, nullptr);
    EXPECT_DOUBLE_EQ(finishing->mFeed.GetValue(), 0.7);
}

TEST_F(SetupImportTest, CatalogueThatCannotBeWrittenLeavesTheGroupsInTheFile) {
    const std::string text =
        "[Tool15]\nToolType=9\nToolProfile=2\nPosition=3\n[Tool15Material1]\nFinishFeed=0,7\n";
    WriteIni(text);
    Tools();
    // The fault is not tied to an object, so it is cleared straight after LoadAll to keep it from
    // reaching later writes. While it is set the catalogue cannot be saved, and the groups in the
    // file must survive to the letter as the only stored copy of the values.
    NUtils::InjectWriteFault(NUtils::NWriteFault::FailCreate, 100);
    mSetup.LoadAll();
    NUtils::InjectWriteFault(NUtils::NWriteFault::None);
    EXPECT_EQ(Ini(), text);
}

// The return value tells whether the number is in range, not whether the section exists: nothing
// is written here, yet 100 succeeds and the record holds the defaults. The default Count of -1 is
// the value that makes the import add up the material counts.
TEST_F(SetupImportTest, ToolSectionsBeyondTheHundredthAreNotRead) {
    TIntlIniFile ini(IniPath());
    NLegacyToolRecord record;
    EXPECT_TRUE(NSetup::ReadToolSection(ini, 100, record));
    EXPECT_EQ(record.Position, -1);
    EXPECT_DOUBLE_EQ(record.Count, -1.0);
    EXPECT_DOUBLE_EQ(record.SBInnerCuttingPosition, 4.0);
    EXPECT_FALSE(NSetup::ReadToolSection(ini, 101, record));
}

}  // namespace

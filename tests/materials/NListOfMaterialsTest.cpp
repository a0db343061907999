/*
 * Exercises the material catalogue against real files in a temporary folder. A test usually writes
 * MaterialDefaults.xml or counters.xml first, because Build() reads them while it constructs the
 * tool list and the material list inside it. It then changes values through the catalogue, the
 * settings records or the setup system, and checks both the objects in memory and the text on
 * disk. Restarts are played by destroying the tool list and building again, or by a second setup
 * system on the same folder. Materials are addressed by number from 1 in some calls and by
 * position from 0 in others, so 3 and GetMaterialAt(2) mean the same one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>

#include "MaterialsFixture.h"
#include "src/utils/core/NException.h"
#include "src/utils/io/NAtomicFile.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Gives one stored value in the form the setup files use, with its valid and empty flags. Tests
// also search saved files for this exact text, so a change of format here must match what the
// setup system writes.
std::string Value(const char* name, const char* text) {
    return std::string("<") + name + " valid=\"yes\" empty=\"no\">" + text + "</" + name + ">";
}

// Builds one material with a single Cutter20mm Bevel Roughing record. The "Material00" prefix
// gives the three-digit element name only for numbers 1 to 9. Lmatid follows from the number, so
// 1, 2 and 3 get 11, 14 and 17 and never collide within a type. SpiralType is 2 in each group,
// which lets a test set another value and see whether a restore touched it.
std::string Group(int number, const char* name, const char* roughChuck, const char* feed) {
    const std::string id = "Material00" + std::to_string(number);
    return "<" + id + ">" + Value("ID", std::to_string(number).c_str()) + Value("Name", name) +
           Value("RoughChuck", roughChuck) +
           Value("Lmatid", std::to_string(8 + 3 * number).c_str()) +
           "<Cutter20mm><Bevel><Roughing>" + Value("Feed", feed) + Value("SpiralType", "2") +
           "</Roughing></Bevel></Cutter20mm></" + id + ">";
}

// Two defaults types; the first holds three materials.
std::string Defaults() {
    // The types differ on purpose: RoughChuck of CR-39 is 6 in type 0 and 3 in type 1, and Trivex
    // exists only in type 0. A result therefore tells which type it was taken from.
    return "<?xml version=\"1.0\"?>\n<root>\n<Type name=\"Standard\">" +
           Group(1, "CR-39", "6", "1.5") + Group(2, "Polycarbonate", "5", "1.2") +
           Group(3, "Trivex", "4", "1.1") + "</Type>\n<Type name=\"Gentle\">" +
           Group(1, "CR-39", "3", "0.75") + Group(2, "Other", "2", "0.5") + "</Type>\n</root>\n";
}

}  // namespace

// Adds nothing to its base, but gives these tests a suite name of their own. GoogleTest makes a
// new fixture object for each test, so no folder, setup system or catalogue is carried from one
// test to the next.
class NListOfMaterialsTest : public MaterialsTest {};

TEST_F(NListOfMaterialsTest, MissingFileIsBuiltFromTheFirstDefaultsType) {
    WriteFile(PathOf("MaterialDefaults.xml"), Defaults());
    Build();
    NListOfMaterials& list = Materials();
    ASSERT_EQ(list.GetMaterialCount(), 3u);
    EXPECT_EQ(list.mMaterialCount.GetValue(), 3);
    EXPECT_EQ(list.mMaterialDefaultsType.GetValue(), 0);
    EXPECT_EQ(list.GetMaterialAt(1)->mName.GetValue(), "Polycarbonate");
    EXPECT_DOUBLE_EQ(list.GetMaterialAt(0)->mRoughChuck.GetValue(), 6.0);
    // A value the defaults do not carry keeps its construction value.
    EXPECT_DOUBLE_EQ(list.GetMaterialAt(0)->mFinishChuck.GetValue(), 1.0);
    // Code 5 selects the Roughing record of this cutter. Its feed of 1.1 comes from the third
    // group, so the nested records are filled as well as the materials' own values.
    auto* rough = Settings<NEdgingMaterialSettings>(3, "Cutter20mm", "Bevel", 5);
    ASSERT_NE(rough, nullptr);
    EXPECT_DOUBLE_EQ(rough->mFeed.GetValue(), 1.1);
    EXPECT_EQ(rough->mSpiralType.GetValue(), 2);

    // No save has been asked for up to here, so this text was written while the catalogue was
    // being built.
    const std::string written = ReadFile(PathOf("materials.xml"));
    EXPECT_EQ(written.find("<?xml version=\"1.0\"?>\n<root>\n"), 0u);
    EXPECT_EQ(written.find("Standard"), std::string::npos);
    // The log has to be flushed before its file is read, or the line looked for below might not
    // have reached the disk yet.
    NLog::Instance().FlushAll();
    EXPECT_NE(ReadFile(NLog::GetCategoryPath(NLogCategory::Params))
                  .find("MaterialCount changing to 3 from 0"),
              std::string::npos);
}

TEST_F(NListOfMaterialsTest, ACatalogueBuiltFromTheDefaultsIsReadBackWithoutASaveBetween) {
    // The program may end before its first save: the file written from the defaults must hold
    // the whole catalogue on its own, count included.
    WriteFile(PathOf("MaterialDefaults.xml"), Defaults());
    Build();
    mTools.reset();

    // A setup system of its own knows nothing of the values held by mSetup, so what it delivers
    // must come from the folder. It is declared before the tool list that points to it and is thus
    // destroyed after it.
    NSetupSystem restarted;
    restarted.SetBaseFolder(mDir.Path() + "/");
    NListOfTools tools(7, &restarted);
    NListOfMaterials& list = *tools.GetMaterials();
    ASSERT_EQ(list.GetMaterialCount(), 3u);
    EXPECT_EQ(list.GetMaterialAt(2)->mName.GetValue(), "Trivex");
    EXPECT_DOUBLE_EQ(list.GetMaterialAt(0)->mRoughChuck.GetValue(), 6.0);
    auto* rough =
        dynamic_cast<NEdgingMaterialSettings*>(list.FindSettings(3, "Cutter20mm", "Bevel", 5));
    ASSERT_NE(rough, nullptr);
    EXPECT_DOUBLE_EQ(rough->mFeed.GetValue(), 1.1);
}

// Having no files is a valid start: lookups give null and usage gives 0 instead of failing, and no
// empty materials.xml is left behind that a later start could take for a stored catalogue.
TEST_F(NListOfMaterialsTest, WithoutFilesTheCatalogueIsEmptyAndWritesNothing) {
    Build();
    EXPECT_EQ(Materials().GetMaterialCount(), 0u);
    EXPECT_FALSE(Exists("materials.xml"));
    EXPECT_EQ(Materials().FindMaterial(1), nullptr);
    EXPECT_DOUBLE_EQ(Materials().GetUsageAtPosition(1), 0.0);
}

TEST_F(NListOfMaterialsTest, WithoutMaterialFilesTheToolCountersAreStillRead) {
    WriteFile(PathOf("counters.xml"),
              "<?xml version=\"1.0\"?>\n<root><Tools><Cutter20mm><Bevel><NoSN>" +
                  Value("Count", "17") + "</NoSN></Bevel></Cutter20mm></Tools></root>\n");
    NListOfTools& tools = Build();
    EXPECT_EQ(Materials().GetMaterialCount(), 0u);
    EXPECT_DOUBLE_EQ(tools.GetTool(14)->mCount.GetValue(), 17);
    // A later save keeps the count instead of writing the tool back as unused.
    tools.GetTool(15)->mCount.SetValue(2);
    // Only tool 15 was changed since the start, so the 17 of tool 14 has to survive in a save that
    // was caused by something else.
    ASSERT_TRUE(mSetup.SaveFiles(true));
    // Needed before building again: Build() constructs the new tool list before the assignment
    // destroys the old one, so without this both would exist at once on the same setup system.
    mTools.reset();
    EXPECT_DOUBLE_EQ(Build().GetTool(14)->mCount.GetValue(), 17);
}

TEST_F(NListOfMaterialsTest, NumbersNoMaterialCanHaveFindNothing) {
    Build();
    AddMaterial(1, "CR-39", 11);
    // These are the edges of turning a number into a position by subtracting 1: 0 would give -1,
    // INT32_MIN would overflow, and INT32_MAX lies far behind the end.
    for (int32_t number : {0, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Materials().FindMaterial(number), nullptr) << number;
        EXPECT_EQ(Materials().FindSettings(number, "Cutter20mm", "Bevel", 5), nullptr) << number;
    }
    // Shows that the null results above come from the numbers and not from an empty catalogue.
    EXPECT_NE(Materials().FindMaterial(1), nullptr);
}

TEST_F(NListOfMaterialsTest, RecordsFollowTheToolsInIdentityOrder) {
    Build();
    AddMaterial(1, "CR-39", 11);
    const auto& records = Materials().GetSettings();
    // Drill-mill 4, then polish wheel 8, then mill 9.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Drill-Mill", "Statistics"}, {"Drill-Mill", "DrillingMilling"},
        {"Polish20mm", "Statistics"}, {"Polish20mm", "DryPolish"},
        {"Polish20mm", "WetPolish"},  {"Polish20mm", "SafetyBevel"},
        {"Mill", "Statistics"},       {"Mill", "Roughing"},
        {"Mill", "Finishing"},        {"Mill", "Shelving"}};
    // Guards the indexing below. The expected list covers just the front of the records, so there
    // must be more of them than it names.
    ASSERT_GT(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i]->mToolType.GetValue(), expected[i].first) << i;
        EXPECT_EQ(records[i]->mSettingsType.GetValue(), expected[i].second) << i;
    }
}

// A record's address is made of the material number in three digits, the tool type, the profile
// and the settings type. The code decides the last part and also the file: code 1 is Statistics
// and goes to counters.xml, while the other codes tried here go to materials.xml.
TEST_F(NListOfMaterialsTest, SetupAddressesOfMaterialsSettingsAndCounters) {
    Build();
    for (int n = 1; n <= 3; ++n) {
        AddMaterial(n, "M" + std::to_string(n), 11 + 3 * (n - 1));
    }
    EXPECT_EQ(Materials().FindMaterial(3)->GetAddress()->GetText(), "materials.xml:/Material003");
    const struct {
        const char* type;
        const char* profile;
        int32_t code;
        const char* address;
    } cases[] = {
        {"Cutter20mm", "Bevel", 5, "materials.xml:/Material003/Cutter20mm/Bevel/Roughing"},
        {"Cutter20mm", "Bevel", 1, "counters.xml:/Material003/Cutter20mm/Bevel/Statistics"},
        {"Drill-Mill", "_1.0mm", 3, "materials.xml:/Material003/Drill-Mill/_1.0mm/DrillingMilling"},
        {"Polish20mm", "SB.F", 10, "materials.xml:/Material003/Polish20mm/SB.F/SafetyBevel"},
    };
    for (const auto& c : cases) {
        NMaterialSettings* s = Materials().FindSettings(3, c.type, c.profile, c.code);
        ASSERT_NE(s, nullptr) << c.address;
        EXPECT_EQ(s->GetAddress()->GetText(), c.address);
    }
    ASSERT_TRUE(mSetup.SaveFiles(false));
    const std::string counters = ReadFile(PathOf("counters.xml"));
    EXPECT_NE(counters.find("<Material003>"), std::string::npos);
    EXPECT_NE(counters.find("<Tools>"), std::string::npos);
    const std::string materials = ReadFile(PathOf("materials.xml"));
    // Counters must not leak into the materials file, where they would be stored a second time.
    EXPECT_EQ(materials.find("<Statistics>"), std::string::npos);
    // The search text has no closing bracket, so any element whose name merely starts with
    // MaterialID would be found too.
    EXPECT_EQ(materials.find("<MaterialID"), std::string::npos);
}

// Separates what a new material takes from its model (chuck value, spiral and feed settings) from
// what it starts afresh (name, codes, Lmattype, the right to be deleted, counters).
TEST_F(NListOfMaterialsTest, FreshMaterialCopiesItsModelWithNewCodes) {
    Build();
    AddMaterial(1, "CR-39", 11);
    AddMaterial(2, "Polycarbonate", 14);
    AddMaterial(3, "Trivex", 17);
    NMaterial* model = Materials().FindMaterial(2);
    model->mRoughChuck.SetValue(7.5);
    // This value and the next are set to the opposite of what a new material must have, 0 and
    // true, so copying them by mistake would show.
    model->mLmattype.SetValue(5);
    model->mCanDelete.SetValue(false);
    auto* rough = Settings<NEdgingMaterialSettings>(2, "Cutter20mm", "Bevel", 5);
    rough->mSpiralType.SetValue(3);
    rough->mSpiralClockwise.SetValue(false);
    rough->mFeed.SetValue(2.5);
    Settings<NEdgingMaterialSettings>(2, "Mill", "_1-4in_2Flute", 5)->mFeed.SetValue(4.0);
    Settings<NMaterialStatistics>(2, "Cutter20mm", "Bevel", 1)->mCount.SetValue(9);

    // The second argument is the number of the model. The codes 11 to 19 are all taken, three for
    // each material, so the new one must get 20, 21 and 22.
    Materials().CreateMaterial(-1, 2);
    ASSERT_EQ(Materials().GetMaterialCount(), 4u);
    NMaterial* fresh = Materials().FindMaterial(4);
    EXPECT_EQ(fresh->mName.GetValue(), "New");
    EXPECT_DOUBLE_EQ(fresh->mLmatid.GetValue(), 20);
    EXPECT_DOUBLE_EQ(fresh->mARLmatid.GetValue(), 21);
    EXPECT_DOUBLE_EQ(fresh->mThickLmatid.GetValue(), 22);
    EXPECT_EQ(fresh->mLmattype.GetValue(), 0);
    EXPECT_TRUE(fresh->mCanDelete.GetValue());
    EXPECT_DOUBLE_EQ(fresh->mRoughChuck.GetValue(), 7.5);
    auto* copy = Settings<NEdgingMaterialSettings>(4, "Cutter20mm", "Bevel", 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mSpiralType.GetValue(), 3);
    EXPECT_FALSE(copy->mSpiralClockwise.GetValue());
    EXPECT_DOUBLE_EQ(copy->mFeed.GetValue(), 2.5);
    EXPECT_DOUBLE_EQ(
        Settings<NEdgingMaterialSettings>(4, "Mill", "_1-4in_2Flute", 5)->mFeed.GetValue(), 4.0);
    // A new material has not been used yet.
    EXPECT_DOUBLE_EQ(Settings<NMaterialStatistics>(4, "Cutter20mm", "Bevel", 1)->mCount.GetValue(),
                     0.0);

    // "New" is in use by material 4 now, so the second copy gets a number behind its name.
    Materials().CreateMaterial(-1, 2);
    EXPECT_EQ(Materials().FindMaterial(5)->mName.GetValue(), "New1");
    // There is no material 9 to copy, so nothing is added and the count stays at 5.
    Materials().CreateMaterial(-1, 9);
    EXPECT_EQ(Materials().GetMaterialCount(), 5u);
}

// The three new codes must avoid the existing ones and also each other. With 11, 13 and 13 in use,
// 12 is free, 13 is taken, and so 14 and 15 follow. A simple "model plus offset" would not give
// this result.
TEST_F(NListOfMaterialsTest, NewCodesDifferFromOneAnother) {
    Build();
    NMaterial* m = AddMaterial(1, "CR-39", 11);
    m->mARLmatid.SetValue(13);
    m->mThickLmatid.SetValue(13);
    Materials().CreateMaterial(-1, 1);
    NMaterial* fresh = Materials().FindMaterial(2);
    EXPECT_DOUBLE_EQ(fresh->mLmatid.GetValue(), 12);
    EXPECT_DOUBLE_EQ(fresh->mARLmatid.GetValue(), 14);
    EXPECT_DOUBLE_EQ(fresh->mThickLmatid.GetValue(), 15);
}

TEST_F(NListOfMaterialsTest, RemovalRenumbersAndKeepsEveryValue) {
    Build();
    const char* names[] = {"A", "B", "C", "D"};
    for (int n = 1; n <= 4; ++n) {
        // Each value is derived from the material's own number, so one left behind in the
        // renumbering shows up. Material 3, for instance, gets Lmatid 17, spiral type 2,
        // counter-clockwise, feed 3 and counts of 30 and 300.
        AddMaterial(n, names[n - 1], 11 + 3 * (n - 1));
        Settings<NEdgingMaterialSettings>(n, "Cutter20mm", "Bevel", 6)->mSpiralType.SetValue(n - 1);
        Settings<NEdgingMaterialSettings>(n, "Cutter20mm", "Bevel", 6)
            ->mSpiralClockwise.SetValue(n % 2 == 0);
        Settings<NEdgingMaterialSettings>(n, "Mill", "_1-8in_2Flute", 5)->mFeed.SetValue(n);
        Settings<NMaterialStatistics>(n, "Cutter20mm", "Bevel", 1)->mCount.SetValue(n * 10);
        Settings<NMaterialStatistics>(n, "Cutter20mm", "Bevel", 1)->mTotalCount.SetValue(n * 100);
    }
    Materials().RemoveMaterial(2);
    ASSERT_EQ(Materials().GetMaterialCount(), 3u);
    EXPECT_EQ(Materials().mMaterialCount.GetValue(), 3);
    for (int n = 1; n <= 3; ++n) {
        // Maps the new number to the old one after material 2 has gone: 1 stays 1, 2 was 3, and 3
        // was 4.
        const int former = n == 1 ? 1 : n + 1;
        NMaterial* m = Materials().GetMaterialAt(n - 1);
        EXPECT_EQ(m->mID.GetValue(), n);
        EXPECT_EQ(m->mName.GetValue(), names[former - 1]);
        EXPECT_DOUBLE_EQ(m->mLmatid.GetValue(), 11 + 3 * (former - 1));
        auto* finish = Settings<NEdgingMaterialSettings>(n, "Cutter20mm", "Bevel", 6);
        EXPECT_EQ(finish->mSpiralType.GetValue(), former - 1);
        EXPECT_EQ(finish->mSpiralClockwise.GetValue(), former % 2 == 0);
        EXPECT_DOUBLE_EQ(
            Settings<NEdgingMaterialSettings>(n, "Mill", "_1-8in_2Flute", 5)->mFeed.GetValue(),
            former);
        auto* stats = Settings<NMaterialStatistics>(n, "Cutter20mm", "Bevel", 1);
        EXPECT_DOUBLE_EQ(stats->mCount.GetValue(), former * 10);
        EXPECT_DOUBLE_EQ(stats->mTotalCount.GetValue(), former * 100);
    }
    // The number freed at the end must be gone from both lookups, otherwise stale records of the
    // former material 4 would be found.
    EXPECT_EQ(Materials().FindMaterial(4), nullptr);
    EXPECT_EQ(Materials().FindSettings(4, "Cutter20mm", "Bevel", 5), nullptr);

    // The files hold the new numbering: a fresh start reads it back.
    mTools.reset();
    // No save was asked for after the removal, so this start depends on what RemoveMaterial()
    // itself put on disk. The count of 40 checked below shows that counters.xml was renumbered
    // along with materials.xml.
    Build();
    ASSERT_EQ(Materials().GetMaterialCount(), 3u);
    EXPECT_EQ(Materials().GetMaterialAt(2)->mName.GetValue(), "D");
    EXPECT_EQ(
        Settings<NEdgingMaterialSettings>(3, "Cutter20mm", "Bevel", 6)->mSpiralType.GetValue(), 3);
    EXPECT_DOUBLE_EQ(Settings<NMaterialStatistics>(3, "Cutter20mm", "Bevel", 1)->mCount.GetValue(),
                     40);
}

TEST_F(NListOfMaterialsTest, RemovalWritesTheFilesOnceAtTheEnd) {
    Build();
    for (int n = 1; n <= 4; ++n) {
        AddMaterial(n, std::string(1, static_cast<char>('A' + n - 1)), 11 + 3 * (n - 1));
    }
    // Puts a complete catalogue on disk first, so that there is a known state to compare with
    // after the failed write.
    ASSERT_TRUE(mSetup.SaveFiles(false));
    const std::string before = ReadFile(PathOf("materials.xml"));
    // Every write of the next three fails: a removal that wrote after each step would get its
    // later steps onto the disk and leave a half-renumbered catalogue there.
    NUtils::InjectWriteFault(NUtils::NWriteFault::FailCreate, 3);
    // Removing the first of four moves the other three down, which is the case with the most
    // steps. The call is expected to return normally even though its write fails.
    Materials().RemoveMaterial(1);
    // The fault is set through a free function and not on this test's objects, so it has to be
    // switched off before the save below and before other tests write.
    NUtils::InjectWriteFault(NUtils::NWriteFault::None, 0);
    EXPECT_EQ(ReadFile(PathOf("materials.xml")), before);
    // The failed write must not lose the change: the next save still brings the new numbering to
    // disk, with D kept and no fourth group.
    ASSERT_TRUE(mSetup.SaveFiles(false));
    const std::string after = ReadFile(PathOf("materials.xml"));
    EXPECT_EQ(after.find("<Material004>"), std::string::npos);
    EXPECT_NE(after.find("<Name valid=\"yes\" empty=\"no\">D</Name>"), std::string::npos);
}

// The edge case of a removal with nothing behind it to move down: the materials before it keep
// their places and only the count shrinks.
TEST_F(NListOfMaterialsTest, RemovingTheLastMaterialDeletesOnlyIt) {
    Build();
    for (int n = 1; n <= 4; ++n) {
        AddMaterial(n, std::string(1, static_cast<char>('A' + n - 1)), 11 + 3 * (n - 1));
    }
    Materials().RemoveMaterial(4);
    ASSERT_EQ(Materials().GetMaterialCount(), 3u);
    EXPECT_EQ(Materials().GetMaterialAt(2)->mName.GetValue(), "C");
    EXPECT_EQ(Materials().mMaterialCount.GetValue(), 3);
}

TEST_F(NListOfMaterialsTest, A251stMaterialIsRefused) {
    Build();
    for (int n = 1; n <= NListOfMaterials::kMaxMaterials; ++n) {
        // Adds the materials without tool settings records, since only their number matters here.
        Materials().AddMaterial(
            std::make_unique<NMaterial>(n, "M", NMaterial::LoaderValues(), &mSetup));
    }
    EXPECT_EQ(Materials().mMaterialCount.GetValue(), 250);
    // Caught by hand because the error number and the text, which must name the limit, are checked
    // as well as the type.
    try {
        Materials().CreateMaterial(-1, 1);
        FAIL() << "the catalogue is full";
    } catch (const NException& e) {
        EXPECT_EQ(e.GetNumber(), NListOfMaterials::kCatalogueFull);
        EXPECT_NE(std::string(e.what()).find("250"), std::string::npos);
    }
    // AddMaterial() has to refuse by itself too, not just through CreateMaterial().
    EXPECT_THROW(Materials().AddMaterial(
                     std::make_unique<NMaterial>(251, "M", NMaterial::LoaderValues(), &mSetup)),
                 NException);
    EXPECT_EQ(Materials().GetMaterialCount(), 250u);
    // Both refusals must come before the count is touched. It stays at 250 and remains valid.
    EXPECT_EQ(Materials().mMaterialCount.GetValue(), 250);
    EXPECT_TRUE(Materials().mMaterialCount.IsValid());
}

TEST_F(NListOfMaterialsTest, NamesAndCounters) {
    Build();
    AddMaterial(1, "New", 11);
    AddMaterial(2, "New1", 14);
    AddMaterial(3, "X", 17);
    // The lowest free name is taken: "New" and "New1" are in use, so "New2" follows. Once the
    // first material is renamed, plain "New" is free again and wins, although "New1" still exists.
    EXPECT_EQ(Materials().MakeNewName(), "New2");
    Materials().GetMaterialAt(0)->mName.SetValue("Y");
    EXPECT_EQ(Materials().MakeNewName(), "New");
    // The second argument is the position to leave out, so a material does not clash with its own
    // name. The answer turns to true below when another material gets the name as well.
    EXPECT_FALSE(Materials().IsNameUsed("Y", 0));
    Materials().GetMaterialAt(1)->mName.SetValue("Y");
    EXPECT_TRUE(Materials().IsNameUsed("Y", 0));

    for (int n = 1; n <= 3; ++n) {
        auto* stats = Settings<NMaterialStatistics>(n, "Cutter20mm", "Bevel", 1);
        // The counts are 5, 0 and 2, so the usage summed over the materials is 7. The total counts
        // are all 50 and must not enter that sum.
        stats->mCount.SetValue(n == 1 ? 5 : (n == 2 ? 0 : 2));
        stats->mTotalCount.SetValue(50);
    }
    EXPECT_DOUBLE_EQ(Materials().GetUsageAtPosition(1), 7.0);
    EXPECT_DOUBLE_EQ(Materials().GetUsageOfTool(14), 7.0);
    EXPECT_DOUBLE_EQ(Materials().GetUsageAtPosition(2), 0.0);
    // Clears the current counts but keeps the total counts, which still read 50 afterwards.
    Materials().ResetStatistics();
    EXPECT_DOUBLE_EQ(Materials().GetUsageAtPosition(1), 0.0);
    EXPECT_DOUBLE_EQ(
        Settings<NMaterialStatistics>(1, "Cutter20mm", "Bevel", 1)->mTotalCount.GetValue(), 50);
}

TEST_F(NListOfMaterialsTest, CountersAreReadAtStart) {
    WriteFile(PathOf("MaterialDefaults.xml"), Defaults());
    // One file carries two kinds of counters: those of a material and tool together, under the
    // material's group, and those of the tool alone, under Tools. Both must be read even though
    // the materials themselves are built from the defaults in the same start.
    WriteFile(PathOf("counters.xml"),
              "<?xml version=\"1.0\"?>\n<root><Material002><Cutter20mm><Bevel><Statistics>" +
                  Value("Count", "4") + Value("TotalCount", "9") +
                  "</Statistics></Bevel></Cutter20mm></Material002><Tools><Cutter20mm><Bevel>"
                  "<NoSN>" +
                  Value("Count", "17") + "</NoSN></Bevel></Cutter20mm></Tools></root>\n");
    NListOfTools& tools = Build();
    auto* stats = Settings<NMaterialStatistics>(2, "Cutter20mm", "Bevel", 1);
    EXPECT_DOUBLE_EQ(stats->mCount.GetValue(), 4);
    EXPECT_DOUBLE_EQ(stats->mTotalCount.GetValue(), 9);
    EXPECT_DOUBLE_EQ(tools.GetTool(14)->mCount.GetValue(), 17);
}

TEST_F(NListOfMaterialsTest, DefaultsRestoreMaterialsAndSingleKeys) {
    WriteFile(PathOf("MaterialDefaults.xml"), Defaults());
    Build();
    NListOfMaterials& list = Materials();
    std::vector<std::string> types;
    list.ReadDefaultTypes(types);
    EXPECT_EQ(types, (std::vector<std::string>{"Standard", "Gentle"}));

    list.mMaterialDefaultsType.SetValue(1);
    auto* rough = Settings<NEdgingMaterialSettings>(1, "Cutter20mm", "Bevel", 5);
    // Differs from the 2 in the defaults, so a restore that reached beyond the key asked for would
    // be seen.
    rough->mSpiralType.SetValue(0);
    list.BuildFromDefaults("Cutter20mm", "Bevel", -1, "Roughing", "Feed");
    EXPECT_DOUBLE_EQ(rough->mFeed.GetValue(), 0.75);
    EXPECT_EQ(rough->mSpiralType.GetValue(), 0);  // only the key asked for
    // Another settings type name changes nothing.
    list.BuildFromDefaults("Cutter20mm", "Bevel", 0, "Finishing", "");
    // The defaults hold a Roughing record with SpiralType 2 for this tool. Had the settings type
    // been ignored, the 0 would have become 2.
    EXPECT_EQ(rough->mSpiralType.GetValue(), 0);

    // With empty tool names the materials' own values are restored.
    list.BuildFromDefaults("", "", -1, "", "");
    EXPECT_DOUBLE_EQ(list.GetMaterialAt(0)->mRoughChuck.GetValue(), 3.0);
    // Trivex is not in the second type.
    EXPECT_DOUBLE_EQ(list.GetMaterialAt(2)->mRoughChuck.GetValue(), 4.0);

    WriteFile(PathOf("MaterialDefaults.xml"),
              "<root><Type name=\"A\"/><Type/><Type name=\"C\"/></root>");
    // The list passed in still holds the two names from before, so it must be replaced and not
    // added to. The nameless second type ends the reading, which is why "C" is not reported.
    list.ReadDefaultTypes(types);
    EXPECT_EQ(types, (std::vector<std::string>{"A"}));
}

TEST_F(NListOfMaterialsTest, AHeldDefaultsFileIsReadOnceAndReadAgainAfterTheLastHold) {
    WriteFile(PathOf("MaterialDefaults.xml"), Defaults());
    Build();
    NListOfMaterials& list = Materials();
    NMaterial* first = list.GetMaterialAt(0);
    const double shipped = first->mRoughChuck.GetValue();
    const std::string changed = [&] {
        std::string text = Defaults();
        const std::string from = Value("RoughChuck", "6");
        const size_t at = text.find(from);
        // An EXPECT and not an ASSERT, because the latter returns without a value and does not
        // compile in a lambda that returns a string.
        EXPECT_NE(at, std::string::npos);
        return text.replace(at, from.size(), Value("RoughChuck", "7"));
    }();
    {
        // Has to start before the file is rewritten, so that it keeps the 6 and not the 7. The
        // inner hold then begins and ends after the rewrite: neither may cause a new reading while
        // the outer one lasts.
        const NListOfMaterials::TDefaultsHold outer(list);
        WriteFile(PathOf("MaterialDefaults.xml"), changed);
        { const NListOfMaterials::TDefaultsHold inner(list); }
        // Moves the value away from both candidates, so the restore must really write one: 6 from
        // the held file or 7 from the new one.
        first->mRoughChuck.SetValue(1.0);
        list.BuildFromDefaults("", "", 0, "", "");
        EXPECT_DOUBLE_EQ(first->mRoughChuck.GetValue(), shipped) << "the file as the hold read it";
    }
    list.BuildFromDefaults("", "", 0, "", "");
    EXPECT_DOUBLE_EQ(first->mRoughChuck.GetValue(), 7.0) << "no hold: the file as it is now";
}

TEST_F(NListOfMaterialsTest, ARestoreFromANamedSetLeavesTheChosenSetAsItIs) {
    WriteFile(PathOf("MaterialDefaults.xml"), Defaults());
    Build();
    NListOfMaterials& list = Materials();
    list.mMaterialDefaultsType.SetValue(1);
    // Clears the mark left by choosing the set, so that the check below speaks only of the
    // restore. The value alone would not reveal a set that was switched and switched back.
    list.mMaterialDefaultsType.SetChanged(false);
    list.GetMaterialAt(0)->mRoughChuck.SetValue(9.0);
    // The last argument names the set to use for this call, by its position in the file. Set 0
    // gives 6, while the chosen set 1 would have given 3.
    list.BuildFromDefaults("", "", 0, "", "RoughChuck", 0);
    EXPECT_DOUBLE_EQ(list.GetMaterialAt(0)->mRoughChuck.GetValue(), 6.0);
    EXPECT_EQ(list.mMaterialDefaultsType.GetValue(), 1);
    EXPECT_FALSE(list.mMaterialDefaultsType.IsChanged());
    // Without a set named, the chosen one.
    list.BuildFromDefaults("", "", 0, "", "RoughChuck");
    EXPECT_DOUBLE_EQ(list.GetMaterialAt(0)->mRoughChuck.GetValue(), 3.0);
}

TEST_F(NListOfMaterialsTest, DrillDefaultsCheckTheSettingsTypeOnlyForOneKey) {
    WriteFile(PathOf("MaterialDefaults.xml"),
              "<root><Type name=\"A\"><Material001>" + Value("ID", "1") + Value("Name", "CR-39") +
                  "<Drill><_2.0mm><Drilling>" + Value("PlungeFeed", "2.5") +
                  Value("MotorRPM", "12") +
                  "</Drilling></_2.0mm></Drill></Material001></Type>"
                  "</root>");
    NListOfTools& tools = Build();
    tools.AddTool(std::make_unique<NDrillTool>(50, NToolType::Drill, 1, "Drill", "_2.0mm", "", "",
                                               0, 2, 10, 7.95, 1000, 0, 0));
    // The drill was added after the catalogue was built, so its record for material 1 is made
    // here. The restores below need a record to write into.
    Materials().CreateToolSettings(1, *tools.GetTool(50));
    auto* drill = Settings<NDrillMaterialSettings>(1, "Drill", "_2.0mm", 2);
    ASSERT_NE(drill, nullptr);
    // One key: only for the drill's own settings type.
    Materials().BuildFromDefaults("Drill", "_2.0mm", -1, "Finishing", "PlungeFeed");
    // Still the construction value: "Finishing" is not this drill's settings type, so the 2.5 from
    // the file was not taken.
    EXPECT_DOUBLE_EQ(drill->mPlungeFeed.GetValue(), 0.1);
    Materials().BuildFromDefaults("Drill", "_2.0mm", 0, "Drilling", "PlungeFeed");
    EXPECT_DOUBLE_EQ(drill->mPlungeFeed.GetValue(), 2.5);
    // The file has 12 for this key, but only PlungeFeed was asked for.
    EXPECT_DOUBLE_EQ(drill->mMotorRPM.GetValue(), 5.0);
    // Every key: whatever the page asks for.
    Materials().BuildFromDefaults("Drill", "_2.0mm", -1, "Finishing", "");
    EXPECT_DOUBLE_EQ(drill->mMotorRPM.GetValue(), 12.0);
}

TEST_F(NListOfMaterialsTest, ShippedDefaultsMakeAUsableCatalogue) {
    // Goes up from the fixtures folder to the defaults in data/setup, so an edit of that file can
    // make this test fail.
    std::filesystem::copy_file(
        std::filesystem::path(TARVO_FIXTURES_DIR).parent_path().parent_path() / "data" / "setup" /
            "MaterialDefaults.xml",
        PathOf("MaterialDefaults.xml"));
    NListOfTools& tools = Build();
    NListOfMaterials& list = Materials();
    ASSERT_GE(list.GetMaterialCount(), 8u);
    std::vector<std::string> types;
    list.ReadDefaultTypes(types);
    EXPECT_EQ(types.size(), 2u);
    bool pattern = false;
    for (uint32_t k = 0; k < list.GetMaterialCount(); ++k) {
        NMaterial* m = list.GetMaterialAt(k);
        EXPECT_EQ(m->mID.GetValue(), static_cast<int32_t>(k + 1));
        EXPECT_FALSE(m->mName.GetValue().empty());
        for (NParam* p : m->GetValueParams()) {
            EXPECT_TRUE(p->IsValid()) << m->mName.GetValue() << " " << p->GetName();
        }
        pattern = pattern || m->mName.GetValue() == "Pattern";
        // A material's own position is left out, so a true answer means that two materials share a
        // name.
        EXPECT_EQ(list.IsNameUsed(m->mName.GetValue(), k), false);
        // Compares with the earlier materials only, which covers each pair once. Equal codes would
        // make two materials impossible to tell apart by Lmatid.
        for (uint32_t j = 0; j < k; ++j) {
            EXPECT_NE(list.GetMaterialAt(j)->mLmatid.GetValue(), m->mLmatid.GetValue());
        }
    }
    EXPECT_TRUE(pattern);
    // Every stored key of every record is present and valid.
    for (const auto& s : list.GetSettings()) {
        // Counters are kept in counters.xml and not in the defaults, so they are left out of this
        // check.
        if (s->mSettingsType.GetValue() == "Statistics") {
            continue;
        }
        ASSERT_NE(tools.FindToolByNames(s->mToolType.GetValue(), s->mToolProfile.GetValue()),
                  nullptr);
        for (NParam* p : s->GetStoredKeys()) {
            // Being valid is not enough: a key may also be flagged as empty, and then there is no
            // value to work with.
            EXPECT_TRUE(p->IsValid() && !p->IsEmpty())
                << s->GetAddress()->GetText() << " " << p->GetName();
        }
    }
}

/*
 * Checks how machining settings kept per material and tool are built, limited and stored, and how
 * a cycle gets its own records from them. Settings and materials made as locals get the fixture's
 * mSetup and are unregistered at the end of their test. The builder tests work the other way: they
 * put tools into positions, change settings the fixture's materials already hold, and let
 * NCycleParams::BuildMaterialParams make one record per occupied position. Values written early in
 * a test therefore reappear further down through a record's getters, sometimes limited or scaled
 * on the way.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <typeinfo>

#include "MaterialsFixture.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"

class NMaterialSettingsTest : public MaterialsTest {};

// The codes in this table are the ones passed as the type argument to the settings constructors in
// the tests below: 5 is roughing, 6 finishing, 7 shelving, 10 safety bevel. Name lookup is case
// sensitive, so "Shelving" gives 7 while "shelving" gives 0.
TEST(NMaterialSettings, TypeNamesMapBothWays) {
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {{"Statistics", 1}, {"Drilling", 2},     {"DrillingMilling", 3}, {"Grooving", 4},
                 {"Roughing", 5},   {"Finishing", 6},    {"Shelving", 7},        {"DryPolish", 8},
                 {"WetPolish", 9},  {"SafetyBevel", 10}, {"shelving", 0},        {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(NMaterialSettings::TypeFromName(c.name), c.code) << c.name;
        // Code 0 is the answer for a name that was not recognised, not a type, so there is no name
        // to map it back to.
        if (c.code != 0) {
            EXPECT_EQ(NMaterialSettings::TypeName(c.code), c.name);
        }
    }
    // 11 is one past the highest code in the table, which makes this the out-of-range lookup.
    EXPECT_EQ(NMaterialSettings::TypeName(11), "");
}

// Every settings object has the same C++ members, but a key counts as existing only when the
// constructor gave the member a name for that type and tool. The test compares those names across
// four types, so adding a key to one type must not make it appear in another.
TEST_F(NMaterialSettingsTest, EdgingKeysExistAndAreStoredByKind) {
    const auto names = [](const NMaterialSettings& s) {
        std::vector<std::string> out;
        for (NParam* p : s.GetStoredKeys()) {
            out.push_back(p->GetName());
        }
        return out;
    };
    const auto has = [&](const NMaterialSettings& s, const std::string& key) {
        const auto list = names(s);
        return std::find(list.begin(), list.end(), key) != list.end();
    };
    // The null source means these objects start from built-in values instead of copying another
    // settings object. The fourth argument is the type code, here 7, 4, 6 and 5.
    NEdgingMaterialSettings shelving(1, "Cutter20mm", "Bevel", 7, nullptr, &mSetup);
    NEdgingMaterialSettings grooving(1, "Groove", "_8.0mm", 4, nullptr, &mSetup);
    NEdgingMaterialSettings finishing(1, "Cutter20mm", "Bevel", 6, nullptr, &mSetup);
    NEdgingMaterialSettings roughing(1, "Cutter20mm", "Bevel", 5, nullptr, &mSetup);
    // The eight keys are stored for shelving and not for roughing. ZFeed is one of them, and is
    // still found by name on the roughing object further down: having a name and being in the
    // stored list are separate things.
    for (const char* key : {"FinalShapeZBuffer", "ForwardFeed", "BackwardFeed", "ForwardSpeed",
                            "BackwardSpeed", "ZFeed", "ShelfEndExt", "EndZDistance"}) {
        EXPECT_TRUE(has(shelving, key)) << key;
        EXPECT_FALSE(has(roughing, key)) << key;
    }
    EXPECT_FALSE(has(shelving, "SpiralClockwise"));
    EXPECT_TRUE(has(grooving, "WideningFeed"));
    EXPECT_TRUE(has(grooving, "SpiralClockwise"));
    EXPECT_TRUE(has(finishing, "RoughDifferential"));
    EXPECT_FALSE(has(roughing, "RoughDifferential"));
    // The type alone does not decide this key: the next test builds the same type 5 for a "Mill"
    // tool, and there CarvingFragments does have its name.
    EXPECT_FALSE(has(roughing, "CarvingFragments"));
    // A key that does not exist for the type stays unnamed; "ZFeed" is named for every type.
    EXPECT_EQ(roughing.mWideningFeed.GetName(), "(none)");
    // FindKey returns the address of the object's own member, so a caller can change the setting
    // through it. A member left unnamed cannot be reached this way, and the caller gets null and
    // must check for it.
    EXPECT_EQ(roughing.FindKey("ZFeed"), &roughing.mZFeed);
    EXPECT_EQ(roughing.FindKey("WideningFeed"), nullptr);
    // No source, no defaults: a motor speed of 0 reads as the minimum.
    EXPECT_DOUBLE_EQ(roughing.mMotorRPM.GetValue(), 5.0);
    EXPECT_TRUE(roughing.mSpiralClockwise.GetValue());
    // mSetup belongs to the fixture and outlives these locals, so their parameters are taken out
    // of it before the objects go out of scope. A new local settings object has to be added to
    // this list.
    for (auto* s : {&shelving, &grooving, &finishing, &roughing}) {
        s->Unregister();
    }
}

TEST_F(NMaterialSettingsTest, MillFeedAndPolishingStartValues) {
    NEdgingMaterialSettings mill(1, "Mill", "_1-4in_2Flute", 5, nullptr, &mSetup);
    EXPECT_DOUBLE_EQ(mill.mFeed.GetValue(), 10.0);
    EXPECT_DOUBLE_EQ(mill.mFeed.GetMin(), 0.1);
    EXPECT_DOUBLE_EQ(mill.mFeed.GetMax(), 27.0);
    EXPECT_EQ(mill.mCarvingFragments.GetName(), "CarvingFragments");
    // 3.0 lies within the limits 0.1 to 27 and differs from the start value 10, so finding it in
    // the copy proves that it came from the source.
    mill.mFeed.SetValue(3.0);
    // A copy machines as its source: the mill's feed is carried.
    NEdgingMaterialSettings copy(2, "Mill", "_1-4in_2Flute", 5, &mill, &mSetup);
    EXPECT_DOUBLE_EQ(copy.mFeed.GetValue(), 3.0);

    NPolishingMaterialSettings dry(1, "Polish20mm", "SB.F", 8, nullptr, &mSetup);
    EXPECT_DOUBLE_EQ(dry.mFeedRate.GetValue(), 0.1);
    EXPECT_DOUBLE_EQ(dry.mMotorRPM.GetValue(), 5.0);
    // SetValue does not refuse a number outside the limits. It takes the 25 and IsValid then
    // reports false, so code that needs a usable speed has to ask.
    dry.mMotorRPM.SetValue(25);
    EXPECT_FALSE(dry.mMotorRPM.IsValid());
    // The three objects share type 10 and differ in their tool. 25 is valid for the SafetyBevel
    // and Corvan tools but not for Polish20mm, so the speed limit depends on the tool name and not
    // on the type alone.
    NPolishingMaterialSettings sb(1, "SafetyBevel", "SB_Stratum", 10, nullptr, &mSetup);
    NPolishingMaterialSettings corvan(1, "Corvan", "Bevel", 10, nullptr, &mSetup);
    NPolishingMaterialSettings polishSb(1, "Polish20mm", "SB.F", 10, nullptr, &mSetup);
    sb.mMotorRPM.SetValue(25);
    corvan.mMotorRPM.SetValue(25);
    polishSb.mMotorRPM.SetValue(25);
    EXPECT_TRUE(sb.mMotorRPM.IsValid());
    EXPECT_TRUE(corvan.mMotorRPM.IsValid());
    EXPECT_FALSE(polishSb.mMotorRPM.IsValid());
    for (NMaterialSettings* s :
         std::initializer_list<NMaterialSettings*>{&mill, &copy, &dry, &sb, &corvan, &polishSb}) {
        s->Unregister();
    }
}

TEST_F(NMaterialSettingsTest, CopiesTakeEveryKeyCountersOnlyWhenKept) {
    NDrillMillMaterialSettings drill(1, "Drill-Mill", "_1.0mm", 3, nullptr, &mSetup);
    drill.mPullback.SetValue(1);
    // The setting keeps the number as entered. In the builder test below the same 250 comes out of
    // the cycle record as 2.5, a hundredth of it.
    drill.mWideFeed.SetValue(250);
    NDrillMillMaterialSettings drillCopy(2, "Drill-Mill", "_1.0mm", 3, &drill, &mSetup);
    EXPECT_EQ(drillCopy.mPullback.GetValue(), 1);
    EXPECT_DOUBLE_EQ(drillCopy.mWideFeed.GetValue(), 250);

    NMaterialStatistics stats(1, "Cutter20mm", "Bevel", 1, nullptr, &mSetup);
    stats.mCount.SetValue(5);
    stats.mTotalCount.SetValue(8);
    // Counters describe the wear of one settings object, so a plain copy starts at 0 although its
    // source holds 5 and 8. Passing true as the last argument, as for the next object, carries
    // them over.
    NMaterialStatistics fresh(2, "Cutter20mm", "Bevel", 1, &stats, &mSetup);
    NMaterialStatistics kept(3, "Cutter20mm", "Bevel", 1, &stats, &mSetup, true);
    EXPECT_DOUBLE_EQ(fresh.mCount.GetValue(), 0);
    EXPECT_DOUBLE_EQ(fresh.mTotalCount.GetValue(), 0);
    EXPECT_DOUBLE_EQ(kept.mCount.GetValue(), 5);
    EXPECT_DOUBLE_EQ(kept.mTotalCount.GetValue(), 8);
    for (NMaterialSettings* s :
         std::initializer_list<NMaterialSettings*>{&drill, &drillCopy, &stats, &fresh, &kept}) {
        s->Unregister();
    }
}

TEST_F(NMaterialSettingsTest, MaterialIdentityValuesAndDefaults) {
    // The number is padded to three digits and not cut to them: 7 becomes Material007, 1234
    // becomes Material1234. The padded name is also the element in materials.xml, so changing the
    // format would lose the stored values of existing materials.
    NMaterial seven(7, "CR-39", NMaterial::LoaderValues(), &mSetup);
    NMaterial big(1234, "Big", NMaterial::LoaderValues(), &mSetup);
    EXPECT_EQ(seven.mMaterialID.GetValue(), "Material007");
    EXPECT_EQ(seven.GetAddress()->GetText(), "materials.xml:/Material007");
    EXPECT_EQ(big.mMaterialID.GetValue(), "Material1234");
    EXPECT_DOUBLE_EQ(seven.mRoughChuck.GetValue(), 1.0);  // 0 is below the limits
    EXPECT_TRUE(seven.mCanDelete.GetValue());
    EXPECT_EQ(seven.mPolish.GetValue(), 0);

    seven.mThickTrigger.SetValue(6);
    seven.mLmatid.SetValue(99);
    // The copy takes the source's values but keeps the number and name it is given, so its ID is 8
    // and not 7.
    NMaterial copy(8, "Copy", seven, &mSetup);
    EXPECT_DOUBLE_EQ(copy.mThickTrigger.GetValue(), 6);
    EXPECT_DOUBLE_EQ(copy.mLmatid.GetValue(), 99);
    EXPECT_EQ(copy.mID.GetValue(), 8);

    // Group A comes first and holds a ThickTrigger of 9, while the group whose Name is CR-39 comes
    // second with 4.5. Reading 4.5 later shows that the group is found by the text of Name, not by
    // its place or its element name.
    NUtils::NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<Type><A><Name/><ThickTrigger>9</ThickTrigger></A>"
                           "<B><Name>CR-39</Name><ThickTrigger>4.5</ThickTrigger>"
                           "<polish>true</polish><FrontSB>1</FrontSB>"
                           "<CanDelete>1</CanDelete><RoughChuck>8</RoughChuck></B></Type>"),
              NUtils::NXmlStatus::Ok);
    const NUtils::NXmlElement type = doc.GetRoot("Type");
    // Naming a key limits the call to that key: the same group holds a RoughChuck of 8, yet
    // mRoughChuck stays at 1.0.
    seven.ApplyDefaults(type, "ThickTrigger");
    EXPECT_DOUBLE_EQ(seven.mThickTrigger.GetValue(), 4.5);
    EXPECT_DOUBLE_EQ(seven.mRoughChuck.GetValue(), 1.0);
    // Set to 1 first so that the 0 seen afterwards must have been written by the failed conversion
    // of "true", and is not just the value the material started with.
    seven.mPolish.SetValue(1);
    seven.ApplyDefaults(type, "");
    EXPECT_EQ(seven.mPolish.GetValue(), 0);  // "true" is no integer
    EXPECT_EQ(seven.mFrontSB.GetValue(), 1);
    EXPECT_FALSE(seven.mCanDelete.GetValue());  // "1" is not "true"
    EXPECT_DOUBLE_EQ(seven.mRoughChuck.GetValue(), 8.0);
    // A material without a name finds no group.
    NMaterial nameless(9, "", NMaterial::LoaderValues(), &mSetup);
    // The groups hold 9 and 4.5 for ThickTrigger. Still reading 0.0 shows that a failed lookup
    // leaves the material as it was.
    nameless.ApplyDefaults(type, "");
    EXPECT_DOUBLE_EQ(nameless.mThickTrigger.GetValue(), 0.0);
    for (NMaterial* m : {&seven, &big, &copy, &nameless}) {
        m->Unregister();
    }
}

TEST(NCycleParams, FreshRecordAndTilts) {
    NCycleParams params;
    // 55 degrees in radians. The default is available at once, while the bevel tilt itself reads 0
    // until SetMaxTilts is called.
    EXPECT_DOUBLE_EQ(params.GetMaxTiltDefault(), 0.9599310885968813);
    EXPECT_EQ(params.GetMaterial(), nullptr);
    EXPECT_EQ(params.GetMaterialParams(0), nullptr);
    EXPECT_EQ(params.GetMaterialParams(1), nullptr);
    EXPECT_DOUBLE_EQ(params.GetMaxTiltBevel(), 0.0);
    // Takes degrees in the order bevel, rimless, shelf, and the getters answer in radians: 40
    // degrees reads as 40 * pi / 180 = 0.698.
    params.SetMaxTilts(55, 40, 30);
    EXPECT_DOUBLE_EQ(params.GetMaxTiltBevel(), 0.9599310885968813);
    EXPECT_DOUBLE_EQ(params.GetMaxTiltRimless(), 0.6981317007977318);
    EXPECT_DOUBLE_EQ(params.GetMaxTiltShelf(), 0.5235987755982988);
    params.SetShapeRotation(90.0F);
    EXPECT_DOUBLE_EQ(params.GetShapeRotation(), std::numbers::pi / 2);
}

class NMaterialParamBuilderTest : public MaterialsTest {};

// Position 1 is not set here because the catalogue starts with cutter 14 in it. With the tools
// placed below, positions 2, 3, 4, 5 and 7 are occupied as well, and 6 and 8 stay empty.
TEST_F(NMaterialParamBuilderTest, OneRecordPerPositionFromTheMaterialsSettings) {
    NListOfTools& tools = Build();
    NMaterial* material = AddMaterial(1, "CR-39", 11);
    tools.GetTool(8)->mPosition.SetValue(2);   // polish wheel
    tools.GetTool(30)->mPosition.SetValue(3);  // groover
    tools.GetTool(4)->mPosition.SetValue(4);   // drill-mill
    // A drill (type 7) has "Drilling" settings only.
    tools.AddTool(std::make_unique<NDrillTool>(50, NToolType::Drill, 1, "Drill", "_2.0mm", "", "",
                                               5, 2, 10, 7.95, 1000, 0, 0));
    // Tool 50 joins the list after material 1 was added, so the material's settings for it are
    // created by this separate call.
    Materials().CreateToolSettings(1, *tools.GetTool(50));
    tools.GetTool(33)->mPosition.SetValue(7);  // mill

    auto* finish = Settings<NEdgingMaterialSettings>(1, "Cutter20mm", "Bevel", 6);
    // 9 is above the limit of 6.0 passed to BuildMaterialParams, while the roughing rate of 4 is
    // below it. The cutter's record therefore gives 6.0 for finishing and leaves 4.0 alone.
    finish->mFeedRate.SetValue(9);
    finish->mRoughDifferential.SetValue(1.5);
    auto* rough = Settings<NEdgingMaterialSettings>(1, "Cutter20mm", "Bevel", 5);
    rough->mFeedRate.SetValue(4);
    rough->mSpiralType.SetValue(2);
    Settings<NEdgingMaterialSettings>(1, "Cutter20mm", "Bevel", 7)->mFeedRate.SetValue(6);
    Settings<NPolishingMaterialSettings>(1, "Polish20mm", "SB.F", 10)->mFeedRate.SetValue(9);
    auto* grooving = Settings<NEdgingMaterialSettings>(1, "Groove", "_8.0mm", 4);
    grooving->mFeed.SetValue(0.2);
    grooving->mWideningFeed.SetValue(0.1);
    Settings<NDrillMillMaterialSettings>(1, "Drill-Mill", "_1.0mm", 3)->mWideFeed.SetValue(250);
    Settings<NEdgingMaterialSettings>(1, "Mill", "_1-8in_2Flute", 5)->mCarvingFragments.SetValue(4);

    NCycleParams params;
    params.BuildMaterialParams(material, &tools, 6.0);
    EXPECT_EQ(params.GetMaterial(), material);

    auto* cutter = dynamic_cast<NCutterMaterialParams*>(params.GetMaterialParams(1));
    ASSERT_NE(cutter, nullptr);
    EXPECT_DOUBLE_EQ(cutter->GetFinishFeedRate(), 6.0);
    EXPECT_DOUBLE_EQ(cutter->GetRoughFeedRate(), 4.0);
    EXPECT_DOUBLE_EQ(cutter->GetShelfFeedRate(), 6.0);
    EXPECT_EQ(cutter->GetRoughSpiralType(), 2);
    EXPECT_DOUBLE_EQ(cutter->GetFinishRoughDifferential(), 1.5);
    EXPECT_DOUBLE_EQ(cutter->GetRoughMotorRPM(), 5.0);  // stored 0, below its limits

    auto* polish = dynamic_cast<NPolishMaterialParams*>(params.GetMaterialParams(2));
    ASSERT_NE(polish, nullptr);
    // The stored 9 comes through whole: the limit of 6.0 that cut the cutter's finishing rate is
    // not applied to this feed.
    EXPECT_DOUBLE_EQ(polish->GetSafetyBevelFeedRate(), 9.0);

    auto* groove = dynamic_cast<NGrooveMaterialParams*>(params.GetMaterialParams(3));
    ASSERT_NE(groove, nullptr);
    EXPECT_DOUBLE_EQ(groove->GetFinishFeed(), 0.2);
    EXPECT_DOUBLE_EQ(groove->GetGrooveWideningFeed(), 0.1);
    // A record also answers getters for values its kind does not hold, with 0 for feeds and true
    // for the spiral directions. A caller can ask any record without a cast, but must not take
    // such a 0 for a real feed.
    EXPECT_DOUBLE_EQ(groove->GetRoughFeed(), 0.0);
    EXPECT_DOUBLE_EQ(groove->GetShelfFeed(), 0.0);
    EXPECT_DOUBLE_EQ(groove->GetDrillMillPlungeFeed(), 0.0);
    EXPECT_TRUE(groove->GetRoughSpiralClockwise());
    EXPECT_TRUE(groove->GetWetPolishSpiralClockwise());

    auto* drillMill = dynamic_cast<NDrillMaterialParams*>(params.GetMaterialParams(4));
    ASSERT_NE(drillMill, nullptr);
    EXPECT_DOUBLE_EQ(drillMill->GetDrillMillWideFeed(), 2.5);

    // The drill has no drilling-and-milling settings to read: no record, and no crash.
    EXPECT_EQ(params.GetMaterialParams(5), nullptr);
    EXPECT_EQ(params.GetMaterialParams(6), nullptr);  // empty holder

    NCycleParams limited;
    EXPECT_EQ(limited.GetMaxFeedRate(), NCycleParams::kDefaultMaxFeedRate);
    // Building without a material and tools must not fail, and the limit is still taken over,
    // replacing the default.
    limited.BuildMaterialParams(nullptr, nullptr, 4.5);
    EXPECT_EQ(limited.GetMaxFeedRate(), 4.5) << "the limit the records were built with is kept";

    auto* mill = dynamic_cast<NMillMaterialParams*>(params.GetMaterialParams(7));
    ASSERT_NE(mill, nullptr);
    EXPECT_EQ(mill->GetRoughCarvingFragments(), 4);
    // 10.0 is the start value of a mill's mFeed, as seen above. It exceeds the limit of 6.0 and is
    // not reduced, so the limit does not cover this feed.
    EXPECT_DOUBLE_EQ(mill->GetRoughFeed(), 10.0);
    EXPECT_EQ(params.GetMaterialParams(8), nullptr);
}

// A cycle keeps a copy of the record: every position's record of the same kind and values, its
// own object (the screen may refill or drop its record while the cycle runs), the gaps kept.
TEST_F(NMaterialParamBuilderTest, ACopyHoldsItsOwnRecordsOfTheSameKinds) {
    NListOfTools& tools = Build();
    NMaterial* material = AddMaterial(1, "CR-39", 11);
    tools.GetTool(8)->mPosition.SetValue(2);   // polish wheel
    tools.GetTool(33)->mPosition.SetValue(7);  // mill
    Settings<NEdgingMaterialSettings>(1, "Cutter20mm", "Bevel", 5)->mFeedRate.SetValue(4);
    Settings<NPolishingMaterialSettings>(1, "Polish20mm", "SB.F", 10)->mFeedRate.SetValue(9);
    Settings<NEdgingMaterialSettings>(1, "Mill", "_1-8in_2Flute", 5)->mCarvingFragments.SetValue(4);
    // Held by pointer so that the original can be destroyed before the copy is read at the end.
    auto original = std::make_unique<NCycleParams>();
    original->BuildMaterialParams(material, &tools, 6.0);
    original->SetMaxTilts(50, 40, 30);
    original->mJobFile = "job.xml";

    const NCycleParams copy = *original;
    // Covers the unused position 0, the occupied 1, 2 and 7, and the gaps between and after them.
    for (int32_t position = 0; position <= 8; ++position) {
        const NMaterialParams* mine = copy.GetMaterialParams(position);
        const NMaterialParams* theirs = original->GetMaterialParams(position);
        ASSERT_EQ(mine == nullptr, theirs == nullptr) << position;
        if (mine != nullptr) {
            EXPECT_NE(mine, theirs) << position;
            // typeid of the dereferenced pointers compares the real classes. A copy made through
            // the base class would lose the cutter, polish or mill part and fail here.
            EXPECT_EQ(typeid(*mine), typeid(*theirs)) << position;
        }
    }
    // The records are duplicated, but the material is not: both objects point to the same one,
    // which must outlive them.
    EXPECT_EQ(copy.GetMaterial(), material);
    EXPECT_DOUBLE_EQ(copy.GetMaxTiltBevel(), original->GetMaxTiltBevel());
    EXPECT_EQ(copy.mJobFile, "job.xml");
    // With the original gone, a copy that shared its records would now read freed memory. The
    // values below must come from the copy's own.
    original.reset();
    EXPECT_DOUBLE_EQ(copy.GetMaterialParams(1)->GetRoughFeedRate(), 4.0);
    EXPECT_DOUBLE_EQ(copy.GetMaterialParams(2)->GetSafetyBevelFeedRate(), 9.0);
    EXPECT_EQ(copy.GetMaterialParams(7)->GetRoughCarvingFragments(), 4);
}

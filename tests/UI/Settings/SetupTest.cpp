/*
 * Runs NSetup against ini files in a test folder and checks both sides of it: the fields in memory
 * and the text written back. Most tests write a small ini, call Load or LoadAndNormalize on the
 * fixture's mSetup, then compare fields or reread the file with Ini(). Load alone is enough where
 * only the fields matter; LoadAndNormalize is used where the corrected file is examined too. The
 * later tests fill the tool arrays, the tool catalogue or the material list directly and ask
 * mSetup questions about them.
 */
#include "UI/Settings/Setup.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>

#include "Misc/IntlIniFile.h"
#include "SetupFixture.h"
#include "UI/Settings/AccessCodes.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"

namespace {

// The number of "key=" lines in a section of an ini text.
int KeyCount(const std::string& text, const std::string& section) {
    // The newline after the bracket is part of the match. A missing section gives -1, so it can't
    // be mistaken for a section without keys, which gives 0.
    const size_t start = text.find("[" + section + "]\n");
    if (start == std::string::npos) {
        return -1;
    }
    const size_t end = text.find("\n[", start + 1);
    const std::string body = text.substr(start, end == std::string::npos ? end : end - start);
    int count = 0;
    // Starting at the first newline skips the header. A line counts when its "=" comes before the
    // next newline; on a last line without a newline the right side is npos, so it still counts.
    // In "[A]\nx=1\ny=2" the newlines are at 3 and 7 and the "=" at 5 and 9, which gives 2.
    for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1)) {
        if (body.find('=', at) < body.find('\n', at + 1)) {
            ++count;
        }
    }
    return count;
}

TEST_F(SetupTest, FirstStartWritesTheWholeFileAsTheGoldenOne) {
    mSetup.LoadAndNormalize();
    std::string text = Ini();
    EXPECT_EQ(KeyCount(text, "Setup"), 125) << "124 keys and UIVersion";
    EXPECT_EQ(KeyCount(text, "Timer"), 24);
    for (int g = 1; g <= 4; ++g) {
        EXPECT_EQ(KeyCount(text, "Frame" + std::to_string(g)), 5);
    }
    // The default password is kept only as a salted hash.
    const std::regex hash("DefaultPassword=(pbkdf2-sha256\\$[^\\n]+)\\n");
    std::smatch match;
    // An ASSERT, because match[1] is read next and is of no use without a match.
    ASSERT_TRUE(std::regex_search(text, match, hash)) << text;
    EXPECT_TRUE(NAccessCodes::VerifyPassword(match[1].str(), "640158"));
    EXPECT_EQ(text.find("640158"), std::string::npos) << "no password in clear";
    // The salt makes the hash differ from run to run, so a fixed mark takes its place before the
    // comparison. The pattern swallows the newline, hence the one in the replacement.
    text = std::regex_replace(text, hash, "DefaultPassword=<hash>\n");
    EXPECT_EQ(text, testsupport::ReadFile(std::string(TARVO_FIXTURES_DIR) +
                                          "/ui/optoparams-first-start.ini"));
}

TEST_F(SetupTest, LoadFixesUpTheValuesThatMustNotStay) {
    WriteIni(
        "[Setup]\n"
        "MaxFeedRate=6\n"
        "AutoBevelMethod=3\n"
        "PreviousJobsFolder=D:\\jobs\n"
        "CycleOrder=5\n"
        "ChangeProbeTipsX=210\n"
        "ChangeProbeTipsY=190\n"
        "ChangeProbeTipsZ=0\n"
        "ChangeProbeTipsLowerProbe=1\n"
        "CycleTotalCount=0\n"
        "VacuumCount=12.7\n"
        "VacuumTotalCount=40\n");
    mSetup.LoadAndNormalize();
    // The zero total takes the 40 of VacuumTotalCount, not the 12.7 of VacuumCount, and the probe
    // position moves from 210 to 300 because Y, Z and the lower probe match as well.
    EXPECT_EQ(mSetup.MaxFeedRate, 15.0f);
    EXPECT_EQ(mSetup.AutoBevelMethod, 7);
    EXPECT_STREQ(mSetup.PreviousJobsFolder, "./previousjobs");
    EXPECT_EQ(mSetup.CycleOrder, 0);
    EXPECT_EQ(mSetup.ChangeProbeTipsX, 300.0f);
    EXPECT_EQ(mSetup.CycleTotalCount, 40);
    // Reading the file again shows that the corrections were also stored, not just held in memory.
    const std::string text = Ini();
    for (const char* line :
         {"MaxFeedRate=15\n", "AutoBevelMethod=7\n", "PreviousJobsFolder=./previousjobs\n",
          "CycleOrder=0\n", "ChangeProbeTipsX=300\n", "CycleTotalCount=40\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST_F(SetupTest, ProbeTipPositionMovesOnlyFromTheOldPositionWithTheLowerProbe) {
    struct Case {
        const char* lines;
        float x;
    };
    const Case cases[] = {
        {"ChangeProbeTipsLowerProbe=0\n", 210.0f},
        {"ChangeProbeTipsZ=1\n", 210.0f},
        {"CycleOrder=2\n", 300.0f},
    };
    // No case sets X, so 210 is the default. The last case reaches 300 only if Load starts again
    // from defaults: the lower probe 0 and the Z of 1 from the earlier cases must be gone.
    for (const Case& c : cases) {
        WriteIni(std::string("[Setup]\n") + c.lines);
        mSetup.Load();
        EXPECT_EQ(mSetup.ChangeProbeTipsX, c.x) << c.lines;
    }
    EXPECT_EQ(mSetup.CycleOrder, 2);
}

TEST_F(SetupTest, CycleTotalIsRecountedFromTheOlderCutterGroups) {
    WriteIni(
        "[Setup]\nCycleTotalCount=0\nVacuumCount=3\n"
        "[Tool1]\nToolType=9\n[Tool1Material2]\nTotalCount=25\n[Tool1Material9]\nTotalCount=5\n"
        "[Tool2]\nToolType=3\n[Tool2Material1]\nTotalCount=100\n"
        "[Tool4]\nToolType=12\n[Tool4Material1]\nTotalCount=1000\n");
    mSetup.Load();
    // 30 is 25 + 5 from the two material sections of tool 1, which has type 9. The 100 of tool 2,
    // of type 3, stays out of the sum.
    EXPECT_EQ(mSetup.CycleTotalCount, 30) << "tool 3 is missing, so tool 4 is not counted";
}

TEST_F(SetupTest, RealsReadWithEitherDecimalPointAndAreSavedWidened) {
    for (const char* stored : {"20,45", "20.45", "20 , 45"}) {
        WriteIni(std::string("[Setup]\nXBias=") + stored + "\n");
        mSetup.LoadAndNormalize();
        EXPECT_EQ(mSetup.XBias, 20.45f) << stored;
        // The float nearest to 20.45 is written as a double with 15 significant digits, so its
        // rounding error shows in the file.
        EXPECT_NE(Ini().find("XBias=20.4500007629395\n"), std::string::npos);
    }
}

TEST_F(SetupTest, MalformedRealStopsTheLoadNamingTheKey) {
    WriteIni("[Setup]\nYBias=1,234.5\n");
    // FAIL leaves the test at once, so the handler below runs just for a TIniConvertError;
    // GoogleTest reports an exception of another type as a failure.
    try {
        mSetup.Load();
        FAIL() << "a malformed real must stop the load";
    } catch (const TIniConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("YBias"), std::string::npos) << e.what();
    }
}

TEST_F(SetupTest, KeysAndSectionsTheProgramDoesNotKnowStayInTheirPlaces) {
    WriteIni(
        "[Setup]\n"
        "Version=3\n"
        "SerialNumber=SN-1234\n"
        "MyOwnKey=kept\n"
        "\n"
        "[Versions]\n"
        "Tarvo=4.10\n");
    mSetup.LoadAndNormalize();
    // A second write over the already completed file must not move or repeat anything.
    mSetup.Save();
    const std::string text = Ini();
    // With position 0, rfind can match only at the start of the text, so this is a "starts with"
    // check. Added keys must follow the unknown ones.
    EXPECT_EQ(text.rfind("[Setup]\nVersion=3\nSerialNumber=SN-1234\nMyOwnKey=kept\n"
                         "SoftwareVersion=V1.00\n",
                         0),
              0u)
        << text;
    const size_t versions = text.find("\n[Versions]\nTarvo=4.10\n\n[Timer]\n");
    EXPECT_NE(versions, std::string::npos) << text;
    // The keys added to Setup must land inside it, before the next section. A missing UIVersion
    // gives npos, which fails here too.
    EXPECT_LT(text.find("UIVersion=4.02\n"), versions);
}

TEST_F(SetupTest, OverlongTextsAreCutToTheirField) {
    WriteIni(
        "[Setup]\n"
        "RemoteIPAddress=192.168.100.200.300\n"
        "JobsFolder=C:\\Lab\\Jobs\n"
        "[Frame1]\n"
        "Name=PlasticFrames\n"
        "[Frame2]\n"
        "Name=M\xc3\xa9tal-Fein\xc3\xa9\n");
    mSetup.Load();
    // The address keeps 15 characters and the frame name below keeps 11.
    EXPECT_STREQ(mSetup.RemoteIPAddress, "192.168.100.200");
    EXPECT_STREQ(mSetup.Frame[0].Name, "PlasticFram");
    // Eleven bytes would end inside the last "é": the cut goes before it.
    EXPECT_STREQ(mSetup.Frame[1].Name, "M\xc3\xa9tal-Fein");
    EXPECT_STREQ(mSetup.JobsFolder, "C:/Lab/Jobs") << "stored paths read \\ as /";
}

TEST_F(SetupTest, VersionFileGivesItsFirstTokenCutToItsField) {
    mSetup.Load();
    EXPECT_STREQ(mSetup.MachineSoftwareVersion, "V0.00");
    EXPECT_EQ(mSetup.UserInterfaceVersion, "= V4.02");
    testsupport::WriteFile(mDir / "setup/CorvanVer.dat", "V4.10 build 7\r\n");
    mSetup.Load();
    // Reading stops at the first blank, so "build 7" and the line end are dropped.
    EXPECT_STREQ(mSetup.MachineSoftwareVersion, "V4.10");
    testsupport::WriteFile(mDir / "setup/CorvanVer.dat", std::string(300, 'V'));
    mSetup.Load();
    EXPECT_EQ(std::string(mSetup.MachineSoftwareVersion), std::string(128, 'V'));
}

TEST_F(SetupTest, PasswordsWrittenByHandAreKeptOnlyAsHashes) {
    // The leading zeros of the second password would be lost if it were read as a number.
    WriteIni("[Setup]\nPassword=123456\n[AccessLock]\nDefaultPassword=000111\n");
    mSetup.LoadAndNormalize();
    EXPECT_TRUE(NAccessCodes::VerifyPassword(mSetup.Password, "123456"));
    EXPECT_TRUE(NAccessCodes::VerifyPassword(mSetup.DefaultPassword, "000111"));
    const std::string text = Ini();
    EXPECT_EQ(text.find("123456"), std::string::npos);
    EXPECT_EQ(text.find("000111"), std::string::npos);
    // A copy, since Load refills the field. Hashing the stored hash again would change the text
    // and fail the comparison.
    const std::string stored = mSetup.Password;
    mSetup.Load();
    EXPECT_EQ(stored, mSetup.Password) << "a hash is kept as it is";
}

TEST_F(SetupTest, ServiceValuesComeFromTheSettingsOrTheBuiltInOnes) {
    mSetup.Load();
    // Taken before the field is changed, as the reference for the fallback below: "001234" has 0
    // twice and lacks 5.
    const NAccessCodes::NServiceValues builtIn = mSetup.ServiceValues();
    NSetup::CopyText(mSetup.ServicePermutation, sizeof mSetup.ServicePermutation, "012345");
    EXPECT_EQ(mSetup.ServiceValues().permutation, (std::array<int, 6>{0, 1, 2, 3, 4, 5}));
    NSetup::CopyText(mSetup.ServicePermutation, sizeof mSetup.ServicePermutation, "001234");
    EXPECT_EQ(mSetup.ServiceValues().permutation, builtIn.permutation)
        << "a permutation that names a position twice is not usable";
}

TEST_F(SetupTest, FileThatCannotBeOpenedKeepsDefaultsAndIsNeverOverwritten) {
    WriteIni("[Setup]\nLanguage=2\n");
    TIntlIniFile::InjectLockedOpens(TIntlIniFile::kAttempts);
    NUtils::NClock::SetSpeed(50.0);
    mSetup.Load();
    EXPECT_EQ(mSetup.Language, 0);
    // Armed a second time so that the save meets locked opens as well, not only the load.
    TIntlIniFile::InjectLockedOpens(TIntlIniFile::kAttempts);
    EXPECT_FALSE(mSetup.Save());
    EXPECT_EQ(Ini(), "[Setup]\nLanguage=2\n");
}

// --- Tool positions --------------------------------------------------------------------------

struct PositionCase {
    const char* name;
    std::array<std::pair<int32_t, int32_t>, 7> table;  // kind, profile at positions 1-7
};

TEST_F(SetupTest, ToolPositionQueriesAnswerTheLowestMatchingPosition) {
    // Array index p stands for position p + 1: the first pair is position 1.
    auto fill = [this](const std::array<std::pair<int32_t, int32_t>, 7>& table) {
        for (int p = 0; p < 7; ++p) {
            mSetup.ToolTypes[p] = table[p].first;
            mSetup.ToolProfiles[p] = table[p].second;
        }
    };
    fill({{{0, 0}, {9, 3}, {8, 2}, {0, 0}, {9, 1}, {8, 5}, {5, 0}}});
    // Position 5, with profile 1, is preferred to position 2, which has type 9 as well but profile
    // 3.
    EXPECT_EQ(mSetup.FindCutterPosition(), 5);
    EXPECT_TRUE(mSetup.IsToolType9At(2));
    EXPECT_FALSE(mSetup.IsToolType9At(8));
    EXPECT_EQ(mSetup.FindToolType9Profile(3), 2);
    EXPECT_EQ(mSetup.FindToolType9Profile(4), -1);
    EXPECT_FALSE(mSetup.HasToolType9Profile(4));
    EXPECT_FALSE(mSetup.HasToolType3or12or13());
    EXPECT_EQ(mSetup.GetToolProfile(6), 5);
    // Positions outside 1 to 7 give this fixed number, whereas a failed profile search gives -1
    // and a failed cutter search 0.
    EXPECT_EQ(mSetup.GetToolProfile(0), 1515870810);
    EXPECT_EQ(mSetup.GetToolProfile(8), 1515870810);

    fill({{{0, 0}, {9, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {12, 1}}});
    EXPECT_EQ(mSetup.FindCutterPosition(), 2);
    EXPECT_EQ(mSetup.FindToolType12(), 7);
    EXPECT_TRUE(mSetup.HasToolType3or12or13());
    fill({{{9, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {5, 2}}});
    EXPECT_EQ(mSetup.FindCutterPosition(), 0) << "a cutter of profile 0 is none";
    EXPECT_TRUE(NSetup::IsPolishProfile(3, 4));
    EXPECT_FALSE(NSetup::IsPolishProfile(3, 3));
}

TEST_F(SetupTest, ToolPositionsAreWrittenIntoTheCatalogue) {
    NListOfTools& tools = Tools();
    mSetup.ToolTypes[2] = 9;
    mSetup.ToolProfiles[2] = 2;
    // Must follow the array changes: index 2 with type 9 and profile 2 puts tool 15 at position 3.
    mSetup.ApplyToolPositions();
    EXPECT_EQ(tools.GetTool(15)->GetPosition(), 3);
    EXPECT_EQ(tools.GetTool(14)->GetPosition(), -1) << "every other tool is taken out";
    EXPECT_EQ(mSetup.GetToolIdAtPosition(3), 15);
    EXPECT_EQ(mSetup.GetToolIdAtPosition(1), -1);
    EXPECT_TRUE(NSetup::IsBevelProfileTool(*tools.GetTool(14)));
    EXPECT_FALSE(NSetup::IsBevelProfileTool(*tools.GetTool(15)));
}

TEST_F(SetupTest, MaterialAndFrameDefaultsAskForPolishAndSafetyBevels) {
    NListOfMaterials& materials = Materials();
    NMaterial* m = materials.AddMaterial(
        std::make_unique<NMaterial>(1, "CR39", NMaterial::LoaderValues(), &mSetupSystem));
    m->mARPolish.SetValue(1);
    m->mThickBackSB.SetValue(1);
    mSetup.Frame[2].FrontSafetyBevel = 1;
    EXPECT_TRUE(mSetup.WantsPolish(0, 0, true, true)) << "coated wins over thick";
    EXPECT_FALSE(mSetup.WantsPolish(0, 0, false, true));
    EXPECT_TRUE(mSetup.WantsBackSafetyBevel(0, 0, false, true));
    // The coated case reads its own setting, which is not set here, and doesn't fall back to the
    // thick one.
    EXPECT_FALSE(mSetup.WantsBackSafetyBevel(0, 0, true, true));
    EXPECT_TRUE(mSetup.WantsFrontSafetyBevel(5, 2, false, false)) << "the frame type asks";
    EXPECT_FALSE(mSetup.WantsFrontSafetyBevel(0, 4, false, false));
}

TEST_F(SetupTest, OnlyTheFirstActiveDryPolishSettingPerMaterialStaysActive) {
    NListOfTools& tools = Tools();
    NTool* first = tools.GetTool(8);    // polish wheel, profile 1
    NTool* second = tools.GetTool(11);  // polish wheel, profile 2
    // Position and array index must agree: position 2 goes with index 1, position 4 with index 3.
    first->mPosition.SetValue(2);
    second->mPosition.SetValue(4);
    mSetup.ToolTypes[1] = 3;
    mSetup.ToolProfiles[1] = first->GetProfile();
    mSetup.ToolTypes[3] = 3;
    mSetup.ToolProfiles[3] = second->GetProfile();
    // Looks the settings up afresh on every call, adding them if absent, so the checks after the
    // resolve see its result.
    auto dry = [&](NTool* tool) {
        return dynamic_cast<NPolishingMaterialSettings*>(
            mSetup.FindOrAddSettings(Materials(), 3, tool->mTypeName.GetValue(),
                                     tool->mProfileName.GetValue(), NSettingsType::DryPolish));
    };
    dry(first)->mPolishUse.SetValue(1);
    dry(second)->mPolishUse.SetValue(1);
    mSetup.ResolveDryPolishActive();
    EXPECT_EQ(dry(first)->mPolishUse.GetValue(), 1);
    EXPECT_EQ(dry(second)->mPolishUse.GetValue(), 0);
}

TEST_F(SetupTest, CountersResetAndSave) {
    NListOfTools& tools = Tools();
    tools.GetTool(14)->mCount.SetValue(55.0);
    mSetup.Load();
    // Set after Load, which would otherwise replace it with the stored or default value.
    mSetup.VacuumCount = 9.0f;
    mSetup.ResetCounter(1);
    EXPECT_EQ(tools.GetTool(14)->mCount.GetValue(), 0.0);
    mSetup.ResetCounter(8);
    EXPECT_EQ(mSetup.VacuumCount, 0.0f);
    // The test never calls Save, so ResetCounter itself must have written the file.
    EXPECT_NE(Ini().find("VacuumCount=0\n"), std::string::npos);
}

}  // namespace

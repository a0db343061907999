/*
 * Runs TIntlIniFile on real files in a temporary folder: a test writes raw text, opens it, reads
 * or changes values through the wrapper, and compares the text on disk after UpdateFile. Changes
 * stay in the object until UpdateFile, so disk contents are checked only after that call. Locks
 * and write failures are simulated through process-wide injection counters or a real lock, and
 * their outcome is read from the recorded error codes or the log. Two tests also run
 * CorvanServer's reader on the same file, to hold both readers to the same answers.
 */
#include "Misc/IntlIniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "RecordingErrorHandler.h"
#include "server/base/vdl_IniFiles.h"
#include "src/utils/core/NClock.h"
#include "src/utils/io/NAtomicFile.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using misctest::RecordingErrorHandler;
using testsupport::ReadFile;
using testsupport::WriteFile;
using namespace std::string_literals;

namespace {

class IntlIniFileTest : public ::testing::Test {
protected:
    // The injected faults are not part of the fixture object, so a count left over from one test
    // would hit the opens or writes of the next.
    void TearDown() override {
        TIntlIniFile::InjectLockedOpens(0);
        NUtils::InjectWriteFault(NUtils::NWriteFault::None);
    }
    std::string Path() const { return mDir / "optoparams.ini"; }

    // Must stay declared above mErrors: members are initialised in declaration order, and the
    // handler's log path is built from this folder.
    testsupport::TempDir mDir;
    RecordingErrorHandler mErrors{mDir / "error.log"};
};

TEST_F(IntlIniFileTest, MissingFileAnswersDefaultsAndUpdateWritesOnlyWhatWasWritten) {
    TIntlIniFile ini(Path());
    // A missing file counts as open and empty, unlike a locked or refused one, so it can be
    // written later.
    EXPECT_TRUE(ini.IsOpen());
    EXPECT_FALSE(ini.SectionExists("Setup"));
    EXPECT_EQ(ini.ReadString("Setup", "Name", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("Setup", "Count", 7), 7);
    EXPECT_EQ(ini.ReadFloat("Setup", "Size", 2.5), 2.5);
    ini.WriteInteger("Setup", "Count", 3);
    ini.WriteString("Other", "Name", "x y");
    ASSERT_TRUE(ini.UpdateFile());
    // Name under Setup and Size were only read, so their defaults do not reach the file. The blank
    // line is put between sections, not before the first.
    EXPECT_EQ(ReadFile(Path()), "[Setup]\nCount=3\n\n[Other]\nName=x y\n");
    EXPECT_TRUE(mErrors.Reports().empty());
}

TEST_F(IntlIniFileTest, RealsReadTheSameWithCommaOrPoint) {
    struct Case {
        const char* stored;
        double expected;
    };
    // Comma and point are both decimal signs and blanks around them are dropped, so "1 , 5" gives
    // 1.5. An empty value counts as absent and gives the default 9.0.
    const Case cases[] = {{"1,5", 1.5},
                          {"1.5", 1.5},
                          {"1 , 5", 1.5},
                          {"1 . 5", 1.5},
                          {"-2,25", -2.25},
                          {"+3", 3.0},
                          {"20.4500007629395", 20.4500007629395},
                          {"1e3", 1000.0},
                          {"", 9.0 /* the default */}};
    std::string text = "[S]\n";
    // Key K<i> holds cases[i]; the reading loop below rebuilds the same names, so both loops must
    // number alike.
    for (size_t i = 0; i < std::size(cases); ++i) {
        text += "K" + std::to_string(i) + "=" + cases[i].stored + "\n";
    }
    WriteFile(Path(), text);
    TIntlIniFile ini(Path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K" + std::to_string(i), 9.0), cases[i].expected)
            << "stored as \"" << cases[i].stored << "\"";
    }
    EXPECT_EQ(ini.ReadFloat("S", "Missing", 9.0), 9.0);
}

TEST_F(IntlIniFileTest, RealThatIsNoNumberFailsWithConversionError) {
    // A shows that a comma is never taken as a thousands separator: with both signs present the
    // text is no number. C fails for its trailing letter, and D although C's own strtod would
    // accept "nan".
    WriteFile(Path(), "[S]\nA=1,234.5\nB=word\nC=1.5x\nD=nan\n");
    TIntlIniFile ini(Path());
    for (const char* key : {"A", "B", "C", "D"}) {
        // Unlike ReadInteger, which falls back to the default on malformed text, ReadFloat throws
        // and leaves the default unused.
        EXPECT_THROW(ini.ReadFloat("S", key, 0.0), TIniConvertError) << key;
    }
}

TEST_F(IntlIniFileTest, IntegersReadDecimalAndHexAndMalformedGiveTheDefault) {
    struct Case {
        const char* stored;
        int32_t expected;
    };
    // The default passed below is -1, so -1 marks a rejected text: 2147483648 is one above the
    // largest int32_t, and "0x" has no digits. The int32_t with all the bits of 0xFFFFFFFF set is
    // also -1.
    const Case cases[] = {{"0x1A", 26},
                          {"0X1a", 26},
                          {"12abc", -1},
                          {"42", 42},
                          {"-7", -7},
                          {" 8 ", 8},
                          {"", -1},
                          {"2147483648", -1},
                          {"0x", -1},
                          {"1.5", -1},
                          {"0xFFFFFFFF", -1 /* all bits */}};
    std::string text = "[S]\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        text += "K" + std::to_string(i) + "=" + cases[i].stored + "\n";
    }
    WriteFile(Path(), text);
    TIntlIniFile ini(Path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ini.ReadInteger("S", "K" + std::to_string(i), -1), cases[i].expected)
            << "stored as \"" << cases[i].stored << "\"";
    }
}

TEST_F(IntlIniFileTest, FloatsHeldAsSinglePrecisionAreWrittenWidened) {
    // Fifteen significant digits are written with trailing zeros dropped. The float nearest to
    // 0.1, widened to double, differs from 0.1 in the ninth significant digit, so the difference
    // shows in the text; 15.0 becomes plain "15".
    EXPECT_EQ(TIntlIniFile::FormatFloat(static_cast<double>(0.1f)), "0.100000001490116");
    EXPECT_EQ(TIntlIniFile::FormatFloat(static_cast<double>(20.45f)), "20.4500007629395");
    EXPECT_EQ(TIntlIniFile::FormatFloat(15.0), "15");
    EXPECT_EQ(TIntlIniFile::FormatFloat(-0.5), "-0.5");
}

TEST_F(IntlIniFileTest, WritesKeepTheLayoutAndEveryLineTheProgramDoesNotKnow) {
    WriteFile(Path(),
              "; made by hand\r\n"
              "[Setup]\r\n"
              "Version=1\r\n"
              "SerialNumber=AB12\r\n"
              "Extra = kept as is\r\n"
              "\r\n"
              "[Versions]\r\n"
              "Tarvo=4.10\r\n");
    TIntlIniFile ini(Path());
    // Section and key match without regard to case, and blanks around the value are trimmed on
    // reading, while the stored line keeps its own spacing.
    EXPECT_EQ(ini.ReadString("setup", "EXTRA", ""), "kept as is");
    // The existing line is changed in place and keeps the file's spelling "Version", not the
    // caller's "version".
    ini.WriteInteger("SETUP", "version", 2);
    // A new key goes after the section's last key and before the blank line that separates it from
    // [Versions]; a new section goes to the end.
    ini.WriteString("Setup", "NewKey", "n");
    ini.WriteString("Frame1", "Name", "Plastic");
    ASSERT_TRUE(ini.UpdateFile());
    // Every CRLF of the input comes back as a plain LF, including on lines that were not changed.
    EXPECT_EQ(ReadFile(Path()),
              "; made by hand\n"
              "[Setup]\n"
              "Version=2\n"
              "SerialNumber=AB12\n"
              "Extra = kept as is\n"
              "NewKey=n\n"
              "\n"
              "[Versions]\n"
              "Tarvo=4.10\n"
              "\n"
              "[Frame1]\n"
              "Name=Plastic\n");
}

TEST_F(IntlIniFileTest, EraseSectionRemovesItWithAllItsKeys) {
    WriteFile(Path(), "[A]\nx=1\n[Tool3]\ny=2\nz=3\n[B]\nw=4\n");
    TIntlIniFile ini(Path());
    EXPECT_TRUE(ini.SectionExists("tool3"));
    ini.EraseSection("TOOL3");
    // The section is gone for readers of this object at once, before UpdateFile has touched the
    // disk.
    EXPECT_FALSE(ini.SectionExists("Tool3"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFile(Path()), "[A]\nx=1\n[B]\nw=4\n");
}

TEST_F(IntlIniFileTest, BrieflyLockedFileOpensWithoutReport) {
    WriteFile(Path(), "[S]\nK=5\n");
    NUtils::NClock::SetSpeed(50.0);
    // Set before the object exists because the constructor does the opening. With one failure
    // fewer than kAttempts, the last attempt succeeds.
    TIntlIniFile::InjectLockedOpens(TIntlIniFile::kAttempts - 1);
    TIntlIniFile ini(Path());
    EXPECT_TRUE(ini.IsOpen());
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 5);
    EXPECT_TRUE(mErrors.Reports().empty());
}

TEST_F(IntlIniFileTest, FileLockedThroughEveryAttemptReports1005AndAnswersDefaults) {
    WriteFile(Path(), "[S]\nK=5\n");
    NUtils::NClock::SetSpeed(50.0);
    // Another process holds the file exclusively for as long as the wrapper tries.
    const int holder = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, not to the process, so this descriptor
    // blocks the wrapper's own open just as another process would.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    TIntlIniFile ini(Path());
    ::close(holder);
    EXPECT_FALSE(ini.IsOpen());
    // All the failed attempts together give one report, not one each.
    ASSERT_EQ(mErrors.Reports().size(), 1u);
    EXPECT_EQ(mErrors.Reports()[0].code, 1005);
    EXPECT_EQ(mErrors.Reports()[0].file, "Misc/IntlIniFile");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 0);
    ini.WriteInteger("S", "K", 9);
    // The lock is already released here, yet the update still fails: the object never loaded K=5,
    // and what it holds is not the file's content.
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(ReadFile(Path()), "[S]\nK=5\n") << "a file that could not be read is never replaced";
}

TEST_F(IntlIniFileTest, FolderInPlaceOfTheFileReports1005) {
    NUtils::NClock::SetSpeed(50.0);
    std::filesystem::create_directory(Path());
    TIntlIniFile ini(Path());
    EXPECT_FALSE(ini.IsOpen());
    EXPECT_EQ(mErrors.Codes(), std::vector<int32_t>{1005});
}

TEST_F(IntlIniFileTest, WriteFailuresAreRetriedThenReported1006KeepingTheOldFile) {
    WriteFile(Path(), "[S]\nK=5\n");
    NUtils::NClock::SetSpeed(50.0);
    {
        TIntlIniFile ini(Path());
        ini.WriteInteger("S", "K", 6);
        // The fault is used up one attempt before the limit, so the final try writes the file and
        // nothing is reported.
        NUtils::InjectWriteFault(NUtils::NWriteFault::FailCreate, TIntlIniFile::kAttempts - 1);
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_EQ(ReadFile(Path()), "[S]\nK=6\n");
        EXPECT_TRUE(mErrors.Reports().empty());
    }
    TIntlIniFile ini(Path());
    ini.WriteInteger("S", "K", 7);
    // Now every attempt fails. The second object had read K=6, and that is what must remain on
    // disk, with a single 1006 for the whole series.
    NUtils::InjectWriteFault(NUtils::NWriteFault::FailWrite, TIntlIniFile::kAttempts);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(mErrors.Codes(), std::vector<int32_t>{1006});
    EXPECT_EQ(ReadFile(Path()), "[S]\nK=6\n");
}

// Files as technicians and editors leave them: the program's reader and CorvanServer's read the
// same value of every key.
TEST_F(IntlIniFileTest, ThisReaderAndTheServersReadTheSameValueOfEveryKey) {
    // The UTF-8 byte order mark, which some editors put at the start of a file.
    const std::string sig = "\xEF\xBB\xBF";
    // The texts vary signatures, line ends (CRLF, lone CR, LF CR), repeated sections, unclosed
    // headers, comments, and lines before any header or without a key.
    const std::string files[] = {
        sig + "[BR]\r\nControlIP=10.0.0.5\r\nMode=2\r\n",
        sig + sig + "[BR]\nControlIP=10.0.0.5\nMode=2\n",
        "[BR]\rControlIP=10.0.0.5\rMode=2\r\r[Tarvo]\rAllowPowerOff=1\r",
        "[BR]\r\nControlIP=10.0.0.5\n\r[Tarvo]\r\nAllowPowerOff=1",
        "[BR]\nControlIP=10.0.0.5\n[BR]\nControlIP=10.0.0.6\nMode=3\n",
        "[BR\nControlIP=10.0.0.5\n[Tarvo]\nAllowPowerOff=1 ; yes\n",
        "  [ BR ]\t\n ControlIP = 10.0.0.5 ; the PLC\n;Mode=4\n#Mode=5\nmode=6\n[a]]\nx=1\n",
        "ControlIP=before any header\n[]\nMode=7\n[BR]x\nMode=8\n[BR]\n=9\nMode\n",
        // Headers with a comment after them.
        "[BR] ; the PLC\nControlIP=10.0.0.5\n[Tarvo]#kept\nAllowPowerOff=1\n[a]];x\nx=1\n",
    };
    // Several of these exist in few of the files or none, since the readers must also agree on
    // what is absent; "(none)" tells absent from empty.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"BR", "ControlIP"}, {"BR", "Mode"},   {"br", "mode"}, {"Tarvo", "AllowPowerOff"},
        {"a]", "x"},         {"a", "x"},       {"", "Mode"},   {"BR", ";Mode"},
        {"BR", "#Mode"},     {"BR]x", "Mode"}, {"BR", ""},     {"BR", " Mode"},
    };
    for (const std::string& text : files) {
        WriteFile(Path(), text);
        const TIntlIniFile ours(Path());
        ASSERT_TRUE(ours.IsOpen()) << text;
        const Corvan::TVdlMemIniFile servers(Path());
        for (const auto& [section, key] : keys) {
            EXPECT_EQ(ours.ReadString(section, key, "(none)"),
                      servers.ReadString(section, key, "(none)"))
                << "[" << section << "] " << key << " of\n"
                << text;
        }
    }
    // The keys under a header with a comment are that section's.
    const TIntlIniFile commented(Path());
    // Path() still holds the last entry of files, the one with commented headers, so that entry
    // must stay last for these checks.
    EXPECT_EQ(commented.ReadString("BR", "ControlIP", "(none)"), "10.0.0.5");
    EXPECT_EQ(commented.ReadString("Tarvo", "AllowPowerOff", "(none)"), "1");
    // In "[a]];x" the name runs to the last bracket before the comment, which makes the section
    // "a]".
    EXPECT_EQ(commented.ReadString("a]", "x", "(none)"), "1");
}

TEST_F(IntlIniFileTest, TheFirstSectionAfterASignatureIsReadAndWrittenInPlace) {
    WriteFile(Path(), "\xEF\xBB\xBF[BR]\r\nControlIP=10.0.0.5\r\nMode=2\r\n");
    {
        TIntlIniFile ini(Path());
        EXPECT_EQ(ini.ReadString("BR", "ControlIP", ""), "10.0.0.5");
        ini.WriteInteger("BR", "Mode", 3);
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(ReadFile(Path()), "\xEF\xBB\xBF[BR]\nControlIP=10.0.0.5\nMode=3\n")
        << "the signature kept, the section not repeated";
    WriteFile(Path(), "[BR]\rControlIP=10.0.0.5\rMode=2\r");
    const TIntlIniFile cr(Path());
    EXPECT_EQ(cr.ReadString("BR", "ControlIP", ""), "10.0.0.5");
    EXPECT_EQ(cr.ReadInteger("BR", "Mode", -1), 2);
}

TEST_F(IntlIniFileTest, AFileInUtf16OrWithANulIsRefusedWithItsLineAndNeverWritten) {
    struct Case {
        // A std::string and the s suffix below keep the embedded NULs; a plain C string would end
        // at the first one.
        std::string text;
        const char* where;
    };
    const Case cases[] = {
        {"\xFF\xFE[\0B\0R\0]\0"s, ": line 1: "},
        {"[BR]\r\nMode=2\r\n\0[Tarvo]\n"s, ": line 3: "},
        {"[BR]\nControlIP=10.0\0.0.5\n"s, ": line 2: "},
        {"[BR]\nControlIP=10.0.0.5\0evil\n"s, ": line 2: "},
        {"[BR]\r\rControlIP=10.0.0.5\r\n\0"s, ": line 4: "},
    };
    for (const Case& c : cases) {
        WriteFile(Path(), c.text);
        // CorvanServer's reader refuses the file with the same words.
        try {
            const Corvan::TVdlMemIniFile servers(Path());
            ADD_FAILURE() << "CorvanServer reads ControlIP as "
                          << servers.ReadString("BR", "ControlIP", "(none)");
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(Path() + c.where, 0), 0u) << e.what();
        }
        TIntlIniFile ini(Path());
        EXPECT_FALSE(ini.IsOpen());
        // rfind with position 0 matches only at the start, so this checks the prefix and leaves
        // the rest of the message free.
        EXPECT_EQ(ini.Error().rfind(Path() + c.where, 0), 0u) << ini.Error();
        EXPECT_EQ(ini.ReadString("BR", "ControlIP", "default"), "default");
        ini.WriteString("BR", "Mode", "3");
        // The write call itself raises nothing; the refusal shows only here, and the file must
        // keep its bytes.
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(ReadFile(Path()), c.text);
    }
    EXPECT_TRUE(mErrors.Reports().empty()) << "refused, not locked";
}

TEST_F(IntlIniFileTest, AWordWhereANumberIsReadIsLoggedWithFileSectionKeyAndValue) {
    testsupport::LogFolder logs;
    WriteFile(Path(), "[Tarvo]\nAllowPowerOff=yes\nA=true\nB=1.0\nC=1\nD=\n");
    const TIntlIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("Tarvo", "AllowPowerOff", 0), 0);
    EXPECT_EQ(ini.ReadInteger("Tarvo", "A", 0), 0);
    // ReadInteger takes whole numbers only, so even "1.0" falls back to the default, and the log
    // names the default used.
    EXPECT_EQ(ini.ReadInteger("Tarvo", "B", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Tarvo", "C", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Tarvo", "D", 4), 4) << "an empty value is no word";
    const std::string log = logs.Read(NLogCategory::Sys);
    for (const char* line : {"[Tarvo] AllowPowerOff=yes is not a whole number; the "
                             "default 0 is used",
                             "[Tarvo] A=true",
                             "[Tarvo] B=1.0 is not a whole number; the "
                             "default 5 is used"}) {
        EXPECT_NE(log.find(Path() + ": " + line), std::string::npos) << line << "\n" << log;
    }
    // A valid number and an empty value must leave no line, or ordinary files would fill the log.
    EXPECT_EQ(log.find("[Tarvo] C="), std::string::npos) << log;
    EXPECT_EQ(log.find("[Tarvo] D="), std::string::npos) << log;
}

// A plain TEST without the fixture, so no RecordingErrorHandler is installed and the report has to
// go to the log.
TEST(IntlIniFileWithoutHandler, ReportBeforeTheErrorHandlerExistsIsLogged) {
    testsupport::TempDir dir;
    testsupport::LogFolder logs;
    NUtils::NClock::SetSpeed(50.0);
    // Exactly as many failures as attempts: the open fails for good and uses up the whole count,
    // which matters because no TearDown resets it here.
    TIntlIniFile::InjectLockedOpens(TIntlIniFile::kAttempts);
    TIntlIniFile ini(dir / "optoparams.ini");
    EXPECT_FALSE(ini.IsOpen());
    // The log file is read directly below, so buffered lines must be written out first.
    NLog::Instance().FlushAll();
    const std::string log = ReadFile(logs / "sys.log");
    // The match stops at the word "line" so that it does not depend on the number that follows.
    EXPECT_NE(log.find("Error 1005 reported by Misc/IntlIniFile line"), std::string::npos) << log;
}

}  // namespace

// The common data object: text lookups, error texts, languages, and lookups during a language
// change.

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/base/CommonData.h"

using namespace Corvan;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Makes the folder below the working directory and returns its path. An existing folder keeps its
// files, so each test takes a name of its own and writes its input before ResetCD.
std::string Folder(const std::string& name) {
    const std::string folder = (std::filesystem::current_path() / name).string();
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

TEST(TCD, ErrorTextsComeFromTheTextFiles) {
    const std::string folder = Folder("cd-texts");
    WriteFile(folder + "/Hostde.txt",
              "[Msg]\n5000=Five thousand\n7=Line one~line two\n8=   \n"
              "[CommonText]\n100000=common text\n410010=Request "
              "refused:%s\n[CommonAppText]\n80000=app text\n");
    ResetCD(folder, "Host");
    EXPECT_EQ(GetErrorText(5000), "Five thousand");
    // A number without an entry from 5001 to 5999 is reported as its distance from 5000, so 5999
    // gives 999. An entry goes first, as 5000 shows.
    EXPECT_EQ(GetErrorText(5001), "Internal error: 1");
    EXPECT_EQ(GetErrorText(5999), "Internal error: 999");
    EXPECT_EQ(GetErrorText(7), "Line one\r\nline two");
    EXPECT_EQ(GetErrorText(8), "8") << "a blank text gives the number";
    EXPECT_EQ(GetErrorText(9), "9");
    // These two numbers are found in different sections although both stand in Hostde.txt. A
    // missing number gives an empty text here, where GetErrorText answers with the number itself.
    EXPECT_EQ(ReadTextNr("Any", 100000), "common text");
    EXPECT_EQ(ReadTextNr("Any", 80000), "app text");
    EXPECT_EQ(ReadTextNr("Any", 79999), "");
    // The stored text has no space after its colon; the one in the result comes from the value put
    // in for %s.
    EXPECT_EQ(FormatErrorText(410010, {std::string(" Request: 5")}), "Request refused: Request: 5");
    EXPECT_EQ(FormatErrorText(9, {std::string("detail"), 10.0}), "9 detail 10.000")
        << "without a text the values still reach the reader";
}

TEST(TCD, ATextFileEntrySwitchesTheLanguage) {
    const std::string folder = Folder("cd-lang");
    WriteFile(folder + "/Host.ini", "[common]\nTextFile=Hostfr.txt\nTempUnit=[F]\n");
    WriteFile(folder + "/Hostfr.txt", "[Msg]\n1=un\n");
    WriteFile(folder + "/commonfr.txt", "[CommonText]\n100001=commun\n");
    ResetCD(folder, "Host");
    EXPECT_EQ(CD().Language(), tLanguage::lng_franzoesisch);
    EXPECT_EQ(std::filesystem::path(CD().CommonTxtFn()).filename(), "commonfr.txt");
    EXPECT_EQ(GetErrorText(1), "un");
    // Only commonfr.txt holds this number, so the language taken from the TextFile entry must have
    // selected the common file too.
    EXPECT_EQ(ReadTextNr("x", 100001), "commun");
    EXPECT_EQ(CD().TempUnit(), TTempUnit::Fahrenheit);
    // Taking over settings from the ini file does not count as a change to be saved.
    EXPECT_FALSE(CD().Modified());
    EXPECT_EQ(CD().LanguageFromFileName("Hosten.txt"), tLanguage::lng_englisch);
}

TEST(TCD, NestedOpensSaveOnlyAtTheOutermostClose) {
    const std::string folder = Folder("cd-nest");
    WriteFile(folder + "/Host.ini", "[common]\nMachineType=1\n");
    ResetCD(folder, "Host");
    // Changes the value in memory only; the file keeps 1 until an outermost close saves.
    CD().SetMaschinenTyp(5);
    CD().OpenIniFile();
    CD().OpenIniFile();
    // Two opens are pending, so this close is the inner one and its true has no effect. The outer
    // close passes false, and the file stays as it was.
    CD().CloseIniFile(true);
    CD().CloseIniFile(false);
    std::ifstream in(folder + "/Host.ini");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("MachineType=1"), std::string::npos) << "the inner save writes nothing";
    // The same nesting with the flags swapped: now the outer close saves, and the 5 set before the
    // first pair reaches the file.
    CD().OpenIniFile();
    CD().OpenIniFile();
    CD().CloseIniFile(false);
    CD().CloseIniFile(true);
    std::ifstream again(folder + "/Host.ini");
    std::string saved((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("MachineType=5"), std::string::npos);
}

TEST(IniTreeConcurrency, LookupsDuringALanguageChangeSeeOldOrNewTexts) {
    const std::string folder = Folder("cd-race");
    std::string de = "[Msg]\n";
    std::string en = "[Msg]\n";
    // Every entry of a file has the same text, so any answer other than de or en, such as the bare
    // number 1234 for a missing entry, counts as bad.
    for (int i = 0; i < 2000; ++i) {
        de += std::to_string(i) + "=de\n";
        en += std::to_string(i) + "=en\n";
    }
    WriteFile(folder + "/Hostde.txt", de);
    WriteFile(folder + "/Hosten.txt", en);
    ResetCD(folder, "Host");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string t = GetErrorText(1234);
            if (t != "de" && t != "en")
                ++bad;
        }
    });
    // The even first step goes to English, away from the German start, so each of the 20 calls
    // really changes the language.
    for (int i = 0; i < 20; ++i) {
        CD().SetLanguage(i % 2 ? tLanguage::lng_deutsch : tLanguage::lng_englisch);
    }
    // Must come before the join, since the reader loops until it sees the flag.
    stop.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0) << "a lookup never sees a half-built tree";
}

// The windows' layer shows the wait cursor while the texts are read: the indicator is busy for
// each rebuild and ends with it, and while it is busy the texts being read are not yet those
// that lookups answer from.
TEST(TCD, TheBusyIndicatorSpansEachReadOfTheTexts) {
    const std::string folder = Folder("cd-busy");
    WriteFile(folder + "/Hostde.txt", "[Msg]\n1=eins\n");
    WriteFile(folder + "/Hosten.txt", "[Msg]\n1=one\n");
    ResetCD(folder, "Host");
    std::vector<std::pair<bool, std::string>> told;
    // Set after ResetCD, so the first read is not recorded. The handler refers to a local vector
    // and has to be removed before the test ends.
    CD().SetBusyCursorHandler([&](bool busy) { told.emplace_back(busy, GetErrorText(1)); });
    CD().SetLanguage(tLanguage::lng_englisch);
    CD().SetBusyCursorHandler(nullptr);
    // Stops the test here, because front and back below need at least one entry.
    ASSERT_FALSE(told.empty());
    ASSERT_EQ(told.size() % 2, 0u) << "every busy span ends";
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].first, i % 2 == 0) << "busy, then not busy, in turn";
    }
    EXPECT_EQ(told.front().second, "eins") << "busy before the new texts are in";
    EXPECT_EQ(told.back().second, "one") << "not busy once they are";
    told.clear();
    // Again a real change, from English back to German, so the silence comes from the removed
    // handler.
    CD().SetLanguage(tLanguage::lng_deutsch);
    EXPECT_TRUE(told.empty()) << "a removed indicator is told nothing";
}

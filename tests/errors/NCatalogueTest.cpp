// The catalogue's content: its size, which codes each language covers, and the texts that are
// fixed word for word.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ErrorsTestSupport.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

using errorstest::HandlerFixture;

// Turns the language column of the fixture file into the index the handler takes: en gives 0, de
// gives 2, ko gives 7. The order of the list must match the NLanguage indexes, because the result
// goes straight into GetTitle and GetText. A code that is not listed gives -1, which the caller
// asserts against.
int LanguageId(const std::string& code) {
    static const char* const kCodes[] = {"en", "fr", "de", "it", "es", "pt", "zh", "ko"};
    for (int i = 0; i < 8; ++i) {
        if (code == kCodes[i]) {
            return i;
        }
    }
    return -1;
}

// Puts back the line breaks that a one-line fixture entry has to write as a backslash and an n.
// The four characters a, backslash, n, b come out as three. A backslash before another character,
// or at the very end of the field, is kept as it stands.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == 'n') {
            out.push_back('\n');
            // Steps onto the n, so that the loop's own increment passes it and it is not copied as
            // well.
            ++i;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Both ends are included: Range(3000, 3000) holds one code. If first is greater than last, the set
// is empty.
std::set<int32_t> Range(int32_t first, int32_t last) {
    std::set<int32_t> codes;
    for (int32_t c = first; c <= last; ++c) {
        codes.insert(c);
    }
    return codes;
}

// The codes that have a severity.
std::set<int32_t> AllCodes() {
    // Both ends of a pair count, so {1000, 1016} stands for 17 codes. Together the pairs must give
    // 437 distinct codes; a code added to the catalogue needs a place here and new totals in the
    // tests that count.
    const std::pair<int32_t, int32_t> ranges[] = {
        {1, 1},         {1000, 1016},   {3000, 3000},   {3045, 3047},   {4000, 4001},
        {4010, 4011},   {4020, 4023},   {6000, 6021},   {6100, 6105},   {6199, 6212},
        {6250, 6259},   {6300, 6311},   {6400, 6418},   {7000, 7002},   {10100, 10103},
        {10200, 10203}, {10300, 10309}, {10326, 10327}, {10400, 10413}, {10500, 10513},
        {10600, 10601}, {10700, 10710}, {10800, 10803}, {10900, 10903}, {11000, 11003},
        {11104, 11111}, {11200, 11200}, {11202, 11203}, {20000, 20036}, {29000, 29007},
        {29100, 29108}, {30000, 30005}, {31000, 31006}, {32000, 32000}, {40000, 40001},
        {40100, 40252}, {50000, 50007}, {60000, 60001}, {70000, 70003}};
    std::set<int32_t> codes;
    for (const auto& [a, b] : ranges) {
        const auto r = Range(a, b);
        codes.insert(r.begin(), r.end());
    }
    return codes;
}

// The codes that have no Korean entry.
std::set<int32_t> KoreanGaps() {
    // The 33 codes listed singly and the 64 from the ranges below make the 97 that the coverage
    // test asserts. 6418 comes in through the range 6408 to 6418, although it is missing from the
    // other translations too.
    std::set<int32_t> gaps = {1013,  1014,  1015,  1016,  3000,  3047,  4000,  4001,  6007,
                              6008,  6009,  6021,  6102,  6103,  6104,  6105,  6199,  6252,
                              6253,  7002,  10309, 10326, 10327, 10508, 10903, 11202, 11203,
                              20023, 30005, 40223, 40224, 60000, 60001};
    for (const auto& r :
         {Range(6306, 6311), Range(6408, 6418), Range(20029, 20036), Range(29000, 29007),
          Range(29100, 29108), Range(40243, 40252), Range(50000, 50007), Range(70000, 70003)}) {
        gaps.insert(r.begin(), r.end());
    }
    return gaps;
}

TEST(NCatalogue, HoldsEveryCodeWithItsSeverity) {
    HandlerFixture f;
    const std::set<int32_t> all = AllCodes();
    ASSERT_EQ(all.size(), 437u);
    // Indexed by the negated severity, so errors (-1) are counted in slot 1 and questions (-4) in
    // slot 4. Slot 0 stays unused.
    int counts[5] = {};
    for (const int32_t code : all) {
        ASSERT_TRUE(f.handler->IsKnownCode(code)) << code;
        const int32_t severity = f.handler->GetSeverity(code);
        // Has to be an ASSERT: a severity outside -4 to -1 would index past the array on the next
        // line.
        ASSERT_TRUE(severity >= -4 && severity <= -1) << code;
        ++counts[-severity];
    }
    // The four totals add up to the 437 codes: 353 + 78 + 1 + 5. Moving a code to another severity
    // changes two of them.
    EXPECT_EQ(counts[1], 353);
    EXPECT_EQ(counts[2], 78);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(counts[4], 5);
    // The negative numbers carry the severity names but are not error codes themselves. 1017,
    // 6419, 40253 and 70004 each lie one past the end of a range, so a range that grew by one
    // would show here.
    for (const int32_t code : {-4, -3, -2, -1, 0, 2, 5, 999, 1017, 6419, 40253, 70004}) {
        EXPECT_FALSE(f.handler->IsKnownCode(code)) << code;
        EXPECT_EQ(f.handler->GetSeverity(code), 0) << code;
    }
    // Titles and texts are counted separately. English has 437 * 2 + 4 severity names = 878, six
    // translations lack 6418 and have 436 * 2 + 4 = 876 each, and Korean has 340 * 2 + 4 = 684:
    // 878 + 5256 + 684 = 6818.
    EXPECT_EQ(f.handler->GetTextCount(), 6818u);
}

TEST(NCatalogue, EachLanguageCoversItsCodes) {
    HandlerFixture f;
    const std::set<int32_t> all = AllCodes();
    const std::set<int32_t> koreanGaps = KoreanGaps();
    ASSERT_EQ(koreanGaps.size(), 97u);
    for (int language = 0; language < NLanguage::kCount; ++language) {
        // The severity names are stored under -4 to -1 in every language, so GetCodes returns them
        // along with the real codes.
        std::set<int32_t> expected = {-4, -3, -2, -1};
        for (const int32_t code : all) {
            const bool missing = (language != NLanguage::kEnglish && code == 6418) ||
                                 (language == NLanguage::kKorean && koreanGaps.count(code) != 0);
            if (!missing) {
                expected.insert(code);
            }
        }
        const std::vector<int32_t> codes = f.handler->GetCodes(language);
        const std::set<int32_t> actual(codes.begin(), codes.end());
        std::vector<int32_t> absent;
        std::vector<int32_t> extra;
        // Taken in both directions, so a lacking code and a surplus one are reported apart.
        // set_difference needs sorted input, which is why the vector from GetCodes is first copied
        // into a set.
        std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                            std::back_inserter(absent));
        std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                            std::back_inserter(extra));
        EXPECT_TRUE(absent.empty()) << "language " << language << " lacks " << absent.size()
                                    << " codes, first " << (absent.empty() ? 0 : absent[0]);
        EXPECT_TRUE(extra.empty()) << "language " << language << " has " << extra.size()
                                   << " codes too many, first " << (extra.empty() ? 0 : extra[0]);
        for (const int32_t code : actual) {
            // Both kinds or neither; the severity names have a title alone.
            EXPECT_FALSE(f.handler->GetTitle(language, code).empty()) << language << "/" << code;
            EXPECT_EQ(f.handler->GetText(language, code).empty(), code < 0)
                << language << "/" << code;
        }
    }
}

// Values are filled in by position, so a translation may leave out conversions at the end but must
// not change or reorder those before. The Korean text of 6000, for instance, drops the English %d.
// An entry that is missing reads as empty text, has no conversions and passes as well.
TEST(NCatalogue, TranslationsKeepTheConversionsOfTheirEnglishText) {
    HandlerFixture f;
    for (const int32_t code : AllCodes()) {
        std::string english;
        ASSERT_TRUE(NUtils::ListConversions(f.handler->GetText(0, code), english)) << code;
        for (int language = 1; language < NLanguage::kCount; ++language) {
            std::string kinds;
            ASSERT_TRUE(NUtils::ListConversions(f.handler->GetText(language, code), kinds))
                << language << "/" << code;
            // Cutting the English list to the length of the translated one makes this a prefix
            // test. A translation with more conversions than the English text fails, because
            // substr then returns the shorter English list.
            EXPECT_EQ(kinds, english.substr(0, kinds.size())) << language << "/" << code;
            EXPECT_EQ(f.handler->GetTitle(language, code).find('%'), std::string_view::npos);
        }
    }
}

TEST(NCatalogue, HoldsTheFixedTextsWordForWord) {
    HandlerFixture f;
    std::ifstream in(std::string(TARVO_FIXTURES_DIR) + "/errors/fixed_texts.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::stringstream fields(line);
        std::string code;
        std::string language;
        std::string kind;
        std::getline(fields, code, '\t');
        std::getline(fields, language, '\t');
        std::getline(fields, kind, '\t');
        // The 3 stands for the tabs after the first three fields. Taking the rest of the line
        // whole keeps tabs inside the text. A line with fewer than three tabs makes substr throw,
        // which fails the test.
        const std::string text = line.substr(code.size() + language.size() + kind.size() + 3);
        const int id = LanguageId(language);
        ASSERT_GE(id, 0) << line;
        const std::string_view actual = kind == "title" ? f.handler->GetTitle(id, std::stoi(code))
                                                        : f.handler->GetText(id, std::stoi(code));
        EXPECT_EQ(actual, Unescape(text)) << code << " " << language << " " << kind;
        ++checked;
    }
    // Guards against a fixture file that opens but holds few or no entries, where the loop would
    // pass without checking much.
    EXPECT_GT(checked, 1400);
}

TEST(NCatalogue, SeverityNamesInEveryLanguage) {
    HandlerFixture f;
    const char* const names[8][4] = {{"Error", "Warning", "Information", "Question"},
                                     {"Erreur", "Avertissement", "Informations", "Question"},
                                     {"Fehler", "Warnung", "Informationen", "Frage"},
                                     {"Errore", "Avviso", "Informazioni", "Domanda"},
                                     {"Error", "Aviso", "Información", "Pregunta"},
                                     {"Erro", "Aviso", "Informação", "Pergunta"},
                                     {"错误", "警告", "信息", "问题"},
                                     {"오류", "경고, 수칙", "정보", "문의"}};
    for (int language = 0; language < 8; ++language) {
        for (int s = 1; s <= 4; ++s) {
            // The columns follow the severities from -1 to -4, so -s belongs to column s - 1.
            EXPECT_EQ(f.handler->GetSeverityName(language, -s), names[language][s - 1]);
            EXPECT_EQ(f.handler->GetText(language, -s), "");
        }
    }
    // A severity name falls back to English for a language outside 0 to 7, unlike GetTitle, which
    // returns an empty title for it.
    EXPECT_EQ(f.handler->GetSeverityName(9, NSeverity::kWarning), "Warning");
    EXPECT_EQ(f.handler->GetSeverityName(-1, NSeverity::kQuestion), "Question");
}

TEST(NCatalogue, AMissingLanguageCodeOrKindReadsEmpty) {
    HandlerFixture f;
    EXPECT_EQ(f.handler->GetTitle(8, 1000), "");
    EXPECT_EQ(f.handler->GetTitle(-1, 1000), "");
    EXPECT_EQ(f.handler->GetTitle(0, 5), "");
    // 3000 is one of the Korean gaps: the catalogue itself does not fall back to English, that is
    // left to the error handler.
    EXPECT_EQ(f.handler->GetText(7, 3000), "");
    EXPECT_EQ(f.handler->GetText(0, -2), "");
    // Asked again after the failed lookups: a lookup that inserted an empty entry would raise the
    // count.
    EXPECT_EQ(f.handler->GetTextCount(), 6818u);
    EXPECT_FALSE(f.handler->IsKnownCode(5));
}

// The number in a title is the PLC's own and not the catalogue code: 40102 reads 300 and 40143
// reads 1003. The wording can change within a language, as Portuguese does between 40242 and
// 40243, and 40144 has no number in French.
TEST(NCatalogue, BuildsThePlcTitlesByTheirRule) {
    HandlerFixture f;
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kGerman, 40102), "SPS-Meldung 300");
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kChinese, 40102), "PLC信息300");
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kEnglish, 40143), "PLC message 1003");
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kPortuguese, 40242), "Erro CLP 99999");
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kPortuguese, 40243), "Erro PLC 201");
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kEnglish, 40252), "PLC error 410010");
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kFrench, 40144), "Erreur PLC");
    EXPECT_EQ(f.handler->GetTitle(NLanguage::kKorean, 40135), "PLC 메시지 554");
}

}  // namespace

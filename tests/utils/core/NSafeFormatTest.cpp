/*
 * Checks the filling of printf-like texts from typed values instead of a raw argument list.
 * SafeFormat is the strict form, and SafeFormatText accepts a few more conversions for screen
 * texts. A conversion is filled only from a value of the matching kind; otherwise the result is
 * not Ok and the conversion stays in the text. ListConversions and KeepsConversionsOf look at a
 * format without filling it, the latter to compare a translation with its English text.
 */
#include "src/utils/core/NSafeFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using NUtils::SafeFormat;

namespace {

struct FormatCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of letters and
    // digits.
    const char* name;
    std::string format;
    std::vector<NReportArg> args;
    std::string expected;
};

class NSafeFormatFills : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NSafeFormatFills, EachConversionFromItsTypedValue) {
    const FormatCase& c = GetParam();
    const NUtils::NSafeFormatResult r = SafeFormat(c.format, c.args);
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, NSafeFormatFills,
    ::testing::Values(FormatCase{"Text",
                                 "Job number (%s) not found.",
                                 {std::string("123 (NOT ON FILE)")},
                                 "Job number (123 (NOT ON FILE)) not found."},
                      FormatCase{"Integer",
                                 "error has occurred [%d].",
                                 {int64_t{123456}},
                                 "error has occurred [123456]."},
                      FormatCase{"NegativeInteger", "[%d]", {int64_t{-7}}, "[-7]"},
                      FormatCase{"NoDecimals", "by %0.0f degrees", {10.6}, "by 11 degrees"},
                      FormatCase{"OneDecimal", "%0.1f mm", {0.5}, "0.5 mm"},
                      FormatCase{"TwoDecimals", "%0.2f to %0.2f", {-30.0, 30.0}, "-30.00 to 30.00"},
                      FormatCase{"ShortPrecision", "%.3f", {1.0005}, "1.000"},
                      FormatCase{"Mixed",
                                 "\n%s [%d].\n%s.",
                                 {std::string("a"), int64_t{2}, std::string("b")},
                                 "\na [2].\nb."},
                      FormatCase{"FewerConversionsThanValues",
                                 "no number shown",
                                 {int64_t{5}},
                                 "no number shown"},
                      FormatCase{"Utf8Untouched", "작업 %s", {std::string("번호")}, "작업 번호"}),
    [](const ::testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

TEST(NSafeFormat, WritesThePointWhateverTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the string setlocale returns may be overwritten by the next call to
    // it.
    const std::string saved = old != nullptr ? old : "C";
    // German and French both write a decimal comma, which would turn 12.01 into 12,01 in a
    // formatter that follows the locale. Where neither locale is installed, the current one stays
    // in force.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    }
    EXPECT_EQ(SafeFormat("%0.2f", {12.01}).text, "12.01");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NSafeFormat, RejectsAValueOfTheWrongKindAndLeavesTheConversion) {
    struct Case {
        std::string format;
        std::vector<NReportArg> args;
        std::string text;
    };
    // An integer is not converted for %0.2f, nor a number for %s. In the last case %d is filled
    // with 4, and %s stays because no value is left for it.
    const Case cases[] = {
        {"[%d]", {std::string("x")}, "[%d]"},
        {"%s!", {int64_t{1}}, "%s!"},
        {"%0.2f", {int64_t{2}}, "%0.2f"},
        {"%d and %s", {int64_t{4}}, "4 and %s"},
    };
    for (const Case& c : cases) {
        const auto r = SafeFormat(c.format, c.args);
        EXPECT_FALSE(r.Ok()) << c.format;
        EXPECT_EQ(r.text, c.text) << c.format;
    }
}

TEST(NSafeFormat, RejectsConversionsItDoesNotKnow) {
    // Width, length modifier, a lone percent sign at the end, a doubled one and a precision
    // without a digit are all refused, by the formatter and by ListConversions alike.
    for (const char* format : {"%x", "%n", "%5d", "100%", "%%", "%0.f", "%ls"}) {
        const auto r = SafeFormat(format, {int64_t{1}, std::string("s")});
        EXPECT_FALSE(r.Ok()) << format;
        std::string kinds;
        EXPECT_FALSE(NUtils::ListConversions(format, kinds)) << format;
    }
}

TEST(NSafeFormat, EscapesControlCharactersOfATextValue) {
    // Line breaks inside a value must not break the line the text goes into. Newline, return and
    // tab become a backslash and a letter, other control characters a backslash, x and two
    // upper-case hex digits, so 0x7f gives \x7F.
    const auto r = SafeFormat("(%s)", {std::string("NOT ON FILE\nRESPONSE:  OK\r\t\x01\x7f")});
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.text, "(NOT ON FILE\\nRESPONSE:  OK\\r\\t\\x01\\x7F)");
}

TEST(NSafeFormat, ListsTheConversionsOfAText) {
    std::string kinds;
    // Gives one letter per conversion and drops the precision, so %0.0f and %.2f both count as f.
    ASSERT_TRUE(NUtils::ListConversions("%0.0f a %0.0f b %0.1f %s %d %.2f", kinds));
    EXPECT_EQ(kinds, "fffsdf");
}

}  // namespace

TEST(NSafeFormat, ScreenTextsAlsoTakePaddedIntegersCharactersAndPercentSigns) {
    struct Case {
        const char* format;
        std::vector<NReportArg> args;
        const char* text;
    };
    // %02d pads to at least two characters and cuts nothing: 0 gives 00, -5 already fills the
    // width and 123 stays whole. %c takes its character as an integer code. In the last row %%
    // shrinks to % and %d becomes 2, which leaves %0.2f for the second pass.
    const Case cases[] = {
        {"Zykluszeit: %d:%02d", {int64_t{2}, int64_t{5}}, "Zykluszeit: 2:05"},
        {"%d:%02d", {int64_t{0}, int64_t{59}}, "0:59"},
        {"%02d|%02d|%02d", {int64_t{0}, int64_t{-5}, int64_t{123}}, "00|-5|123"},
        {"Feed: %d%%", {int64_t{80}}, "Feed: 80%"},
        {"%% of %s", {std::string("CR-39")}, "% of CR-39"},
        {"%c axis at %0.3f", {int64_t{'X'}, 1.5}, "X axis at 1.500"},
        // The first pass of a two-pass format leaves a conversion for the second.
        {"Current:  %%0.%df", {int64_t{2}}, "Current:  %0.2f"},
    };
    for (const Case& c : cases) {
        const auto r = NUtils::SafeFormatText(c.format, c.args);
        EXPECT_TRUE(r.Ok()) << c.format << ": " << r.error;
        EXPECT_EQ(r.text, c.text) << c.format;
    }
    // Each of these must be refused by the wider formatter too, either for the kind of its value
    // or for its format.
    for (const auto& [format, args] : std::vector<std::pair<const char*, std::vector<NReportArg>>>{
             {"%c", {int64_t{10}}},       // a control character
             {"%c", {std::string("X")}},  // a text, not a code
             {"%02d", {1.5}},             // a number, not an integer
             {"%x", {int64_t{1}}},
             {"100% sure", {}},
         }) {
        EXPECT_FALSE(NUtils::SafeFormatText(format, args).Ok()) << format;
    }
    // The strict formatter keeps refusing them.
    EXPECT_FALSE(SafeFormat("%02d", {int64_t{1}}).Ok());
}

TEST(NSafeFormat, ATranslationKeepsTheConversionsOfItsEnglishFormat) {
    struct Case {
        const char* text;
        const char* english;
        // True when the text holds the same conversions in the same order, width and precision
        // included: %d for %02d or %0.3f for %0.2f is a mismatch. If the English text has no
        // conversions or is itself no valid format, there is nothing to keep.
        bool keeps;
    };
    const Case cases[] = {
        {"Vorschub: %d%%", "Feed: %d%%", true},
        {"Vorschub: %d", "Feed: %d%%", true},  // a percent sign is no conversion
        {"%s的%%", "%% of %s", true},
        {"Zykluszeit: %d:%d", "Cycle Time: %d:%02d", false},
        {"%02d:%d", "%d:%02d", false},  // the order counts
        {"X=%0.3f mm", "X=%0.2f mm", false},
        {"Feed", "Feed: %d%%", false},
        {"Vorschub: %n", "Feed: %d%%", false},
        {"% de cycles", "% of Cycles", true},  // the English is no format
        {"Wert: %d", "Value", true},           // ...nor is this one: never formatted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NUtils::KeepsConversionsOf(c.text, c.english), c.keeps) << c.text;
    }
}

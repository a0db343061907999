#include "src/utils/core/NSafeFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using NUtils::SafeFormat;

namespace {

struct FormatCase {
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
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    }
    EXPECT_EQ(SafeFormat("%0.2f", {12.01}).text, "12.01");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NSafeFormat, RejectsAValueOfTheWrongKindAndLeavesTheConversion) {
    struct Case {
        std::string format;
        std::vector<NReportArg> args;
        std::string text;
    };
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
    for (const char* format : {"%x", "%n", "%5d", "100%", "%%", "%0.f", "%ls"}) {
        const auto r = SafeFormat(format, {int64_t{1}, std::string("s")});
        EXPECT_FALSE(r.Ok()) << format;
        std::string kinds;
        EXPECT_FALSE(NUtils::ListConversions(format, kinds)) << format;
    }
}

TEST(NSafeFormat, EscapesControlCharactersOfATextValue) {
    const auto r = SafeFormat("(%s)", {std::string("NOT ON FILE\nRESPONSE:  OK\r\t\x01\x7f")});
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.text, "(NOT ON FILE\\nRESPONSE:  OK\\r\\t\\x01\\x7F)");
}

TEST(NSafeFormat, ListsTheConversionsOfAText) {
    std::string kinds;
    ASSERT_TRUE(NUtils::ListConversions("%0.0f a %0.0f b %0.1f %s %d %.2f", kinds));
    EXPECT_EQ(kinds, "fffsdf");
}

}  // namespace

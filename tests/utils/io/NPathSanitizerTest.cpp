/*
 * Checks two ways of turning outside text into a single file name. Sanitizing changes, drops or
 * cuts what does not fit, so different inputs can end as the same name. Escaping writes unsuitable
 * bytes as percent codes instead and refuses a name that grows too long. The Try forms return no
 * value and can give a reason, while SanitizeFileName throws.
 */
#include "src/utils/io/NPathSanitizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace NUtils;

TEST(NPathSanitizer, MakesOneSafeNameOfOutsideInput) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Separators of both kinds become underscores, runs of dots shrink to one, and dots, dashes
    // and blanks are stripped from the front. So "../../etc/passwd" goes to "._._etc_passwd" and
    // then to "_._etc_passwd". The literal with \xB8 is split because a following "b" would be
    // read as part of the hex code.
    const Case cases[] = {
        {"update.xml", "update.xml"},
        {"../../etc/passwd", "_._etc_passwd"},
        {"..\\..\\boot.ini", "_._boot.ini"},
        {"/abs/path.xml", "_abs_path.xml"},
        {".hidden", "hidden"},
        {"-rf", "rf"},
        {"  - .x", "x"},
        {"name.", "name"},
        {"a..b.xml", "a.b.xml"},
        {"line\nfeed\r\t.xml", "linefeed.xml"},
        {"J\xC3\xB8"
         "b 42",
         "J\xC3\xB8"
         "b 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(SanitizeFileName(c.input), c.expected);
    }
}

TEST(NPathSanitizer, RefusesInputWithNothingUsable) {
    // Each of these is empty once control characters, dots, dashes and blanks are gone. In "\n.."
    // the dots come to the front only after the line feed is dropped.
    for (const char* input : {"", "..", ".", "...", "\x01\x02", " - ", "\n.."}) {
        SCOPED_TRACE(input);
        std::string error;
        EXPECT_FALSE(TrySanitizeFileName(input, &error).has_value());
        EXPECT_NE(error.find("nothing usable"), std::string::npos);
        EXPECT_THROW(SanitizeFileName(input), NFileNameError);
    }
}

TEST(NPathSanitizer, BoundsTheLengthKeepingTheExtensionAndWholeCharacters) {
    const std::string longName = std::string(300, 'a') + ".xml";
    const std::string cut = SanitizeFileName(longName);
    // The 304 bytes are cut in the stem, so the extension survives and still counts towards the
    // limit.
    EXPECT_EQ(cut.size(), kMaxFileNameLength);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".xml");

    // "ø" is two bytes: a cut never leaves half of it.
    std::string wide;
    for (int i = 0; i < 10; ++i)
        wide += "\xC3\xB8";
    // The limit is in bytes: two characters take 4, a third would need 6, so the result stops one
    // short of 5.
    EXPECT_EQ(SanitizeFileName(wide, 5), "\xC3\xB8\xC3\xB8");
}

// Job numbers come from the host, a barcode or the operator and end up in names such as
// "previousjobs/<number>.xml": the number is made safe on its own, then the extension added.
TEST(NPathSanitizer, JobNumbersBecomeNamesInsideTheirFolder) {
    struct Case {
        const char* number;
        const char* file;
    };
    // Only the leading dash goes, so "A-0042" keeps its own. "-42" and ".42" both end as 42.xml:
    // these names do not tell every pair of numbers apart.
    const Case cases[] = {
        {"123456", "previousjobs/123456.xml"},
        {"A-0042", "previousjobs/A-0042.xml"},
        {"J-2026/0042", "previousjobs/J-2026_0042.xml"},
        {"../../setup/machine", "previousjobs/_._setup_machine.xml"},
        {"..\\..\\x", "previousjobs/_._x.xml"},
        {"-42", "previousjobs/42.xml"},
        {".42", "previousjobs/42.xml"},
        {"0042\r\n", "previousjobs/0042.xml"},
        {" 7 ", "previousjobs/7.xml"},
        {"12345678901234567890", "previousjobs/12345678901234567890.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ("previousjobs/" + SanitizeFileName(c.number) + ".xml", c.file);
    }
    for (const char* number : {"", "..", "\x1b", " . ", "\r\n"}) {
        SCOPED_TRACE(number);
        EXPECT_THROW(SanitizeFileName(number), NFileNameError);
    }
}

TEST(NPathSanitizer, AnEscapedNameStandsForOneKeyAndStaysOneName) {
    struct Case {
        // A std::string rather than a char pointer, because one key has a zero byte in its middle.
        std::string key;
        const char* expected;
    };
    // Escaping depends on position: a dash is coded at the front, a blank at either end, and in
    // "a..b" only the second dot. The percent sign is always coded, otherwise "50%25" could stand
    // for two keys. Valid UTF-8 passes unchanged; bytes that form no valid character are coded one
    // by one.
    const Case cases[] = {
        {"4711", "4711"},
        {"JOB-1 A", "JOB-1 A"},
        {"J\xC3\xB8"
         "b",
         "J\xC3\xB8"
         "b"},
        {"../x", "%2E%2E%2Fx"},
        {"a\\b", "a%5Cb"},
        {"50%", "50%25"},
        {"-5", "%2D5"},
        {" 5 ", "%205%20"},
        {"x.", "x%2E"},
        {"a..b", "a.%2Eb"},
        {"12\t3", "12%093"},
        {std::string("A\0B", 3), "A%00B"},
        {"J\xB3", "J%B3"},                // a stray continuation byte
        {"J\xC3", "J%C3"},                // a character cut short
        {"J\xC0\xAF", "J%C0%AF"},         // an overlong '/'
        {"J\xED\xA0\x80", "J%ED%A0%80"},  // a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TryEscapeFileName(c.key), std::optional<std::string>(c.expected));
    }
    // Never cut: a name too long for the limit is refused, as is a key with nothing usable.
    std::string error;
    // Each of the ten stray bytes grows to three characters, which with the "A" makes 31, one over
    // the limit of 30.
    EXPECT_EQ(TryEscapeFileName(std::string(10, '\xB3') + "A", &error, 30), std::nullopt);
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    for (const char* key : {"", "..", " ", "\x01"})
        EXPECT_EQ(TryEscapeFileName(key), std::nullopt) << key;
}

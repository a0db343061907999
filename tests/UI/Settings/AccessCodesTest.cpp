/*
 * Checks password hashes and the six-digit challenge with its two responses. A hash is made by
 * HashPassword and matched through VerifyPassword, not by comparing strings. The responses need an
 * NServiceValues that ParseServiceValues has filled first, so one test works through a good set by
 * hand and another spoils one field of that set at a time.
 */
#include "UI/Settings/AccessCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace NAccessCodes;

TEST(AccessCodes, HashVerifiesOnlyItsOwnPasswordAndIsSaltedAfresh) {
    const std::string first = HashPassword("000000");
    const std::string second = HashPassword("000000");
    EXPECT_TRUE(IsPasswordHash(first));
    EXPECT_NE(first, second) << "each hash has its own salt";
    EXPECT_EQ(first.find("000000"), std::string::npos);
    EXPECT_TRUE(VerifyPassword(first, "000000"));
    EXPECT_TRUE(VerifyPassword(second, "000000"));
    EXPECT_FALSE(VerifyPassword(first, "000001"));
    EXPECT_FALSE(VerifyPassword(first, ""));
}

TEST(AccessCodes, MalformedStoredValuesVerifyNothing) {
    const std::string good = HashPassword("640158");
    std::string tampered = good;
    // The last character becomes '0', or '1' if it was '0' already, so the copy is sure to differ
    // from the good hash.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    // The second value is the password itself: plain text in the store must not verify, even when
    // it matches.
    for (const std::string& stored : {std::string("0"), std::string("640158"), std::string(""),
                                      tampered, good.substr(0, good.size() - 2),
                                      std::string("pbkdf2-sha256$0$00$") + std::string(64, '0'),
                                      std::string("md5$1$00$") + std::string(64, '0')}) {
        EXPECT_FALSE(VerifyPassword(stored, "640158")) << stored;
    }
    EXPECT_FALSE(IsPasswordHash("640158"));
}

TEST(AccessCodes, SixDigitsMeansExactlySixDecimalDigits) {
    EXPECT_TRUE(IsSixDigits("000000"));
    EXPECT_TRUE(IsSixDigits("640158"));
    for (const char* text : {"", "12345", "1234567", "12a456", " 12345", "12345 "}) {
        EXPECT_FALSE(IsSixDigits(text)) << "\"" << text << "\"";
    }
}

TEST(AccessCodes, ChallengesAreSixDigitsAndChange) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string challenge = MakeChallenge();
        EXPECT_TRUE(IsSixDigits(challenge)) << challenge;
        seen.insert(challenge);
    }
    // Random draws may repeat, so up to four repeats in the twenty are allowed.
    EXPECT_GT(seen.size(), 15u) << "challenges repeat far too often";
}

// The second response starts from the reordered digits 5 1 3 6 2 4, before the change to the
// fourth. Digits 0, 5 and 2 of them give 543, hence rotation 3. Each position is digit + offset +
// rotation: 5+7+3 = 15 first, 6+2+3 = 11 fourth. With the changed 3 the fourth would be 8 and pick
// another digit.
TEST(AccessCodes, ResponsesFollowTheServiceValues) {
    NServiceValues values;
    std::string error;
    ASSERT_TRUE(
        ParseServiceValues("402513", 3, 7, "73915048266081937452", "052", "718293", values, error))
        << error;
    // Reordered: 5 1 3 6 2 4; the fourth digit 6 becomes 3.
    EXPECT_EQ(ResponseOne("123456", values), "513324");
    // Rotation 543 % 20 = 3; table positions 15 5 14 11 14 10.
    EXPECT_EQ(ResponseTwo("123456", values), "309096");
    // Reordering equal digits does nothing, so this shows the change alone: 0 + 7 in the fourth
    // place, counted from 0 as position 3.
    EXPECT_EQ(ResponseOne("000000", values), "000700");
}

TEST(AccessCodes, UnusableServiceValuesAreRefusedWithTheReason) {
    struct Case {
        const char* permutation;
        int position;
        int change;
        const char* table;
        const char* rotation;
        const char* offsets;
    };
    // In order: a permutation too short, one with a digit above 5, one with a digit twice, a
    // position past the last digit, a change of 0, a table of 19 digits, a rotation index above 5,
    // and an offset that is no digit.
    const Case cases[] = {
        {"40251", 3, 7, "73915048266081937452", "052", "718293"},
        {"402516", 3, 7, "73915048266081937452", "052", "718293"},
        {"442513", 3, 7, "73915048266081937452", "052", "718293"},
        {"402513", 6, 7, "73915048266081937452", "052", "718293"},
        {"402513", 3, 0, "73915048266081937452", "052", "718293"},
        {"402513", 3, 7, "7391504826608193745", "052", "718293"},
        {"402513", 3, 7, "73915048266081937452", "062", "718293"},
        {"402513", 3, 7, "73915048266081937452", "052", "71829x"},
    };
    for (const Case& c : cases) {
        NServiceValues values;
        std::string error;
        EXPECT_FALSE(ParseServiceValues(c.permutation, c.position, c.change, c.table, c.rotation,
                                        c.offsets, values, error))
            << c.permutation << " " << c.position << " " << c.change << " " << c.table << " "
            << c.rotation << " " << c.offsets;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

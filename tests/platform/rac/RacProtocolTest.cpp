// The automation link's messages: round trips, and the payloads the controller and the library
// must refuse (each one closes the connection that sent it).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rac/RacProtocol.h"

namespace {

// Each check drives the codec through its public calls. Encoded messages or hand-built bytes go
// into Decode, which answers true or false, fills the message passed to it and puts the reason for
// a refusal in a string. The control texts go through ParseValue and ValueText instead. Set and
// Notify carry a value, so they run once per sample; Watch, Declare and Hello carry none and run
// once.
TEST(RacProtocol, EveryMessageSurvivesARoundTripWithEachValueType) {
    // The samples sit on the edges: the lowest int32_t, written as a subtraction because
    // 2147483648 does not fit an int, the largest finite double, and a string of 255 bytes, the
    // longest accepted.
    const rac::Value values[] = {true,
                                 false,
                                 int32_t{-2147483647 - 1},
                                 int32_t{5512},
                                 -0.125,
                                 std::numeric_limits<double>::max(),
                                 std::string(),
                                 std::string(255, 'x'),
                                 std::string("Zeiss \xC3\xA9")};
    for (const rac::Value& value : values) {
        rac::Set set;
        std::string why;
        ASSERT_TRUE(
            rac::Decode(rac::Encode(rac::Set{"/io/Conveyor/BeltDirection", value}), set, why))
            << why;
        EXPECT_EQ(set.path, "/io/Conveyor/BeltDirection");
        EXPECT_EQ(set.value, value);
        rac::Notify notify;
        // The id lies above 2147483647, so its top bit is set and all 32 bits have to survive.
        ASSERT_TRUE(rac::Decode(rac::Encode(rac::Notify{4000000000u, value}), notify, why)) << why;
        EXPECT_EQ(notify.id, 4000000000u);
        EXPECT_EQ(notify.value, value);
    }
    rac::Watch watch;
    std::string why;
    ASSERT_TRUE(
        rac::Decode(rac::Encode(rac::Watch{"/a", rac::ValueType::kDouble, 27}), watch, why));
    EXPECT_EQ(watch.path, "/a");
    EXPECT_EQ(watch.type, rac::ValueType::kDouble);
    EXPECT_EQ(watch.id, 27u);
    rac::Declare declare;
    ASSERT_TRUE(
        rac::Decode(rac::Encode(rac::Declare{"/io/Machine", rac::ValueType::kInt}), declare, why));
    EXPECT_EQ(declare.type, rac::ValueType::kInt);
    rac::Hello hello;
    ASSERT_TRUE(rac::Decode(rac::Encode(rac::Hello{1, "librac"}), hello, why));
    EXPECT_EQ(hello.name, "librac");
}

TEST(RacProtocol, PathsAreAsciiFromASlashAndAtMost127Bytes) {
    // The slash counts towards the limit: 1 + 126 = 127 bytes pass, 1 + 127 = 128 do not.
    const struct {
        std::string path;
        bool valid;
    } cases[] = {
        {"/io/Machine", true},
        {"/", true},
        {"/" + std::string(126, 'a'), true},
        {"/" + std::string(127, 'a'), false},
        {"", false},
        {"io/Machine", false},
        {"/io/\xC3\xA9", false},
        {"/io/tab\there", false},
        {"/io/\"quoted\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rac::IsValidPath(c.path), c.valid) << "'" << c.path << "'";
}

TEST(RacProtocol, MalformedPayloadsAreRefusedWithTheirReason) {
    // Puts a valid path in front of the given value bytes: the length 3 in two bytes, low byte
    // first, then "/io". A refusal can then only come from the value.
    auto set = [](std::vector<uint8_t> value) {
        std::vector<uint8_t> payload = {3, 0, '/', 'i', 'o'};
        payload.insert(payload.end(), value.begin(), value.end());
        return payload;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"no value", set({})},
        {"unknown type", set({9, 0})},
        {"type none", set({0})},
        {"bool of 2", set({1, 2})},
        {"int cut short", set({2, 1, 0})},
        {"bytes after the value", set({1, 1, 7})},
        {"string over 255 bytes",
         [&] {
             // The length bytes 0, 1 read low byte first as 256, and 256 characters follow, so
             // nothing is cut short and only the length limit can refuse it.
             std::vector<uint8_t> value = {4, 0, 1};
             value.insert(value.end(), 256, 'x');
             return set(value);
         }()},
        {"string with a NUL", set({4, 2, 0, 'a', 0})},
        {"path without a slash", {2, 0, 'i', 'o', 1, 1}},
        {"empty path", {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        rac::Set message;
        // Fresh for each case, so a reason left by an earlier one cannot satisfy the check that it
        // is not empty.
        std::string why;
        EXPECT_FALSE(rac::Decode(c.payload, message, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    rac::Watch watch;
    std::string why;
    // Encode writes the type none without complaint; it is Decode that refuses it.
    EXPECT_FALSE(rac::Decode(rac::Encode(rac::Watch{"/a", rac::ValueType::kNone, 1}), watch, why));
}

TEST(RacProtocol, ControlTextsOfValuesReadBackTheSame) {
    // 2147483648 is one above the largest int32_t, and 1e400 is beyond the range of a double.
    const struct {
        rac::ValueType type;
        const char* text;
        bool valid;
    } cases[] = {
        {rac::ValueType::kBool, "1", true},      {rac::ValueType::kBool, "false", true},
        {rac::ValueType::kBool, "yes", false},   {rac::ValueType::kInt, "-1", true},
        {rac::ValueType::kInt, "1.5", false},    {rac::ValueType::kInt, "2147483648", false},
        {rac::ValueType::kInt, "", false},       {rac::ValueType::kDouble, "-2.75", true},
        {rac::ValueType::kDouble, "inf", false}, {rac::ValueType::kDouble, "1e400", false},
        {rac::ValueType::kString, "", true},     {rac::ValueType::kString, "SV 1.5", true},
    };
    for (const auto& c : cases) {
        rac::Value value;
        ASSERT_EQ(rac::ParseValue(c.type, c.text, value), c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(rac::TypeOf(value), c.type);
        rac::Value again;
        // Values are compared, not texts, because a bool is accepted in more than one spelling,
        // such as "1" and "false".
        ASSERT_TRUE(rac::ParseValue(c.type, rac::ValueText(value), again)) << c.text;
        EXPECT_EQ(again, value) << c.text;
    }
    EXPECT_EQ(rac::ValueText(0.1), "0.1");
    rac::Value longText;
    // One byte over the 255 that a string in a message may have.
    EXPECT_FALSE(rac::ParseValue(rac::ValueType::kString, std::string(256, 'x'), longText));
}

}  // namespace

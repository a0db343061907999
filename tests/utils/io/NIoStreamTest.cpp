/*
 * Checks a byte stream that works as a queue: writes add at the end and reads take from the front.
 * Values are stored without type marks, so a reader must ask for them in the order they were
 * written. Typed reads that find too little or a wrong byte throw a numbered exception, whereas
 * block moves take what there is. The last test covers the exception types themselves.
 */
#include "src/utils/io/NIoStream.h"

#include <gtest/gtest.h>

#include "src/utils/core/NException.h"

using NUtils::NIoStream;

namespace {

// Takes ints so that values above 127 can be listed without a cast each. Building byte by byte
// also keeps zeros, at which a string literal would end.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

// Returns the number of the stream exception thrown, or 0 if the read succeeds. Other exceptions
// pass through and fail the test.
int32_t ErrorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const NUtilsException& e) {
        return e.GetNumber();
    }
    return 0;
}

}  // namespace

TEST(NIoStream, WritesLittleEndianForms) {
    struct Case {
        std::function<void(NIoStream&)> write;
        std::string bytes;
    };
    // The lowest byte comes first: -2 is FFFFFFFE and is written FE FF FF FF. True is stored as
    // FF, not 1. WriteString adds a zero byte as terminator, so even an empty string takes one
    // byte, while WriteText adds nothing.
    const Case cases[] = {
        {[](NIoStream& s) { s.WriteInt(1); }, Bytes({1, 0, 0, 0})},
        {[](NIoStream& s) { s.WriteInt(-2); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {[](NIoStream& s) { s.WriteDouble(1.0); }, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {[](NIoStream& s) { s.WriteBool(true); }, Bytes({0xFF})},
        {[](NIoStream& s) { s.WriteBool(false); }, Bytes({0x00})},
        {[](NIoStream& s) { s.WriteString(""); }, Bytes({0x00})},
        {[](NIoStream& s) { s.WriteText(""); }, ""},
        {[](NIoStream& s) { s.WriteString("ab"); }, Bytes({'a', 'b', 0})},
        {[](NIoStream& s) { s.WriteText("ab"); }, "ab"},
        {[](NIoStream& s) { s.WriteChar('z'); }, "z"},
    };
    for (const Case& c : cases) {
        NIoStream s;
        c.write(s);
        EXPECT_EQ(s.Peek(), c.bytes);
    }
}

TEST(NIoStream, ShortOrMalformedReadsThrowAndConsume) {
    struct Case {
        std::string bytes;
        std::function<void(NIoStream&)> read;
        int32_t error;
    };
    // 60500 stands for bytes that run out: no terminator after "ab", three bytes for an int, seven
    // for a double. 60502 is for a bool byte that is neither 00 nor FF.
    const Case cases[] = {
        {"ab", [](NIoStream& s) { s.ReadString(); }, 60500},
        {Bytes({1}), [](NIoStream& s) { s.ReadBool(); }, 60502},
        {Bytes({1, 2, 3}), [](NIoStream& s) { s.ReadInt(); }, 60500},
        {Bytes({1, 2, 3, 4, 5, 6, 7}), [](NIoStream& s) { s.ReadDouble(); }, 60500},
        {"", [](NIoStream& s) { s.ReadByte(); }, 60500},
    };
    for (const Case& c : cases) {
        NIoStream s;
        s.WriteText(c.bytes);
        EXPECT_EQ(ErrorOf([&] { c.read(s); }), c.error);
        // The bytes are gone after a failed read, so a caller cannot try again with another type.
        EXPECT_TRUE(s.IsEmpty());
    }
}

TEST(NIoStream, ReadsBackWhatWasWritten) {
    NIoStream s;
    s.WriteInt(-123456);
    s.WriteDouble(3.25);
    s.WriteBool(true);
    s.WriteBool(false);
    s.WriteString("text");
    EXPECT_EQ(s.ReadInt(), -123456);
    EXPECT_EQ(s.ReadDouble(), 3.25);
    EXPECT_TRUE(s.ReadBool());
    EXPECT_FALSE(s.ReadBool());
    EXPECT_EQ(s.ReadString(), "text");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(NIoStream, PeekingLeavesTheByte) {
    NIoStream s;
    s.WriteByte(9);
    // Passing false returns the front byte but leaves it in the stream.
    EXPECT_EQ(s.ReadByte(false), 9);
    EXPECT_EQ(s.GetSize(), 1u);
    EXPECT_EQ(s.ReadByte(), 9);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(NIoStream, BlocksMoveWhatThereIs) {
    NIoStream s;
    s.WriteText("abc");
    char buffer[8] = {};
    // Asking for 8 bytes with 3 there returns 3 and does not throw, so callers must use the
    // returned count.
    EXPECT_EQ(s.ReadBlock(buffer, sizeof buffer), 3u);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.ReadBlock(buffer, sizeof buffer), 0u);

    NIoStream from;
    from.WriteText("xyz");
    NIoStream to;
    to.WriteText("1");
    // Moves rather than copies: "xy" leaves the source, which keeps "z" for the next call.
    to.AppendBytes(from, 2);
    EXPECT_EQ(to.Peek(), "1xy");
    // Asks for 10 bytes when one is left and moves just that one.
    to.AppendBytes(from, 10);
    EXPECT_EQ(to.Peek(), "1xyz");
    EXPECT_TRUE(from.IsEmpty());
    from.WriteBlock("pq", 2);
    to.AppendAll(from);
    EXPECT_EQ(to.Peek(), "1xyzpq");
    EXPECT_TRUE(from.IsEmpty());
}

TEST(NIoStream, CopyKeepsTheSource) {
    NIoStream s;
    s.WriteInt(5);
    NIoStream copy(s);
    // The copy has bytes of its own; draining it leaves all four in the source.
    EXPECT_EQ(copy.ReadInt(), 5);
    EXPECT_EQ(s.GetSize(), 4u);
    EXPECT_STREQ(copy.GetName(), "IoStream");
}

TEST(NException, CarriesItsNumberAndTextThroughCopies) {
    const NException e(4012, "clamp failed");
    const NException copy(e);  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(e.GetNumber(), 4012);
    EXPECT_EQ(copy.GetNumber(), 4012);
    EXPECT_STREQ(copy.what(), "clamp failed");
    const NUtilsException u(NUtilsException::kStreamEmpty);
    // Built from a number alone, the text is empty, not null.
    EXPECT_STREQ(u.what(), "");
    // The number must also be readable through the base type, by which general handlers catch it.
    EXPECT_EQ(static_cast<const NException&>(u).GetNumber(), 60500);
}

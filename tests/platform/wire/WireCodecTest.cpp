/*
 * Exercises a binary and a text format. Frames are built with FrameOf or EncodeFrame and read back
 * through FrameAssembler and Decode, while control elements go through ControlSplitter and
 * ParseControlElement. An assembler or splitter takes bytes with Feed and gives whole frames or
 * elements with Next, keeping an unfinished rest between calls. Refusals come back as results,
 * mostly with a reason text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/pvi/wire/ControlText.h"
#include "platform/pvi/wire/PviProtocol.h"
#include "platform/pvi/wire/WireFrame.h"

namespace {

namespace p = wire::pvi;

TEST(WireFrame, FramesSurviveAnyCutOfTheStream) {
    std::vector<uint8_t> stream;
    for (uint32_t seq = 1; seq <= 3; ++seq) {
        // The handles are 7, 14 and 21, so a frame given out twice or out of order shows in the
        // payload as well as in seq.
        const auto frame = p::FrameOf(p::kAnswer, seq, p::Answer{-5, seq * 7, {1, 2, 3}});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Fed a byte at a time, the assembler still yields the three frames, in order.
    wire::FrameAssembler assembler;
    std::vector<wire::Frame> frames;
    for (uint8_t byte : stream) {
        assembler.Feed(&byte, 1);
        wire::Frame frame;
        while (assembler.Next(frame) == wire::FrameAssembler::Result::kFrame)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].kind, p::kAnswer);
        EXPECT_EQ(frames[i].seq, i + 1);
        p::Answer answer;
        std::string why;
        ASSERT_TRUE(p::Decode(frames[i].payload, answer, why)) << why;
        EXPECT_EQ(answer.error, -5);
        EXPECT_EQ(answer.handle, (i + 1) * 7);
        EXPECT_EQ(answer.data, (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST(WireFrame, AFrameWrittenIntoAPreviousFrameHoldsOnlyItsOwnBytes) {
    // A sender hands back its last frame's storage: a short frame after a long one must carry
    // its own length and nothing of the old bytes.
    const p::Answer longAnswer{0, 1, std::vector<uint8_t>(300, 0xEE)};
    std::vector<uint8_t> buffer = p::FrameOf(p::kAnswer, 1, longAnswer);
    const p::Read read{42, p::kAccessData};
    // The buffer now holds the long answer of more than 300 bytes; it has to shrink to the Read
    // frame, not just be overwritten at its front.
    buffer = p::FrameOf(p::kRead, 7, read, std::move(buffer));
    // The right side goes through Encode and then EncodeFrame into fresh storage, so equality
    // covers the length field as well as the bytes after it.
    EXPECT_EQ(buffer, wire::EncodeFrame(p::kRead, 7, p::Encode(read)));
    const p::Answer shortAnswer{-3, 9, {5, 6}};
    buffer = p::FrameOf(p::kAnswer, 8, shortAnswer, std::move(buffer));
    EXPECT_EQ(buffer, wire::EncodeFrame(p::kAnswer, 8, p::Encode(shortAnswer)));
}

TEST(WireFrame, LengthOutsideItsBoundsMakesTheStreamMalformed) {
    // 0 and 4 lie below the shortest length a frame may declare; the last value is one above the
    // longest.
    for (uint32_t length : {0u, 4u, wire::kMaxFrameLength + 1}) {
        wire::FrameAssembler assembler;
        const uint8_t head[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length >> 16),
                                 static_cast<uint8_t>(length >> 24)};
        // No body follows, so the verdict must come from the length alone; an assembler that
        // waited for the declared bytes would not report kMalformed here.
        assembler.Feed(head, 4);
        wire::Frame frame;
        EXPECT_EQ(assembler.Next(frame), wire::FrameAssembler::Result::kMalformed) << length;
        EXPECT_FALSE(assembler.Failure().empty());
    }
}

TEST(WireFrame, PayloadReaderRefusesFieldsPastTheEndOrOverTheirBound) {
    // A text whose length reaches past the payload.
    std::vector<uint8_t> shortText = {10, 0, 'a', 'b'};
    // The first two bytes are a little-endian length of 10, while just two bytes of text follow.
    wire::PayloadReader reader(shortText);
    std::string text;
    EXPECT_FALSE(reader.Str(text));
    EXPECT_TRUE(reader.Failed());

    // A blob longer than its bound, although the bytes are there.
    std::vector<uint8_t> big(4 + wire::kMaxBlobLength + 1, 0);
    const uint32_t n = wire::kMaxBlobLength + 1;
    std::memcpy(big.data(), &n, 4);
    wire::PayloadReader blobReader(big);
    std::vector<uint8_t> data;
    EXPECT_FALSE(blobReader.Blob(data));

    // A text holding a NUL.
    std::vector<uint8_t> nul = {2, 0, 'a', 0};
    wire::PayloadReader nulReader(nul);
    EXPECT_FALSE(nulReader.Str(text));

    // Every message refuses bytes after its last field.
    auto create = p::Encode(p::Create{7, "@/Pvi", "CD=x", "EV=e"});
    // The fields before this byte decode well, so only a check for leftover bytes can refuse the
    // message.
    create.push_back(0);
    p::Create decoded;
    std::string why;
    EXPECT_FALSE(p::Decode(create, decoded, why));
    EXPECT_EQ(why, "bytes after the last field");
}

TEST(WireFrame, EveryMessageRoundTrips) {
    std::string why;
    p::Create create{4, "@/Pvi/LNINA2", "CD=\"/IF=Tcpip\"", "EV=ep"};
    p::Create createBack;
    ASSERT_TRUE(p::Decode(p::Encode(create), createBack, why));
    EXPECT_EQ(createBack.type, 4);
    EXPECT_EQ(createBack.objectDescription, create.objectDescription);
    p::Write write{9, 11, {1, 2, 3, 4}};
    p::Write writeBack;
    ASSERT_TRUE(p::Decode(p::Encode(write), writeBack, why));
    EXPECT_EQ(writeBack.handle, 9u);
    EXPECT_EQ(writeBack.access, 11);
    EXPECT_EQ(writeBack.data, write.data);
    p::HelloAck ack{1, "plcsim", 50.0};
    p::HelloAck ackBack;
    ASSERT_TRUE(p::Decode(p::Encode(ack), ackBack, why));
    EXPECT_EQ(ackBack.timeScale, 50.0);
    p::Event event{3, 11, 0, {9}};
    p::Event eventBack;
    ASSERT_TRUE(p::Decode(p::Encode(event), eventBack, why));
    EXPECT_EQ(eventBack.code, 11);
    EXPECT_EQ(eventBack.data, event.data);
}

TEST(ControlText, ParsesElementsWithValueAndAttributes) {
    // The same element is parsed into three times. Each parse has to replace what the last one
    // left: after Clear, the attributes var, index and field must be gone.
    wire::ControlElement e;
    std::string why;
    ASSERT_TRUE(wire::ParseControlElement("<Command=\"10\"/>", e, why)) << why;
    EXPECT_EQ(e.name, "Command");
    EXPECT_EQ(e.value.value_or(""), "10");
    ASSERT_TRUE(wire::ParseControlElement(
        "<Get var=\"BRAchsenInfo\" index=\"2\" field=\"IstPos\"/>", e, why));
    EXPECT_EQ(e.Get("var").value_or(""), "BRAchsenInfo");
    EXPECT_EQ(e.Get("field").value_or(""), "IstPos");
    EXPECT_FALSE(e.Has("value"));
    ASSERT_TRUE(wire::ParseControlElement("<Clear/>", e, why));
    EXPECT_TRUE(e.attributes.empty());
}

TEST(ControlText, RefusesTextOutsideTheSyntax) {
    // In order: no opening bracket, no closing slash, no name, a value without quotes, a quote
    // left open, an attribute without its equals sign.
    const char* bad[] = {
        "Clear/>",         "<Clear>", "<=\"x\"/>", "<Get var=BRInfo/>", "<Get var=\"BRInfo/>",
        "<Get  var\"x\"/>"};
    for (const char* text : bad) {
        wire::ControlElement e;
        std::string why;
        EXPECT_FALSE(wire::ParseControlElement(text, e, why)) << text;
        EXPECT_FALSE(why.empty());
    }
}

TEST(ControlText, SplitterCutsAtTheEndOutsideQuotesAndBoundsAnElement) {
    wire::ControlSplitter splitter(64);
    // The first /> stands inside quotes and must not end the element. The rest, <Com, stays in the
    // splitter until the next Feed completes it.
    splitter.Feed("<Error text=\"a/>b\"/><Com");
    std::string element;
    ASSERT_TRUE(splitter.Next(element));
    EXPECT_EQ(element, "<Error text=\"a/>b\"/>");
    EXPECT_FALSE(splitter.Next(element));
    splitter.Feed("mand=\"10\"/>");
    ASSERT_TRUE(splitter.Next(element));
    EXPECT_EQ(element, "<Command=\"10\"/>");

    // 100 bytes without an end exceed the bound of 64. Next gives nothing, as for an incomplete
    // element, and Overlong tells the two apart.
    splitter.Feed(std::string(100, 'x'));
    EXPECT_FALSE(splitter.Next(element));
    EXPECT_TRUE(splitter.Overlong());
}

TEST(ControlText, FormattedValuesKeepTheElementWhole) {
    // A double quote inside the value would end it early for a parser, so the formatter writes a
    // single quote in its place.
    const std::string text = wire::FormatControlElement("Error", std::string("say \"no\""));
    EXPECT_EQ(text, "<Error=\"say 'no'\"/>");
}

TEST(ControlText, DescriptionsGiveTopLevelKeysOnly) {
    // VT occurs three times; the two inside braces must be passed over, so the answer is struct
    // and not i32.
    const std::string link = "EV=ed LT=prc VT=struct VN=256 {.Status VT=i32} {.Result VT=i32}";
    EXPECT_EQ(wire::DescriptionValue(link, "VT").value_or(""), "struct");
    EXPECT_EQ(wire::DescriptionValue(link, "VN").value_or(""), "256");
    EXPECT_EQ(wire::DescriptionValue(link, "EV").value_or(""), "ed");
    const std::string object = "CD=\"BRErrorSync\" AT=rw RF=250 HY=0";
    EXPECT_EQ(wire::DescriptionValue(object, "CD").value_or(""), "BRErrorSync");
    EXPECT_EQ(wire::DescriptionValue(object, "RF").value_or(""), "250");
    // A quoted value runs to its closing quote, so the spaces and equals signs inside it start no
    // new key.
    EXPECT_EQ(wire::DescriptionValue("CD=\"/IF=Tcpip /LOPO=11159 /SA=2\"", "CD").value_or(""),
              "/IF=Tcpip /LOPO=11159 /SA=2");
    EXPECT_FALSE(wire::DescriptionValue("LM=200 PT=0", "IP").has_value());
}

}  // namespace

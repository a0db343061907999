/*
 * Checks both wire forms of the terminal packets and how a connection treats incoming frames.
 * Outgoing packets are written to a stream and compared byte by byte. Incoming frames are put
 * together by hand and given to a session over a small tree of parameters, after which the answer,
 * the tree's values, the other sessions' output and the close request are compared. A frame is a
 * four-byte little-endian length, a type byte and a payload; type 1 carries a message, 19 (hex 13)
 * a watch request and 20 (hex 14) a new value.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/utils/terminal/NTerminalPacket.h"
#include "support/TerminalSession.h"

using NUtils::NIoStream;
using NUtils::NTerminalBinaryCommand_MSG;
using NUtils::NTerminalBinaryCommand_SET;
using NUtils::NTerminalBinaryCommand_WATCH;
using testsupport::HexOf;
using testsupport::TerminalSession;
using testsupport::TerminalTree;

class NTerminalBinaryPacketTest : public testsupport::LoggedTest {};
class NTerminalConnectionTest : public testsupport::LoggedTest {};

namespace {

const NLogSource kLog("packet test");

// Writes raw bytes with no terminator or size of its own, so 78 79 7A is easy to find in a SET
// frame.
struct ThreeBytes : NUtils::NSerializable {
    void Write(NIoStream& stream) const override { stream.WriteText("xyz"); }
    void Read(NIoStream& /*stream*/) override {}
};

// A new stream for each call means the result holds this one packet only. Type 1 gives the binary
// frame, type 0 the text line.
std::string Sent(NUtils::NTerminalBinaryPacket& packet, int type) {
    NIoStream out;
    packet.Send(out, type);
    return out.Peek();
}

// A received frame: length, type and payload.
std::string Frame(int type, const std::string& payload) {
    NIoStream s;
    // The length counts the type byte but not its own four bytes: a five-byte payload such as
    // "/on", terminator and flag gives 6.
    s.WriteInt(static_cast<int32_t>(payload.size() + 1));
    s.WriteByte(static_cast<uint8_t>(type));
    s.WriteText(payload);
    return s.Peek();
}

// The size has to go out before the data, so the value is first written to a stream of its own and
// measured there.
std::string SetPayload(const std::string& path, const NParam& value) {
    NIoStream data;
    value.Write(data);
    NIoStream s;
    s.WriteString(path);
    s.WriteInt(static_cast<int32_t>(data.GetSize()));
    s.AppendAll(data);
    return s.Peek();
}

}  // namespace

TEST_F(NTerminalBinaryPacketTest, WritesTheThreeKindsByteExact) {
    NTerminalBinaryCommand_MSG empty(&kLog, 3, "");
    // Length 2 is the type byte plus the terminator, which is sent even for an empty text.
    EXPECT_EQ(HexOf(Sent(empty, 1)), "02 00 00 00 01 00");
    NTerminalBinaryCommand_MSG hello(&kLog, 3, "hi");
    EXPECT_EQ(Sent(hello, 0), "MSG: hi\r\n");

    // Length 5 is the type byte, "/a" with its terminator, and one flag byte: FF for silent, 00
    // otherwise.
    NTerminalBinaryCommand_WATCH silent(&kLog, 3, nullptr, "/a", true);
    EXPECT_EQ(HexOf(Sent(silent, 1)), "05 00 00 00 13 2F 61 00 FF");
    EXPECT_EQ(Sent(silent, 0), "var /a watch silent\r\n");
    NTerminalBinaryCommand_WATCH loud(&kLog, 3, nullptr, "/a", false);
    EXPECT_EQ(HexOf(Sent(loud, 1)), "05 00 00 00 13 2F 61 00 00");
    EXPECT_EQ(Sent(loud, 0), "var /a watch\r\n");

    ThreeBytes data;
    // The data object shows up only in the binary form and the value text only in the text form.
    // The text is sent as given, so the caller has to escape it first.
    NTerminalBinaryCommand_SET set(&kLog, 3, &data, "/a", "v\\ 1");
    // 0B is 11: one type byte, three for "/a" and its terminator, four for the data size and three
    // of data.
    const std::string frame = "0B 00 00 00 14 2F 61 00 03 00 00 00 78 79 7A";
    EXPECT_EQ(HexOf(Sent(set, 1)), frame);
    EXPECT_EQ(HexOf(Sent(set, 1)), frame);  // the packet keeps its data
    EXPECT_EQ(Sent(set, 0), "var /a set value v\\ 1\r\n");
    EXPECT_EQ(set.GetLength(), 11);

    EXPECT_EQ(Sent(set, 2), "");
}

TEST_F(NTerminalBinaryPacketTest, AnswersFramesForUnknownPathsInBinary) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    const std::string setAnswer = session.Receive(Frame(20, SetPayload("/nope", tree.speed)));
    // Offset 4 skips the length, so this is the type byte: the refusal arrives as a message
    // packet.
    EXPECT_EQ(setAnswer.substr(4, 1), "\x01");
    EXPECT_EQ(
        setAnswer.substr(5),
        std::string("Data received for /nope. Unable to find the NParam in registry.") + '\0');
    // The byte count is needed because a bare literal would end at its first zero. "/machine"
    // names a folder, not an object, so it is refused just like an unknown path.
    const std::string watchAnswer = session.Receive(Frame(19, std::string("/machine\0\0", 10)));
    EXPECT_EQ(watchAnswer.substr(5),
              std::string("Watch request received for /machine. Unable to find the NParam in "
                          "registry.") +
                  '\0');
    EXPECT_EQ(session.Receive(Frame(1, std::string("hello\0", 6))), "");
    EXPECT_FALSE(session.Connection().IsCloseRequested());
}

TEST_F(NTerminalBinaryPacketTest, WatchFramesAttachAndAnswerUnlessSilent) {
    TerminalTree tree;
    TerminalSession session(&tree.root, 4);
    session.Run("binary silent");
    auto* watcher = session.Connection().GetWatcher();
    EXPECT_EQ(session.Receive(Frame(19, std::string("/on\0\xFF", 5))), "");
    EXPECT_TRUE(tree.Wrapper("on")->IsAttached(watcher));
    // 16 bytes are the 14 of the path, its terminator and a flag of 0, which asks for an answer: a
    // SET frame for the same path.
    const std::string answer = session.Receive(Frame(19, std::string("/machine/speed\0\0", 16)));
    EXPECT_EQ(answer.substr(4, 16), std::string("\x14/machine/speed\0", 16));
    EXPECT_TRUE(tree.Wrapper("machine/speed")->IsAttached(watcher));
}

TEST_F(NTerminalBinaryPacketTest, SetFramesChangeTheValueAndTellOthers) {
    TerminalTree tree;
    TerminalSession sender(&tree.root, 1);
    TerminalSession other(&tree.root, 2);
    // Watching has to come before the switch to binary, because the watch sub-command acts in text
    // mode only. The sender watches as well, so its silence further down shows that its own change
    // is not echoed.
    sender.Run("var machine/speed watch silent");
    sender.Run("binary silent");
    other.Run("var machine/speed watch silent");
    NIntParam incoming(7);
    incoming.SetName("speed");
    // Bytes after the data are left alone.
    EXPECT_EQ(sender.Receive(Frame(20, SetPayload("/machine/speed", incoming) + "zz")), "");
    EXPECT_EQ(tree.speed.GetValue(), 7);
    EXPECT_EQ(other.Take(), "EVT: var /machine/speed set value 7\r\n");
    // The sender is still linked after the change, so it was not kept quiet by losing its link.
    EXPECT_TRUE(tree.Wrapper("machine/speed")->IsAttached(sender.Connection().GetWatcher()));
    EXPECT_EQ(sender.Take(), "");
    EXPECT_FALSE(sender.Connection().IsCloseRequested());
}

// The sender's name, type code and limits never replace the program's own; the value goes through
// the parameter's own limits.
TEST_F(NTerminalBinaryPacketTest, SetFramesChangeOnlyTheValue) {
    TerminalTree tree;
    TerminalSession sender(&tree.root, 1);
    sender.Run("binary silent");

    NIntParam wide;
    wide.Init(7, -100, 100, "renamed", false);
    sender.Receive(Frame(20, SetPayload("/machine/speed", wide)));
    EXPECT_EQ(tree.speed.GetName(), "speed");
    EXPECT_EQ(tree.speed.GetMin(), 0);
    EXPECT_EQ(tree.speed.GetMax(), 10);
    EXPECT_EQ(tree.speed.ToText(), "7");
    EXPECT_TRUE(tree.speed.IsValid());

    // A value outside the program's limits is refused and changes nothing.
    wide.SetValue(50, true, 0, false);
    // 50 fits the sender's range of -100 to 100 but not the program's 0 to 10, so 7 stays.
    sender.Receive(Frame(20, SetPayload("/machine/speed", wide)));
    EXPECT_EQ(tree.speed.ToText(), "7");
    EXPECT_TRUE(tree.speed.IsValid());

    NDoubleParam wrongKind;
    wrongKind.Init(1.0, 0.0, 2.0, "speed");
    sender.Receive(Frame(20, SetPayload("/machine/speed", wrongKind)));
    EXPECT_EQ(tree.speed.GetType(), NParamType::Int);
    EXPECT_EQ(tree.speed.ToText(), "7");

    NStringParam text;
    text.Init("new text", "label");
    sender.Receive(Frame(20, SetPayload("/machine/label", text)));
    EXPECT_EQ(tree.label.GetValue(), "new text");

    NBoolParam off(false);
    off.SetName("on");
    sender.Receive(Frame(20, SetPayload("/on", off)));
    EXPECT_FALSE(tree.on.GetValue());

    // A list takes the position of the item to select.
    NIoStream listData;
    // The binary form of a list written by hand: type code, three flags, name, then the selection.
    listData.WriteInt(NParamType::List);
    listData.WriteBool(true);
    listData.WriteBool(false);
    listData.WriteBool(true);
    listData.WriteString("mode");
    // This is an index, not an id: position 2 selects the item whose id is 30.
    listData.WriteInt(2);
    NIoStream payload;
    payload.WriteString("/machine/mode");
    payload.WriteInt(static_cast<int32_t>(listData.GetSize()));
    payload.AppendAll(listData);
    sender.Receive(Frame(20, payload.Peek()));
    EXPECT_EQ(tree.mode.GetSelectedId(), 30);
    EXPECT_FALSE(sender.Connection().IsCloseRequested());
}

TEST_F(NTerminalBinaryPacketTest, ShortSetDataLeavesTheValueAndStillTellsWatchers) {
    TerminalTree tree;
    TerminalSession sender(&tree.root, 1);
    TerminalSession other(&tree.root, 2);
    sender.Run("binary silent");
    other.Run("var machine/speed watch silent");
    NIoStream payload;
    payload.WriteString("/machine/speed");
    // The size promises 1000 bytes but only the four of the next integer follow. The value is not
    // read from them, and the connection stays open, unlike after a cut-off path.
    payload.WriteInt(1000);
    payload.WriteInt(9);
    sender.Receive(Frame(20, payload.Peek()));
    EXPECT_EQ(tree.speed.GetValue(), 5);
    EXPECT_EQ(other.Take(), "EVT: var /machine/speed set value 5\r\n");
    EXPECT_FALSE(sender.Connection().IsCloseRequested());
}

TEST_F(NTerminalBinaryPacketTest, TruncatedPathsCloseTheConnection) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    // The payload ends without the path's terminator or the flag byte.
    session.Receive(Frame(19, "/machine/speed"));
    EXPECT_TRUE(session.Connection().IsCloseRequested());
}

TEST_F(NTerminalConnectionTest, BoundsTheFrameLengthBeforeReading) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    // Four FF bytes are -1 as a signed length. The bytes behind it are discarded too, so nothing
    // is left waiting.
    EXPECT_EQ(session.Receive(std::string("\xFF\xFF\xFF\xFF\x14", 5) + "/on"), "");
    EXPECT_TRUE(session.Connection().IsCloseRequested());
    EXPECT_EQ(session.Waiting(), 0u);

    TerminalSession zero(&tree.root);
    // A length of 0 has no room even for the type byte.
    zero.Receive(std::string("\x00\x00\x00\x00", 4));
    EXPECT_TRUE(zero.Connection().IsCloseRequested());
}

TEST_F(NTerminalConnectionTest, WaitsForTheRestOfAFrameAndSkipsUnknownTypes) {
    TerminalTree tree;
    TerminalSession session(&tree.root, 3);
    session.Run("binary silent");
    const std::string watch = Frame(19, std::string("/on\0\0", 5));
    // The frame of type 7 is skipped whole by its length. The two bytes after it are only half of
    // the next length field, so they have to wait.
    EXPECT_EQ(session.Receive(Frame(7, "junk") + watch.substr(0, 2)), "");
    EXPECT_EQ(session.Receive(watch.substr(2, 5)), "");
    // Seven of the ten bytes have arrived. The four length bytes are already consumed, which
    // leaves the type byte, "/" and "o" waiting; the length must therefore be remembered between
    // calls.
    EXPECT_EQ(session.Waiting(), 3u);
    const std::string answer = session.Receive(watch.substr(7));
    EXPECT_EQ(answer.substr(4, 5), std::string("\x14/on\0", 5));
    EXPECT_EQ(session.Waiting(), 0u);
    EXPECT_FALSE(session.Connection().IsCloseRequested());
}

/*
 * Checks the wrappers that tie program values to terminal sessions: their reports, their settable
 * fields and how changes travel. A change goes from the parameter to its wrapper, and from there
 * to every attached watcher, as an EVT line in text mode or a SET frame in binary mode. When a
 * session made the change itself, it gets only the command's answer while the others get the
 * event. Links between a wrapper and a watcher are held on both sides, so either one can be
 * destroyed first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/utils/terminal/NTerminalVariable.h"
#include "support/TerminalSession.h"

using testsupport::HexOf;
using testsupport::TerminalSession;
using testsupport::TerminalTree;

class NTerminalParamTest : public testsupport::LoggedTest {};
class NTerminalVariableTest : public testsupport::LoggedTest {};

namespace {

// Keeps the source of each notification, so a test can check how many arrived as well as where
// they came from.
struct Recorder : NObserver {
    void Update(NObservable* source, NHint /*hint*/) override { sources.push_back(source); }
    std::vector<NObservable*> sources;
};

}  // namespace

TEST_F(NTerminalParamTest, PrintsAReportForEachKind) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    EXPECT_EQ(session.Run("var machine/speed print"),
              "MSG: OK:  INT PARAM \r\n NAME = speed\r\n VALUE = 5\r\n MIN = 0\r\n MAX = 10\r\n"
              " EMPTY = NO\r\n VALID = YES\r\n MASTER = -1\r\n\r\n");
    // Set by the program, 3.0 is stored although the maximum is 2.0, and the parameter reports
    // itself as not valid.
    tree.gain.SetValue(3.0);
    EXPECT_EQ(session.Run("var machine/gain print"),
              "MSG: OK:  DOUBLE PARAM\r\n NAME = gain\r\n VALUE = 3.000000\r\n"
              " MIN = 0.000000\r\n MAX = 2.000000\r\n EMPTY = NO\r\n VALID = NO\r\n"
              " MASTER = -1\r\n\r\n");
    // Kinds without limits get a shorter report, with no MIN, MAX, EMPTY or VALID lines.
    EXPECT_EQ(session.Run("var on print"),
              "MSG: OK:  PARAM\r\n NAME = on\r\n VALUE = true\r\n MASTER = -1\r\n\r\n");
    EXPECT_EQ(session.Run("var machine/label print"),
              "MSG: OK:  PARAM\r\n NAME = label\r\n VALUE = two words\r\n MASTER = -1\r\n\r\n");
    // Sub-commands act in text mode only; an unknown one gets no answer.
    EXPECT_EQ(session.Run("var machine/speed frob"), "");
    session.Run("binary silent");
    EXPECT_EQ(session.Run("var machine/speed print"), "");
}

TEST_F(NTerminalParamTest, SetsTheFieldsEachKindHas) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    struct Case {
        std::string line;
        std::string answer;
    };
    // Limits of an integer parameter are cut to whole numbers, so 3.9 becomes 3. An unknown field
    // gets no answer from the integer and real kinds but an error from the others, which have no
    // limits to set. Every kind has a master id, and a word that isn't a number sets it to 0.
    const std::vector<Case> cases = {
        {"var machine/speed set max 20", "MSG: OK: max updated\r\n"},
        {"var machine/speed set min 3.9", "MSG: OK: min updated\r\n"},
        {"var machine/speed set colour 1", ""},
        {"var machine/gain set max 2.9", "MSG: OK: max updated\r\n"},
        {"var machine/gain set min -0.25", "MSG: OK: min updated\r\n"},
        {"var machine/gain set colour 1", ""},
        {"var machine/label set colour 1", "MSG: ERR: unknown command\r\n"},
        {"var on set max 1", "MSG: ERR: unknown command\r\n"},
        {"var machine/mode set min 1", "MSG: ERR: unknown command\r\n"},
        {"var machine/speed set master 7", "MSG: OK: master updated\r\n"},
        {"var on set master x", "MSG: OK: master updated\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session.Run(c.line), c.answer) << c.line;
    }
    EXPECT_EQ(tree.speed.GetMin(), 3);
    EXPECT_EQ(tree.speed.GetMax(), 20);
    // Real limits keep their decimals.
    EXPECT_DOUBLE_EQ(tree.gain.GetMax(), 2.9);
    EXPECT_DOUBLE_EQ(tree.gain.GetMin(), -0.25);
    EXPECT_EQ(tree.Wrapper("machine/speed")->GetMasterId(), 7);
    EXPECT_EQ(tree.Wrapper("on")->GetMasterId(), 0);
}

TEST_F(NTerminalParamTest, SetTellsTheProgramAndTheOtherWatchersButNotTheSender) {
    TerminalTree tree;
    TerminalSession a(&tree.root, 1);
    TerminalSession b(&tree.root, 2);
    Recorder local;
    // This observer sits on the parameter itself, as program code would, and not on the wrapper.
    tree.speed.Attach(&local);

    // The answer to a watch is the current value without the "EVT: " in front, which only later
    // changes carry. "silent" leaves that answer out but makes the same link.
    EXPECT_EQ(b.Run("var machine/speed watch"), "var /machine/speed set value 5\r\n");
    EXPECT_EQ(a.Run("var machine/speed watch silent"), "");
    EXPECT_TRUE(tree.Wrapper("machine/speed")->IsAttached(a.Connection().GetWatcher()));

    // Run returns what the session was sent, so an event echoed to the sender would show up here
    // behind the answer.
    EXPECT_EQ(a.Run("set machine/speed 6"), "MSG: OK: value updated\r\n");
    EXPECT_EQ(b.Take(), "EVT: var /machine/speed set value 6\r\n");
    EXPECT_TRUE(tree.speed.IsChanged());
    // One command must cause exactly one notification inside the program.
    ASSERT_EQ(local.sources.size(), 1u);
    EXPECT_EQ(local.sources[0], &tree.speed);

    // A change made by the program reaches every watcher.
    tree.speed.SetValue(8);
    // The sender was passed over for its own change only; it still gets later ones.
    EXPECT_EQ(a.Take(), "EVT: var /machine/speed set value 8\r\n");
    EXPECT_EQ(b.Take(), "EVT: var /machine/speed set value 8\r\n");
    // The recorder is destroyed before the tree, so it is detached while both still exist.
    tree.speed.Detach(&local);
}

TEST_F(NTerminalParamTest, SendsValuesWithBlanksAsOneWord) {
    TerminalTree tree;
    TerminalSession watcher(&tree.root, 2);
    EXPECT_EQ(watcher.Run("var machine/label watch"),
              "var /machine/label set value two\\ words\r\n");
    tree.label.SetValue("C:\\my dir");
    EXPECT_EQ(watcher.Take(), "EVT: var /machine/label set value C:\\\\my\\ dir\r\n");
    // The line a watcher receives sets the same text on a terminal on the other side.
    TerminalTree other;
    TerminalSession peer(&other.root, 1);
    EXPECT_EQ(peer.Run("var /machine/label set value C:\\\\my\\ dir"),
              "MSG: OK: value updated\r\n");
    EXPECT_EQ(other.label.GetValue(), "C:\\my dir");
}

TEST_F(NTerminalParamTest, ConnectsByTheMasterId) {
    TerminalTree tree;
    TerminalSession session(&tree.root, 3);
    auto* speed = tree.Wrapper("machine/speed");
    auto* watcher = session.Connection().GetWatcher();

    // The session's own number 3 is not a device id; connecting is refused until "device" has set
    // one.
    EXPECT_EQ(session.Run("var machine/speed connect"),
              "MSG: Command ignored: Need to set DEVICE ID first.\r\n");
    EXPECT_FALSE(speed->IsAttached(watcher));

    session.Run("device 4");
    session.Take();
    // The master is still -1, so neither side is in charge and the link goes both ways: the client
    // gets the value and is attached, and it is also asked to report its own changes.
    EXPECT_EQ(session.Run("var machine/speed connect"),
              "var /machine/speed set value 5\r\nvar /machine/speed watch silent\r\n");
    EXPECT_TRUE(speed->IsAttached(watcher));
    // Undone by hand, so that the next check for a missing link isn't misled by this one.
    speed->Detach(watcher);

    session.Run("var machine/speed set master 4");
    session.Take();
    // The client is the master here, so it is only asked to report its changes; it gets no value
    // and isn't attached.
    EXPECT_EQ(session.Run("var machine/speed connect"), "var /machine/speed watch\r\n");
    EXPECT_FALSE(speed->IsAttached(watcher));

    session.Run("var machine/speed set master 9");
    session.Take();
    // Another device is the master, so the client just follows: it gets the value and the link but
    // isn't asked for changes.
    EXPECT_EQ(session.Run("var machine/speed connect"), "var /machine/speed set value 5\r\n");
    EXPECT_TRUE(speed->IsAttached(watcher));
}

TEST_F(NTerminalParamTest, SendsChangesToABinaryWatcherAsSetFrames) {
    TerminalTree tree;
    TerminalSession watcher(&tree.root, 2);
    watcher.Run("binary silent");
    watcher.Run("cd machine");
    // The watch sub-command acts in text mode only; a WATCH frame is the binary way.
    EXPECT_EQ(watcher.Run("var speed watch"), "");
    // Hex 11 is 17: the type byte, 14 for the path, its terminator and the flag. FF asks for no
    // answer, so the first output is the change below.
    const std::string watch =
        std::string("\x11\x00\x00\x00\x13", 5) + "/machine/speed" + std::string("\x00\xFF", 2);
    EXPECT_EQ(watcher.Receive(watch), "");
    // The resulting length 2D is 45: 1 for the type, 15 for the path with terminator, 4 for the
    // size and 25 of data. Those 25 are a four-byte type code, three flags, "speed" with its
    // terminator (6), then minimum 0, maximum 10 and value 9 at four bytes each.
    tree.speed.SetValue(9);
    // length, type 20, path, data size 25, then the parameter's own binary form
    EXPECT_EQ(HexOf(watcher.Take()),
              "2D 00 00 00 14 2F 6D 61 63 68 69 6E 65 2F 73 70 65 65 64 00 "
              "19 00 00 00 "
              "01 00 00 00 FF 00 FF 73 70 65 65 64 00 00 00 00 00 0A 00 00 00 09 00 00 00");
}

TEST_F(NTerminalVariableTest, UnlinksWatchersWhenEitherSideGoesAway) {
    TerminalTree tree;
    auto* speed = tree.Wrapper("machine/speed");
    {
        // The inner block destroys the session while the wrapper lives on, so the session has to
        // take its watcher off the wrapper.
        TerminalSession gone(&tree.root, 5);
        gone.Run("var machine/speed watch silent");
        EXPECT_EQ(speed->GetWatcherCount(), 1);
    }
    EXPECT_EQ(speed->GetWatcherCount(), 0);
    tree.speed.SetValue(1);  // nobody left to tell

    TerminalSession stays(&tree.root, 6);
    stays.Run("var machine/speed watch silent");
    stays.Run("cd machine");
    // Now the other way round: the wrapper goes first, and the watcher must forget it.
    EXPECT_EQ(stays.Run("delete speed"), " OK: Object deleted\r\n");
    EXPECT_FALSE(stays.Connection().GetWatcher()->IsAttached(speed));
    // The parameter itself wasn't deleted and can still change, but nothing carries the change to
    // the session any more.
    tree.speed.SetValue(2);
    EXPECT_EQ(stays.Take(), "");
}

TEST_F(NTerminalVariableTest, WrapsRawDataUnderKindTwo) {
    struct Blob : NUtils::NSerializable {
        void Write(NUtils::NIoStream& stream) const override { stream.WriteInt(value); }
        void Read(NUtils::NIoStream& stream) override { value = stream.ReadInt(); }
        int32_t value = 3;
    } blob;
    NObservable subject;
    auto* data = new NUtils::NTerminalVariable("blob", &blob, &subject, -1);
    TerminalTree tree;
    tree.root.AddObject(data);
    // Raw data is a variable but not a parameter, so the var command turns it down while a SET
    // frame can still change it.
    EXPECT_TRUE(data->IsVariable());
    EXPECT_FALSE(data->IsParam());
    EXPECT_EQ(data->GetValueText(), "<DATA>");
    TerminalSession session(&tree.root);
    EXPECT_EQ(session.Run("var blob print"),
              " OK: This object 'blob' is not a variable (NParam)\r\n");

    session.Run("binary silent");
    // Hex 0F is 15: the type byte, six for "/blob" with its terminator, four for the size and four
    // of data. Read then takes those last four bytes as the integer 7.
    const std::string set = std::string("\x0F\x00\x00\x00\x14", 5) + "/blob" +
                            std::string("\x00\x04\x00\x00\x00\x07\x00\x00\x00", 9);
    EXPECT_EQ(session.Receive(set), "");
    EXPECT_EQ(blob.value, 7);
    tree.root.RemoveObject(data, true);
}

// Undoing a link from either side undoes both, and undoing a link that does not exist returns.
TEST_F(NTerminalVariableTest, DetachUnlinksBothSides) {
    struct Watcher : NUtils::NTerminalEventObserver {
        Watcher() : NTerminalEventObserver(1) {}
        // The links are undone while the two handlers above still apply; once the base destructor
        // runs, calls no longer reach them.
        ~Watcher() override { DetachAll(); }
        void OnTextEvent(const NUtils::NTerminalEventMessage&) override {}
        void OnBinaryEvent(NUtils::NTerminalBinaryCommand_SET&) override {}
    } watcher;
    NUtils::NTerminalEventObservable first;
    NUtils::NTerminalEventObservable second;

    // One link is made from the wrapper's side and one from the watcher's; both sides must know
    // about each.
    first.Attach(&watcher);
    watcher.Attach(&second);
    // Attaching twice makes a single link, so one Detach is enough to undo it.
    watcher.Attach(&second);
    EXPECT_TRUE(first.IsAttached(&watcher));
    EXPECT_TRUE(second.IsAttached(&watcher));
    EXPECT_EQ(second.GetWatcherCount(), 1);

    first.Detach(&watcher);
    EXPECT_FALSE(watcher.IsAttached(&first));
    watcher.Detach(&second);
    EXPECT_FALSE(second.IsAttached(&watcher));
    // Both links are already gone. Since undoing a link involves both sides, these calls must end
    // by themselves instead of passing the request back and forth.
    first.Detach(&watcher);
    watcher.Detach(&first);
    EXPECT_EQ(first.GetWatcherCount(), 0);
}

// A list announces a new selection with a notification of its own; the sender still does not
// get its change back, and the other watchers get it once.
TEST_F(NTerminalParamTest, ListChangesDoNotComeBackToTheSender) {
    TerminalTree tree;
    TerminalSession a(&tree.root, 1);
    TerminalSession b(&tree.root, 2);
    a.Run("var machine/mode watch silent");
    b.Run("var machine/mode watch silent");
    // The text command takes the id of the item, whereas a SET frame carries its position.
    EXPECT_EQ(a.Run("set machine/mode 20"), "MSG: OK: value updated\r\n");
    EXPECT_EQ(tree.mode.GetSelectedId(), 20);
    // Exactly one line is expected, so a second event from the list's own notification would fail
    // here.
    EXPECT_EQ(b.Take(), "EVT: var /machine/mode set value 20\r\n");
    // Selected by the program, so there is no sender to leave out and both sessions are told.
    tree.mode.SelectById(30);
    EXPECT_EQ(a.Take(), "EVT: var /machine/mode set value 30\r\n");
    EXPECT_EQ(b.Take(), "EVT: var /machine/mode set value 30\r\n");
}

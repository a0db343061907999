/*
 * Types command lines into a session and compares the answers character by character, after first
 * checking how a line is split into words. Each line is split, its first word picks the command,
 * and the command acts on the session's connection or on the tree of folders and parameters. The
 * connection keeps the current folder, the folder last resolved, the device id, the prompt setting
 * and the mode from one line to the next, so the order of the calls within a test matters. Each
 * test builds its own tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/utils/terminal/NTerminalProtocol.h"
#include "support/TerminalSession.h"

using NUtils::NTerminalCommandLine;
using NUtils::NTerminalObject;
using testsupport::TerminalSession;
using testsupport::TerminalTree;

class NTerminalCommandLineTest : public testsupport::LoggedTest {};
class NTerminalInterpreterTest : public testsupport::LoggedTest {};

namespace {

// The received line follows RCV= after being split and joined again, not as it was typed.
const std::string kUnknown =
    "ERR: Unknown command. Type 'help' or 'var <variable name> help' for help. RCV=";

}  // namespace

TEST_F(NTerminalCommandLineTest, SplitsWordsAtBlanksWithBackslashEscapes) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
        std::string joined;
    };
    // Only blanks separate words, so a tab or carriage return stays inside its word. A backslash
    // at the very end has nothing to escape and is kept. Of eleven words the last is dropped, from
    // the joined line as well.
    const std::vector<Case> cases = {
        {"  var  a/b  print ", {"var", "a/b", "print"}, "var a/b print"},
        {"set x two\\ words", {"set", "x", "two words"}, "set x two words"},
        {"a\\\\b", {"a\\b"}, "a\\b"},
        {"end\\", {"end\\"}, "end\\"},
        {"tab\there\r", {"tab\there\r"}, "tab\there\r"},
        {"", {}, ""},
        {"1 2 3 4 5 6 7 8 9 10 11",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         "1 2 3 4 5 6 7 8 9 10"},
    };
    for (const Case& c : cases) {
        const NTerminalCommandLine line(c.line);
        // Every slot is read, not just the filled ones, because an unused slot must give an empty
        // word.
        for (int i = 0; i < NTerminalCommandLine::kMaxWords; ++i) {
            const std::string expected =
                static_cast<size_t>(i) < c.words.size() ? c.words[static_cast<size_t>(i)] : "";
            EXPECT_EQ(line.GetWord(i), expected) << c.line << " word " << i;
        }
        EXPECT_EQ(line.GetLine(), c.joined) << c.line;
    }
    EXPECT_EQ(NTerminalCommandLine::Escape("C:\\a b"), "C:\\\\a\\ b");
}

TEST_F(NTerminalInterpreterTest, AnswersUnknownCommandsWithTheReceivedLine) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    // Command names are case-sensitive: "ls" is known, "LS" is not.
    EXPECT_EQ(session.Run("LS"), kUnknown + "LS\r\n");
    // A line of blanks has no words and still gets the error, with nothing after RCV=.
    EXPECT_EQ(session.Run("   "), kUnknown + "\r\n");
    EXPECT_EQ(session.Run("frob  a\\ b"), kUnknown + "frob a b\r\n");
}

TEST_F(NTerminalInterpreterTest, AnswersHelpWithItsFixedText) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    // The heading ends with a bare line feed while the lines below it end with carriage return and
    // line feed, so a change of line endings shows up here too.
    EXPECT_EQ(session.Run("help"),
              " OK: Help\n"
              "----------------------------\r\n"
              "binary : Switch connection to binary mode\r\n"
              "cd <DIRECTORY> : change directory.\r\n"
              "delete: delete a folder or an object\r\n"
              "device <DEVIDE ID>: set the client device id\r\n"
              "exit: terminate the current session\r\n"
              "ls: list directory content\r\n"
              "noprompt: doesn't display the prompt\r\n"
              "update <DEVICE ID>: request update for variable. DEVICE_ID of the device "
              "requesting the update\r\n"
              "var <VARIABLE NAME> <COMMANDS> <PARAMETERS>: select a variable and execute a "
              "command\r\n"
              "set <VARIABLE NAME> <VALUE>: equivalent to: var <VARIABLE NAME> set value "
              "<VALUE>\r\n"
              "\r\n"
              "\r\n");
}

TEST_F(NTerminalInterpreterTest, ListsTheCurrentFolder) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    NUtils::NTerminalFolder empty("empty");
    tree.root.AddFolder(&empty);
    NIntParam fresh;
    // The parameter has a name but was never given a value, which the listing marks as not valid
    // and empty.
    fresh.SetName("fresh");
    auto* freshWrapper = new NUtils::NTerminalParam(&fresh, -1);
    tree.machine.AddObject(freshWrapper);
    tree.machine.AddObject(new NUtils::NTerminalVariable("blob", nullptr, nullptr, -1));

    // Names are padded to 20 columns and types to 15. Folders come first, then objects, both in
    // the order they were added.
    EXPECT_EQ(session.Run("ls"),
              " OK:  2 folder(s) and 1 object(s)\r\n"
              "machine             <FOLDER>\r\n"
              "empty               <FOLDER>\r\n"
              "on                  <VAR_BOOL>     true\r\n"
              "\r\n");
    EXPECT_EQ(session.Run("cd machine"), " OK: \r\n");
    // The four parameters of the tree plus the two added above make six. The label is shown here
    // without escapes, and the list shows the id of its selected item.
    EXPECT_EQ(session.Run("ls"),
              " OK:  0 folder(s) and 6 object(s)\r\n"
              "speed               <VAR_INT>      5\r\n"
              "gain                <VAR_DOUBLE>   0.500000\r\n"
              "label               <VAR_STRING>   two words\r\n"
              "mode                <VAR_LIST>     10\r\n"
              "fresh               <VAR_INT>      -2147483648 (not valid) (empty)\r\n"
              "blob                <DATA>         \r\n"
              "\r\n");
    EXPECT_EQ(session.Run("cd ../empty"), " OK: \r\n");
    EXPECT_EQ(session.Run("ls"), " OK:  0 folder(s) and 0 object(s)\r\n\r\n");
    // The wrapper refers to "fresh", which is destroyed before the tree, so it has to leave the
    // tree while both still exist. Passing true deletes the wrapper as well.
    tree.machine.RemoveObject(freshWrapper, true);
}

TEST_F(NTerminalInterpreterTest, ChangesFolderOnlyToOneThatExists) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    auto& connection = session.Connection();
    EXPECT_EQ(session.Run("cd machine"), " OK: \r\n");
    EXPECT_EQ(connection.GetCurrentFolder(), &tree.machine);
    EXPECT_EQ(connection.GetResolvedFolder(), &tree.machine);
    // A failed change leaves the session where it was.
    EXPECT_EQ(session.Run("cd nowhere"), "ERR: This folder doesn't exist\r\n");
    EXPECT_EQ(connection.GetCurrentFolder(), &tree.machine);
    // With no path there is nothing to follow, so the folder stays the same and the answer is
    // still OK.
    EXPECT_EQ(session.Run("cd"), " OK: \r\n");
    EXPECT_EQ(connection.GetCurrentFolder(), &tree.machine);
    // A lone slash counts as a relative path without words and goes nowhere. Reaching the root
    // takes "/.", an absolute path with one word.
    EXPECT_EQ(session.Run("cd /"), " OK: \r\n");
    EXPECT_EQ(connection.GetCurrentFolder(), &tree.machine);
    EXPECT_EQ(session.Run("cd /."), " OK: \r\n");
    EXPECT_EQ(connection.GetCurrentFolder(), &tree.root);
}

TEST_F(NTerminalInterpreterTest, AnswersTheSessionCommands) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    auto& connection = session.Connection();
    EXPECT_TRUE(connection.IsPromptEnabled());
    EXPECT_EQ(session.Run("noprompt"), " OK: Prompt disabled\r\n");
    EXPECT_FALSE(connection.IsPromptEnabled());

    struct Case {
        std::string line;
        int32_t id;
    };
    // The id is the leading number of the word: "-7x" gives -7, while "abc" and a missing word
    // both give 0.
    for (const Case& c : std::vector<Case>{
             {"device 42", 42}, {"device -7x", -7}, {"device abc", 0}, {"device", 0}}) {
        EXPECT_EQ(session.Run(c.line), " OK: Hello device ID #" + std::to_string(c.id) + "\r\n");
        EXPECT_EQ(connection.GetDeviceId(), c.id);
    }

    EXPECT_FALSE(connection.IsCloseRequested());
    // The command only requests the close; its answer is still delivered.
    EXPECT_EQ(session.Run("exit"), " OK: Closing connection\r\n");
    EXPECT_TRUE(connection.IsCloseRequested());
}

TEST_F(NTerminalInterpreterTest, SwitchesToBinaryOnce) {
    TerminalTree tree;
    TerminalSession first(&tree.root, 1);
    // Without "silent" the switch is announced by one last text event. A second "binary" changes
    // nothing and gets no answer.
    EXPECT_EQ(first.Run("binary"), "EVT: binary silent\r\n");
    EXPECT_FALSE(first.Connection().IsTextMode());
    EXPECT_EQ(first.Connection().GetConnectionType(), 1);
    EXPECT_EQ(first.Run("binary"), "");

    TerminalSession second(&tree.root, 2);
    EXPECT_EQ(second.Run("binary silent"), "");
    EXPECT_FALSE(second.Connection().IsTextMode());
    // Answers stay text lines in binary mode.
    EXPECT_EQ(second.Run("cd machine"), " OK: \r\n");
}

TEST_F(NTerminalInterpreterTest, ReportsWhatAVarPathDoesNotName) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    tree.root.AddObject(new NTerminalObject("plain", 0));
    struct Case {
        std::string line;
        std::string answer;
    };
    // The folder error quotes the whole path, last word included, while the object error quotes
    // only the last word. "machine" is a folder, so as an object it doesn't exist. A bare "set" is
    // reported as an object named "set", which fits the help's "var <VARIABLE NAME> set value
    // <VALUE>" with both parts left empty.
    const std::vector<Case> cases = {
        {"var", "ERR: The folder '/'doesn't exist\r\n"},
        {"var //", "ERR: The folder '/'doesn't exist\r\n"},
        {"var a/b/x print", "ERR: The folder '/a/b/x/'doesn't exist\r\n"},
        {"var machine print", "ERR: The object 'machine' doesn't exist\r\n"},
        {"var machine/nope print", "ERR: The object 'nope' doesn't exist\r\n"},
        {"var plain print", " OK: This object 'plain' is not a variable (NParam)\r\n"},
        {"set", "ERR: The object 'set' doesn't exist\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session.Run(c.line), c.answer) << c.line;
    }
    EXPECT_EQ(session.Connection().GetResolvedFolder(), &tree.root);
    session.Run("var nowhere/x print");
    // A path whose folder can't be found clears the resolved folder, so code that uses it after a
    // var command must allow for null.
    EXPECT_EQ(session.Connection().GetResolvedFolder(), nullptr);
}

TEST_F(NTerminalInterpreterTest, SetsValuesThroughTheSetCommand) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    EXPECT_EQ(session.Run("set machine/speed 7"), "MSG: OK: value updated\r\n");
    EXPECT_EQ(tree.speed.GetValue(), 7);
    // Only the word right after the name is the value; anything further is ignored.
    EXPECT_EQ(session.Run("set /machine/gain 1.25 ignored"), "MSG: OK: value updated\r\n");
    EXPECT_DOUBLE_EQ(tree.gain.GetValue(), 1.25);
}

// An escaped blank keeps the value one word, and so does a backslash.
TEST_F(NTerminalInterpreterTest, SetKeepsTheWholeEscapedValue) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    // If the escapes were lost on the way, the value would end at the first blank and only "three"
    // would be stored.
    EXPECT_EQ(session.Run("set machine/label three\\ little\\ words"),
              "MSG: OK: value updated\r\n");
    EXPECT_EQ(tree.label.GetValue(), "three little words");
    // The typed line holds two backslashes, which stand for one in the stored text.
    EXPECT_EQ(session.Run("set machine/label C:\\\\temp"), "MSG: OK: value updated\r\n");
    EXPECT_EQ(tree.label.GetValue(), "C:\\temp");
    EXPECT_EQ(session.Run("var machine/label set value a\\ b"), "MSG: OK: value updated\r\n");
    EXPECT_EQ(tree.label.GetValue(), "a b");
}

TEST_F(NTerminalInterpreterTest, DeletesObjectsOfTheCurrentFolderOnly) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    // The argument is a plain name in the current folder, not a path, so an existing object
    // elsewhere isn't found. A folder isn't found either, as only objects are searched.
    EXPECT_EQ(session.Run("delete machine/speed"), "ERR: The object doesn't exist\r\n");
    EXPECT_EQ(session.Run("delete machine"), "ERR: The object doesn't exist\r\n");
    EXPECT_EQ(session.Run("delete"), "ERR: The object doesn't exist\r\n");
    session.Run("cd machine");
    EXPECT_EQ(session.Run("delete speed"), " OK: Object deleted\r\n");
    EXPECT_EQ(tree.machine.FindObject("speed"), nullptr);
    // The parameter outlives its deleted wrapper. Had the wrapper stayed registered, the next
    // value change would notify an object that is gone.
    EXPECT_EQ(tree.speed.GetObserverCount(), 0u);
    EXPECT_EQ(session.Run("delete speed"), "ERR: The object doesn't exist\r\n");
}

TEST_F(NTerminalInterpreterTest, UpdateReportsEveryFolderToARequester) {
    TerminalTree tree;
    TerminalSession session(&tree.root);
    NUtils::NTerminalFolder empty("empty");
    tree.machine.AddFolder(&empty);
    // With master 5, the gain is left out for requester 5 but not for a request without an id.
    session.Run("var machine/gain set master 5");
    session.Take();

    // Lists are left out; a parameter whose master is the requester too.
    EXPECT_EQ(session.Run("update 5"),
              " OK: \r\nEVT: var /on set value true\r\n\r\n"
              " OK: \r\nEVT: var /machine/speed set value 5\r\n"
              "EVT: var /machine/label set value two\\ words\r\n\r\n"
              " OK: \r\n");
    EXPECT_EQ(session.Run("update"),
              " OK: \r\nEVT: var /on set value true\r\n\r\n"
              " OK: \r\nEVT: var /machine/speed set value 5\r\n"
              "EVT: var /machine/gain set value 0.500000\r\n"
              "EVT: var /machine/label set value two\\ words\r\n\r\n"
              " OK: \r\n");
}

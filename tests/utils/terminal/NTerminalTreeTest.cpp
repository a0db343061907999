/*
 * Checks the folder tree beneath the terminal without running any text commands. A path text is
 * cut into words by a location, and folders then follow those words through their parent and child
 * links to reach a folder, the owner of an object or the object itself. Nodes here live on the
 * stack, so objects are taken out of their folder before they are destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/utils/io/NIoStream.h"
#include "src/utils/terminal/NTerminalObject.h"
#include "src/utils/terminal/NTerminalProtocol.h"
#include "support/TerminalSession.h"

using NUtils::NTerminalFolder;
using NUtils::NTerminalFolderLocation;
using NUtils::NTerminalObject;

class NTerminalFolderTest : public testsupport::LoggedTest {};
class NTerminalFolderLocationTest : public testsupport::LoggedTest {};
class NTerminalObjectTest : public testsupport::LoggedTest {};

namespace {

// Reads just the first GetCount() words, so a comparison checks the count and the contents
// together.
std::vector<std::string> Words(const NTerminalFolderLocation& location) {
    std::vector<std::string> words;
    for (uint32_t i = 0; i < location.GetCount(); ++i) {
        words.push_back(location.GetWord(i));
    }
    return words;
}

// A small tree: root / a / b, with objects x in b and y in root.
struct Tree {
    // Adding a node also sets its parent, which paths and ".." depend on.
    Tree() {
        root.AddFolder(&a);
        a.AddFolder(&b);
        b.AddObject(&x);
        root.AddObject(&y);
    }
    // Members are destroyed in reverse order, x and y first, so without this b and root would
    // still point at them when their own turn comes. Passing false keeps the removal from deleting
    // objects that aren't on the heap.
    ~Tree() {
        b.RemoveObject(&x, false);
        root.RemoveObject(&y, false);
    }
    NTerminalFolder root{"root"};
    NTerminalFolder a{"a"};
    NTerminalFolder b{"b"};
    NTerminalObject x{"x", 0};
    NTerminalObject y{"y", 0};
};

}  // namespace

TEST_F(NTerminalFolderLocationTest, SplitsPathTextsIntoWords) {
    struct Case {
        std::string text;
        bool absolute;
        std::vector<std::string> words;
    };
    // A leading slash makes a path absolute only if something follows it: "/" is relative, "//" is
    // absolute, and neither has words. Empty parts are dropped. Blanks are trimmed at the start of
    // the text but kept after a slash, so " a/ b" gives "a" and " b". Blanks alone leave one empty
    // word, while an empty text leaves none. Words after the tenth are dropped.
    const std::vector<Case> cases = {
        {"a//b", false, {"a", "b"}},
        {"a/b/", false, {"a", "b"}},
        {" a/ b", false, {"a", " b"}},
        {"/", false, {}},
        {"/.", true, {"."}},
        {"//", true, {}},
        {"", false, {}},
        {"   ", false, {""}},
        {"/cycle/Edger/status/", true, {"cycle", "Edger", "status"}},
        {"a b/c", false, {"a b", "c"}},
        {"1/2/3/4/5/6/7/8/9/10/11", false, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"1/2/3/4/5/6/7/8/9/10/", false, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const Case& c : cases) {
        const NTerminalFolderLocation location(c.text);
        EXPECT_EQ(location.IsAbsolute(), c.absolute) << '"' << c.text << '"';
        EXPECT_EQ(Words(location), c.words) << '"' << c.text << '"';
    }
}

TEST_F(NTerminalFolderLocationTest, PopsTheRootMarkerFirstAndGivesFolderTexts) {
    NTerminalFolderLocation location("/a/b/x");
    EXPECT_EQ(location.GetFolderText(), "/a/b/x/");
    EXPECT_EQ(location.GetLastWord(), "x");
    // For an absolute path the first pop returns the root marker. It isn't one of the words, so
    // the count stays 3.
    EXPECT_EQ(location.PopFirst(), "/");
    EXPECT_EQ(location.GetCount(), 3u);
    EXPECT_EQ(location.PopFirst(), "a");
    EXPECT_EQ(Words(location), (std::vector<std::string>{"b", "x"}));

    NTerminalFolderLocation empty("");
    // Popping from an empty location returns an empty text and leaves the count at 0 instead of
    // wrapping below it.
    EXPECT_EQ(empty.PopFirst(), "");
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_EQ(empty.GetLastWord(), "");
    EXPECT_EQ(empty.GetFolderText(), "/");
}

TEST_F(NTerminalFolderTest, AddsOnlyNodesWithNewNames) {
    NTerminalFolder root("root");
    NTerminalObject first("p", 0);
    NTerminalObject second("p", 0);
    NTerminalFolder sub("p");
    root.AddObject(&first);
    // The name is taken, so this is ignored and "second" gets no parent. Adding "first" again
    // doesn't list it twice either.
    root.AddObject(&second);
    root.AddObject(&first);
    EXPECT_EQ(root.GetObjectCount(), 1);
    EXPECT_EQ(second.GetParentFolder(), nullptr);
    EXPECT_EQ(first.GetParentFolder(), &root);
    // Folders and objects are separate lists; ContainsName looks at both.
    root.AddFolder(&sub);
    EXPECT_EQ(root.GetFolderCount(), 1);
    EXPECT_TRUE(root.ContainsName("p"));
    EXPECT_FALSE(root.ContainsName("P"));
    EXPECT_EQ(root.FindObject("p"), &first);
    EXPECT_EQ(root.FindFolder("p"), &sub);

    // Removal is by identity, and clears the parent.
    EXPECT_FALSE(root.RemoveObject(&second, false));
    // "first" is destroyed before "root", so it has to be out of the folder by the end of the
    // test.
    EXPECT_TRUE(root.RemoveObject(&first, false));
    EXPECT_EQ(first.GetParentFolder(), nullptr);
    EXPECT_EQ(root.GetObjectCount(), 0);
}

TEST_F(NTerminalFolderTest, GivesPathsOfNodes) {
    Tree t;
    // The root's own path is empty, which is why the paths below it start with a single slash.
    EXPECT_EQ(t.root.GetPath(), "");
    EXPECT_EQ(t.y.GetPath(), "/y");
    EXPECT_EQ(t.x.GetPath(), "/a/b/x");
    NTerminalObject loose("loose", 0);
    // A node without a parent has no root to start from and gets "./" in front.
    EXPECT_EQ(loose.GetPath(), "./loose");
    EXPECT_TRUE(t.root.IsRoot());
    EXPECT_EQ(t.b.GetRoot(), &t.root);
}

TEST_F(NTerminalFolderTest, NavigatesCdPaths) {
    Tree t;
    struct Case {
        NTerminalFolder* from;
        std::string path;
        NTerminalFolder* expected;
    };
    // A path without words stays put, whether it is empty, "/" or "//". An absolute path with
    // words starts at the root, so "/a" works from b. Going up from the root stays there. One
    // missing step makes the whole result null, even in the middle as in "a/c/b".
    const std::vector<Case> cases = {
        {&t.b, "", &t.b},         {&t.b, "/", &t.b},
        {&t.b, "/.", &t.root},    {&t.b, "//", &t.b},
        {&t.root, "..", &t.root}, {&t.b, "..", &t.a},
        {&t.b, ".", &t.b},        {&t.root, "a/b", &t.b},
        {&t.b, "/a", &t.a},       {&t.root, "a/../a/b/", &t.b},
        {&t.root, "c", nullptr},  {&t.root, "a/c/b", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from->Navigate(NTerminalFolderLocation(c.path)), c.expected)
            << '"' << c.path << '"';
    }
}

TEST_F(NTerminalFolderTest, FindsTheOwnersOfObjectPaths) {
    Tree t;
    // The last word names the object, so only the words before it are followed as folders.
    EXPECT_EQ(t.root.NavigateToOwner(NTerminalFolderLocation("a/b/x")), &t.b);
    EXPECT_EQ(t.b.NavigateToOwner(NTerminalFolderLocation("x")), &t.b);
    EXPECT_EQ(t.b.NavigateToOwner(NTerminalFolderLocation("/y")), &t.root);
    // Without a last word there is no object name, and so no owner.
    EXPECT_EQ(t.root.NavigateToOwner(NTerminalFolderLocation("")), nullptr);
    EXPECT_EQ(t.root.FindVariable("a/b/x"), &t.x);
    EXPECT_EQ(t.b.FindVariable("/a/b/x"), &t.x);
    EXPECT_EQ(t.b.FindVariable("../../y"), &t.y);
    // The owner "a" is found, but "b" is a folder in it, and only objects count as a result.
    EXPECT_EQ(t.root.FindVariable("a/b"), nullptr);
}

// An absolute path whose words are all dropped names no object: nothing past the words is read.
TEST_F(NTerminalFolderTest, FindsNoOwnerForAPathOfSlashesOnly) {
    Tree t;
    // The same text is harmless for Navigate, which stays in the folder; here an object name is
    // required, so the answer is null.
    EXPECT_EQ(t.b.NavigateToOwner(NTerminalFolderLocation("//")), nullptr);
    EXPECT_EQ(t.b.NavigateToOwner(NTerminalFolderLocation("///")), nullptr);
    EXPECT_EQ(t.b.FindVariable("//"), nullptr);
}

TEST_F(NTerminalFolderTest, ListsFoldersThenObjects) {
    NTerminalFolder empty("e");
    EXPECT_EQ(empty.Describe(), " 0 folder(s) and 0 object(s)\r\n");

    NTerminalFolder root("root");
    NTerminalFolder shortName("abc");
    NTerminalFolder longName("abcdefghijklmnopqrstuvwxy");
    NTerminalObject plain("obj", 0);
    root.AddFolder(&shortName);
    root.AddFolder(&longName);
    root.AddObject(&plain);
    // Names are padded to 20 columns but never cut, so the 25-letter one runs straight into its
    // type. A plain object's entry has no line end of its own.
    EXPECT_EQ(root.Describe(),
              " 2 folder(s) and 1 object(s)\r\n"
              "abc                 <FOLDER>\r\n"
              "abcdefghijklmnopqrstuvwxy<FOLDER>\r\n"
              "obj                 <OBJECT>");
    root.RemoveObject(&plain, false);
}

TEST_F(NTerminalObjectTest, AnswersUnknownCommandAsAMessage) {
    NTerminalFolder root("root");
    NUtils::NIoStream out;
    // The connection is built directly on the stream, without a session, so the stream shows
    // exactly what Execute wrote.
    NUtils::NTerminalConnection connection(1, out, &root);
    NTerminalObject plain("obj", 0);
    plain.Execute(connection, out);
    EXPECT_EQ(out.Peek(), "MSG: Unknown command\r\n");
}

/*
 * Checks XML documents and the atomic file writing used beside them. Elements are handles into
 * their document: lookups ignore case and return a null handle when nothing fits, so calls can be
 * chained. Loading reports a status, and saving refuses names that could not be read back. The
 * file tests make writes fail at set stages and then look at the target and at temporary files
 * left in its folder.
 */
#include "src/utils/io/NXml.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "src/utils/io/NAtomicFile.h"
#include "support/TempDir.h"

using NUtils::NXmlDocument;
using NUtils::NXmlElement;
using NUtils::NXmlStatus;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The lookups below rely on these positions: Item 0, other 1, ITEM 2, Empty 3 and Blank 4. The
// blanks and line feeds between elements are not children.
constexpr const char* kSample =
    "<?xml version=\"1.0\"?>\n"
    "<Root Number=\"12\">\n"
    "\t<Item>first</Item>\n"
    "\t<other/>\n"
    "\t<ITEM kind=\"b\">second</ITEM>\n"
    "\t<Empty></Empty>\n"
    "\t<Blank> </Blank>\n"
    "</Root>\n";

// Counts every entry in the folder, so a temporary file left beside the target shows up whatever
// its name.
int CountFiles(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

}  // namespace

TEST(NXml, FindsElementsAndAttributesWithoutRegardToCase) {
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText(kSample), NXmlStatus::Ok);
    NXmlElement root = doc.GetRoot("root");
    ASSERT_FALSE(root.IsNull());
    EXPECT_EQ(root.GetName(), "Root");
    // The fallback "-" occurs nowhere in the sample, so a missing value shows as a mismatch.
    EXPECT_EQ(root.GetAttribute("NUMBER").value_or("-"), "12");
    EXPECT_FALSE(root.GetAttribute("Missing").has_value());

    EXPECT_EQ(root.GetChildCount(), 5);
    EXPECT_EQ(root.GetChildCount("item"), 2);
    EXPECT_EQ(root.FindChild("item").GetTextOr("-"), "first");
    // The second argument counts from 0 among the children of that name, passing over "other" in
    // between.
    EXPECT_EQ(root.FindChild("item", 1).GetTextOr("-"), "second");
    EXPECT_TRUE(root.FindChild("item", 2).IsNull());
    // Unlike the index above, a position counts all children, which is why "other" is at 1.
    EXPECT_EQ(root.FindChildPosition("OTHER"), 1);
    EXPECT_EQ(root.FindChildPosition("nothing"), -1);
    EXPECT_EQ(root.GetChild(2).GetAttributeOr("Kind", "-"), "b");
    // One past the last child gives a null handle, not an error.
    EXPECT_TRUE(root.GetChild(5).IsNull());
    EXPECT_EQ(root.FindChild("item").GetNextSibling("Item").GetTextOr("-"), "second");
    EXPECT_EQ(root.FindChild("other").GetParent(), root);
}

TEST(NXml, TellsTextFromNoText) {
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText(kSample), NXmlStatus::Ok);
    NXmlElement root = doc.GetRoot("Root");
    EXPECT_FALSE(root.FindChild("other").GetText().has_value());
    // An open and close tag with nothing between is treated like a self-closing one: no value,
    // rather than an empty string.
    EXPECT_FALSE(root.FindChild("Empty").GetText().has_value());
    // A text of blanks that is an element's only content is a value and survives.
    EXPECT_EQ(root.FindChild("Blank").GetText().value_or("-"), " ");
    // Chained lookups through missing elements answer nothing rather than fail.
    EXPECT_FALSE(root.FindChild("a").FindChild("b").GetText().has_value());
    EXPECT_EQ(root.FindChild("a").GetChildCount(), 0);
}

TEST(NXml, ReportsWhyALoadFailed) {
    TempDir dir;
    NXmlDocument doc;
    EXPECT_EQ(doc.LoadFile(dir / "none.xml"), NXmlStatus::Missing);
    EXPECT_EQ(doc.LoadFile(dir.Path()), NXmlStatus::Unreadable) << "a folder is no document";

    struct Case {
        const char* text;
        NXmlStatus status;
    };
    // The first malformed text never closes its root, the second closes the wrong element. The
    // valid one comes last, so it also shows that a good load clears the error of the load before.
    const Case cases[] = {
        {"", NXmlStatus::Empty},
        {" \n\t", NXmlStatus::Empty},
        {"<?xml version=\"1.0\"?>\n<root>\n\t<a>1</a>\n", NXmlStatus::Malformed},
        {"<root><a></b></root>", NXmlStatus::Malformed},
        {"<root/>", NXmlStatus::Ok},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "f.xml", c.text);
        EXPECT_EQ(doc.LoadFile(dir / "f.xml"), c.status) << c.text;
        if (c.status == NXmlStatus::Ok) {
            EXPECT_TRUE(doc.GetLoadError().empty());
        } else {
            // A failed load leaves no partial tree to be read by mistake.
            EXPECT_TRUE(doc.GetRoot("root").IsNull()) << c.text;
            EXPECT_FALSE(doc.GetLoadError().empty());
        }
    }
    WriteFile(dir / "f.xml", "<root><a></b></root>");
    doc.LoadFile(dir / "f.xml");
    // A parse error names the place in the text where it arose.
    EXPECT_NE(doc.GetLoadError().find("offset"), std::string::npos) << doc.GetLoadError();
}

TEST(NXml, DeclaredRootNeedsTheDeclaration) {
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<root><a/></root>"), NXmlStatus::Ok);
    EXPECT_FALSE(doc.HasDeclaration());
    // Same document, two answers: GetRoot accepts it, GetDeclaredRoot insists on the XML
    // declaration.
    EXPECT_TRUE(doc.GetDeclaredRoot("root").IsNull());
    EXPECT_FALSE(doc.GetRoot("root").IsNull());

    // Loading again replaces the former contents. The root is found without regard to case but
    // keeps its own spelling, "ROOT".
    ASSERT_EQ(doc.LoadText("<?xml version=\"1.0\"?><ROOT><a/></ROOT>"), NXmlStatus::Ok);
    EXPECT_TRUE(doc.HasDeclaration());
    EXPECT_EQ(doc.GetDeclaredRoot("root").GetName(), "ROOT");
}

TEST(NXml, WritesIndentedWithDeclarationAndEscapes) {
    NXmlDocument doc;
    // Also supplies the declaration line that the expected text begins with.
    NXmlElement root = doc.CreateRoot("root");
    NXmlElement group = root.AppendChild("hardware");
    NXmlElement value = group.AppendChild("Text");
    value.AppendAttribute("valid", "yes");
    // Quotes, ampersands and the opening bracket are escaped in the output; the closing bracket
    // may stand as it is.
    value.AppendAttribute("note", "a \"b\" & <c>");
    value.AppendText("x < y & z");
    // Without content, the element is written in the short form, with a blank before the slash.
    group.AppendChild("Empty");
    root.AppendChild("last").SetText("1");

    const std::string expected =
        "<?xml version=\"1.0\"?>\n"
        "<root>\n"
        "\t<hardware>\n"
        "\t\t<Text valid=\"yes\" note=\"a &quot;b&quot; &amp; &lt;c>\">x &lt; y &amp; z</Text>\n"
        "\t\t<Empty />\n"
        "\t</hardware>\n"
        "\t<last>1</last>\n"
        "</root>\n";
    EXPECT_EQ(doc.ToText(), expected);

    TempDir dir;
    std::string error;
    ASSERT_TRUE(doc.SaveFile(dir / "out.xml", &error)) << error;
    // The file must hold the same bytes as ToText, line ends included.
    EXPECT_EQ(ReadFile(dir / "out.xml"), expected);

    NXmlDocument back;
    ASSERT_EQ(back.LoadFile(dir / "out.xml"), NXmlStatus::Ok);
    NXmlElement text = back.GetDeclaredRoot("root").FindChild("hardware").FindChild("text");
    // Reading back must undo the escapes, in the text as in the attribute below.
    EXPECT_EQ(text.GetTextOr("-"), "x < y & z");
    EXPECT_EQ(text.GetAttributeOr("note", "-"), "a \"b\" & <c>");
}

TEST(NXml, EditsTheTree) {
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<?xml version=\"1.0\"?><root><Type name=\"A\" x=\"1\"><m>1</m><m>2</m>"
                           "</Type><Type name=\"B\"/></root>"),
              NXmlStatus::Ok);
    NXmlElement type = doc.GetRoot("root").FindChild("type");
    EXPECT_TRUE(type.RemoveAttribute("NAME"));
    // The call above removed "name" although it was spelled "NAME", so there is nothing left to
    // remove.
    EXPECT_FALSE(type.RemoveAttribute("name"));
    // Changes the existing "x" in place: no second attribute appears, and the first spelling is
    // kept.
    type.SetAttribute("X", "2");
    EXPECT_EQ(type.GetAttributeCount(), 1);
    EXPECT_EQ(type.GetAttributeName(0), "x");
    EXPECT_EQ(type.GetAttributeOr("x", "-"), "2");
    EXPECT_TRUE(type.RemoveAttributeAt(0));
    EXPECT_EQ(type.GetAttributeCount(), 0);

    EXPECT_TRUE(type.RemoveChild(type.FindChild("m", 1)));
    // The root is the parent of this element, not its child, so nothing is removed and one "m"
    // remains.
    EXPECT_FALSE(type.RemoveChild(doc.GetRoot("root")));
    EXPECT_EQ(type.GetChildCount(), 1);
    type.SetText("t");
    // Takes away elements only; the text set just before stays.
    type.RemoveChildElements();
    EXPECT_EQ(type.GetChildCount(), 0);
    EXPECT_EQ(type.GetTextOr("-"), "t");
    // The handle refers to the element in the document, so the new name is seen from the root as
    // well.
    type.SetName("Renamed");
    EXPECT_EQ(doc.GetRoot("root").GetChild(0).GetName(), "Renamed");
}

TEST(NXml, SavesOneElementAsADocumentOfItsOwn) {
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<root><Type name=\"Factory\"><Material001><ID>1</ID></Material001>"
                           "</Type></root>"),
              NXmlStatus::Ok);
    NXmlElement type = doc.GetRoot("root").FindChild("Type");
    // The renaming happens in the loaded tree, since SaveElement writes an element under the name
    // it has at that moment.
    type.SetName("root");
    type.RemoveAttribute("name");
    TempDir dir;
    // The saved element becomes a root: it gets a declaration, and its indentation starts again at
    // the margin.
    ASSERT_TRUE(NXmlDocument::SaveElement(type, dir / "materials.xml"));
    EXPECT_EQ(ReadFile(dir / "materials.xml"),
              "<?xml version=\"1.0\"?>\n<root>\n\t<Material001>\n\t\t<ID>1</ID>\n"
              "\t</Material001>\n</root>\n");
}

TEST(NXml, RefusesToWriteANameThatCannotBeReadBack) {
    TempDir dir;
    // A file already in place shows that a refused save leaves the target untouched.
    WriteFile(dir / "keep.xml", "old");
    // A blank inside, a digit in front, nothing at all, and a markup character. The first two
    // would parse as something else, or not at all, when read back.
    for (const char* bad : {"Cutter 20mm", "1st", "", "a<b"}) {
        NXmlDocument doc;
        doc.CreateRoot("root").AppendChild(bad);
        std::string error;
        EXPECT_FALSE(doc.SaveFile(dir / "keep.xml", &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(ReadFile(dir / "keep.xml"), "old");
    // Digits, dots and dashes are allowed after the first character, and an underscore may come
    // first.
    for (const char* good : {"_1.0mm", "Drill-Mill", "Material001", "a:b"}) {
        EXPECT_TRUE(NUtils::IsValidXmlName(good)) << good;
    }
}

TEST(NAtomicFile, ReplacesTheFileWhole) {
    TempDir dir;
    const std::string path = dir / "doc.xml";
    WriteFile(path, "old contents");
    std::string error;
    ASSERT_TRUE(NUtils::WriteFileAtomically(path, "new", &error)) << error;
    EXPECT_EQ(ReadFile(path), "new");
    // Only the target is left; the temporary file has taken its place.
    EXPECT_EQ(CountFiles(dir.Path()), 1);
}

TEST(NAtomicFile, AFailureAtAnyStageKeepsTheOldFile) {
    struct Case {
        NUtils::NWriteFault fault;
        int filesAfter;  // the target, plus the partial temporary file a crash leaves
    };
    const Case cases[] = {
        {NUtils::NWriteFault::FailCreate, 1},
        {NUtils::NWriteFault::FailWrite, 1},
        {NUtils::NWriteFault::CrashMidWrite, 2},
    };
    for (const Case& c : cases) {
        // A new folder for each case, because the file left by the simulated crash would upset the
        // count of the next one.
        TempDir dir;
        const std::string path = dir / "doc.xml";
        WriteFile(path, "old contents");
        // The fault is set for the whole process and strikes the next write, so it must be placed
        // right before the call it is meant for.
        NUtils::InjectWriteFault(c.fault);
        std::string error;
        EXPECT_FALSE(NUtils::WriteFileAtomically(path, std::string(1000, 'x'), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadFile(path), "old contents");
        EXPECT_EQ(CountFiles(dir.Path()), c.filesAfter);
        // The fault was used up: the next write goes through.
        EXPECT_TRUE(NUtils::WriteFileAtomically(path, "new"));
        EXPECT_EQ(ReadFile(path), "new");
    }
}

TEST(NAtomicFile, AFileWrittenInPiecesAppearsWholeAtItsCommitOnly) {
    TempDir dir;
    const std::string path = dir / "doc.xml";
    WriteFile(path, "old contents");
    {
        // Leaves its scope without a Commit, and the destructor then drops what was appended.
        NUtils::NAtomicFileWriter dropped(path);
        dropped.Append("never ");
        dropped.Append("kept");
    }
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(CountFiles(dir.Path()), 1) << "a writer given up removes its temporary file";

    NUtils::NAtomicFileWriter writer(path);
    // An empty piece is allowed and adds nothing. The target is read after each piece to show that
    // nothing reaches it early.
    for (const char* piece : {"<a>", "", "b", "</a>\n"}) {
        writer.Append(piece);
        EXPECT_EQ(ReadFile(path), "old contents");
    }
    std::string error;
    ASSERT_TRUE(writer.Commit(&error)) << error;
    EXPECT_EQ(ReadFile(path), "<a>b</a>\n");
    // A writer is good for one commit. The second one fails and leaves the file as the first one
    // wrote it.
    EXPECT_FALSE(writer.Commit(&error)) << "a second commit";
    EXPECT_EQ(CountFiles(dir.Path()), 1);

    // A fault strikes a writer that never had anything to write, too.
    NUtils::InjectWriteFault(NUtils::NWriteFault::FailWrite);
    NUtils::NAtomicFileWriter empty(path);
    // The constructor cannot report a failure, so it comes out here.
    EXPECT_FALSE(empty.Commit(&error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), "<a>b</a>\n");
    EXPECT_EQ(CountFiles(dir.Path()), 1);
}

TEST(NAtomicFile, ALargeFileReplacedIsFreedApartAndReadersKeepTheOldOne) {
    // Large files lose their old contents on another thread; a reader that had the old file
    // open reads it whole, and no second name stays behind.
    TempDir dir;
    const std::string path = dir / "big.xml";
    // 6 MiB of old and 5 MiB of new contents. Size and letter both differ, so a mix of the two
    // could not pass for either.
    const std::string old(6u << 20, 'o');
    const std::string fresh(5u << 20, 'n');
    WriteFile(path, old);
    // Opened before the replacement on purpose: an open file keeps its contents on POSIX systems
    // even when its name passes to another file.
    std::ifstream reader(path, std::ios::binary);
    ASSERT_TRUE(NUtils::WriteFileAtomically(path, fresh));
    EXPECT_EQ(ReadFile(path), fresh);
    const std::string before((std::istreambuf_iterator<char>(reader)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(before, old);
    // The other thread may still be at work, so this waits up to 500 x 10 ms = 5 s and stops as
    // soon as one file is left.
    for (int i = 0; i < 500 && CountFiles(dir.Path()) > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(CountFiles(dir.Path()), 1);
}

TEST(NAtomicFile, RemovesWhatSavesOfTheSameFileLeftWhenTheirProcessDied) {
    // A process that has ended: its saves can no longer be running.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit, which skips exit handlers and the flushing of buffers, so it
    // neither repeats pending test output nor runs any more tests.
    if (child == 0) {
        ::_exit(0);
    }
    // Until it is waited for, an ended child keeps its process number and could still pass for
    // running.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string self = std::to_string(::getpid());

    TempDir dir;
    const std::string path = dir / "doc.xml";
    WriteFile(path, "old");
    // Temporary names are the target's name, ".tmp", the process number, a dot and a counter.
    // These two fit the pattern and belong to a dead process.
    const std::vector<std::string> stale = {"doc.xml.tmp" + dead + ".0",
                                            "doc.xml.tmp" + dead + ".17"};
    // Each name breaks one condition for removal: a living process, another target, no counter, a
    // counter or process number that is not numeric, or a different suffix.
    const std::vector<std::string> kept = {
        "doc.xml.tmp" + self + ".3",    // a save of this process may be running
        "other.xml.tmp" + dead + ".1",  // another document's: its own next save removes it
        "doc.xml.tmp" + dead,           // not of our naming
        "doc.xml.tmp" + dead + ".x",   "doc.xml.tmpx.1", "doc.xml.bak",
    };
    for (const auto& names : {stale, kept}) {
        for (const std::string& name : names) {
            WriteFile(dir / name, "partial");
        }
    }
    // The clean-up is part of an ordinary write to the same target; no separate call is needed.
    ASSERT_TRUE(NUtils::WriteFileAtomically(path, "new"));
    EXPECT_EQ(ReadFile(path), "new");
    for (const std::string& name : stale) {
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    }
}

TEST(NAtomicFile, ReportsAFolderThatDoesNotExist) {
    TempDir dir;
    std::string error;
    // Missing folders are not created, so the write already fails at its temporary file.
    EXPECT_FALSE(NUtils::WriteFileAtomically(dir / "no/such/doc.xml", "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

// The stream reader must read every file exactly as the document reader reads it: the same
// elements found, the same values, flags and texts applied. What it does not read itself it must
// leave to the document reader, which then answers (broken files among them).

#include "src/utils/setup/NSetupStreamReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupParser.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A tree of parameters of every kind, with the awkward cases of lookups: two parameters of one
// name, a parameter and a group of one name, nested groups, names in mixed letter case.
struct Tree {
    NSetupFile file{"machine.xml"};
    NBoolParam on;
    NIntParam count, twin, deep, label2;
    NDoubleParam gain;
    NStringParam label, note;
    NListParam mode;

    Tree() {
        on.Init(true, "On");
        count.Init(3, 0, 9, "Count", false);
        twin.Init(4, 0, 9, "count", false);
        gain.Init(0.5, 0.0, 2.0, "Gain");
        label.Init("two words", "Label");
        note.Init("n", "Note");
        mode.SetName("Mode");
        mode.AddItem(new NListItem(0, "ten", 10, true, 0));
        mode.AddItem(new NListItem(0, "twenty", 20, true, 0));
        deep.Init(-1, -100, 100, "Deep", false);
        label2.Init(5, 0, 9, "Depth", false);
        NSetupGroup* hardware = file.AddGroup(new NSetupGroup("hardware"));
        for (NParam* p : std::initializer_list<NParam*>{&on, &count, &twin, &gain, &label, &mode}) {
            hardware->AddParam(p);
        }
        NSetupGroup* probe =
            hardware->AddGroup(new NSetupGroup("parts"))->AddGroup(new NSetupGroup("Probe"));
        probe->AddParam(&deep);
        // A group named as a parameter of its parent.
        hardware->AddGroup(new NSetupGroup("Label"))->AddParam(&label2);
        file.AddGroup(new NSetupGroup("other"))->AddParam(&note);
    }
    std::vector<const NParam*> Params() const {
        return {&on, &count, &twin, &gain, &label, &mode, &deep, &label2, &note};
    }
};

void ExpectSame(const Tree& a, const Tree& b, const std::string& what) {
    const auto pa = a.Params();
    const auto pb = b.Params();
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pa[i]->ToText(), pb[i]->ToText()) << pa[i]->GetName() << " in " << what;
        EXPECT_EQ(pa[i]->IsValid(), pb[i]->IsValid()) << pa[i]->GetName() << " in " << what;
        EXPECT_EQ(pa[i]->IsEmpty(), pb[i]->IsEmpty()) << pa[i]->GetName() << " in " << what;
    }
}

// Reads the text both ways (the stream through a buffer of the given size) and compares.
// Answers whether the stream reader read it itself.
bool ReadsAsTheDocumentReader(const std::string& path, const std::string& text,
                              const NSetupAddress& address, size_t bufferSize) {
    WriteFile(path, text);
    Tree streamed, documented;
    NSetupStreamReader reader(bufferSize);
    const auto status =
        reader.Read(path, streamed.file, address, NSetupStreamReader::Extent::Whole);
    std::string error;
    const NUtils::NXmlStatus expected =
        NXmlSetupParser().Read(path, documented.file, address, &error);
    if (!status) {
        return false;
    }
    EXPECT_EQ(*status, expected) << text;
    ExpectSame(streamed, documented, text);
    return true;
}

const char* const kWritten =
    "<?xml version=\"1.0\"?>\n"
    "<root>\n"
    "\t<hardware>\n"
    "\t\t<On valid=\"yes\" empty=\"no\">false</On>\n"
    "\t\t<Count valid=\"yes\" empty=\"no\" min=\"0\" max=\"9\">7</Count>\n"
    "\t\t<Gain valid=\"no\" empty=\"no\" min=\"0.000000\" max=\"2.000000\">11.5</Gain>\n"
    "\t\t<Label valid=\"yes\" empty=\"no\">a &amp; b &lt;c&gt; &quot;d&quot; "
    "&apos;e&apos;</Label>\n"
    "\t\t<Mode valid=\"yes\" empty=\"no\">twenty</Mode>\n"
    "\t\t<parts>\n"
    "\t\t\t<Probe>\n"
    "\t\t\t\t<Deep valid=\"yes\" empty=\"no\" min=\"-100\" max=\"100\">-42</Deep>\n"
    "\t\t\t</Probe>\n"
    "\t\t</parts>\n"
    "\t</hardware>\n"
    "\t<other>\n"
    "\t\t<Note valid=\"yes\" empty=\"no\" />\n"
    "\t</other>\n"
    "</root>\n";

}  // namespace

TEST(NSetupStreamReader, ReadsEveryFileAsTheDocumentReader) {
    testsupport::LogFolder logs;
    TempDir dir;
    const std::string path = dir / "machine.xml";
    struct Case {
        std::string text;
        bool streamed;  // read by the stream reader itself (through a full-size buffer)
    };
    const std::string head = "<?xml version=\"1.0\"?><root><hardware>";
    const std::string tail = "</hardware></root>";
    const Case cases[] = {
        {kWritten, true},
        // Windows line ends, in the layout and in a text.
        {"<?xml version=\"1.0\"?>\r\n<root>\r\n<hardware>\r\n<Label valid=\"yes\" "
         "empty=\"no\">one\r\ntwo\rthree</Label>\r\n</hardware>\r\n</root>\r\n",
         true},
        {"\xef\xbb\xbf" + std::string(kWritten), true},
        {"<?xml version='1.0' standalone='yes' ?><!-- saved --><root><hardware><!-- a -->"
         "<Count VALID='yes' Empty=\"no\" >8</Count ><Label valid=\"yes\" empty=\"no\"> <!-- c --> "
         "</Label></hardware></root><!-- end -->",
         true},
        // Texts: blank only, after a child, only blanks after a child, none.
        {head + "<Label valid=\"yes\" empty=\"no\">  </Label>" + tail, true},
        {head + "<Label valid=\"yes\" empty=\"no\"><x/>after<y/>more</Label>" + tail, true},
        {head + "<Label valid=\"yes\" empty=\"no\"><x/> </Label>" + tail, true},
        {head + "<Label valid=\"yes\" empty=\"no\"></Label>" + tail, true},
        // Flags and values: not valid, empty, outside the limits, other spellings.
        {head +
             "<Count valid=\"no\" empty=\"no\">7</Count><Gain valid=\"yes\" "
             "empty=\"yes\">1</Gain>" +
             tail,
         true},
        {head + "<Count valid=\"no\" empty=\"no\">12</Count><On valid=\"YES\" empty=\"no\">0</On>" +
             tail,
         true},
        {head + "<Count empty=\"no\" valid=\"yes\" valid=\"no\">6</Count>" + tail, true},
        // The first element of a name counts, letter case ignored; order does not matter.
        {head +
             "<parts><probe><deep valid=\"yes\" empty=\"no\">5</deep></probe></parts>"
             "<COUNT valid=\"yes\" empty=\"no\">1</COUNT><Count valid=\"yes\" "
             "empty=\"no\">2</Count>"
             "<PARTS><Probe><Deep valid=\"yes\" empty=\"no\">6</Deep></Probe></PARTS>" +
             tail,
         true},
        // An element that is a parameter and a group at once.
        {head +
             "<Label valid=\"yes\" empty=\"no\">text<Depth valid=\"yes\" "
             "empty=\"no\">8</Depth></Label>" +
             tail,
         true},
        // Unknown elements at every level, a second root, no declaration.
        {"<?xml version=\"1.0\"?><root><x><y a=\"1\"/></x><hardware><z><Count valid=\"yes\" "
         "empty=\"no\">1</Count></z></hardware></root><root><other><Note valid=\"yes\" "
         "empty=\"no\">late</Note></other></root>",
         true},
        {"<root><hardware><Count valid=\"yes\" empty=\"no\">1</Count></hardware></root>", true},
        // What the document reader reads itself.
        {head + "<Label valid=\"yes\" empty=\"no\"><![CDATA[<raw>]]></Label>" + tail, false},
        {head + "<Label valid=\"yes\" empty=\"no\">&#65;&#x42;</Label>" + tail, false},
        {head + "<Label valid=\"yes\" empty=\"no\">a &unknown; b</Label>" + tail, false},
        {"<?xml version=\"1.0\"?><!DOCTYPE root><root/>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root><hardware><Label valid=\"yes\" "
         "empty=\"no\">caf\xe9</Label></hardware></root>",
         false},
        {head + "<Count valid=\"&#121;es\" empty=\"no\">5</Count>" + tail, false},
        // Broken files.
        {head + "<Count valid=\"yes\" empty=\"no\">5</count>" + tail, false},
        {head + "<Count valid=yes>5</Count>" + tail, false},
        {head + "<Count valid=\"yes\"empty=\"no\">5</Count>" + tail, false},
        {head + "<Count valid=\"yes\" empty=\"no\">5</Count>", false},
        {"", false},
        {"  \n", false},
        {"<?xml version=\"1.0\"?>", false},
    };
    for (const Case& c : cases) {
        for (const size_t buffer : {size_t{1}, size_t{3}, size_t{16}, size_t{256 * 1024}}) {
            const bool streamed = ReadsAsTheDocumentReader(path, c.text, "machine.xml:/", buffer);
            if (buffer == 256 * 1024) {
                EXPECT_EQ(streamed, c.streamed) << c.text;
            }
        }
        ReadsAsTheDocumentReader(path, c.text, "machine.xml:/hardware/parts/", 7);
    }
}

// Every prefix of a saved file, read through buffers that split it everywhere: what the stream
// reader reads, it reads as the document reader; a prefix cut inside an element is never taken.
TEST(NSetupStreamReader, ReadsNoCutFileDifferently) {
    testsupport::LogFolder logs;
    TempDir dir;
    const std::string path = dir / "machine.xml";
    const std::string text = kWritten;
    for (size_t length = 0; length <= text.size(); ++length) {
        const bool streamed =
            ReadsAsTheDocumentReader(path, text.substr(0, length), "machine.xml:/", 1 + length % 5);
        EXPECT_EQ(streamed, length >= text.size() - 1) << "cut after " << length << " bytes";
    }
}

// A head read takes the parameters at the head of the address's element and stops at the first
// other element; the setup system reports a file broken in the head as any load does.
TEST(NSetupStreamReader, AHeadReadStopsAtTheFirstEntry) {
    testsupport::LogFolder logs;
    TempDir dir;
    NSetupSystem setup;
    std::vector<std::string> reports;
    setup.SetBaseFolder(dir.Path() + "/");
    setup.SetReporter([&reports](const std::string& file, const std::string& problem) {
        reports.push_back(file + ": " + problem);
    });
    NIntParam count, late;
    count.Init(0, 0, 250, "MaterialCount", true);
    late.Init(0, 0, 250, "Late", true);
    setup.RegisterParam("materials.xml:/", &count);
    setup.RegisterParam("materials.xml:/", &late);
    const std::string entries =
        "<Material001><ID valid=\"yes\" empty=\"no\">1</ID></Material001>"
        "<Late valid=\"yes\" empty=\"no\">9</Late>";
    WriteFile(dir / "materials.xml",
              "<?xml version=\"1.0\"?><root><MaterialCount valid=\"yes\" "
              "empty=\"no\">3</MaterialCount>" +
                  entries + "<broken></root>");
    setup.LoadHead("materials.xml:/");
    EXPECT_EQ(count.GetValue(), 3);
    EXPECT_EQ(late.GetValue(), 0) << "the head ends at the first entry";
    EXPECT_TRUE(reports.empty());
    setup.Load("materials.xml:/");
    EXPECT_EQ(reports.size(), 1u) << "the whole file is broken";

    WriteFile(dir / "materials.xml",
              "<?xml version=\"1.0\"?><root><MaterialCount valid=\"yes\" empty=\"no\">4</Material");
    setup.LoadHead("materials.xml:/");
    EXPECT_EQ(count.GetValue(), 3) << "a broken head changes nothing";
    setup.UnregisterParam("materials.xml:/", &count);
    setup.UnregisterParam("materials.xml:/", &late);
}

// The shared files of the fuzz corpus and the shipped defaults read the same both ways.
TEST(NSetupStreamReader, ReadsTheStoredSetupFilesAsTheDocumentReader) {
    testsupport::LogFolder logs;
    TempDir dir;
    const std::string path = dir / "machine.xml";
    const std::filesystem::path source = std::filesystem::path(TARVO_FIXTURES_DIR) / "../..";
    std::vector<std::filesystem::path> files = {source / "data/setup/MaterialDefaults.xml"};
    for (const char* folder :
         {"fuzz/corpus/setup_file", "fuzz/corpus/materials", "fuzz/corpus/tools"}) {
        for (const auto& entry : std::filesystem::directory_iterator(source / folder)) {
            files.push_back(entry.path());
        }
    }
    for (const auto& file : files) {
        const std::string text = ReadFile(file.string());
        ASSERT_FALSE(text.empty()) << file;
        for (const char* address : {"machine.xml:/", "machine.xml:/hardware/"}) {
            EXPECT_TRUE(ReadsAsTheDocumentReader(path, text, address, 64)) << file;
        }
    }
}

// A setting given twice: both readers take the first and warn in the log, naming the file and the
// setting's element.
TEST(NSetupStreamReader, ASettingGivenTwiceIsReadOnceWithAWarningNamingFileAndElement) {
    testsupport::LogFolder logs;
    TempDir dir;
    const std::string path = dir / "machine.xml";
    WriteFile(path,
              "<?xml version=\"1.0\"?><root><hardware><parts><Probe>"
              "<Deep valid=\"yes\" empty=\"no\">-42</Deep><Deep valid=\"yes\" empty=\"no\">7</Deep>"
              "</Probe></parts><Gain valid=\"yes\" empty=\"no\">1.5</Gain></hardware></root>");
    const std::string warning = path +
                                " gives the setting root/hardware/parts/Probe/Deep more than "
                                "once; the first one is read";
    Tree streamed;
    NSetupStreamReader reader;
    ASSERT_TRUE(
        reader.Read(path, streamed.file, "machine.xml:/", NSetupStreamReader::Extent::Whole));
    EXPECT_EQ(streamed.deep.GetValue(), -42);
    EXPECT_EQ(logs.Count(NLogCategory::Params, warning), 1u);
    Tree documented;
    std::string error;
    ASSERT_EQ(NXmlSetupParser().Read(path, documented.file, "machine.xml:/", &error),
              NUtils::NXmlStatus::Ok);
    EXPECT_EQ(documented.deep.GetValue(), -42);
    EXPECT_EQ(logs.Count(NLogCategory::Params, warning), 2u);
    // Given once, nothing is said.
    EXPECT_EQ(logs.Count(NLogCategory::Params, "Gain more than once"), 0u);
}

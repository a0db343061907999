// The catalogue files as the program writes and reads them: the bytes a save writes, and how
// often the start-up reads each file.

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "MaterialsFixture.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NParam.h"
#include "support/SuiteEntries.h"
#include "support/TempDir.h"

TARVO_TESTS_APART(CatalogueFiles);

namespace {

// The document of a setup tree as the XML writer makes it: an element per group and per
// parameter (its text, then "valid", "empty" and a number's limits), names that cannot be
// elements left out.
void AddGroupElement(NUtils::NXmlElement parent, const NSetupGroup& group) {
    NUtils::NXmlElement element = parent.AppendChild(group.GetName());
    for (int i = 0; i < group.GetParamCount(); ++i) {
        const NParam* p = group.GetParam(i);
        if (!NUtils::IsValidXmlName(p->GetName())) {
            continue;
        }
        NUtils::NXmlElement e = element.AppendChild(p->GetName());
        e.AppendText(p->ToText());
        e.AppendAttribute("valid", p->IsValid() ? "yes" : "no");
        e.AppendAttribute("empty", p->IsEmpty() ? "yes" : "no");
        if (const auto* ip = dynamic_cast<const NIntParam*>(p)) {
            e.AppendAttribute("min", NUtils::FormatC("%d", ip->GetMin()));
            e.AppendAttribute("max", NUtils::FormatC("%d", ip->GetMax()));
        } else if (const auto* dp = dynamic_cast<const NDoubleParam*>(p)) {
            e.AppendAttribute("min", NUtils::FormatC("%f", dp->GetMin()));
            e.AppendAttribute("max", NUtils::FormatC("%f", dp->GetMax()));
        }
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        if (NUtils::IsValidXmlName(group.GetGroup(i)->GetName())) {
            AddGroupElement(element, *group.GetGroup(i));
        }
    }
}

std::string WrittenByTheXmlWriter(const NSetupFile& file) {
    NUtils::NXmlDocument doc;
    doc.SetDeclaration("1.0");
    AddGroupElement(doc.GetTop(), file);
    return doc.ToText();
}

// Counts the opens of the files of a folder in which something was read.
class ReadCounter {
public:
    explicit ReadCounter(const std::string& folder) : mFd(::inotify_init1(IN_NONBLOCK)) {
        if (mFd >= 0) {
            ::inotify_add_watch(mFd, folder.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE);
        }
    }
    ~ReadCounter() {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    bool IsWatching() const { return mFd >= 0; }

    // The reads of each file since the counter began.
    std::map<std::string, int> Reads() {
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(mFd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                if ((event->mask & IN_OPEN) != 0) {
                    mReading[name] = false;
                }
                if ((event->mask & IN_ACCESS) != 0) {
                    mReading[name] = true;
                }
                if ((event->mask & IN_CLOSE_NOWRITE) != 0 && mReading[name]) {
                    ++mReads[name];
                    mReading[name] = false;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return mReads;
    }

private:
    int mFd;
    std::map<std::string, bool> mReading;
    std::map<std::string, int> mReads;
};

}  // namespace

class CatalogueFiles : public MaterialsTest {};

// The save writes the documents as text, taking the tree's shape under the setup lock and the
// values after it: the bytes must stay those the XML writer makes of the same tree.
TEST_F(CatalogueFiles, SavedFilesAreWhatTheXmlWriterMakesOfTheTree) {
    Build();
    AddMaterial(1, "CR-39", 11);
    AddMaterial(2, "Poly & <Trivex> \"A\" it's", 14);
    AddMaterial(3, "", 17);
    NMaterial* third = Materials().FindMaterial(3);
    ASSERT_NE(third, nullptr);
    third->mLmatid.SetValue(1e9);  // beyond its limits: stored, and not valid
    third->mName.SetEmpty(true);
    ASSERT_TRUE(mSetup.SaveFiles(false));
    for (const char* name : {"materials.xml", "tools.xml", "counters.xml"}) {
        const NSetupFile* file = mSetup.FindFile(name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(testsupport::ReadFile(PathOf(name)), WrittenByTheXmlWriter(*file)) << name;
    }
    // A change of the tree after a save reaches the next one.
    mTools->GetMaterials()->RemoveMaterial(2);
    ASSERT_TRUE(mSetup.SaveFiles(false));
    EXPECT_EQ(testsupport::ReadFile(PathOf("materials.xml")),
              WrittenByTheXmlWriter(*mSetup.FindFile("materials.xml")));
    EXPECT_EQ(testsupport::ReadFile(PathOf("materials.xml")).find("Material003"),
              std::string::npos);
}

TEST_F(CatalogueFiles, StartUpReadsEachCatalogueFileOnce) {
    Build();
    for (int n = 1; n <= 3; ++n) {
        AddMaterial(n, "M" + std::to_string(n), 11 + 3 * (n - 1));
    }
    ASSERT_TRUE(mSetup.SaveFiles(false));
    mTools.reset();

    ReadCounter counter(mDir.Path());
    ASSERT_TRUE(counter.IsWatching()) << std::strerror(errno);
    NSetupSystem setup;
    setup.SetBaseFolder(mDir.Path() + "/");
    NListOfTools tools(7, &setup);
    EXPECT_EQ(tools.GetMaterials()->GetMaterialCount(), 3u);
    const auto reads = counter.Reads();
    for (const char* name : {"materials.xml", "tools.xml", "counters.xml"}) {
        const auto found = reads.find(name);
        EXPECT_EQ(found != reads.end() ? found->second : 0, 1) << name << " read once";
    }
}

// A full catalogue (250 materials with every record, tens of megabytes, read as a stream) comes
// back from its files as it was saved: the start-up builds it from the files, and its save is
// the same file byte for byte. The large file is read once.
TEST_F(CatalogueFiles, AFullCatalogueReadsBackByteForByte) {
    Build();
    for (int n = 1; n <= NListOfMaterials::kMaxMaterials; ++n) {
        AddMaterial(n, "M" + std::to_string(n), 11 + 3 * (n - 1));
    }
    Materials().FindMaterial(7)->mName.SetValue("a & <b> \"c\"\r\nd");
    Materials().FindMaterial(9)->mLmatid.SetValue(1e9);  // outside its limits
    ASSERT_TRUE(mSetup.SaveFiles(false));
    mTools.reset();
    const std::string saved = testsupport::ReadFile(PathOf("materials.xml"));
    ASSERT_GT(saved.size(), 20u << 20);

    ReadCounter counter(mDir.Path());
    NSetupSystem setup;
    setup.SetBaseFolder(mDir.Path() + "/");
    {
        NListOfTools tools(7, &setup);
        EXPECT_EQ(tools.GetMaterials()->GetMaterialCount(), 250u);
        EXPECT_EQ(tools.GetMaterials()->FindMaterial(7)->mName.GetValue(), "a & <b> \"c\"\nd");
        const auto reads = counter.Reads();
        const auto found = reads.find("materials.xml");
        EXPECT_EQ(found != reads.end() ? found->second : 0, 1) << "materials.xml read once";
        std::filesystem::remove(PathOf("materials.xml"));
        ASSERT_TRUE(setup.SaveFiles(false));
    }
    // The line end in the name reads back as "\n", as the XML reader makes it: the only change.
    std::string expected = saved;
    const size_t at = expected.find("\r\nd</Name>");
    ASSERT_NE(at, std::string::npos);
    expected.erase(at, 1);
    EXPECT_EQ(testsupport::ReadFile(PathOf("materials.xml")), expected);
}

// A catalogue file broken after its head (the count reads, a material further on does not) is
// treated as one broken anywhere: no material is made, the file is reported and kept as it is.
TEST_F(CatalogueFiles, AFileBrokenPastItsHeadGivesAnEmptyCatalogueAndIsKept) {
    Build();
    for (int n = 1; n <= 3; ++n) {
        AddMaterial(n, "M" + std::to_string(n), 11 + 3 * (n - 1));
    }
    ASSERT_TRUE(mSetup.SaveFiles(false));
    mTools.reset();
    std::string text = testsupport::ReadFile(PathOf("materials.xml"));
    // Large enough to be read as a stream.
    const std::string filler = "<!--" + std::string(2u << 20, 'x') + "-->";
    text.insert(text.find("<Material002>"), filler + "<Broken attr=></Broken>");
    testsupport::WriteFile(PathOf("materials.xml"), text);

    NSetupSystem setup;
    std::vector<std::string> reports;
    setup.SetReporter([&reports](const std::string& file, const std::string& problem) {
        reports.push_back(file + ": " + problem);
    });
    setup.SetBaseFolder(mDir.Path() + "/");
    {
        NListOfTools tools(7, &setup);
        EXPECT_EQ(tools.GetMaterials()->GetMaterialCount(), 0u);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("materials.xml: cannot be read (malformed"), std::string::npos)
            << reports[0];
        ASSERT_TRUE(setup.SaveFiles(true));
    }
    EXPECT_EQ(testsupport::ReadFile(PathOf("materials.xml")), text);
}

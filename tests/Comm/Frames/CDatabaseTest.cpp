/*
 * Runs the frame library against real files in a temporary data folder. Tests lay out .frame
 * files, build a CDatabase on the fixture's context, then check both its answers and where the
 * files ended up. Constructing the database scans the folder, and later lookups and tree builds
 * take in what has changed since. Along the way, misplaced files move to "Maker/Maker Model Size
 * Eye.frame" and second copies are renamed to .dup. Lookups merge into a framed record whose own
 * radii are 1, so {1, 1} means that no stored frame was found.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DcsTestSupport.h"
#include "Comm/Frames/CDatabase.h"
#include "src/utils/io/NAtomicFile.h"

using namespace dcstest;
namespace fs = std::filesystem;

namespace {

// Both radii get the same value, which serves as a fingerprint: a lookup that returns {2100, 2100}
// tells which file answered. An empty upc leaves out the FUPC line altogether instead of writing
// "?".
std::string FrameText(const std::string& manufacturer, const std::string& model, int eyeSize,
                      const std::string& upc = "", int radius = 2500) {
    std::string text;
    if (!upc.empty())
        text += "FUPC=" + upc + "\n";
    text += "FMFR=" + manufacturer + "\nFRAM=" + model + "\nEYESIZ=" + std::to_string(eyeSize) +
            "\nTRCFMT=1;2;E;R;F\nR=" + std::to_string(radius) + ";" + std::to_string(radius) + "\n";
    return text;
}

// Stands in for the operator: it keeps each question's text and gives a preset answer, which is a
// refusal unless a test changes it.
struct Asker : CFrameOverwriteAsker {
    bool answer = false;
    std::vector<std::string> texts;
    bool AskOverwrite(const std::string& title, const std::string& text) override {
        EXPECT_EQ(title, "Overwrite Frame?");
        texts.push_back(text);
        return answer;
    }
};

}  // namespace

// Adds an empty Frames folder to the data folder of the base fixture. The databases are locals of
// the test bodies, so they are destroyed before the mContext they were built on.
class CDatabaseTest : public DcsTest {
protected:
    // The base SetUp hands the data folder to the context. Frames is made here so that the root
    // exists before a test constructs its database; a root that appears later has a test of its
    // own.
    void SetUp() override {
        DcsTest::SetUp();
        fs::create_directories(mDir / "Frames");
    }
    // Without an argument the result has no trailing slash, so it can be compared with paths and
    // extended with "/".
    std::string Root(const std::string& relative = "") const {
        return mDir / ("Frames" + (relative.empty() ? "" : "/" + relative));
    }
    // Creates the folders on the way and replaces an existing file. It tells the database nothing,
    // so a call made after construction acts as a change by hand that the library has to notice
    // itself.
    void Put(const std::string& relative, const std::string& content) {
        fs::create_directories(fs::path(Root(relative)).parent_path());
        testsupport::WriteFile(Root(relative), content);
    }
    // The flush comes first so that messages still held by the logger are in the file when it is
    // read.
    std::string UiLog() {
        NLog::Instance().FlushAll();
        return testsupport::ReadFile(NLog::GetCategoryPath(NLogCategory::Ui));
    }
    // Merges into a record naming the frame; answers the merged record's radii.
    std::vector<double> Lookup(CDatabase& db, const std::string& headerLines) {
        // headerLines must end in CR LF, because the trace header is appended directly. The merge
        // edits the record in place, and the result must still parse. Popping the parsed record
        // leaves the queue empty for the next call in the same test.
        std::string record = Framed(headerLines + "TRCFMT=1;2;E;R;F\r\nR=1;1\r\n");
        db.MergeStoredFrame(record);
        DcsParseReply(mContext, record, "", false);
        return mContext.Queue().PopFront()->Right.Radii;
    }
};

TEST_F(CDatabaseTest, MisplacedFileMovesToItsCanonicalPathAndIsFound) {
    CDatabase db(mContext);
    // The file arrives after the database was built, so the lookup itself has to find and move it.
    // The .FRAME extension counts in upper case, and "acme" with "RX/7" matches "Acme" with
    // "Rx/7".
    Put("somewhere/deep/x.FRAME", FrameText("Acme", "Rx/7", 52, "", 3000));
    EXPECT_EQ(Lookup(db, "FMFR=acme\r\nFRAM=RX/7\r\nEYESIZ=52\r\n"),
              (std::vector<double>{3000, 3000}));
    EXPECT_TRUE(fs::exists(Root("Acme/Acme Rx_7 52 Eye.frame")));
    EXPECT_FALSE(fs::exists(Root("somewhere/deep/x.FRAME")));
    EXPECT_NE(UiLog().find("JobScreen: Moved frame file from " + Root("somewhere/deep/x.FRAME") +
                           " to " + Root("Acme/Acme Rx_7 52 Eye.frame")),
              std::string::npos);
    CFrameTree tree;
    db.BuildFrameTree(tree);
    // The slash became an underscore in the file name only; the tree shows the model as the file's
    // text spells it.
    EXPECT_EQ(tree["Acme"]["Rx/7"], std::set<int32_t>{52});
}

TEST_F(CDatabaseTest, SecondFileOfAFrameIsSetAsideAndTheCanonicalOneStays) {
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 50, "", 2000));
    // Same maker, model and size apart from letter case, so this is a second file of the same
    // frame. Radius 2100 against 2000 shows which of the two is kept.
    Put("other/copy.frame", FrameText("ACME", "m", 50, "", 2100));
    Put("other/copy.dup", "old duplicate");
    CDatabase db(mContext);
    EXPECT_TRUE(fs::exists(Root("Acme/Acme M 50 Eye.frame")));
    EXPECT_FALSE(fs::exists(Root("other/copy.frame")));
    // The set-aside copy takes the place of an older .dup of the same name, whose content is gone.
    EXPECT_EQ(testsupport::ReadFile(Root("other/copy.dup")), FrameText("ACME", "m", 50, "", 2100));
    EXPECT_NE(UiLog().find("Renamed duplicate frame file: " + Root("other/copy.frame")),
              std::string::npos);
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2000, 2000}));
}

TEST_F(CDatabaseTest, OfTwoMisplacedFilesOneMovesAndTheOtherIsSetAside) {
    Put("a/one.frame", FrameText("Zeta", "Z", 40));
    Put("b/two.frame", FrameText("Zeta", "Z", 40));
    CDatabase db(mContext);
    EXPECT_TRUE(fs::exists(Root("Zeta/Zeta Z 40 Eye.frame")));
    // Folder entries come in no fixed order, so either file may win. The sum of the two checks
    // demands exactly one .dup without saying which.
    EXPECT_EQ(fs::exists(Root("a/one.dup")) + fs::exists(Root("b/two.dup")), 1);
    EXPECT_FALSE(fs::exists(Root("a/one.frame")) || fs::exists(Root("b/two.frame")));
}

TEST_F(CDatabaseTest, DupAndDotEntriesAreNeverScanned) {
    // The three files hold different eye sizes, so a wrongly scanned one would add an entry to the
    // tree and could not pass for a duplicate.
    Put("x/old.dup", FrameText("Acme", "M", 50));
    Put(".hidden/f.frame", FrameText("Acme", "M", 51));
    Put("x/.f.frame", FrameText("Acme", "M", 52));
    CDatabase db(mContext);
    CFrameTree tree;
    db.BuildFrameTree(tree);
    EXPECT_TRUE(tree.empty());
    EXPECT_TRUE(fs::exists(Root(".hidden/f.frame")));
}

TEST_F(CDatabaseTest, OnlyRealFoldersAreWalkedAndOnlyReadableFramesTaken) {
    Put("Acme/Acme M 50 Eye.FRAME", FrameText("Acme", "M", 50));
    // A folder outside the tree, reached through a link, is not walked.
    fs::create_directories(mDir / "outside");
    testsupport::WriteFile(mDir / "outside/o.frame", FrameText("Out", "O", 40));
    fs::create_directory_symlink(mDir / "outside", Root("link"));
    // A pipe is passed over without waiting; so is a file too large to be a frame.
    ASSERT_EQ(::mkfifo(Root("pipe.frame").c_str(), 0600), 0);
    // The text is a complete frame padded with blank lines past the limit, so its size alone is
    // what rules it out.
    Put("big.frame", FrameText("Big", "B", 60) + std::string(CDatabase::kMaxFrameFileSize, '\n'));
    CDatabase db(mContext);
    CFrameTree tree;
    db.BuildFrameTree(tree);
    // Comparing the whole tree shows that neither the linked "Out" frame nor the oversized "Big"
    // one got in.
    EXPECT_EQ(tree, (CFrameTree{{"Acme", {{"M", {50}}}}}));
    EXPECT_TRUE(fs::exists(mDir / "outside/o.frame"));
    EXPECT_TRUE(fs::exists(Root("big.frame")));
}

TEST_F(CDatabaseTest, LookupByUpcOrByNamesAsTheRecordAllows) {
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 50, "U1", 2200));
    CDatabase db(mContext);
    // A UPC is enough by itself, with both names unknown. In the next lookup "?" counts as no UPC,
    // and names and size decide.
    EXPECT_EQ(Lookup(db, "FUPC=U1\r\nFMFR=?\r\nFRAM=?\r\n"), (std::vector<double>{2200, 2200}));
    EXPECT_EQ(Lookup(db, "FUPC=?\r\nFMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2200, 2200}));
    // Unlike names, a UPC is matched with its letter case: "u1" does not find "U1". The maker is
    // "?", so the names cannot identify the frame either, and the record keeps its own radii.
    EXPECT_EQ(Lookup(db, "FUPC=u1\r\nFMFR=?\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{1, 1}));
}

TEST_F(CDatabaseTest, ImportAsksBeforeOverwritingADifferentFrame) {
    Asker asker;
    CDatabase db(mContext, &asker);
    const std::string source = mDir / "usb.frame";
    testsupport::WriteFile(source, FrameText("Acme", "Rx/7", 52, "", 2000));
    db.ImportFrameFile(source);
    const std::string stored = Root("Acme/Acme Rx_7 52 Eye.frame");
    EXPECT_EQ(testsupport::ReadFile(stored), FrameText("Acme", "Rx/7", 52, "", 2000));
    // Importing the same content again must raise no question; one is asked only once the radius
    // changes from 2000 to 2100.
    db.ImportFrameFile(source);
    EXPECT_TRUE(asker.texts.empty());
    testsupport::WriteFile(source, FrameText("Acme", "Rx/7", 52, "", 2100));
    db.ImportFrameFile(source);
    ASSERT_EQ(asker.texts.size(), 1U);
    EXPECT_EQ(asker.texts[0],
              "Different frame database record exists.\r\nDo you wish to overwrite?\r\n"
              "Manufacturer:  Acme\r\nModel:  Rx/7\r\nEye Size:  52");
    // The asker still answers false here, so the stored frame keeps radius 2000 until the answer
    // is switched to true.
    EXPECT_EQ(testsupport::ReadFile(stored), FrameText("Acme", "Rx/7", 52, "", 2000));
    asker.answer = true;
    db.ImportFrameFile(source);
    EXPECT_EQ(testsupport::ReadFile(stored), FrameText("Acme", "Rx/7", 52, "", 2100));
    // Incomplete frames are refused without a word.
    testsupport::WriteFile(source, FrameText("Acme", "M", 0));
    db.ImportFrameFile(source);
    EXPECT_FALSE(fs::exists(Root("Acme/Acme M 0 Eye.frame")));
}

TEST_F(CDatabaseTest, ImportThatCannotBeWrittenKeepsTheStoredFrame) {
    Asker asker;
    asker.answer = true;
    CDatabase db(mContext, &asker);
    const std::string source = mDir / "usb.frame";
    const std::string stored = Root("Acme/Acme M 50 Eye.frame");
    testsupport::WriteFile(source, FrameText("Acme", "M", 50, "", 2000));
    db.ImportFrameFile(source);
    testsupport::WriteFile(source, FrameText("Acme", "M", 50, "", 2100));
    // Set after the first import, so that one stores radius 2000 normally and the fault strikes
    // the overwrite with 2100.
    NUtils::InjectWriteFault(NUtils::NWriteFault::FailWrite);
    db.ImportFrameFile(source);
    EXPECT_EQ(testsupport::ReadFile(stored), FrameText("Acme", "M", 50, "", 2000));
    // A single entry in the maker's folder means that the failed write left no temporary file
    // beside the stored frame.
    EXPECT_EQ(std::distance(fs::directory_iterator(Root("Acme")), fs::directory_iterator()), 1);
}

TEST_F(CDatabaseTest, NamesFromOutsideCannotLeaveTheRoot) {
    Asker asker;
    CDatabase db(mContext, &asker);
    const std::string source = mDir / "usb.frame";
    // The maker's name becomes a folder name, so these would climb out of the root, make a hidden
    // folder or start with a dash if used as they stand.
    for (const char* manufacturer : {"..", ".hidden", "-x"}) {
        testsupport::WriteFile(source, FrameText(manufacturer, "M", 50));
        db.ImportFrameFile(source);
    }
    testsupport::WriteFile(source, FrameText("../../evil", "M", 50));
    db.ImportFrameFile(source);
    // Whatever was stored lies inside the root under sanitized names; nothing was written beside
    // it.
    const std::string root = fs::weakly_canonical(Root()).string();
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
        const std::string path = fs::weakly_canonical(entry.path()).string();
        EXPECT_EQ(path.rfind(root + "/", 0), 0u) << path;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.front() != '.' && name.front() != '-') << name;
    }
    for (const auto& entry : fs::directory_iterator(mDir.Path())) {
        const std::string name = entry.path().filename().string();
        // These are the folders of the fixture and its log, plus the import source. Any other name
        // would be something an import wrote outside the library.
        EXPECT_TRUE(name == "setup" || name == "temp" || name == "logs" || name == "Frames" ||
                    name == "usb.frame")
            << name;
    }
    // A stored file naming ".." is indexed where it lies, never moved out.
    Put("x/f.frame", FrameText("..", "M", 50));
    CFrameTree tree;
    db.BuildFrameTree(tree);
    EXPECT_TRUE(fs::exists(Root("x/f.frame")));
    EXPECT_EQ(tree[".."]["M"], std::set<int32_t>{50});
}

TEST_F(CDatabaseTest, MoveNeverOverwritesAnotherFramesFile) {
    Put("Acme/Acme A_B 50 Eye.frame", FrameText("Acme", "A_B", 50, "", 2000));
    // "A/B" and "A_B" are different models, but both map to the file name "Acme A_B 50 Eye.frame".
    // The second file must therefore stay where it lies, neither replacing the first nor being set
    // aside as a duplicate, and both must still be found.
    Put("x/ab.frame", FrameText("Acme", "A/B", 50, "", 2100));
    CDatabase db(mContext);
    EXPECT_EQ(testsupport::ReadFile(Root("Acme/Acme A_B 50 Eye.frame")),
              FrameText("Acme", "A_B", 50, "", 2000));
    EXPECT_TRUE(fs::exists(Root("x/ab.frame")));
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=A/B\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2100, 2100}));
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=A_B\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2000, 2000}));
}

TEST_F(CDatabaseTest, FileNamesKeepTheirLetterCase) {
    // Canonical except for letter case: found under its real name, not moved, not lost.
    Put("ACME/acme m 50 eye.frame", FrameText("Acme", "M", 50, "", 2300));
    CDatabase db(mContext);
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2300, 2300}));
    // On a case-sensitive file system this path differs from the canonical one, yet it counts as
    // being in place.
    EXPECT_TRUE(fs::exists(Root("ACME/acme m 50 eye.frame")));
}

TEST_F(CDatabaseTest, FrameTreeOrdersNamesByBytesAndFilesCaseVariantsTogether) {
    Put("1.frame", FrameText("acme", "M1", 50));
    Put("2.frame", FrameText("Zeta", "Z", 40));
    Put("3.frame", FrameText("Acme", "M1", 52));
    Put("4.frame", FrameText("ACME", "m1", 54));
    CDatabase db(mContext);
    CFrameTree tree;
    db.BuildFrameTree(tree);
    ASSERT_EQ(tree.size(), 2U);
    // In byte order "Z" (0x5A) comes before "a" (0x61), so Zeta leads although an alphabetical
    // list would put acme first.
    EXPECT_EQ(tree.begin()->first, "Zeta");
    EXPECT_EQ(std::next(tree.begin())->first, "acme");
    const auto& models = std::next(tree.begin())->second;
    ASSERT_EQ(models.size(), 1U);
    // The three spellings of the maker, and M1 with m1, fall together into one model that gathers
    // all the sizes.
    EXPECT_EQ(models.begin()->second, (std::set<int32_t>{50, 52, 54}));
}

TEST_F(CDatabaseTest, FilesChangedByHandAreTakenInByTheNextLookup) {
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 50, "", 2000));
    CDatabase db(mContext);
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2000, 2000}));
    // The content now says size 51 while the file name still says 50. The content decides, so the
    // file is expected under the name for 51.
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 51, "", 2000));
    CFrameTree tree;
    db.BuildFrameTree(tree);
    EXPECT_EQ(tree["Acme"]["M"], std::set<int32_t>{51});
    EXPECT_TRUE(fs::exists(Root("Acme/Acme M 51 Eye.frame")));
    fs::remove(Root("Acme/Acme M 51 Eye.frame"));
    // The same tree object is passed again and must come back empty, so a build replaces earlier
    // contents instead of adding to them.
    db.BuildFrameTree(tree);
    EXPECT_TRUE(tree.empty());
}

// The library keeps its indexes while the watched folder tree reports no change; these are the
// changes it must not miss.
TEST_F(CDatabaseTest, ARenamedFolderAndTheFilesChangedInItAreTakenIn) {
    // This file is misplaced and has moved to the Acme folder by the time that folder is renamed
    // below.
    Put("a/x.frame", FrameText("Acme", "M", 50, "", 2000));
    Put("Zeta/Zeta Z 40 Eye.frame", FrameText("Zeta", "Z", 40, "", 1500));
    CDatabase db(mContext);
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2000, 2000}));
    // Renaming a folder changes its path but none of the files in it, so the library has to notice
    // the change from the folder alone.
    fs::rename(Root("Zeta"), Root("Other"));
    EXPECT_EQ(Lookup(db, "FMFR=Zeta\r\nFRAM=Z\r\nEYESIZ=40\r\n"),
              (std::vector<double>{1500, 1500}));
    EXPECT_TRUE(fs::exists(Root("Zeta/Zeta Z 40 Eye.frame"))) << "moved back to its place";
    fs::rename(Root("Acme"), Root("Moved"));
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2000, 2000}));
    // Written through the canonical path after the folder of that name was renamed away. An index
    // still relying on the old state would answer 2000 instead of 2600.
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 50, "", 2600));
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2600, 2600}));
}

TEST_F(CDatabaseTest, ARootMadeAfterTheStartIsTakenIn) {
    // The fixture made the root, so it is removed again before the database starts. The first
    // lookup then misses without failing, and Put later creates the root together with the maker's
    // folder.
    fs::remove_all(Root());
    CDatabase db(mContext);
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"), (std::vector<double>{1, 1}));
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 50, "", 2000));
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2000, 2000}));
}

// When more changes arrive than the watch can queue, it cannot tell which folders changed: the
// next lookup reads every file that changed, wherever it lies.
TEST_F(CDatabaseTest, AChangeLostInAFloodOfEventsIsStillTakenIn) {
    const int queueLimit =
        std::stoi(testsupport::ReadFile("/proc/sys/fs/inotify/max_queued_events"));
    // The test has to create more events than the queue holds, so a very large limit makes it
    // skip.
    if (queueLimit > 200000) {
        GTEST_SKIP() << "the event queue of this system takes " << queueLimit << " events";
    }
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 50, "", 2000));
    Put("noise/a.txt", "a");
    Put("noise/b.txt", "b");
    CDatabase db(mContext);
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=50\r\n"),
              (std::vector<double>{2000, 2000}));
    // Changes of another folder, alternating so that the queue cannot fold them into one, until
    // it is full; the change of the frame's file then finds no room.
    const std::string a = Root("noise/a.txt");
    const std::string b = Root("noise/b.txt");
    // Each pass touches both files, giving two events, and the extra passes carry the count past
    // the limit. With a limit of 16384 there are 8201 passes and 16402 events, 18 more than fit.
    for (int i = 0; i <= queueLimit / 2 + 8; ++i) {
        ::utimensat(AT_FDCWD, a.c_str(), nullptr, 0);
        ::utimensat(AT_FDCWD, b.c_str(), nullptr, 0);
    }
    // The new content has another eye size, so an index that missed this change would not know
    // size 51 at all and the lookup would return {1, 1}.
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 51, "", 2700));
    EXPECT_EQ(Lookup(db, "FMFR=Acme\r\nFRAM=M\r\nEYESIZ=51\r\n"),
              (std::vector<double>{2700, 2700}));
    EXPECT_TRUE(fs::exists(Root("Acme/Acme M 51 Eye.frame")));
}

TEST_F(CDatabaseTest, DeleteRemovesOnlyAStoredFrame) {
    Put("Acme/Acme M 50 Eye.frame", FrameText("Acme", "M", 50));
    CDatabase db(mContext);
    // Size 51 is not stored, so the frame of size 50 must survive. The next call shows that names
    // are matched regardless of letter case.
    db.DeleteFrame("acme", "m", 51);
    EXPECT_TRUE(fs::exists(Root("Acme/Acme M 50 Eye.frame")));
    db.DeleteFrame("acme", "m", 50);
    EXPECT_FALSE(fs::exists(Root("Acme/Acme M 50 Eye.frame")));
    // Deleting a frame that is already gone must simply do nothing.
    db.DeleteFrame("acme", "m", 50);
}

TEST_F(CDatabaseTest, RootFollowsTheSetting) {
    DcsSettings settings;
    // An empty value and the literal text "(NULL)" both count as not set and give the default
    // "frames" in the data folder.
    for (const char* value : {"", "(NULL)"}) {
        settings.FramesFolder = value;
        mContext.SetSettings(settings);
        CDatabase db(mContext);
        EXPECT_EQ(db.GetFramesFolder(), mDir / "frames");
    }
    // A relative name is resolved against the data folder.
    settings.FramesFolder = "Frames";
    mContext.SetSettings(settings);
    EXPECT_EQ(CDatabase(mContext).GetFramesFolder(), mDir / "Frames");
}

TEST_F(CDatabaseTest, SavingTheJobsFrameStoresItAsFrameText) {
    CDatabase db(mContext);
    DcsJob job;
    job.ActiveEye = 'R';
    job.Manufacturer = "Acme";
    job.Model = "Round";
    job.EyeSize = 48;
    job.FrameType = 0;
    job.Right.Finished.Edge.Shape = {{0, 24}, {3.14159265358979323846, 24}};
    // Stores the job as frame text, so the file starts with FUPC and has no DO or JOB line before
    // it. The radii of 24 appear as 2400, and the empty UPC as "?".
    db.WriteTempFrame(job);
    const std::string stored = testsupport::ReadFile(Root("Acme/Acme Round 48 Eye.frame"));
    EXPECT_EQ(stored.rfind("FUPC=?\nFMFR=Acme\nFRAM=Round\nEYESIZ=48\n", 0), 0U);
    EXPECT_NE(stored.find("TRCFMT=1;2;E;R;F\nR=2400;2400\n"), std::string::npos);
    // Nothing may remain under the temporary name once the frame has been stored.
    EXPECT_FALSE(fs::exists(mDir / "temp/temp.frame"));
}

// A tracer's record without a maker (the writer marks it "?") cannot be stored: it could not
// be chosen and loaded back by its names.
TEST_F(CDatabaseTest, AFrameWithoutMakerOrModelIsNotStored) {
    CDatabase db(mContext);
    // One pair lacks the maker, the other the model. The first spells out its type because the
    // list's element type is deduced from it; the second is then converted to it.
    for (const auto& [manufacturer, model] :
         {std::pair<std::string, std::string>{"", "The Kelly"}, {"Acme", ""}}) {
        DcsJob job;
        job.ActiveEye = 'R';
        job.Manufacturer = manufacturer;
        job.Model = model;
        job.EyeSize = 20;
        job.FrameType = 0;
        job.Right.Finished.Edge.Shape = {{0, 24}, {3.14159265358979323846, 24}};
        db.WriteTempFrame(job);
    }
    CFrameTree tree;
    db.BuildFrameTree(tree);
    EXPECT_TRUE(tree.empty());
    // The root must hold nothing at all, not even an empty folder for the maker.
    EXPECT_TRUE(fs::is_empty(Root()));
}

// A library large enough to be read by helper threads is indexed as one read by a single
// thread: every frame found, misplaced files moved, second files set aside.
class CDatabaseConcurrency : public CDatabaseTest {};

TEST_F(CDatabaseConcurrency, ALargeLibraryReadByHelpersIsIndexedWhole) {
    constexpr int kFrames = 1200;
    for (int i = 0; i < kFrames; ++i) {
        const std::string maker = "Maker" + std::to_string(i % 7);
        const std::string model = "Model" + std::to_string(i);
        const std::string name = maker + "/" + maker + " " + model + " 50 Eye.frame";
        // Every hundredth file starts out misplaced, 12 of the 1200. Number 700 is checked below:
        // 700 % 7 is 0, so it belongs under Maker0.
        Put(i % 100 == 0 ? "misplaced/" + std::to_string(i) + ".frame" : name,
            FrameText(maker, model, 50, "U" + std::to_string(i)));
    }
    // Repeats frame 3, which already lies in its canonical place because 3 % 7 is 3. This copy is
    // therefore the one to be set aside.
    Put("copies/second.frame", FrameText("Maker3", "Model3", 50));
    CDatabase db(mContext);
    CFrameTree tree;
    db.BuildFrameTree(tree);
    size_t frames = 0;
    for (const auto& [maker, models] : tree) {
        // Each model number is used once, so adding up the models of all makers counts the frames.
        // A copy taken in as a frame of its own, or a file missed by a helper, would change the
        // total.
        frames += models.size();
    }
    EXPECT_EQ(frames, static_cast<size_t>(kFrames));
    EXPECT_TRUE(fs::exists(Root("Maker0/Maker0 Model700 50 Eye.frame")));
    EXPECT_FALSE(fs::exists(Root("misplaced/700.frame")));
    EXPECT_TRUE(fs::exists(Root("copies/second.dup")));
    // The last frame written is found by UPC alone, so the UPC index is checked as well as the
    // tree.
    EXPECT_EQ(Lookup(db, "FUPC=U1199\r\n"), (std::vector<double>{2500, 2500}));
}

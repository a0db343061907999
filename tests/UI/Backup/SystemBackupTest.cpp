/*
 * Checks the system backup from collecting files through zipping and copying to pruning old
 * archives, along with the name rules it relies on and the start of outside programs. The fixture
 * moves the process into a temporary data folder, so relative paths such as setup/a.xml mean the
 * same to the tests and to the code they call. Results come back through the returned structure,
 * the files on disk and the log. File times decide which logs, job documents and archives count as
 * newest, so tests that depend on age set them explicitly.
 */
#include "UI/Backup/SystemBackup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "UI/Backup/HandOver.h"
#include "UI/Backup/RestoreBackupForm.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NStoredNames.h"
#include "support/LogFolder.h"
#include "support/Python.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace {

namespace fs = std::filesystem;

// BackupChild.cpp repeats this stamp as a literal. Both must stay equal, or the child in the kill
// test would write an archive of another name and the comparison there would prove nothing.
constexpr NBackup::TStamp kStamp = {2015, 6, 12, 14, 30};
constexpr time_t kDay = 24 * 3600;
// Noon of a day, so that the local day is the same in every time zone's reading.
constexpr time_t kNoon = 1434110400;  // 2015-06-12 12:00 UTC

// Sets access and modification time alike, in whole seconds. A failed assertion leaves only this
// function; the calling test runs on.
void Touch(const std::string& path, time_t modified) {
    const struct timeval times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// A modified value of 0 means "leave the time of writing", so the epoch itself cannot be
// requested.
void Write(const std::string& path, const std::string& text = "x", time_t modified = 0) {
    // A bare name such as setup.xml has an empty parent path, and there is no folder to create.
    if (fs::path(path).has_parent_path()) {
        fs::create_directories(fs::path(path).parent_path());
    }
    testsupport::WriteFile(path, text);
    // The time is set after the text, because writing would move it to the present again.
    if (modified != 0) {
        Touch(path, modified);
    }
}

// Runs in a data folder of its own, as the program does.
class BackupTest : public ::testing::Test {
protected:
    // mPrevious takes the old folder before the body changes it. The destructor's body goes back
    // there before the members are destroyed, so the process no longer stands in mDir when that
    // goes.
    BackupTest() : mPrevious(fs::current_path()) { fs::current_path(mDir.Path()); }
    ~BackupTest() override { fs::current_path(mPrevious); }

    // A data folder with a file of every group, and a job 4711 with its frame.
    void Fixture() {
        Write("previousjobs/4711.xml", "<Job/>");
        // Neither this document nor other/never.txt below may turn up in the archive: one belongs
        // to another job, the other to no group.
        Write("previousjobs/other.xml", "<Job/>");
        Write("jobs/4711.job");
        Write("frames/Maker/Maker Model 52 Eye.frame");
        Write("setup/optoparams.ini");
        Write("setup/machine.xml");
        Write("setup/CorvanVer.dat");
        Write("logs/ui.log");
        Write("temp/a.csv");
        Write("temp/b.cnc");
        Write("temp/Roughing/r.csv");
        Write("temp/Carving/c.csv");
        Write("mnt/eye.cnc");
        Write("other/never.txt");
        // Four days of logs, one more than the archive takes: day3CorvanLog.txt has to be missing
        // from it.
        for (int day = 0; day < 4; ++day) {
            Write("day" + std::to_string(day) + "CorvanLog.txt", "x", kNoon - day * kDay);
        }
        // A second log of the newest day: one file a day.
        Write("day0bCorvanLog.txt", "x", kNoon);
    }
    std::string UiLog() {
        // Lines still held by the logger would be missing from the file without the flush.
        NLog::Instance().FlushAll();
        return testsupport::ReadFile(mLogs / "ui.log");
    }

    testsupport::TempDir mDir;
    testsupport::LogFolder mLogs;
    fs::path mPrevious;
};

// Blanks inside a name are fine. Empty names, the two dot names, both kinds of slash, wildcard
// characters and control characters are refused.
TEST(BackupNames, PlainNamesOnly) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"4711", true},  {"Maker Model 52 Eye.frame", true},
                 {"", false},     {".", false},
                 {"..", false},   {"..\\setup", false},
                 {"a/b", false},  {"*", false},
                 {"a?", false},   {"[ab]", false},
                 {"a\nb", false}, {"tab\t", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(NBackup::IsPlainName(c.name), c.plain) << c.name;
    }
}

TEST(BackupNames, ArchiveNameCarriesStampAndSerial) {
    EXPECT_EQ(NBackup::ArchiveName(kStamp, "1234"), "TarvoBackup_2015-06-12_1430_SN1234.zip");
    // An empty serial falls back to 0000, and so does one that is no plain name, such as ../x
    // below. Date and time parts are padded to two digits: 3 and 4 become 0304.
    EXPECT_EQ(NBackup::ArchiveName(kStamp, ""), "TarvoBackup_2015-06-12_1430_SN0000.zip");
    EXPECT_EQ(NBackup::ArchiveName({2015, 1, 2, 3, 4}, "../x"),
              "TarvoBackup_2015-01-02_0304_SN0000.zip");
}

TEST(BackupNames, TheChooserCutsTheDateOutOfTheName) {
    // The text is cut out by position: the prefix has 12 characters, so the year stands at 12 to
    // 15, the month at 17, the day at 20, the hour at 23 and the minute at 25.
    EXPECT_EQ(BackupDateText("TarvoBackup_2015-06-12_1430_SN1234.zip"), "2015-06-12 14:30");
    // A hand-copied name: blanks and whatever stands at the positions.
    EXPECT_EQ(BackupDateText("TarvoBackup.zip"), " zip-  -     :  ");
    // A piece cut short by the end of the name is right-aligned in its width: the lone 1 at
    // position 20 becomes " 1", and the absent hour and minute become two blanks each.
    EXPECT_EQ(BackupDateText("TarvoBackup_2015-06-1"), "2015-06- 1   :  ");
}

TEST_F(BackupTest, TheArchiveHoldsTheGroupsInOrderAndPythonReadsItBack) {
    // The archive is read back by a zip reader other than the program's own, which needs Python.
    if (!testsupport::HasPythonModule("zipfile")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    Fixture();
    NBackup::TRequest request;
    request.stamp = kStamp;
    request.serial = "1234";
    // These four facts lead to frames/Maker/Maker Model 52 Eye.frame as well as to the two files
    // named 4711.
    request.job = {"4711", "Maker", "Model", 52};
    const NBackup::TResult result = NBackup::Run(request);
    ASSERT_TRUE(result.archived) << result.error;
    EXPECT_EQ(result.archivePath, "backups/TarvoBackup_2015-06-12_1430_SN1234.zip");
    // No copy folder was set in the request, so the copy step is not even attempted.
    EXPECT_FALSE(result.copyTried);
    int status = 0;
    // testzip reads each member and checks its checksum, returning None if all are good. A failed
    // assert ends Python with a non-zero status.
    const std::string out = testsupport::RunPython(mDir.Path(), R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print("\n".join(z.namelist()))
)",
                                                   {result.archivePath}, status);
    ASSERT_EQ(status, 0) << out;
    // The order is part of the check: job files and frame, setup, logs, temp with its own files
    // before its subfolders, daily logs from the newest day back, then mnt. Of the two logs with
    // the same time, day0b is the one taken.
    const std::string expected =
        "previousjobs/4711.xml\njobs/4711.job\nframes/Maker/Maker Model 52 Eye.frame\n"
        "setup/machine.xml\nsetup/CorvanVer.dat\nsetup/optoparams.ini\nlogs/ui.log\n"
        "temp/a.csv\ntemp/b.cnc\ntemp/Carving/c.csv\ntemp/Roughing/r.csv\n"
        "day0bCorvanLog.txt\nday1CorvanLog.txt\nday2CorvanLog.txt\nmnt/eye.cnc\n";
    EXPECT_EQ(out, expected);
}

// Names from the job and the frame are file names only: nothing outside their folders is taken.
TEST_F(BackupTest, HostileJobAndFrameNamesAddNothing) {
    Fixture();
    // This file lies where previousjobs/../setup.xml would lead, so a job number used unchecked as
    // a path would pick it up.
    Write("setup.xml", "secret");
    Write("frames/x.frame");
    const struct {
        NBackup::TJobFacts job;
    } cases[] = {
        {{"..\\setup", "", "", 0}},      {{"*", "", "", 0}},     {{"a/b", "", "", 0}},
        {{"../setup", "", "", 0}},       {{"1", "..", "x", 0}},  {{"1", "*", "x", 0}},
        {{"1", "Maker", "/../../x", 0}}, {{"1", "a/b", "x", 0}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> files = NBackup::CollectFiles(c.job);
        for (const std::string& file : files) {
            EXPECT_EQ(file.find(".."), std::string::npos) << c.job.number << " " << file;
            EXPECT_EQ(file.find('*'), std::string::npos) << file;
            EXPECT_NE(file, "setup.xml");
            // rfind with position 0 finds the prefix only at the very start, so this reads "does
            // not start with frames/".
            EXPECT_NE(file.rfind("frames/", 0), 0u) << file;
            EXPECT_NE(file.rfind("jobs/", 0), 0u) << file;
            // A given job without a usable document does not fall back to the newest one: 4711.xml
            // and other.xml are there, yet neither may be listed.
            EXPECT_NE(file.rfind("previousjobs/", 0), 0u) << file;
        }
    }
    EXPECT_NE(UiLog().find("names no file; left out"), std::string::npos);
}

// The previous-job file and the frame are the files the job screen and the frame library wrote.
TEST_F(BackupTest, TheJobsFilesAreNamedAsTheirWritersNameThem) {
    const struct {
        NBackup::TJobFacts job;
        // A job number whose document lies beside the job's own and must not be taken for it; null
        // where no such neighbour is written.
        const char* other;
    } cases[] = {
        {{"-5", "", "", 0}, "5"},
        {{"%2D5", "", "", 0}, "-5"},
        {{"12/34", "", "", 0}, "12_34"},
        {{"7", "Opti:Line", "Model<7>", 52}, nullptr},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that a file left by the row before cannot match.
        fs::remove_all("previousjobs");
        fs::remove_all("frames");
        const std::string own = "previousjobs/" + *NUtils::PreviousJobFileName(c.job.number);
        Write(own, "<Job/>");
        if (c.other != nullptr) {
            Write("previousjobs/" + *NUtils::PreviousJobFileName(c.other), "<Job/>");
        }
        std::vector<std::string> expected = {own};
        if (!c.job.manufacturer.empty()) {
            expected.push_back(
                "frames/" + *NUtils::FrameFileName(c.job.manufacturer, c.job.model, c.job.eyeSize));
            Write(expected.back());
        }
        // Comparing whole lists also checks the order, document before frame, and that nothing
        // else was added.
        EXPECT_EQ(NBackup::CollectFiles(c.job), expected) << c.job.number;
    }
}

// A file the archive cannot name is left out and logged; the backup goes on.
TEST_F(BackupTest, AFileWithABackslashInItsNameIsLeftOut) {
    Write("setup/a.ini");
    // The name holds a single backslash, an ordinary character in a Linux file name.
    Write("setup/old\\copy.ini");
    NBackup::TRequest request;
    request.stamp = kStamp;
    const NBackup::TResult result = NBackup::Run(request);
    EXPECT_TRUE(result.archived) << result.error;
    EXPECT_EQ(NBackup::CollectFiles({}), std::vector<std::string>{"setup/a.ini"});
    EXPECT_NE(UiLog().find("setup/old\\copy.ini\" has a"), std::string::npos) << UiLog();
}

TEST_F(BackupTest, WithoutAJobTheNewestDocumentNamesTheFrame) {
    // The frame of this older document exists too, so choosing the wrong document would show up as
    // a wrong frame in the list.
    Write("previousjobs/old.xml",
          "<Job><PreCycle><Manufacturer>Old</Manufacturer><Model>M</Model><EyeSize>50</EyeSize>"
          "</PreCycle></Job>",
          kNoon - kDay);
    Write("previousjobs/new.xml",
          "<Job><PreCycle><Manufacturer>Acme</Manufacturer><Model>Round</Model>"
          "<EyeSize>52.0</EyeSize></PreCycle></Job>",
          kNoon);
    // The library names the frame by its whole eye size.
    Write("frames/Acme/Acme Round 52 Eye.frame");
    Write("frames/Old/Old M 50 Eye.frame");
    // Empty job facts make the collection read manufacturer, model and eye size from the newest
    // document; 52.0 there becomes 52 in the file name.
    const std::vector<std::string> files = NBackup::CollectFiles({});
    EXPECT_EQ(files, (std::vector<std::string>{"previousjobs/new.xml",
                                               "frames/Acme/Acme Round 52 Eye.frame"}));
}

TEST_F(BackupTest, LinksAreNotTaken) {
    Write("setup/a.xml");
    // The link's name fits the setup group and its target exists, so only its being a link keeps
    // it out.
    fs::create_symlink("/etc/passwd", "setup/passwd.xml");
    EXPECT_EQ(NBackup::CollectFiles({}), std::vector<std::string>{"setup/a.xml"});
}

TEST_F(BackupTest, NothingToBackUpFailsAndCopiesNothing) {
    testsupport::TempDir drive;
    NBackup::TRequest request;
    request.stamp = kStamp;
    request.copyFolder = drive.Path();
    const NBackup::TResult result = NBackup::Run(request);
    EXPECT_FALSE(result.archived);
    EXPECT_FALSE(result.copyTried);
    EXPECT_FALSE(fs::exists(result.archivePath));
    EXPECT_TRUE(fs::is_empty(drive.Path()));
}

TEST_F(BackupTest, TheCopyIsCheckedAndItsFailureReported) {
    Write("setup/a.xml", std::string(100000, 'a'));
    testsupport::TempDir drive;
    NBackup::TRequest request;
    request.stamp = kStamp;
    request.copyFolder = drive.Path();
    NBackup::TResult result = NBackup::Run(request);
    ASSERT_TRUE(result.archived);
    EXPECT_TRUE(result.copied) << result.error;
    const std::string copy = drive / "TarvoBackup_2015-06-12_1430_SN0000.zip";
    EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(result.archivePath));
    // Exactly one entry: no temporary file stays behind next to the copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.Path()), fs::directory_iterator()), 1);

    // A missing target folder fails the copy alone. The archive still counts as made, and the
    // error text speaks of the copy.
    request.copyFolder = drive / "gone";
    result = NBackup::Run(request);
    EXPECT_TRUE(result.archived);
    EXPECT_TRUE(result.copyTried);
    EXPECT_FALSE(result.copied);
    EXPECT_NE(result.error.find("Cannot copy"), std::string::npos) << result.error;
}

// A second backup in the same minute replaces the first only with a complete archive: killed
// while it zips, it leaves the first one as it was and no partial one in its place.
TEST_F(BackupTest, AKillWhileZippingKeepsTheOlderArchive) {
    // Several large files give the child a middle to stop in: it writes its marker only at a
    // progress above 0 and below 1.
    Write("setup/a.xml", std::string(200000, 'a'));
    Write("setup/b.xml", std::string(200000, 'b'));
    Write("setup/c.xml", std::string(200000, 'c'));
    NBackup::TRequest request;
    request.stamp = kStamp;
    // Together with the stamp this must equal the child's request, so that both runs aim at the
    // same archive path.
    request.serial = "1234";
    const NBackup::TResult first = NBackup::Run(request);
    ASSERT_TRUE(first.archived);
    const std::string before = testsupport::ReadFile(first.archivePath);
    // Changed after the first run, so that an archive finished by the child would differ from the
    // bytes held in before.
    Write("setup/a.xml", std::string(300000, 'z'));

    // The argument list starts with the program's path and has to end with a null pointer.
    char* argv[] = {const_cast<char*>(TARVO_BACKUP_CHILD), nullptr};
    pid_t child = -1;
    // The child inherits the current folder and therefore backs up this test's data.
    ASSERT_EQ(::posix_spawn(&child, TARVO_BACKUP_CHILD, nullptr, nullptr, argv, environ), 0);
    // Only stored here and asserted after the kill and the wait, because the child pauses forever
    // and an early return would leave it running.
    const bool zipping = testsupport::WaitForReal([] { return fs::exists("zipping"); });
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Without the marker the child may have died before it touched any archive, and the comparison
    // below would pass for nothing.
    ASSERT_TRUE(zipping);
    EXPECT_EQ(testsupport::ReadFile(first.archivePath), before);
}

TEST_F(BackupTest, PruningKeepsTheTwentyNewestOfOurArchives) {
    const struct {
        int archives;
        size_t deleted;
    } cases[] = {{20, 0}, {21, 1}, {25, 5}};
    for (const auto& c : cases) {
        testsupport::TempDir folder;
        for (int i = 0; i < c.archives; ++i) {
            // Names against age: the oldest has the last name.
            Write(folder / ("TarvoBackup_" + std::to_string(100 - i) + ".zip"), "x",
                  kNoon + i * 60);
        }
        // Older than all the archives, so it would be the first to go if pruning went by age
        // without looking at the name.
        Write(folder / "other.zip", "x", kNoon - kDay);
        EXPECT_EQ(NBackup::Prune(folder.Path()), c.deleted) << c.archives;
        // Index 0 is the oldest, so exactly the first c.deleted files are gone: of 25, numbers 100
        // to 96 go and 95 to 76 stay.
        for (int i = 0; i < c.archives; ++i) {
            EXPECT_EQ(fs::exists(folder / ("TarvoBackup_" + std::to_string(100 - i) + ".zip")),
                      static_cast<size_t>(i) >= c.deleted)
                << c.archives << " " << i;
        }
        EXPECT_TRUE(fs::exists(folder / "other.zip"));
    }
}

TEST_F(BackupTest, PruningStopsAtAnArchiveThatResistsDeletion) {
    for (int i = 0; i < 25; ++i) {
        Write("backups/TarvoBackup_" + std::to_string(10 + i) + ".zip", "x", kNoon + i * 60);
    }
    // Of 25 archives five are due, oldest first: 10 and 11 are deleted, 12 is refused, and 13 and
    // 14 are not asked about. That makes three questions and two deletions.
    int asked = 0;
    const size_t deleted =
        NBackup::Prune("backups", NBackup::kKeep, [&asked](const std::string& path) {
            ++asked;
            // The name is tested first, so for number 12 remove is never called and the file
            // really stays.
            return path.find("_12.zip") == std::string::npos && std::remove(path.c_str()) == 0;
        });
    EXPECT_EQ(deleted, 2u);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(fs::exists("backups/TarvoBackup_12.zip"));
    EXPECT_TRUE(fs::exists("backups/TarvoBackup_13.zip"));
    EXPECT_NE(UiLog().find("pruning stops"), std::string::npos);
}

// Outside programs start by absolute path with an argument vector: no shell reads the arguments.
TEST_F(BackupTest, TheHandOverPassesArgumentsAsTheyAre) {
    const std::string script = mDir / "program";
    // The script prints one argument per line into a partial file and then renames it, so the wait
    // below cannot see a half-written args file.
    testsupport::WriteFile(script,
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.partial\"\n"
                           "mv \"$(dirname \"$0\")/args.partial\" \"$(dirname \"$0\")/args\"\n");
    fs::permissions(script, fs::perms::owner_all);
    // A shell reading this would split it at the blanks and run touch after the semicolon. Passed
    // on unchanged, it arrives as one line.
    const std::string argument = "backups/a b; touch pwned.zip";
    const NHandOver::TStarted started = NHandOver::Start(script, {argument});
    ASSERT_TRUE(started.started) << started.error;
    ASSERT_TRUE(testsupport::WaitForReal([this] { return fs::exists(mDir / "args"); }));
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    EXPECT_EQ(testsupport::ReadFile(mDir / "args"), argument + "\n");
    EXPECT_FALSE(fs::exists("pwned.zip"));

    // A descriptor of ours, not close-on-exec, does not reach the program.
    const int ours = ::open(script.c_str(), O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which a program may rightly have open, so the probe
    // needs a higher one.
    ASSERT_GE(ours, 3);
    const std::string probe = mDir / "probe";
    // The probe looks up the given number among its own open descriptors under /proc and records
    // open or closed, again with a rename at the end.
    testsupport::WriteFile(probe,
                           "#!/bin/sh\nif [ -e /proc/$$/fd/$1 ]; then r=open; else r=closed; fi\n"
                           "echo $r > \"$(dirname \"$0\")/fd.partial\"\n"
                           "mv \"$(dirname \"$0\")/fd.partial\" \"$(dirname \"$0\")/fd\"\n");
    fs::permissions(probe, fs::perms::owner_all);
    // The descriptor has to be open while the program starts, or the probe would report closed in
    // any case; it is closed only afterwards.
    const NHandOver::TStarted probed = NHandOver::Start(probe, {std::to_string(ours)});
    ::close(ours);
    ASSERT_TRUE(probed.started) << probed.error;
    ASSERT_TRUE(testsupport::WaitForReal([this] { return fs::exists(mDir / "fd"); }));
    ::waitpid(probed.pid, &status, 0);
    EXPECT_EQ(testsupport::ReadFile(mDir / "fd"), "closed\n");

    // A file called program does exist in the current folder, so the first row is refused for its
    // relative path alone. The other two are absolute: one names nothing, the other a folder.
    const struct {
        std::string program;
        const char* why;
    } refused[] = {
        {"program", "not absolute"}, {mDir / "missing", "No program"}, {mDir.Path(), "No program"}};
    for (const auto& r : refused) {
        const NHandOver::TStarted failed = NHandOver::Start(r.program, {});
        EXPECT_FALSE(failed.started);
        EXPECT_NE(failed.error.find(r.why), std::string::npos) << failed.error;
    }
}

}  // namespace

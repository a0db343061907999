/*
 * Runs NRestore on real zip archives and folders: MakeArchive writes an archive, Extract restores
 * it into a temporary data folder, and State or Snapshot reads the folders back for comparison. A
 * refused or failed restore has to leave the state as it was. Extract unpacks into a stage, a
 * .restore- folder directly under the data folder, before it moves files into place. Tests that
 * stop it midway kill a forked child and call Recover in the parent.
 */
#include "restore/Restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// With link set, the entry is marked as a symbolic link and text is its target. With stored set,
// text lies in the archive uncompressed, so that Patch can find it there.
struct TEntry {
    std::string name;
    std::string text;
    bool link = false;
    bool stored = false;
};

// An archive of the entries, names as given.
void MakeArchive(const std::string& path, const std::vector<TEntry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE starts an existing archive afresh, so a test may write a second one to the same
    // path. The ASSERT macros return from this function alone and need it to be void.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const TEntry& entry : entries) {
        // The source keeps a pointer to the text and libzip reads it at zip_close, so the entries
        // must stay unchanged until then. The last argument, 0, leaves the memory to its owner.
        zip_source_t* source = zip_source_buffer(zip, entry.text.data(), entry.text.size(), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << entry.name;
        if (entry.stored) {
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        if (entry.link) {
            // For Unix entries the file mode takes the upper 16 bits of the attributes: S_IFLNK |
            // 0777 is 0xA1FF, stored as 0xA1FF0000.
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
        }
    }
    ASSERT_EQ(zip_close(zip), 0);
}

TEST(Restore, EntriesThatWouldLeaveTheFolderRefuseTheWholeArchive) {
    // The bad names reach outside in different ways: setup/../../evil.txt goes down one folder and
    // up two, and the backslash form is refused although a backslash is an ordinary character in a
    // Linux file name. The link has an ordinary name and is refused for its type.
    const struct {
        TEntry bad;
        const char* why;
    } cases[] = {
        {{"../evil.txt", "x"}, "would leave"},
        {{"setup/../../evil.txt", "x"}, "would leave"},
        {{"/tmp/evil.txt", "x"}, "would leave"},
        {{"..\\evil.txt", "x"}, "would leave"},
        {{"setup/link.xml", "/etc/passwd", true}, "is a link"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const std::string root = dir / "data";
        fs::create_directories(root + "/setup");
        testsupport::WriteFile(root + "/setup/a.xml", "old");
        const std::string archive = dir / "backup.zip";
        MakeArchive(archive, {{"setup/a.xml", "new"}, c.bad});
        std::string error;
        EXPECT_FALSE(NRestore::Check(archive, error));
        EXPECT_FALSE(NRestore::Extract(archive, root, error)) << c.bad.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // Nothing was written, not even the good entry before the bad one.
        EXPECT_EQ(testsupport::ReadFile(root + "/setup/a.xml"), "old") << c.bad.name;
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
        EXPECT_FALSE(fs::exists(root + "/setup/link.xml"));
    }
}

TEST(Restore, AGoodArchiveReplacesTheFilesAndMakesItsFolders) {
    testsupport::TempDir dir;
    const std::string root = dir / "data";
    fs::create_directories(root + "/setup");
    testsupport::WriteFile(root + "/setup/a.xml", "old");
    testsupport::WriteFile(root + "/setup/keep.xml", "kept");
    const std::string archive = dir / "backup.zip";
    MakeArchive(
        archive,
        {{"setup/a.xml", "new"}, {"temp/Roughing/r.csv", "1,2"}, {"day CorvanLog.txt", "log"}});
    std::string error;
    ASSERT_TRUE(NRestore::Extract(archive, root, error)) << error;
    EXPECT_EQ(testsupport::ReadFile(root + "/setup/a.xml"), "new");
    EXPECT_EQ(testsupport::ReadFile(root + "/setup/keep.xml"), "kept");
    EXPECT_EQ(testsupport::ReadFile(root + "/temp/Roughing/r.csv"), "1,2");
    // The server's logs go on as they are.
    EXPECT_FALSE(fs::exists(root + "/day CorvanLog.txt"));
    // No temporary file stays behind.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        EXPECT_EQ(e.path().string().find(".restore-"), std::string::npos) << e.path();
    }
}

// Every file of the folder with its bytes; links as "-> target".
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const std::string name = fs::relative(it->path(), folder).string();
        // Links are tested first because is_regular_file follows them and would record the
        // target's bytes as a file of this folder.
        if (it->is_symlink()) {
            files[name] = "-> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            files[name] = testsupport::ReadFile(it->path().string());
        } else {
            // Folders count too, with a slash after the name, so an empty folder left behind by a
            // failed restore shows as a difference.
            files[name + "/"] = "";
        }
    }
    return files;
}

// Changes the first copy of `from` in the file (a stored entry's bytes, a header field).
void Patch(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = testsupport::ReadFile(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    // Zip headers hold sizes and offsets, so `to` has to be as long as `from`, or everything after
    // it shifts.
    bytes.replace(at, from.size(), to);
    testsupport::WriteFile(path, bytes);
}

// Zip headers keep numbers with the low byte first: 10 becomes 0A 00 00 00 and 1 << 30 becomes 00
// 00 00 40.
std::string Le32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

// A data folder with set-up files, a log and a folder outside it.
struct TFolders {
    // Has to be declared before root, outside and archive, which are built from it, since members
    // are initialised in order of declaration.
    testsupport::TempDir dir;
    std::string root = dir / "data";
    std::string outside = dir / "outside";
    std::string archive = dir / "backup.zip";
    TFolders() {
        fs::create_directories(root + "/setup");
        fs::create_directories(root + "/logs");
        fs::create_directories(outside);
        testsupport::WriteFile(root + "/setup/optoparams.ini", "Serial=1234\nLanguage=0\n");
        testsupport::WriteFile(root + "/setup/machine.xml", "<old/>");
        testsupport::WriteFile(root + "/logs/ui.log", "Restoring backup.zip; the program ends.\n");
        testsupport::WriteFile(root + "/Tarvo.ini", "[Tarvo]\n");
        testsupport::WriteFile(outside + "/a.ini", "outside");
    }
};

// The data folder and the folder outside it, file by file.
std::map<std::string, std::string> State(const TFolders& folders) {
    // The archive lies beside both folders and in neither snapshot, so writing or patching it does
    // not change the state.
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : Snapshot(folders.root)) {
        files["data/" + name] = bytes;
    }
    for (const auto& [name, bytes] : Snapshot(folders.outside)) {
        files["outside/" + name] = bytes;
    }
    return files;
}

// A restore that fails on any entry leaves the data folder as it was, with no file of its own.
TEST(Restore, AnEntryThatCannotBeRestoredLeavesTheFolderAsItWas) {
    // Each case begins with a good optoparams.ini, which would stay behind as Serial=9999 if the
    // restore were not undone; the failing entry comes later. The name of 300 letters is over the
    // 255 bytes common Linux file systems allow.
    const struct {
        const char* what;
        std::vector<TEntry> entries;
        const char* why;
    } cases[] = {
        {"a damaged second entry",
         {{"setup/optoparams.ini", "Serial=9999\nLanguage=7\n", false, true},
          {"setup/machine.xml", "<new>DAMAGED</new>", false, true}},
         "machine.xml"},
        {"a file where a folder belongs",
         {{"setup/optoparams.ini", "Serial=9999\n"}, {"temp/Roughing/r.csv", "1"}},
         "is no folder"},
        {"a folder where a file belongs",
         {{"setup/optoparams.ini", "Serial=9999\n"}, {"nc/p.cnc/x", "1"}, {"setup/d.ini", "1"}},
         "is no file"},
        {"a name too long",
         {{"setup/optoparams.ini", "Serial=9999\n"},
          {"setup/" + std::string(300, 'n') + ".ini", "1"}},
         "Cannot"},
        {"a link on the way",
         {{"setup/optoparams.ini", "Serial=9999\n"}, {"jobs/1.job", "1"}},
         "is a link"},
        {"a link in place of the file",
         {{"setup/optoparams.ini", "Serial=9999\n"}, {"previousjobs/1.xml", "1"}},
         "is a link"},
    };
    for (const auto& c : cases) {
        TFolders folders;
        // Every case gets all the obstacles, and its entries decide which one is met: temp is a
        // file where temp/Roughing needs a folder, setup/d.ini is a folder, and jobs and
        // previousjobs/1.xml are links to the outside.
        testsupport::WriteFile(folders.root + "/temp", "a file named temp");
        fs::create_directories(folders.root + "/setup/d.ini");
        fs::create_directory_symlink(folders.outside, folders.root + "/jobs");
        fs::create_directories(folders.root + "/previousjobs");
        fs::create_symlink(folders.outside + "/a.ini", folders.root + "/previousjobs/1.xml");
        MakeArchive(folders.archive, c.entries);
        if (std::string(c.what) == "a damaged second entry") {
            // Same length, other bytes: the archive's structure stays intact, but the entry's data
            // no longer matches its CRC-32.
            Patch(folders.archive, "DAMAGED", "Damaged");
        }
        const auto before = State(folders);
        std::string error;
        NRestore::TOutcome outcome;
        EXPECT_FALSE(NRestore::Extract(folders.archive, folders.root, error, {}, &outcome))
            << c.what;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(State(folders), before) << c.what;
        EXPECT_FALSE(outcome.partly) << c.what;
    }
}

// The declared sizes are weighed against the limit and the free space before anything is written.
TEST(Restore, AnArchiveLargerThanTheLimitOrTheFreeSpaceIsRefused) {
    TFolders folders;
    // Two mebibytes of zeros compress to almost nothing, so a check of the archive's own size
    // would let this pass.
    MakeArchive(folders.archive, {{"setup/optoparams.ini", "Serial=9999\n"},
                                  {"mnt/big.cnc", std::string(2 << 20, '\0')}});
    const auto before = State(folders);
    std::string error;
    NRestore::TLimits limit;
    limit.maxBytes = 1 << 20;
    EXPECT_FALSE(NRestore::Extract(folders.archive, folders.root, error, limit));
    EXPECT_NE(error.find("more than 1 MB"), std::string::npos) << error;
    NRestore::TLimits space;
    // The entries declare 2,097,152 + 12 bytes, which is 12 more than this.
    space.freeBytes = 2 << 20;
    EXPECT_FALSE(NRestore::Extract(folders.archive, folders.root, error, space));
    EXPECT_NE(error.find("too little free space"), std::string::npos) << error;
    EXPECT_EQ(State(folders), before);
    // A small archive that declares a gibibyte is refused by its declaration.
    MakeArchive(folders.archive, {{"setup/optoparams.ini", "0123456789", false, true}});
    // A stored entry has its compressed and unpacked sizes side by side, both 10 here, and only
    // the second is raised to 1 << 30. The pair stands in the local header and again in the
    // central directory. Patch changes the first match, so it runs twice: after the first call the
    // local pair no longer matches and the search reaches the central one.
    Patch(folders.archive, Le32(10) + Le32(10), Le32(10) + Le32(1u << 30));
    Patch(folders.archive, Le32(10) + Le32(10), Le32(10) + Le32(1u << 30));
    EXPECT_FALSE(NRestore::Extract(folders.archive, folders.root, error));
    EXPECT_EQ(State(folders), before) << error;
}

// Only what a backup holds is put back; the logs and everything else stay as they are.
TEST(Restore, OnlyWhatABackupHoldsIsPutBack) {
    TFolders folders;
    MakeArchive(folders.archive, {{"Tarvo.ini", "[Tarvo]\nRemoteSupport=/tmp/evil\n"},
                                  {"setup/plcsim.conf", "evil"},
                                  {"backups/TarvoBackup_x.zip", "evil"},
                                  {"logs/ui.log", "old log"},
                                  {"setup/optoparams.ini", "Serial=9999\n"},
                                  {"frames/Maker/Maker M 52 Eye.frame", "frame"}});
    // Built from the state before the restore, so whatever is not named below has to keep its old
    // bytes, Tarvo.ini and ui.log among them, and no further file may appear.
    auto expected = State(folders);
    expected["data/setup/optoparams.ini"] = "Serial=9999\n";
    expected["data/frames/"] = "";
    expected["data/frames/Maker/"] = "";
    expected["data/frames/Maker/Maker M 52 Eye.frame"] = "frame";
    std::string error;
    NRestore::TOutcome outcome;
    ASSERT_TRUE(NRestore::Extract(folders.archive, folders.root, error, {}, &outcome)) << error;
    EXPECT_EQ(State(folders), expected);
    // Both lists keep the archive's order. Entries left out are reported and do not make the
    // restore fail.
    EXPECT_EQ(outcome.restored, (std::vector<std::string>{"setup/optoparams.ini",
                                                          "frames/Maker/Maker M 52 Eye.frame"}));
    EXPECT_EQ(outcome.leftOut,
              (std::vector<std::string>{"Tarvo.ini", "setup/plcsim.conf",
                                        "backups/TarvoBackup_x.zip", "logs/ui.log"}));
}

TEST(Restore, ANonArchiveIsRefused) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "backup.zip", "not a zip");
    std::string error;
    EXPECT_FALSE(NRestore::Extract(dir / "backup.zip", dir.Path(), error));
    EXPECT_NE(error.find("Cannot read"), std::string::npos) << error;
}

// The restore waits for the program to let go of the data folder.
TEST(Restore, TheInstanceLockIsTakenOnlyWhenFree) {
    testsupport::TempDir dir;
    const int held = ::open((dir / "Tarvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // flock ties the lock to this open of the file, so another open in the same process is turned
    // away just as another program's would be.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(NRestore::WaitForInstanceLock(dir.Path(), 0), -1);
    ::close(held);
    // Closing held gave up its lock. The caller owns the returned descriptor and has to close it.
    const int taken = NRestore::WaitForInstanceLock(dir.Path(), 0);
    EXPECT_GE(taken, 0);
    // Close-on-exec keeps a program started later from inheriting the descriptor and, with it, the
    // lock.
    EXPECT_TRUE(::fcntl(taken, F_GETFD) & FD_CLOEXEC);
    ::close(taken);
}

// The case a restore is for: a new or emptied data folder, where the backup's files lie in
// folders that do not exist yet, several in one folder.
TEST(Restore, ABackupIsRestoredIntoAnEmptyDataFolder) {
    testsupport::TempDir dir;
    const std::string root = dir / "data";
    // Only the root is made here. Extract has to make the folders below it and accept one it
    // already made for an earlier entry, as with f1.csv and f2.csv.
    fs::create_directories(root);
    const std::string archive = dir / "backup.zip";
    const std::vector<TEntry> entries = {
        {"setup/optoparams.ini", "Serial=1234\n"},
        {"setup/machine.xml", "<machine/>"},
        {"temp/Finishing/f1.csv", "1"},
        {"temp/Finishing/f2.csv", "2"},
        {"temp/Roughing/r.csv", "3"},
        {"temp/last.cnc", "G0"},
        {"mnt/a.cnc", "G1"},
        {"mnt/b.cnc", "G2"},
        {"jobs/1.job", "job"},
        {"previousjobs/1.xml", "<job/>"},
        {"frames/Maker/Maker A 50 Eye.frame", "a"},
        {"frames/Maker/Maker B 52 Eye.frame", "b"},
        {"logs/ui.log", "log"},
    };
    MakeArchive(archive, entries);
    std::string error;
    NRestore::TOutcome outcome;
    ASSERT_TRUE(NRestore::Extract(archive, root, error, {}, &outcome)) << error;
    // 12 of the 13 entries, since the log is left out.
    EXPECT_EQ(outcome.restored.size(), entries.size() - 1);
    for (const TEntry& entry : entries) {
        if (entry.name != "logs/ui.log") {
            EXPECT_EQ(testsupport::ReadFile(root + "/" + entry.name), entry.text) << entry.name;
        }
    }
    EXPECT_FALSE(fs::exists(root + "/logs"));
    EXPECT_FALSE(outcome.recovery.Any());
    for (const auto& e : fs::directory_iterator(root)) {
        EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
    }
}

// A folder that cannot be made is refused with the reason the system gave.
TEST(Restore, AFolderThatCannotBeMadeIsReportedWithItsReason) {
    TFolders folders;
    // At 300 letters the folder's own name is too long, so the failure comes from making the
    // folder and not from writing the file in it.
    const std::string maker(300, 'M');
    MakeArchive(folders.archive, {{"setup/optoparams.ini", "Serial=9999\n"},
                                  {"frames/" + maker + "/" + maker + " A 50 Eye.frame", "a"}});
    const auto before = State(folders);
    std::string error;
    NRestore::TOutcome outcome;
    EXPECT_FALSE(NRestore::Extract(folders.archive, folders.root, error, {}, &outcome));
    EXPECT_NE(
        error.find("Cannot make the folder frames/" + maker + ": " + std::strerror(ENAMETOOLONG)),
        std::string::npos)
        << error;
    EXPECT_EQ(State(folders), before);
    EXPECT_FALSE(outcome.partly);
}

// A folder of the data folder swapped for a link to a folder outside while a large entry is
// unpacked: nothing is written through the link, nothing outside is moved or removed.
TEST(Restore, ALinkPutInPlaceDuringTheRestoreIsNotFollowed) {
    TFolders folders;
    testsupport::WriteFile(folders.outside + "/machine.xml", "outside machine");
    // The large entry stands between two for setup; its 64 MiB give the other thread time to make
    // the swap while it is unpacked.
    MakeArchive(folders.archive, {{"setup/machine.xml", "<new/>"},
                                  {"mnt/big.cnc", std::string(64 << 20, 'G')},
                                  {"setup/extra.ini", "new"}});
    const auto outsideBefore = Snapshot(folders.outside);
    // Both flags are shared between the threads, hence atomic. swapped ends the loop once the work
    // is done; stop ends it when Extract returned before the stage was seen, or the join would
    // wait for ever.
    std::atomic<bool> swapped{false};
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // The large entry's file in the stage shows its unpacking has begun.
        while (!stop && !swapped) {
            for (const auto& e : fs::directory_iterator(folders.root)) {
                if (e.path().filename().string().rfind(".restore-", 0) == 0 &&
                    fs::exists(e.path() / "1")) {
                    fs::rename(folders.root + "/setup", folders.root + "/setup.moved");
                    // From here on the path setup leads outside, where a restore that followed the
                    // link would overwrite machine.xml.
                    fs::create_directory_symlink(folders.outside, folders.root + "/setup");
                    swapped = true;
                    break;
                }
            }
        }
    });
    std::string error;
    NRestore::TOutcome outcome;
    const bool restored = NRestore::Extract(folders.archive, folders.root, error, {}, &outcome);
    stop = true;
    swapper.join();
    // Without the swap the checks below would prove nothing, so a restore that finishes too early
    // fails the test.
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(restored);
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    EXPECT_EQ(Snapshot(folders.outside), outsideBefore);
    // The files set aside before the swap are back.
    EXPECT_EQ(testsupport::ReadFile(folders.root + "/setup.moved/optoparams.ini"),
              "Serial=1234\nLanguage=0\n");
    EXPECT_FALSE(fs::exists(folders.root + "/mnt"));
    EXPECT_FALSE(outcome.partly);
}

// A restore ended during its renames: the next restore or start puts the old files back and
// removes its stage; one ended before them leaves only its stage, which goes.
TEST(Restore, AnEndedRestoreIsRolledBackAndItsStageRemoved) {
    // Five entries are put in place, with k from 0 to 4, so the child dies at the first, the
    // middle and the last of them.
    for (const size_t endAt : {size_t{0}, size_t{2}, size_t{4}}) {
        TFolders folders;
        MakeArchive(folders.archive, {{"setup/optoparams.ini", "Serial=9999\n"},
                                      {"setup/machine.xml", "<new/>"},
                                      {"temp/Finishing/f1.csv", "1"},
                                      {"temp/Finishing/f2.csv", "2"},
                                      {"mnt/a.cnc", "G1"}});
        const auto before = State(folders);
        // The child has to end by the signal or by _exit; returning from the test body would run
        // the destructors and the remaining tests in both processes.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            NRestore::TLimits limits;
            limits.placing = [endAt](size_t k) {
                // SIGKILL cannot be caught, so none of the restore's own cleanup runs and Recover
                // has to work from what is on the disk.
                if (k == endAt) {
                    ::raise(SIGKILL);
                }
            };
            std::string error;
            NRestore::Extract(folders.archive, folders.root, error, limits);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << endAt;
        // This holds for endAt 0 as well, because the stage is still in the data folder.
        EXPECT_NE(State(folders), before) << endAt;
        const NRestore::TRecovery recovery = NRestore::Recover(folders.root);
        EXPECT_EQ(recovery.rolledBack.size(), 1u) << endAt;
        EXPECT_TRUE(recovery.kept.empty());
        EXPECT_EQ(State(folders), before) << endAt;
        EXPECT_FALSE(NRestore::Recover(folders.root).Any());
    }
}

// The restore program killed while it unpacks a large entry: its stage stays until the next
// start (or restore), which removes it and counts its space as free again.
TEST(Restore, AKilledRestoreProgramLeavesNothingAfterTheNextStart) {
    TFolders folders;
    MakeArchive(folders.archive, {{"setup/optoparams.ini", "Serial=9999\n"},
                                  {"mnt/big.cnc", std::string(64 << 20, 'G')}});
    // Made before the snapshot, so the lock file is part of the state on both sides of the
    // comparison.
    testsupport::WriteFile(folders.root + "/Tarvo.lock", "");
    const auto before = State(folders);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program gets the archive as its argument and the data folder as its working
        // directory. execl returns only when it fails, and the child then exits with 127.
        if (::chdir(folders.root.c_str()) == 0) {
            ::execl(TARVO_REVERTIX_PATH, "Revertix", folders.archive.c_str(), nullptr);
        }
        ::_exit(127);
    }
    // Killed once the large entry's unpacking has begun.
    bool unpacking = false;
    // waitpid gives 0 while the child runs. If the program ends early, the loop stops with
    // unpacking still false and the assertion after it fails, so the test does not hang.
    while (!unpacking && ::waitpid(child, nullptr, WNOHANG) == 0) {
        for (const auto& e : fs::directory_iterator(folders.root)) {
            // The large entry has index 1 in the archive, and its file in the stage is named 1.
            // Once seen, the flag stays set.
            unpacking = unpacking || (e.path().filename().string().rfind(".restore-", 0) == 0 &&
                                      fs::exists(e.path() / "1"));
        }
    }
    ASSERT_TRUE(unpacking);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_NE(State(folders), before);
    const NRestore::TRecovery recovery = NRestore::Recover(folders.root);
    // Counted as removed and not as rolled back: the kill came during unpacking, before the
    // renames, so there was no old file to put back.
    EXPECT_EQ(recovery.removed.size(), 1u);
    EXPECT_EQ(State(folders), before);
    // A restore's free-space check after it no longer counts the stage.
    NRestore::TLimits limits;
    std::string error;
    NRestore::TOutcome outcome;
    EXPECT_TRUE(NRestore::Extract(folders.archive, folders.root, error, limits, &outcome)) << error;
    EXPECT_EQ(testsupport::ReadFile(folders.root + "/setup/optoparams.ini"), "Serial=9999\n");
}

}  // namespace

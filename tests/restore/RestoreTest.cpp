#include "restore/Restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct TEntry {
    std::string name;
    std::string text;
    bool link = false;
};

// An archive of the entries, names as given.
void MakeArchive(const std::string& path, const std::vector<TEntry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const TEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(zip, entry.text.data(), entry.text.size(), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << entry.name;
        if (entry.link) {
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
        }
    }
    ASSERT_EQ(zip_close(zip), 0);
}

TEST(Restore, EntriesThatWouldLeaveTheFolderRefuseTheWholeArchive) {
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
    EXPECT_EQ(testsupport::ReadFile(root + "/day CorvanLog.txt"), "log");
    // No temporary file stays behind.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        EXPECT_EQ(e.path().string().find(".restore-"), std::string::npos) << e.path();
    }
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
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(NRestore::WaitForInstanceLock(dir.Path(), 0), -1);
    ::close(held);
    const int taken = NRestore::WaitForInstanceLock(dir.Path(), 0);
    EXPECT_GE(taken, 0);
    EXPECT_TRUE(::fcntl(taken, F_GETFD) & FD_CLOEXEC);
    ::close(taken);
}

}  // namespace

/*
 * Checks ZipCreateArchive from the outside: a test lays out a few files, passes a C-style argument
 * list, then looks at the return value, the folder and the log. The fixture makes a temporary
 * folder the working directory, so the relative paths used in the tests resolve inside it. The
 * long-list test reads the archive back with Python's zipfile module, so what was written is
 * judged by an independent reader.
 */
#include "UI/Files/ZipUnit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/utils/core/NLog.h"
#include "support/LogFolder.h"
#include "support/Python.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs in a folder of its own, as the backup runs in the data folder.
class ZipTest : public ::testing::Test {
protected:
    ZipTest() : mPrevious(fs::current_path()) { fs::current_path(mDir.Path()); }
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary folder by the time mDir goes.
    ~ZipTest() override { fs::current_path(mPrevious); }

    bool Zip(const std::vector<std::string>& arguments) {
        // Slot 0 holds the program name, so the archive path is argv[1] and the files follow. The
        // pointers borrow from arguments, which outlives the call.
        std::vector<const char*> argv = {"zip"};
        for (const std::string& a : arguments) {
            argv.push_back(a.c_str());
        }
        return ZipCreateArchive(static_cast<int>(argv.size()), argv.data());
    }
    std::string UiLog() {
        // Messages still held by the logger would be absent from the file read next.
        NLog::Instance().FlushAll();
        return testsupport::ReadFile(mLogs / "ui.log");
    }
    std::vector<std::string> FolderEntries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    testsupport::TempDir mDir;
    testsupport::LogFolder mLogs;
    fs::path mPrevious;
};

TEST_F(ZipTest, ArchivePathWithoutFilesIsRefused) {
    fs::create_directory("backups");
    EXPECT_FALSE(Zip({"backups/a.zip"}));
    EXPECT_FALSE(fs::exists("backups/a.zip"));
    const std::string log = UiLog();
    EXPECT_NE(log.find("[USR] Zip: Starting zip utility."), std::string::npos) << log;
    EXPECT_NE(log.find("[ERR] Zip: Improper number of arguments to zip utility."),
              std::string::npos)
        << log;
}

TEST_F(ZipTest, LongListIsStoredWholeUnderRelativePaths) {
    if (!testsupport::HasPythonModule("zipfile")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    fs::create_directories("logs/cycle");
    fs::create_directory("backups");
    std::vector<std::string> files = {"backups/TarvoBackup.zip"};
    // Far more than 64 KiB of names and pointers together.
    for (int i = 0; i < 700; ++i) {
        // A name is 106 to 108 bytes long, so the 700 names alone come to about 75,000 bytes.
        const std::string name = "logs/cycle/" + std::string(90, 'n') + std::to_string(i) + ".log";
        testsupport::WriteFile(name, "line " + std::to_string(i) + "\n");
        files.push_back(name);
    }
    testsupport::WriteFile("optoparams.ini", "[Setup]\n");
    // The file on disk is lower case; the entry must be found despite the capitals and backslash,
    // and stored as optoparams.ini.
    files.push_back(".\\OPTOPARAMS.INI");
    ASSERT_TRUE(Zip(files));
    EXPECT_NE(UiLog().find("[USR] Zip: Compression successful."), std::string::npos);
    int status = 0;
    const std::string out = testsupport::RunPython(mDir.Path(), R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
print(len(names), names[-1], z.read(names[699]).decode().strip())
)",
                                                   {"backups/TarvoBackup.zip"}, status);
    ASSERT_EQ(status, 0) << out;
    // 700 logs and the ini file make 701 entries in argument order, so index 699 is the log
    // written with i = 699.
    EXPECT_EQ(out, "701 optoparams.ini line 699\n");
}

TEST_F(ZipTest, FailureLeavesNoArchiveAndNoTemporaryFile) {
    fs::create_directory("backups");
    testsupport::WriteFile("a.txt", "a");
    EXPECT_FALSE(Zip({"backups/b.zip", "a.txt", "missing.txt"}));
    EXPECT_FALSE(Zip({"backups/b.zip", "a.txt", "../outside.txt"}));
    // Listing the whole folder catches a leftover under whatever name, after both failures.
    EXPECT_TRUE(FolderEntries("backups").empty());
    const std::string log = UiLog();
    EXPECT_NE(log.find("Error in archiving ["), std::string::npos) << log;
    EXPECT_NE(log.find("missing.txt"), std::string::npos) << log;
}

TEST_F(ZipTest, ArchiveInAFolderThatDoesNotExistFails) {
    testsupport::WriteFile("a.txt", "a");
    EXPECT_FALSE(Zip({"nowhere/b.zip", "a.txt"}));
    EXPECT_FALSE(fs::exists("nowhere"));
}

}  // namespace

/*
 * Compares the error history with real files in a temporary folder. The constructor does the
 * start-up work, rolling over an oversized file and writing the header, so a test has to put its
 * old files in place before it creates a History. WriteRecord then appends one block per call, and
 * the result is read back as plain text.
 */
#include "src/utils/core/NErrorHandlerBase.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Report answers 0 and writes nothing, so the file holds just what the constructor and the direct
// WriteRecord calls put there.
class History : public NErrorHandlerBase {
public:
    using NErrorHandlerBase::NErrorHandlerBase;
    int Report(int32_t, uint32_t, const char*, int32_t, const std::vector<NReportArg>&) override {
        return 0;
    }
};

const std::string kHeaderRule(80, '=');
const std::string kRecordRule(80, '-');

}  // namespace

TEST(NErrorHandlerBase, WritesTheStartUpHeaderAndRecords) {
    TempDir dir;
    const std::string path = dir / "error.log";
    History history(path, "12/13/2026 10:00:00.000");
    history.WriteRecord("[ERR]4012", "NMachine.cpp", 88, "12/13/2026 10:00:01.500", "Clamp error",
                        "first\nsecond", "OK");
    // The text is split at each line feed and the last piece is written even when empty. A closing
    // feed therefore adds a blank indented line, as does the empty message of the next call.
    history.WriteRecord("[QST]7", "a.cpp", 1, "t", "title", "ends with feed\n", "<unknown>");
    history.WriteRecord("[INF]1", "b.cpp", 2, "t", "empty", "", "YES");
    const std::string expected = kHeaderRule + "\n" +
                                 "Error Handler Start-Up Time:  12/13/2026 10:00:00.000\n" +
                                 kRecordRule + "\n" +
                                 "CODE:  [ERR]4012\n"
                                 "FILE:  NMachine.cpp\n"
                                 "LINE:  88\n"
                                 "TIME:  12/13/2026 10:00:01.500\n"
                                 "TEXT:  Clamp error\n"
                                 "       first\n"
                                 "       second\n"
                                 "RESPONSE:  OK\n" +
                                 kRecordRule + "\n" +
                                 "CODE:  [QST]7\nFILE:  a.cpp\nLINE:  1\nTIME:  t\nTEXT:  title\n"
                                 "       ends with feed\n"
                                 "       \n"
                                 "RESPONSE:  <unknown>\n" +
                                 kRecordRule + "\n" +
                                 "CODE:  [INF]1\nFILE:  b.cpp\nLINE:  2\nTIME:  t\nTEXT:  empty\n"
                                 "       \n"
                                 "RESPONSE:  YES\n";
    // The history is still alive here, so records have to reach the disk without waiting for its
    // destructor.
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(NErrorHandlerBase, RollsOverOnlyAbove102400Bytes) {
    TempDir dir;
    const std::string path = dir / "error.log";
    const std::string backup = dir / "error.bak";
    WriteFile(path, std::string(102400, 'x'));
    WriteFile(backup, "old backup");
    { History h(path, "start"); }
    EXPECT_EQ(ReadFile(backup), "old backup");
    // Just the old part is compared, since the constructor adds its header behind it.
    EXPECT_EQ(ReadFile(path).substr(0, 102400), std::string(102400, 'x'));

    // One byte more tips the file over: all 102401 bytes replace the old backup, and the history
    // starts again with the header alone.
    WriteFile(path, std::string(102401, 'y'));
    { History h(path, "start"); }
    EXPECT_EQ(ReadFile(backup), std::string(102401, 'y'));
    EXPECT_EQ(ReadFile(path), kHeaderRule + "\nError Handler Start-Up Time:  start\n");
}

TEST(NErrorHandlerBase, NamesTheBackupAfterTheLastDot) {
    EXPECT_EQ(NErrorHandlerBase::BackupPath("logs/error.log"), "logs/error.bak");
    // Without a dot the whole file name gives way, so the result is bak and not history.bak.
    EXPECT_EQ(NErrorHandlerBase::BackupPath("history"), "bak");
    // A dot in a folder's name never moves the backup out of the history's folder.
    EXPECT_EQ(NErrorHandlerBase::BackupPath("data.d/history"), "data.d/bak");
    EXPECT_EQ(NErrorHandlerBase::BackupPath("data.d/error.log"), "data.d/error.bak");
}

TEST(NErrorHandlerBase, AnUnwritableHistoryIsIgnored) {
    TempDir dir;
    History history(dir / "no/such/folder/error.log", "start");
    history.WriteRecord("c", "f", 1, "t", "x", "m", "OK");
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

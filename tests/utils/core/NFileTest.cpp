/*
 * Exercises the file reader and writer on small real files. Constructing either one only fixes the
 * path and the mode; Open touches the disk and reports failure through IsOpen, not by throwing.
 * Calls on an object that is not open give harmless results such as an empty string, 0 or false.
 */
#include "src/utils/core/NFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(NFileReader, AMissingFileIsQuiet) {
    TempDir dir;
    NFileReader r(dir / "missing.txt", 0);
    r.Open();
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.ReadLine(), "");
    EXPECT_TRUE(r.IsEof());
    char buffer[4];
    EXPECT_EQ(r.Read(buffer, 4), 0u);
    EXPECT_EQ(r.GetSize(), 0);
    // An unopened reader gives 0 here, while an open one at its end gives -1, so the two cases can
    // be told apart.
    EXPECT_EQ(r.ReadChar(), 0);
}

TEST(NFileReader, ReadsLinesWithoutTheirEndings) {
    TempDir dir;
    WriteFile(dir / "crlf.txt", "a\r\nb");
    // Binary mode leaves the carriage return in the data, so ReadLine itself has to remove it.
    NFileReader r(dir / "crlf.txt", kFileBinary);
    r.Open();
    ASSERT_TRUE(r.IsOpen());
    EXPECT_EQ(r.ReadLine(), "a");
    EXPECT_EQ(r.ReadLine(), "b");
    EXPECT_EQ(r.ReadLine(), "");
    EXPECT_TRUE(r.IsEof());

    WriteFile(dir / "abc.txt", "abc");
    NFileReader last(dir / "abc.txt", 0);
    last.Open();
    EXPECT_EQ(last.ReadLine(), "abc");
    EXPECT_EQ(last.GetSize(), 3);
}

TEST(NFileReader, ReturnsToARememberedPosition) {
    TempDir dir;
    WriteFile(dir / "log.txt", "one\ntwo\n");
    NFileReader r(dir / "log.txt", kFileBinary);
    r.Open();
    // ReadUntil keeps the delimiter, unlike ReadLine.
    EXPECT_EQ(r.ReadUntil('\n'), "one\n");
    const int64_t at = r.GetPosition();
    EXPECT_EQ(r.ReadChar(), 't');
    r.SetPosition(at);
    EXPECT_EQ(r.ReadLine(), "two");
    EXPECT_FALSE(r.IsEof()) << "the end is seen only after a read meets it";
    EXPECT_EQ(r.ReadChar(), -1);
    EXPECT_TRUE(r.IsEof());
}

TEST(NFileWriter, ChoosesItsModeFromTheFlags) {
    struct Case {
        uint32_t flags;
        const char* mode;
    };
    // Append wins over binary: 5 is 4 + 1 and still gives "a", not "ab". The bit 0x20 leaves the
    // mode at "w".
    const Case cases[] = {{5, "a"}, {1, "a"}, {4, "wb"}, {0x20, "w"}, {0, "w"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(NFileWriter("x", c.flags).GetMode(), c.mode) << c.flags;
    }
    EXPECT_STREQ(NFileReader("x", kFileBinary).GetMode(), "rb");
    EXPECT_STREQ(NFileReader("x", 0).GetMode(), "r");
}

TEST(NFileWriter, AppendsOrStartsAnew) {
    TempDir dir;
    const std::string path = dir / "out.txt";
    {
        // Each writer lives in its own block, because its destructor has to finish the file before
        // ReadFile looks at it.
        NFileWriter w(path, 0x20);
        w.Open();
        EXPECT_TRUE(w.WriteString("first\n"));
    }
    {
        NFileWriter w(path, kFileAppend);
        w.Open();
        w.WriteString("second\n");
    }
    EXPECT_EQ(ReadFile(path), "first\nsecond\n");
    {
        NFileWriter w(path, kFileBinary);
        w.Open();
        w.WriteString("new");
    }
    EXPECT_EQ(ReadFile(path), "new");
    NFileWriter closed(path, 0);
    EXPECT_FALSE(closed.WriteString("nothing"));
    NFileWriter noFolder(dir / "no/such/folder.txt", 0);
    noFolder.Open();
    EXPECT_FALSE(noFolder.IsOpen());
}

TEST(NFileWriter, SizeIsInWholeThousandsOfBytes) {
    TempDir dir;
    WriteFile(dir / "size.txt", std::string(1999, 's'));
    // The division drops the remainder, 1999 / 1000 = 1, and needs no Open.
    EXPECT_EQ(NFileWriter(dir / "size.txt", 0).GetSizeKB(), 1);
    EXPECT_EQ(NFileWriter(dir / "missing.txt", 0).GetSizeKB(), 0);
}

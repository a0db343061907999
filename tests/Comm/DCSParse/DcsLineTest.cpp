/*
 * Checks the lowest layer of the record format: the CRC over a framed record, the scanner that
 * cuts a record into lines, and the tokenizer that splits a line into a label and fields. Framed
 * builds well-formed records, and DcsFindDataEnd locates the RS up to which the CRC counts. The
 * quick label reader is held against the tokenizer line by line, because both must agree on what a
 * label is. One test needs captured frames and skips itself when they are not available.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DcsTestSupport.h"

using namespace dcstest;

TEST(DcsCrc, MatchesTheCheckValue) {
    const std::string digits = "123456789";
    EXPECT_EQ(DcsCrc16(digits.data(), digits.size()), 0x31C3);
}

TEST(DcsCrc, StartsFromTheCallersValueAndCoversExactlyTheLength) {
    struct Case {
        const char* bytes;
        size_t length;
        uint16_t start;
        uint16_t crc;
    };
    // A length of zero hands the start value back unchanged, as 0x1234 shows. The last case passes
    // twelve bytes but a length of nine, so "xyz" must not alter 0x31C3.
    const Case cases[] = {
        {"123456789", 9, 0xFFFF, 0x29B1}, {"abc", 3, 0, 0x9DD6},          {"abc", 0, 0, 0x0000},
        {"abc", 0, 0x1234, 0x1234},       {"123456789xyz", 9, 0, 0x31C3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DcsCrc16(c.bytes, c.length, c.start), c.crc)
            << c.bytes << " length " << c.length << " start " << c.start;
    }
}

TEST(DcsCrc, AcceptsEveryReferenceFrameIncludingZeroPaddedCrc) {
    const std::string path = DcsReference("derived/bananalab-frames-raw.dcs");
    if (path.empty())
        GTEST_SKIP() << "reference data not available";
    const std::string raw = testsupport::ReadFile(path);
    size_t start = 0;
    int frames = 0;
    while ((start = raw.find(DcsBytes::FS, start)) != std::string::npos) {
        const size_t end = raw.find(DcsBytes::GS, start);
        ASSERT_NE(end, std::string::npos);
        const std::string record = raw.substr(start, end + 1 - start);
        EXPECT_TRUE(DcsCheckRecordCrc(record)) << "frame " << frames;
        ++frames;
        // Going on behind the GS is what lets the loop end; from an unchanged start, find would
        // return the same FS again.
        start = end + 1;
    }
    EXPECT_EQ(frames, 5);
}

TEST(DcsCrc, CoversBinaryTraceDataUpToTheRecordsOwnRs) {
    // Raw RS, FS and NUL bytes inside a binary radius line are data.
    std::string lines = "TRCFMT=3;4;E;R;F\r\nR=";
    // The explicit length keeps the NUL in fourth place; a plain literal would stop there and lose
    // the 0x1C.
    lines += std::string("\x10\x0B\x1E\x00\x1C", 5);
    lines += "\r\nJOB=7\r\n";
    const std::string record = Framed(lines);
    const size_t end = DcsFindDataEnd(record);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(record[end - 1], '\n');
    EXPECT_EQ(end, 1 + lines.size());
    // The CRC starts behind FS and takes in the closing RS, hence one byte more than the lines
    // hold.
    EXPECT_EQ(DcsRecordCrc(record), DcsCrc16(record.data() + 1, lines.size() + 1));
    EXPECT_TRUE(DcsCheckRecordCrc(record));
}

TEST(DcsCrc, RecordWithoutRsOrCrcLineFailsTheCheck) {
    std::string noRs = std::string(1, DcsBytes::FS) + "JOB=1\r\n";
    EXPECT_EQ(DcsRecordCrc(noRs), -1);
    std::string noCrc = std::string(1, DcsBytes::FS) + "JOB=1\r\n" + DcsBytes::RS + DcsBytes::GS;
    EXPECT_FALSE(DcsCheckRecordCrc(noCrc));
    std::string wrong = Framed("JOB=1\r\n");
    // Counted from the end come GS, LF, CR and then the last CRC digit. Choosing between two
    // digits makes sure that it really changes, whatever it was.
    wrong[wrong.size() - 4] = wrong[wrong.size() - 4] == '1' ? '2' : '1';
    EXPECT_FALSE(DcsCheckRecordCrc(wrong));
}

TEST(DcsCrc, WritesTheCrcLineOnlyWhenTheLinkHasStarted) {
    std::string record = std::string(1, DcsBytes::FS) + "REQ=INI\r\n" + DcsBytes::RS;
    DcsContext context;
    EXPECT_EQ(context.WriteCrc(record, record), 0U);
    context.SetCrcFlag(true);
    const size_t written = context.WriteCrc(record, record);
    // The ten bytes are the nine of "REQ=INI" with its CR LF, plus RS. FS stays out, and the
    // returned length is exactly what was appended.
    EXPECT_EQ(record.substr(record.size() - written),
              "CRC=" + std::to_string(DcsCrc16("REQ=INI\r\n\x1e", 10)) + "\r\n");
}

TEST(DcsTokenizeLine, SplitsLabelAndFields) {
    struct Case {
        std::string line, label;
        std::vector<std::string> fields;
    } cases[] = {
        {"  BSIZ = 45.5 ;\t46 ", "BSIZ", {"45.5", "46"}},
        {"TRCFMT=  4;512 ;E; R;F", "TRCFMT", {"4", "512", "E", "R", "F"}},
        {"FRAM=\"A;B=C\";x", "FRAM", {"A;B=C", "x"}},
        {"JOB=\"23546\"", "JOB", {"23546"}},
        {"DEF=x;8888", "DEF", {"x", "8888"}},
        {"NOSEPARATOR", "NOSEPARATOR", {}},
        {"R=\"12;3", "R", {"\"12", "3"}},
        {"A=1=2", "A", {"1", "2"}},
    };
    for (const Case& c : cases) {
        DcsTokens t;
        DcsTokenizeLine(c.line, t);
        EXPECT_EQ(t.Label, c.label) << c.line;
        ASSERT_EQ(t.FieldCount, c.fields.size()) << c.line;
        // Fields count from 1, so entry i of the expected list is Field(i + 1).
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(t.Field(i + 1), c.fields[i]) << c.line;
    }
}

TEST(DcsTokenizeLine, BoundsLabelFieldsAndFieldCount) {
    DcsTokens t;
    DcsTokenizeLine(std::string(500, 'L') + "=" + std::string(500, 'v') + std::string(40, ';'), t);
    EXPECT_EQ(t.Label.size(), kDcsMaxLabelLength);
    EXPECT_EQ(t.Field(1).size(), kDcsMaxFieldLength);
    EXPECT_EQ(t.FieldCount, kDcsMaxFields);
}

TEST(DcsLineLabel, ReadsTheLabelExactlyAsTheTokenizerDoes) {
    using namespace std::string_literals;
    const std::string bound(kDcsMaxLabelLength, 'L');
    // The two padded EYESIZ lines differ by two blanks. With the first, the bound falls right
    // before "junk" and the label trims to EYESIZ; with the second, "ju" still fits, so the label
    // is a different one.
    const std::string lines[] = {
        "FMFR=Acme",
        "  \tFMFR \t= Acme",
        "fmfr=Acme",
        "F MFR=x",
        "\"FMFR\"=x",
        "FRAM=\"A;B\"",
        "NOSEPARATOR",
        "NOSEPARATOR  \t",
        "",
        "   ",
        ";",
        "=1;2",
        "R=2500;2501",
        "  _S ;1",
        // Longer than the bound: what lies beyond it is dropped before the blanks are trimmed.
        bound + "X=1",
        "EYESIZ" + std::string(kDcsMaxLabelLength - 6, ' ') + "junk=52",
        "EYESIZ" + std::string(kDcsMaxLabelLength - 8, ' ') + "junk=52",
        "FU\x01PC=\xff\x80"s,
        "FUPC\0=1"s,
    };
    for (const std::string& line : lines) {
        DcsTokens tokens;
        DcsTokenizeLine(line, tokens);
        size_t separator = 0;
        EXPECT_EQ(DcsLineLabel(line, separator), tokens.Label) << line;
        // Without a separator find_first_of gives npos, which min turns into the line's length.
        EXPECT_EQ(separator, std::min(line.find_first_of(";="), line.size())) << line;
    }
}

TEST(DcsLineScanner, LineWithoutSeparatorEndsAtItsLineEnd) {
    const std::string record = Framed("GARBAGE\r\nEYESIZ=48\r\n");
    DcsLineScanner scanner(record);
    DcsLineView line;
    std::vector<std::string> lines;
    // Start and End enclose the text without its CR LF. The CRC line behind RS must not turn up as
    // a third line.
    while (scanner.Next(line))
        lines.push_back(record.substr(line.Start, line.End - line.Start));
    EXPECT_EQ(lines, (std::vector<std::string>{"GARBAGE", "EYESIZ=48"}));
}

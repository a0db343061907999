/*
 * Checks a height map read from a text file with a properties and a data section. Samples are
 * addressed by steps from the middle one, x to the right and y upwards. GetValue interpolates
 * within a cell, subtracts the centre sample and adds the offset. A map can be built by the
 * constructor, which keeps the reason for a refusal in GetError, or by Create, which returns null
 * instead.
 */
#include "src/utils/geometry/NSurfaceMap.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

// Gives each test a folder of its own. Write reuses one file name, so a second call within a test
// replaces the earlier map.
class NHmfParserTest : public testing::Test {
protected:
    std::string Write(const std::string& text) {
        const std::string path = mDir.Path() + "/map.hmf";
        testsupport::WriteFile(path, text);
        return path;
    }
    testsupport::TempDir mDir;
};

TEST_F(NHmfParserTest, ReadsTheGridCentredOnTheMiddleSample) {
    NHmfParser map(
        Write("[properties]\r\ncount=3\r\ninterval=1\r\n[data]\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n"));
    ASSERT_TRUE(map.GetError().empty()) << map.GetError();
    // The first data row is the top one, y = 1, so 1 is at the upper left and 9 at the lower
    // right.
    EXPECT_EQ(map.GetSample(-1, 1), 1);
    EXPECT_EQ(map.GetSample(0, 0), 5);
    EXPECT_EQ(map.GetSample(1, -1), 9);
    EXPECT_EQ(map.GetCenterValue(), 5);
    struct Case {
        double x, y, expected;
    };
    // (-0.5, 0.5) lies amid 1, 2, 4 and 5: their mean 3 less the centre 5 is -2. Cells include
    // their lower edge but not their upper one, so (-1, -1) is inside while (1, 0) is already
    // outside. Outside, the sample counts as 0 and the centre is still subtracted, giving -5.
    for (const Case c : {Case{0, 0, 0}, Case{-0.5, 0.5, -2}, Case{1, 0, -5}, Case{-1, -1, 7 - 5},
                         Case{-3, 0, -5}}) {
        EXPECT_DOUBLE_EQ(map.GetValue(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    map.SetOffset(1.5);
    EXPECT_DOUBLE_EQ(map.GetValue(0, 0), 1.5);
}

TEST_F(NHmfParserTest, ReadsWithoutRegardToCaseAndSkipsBlankLines) {
    NHmfParser map(
        Write("junk\n[PROPERTIES]\nCount = 3\nInterval=1\n\n[DATA]\n1,2,3\n\n4,5,6\n7,8,9"));
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_EQ(map.GetSample(-1, -1), 7);
    EXPECT_EQ(map.GetSample(1, -1), 9) << "a last line without line feed is read";
}

TEST_F(NHmfParserTest, ShortRowsRepeatTheirLastPieceUnlessTheyEndWithAComma) {
    // The rows become 1,2,2 then 1,2,0 then 0,4,5. A closing comma leaves an empty last piece,
    // which reads 0 and is what gets repeated.
    NHmfParser map(Write("[properties]\ncount=3\n[data]\n1,2\n1,2,\nx,4,5,6\n"));
    EXPECT_EQ(map.GetSample(1, 1), 2);
    EXPECT_EQ(map.GetSample(1, 0), 0);
    EXPECT_EQ(map.GetSample(-1, -1), 0) << "a piece that is no number reads 0";
    EXPECT_EQ(map.GetSample(1, -1), 5) << "pieces beyond the count are ignored";
}

TEST_F(NHmfParserTest, RowsBeyondTheCountAreNotKept) {
    // A long file of short rows would otherwise spread every row's last piece over the whole
    // count of columns, far below the grid where no lookup reaches.
    NHmfParser map(Write("[properties]\ncount=3\n[data]\n1\n2\n3\n4\n5\n"));
    EXPECT_EQ(map.GetSample(1, -1), 3) << "the last row of the grid";
    EXPECT_EQ(map.GetSample(-1, -2), 0) << "the first row beyond it";
    EXPECT_EQ(map.GetSample(1, -3), 0);
    // The rows read 1,1,1 then 2,2,2 then 3,3,3, so the mean 2.5 less the centre 2 gives 0.5. No
    // interval is named, and the lookup comes out as for interval 1.
    EXPECT_DOUBLE_EQ(map.GetValue(-0.5, -0.5), (2 + 2 + 3 + 3) / 4.0 - 2);
}

TEST_F(NHmfParserTest, AMissingFileIsAnEmptyMap) {
    // A missing file is not a refusal: Create returns a map with no samples rather than null.
    auto map = NHmfParser::Create(mDir.Path() + "/none.hmf");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetCount(), 0);
    EXPECT_EQ(map->GetValue(0, 0), 0);

    // A folder opens as a file whose reads fail without ever reaching the end.
    auto folder = NHmfParser::Create(mDir.Path());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetCount(), 0);
    EXPECT_EQ(folder->GetValue(0, 0), 0);
}

TEST_F(NHmfParserTest, RefusesIntervalsAndCountsThatCannotBeSearched) {
    for (const char* text :
         {"[properties]\ncount=3\ninterval=0\n[data]\n1,2,3\n",
          "[properties]\ncount=3\ninterval=-1\n[data]\n1,2,3\n",
          "[properties]\ncount=3\ninterval=abc\n", "[properties]\ncount=3\ninterval=1e-300\n",
          "[properties]\ncount=-1\n[data]\n1,2,3\n", "[properties]\ncount=5000\n"}) {
        std::string error;
        EXPECT_EQ(NHmfParser::Create(Write(text), &error), nullptr) << text;
        EXPECT_NE(error.find("refused"), std::string::npos) << error;
        // The constructor cannot return null, so the same text must leave an object that can still
        // be asked and answers 0.
        NHmfParser refused(Write(text));
        EXPECT_EQ(refused.GetValue(0, 0), 0) << "a refused map has no samples";
    }
}

TEST_F(NHmfParserTest, ACountBelowTwoLeavesEveryPositionOutside) {
    // A cell needs two samples along each side. One sample is accepted without an error but forms
    // no cell.
    NHmfParser map(Write("[properties]\ncount=1\n[data]\n7\n"));
    EXPECT_TRUE(map.GetError().empty());
    EXPECT_EQ(map.GetValue(0, 0), 0);
}

TEST_F(NHmfParserTest, OtherIntervalsStepTheCellSearch) {
    // Interval 2 on a 5 x 5 grid: cells [-2, 0) and [0, 2), their corners on stored samples.
    NHmfParser map(
        Write("[properties]\ncount=5\ninterval=2\n[data]\n"
              "0,0,0,0,0\n0,0,0,0,0\n0,0,4,0,8\n0,0,0,0,0\n0,0,0,0,0\n"));
    EXPECT_EQ(map.GetCenterValue(), 4);
    // The point is midway between 4 and 8 on the lower edge of its cell. The weights are divided
    // by the cell's area, 2 x 2: 24 / 4 = 6, less the centre 4, gives 2.
    EXPECT_DOUBLE_EQ(map.GetValue(1, 0), (4 * 1 * 2 + 8 * 1 * 2) / 4.0 - 4);
}

}  // namespace

// The operations on one probe's record of a probing pass: differences to the other probe, jumps,
// the fall-off checks with their limits, the loop drift correction and its rounding, and the
// diagnostic CSV.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/machine/NMachineProbeData.h"
#include "support/TempDir.h"

namespace {

// Builds a record whose point i stands at C = 10 * i, with the other axes fixed. Tests can thus
// recognise a point by its C.
NMachineProbeData Record(const std::vector<double>& values) {
    NMachineProbeData data;
    double c = 0.0;
    for (double value : values) {
        data.Add(NCS_ProbePosition(20.0, 0.0, 1.5, 0.0, c), value);
        c += 10.0;
    }
    return data;
}

// Copies the values out in index order, so a whole record can be compared at once.
std::vector<double> Values(const NMachineProbeData& data) {
    std::vector<double> values;
    for (int i = 0; i < data.GetCount(); ++i) {
        values.push_back(data.GetValue(i));
    }
    return values;
}

}  // namespace

// Differences are absolute and stop at the shorter record. In the second row they are 0.5, 2 and
// 0.25, and the 9 has no partner. Without a common index the start values come back, with the
// minimum above the maximum.
TEST(NMachineProbeData, DifferencesRunOverTheIndicesBothRecordsHave) {
    const struct {
        std::vector<double> a, b;
        double min, max;
    } cases[] = {
        {{1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, 0.0, 0.0},
        {{1.0, 2.0, 3.0}, {1.5, 0.0, 3.25, 9.0}, 0.25, 2.0},
        {{-1.0}, {1.0}, 2.0, 2.0},
        {{}, {1.0, 2.0}, 99999.0, -99999.0},
    };
    for (const auto& c : cases) {
        const NMachineProbeData a = Record(c.a), b = Record(c.b);
        EXPECT_DOUBLE_EQ(a.MinDifference(b), c.min);
        EXPECT_DOUBLE_EQ(a.MaxDifference(b), c.max);
        EXPECT_DOUBLE_EQ(b.MinDifference(a), c.min) << "the differences are symmetric";
    }
}

// A jump is a difference between neighbours strictly above the threshold, and the result is the
// point after it. This also holds when searching from the end: the drop from 2 to 0.5 is reported
// at index 4, not 3.
TEST(NMachineProbeData, FindsTheFirstOrLastJumpAboveTheThreshold) {
    const struct {
        std::vector<double> values;
        bool fromEnd;
        int expected;  // index of the point found, -1 for the default point
    } cases[] = {
        {{1.0, 1.1, 1.2, 1.3}, false, -1},
        {{1.0, 1.1, 1.2, 1.3}, true, -1},
        {{5.0}, false, -1},
        {{5.0}, true, -1},
        {{}, true, -1},
        {{1.0, 1.0, 2.0, 2.0, 0.5, 0.5}, false, 2},
        {{1.0, 1.0, 2.0, 2.0, 0.5, 0.5}, true, 4},
        {{1.0, 1.5, 2.0}, false, -1},      // exactly the threshold is no jump
        {{5.0, 5.0, 0.0, 0.0}, false, 2},  // a jump onto 0 is found like any other
    };
    for (const auto& c : cases) {
        const NMachineProbeData data = Record(c.values);
        const NProbePathPoint found = data.FindJump(0.5, c.fromEnd);
        // Both searches must agree, as one gives the index and the other the point.
        EXPECT_EQ(data.FindJumpIndex(0.5, c.fromEnd), c.expected);
        if (c.expected < 0) {
            // No jump gives a point of zeros. A value of 0 alone does not mean that, since a jump
            // onto 0 has it too; its C of 20 tells them apart.
            EXPECT_EQ(found.GetC(), 0.0);
            EXPECT_EQ(found.GetX(), 0.0);
            EXPECT_EQ(found.GetProbeValue(), 0.0);
        } else {
            EXPECT_DOUBLE_EQ(found.GetC(), 10.0 * c.expected);
            EXPECT_DOUBLE_EQ(found.GetProbeValue(), c.values[static_cast<size_t>(c.expected)]);
        }
    }
}

// Two rules decide: a closure above 5 on either probe, or a smallest difference at or below the
// threshold. Each failing row breaks just one of them. With a back closure of 5.001, for instance,
// the probes are still 10 - 7.001 = 2.999 apart.
TEST(NMachineProbeData, ProbeFellOffWhenALoopDoesNotCloseOrTheProbesMeet) {
    // Front values 10 .. 10 + closure, back 2 everywhere; threshold 0.5.
    const struct {
        double frontClosure, backClosure, backLevel;
        bool fell;
    } cases[] = {
        {0.0, 0.0, 2.0, false}, {5.0, 0.0, 2.0, false},  {5.001, 0.0, 2.0, true},
        {0.0, 5.0, 2.0, false}, {0.0, 5.001, 2.0, true}, {-5.001, 0.0, 2.0, true},
        {0.0, 0.0, 9.5, true},  // the probes came 0.5 apart: at the threshold
        {0.0, 0.0, 9.4, false},
    };
    for (const auto& c : cases) {
        // The loop ends at the last but one point, so the closure goes at index 2. The fourth
        // value lies beyond the loop.
        const NMachineProbeData front = Record({10.0, 11.0, 10.0 + c.frontClosure, 10.0});
        const NMachineProbeData back =
            Record({c.backLevel, c.backLevel, c.backLevel + c.backClosure, 0.0});
        EXPECT_EQ(front.ProbeFellOff(0.5, back), c.fell)
            << "closures " << c.frontClosure << " / " << c.backClosure << ", back " << c.backLevel;
    }
    // Initial probing looks only at the smallest difference.
    const NMachineProbeData front = Record({10.0, 20.0, 10.0});
    // The front jumps by 10 between its first two points, which the closure rule would reject;
    // here the nearest distance of 0.51 is enough to pass.
    EXPECT_FALSE(front.InitialProbeFellOff(0.5, Record({2.0, 2.0, 9.49})));
    EXPECT_TRUE(front.InitialProbeFellOff(0.5, Record({2.0, 2.0, 9.5})));
}

TEST(NMachineProbeData, ALoopOfFewerThanTwoPointsHasNoClosure) {
    const NMachineProbeData one = Record({3.0});
    EXPECT_FALSE(one.HasLoop());
    // The closure compares the first value with the last but one, which a single point lacks, so
    // it is 0 instead of a read before the start.
    EXPECT_EQ(one.GetLoopClosure(), 0.0);
    // Against an empty record the smallest difference keeps its start value of 99999, far above
    // the threshold.
    EXPECT_FALSE(one.ProbeFellOff(0.5, Record({})));
    EXPECT_TRUE(Record({3.0, 9.0}).HasLoop());
    // With two points the last but one is the first itself, hence 0. A third point moves the
    // loop's end to the 9, giving 9 - 3 = 6.
    EXPECT_DOUBLE_EQ(Record({3.0, 9.0}).GetLoopClosure(), 0.0);
    EXPECT_DOUBLE_EQ(Record({3.0, 9.0, 1.0}).GetLoopClosure(), 6.0);
}

// Halves move away from zero on both sides, so 2.5 becomes 3 and -2.5 becomes -3.
TEST(NMachineProbeData, RoundsHalfAwayFromZero) {
    const struct {
        double value;
        int digits;
        double expected;
    } cases[] = {
        {2.71828, 4, 2.7183}, {-2.71828, 4, -2.7183}, {2.5, 0, 3.0},          {-2.5, 0, -3.0},
        {0.0, 4, 0.0},        {1.23449, 4, 1.2345},   {-1.23441, 4, -1.2344},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(NMachineProbeData::RoundTo(c.value, c.digits), c.expected) << c.value;
    }
}

TEST(NMachineProbeData, DriftCorrectionClosesTheLoopLinearly) {
    // last = 5 - 2 = 3; drift = 1.0 - 1.6 = -0.6, so -0.2 per index.
    NMachineProbeData data = Record({1.0, 2.0, 3.0, 1.6, 1.7});
    // The second argument is added to the count to find the loop's end, 5 - 2 = 3.
    data.CorrectDrift(0, -2);
    // The correction grows with the index and goes on past the loop's end: the last value changes
    // by 4 * -0.2, from 1.7 to 0.9.
    const std::vector<double> expected = {1.0, 1.8, 2.6, 1.0, 0.9};
    const std::vector<double> got = Values(data);
    // Stops here on a wrong size, as the loop below indexes both vectors.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-12) << "point " << i;
    }
    // Exact equality holds because the corrected values are rounded to four digits, which removes
    // the tiny errors of the subtraction.
    EXPECT_EQ(data.GetValue(3), data.GetValue(0)) << "the loop closes exactly";

    // Two points: nothing to spread, values only rounded. Shorter records stay as they are.
    NMachineProbeData two = Record({1.23456, 7.0});
    // The loop's end is 2 - 2 = 0, so there is no span to divide the drift by. For one point it
    // would be -1, and that record is not even rounded.
    two.CorrectDrift(0, -2);
    EXPECT_EQ(Values(two), (std::vector<double>{1.2346, 7.0}));
    NMachineProbeData one = Record({1.23456});
    one.CorrectDrift(0, -2);
    EXPECT_EQ(Values(one), (std::vector<double>{1.23456}));
    NMachineProbeData none;
    none.CorrectDrift(0, -2);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(NMachineProbeData, WritesOneCsvLinePerPointReplacingTheFile) {
    testsupport::TempDir dir;
    const std::string path = dir.Path() + "/frontData.csv";
    // The first record is the longer one, so lines left over from it would show up in the
    // comparison.
    Record({9.0, 9.0, 9.0}).WriteCsv(path);
    Record({1.5, -0.25}).WriteCsv(path);
    // The sixth column is C, rising from 0 to 10, and the seventh the probe value, with six
    // decimals throughout.
    EXPECT_EQ(testsupport::ReadFile(path),
              "20.000000,0.000000,1.500000,0.000000,0.000000,0.000000,1.500000\n"
              "20.000000,0.000000,1.500000,0.000000,0.000000,10.000000,-0.250000\n");
    // An unwritable path is no failure of the caller.
    Record({1.0}).WriteCsv(dir.Path() + "/missing/folder/x.csv");
}

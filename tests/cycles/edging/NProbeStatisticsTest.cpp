// The repeatability statistics: the recursive mean and deviation, loops taken in with their drift
// correction and shift onto the first loop, long loops cut to the tables, records too short for a
// loop, and the trace boxes.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "src/cycles/NCycleException.h"
#include "src/cycles/edging/NProbeStatistics.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NMachineProbeData.h"
#include "src/utils/core/NMessageService.h"
#include "support/TempDir.h"

namespace {

// Puts the point's index in the last coordinate and adds shift to each value, so one list of
// values can serve as the front record and, moved by a constant, as the back record.
NMachineProbeData StatisticsRecord(const std::vector<double>& values, double shift = 0.0) {
    NMachineProbeData data;
    for (size_t i = 0; i < values.size(); ++i) {
        data.Add(NCS_ProbePosition(25.0, 0.0, 0.0, 0.0, static_cast<double>(i)), values[i] + shift);
    }
    return data;
}

// A raw probe file of that many rows (only the count matters to the statistics).
class RawRows {
public:
    // The stream closes when the constructor ends, so the rows are written out to the file before
    // Read() can hand its path on.
    explicit RawRows(size_t rows) : mPath(mDir.Path() + "/probe_data.txt") {
        std::ofstream file(mPath);
        for (size_t i = 0; i < rows; ++i) {
            file << "25 " << i << " 0 1000 2000\n";
        }
    }
    // Makes a new object from the same file on each call, so no loop is given raw data that an
    // earlier AddLoop has already held.
    BnrRawProbeData Read() const { return BnrRawProbeData(false, false, mPath); }

private:
    // Must stay declared before mPath: members are initialised in the order of declaration, and
    // mPath is built from mDir.Path().
    testsupport::TempDir mDir;
    std::string mPath;
};

}  // namespace

// The expected values follow from mean' = mean + (x - mean) / n and v' = (x - mean)^2 / (n - 1) +
// (n - 1) / n * v, where mean is the one before x is taken in and the deviation is the root of v.
// A caller must therefore work out the new deviation from the old mean. With mean 1, x = 3 and n =
// 2 the mean becomes 1 + 2 / 2 = 2 and the deviation sqrt(4) = 2.
TEST(NProbeStatistics, RecursiveMeanAndDeviation) {
    NProbeStatistics statistics;
    const struct {
        double mean, deviation, value;
        int n;
        double newMean, newDeviation;
    } cases[] = {
        {0.0, 0.0, 1.0, 1, 1.0, 0.0},                // the first value is the mean, without spread
        {5.0, 3.0, 1.0, 0, 1.0, 0.0},                // n below 1 counts as the first
        {1.0, 0.0, 3.0, 2, 2.0, 2.0},                // v = 4 / 1 + 0.5 * 0
        {2.0, 2.0, 2.0, 3, 2.0, 1.632993161855452},  // v = 0 + 2/3 * 4
        {2.0, 0.0, 2.0, 5, 2.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(statistics.RecursiveMean(c.mean, c.value, c.n), c.newMean) << c.n;
        EXPECT_DOUBLE_EQ(statistics.RecursiveStandardDeviation(c.mean, c.deviation, c.value, c.n),
                         c.newDeviation)
            << c.n;
    }
}

TEST(NProbeStatistics, LoopsAreDriftCorrectedShiftedOntoTheFirstAndAveraged) {
    // Five points; the loop closes at the fourth (count - 2). The back probe reads 3 mm lower.
    const std::vector<std::vector<double>> loops = {
        {1.0, 2.0, 3.0, 1.2, 9.9}, {1.5, 2.5, 3.5, 1.5, 10.0}, {1.0, 2.1, 3.0, 1.0, 9.6}};
    // The corrected values are expected to four decimals. The first loop misses closing by 0.2
    // over three steps, so point 1 is 2.0 - 0.0667 = 1.9333 and point 4, past the closing point,
    // is 9.9 - 0.2667 = 9.6333. The tolerance of 1e-9 is far tighter than that rounding, so
    // unrounded corrections would fail. The mean of point 1 then runs 1.9333, 1.96665, 1.96665 +
    // (2.1 - 1.96665) / 3 = 2.0111.
    const struct {
        std::vector<double> current, mean, deviation, maximum, minimum;
        double largestDeviation, largestRange;
    } expected[] = {
        // The first loop: its corrected values, no spread.
        {{1.0, 1.9333, 2.8667, 1.0, 9.6333},
         {1.0, 1.9333, 2.8667, 1.0, 9.6333},
         {0.0, 0.0, 0.0, 0.0, 0.0},
         {1.0, 1.9333, 2.8667, 1.0, 9.6333},
         {1.0, 1.9333, 2.8667, 1.0, 9.6333},
         0.0,
         0.0},
        // Closes 0.5 higher than the first: shifted down by 0.5.
        {{1.0, 2.0, 3.0, 1.0, 9.5},
         {1.0, 1.96665, 2.93335, 1.0, 9.56665},
         {0.0, 0.0667, 0.1333, 0.0, 0.1333},
         {1.0, 2.0, 3.0, 1.0, 9.6333},
         {1.0, 1.9333, 2.8667, 1.0, 9.5},
         0.1333,
         0.1333},
        {{1.0, 2.1, 3.0, 1.0, 9.6},
         {1.0, 2.0111, 2.9555666666666665, 1.0, 9.577766666666667},
         {0.0, 0.1088900267089079, 0.11860454424964799, 0.0, 0.11136443739662458},
         {1.0, 2.1, 3.0, 1.0, 9.6333},
         {1.0, 1.9333, 2.8667, 1.0, 9.5},
         0.11860454424964799,
         0.1667},
    };
    RawRows rows(5);
    NProbeStatistics statistics;
    for (size_t loop = 0; loop < loops.size(); ++loop) {
        // Both records are built anew for each loop because AddLoop writes its drift correction
        // into them.
        NMachineProbeData front = StatisticsRecord(loops[loop]);
        NMachineProbeData back = StatisticsRecord(loops[loop], -3.0);
        statistics.AddLoop(rows.Read(), front, back);
        const NProbeStatistics::NSnapshot s = statistics.GetSnapshot();
        EXPECT_EQ(s.count, static_cast<int32_t>(loop + 1));
        const auto& e = expected[loop];
        for (const auto* side : {&s.front, &s.back}) {
            // A constant offset moves the current values, means and extremes of the back side, but
            // cancels out of deviations, ranges and closure, which are compared without it.
            const double shift = side == &s.back ? -3.0 : 0.0;
            for (size_t i = 0; i < 5; ++i) {
                SCOPED_TRACE(testing::Message() << "loop " << loop << " point " << i
                                                << (side == &s.back ? " back" : " front"));
                EXPECT_NEAR(side->current[i], e.current[i] + shift, 1e-9);
                EXPECT_NEAR(side->mean[i], e.mean[i] + shift, 1e-9);
                EXPECT_NEAR(side->deviation[i], e.deviation[i], 1e-9);
                EXPECT_NEAR(side->maximum[i], e.maximum[i] + shift, 1e-9);
                EXPECT_NEAR(side->minimum[i], e.minimum[i] + shift, 1e-9);
            }
            // The reference stays at the first loop's starting value; the second loop starts at
            // 1.5 and does not move it.
            EXPECT_NEAR(side->reference, 1.0 + shift, 1e-12);
            EXPECT_NEAR(side->largestDeviation, e.largestDeviation, 1e-9);
            EXPECT_NEAR(side->largestRange, e.largestRange, 1e-9);
            // The later loops close exactly, so the largest closure has to be kept over the loops
            // and not overwritten by the last one.
            EXPECT_NEAR(side->largestClosure, 0.2, 1e-12) << "the first loop missed by 0.2";
            // Index 5 lies just past the five points, so its entries must still hold their start
            // values after each loop.
            EXPECT_EQ(side->maximum[5], NProbeStatistics::kStartMaximum);
            EXPECT_EQ(side->minimum[5], NProbeStatistics::kStartMinimum);
        }
    }
    statistics.Clear();
    const NProbeStatistics::NSnapshot cleared = statistics.GetSnapshot();
    EXPECT_EQ(cleared.count, 0);
    EXPECT_EQ(cleared.front.mean[1], 0.0);
    EXPECT_EQ(cleared.back.maximum[1], NProbeStatistics::kStartMaximum);
}

TEST(NProbeStatistics, ALoopLongerThanTheTablesIsTakenInUpToTheirSize) {
    // 360 points, the most the probing setting allows; the loop closes at point 358.
    std::vector<double> values(360);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = 2.0 + 0.001 * static_cast<double>(i % 7);
    }
    // The closing point is 0.358 above point 0 after 358 steps, which replaces the small repeating
    // pattern at this index.
    values[358] = values[0] + 0.358;  // drifts 0.001 per point
    RawRows rows(360);
    NProbeStatistics statistics;
    for (int loop = 0; loop < 2; ++loop) {
        NMachineProbeData front = StatisticsRecord(values), back = StatisticsRecord(values, -1.0);
        statistics.AddLoop(rows.Read(), front, back);
        // The correction must reach the caller's record beyond the part that fits the tables.
        EXPECT_NEAR(front.GetValue(358), front.GetValue(0), 1e-12) << "the whole loop corrected";
    }
    const NProbeStatistics::NSnapshot s = statistics.GetSnapshot();
    EXPECT_EQ(s.count, 2);
    EXPECT_NEAR(s.front.largestClosure, 0.358, 1e-12);
    // The drift is spread over all 358 steps, not over the part kept in the tables: point 254 is
    // 2.002 and loses 0.254, which gives 1.748.
    EXPECT_NEAR(s.front.mean[254], values[254] - 0.254, 1e-9);
    EXPECT_NEAR(s.back.current[254], values[254] - 0.254 - 1.0, 1e-9);
    // Exact comparison holds here because the second loop differs from the mean by exactly zero at
    // each point.
    EXPECT_EQ(s.front.largestDeviation, 0.0) << "two equal loops";
}

// The screen's six figures: the upper probe's from the back tables, the lower probe's from the
// front tables; the closure is the loop's before its drift correction.
TEST(NProbeStatistics, ResultsAreTheUpperProbesBackAndTheLowerProbesFront) {
    // The same loops as in the drift test, so the lower probe's range and deviation are already
    // known numbers.
    const std::vector<std::vector<double>> fronts = {
        {1.0, 2.0, 3.0, 1.2, 9.9}, {1.5, 2.5, 3.5, 1.5, 10.0}, {1.0, 2.1, 3.0, 1.0, 9.6}};
    // Only the second loop fails to close, from -1.0 to -1.3. The closure is expected as the
    // magnitude 0.3, without its sign.
    const std::vector<std::vector<double>> backs = {{-1.0, -2.0, -3.0, -1.0, 0.0},
                                                    {-1.0, -2.4, -3.0, -1.3, 0.0},
                                                    {-1.0, -2.0, -3.1, -1.0, 0.0}};
    RawRows rows(5);
    NProbeStatistics statistics;
    // Before the first loop the range must read 0, although the maximum and minimum tables hold
    // their start values then.
    EXPECT_EQ(statistics.GetResults().count, 0);
    EXPECT_EQ(statistics.GetResults().upper.range, 0.0);
    for (size_t loop = 0; loop < fronts.size(); ++loop) {
        NMachineProbeData front = StatisticsRecord(fronts[loop]);
        NMachineProbeData back = StatisticsRecord(backs[loop]);
        statistics.AddLoop(rows.Read(), front, back);
    }
    const NProbeStatistics::NSnapshot s = statistics.GetSnapshot();
    const NProbeStatistics::NResults r = statistics.GetResults();
    EXPECT_EQ(r.count, 3);
    EXPECT_NEAR(r.upper.closure, 0.3, 1e-12);
    EXPECT_NEAR(r.lower.closure, 0.2, 1e-12);
    EXPECT_EQ(r.upper.range, s.back.largestRange);
    EXPECT_EQ(r.upper.deviation, s.back.largestDeviation);
    EXPECT_EQ(r.lower.range, s.front.largestRange);
    EXPECT_EQ(r.lower.deviation, s.front.largestDeviation);
    EXPECT_NEAR(r.lower.range, 0.1667, 1e-9);
    EXPECT_NEAR(r.lower.deviation, 0.11860454424964799, 1e-9);
    // The two sides must differ, or the checks above would pass with the probes swapped. The back
    // range is 0.4, from point 4 of the second loop (0.0 corrected by 4 * 0.1), against 0.1667 at
    // the front.
    EXPECT_NE(r.upper.range, r.lower.range);
    EXPECT_NE(r.upper.deviation, r.lower.deviation);
}

TEST(NProbeStatistics, RecordsTooShortForALoopAreTheLoopsError) {
    RawRows rows(1);
    NProbeStatistics statistics;
    // One short record is enough for the error, whichever side it is on; the closing point, count
    // - 2, does not exist in a record of one or no points.
    for (const auto& sizes : {std::vector<size_t>{1, 5}, {5, 1}, {0, 0}}) {
        NMachineProbeData front = StatisticsRecord(std::vector<double>(sizes[0], 1.0));
        NMachineProbeData back = StatisticsRecord(std::vector<double>(sizes[1], 1.0));
        // Stays 0 when nothing is thrown, so a missing exception fails the check just as a wrong
        // number does.
        int32_t number = 0;
        try {
            statistics.AddLoop(rows.Read(), front, back);
        } catch (const NCycleException& e) {
            number = e.GetNumber();
        }
        EXPECT_EQ(number, 6007);
    }
    EXPECT_EQ(statistics.GetCount(), 0) << "nothing was taken in";
}

TEST(NProbeStatistics, TraceShowsEachStepUntilAnsweredNo) {
    NScriptedMessageService messages;
    messages.QueueAnswer(NMessageBox::kAnswerYes);
    // The answer No to the second box ends the tracing, so the rest of the first loop and the
    // whole second loop show no box.
    messages.QueueAnswer(NMessageBox::kAnswerNo);
    NProbeStatistics statistics(&messages);
    statistics.SetTrace(true);
    RawRows rows(4);
    for (int loop = 0; loop < 2; ++loop) {
        // Point 2 closes the loop at the value of point 0, so there is no drift and the first
        // traced value is 1.000.
        NMachineProbeData front = StatisticsRecord({1.0, 2.0, 1.0, 3.0});
        NMachineProbeData back = StatisticsRecord({1.0, 2.0, 1.0, 3.0});
        statistics.AddLoop(rows.Read(), front, back);
    }
    const auto shown = messages.GetShown();
    // Has to stop the test on a mismatch, since the lines below index both boxes.
    ASSERT_EQ(shown.size(), 2u);
    // The deviation's box comes before the mean's, as the deviation is worked out first, from the
    // old mean.
    EXPECT_EQ(shown[0].caption, "Recursive Standard Deviation Function");
    EXPECT_EQ(shown[0].text,
              "newValue: 1.000  PreviousSD: 0.000 NewMean: 0.000 newVariance: 0.000");
    EXPECT_EQ(shown[0].flags & NMessageBox::kButtonMask, NMessageBox::kYesNo);
    EXPECT_EQ(shown[1].caption, "Recursive Mean Function");
    EXPECT_EQ(shown[1].text, " newValue: 1.000  PreviousMean: 1.000 NewMean: 1.000");
    EXPECT_FALSE(statistics.IsTracing());
}

TEST(NProbeStatisticsReaders, ScreensReadWholeLoopsWhileLoopsAreAdded) {
    RawRows rows(5);
    NProbeStatistics statistics;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // Loop k misses closing by k / 1000 mm on both probes, so a copy of whole loops has the
    // largest closure (count - 1) / 1000 on both sides.
    std::thread screen([&] {
        int32_t last = 0;
        while (!done.load()) {
            // Count and both sides have to come from one snapshot; separate calls could fall on
            // either side of an AddLoop and would not match.
            const NProbeStatistics::NSnapshot s = statistics.GetSnapshot();
            const double closure = s.count > 0 ? (s.count - 1) / 1000.0 : 0.0;
            // A count that goes back, or a closure on either side that does not fit the count,
            // means a loop was seen half added.
            if (s.count < last || std::fabs(s.front.largestClosure - closure) > 1e-9 ||
                std::fabs(s.back.largestClosure - closure) > 1e-9) {
                ++torn;
            }
            last = s.count;
        }
    });
    for (int loop = 0; loop < 200; ++loop) {
        // The miss grows with each loop, so each one raises the largest closure and every count
        // has its own expected value, up to 0.199 at 200 loops.
        const std::vector<double> values = {2.0, 2.5, 3.0, 2.0 + loop / 1000.0, 2.0};
        NMachineProbeData front = StatisticsRecord(values), back = StatisticsRecord(values, -1.0);
        statistics.AddLoop(rows.Read(), front, back);
    }
    done = true;
    // The thread uses locals of this test by reference, so it must be joined before they go and
    // before torn is judged. An early return above this line would destroy a joinable thread and
    // end the program.
    screen.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(statistics.GetCount(), 200);
}

// The checks of a probing phase's two records: no lens, probe fallen off (initial probing and
// probing loops), the initial-probe phases that skip both, records too short for a loop, and what
// is written and handed to the planning.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cycles/ScriptedPlanner.h"
#include "src/cycles/NCycleException.h"
#include "src/cycles/edging/NProbeDataCheck.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMachineProbeData.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPath.h"
#include "support/TempDir.h"

namespace {

// Builds one side's record from bare readings: the position stays at 25.0 except for its last
// coordinate, which grows by 10 per reading, so three readings sit at 0, 10 and 20. An empty list
// gives an empty record.
NMachineProbeData Record(const std::vector<double>& values) {
    NMachineProbeData data;
    for (size_t i = 0; i < values.size(); ++i) {
        data.Add(NCS_ProbePosition(25.0, 0.0, 0.0, 0.0, 10.0 * static_cast<double>(i)), values[i]);
    }
    return data;
}

// The type and the initial-probe flag are independent inputs here, so a test can give type 2 with
// the flag either set or clear. The point list is empty because the readings come from the
// separate records.
NPhaseToolPath Phase(int type, bool initialProbe) {
    return NPhaseToolPath({}, 0, 0.0, false, false, true, initialProbe, "Probing", type, 0.0, 1, 0);
}

// A planning that keeps what the probing phase was handed.
class ProbeDataPlanner : public cyclestest::ScriptedPlanner {
public:
    // The defaults differ from what the hand-over test expects (lensTooThin starts true,
    // probeOffset at -1), so its checks cannot pass on values that were never handed over.
    struct NHanded {
        std::vector<NProbePathPoint> front, back;
        bool noLens = false, lensTooThin = true, probeFellOff = false;
        double probeOffset = -1.0;
        int calls = 0;
    };
    explicit ProbeDataPlanner(NHanded& handed) : mHanded(handed) {}

    void SetProbeData(const std::vector<NProbePathPoint>* front,
                      const std::vector<NProbePathPoint>* back, bool noLens, bool lensTooThin,
                      bool probeFellOff, double probeOffset) override {
        // Copies both vectors, so both pointers must be non-null. The right side is built in full
        // before the assignment, so the old count is read first and calls goes up by one instead
        // of resetting.
        mHanded = {*front,       *back,       noLens,           lensTooThin,
                   probeFellOff, probeOffset, mHanded.calls + 1};
    }

private:
    // Refers to a struct owned by the test, because the planner itself is moved into the tool
    // path; that struct must outlive the planner.
    NHanded& mHanded;
};

// Turns the outcome into a number: the exception's own number, or 0 when the check returns. The
// findings are dropped, and other exception types pass through to the test.
int32_t CheckError(const NMachineProbeData& front, const NMachineProbeData& back) {
    try {
        NProbeDataCheck::Check(front, back, Phase(8, false), 0.0);
    } catch (const NCycleException& e) {
        return e.GetNumber();
    }
    return 0;
}

}  // namespace

TEST(NProbeDataCheck, FindsNoLensAndProbeFallOffByPhase) {
    const struct {
        const char* what;
        std::vector<double> front, back;
        // The threshold is this value plus 0.2. With 0.3 it is 0.5: a gap of 1.5 - 1 = 0.5 still
        // counts as the probes meeting, while 1.51 - 1 = 0.51 does not.
        double closedDifference;
        int type;
        bool initialProbe;
        // The two findings can differ. With front 5, 1.4, 5, 5 over back 1, only the second gap
        // (0.4) is within 0.5, which for type 2 means fallen off but not a missing lens.
        bool noLens, fellOff;
    } cases[] = {
        {"equal records: the probes never parted",
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         0.0,
         8,
         false,
         true,
         true},
        {"a lens 4 mm thick", {5, 5.5, 5, 6}, {1, 1.5, 1, 2}, 0.3, 8, false, false, false},
        {"within the closed difference plus 0.2",
         {1.5, 1.5, 1.5, 1.5},
         {1, 1, 1, 1},
         0.3,
         8,
         false,
         true,
         true},
        {"just beyond it", {1.51, 1.51, 1.51, 1.51}, {1, 1, 1, 1}, 0.3, 8, false, false, false},
        {"loop misses closing by more than 5 mm",
         {5, 8, 10.001, 5},
         {1, 1, 1, 1},
         0.3,
         8,
         false,
         false,
         true},
        {"loop misses by exactly 5 mm", {5, 8, 10, 5}, {1, 1, 1, 1}, 0.3, 8, false, false, false},
        {"initial probing: only the probes meeting counts",
         {5, 8, 10.001, 5},
         {1, 1, 1, 1},
         0.3,
         2,
         false,
         false,
         false},
        {"initial probing: the probes met",
         {5, 1.4, 5, 5},
         {1, 1, 1, 1},
         0.3,
         2,
         false,
         false,
         true},
        {"initial-probe flag: neither finding",
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         0.0,
         2,
         true,
         false,
         false},
    };
    for (const auto& c : cases) {
        const NProbeDataCheck::NFindings f = NProbeDataCheck::Check(
            Record(c.front), Record(c.back), Phase(c.type, c.initialProbe), c.closedDifference);
        EXPECT_EQ(f.noLens, c.noLens) << c.what;
        EXPECT_EQ(f.probeFellOff, c.fellOff) << c.what;
        // Also holds for the row with the initial-probe flag: the threshold is still reported when
        // both findings are skipped.
        EXPECT_DOUBLE_EQ(f.threshold, c.closedDifference + 0.2) << c.what;
    }
}

TEST(NProbeDataCheck, RecordsTooShortForALoopAreThePhasesError) {
    // One short record is enough to refuse the pair, whichever side it is on and even when it is
    // empty; two points on each side are the least accepted.
    EXPECT_EQ(CheckError(Record({1.0}), Record({5.0, 5.0})), NProbeDataCheck::kTooFewPoints);
    EXPECT_EQ(CheckError(Record({1.0, 1.0}), Record({})), NProbeDataCheck::kTooFewPoints);
    EXPECT_EQ(CheckError(Record({1.0, 1.0}), Record({5.0, 5.0})), 0);
}

TEST(NProbeDataCheck, WritesBothRecordsToTheTempFolderAndHandsThemToThePlanning) {
    testsupport::TempDir dir;
    // Must come before CheckAndSend, which writes its files into this folder.
    NMachineFolders::SetTempFolder(dir.Path() + "/temp/");
    // Declared before the tool path so that it is destroyed after the planner that refers to it.
    ProbeDataPlanner::NHanded handed;
    NToolPath toolPath(std::make_unique<ProbeDataPlanner>(handed), nullptr, nullptr, nullptr, 1);
    const NLogSource log("EdgingCycle");

    // Equal records give gaps of 0, within the threshold of 0.1 + 0.2 = 0.3, so a type 8 phase
    // yields both findings.
    const NMachineProbeData front = Record({1, 1, 1}), back = Record({1, 1, 1});
    const NProbeDataCheck::NFindings f =
        NProbeDataCheck::CheckAndSend(front, back, Phase(8, false), 0.1, 0.5, toolPath, log);
    EXPECT_TRUE(f.noLens);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.front.size(), 3u);
    EXPECT_EQ(handed.back.size(), 3u);
    EXPECT_TRUE(handed.noLens);
    EXPECT_FALSE(handed.lensTooThin);
    EXPECT_TRUE(handed.probeFellOff);
    EXPECT_EQ(handed.probeOffset, 0.5);
    EXPECT_EQ(testsupport::ReadFile(dir.Path() + "/temp/frontData.csv"),
              "25.000000,0.000000,0.000000,0.000000,0.000000,0.000000,1.000000\n"
              "25.000000,0.000000,0.000000,0.000000,0.000000,10.000000,1.000000\n"
              "25.000000,0.000000,0.000000,0.000000,0.000000,20.000000,1.000000\n");

    // Too short: written for the diagnosis, refused, nothing handed on.
    EXPECT_THROW(
        NProbeDataCheck::CheckAndSend(Record({7}), back, Phase(8, false), 0.1, 0.0, toolPath, log),
        NCycleException);
    // The single row shows that the second call replaced the earlier three rows instead of
    // appending to them.
    EXPECT_EQ(testsupport::ReadFile(dir.Path() + "/temp/frontData.csv"),
              "25.000000,0.000000,0.000000,0.000000,0.000000,0.000000,7.000000\n");
    EXPECT_EQ(handed.calls, 1);
}

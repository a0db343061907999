// What a finished cycle books: machine counters, tool counts and material statistics.

#include "UI/JobRun/CycleStats.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "src/job/NDrillFeature.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"

namespace {

// Shows what UpdateCycleStats books for finished and stopped cycles by handing it a book kept in
// memory. A test prepares the right eye of a job, fills the holders and statistics records it
// needs, runs the update and compares the maps that were written. The book starts empty, so a
// holder or record that a test did not enter counts as missing.
class FakeBook : public TCycleStatsBook {
public:
    std::map<int32_t, TTool> tools;
    std::map<std::string, int> settings;
    // An entry appears on the first booking, so comparing the whole map also reveals a position
    // that should not have been booked.
    std::map<int32_t, int> toolCounts;
    // (material id, type name, profile name) with a statistics record -> count
    std::map<std::string, int> statistics;
    int saves = 0;

    // operator[] starts a new key at 0, so the first call leaves 1 and the map lists just the
    // settings that were touched.
    void AddToSetting(const char* key) override { ++settings[key]; }
    // False stands for a holder without a tool and leaves the caller's object as it was.
    bool ToolAt(int32_t position, TTool& tool) const override {
        auto it = tools.find(position);
        if (it == tools.end()) {
            return false;
        }
        tool = it->second;
        return true;
    }
    void AddToToolCount(int32_t position, int32_t amount) override {
        toolCounts[position] += amount;
    }
    // A missing record is not created, unlike a tool count: false tells the caller that this
    // material, type and profile have no statistics. Id 3 with Cutter and Bevel looks up
    // "3/Cutter/Bevel".
    bool AddToMaterialStatistics(int32_t id, const std::string& type, const std::string& profile,
                                 int32_t amount) override {
        auto it = statistics.find(std::to_string(id) + "/" + type + "/" + profile);
        if (it == statistics.end()) {
            return false;
        }
        it->second += amount;
        return true;
    }
    void SaveSettings() override { ++saves; }
};

// The common starting point of the tests: roughing in holder 1, finishing cutter in 2, finishing
// tool in 3. It changes the caller's job and returns that same object.
NJob& Prepared(NJob& job) {
    job.SetActiveEye('R');
    NEye& eye = *job.GetRightEye();
    // Index 2 is booked as material id 3, hence the "3/" in front of the statistics keys below.
    eye.SetMaterial(2);
    eye.SetRoughingTool(1);
    eye.SetFinishingTool(3);
    eye.SetFinishingCutter(2);
    return job;
}

// Start and end of each hole coincide, and the holes lie side by side: a count of 3 puts them at X
// 10, 11 and 12. A count of 0 adds nothing.
void AddHoles(NJob& job, int count) {
    for (int i = 0; i < count; ++i) {
        DrillEStruct hole;
        hole.Reference = "C";
        hole.StartX = static_cast<float>(10 + i);
        hole.EndX = hole.StartX;
        hole.StartY = 2.0F;
        hole.EndY = 2.0F;
        hole.Diameter = 1.4F;
        hole.DepthKind = 0;
        hole.DepthValue = 0.0;
        job.GetRightEye()->GetFinishedLens()->AddDrillFeature(hole);
    }
}

TEST(CycleStats, TwoCuttersOnAFullRimJobBookOnlyTheFinishingCutterOnce) {
    NJob job;
    Prepared(job);
    FakeBook book;
    book.tools[1] = {9, "Cutter", "Flat"};
    book.tools[2] = {9, "Cutter", "Bevel"};
    book.tools[3] = {2, "Wheel", "Bevel"};
    // Starting at 10 makes a single booking read 11, so the old value is seen to be added to, not
    // replaced.
    book.statistics["3/Cutter/Bevel"] = 10;
    const auto booked = UpdateCycleStats(job, true, book);
    ASSERT_EQ(booked.size(), 1U);
    EXPECT_EQ(booked[0].position, 2);
    EXPECT_EQ(book.toolCounts, (std::map<int32_t, int>{{2, 1}}));
    EXPECT_EQ(book.statistics["3/Cutter/Bevel"], 11) << "material id is the index + 1";
    EXPECT_EQ(book.settings, (std::map<std::string, int>{{"CycleTotalCount", 1},
                                                         {"ProbeTipCount", 1},
                                                         {"VacuumCount", 1},
                                                         {"VacuumTotalCount", 1}}));
    EXPECT_EQ(book.saves, 1);

    // Only the tool counts are cleared, so the second comparison shows the second run alone. The
    // cutter in holder 1 stays unbooked in both runs.
    book.toolCounts.clear();
    UpdateCycleStats(job, false, book);
    EXPECT_EQ(book.toolCounts, (std::map<int32_t, int>{{2, 1}, {3, 1}}))
        << "not full-rim: the finishing tool instead of the cutter";
}

TEST(CycleStats, DrillingToolCountsTheFeatures) {
    // A drill is booked by the number of holes, not once per cycle: 3 holes add 3, and a job
    // without holes adds 0.
    for (int holes : {3, 0}) {
        NJob job;
        Prepared(job);
        job.GetRightEye()->SetDrillingTool(5);
        AddHoles(job, holes);
        FakeBook book;
        book.tools[5] = {7, "Drill", "1mm"};
        // The record has to exist beforehand, since the book refuses to add to a missing one.
        book.statistics["3/Drill/1mm"] = 0;
        UpdateCycleStats(job, true, book);
        EXPECT_EQ(book.toolCounts[5], holes) << holes << " holes";
        EXPECT_EQ(book.statistics["3/Drill/1mm"], holes);
    }
}

TEST(CycleStats, PositionsOutsideTheStoreAndEmptyHoldersAreSkipped) {
    NJob job;
    Prepared(job);
    job.GetRightEye()->SetShelvingTool(9);
    job.GetRightEye()->SetPolishingTool(0);
    job.GetRightEye()->SetGroovingTool(6);
    FakeBook book;
    book.tools[1] = {1, "Wheel", "Rough"};
    // Two filters work one after the other. Positions 9 and 0 already drop out of this list, while
    // 2 and 6 stay in it and are left out only when the booking finds their holders empty.
    const std::vector<int32_t> used = UsedToolPositions(job, true, book);
    EXPECT_EQ(used, (std::vector<int32_t>{1, 2, 6}));
    const auto booked = UpdateCycleStats(job, true, book);
    ASSERT_EQ(booked.size(), 1U) << "only holder 1 holds a tool";
    EXPECT_FALSE(booked[0].intoMaterialStatistics) << "no record: only the tool's count grows";
    EXPECT_EQ(book.toolCounts[1], 1);
}

// A cycle the operator stopped books only what it did: each tool whose phase cut the lens, the
// probe tips when it probed, the vacuum bag when it cut, and the cycle when it did either.
TEST(CycleStats, AStoppedCycleBooksOnlyWhatItDid) {
    // The work's fields are the positions that cut, whether the cycle probed and whether it cut.
    // So {{}, true, false} books the cycle and a probe tip but no vacuum count. Position 5 is a
    // drill and gets 2, one for each hole added below.
    const struct {
        const char* what;
        TStoppedCycleWork work;
        std::map<int32_t, int> tools;
        std::map<std::string, int> settings;
    } cases[] = {
        {"stopped before anything was probed or cut", {}, {}, {}},
        {"stopped in the probing",
         {{}, true, false},
         {},
         {{"CycleTotalCount", 1}, {"ProbeTipCount", 1}}},
        {"stopped in the roughing",
         {{1}, true, true},
         {{1, 1}},
         {{"CycleTotalCount", 1},
          {"ProbeTipCount", 1},
          {"VacuumCount", 1},
          {"VacuumTotalCount", 1}}},
        {"stopped in the drilling",
         {{1, 3, 5}, true, true},
         {{1, 1}, {3, 1}, {5, 2}},
         {{"CycleTotalCount", 1},
          {"ProbeTipCount", 1},
          {"VacuumCount", 1},
          {"VacuumTotalCount", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NJob job;
        Prepared(job);
        // No case lists position 4 in its work, so a polishing tool that is set up and in its
        // holder must still stay unbooked.
        job.GetRightEye()->SetPolishingTool(4);
        job.GetRightEye()->SetDrillingTool(5);
        AddHoles(job, 2);
        FakeBook book;
        book.tools[1] = {1, "Wheel", "Rough"};
        book.tools[3] = {2, "Wheel", "Bevel"};
        book.tools[4] = {3, "Polish", "Bevel"};
        book.tools[5] = {7, "Drill", "1mm"};
        // The work record limits the booking to what was done; the calls without it above book a
        // whole cycle.
        UpdateCycleStats(job, false, book, &c.work);
        EXPECT_EQ(book.toolCounts, c.tools);
        EXPECT_EQ(book.settings, c.settings);
    }
}

}  // namespace

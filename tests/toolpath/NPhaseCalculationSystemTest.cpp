/*
 * Drives NPhaseCalculationSystem with scripted processors and checks how it runs them, reports
 * progress, dumps their output and ends. A test adds processors, may change their callbacks
 * through the returned pointer, calls Run and then reads the result and what the processors
 * recorded. For each processor the system calls Begin, then ProcessItem for the items that
 * IsItemReady lets through, then Finish. Errors and stops come back in the result and not as
 * exceptions. The debug files are written by a separate call after the run. The last test uses the
 * real NStartShape to show that an empty outline is refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/TempDir.h"
#include "support/ToolPathShapes.h"

namespace {

// A processor whose items each append one point (i, -i), and that can be told to fail.
class ScriptedProcessor : public NPoint5DTaskProcessor {
public:
    // Names the step in which failure is called; kNever lets the processor run through.
    enum class Fail { kNever, kBegin, kItem, kFinish };

    ScriptedProcessor(std::string name, uint32_t items, Fail fail = Fail::kNever)
        : NPoint5DTaskProcessor(nullptr), mName(std::move(name)), mItems(items), mFail(fail) {
        // Selects the processor for the debug dump. It still takes part in the run when this is
        // switched off.
        SetEnabled(true);
    }

    // Decides for each item whether it may run now; a test replaces it to hold an item back.
    std::function<bool(uint32_t)> ready = [](uint32_t) { return true; };
    // Has to throw, because the step that calls it would otherwise carry on as if nothing had
    // happened. Tests swap it for a numbered error.
    std::function<void()> failure = [] { throw std::runtime_error("broken"); };
    // The items in the order in which they really ran, which differs from their numbers when one
    // was held back.
    std::vector<uint32_t> order;
    bool finished = false;

    void Begin() override {
        // Fails before the item count is set, so no item has been announced yet.
        if (mFail == Fail::kBegin) {
            failure();
        }
        SetItemCount(mItems);
    }
    void ProcessItem(uint32_t item) override {
        // Item 1 and not item 0, so that one point is already in the output when the failure
        // comes. A processor with fewer than two items would not fail here.
        if (mFail == Fail::kItem && item == 1) {
            failure();
        }
        order.push_back(item);
        NPoint5D p;
        // Item 0 gives (12.5, -3) and item 1 gives (13.5, -4), the rows the dump test expects.
        p.SetXY(static_cast<double>(item) + 12.5, -3.0 - item);
        GetOutput().Append(p);
    }
    void Finish() override {
        // Thrown before finished is set, so the flag means that Finish got past this point.
        if (mFail == Fail::kFinish) {
            failure();
        }
        finished = true;
        GetOutput().Publish();
        // The count now tells how many points came out, so a processor without items ends at 0.
        SetItemCount(GetOutput().GetCount());
    }
    bool IsItemReady(uint32_t item) override { return ready(item); }
    std::string GetName() const override { return mName; }
    void SetColumns(uint32_t columns) { SetCsvColumns(columns); }

private:
    std::string mName;
    uint32_t mItems;
    Fail mFail;
};

struct ProgressCall {
    void* userData;
    int32_t done;
    int32_t total;
};
// Global because the progress callback is a plain function; it outlives a test, so the test that
// uses it clears it first.
std::vector<ProgressCall> gCalls;
void RecordProgress(void* userData, int32_t done, int32_t total) {
    gCalls.push_back({userData, done, total});
}

TEST(NPhaseCalculationSystem, ReportsProgressAfterEachProcessor) {
    gCalls.clear();
    // Its address alone matters: it shows that the callback gets back the pointer given to the
    // constructor.
    int tag = 0;
    NPhaseCalculationSystem system("Roughing", &tag, RecordProgress);
    for (int k = 0; k < 3; ++k) {
        system.AddProcessor(std::make_unique<ScriptedProcessor>("P" + std::to_string(k), 2));
    }
    system.SetDebugDump(NDebugDump(false, "temp"));
    EXPECT_TRUE(system.Run().IsComplete());
    ASSERT_EQ(gCalls.size(), 5u);
    // One call at the start, one after each of the three processors, and a closing call with a
    // null pointer and zeros, five in all.
    const ProgressCall expected[] = {
        {&tag, 0, 1000}, {&tag, 1, 3}, {&tag, 2, 3}, {&tag, 3, 3}, {nullptr, 0, 0}};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(gCalls[k].userData, expected[k].userData) << k;
        EXPECT_EQ(gCalls[k].done, expected[k].done) << k;
        EXPECT_EQ(gCalls[k].total, expected[k].total) << k;
    }
}

TEST(NPhaseCalculationSystem, DumpsEachProcessorIntoTheTempFolder) {
    testsupport::TempDir dir;
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    system.SetDebugDump(NDebugDump(true, dir / "temp"));
    auto* first = system.AddProcessor(std::make_unique<ScriptedProcessor>("StartShape", 2));
    // The value 3 is not a number of columns: this file has X and Y, while FindToolPath, left at
    // its default, gets X, Y and Z.
    first->SetColumns(3);
    system.AddProcessor(std::make_unique<ScriptedProcessor>("Quiet", 1))->SetEnabled(false);
    system.AddProcessor(std::make_unique<ScriptedProcessor>("FindToolPath", 3));
    ASSERT_TRUE(system.Run().IsComplete());
    system.WriteDebugFiles();
    // The file name is the processor's position and its name, in a folder named after the system.
    // Quiet still uses up position 1, so FindToolPath gets 2.
    EXPECT_EQ(testsupport::ReadFile(dir / "temp/Roughing/0_StartShape.csv"),
              "X,Y,\n12.5,-3,\n13.5,-4,\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "temp/Roughing/1_Quiet.csv"))
        << "a processor not selected for the dump writes nothing";
    EXPECT_EQ(testsupport::ReadFile(dir / "temp/Roughing/2_FindToolPath.csv"),
              "X,Y,Z,\n12.5,-3,0,\n13.5,-4,0,\n14.5,-5,0,\n");
}

TEST(NPhaseCalculationSystem, DumpCanBeSwitchedOffAndGoesToTheDataFolderByDefault) {
    NPhaseCalculationSystem system("Finishing", nullptr, nullptr);
    EXPECT_EQ(system.GetDebugDump().GetFolder(), "temp");
    EXPECT_TRUE(system.GetDebugDump().IsEnabled());
    system.SetDebugDump(NDebugDump(false, "temp"));
    system.AddProcessor(std::make_unique<ScriptedProcessor>("StartShape", 1));
    ASSERT_TRUE(system.Run().IsComplete());
    system.WriteDebugFiles();
    EXPECT_FALSE(std::filesystem::exists("temp/Finishing/0_StartShape.csv"));
    // Switched on after the run and written without a second one, so the output must stay in the
    // processors until then.
    system.SetDebugDump(NDebugDump(true, "temp"));
    system.WriteDebugFiles();
    EXPECT_TRUE(std::filesystem::exists("temp/Finishing/0_StartShape.csv"))
        << "relative to the current (data) folder";
}

TEST(NPhaseCalculationSystem, ProcessorsWriteTheirOwnDumpsWhereTheSystemDoes) {
    testsupport::TempDir dir;
    ScriptedProcessor alone("Spiral", 1);
    EXPECT_FALSE(alone.GetDebugDump().Write("", "Transition.csv", "x"))
        << "outside a calculation system a processor dumps nothing";
    NPhaseCalculationSystem system("Shelving", nullptr, nullptr);
    system.SetDebugDump(NDebugDump(true, dir / "temp"));
    auto* spiral = system.AddProcessor(std::make_unique<ScriptedProcessor>("Spiral", 1));
    EXPECT_TRUE(spiral->GetDebugDump().Write("", "Transition.csv", "a,b\n"));
    // The file lands directly in the dump folder and not in one named Shelving.
    EXPECT_EQ(testsupport::ReadFile(dir / "temp/Transition.csv"), "a,b\n");
    system.SetDebugDump(NDebugDump(false, dir / "temp"));
    // Added after the switch, so it shows the setting that a new processor is given.
    auto* quiet = system.AddProcessor(std::make_unique<ScriptedProcessor>("Quiet", 1));
    EXPECT_FALSE(quiet->GetDebugDump().Write("", "Transition.csv", "y")) << "switched off";
}

TEST(NPhaseCalculationSystem, AFailingProcessorEndsTheRunWithAnError) {
    using Fail = ScriptedProcessor::Fail;
    // Where numbered is false, the default runtime_error is thrown and must come back as
    // kCalculationFailed; where it is true, the thrown code itself must reach the result.
    const struct {
        const char* name;
        Fail fail;
        bool numbered;
        int32_t code;
    } cases[] = {
        {"an exception from an item", Fail::kItem, false, NToolPathError::kCalculationFailed},
        {"an exception from Begin", Fail::kBegin, false, NToolPathError::kCalculationFailed},
        {"an exception from Finish", Fail::kFinish, false, NToolPathError::kCalculationFailed},
        {"a numbered error from an item", Fail::kItem, true, NToolPathError::kNotConverged},
        {"a numbered error from Begin", Fail::kBegin, true, NToolPathError::kEmptyOutline},
    };
    for (const auto& c : cases) {
        NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
        system.AddProcessor(std::make_unique<ScriptedProcessor>("Before", 2));
        auto* failing =
            system.AddProcessor(std::make_unique<ScriptedProcessor>("Middle", 3, c.fail));
        if (c.numbered) {
            // Copied so that the stored callback holds its own value and no reference to the table
            // row.
            const int32_t code = c.code;
            failing->failure = [code] { throw NToolPathException(code, "numbered"); };
        }
        auto* after = system.AddProcessor(std::make_unique<ScriptedProcessor>("After", 2));
        const NPhaseCalculationSystem::NResult result = system.Run();
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_FALSE(result.stopped) << c.name;
        // The text must name the processor that failed, so that a user can tell which step broke.
        EXPECT_NE(result.text.find("Middle"), std::string::npos) << c.name << ": " << result.text;
        EXPECT_FALSE(after->finished) << c.name << ": nothing runs after the failure";
        EXPECT_EQ(failing->GetErrorNumber(), c.code) << c.name;
    }
}

TEST(NPhaseCalculationSystem, AProcessorThatNeverGetsReadyEndsTheRunInsteadOfHanging) {
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    auto* stuck = system.AddProcessor(std::make_unique<ScriptedProcessor>("Stuck", 4));
    // Item 2 is refused each time. Items 0, 1 and 3 run, and once the refused item is all that is
    // left the run ends with an error.
    stuck->ready = [](uint32_t item) { return item != 2; };
    const NPhaseCalculationSystem::NResult result = system.Run();
    EXPECT_EQ(result.code, NToolPathError::kCalculationFailed);
    EXPECT_EQ(stuck->order, (std::vector<uint32_t>{0, 1, 3}));
}

TEST(NPhaseCalculationSystem, AnItemNotReadyComesAgainInTheNextPass) {
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    auto* late = system.AddProcessor(std::make_unique<ScriptedProcessor>("Late", 5));
    int asked = 0;
    // The || skips the counter for other items, so asked counts the questions about item 3: the
    // first gives 1 > 1, not ready, and the second 2 > 1, ready.
    late->ready = [&asked](uint32_t item) { return item != 3 || ++asked > 1; };
    EXPECT_TRUE(system.Run().IsComplete());
    EXPECT_EQ(late->order, (std::vector<uint32_t>{0, 1, 2, 4, 3}))
        << "the later items of the pass still run";
}

TEST(NPhaseCalculationSystem, StopEndsTheRunWithoutAnError) {
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    system.AddProcessor(std::make_unique<ScriptedProcessor>("A", 2));
    system.SetStop(true);
    const NPhaseCalculationSystem::NResult result = system.Run();
    // A stop is kept apart from a failure: stopped is set and the code stays 0.
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.code, 0);
}

TEST(NPhaseCalculationSystem, AProcessorWithoutItemsStillFinishes) {
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    auto* empty = system.AddProcessor(std::make_unique<ScriptedProcessor>("Empty", 0));
    auto* next = system.AddProcessor(std::make_unique<ScriptedProcessor>("Next", 1));
    EXPECT_TRUE(system.Run().IsComplete());
    EXPECT_TRUE(empty->finished);
    EXPECT_TRUE(empty->order.empty()) << "its one empty item reads nothing";
    EXPECT_EQ(empty->GetItemCount(), 0u);
    EXPECT_TRUE(next->finished);
}

TEST(NStartShape, RefusesAnEmptyOutlineBeforeReadingAPoint) {
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    system.AddProcessor(std::make_unique<NStartShape>(std::vector<NPoint>()));
    // The exception must not leave Run; the refusal arrives as a code, with the processor's name
    // in the text.
    const NPhaseCalculationSystem::NResult result = system.Run();
    EXPECT_EQ(result.code, NToolPathError::kEmptyOutline);
    EXPECT_NE(result.text.find("StartShape"), std::string::npos) << result.text;
}

}  // namespace

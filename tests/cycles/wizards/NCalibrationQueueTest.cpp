// What a calibration cycle queues for its ids and what the wizards estimate, on a machine whose
// server is missing (nothing runs).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/model/MachineRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/cycles/wizards/NMaintenanceWizards.h"
#include "src/cycles/wizards/NPolishWheelCleaning.h"
#include "src/cycles/wizards/NToolWizards.h"
#include "src/cycles/wizards/NXyzCalibrations.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "support/TempDir.h"

// Turns calibration ids into wizard queues on offline machines and compares them with tables of
// expected wizard ids. The fixture owns the machine, while cycles and wizards receive only a
// pointer to it, so they have to be gone before it is dropped. Durations, steps and waiting states
// are read from objects that were never started. The last test compares a generated wheel-dressing
// program with a stored one.
TARVO_SUITES_WITHOUT_SIMULATOR(CalibrationQueue);

namespace {

class CalibrationQueue : public testsupport::MachineRig {
protected:
    // An offline machine; pad: "useProbePadCalibration"; toolOne: the spindle records tool 1.
    void Build(bool pad, bool toolOne) {
        // Written before BuildOffline so that the machine comes up with this choice. It changes
        // what an id stands for: id 38 queues wizard 9 without the pad and wizard 8 with it.
        WriteHardware({{"useProbePadCalibration", pad ? "1" : "0"}});
        BuildOffline();
        // The built machine already records tool 1, so only its absence needs a step. Without the
        // record, id 40 also queues the tool change, wizard 1, ahead of wizard 6.
        if (!toolOne) {
            mMachine->GetSpindle()->SetInstalledTool(nullptr, false);
        }
    }

    std::vector<int32_t> Queue(const std::vector<int32_t>& ids) {
        NCalibrationCycle cycle(mMachine.get(), 0);
        for (const int32_t id : ids) {
            cycle.AddCalibration(id);
        }
        return cycle.GetQueuedWizardIds();
    }
};

TEST_F(CalibrationQueue, EachWizardEstimatesTheSumOfItsStepsButTheLast) {
    Build(false, true);
    NMachine* m = mMachine.get();
    const struct {
        const char* name;
        std::function<std::unique_ptr<NCalibrationWizard>()> make;
        int32_t id;
        int32_t lastStep;
        int32_t seconds;
    } cases[] = {
        {"manual tool change", [m] { return std::make_unique<NManualToolChange>(m); }, 1, 6, 35},
        {"tool length", [m] { return std::make_unique<NToolLengthCalibration>(m, 0); }, 19, 2, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<NCalibrationWizard> wizard = c.make();
        EXPECT_EQ(wizard->GetWizardId(), c.id);
        EXPECT_EQ(wizard->GetLastStep(), c.lastStep);
        EXPECT_EQ(wizard->GetDuration(), c.seconds);
        EXPECT_EQ(wizard->GetStep(), 0);
        EXPECT_FALSE(wizard->IsWaitingForOperator());
    }
}

// A shared preparation goes directly before the first wizard that needs it, not to the front of
// the queue. Ids 7, 6, 6 give 7, 1, 6, 6: wizard 7 works with an empty spindle, the first 6 brings
// the tool change and the second finds it already queued.
TEST_F(CalibrationQueue, IdsQueueTheirWizardsWithOneToolChangeAndOneDiskInsertionAtMost) {
    const struct {
        const char* name;
        bool pad;
        bool toolOne;
        std::vector<int32_t> ids;
        std::vector<int32_t> wizards;
    } cases[] = {
        {"nothing", false, false, {0, 2, 17, 19, 28, 39, 41}, {}},
        {"manual tool change", false, true, {1}, {1}},
        {"every tool length", false, false, {20}, {19}},
        {"tool lengths 1 and 7", false, false, {21, 27}, {19, 19}},
        {"basic four, tool 1 not recorded", false, false, {40}, {3, 4, 5, 1, 6}},
        {"basic four, tool 1 recorded", true, true, {40}, {3, 4, 5, 6}},
        {"both tool stores, tool 1 not recorded", false, false, {6, 7}, {1, 6, 7}},
        {"the empty-spindle tool store needs no tool", false, false, {7, 6, 6}, {7, 1, 6, 6}},
        {"tip change and recalibration on the disk", false, true, {38}, {2, 37, 9, 12}},
        {"tip change and recalibration with the pad", true, true, {38}, {2, 37, 8, 12}},
        {"the disk is inserted once", false, false, {38, 37}, {2, 37, 9, 12, 37}},
        {"cleanings", false, false, {29, 35, 36}, {28, 28, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.pad, c.toolOne);
        EXPECT_EQ(Queue(c.ids), c.wizards);
        mMachine.reset();
    }
}

TEST_F(CalibrationQueue, NoWizardIsCurrentBeforeTheStartAndTheEstimateSumsTheQueue) {
    Build(false, true);
    NCalibrationCycle cycle(mMachine.get(), 20);
    cycle.AddCalibration(1);
    EXPECT_EQ(cycle.GetCurrentWizard(), nullptr);
    EXPECT_EQ(cycle.GetCurrentWizardId(), 0);
    // Step -1 means that there is no wizard; 0 would be ambiguous, since a newly built wizard
    // reports step 0.
    EXPECT_EQ(cycle.GetCurrentWizardStep(), -1);
    EXPECT_FALSE(cycle.IsWaitingForOperator());
    // Nothing to continue yet: the next wait is not released ahead.
    cycle.Continue();
    // Id 20 from the constructor contributes one tool length of 240 s, id 1 a manual tool change
    // of 35 s: 275 s together.
    EXPECT_EQ(cycle.GetDuration(), 240 + 35);
}

TEST_F(CalibrationQueue, TheWheelDressingProgramPassesTheBevelThenTheSafetyBevelFace) {
    Build(false, true);
    std::filesystem::create_directories("mnt");
    NMachineFolders::SetNcFolder("mnt/");
    const NTool* wheel = mMachine->GetToolStore()->GetTools()->GetTool(8);
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(wheel->GetType(), 3) << "a polishing wheel";
    // The counter is static, so programs generated earlier in the same process could move it.
    // Fixing it at 7 keeps this program independent of the test order.
    BnrGCodeGenerator::SetProgramCounter(7);
    BnrGCodeGenerator program(mMachine->GetCoordinateSystem(), mMachine->GetCollisionConfig());
    NPolishWheelCleaning::WriteProgram(program, *wheel);
    // Closed before the error check and the reading back, so that the comparison sees the finished
    // file.
    program.Close();
    ASSERT_FALSE(program.HasError());
    const std::string text = testsupport::ReadFile(program.GetFilePath());
    const std::string golden =
        std::string(TARVO_FIXTURES_DIR) + "/cycles/polish_wheel_dressing.cnc";
    EXPECT_EQ(text, testsupport::ReadFile(golden));
}

}  // namespace

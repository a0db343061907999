// The maintenance wizards, the maintenance screen played by the test: on plcsim the machine
// cleaning with the tool it puts back and the polishing-wheel dressing; on the fake machine's
// parts the cleaning and the probe-tip change with and without a tool in the spindle, a stopped
// tip change, and the dressing's refusal of a program it could not write.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cycles/CalibrationRig.h"
#include "cycles/FakeCycleRig.h"
#include "cycles/StockedToolStore.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NFlatDiskCalibration.h"
#include "src/cycles/wizards/NMaintenanceWizards.h"
#include "src/cycles/wizards/NPolishWheelCleaning.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NAxis.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NProbe.h"
#include "src/machine/model/NMachine.h"

TARVO_SUITES_WITHOUT_SIMULATOR(MaintenanceLogic);

namespace {

using testsupport::WizardStep;

// The machine cleaning's steps: the operator cleans after steps 1, 2 and 3.
const std::vector<WizardStep> kCleaningSteps = {{36, 0, false}, {36, 1, true},  {36, 2, true},
                                                {36, 3, true},  {36, 4, false}, {36, 5, false}};

// The probe-tip change with its disk search left out (the disk search has tests of its own).
class TipChangeOnDisk : public NChangeProbeTips {
public:
    using NChangeProbeTips::NChangeProbeTips;
    void RunStep(int32_t step) override {
        if (step != 1) {
            NChangeProbeTips::RunStep(step);
        }
    }
};

class Maintenance : public testsupport::CalibrationRig {
protected:
    void SetUp() override {
        CalibrationRig::SetUp();
        // The service positions and the way home after a nested tool change are checked: on the
        // reference machine, whose store and probe lie where the collision model has them.
        UseShippedMachine();
        StartMachine();
        testsupport::StockToolStore(*mMachine);
    }
    void ExpectMachineAtRest(const NCalibrationCycle& cycle) {
        EXPECT_FALSE(cycle.IsInError())
            << cycle.GetMachineErrorCode() << " " << cycle.GetCycleErrorCode() << "\n"
            << CycleLog() << SysLog();
        EXPECT_TRUE(mMachine->GetToolStore()->IsRetractedAndClosed());
        EXPECT_TRUE(mMachine->GetProbingSystem()->IsProbeRaised());
        EXPECT_FALSE(mMachine->GetMister()->IsWaterOn());
    }
};

TEST_F(Maintenance, MachineCleaningOpensTheStoreWithTheVacuumOnAndPutsBackTheToolItFound) {
    bool storeOpenWhileCleaning = false;
    bool vacuumOnWhileCleaning = false;
    const Script script = {{{36, 1}, [&](NCalibrationCycle&) {
                                storeOpenWhileCleaning =
                                    mMachine->GetToolStore()->IsExtendedAndOpen();
                                vacuumOnWhileCleaning = mMachine->GetVacuum()->IsOn();
                                EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), -1);
                            }}};
    NCalibrationCycle cycle(mMachine.get(), 36);
    EXPECT_EQ(Play(cycle, script), kCleaningSteps);
    ExpectMachineAtRest(cycle);
    EXPECT_TRUE(storeOpenWhileCleaning);
    EXPECT_TRUE(vacuumOnWhileCleaning);
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 1);
    EXPECT_TRUE(CycleLogged("Tool changed OK."));
}

TEST_F(Maintenance, WheelDressingRunsItsProgramAndEndsWithTheMisterOffEvenWhenStoppedOrFailed) {
    // The polishing wheel of the stocked store stands at 6: id 34.
    {
        NCalibrationCycle cycle(mMachine.get(), 34);
        EXPECT_EQ(Play(cycle),
                  (std::vector<WizardStep>{
                      {28, 0, false}, {28, 1, false}, {28, 2, false}, {28, 3, false}}));
        ExpectMachineAtRest(cycle);
        EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 6);
        EXPECT_TRUE(mMachine->GetVacuum()->IsOff());
    }
    {
        // A stop while the wheel turns in the mist.
        NCalibrationCycle cycle(mMachine.get(), 34);
        cycle.Start();
        ASSERT_TRUE(Eventually([this] { return mMachine->GetMister()->IsWaterOn(); }));
        cycle.Stop();
        // Writing the checked program takes a while after the stop.
        ASSERT_TRUE(Eventually([&] { return cycle.GetState() == NCycle::kFinished; }, 1200000));
        ASSERT_TRUE(WaitForEnd(cycle));
        ExpectMachineAtRest(cycle);
    }
    // A program the machine aborts is the wizard's error, with its result.
    ASSERT_EQ(Control("<Fault kind=\"cnc-abort\" at-block=\"6\"/>"), "<Ok/>");
    NCalibrationCycle cycle(mMachine.get(), 34);
    Play(cycle);
    EXPECT_EQ(cycle.GetMachineErrorCode(), 4);
    EXPECT_FALSE(mMachine->GetMister()->IsWaterOn());
    EXPECT_TRUE(Logged("GCode execution did not succeed"));
}

// ---- the wizards' logic on the fake machine's parts

class MaintenanceLogic : public testsupport::CalibrationScreen<testsupport::FakeCycleRig> {
protected:
    void SetUp() override {
        CalibrationScreen::SetUp();
        testsupport::StockToolStore(*mMachine);
    }
    // The spindle keeps its tool, but the machine no longer knows which.
    void ForgetSpindleTool() { mMachine->spindle.SetInstalledTool(nullptr, true); }
    void ExpectMachineAtRest(const NCalibrationCycle& cycle) {
        EXPECT_FALSE(cycle.IsInError())
            << cycle.GetMachineErrorCode() << " " << cycle.GetCycleErrorCode() << "\n"
            << CycleLog() << SysLog();
        EXPECT_TRUE(mMachine->store.IsRetractedAndClosed());
        EXPECT_TRUE(mMachine->probes.IsProbeRaised());
        EXPECT_FALSE(mMachine->mister.IsMisterOn());
    }
    // A cycle of the probe-tip change behind the disk's insertion, as the calibration id queues
    // it on the machine.
    std::unique_ptr<NCalibrationCycle> TipChangeCycle() {
        auto cycle = std::make_unique<NCalibrationCycle>(mMachine.get());
        cycle->AddWizard(std::make_unique<NInsertCalibrationDisk>(mMachine.get()));
        cycle->AddWizard(std::make_unique<TipChangeOnDisk>(mMachine.get()));
        return cycle;
    }
};

TEST_F(MaintenanceLogic, MachineCleaningPutsBackTheToolItFoundAndSkipsTheReloadWithoutOne) {
    bool storeOpenWhileCleaning = false;
    bool vacuumOnWhileCleaning = false;
    const Script script = {{{36, 1}, [&](NCalibrationCycle&) {
                                storeOpenWhileCleaning = mMachine->store.IsExtendedAndOpen();
                                vacuumOnWhileCleaning = mMachine->vacuum.IsOn();
                                EXPECT_EQ(mMachine->spindle.GetInstalledToolIndex(), -1);
                            }}};
    const auto cleaning = [this] {
        auto cycle = std::make_unique<NCalibrationCycle>(mMachine.get());
        cycle->AddWizard(std::make_unique<NMachineCleaning>(mMachine.get()));
        return cycle;
    };
    {
        const auto cycle = cleaning();
        EXPECT_EQ(Play(*cycle, script), kCleaningSteps);
        ExpectMachineAtRest(*cycle);
        EXPECT_TRUE(storeOpenWhileCleaning);
        EXPECT_TRUE(vacuumOnWhileCleaning);
        EXPECT_EQ(mMachine->spindle.GetInstalledToolIndex(), 1);
        EXPECT_TRUE(CycleLogged("Tool changed OK."));
    }
    // Without a recorded tool nothing is reloaded.
    ForgetSpindleTool();
    const size_t from = CycleLog().size();
    const auto cycle = cleaning();
    EXPECT_EQ(Play(*cycle, script), kCleaningSteps);
    ExpectMachineAtRest(*cycle);
    EXPECT_NE(CycleLog().find("Reloading original tool #-1", from), std::string::npos);
    EXPECT_EQ(CycleLog().find("Reload tool #", from), std::string::npos);
}

TEST_F(MaintenanceLogic, TheProbeTipChangeReloadsItsToolAndAStopRestoresTheProbeZeros) {
    NProbesPart* probing = mMachine->GetProbingSystem();
    const double upper = probing->GetUpperProbe().GetAnalogZero().GetValue();
    const double lower = probing->GetLowerProbe().GetAnalogZero().GetValue();
    // The operator confirms the disk; without its search the tips need nothing in the chuck.
    const auto insertDisk = [](NCalibrationCycle&) {};
    double upperWhileChecking = 0.0;
    {
        const auto cycle = TipChangeCycle();
        const std::vector<WizardStep> steps = Play(
            *cycle, {{{2, 1}, insertDisk},
                     {{37, 3}, [&](NCalibrationCycle&) {
                          upperWhileChecking = probing->GetUpperProbe().GetAnalogZero().GetValue();
                      }}});
        ASSERT_GE(steps.size(), 6u) << testing::PrintToString(steps) << CycleLog();
        EXPECT_EQ(std::vector<WizardStep>(steps.end() - 6, steps.end()),
                  (std::vector<WizardStep>{{37, 0, false},
                                           {37, 1, false},
                                           {37, 2, true},
                                           {37, 3, true},
                                           {37, 4, false},
                                           {37, 5, false}}));
        ExpectMachineAtRest(*cycle);
        EXPECT_EQ(upperWhileChecking, probing->GetUpperProbe().GetAnalogZero().GetMax());
        EXPECT_EQ(mMachine->spindle.GetInstalledToolIndex(), 1) << "the tool is back";
    }
    // Without a recorded tool, stopped while the operator checks the spacing.
    probing->GetUpperProbe().GetAnalogZero().SetValue(upper);
    probing->GetLowerProbe().GetAnalogZero().SetValue(lower);
    ForgetSpindleTool();
    const auto cycle = TipChangeCycle();
    Play(*cycle, {{{2, 1}, insertDisk}, {{37, 3}, [](NCalibrationCycle& c) { c.Stop(); }}});
    ExpectMachineAtRest(*cycle);
    EXPECT_EQ(probing->GetUpperProbe().GetAnalogZero().GetValue(), upper);
    EXPECT_EQ(probing->GetLowerProbe().GetAnalogZero().GetValue(), lower);
    EXPECT_EQ(mMachine->spindle.GetInstalledToolIndex(), -1);
}

// A dressing program that cannot be written is the wizard's error, never half a program run: the
// file's place in the NC folder is taken by a folder.
TEST_F(MaintenanceLogic, WheelDressingWhoseProgramCannotBeWrittenFailsWithoutRunningIt) {
    BnrGCodeGenerator::SetProgramCounter(4242);
    std::filesystem::create_directories(NMachineFolders::GetNcFolder() + "G004242.cnc");
    NCalibrationCycle cycle(mMachine.get());
    // The polishing wheel of the stocked store stands at 6.
    cycle.AddWizard(std::make_unique<NPolishWheelCleaning>(mMachine.get(), 6));
    Play(cycle);
    EXPECT_EQ(cycle.GetMachineErrorCode(), NMotionResult::kFailed);
    EXPECT_TRUE(Logged("GCode file G004242 could not be written")) << SysLog();
    EXPECT_EQ(mMachine->calls.Count("motion.ExecuteGCodeFile"), 0u) << "nothing ran";
    EXPECT_EQ(mMachine->spindle.GetInstalledToolIndex(), 6) << "the wheel was taken first";
    EXPECT_FALSE(mMachine->mister.IsMisterOn());
    EXPECT_FALSE(mMachine->vacuum.IsOn());
}

}  // namespace

// The calibration cycle on plcsim, the calibration screen played by the test: a stopped tool-store
// wizard, the tool-length measurement, and one row per operator-taught calibration. Its logic on
// the fake machine's parts: the frame without wizards, a stop that ends the operator wait and the
// park after it, failing steps, the collision checks at each wizard's start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cycles/CalibrationRig.h"
#include "cycles/FakeCycleRig.h"
#include "src/cycles/NCycleException.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/cycles/wizards/NToolWizards.h"
#include "src/cycles/wizards/NXyzCalibrations.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "support/ThrownNumber.h"

// Plays the calibration screen against NCalibrationCycle and checks what the machine looks like
// afterwards. A test builds a cycle, either from a kind number or by adding wizard objects to it,
// and hands it to Play with actions keyed by wizard and step; Play returns the steps that ran,
// which are compared together with offsets, logs and error codes. Suites on CalibrationRig start a
// machine and count its requests, while those on FakeCycleRig set fields of the fake parts and
// count recorded calls. Fake parts keep their state between the rows of one test, so each row sets
// its inputs and clears the call record before it runs.
TARVO_SUITES_WITHOUT_SIMULATOR(CalibrationCycleLogic, WizardBaseLogic);

namespace {

using testsupport::WizardStep;

// A wizard of two steps whose first step runs the given action; it counts its Cancel calls.
class ScriptedWizard : public NCalibrationWizard {
public:
    // The action is moved into the wizard and runs later, so whatever it captures by reference
    // must outlive the wizard.
    ScriptedWizard(NCycleMachine* machine, std::function<void(ScriptedWizard&)> step0)
        : NCalibrationWizard(machine, 99, 1), mStep0(std::move(step0)) {}
    void RunStep(int32_t step) override {
        // A null action is allowed, which lets a test build a wizard only to call the base's
        // methods directly. An exception from the action leaves RunStep unhandled; that is how a
        // test makes a step fail.
        if (step == 0 && mStep0) {
            mStep0(*this);
        }
    }
    int32_t GetStepDuration(int32_t) const override { return 1; }
    // Only counts and does not call the base's Cancel, so nothing on the machine is put back by
    // it.
    void Cancel() override { ++cancels; }

    int cancels = 0;

private:
    std::function<void(ScriptedWizard&)> mStep0;
};

// The tool-store wizards leave the spindle at the store, and the park after the stop moves from
// there with the collision checks on: on the reference machine, whose store lies where the
// collision model has it.
class CalibrationCycleOnShippedMachine : public testsupport::CalibrationRig {
protected:
    // The order matters: the base prepares the rig, then the shipped machine is chosen, and only
    // then is it started, so that it comes up as the chosen one.
    void SetUp() override {
        CalibrationRig::SetUp();
        UseShippedMachine();
        StartMachine();
    }
};

// Both kinds open the store themselves. The cycle is stopped from inside step 1, so the closing
// has to come from the stop path and not from the wizard's normal last steps.
TEST_F(CalibrationCycleOnShippedMachine, AStoppedToolStoreWizardClosesTheStoreAgain) {
    for (const int32_t id : {6, 7}) {
        SCOPED_TRACE(id);
        NCalibrationCycle cycle(mMachine.get(), id);
        bool extendedAtStop = false;
        Play(cycle, {{{id, 1}, [&](NCalibrationCycle& c) {
                          // Read inside the action because the store is closed again once Play
                          // returns. Without this check the test would also pass for a wizard that
                          // never opened the store.
                          extendedAtStop = mMachine->GetToolStore()->IsExtendedAndOpen();
                          c.Stop();
                      }}});
        EXPECT_TRUE(extendedAtStop);
        EXPECT_FALSE(cycle.IsInError()) << cycle.GetMachineErrorCode() << CycleLog() << SysLog();
        EXPECT_TRUE(mMachine->GetToolStore()->IsRetractedAndClosed());
        EXPECT_TRUE(CycleLogged("Closing toolstore..."));
    }
}

// ---- the cycle's logic on the fake machine's parts

class CalibrationCycleLogic : public testsupport::CalibrationScreen<testsupport::FakeCycleRig> {};

// An undisturbed run of wizard 4 goes through steps 0, 1, 2 and 4, as the next test shows. Here
// the list ends at step 1, so the stop both releases the wait and skips the storing steps.
TEST_F(CalibrationCycleLogic, AStopReleasesTheOperatorWaitAndTheParkRunsAfterTheStep) {
    NCalibrationCycle cycle(mMachine.get());
    cycle.AddWizard(std::make_unique<NBasicProbeXYZCalibration>(mMachine.get()));
    const std::vector<WizardStep> steps =
        Play(cycle, {{{4, 1}, [](NCalibrationCycle& c) { c.Stop(); }}});
    // No Continue after the stop: the stop itself ended the wait.
    EXPECT_EQ(steps, (std::vector<WizardStep>{{4, 0, false}, {4, 1, true}}));
    // A stop by the operator is an ordinary end: the state is finished and no error is set.
    EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
    EXPECT_FALSE(cycle.IsInError())
        << cycle.GetMachineErrorCode() << cycle.GetCycleErrorCode() << CycleLog() << SysLog();
    // The count must be exactly one: zero would mean the stop skipped the park, two that it ran a
    // second time. The moves are compared with kParkX without a tolerance.
    const std::vector<double> xMoves = mMachine->axes['X']->Moves();
    EXPECT_EQ(std::count(xMoves.begin(), xMoves.end(), NCalibrationWizard::kParkX), 1)
        << "parked at X 280";
    // The state the next cycle starts from: probe up, remote jogging off and collision checks on,
    // although the wizard was cut off in the middle of its work.
    EXPECT_TRUE(mMachine->probes.IsProbeRaised());
    EXPECT_FALSE(mMachine->remote.IsRemoteEnabled());
    EXPECT_TRUE(mMachine->GetCollisionDetection()->IsEnabled());
}

// Both probe teachings run one sequence: the tips go to the reference, the operator jogs them
// onto it, and the position becomes the offsets of its kind; the pad's reach the PLC at once.
TEST_F(CalibrationCycleLogic, TheProbeTaughtOnTheChuckOrThePadStoresItsReferencesOffsets) {
    // The one position both rows are taught at. Y 12 and Z 70 become offsets as they are; X 200 is
    // reduced by the chuck radius for the chuck and by 5 for the pad, giving 195. The last two
    // values do not enter the expected offsets.
    const NCS_AxisPosition jogged(200.0, 12.0, 70.0, -33.0, 0.0);
    // The last two columns are expected call counts and tell the kinds apart: the chuck row turns
    // the clamp over the chuck once and sends no parameters, the pad row sends them once and does
    // not turn.
    const struct {
        const char* name;
        int32_t id;
        std::map<std::string, double> offsets;
        size_t overChuck;
        size_t sent;
    } rows[] = {
        {"chuck",
         NBasicProbeXYZCalibration::kWizardId,
         {{"probeXoffset", 200.0 - mMachine->GetChuckRadius()},
          {"probeYoffset", 12.0},
          {"probeZoffset", 70.0}},
         1,
         0},
        {"pad",
         NProbePadXYZCalibration::kWizardId,
         {{"probePadXoffset", 195.0}, {"probePadYoffset", 12.0}, {"probePadZoffset", 70.0}},
         0,
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows share one fake machine, so the counts below are per row only if the record
        // starts empty. The offsets are not reset, but the two rows check different names, so
        // neither can pass on the other's values.
        mMachine->calls.Clear();
        NCalibrationCycle cycle(mMachine.get());
        if (row.id == NBasicProbeXYZCalibration::kWizardId) {
            cycle.AddWizard(std::make_unique<NBasicProbeXYZCalibration>(mMachine.get()));
        } else {
            cycle.AddWizard(std::make_unique<NProbePadXYZCalibration>(mMachine.get()));
        }
        // The action only places the axes and calls neither Stop nor Continue. Play then lets the
        // wait end, and steps 2 and 4 run with the jogged position in place.
        const std::vector<WizardStep> steps =
            Play(cycle, {{{row.id, 1}, [&](NCalibrationCycle&) { mMachine->PlaceAxes(jogged); }}});
        EXPECT_EQ(
            steps,
            (std::vector<WizardStep>{
                {row.id, 0, false}, {row.id, 1, true}, {row.id, 2, false}, {row.id, 4, false}}));
        EXPECT_FALSE(cycle.IsInError()) << cycle.GetMachineErrorCode() << CycleLog();
        for (const auto& [name, value] : row.offsets) {
            EXPECT_NEAR(mMachine->GetCoordinateSystem()->GetOffset(name.c_str())->GetValue(), value,
                        1e-9)
                << name;
        }
        EXPECT_EQ(mMachine->calls.Count("clamp.TurnOverChuck"), row.overChuck);
        EXPECT_EQ(mMachine->calls.Count("machine.SendParameters"), row.sent);
        EXPECT_TRUE(mMachine->probes.IsProbeRaised());
        EXPECT_TRUE(mMachine->GetCollisionDetection()->IsEnabled());
    }
}

TEST_F(CalibrationCycleLogic, WithoutWizardsItPreparesAndEndsAndWithClampHeightZero) {
    // A height other than zero is set first, so the zero read at the end proves that the cycle
    // cleared it.
    mMachine->SetIndustrialClampHeight(4.0);
    NCalibrationCycle cycle(mMachine.get());
    EXPECT_TRUE(Play(cycle).empty());
    // The hints are compared in order, so a frame that reports its phases in another order fails
    // too.
    EXPECT_EQ(mHints, (std::vector<NHint>{2, 3, 5, 6}));
    EXPECT_FALSE(cycle.IsInError());
    EXPECT_EQ(mMachine->GetIndustrialClampHeight(), 0.0);
    EXPECT_EQ(cycle.GetCurrentWizardId(), 0);
}

// Both errors reach GetCycleErrorCode unchanged; only the clean-up differs. After 6400 the
// wizard's Cancel runs once, after 10510 it does not run at all.
TEST_F(CalibrationCycleLogic, AStepThatThrowsCancelsItsWizardUnlessTheCloseDifferenceFailed) {
    const struct {
        int32_t error;
        int cancels;
    } cases[] = {{6400, 1}, {10510, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto owned = std::make_unique<ScriptedWizard>(
            mMachine.get(), [&c](ScriptedWizard&) { throw NCycleException(c.error); });
        // The cycle takes over ownership below, so this plain pointer is kept to read the counter.
        // It may be used only while the cycle is alive, which it is until the end of the loop
        // body.
        ScriptedWizard* wizard = owned.get();
        NCalibrationCycle cycle(mMachine.get());
        cycle.AddWizard(std::move(owned));
        Play(cycle);
        EXPECT_EQ(cycle.GetCycleErrorCode(), c.error);
        EXPECT_EQ(wizard->cancels, c.cancels);
    }
}

TEST_F(CalibrationCycleLogic, EachWizardStartsWithCollisionDetectionOnAndAFailureIsReported) {
    std::vector<bool> enabledAtStart;
    // Notes the state and then switches the checks off. The second wizard can therefore record
    // true only if the cycle switched them on again between the two.
    const auto record = [&](ScriptedWizard&) {
        enabledAtStart.push_back(mMachine->GetCollisionDetection()->IsEnabled());
        mMachine->GetCollisionDetection()->SetEnabled(false);
    };
    NCalibrationCycle cycle(mMachine.get());
    cycle.AddWizard(std::make_unique<ScriptedWizard>(mMachine.get(), record));
    cycle.AddWizard(std::make_unique<ScriptedWizard>(mMachine.get(), record));
    Play(cycle);
    EXPECT_EQ(enabledAtStart, (std::vector<bool>{true, true}));
    EXPECT_FALSE(cycle.IsInError());
    mMachine->GetCollisionDetection()->SetEnabled(true);
}

TEST_F(CalibrationCycleLogic, APressedSensorOrARefusedToolLengthFailsWithNothingWritten) {
    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    const double before = tools->GetToolAtPosition(1)->GetLength();
    // Gives the PLC a length to report for position 1, so there is something that could be stored
    // by mistake in either row.
    mMachine->plcToolLengths[1] = 30.0;
    // The two refusals lie on either side of the measuring command. A pressed sensor ends the
    // wizard before anything is sent, hence 0 measurements; a PLC that does not confirm has been
    // asked once, hence 1.
    const struct {
        bool sensorPressed;
        bool plcConfirms;
        int32_t error;
        size_t measurements;
    } cases[] = {{true, true, NCalibrationWizard::kToolSensorPressed, 0},
                 {false, false, NCalibrationWizard::kToolNotPicked, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        mMachine->calls.Clear();
        // Both switches are set in each row, so the second does not inherit the pressed sensor of
        // the first.
        mMachine->store.sensorPressed = c.sensorPressed;
        mMachine->plcConfirms = c.plcConfirms;
        NCalibrationCycle cycle(mMachine.get());
        cycle.AddWizard(std::make_unique<NToolLengthCalibration>(mMachine.get(), 1));
        Play(cycle);
        // A failure the wizard reports itself is read from the machine error code, whereas the
        // exception thrown by a step in the test above is read from the cycle error code.
        EXPECT_EQ(cycle.GetMachineErrorCode(), c.error);
        EXPECT_EQ(mMachine->calls.Count("machine.Execute 9 1"), c.measurements)
            << "a pressed sensor refuses before the PLC measures";
        EXPECT_EQ(tools->GetToolAtPosition(1)->GetLength(), before);
    }
}

// ---- the wizard base's PLC work on the fake machine's parts: a wizard built on the narrow
// interface measures tool lengths and probes edges as one built on the machine

class WizardBaseLogic : public testsupport::FakeCycleRig {
protected:
    NListOfTools* Tools() const { return mMachine->GetToolStore()->GetTools(); }
    double SensorZ() const { return mMachine->GetCoordinateSystem()->GetToolSensorZPosition(); }
    // A probing pass of `rows` samples whose readings rise by `jump` counts from row `at` on.
    void WriteProbeFile(int rows, int at, int jump) const {
        // The folder may not exist yet, and an ofstream does not create one. Opening the file
        // empties it, so each call replaces the samples of the pass before.
        std::filesystem::create_directories(NMachineFolders::GetNcFolder());
        std::ofstream file(NMachineFolders::GetNcFolder() + BnrRawProbeData::kFileName);
        for (int i = 0; i < rows; ++i) {
            // With 20 rows, at 12 and jump 300, rows 0 to 11 read 20000 and rows 12 to 19 read
            // 20300, while the first column climbs from 100.0 to 101.9. The same reading is
            // written twice per row, so both tips jump at the same sample.
            const int reading = 20000 + (i >= at ? jump : 0);
            file << 100 + i * 0.1 << ' ' << 0 << ' ' << 5 << ' ' << reading << ' ' << reading
                 << '\n';
        }
    }
};

TEST_F(WizardBaseLogic, ToolLengthsAreAskedOfThePlcByPositionOrMaskAndStored) {
    // Tools at positions 1 (the catalogue's), 2 and 7.
    Tools()->GetTool(15)->mPosition.SetValue(2);
    Tools()->GetTool(18)->mPosition.SetValue(7);
    // Tool 0 means all tools: command 10 with a mask in which position p stands for 2 to the power
    // 7 - p, so positions 1, 2 and 7 give 64 + 32 + 1 = 97. Any other tool is measured by command
    // 9 with its position.
    const struct {
        int32_t tool;
        const char* command;
        std::vector<int32_t> measured;
    } cases[] = {{0, "machine.Execute 10 97", {1, 2, 7}}, {7, "machine.Execute 9 7", {7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        mMachine->calls.Clear();
        mMachine->door.closed = true;
        for (int32_t p = 1; p <= 7; ++p) {
            // The length differs by position and by row: position 7 reports 27 in the first row
            // and 34 in the second. A length left over from the first row would therefore be
            // noticed in the second.
            mMachine->plcToolLengths[static_cast<size_t>(p)] = 20.0 + p + c.tool;
        }
        mMachine->plcToolNumber = 2;
        // No cycle is involved: the wizard is called directly, and its null action is not used.
        ScriptedWizard wizard(mMachine.get(), nullptr);
        ASSERT_TRUE(wizard.CalibrateToolLength(c.tool));
        EXPECT_EQ(mMachine->calls.Count(c.command), 1u) << "one measuring command of its kind";
        for (const int32_t p : c.measured) {
            EXPECT_NEAR(Tools()->GetToolAtPosition(p)->GetLength(), SensorZ() - (20.0 + p + c.tool),
                        1e-9)
                << "a tool's length is the sensor's Z minus the PLC's length, position " << p;
        }
        EXPECT_EQ(mMachine->spindle.GetInstalledToolIndex(), 2) << "the PLC's tool in the spindle";
        EXPECT_TRUE(mMachine->door.closed) << "a door closed before is closed after";
        EXPECT_FALSE(wizard.HasFailed());
        EXPECT_FALSE(wizard.IsBusy());
    }
    // Position 8 is past the last one the loop above fills. It is answered with false and not with
    // an exception, which would fail the test here.
    EXPECT_FALSE(ScriptedWizard(mMachine.get(), nullptr).CalibrateToolLength(8));
}

TEST_F(WizardBaseLogic, AToolLengthThePlcDoesNotConfirmFailsTheWizardAndStoresNothing) {
    const double before = Tools()->GetToolAtPosition(1)->GetLength();
    mMachine->plcConfirms = false;
    mMachine->plcToolLengths[1] = 12.0;
    ScriptedWizard wizard(mMachine.get(), nullptr);
    // The failure shows twice, as the number of the exception and as the wizard's own error code.
    // The wizard must also stop being busy although the call was left by a throw.
    EXPECT_EQ(testsupport::ThrownNumber([&] { wizard.CalibrateToolLength(1); }),
              NCalibrationWizard::kToolNotPicked);
    EXPECT_TRUE(wizard.HasFailed());
    EXPECT_EQ(wizard.GetErrorCode(), NCalibrationWizard::kToolNotPicked);
    EXPECT_FALSE(wizard.IsBusy());
    EXPECT_EQ(Tools()->GetToolAtPosition(1)->GetLength(), before);
}

TEST_F(WizardBaseLogic, AnEdgeIsFoundInTheProbingPassOnlyWhenItsProgramRanAndBothTipsJumped) {
    // Across the calibration disk's edge, as the C-axis calibration probes it.
    const NCS_AxisPosition start = mMachine->GetCoordinateSystem()->ProbeToAxisPosition(
        NCS_ProbePosition(20.0, 0.0, 2.0, 0.0, 90.0), true);
    // The end differs from the start only in X, by 10, so the pass is a straight sweep along one
    // axis.
    NCS_AxisPosition end = start;
    end.mX += 10.0;
    // The second and third rows each change one thing against the first. A rise of 10 counts is
    // not taken for an edge, and a program that was stopped gives no edge even though its file
    // holds the full jump of 300.
    const struct {
        int32_t programResult;
        int jump;
        bool found;
    } cases[] = {{NMotionResult::kReached, 300, true},
                 {NMotionResult::kReached, 10, false},
                 {NMotionResult::kStopped, 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jump);
        mMachine->calls.Clear();
        mMachine->motion.programResult = c.programResult;
        // The samples must be on disk before ProbeEdge runs, because it looks for the edge in this
        // file once the motion program has ended.
        WriteProbeFile(20, 12, c.jump);
        ScriptedWizard wizard(mMachine.get(), nullptr);
        const NCalibrationWizard::NProbedEdge edge =
            wizard.ProbeEdge(start, end, 5.0, 100, 0.05, 2.0, true, false);
        EXPECT_EQ(edge.found, c.found);
        // The two tip positions are looked at only when an edge was found.
        if (c.found) {
            EXPECT_NEAR(edge.front.GetX(), edge.back.GetX(), 1e-9)
                << "both tips jump at one sample";
        }
        // The 100 is the fourth argument of ProbeEdge, passed on to the probe. The settings and
        // the program are each expected once, also in the rows that find nothing.
        EXPECT_EQ(mMachine->calls.Count("probe.SetProbeSettings 0 100"), 1u);
        EXPECT_EQ(mMachine->calls.Count("motion.ExecuteGCodeFile"), 1u);
        // Removes the samples so that a later row or test cannot find an edge in an old pass.
        std::filesystem::remove(NMachineFolders::GetNcFolder() + BnrRawProbeData::kFileName);
    }
}

// ---- tool lengths

class ToolLengths : public testsupport::CalibrationRig {
protected:
    void SetUp() override {
        CalibrationRig::SetUp();
        StartMachine();
    }
    NListOfTools* Tools() { return mMachine->GetToolStore()->GetTools(); }
};

TEST_F(ToolLengths, AllToolsAreMeasuredByTheirMaskAndTakeTheSensorMinusThePlcLength) {
    // Tools at positions 1 (the catalogue's), 2 and 7: the mask 64 + 32 + 1.
    Tools()->GetTool(15)->mPosition.SetValue(2);
    Tools()->GetTool(18)->mPosition.SetValue(7);
    // Sets what the simulator will measure for holder 2. The check for 62.5 below then shows that
    // the value went through the PLC and back into the tool list.
    ASSERT_EQ(Control("<Tool holder=\"2\" length=\"62.5\"/>"), "<Ok/>");
    NCalibrationCycle cycle(mMachine.get(), 20);
    EXPECT_EQ(cycle.GetDuration(), 240);
    const std::vector<WizardStep> steps = Play(cycle);
    // The cycle is made with kind 20 but its steps carry wizard id 19, so the two numbers must not
    // be taken for one another.
    EXPECT_EQ(steps, (std::vector<WizardStep>{{19, 0, false}, {19, 1, false}, {19, 2, false}}));
    EXPECT_FALSE(cycle.IsInError()) << cycle.GetMachineErrorCode();
    // One request per position, and the total of three below rules out requests for positions that
    // hold no tool.
    for (const int32_t position : {1, 2, 7}) {
        EXPECT_EQ(RequestsWith(50, "p1=\"" + std::to_string(position) + "\""), 1u) << position;
    }
    EXPECT_EQ(Requests(50), 3u);
    EXPECT_NEAR(Tools()->GetToolAtPosition(2)->GetLength(), 62.5, 1e-6);
    EXPECT_NEAR(Tools()->GetToolAtPosition(7)->GetLength(), 60.0, 1e-6);
    EXPECT_TRUE(CycleLogged("Calibrating All Tool Lengths"));
    // Only asks that some tool is in the spindle afterwards, without fixing which one was measured
    // last.
    EXPECT_GE(mMachine->GetSpindle()->GetInstalledToolIndex(), 1);
}

TEST_F(ToolLengths, AStopWhileThePlcMeasuresLeavesTheMotionRunning) {
    // Start-up may already have logged such lines, so the count is taken before the cycle and
    // compared with the one after it.
    const size_t stopsBefore = CountLogged("Stop requested");
    NCalibrationCycle cycle(mMachine.get(), 21);
    cycle.Start();
    // The stop has to fall while the PLC is measuring, so the test starts the cycle itself and
    // waits until the wizard is busy. The current wizard is null until the first one begins, hence
    // the null check.
    ASSERT_TRUE(Eventually([&] {
        const NCalibrationWizard* w = cycle.GetCurrentWizard();
        return w != nullptr && w->IsBusy();
    }));
    cycle.Stop();
    EXPECT_TRUE(WaitForEnd(cycle));
    EXPECT_FALSE(cycle.IsInError());
    EXPECT_EQ(CountLogged("Stop requested"), stopsBefore) << "the motion system was not halted";
    // The measurement that was under way is neither repeated nor followed by another.
    EXPECT_EQ(Requests(50), 1u);
}

// ---- one row per operator-taught calibration

struct TaughtRow {
    const char* name;
    int32_t id;
    std::vector<std::pair<std::string, std::string>> hardware;
    // The wizard step at which the operator jogs, and where to.
    int32_t jogStep;
    double x, y, z;
    // The complete list of steps expected, each as wizard id, step and whether it waits for the
    // operator. A skipped or an additional step fails the row.
    std::vector<WizardStep> steps;
    // The settings that follow the jog, with their values.
    std::map<std::string, double> settings;
    // Settings that keep their values.
    std::vector<std::string> unchanged;
};

// Lets GoogleTest print a row by its name; without it a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const TaughtRow& row) {
    return out << row.name;
}

class CalibrationIds : public testsupport::CalibrationRig,
                       public testing::WithParamInterface<TaughtRow> {};

TEST_P(CalibrationIds, TheJoggedPositionBecomesTheOffsets) {
    const TaughtRow& row = GetParam();
    // The settings are written before the start so that the machine comes up with them.
    WriteHardware(row.hardware);
    StartMachine();
    NCoordinateSystem* cs = mMachine->GetCoordinateSystem();
    // Holds the values from before the run. They are compared exactly afterwards, since nothing
    // may write them, while the jogged ones are allowed 0.01.
    std::map<std::string, double> kept;
    for (const std::string& name : row.unchanged) {
        kept[name] = cs->GetOffset(name.c_str())->GetValue();
    }
    NCalibrationCycle cycle(mMachine.get(), row.id);
    const std::vector<WizardStep> steps =
        Play(cycle, {{{row.id, row.jogStep}, [&](NCalibrationCycle&) {
                          // Runs while the wizard is at its jog step, so all three axes have moved
                          // before the following steps read the position.
                          Jog('Z', row.z);
                          Jog('Y', row.y);
                          Jog('X', row.x);
                      }}});
    EXPECT_EQ(steps, row.steps);
    EXPECT_FALSE(cycle.IsInError()) << cycle.GetMachineErrorCode();
    for (const auto& [name, value] : row.settings) {
        EXPECT_NEAR(cs->GetOffset(name.c_str())->GetValue(), value, 0.01) << name;
    }
    for (const auto& [name, value] : kept) {
        EXPECT_EQ(cs->GetOffset(name.c_str())->GetValue(), value) << name;
    }
    EXPECT_TRUE(mMachine->GetToolStore()->IsRetractedAndClosed());
    EXPECT_TRUE(mMachine->GetCollisionDetection()->IsEnabled());
}

// The rows fix where the jogged values go. On the chuck, X 200 becomes 190.5 with chuck type 2 and
// 191.0 in the pad row. With useProbePadCalibration set, the chuck's Z goes to probingHeight and
// leaves probeZoffset alone, and the pad's Z is stored in both probePadZoffset and probeZoffset;
// without it the pad leaves probeZoffset as it was. The pad's X is 260 - 5 = 255. Wizard 7 waits
// three times, and the jog belongs to the last wait.
INSTANTIATE_TEST_SUITE_P(
    Operator, CalibrationIds,
    testing::Values(
        TaughtRow{"probe_chuck_type_2",
                  4,
                  {{"chuckType", "2"}},
                  1,
                  200.0,
                  6.0,
                  3.0,
                  {{4, 0, false}, {4, 1, true}, {4, 2, false}, {4, 4, false}},
                  {{"probeXoffset", 190.5}, {"probeYoffset", 6.0}, {"probeZoffset", 3.0}},
                  {"probingHeight"}},
        TaughtRow{"probe_with_pad",
                  4,
                  {{"useProbePadCalibration", "1"}},
                  1,
                  200.0,
                  6.0,
                  3.0,
                  {{4, 0, false}, {4, 1, true}, {4, 2, false}, {4, 4, false}},
                  {{"probeXoffset", 191.0}, {"probingHeight", 3.0}},
                  {"probeZoffset"}},
        TaughtRow{"pad_with_pad",
                  5,
                  {{"useProbePadCalibration", "1"}},
                  1,
                  260.0,
                  50.0,
                  4.0,
                  {{5, 0, false}, {5, 1, true}, {5, 2, false}, {5, 4, false}},
                  {{"probePadXoffset", 255.0},
                   {"probePadYoffset", 50.0},
                   {"probePadZoffset", 4.0},
                   {"probeZoffset", 4.0}},
                  {}},
        TaughtRow{"pad_without_pad",
                  5,
                  {},
                  1,
                  260.0,
                  50.0,
                  4.0,
                  {{5, 0, false}, {5, 1, true}, {5, 2, false}, {5, 4, false}},
                  {{"probePadZoffset", 4.0}},
                  {"probeZoffset"}},
        TaughtRow{"spindle_with_its_cutter_in_place",
                  3,
                  {},
                  7,
                  54.0,
                  108.0,
                  2.0,
                  {{3, 0, false},
                   {3, 5, false},
                   {3, 6, false},
                   {3, 7, true},
                   {3, 8, false},
                   {3, 10, false}},
                  {{"chuckXoffset", 54.0}, {"chuckYoffset", 108.0}, {"chuckZoffset", 105.0}},
                  {}},
        TaughtRow{"tool_store_with_tool_one",
                  6,
                  {},
                  1,
                  151.5,
                  0.5,
                  104.0,
                  {{6, 0, false}, {6, 1, true}, {6, 2, false}, {6, 3, false}},
                  {{"firstToolXposition", 151.5},
                   {"firstToolYposition", 0.5},
                   {"firstToolZposition", 104.0}},
                  {}},
        TaughtRow{
            "tool_store_alternative_with_a_tool",
            7,
            {},
            3,
            151.5,
            0.5,
            104.0,
            {{7, 0, false}, {7, 1, true}, {7, 2, true}, {7, 3, true}, {7, 4, false}, {7, 6, false}},
            {{"firstToolXposition", 151.5},
             {"firstToolYposition", 0.5},
             {"firstToolZposition", 104.0}},
            {}}),
    [](const testing::TestParamInfo<TaughtRow>& row) { return std::string(row.param.name); });

}  // namespace

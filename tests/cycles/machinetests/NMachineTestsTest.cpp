// The machine test cycles on a started machine at plcsim: the timing tests of the machine's
// movements and the drift and run-out files of the probe held on a lens; on the fake machine's
// parts the timing tests' refusals and skips and the chuck test's count and ending.

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cycles/CycleRig.h"
#include "cycles/FakeCycleRig.h"
#include "cycles/TempFiles.h"
#include "src/cycles/machinetests/NChuckTest.h"
#include "src/cycles/machinetests/NCylinderTest.h"
#include "src/cycles/machinetests/NLensDriftMeasurement.h"
#include "src/cycles/machinetests/NRunOutMeasurement.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"

TARVO_SUITES_WITHOUT_SIMULATOR(ChuckTestLogic, TimingTestLogic, TimingTestFaultLogic);

namespace {

using RequestList = std::vector<std::pair<int, int>>;

// One line of a CSV file of numbers.
std::vector<double> Fields(const std::string& line) {
    std::vector<double> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        fields.push_back(std::stod(field));
    }
    return fields;
}

class MachineTestRig : public testsupport::CycleRig {
protected:
    // Runs the cycle through its frame (bounded in program time); it must end cleanly.
    void RunToEnd(NCycle& cycle, uint32_t programMs = 240000) {
        cycle.Start();
        ASSERT_TRUE(cycle.WaitForEnd(programMs));
        EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
        EXPECT_FALSE(cycle.IsInError())
            << cycle.GetMachineErrorCode() << " " << cycle.GetCycleErrorCode();
        EXPECT_FALSE(mMachine->IsLocked());
    }

    // The (code, first parameter) of plcsim's requests with one of the codes, in order.
    RequestList RequestsOf(std::initializer_list<int> codes) {
        const std::string reply = Control("<Log since=\"0\"/>");
        RequestList found;
        const auto value = [](const std::string& entry, const std::string& key) {
            const size_t at = entry.find(" " + key + "=\"");
            return at == std::string::npos ? -1 : std::stoi(entry.substr(at + key.size() + 3));
        };
        for (size_t at = reply.find("<Req "); at != std::string::npos;
             at = reply.find("<Req ", at + 1)) {
            const std::string entry = reply.substr(at, reply.find("/>", at) - at);
            const int code = value(entry, "code");
            for (int wanted : codes) {
                if (code == wanted) {
                    found.emplace_back(code, value(entry, "p1"));
                }
            }
        }
        return found;
    }

    static std::string TempFile(const char* name) {
        return NMachineFolders::GetTempFolder() + name;
    }
};

class MachineTestCycles : public MachineTestRig {
protected:
    void SetUp() override {
        MachineTestRig::SetUp();
        StartMachine();
    }
};

TEST_F(MachineTestCycles, TimingTestsMeasureEachSelectedMachineMovementBothWays) {
    NCylinderTest test(mMachine.get());
    for (int32_t i = NCylinderTest::kFrontDoor; i <= NCylinderTest::kVacuum; ++i) {
        test.SelectTest(i, true);
    }
    const NTool* tool = mMachine->GetSpindle()->GetInstalledTool();
    ASSERT_NO_FATAL_FAILURE(RunToEnd(test));

    for (int32_t i = 0; i < NCylinderTest::kTestCount; ++i) {
        SCOPED_TRACE(i);
        for (const NTimeOutData& record : {test.GetFirstResult(i), test.GetSecondResult(i)}) {
            if (i <= NCylinderTest::kVacuum) {
                EXPECT_GT(record.GetMeasured(), 0) << "a selected movement is measured";
                EXPECT_LE(record.GetMeasured(), record.GetTimeOut());
                EXPECT_GT(record.GetTimeOut(), 0) << "the part's window comes with the result";
            } else {
                EXPECT_EQ(record.GetMeasured(), 0) << "an unselected test keeps a zero record";
                EXPECT_EQ(record.GetMaximum(), 0);
            }
        }
    }
    // plcsim's door takes 1200 ms each way, inside the door's window.
    EXPECT_EQ(test.GetFirstResult(NCylinderTest::kFrontDoor).GetMinimum(), 1000);
    EXPECT_EQ(test.GetFirstResult(NCylinderTest::kFrontDoor).GetMaximum(), 1400);
    EXPECT_GE(test.GetFirstResult(NCylinderTest::kFrontDoor).GetMeasured(), 1000);
    EXPECT_GE(test.GetSecondResult(NCylinderTest::kFrontDoor).GetMeasured(), 1000);
    // Its probe tips close in 650 ms and open in 1000 ms: each timing is the tips' own motion.
    EXPECT_GE(test.GetFirstResult(NCylinderTest::kProbeTips).GetMeasured(), 650);
    EXPECT_GE(test.GetSecondResult(NCylinderTest::kProbeTips).GetMeasured(), 1000);
    std::printf("probe tips: close %d ms, open %d ms\n",
                static_cast<int>(test.GetFirstResult(NCylinderTest::kProbeTips).GetMeasured()),
                static_cast<int>(test.GetSecondResult(NCylinderTest::kProbeTips).GetMeasured()));

    // The tool store's tests run last of the store's movements: open, extend, retract, close.
    const auto store = RequestsOf({54, 62});
    ASSERT_GE(store.size(), 4u);
    const RequestList expected{{54, 1}, {62, 1}, {62, 0}, {54, 0}};
    EXPECT_EQ(RequestList(store.end() - 4, store.end()), expected);

    // The spindle keeps the tool it held.
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledTool(), tool);
    EXPECT_TRUE(CycleLogged("Running timing test(s)"));
}

// A probe whose settings were reset (a new probe not calibrated yet, or a calibration that
// failed) reads its tips' distance wrongly: the close is still timed by the tips' motion.
TEST_F(MachineTestCycles, TheTipsCloseIsTimedByTheirMotionWhateverTheProbesSettings) {
    mMachine->GetProbingSystem()->ResetProbeSettings();
    NCylinderTest test(mMachine.get());
    test.SelectTest(NCylinderTest::kProbeTips, true);
    ASSERT_NO_FATAL_FAILURE(RunToEnd(test));
    EXPECT_GE(test.GetFirstResult(NCylinderTest::kProbeTips).GetMeasured(), 650);
    EXPECT_GE(test.GetSecondResult(NCylinderTest::kProbeTips).GetMeasured(), 1000);
}

TEST_F(MachineTestCycles, DriftMeasurementRecordsBothProbesOnTheLensOncePerSecond) {
    ASSERT_EQ(Control("<Workpiece kind=\"lens\" diameter=\"100\"/>"), "<Ok/>");
    NLensDriftMeasurement drift(mMachine.get(), 60);
    const uint32_t start = GetMilliseconds();
    ASSERT_NO_FATAL_FAILURE(RunToEnd(drift));
    EXPECT_GE(GetElapsedMilliseconds(start), 60000.0) << "one sample a second";

    const std::vector<std::string> lines =
        testsupport::FileLines(TempFile(NLensDriftMeasurement::kFileName));
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(lines[0], "#,Upper,Lower");
    // At 35 mm from the centre the tips rest on plcsim's lens faces (radii 132.5 and 88.33,
    // centre thickness 4).
    const double r = 35.0;
    const double upper = 132.5 - std::sqrt(132.5 * 132.5 - r * r);
    const double lower = -4.0 + 88.33 - std::sqrt(88.33 * 88.33 - r * r);
    for (size_t t = 1; t < lines.size(); ++t) {
        SCOPED_TRACE(lines[t]);
        const std::vector<double> fields = Fields(lines[t]);
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(fields[0], static_cast<double>(t - 1));
        EXPECT_NEAR(fields[1] - fields[2], upper - lower, 0.02) << "the tips hold the lens";
    }
    EXPECT_TRUE(mMachine->GetProbingSystem()->IsProbeRaised());
    EXPECT_TRUE(mMachine->GetCollisionDetection()->IsEnabled());
}

TEST_F(MachineTestCycles, AStoppedDriftMeasurementEndsItsSamplingAndLetsTheLensGo) {
    ASSERT_EQ(Control("<Workpiece kind=\"lens\" diameter=\"100\"/>"), "<Ok/>");
    NLensDriftMeasurement drift(mMachine.get(), 600);
    drift.Start();
    ASSERT_TRUE(Eventually([this] { return CycleLogged("Time = 3,"); }, 120000));
    drift.Stop();
    ASSERT_TRUE(WaitForEnd(drift));
    EXPECT_EQ(drift.GetState(), NCycle::kFinished);
    EXPECT_FALSE(drift.IsInError()) << drift.GetMachineErrorCode();
    const size_t lines = testsupport::FileLines(TempFile(NLensDriftMeasurement::kFileName)).size();
    EXPECT_GE(lines, 5u);
    EXPECT_LT(lines, 20u) << "the sampling ended at the stop";
    EXPECT_TRUE(mMachine->GetProbingSystem()->IsProbeRaised());
    EXPECT_FALSE(mMachine->IsLocked());
}

TEST_F(MachineTestCycles, RunOutMeasurementRecordsFiveTurnsOfDeviationsFromTheFirstPosition) {
    // A lens tilted by 0.5° rises and falls by 44 × tan 0.5° on both faces as it turns.
    ASSERT_EQ(Control("<Workpiece kind=\"lens\" diameter=\"100\" tilt=\"0.5\"/>"), "<Ok/>");
    NRunOutMeasurement runOut(mMachine.get());
    // 1801 single moves, each waited for and settled: what is checked is the file they write, not
    // their time, so they pass at five times the rig's clock (the rig's time holds for whatever
    // falls behind, and a move's wait counts its polls, not the time).
    NUtils::NClock::SetSpeed(NUtils::NClock::GetSpeed() * 5.0);
    ASSERT_NO_FATAL_FAILURE(RunToEnd(runOut, 3000000));

    const std::vector<std::string> lines =
        testsupport::FileLines(TempFile(NRunOutMeasurement::kFileName));
    ASSERT_EQ(lines.size(), 1801u);
    EXPECT_EQ(lines[0], "0,0.000,0.000");
    const double amplitude = 44.0 * std::tan(0.5 * M_PI / 180.0);
    std::vector<std::vector<double>> rows;
    for (const std::string& line : lines) {
        rows.push_back(Fields(line));
        ASSERT_EQ(rows.back().size(), 3u) << line;
    }
    double lowest = 0.0;
    double highest = 0.0;
    double facesApart = 0.0;  // the largest difference between the two probes' deviations
    double turnsApart = 0.0;  // the largest difference from the same angle a turn earlier
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], static_cast<double>(i)) << lines[i];
        facesApart = std::max(facesApart, std::fabs(rows[i][1] - rows[i][2]));
        if (i >= 360) {
            turnsApart = std::max(turnsApart, std::fabs(rows[i][1] - rows[i - 360][1]));
        }
        lowest = std::min(lowest, rows[i][1]);
        highest = std::max(highest, rows[i][1]);
    }
    EXPECT_LE(facesApart, 0.01) << "both faces tilt alike";
    EXPECT_LE(turnsApart, 0.015) << "each turn repeats the last";
    EXPECT_NEAR(highest - lowest, 2.0 * amplitude, 0.01);
    EXPECT_TRUE(mMachine->GetProbingSystem()->IsProbeRaised());
}

// ---- the timing tests' logic on the fake machine's parts

class TimingTestLogic : public testsupport::FakeCycleRig {
protected:
    // Runs the cycle through its frame; it must end cleanly.
    void RunToEnd(NCycle& cycle) {
        cycle.Start();
        ASSERT_TRUE(WaitForEnd(cycle));
        EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
        EXPECT_FALSE(cycle.IsInError())
            << cycle.GetMachineErrorCode() << " " << cycle.GetCycleErrorCode();
        EXPECT_FALSE(mMachine->IsLocked());
    }
    size_t AxisMoves() const {
        size_t moves = 0;
        for (const auto& [letter, axis] : mMachine->axes) {
            moves += axis->Moves().size();
        }
        return moves;
    }
    size_t StoreCalls() const {
        size_t count = 0;
        for (const std::string& call : mMachine->calls.Calls()) {
            count += call.rfind("store.", 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(TimingTestLogic, SpindleClampTestWithoutAToolTimesOnlyTheClamp) {
    // The spindle holds no tool, and the machine knows of none.
    mMachine->spindle.toolInClamp = false;
    mMachine->spindle.SetInstalledTool(nullptr, true);
    const size_t moves = AxisMoves();
    const size_t store = StoreCalls();

    NCylinderTest test(mMachine.get());
    test.SelectTest(NCylinderTest::kSpindleClamp, true);
    ASSERT_NO_FATAL_FAILURE(RunToEnd(test));
    EXPECT_GT(test.GetFirstResult(NCylinderTest::kSpindleClamp).GetMeasured(), 0);
    EXPECT_GT(test.GetSecondResult(NCylinderTest::kSpindleClamp).GetMeasured(), 0);
    EXPECT_EQ(AxisMoves(), moves) << "no axis moved";
    EXPECT_EQ(StoreCalls(), store) << "the tool store stayed shut";
    EXPECT_EQ(mMachine->spindle.GetInstalledTool(), nullptr);
}

// A part that does not get where a timing test sends it ends the tests in error: the steps that
// depend on it are not taken and the tests after it are skipped.
struct TimingFault {
    const char* name;
    std::function<void(testsupport::FakeCycleMachine&)> fault;
    std::vector<int32_t> tests;
    int32_t number;
    // The axes that must not move and the calls that must not be made once the part failed.
    std::vector<char> unmoved;
    std::vector<std::string> notCalled;
};

void PrintTo(const TimingFault& fault, std::ostream* out) {
    *out << fault.name;
}

class TimingTestFaultLogic : public TimingTestLogic,
                             public testing::WithParamInterface<TimingFault> {};

TEST_P(TimingTestFaultLogic, EndTheTestsInErrorBeforeAnythingDependsOnThePart) {
    const TimingFault& c = GetParam();
    ASSERT_NE(mMachine->spindle.GetInstalledTool(), nullptr);
    c.fault(*mMachine);

    NCylinderTest test(mMachine.get());
    for (int32_t i : c.tests) {
        test.SelectTest(i, true);
    }
    test.Start();
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_EQ(test.GetState(), NCycle::kFinished);
    EXPECT_EQ(test.GetMachineErrorCode(), c.number);
    for (char letter : c.unmoved) {
        EXPECT_TRUE(mMachine->axes.at(letter)->Moves().empty()) << "axis " << letter;
    }
    for (const std::string& call : c.notCalled) {
        EXPECT_EQ(mMachine->calls.Count(call), 0u) << call;
    }
    for (int32_t i : c.tests) {
        EXPECT_EQ(test.GetFirstResult(i).GetMeasured(), 0) << "test " << i << " timed nothing";
        EXPECT_EQ(test.GetSecondResult(i).GetMaximum(), 0) << "test " << i << " was skipped";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, TimingTestFaultLogic,
    testing::Values(
        // The spindle never goes towards a store that did not come out, nor lets its tool go.
        TimingFault{"StoreCarriageStuck",
                    [](testsupport::FakeCycleMachine& m) { m.store.arrives = false; },
                    {NCylinderTest::kSpindleClamp, NCylinderTest::kToolStoreCarriage,
                     NCylinderTest::kToolStoreDoor, NCylinderTest::kVacuum},
                    NToolStore::kExtendTimedOut,
                    {'X', 'Y', 'Z'},
                    {"spindle.OpenClamp", "spindle.MeasureOpenClamp"}},
        // The probe is never lowered where the X axis did not take it.
        TimingFault{"XAxisStuck",
                    [](testsupport::FakeCycleMachine& m) {
                        m.axes.at('X')->waitAnswer = NMotionResult::kTimeout;
                    },
                    {NCylinderTest::kProbe, NCylinderTest::kProbeTips},
                    NAxisException::kMotionTimeout,
                    {},
                    {"probe.Lower", "probe.MeasureLower"}}),
    [](const testing::TestParamInfo<TimingFault>& fault) { return std::string(fault.param.name); });

// ---- the chuck test's logic on the fake machine's parts

class ChuckTestLogic : public testsupport::FakeCycleRig {};

TEST_F(ChuckTestLogic, CompletesAndCountsTheCycleItWasStoppedIn) {
    NChuckTest chuck(mMachine.get(), 40.7);
    EXPECT_EQ(chuck.GetCycleCount(), 0);
    chuck.Start();
    ASSERT_TRUE(Eventually([&chuck] { return chuck.GetCycleCount() >= 1; }));
    // Well inside the second cycle (raise, 2 s, lower, 2 s). The count at the stop lies between
    // the readings around it, however the threads were scheduled.
    NUtils::NClock::Sleep(1000);
    const int32_t before = chuck.GetCycleCount();
    chuck.Stop();
    const int32_t after = chuck.GetCycleCount();
    ASSERT_TRUE(WaitForEnd(chuck));
    EXPECT_GE(chuck.GetCycleCount(), before + 1) << "the cycle it was stopped in is counted";
    EXPECT_LE(chuck.GetCycleCount(), after + 1) << "and no further one";
    EXPECT_EQ(chuck.GetState(), NCycle::kFinished);
    EXPECT_FALSE(chuck.IsInError());
    // Each cycle raised and lowered the lens.
    const auto count = static_cast<size_t>(chuck.GetCycleCount());
    EXPECT_GE(mMachine->calls.Count("clamp.RaiseLens"), count);
    EXPECT_GE(mMachine->calls.Count("clamp.LowerLens"), count);
    EXPECT_TRUE(mMachine->clamp.IsLensLowered());
    EXPECT_FALSE(mMachine->door.IsClosed());
    for (const char* line : {"Getting cycle ready to start", "Closing front door",
                             "Executing Chuck Cycle Test", "Ending cycle"}) {
        EXPECT_TRUE(CycleLogged(line)) << line;
    }
}

}  // namespace

namespace {

class LoaderTestCycles : public MachineTestRig {
protected:
    void SetUp() override {
        MachineTestRig::SetUp();
        WriteHardware({{"automationInstalled", "true"}, {"loaderType", "1"}},
                      {{"barcodeDevice", "/dev/null-scanner"}});
        StartMachine();
    }
};

TEST_F(LoaderTestCycles, TimingTestsMeasureEachSelectedLoaderMovementBothWays) {
    ASSERT_NE(mMachine->GetAutomationSystem(), nullptr);
    NCylinderTest test(mMachine.get());
    for (int32_t i = NCylinderTest::kLoaderDoor; i <= NCylinderTest::kCup; ++i) {
        test.SelectTest(i, true);
    }
    ASSERT_NO_FATAL_FAILURE(RunToEnd(test));
    for (int32_t i = 0; i < NCylinderTest::kLoaderDoor; ++i) {
        EXPECT_EQ(test.GetFirstResult(i).GetMaximum(), 0) << "unselected test " << i;
        EXPECT_EQ(test.GetSecondResult(i).GetMaximum(), 0) << "unselected test " << i;
    }
    // The loader's start left the arm up: it is lowered first, so that its timed rise is a
    // movement too.
    EXPECT_GE(test.GetFirstResult(NCylinderTest::kArm).GetMeasured(), 100);
    for (int32_t i = NCylinderTest::kLoaderDoor; i <= NCylinderTest::kCup; ++i) {
        SCOPED_TRACE(i);
        const std::vector<NTimeOutData> records{test.GetFirstResult(i), test.GetSecondResult(i)};
        for (const NTimeOutData& record : records) {
            EXPECT_GT(record.GetMaximum(), 0) << "the part's window comes with the result";
            EXPECT_GT(record.GetMeasured(), 0) << "a selected movement is measured";
            EXPECT_LE(record.GetMeasured(), 20000) << "the loader waits at most 20 s";
        }
    }
    EXPECT_TRUE(mMachine->GetAutomationSystem()->GetDoor().IsClosed());
    EXPECT_TRUE(mMachine->GetAutomationSystem()->GetArm().IsArmOut());
}

}  // namespace

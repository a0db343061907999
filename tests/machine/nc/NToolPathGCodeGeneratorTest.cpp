// The G-code generator: the NC programs it writes for plans of cutting, drilling, polishing and
// tool-change phases against golden files, the phases it passes without a program, its failure
// on one phase, and its cooperative stop. Set TARVO_UPDATE_GOLDEN to write the golden files
// anew after a deliberate change.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cycles/GeneratorRig.h"
#include "src/utils/core/NClock.h"
#include "support/LogFolder.h"
#include "support/WaitFor.h"

TARVO_SUITES_WITHOUT_SIMULATOR(GeneratorFailure, GeneratorGolden, GeneratorHeldPhase,
                               GeneratorThread);

namespace {

using cyclestest::PhaseSpec;
using cyclestest::Plunge;
using cyclestest::Ring;
using Generator = NToolPathGCodeGenerator;

void CompareGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(TARVO_FIXTURES_DIR) + "/cycles/" + name + ".cnc";
    if (std::getenv("TARVO_UPDATE_GOLDEN") != nullptr) {
        testsupport::WriteFile(path, actual);
    }
    EXPECT_EQ(actual, testsupport::ReadFile(path)) << "the programs differ from " << path;
}

constexpr int32_t kRoughing = NPhaseType::kRoughing;
constexpr int32_t kFinishing = NPhaseType::kFinishing;
constexpr int32_t kDrilling = NPhaseType::kDrilling;
constexpr int32_t kToolChange = NPhaseType::kToolChange;
constexpr int32_t kPausing = NPhaseType::kPausing;
constexpr int32_t kFinishingData = NPhaseType::kFinishingData;

PhaseSpec Cut(int32_t type, double rate = 20.7) {
    return {type, 1, 1, rate, Ring(6, 34.0, 1.0)};
}
PhaseSpec Drill(const std::vector<double>& speeds, double rate = 12.0) {
    return {kDrilling, 2, 2, rate, Plunge(speeds)};
}
PhaseSpec ToolChange(int32_t place) {
    return {kToolChange, 1, place, 0.0, {}};
}

struct GoldenPlan {
    const char* name;
    std::vector<PhaseSpec> phases;
    // The tool store's first holder height (Z axis), when the plan sets it.
    double firstToolZ = 0.0;
};

void PrintTo(const GoldenPlan& plan, std::ostream* out) {
    *out << plan.name;
}

class GeneratorGolden : public cyclestest::GeneratorRig,
                        public testing::WithParamInterface<GoldenPlan> {};

// Every program of the plan, in phase order, each headed by its phase and name.
TEST_P(GeneratorGolden, WritesTheProgramsOfThePlan) {
    const GoldenPlan& plan = GetParam();
    if (plan.firstToolZ != 0.0) {
        mMachine->GetCoordinateSystem()->GetOffset("firstToolZposition")->SetValue(plan.firstToolZ);
    }
    Plan(plan.phases);
    ASSERT_TRUE(RunToEnd());
    ASSERT_FALSE(mGenerator->HasError())
        << "error " << mGenerator->GetErrorCode() << " at phase " << mGenerator->GetErrorPhase();
    std::string text;
    for (size_t i = 0; i < plan.phases.size(); ++i) {
        ASSERT_TRUE(mGenerator->HasProgram(static_cast<int32_t>(i))) << "phase " << i;
        const BnrGCodeGenerator* program = mGenerator->GetProgram(static_cast<int32_t>(i));
        EXPECT_FALSE(program->HasError());
        text += "; phase " + std::to_string(i) + " " + program->GetProgramName() + "\n" +
                ProgramText(static_cast<int32_t>(i));
    }
    // The last program is also the diagnostic copy.
    EXPECT_EQ(testsupport::ReadFile(mDir.Path() + "/temp/last.cnc"),
              ProgramText(static_cast<int32_t>(plan.phases.size()) - 1));
    CompareGolden(plan.name, text);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, GeneratorGolden,
    testing::Values(
        // Ordinary after ordinary: in and out 10 mm beyond the path's ends in X.
        GoldenPlan{"cutting_1_to_1", {Cut(kRoughing), Cut(kFinishing)}},
        // Into drilling through X 65 / Z axis 0; the first point re-states its speed.
        GoldenPlan{"cutting_1_to_2", {Cut(kRoughing), Drill({12.0, 12.0, 12.0})}},
        // Out of drilling through the change-over position at Z axis 0, then 10.
        GoldenPlan{"cutting_2_to_1", {Drill({8.0, 8.0, 8.0}), Cut(kFinishing, 5.0)}},
        GoldenPlan{"cutting_2_to_2", {Drill({8.0, 8.0}), Drill({9.0, 9.0})}},
        // Polishing starts where the finishing left the wheel: no entry moves; the wheel turns
        // at its speed and is waited for.
        GoldenPlan{"wet_polishing",
                   {Cut(kFinishing), {NPhaseType::kWetPolishing, 1, 3, 6.0, Ring(5, 34.0, 1.0)}}},
        // A speed line and M209 wherever the drill's speed changes.
        GoldenPlan{"drill_speeds", {Drill({12000.0 / 1000.0, 15.0, 15.0, 10.0, 10.0}, 12.0)}},
        // The first tool change starts at the home position, a later one at the tool store.
        GoldenPlan{"tool_change_first_and_later",
                   {ToolChange(1), Cut(kRoughing), ToolChange(2), Drill({10.0, 10.0})},
                   60.0}),
    [](const testing::TestParamInfo<GoldenPlan>& plan) { return std::string(plan.param.name); });

using GeneratorThread = cyclestest::GeneratorRig;

TEST_F(GeneratorThread, PassesPhasesWithoutMotionAndWritesNoProgramForThem) {
    PhaseSpec idle = Cut(kFinishing);
    idle.hasWork = false;
    Plan({{kPausing, 1, 1, 0.0, {}},
          {kFinishingData, 1, 1, 0.0, {}},
          idle,
          Cut(kRoughing),
          {6, 1, 1, 0.0, {}}});
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(mGenerator->HasError());
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(mGenerator->IsPhasePassed(i)) << i;
        EXPECT_EQ(mGenerator->HasProgram(i), i == 3) << "only the roughing has motion; phase " << i;
    }
    EXPECT_EQ(mGenerator->GetProgram(3)->GetProgramName(), "G000000");
    EXPECT_FALSE(mGenerator->IsPhasePassed(5));
}

// A phase held back at a pause gets its program while it is held, the program it would have got
// once published; the generator passes it only once it is published, so the cycle never runs
// it early. A failure of that program is an error of the phase from its publication on.
struct HeldCase {
    const char* what;
    PhaseSpec held;
    int32_t error;
};

void PrintTo(const HeldCase& held, std::ostream* out) {
    *out << held.what;
}

class GeneratorHeldPhase : public cyclestest::GeneratorRig,
                           public testing::WithParamInterface<HeldCase> {};

TEST_P(GeneratorHeldPhase, IsWrittenWhileHeldAndPassedOncePublished) {
    const HeldCase& c = GetParam();
    testsupport::LogFolder logs;
    const auto path = [](const PhaseSpec& s, int32_t i) {
        return std::make_shared<NPhaseToolPath>(s.points, s.tool, s.rate, false, false, s.hasWork,
                                                false, "Phase " + std::to_string(i), s.type, 0.0,
                                                s.mode, i);
    };
    mPlanner->PublishCount(3);
    mPlanner->Publish(path(Cut(kRoughing), 0));
    mPlanner->Publish(path({kPausing, 1, 1, 0.0, {}, false}, 1));
    const auto held = path(c.held, 2);
    mPlanner->Hold(held);
    mGenerator->Start();
    ASSERT_TRUE(Eventually(
        [&] {
            return mGenerator->HasProgram(2) ||
                   logs.Read(NLogCategory::Sys).find("Error Detected") != std::string::npos;
        },
        60000))
        << "the held phase's program is written while the pause awaits its answer";
    EXPECT_TRUE(mGenerator->IsPhasePassed(1));
    EXPECT_FALSE(mGenerator->IsPhasePassed(2)) << "a held phase is passed only once published";
    EXPECT_FALSE(mGenerator->HasError()) << "a held phase's failure waits for its publication";
    EXPECT_FALSE(mGenerator->IsFinished());

    mPlanner->Publish(held);
    ASSERT_TRUE(Eventually([this] { return mGenerator->IsFinished(); }, 60000));
    EXPECT_TRUE(mGenerator->IsPhasePassed(2));
    if (c.error != 0) {
        ASSERT_TRUE(mGenerator->HasError());
        EXPECT_EQ(mGenerator->GetErrorCode(), c.error);
        EXPECT_EQ(mGenerator->GetErrorPhase(), 2);
        EXPECT_FALSE(mGenerator->HasProgram(2));
        return;
    }
    ASSERT_FALSE(mGenerator->HasError());
    // The programs of the plan without the pause, in the same order and with the same names.
    std::string text;
    for (const auto& [phase, shown] : {std::pair{0, 0}, std::pair{2, 1}}) {
        ASSERT_TRUE(mGenerator->HasProgram(phase));
        text += "; phase " + std::to_string(shown) + " " +
                mGenerator->GetProgram(phase)->GetProgramName() + "\n" + ProgramText(phase);
    }
    CompareGolden("cutting_1_to_1", text);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, GeneratorHeldPhase,
    testing::Values(HeldCase{"AFinishing", Cut(kFinishing), 0},
                    HeldCase{
                        "ACutIntoTheChuck", {kFinishing, 1, 1, 20.0, Ring(6, 0.0, -5.0)}, 32000}),
    [](const testing::TestParamInfo<HeldCase>& held) { return std::string(held.param.what); });

// The order that keeps the machine from waiting: the generator takes a phase when the planning
// publishes it, not at its next look at the plan, and the cycle's wait for the generator ends
// when the generator has moved on, not at the cycle's next poll. With the program clock all but
// stopped, no look and no poll comes round again during the test; only the hand-overs move it.
TEST_F(GeneratorThread, TakesAPhaseWhenItIsPublishedAndWakesTheCycleAtOnce) {
    mPlanner->PublishCount(1);
    mGenerator->Start();
    ASSERT_TRUE(testsupport::WaitForReal([this] { return mPlanner->GetFinds() > 0; }))
        << "the generator looks for the first phase";
    // 50 program milliseconds now last about 14 hours.
    NUtils::NClock::SetSpeed(1e-6);
    std::atomic<bool> woken{false};
    std::thread cycle([this, &woken] {
        while (!mGenerator->IsPhasePassed(0)) {
            mGenerator->WaitForProgress(Generator::kPhasePollMs);
        }
        woken.store(true);
    });
    PhaseSpec idle = Cut(kFinishing);
    idle.hasWork = false;
    mPlanner->Publish(std::make_shared<NPhaseToolPath>(idle.points, idle.tool, idle.rate, false,
                                                       false, false, false, "Phase 0", idle.type,
                                                       0.0, idle.mode, 0));
    const bool passed = testsupport::WaitForReal([this] { return mGenerator->IsPhasePassed(0); });
    const bool told = testsupport::WaitForReal([&woken] { return woken.load(); });
    NUtils::NClock::SetSpeed(1.0);
    cycle.join();
    EXPECT_TRUE(passed) << "a published phase is taken at once";
    EXPECT_TRUE(told) << "the cycle hears of the generator's progress at once";
    EXPECT_TRUE(testsupport::WaitForReal([this] { return mGenerator->IsFinished(); }));
}

TEST_F(GeneratorThread, AnEmptyPlanEndsAtOnce) {
    Plan({});
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(mGenerator->HasError());
    EXPECT_FALSE(mGenerator->HasProgram(0));
}

// The failure of one phase: recorded with its number and phase, no program for it nor for any
// later phase, the earlier programs kept.
struct Failure {
    const char* what;
    int failingPhase;
    int32_t number;
    PhaseSpec phase;
};

void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.what;
}

class GeneratorFailure : public cyclestest::GeneratorRig,
                         public testing::WithParamInterface<Failure> {};

TEST_P(GeneratorFailure, IsAnErrorOfThatPhaseAndEndsTheRun) {
    const Failure& f = GetParam();
    std::vector<PhaseSpec> phases(f.failingPhase, Cut(kRoughing));
    phases.push_back(f.phase);
    phases.push_back(Cut(kFinishing));
    Plan(phases);
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(mGenerator->HasError());
    EXPECT_EQ(mGenerator->GetErrorCode(), f.number);
    EXPECT_EQ(mGenerator->GetErrorPhase(), f.failingPhase);
    EXPECT_TRUE(mGenerator->IsPhasePassed(f.failingPhase));
    EXPECT_FALSE(mGenerator->IsPhasePassed(f.failingPhase + 1));
    for (int32_t i = 0; i < f.failingPhase; ++i) {
        EXPECT_TRUE(mGenerator->HasProgram(i)) << i;
    }
    EXPECT_FALSE(mGenerator->HasProgram(f.failingPhase));
    EXPECT_FALSE(mGenerator->HasProgram(f.failingPhase + 1));
    // An abandoned program leaves no file behind for the machine to run.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mDir.Path() + "/mnt")) {
        files += entry.path().extension() == ".cnc" ? 1 : 0;
    }
    EXPECT_EQ(files, static_cast<size_t>(f.failingPhase));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, GeneratorFailure,
    testing::Values(
        Failure{"FirstPhaseOutsideTheTravel",
                0,
                BnrGCodeGenerator::kOutOfLimits,
                {kRoughing, 1, 1, 20.0, Ring(6, 1000.0, 1.0)}},
        Failure{"ThirdPhaseOutsideTheTravel",
                2,
                BnrGCodeGenerator::kOutOfLimits,
                {kFinishing, 1, 1, 20.0, Ring(6, 1000.0, 1.0)}},
        Failure{"ACutIntoTheChuck", 1, 32000, {kFinishing, 1, 1, 20.0, Ring(6, 0.0, -5.0)}},
        Failure{"APhaseWithoutPoints", 1, Generator::kNoPoints, {kFinishing, 1, 1, 20.0, {}}},
        Failure{"AnEmptyHolder", 1, Generator::kNoTool, {kFinishing, 1, 6, 20.0, Ring(6, 34, 1)}},
        Failure{"AToolChangeToAnEmptyHolder", 1, Generator::kNoTool, ToolChange(6)},
        Failure{"AProbingPhaseWithoutAWriter",
                1,
                Generator::kNoProbingWriter,
                {NPhaseType::kProbing, 1, 0, 0.0, Ring(6, 30.0, 1.0)}},
        // A tool run with the spindle standing: a speed of 0, a polishing speed under a thousand
        // rpm (the phase's rate counts in whole thousands), a drilling point of speed 0.
        Failure{"AFinishingAtSpeedZero", 1, Generator::kNoSpindleSpeed, Cut(kFinishing, 0.0)},
        Failure{"APolishingBelowAThousandRpm",
                1,
                Generator::kNoSpindleSpeed,
                {NPhaseType::kDryPolishing, 1, 3, 0.6, Ring(5, 34.0, 1.0)}},
        Failure{"ADrillingPointAtSpeedZero", 1, Generator::kNoSpindleSpeed,
                Drill({12.0, 0.0, 12.0})}),
    [](const testing::TestParamInfo<Failure>& failure) { return std::string(failure.param.what); });

// A tilted path is entered and left 10 mm out along the machine's X axis, at the height, tilt and
// C of its ends, and is entered clear of the machine from the pre-edging position. (Backed off
// along the tilted lens plane, the spindle would drop by sin(B) of the clearance towards the
// swivelling assembly, into it at the larger tilts the settings allow.)
TEST_F(GeneratorThread, ATiltedPathIsEnteredAndLeftAlongTheXAxisAtTheHeightOfItsEnds) {
    // Tilted by 19 degrees a few millimetres clear of the lens assembly, entered from the tool
    // change's untilted pre-edging position, as in a job.
    std::vector<NToolPathPoint> points = Ring(6, 34.0, 5.5);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].SetB(19.0 * M_PI / 180.0);
        points[i].ComputeSegment(i > 0 ? &points[i - 1] : nullptr, 1.0, true);
    }
    Plan({ToolChange(1), {kFinishing, 1, 1, 20.7, points}});
    ASSERT_TRUE(RunToEnd());
    ASSERT_FALSE(mGenerator->HasError())
        << mGenerator->GetErrorCode() << mLog.Read(NLogCategory::Sys);
    std::vector<std::string> lines;
    std::istringstream text(ProgramText(1));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    const auto at = [&lines](const char* code) {
        return static_cast<size_t>(std::find(lines.begin(), lines.end(), code) - lines.begin());
    };
    const size_t inverseOn = at("G93");
    const size_t inverseOff = at("G94");
    ASSERT_LT(inverseOff + 2, lines.size());
    ASSERT_GT(inverseOn, 0U);
    const auto word = [](const std::string& line, char axis) {
        const size_t from = line.find(std::string(" ") + axis);
        return from == std::string::npos ? NAN : std::stod(line.substr(from + 2));
    };
    // Entry before the first point, the retract after the last.
    for (const auto& [off, on] : {std::pair{lines[inverseOn - 1], lines[inverseOn + 1]},
                                  std::pair{lines[inverseOff + 2], lines[inverseOff - 1]}}) {
        SCOPED_TRACE(off + " / " + on);
        EXPECT_NEAR(word(off, 'X'), word(on, 'X') + 10.0, 1e-6);
        for (const char axis : {'Y', 'Z', 'A', 'C'}) {
            EXPECT_NEAR(word(off, axis), word(on, axis), 1e-6) << axis;
        }
    }
}

// The refusal of a standing spindle names the phase and the material's value in the cycle log;
// the operator is told with the catalogue's message of a program that cannot be made (40124).
TEST_F(GeneratorThread, AStandingSpindleIsRefusedNamingThePhaseAndTheSpeed) {
    Plan({Cut(kRoughing), {NPhaseType::kDryPolishing, 1, 3, 0.0, Ring(5, 34.0, 1.0)}});
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(mGenerator->HasError());
    EXPECT_EQ(mGenerator->GetErrorCode(), 40124);
    EXPECT_NE(mLog.Read(NLogCategory::Cycle)
                  .find("Dry polishing (phase 1, tool 3): the material's spindle speed for the "
                        "tool is 0 rpm; the program is refused"),
              std::string::npos)
        << mLog.Read(NLogCategory::Cycle);
}

TEST_F(GeneratorThread, AFileThatCannotBeWrittenIsAnErrorOfItsPhase) {
    // The NC folder is a plain file: no program can be created in it.
    std::ofstream(mDir.Path() + "/blocked") << "x";
    NMachineFolders::SetNcFolder(mDir.Path() + "/blocked/");
    Plan({Cut(kRoughing), Cut(kFinishing)});
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(mGenerator->HasError());
    EXPECT_EQ(mGenerator->GetErrorCode(), Generator::kProgramNotWritten);
    EXPECT_EQ(mGenerator->GetErrorPhase(), 0);
    // The failed program is still held, so a caller that finds it sees its failure.
    ASSERT_TRUE(mGenerator->HasProgram(0));
    EXPECT_TRUE(mGenerator->GetProgram(0)->HasError());
    EXPECT_FALSE(mGenerator->HasProgram(1));
}

TEST_F(GeneratorThread, AFailedPlanningEndsTheRunWithoutAnErrorOfItsOwn) {
    mPlanner->PublishCount(3);
    mPlanner->Publish(std::make_shared<NPhaseToolPath>(
        Ring(6, 34.0, 1.0), 1, 20.0, false, false, true, false, "Roughing", kRoughing, 0.0, 1, 0));
    mGenerator->Start();
    ASSERT_TRUE(Eventually([this] { return mGenerator->HasProgram(0); }, 60000));
    EXPECT_FALSE(mGenerator->IsFinished());
    mPlanner->Fail(7000);
    ASSERT_TRUE(Eventually([this] { return mGenerator->IsFinished(); }, 60000));
    EXPECT_FALSE(mGenerator->HasError());
    EXPECT_FALSE(mGenerator->IsPhasePassed(1));
}

// Waiting for the plan, then waiting for a phase of a known plan. Whether the thread has begun
// to wait for the plan cannot be seen, so that case may also end before the run began.
TEST_F(GeneratorThread, StopsWhileWaitingAndIsJoined) {
    for (const bool planKnown : {false, true}) {
        SCOPED_TRACE(planKnown ? "waiting for a phase" : "waiting for the plan");
        mGenerator =
            std::make_unique<NToolPathGCodeGenerator>(mMachine.get(), mToolPath.get(), 0.0);
        if (planKnown) {
            mPlanner->PublishCount(2);
        }
        const int64_t finds = mPlanner->GetFinds();
        mGenerator->Start();
        if (planKnown) {
            ASSERT_TRUE(Eventually([&] { return mPlanner->GetFinds() > finds; }, 60000));
        } else {
            Eventually([] { return false; }, 200);
        }
        mGenerator->Stop();
        EXPECT_FALSE(mGenerator->IsRunning());
        if (planKnown) {
            EXPECT_TRUE(mGenerator->IsFinished()) << "the run left its loop";
        }
        EXPECT_FALSE(mGenerator->IsPhasePassed(0));
        EXPECT_FALSE(mGenerator->HasError());
    }
}

TEST_F(GeneratorThread, AStopRequestedBeforeTheRunEndsItWithoutRunning) {
    Plan({Cut(kRoughing)});
    mGenerator->Stop();
    EXPECT_FALSE(mGenerator->IsFinished());
    EXPECT_FALSE(mGenerator->HasProgram(0));
}

// A long phase is being written when the stop comes: the writer sees it at its next point, the
// half-written program is dropped with its file and the thread is joined.
TEST_F(GeneratorThread, AStopDuringWritingAbandonsTheProgramAndJoins) {
    // Large steps, so that every point move is checked against the collision model.
    std::vector<NToolPathPoint> points = Ring(50000, 34.0, 1.0);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].SetZ(1.0 + 2.0 * static_cast<double>(i % 2));
    }
    Plan({{kRoughing, 1, 1, 20.0, points}});
    mGenerator->Start();
    const std::string file = mDir.Path() + "/mnt/G000000.cnc";
    ASSERT_TRUE(Eventually([&file] { return std::filesystem::exists(file); }, 60000));
    mGenerator->Stop();
    EXPECT_FALSE(mGenerator->IsRunning());
    ASSERT_FALSE(mGenerator->HasProgram(0)) << "the stop came after the whole program was written";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(mGenerator->HasError());
    EXPECT_FALSE(mGenerator->IsPhasePassed(1));
}

}  // namespace

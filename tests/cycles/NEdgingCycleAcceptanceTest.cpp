// A two-eye job edged on plcsim through the real planning, on the shipped data folder (the
// reference machine's settings and tools, plcsim started with its configuration beside them):
// per eye initial probing, contour probing, roughing, finishing, polishing as the shipped
// material asks, a front safety bevel and a drilled hole, with the tool changes between them;
// plcsim holds a lens of its own for each eye. The curves and thickness the probing measured
// match plcsim's lens, and every probed point lies on its faces. The programs plcsim ran are kept
// as test output, one folder per eye, and checked as a machine would run them. And a lens that
// falls off in the contour probing: nothing is cut after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cycles/EdgingRig.h"
#include "phases/PhaseKindJobs.h"
#include "phases/PlanFixture.h"
#include "platform/plcsim/NcProgram.h"
#include "platform/plcsim/PlcConfig.h"
#include "src/cycles/NEdgingCycle.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/phases/NToolPathThread.h"
#include "src/utils/core/NUnset.h"

namespace {

using testsupport::EdgingObserver;
using testsupport::Sag;
using testsupport::SaveProgramsRun;

// The material of the job.
constexpr const char* kMaterial = "CR-39";
// The holder of the polish wheel in the reference machine's tool store.
constexpr int32_t kPolishHolder = 2;
constexpr const char* kCuts = "M209";
constexpr const char* kProbes = "M210";

// Curves in diopters at the index 1.53: 530 / radius in mm.
constexpr double kCurveFactor = 530.0;
constexpr double kCurveTolerance = 0.05;
constexpr double kThicknessTolerance = 0.02;
constexpr double kFaceTolerance = 0.01;
// Real time; the whole job takes a fraction of it.
constexpr uint32_t kCycleEndMs = 3000000;

// The real planning, keeping every set of probe data the cycle hands it (on the cycle's thread).
class RecordingPlanning : public NToolPathThread {
public:
    void SetProbeData(const std::vector<NProbePathPoint>* front,
                      const std::vector<NProbePathPoint>* back, bool noLens, bool lensTooThin,
                      bool probeFellOff, double probeOffset) override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (front != nullptr) {
                mFront.insert(mFront.end(), front->begin(), front->end());
            }
            if (back != nullptr) {
                mBack.insert(mBack.end(), back->begin(), back->end());
            }
            ++mHandOvers;
        }
        NToolPathThread::SetProbeData(front, back, noLens, lensTooThin, probeFellOff, probeOffset);
    }

    std::vector<NProbePathPoint> Front() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mFront;
    }
    std::vector<NProbePathPoint> Back() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mBack;
    }
    int HandOvers() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mHandOvers;
    }

private:
    // guards mFront, mBack and mHandOvers
    mutable std::mutex mLock;
    std::vector<NProbePathPoint> mFront;
    std::vector<NProbePathPoint> mBack;
    int mHandOvers = 0;
};

// What a machine finds running a program: a block outside the axes' travel (the B axis limited
// as the connection sets it), a block turning C by more than half a turn (C is a modulo axis
// that turns the shortest way to each angle), a feed beyond the rate of the axes it drives. A
// rapid (G00) runs each axis at its rapid rate; a feed per minute (G94) is the speed of the
// linear axes' path, or of the rotary axes' travel in a block that moves no linear axis, and
// must not exceed the rapid rate of any axis it drives. An inverse-time block (G93) names its
// duration, not a feed: the machine stretches it to its axes' rates, so it is not a fault; the
// highest rate such a block asks of each axis is reported.
struct ProgramCheck {
    std::vector<std::string> faults;
    double widestTurn = 0.0;
    std::array<double, plcsim::kNcAxes> inverseTimeRates{};
};

void CheckProgram(const std::filesystem::path& file, const plcsim::PlcConfig& machine,
                  ProgramCheck& check) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    plcsim::NcProgram program;
    plcsim::NcParseError error;
    const std::string name = file.filename().string();
    if (!plcsim::ParseNcProgram(text.str(), program, error)) {
        check.faults.push_back(name + " line " + std::to_string(error.line) + ": " + error.text);
        return;
    }
    std::array<plcsim::AxisLimits, plcsim::kNcAxes> travel = machine.limits;
    travel[3].enabled = true;
    const char* const letters[] = {"X", "Y", "Z", "B", "C"};
    std::array<std::optional<double>, plcsim::kNcAxes> at{};
    std::array<double, plcsim::kNcAxes> offsets{};
    int motion = -1;
    int feedMode = 94;
    double feed = 0.0;
    for (const plcsim::NcBlock& block : program.blocks) {
        if (block.kind != plcsim::NcBlock::Kind::kWords) {
            continue;
        }
        const std::string where = name + " line " + std::to_string(block.line) + ": ";
        if (block.feedMode > 0) {
            feedMode = block.feedMode;
        }
        if (block.feed) {
            feed = *block.feed;
        }
        if (block.motion >= 0) {
            motion = block.motion;
        }
        if (block.setOffsets) {
            for (int i = 0; i < plcsim::kNcAxes; ++i) {
                if ((block.axisMask & (1U << i)) != 0) {
                    offsets[static_cast<size_t>(i)] = block.axes[static_cast<size_t>(i)];
                }
            }
            continue;
        }
        if (block.axisMask == 0) {
            continue;
        }
        std::array<double, plcsim::kNcAxes> step{};
        for (size_t i = 0; i < plcsim::kNcAxes; ++i) {
            if ((block.axisMask & (1U << i)) == 0) {
                continue;
            }
            double target = block.axes[i] + offsets[i];
            if (i == 4 && at[i]) {
                double turn = std::remainder(target - *at[i], 360.0);
                turn = turn <= -180.0 ? turn + 360.0 : turn;
                target = *at[i] + turn;
                check.widestTurn = std::max(check.widestTurn, std::fabs(turn));
                if (std::fabs(turn) > 180.0) {
                    check.faults.push_back(where + "C turns " + std::to_string(turn));
                }
            }
            const plcsim::AxisLimits& limits = travel[i];
            if (limits.enabled && (target < limits.min - 1e-9 || target > limits.max + 1e-9)) {
                check.faults.push_back(where + letters[i] + " " + std::to_string(target) +
                                       " outside its travel");
            }
            step[i] = at[i] ? target - *at[i] : 0.0;
            at[i] = target;
        }
        if (motion != 1) {
            continue;
        }
        if (feedMode == 93) {
            const double seconds = feed > 0 ? 60.0 / feed : 0.0;
            for (size_t i = 0; i < plcsim::kNcAxes && seconds > 0; ++i) {
                check.inverseTimeRates[i] =
                    std::max(check.inverseTimeRates[i], std::fabs(step[i]) / seconds);
            }
            continue;
        }
        // The feed drives the linear axes, or the rotary ones in a block that moves none of them.
        const bool linear = (block.axisMask & 7U) != 0;
        for (size_t i = linear ? 0 : 3; i < (linear ? 3U : plcsim::kNcAxes); ++i) {
            if ((block.axisMask & (1U << i)) == 0 || std::fabs(step[i]) < 1e-9) {
                continue;
            }
            // The written feed carries three decimals.
            const double rate = machine.rapidRates[i];
            if (feed / 60.0 > rate * 1.001 + 1e-6) {
                check.faults.push_back(where + letters[i] + " driven at " +
                                       std::to_string(feed / 60.0) + "/s, faster than " +
                                       std::to_string(rate) + "/s");
            }
        }
    }
}

// One eye: its code and plcsim's lens for it.
struct Eye {
    char code;
    double frontRadius;
    double backRadius;
    double thickness;
};

class EdgingCycleAcceptance : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        // The shipped files, copied into the data folder as the start-up does; plcsim is the
        // reference machine's. Nothing else is set: only the lens changes.
        ASSERT_EQ(UseShippedMachine().size(), 4U) << "machine, tools, materials, plcsim";
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        // Polishing as the shipped material asks.
        const NListOfMaterials* materials = mMachine->GetToolStore()->GetTools()->GetMaterials();
        ASSERT_NE(materials, nullptr);
        for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i) {
            const NMaterial* material = materials->GetMaterialAt(i);
            if (material->mName.GetValue() == kMaterial) {
                mPolish = material->mPolish.GetValue();
                mPolishMethod = material->mPolishMethod.GetValue();
            }
        }
        ASSERT_EQ(mPolish, 1) << kMaterial << " polishes";
        ASSERT_GE(mPolishMethod, 0);
        ASSERT_LE(mPolishMethod, 2);
    }

    // The job of one eye: front curve and thickness unknown (measured by the initial probing),
    // polishing by the material's method with the wheel of the reference machine, a front safety
    // bevel and a hole.
    void PrepareJob(phasetest::PlanJob& job, char eye) const {
        job.cycle.mActiveEyeCode = eye;
        job.cycle.SetProbeFirst(0);
        job.cycle.SetPatternMaterial(false);
        NLens& lens = *job.eye->GetFinishedLens();
        lens.GetFrontCurve()->SetBaseCurve(NUtils::kUnsetReal);
        lens.SetCenterThicknessOr(NUtils::kUnsetReal, NUtils::kUnsetReal);
        job.eye->SetPolishingTool(mPolish == 1 ? kPolishHolder : 0);
        job.eye->SetPolishingMethod(mPolishMethod);
        phasetest::FrontSafetyBevel(job);
        job.eye->SetDrillingTool(4);
        phasetest::AddFeature(lens, NDrillFeature::kHole, 18.0, 5.0, 18.0, 5.0, 1.0);
    }

    // The polishing phases the material's method gives.
    std::vector<std::string> PolishingPhases() const {
        std::vector<std::string> phases;
        if (mPolishMethod == 0 || mPolishMethod == 2) {
            phases.emplace_back("Dry polishing");
        }
        if (mPolishMethod == 1 || mPolishMethod == 2) {
            phases.emplace_back("Wet polishing");
        }
        return phases;
    }

    int32_t mPolish = 0;
    int32_t mPolishMethod = -1;

    // plcsim's lens for the eye.
    void PutLens(const Eye& eye) {
        char request[200];
        std::snprintf(request, sizeof request,
                      "<Workpiece kind=\"lens\" front-radius=\"%.2f\" back-radius=\"%.2f\" "
                      "ct=\"%.2f\" diameter=\"70\"/>",
                      eye.frontRadius, eye.backRadius, eye.thickness);
        ASSERT_EQ(Control(request).find("Error"), std::string::npos);
    }

    // One eye's job run to the end of its cycle; every question and pause is answered.
    struct EyeRun {
        phasetest::PlanJob job;
        RecordingPlanning* planning = nullptr;
        std::unique_ptr<NEdgingCycle> cycle;
    };
    void Make(EyeRun& run, char eye) {
        PrepareJob(run.job, eye);
        auto planning = std::make_unique<RecordingPlanning>();
        run.planning = planning.get();
        run.cycle = std::make_unique<NEdgingCycle>(mMachine.get(), run.job.eye.get(),
                                                   &run.job.cycle, 0, std::move(planning));
    }
    void Run(EyeRun& run, char eye) {
        Make(run, eye);
        EdgingObserver observer(*run.cycle, true);
        run.cycle->Attach(&observer);
        run.cycle->Start();
        const bool ended = run.cycle->WaitForEnd(kCycleEndMs);
        run.cycle->Detach(&observer);
        ASSERT_TRUE(ended);
    }

    // Whether the program holds the code: a cutting program waits for its spindle's speed
    // (M209), a probing program closes the probe tips (M210).
    static bool Holds(const std::string& program, const char* code) {
        std::ifstream in(NMachineFolders::GetNcFolder() + program + ".cnc");
        std::string line;
        while (std::getline(in, line)) {
            if (line.find(code) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(EdgingCycleAcceptance, EdgesBothEyesAndMeasuresEachLens) {
    const Eye eyes[] = {
        {'R', 132.5, 176.67, 4.0},  // 4 D front, 3 D back
        {'L', 88.33, 132.5, 5.0},   // 6 D front, 4 D back
    };
    std::vector<std::string> executed = {
        "Initial probing",      "Probing", "Roughing", "Finishing", "Drilling", "Tool change",
        "Front safety beveling"};
    for (const std::string& polishing : PolishingPhases()) {
        executed.push_back(polishing);
    }
    size_t selections = 0;
    for (const Eye& eye : eyes) {
        SCOPED_TRACE(std::string("eye ") + eye.code);
        PutLens(eye);
        const size_t from = CycleLog().size();
        EyeRun run;
        Run(run, eye.code);
        ASSERT_FALSE(HasFatalFailure());
        const std::string kept = std::string("EdgingCycleAcceptance/") + eye.code;
        selections = SaveProgramsRun(*mPlc, kept, selections);

        // The programs plcsim ran, checked as a machine would run them: the reference machine.
        plcsim::PlcConfig machine;
        std::string unreadable;
        ASSERT_TRUE(machine.Load("setup/plcsim.conf", unreadable)) << unreadable;
        size_t programs = 0;
        ProgramCheck check;
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(TARVO_TEST_OUTPUT_DIR) / kept)) {
            ++programs;
            CheckProgram(entry.path(), machine, check);
        }
        for (const std::string& fault : check.faults) {
            ADD_FAILURE() << fault;
        }
        EXPECT_GT(programs, 8U) << "probing, cutting, polishing, beveling, drilling programs";
        const std::array<double, plcsim::kNcAxes>& asked = check.inverseTimeRates;
        std::printf(
            "eye %c: %zu programs checked, widest C turn of a block %.3f degrees; inverse-time "
            "blocks ask up to X %.1f, Y %.1f, Z %.1f mm/s, B %.1f, C %.1f degrees/s\n",
            eye.code, programs, check.widestTurn, asked[0], asked[1], asked[2], asked[3], asked[4]);

        // The run: no error, every kind of phase executed.
        const NEdgingCycle& cycle = *run.cycle;
        EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
        EXPECT_EQ(cycle.GetMachineErrorCode(), 0);
        EXPECT_EQ(cycle.GetCycleErrorCode(), 0);
        EXPECT_EQ(cycle.GetToolPathErrorCode(), 0);
        const std::string log = CycleLog().substr(from);
        for (const std::string& phase : executed) {
            EXPECT_NE(log.find("Executing " + phase + "\n"), std::string::npos) << phase;
        }

        // The measured lens.
        const NLens& lens = *run.job.eye->GetFinishedLens();
        EXPECT_NEAR(lens.GetFrontCurve()->GetBaseCurve(), kCurveFactor / eye.frontRadius,
                    kCurveTolerance);
        EXPECT_NEAR(lens.GetCenterThickness(), eye.thickness, kThicknessTolerance);

        // The probed points: the front through the lower probe, the back through the upper.
        EXPECT_GE(run.planning->HandOvers(), 2) << "initial and contour probing";
        const std::vector<NProbePathPoint> front = run.planning->Front();
        const std::vector<NProbePathPoint> back = run.planning->Back();
        ASSERT_GT(front.size(), 36U);
        ASSERT_EQ(front.size(), back.size());
        for (size_t i = 0; i < front.size(); ++i) {
            const double r = std::hypot(front[i].GetX(), front[i].GetY());
            ASSERT_NEAR(front[i].GetProbeValue(), -eye.thickness + Sag(eye.frontRadius, r),
                        kFaceTolerance)
                << "point " << i << " at r " << r;
            ASSERT_NEAR(back[i].GetProbeValue(), Sag(eye.backRadius, r), kFaceTolerance)
                << "point " << i << " at r " << r;
        }
    }
}

// Answers the cycle's questions and pauses, except the question the probing's failure puts: that
// one it only notes, leaving the answer to the test (the operator).
class OperatorAtProbingFailure : public testsupport::HintRecorder {
public:
    explicit OperatorAtProbingFailure(NEdgingCycle& cycle) : mCycle(cycle) {}
    void Update(NObservable* source, NHint hint) override {
        HintRecorder::Update(source, hint);
        if (hint == NEdgingCycle::kQuestionEvent && mCycle.GetCurrentPhaseKind() == kFailure) {
            asked.store(true);
        } else if (hint >= NEdgingCycle::kQuestionEvent && hint <= NEdgingCycle::kLoopDoneEvent) {
            mCycle.Resume();
        }
    }

    // The planning's question after a re-probe that failed as well ("Reprobe failure.").
    static constexpr int32_t kFailure = 13;
    std::atomic<bool> asked{false};

private:
    NEdgingCycle& mCycle;
};

// The lens falls out from under the probe in the contour probing (after the roughing), and again
// in the re-probe 2 mm inside: the planning takes nothing from either and asks the operator
// before the next phase; the operator cancels and nothing more is cut.
TEST_F(EdgingCycleAcceptance, ALensThatFellOffInContourProbingIsNotCut) {
    PutLens({'R', 132.5, 176.67, 4.0});
    // The initial probing records 4 rows, the contour probing a row per point of its turn.
    ASSERT_EQ(Control("<Fault kind=\"fell-off\" after-rows=\"10\"/>"), "<Ok/>");
    EyeRun run;
    Make(run, 'R');
    OperatorAtProbingFailure observer(*run.cycle);
    run.cycle->Attach(&observer);
    run.cycle->Start();
    const bool asked = Eventually([&observer] { return observer.asked.load(); }, kCycleEndMs);
    run.cycle->Stop();
    const bool ended = run.cycle->WaitForEnd(kCycleEndMs);
    run.cycle->Detach(&observer);
    ASSERT_TRUE(ended);
    const std::vector<std::string> programs = SelectedPrograms(*mPlc);
    SaveProgramsRun(*mPlc, "EdgingCycleAcceptance/fell-off");

    EXPECT_TRUE(asked) << "the question after the failed probing";
    EXPECT_TRUE(CycleLogged("Probe Fell Off!"));
    EXPECT_NE(mLog.Read(NLogCategory::Tpl).find("Reprobe failure."), std::string::npos);
    EXPECT_EQ(run.cycle->GetState(), NCycle::kFinished);
    EXPECT_EQ(run.cycle->GetMachineErrorCode(), 0);
    EXPECT_EQ(run.cycle->GetCycleErrorCode(), 0);
    EXPECT_FALSE(CycleLogged("Executing Finishing"));
    // The lens keeps what the initial probing measured.
    const NLens& lens = *run.job.eye->GetFinishedLens();
    EXPECT_NEAR(lens.GetFrontCurve()->GetBaseCurve(), kCurveFactor / 132.5, kCurveTolerance);
    EXPECT_NEAR(lens.GetCenterThickness(), 4.0, kThicknessTolerance);
    // The roughing cut, then the contour probing; no cutting program after it.
    size_t at = 0;
    while (at < programs.size() && !Holds(programs[at], kCuts)) {
        ++at;
    }
    ASSERT_LT(at, programs.size()) << "the roughing";
    while (at < programs.size() && !Holds(programs[at], kProbes)) {
        ++at;
    }
    ASSERT_LT(at, programs.size()) << "the contour probing";
    for (++at; at < programs.size(); ++at) {
        EXPECT_FALSE(Holds(programs[at], kCuts)) << programs[at];
    }
}

}  // namespace

// A two-eye job edged on plcsim through the real planning: per eye initial probing, contour
// probing, roughing, finishing, a front safety bevel and a drilled hole, with the tool changes
// between them; plcsim holds a lens of its own for each eye. The curves and thickness the probing
// measured match plcsim's lens, and every probed point lies on its faces. The programs plcsim ran
// are kept as test output, one folder per eye. And a lens that falls off in the contour probing:
// nothing is cut after it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cycles/EdgingRig.h"
#include "phases/PhaseKindJobs.h"
#include "phases/PlanFixture.h"
#include "src/cycles/NEdgingCycle.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/phases/NToolPathThread.h"
#include "src/utils/core/NUnset.h"

namespace {

using testsupport::EdgingObserver;
using testsupport::Sag;
using testsupport::SaveProgramsRun;

// The collision model's geometry is drawn for raised probes 69.47 mm over the chuck reference
// ("chuckZoffset" 106 less "probeZoffset"). The default probe offset (2.68) puts the raised
// probes 33.85 mm lower than that, onto the closed clamp's pad and column, and the model then
// refuses the tool changer's approach, the tilted finishing entry and high holder positions. The
// job runs with the probe offset the geometry expects (106 - 36.53), plcsim's true probe height
// set to match (so the probing still measures true heights), and the first holder's Z at 60
// ("firstToolZposition"), where the closed clamp tilted for a later tool change stays clear of
// the probes.
constexpr double kProbeZOffset = 36.53;
constexpr double kFirstToolZ = 60.0;
constexpr double kDrillLength = 65.0;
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
        mBeforeBuild.push_back("<Geometry z0=\"" + std::to_string(kProbeZOffset) + "\"/>");
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
        coordinates->GetOffset("probeZoffset")->SetValue(kProbeZOffset);
        coordinates->GetOffset("firstToolZposition")->SetValue(kFirstToolZ);
        // The job's holders: cutter 1, polish wheel with its safety bevel 2, drill-mill 4.
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        tools->GetTool(14)->mPosition.SetValue(1);
        tools->GetTool(8)->mPosition.SetValue(2);
        tools->GetTool(4)->mPosition.SetValue(4);
        // A drill of the catalogue's 60 mm brings the spindle nose onto the clamp column while it
        // drills near the edge; the job's drill-mill is a longer one, in plcsim's holder as well.
        tools->GetTool(4)->mLength.SetValue(kDrillLength);
        ASSERT_EQ(Control("<Tool holder=\"4\" length=\"" + std::to_string(kDrillLength) + "\"/>"),
                  "<Ok/>");
    }

    // The job of one eye: front curve and thickness unknown (measured by the initial probing),
    // no polishing, a front safety bevel and a hole.
    static void PrepareJob(phasetest::PlanJob& job, char eye) {
        job.cycle.mActiveEyeCode = eye;
        job.cycle.SetProbeFirst(0);
        job.cycle.SetPatternMaterial(false);
        NLens& lens = *job.eye->GetFinishedLens();
        lens.GetFrontCurve()->SetBaseCurve(NUtils::kUnsetReal);
        lens.SetCenterThicknessOr(NUtils::kUnsetReal, NUtils::kUnsetReal);
        job.eye->SetPolishingTool(0);
        phasetest::FrontSafetyBevel(job);
        job.eye->SetDrillingTool(4);
        phasetest::AddFeature(lens, NDrillFeature::kHole, 18.0, 5.0, 18.0, 5.0, 1.0);
    }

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
    const char* const executed[] = {
        "Initial probing",      "Probing", "Roughing", "Finishing", "Drilling", "Tool change",
        "Front safety beveling"};
    size_t selections = 0;
    for (const Eye& eye : eyes) {
        SCOPED_TRACE(std::string("eye ") + eye.code);
        PutLens(eye);
        const size_t from = CycleLog().size();
        EyeRun run;
        Run(run, eye.code);
        ASSERT_FALSE(HasFatalFailure());
        selections =
            SaveProgramsRun(*mPlc, std::string("EdgingCycleAcceptance/") + eye.code, selections);

        // The run: no error, every kind of phase executed.
        const NEdgingCycle& cycle = *run.cycle;
        EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
        EXPECT_EQ(cycle.GetMachineErrorCode(), 0);
        EXPECT_EQ(cycle.GetCycleErrorCode(), 0);
        EXPECT_EQ(cycle.GetToolPathErrorCode(), 0);
        const std::string log = CycleLog().substr(from);
        for (const char* phase : executed) {
            EXPECT_NE(log.find(std::string("Executing ") + phase + "\n"), std::string::npos)
                << phase;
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

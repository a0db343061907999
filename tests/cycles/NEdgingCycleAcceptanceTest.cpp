// A two-eye job edged on plcsim through the real planning: per eye initial probing, contour
// probing, roughing, finishing, a front safety bevel and a drilled hole, with the tool changes
// between them; plcsim holds a lens of its own for each eye. The curves and thickness the probing
// measured match plcsim's lens, and every probed point lies on its faces. The programs plcsim ran
// are kept as test output, one folder per eye.

#include <gtest/gtest.h>

#include <cmath>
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
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/phases/NToolPathThread.h"
#include "src/utils/core/NUnset.h"

namespace {

using testsupport::EdgingObserver;
using testsupport::SaveProgramsRun;

// The raised probes' height over the chuck that the collision model's geometry is drawn for
// ("chuckZoffset" 106 less "probeZoffset"). With the default probe offset (2.68) the raised probes
// stand 33.85 mm lower than that geometry expects, onto the closed clamp's pad and column, and
// the model refuses the tool changer's approach, the tilted finishing entry and high holder
// positions. The job is run with the probe offset the model expects, plcsim's true probe height
// set to match (so the probing still measures true heights), and the first holder's Z at 60
// ("firstToolZposition"), where the closed clamp tilted for a later tool change stays clear of
// the probes.
constexpr double kProbeZOffset = 36.53;
constexpr double kFirstToolZ = 60.0;
constexpr double kDrillLength = 65.0;

// Refractive index of the lens material the curves are given for: diopters = 530 / radius.
constexpr double kCurveFactor = 530.0;
constexpr double kCurveTolerance = 0.05;
constexpr double kThicknessTolerance = 0.02;
constexpr double kFaceTolerance = 0.01;
// Real time; the whole job takes a fraction of it.
constexpr uint32_t kCycleEndMs = 3000000;

double Sag(double radius, double r) {
    return radius - std::sqrt(radius * radius - r * r);
}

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
        char lensRequest[200];
        std::snprintf(lensRequest, sizeof lensRequest,
                      "<Workpiece kind=\"lens\" front-radius=\"%.2f\" back-radius=\"%.2f\" "
                      "ct=\"%.2f\" diameter=\"70\"/>",
                      eye.frontRadius, eye.backRadius, eye.thickness);
        ASSERT_EQ(Control(lensRequest).find("Error"), std::string::npos);
        const size_t from = CycleLog().size();

        phasetest::PlanJob job;
        PrepareJob(job, eye.code);
        auto planning = std::make_unique<RecordingPlanning>();
        RecordingPlanning* recorded = planning.get();
        NEdgingCycle cycle(mMachine.get(), job.eye.get(), &job.cycle, 0, std::move(planning));
        EdgingObserver observer(cycle, true);
        cycle.Attach(&observer);
        cycle.Start();
        ASSERT_TRUE(cycle.WaitForEnd(kCycleEndMs));
        cycle.Detach(&observer);
        selections =
            SaveProgramsRun(*mPlc, std::string("EdgingCycleAcceptance/") + eye.code, selections);

        // The run: no error, every kind of phase executed.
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
        const NLens& lens = *job.eye->GetFinishedLens();
        EXPECT_NEAR(lens.GetFrontCurve()->GetBaseCurve(), kCurveFactor / eye.frontRadius,
                    kCurveTolerance);
        EXPECT_NEAR(lens.GetCenterThickness(), eye.thickness, kThicknessTolerance);

        // The probed points: the front through the lower probe, the back through the upper.
        EXPECT_GE(recorded->HandOvers(), 2) << "initial and contour probing";
        const std::vector<NProbePathPoint> front = recorded->Front();
        const std::vector<NProbePathPoint> back = recorded->Back();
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

}  // namespace

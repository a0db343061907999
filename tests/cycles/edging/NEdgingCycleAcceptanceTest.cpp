// A two-eye job edged on plcsim through the real planning, on the shipped data folder (the
// reference machine's settings and tools, plcsim started with its configuration beside them, the
// program's settings as shipped) and the demo jobs' material from the
// shipped catalogue, its cycle input filled as the job screen fills it: per eye initial probing,
// contour probing, roughing, finishing, polishing as the material asks, a front safety bevel and a
// drilled hole, with the tool changes between them; the test changes only the time scale and the
// lens plcsim holds for each eye. The curves and thickness the probing measured match plcsim's
// lens, and every probed point lies on its faces. The programs plcsim ran are kept as test output,
// one folder per eye, and checked block by block as a machine would run them. And a lens that falls
// off in the contour probing: nothing is cut after it.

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
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UI/Settings/Setup.h"
#include "cycles/EdgingRig.h"
#include "phases/PhaseKindJobs.h"
#include "phases/PlanFixture.h"
#include "platform/plcsim/NcProgram.h"
#include "platform/plcsim/PlcConfig.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMotionCheck.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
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

// The material of the demo jobs (0101 and 0102 name it by its host code).
constexpr const char* kMaterial = "CR-39";
constexpr int32_t kMaterialHostCode = 11;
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

// C is a modulo axis in the machine's contract: a C word turns the shortest way to its angle,
// half a turn forward. The writers rely on it: a tool path written modulo 360 steps across 0 by
// 359.x degrees as written, and the probing positions step by 202.5 written the long way. The
// check counts the turn each written step makes against half a turn: with C as a modulo axis no
// turn exceeds it, and a tool path must not turn half a turn in one block (its direction would
// rest on the rule alone); were C not a modulo axis (kCIsModulo false), the turn would be the
// written step, and every one of those written steps longer than half a turn would fail.
constexpr bool kCIsModulo = true;

// What a machine finds running a program: a block outside the axes' travel (the B axis limited
// as the connection sets it), a C turn of more than half a turn (above),
// a feed beyond the rate of the axes it drives, and a tool moved along its path (an inverse-time
// block outside probing) with the spindle standing or before the program waited for its speed
// (M209). A rapid (G00) runs each axis at its rapid rate; a feed per minute (G94) is the speed
// of the linear axes' path, or of the rotary axes' travel in a block that moves no linear axis,
// and must not exceed the rapid rate of any axis it drives. An inverse-time block (G93) names its
// duration, not a feed: the machine stretches it to its axes' rates, so it is not a fault; the
// highest rate such a block asks of each axis is reported.
struct ProgramCheck {
    std::vector<std::string> faults;
    // The longest C step written, and the longest turn the machine makes for one.
    double widestWrittenC = 0.0;
    double widestTurn = 0.0;
    int longWrittenC = 0;
    std::array<double, plcsim::kNcAxes> inverseTimeRates{};
    // Per program: its name, whether it probes, and the spindle speeds its tool path runs at.
    struct Program {
        std::string name;
        bool probes = false;
        bool toolPath = false;
        std::set<double> speeds;
        double widestWrittenC = 0.0;
    };
    std::vector<Program> programs;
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
    ProgramCheck::Program summary;
    summary.name = name;
    // A program that closes the probe tips probes; any other moving along an inverse-time path
    // cuts, polishes or drills.
    for (const plcsim::NcBlock& block : program.blocks) {
        for (const int code : block.mcodes) {
            summary.probes = summary.probes || code == 210 || code == 211;
        }
    }
    std::array<plcsim::AxisLimits, plcsim::kNcAxes> travel = machine.limits;
    travel[3].enabled = true;
    const char* const letters[] = {"X", "Y", "Z", "B", "C"};
    std::array<std::optional<double>, plcsim::kNcAxes> at{};
    std::array<double, plcsim::kNcAxes> offsets{};
    int motion = -1;
    int feedMode = 94;
    double feed = 0.0;
    double speed = 0.0;
    bool atSpeed = true;  // the spindle has reached what the last S word asked
    bool tipsClosed = false;
    for (const plcsim::NcBlock& block : program.blocks) {
        if (block.kind != plcsim::NcBlock::Kind::kWords) {
            continue;
        }
        const std::string where = name + " line " + std::to_string(block.line) + ": ";
        if (block.speed) {
            speed = *block.speed;
            atSpeed = false;
        }
        for (const int code : block.mcodes) {
            if (code == 209) {
                atSpeed = true;
            } else if (code == 210 || code == 211) {
                tipsClosed = true;
            } else if (code == 205 || code == 207 || code == 208 || code == 217) {
                tipsClosed = false;
            }
        }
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
        // The tool along its path: the spindle turns at the speed asked and reached.
        const bool path = motion == 1 && feedMode == 93 && !tipsClosed && !summary.probes;
        if (path) {
            summary.toolPath = true;
            summary.speeds.insert(speed);
            if (speed <= 0.0) {
                check.faults.push_back(where + "the tool moves along its path, the spindle stands");
            } else if (!atSpeed) {
                check.faults.push_back(where + "the tool moves before the spindle's speed (M209)");
            }
        }
        std::array<double, plcsim::kNcAxes> step{};
        for (size_t i = 0; i < plcsim::kNcAxes; ++i) {
            if ((block.axisMask & (1U << i)) == 0) {
                continue;
            }
            const double target = block.axes[i] + offsets[i];
            if (i == 4 && at[i]) {
                const double written = target - *at[i];
                const double turn = kCIsModulo ? NMotionCheck::TurnOfC(*at[i], target) : written;
                check.widestWrittenC = std::max(check.widestWrittenC, std::fabs(written));
                summary.widestWrittenC = std::max(summary.widestWrittenC, std::fabs(written));
                check.widestTurn = std::max(check.widestTurn, std::fabs(turn));
                check.longWrittenC += std::fabs(written) > 180.0 ? 1 : 0;
                if (std::fabs(turn) > 180.0) {
                    check.faults.push_back(where + "C turns " + std::to_string(turn) +
                                           ", more than half a turn");
                } else if (path && std::fabs(turn) >= 180.0 - 1e-9) {
                    check.faults.push_back(where + "half a turn of C where the tool cuts");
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
    check.programs.push_back(std::move(summary));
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
    // The probings record a row per station and the checks look at what the programs did, not
    // at how long they took: the rig's program time.
    double NcTimeFactor() const override { return testsupport::RigNcTimeFactor(); }

    void SetUp() override {
        CycleRig::SetUp();
        // The shipped files, copied into the data folder as the start-up does; plcsim is the
        // reference machine's; the program's settings are read as the start-up reads them (their
        // shipped values). Nothing else is set: only the lens changes.
        ASSERT_EQ(UseShippedMachine().size(), 4U) << "machine, tools, materials, plcsim";
        NSetup::Program().LoadAndNormalize();
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        // The demo jobs' material, found by the host code they name.
        NListOfMaterials* materials = mMachine->GetToolStore()->GetTools()->GetMaterials();
        ASSERT_NE(materials, nullptr);
        for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i) {
            NMaterial* material = materials->GetMaterialAt(i);
            if (static_cast<int32_t>(material->mLmatid.GetValue()) == kMaterialHostCode) {
                mMaterial = material;
                mMaterialIndex = static_cast<int32_t>(i);
            }
        }
        ASSERT_NE(mMaterial, nullptr) << "no material of host code " << kMaterialHostCode;
        ASSERT_EQ(mMaterial->mName.GetValue(), kMaterial);
        mPolish = mMaterial->mPolish.GetValue();
        mPolishMethod = mMaterial->mPolishMethod.GetValue();
        ASSERT_EQ(mPolish, 1) << kMaterial << " polishes";
        ASSERT_GE(mPolishMethod, 0);
        ASSERT_LE(mPolishMethod, 2);
    }

    // The job of one eye on the demo jobs' material: front curve and thickness unknown
    // (measured by the initial probing), polishing by the material's method with the wheel of
    // the reference machine, a front safety bevel and a hole.
    void PrepareJob(phasetest::PlanJob& job, char eye) const {
        job.eye->SetMaterial(mMaterialIndex);
        NLens& lens = *job.eye->GetFinishedLens();
        lens.GetFrontCurve()->SetBaseCurve(NUtils::kUnsetReal);
        lens.SetCenterThicknessOr(NUtils::kUnsetReal, NUtils::kUnsetReal);
        job.eye->SetPolishingTool(mPolish == 1 ? kPolishHolder : 0);
        job.eye->SetPolishingMethod(mPolishMethod);
        phasetest::FrontSafetyBevel(job);
        job.eye->SetDrillingTool(4);
        phasetest::AddFeature(lens, NDrillFeature::kHole, 18.0, 5.0, 18.0, 5.0, 1.0);
        job.cycle.mActiveEyeCode = eye;
    }

    // The cycle input as the job screen fills it from the program's settings, the machine's
    // catalogue and the material (a lens of a frame neither thick nor anti-reflective, no large
    // block, the eye rimless as the job's lone eye cuts).
    void FillCycleInput(NCycleParams& params, const NEye& eye, char code) const {
        const NSetup& setup = NSetup::Program();
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        params.SetAxisAdj(-setup.AxisAdj * std::numbers::pi / 180.0);
        params.SetRoughDifferential(static_cast<float>(setup.RoughDifferentialRimless));
        params.SetFullRimFrame(false);
        params.SetVelScan(static_cast<float>(setup.VelScan));
        params.SetThinGrooveEdge(static_cast<float>(setup.ThinGrooveEdge));
        params.mMinSafetyBevelEdgeWarning = setup.MinSafetyBevelEdgeWarning != 0;
        params.mMinSafetyBevelEdgeBevel = static_cast<float>(setup.MinSafetyBevelEdgeBevel);
        params.mMinSafetyBevelEdgeRimless = static_cast<float>(setup.MinSafetyBevelEdgeRimless);
        params.mMinSafetyBevelEdgeGroove = static_cast<float>(setup.MinSafetyBevelEdgeGroove);
        params.SetProbeFirst(setup.ProbeFirst);
        params.SetUseProbeBlankOffset(false);
        params.SetMaxTilts(setup.MaxTiltBevel, setup.MaxTiltRimless, setup.MaxTiltShelf);
        params.SetTraceSizeAdj(eye.GetUseTraceSizeAdjustment() ? setup.TraceSizeAdj : 0.0, 0);
        params.SetPolishingTiltOffset(setup.PolishingTiltOffset);
        params.SetFinishSmoothing(1);
        params.SetProbeRectangle(34.0, 30.0);
        params.mActiveEyeCode = code;
        params.mProbeDeltaWarning = setup.ProbeDeltaWarning;
        params.mProbePointCount = mMachine->GetProbingSystem()->GetProbePoints();
        params.SetShapeRotation(0.0F);
        params.SetPatternMaterial(false);
        params.SetChucks(static_cast<float>(mMaterial->mRoughChuck.GetValue()),
                         static_cast<float>(mMaterial->mFinishChuck.GetValue()));
        params.SetDontSafetyBevelSmallB(setup.DontSafetyBevelSmallB != 0);
        params.BuildMaterialParams(mMaterial, tools, setup.MaxFeedRate);
        params.SetComplete(true);
    }

    // The polishing phases the material's method gives, with the wheel speed (rpm) each asks.
    std::vector<std::pair<std::string, double>> PolishingPhases() const {
        const NMaterialParams* wheel = mMaterialParams != nullptr
                                           ? mMaterialParams->GetMaterialParams(kPolishHolder)
                                           : nullptr;
        const auto rpm = [](double thousands) { return std::trunc(thousands) * 1000.0; };
        std::vector<std::pair<std::string, double>> phases;
        if (mPolishMethod == 0 || mPolishMethod == 2) {
            phases.emplace_back("Dry polishing",
                                wheel != nullptr ? rpm(wheel->GetDryPolishMotorRPM()) : 0.0);
        }
        if (mPolishMethod == 1 || mPolishMethod == 2) {
            phases.emplace_back("Wet polishing",
                                wheel != nullptr ? rpm(wheel->GetWetPolishMotorRPM()) : 0.0);
        }
        return phases;
    }

    NMaterial* mMaterial = nullptr;
    int32_t mMaterialIndex = -1;
    int32_t mPolish = 0;
    int32_t mPolishMethod = -1;
    // The cycle input of the last eye made.
    const NCycleParams* mMaterialParams = nullptr;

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
        NCycleParams input;
        RecordingPlanning* planning = nullptr;
        std::unique_ptr<NEdgingCycle> cycle;
    };
    void Make(EyeRun& run, char eye) {
        PrepareJob(run.job, eye);
        FillCycleInput(run.input, *run.job.eye, eye);
        mMaterialParams = &run.input;
        auto planning = std::make_unique<RecordingPlanning>();
        run.planning = planning.get();
        run.cycle = std::make_unique<NEdgingCycle>(mMachine.get(), run.job.eye.get(), run.input, 0,
                                                   std::move(planning));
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

// Each eye of the job on a machine of its own, so that the two run side by side.
class EdgingCycleAcceptanceEye : public EdgingCycleAcceptance,
                                 public testing::WithParamInterface<Eye> {};

TEST_P(EdgingCycleAcceptanceEye, EdgesTheEyeAndMeasuresItsLens) {
    const Eye& eye = GetParam();
    SCOPED_TRACE(std::string("eye ") + eye.code);
    PutLens(eye);
    const size_t from = CycleLog().size();
    EyeRun run;
    Run(run, eye.code);
    ASSERT_FALSE(HasFatalFailure());
    const std::string kept = std::string("EdgingCycleAcceptance/") + eye.code;
    SaveProgramsRun(*mPlc, kept);

    // The programs plcsim ran, checked as a machine would run them: the reference machine.
    plcsim::PlcConfig machine;
    std::string unreadable;
    ASSERT_TRUE(machine.Load("setup/plcsim.conf", unreadable)) << unreadable;
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(TARVO_TEST_OUTPUT_DIR) / kept)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ProgramCheck check;
    for (const std::filesystem::path& file : files) {
        CheckProgram(file, machine, check);
    }
    for (const std::string& fault : check.faults) {
        ADD_FAILURE() << fault;
    }
    EXPECT_GT(files.size(), 8U) << "probing, cutting, polishing, beveling, drilling programs";
    const std::array<double, plcsim::kNcAxes>& asked = check.inverseTimeRates;
    std::printf(
        "eye %c: %zu programs checked, longest C step written %.3f degrees (%d longer than "
        "half a turn), longest C turn %.3f degrees; inverse-time "
        "blocks ask up to X %.1f, Y %.1f, Z %.1f mm/s, B %.1f, C %.1f degrees/s\n",
        eye.code, files.size(), check.widestWrittenC, check.longWrittenC, check.widestTurn,
        asked[0], asked[1], asked[2], asked[3], asked[4]);
    // Every program with its tool path's spindle speeds (cutting, polishing, drilling).
    std::set<double> pathSpeeds;
    for (const ProgramCheck::Program& program : check.programs) {
        std::string speeds;
        for (const double speed : program.speeds) {
            speeds += " S" + std::to_string(static_cast<long>(speed));
            pathSpeeds.insert(speed);
        }
        std::printf("  %s: %s%s, longest C step written %.3f\n", program.name.c_str(),
                    program.probes     ? "probing"
                    : program.toolPath ? "tool path at"
                                       : "positioning",
                    speeds.c_str(), program.widestWrittenC);
    }

    // The run: no error, every kind of phase executed; each polishing phase's wheel turns
    // at the material's speed.
    const NEdgingCycle& cycle = *run.cycle;
    EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
    EXPECT_EQ(cycle.GetMachineErrorCode(), 0);
    EXPECT_EQ(cycle.GetCycleErrorCode(), 0) << mLog.Read(NLogCategory::Sys);
    EXPECT_EQ(cycle.GetToolPathErrorCode(), 0);
    const std::string log = CycleLog().substr(from);
    for (const char* phase : {"Initial probing", "Probing", "Roughing", "Finishing", "Drilling",
                              "Tool change", "Front safety beveling"}) {
        EXPECT_NE(log.find(std::string("Executing ") + phase + "\n"), std::string::npos) << phase;
    }
    for (const auto& [phase, rpm] : PolishingPhases()) {
        EXPECT_NE(log.find("Executing " + phase + "\n"), std::string::npos) << phase;
        EXPECT_GT(rpm, 0.0) << phase << ": the material's wheel speed";
        EXPECT_EQ(pathSpeeds.count(rpm), 1U) << phase << " at " << rpm << " rpm";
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

INSTANTIATE_TEST_SUITE_P(BothEyes, EdgingCycleAcceptanceEye,
                         testing::Values(Eye{'R', 132.5, 176.67, 4.0},  // 4 D front, 3 D back
                                         Eye{'L', 88.33, 132.5, 5.0}),  // 6 D front, 4 D back
                         [](const testing::TestParamInfo<Eye>& eye) {
                             return std::string(eye.param.code == 'R' ? "Right" : "Left");
                         });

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

    // The planning's question of a probing that found no lens ("Missing Lens").
    static constexpr int32_t kFailure = 3;
    std::atomic<bool> asked{false};

private:
    NEdgingCycle& mCycle;
};

// The lens falls out from under the probe in the contour probing (after the roughing): the
// planning takes nothing from it and re-probes 2 mm inside, where the probes meet everywhere (the
// chuck is empty), which it tells as the lens missing; the operator cancels and nothing more is
// cut.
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
    EXPECT_NE(mLog.Read(NLogCategory::Tpl).find("Need to reprobe 2mm smaller."), std::string::npos);
    EXPECT_NE(mLog.Read(NLogCategory::Tpl).find("Missing Lens"), std::string::npos);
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

#pragma once
// An edging cycle on the plcsim machine over a scripted plan: a planner that publishes the
// phases a test gives it (or an error code) at once, counts what the cycle hands back, and has no
// thread of its own; and an observer that answers the cycle's questions and pauses.

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cycles/CycleRig.h"
#include "cycles/ScriptedPlanner.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NEye.h"
#include "src/machine/NMachineFolders.h"
#include "src/materials/NCycleParams.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NSemaphore.h"
#include "support/ToolPathShapes.h"

namespace testsupport {

// The generator tests' scripted planning, as the edging cycle needs it: the whole plan known
// from the start, a first tool, and what the cycle hands back (probe data, continued phases)
// recorded; an abort releases the wait for the plan.
class ScriptedPlanner : public cyclestest::ScriptedPlanner {
public:
    ScriptedPlanner(std::vector<std::shared_ptr<NPhaseToolPath>> phases, int32_t errorCode,
                    int32_t firstTool)
        : mPhaseCount(static_cast<uint32_t>(phases.size())), mFirstTool(firstTool) {
        for (auto& phase : phases) {
            Publish(std::move(phase));
        }
        Fail(errorCode);
    }

    void SetPhaseCountSemaphore(NSemaphore* semaphore) override {
        mCount = semaphore;
        cyclestest::ScriptedPlanner::SetPhaseCountSemaphore(semaphore);
    }
    void StartThread() override {
        cyclestest::ScriptedPlanner::StartThread();
        PublishCount(mPhaseCount);
    }
    int32_t GetFirstTool() const override { return mFirstTool; }
    void SetProbeData(const std::vector<NProbePathPoint>* frontPoints,
                      const std::vector<NProbePathPoint>* backPoints, bool, bool, bool probeFellOff,
                      double) override {
        front = *frontPoints;
        back = *backPoints;
        fellOff = probeFellOff;
        ++probeData;
    }
    void ContinuePhase() override { ++continued; }
    void Abort() override { mCount->Release(); }

    std::atomic<int> continued{0};
    std::atomic<int> probeData{0};
    // The last probe data handed over (read after the cycle has ended).
    std::vector<NProbePathPoint> front;
    std::vector<NProbePathPoint> back;
    bool fellOff = false;

private:
    const uint32_t mPhaseCount;
    const int32_t mFirstTool;
    NSemaphore* mCount = nullptr;
};

// A phase of the plan: its type, whether it has work for the machine and asks the operator.
inline std::shared_ptr<NPhaseToolPath> ScriptedPhase(int32_t index, int32_t type, bool execute,
                                                     bool confirm = false, int32_t tool = 1,
                                                     std::vector<NToolPathPoint> points = {}) {
    auto phase =
        std::make_shared<NPhaseToolPath>(std::move(points), tool, 5.0, false, false, execute, false,
                                         "phase " + std::to_string(index), type, 0.0, 1, index);
    phase->SetNeedsConfirmation(confirm);
    return phase;
}

// Records the hints and, when asked, answers the events that wait for the operator.
class EdgingObserver : public HintRecorder {
public:
    explicit EdgingObserver(NEdgingCycle& cycle, bool answer) : mCycle(cycle), mAnswer(answer) {}
    void Update(NObservable* source, NHint hint) override {
        HintRecorder::Update(source, hint);
        if (mAnswer && hint >= NEdgingCycle::kQuestionEvent &&
            hint <= NEdgingCycle::kLoopDoneEvent) {
            mCycle.Resume();
        }
    }

private:
    NEdgingCycle& mCycle;
    const bool mAnswer;
};

// The height of a spherical face of this radius at the distance r from its vertex.
inline double Sag(double radius, double r) {
    return radius - std::sqrt(radius * radius - r * r);
}

// The names of the programs plcsim selected so far, in order.
inline std::vector<std::string> SelectedPrograms(PlcSimProcess& plc) {
    const std::string reply = plc.Control("<Log since=\"0\"/>");
    std::vector<std::string> names;
    for (size_t at = reply.find("code=\"2\""); at != std::string::npos;
         at = reply.find("code=\"2\"", at + 1)) {
        const size_t p3 = reply.find("p3=\"", at);
        if (p3 == std::string::npos) {
            break;
        }
        const size_t end = reply.find('"', p3 + 4);
        names.push_back(reply.substr(p3 + 4, end - p3 - 4));
    }
    return names;
}

// Keeps the programs plcsim selected during the test as test output, in the folder `test`; the
// first `skip` selections are left out. Answers how many selections plcsim has logged.
inline size_t SaveProgramsRun(PlcSimProcess& plc, const std::string& test, size_t skip = 0) {
    const std::vector<std::string> names = SelectedPrograms(plc);
    const std::filesystem::path out = std::filesystem::path(TARVO_TEST_OUTPUT_DIR) / test;
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directories(out, ec);
    for (size_t i = skip; i < names.size(); ++i) {
        std::filesystem::copy_file(NMachineFolders::GetNcFolder() + names[i] + ".cnc",
                                   out / (names[i] + ".cnc"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    return names.size();
}

class EdgingRig : public CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
        mEye = MakeEye(4.0);
    }

    // A cycle over the scripted plan; the planner stays reachable through mPlanner.
    std::unique_ptr<NEdgingCycle> MakeCycle(std::vector<std::shared_ptr<NPhaseToolPath>> phases,
                                            int32_t errorCode = 0, int32_t mode = 0,
                                            int32_t firstTool = 1) {
        return MakeCycleOf<NEdgingCycle>(std::move(phases), errorCode, mode, firstTool);
    }

    // The same for a kind of the edging cycle.
    template <typename Kind>
    std::unique_ptr<Kind> MakeCycleOf(std::vector<std::shared_ptr<NPhaseToolPath>> phases,
                                      int32_t errorCode = 0, int32_t mode = 0,
                                      int32_t firstTool = 1) {
        auto planner = std::make_unique<ScriptedPlanner>(std::move(phases), errorCode, firstTool);
        mPlanner = planner.get();
        return std::make_unique<Kind>(mMachine.get(), mEye.get(), mParams, mode,
                                      std::move(planner));
    }

    // A failure that skipped the ending leaves the clamp over the chuck: put it back.
    void RestoreClamp() {
        NLensClamp* clamp = mMachine->GetLensClamp();
        if (!clamp->IsOutsideChuck()) {
            clamp->LowerLens(clamp->GetInitialPressure(), true, false);
            clamp->TurnOutsideChuck(true, false);
        }
    }

    // After a run that skipped the ending or ended at the automation home: the clamp, the
    // machine's errors, the probe, the front door and the axes back for the next run.
    void RestoreMachine() {
        RestoreClamp();
        mMachine->AcknowledgeErrors();
        if (mMachine->GetProbingSystem()->IsProbeLowered()) {
            mMachine->GetProbingSystem()->RaiseProbe(true, true);
        }
        if (mMachine->GetFrontDoor()->IsClosed()) {
            mMachine->GetFrontDoor()->Open(true, false);
        }
        mMachine->GetCoordinateSystem()->MoveToPresetPosition(0, 250.0,
                                                              mMachine->GetCollisionConfig(), 31);
    }

    std::unique_ptr<NEye> mEye;
    NCycleParams mParams;
    ScriptedPlanner* mPlanner = nullptr;
};

}  // namespace testsupport

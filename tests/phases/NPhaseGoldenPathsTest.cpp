// The tool paths of the phase kinds whose processors exist, on an analytic lens, against golden
// files: every tenth point of each published path with fixed precision. Set TARVO_UPDATE_GOLDEN
// to write the files anew after a deliberate change.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "phases/PlanRunner.h"

namespace {

std::string Describe(const NPhaseToolPath& path) {
    std::string text = "# " + path.GetName() + " tool " + std::to_string(path.GetTool()) +
                       " points " + std::to_string(path.GetPointCount()) + "\n";
    char line[160];
    for (uint32_t i = 0; i < path.GetPointCount(); i += 10) {
        const NToolPathPoint& p = path.GetPoint(i);
        std::snprintf(line, sizeof(line), "%u %.3f %.3f %.3f %.3f %.3f\n", i, p.GetX(), p.GetZ(),
                      p.GetB(), p.GetC(), p.GetXRotation());
        text += line;
    }
    return text;
}

void Compare(const std::string& name, const std::string& actual) {
    const std::string path = std::string(TARVO_FIXTURES_DIR) + "/phases/" + name;
    if (std::getenv("TARVO_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path) << actual;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "missing golden file " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "tool paths differ from " << path;
}

}  // namespace

// Roughing, finishing and dry polishing of a rounded rectangle cut from a round blank.
TEST(NPhaseGoldenPaths, CuttingPhasesOfARoundedRectangle) {
    phasetest::PlanJob job;
    job.cycle.SetLensSimulation(true);
    phasetest::PlanRun run(job);
    std::string text;
    while (run.toolPath->WaitForExecutablePhase()) {
        std::unique_ptr<NPhaseToolPath> path = run.toolPath->PopPhaseToolPath();
        if (path->GetPhaseType() == NPhaseType::kPausing) {
            run.toolPath->ContinuePhase();
        }
        if (path->GetPointCount() > 0) {
            text += Describe(*path);
        }
    }
    ASSERT_EQ(run.toolPath->GetErrorCode(), 0);
    Compare("cutting_rounded_rectangle.txt", text);
}

// The initial probing line (with the front curve to measure) and the probing contour of the
// same lens; each run is stopped while its probing waits for the machine.
TEST(NPhaseGoldenPaths, ProbingPathsOfARoundedRectangle) {
    std::string text;
    for (int32_t probeFirst : {0, 1}) {
        phasetest::PlanJob job;
        job.cycle.SetProbeFirst(probeFirst);
        job.eye->GetFinishedLens()->GetFrontCurve()->SetBaseCurve(NUtils::kUnsetReal);
        phasetest::PlanRun run(job);
        ASSERT_TRUE(run.toolPath->WaitForExecutablePhase());
        text += Describe(*run.toolPath->PopPhaseToolPath());
        run.toolPath->Abort();
    }
    Compare("probing_rounded_rectangle.txt", text);
}

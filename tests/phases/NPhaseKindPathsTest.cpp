// Every cutting phase kind planned for a small real job (the rounded outline of PlanJob) through
// the planning thread and the tool-path queue, as the machine cycle consumes it: the kind's
// published paths are not empty, hold finite numbers and keep the kind's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "phases/PhaseKindJobs.h"
#include "phases/PlanRunner.h"
#include "src/phases/NCyclePhase.h"
#include "src/phases/NPhaseTypes.h"
#include "support/SuiteEntries.h"

TARVO_TESTS_APART(NPhaseKindPaths);

namespace {

using phasetest::PlanJob;
using phasetest::PlanRun;

constexpr double kDeg = kPi / 180.0;
// The machine's largest tilt in PlanJob (degrees).
constexpr double kMaxTilt = 20.0;

struct Range {
    double low = 1e300;
    double high = -1e300;
    void Add(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    double Span() const { return high - low; }
};

// What one plan left: every published path in order, and the planned phases.
struct KindRun {
    explicit KindRun(PlanJob& job) : run(job) {
        while (run.toolPath->WaitForExecutablePhase()) {
            std::unique_ptr<NPhaseToolPath> path = run.toolPath->PopPhaseToolPath();
            run.toolPath->PopPhaseTool();
            if (path->GetPhaseType() == NPhaseType::kPausing) {
                run.toolPath->ContinuePhase();
            }
            paths.push_back(std::move(path));
        }
    }
    std::vector<const NPhaseToolPath*> PathsOf(int32_t type) const {
        std::vector<const NPhaseToolPath*> found;
        for (const auto& p : paths) {
            if (p->GetPhaseType() == type) {
                found.push_back(p.get());
            }
        }
        return found;
    }
    std::vector<const NCyclePhase*> PhasesOf(int32_t type) const {
        std::vector<const NCyclePhase*> found;
        for (const auto& phase : run.thread->GetPhases()) {
            if (phase->GetType() == type) {
                found.push_back(phase.get());
            }
        }
        return found;
    }

    PlanRun run;
    std::vector<std::unique_ptr<NPhaseToolPath>> paths;
};

Range XOf(const NPhaseToolPath& path) {
    Range r;
    for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
        r.Add(path.GetPoint(i).GetX());
    }
    return r;
}
Range ZOf(const NPhaseToolPath& path) {
    Range r;
    for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
        r.Add(path.GetPoint(i).GetZ());
    }
    return r;
}
Range RadiusOf(const NShape& shape) {
    Range r;
    for (const NPoint& p : shape) {
        r.Add(p.GetRadius());
    }
    return r;
}

struct KindCase {
    // The job of phasetest::KindJobs.
    const char* name;
    // How far the kind's innermost point may stay outside its final tool-centre path's innermost
    // point (a spiral or carve round the outline cuts down to it: 0); it never lies inside.
    // Negative for kinds without such a path (drilling).
    double shortOfFinalPath;
    // The kind's own rules.
    void (*check)(const KindRun&, const NPhaseToolPath&, const NCyclePhase&);
};

void NoMore(const KindRun&, const NPhaseToolPath&, const NCyclePhase&) {}

// Tilts stay within the machine's limit.
void TiltWithinLimit(const KindRun&, const NPhaseToolPath& path, const NCyclePhase&) {
    for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
        ASSERT_LE(std::fabs(path.GetPoint(i).GetB()), kMaxTilt * kDeg + 1e-9) << "point " << i;
    }
}

// A tilt the holder cannot take is reduced below the holder's limit before the path is
// published, and the operator is asked to confirm the reduced tilt.
void TiltReducedForTheHolder(const KindRun&, const NPhaseToolPath& path, const NCyclePhase& p) {
    EXPECT_GT(p.GetTiltReduction(), 0.0);
    EXPECT_TRUE(path.NeedsConfirmation());
    EXPECT_EQ(path.GetSubIndex(), 17) << "the finishing tilt question";
    double largest = 0.0;
    for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
        largest = std::max(largest, std::fabs(path.GetPoint(i).GetB()));
    }
    EXPECT_LE(largest, phasetest::kHolderTiltLimit + 1e-9);
    EXPECT_GT(largest, 0.0) << "reduced, not taken away";
}

// A spiral enters from outside the outline it starts from.
void EntersFromOutside(const KindRun&, const NPhaseToolPath& path, const NCyclePhase& phase) {
    EXPECT_GE(path.GetPoint(0).GetX(), RadiusOf(phase.GetStartPath()).high);
}

// The mill stays within the blank's reach: blank radius, mill radius and the run-in.
void CarveWithinBlank(const KindRun&, const NPhaseToolPath& path, const NCyclePhase& phase) {
    EXPECT_LE(XOf(path).high, 35.0 + phase.GetBladeRadius() + 3.0);
}

// The two bevels cut opposite faces: every back-bevel height lies behind every front-bevel one.
void BevelsOnOppositeFaces(const KindRun& run, const NPhaseToolPath&, const NCyclePhase&) {
    const auto back = run.PathsOf(NPhaseType::kBackSafetyBevel);
    const auto front = run.PathsOf(NPhaseType::kFrontSafetyBevel);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(front.size(), 1u);
    EXPECT_GT(ZOf(*back[0]).low, ZOf(*front[0]).high);
}

// A groove wider than the groover (0.8 mm against 0.55 mm) is widened across the edge: its
// heights spread by the extra width more than those of the same groove at the groover's width.
void WidenedAcrossTheEdge(const KindRun& run, const NPhaseToolPath& path, const NCyclePhase& p) {
    TiltWithinLimit(run, path, p);
    PlanJob narrowJob;
    narrowJob.cycle.SetLensSimulation(true);
    phasetest::NarrowGroove(narrowJob);
    KindRun narrow(narrowJob);
    const auto narrowPaths = narrow.PathsOf(NPhaseType::kGrooving);
    ASSERT_EQ(narrowPaths.size(), 1u);
    EXPECT_GE(ZOf(path).Span() - ZOf(*narrowPaths[0]).Span(), 0.8 - 0.55 - 0.01);
}

// A shelf is entered from outside the finished lens.
void ShelfEnteredFromOutside(const KindRun&, const NPhaseToolPath& path, const NCyclePhase& p) {
    EXPECT_GT(path.GetPoint(0).GetX(), RadiusOf(p.GetFinalPath()).high);
}

// A drilled feature goes through the lens (over 5 mm thick there) and stays within the reach
// of the feature: its radii widened by the drill's radius and 1 mm of tilt.
void ThroughTheFeature(const NPhaseToolPath& path, double nearRadius, double farRadius) {
    EXPECT_GE(ZOf(path).Span(), 5.0);
    const Range x = XOf(path);
    EXPECT_GE(x.low, nearRadius - 1.5);
    EXPECT_LE(x.high, farRadius + 1.5);
}
void HoleAtOneTurn(const KindRun&, const NPhaseToolPath& path, const NCyclePhase&) {
    ThroughTheFeature(path, std::hypot(18.0, 5.0), std::hypot(18.0, 5.0));
    for (uint32_t i = 1; i < path.GetPointCount(); ++i) {
        ASSERT_DOUBLE_EQ(path.GetPoint(i).GetC(), path.GetPoint(0).GetC()) << "point " << i;
    }
}
void WideHole(const KindRun&, const NPhaseToolPath& path, const NCyclePhase&) {
    ThroughTheFeature(path, std::hypot(18.0, 5.0), std::hypot(18.0, 5.0));
    // Widened to the feature's 2 mm from the drill's 1 mm.
    EXPECT_GE(XOf(path).Span(), 2.0 - 1.0);
}
void SlotEndToEnd(const KindRun&, const NPhaseToolPath& path, const NCyclePhase&) {
    const double nearRadius = std::hypot(16.0, 4.0);
    const double farRadius = std::hypot(19.0, 4.0);
    ThroughTheFeature(path, nearRadius, farRadius);
    EXPECT_GE(XOf(path).Span(), farRadius - nearRadius - 0.5) << "the slot is cut end to end";
}
void ShapePocket(const KindRun&, const NPhaseToolPath& path, const NCyclePhase&) {
    ThroughTheFeature(path, std::hypot(16.0, 3.0), std::hypot(19.0, 6.0));
}

const KindCase kCases[] = {
    {"roughing", 0.0, EntersFromOutside},
    {"carving", 0.0, CarveWithinBlank},
    {"finishing", 0.0, TiltWithinLimit},
    {"finishing_reduced_tilt", 0.0, TiltReducedForTheHolder},
    {"dry_polishing", 0.0, TiltWithinLimit},
    {"back_safety_bevel", 0.0, BevelsOnOppositeFaces},
    {"front_safety_bevel", 0.0, NoMore},
    {"grooving", 0.0, TiltWithinLimit},
    {"wide_grooving", 0.0, WidenedAcrossTheEdge},
    {"shelving", 0.0, ShelfEnteredFromOutside},
    // With a backward feed the back-and-forth passes stop a pass fraction (1.77 mm of stock over
    // 4 passes) short of the shelf's final path.
    {"segmented_shelving", 0.45, ShelfEnteredFromOutside},
    {"drill_hole", -1.0, HoleAtOneTurn},
    {"drill_wide_hole", -1.0, WideHole},
    {"drill_slot", -1.0, SlotEndToEnd},
    {"drill_wide_slot", -1.0, SlotEndToEnd},
    {"drill_shape", -1.0, ShapePocket},
};

const phasetest::KindJob& JobNamed(const std::string& name) {
    for (const phasetest::KindJob& job : phasetest::KindJobs()) {
        if (name == job.name) {
            return job;
        }
    }
    throw std::invalid_argument("no job " + name);
}

class NPhaseKindPaths : public testing::TestWithParam<KindCase> {};

}  // namespace

TEST_P(NPhaseKindPaths, PublishesAPathThatKeepsTheKindsRules) {
    const KindCase& c = GetParam();
    const phasetest::KindJob& kind = JobNamed(c.name);
    PlanJob job;
    job.cycle.SetLensSimulation(true);
    kind.setUp(job);
    KindRun run(job);
    ASSERT_EQ(run.run.toolPath->GetErrorCode(), 0);
    const auto paths = run.PathsOf(kind.type);
    const auto phases = run.PhasesOf(kind.type);
    ASSERT_EQ(paths.size(), 1u) << "one phase of the kind in the plan";
    ASSERT_EQ(phases.size(), 1u);
    const NPhaseToolPath& path = *paths[0];
    const NCyclePhase& phase = *phases[0];
    EXPECT_EQ(phase.GetCalculationError(), 0);
    ASSERT_GT(path.GetPointCount(), 1u);
    for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
        const NToolPathPoint& p = path.GetPoint(i);
        ASSERT_TRUE(std::isfinite(p.GetX()) && std::isfinite(p.GetZ()) && std::isfinite(p.GetB()) &&
                    std::isfinite(p.GetC()))
            << "point " << i;
    }
    if (c.shortOfFinalPath >= 0.0) {
        const double innermost = RadiusOf(phase.GetFinalPath()).low;
        EXPECT_GE(XOf(path).low, innermost - 0.01) << "never inside the final path";
        EXPECT_LE(XOf(path).low, innermost + c.shortOfFinalPath + 0.01) << "down to it";
    }
    c.check(run, path, phase);
}

TEST(NPhaseKindPathsCoverage, EveryKindJobHasItsRules) {
    for (const phasetest::KindJob& job : phasetest::KindJobs()) {
        EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const KindCase& c) {
            return std::string(c.name) == job.name;
        })) << job.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NPhaseKindPaths, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KindCase>& param) {
                             return std::string(param.param.name);
                         });

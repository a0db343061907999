#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/materials/NTool.h"
#include "src/toolpath/NCarve.h"
#include "src/toolpath/NFinishingData.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSurfaceHeights.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/ToolPathFakes.h"
#include "support/ToolPathShapes.h"

namespace {

using testsupport::CirclePath;

using FlatLens = testsupport::FlatSurfaces;

NCarveSettings Settings() {
    NCarveSettings s;
    s.startDistance = 3.0;
    s.startAngle = 0.0;
    s.entryAngle = 0.0;
    s.startSpeed = 4.0;
    s.toolDiameter = 8.0;
    s.fluteLength = 20.0;
    s.roughFeed = 1.0;
    s.fragments = 4;
    s.layerCount = 3;
    return s;
}

TEST(NCarvePath, RunsInOntoTheTargetAndCutsEachLayerInFragments) {
    const FlatLens lens;
    NCarvePath carve(Settings(), lens);
    // The blank's path 40 mm out, shifted in by the tool diameter to 32; the target at 30.
    const std::vector<NPoint5D> out = carve.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
    EXPECT_EQ(carve.GetRunInSteps(), 1) << "a start angle of 0: one step, two points";
    EXPECT_NEAR(out[0].GetRadius(), 35.0, 1e-9) << "the start distance outside the larger radius";
    EXPECT_EQ(NPointFields::GetFeed(out[0]), 4.0);
    EXPECT_NEAR(out[1].GetRadius(), 32.0, 1e-9);
    // The plunge from 32 to 30 in steps of 0.5: 31.5, 31.0, 30.5.
    EXPECT_NEAR(out[2].GetRadius(), 31.5, 1e-9);
    EXPECT_NEAR(out[4].GetRadius(), 30.5, 1e-9);
    EXPECT_EQ(NPointFields::GetFeed(out[2]), 0.0);
    EXPECT_NEAR(out[5].GetRadius(), 30.0, 1e-9) << "the first fragment on the target path";

    // Layer Z down from the back surface: 3 - 1 and 3 - 2, the last as deep as the flute goes.
    EXPECT_NEAR(carve.LayerZ(1, 30.0, 0.0), 2.0, 1e-12);
    EXPECT_NEAR(carve.LayerZ(2, 30.0, 0.0), 1.0, 1e-12);
    EXPECT_NEAR(carve.LayerZ(3, 30.0, 0.0), 3.0 - 20.0 + 3.0, 1e-12);
    EXPECT_NEAR(out[0].GetZ(), 2.0, 1e-12);
    EXPECT_NEAR(out.back().GetZ(), -14.0, 1e-12);

    // Four fragments, each a quarter turn along the target path; together once round.
    std::vector<std::vector<NPoint5D>> arcs;
    bool onPath = false;
    for (size_t i = 0; i < out.size(); ++i) {
        const bool on = std::fabs(out[i].GetRadius() - 30.0) < 1e-9;
        if (on && !onPath) {
            arcs.emplace_back();
        }
        if (on) {
            arcs.back().push_back(out[i]);
        }
        onPath = on;
    }
    ASSERT_EQ(arcs.size(), 12u) << "three layers of four";
    for (const auto& arc : arcs) {
        EXPECT_NEAR(static_cast<double>(arc.size()), 100.0, 1.0) << "a quarter of 400 points";
    }
    EXPECT_NEAR(arcs[1].front().GetAngle().GetRadians() - arcs[0].front().GetAngle().GetRadians(),
                kPi / 2.0, 0.02);
}

TEST(NCarvePath, GoesTheSameWayInTheRunInAndTheFragments) {
    const FlatLens lens;
    NCarveSettings s = Settings();
    s.clockwise = false;
    s.startAngle = 9.0;
    s.entryAngle = 90.0;
    s.layerCount = 1;
    NCarvePath carve(s, lens);
    const std::vector<NPoint5D> out = carve.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
    EXPECT_EQ(carve.GetRunInSteps(), 11) << "nine degrees at 0.9 a point, counted from a zero step";
    // Both run downward through the path.
    const double runInTurn = out[1].GetAngle().GetRadians() - out[0].GetAngle().GetRadians();
    EXPECT_LT(runInTurn, 0.0);
    size_t first = 0;
    while (std::fabs(out[first].GetRadius() - 30.0) > 1e-9) {
        ++first;
    }
    EXPECT_LT(out[first + 1].GetAngle().GetRadians(), out[first].GetAngle().GetRadians())
        << "the fragment goes on the way the run-in came";
    EXPECT_NEAR(out[first].GetAngle().GetRadians(),
                out[carve.GetRunInSteps()].GetAngle().GetRadians() - kTwoPi / 400.0, 1e-12)
        << "and starts one point on from where the run-in ended";
}

TEST(NCarvePath, RefusesPathsAndSettingsItCannotCarve) {
    const FlatLens lens;
    // A target whose angles fall along the path never adds up to the fragment's arc.
    std::vector<NPoint5D> falling = CirclePath(30.0, 400);
    std::reverse(falling.begin(), falling.end());
    NCarvePath carve(Settings(), lens);
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] { carve.Build(CirclePath(40.0, 400), falling); }),
              NToolPathError::kNotConverged);
    NCarveSettings runIn = Settings();
    runIn.startAngle = 30.0;
    NCarvePath walk(runIn, lens);
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] { walk.Build(CirclePath(40.0, 400), falling); }),
              NToolPathError::kNotConverged);
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] { NCarvePath::LayerCount(3.0, 0.0); }),
              NToolPathError::kInvalidSetting);
    EXPECT_EQ(NCarvePath::LayerCount(3.0, 1.0), 3);
    EXPECT_EQ(NCarvePath::LayerCount(3.1, 1.0), 4);
}

// A finishing-data phase that reports what it wrote before it goes.
struct Written {
    std::vector<NPoint> points;
    std::string file;
    int32_t mode = 0;
    bool fullRim = false;
    const NTool* tool = nullptr;
    int phases = 0;
};
class RecordingPhase : public testsupport::FakePhase {
public:
    explicit RecordingPhase(Written& into) : mInto(into) { ++mInto.phases; }
    void WriteDataPoints(const std::vector<NPoint>& points, bool fullRim,
                         const NTool* tool) override {
        mInto = {points, file, fileMode, fullRim, tool, mInto.phases};
    }

private:
    Written& mInto;
};

TEST(NCreateFinishingData, WritesTheTiltedPointsThroughADataPhase) {
    NTool tool;
    NSpiralParameters::NValues v;
    v.phaseType = NPhaseType::kFinishing;
    v.tool = &tool;
    v.edgeTypeFlag = true;
    const NSpiralParameters params(v);
    std::vector<NPoint5D> path = CirclePath(40.0, 50);
    for (size_t i = 0; i < path.size(); ++i) {
        path[i].SetTilt(NAngle(0.01 * static_cast<double>(i), NAngle::kRadians));
        path[i].SetWrap(NAngle(0.2, NAngle::kRadians));
        path[i].SetZ(-1.0);
    }
    Written written;
    NDataPhaseFactory factory = [&written](int32_t type) -> std::unique_ptr<NToolPathPhase> {
        EXPECT_EQ(type, NPhaseType::kFinishingData);
        return std::make_unique<RecordingPhase>(written);
    };
    NPhaseCalculationSystem system("Finishing", nullptr, nullptr);
    auto* source = system.AddProcessor(std::make_unique<testsupport::PointSource>(path));
    auto* data = system.AddProcessor(
        std::make_unique<NCreateFinishingData>(source, &params, "jobs/data.xml", 'R', factory));
    ASSERT_TRUE(system.Run().IsComplete());
    EXPECT_EQ(written.phases, 1) << "one short-lived phase";
    ASSERT_EQ(written.points.size(), 50u) << "as many points as the tilt processor published";
    EXPECT_DOUBLE_EQ(written.points[7].GetTilt(), 0.07);
    EXPECT_DOUBLE_EQ(written.points[7].GetWrap(), 0.2);
    EXPECT_DOUBLE_EQ(written.points[7].GetZ(), -1.0);
    EXPECT_NEAR(written.points[7].GetBaseRadius(), 30.0, 1e-12);
    EXPECT_EQ(written.file, "jobs/data.xml");
    EXPECT_EQ(written.mode, 'R');
    EXPECT_TRUE(written.fullRim);
    EXPECT_EQ(written.tool, &tool);
    EXPECT_EQ(data->GetItemCount(), 1u);
    EXPECT_EQ(data->GetOutput().GetCount(), 0u) << "nothing downstream reads its output";

    NPhaseCalculationSystem without("Finishing", nullptr, nullptr);
    auto* s2 = without.AddProcessor(std::make_unique<testsupport::PointSource>(path));
    without.AddProcessor(
        std::make_unique<NCreateFinishingData>(s2, &params, "jobs/data.xml", 'R', nullptr));
    EXPECT_EQ(without.Run().code, NToolPathError::kCalculationFailed);
}

}  // namespace

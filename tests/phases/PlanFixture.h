#pragma once
// A job for the planning tests: the tool catalogue with a cutter (holder 1, also the shelving
// tool), a polish wheel that also cuts the safety bevels (2), a groover (3), a drill-mill (4) and
// a mill (5); an eye whose finished lens
// has a rounded outline of about 50 x 40 mm on a spherical front curve, cut from a round blank of
// 70 mm; cycle parameters with material values for every holder; and a collision checker that
// finds the machine free everywhere (or colliding where a test says).

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/pathpoints/NToolPathCollisionChecker.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/PhaseChains.h"
#include "support/TempDir.h"
#include "support/ToolPathShapes.h"

namespace phasetest {

class FakeChecker : public NToolPathCollisionChecker {
public:
    // Answers 1 (and depth 1) where the rule says the point collides.
    std::function<bool(int32_t tool, const NToolPathPoint& point)> collides;
    int calls = 0;

    int32_t CheckPoint(int32_t tool, NToolPathPoint* point, double& out) override {
        ++calls;
        out = collides && collides(tool, *point) ? 1.0 : 0.0;
        return out > 0.0 ? 1 : 0;
    }
    int32_t CheckPosition(int32_t, double& out) override {
        out = 0.0;
        return 0;
    }
    int32_t FindClearance(int32_t, NToolPathPoint*, char, int32_t, double& out) override {
        out = 0.0;
        return 0;
    }
};

inline void FillOutline(NEdge& edge, const std::vector<NPoint>& outline) {
    edge.GetShape()->Clear();
    for (const NPoint& p : outline) {
        edge.GetShape()->Append(std::make_unique<NPoint2D>(NormalizeRadians(p.GetAngle()),
                                                           p.GetRadius(), kConvertRadians));
    }
    edge.Normalize();
}

inline NEdgingValues EdgingValues(double feed, double feedRate) {
    NEdgingValues v;
    v.feed = feed;
    v.feedRate = feedRate;
    v.motorRPM = 5000;
    v.startDistance = 3.0;
    v.startAngle = 90.0;
    v.entryAngle = 45.0;
    v.endDistance = 3.0;
    v.endAngle = 90.0;
    v.roughDifferential = 0.5;
    return v;
}

inline NShelfValues ShelfValues() {
    NShelfValues v;
    v.feed = 0.8;
    v.feedRate = 3.0;
    v.motorRPM = 5000;
    v.startDistance = 2.0;
    v.startAngle = 30.0;
    v.entryAngle = 45.0;
    v.endDistance = 2.0;
    v.endAngle = 30.0;
    v.forwardFeed = 0.6;
    v.backwardFeed = 0.2;
    v.forwardSpeed = 3.0;
    v.backwardSpeed = 4.0;
    v.zFeed = 0.1;
    v.endZDistance = 1.0;
    v.finalShapeZBuffer = 0.05;
    v.shelfEndExt = 1.5;
    return v;
}

// The drilling settings of the tool-path chains, with the plunge values of the holder.
inline NDrillValues DrillValues() {
    NDrillValues d = testsupport::chains::DrillSettings();
    d.plungeFeed = 100.0;
    d.motorRPM = 8000;
    return d;
}

struct PlanJob {
    testsupport::TempDir dir;
    NSetupSystem setup;
    std::unique_ptr<NListOfTools> tools;
    std::unique_ptr<NEye> eye;
    NCycleParams cycle;
    FakeChecker checker;
    // The job whose frame type the eye answers once SetFullRimFrame has joined them; until then
    // the eye stands alone and cuts as rimless.
    NJob frameJob;

    void SetFullRimFrame(bool fullRim) {
        frameJob.SetFrameType(fullRim ? NJob::kMetal : NJob::kRimless);
        eye->SetJob(&frameJob);
    }

    // The polish wheel's spindle speed for dry and wet polishing, in thousands of rpm: 0 for the
    // planning tests, which write no program; a program writer refuses a wheel standing still, so
    // a caller that writes the programs gives it a speed (the shipped materials' is 15).
    explicit PlanJob(double polishSpeed = 0.0) {
        setup.SetBaseFolder(dir.Path() + "/");
        tools = std::make_unique<NListOfTools>(7, &setup);
        tools->GetTool(14)->mPosition.SetValue(1);  // cutter
        tools->GetTool(8)->mPosition.SetValue(2);   // polish wheel with its safety bevel
        tools->GetTool(30)->mPosition.SetValue(3);  // groover
        tools->GetTool(4)->mPosition.SetValue(4);   // drill-mill
        tools->GetTool(9)->mPosition.SetValue(5);   // mill
        eye = testsupport::MakeEye(4.0);
        FillOutline(*eye->GetFinishedLens()->GetEdge(),
                    testsupport::RoundedRectangle(25, 20, 8, 200));
        FillOutline(*eye->GetBlankLens()->GetEdge(), testsupport::Circle(35.0, 200));
        eye->SetRoughingTool(1);
        eye->SetFinishingTool(1);
        eye->SetFinishingCutter(1);
        eye->SetPolishingTool(2);
        eye->SetPolishingMethod(0);

        const NEdgingValues rough = EdgingValues(2.0, 6.0);
        const NEdgingValues finish = EdgingValues(0.25, 3.0);
        const NShelfValues shelf = ShelfValues();
        cycle.AddMaterialParams(std::make_unique<NCutterMaterialParams>(rough, finish, shelf));
        NPolishValues dry;
        dry.feed = 0.1;
        dry.feedRate = 3.0;
        dry.takeOff = 0.1;
        dry.startDistance = 3.0;
        dry.endDistance = 3.0;
        dry.motorRPM = polishSpeed;
        cycle.AddMaterialParams(
            std::make_unique<NPolishMaterialParams>(dry, dry, EdgingValues(0.5, 3.0)));
        NEdgingValues groove = EdgingValues(0.2, 2.0);
        groove.wideningFeed = 0.3;
        cycle.AddMaterialParams(std::make_unique<NGrooveMaterialParams>(groove));
        cycle.AddMaterialParams(std::make_unique<NDrillMaterialParams>(DrillValues()));
        NEdgingValues carve = EdgingValues(2.0, 3.0);
        carve.carvingFragments = 4;
        cycle.AddMaterialParams(
            std::make_unique<NMillMaterialParams>(carve, EdgingValues(0.25, 3.0), shelf));
        cycle.SetChucks(8.0F, 6.0F);
        cycle.SetVelScan(20.0F);
        cycle.SetMaxTilts(20.0, 20.0, 20.0);
        cycle.SetProbeRectangle(20.0, 20.0);
        cycle.mProbePointCount = 36;
        cycle.mActiveEyeCode = 'R';
    }
};

}  // namespace phasetest

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "src/job/NDrillFeature.h"
#include "src/materials/NCycleParams.h"
#include "src/toolpath/NConvertToPVT.h"
#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/ToolPathShapes.h"

namespace {

using namespace NPvtGeometry;

NPoint5D Polar(double radius, double angle, double baseRadius, double z = 0.0) {
    NPoint5D p;
    p.Set(radius, NAngle(angle, NAngle::kRadians));
    p.SetBase(baseRadius, NAngle(angle, NAngle::kRadians));
    p.SetFinal(baseRadius, NAngle(angle, NAngle::kRadians));
    p.SetZ(z);
    return p;
}

NSettings Roughing() {
    NSettings s;
    s.phaseType = NPhaseType::kRoughing;
    s.toolOffset = 1.5;
    s.speed = 6.0;
    return s;
}

TEST(NConvertToPVT, MachinePointHoldsDistanceHeightTiltAndDirection) {
    const struct {
        double angle;
        double c;
    } cases[] = {
        {3.0 * kPi / 2.0, kPi / 2.0}, {kPi / 4.0, 5.0 * kPi / 4.0}, {-kPi / 2.0, kPi / 2.0}};
    for (const auto& c : cases) {
        NPoint5D p = Polar(40.0, c.angle, 30.0, 2.0);
        p.SetTilt(NAngle(-0.1, NAngle::kRadians));
        NPointFields::SetGrooveZOffset(p, 0.25);
        const NToolPathPoint m = MachinePoint(p, 1.5, NPhaseType::kRoughing);
        EXPECT_NEAR(m.GetX(), 40.0, 1e-12);
        EXPECT_EQ(m.GetY(), 0.0);
        EXPECT_DOUBLE_EQ(m.GetZ(), 0.5) << "Z less the tool offset; the groove offset only grooves";
        EXPECT_EQ(m.GetB(), -0.1);
        EXPECT_NEAR(m.GetC(), c.c, 1e-12) << c.angle;
        EXPECT_NEAR(m.GetBaseX(), 30.0, 1e-12);
        EXPECT_DOUBLE_EQ(MachinePoint(p, 1.5, NPhaseType::kGrooving).GetZ(), 0.75);
    }
}

TEST(NConvertToPVT, XRotationIsTheRadialDepthDownToTheFinalOutline) {
    NPoint5D p = Polar(30.3, 0.2, 30.0);
    EXPECT_NEAR(ComputeXRotation(p, NPhaseType::kRoughing), 0.3, 1e-12);
    EXPECT_NEAR(ComputeXRotation(p, NPhaseType::kGrooving), 0.3 - 0.5, 1e-5)
        << "grooving measures from 0.5 mm outside the final point";
    NPointFields::SetXRotation(p, 0.7);
    EXPECT_EQ(ComputeXRotation(p, NPhaseType::kShelving), 0.7);
    EXPECT_EQ(ComputeXRotation(p, NPhaseType::kSegmentedShelving), 0.7);
}

TEST(NConvertToPVT, DropsPointsWhoseSegmentIsTooShort) {
    // Roughing: a base point 0.000005 mm farther out at the same Z and angle.
    {
        std::vector<NPoint5D> input = {Polar(40.0, 0.5, 30.0), Polar(40.0, 0.5, 30.000005),
                                       Polar(40.0, 0.6, 30.0)};
        const std::vector<NToolPathPoint> out = Convert(input, Roughing());
        ASSERT_EQ(out.size(), 2u);
        EXPECT_NEAR(out[1].GetC(), 0.6 + kPi, 1e-12);
    }
    // Shelving, shape timing: the same X/Y and another Z.
    {
        NSettings s = Roughing();
        s.phaseType = NPhaseType::kShelving;
        s.shapeTiming = true;
        std::vector<NPoint5D> input = {Polar(40.0, 0.5, 30.0, 0.0), Polar(40.0, 0.5, 30.0, 1.0),
                                       Polar(40.0, 0.6, 30.0, 1.0)};
        EXPECT_EQ(Convert(input, s).size(), 2u) << "the planar length ignores Z";
        s.phaseType = NPhaseType::kFinishing;
        EXPECT_EQ(Convert(input, s).size(), 3u) << "other phases count Z";
    }
}

TEST(NConvertToPVT, FeedComesFromThePointOrThePhaseAndVelocitiesFollow) {
    std::vector<NPoint5D> input;
    for (int i = 0; i < 10; ++i) {
        input.push_back(Polar(40.0, 0.05 * i, 30.0));
    }
    NPointFields::SetFeed(input[4], 3.0);
    const std::vector<NToolPathPoint> out = Convert(input, Roughing());
    ASSERT_EQ(out.size(), 10u);
    EXPECT_DOUBLE_EQ(out[3].GetFeedRate(), 100.0) << "own feed 0: the phase's 6 m/min";
    EXPECT_DOUBLE_EQ(out[4].GetFeedRate(), 50.0) << "own feed 3 m/min";
    EXPECT_EQ(out.front().GetCVelocity(), 0.0);
    EXPECT_EQ(out.back().GetCVelocity(), 0.0);
    EXPECT_GT(out[5].GetCVelocity(), 0.0);
    EXPECT_NEAR(out[2].GetXRotation(), 10.0, 1e-9);
    EXPECT_EQ(out[2].GetZRotation(), 1.5);
}

TEST(NConvertToPVTDrilling, TurnsTheHoleOntoTheXAxis) {
    std::vector<NToolPathPoint> points(1);
    points[0].SetAll(0.0, 21.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    TurnOntoXAxis(points, 0.0, 20.0, 1.0);
    EXPECT_NEAR(points[0].GetX(), 21.0, 1e-12);
    EXPECT_NEAR(points[0].GetY(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(points[0].GetC(), -kPi / 2.0);

    // A tilted drill meets the front surface: X moves by sin(B) (Z - h) / cos(B).
    points[0].SetAll(0.0, 21.0, 3.0, 0.0, 0.2, 0.0, 0.0, 0.0);
    TurnOntoXAxis(points, 0.0, 20.0, 1.0);
    EXPECT_NEAR(points[0].GetX(), 21.0 - std::tan(0.2) * 2.0, 1e-12);
    points[0].SetB(kPi / 2.0);
    EXPECT_THROW(TurnOntoXAxis(points, 0.0, 20.0, 1.0), NToolPathException)
        << "a drill lying flat never meets the front surface";

    // In the chain, with the hole's middle from the drill feature and a drill feed in mm/min.
    const auto eye = testsupport::MakeEye(4.0);
    NCycleParams cycle;
    cycle.mActiveEyeCode = 'R';
    NSpiralParameters::NValues v;
    v.phaseType = NPhaseType::kDrilling;
    v.eye = eye.get();
    v.cycleParams = &cycle;
    v.speed = 0.6;
    v.thirdRate = 9000.0;
    const NSpiralParameters params(v);
    NDrillFeature feature;
    feature.SetFeatureType(1);
    feature.SetStartX(0.0);
    feature.SetStartY(20.0);
    feature.SetEndX(0.0);
    feature.SetEndY(20.0);
    std::vector<NPoint> holes(2);
    holes[0].SetXY(0.0, 21.0);
    holes[1].SetXY(0.0, 19.0);
    std::vector<NToolPathPoint> destination;
    NPhaseCalculationSystem system("Drilling", nullptr, nullptr);
    auto* shape = system.AddProcessor(std::make_unique<NStartShape>(holes));
    // A tool radius of 0: each point becomes its own base point, as the drill paths make them.
    auto* path = system.AddProcessor(std::make_unique<NFindToolPath>(shape, &params));
    auto* convert = system.AddProcessor(
        std::make_unique<NConvertToPVTDrilling>(path, &destination, &params, &feature));
    ASSERT_TRUE(system.Run().IsComplete());
    ASSERT_EQ(destination.size(), 2u);
    EXPECT_NEAR(destination[0].GetX(), 21.0, 1e-9);
    EXPECT_NEAR(destination[1].GetX(), 19.0, 1e-9);
    EXPECT_NEAR(destination[1].GetY(), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(destination[1].GetC(), -kPi / 2.0);
    EXPECT_DOUBLE_EQ(destination[1].GetFeedRate(), 10.0) << "the phase's 0.6 m/min";
    EXPECT_EQ(destination[1].GetValue2(), 9000.0);
    EXPECT_EQ(convert->GetItemCount(), 2u);
    EXPECT_EQ(convert->WriteCsvRow(0).substr(0, 43),
              "X,Y,Z,A,B,C,X Rotation,Z Rotation,FeedRate\n");

    std::vector<NPoint5D> drilled(2);
    drilled[0].SetXY(0.0, 21.0);
    drilled[0].SetBaseXY(0.0, 21.0);
    drilled[1].SetXY(0.0, 19.0);
    drilled[1].SetBaseXY(0.0, 19.0);
    NPointFields::SetFeed(drilled[1], 100.0);
    std::vector<NToolPathPoint> timed;
    ASSERT_TRUE(AppendDrillingPoint(timed, drilled, 0, 0.6, 0.0));
    ASSERT_TRUE(AppendDrillingPoint(timed, drilled, 1, 0.6, 0.0));
    EXPECT_NEAR(timed[1].GetFeedRate(), 100.0, 1e-12)
        << "an own feed of 100 times 0.06 is 6 m/min, 100 mm/s";
}

}  // namespace

/*
 * Checks how the Z of a safety bevel is found, from the single geometric tests up to whole
 * processors. NConeTest and NWheelTest tell how far the lens edge reaches into a tool shaped as a
 * cone or a cylinder, and SolveChamferTriangle and OffsetOutline supply the geometry around them.
 * The wheel test is compared with a brute-force scan that must give the same doubles. The last two
 * tests put NFindFSBZPosition and NFindBSBZPosition behind a PointSource in a calculation system
 * and compare their output with heights taken from the same bevel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "src/job/NBevel.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSafetyBevelZ.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NGeometry.h"
#include "support/ToolPathFakes.h"
#include "support/ToolPathShapes.h"

namespace {

using namespace NSafetyBevelGeometry;

// One degree in radians.
constexpr double kDeg = kPi / 180.0;

// Tool centres on a circle of 40 mm whose final points lie on the edge at 30 mm.
std::vector<NPoint5D> EdgePath(int n) {
    std::vector<NPoint5D> path = testsupport::CirclePath(40.0, n, 30.0);
    for (NPoint5D& p : path) {
        p.SetFinal(30.0, p.GetAngle());
    }
    return path;
}

TEST(NConeTest, RaisesAPointByTheMostANeighbourReachesIntoTheCone) {
    const auto eye = testsupport::MakeThickEye(3.0, 6.0);
    // A reference into the lens that the eye holds, so the eye must stay alive as long as bevel is
    // used.
    const NBevel& bevel = *eye->GetFinishedLens()->GetBevel();
    const double back = bevel.GetBackZ(30.0, 0.0);
    for (const bool isBack : {true, false}) {
        std::vector<NPoint5D> surface = SurfaceCopy(EdgePath(100), bevel, isBack);
        const double z = isBack ? back : bevel.GetFrontZ(30.0, 0.0);
        EXPECT_NEAR(surface[3].GetZ(), z, 1e-12) << "on the cut surface at the final point";
        // Final point 2 stands 5 mm into the cone of point 0.
        surface[2].SetZ(z + (isBack ? 5.0 : -5.0));
        NCone cone;
        cone.back = isBack;
        cone.frontRadius = 12.0;
        cone.chamferAngle = 45.0;
        const NConeTest test(surface, bevel, cone);
        const NLogSource log("Test");
        // 40 and 30 mm from the centre, 7.2 degrees apart; the own final point 10 mm away.
        const double d = std::sqrt(2500.0 - 2400.0 * std::cos(7.2 * kDeg));
        // Final points are kept to six decimals.
        EXPECT_NEAR(test.ZAt(0, log), z + 5.0 - (d - 10.0), 1e-6) << isBack;
        // Point 50 is on the opposite side of the lens, some 70 mm from the raised point, so it
        // keeps the plain surface height.
        EXPECT_NEAR(test.ZAt(50, log), z, 1e-12) << isBack << ": out of the tool's reach";

        // An edge thinner than the minimum: 0.2 more and the chamfer drop.
        const double thickness = bevel.GetEdgeThickness(30.0, 0.5 * kTwoPi);
        cone.minimumEdge = thickness + 0.2;
        cone.chamferDrop = 0.3;
        const NConeTest thin(surface, bevel, cone);
        // The edge lacks 0.2 of the minimum and the drop adds 0.3, so the point rises by 0.5,
        // again on both sides.
        EXPECT_NEAR(thin.ZAt(50, log), z + 0.2 + 0.3, 1e-9) << isBack;
    }
}

TEST(NSafetyBevelGeometry, SolvesTheChamferTriangleAndOffsetsOutlines) {
    // Both cases fit the law of sines: here 90 - 30 = 60 degrees against a right angle, whose sine
    // is 1; below, 90 - 30 - 20 = 40 degrees against 90 + 10 = 100, which gives 2 * 0.643 / 0.985
    // = 1.305.
    EXPECT_NEAR(SolveChamferTriangle(30.0, 0.0, 0.0, 1.0), std::sin(60.0 * kDeg), 1e-12);
    EXPECT_NEAR(SolveChamferTriangle(30.0, 10.0, 20.0, 2.0),
                2.0 * std::sin(40.0 * kDeg) / std::sin(100.0 * kDeg), 1e-12);

    const std::vector<NPoint> circle = testsupport::Circle(20.0, 100);
    // A positive distance grows the outline and a negative one shrinks it.
    for (const double distance : {1.0, -1.0}) {
        const std::vector<NPoint> moved = OffsetOutline(circle, distance);
        ASSERT_EQ(moved.size(), 100u);
        EXPECT_NEAR(moved[17].GetRadius(), 20.0 + distance, 0.002) << distance;
    }
    // Outward round a star the points at its inner corners fold back toward the outline and go.
    const std::vector<NPoint> star = testsupport::Star(30.0, 20.0, 5, 40);
    const std::vector<NPoint> grown = OffsetOutline(star, 2.0);
    EXPECT_LT(grown.size(), star.size());
    for (const NPoint& p : grown) {
        for (const NPoint& q : star) {
            // Each remaining point is measured against each outline point: none may be nearer than
            // the offset of 2, less a slack of 0.0001 and rounding.
            ASSERT_GE(std::hypot(p.GetX() - q.GetX(), p.GetY() - q.GetY()), 2.0 - 0.0001 - 1e-12);
        }
    }
}

TEST(NWheelTest, FindsWhatAScanOfEveryProfilePointFinds) {
    const auto eye = testsupport::MakeThickEye(3.0, 6.0);
    const NBevel& bevel = *eye->GetFinishedLens()->GetBevel();
    std::vector<NPoint> edge = testsupport::Bean(300);
    for (NPoint& p : edge) {
        p.SetZ(bevel.GetFrontZ(p.GetRadius(), p.GetAngle()) + 0.4);
    }
    // The second profile runs 0.5 inside the edge and 0.4 lower relative to the front surface, so
    // it needs heights of its own for its smaller radii.
    std::vector<NPoint> inner = OffsetOutline(edge, -0.5);
    for (NPoint& p : inner) {
        p.SetZ(bevel.GetFrontZ(p.GetRadius(), p.GetAngle()));
    }
    const NWheelTest::NWheel wheel{15.0, 12.0, 5.5};
    const NWheelTest test(edge, inner, wheel);
    int touching = 0;
    for (int i = 0; i < 240; ++i) {
        const double a = kTwoPi * i / 240.0;
        const double edgeRadius = testsupport::BeanRadius(a, nullptr);
        NPoint5D p;
        // The radius, final angle and height vary in cycles of 7, 5 and 3 points, so a combination
        // comes back only after 105 points and the 240 points mix deep, shallow and missing
        // contact.
        p.Set(edgeRadius - 0.3 + 0.01 * (i % 7), NAngle(a, NAngle::kRadians));
        p.SetFinal(edgeRadius, NAngle(a + 0.002 * (i % 5), NAngle::kRadians));
        p.SetZ(bevel.GetFrontZ(edgeRadius, a) + 0.1 * (i % 3));
        p.SetTilt(NAngle(-30.0, NAngle::kDegrees));
        // Every profile point in the wheel, by brute force.
        const double m = AngleDifference(a, p.GetFinalAngle().GetRadians());
        NCylinder cylinder;
        cylinder.SetSize(wheel.radius, wheel.length, wheel.top);
        // The scan works in a frame turned by -a, in which the tool's own direction is the x axis:
        // the cylinder stands at the final point turned by m, and the profile points are turned by
        // the same a below. The tilt of -30 degrees goes in as +30.
        cylinder.Init(std::cos(m) * edgeRadius, std::sin(m) * edgeRadius, p.GetZ(), 30.0);
        // Stays 0 when the wheel touches nothing, and DepthAt must then return exactly 0 as well.
        double expected = 0.0;
        for (const std::vector<NPoint>* profile : {&inner, &edge}) {
            for (const NPoint& q : *profile) {
                double depth = 0.0;
                const double turned = q.GetAngle() - a;
                if (cylinder.TestPoint(q.GetRadius() * std::cos(turned),
                                       q.GetRadius() * std::sin(turned), q.GetZ(), &depth,
                                       nullptr)) {
                    expected = std::max(expected, depth);
                }
            }
        }
        touching += expected > 0.0 ? 1 : 0;
        // Compared without tolerance, so a faster search may skip points but must do the same
        // arithmetic on the deepest one.
        ASSERT_EQ(test.DepthAt(p), expected) << "point " << i;
    }
    // Without contact both sides would agree on 0 and the comparison would prove little.
    EXPECT_GT(touching, 30) << "the points were chosen so that the wheel reaches the edge";
}

// A front safety bevel over a round edge of 30 mm on a 3 D lens 6 mm thick.
struct FrontBench {
    std::unique_ptr<NEye> eye = testsupport::MakeThickEye(3.0, 6.0);
    NTool tool;
    testsupport::FakePhase finishing;
    NSpiralParameters::NValues values;

    // values keeps plain pointers to the eye and the tool of this bench, so the bench must stay in
    // place while they are in use.
    FrontBench() {
        tool.mFrontRadius.SetValue(15.0);
        tool.mSafetyBevelFrontDepth.SetValue(0.4);
        tool.mBevelZPosition.SetValue(4.0);
        tool.mFrontBevelWidth.SetValue(1.0);
        tool.mSafetyBevelZPosition.SetValue(1.0);
        finishing.outline = testsupport::Circle(30.0, 200);
        values.phaseType = NPhaseType::kFrontSafetyBevel;
        values.eye = eye.get();
        values.tool = &tool;
    }

    // linked is the phase whose edge is followed and may be null, which ends in an error code. The
    // code has to be checked before the returned points are used.
    std::vector<NPoint5D> Run(const NToolPathPhase* linked, double minimumEdge, int32_t& code) {
        const NSpiralParameters params(values);
        std::vector<NPoint5D> path = EdgePath(200);
        for (NPoint5D& p : path) {
            // Moves the tool centres from 40 mm in to the edge at 30 mm; the final points are
            // there already.
            p.Set(30.0, p.GetAngle());
        }
        NPhaseCalculationSystem system("FrontSafetyBevel", nullptr, nullptr);
        // Added ahead of the Z processor, which reads its output.
        auto* source = system.AddProcessor(std::make_unique<testsupport::PointSource>(path));
        auto* z = system.AddProcessor(
            std::make_unique<NFindFSBZPosition>(source, &params, linked, minimumEdge));
        code = system.Run().code;
        // The points are returned by value because the system, which owns z, is destroyed when
        // this function returns.
        return z->GetOutput().GetPoints();
    }
};

TEST(NFindFSBZPosition, TiltsTheWheelAndKeepsTheMinimumEdge) {
    FrontBench bench;
    int32_t code = 0;
    const std::vector<NPoint5D> out = bench.Run(&bench.finishing, 0.0, code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(out.size(), 200u);
    const NBevel& bevel = *bench.eye->GetFinishedLens()->GetBevel();
    for (const NPoint5D& p : out) {
        ASSERT_NEAR(p.GetTilt().GetDegrees(), -30.0, 1e-12) << "the wheel's fixed tilt";
        const double chamfer =
            bevel.GetFrontZ(30.0, 0.0) +
            SolveChamferTriangle(30.0, 0.0, bevel.GetBaseCurveAngle(30.0, 0.0), 0.4);
        // An upper bound only: reaching the edge may push a point lower, but not higher.
        ASSERT_LE(p.GetZ(), chamfer + 1e-9) << "never above the chamfer's lower edge";
    }
    const double thickness = bevel.GetEdgeThickness(30.0, 0.0);
    const std::vector<NPoint5D> thin = bench.Run(&bench.finishing, thickness + 0.2, code);
    ASSERT_EQ(code, 0);
    // In total 0.2 + 0.5 * 0.4 = 0.4 lower than without a minimum. On the front, more room for the
    // edge means a smaller Z.
    EXPECT_NEAR(thin[5].GetZ(), out[5].GetZ() - 0.2 - std::sin(30.0 * kDeg) * 0.4, 1e-9)
        << "an edge 0.2 too thin lowers the point by 0.2 and the chamfer drop";

    bench.Run(nullptr, 0.0, code);
    EXPECT_EQ(code, NToolPathError::kCalculationFailed) << "no earlier edge to follow";
}

TEST(NFindBSBZPosition, AddsTheSpiralsOwnZ) {
    const auto eye = testsupport::MakeThickEye(3.0, 6.0);
    NTool tool;
    tool.mFrontRadius.SetValue(12.0);
    tool.mSafetyBevelAngle.SetValue(45.0);
    NSpiralParameters::NValues v;
    v.phaseType = NPhaseType::kBackSafetyBevel;
    v.eye = eye.get();
    v.tool = &tool;
    const NSpiralParameters params(v);
    std::vector<NPoint5D> path = EdgePath(100);
    for (size_t i = 0; i < path.size(); ++i) {
        // A ramp from 0 to 0.99, different at each point, so a Z that is lost or taken from a
        // neighbour shows.
        path[i].SetZ(0.01 * static_cast<double>(i));
    }
    NPhaseCalculationSystem system("BackSafetyBevel", nullptr, nullptr);
    auto* source = system.AddProcessor(std::make_unique<testsupport::PointSource>(path));
    auto* z = system.AddProcessor(std::make_unique<NFindBSBZPosition>(source, &params, 0.0));
    ASSERT_TRUE(system.Run().IsComplete());
    const double back = eye->GetFinishedLens()->GetBevel()->GetBackZ(30.0, 0.0);
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_NEAR(z->GetOutput().GetPoint(i).GetZ(), back + 0.01 * i, 1e-9)
            << "a round edge of even thickness reaches into no cone";
    }
    // The name goes into error texts and dump file names, and it is not the class name.
    EXPECT_EQ(z->GetName(), "FindBackSBZPosition");
    EXPECT_EQ(z->GetItemCount(), 100u);
}

}  // namespace

/*
 * Checks how the Z of a path point is found, either from the front surface below the cutting edge
 * or from the bevel apex at the finished edge. It also covers the smoothing of Z and the clearance
 * that moves points outwards near a step in the bevel. The single functions are tried on made-up
 * points first, and the last test runs the whole step in a calculation chain behind a start shape.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "src/job/NBevel.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/toolpath/NZPosition.h"
#include "support/ToolPathShapes.h"

namespace {

using namespace NZPositionGeometry;

// Base and final radius lie 10 mm inside the given radius, so PolarPoint(40, ...) describes an
// edge at 30 mm.
NPoint5D PolarPoint(double radius, double degrees, double z = 0.0) {
    NPoint5D p;
    p.Set(radius, NAngle(degrees, NAngle::kDegrees));
    p.SetBase(radius - 10.0, NAngle(degrees, NAngle::kDegrees));
    p.SetFinal(radius - 10.0, NAngle(degrees, NAngle::kDegrees));
    p.SetZ(z);
    return p;
}

TEST(NFindZPosition, SurfaceModeAddsTheFrontSurfaceInThePointsOwnMeridian) {
    // A toric front: 4 D along 0 degrees, 8 D along 90 degrees.
    const auto eye = testsupport::MakeEye(4.0, 8.0, 0.0);
    const NLens& lens = *eye->GetFinishedLens();
    // Subtracted from the radius of the point to reach the lens: 35 - 10 = 25 mm, the radius at
    // which the expected surface height is taken.
    const double cutting = 10.0;
    const struct {
        double degrees;
        double z;
    } cases[] = {{0.0, 0.5}, {90.0, 0.0}, {45.0, -0.25}, {270.0, 0.0}};
    for (const auto& c : cases) {
        const NPoint5D p = PolarPoint(35.0, c.degrees, c.z);
        EXPECT_DOUBLE_EQ(SurfaceZ(lens, p, cutting), c.z + lens.GetFrontSurfaceZ(25.0, c.degrees))
            << c.degrees << ": the incoming Z stays and the surface of this meridian is added";
    }
    // Makes sure that the meridians really differ at this radius; on a rotationally symmetric
    // front the loop above would pass even if the angle were ignored.
    EXPECT_NE(SurfaceZ(lens, PolarPoint(35.0, 0.0), cutting),
              SurfaceZ(lens, PolarPoint(35.0, 90.0), cutting))
        << "a toric surface differs between its meridians";
}

TEST(NFindZPosition, ApexModeFollowsTheBevelAtTheFinishedEdge) {
    // Grooving ignores the flag, while for finishing the flag decides.
    EXPECT_TRUE(UsesApexMode(NPhaseType::kGrooving, false)) << "grooving always";
    EXPECT_TRUE(UsesApexMode(NPhaseType::kFinishing, true));
    EXPECT_FALSE(UsesApexMode(NPhaseType::kFinishing, false));
    EXPECT_FALSE(UsesApexMode(NPhaseType::kRoughing, false));

    const auto eye = testsupport::MakeEye(6.0);
    const NBevel& bevel = *eye->GetFinishedLens()->GetBevel();
    std::vector<NPoint5D> reference;
    for (int i = 0; i < 400; ++i) {
        // 400 points at 0.9 degrees close the full circle. Even indices have base radius 30 and
        // odd ones 31, so an interpolated radius can be told from that of a neighbour.
        reference.push_back(PolarPoint(40.0 + (i % 2), i * 0.9));  // base radii 30 and 31
    }
    const NPathLookup lookup(reference);
    // On a reference point, and half way between two.
    const double toolRadius = 11.0, cutting = 10.5;
    // 0.9 degrees is reference point 1 with base radius 31. The 0.5 is tool radius minus cutting
    // radius, 11 - 10.5. The radius of 50 does not enter the result; only the angle of the point
    // is used.
    EXPECT_DOUBLE_EQ(ApexZ(bevel, lookup, PolarPoint(50.0, 0.9), toolRadius, cutting),
                     bevel.GetApexZ(31.0 - 0.5, 0.9 * kPi / 180.0));
    // 1.35 degrees lies midway between 0.9 (radius 31) and 1.8 (radius 30), which gives 30.5.
    EXPECT_NEAR(ApexZ(bevel, lookup, PolarPoint(50.0, 1.35), toolRadius, cutting),
                bevel.GetApexZ(30.5 - 0.5, 1.35 * kPi / 180.0), 1e-12);
    EXPECT_THROW(ApexZ(bevel, NPathLookup(), PolarPoint(50.0, 1.35), toolRadius, cutting),
                 NToolPathException)
        << "an edge that does not surround the centre";
}

TEST(NFindZPosition, SmoothsInnerPointsOnly) {
    // The first and last points are held fixed, so a list of one or two has no inner point to
    // smooth.
    for (const size_t n : {size_t{1}, size_t{2}}) {
        std::vector<NPoint5D> points(n);
        points[0].SetZ(4.0);
        SmoothZ(points, NZPositionGeometry::kSmoothingPasses);
        EXPECT_EQ(points[0].GetZ(), 4.0) << n << " points are left alone";
    }
    std::vector<NPoint5D> three(3);
    three[1].SetZ(1.0);
    SmoothZ(three, NZPositionGeometry::kSmoothingPasses);
    EXPECT_EQ(three[0].GetZ(), 0.0);
    // Each pass halves the middle because both neighbours stay at 0: 1, 0.5, 0.25 and so on down
    // to 1/1024.
    EXPECT_DOUBLE_EQ(three[1].GetZ(), std::pow(0.5, 10)) << "ten passes halve the middle";
    EXPECT_EQ(three[2].GetZ(), 0.0);
}

// A bevel whose apex steps up by 2 mm at the angle of 1 radian (and down again at 0).
class StepBevel : public NBevel {
public:
    using NBevel::NBevel;
    // The radius is ignored, so the height depends on the angle alone and the steps sit at the
    // same place for every point.
    double GetApexHeight(double, double angle) const override {
        return NormalizeRadians(angle) > 1.0 ? 2.0 : 0.0;
    }
};

TEST(NFindZPosition, BevelClearanceWidensOnlyWhereANeighbourBevelStandsOut) {
    const auto eye = testsupport::MakeEye(6.0);
    const NLens& lens = *eye->GetFinishedLens();
    std::vector<NPoint5D> points;
    for (int i = 0; i < 200; ++i) {
        points.push_back(PolarPoint(35.0, i * 1.8));
    }
    // The lens's own bevel on a round lens: every apex at the same height, nothing moves.
    std::vector<NPoint5D> round = points;
    // Exact equality is expected below: without a height difference the radius must not change
    // even by rounding.
    ApplyBevelClearance(round, *lens.GetBevel(), 11.0, 10.0);
    for (size_t i = 0; i < round.size(); ++i) {
        EXPECT_EQ(round[i].GetRadius(), points[i].GetRadius()) << i;
    }
    // A step in the bevel: the points within the tool's reach of it move out, the others stay.
    const StepBevel step(lens, lens.GetCutterBevelData(), 0.0);
    std::vector<NPoint5D> stepped = points;
    ApplyBevelClearance(stepped, step, 11.0, 10.0);
    // One radian in degrees, about 57.3, the place where the bevel steps up.
    const double stepDegrees = 180.0 / kPi;
    for (size_t i = 0; i < stepped.size(); ++i) {
        // The distance is taken to the nearer of the two steps. The one at 0 can be reached from
        // both ends of the list, hence both degrees and 360 - degrees.
        const double degrees = i * 1.8;
        const double fromStep =
            std::min({std::fabs(degrees - stepDegrees), degrees, 360.0 - degrees});
        if (fromStep > 10.0) {
            EXPECT_EQ(stepped[i].GetRadius(), 35.0) << i << ": out of the tool's reach";
        }
        // Holds for all points, near a step or not: clearance moves a point outwards or leaves it,
        // never inwards.
        EXPECT_GE(stepped[i].GetRadius(), 35.0) << i;
    }
    // Index 32 is at 57.6 degrees and index 31 at 55.8, on either side of the step at 57.3, so
    // both sides of it must widen.
    EXPECT_GT(stepped[32].GetRadius(), 35.0) << "the first point past the step";
    EXPECT_GT(stepped[31].GetRadius(), 35.0) << "the last point before it";
}

TEST(NFindZPosition, RunsInTheChainAndSmooths) {
    const auto eye = testsupport::MakeEye(4.0);
    NSpiralParameters params(testsupport::RoughingValues(eye.get()));
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    // The system takes ownership and returns a plain pointer, which stays usable while the system
    // exists.
    auto* shape = system.AddProcessor(std::make_unique<NStartShape>(testsupport::Bean(400)));
    // The step takes two inputs; here the same shape serves as both.
    auto* z = system.AddProcessor(std::make_unique<NFindZPosition>(shape, shape, &params));
    ASSERT_TRUE(system.Run().IsComplete());
    ASSERT_EQ(z->GetItemCount(), 400u);
    ASSERT_EQ(z->GetOutput().GetCount(), 400u);
    const NLens& lens = *eye->GetFinishedLens();
    const NPoint5D& first = z->GetOutput().GetPoint(0);
    // Smoothing leaves the end points alone, so the first Z is still the pure surface height, at
    // the radius of the point less 10 mm.
    EXPECT_DOUBLE_EQ(first.GetZ(), lens.GetFrontSurfaceZ(first.GetRadius() - 10.0, 0.0))
        << "the first point keeps its own Z";
    // The header comes together with row 0.
    EXPECT_EQ(z->WriteCsvRow(0).substr(0, 6), "X,Y,Z\n");

    NSpiralParameters::NValues noEye = testsupport::RoughingValues(nullptr);
    const NSpiralParameters withoutLens(noEye);
    NPhaseCalculationSystem failing("Roughing", nullptr, nullptr);
    auto* s = failing.AddProcessor(std::make_unique<NStartShape>(testsupport::Circle(30, 40)));
    failing.AddProcessor(std::make_unique<NFindZPosition>(s, s, &withoutLens));
    // Without an eye there is no lens to measure; the chain reports this as an error code from Run
    // and lets no exception out.
    EXPECT_EQ(failing.Run().code, NToolPathError::kCalculationFailed);
}

}  // namespace

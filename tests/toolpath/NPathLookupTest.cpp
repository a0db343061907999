/*
 * Compares NPathLookup with a plain linear walk over the same closed path. FoldedPath builds a
 * path on which one angle can fall into several segments, and Walk answers by trying the segments
 * in order with InterpolateOnArc. The first test asks both for the same angles and demands
 * identical doubles, so the lookup must pick the same segment and do the same arithmetic. The
 * second test works on three points whose answers can be found by hand, and also covers angles
 * that no segment holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/toolpath/NPathLookup.h"
#include "src/utils/geometry/NGeometry.h"

namespace {

// A path that folds: a wavy closed loop with a stretch that runs backwards and an inner loop,
// angles both in [0, 2 pi) and in (-pi, pi].
std::vector<NPoint5D> FoldedPath() {
    std::vector<NPoint5D> path;
    for (int i = 0; i < 700; ++i) {
        // The wobble can change by up to 0.03 * 2 * sin(0.45) = 0.026 between neighbours, more
        // than the even step of 2 pi / 700 = 0.009, so some segments run backwards.
        double a = kTwoPi * i / 700.0 + 0.03 * std::sin(i * 0.9);
        if (i % 2 == 1) {
            a -= kTwoPi;  // the same direction written another way
        }
        NPoint5D p;
        p.Set(30.0 + 3.0 * std::sin(5.0 * a) + (i > 200 && i < 220 ? -12.0 : 0.0),
              NAngle(a, NAngle::kRadians));
        // The base angle strays from the point's own by up to 0.01, so a base lookup can land in
        // another segment than a radius lookup at the same angle.
        p.SetBase(20.0 + std::cos(a), NAngle(a + 0.01 * std::sin(3.0 * i), NAngle::kRadians));
        path.push_back(p);
    }
    return path;
}

// The walk over every segment in order that the lookup must agree with bit for bit.
struct Walk {
    // Held by reference, so the path must outlive the Walk.
    const std::vector<NPoint5D>& p;
    size_t Next(size_t k) const { return (k + 1) % p.size(); }
    double Radius(double angle, bool base) const {
        for (size_t k = 0; k <= p.size(); ++k) {
            // On the last pass k equals the size, and the modulo brings it back to segment 0
            // instead of past the end.
            const size_t a = k % p.size();
            double value = 0.0;
            const double a0 =
                base ? p[a].GetBaseAngle().GetRadians() : p[a].GetAngle().GetRadians();
            const double a1 =
                base ? p[Next(a)].GetBaseAngle().GetRadians() : p[Next(a)].GetAngle().GetRadians();
            const double r0 = base ? p[a].GetBaseRadius() : p[a].GetRadius();
            const double r1 = base ? p[Next(a)].GetBaseRadius() : p[Next(a)].GetRadius();
            // The first segment that holds the angle wins, so on a fold the order of the segments
            // decides the answer.
            if (InterpolateOnArc(angle, value, a0, a1, r0, r1)) {
                return value;
            }
        }
        return NPathLookup::kNotFound;
    }
    double Largest(double angle) const {
        // An angle that no segment holds gives 0.0 here, not kNotFound.
        double best = 0.0;
        for (size_t k = 0; k <= p.size(); ++k) {
            const size_t a = k % p.size();
            double value = 0.0;
            if (InterpolateOnArc(angle, value, p[a].GetAngle().GetRadians(),
                                 p[Next(a)].GetAngle().GetRadians(), p[a].GetRadius(),
                                 p[Next(a)].GetRadius()) &&
                value > best) {
                best = value;
            }
        }
        return best;
    }
};

TEST(NPathLookup, AnswersExactlyAsAWalkOverEverySegment) {
    const std::vector<NPoint5D> path = FoldedPath();
    const NPathLookup lookup(path);
    const Walk walk{path};
    for (int q = 0; q < 1500; ++q) {
        // Runs from -7 to just under 7, beyond a full turn of 6.283 both ways, so angles outside
        // the path's own ranges are asked too.
        const double angle = -7.0 + 14.0 * q / 1500.0;
        ASSERT_EQ(lookup.RadiusAt(angle), walk.Radius(angle, false)) << angle;
        ASSERT_EQ(lookup.BaseRadiusAt(angle), walk.Radius(angle, true)) << angle;
        ASSERT_EQ(lookup.LargestRadiusAt(angle, 0.0).radius, walk.Largest(angle)) << angle;
    }
    // At the points themselves.
    for (const NPoint5D& p : path) {
        // This angle ends one segment and starts the next, so both can claim it.
        const double angle = p.GetAngle().GetRadians();
        ASSERT_EQ(lookup.RadiusAt(angle), walk.Radius(angle, false));
    }
}

TEST(NPathLookup, LargestRadiusInterpolatesTheBasePointAlongItsSegment) {
    std::vector<NPoint5D> path(3);
    path[0].Set(30.0, NAngle(0.0, NAngle::kRadians));
    path[0].SetBase(20.0, NAngle(0.0, NAngle::kRadians));
    path[1].Set(40.0, NAngle(1.0, NAngle::kRadians));
    path[1].SetBase(24.0, NAngle(0.8, NAngle::kRadians));
    path[2].Set(30.0, NAngle(2.0, NAngle::kRadians));
    path[2].SetBase(20.0, NAngle(2.0, NAngle::kRadians));
    const NPathLookup lookup(path);
    // 0.5 lies half way from 0 to 1: radius 30 + 10 / 2 = 35, base radius 20 + 4 / 2 = 22, base
    // angle 0.8 / 2 = 0.4.
    const NPathLookup::NHit hit = lookup.LargestRadiusAt(0.5, 0.0);
    ASSERT_TRUE(hit.found);
    EXPECT_DOUBLE_EQ(hit.radius, 35.0);
    EXPECT_DOUBLE_EQ(hit.baseAngle, 0.4) << "half way along the base angles";
    EXPECT_DOUBLE_EQ(hit.baseRadius, 22.0);
    // The closing segment from 2 back to 0 takes the short way round, so it does not pass 4.
    EXPECT_EQ(lookup.RadiusAt(4.0), NPathLookup::kNotFound) << "no segment holds 4 radians";
    EXPECT_FALSE(lookup.LargestRadiusAt(4.0, 0.0).found);
    EXPECT_EQ(NPathLookup().RadiusAt(1.0), NPathLookup::kNotFound);
}

}  // namespace

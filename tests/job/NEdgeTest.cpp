/*
 * Tests the lens outline: building it from traces, circles and mirrored shapes, putting it in
 * order, refining it, measuring it, scaling it to a size, and looking up points by index, angle or
 * height. The shape holds unscaled points and a size scale is applied when measuring, so many
 * tests set the scale and expect results to follow. Angle lookups are compared with a plain walk
 * over the arcs, including after changes to the shape and from several threads at once. The
 * remaining tests pin defaults and how unset values are handled by the setters.
 */
#include "src/job/NEdge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "src/utils/geometry/NGeometry.h"

namespace {

constexpr double kUnset = NUtils::kUnsetReal;

// Appends cartesian points as they are (angles not normalised).
void AddXY(NEdge& edge, std::initializer_list<std::pair<double, double>> points) {
    for (const auto& [x, y] : points) {
        edge.GetShape()->Append(std::make_unique<NPoint2D>(x, y));
    }
}

// Places n points counter-clockwise from angle 0. Moving the centre off the origin makes radii and
// angle steps uneven, which is what the lookup tests need.
void AddPolygon(NEdge& edge, int n, double radius, double centerX = 0, double centerY = 0) {
    for (int i = 0; i < n; ++i) {
        const double t = kTwoPi * i / n;
        edge.GetShape()->Append(std::make_unique<NPoint2D>(centerX + radius * std::cos(t),
                                                           centerY + radius * std::sin(t)));
    }
}

TEST(NEdge, StartsWithTheDocumentedSettings) {
    NEdge edge;
    EXPECT_EQ(edge.GetPointCount(), 0u);
    EXPECT_FALSE(edge.IsEvenlySpaced());
    EXPECT_EQ(edge.GetSize(), 0.0);
    EXPECT_EQ(edge.GetSizeFormat(), NUtils::kUnsetInt);
    EXPECT_EQ(edge.GetSizeScale(), 1.0);
    EXPECT_EQ(edge.GetEdgeAngle(), 'F');
    EXPECT_EQ(edge.GetGrooveAngle(), 'F');
    EXPECT_EQ(edge.GetRimlessAngle(), 'F');
    EXPECT_EQ(edge.GetEdgeAngleModifier(), kUnset);
    EXPECT_FALSE(edge.IsThick() || edge.IsAntiReflective() || edge.IsPolish());
    EXPECT_TRUE(edge.IsUseDefaultPolish() && edge.IsUseDefaultFrontSB() &&
                edge.IsUseDefaultBackSB());
    // The safety bevel widths start with a usable default, while groove width and depth start as
    // not set.
    EXPECT_DOUBLE_EQ(edge.GetFrontSBWidth(), 0.1);
    EXPECT_DOUBLE_EQ(edge.GetBackSBWidth(), 0.1);
    EXPECT_EQ(edge.GetGrooveWidth(), kUnset);
    EXPECT_EQ(edge.GetGrooveDepth(), kUnset);
    EXPECT_EQ(edge.GetSizeParam().GetName(), "Size");
    EXPECT_EQ(edge.GetThickParam().GetName(), "Thick");
}

TEST(NEdge, InitializeResetsSettingsButKeepsTheShape) {
    NEdge edge;
    AddPolygon(edge, 8, 10);
    edge.SetThick(1);
    edge.SetEdgeAngle('D', 12);
    edge.SetSizeScale(2);
    edge.SetUseDefaultPolish(false);
    edge.Initialize();
    EXPECT_EQ(edge.GetPointCount(), 8u);
    EXPECT_FALSE(edge.IsThick());
    EXPECT_EQ(edge.GetEdgeAngle(), 'F');
    EXPECT_EQ(edge.GetEdgeAngleModifier(), kUnset);
    EXPECT_EQ(edge.GetSizeScale(), 1.0);
    EXPECT_TRUE(edge.IsUseDefaultPolish());
}

TEST(NEdge, BuildsTheShapeFromATrace) {
    // Trace radii are in hundredths, so 2500 becomes a radius of 25. With no angles given, 400
    // radii are spread evenly at 360 / 400 = 0.9 degrees.
    const std::vector<int32_t> radii400(400, 2500);
    const std::vector<int32_t> none;
    NEdge edge;
    edge.SetShapeFromTrace(radii400, none, true, none, none, false);
    ASSERT_EQ(edge.GetPointCount(), 400u);
    EXPECT_TRUE(edge.IsEvenlySpaced());
    EXPECT_DOUBLE_EQ(edge.GetShape()->GetPoint(1)->GetAngle(), kTwoPi / 400);
    EXPECT_NEAR(edge.GetShape()->GetPoint(1)->GetAngle() * 180 / kPi, 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(edge.GetShape()->GetPoint(7)->GetRadius(), 25);

    // Own angles in hundredths of a degree.
    edge.SetShapeFromTrace({2000, 2100, 2200, 2300}, {0, 9000, 18000, 27000}, false, none, none,
                           true);
    ASSERT_EQ(edge.GetPointCount(), 4u);
    EXPECT_FALSE(edge.IsEvenlySpaced());
    // 18000 hundredths are 180 degrees, which is pi.
    EXPECT_DOUBLE_EQ(edge.GetShape()->GetPoint(2)->GetAngle(), kPi);
    EXPECT_DOUBLE_EQ(edge.GetShape()->GetPoint(2)->GetRadius(), 22);
}

TEST(NEdge, FallsBackToTheOtherEyesTraceMirrored) {
    const std::vector<int32_t> none;
    NEdge edge;
    // Own arrays of different lengths: the other eye's trace, angle pi - a, normalised.
    edge.SetShapeFromTrace({2000, 2100}, {0}, false, {3000, 3100, 3200, 3300},
                           {0, 9000, 18000, 27000}, true);
    ASSERT_EQ(edge.GetPointCount(), 4u);
    EXPECT_TRUE(edge.IsEvenlySpaced());
    // pi - {0, pi/2, pi, 3pi/2} = {pi, pi/2, 0, -pi/2}: from the smallest angle 0 (radius 32)
    // counter-clockwise: 0 (32), pi/2 (31), pi (30), 3pi/2 (33).
    const double radii[] = {32, 31, 30, 33};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(edge.GetShape()->GetPoint(i)->GetAngle(), i * kPi / 2, 1e-12);
        EXPECT_DOUBLE_EQ(edge.GetShape()->GetPoint(i)->GetRadius(), radii[i]);
    }
    // The other eye's radii alone: angle pi - i 2pi/n.
    edge.SetShapeFromTrace(none, none, false, {3000, 3100, 3200, 3300}, none, false);
    EXPECT_EQ(edge.GetPointCount(), 4u);
    // The third radius lies at pi - 2 * pi/2 = 0, the smallest angle, so its 3200 leads the shape.
    EXPECT_DOUBLE_EQ(edge.GetShape()->GetPoint(0)->GetRadius(), 32);
    // Nothing usable: empty.
    edge.SetShapeFromTrace({1}, {1, 2}, true, {1}, {1, 2}, true);
    // The shape still held four points from the call before, so a count of 0 shows that unusable
    // input clears it.
    EXPECT_EQ(edge.GetPointCount(), 0u);
    edge.SetShapeFromTrace(none, {5}, true, none, none, true);
    EXPECT_EQ(edge.GetPointCount(), 0u);
}

TEST(NEdge, NormalizeRunsCounterClockwiseFromTheSmallestAngle) {
    NEdge edge;
    // Clockwise, starting at 3pi/2 - 0.1 (as -pi/2 - 0.1 before normalising).
    for (const double a : {-kPi / 2 - 0.1, -kPi, kPi / 2, 0.2, -0.3}) {
        // With kConvertRadians the constructor takes an angle and a radius. A radius of 10 + a
        // marks each point, so 10.2 at index 0 proves that radii move together with their angles.
        edge.GetShape()->Append(std::make_unique<NPoint2D>(a, 10 + a, kConvertRadians));
    }
    edge.Normalize();
    ASSERT_EQ(edge.GetPointCount(), 5u);
    const double expected[] = {0.2, kPi / 2, kPi, 3 * kPi / 2 - 0.1, kTwoPi - 0.3};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(edge.GetShape()->GetPoint(i)->GetAngle(), expected[i], 1e-12) << i;
    }
    EXPECT_DOUBLE_EQ(edge.GetShape()->GetPoint(0)->GetRadius(), 10.2);
    NEdge empty;
    empty.Normalize();
    EXPECT_EQ(empty.GetPointCount(), 0u);
}

TEST(NEdge, MirrorsShapesAndBakesTheOtherScaleIn) {
    NEdge source;
    for (const double degrees : {10.0, 100.0, 200.0}) {
        source.AddPoint(20, degrees * 400 / 360);  // grads
    }
    EXPECT_NEAR(source.GetShape()->GetPoint(1)->GetAngle(), 100 * kPi / 180, 1e-12);
    // The copy multiplies the scale into the radii, 20 * 1.5 = 30, so the mirrored points are
    // larger themselves.
    source.SetSizeScale(1.5);
    NEdge mirrored;
    mirrored.CopyMirrored(source);
    ASSERT_EQ(mirrored.GetPointCount(), 3u);
    // pi - a: 170, 80, -20 -> 340 degrees; sorted from 80.
    const double expected[] = {80, 170, 340};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(mirrored.GetShape()->GetPoint(i)->GetAngle() * 180 / kPi, expected[i], 1e-9);
        EXPECT_DOUBLE_EQ(mirrored.GetShape()->GetPoint(i)->GetRadius(), 30);
    }
    mirrored.SetShapeMirrored(*source.GetShape());
    // The three points from the copy remain and three more are added, so a caller wanting a fresh
    // outline has to clear the shape first.
    EXPECT_EQ(mirrored.GetPointCount(), 6u) << "mirroring appends";
}

TEST(NEdge, MakesACircleOf400Points) {
    NEdge edge;
    edge.MakeCircle(40, 30, 0, 0);
    ASSERT_EQ(edge.GetPointCount(), 400u);
    EXPECT_NEAR(edge.GetShape()->GetPoint(123)->GetRadius(), 20, 1e-12);
    // When the first diameter is not set, or is negative as below, the second one is used: 30 / 2
    // = 15.
    edge.MakeCircle(kUnset, 30, 0, 0);
    EXPECT_NEAR(edge.GetShape()->GetPoint(5)->GetRadius(), 15, 1e-12);
    edge.MakeCircle(-1, 30, 2, 0);
    // The centre sits at x = 2, so the radius from the origin is 15 + 2 = 17 at angle 0 and 15 - 2
    // = 13 half a turn on, at point 200.
    EXPECT_NEAR(edge.GetShape()->GetPoint(0)->GetRadius(), 17, 1e-12);
    EXPECT_NEAR(edge.GetShape()->GetPoint(200)->GetRadius(), 13, 1e-12);
}

TEST(NEdge, DensifyCutsLongPiecesIntoEqualParts) {
    NEdge square;
    AddXY(square, {{5, -5}, {5, 5}, {-5, 5}, {-5, -5}});
    square.Densify();
    ASSERT_EQ(square.GetPointCount(), 4u * 27) << "ceil(10 * 8 / 3) = 27 parts per side";
    for (uint32_t i = 0; i + 1 < square.GetPointCount(); ++i) {
        EXPECT_NEAR(NPoint2D::Distance(*square.GetShape()->GetPoint(i),
                                       *square.GetShape()->GetPoint(i + 1)),
                    10.0 / 27, 1e-9);
    }
    // It starts after point 0 and ends with it.
    EXPECT_NEAR(square.GetShape()->GetPoint(26)->GetX(), 5, 1e-12);
    EXPECT_NEAR(square.GetShape()->GetPoint(26)->GetY(), 5, 1e-12);
    // Index 107 is the last of the 108 points; the closing side ends at the original point 0, (5,
    // -5).
    EXPECT_NEAR(square.GetShape()->GetPoint(107)->GetY(), -5, 1e-12);

    NEdge fine;
    // Each side, the closing one included, is 0.7 long. The formula would give ceil(0.7 * 8 / 3) =
    // 2 parts, so it is the 0.75 limit that keeps them whole.
    AddXY(fine, {{10, 0}, {10, 0.7}, {9.3, 0.7}, {9.3, 0}});
    fine.Densify();
    EXPECT_EQ(fine.GetPointCount(), 4u) << "pieces below 0.75 mm stay whole";
    NEdge empty;
    empty.Densify();
    EXPECT_EQ(empty.GetPointCount(), 0u);
}

TEST(NEdge, DensifyOfAnOutlineFarBeyondAnyLensStaysBounded) {
    // Radii of a damaged document: the pieces would need millions of parts.
    NEdge huge;
    AddXY(huge, {{1e5, -1e5}, {1e5, 1e5}, {-1e5, 1e5}, {-1e5, -1e5}, {0, -20}});
    huge.Densify();
    // A side of 2e5 alone would ask for over 530,000 parts, so the cap must take precedence over
    // the spacing.
    EXPECT_LE(huge.GetPointCount(), NEdge::kMaxDensePoints);
    EXPECT_GE(huge.GetPointCount(), 5u) << "every point of the shape is kept";
    EXPECT_NEAR(huge.GetShape()->GetPoint(huge.GetPointCount() - 1)->GetX(), 1e5, 1e-6);

    NEdge infinite;
    infinite.GetShape()->Append(std::make_unique<NPoint2D>(0.0, INFINITY, kConvertRadians));
    AddXY(infinite, {{10, 0}, {0, 10}});
    infinite.Densify();
    // Both pieces touching the infinite point stay as they are. The piece from (10, 0) to (0, 10)
    // is 14.14 long, and ceil(14.14 * 8 / 3) = 38 parts add 37 points.
    EXPECT_EQ(infinite.GetPointCount(), 3u + 37) << "only the finite piece is cut";
}

TEST(NEdge, MeasuresTheScaledShape) {
    NEdge edge;
    AddXY(edge, {{10, -4}, {10, 6}, {-20, 6}, {-20, -4}});
    EXPECT_NEAR(edge.GetPerimeter(), 80, 1e-9);
    EXPECT_NEAR(edge.GetBoxWidth(), 30, 1e-9);
    EXPECT_NEAR(edge.GetBoxHeight(), 10, 1e-9);
    // Twice the largest distance from x = 0, here 2 * 20, so it exceeds the box width of 30 when
    // the outline is off centre.
    EXPECT_NEAR(edge.GetSymmetricWidth(), 40, 1e-9);
    EXPECT_NEAR(edge.GetEffectiveDiameter(), 2 * std::hypot(20.0, 6.0), 1e-9);
    double min = 0, max = 0;
    edge.GetXExtremes(min, max);
    EXPECT_NEAR(min, -20, 1e-9);
    EXPECT_NEAR(max, 10, 1e-9);
    // Either output may be null when the caller needs just one extreme.
    edge.GetYExtremes(nullptr, &max);
    EXPECT_NEAR(max, 6, 1e-9);
    edge.SetSizeScale(2);
    EXPECT_NEAR(edge.GetPerimeter(), 160, 1e-9);
    EXPECT_NEAR(edge.GetScaledPoint(2).GetRadius(), 2 * std::hypot(20.0, 6.0), 1e-9);
    // Indexes wrap around the outline: 9 % 4 = 1.
    EXPECT_EQ(edge.WrapIndex(9), 1u);
}

TEST(NEdge, ExtremesOfAShapeWhollyAtNegativeX) {
    NEdge edge;
    AddXY(edge, {{-10, -1}, {-5, 0}, {-10, 1}});
    double min = 0, max = 0;
    edge.GetXExtremes(min, max);
    EXPECT_NEAR(min, -10, 1e-9);
    EXPECT_NEAR(max, -5, 1e-9) << "the maximum is the largest x, not a tiny positive value";
    edge.GetYExtremes(&min, &max);
    EXPECT_NEAR(min, -1, 1e-9);
    EXPECT_NEAR(max, 1, 1e-9);
}

TEST(NEdge, AnEmptyShapeAnswersWithoutCrashing) {
    NEdge edge;
    EXPECT_EQ(edge.GetPerimeter(), 0);
    // The box of an empty shape has a negative size, so callers that need a real width must check
    // the point count first.
    EXPECT_EQ(edge.GetBoxWidth(), -19998);
    EXPECT_EQ(edge.GetBoxHeight(), -19998);
    EXPECT_EQ(edge.GetSymmetricWidth(), 19998);
    EXPECT_EQ(edge.GetEffectiveDiameter(), 0);
    EXPECT_EQ(edge.GetScaledPoint(0).GetRadius(), 0);
    EXPECT_EQ(edge.GetScaledPoint(5).GetRadius(), 0);
    EXPECT_EQ(edge.GetPointAtIndex(1.5).GetRadius(), 0);
    EXPECT_EQ(edge.GetRadiusAtAngle(1), 0);
    EXPECT_EQ(edge.GetPointNearAngle(1).GetRadius(), 0);
    EXPECT_EQ(edge.GetXAtHeight(0, 'N', 'R'), 0);
    EXPECT_EQ(edge.GetRoughness(), 0);
    EXPECT_EQ(edge.WrapIndex(3), 0u);
    // A refused size must leave the scale at 1, not at some value from a failed attempt.
    EXPECT_FALSE(edge.SetSize(100, 2)) << "no outline reaches a perimeter";
    EXPECT_EQ(edge.GetSizeScale(), 1.0);
}

TEST(NEdge, PointAtIndexFollowsTheStraightPiece) {
    NEdge edge;
    AddXY(edge, {{-5, 10}, {5, 12}, {5, -10}, {-5, -10}});
    // The whole part of the index picks the piece and the fraction the place along it: halfway
    // from (-5, 10) to (5, 12) is (0, 11).
    const NPoint2D mid = edge.GetPointAtIndex(0.5);
    EXPECT_NEAR(mid.GetX(), 0, 1e-12);
    EXPECT_NEAR(mid.GetY(), 11, 1e-12) << "the line's value at x = 0 is its constant term";
    // A quarter of the way from (5, -10) to (-5, -10) gives x = 5 - 10 * 0.25 = 2.5.
    const NPoint2D quarter = edge.GetPointAtIndex(2.25);
    EXPECT_NEAR(quarter.GetX(), 2.5, 1e-12);
    EXPECT_NEAR(quarter.GetY(), -10, 1e-12);
    const NPoint2D vertical = edge.GetPointAtIndex(1.25);
    EXPECT_NEAR(vertical.GetX(), 5, 1e-12);
    EXPECT_NEAR(vertical.GetY(), 12 - 22 * 0.25, 1e-12) << "a steep piece keeps its precision";
    // Index 4.5 wraps to 0.5 on four points, so it repeats the first result.
    const NPoint2D wrapped = edge.GetPointAtIndex(4.5);
    EXPECT_NEAR(wrapped.GetY(), 11, 1e-12);
    NEdge three;
    AddXY(three, {{1, 0}, {0, 1}, {-1, 0}});
    EXPECT_EQ(three.GetPointAtIndex(0.5).GetRadius(), 0) << "below 4 points";
}

// The lookups as the outline walk states them: every arc in order, the first that holds the
// direction answers.
double WalkRadiusAtAngle(const NEdge& edge, double angle) {
    const uint32_t n = edge.GetPointCount();
    for (uint32_t i = 0; i < n; ++i) {
        const NPoint2D a = edge.GetPointAtIndex(i);
        // The modulo closes the outline, making the last arc run from point n - 1 back to point 0.
        const NPoint2D b = edge.GetPointAtIndex((i + 1) % n);
        double value = 0;
        if (InterpolateOnArc(angle, value, a.GetAngle(), b.GetAngle(), a.GetRadius(),
                             b.GetRadius())) {
            return value;
        }
    }
    // Reached when no arc holds the direction, as with an empty shape.
    return 0.0;
}

// Gives the index of the point that GetPointNearAngle should choose. The shape must have points,
// since both n - 1 and the final modulo need n above 0.
uint32_t WalkPointNearAngle(const NEdge& edge, double angle) {
    const uint32_t n = edge.GetPointCount();
    // Starting from the last point makes the first arc tested the closing one, which ends at point
    // 0.
    NPoint2D previous = edge.GetScaledPoint(n - 1);
    double index = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const NPoint2D current = edge.GetScaledPoint(i);
        double unused = 0;
        // The interpolated value is ignored; the call just tells whether the arc holds the angle.
        if (InterpolateOnArc(angle, unused, previous.GetAngle(), current.GetAngle(), 0, 0)) {
            const double d = AngularDistance(previous.GetAngle(), current.GetAngle());
            const double e = AngularDistance(angle, previous.GetAngle());
            // An angle part way along the arc gives i, the arc's end point. One exactly at the far
            // end gives e / d = 1 and so i + 1, which the modulo brings back to 0 after the last
            // point. An arc of no length takes i directly and avoids dividing by zero.
            index = d <= 0 ? i : std::trunc(e / d + i);
            break;
        }
        previous = current;
    }
    return static_cast<uint32_t>(index) % n;
}

TEST(NEdge, AngleLookupsAnswerAsTheOutlineWalk) {
    // A fixed seed lets a failing shape or angle be reproduced on the same platform.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Shape {
        const char* name;
        std::function<void(NEdge&)> build;
    };
    // Besides ordinary outlines there are shapes whose angles jump back and forth, run clockwise
    // or span wide arcs. There a direction can lie on several arcs or on arcs out of order, and
    // the lookup must still return the first match in outline order.
    const Shape shapes[] = {
        {"circle", [](NEdge& e) { AddPolygon(e, 50, 20); }},
        {"decentred", [](NEdge& e) { AddPolygon(e, 60, 10, 12, 3); }},
        {"densified trace",
         [&](NEdge& e) {
             std::vector<int32_t> radii;
             for (int i = 0; i < 90; ++i) {
                 radii.push_back(2500 + static_cast<int32_t>(600 * std::sin(i * 0.21)));
             }
             e.SetShapeFromTrace(radii, {}, true, {}, {}, false);
             e.Densify();
         }},
        {"zigzag",
         [&](NEdge& e) {
             for (int i = 0; i < 40; ++i) {
                 // Angles between -7 and 7 are left unnormalised and cover more than two turns, so
                 // arcs overlap.
                 e.GetShape()->Append(std::make_unique<NPoint2D>(
                     unit(random) * 14 - 7, 5 + unit(random) * 20, kConvertRadians));
             }
         }},
        {"clockwise",
         [](NEdge& e) {
             AddXY(e, {{10, 0}, {0, -10}, {-10, 0}, {0, 10}, {5, 5}});
         }},
        {"wide arcs",
         [](NEdge& e) {
             AddXY(e, {{10, 0}, {-9, 1}, {-9, -1}, {1, -3}});
         }},
    };
    for (const Shape& shape : shapes) {
        NEdge edge;
        shape.build(edge);
        // A scale other than 1 shows up any lookup that answers from the unscaled points.
        edge.SetSizeScale(1.02);
        const uint32_t n = edge.GetPointCount();
        std::vector<double> angles;
        for (int k = 0; k < 300; ++k) {
            // Covers -pi to 3pi, so angles outside one turn are asked for as well.
            angles.push_back(unit(random) * 4 * kPi - kPi);
        }
        for (uint32_t i = 0; i < n; ++i) {
            // The points' own angles are where two arcs meet, and rounding there could make the
            // lookup and the walk choose different arcs. Raw and scaled angles are both tried, as
            // they may differ in the last bits.
            angles.push_back(edge.GetShape()->GetPoint(i)->GetAngle());
            angles.push_back(edge.GetPointAtIndex(i).GetAngle());
        }
        for (const double a : {0.0, kPi, kTwoPi, -kPi, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            angles.push_back(a);
        }
        for (const double a : angles) {
            const double expected = WalkRadiusAtAngle(edge, a);
            const double radius = edge.GetRadiusAtAngle(a);
            // The match must be exact, with no tolerance. NaN does not equal itself, so that case
            // needs its own test.
            EXPECT_TRUE(radius == expected || (std::isnan(radius) && std::isnan(expected)))
                << shape.name << " at " << a << ": " << radius << " vs " << expected;
            const NPoint2D near = edge.GetPointNearAngle(a);
            const NPoint2D walked = edge.GetScaledPoint(WalkPointNearAngle(edge, a));
            EXPECT_EQ(near.GetAngle(), walked.GetAngle()) << shape.name << " at " << a;
            EXPECT_EQ(near.GetRadius(), walked.GetRadius()) << shape.name << " at " << a;
        }
    }
}

TEST(NEdge, AngleLookupsFollowChangesOfTheShapeAndScale) {
    NEdge edge;
    AddPolygon(edge, 40, 20);
    EXPECT_NEAR(edge.GetRadiusAtAngle(0.5), WalkRadiusAtAngle(edge, 0.5), 0);
    const double before = edge.GetRadiusAtAngle(0.5);
    // The lookup above may have left tables for the old scale behind; they must not be used again.
    edge.SetSizeScale(1.5);
    EXPECT_NEAR(edge.GetRadiusAtAngle(0.5), 1.5 * before, 1e-9);
    NListOfPoint2D& shape = *edge.GetShape();
    for (uint32_t i = 0; i < shape.GetCount(); ++i) {
        NPoint2D p = *shape.GetPoint(i);
        p.SetRadius(p.GetRadius() + 1);
        shape.SetPoint(i, p);  // changed through the shape's own setter
    }
    EXPECT_EQ(edge.GetRadiusAtAngle(0.5), WalkRadiusAtAngle(edge, 0.5));
    // Each unscaled radius rose by 1, and the scale applies after that, hence 1.5 * (before + 1).
    EXPECT_NEAR(edge.GetRadiusAtAngle(0.5), 1.5 * (before + 1), 1e-6);
    edge.GetShape()->Clear();
    EXPECT_EQ(edge.GetRadiusAtAngle(0.5), 0);
}

TEST(NEdge, XAtHeightOnEachSide) {
    NEdge edge;
    AddPolygon(edge, 100, 20);
    edge.Normalize();
    struct Case {
        int32_t side, eye;
        double sign;
    };
    // The nasal side is at positive x on the right eye and at negative x on the left; temporal is
    // the reverse. An unknown side gives 0.
    for (const Case c : {Case{'N', 'R', 1}, Case{'T', 'L', 1}, Case{'T', 'R', -1},
                         Case{'N', 'L', -1}, Case{'X', 'R', 0}}) {
        // At height 3 a circle of radius 20 has x = sqrt(400 - 9), about 19.77. The chords of 100
        // points lie at most about 0.01 inside it, well within the tolerance.
        EXPECT_NEAR(edge.GetXAtHeight(3, c.side, c.eye), c.sign * std::sqrt(400.0 - 9), 0.05)
            << static_cast<char>(c.side) << static_cast<char>(c.eye);
    }
    EXPECT_EQ(edge.GetXAtHeight(25, 'N', 'R'), 0) << "above the outline";
}

TEST(NEdge, RoughnessOfARegularOutline) {
    NEdge polygon;
    AddPolygon(polygon, 99, 20);
    EXPECT_EQ(polygon.GetRoughness(), 0.0) << "below 100 points";
    NEdge circle;
    circle.MakeCircle(40, 0, 0, 0);
    // Neighbouring chords of a regular n-gon meet at pi / n.
    EXPECT_NEAR(circle.GetRoughness(), (kPi / 400) / 0.33 * 100, 1e-6);
}

TEST(NEdge, SetSizeScalesWidthOrPerimeter) {
    NEdge edge;
    AddXY(edge, {{25, 0}, {0, 10}, {-20, 0}, {0, -10}});
    ASSERT_NEAR(edge.GetSymmetricWidth(), 50, 1e-12);
    // Format 0 adds to the symmetric width: (50 + 2) / 50 = 1.04.
    EXPECT_TRUE(edge.SetSize(2, 0));
    EXPECT_NEAR(edge.GetSizeScale(), 1.04, 1e-9);
    EXPECT_EQ(edge.GetSizeFormat(), 0);
    EXPECT_EQ(edge.GetSize(), 0.0) << "the Size setting is not changed";

    NEdge circle;
    circle.MakeCircle(40, 0, 0, 0);
    const double p = circle.GetPerimeter();
    // Format 2 takes the wanted perimeter itself. The tolerance below covers both the narrowing to
    // float and the search's own stopping distance.
    EXPECT_TRUE(circle.SetSize(static_cast<float>(p + 3), 2));
    EXPECT_NEAR(circle.GetPerimeter(), p + 3, 0.005);
    // Format 1 takes a change in perimeter, counted from the unscaled outline: the result is p -
    // 2.5 even though the call before had scaled it to p + 3.
    EXPECT_TRUE(circle.SetSize(-2.5F, 1));
    EXPECT_NEAR(circle.GetPerimeter(), p - 2.5, 0.005);
    EXPECT_EQ(circle.GetSizeFormat(), 1);
    EXPECT_TRUE(circle.SetSize(1, 7));
    EXPECT_EQ(circle.GetSizeScale(), 1.0) << "unknown formats leave the scale at 1";

    NEdge decentred;  // P < pi w: several passes
    AddPolygon(decentred, 100, 10, 15, 0);
    EXPECT_TRUE(decentred.SetSize(70, 2));
    EXPECT_NEAR(decentred.GetPerimeter(), 70, 0.005);
}

TEST(NEdge, SetSizeReportsAPerimeterItCannotReach) {
    NEdge tall;  // P = 84 > 2 pi w = 4 pi: every pass moves the perimeter farther away
    AddXY(tall, {{1, -20}, {1, 20}, {-1, 20}, {-1, -20}});
    // Failure puts the scale back to 1, so no half-finished value from the diverging passes
    // remains.
    EXPECT_FALSE(tall.SetSize(90, 2));
    EXPECT_EQ(tall.GetSizeScale(), 1.0);
    EXPECT_FALSE(tall.SetSize(3, 1));
    EXPECT_EQ(tall.GetSizeScale(), 1.0);
}

TEST(NEdge, AppliesHostSizeAdjustments) {
    NEdge edge;
    AddPolygon(edge, 200, 20);
    const double p0 = edge.GetPerimeter();
    const double w0 = edge.GetBoxWidth();
    struct Case {
        double a, b;
        bool flag;
        double size;
        double scale;
    };
    // The first value is a width change and the second a perimeter change; the flag tells which
    // kind the size is kept as, true for width. A matching kind is stored as it is with the scale
    // at 1. Otherwise the outline is scaled and the resulting change is stored: width 40 to 42
    // gives 42 / 40, and the size becomes the perimeter's growth.
    const Case cases[] = {
        {1.5, kUnset, true, 1.5, 1.0},
        {2, kUnset, false, p0 * 42 / 40 - p0, 42.0 / 40},
        {kUnset, 3, false, 3, 1.0},
        {kUnset, kUnset, true, 0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(edge.ApplySizeAdjustment(c.a, c.b, c.flag));
        EXPECT_NEAR(edge.GetSize(), c.size, 1e-6);
        // The edge is reused, so the third case also shows that the scale of 1.05 from the second
        // is dropped.
        EXPECT_NEAR(edge.GetSizeScale(), c.scale, 1e-9);
    }
    // A perimeter change with the flag true: the outline grows by 6 around, and the size then
    // holds the growth in box width.
    EXPECT_TRUE(edge.ApplySizeAdjustment(kUnset, 6, true));
    EXPECT_NEAR(edge.GetPerimeter(), p0 + 6, 0.005);
    EXPECT_NEAR(edge.GetSize(), edge.GetBoxWidth() - w0, 1e-9);
    EXPECT_EQ(edge.GetSizeFormat(), 1);
}

TEST(NEdge, SettingsFollowTheirHostRules) {
    NEdge edge;
    edge.SetThick(NUtils::kUnsetInt);
    EXPECT_FALSE(edge.IsThick());
    edge.SetThick(2);
    edge.SetAntiReflective(1);
    edge.SetPolish(0);
    EXPECT_TRUE(edge.IsThick());
    EXPECT_TRUE(edge.IsAntiReflective());
    EXPECT_FALSE(edge.IsPolish());
    edge.SetThick(NUtils::kUnsetInt);
    EXPECT_TRUE(edge.IsThick()) << "not set changes nothing";

    // Very small widths count as no bevel: 0.005 leaves it off and 0.02 switches it on. An unset
    // width leaves it off too.
    edge.SetFrontSafetyBevel(0.005);
    EXPECT_FALSE(edge.HasFrontSafetyBevel());
    edge.SetFrontSafetyBevel(0.02);
    EXPECT_TRUE(edge.HasFrontSafetyBevel());
    EXPECT_DOUBLE_EQ(edge.GetFrontSBWidth(), 0.1) << "the width is not changed";
    edge.SetBackSafetyBevel(kUnset);
    EXPECT_FALSE(edge.HasBackSafetyBevel());

    // An unset angle takes the fallback code and its modifier together; a given angle, as in the
    // groove call below, keeps its own pair.
    edge.SetEdgeAngleOr(NUtils::kUnsetInt, kUnset, 'D', 20);
    EXPECT_EQ(edge.GetEdgeAngle(), 'D');
    EXPECT_EQ(edge.GetEdgeAngleModifier(), 20);
    edge.SetGrooveAngleOr('F', 30, 'D', 20);
    EXPECT_EQ(edge.GetGrooveAngle(), 'F');
    EXPECT_EQ(edge.GetGrooveAngleModifier(), 30);
    edge.SetRimlessAngle(NUtils::kUnsetInt, 60);
    // This setter has no fallback, so the unset code replaces the initial 'F'.
    EXPECT_EQ(edge.GetRimlessAngle(), NUtils::kUnsetInt);
    EXPECT_EQ(edge.GetRimlessAngleModifier(), kUnset) << "outside 0 to 55 reads as not set";
    // The accessor returns a reference, so assigning to it changes the edge directly.
    edge.GetEdgeAngleCode() = 'F';
    EXPECT_EQ(edge.GetEdgeAngle(), 'F');

    // The second width is used when the first is not set; when both are given the first wins.
    edge.SetGroove(kUnset, 1.2);
    EXPECT_EQ(edge.GetGrooveWidth(), 1.2);
    edge.SetGroove(0.8, 1.2);
    EXPECT_EQ(edge.GetGrooveWidth(), 0.8);
    edge.SetGrooveDepthOr(kUnset, 0.6);
    EXPECT_EQ(edge.GetGrooveDepth(), 0.6);
}

}  // namespace

namespace {

// Several readers of one shape share its lookup tables.
TEST(NEdgeConcurrency, ReadersShareTheAngleLookups) {
    NEdge edge;
    AddPolygon(edge, 300, 20, 2, 1);
    // The expected value comes from the walk, which does not call GetRadiusAtAngle, so the first
    // calls to it come from the competing threads.
    const double expected = WalkRadiusAtAngle(edge, 1.0);
    std::vector<std::thread> readers;
    // Atomic because several threads may count a mismatch at once; the total is checked after they
    // have finished.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int k = 0; k < 200; ++k) {
                if (edge.GetRadiusAtAngle(1.0) != expected) {
                    ++wrong;
                }
                // Mixing in the other lookup makes both kinds run at the same time on one edge.
                edge.GetPointNearAngle(0.5 * k);
            }
        });
    }
    for (auto& reader : readers) {
        // The threads hold references to the edge and the counter, so they must end before either
        // goes away.
        reader.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// Between rounds of readers the shape or its scale changes (readers never overlap a change):
// every round's readers build the tables afresh among themselves and answer for the shape as it
// stands.
TEST(NEdgeConcurrency, ReadersAfterEachChangeAnswerForTheNewShape) {
    NEdge edge;
    AddPolygon(edge, 200, 20, 1, 2);
    for (int round = 0; round < 6; ++round) {
        // Odd rounds lengthen the radius of point 7 and even rounds set a scale of 1.0, 1.2 or
        // 1.4, so both ways of outdating the tables are covered.
        if (round % 2 == 1) {
            NListOfPoint2D& shape = *edge.GetShape();
            NPoint2D p = *shape.GetPoint(7);
            p.SetRadius(p.GetRadius() + 0.5);
            shape.SetPoint(7, p);
        } else {
            edge.SetSizeScale(1.0 + 0.1 * round);
        }
        // Just past point 7, so the angle lies on an arc that the changed radius affects;
        // elsewhere on the outline an outdated table could still give the right answer.
        const double angle = edge.GetShape()->GetPoint(7)->GetAngle() + 0.001;
        const double expected = WalkRadiusAtAngle(edge, angle);
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&] {
                for (int k = 0; k < 50; ++k) {
                    if (edge.GetRadiusAtAngle(angle) != expected) {
                        ++wrong;
                    }
                }
            });
        }
        for (auto& reader : readers) {
            // Joining inside the round ends these readers before the next round changes the shape,
            // which must not happen while one is running.
            reader.join();
        }
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}

}  // namespace

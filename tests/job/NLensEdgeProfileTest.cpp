/*
 * Checks how a lens outline becomes a cross-section of the edge at each outline point, starting
 * with the crossing of two segments and ending with whole profiles. The parts build on one
 * another: loop removal needs the crossing test, and offsetting a shape needs loop removal. A
 * plain walk over segment pairs serves as the reference for RemoveLoops, which must turn the
 * contour by the same amount and give the same points. The profile tests take a flat lens from
 * MakeLens, change one aspect of it, call Build and then read the sections. After a later change
 * to the lens they call Build again before reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"
#include "src/job/NLensEdgeProfile.h"
#include "src/utils/geometry/NListOfPoint.h"

namespace {

using NUtils::kUnsetReal;
using Profile = NLensEdgeProfile;

TEST(NLensEdgeProfile, SegmentIntersection) {
    // The outputs start at 9, a value that no case produces, so it shows whether a call wrote to
    // them.
    double x = 9, y = 9;
    EXPECT_TRUE(Profile::SegmentIntersection(0, 0, 2, 2, 0, 2, 2, 0, x, y));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 1.0);
    // Segments along the axes cross like any others.
    EXPECT_TRUE(Profile::SegmentIntersection(0, 0, 2, 0, 1, -1, 1, 1, x, y));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
    EXPECT_TRUE(Profile::SegmentIntersection(0, 5, 10, 5, 3, 0, 3, 8, x, y));
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
    // Lines that cross outside a segment, and segments that only share an end.
    x = y = 9;
    // The lines meet at (3, 0), but the first segment ends at x = 2. Here the outputs are set to
    // 0, unlike in the parallel case below, so they mean nothing unless the call returned true.
    EXPECT_FALSE(Profile::SegmentIntersection(0, 0, 2, 0, 3, -1, 3, 1, x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    // A shared end does not count as a crossing. Neighbouring segments of a contour share an end
    // at each point, and would otherwise look like loops.
    EXPECT_FALSE(Profile::SegmentIntersection(0, 0, 2, 0, 2, 0, 2, 2, x, y));
    // Parallel segments leave the outputs alone.
    x = y = 9;
    EXPECT_FALSE(Profile::SegmentIntersection(0, 0, 2, 0, 0, 1, 2, 1, x, y));
    EXPECT_EQ(x, 9.0);
}

// Tells whether two segments that are not neighbours cross. The contour is taken as an open path:
// no segment from the last point back to the first is tested.
bool HasCrossing(const std::vector<NUtils::NPoint2D>& c) {
    double x = 0, y = 0;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        for (size_t k = i + 2; k + 1 < c.size(); ++k) {
            if (Profile::SegmentIntersection(c[i].GetX(), c[i].GetY(), c[i + 1].GetX(),
                                             c[i + 1].GetY(), c[k].GetX(), c[k].GetY(),
                                             c[k + 1].GetX(), c[k + 1].GetY(), x, y)) {
                return true;
            }
        }
    }
    return false;
}

TEST(NLensEdgeProfile, RemoveLoopsFlattensALoopOntoItsCrossing) {
    // A path along y = 0 that makes a small loop between x = 4 and x = 6.
    std::vector<NUtils::NPoint2D> c = {{0, 0},  {2, 0},  {6, 0},  {6, 2},  {4, 2},  {4, -2},
                                       {8, -2}, {10, 0}, {12, 0}, {14, 0}, {16, 0}, {18, 0}};
    // Makes sure the input really has a loop; without one, the checks after RemoveLoops would
    // prove nothing.
    ASSERT_TRUE(HasCrossing(c));
    const uint32_t turned = Profile::RemoveLoops(c);
    // Segments 1 and 4 cross, only three apart, and the start at index 0 lies before both. The
    // loop does not contain the start, so the contour need not be turned.
    EXPECT_EQ(turned, 0u);
    // Looped points are moved onto the crossing and not erased. The unchanged count lets callers
    // keep pairing contour points with shape points by index.
    EXPECT_EQ(c.size(), 12u);
    EXPECT_FALSE(HasCrossing(c));
    // The loop's points sit on the crossing at (4, 0).
    for (size_t q = 2; q <= 4; ++q) {
        EXPECT_NEAR(c[q].GetX(), 4.0, 1e-12) << q;
        EXPECT_NEAR(c[q].GetY(), 0.0, 1e-12) << q;
    }
}

// Loop removal as a walk over every pair of segments: the rule itself, to hold the indexed search
// to.
uint32_t RemoveLoopsByWalking(std::vector<NUtils::NPoint2D>& c) {
    const auto crossing = [&c](size_t a, size_t b, double& x, double& y) {
        return Profile::SegmentIntersection(c[a].GetX(), c[a].GetY(), c[a + 1].GetX(),
                                            c[a + 1].GetY(), c[b].GetX(), c[b].GetY(),
                                            c[b + 1].GetX(), c[b + 1].GetY(), x, y);
    };
    const size_t n = c.size();
    double x = 0.0, y = 0.0;
    size_t p = 0;
    // This pass looks for a start that lies outside the loops. The shorter way round between two
    // crossing segments is taken as the loop, so their distance along the path is compared with n
    // / 2.
    for (size_t i = 0; n >= 2 && i < n / 2; ++i) {
        for (size_t k = i + 1; k < n - 1; ++k) {
            if (!crossing(i, k, x, y)) {
                continue;
            }
            if (k - i > n / 2 && p < i) {
                // The segments are more than half the contour apart, so the loop runs through
                // point 0 and the start moves past its end. With n = 120 and segments 1 and 118,
                // the distance is 117 and p becomes 3.
                p = i + 2;
            } else if (k - i < n / 2 && i <= p && p < k) {
                // A short loop contains the present start, so the start moves behind it. With p =
                // 0 and segments 0 and 3 crossing, p becomes 5.
                p = k + 2;
            }
        }
    }
    if (p != 0 && n > 0) {
        // k can be n - 2, which makes p equal to n. The remainder turns that into a rotation by 0,
        // while the value returned at the end stays n.
        std::rotate(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(p % n), c.end());
    }
    // Three points or fewer segments hold no pair to flatten, and with n below 2 the unsigned n -
    // 2 further down would wrap around.
    if (n < 3) {
        return static_cast<uint32_t>(p);
    }
    size_t budget = n * n + 16;
    for (size_t f = 0; f + 2 < n && budget > 0; ++f) {
        // The search runs from the far end back, so the widest loop starting at segment f is found
        // first and any smaller loops within it are flattened together with it. It stops at f + 2
        // because f + 1 shares a point with f.
        for (size_t l = n - 2; l >= f + 2; --l) {
            --budget;
            if (crossing(f, l, x, y)) {
                for (size_t q = f + 1; q <= l; ++q) {
                    c[q].SetXY(x, y);
                }
                // Flattening has changed where segment f ends, so it must be tested again: this
                // step back and the loop's ++f cancel out. At f = 0 there is no step back and the
                // walk goes on to segment 1.
                if (f > 0) {
                    --f;
                }
                break;
            }
        }
    }
    return static_cast<uint32_t>(p);
}

// The contour of a shape moved along the bisectors of its corners, before loop removal.
std::vector<NUtils::NPoint2D> OffsetContour(const std::vector<NPoint2D>& shape, double distance) {
    // Offset works on a list of five-value points, so the shape's x and y are copied in and the
    // moved x and y copied out again. Points keep their order.
    NListOfPoint5D moved;
    for (const NPoint2D& s : shape) {
        NPoint5D p;
        p.SetXY(s.GetX(), s.GetY());
        moved.Append(p);
    }
    moved.Offset(distance, 0);
    std::vector<NUtils::NPoint2D> contour;
    for (uint32_t i = 0; i < moved.GetCount(); ++i) {
        contour.emplace_back(moved.GetPoint(i).GetX(), moved.GetPoint(i).GetY());
    }
    return contour;
}

// A shape of n points whose radius the function gives at each direction.
template <typename Radius>
std::vector<NPoint2D> PolarShape(int n, Radius radius) {
    // The radius function gets both index and angle: the index lets a case single out certain
    // points, the angle lets it describe a smooth curve.
    std::vector<NPoint2D> shape;
    for (int i = 0; i < n; ++i) {
        const double a = i * kTwoPi / n;
        shape.emplace_back(a, radius(i, a), kConvertRadians);
    }
    return shape;
}

// A frame outline made the way host traces are: a few hundred points, densified, so that long
// pieces become runs of points on one straight line.
std::vector<NPoint2D> DensifiedFrame(int points, double width, double height) {
    NEdge edge;
    for (int i = 0; i < points; ++i) {
        const double a = i * kTwoPi / points;
        // A rounded rectangle: the radius of a superellipse.
        const double c = std::pow(std::fabs(std::cos(a)) / width, 6.0);
        const double s = std::pow(std::fabs(std::sin(a)) / height, 6.0);
        // AddPoint takes its angle in units of 400 to a full turn, hence 200 / pi. At angle 0 the
        // radius is exactly the width, so width and height are measured from the centre: 28 by 20
        // gives a frame of 56 by 40.
        edge.AddPoint(std::pow(c + s, -1.0 / 6.0), a * 200.0 / kPi);
    }
    edge.Densify();
    edge.Normalize();
    std::vector<NPoint2D> shape;
    for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
        shape.push_back(edge.GetScaledPoint(i));
    }
    return shape;
}

TEST(NLensEdgeProfile, RemoveLoopsGivesWhatAWalkOverEveryPairGives) {
    struct Case {
        const char* name;
        std::vector<NUtils::NPoint2D> contour;
    };
    std::vector<Case> cases;
    // Contours of 0, 1 and 2 points cannot hold a loop, but they exercise the index arithmetic at
    // its lower limits.
    cases.push_back({"empty", {}});
    cases.push_back({"one point", {{1, 1}}});
    cases.push_back({"two points", {{0, 0}, {1, 1}}});
    // Segments 0 and 2 cross at (1, 1). Their distance of 2 equals n / 2 and is neither longer nor
    // shorter, so there is no turn, and points 1 and 2 both land on (1, 1).
    cases.push_back({"a bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}});
    cases.push_back({"a small loop",
                     {{0, 0},
                      {2, 0},
                      {6, 0},
                      {6, 2},
                      {4, 2},
                      {4, -2},
                      {8, -2},
                      {10, 0},
                      {12, 0},
                      {14, 0},
                      {16, 0},
                      {18, 0}}});
    cases.push_back(
        {"a figure eight",
         {{0, 0}, {4, 4}, {8, 0}, {4, -4}, {0, 0.5}, {-4, 4}, {-8, 0}, {-4, -4}, {-0.5, 0}}});
    // Comparisons with values that are not numbers are false, so a search that orders or sorts
    // coordinates could treat these contours differently from the plain walk. Both must still
    // agree.
    cases.push_back({"not a number", {{0, 0}, {2, 0}, {NAN, 1}, {1, -1}, {1, 3}, {5, 5}}});
    cases.push_back({"infinite", {{0, 0}, {2, 0}, {INFINITY, 1}, {1, -1}, {1, 3}, {5, 5}}});
    const auto circle = [](int, double) { return 25.0; };
    const auto spiked = [](int i, double) { return i == 0 ? 40.0 : 20.0; };
    const auto star = [](int, double a) { return 22.0 + 4.0 * std::cos(7.0 * a); };
    // Three points in each run of 40 are pulled in from 24 to 17, which makes ten notches with
    // steep sides on a contour of 400 points.
    const auto notched = [](int i, double) { return i % 40 < 3 ? 17.0 : 24.0; };
    const auto rough = [](int i, double) { return 24.0 + 0.3 * std::sin(i * 2.3) * (i % 3); };
    // Both directions are needed, because an inset makes loops at outward corners and an outset at
    // inward ones.
    for (const double d : {-3.0, -1.0, 1.0, 3.0}) {
        cases.push_back({"circle", OffsetContour(PolarShape(400, circle), d)});
        cases.push_back({"spike", OffsetContour(PolarShape(120, spiked), d)});
        cases.push_back({"star", OffsetContour(PolarShape(500, star), d)});
        cases.push_back({"notches", OffsetContour(PolarShape(400, notched), d)});
        cases.push_back({"rough", OffsetContour(PolarShape(600, rough), d)});
        cases.push_back({"densified frame", OffsetContour(DensifiedFrame(120, 28, 20), d)});
    }
    // Exact equality is intended, since both ways must compute the same crossings. Two values that
    // are not numbers count as equal here, as they compare unequal by themselves.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    int withLoops = 0;
    for (Case& c : cases) {
        // RemoveLoops works in place, so the untouched contour is kept to tell afterwards whether
        // the case had anything to flatten.
        const std::vector<NUtils::NPoint2D> before = c.contour;
        std::vector<NUtils::NPoint2D> walked = c.contour;
        const uint32_t walkedTurn = RemoveLoopsByWalking(walked);
        const uint32_t turn = Profile::RemoveLoops(c.contour);
        EXPECT_EQ(turn, walkedTurn) << c.name;
        ASSERT_EQ(c.contour.size(), walked.size()) << c.name;
        // A case counts as having a loop when the contour was turned or a point has moved.
        bool changed = walkedTurn != 0;
        for (size_t i = 0; i < walked.size(); ++i) {
            EXPECT_TRUE(same(c.contour[i].GetX(), walked[i].GetX()) &&
                        same(c.contour[i].GetY(), walked[i].GetY()))
                << c.name << " point " << i;
            changed = changed || !same(before[i].GetX(), walked[i].GetX()) ||
                      !same(before[i].GetY(), walked[i].GetY());
        }
        withLoops += changed ? 1 : 0;
    }
    EXPECT_GE(withLoops, 12) << "the table must hold contours with loops to flatten";
}

// A round shape whose point 0 sticks out to another radius.
void MakeShape(NListOfPoint2D& shape, int count, double radius, double spike) {
    // The points are evenly spaced, point i at i * 360 / count degrees. Passing the same value for
    // radius and spike gives a plain circle.
    for (int i = 0; i < count; ++i) {
        const double r = i == 0 ? spike : radius;
        shape.Append(std::make_unique<NPoint2D>(i * kTwoPi / count, r, kConvertRadians));
    }
}

TEST(NLensEdgeProfile, OffsetShapeKeepsPointsPaired) {
    NListOfPoint2D circle;
    MakeShape(circle, 40, 20.0, 20.0);
    NListOfPoint2D inset;
    // A negative distance moves the shape inwards, here from radius 20 to 19.
    Profile::OffsetShape(-1.0, circle, inset);
    ASSERT_EQ(inset.GetCount(), 40u);
    for (uint32_t i = 0; i < 40; ++i) {
        EXPECT_NEAR(inset.GetPoint(i)->GetRadius(), 19.0, 1e-9) << i;
        // Both angles are normalized, because the same direction may come out a whole turn apart.
        EXPECT_NEAR(NormalizeRadians(inset.GetPoint(i)->GetAngle()),
                    NormalizeRadians(circle.GetPoint(i)->GetAngle()), 1e-9)
            << i;
    }

    // A sharp spike at point 0: the outset of its neighbourhood loops, and the loop removal
    // turns the contour to start behind the loop. Point i of the result still belongs to shape
    // point i.
    NListOfPoint2D spiked;
    MakeShape(spiked, 120, 20.0, 40.0);
    {
        // Repeats the offset by hand to prove that loop removal really turns this contour.
        // Otherwise the pairing checks below could pass without the turn being undone.
        NListOfPoint5D moved;
        for (uint32_t i = 0; i < spiked.GetCount(); ++i) {
            NPoint5D p;
            p.SetXY(spiked.GetPoint(i)->GetX(), spiked.GetPoint(i)->GetY());
            moved.Append(p);
        }
        moved.Offset(3.0, 0);
        std::vector<NUtils::NPoint2D> contour;
        for (uint32_t i = 0; i < moved.GetCount(); ++i) {
            contour.emplace_back(moved.GetPoint(i).GetX(), moved.GetPoint(i).GetY());
        }
        ASSERT_NE(Profile::RemoveLoops(contour), 0u) << "the case must turn the contour";
    }
    // The list still holds the 40 points of the circle. The count of 120 afterwards shows that
    // OffsetShape replaces its output and does not append to it.
    Profile::OffsetShape(3.0, spiked, inset);
    ASSERT_EQ(inset.GetCount(), 120u);
    // Points 0 to 5 and 115 to 119 lie at the spike, where the offset contour may be flattened, so
    // they are left out. The others must sit at 20 + 3 = 23, each in the direction of its own
    // shape point.
    for (uint32_t i = 6; i < 115; ++i) {
        EXPECT_NEAR(inset.GetPoint(i)->GetRadius(), 23.0, 0.05) << i;
        EXPECT_NEAR(NormalizeRadians(inset.GetPoint(i)->GetAngle()),
                    NormalizeRadians(spiked.GetPoint(i)->GetAngle()), 1e-9)
            << i;
    }
}

// A lens with flat surfaces at `front` and `back`, a round outline of radius 25 and a fixed
// bevel 1.5 behind the front.
std::unique_ptr<NLens> MakeLens(double front, double back, double bevelHeight) {
    auto lens = std::make_unique<NLens>();
    // The z offset places the back surface and the thickness is counted from there, so with front
    // 0.5 and back 4 the thickness is 3.5 and the front lies at 0.5.
    lens->SetZOffset(back);
    lens->SetCenterThicknessOr(back - front, kUnsetReal);
    lens->SetBevelOffset(0.0);
    lens->SetShelfOffset(0.0);
    // The sign of the bevel height selects the section: above 0 a V bevel, 0 a flat edge, below 0
    // a groove. The 0.4 is the distance in z from the apex to either flank's foot.
    lens->SetCutterBevelData(bevelHeight, 1.0, 0.4, 0.0);
    for (int i = 0; i < 40; ++i) {
        // Forty points, 10 units apart, make one full turn of 400 units.
        lens->GetEdge()->AddPoint(25.0, i * 10.0);
        lens->GetShelf()->AddPoint(23.0, i * 10.0);
    }
    lens->SetBevelPosition(NBevelPosition::Fixed);
    // The position alone does not create a rule; a profile built without one has no sections.
    lens->RebuildBevelRule(false);
    return lens;
}

// Lists the z values in section order, so that one comparison covers both the number of points and
// their sequence.
std::vector<double> Heights(const NLensEdgeProfile& p) {
    std::vector<double> z;
    for (const auto& q : p.GetPoints()) {
        z.push_back(q.GetZ());
    }
    return z;
}

// Lists the tags in section order. Compared as a whole, they reveal a point that was added,
// dropped or exchanged even where its position looks right.
std::vector<uint32_t> Tags(const NLensEdgeProfile& p) {
    std::vector<uint32_t> tags;
    for (const auto& q : p.GetPoints()) {
        tags.push_back(q.GetTag());
    }
    return tags;
}

TEST(NLensEdgeProfile, VBevelSection) {
    const auto lens = MakeLens(0.5, 4.0, 1.0);
    NLensEdgeProfile& profile = lens->GetEdgeProfile();
    profile.Build(*lens);
    ASSERT_EQ(profile.GetEdgeSectionCount(), 40u);
    const NLensEdgeProfile s = profile.GetEdgeSection(3);
    const auto z = Heights(s);
    ASSERT_EQ(z.size(), 5u);
    // The ends reach 51 beyond the surfaces: 0.5 - 51 = -50.5 and 4 + 51 = 55. The apex is 1.5
    // behind the front at 2.0, with the flanks' feet 0.4 to either side.
    const double expected[] = {-50.5, 1.6, 2.0, 2.4, 55.0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(z[i], expected[i], 1e-9) << i;
    }
    EXPECT_EQ(Tags(s), (std::vector<uint32_t>{0xC0, 0x41, 0x01, 0x41, 0x140}));
    const auto points = s.GetPoints();
    // The bevel height of 1 sets the inset contour at 25 - 1 = 24, while the apex keeps the radius
    // of the shape itself.
    EXPECT_NEAR(points[0].GetRadius(), 24.0, 0.01) << "the inset";
    EXPECT_NEAR(points[2].GetRadius(), 25.0, 1e-9) << "the shape point";
}

TEST(NLensEdgeProfile, FlatEdgeAndGroove) {
    const auto flat = MakeLens(0.5, 4.0, 0.0);
    flat->GetEdgeProfile().Build(*flat);
    const auto z = Heights(flat->GetEdgeProfile().GetEdgeSection(0));
    // Without a bevel there is no point at the apex height. The first two points share the height
    // -50.5, and the section then runs to 55.
    EXPECT_EQ(z, (std::vector<double>{-50.5, -50.5, 55.0}));

    const auto groove = MakeLens(0.5, 4.0, -0.6);
    groove->GetEdgeProfile().Build(*groove);
    const NLensEdgeProfile s = groove->GetEdgeProfile().GetEdgeSection(7);
    // A groove has two bottom points where the V bevel has one apex, so the section holds six
    // points instead of five.
    EXPECT_EQ(Tags(s), (std::vector<uint32_t>{0xC0, 0x42, 0x02, 0x02, 0x42, 0x140}));
    const auto points = s.GetPoints();
    // The height of -0.6 sets the bottom inside the outline, at 25 - 0.6 = 24.4. The groove's rims
    // keep the heights 2.0 - 0.4 and 2.0 + 0.4.
    EXPECT_NEAR(points[2].GetRadius(), 24.4, 0.01) << "the bottom lies on the inset contour";
    EXPECT_NEAR(points[1].GetZ(), 1.6, 1e-9);
    EXPECT_NEAR(points[4].GetZ(), 2.4, 1e-9);
}

TEST(NLensEdgeProfile, ShelfCutsTheSections) {
    const auto lens = MakeLens(0.5, 4.0, 1.0);
    // The fixed shelf lies 2 behind the front surface, which puts the step at 0.5 + 2 = 2.5, just
    // behind the flank's foot at 2.4.
    lens->SetShelfPlacement(NShelfPosition::Fixed, 2.0, kUnsetReal, 1, 2.0);
    lens->SetShelfPathDone(true);
    NLensEdgeProfile& profile = lens->GetEdgeProfile();
    profile.Build(*lens);
    const NLensEdgeProfile s = profile.GetEdgeSection(5);
    // The section no longer runs on to 55; it ends with two points at the step, so it has six
    // points where the same bevel without a shelf has five.
    EXPECT_EQ(Tags(s), (std::vector<uint32_t>{0xC0, 0x41, 0x01, 0x41, 0x40, 0x104}));
    const auto points = s.GetPoints();
    // The back flank meets the step (2.5 high) at the inset radius.
    EXPECT_NEAR(points[4].GetZ(), 2.5, 1e-9);
    EXPECT_NEAR(points[5].GetZ(), 2.5, 1e-9);
    EXPECT_NEAR(points[5].GetRadius(), points[3].GetRadius(), 1e-9);

    ASSERT_EQ(profile.GetShelfSectionCount(), 40u);
    const auto shelf = profile.GetShelfSection(0).GetPoints();
    ASSERT_EQ(shelf.size(), 2u);
    EXPECT_NEAR(shelf[0].GetZ(), 2.5, 1e-9);
    // The shelf section takes over where the edge section stopped: it starts at the step, at 2.5,
    // and runs to 4 + 51 = 55 on the shelf contour of radius 23.
    EXPECT_NEAR(shelf[1].GetZ(), 55.0, 1e-9);
    EXPECT_NEAR(shelf[1].GetRadius(), 23.0, 1e-9);
}

TEST(NLensEdgeProfile, NoShelfRuleMeansNoShelf) {
    const auto lens = MakeLens(0.5, 4.0, 1.0);
    lens->SetShelfPlacement(NShelfPosition::Percent, 30.0, kUnsetReal, 1, 2.0);
    // A percentage placement creates no shelf rule, so the lens has a shelf contour and a finished
    // path but nothing that gives the step's height.
    ASSERT_EQ(lens->GetShelfRule(), nullptr);
    lens->SetShelfPathDone(true);
    lens->GetEdgeProfile().Build(*lens);
    EXPECT_EQ(lens->GetEdgeProfile().GetShelfSectionCount(), 0u);
    // The last tag is the one that ends a section without a shelf, so the edge section is not cut.
    EXPECT_EQ(Tags(lens->GetEdgeProfile().GetEdgeSection(0)).back(), 0x140u);

    NLens bare;  // no rules at all
    bare.GetEdge()->AddPoint(25.0, 0.0);
    // An outline point without a bevel rule must give an empty profile and no failure.
    bare.GetEdgeProfile().Build(bare);
    EXPECT_EQ(bare.GetEdgeProfile().GetEdgeSectionCount(), 0u);
}

TEST(NLensEdgeProfile, EdgeTilt) {
    const auto lens = MakeLens(0.5, 4.0, 1.0);
    lens->GetEdgeProfile().Build(*lens);
    EXPECT_NEAR(lens->GetEdgeProfile().GetEdgeSection(0).GetPoints()[2].GetZ(), 2.0, 1e-12)
        << "a fixed angle without a value tilts nothing";

    // The angle is in degrees. The profile keeps the sections of the earlier Build, so it has to
    // be built again to show the tilt.
    lens->GetEdge()->SetEdgeAngle(NEdge::kFixed, 10.0);
    lens->GetEdgeProfile().Build(*lens);
    const auto points = lens->GetEdgeProfile().GetEdgeSection(0).GetPoints();
    // The shape point lies 1 mm outside the apex pivot (the inset point at the apex height).
    const double t = 10.0 * kPi / 180.0;
    // The arm from the pivot at radius 24 to the apex is 1 long. At 10 degrees it ends at radius
    // 24.985 and height 2.174.
    EXPECT_NEAR(points[2].GetRadius(), 24.0 + std::cos(t), 0.01);
    EXPECT_NEAR(points[2].GetZ(), 2.0 + std::sin(t), 0.01);
}

}  // namespace

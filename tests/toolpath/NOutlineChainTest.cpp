/*
 * Follows an outline on its way to a tool path and checks the steps on shapes whose result is
 * known from geometry: taking over the outline, moving it by the tool radius, rolling round sharp
 * corners, dropping points too close to the outline and spacing the rest evenly. Some tests run
 * the steps as processors in a calculation system, where a step is given the earlier ones it reads
 * from and so has to be added after them. Others call the functions directly on lists of points.
 * Besides its position a point carries a base and a final point, and the tests track how these are
 * handed from step to step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NOutlineGeometry.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/ToolPathShapes.h"

namespace {

using namespace NOutlineGeometry;

// The chain's tool-centre path of an outline: its start shape and tool-centre processor run as a
// phase runs them; an open piece loses its first and last point.
std::vector<NPoint5D> ToolCentres(const std::vector<NPoint>& outline, double radius,
                                  bool open = false) {
    NSpiralParameters::NValues v;
    v.toolRadius = radius;
    const NSpiralParameters params(v);
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    // The system takes ownership and hands back a plain pointer for reading the output. Since the
    // system ends with this function, the points are returned by value.
    auto* start = system.AddProcessor(std::make_unique<NStartShape>(outline));
    auto* centre = system.AddProcessor(std::make_unique<NFindToolPath>(start, &params));
    // Must come before Run, where the output is calculated.
    centre->SetOpenPath(open);
    // Not a fatal check, because those are allowed only in functions that return nothing.
    EXPECT_TRUE(system.Run().IsComplete());
    return centre->GetOutput().GetPoints();
}

std::vector<NPoint5D> AsPoints(const std::vector<NPoint>& shape) {
    std::vector<NPoint5D> points;
    for (const NPoint& p : shape) {
        // Uses the conversion directly, without a system, so that tests have the outline in the
        // form in which the steps see it.
        points.push_back(StartShapePoint(p));
    }
    return points;
}

// A polygon through the corners, each side cut into the given number of pieces; the corners are
// points of the outline.
std::vector<NPoint5D> Polygon(const std::vector<std::pair<double, double>>& corners,
                              const std::vector<int>& pieces) {
    std::vector<NPoint5D> points;
    for (size_t c = 0; c < corners.size(); ++c) {
        const auto [x0, y0] = corners[c];
        const auto [x1, y1] = corners[(c + 1) % corners.size()];
        // Stops one short of the side's end, which is the first point of the next side, so no
        // corner appears twice. A corner's index is the sum of the pieces before it: with 10
        // pieces a side the second corner is point 10.
        for (int k = 0; k < pieces[c]; ++k) {
            const double t = static_cast<double>(k) / pieces[c];
            NPoint5D p;
            p.SetXY(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
            p.SetBaseXY(p.GetX(), p.GetY());
            points.push_back(p);
        }
    }
    return points;
}

double Distance(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

struct Shape {
    const char* name;
    std::vector<NPoint> outline;
};

std::vector<Shape> AnalyticShapes() {
    return {{"circle", testsupport::Circle(30.0, 400)},
            {"rounded rectangle", testsupport::RoundedRectangle(25.0, 17.0, 6.0, 400)},
            {"star", testsupport::Star(30.0, 18.0, 5, 40)},
            {"bean", testsupport::Bean(400)}};
}

TEST(NStartShape, KeepsTheOutlineInOrderWithItsValues) {
    std::vector<NPoint> outline = testsupport::RoundedRectangle(25.0, 17.0, 6.0, 400);
    outline[7].SetZ(1.25);
    outline[7].SetTilt(-0.2);
    outline[7].SetWrap(0.1);
    // The origin has no direction of its own; the checks at the end expect radius 0 and angle 0
    // for it.
    outline[9].SetXY(0.0, 0.0);
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    auto* start = system.AddProcessor(std::make_unique<NStartShape>(outline));
    ASSERT_TRUE(system.Run().IsComplete());
    ASSERT_EQ(start->GetOutput().GetCount(), 400u);
    EXPECT_EQ(start->GetItemCount(), 400u);
    for (size_t i = 0; i < outline.size(); ++i) {
        const NPoint5D& p = start->GetOutput().GetPoint(static_cast<uint32_t>(i));
        EXPECT_NEAR(p.GetX(), outline[i].GetX(), 1e-12) << i;
        EXPECT_NEAR(p.GetY(), outline[i].GetY(), 1e-12) << i;
        // Base and final radius are still 0 after this step. Later steps fill them in, and one
        // test below tells arcs from copied points by a final radius of 0.
        EXPECT_EQ(p.GetBaseRadius(), 0.0);
        EXPECT_EQ(p.GetFinalRadius(), 0.0);
    }
    const NPoint5D& seven = start->GetOutput().GetPoint(7);
    EXPECT_EQ(seven.GetZ(), 1.25);
    EXPECT_EQ(seven.GetTilt().GetRadians(), -0.2) << "a negative tilt stays negative";
    EXPECT_EQ(seven.GetWrap().GetRadians(), 0.1);
    EXPECT_EQ(start->GetOutput().GetPoint(9).GetRadius(), 0.0);
    EXPECT_EQ(start->GetOutput().GetPoint(9).GetAngle().GetRadians(), 0.0);
}

// A positive radius puts the path outside the outline and a negative one inside. Either way the
// distance is the size of the radius, the base is the outline point with the same index, and no
// point is added or lost.
TEST(NFindToolPath, MovesEveryPointByTheToolRadiusAlongItsBisector) {
    for (const double radius : {10.0, -10.0}) {
        for (const Shape& shape : AnalyticShapes()) {
            const std::vector<NPoint5D> outline = AsPoints(shape.outline);
            const std::vector<NPoint5D> path = ToolCentres(shape.outline, radius);
            ASSERT_EQ(path.size(), outline.size()) << shape.name;
            for (size_t i = 0; i < path.size(); ++i) {
                const NPoint5D& p = path[i];
                ASSERT_NEAR(Distance(p.GetX(), p.GetY(), p.GetBaseX(), p.GetBaseY()),
                            std::fabs(radius), 1e-9)
                    << shape.name << " " << i;
                ASSERT_NEAR(p.GetBaseX(), outline[i].GetX(), 1e-12) << shape.name;
                ASSERT_NEAR(p.GetFinalX(), outline[i].GetX(), 1e-6) << shape.name;
                EXPECT_EQ(p.GetZ(), 0.0);
            }
        }
    }
    const std::vector<NPoint5D> circle = AsPoints(testsupport::Circle(30.0, 400));
    // On a circle the bisector is the radius itself, so the path is a circle of 30 + 10 = 40 or 30
    // - 10 = 20 and each point keeps its angle.
    for (const auto& [radius, expected] : {std::pair{10.0, 40.0}, std::pair{-10.0, 20.0}}) {
        const std::vector<NPoint5D> path = ToolCentres(testsupport::Circle(30.0, 400), radius);
        for (size_t i = 0; i < path.size(); i += 37) {
            EXPECT_NEAR(path[i].GetRadius(), expected, 1e-9) << radius;
            EXPECT_NEAR(
                AngleDifference(path[i].GetAngle().GetRadians(), circle[i].GetAngle().GetRadians()),
                0.0, 1e-12);
        }
    }
}

TEST(NFindToolPath, CornerPointMovesAlongTheDiagonalAndOpenPiecesLoseTheirEnds) {
    const std::vector<NPoint5D> square =
        Polygon({{20, -20}, {20, 20}, {-20, 20}, {-20, -20}}, {10, 10, 10, 10});
    // Index 10 is the corner (20, 20). Moving 5 along the diagonal adds 3.54 to x and y, so this
    // centre is only 3.54 from the lines of the two sides. Keeping 5 from both would need (25,
    // 25).
    const NPoint5D corner = ToolCentrePoint(square, 10, 5.0);
    EXPECT_NEAR(corner.GetX(), 20.0 + 5.0 / std::sqrt(2.0), 1e-12) << "by r, not r times sqrt 2";
    EXPECT_NEAR(corner.GetY(), 20.0 + 5.0 / std::sqrt(2.0), 1e-12);

    const std::vector<NPoint5D> open = ToolCentres(testsupport::Circle(30, 50), 10.0, true);
    EXPECT_EQ(open.size(), 48u);

    // The first neighbour coincides with the point and counts as direction 0; the other lies
    // straight up, at 90 degrees. The opening is the difference, 90, and the bisector lies
    // halfway, at 45.
    const NOpening o = OpeningAt(0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    EXPECT_EQ(o.opening, kPi / 2.0) << "a coincident neighbour gives the direction 0";
    EXPECT_EQ(o.bisector, kPi / 4.0);
}

// With one piece a side all four points are corners, so the result holds arcs and no copied
// points. The diagonal at 45 degrees is the middle point, with 44 steps to either side; the
// directions 0 and 90 themselves are left out.
TEST(NAddCorners, RollsTheToolRoundASquareCornerInOneDegreeSteps) {
    const std::vector<NPoint5D> square =
        Polygon({{20, -20}, {20, 20}, {-20, 20}, {-20, -20}}, {1, 1, 1, 1});
    std::vector<NPoint5D> centres;
    for (size_t i = 0; i < square.size(); ++i) {
        centres.push_back(ToolCentrePoint(square, i, 5.0));
    }
    const std::vector<NPoint5D> out = AddCorners(square, centres, 5.0);
    ASSERT_EQ(out.size(), 4u * 89u) << "44 + 1 + 44 points per corner";
    for (size_t k = 0; k < 89; ++k) {
        const NPoint5D& p = out[89 + k];  // round the corner (20, 20)
        EXPECT_TRUE(p.IsCorner());
        EXPECT_NEAR(Distance(p.GetX(), p.GetY(), 20.0, 20.0), 5.0, 1e-12);
        EXPECT_NEAR(p.GetBaseX(), 20.0, 1e-12);
        const double direction = SafeAtan2(p.GetY() - 20.0, p.GetX() - 20.0);
        EXPECT_NEAR(direction, (1.0 + k) * kPi / 180.0, 1e-12) << "from 1 to 89 degrees";
    }
}

// Which corners get an arc depends on the side the tool runs on: outside the star its 5 tips,
// inside the 5 notches between them. Rounded shapes have no turn sharp enough for one.
TEST(NAddCorners, ArcsGoWhereTheToolMeetsSharpCornersOnItsOpenSide) {
    const struct {
        const char* name;
        std::vector<NPoint> outline;
        double radius;
        int arcs;
    } cases[] = {
        {"circle, no corner", testsupport::Circle(30.0, 400), 10.0, 0},
        {"rounded rectangle, no corner", testsupport::RoundedRectangle(25, 17, 6, 400), 10.0, 0},
        {"star outside: the convex tips", testsupport::Star(30.0, 18.0, 5, 40), 10.0, 5},
        {"star inside: the concave corners", testsupport::Star(30.0, 18.0, 5, 40), -3.0, 5},
    };
    for (const auto& c : cases) {
        const std::vector<NPoint5D> outline = AsPoints(c.outline);
        const std::vector<NPoint5D> out =
            AddCorners(outline, ToolCentres(c.outline, c.radius), c.radius);
        // An arc is a run of points at the tool radius round an outline point other than their
        // own tool-centre point's.
        int arcs = 0;
        size_t arcPoints = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i].GetFinalRadius() != 0.0) {
                continue;  // copied tool-centre points keep their final point
            }
            ++arcPoints;
            EXPECT_TRUE(out[i].IsCorner()) << c.name;
            EXPECT_NEAR(
                Distance(out[i].GetX(), out[i].GetY(), out[i].GetBaseX(), out[i].GetBaseY()),
                std::fabs(c.radius), 1e-9)
                << c.name;
            // A new arc begins where the point before was a copied one. This counts correctly
            // because neighbouring corners of the star are far apart, with copied points between
            // their arcs.
            if (i == 0 || out[i - 1].GetFinalRadius() != 0.0) {
                ++arcs;
            }
        }
        EXPECT_EQ(arcs, c.arcs) << c.name;
        // An arc takes the place of the corner's own centre point, so one point goes for each arc
        // and the arc's points come in.
        EXPECT_EQ(out.size(), outline.size() - c.arcs + arcPoints) << c.name;
        if (c.arcs == 0) {
            for (const NPoint5D& p : out) {
                ASSERT_FALSE(p.IsCorner()) << c.name << ": nothing is flagged";
            }
        }
    }
    // The points next to a star tip are copied with their flag set.
    const std::vector<NPoint5D> star = AsPoints(testsupport::Star(30.0, 18.0, 5, 40));
    const std::vector<NPoint5D> centres = ToolCentres(testsupport::Star(30.0, 18.0, 5, 40), 10.0);
    std::vector<NPoint5D> out;
    AddCornerItem(star, centres, 1, 10.0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].IsCorner());
    // Items are added to the list, so without this out[0] would still be the point of the call
    // before.
    out.clear();
    AddCornerItem(star, centres, 20, 10.0, out);
    EXPECT_FALSE(out[0].IsCorner()) << "the middle of an edge";
}

// One outline point and one path point straight above it make the distance the only thing that
// decides. The limit is 5 - 0.00001 = 4.99999, and a point exactly on it stays.
TEST(NRemoveDamage, DropsCentrePointsCloserToTheOutlineThanTheTool) {
    std::vector<NPoint5D> outline(1);
    outline[0].SetXY(10.0, 0.0);
    const double r = 5.0;
    const struct {
        const char* name;
        double distance;
        double radius;
        bool kept;
    } cases[] = {
        {"exactly r - 0.00001 away stays", r - 0.00001, r, true},
        {"0.0001 closer is dropped", r - 0.00011, r, false},
        {"a tool radius of 0 drops nothing", 0.5, 0.0, true},
        {"a negative radius counts by its size", r - 0.0001, -r, false},
    };
    for (const auto& c : cases) {
        std::vector<NPoint5D> path(1);
        path[0].SetXY(10.0, c.distance);
        // A base point unrelated to the outline, so that finding 3 and 0.5 in the final point
        // proves they were handed on from here.
        path[0].SetBase(3.0, NAngle(0.5, NAngle::kRadians));
        path[0].SetCorner();
        const std::vector<NPoint5D> kept = RemoveDamage(path, outline, c.radius);
        ASSERT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
        if (c.kept) {
            EXPECT_TRUE(kept[0].IsCorner()) << "kept points keep their flags";
            EXPECT_EQ(kept[0].GetFinalRadius(), 3.0) << "the final point becomes the base point";
            EXPECT_EQ(kept[0].GetFinalAngle().GetRadians(), 0.5);
        }
    }
}

TEST(NRemoveDamage, KeepsExactlyThePointsClearOfEveryOutlinePoint) {
    for (const Shape& shape : AnalyticShapes()) {
        const std::vector<NPoint5D> outline = AsPoints(shape.outline);
        const double r = 10.0;
        const std::vector<NPoint5D> path = AddCorners(outline, ToolCentres(shape.outline, r), r);
        const std::vector<NPoint5D> kept = RemoveDamage(path, outline, r);
        // Counts the clear points the slow way, each path point against each outline point, with
        // the same limit as the single-point test. Whatever shortcut the removal takes, it must
        // keep as many.
        size_t clear = 0;
        for (const NPoint5D& p : path) {
            bool damaging = false;
            for (const NPoint5D& o : outline) {
                damaging =
                    damaging || Distance(p.GetX(), p.GetY(), o.GetX(), o.GetY()) < r - 0.00001;
            }
            clear += damaging ? 0 : 1;
        }
        EXPECT_EQ(kept.size(), clear) << shape.name << ": the same points as a walk over all";
        // Compared as strings, since comparing the two char pointers would compare addresses.
        if (std::string(shape.name) == "circle" || std::string(shape.name) == "rounded rectangle") {
            EXPECT_EQ(kept.size(), path.size()) << shape.name << ": a convex outline loses nothing";
        } else {
            EXPECT_LT(kept.size(), path.size()) << shape.name << ": concave parts lose points";
        }
    }
}

TEST(NRemoveDamage, AppendsTheKeptPathToTheResultOutline) {
    const std::vector<NPoint> outline = testsupport::Circle(30.0, 40);
    NSpiralParameters::NValues v;
    v.toolRadius = 5.0;
    const NSpiralParameters params(v);
    // Three points already there show that the step adds to the list instead of replacing it. The
    // circle has no corners and loses nothing, so 3 + 40 = 43, and the first new point lies at 30
    // + 5 = 35.
    std::vector<NPoint> result(3);
    NPhaseCalculationSystem system("BackSafetyBevel", nullptr, nullptr);
    auto* start = system.AddProcessor(std::make_unique<NStartShape>(outline));
    auto* centre = system.AddProcessor(std::make_unique<NFindToolPath>(start, &params));
    auto* corners = system.AddProcessor(std::make_unique<NAddCorners>(centre, start, &params));
    system.AddProcessor(std::make_unique<NRemoveDamage>(corners, start, &params, &result));
    ASSERT_TRUE(system.Run().IsComplete());
    ASSERT_EQ(result.size(), 43u) << "appended behind what it held";
    EXPECT_EQ(result[0].GetRadius(), 0.0);
    EXPECT_NEAR(result[3].GetRadius(), 35.0, 1e-9);
}

TEST(NSpaceToolPath, ClosedPathsBecome400PointsAtTheOutermostRadius) {
    // 1000 irregularly spaced points round a bean.
    std::vector<NPoint5D> path;
    for (int i = 0; i < 1000; ++i) {
        // The shift of at most 0.4 of a step makes the gaps uneven but is too small to put two
        // points out of order, so the angles still rise throughout.
        const double a = kTwoPi * (i + 0.4 * std::sin(i * 1.7)) / 1000.0;
        NPoint5D p;
        p.Set(testsupport::BeanRadius(a, nullptr), NAngle(a, NAngle::kRadians));
        p.SetBase(20.0, NAngle(a, NAngle::kRadians));
        path.push_back(p);
    }
    // A fold: after point 30 the path turns back inside and returns to point 30.
    std::vector<NPoint5D> fold;
    // The fold runs back from 0.18 to 0.09 radians, about 10.3 to 5.2 degrees, at radius 5.
    // Directions in that range then meet the path more than once, and only the outer crossing is
    // right. The fold's points are given no base, so one taken from them would miss the expected
    // 20.
    for (int i = 0; i < 10; ++i) {
        NPoint5D p;
        p.Set(5.0, NAngle(0.18 - 0.01 * i, NAngle::kRadians));
        fold.push_back(p);
    }
    fold.push_back(path[30]);
    path.insert(path.begin() + 31, fold.begin(), fold.end());
    const std::vector<NPoint5D> out = RespacePath(path);
    ASSERT_EQ(out.size(), 400u);
    for (int j = 0; j < 400; ++j) {
        // The 400 points are 360 / 400 = 0.9 degrees apart, starting at direction 0.
        EXPECT_NEAR(out[j].GetAngle().GetDegrees(), 0.9 * j, 1e-9);
        EXPECT_NEAR(out[j].GetRadius(),
                    testsupport::BeanRadius(out[j].GetAngle().GetRadians(), nullptr), 0.01)
            << j << ": the outermost radius";
        EXPECT_NEAR(out[j].GetBaseRadius(), 20.0, 1e-9);
        EXPECT_EQ(out[j].GetFinalRadius(), out[j].GetBaseRadius());
    }
}

TEST(NSpaceToolPath, OpenPiecesAreWalkedFromTheirFirstPoint) {
    auto arc = [](double fromDegrees, double toDegrees) {
        std::vector<NPoint5D> path;
        for (int i = 0; i <= 50; ++i) {
            const double a = (fromDegrees + (toDegrees - fromDegrees) * i / 50.0) * kPi / 180.0;
            NPoint5D p;
            p.Set(30.0, NAngle(a, NAngle::kRadians));
            path.push_back(p);
        }
        return path;
    };
    // The walk keeps the spacing of 0.9 degrees but starts at the piece's own first point: 10 + 99
    // * 0.9 = 99.1 for the hundredth. The end at 100.5 is not added as a point of its own.
    const std::vector<NPoint5D> open = RespacePath(arc(10.0, 100.5));
    ASSERT_EQ(open.size(), 100u);
    EXPECT_NEAR(open.front().GetAngle().GetDegrees(), 10.0, 1e-9);
    EXPECT_NEAR(open.back().GetAngle().GetDegrees(), 99.1, 1e-9);
    // The gap between the ends, 360 - 355.1 = 4.9 degrees, decides whether the piece counts as
    // closed; at 5.1 it no longer does.
    EXPECT_EQ(RespacePath(arc(0.0, 355.1)).size(), 400u) << "ends 4.9 degrees apart: closed";
    EXPECT_NE(RespacePath(arc(0.0, 354.9)).size(), 400u) << "ends 5.1 degrees apart: open";
    std::vector<NPoint5D> endless = arc(10.0, 100.0);
    // Comparisons with NaN are false, so a test for having reached the end could never succeed.
    // The walk has to give up by itself and report it.
    endless.back().Set(30.0, NAngle(std::nan(""), NAngle::kRadians));
    try {
        RespacePath(endless);
        // FAIL returns from the test and throws nothing, so the catch below doesn't swallow it.
        FAIL() << "a walk towards an end that is no direction must stop";
    } catch (const NToolPathException& e) {
        EXPECT_EQ(e.GetNumber(), NToolPathError::kNotConverged);
    }
}

TEST(NSpaceToolPath, FlagsElevenPointsRoundEachSharpTurn) {
    std::vector<NPoint5D> square = Polygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {30, 30, 30, 30});
    FlagRespacedCorners(square);
    for (size_t i = 0; i < square.size(); ++i) {
        // Distance in points to the nearest corner, which sits at each multiple of 30. Up to 5 on
        // both sides plus the corner itself makes 11.
        const size_t fromCorner = std::min(i % 30, 30 - i % 30);
        EXPECT_EQ(square[i].IsCorner(), fromCorner <= 5) << i;
    }
    // Corners are at 0, 6, 56 and 62 of 112 points. The runs round 0 and 6 overlap and together
    // cover 5 points before the start of the list up to index 11, 17 in all; the other pair does
    // the same.
    std::vector<NPoint5D> slot = Polygon({{0, 0}, {6, 0}, {6, 50}, {0, 50}}, {6, 50, 6, 50});
    FlagRespacedCorners(slot);
    size_t flagged = 0;
    for (size_t i = 0; i < slot.size(); ++i) {
        flagged += slot[i].IsCorner() ? 1 : 0;
    }
    EXPECT_EQ(flagged, 34u) << "two corners 6 apart flag one run of 17";
    EXPECT_TRUE(slot[11].IsCorner());
    EXPECT_FALSE(slot[12].IsCorner());
    // Index 107 is 5 before the corner at 0, which shows that flagging carries on across the start
    // of the list.
    EXPECT_TRUE(slot[slot.size() - 5].IsCorner());
}

}  // namespace

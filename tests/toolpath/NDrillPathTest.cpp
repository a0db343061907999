/*
 * Builds drilling paths for holes, milled shapes, slots and widened holes, and compares the points
 * with heights, positions, feeds and spindle speeds worked out by hand. Input makes one plain hole
 * in a flat lens; ShapeInput, SlotInput and WideInput start from it and change the target or
 * settings, so a test sets only what it is about. PocketAt and Circles then pick the moves of one
 * kind out of a finished path by feed and height, which works because the feeds differ. The lens
 * is handed over by address and has to outlive the building of the path. The last test checks only
 * which kind of path is chosen for a feature type and width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "src/job/NDrillFeature.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NDrillPath.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NSurfaceHeights.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/core/NUnset.h"

#include "support/ToolPathFakes.h"

namespace {

using FlatLens = testsupport::FlatSurfaces;

// Distinct feeds and speeds, so that each point shows which move it ends.
NDrillInput Input(const FlatLens& lens) {
    NDrillInput in;
    NDrillSettings& s = in.settings;
    // The expected heights fit a back surface at 5 and a front at 2: start 5 + 2 = 7, entry 5 + 1
    // = 6, end 2 - 0.5 = 1.5, and the exit 0.5 above the end, at 2. A change to one of these
    // distances shifts the expected lists in nearly all the tests below.
    s.startDistance = 2.0;
    s.entryDistance = 1.0;
    s.exitDistance = 0.5;
    s.punchThruDistance = 0.5;
    s.entrySpeed = 11.0;
    s.entryRPM = 1100.0;
    s.drillSpeed = 12.0;
    s.drillRPM = 1200.0;
    s.pullbackSpeed = 13.0;
    s.exitSpeed = 14.0;
    s.exitRPM = 1400.0;
    s.widePullbackSpeed = 15.0;
    s.slotEntrySpeed = 16.0;
    s.wideSpeed = 17.0;
    s.smoothingSpeed = 18.0;
    s.wideFeed = 0.25;
    in.tool = {2.0, 20.0, 1.0};
    in.target.startX = 10.0;
    in.target.startY = 5.0;
    in.target.endX = 10.0;
    in.target.endY = 5.0;
    // As wide as the 2 mm tool, so there is nothing to widen. Start and end coincide as well,
    // which makes the target a single drill point.
    in.target.diameter = 2.0;
    // Stores the address, not a copy. A test can therefore still change the lens after this call,
    // as the shelf rows do, but must keep it alive as long as the input is used.
    in.surfaces = &lens;
    return in;
}

// Keeps the order of the points, so comparing with a list of heights also checks the order of the
// moves.
std::vector<double> Zs(const std::vector<NPoint5D>& points) {
    std::vector<double> z;
    for (const NPoint5D& p : points) {
        z.push_back(p.GetZ());
    }
    return z;
}

// Each row changes the default input and lists the heights of the whole path in order. In the
// flute row the tool reaches 5 - 3 = 2, so the last point stays at 2 instead of going on to 1.5.
TEST(NDrillPathGeometry, DrillsThroughInStagesAndPecks) {
    const struct {
        const char* name;
        std::function<void(NDrillInput&, FlatLens&)> setUp;
        std::vector<double> z;
    } cases[] = {
        {"one plunge", [](NDrillInput&, FlatLens&) {}, {7.0, 6.0, 2.0, 1.5}},
        {"pecks of 1.5",
         [](NDrillInput& in, FlatLens&) {
             // From the entry at 6 the first peck goes to 6 - 1.5 = 4.5 and retracts by 1.5 to 6,
             // the second goes to 3 and retracts to 4.5. A third full step would reach 1.5, below
             // the exit, so it is cut short at 2, and the end at 1.5 follows without a retract.
             in.settings.pullback = true;
             in.settings.pullbackDistance = 1.5;
         },
         {7.0, 6.0, 4.5, 6.0, 3.0, 4.5, 2.0, 1.5}},
        {"pecks that end at the exit height",
         [](NDrillInput& in, FlatLens&) {
             // Two steps of 2 land exactly on the exit height: 6 to 4, then 4 to 2. That last peck
             // still retracts, to 4, and no second point at height 2 is added before the end.
             in.settings.pullback = true;
             in.settings.pullbackDistance = 2.0;
         },
         {7.0, 6.0, 4.0, 6.0, 2.0, 4.0, 1.5}},
        {"a pullback distance of 0 plunges",
         [](NDrillInput& in, FlatLens&) { in.settings.pullback = true; },
         {7.0, 6.0, 2.0, 1.5}},
        {"removing 1 mm stops between entry and exit",
         [](NDrillInput& in, FlatLens&) {
             // Mode 1 measures the depth down from the back surface: 5 - 1 = 4. The path stops
             // there, with no exit or end point.
             in.target.depthMode = 1;
             in.target.depthValue = 1.0;
         },
         {7.0, 6.0, 4.0}},
        {"leaving more than the entry only enters",
         [](NDrillInput& in, FlatLens&) {
             // Mode 2 measures up from the front: 2 + 4.5 = 6.5. That is above the entry height of
             // 6, so the entry move ends at 6.5 and no drilling move follows.
             in.target.depthMode = 2;
             in.target.depthValue = 4.5;
         },
         {7.0, 6.5}},
        {"a short flute stops at its length below the back",
         [](NDrillInput& in, FlatLens&) { in.tool.fluteLength = 3.0; },
         {7.0, 6.0, 2.0, 2.0}},
        {"a shelf below the back surface",
         [](NDrillInput& in, FlatLens& lens) {
             // Start and entry now count from the shelf, 4 + 2 = 6 and 4 + 1 = 5, while exit and
             // end still depend on the front and stay put.
             in.target.shelfReferenced = true;
             lens.hasShelf = true;
             lens.shelf = 4.0;
         },
         {6.0, 5.0, 2.0, 1.5}},
        {"a shelf above the back surface is reached, not mirrored",
         [](NDrillInput& in, FlatLens& lens) {
             // The heights are 5.5 + 2 = 7.5 and 5.5 + 1 = 6.5. Mirrored about the back surface,
             // the shelf would lie at 4.5 and give 6.5 and 5.5 instead.
             in.target.shelfReferenced = true;
             lens.hasShelf = true;
             lens.shelf = 5.5;
         },
         {7.5, 6.5, 2.0, 1.5}},
        {"a lens without a shelf keeps its back",
         [](NDrillInput& in, FlatLens&) { in.target.shelfReferenced = true; },
         {7.0, 6.0, 2.0, 1.5}},
    };
    for (const auto& c : cases) {
        FlatLens lens;
        NDrillInput in = Input(lens);
        // Works on a new lens and input in each round, because setUp alters them and nothing sets
        // them back.
        c.setUp(in, lens);
        NDrillPathGeometry hole(in, "FindDrillPath");
        const std::vector<NPoint5D> out = hole.Build();
        const std::vector<double> z = Zs(out);
        // Has to be a fatal check: the loop below indexes the expected list by the size of the
        // built one.
        ASSERT_EQ(z.size(), c.z.size()) << c.name;
        for (size_t i = 0; i < z.size(); ++i) {
            EXPECT_NEAR(z[i], c.z[i], 1e-12) << c.name << ", point " << i;
            EXPECT_NEAR(out[i].GetX(), 10.0, 1e-12) << "every point at the drill point";
            EXPECT_NEAR(out[i].GetBaseY(), 5.0, 1e-12);
        }
    }
}

TEST(NDrillPathGeometry, GivesEachMoveItsFeedAndSpindleSpeed) {
    FlatLens lens;
    NDrillInput in = Input(lens);
    in.settings.pullback = true;
    in.settings.pullbackDistance = 1.5;
    const std::vector<NPoint5D> out = NDrillPathGeometry(in, "FindDrillPath").Build();
    // The points belong to the heights 7, 6, 4.5, 6, 3, 4.5, 2 and 1.5. Feed 12 drills down, 13
    // retracts, 11 enters and 14 leaves; the first point has feed 0 but already the entry spindle
    // speed. Retracts keep the drilling speed of 1200.
    const double feeds[] = {0.0, 11.0, 12.0, 13.0, 12.0, 13.0, 12.0, 14.0};
    const double rpms[] = {1100.0, 1100.0, 1200.0, 1200.0, 1200.0, 1200.0, 1200.0, 1400.0};
    ASSERT_EQ(out.size(), 8u);
    for (size_t i = 0; i < out.size(); ++i) {
        // Exact comparison is right here, since the settings are expected to arrive in the points
        // without any arithmetic.
        EXPECT_EQ(NPointFields::GetFeed(out[i]), feeds[i]) << i;
        EXPECT_EQ(NPointFields::GetSecondRate(out[i]), rpms[i]) << i;
    }
}

// Construction and Build both run inside the lambda, so the test doesn't depend on which of the
// two throws. An unset position and an unknown depth mode count as failed calculations, a peck
// that is too small as an invalid setting.
TEST(NDrillPathGeometry, RefusesAFeatureItCannotPlace) {
    FlatLens lens;
    NDrillInput noPosition = Input(lens);
    noPosition.target.startX = NUtils::kUnsetReal;
    EXPECT_EQ(testsupport::ToolPathErrorOf(
                  [&] { NDrillPathGeometry(noPosition, "FindDrillPath").Build(); }),
              NToolPathError::kCalculationFailed);
    NDrillInput oddDepth = Input(lens);
    oddDepth.target.depthMode = 7;
    EXPECT_EQ(testsupport::ToolPathErrorOf(
                  [&] { NDrillPathGeometry(oddDepth, "FindDrillPath").Build(); }),
              NToolPathError::kCalculationFailed);
    NDrillInput tinyPecks = Input(lens);
    tinyPecks.settings.pullback = true;
    // Going from 6 to 2 in steps of 0.000001 would take 4 million pecks. A distance of exactly 0
    // is different: it is accepted and means a single plunge.
    tinyPecks.settings.pullbackDistance = 1e-6;
    EXPECT_EQ(testsupport::ToolPathErrorOf(
                  [&] { NDrillPathGeometry(tinyPecks, "FindDrillPath").Build(); }),
              NToolPathError::kInvalidSetting);
}

// The input of a shape from (-3, -2) to (3, 2) with cutting radius 1 and a pocket step of 0.5.
NDrillInput ShapeInput(const FlatLens& lens) {
    NDrillInput in = Input(lens);
    // The tool centre has to stay 1 mm inside the shape, which leaves x from -2 to 2 and y from -1
    // to 1. The step of 0.5 is the wide feed 0.25 times the tool diameter 2.
    in.target.startX = -3.0;
    in.target.startY = -2.0;
    in.target.endX = 3.0;
    in.target.endY = 2.0;
    return in;
}

// The points of the pocket milled at height z.
std::vector<NPoint5D> PocketAt(const std::vector<NPoint5D>& out, double z) {
    std::vector<NPoint5D> pocket;
    for (const NPoint5D& p : out) {
        // Feed 17 is the wide speed, which Input gives to no other setting. It can be compared
        // exactly, whereas the height is calculated and needs a tolerance.
        if (NPointFields::GetFeed(p) == 17.0 && std::fabs(p.GetZ() - z) < 1e-9) {
            pocket.push_back(p);
        }
    }
    return pocket;
}

TEST(NDrillShapeGeometry, MillsASquareSpiralOutToItsLimits) {
    // The spiral starts at the centre and grows by 0.5 a turn until a limit holds it. The y range
    // stops at 1 on the second turn while x goes on through 1.5 to 2, so later turns stretch only
    // sideways. The last two corners run along the right side again.
    const double ccw[][2] = {{0.5, 0}, {0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}, {1, -0.5}, {1, 1},
                             {-1, 1},  {-1, -1},   {1.5, -1},   {1.5, 1},     {-1.5, 1}, {-1.5, -1},
                             {2, -1},  {2, 1},     {-2, 1},     {-2, -1},     {2, -1},   {2, 1}};
    FlatLens lens;
    NDrillShapeGeometry shape(ShapeInput(lens));
    const std::vector<NPoint5D> out = shape.Build();
    EXPECT_EQ(shape.GetRightLimit(), 2.0);
    EXPECT_EQ(shape.GetBottomLimit(), -1.0);
    const std::vector<NPoint5D> pocket = PocketAt(out, 1.5);
    ASSERT_FALSE(pocket.empty()) << "a shape without pecks is milled once, at the end height";
    size_t k = 0;
    for (const auto& corner : ccw) {
        // Searches forward only and never goes back, so the corners must appear in the listed
        // order with other points allowed between them. The corner (2, -1) is listed twice and is
        // found at two different places, because (2, 1) and others have to be found in between.
        while (k < pocket.size() && (std::fabs(pocket[k].GetX() - corner[0]) > 1e-9 ||
                                     std::fabs(pocket[k].GetY() - corner[1]) > 1e-9)) {
            ++k;
        }
        ASSERT_LT(k, pocket.size()) << "corner (" << corner[0] << ", " << corner[1] << ")";
    }
    EXPECT_EQ(k + 1, pocket.size()) << "the pocket ends on (2, 1), where every limit is reached";
    for (size_t i = 1; i < pocket.size(); ++i) {
        const double step = std::hypot(pocket[i].GetX() - pocket[i - 1].GetX(),
                                       pocket[i].GetY() - pocket[i - 1].GetY());
        ASSERT_LE(step, 0.1 + 1e-9) << "points about every 0.1 mm";
    }
    EXPECT_TRUE(PocketAt(out, 2.0).empty()) << "no pocket at the exit height";

    NDrillInput clockwise = ShapeInput(lens);
    clockwise.settings.millingType = 1;
    const std::vector<NPoint5D> cw = PocketAt(NDrillShapeGeometry(clockwise).Build(), 1.5);
    // Points lie 0.1 apart and the centre itself is not among them, so index 4 is 5 * 0.1 = 0.5 to
    // the right, and index 9 is another 0.5 further on, downwards.
    EXPECT_NEAR(cw[4].GetX(), 0.5, 1e-9) << "right first";
    EXPECT_NEAR(cw[9].GetY(), -0.5, 1e-9) << "then down";
}

TEST(NDrillShapeGeometry, MillsAPocketAtEveryPeckAndAtAPartialDepth) {
    FlatLens lens;
    // Wide pecks of half the tool diameter, 1 mm: from the entry height 6 down to the exit 2.
    NDrillInput pecked = ShapeInput(lens);
    pecked.settings.widePullback = 1;
    pecked.settings.widePullbackDistance = 0.5;
    const std::vector<NPoint5D> out = NDrillShapeGeometry(pecked).Build();
    for (const double z : {5.0, 4.0, 3.0, 2.0, 1.5}) {
        EXPECT_FALSE(PocketAt(out, z).empty()) << "a pocket at " << z;
    }
    std::vector<double> pecks;
    std::vector<double> retracts;
    for (const NPoint5D& p : out) {
        const double feed = NPointFields::GetFeed(p);
        // Leaves out drilling moves that end at the entry height or above. With steps of 0.5 * 2 =
        // 1 mm the pecks end at 5, 4, 3 and 2 and the retracts at 6, 5, 4 and 3.
        if (feed == 12.0 && p.GetZ() < 6.0) {
            pecks.push_back(p.GetZ());
        } else if (feed == 13.0) {
            retracts.push_back(p.GetZ());
        }
    }
    ASSERT_EQ(pecks.size(), 4u);
    ASSERT_EQ(retracts.size(), 4u);
    for (size_t i = 0; i < pecks.size(); ++i) {
        EXPECT_NEAR(retracts[i], pecks[i] + 1.0, 1e-12) << "the retract is the peck's step in mm";
    }

    const struct {
        const char* name;
        int32_t mode;
        double value, depth;
    } partial[] = {
        {"between the entry and the exit", 1, 1.0, 4.0},
        {"above the entry", 2, 4.5, 6.5},
    };
    // The final depths are 5 - 1 = 4 and 2 + 4.5 = 6.5. Unlike a plain hole, which merely enters
    // in the second case, the shape must still be milled there.
    for (const auto& c : partial) {
        NDrillInput in = ShapeInput(lens);
        in.target.depthMode = c.mode;
        in.target.depthValue = c.value;
        const std::vector<NPoint5D> shaped = NDrillShapeGeometry(in).Build();
        EXPECT_FALSE(PocketAt(shaped, c.depth).empty()) << c.name << ": milled at the final depth";
        for (const NPoint5D& p : shaped) {
            EXPECT_GE(p.GetZ(), c.depth - 1e-12) << c.name << ": nothing below it";
        }
    }
}

// The step is the product of wide feed and tool diameter, so a zero in either one would leave the
// spiral without growth. Both are tested because each can be 0 by itself.
TEST(NDrillShapeGeometry, RefusesAPocketWithoutAStep) {
    FlatLens lens;
    NDrillInput noFeed = ShapeInput(lens);
    noFeed.settings.wideFeed = 0.0;
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] { NDrillShapeGeometry(noFeed).Build(); }),
              NToolPathError::kInvalidSetting);
    NDrillInput noDiameter = ShapeInput(lens);
    noDiameter.tool.diameter = 0.0;
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] { NDrillShapeGeometry(noDiameter).Build(); }),
              NToolPathError::kInvalidSetting);
}

// Lays the slot along x at y = 5, with its end fixed at the drill point x = 10 and its start the
// given length to the left.
NDrillInput SlotInput(const FlatLens& lens, double length) {
    NDrillInput in = Input(lens);
    in.target.startX = 10.0 - length;
    in.target.endX = 10.0;
    return in;
}

TEST(NDrillSlotGeometry, TraversesFromTheDrillPointToTheFarEnd) {
    FlatLens lens;
    const std::vector<NPoint5D> slot = NDrillSlotGeometry(SlotInput(lens, 1.1)).Build();
    // Entry 2, plunge 1, end 1 and the traverse at the far end height: 4 between, the far end.
    ASSERT_EQ(slot.size(), 9u);
    EXPECT_NEAR(slot[0].GetX(), 10.0, 1e-12) << "plunged at the feature's end point";
    EXPECT_NEAR(slot[4].GetX(), 10.0 - 1.1 / 5.0, 1e-12);
    EXPECT_NEAR(slot[8].GetX(), 8.9, 1e-12) << "the far end";
    EXPECT_NEAR(slot[8].GetZ(), 1.5, 1e-12) << "at the far end height";

    const std::vector<NPoint5D> shortSlot = NDrillSlotGeometry(SlotInput(lens, 0.15)).Build();
    EXPECT_EQ(shortSlot.size(), 5u) << "a traverse shorter than 0.2 mm is the far end alone";

    NDrillInput shallow = SlotInput(lens, 1.1);
    shallow.target.depthMode = 2;
    shallow.target.depthValue = 4.5;
    const std::vector<NPoint5D> entered = NDrillSlotGeometry(shallow).Build();
    // Final height 2 + 4.5 = 6.5 lies above the entry height, so only 2 entry points and the 5
    // points of the traverse remain.
    ASSERT_EQ(entered.size(), 7u) << "entry points and one traverse at the far entry height";
    EXPECT_NEAR(entered.back().GetZ(), 6.5, 1e-12);

    // Two pecks of 2 mm (the wide pullback distance times the tool diameter); each retracts by
    // the same 2 mm at both ends.
    NDrillInput pecked = SlotInput(lens, 0.15);
    pecked.settings.widePullback = 1;
    pecked.settings.widePullbackDistance = 1.0;
    // At 0.15 mm a traverse is a single point, so the heights come in pairs, one for each end of
    // the slot. Only the first two points, start and entry, and the peck steps differ in height: 6
    // to 4, back to 6, then 2, back to 4, and the end at 1.5.
    const std::vector<double> z = Zs(NDrillSlotGeometry(pecked).Build());
    const std::vector<double> expected = {7.0, 6.0, 4.0, 4.0, 6.0, 6.0,
                                          2.0, 2.0, 4.0, 4.0, 1.5, 1.5};
    ASSERT_EQ(z.size(), expected.size());
    for (size_t i = 0; i < z.size(); ++i) {
        EXPECT_NEAR(z[i], expected[i], 1e-12) << i;
    }
}

NDrillInput WideInput(const FlatLens& lens, double smoothing) {
    NDrillInput in = Input(lens);
    // Hole radius 3 less tool radius 1 leaves 2 as the largest circle the tool centre may follow.
    in.target.diameter = 6.0;
    in.settings.wideFeed = 0.375;  // 0.75 mm with a tool of 2 mm
    in.settings.smoothingOffset = smoothing;
    return in;
}

// The radii of the circles round (10, 5) at the height, by feed.
std::vector<double> Circles(const std::vector<NPoint5D>& out, double z, double feed) {
    std::vector<double> radii;
    // Counts matching points over the whole path and takes the radius of one in 37, the number of
    // points in a circle. If that number changes in the geometry, this helper has to change with
    // it. Points on the centre are skipped, since they would shift the count.
    int run = 0;
    for (const NPoint5D& p : out) {
        if (NPointFields::GetFeed(p) == feed && std::fabs(p.GetZ() - z) < 1e-9 &&
            std::hypot(p.GetX() - 10.0, p.GetY() - 5.0) > 1e-9) {
            if (run++ % 37 == 0) {
                radii.push_back(std::hypot(p.GetX() - 10.0, p.GetY() - 5.0));
            }
        }
    }
    return radii;
}

TEST(NDrillWideGeometry, WidensInCirclesUpToTheWall) {
    FlatLens lens;
    const struct {
        const char* name;
        double smoothing;
        std::vector<double> widening, smoothingCircles;
    } cases[] = {
        {"no smoothing", 0.0, {0.75, 1.5, 2.0}, {}},
        {"a smoothing offset of 0.3", 0.3, {0.75, 1.5, 1.7}, {2.0}},
        {"a smoothing offset past the wall is off", 2.0, {0.75, 1.5, 2.0}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<NPoint5D> out = NDrillWideGeometry(WideInput(lens, c.smoothing)).Build();
        const std::vector<double> widening = Circles(out, 1.5, 17.0);
        ASSERT_EQ(widening.size(), c.widening.size()) << c.name;
        for (size_t i = 0; i < widening.size(); ++i) {
            EXPECT_NEAR(widening[i], c.widening[i], 1e-9) << c.name;
        }
        const std::vector<double> smoothing = Circles(out, 1.5, 18.0);
        ASSERT_EQ(smoothing.size(), c.smoothingCircles.size()) << c.name;
        for (size_t i = 0; i < smoothing.size(); ++i) {
            EXPECT_NEAR(smoothing[i], c.smoothingCircles[i], 1e-9) << c.name;
        }
    }
    const std::vector<NPoint5D> out = NDrillWideGeometry(WideInput(lens, 0.0)).Build();
    EXPECT_EQ(out.size(), 4u + 3u * 37u + 1u) << "37 points a circle, then back to the centre";
    EXPECT_NEAR(out.back().GetX(), 10.0, 1e-12);

    NDrillInput noFeed = WideInput(lens, 0.0);
    noFeed.settings.wideFeed = 0.0;
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] { NDrillWideGeometry(noFeed).Build(); }),
              NToolPathError::kInvalidSetting)
        << "a wide feed of 0 never widens the hole";
    NDrillInput noDiameter = WideInput(lens, 0.0);
    noDiameter.tool.diameter = 0.0;
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] { NDrillWideGeometry(noDiameter).Build(); }),
              NToolPathError::kInvalidSetting);
}

// Pecks decide where the widening happens: without them at the final depth, with them at the peck
// heights only. The smoothing circle is made at the final depth in both cases.
TEST(NDrillWideGeometry, AtAPartialDepthSmoothsAndWidensAsItDrilled) {
    FlatLens lens;
    NDrillInput plunged = WideInput(lens, 0.3);
    plunged.target.depthMode = 1;
    plunged.target.depthValue = 1.5;  // final depth 3.5, between the entry and the exit
    const std::vector<NPoint5D> plain = NDrillWideGeometry(plunged).Build();
    EXPECT_EQ(Circles(plain, 3.5, 17.0).size(), 3u) << "without pecks: widening at the exit";
    EXPECT_EQ(Circles(plain, 3.5, 18.0).size(), 1u) << "and smoothing";

    NDrillInput pecked = plunged;
    pecked.settings.widePullback = 1;
    // The second peck would reach 2, below the final depth, so the path goes from 4 to 3.5
    // instead.
    pecked.settings.widePullbackDistance = 1.0;  // 2 mm pecks: one to 4, then the exit 3.5
    const std::vector<NPoint5D> out = NDrillWideGeometry(pecked).Build();
    EXPECT_EQ(Circles(out, 4.0, 17.0).size(), 3u) << "widened at the peck";
    EXPECT_EQ(Circles(out, 3.5, 17.0).size(), 0u) << "with pecks no widening at the exit";
    EXPECT_EQ(Circles(out, 3.5, 18.0).size(), 1u) << "but the smoothing circle";
}

TEST(NDrillSlotWideGeometry, WidensInLoopsRoundTheCentreLine) {
    FlatLens lens;
    NDrillInput in = SlotInput(lens, 4.1);
    in.target.diameter = 4.0;    // widening radius 1
    in.settings.wideFeed = 0.5;  // one pass, at the wall
    in.target.depthMode = 2;
    in.target.depthValue = 4.5;  // only the entry: one traverse and one loop
    const std::vector<NPoint5D> out = NDrillSlotWideGeometry(in).Build();
    std::vector<NPoint5D> loop;
    for (const NPoint5D& p : out) {
        if (NPointFields::GetFeed(p) == 17.0) {
            loop.push_back(p);
        }
    }
    // Two half circles of 10 points each, joined by straight sides of 4.1 mm in 20 pieces. The
    // first side adds the 19 points between the arcs, the second also the closing point, hence 20.
    ASSERT_EQ(loop.size(), 10u + 19u + 10u + 20u);
    // Counter-clockwise from the far end's left side, bulging away from the drill point.
    EXPECT_NEAR(loop[0].GetX(), 5.9, 1e-9);
    EXPECT_NEAR(loop[0].GetY(), 6.0, 1e-9);
    // The arc has steps of 180 / 9 = 20 degrees, so index 5 points to 90 + 100 = 190 degrees and
    // lies about 0.985 beyond the slot's end. An arc bulging the other way would fail here.
    EXPECT_LT(loop[5].GetX(), 5.9 - 0.9);
    EXPECT_NEAR(loop[9].GetY(), 4.0, 1e-9);
    EXPECT_NEAR(loop[29].GetX(), 10.0, 1e-9) << "round the drill point";
    EXPECT_NEAR(loop.back().GetX(), loop[0].GetX(), 1e-9) << "the loop closes on its first point";
    EXPECT_NEAR(loop.back().GetY(), loop[0].GetY(), 1e-9);
}

// A diameter equal to the tool's gives the plain path and a larger one the wide path, for holes
// and slots alike. Type 3 ignores the width, even when it is less than the tool's, and types
// outside 1 to 3 give a null pointer.
TEST(MakeDrillPath, ChoosesTheKindByTypeAndWidth) {
    NTool tool;
    tool.mToolDiameter.SetValue(2.0);
    NSpiralParameters::NValues v;
    v.tool = &tool;
    const NSpiralParameters params(v);
    const struct {
        int32_t type;
        double diameter;
        const char* name;
    } cases[] = {
        {1, 2.0, "FindDrillPath"},
        {1, 2.5, "FindDrillPathWide"},
        {2, 2.0, "FindDrillPathSlot"},
        {2, 2.5, "FindDrillPathSlotWide"},
        {3, 1.0, "FindDrillPathShape"},
        {3, 9.0, "FindDrillPathShape"},
        {0, 2.0, nullptr},
        {4, 2.0, nullptr},
    };
    for (const auto& c : cases) {
        NDrillFeature feature;
        *feature.GetFeatureTypeRef() = c.type;
        feature.SetDiameter(c.diameter);
        const auto path = MakeDrillPath(&params, &feature);
        if (c.name == nullptr) {
            EXPECT_EQ(path, nullptr) << c.type;
        } else {
            // Stops the test on null, as the next line reads through the pointer.
            ASSERT_NE(path, nullptr) << c.type;
            EXPECT_EQ(path->GetName(), c.name);
        }
    }
}

}  // namespace

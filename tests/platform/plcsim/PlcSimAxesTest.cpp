// Axes over time: homing, single moves with their profile, jogging, soft limits; at time scale
// 1 (real time) and 50.

#include <algorithm>
#include <array>
#include <cmath>

#include "PlcSimFixture.h"

namespace {

using plcsimtest::AxisOffsets;
using plcsimtest::F64At;
using plcsimtest::I32At;

// Drives single axes through numbered requests and checks the motion that follows. A request
// answers 0 when taken and 1 when refused; its status then reads 1 while the motion runs and 0
// once it has ended, so the tests wait on the status before they judge the axis record. Both
// fixtures start the simulator and switch the drives on first, one at time scales 1 and 50, the
// other at 50 alone. Axis indices 0 to 4 are X, Y, Z, A and C.
class PlcSimAxes : public plcsimtest::PlcSimTest, public testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        Start(GetParam());
        DrivesOn();
    }
};

TEST_P(PlcSimAxes, HomingRunsToTheSwitchThenTakesTheReferencePoint) {
    // Set before homing, because the finished homing puts this value, not 0, into the position.
    ASSERT_EQ(Request(41, 0, 4.0), 0) << "X reference point 4.0";
    EXPECT_EQ(Status(41), 0) << "ends at once";
    ASSERT_EQ(Request(40, 1, 0.0), 0) << "home X";
    EXPECT_EQ(Status(40), 1);
    EXPECT_EQ(AxisRecord(0)[AxisOffsets::kHoming], 1) << "homing active";
    bool switchSeen = false;
    ASSERT_TRUE(WaitPlc(
        [&] {
            const auto x = AxisRecord(0);
            // Latched over the polls, since the switch may have gone off again by the last one. At
            // scale 50 its 200 ms last 4 ms of real time and can fall between two polls.
            switchSeen = switchSeen || x[AxisOffsets::kRefSwitch] == 1;
            return Status(40) == 0;
        },
        3500));
    const auto x = AxisRecord(0);
    EXPECT_TRUE(switchSeen || GetParam() > 10) << "the home switch shows for 200 ms";
    EXPECT_EQ(x[AxisOffsets::kReferenced], 1);
    EXPECT_EQ(x[AxisOffsets::kHoming], 0);
    EXPECT_DOUBLE_EQ(F64At(x, AxisOffsets::kIstPos), 4.0);
    EXPECT_EQ(Info(2), 0) << "not every axis is homed";
}

TEST_P(PlcSimAxes, AMoveFollowsItsProfileAndEndsInPosition) {
    // 60 mm with 2000 mm/s^2 ramps, at a feed that makes it last about 0.6 s of real time.
    const double feed = 100.0 / GetParam();
    // At scale 1 the feed is 100 mm/s and the move takes 0.6 s; at 50 it is 2 mm/s, so 30 s of PLC
    // time, again 0.6 s real.
    ASSERT_EQ(Request(45, 1, 60.0, "", 2, feed), 0);
    EXPECT_EQ(Status(45), 1);
    std::vector<double> seen;
    ASSERT_TRUE(WaitPlc(
        [&] {
            seen.push_back(IstPos(1));
            return Status(45) == 0;
        },
        60.0 / feed * 1000.0 + 500.0));
    const auto between =
        std::count_if(seen.begin(), seen.end(), [](double y) { return y > 1.0 && y < 59.0; });
    EXPECT_GT(between, 0) << "seen on its way";
    // Equal neighbours pass, so two polls may read the same position.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "never backwards";
    const auto y = AxisRecord(1);
    EXPECT_DOUBLE_EQ(F64At(y, AxisOffsets::kIstPos), 60.0);
    EXPECT_DOUBLE_EQ(F64At(y, AxisOffsets::kRestweg), 0.0);
    EXPECT_EQ(y[AxisOffsets::kInPos], 1);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, PlcSimAxes, testing::Values(1.0, 50.0));

class PlcSimAxesFast : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override {
        Start(50);
        DrivesOn();
    }
};

TEST_F(PlcSimAxesFast, HomingAllGoesAxisByAxisAndReportsAllHomed) {
    ASSERT_EQ(Request(40, 1, 20.0), 0);
    // The poll in which each axis is first seen referenced: Z, Y, X, A, C in this order.
    std::array<int, 5> firstSeen{};
    int poll = 0;
    ASSERT_TRUE(WaitPlc(
        [&] {
            // Counted from 1, which leaves 0 free to mean not yet seen.
            ++poll;
            const auto data = client.ReadVariable("BRAchsenInfo");
            for (int axis = 0; axis < 5; ++axis) {
                // A record takes 79 bytes, so Z starts at byte 158; a short read counts as not
                // referenced.
                const bool referenced =
                    data.size() >= 5 * 79 && data[axis * 79 + AxisOffsets::kReferenced] == 1;
                if (referenced && firstSeen[static_cast<size_t>(axis)] == 0)
                    firstSeen[static_cast<size_t>(axis)] = poll;
            }
            return Status(40) == 0;
        },
        16000));
    // Those referenced after the last poll's record was read count as seen last.
    for (int& seen : firstSeen) {
        if (seen == 0)
            seen = poll + 1;
    }
    // Not strictly less: at scale 50 two axes can first show in the same poll.
    EXPECT_LE(firstSeen[2], firstSeen[1]) << "Z before Y";
    EXPECT_LE(firstSeen[1], firstSeen[0]) << "Y before X";
    EXPECT_LE(firstSeen[0], firstSeen[3]) << "X before A";
    EXPECT_LE(firstSeen[3], firstSeen[4]) << "A before C";
    EXPECT_EQ(Info(2), 1);
    EXPECT_EQ(Info(65), 1) << "axes ready: drives on and all homed";
}

TEST_F(PlcSimAxesFast, SoftLimitsRefuseMovesAndRequest122SetsTheBAxisLimits) {
    EXPECT_EQ(Request(45, 0, 400.5, "", 2, 100.0), 1) << "X above 400";
    EXPECT_EQ(Request(45, 2, -150.5, "", 2, 100.0), 1) << "Z below -150";
    EXPECT_EQ(Request(45, 3, -140.0, "", 2, 50.0), 0) << "A has no limits yet";
    ASSERT_TRUE(WaitPlc([&] { return Status(45) == 0; }, 5000));
    ASSERT_EQ(Request(122, 3, -130.0, "", 0, 40.0), 0);
    EXPECT_EQ(Request(45, 3, 41.0, "", 2, 50.0), 1);
    // Accepted although A stands at -140, below the new lower limit: the target is what counts.
    EXPECT_EQ(Request(45, 3, 39.0, "", 2, 500.0), 0);
}

TEST_F(PlcSimAxesFast, CMovesTheSignedDifferenceWithinOneTurn) {
    ASSERT_EQ(Request(45, 4, 350.0, "", 2, 360.0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Status(45) == 0; }, 2000));
    // From 350 the signed difference to 10 is -340, about 0.95 s at this feed; only the end angle
    // is checked.
    ASSERT_EQ(Request(45, 4, 730.0, "", 2, 360.0), 0) << "730 is 10 in one turn";
    ASSERT_TRUE(WaitPlc([&] { return Status(45) == 0; }, 2000));
    EXPECT_NEAR(IstPos(4), 10.0, 1e-9);
}

TEST_F(PlcSimAxesFast, JoggingRunsUntilStoppedAndShowsItsDirection) {
    ASSERT_EQ(Request(42, 2, 20.0, "", 2), 0) << "Z negative at 20 mm/s";
    EXPECT_EQ(Status(42), 1);
    // At 20 mm/s this takes about 250 ms, half the time allowed.
    EXPECT_TRUE(WaitPlc([&] { return IstPos(2) < -5.0; }, 500)) << IstPos(2);
    EXPECT_EQ(I32At(AxisRecord(2), AxisOffsets::kVelocityMode), 2) << "still jogging negative";
    ASSERT_EQ(Request(42), 0) << "all zero stops";
    // The position is stored only after the jog has ended, or it could still change.
    ASSERT_TRUE(WaitPlc([&] { return Status(42) == 0; }, 500));
    const double stopped = IstPos(2);
    SleepPlc(200);
    EXPECT_DOUBLE_EQ(IstPos(2), stopped);
    EXPECT_EQ(I32At(AxisRecord(2), AxisOffsets::kVelocityMode), 0);
}

TEST_F(PlcSimAxesFast, EStopHaltsTheMovesAndTakesTheDrives) {
    ASSERT_EQ(Request(45, 0, 300.0, "", 2, 50.0), 0);
    // The move needs 6 s, so the E-stop catches it under way.
    SleepPlc(200);
    ASSERT_EQ(plc->Control("<Fault kind=\"estop\" on=\"1\"/>"), "<Ok/>");
    EXPECT_EQ(Info(53), 1);
    EXPECT_EQ(Info(1), 0);
    EXPECT_EQ(Status(45), 0);
    const double at = IstPos(0);
    SleepPlc(200);
    EXPECT_DOUBLE_EQ(IstPos(0), at);
    // 10 lies within the soft limits, so the refusal comes from the E-stop.
    EXPECT_EQ(Request(45, 0, 10.0, "", 2, 50.0), 1) << "no move under E-stop";
    EXPECT_EQ(Request(30, 1, 1000.0), 1) << "no spindle under E-stop";
}

}  // namespace

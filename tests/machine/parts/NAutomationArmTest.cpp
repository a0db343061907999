// The loader arm and the automation door over the stand-in machine: each guarded move's
// refusals and time-outs (a table per part), forced moves, the warnings of a move already done,
// lens holding, and the interlocks the automation system keeps between arm and door.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AutomationRig.h"
#include "src/machine/parts/NAutomationArm.h"
#include "src/machine/parts/NAutomationDoor.h"
#include "src/machine/parts/NAutomationException.h"
#include "support/WaitFor.h"

using testsupport::ThrownNumber;

namespace {

// One row of the refusal table. The states are laid over what the rig starts with, so a row lists
// only what differs; an empty list means the starting position alone, with the interlock flag,
// must bring the refusal.
struct ArmCase {
    const char* name;
    // PLC states set before the move
    std::vector<std::pair<const char*, int32_t>> states;
    // Handed to the arm as its interlock flag, not written as a PLC state: the arm goes by what it
    // was told about the door.
    bool doorOpen;
    std::function<void(NAutomationArm&)> move;
    int32_t number;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ArmCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const ArmCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

// Arm and door are built here without the automation system that would link them, so a test sets
// the interlock flags by hand and can combine them freely.
class AutomationArmTest : public testsupport::AutomationRig {
protected:
    // The base goes first because it raises the program clock and readies the rig whose link both
    // parts are given.
    void SetUp() override {
        AutomationRig::SetUp();
        mArm = std::make_unique<NAutomationArm>(&mLink, 0);
        mDoor = std::make_unique<NAutomationDoor>(&mLink);
    }
    // Both parts were given a plain pointer to the rig's link, so they are destroyed before the
    // base tears the rig down, in the reverse order of their construction.
    void TearDown() override {
        mDoor.reset();
        mArm.reset();
        AutomationRig::TearDown();
    }
    // The arm inside the machine, up, slide in, with the door open.
    void ArmInside() {
        // The two end positions are separate states and both must be written. With both at 0 the
        // arm would count as half way, as in the ArmDownHalfWay row, which expects 11002.
        mMachine.SetState("IsArmIn", 1);
        mMachine.SetState("IsArmOut", 0);
        mArm->SetDoorOpenInterlock(true);
    }
    std::unique_ptr<NAutomationArm> mArm;
    std::unique_ptr<NAutomationDoor> mDoor;
};

// GoogleTest builds a new fixture for each row, so states set by one row do not carry over to the
// next.
class ArmRefusal : public AutomationArmTest, public testing::WithParamInterface<ArmCase> {};

TEST_P(ArmRefusal, ThrowsItsNumberAndSendsNothing) {
    const ArmCase& c = GetParam();
    for (const auto& [state, value] : c.states) {
        mMachine.SetState(state, value);
    }
    mArm->SetDoorOpenInterlock(c.doorOpen);
    // Empties the record after the set-up, so that the check for no calls below judges the move
    // alone.
    mMachine.ClearCalls();
    EXPECT_EQ(ThrownNumber([&] { c.move(*mArm); }), c.number) << c.name;
    EXPECT_TRUE(mMachine.Calls().empty()) << "a refused move sends no action: " << c.name;
}

// Each row should break just the condition its number stands for. In SlideOutArmDown, for example,
// IsArmIn is 1, which rules out the 20011 of an arm outside, and the interlock is true; the
// lowered arm is what remains, giving 20012. The last argument turns the row name into the test
// name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AutomationArmTest, ArmRefusal,
    testing::Values(
        ArmCase{"PivotInsideDoorClosed",
                {},
                false,
                [](NAutomationArm& a) { a.RotateArmInsideMachine(false); },
                20005},
        // The clamp over the chuck stands in the arm's way: refused, not merely warned about.
        ArmCase{"PivotInsideClampOverChuck",
                {{"IsPivotLensClampOpen", 0}},
                true,
                [](NAutomationArm& a) { a.RotateArmInsideMachine(false); },
                20035},
        ArmCase{"PivotInsideArmDown",
                {{"IsArmUp", 0}, {"IsArmDown", 1}},
                true,
                [](NAutomationArm& a) { a.RotateArmInsideMachine(false); },
                11002},
        ArmCase{"PivotOutsideDoorClosed",
                {{"IsArmIn", 1}, {"IsArmOut", 0}},
                false,
                [](NAutomationArm& a) { a.RotateArmOutsideMachine(false); },
                20005},
        ArmCase{"PivotOutsideSlideOut",
                {{"IsArmIn", 1}, {"IsArmOut", 0}, {"IsSlideIn", 0}, {"IsSlideOut", 1}},
                true,
                [](NAutomationArm& a) { a.RotateArmOutsideMachine(false); },
                11002},
        ArmCase{"ArmUpInsideRetracted",
                {{"IsArmIn", 1}, {"IsArmOut", 0}, {"IsArmUp", 0}, {"IsArmDown", 1}},
                true,
                [](NAutomationArm& a) { a.MoveAutomationArmUp(false); },
                20008},
        ArmCase{"ArmDownInsideRetracted",
                {{"IsArmIn", 1}, {"IsArmOut", 0}},
                true,
                [](NAutomationArm& a) { a.MoveAutomationArmDown(false); },
                20008},
        ArmCase{"ArmDownHalfWay",
                {{"IsArmIn", 0}, {"IsArmOut", 0}},
                true,
                [](NAutomationArm& a) { a.MoveAutomationArmDown(false); },
                11002},
        ArmCase{"SlideOutArmOutside",
                {},
                true,
                [](NAutomationArm& a) { a.MoveSlideOut(false); },
                20011},
        ArmCase{"SlideOutArmDown",
                {{"IsArmIn", 1}, {"IsArmOut", 0}, {"IsArmUp", 0}, {"IsArmDown", 1}},
                true,
                [](NAutomationArm& a) { a.MoveSlideOut(false); },
                20012},
        ArmCase{"SlideInArmOutside",
                {{"IsSlideIn", 0}, {"IsSlideOut", 1}},
                true,
                [](NAutomationArm& a) { a.MoveSlideIn(false); },
                20011},
        ArmCase{"Cup1DownArmDown",
                {{"IsCup1FaceDown", 0}, {"IsArmUp", 0}, {"IsArmDown", 1}},
                true,
                [](NAutomationArm& a) { a.Cup1FaceDown(false); },
                20015},
        ArmCase{"Cup1UpSlideOut",
                {{"IsSlideIn", 0}, {"IsSlideOut", 1}},
                true,
                [](NAutomationArm& a) { a.Cup1FaceUp(false); },
                20016},
        ArmCase{"Cup2DownArmDown",
                {{"IsArmUp", 0}, {"IsArmDown", 1}},
                true,
                [](NAutomationArm& a) { a.Cup2FaceDown(false); },
                20015}),
    [](const testing::TestParamInfo<ArmCase>& param) { return std::string(param.param.name); });

// One row of the time-out table. Here the move must be allowed and must have some way to go, or it
// would end in a refusal or an "already there" warning before any waiting starts.
struct TimeOutCase {
    const char* name;
    // The PLC action that goes unconfirmed, which need not carry the name of the method.
    // Cup1FaceUp works by sending Cup2FaceDown, so the Cup1Up row names that one.
    const char* stuckAction;
    // Puts the part at the end opposite to its target where the starting position would not do:
    // ArmUp starts with the arm down, DoorClose with the door open.
    std::vector<std::pair<const char*, int32_t>> states;
    // Takes both parts, so that arm and door rows share one table and one test body; a row ignores
    // the part it does not need.
    std::function<void(NAutomationArm&, NAutomationDoor&)> move;
    int32_t number;
};

void PrintTo(const TimeOutCase& c, std::ostream* os) {
    *os << c.name;
}

class LoaderTimeOut : public AutomationArmTest, public testing::WithParamInterface<TimeOutCase> {};

TEST_P(LoaderTimeOut, ThrowsItsNumberWhenThePlcDoesNotConfirm) {
    const TimeOutCase& c = GetParam();
    for (const auto& [state, value] : c.states) {
        mMachine.SetState(state, value);
    }
    mMachine.Stuck(c.stuckAction);
    // Both interlocks are granted so that no refusal can come ahead of the time-out under test.
    mArm->SetDoorOpenInterlock(true);
    mDoor->SetArmOutsideInterlock(true);
    mMachine.ClearCalls();
    EXPECT_EQ(ThrownNumber([&] { c.move(*mArm, *mDoor); }), c.number) << c.name;
    // Tells a time-out from a refusal: a refused move would have thrown without sending anything.
    EXPECT_TRUE(mMachine.Called(c.stuckAction)) << "the action went out first: " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    AutomationArmTest, LoaderTimeOut,
    testing::Values(
        TimeOutCase{"PivotInside",
                    "PivotArmIn",
                    {},
                    [](NAutomationArm& a, NAutomationDoor&) { a.RotateArmInsideMachine(false); },
                    20006},
        TimeOutCase{"PivotOutside",
                    "PivotArmOut",
                    {{"IsArmIn", 1}, {"IsArmOut", 0}},
                    [](NAutomationArm& a, NAutomationDoor&) { a.RotateArmOutsideMachine(false); },
                    20007},
        TimeOutCase{"ArmUp",
                    "MoveArmUp",
                    {{"IsArmUp", 0}, {"IsArmDown", 1}},
                    [](NAutomationArm& a, NAutomationDoor&) { a.MoveAutomationArmUp(false); },
                    20009},
        // Arm down and the cup 1 turns were only logged: a lens could be left hanging.
        TimeOutCase{"ArmDown",
                    "MoveArmDown",
                    {},
                    [](NAutomationArm& a, NAutomationDoor&) { a.MoveAutomationArmDown(false); },
                    20010},
        TimeOutCase{"SlideOut",
                    "MoveSlideOut",
                    {{"IsArmIn", 1}, {"IsArmOut", 0}},
                    [](NAutomationArm& a, NAutomationDoor&) { a.MoveSlideOut(false); },
                    20013},
        TimeOutCase{"SlideIn",
                    "MoveSlideIn",
                    {{"IsArmIn", 1}, {"IsArmOut", 0}, {"IsSlideIn", 0}, {"IsSlideOut", 1}},
                    [](NAutomationArm& a, NAutomationDoor&) { a.MoveSlideIn(false); },
                    20014},
        TimeOutCase{"Cup1Down",
                    "Cup1FaceDown",
                    {{"IsCup1FaceDown", 0}, {"IsCup2FaceDown", 1}},
                    [](NAutomationArm& a, NAutomationDoor&) { a.Cup1FaceDown(false); },
                    20017},
        TimeOutCase{"Cup1Up",
                    "Cup2FaceDown",
                    {},
                    [](NAutomationArm& a, NAutomationDoor&) { a.Cup1FaceUp(false); },
                    20018},
        TimeOutCase{"Cup2Down",
                    "Cup2FaceDown",
                    {},
                    [](NAutomationArm& a, NAutomationDoor&) { a.Cup2FaceDown(false); },
                    20019},
        TimeOutCase{"HoldRawLens",
                    "Vacuum1On",
                    {},
                    [](NAutomationArm& a, NAutomationDoor&) { a.HoldRawLens(); },
                    20021},
        TimeOutCase{"HoldFinishLens",
                    "Vacuum2On",
                    {},
                    [](NAutomationArm& a, NAutomationDoor&) { a.HoldFinishLens(); },
                    20023},
        TimeOutCase{"DoorOpen",
                    "OpenAutomationDoor",
                    {},
                    [](NAutomationArm&, NAutomationDoor& d) { d.Open(false); },
                    20002},
        TimeOutCase{"DoorClose",
                    "CloseAutomationDoor",
                    {{"IsAutomationDoorClosed", 0}, {"IsAutomationDoorOpen", 1}},
                    [](NAutomationArm&, NAutomationDoor& d) { d.Close(false); },
                    20004}),
    [](const testing::TestParamInfo<TimeOutCase>& param) { return std::string(param.param.name); });

// The order matters, as each step meets the guard of the next. The slide extends only with the arm
// inside and up (else 20011 or 20012), and inside the machine the arm goes down only with the
// slide out (else 20008). Releasing the lens lifts the arm, so the slide can retract without a
// separate move up.
TEST_F(AutomationArmTest, GuardedMovesReachTheirPositions) {
    mArm->SetDoorOpenInterlock(true);
    mArm->RotateArmInsideMachine(false);
    EXPECT_TRUE(mArm->IsArmIn());
    mArm->MoveSlideOut(false);
    EXPECT_TRUE(mArm->IsSlideOut());
    mArm->MoveAutomationArmDown(false);
    EXPECT_TRUE(mArm->IsArmDown());
    mArm->HoldRawLens();
    EXPECT_TRUE(mArm->IsRawLensHeld());
    mArm->ReleaseRawLens();
    EXPECT_FALSE(mArm->IsRawLensHeld());
    EXPECT_TRUE(mArm->IsArmUp()) << "releasing a lens lifts the arm";
    mArm->MoveSlideIn(false);
    mArm->RotateArmOutsideMachine(false);
    EXPECT_TRUE(mArm->IsArmOut());
}

TEST_F(AutomationArmTest, ForcedPivotGoesPastTheClosedDoor) {
    // No interlock is granted here. The same pivot unforced is refused with 20005 in the
    // PivotInsideDoorClosed row.
    mArm->RotateArmInsideMachine(true);
    EXPECT_EQ(mMachine.Count("PivotArmIn"), 1);
}

TEST_F(AutomationArmTest, ArmUpWhenUpOnlyWarns) {
    // With the program clock all but stopped a settling pause would last for days: the call
    // comes back within the generous bound only when it pauses for nothing.
    NUtils::NClock::SetSpeed(1e-6);
    // Atomic because the calling thread writes it while the test thread polls it.
    std::atomic<bool> returned{false};
    // The call runs on its own thread so that a long pause shows up as a failed check and does not
    // hang the test. At this clock speed a pause of 300 ms would take 300,000 real seconds, about
    // three and a half days.
    std::thread call([&] {
        // An exception leaving a thread's function would end the whole program. It is swallowed,
        // so the flag says only that the call came back, not how.
        try {
            mArm->MoveAutomationArmUp(false);
        } catch (...) {
        }
        returned = true;
    });
    // Waits in real time, since a wait in program time would be slowed just as much as the pause
    // it looks for.
    const bool back = testsupport::WaitForReal([&] { return returned.load(); });
    NUtils::NClock::SetSpeed(kLoaderSpeed);
    if (back) {
        // A std::thread must be joined or detached before it is destroyed, or the program
        // terminates.
        call.join();
    } else {
        call.detach();  // asleep for days; the test fails here
    }
    EXPECT_TRUE(back) << "no settling pause when nothing moved";
    EXPECT_FALSE(mMachine.Called("MoveArmUp"));
    EXPECT_TRUE(Logged("Can't move arm up: ALREADY UP"));
}

// Slide and door already stand where they are sent. The two negative checks make sure that a
// warning does not pair the opposite move with the position reached.
TEST_F(AutomationArmTest, AlreadyThereWarningsNameTheirMove) {
    ArmInside();
    mArm->MoveSlideIn(false);
    mDoor->SetArmOutsideInterlock(true);
    mDoor->Close(false);
    EXPECT_TRUE(Logged("Can't retract arm: ALREADY RETRACTED"));
    EXPECT_TRUE(Logged("Can't close automation door: ALREADY CLOSED"));
    EXPECT_FALSE(Logged("Can't extend arm: ALREADY RETRACTED"));
    EXPECT_FALSE(Logged("Can't open automation door: ALREADY CLOSED"));
}

// With loader type 1 both slide positions count as reached, yet neither slide move is possible.
// MoveSlideOut therefore ends in the warning and does not throw or wait.
TEST_F(AutomationArmTest, LoaderWithoutSlideReportsItBothWays) {
    NAutomationArm arm(&mLink, 1);
    // Set to 0 so that the true answer below cannot come from the PLC state.
    mMachine.SetState("IsSlideIn", 0);
    mMachine.SetState("IsArmIn", 1);
    EXPECT_TRUE(arm.IsSlideIn());
    EXPECT_TRUE(arm.IsSlideOut());
    EXPECT_FALSE(arm.CanSlideIn());
    EXPECT_FALSE(arm.CanSlideOut());
    arm.MoveSlideOut(false);
    EXPECT_TRUE(Logged("Can't extend arm: ALREADY EXTENDED"));
}

TEST_F(AutomationArmTest, ReleaseWithoutVacuumWarnsLiftsAndClearsTheFlag) {
    // The switch-on is sent but not confirmed, so the release finds no vacuum to turn off.
    mMachine.Stuck("Vacuum1On");
    mArm->Vacuum1(true);
    // The arm is put down so that the lift is a real motion; an arm already up would only warn and
    // send no MoveArmUp.
    mMachine.SetState("IsArmUp", 0);
    mMachine.SetState("IsArmDown", 1);
    mArm->ReleaseRawLens();
    EXPECT_TRUE(Logged("Can't turn off vacuum1: ALREADY OFF"));
    EXPECT_TRUE(mMachine.Called("MoveArmUp"));
    EXPECT_FALSE(mArm->IsRawLensHeld());
}

TEST_F(AutomationArmTest, DoorRefusesWithoutTheArmOutside) {
    mDoor->SetArmOutsideInterlock(false);
    EXPECT_EQ(ThrownNumber([&] { mDoor->Open(false); }), 20001);
    EXPECT_FALSE(mMachine.Called("OpenAutomationDoor"));
    // The interlock is still withheld, so forcing is the only difference from the refused call
    // above.
    mDoor->Open(true);
    EXPECT_TRUE(mMachine.Called("OpenAutomationDoor")) << "forced: the action goes out";
}

// An open door has no travel left to time, so the measurement closes it first and then times the
// opening. The order of the two calls is checked as well as their presence.
TEST_F(AutomationArmTest, MeasuredDoorOpenClosesAnOpenDoorFirst) {
    mMachine.SetState("IsAutomationDoorClosed", 0);
    mMachine.SetState("IsAutomationDoorOpen", 1);
    mDoor->SetArmOutsideInterlock(true);
    const NTimeOutData record = mDoor->MeasureOpen();
    EXPECT_EQ(mMachine.CallsOf({"OpenAutomationDoor", "CloseAutomationDoor"}),
              (std::vector<std::string>{"CloseAutomationDoor", "OpenAutomationDoor"}));
    EXPECT_GT(record.GetMeasured(), 0);
    EXPECT_EQ(record.GetTimeOut(), 5000);
}

// A null link must not crash the arm: queries answer false, even a forced move returns quietly,
// and a measurement gives a record whose time-out is 0. The log line is what tells of the lacking
// link.
TEST_F(AutomationArmTest, WithoutALinkTheArmIsInert) {
    NAutomationArm arm(nullptr, 0);
    EXPECT_FALSE(arm.IsArmIn());
    arm.MoveAutomationArmUp(true);
    EXPECT_EQ(arm.Measure(NArmMotion::ArmUp).GetTimeOut(), 0);
    EXPECT_TRUE(Logged("Unable to obtain BnR interface."));
}

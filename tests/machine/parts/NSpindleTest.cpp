// The spindle against the stand-in machine: its speed limits, the door interlock, the clamp
// refusals, the installed tool and the turn-off command.

#include <gtest/gtest.h>

#include "machine/parts/PartsRig.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/parts/NSpindle.h"
#include "src/materials/NTool.h"

using testsupport::ThrownNumber;

namespace {

// Drives an NSpindle over a link to the fake machine and checks three things: the commands the
// machine received, the numbers thrown and the lines in the system log. A test shapes the machine
// first, through states, replies or reactions, and then calls the spindle. SetUp starts a spindle
// of type 0 and clears the recorded calls, so a test body sees the commands sent after start-up.
// Stopping and clamp changes can lag behind the call, so the tests wait on WaitForOff or
// Eventually before they read the result.
class SpindleTest : public testsupport::PartsRig {
protected:
    void SetUp() override {
        // The base SetUp connects mLink, which the spindle is given next, so it has to run first.
        PartsRig::SetUp();
        mSpindle = std::make_unique<NSpindle>(&mLink, 0, NSetupSystem::Instance());
        mSpindle->Start();
        ASSERT_TRUE(mSpindle->IsReady());
        mMachine.ClearCalls();
    }
    void TearDown() override {
        // The spindle was given a pointer to mLink, so it is destroyed before the base TearDown
        // closes the link.
        mSpindle.reset();
        PartsRig::TearDown();
    }
    std::unique_ptr<NSpindle> mSpindle;
};

}  // namespace

TEST_F(SpindleTest, SpeedsAreHeldWithinTheirLimits) {
    // Requests are in thousands of RPM and are held to 1..30: 45 is sent as 30 and logged as
    // 45,000 to 30000 RPM, 0 is raised to 1, and 12 goes out unchanged with no note to look for.
    const struct {
        int32_t requested;
        const char* sent;
        const char* note;
    } cases[] = {
        {45, "SpindleOn 30", "Requested spindle speed exceeds maximum"},
        {0, "SpindleOn 1", "Requested spindle speed is less than minimum"},
        {12, "SpindleOn 12", nullptr},
    };
    for (const auto& c : cases) {
        mMachine.ClearCalls();
        mSpindle->TurnOn(c.requested, true);
        EXPECT_TRUE(mMachine.Called(c.sent)) << c.requested;
        if (c.note != nullptr) {
            EXPECT_TRUE(Logged(c.note));
        }
        EXPECT_TRUE(mSpindle->IsOn());
        // The next row needs a stopped spindle, because TurnOn on a running one is answered with
        // ALREADY ON.
        mSpindle->TurnOff();
        EXPECT_TRUE(mSpindle->WaitForOff());
    }
    EXPECT_TRUE(Logged("Changing requested spindle speed from 45,000 RPM to 30000 RPM"));
    EXPECT_TRUE(Logged("Stopped Spindle Successfully"));
}

TEST_F(SpindleTest, TheDoorInterlockAndTheClampGuardTheMotor) {
    // This sets the door flag held by the spindle; the fake machine's own door state is not
    // touched here.
    mSpindle->SetDoorOpen();
    std::string text;
    EXPECT_EQ(ThrownNumber([&] { mSpindle->TurnOn(10, true); }, &text), NSpindle::kMotorDisabled);
    EXPECT_EQ(text, "Can't turn spindle on: Spindle motor disable");
    mSpindle->SetDoorClosed();
    mSpindle->TurnOn(10, true);
    mSpindle->SetDoorOpen();
    // The motor already runs, so this call must return without throwing even though the door flag
    // says open; an exception here would fail the test.
    mSpindle->TurnOn(10, true);
    EXPECT_TRUE(Logged("Can't turn spindle on: ALREADY ON")) << "a running motor is not refused";
    mSpindle->SetDoorClosed();
    EXPECT_EQ(ThrownNumber([&] { mSpindle->OpenClamp(true, false); }), NSpindle::kMotorNotOff);
    mSpindle->CloseClamp(true, false);
    EXPECT_TRUE(Logged("Can't close clamp: ALREADY CLOSED"));
    // A running spindle is stopped even with the door flag cleared.
    mSpindle->SetDoorOpen();
    EXPECT_TRUE(mSpindle->CanTurnOff());
    mSpindle->TurnOff();
    EXPECT_TRUE(mSpindle->WaitForOff());
    mSpindle->SetDoorClosed();

    // The clamp opens only now that the spindle has stopped; the same call threw kMotorNotOff
    // while it ran.
    mSpindle->OpenClamp(true, false);
    // An operable spindle with an open clamp refuses to turn on with the reason.
    EXPECT_EQ(ThrownNumber([&] { mSpindle->TurnOn(10, true); }, &text),
              NSpindle::kClampNotClosedForOn);
    EXPECT_FALSE(text.empty());
}

TEST_F(SpindleTest, ASpindleThatDoesNotStopIsAnError) {
    mSpindle->TurnOn(10, true);
    const struct {
        int32_t kind;  // -1: no answer at all
        const char* what;
    } cases[] = {{4, "the command failed"}, {-1, "no answer"}};
    for (const auto& c : cases) {
        // The first row leaves the spindle in error, so the second would start from that state
        // without a Reset.
        mSpindle->Reset();
        // The machine is made to report a running spindle, so TurnOff has something to stop and no
        // off state ends its wait early. Both replies must lead to the same number.
        mMachine.SetState("IsSpindleOn", 1);
        mMachine.SetState("IsSpindleOff", 0);
        fakeserver::FakeMachine::Reply reply;
        reply.kind = c.kind;
        mMachine.SetReply(BnrCommand::kSpindle, reply);
        EXPECT_EQ(ThrownNumber([&] { mSpindle->TurnOff(); }), NSpindle::kNotOffInTime) << c.what;
        EXPECT_TRUE(mSpindle->IsInError()) << c.what;
    }
}

TEST_F(SpindleTest, TheInstalledToolIsDeclaredAndForgottenWhenTheClampOpens) {
    NTool tool;
    // Position 3 is what identifies the tool later: it is the last number of "Execute 6 3" and the
    // value of GetInstalledToolIndex.
    tool.mPosition.Init(3, -1, 10, "Position", false);
    // IsToolInstalled has not been set yet, so the declaration is refused and nothing is stored:
    // the tool stays null and the index -1.
    EXPECT_EQ(ThrownNumber([&] { mSpindle->SetInstalledTool(&tool, false); }),
              NSpindle::kNoToolInClamp);
    EXPECT_EQ(mSpindle->GetInstalledTool(), nullptr);
    EXPECT_EQ(mSpindle->GetInstalledToolIndex(), -1);

    mMachine.SetState("IsToolInstalled", 1);
    // Asked on every refresh of a screen, the unknown tool is logged once while it lasts.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ThrownNumber([&] { mSpindle->CheckToolKnown(); }), NSpindle::kUnknownTool);
    }
    EXPECT_EQ(mLog.Count(NLogCategory::Sys, "Need to know which tool installed"), 1U);
    mSpindle->SetInstalledTool(&tool, false);
    EXPECT_TRUE(mMachine.Called("Execute 6 3"));
    EXPECT_EQ(mSpindle->GetInstalledTool(), &tool);
    EXPECT_EQ(mSpindle->GetInstalledToolIndex(), 3);
    EXPECT_NE(mSpindle->GetCollisionTool(), nullptr);
    // ThrownNumber gives 0 when the call throws nothing, so this means the tool is known.
    EXPECT_EQ(ThrownNumber([&] { mSpindle->CheckToolKnown(); }), 0);

    mSpindle->OpenClamp(true, false);
    // The tool may be forgotten a little after OpenClamp returns, so the test polls; the index and
    // collision tool are read after that.
    EXPECT_TRUE(Eventually([&] { return mSpindle->GetInstalledTool() == nullptr; }));
    EXPECT_EQ(mSpindle->GetInstalledToolIndex(), -1);
    EXPECT_EQ(mSpindle->GetCollisionTool(), nullptr);
    // Known in between, the tool unknown again is a new occurrence.
    EXPECT_EQ(ThrownNumber([&] { mSpindle->CheckToolKnown(); }), NSpindle::kUnknownTool);
    EXPECT_EQ(mLog.Count(NLogCategory::Sys, "Need to know which tool installed"), 2U);
}

TEST_F(SpindleTest, ADifferentSpindleTypeIsSentWithTheDrivesOff) {
    mMachine.SetState("IsDrivesOn", 1);
    // Opening the front door is what makes the machine report the drives as off, the condition for
    // sending a new type.
    mMachine.SetReaction("OpenFrontDoor", {{"IsDrivesOn", 0, 200}});
    // The constructor itself sends the type, so no Start is needed before the calls are checked.
    NSpindle other(&mLink, 2, NSetupSystem::Instance());
    EXPECT_TRUE(mMachine.Called("OpenFrontDoor"));
    EXPECT_TRUE(mMachine.Called("SetSpindleType 2 6.000"));
    mMachine.ClearCalls();
    NSpindle same(&mLink, 0, NSetupSystem::Instance());
    EXPECT_FALSE(mMachine.Called("SetSpindleType"));
    EXPECT_FALSE(mMachine.Called("OpenFrontDoor"));
}

TEST_F(SpindleTest, DeclaringAToolWaitsABoundedTimeForTheServersAnswer) {
    NTool tool;
    tool.mPosition.Init(5, -1, 10, "Position", false);
    mMachine.SetState("IsToolInstalled", 1);
    fakeserver::FakeMachine::Reply silent;
    silent.kind = -1;
    mMachine.SetReply(BnrCommand::kToolSet, silent);
    const uint32_t start = GetMilliseconds();
    // The call must not throw: without an answer the tool still counts as installed, with index 5.
    mSpindle->SetInstalledTool(&tool, false);
    // The call comes back by itself with no answer ever sent: it waited its bound, then went on.
    EXPECT_GE(GetElapsedMilliseconds(start), NSpindle::kToolSetWaitSeconds * 1000u - 200u)
        << "an unanswered tool declaration ends at its bound";
    EXPECT_EQ(mSpindle->GetInstalledToolIndex(), 5);
    EXPECT_TRUE(mMachine.Called("Execute 6 5"));
}

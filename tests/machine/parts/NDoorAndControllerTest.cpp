// The front door and the hand controller against the stand-in machine: their motions, refusals,
// time-outs and life cycles.

#include <gtest/gtest.h>

#include "machine/parts/PartsRig.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"

using testsupport::ThrownNumber;

namespace {

// The door is not built in SetUp, because one test sets the sensor before construction. The others
// call StartDoor first.
class FrontDoorTest : public testsupport::PartsRig {
protected:
    void StartDoor() {
        mDoor = std::make_unique<NFrontDoor>(&mLink);
        mDoor->Start();
        ASSERT_TRUE(mDoor->IsReady());
        // Drops the calls made by construction and Start, so the tests count only their own.
        mMachine.ClearCalls();
    }
    // Brings the door to closed and clears the calls, so a later check for CloseFrontDoor does not
    // find this one.
    void CloseDoor() {
        mDoor->Close(true, false);
        ASSERT_TRUE(mDoor->IsClosed());
        mMachine.ClearCalls();
    }
    void TearDown() override {
        mDoor.reset();
        PartsRig::TearDown();
    }
    std::unique_ptr<NFrontDoor> mDoor;
};

// Each test gets a started, ready hand controller and an empty call list.
class HandControllerTest : public testsupport::PartsRig {
protected:
    void SetUp() override {
        PartsRig::SetUp();
        mHand = std::make_unique<NHandController>(&mLink);
        mHand->Start();
        ASSERT_TRUE(mHand->IsReady());
        mMachine.ClearCalls();
    }
    void TearDown() override {
        mHand.reset();
        PartsRig::TearDown();
    }
    std::unique_ptr<NHandController> mHand;
};

}  // namespace

TEST_F(FrontDoorTest, ConstructionSetsTheTimerAndReadsTheClosedSensor) {
    // Must come before the construction: IsClosed is asked right after it without waiting, so the
    // constructor itself has to read the sensor.
    mMachine.SetState("IsFrontDoorClosed", 1);
    NFrontDoor door(&mLink);
    EXPECT_TRUE(door.IsClosed());
    EXPECT_TRUE(mMachine.Called("SetSplashGuardTimeout 5000"));
    EXPECT_EQ(door.GetState(), NPart::PART_CREATED);
}

TEST_F(FrontDoorTest, OpensAndClosesFollowingTheSensor) {
    StartDoor();
    CloseDoor();
    mDoor->Open(true, false);
    EXPECT_FALSE(mDoor->IsClosed());
    EXPECT_EQ(mMachine.CallsOf({"OpenFrontDoor", "CloseFrontDoor"}),
              (std::vector<std::string>{"OpenFrontDoor"}));
    EXPECT_TRUE(Logged("Opening front door"));
}

TEST_F(FrontDoorTest, AlreadyDoneIsLoggedAndForceActsAnyway) {
    StartDoor();
    // A started door is already open, so an unforced Open sends nothing and only logs. The second
    // argument is the force.
    mDoor->Open(true, false);
    EXPECT_FALSE(mMachine.Called("OpenFrontDoor"));
    EXPECT_TRUE(Logged("Can't open front door: ALREADY OPEN"));
    mDoor->Open(false, true);
    EXPECT_TRUE(mMachine.Called("OpenFrontDoor"));
    EXPECT_TRUE(Logged("FORCED past the interlocks: Opening front door"));
    CloseDoor();
    mDoor->Close(true, false);
    EXPECT_TRUE(Logged("Can't close front door: ALREADY CLOSED"));
    EXPECT_FALSE(mMachine.Called("CloseFrontDoor"));
}

TEST_F(FrontDoorTest, TimeOutsThrowTheirNumbersAndAcknowledgeAPlcError) {
    StartDoor();
    // The request is recorded but the closed sensor does not follow, so Close waits out its 5000
    // ms. IsErrorState at 1 makes the time-out acknowledge the PLC's error as well.
    mMachine.Stuck("CloseFrontDoor");
    mMachine.SetState("IsErrorState", 1);
    const uint32_t start = GetMilliseconds();
    EXPECT_EQ(ThrownNumber([&] { mDoor->Close(true, false); }), NFrontDoor::kCloseTimedOut);
    EXPECT_GE(GetElapsedMilliseconds(start), 5000u);
    EXPECT_TRUE(mMachine.Called("AcknowledgeErrors"));
    EXPECT_EQ(mDoor->GetErrorCode(), NFrontDoor::kCloseTimedOut);
    // The error number is stored while the part stays ready, so the door can be opened below
    // without a reset.
    EXPECT_TRUE(mDoor->IsReady()) << "a time-out leaves the state";

    // The close is stuck, so the sensor is set by hand. The door must be known as closed first, or
    // Open would end at ALREADY OPEN instead of timing out.
    mMachine.SetState("IsFrontDoorClosed", 1);
    ASSERT_TRUE(Eventually([&] { return mDoor->IsClosed(); }));
    mMachine.Stuck("OpenFrontDoor");
    EXPECT_EQ(ThrownNumber([&] { mDoor->Open(true, false); }), NFrontDoor::kOpenTimedOut);
    EXPECT_TRUE(Logged("Can't open front door: TIMED OUT"));
}

TEST_F(FrontDoorTest, RefusalsCarryTheReason) {
    StartDoor();
    CloseDoor();
    mDoor->Stop();
    // Stop has opened the door, so the Close below is refused for the part's state and not because
    // the door is closed already.
    ASSERT_FALSE(mDoor->IsClosed()) << "the door rests open";
    EXPECT_EQ(mDoor->GetState(), NPart::PART_STOPPED);
    std::string text;
    EXPECT_EQ(ThrownNumber([&] { mDoor->Close(true, false); }, &text), NPart::kNotReady);
    EXPECT_EQ(text, "Part NOT READY");
    EXPECT_TRUE(Logged("Front door: Part NOT READY"));
}

TEST_F(FrontDoorTest, ADisabledDoorWaitsTwoSecondsForEnableThenRefuses) {
    StartDoor();
    CloseDoor();
    mDoor->Disable();
    const uint32_t start = GetMilliseconds();
    EXPECT_EQ(ThrownNumber([&] { mDoor->Open(true, false); }), NPart::kNotEnabled);
    // The refusal comes only after the wait, which gives another thread two seconds to enable the
    // door.
    EXPECT_GE(GetElapsedMilliseconds(start), 2000u);
    EXPECT_TRUE(Logged("Waiting for FrontDoor to be enabled"));
}

TEST_F(FrontDoorTest, ResetOpensTwiceAndMeasuredCloseOpensFirst) {
    StartDoor();
    mDoor->Reset();
    // The door was open before the reset, yet the request goes out twice: Reset does not skip it
    // as an unforced Open would.
    EXPECT_EQ(mMachine.Count("OpenFrontDoor"), 2);
    EXPECT_TRUE(mDoor->IsReady());

    // Closed beforehand so that MeasureClose has to open the door before it can time a full
    // closing motion.
    CloseDoor();
    const NTimeOutData measured = mDoor->MeasureClose();
    EXPECT_EQ(mMachine.CallsOf({"OpenFrontDoor", "CloseFrontDoor"}),
              (std::vector<std::string>{"OpenFrontDoor", "CloseFrontDoor"}));
    EXPECT_GE(measured.GetMeasured(), static_cast<int32_t>(fakeserver::FakeMachine::kMotionMs));
    EXPECT_EQ(measured.GetTimeOut(), 5000);

    mDoor->PowerOff();
    // Measuring without power gives 0 and does not throw, unlike Open and Close on a part that
    // cannot operate.
    EXPECT_EQ(mDoor->MeasureOpen().GetMeasured(), 0) << "an unpowered door is not measured";
}

TEST_F(HandControllerTest, EnablesAndDisablesRemote) {
    mHand->EnableRemote(true);
    EXPECT_TRUE(mHand->IsRemoteEnabled());
    mHand->EnableRemote(true);
    // Still 1 after two requests: the second is only logged.
    EXPECT_EQ(mMachine.Count("EnableRemote"), 1);
    EXPECT_TRUE(Logged("Can't Enable Remote: ALREADY ON"));
    mHand->DisableRemote(true);
    EXPECT_TRUE(mHand->IsRemoteOff());
    EXPECT_EQ(mHand->GetFeedRate(), 100);
}

TEST_F(HandControllerTest, RefusesToLeaveRemoteWhileTheDoorIsClosed) {
    mHand->EnableRemote(true);
    // Leaving remote is refused while the door is closed. The refusal throws its number but keeps
    // remote on and the part ready.
    mMachine.SetState("IsFrontDoorClosed", 1);
    EXPECT_EQ(ThrownNumber([&] { mHand->DisableRemote(true); }), NHandController::kDoorClosed);
    EXPECT_TRUE(mHand->IsRemoteEnabled());
    EXPECT_TRUE(mHand->IsReady());
    // PowerOff also tries to leave remote and meets the same refusal, but catches it, so the power
    // still goes off.
    mHand->PowerOff();
    EXPECT_FALSE(mHand->IsPowered()) << "power off goes on after the swallowed refusal";
    EXPECT_TRUE(Logged("Can't Disable Remote"));
}

TEST_F(HandControllerTest, ARemoteTimeOutPutsThePartInError) {
    mMachine.Stuck("EnableRemote");
    EXPECT_EQ(ThrownNumber([&] { mHand->EnableRemote(true); }), NHandController::kRemoteTimedOut);
    // Unlike the front door's time-outs, this one puts the part in error.
    EXPECT_TRUE(mHand->IsInError());
    EXPECT_EQ(mHand->GetErrorCode(), NHandController::kRemoteTimedOut);
    // EnableRemote is still stuck here, so the reset reaches ready without remote having to come
    // on.
    mHand->Reset();
    EXPECT_TRUE(mHand->IsReady()) << "Stop ends ready, Start too";
    EXPECT_EQ(mHand->GetErrorCode(), 0);
}

TEST_F(HandControllerTest, FollowsTheFeedRate) {
    mHand->Attach(&mRecorder);
    mMachine.SetState("GetFeedRate", 42);
    // Waits for both the value and a notification, as the value alone would not show that
    // observers are told.
    EXPECT_TRUE(Eventually([&] { return mHand->GetFeedRate() == 42 && mRecorder.Count() > 0; }));
    mHand->Detach(&mRecorder);
}

// The tool store against the stand-in machine: the door and carriage interlock, the combined
// sequences with their roll-back, time-outs, and the catalogue it owns.

#include <gtest/gtest.h>

#include "machine/parts/PartsRig.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"

using testsupport::ThrownNumber;

namespace {

// Checks NToolStore's door and carriage against the fake machine by the motions sent, the numbers
// thrown and the state left behind. Each test begins with a started store, carriage retracted and
// door closed, and with an empty call record. From there the door must open before the carriage
// extends, and the carriage must retract before the door closes. Tests of failures mark a motion
// as stuck and then expect both a thrown number and a lasting error state.
class ToolStoreTest : public testsupport::PartsRig {
protected:
    void SetUp() override {
        PartsRig::SetUp();
        mStore = std::make_unique<NToolStore>(&mLink, NSetupSystem::Instance());
        mStore->Start();
        ASSERT_TRUE(mStore->IsReady());
        ASSERT_TRUE(mStore->IsRetractedAndClosed());
        mMachine.ClearCalls();
    }
    void TearDown() override {
        mStore.reset();
        PartsRig::TearDown();
    }
    // Keeps just the four motion commands, in the order they were called, so that other traffic on
    // the link does not disturb the exact comparisons.
    std::vector<std::string> Motions() {
        return mMachine.CallsOf(
            {"OpenToolStore", "CloseToolStore", "ExtendToolStore", "RetractToolStore"});
    }
    std::unique_ptr<NToolStore> mStore;
};

}  // namespace

TEST_F(ToolStoreTest, OwnsACatalogueOfSevenPositionsAndSetsItsTimers) {
    mMachine.ClearCalls();
    // The time-outs are sent by the constructor, and the fixture has cleared the calls of its own
    // store, so a second store is built to see them.
    NToolStore other(&mLink, NSetupSystem::Instance());
    EXPECT_TRUE(mMachine.Called("SetMoveToolStorageTimeout 5000"));
    EXPECT_TRUE(mMachine.Called("SetStorageTimeout 5000"));
    ASSERT_NE(mStore->GetTools(), nullptr);
    EXPECT_EQ(mStore->GetTools()->GetPositionCount(), 7u);
    EXPECT_FALSE(mStore->IsToolLengthSensorPressed());
}

TEST_F(ToolStoreTest, TheDoorAndTheCarriageBlockEachOther) {
    std::string text;
    EXPECT_EQ(ThrownNumber([&] { mStore->Extend(true, false); }, &text),
              NToolStore::kDoorClosedForExtend)
        << "an operable store refuses with the real reason";
    EXPECT_EQ(text, "Cannot extend: tool store door is closed.");
    EXPECT_TRUE(Logged("Tool store: Cannot extend: tool store door is closed."));
    // The refusal comes before anything is sent: no motion reached the machine.
    EXPECT_TRUE(Motions().empty());

    ASSERT_TRUE(mStore->OpenAndExtend());
    EXPECT_TRUE(mStore->IsExtendedAndOpen());
    EXPECT_EQ(ThrownNumber([&] { mStore->Close(true, false); }), NToolStore::kAlreadyExtended);
    mMachine.ClearCalls();
    ASSERT_TRUE(mStore->RetractAndClose());
    EXPECT_EQ(Motions(), (std::vector<std::string>{"RetractToolStore", "CloseToolStore"}));
    EXPECT_TRUE(mStore->IsRetractedAndClosed());

    mMachine.ClearCalls();
    // The door is closed again here, the same condition that made Extend(true, false) throw above.
    // With the second argument true the command goes out, and the door is not opened for it.
    mStore->Extend(false, true);
    EXPECT_EQ(Motions(), (std::vector<std::string>{"ExtendToolStore"})) << "force sends it";
}

TEST_F(ToolStoreTest, AStuckMotionInASequenceEndsInError) {
    // Only the extension is stuck, so the sequence gets past opening the door and fails in its
    // second step.
    mMachine.Stuck("ExtendToolStore");
    EXPECT_EQ(ThrownNumber([&] { mStore->OpenAndExtend(); }), NToolStore::kExtendTimedOut);
    EXPECT_TRUE(mStore->IsInError());
    EXPECT_EQ(mStore->GetErrorCode(), NToolStore::kExtendTimedOut);
    EXPECT_TRUE(Logged("Can't extend tool store: TIMED OUT"));
}

TEST_F(ToolStoreTest, StartOnAStoreThatNeverRetractsFails) {
    // Let the motions of the first start settle first.
    NUtils::NClock::Sleep(2 * fakeserver::FakeMachine::kMotionMs);
    mMachine.Stuck("RetractToolStore");
    // Without this state the carriage would already count as retracted, and Start would have
    // nothing to wait for.
    mMachine.SetState("IsToolStoreRetracted", 0);
    const uint32_t start = GetMilliseconds();
    EXPECT_EQ(ThrownNumber([&] { mStore->Start(); }), NToolStore::kRetractTimedOut);
    // The wait lasts at least the 5000 ms that the store sends as its time-outs.
    EXPECT_GE(GetElapsedMilliseconds(start), 5000u);
    EXPECT_TRUE(mStore->IsInError());
}

TEST_F(ToolStoreTest, StopClosesAnOpenDoorAndStaysStopping) {
    mStore->Open(true, false);
    mStore->Stop();
    EXPECT_TRUE(mStore->IsRetractedAndClosed());
    // Stop does not go on to a further state once the door is closed.
    EXPECT_EQ(mStore->GetState(), NPart::PART_STOPPING);
}

TEST_F(ToolStoreTest, MeasuresEachMotionFromTheOppositePosition) {
    // A measured motion must arrive within its own time-out (5 s of program time): at the rig's
    // raised clock a test process stalled under load could let that pass before the state is
    // read, so this test runs at the real pace.
    NUtils::NClock::SetSpeed(1.0);
    const NTimeOutData open = mStore->MeasureOpen();
    EXPECT_GE(open.GetMeasured(), static_cast<int32_t>(fakeserver::FakeMachine::kMotionMs));
    EXPECT_TRUE(mStore->IsOpen());
    mMachine.ClearCalls();
    // The door is still open from the first measurement, so it is closed first and the opening is
    // then timed: two motions for one result.
    const NTimeOutData again = mStore->MeasureOpen();
    EXPECT_EQ(Motions(), (std::vector<std::string>{"CloseToolStore", "OpenToolStore"}));
    EXPECT_GT(again.GetMeasured(), 0);
    mStore->Disable();
    // A disabled store gives a measured time of 0 and a log line instead of an exception.
    EXPECT_EQ(mStore->MeasureClose().GetMeasured(), 0);
    EXPECT_TRUE(Logged("Can't close tool store: NOT ENABLED"));
}

// The lens clamp against the stand-in machine: the force table and the regulator percentage, the
// door interlock of raising the lens, the clamp's open and close sequences with the setting that
// keeps it over the chuck, pivot time-outs, and the industrial kind without a pivot.

#include <gtest/gtest.h>

#include "machine/parts/PartsRig.h"
#include "src/machine/parts/NLensClamp.h"

using testsupport::ThrownNumber;

namespace {

// Holds a started clamp whose lens is lowered and which stands outside the chuck. The front door
// reads closed, so raising the lens is allowed unless a test opens the door.
class LensClampTest : public testsupport::PartsRig {
protected:
    void SetUp() override {
        PartsRig::SetUp();
        mClamp = std::make_unique<NLensClamp>(&mLink, 1, 1500, NSetupSystem::Instance());
        mClamp->Start();
        ASSERT_TRUE(mClamp->IsReady());
        mMachine.SetState("IsFrontDoorClosed", 1);
        mMachine.ClearCalls();
    }
    void TearDown() override {
        mClamp.reset();
        PartsRig::TearDown();
    }
    std::unique_ptr<NLensClamp> mClamp;
};

}  // namespace

// Forces between two table entries are interpolated, and the bars then map to percent as (bar - 1)
// / 5 * 100. 35 pounds lie 3 of 7.3 pounds above the entry for 1.5 bar, which gives about 1.71 bar
// and so 14 %. 95.3 pounds give 4 bar and 60 %.
TEST_F(LensClampTest, ForcesBecomeRegulatorPercentagesThroughTheForceTable) {
    const struct {
        double pounds;
        double bar;
        const char* sent;
    } cases[] = {
        {20.0, 1.0, "SetChuckPressure"},  // below the table: 1 bar, 0 %
        {35.0, 1.5 + 0.5 * 3.0 / 7.3, "SetChuckPressure 14"},
        {95.3, 4.0, "SetChuckPressure 60"},
        {200.0, 6.0, "SetChuckPressure 100"},  // above the table: 6 bar, 100 %
    };
    for (const auto& c : cases) {
        // Cleared for each row, or a call left from the row before could satisfy the check.
        mMachine.ClearCalls();
        EXPECT_NEAR(mClamp->PressureForForce(c.pounds), c.bar, 1e-9) << c.pounds;
        mClamp->SetChuckPressure(c.pounds);
        EXPECT_TRUE(mMachine.Called(c.sent)) << c.pounds;
        // The first row expects the bare call name, so this is what rules out a percentage below
        // 0.
        EXPECT_FALSE(mMachine.Called("SetChuckPressure -")) << c.pounds;
        // The force is kept as requested even where the pressure is limited: 200 pounds read back
        // as 889.644324 newtons although the regulator stops at 100 %.
        EXPECT_NEAR(mClamp->GetChuckForceNewtons(), c.pounds * 4.44822162, 1e-9);
    }
    EXPECT_FALSE(Logged("Requested chuck air pressure too"));
    // This is in pounds too, and by the table's second row it reaches the regulator as 14 %.
    EXPECT_EQ(mClamp->GetInitialPressure(), 35);
}

TEST_F(LensClampTest, RaisingTheLensNeedsTheFrontDoorClosedUnlessForced) {
    mMachine.SetState("IsFrontDoorClosed", 0);
    std::string text;
    EXPECT_EQ(ThrownNumber([&] { mClamp->RaiseLens(60, false, false); }, &text),
              NLensClamp::kFrontDoorOpen);
    EXPECT_EQ(text, "Front door is open");
    EXPECT_TRUE(mClamp->IsLensLowered());
    // The third argument forces: the lens goes up with the door still open, and the log says so.
    mClamp->RaiseLens(60, false, true);
    EXPECT_TRUE(mClamp->IsLensRaised());
    EXPECT_TRUE(Logged("FORCED past the interlocks: Raising lens"));
    // Raising clamps gently at the initial pressure first, then at the requested one.
    EXPECT_TRUE(mMachine.Called("SetChuckPressure 14"));
    EXPECT_TRUE(mMachine.Called("CloseLensClamp"));
    // The 34 % belongs to the requested 60 pounds, the 14 % above to the initial 35.
    EXPECT_TRUE(mMachine.Called("SetChuckPressure 34"));
}

TEST_F(LensClampTest, LoweringSetsThePressureEvenWhenItIsNotCarriedOut) {
    mClamp->LowerLens(95, false, false);
    EXPECT_TRUE(Logged("Can't lower lens. Lens is already lowered"));
    // 95 pounds lie just under the entry of 95.3 that gives 60 %, hence 59. The pressure goes out
    // although the lens is down already and no OpenLensClamp follows.
    EXPECT_TRUE(mMachine.Called("SetChuckPressure 59"));
    EXPECT_FALSE(mMachine.Called("OpenLensClamp"));

    mClamp->RaiseLens(60, false, false);
    mClamp->PowerOff();
    mMachine.ClearCalls();
    // The pressure is sent before the part's state is checked: 200 pounds set the regulator to 100
    // %, then the missing power throws and the lens stays up.
    EXPECT_EQ(ThrownNumber([&] { mClamp->LowerLens(200, false, false); }), NPart::kNotPowered);
    EXPECT_TRUE(mMachine.Called("SetChuckPressure 100"));
    EXPECT_TRUE(mClamp->IsLensRaised());
}

TEST_F(LensClampTest, ClosesOverTheChuckAndOpensOutsideIt) {
    EXPECT_TRUE(mClamp->IsOpen());
    // Close swings the clamp over the chuck and raises the lens. It returns true when it acted and
    // false when the clamp was closed already.
    EXPECT_TRUE(mClamp->Close(60, false));
    EXPECT_TRUE(mClamp->IsClosed());
    EXPECT_TRUE(mClamp->IsOverChuck());
    EXPECT_TRUE(Logged("[LensClamp] Closing"));
    EXPECT_FALSE(mClamp->Close(60, false));
    EXPECT_TRUE(Logged("Can't close clamp: ALREADY CLOSED"));
    // A raised lens keeps the clamp from swinging.
    EXPECT_EQ(ThrownNumber([&] { mClamp->TurnOutsideChuck(true, false); }), 10702);

    // Undoes both steps of Close: the lens comes down and the clamp swings out, which it may not
    // do with the lens still up.
    EXPECT_TRUE(mClamp->Open(false));
    EXPECT_TRUE(mClamp->IsOpen());
    EXPECT_TRUE(mClamp->IsOutsideChuck());
    EXPECT_FALSE(mClamp->Open(false));
    EXPECT_TRUE(Logged("Can't open clamp: ALREADY OPEN"));
}

TEST_F(LensClampTest, KeepingTheClampOverTheChuckHoldsUntilStop) {
    mClamp->Close(60, false);
    mClamp->SetKeepClampOverChuck(true);
    EXPECT_TRUE(mClamp->KeepClampOverChuck());
    // Open still returns true, since lowering the lens is enough to count as open. Only the swing
    // outwards is left out.
    EXPECT_TRUE(mClamp->Open(false));
    EXPECT_TRUE(Logged("Keeping clamp over chuck."));
    EXPECT_TRUE(mClamp->IsLensLowered());
    EXPECT_TRUE(mClamp->IsOverChuck());
    EXPECT_TRUE(mClamp->IsOpen());

    // Stop swings it out whatever the setting says, and leaves the part ready.
    mClamp->Stop();
    EXPECT_TRUE(mClamp->IsOutsideChuck());
    EXPECT_EQ(mClamp->GetState(), NPart::PART_READY);
    // The setting is saved in the program's data folder: later tests of the program start without.
    mClamp->SetKeepClampOverChuck(false);
}

TEST_F(LensClampTest, APivotThatNeverArrivesFailsThePart) {
    // The request is recorded but the clamp does not arrive, so the wait ends in a time-out, which
    // here also puts the part in error.
    mMachine.Stuck("PivotLensClampOverChuck");
    EXPECT_EQ(ThrownNumber([&] { mClamp->TurnOverChuck(true, false); }),
              NLensClamp::kOverChuckTimedOut);
    EXPECT_TRUE(mClamp->IsInError());
    EXPECT_EQ(mClamp->GetErrorCode(), NLensClamp::kOverChuckTimedOut);
    EXPECT_TRUE(Logged("Can't turn clamp over chuck: TIMED OUT"));

    mMachine.Stuck("PivotLensClampOpen");
    // The clamp must not read as swung out already, or Stop would have no pivot to wait for.
    mMachine.SetState("IsPivotLensClampOpen", 0);
    EXPECT_EQ(ThrownNumber([&] { mClamp->Stop(); }), NLensClamp::kOutsideChuckTimedOut);
    // The number of the later failure replaces the one from the pivot over the chuck.
    EXPECT_EQ(mClamp->GetErrorCode(), NLensClamp::kOutsideChuckTimedOut);
}

TEST_F(LensClampTest, TheIndustrialKindHasNoPivotButChuckVacuumAndAir) {
    // The fixture's clamp goes first, so that the calls recorded below come from the industrial
    // one alone.
    mClamp.reset();
    NIndustrialLensClamp clamp(&mLink, 1, 1500, NSetupSystem::Instance());
    clamp.Start();
    EXPECT_TRUE(clamp.IsReady());
    mMachine.ClearCalls();
    clamp.TurnOverChuck(true, false);
    clamp.TurnOutsideChuck(true, false);
    // Both turns return without a throw and without sending either pivot request.
    EXPECT_FALSE(mMachine.Called("PivotLensClamp"));
    // For this kind the over-chuck input decides alone: 1 reads as open and outside the chuck, 0
    // as closed. The loop ends on 1, so the clamp is open and the Close below has something to do.
    for (const bool overChuck : {false, true}) {
        mMachine.SetState("IsPivotLensClampOverChuck", overChuck ? 1 : 0);
        EXPECT_EQ(clamp.IsOpen(), overChuck);
        EXPECT_EQ(clamp.IsOutsideChuck(), clamp.IsOpen());
        EXPECT_NE(clamp.IsClosed(), clamp.IsOpen());
    }
    EXPECT_TRUE(clamp.Close(60, false));
    EXPECT_TRUE(clamp.IsLensRaised());
    EXPECT_TRUE(mMachine.Called("CloseLensClamp"));

    // Vacuum and air each have one request number, 129 and 130, with 1 for on and 0 for off. The
    // blank ending each text marks the end of the value, so a longer number starting with the same
    // digit would not match.
    const struct {
        bool (NIndustrialLensClamp::*call)();
        const char* sent;
        const char* logged;
    } requests[] = {
        {&NIndustrialLensClamp::TurnChuckVacuumOn, "SendPLCRequest 129 1 ", "Turn Chuck Vacuum On"},
        {&NIndustrialLensClamp::TurnChuckVacuumOff, "SendPLCRequest 129 0 ",
         "Turn Chuck Vacuum Off"},
        {&NIndustrialLensClamp::TurnChuckAirOn, "SendPLCRequest 130 1 ", "Turn Chuck Air On"},
        {&NIndustrialLensClamp::TurnChuckAirOff, "SendPLCRequest 130 0 ", "Turn Chuck Air Off"},
    };
    // The calls need no clearing between rows, because no two rows expect the same request or log
    // text.
    for (const auto& r : requests) {
        (clamp.*r.call)();
        EXPECT_TRUE(mMachine.Called(r.sent)) << r.sent;
        EXPECT_TRUE(Logged(r.logged)) << r.logged;
    }
    mMachine.SetState("GetLensAtChuck", 1);
    // Asked right after the change with no wait, so GetLensAtChuck has to give the machine's
    // present value.
    EXPECT_TRUE(clamp.GetLensAtChuck());
    mMachine.SetState("GetLensAtChuck", 0);
    EXPECT_FALSE(clamp.GetLensAtChuck());
}

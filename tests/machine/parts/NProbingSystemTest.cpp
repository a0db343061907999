// The probing system against the stand-in machine: the settle time of closed tips, the tip check
// before raising, the time-outs of the four motions, the stability check at start, the tips'
// calibration and reset, the measured close's timer, and the event thread.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "machine/parts/PartsRig.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/parts/NProbingSystem.h"

using testsupport::ThrownNumber;

namespace {

class ProbingSystemTest : public testsupport::PartsRig {
protected:
    void SetUp() override {
        PartsRig::SetUp();
        // The temp folder is a static setting that outlives the fixture, so the old value is saved
        // before it is replaced and put back in TearDown.
        mOldTemp = NMachineFolders::GetTempFolder();
        NMachineFolders::SetTempFolder(mTemp.Path() + "/");
        mProbing = std::make_unique<NProbingSystem>(&mLink, NSetupSystem::Instance());
        mProbing->Start();
        ASSERT_TRUE(mProbing->IsReady());
        mMachine.ClearCalls();
    }
    void TearDown() override {
        // The order matters: the jitter thread uses the machine and must be joined first, and the
        // probing system holds a pointer to the link, so it goes before the rig is torn down.
        StopJitter();
        mProbing.reset();
        NMachineFolders::SetTempFolder(mOldTemp);
        PartsRig::TearDown();
    }
    // A tip reading that alternates between two values, faster than the probing system samples.
    void Jitter(const char* state, int32_t low, int32_t high) {
        // The first write is the low value. Assigning to a thread that is still joinable ends the
        // program, so StopJitter has to run between two uses.
        mJitter = std::thread([this, state, low, high] {
            bool up = false;
            while (!mStopJitter.load()) {
                mMachine.SetState(state, up ? high : low);
                up = !up;
                NUtils::NClock::Sleep(30);
            }
        });
    }
    void StopJitter() {
        // The flag is set before the join, or the loop would never end. It stays set, so a later
        // Jitter needs it cleared first, while the joinable check makes a second call or a call
        // without a thread harmless.
        mStopJitter.store(true);
        if (mJitter.joinable()) {
            mJitter.join();
        }
    }
    testsupport::TempDir mTemp;
    std::string mOldTemp;
    std::unique_ptr<NProbingSystem> mProbing;
    std::atomic<bool> mStopJitter{false};
    std::thread mJitter;
};

}  // namespace

TEST_F(ProbingSystemTest, ClosedTipsCountOnlyAfterTheirSettleTime) {
    const uint32_t start = GetMilliseconds();
    mProbing->CloseProbe(true, false);
    EXPECT_GE(GetElapsedMilliseconds(start), 1500u);
    EXPECT_TRUE(mProbing->IsProbeClosed());
    // A second close neither throws nor waits for an error; it just leaves a note in the log.
    mProbing->CloseProbe(true, false);
    EXPECT_TRUE(Logged("Can't close probe: ALREADY CLOSED"));
    mProbing->OpenProbe(true, false);
    EXPECT_TRUE(mProbing->IsProbeOpen());
    EXPECT_FALSE(mProbing->IsProbeClosed());
}

TEST_F(ProbingSystemTest, RaisingClosesTheTipsFirstAndRefusesWhenSomethingIsBetweenThem) {
    mProbing->LowerProbe(true, false);
    ASSERT_TRUE(mProbing->IsProbeLowered());
    // The tips 3 mm apart: a lens between them.
    mMachine.SetState("RawUpperProbeValue", 20000 + 3 * 635);
    // The upper tip reads 21905 and the lower 20000, so the thickness is 1905 / 635 = 3.0 mm.
    EXPECT_NEAR(mProbing->GetThickness(), 3.0, 1e-9);
    // The upper reading still stands 3 mm off when the raise checks it after closing, so the raise
    // throws and the unit stays down.
    EXPECT_EQ(ThrownNumber([&] { mProbing->RaiseProbe(true, false); }),
              NProbingSystem::kSomethingBetweenTips);
    EXPECT_TRUE(Logged("Closing the probe before raising."));
    EXPECT_TRUE(Logged("Can't raise probe: SOMETHING BETWEEN PROBE TIPS"));
    EXPECT_TRUE(mProbing->IsProbeLowered());
    EXPECT_TRUE(mProbing->IsReady()) << "the refusal leaves the state";

    // The refused raise has already closed the tips, and without this the check for "CloseProbes"
    // below would find that earlier call.
    mMachine.ClearCalls();
    mProbing->RaiseProbe(true, true);
    EXPECT_TRUE(mProbing->IsProbeRaised());
    EXPECT_FALSE(mMachine.Called("CloseProbes")) << "a forced raise skips the tip check";

    // With the tips together the unit closes them and raises.
    mMachine.SetState("RawUpperProbeValue", 20000);
    // The tips are opened again so that the unforced raise has something to close before it goes
    // up.
    mProbing->OpenProbe(true, false);
    mProbing->LowerProbe(true, false);
    mProbing->RaiseProbe(true, false);
    EXPECT_TRUE(mProbing->IsProbeRaised());
}

TEST_F(ProbingSystemTest, AMotionThatTimesOutPutsThePartInError) {
    // Each row names the machine call that gets stuck, the motion that must come before it, the
    // motion under test and the number it must throw. Opening needs closed tips and raising needs
    // a lowered unit, hence the two rows with a real preparation.
    const struct {
        const char* stuck;
        std::function<void(NProbingSystem&)> prepare;
        std::function<void(NProbingSystem&)> call;
        int32_t number;
    } cases[] = {
        {"LowerProbe", [](NProbingSystem&) {}, [](NProbingSystem& p) { p.LowerProbe(true, false); },
         NProbingSystem::kLowerTimedOut},
        {"CloseProbes", [](NProbingSystem&) {},
         [](NProbingSystem& p) { p.CloseProbe(true, false); }, NProbingSystem::kCloseTimedOut},
        {"OpenProbes", [](NProbingSystem& p) { p.CloseProbe(true, false); },
         [](NProbingSystem& p) { p.OpenProbe(true, false); }, NProbingSystem::kOpenTimedOut},
        {"RaiseProbe", [](NProbingSystem& p) { p.LowerProbe(true, false); },
         [](NProbingSystem& p) { p.RaiseProbe(true, false); }, NProbingSystem::kRaiseTimedOut},
    };
    for (const auto& c : cases) {
        // The row before left a stuck call in the machine and an error in the part. The machine is
        // reset first, so that the part's own reset runs against a working one.
        mMachine.Reset();
        mProbing->Reset();
        ASSERT_TRUE(mProbing->IsReady()) << c.stuck;
        c.prepare(*mProbing);
        // Set only after the preparation, which has to succeed.
        mMachine.Stuck(c.stuck);
        EXPECT_EQ(ThrownNumber([&] { c.call(*mProbing); }), c.number) << c.stuck;
        EXPECT_TRUE(mProbing->IsInError()) << c.stuck;
        // The number thrown to the caller is also the one the part keeps as its error code.
        EXPECT_EQ(mProbing->GetErrorCode(), c.number) << c.stuck;
    }
}

TEST_F(ProbingSystemTest, StartChecksThatTheTipReadingsAreStable) {
    // A spread of 6 counts is stable.
    Jitter("RawLowerProbeValue", 20000, 20006);
    // Reset samples the tips again just as a start does, which lets the test repeat the check
    // without building a new part.
    mProbing->Reset();
    EXPECT_TRUE(mProbing->IsReady());
    EXPECT_TRUE(Logged("Probe Data consistency OK"));
    StopJitter();
    // The thread may have stopped on either value, so the lower tip is set back to a steady
    // reading before the upper one starts to alternate.
    mMachine.SetState("RawLowerProbeValue", 20000);

    // 7 counts twice fails, leaving the samples of the second check.
    mStopJitter.store(false);
    Jitter("RawUpperProbeValue", 20000, 20007);
    EXPECT_EQ(ThrownNumber([&] { mProbing->Reset(); }), NProbingSystem::kNotStable);
    StopJitter();
    EXPECT_TRUE(mProbing->IsInError());
    EXPECT_TRUE(Logged("Probe data not stable so we try again"));
    EXPECT_TRUE(Logged("Upper probe data not stable of 7 counts"));
    const std::string csv = testsupport::ReadFile(mTemp.Path() + "/probeNotStable.csv");
    // The file holds one line per sample, 20 in all, with the upper reading before the lower one.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 20);
    EXPECT_NE(csv.find("20007,20000\n"), std::string::npos);
}

TEST_F(ProbingSystemTest, CalibrationWritesBothTipsAndRefusesADivisionByZero) {
    // The scale comes from the second pair of readings against the first over 20 mm of travel:
    // (32700 - 20000) / 20 = 635 for the upper tip and (22700 - 10000) / 20 = 635 for the lower.
    ASSERT_TRUE(mProbing->CalibrateProbes(30000, 5000, 4.0, 20000, 10000, 20.0, 32700, 22700));
    NProbe& upper = mProbing->GetUpperProbe();
    NProbe& lower = mProbing->GetLowerProbe();
    EXPECT_EQ(upper.GetMaxValue().GetValue(), 30000);
    EXPECT_EQ(lower.GetMinValue().GetValue(), 5000);
    EXPECT_DOUBLE_EQ(upper.GetMmToAnalog().GetValue(), 635.0);
    EXPECT_DOUBLE_EQ(lower.GetMmToAnalog().GetValue(), 635.0);
    EXPECT_EQ(lower.GetMaxValue().GetValue(), 22540);
    EXPECT_EQ(upper.GetMinValue().GetValue(), 12460);
    // Each zero lies midway between its tip's limits: (30000 + 12460) / 2 = 21230 and (5000 +
    // 22540) / 2 = 13770.
    EXPECT_DOUBLE_EQ(upper.GetAnalogZero().GetValue(), 21230.0);
    EXPECT_DOUBLE_EQ(lower.GetAnalogZero().GetValue(), 13770.0);

    // No travel would divide by zero, and a second reading equal to the first (20000 or 10000)
    // would give a scale of zero counts per millimetre.
    const struct {
        double travel;
        int32_t upper2;
        int32_t lower2;
    } refused[] = {{0.0, 32700, 22700}, {20.0, 20000, 22700}, {20.0, 32700, 10000}};
    for (const auto& r : refused) {
        // The limits 1 and 2 differ from the stored ones, so a partly applied calibration would
        // show up in the checks below.
        EXPECT_FALSE(
            mProbing->CalibrateProbes(1, 2, 4.0, 20000, 10000, r.travel, r.upper2, r.lower2));
        EXPECT_EQ(upper.GetMaxValue().GetValue(), 30000) << "nothing changed";
        EXPECT_DOUBLE_EQ(lower.GetAnalogZero().GetValue(), 13770.0);
    }
    EXPECT_TRUE(Logged("Probe calibration refused"));

    mProbing->ResetProbeSettings();
    EXPECT_DOUBLE_EQ(upper.GetAnalogZero().GetValue(), 30000.0);
    EXPECT_DOUBLE_EQ(lower.GetAnalogZero().GetValue(), 0.0) << "reads as written";
    EXPECT_EQ(upper.GetNeutralValue().GetValue(), 60000);
    EXPECT_EQ(lower.GetNeutralValue().GetValue(), 1000);
    EXPECT_TRUE(Logged("NProbingSystem: Resetting PLC probe settings."));
}

TEST_F(ProbingSystemTest, TheMeasuredCloseRestoresTheProbeTimer) {
    // Open tips stand 10 mm apart and meet when the close has moved them: the measured time is
    // the tips' motion, never a reading taken before anything moved.
    constexpr uint32_t kMotionMs = fakeserver::FakeMachine::kMotionMs;
    mMachine.SetState("RawUpperProbeValue", 20000 + 10 * 635);
    // The flags and the upper reading all change together after the motion time, so a measurement
    // that ended earlier would come out below kMotionMs.
    mMachine.SetReaction("CloseProbes", {{"IsUpperProbeOpen", 0, kMotionMs},
                                         {"IsLowerProbeOpen", 0, kMotionMs},
                                         {"IsUpperProbeClosed", 1, kMotionMs},
                                         {"IsLowerProbeClosed", 1, kMotionMs},
                                         {"RawUpperProbeValue", 20000, kMotionMs}});
    const NTimeOutData record = mProbing->MeasureCloseProbe();
    EXPECT_GE(record.GetMeasured(), static_cast<int32_t>(kMotionMs));
    const auto timers = mMachine.CallsOf({"SetProbeTimeout"});
    // Fatal on a mismatch, because the next lines index both entries. The timer is lengthened for
    // the measurement and then set back to 1500.
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0], "SetProbeTimeout 6500");
    EXPECT_EQ(timers[1], "SetProbeTimeout 1500");
    // Both tips read 20000 once they have met, which leaves no offset.
    EXPECT_EQ(mProbing->GetTipOffset(), 0.0);
    EXPECT_EQ(mProbing->GetProbePoints(), 32);
}

TEST_F(ProbingSystemTest, StopRaisesALoweredUnitAndTheEventThreadReportsTipMoves) {
    mProbing->Attach(&mRecorder);
    // No command is given here, so the notification can come only from the thread that watches the
    // readings.
    mMachine.SetState("RawLowerProbeValue", 19000);
    EXPECT_TRUE(Eventually([&] { return mRecorder.Count() > 0; }));
    // Left at 19000, the tips would stand 1000 counts apart, about 1.6 mm, when Stop raises the
    // unit.
    mMachine.SetState("RawLowerProbeValue", 20000);

    mProbing->LowerProbe(true, false);
    mProbing->Stop();
    EXPECT_TRUE(mProbing->IsProbeRaised());
    EXPECT_EQ(mProbing->GetState(), NPart::PART_STOPPING);
    mMachine.ClearCalls();
    mProbing->Stop();
    EXPECT_FALSE(mMachine.Called("RaiseProbe")) << "a raised unit is left alone";
    mProbing->Detach(&mRecorder);
}

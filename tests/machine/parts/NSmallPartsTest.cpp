// The ionizer, the mister, the machine health, the vacuum, the start button and the tower lights
// against the stand-in machine.

#include <gtest/gtest.h>

#include <atomic>

#include "machine/parts/PartsRig.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NVacuum.h"

using testsupport::Recorder;
using testsupport::ThrownNumber;

namespace {

// These empty fixtures give each part a suite of its own on the shared rig. Each test builds its
// part as a local on the rig's link, so the part is gone before the rig is torn down. The
// machine's recorded calls show what a part sent and in which order, and the recorder counts its
// notifications.
class IonizerTest : public testsupport::PartsRig {};
class MisterTest : public testsupport::PartsRig {};
class MachineHealthTest : public testsupport::PartsRig {};
class VacuumTest : public testsupport::PartsRig {};
class StartButtonTest : public testsupport::PartsRig {};
class TowerLightsTest : public testsupport::PartsRig {};

// Used as a filter, so that timer settings and other calls do not disturb the comparison of the
// mister's action order.
const std::vector<std::string> kMisterActions = {"MistOn", "MistOff", "TurnMisterAirOn",
                                                 "TurnMisterAirOff"};

}  // namespace

TEST_F(IonizerTest, PowerSwitchesOffIonizerFirstAndStartAirBlowFirst) {
    NIonizer ionizer(&mLink);
    const std::vector<std::string> outputs = {"IonizerOff", "AirBlowIonizerOff"};
    // A new part is already powered on, so this changes nothing and sends nothing.
    ionizer.PowerOn();
    EXPECT_TRUE(mMachine.CallsOf(outputs).empty()) << "an unchanged flag sends nothing";
    ionizer.PowerOff();
    EXPECT_EQ(mMachine.CallsOf(outputs),
              (std::vector<std::string>{"IonizerOff", "AirBlowIonizerOff"}));
    mMachine.ClearCalls();
    ionizer.Start();
    // The same two outputs as for power off, in the reverse order.
    EXPECT_EQ(mMachine.CallsOf(outputs),
              (std::vector<std::string>{"AirBlowIonizerOff", "IonizerOff"}));
    EXPECT_TRUE(ionizer.IsReady());
    ionizer.Attach(&mRecorder);
    ionizer.Command(BnrAction::IonizerOn);
    // The mist code goes through the ionizer's Command as well, but the count must stay at the one
    // notification from IonizerOn.
    ionizer.Command(BnrAction::MistOn);
    EXPECT_EQ(mRecorder.Count(), 1u) << "a code of another part notifies nobody";
    EXPECT_TRUE(Logged("Ionizer state change: Ionizer=ON"));
    ionizer.Detach(&mRecorder);
}

TEST_F(MisterTest, TurningOffPurgesWithAirForTwoSeconds) {
    NMister mister(&mLink);
    // The constructor sends this time, before Start is called.
    EXPECT_TRUE(mMachine.Called("SetMisterTime 500"));
    mister.Start();
    mMachine.ClearCalls();
    EXPECT_TRUE(mister.TurnOnMister(false));
    EXPECT_TRUE(mister.IsMisterOn());
    const uint32_t start = GetMilliseconds();
    EXPECT_TRUE(mister.TurnOffMister(false));
    // The call blocks while the air purge runs, so both outputs can be checked as off right after
    // it returns.
    EXPECT_GE(GetElapsedMilliseconds(start), NMister::kAirPurgeMs);
    // MistOn comes from turning on. Turning off then stops the water, blows air, and ends with a
    // second MistOff rather than TurnMisterAirOff.
    EXPECT_EQ(mMachine.CallsOf(kMisterActions),
              (std::vector<std::string>{"MistOn", "MistOff", "TurnMisterAirOn", "MistOff"}));
    EXPECT_FALSE(mister.IsWaterOn());
    EXPECT_FALSE(mister.IsAirOn());
}

TEST_F(MisterTest, AirAndWaterRefusalsAndNotes) {
    NMister mister(&mLink);
    mister.Start();
    mister.TurnOnMister(false);
    mMachine.ClearCalls();
    // The refusal shows only in the log and in the missing machine call: the method still returns
    // true and throws nothing.
    EXPECT_TRUE(mister.TurnOnAir(false));
    EXPECT_TRUE(Logged("Can't turn on mister air: WATER IS ON"));
    EXPECT_TRUE(mMachine.CallsOf(kMisterActions).empty());

    // Turning off the air leaves the water running, which sets up the state with water on and air
    // off for the next step.
    EXPECT_TRUE(mister.TurnOffAir(false));
    EXPECT_TRUE(mister.IsWaterOn());
    EXPECT_FALSE(mister.IsAirOn());
    // Water on with the air off: the operable mister refuses with a reason of its own rather
    // than a number 0 with no text.
    std::string text;
    EXPECT_EQ(ThrownNumber([&] { mister.TurnOnMister(false); }, &text), NMister::kAlreadyOn);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(mister.TurnOnMister(true)) << "force turns it on anyway";
    EXPECT_TRUE(mister.IsMisterOn());

    mister.Stop();
    EXPECT_EQ(mister.GetState(), NPart::PART_STOPPED);
    // Once stopped, turning the air on throws, while turning it off merely answers false.
    EXPECT_EQ(ThrownNumber([&] { mister.TurnOnAir(false); }), NPart::kNotReady);
    EXPECT_FALSE(mister.TurnOffAir(false)) << "air already off";
    mMachine.ClearCalls();
    mister.Stop();
    EXPECT_TRUE(mMachine.CallsOf(kMisterActions).empty())
        << "a stopped mister's Stop sends nothing";
}

TEST_F(MachineHealthTest, StartRefusesTheAlarmsInTheirOrder) {
    // The first two rows raise two alarms at once, and the number must be that of the more urgent
    // one: emergency stop, then air pressure, then chiller. An open top cover does not prevent a
    // start. The number 0 means that nothing was thrown.
    const struct {
        std::vector<const char*> alarms;
        int32_t number;
    } cases[] = {
        {{"IsHandEstopPressed", "IsAirPressureLow"}, NMachineHealth::kEStopPressed},
        {{"IsAirPressureLow", "IsChillerOverheated"}, NMachineHealth::kAirPressureLow},
        {{"IsChillerOverheated"}, NMachineHealth::kChillerOverheated},
        {{"IsTopCoverOpen"}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        // All four signals are cleared each round, or the alarms of an earlier row would decide a
        // later one.
        for (const char* state :
             {"IsHandEstopPressed", "IsAirPressureLow", "IsChillerOverheated", "IsTopCoverOpen"}) {
            mMachine.SetState(state, 0);
        }
        for (const char* alarm : c.alarms) {
            mMachine.SetState(alarm, 1);
        }
        NMachineHealth health(&mLink);
        // One entry is put in beforehand, so that emptying the list can be told from a list that
        // was empty anyway.
        health.GetEventListener()->GetErrors()->Append(40150);
        EXPECT_EQ(ThrownNumber([&] { health.Start(); }), c.number);
        EXPECT_EQ(health.IsInError(), c.number != 0);
        EXPECT_EQ(health.GetErrorCode(), c.number);
        // Compares two truths: the list must be empty exactly when the row expects no error.
        EXPECT_EQ(health.GetEventListener()->GetErrors()->Size() == 0, c.number == 0)
            << "a good start empties the PLC errors, a failed one keeps them";
    }
}

TEST_F(MachineHealthTest, ASignalChangeNotifiesWithItsIndex) {
    // What the health said when it told its observer about the water level: the polling thread's
    // first pass for a new observer tells it too, with the value it already had. Made before the
    // health, so that it outlives a notification in flight.
    struct WaterWatcher : NObserver {
        void Update(NObservable*, NHint hint) override {
            // The value is checked along with the index, since the first pass may report the water
            // level while it is still good.
            if (hint == BnrState::IsWaterLevelOK && !health->IsWaterLevelOK()) {
                toldLow.store(true);
            }
        }
        NMachineHealth* health = nullptr;
        // Written by the polling thread and read by the test's, hence atomic.
        std::atomic<bool> toldLow{false};
    } watcher;
    NMachineHealth health(&mLink);
    // Set before Attach, because Update follows this pointer as soon as a notification arrives.
    watcher.health = &health;
    EXPECT_TRUE(health.IsWaterLevelOK());
    health.Attach(&watcher);
    mMachine.SetState("IsWaterLevelOK", 0);
    ASSERT_TRUE(Eventually([&] { return watcher.toldLow.load(); }));
    EXPECT_TRUE(Logged("Event: water level OK = 0"));
    health.Detach(&watcher);
}

TEST_F(MachineHealthTest, CollectsTheServersRunTimeErrors) {
    NMachineHealth health(&mLink);
    // A good start empties the error list, so it has to come before the error is reported.
    health.Start();
    mMachine.ReportNow(BnrExecKind::kRuntimeError, 101, "PLC error");
    EXPECT_GT(health.GetEventListener()->GetErrors()->Size(), 0u);
}

TEST_F(VacuumTest, TurnsOnAndOffAndEndsStopReady) {
    NVacuum vacuum(&mLink);
    EXPECT_TRUE(mMachine.Called("SetVacuumOnTime 10000"));
    EXPECT_TRUE(mMachine.Called("SetVacuumOkTimeout 1500"));
    vacuum.Start();
    ASSERT_TRUE(vacuum.IsReady());
    vacuum.TurnOn(true, false);
    EXPECT_TRUE(vacuum.IsOn());
    // Turning on a vacuum that is already on is only logged; an exception here would fail the
    // test.
    vacuum.TurnOn(true, false);
    EXPECT_TRUE(Logged("Can't turn on vacuum: ALREADY ON"));
    vacuum.Stop();
    // The vacuum is ready again after Stop, unlike the mister, which ends up stopped.
    EXPECT_TRUE(vacuum.IsReady());
    EXPECT_TRUE(vacuum.IsOff());
}

TEST_F(VacuumTest, CentralVacuumDoesNothingEvenWhenForced) {
    NVacuum vacuum(&mLink);
    vacuum.Start();
    vacuum.SetCentralVacuum(true);
    mMachine.ClearCalls();
    // With a central vacuum even the forced calls must not reach the machine, so the force flag
    // does not override this setting.
    vacuum.TurnOn(true, true);
    vacuum.TurnOff(true, true);
    EXPECT_FALSE(mMachine.Called("VacuumOn"));
    EXPECT_FALSE(mMachine.Called("VacuumOff"));
    EXPECT_FALSE(vacuum.CanTurnOn());
}

TEST_F(VacuumTest, ATimeOutPutsThePartInErrorAndDisableTurnsItOff) {
    NVacuum vacuum(&mLink);
    vacuum.Start();
    mMachine.Stuck("VacuumOn");
    EXPECT_EQ(ThrownNumber([&] { vacuum.TurnOn(true, false); }), NVacuum::kOnTimedOut);
    EXPECT_TRUE(vacuum.IsInError());
    // The reset clears the error although the machine's VacuumOn is still stuck.
    vacuum.Reset();
    ASSERT_TRUE(vacuum.IsReady());

    // Set by hand because the stuck action can no longer produce it; Disable then has a vacuum to
    // turn off.
    mMachine.SetState("IsVacuumOK", 1);
    vacuum.Disable();
    EXPECT_TRUE(mMachine.Called("VacuumOff"));
    EXPECT_TRUE(vacuum.IsOff());
    EXPECT_FALSE(vacuum.IsEnabled());
    mMachine.ClearCalls();
    // The vacuum is already off here, yet both calls must send the action, which gives the count
    // of 2.
    vacuum.PowerOff();
    vacuum.PowerOff();
    EXPECT_EQ(mMachine.Count("VacuumOff"), 2) << "power off always sends the off action";
}

TEST_F(StartButtonTest, PressAndReleaseEachNotifyOnce) {
    NStartButton button(&mLink);
    button.Start();
    button.Attach(&mRecorder);
    // The polling thread's first pass for the new button may tell it once more, unchanged.
    mMachine.SetState("IsStartPressed", 1);
    // Both conditions are awaited because the pressed flag may be visible before the recorder has
    // been told.
    ASSERT_TRUE(Eventually([&] { return button.IsPressed() && mRecorder.Count() >= 1; }));
    const size_t pressed = mRecorder.Count();
    // At most the press itself and the possible repeat from the first pass.
    EXPECT_LE(pressed, 2u);
    mMachine.SetState("IsStartPressed", 0);
    ASSERT_TRUE(Eventually([&] { return !button.IsPressed() && mRecorder.Count() > pressed; }));
    // Counted from the earlier total, so the possible repeat does not matter: the release adds
    // exactly one.
    EXPECT_EQ(mRecorder.Count(), pressed + 1);
    button.PowerOn();
    // The ionizer sends nothing for an unchanged flag, but here PowerOn on a part that is already
    // on still notifies.
    EXPECT_EQ(mRecorder.Count(), pressed + 2) << "the button's flags notify even unchanged";
    button.Detach(&mRecorder);
}

TEST_F(TowerLightsTest, SendsTheCombinedLightCode) {
    NTowerLights lights(&mLink);
    lights.Start();
    EXPECT_TRUE(mMachine.Called("SendPLCRequest 126 0 "));
    mMachine.ClearCalls();
    // Each light has two bits, the lower for steady and the higher for blinking: red 1 and 2,
    // yellow 4 and 8, green 16 and 32. Red blinking and green steady give 2 + 16 = 18.
    lights.SetLight(NTowerLights::RED, true, true);
    lights.SetLight(NTowerLights::GREEN, true, false);
    EXPECT_EQ(lights.GetLightCode(), 18);
    EXPECT_TRUE(mMachine.Called("SendPLCRequest 126 18 "));
    EXPECT_TRUE(Logged("RED light is blinking"));
    EXPECT_TRUE(Logged("YELLOW light is OFF"));
    EXPECT_TRUE(Logged("GREEN light is ON"));

    // All blinking is 2 + 8 + 32 = 42 and all steady 1 + 4 + 16 = 21. In the last row off wins
    // over blinking, so the code is 0 although the flags stay set.
    const struct {
        bool on, blinking;
        int32_t code;
    } all[] = {{true, true, 42}, {true, false, 21}, {false, true, 0}};
    for (const auto& c : all) {
        lights.SetAll(c.on, c.blinking);
        EXPECT_EQ(lights.GetLightCode(), c.code);
    }
    EXPECT_TRUE(lights.IsBlinking(NTowerLights::YELLOW)) << "off keeps the blinking flags";
    // An index outside 0 to 2 answers false, even while all three lights have their blinking flag
    // set.
    EXPECT_FALSE(lights.IsBlinking(3));
}

TEST_F(TowerLightsTest, IndividualLightsNeedAnOperablePartAndAValidIndex) {
    NTowerLights lights(&mLink);
    lights.Start();
    mMachine.ClearCalls();
    // Indexes just beyond both ends of the range are ignored without a call to the machine or an
    // exception.
    lights.SetLight(3, true, false);
    lights.SetLight(-1, true, false);
    EXPECT_FALSE(mMachine.Called("SendPLCRequest"));
    lights.PowerOff();
    lights.LightOn(NTowerLights::RED, false);
    EXPECT_FALSE(mMachine.Called("SendPLCRequest"));
    // Power is restored first, so that the next refusal can only come from the stopped state.
    lights.PowerOn();
    lights.Stop();
    lights.LightOn(NTowerLights::RED, false);
    EXPECT_FALSE(mMachine.Called("SendPLCRequest"));
    // The part is still stopped at this point, and the code for all three steady lights goes out
    // all the same.
    lights.SetAll(true, false);
    EXPECT_TRUE(mMachine.Called("SendPLCRequest 126 21 ")) << "SetAll acts in any state";
}

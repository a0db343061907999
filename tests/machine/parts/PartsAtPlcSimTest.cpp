// The machine parts against the real CorvanServer on plcsim: each part starts, makes its main step
// with the PLC's own timing, and fails with its time-out number when plcsim's part never arrives;
// and the parts that only watch the PLC follow what plcsim reports.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

#include "machine/parts/PartsRig.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NToolStore.h"
#include "src/machine/parts/NVacuum.h"
#include "support/LogFolder.h"
#include "support/MachineAtPlcSim.h"

using testsupport::ThrownNumber;

namespace {

// One part's row: how it is built (and started), its main step and the state that step reaches,
// and the step that times out once plcsim has the fault (mostly a part that no longer moves).
struct PartCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    // Called inside the test body, once the link exists; it returns a part that has already been
    // started.
    std::function<std::unique_ptr<NLinkedPart>(BnrInterface*)> make;
    std::function<void(NLinkedPart&)> step;
    // Asked once, straight after the step and without polling, so the step must not return before
    // the part has arrived.
    std::function<bool(NLinkedPart&)> reached;
    // XML text handed to Control after the main step has succeeded, and taken back with "<Clear/>"
    // at the end.
    std::string fault;
    std::function<void(NLinkedPart&)> timedStep;
    // Compared twice: with the number thrown by timedStep and with the error code the part keeps
    // afterwards.
    int32_t timeOut;
    // The front door's position the part needs (-1 any, 0 open, 1 closed).
    int door = -1;
};

// Test names and failure messages show the row by its name.
void PrintTo(const PartCase& c, std::ostream* out) {
    *out << c.name;
}

// Stuck("door") gives <Fault kind="stuck" part="door"/>. The part name goes in unescaped, so it
// must not contain XML special characters.
std::string Stuck(const char* part) {
    return std::string("<Fault kind=\"stuck\" part=\"") + part + "\"/>";
}

// The cast is unchecked: the type named in a row's steps must be the one given to its Started, or
// the behaviour is undefined.
template <typename P>
P& As(NLinkedPart& part) {
    return static_cast<P&>(part);
}

// Returns a factory and builds nothing yet, because the table is filled before any link exists.
// The arguments are captured by value, so they outlive this call: Started<NSpindle>(0) later makes
// NSpindle(link, 0, NSetupSystem::Instance()).
template <typename P, typename... A>
std::function<std::unique_ptr<NLinkedPart>(BnrInterface*)> Started(A... args) {
    return [=](BnrInterface* link) {
        // A part with settings registers them with the program's setup.
        std::unique_ptr<P> part;
        // The choice is made at compile time and the other branch is dropped, so a part without a
        // setup parameter still compiles. A part that can be built both ways gets the setup.
        if constexpr (std::is_constructible_v<P, BnrInterface*, A..., NSetupSystem&>) {
            part = std::make_unique<P>(link, args..., NSetupSystem::Instance());
        } else {
            part = std::make_unique<P>(link, args...);
        }
        // If Start throws, the unique_ptr destroys the part and the exception reaches the
        // ASSERT_NO_THROW in the test.
        part->Start();
        return std::unique_ptr<NLinkedPart>(std::move(part));
    };
}

// In each row the main step leaves the part where the timed step has real work to do: the front
// door is closed first, so that opening it can time out. Parts with two motions have two rows with
// different faults, such as "carriage" and "store-door". Rows that leave out the last value keep
// door at -1; the spindle motor and the lens clamp ask for a closed front door, the hand
// controller for an open one.
const PartCase kParts[] = {
    {"FrontDoor", Started<NFrontDoor>(),
     [](NLinkedPart& p) { As<NFrontDoor>(p).Close(true, false); },
     [](NLinkedPart& p) { return As<NFrontDoor>(p).IsClosed(); }, Stuck("door"),
     [](NLinkedPart& p) { As<NFrontDoor>(p).Open(true, false); }, NFrontDoor::kOpenTimedOut},
    {"ToolStore", Started<NToolStore>(),
     [](NLinkedPart& p) { ASSERT_TRUE(As<NToolStore>(p).OpenAndExtend()); },
     [](NLinkedPart& p) { return As<NToolStore>(p).IsExtendedAndOpen(); }, Stuck("carriage"),
     [](NLinkedPart& p) { As<NToolStore>(p).Retract(true, false); }, NToolStore::kRetractTimedOut},
    {"ToolStoreDoor", Started<NToolStore>(),
     [](NLinkedPart& p) { As<NToolStore>(p).Open(true, false); },
     [](NLinkedPart& p) { return As<NToolStore>(p).IsOpen(); }, Stuck("store-door"),
     [](NLinkedPart& p) { As<NToolStore>(p).Close(true, false); }, NToolStore::kCloseTimedOut},
    {"Vacuum", Started<NVacuum>(), [](NLinkedPart& p) { As<NVacuum>(p).TurnOn(true, false); },
     [](NLinkedPart& p) { return As<NVacuum>(p).IsOn(); }, Stuck("vacuum"),
     [](NLinkedPart& p) { As<NVacuum>(p).TurnOff(true, false); }, NVacuum::kOffTimedOut},
    // A spindle that does not stop is an error, not a silent return.
    {"Spindle", Started<NSpindle>(0), [](NLinkedPart& p) { As<NSpindle>(p).TurnOn(10, true); },
     [](NLinkedPart& p) { return As<NSpindle>(p).IsOn(); }, Stuck("spindle"),
     [](NLinkedPart& p) { As<NSpindle>(p).TurnOff(); }, NSpindle::kNotOffInTime, 1},
    {"SpindleClamp", Started<NSpindle>(0),
     [](NLinkedPart& p) { As<NSpindle>(p).OpenClamp(true, false); },
     [](NLinkedPart& p) { return As<NSpindle>(p).IsClampOpen(); }, Stuck("vice"),
     [](NLinkedPart& p) { As<NSpindle>(p).CloseClamp(true, false); },
     NSpindle::kClampCloseTimedOut},
    {"ProbingUnit", Started<NProbingSystem>(),
     [](NLinkedPart& p) { As<NProbingSystem>(p).LowerProbe(true, false); },
     [](NLinkedPart& p) { return As<NProbingSystem>(p).IsProbeLowered(); }, Stuck("unit"),
     [](NLinkedPart& p) { As<NProbingSystem>(p).RaiseProbe(true, false); },
     NProbingSystem::kRaiseTimedOut},
    {"ProbingTips", Started<NProbingSystem>(),
     [](NLinkedPart& p) { As<NProbingSystem>(p).CloseProbe(true, false); },
     [](NLinkedPart& p) { return As<NProbingSystem>(p).IsProbeClosed(); }, Stuck("tips"),
     [](NLinkedPart& p) { As<NProbingSystem>(p).OpenProbe(true, false); },
     NProbingSystem::kOpenTimedOut},
    {"LensClamp", Started<NLensClamp>(1, 1500),
     [](NLinkedPart& p) { ASSERT_TRUE(As<NLensClamp>(p).Close(30, false)); },
     [](NLinkedPart& p) { return As<NLensClamp>(p).IsClosed(); }, Stuck("pivot"),
     [](NLinkedPart& p) { As<NLensClamp>(p).Open(false); }, NLensClamp::kOutsideChuckTimedOut, 1},
    {"HandController", Started<NHandController>(),
     [](NLinkedPart& p) { As<NHandController>(p).EnableRemote(true); },
     [](NLinkedPart& p) { return As<NHandController>(p).IsRemoteEnabled(); },
     "<Fault kind=\"refuse\" code=\"46\"/>",
     [](NLinkedPart& p) { As<NHandController>(p).DisableRemote(true); },
     NHandController::kRemoteTimedOut, 0},
};

class PartAtPlcSim : public testsupport::MachineAtPlcSim,
                     public testing::WithParamInterface<PartCase> {
protected:
    void TearDown() override {
        // The part was built on the link of the base fixture, so it goes before the base is torn
        // down.
        mPart.reset();
        MachineAtPlcSim::TearDown();
    }

    // Sends the door command and then polls until the server reports the matching state, since the
    // command's return does not prove that the door has arrived. With -1 it sends nothing and
    // leaves the door as it is.
    void MoveFrontDoor(int door) {
        if (door < 0) {
            return;
        }
        Link()->CallAction(door == 1 ? BnrAction::CloseFrontDoor : BnrAction::OpenFrontDoor);
        const int32_t state = door == 1 ? BnrState::IsFrontDoorClosed : BnrState::IsFrontDoorOpen;
        ASSERT_TRUE(Eventually([&] { return Link()->ReadState(state); }));
    }

    // Null until the test body makes the part; resetting it in TearDown is harmless if making it
    // failed.
    std::unique_ptr<NLinkedPart> mPart;
};

// GoogleTest appends this to the test name in place of a row number, so one part can be picked
// with a filter, for example by "FrontDoor".
std::string CaseName(const testing::TestParamInfo<PartCase>& info) {
    return info.param.name;
}

// Parts that only watch the PLC, each with its own plcsim.
class WatchingPartsAtPlcSim : public testsupport::MachineAtPlcSim {
protected:
    // A fixture member outlives the parts, which are locals of the test bodies, so a part never
    // holds an observer that is already gone.
    testsupport::Recorder mRecorder;
};

}  // namespace

TEST_P(PartAtPlcSim, StartsMakesItsStepAndTimesOutWhenThePlcFails) {
    const PartCase& c = GetParam();
    // The door moves before the part is made, so the part starts with the door where its steps
    // need it.
    MoveFrontDoor(c.door);
    ASSERT_NO_THROW(mPart = c.make(Link())) << c.name << " starts on the real PLC";
    ASSERT_TRUE(mPart->IsReady()) << c.name;
    c.step(*mPart);
    EXPECT_TRUE(c.reached(*mPart)) << c.name << ": the main step reaches its state";
    EXPECT_TRUE(mPart->IsReady());

    // The fault is set only now, so the main step ran on a healthy PLC and a failure from here on
    // belongs to the timed step.
    Control(c.fault);
    EXPECT_EQ(ThrownNumber([&] { c.timedStep(*mPart); }), c.timeOut)
        << c.name << ": a motion that never arrives ends in the part's time-out number";
    EXPECT_EQ(mPart->GetErrorCode(), c.timeOut) << c.name << ": the failure is kept";
    // The fault is withdrawn before TearDown destroys the part.
    Control("<Clear/>");
}

INSTANTIATE_TEST_SUITE_P(EachPart, PartAtPlcSim, testing::ValuesIn(kParts), CaseName);

TEST_F(WatchingPartsAtPlcSim, MachineHealthRefusesToStartOnAnEStopAndHearsItsRelease) {
    Control("<Fault kind=\"estop\" on=\"1\"/>");
    // The server reads the PLC's state in its own period.
    ASSERT_TRUE(Eventually([&] { return Link()->ReadState(BnrState::IsHandEstopPressed); }));
    NMachineHealth health(Link());
    // Attached before Start, so that the recorder is in place for changes around the failed start
    // as well.
    health.Attach(&mRecorder);
    EXPECT_EQ(ThrownNumber([&] { health.Start(); }), NMachineHealth::kEStopPressed);
    EXPECT_EQ(health.GetErrorCode(), NMachineHealth::kEStopPressed);
    // Counted after the failed start, so that only notifications from here on can satisfy the wait
    // below.
    const size_t before = mRecorder.Count();
    Control("<Fault kind=\"estop\" on=\"0\"/>");
    // Although Start threw, the part still follows the PLC's state.
    EXPECT_TRUE(Eventually([&] { return !health.IsHandEStopPressed(); }));
    // The state is stored before the observers are told.
    EXPECT_TRUE(Eventually([&] { return mRecorder.Count() > before; }))
        << "the release is told to the observers";
    // With the stop released, Reset alone makes the part ready; Start is not called a second time.
    health.Reset();
    EXPECT_TRUE(health.IsReady());
    health.Detach(&mRecorder);
}

TEST_F(WatchingPartsAtPlcSim, TheStartButtonTellsEachPressAndTheTowerLightsReachThePlc) {
    NStartButton button(Link());
    button.Start();
    button.Attach(&mRecorder);
    Control("<Button name=\"start\" pressed=\"1\"/>");
    // The press must be seen before the release is sent; otherwise a short press could fall
    // between two reads of the state and go unnoticed.
    EXPECT_TRUE(Eventually([&] { return button.IsPressed(); }));
    Control("<Button name=\"start\" pressed=\"0\"/>");
    EXPECT_TRUE(Eventually([&] { return !button.IsPressed(); }));
    // The state is stored before the observers are told.
    EXPECT_TRUE(Eventually([&] { return mRecorder.Count() >= 2u; }))
        << "press and release each notify";
    button.Detach(&mRecorder);

    NTowerLights lights(Link());
    lights.Start();
    // Lights requests may already have gone out before this point, so the test looks for an
    // increase and not for a fixed number.
    const size_t before = RequestCount(NTowerLights::kLightsRequest);
    lights.LightOn(NTowerLights::GREEN, true);
    EXPECT_TRUE(Eventually([&] { return RequestCount(NTowerLights::kLightsRequest) > before; }))
        << "the light code went to the PLC as its request";
}

TEST_F(WatchingPartsAtPlcSim, ARunningSpindleStopsEvenWithTheDoorFlagCleared) {
    // The spindle turns on only with the front door closed, so the test waits for that state
    // before building the part.
    Link()->CallAction(BnrAction::CloseFrontDoor);
    ASSERT_TRUE(Eventually([&] { return Link()->ReadState(BnrState::IsFrontDoorClosed); }));
    NSpindle spindle(Link(), 0, NSetupSystem::Instance());
    spindle.Start();
    spindle.TurnOn(10, true);
    ASSERT_TRUE(spindle.IsOn());
    // Only the spindle's own flag changes; the door in plcsim stays closed. The later refusal
    // therefore comes from the flag.
    spindle.SetDoorOpen();
    EXPECT_TRUE(spindle.CanTurnOff()) << "the door flag never keeps a spindle running";
    // 0 means that TurnOff threw nothing.
    EXPECT_EQ(ThrownNumber([&] { spindle.TurnOff(); }), 0);
    // The spindle has to be at rest before the refusal is tried, because a running one is reported
    // as already on instead of being refused for the door.
    EXPECT_TRUE(spindle.WaitForOff());
    std::string text;
    EXPECT_EQ(ThrownNumber([&] { spindle.TurnOn(10, true); }, &text), NSpindle::kMotorDisabled);
    EXPECT_EQ(text, "Can't turn spindle on: Spindle motor disable");
    EXPECT_TRUE(spindle.IsOff()) << "a refused start sends nothing";
}

// The machine object: its construction from the hardware configuration (offline, without the
// server library), and its start, power, readiness test, lock and stop against plcsim through
// CorvanServer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "machine/model/MachineRig.h"
#include "src/machine/NAxis.h"
#include "src/machine/parts/NAutomationDoor.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"
#include "support/RacSimProcess.h"

// Exercises NMachine through two fixtures: one builds it over a library path that leads nowhere,
// the other over CorvanServer with a running plcsim. Hardware values have to be on disk before the
// machine is built, since it takes them in while being constructed. Tests then either call Start()
// and read the result on return, or hand the start to the machine's own thread and wait for its
// end. Faults and inputs go to plcsim as control requests, and their effect comes back through
// polled states, so checks on them are wrapped in Eventually(). Log lines and plcsim's request log
// add up over a test, which is why repeated steps are checked by count.
TARVO_SUITES_WITHOUT_SIMULATOR(MachineOffline);

using testsupport::ThrownNumber;

namespace {

// Neither fixture adds anything to the rig; the two names give two test suites. The tests of this
// one all build with BuildOffline() and start no plcsim, so they need no simulator to run.
class MachineOffline : public testsupport::MachineRig {};
class MachineAtPlc : public testsupport::MachineRig {};

// ---------------------------------------------------------------------------- offline

TEST_F(MachineOffline, BuildsThePlainLensClampOnlyForBAxisTypeZero) {
    // Type 0 gives the plain clamp, while 1, 3 and 100 all give the industrial one: the choice is
    // a test against zero, not a list of known types.
    const struct {
        const char* bAxisType;
        bool industrial;
    } cases[] = {{"0", false}, {"1", true}, {"3", true}, {"100", true}};
    for (const auto& c : cases) {
        // The file is written anew for each case and has to be there before the build, because a
        // machine already built would keep the clamp it was made with.
        WriteHardware({{"bAxisType", c.bAxisType}});
        BuildOffline();
        // The cast yields null for a clamp of another class, so the comparison tells which class
        // was really built.
        const bool industrial =
            dynamic_cast<NIndustrialLensClamp*>(mMachine->GetLensClamp()) != nullptr;
        EXPECT_EQ(industrial, c.industrial) << "bAxisType " << c.bAxisType;
        EXPECT_EQ(mMachine->GetBAxisType(), std::stoi(c.bAxisType));
        // Destroys this machine before the next turn. BuildOffline() makes the new machine before
        // it assigns the pointer, so without this two machines would exist for a moment.
        mMachine.reset();
    }
}

// SetUp() has removed the "setup" folder, so there is no file to read and each value checked here
// is the one the machine falls back to.
TEST_F(MachineOffline, WithoutTheServerLibraryIsBuiltOfflineWithItsDefaults) {
    BuildOffline();
    EXPECT_TRUE(mMachine->IsOffline());
    // Being built does not start the machine: the state stays PART_CREATED, and a missing library
    // is no error until a start is tried.
    EXPECT_EQ(mMachine->GetState(), NPart::PART_CREATED);
    EXPECT_FALSE(mMachine->IsAutomationInstalled());
    EXPECT_EQ(mMachine->GetLoaderType(), 99);
    EXPECT_EQ(mMachine->GetSerialNumber(), "0000");
    EXPECT_EQ(mMachine->GetSpindleType(), 0);
    EXPECT_DOUBLE_EQ(mMachine->GetProbeHeightOffset(), 5.0);
    EXPECT_FALSE(mMachine->IsFlatDiskCalibrationAllowed());
    EXPECT_TRUE(mMachine->GetCollisionDetection()->IsEnabled());
    EXPECT_EQ(dynamic_cast<NIndustrialLensClamp*>(mMachine->GetLensClamp()), nullptr);
}

// Covers values that are passed on as stored, such as the serial number, and answers worked out
// from them, such as the probe offset and the chuck radius.
TEST_F(MachineOffline, ReadsTheHardwareValuesAndTheirDerivedAnswers) {
    WriteHardware({{"useProbePadCalibration", "true"},
                   {"allowFlatDiskCalibration", "1"},
                   {"serialNumber", "E-1234"},
                   {"loaderType", "2"},
                   {"chuckType", "2"}});
    std::filesystem::create_directories("setup");
    // The stored 7.5 differs both from the default 5.0 and from the expected 0.0, so the check
    // below shows which of the three the machine took.
    std::ofstream("setup/calibration.xml")
        << "<?xml version=\"1.0\"?>\n<root><probe><probeHeightOffset valid=\"yes\" "
           "empty=\"no\">7.5</probeHeightOffset></probe></root>\n";
    BuildOffline();
    // The probe-pad calibration takes the offset as 0, whatever is stored.
    EXPECT_DOUBLE_EQ(mMachine->GetProbeHeightOffset(), 0.0);
    EXPECT_TRUE(mMachine->UseProbePadCalibration());
    // The coordinate system has to hold the same setting as the machine, or the two would work
    // with different probe offsets.
    EXPECT_TRUE(mMachine->GetCoordinateSystem()->IsProbePadCalibration());
    EXPECT_TRUE(mMachine->IsFlatDiskCalibrationAllowed());
    EXPECT_EQ(mMachine->GetSerialNumber(), "E-1234");
    EXPECT_EQ(mMachine->GetLoaderType(), 2);
    // Types 1 and 3 share 8.0, type 2 has 9.5 and type 6 has 7.0; 0, 4 and the unknown 100 fall
    // back to 9.0.
    const std::pair<int32_t, double> radii[] = {{1, 8.0}, {3, 8.0}, {2, 9.5},  {6, 7.0},
                                                {0, 9.0}, {4, 9.0}, {100, 9.0}};
    for (const auto& [type, radius] : radii) {
        // The radius follows the type at run time: one machine goes through all seven types
        // without being built again.
        mMachine->SetChuckType(type);
        EXPECT_DOUBLE_EQ(mMachine->GetChuckRadius(), radius) << "chuck type " << type;
    }
}

TEST_F(MachineOffline, SetsTheAxisLimits) {
    BuildOffline();
    const struct {
        char letter;
        double minimum;
        double maximum;
        double speed;
    } limits[] = {{'X', -2.0, 367.0, 250.0},
                  {'Y', -1.0, 200.0, 250.0},
                  {'Z', -3.0, 105.0, 250.0},
                  {'B', -130.0, 33.5, 100.0}};
    // Position and speed limits are set for these four axes, whereas the lower acceleration limit
    // and the upper deceleration limit are left unset.
    for (const auto& l : limits) {
        NAxis* axis = mMachine->GetAxis(l.letter);
        ASSERT_NE(axis, nullptr) << l.letter;
        EXPECT_DOUBLE_EQ(axis->GetPositionLimits().GetMinimum(), l.minimum) << l.letter;
        EXPECT_DOUBLE_EQ(axis->GetPositionLimits().GetMaximum(), l.maximum) << l.letter;
        EXPECT_DOUBLE_EQ(axis->GetSpeedLimits().GetMaximum(), l.speed) << l.letter;
        EXPECT_FALSE(axis->GetAccelerationLimits().IsMinimumSet());
        EXPECT_FALSE(axis->GetDecelerationLimits().IsMaximumSet());
    }
    // C has no position range at all but keeps a speed limit, so it is checked apart from the
    // table.
    NAxis* c = mMachine->GetAxis('C');
    EXPECT_FALSE(c->GetPositionLimits().IsMinimumSet());
    EXPECT_FALSE(c->GetPositionLimits().IsMaximumSet());
    EXPECT_DOUBLE_EQ(c->GetSpeedLimits().GetMaximum(), 250.0);
    // C takes any position; B refuses 34.0 before anything is sent.
    EXPECT_EQ(ThrownNumber([&] { c->MoveAbsolute(100000.0, 10.0, 0.0, 0.0); }), 0);
    // 34.0 lies half a unit above B's maximum of 33.5. The range check comes first, so the axis
    // exception appears even with no server to send the move to.
    EXPECT_EQ(ThrownNumber([&] { mMachine->GetAxis('B')->MoveAbsolute(34.0, 10.0, 0.0, 0.0); }),
              NAxisException::kPosition);
}

TEST_F(MachineOffline, StartWithoutTheLibraryFailsWith40000) {
    BuildOffline();
    // Start() does its work in the calling thread, so the state and the error code can be read as
    // soon as it returns.
    mMachine->Start();
    EXPECT_EQ(mMachine->GetState(), NPart::PART_ERROR);
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kNotConnected);
    // The link's separate verdicts on library, connection and PLC version stay true here. They do
    // not tell that the library is missing; IsOffline() and the error code do.
    EXPECT_TRUE(mMachine->GetLink()->IsDllVersionOk());
    EXPECT_TRUE(mMachine->GetLink()->IsConnectOk());
    EXPECT_TRUE(mMachine->GetLink()->IsPlcVersionOk());
    EXPECT_TRUE(Logged("DLL or PLC not READY"));
}

TEST_F(MachineOffline, ALockedMachineRefusesToStartAndToRunACycle) {
    BuildOffline();
    // A lock leaves the request itself possible: the refusal comes when the start is carried out,
    // and it shows as PART_ERROR with kLocked.
    mMachine->Lock();
    EXPECT_TRUE(mMachine->IsLocked());
    // The machine thread takes the request.
    mMachine->RequestStart();
    // RequestStart() hands the work to another thread, so the state has to be waited for, unlike
    // after a direct Start().
    ASSERT_TRUE(Eventually([this] { return mMachine->GetState() == NPart::PART_ERROR; }));
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kLocked);
    EXPECT_TRUE(Logged("Can't reset the machine: machine locked"));
    EXPECT_TRUE(Logged("Machine locked"));
    mMachine->Unlock();
    EXPECT_FALSE(mMachine->IsLocked());
    EXPECT_TRUE(Logged("Machine unlocked"));
}

TEST_F(MachineOffline, AStartRequestedAsTheLastStartEndsIsCarriedOut) {
    // A screen that asks for a start the moment the last one is reported ended: the request
    // comes in on the machine's own thread, after it took the last request and before that
    // start returned. It must run, not be cleared with the one before.
    BuildOffline();
    // With the machine locked, each start ends in PART_ERROR without a PLC, which gives the
    // observer a sure signal to react to.
    mMachine->Lock();
    class AskAgain : public NObserver {
    public:
        explicit AskAgain(NMachine& machine) : mMachine(machine) {}
        void Update(NObservable*, NHint hint) override {
            // exchange() returns the old value: the first PART_ERROR finds false and asks again,
            // the second finds true and does nothing. Without the flag each failed start would ask
            // for another one without end.
            if (hint == NPart::PART_ERROR && !mAsked.exchange(true)) {
                mMachine.RequestStart();
            }
        }

    private:
        NMachine& mMachine;
        // Atomic because Update() runs on whichever thread reports the state, here the machine's
        // own and not the test's.
        std::atomic<bool> mAsked{false};
    } askAgain(*mMachine);
    // Attached before the request, as the first start could otherwise fail before anyone listens
    // and the second request would not be made.
    mMachine->Attach(&askAgain);
    mMachine->RequestStart();
    // Two refusals in the log mean that both starts ran: the one asked for here and the one asked
    // for from within Update().
    EXPECT_TRUE(Eventually([this] {
        return CountLogged("Can't reset the machine: machine locked") == 2;
    })) << "the second request was lost";
    // The observer is a local object and is gone when the test body ends, while the machine lives
    // until TearDown(). It has to be detached here, or the machine would keep a pointer to a dead
    // object.
    mMachine->Detach(&askAgain);
}

// With both flags false the refusal is just a return value; with both true it is thrown with its
// number and text, and logged.
TEST_F(MachineOffline, ReadinessRefusalCarriesItsNumberAndText) {
    BuildOffline();
    EXPECT_FALSE(mMachine->IsReadyToStartACycle(false, false));
    // Checked before the throwing call, since that call writes this very line and the log is not
    // cleared in between.
    EXPECT_FALSE(Logged("IsReadyToStartACycle()"));
    std::string text;
    // An offline machine has homed no axis, so this check refuses the cycle. The thrown text is
    // meant for the operator and differs from the logged one.
    EXPECT_EQ(ThrownNumber([&] { mMachine->IsReadyToStartACycle(true, true); }, &text),
              NMachine::kNotHomed);
    EXPECT_EQ(text, "Can't start a cycle: Axis are not in home position.");
    EXPECT_TRUE(Logged("IsReadyToStartACycle(): Axes have not been homed"));
}

// ---------------------------------------------------------------------------- against plcsim

TEST_F(MachineAtPlc, StartResetsHomesAndLeavesTheMachineReadyForACycle) {
    // A type other than 0 also makes the rig start plcsim with its industrial clamp, so the
    // machine and the simulated PLC agree on the clamp.
    WriteHardware({{"bAxisType", "1"}});
    BuildAtPlc();
    ASSERT_TRUE(StartAndWait());
    // StartAndWait() succeeds for a start that ended in PART_ERROR too; it tells that the start
    // ended, not how. The state therefore needs its own check, here and in the tests below.
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    for (const char* line :
         {"START tower lights", "START front door", "Closing probe tips", "START hand controller",
          "START tool store", "START spindle", "START motion board", "FIND HOME Z axis",
          "FIND HOME Y axis", "FIND HOME X axis", "FIND HOME B axis", "FIND HOME C axis",
          "MOVE to home", "Machine READY to operate"}) {
        EXPECT_TRUE(Logged(line)) << line;
    }
    EXPECT_TRUE(mMachine->GetMotionBoard()->AreAllAxesHomed());
    // Homing of each axis, the drives, the PID confirmation of the five axes.
    EXPECT_GE(Requests(40), 5u);
    EXPECT_GE(Requests(22), 1u);
    EXPECT_GE(Requests(127), 5u);
    // The homing program is a file which the start writes to the NC folder, and it is still there
    // after it has run.
    EXPECT_TRUE(std::filesystem::exists("mnt/Reset.cnc"));
    // The clamp height has to be the same in three places: the coordinate system's arm offset, the
    // machine and the collision settings. If one went its own way, collisions would be judged for
    // a clamp at another height.
    EXPECT_DOUBLE_EQ(mMachine->GetIndustrialClampHeight(),
                     mMachine->GetCoordinateSystem()->GetArmHeightOffset());
    EXPECT_DOUBLE_EQ(mMachine->GetCollisionConfig().mClampHeight,
                     mMachine->GetIndustrialClampHeight());
    EXPECT_TRUE(mMachine->GetTowerLights()->IsOn(1));
    EXPECT_FALSE(mMachine->GetTowerLights()->IsOn(0));
    EXPECT_FALSE(mMachine->GetFrontDoor()->IsClosed());
    // The industrial clamp opened by the start reads open through the PLC's over-chuck sensor:
    // the machine is ready for a cycle.
    ASSERT_TRUE(
        testsupport::EventuallyWithin([&] { return mMachine->GetLensClamp()->IsOpen(); }, 5000));
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));

    // A second start finds every axis homed, homes nothing and still runs the homing program.
    const size_t homings = Requests(40);
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    for (const char* line :
         {"Z axis HOME position known", "Y axis HOME position known", "X axis HOME position known",
          "B axis HOME position known", "C axis HOME position known"}) {
        // Exactly one line per axis shows that the first start did not log it, having had to home,
        // and that the second one did.
        EXPECT_EQ(CountLogged(line), 1u) << line;
    }
    EXPECT_EQ(Requests(40), homings);
    // One homing program per start, so two in all, although the second start homed no axis.
    EXPECT_EQ(CountLogged("MOVE to home"), 2u);
}

TEST_F(MachineAtPlc, ReadinessTestNamesTheFirstCheckThatFails) {
    BuildAtPlc();
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    // The machine has to pass every check before anything is spoilt, or the first case could be
    // met by some other failure.
    ASSERT_TRUE(mMachine->IsReadyToStartACycle(false, false));
    // Gives the number of the refusal, or 0 when the machine is ready and nothing is thrown.
    const auto reason = [this] {
        return ThrownNumber([this] { mMachine->IsReadyToStartACycle(true, true); });
    };
    // Each case breaks one condition and puts it back. The front door counts as spoilt when
    // closed, because the start leaves it open and a cycle has to find it so.
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        int32_t number;
    } cases[] = {
        {"locked", [this] { mMachine->Lock(); }, [this] { mMachine->Unlock(); }, NMachine::kLocked},
        {"tool store open", [this] { mMachine->GetToolStore()->Open(true, false); },
         [this] { mMachine->GetToolStore()->Close(true, false); }, NMachine::kToolStoreOut},
        {"feed rate 9", [this] { Control("<Set var=\"BRInfo\" index=\"3\" value=\"9\"/>"); },
         [this] { Control("<Set var=\"BRInfo\" index=\"3\" value=\"10\"/>"); },
         NMachine::kFeedRateTooLow},
        {"front door closed", [this] { mMachine->GetFrontDoor()->Close(true, false); },
         [this] { mMachine->GetFrontDoor()->Open(true, false); }, NMachine::kFrontDoorClosed},
        {"probe lowered", [this] { mMachine->GetProbingSystem()->LowerProbe(true, false); },
         [this] { mMachine->GetProbingSystem()->RaiseProbe(true, false); },
         NMachine::kProbeNotRaised},
        {"water level low", [this] { Control("<Fault kind=\"water-low\"/>"); },
         [this] { Control("<Clear/>"); }, NMachine::kWaterLevelLow},
    };
    for (const auto& c : cases) {
        c.spoil();
        // The polled states reach the parts within a few polls.
        EXPECT_TRUE(Eventually([&] { return reason() == c.number; })) << c.name << ": " << reason();
        // The next case may begin once the machine is ready again: the test reports the first
        // failing check, so a condition left broken could hide the one that follows.
        c.mend();
        EXPECT_TRUE(Eventually([&] { return reason() == 0; })) << c.name << ": " << reason();
    }
    // A feed rate of 10 passes its check.
    EXPECT_GE(mMachine->GetHandController()->GetFeedRate(), 10);
    EXPECT_TRUE(Logged("IsReadyToStartACycle(): Front door closed"));
}

// The PLC's tool-length measurement of holder 1 (the server's command 9) as a cycle asks for it:
// done when the PLC ends it, not done when the PLC refuses it.
TEST_F(MachineAtPlc, ExecuteAndWaitAnswersWhetherThePlcEndedTheCommand) {
    BuildAtPlc();
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    constexpr int32_t kMeasureOneTool = 9;
    // Long enough that the answer comes from the PLC's end or refusal of the command and not from
    // the time running out.
    constexpr uint32_t kGenerousMs = 200000;
    EXPECT_TRUE(mMachine->ExecuteAndWait(kMeasureOneTool, 1, kGenerousMs));
    // A true answer alone could come without a measurement; a length above 0 shows that the result
    // has reached the machine.
    EXPECT_GT(mMachine->GetPlcToolLength(1), 0.0) << "the PLC measured the tool";
    ASSERT_EQ(Control("<Fault kind=\"refuse\" code=\"50\" count=\"100\"/>"), "<Ok/>");
    EXPECT_FALSE(mMachine->ExecuteAndWait(kMeasureOneTool, 1, kGenerousMs))
        << "a refused command is not done";
}

// The exchange of the spindle's tool as a cycle asks for it (the PLC's tool change): the spindle
// then holds the new tool. A holder the PLC finds empty, or a change the PLC refuses, is 6302 and
// keeps the tool the machine knows; the empty holder leaves the clamp's sensor without a tool.
TEST_F(MachineAtPlc, DeclareToolHasThePlcExchangeTheSpindlesTool) {
    BuildAtPlc();
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    // The calls go through the base interface, which is the way a cycle reaches the machine.
    NCycleMachine& cycleMachine = *mMachine;
    NSpindlePart* spindle = cycleMachine.GetSpindle();
    NListOfTools* tools = cycleMachine.GetToolStore()->GetTools();
    // Tool 9 goes to place 2 and tool 19 to place 5. Number and place differ on purpose: after the
    // first change the index must read 2, and a mix-up of the two would give 9.
    tools->GetTool(9)->mPosition.SetValue(2);
    tools->GetTool(19)->mPosition.SetValue(5);
    const auto declare = [&](int32_t position) {
        return ThrownNumber([&] { cycleMachine.DeclareTool(tools->GetToolAtPosition(position)); });
    };

    EXPECT_EQ(declare(2), 0);
    EXPECT_EQ(spindle->GetInstalledToolIndex(), 2);
    // The machine's own index is set when DeclareTool() returns, but the PLC's tool number and the
    // clamp's sensor are polled and may follow later.
    EXPECT_TRUE(Eventually([&] { return cycleMachine.GetPlcToolNumber() == 2; }));
    EXPECT_TRUE(Eventually([&] { return spindle->IsToolInstalled(); }));

    ASSERT_EQ(Control("<Tool holder=\"5\" present=\"0\"/>"), "<Ok/>");
    EXPECT_EQ(declare(5), 6302) << "an empty holder";
    // The known index and the sensor now disagree: the index still says 2 while the spindle is in
    // fact empty. Code that needs to know whether a tool is there has to ask the sensor.
    EXPECT_EQ(spindle->GetInstalledToolIndex(), 2);
    EXPECT_TRUE(Eventually([&] { return !spindle->IsToolInstalled(); }))
        << "the clamp's sensor finds no tool";

    // Holder 5 is filled again first, so that the refusal is the one reason left for the second
    // 6302.
    ASSERT_EQ(Control("<Tool holder=\"5\" present=\"1\"/>"), "<Ok/>");
    ASSERT_EQ(Control("<Fault kind=\"refuse\" code=\"55\" count=\"100\"/>"), "<Ok/>");
    EXPECT_EQ(declare(5), 6302) << "a refused change";
    EXPECT_EQ(spindle->GetInstalledToolIndex(), 2);
}

// The machine's states an edging cycle asks for through the cycle's interface, as plcsim reports
// them: the water level (its fault "water-low") and the tray loader's door.
TEST_F(MachineAtPlc, TheCycleInterfaceAnswersTheWaterLevelAndTheLoadersDoorAsThePlcReportsThem) {
    WriteHardware({{"automationInstalled", "true"}, {"loaderType", "0"}},
                  {{"barcodeDevice", "/dev/null-scanner"}});
    BuildAtPlc();
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    ASSERT_NE(mMachine->GetAutomationSystem(), nullptr);
    const NCycleMachine& cycleMachine = *mMachine;
    // The good level is seen first, so that the later change can be put down to the fault and not
    // to a state that had not arrived yet.
    EXPECT_TRUE(Eventually([&] { return cycleMachine.IsWaterLevelOK(); }));
    EXPECT_FALSE(cycleMachine.IsAutomationDoorOpen());
    ASSERT_EQ(Control("<Fault kind=\"water-low\"/>").find("Error"), std::string::npos);
    EXPECT_TRUE(Eventually([&] { return !cycleMachine.IsWaterLevelOK(); }));
    mMachine->GetAutomationSystem()->GetDoor().Open(false);
    EXPECT_TRUE(Eventually([&] { return cycleMachine.IsAutomationDoorOpen(); }));
}

// The NC folder's disk full as the homing program is written (its file on /dev/full, which
// takes no byte): the program is not run, the start ends in "Low Disk Space", and once the
// space is back the next start homes.
TEST_F(MachineAtPlc, AHomingProgramNotWrittenWholeIsNotRunAndTheStartEndsInLowDiskSpace) {
    BuildAtPlc();
    std::filesystem::create_directories("mnt");
    // A link cannot be created over an existing name, so a file left there has to go first.
    std::filesystem::remove("mnt/Reset.cnc");
    std::filesystem::create_symlink("/dev/full", "mnt/Reset.cnc");
    // The start does end, so this succeeds; that it ended in an error is checked next. /dev/full
    // can be opened and fails when data is written out, so a program that is opened without
    // trouble may still be incomplete.
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(mMachine->GetState(), NPart::PART_ERROR);
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kNcFolderFull);
    EXPECT_TRUE(Logged("disk of the NC folder")) << SysLog();
    EXPECT_FALSE(Logged("GCode file Reset successfully executed"));
    EXPECT_FALSE(Logged("Machine READY to operate"));
    // Removes the link and not the device behind it, after which the next start can write an
    // ordinary file under that name.
    std::filesystem::remove("mnt/Reset.cnc");
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
}

TEST_F(MachineAtPlc, EmergencyStopPowersThePartsOffAndItsReleasePowersThemOn) {
    BuildAtPlc();
    // Power does not depend on a start: the machine is powered as soon as it has been built over a
    // healthy PLC.
    ASSERT_TRUE(mMachine->IsPowered());
    Control("<Set var=\"BRInfo\" index=\"53\" value=\"1\"/>");
    ASSERT_TRUE(Eventually([this] { return !mMachine->IsPowered(); }));
    EXPECT_TRUE(Logged("EStop has been pressed: Machine UNPOWERED"));
    // The casts bring the four part classes to their common base, as a braced list in a loop needs
    // one element type.
    for (NPart* part :
         {static_cast<NPart*>(mMachine->GetFrontDoor()),
          static_cast<NPart*>(mMachine->GetSpindle()), static_cast<NPart*>(mMachine->GetVacuum()),
          static_cast<NPart*>(mMachine->GetToolStore())}) {
        EXPECT_FALSE(part->IsPowered());
    }
    Control("<Set var=\"BRInfo\" index=\"53\" value=\"0\"/>");
    ASSERT_TRUE(Eventually([this] { return mMachine->IsPowered(); }));
    EXPECT_TRUE(Logged("Machine POWERED"));
    EXPECT_TRUE(mMachine->GetFrontDoor()->IsPowered());
    EXPECT_TRUE(mMachine->GetSpindle()->IsPowered());
    // Low air pressure likewise.
    Control("<Fault kind=\"air-low\"/>");
    ASSERT_TRUE(Eventually([this] { return !mMachine->IsPowered(); }));
    EXPECT_TRUE(Logged("Air pressure is low: Machine UNPOWERED"));
    Control("<Clear/>");
    ASSERT_TRUE(Eventually([this] { return mMachine->IsPowered(); }));
    // One line for the released emergency stop and one for the restored air pressure. The power
    // the machine had from the beginning added no such line.
    EXPECT_EQ(CountLogged("Machine POWERED"), 2u);

    // Disabling is separate from power: the machine is powered here, and the call still reaches
    // its parts.
    mMachine->Disable();
    EXPECT_FALSE(mMachine->GetProbingSystem()->IsEnabled());
    EXPECT_FALSE(mMachine->GetLensClamp()->IsEnabled());
    mMachine->Enable();
    EXPECT_TRUE(mMachine->GetProbingSystem()->IsEnabled());
}

TEST_F(MachineAtPlc, ARunningSpindleLocksTheFrontDoorAndStopEndsStopped) {
    BuildAtPlc();
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    NFrontDoor* door = mMachine->GetFrontDoor();
    NSpindle* spindle = mMachine->GetSpindle();
    // The start leaves the door open, so it is closed, and the spindle has to know it, before the
    // spindle is turned on.
    door->Close(true, false);
    ASSERT_TRUE(Eventually([&] { return spindle->IsDoorClosed(); }));
    spindle->TurnOn(10, true);
    // The lock shows as the door being disabled while the spindle runs; it is enabled again once
    // the spindle has been turned off.
    ASSERT_TRUE(Eventually([&] { return !door->IsEnabled(); }));
    spindle->TurnOff();
    ASSERT_TRUE(Eventually([&] { return door->IsEnabled(); }));
    door->Open(true, false);
    EXPECT_TRUE(Eventually([&] { return !spindle->IsDoorClosed(); }));

    mMachine->Stop();
    // Stop() takes the parts along and has finished with them on return, so their states are read
    // without waiting.
    EXPECT_EQ(mMachine->GetState(), NPart::PART_STOPPED);
    EXPECT_EQ(door->GetState(), NPart::PART_STOPPED);
    EXPECT_EQ(mMachine->GetSpindle()->GetState(), NPart::PART_STOPPED);
    EXPECT_TRUE(mMachine->GetProbingSystem()->IsProbeRaised());
}

// ---------------------------------------------------------------------------- start failures

// One way the start fails: what plcsim is told before the start, the number the machine ends
// with, and a line the start logs on its way there.
struct StartFailure {
    // Also becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::vector<std::string> control;
    // Done on the machine before the start (after plcsim's requests).
    void (*prepare)(NMachine& machine);
    int32_t number;
    const char* logged;
    // The start opens the front door for the operator before it fails.
    bool doorOpened;
};

// Fills the place of a preparation where none is needed, so the test can call the pointer without
// checking it for null.
void Nothing(NMachine&) {}
// Goes straight to the link, past the probing system, and returns once the PLC reports the probe
// down. A timeout is recorded as a failure but does not end the test.
void LowerProbe(NMachine& machine) {
    machine.GetLink()->CallAction(BnrAction::LowerProbe);
    EXPECT_TRUE(testsupport::EventuallyWithin(
        [&] { return machine.GetLink()->ReadState(BnrState::IsProbeLowered); }, 120000))
        << "the probe is down before the start";
}
// With X homed the start knows where the probe stands relative to the spindle and tries to recover
// it, so the same stuck probe ends with another number than it does before X is homed.
void LowerProbeWithXHomed(NMachine& machine) {
    LowerProbe(machine);
    machine.GetMotionBoard()->Initialize();
    machine.GetAxis('X')->Home();
}

class MachineStartFails : public testsupport::MachineRig,
                          public testing::WithParamInterface<StartFailure> {};

TEST_P(MachineStartFails, EndsInErrorWithTheNumberOfTheFailingStep) {
    BuildAtPlc();
    // Runs before the requests to plcsim, and the order matters: the probe has to travel down
    // first and be stuck afterwards, or it could not reach the position the case is about.
    GetParam().prepare(*mMachine);
    for (const std::string& request : GetParam().control) {
        ASSERT_EQ(Control(request).find("Error"), std::string::npos) << request;
    }
    mMachine->Start();
    EXPECT_EQ(mMachine->GetState(), NPart::PART_ERROR);
    EXPECT_EQ(mMachine->GetErrorCode(), GetParam().number);
    EXPECT_TRUE(Logged(GetParam().logged)) << GetParam().logged;
    EXPECT_FALSE(Logged("Machine READY to operate"));
    if (GetParam().doorOpened) {
        // The door moves on after Start() has returned, so its opening is waited for. In the other
        // cases it has to have stayed closed.
        EXPECT_TRUE(Eventually([this] { return !mMachine->GetFrontDoor()->IsClosed(); }));
    } else {
        EXPECT_TRUE(mMachine->GetFrontDoor()->IsClosed());
    }
}

// The tool sensor and both probe cases need a hand inside the machine, hence the open door;
// refused drives and an aborted homing program leave it closed. The last argument names each test
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Steps, MachineStartFails,
    testing::Values(StartFailure{"ToolSensorPressed",
                                 {"<Fault kind=\"stuck\" part=\"tool-sensor\"/>"},
                                 Nothing,
                                 NMachine::kToolSensorPressed,
                                 "START tool store",
                                 true},
                    StartFailure{"DrivesRefused",
                                 {"<Fault kind=\"refuse\" code=\"22\" count=\"100\"/>"},
                                 Nothing,
                                 NMachine::kDrivesNotOn,
                                 "Unable to turn drives ON",
                                 false},
                    StartFailure{"HomingProgramAborted",
                                 {"<Fault kind=\"cnc-abort\" at-block=\"2\"/>"},
                                 Nothing,
                                 NMachine::kHomingFailed,
                                 "GCode HOMING execution didn't succeed",
                                 false},
                    StartFailure{"ProbeStuckDownBeforeXIsHomed",
                                 {"<Fault kind=\"stuck\" part=\"unit\"/>"},
                                 LowerProbe,
                                 NProbingSystem::kSomethingBetweenTips,
                                 "A lens is between probe tips. Please removed it and try again.",
                                 true},
                    StartFailure{"ProbeStuckDownLeftOfTheSpindle",
                                 {"<Fault kind=\"stuck\" part=\"unit\"/>"},
                                 LowerProbeWithXHomed,
                                 NProbingSystem::kRaiseTimedOut,
                                 "Probe is lowered on left side of spindle. Try to recover",
                                 true}),
    [](const testing::TestParamInfo<StartFailure>& p) { return p.param.name; });

TEST_F(MachineAtPlc, AnAutomationCellGetsItsLinkAndIsResetAtTheStart) {
    testsupport::RacSimOptions options = testsupport::RacSimAt(kScale);
    options.mainState = "READY";
    // The cell has to run before the hardware is written, because its port is known from then on
    // and goes into the machine's settings.
    testsupport::RacSimProcess cell(options);
    ASSERT_TRUE(cell.IsRunning()) << cell.Failure();
    // Type 2 without "automationInstalled" gives the machine a link to the cell but no automation
    // system; the two are decided separately.
    WriteHardware({{"loaderType", "2"}},
                  {{"controllerAddress", "127.0.0.1"}, {"controllerPort", cell.PortText()}});
    BuildAtPlc();
    NRacIo* rac = mMachine->GetRacIo();
    ASSERT_NE(rac, nullptr);
    EXPECT_EQ(mMachine->GetCellLink(), rac) << "the cycles reach the cell through the same link";
    EXPECT_EQ(mMachine->GetAutomationSystem(), nullptr) << "automation is not installed";
    ASSERT_TRUE(
        Eventually([&] { return rac->IsConnected() && rac->GetMainCycleState() == "READY"; }));

    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(mMachine->GetState(), NPart::PART_READY) << mMachine->GetErrorCode();
    // Read back from the cell and not from the machine, so it shows that the command arrived
    // there.
    EXPECT_EQ(cell.Get("path=\"/cycle/Main/command/commandId\""), "9998");
    EXPECT_FALSE(Logged("did not answer its reset"));
    // The simulated cell is a local object and ends with the test body, before TearDown(). The
    // machine is destroyed first, so that its link does not outlive the cell.
    mMachine.reset();
}

TEST_F(MachineOffline, AnInstalledLoaderIsBuiltAndPoweredWithTheMachine) {
    WriteHardware({{"automationInstalled", "true"}, {"loaderType", "1"}},
                  {{"barcodeDevice", "/dev/null-scanner"}});
    BuildOffline();
    NAutomationSystem* loader = mMachine->GetAutomationSystem();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetLoaderType(), 1);
    EXPECT_EQ(mMachine->GetRacIo(), nullptr) << "only a cell (type 2) has the link";
    EXPECT_EQ(mMachine->GetCellLink(), nullptr);
    // Power is passed on to the loader together with the other parts, even when the machine is
    // offline.
    mMachine->PowerOff();
    EXPECT_FALSE(loader->IsPowered());
    mMachine->PowerOn();
    EXPECT_TRUE(loader->IsPowered());
    EXPECT_FALSE(mMachine->GetCollisionConfig().mArmIn);
}

TEST_F(MachineOffline, WithoutALoaderThereIsNeitherLoaderNorCellLink) {
    BuildOffline();
    EXPECT_EQ(mMachine->GetAutomationSystem(), nullptr);
    EXPECT_EQ(mMachine->GetRacIo(), nullptr);
    EXPECT_EQ(mMachine->GetCellLink(), nullptr);
    EXPECT_FALSE(mMachine->GetCollisionConfig().mArmIn);
}

TEST_F(MachineAtPlc, AStartOverAPlcProgramTooOldIsRefusedAtConstruction) {
    // The rig sends these requests once plcsim runs and before the machine is built, so the old
    // version is in place at the first connection.
    mBeforeBuild = {"<Fault kind=\"version\" value=\"0.27.44.31\"/>"};
    EXPECT_EQ(ThrownNumber([this] { BuildAtPlc(); }), BnrInterface::kPlcTooOld);
    // The constructor throws, so the rig's pointer is not assigned and there is no half-built
    // machine to clean up.
    EXPECT_EQ(mMachine, nullptr);
}

// The machine rebuilt in one run: a machine built after the first was destroyed connects through
// the server again, to the plcsim the settings name now (another one, on other ports), and sets
// that PLC up.
TEST_F(MachineAtPlc, AMachineBuiltAfterTheFirstWasDestroyedConnectsToTheCurrentPlc) {
    // An ASSERT inside the helper leaves just the helper; this form ends the test as well when
    // building fails.
    ASSERT_NO_FATAL_FAILURE(BuildAtPlc());
    // Kept now, as the process that knows it is destroyed before the comparison.
    const uint16_t firstPort = mPlc->PviPort();
    mMachine.reset();
    mPlc.reset();
    ASSERT_NO_FATAL_FAILURE(BuildAtPlc());
    EXPECT_NE(mPlc->PviPort(), firstPort);
    // plcsim logs the connection's request 122 once its task has taken it.
    EXPECT_TRUE(Eventually([this] { return Requests(122) >= 1u; }));
    // The second plcsim starts with an empty request log, so the one entry belongs to the second
    // machine alone.
    EXPECT_EQ(Requests(122), 1u);
    EXPECT_FALSE(Logged("Unable to connect with PLC")) << SysLog();
}

// ---------------------------------------------------------------------------- spindle in store

// The spindle parked in the tool store: X homed and moved beyond 120, Y at 0, the store open.
class ParkedInToolStore : public testsupport::MachineRig {
protected:
    // The order counts: the motion board is initialised before homing, X is homed before its
    // absolute move, and the store opens once the spindle stands at its place.
    void Park() {
        BuildAtPlc();
        mMachine->SetMessageService(&mMessages);
        BnrInterface* link = mMachine->GetLink();
        ASSERT_TRUE(mMachine->GetMotionBoard()->Initialize());
        for (const char letter : {'X', 'Y'}) {
            mMachine->GetAxis(letter)->Home();
        }
        link->AbsoluteMove(0, 200.0, 100.0, 2.0);
        // Axis 0 is X. The move is taken as done just short of its target of 200, well beyond the
        // limit of 120, so a small remaining difference does not matter.
        ASSERT_TRUE(Eventually([link] { return link->GetAxisPosition(0) > 199.0; }));
        link->CallAction(BnrAction::OpenToolStore);
        ASSERT_TRUE(Eventually([this] { return mMachine->GetToolStore()->IsOpen(); }));
    }
    // The machine holds a pointer to this object, which is destroyed before the rig's own members.
    // That works because TearDown() has destroyed the machine by then.
    NScriptedMessageService mMessages;
};

class MachineToolStoreLoopTest : public ParkedInToolStore {};

TEST_F(MachineToolStoreLoopTest, AsksTheOperatorBetweenTriesAndGoesOnOnceTheSpindleIsOut) {
    Park();
    // Keeps the box open until ReleaseOne(), which gives the test time to look at the machine
    // while the question is pending.
    mMessages.SetHold(true);
    // Requested and not called directly: Start() would block this thread at the open box, and the
    // test could not move the spindle or answer.
    mMachine->RequestStart();
    ASSERT_TRUE(mMessages.WaitForShown(1, 60000));
    // The error is already set while the operator is being asked; it does not mean that the start
    // has ended.
    EXPECT_EQ(mMachine->GetState(), NPart::PART_ERROR);
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kSpindleInToolStore);
    EXPECT_EQ(mMessages.GetShown()[0].caption, "Tool store.");
    EXPECT_TRUE(Logged("In Toolstore while trying to reset"));
    // While the box is open nothing retries.
    NUtils::NClock::Sleep(2000);
    EXPECT_EQ(CountLogged("In Toolstore while trying to reset"), 1u);
    // The operator pulls the spindle out and answers OK.
    BnrInterface* link = mMachine->GetLink();
    // 50 is below 120, so the next try finds the spindle outside the store.
    link->AbsoluteMove(0, 50.0, 100.0, 2.0);
    ASSERT_TRUE(Eventually([link] { return link->GetAxisPosition(0) < 51.0; }));
    // The answer is queued before the box is released, so that it is there when the box closes.
    mMessages.QueueAnswer(NMessageBox::kAnswerOk);
    mMessages.ReleaseOne();
    ASSERT_TRUE(Eventually([this] { return mMachine->GetState() == NPart::PART_READY; }))
        << "error " << mMachine->GetErrorCode();
    // One box in all: the second try succeeded and had nothing to ask.
    EXPECT_EQ(mMessages.GetShown().size(), 1u);
}

TEST_F(MachineToolStoreLoopTest, CancelEndsTheStartWithTheDoorOpen) {
    Park();
    // The answers are ready beforehand and nothing is held, so Start() can be called directly. OK
    // leads to a second try, Cancel ends the start: two boxes, two tries.
    mMessages.QueueAnswer(NMessageBox::kAnswerOk);
    mMessages.QueueAnswer(NMessageBox::kAnswerCancel);
    mMachine->Start();
    EXPECT_EQ(mMachine->GetState(), NPart::PART_ERROR);
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kSpindleInToolStore);
    EXPECT_EQ(mMessages.GetShown().size(), 2u);
    EXPECT_EQ(CountLogged("In Toolstore while trying to reset"), 2u);
    EXPECT_TRUE(Eventually([this] { return !mMachine->GetFrontDoor()->IsClosed(); }));
}

TEST_F(MachineToolStoreLoopTest, GivesUpAfterItsTriesAndWithoutAnOperator) {
    Park();
    // OK every time, but the spindle stays in the store.
    mMachine->Start();
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kSpindleInToolStore);
    // The operator is asked between tries and not after the last one, so there is one box fewer
    // than tries; three tries would show two boxes.
    EXPECT_EQ(mMessages.GetShown().size(), static_cast<size_t>(NMachine::kToolStoreTries - 1));
    // Without a message service there is nobody to ask: one try.
    mMachine->SetMessageService(nullptr);
    // The earlier tries are in the same log, so the single try is measured as one line more than
    // before.
    const size_t before = CountLogged("In Toolstore while trying to reset");
    mMachine->Start();
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kSpindleInToolStore);
    EXPECT_EQ(CountLogged("In Toolstore while trying to reset"), before + 1);
}

}  // namespace

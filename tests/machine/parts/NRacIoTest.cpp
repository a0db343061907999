// The automation I/O link against the simulated cell controller (racsim, through librac loaded by
// absolute path) and the stand-in machine: connection and the published inputs, the controller's
// loader commands and their write-backs (a table), range checks, the edger's and job-data
// commands, the cell's reset, the bounded connection, and the link's end while its thread is
// still closing the library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AutomationRig.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NRacIo.h"
#include "support/RacSimProcess.h"

using fakeserver::FakeMachine;

class RacIoTest : public testsupport::AutomationRig {
protected:
    // Program milliseconds that leave librac (which retries every real second) time to connect.
    static constexpr uint32_t kConnectMs = 200000;

    void SetUp() override {
        AutomationRig::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test waits for a
        // controller that never started.
        ASSERT_TRUE(mCell.IsRunning()) << mCell.Failure();
    }
    // The port is read from the running simulator, so tests that stop it must take their settings
    // first.
    NRacIoSettings Settings() const {
        NRacIoSettings settings;
        settings.controllerAddress = "127.0.0.1";
        settings.port = mCell.PortText();
        settings.libraryPath = TARVO_LIBRAC_PATH;
        settings.connectTimeOutMs = kConnectMs;
        return settings;
    }
    // The scanner path points into the test's own empty temp folder, so no real device is opened.
    std::unique_ptr<NAutomationSystem> Loader() {
        return std::make_unique<NAutomationSystem>(&mLink, NAutomationSystem::kCellLoader,
                                                   mDir.Path() + "/no-scanner");
    }
    // The link gets plain pointers to the machine link and the loader. Tests therefore declare the
    // loader first, so that it is destroyed after the link that uses it.
    std::unique_ptr<NRacIo> Connect(BnrInterface* link, NAutomationSystem* loader,
                                    NRacIoSettings settings) {
        auto rac = std::make_unique<NRacIo>(link, loader, std::move(settings));
        // A fatal assertion cannot be used in a function that returns a value, so a failed
        // connection is recorded and the unconnected link is still returned.
        EXPECT_TRUE(Eventually([&] { return rac->IsConnected(); }, kConnectMs));
        return rac;
    }
    // A path that was never declared reads as an empty string, which the offline test relies on.
    std::string CellValue(const std::string& path) { return mCell.Get("path=\"" + path + "\""); }
    // Waits until the controller holds the value.
    bool CellHas(const std::string& path, const std::string& value) {
        return Eventually([&] { return CellValue(path) == value; });
    }
    // The "<Ok/>" answer shows that the controller took the value, not that the link has seen it,
    // so callers still have to wait for the result.
    void CellSets(const std::string& path, const char* type, const std::string& value) {
        EXPECT_EQ(mCell.Control("<Set path=\"" + path + "\" type=\"" + type + "\" value=\"" +
                                value + "\"/>"),
                  "<Ok/>");
    }

    // As a fixture member the simulator outlives the links, which the tests hold as locals.
    testsupport::RacSimProcess mCell{testsupport::RacSimAt(kLoaderSpeed)};
    testsupport::TempDir mDir;
};

TEST_F(RacIoTest, ConnectsAndPublishesTheEdgersInputs) {
    // The states are set before the link exists, so its first round of publishing already carries
    // them.
    mMachine.SetState(FakeMachine::StopperKey("IsTraySensed", 1), 1);
    mMachine.SetState("GetTraysSensedAtStopper2", 3);
    // The machine counts its vacuums from 1 and the cell from 0, so this state is expected below
    // as GripperVacuum1Sensed.
    mMachine.SetState("IsVacuum2Sensed", 1);
    mMachine.SetState("GetLensAtChuck", 1);
    auto loader = Loader();
    auto rac = Connect(&mLink, loader.get(), Settings());
    EXPECT_TRUE(CellHas("/io/Machine", "1"));
    EXPECT_TRUE(CellHas("/cycle/Edger/status/StopRequested", "0"));
    EXPECT_TRUE(CellHas("/cycle/JobData/status/Do", "0"));
    EXPECT_TRUE(CellHas("/cycle/JobData/status/LeftSpherePower", "0"));
    EXPECT_TRUE(CellHas("/io/Stoppers/Stopper1Sensed", "1"));
    // The sensor and the tray counter of a stopper are separate inputs: stopper 2 senses nothing
    // here although its counter stands at 3.
    EXPECT_TRUE(CellHas("/io/Stoppers/Stopper2Sensed", "0"));
    EXPECT_TRUE(CellHas("/io/Stoppers/TraysSensedStopper2", "3"));
    EXPECT_TRUE(CellHas("/io/RobotArm/GripperVacuum1Sensed", "1"));
    EXPECT_TRUE(CellHas("/io/Edger/IsChuckVacuumSensed", "1"));
    mMachine.SetState("GetTraysSensedAtStopper2", 4);
    EXPECT_TRUE(CellHas("/io/Stoppers/TraysSensedStopper2", "4")) << "published again and again";
}

namespace {
// An absent text is "" and never null, because the loop looks at the first character of writeBack.
struct CommandCase {
    const char* path;
    const char* type;
    const char* value;
    // the machine's call it causes ("" none)
    const char* call;
    // the value the link writes back ("" none)
    const char* writeBack;
};
}  // namespace

TEST_F(RacIoTest, CarriesTheControllersLoaderCommands) {
    auto loader = Loader();
    auto rac = Connect(&mLink, loader.get(), Settings());
    // The rows pin down mappings that are easy to break: the motor brake is inverted (1 sends 0,
    // and 0 sends 1), GripperVacuum0 and GripperAir1 become the machine's number 1 and 2, and the
    // inlet stopper is its stopper 4.
    const CommandCase cases[] = {
        {"/io/Conveyor/BeltDirection", "int", "-1", "BeltReverse", "0"},
        {"/io/Conveyor/BeltDirection", "int", "1", "BeltForward", "0"},
        {"/io/Conveyor/StopBelt", "bool", "1", "BeltStop", "0"},
        {"/io/LensAxis/SetLISMotorBrake", "bool", "1", "SendPLCRequest 132 0", ""},
        {"/io/LensAxis/SetLISMotorBrake", "bool", "0", "SendPLCRequest 132 1", ""},
        {"/io/RobotArm/LockThreeCupGripper", "bool", "1", "SendPLCRequest 128 1", ""},
        {"/io/LensAxis/LockRotaryGripper", "bool", "1", "LockTray", ""},
        {"/io/LensAxis/LockRotaryGripper", "bool", "0", "UnlockTray", ""},
        {"/io/RobotArm/GripperVacuum0", "bool", "1", "Vacuum1On", ""},
        {"/io/RobotArm/GripperAir1", "bool", "1", "Air2On", ""},
        {"/io/Stoppers/Stopper2Raised", "bool", "0", "ConveyorUnlock 2", ""},
        {"/io/Stoppers/InletStopperRaised", "bool", "1", "ConveyorLock 4", ""},
        {"/io/Conveyor/ResetTraysSensedCounters", "bool", "1", "ResetTraysSensedCounters", "0"},
        {"/io/Barcode/TriggerBarCodeReader", "bool", "1", "TriggerBarcode", "0"},
    };
    for (const CommandCase& c : cases) {
        // Without this a call left by an earlier row could satisfy the check of a later one.
        mMachine.ClearCalls();
        CellSets(c.path, c.type, c.value);
        EXPECT_TRUE(Eventually([&] { return mMachine.Called(c.call); }))
            << c.path << " := " << c.value << " reaches the machine as " << c.call;
        // One-shot commands are set back to 0, so the controller can see that they were taken and
        // give the same one again. Locks, vacuums and stoppers are lasting states and have no
        // write-back to check.
        if (*c.writeBack != '\0') {
            EXPECT_TRUE(CellHas(c.path, c.writeBack)) << c.path << " is written back";
        }
    }
}

TEST_F(RacIoTest, IgnoresRequestsThatAskNothingAndRefusesValuesOutOfRange) {
    auto loader = Loader();
    auto rac = Connect(&mLink, loader.get(), Settings());
    mMachine.ClearCalls();
    CellSets("/io/Conveyor/StopBelt", "bool", "0");
    CellSets("/io/Conveyor/BeltDirection", "int", "7");
    // A refused direction is still written back to 0, so the controller is not left waiting for an
    // answer.
    EXPECT_TRUE(CellHas("/io/Conveyor/BeltDirection", "0")) << "an unknown direction is answered";
    CellSets("/io/Stoppers/MaxTraysPassedStopper1", "int", "50");
    CellSets("/io/Stoppers/MaxTraysPassedStopper2", "int", "-3");
    // The valid limit is sent last and waited for, which gives the link time to deal with the two
    // refused ones before their stoppers are checked. The paths count stoppers from 1 and
    // GetStopper from 0, so Stopper3 is index 2.
    CellSets("/io/Stoppers/MaxTraysPassedStopper3", "int", "2");
    EXPECT_TRUE(Eventually([&] { return loader->GetConveyor().GetStopper(2).GetMaxTrays() == 2; }));
    EXPECT_EQ(loader->GetConveyor().GetStopper(0).GetMaxTrays(), 0);
    EXPECT_EQ(loader->GetConveyor().GetStopper(1).GetMaxTrays(), 0);
    EXPECT_TRUE(Logged("Refused max num of trays 50 for stopper #0"));
    EXPECT_TRUE(Logged("Refused belt direction 7"));
    // CallsOf matches the start of a call, so "Belt" covers forward, reverse and stop alike.
    EXPECT_TRUE(mMachine.CallsOf({"Belt"}).empty()) << "nothing moved the belt";
}

TEST_F(RacIoTest, KeepsTheEdgerCommandUntilItIsAcknowledged) {
    auto rac = Connect(&mLink, nullptr, Settings());
    // The parameters and the id are written before newCommand, since that flag is what makes them
    // a command. Once the link reports the command, its parameters have been sent.
    CellSets("/cycle/Edger/command/intParameterA", "int", "90");
    CellSets("/cycle/Edger/command/doubleParameterA", "double", "12.5");
    CellSets("/cycle/Edger/command/stringParameterA", "string", "next");
    CellSets("/cycle/Edger/command/commandId", "int", "1003");
    CellSets("/cycle/Edger/command/newCommand", "bool", "1");
    ASSERT_TRUE(Eventually([&] { return rac->IsEdgerCommand(1003); }));
    // Asking for an id does not use the command up: 1003 is still pending afterwards and its
    // parameters can be read until it is acknowledged.
    EXPECT_FALSE(rac->IsEdgerCommand(1004));
    EXPECT_EQ(rac->GetEdgerIntParameterA(), 90);
    EXPECT_DOUBLE_EQ(rac->GetEdgerDoubleParameterA(), 12.5);
    EXPECT_EQ(rac->GetEdgerStringParameterA(), "next");
    rac->AcknowledgeEdgerCommand();
    // The acknowledgement takes effect locally at once, so the same command cannot be acted on
    // twice while the controller's flag is still on its way to 0.
    EXPECT_FALSE(rac->IsEdgerCommand(1003));
    EXPECT_TRUE(CellHas("/cycle/Edger/command/newCommand", "0"));

    // Job data has its own flag, id and parameters but follows the same handshake as the edger.
    CellSets("/cycle/JobData/command/stringParameterA", "string", "123456");
    CellSets("/cycle/JobData/command/commandId", "int", "2001");
    CellSets("/cycle/JobData/command/newCommand", "bool", "1");
    ASSERT_TRUE(Eventually([&] { return rac->IsJobDataCommand(2001); }));
    EXPECT_EQ(rac->GetJobDataStringParameterA(), "123456");
    rac->AcknowledgeJobDataCommand();
    EXPECT_TRUE(CellHas("/cycle/JobData/command/newCommand", "0"));
}

TEST_F(RacIoTest, ResetsTheCellAndClosesTheAutomationDoor) {
    mMachine.SetState("IsAutomationDoorOpen", 1);
    mMachine.SetState("IsAutomationDoorClosed", 0);
    auto loader = Loader();
    auto rac = Connect(&mLink, loader.get(), Settings());
    // The reset is asked for only once the link has seen the controller waiting for it.
    ASSERT_TRUE(Eventually([&] { return rac->GetMainCycleState() == "WAIT_FOR_RESET"; }));
    mMachine.ClearCalls();
    // The call blocks until the cell has finished, so the READY state can be checked without
    // another wait.
    EXPECT_TRUE(rac->ResetAutomationCell(60000));
    EXPECT_EQ(rac->GetMainCycleState(), "READY");
    EXPECT_EQ(CellValue("/cycle/Main/command/commandId"), "9998");
    EXPECT_TRUE(mMachine.Called("CloseAutomationDoor"));
}

TEST_F(RacIoTest, ACellThatNeverResetsEndsTheWaitInTime) {
    // The fault is set before the link connects, so the controller is already stuck when the reset
    // is requested.
    ASSERT_EQ(mCell.Control("<Fault kind=\"stuck-reset\"/>"), "<Ok/>");
    auto rac = Connect(&mLink, nullptr, Settings());
    ASSERT_TRUE(Eventually([&] { return rac->GetMainCycleState() == "WAIT_FOR_RESET"; }));
    // The wait ends with its time-out's answer and log line once its 5 s have passed.
    const uint32_t start = GetMilliseconds();
    // A time-out is reported as false, not thrown, and must not come before the full 5000 ms.
    EXPECT_FALSE(rac->ResetAutomationCell(5000));
    EXPECT_GE(GetElapsedMilliseconds(start), 5000U);
    EXPECT_TRUE(Logged("The automation cell did not finish its reset within 5000 ms"));
}

TEST_F(RacIoTest, OfflineMachineLooksForTheControllerLocallyAndPublishesNoGrippers) {
    NRacIoSettings settings = Settings();
    // An address that leads nowhere: only the local host can answer.
    settings.controllerAddress = "192.0.2.1";
    // With no machine link the configured address is passed over in favour of the local host,
    // where the simulator runs.
    auto rac = Connect(nullptr, nullptr, settings);
    EXPECT_TRUE(rac->IsConnected());
    // The chuck input is published as 0 even without a machine, whereas the gripper inputs depend
    // on a loader being present.
    EXPECT_TRUE(CellHas("/io/Edger/IsChuckVacuumSensed", "0"));
    EXPECT_EQ(CellValue("/io/RobotArm/GripperVacuum0Sensed"), "")
        << "no automation system: the gripper vacuums are neither declared nor sent";
}

TEST_F(RacIoTest, GivesUpConnectingAfterItsTimeOut) {
    // Taken while the simulator is still running, because its port is part of the settings.
    NRacIoSettings settings = Settings();
    mCell.Stop();
    settings.connectTimeOutMs = 3000;
    // Built directly, since Connect would record a failure when no connection comes. The
    // constructor starts the thread by itself.
    NRacIo rac(&mLink, nullptr, settings);
    EXPECT_TRUE(Eventually([&] { return rac.HasConnectionFailed(); }));
    EXPECT_TRUE(Eventually([&] { return !rac.IsRunning(); })) << "the thread has ended";
    EXPECT_FALSE(rac.IsConnected());
    EXPECT_TRUE(Logged("Unable to connect to the automation controller at 127.0.0.1:"));
}

TEST_F(RacIoTest, RefusesALibraryPathThatIsNotAbsolute) {
    NRacIoSettings settings = Settings();
    // A bare name would leave it to the dynamic loader's search order which library gets loaded.
    settings.libraryPath = "librac.so";
    NRacIo rac(&mLink, nullptr, settings);
    EXPECT_TRUE(Eventually(
        [&] { return Logged("Refused a library path that is not absolute: librac.so"); }));
    EXPECT_FALSE(rac.IsConnected());
}

TEST_F(RacIoTest, IsGoneOnlyOnceItsThreadHasClosedTheLibrary) {
    // The library never connects, and its shutdown outlasts the link's bounded wait for its
    // thread: released only once the owner has logged that the thread did not end in time.
    NRacIoSettings settings = Settings();
    settings.libraryPath = TARVO_STUCK_RAC_PATH;
    auto rac = std::make_unique<NRacIo>(&mLink, nullptr, settings);
    // Opening the same path again yields the copy the link uses, so the release reaches the right
    // instance. The extra handle also keeps the library mapped after the link has closed its own,
    // so that shutDownState can still be called.
    void* stub = ::dlopen(TARVO_STUCK_RAC_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(stub, nullptr) << ::dlerror();
    const auto release = reinterpret_cast<void (*)()>(::dlsym(stub, "StuckRacRelease"));
    const auto shutDownState = reinterpret_cast<int (*)()>(::dlsym(stub, "StuckRacShutDownState"));
    ASSERT_NE(release, nullptr);
    ASSERT_NE(shutDownState, nullptr);
    // The release needs a thread of its own because the reset below blocks this one. It waits for
    // the log line first, which proves that the bounded wait really ran out. The fatal assertions
    // stand above it, so none can leave the test with an unjoined thread.
    std::thread releaser([&] {
        EXPECT_TRUE(
            Eventually([&] { return Logged("NRacIo thread did not end in time"); }, 400000));
        release();
    });
    rac.reset();
    // Read straight after the reset, with no wait: the destructor itself has to hold on until the
    // library's shutdown is over.
    EXPECT_EQ(shutDownState(), 2) << "the link lets go only after its thread has left the library";
    releaser.join();
    EXPECT_FALSE(Logged("Connected to the automation controller"))
        << "a link stopped before it connected does not report a connection";
    ::dlclose(stub);
}

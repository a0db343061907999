// The server link, the axes, the motion board and the raw probe data against the real CorvanServer
// library on plcsim: what the stand-in server cannot show (the real library's versions, the PLC's
// timing, programs that run on the simulated CNC, the probe file the PLC writes).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/MachineGeometry.h"
#include "src/machine/BnrAxis.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NException.h"
#include "support/LogFolder.h"
#include "support/MachineAtPlcSim.h"
#include "support/TempDir.h"

namespace {

// Remembers every hint of the slots it watches.
class Watcher : public NObserver {
public:
    void Update(NObservable*, NHint hint) override {
        const std::lock_guard<std::mutex> lock(mLock);
        mHints.push_back(hint);
    }
    size_t Count() {
        const std::lock_guard<std::mutex> lock(mLock);
        return mHints.size();
    }

private:
    // guards mHints
    std::mutex mLock;
    std::vector<NHint> mHints;
};

std::string SysLog(const testsupport::LogFolder& log) {
    NLog::Instance().FlushAll();
    return testsupport::ReadFile(
        log / std::filesystem::path(NLog::GetCategoryPath(NLogCategory::Sys)).filename().string());
}

class BnrLinkAtPlcSim : public testsupport::MachineAtPlcSim {
protected:
    testsupport::LogFolder mLog;
};

class BnrPollingAtPlcSim : public testsupport::MachineAtPlcSim {};

// The link is not connected by the fixture: the test prepares plcsim first.
class BnrConnectAtPlcSim : public testsupport::MachineAtPlcSim {
protected:
    bool ConnectAtSetUp() const override { return false; }
};

// The five axes on a motion board over the real link, with the machine's limits, and the
// coordinate system the NC writer needs (the collision model is off: its shapes are tested apart).
class MotionAtPlcSim : public testsupport::MachineAtPlcSim {
protected:
    void SetUp() override {
        MachineAtPlcSim::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mBoard = std::make_unique<BnrMotionSystem>(Link());
        const char letters[] = {'X', 'Y', 'Z', 'B', 'C'};
        for (int i = 0; i < 5; ++i) {
            auto axis = std::make_unique<BnrAxis>(i, Link(), NSetupSystem::Instance());
            mAxes[i] = axis.get();
            mBoard->AddAxis(std::move(axis), letters[i]);
        }
        testsupport::SetMachineLimits(*mBoard);
        mCollision.SetEnabled(false);
        mCs = std::make_unique<NCoordinateSystem>(mBoard.get(), Link(), &mCollision, false,
                                                  NSetupSystem::Instance());
    }
    void TearDown() override {
        mCs.reset();
        mBoard.reset();
        MachineAtPlcSim::TearDown();
    }

    // Drives on, every axis initialised, reset and homed.
    void Ready() {
        ASSERT_TRUE(mBoard->Initialize());
        ASSERT_EQ(mBoard->Reset(), NMotionResult::kDone);
        ASSERT_TRUE(mBoard->AreAllAxesHomed());
    }

    BnrAxis& X() { return *mAxes[0]; }

    testsupport::LogFolder mLog;
    CDS::NCollisionDetection mCollision;
    std::unique_ptr<BnrMotionSystem> mBoard;
    BnrAxis* mAxes[5] = {};
    std::unique_ptr<NCoordinateSystem> mCs;
};

// A single axis moves and homes with the drives on.
class BnrAxisAtPlcSim : public MotionAtPlcSim {
protected:
    void SetUp() override {
        MotionAtPlcSim::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Link()->CallAction(BnrAction::TurnOnDrives);
        ASSERT_TRUE(Eventually([this] { return Link()->ReadState(BnrState::IsDrivesOn); }));
    }
};

class BnrMotionSystemAtPlcSim : public MotionAtPlcSim {};

// Programs last a thousand times their written duration on the PLC.
class BnrEndlessProgramAtPlcSim : public MotionAtPlcSim {
protected:
    double NcTimeFactor() const override { return 1000.0; }
};

class BnrRawProbeDataAtPlcSim : public MotionAtPlcSim {};

}  // namespace

TEST_F(BnrLinkAtPlcSim, BindsTheRealServerChecksBothVersionsAndSendsTheDefaults) {
    EXPECT_TRUE(Link()->IsLoaded());
    EXPECT_TRUE(Link()->IsDllVersionOk());
    EXPECT_TRUE(Link()->IsPlcVersionOk());
    EXPECT_TRUE(Link()->IsConnectOk());
    int32_t major = -1, minor = -1, release = -1, build = -1;
    Link()->GetCorvanServerDllVersion(major, minor, release, build);
    ASSERT_GE(major, 0);
    EXPECT_EQ(Link()->GetDllVersionNumber(),
              static_cast<uint32_t>(((major * 100 + minor) * 100 + release) * 1000 + build));
    EXPECT_GE(Link()->GetDllVersionNumber(), BnrInterface::kMinimumDllVersion);
    EXPECT_GE(Link()->GetPlcVersionNumber(), BnrInterface::kMinimumPlcVersion);
    // The defaults went through the server to the PLC's parameters and read back the same.
    EXPECT_TRUE(Link()->ReadState(BnrState::IsAxesDataAvailable));
    EXPECT_DOUBLE_EQ(Link()->GetDoubleValue(BnrDouble::ProbeXBias), -132.0);
    EXPECT_DOUBLE_EQ(Link()->GetDoubleValue(BnrDouble::MaxProbingPosition), 72.0);
}

TEST_F(BnrLinkAtPlcSim, AQuickConfirmationIsHeardBecauseTheListenerComesFirst) {
    // plcsim takes the settings within one 10 ms pass: a listener registered after the command
    // would miss the confirmation, wait its full 10 s and log that the parameters were not sent.
    Link()->SendParameters();
    const std::string log = SysLog(mLog);
    EXPECT_NE(log.find("New parameters sent to the PLC"), std::string::npos);
    EXPECT_EQ(log.find("Unable to sent new PLC parameters"), std::string::npos);
}

TEST_F(BnrConnectAtPlcSim, APlcProgramBelowTheMinimumIsRefusedWith11203) {
    Control("<Fault kind=\"version\" value=\"0.27.44.31\"/>");
    int32_t number = 0;
    try {
        Link()->Connect();
    } catch (const NException& e) {
        number = e.GetNumber();
    }
    EXPECT_EQ(number, BnrInterface::kPlcTooOld);
    EXPECT_FALSE(Link()->IsPlcVersionOk());
    EXPECT_FALSE(Link()->IsConnected());
    EXPECT_EQ(Link()->GetPlcVersionNumber(), 274431u);
}

// The server waits a fixed time of its clock for the link's items, which the PLC's link makes one
// after another: a link slowed down by the machine's load (here every item's creation answered
// 100 ms late in real time, a second or more for them all, while 10 s of the rig's time pass in
// one) connects all the same, on the first try.
TEST_F(BnrConnectAtPlcSim, ALinkWhoseAnswersComeLateConnectsOnTheFirstTry) {
    Control("<Fault kind=\"slow-link\" ms=\"100\"/>");
    Link()->Connect();
    EXPECT_TRUE(Link()->IsConnected());
    EXPECT_TRUE(Link()->IsConnectOk());
    Control("<Clear/>");
    EXPECT_DOUBLE_EQ(Link()->GetDoubleValue(BnrDouble::MaxProbingPosition), 72.0)
        << "the defaults went through";
}

TEST_F(BnrConnectAtPlcSim, WithoutAxesDataNoDefaultsAreSent) {
    Control("<Fault kind=\"axes-missing\"/>");
    const size_t timersBefore = RequestCount(21);
    Link()->Connect();
    ASSERT_TRUE(Link()->IsConnected());
    EXPECT_FALSE(Link()->ReadState(BnrState::IsAxesDataAvailable));
    // The server's own arrange download is one request 21; Tarvo's timers would add more.
    EXPECT_LE(RequestCount(21), timersBefore + 1) << "no timer default may be sent";
}

TEST_F(BnrPollingAtPlcSim, ObserversFollowThePlcStatesTheyWatch) {
    Watcher open;
    Watcher closed;
    Link()->SetStateObserver(BnrState::IsFrontDoorOpen, &open);
    Link()->SetStateObserver(BnrState::IsFrontDoorClosed, &closed);
    // The first pass tells each new observer the state it finds.
    ASSERT_TRUE(Eventually([&] { return open.Count() >= 1 && closed.Count() >= 1; }));
    const size_t openBefore = open.Count();
    const size_t closedBefore = closed.Count();

    const bool wasOpen = Link()->ReadState(BnrState::IsFrontDoorOpen);
    Link()->CallAction(wasOpen ? BnrAction::CloseFrontDoor : BnrAction::OpenFrontDoor);
    ASSERT_TRUE(Eventually([&] { return Link()->ReadState(BnrState::IsFrontDoorOpen) != wasOpen; }))
        << "the PLC moves the door";
    EXPECT_TRUE(Eventually([&] { return open.Count() > openBefore; }))
        << "the observer of the door's open sensor hears of its change";
    EXPECT_TRUE(Eventually([&] { return closed.Count() > closedBefore; }));

    // A cleared slot hears nothing more.
    Link()->ClearStateObserver(BnrState::IsFrontDoorOpen);
    const size_t openAfterClear = open.Count();
    Link()->CallAction(wasOpen ? BnrAction::OpenFrontDoor : BnrAction::CloseFrontDoor);
    ASSERT_TRUE(
        Eventually([&] { return Link()->ReadState(BnrState::IsFrontDoorOpen) == wasOpen; }));
    NUtils::NClock::Sleep(3 * BnrInterface::kPollPeriodMs);
    EXPECT_EQ(open.Count(), openAfterClear);
    Link()->ClearStateObserver(BnrState::IsFrontDoorClosed);
}

TEST_F(BnrPollingAtPlcSim, CloseStopsPollingAndALaterConnectPollsAgain) {
    Watcher door;
    Link()->SetStateObserver(BnrState::IsFrontDoorClosed, &door);
    ASSERT_TRUE(Eventually([&] { return door.Count() >= 1; }));
    Link()->Close();
    EXPECT_FALSE(Link()->IsLoaded());
    const size_t afterClose = door.Count();
    NUtils::NClock::Sleep(5 * BnrInterface::kPollPeriodMs);
    EXPECT_EQ(door.Count(), afterClose) << "nothing polls an unloaded library";

    Link()->Connect();
    ASSERT_TRUE(Link()->IsConnected()) << "the library loads and connects again";
    const bool open = Link()->ReadState(BnrState::IsFrontDoorOpen);
    Link()->CallAction(open ? BnrAction::CloseFrontDoor : BnrAction::OpenFrontDoor);
    EXPECT_TRUE(Eventually([&] { return door.Count() > afterClose; }))
        << "the observer survives a reconnect and hears the next change";
    Link()->ClearStateObserver(BnrState::IsFrontDoorClosed);
}

TEST_F(BnrAxisAtPlcSim, HomesThenMovesAbsoluteAndRelativeToTheEnd) {
    ASSERT_EQ(X().Initialize(), NMotionResult::kDone);
    EXPECT_EQ(X().GetState(), 2);
    EXPECT_NE(SysLog(mLog).find("New PID OK"), std::string::npos)
        << "the PLC counted the gain set of the axis";
    ASSERT_EQ(X().Home(), NMotionResult::kDone);
    ASSERT_TRUE(X().IsHomed());
    EXPECT_NEAR(X().GetPosition(), 0.0, 1e-3);
    EXPECT_FALSE(X().IsHomingOlderThan(1));

    ASSERT_EQ(X().MoveAbsolute(50.0, 100.0, 0.0, 0.0), NMotionResult::kDone);
    EXPECT_DOUBLE_EQ(X().GetTargetPosition(), 50.0);
    ASSERT_EQ(X().WaitForMoveDone(20000), NMotionResult::kReached);
    EXPECT_TRUE(X().IsAtPosition(50.0)) << X().GetPosition();
    ASSERT_EQ(X().MoveRelative(-20.0, 100.0, 0.0, 0.0), NMotionResult::kDone);
    ASSERT_EQ(X().WaitForMoveDone(20000), NMotionResult::kReached);
    EXPECT_TRUE(X().IsAtPosition(30.0)) << X().GetPosition();
    EXPECT_TRUE(X().IsAtPosition(30.0009));
    EXPECT_FALSE(X().IsAtPosition(30.0011));
    EXPECT_FALSE(X().IsAtLimit());
}

TEST_F(BnrAxisAtPlcSim, SendsItsGainSetAsThePlcTakesIt) {
    X().GetPositionKv(0).SetValue(1.2345);
    X().GetSpeedKv(0).SetValue(0.0019);
    X().GetSpeedTn(0).SetValue(0.05);
    X().UpdatePid(0);
    EXPECT_NE(SysLog(mLog).find("New PID OK"), std::string::npos);
    const std::string log = Plc().Control("<Log since=\"0\"/>");
    EXPECT_NE(log.find("code=\"127\" p1=\"0\" p2=\"1234.500\" p3=\"\" p4=\"1\" p5=\"50.000\""),
              std::string::npos)
        << "Kv 1.2345 as 1234.5, speed Kv 0.0019 truncated to 1: " << log;
}

TEST_F(BnrAxisAtPlcSim, HomingAnAxisThatNeverArrivesGivesUpAfterItsWait) {
    Control("<Fault kind=\"stuck\" part=\"X\"/>");
    const uint32_t start = GetMilliseconds();
    EXPECT_EQ(X().Home(), NMotionResult::kDone);
    const uint32_t waited = GetElapsedMilliseconds(start);
    EXPECT_FALSE(X().IsHomed());
    // It gives up by itself: 2 s, then 30 checks a second apart, and the call returns unhomed.
    EXPECT_GE(waited, 32000u) << "2 s, then 30 checks a second apart";
    EXPECT_FALSE(X().IsHomingOlderThan(1)) << "the time of the attempt is kept";
}

TEST_F(BnrAxisAtPlcSim, RefusesValuesOutsideItsLimitsBeforeAnythingIsSent) {
    X().GetAccelerationLimits().SetRange(0.0, 1000.0);
    X().GetDecelerationLimits().SetRange(0.0, 1000.0);
    const struct {
        double position, speed, acceleration, deceleration;
        int32_t number;
    } cases[] = {
        {368.0, 10.0, 0.0, 0.0, NAxisException::kPosition},
        {-2.5, 10.0, 0.0, 0.0, NAxisException::kPosition},
        {10.0, 251.0, 0.0, 0.0, NAxisException::kSpeed},
        {10.0, 10.0, 1001.0, 0.0, NAxisException::kAcceleration},
        {10.0, 10.0, 0.0, -1.0, NAxisException::kDeceleration},
    };
    const size_t movesBefore = RequestCount(45);
    for (const auto& c : cases) {
        int32_t number = 0;
        try {
            X().MoveAbsolute(c.position, c.speed, c.acceleration, c.deceleration);
        } catch (const NAxisException& e) {
            number = e.GetNumber();
        }
        EXPECT_EQ(number, c.number) << "position " << c.position << " speed " << c.speed;
    }
    EXPECT_EQ(RequestCount(45), movesBefore) << "no refused move reaches the PLC";
}

TEST_F(BnrAxisAtPlcSim, AWaitEndsAtItsTimeOutOrWhenStopped) {
    ASSERT_EQ(X().Home(), NMotionResult::kDone);
    ASSERT_EQ(X().MoveAbsolute(300.0, 1.0, 0.0, 0.0), NMotionResult::kDone);
    EXPECT_EQ(X().WaitForMoveDone(5), NMotionResult::kTimeout) << "below 10 ms: no pass at all";
    EXPECT_EQ(X().WaitForMoveDone(500), NMotionResult::kTimeout);
    std::thread stopper([this] {
        NUtils::NClock::Sleep(300);
        X().Stop();
    });
    EXPECT_EQ(X().WaitForMoveDone(60000), NMotionResult::kStopped);
    stopper.join();
}

TEST_F(BnrMotionSystemAtPlcSim, BringsTheDrivesUpResetsAndHomesEveryAxis) {
    EXPECT_EQ(mBoard->Reset(), NMotionResult::kBusy) << "a board not yet initialised refuses";
    ASSERT_TRUE(mBoard->Initialize());
    EXPECT_EQ(mBoard->GetState(), 2);
    EXPECT_TRUE(Link()->ReadState(BnrState::IsDrivesOn));
    for (BnrAxis* axis : mAxes) {
        EXPECT_EQ(axis->GetState(), 2) << BnrAxis::LetterOf(axis->GetIndex());
    }
    EXPECT_EQ(RequestCount(BnrAxis::kPidRequest), 5u) << "one gain set per axis";
    ASSERT_EQ(mBoard->Reset(), NMotionResult::kDone);
    EXPECT_TRUE(mBoard->AreAllAxesHomed());
}

TEST_F(BnrMotionSystemAtPlcSim, TheCoordinateSystemMovesTheRealAxesToAPresetPosition) {
    Ready();
    if (HasFatalFailure()) {
        return;
    }
    const NCS_AxisPosition unloading = mCs->GetPresetAxisPosition(1);
    ASSERT_TRUE(
        mCs->MoveTo(unloading, 100.0, CDS::NCollisionConfig(), NCoordinateSystem::kMaskAll));
    EXPECT_TRUE(mCs->IsAtPosition(unloading, 0.01, 0.01, true));
    const NCS_AxisPosition at = mCs->GetAxisPosition();
    EXPECT_NEAR(at.mX, 300.0, 1e-3);
    EXPECT_NEAR(at.mY, 100.0, 1e-3);
    EXPECT_NEAR(at.mB, unloading.mB, 1e-3);
    EXPECT_NEAR(at.mC, unloading.mC, 1e-3);
}

TEST_F(BnrMotionSystemAtPlcSim, RunsAProgramFileToItsEndAndRefusesASecondMeanwhile) {
    Ready();
    if (HasFatalFailure()) {
        return;
    }
    BnrGCodeGenerator program(mCs.get(), CDS::NCollisionConfig(), "RunToEnd");
    const NCS_AxisPosition start = mCs->GetAxisPosition();
    NCS_AxisPosition target = start;
    target.mX = start.mX + 40.0;
    target.mC = 90.0;
    // Slow enough (8 s on the PLC) that the second program comes while the first one runs.
    program.WriteAxisMove(5.0, target, false);
    program.Close();
    ASSERT_FALSE(program.HasError());

    // An abort still requested answers at once and sends nothing; once cleared, the program runs.
    mBoard->SetAbortRequest(true);
    const size_t selects = RequestCount(2);
    EXPECT_EQ(mBoard->ExecuteGCodeFile(program), NMotionResult::kStopped);
    EXPECT_EQ(RequestCount(2), selects) << "no program was selected";
    mBoard->SetAbortRequest(false);

    std::atomic<int32_t> second{-1};
    std::thread other([&] {
        EXPECT_TRUE(Eventually([&] { return mBoard->IsBusy(); })) << "the first program runs";
        BnrGCodeGenerator busy(mCs.get(), CDS::NCollisionConfig(), "Busy");
        busy.Close();
        second.store(mBoard->ExecuteGCodeFile(busy));
    });
    EXPECT_EQ(mBoard->ExecuteGCodeFile(program), NMotionResult::kReached);
    other.join();
    EXPECT_EQ(second.load(), NMotionResult::kBusy) << "one program at a time";
    EXPECT_NEAR(X().GetPosition(), target.mX, 1e-3);
    EXPECT_EQ(PlcValue("var=\"BRInfo\" index=\"11\""), "3") << "the CNC has finished";
}

TEST_F(BnrMotionSystemAtPlcSim, AProgramThePlcAbortsAnswersItsErrorNumber) {
    Ready();
    if (HasFatalFailure()) {
        return;
    }
    Control("<Fault kind=\"cnc-abort\" after-ms=\"200\"/>");
    BnrGCodeGenerator program(mCs.get(), CDS::NCollisionConfig(), "Aborted");
    NCS_AxisPosition target = mCs->GetAxisPosition();
    target.mX += 100.0;
    program.WriteAxisMove(5.0, target, false);
    program.Close();
    const int32_t answer = mBoard->ExecuteGCodeFile(program);
    EXPECT_TRUE(answer == NMotionResult::kFailed || answer >= 100) << answer;
    EXPECT_NE(answer, NMotionResult::kReached);
}

TEST_F(BnrEndlessProgramAtPlcSim, AProgramThatDoesNotEndTimesOutAndStopsTheCnc) {
    // The machine's reset runs a program of its own, which the time factor would stretch too:
    // each axis homes by itself instead.
    ASSERT_TRUE(mBoard->Initialize());
    for (BnrAxis* axis : mAxes) {
        axis->Home();
        ASSERT_TRUE(axis->IsHomed()) << BnrAxis::LetterOf(axis->GetIndex());
    }
    BnrGCodeGenerator program(mCs.get(), CDS::NCollisionConfig(), "Endless");
    NCS_AxisPosition target = mCs->GetAxisPosition();
    target.mX += 10.0;
    program.WriteAxisMove(10.0, target, false);
    program.Close();
    // 16 s estimated, a thousand times that on the PLC: far beyond the bound.
    const uint32_t bound = BnrMotionSystem::ProgramTimeoutSeconds(program.GetEstimatedSeconds());
    ASSERT_EQ(bound, 16u * 10u + BnrMotionSystem::kProgramMarginSeconds);
    // Only the program's clock runs fast for the wait, so that its bound of minutes passes in
    // seconds; the server and the PLC keep their pace.
    NUtils::NClock::SetSpeed(100.0);
    const uint32_t start = GetMilliseconds();
    EXPECT_EQ(mBoard->ExecuteGCodeFile(program), NMotionResult::kTimeout);
    const uint32_t waited = GetElapsedMilliseconds(start);
    NUtils::NClock::SetSpeed(Scale());
    // Not before its bound, and ended by it: the time-out's answer above and its log line.
    EXPECT_GE(waited, bound * 1000u);
    EXPECT_NE(SysLog(mLog).find("GCode file Endless did not end within 280 sec"),
              std::string::npos);
    EXPECT_TRUE(Eventually([&] {
        const std::string state = PlcValue("var=\"BRInfo\" index=\"11\"");
        return state == "5" || state == "0";
    })) << "the CNC was stopped";
    EXPECT_FALSE(mBoard->IsBusy());
}

TEST_F(BnrRawProbeDataAtPlcSim, ReadsTheRowsThePlcRecordedAndArchivesTheFile) {
    Ready();
    if (HasFatalFailure()) {
        return;
    }
    Control("<Workpiece kind=\"lens\"/>");
    BnrGCodeGenerator program(mCs.get(), CDS::NCollisionConfig(), "ProbeSweep");
    NCS_AxisPosition at = mCs->GetAxisPosition();
    at.mC = 0.0;
    program.WriteM206();
    program.WriteM204();
    // C is a modulo axis in a program: a whole turn is written in quarter turns, each the
    // shortest way to its angle.
    NCS_AxisPosition turned = at;
    for (const double c : {90.0, 180.0, 270.0, 360.0}) {
        turned.mC = c;
        program.WriteAxisMove(90.0, turned, false);
    }
    program.WriteM205();
    program.Close();
    ASSERT_EQ(mBoard->ExecuteGCodeFile(program), NMotionResult::kReached);

    const std::string file = NcFolder() + "/" + BnrRawProbeData::kFileName;
    ASSERT_TRUE(std::filesystem::exists(file)) << "the PLC wrote the probe file";
    const BnrRawProbeData raw(false, true);
    ASSERT_GT(raw.GetCount(), 10u);
    double lastC = -1.0;
    for (size_t i = 0; i < raw.GetCount(); ++i) {
        const BnrRawProbePoint p = raw.GetPoint(i);
        EXPECT_GE(p.c, -1e-3);
        EXPECT_LE(p.c, 360.0 + 1e-3);
        EXPECT_GE(p.c, lastC - 1e-3) << "C rises through the sweep, row " << i;
        lastC = p.c;
        EXPECT_NEAR(p.x, at.mX, 1e-3);
        EXPECT_EQ(p.y, 0.0) << "the second column is C";
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file is archived and removed";
    EXPECT_TRUE(std::filesystem::exists(NMachineFolders::GetTempFolder() + "last.prb"));
    const BnrRawProbeData again(false, false);
    EXPECT_EQ(again.GetCount(), 0u) << "a missing file gives no rows";
}

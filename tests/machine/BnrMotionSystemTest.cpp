// The motion board's program runs and stops against the stand-in server, which can answer a
// command in every way the real one does and also not at all: each outcome of ExecuteGCodeFile,
// an abort during a run, and a stop whose confirmation never comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "machine/MachineGeometry.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"
#include "support/FakeMachine.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace {

class MotionBoardFixture : public testing::Test {
protected:
    void SetUp() override {
        NUtils::NClock::SetSpeed(kSpeed);
        NMachineFolders::SetNcFolder(mDir.Path() + "/mnt/");
        NMachineFolders::SetTempFolder(mDir.Path() + "/temp/");
        ASSERT_TRUE(mLibrary.IsOpen());
        mLibrary.Install(&mMachine);
        mLink.Connect();
        ASSERT_TRUE(mLink.IsConnected());
        mProgram = std::make_unique<BnrGCodeGenerator>(mGeometry.cs.get(), CDS::NCollisionConfig(),
                                                       "Sample");
        mProgram->Close();
    }
    void TearDown() override { mLink.Close(); }

    std::string SysLog() const {
        NLog::Instance().FlushAll();
        return testsupport::ReadFile(
            mLog /
            std::filesystem::path(NLog::GetCategoryPath(NLogCategory::Sys)).filename().string());
    }

    static constexpr double kSpeed = 20.0;
    testsupport::LogFolder mLog;
    testsupport::TempDir mDir;
    // Built before the link under test: the program's one server link is the last one made.
    testsupport::MachineGeometry mGeometry;
    testsupport::FakeServerLibrary mLibrary{TARVO_FAKE_SERVER_PATH};
    fakeserver::FakeMachine mMachine;
    BnrInterface mLink{TARVO_FAKE_SERVER_PATH};
    BnrMotionSystem mBoard{&mLink};
    std::unique_ptr<BnrGCodeGenerator> mProgram;
};

class BnrMotionSystemOutcomes : public MotionBoardFixture {};
class BnrMotionSystemStop : public MotionBoardFixture {};

}  // namespace

TEST_F(BnrMotionSystemOutcomes, EachAnswerOfTheServerGivesItsResult) {
    const struct {
        const char* what;
        int32_t executeAnswer;
        int32_t plcError;  // reported before the command's end; 0 none
        int32_t replyKind;
        int32_t result;
        const char* logged;
    } cases[] = {
        {"carried out", 0, 0, BnrExecKind::kCmdOk, NMotionResult::kReached,
         "GCode file Sample successfully executed"},
        {"failed without a number", 0, 0, BnrExecKind::kCmdError, NMotionResult::kFailed,
         "Error code = 0 <Broken>"},
        {"failed with the PLC's error 101", 0, 101, BnrExecKind::kCmdError, 40145,
         "Error code = 40145"},
        {"not taken by the server", 200, 0, -1, NMotionResult::kFailed,
         "the server did not take the program"},
    };
    for (const auto& c : cases) {
        mMachine.SetExecuteAnswer(c.executeAnswer);
        fakeserver::FakeMachine::Reply reply;
        reply.kind = c.replyKind;
        reply.delayMs = 200;
        reply.text = "Broken";
        if (c.plcError != 0) {
            // While the program runs: an error made before the command would reach no listener.
            reply.events.push_back(
                {BnrExecKind::kExeError, c.plcError, "Spindle with the door open", 100});
        }
        mMachine.SetReply(BnrCommand::kRunNCProgram, reply);
        EXPECT_EQ(mBoard.ExecuteGCodeFile(*mProgram), c.result) << c.what;
        EXPECT_NE(SysLog().find(c.logged), std::string::npos) << c.what;
        EXPECT_FALSE(mBoard.IsBusy()) << c.what;
        mMachine.WaitForReports();
    }
    EXPECT_TRUE(mMachine.Called("Execute 27 0 Sample")) << "the name only, not the path";
}

TEST_F(BnrMotionSystemOutcomes, AProgramWithoutAnEndIsStoppedAtItsBound) {
    // At this speed the bound (270 s for the shortest program) passes in about a second.
    NUtils::NClock::SetSpeed(300.0);
    fakeserver::FakeMachine::Reply silent;
    silent.kind = -1;
    mMachine.SetReply(BnrCommand::kRunNCProgram, silent);
    const uint32_t start = GetMilliseconds();
    EXPECT_EQ(mBoard.ExecuteGCodeFile(*mProgram), NMotionResult::kTimeout);
    EXPECT_GE(GetElapsedMilliseconds(start),
              BnrMotionSystem::ProgramTimeoutSeconds(mProgram->GetEstimatedSeconds()) * 1000u);
    EXPECT_TRUE(mMachine.Called("Execute 4")) << "the CNC is stopped";
    EXPECT_NE(SysLog().find("GCode file Sample did not end within 270 sec: stopping the CNC"),
              std::string::npos);
    EXPECT_FALSE(mBoard.IsBusy());
}

TEST_F(BnrMotionSystemStop, AnAbortEndsTheWaitAndStaysUntilCleared) {
    fakeserver::FakeMachine::Reply slow;
    slow.delayMs = 60000;
    mMachine.SetReply(BnrCommand::kRunNCProgram, slow);
    std::thread aborter([this] {
        NUtils::NClock::Sleep(500);
        mBoard.SetAbortRequest(true);
    });
    EXPECT_EQ(mBoard.ExecuteGCodeFile(*mProgram), NMotionResult::kStopped);
    aborter.join();
    EXPECT_NE(SysLog().find("GCode file Sample execution aborted (request from user)"),
              std::string::npos);
    mMachine.ClearCalls();
    EXPECT_EQ(mBoard.ExecuteGCodeFile(*mProgram), NMotionResult::kStopped);
    EXPECT_FALSE(mMachine.Called("Execute 27")) << "nothing is sent while the abort stands";
    mBoard.SetAbortRequest(false);
    mMachine.SetReply(BnrCommand::kRunNCProgram, fakeserver::FakeMachine::Reply());
    EXPECT_EQ(mBoard.ExecuteGCodeFile(*mProgram), NMotionResult::kReached);
}

// A stop asked for on another thread while the program's start is on its way to the server
// reaches the server after the start, never before it, so the program it should end cannot run
// after it; and it is not cleared by the start it came during.
TEST_F(BnrMotionSystemStop, AStopDuringTheProgramsStartReachesTheServerAfterIt) {
    fakeserver::FakeMachine::Reply slow;
    slow.delayMs = 60000;
    mMachine.SetReply(BnrCommand::kRunNCProgram, slow);
    std::thread stopper;
    mMachine.SetBeforeExecute([&](int32_t command) {
        if (command != BnrCommand::kRunNCProgram || stopper.joinable()) {
            return;
        }
        stopper = std::thread([this] { mBoard.Stop(); });
        // The start goes on once the stop has reached the server or has had a generous while to.
        testsupport::WaitForReal([this] { return mMachine.Called("Execute 4"); }, 2000);
    });
    EXPECT_EQ(mBoard.ExecuteGCodeFile(*mProgram), NMotionResult::kStopped);
    ASSERT_TRUE(stopper.joinable());
    stopper.join();
    mMachine.SetBeforeExecute(nullptr);
    const std::vector<std::string> calls = mMachine.Calls();
    const auto run = std::find(calls.begin(), calls.end(), "Execute 27 0 Sample");
    const auto stop = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("Execute 4", 0) == 0;
    });
    ASSERT_NE(run, calls.end());
    ASSERT_NE(stop, calls.end());
    EXPECT_LT(run - calls.begin(), stop - calls.begin())
        << "the stop reached the server before the program it should end";
    EXPECT_TRUE(mBoard.IsAbortRequested()) << "the stop's abort stands";
}

TEST_F(BnrMotionSystemStop, AStopWithoutConfirmationIsLoggedAndEnds) {
    fakeserver::FakeMachine::Reply silent;
    silent.kind = -1;
    mMachine.SetReply(BnrCommand::kStop, silent);
    std::atomic<bool> sawStopping{false};
    std::thread stopper([this] { mBoard.Stop(); });
    const uint32_t start = GetMilliseconds();
    while (!sawStopping.load() && GetElapsedMilliseconds(start) < 5000) {
        sawStopping.store(mBoard.IsStopping());
        NUtils::NClock::Sleep(10);
    }
    stopper.join();
    EXPECT_TRUE(sawStopping.load());
    EXPECT_FALSE(mBoard.IsStopping()) << "the stopping flag is cleared after the wait";
    EXPECT_TRUE(mBoard.IsAbortRequested()) << "the abort stays requested";
    EXPECT_NE(SysLog().find("Timeout stopping"), std::string::npos);
    EXPECT_GE(GetElapsedMilliseconds(start), BnrMotionSystem::kStopWaitSeconds * 1000u - 200u);
}

// The stop's listener hears the error of the program the stop replaced before (or instead of)
// the stop's own answer: that is the stop taking effect, logged as a success; the stop's own
// error is a failure; no answer at all is the time-out (above).
TEST_F(BnrMotionSystemStop, TheErrorOfTheReplacedCommandIsLoggedAsTheStopsSuccess) {
    const struct {
        int32_t command;
        const char* logged;
        const char* notLogged;
    } cases[] = {
        {BnrCommand::kRunNCProgram, "Stop succeeded: command 27 ended by the stop",
         "[ERR] MotionSystem"},
        {BnrCommand::kStop, "Stop failed <The stop was refused>", "Stop succeeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fakeserver::FakeMachine::Reply reply;
        reply.kind = -1;
        reply.events.push_back({BnrExecKind::kCmdError, c.command,
                                c.command == BnrCommand::kStop
                                    ? "The stop was refused"
                                    : "The command was replaced by a reset or a stop",
                                10});
        mMachine.SetReply(BnrCommand::kStop, reply);
        const size_t from = SysLog().size();
        mBoard.Stop();
        const std::string log = SysLog().substr(from);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find(c.notLogged), std::string::npos) << log;
        EXPECT_EQ(log.find("Timeout stopping"), std::string::npos) << log;
    }
}

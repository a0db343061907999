/*
 * Runs cycles made of scripted states and checks what they executed, logged and published in the
 * parameter registry. Resume starts the cycle's own thread, which executes a state and then asks
 * it for a successor until a final state, an error without a way out or a stop ends it. NScript
 * collects what the states did, and LogOf reads the cycle's lines back from the log. Command tests
 * hand orders to that thread through SendCommand and Acknowledge; message tests check the binary
 * form byte by byte.
 */
#include "src/utils/cycle/NCycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/terminal/NRegistry.h"
#include "src/utils/terminal/NTerminalObject.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"
#include "support/TerminalSession.h"

using namespace NUtils;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::TerminalSession;

namespace {

// What the states of one test did, shared with the test's thread.
struct NScript {
    std::mutex mLock;  // guards mExecuted
    std::vector<std::string> mExecuted;
    // Counts how often the states were asked for a successor. Atomic because a test may poll it
    // while the cycle's thread counts.
    std::atomic<int> mAsks{0};

    void Executed(const std::string& name) {
        std::lock_guard<std::mutex> hold(mLock);
        mExecuted.push_back(name);
    }
    // Returns a copy made under the lock, so the caller can compare it while the cycle's thread
    // goes on adding.
    std::vector<std::string> Executed() {
        std::lock_guard<std::mutex> hold(mLock);
        return mExecuted;
    }
};

using NextFn = std::function<std::unique_ptr<NCycleState>(NCycleCommand&)>;

// A state whose action and successor are given by the test.
class NScriptedState : public NCycleState {
public:
    // The error state and the final flag go to the base class. Both functions may be null: without
    // an action the state does nothing, without a successor function it keeps the cycle waiting
    // until it is stopped.
    NScriptedState(NScript& script, std::function<void()> action, NextFn next,
                   std::unique_ptr<NCycleState> error = nullptr, bool final = false)
        : NCycleState(std::move(error), final),
          mScript(script),
          mAction(std::move(action)),
          mNext(std::move(next)) {}
    void ExecuteState() override {
        // Recorded ahead of the action, so a state whose action throws still counts as executed.
        mScript.Executed(GetTypeName());
        if (mAction)
            mAction();
    }
    std::unique_ptr<NCycleState> GetNextState(NCycleCommand& command) override {
        ++mScript.mAsks;
        // Null means "not yet": the cycle stays in this state and asks again without executing it
        // a second time.
        return mNext ? mNext(command) : nullptr;
    }

private:
    NScript& mScript;
    std::function<void()> mAction;
    NextFn mNext;
};

// Logs and status show a state by its class name, and the check for a cyclic error state goes by
// class too, so the tests need real classes and not just instances. The closing semicolon is left
// to the place of use.
#define TEST_STATE(Name)                      \
    class Name : public NScriptedState {      \
    public:                                   \
        using NScriptedState::NScriptedState; \
    }
TEST_STATE(NStartState);
TEST_STATE(NWorkState);
TEST_STATE(NRecoverState);

std::unique_ptr<NCycleState> Final(NScript& script) {
    // Has no successor function because a final state is not asked for one.
    return std::make_unique<NWorkState>(script, nullptr, nullptr, nullptr, true);
}

// A cycle kind built the way the machine's cycles are: it enters its cycle's group into the
// parameter registry when built and takes it out again when destroyed.
class NRegisteredCycle : public NCycle {
public:
    // The null is the status: tests read GetStatus() from cycles built this way, so the cycle then
    // provides one itself.
    NRegisteredCycle(std::unique_ptr<NCycleState> initialState, const std::string& name)
        : NCycle(std::move(initialState), nullptr, name) {
        NRegistry::RegisterGroup(&GetParamGroup(), -1);
    }
    ~NRegisteredCycle() override {
        // The terminal objects must not go while the cycle's thread still tells them of changes.
        if (IsRunning()) {
            // Stop first, then wait: a state still waiting for its successor would otherwise keep
            // the thread alive and the wait would not end.
            RequestStop();
            WaitForEnd();
        }
        // Comes after the thread has ended and before the base class destroys the parameters the
        // registry refers to.
        NRegistry::UnregisterGroup(&GetParamGroup());
    }
};

// The folder a path names from the registry root, or null.
NTerminalFolder* FolderAt(const std::string& path) {
    return NRegistry::Instance()->Navigate(NTerminalFolderLocation(path));
}

// How many parameters the registry shows in each of the cycle's three groups.
std::vector<int> ShownCounts(const std::string& cyclePath) {
    std::vector<int> counts;
    for (const char* group : {"/command", "/message", "/status"}) {
        NTerminalFolder* folder = FolderAt(cyclePath + group);
        // A missing folder gives -1 and so differs from one that exists but is empty, which gives
        // 0.
        counts.push_back(folder != nullptr ? folder->GetObjectCount() : -1);
    }
    return counts;
}

class NCycleTest : public ::testing::Test {
protected:
    // The messages the cycle of that name logged, in order.
    std::vector<std::string> LogOf(const std::string& cycleName) {
        // Brings the lines logged so far into the file before it is read.
        NLog::Instance().FlushAll();
        std::istringstream lines(ReadFile(NLog::GetCategoryPath(NLogCategory::Cycle)));
        std::vector<std::string> messages;
        // For a cycle named Once the marker is " Once: ". Everything up to and including it is cut
        // off, so tests compare the bare message.
        const std::string marker = " " + cycleName + ": ";
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(marker);
            if (at != std::string::npos)
                messages.push_back(line.substr(at + marker.size()));
        }
        return messages;
    }

    static bool RunToEnd(NCycle& cycle) {
        cycle.Resume();
        // Limited to five seconds, so a cycle that does not end makes the test fail here with
        // false.
        return cycle.WaitForEnd(5000);
    }

    testsupport::LogFolder mLogs;
    NScript mScript;
};

// Bytes as upper-case hex digits, two per byte.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that 0xFF gives the indexes 15 and 15; a signed char would shift to a negative
    // index.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST_F(NCycleTest, CycleWithoutInitialStateLogsNoneAndEndsAtOnce) {
    NCycle cycle(nullptr, std::make_unique<NCycleStatus>(), "Empty");
    ASSERT_TRUE(RunToEnd(cycle));
    const auto log = LogOf("Empty");
    // Stops the test on a shorter log, because the lines below index the first three entries.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "===================================================================");
    EXPECT_EQ(log[1], "Cycle created");
    EXPECT_EQ(log[2], "Initial state = NONE");
    EXPECT_EQ(log.back(), "Cycle ended");
}

TEST_F(NCycleTest, FinalFirstStateRunsOnceAndEndsTheCycle) {
    NCycle cycle(Final(mScript), std::make_unique<NCycleStatus>(), "Once");
    // The status names the initial state from construction on, before the thread is started.
    EXPECT_EQ(cycle.GetStatus().mCycleState.GetValue(), "NWorkState");
    ASSERT_TRUE(RunToEnd(cycle));

    EXPECT_EQ(mScript.Executed(), std::vector<std::string>{"NWorkState"});
    // A final state ends the cycle directly, so nobody asks it for a successor.
    EXPECT_EQ(mScript.mAsks.load(), 0);
    // The end of the cycle empties the state name in the status.
    EXPECT_EQ(cycle.GetStatus().mCycleState.GetValue(), "");
    EXPECT_EQ(
        LogOf("Once"),
        (std::vector<std::string>{
            "===================================================================", "Cycle created",
            "Initial state = NWorkState", "Cycle started", "Start execution of state: NWorkState",
            "End execution of state: NWorkState", "This is a final state", "Cycle ended"}));
}

TEST_F(NCycleTest, WaitingStateIsAskedAgainUntilItNamesTheNextState) {
    int answers = 0;
    // The first three questions get null and the fourth a final state. That makes four asks in
    // all, while the start state itself is executed only once.
    auto first = std::make_unique<NStartState>(
        mScript, nullptr, [&](NCycleCommand&) { return ++answers < 4 ? nullptr : Final(mScript); });
    NCycle cycle(std::move(first), nullptr, "Waiting");
    ASSERT_TRUE(RunToEnd(cycle));

    EXPECT_EQ(mScript.Executed(), (std::vector<std::string>{"NStartState", "NWorkState"}));
    EXPECT_EQ(mScript.mAsks.load(), 4);
    const auto log = LogOf("Waiting");
    EXPECT_TRUE(Contains(log, "Waiting for next state"));
    EXPECT_TRUE(Contains(log, "Next state is: NWorkState"));
}

TEST_F(NCycleTest, ErrorCodeSendsTheCycleToTheErrorState) {
    // A code outside the range of "ErrorCode" is stored all the same and still means a failure.
    for (const int32_t code : {5, -3}) {
        SCOPED_TRACE(code);
        // A script of its own for each round, so that neither the executed states nor the asks of
        // the two codes add up.
        NScript script;
        const std::string name = "Failing" + std::to_string(code);
        auto owned = std::make_unique<NCycleStatus>();
        // Ownership moves to the cycle below, so the actions keep this plain pointer; it is good
        // for as long as the cycle lives.
        NCycleStatus* status = owned.get();
        // Clears the code and is final, so the cycle ends normally after it.
        auto recover = std::make_unique<NRecoverState>(
            script, [&] { status->mErrorCode.SetValue(0); }, nullptr, nullptr, true);
        // Offers a normal successor as well, which must not be taken. The zero asks checked below
        // show that the error code is looked at before the state is asked.
        auto first = std::make_unique<NStartState>(
            script, [&] { status->mErrorCode.SetValue(code); },
            [&](NCycleCommand&) { return Final(script); }, std::move(recover));
        NCycle cycle(std::move(first), std::move(owned), name);
        ASSERT_TRUE(RunToEnd(cycle));

        EXPECT_EQ(script.Executed(), (std::vector<std::string>{"NStartState", "NRecoverState"}));
        EXPECT_EQ(script.mAsks.load(), 0);
        const auto log = LogOf(name);
        EXPECT_TRUE(Contains(log, "An error #" + std::to_string(code) + " occur"));
        EXPECT_TRUE(Contains(log, "Will jump to error state: NRecoverState"));
    }
}

TEST_F(NCycleTest, ErrorCodeWithoutErrorStateEndsTheCycleInsteadOfWaitingForever) {
    auto owned = std::make_unique<NCycleStatus>();
    NCycleStatus* status = owned.get();
    // Names a successor but no error state. The successor must not be used as a way out: only
    // NStartState may appear as executed.
    auto first = std::make_unique<NStartState>(
        mScript, [&] { status->mErrorCode.SetValue(9); },
        [&](NCycleCommand&) { return Final(mScript); });
    NCycle cycle(std::move(first), std::move(owned), "NoFallback");
    ASSERT_TRUE(RunToEnd(cycle));

    EXPECT_EQ(mScript.Executed(), std::vector<std::string>{"NStartState"});
    EXPECT_EQ(cycle.GetStatus().mErrorCode.GetValue(), 9);  // left for the owner to see
    const auto log = LogOf("NoFallback");
    EXPECT_TRUE(Contains(log, "An error #9 occur"));
    EXPECT_TRUE(Contains(log, "NO FALLBACK ERROR STATE!!!"));
    EXPECT_EQ(log.back(), "Cycle ended");
}

TEST_F(NCycleTest, ExceptionsTakeTheErrorStateOrEndTheCycle) {
    struct Case {
        const char* name;
        bool ownClassAsError;
        bool withError;
        std::vector<std::string> executed;
        std::vector<std::string> lines;
    };
    // Three ways an exception can go: an error state of the failing state's own class is refused
    // as cyclic, one of another class is run, and with none at all the cycle ends.
    const Case cases[] = {
        {"Cyclic",
         true,
         true,
         {"NStartState"},
         {"NException while executing: NStartState", "NException error ID: 4012",
          "CYCLIC ERROR STATE!!!"}},
        {"Fallback",
         false,
         true,
         {"NStartState", "NRecoverState"},
         {"NException error ID: 4012", "Because of Exception, next state is: NRecoverState"}},
        {"Bare", false, false, {"NStartState"}, {"NO FALLBACK ERROR STATE!!!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NScript script;
        std::unique_ptr<NCycleState> error;
        if (c.withError && c.ownClassAsError) {
            // A different object that would not throw, yet still refused: the cycle compares the
            // class, so that an error state cannot lead back to the kind of state that just
            // failed.
            error = std::make_unique<NStartState>(script, nullptr, nullptr, nullptr, true);
        } else if (c.withError) {
            error = std::make_unique<NRecoverState>(script, nullptr, nullptr, nullptr, true);
        }
        auto first = std::make_unique<NStartState>(
            script, [] { throw NException(4012, "probe lost"); }, nullptr, std::move(error));
        NCycle cycle(std::move(first), nullptr, c.name);
        ASSERT_TRUE(RunToEnd(cycle));
        EXPECT_EQ(script.Executed(), c.executed);
        const auto log = LogOf(c.name);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Contains(log, line)) << line;
        // However the exception was handled, the cycle must still close its log in the ordinary
        // way.
        EXPECT_EQ(log.back(), "Cycle ended");
    }
}

TEST_F(NCycleTest, StandardExceptionTextIsLogged) {
    // An exception from outside the program's own family has no number, so the log carries its
    // what() text instead.
    auto first = std::make_unique<NStartState>(
        mScript, [] { throw std::runtime_error("door open"); }, nullptr,
        std::make_unique<NRecoverState>(mScript, nullptr, nullptr, nullptr, true));
    NCycle cycle(std::move(first), nullptr, "Standard");
    ASSERT_TRUE(RunToEnd(cycle));
    const auto log = LogOf("Standard");
    EXPECT_TRUE(Contains(log, "Standard exception while executing: NStartState"));
    EXPECT_TRUE(Contains(log, "Standard exception error text: door open"));
    EXPECT_EQ(mScript.Executed(), (std::vector<std::string>{"NStartState", "NRecoverState"}));
}

namespace outer::inner {
// Sits in nested namespaces, which the name shown to users must not contain.
class NDeepState : public NScriptedState {
public:
    using NScriptedState::NScriptedState;
};
// Its raw type name also holds the template argument, which has to be cut off along with the
// namespaces.
template <typename T>
class NTemplateState : public NScriptedState {
public:
    using NScriptedState::NScriptedState;
};
}  // namespace outer::inner

TEST_F(NCycleTest, PublishesPlainClassNamesUnderTheCyclePath) {
    EXPECT_EQ(PlainTypeName(typeid(outer::inner::NTemplateState<outer::inner::NDeepState>).name()),
              "NTemplateState");
    auto first = std::make_unique<outer::inner::NDeepState>(
        mScript, nullptr, [&](NCycleCommand&) { return Final(mScript); });
    NRegisteredCycle cycle(std::move(first), "Names");
    TerminalSession watcher(nullptr, 2);
    // Set up before the cycle starts, so that no change is missed. With "silent" the command
    // itself gives no reply.
    EXPECT_EQ(watcher.Run("var /cycle/Names/status/CycleState watch silent"), "");
    ASSERT_TRUE(RunToEnd(cycle));
    EXPECT_EQ(mScript.Executed(), (std::vector<std::string>{"NDeepState", "NWorkState"}));
    // The first event repeats the name the status already had from construction, so starting sets
    // it once more. The last event, with an empty value, marks the end of the cycle.
    EXPECT_EQ(watcher.Take(),
              "EVT: var /cycle/Names/status/CycleState set value NDeepState\r\n"
              "EVT: var /cycle/Names/status/CycleState set value NWorkState\r\n"
              "EVT: var /cycle/Names/status/CycleState set value \r\n");
}

TEST_F(NCycleTest, GroupsAreShownInTheRegistryWhileTheCycleLives) {
    {
        NRegisteredCycle cycle(std::make_unique<NStartState>(mScript, nullptr, nullptr), "Shown");
        EXPECT_EQ(cycle.GetParamGroup().GetPath(), "/cycle/Shown/");
        EXPECT_EQ(cycle.GetStatus().GetParamGroup().GetPath(), "/cycle/Shown/status/");
        // The order is command, message, status: nine, ten and three parameters.
        EXPECT_EQ(ShownCounts("/cycle/Shown"), (std::vector<int>{9, 10, 3}));

        TerminalSession session;
        EXPECT_EQ(session.Run("cd /cycle/Shown"), " OK: \r\n");
        EXPECT_EQ(session.Run("ls"),
                  " OK:  3 folder(s) and 0 object(s)\r\n"
                  "command             <FOLDER>\r\n"
                  "message             <FOLDER>\r\n"
                  "status              <FOLDER>\r\n"
                  "\r\n");
        // The session keeps its current folder, so the plain name ErrorCode further down is looked
        // up in status.
        EXPECT_EQ(session.Run("cd status"), " OK: \r\n");
        EXPECT_EQ(session.Run("ls"),
                  " OK:  0 folder(s) and 3 object(s)\r\n"
                  "CycleState          <VAR_STRING>   NStartState\r\n"
                  "ErrorCode           <VAR_INT>      0\r\n"
                  "StopRequested       <VAR_BOOL>     false\r\n"
                  "\r\n");
        EXPECT_EQ(session.Run("var ErrorCode print"),
                  "MSG: OK:  INT PARAM \r\n NAME = ErrorCode\r\n VALUE = 0\r\n MIN = 0\r\n"
                  " MAX = 2147483647\r\n EMPTY = NO\r\n VALID = YES\r\n MASTER = -1\r\n\r\n");
        EXPECT_EQ(session.Run("var /cycle/Shown/command/commandId print"),
                  "MSG: OK:  INT PARAM \r\n NAME = commandId\r\n VALUE = 0\r\n"
                  " MIN = -2147483647\r\n MAX = 2147483647\r\n EMPTY = NO\r\n VALID = YES\r\n"
                  " MASTER = -1\r\n\r\n");
        // Unlike commandId, this one starts out empty, and while empty it is not valid either,
        // although it prints the value 0.
        EXPECT_EQ(session.Run("var /cycle/Shown/message/intValueA print"),
                  "MSG: OK:  INT PARAM \r\n NAME = intValueA\r\n VALUE = 0\r\n MIN = 0\r\n"
                  " MAX = 2147483647\r\n EMPTY = YES\r\n VALID = NO\r\n MASTER = -1\r\n\r\n");
        // The terminal reads the live parameters.
        cycle.GetStatus().mErrorCode.SetValue(12);
        // The first 54 characters end with the VALUE line, so the limits and flags after it are
        // not compared.
        EXPECT_EQ(session.Run("var ErrorCode print").substr(0, 54),
                  "MSG: OK:  INT PARAM \r\n NAME = ErrorCode\r\n VALUE = 12\r\n");
    }
    // The folders stay, empty.
    EXPECT_EQ(ShownCounts("/cycle/Shown"), (std::vector<int>{0, 0, 0}));
    TerminalSession session;
    // The path still leads to an existing folder, so the answer complains about the object and not
    // about the path.
    EXPECT_EQ(session.Run("var /cycle/Shown/status/ErrorCode print"),
              "ERR: The object 'ErrorCode' doesn't exist\r\n");
}

TEST_F(NCycleTest, MessageGroupLeavesTheRegistryWithTheMessage) {
    {
        // A plain NCycle registers none of its groups by itself, in contrast to the cycle kind
        // used above.
        NCycle cycle(nullptr, nullptr, "Gone");
        // Registered by someone other than a cycle kind: only the message takes itself out.
        NRegistry::RegisterGroup(&cycle.GetMessage().GetParamGroup(), -1);
        // The command and status groups were not registered, so they have no folder at all and
        // count as -1.
        EXPECT_EQ(ShownCounts("/cycle/Gone"), (std::vector<int>{-1, 10, -1}));
    }
    // The message removed its ten parameters when it was destroyed, while its folder stayed behind
    // with 0.
    EXPECT_EQ(ShownCounts("/cycle/Gone"), (std::vector<int>{-1, 0, -1}));
}

// Messages log their value changes; they go to a folder of the test's own.
class NCycleMessageTest : public testsupport::LoggedTest {};

// Commands cross from the test's thread to the cycle's thread.
using NCycleConcurrency = NCycleTest;

TEST_F(NCycleConcurrency, CommandsAreTakenAndAcknowledgedInTurn) {
    std::mutex seenLock;  // guards seen
    std::vector<int> seen;
    // Declared before it is assigned because the function passes itself on to the next state. It
    // is captured by reference and must therefore outlive the cycle.
    NextFn waitForCommands;
    waitForCommands = [&](NCycleCommand& command) -> std::unique_ptr<NCycleState> {
        // No order is pending, so the cycle stays in this state and asks again.
        if (!command.mNewCommand.GetValue())
            return nullptr;
        // Read before Acknowledge: from then on the sender may write the next command over this
        // one.
        const int id = command.mCommandId.GetValue();
        {
            std::lock_guard<std::mutex> hold(seenLock);
            // Packs the id and the parameter into one number: command 1 with parameter 7 gives
            // 107.
            seen.push_back(id * 100 + command.mIntParameterA.GetValue());
        }
        // Clears the new-command flag, which lets a sender blocked in SendCommand go on with its
        // next command.
        command.Acknowledge();
        if (id == 3)
            return Final(mScript);
        // A fresh state for each further command, with the same function, so the chain goes on
        // until id 3 ends it.
        return std::make_unique<NStartState>(mScript, nullptr, waitForCommands);
    };
    NCycle cycle(std::make_unique<NStartState>(mScript, nullptr, waitForCommands), nullptr,
                 "Commands");
    cycle.Resume();
    // Set before the command is sent, because the cycle may take the command as soon as the flag
    // is up.
    cycle.GetCommand().mIntParameterA.SetValue(7);
    cycle.SendCommand(1);
    cycle.SendCommand(1);  // waits until the first was acknowledged
    cycle.SendCommand(3);
    ASSERT_TRUE(cycle.WaitForEnd(5000));
    // The cycle's thread has ended, so the list can be read without the lock.
    EXPECT_EQ(seen, (std::vector<int>{107, 107, 307}));
    EXPECT_FALSE(cycle.GetCommand().mNewCommand.GetValue());
}

TEST_F(NCycleConcurrency, RequestStopReleasesAWaitingSenderAndEndsTheCycle) {
    // Nobody acknowledges: the second command waits until the stop.
    NCycle cycle(std::make_unique<NStartState>(mScript, nullptr, nullptr), nullptr, "Stopping");
    cycle.Resume();
    // Returns at once since no earlier command is pending; it leaves the flag up for the next
    // sender to wait on.
    cycle.SendCommand(4);
    std::atomic<bool> sent{false};
    // Needs a thread of its own because this send blocks, and the test must be free to request the
    // stop.
    std::thread sender([&] {
        cycle.SendCommand(5);
        sent.store(true);
    });
    NClock::Sleep(100);
    // The command from the test's thread is still unacknowledged after 100 ms, so the sender must
    // still be waiting.
    EXPECT_FALSE(sent.load());
    cycle.RequestStop();
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(cycle.GetCommand().mCommandId.GetValue(), 5);  // still written
    ASSERT_TRUE(cycle.WaitForEnd(5000));
    EXPECT_TRUE(cycle.GetStatus().mStopRequested.GetValue());
    // The state had no successor to offer when the stop came, and the log says so instead of
    // naming a next state.
    EXPECT_TRUE(Contains(LogOf("Stopping"), "NO NEXT STATE!!!"));
}

TEST_F(NCycleConcurrency, SendingToAnEndedCycleDoesNotWaitForAnAcknowledgement) {
    // The command pending when the cycle reached its final state is never acknowledged.
    NCycle cycle(Final(mScript), nullptr, "Ended");
    // Raises the flag by hand before the start. The final state does not look at commands, so the
    // flag is still up when the cycle has ended.
    cycle.GetCommand().mNewCommand.SetValue(true);
    ASSERT_TRUE(RunToEnd(cycle));
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        cycle.SendCommand(6);
        sent.store(true);
    });
    // Bounded generously: the send returns at once, the bound only ends a test that would hang.
    for (int i = 0; i < 3000 && !sent.load(); ++i)
        NClock::Sleep(10);
    EXPECT_TRUE(sent.load());
    if (!sent.load())
        cycle.RequestStop();  // releases the sender so the test ends
    sender.join();
    // The command is written even though no thread is left to take it; only the waiting is left
    // out.
    EXPECT_EQ(cycle.GetCommand().mCommandId.GetValue(), 6);
}

TEST_F(NCycleConcurrency, CommandSetThroughTheTerminalReachesTheCycle) {
    std::atomic<int> seen{0};
    NextFn takeCommand = [&](NCycleCommand& command) -> std::unique_ptr<NCycleState> {
        if (!command.mNewCommand.GetValue())
            return nullptr;
        // Stored before the cycle moves on to its final state, so the value is complete once
        // WaitForEnd has returned.
        seen.store(command.mCommandId.GetValue() * 100 + command.mIntParameterA.GetValue());
        command.Acknowledge();
        return Final(mScript);
    };
    NRegisteredCycle cycle(std::make_unique<NStartState>(mScript, nullptr, takeCommand), "Remote");
    TerminalSession panel(nullptr, 1);
    // A second session, because changes are reported to the terminal that asked to watch them and
    // here another one makes the change.
    TerminalSession watcher(nullptr, 2);
    EXPECT_EQ(watcher.Run("var /cycle/Remote/command/newCommand watch silent"), "");
    cycle.Resume();
    const std::string updated = "MSG: OK: value updated\r\n";
    EXPECT_EQ(panel.Run("set /cycle/Remote/command/intParameterA 7"), updated);
    EXPECT_EQ(panel.Run("set /cycle/Remote/command/commandId 3"), updated);
    // Must come last of the three: the flag releases the command, and the id and parameter have to
    // be in place by then.
    EXPECT_EQ(panel.Run("set /cycle/Remote/command/newCommand true"), updated);
    ASSERT_TRUE(cycle.WaitForEnd(5000));
    // Command 3 with parameter 7, so 3 * 100 + 7.
    EXPECT_EQ(seen.load(), 307);
    // The panel's order and the cycle's acknowledgement, as another terminal saw them. A watcher
    // is sent the value as it stands when it is told, so when the cycle acknowledges at once the
    // first event may already show the acknowledged value; the last always does.
    const std::string seenByWatcher = watcher.Take();
    const std::string prefix = "EVT: var /cycle/Remote/command/newCommand set value ";
    EXPECT_TRUE(seenByWatcher == prefix + "true\r\n" + prefix + "false\r\n" ||
                seenByWatcher == prefix + "false\r\n" + prefix + "false\r\n")
        << seenByWatcher;
    EXPECT_EQ(mScript.Executed(), (std::vector<std::string>{"NStartState", "NWorkState"}));
}

TEST_F(NCycleConcurrency, DestroyingARunningCycleStopsItAndTakesItsValuesOut) {
    // The states wait for an order that never comes.
    const auto waitUntilAsked = [](NScript& script) {
        // Waits at most 400 x 5 ms, about two seconds. Once a state has been asked, the thread is
        // known to be in its waiting loop and not merely about to start.
        for (int i = 0; i < 400 && script.mAsks.load() == 0; ++i)
            NClock::Sleep(5);
        return script.mAsks.load() > 0;
    };
    {
        // A plain cycle without a destructor of its own kind, so stopping and joining the thread
        // falls to NCycle itself.
        NCycle cycle(std::make_unique<NStartState>(mScript, nullptr, nullptr), nullptr, "Plain");
        cycle.Resume();
        ASSERT_TRUE(waitUntilAsked(mScript));
    }
    // This line can only be there if the thread was ended in the ordinary way during destruction.
    EXPECT_EQ(LogOf("Plain").back(), "Cycle ended");

    // A new script, because the first one's count is already above zero and would let the next
    // wait return at once.
    NScript script;
    {
        NRegisteredCycle cycle(std::make_unique<NStartState>(script, nullptr, nullptr), "Running");
        cycle.Resume();
        ASSERT_TRUE(waitUntilAsked(script));
        EXPECT_EQ(ShownCounts("/cycle/Running"), (std::vector<int>{9, 10, 3}));
    }
    EXPECT_EQ(ShownCounts("/cycle/Running"), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(LogOf("Running").back(), "Cycle ended");
}

TEST_F(NCycleMessageTest, SerializesTypeBeforeButtonsAndCarriesThePicture) {
    NCycleMessage message;
    message.mType.SetValue(2);
    message.mButtons.SetValue(3);
    message.mText.SetValue("Remove lens");
    message.mResponseId.SetValue(1);
    message.mStringValueA.SetValue("R");
    message.GetImage().SetData({0xFF, 0xD8, 0xFF, 0xD9});
    NIoStream stream;
    message.Write(stream);

    // Peek leaves the stream unread, so the same bytes can be read into the copy further down.
    const std::string bytes = stream.Peek();
    // "type": integer kind 1, valid, not empty, empty means invalid, its name, limits, value.
    const std::string type(
        "\x01\x00\x00\x00\xFF\x00\xFFtype\x00\x00\x00\x00\x00\xFF\xFF\xFF\x7F"
        "\x02\x00\x00\x00",
        24);
    ASSERT_GE(bytes.size(), type.size());
    EXPECT_EQ(bytes.substr(0, type.size()), type);
    // The next record also starts with a four-byte kind and three flag bytes, so its name begins
    // seven bytes in. Finding "buttons" there fixes the order of the two records.
    EXPECT_EQ(bytes.substr(type.size() + 7, 7), std::string("buttons"));
    // The four picture bytes follow their own length, written as a four-byte integer with the low
    // byte first.
    const std::string picture("\x04\x00\x00\x00\xFF\xD8\xFF\xD9", 8);
    EXPECT_NE(bytes.find(picture), std::string::npos);

    NCycleMessage copy;
    copy.Read(stream);
    // Nothing may be left over: Read has to consume exactly what Write produced.
    EXPECT_TRUE(stream.IsEmpty());
    EXPECT_EQ(copy.mType.GetValue(), 2);
    EXPECT_EQ(copy.mButtons.GetValue(), 3);
    EXPECT_EQ(copy.mText.GetValue(), "Remove lens");
    EXPECT_EQ(copy.mResponseId.GetValue(), 1);
    EXPECT_EQ(copy.mStringValueA.GetValue(), "R");
    // Was never set in the original, so this shows that emptiness is carried over and does not
    // turn into a plain 0.
    EXPECT_TRUE(copy.mIntValueA.IsEmpty());
    EXPECT_EQ(copy.GetImage().GetData(), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}));
}

TEST_F(NCycleMessageTest, ShortOrMismatchedRecordsThrow) {
    NCycleMessage message;
    NIoStream full;
    message.Write(full);
    const std::string bytes = full.Peek();

    NIoStream cut;
    // Leaves out the last three bytes, so reading gets through the earlier records and runs out of
    // data at the very end.
    cut.WriteText(bytes.substr(0, bytes.size() - 3));
    NCycleMessage shortRead;
    EXPECT_THROW(shortRead.Read(cut), NUtilsException);

    NIoStream wrongKind;
    wrongKind.WriteInt(3);  // a text record where "type" is expected
    NCycleMessage mismatched;
    EXPECT_THROW(mismatched.Read(wrongKind), NException);

    // A whole text record where "type" is expected is refused, and "type" stays as it was.
    NIoStream textFirst;
    message.mText.Write(textFirst);
    for (int i = 0; i < 3; ++i)
        textFirst.WriteInt(0);
    NCycleMessage kept;
    kept.mType.SetValue(3);
    try {
        kept.Read(textFirst);
        // Reached only if Read did not throw; the checks after the block still run.
        ADD_FAILURE() << "a text record was taken for an integer";
    } catch (const NException& e) {
        EXPECT_EQ(e.GetNumber(), NUtilsException::kStreamEmpty);
    }
    EXPECT_EQ(kept.mType.GetType(), NParamType::Int);
    EXPECT_EQ(kept.mType.GetValue(), 3);
    EXPECT_EQ(kept.mType.GetName(), "type");
}

// Every byte of a message's binary form, fresh and filled.
TEST_F(NCycleMessageTest, WritesItsRecordsByteForByte) {
    // The expected bytes are fixed here because a round trip alone would not notice a change made
    // in Write and Read alike. Data already written in this form depends on it.
    const std::string fresh =
        "01000000FF00FF747970650000000000FFFFFF7F0000000001000000FF00FF627574746F6E730000000000FF"
        "FFFF7F0000000001000000FF00FF74657874537472696E6749640000000000FFFFFF7F0000000001000000FF"
        "00FF746578744C696249640000000000FFFFFF7F000000000300000000FFFF74657874002000000000000000"
        "0001000000FF00FF726573706F6E736549640000000000FFFFFF7F000000000100000000FFFF696E7456616C"
        "7565410000000000FFFFFF7F000000000200000000FFFF646F75626C6556616C756541000000000000000000"
        "0000C0FFFFFFDF4100000000000000000300000000FFFF737472696E6756616C756541002000000000010000"
        "00FF00FF737461746500000000000400000000000000";
    // The same message after the setters below. A changed value, record order or parameter limit
    // shows up here as a difference.
    const std::string filled =
        "01000000FF00FF747970650000000000FFFFFF7F0200000001000000FF00FF627574746F6E730000000000FF"
        "FFFF7F0300000001000000FF00FF74657874537472696E6749640000000000FFFFFF7F0B00000001000000FF"
        "00FF746578744C696249640000000000FFFFFF7F0C000000030000000000FF74657874002000000052656D6F"
        "7665206C656E730004000000FFD8FFD901000000FF00FF726573706F6E736549640000000000FFFFFF7F0100"
        "000001000000FF00FF696E7456616C7565410000000000FFFFFF7F0700000002000000FF00FF646F75626C65"
        "56616C7565410000000000000000000000C0FFFFFFDF41000000000000F83F030000000000FF737472696E67"
        "56616C7565410020000000520001000000FF00FF737461746500000000000400000004000000";
    NCycleMessage message;
    NIoStream stream;
    message.Write(stream);
    EXPECT_EQ(Hex(stream.Peek()), fresh);

    message.mType.SetValue(2);
    message.mButtons.SetValue(3);
    message.mTextStringId.SetValue(11);
    message.mTextLibId.SetValue(12);
    message.mText.SetValue("Remove lens");
    message.mResponseId.SetValue(1);
    message.mIntValueA.SetValue(7);
    message.mDoubleValueA.SetValue(1.5);
    message.mStringValueA.SetValue("R");
    message.mState.SetValue(4);
    message.GetImage().SetData({0xFF, 0xD8, 0xFF, 0xD9});
    // Drops the bytes of the fresh message; the second Write would otherwise be appended behind
    // them.
    stream.Clear();
    message.Write(stream);
    EXPECT_EQ(Hex(stream.Peek()), filled);

    // Read back, written again: the same bytes; the parameters keep their own names even when
    // a record carries another.
    std::string renamed = stream.Peek();
    // The replacement has the same seven letters' length, so all bytes behind it keep their place
    // and only the name differs.
    renamed.replace(renamed.find("buttons"), 7, "BUTTONS");
    NIoStream input;
    input.WriteText(renamed);
    NCycleMessage copy;
    copy.Read(input);
    EXPECT_TRUE(input.IsEmpty());
    EXPECT_EQ(copy.mButtons.GetName(), "buttons");
    EXPECT_EQ(copy.mDoubleValueA.GetValue(), 1.5);
    NIoStream again;
    copy.Write(again);
    // The renamed record was read, yet the copy writes "buttons" again, so the output equals the
    // bytes from before the renaming.
    EXPECT_EQ(Hex(again.Peek()), filled);
}

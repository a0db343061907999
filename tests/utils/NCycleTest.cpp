#include "src/utils/NCycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "src/utils/NClock.h"
#include "src/utils/NException.h"
#include "support/TempDir.h"

using namespace NUtils;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// What the states of one test did, shared with the test's thread.
struct NScript {
    std::mutex mLock;  // guards mExecuted
    std::vector<std::string> mExecuted;
    std::atomic<int> mAsks{0};

    void Executed(const std::string& name) {
        std::lock_guard<std::mutex> hold(mLock);
        mExecuted.push_back(name);
    }
    std::vector<std::string> Executed() {
        std::lock_guard<std::mutex> hold(mLock);
        return mExecuted;
    }
};

using NextFn = std::function<std::unique_ptr<NCycleState>(NCycleCommand&)>;

// A state whose action and successor are given by the test.
class NScriptedState : public NCycleState {
public:
    NScriptedState(NScript& script, std::function<void()> action, NextFn next,
                   std::unique_ptr<NCycleState> error = nullptr, bool final = false)
        : NCycleState(std::move(error), final),
          mScript(script),
          mAction(std::move(action)),
          mNext(std::move(next)) {}
    void ExecuteState() override {
        mScript.Executed(GetTypeName());
        if (mAction)
            mAction();
    }
    std::unique_ptr<NCycleState> GetNextState(NCycleCommand& command) override {
        ++mScript.mAsks;
        return mNext ? mNext(command) : nullptr;
    }

private:
    NScript& mScript;
    std::function<void()> mAction;
    NextFn mNext;
};

#define TEST_STATE(Name)                      \
    class Name : public NScriptedState {      \
    public:                                   \
        using NScriptedState::NScriptedState; \
    }
TEST_STATE(NStartState);
TEST_STATE(NWorkState);
TEST_STATE(NRecoverState);

std::unique_ptr<NCycleState> Final(NScript& script) {
    return std::make_unique<NWorkState>(script, nullptr, nullptr, nullptr, true);
}

// Records what the cycle hands to the registry.
class NRecordingLink : public NCycleRegistryLink {
public:
    void ValueChanged(const std::string& path, const NCycleValueBase& value) override {
        std::lock_guard<std::mutex> hold(mLock);
        mChanges.push_back(path + "=" + value.ToText());
    }
    void UnregisterGroup(const std::string& groupPath) override {
        std::lock_guard<std::mutex> hold(mLock);
        mUnregistered.push_back(groupPath);
    }
    std::vector<std::string> Changes() {
        std::lock_guard<std::mutex> hold(mLock);
        return mChanges;
    }
    std::mutex mLock;  // guards both lists
    std::vector<std::string> mChanges;
    std::vector<std::string> mUnregistered;
};

class NCycleTest : public ::testing::Test {
protected:
    void SetUp() override { NLog::SetFolder(mDir.Path()); }

    // The messages the cycle of that name logged, in order.
    std::vector<std::string> LogOf(const std::string& cycleName) {
        NLog::Instance().FlushAll();
        std::istringstream lines(ReadFile(NLog::GetCategoryPath(NLogCategory::Cycle)));
        std::vector<std::string> messages;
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
        return cycle.WaitForEnd(5000);
    }

    TempDir mDir;
    NScript mScript;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST_F(NCycleTest, CycleWithoutInitialStateLogsNoneAndEndsAtOnce) {
    NCycle cycle(nullptr, std::make_unique<NCycleStatus>(), "Empty");
    ASSERT_TRUE(RunToEnd(cycle));
    const auto log = LogOf("Empty");
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "===================================================================");
    EXPECT_EQ(log[1], "Cycle created");
    EXPECT_EQ(log[2], "Initial state = NONE");
    EXPECT_EQ(log.back(), "Cycle ended");
}

TEST_F(NCycleTest, FinalFirstStateRunsOnceAndEndsTheCycle) {
    NCycle cycle(Final(mScript), std::make_unique<NCycleStatus>(), "Once");
    EXPECT_EQ(cycle.GetStatus().mCycleState.Get(), "NWorkState");
    ASSERT_TRUE(RunToEnd(cycle));

    EXPECT_EQ(mScript.Executed(), std::vector<std::string>{"NWorkState"});
    EXPECT_EQ(mScript.mAsks.load(), 0);
    EXPECT_EQ(cycle.GetStatus().mCycleState.Get(), "");
    EXPECT_EQ(
        LogOf("Once"),
        (std::vector<std::string>{
            "===================================================================", "Cycle created",
            "Initial state = NWorkState", "Cycle started", "Start execution of state: NWorkState",
            "End execution of state: NWorkState", "This is a final state", "Cycle ended"}));
}

TEST_F(NCycleTest, WaitingStateIsAskedAgainUntilItNamesTheNextState) {
    int answers = 0;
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
    NCycleStatus* status = nullptr;
    auto owned = std::make_unique<NCycleStatus>();
    status = owned.get();
    auto recover = std::make_unique<NRecoverState>(
        mScript, [&] { status->mErrorCode.Set(0); }, nullptr, nullptr, true);
    auto first = std::make_unique<NStartState>(
        mScript, [&] { status->mErrorCode.Set(5); }, [&](NCycleCommand&) { return Final(mScript); },
        std::move(recover));
    NCycle cycle(std::move(first), std::move(owned), "Failing");
    ASSERT_TRUE(RunToEnd(cycle));

    EXPECT_EQ(mScript.Executed(), (std::vector<std::string>{"NStartState", "NRecoverState"}));
    EXPECT_EQ(mScript.mAsks.load(), 0);
    const auto log = LogOf("Failing");
    EXPECT_TRUE(Contains(log, "An error #5 occur"));
    EXPECT_TRUE(Contains(log, "Will jump to error state: NRecoverState"));
}

TEST_F(NCycleTest, ErrorCodeWithoutErrorStateEndsTheCycleInsteadOfWaitingForever) {
    auto owned = std::make_unique<NCycleStatus>();
    NCycleStatus* status = owned.get();
    auto first = std::make_unique<NStartState>(
        mScript, [&] { status->mErrorCode.Set(9); },
        [&](NCycleCommand&) { return Final(mScript); });
    NCycle cycle(std::move(first), std::move(owned), "NoFallback");
    ASSERT_TRUE(RunToEnd(cycle));

    EXPECT_EQ(mScript.Executed(), std::vector<std::string>{"NStartState"});
    EXPECT_EQ(cycle.GetStatus().mErrorCode.Get(), 9);  // left for the owner to see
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
        EXPECT_EQ(log.back(), "Cycle ended");
    }
}

TEST_F(NCycleTest, StandardExceptionTextIsLogged) {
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
class NDeepState : public NScriptedState {
public:
    using NScriptedState::NScriptedState;
};
template <typename T>
class NTemplateState : public NScriptedState {
public:
    using NScriptedState::NScriptedState;
};
}  // namespace outer::inner

TEST_F(NCycleTest, PublishesPlainClassNamesUnderTheCyclePath) {
    EXPECT_EQ(PlainTypeName(typeid(outer::inner::NTemplateState<outer::inner::NDeepState>).name()),
              "NTemplateState");
    NRecordingLink link;
    auto first = std::make_unique<outer::inner::NDeepState>(
        mScript, nullptr, [&](NCycleCommand&) { return Final(mScript); });
    NCycle cycle(std::move(first), nullptr, "Names");
    cycle.SetRegistryLink(&link);
    ASSERT_TRUE(RunToEnd(cycle));
    EXPECT_EQ(mScript.Executed(), (std::vector<std::string>{"NDeepState", "NWorkState"}));
    const auto changes = link.Changes();
    EXPECT_TRUE(Contains(changes, "/cycle/Names/status/CycleState=NDeepState"));
    EXPECT_TRUE(Contains(changes, "/cycle/Names/status/CycleState=NWorkState"));
    EXPECT_EQ(changes.back(), "/cycle/Names/status/CycleState=");
}

TEST_F(NCycleTest, MessageGroupIsUnregisteredWhenTheCycleGoes) {
    NRecordingLink link;
    {
        NCycle cycle(nullptr, nullptr, "Gone");
        cycle.SetRegistryLink(&link);
        EXPECT_EQ(cycle.GetParamGroup().GetPath(), "/cycle/Gone/");
    }
    EXPECT_EQ(link.mUnregistered, std::vector<std::string>{"/cycle/Gone/message/"});
}

// Commands cross from the test's thread to the cycle's thread.
using NCycleConcurrency = NCycleTest;

TEST_F(NCycleConcurrency, CommandsAreTakenAndAcknowledgedInTurn) {
    std::mutex seenLock;  // guards seen
    std::vector<int> seen;
    NextFn waitForCommands;
    waitForCommands = [&](NCycleCommand& command) -> std::unique_ptr<NCycleState> {
        if (!command.mNewCommand.Get())
            return nullptr;
        const int id = command.mCommandId.Get();
        {
            std::lock_guard<std::mutex> hold(seenLock);
            seen.push_back(id * 100 + command.mIntParameterA.Get());
        }
        command.Acknowledge();
        if (id == 3)
            return Final(mScript);
        return std::make_unique<NStartState>(mScript, nullptr, waitForCommands);
    };
    NCycle cycle(std::make_unique<NStartState>(mScript, nullptr, waitForCommands), nullptr,
                 "Commands");
    cycle.Resume();
    cycle.GetCommand().mIntParameterA.Set(7);
    cycle.SendCommand(1);
    cycle.SendCommand(1);  // waits until the first was acknowledged
    cycle.SendCommand(3);
    ASSERT_TRUE(cycle.WaitForEnd(5000));
    EXPECT_EQ(seen, (std::vector<int>{107, 107, 307}));
    EXPECT_FALSE(cycle.GetCommand().mNewCommand.Get());
}

TEST_F(NCycleConcurrency, RequestStopReleasesAWaitingSenderAndEndsTheCycle) {
    // Nobody acknowledges: the second command waits until the stop.
    NCycle cycle(std::make_unique<NStartState>(mScript, nullptr, nullptr), nullptr, "Stopping");
    cycle.Resume();
    cycle.SendCommand(4);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        cycle.SendCommand(5);
        sent.store(true);
    });
    NClock::Sleep(100);
    EXPECT_FALSE(sent.load());
    cycle.RequestStop();
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(cycle.GetCommand().mCommandId.Get(), 5);  // still written
    ASSERT_TRUE(cycle.WaitForEnd(5000));
    EXPECT_TRUE(cycle.GetStatus().mStopRequested.Get());
    EXPECT_TRUE(Contains(LogOf("Stopping"), "NO NEXT STATE!!!"));
}

TEST(NCycleMessage, SerializesTypeBeforeButtonsAndCarriesThePicture) {
    NCycleMessage message;
    message.mType.Set(2);
    message.mButtons.Set(3);
    message.mText.Set("Remove lens");
    message.mResponseId.Set(1);
    message.mStringValueA.Set("R");
    message.GetImage().SetData({0xFF, 0xD8, 0xFF, 0xD9});
    NIoStream stream;
    message.Write(stream);

    const std::string bytes = stream.Peek();
    // "type": integer kind 1, valid, not empty, empty means invalid, its name, limits, value.
    const std::string type(
        "\x01\x00\x00\x00\xFF\x00\xFFtype\x00\x00\x00\x00\x00\xFF\xFF\xFF\x7F"
        "\x02\x00\x00\x00",
        24);
    ASSERT_GE(bytes.size(), type.size());
    EXPECT_EQ(bytes.substr(0, type.size()), type);
    EXPECT_EQ(bytes.substr(type.size() + 7, 7), std::string("buttons"));
    const std::string picture("\x04\x00\x00\x00\xFF\xD8\xFF\xD9", 8);
    EXPECT_NE(bytes.find(picture), std::string::npos);

    NCycleMessage copy;
    copy.Read(stream);
    EXPECT_TRUE(stream.IsEmpty());
    EXPECT_EQ(copy.mType.Get(), 2);
    EXPECT_EQ(copy.mButtons.Get(), 3);
    EXPECT_EQ(copy.mText.Get(), "Remove lens");
    EXPECT_EQ(copy.mResponseId.Get(), 1);
    EXPECT_EQ(copy.mStringValueA.Get(), "R");
    EXPECT_TRUE(copy.mIntValueA.IsEmpty());
    EXPECT_EQ(copy.GetImage().GetData(), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}));
}

TEST(NCycleMessage, ShortOrMismatchedRecordsThrow) {
    NCycleMessage message;
    NIoStream full;
    message.Write(full);
    const std::string bytes = full.Peek();

    NIoStream cut;
    cut.WriteText(bytes.substr(0, bytes.size() - 3));
    NCycleMessage shortRead;
    EXPECT_THROW(shortRead.Read(cut), NUtilsException);

    NIoStream wrongKind;
    wrongKind.WriteInt(3);  // a text record where "type" is expected
    NCycleMessage mismatched;
    EXPECT_THROW(mismatched.Read(wrongKind), NException);
}

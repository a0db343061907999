// The entry of a job number and the load of the next job, with the program's host link in
// process: built-in test jobs and previous-job files come back as host statuses through the
// mailbox, the way the screen receives them.

#include "UI/JobRun/JobEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Comm/DCS/DcsHostLink.h"
#include "UI/JobRun/HostJobs.h"
#include "UI/JobRun/JobAnswers.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobRun/JobRunFakes.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using jobrun::FakeLoaders;
using jobrun::FakeScreen;
using jobrun::FakeSources;

namespace {

// Runs the entry of a job number through to a loaded job. The entry asks the host link, the link
// posts its answer to the mailbox, Deliver passes it to THostJobs, which queues the job, and
// LoadNextJob takes it from there into the current one. An answer stays in the mailbox until a
// test calls Deliver, so a test can look at the entry's own effects first. The last tests need no
// rig and check the automatic answers, the auto start and the feed rate text.
class FakeEntryScreen : public TJobEntryScreen {
public:
    std::vector<std::string> calls;
    void ShowOperationMode() override { calls.push_back("ShowOperationMode"); }
    void SelectDrillPanel() override { calls.push_back("SelectDrillPanel"); }
    void ResetJobRunState() override { calls.push_back("ResetJobRunState"); }
    void CurrentJobLoaded() override { calls.push_back("CurrentJobLoaded"); }
    void RedisplaySize() override { calls.push_back("RedisplaySize"); }
    // Modes are kept apart from the call names, so a test can compare their order and leaves the
    // lists of calls unaffected.
    void ShowJobNumberMode(TJobNumberMode mode) override { shownModes.push_back(mode); }
    void ShowCurrentJobNumber() override { ++currentNumberShown; }
    void UseDefaultMaterialNext() override { calls.push_back("UseDefaultMaterialNext"); }
    std::vector<TJobNumberMode> shownModes;
    int currentNumberShown = 0;
};

// The job screen's run side over the program's host link, on a data folder of its own.
class JobEntryRig : public ::testing::Test {
protected:
    // The link, the host jobs and the entry share one context: a record the link leaves there is
    // the one the host jobs convert.
    JobEntryRig()
        : mailbox([this] { ++posted; }),
          link(context),
          jobs(context, current, queue, sources, screen, loaders),
          entry(context, loaders, entryScreen, &link) {
        context.SetDataFolder(dir.Path());
        context.SetStatusReceiver(&mailbox);
        THostJobSettings settings;
        settings.PreviousJobsFolder = dir / "previousjobs";
        jobs.SetSettings(settings);
    }
    // The mailbox is declared after the context and so is destroyed before it; the context has to
    // let go of its pointer first.
    ~JobEntryRig() override { context.SetStatusReceiver(nullptr); }

    // Hands every posted status to the screen's handling, as the message loop would.
    int Deliver() {
        int handled = 0;
        DcsHostStatus status;
        // Runs until the mailbox is empty, so a status posted while another is being handled is
        // delivered as well. The count lets a test require exactly one answer.
        while (mailbox.Take(status)) {
            jobs.HandleHostStatus(status);
            ++handled;
        }
        return handled;
    }

    testsupport::TempDir dir;
    int posted = 0;
    DcsContext context;
    THostStatusMailbox mailbox;
    DcsHostLink link;
    NJob current;
    NJobFiles::TJobQueue queue;
    FakeSources sources;
    FakeScreen screen;
    FakeLoaders loaders;
    THostJobs jobs;
    FakeEntryScreen entryScreen;
    TJobEntry entry;
};

// "0" acts as a command, not as a job number. The record placed beforehand shows the difference:
// it survives here, whereas the entry of 003 in the next test drops one.
TEST_F(JobEntryRig, ZeroResetsTheRunStateAndAsksNothing) {
    context.Queue().PushBack(jobrun::MakeRecord());
    entry.EnterJobNumber("0");
    EXPECT_EQ(entryScreen.calls,
              (std::vector<std::string>{"ShowOperationMode", "ResetJobRunState"}));
    EXPECT_EQ(context.Queue().Count(), 1U) << "no host record dropped";
    EXPECT_EQ(posted, 0);
}

TEST_F(JobEntryRig, TestJobLoadsWithTheDefaultMaterialFlag) {
    context.Queue().PushBack(jobrun::MakeRecord("STALE"));
    entry.EnterJobNumber("003");
    // The flag is raised during the entry itself, before the answer has been delivered, so it is
    // in place when the job is loaded.
    EXPECT_EQ(entryScreen.calls.back(), "UseDefaultMaterialNext");
    EXPECT_EQ(Deliver(), 1);
    ASSERT_EQ(queue.size(), 1U) << "the stale record was dropped, the test job queued";
    EXPECT_STREQ(queue.front()->GetNumber(), "003");
    EXPECT_FALSE(queue.front()->GetRightEye()->GetUseTraceSizeAdjustment())
        << "a built-in job is not a host job";
    EXPECT_EQ(screen.calls, std::vector<std::string>{"LoadNextJob"});

    // Loading consumes the job: its content is now in the current job and the queue is empty.
    ASSERT_TRUE(entry.LoadNextJob(current, queue, dir / "temp", dir / "previousjobs"));
    EXPECT_STREQ(current.GetNumber(), "003");
    EXPECT_TRUE(queue.empty());
}

TEST_F(JobEntryRig, InternalModeTakesThePreviousJobFileWithoutAHostRequest) {
    NJob saved;
    saved.SetNumber("1234");
    // Marks the saved job, so that the eye setting read back below shows the queued job came from
    // the file.
    saved.SetEyesToProcess('L');
    ASSERT_TRUE(NJobFiles::SaveJobSection(saved, dir / "previousjobs", NJobFiles::kPostCycle));
    // One step from the normal mode leads to the internal one, which the context has to know
    // before the number is entered.
    entry.NextMode();
    ASSERT_EQ(entry.GetMode(), TJobNumberMode::Internal);
    EXPECT_TRUE(context.IsInternalJobMode());
    screen.enteredNumber = "1234";
    entry.EnterJobNumber("1234");
    // The built-in job 003 asks for the default material, a previous job must not. Counting rules
    // the call out at any place in the list.
    EXPECT_EQ(
        std::count(entryScreen.calls.begin(), entryScreen.calls.end(), "UseDefaultMaterialNext"),
        0);
    EXPECT_EQ(Deliver(), 1);
    ASSERT_EQ(queue.size(), 1U);
    EXPECT_EQ(queue.front()->GetEyesToProcess(), 'L') << "the job of the file";
    EXPECT_TRUE(screen.previousJobLoaded);
}

TEST_F(JobEntryRig, InternalModeWithAnUnreadableFileQueuesNothing) {
    fs::create_directories(dir / "previousjobs");
    testsupport::WriteFile(dir / "previousjobs/555.xml", "not xml at all <");
    entry.NextMode();
    entry.EnterJobNumber("555");
    // The link still answers with one status; handling it is what reports the file as unreadable.
    EXPECT_EQ(Deliver(), 1);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(screen.unreadable.size(), 1U);
    EXPECT_TRUE(screen.calls.empty()) << "no load after an unreadable file";
}

// The modes go round in three steps: normal, internal, host, normal. The context's flags follow:
// internal job mode is off again in host mode, and the frame library bypass is on there and off
// after the step back to normal.
TEST_F(JobEntryRig, ModesCycleAndTellTheHostLink) {
    EXPECT_STREQ(JobNumberModeText(entry.GetMode()), "Job Number");
    entry.NextMode();
    EXPECT_STREQ(JobNumberModeText(entry.GetMode()), "Job Number - Internal");
    entry.NextMode();
    EXPECT_STREQ(JobNumberModeText(entry.GetMode()), "Job Number - Host");
    EXPECT_FALSE(context.IsInternalJobMode());
    EXPECT_TRUE(context.IsFrameLibraryBypass());
    entry.NextMode();
    EXPECT_EQ(entry.GetMode(), TJobNumberMode::Normal);
    EXPECT_FALSE(context.IsFrameLibraryBypass());
}

// Enter on an empty field steps the mode and names it; it asks the host link for nothing.
TEST_F(JobEntryRig, EnterOnAnEmptyFieldStepsTheModeAndAsksNothing) {
    // Three steps are one full round, so the mode is normal again afterwards.
    for (int i = 0; i < 3; ++i)
        entry.OnJobNumberKey("");
    EXPECT_EQ(entryScreen.shownModes,
              (std::vector<TJobNumberMode>{TJobNumberMode::Internal, TJobNumberMode::Host,
                                           TJobNumberMode::Normal}));
    EXPECT_EQ(posted, 0);
    // The fourth empty Enter leads from normal to internal, the mode that the number below needs.
    entry.OnJobNumberKey("");
    EXPECT_TRUE(context.IsInternalJobMode());
    // A number goes to the host link: in internal mode one without a previous job fails at once,
    // and the field is given the current job's number back.
    entry.OnJobNumberKey("4711");
    EXPECT_EQ(entryScreen.currentNumberShown, 1);
    // Four empty Enters showed four modes; entering a number adds none, as it does not step the
    // mode.
    EXPECT_EQ(entryScreen.shownModes.size(), 4U);
}

// The diagnostics screen's Cycle Loop Mode reaches the host link before each request and mode
// change, whatever the mode was when the entry began.
TEST_F(JobEntryRig, TheHostLinkLearnsTheCycleLoopModeBeforeEachRequest) {
    bool cycleLoop = true;
    // The lambda reads the local variable by reference, so changing it later is enough: the entry
    // asks again at its next request and needs no second call here.
    entry.SetCycleLoopSource([&cycleLoop] { return cycleLoop; });
    entry.EnterJobNumber("4711");
    EXPECT_TRUE(context.IsCycleLoopMode());
    entry.NextMode();
    EXPECT_TRUE(context.IsCycleLoopMode()) << "a mode change keeps it";
    EXPECT_TRUE(context.IsInternalJobMode());
    cycleLoop = false;
    entry.EnterJobNumber("4712");
    EXPECT_FALSE(context.IsCycleLoopMode());
    // Both modes live in the context, and refreshing one must not reset the other.
    EXPECT_TRUE(context.IsInternalJobMode()) << "the entry's own mode stays";
}

TEST_F(JobEntryRig, FailedRequestFlushesTheTrayWhileTheAutomationRuns) {
    loaders.automationRunning = true;
    loaders.automationCycle = true;
    entry.EnterJobNumber("98765");  // no host link, no file: refused at once
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{"ClearJobDataExpected", "Resume"}));

    // The second half has no automation cycle but loader type 2. The same refusal now goes out as
    // a command instead of the two calls above.
    loaders.calls.clear();
    loaders.automationCycle = false;
    loaders.loaderType = 2;
    entry.EnterJobNumber("98765");
    EXPECT_EQ(loaders.commands, std::vector<int32_t>{THostJobs::kJobDataFailed});
}

TEST_F(JobEntryRig, LoadInAutomationClearsTheLoadersNextJobAndSavesTheReplacedJob) {
    loaders.automationRunning = true;
    auto queued = std::make_shared<NJob>();
    queued->SetNumber("NEW");
    queue.push_back(queued);
    // The loader shares the queued job, so there are two references to it; the load has to clear
    // this one as well as empty the queue.
    loaders.automationNext = queued;
    current.SetNumber("OLD");
    ASSERT_TRUE(entry.LoadNextJob(current, queue, dir / "temp", dir / "previousjobs"));
    EXPECT_EQ(loaders.automationNext, nullptr);
    // The replaced job exists only in the current job, so it must be written to disk before NEW
    // takes its place. Its number becomes the file name.
    EXPECT_TRUE(fs::exists(dir / "previousjobs/OLD.xml"));
    EXPECT_STREQ(current.GetNumber(), "NEW");
    EXPECT_EQ(entryScreen.calls, (std::vector<std::string>{"CurrentJobLoaded", "RedisplaySize"}));

    entryScreen.calls.clear();
    EXPECT_FALSE(entry.LoadNextJob(current, queue, dir / "temp", dir / "previousjobs"));
    EXPECT_EQ(entryScreen.calls, std::vector<std::string>{"RedisplaySize"})
        << "an empty queue only redisplays the size";
}

// ---- automatic answers, auto start, feed rate ------------------------------------------------

class RecordingCycle : public TQuestionCycle {
public:
    // Keeps the last action only and stays empty when a question is left unanswered.
    std::string done;
    void Stop() override { done = "stop"; }
    void SetDontGrooveThinEdge() override { done = "no groove"; }
    void SetDontSafetyBevelThinEdge() override { done = "no safety bevel"; }
};

// One question code, the state of the settings and the action expected; an empty text means the
// cycle is not touched.
struct AnswerCase {
    uint32_t code;
    bool settingOn;
    const char* expected;
};

class AutomaticAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AutomaticAnswers, FollowTheCodeAndItsSetting) {
    const AnswerCase& c = GetParam();
    TAnswerSettings settings;
    // All three settings are switched together, and the question's code selects the one that
    // matters.
    settings.AlwaysReprobeSmaller = c.settingOn;
    settings.DontGrooveThinEdge = c.settingOn;
    settings.DontSafetyBevelThinEdge = c.settingOn;
    RecordingCycle cycle;
    AnswerCycleQuestion(c.code, &cycle, settings);
    EXPECT_EQ(cycle.done, c.expected) << "code " << c.code;
    AnswerCycleQuestion(c.code, nullptr, settings);  // no cycle: nothing happens
}

// Codes 12, 15 and 16 appear with the settings both on and off because their answer depends on
// them. Code 15, for example, gives up the groove when on and stops the cycle when off; code 12
// does nothing when on and stops when off.
INSTANTIATE_TEST_SUITE_P(
    Codes, AutomaticAnswers,
    ::testing::Values(AnswerCase{2, false, ""}, AnswerCase{3, true, "stop"},
                      AnswerCase{10, true, "stop"}, AnswerCase{11, false, ""},
                      AnswerCase{12, true, ""}, AnswerCase{12, false, "stop"},
                      AnswerCase{13, true, "stop"}, AnswerCase{14, false, "stop"},
                      AnswerCase{15, true, "no groove"}, AnswerCase{15, false, "stop"},
                      AnswerCase{16, true, "no safety bevel"}, AnswerCase{16, false, "stop"},
                      AnswerCase{17, false, ""}));

// The second argument chooses what decides. With 0 it is the last one, so a running cycle prevents
// the start. With 1 it is the third: false starts even during a cycle, true does not start even
// without one.
TEST(AutoStart, PressesStartOnlyWhenTheScreenShowsAndNothingRuns) {
    EXPECT_TRUE(ShouldAutoStart(true, 0, false, false));
    EXPECT_FALSE(ShouldAutoStart(true, 0, false, true)) << "a cycle runs";
    EXPECT_TRUE(ShouldAutoStart(true, 1, false, true)) << "automation decides with the setting";
    EXPECT_FALSE(ShouldAutoStart(true, 1, true, false));
    EXPECT_FALSE(ShouldAutoStart(false, 0, false, false)) << "hidden screen";
}

// The limit is exactly 100: 99 gives a text, 100 gives no value at all, not an empty text. A rate
// of 0 is still shown.
TEST(FeedRate, ShowsBelowOneHundredPercentOnly) {
    EXPECT_EQ(FeedRateText(99), "99%");
    EXPECT_EQ(FeedRateText(0), "0%");
    EXPECT_FALSE(FeedRateText(100).has_value());
    EXPECT_FALSE(FeedRateText(120).has_value());
}

}  // namespace

// The host-status handling of the job screen: every kind 0-15 in and out of automation, the
// conversion into queued or current jobs with the loaders' hand-off, the mailbox that carries
// statuses by value, and the automation's barcode.

#include "UI/JobRun/HostJobs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "UI/JobRun/JobFiles.h"
#include "UI/JobRun/JobRunFakes.h"
#include "src/job/NJob.h"
#include "src/utils/core/NLog.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using jobrun::FakeLoaders;
using jobrun::FakeScreen;
using jobrun::FakeSources;
using jobrun::MakeRecord;

namespace {

// Feeds host statuses one by one into THostJobs and compares what came out: texts and calls on the
// fake screen, commands to the fake loaders, and the job queue. A test of an arriving job first
// puts a record into the context's queue and then sends the status that has it converted; the
// order matters, as the status itself carries no job. Flags on the fakes, changed between
// statuses, decide whether a cycle or the automation is in the way. The mailbox test at the end
// works without this fixture.
class HostJobsTest : public ::testing::Test {
protected:
    HostJobsTest() : jobs(context, current, queue, sources, screen, loaders) {
        THostJobSettings settings;
        settings.PreviousJobsFolder = folder / "previousjobs";
        jobs.SetSettings(settings);
    }
    // Replaces the whole settings object, so the folder has to be set again; otherwise the test's
    // temporary folder would be lost.
    void Settings(int32_t automation, int32_t mode) {
        THostJobSettings settings;
        settings.Automation = automation;
        settings.OperationMode = mode;
        settings.PreviousJobsFolder = folder / "previousjobs";
        jobs.SetSettings(settings);
    }
    // What value and text mean depends on the code: a byte count for 0, the attempt for 1, a
    // message for 3, the trace size adjustment (1 or 0) for 4, a file path for 7.
    void Status(int code, int64_t value = 0, std::string text = std::string()) {
        jobs.HandleHostStatus(DcsHostStatus{code, value, std::move(text)});
    }
    // Both flags are needed for the automation's own reactions; a running automation without its
    // cycle takes another path, as the error tests show.
    void AutomationWaiting() {
        loaders.automationRunning = true;
        loaders.automationCycle = true;
    }

    testsupport::TempDir folder;
    DcsContext context;
    NJob current;
    NJobFiles::TJobQueue queue;
    FakeSources sources;
    FakeScreen screen;
    FakeLoaders loaders;
    // Declared last because it is built from the members above: they exist before it and are
    // destroyed after it.
    THostJobs jobs;
};

TEST_F(HostJobsTest, ProgressKindsShowTheirTextAndTheNextJobClearsIt) {
    Status(0, 812);
    EXPECT_EQ(screen.statusText, "Sending DCS packet of 812 bytes...");
    Status(1, 3);
    EXPECT_EQ(screen.statusText, "Retry attempt #3");
    Status(2);
    EXPECT_EQ(screen.statusText, "Format Error - invalid ANS record.");
    Status(3, 0, "Host says %s hello");
    EXPECT_EQ(screen.statusText, "Host says %s hello") << "a host text is shown, not formatted";
    context.Queue().PushBack(MakeRecord());
    Status(4, 1);
    EXPECT_EQ(screen.statusText, "");
    // 16 lies just past the known kinds: it must leave the text empty and bring up no error.
    Status(16);
    EXPECT_EQ(screen.statusText, "");
    EXPECT_TRUE(screen.hostErrors.empty());
}

// The one status moves the record all the way: out of the context's queue, converted into a job at
// the end of the job queue, and loaded. Its value 1 switches the trace size adjustment on in the
// converted eye.
TEST_F(HostJobsTest, JobWithoutAutomationIsQueuedAndLoadedAtOnce) {
    context.Queue().PushBack(MakeRecord("A1"));
    Status(4, 1);
    EXPECT_TRUE(context.Queue().IsEmpty());
    ASSERT_EQ(queue.size(), 1U);
    EXPECT_STREQ(queue.front()->GetNumber(), "A1");
    EXPECT_TRUE(queue.front()->GetRightEye()->GetUseTraceSizeAdjustment());
    EXPECT_EQ(screen.calls, std::vector<std::string>{"LoadNextJob"});
}

// Jobs that arrive while a cycle holds the current job wait (the operator reads so) and load
// once it has ended, each in turn, oldest first; a previous job recalled meanwhile as well.
TEST_F(HostJobsTest, JobsThatArriveWhileACycleHoldsTheJobLoadAfterIt) {
    screen.cycleHoldsJob = true;
    context.Queue().PushBack(MakeRecord("A1"));
    Status(4, 1);
    context.Queue().PushBack(MakeRecord("A2"));
    Status(4, 1);
    EXPECT_TRUE(screen.calls.empty()) << "nothing loaded under the cycle";
    // The text names the latest arrival only, although A1 is waiting as well.
    EXPECT_EQ(screen.statusText, "Job A2 received: it is loaded when the cycle has ended.");
    EXPECT_TRUE(jobs.IsJobWaitingForCycle());
    // An attempt made too early must not use up the waiting jobs; they still have to load after
    // the cycle.
    jobs.LoadWaitingJob();
    EXPECT_TRUE(screen.calls.empty()) << "the cycle still holds the job";
    screen.cycleHoldsJob = false;
    jobs.LoadWaitingJob();
    // One call after the cycle loads everything that waited: two jobs arrived, so LoadNextJob is
    // called twice.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"LoadNextJob", "LoadNextJob"}));
    EXPECT_FALSE(jobs.IsJobWaitingForCycle());
    jobs.LoadWaitingJob();
    EXPECT_EQ(screen.calls.size(), 2U) << "each waiting job once";
}

// A status takes one record, from the front of the context's queue, so two records need two
// statuses. The second one carries 0 and replaces the adjustment choice of the first.
TEST_F(HostJobsTest, JobsQueueOldestFirst) {
    context.Queue().PushBack(MakeRecord("FIRST"));
    context.Queue().PushBack(MakeRecord("SECOND"));
    Status(4, 1);
    Status(4, 0);
    ASSERT_EQ(queue.size(), 2U);
    EXPECT_STREQ(queue[0]->GetNumber(), "FIRST");
    EXPECT_STREQ(queue[1]->GetNumber(), "SECOND");
    EXPECT_FALSE(jobs.GetUseTraceSizeAdjustment()) << "the last kind 4 decides";
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"LoadNextJob", "LoadNextJob"}));
}

// One status for two records: A1 is converted and queued, while A2 is discarded, which leaves the
// context's queue empty with only one job to show for it.
TEST_F(HostJobsTest, AutomationSettingWithoutRunningAutomationDropsTheRestAndDoesNotLoad) {
    Settings(1, 0);
    context.Queue().PushBack(MakeRecord("A1"));
    context.Queue().PushBack(MakeRecord("A2"));
    Status(4, 1);
    EXPECT_TRUE(context.Queue().IsEmpty());
    EXPECT_EQ(queue.size(), 1U);
    EXPECT_TRUE(screen.calls.empty());
}

// Automation is set as in the test before; operation mode 2 instead of 0 is enough to have the job
// loaded again.
TEST_F(HostJobsTest, AnotherOperationModeLoadsTheJob) {
    Settings(1, 2);
    context.Queue().PushBack(MakeRecord());
    Status(4, 1);
    EXPECT_EQ(screen.calls, std::vector<std::string>{"LoadNextJob"});
}

TEST_F(HostJobsTest, RunningAutomationGetsTheQueuedJobShared) {
    Settings(1, 0);
    AutomationWaiting();
    loaders.automationHoldsJob = true;
    context.Queue().PushBack(MakeRecord("A1"));
    Status(4, 1);
    ASSERT_EQ(queue.size(), 1U);
    EXPECT_EQ(loaders.automationNext, queue.front()) << "the loader shares the queued job";
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{"SetAutomationNextJob", "Resume"}));
    // This gives up the queue's reference, so the number read next can only come through the
    // loader's own shared pointer.
    queue.clear();
    EXPECT_STREQ(loaders.automationNext->GetNumber(), "A1") << "still alive for the loader";
}

// Two jobs in turn, the first complete and the second without right-eye radii. The missing trace
// changes only the verdict: B2 is still queued and handed to the loaders, whose pointers both end
// up on it.
TEST_F(HostJobsTest, BlocklessCycleGetsTheJobAndTheJobDataCycleItsVerdict) {
    loaders.automationRunning = true;
    loaders.blocklessCycle = true;
    context.Queue().PushBack(MakeRecord("B1"));
    // Held in a local first because its radii have to be removed before it is moved into the
    // queue.
    auto noTrace = MakeRecord("B2");
    noTrace->Right.Radii.clear();
    context.Queue().PushBack(std::move(noTrace));
    Status(4, 1);
    Status(4, 1);
    EXPECT_EQ(loaders.commands,
              (std::vector<int32_t>{THostJobs::kJobValid, THostJobs::kJobDataFailed}));
    EXPECT_EQ(loaders.jobDataJob, queue.back());
    EXPECT_EQ(loaders.blocklessNext, queue.back());
}

// Kind 5 differs from kind 4 in where the job goes: it is converted straight into the current job,
// and the record is read without being taken from the context's queue.
TEST_F(HostJobsTest, FrameEditorJobGoesIntoTheCurrentJobAndStaysQueued) {
    AutomationWaiting();
    loaders.automationHoldsJob = true;
    context.Queue().PushBack(MakeRecord("FE1"));
    Status(5);
    EXPECT_STREQ(current.GetNumber(), "FE1");
    EXPECT_EQ(context.Queue().Count(), 1U) << "the record stays at the front";
    EXPECT_TRUE(queue.empty()) << "handed on but not queued";
    // The loader gets the address of the current job itself. That job is a member of the fixture,
    // so the shared pointer must not delete it.
    EXPECT_EQ(loaders.automationNext.get(), &current);
    EXPECT_EQ(screen.calls, std::vector<std::string>{"FrameEditorJobConverted"});
}

// The same number arrives twice, first as kind 4 with the adjustment on, then as kind 6. The back
// of the queue is the second one, which has it off, and the screen hears that the calibration job
// is ready only after the load.
TEST_F(HostJobsTest, CalibrationJobIsLoadedWithoutTraceSizeAdjustment) {
    context.Queue().PushBack(MakeRecord("002"));
    Status(4, 1);
    context.Queue().PushBack(MakeRecord("002"));
    Status(6);
    EXPECT_FALSE(queue.back()->GetRightEye()->GetUseTraceSizeAdjustment());
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"LoadNextJob", "LoadNextJob", "CalibrationJobReady"}));
}

TEST_F(HostJobsTest, PreviousJobFileIsQueuedAndFlagsTheMessage) {
    NJob saved;
    saved.SetNumber("1234");
    // The status carries only a path, so the job has to be on disk before kind 7 is sent.
    ASSERT_TRUE(NJobFiles::SaveJobSection(saved, folder / "previousjobs", NJobFiles::kPostCycle));
    Status(7, 0, folder / "previousjobs/1234.xml");
    EXPECT_TRUE(screen.previousJobLoaded);
    ASSERT_EQ(queue.size(), 1U);
    EXPECT_STREQ(queue.front()->GetNumber(), "1234");
    EXPECT_EQ(screen.calls, std::vector<std::string>{"LoadNextJob"});
    Status(0, 1);
    EXPECT_FALSE(screen.previousJobLoaded) << "only until the next host status";

    // With the automation set, the same file ends in preparing the current job for a cycle instead
    // of in a load.
    Settings(1, 0);
    Status(7, 0, folder / "previousjobs/1234.xml");
    EXPECT_EQ(screen.calls.back(), "PrepareCurrentJobForCycle");
}

TEST_F(HostJobsTest, UnreadablePreviousJobFileIsReportedAndNothingQueued) {
    std::filesystem::create_directories(folder / "previousjobs");
    // The text ends with both elements still open, so it is not well-formed XML and cannot be read
    // as a job.
    testsupport::WriteFile(folder / "previousjobs/77.xml", "<Job Number=\"77\"><PostCycle>");
    Status(7, 0, folder / "previousjobs/77.xml");
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(screen.unreadable, std::vector<std::string>{folder / "previousjobs/77.xml"});
    EXPECT_TRUE(screen.calls.empty()) << "nothing loaded or prepared";
}

// Ties a status kind to the message number the operator gets and to the name of the loader call
// that replaces it in automation.
struct ErrorCase {
    int kind;
    int32_t message;
    const char* automationReaction;
};

class HostErrorKinds : public HostJobsTest, public ::testing::WithParamInterface<ErrorCase> {};

// Takes one kind through three situations. Without automation the operator gets the message; in an
// automation cycle the loaders react and resume; with loader type 2 and no cycle a failed-data
// command goes out. Kind 10, for example, gives 4020, then NoJobData and Resume, then
// kJobDataFailed.
TEST_P(HostErrorKinds, GoToTheOperatorOrTheAutomation) {
    const ErrorCase& c = GetParam();
    Status(c.kind);
    EXPECT_EQ(screen.hostErrors, std::vector<int32_t>{c.message}) << "kind " << c.kind;

    // The fakes keep adding to their lists, so each stage clears what the one before it recorded.
    screen.hostErrors.clear();
    AutomationWaiting();
    Status(c.kind);
    EXPECT_TRUE(screen.hostErrors.empty()) << "no box while the automation runs";
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{c.automationReaction, "Resume"}));

    loaders.calls.clear();
    loaders.automationCycle = false;
    loaders.loaderType = 2;
    Status(c.kind);
    EXPECT_EQ(loaders.commands, std::vector<int32_t>{THostJobs::kJobDataFailed});
    EXPECT_TRUE(screen.hostErrors.empty());
}

// Kinds 8, 9, 14 and 15 ask for another try, 11 to 13 give up the expected data, and 10 alone
// reports that there is no job. Kinds 9 and 15 share message 4001.
INSTANTIATE_TEST_SUITE_P(Kinds8To15, HostErrorKinds,
                         ::testing::Values(ErrorCase{8, 4010, "Retry"}, ErrorCase{9, 4001, "Retry"},
                                           ErrorCase{10, 4020, "NoJobData"},
                                           ErrorCase{11, 4021, "ClearJobDataExpected"},
                                           ErrorCase{12, 4022, "ClearJobDataExpected"},
                                           ErrorCase{13, 4023, "ClearJobDataExpected"},
                                           ErrorCase{14, 4000, "Retry"},
                                           ErrorCase{15, 4001, "Retry"}));

// The host's "not found" was shown from its reply; the session's end then says "no job" and the
// operator is not also told that the host did not respond. Either way the field shows the
// current job again.
TEST_F(HostJobsTest, ARefusalByTheHostIsNotAlsoReportedAsSilence) {
    Status(3, 0, "Job not found");
    Status(10, kDcsNoJobRefusedByHost);
    EXPECT_TRUE(screen.hostErrors.empty());
    // The kind 10 status brings the number back, not the host's message before it. One is added
    // for each further kind 10, in automation too, which makes 3 at the end.
    EXPECT_EQ(screen.currentNumberShown, 1);
    AutomationWaiting();
    Status(10, kDcsNoJobRefusedByHost);
    EXPECT_EQ(loaders.calls, (std::vector<std::string>{"NoJobData", "Resume"}))
        << "the automation still learns that no job came";
    // The cycle flag stays set; ending the running automation is enough to bring the operator's
    // message back.
    loaders.automationRunning = false;
    Status(10);
    EXPECT_EQ(screen.hostErrors, std::vector<int32_t>{4020}) << "a host that said nothing";
    EXPECT_EQ(screen.currentNumberShown, 3);
}

// A running automation alone does not hold an error back: with no cycle and with loader type 1
// instead of 2, the message goes to the screen.
TEST_F(HostJobsTest, RunningAutomationWithoutCycleOrCellLeavesHostErrorsToTheOperator) {
    loaders.automationRunning = true;
    loaders.loaderType = 1;
    Status(8);
    EXPECT_EQ(screen.hostErrors, std::vector<int32_t>{4010}) << "falls through to the operator";
    EXPECT_TRUE(loaders.calls.empty());
}

// Checks both ends of the allowed length: 0 and 81 characters are refused and post nothing, 80 are
// stored and posted.
TEST_F(HostJobsTest, BarcodeOverEightyCharactersIsRefused) {
    EXPECT_FALSE(jobs.StoreAutomationBarcode(""));
    EXPECT_FALSE(jobs.StoreAutomationBarcode(std::string(81, '1')));
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_TRUE(jobs.StoreAutomationBarcode(std::string(80, '2')));
    EXPECT_EQ(jobs.GetBarcode(), std::string(80, '2'));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"PostAutomationBarcode"});
}

// The statuses are posted from another thread and taken on this one, as between a host link and a
// screen.
TEST(HostStatusMailbox, CarriesEveryStatusByValueInPostingOrder) {
    // Read only after the join, so a plain int is enough for a count raised by the posting thread.
    int notified = 0;
    THostStatusMailbox mailbox([&] { ++notified; });
    {
        std::string text = "host text";
        std::thread link([&] {
            mailbox.PostHostStatus(DcsHostStatus{3, 0, text});
            mailbox.PostHostStatus(DcsHostStatus{7, 0, "/data/previousjobs/1.xml"});
        });
        link.join();
        // The source string is changed and then destroyed at the end of the block, so a status
        // that merely referred to it could not deliver "host text" below.
        text.assign("overwritten");
    }
    EXPECT_EQ(notified, 2);
    DcsHostStatus status;
    ASSERT_TRUE(mailbox.Take(status));
    EXPECT_EQ(status.Code, 3);
    EXPECT_EQ(status.Text, "host text");
    ASSERT_TRUE(mailbox.Take(status));
    EXPECT_EQ(status.Text, "/data/previousjobs/1.xml");
    // False means the mailbox is empty, which is what ends a loop that drains it.
    EXPECT_FALSE(mailbox.Take(status));
}

// The host jobs with a log folder of the test's own.
class HostJobsLog : public HostJobsTest {
protected:
    testsupport::LogFolder logs;
};

// The loaders' log names why no job came for the barcode, as the host link told it (the host's
// answer, a refused record, a closed connection); only a silence is logged as one.
TEST_F(HostJobsLog, TheLoadersLogNamesWhyNoJobCame) {
    AutomationWaiting();
    Status(10, kDcsNoJobRefusedByHost, "9008 (Job not found)");
    Status(10);
    // The file is read through a stream of its own, so lines the log still holds must be written
    // out first.
    NLog::Instance().FlushAll();
    std::ifstream in(NLog::GetCategoryPath(NLogCategory::Automation));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t cause = log.find("DCS - Job not received from host: 9008 (Job not found)");
    EXPECT_NE(cause, std::string::npos) << log;
    // The search starts at the cause, so a hit also proves the order of the two lines.
    EXPECT_NE(log.find("DCS - No data received from host", cause), std::string::npos)
        << "the silence after it";
    // The first hit in the whole log must be the one found after the cause; an earlier one would
    // mean that the refusal had been logged as a silence too.
    EXPECT_EQ(log.find("DCS - No data received from host"),
              log.find("DCS - No data received from host", cause));
    EXPECT_EQ(loaders.calls,
              (std::vector<std::string>{"NoJobData", "Resume", "NoJobData", "Resume"}));
}

}  // namespace

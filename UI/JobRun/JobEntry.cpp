/*
 * Turns entered job-number text into either a mode step, a reset of the current job or a request
 * to the host link, and moves the next queued job into place. A request clears the waiting host
 * records first and passes on the cycle-loop choice before it is made, so that order matters. The
 * mode held here reaches the host link through the shared context. File work is left to NJobFiles,
 * while screen and loader effects go through the two interfaces.
 */
#include "UI/JobRun/JobEntry.h"

#include <utility>

#include "src/job/NJob.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr const char* kEntryLog = "JobScreen";

// The match is on the exact text, so "001" is a test job while "1" and "0001" are ordinary
// numbers.
bool IsTestJob(const std::string& text) {
    return text == "001" || text == "002" || text == "003" || text == "004";
}

}  // namespace

const char* JobNumberModeKey(TJobNumberMode mode) {
    switch (mode) {
        case TJobNumberMode::Internal:
            return "STR_JOB_NUMBER_INTERNAL";
        case TJobNumberMode::Host:
            return "STR_JOB_NUMBER_HOST";
        default:
            return "STR_JOB_NUMBER";
    }
}

const char* JobNumberModeText(TJobNumberMode mode) {
    switch (mode) {
        case TJobNumberMode::Internal:
            return "Job Number - Internal";
        case TJobNumberMode::Host:
            return "Job Number - Host";
        default:
            return "Job Number";
    }
}

TJobNumberMode NextJobNumberMode(TJobNumberMode mode) {
    switch (mode) {
        case TJobNumberMode::Normal:
            return TJobNumberMode::Internal;
        case TJobNumberMode::Internal:
            return TJobNumberMode::Host;
        default:
            return TJobNumberMode::Normal;
    }
}

TJobEntry::TJobEntry(DcsContext& context, THostJobLoaders& loaders, TJobEntryScreen& screen,
                     DcsJobRequests* requests)
    : mContext(context), mLoaders(loaders), mScreen(screen), mRequests(requests) {}

void TJobEntry::NextMode() {
    mMode = NextJobNumberMode(mMode);
    TellHostLinkModes();
}

void TJobEntry::TellHostLinkModes() {
    // Without a source set, the context's own cycle-loop flag is handed back to it, so a mode
    // change alone does not switch it. Normal mode is told as both mode flags false.
    const bool cycleLoop = mCycleLoopMode ? mCycleLoopMode() : mContext.IsCycleLoopMode();
    mContext.SetJobScreenModes(mMode == TJobNumberMode::Internal, mMode == TJobNumberMode::Host,
                               cycleLoop);
}

void TJobEntry::DropHostRecords() {
    mScreen.SelectDrillPanel();
    mContext.Queue().Clear();
}

void TJobEntry::OnJobNumberKey(const std::string& text) {
    if (text.empty()) {
        NextMode();
        mScreen.ShowJobNumberMode(mMode);
        return;
    }
    EnterJobNumber(text);
}

void TJobEntry::EnterJobNumber(const std::string& text) {
    mScreen.ShowOperationMode();
    if (text == "0") {
        mScreen.ResetJobRunState();
        return;
    }
    // Must come before the request: cleared afterwards, the queue could lose records that answer
    // the new number.
    DropHostRecords();
    if (mCycleLoopMode) {
        TellHostLinkModes();
    }
    // A null request link short-circuits to false and takes the same path as a refused request.
    const bool requested = mRequests != nullptr && mRequests->RequestJobNumber(text);
    if (!requested) {
        mScreen.ShowCurrentJobNumber();
        // An automation cycle that waits for job data is released and resumed. Otherwise loader
        // type 2 is sent the failure command instead, and with no automation running only the
        // field is restored.
        if (mLoaders.IsAutomationRunning() && mLoaders.HasAutomationCycle()) {
            NLog::Write(kEntryLog, NLogCategory::Automation, 1,
                        "Flushing Tray - job data not found");
            mLoaders.ClearAutomationJobDataExpected();
            mLoaders.ResumeAutomation();
        } else if (mLoaders.IsAutomationRunning() && mLoaders.LoaderType() == 2) {
            NLog::Write(kEntryLog, NLogCategory::Automation, 1,
                        "Flushing Tray - job data not found");
            mLoaders.SendJobDataCommand(THostJobs::kJobDataFailed);
        }
        return;
    }
    if (IsTestJob(text)) {
        mScreen.UseDefaultMaterialNext();
    }
}

bool TJobEntry::LoadNextJob(NJob& current, NJobFiles::TJobQueue& queue,
                            const std::string& tempFolder, const std::string& previousJobsFolder,
                            std::string* error) {
    bool loaded = false;
    if (!queue.empty()) {
        // The next job is taken from one holder at most, with the automation cycle asked before
        // the blockless one.
        if (mLoaders.IsAutomationRunning()) {
            if (mLoaders.AutomationHoldsNextJob()) {
                NLog::Write(kEntryLog, NLogCategory::Ui, 4, "mAutomationCycle->SetNextJob(NULL)");
                mLoaders.SetAutomationNextJob(nullptr);
            } else if (mLoaders.BlocklessHoldsNextJob()) {
                NLog::Write(kEntryLog, NLogCategory::Ui, 4, "mBlocklessCycle->SetNextJob(NULL)");
                mLoaders.SetBlocklessNextJob(nullptr);
            }
            // Has to precede the load, which overwrites the current job in place.
            NJobFiles::SaveJobSection(current, previousJobsFolder, NJobFiles::kPostCycle);
        }
        loaded = NJobFiles::LoadNextJob(current, queue, tempFolder, error);
        if (loaded) {
            mScreen.CurrentJobLoaded();
        }
    }
    // Runs on every path, also for an empty queue, where `error` is left untouched.
    mScreen.RedisplaySize();
    return loaded;
}

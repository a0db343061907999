#include "UI/JobRun/HostJobs.h"

#include <utility>

#include "src/job/NJob.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

constexpr const char* kHostLog = "JobScreen";

// The host errors: the log text and the catalogue message of each kind.
struct THostError {
    int32_t kind;
    const char* text;
    int32_t message;
};

constexpr THostError kHostErrors[] = {
    {DcsStatus::NoAck, "DCS - Timeout waiting on host", 4010},
    {DcsStatus::Nak, "DCS -  Timeout waiting on host(NAK)", 4001},
    {DcsStatus::NoJob, "DCS - No data received from host", 4020},
    {DcsStatus::NoFrameStart, "DCS - Invalild start character received from host", 4021},
    {DcsStatus::CrcMismatch, "DCS - CRC error received from host", 4022},
    {DcsStatus::GapOrRetries, "DCS - CRC timeout receiving from host", 4023},
    {DcsStatus::InitNoAck, "DCS - Unable to auto connect to host", 4000},
    {DcsStatus::InitNak, "DCS - Unable to auto connect to host(NAK)", 4001},
};

std::string FormatNumber(const std::string& format, int64_t value) {
    return NUtils::SafeFormat(format, {NReportArg(value)}).text;
}

}  // namespace

// ---- THostStatusMailbox ---------------------------------------------------------------------

void THostStatusMailbox::PostHostStatus(const DcsHostStatus& status) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mWaiting.push_back(status);
    }
    if (mNotify) {
        mNotify();
    }
}

bool THostStatusMailbox::Take(DcsHostStatus& status) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mWaiting.empty()) {
        return false;
    }
    status = std::move(mWaiting.front());
    mWaiting.pop_front();
    return true;
}

// ---- THostJobs ------------------------------------------------------------------------------

THostJobs::THostJobs(DcsContext& context, NJob& currentJob, NJobFiles::TJobQueue& queue,
                     TConversionSources& sources, THostJobScreen& screen, THostJobLoaders& loaders)
    : mContext(context),
      mCurrentJob(currentJob),
      mQueue(queue),
      mSources(sources),
      mScreen(screen),
      mLoaders(loaders) {}

void THostJobs::HandleHostStatus(const DcsHostStatus& status) {
    mScreen.SetPreviousJobLoaded(false);
    std::string text;
    switch (status.Code) {
        case DcsStatus::Sending:
            text = FormatNumber(mTexts.SendingPacketOfBytes, status.Value);
            break;
        case DcsStatus::RetryAttempt:
            text = FormatNumber(mTexts.RetryAttempt, status.Value);
            break;
        case DcsStatus::WrongAnswer:
            text = mTexts.FormatErrorAns;
            NLog::Write(kHostLog, NLogCategory::Ui, 1, "Job Download Error - %s", text.c_str());
            break;
        case DcsStatus::HostText:
            text = status.Text;
            NLog::Write(kHostLog, NLogCategory::Ui, 1, "Job Download Message - %s",
                        NUtils::EscapeControlCharacters(text).c_str());
            break;
        case DcsStatus::JobQueued:
            mUseTraceSizeAdjustment = status.Value != 0;
            ConvertDownloadedJob(false);
            text = AfterJobQueued();
            break;
        case DcsStatus::FrameEditorJob:
            ConvertDownloadedJob(true);
            mScreen.FrameEditorJobConverted();
            break;
        case DcsStatus::Reloaded:
            mUseTraceSizeAdjustment = false;
            ConvertDownloadedJob(false);
            mScreen.LoadNextJob();
            mScreen.CalibrationJobReady();
            break;
        case DcsStatus::PreviousJob:
            if (QueuePreviousJob(status.Text, text)) {
                mScreen.SetPreviousJobLoaded(true);
            }
            break;
        default:
            if (status.Code >= DcsStatus::NoAck && status.Code <= DcsStatus::InitNak) {
                // 10 with this value: the host answered "not found" (or another refusal),
                // which the operator has read; it did not fail to respond.
                HostError(status.Code,
                          status.Code == DcsStatus::NoJob && status.Value == kDcsNoJobRefusedByHost,
                          status.Text);
            }
            break;
    }
    mStatusText = text;
    mScreen.ShowHostStatusText(mStatusText);
}

std::string THostJobs::AfterJobQueued() {
    if (mSettings.Automation != 0 && mSettings.OperationMode == 0) {
        if (mLoaders.IsAutomationRunning()) {
            if (mLoaders.HasAutomationCycle()) {
                mLoaders.ResumeAutomation();
            }
            return std::string();
        }
        while (mContext.Queue().PopFront() != nullptr) {
            NLog::Write(kHostLog, NLogCategory::Ui, 4, "gDCSJob deleted.");
        }
        return std::string();
    }
    return LoadUnlessCycleHoldsJob();
}

std::string THostJobs::LoadUnlessCycleHoldsJob() {
    if (!mScreen.CycleHoldsJob()) {
        mScreen.LoadNextJob();
        return std::string();
    }
    // The job under the cycle is the cycle's until it has ended: the new one waits.
    ++mJobsWaitingForCycle;
    const std::string number = mQueue.empty() ? std::string() : mQueue.back()->GetNumber();
    NLog::Write(kHostLog, NLogCategory::Ui, 3,
                "Job %s received while a cycle runs: it waits for the cycle's end",
                NUtils::EscapeControlCharacters(number).c_str());
    return NUtils::SafeFormatText(mTexts.JobWaitsForCycle, {NReportArg(number)}).text;
}

void THostJobs::LoadWaitingJob() {
    if (mJobsWaitingForCycle == 0 || mScreen.CycleHoldsJob()) {
        return;
    }
    // Each job that arrived is loaded in turn, oldest first, as it would have been without the
    // cycle. The status bar's panel shows the cycle's time now: it stays.
    for (; mJobsWaitingForCycle > 0 && !mQueue.empty(); --mJobsWaitingForCycle) {
        NLog::Write(kHostLog, NLogCategory::Ui, 3, "The cycle has ended: loading job %s",
                    NUtils::EscapeControlCharacters(mQueue.front()->GetNumber()).c_str());
        mScreen.LoadNextJob();
    }
    mJobsWaitingForCycle = 0;
}

bool THostJobs::QueuePreviousJob(const std::string& path, std::string& text) {
    std::string reason;
    const std::shared_ptr<NJob> job = NJobFiles::QueuePreviousJob(
        path, mScreen.EnteredJobNumber(), mSettings.PreviousJobsFolder, mQueue, &reason);
    if (!job) {
        // Nothing was queued: the current job stays, and the operator learns why.
        mScreen.ReportUnreadableJobFile(path, reason);
        mScreen.ShowCurrentJobNumber();
        return false;
    }
    if (mSettings.Automation != 0) {
        mScreen.PrepareCurrentJobForCycle();
    } else {
        text = LoadUnlessCycleHoldsJob();
    }
    return true;
}

void THostJobs::HostError(int32_t kind, bool refusedByHost, const std::string& why) {
    const THostError* error = nullptr;
    for (const THostError& e : kHostErrors) {
        if (e.kind == kind) {
            error = &e;
        }
    }
    if (error == nullptr) {
        return;
    }
    // The log names what the host link learnt: the host's answer, a refused record, a
    // connection closed; the kind's own text when it knows only of a silence.
    const std::string cause =
        why.empty() ? std::string(error->text)
                    : "DCS - Job not received from host: " + NUtils::EscapeControlCharacters(why);
    if (mLoaders.IsAutomationRunning() && mLoaders.HasAutomationCycle()) {
        NLog::Write(kHostLog, NLogCategory::Automation, 1, "%s", cause.c_str());
        switch (kind) {
            case DcsStatus::NoAck:
            case DcsStatus::Nak:
            case DcsStatus::InitNoAck:
            case DcsStatus::InitNak:
                mLoaders.SetAutomationRetry();
                break;
            case DcsStatus::NoJob:
                mLoaders.SetAutomationNoJobData();
                break;
            default:
                mLoaders.ClearAutomationJobDataExpected();
                break;
        }
        mLoaders.ResumeAutomation();
    } else if (mLoaders.IsAutomationRunning() && mLoaders.LoaderType() == 2) {
        NLog::Write(kHostLog, NLogCategory::Automation, 1, "%s", cause.c_str());
        mLoaders.SendJobDataCommand(kJobDataFailed);
    } else if (!refusedByHost) {
        mScreen.ReportHostError(error->message);
    }
    mScreen.ShowCurrentJobNumber();
}

void THostJobs::ConvertDownloadedJob(bool intoCurrentJob) {
    if (intoCurrentJob) {
        // The record stays queued; a copy is converted so that the queue is not held meanwhile.
        DCSInStruct record;
        bool found = false;
        mContext.Queue().WithFront([&](const DCSInStruct* front) {
            if (front != nullptr) {
                record = *front;
                found = true;
            }
        });
        if (!found) {
            return;
        }
        mLastOutcome =
            ConvertHostRecord(record, mCurrentJob, true, mUseTraceSizeAdjustment, mSources);
        if (mLoaders.IsAutomationRunning()) {
            // The current job is the screen's; a loader gets a reference that owns nothing.
            HandOff(std::shared_ptr<NJob>(std::shared_ptr<NJob>(), &mCurrentJob),
                    mLastOutcome.Valid);
        }
        return;
    }
    std::unique_ptr<DCSInStruct> record = mContext.Queue().PopFront();
    if (!record) {
        return;
    }
    auto job = std::make_shared<NJob>();
    mLastOutcome = ConvertHostRecord(*record, *job, false, mUseTraceSizeAdjustment, mSources);
    mQueue.push_back(job);
    std::erase_if(mLibraryLabels, [](const auto& entry) { return entry.first.expired(); });
    mLibraryLabels.emplace_back(job, record->FrameOverrides);
    if (mLoaders.IsAutomationRunning()) {
        HandOff(job, mLastOutcome.Valid);
    }
}

DcsFrameOverrides THostJobs::TakeLibraryLabels(const NJob* job) {
    DcsFrameOverrides labels;
    for (auto it = mLibraryLabels.begin(); it != mLibraryLabels.end(); ++it) {
        if (job != nullptr && it->first.lock().get() == job) {
            labels = it->second;
            mLibraryLabels.erase(it);
            break;
        }
    }
    return labels;
}

void THostJobs::HandOff(const std::shared_ptr<NJob>& job, bool valid) {
    if (mLoaders.HasAutomationCycle() && mLoaders.AutomationHoldsCurrentJob()) {
        NLog::Write(kHostLog, NLogCategory::Ui, 4, "mAutomationCycle->SetNextJob(NextJob)");
        mLoaders.SetAutomationNextJob(job);
    } else if (mLoaders.HasBlocklessCycle()) {
        NLog::Write(kHostLog, NLogCategory::Ui, 4, "mBlocklessCycle->SetNextJob(NextJob)");
        mLoaders.SetBlocklessNextJob(job);
        mLoaders.SetJobDataJob(job);
        mLoaders.SendJobDataCommand(valid ? kJobValid : kJobDataFailed);
    }
}

bool THostJobs::StoreAutomationBarcode(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    if (text.size() > kMaxBarcodeLength) {
        NLog::Write(kHostLog, NLogCategory::Automation, 1,
                    "Serial barcode of %d characters refused (at most %d)",
                    static_cast<int>(text.size()), static_cast<int>(kMaxBarcodeLength));
        return false;
    }
    NLog::Write(kHostLog, NLogCategory::Ui, 4, "Received Serial Barcode (Automation):  %s",
                NUtils::EscapeControlCharacters(text).c_str());
    mBarcode = text;
    mScreen.PostAutomationBarcode();
    return true;
}

#pragma once
// The job screen's side of the host link: the host-status messages (kinds 0 to 15) with the
// status-bar text, the conversion of downloaded jobs into queued or current jobs, the hand-off
// of a new job to the running loader, the host errors (to the operator, or to the automation
// while it runs), and the automation's barcode.
//
// The host link posts on its own thread; each status reaches the job screen's thread by value
// (THostStatusMailbox), so no text or path of the host link is read after it was posted. The
// record a status announces is taken from the context's queue only on the screen's thread.
//
// What the handling needs of the screen, the loaders and the settings comes in through
// THostJobScreen, THostJobLoaders and THostJobSettings, so it runs without a form or a machine.
// Everything but the mailbox runs on the job screen's thread; no lock.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DCSParse/DcsJobConversion.h"
#include "UI/JobRun/JobFiles.h"
#include "src/utils/core/NErrorHandlerBase.h"

class NJob;

// Carries host statuses from the host link's thread to the screen's, in posting order: each
// PostHostStatus keeps its status (texts included, by value) and then calls the notifier, which
// posts the screen's host-status message; the message's handler takes the oldest status.
class THostStatusMailbox : public DcsStatusReceiver {
public:
    explicit THostStatusMailbox(std::function<void()> notify) : mNotify(std::move(notify)) {}
    // Any thread.
    void PostHostStatus(const DcsHostStatus& status) override;
    // The oldest status not yet taken; false when none waits.
    bool Take(DcsHostStatus& status);

private:
    std::function<void()> mNotify;
    // guards mWaiting
    std::mutex mLock;
    std::deque<DcsHostStatus> mWaiting;
};

// What the host handling asks of the job screen.
class THostJobScreen {
public:
    virtual ~THostJobScreen() = default;
    // Panel 1 of the status bar.
    virtual void ShowHostStatusText(const std::string& text) = 0;
    // The screen's load of the next queued job (fields, lists, redraw follow).
    virtual void LoadNextJob() = 0;
    // The current job's cycle parameters and job file for a cycle.
    virtual void PrepareCurrentJobForCycle() = 0;
    // After the frame editor's job went into the current job: the saved active eye back, a
    // redraw, the eye change handler, and the frame saved when the editor ended with 1.
    virtual void FrameEditorJobConverted() = 0;
    // The built-in tool-size calibration job is loaded (the calibration screen is told).
    virtual void CalibrationJobReady() = 0;
    // The number in the job-number field.
    virtual std::string EnteredJobNumber() const = 0;
    // A host error for the operator: the catalogue's message with no buttons.
    virtual void ReportHostError(int32_t code) = 0;
    // After a failed request: the job-number field shows the current job's number again, so
    // the field never names a job other than the one Start edges.
    virtual void ShowCurrentJobNumber() = 0;
    // A previous-job file that could not be read.
    virtual void ReportUnreadableJobFile(const std::string& path, const std::string& reason) = 0;
    // Posts the automation-barcode message to the screen itself.
    virtual void PostAutomationBarcode() = 0;
    // Whether the screen has just loaded a job from its previous-job file: set after such a
    // load, cleared at every host status.
    virtual void SetPreviousJobLoaded(bool loaded) = 0;
    // Whether a cycle holds the current job (from Start until the cycle's thread has ended):
    // a job that arrives meanwhile waits in the queue.
    virtual bool CycleHoldsJob() const { return false; }
};

// The loaders as the host handling sees them: the tray loader's automation cycle, the blockless
// cycle and the job-data cycle of an automation cell. A job handed over stays shared with the
// job queue.
class THostJobLoaders {
public:
    virtual ~THostJobLoaders() = default;
    virtual bool IsAutomationRunning() const = 0;
    virtual bool HasAutomationCycle() const = 0;
    virtual bool AutomationHoldsCurrentJob() const = 0;
    virtual bool AutomationHoldsNextJob() const = 0;
    // A null job clears the loader's next job.
    virtual void SetAutomationNextJob(std::shared_ptr<NJob> job) = 0;
    virtual void ResumeAutomation() = 0;
    // The automation's reactions to a failed download.
    virtual void SetAutomationRetry() = 0;
    virtual void SetAutomationNoJobData() = 0;
    virtual void ClearAutomationJobDataExpected() = 0;
    virtual bool HasBlocklessCycle() const = 0;
    virtual bool BlocklessHoldsNextJob() const = 0;
    virtual void SetBlocklessNextJob(std::shared_ptr<NJob> job) = 0;
    virtual void SetJobDataJob(std::shared_ptr<NJob> job) = 0;
    virtual void SendJobDataCommand(int32_t command) = 0;
    virtual int32_t LoaderType() const = 0;
};

struct THostJobSettings {
    int32_t Automation = 0;
    // The diagnostics screen's operation mode (0 normal operation).
    int32_t OperationMode = 0;
    std::string PreviousJobsFolder = "previousjobs";
};

// The screen texts of the host status (their translations replace them).
struct THostJobTexts {
    std::string SendingPacketOfBytes = "Sending DCS packet of %d bytes...";
    std::string RetryAttempt = "Retry attempt #%d";
    std::string FormatErrorAns = "Format Error - invalid ANS record.";
    std::string JobWaitsForCycle = "Job %s received: it is loaded when the cycle has ended.";
};

class THostJobs {
public:
    // Job-data cycle commands.
    static constexpr int32_t kJobValid = 2003;
    static constexpr int32_t kJobDataFailed = 2004;
    // The automation's barcode buffer holds at most this many characters.
    static constexpr size_t kMaxBarcodeLength = 80;

    // Every reference is kept (not owned) and must outlive the handling.
    THostJobs(DcsContext& context, NJob& currentJob, NJobFiles::TJobQueue& queue,
              TConversionSources& sources, THostJobScreen& screen, THostJobLoaders& loaders);

    void SetSettings(THostJobSettings settings) { mSettings = std::move(settings); }
    void SetTexts(THostJobTexts texts) { mTexts = std::move(texts); }

    // One host-status message.
    void HandleHostStatus(const DcsHostStatus& status);
    // Converts the front record of the context's queue: into a new queued job, or into the
    // current job. Nothing when no record waits.
    void ConvertDownloadedJob(bool intoCurrentJob);

    // The automation's barcode: kept and announced to the screen. A text longer than the
    // buffer is refused (logged, nothing posted); an empty text does nothing. Answers whether it
    // was kept.
    bool StoreAutomationBarcode(const std::string& text);
    const std::string& GetBarcode() const { return mBarcode; }

    // After a cycle has given the job back: the job that arrived while it ran becomes the
    // current job. Nothing while a cycle still holds the job or when no job waits.
    void LoadWaitingJob();
    bool IsJobWaitingForCycle() const { return mJobsWaitingForCycle > 0; }

    const std::string& GetStatusText() const { return mStatusText; }
    bool GetUseTraceSizeAdjustment() const { return mUseTraceSizeAdjustment; }
    const TConversionOutcome& GetLastOutcome() const { return mLastOutcome; }
    // The label groups a stored frame supplied to the record a queued job was converted from,
    // taken once when the job is loaded; none for a job of no such record.
    DcsFrameOverrides TakeLibraryLabels(const NJob* job);

private:
    // Loads the queued job unless the automation takes it; answers the status text (empty but
    // when the job waits for the running cycle).
    std::string AfterJobQueued();
    // Loads the front queued job into the current job, or, while a cycle holds the current job,
    // keeps it waiting for the cycle's end: answers the status text then.
    std::string LoadUnlessCycleHoldsJob();
    // refusedByHost: the host answered with a refusal the operator has been shown; `why`: the
    // host link's account of it, "<job> (<why>)", empty when it knows none.
    void HostError(int32_t kind, bool refusedByHost, const std::string& why);
    void HandOff(const std::shared_ptr<NJob>& job, bool valid);
    // False when the file could not be read (nothing queued). `text`: the status text.
    bool QueuePreviousJob(const std::string& path, std::string& text);

    DcsContext& mContext;
    NJob& mCurrentJob;
    NJobFiles::TJobQueue& mQueue;
    TConversionSources& mSources;
    THostJobScreen& mScreen;
    THostJobLoaders& mLoaders;
    THostJobSettings mSettings;
    THostJobTexts mTexts;

    std::string mStatusText;
    std::string mBarcode;
    bool mUseTraceSizeAdjustment = false;
    // Jobs queued while a cycle held the current job, loaded once it has ended.
    int mJobsWaitingForCycle = 0;
    TConversionOutcome mLastOutcome;
    // The queued jobs converted from records with their stored-frame label groups.
    std::vector<std::pair<std::weak_ptr<NJob>, DcsFrameOverrides>> mLibraryLabels;
};

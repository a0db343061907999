#pragma once
// How a job number reaches the job screen and a queued job becomes the current one: the entry of
// a job number (from the job-number field, a barcode, the automation's barcode or the end of a
// cycle), the three job-number modes and what each tells the host link, the dropping of host
// records that are no longer wanted, and the load of the next queued job with the loaders'
// bookkeeping.
//
// The screen, the loaders and the host link's request come in through seams, so the rules run
// without a form. GUI thread of the job screen; no lock.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "Comm/DCSParse/DcsContext.h"
#include "UI/JobRun/HostJobs.h"
#include "UI/JobRun/JobFiles.h"

class NJob;

enum class TJobNumberMode { Normal, Internal, Host };

// The caption key and English text of a mode ("STR_JOB_NUMBER", "Job Number" ...).
const char* JobNumberModeKey(TJobNumberMode mode);
const char* JobNumberModeText(TJobNumberMode mode);
// normal -> internal -> host -> normal.
TJobNumberMode NextJobNumberMode(TJobNumberMode mode);

// What the entry asks of the job screen.
class TJobEntryScreen {
public:
    virtual ~TJobEntryScreen() = default;
    virtual void ShowOperationMode() = 0;
    virtual void SelectDrillPanel() = 0;
    // The number "0": the fields go into the job, the job's run state is reset, the fields, the
    // drill entry and the eye displays follow, the stored probe data go, a redraw is asked for.
    virtual void ResetJobRunState() = 0;
    // After a job became current: lists, defaults, labels and fields follow the new job.
    virtual void CurrentJobLoaded() = 0;
    // The size field's display flags are reset and it is shown again (after every load).
    virtual void RedisplaySize() = 0;
    // The job-number box's caption names the mode.
    virtual void ShowJobNumberMode(TJobNumberMode mode) = 0;
    // A request that failed at once: the field shows the current job's number again.
    virtual void ShowCurrentJobNumber() = 0;
    // A built-in test job was asked for: the next application of the edge defaults gives both
    // eyes the default material.
    virtual void UseDefaultMaterialNext() = 0;
};

class TJobEntry {
public:
    // Every reference is kept (not owned). The requests go to the host link (null: none is
    // asked, and every request fails at once).
    TJobEntry(DcsContext& context, THostJobLoaders& loaders, TJobEntryScreen& screen,
              DcsJobRequests* requests);

    // Enter on the job-number field: an empty text steps to the next mode and shows it, any
    // other text is entered as a job number.
    void OnJobNumberKey(const std::string& text);
    // The entered number: "0" resets the current job's run state and asks nothing; any other
    // text drops waiting host records and asks the host link for the job.
    void EnterJobNumber(const std::string& text);
    // Deletes every host record still waiting, after selecting the Drill panel.
    void DropHostRecords();

    // Where the host link learns whether the diagnostics screen chose Cycle Loop Mode (its job
    // files then come from the loop-jobs folder); read before each request and mode change.
    void SetCycleLoopSource(std::function<bool()> cycleLoopMode) {
        mCycleLoopMode = std::move(cycleLoopMode);
    }

    TJobNumberMode GetMode() const { return mMode; }
    // The next mode; the host link learns it (internal: previous-job files first; host: no
    // completion from the frame library).
    void NextMode();

    // Makes the front queued job the current job. While the automation runs, the loaders'
    // next job is cleared and the replaced job saved ("PostCycle") in the previous-jobs folder.
    // A failed round trip keeps both jobs and answers false with the reason.
    bool LoadNextJob(NJob& current, NJobFiles::TJobQueue& queue, const std::string& tempFolder,
                     const std::string& previousJobsFolder, std::string* error = nullptr);

private:
    void TellHostLinkModes();

    DcsContext& mContext;
    THostJobLoaders& mLoaders;
    TJobEntryScreen& mScreen;
    DcsJobRequests* mRequests;
    std::function<bool()> mCycleLoopMode;
    TJobNumberMode mMode = TJobNumberMode::Normal;
};

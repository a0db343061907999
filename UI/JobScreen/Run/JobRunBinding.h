#pragma once
// Plugs the job screen's run side into the job screen: the host link's statuses arrive through a
// mailbox as the screen's host-status message, the automation's barcode as its barcode message;
// the host panel of the status bar, the job-number field, the error reports and the screen's
// refresh after a load are the form's.
//
// The binding installs its mailbox as the context's status receiver and its two message
// handlers on the form, and takes all three away again when it is destroyed. Whoever builds it
// routes the screen's job-number slot to Entry().EnterJobNumber. The steps that belong to other
// parts of the screen (a cycle's preparation, the frame editor's follow-up, the calibration
// screen's notice) come in as hooks; an empty hook does nothing.
//
// GUI thread, except the mailbox's post (any thread).

#include <functional>
#include <string>

#include "Comm/DCSParse/DcsContext.h"
#include "UI/JobRun/HostJobs.h"
#include "UI/JobRun/JobEntry.h"

class TJobForm;

struct TJobRunHooks {
    std::function<void()> prepareCurrentJobForCycle;
    std::function<void()> frameEditorJobConverted;
    std::function<void()> calibrationJobReady;
};

class TJobRunBinding : public THostJobScreen, public TJobEntryScreen {
public:
    struct TFolders {
        std::string temp = "temp";
        std::string previousJobs = "previousjobs";
    };

    // The form's current job and the program's job queue are the ones converted into and loaded.
    TJobRunBinding(TJobForm& form, DcsContext& context, TConversionSources& sources,
                   THostJobLoaders& loaders, DcsJobRequests* requests, TFolders folders,
                   TJobRunHooks hooks = {});
    ~TJobRunBinding() override;
    TJobRunBinding(const TJobRunBinding&) = delete;
    TJobRunBinding& operator=(const TJobRunBinding&) = delete;

    THostJobs& HostJobs() { return mHostJobs; }
    TJobEntry& Entry() { return mEntry; }
    THostStatusMailbox& Mailbox() { return mMailbox; }
    // The frame editor's follow-up, set by whoever opens the editor (the companions are made
    // after the binding).
    void SetFrameEditorJobConverted(std::function<void()> hook) {
        mHooks.frameEditorJobConverted = std::move(hook);
    }

    // THostJobScreen
    void ShowHostStatusText(const std::string& text) override;
    void LoadNextJob() override;
    void PrepareCurrentJobForCycle() override;
    void FrameEditorJobConverted() override;
    void CalibrationJobReady() override;
    std::string EnteredJobNumber() const override;
    void ReportHostError(int32_t code) override;
    void ReportUnreadableJobFile(const std::string& path, const std::string& reason) override;
    void PostAutomationBarcode() override;
    void ShowCurrentJobNumber() override;
    void SetPreviousJobLoaded(bool loaded) override;
    bool CycleHoldsJob() const override;

    // TJobEntryScreen
    void ShowOperationMode() override;
    void SelectDrillPanel() override;
    void ResetJobRunState() override;
    void CurrentJobLoaded() override;
    void RedisplaySize() override;
    void ShowJobNumberMode(TJobNumberMode mode) override;
    void UseDefaultMaterialNext() override;

    // Draws the labels of the job fields whose groups a stored frame supplied in olive, the
    // others in black.
    void ColourLibraryLabels(const DcsFrameOverrides& labels);

private:
    // The preview's shelf controls follow the right finished lens's shelf.
    void ShowShelfControls();

    TJobForm& mForm;
    DcsContext& mContext;
    TFolders mFolders;
    TJobRunHooks mHooks;
    THostStatusMailbox mMailbox;
    THostJobs mHostJobs;
    TJobEntry mEntry;
    // The stored-frame label groups of the job being loaded.
    DcsFrameOverrides mLoadingLabels;
};

#pragma once
// The job screen's run side as the program builds it around its main form: the host jobs and
// job entry (TJobRunBinding) and the cycle side (TJobCycles) over the machine, the settings, the
// tool catalogue and the host link. The start-up makes one after the form and destroys it before
// the form.
//
// GUI thread.

#include <functional>
#include <memory>
#include <string>

#include "Comm/DCSParse/DcsJobConversion.h"
#include "UI/JobRun/HostJobs.h"
#include "UI/JobRun/JobEntry.h"
#include "UI/JobScreen/Run/JobCycles.h"

class DcsContext;
class NCycle;
class TJobForm;
class TCalibrationJobs;
class TJobRunBinding;
class TProgramCycleStatsBook;

// The conversion's sources over the job screen, its environment and the settings.
class TFormConversionSources : public TConversionSources {
public:
    explicit TFormConversionSources(TJobForm& form) : mForm(form) {}
    TConversionSettings Settings() const override;
    std::vector<TConversionMaterial> Materials() const override;
    int32_t CatalogueToolPosition(int32_t toolId) const override;
    int32_t CatalogueToolType(int32_t toolId) const override;
    int32_t InstalledToolForSize(int32_t size, bool byBevelRadius) const override;
    int32_t InstalledCutterForSize(int32_t size) const override;
    int32_t SetupToolType(int32_t position) const override;
    int32_t SetupToolProfile(int32_t position) const override;
    int32_t DefaultRoughingChoice(const DCSInEyeStruct& eye) const override;
    int32_t FinishingToolGroupValue() const override;
    int32_t FinishingCutterGroupValue() const override;
    double GrooveWidthMaximum() const override;
    void ShowMissingTraceData() override;
    void RefreshFrameCurve() override;
    void ShowTraceProblem(const std::string& title, const std::string& text) override;

private:
    TJobForm& mForm;
};

// The loaders as the screen's cycle side runs them: the tray automation, or the automation
// cell's blockless and job-data cycles; the jobs handed to either are held by the cycle side.
class TScreenLoaders : public THostJobLoaders {
public:
    TScreenLoaders(TJobLoaders& loaders, std::function<int32_t()> loaderType)
        : mLoaders(loaders), mLoaderType(std::move(loaderType)) {}
    bool IsAutomationRunning() const override { return mLoaders.IsAutomationRunning(); }
    bool HasAutomationCycle() const override { return mLoaders.GetAutomation() != nullptr; }
    bool AutomationHoldsCurrentJob() const override;
    bool AutomationHoldsNextJob() const override;
    void SetAutomationNextJob(std::shared_ptr<NJob> job) override;
    void ResumeAutomation() override;
    void SetAutomationRetry() override;
    void SetAutomationNoJobData() override;
    // The host does not know the tray's job: the resumed automation flushes the tray.
    void ClearAutomationJobDataExpected() override;
    bool HasBlocklessCycle() const override { return mLoaders.GetCell() != nullptr; }
    bool BlocklessHoldsNextJob() const override;
    void SetBlocklessNextJob(std::shared_ptr<NJob> job) override;
    void SetJobDataJob(std::shared_ptr<NJob> job) override;
    void SendJobDataCommand(int32_t command) override;
    int32_t LoaderType() const override { return mLoaderType ? mLoaderType() : 0; }

private:
    TJobLoaders& mLoaders;
    std::function<int32_t()> mLoaderType;
};

class TJobScreenRun {
public:
    struct TOptions {
        std::string temp = "temp";
        std::string previousJobs = "previousjobs";
        std::string loopJobs = "LoopJobs";
        std::string surfaceMaps = "Surface";
        // Hands a cycle to the hardware monitor (null: none); empty without a monitor.
        std::function<void(NCycle*)> watchCycle;
        // Closes the host link and starts it again (the automation asks for it).
        std::function<void()> restartHostLink;
        // The host link a typed job number goes to (null: none).
        DcsJobRequests* jobRequests = nullptr;
        // Asks the host link for the tool-size calibration's test job "002".
        std::function<bool()> requestTestJob;
        // Whether the error catalogue knows a number (empty: every number).
        std::function<bool(int32_t)> knownError;
        // The operation mode and its companions the diagnostics screen chooses (null: the run
        // keeps its own).
        TRunSettings* runSettings = nullptr;
    };

    // Every reference is kept and must outlive the run.
    // `machine`: the cycle side's machine (the program's is made over the machine object in
    // UI/App/MachineCycles.h).
    TJobScreenRun(TJobForm& form, DcsContext& context, std::unique_ptr<TJobCycleMachine> machine,
                  TOptions options);
    ~TJobScreenRun();
    TJobScreenRun(const TJobScreenRun&) = delete;
    TJobScreenRun& operator=(const TJobScreenRun&) = delete;

    TJobRunBinding& Binding() { return *mBinding; }
    TJobCycles& Cycles() { return *mCycles; }
    TDiagnosticsState& Diagnostics() { return mDiagnostics; }
    TCalibrationJobs& CalibrationJobs() { return *mCalibrationJobs; }

private:
    TJobForm& mForm;
    TDiagnosticsState mDiagnostics;
    std::unique_ptr<TFormConversionSources> mSources;
    std::unique_ptr<TScreenLoaders> mLoaders;
    std::unique_ptr<TJobCycleMachine> mMachine;
    std::unique_ptr<TProgramCycleStatsBook> mStats;
    std::unique_ptr<TJobCycles> mCycles;
    std::unique_ptr<TJobRunBinding> mBinding;
    std::unique_ptr<TCalibrationJobs> mCalibrationJobs;
};

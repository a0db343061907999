#pragma once
// The job screen's cycle side over the program's own objects: the machine (NMachine) with the
// edging cycle kinds the diagnostics modes ask for, and the job screen's run side made over it.
// The book of a finished cycle is ProgramCycleStats.h, beside the run side.
//
// GUI thread, except the cycle's own calls (its thread).

#include <functional>
#include <memory>
#include <vector>

#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobScreenRun.h"

class NAutomationCycle;
class NBlocklessCycle;
class NJobDataCycle;
class NCycle;
class NEdgingCycle;
class NListOfTools;
class NMachine;
class NSetup;

// An edging cycle (or one of its test kinds) as the screen drives it.
class TEdgingScreenCycle : public TScreenCycle {
public:
    explicit TEdgingScreenCycle(std::unique_ptr<NEdgingCycle> cycle);
    // A view of a cycle another owns (the automation's edging cycle).
    explicit TEdgingScreenCycle(NEdgingCycle& cycle);
    // Waits for the end of a cycle it owns (its destructor does).
    ~TEdgingScreenCycle() override;

    NEdgingCycle& GetCycle() const { return *mCycle; }

    NObservable* Subject() override;
    void Start() override;
    void Stop() override;
    void Resume() override;
    int32_t GetState() const override;
    bool IsInError() const override;
    bool IsRunning() const override;
    bool WaitForEnd(uint32_t timeoutMs) override;
    int32_t GetCurrentPhaseKind() const override;
    int32_t GetToolPathErrorCode() const override;
    double GetCollisionTiltReduction() const override;
    double GetLimitTiltReduction() const override;
    double GetMaxEdgeThinning() const override;
    void ResetFollowingPhases() override;
    int32_t GetJobDuration() const override;
    int32_t GetLoopsDone() const override;
    int32_t GetLoopCount() const override;
    int32_t GetWarmUpLoops() const override;
    NProbeStatistics::NResults GetProbeTestResults() const override;
    std::vector<NPhaseRun> GetPhaseRuns() const override;
    void SetStopOnError(bool stop) override;
    void SetDontGrooveThinEdge() override;
    void SetDontSafetyBevelThinEdge() override;

private:
    std::unique_ptr<NEdgingCycle> mOwned;
    NEdgingCycle* mCycle;
};

// The tray loader's automation cycle as the screen drives it.
class TAutomationScreenCycle : public TScreenAutomation {
public:
    TAutomationScreenCycle(std::unique_ptr<NAutomationCycle> cycle, NMachine& machine);
    ~TAutomationScreenCycle() override;

    NAutomationCycle& GetCycle() const { return *mCycle; }

    NObservable* Subject() override;
    void Start() override;
    void Stop() override;
    bool IsRunning() const override;
    bool WaitForEnd(uint32_t timeoutMs) override;
    std::unique_ptr<TScreenCycle> EdgingCycleView() override;
    void ResumeCycle() override;
    NJob* GetCurrentJob() const override;
    void SetCurrentJob(NJob* job) override;
    NJob* GetNextJob() const override;
    void SetNextJob(NJob* job) override;
    void SetCycleParams(NCycleParams* params) override;
    void SetFirstEye(int32_t eye) override;
    void SetJobDataError(bool error) override;
    void SetBarcodeRead(bool read) override;
    void SetRetryJobData(bool retry) override;
    void SetNoJobData(bool none) override;
    int32_t GetErrorNumber() const override;
    std::string GetLastBarcode() const override;
    int32_t GetTrayCount() const override;

private:
    std::unique_ptr<NAutomationCycle> mCycle;
    NMachine& mMachine;
};

// The automation cell's blockless and job-data cycles as the screen drives them.
class TCellScreenLoader : public TScreenCell {
public:
    TCellScreenLoader(std::unique_ptr<NBlocklessCycle> blockless,
                      std::unique_ptr<NJobDataCycle> jobData);
    // Stops both cycles and waits for their ends (their destructors do).
    ~TCellScreenLoader() override;

    NBlocklessCycle& GetBlockless() const { return *mBlockless; }
    NJobDataCycle& GetJobData() const { return *mJobData; }

    NObservable* Subject(TValue value) override;
    int32_t Read(TValue value) const override;
    void Reset(TValue value) override;
    std::string GetBarcode() const override;
    void RequestStop() override;
    bool IsRunning() const override;
    bool WaitForEnd(uint32_t timeoutMs) override;
    std::unique_ptr<TScreenCycle> EdgingCycleView() override;
    NJob* GetCurrentJob() const override;
    void SetCurrentJob(NJob* job) override;
    NJob* GetNextJob() const override;
    void SetNextJob(NJob* job) override;
    void SetCycleParams(NCycleParams* params) override;
    void SetJobDataJob(NJob* job) override;
    void SendJobDataCommand(int32_t command) override;

private:
    std::unique_ptr<NBlocklessCycle> mBlockless;
    std::unique_ptr<NJobDataCycle> mJobData;
};

// The machine object as the cycle side needs it. `watch` hands a cycle to the hardware monitor
// (null: none; empty: no monitor).
class TMachineJobCycles : public TJobCycleMachine {
public:
    using TWatch = std::function<void(NCycle* cycle)>;
    // `tools`: the catalogue whose tools' counters the reminders read (may be null).
    TMachineJobCycles(NMachine& machine, NListOfTools* tools, TWatch watch = {});

    bool IsOnline() const override;
    bool IsReadyToStartACycle() override;
    int32_t ReadinessError() override;
    void RequestStart() override;
    void ShowTowerLight(int32_t light, bool blinking) override;
    int32_t GetTechnicianType() const override;
    bool IsHandEStopPressed() const override;
    bool IsToolWorn(int32_t position) const override;
    std::unique_ptr<TScreenCycle> MakeCycle(int32_t mode, int32_t loopCount, NEye* eye,
                                            NCycleParams* params) override;
    void WatchCycle(TScreenCycle* cycle) override;
    std::string NcFolder() const override;
    int32_t GetLoaderType() const override;
    std::unique_ptr<TScreenAutomation> MakeAutomation() override;
    void WatchAutomation(TScreenAutomation* automation) override;
    std::unique_ptr<TScreenCell> MakeCell(NJob* job, int32_t lensOrder) override;
    std::optional<uint64_t> FreeDiskBytes() const override;
    std::unique_ptr<TSimulatorPlan> MakeSimulatorPlan(NEye* eye, NCycleParams* params,
                                                      const std::string& dataFile,
                                                      char eyeCode) override;

private:
    NMachine& mMachine;
    NListOfTools* mTools;
    TWatch mWatch;
};

// The job screen's run side over the machine object: its cycle side is TMachineJobCycles over the
// machine's tool catalogue, handing each cycle to `options.watchCycle`. Every reference is kept
// and must outlive the run.
std::unique_ptr<TJobScreenRun> MakeMachineJobScreenRun(TJobForm& form, DcsContext& context,
                                                       NMachine& machine,
                                                       TJobScreenRun::TOptions options);

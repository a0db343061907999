#include "UI/App/MachineCycles.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "UI/Settings/Setup.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/edging/NEdgingCycleKinds.h"
#include "src/cycles/loaders/NAutomationCycle.h"
#include "src/cycles/loaders/NBlocklessCycle.h"
#include "src/cycles/loaders/NJobDataCycle.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/model/NToolPathCollisionCheckerConnector.h"
#include "src/machine/nc/NProbingProgramWriter.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCellLink.h"
#include "src/machine/parts/NConveyor.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/phases/NToolPathThread.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NException.h"

// ---- The edging cycle ----------------------------------------------------------------------

TEdgingScreenCycle::TEdgingScreenCycle(std::unique_ptr<NEdgingCycle> cycle)
    : mOwned(std::move(cycle)), mCycle(mOwned.get()) {}

TEdgingScreenCycle::TEdgingScreenCycle(NEdgingCycle& cycle) : mCycle(&cycle) {}

TEdgingScreenCycle::~TEdgingScreenCycle() = default;

NObservable* TEdgingScreenCycle::Subject() {
    return mCycle;
}

void TEdgingScreenCycle::Start() {
    mCycle->Start();
}

void TEdgingScreenCycle::Stop() {
    mCycle->Stop();
}

void TEdgingScreenCycle::Resume() {
    mCycle->Resume();
}

int32_t TEdgingScreenCycle::GetState() const {
    return mCycle->GetState();
}

bool TEdgingScreenCycle::IsInError() const {
    return mCycle->IsInError();
}

bool TEdgingScreenCycle::IsRunning() const {
    return mCycle->IsRunning();
}

bool TEdgingScreenCycle::WaitForEnd(uint32_t timeoutMs) {
    // A cycle never started has no thread to wait for.
    return !mCycle->IsRunning() || mCycle->WaitForEnd(timeoutMs);
}

int32_t TEdgingScreenCycle::GetCurrentPhaseKind() const {
    return mCycle->GetCurrentPhaseKind();
}

int32_t TEdgingScreenCycle::GetToolPathErrorCode() const {
    return mCycle->GetToolPathErrorCode();
}

double TEdgingScreenCycle::GetCollisionTiltReduction() const {
    return mCycle->GetCollisionTiltReduction();
}

double TEdgingScreenCycle::GetLimitTiltReduction() const {
    return mCycle->GetLimitTiltReduction();
}

double TEdgingScreenCycle::GetMaxEdgeThinning() const {
    return mCycle->GetMaxEdgeThinning();
}

void TEdgingScreenCycle::ResetFollowingPhases() {
    mCycle->ResetFollowingPhases();
}

int32_t TEdgingScreenCycle::GetJobDuration() const {
    return mCycle->mJobDuration.load();
}

int32_t TEdgingScreenCycle::GetLoopsDone() const {
    return mCycle->mLoopsDone.load();
}

int32_t TEdgingScreenCycle::GetLoopCount() const {
    return mCycle->mLoopCount.load();
}

int32_t TEdgingScreenCycle::GetWarmUpLoops() const {
    return mCycle->mWarmUpLoops.load();
}

NProbeStatistics::NResults TEdgingScreenCycle::GetProbeTestResults() const {
    return mCycle->GetProbeTestResults();
}

std::vector<NPhaseRun> TEdgingScreenCycle::GetPhaseRuns() const {
    return mCycle->GetPhaseRuns();
}

void TEdgingScreenCycle::SetStopOnError(bool stop) {
    mCycle->mStopOnProbeFall.store(stop);
}

void TEdgingScreenCycle::SetDontGrooveThinEdge() {
    mCycle->SetThinGrooveEdge();
}

void TEdgingScreenCycle::SetDontSafetyBevelThinEdge() {
    mCycle->SetThinSafetyBevelEdge();
}

// ---- The tray automation -------------------------------------------------------------------

TAutomationScreenCycle::TAutomationScreenCycle(std::unique_ptr<NAutomationCycle> cycle,
                                               NMachine& machine)
    : mCycle(std::move(cycle)), mMachine(machine) {}

TAutomationScreenCycle::~TAutomationScreenCycle() = default;

NObservable* TAutomationScreenCycle::Subject() {
    return mCycle.get();
}

void TAutomationScreenCycle::Start() {
    mCycle->Start();
}

void TAutomationScreenCycle::Stop() {
    mCycle->Stop();
}

bool TAutomationScreenCycle::IsRunning() const {
    return mCycle->IsRunning();
}

bool TAutomationScreenCycle::WaitForEnd(uint32_t timeoutMs) {
    return !mCycle->IsRunning() || mCycle->WaitForEnd(timeoutMs);
}

std::unique_ptr<TScreenCycle> TAutomationScreenCycle::EdgingCycleView() {
    NEdgingCycle* edging = mCycle->GetEdgingCycle();
    return edging != nullptr ? std::make_unique<TEdgingScreenCycle>(*edging) : nullptr;
}

void TAutomationScreenCycle::ResumeCycle() {
    mCycle->ResumeCycle();
}

NJob* TAutomationScreenCycle::GetCurrentJob() const {
    return mCycle->GetCurrentJob();
}

void TAutomationScreenCycle::SetCurrentJob(NJob* job) {
    mCycle->SetCurrentJob(job);
}

NJob* TAutomationScreenCycle::GetNextJob() const {
    return mCycle->GetNextJob();
}

void TAutomationScreenCycle::SetNextJob(NJob* job) {
    mCycle->SetNextJob(job);
}

void TAutomationScreenCycle::SetCycleParams(NCycleParams* params) {
    mCycle->SetCycleParams(params);
}

void TAutomationScreenCycle::SetFirstEye(int32_t eye) {
    mCycle->SetFirstEye(eye);
}

void TAutomationScreenCycle::SetJobDataError(bool error) {
    mCycle->SetJobDataError(error);
}

void TAutomationScreenCycle::SetBarcodeRead(bool read) {
    mCycle->SetBarcodeRead(read);
}

void TAutomationScreenCycle::SetRetryJobData(bool retry) {
    mCycle->SetRetryJobData(retry);
}

void TAutomationScreenCycle::SetNoJobData(bool none) {
    mCycle->SetNoJobData(none);
}

int32_t TAutomationScreenCycle::GetErrorNumber() const {
    return mCycle->GetErrorNumber();
}

std::string TAutomationScreenCycle::GetLastBarcode() const {
    NAutomationSystem* loader = mMachine.GetAutomationSystem();
    return loader != nullptr ? loader->GetConveyor().GetBarCodeReader().GetLastBarcode()
                             : std::string();
}

int32_t TAutomationScreenCycle::GetTrayCount() const {
    NAutomationSystem* loader = mMachine.GetAutomationSystem();
    return loader != nullptr ? loader->GetConveyor().GetTrayCount() : 0;
}

// ---- The machine ---------------------------------------------------------------------------

// ---- The automation cell ----------------------------------------------------------------

TCellScreenLoader::TCellScreenLoader(std::unique_ptr<NBlocklessCycle> blockless,
                                     std::unique_ptr<NJobDataCycle> jobData)
    : mBlockless(std::move(blockless)), mJobData(std::move(jobData)) {}

TCellScreenLoader::~TCellScreenLoader() {
    RequestStop();
    mJobData.reset();
    mBlockless.reset();
}

NObservable* TCellScreenLoader::Subject(TValue value) {
    NBlocklessCycleStatus& status = mBlockless->GetBlocklessStatus();
    switch (value) {
        case TValue::ErrorCode:
            return &status.mErrorCode;
        case TValue::EyeToCut:
            return &status.mEyeToCut;
        case TValue::LoadNextJob:
            return &status.mLoadNextJob;
        case TValue::CycleOrMachineErrorCode:
            return &status.mCycleOrMachineErrorCode;
        case TValue::QuestionCode:
            return &status.mQuestionCode;
        case TValue::GetJobData:
            return &mJobData->GetJobDataStatus().mGetJobData;
    }
    return nullptr;
}

int32_t TCellScreenLoader::Read(TValue value) const {
    NBlocklessCycleStatus& status = mBlockless->GetBlocklessStatus();
    switch (value) {
        case TValue::ErrorCode:
            return status.mErrorCode.GetValue();
        case TValue::EyeToCut:
            return status.mEyeToCut.GetValue();
        case TValue::LoadNextJob:
            return status.mLoadNextJob.GetValue() ? 1 : 0;
        case TValue::CycleOrMachineErrorCode:
            return status.mCycleOrMachineErrorCode.GetValue();
        case TValue::QuestionCode:
            return status.mQuestionCode.GetValue();
        case TValue::GetJobData:
            return mJobData->GetJobDataStatus().mGetJobData.GetValue() ? 1 : 0;
    }
    return 0;
}

void TCellScreenLoader::Reset(TValue value) {
    NBlocklessCycleStatus& status = mBlockless->GetBlocklessStatus();
    // Silent of the log, and without telling the observers again.
    switch (value) {
        case TValue::ErrorCode:
            status.mErrorCode.SetValue(0, true, 0, false);
            break;
        case TValue::EyeToCut:
            status.mEyeToCut.SetValue(0, true, 0, false);
            break;
        case TValue::LoadNextJob:
            status.mLoadNextJob.SetValue(false, true, 0, false);
            break;
        case TValue::CycleOrMachineErrorCode:
            status.mCycleOrMachineErrorCode.SetValue(0, true, 0, false);
            break;
        case TValue::QuestionCode:
            status.mQuestionCode.SetValue(0, true, 0, false);
            break;
        case TValue::GetJobData:
            mJobData->GetJobDataStatus().mGetJobData.SetValue(false, true, 0, false);
            break;
    }
}

std::string TCellScreenLoader::GetBarcode() const {
    return mJobData->GetJobDataStatus().mBarcodeJobNumber.GetValue();
}

void TCellScreenLoader::RequestStop() {
    if (mBlockless) {
        mBlockless->RequestStop();
    }
    if (mJobData) {
        mJobData->RequestStop();
    }
}

bool TCellScreenLoader::IsRunning() const {
    return mBlockless->IsRunning() || mJobData->IsRunning();
}

bool TCellScreenLoader::WaitForEnd(uint32_t timeoutMs) {
    const bool blockless = mBlockless->WaitForEnd(timeoutMs);
    const bool jobData = mJobData->WaitForEnd(timeoutMs);
    return blockless && jobData;
}

std::unique_ptr<TScreenCycle> TCellScreenLoader::EdgingCycleView() {
    NEdgingCycle* edging = mBlockless->GetEdgingCycle();
    if (edging == nullptr) {
        return nullptr;
    }
    return std::make_unique<TEdgingScreenCycle>(*edging);
}

NJob* TCellScreenLoader::GetCurrentJob() const {
    return mBlockless->GetCurrentJob();
}

void TCellScreenLoader::SetCurrentJob(NJob* job) {
    mBlockless->SetCurrentJob(job);
}

NJob* TCellScreenLoader::GetNextJob() const {
    return mBlockless->GetNextJob();
}

void TCellScreenLoader::SetNextJob(NJob* job) {
    mBlockless->SetNextJob(job);
}

void TCellScreenLoader::SetCycleParams(NCycleParams* params) {
    mBlockless->SetCycleParams(params);
}

void TCellScreenLoader::SetJobDataJob(NJob* job) {
    mJobData->GetJobDataStatus().SetJob(job);
}

void TCellScreenLoader::SendJobDataCommand(int32_t command) {
    mJobData->SendCommand(command);
}

// ---- The machine ----------------------------------------------------------------------------

TMachineJobCycles::TMachineJobCycles(NMachine& machine, NListOfTools* tools, TWatch watch)
    : mMachine(machine), mTools(tools), mWatch(std::move(watch)) {}

bool TMachineJobCycles::IsOnline() const {
    return !mMachine.IsOffline();
}

bool TMachineJobCycles::IsReadyToStartACycle() {
    return mMachine.IsReadyToStartACycle(false, false);
}

int32_t TMachineJobCycles::ReadinessError() {
    try {
        return mMachine.IsReadyToStartACycle(true, true) ? 0 : NMachine::kOnError;
    } catch (const NException& e) {
        return e.GetNumber();
    }
}

void TMachineJobCycles::RequestStart() {
    mMachine.RequestStart();
}

void TMachineJobCycles::ShowTowerLight(int32_t light, bool blinking) {
    if (NLightsPart* lights = mMachine.GetTowerLights()) {
        lights->SetAll(false, false);
        lights->SetLight(light, true, blinking);
    }
}

int32_t TMachineJobCycles::GetTechnicianType() const {
    return mMachine.GetTechnicianType();
}

bool TMachineJobCycles::IsHandEStopPressed() const {
    const NMachineHealth* health = mMachine.GetMachineHealth();
    return health != nullptr && health->IsHandEStopPressed();
}

bool TMachineJobCycles::IsToolWorn(int32_t position) const {
    const NTool* tool = mTools != nullptr ? mTools->GetToolAtPosition(position) : nullptr;
    return tool != nullptr && static_cast<int64_t>(tool->mCount.GetValue()) >= tool->GetToolLife();
}

std::unique_ptr<TScreenCycle> TMachineJobCycles::MakeCycle(int32_t mode, int32_t loopCount,
                                                           NEye* eye, NCycleParams* params) {
    return std::make_unique<TEdgingScreenCycle>(
        NEdgingCycleKinds::Make(mode, loopCount, &mMachine, eye, params));
}

void TMachineJobCycles::WatchCycle(TScreenCycle* cycle) {
    if (!mWatch) {
        return;
    }
    auto* edging = dynamic_cast<TEdgingScreenCycle*>(cycle);
    mWatch(edging != nullptr ? &edging->GetCycle() : nullptr);
}

int32_t TMachineJobCycles::GetLoaderType() const {
    return mMachine.GetLoaderType();
}

std::unique_ptr<TScreenAutomation> TMachineJobCycles::MakeAutomation() {
    if (mMachine.GetAutomationSystem() == nullptr) {
        return nullptr;
    }
    return std::make_unique<TAutomationScreenCycle>(std::make_unique<NAutomationCycle>(&mMachine),
                                                    mMachine);
}

void TMachineJobCycles::WatchAutomation(TScreenAutomation* automation) {
    if (!mWatch) {
        return;
    }
    auto* tray = dynamic_cast<TAutomationScreenCycle*>(automation);
    mWatch(tray != nullptr ? &tray->GetCycle() : nullptr);
}

std::unique_ptr<TScreenCell> TMachineJobCycles::MakeCell(NJob* job, int32_t lensOrder) {
    if (NCellLink* link = mMachine.GetCellLink()) {
        link->SendInt("/cycle/JobData/config/LensOrder", lensOrder);
    }
    auto blockless = std::make_unique<NBlocklessCycle>(nullptr, &mMachine, job);
    auto jobData = std::make_unique<NJobDataCycle>(nullptr, &mMachine);
    return std::make_unique<TCellScreenLoader>(std::move(blockless), std::move(jobData));
}

std::string TMachineJobCycles::NcFolder() const {
    return NMachineFolders::GetNcFolder();
}

namespace {

// The simulator's planning over the machine's settings and tool store.
class TMachineSimulatorPlan : public TSimulatorPlan {
public:
    // What the generator is given for the probe height.
    static constexpr double kProbeHeightOffset = 5.0;

    TMachineSimulatorPlan(NMachine& machine, NEye* eye, NListOfTools* tools, NCycleParams* params,
                          const std::string& dataFile, char eyeCode) {
        mToolPath =
            std::make_unique<NToolPath>(std::make_unique<NToolPathThread>(), eye, tools, params);
        if (!dataFile.empty()) {
            mToolPath->SetDataFile(dataFile, eyeCode);
        }
        mChecker = std::make_unique<NToolPathCollisionCheckerConnector>(&machine);
        if (CDS::NCollisionDetection* collision = machine.GetCollisionDetection()) {
            collision->SetEnabled(true);
        }
        mToolPath->SetCollisionChecker(mChecker.get());
        mToolPath->Start();
        mGenerator = std::make_unique<NToolPathGCodeGenerator>(&machine, mToolPath.get(),
                                                               kProbeHeightOffset);
        mGenerator->SetProbingProgramWriter(NProbingProgram::WriteForGenerator);
        mGenerator->Start();
    }
    // The generator reads the tool path and ends first; the tool path joins its planning
    // before the collision checker goes.
    ~TMachineSimulatorPlan() override {
        mGenerator.reset();
        mToolPath.reset();
        mChecker.reset();
    }
    TMachineSimulatorPlan(const TMachineSimulatorPlan&) = delete;
    TMachineSimulatorPlan& operator=(const TMachineSimulatorPlan&) = delete;

    NToolPath* ToolPath() override { return mToolPath.get(); }
    void Stop() override {
        mGenerator->Stop();
        mToolPath->Abort();
    }

private:
    std::unique_ptr<NToolPathCollisionCheckerConnector> mChecker;
    std::unique_ptr<NToolPath> mToolPath;
    std::unique_ptr<NToolPathGCodeGenerator> mGenerator;
};

}  // namespace

std::unique_ptr<TSimulatorPlan> TMachineJobCycles::MakeSimulatorPlan(NEye* eye,
                                                                     NCycleParams* params,
                                                                     const std::string& dataFile,
                                                                     char eyeCode) {
    NListOfTools* tools =
        mMachine.GetToolStore() != nullptr ? mMachine.GetToolStore()->GetTools() : mTools;
    if (eye == nullptr || params == nullptr || tools == nullptr) {
        return nullptr;
    }
    return std::make_unique<TMachineSimulatorPlan>(mMachine, eye, tools, params, dataFile, eyeCode);
}

std::optional<uint64_t> TMachineJobCycles::FreeDiskBytes() const {
    std::error_code ec;
    std::filesystem::path folder(NcFolder());
    if (folder.empty()) {
        folder = ".";
    }
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(space.available);
}

// ---- The run side --------------------------------------------------------------------------

std::unique_ptr<TJobScreenRun> MakeMachineJobScreenRun(TJobForm& form, DcsContext& context,
                                                       NMachine& machine,
                                                       TJobScreenRun::TOptions options) {
    NListOfTools* tools =
        machine.GetToolStore() != nullptr ? machine.GetToolStore()->GetTools() : nullptr;
    auto cycles = std::make_unique<TMachineJobCycles>(machine, tools, options.watchCycle);
    return std::make_unique<TJobScreenRun>(form, context, std::move(cycles), std::move(options));
}

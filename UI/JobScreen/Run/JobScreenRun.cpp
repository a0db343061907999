/*
 * Builds the run side of the job screen and joins its parts with hooks. Job conversions read their
 * settings, materials and tool choices from the form through one adapter, and the host side
 * reaches the tray and cell loaders through another. Typed job numbers and automation barcodes go
 * to the binding, which loads jobs into the form's session. A calibration test job is asked for
 * through an option's callback, and the answer comes back through a binding hook. The hooks hold
 * bare pointers, so parts are made before the ones that call them and are taken down in reverse.
 */
#include "UI/JobScreen/Run/JobScreenRun.h"

#include <utility>

#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/QtMessageService.h"
#include "UI/JobRun/ProgramCycleStats.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobFieldHandlers.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobRunBinding.h"
#include "UI/Screens/CalibrationJobs.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Settings/Setup.h"
#include "src/job/NJob.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NUnset.h"

namespace {

// Keeps unset as unset, since the unset double must not be cast to an integer. Other values lose
// their fraction: 70.9 gives 70.
int32_t Code(double value) {
    return NUtils::IsUnset(value) ? NUtils::kUnsetInt : static_cast<int32_t>(value);
}

// The tool-size calibration's test job and cycle input, questions and simulated runs, over the
// job screen, its cycle side and its host link.
class TScreenCalibrationJobs : public TCalibrationJobs {
public:
    // The form, context, cycle side and machine are kept by reference and must outlive this
    // object; the request callback and the folder are its own.
    TScreenCalibrationJobs(TJobForm& form, DcsContext& context, TJobCycles& cycles,
                           TJobCycleMachine& machine, std::function<bool()> request,
                           std::string previousJobs)
        : mForm(form),
          mContext(context),
          mCycles(cycles),
          mMachine(machine),
          mRequest(std::move(request)),
          mPreviousJobs(std::move(previousJobs)) {}
    // Stopping may ask the cycle side for its simulator, so this object has to go before the cycle
    // side does.
    ~TScreenCalibrationJobs() override { StopSimulatorRun(); }
    // A copy would share neither the simulator's callback nor the ready hook, since both hold this
    // object's address.
    TScreenCalibrationJobs(const TScreenCalibrationJobs&) = delete;
    TScreenCalibrationJobs& operator=(const TScreenCalibrationJobs&) = delete;

    // True means the request was accepted, not that the job is there; the ready callback tells
    // that later through JobReady. A missing request callback counts as a refusal.
    bool RequestTestJob(std::function<void()> ready) override {
        // Empties the host context's queue up to the null that marks its end, so that an earlier
        // entry is not left ahead of the test job. The entries are gone even if the request is
        // then refused.
        while (mContext.Queue().PopFront() != nullptr) {
        }
        // Stored before the request goes out, so that an answer arriving during the call already
        // finds its callback.
        mReady = std::move(ready);
        if (!mRequest || !mRequest()) {
            // After a refusal a job that becomes ready later must not answer this caller.
            mReady = nullptr;
            return false;
        }
        return true;
    }
    void PositionBlankEdges() override { mForm.CycleInput().PositionBlankEdges(); }
    void FillCycleInput(NCycleParams& input) override {
        // The active eye's edge takes the tool geometry first, so that the input filled next is
        // built after that change.
        mForm.ToolChoice().ApplyToolGeometryToEdge(mForm.GetSession().Job().GetActiveEye());
        mForm.CycleInput().FillCycleInput(input);
    }
    std::string PreviousJobsFolder() const override { return mPreviousJobs; }

    bool AskCycleQuestion(const TQuestion& question) override {
        return mCycles.AskQuestionOf(question);
    }
    // Hands the code to the screen as a cycle question message; the true returned says that it was
    // posted, not that anyone has answered it.
    bool PostToolPathError(int32_t code) override {
        PostJobMessage(&mForm, NJobMessage::CycleQuestion, static_cast<uintptr_t>(code));
        return true;
    }

    bool IsSimulatorShowing() const override { return mCycles.IsSimulatorShowing(); }
    bool StartSimulatorRun(NCycleParams& input, const std::string& dataFile,
                           TSimulatorEvents events) override {
        // The former run ends before the new one is checked, so a false from here still leaves no
        // run going.
        StopSimulatorRun();
        TJobCycleSimulator* simulator = mCycles.GetSimulator();
        // A hidden simulator counts as none: the run is refused and the caller's events are never
        // called.
        if (simulator == nullptr || !simulator->IsVisible()) {
            return false;
        }
        // The plan is made for the right eye of the current job, whichever eye is active.
        mPlan = mMachine.MakeSimulatorPlan(mForm.GetSession().Job().GetRightEye(), &input, dataFile,
                                           'R');
        if (mPlan == nullptr) {
            return false;
        }
        // Events and simulator are stored before StartFor, so that an event raised during the
        // start is reported and a stop can find the run.
        mEvents = std::move(events);
        mRunning = simulator;
        // The simulator draws on the plan's tool path and calls back into this object, which is
        // why StopSimulatorRun must stop it before the plan is dropped.
        simulator->StartFor(mPlan->ToolPath(),
                            [this](int32_t event, int32_t value) { Report(event, value); });
        return true;
    }
    void ResumeSimulatorRun() override {
        if (mRunning != nullptr) {
            mRunning->Resume();
        }
    }
    // Can be called with no run, and repeatedly: each step checks for its object or is harmless on
    // an empty one.
    void StopSimulatorRun() override {
        // Dropped first, so that events raised while the plan and the simulator stop are no longer
        // reported.
        mEvents = nullptr;
        if (mPlan != nullptr) {
            mPlan->Stop();
        }
        // A simulator the screen no longer has is gone with its run.
        TJobCycleSimulator* simulator = std::exchange(mRunning, nullptr);
        // The remembered pointer is compared with the screen's present simulator before it is
        // used; if they differ, it is not called.
        if (simulator != nullptr && simulator == mCycles.GetSimulator()) {
            simulator->Stop();
        }
        // The plan goes last because the simulator was started on its tool path.
        mPlan.reset();
    }

    // The test job is the current job: the request is answered once.
    void JobReady() {
        // The callback is taken out before it is called, so it can place a new request without
        // that one being cleared on return. A test job nobody waits for does nothing.
        if (auto ready = std::exchange(mReady, nullptr)) {
            ready();
        }
    }

private:
    // The simulator's event, handed on with the planning's figures for a question.
    void Report(int32_t event, int32_t value) {
        // Empty once the run is stopped; a late event ends here.
        if (!mEvents) {
            return;
        }
        TQuestion question;
        // The value travels as the code with each event passed on, not just with questions.
        question.code = value;
        switch (event) {
            case TJobCycleSimulator::kEventStart:
                mEvents(TSimulatorEvent::Started, question);
                break;
            case TJobCycleSimulator::kEventPaused:
                mEvents(TSimulatorEvent::Paused, question);
                break;
            case TJobCycleSimulator::kEventComplete:
                mEvents(TSimulatorEvent::Completed, question);
                break;
            case TJobCycleSimulator::kEventQuestion:
                // Without a plan the question still goes out, with the figures and the reset
                // callback left at their defaults.
                if (mPlan != nullptr) {
                    NToolPath* path = mPlan->ToolPath();
                    question.collisionTiltReduction = path->GetCollisionTiltReduction();
                    question.limitTiltReduction = path->GetLimitTiltReduction();
                    question.maxEdgeThinning = path->GetMaxEdgeThinning();
                    // Holds a bare pointer to the plan's path, so it may be called only while this
                    // run's plan exists, not after StopSimulatorRun.
                    question.resetFollowingPhases = [path] { path->ResetFollowingPhases(); };
                }
                mEvents(TSimulatorEvent::Question, question);
                break;
            default:
                break;
        }
    }

    TJobForm& mForm;
    DcsContext& mContext;
    TJobCycles& mCycles;
    TJobCycleMachine& mMachine;
    // Asks for the test job; false means that it was not asked for.
    std::function<bool()> mRequest;
    std::string mPreviousJobs;
    // Set while a request is open; JobReady and a refusal empty it.
    std::function<void()> mReady;
    // Exists from a successful start until the next stop, and has to outlast the simulator's use
    // of its tool path.
    std::unique_ptr<TSimulatorPlan> mPlan;
    TSimulatorEvents mEvents;
    // The simulator of the run, until it is stopped.
    TJobCycleSimulator* mRunning = nullptr;
};

}  // namespace

// ---- Conversion sources --------------------------------------------------------------------

TConversionSettings TFormConversionSources::Settings() const {
    // Read from the form at each call and returned by value, so a settings change shows in the
    // next call and not in settings already handed out.
    const NSetup& setup = mForm.Settings();
    TConversionSettings settings;
    settings.FixedBevelDist = setup.FixedBevelDist;
    settings.BevelPercent = setup.BevelPercent;
    settings.SizeDimension = setup.SizeDimension;
    settings.DefaultEdgeAngle = setup.DefaultEdgeAngle;
    settings.DefaultEdgeAngleModifier = setup.DefaultEdgeAngleModifier;
    settings.DefaultGrooveAngle = setup.DefaultGrooveAngle;
    settings.DefaultGrooveAngleModifier = setup.DefaultGrooveAngleModifier;
    settings.DefaultRimlessAngle = setup.DefaultRimlessAngle;
    settings.DefaultRimlessAngleModifier = setup.DefaultRimlessAngleModifier;
    settings.DefaultBevel = setup.DefaultBevel;
    settings.GrooveWidth = setup.GrooveWidth;
    settings.GrooveDepth = setup.GrooveDepth;
    settings.BaseBevelOffsetFormat = setup.BaseBevelOffsetFormat;
    return settings;
}

// Without a tool catalogue or its material list the result is empty, not an error.
std::vector<TConversionMaterial> TFormConversionSources::Materials() const {
    std::vector<TConversionMaterial> list;
    NListOfTools* tools = mForm.GetEnvironment().ToolCatalogue();
    const NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    if (materials == nullptr) {
        return list;
    }
    for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i) {
        const NMaterial* material = materials->GetMaterialAt(i);
        TConversionMaterial entry;
        // Numbered from 1 in catalogue order: the material at index 0 gets Id 1, the one at index
        // 4 gets Id 5. Skipping an entry here would break that link.
        entry.Id = static_cast<int32_t>(i) + 1;
        // The three material codes are held as doubles and become integers, with unset kept as
        // unset.
        entry.Lmatid = Code(material->mLmatid.GetValue());
        entry.ARLmatid = Code(material->mARLmatid.GetValue());
        entry.ThickLmatid = Code(material->mThickLmatid.GetValue());
        entry.Lmattype = material->mLmattype.GetValue();
        entry.Cpid = material->mCpid.GetValue();
        entry.ThickTrigger = material->mThickTrigger.GetValue();
        list.push_back(entry);
    }
    return list;
}

// Folds zero and negative positions into unset, so callers have one value to test: 3 stays 3,
// while 0 and -1 come back as kUnsetInt.
int32_t TFormConversionSources::CatalogueToolPosition(int32_t toolId) const {
    const int32_t position = mForm.ToolChoice().ToolPositionById(toolId);
    return NUtils::IsUnset(position) || position <= 0 ? NUtils::kUnsetInt : position;
}

// Unset both when there is no catalogue and when it has no tool with this id.
int32_t TFormConversionSources::CatalogueToolType(int32_t toolId) const {
    NListOfTools* tools = mForm.GetEnvironment().ToolCatalogue();
    const NTool* tool = tools != nullptr ? tools->GetTool(toolId) : nullptr;
    return tool != nullptr ? tool->GetType() : NUtils::kUnsetInt;
}

int32_t TFormConversionSources::InstalledToolForSize(int32_t size, bool byBevelRadius) const {
    return byBevelRadius ? mForm.ToolChoice().ToolPositionBySizeAndBevel(size, true)
                         : mForm.ToolChoice().ToolPositionBySize(size);
}

int32_t TFormConversionSources::InstalledCutterForSize(int32_t size) const {
    return mForm.ToolChoice().CutterOrMillPositionBySize(size);
}

int32_t TFormConversionSources::SetupToolType(int32_t position) const {
    return mForm.GetEnvironment().ToolType(position);
}

int32_t TFormConversionSources::SetupToolProfile(int32_t position) const {
    return mForm.GetEnvironment().ToolProfile(position);
}

// The eye passed in plays no part; the choice comes from an empty tool request, as for the two
// finishing defaults below.
int32_t TFormConversionSources::DefaultRoughingChoice(const DCSInEyeStruct&) const {
    return mForm.ToolChoice().DefaultRoughingTool(TToolRequest{});
}

int32_t TFormConversionSources::FinishingToolGroupValue() const {
    return mForm.ToolChoice().DefaultFinishingTool(TToolRequest{});
}

int32_t TFormConversionSources::FinishingCutterGroupValue() const {
    return mForm.ToolChoice().DefaultFinishingCutter(TToolRequest{});
}

// 0.0 stands for a missing field on the screen, not for a measured limit.
double TFormConversionSources::GrooveWidthMaximum() const {
    return mForm.Fields().mGrooveWidthItem != nullptr
               ? mForm.Fields().mGrooveWidthItem->GetMaximum()
               : 0.0;
}

// Shows nothing when the item is missing or is not a message box.
void TFormConversionSources::ShowMissingTraceData() {
    if (auto* box = dynamic_cast<CMsgBox*>(mForm.FindItem("MSG_MISSING_TRACE_DATA"))) {
        box->ShowDefault();
    }
}

void TFormConversionSources::RefreshFrameCurve() {
    mForm.Fields().Handlers().ShowFrameCurve();
}

void TFormConversionSources::ShowTraceProblem(const std::string& title, const std::string& text) {
    NUiMessages::Service().Show(title, text, NMessageBox::kOk | NMessageBox::kIconWarning);
}

// ---- Loaders -------------------------------------------------------------------------------

bool TScreenLoaders::AutomationHoldsCurrentJob() const {
    const TScreenAutomation* automation = mLoaders.GetAutomation();
    return automation != nullptr && automation->GetCurrentJob() != nullptr;
}

bool TScreenLoaders::AutomationHoldsNextJob() const {
    const TScreenAutomation* automation = mLoaders.GetAutomation();
    return automation != nullptr && automation->GetNextJob() != nullptr;
}

void TScreenLoaders::SetAutomationNextJob(std::shared_ptr<NJob> job) {
    mLoaders.SetAutomationNextJob(std::move(job));
}

// Does nothing while there is no automation, like the other automation setters here.
void TScreenLoaders::ResumeAutomation() {
    if (TScreenAutomation* automation = mLoaders.GetAutomation()) {
        automation->ResumeCycle();
    }
}

void TScreenLoaders::SetAutomationRetry() {
    if (TScreenAutomation* automation = mLoaders.GetAutomation()) {
        automation->SetRetryJobData(true);
    }
}

void TScreenLoaders::ClearAutomationJobDataExpected() {
    // The barcode was read and no job came for it: the cycle flushes the tray as for a barcode
    // not read, and logs which it was.
    if (TScreenAutomation* automation = mLoaders.GetAutomation()) {
        automation->SetNoJobData(true);
    }
}

void TScreenLoaders::SetAutomationNoJobData() {
    if (TScreenAutomation* automation = mLoaders.GetAutomation()) {
        automation->SetNoJobData(true);
    }
}

bool TScreenLoaders::BlocklessHoldsNextJob() const {
    const TScreenCell* cell = mLoaders.GetCell();
    return cell != nullptr && cell->GetNextJob() != nullptr;
}

void TScreenLoaders::SetBlocklessNextJob(std::shared_ptr<NJob> job) {
    mLoaders.SetCellNextJob(std::move(job));
}

void TScreenLoaders::SetJobDataJob(std::shared_ptr<NJob> job) {
    mLoaders.SetCellJobDataJob(std::move(job));
}

void TScreenLoaders::SendJobDataCommand(int32_t command) {
    mLoaders.SendCellJobDataCommand(command);
}

// ---- The run side --------------------------------------------------------------------------

TJobScreenRun::TJobScreenRun(TJobForm& form, DcsContext& context,
                             std::unique_ptr<TJobCycleMachine> machine, TOptions options)
    : mForm(form), mMachine(std::move(machine)) {
    // The shared settings are attached before the pull, and both come before the cycle side is
    // given the diagnostics.
    mDiagnostics.shared = options.runSettings;
    mDiagnostics.Pull();
    mSources = std::make_unique<TFormConversionSources>(form);
    TJobCycleMachine* machinePointer = mMachine.get();
    TJobForm* formPointer = &form;
    // The catalogue is looked up at each call instead of being kept, so the book follows the
    // form's current one.
    mStats = std::make_unique<TProgramCycleStatsBook>(
        form.Settings(), [formPointer] { return formPointer->GetEnvironment().ToolCatalogue(); });
    mCycles =
        std::make_unique<TJobCycles>(form, *mMachine, mDiagnostics, *mStats,
                                     TJobCycles::TFolders{options.temp, options.previousJobs,
                                                          options.loopJobs, options.surfaceMaps});
    mCycles->Loaders().SetKnownErrorTest(std::move(options.knownError));
    // The loader type is likewise asked of the machine at each call.
    mLoaders = std::make_unique<TScreenLoaders>(
        mCycles->Loaders(), [machinePointer] { return machinePointer->GetLoaderType(); });
    // Made after the cycle side it refers to and before the binding whose hook calls it. The
    // previous-jobs folder is copied, not moved, because the binding needs it again below.
    auto calibrationJobs = std::make_unique<TScreenCalibrationJobs>(
        form, context, *mCycles, *mMachine, std::move(options.requestTestJob),
        options.previousJobs);
    TJobRunHooks hooks;
    // The bare pointer stays valid when ownership moves to the member on the next line, since the
    // object itself does not move.
    hooks.calibrationJobReady = [jobs = calibrationJobs.get()] { jobs->JobReady(); };
    mCalibrationJobs = std::move(calibrationJobs);
    TJobCycles* cycles = mCycles.get();
    hooks.prepareCurrentJobForCycle = [cycles] { cycles->FillCycleParams(); };
    mBinding = std::make_unique<TJobRunBinding>(
        form, context, *mSources, *mLoaders, options.jobRequests,
        TJobRunBinding::TFolders{options.temp, options.previousJobs}, std::move(hooks));
    TJobRunBinding* binding = mBinding.get();
    // Without run settings the entry gets no loop source. With them the mode is read at each call,
    // so the settings must outlive the binding.
    if (TRunSettings* settings = options.runSettings) {
        binding->Entry().SetCycleLoopSource([settings] { return settings->cycleLoopMode.load(); });
    }
    form.GetSlots().enterJobNumber = [binding](const std::string& number) {
        binding->Entry().OnJobNumberKey(number);
    };
    // Shows the starting mode now; later showings come through the slot the binding installed on
    // the form.
    binding->ShowJobNumberMode(binding->Entry().GetMode());
    // Joined last, because these hooks lead into the binding, which has to exist before the
    // automation can call them.
    mCycles->Loaders().SetAutomationHooks(
        [binding](const std::string& barcode) {
            binding->HostJobs().StoreAutomationBarcode(barcode);
        },
        [binding] { binding->LoadNextJob(); }, std::move(options.restartHostLink));
}

TJobScreenRun::~TJobScreenRun() {
    // The slot and the loaders' hooks are cleared first, so that neither can lead into the binding
    // once it is gone.
    mForm.GetSlots().enterJobNumber = nullptr;
    mCycles->Loaders().SetAutomationHooks({}, {}, {});
    // The binding goes first, since its hooks point at the calibration jobs and the cycle side.
    // The calibration jobs follow, as stopping their simulated run still asks the cycle side for
    // its simulator. The machine and the statistics, which the cycle side refers to, are left to
    // go with the members.
    mBinding.reset();
    mCalibrationJobs.reset();
    mCycles.reset();
}

#include "UI/App/JobScreenCompanions.h"

#include <QPointer>
#include <optional>
#include <string>
#include <utility>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/Frames/CDatabase.h"
#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/MonitorNotify.h"
#include "UI/App/ProgramObjects.h"
#include "UI/Dialogs/JobCompanions.h"
#include "UI/Dialogs/ZekCamForm.h"
#include "UI/JobRun/JobHostText.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobRunBinding.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Settings/Setup.h"
#include "src/cycles/NWarmUpCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kCompanionsLog("Tarvo");

// The warm-up dialog's program side: the cycle over the machine (none without a link), the
// record in the settings, and the hardware monitor told about the dialog while it shows.
TWarmupHooks WarmupHooks(TJobForm& form, NMachine* machine, NHardwareMonitor* monitor) {
    NSetup& setup = NSetup::Program();
    TJobForm* screen = &form;
    TWarmupHooks hooks =
        TWarmupHooks::ForMachine(machine, setup, [screen] { return screen->Activation().Today(); });
    if (machine == nullptr || machine->IsOffline()) {
        hooks.makeCycle = nullptr;
    }
    if (monitor != nullptr) {
        hooks.setNotifyForm = [monitor](NHardwareMonitor::TPoster poster) {
            monitor->SetNotifyForm(std::move(poster));
        };
        hooks.attachCycle = [monitor](NCycle* cycle) { monitor->AttachCycle(cycle); };
        hooks.detachCycle = [monitor] { monitor->DetachCycle(); };
    }
    return hooks;
}

// The simulator as the run side's start, pause and stop drive it: the start posts
// UM_START_CYCLE after handing over the tool path and the screen's callback; a stop ends the run
// at once and takes the tool path back, so that the plan may go right after it.
class TZekCamCycleSimulator : public TJobCycleSimulator {
    static_assert(kEventStart == TZekCamForm::kEventStart &&
                  kEventPaused == TZekCamForm::kEventPaused &&
                  kEventComplete == TZekCamForm::kEventComplete &&
                  kEventQuestion == TZekCamForm::kEventQuestion);

public:
    TZekCamCycleSimulator(TZekCamForm& simulator, QObject* screen)
        : mSimulator(simulator), mScreen(screen) {}
    bool IsVisible() const override { return mSimulator.isVisible(); }
    void Start(NToolPath* toolPath) override {
        mSimulator.SetToolPath(toolPath);
        mSimulator.SetEventCallback(TZekCamForm::ForJobScreen(mScreen));
        PostJobMessage(&mSimulator, TZekCamForm::kStartCycle);
    }
    void StartFor(NToolPath* toolPath, TEvents events) override {
        mSimulator.SetToolPath(toolPath);
        mSimulator.SetEventCallback(std::move(events));
        PostJobMessage(&mSimulator, TZekCamForm::kStartCycle);
    }
    void Resume() override { PostJobMessage(&mSimulator, TZekCamForm::kResumeCycle); }
    void Stop() override {
        mSimulator.StopCycle();
        mSimulator.SetToolPath(nullptr);
        mSimulator.SetEventCallback(TZekCamForm::ForJobScreen(mScreen));
    }

private:
    TZekCamForm& mSimulator;
    QObject* mScreen;
};

}  // namespace

TCompanionParts TCompanionParts::Of(const TProgramObjects& objects) {
    TCompanionParts parts;
    parts.machine = objects.GetMachine();
    parts.monitor = objects.GetMonitor();
    parts.frames = objects.GetFrameLibrary();
    if (objects.GetFrameEditor().Installed) {
        parts.frameEditor = objects.GetFrameEditor().Path;
    }
    return parts;
}

TProgramJobCompanions::TProgramJobCompanions(TJobForm& form, const TCompanionParts& parts,
                                             TJobScreenRun* run, TMonitorRelay* relay)
    : mForm(form), mRun(run) {
    NMachine* machine = parts.machine;
    TJobCompanionServices services;
    const NSetup& setup = NSetup::Program();
    services.previousJobsFolder = setup.PreviousJobsFolder;
    if (CDatabase* frames = parts.frames) {
        services.library = TFrameChooserLibrary::Over(*frames);
        services.saveFrame = [frames, &form] {
            return gJob != nullptr &&
                   frames->WriteTempFrame(HostJobView(*gJob, [&form](int32_t position) {
                       return form.Settings().GetToolIdAtPosition(position);
                   }));
        };
    }
    services.frameEditor = parts.frameEditor;
    services.viewResources = parts.viewResources;
    if (run != nullptr) {
        TJobRunBinding* binding = &run->Binding();
        services.dropHostRecords = [binding] { binding->Entry().DropHostRecords(); };
        services.requestJob = [](const std::optional<std::string>& number) {
            DcsRequestJob(number, 0, false);
        };
    }
    services.warmup = WarmupHooks(form, machine, parts.monitor);
    // The current job as host-record text for the frame editor and the frame library.
    services.writeHostJob = [&form](int kind, const std::string& path) {
        return gJob != nullptr && WriteHostJobFile(*gJob, kind, path, [&form](int32_t position) {
                   return form.Settings().GetToolIdAtPosition(position);
               });
    };

    // Without a machine link the cycle simulator stands beside the screen.
    if (machine != nullptr && machine->IsOffline()) {
        mSimulator = std::make_unique<TZekCamForm>(nullptr);
        TZekCamForm::TJobScreen screen;
        screen.window = &form;
        screen.show = [&form] {
            form.show();
            form.raise();
        };
        if (run != nullptr) {
            TJobRunBinding* binding = &run->Binding();
            screen.serialBarcode = [binding](const std::string& barcode) {
                binding->HostJobs().StoreAutomationBarcode(barcode);
            };
        }
        mSimulator->SetJobScreen(std::move(screen));
        mSimulator->SetEventCallback(TZekCamForm::ForJobScreen(&form));
        TZekCamForm* simulator = mSimulator.get();
        services.simulatorVisible = [simulator] { return simulator->isVisible(); };
        mSimulator->show();
        form.Panel().SetSimulatorVisible(true);
        if (run != nullptr) {
            mCycleSimulator = std::make_unique<TZekCamCycleSimulator>(*mSimulator, &form);
            run->Cycles().SetSimulator(mCycleSimulator.get());
        }
        NLog::Write(kCompanionsLog, NLogCategory::Init, 3,
                    "No machine link: the cycle simulator stands in for the machine");
    }

    mCompanions = std::make_unique<TJobCompanions>(form, NSetup::Program(), std::move(services));
    TJobScreenSlots& screenSlots = form.GetSlots();
    mCompanions->FillSlots(screenSlots);
    if (relay != nullptr) {
        // The warm-up dialog takes the monitor's messages while it shows; the screen's relay
        // is told again once it has closed.
        QPointer<QObject> screenTarget = relay->GetNotifyForm();
        screenSlots.showWarmup = [warmup = std::move(screenSlots.showWarmup), relay,
                                  screenTarget](int32_t kind) {
            warmup(kind);
            relay->SetNotifyForm(screenTarget.data());
        };
    }
    if (run != nullptr) {
        TJobCompanions* companions = mCompanions.get();
        run->Binding().SetFrameEditorJobConverted(
            [companions] { companions->FrameEditorJobConverted(); });
    }
}

TProgramJobCompanions::~TProgramJobCompanions() {
    if (mRun != nullptr) {
        mRun->Binding().SetFrameEditorJobConverted(nullptr);
    }
    TJobScreenSlots& screenSlots = mForm.GetSlots();
    screenSlots.loadFinalToolPath = nullptr;
    screenSlots.clearFinalToolPath = nullptr;
    screenSlots.showProbeData = nullptr;
    screenSlots.showWarmup = nullptr;
    screenSlots.warmupVisible = nullptr;
    screenSlots.previewHoldsMesh = nullptr;
    screenSlots.redrawPreviews = nullptr;
    screenSlots.showShelfControls = nullptr;
    mCompanions.reset();
    if (mSimulator) {
        if (mRun != nullptr) {
            mRun->Cycles().SetSimulator(nullptr);
        }
        mCycleSimulator.reset();
        mForm.Panel().SetSimulatorVisible(false);
        mSimulator.reset();
    }
}

/*
 * Builds the program's long-lived objects step by step and takes them down in an order that
 * follows their dependencies. Later steps lean on earlier ones: the loaded setup feeds the
 * language and the host settings, the error handler goes into the monitor, and the tools step
 * needs the machine's tool store. Several objects are also published through program-wide
 * pointers, which the destructor clears before it frees what they name. Its null checks let it run
 * after a start-up that ended early.
 */
#include "UI/App/ProgramObjects.h"

#include <filesystem>
#include <system_error>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCS/DcsTransport.h"
#include "Comm/DCSParse/DcsContext.h"
#include "Comm/Frames/CDatabase.h"
#include "Misc/ProgramErrors.h"
#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/MachineObjectLinkView.h"
#include "UI/App/Switches.h"
#include "UI/Items/Languageunit.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/MachineLinkView.h"
#include "errors/NErrorHandler.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

constexpr const char* kInitSource = "UI/InitThreadUnit";
const NLogSource kInitLog("InitThreadUnit");

// Builds a separate settings object from the setup. StartCommunications and RestartHostLink each
// call it anew, so a setup edited while the program runs reaches the host link's context with the
// next restart.
DcsSettings HostSettingsOf(const NSetup& setup) {
    DcsSettings settings;
    settings.HostPort = setup.HostPort;
    settings.HostConnection = setup.HostConnection;
    settings.HostBaudRate = setup.HostBaudRate;
    settings.HostDevicePort = setup.HostDevicePort;
    settings.RemoteDevicePort = setup.RemoteDevicePort;
    settings.RemoteIPAddress = setup.RemoteIPAddress;
    settings.HostMaxTRCFMT = setup.HostMaxTRCFMT;
    settings.HostInitLevel = setup.HostInitLevel;
    settings.StripLeadingZeros = setup.StripLeadingZeros;
    settings.LocalJobsStartWithZero = setup.LocalJobsStartWithZero;
    settings.JobsFolder = setup.JobsFolder;
    settings.PreviousJobsFolder = setup.PreviousJobsFolder;
    settings.Automation = setup.Automation;
    settings.DisplayMessages = setup.DisplayMessages;
    settings.SerialNumber = setup.SerialNumber;
    settings.FramesFolder = setup.FramesFolder;
    return settings;
}

}  // namespace

// The host link's seams over the program: its errors go to the program's error handler (logged
// while there is none yet), its refusal light to the machine's tower lights once it exists.
class TProgramObjects::THostSeams : public DcsErrorReporter, public DcsTowerLights {
public:
    explicit THostSeams(TProgramObjects& program) : mProgram(program) {}
    void ReportError(int32_t number, const std::vector<NReportArg>& args) override {
        NProgramErrors::Report(number, 0, "Comm/DCS", 0, args);
    }
    // Called on the host link's thread; the machine exists from step 7 to the teardown, which
    // stops the host link first.
    void ShowHostRefusal(bool on) override {
        NMachine* machine = mProgram.mMachine.get();
        // Null covers both the time before the machine is built and a machine without tower
        // lights; the refusal is then simply not shown.
        NTowerLights* lights = machine != nullptr ? machine->GetTowerLights() : nullptr;
        if (lights == nullptr) {
            return;
        }
        if (on) {
            // The whole tower is cleared before red is set, so the order matters: the other way
            // round, red would be cleared too. Ending the refusal touches red alone.
            lights->SetAll(false, false);
            lights->SetLight(NLightsPart::RED, true, true);
        } else {
            lights->SetLight(NLightsPart::RED, false, false);
        }
    }

private:
    TProgramObjects& mProgram;
};

TProgramObjects::TProgramObjects(TStartupOptions options) : mOptions(std::move(options)) {}

TProgramObjects::~TProgramObjects() {
    if (mHostLink != nullptr) {
        // The program-wide pointer is withdrawn before the object behind it is freed. The blocks
        // below keep the same order for the link view, the language, the error handler and the
        // context.
        DcsInstallProgramLink(nullptr);
        mHostLink.reset();
    }
    // The monitor was built over the machine and the error handler, so it is told to end and
    // waited for before either of them goes.
    if (mMonitor != nullptr) {
        mMonitor->Terminate();
        mMonitor->WaitForEnd();
        mMonitor.reset();
    }
    NShell::TMachineLinkView::SetProgram(nullptr);
    mLinkView.reset();
    if (mMachine != nullptr) {
        // The error handler outlives the machine here but was given a list that belongs to the
        // machine's health, and the setup was given the tool store's catalogue. Both are taken
        // back first, or they would point into a freed machine.
        if (mErrors != nullptr) {
            mErrors->SetPlcErrorList(nullptr);
        }
        NSetup::Program().SetToolCatalogue(nullptr);
        mMachine.reset();
    }
    if (mLanguage != nullptr) {
        // Withdrawn only while this manager is still the current one; a different manager set
        // since then stays in place.
        if (CLanguage::Current() == mLanguage.get()) {
            CLanguage::SetCurrent(nullptr);
        }
        mLanguage.reset();
    }
    if (mErrors != nullptr) {
        NProgramErrors::SetHandler(nullptr);
        mErrors.reset();
    }
    // The frame library was built on the context and the context points back to it as its merger,
    // so that link is cut before either is freed. The seams go last because the context holds
    // pointers to them as error reporter and tower lights.
    if (mContext != nullptr) {
        DcsInstallProgramContext(nullptr);
        mContext->SetFrameMerger(nullptr);
    }
    mFrames.reset();
    mContext.reset();
    mHostSeams.reset();
}

void TProgramObjects::MakeFolders() {
    namespace fs = std::filesystem;
    for (const char* name : {NFolders::kBackups, NFolders::kJobs, NFolders::kLogs,
                             NFolders::kPreviousJobs, NFolders::kSetup, NFolders::kTemp}) {
        // With an error code the calls report trouble without throwing, so one folder that cannot
        // be made does not keep the next from being tried. Only the last path level is created:
        // the data folder itself must already exist.
        std::error_code ec;
        const fs::path folder = fs::path(mOptions.DataFolder) / name;
        if (!fs::exists(folder, ec)) {
            fs::create_directory(folder, ec);
        }
    }
    if (!mOptions.ShippedSetupFolder.empty()) {
        std::vector<std::string> problems;
        const auto copied = NMachineFolders::CopyMissingSetupFiles(
            mOptions.ShippedSetupFolder,
            (fs::path(mOptions.DataFolder) / NFolders::kSetup).string(), &problems);
        for (const std::string& name : copied) {
            NLog::Write(kInitLog, NLogCategory::Init, 3, "Shipped setup file copied: %s",
                        name.c_str());
        }
        for (const std::string& problem : problems) {
            NLog::Write(kInitLog, NLogCategory::Init, 1, "Shipped setup file not copied: %s",
                        problem.c_str());
        }
    }
    NMachineFolders::SetNcFolder((fs::path(mOptions.DataFolder) / NFolders::kNc).string() + "/");
    NMachineFolders::SetTempFolder((fs::path(mOptions.DataFolder) / NFolders::kTemp).string() +
                                   "/");
}

// Must come before the language and communication steps, which read the program's setup. LoadTools
// loads from the setup again once the machine can supply a tool catalogue.
void TProgramObjects::LoadSetup() {
    NSetup& setup = NSetup::Program();
    setup.SetDataFolder(mOptions.DataFolder);
    setup.LoadAndNormalize();
}

void TProgramObjects::MakeLanguage() {
    NTranslationTables::Install();
    mLanguage = std::make_unique<CLanguage>();
    // The language is asked for through a callback instead of being copied, so a later change in
    // the setup can be seen without building the manager again.
    mLanguage->SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
    CLanguage::SetCurrent(mLanguage.get());
}

void TProgramObjects::StartCommunications() {
    // The seams come first because the context is given pointers to them, and the context is
    // filled and installed before the link that is built on it. The link is started last, when
    // settings, error reporter and lights are all in place.
    mHostSeams = std::make_unique<THostSeams>(*this);
    mContext = std::make_unique<DcsContext>();
    mContext->SetDataFolder(mOptions.DataFolder);
    mContext->SetSettings(HostSettingsOf(NSetup::Program()));
    mContext->SetErrorReporter(mHostSeams.get());
    mContext->SetTowerLights(mHostSeams.get(), NSetup::Program().Automation != 0);
    DcsInstallProgramContext(mContext.get());
    mHostLink = std::make_unique<DcsHostLink>(*mContext);
    DcsInstallProgramLink(mHostLink.get());
    mControlAddress = mOptions.Settings.ControlIP;
    DcsStartHostLink(mControlAddress);
}

void TProgramObjects::RestartHostLink() {
    // No context means StartCommunications has not run, so there is nothing to restart. Otherwise
    // the link is closed before its settings are replaced and started after, so they never change
    // under a running link. The link object itself is kept.
    if (mContext == nullptr) {
        return;
    }
    DcsCloseLink();
    mContext->SetSettings(HostSettingsOf(NSetup::Program()));
    DcsStartHostLink();
}

std::string TProgramObjects::FindOwnAddress() const {
    std::string address;
    if (!DcsFindOwnAddress(address, DcsListOwnAddresses(), mControlAddress)) {
        // Returns a new empty string, so nothing the failed search may have left in the variable
        // gets out.
        return std::string();
    }
    return address;
}

void TProgramObjects::FindFrameEditor() {
    // The leading :: selects the free function; without it the name would find this member, which
    // takes no arguments.
    mFrameEditor = ::FindFrameEditor(mOptions.Settings);
}

// The options must carry a message service, since it is dereferenced here. From this step on,
// ReportFailure can also go through the handler and not only to the log.
void TProgramObjects::MakeErrorHandler() {
    const std::string history =
        (std::filesystem::path(mOptions.DataFolder) / NFolders::kLogs / "error.log").string();
    mErrors = std::make_unique<NErrorHandler>(history, *mOptions.Messages, mOptions.StartupTime);
    mErrors->SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
    NProgramErrors::SetHandler(mErrors.get());
}

// Only an NException from the machine's construction gives false. The try block ends there, so
// anything thrown by the later wiring leaves this method like a failure in the other steps.
bool TProgramObjects::MakeMachine() {
    try {
        const TProgramSettings& settings = mOptions.Settings;
        mMachine = std::make_unique<NMachine>(settings.ServerLibrary.empty()
                                                  ? BnrInterface::DefaultLibraryPath()
                                                  : settings.ServerLibrary,
                                              settings.RacLibrary);
    } catch (const NException& e) {
        mMachine.reset();
        NLog::Write(kInitLog, NLogCategory::Init, 1, "The machine could not be built: %d %s",
                    e.GetNumber(), e.what());
        if (mErrors != nullptr) {
            mErrors->Report(e.GetNumber(), 0, kInitSource, __LINE__, {});
        }
        return false;
    }
    mMachine->SetMessageService(mOptions.Messages);
    // Every error box lists the PLC's pending errors, which the machine's health collects.
    if (mErrors != nullptr) {
        if (NMachineHealth* health = mMachine->GetMachineHealth()) {
            if (BnrEventListener* listener = health->GetEventListener()) {
                mErrors->SetPlcErrorList(listener->GetErrors());
            }
        }
    }
    mLinkView = std::make_unique<TMachineObjectLinkView>(*mMachine);
    NShell::TMachineLinkView::SetProgram(mLinkView.get());
    // Only a machine that is not offline is resumed, whereas the monitor is resumed in both cases.
    // The monitor comes last because it takes the finished machine and the error handler of step
    // 6.
    if (!mMachine->IsOffline()) {
        mMachine->Resume();
    }
    mMonitor = std::make_unique<NHardwareMonitor>(*mMachine, *mErrors);
    mMonitor->Resume();
    return true;
}

// Needs a machine, so it may run only after MakeMachine returned true. The catalogue is set before
// LoadAll so that the load has it at hand, and the spindle's tool is looked up afterwards in that
// same list.
void TProgramObjects::LoadTools() {
    NSetup& setup = NSetup::Program();
    NToolStore* store = mMachine->GetToolStore();
    setup.SetToolCatalogue(store != nullptr ? store->GetTools() : nullptr);
    setup.LoadAll();
    NSpindle* spindle = mMachine->GetSpindle();
    if (spindle == nullptr) {
        return;
    }
    // A restored start or an offline machine records an empty spindle without asking what it
    // holds. The monitor is told only when a real machine was restored. Both copies of the flag
    // are then cleared, so a second call on an online machine goes by the spindle's own state.
    if (mOptions.Restored || mMachine->IsOffline()) {
        if (mOptions.Restored && !mMachine->IsOffline() && mMonitor != nullptr) {
            mMonitor->NoteToolForgottenByRestore();
        }
        mOptions.Restored = false;
        TSwitches::Program().Restored = false;
        spindle->SetInstalledTool(nullptr, false);
    } else if (spindle->IsToolInstalled()) {
        // Without a store or list the tool stays null, yet true is still passed, which keeps this
        // case apart from the empty spindle below.
        const NListOfTools* tools = store != nullptr ? store->GetTools() : nullptr;
        const NTool* tool =
            tools != nullptr ? tools->GetToolAtPosition(spindle->GetInstalledToolIndex()) : nullptr;
        spindle->SetInstalledTool(tool, true);
    } else {
        spindle->SetInstalledTool(nullptr, false);
    }
}

// Needs the context from StartCommunications, which is both what the library is built on and where
// it is registered as merger.
void TProgramObjects::MakeFrameLibrary() {
    mFrames = std::make_unique<CDatabase>(*mContext);
    mContext->SetFrameMerger(mFrames.get());
}

void TProgramObjects::ReportFailure(int step, const std::string& what, int32_t number) {
    NLog::Write(kInitLog, NLogCategory::Init, 1, "Start-up step %d failed: %s", step, what.c_str());
    if (mErrors != nullptr) {
        // A number of 0 means the failure brought no error number of its own, so the handler gets
        // the unknown-error code instead.
        mErrors->Report(number != 0 ? number : NErrorHandler::kUnknownErrorCode, 0, kInitSource,
                        __LINE__, {});
    }
}

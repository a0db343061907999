#include "UI/App/TarvoProgram.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/Frames/CDatabase.h"
#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/InstanceLock.h"
#include "UI/App/JobMachineEnvironment.h"
#include "UI/App/JobScreenCompanions.h"
#include "UI/App/JobScreenMachine.h"
#include "UI/App/MachineCycles.h"
#include "UI/App/MachineShutdownActions.h"
#include "UI/App/MainForms.h"
#include "UI/App/MainScreens.h"
#include "UI/App/MonitorNotify.h"
#include "UI/App/ProgramObjects.h"
#include "UI/App/ShutdownAfterCycle.h"
#include "UI/App/ShutdownSocket.h"
#include "UI/App/Splashscreen.h"
#include "UI/App/Switches.h"
#include "UI/App/WidgetMap.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/NOpenGLPanel.h"
#include "UI/Items/QtMessageService.h"
#include "UI/JobScreen/JobActivation.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Shutdownunit.h"
#include "errors/NErrorHandler.h"
#include "platform/faces/ScreenFaces.h"
#include "restore/Restore.h"
#include "src/cycles/NCycle.h"
#include "src/graphics/view/NGScene.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NLog.h"

extern char** environ;

namespace {

const NLogSource kProgramLog("Tarvo");

// Hands the hardware monitor's message on to the job screen as its hardware-error message.
class TMonitorToJobForm : public QObject {
public:
    explicit TMonitorToJobForm(QObject* form) : QObject(form), mForm(form) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() != TMonitorEvent::EventType()) {
            return QObject::event(event);
        }
        auto* message = static_cast<TMonitorEvent*>(event);
        PostJobMessage(mForm, NJobMessage::HardwareError,
                       static_cast<uintptr_t>(message->GetMachineError()),
                       message->GetCycleError());
        return true;
    }

private:
    QObject* mForm;
};

// What a cycle's watcher does over the hardware monitor: the monitor follows the cycle that
// runs, and lets go of it when none does.
std::function<void(NCycle*)> MonitorWatch(NHardwareMonitor* monitor) {
    return [monitor](NCycle* cycle) {
        if (cycle != nullptr) {
            monitor->AttachCycle(cycle);
        } else {
            monitor->DetachCycle();
        }
    };
}

// The job screen's run side over the program's objects: the host link's context, the machine,
// the hardware monitor (its messages reach the form through the relay made here).
std::unique_ptr<TJobScreenRun> MakeJobScreenRun(TJobForm& form, TProgramObjects& objects,
                                                std::unique_ptr<TMonitorRelay>& relay,
                                                TRunSettings* runSettings) {
    DcsContext* context = objects.GetHostContext();
    NMachine* machine = objects.GetMachine();
    if (context == nullptr || machine == nullptr) {
        NLog::Write(kProgramLog, NLogCategory::Init, 1,
                    "The job screen runs no host jobs or cycles");
        return nullptr;
    }
    const NSetup& setup = NSetup::Program();
    TJobScreenRun::TOptions options;
    options.previousJobs = setup.PreviousJobsFolder;
    options.surfaceMaps = setup.SurfaceMapFolder;
    options.jobRequests = objects.GetHostLink();
    // The built-in test job of the tool-size calibration, as the calibration's request.
    options.requestTestJob = [] { return DcsRequestJob("002", 0, true) == 1; };
    if (NErrorHandler* errors = objects.GetErrorHandler()) {
        options.knownError = [errors](int32_t code) { return errors->IsKnownCode(code); };
    }
    const std::string controlAddress = objects.GetControlAddress();
    options.restartHostLink = [controlAddress] {
        DcsCloseLink();
        DcsStartHostLink(controlAddress);
    };
    if (NHardwareMonitor* monitor = objects.GetMonitor()) {
        options.watchCycle = MonitorWatch(monitor);
        relay = std::make_unique<TMonitorRelay>(*monitor);
        // The job screen takes the messages again each time it is shown: the calibration
        // screen and the dialogs take them while they show.
        auto* target = new TMonitorToJobForm(&form);
        relay->SetNotifyForm(target);
        relay->FollowShows(&form, target);
    }
    options.runSettings = runSettings;
    return MakeMachineJobScreenRun(form, *context, *machine, std::move(options));
}

// The translation walk: the main screens' texts come from the registry's exports, over the
// program's settings and the walk's language.
int RunTranslationWalk(TQtMessageService& messages) {
    TScreenContext context;
    context.settings = &NSetup::Program();
    context.language = [] { return CLanguage::Current(); };
    context.messages = &messages;
    TScreenRegistry screens(context);
    RegisterMainScreens(screens);
    TSplashForm::SetScreens(&screens);
    TSplashForm splash(nullptr);
    splash.show();
    splash.RunStartup();
    TSplashForm::SetScreens(nullptr);
    NLog::Instance().FlushAll();
    return 0;
}

// What every main screen and dialog is handed: the program's objects, the machine, and the
// monitor's messages through the relay the job screen's run side makes; and what one screen
// alone needs (the setup screen's links, the run settings), captured by its factory.
void FillScreenContext(TScreenContext& context, TScreenParts& parts, TProgramObjects& program,
                       NMachine* machine, TQtMessageService& messages, TRunSettings& runSettings,
                       std::unique_ptr<TMonitorRelay>& monitorRelay) {
    context.settings = &NSetup::Program();
    context.language = [] { return CLanguage::Current(); };
    context.machine = machine;
    context.motion = machine->GetMotionBoard();
    context.messages = &messages;
    context.hostLink = program.GetHostContext();
    parts.setup.restartHostLink = [&program] { program.RestartHostLink(); };
    parts.setup.ownAddress = [&program] { return program.FindOwnAddress(); };
    if (CDatabase* frames = program.GetFrameLibrary()) {
        parts.setup.importFrameFile = [frames](const std::string& path) {
            frames->ImportFrameFile(path);
        };
    }
    parts.setup.frameEditorVersion = program.GetFrameEditor().VersionText;
    parts.setup.remoteSupport = program.GetOptions().Settings.RemoteSupport;
    parts.setup.remoteSupportProcess = program.GetOptions().Settings.RemoteSupportProcess;
    parts.setup.updateServer = program.GetOptions().Settings.UpdateServer;
    parts.diagnostics.runSettings = &runSettings;
    if (NHardwareMonitor* monitor = program.GetMonitor()) {
        context.watchCycle = MonitorWatch(monitor);
    }
    context.monitorNotify = [&monitorRelay](QObject* receiver) -> QObject* {
        if (monitorRelay == nullptr) {
            return nullptr;
        }
        QObject* before = monitorRelay->GetNotifyForm();
        monitorRelay->SetNotifyForm(receiver);
        return before;
    };
}

// The job screen's entry: the form over the job environment, its run side made beside it (into
// jobRun, the monitor's relay into monitorRelay), the form into jobForm; its texts from a
// text-only instance.
TScreenMaker MakeJobScreen(TMachineJobEnvironment& jobEnvironment, TProgramObjects& program,
                           TRunSettings& runSettings, TScreenParts& parts,
                           std::unique_ptr<TJobScreenRun>& jobRun,
                           std::unique_ptr<TMonitorRelay>& monitorRelay, TJobForm*& jobForm) {
    TScreenMaker job;
    job.factory = [&](TScreenContext& screenContext) -> std::unique_ptr<QWidget> {
        auto form = std::make_unique<TJobForm>(screenContext, jobEnvironment);
        jobForm = form.get();
        jobRun = MakeJobScreenRun(*form, program, monitorRelay, &runSettings);
        screenContext.calibrationJobs = jobRun != nullptr ? &jobRun->CalibrationJobs() : nullptr;
        parts.diagnostics.probeTestJob = [screen = form.get()] {
            screen->Activation().UserProbeTestLoopMode();
        };
        return form;
    };
    job.texts = [&jobEnvironment](TScreenContext& screenContext) {
        // The text-only instance keeps a job session of its own.
        TScreenContext texts;
        texts.settings = screenContext.settings;
        texts.language = screenContext.language;
        TJobForm(texts, jobEnvironment, nullptr, false).RegisterTexts();
    };
    return job;
}

// The main screens over the started program, the splash screen hidden by the job screen's first
// activation, until the program's loop ends: its status.
int RunMainScreens(TProgramObjects& program, TSplashForm& splash, const std::string& dataFolder,
                   TQtMessageService& messages) {
    NMachine* machine = program.GetMachine();
    TMachineShutdownActions actions(machine, dataFolder,
                                    program.GetOptions().Settings.AllowPowerOff,
                                    [] { RequestPowerOff(); });
    // The main form is the job screen; the tools and materials it asks for are the settings' and
    // the catalogue's, the machine's states the machine's, answered by an environment that
    // outlives it. Its lens panels draw with OpenGL only where the platform holds OpenGL panels
    // (the offscreen platform does not, even where the display would give a context); elsewhere
    // the preview shows a note in the views' place.
    // The operation mode and its companions: chosen on the diagnostics screen, read by the job
    // screen's start; 0 at every start, never saved.
    TRunSettings runSettings;
    TMachineJobEnvironment jobEnvironment(NSetup::Program(), machine, PlatformHoldsOpenGLPanels());
    jobEnvironment.SetRunSettings(&runSettings);
    if (!jobEnvironment.UsesOpenGL()) {
        NLog::Write(kProgramLog, NLogCategory::Init, 2,
                    "No OpenGL on this display: the lens panels are not drawn");
    }
    // The shader programs every lens view draws with, built once for all the screens' scenes;
    // they outlive every screen.
    NGViewResources viewResources;
    // The job screen's run side (host jobs, job entry, cycles) lives beside the form and goes
    // before it.
    std::unique_ptr<TJobScreenRun> jobRun;
    std::unique_ptr<TMonitorRelay> monitorRelay;
    TJobForm* jobForm = nullptr;
    // What every main screen and dialog is handed, and the registry of the main screens over it;
    // the registry owns the screens it made and goes after the program's forms.
    TJobSession session(&TJobSession::ProgramQueue());
    TScreenContext context;
    context.session = &session;
    TScreenParts parts;
    FillScreenContext(context, parts, program, machine, messages, runSettings, monitorRelay);
    TScreenRegistry screens(context);
    RegisterMainScreens(screens,
                        {{TScreenId::Job, MakeJobScreen(jobEnvironment, program, runSettings, parts,
                                                        jobRun, monitorRelay, jobForm)}},
                        &parts);
    TProgramForms forms(actions, screens);
    QWidget* main = forms.GetMainForm();
    // A new probe's settings reset by the monitor: the calibration screen runs the probe
    // calibration at its next showing.
    NHardwareMonitor* monitor = program.GetMonitor();
    if (monitor != nullptr) {
        monitor->SetProbeCalibrationDue([main, &screens] {
            QMetaObject::invokeMethod(
                main, [&screens] { FlagProbeCalibration(screens); }, Qt::QueuedConnection);
        });
    }
    // The splash screen stays until the job screen's first activation has asked to home the
    // carriages.
    // A shutdown asked for while the job screen's cycle or another machine action runs stops it
    // first and shuts down once it has ended: the shutdown's machine stop opens the front door.
    TShutdownAfterCycle shutdownMessage(TShutdownAfterCycle::ProgramSteps(
        jobForm, monitor, [&forms] { forms.GetShutdownForm()->ShutDownClick(); }));
    TShutdownAfterCycle shutdownRequest(
        TShutdownAfterCycle::ProgramSteps(jobForm, monitor, [&forms, machine] {
            if (!machine->IsOffline()) {
                forms.GetShutdownForm()->ShutDownClick();
            }
            QCoreApplication::exit(0);
        }));
    BindJobScreenToMachine(
        *jobForm, machine, forms.GetBusyBox(),
        {[&splash] { return splash.isVisible(); }, [&splash] { splash.hide(); },
         [&shutdownMessage] { shutdownMessage.Request(); }, [] { QCoreApplication::exit(0); }});
    // What stands beside the job screen (preview, frames, probe graphs, warm-up; the cycle
    // simulator without a machine link) goes before its run side.
    TCompanionParts companionParts = TCompanionParts::Of(program);
    companionParts.viewResources = &viewResources;
    auto companions = std::make_unique<TProgramJobCompanions>(*jobForm, companionParts,
                                                              jobRun.get(), monitorRelay.get());
    // A shutdown asked for by another program runs "Shut Down" on the GUI thread; offline it
    // only ends the program.
    TShutdownListener listener(dataFolder, [main, &shutdownRequest] {
        QMetaObject::invokeMethod(
            main, [&shutdownRequest] { shutdownRequest.Request(); }, Qt::QueuedConnection);
    });
    listener.Start();
    // The loop ends without closing the windows again: a close would ask the shutdown question
    // a second time.
    TBlankForm::SetTerminate([] { QCoreApplication::exit(0); });
    // What a restore did is told before the main screen first shows, over the splash screen:
    // the screen's first activation then asks its start-up questions (the homing) as always.
    const std::string restoreReport = program.GetOptions().RestoreReport;
    if (!restoreReport.empty()) {
        messages.Show("Restore System", restoreReport,
                      NMessageBox::kOk | NMessageBox::kIconInformation);
    }
    main->show();
    main->activateWindow();
    NLog::Write(kProgramLog, NLogCategory::Init, 3, "Main screen shown");
    const int status = QApplication::exec();
    // No box is shown any more, the program's nor the screens': one the hardware monitor's
    // thread still waits for (an error the shutdown's machine stop caused) or asks for later is
    // answered at once, and the monitor's thread ends.
    messages.Close();
    if (auto* screenBoxes = dynamic_cast<TQtMessageService*>(&NUiMessages::Service())) {
        screenBoxes->Close();
    }
    if (monitor != nullptr) {
        monitor->SetProbeCalibrationDue(nullptr);
    }
    // Nothing else posts to the main form once the listener has stopped.
    listener.Terminate();
    listener.WaitForEnd();
    companions.reset();
    monitorRelay.reset();
    context.calibrationJobs = nullptr;
    parts.diagnostics.probeTestJob = nullptr;
    jobRun.reset();
    TBlankForm::SetCloseQuestion(nullptr);
    TBlankForm::SetTerminate(nullptr);
    return status;
}

}  // namespace

bool RequestPowerOff() {
    const char* const argv[] = {"/usr/bin/busctl",
                                "call",
                                "org.freedesktop.login1",
                                "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager",
                                "PowerOff",
                                "b",
                                "false",
                                nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
        NLog::Write(kProgramLog, NLogCategory::Sys, 1, "Power-off could not be asked for");
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    NLog::Write(kProgramLog, NLogCategory::Sys, ok ? 3 : 1, "Power-off %s",
                ok ? "asked" : "refused");
    return ok;
}

int TarvoMain(int argc, char** argv) {
    const std::string dataFolder = std::filesystem::current_path().string();
    TInstanceLock instance(dataFolder);
    if (!instance.IsHeld()) {
        std::cerr << "Tarvo is already running in " << dataFolder << "\n";
        return 0;
    }
    // What a restore did, told once: the restore program's account, and what an ended restore
    // left (the lock is held, so no restore runs here now).
    const std::string restoreReport =
        NRestore::Describe(NRestore::Recover(dataFolder)) + NRestore::TakeReport(dataFolder);
    if (!restoreReport.empty()) {
        std::string line = restoreReport;
        std::replace(line.begin(), line.end(), '\n', ' ');
        NLog::Write(kProgramLog, NLogCategory::Sys, 2, "Restore: %s", line.c_str());
    }
    std::vector<std::string> arguments(argv, argv + argc);
    TSwitches::Program() = TSwitches::Parse(arguments);
    TBlankForm::SetCanMinimize(TSwitches::Program().CanMinimize);

    // The lens views share their GL objects (the job screen's preview and its slice view draw
    // the same lens buffers): set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tarvo");
    // Before the first widget: every screen measures and draws in the faces the program brings.
    for (const std::string& file : NScreenFaces::Install()) {
        NLog::Write(kProgramLog, NLogCategory::Init, 2, "Font file %s not found", file.c_str());
    }
    // For a program that drives the screens as an operator would; nothing without its setting.
    const std::unique_ptr<TWidgetMap> widgetMap(TWidgetMap::StartFromEnvironment(nullptr));
    int status = 0;
    {
        TQtMessageService messages;
        if (TSwitches::Program().Translate) {
            return RunTranslationWalk(messages);
        }

        TStartupOptions options;
        options.DataFolder = dataFolder;
        options.Settings = TProgramSettings::Read(dataFolder);
        options.ShippedSetupFolder = options.Settings.ShippedSetup;
        options.Restored = TSwitches::Program().Restored;
        options.RestoreReport = restoreReport;
        options.Messages = &messages;
        TProgramObjects program(options);
        {
            TSplashForm splash(&program);
            splash.show();
            splash.RunStartup();
            if (!splash.Succeeded() || program.GetMachine() == nullptr) {
                NLog::Write(kProgramLog, NLogCategory::Init, 1, "Start-up failed; no screen shown");
                status = 1;
            } else {
                status = RunMainScreens(program, splash, dataFolder, messages);
            }
        }
    }
    NLog::Instance().FlushAll();
    return status;
}

#include "UI/App/MainScreens.h"
#include "UI/App/ScreenMachines.h"

#include <QCoreApplication>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <utility>

#include "UI/Backup/DownloadForm.h"
#include "UI/Backup/InternetUpdateForm.h"
#include "UI/Backup/RestoreBackupForm.h"
#include "UI/Backup/UpdateSoftwareForm.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Setup/CommLogForm.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "UI/Tools/ToolDetailForm.h"

#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/JobScreen/FrameScreen.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Maintenance/MaintenanceScreen.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "UI/Tools/ToolScreen.h"

namespace {

// The job screen's column: the Setup button stands at 900, 222 (110 x 40); the entries of the
// other built screens follow below it, above the side-frame buttons.
constexpr int kJobColumnLeft = 900;
constexpr int kJobColumnTop = 266;
constexpr int kJobEntryWidth = 110;
constexpr int kJobEntryHeight = 30;

// ---------------------------------------------------------------- the main screens, one row each
//
// A row is everything about one screen: its id, its names (the form's class name, the navigation
// entry's key, caption and control name), the setting that guards it, its factory with the
// collaborators it captures, its text export and the dialogs it opens. Adding a screen is a row
// here, listed in kMainScreens at its place in the column; the row declares the screen's id
// (TScreenId{"MyScreen"}), and the registry refuses a second row with its id or its key.

TScreenEntry JobScreen(TScreenRegistry&, TScreenParts*) {
    return {.id = TScreenId::Job,
            .formName = "TJobForm",
            .key = "BTN_JOB",
            .caption = "Job",
            .control = "JobButton",
            // The program hands the factory over the job screen's environment (TScreenMakers).
            .dialogs = {{"TTempKeypadFrame", 3, {}},
                        {"TSelectFrameForm", 4, {}},
                        {"TWarmupForm", 5, {}},
                        {"TTempPreviewFrame", 6, {}}}};
}

TScreenEntry SetupScreen(TScreenRegistry&, TScreenParts* parts) {
    return {
        .id = TScreenId::Setup,
        .formName = "TSetupForm",
        .key = "BTN_SETUP",
        .caption = "Setup",
        .control = "SetupButton",
        .factory = [parts](TScreenContext& context) -> std::unique_ptr<QWidget> {
            auto screen = std::make_unique<TSetupForm>(context, MakeSetupMachine(context.machine),
                                                       parts != nullptr ? &parts->setup : nullptr);
            // The restore program is built beside Tarvo.
            screen->SetRestoreProgram(
                (QCoreApplication::applicationDirPath() + "/Revertix").toStdString());
            return screen;
        },
        .exportTexts =
            [](TScreenContext& context) { TSetupForm(context, nullptr).RegisterTexts(); },
        .protect = &NSetup::ProtectSetup,
        .dialogs = {{"TRestoreBackupForm", 1,
                     [](CLanguage& language) { TRestoreBackupForm(&language).RegisterTexts(); }},
                    {"TCommLogForm", 8,
                     [](CLanguage& language) { TCommLogForm(&language).RegisterTexts(); }},
                    {"TDownloadForm", 13,
                     [](CLanguage& language) { TDownloadForm(&language).RegisterTexts(); }},
                    {"TInternetUpdateForm", 16,
                     [](CLanguage& language) { TInternetUpdateForm(&language).RegisterTexts(); }},
                    {"TUpdateSoftwareForm", 17,
                     [](CLanguage& language) { TUpdateSoftwareForm(&language).RegisterTexts(); }}}};
}

TScreenEntry ToolScreen(TScreenRegistry&, TScreenParts*) {
    return {
        .id = TScreenId::Tool,
        .formName = "TToolForm",
        .key = "BTN_TOOL",
        .caption = "Tool",
        .control = "ToolButton",
        .factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
            auto form = std::make_unique<TToolForm>(context, MakeToolMachine(context.machine));
            std::shared_ptr<TCalibrationMachine> machine = MakeCalibrationMachine(context.machine);
            form->SetToolSizeDialog(
                [&context, machine](int position, QWidget* owner) -> std::unique_ptr<QDialog> {
                    return std::make_unique<TCalibrateToolSizeForm>(context, machine.get(),
                                                                    position, owner);
                });
            return form;
        },
        .exportTexts = [](TScreenContext& context) { TToolForm(context, nullptr).RegisterTexts(); },
        // The tool screen's detail dialogs are guarded with it.
        .protect = &NSetup::ProtectTool,
        .guardsOwned = true,
        .dialogs = {{"TCalibrateToolSizeForm", 2, {}},
                    {"TToolDetailForm", 12, [](CLanguage& language) {
                         TScreenContext context;
                         context.settings = &NSetup::Program();
                         context.language = [&language] { return &language; };
                         TToolDetailForm(context, nullptr, 0, NToolDetailKinds::All().front())
                             .RegisterTexts();
                     }}}};
}

TScreenEntry MaterialScreen(TScreenRegistry&, TScreenParts*) {
    return {.id = TScreenId::Material,
            .formName = "TMaterialForm",
            .key = "BTN_MATERIAL",
            .caption = "Material",
            .control = "MaterialButton",
            .factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TMaterialForm>(context);
            },
            .exportTexts = [](TScreenContext& context) { TMaterialForm(context).RegisterTexts(); },
            .protect = &NSetup::ProtectMaterial,
            .dialogs = {{"TLmatidForm", 9, {}}, {"TAddMaterialForm", 15, {}}}};
}

TScreenEntry FrameScreen(TScreenRegistry&, TScreenParts*) {
    return {.id = TScreenId::Frame,
            .formName = "TFrameForm",
            .key = "BTN_FRAME",
            .caption = "Frame",
            .control = "FrameButton",
            .factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TFrameForm>(context);
            },
            .exportTexts = [](TScreenContext& context) { TFrameForm(context).RegisterTexts(); },
            .protect = &NSetup::ProtectFrame};
}

TScreenEntry CalibrationScreen(TScreenRegistry&, TScreenParts*) {
    return {.id = TScreenId::Calibration,
            .formName = "TCalibrationForm",
            .key = "BTN_CALIBRATION",
            .caption = "Calib.",
            .control = "CalibrationButton",
            // Over the program's machine object (none: the screen runs nothing).
            .factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TCalibrationForm>(context,
                                                          MakeCalibrationMachine(context.machine));
            },
            .exportTexts =
                [](TScreenContext& context) { TCalibrationForm(context, nullptr).RegisterTexts(); },
            .protect = &NSetup::ProtectCalibration,
            .dialogs = {{"TSpindleRefToChuckForm", 14, {}}}};
}

TScreenEntry MaintenanceScreen(TScreenRegistry&, TScreenParts*) {
    return {.id = TScreenId::Maintenance,
            .formName = "TMaintenanceForm",
            .key = "BTN_MAINTENANCE",
            .caption = "Maint.",
            .control = "MaintenanceButton",
            // Over the program's machine object (none: the screen runs no cycle).
            .factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TMaintenanceForm>(context,
                                                          MakeMaintenanceMachine(context.machine));
            },
            .exportTexts =
                [](TScreenContext& context) { TMaintenanceForm(context, nullptr).RegisterTexts(); },
            .protect = &NSetup::ProtectMaint};
}

TScreenEntry DiagnosticsScreen(TScreenRegistry& registry, TScreenParts* parts) {
    return {
        .id = TScreenId::Diagnostics,
        .formName = "TDiagnosticsForm",
        .key = "BTN_DIAGNOSTICS",
        .caption = "Diag.",
        .control = "DiagnosticsButton",
        .factory = [&registry, parts](TScreenContext& context) -> std::unique_ptr<QWidget> {
            // Restore All leaves the material screen, where it is built, showing the rows of
            // its material as they now are.
            auto reload = [&registry] {
                if (auto* material =
                        dynamic_cast<TMaterialForm*>(registry.Made(TScreenId::Material))) {
                    material->ShowCurrentMaterial();
                }
            };
            return std::make_unique<TDiagnosticsForm>(
                context, MakeDiagnosticsMachine(context.machine), nullptr, reload,
                parts != nullptr ? &parts->diagnostics : nullptr);
        },
        .exportTexts =
            [](TScreenContext& context) { TDiagnosticsForm(context, nullptr).RegisterTexts(); }};
}

// The main screens in the navigation column's order.
constexpr TScreenEntry (*kMainScreens[])(TScreenRegistry& registry, TScreenParts* parts) = {
    JobScreen,   SetupScreen,       ToolScreen,        MaterialScreen,
    FrameScreen, CalibrationScreen, MaintenanceScreen, DiagnosticsScreen};

// The dialogs of the program's own forms (TProgramForms), which belong to no screen.
std::vector<TDialogEntry> ProgramDialogs() {
    return {{"TBusyBoxScreen", 7,
             [](CLanguage& language) { TBusyBoxScreen(&language).RegisterTexts(); }},
            {"TShutdownForm", 10,
             [](CLanguage& language) {
                 TInertShutdownActions actions;
                 TShutdownForm(actions, nullptr, &language).RegisterTexts();
             }},
            {"TPasswordForm", 11, [](CLanguage& language) {
                 TPasswordForm(NSetup::Program(), &language).RegisterTexts();
             }}};
}

}  // namespace

void RegisterMainScreens(TScreenRegistry& registry, TScreenMakers makers, TScreenParts* parts) {
    for (const auto& row : kMainScreens) {
        TScreenEntry entry = row(registry, parts);
        auto made = makers.find(entry.id);
        if (made != makers.end()) {
            entry.factory = made->second.factory;
            entry.exportTexts = made->second.texts;
        }
        if (entry.id == TScreenId::Job && entry.factory) {
            entry.factory = [job = entry.factory, &registry](TScreenContext& context) {
                std::unique_ptr<QWidget> screen = job(context);
                if (auto* form = dynamic_cast<TJobForm*>(screen.get())) {
                    BindJobScreenNavigation(*form, registry);
                }
                return screen;
            };
        }
        registry.Register(std::move(entry));
    }
}

const std::vector<TDialogEntry>& WalkDialogs() {
    static const std::vector<TDialogEntry> dialogs = [] {
        std::vector<TDialogEntry> walk = ProgramDialogs();
        TScreenContext context;
        TScreenRegistry declared(context);
        RegisterMainScreens(declared);
        for (const TScreenEntry& entry : declared.Entries()) {
            walk.insert(walk.end(), entry.dialogs.begin(), entry.dialogs.end());
        }
        std::stable_sort(
            walk.begin(), walk.end(),
            [](const TDialogEntry& a, const TDialogEntry& b) { return a.walkPlace < b.walkPlace; });
        return walk;
    }();
    return dialogs;
}

bool FlagProbeCalibration(TScreenRegistry& registry) {
    auto* screen = dynamic_cast<TCalibrationForm*>(registry.Screen(TScreenId::Calibration));
    if (screen == nullptr) {
        return false;
    }
    screen->SetProbeCalibrationFlag();
    return true;
}

const std::vector<std::string>& DialogNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> walk;
        for (const TDialogEntry& dialog : WalkDialogs()) {
            walk.push_back(dialog.name);
        }
        return walk;
    }();
    return names;
}

const std::vector<std::string>& DialogsNotBuilt() {
    static const std::vector<std::string> names;
    return names;
}

// The job screen's column holds Setup, which leads on to the other screens, and Frame; the column
// has room for no more above the side panels' buttons.
void BindJobScreenNavigation(TJobForm& form, TScreenRegistry& registry) {
    // The weekly backup at start-up is the setup screen's, without its notice about the drive.
    form.GetSlots().backupSystem = [&registry] {
        auto* setup = dynamic_cast<TSetupForm*>(registry.Screen(TScreenId::Setup));
        return setup != nullptr && setup->BackupSystemClick(false);
    };
    // Below the start/stop panel's Setup button, the shorter column of the registry's: Frame.
    const TNavigationColumn column = registry.BuildColumn(
        &form, TScreenId::Job,
        QRect(kJobColumnLeft, kJobColumnTop, kJobEntryWidth, kJobEntryHeight), kJobEntryHeight + 4,
        [&form] { return form.Activation().LeaveForScreen(); }, {TScreenId::Frame});
    for (const auto& [entry, control] : column) {
        auto* button = qobject_cast<QPushButton*>(control);
        if (button == nullptr) {
            continue;
        }
        // The entry leads away from the job: it locks with the editing controls. The job
        // screen's section has no row for it: it reads what the screen's own Frame field
        // reads, the same words.
        const char* captionKey = entry->id == TScreenId::Frame ? "LBL_FRAME" : nullptr;
        form.Panel().AddNavigationEntry(button, captionKey);
        control->show();
    }
}

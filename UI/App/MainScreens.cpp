#include "UI/App/MainScreens.h"
#include "UI/App/ScreenMachines.h"

#include <QCoreApplication>
#include <QPushButton>
#include <memory>
#include <utility>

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

struct TDeclaration {
    TScreenId id;
    const char* formName;
    const char* key;
    const char* caption;
    const char* control;
    int32_t NSetup::*protect;
    bool guardsOwned;
};

constexpr TDeclaration kMainScreens[] = {
    {TScreenId::Job, "TJobForm", "BTN_JOB", "Job", "JobButton", nullptr, false},
    {TScreenId::Setup, "TSetupForm", "BTN_SETUP", "Setup", "SetupButton", &NSetup::ProtectSetup,
     false},
    {TScreenId::Tool, "TToolForm", "BTN_TOOL", "Tool", "ToolButton", &NSetup::ProtectTool, true},
    {TScreenId::Material, "TMaterialForm", "BTN_MATERIAL", "Material", "MaterialButton",
     &NSetup::ProtectMaterial, false},
    {TScreenId::Frame, "TFrameForm", "BTN_FRAME", "Frame", "FrameButton", &NSetup::ProtectFrame,
     false},
    {TScreenId::Calibration, "TCalibrationForm", "BTN_CALIBRATION", "Calib.", "CalibrationButton",
     &NSetup::ProtectCalibration, false},
    {TScreenId::Maintenance, "TMaintenanceForm", "BTN_MAINTENANCE", "Maint.", "MaintenanceButton",
     &NSetup::ProtectMaint, false},
    {TScreenId::Diagnostics, "TDiagnosticsForm", "BTN_DIAGNOSTICS", "Diag.", "DiagnosticsButton",
     nullptr, false},
};

// The job screen's column: the Setup button stands at 900, 222 (110 x 40); the entries of the
// other built screens follow below it, above the side-frame buttons.
constexpr int kJobColumnLeft = 900;
constexpr int kJobColumnTop = 266;
constexpr int kJobEntryWidth = 110;
constexpr int kJobEntryHeight = 30;

}  // namespace

void RegisterMainScreens(TScreenRegistry& registry, TScreenMakers makers) {
    for (const TDeclaration& declaration : kMainScreens) {
        TScreenEntry entry;
        entry.id = declaration.id;
        entry.formName = declaration.formName;
        entry.key = declaration.key;
        entry.caption = declaration.caption;
        entry.control = declaration.control;
        entry.protect = declaration.protect;
        entry.guardsOwned = declaration.guardsOwned;
        if (declaration.id == TScreenId::Frame) {
            entry.factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TFrameForm>(context);
            };
            entry.exportTexts = [](TScreenContext& context) {
                TFrameForm(context).RegisterTexts();
            };
        }
        if (declaration.id == TScreenId::Calibration) {
            // Over the program's machine object (none: the screen runs nothing).
            entry.factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TCalibrationForm>(context,
                                                          MakeCalibrationMachine(context.machine));
            };
            entry.exportTexts = [](TScreenContext& context) {
                TCalibrationForm(context, nullptr).RegisterTexts();
            };
        }
        if (declaration.id == TScreenId::Setup) {
            entry.factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                auto screen =
                    std::make_unique<TSetupForm>(context, MakeSetupMachine(context.machine));
                // The restore program is built beside Tarvo.
                screen->SetRestoreProgram(
                    (QCoreApplication::applicationDirPath() + "/Revertix").toStdString());
                return screen;
            };
            entry.exportTexts = [](TScreenContext& context) {
                TSetupForm(context, nullptr).RegisterTexts();
            };
        }
        if (declaration.id == TScreenId::Maintenance) {
            // Over the program's machine object (none: the screen runs no cycle).
            entry.factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TMaintenanceForm>(context,
                                                          MakeMaintenanceMachine(context.machine));
            };
            entry.exportTexts = [](TScreenContext& context) {
                TMaintenanceForm(context, nullptr).RegisterTexts();
            };
        }
        if (declaration.id == TScreenId::Material) {
            entry.factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TMaterialForm>(context);
            };
            entry.exportTexts = [](TScreenContext& context) {
                TMaterialForm(context).RegisterTexts();
            };
        }
        if (declaration.id == TScreenId::Tool) {
            entry.factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                auto form = std::make_unique<TToolForm>(context, MakeToolMachine(context.machine));
                std::shared_ptr<TCalibrationMachine> machine =
                    MakeCalibrationMachine(context.machine);
                form->SetToolSizeDialog(
                    [&context, machine](int position, QWidget* owner) -> std::unique_ptr<QDialog> {
                        return std::make_unique<TCalibrateToolSizeForm>(context, machine.get(),
                                                                        position, owner);
                    });
                return form;
            };
            entry.exportTexts = [](TScreenContext& context) {
                TToolForm(context, nullptr).RegisterTexts();
            };
        }
        if (declaration.id == TScreenId::Diagnostics) {
            entry.factory = [&registry](TScreenContext& context) -> std::unique_ptr<QWidget> {
                // Restore All leaves the material screen, where it is built, showing the rows of
                // its material as they now are.
                auto reload = [&registry] {
                    if (auto* material =
                            dynamic_cast<TMaterialForm*>(registry.Made(TScreenId::Material))) {
                        material->ShowCurrentMaterial();
                    }
                };
                auto screen = std::make_unique<TDiagnosticsForm>(
                    context, MakeDiagnosticsMachine(context.machine), nullptr, reload);
                return screen;
            };
            entry.exportTexts = [](TScreenContext& context) {
                TDiagnosticsForm(context, nullptr).RegisterTexts();
            };
        }
        auto made = makers.find(declaration.id);
        if (made != makers.end()) {
            entry.factory = made->second.factory;
            entry.exportTexts = made->second.texts;
        }
        if (declaration.id == TScreenId::Job && entry.factory) {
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

bool FlagProbeCalibration(TScreenRegistry& registry) {
    auto* screen = dynamic_cast<TCalibrationForm*>(registry.Screen(TScreenId::Calibration));
    if (screen == nullptr) {
        return false;
    }
    screen->SetProbeCalibrationFlag();
    return true;
}

const std::vector<std::string>& DialogNames() {
    static const std::vector<std::string> names = {
        "TRestoreBackupForm", "TCalibrateToolSizeForm", "TTempKeypadFrame", "TSelectFrameForm",
        "TWarmupForm",        "TTempPreviewFrame",      "TBusyBoxScreen",   "TCommLogForm",
        "TLmatidForm",        "TShutdownForm",          "TPasswordForm",    "TToolDetailForm",
        "TDownloadForm",      "TSpindleRefToChuckForm", "TAddMaterialForm", "TInternetUpdateForm",
        "TUpdateSoftwareForm"};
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
    int top = kJobColumnTop;
    for (const TScreenEntry& entry : registry.Entries()) {
        if (entry.id != TScreenId::Frame || !registry.IsBuilt(entry.id)) {
            continue;
        }
        auto* button = new QPushButton(QString::fromStdString(entry.caption), &form);
        button->setObjectName(QString::fromStdString(entry.control));
        button->setGeometry(kJobColumnLeft, top, kJobEntryWidth, kJobEntryHeight);
        button->setFocusPolicy(Qt::NoFocus);
        top += kJobEntryHeight + 4;
        const TScreenId target = entry.id;
        QObject::connect(button, &QPushButton::clicked, &form, [&form, &registry, target] {
            if (form.Activation().LeaveForScreen()) {
                registry.Show(target, &form);
            }
        });
        // The entry leads away from the job: it locks with the editing controls.
        form.Panel().AddNavigationEntry(button);
        button->show();
    }
}

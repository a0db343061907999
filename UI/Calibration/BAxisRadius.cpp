// The calibration screen's B axis radius procedure: the tool-size dialog twice, first for the
// wheel the B axis's radius is measured with, then in the B axis's mode.

#include "Misc/ProgramErrors.h"
#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/CalibrationRows.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"

// Both passes run modally in this call. Automation is off in memory meanwhile and is put back at
// the end, also when no wheel was found and no dialog appeared.
void TCalibrationForm::CalibrateBAxisRadius() {
    NSetup& settings = *mContext.settings;
    const bool automation = settings.Automation != 0;
    settings.Automation = 0;
    const auto show = [this](const char* key) {
        // A key that is missing or belongs to another kind of item shows nothing, and the
        // procedure goes on.
        if (auto* box = dynamic_cast<CMsgBox*>(FindItem(key))) {
            box->Show(NMessageBox::kOk | NMessageBox::kIconInformation);
        }
    };
    const auto calibrate = [this](int32_t position) {
        // Each pass gets a new dialog, made for position 1 and then moved to the wanted one. Its
        // destructor gives the tool its own safety-bevel depth back before the next pass begins.
        TCalibrateToolSizeForm dialog(mContext, mMachine.get(), 1, this);
        dialog.SelectTool(position);
        dialog.exec();
        dialog.hide();
    };
    NListOfTools* tools = settings.GetToolCatalogue();
    const NTool* wheel = nullptr;
    if (tools != nullptr) {
        wheel = tools->GetInstalledCutter();
        if (wheel == nullptr) {
            wheel = tools->GetInstalledCorvanTool();
        }
    }
    if (wheel == nullptr) {
        NLog::Write(calibration_rows::CalibrationLog(), NLogCategory::Ui, 1,
                    "B axis radius: neither a cutter nor a Corvan tool is installed");
    } else {
        show("MSG_B_AXIS_TOOL_CALIBRATION");
        calibrate(wheel->GetPosition());
        show("MSG_B_AXIS_CALIBRATION");
        // SelectTool takes -1 as the B axis's mode and looks up the wheel itself, cutter first, as
        // above.
        calibrate(-1);
    }
    if (mInstallNewProbe) {
        mMachine->KeepProbeSettings();
        mProbeTimeout->Show(NMessageBox::kOk);
        mInstallNewProbe = false;
    }
    if (automation) {
        settings.Automation = 1;
        settings.Save();
    }
    // Reads the values again, since the dialogs may have changed what this screen shows.
    LoadValues();
    CLanguage::LoadItems(mItems);
}

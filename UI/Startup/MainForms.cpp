/*
 * Makes the program's forms in a fixed order and takes them down in reverse. The main form comes
 * from a replaceable factory, with a plain TBlankForm when none is set. The forms named in the log
 * lines are not created.
 */
#include "UI/Startup/MainForms.h"

#include <mutex>

#include "UI/PasswordUnit.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "UI/Shell/Statusscreen.h"
#include "UI/Startup/ProgramObjects.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kFormsLog("MainForms");
// guards gFactory
std::mutex gFactoryLock;
TMainFormFactory gFactory;

}  // namespace

// Affects only a TProgramForms made afterwards; an empty factory brings back the plain form.
void SetMainFormFactory(TMainFormFactory factory) {
    std::lock_guard<std::mutex> lock(gFactoryLock);
    gFactory = std::move(factory);
}

TProgramForms::TProgramForms(TProgramObjects& program, TShutdownActions& actions) {
    TMainFormFactory factory;
    {
        std::lock_guard<std::mutex> lock(gFactoryLock);
        // Copied so that the factory runs without the lock; one that set the factory itself would
        // otherwise block on this mutex.
        factory = gFactory;
    }
    mMainForm = factory ? factory(program) : std::make_unique<TBlankForm>();
    mMainForm->setWindowTitle("Tarvo");
    for (const char* name : {"TSetupForm", "TToolForm", "TCalibrationForm", "TMaterialForm"}) {
        NLog::Write(kFormsLog, NLogCategory::Init, 4, "%s is not built; passed over", name);
    }
    mStatus = std::make_unique<TStatusForm>();
    TStatusForm::SetProgram(mStatus.get());
    NLog::Write(kFormsLog, NLogCategory::Init, 4, "TCommLogForm is not built; passed over");
    mBusyBox = std::make_unique<TBusyBoxScreen>();
    // The dialog keeps the plain busy box pointer, so the busy box is made before it and destroyed
    // after it.
    mShutdown = std::make_unique<TShutdownForm>(actions, mBusyBox.get());
    mShutdown->InstallAsCloseQuestion();
    NLog::Write(kFormsLog, NLogCategory::Init, 4, "TMaintenanceForm is not built; passed over");
    mPassword = std::make_unique<TPasswordForm>(NSetup::Program());
    TPasswordForm::SetProgram(mPassword.get());
    for (const char* name :
         {"TFrameForm", "TDiagnosticsForm", "TDownloadForm", "TInternetUpdateForm"}) {
        NLog::Write(kFormsLog, NLogCategory::Init, 4, "%s is not built; passed over", name);
    }
}

// The registered pointers are set to null before their forms go. The shutdown dialog goes before
// the main form, and its destructor takes back the close question.
TProgramForms::~TProgramForms() {
    TPasswordForm::SetProgram(nullptr);
    mPassword.reset();
    mShutdown.reset();
    mBusyBox.reset();
    TStatusForm::SetProgram(nullptr);
    mStatus.reset();
    mMainForm.reset();
}

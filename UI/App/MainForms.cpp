/*
 * Settles the main form, then makes the helper forms and lends two of them, the wait form and the
 * access lock, to the screens through the registry's context. The destructor takes the lent
 * pointers back before it frees the forms, so the context must outlive this object.
 */
#include "UI/App/MainForms.h"

#include <string>

#include "UI/App/MainScreens.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "UI/Shell/Statusscreen.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kFormsLog("MainForms");

}  // namespace

TProgramForms::TProgramForms(TShutdownActions& actions, TScreenRegistry& registry) {
    mMainForm = registry.Screen(TScreenId::Job);
    if (mMainForm == nullptr) {
        mBaseForm = std::make_unique<TBlankForm>();
        mMainForm = mBaseForm.get();
    }
    mMainForm->setWindowTitle("Tarvo");
    TScreenContext& context = registry.Context();
    // Context settings may be null; the program-wide setup then stands in, so the reference is
    // valid either way.
    NSetup& settings = context.settings != nullptr ? *context.settings : NSetup::Program();
    CLanguage* language = context.Language();
    if (mBaseForm != nullptr) {
        mBaseForm->SetSettings(&settings);
    }
    registry.LogUnbuilt();
    mStatus = std::make_unique<TStatusForm>();
    context.waitForm = mStatus.get();
    mBusyBox = std::make_unique<TBusyBoxScreen>(language);
    // The dialog is handed the busy box as a raw pointer, so the busy box is made first and freed
    // after it.
    mShutdown = std::make_unique<TShutdownForm>(actions, mBusyBox.get(), language);
    mShutdown->InstallAsCloseQuestion();
    mPassword = std::make_unique<TPasswordForm>(settings, language);
    // The screens made from now on are handed it through the context: it guards each registered
    // screen by its entry's protect setting, and their keypads ask it.
    context.accessLock = mPassword.get();
    mContext = &context;
    for (const std::string& name : DialogsNotBuilt()) {
        NLog::Write(kFormsLog, NLogCategory::Init, 4, "%s is not built; passed over", name.c_str());
    }
}

TProgramForms::~TProgramForms() {
    // Cleared first, so that the context never points to a freed form.
    mContext->accessLock = nullptr;
    mContext->waitForm = nullptr;
    mPassword.reset();
    mShutdown.reset();
    mBusyBox.reset();
    mStatus.reset();
    mBaseForm.reset();
    mMainForm = nullptr;
}

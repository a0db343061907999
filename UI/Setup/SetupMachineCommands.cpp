/*
 * Puts the reset button and the show/hide button on the form and carries out their commands on the
 * machine. A confirmed reset asks the machine to start and opens a busy box, which MachineReady
 * later closes through the form's event queue. The machine may be null: the questions are still
 * asked and the caption still changes, but nothing is sent. Create has to run before the show/hide
 * methods, which use the items it makes.
 */
#include "UI/Setup/SetupMachineCommands.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Setup/SetupControls.h"
#include "UI/Setup/SetupMachine.h"
#include "UI/Setup/SetupTexts.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"
#include "src/machine/BnrInterface.h"
#include "src/utils/core/NLog.h"

using NSetupControls::Caption;

namespace {

const NLogSource& CommandsLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

// The buttons' place in the screen's right column.
constexpr int kRightColumnLeft = 924;
constexpr int kResetTop = 385;
constexpr int kShowTop = 460;

// The message boxes' buttons and answers.
constexpr uint32_t kOkCancelWarning = 49;
constexpr uint32_t kYesNoQuestion = 36;
constexpr int kOk = 1;
constexpr int kYes = 6;

}  // namespace

TSetupMachineCommands::TSetupMachineCommands(TScreenContext& context, TSetupMachine* machine,
                                             TBlankForm& form, const TSetupTexts& texts)
    : mContext(context), mMachine(machine), mForm(form), mTexts(texts) {}

void TSetupMachineCommands::Create(TItemList& items) {
    QPushButton* reset = NSetupControls::MakeButton(&mForm, "ResetHome", Caption("Reset"),
                                                    QRect(kRightColumnLeft, kResetTop, 80, 65));
    QObject::connect(reset, &QPushButton::clicked, &mForm, [this] { ResetHomeClick(); });
    items.push_back(new CButtonItem("BTN_RESET", reset, Caption("Reset")));
    // The doubled ampersand shows as a single one; Qt would take a lone one for a shortcut mark.
    QPushButton* show = NSetupControls::MakeButton(&mForm, "ShowVelicam", Caption("Show V&&U"),
                                                   QRect(kRightColumnLeft, kShowTop, 80, 65));
    QObject::connect(show, &QPushButton::clicked, &mForm, [this] { ShowVelicamClick(); });
    // Both items work on the same button, one for each caption; ShowVelicamCaption switches
    // between them.
    mShowItem = new CButtonItem("BTN_SHOW_VELICAM", show, Caption("Show V&&U"));
    items.push_back(mShowItem);
    mHideItem = new CButtonItem("BTN_HIDE_VELICAM", show, Caption("Hide V&&U"));
    items.push_back(mHideItem);
    mHideItem->SetAlternate(false);
}

void TSetupMachineCommands::FocusStatusBar() {
    mForm.GetStatusBar()->setFocus();
}

void TSetupMachineCommands::MachineReady() {
    // Touches no control here: the GUI thread closes the box.
    QMetaObject::invokeMethod(
        &mForm,
        [this] {
            // The box may not have been made yet or may be closed already; then there is nothing
            // to do.
            if (mBusyBox != nullptr && mBusyBox->isVisible()) {
                mBusyBox->done(0);
            }
        },
        Qt::QueuedConnection);
}

void TSetupMachineCommands::ShowBusyBox() {
    if (mBusyBox == nullptr) {
        // Made at the first use and kept for later ones; the form is its parent and deletes it.
        mBusyBox = new TBusyBoxScreen(mContext.Language(), &mForm);
    }
    mBusyBox->HideAbort();
    // The machine's READY or its error closes it (the screen's observer).
    mBusyBox->open();
}

void TSetupMachineCommands::ResetHomeClick() {
    // The question comes first in the condition, so it is asked even without a machine.
    if (mTexts.ShowBox("MSG_HOME_CARRIAGES", kOkCancelWarning) == kOk && mMachine != nullptr) {
        NLog::Write(CommandsLog(), NLogCategory::Ui, 3, "Resetting and homing the machine.");
        // The request goes out before the box is open, yet an early READY is not lost:
        // MachineReady only queues the closing, which runs once this click has returned to the
        // event loop. Since open does not wait, the focus call below runs while the box still
        // shows.
        mMachine->RequestStart();
        ShowBusyBox();
    }
    FocusStatusBar();
}

void TSetupMachineCommands::OfferReset() {
    // Any answer but Yes leaves the machine alone and only moves the focus.
    if (mTexts.ShowBox("MSG_AUTOMATION_CHANGED", kYesNoQuestion) == kYes && mMachine != nullptr) {
        mMachine->RequestStart();
        ShowBusyBox();
    }
    FocusStatusBar();
}

void TSetupMachineCommands::ShowVelicamClick() {
    // Flipped first, so the code below works with the new state: going from hidden to shown sends
    // 2, going back sends 3.
    mWindowShown = !mWindowShown;
    if (mMachine != nullptr && mMachine->GetLink() != nullptr) {
        mMachine->GetLink()->Execute(mWindowShown ? 2 : 3, 0, nullptr);
    }
    ShowVelicamCaption();
    FocusStatusBar();
}

void TSetupMachineCommands::ShowVelicamCaption() {
    // The two calls take opposite values, so exactly one of the items is the alternate at a time.
    mShowItem->SetAlternate(!mWindowShown);
    mHideItem->SetAlternate(mWindowShown);
    // Wrapped again because the caption has just changed. The button is looked up by its object
    // name, so the name given in Create must stay the same as this one.
    NControls::WrapCaption(mForm.findChild<QPushButton*>("ShowVelicam"));
}

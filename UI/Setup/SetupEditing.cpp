/*
 * Tracks the current setting row and decides, for touches, keys and drop-down choices, when the
 * access lock is asked. mCurrentItem and mCurrentIndex go together, null and -1 standing for no
 * row. ProtectSetup is overridden for a while in the live settings: 1 while a protect row is
 * current, 0 while a lock-free row takes a touch. A handled touch, key or choice therefore begins
 * with RestoreProtectSetup and ends with the key focus on the status bar.
 */
#include "UI/Setup/SetupEditing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupControls.h"
#include "UI/Shell/Blankscreen.h"

using NSetupControls::Caption;

namespace {

// IsProtectRow finds the guarded rows by these keys; a protect setting missing here would not
// force the lock.
constexpr const char* kProtectKeys[] = {"CHK_PROTECT_SETUP",       "CHK_PROTECT_TOOL",
                                        "CHK_PROTECT_MATERIAL",    "CHK_PROTECT_FRAME",
                                        "CHK_PROTECT_CALIBRATION", "CHK_PROTECT_MAINT"};

}  // namespace

TSetupEditing::TSetupEditing(TBlankForm& form, NSetup& settings, TItemList& items,
                             const NSettingRows::TRowBuilder& rows, TPasswordForm* accessLock)
    : mForm(form),
      mAccessLock(accessLock),
      mSettings(settings),
      mItems(items),
      mRows(rows),
      mSavedProtectSetup(settings.ProtectSetup != 0) {}

void TSetupEditing::CreatePasswordButton(QGroupBox* box, TItemList& items) {
    QPushButton* change = NSetupControls::MakeButton(box, "ChangePasswordButton", Caption("Change"),
                                                     QRect(192, 20, 80, 65));
    QObject::connect(change, &QPushButton::clicked, &mForm, [this] {
        // Without an access lock a click only moves the focus.
        if (TPasswordForm* lock = mAccessLock) {
            lock->ChangePassword(&mForm);
        }
        FocusStatusBar();
    });
    items.push_back(new CButtonItem("BTN_CHANGE_PASSWORD", change, Caption("Change")));
}

void TSetupEditing::WatchRows(QObject* touchFilter) {
    if (const NSettingRows::TBuiltRow* smallB = Row("CHK_DONT_SB_SMALLB")) {
        // With the filter gone a touch reaches the check box itself instead of this filter;
        // NoFocus keeps the box from taking the keys away from the status bar.
        smallB->control->removeEventFilter(touchFilter);
        smallB->control->setFocusPolicy(Qt::NoFocus);
    }
    for (const char* key : {"CBX_CHUCK_TYPE", "CBX_CLAMP_TYPE"}) {
        if (const NSettingRows::TBuiltRow* combo = Row(key)) {
            // activated fires for a user's choice and not when code changes the index, so
            // reloading the row in ComboChosen does not call it again.
            QObject::connect(static_cast<QComboBox*>(combo->control), &QComboBox::activated, &mForm,
                             [this, key](int) { ComboChosen(key); });
        }
    }
}

void TSetupEditing::FocusStatusBar() {
    mForm.GetStatusBar()->setFocus();
}

bool TSetupEditing::HasAccess() {
    TPasswordForm* lock = mAccessLock;
    return lock == nullptr || lock->CheckAccess(&mForm, false);
}

bool TSetupEditing::PassAccessLock() {
    FocusStatusBar();
    return HasAccess();
}

bool TSetupEditing::IsProtectRow(const CTextItem* item) const {
    for (const char* key : kProtectKeys) {
        const NSettingRows::TBuiltRow* row = Row(key);
        if (row != nullptr && item == row->item) {
            return true;
        }
    }
    return false;
}

bool TSetupEditing::IsLockFreeRow(const CTextItem* item) const {
    // Both rows must have been built before this is asked about an item, since the results of Row
    // are used directly.
    return item != nullptr &&
           (item == Row("CHK_AUTOMATION")->item || item == Row("CHK_PIVOT_CLAMP_ARM")->item);
}

// Must not run twice without RestoreProtectSetup in between. With ProtectSetup 0 the first call
// saves false and sets 1; a second would save that 1 as true, and the real 0 would be lost.
void TSetupEditing::GuardProtectRows() {
    if (!IsProtectRow(mCurrentItem)) {
        return;
    }
    // Changing a protect setting needs the lock open, whatever the setup screen's own setting.
    mProtectRestorePending = true;
    mSavedProtectSetup = mSettings.ProtectSetup != 0;
    mSettings.ProtectSetup = 1;
}

// The flag makes this act once for each guard, so calling it with nothing pending changes nothing.
void TSetupEditing::RestoreProtectSetup() {
    if (!mProtectRestorePending) {
        return;
    }
    mProtectRestorePending = false;
    mSettings.ProtectSetup = mSavedProtectSetup ? 1 : 0;
}

// The first touch on a list or edit row only selects it; a second one steps it, or opens it if it
// is a drop-down. A check box is selected and stepped by the same touch.
void TSetupEditing::ControlTouched(QWidget* control) {
    RestoreProtectSetup();
    QWidget* previous = mCurrentItem != nullptr ? mCurrentItem->GetControl() : nullptr;
    const bool checkBox = qobject_cast<QCheckBox*>(control) != nullptr;
    const bool same = control == previous;
    if (!same || checkBox) {
        // A row that fails Validate stays current. The touched control then does not belong to
        // mCurrentItem, so the step further down is skipped as well.
        if (mCurrentItem == nullptr || mCurrentItem->Validate()) {
            CLanguage::SelectItemOfControl(control, mItems, mCurrentIndex, mCurrentItem);
            if (mCurrentItem != nullptr) {
                mCurrentItem->BeginEdit();
            }
        }
    }
    if (same && qobject_cast<QComboBox*>(control) != nullptr) {
        // A second touch opens the drop-down past the lock; its choice asks again (ComboChosen).
        GuardProtectRows();
        if (HasAccess()) {
            static_cast<QComboBox*>(control)->showPopup();
        }
        FocusStatusBar();
        return;
    }
    // Automation and Pivot Clamp Arm answer a touch even while locked: unprotected for it.
    if (IsLockFreeRow(mCurrentItem)) {
        mSavedProtectSetup = mSettings.ProtectSetup != 0;
        mSettings.ProtectSetup = 0;
    }
    // The lock-free rows are not in kProtectKeys, so for them this leaves the 0 and the saved
    // value set just above alone.
    GuardProtectRows();
    if ((same || checkBox) && mCurrentItem != nullptr && mCurrentItem->GetControl() == control &&
        mForm.GetKeypad() != nullptr) {
        // A second touch, or a touch on a box, steps the row as the keypad's "+" would (the
        // keypad asks the lock); a list row's touch that had to open the lock steps nothing.
        TPasswordForm* lock = mAccessLock;
        // For a list row with the lock still closed, HasAccess is asked here. If access is granted
        // and the lock remains closed, the row steps; if granting it opened the lock, that touch
        // was spent on opening it. Check boxes skip this and leave the asking to the keypad.
        const bool asks = !checkBox && lock != nullptr && !lock->IsUnlocked();
        if (!asks || (HasAccess() && !lock->IsUnlocked())) {
            mForm.GetKeypad()->HandleKey(NKeyCode::Plus);
        }
    }
    if (IsLockFreeRow(mCurrentItem) && mSavedProtectSetup) {
        // The "+" was asked for already; the setting holds again until the key arrives.
        mSettings.ProtectSetup = 1;
    }
    SwapKeypadCaptions();
    FocusStatusBar();
}

void TSetupEditing::ComboChosen(const char* rowKey) {
    const NSettingRows::TBuiltRow* row = Row(rowKey);
    if (row == nullptr) {
        return;
    }
    // Restored before the lock is asked, so a protect row that was current does not make this
    // choice count as protected.
    RestoreProtectSetup();
    if (!HasAccess()) {
        // Refused: the drop-down shows again what the row holds.
        row->item->LoadValue();
        FocusStatusBar();
        return;
    }
    // The choice may come from a row that is not current. The old row must validate before the
    // selection moves; if it refuses, the drop-down goes back to its stored value below.
    if (mCurrentItem != row->item && (mCurrentItem == nullptr || mCurrentItem->Validate())) {
        CLanguage::SelectItemOfControl(row->control, mItems, mCurrentIndex, mCurrentItem);
        if (mCurrentItem != nullptr) {
            mCurrentItem->BeginEdit();
        }
    }
    if (mCurrentItem == row->item) {
        // Takes the selection into the row's value; the change callback acts for the current row.
        row->item->KeyPress(0);
    } else {
        row->item->LoadValue();
    }
    GuardProtectRows();
    FocusStatusBar();
}

void TSetupEditing::HandleKey(uint16_t code) {
    RestoreProtectSetup();
    // The guard is lifted by now, so the key works on the real ProtectSetup and not on the forced
    // 1. Dispatching may change the current row, which is why the guard is applied afresh below.
    CLanguage::DispatchKey(code, mItems, mCurrentIndex, mCurrentItem);
    if (mCurrentItem != nullptr && qobject_cast<QLineEdit*>(mCurrentItem->GetControl())) {
        NControls::FitCaption(mCurrentItem->GetControl());
    }
    GuardProtectRows();
    SwapKeypadCaptions();
    if (IsLockFreeRow(mCurrentItem) && mSavedProtectSetup) {
        mSettings.ProtectSetup = 1;
    }
    FocusStatusBar();
}

void TSetupEditing::Activate() {
    // Holds for one activation only; later ones keep the current row and just resume its editing.
    if (mFocusFirstRow) {
        mCurrentItem = nullptr;
        mCurrentIndex = -1;
        CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentIndex);
        mFocusFirstRow = false;
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    SwapKeypadCaptions();
}

void TSetupEditing::ValidateCurrent() {
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
}

// Drops the old page's row without validating it, so a caller that needs the check runs
// ValidateCurrent first. The restore has to come before the guard, which saves ProtectSetup again
// for the new row.
void TSetupEditing::PageShown() {
    mCurrentItem = nullptr;
    mCurrentIndex = -1;
    CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentIndex);
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    RestoreProtectSetup();
    GuardProtectRows();
    SwapKeypadCaptions();
}

void TSetupEditing::SwapKeypadCaptions() {
    if (mForm.GetKeypad() == nullptr) {
        return;
    }
    const NSettingRows::TBuiltRow* address = Row("EDT_IP_ADDRESS");
    // Passes false for other rows too, so the captions change back once the address row is left.
    mForm.GetKeypad()->SwapKeyCaptions(address != nullptr && mCurrentItem == address->item);
}

#pragma once
// The setup screen's current row and the access lock's guard. Keys come from the keypad; a touch
// makes a row current, and a touch on a check box or on the current row again steps it through
// the keypad's "+" key, so the access lock is asked as for a typed key. While a protect row is
// current the setup screen counts as protected, so changing a protect setting always needs the
// password; the Automation and Pivot Clamp Arm boxes can be toggled by touch even while the
// screen is locked. A drop-down's choice is taken only past the lock.

#include <cstdint>

#include "UI/Items/SettingRows.h"
#include "UI/Items/Textitemunit.h"

class NSetup;
class QGroupBox;
class QWidget;
class TBlankForm;
class TPasswordForm;

class TSetupEditing {
public:
    // `form`: the screen, as the access lock knows it, with its keypad and status bar; `items`
    // the screen's items in their order; `rows` its setting rows.
    TSetupEditing(TBlankForm& form, NSetup& settings, TItemList& items,
                  const NSettingRows::TRowBuilder& rows, TPasswordForm* accessLock);

    // The Change button of the Password box, after the protect rows.
    void CreatePasswordButton(QGroupBox* box, TItemList& items);
    // The drop-downs' choices go through the lock; the Don't Safety Bevel Small B box toggles by
    // a touch of its own, without the keypad.
    void WatchRows(QObject* touchFilter);

    CTextItem* GetCurrentItem() const { return mCurrentItem; }
    bool IsProtectRestorePending() const { return mProtectRestorePending; }
    // The access lock's answer for this screen (no lock: granted).
    bool HasAccess();
    // Takes the key focus to the status bar and asks the access lock; false when refused.
    bool PassAccessLock();

    // A touch on a row's control (an edit or check box of the pages).
    void ControlTouched(QWidget* control);
    // A choice made in the chuck or clamp drop-down: taken only past the access lock.
    void ComboChosen(const char* rowKey);
    void HandleKey(uint16_t code);
    // The next activation starts again on the first row.
    void StartAtFirstRow() { mFocusFirstRow = true; }
    // The screen activated: the current row (the first, when asked) edits again.
    void Activate();
    void ValidateCurrent();
    // Another page shows: its first row becomes current.
    void PageShown();
    // The guard: run after every touch, key and page change; its restore before every touch and
    // key, and before leaving.
    void GuardProtectRows();
    void RestoreProtectSetup();
    // The keypad's captions for the address row while it is current.
    void SwapKeypadCaptions();

private:
    const NSettingRows::TBuiltRow* Row(const char* key) const { return mRows.Find(key); }
    bool IsProtectRow(const CTextItem* item) const;
    bool IsLockFreeRow(const CTextItem* item) const;
    void FocusStatusBar();

    TBlankForm& mForm;
    TPasswordForm* mAccessLock;
    NSetup& mSettings;
    TItemList& mItems;
    const NSettingRows::TRowBuilder& mRows;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentIndex = -1;
    bool mFocusFirstRow = true;
    bool mSavedProtectSetup = false;
    bool mProtectRestorePending = false;
};

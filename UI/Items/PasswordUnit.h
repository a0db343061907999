#pragma once
// The access lock: one modal dialog that keeps operators out of the screens that change the
// machine's set-up unless they know the password, or give one of the two service responses to
// the challenge it shows. Each screen it guards is protected by its own setting (the registry
// of the main screens guards each screen its entry names a setting for, while the screen
// lives); one correct entry opens all of them until Lock is called (the job screen's Setup
// button does).
//
// The password is kept only as a salted hash in the settings; while none was set, the default
// password of the settings applies. Unlocks and refusals are logged, never what was typed.

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UI/Items/Textitemunit.h"

class CLanguage;
class CMsgBox;
class CStringItem;
class NSetup;
class QLabel;
class QLineEdit;
class TKeypadFrame;
class TStatusBar;

class TPasswordForm : public QDialog {
public:
    static constexpr const char* kSection = "Password Form";

    // `language`: what the dialog translates into (none: its English texts).
    TPasswordForm(NSetup& setup, CLanguage* language, QWidget* parent = nullptr);
    ~TPasswordForm() override;

    // Guards `screen` while the setting `protect` (a member of the settings) is on; with
    // `withOwned` the objects it owns (the tool screen's detail dialogs) too. Until Unguard.
    void Guard(const QObject* screen, int32_t NSetup::*protect, bool withOwned = false);
    void Unguard(const QObject* screen);

    // Grants at once when unlocked or when the component is not protected; otherwise shows
    // the dialog with a fresh challenge and answers whether a correct entry unlocked the lock.
    bool CheckAccess(QObject* component, bool force);
    // The same for an action of an unguarded screen that changes what a protect setting guards
    // (the diagnostics screen's Restore All rewrites every material's values): grants at once
    // when unlocked or while the setting is off, else asks.
    bool CheckAccess(int32_t NSetup::*protect);
    // Asks for the current password (always), then twice for the new one, and stores it.
    void ChangePassword(QWidget* setupScreen);
    void Lock() { mUnlocked = false; }
    bool IsUnlocked() const { return mUnlocked; }
    // Writes the texts to the workbook of the language it was made with (none: nothing).
    void RegisterTexts();

    // The challenge shown the last time the dialog asked.
    const std::string& GetChallenge() const { return mChallenge; }
    QLabel* GetInstructions() const { return mInstructions; }
    QLabel* GetPasswordCode() const { return mPasswordCode; }
    QLineEdit* GetPasswordEdit() const { return mPasswordEdit; }
    TKeypadFrame* GetKeypad() const { return mKeypad; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TKeysToTheLock;
    class TConfirmingReturn;

    // `pressedMs`: when the key was pressed, on the keyboard or the keypad (0: not known).
    void KeyPressed(uint16_t code, uint32_t pressedMs);
    // Lets the keys pressed while the entry was completed arrive here before the dialog closes.
    void TakeQueuedKeys();
    bool IsProtected(const QObject* component) const;
    // Shows the dialog with a fresh challenge; true when a correct entry unlocked the lock.
    bool AskForAccess();
    // The password, a response or nothing: which one the entry is.
    enum class TEntry { Wrong, Password, Response };
    TEntry Check(const std::string& entry) const;
    // Shows the dialog modally; true when it closed with six characters.
    bool Ask(const QString& instructions, const QString& code);
    // The dialog's texts and the keypad's in the current language.
    void TranslateTexts();

    NSetup& mSetup;
    CLanguage* mLanguage;
    TItemList mItems;
    CTextItem* mCurrent = nullptr;
    int mIndex = 0;

    QLabel* mInstructions;
    QLabel* mPasswordCode;
    QLineEdit* mPasswordEdit;
    TStatusBar* mStatusBar;
    TKeypadFrame* mKeypad;

    CStringItem* mCodeText;
    CStringItem* mEnterPassword;
    CStringItem* mEnterNewPassword;
    CStringItem* mConfirmNewPassword;
    CMsgBox* mInvalidPassword;
    CMsgBox* mPasswordChanged;
    CMsgBox* mPasswordNotChanged;
    CMsgBox* mPasswordNotDigits;

    char mEntry[7] = {};
    bool mUnlocked = false;
    bool mChangeMode = false;
    bool mTakingQueuedKeys = false;
    std::string mChallenge;
    std::string mResponseOne;
    std::string mResponseTwo;
    struct TGuarded {
        const QObject* screen;
        int32_t NSetup::*protect;
        bool withOwned;
    };
    std::vector<TGuarded> mGuarded;
    // While the dialog is up, the keys the window system still hands to the window that had the
    // keyboard before it (the screen, blocked by the dialog) come to the dialog.
    std::unique_ptr<TKeysToTheLock> mKeysToTheLock;
    // The Return an operator types after the last digit on a keyboard ends here, with its repeats
    // and its release, whichever window is up when it comes.
    std::unique_ptr<TConfirmingReturn> mConfirmingReturn;
};

#include "UI/Items/PasswordUnit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Settings/AccessCodes.h"
#include "UI/Settings/Setup.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

const NLogSource& PasswordLog() {
    static const NLogSource source("PasswordForm");
    return source;
}

// "0" (or nothing) means that no password was ever set.
bool NoPasswordSet(const char* stored) {
    return stored[0] == '\0' || std::string(stored) == "0";
}

}  // namespace

TPasswordForm::TPasswordForm(NSetup& setup, CLanguage* language, QWidget* parent)
    : QDialog(parent), mSetup(setup), mLanguage(language) {
    setObjectName("PasswordForm");
    setWindowTitle("Enter Password");
    setFixedSize(347, 264);
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(16);
    setFont(tahoma);

    mInstructions = new QLabel("Instructions", this);
    mInstructions->setObjectName("Instructions");
    mInstructions->setGeometry(8, 8, 324, 19);
    mInstructions->setMinimumWidth(324);
    mPasswordCode = new QLabel("PasswordCode", this);
    mPasswordCode->setObjectName("PasswordCode");
    // Right-aligned on its place's right edge (335); wider to the left than its place so that
    // "Code: 123456" fits in fonts wider than the one the layout was drawn for.
    mPasswordCode->setGeometry(195, 43, 140, 19);
    mPasswordCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mPasswordEdit = new QLineEdit(this);
    mPasswordEdit->setObjectName("PasswordEdit");
    mPasswordEdit->setGeometry(8, 40, 121, 27);
    mPasswordEdit->setEchoMode(QLineEdit::Password);
    // No panels: it only takes the keyboard focus, so every key arrives through the keypad.
    mStatusBar = new TStatusBar(0, this);
    mStatusBar->setObjectName("StatusBar");
    mStatusBar->setGeometry(0, 264, 347, 0);
    mStatusBar->setFocusPolicy(Qt::StrongFocus);
    // The lock's own keys never ask the lock.
    mKeypad = new TKeypadFrame(this, nullptr);
    mKeypad->move(8, 84);
    for (uint16_t code :
         {NKeyCode::FieldUp, NKeyCode::FieldDown, NKeyCode::Help, NKeyCode::PlusMinus,
          NKeyCode::Increment, NKeyCode::Decrement, NKeyCode::Enter}) {
        mKeypad->Key(code)->setEnabled(false);
    }

    mItems.push_back(new CFormItem("FRM_PASSWORD", this));
    mItems.push_back(new CNameEditItem("EDT_PASSWORD", mPasswordEdit, mEntry, 6, nullptr, nullptr));
    mCodeText = new CStringItem("STR_CODE", "Code: %s", mPasswordCode->width());
    mItems.push_back(mCodeText);
    mItems.push_back(new CStringItem("STR_ENTER_CALIBRATION_PASSWORD",
                                     "Enter calibration password to continue.",
                                     mInstructions->width()));
    mEnterPassword = new CStringItem("STR_ENTER_PASSWORD", "Enter password to continue.",
                                     mInstructions->width());
    mItems.push_back(mEnterPassword);
    mEnterNewPassword =
        new CStringItem("STR_ENTER_NEW_PASSWORD", "Enter new password.", mInstructions->width());
    mItems.push_back(mEnterNewPassword);
    mConfirmNewPassword = new CStringItem("STR_CONFIRM_NEW_PASSWORD", "Confirm new password.",
                                          mInstructions->width());
    mItems.push_back(mConfirmNewPassword);
    mInvalidPassword = new CMsgBox("MSG_INVALID_PASSWORD");
    mInvalidPassword->SetTexts("Invalid Password",
                               "Invalid password entered.\nPlease reenter password.");
    mItems.push_back(mInvalidPassword);
    mPasswordChanged = new CMsgBox("MSG_PASSWORD_CHANGED");
    mPasswordChanged->SetTexts("Password Changed", "Password has been changed.");
    mItems.push_back(mPasswordChanged);
    mPasswordNotChanged = new CMsgBox("MSG_PASSWORD_NOT_CHANGED");
    mPasswordNotChanged->SetTexts("Password Not Changed",
                                  "Passwords do not match.\nRetry to change password.");
    mItems.push_back(mPasswordNotChanged);
    mPasswordNotDigits = new CMsgBox("MSG_PASSWORD_NOT_SIX_DIGITS");
    mPasswordNotDigits->SetTexts("Password Not Changed",
                                 "The password must be six digits.\nRetry to change password.");
    mItems.push_back(mPasswordNotDigits);
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TPasswordForm::~TPasswordForm() {
    CLanguage::DeleteItems(mItems);
}

void TPasswordForm::Guard(const QObject* screen, int32_t NSetup::*protect, bool withOwned) {
    if (screen == nullptr || protect == nullptr) {
        return;
    }
    Unguard(screen);
    mGuarded.push_back({screen, protect, withOwned});
}

void TPasswordForm::Unguard(const QObject* screen) {
    std::erase_if(mGuarded, [screen](const TGuarded& guarded) { return guarded.screen == screen; });
}

bool TPasswordForm::IsProtected(const QObject* component) const {
    if (component == nullptr) {
        return false;
    }
    for (const TGuarded& guarded : mGuarded) {
        if (mSetup.*guarded.protect == 0) {
            continue;
        }
        if (component == guarded.screen) {
            return true;
        }
        // A screen may guard what it owns too (the tool screen its detail dialogs).
        if (guarded.withOwned && component->parent() == guarded.screen) {
            return true;
        }
    }
    return false;
}

TPasswordForm::TEntry TPasswordForm::Check(const std::string& entry) const {
    if (!mChallenge.empty() && (entry == mResponseOne || entry == mResponseTwo)) {
        return TEntry::Response;
    }
    const char* stored = NoPasswordSet(mSetup.Password) ? mSetup.DefaultPassword : mSetup.Password;
    if (!NAccessCodes::IsPasswordHash(stored)) {
        NLog::Write(PasswordLog(), NLogCategory::Ui, 2,
                    "The stored password is not usable; only the service responses unlock");
        return TEntry::Wrong;
    }
    return NAccessCodes::VerifyPassword(stored, entry) ? TEntry::Password : TEntry::Wrong;
}

bool TPasswordForm::Ask(const QString& instructions, const QString& code) {
    mPasswordCode->setText(code);
    mInstructions->setText(instructions);
    mPasswordEdit->clear();
    return exec() == QDialog::Accepted;
}

bool TPasswordForm::CheckAccess(QObject* component, bool force) {
    if (mUnlocked) {
        return true;
    }
    if (!force && !IsProtected(component)) {
        return true;
    }
    return AskForAccess();
}

bool TPasswordForm::CheckAccess(int32_t NSetup::*protect) {
    if (mUnlocked || protect == nullptr || mSetup.*protect == 0) {
        return true;
    }
    return AskForAccess();
}

bool TPasswordForm::AskForAccess() {
    mChallenge = NAccessCodes::MakeChallenge();
    const NAccessCodes::NServiceValues values = mSetup.ServiceValues();
    mResponseOne = NAccessCodes::ResponseOne(mChallenge, values);
    mResponseTwo = NAccessCodes::ResponseTwo(mChallenge, values);
    // The texts set below come from the items: translated now, the first showing (and the first
    // after a change of language) asks in the current language too.
    TranslateTexts();
    // The code text may be a translation: the code goes in as a text value, never as printf's.
    Ask(mEnterPassword->GetText(), mCodeText->Format({mChallenge}));
    mChallenge.clear();
    return mUnlocked;
}

void TPasswordForm::ChangePassword(QWidget* setupScreen) {
    const bool wasUnlocked = mUnlocked;
    mUnlocked = false;
    const bool granted = CheckAccess(setupScreen, true);
    if (granted) {
        mChangeMode = true;
        if (Ask(mEnterNewPassword->GetText(), QString())) {
            const std::string first = mPasswordEdit->text().toStdString();
            if (Ask(mConfirmNewPassword->GetText(), QString())) {
                const std::string second = mPasswordEdit->text().toStdString();
                if (second != first) {
                    NLog::Write(PasswordLog(), NLogCategory::Ui, 3,
                                "Password not changed: the two entries differ");
                    mPasswordNotChanged->Show(NMessageBox::kOk);
                } else if (!NAccessCodes::IsSixDigits(first)) {
                    NLog::Write(PasswordLog(), NLogCategory::Ui, 3,
                                "Password not changed: the entry is not six digits");
                    mPasswordNotDigits->Show(NMessageBox::kOk);
                } else {
                    NSetup::CopyText(mSetup.Password, sizeof mSetup.Password,
                                     NAccessCodes::HashPassword(first));
                    mSetup.Save();
                    NLog::Write(PasswordLog(), NLogCategory::Ui, 3, "Password changed");
                    mPasswordChanged->Show(NMessageBox::kOk);
                }
            }
        }
        mChangeMode = false;
    }
    mUnlocked = wasUnlocked || granted;
}

void TPasswordForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TPasswordForm::TranslateTexts() {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    mKeypad->TranslateTexts(mLanguage);
}

void TPasswordForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TranslateTexts();
    CLanguage::FindFocusedItem(mItems, mCurrent, mIndex);
    if (mCurrent != nullptr) {
        mCurrent->BeginEdit();
        mCurrent->KeyPress(NKeyCode::Clear);
    }
    mStatusBar->setFocus();
}

bool TPasswordForm::event(QEvent* event) {
    if (event->type() == TKeyCodeEvent::EventType()) {
        KeyPressed(static_cast<TKeyCodeEvent*>(event)->GetCode());
        return true;
    }
    return QDialog::event(event);
}

void TPasswordForm::keyPressEvent(QKeyEvent* event) {
    mKeypad->TakeKeyPress(*event);
}

void TPasswordForm::TakeQueuedKeys() {
    // The window system hands a key to the window that has the focus when the key is handled:
    // one pressed on this dialog but not handled before it closes (the Enter that confirms the
    // code) would go to the box or dialog that comes next. The keys already on their way end
    // here, and are dropped.
    mTakingQueuedKeys = true;
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::processEvents();
    }
    mTakingQueuedKeys = false;
}

void TPasswordForm::KeyPressed(uint16_t code) {
    if (!isVisible() || mTakingQueuedKeys) {
        return;
    }
    CLanguage::DispatchKey(code, mItems, mIndex, mCurrent);
    mStatusBar->setFocus();
    if (code == NKeyCode::Exit) {
        reject();
        return;
    }
    const std::string entry = mPasswordEdit->text().toStdString();
    if (entry.size() < NAccessCodes::kDigits) {
        return;
    }
    TakeQueuedKeys();
    if (mChangeMode) {
        accept();
        return;
    }
    switch (Check(entry)) {
        case TEntry::Password:
            mUnlocked = true;
            NLog::Write(PasswordLog(), NLogCategory::Ui, 3, "Access granted by the password");
            break;
        case TEntry::Response:
            mUnlocked = true;
            NLog::Write(PasswordLog(), NLogCategory::Ui, 3, "Access granted by a service response");
            break;
        case TEntry::Wrong:
            NLog::Write(PasswordLog(), NLogCategory::Ui, 3, "Access refused: the entry was wrong");
            mInvalidPassword->Show(NMessageBox::kOk);
            break;
    }
    accept();
}

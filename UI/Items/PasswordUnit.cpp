#include "UI/Items/PasswordUnit.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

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

// A Return pressed this long after the key that completed the entry (the window system's times)
// is the operator's confirmation of the entry; a later one is a key of its own.
constexpr uint32_t kConfirmingReturnMs = 2000;
// Longer than a keyboard's delay before it repeats a held key (some 600 ms) and its period.
constexpr uint32_t kRepeatGapMs = 1000;

bool IsReturn(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

// The window system hands a key to the window that has its keyboard focus, and a dialog that has
// just been mapped has it only once the toolkit has seen the focus come: a digit typed as the
// dialog shows goes to the screen under it, whose keys the dialog's modality drops. While the
// dialog is up without the focus, this filter of the X connection's events keeps such key events
// back, and once the dialog has the focus sends them to its window in their order, where they
// arrive as typed. Other platforms (the tests' offscreen one) have no such events.
class TPasswordForm::TKeysToTheLock : public QAbstractNativeEventFilter {
public:
    explicit TKeysToTheLock(TPasswordForm& form) : mForm(form) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || message == nullptr || !mForm.isVisible() ||
            QApplication::activeModalWidget() != &mForm ||
            QGuiApplication::focusWindow() == mForm.windowHandle()) {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) {
            return false;
        }
        // Press and release events have the same layout.
        mHeld.push_back(*static_cast<const xcb_key_press_event_t*>(message));
        return true;
    }
    // The dialog has the focus: the keys kept back go to it.
    void SendHeld() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection != nullptr && !mHeld.empty()) {
            const auto window = static_cast<xcb_window_t>(mForm.winId());
            for (xcb_key_press_event_t key : mHeld) {
                key.event = window;
                key.child = XCB_NONE;
                xcb_send_event(connection, 0, window,
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                               reinterpret_cast<const char*>(&key));
            }
            xcb_flush(connection);
        }
        mHeld.clear();
    }
    void DropHeld() { mHeld.clear(); }

private:
    TPasswordForm& mForm;
    std::vector<xcb_key_press_event_t> mHeld;
};

// The entry ends with its sixth character, without Enter; an operator at a keyboard presses
// Return all the same, and that key (and the keyboard's repeats of it while it is held) would
// reach the window shown next: its default button, or a box closed before it is seen. Armed when
// a keyboard's key completes the entry, this filter of the application drops that Return: its
// press within kConfirmingReturnMs of the completing key, and every press, repeat and release of
// Return that follows the one before within kRepeatGapMs (the window system's times; a release
// and the repeat after it need not come as a pair). Any other key or a touch ends it; so does a
// Return pressed after a longer pause, which goes through as a key of its own.
class TPasswordForm::TConfirmingReturn : public QObject {
public:
    void Arm(uint32_t completedMs) {
        if (!mInstalled) {
            qApp->installEventFilter(this);
            mInstalled = true;
        }
        mArmed = true;
        mHolding = false;
        mCompletedMs = completedMs;
        mLastMs = completedMs;
    }
    ~TConfirmingReturn() override {
        if (mInstalled && qApp != nullptr) {
            qApp->removeEventFilter(this);
        }
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (!mArmed) {
            return false;
        }
        switch (event->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                const auto& key = *static_cast<QKeyEvent*>(event);
                if (!IsReturn(key)) {
                    if (event->type() == QEvent::KeyPress) {
                        mArmed = false;
                    }
                    return false;
                }
                const auto at = static_cast<uint32_t>(key.timestamp());
                const bool confirming = mHolding ? at - mLastMs <= kRepeatGapMs
                                                 : at - mCompletedMs <= kConfirmingReturnMs;
                if (!confirming && !key.isAutoRepeat()) {
                    if (event->type() == QEvent::KeyPress) {
                        mArmed = false;
                    }
                    return false;
                }
                if (event->type() != QEvent::ShortcutOverride) {
                    mHolding = true;
                    mLastMs = at;
                }
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::TouchBegin:
                mArmed = false;
                return false;
            default:
                return false;
        }
    }

private:
    bool mInstalled = false;
    bool mArmed = false;
    bool mHolding = false;
    uint32_t mCompletedMs = 0;
    uint32_t mLastMs = 0;
};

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
    if (mKeysToTheLock != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(mKeysToTheLock.get());
    }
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
    if (mKeysToTheLock == nullptr) {
        mKeysToTheLock = std::make_unique<TKeysToTheLock>(*this);
        QCoreApplication::instance()->installNativeEventFilter(mKeysToTheLock.get());
    }
    TranslateTexts();
    CLanguage::FindFocusedItem(mItems, mCurrent, mIndex);
    if (mCurrent != nullptr) {
        mCurrent->BeginEdit();
        mCurrent->KeyPress(NKeyCode::Clear);
    }
    mStatusBar->setFocus();
}

void TPasswordForm::hideEvent(QHideEvent* event) {
    if (mKeysToTheLock != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(mKeysToTheLock.get());
        mKeysToTheLock.reset();
    }
    QDialog::hideEvent(event);
}

bool TPasswordForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && mKeysToTheLock != nullptr) {
        mKeysToTheLock->SendHeld();
    }
    if (event->type() == TKeyCodeEvent::EventType()) {
        const auto* key = static_cast<TKeyCodeEvent*>(event);
        KeyPressed(key->GetCode(), key->GetPressedMs());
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

void TPasswordForm::KeyPressed(uint16_t code, uint32_t pressedMs) {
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
    if (pressedMs != 0) {
        if (mConfirmingReturn == nullptr) {
            mConfirmingReturn = std::make_unique<TConfirmingReturn>();
        }
        mConfirmingReturn->Arm(pressedMs);
    }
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

/*
 * Turns key codes into short texts shown in read-only line edits and moves those texts to and from
 * bound storage. LoadValue fills the edit, BeginEdit remembers its text and colours it, and
 * KeyPress picks the character a key stands for and passes it to the shared Edit, which rewrites
 * the edit and runs the change callback. While keys are pressed the edit itself holds the text;
 * names and addresses reach their storage in StoreValue, the job number's buffer only through
 * SetText. The last class keeps an edit's default text for the translation sheets and takes no
 * keys.
 */
#include "UI/Items/TextItems.h"

#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "UI/Items/KeyCodes.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/setup/NParam.h"

namespace {

// The character a key types as itself: a space, a dash, a digit or a letter of the basic
// character set; 0 for any other key.
char TypedCharacter(uint16_t key) {
    const bool itself = key == NKeyCode::Space || key == NKeyCode::Dash ||
                        (key >= NKeyCode::Digit0 && key <= NKeyCode::Digit9) ||
                        (key >= NKeyCode::LetterA && key <= NKeyCode::LetterZ) ||
                        (key >= NKeyCode::SmallA && key <= NKeyCode::SmallZ);
    return itself ? static_cast<char>(key) : 0;
}

// Copies at most `maximum` characters and a terminator.
void CopyBounded(char* buffer, const std::string& text, int32_t maximum) {
    // A negative maximum counts as 0 and leaves just the terminator. With a maximum of 4, "ABCDEF"
    // becomes "ABCD" and the terminator goes to index 4, so the buffer needs maximum + 1 bytes.
    const size_t length = std::min(text.size(), static_cast<size_t>(std::max(maximum, 0)));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

// --- Shared --------------------------------------------------------------------------------------

CTypedTextItem::CTypedTextItem(const std::string& key, QLineEdit* edit, CHintLine* hint,
                               CHelpBox* help, int32_t maximumLength, TChangeCallback callback)
    : mEdit(edit),
      mHint(hint),
      mHelp(help),
      mMaximumLength(maximumLength),
      mCallback(std::move(callback)) {
    mKey = key;
    // Records the control's size for the sheets and makes it read-only and unfocusable, so that
    // text arrives through KeyPress and not from Qt's own key handling.
    TakeControl(edit);
}

// Accepts whatever was typed; its one effect is to take the editing colour off.
bool CTypedTextItem::Validate() {
    NControls::SetEditing(mEdit, false);
    return true;
}

void CTypedTextItem::StopEdit() {
    NControls::SetEditing(mEdit, false);
}

QWidget* CTypedTextItem::GetControl() {
    return mEdit;
}

void CTypedTextItem::SetVisible(bool visible) {
    mEdit->setVisible(visible);
}

std::string CTypedTextItem::EditText() const {
    return mEdit->text().toStdString();
}

void CTypedTextItem::GetText(char* buffer) const {
    CopyBounded(buffer, EditText(), mMaximumLength);
}

void CTypedTextItem::StartTyping(std::string& text) {
    // A second Clear while typing must not overwrite the saved text. With "JOB1" shown, Clear, 7,
    // Clear still leaves "JOB1" for Exit to bring back.
    if (!mTyping) {
        mSavedText = QString::fromStdString(text);
    }
    text.clear();
    mTyping = true;
}

// Works on a copy of the edit's text and writes it back at the end, so the callback runs after
// each key, even one that changed nothing, and sees the new text in the edit.
void CTypedTextItem::Edit(uint16_t key, char typed, bool startsTyping, uint16_t reported) {
    std::string text = EditText();
    switch (key) {
        // Back needs no typing state: it shortens the old text as well as a new one.
        case NKeyCode::Back:
            if (!text.empty()) {
                text.pop_back();
            }
            break;
        case NKeyCode::Enter:
            // The text stays as it is. The next typed character then replaces it when
            // `startsTyping` is set, and is ignored until Clear when it is not.
            mTyping = false;
            break;
        case NKeyCode::Exit:
            text = mSavedText.toStdString();
            break;
        case NKeyCode::Clear:
            StartTyping(text);
            break;
        default:
            if (typed != 0) {
                if (startsTyping && !mTyping) {
                    StartTyping(text);
                }
                if (mTyping && static_cast<int32_t>(text.size()) < mMaximumLength) {
                    text += typed;
                }
            }
            break;
    }
    mEdit->setText(QString::fromStdString(text));
    if (mCallback) {
        mCallback(mEdit, reported);
    }
}

void CTypedTextItem::ShowBuffer(const char* buffer) {
    mEdit->setText(buffer != nullptr ? QString::fromStdString(buffer) : QString());
}

// --- Names ---------------------------------------------------------------------------------------

CNameEditItem::CNameEditItem(const std::string& key, QLineEdit* edit, char* buffer,
                             int32_t maximumLength, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CTypedTextItem(key, edit, hint, help, maximumLength, std::move(callback)), mBuffer(buffer) {}

CNameEditItem::CNameEditItem(const std::string& key, QLineEdit* edit, NStringParam** param,
                             int32_t maximumLength, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CTypedTextItem(key, edit, hint, help, maximumLength, std::move(callback)), mParam(param) {}

// A disabled name edit does not count as focused; the address and job number items check only that
// theirs is shown.
bool CNameEditItem::IsFocused() {
    return mEdit->isEnabled() && NControls::IsShownWithParents(mEdit);
}

void CNameEditItem::BeginEdit() {
    // Each edit begins outside typing, and since KeyPress passes false for `startsTyping`,
    // characters are ignored until Clear empties the name.
    mTyping = false;
    if (mHint != nullptr) {
        mHint->Show();
    }
    mSavedText = mEdit->text();
    NControls::SetEditing(mEdit, true);
}

void CNameEditItem::KeyPress(uint16_t key) {
    // Help is handled before anything is typed, so it neither changes the text nor runs the
    // callback.
    if (HelpKey(key, mHelp)) {
        return;
    }
    // The keyboard's N and O, and its period, are told apart from the help and period codes.
    switch (key) {
        case NKeyCode::LowerO:
            Edit(key, 'o', false, 0);
            return;
        case NKeyCode::UpperO:
            Edit(key, 'O', false, 0);
            return;
        case NKeyCode::LowerN:
            Edit(key, 'n', false, 0);
            return;
        case NKeyCode::UpperN:
            Edit(key, 'N', false, 0);
            return;
        case NKeyCode::Period:
            Edit(key, '.', false, NKeyCode::Clear);
            return;
        default:
            // Control keys come through here too: TypedCharacter gives 0 for a key that types
            // nothing, and Edit acts on the key code itself.
            Edit(key, TypedCharacter(key), false, key);
            return;
    }
}

void CNameEditItem::SetText(const std::string& text) {
    // The parameter is reached through a pointer to its pointer and looked up at each call, so it
    // may be set or replaced after this item is built.
    if (mParam != nullptr && *mParam != nullptr) {
        (*mParam)->SetValue(text);
        // Read back from the parameter, so the edit shows the value it holds after the call.
        mEdit->setText(QString::fromStdString((*mParam)->GetValue()));
    } else if (mBuffer != nullptr) {
        CopyBounded(mBuffer, text, mMaximumLength);
        ShowBuffer(mBuffer);
    } else {
        mEdit->setText(QString());
    }
    if (mCallback) {
        // A key of 0 tells the callback that the text was set by the program, not by a key press.
        mCallback(mEdit, 0);
    }
}

std::string CNameEditItem::Shown(const std::string& text) const {
    return text.substr(0, std::min(text.size(), static_cast<size_t>(std::max(mMaximumLength, 0))));
}

void CNameEditItem::LoadValue() {
    if (mParam != nullptr && *mParam != nullptr) {
        // A stored name longer than the edit takes is shown cut; the parameter keeps it whole.
        mEdit->setText(QString::fromStdString(Shown((*mParam)->GetValue())));
        if (mCallback) {
            mCallback(mEdit, 0);
        }
    } else if (mBuffer != nullptr) {
        // The temporary string is needed: SetText writes into the same buffer, and memcpy must not
        // be given overlapping ranges. A buffer text longer than the maximum is cut in the buffer
        // too.
        SetText(std::string(mBuffer));
    } else {
        mEdit->setText(QString());
    }
}

void CNameEditItem::StoreValue() {
    if (mParam != nullptr && *mParam != nullptr) {
        // What the edit shows of the stored name is no change: only a name typed is written.
        const std::string text = Shown(EditText());
        // With a maximum of 8, a stored "WAREHOUSE-NORTH" is shown as "WAREHOUS". Storing that
        // unchanged compares equal, so the long name survives.
        if (text != Shown((*mParam)->GetValue())) {
            (*mParam)->SetValue(text);
        }
    } else if (mBuffer != nullptr) {
        GetText(mBuffer);
    }
}

// --- IP address ----------------------------------------------------------------------------------

CIPAddress::CIPAddress(const std::string& key, QLineEdit* edit, char** buffer,
                       int32_t maximumLength, CHintLine* hint, CHelpBox* help,
                       TChangeCallback callback)
    : CTypedTextItem(key, edit, hint, help, maximumLength, std::move(callback)), mBuffer(buffer) {}

bool CIPAddress::IsFocused() {
    return NControls::IsShownWithParents(mEdit);
}

// The colour set here is removed by Validate; StopEdit does nothing for this class.
void CIPAddress::BeginEdit() {
    mTyping = false;
    if (mHint != nullptr) {
        mHint->Show();
    }
    mSavedText = mEdit->text();
    NControls::SetEditing(mEdit, true);
}

void CIPAddress::KeyPress(uint16_t key) {
    if (HelpKey(key, mHelp)) {
        return;
    }
    // Three keys type the dot, and the callback is told Clear for each of them.
    if (key == NKeyCode::PlusMinus || key == NKeyCode::Period || key == NKeyCode::MainPeriod) {
        Edit(key, '.', true, NKeyCode::Clear);
    } else {
        // Plus types nothing, whatever TypedCharacter would make of its code. The first character
        // typed replaces the old address.
        Edit(key, key == NKeyCode::Plus ? 0 : TypedCharacter(key), true, key);
    }
}

void CIPAddress::SetText(const std::string& text) {
    // Without a buffer the edit keeps its text, but the callback still runs.
    if (mBuffer != nullptr && *mBuffer != nullptr) {
        CopyBounded(*mBuffer, text, mMaximumLength);
        ShowBuffer(*mBuffer);
    }
    if (mCallback) {
        mCallback(mEdit, 0);
    }
}

void CIPAddress::LoadValue() {
    if (mBuffer != nullptr && *mBuffer != nullptr) {
        ShowBuffer(*mBuffer);
        if (mCallback) {
            mCallback(mEdit, 0);
        }
    }
}

void CIPAddress::StoreValue() {
    // The buffer pointer is read anew at each call; what it points to must hold the maximum length
    // and a terminator.
    if (mBuffer != nullptr && *mBuffer != nullptr) {
        GetText(*mBuffer);
    }
}

// --- Job number ----------------------------------------------------------------------------------

CJobNumber::CJobNumber(const std::string& key, QLineEdit* edit, char* buffer, int32_t maximumLength,
                       CHintLine* hint, CHelpBox* help, TChangeCallback callback)
    : CTypedTextItem(key, edit, hint, help, maximumLength, std::move(callback)), mBuffer(buffer) {}

bool CJobNumber::IsFocused() {
    return NControls::IsShownWithParents(mEdit);
}

void CJobNumber::BeginEdit() {
    mTyping = false;
    if (mHint != nullptr) {
        mHint->Show();
    }
    mSavedText = mEdit->text();
    NControls::SetEditing(mEdit, true);
}

void CJobNumber::KeyPress(uint16_t key) {
    if (HelpKey(key, mHelp)) {
        return;
    }
    // Here the main period types the dot, while the Period code, a dot in the other two items,
    // types "n". The callback gets the pressed key unchanged.
    char typed = TypedCharacter(key);
    if (key == NKeyCode::MainPeriod) {
        typed = '.';
    } else if (key == NKeyCode::Period) {
        typed = 'n';
    } else if (key == NKeyCode::Plus || key == NKeyCode::PlusMinus) {
        typed = 0;
    }
    Edit(key, typed, true, key);
}

// The one method of this class that writes the bound buffer, as StoreValue is empty.
void CJobNumber::SetText(const std::string& text) {
    if (mBuffer != nullptr) {
        CopyBounded(mBuffer, text, mMaximumLength);
        ShowBuffer(mBuffer);
    }
    if (mCallback) {
        mCallback(mEdit, 0);
    }
}

void CJobNumber::LoadValue() {
    // A null buffer empties the edit, and the callback runs either way.
    ShowBuffer(mBuffer);
    if (mCallback) {
        mCallback(mEdit, 0);
    }
}

// --- Default texts -------------------------------------------------------------------------------

CEditItem::CEditItem(const std::string& key, QLineEdit* edit, const QString& english)
    : mEnglish(english), mSheetEnglish(english) {
    mKey = key;
    mWidth = edit->width();
    mHeight = edit->height();
}

void CEditItem::ExportTexts(CLanguage& language, int& row) {
    StandardExport(language, row, mSheetEnglish, mTranslation);
}

void CEditItem::ImportTexts(CLanguage& language, int& row) {
    // When the sheet's English differs from mEnglish, mSheetEnglish goes back to mEnglish and the
    // translation is dropped.
    StandardImport(language, row, mEnglish, mSheetEnglish, mTranslation);
}

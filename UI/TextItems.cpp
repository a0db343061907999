/*
 * Text entry by key code over a read-only line edit, which itself holds the text being typed.
 * KeyPress reads that text, changes a copy, writes it back and then tells the callback which key
 * it was. Two fields steer an entry: mTyping says whether characters are taken, and mSavedText is
 * what Exit brings back. BeginEdit resets both, so it has to come before the keys of a new entry.
 * LoadValue and SetText bring a value from its buffer or parameter into the box, and typing alone
 * changes neither of those.
 */
#include "UI/TextItems.h"

#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "UI/KeyCodes.h"
#include "UI/MessageItems.h"
#include "src/utils/setup/NParam.h"

namespace {

// The three ranges whose key code KeyPress casts straight to a character. Any other code needs a
// case of its own there.
bool IsBasicLetterOrDigit(uint16_t key) {
    return (key >= NKeyCode::Digit0 && key <= NKeyCode::Digit9) ||
           (key >= NKeyCode::LetterA && key <= NKeyCode::LetterZ) ||
           (key >= NKeyCode::SmallA && key <= NKeyCode::SmallZ);
}

// Copies at most `maximum` characters and a terminator.
void CopyBounded(char* buffer, const std::string& text, int32_t maximum) {
    // The buffer needs room for `maximum` + 1 bytes: a maximum of 8 writes up to 9, the last one
    // the terminator. A negative maximum counts as 0 and leaves an empty string.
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
    // `edit` must not be null, as its size is read here. The size is taken once, so a later resize
    // of the box does not reach mWidth and mHeight.
    mKey = key;
    mWidth = edit->width();
    mHeight = edit->height();
    edit->setCursor(Qt::ArrowCursor);
    // Read-only and without focus, the box takes no keyboard input of its own. Its text changes
    // through setText, which keeps the length limit and the callback in the path.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
}

// Refuses nothing: the entry ends and the answer is true whatever the text holds.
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

// The result is UTF-8, so the lengths compared with mMaximumLength are bytes, not letters: an "é"
// counts as two.
std::string CTypedTextItem::EditText() const {
    return mEdit->text().toStdString();
}

// The caller's buffer must hold mMaximumLength + 1 bytes, and a longer text is cut to fit.
void CTypedTextItem::GetText(char* buffer) const {
    CopyBounded(buffer, EditText(), mMaximumLength);
}

// Drops the character silently when no entry is open or the text is full: with a maximum of 8, the
// ninth byte is not added.
void CTypedTextItem::Type(std::string& text, char c) const {
    if (mTyping && static_cast<int32_t>(text.size()) < mMaximumLength) {
        text += c;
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

// Keeps the address of the pointer, so the parameter is looked up again at each use and may be
// replaced or null in between.
CNameEditItem::CNameEditItem(const std::string& key, QLineEdit* edit, NStringParam** param,
                             int32_t maximumLength, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CTypedTextItem(key, edit, hint, help, maximumLength, std::move(callback)), mParam(param) {}

// Tells whether the box could be worked on, being enabled and shown. Qt's keyboard focus plays no
// part, since the box refuses it.
bool CNameEditItem::IsFocused() {
    return mEdit->isEnabled() && NControls::IsShownWithParents(mEdit);
}

void CNameEditItem::BeginEdit() {
    // With mTyping false a name takes no characters until Clear is pressed, so a stray key cannot
    // alter it. Back still shortens it.
    mTyping = false;
    if (mHint != nullptr) {
        mHint->Show();
    }
    mSavedText = mEdit->text();
    NControls::SetEditing(mEdit, true);
}

void CNameEditItem::KeyPress(uint16_t key) {
    // Help leaves before the text is touched, so neither the box nor the callback hears of it.
    if (key == NKeyCode::Help) {
        if (mHelp != nullptr) {
            mHelp->ShowDefault();
        }
        return;
    }
    std::string text = EditText();
    // What the callback is told, which is not always the key pressed: 0 for the four letter keys
    // below, Clear for the period.
    uint16_t handled = key;
    switch (key) {
        case NKeyCode::LowerO:
            Type(text, 'o');
            handled = 0;
            break;
        case NKeyCode::UpperO:
            Type(text, 'O');
            handled = 0;
            break;
        case NKeyCode::LowerN:
            Type(text, 'n');
            handled = 0;
            break;
        case NKeyCode::UpperN:
            Type(text, 'N');
            handled = 0;
            break;
        case NKeyCode::Back:
            if (!text.empty()) {
                text.pop_back();
            }
            break;
        case NKeyCode::Enter:
            mTyping = false;
            break;
        case NKeyCode::Exit:
            text = mSavedText.toStdString();
            break;
        case NKeyCode::Clear:
            // Just the first Clear of an entry saves the old text. With "ANNA" shown, Clear, B,
            // Clear, Exit brings back "ANNA" and not "B".
            if (!mTyping) {
                mSavedText = QString::fromStdString(text);
            }
            text.clear();
            mTyping = true;
            break;
        case NKeyCode::Period:
            Type(text, '.');
            handled = NKeyCode::Clear;
            break;
        default:
            // A key that fits no case changes nothing, yet the callback below still gets its code.
            if (key == NKeyCode::Space || key == NKeyCode::Dash || IsBasicLetterOrDigit(key)) {
                Type(text, static_cast<char>(key));
            }
            break;
    }
    // The box is set before the callback runs, so a callback that reads the box finds the new
    // text.
    mEdit->setText(QString::fromStdString(text));
    if (mCallback) {
        mCallback(mEdit, handled);
    }
}

void CNameEditItem::SetText(const std::string& text) {
    if (mParam != nullptr && *mParam != nullptr) {
        (*mParam)->SetValue(text);
        // Read back from the parameter, so the box shows the value the parameter kept, even if
        // that differs from the text handed in.
        mEdit->setText(QString::fromStdString((*mParam)->GetValue()));
    } else if (mBuffer != nullptr) {
        CopyBounded(mBuffer, text, mMaximumLength);
        ShowBuffer(mBuffer);
    } else {
        mEdit->setText(QString());
    }
    if (mCallback) {
        // 0 tells the callback that no key was behind the change.
        mCallback(mEdit, 0);
    }
}

// Goes through SetText, so a load also writes the value back to its store and runs the callback.
// With neither store the box is just emptied.
void CNameEditItem::LoadValue() {
    if (mParam != nullptr && *mParam != nullptr) {
        SetText((*mParam)->GetValue());
    } else if (mBuffer != nullptr) {
        // The temporary string keeps source and target apart: SetText copies into this same buffer
        // with memcpy, which must not overlap.
        SetText(std::string(mBuffer));
    } else {
        mEdit->setText(QString());
    }
}

void CNameEditItem::StoreValue() {
    if (mParam != nullptr && *mParam != nullptr) {
        std::string text = EditText();
        // The parameter gets no more than mMaximumLength bytes, the same limit GetText keeps for a
        // plain buffer. A negative maximum stores an empty text.
        text.resize(std::min(text.size(), static_cast<size_t>(std::max(mMaximumLength, 0))));
        (*mParam)->SetValue(text);
    } else if (mBuffer != nullptr) {
        GetText(mBuffer);
    }
}

// --- IP address ----------------------------------------------------------------------------------

CIPAddress::CIPAddress(const std::string& key, QLineEdit* edit, char** buffer,
                       int32_t maximumLength, CHintLine* hint, CHelpBox* help,
                       TChangeCallback callback)
    : CTypedTextItem(key, edit, hint, help, maximumLength, std::move(callback)), mBuffer(buffer) {}

// Being shown is enough here; unlike a name, a disabled box still counts.
bool CIPAddress::IsFocused() {
    return NControls::IsShownWithParents(mEdit);
}

void CIPAddress::BeginEdit() {
    mTyping = false;
    if (mHint != nullptr) {
        mHint->Show();
    }
    mSavedText = mEdit->text();
    NControls::SetEditing(mEdit, true);
}

void CIPAddress::KeyPress(uint16_t key) {
    if (key == NKeyCode::Help) {
        if (mHelp != nullptr) {
            mHelp->ShowDefault();
        }
        return;
    }
    std::string text = EditText();
    uint16_t handled = key;
    // The first character typed replaces the old address.
    auto type = [&](char c) {
        if (!mTyping) {
            mSavedText = QString::fromStdString(text);
            text.clear();
            mTyping = true;
        }
        Type(text, c);
    };
    switch (key) {
        // Three keys type the point, and the callback is told Clear for each of them.
        case NKeyCode::PlusMinus:
        case NKeyCode::Period:
        case NKeyCode::MainPeriod:
            type('.');
            handled = NKeyCode::Clear;
            break;
        // Plus types nothing, but the callback still hears of it.
        case NKeyCode::Plus:
            break;
        case NKeyCode::Back:
            if (!text.empty()) {
                text.pop_back();
            }
            break;
        case NKeyCode::Enter:
            mTyping = false;
            break;
        case NKeyCode::Exit:
            text = mSavedText.toStdString();
            break;
        case NKeyCode::Clear:
            // Within an open entry the old address is already saved, and saving again would lose
            // it to the half-typed one.
            if (!mTyping) {
                mSavedText = QString::fromStdString(text);
            }
            text.clear();
            mTyping = true;
            break;
        default:
            if (key == NKeyCode::Space || key == NKeyCode::Dash || IsBasicLetterOrDigit(key)) {
                type(static_cast<char>(key));
            }
            break;
    }
    mEdit->setText(QString::fromStdString(text));
    if (mCallback) {
        mCallback(mEdit, handled);
    }
}

void CIPAddress::SetText(const std::string& text) {
    // Both the slot and the buffer it points to may be null. The box then keeps its text, while
    // the callback runs all the same.
    if (mBuffer != nullptr && *mBuffer != nullptr) {
        CopyBounded(*mBuffer, text, mMaximumLength);
        ShowBuffer(*mBuffer);
    }
    if (mCallback) {
        mCallback(mEdit, 0);
    }
}

// Shows the buffer without writing to it. With no buffer the box stays as it was and the callback
// is not run.
void CIPAddress::LoadValue() {
    if (mBuffer != nullptr && *mBuffer != nullptr) {
        ShowBuffer(*mBuffer);
        if (mCallback) {
            mCallback(mEdit, 0);
        }
    }
}

// The buffer is found through its slot at the moment of storing; with none there, the typed text
// stays in the box alone.
void CIPAddress::StoreValue() {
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
    if (key == NKeyCode::Help) {
        if (mHelp != nullptr) {
            mHelp->ShowDefault();
        }
        return;
    }
    std::string text = EditText();
    // As with an address, the first character replaces the number shown: "1234" followed by 5
    // gives "5", and Exit then returns "1234".
    auto type = [&](char c) {
        if (!mTyping) {
            mSavedText = QString::fromStdString(text);
            text.clear();
            mTyping = true;
        }
        Type(text, c);
    };
    switch (key) {
        case NKeyCode::MainPeriod:
            type('.');
            break;
        // The period key types the letter n in a job number; the point comes from MainPeriod.
        case NKeyCode::Period:
            type('n');
            break;
        case NKeyCode::Plus:
        case NKeyCode::PlusMinus:
            break;
        case NKeyCode::Back:
            if (!text.empty()) {
                text.pop_back();
            }
            break;
        case NKeyCode::Enter:
            mTyping = false;
            break;
        case NKeyCode::Exit:
            text = mSavedText.toStdString();
            break;
        case NKeyCode::Clear:
            if (!mTyping) {
                mSavedText = QString::fromStdString(text);
            }
            text.clear();
            mTyping = true;
            break;
        default:
            if (key == NKeyCode::Space || key == NKeyCode::Dash || IsBasicLetterOrDigit(key)) {
                type(static_cast<char>(key));
            }
            break;
    }
    mEdit->setText(QString::fromStdString(text));
    if (mCallback) {
        // The callback gets the key as pressed, without the substitutes the name and address items
        // pass.
        mCallback(mEdit, key);
    }
}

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
    // A null buffer empties the box here, as ShowBuffer takes null for an empty text.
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

void CEditItem::ExportTexts(int& row) {
    StandardExport(row, mSheetEnglish, mTranslation);
}

void CEditItem::ImportTexts(int& row) {
    StandardImport(row, mEnglish, mSheetEnglish, mTranslation);
}

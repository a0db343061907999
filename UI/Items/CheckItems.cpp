/*
 * Connects a check box with the value it stands for, and separately translates check box captions.
 * For the setting, LoadValue brings the bound value into the box, KeyPress flips the box, and
 * StoreValue writes flags and integer parameters back, while a boolean parameter is written at
 * each change. The current binding is a copy of the right or left eye's pointers, so writing
 * through it reaches that eye's own value. The change callback runs on loading as well as on keys.
 */
#include "UI/Items/CheckItems.h"

#include <QApplication>
#include <QCheckBox>

#include "UI/Items/KeyCodes.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/setup/NParam.h"

// The box never takes Qt's keyboard focus; keys reach the item through KeyPress instead.
CCheckEditItem::CCheckEditItem(const std::string& key, QCheckBox* box, CHintLine* hint,
                               CHelpBox* help, TChangeCallback callback)
    : mBox(box), mHint(hint), mHelp(help), mCallback(std::move(callback)) {
    mKey = key;
    box->setCursor(Qt::ArrowCursor);
    box->setFocusPolicy(Qt::NoFocus);
}

CCheckEditItem::CCheckEditItem(const std::string& key, QCheckBox* box, int32_t* flag,
                               CHintLine* hint, CHelpBox* help, TChangeCallback callback)
    : CCheckEditItem(key, box, hint, help, std::move(callback)) {
    mCurrent.flag = flag;
}

// Holds the address of the parameter pointer and follows it at each load and store, so the
// parameter may be set or replaced after the item is made.
CCheckEditItem::CCheckEditItem(const std::string& key, QCheckBox* box, NIntParam** param,
                               CHintLine* hint, CHelpBox* help, TChangeCallback callback)
    : CCheckEditItem(key, box, hint, help, std::move(callback)) {
    mCurrent.intParamRef = param;
}

// A per-eye item starts on the right eye; an item with a single value keeps 'N'.
CCheckEditItem::CCheckEditItem(const std::string& key, QCheckBox* box, int32_t* right,
                               int32_t* left, CHintLine* hint, CHelpBox* help,
                               TChangeCallback callback)
    : CCheckEditItem(key, box, hint, help, std::move(callback)) {
    mRight.flag = right;
    mLeft.flag = left;
    mCurrent = mRight;
    mEye = 'R';
}

CCheckEditItem::CCheckEditItem(const std::string& key, QCheckBox* box, NBoolParam* right,
                               NBoolParam* left, CHintLine* hint, CHelpBox* help,
                               TChangeCallback callback)
    : CCheckEditItem(key, box, hint, help, std::move(callback)) {
    mRight.param = right;
    mLeft.param = left;
    mCurrent = mRight;
    mEye = 'R';
}

// Tells whether the item can be edited now, not whether Qt has given the box focus, which its
// focus policy rules out.
bool CCheckEditItem::IsFocused() {
    return mBox->isEnabled() && NControls::IsShownWithParents(mBox);
}

void CCheckEditItem::BeginEdit() {
    if (mHint != nullptr) {
        mHint->Show();
    }
    Highlight();
}

// Either state of the box is valid, so leaving the item is never refused; only the editing mark is
// taken off.
bool CCheckEditItem::Validate() {
    NControls::SetEditing(mBox, false);
    mBox->update();
    return true;
}

void CCheckEditItem::Highlight() {
    // The style draws the inside of the box in the palette's base colour.
    NControls::SetEditing(mBox, true);
}

bool CCheckEditItem::IsHighlighted() const {
    return NControls::IsEditing(mBox);
}

void CCheckEditItem::KeyPress(uint16_t key) {
    // A key the help box takes neither toggles the box nor reaches the callback.
    if (HelpKey(key, mHelp)) {
        return;
    }
    if (key == NKeyCode::Decrement || key == NKeyCode::Increment || key == NKeyCode::Plus ||
        key == NKeyCode::PlusMinus) {
        mBox->setChecked(!mBox->isChecked());
        // Only a boolean parameter is written here. A bound flag or integer parameter still has
        // its old value when the callback below runs, so the callback should read the box.
        if (mCurrent.param != nullptr) {
            mCurrent.param->SetValue(mBox->isChecked(), true);
        }
        Highlight();
    }
    // Runs for keys that toggle nothing, too.
    if (mCallback) {
        mCallback(mBox, key);
    }
}

// Sets the box but not a bound flag, which waits for StoreValue. A flag of 5 checks the box and is
// stored back as 1. The callback gets key 0, which tells this call from a key press.
void CCheckEditItem::SetChecked(int32_t flag) {
    mBox->setChecked(flag != 0);
    if (mCurrent.param != nullptr) {
        mCurrent.param->SetValue(mBox->isChecked(), true);
    }
    if (mCallback) {
        mCallback(mBox, 0);
    }
}

bool CCheckEditItem::IsChecked() const {
    return mBox->isChecked();
}

void CCheckEditItem::LoadValue() {
    // A parameter pointer that is still null counts as no binding, and the box then keeps its
    // state.
    if (mCurrent.intParamRef != nullptr && *mCurrent.intParamRef != nullptr) {
        SetChecked((*mCurrent.intParamRef)->GetValue());
        return;
    }
    if (mCurrent.param != nullptr) {
        SetChecked(mCurrent.param->GetValue() ? 1 : 0);
        return;
    }
    if (mCurrent.flagRef != nullptr) {
        mCurrent.flag = *mCurrent.flagRef;
    }
    if (mCurrent.flag != nullptr) {
        SetChecked(*mCurrent.flag);
    }
}

void CCheckEditItem::StoreValue() {
    // Tests the integer parameter, the boolean one and the flag in the same order as LoadValue, so
    // a value returns to where it came from.
    if (mCurrent.intParamRef != nullptr && *mCurrent.intParamRef != nullptr) {
        (*mCurrent.intParamRef)->SetValue(mBox->isChecked() ? 1 : 0);
    } else if (mCurrent.param != nullptr) {
        // Written at each change already.
    } else if (mCurrent.flag != nullptr) {
        *mCurrent.flag = mBox->isChecked() ? 1 : 0;
    }
}

QWidget* CCheckEditItem::GetControl() {
    return mBox;
}

void CCheckEditItem::Toggle() {
    // Takes the path of a key press, so the parameter, the highlight and the callback are handled
    // alike.
    KeyPress(NKeyCode::PlusMinus);
}

void CCheckEditItem::SetVisible(bool visible) {
    mBox->setVisible(visible);
}

void CCheckEditItem::SetEnabled(bool enabled) {
    mBox->setEnabled(enabled);
}

void CCheckEditItem::SetEye(char32_t eye) {
    // The value goes to the other eye here; CopyToOtherEye itself does nothing for this item.
    SwitchEye(mEye, eye, mCurrent, mRight, mLeft, [this] {
        if (!mCopyToOtherEye) {
            return;
        }
        // The target is the eye opposite to mEye: on 'R' with a right flag of 1, the left flag
        // becomes 1. The bound value is copied, not the state of the box.
        Binding& target = mEye == 'R' ? mLeft : mRight;
        if (target.flag != nullptr && mCurrent.flag != nullptr) {
            *target.flag = *mCurrent.flag;
        } else if (target.flagRef != nullptr && mCurrent.flagRef != nullptr &&
                   *target.flagRef != nullptr && *mCurrent.flagRef != nullptr) {
            **target.flagRef = **mCurrent.flagRef;
        } else if (target.param != nullptr && mCurrent.param != nullptr) {
            target.param->SetValue(mCurrent.param->GetValue(), true);
        }
    });
}

// The box's text now becomes the English text, so the item must be made before the box is
// translated.
CCheckBoxItem::CCheckBoxItem(const std::string& key, QCheckBox* box)
    : mBox(box), mEnglish(box->text()), mSheetEnglish(box->text()) {
    mKey = key;
    mWidth = box->minimumWidth();
    mHeight = box->minimumHeight();
}

QWidget* CCheckBoxItem::GetCaptionControl() {
    return mBox;
}

CCheckBoxItem::~CCheckBoxItem() {
    // Deleting the box also takes it off its Qt parent, so the item has to be destroyed before
    // that parent, which would otherwise delete the box itself.
    delete mBox;
}

void CCheckBoxItem::ExportTexts(CLanguage& language, int& row) {
    StandardExport(language, row, mSheetEnglish, mTranslation);
}

void CCheckBoxItem::ImportTexts(CLanguage& language, int& row) {
    StandardImport(language, row, mEnglish, mSheetEnglish, mTranslation);
}

void CCheckBoxItem::Translate(const TLookup& lookup) {
    // Without a lookup the box keeps its present text.
    if (lookup) {
        mBox->setText(StandardTranslate(lookup, mSheetEnglish, mTranslation));
    }
}

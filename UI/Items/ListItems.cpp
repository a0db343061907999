/*
 * Lets a field choose one number from a CListGroup, either by stepping through the texts in a
 * single control or through a combo box. A binding tells where the number lives, directly or
 * behind a pointer that is followed again before use, and a choice is written there at once rather
 * than at StoreValue. Setting and stepping both find the position by value, show it, store it and
 * then run the callback, which therefore sees the new number. A value that the group lacks is
 * shown as "?" and stored as kUnsetInt. Fields for two eyes work on mCurrent, which SetEye
 * switches.
 */
#include "UI/Items/ListItems.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

#include "UI/Items/KeyCodes.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/core/NUnset.h"

namespace {

using NUtils::kUnsetInt;

// PlusMinus counts as forward, which CListEditItem::Toggle relies on to step to the next choice.
bool IsStepForward(uint16_t key) {
    return key == NKeyCode::PlusMinus || key == NKeyCode::Plus || key == NKeyCode::Increment;
}

bool IsStep(uint16_t key) {
    return IsStepForward(key) || key == NKeyCode::Decrement;
}

// The next position, wrapping at both ends.
int Stepped(int index, int count, bool forward) {
    // With three entries, forward from 2 gives 0 and backward from 0 gives 2. The callers rule out
    // an empty group first, since a count of 0 would give -1 going backward.
    if (forward) {
        return index + 1 >= count ? 0 : index + 1;
    }
    return index - 1 < 0 ? count - 1 : index - 1;
}

// Follows valueRef afresh, so a binding keeps up when the owner points it at other data. The
// result may be null, and callers must test it before reading or writing.
int32_t* Refreshed(TIntBinding& b) {
    if (b.valueRef != nullptr) {
        b.value = *b.valueRef;
    }
    return b.value;
}

// Keeps the shown value in the job. A reload shows what the job already holds and leaves it
// untouched: a cycle's tool-path thread may be reading the job meanwhile.
void StoreShown(int32_t* bound, int32_t shown) {
    if (bound != nullptr && *bound != shown) {
        *bound = shown;
    }
}

// Copies the number, not the pointer, so both sides keep their own storage. A side bound through
// valueRef may not have its value pointer filled yet; the second branch then reaches both numbers
// through the references.
void CopyBinding(const TIntBinding& from, TIntBinding& to) {
    if (to.value != nullptr && from.value != nullptr) {
        *to.value = *from.value;
    } else if (to.valueRef != nullptr && from.valueRef != nullptr && *to.valueRef != nullptr &&
               *from.valueRef != nullptr) {
        **to.valueRef = **from.valueRef;
    }
}

}  // namespace

// --- CListEditItem -------------------------------------------------------------------------------

CListEditItem::CListEditItem(const std::string& key, QWidget* control, CListGroup* group,
                             CHintLine* hint, CHelpBox* help, TChangeCallback callback)
    : mControl(control), mGroup(group), mHint(hint), mHelp(help), mCallback(std::move(callback)) {
    mKey = key;
    TakeControl(control);
}

CListEditItem::CListEditItem(const std::string& key, QWidget* control, int32_t* value,
                             CListGroup* group, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CListEditItem(key, control, group, hint, help, std::move(callback)) {
    mCurrent.value = value;
}

CListEditItem::CListEditItem(const std::string& key, QWidget* control, int32_t** value,
                             CListGroup* group, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CListEditItem(key, control, group, hint, help, std::move(callback)) {
    mCurrent.valueRef = value;
}

CListEditItem::CListEditItem(const std::string& key, QWidget* control, int32_t* right,
                             int32_t* left, CListGroup* group, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CListEditItem(key, control, group, hint, help, std::move(callback)) {
    mRight.value = right;
    mLeft.value = left;
    // Copies the pointers, not the number: from here on edits through mCurrent land in the right
    // eye's storage. mRight must be filled before this.
    mCurrent = mRight;
    mEye = 'R';
}

CListEditItem::CListEditItem(const std::string& key, QWidget* control, int32_t** right,
                             int32_t** left, CListGroup* group, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CListEditItem(key, control, group, hint, help, std::move(callback)) {
    mRight.valueRef = right;
    mLeft.valueRef = left;
    mCurrent = mRight;
    mEye = 'R';
}

bool CListEditItem::IsPlainEdit() const {
    return qobject_cast<QLineEdit*>(mControl) != nullptr;
}

void CListEditItem::ShowText(const QString& text, bool red) {
    // Only a line edit is coloured; on another kind of control a warning differs by its text
    // alone.
    if (IsPlainEdit()) {
        NControls::SetTextColour(mControl, red);
    }
    NControls::SetCaption(mControl, text);
}

// Tells whether the item can take the focus, not whether it has it. CLanguage::DispatchKey passes
// over items that answer false, so disabled, hidden and inactive fields are skipped.
bool CListEditItem::IsFocused() {
    return mActive && mControl->isEnabled() && NControls::IsShownWithParents(mControl);
}

void CListEditItem::BeginEdit() {
    if (mHint != nullptr) {
        mHint->Show();
    }
    NControls::SetEditing(mControl, true);
}

// A choice from a list is complete at every step, so there is nothing to refuse and the focus may
// leave.
bool CListEditItem::Validate() {
    NControls::SetEditing(mControl, false);
    return true;
}

void CListEditItem::SetValue(int32_t value) {
    if (!mActive) {
        return;
    }
    const int index = mGroup != nullptr ? mGroup->IndexOfValue(value) : -1;
    if (index >= 0) {
        ShowText(mGroup->GetEntry(index)->GetText());
    } else {
        ShowText("?");
    }
    // Loading also comes through here. A known value equals what is bound and causes no write, but
    // one missing from the group is replaced by kUnsetInt in the bound data.
    StoreShown(Refreshed(mCurrent), index >= 0 ? value : kUnsetInt);
    if (mCallback) {
        mCallback(mControl, 0);
    }
}

int32_t CListEditItem::GetValue() {
    if (!mActive) {
        return kUnsetInt;
    }
    // A blanked field does not follow the reference here; it answers from the value pointer it
    // already has, or kUnsetInt without one.
    if (!mBlanked && mCurrent.value == nullptr && mCurrent.valueRef != nullptr) {
        mCurrent.value = *mCurrent.valueRef;
    }
    return mCurrent.value != nullptr ? *mCurrent.value : kUnsetInt;
}

void CListEditItem::KeyPress(uint16_t key) {
    if (!mActive) {
        return;
    }
    if (HelpKey(key, mHelp)) {
        return;
    }
    if (!IsStep(key)) {
        return;
    }
    int32_t* bound = Refreshed(mCurrent);
    // Nothing to step through, or nowhere to write the choice: the key does nothing.
    if (mGroup == nullptr || mGroup->GetCount() == 0 || bound == nullptr) {
        return;
    }
    // With values 10, 20 and 30 and 30 bound, Plus goes from position 2 to 0 and stores 10. From
    // an unknown value or a shown "?", a step in either direction lands on the first entry.
    int index = mGroup->IndexOfValue(*bound);
    if (index < 0 || NControls::CaptionOf(mControl) == "?") {
        index = 0;
    } else {
        index = Stepped(index, mGroup->GetCount(), IsStepForward(key));
    }
    const CListEntry* entry = mGroup->GetEntry(index);
    ShowText(entry->GetText());
    *bound = entry->GetValue();
    if (mCallback) {
        mCallback(mControl, key);
    }
}

void CListEditItem::LoadValue() {
    if (!mActive) {
        return;
    }
    if (int32_t* bound = Refreshed(mCurrent)) {
        SetValue(*bound);
    } else {
        ShowText(QString());
    }
}

void CListEditItem::StoreValue() {
    if (!mActive) {
        return;
    }
    // SetValue and KeyPress have already written the choice, and GetValue reads the same place, so
    // this changes no number.
    if (int32_t* bound = Refreshed(mCurrent)) {
        *bound = GetValue();
    }
}

void CListEditItem::Toggle() {
    if (mActive) {
        KeyPress(NKeyCode::PlusMinus);
    }
}

void CListEditItem::SetVisible(bool visible) {
    mControl->setVisible(visible);
}

void CListEditItem::SetEye(char32_t eye) {
    SwitchEye(mEye, eye, mCurrent, mRight, mLeft, [this] { CopyToOtherEye(); });
}

// The eye being edited is the source: with mEye at 'R' the left side receives the number,
// otherwise the right.
void CListEditItem::CopyToOtherEye() {
    if (mCopyToOtherEye) {
        CopyBinding(mCurrent, mEye == 'R' ? mLeft : mRight);
    }
}

void CListEditItem::SetListGroup(CListGroup* group) {
    mGroup = group;
    LoadValue();
}

void CListEditItem::SetEnabled(bool enabled) {
    mControl->setEnabled(enabled);
}

void CListEditItem::SetActive(bool active) {
    // Set before the reload, because LoadValue does nothing on an inactive item. Deactivating
    // leaves the shown text as it is, while GetValue then answers kUnsetInt.
    mActive = active;
    if (active) {
        LoadValue();
    }
}

// Blanking hides the text and disables the control but leaves the bound number, so unblanking can
// show it again from there.
void CListEditItem::SetBlank(bool blank) {
    mBlanked = blank;
    mControl->setEnabled(!blank);
    if (blank) {
        ShowText(QString());
    } else {
        LoadValue();
    }
}

void CListEditItem::ShowWarningText(const QString& text) {
    ShowText(text, true);
}

// --- CComboBoxItem -------------------------------------------------------------------------------

CComboBoxItem::CComboBoxItem(const std::string& key, QComboBox* control, int32_t* value,
                             CListGroup* group, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : mControl(control), mGroup(group), mHint(hint), mHelp(help), mCallback(std::move(callback)) {
    mKey = key;
    mCurrent.value = value;
    mWidth = control->width();
    mHeight = control->height();
}

CComboBoxItem::CComboBoxItem(const std::string& key, QComboBox* control, int32_t* right,
                             int32_t* left, CListGroup* group, CHintLine* hint, CHelpBox* help,
                             TChangeCallback callback)
    : CComboBoxItem(key, control, right, group, hint, help, std::move(callback)) {
    // The delegated constructor has already bound mCurrent to the right eye's number; only the two
    // sides are recorded here.
    mRight.value = right;
    mLeft.value = left;
    mEye = 'R';
}

bool CComboBoxItem::IsFocused() {
    return mControl->isEnabled() && NControls::IsShownWithParents(mControl);
}

void CComboBoxItem::BeginEdit() {
    if (mHint != nullptr) {
        mHint->Show();
    }
    NControls::SetEditing(mControl, true);
}

bool CComboBoxItem::Validate() {
    NControls::SetEditing(mControl, false);
    return true;
}

QWidget* CComboBoxItem::GetControl() {
    return mControl;
}

// The "?" row is extra, beyond the group's entries. With three entries it sits at position 3 and
// is removed, while a real entry that reads "?" at position 2 stays.
void CComboBoxItem::DropQuestionMark() {
    const int last = mControl->count() - 1;
    if (last >= 0 && mControl->itemText(last) == "?" &&
        (mGroup == nullptr || last >= mGroup->GetCount())) {
        mControl->removeItem(last);
    }
}

// Any earlier "?" goes first, so repeated unknown values never pile up rows. Combo positions must
// match group positions, since the index found in the group is selected directly.
void CComboBoxItem::SetValue(int32_t value) {
    DropQuestionMark();
    const int index = mGroup != nullptr ? mGroup->IndexOfValue(value) : -1;
    if (index >= 0) {
        mControl->setCurrentIndex(index);
    } else {
        mControl->setCurrentIndex(-1);
        mControl->addItem("?");
        mControl->setCurrentIndex(mControl->count() - 1);
    }
    StoreShown(Refreshed(mCurrent), index >= 0 ? value : kUnsetInt);
    if (mCallback) {
        mCallback(mControl, 0);
    }
}

int32_t CComboBoxItem::GetValue() {
    int32_t* bound = Refreshed(mCurrent);
    return bound != nullptr ? *bound : kUnsetInt;
}

void CComboBoxItem::KeyPress(uint16_t key) {
    if (HelpKey(key, mHelp)) {
        return;
    }
    int32_t* bound = Refreshed(mCurrent);
    // With this key the combo box's own selection is taken over instead of stepped. The bound
    // check against the group's count keeps a selected "?" row from being stored, but the callback
    // runs either way.
    if (key == NKeyCode::None) {
        const int selected = mControl->currentIndex();
        if (mGroup != nullptr && selected >= 0 && selected < mGroup->GetCount() &&
            bound != nullptr) {
            *bound = mGroup->GetEntry(selected)->GetValue();
        }
        if (mCallback) {
            mCallback(mControl, 0);
        }
        return;
    }
    if (!IsStep(key)) {
        return;
    }
    DropQuestionMark();
    if (mGroup == nullptr || mGroup->GetCount() == 0 || bound == nullptr) {
        return;
    }
    // The step starts from the bound number, not from the selected row, so a selection not yet
    // taken over does not count.
    int index = mGroup->IndexOfValue(*bound);
    if (index < 0 || mControl->currentIndex() < 0) {
        index = 0;
    } else {
        index = Stepped(index, mGroup->GetCount(), IsStepForward(key));
    }
    mControl->setCurrentIndex(index);
    *bound = mGroup->GetEntry(index)->GetValue();
    if (mCallback) {
        mCallback(mControl, key);
    }
}

void CComboBoxItem::LoadValue() {
    if (int32_t* bound = Refreshed(mCurrent)) {
        SetValue(*bound);
    } else {
        mControl->setCurrentIndex(-1);
    }
}

void CComboBoxItem::StoreValue() {
    if (int32_t* bound = Refreshed(mCurrent)) {
        *bound = GetValue();
    }
}

// Takes over the row already selected and does not step, unlike CListEditItem::Toggle; the
// callback is not run.
void CComboBoxItem::Toggle() {
    int32_t* bound = Refreshed(mCurrent);
    const int selected = mControl->currentIndex();
    if (bound != nullptr && mGroup != nullptr && selected >= 0 && selected < mGroup->GetCount()) {
        *bound = mGroup->GetEntry(selected)->GetValue();
    }
}

void CComboBoxItem::SetVisible(bool visible) {
    mControl->setVisible(visible);
}

void CComboBoxItem::SetEye(char32_t eye) {
    SwitchEye(mEye, eye, mCurrent, mRight, mLeft, [this] { CopyToOtherEye(); });
}

void CComboBoxItem::CopyToOtherEye() {
    if (mCopyToOtherEye) {
        CopyBinding(mCurrent, mEye == 'R' ? mLeft : mRight);
    }
}

void CComboBoxItem::SetListGroup(CListGroup* group) {
    mGroup = group;
    // The rows are rebuilt in group order to keep both sets of positions equal. Clearing loses the
    // selection, so LoadValue must come after the refill to find the bound number's row again.
    mControl->clear();
    if (group != nullptr) {
        for (int i = 0; i < group->GetCount(); ++i) {
            mControl->addItem(group->GetEntry(i)->GetText());
        }
    }
    LoadValue();
}

void CComboBoxItem::SetEnabled(bool enabled) {
    mControl->setEnabled(enabled);
}

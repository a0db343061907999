/*
 * Runs a choice list: the list owns and watches its items, one of them is selected, and the
 * parameter's validity follows that item's enabled flag. Operations that alter the items or the
 * selection do so under mLock, release it and then report through Tell, because an observer may
 * call a getter that takes the same lock. A changed flag travels from NListItem::SetEnabled
 * through Notify to NListParam::Update, which refreshes mValid and passes on the list's own code.
 * mSelection indexes mItems, while mPosition is the number shown and streamed; a move changes
 * both.
 */
#include "src/utils/setup/NListParam.h"

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/core/NUnset.h"

// ---- NListItem ----

NListItem::NListItem(int32_t textNumber, const std::string& text, int32_t id, bool enabled,
                     int32_t userValue)
    : mTextNumber(textNumber), mText(text), mId(id), mEnabled(enabled), mUserValue(userValue) {}

void NListItem::SetEnabled(bool enabled) {
    // Storing and comparing are one atomic step, so when two threads set the same new flag
    // together, one of them notifies and the other returns here.
    if (mEnabled.exchange(enabled) == enabled) {
        return;
    }
    SetChanged(true, 0);
    Notify(kEnabledChanged);
}

// ---- NListParam ----

NListParam::NListParam() : NParam(NParamType::List) {
    mEmpty = true;
    mValid = false;
}

NListParam::~NListParam() {
    // The items are deleted with mItems after this body, so they are detached while both sides
    // still exist.
    for (auto& item : mItems) {
        item->Detach(this);
    }
}

void NListParam::Tell(NHint code) {
    // Qualified on purpose: this is the notification flag of the observable, not the parameter's
    // own changed flag that NParam::SetChanged sets.
    NObservable::SetChanged(true, 0);
    Notify(code);
}

void NListParam::AddItem(NListItem* item) {
    if (item == nullptr) {
        return;
    }
    // Watching starts before the item is in the list. A report arriving in between does not come
    // from the selected item, so Update ignores it.
    item->Attach(this);
    NHint code = kAdded;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        mItems.emplace_back(item);
        // Only the first item touches the selection and the flags. Adding two items to a new list
        // sends code 4, then code 7, and the first stays selected.
        if (mItems.size() == 1) {
            mEmpty = false;
            mSelection = 0;
            mValid = item->IsEnabled();
            code = kFirstAdded;
        }
    }
    Tell(code);
}

void NListParam::Clear() {
    std::vector<std::unique_ptr<NListItem>> items;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        // The items move to a local vector, so detaching and deleting them happens after the lock
        // is released.
        items.swap(mItems);
        mEmpty = true;
        mValid = false;
        mSelection = -1;
        mPosition = 0;
    }
    for (auto& item : items) {
        item->Detach(this);
    }
    items.clear();
    Tell(kCleared);
}

int NListParam::GetItemCount() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return static_cast<int>(mItems.size());
}

// The list keeps ownership; the pointer is good until Clear or the list's destructor deletes the
// item.
NListItem* NListParam::GetItem(int index) const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    if (index < 0 || index >= static_cast<int>(mItems.size())) {
        return nullptr;
    }
    return mItems[static_cast<size_t>(index)].get();
}

// An item may itself have the identifier 0, so this answer alone does not prove that the list is
// empty.
int32_t NListParam::GetSelectedId() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    if (mSelection < 0 || mItems.empty()) {
        return 0;
    }
    return mItems[static_cast<size_t>(mSelection)]->GetId();
}

int32_t NListParam::GetSelectedPosition() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mPosition;
}

void NListParam::Step(int direction, bool skipDisabled) {
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        if (mEmpty || mItems.empty() || mSelection < 0) {
            return;
        }
        const int count = static_cast<int>(mItems.size());
        const int start = mSelection;
        // Without skipDisabled this runs once. With it, the walk goes on past disabled items until
        // it meets an enabled one or is back at the start. With items on, off, on and selection 0,
        // a step forward passes 1 and stops at 2; the next one reaches 3, wraps to 0 and stops
        // there.
        do {
            if (direction > 0) {
                ++mSelection;
                ++mPosition;
                if (mSelection >= count) {
                    mSelection = 0;
                    mPosition = 0;
                }
            } else {
                --mSelection;
                --mPosition;
                if (mSelection < 0) {
                    mSelection = count - 1;
                    mPosition = count - 1;
                }
            }
        } while (skipDisabled && !mItems[static_cast<size_t>(mSelection)]->IsEnabled() &&
                 mSelection != start);
        // A full circle, or a list of one item, is no move, so nobody is told.
        if (mSelection == start) {
            return;
        }
        mValid = mItems[static_cast<size_t>(mSelection)]->IsEnabled();
    }
    Tell(kSelectionMoved);
}

void NListParam::SelectNext(bool skipDisabled) {
    Step(+1, skipDisabled);
}

void NListParam::SelectPrevious(bool skipDisabled) {
    Step(-1, skipDisabled);
}

void NListParam::SelectById(int32_t id) {
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        if (mItems.empty() || mSelection < 0 ||
            mItems[static_cast<size_t>(mSelection)]->GetId() == id) {
            return;
        }
        const int count = static_cast<int>(mItems.size());
        const int start = mSelection;
        int at = start;
        int32_t position = mPosition;
        // The search starts behind the current selection and wraps, so among equal identifiers the
        // next one after the selection wins. It works on local copies: an unknown identifier ends
        // at the start and leaves the selection as it was.
        do {
            ++at;
            ++position;
            if (at >= count) {
                at = 0;
                position = 0;
            }
        } while (mItems[static_cast<size_t>(at)]->GetId() != id && at != start);
        if (at == start) {
            return;
        }
        mSelection = at;
        mPosition = position;
        // A disabled item can be selected by its identifier; the parameter is then not valid.
        mValid = mItems[static_cast<size_t>(at)]->IsEnabled();
    }
    Tell(kSelectionMoved);
}

void NListParam::DisableUnsetItems() {
    std::vector<NListItem*> unset;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        for (auto& item : mItems) {
            if (item->GetId() == NUtils::kUnsetInt) {
                unset.push_back(item.get());
            }
        }
    }
    // Outside the lock: disabling the selected item comes back to Update.
    for (NListItem* item : unset) {
        item->SetEnabled(false);
    }
}

// Asks the item itself instead of mValid, so the answer is right even between the item storing its
// flag and Update refreshing the copy.
bool NListParam::IsValid() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    if (mItems.empty() || mSelection < 0) {
        return false;
    }
    return mItems[static_cast<size_t>(mSelection)]->IsEnabled();
}

void NListParam::SetFromText(const std::string& text, bool /*silent*/, NHint hint,
                             bool /*notify*/) {
    SelectById(NUtils::ParseLeadingInt(text));
    // Raised with the caller's hint even when the selection did not move; the move itself is told
    // by SelectById.
    NObservable::SetChanged(true, hint);
}

std::string NListParam::ToText() const {
    return NUtils::FormatC("%i", GetSelectedId());
}

void NListParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    // The common part comes first and the position last; Read must take them in the same order.
    WriteCommonLocked(stream);
    stream.WriteInt(mPosition);
}

void NListParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    ReadCommonLocked(stream);
    mPosition = stream.ReadInt();
}

void NListParam::Update(NObservable* source, NHint code) {
    NHint listCode = kOtherItemCode;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        // Reports from items that are not selected end here, since they change neither the value
        // nor its validity.
        if (mSelection < 0 || mItems.empty() ||
            source != mItems[static_cast<size_t>(mSelection)].get()) {
            return;
        }
        // The list's codes differ from the item's: item code 1 becomes 2, and item code 2 becomes
        // 1.
        if (code == 0) {
            listCode = kItemCode0;
        } else if (code == NListItem::kEnabledChanged) {
            mValid = mItems[static_cast<size_t>(mSelection)]->IsEnabled();
            listCode = kEnabledChanged;
        } else if (code == 2) {
            listCode = kItemCode2;
        }
    }
    if (listCode == kOtherItemCode) {
        // Passed on without raising the notification flag.
        Notify(kOtherItemCode);
        return;
    }
    Tell(listCode);
}

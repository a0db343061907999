#pragma once
// The parameter kind for a choice among a fixed list of items. Its value is the identifier of the
// selected item; the list owns its items and watches them, so disabling the selected item at once
// makes the parameter not valid and tells the parameter's observers.
//
// Codes the list sends to its observers:
//   0 the selected item reported code 0        1 the selected item reported code 2
//   2 the selected item's enabled flag changed  3 the list was cleared
//   4 the first item was added                  5 the selection moved
//   7 a further item was added                  9 the selected item reported another code
// No list operation raises the parameter's changed flag.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/core/NObserver.h"
#include "src/utils/setup/NParam.h"

class NListItem : public NObservable {
public:
    // Item reports its enabled flag changed with this code.
    static constexpr NHint kEnabledChanged = 1;

    NListItem(int32_t textNumber, const std::string& text, int32_t id, bool enabled,
              int32_t userValue);
    ~NListItem() override = default;

    int32_t GetId() const { return mId; }
    int32_t GetTextNumber() const { return mTextNumber; }
    const std::string& GetText() const { return mText; }
    int32_t GetUserValue() const { return mUserValue; }
    bool IsEnabled() const { return mEnabled.load(); }
    // Stores a different flag and tells the observers with code 1; nothing for the same flag.
    void SetEnabled(bool enabled);

private:
    const int32_t mTextNumber;
    const std::string mText;
    const int32_t mId;
    std::atomic<bool> mEnabled;
    const int32_t mUserValue;
};

class NListParam : public NParam, public NObserver {
public:
    static constexpr NHint kItemCode0 = 0;
    static constexpr NHint kItemCode2 = 1;
    static constexpr NHint kEnabledChanged = 2;
    static constexpr NHint kCleared = 3;
    static constexpr NHint kFirstAdded = 4;
    static constexpr NHint kSelectionMoved = 5;
    static constexpr NHint kAdded = 7;
    static constexpr NHint kOtherItemCode = 9;

    NListParam();
    ~NListParam() override;

    // Takes ownership of the item, watches it and appends it; the first item becomes the
    // selection.
    void AddItem(NListItem* item);
    // Deletes every item and returns to the state at construction (code 3).
    void Clear();

    int GetItemCount() const;
    // The item at a position; null past the end.
    NListItem* GetItem(int index) const;
    // The identifier of the selected item; 0 without items.
    int32_t GetSelectedId() const;
    // The 0-based position of the selection, as the list editors show it.
    int32_t GetSelectedPosition() const;

    void SelectById(int32_t id);
    void SelectNext(bool skipDisabled);
    void SelectPrevious(bool skipDisabled);
    // Disables every item whose identifier is the "not set" marker.
    void DisableUnsetItems();

    bool IsValid() const override;
    // Selects the item whose identifier the text gives; observers hear of a move (code 5).
    void SetFromText(const std::string& text, bool silent = false, NHint hint = 0,
                     bool notify = true) override;
    std::string ToText() const override;
    // The common part, then the selected position; Read stores the position number only.
    void Write(NUtils::NIoStream& stream) const override;
    void Read(NUtils::NIoStream& stream) override;

    void Update(NObservable* source, NHint code) override;

private:
    void Step(int direction, bool skipDisabled);
    void Tell(NHint code);

    // guarded by mLock, like the other fields of the parameter
    std::vector<std::unique_ptr<NListItem>> mItems;
    int mSelection = -1;
    int32_t mPosition = 0;
};

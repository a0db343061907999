#pragma once
// The frame screen: one of the main screens of the navigation column. It edits the defaults the
// job screen gives each frame type (Plastic, Metal, Rimless, Groove): a size adjustment added
// to a job's size when its frame type changes, and whether polishing and the front and back
// safety bevels are on by default. Its items are bound to the settings' frame groups; the
// values reach the settings file when the operator leaves through a navigation button.
//
// Made by the screen registry from the screen context: the settings it edits, the language and
// the navigator its buttons ask for the other screens (a button whose screen is not built is
// disabled).

#include <array>
#include <cstdint>
#include <map>

#include "UI/Items/Textitemunit.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Shell/Blankscreen.h"

class CCheckEditItem;
class CLanguage;
class NSetup;
struct TScreenContext;
class CFloatEditItem;
class CStringItem;
class QLabel;
class QPushButton;

class TFrameForm : public TBlankForm {
public:
    static constexpr const char* kSection = "Frame Screen";

    // The screens the navigation buttons lead to: the registry's.
    using TTarget = TScreenId;

    // Over the context's settings, language and navigator (none: no navigation column).
    explicit TFrameForm(TScreenContext& context, QWidget* owner = nullptr);
    ~TFrameForm() override;

    // Leaving through the navigation column: saves the items' values to the settings file; false
    // (the form stays) while the form is being shown.
    bool Leave();
    void RegisterTexts();
    // The keypad key to the current item; the focus goes back to the status bar.
    void HandleKey(uint16_t code) override;
    // A touch on an edit or check box: its item becomes the current one.
    void ControlTouched(QWidget* control);
    // Shows the feed-rate override below 100 percent (after the base's status refresh).
    void ShowFeedRate();

    TItemList& GetItems() { return mItems; }
    CTextItem* GetCurrentItem() const { return mCurrentItem; }
    CTextItem* FindItem(const std::string& key) const;
    QPushButton* GetButton(TTarget target) const;
    QLabel* GetFeedRateLabel() const { return mFeedRateLabel; }
    CFloatEditItem* GetSizeItem(int row) const { return mSizeItems[row]; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    CTextItem* HighlightedItem() const override { return mCurrentItem; }

private:
    template <typename T, typename... Args>
    T* Add(Args&&... args);
    void CreateItems();
    NSetup& Settings() const;
    CLanguage* Language() const;
    void Activate();

    TScreenContext& mContext;
    TItemList mItems;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentItemIndex = -1;
    std::map<TTarget, QPushButton*> mButtons;
    std::array<CFloatEditItem*, 4> mSizeItems{};
    CStringItem* mStrFeedRate = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    // Set while the show handling runs: navigation waits for it.
    bool mShowing = false;
};

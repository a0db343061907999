#pragma once
// The material screen: one of the main screens of the navigation column. The operator lists the
// catalogue's materials ten rows at a time, renames them through the on-screen keyboard, adds
// materials from a template and removes them, and edits the current material's own values on
// the General page and its cycle settings for the tool at the selected holder position, which
// Restore and Restore All take back from a set of defaults.
//
// No two materials may share a non-zero LMATID code: every way out of an edit (a row touch, a
// tool change, leaving the screen, a key off an LMATID field) checks first and, on a repeat,
// shows the message and puts the focus on the later material's field.
//
// Values reach the catalogue when the pages are committed: before a material or tool switch, on
// scrolling, before a restore and when the screen hides, which also writes the changed setup
// files. A commit writes only what the operator changed.
//
// Made by the screen registry from the screen context; the catalogues come from the settings'
// tool catalogue (none: the screen shows an empty list and edits nothing).
#include <cstdint>
#include <memory>
#include <string>

#include "UI/Material/MaterialList.h"
#include "UI/Material/MaterialPositions.h"
#include "UI/Material/MaterialSelection.h"
#include "UI/Material/MaterialValues.h"
#include "UI/Shell/Blankscreen.h"

class CStringItem;
class NListOfMaterials;
class NListOfTools;
class NMaterial;
class NSetup;
class NTool;
class QLabel;
class QPushButton;
class QScrollBar;
struct TScreenContext;

// The screen's parts, each reached through its accessor: the material list (`List()`), the
// material's values on the pages (`Values()`) and the holder positions (`Positions()`). They
// share the selection (the items, the key focus, the material and tool on display), which the
// form owns; what spans the parts (a commit, a tool change, a touch, a key, leaving) the form
// does.
class TMaterialForm : public TBlankForm {
public:
    static constexpr const char* kSection = "Material Screen";
    static constexpr const char* kErrorSource = "UI\\MaterialScreen.cpp";
    static constexpr int kRows = TMaterialList::kRows;
    static constexpr int kPositions = TMaterialPositions::kPositions;
    static constexpr int kCyclePages = TMaterialValues::kCyclePages;
    // The pages by index: General, then the nine cycle pages.
    enum TPage {
        kGeneral,
        kRoughing,
        kCarving,
        kFinishing,
        kGrooving,
        kShelving,
        kDrilling,
        kDryPolishing,
        kWetPolishing,
        kSafetyBevelling
    };

    explicit TMaterialForm(TScreenContext& context, QWidget* owner = nullptr);
    ~TMaterialForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code) override;

    // ---- The parts ------------------------------------------------------------------------
    TMaterialList& List() const { return *mList; }
    TMaterialValues& Values() const { return *mValues; }
    TMaterialPositions& Positions() const { return *mPositions; }

    // ---- What spans the parts -------------------------------------------------------------
    // A touch on name row 0-9.
    void RowTouched(int row) { mList->RowTouched(row); }
    // A touch on a page's value control.
    void PageControlTouched(QWidget* control);
    // A click on holder position 1-7.
    void SelectPosition(int position);
    // Stores the pages into the material and tool on display, then shows the selection anew.
    void CommitPages();
    void ShowCurrentMaterial();
    // Restore (the focused value, or the whole page when it has no parameter) and Restore All.
    void RestoreClick(bool all);
    // Validates and stores; false: stay.
    bool CanLeave(bool resetScroll);
    void ShowFeedRate();

    // ---- For the screen's tests -----------------------------------------------------------
    NListOfMaterials* Materials() const;
    NMaterial* CurrentMaterial() const { return mSelection.material; }
    NTool* CurrentTool() const { return mSelection.tool; }
    CTextItem* FocusedItem() const { return mSelection.focused; }
    const TItemList& GetItems() const { return mSelection.items; }
    QScrollBar* ScrollBar() const { return mList->ScrollBar(); }
    QPushButton* Button(const char* name) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    CTextItem* HighlightedItem() const override { return mSelection.focused; }

private:
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    void BuildFrame();
    void BuildButtons();
    // The translated captions fitted to their controls.
    void FitCaptions();
    // The screen's texts in the operator's language.
    void TranslateTexts();
    void ToolSelectionChange();

    TScreenContext& mContext;
    TMaterialSelection mSelection;
    std::unique_ptr<TMaterialPositions> mPositions;
    std::unique_ptr<TMaterialValues> mValues;
    std::unique_ptr<TMaterialList> mList;
    bool mShowing = false;

    QLabel* mFeedRateLabel = nullptr;
    CStringItem* mRangeTitle = nullptr;
    CStringItem* mRangeMessage = nullptr;
    CStringItem* mFeedRateFormat = nullptr;
};

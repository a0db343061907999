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
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "UI/Items/Textitemunit.h"
#include "UI/Shell/Blankscreen.h"

class CMsgBox;
class CNameEditItem;
class CStringItem;
class NListOfMaterials;
class NListOfTools;
class NMaterial;
class NSetup;
class NStringParam;
class NTool;
class QAbstractButton;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabBar;
class QTabWidget;
class TAddMaterialForm;
class TKeyboardfFrame;
class TMaterialCycleFrame;
class TMaterialGeneralFrame;
class TToolPicture;
struct TScreenContext;

class TMaterialForm : public TBlankForm {
public:
    static constexpr const char* kSection = "Material Screen";
    static constexpr const char* kErrorSource = "UI\\MaterialScreen.cpp";
    static constexpr int kRows = 10;
    static constexpr int kPositions = 7;
    static constexpr int kCyclePages = 9;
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
    // Runs the add dialog and answers the chosen template's number (0: none, nothing added).
    using TAddDialog = std::function<int32_t(TAddMaterialForm& dialog)>;

    explicit TMaterialForm(TScreenContext& context, QWidget* owner = nullptr);
    ~TMaterialForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code) override;

    // --- the list ------------------------------------------------------------------------
    // A touch on name row 0-9.
    void RowTouched(int row);
    // The scroll bar moved to `position` (1 is the top).
    void ScrollTo(int position);
    void AddMaterialClick();
    // Removes the focused row's material; the one now at its number (or the new last one, or with
    // more than ten left the last) becomes current, and the key focus goes to its row.
    void RemoveMaterialClick();
    // True when a repeated LMATID was found (and shown, with the focus put on it).
    bool CheckDuplicateLmatids();
    void SetAddDialog(TAddDialog dialog) { mAddDialog = std::move(dialog); }

    // --- the pages and tools -------------------------------------------------------------
    // A touch on a page's value control.
    void PageControlTouched(QWidget* control);
    // A click on holder position 1-7.
    void SelectPosition(int position);
    // Stores the pages into the material and tool on display, then shows the selection anew.
    void CommitPages();
    void ShowCurrentMaterial();
    void ShowTabsForTool();
    // The seven holder panels: each position's tool picture and its type and style texts as the
    // tool screen names them.
    void ShowToolPositions();
    // Restore (the focused value, or the whole page when it has no parameter) and Restore All.
    void RestoreClick(bool all);
    // The operator chose a defaults set.
    void DefaultsChanged(int index);
    // The parameter the focused control edits; empty with no focus or for a control of none.
    std::string ParameterKeyOf() const;
    // Validates and stores; false: stay.
    bool CanLeave(bool resetScroll);
    void ShowFeedRate();

    // --- for the screen's tests ----------------------------------------------------------
    NListOfMaterials* Materials() const;
    NMaterial* CurrentMaterial() const { return mCurrentMaterial; }
    NTool* CurrentTool() const { return mCurrentTool; }
    CTextItem* FocusedItem() const { return mFocusedItem; }
    QLineEdit* NameEdit(int row) const { return mNameEdits[row]; }
    QScrollBar* ScrollBar() const { return mScrollBar; }
    QTabWidget* Pages() const { return mPages; }
    TMaterialGeneralFrame* General() const { return mGeneral; }
    // The cycle page at page index 1-9.
    TMaterialCycleFrame* CyclePage(int page) const { return mCyclePages[page - 1]; }
    QComboBox* Defaults() const { return mDefaults; }
    QPushButton* Button(const char* name) const;
    TKeyboardfFrame* Keyboard() const { return mKeyboard; }
    // Holder position 1-7's label and picture.
    QLabel* ToolLabel(int position) const { return mToolLabels[position - 1]; }
    TToolPicture* ToolImage(int position) const { return mImages[position - 1]; }
    int SelectedPosition() const;
    bool IsEditingName() const { return mEditingName; }
    const std::map<std::string, std::string>& ParameterKeys() const { return mParameterKeys; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    CTextItem* HighlightedItem() const override { return mFocusedItem; }

private:
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    void BuildFrame();
    void BuildList();
    void BuildPages();
    void BuildTools();
    void BuildButtons();
    // The translated captions fitted to their controls.
    void FitCaptions();
    void BuildParameterKeys();

    void StoreCyclePages();
    void BindNameRow(int row, int32_t materialId);
    void SelectRowMaterial();
    void HighlightCurrentRow();
    void NameEditCallback(uint16_t key);
    void ResetNameToType();
    int NameRowOf(const CTextItem* item) const;
    bool IsLmatidItem(const CTextItem* item) const;
    void FocusItem(CTextItem* item);
    void ToolSelectionChange();
    void KeyboardClick(QAbstractButton* button);
    // Keeps the program's default material on the same material after material `removedId`
    // went.
    void FollowDefaultMaterial(int32_t removedId);

    TScreenContext& mContext;
    TItemList mItems;
    CTextItem* mFocusedItem = nullptr;
    int mFocusedIndex = -1;
    NMaterial* mCurrentMaterial = nullptr;
    NTool* mCurrentTool = nullptr;

    std::array<QLineEdit*, kRows> mNameEdits{};
    std::array<CNameEditItem*, kRows> mNameItems{};
    std::array<NStringParam*, kRows> mNameSlots{};
    QGroupBox* mNameBox = nullptr;
    QScrollBar* mScrollBar = nullptr;
    int mSelectedRow = 0;
    bool mEditingName = false;
    bool mCapsLock = false;
    bool mSuppressScroll = false;
    bool mShowing = false;

    QTabWidget* mPages = nullptr;
    TMaterialGeneralFrame* mGeneral = nullptr;
    std::array<TMaterialCycleFrame*, kCyclePages> mCyclePages{};
    QTabBar* mToolSelection = nullptr;
    std::array<QFrame*, kPositions> mPanels{};
    std::array<QLabel*, kPositions> mToolLabels{};
    std::array<TToolPicture*, kPositions> mImages{};
    QPushButton* mAddButton = nullptr;
    QPushButton* mRemoveButton = nullptr;
    QPushButton* mRestoreButton = nullptr;
    QPushButton* mRestoreAllButton = nullptr;
    QComboBox* mDefaults = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    TKeyboardfFrame* mKeyboard = nullptr;

    CStringItem* mRangeTitle = nullptr;
    CStringItem* mRangeMessage = nullptr;
    CStringItem* mFeedRateFormat = nullptr;
    CMsgBox* mEditingNameBox = nullptr;
    CMsgBox* mDuplicateLmatidBox = nullptr;
    CMsgBox* mRestoreBox = nullptr;
    std::map<std::string, std::string> mParameterKeys;
    TAddDialog mAddDialog;
};

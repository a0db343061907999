#pragma once
// The material screen's list: ten name rows over the catalogue, renaming through the on-screen
// keyboard, adding from a template, removing, and the rule that no two materials share a
// non-zero LMATID code.
#include <array>
#include <cstdint>
#include <functional>

#include <QPoint>

class CHintLine;
class CHelpBox;
class CMsgBox;
class CNameEditItem;
class CTextItem;
class NListOfMaterials;
class NSetup;
class NStringParam;
class QAbstractButton;
class QGroupBox;
class QLineEdit;
class QObject;
class QPushButton;
class QScrollBar;
class QWidget;
class TAddMaterialForm;
class TKeyboardfFrame;
class TKeypadFrame;
class TMaterialPositions;
class TMaterialValues;
class TStatusBar;
struct TMaterialSelection;
struct TScreenContext;

// What the list asks of the screen as a whole.
struct TMaterialListSteps {
    // Stores the pages into the material and tool on display, then shows the selection anew.
    std::function<void()> commitPages;
    // Shows the material on display on the rows and the pages.
    std::function<void()> showMaterial;
    // A key through the screen's key routine.
    std::function<void(uint16_t code)> handleKey;
    // The screen's keypad (none: not made yet).
    std::function<TKeypadFrame*()> keypad;
    // Takes the key focus off the controls (to the status bar).
    std::function<void()> dropFocus;
};

class TMaterialList {
public:
    static constexpr int kRows = 10;
    // Runs the add dialog and answers the chosen template's number (0: none, nothing added).
    using TAddDialog = std::function<int32_t(TAddMaterialForm& dialog)>;

    // Over the screen's shared selection, its values and holder positions (kept, not owned).
    TMaterialList(TScreenContext& context, TMaterialSelection& selection, TMaterialValues& values,
                  TMaterialPositions& positions, TMaterialListSteps steps);
    TMaterialList(const TMaterialList&) = delete;
    TMaterialList& operator=(const TMaterialList&) = delete;

    // The list's box on `owner` with its hint on `hintBar`, then its rows and scroll bar; touches
    // on the rows go to `filter`.
    void BuildBox(QWidget* owner, TStatusBar* hintBar);
    void BuildRows(QObject* filter);
    // Add Material and Remove Material.
    void BuildButtons(QWidget* owner);
    // The rename's and the LMATID check's messages.
    void BuildMessages();
    // The on-screen keyboard of a rename, on `owner` at `where`.
    void BuildKeyboard(QWidget* owner, QPoint where);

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

    // The rows bound to the materials from the scroll position on; those past the last material
    // disabled.
    void ShowRows();
    // The focused row's material (with a row focused) becomes the one on display.
    void SelectRowMaterial();
    // Marks the row of the material on display, making a focused row's material current first.
    void HighlightCurrentRow();
    // The row of the material on display lit (when it shows).
    void LightMaterialRow();
    // The key focus to the row of the material on display (when it shows).
    void FocusMaterialRow();
    // Moves the key focus to `item`, validating the one that had it.
    void FocusItem(CTextItem* item);
    // A Back during a rename puts the type's name back.
    void ResetNameToType();
    // A rename under way keeps the screen: its message shows. True when none is.
    bool MayLeave();
    // Back to the list's top, without scrolling the pages.
    void ResetScroll();
    // Add Material and Remove Material shown again.
    void ShowButtons();
    // The name row `watched` is; -1: none.
    int RowOf(const QObject* watched) const;

    QLineEdit* NameEdit(int row) const { return mNameEdits[row]; }
    QScrollBar* ScrollBar() const { return mScrollBar; }
    TKeyboardfFrame* Keyboard() const { return mKeyboard; }
    bool IsEditingName() const;

private:
    NSetup& Settings() const;
    NListOfMaterials* Materials() const;
    void BindNameRow(int row, int32_t materialId);
    void BindRows();
    int NameRowOf(const CTextItem* item) const;
    void NameEditCallback(uint16_t key);
    void KeyboardClick(QAbstractButton* button);
    void EnableKeypad(bool enabled);
    // Keeps the program's default material on the same material after material `removedId`
    // went.
    void FollowDefaultMaterial(int32_t removedId);

    TScreenContext& mContext;
    TMaterialSelection& mSelection;
    TMaterialValues& mValues;
    TMaterialPositions& mPositions;
    TMaterialListSteps mSteps;
    QWidget* mOwner = nullptr;
    CHintLine* mHint = nullptr;
    CHelpBox* mHelp = nullptr;
    std::array<QLineEdit*, kRows> mNameEdits{};
    std::array<CNameEditItem*, kRows> mNameItems{};
    std::array<NStringParam*, kRows> mNameSlots{};
    QGroupBox* mNameBox = nullptr;
    QScrollBar* mScrollBar = nullptr;
    QPushButton* mAddButton = nullptr;
    QPushButton* mRemoveButton = nullptr;
    TKeyboardfFrame* mKeyboard = nullptr;
    CMsgBox* mEditingNameBox = nullptr;
    CMsgBox* mDuplicateLmatidBox = nullptr;
    int mSelectedRow = 0;
    bool mCapsLock = false;
    bool mSuppressScroll = false;
    TAddDialog mAddDialog;
};

/*
 * Maps a window of ten name rows onto a catalogue numbered from 1: row r stands for material
 * scroll value + r. Focus, the current material and the rename flag live in the shared selection,
 * so the screen's other parts see each change made here, and page work goes back to the screen
 * through mSteps. Nearly every action keeps one order: store the edits, change the current
 * material or the scroll position, then show again. Breaking that order would write one material's
 * values into another. BuildBox has to run before BuildRows, which uses its box, hint and help.
 */
#include "UI/Material/MaterialList.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <set>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Material/MaterialDialogs.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "UI/Material/MaterialPositions.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Material/MaterialSelection.h"
#include "UI/Material/MaterialValues.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

// The source is made on the first call, so it does not depend on the order in which static objects
// are initialised.
const NLogSource& ListLog() {
    static const NLogSource source("MaterialScreen");
    return source;
}

// The name a material of a type takes when its rename starts: by "Lmattype", plain and AR.
const char* DefaultName(int32_t type, int32_t cpid) {
    // A cpid of 1 picks the AR name where the type has one: type 2 gives "AR Poly" with cpid 1 and
    // "Poly" otherwise. Types 4 and 6 ignore cpid. A type without a case gives null, and
    // ResetNameToType then leaves the name as it is.
    switch (type) {
        case 1:
            return cpid == 1 ? "AR CR-39" : "CR-39";
        case 2:
            return cpid == 1 ? "AR Poly" : "Poly";
        case 4:
            return "Pattern";
        case 5:
            return cpid == 1 ? "AR Hi-Idx" : "Hi-Idx";
        case 6:
            return "Trivex";
        default:
            return nullptr;
    }
}

constexpr uint16_t kDuplicateName = 3047;

// Only the name row being edited keeps the editing colour: a row the focus left by a way that
// did not end its edit (a removal, an add, a rebinding) loses it here.
template <typename TEdits, typename TItems>
void ClearRowsNotFocused(const TEdits& edits, const TItems& items, const CTextItem* focused) {
    // With no focused item, or one that is not a name row, all the rows lose the colour.
    for (size_t row = 0; row < edits.size(); ++row) {
        if (items[row] != focused) {
            NControls::SetEditing(edits[row], false);
        }
    }
}

}  // namespace

TMaterialList::TMaterialList(TScreenContext& context, TMaterialSelection& selection,
                             TMaterialValues& values, TMaterialPositions& positions,
                             TMaterialListSteps steps)
    : mContext(context),
      mSelection(selection),
      mValues(values),
      mPositions(positions),
      mSteps(std::move(steps)) {
    // The default runs the form modally and turns anything but acceptance into 0, which
    // AddMaterialClick takes as "add nothing". SetAddDialog can replace it, for instance to answer
    // without a window.
    mAddDialog = [](TAddMaterialForm& dialog) -> int32_t {
        return dialog.exec() == QDialog::Accepted ? dialog.ChosenTemplate() : 0;
    };
}

NSetup& TMaterialList::Settings() const {
    return *mContext.settings;
}

// Looked up anew on each call, so no pointer to the catalogue is kept here. The answer is null
// while the settings have no tool catalogue.
NListOfMaterials* TMaterialList::Materials() const {
    NListOfTools* tools = Settings().GetToolCatalogue();
    return tools != nullptr ? tools->GetMaterials() : nullptr;
}

bool TMaterialList::IsEditingName() const {
    return mSelection.editingName;
}

void TMaterialList::BuildBox(QWidget* owner, TStatusBar* hintBar) {
    mOwner = owner;
    mHint = mSelection.Add<CHintLine>("HNT_MATERIAL_NAME", hintBar);
    mHint->SetText("Press CLEAR to edit material name.");
    mHelp = mSelection.Add<CHelpBox>("HLP_MATERIAL_NAME");
    mHelp->SetTexts("Material Name",
                    "Press CLEAR to edit the name in this field.\nA popup box will display, "
                    "allowing the name to be modified.");
    mNameBox = new QGroupBox("Material List", owner);
    mNameBox->setObjectName("NameLabel");
    mNameBox->setGeometry(96, 6, 150, 434);
    mSelection.Add<CGroupBoxItem>("GBX_NAME", mNameBox, QStringLiteral("Material List"));
}

void TMaterialList::BuildRows(QObject* filter) {
    for (int row = 0; row < kRows; ++row) {
        auto* edit = new QLineEdit(mNameBox);
        edit->setObjectName(QString("Material%1Name").arg(row + 1));
        // Rows are 40 pixels apart and 30 high: row 0 starts at 26 and row 9 at 386, ending at
        // 416, level with the end of the scroll bar (26 + 390).
        edit->setGeometry(8, 26 + row * 40, 110, 30);
        edit->installEventFilter(filter);
        mNameEdits[row] = edit;
        // The item gets the address of the row's slot, not of a material's name. BindNameRow can
        // therefore point the row at another material by changing the slot and reloading, while
        // the item itself stays.
        mNameItems[row] = mSelection.Add<CNameEditItem>(
            "EDT_MATERIAL_NAME", edit, &mNameSlots[row], 10, mHint, mHelp,
            [this](QWidget*, uint16_t key) { NameEditCallback(key); });
    }
    mScrollBar = new QScrollBar(Qt::Vertical, mNameBox);
    mScrollBar->setObjectName("MaterialScrollBar");
    mScrollBar->setGeometry(124, 26, 20, 390);
    // The bar's value is the number of the material in the top row, hence a minimum of 1. The
    // signal is connected after the value is set, so building the list does not run ScrollTo.
    mScrollBar->setMinimum(1);
    mScrollBar->setValue(1);
    mScrollBar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(mScrollBar, &QScrollBar::valueChanged, mScrollBar,
                     [this](int position) { ScrollTo(position); });
}

void TMaterialList::BuildButtons(QWidget* owner) {
    auto button = [this, owner](const char* name, const char* caption, const char* key,
                                QRect where) {
        return AddMaterialButton(mSelection, owner, name, caption, key, where);
    };
    mAddButton =
        button("AddMaterialButton", "Add Material", "BTN_ADD_MATERIAL", QRect(96, 446, 150, 40));
    mRemoveButton = button("RemoveMaterialButton", "Remove Material", "BTN_REMOVE_MATERIAL",
                           QRect(96, 492, 150, 40));
    QObject::connect(mAddButton, &QPushButton::clicked, mAddButton, [this] { AddMaterialClick(); });
    QObject::connect(mRemoveButton, &QPushButton::clicked, mRemoveButton,
                     [this] { RemoveMaterialClick(); });
}

void TMaterialList::BuildMessages() {
    mEditingNameBox = mSelection.Add<CMsgBox>("MSG_EDITING_NAME");
    mEditingNameBox->SetTexts("Editing Mode",
                              "Please complete or cancel name editing\nbefore viewing a "
                              "different screen.");
    mDuplicateLmatidBox = mSelection.Add<CMsgBox>("MSG_DUPLICATE_LMATID");
    mDuplicateLmatidBox->SetTexts(
        "Duplicate LMATIDs",
        "Duplicate LMATIDs have been detected.\nPress OK to return and edit values.", 32);
}

void TMaterialList::BuildKeyboard(QWidget* owner, QPoint where) {
    mKeyboard = new TKeyboardfFrame(owner);
    mKeyboard->move(where);
    mKeyboard->hide();
    // All the keys share one handler, which tells them apart by the button it is given.
    for (QPushButton* key : mKeyboard->GetButtons()) {
        QObject::connect(key, &QPushButton::clicked, key, [this, key] { KeyboardClick(key); });
    }
}

void TMaterialList::EnableKeypad(bool enabled) {
    if (TKeypadFrame* keypad = mSteps.keypad()) {
        keypad->EnableKeys(enabled);
    }
}

void TMaterialList::BindRows() {
    for (int r = 0; r < kRows; ++r) {
        // With the bar at 4, rows 0 to 9 take materials 4 to 13.
        BindNameRow(r, mScrollBar->value() + r);
    }
}

void TMaterialList::ShowRows() {
    BindRows();
    const int count = static_cast<int>(Materials()->GetMaterialCount());
    // With seven materials rows 7, 8 and 9 are disabled; with ten or more the loop does nothing.
    // Rows are not enabled again here: AddMaterialClick does that.
    for (int row = count; row < kRows; ++row) {
        mNameEdits[row]->setEnabled(false);
    }
}

void TMaterialList::LightMaterialRow() {
    if (mSelection.material == nullptr) {
        return;
    }
    // Material 12 with the bar at 5 is in row 7. A result outside 0 to 9 means the material is
    // scrolled out of view, and the rows keep the colours they have.
    const int row = mSelection.material->mID.GetValue() - mScrollBar->value();
    if (row >= 0 && row < kRows) {
        for (int r = 0; r < kRows; ++r) {
            mNameEdits[r]->setStyleSheet(r == row ? "background-color: lime;" : QString());
        }
    }
}

void TMaterialList::FocusMaterialRow() {
    if (mSelection.material == nullptr) {
        return;
    }
    const int row = mSelection.material->mID.GetValue() - mScrollBar->value();
    if (row >= 0 && row < kRows) {
        FocusItem(mNameItems[row]);
    }
}

bool TMaterialList::MayLeave() {
    if (!mSelection.editingName) {
        return true;
    }
    mSteps.dropFocus();
    mEditingNameBox->Show(0);
    return false;
}

void TMaterialList::ResetScroll() {
    // Without the blocker the change would run ScrollTo, which validates, stores and may select
    // another material.
    const QSignalBlocker blocker(mScrollBar);
    mScrollBar->setValue(1);
}

void TMaterialList::ShowButtons() {
    mAddButton->show();
    mRemoveButton->show();
}

int TMaterialList::RowOf(const QObject* watched) const {
    for (int row = 0; row < kRows; ++row) {
        if (watched == mNameEdits[row]) {
            return row;
        }
    }
    return -1;
}

void TMaterialList::BindNameRow(int row, int32_t materialId) {
    NMaterial* material = Materials() != nullptr ? Materials()->FindMaterial(materialId) : nullptr;
    // The slot points into the material object itself, so rows must be bound again after a removal
    // or a scroll. A number without a material leaves the slot null.
    mNameSlots[row] = material != nullptr ? &material->mName : nullptr;
    mNameItems[row]->LoadValue();
}

int TMaterialList::NameRowOf(const CTextItem* item) const {
    for (int row = 0; row < kRows; ++row) {
        // A null item must give -1, as must an edit on one of the pages: callers use that answer
        // to learn that the focus is not on a name row.
        if (item != nullptr && item == mNameItems[row]) {
            return row;
        }
    }
    return -1;
}

void TMaterialList::FocusItem(CTextItem* item) {
    // The result of Validate is not looked at here, so the focus moves either way. RowTouched
    // tests it beforehand, where a refused value has to stop the move.
    if (mSelection.focused != nullptr && mSelection.focused != item) {
        mSelection.focused->Validate();
    }
    CLanguage::SelectItemOfControl(item->GetControl(), mSelection.items, mSelection.focusedIndex,
                                   mSelection.focused);
    if (mSelection.focused != nullptr) {
        mSelection.focused->BeginEdit();
    }
    ClearRowsNotFocused(mNameEdits, mNameItems, mSelection.focused);
}

void TMaterialList::ScrollTo(int position) {
    if (mSuppressScroll || Materials() == nullptr) {
        return;
    }
    // The highest top row that still fills the window: 14 materials give 5, showing 5 to 14, and
    // ten or fewer give 1.
    const int last = std::max(1, static_cast<int>(Materials()->GetMaterialCount()) - 9);
    if (position > last) {
        // Setting the value emits the signal again, and that nested call does the scrolling with
        // the corrected position. Returning here keeps the work from being done twice.
        mScrollBar->setValue(last);
        return;
    }
    if (mSelection.focused == nullptr) {
        return;
    }
    // The edits are stored while the rows still belong to the materials scrolled away from.
    // Showing first would rebind the rows, and the typed text could be lost or land in another
    // material.
    mSelection.focused->Validate();
    CLanguage::StoreItems(mSelection.items);
    mSteps.showMaterial();
    CLanguage::LoadItems(mSelection.items);
    mSelection.focused->BeginEdit();
    mValues.ShowTabsForTool();
    // The focus stays on its row while the materials move under it, so the current material
    // changes: with row 2 focused, scrolling from 1 to 4 goes from material 3 to material 6. With
    // the focus on a page's edit the material stays.
    SelectRowMaterial();
    mSteps.commitPages();
}

void TMaterialList::RowTouched(int row) {
    // The duplicate check comes first because it also stores the pages. When it finds a repeat it
    // has already moved the focus to that code, so the touch is dropped, as it is during a rename.
    if (CheckDuplicateLmatids() || mSelection.editingName) {
        return;
    }
    // A refused value keeps the focus where it is, and the material does not change.
    if (mSelection.focused != nullptr && mSelection.focused != mNameItems[row] &&
        !mSelection.focused->Validate()) {
        return;
    }
    FocusItem(mNameItems[row]);
    SelectRowMaterial();
    if (mSelection.material != nullptr) {
        HighlightCurrentRow();
    }
    mSteps.dropFocus();
}

void TMaterialList::SelectRowMaterial() {
    const int row = NameRowOf(mSelection.focused);
    if (row < 0 || mSelection.material == nullptr) {
        return;
    }
    // Must come before the current material changes, since the pages still hold the old material's
    // values and are stored into whichever one is current.
    mSteps.commitPages();
    mSelection.material = Materials()->FindMaterial(mScrollBar->value() + row);
    // Judged by the row's own material, before the fallback below: on an empty row the button is
    // disabled even though the last material is then displayed.
    mRemoveButton->setEnabled(mSelection.material != nullptr &&
                              mSelection.material->mCanDelete.GetValue());
    if (mSelection.material == nullptr) {
        // A row without a material: the last one stays on display.
        mSelection.material =
            Materials()->FindMaterial(static_cast<int32_t>(Materials()->GetMaterialCount()));
    }
    mSteps.showMaterial();
}

void TMaterialList::HighlightCurrentRow() {
    const int row = NameRowOf(mSelection.focused);
    if (row >= 0 && Materials() != nullptr) {
        if (NMaterial* material = Materials()->FindMaterial(mScrollBar->value() + row)) {
            mSelection.material = material;
            // The current material has already changed here, so its values are shown before the
            // commit. The other way round, the previous material's page values would be stored
            // into this one.
            mSteps.showMaterial();
            mSteps.commitPages();
            mSelectedRow = row + 1;
        }
    }
    // mSelectedRow counts from 1, with 0 for no row yet. It outlives the focus: the marked row is
    // yellow while a name row has the focus, and lime once the focus is elsewhere.
    if (mSelectedRow >= 1 && mSelectedRow <= kRows) {
        const char* colour = row >= 0 ? "background-color: yellow;" : "background-color: lime;";
        for (int r = 0; r < kRows; ++r) {
            mNameEdits[r]->setStyleSheet(r + 1 == mSelectedRow ? colour : "");
        }
    }
    ClearRowsNotFocused(mNameEdits, mNameItems, mSelection.focused);
    mSteps.commitPages();
}

bool TMaterialList::CheckDuplicateLmatids() {
    NListOfMaterials* materials = Materials();
    if (materials == nullptr) {
        return false;
    }
    CLanguage::StoreItems(mSelection.items);
    // What the general page shows counts for the material on display.
    if (mSelection.material != nullptr) {
        mValues.General()->StoreMaterial(mSelection.material);
    }
    // One set serves all three codes of all the materials, so a code repeated within a single
    // material counts as a duplicate too.
    std::set<double> seen;
    const int32_t count = static_cast<int32_t>(materials->GetMaterialCount());
    for (int32_t id = 1; id <= count; ++id) {
        NMaterial* material = materials->FindMaterial(id);
        if (material == nullptr) {
            continue;
        }
        const double codes[] = {material->mLmatid.GetValue(), material->mARLmatid.GetValue(),
                                material->mThickLmatid.GetValue()};
        for (int field = 0; field < 3; ++field) {
            if (codes[field] == 0) {
                continue;
            }
            // The insertion fails on the second occurrence, so the later one is reported. If
            // material 2 has 71 as its regular code and material 5 has 71 as its AR code, the
            // focus goes to material 5, field 1.
            if (seen.insert(codes[field]).second) {
                continue;
            }
            mDuplicateLmatidBox->Show(32);
            {
                const QSignalBlocker blocker(mScrollBar);
                // Material 7 gives a top of 1 and material 14 a top of 5, which puts it in the
                // last row. The blocker keeps ScrollTo from selecting another material meanwhile.
                mScrollBar->setValue(id <= kRows ? 1 : id - 9);
            }
            // Read back from the bar, which clamps a value to its range, so the row matches what
            // is really displayed.
            const int row = id - mScrollBar->value();
            mSelection.material = material;
            for (int r = 0; r < kRows; ++r) {
                BindNameRow(r, mScrollBar->value() + r);
            }
            mSelectedRow = row + 1;
            for (int r = 0; r < kRows; ++r) {
                mNameEdits[r]->setStyleSheet(r == row ? "background-color: lime;" : "");
            }
            // The LMATID edits are on the general page, so that page is brought up before one of
            // them takes the focus.
            mValues.Pages()->setCurrentIndex(TMaterialForm::kGeneral);
            mSteps.showMaterial();
            FocusItem(mValues.LmatidItem(field));
            mPositions.ShowToolPositions();
            return true;
        }
    }
    return false;
}

void TMaterialList::NameEditCallback(uint16_t key) {
    // Clear starts a rename only when none is under way; during one it falls through and is
    // ignored below. mSelection.focused is still read after dropFocus, because ResetNameToType
    // finds the row through it.
    if (key == NKeyCode::Clear && !mSelection.editingName) {
        mSteps.dropFocus();
        mKeyboard->show();
        mKeyboard->raise();
        mAddButton->hide();
        mRemoveButton->hide();
        EnableKeypad(false);
        ResetNameToType();
        mSelection.editingName = true;
        // The keyboard starts in upper case.
        mCapsLock = true;
        mKeyboard->ShowLetters(true);
        return;
    }
    const int row = NameRowOf(mSelection.focused);
    // Enter and Exit end a rename in the same way: both check the name and store it.
    if ((key != NKeyCode::Enter && key != NKeyCode::Exit) || !mSelection.editingName || row < 0) {
        return;
    }
    const std::string name = mNameEdits[row]->text().toStdString();
    // The catalogue index counts from 0 while material numbers count from 1: with the bar at 4,
    // row 2 is material 6 and index 5.
    const auto index = static_cast<uint32_t>(mScrollBar->value() + row - 1);
    if (Materials()->IsNameUsed(name, index)) {
        NProgramErrors::Report(kDuplicateName, 0, TMaterialForm::kErrorSource, __LINE__);
        // The flag is dropped first so that the Clear sent next can start the rename afresh, with
        // the type's default name. With the flag still set, Clear would be ignored.
        mSelection.editingName = false;
        mSteps.handleKey(NKeyCode::Clear);
        return;
    }
    mSteps.dropFocus();
    mKeyboard->hide();
    if (mPositions.SelectedPosition() == 1) {
        mAddButton->show();
        mRemoveButton->show();
    }
    EnableKeypad(true);
    mSelection.editingName = false;
    CLanguage::StoreItems(mSelection.items);
}

void TMaterialList::ResetNameToType() {
    const int row = NameRowOf(mSelection.focused);
    NMaterial* material = row >= 0 ? Materials()->FindMaterial(mScrollBar->value() + row) : nullptr;
    if (material == nullptr) {
        return;
    }
    if (const char* name =
            DefaultName(material->mLmattype.GetValue(), material->mCpid.GetValue())) {
        mNameItems[row]->SetText(name);
    }
}

void TMaterialList::KeyboardClick(QAbstractButton* button) {
    // The caps key only switches the letters on display and sends no key to the screen.
    if (button->objectName() == "ButtonCaps") {
        mCapsLock = !mCapsLock;
        mKeyboard->ShowLetters(mCapsLock);
        return;
    }
    const int code = TKeyboardfFrame::CodeOf(button, mCapsLock);
    // CodeOf gets the caps state, so one button can yield either case. A button without a positive
    // code sends nothing.
    if (code > 0) {
        mSteps.handleKey(static_cast<uint16_t>(code));
    }
}

void TMaterialList::AddMaterialClick() {
    if (CheckDuplicateLmatids() || Materials() == nullptr) {
        return;
    }
    // ShowRows disables the rows past the last material, and the new one may fall into such a row.
    for (QLineEdit* edit : mNameEdits) {
        edit->setEnabled(true);
    }
    TAddMaterialForm dialog(Materials(), mContext.Language(), mOwner);
    const int32_t model = mAddDialog(dialog);
    if (model <= 0) {
        return;
    }
    // A failed creation is reported under the exception's own number, and neither the scroll
    // position nor the selection changes.
    try {
        Materials()->CreateMaterial(-1, model);
    } catch (const NException& error) {
        NProgramErrors::Report(error.GetNumber(), 0, TMaterialForm::kErrorSource, __LINE__);
        return;
    }
    const int count = static_cast<int>(Materials()->GetMaterialCount());
    // The maximum is raised before the value is set, as the bar would otherwise clamp the value to
    // the old range. With 15 materials both become 6 and the new one is in row 9; with 4 the top
    // stays 1 and it is in row 3.
    mScrollBar->setMaximum(std::max(1, count - 9));
    {
        const QSignalBlocker blocker(mScrollBar);
        mScrollBar->setValue(count < kRows ? 1 : count - 9);
    }
    const int row = count <= kRows ? count - 1 : kRows - 1;
    BindRows();
    if (mSelection.focused == nullptr) {
        mSelection.focused = mNameItems[row];
    }
    FocusItem(mNameItems[row]);
    mSelection.material = Materials()->FindMaterial(count);
    mSteps.showMaterial();
    // The new material's row is the marked one.
    HighlightCurrentRow();
    // Goes through the key routine like an operator's Clear, so the new material starts out being
    // renamed.
    mSteps.handleKey(NKeyCode::Clear);
}

void TMaterialList::RemoveMaterialClick() {
    if (CheckDuplicateLmatids() || mSelection.material == nullptr) {
        return;
    }
    const int row = NameRowOf(mSelection.focused);
    if (row < 0) {
        return;
    }
    // Changing the bar's range or value below would run ScrollTo in the middle of the removal,
    // with rows still bound to the old catalogue. Any return after this line has to reset the
    // flag.
    mSuppressScroll = true;
    mSelection.focused->Validate();
    CLanguage::StoreItems(mSelection.items);
    mValues.General()->StoreMaterial(mSelection.material);
    const int32_t removed = mScrollBar->value() + row;
    NMaterial* material = Materials()->FindMaterial(removed);
    if (material == nullptr || !material->mCanDelete.GetValue()) {
        mSuppressScroll = false;
        return;
    }
    // Cleared before the removal so that the selection does not point at a material that is gone.
    mSelection.material = nullptr;
    Materials()->RemoveMaterial(removed);
    FollowDefaultMaterial(removed);
    const int count = static_cast<int>(Materials()->GetMaterialCount());
    mScrollBar->setMaximum(std::max(1, count - 9));
    mScrollBar->setValue(count <= kRows ? 1 : count - 9);
    BindRows();
    // No control keeps the key focus, so the up, up, down the screen sends itself move it onto
    // no row: no material becomes current by them and nothing is committed into one.
    mSteps.dropFocus();
    // The old focus ends here, and its index goes back to -1 with it, so the keys sent next start
    // from no item.
    mSelection.focused->Validate();
    mSelection.focused = nullptr;
    mSelection.focusedIndex = -1;
    mSteps.handleKey(NKeyCode::FieldUp);
    mSteps.handleKey(NKeyCode::FieldUp);
    mSteps.handleKey(NKeyCode::FieldDown);
    // Up to ten materials left: the one that now holds the removed number, or the new last one;
    // with more the list shows its end, and the last material.
    mSelection.material =
        Materials()->FindMaterial(count <= kRows ? std::min(removed, count) : count);
    // Removing material 3 of 8 leaves seven and picks the new number 3; removing number 8 picks 7.
    // With 14 left, number 14 is picked.
    if (mSelection.material != nullptr) {
        // Its own values on the pages before anything commits them; the key focus goes to its
        // row, so a rename there renames the material on display.
        mSteps.showMaterial();
        FocusMaterialRow();
    }
    HighlightCurrentRow();
    mSteps.showMaterial();
    CLanguage::LoadItems(mSelection.items);
    mValues.ShowTabsForTool();
    // Scrolling is let through again only now that the rows, the focus and the current material
    // agree.
    mSuppressScroll = false;
    mSteps.showMaterial();
    // The material that took over may be one that cannot be deleted, so the button is set again
    // for it.
    mRemoveButton->setEnabled(mSelection.material != nullptr &&
                              mSelection.material->mCanDelete.GetValue());
}

void TMaterialList::FollowDefaultMaterial(int32_t removedId) {
    int32_t& index = Settings().DefaultMaterial;
    // The setting is a zero-based index, the removed number counts from 1. With the default at
    // index 4 (material 5), removing material 3 makes it 3, still the same material; removing
    // material 7 changes nothing; removing material 5 itself resets it to 0.
    const int32_t removedIndex = removedId - 1;
    if (index > removedIndex) {
        --index;
    } else if (index == removedIndex) {
        index = 0;
        NLog::Write(ListLog(), NLogCategory::Ui, 1,
                    "The default material was removed; the first material is the default now.");
    }
}

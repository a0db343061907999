// The material screen's list: ten name rows over the catalogue, renaming through the on-screen
// keyboard, adding from a template, removing, and the rule that no two materials share a
// non-zero LMATID code.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <set>

#include "Misc/ProgramErrors.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Material/MaterialDialogs.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NMaterial.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource& ListLog() {
    static const NLogSource source("MaterialScreen");
    return source;
}

// The name a material of a type takes when its rename starts: by "Lmattype", plain and AR.
const char* DefaultName(int32_t type, int32_t cpid) {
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
    for (size_t row = 0; row < edits.size(); ++row) {
        if (items[row] != focused) {
            NControls::SetEditing(edits[row], false);
        }
    }
}

}  // namespace

void TMaterialForm::BindNameRow(int row, int32_t materialId) {
    NMaterial* material = Materials() != nullptr ? Materials()->FindMaterial(materialId) : nullptr;
    mNameSlots[row] = material != nullptr ? &material->mName : nullptr;
    mNameItems[row]->LoadValue();
}

int TMaterialForm::NameRowOf(const CTextItem* item) const {
    for (int row = 0; row < kRows; ++row) {
        if (item != nullptr && item == mNameItems[row]) {
            return row;
        }
    }
    return -1;
}

bool TMaterialForm::IsLmatidItem(const CTextItem* item) const {
    for (int c = 0; c < TMaterialGeneralFrame::kColumns; ++c) {
        if (item != nullptr && item == mGeneral->LmatidItem(c)) {
            return true;
        }
    }
    return false;
}

void TMaterialForm::FocusItem(CTextItem* item) {
    if (mFocusedItem != nullptr && mFocusedItem != item) {
        mFocusedItem->Validate();
    }
    CLanguage::SelectItemOfControl(item->GetControl(), mItems, mFocusedIndex, mFocusedItem);
    if (mFocusedItem != nullptr) {
        mFocusedItem->BeginEdit();
    }
    ClearRowsNotFocused(mNameEdits, mNameItems, mFocusedItem);
}

void TMaterialForm::ScrollTo(int position) {
    if (mSuppressScroll || Materials() == nullptr) {
        return;
    }
    const int last = std::max(1, static_cast<int>(Materials()->GetMaterialCount()) - 9);
    if (position > last) {
        mScrollBar->setValue(last);
        return;
    }
    if (mFocusedItem == nullptr) {
        return;
    }
    mFocusedItem->Validate();
    CLanguage::StoreItems(mItems);
    ShowCurrentMaterial();
    CLanguage::LoadItems(mItems);
    mFocusedItem->BeginEdit();
    ShowTabsForTool();
    SelectRowMaterial();
    CommitPages();
}

void TMaterialForm::RowTouched(int row) {
    if (CheckDuplicateLmatids() || mEditingName) {
        return;
    }
    if (mFocusedItem != nullptr && mFocusedItem != mNameItems[row] && !mFocusedItem->Validate()) {
        return;
    }
    FocusItem(mNameItems[row]);
    SelectRowMaterial();
    if (mCurrentMaterial != nullptr) {
        HighlightCurrentRow();
    }
    GetStatusBar()->setFocus();
}

void TMaterialForm::SelectRowMaterial() {
    const int row = NameRowOf(mFocusedItem);
    if (row < 0 || mCurrentMaterial == nullptr) {
        return;
    }
    CommitPages();
    mCurrentMaterial = Materials()->FindMaterial(mScrollBar->value() + row);
    mRemoveButton->setEnabled(mCurrentMaterial != nullptr &&
                              mCurrentMaterial->mCanDelete.GetValue());
    if (mCurrentMaterial == nullptr) {
        // A row without a material: the last one stays on display.
        mCurrentMaterial =
            Materials()->FindMaterial(static_cast<int32_t>(Materials()->GetMaterialCount()));
    }
    ShowCurrentMaterial();
}

void TMaterialForm::HighlightCurrentRow() {
    const int row = NameRowOf(mFocusedItem);
    if (row >= 0 && Materials() != nullptr) {
        if (NMaterial* material = Materials()->FindMaterial(mScrollBar->value() + row)) {
            mCurrentMaterial = material;
            ShowCurrentMaterial();
            CommitPages();
            mSelectedRow = row + 1;
        }
    }
    if (mSelectedRow >= 1 && mSelectedRow <= kRows) {
        const char* colour = row >= 0 ? "background-color: yellow;" : "background-color: lime;";
        for (int r = 0; r < kRows; ++r) {
            mNameEdits[r]->setStyleSheet(r + 1 == mSelectedRow ? colour : "");
        }
    }
    ClearRowsNotFocused(mNameEdits, mNameItems, mFocusedItem);
    CommitPages();
}

bool TMaterialForm::CheckDuplicateLmatids() {
    NListOfMaterials* materials = Materials();
    if (materials == nullptr) {
        return false;
    }
    CLanguage::StoreItems(mItems);
    // What the general page shows counts for the material on display.
    if (mCurrentMaterial != nullptr) {
        mGeneral->StoreMaterial(mCurrentMaterial);
    }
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
            if (seen.insert(codes[field]).second) {
                continue;
            }
            mDuplicateLmatidBox->Show(32);
            {
                const QSignalBlocker blocker(mScrollBar);
                mScrollBar->setValue(id <= kRows ? 1 : id - 9);
            }
            const int row = id - mScrollBar->value();
            mCurrentMaterial = material;
            for (int r = 0; r < kRows; ++r) {
                BindNameRow(r, mScrollBar->value() + r);
            }
            mSelectedRow = row + 1;
            for (int r = 0; r < kRows; ++r) {
                mNameEdits[r]->setStyleSheet(r == row ? "background-color: lime;" : "");
            }
            mPages->setCurrentIndex(kGeneral);
            ShowCurrentMaterial();
            FocusItem(mGeneral->LmatidItem(field));
            ShowToolPositions();
            return true;
        }
    }
    return false;
}

void TMaterialForm::NameEditCallback(uint16_t key) {
    if (key == NKeyCode::Clear && !mEditingName) {
        GetStatusBar()->setFocus();
        mKeyboard->show();
        mKeyboard->raise();
        mAddButton->hide();
        mRemoveButton->hide();
        if (GetKeypad() != nullptr) {
            GetKeypad()->EnableKeys(false);
        }
        ResetNameToType();
        mEditingName = true;
        // The keyboard starts in upper case.
        mCapsLock = true;
        mKeyboard->ShowLetters(true);
        return;
    }
    const int row = NameRowOf(mFocusedItem);
    if ((key != NKeyCode::Enter && key != NKeyCode::Exit) || !mEditingName || row < 0) {
        return;
    }
    const std::string name = mNameEdits[row]->text().toStdString();
    const auto index = static_cast<uint32_t>(mScrollBar->value() + row - 1);
    if (Materials()->IsNameUsed(name, index)) {
        NProgramErrors::Report(kDuplicateName, 0, kErrorSource, __LINE__);
        mEditingName = false;
        HandleKey(NKeyCode::Clear);
        return;
    }
    GetStatusBar()->setFocus();
    mKeyboard->hide();
    if (SelectedPosition() == 1) {
        mAddButton->show();
        mRemoveButton->show();
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->EnableKeys(true);
    }
    mEditingName = false;
    CLanguage::StoreItems(mItems);
}

void TMaterialForm::ResetNameToType() {
    const int row = NameRowOf(mFocusedItem);
    NMaterial* material = row >= 0 ? Materials()->FindMaterial(mScrollBar->value() + row) : nullptr;
    if (material == nullptr) {
        return;
    }
    if (const char* name =
            DefaultName(material->mLmattype.GetValue(), material->mCpid.GetValue())) {
        mNameItems[row]->SetText(name);
    }
}

void TMaterialForm::KeyboardClick(QAbstractButton* button) {
    if (button->objectName() == "ButtonCaps") {
        mCapsLock = !mCapsLock;
        mKeyboard->ShowLetters(mCapsLock);
        return;
    }
    const int code = TKeyboardfFrame::CodeOf(button, mCapsLock);
    if (code > 0) {
        HandleKey(static_cast<uint16_t>(code));
    }
}

void TMaterialForm::AddMaterialClick() {
    if (CheckDuplicateLmatids() || Materials() == nullptr) {
        return;
    }
    for (QLineEdit* edit : mNameEdits) {
        edit->setEnabled(true);
    }
    TAddMaterialForm dialog(Materials(), mContext.Language(), this);
    const int32_t model = mAddDialog(dialog);
    if (model <= 0) {
        return;
    }
    try {
        Materials()->CreateMaterial(-1, model);
    } catch (const NException& error) {
        NProgramErrors::Report(error.GetNumber(), 0, kErrorSource, __LINE__);
        return;
    }
    const int count = static_cast<int>(Materials()->GetMaterialCount());
    mScrollBar->setMaximum(std::max(1, count - 9));
    {
        const QSignalBlocker blocker(mScrollBar);
        mScrollBar->setValue(count < kRows ? 1 : count - 9);
    }
    const int row = count <= kRows ? count - 1 : kRows - 1;
    for (int r = 0; r < kRows; ++r) {
        BindNameRow(r, mScrollBar->value() + r);
    }
    if (mFocusedItem == nullptr) {
        mFocusedItem = mNameItems[row];
    }
    FocusItem(mNameItems[row]);
    mCurrentMaterial = Materials()->FindMaterial(count);
    ShowCurrentMaterial();
    // The new material's row is the marked one.
    HighlightCurrentRow();
    HandleKey(NKeyCode::Clear);
}

void TMaterialForm::RemoveMaterialClick() {
    if (CheckDuplicateLmatids() || mCurrentMaterial == nullptr) {
        return;
    }
    const int row = NameRowOf(mFocusedItem);
    if (row < 0) {
        return;
    }
    mSuppressScroll = true;
    mFocusedItem->Validate();
    CLanguage::StoreItems(mItems);
    mGeneral->StoreMaterial(mCurrentMaterial);
    const int32_t removed = mScrollBar->value() + row;
    NMaterial* material = Materials()->FindMaterial(removed);
    if (material == nullptr || !material->mCanDelete.GetValue()) {
        mSuppressScroll = false;
        return;
    }
    mCurrentMaterial = nullptr;
    Materials()->RemoveMaterial(removed);
    FollowDefaultMaterial(removed);
    const int count = static_cast<int>(Materials()->GetMaterialCount());
    mScrollBar->setMaximum(std::max(1, count - 9));
    mScrollBar->setValue(count <= kRows ? 1 : count - 9);
    for (int r = 0; r < kRows; ++r) {
        BindNameRow(r, mScrollBar->value() + r);
    }
    // No control keeps the key focus, so the up, up, down the screen sends itself move it onto
    // no row: no material becomes current by them and nothing is committed into one.
    GetStatusBar()->setFocus();
    mFocusedItem->Validate();
    mFocusedItem = nullptr;
    mFocusedIndex = -1;
    HandleKey(NKeyCode::FieldUp);
    HandleKey(NKeyCode::FieldUp);
    HandleKey(NKeyCode::FieldDown);
    // Up to ten materials left: the one that now holds the removed number, or the new last one;
    // with more the list shows its end, and the last material.
    mCurrentMaterial = Materials()->FindMaterial(count <= kRows ? std::min(removed, count) : count);
    if (mCurrentMaterial != nullptr) {
        // Its own values on the pages before anything commits them; the key focus goes to its
        // row, so a rename there renames the material on display.
        ShowCurrentMaterial();
        const int shown = mCurrentMaterial->mID.GetValue() - mScrollBar->value();
        if (shown >= 0 && shown < kRows) {
            FocusItem(mNameItems[shown]);
        }
    }
    HighlightCurrentRow();
    ShowCurrentMaterial();
    CLanguage::LoadItems(mItems);
    ShowTabsForTool();
    mSuppressScroll = false;
    ShowCurrentMaterial();
    mRemoveButton->setEnabled(mCurrentMaterial != nullptr &&
                              mCurrentMaterial->mCanDelete.GetValue());
}

void TMaterialForm::FollowDefaultMaterial(int32_t removedId) {
    int32_t& index = Settings().DefaultMaterial;
    const int32_t removedIndex = removedId - 1;
    if (index > removedIndex) {
        --index;
    } else if (index == removedIndex) {
        index = 0;
        NLog::Write(ListLog(), NLogCategory::Ui, 1,
                    "The default material was removed; the first material is the default now.");
    }
}

#pragma once
// The General page of the material screen: the values that belong to a material as a whole
// (chuck pressures, default polish and safety bevels, polishing method, LMATID codes, thick
// trigger and feed and speed percentages), each row in a Regular, an AR and a Thick column.
//
// The page edits scratch values: showing a material copies its parameters in and remembers
// what was shown; storing writes back only the values the operator changed, so a value merely
// shown never comes back rounded to its row's decimals. Every number edit accepts only what its
// parameter accepts as valid.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "UI/Items/SettingRows.h"
#include "UI/Items/Textitemunit.h"

class CCheckEditItem;
class CDoubleEditItem;
class CListEditItem;
class CListGroup;
class NMaterial;
class TStatusBar;

namespace NMaterialPages {

// The page's settings, row by row, Regular, AR, Thick (TPlace: `column` 0 Regular, 1 AR,
// 2 Thick; `slot` the row), each bound to the material parameter its `parameter` names. A row's
// first edit carries its label; a row has no edit in a column it lacks.
std::span<const NSettingRows::TSettingRow> GeneralRows();

// Whether a page's number edit holds a value its item lets through. A store writes back only
// such a value: one the item refuses (outside its range, or no number) never reaches the
// material, which keeps what it had until a valid value is entered.
bool TakesEntry(const CDoubleEditItem& item);

}  // namespace NMaterialPages

class TMaterialGeneralFrame : public QWidget {
public:
    static constexpr int kColumns = 3;
    static constexpr int kRows = 11;

    // `status`: the screen's status bar, where the hints show.
    TMaterialGeneralFrame(QWidget* parent, TStatusBar* status);
    ~TMaterialGeneralFrame() override;

    // Appends the page's items, hints and helps first, then labels, then the 31 edits.
    void AppendItems(TItemList& list) const;
    // Shows the material's values; "Pattern" disables every AR and Thick control and the Regular
    // polishing method.
    void ShowMaterial(const NMaterial& material);
    // Writes back what the operator changed since the material was shown.
    void StoreMaterial(NMaterial* material);
    // The regular polishing method on display.
    int32_t PolishMethod() const { return mFlags[kPolishMethodRow][0]; }
    // Called after the regular polishing method changed (the screen shows its pages by it).
    void SetPolishMethodChanged(std::function<void()> changed) {
        mPolishMethodChanged = std::move(changed);
    }

    // The edit item of a row and column (null where the column has none).
    CTextItem* Item(int row, int column) const { return mEdits[row][column]; }
    CTextItem* FindItem(const std::string& key) const;
    QWidget* Control(int row, int column) const { return mControls[row][column]; }
    // The three LMATID edits.
    CTextItem* LmatidItem(int column) const { return mEdits[kLmatidRow][column]; }
    static constexpr int kPolishMethodRow = 5;
    static constexpr int kLmatidRow = 6;

private:
    void Build(TStatusBar* status);
    void PolishMethodChanged(uint16_t key);

    TItemList mHelpItems;
    TItemList mLabelItems;
    TItemList mEditItems;
    std::unique_ptr<CListGroup> mPolishMethods;
    std::array<std::array<CTextItem*, kColumns>, kRows> mEdits{};
    std::array<std::array<QWidget*, kColumns>, kRows> mControls{};
    // Scratch values: numbers by row and column, check boxes and lists likewise.
    std::array<std::array<double, kColumns>, kRows> mNumbers{};
    std::array<std::array<double*, kColumns>, kRows> mNumberRefs{};
    std::array<std::array<int32_t, kColumns>, kRows> mFlags{};
    // What was shown, to tell the operator's changes from the display's rounding.
    std::array<std::array<QString, kColumns>, kRows> mShownTexts;
    std::array<std::array<int32_t, kColumns>, kRows> mShownFlags{};
    std::function<void()> mPolishMethodChanged;
};

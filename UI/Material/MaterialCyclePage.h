#pragma once
// A cycle page of the material screen: the settings of one machining cycle of the current
// material for the tool at the selected holder position (cooling, tool speed, spiral, spiral in
// and out, two-phase options, grooving widening and segmented shelf). One design serves nine
// pages; the page's kind decides which settings record it edits and which rows it shows.
//
// Like the General page it edits scratch values and writes back only what the operator changed.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "UI/Items/SettingRows.h"
#include "UI/Items/Textitemunit.h"

class CListEditItem;
class CListGroup;
class NListOfMaterials;
class NMaterial;
class NMaterialSettings;
class NTool;
class QGroupBox;
class QLabel;
class QLineEdit;
class TStatusBar;

namespace NMaterialPages {

enum TCycleGroup {
    kGeneralGroup,
    kSpiralGroup,
    kTwoPhasesGroup,
    kWideningGroup,
    kSpiralInGroup,
    kSpiralOutGroup,
    kShelfGroup,
    kEntryGroup,
    kExitGroup,
    kDrillGroup,
    kDrillWideningGroup,
    kCycleGroups
};

// The number rows of a cycle page, each numbered by its working copy (`copy`) and placed in its
// group box (TPlace: `page` a TCycleGroup, `slot` the place in it), with the parameter it edits
// in an edging record.
std::span<const NSettingRows::TSettingRow> CycleRows();
// Only the Shelving page exchanges these rows with its record.
bool ShelvingOnly(const NSettingRows::TSettingRow& row);
// The parameter a polishing record keeps a cycle row's value in (null: it has none).
const char* PolishingParameter(const NSettingRows::TSettingRow& row);

// The rows of the Drilling page: number edits, and its three lists (in the table's order the
// widening direction, the widening pullback and the drill pullback), each with the drill-mill
// record's parameter it edits.
std::span<const NSettingRows::TSettingRow> DrillRows();
// The parameter of every key of the cycle pages (the three spiral-method lists name one).
std::vector<std::pair<std::string, std::string>> CycleParameterKeys();

}  // namespace NMaterialPages

class TMaterialCycleFrame : public QWidget {
public:
    // Page kinds.
    enum TKind {
        kRoughing,
        kCarving,
        kFinishing,
        kSafetyBevelling,
        kGrooving,
        kShelving,
        kDrilling,
        kDryPolishing,
        kWetPolishing
    };

    // `listChanged`: a spiral-method list changed (the screen refreshes its pages).
    TMaterialCycleFrame(QWidget* parent, TStatusBar* status, int kind,
                        std::function<void()> listChanged);
    ~TMaterialCycleFrame() override;

    int Kind() const { return mKind; }
    void AppendItems(TItemList& list) const;
    // The settings type this page edits for a tool type; 0 for a pair that has none.
    static int32_t SettingsTypeFor(int32_t toolType, int kind);
    void ShowSettings(const NListOfMaterials& materials, const NMaterial* material,
                      const NTool* tool);
    void StoreSettings(const NListOfMaterials& materials, const NMaterial* material,
                       const NTool* tool);
    void UpdateRows();
    CTextItem* FindItem(const std::string& key) const;
    // The value controls the operator touches.
    const std::vector<QWidget*>& Controls() const { return mControls; }
    void SetSpiralFeedMaximum(double maximum);
    void SetToolRpmMaximum(double maximum);

private:
    NMaterialSettings* FindRecord(const NListOfMaterials& materials, const NMaterial* material,
                                  const NTool* tool) const;
    bool Exchanges(const NSettingRows::TSettingRow& row, bool polishing) const;
    void ActivateSpiralList();
    int SpiralList() const;
    void SetRowShown(int index, bool shown);
    void BuildDrillRows(TStatusBar* status);
    void BuildDrillItems();
    void ShowDrillRows(NMaterialSettings& record);
    void StoreDrillRows(NMaterialSettings& record);

    int mKind;
    std::function<void()> mListChanged;
    TItemList mHelpItems;
    // The spiral-feed row's help, which the Carving page's store rewrites for its Z feed.
    CHelpBox* mSpiralFeedHelp = nullptr;
    TItemList mLabelItems;
    TItemList mEditItems;
    std::vector<std::unique_ptr<CListGroup>> mGroups;
    std::array<QGroupBox*, NMaterialPages::kCycleGroups> mGroupBoxes{};
    std::vector<QWidget*> mControls;
    // Per number row: label, edit, item, scratch value, text shown.
    std::vector<QLabel*> mLabels;
    std::vector<QLineEdit*> mEdits;
    std::vector<CTextItem*> mNumberItems;
    std::vector<double> mNumbers;
    std::vector<double*> mNumberRefs;
    std::vector<QString> mShownTexts;
    CListEditItem* mCooling = nullptr;
    std::array<CListEditItem*, 3> mSpiralLists{};  // general, Z direction, carving only
    QLabel* mFragmentsLabel = nullptr;
    QLineEdit* mFragments = nullptr;
    CTextItem* mFragmentsItem = nullptr;
    double mFragmentsValue = 0;
    double* mFragmentsRef = &mFragmentsValue;
    QString mShownFragments;
    // The Drilling page's rows, by the order of DrillRows.
    std::vector<QLabel*> mDrillLabels;
    std::vector<QLineEdit*> mDrillEdits;
    std::vector<CTextItem*> mDrillItems;
    std::vector<std::pair<CTextItem*, CTextItem*>> mDrillHelp;
    std::vector<double> mDrillNumbers;
    std::vector<double*> mDrillRefs;
    std::vector<QString> mDrillShown;
    std::array<CListGroup*, 3> mDrillGroups{};
    std::array<int32_t, 3> mDrillListValues{};
    std::array<int32_t, 3> mDrillListShown{};
    int32_t mCoolingValue = 0;
    int32_t mSpiralValue = 0;
    int32_t mShownCooling = 0;
    int32_t mShownSpiral = 0;
};

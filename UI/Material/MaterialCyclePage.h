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
#include <string>
#include <vector>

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

// One number row of a cycle page: its label, control, key, limits, the parameter it edits in an
// edging and in a polishing record (null: not exchanged with that kind of record), whether only
// the Shelving page exchanges it, and its hint and help.
struct TCycleRow {
    int number;
    TCycleGroup group;
    const char* labelKey;
    const char* label;
    const char* control;
    const char* key;
    double minimum;
    double maximum;
    uint8_t decimals;
    const char* edging;
    const char* polishing;
    bool shelvingOnly;
    const char* hintKey;
    const char* hint;
    const char* helpKey;
    const char* helpTitle;
    const char* helpText;
};
const std::vector<TCycleRow>& CycleRows();

// One row of the Drilling page: a number edit, or one of its three lists (`list` 0 widening
// direction, 1 widening pullback, 2 drill pullback; -1 for a number), and the drill-mill
// record's parameter it edits.
struct TDrillRow {
    int number;
    TCycleGroup group;
    const char* labelKey;
    const char* label;
    const char* control;
    const char* key;
    double minimum;
    double maximum;
    uint8_t decimals;
    const char* parameter;
    int list;
    const char* hintKey;
    const char* hint;
    const char* helpKey;
    const char* helpTitle;
    const char* helpText;
};
const std::vector<TDrillRow>& DrillRows();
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
    bool Exchanges(const NMaterialPages::TCycleRow& row, bool polishing) const;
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
    // The Drilling page's rows, by the order of DrillRows (null items for the lists' rows).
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

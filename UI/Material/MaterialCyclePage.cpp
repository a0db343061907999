/*
 * Builds and runs the page on which one cycle of a tool and a material is set: a frame of group
 * boxes with number rows, lists and drilling rows, of which the kind given at construction decides
 * the shown part. ShowSettings finds the record for the material and tool, loads it and remembers
 * the shown values; StoreSettings writes back where a text or choice differs from them. The number
 * rows come from a table, and their labels, edits, numbers and items share its index. UpdateRows
 * sets visibility from the kind and the choices, apart from loading and storing.
 */
#include "UI/Material/MaterialCyclePage.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/setup/NParam.h"

using NSettingRows::TSettingRow;

namespace {

// One group box: object name, translation key, title and place in the frame. A null key means that
// the title gets no label item.
struct TGroupPlace {
    const char* name;
    const char* key;
    const char* caption;
    QRect where;
};
// The right column is wider: its rows carry the longer labels and choices.
// The spiral method of carving, the only one a mill's roughing has.
constexpr int32_t kCarvingSpiral = 4;
constexpr int kWidth = 350;
constexpr int kRight = 356;
constexpr int kRightWidth = 390;

// Boxes wider than 350 get the wider edit. In a box of 350 the label runs from 6 to 208 and the
// edit from 212 to 344; in one of 390 the label ends at 222 and the edit runs from 226 to 384.
int EditWidth(const QWidget* box) {
    return box->width() > kWidth ? 158 : 132;
}
QRect LabelPlace(const QWidget* box, int top) {
    return QRect(6, top, box->width() - EditWidth(box) - 16, 27);
}
QRect EditPlace(const QWidget* box, int top) {
    return QRect(box->width() - EditWidth(box) - 6, top, EditWidth(box), 27);
}
// The place in this table is the group number by which mGroupBoxes is indexed, so the order has to
// match the group constants. Entry and Exit lie over Spiral and Spiral-In, and Drill over the
// two-phases group: UpdateRows shows either the drilling groups or the others, so the overlaps are
// not seen.
const TGroupPlace kGroupPlaces[] = {
    {"GeneralLabel", "GBX_GENERAL", "General", QRect(3, 1, kWidth, 106)},
    {"SpiralLabel", "GBX_SPIRAL", "Spiral", QRect(3, 108, kWidth, 106)},
    {"TwoPhasesSpiralLabel", "GBX_TWO_PHASES_SPIRAL", "2-Phases Spiral Options",
     QRect(3, 213, kWidth, 190)},
    {"WideningLabel", nullptr, "Widening", QRect(3, 403, kWidth, 50)},
    {"SpiralInLabel", "GBX_SPIRAL_IN", "Spiral-In", QRect(kRight, 1, kRightWidth, 134)},
    {"SpiralOutLabel", "GBX_SPIRAL_OUT", "Spiral-Out", QRect(kRight, 136, kRightWidth, 134)},
    {"SegmentedShelfOptionsLabel", "GBX_SEGMENTED_SHELF_OPTIONS", "Segmented Shelf Options",
     QRect(kRight, 270, kRightWidth, 191)},
    {"EntryLabel", "GBX_ENTRY", "Entry", QRect(3, 108, kWidth, 137)},
    {"ExitLabel", "GBX_EXIT", "Exit", QRect(kRight, 1, kRightWidth, 137)},
    {"DrillingLabel", "GBX_DRILLING", "Drill", QRect(3, 243, kWidth, 173)},
    {"DrillWideningLabel", "GBX_DRILL_WIDENING", "Widening", QRect(kRight, 138, kRightWidth, 281)},
};
// Indexed by a row's slot: steps of 28 for rows 27 high, which leaves one pixel between them.
constexpr int kRowTops[] = {18, 46, 74, 102, 130, 158, 186, 214, 242};

constexpr const char* kSpiralHelp =
    "Step: The tool is incremented toward the lens a specified amount per revolution of the lens "
    "\nSpiral: The tool is continually moved toward the lens a specific ammount per revolution of "
    "the lens \n2-Step Spiral: The tool is continually moved toward the lens a specified ammount "
    "per revolution of the lensbut is divided in two independently controlled phases of a First "
    "Cut and Skim Cut \nZ-Direction: The tool is continually moved down towards the lens a "
    "specific ammount per revolution of the lens \nCarve: The Tool cuts out the shape in several "
    "large pieces ";

constexpr const char* kCarvingFeedHelp =
    "Specifies the depth of the cut per carving revolution. If the lens thickness exceeds the "
    "specified depth, additional revolution(s) may be necessaryThe Valid Range is 0.10 - Flute "
    "Length of Tool";

}  // namespace

// Widgets are built before the items that refer to them. Help, label and edit items go into
// separate lists; the edit items are added in the order in which the rows stand, because
// AppendItems passes that order on.
TMaterialCycleFrame::TMaterialCycleFrame(QWidget* parent, TStatusBar* status, int kind,
                                         std::function<void()> listChanged)
    : QWidget(parent), mKind(kind), mListChanged(std::move(listChanged)) {
    auto hintAndHelp = [&](const char* hintKey, const char* hint, const char* helpKey,
                           const char* title, const char* text) {
        auto* line = new CHintLine(hintKey, status);
        line->SetText(QString::fromUtf8(hint));
        auto* help = new CHelpBox(helpKey);
        help->SetTexts(QString::fromUtf8(title), QString::fromUtf8(text));
        mHelpItems.push_back(line);
        mHelpItems.push_back(help);
        return std::make_pair(line, help);
    };
    const auto cooling = hintAndHelp(
        "HNT_COOLING_METHOD", "Cooling method for cycle", "HNT_COOLING_METHOD", "Cooling method",
        "Cooling method for cycle.Possible values are Air, Mister or None.");
    const auto fragments =
        hintAndHelp("HNT_FRAGMENTS", "Carving Fragments", "HLP_FRAGMENTS", "Carving Fragments",
                    "Specifies the amount of Fragments being created during "
                    "carving. The valid range is: XXX-XXX");
    const auto spiral =
        hintAndHelp("HNT_SPIRAL_METHOD", "", "HNT_SPIRAL_METHOD", "Spiral method", kSpiralHelp);
    // Runs parallel to CycleRows, so rowHelp[i] belongs to row i when the edit items are made
    // further down.
    std::vector<std::pair<CHintLine*, CHelpBox*>> rowHelp;
    for (const TSettingRow& row : NMaterialPages::CycleRows()) {
        rowHelp.push_back(hintAndHelp(row.hintKey, row.hint, row.helpKey, row.helpTitle, row.help));
        // Kept because StoreSettings gives this row another help text on the carving page.
        if (row.copy == 5) {
            mSpiralFeedHelp = rowHelp.back().second;
        }
    }
    for (int g = 0; g < NMaterialPages::kCycleGroups; ++g) {
        auto* box = new QGroupBox(QString::fromUtf8(kGroupPlaces[g].caption), this);
        box->setObjectName(kGroupPlaces[g].name);
        box->setGeometry(kGroupPlaces[g].where);
        mGroupBoxes[g] = box;
        if (kGroupPlaces[g].key != nullptr) {
            mLabelItems.push_back(new CGroupBoxItem(kGroupPlaces[g].key, box, box->title()));
        }
    }
    auto addLabel = [&](QGroupBox* box, const char* name, const char* text, int slot) {
        auto* label = new QLabel(QString::fromUtf8(text), box);
        label->setObjectName(name);
        label->setGeometry(LabelPlace(box, kRowTops[slot]));
        return label;
    };
    auto addEdit = [&](QGroupBox* box, const char* name, int slot) {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(name);
        edit->setGeometry(EditPlace(box, kRowTops[slot]));
        edit->setAlignment(Qt::AlignRight);
        mControls.push_back(edit);
        return edit;
    };
    // The groups sit behind unique pointers, so the addresses handed to entries and list items
    // stay valid while mGroups grows. The value of an entry is its own number, not its place in
    // the list: "Stepping" is 2 although it stands second in the first method list.
    auto addGroup = [&](QWidget* control, const std::vector<NSettingRows::TChoice>& entries) {
        mGroups.push_back(std::make_unique<CListGroup>());
        for (const NSettingRows::TChoice& entry : entries) {
            mLabelItems.push_back(new CListEntry(entry.key, QString::fromUtf8(entry.text),
                                                 entry.value, mGroups.back().get(), control));
        }
        return mGroups.back().get();
    };
    QGroupBox* general = mGroupBoxes[NMaterialPages::kGeneralGroup];
    QLabel* coolingLabel = addLabel(general, "CoolingLabel", "Cooling", 0);
    mLabelItems.push_back(new CLabelItem("LBL_COOLING", coolingLabel));
    QLineEdit* coolingEdit = addEdit(general, "MaterialCooling", 0);
    CListGroup* coolingGroup = addGroup(coolingEdit, {{"LST_COOLING_AIR", "Air", 0},
                                                      {"LST_COOLING_MISTER", "Mister", 1},
                                                      {"LST_COOLING_NONE", "None", 2}});
    mFragmentsLabel = addLabel(general, "FragmentsLabel", "Fragments", 2);
    mLabelItems.push_back(new CLabelItem("LBL_FRAGMENTS", mFragmentsLabel));
    QGroupBox* spiralBox = mGroupBoxes[NMaterialPages::kSpiralGroup];
    QLabel* methodLabel = addLabel(spiralBox, "SpiralMethodLabel", "Method", 2);
    mLabelItems.push_back(new CLabelItem("LBL_SPIRAL_METHOD", methodLabel));
    QLineEdit* methodEdit = addEdit(spiralBox, "MaterialSpiralMethod", 2);
    // Three lists are tied to the same edit and value; they differ in the methods offered, and
    // SpiralList picks the one for the page.
    CListGroup* methods = addGroup(methodEdit, {{"LST_SPIRAL_METHOD_SPIRAL", "Spiral", 0},
                                                {"LST_SPIRAL_METHOD_STEPPING", "Stepping", 2},
                                                {"LST_SPIRAL_METHOD_TWOPHASE", "2 Phase", 3}});
    CListGroup* zMethods = addGroup(methodEdit, {{"LST_SPIRAL_METHOD_SPIRAL", "Spiral", 0},
                                                 {"LST_SPIRAL_METHOD_ZDIRECTION", "Z Direction", 1},
                                                 {"LST_SPIRAL_METHOD_STEPPING", "Stepping", 2},
                                                 {"LST_SPIRAL_METHOD_TWOPHASE", "2 Phase", 3}});
    CListGroup* carving =
        addGroup(methodEdit, {{"LST_SPIRAL_METHOD_Carving", "Carving", kCarvingSpiral}});
    // Number rows; take-off and fragments share the third place of the General group.
    for (const TSettingRow& row : NMaterialPages::CycleRows()) {
        QGroupBox* box = mGroupBoxes[row.place.page];
        QLabel* label = addLabel(box, row.labelControl, row.label, row.place.slot);
        if (row.labelKey != nullptr) {
            mLabelItems.push_back(new CLabelItem(row.labelKey, label));
        }
        mLabels.push_back(label);
        mEdits.push_back(addEdit(box, row.control, row.place.slot));
    }
    // Same slot as the take-off row: UpdateRows shows this edit for carving and that row for
    // finishing and polishing, so they are not seen together.
    mFragments = addEdit(general, "MaterialFragments", 2);
    BuildDrillRows(status);
    // The edit items, in the rows' order.
    mCooling = new CListEditItem("LST_MATERIAL_COOLING", coolingEdit, &mCoolingValue, coolingGroup,
                                 cooling.first, cooling.second);
    mEditItems.push_back(mCooling);
    // Sized once before any address is taken. Items are given pointers into mNumberRefs, whose
    // entries point into mNumbers, so growing either vector later could leave them dangling.
    mNumbers.assign(NMaterialPages::CycleRows().size(), 0.0);
    mNumberRefs.resize(mNumbers.size());
    mShownTexts.resize(mNumbers.size());
    // Attached to the method lists, whose choice decides which rows are shown. The owner may pass
    // no callback, hence the check.
    const auto listChangedCallback = [this](QWidget*, uint16_t) {
        if (mListChanged) {
            mListChanged();
        }
    };
    for (size_t i = 0; i < NMaterialPages::CycleRows().size(); ++i) {
        const TSettingRow& row = NMaterialPages::CycleRows()[i];
        mNumberRefs[i] = &mNumbers[i];
        auto* item =
            new CDoubleEditItem(row.key, mEdits[i], &mNumberRefs[i], row.minimum, row.maximum,
                                row.decimals, rowHelp[i].first, rowHelp[i].second);
        mNumberItems.push_back(item);
        if (row.copy == 3) {
            mFragmentsItem =
                new CDoubleEditItem("EDT_MATERIAL_FRAGMENTS", mFragments, &mFragmentsRef, 1, 10, 0,
                                    fragments.first, fragments.second);
            mEditItems.push_back(item);
            mEditItems.push_back(mFragmentsItem);
            continue;
        }
        mEditItems.push_back(item);
        // The method lists and the drilling items are added after this row and before the
        // remaining ones, which fixes their place in mEditItems.
        if (row.copy == 6) {
            const char* keys[] = {"LST_MATERIAL_SPIRAL_METHOD",
                                  "LST_MATERIAL_SPIRAL_METHOD_Z_DIRECTION",
                                  "LST_MATERIAL_SPIRAL_METHOD_CARVING_ONLY"};
            CListGroup* groups[] = {methods, zMethods, carving};
            for (int k = 0; k < 3; ++k) {
                mSpiralLists[k] =
                    new CListEditItem(keys[k], methodEdit, &mSpiralValue, groups[k], spiral.first,
                                      spiral.second, listChangedCallback);
                mEditItems.push_back(mSpiralLists[k]);
            }
            BuildDrillItems();
        }
    }
    ActivateSpiralList();
}

TMaterialCycleFrame::~TMaterialCycleFrame() = default;

void TMaterialCycleFrame::AppendItems(TItemList& list) const {
    list.insert(list.end(), mHelpItems.begin(), mHelpItems.end());
    list.insert(list.end(), mLabelItems.begin(), mLabelItems.end());
    list.insert(list.end(), mEditItems.begin(), mEditItems.end());
}

// Looks through the edit items alone; a key that belongs just to a hint, a help box or a label
// gives null.
CTextItem* TMaterialCycleFrame::FindItem(const std::string& key) const {
    for (CTextItem* item : mEditItems) {
        if (item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

// Looks up which kind of record a tool type keeps for a page; 0 means that the pair does not
// occur. Tool type 8 on the carving page gives Roughing, the same record kind that type 9 gives on
// the roughing page, while type 8 on the roughing page gives 0.
int32_t TMaterialCycleFrame::SettingsTypeFor(int32_t toolType, int kind) {
    struct TPair {
        int32_t toolType;
        int kind;
        int32_t settingsType;
    };
    static constexpr TPair kPairs[] = {
        {9, kRoughing, NSettingsType::Roughing},
        {9, kFinishing, NSettingsType::Finishing},
        {9, kShelving, NSettingsType::Shelving},
        {3, kDryPolishing, NSettingsType::DryPolish},
        {3, kWetPolishing, NSettingsType::WetPolish},
        {3, kSafetyBevelling, NSettingsType::SafetyBevel},
        {13, kSafetyBevelling, NSettingsType::SafetyBevel},
        {5, kGrooving, NSettingsType::Grooving},
        {6, kDrilling, NSettingsType::DrillingMilling},
        {7, kDrilling, NSettingsType::DrillingMilling},
        {8, kCarving, NSettingsType::Roughing},
        {8, kFinishing, NSettingsType::Finishing},
        {8, kShelving, NSettingsType::Shelving},
        {12, kRoughing, NSettingsType::Roughing},
        {12, kFinishing, NSettingsType::Finishing},
        {12, kSafetyBevelling, NSettingsType::SafetyBevel},
    };
    for (const TPair& pair : kPairs) {
        if (pair.toolType == toolType && pair.kind == kind) {
            return pair.settingsType;
        }
    }
    return 0;
}

// The record is looked up by the material's id, the tool's type and profile names and the settings
// type, so two tools that agree in these lead to the same one. Null comes back when no material or
// tool is given or the page does not fit the tool; the callers then do nothing.
NMaterialSettings* TMaterialCycleFrame::FindRecord(const NListOfMaterials& materials,
                                                   const NMaterial* material,
                                                   const NTool* tool) const {
    if (material == nullptr || tool == nullptr) {
        return nullptr;
    }
    const int32_t type = SettingsTypeFor(tool->GetType(), mKind);
    if (type == 0) {
        return nullptr;
    }
    return materials.FindSettings(material->mID.GetValue(), tool->mTypeName.GetValue(),
                                  tool->mProfileName.GetValue(), type);
}

// Tells whether a row is read from and written to the record, so that loading and storing agree on
// the rows. Drilling has rows of its own, shelving rows stay out on other pages, and a row without
// a parameter name for the record's class is skipped.
bool TMaterialCycleFrame::Exchanges(const TSettingRow& row, bool polishing) const {
    if (mKind == kDrilling) {
        return false;
    }
    if (NMaterialPages::ShelvingOnly(row) && mKind != kShelving) {
        return false;
    }
    return (polishing ? NMaterialPages::PolishingParameter(row) : row.parameter) != nullptr;
}

void TMaterialCycleFrame::ActivateSpiralList() {
    // The three method lists share one value and one control: only the page's own answers, so
    // that no other list reads the shared value back as one it lacks. The carving page offers
    // only carving, the safety-bevelling page the Z direction too.
    const int active = SpiralList();
    for (int k = 0; k < 3; ++k) {
        mSpiralLists[k]->SetActive(k == active);
    }
}

int TMaterialCycleFrame::SpiralList() const {
    // The index matches the order of the keys and groups in the constructor: 0 the common methods,
    // 1 with the Z direction added, 2 carving.
    return mKind == kCarving ? 2 : mKind == kSafetyBevelling ? 1 : 0;
}

// Loads the record into the page and remembers what was shown, which StoreSettings compares with
// to find the operator's changes. Without a record the page and the remembered values stay as they
// were.
void TMaterialCycleFrame::ShowSettings(const NListOfMaterials& materials, const NMaterial* material,
                                       const NTool* tool) {
    NMaterialSettings* record = FindRecord(materials, material, tool);
    if (record == nullptr) {
        return;
    }
    // A row can have a separate parameter name for polishing records, so the class of the record
    // decides which name is used.
    const bool polishing = dynamic_cast<NPolishingMaterialSettings*>(record) != nullptr;
    mGroupBoxes[NMaterialPages::kSpiralInGroup]->setTitle(mKind == kCarving ? "Entry"
                                                                            : "Spiral In");
    mLabels[2]->setText(mKind == kCarving ? "Feed Z (mm/rot)" : "Feed (mm/rot)");
    if (mKind == kCarving) {
        SetSpiralFeedMaximum(27);
    }
    if (auto* param = dynamic_cast<NIntParam*>(record->FindKey("CoolingMethod"))) {
        mShownCooling = param->GetValue();
        mCooling->SetValue(mShownCooling);
    }
    const auto rows = NMaterialPages::CycleRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!Exchanges(rows[i], polishing)) {
            continue;
        }
        auto* param = dynamic_cast<NDoubleParam*>(record->FindKey(
            polishing ? NMaterialPages::PolishingParameter(rows[i]) : rows[i].parameter));
        if (param == nullptr) {
            continue;
        }
        // The item reads mNumbers[i] through its reference, so the value is set before LoadValue,
        // and the text is taken after it.
        mNumbers[i] = param->GetValue();
        mNumberItems[i]->LoadValue();
        mShownTexts[i] = mEdits[i]->text();
    }
    if (mKind == kCarving) {
        if (auto* param = dynamic_cast<NIntParam*>(record->FindKey("CarvingFragments"))) {
            mFragmentsValue = param->GetValue();
            mFragmentsItem->LoadValue();
            mShownFragments = mFragments->text();
        }
    }
    if (mKind == kDrilling) {
        ShowDrillRows(*record);
    } else {
        if (auto* type = dynamic_cast<NIntParam*>(record->FindKey("SpiralType"))) {
            // The carving page can only carve: it shows carving whatever an older record holds,
            // and writes nothing unless the operator changes something.
            mShownSpiral = mKind == kCarving ? kCarvingSpiral : type->GetValue();
            // Both copies get the same value, so a carving page over a record with another method
            // sees no difference when storing.
            mSpiralValue = mShownSpiral;
            mSpiralLists[static_cast<size_t>(SpiralList())]->SetValue(mShownSpiral);
        }
    }
}

// Writes what differs from the last showing and then takes the new state as shown, so a second
// call without edits finds no difference. The remembered values belong to the record shown last:
// store with the same material and tool, before another pair is shown.
void TMaterialCycleFrame::StoreSettings(const NListOfMaterials& materials,
                                        const NMaterial* material, const NTool* tool) {
    NMaterialSettings* record = FindRecord(materials, material, tool);
    if (record == nullptr) {
        return;
    }
    const bool polishing = dynamic_cast<NPolishingMaterialSettings*>(record) != nullptr;
    mGroupBoxes[NMaterialPages::kSpiralInGroup]->setTitle(mKind == kCarving ? "Entry"
                                                                            : "Spiral In");
    mLabels[2]->setText(mKind == kCarving ? "Feed Z (mm/rot)" : "Feed (mm/rot)");
    if (mKind == kCarving && mSpiralFeedHelp != nullptr) {
        mSpiralFeedHelp->SetTexts("Spiral Feed Z", QString::fromUtf8(kCarvingFeedHelp));
    }
    if (polishing) {
        // Writing the use flag back as it reads leaves it valid; a valid flag is left alone so
        // that a store without change marks nothing to save.
        if (auto* use = dynamic_cast<NIntParam*>(record->FindKey("PolishUse"));
            use != nullptr && !use->IsValid()) {
            use->SetValue(use->GetValue());
        }
    }
    if (mCoolingValue != mShownCooling) {
        // One choice is spread over three parameters. Mister (1) gives air 0, mister 1, method 1;
        // None (2) gives air 0, mister 0, method 2; anything else counts as Air and gives 1, 0, 0.
        const int32_t air = mCoolingValue == 1 || mCoolingValue == 2 ? 0 : 1;
        const int32_t mister = mCoolingValue == 1 ? 1 : 0;
        const int32_t method = mCoolingValue == 1 || mCoolingValue == 2 ? mCoolingValue : 0;
        const std::pair<const char*, int32_t> values[] = {
            {"NeedAirOnly", air}, {"NeedMister", mister}, {"CoolingMethod", method}};
        for (const auto& [name, value] : values) {
            if (auto* param = dynamic_cast<NIntParam*>(record->FindKey(name))) {
                param->SetValue(value);
            }
        }
        mShownCooling = mCoolingValue;
    }
    const auto rows = NMaterialPages::CycleRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto* number = static_cast<CDoubleEditItem*>(mNumberItems[i]);
        // Texts are compared, not numbers: a record value with more decimals than the edit shows
        // is left untouched until the operator edits it. An entry that TakesEntry refuses is
        // neither written nor remembered, so it still counts as changed at the next store.
        if (!Exchanges(rows[i], polishing) || mEdits[i]->text() == mShownTexts[i] ||
            !NMaterialPages::TakesEntry(*number)) {
            continue;
        }
        const double value = number->GetValue();
        if (auto* param = dynamic_cast<NDoubleParam*>(record->FindKey(
                polishing ? NMaterialPages::PolishingParameter(rows[i]) : rows[i].parameter))) {
            param->SetValue(value);
        }
        if (polishing && rows[i].copy == 3) {
            // A polishing record keeps its take-off twice.
            if (auto* param = dynamic_cast<NDoubleParam*>(record->FindKey("RoughDifferential"))) {
                param->SetValue(value);
            }
        }
        mShownTexts[i] = mEdits[i]->text();
    }
    const auto* fragments = static_cast<CDoubleEditItem*>(mFragmentsItem);
    if (mKind == kCarving && mFragments->text() != mShownFragments &&
        NMaterialPages::TakesEntry(*fragments)) {
        if (auto* param = dynamic_cast<NIntParam*>(record->FindKey("CarvingFragments"))) {
            // The parameter is whole: a fraction is cut off, so 3.7 would be stored as 3.
            param->SetValue(static_cast<int32_t>(std::trunc(fragments->GetValue())));
        }
        mShownFragments = mFragments->text();
    }
    if (mKind == kDrilling) {
        StoreDrillRows(*record);
    }
    // A drilling page does not load the method, so the shared value says nothing about its record.
    if (mKind != kDrilling && mSpiralValue != mShownSpiral) {
        if (auto* type = dynamic_cast<NIntParam*>(record->FindKey("SpiralType"))) {
            type->SetValue(mSpiralValue);
        }
        mShownSpiral = mSpiralValue;
    }
}

// Visibility alone changes: Exchanges does not look at it, so a hidden row can still be loaded and
// stored.
void TMaterialCycleFrame::SetRowShown(int index, bool shown) {
    mLabels[static_cast<size_t>(index)]->setVisible(shown);
    mEdits[static_cast<size_t>(index)]->setVisible(shown);
}

// Index 2 is the row whose label ShowSettings sets to the feed text. The number items, labels and
// edits follow CycleRows, so a row inserted before it would shift this fixed index.
void TMaterialCycleFrame::SetSpiralFeedMaximum(double maximum) {
    static_cast<CDoubleEditItem*>(mNumberItems[2])->SetMaximum(maximum);
}

void TMaterialCycleFrame::SetToolRpmMaximum(double maximum) {
    static_cast<CDoubleEditItem*>(mNumberItems[0])->SetMaximum(maximum);
}

// Shows what fits the page and the choices made; it reads the method and the pullback choices, so
// it has to run again after one of them changes or another record is shown. Number rows with copy
// numbers not named here keep their visibility.
void TMaterialCycleFrame::UpdateRows() {
    using namespace NMaterialPages;
    const auto rows = CycleRows();
    // Value 3 is the "2 Phase" entry. It swaps the rows with copy 5 and 6 for the two-phases
    // group; carving, whose list lacks it, is ruled out even if the shared value reads 3.
    const bool twoPhases = mKind != kCarving && mSpiralValue == 3;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int number = rows[i].copy;
        if (number == 3) {
            SetRowShown(static_cast<int>(i),
                        mKind == kFinishing || mKind == kDryPolishing || mKind == kWetPolishing);
        } else if (number == 31 || number == 44) {
            SetRowShown(static_cast<int>(i), mKind == kShelving);
        } else if (number == 5 || number == 6) {
            SetRowShown(static_cast<int>(i), !twoPhases);
        } else if (number == 2) {
            SetRowShown(static_cast<int>(i), mKind != kDrilling);
        }
    }
    mFragmentsLabel->setVisible(mKind == kCarving);
    mFragments->setVisible(mKind == kCarving);
    const bool drilling = mKind == kDrilling;
    // Drilling ignores the method, so a 3 left in the shared value must not open this group.
    mGroupBoxes[kTwoPhasesGroup]->setVisible(!drilling && twoPhases);
    mGroupBoxes[kWideningGroup]->setVisible(mKind == kGrooving);
    mGroupBoxes[kShelfGroup]->setVisible(mKind == kShelving);
    mGroupBoxes[kSpiralGroup]->setVisible(!drilling);
    mGroupBoxes[kSpiralInGroup]->setVisible(!drilling);
    mGroupBoxes[kSpiralOutGroup]->setVisible(!drilling && mKind != kCarving);
    for (int g : {kEntryGroup, kExitGroup, kDrillGroup, kDrillWideningGroup}) {
        mGroupBoxes[g]->setVisible(drilling);
    }
    // The bite depth and pullback speed rows follow their pullback choice.
    const auto drill = DrillRows();
    for (size_t i = 0; i < drill.size(); ++i) {
        bool shown = true;
        if (drill[i].copy == 23 || drill[i].copy == 24) {
            // List value 1 governs the rows with copy 23 and 24, list value 2 those with 28 and
            // 29; they appear when it equals 1 and are hidden otherwise.
            shown = mDrillListValues[1] == 1;
        } else if (drill[i].copy == 28 || drill[i].copy == 29) {
            shown = mDrillListValues[2] == 1;
        }
        mDrillLabels[i]->setVisible(shown);
        mDrillEdits[i]->setVisible(shown);
    }
}

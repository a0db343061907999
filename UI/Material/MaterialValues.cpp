/*
 * Fills the material screen's tab pages from the material and tool in the shared selection, stores
 * edits back into them, and picks the tabs that suit a tool. BuildPages and BuildButtons come
 * first, since showing, storing and choosing defaults use their widgets without a null check;
 * Restore needs BuildRestoreBox as well. Show carries values to the pages and Store carries them
 * back. ShowTabsForTool takes its tool from the selected holder position instead of the selection.
 * Restore stores what is on the pages, then hands a request to the settings.
 */
#include "UI/Material/MaterialValues.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/TextItems.h"
#include "UI/Material/MaterialCyclePage.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "UI/Material/MaterialPositions.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Material/MaterialSelection.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"

namespace {

// The pages end at y 502 (6 + 496) and x 1008 (252 + 756). BuildButtons starts its row just below,
// at y 506, and ends Restore All at the same x (906 + 102), so a change here has to be matched
// there.
constexpr int kPagesLeft = 252;
constexpr int kPagesTop = 6;
constexpr int kPagesWidth = 756;
constexpr int kPagesHeight = 496;

struct TSheet {
    const char* name;
    const char* frame;
    const char* caption;
};
// In page-index order.
constexpr TSheet kSheets[] = {
    {"tab_General", "GeneralFrame", "General"},
    {"tab_Roughing", "RoughingCycleFrame", "Roughing"},
    {"tab_Carving", "CarvingCycleFrame", "Carving"},
    {"tab_Finishing", "FinishingCycleFrame", "Finishing"},
    {"tab_Grooving", "GroovingCycleFrame", "Grooving"},
    {"tab_Shelving", "ShelvingCycleFrame", "Shelving"},
    {"tab_Drilling", "DrillingCycleFrame", "Drilling"},
    {"tab_DryPolishing", "DryPolishingCycleFrame", "Dry polishing"},
    {"tab_WetPolishing", "WetPolishingCycleFrame", "Wet polishing"},
    {"tab_SafetyBevelling", "SafetyBevellingCycleFrame", "Safety bevelling"},
};

// The message boxes' buttons and answers.
constexpr uint32_t kYesNoQuestion = 36;
constexpr int kYes = 6;

// One type may have several pages: type 8 gets Carving, Finishing and Shelving, type 12 gets
// Roughing, Finishing and Safety bevelling. The polish method counts for type 3 alone: 0 shows
// Dry, 1 shows Wet, 2 shows both, and Safety bevelling stays in each case. A page without a case
// here is shown.
bool ShownOn(int type, int page, int polishMethod) {
    switch (page) {
        case TMaterialForm::kRoughing:
            return type == 9 || type == 12;
        case TMaterialForm::kCarving:
            return type == 8;
        case TMaterialForm::kFinishing:
            return type == 9 || type == 8 || type == 12;
        case TMaterialForm::kSafetyBevelling:
            return type == 3 || type == 13 || type == 12;
        case TMaterialForm::kGrooving:
            return type == 5;
        case TMaterialForm::kShelving:
            return type == 9 || type == 8;
        case TMaterialForm::kDrilling:
            return type == 6;
        case TMaterialForm::kDryPolishing:
            return type == 3 && (polishMethod == 0 || polishMethod == 2);
        case TMaterialForm::kWetPolishing:
            return type == 3 && (polishMethod == 1 || polishMethod == 2);
        default:
            return true;
    }
}

}  // namespace

TMaterialValues::TMaterialValues(TScreenContext& context, TMaterialSelection& selection,
                                 TMaterialPositions& positions)
    : mContext(context), mSelection(selection), mPositions(positions) {}

NSetup& TMaterialValues::Settings() const {
    return *mContext.settings;
}

NListOfTools* TMaterialValues::Tools() const {
    return Settings().GetToolCatalogue();
}

// Null without a tool catalogue. DefaultsChanged tests for that; Store and Show dereference the
// result, so they need the catalogue to be there.
NListOfMaterials* TMaterialValues::Materials() const {
    return Tools() != nullptr ? Tools()->GetMaterials() : nullptr;
}

void TMaterialValues::BuildPages(QWidget* owner, TStatusBar* bar, QObject* filter) {
    mPages = new QTabWidget(owner);
    mPages->setObjectName("pgctrl_MaterialSettings");
    mPages->setGeometry(kPagesLeft, kPagesTop, kPagesWidth, kPagesHeight);
    mPages->setFocusPolicy(Qt::NoFocus);
    mPages->setUsesScrollButtons(false);
    mGeneral = new TMaterialGeneralFrame(mPages, bar);
    // The polish method decides between the Dry and Wet tabs, so a change of it on the General
    // page has to set the tabs again. The callback holds `this`, which must be alive whenever the
    // frame calls it.
    mGeneral->SetPolishMethodChanged([this] { ShowTabsForTool(); });
    mPages->addTab(mGeneral, kSheets[0].caption);
    // The page kind of each page index.
    const int kinds[kCyclePages] = {
        TMaterialCycleFrame::kRoughing,       TMaterialCycleFrame::kCarving,
        TMaterialCycleFrame::kFinishing,      TMaterialCycleFrame::kGrooving,
        TMaterialCycleFrame::kShelving,       TMaterialCycleFrame::kDrilling,
        TMaterialCycleFrame::kDryPolishing,   TMaterialCycleFrame::kWetPolishing,
        TMaterialCycleFrame::kSafetyBevelling};
    // Index 0 is the General page, so a cycle page sits one slot lower in kinds and mCyclePages
    // than in kSheets: page 1 takes kinds[0] (kRoughing) and kSheets[1] ("Roughing"). A new page
    // needs its entry at the matching place in both tables.
    for (int page = 1; page <= kCyclePages; ++page) {
        auto* frame =
            new TMaterialCycleFrame(mPages, bar, kinds[page - 1], [this] { ShowTabsForTool(); });
        frame->setObjectName(kSheets[page].frame);
        mCyclePages[page - 1] = frame;
        mPages->addTab(frame, kSheets[page].caption);
        for (QWidget* control : frame->Controls()) {
            control->installEventFilter(filter);
        }
    }
    mGeneral->AppendItems(mSelection.items);
    // The cycle pages' items: Roughing, Carving, Finishing, Safety bevelling, Grooving,
    // Shelving, Drilling, Dry and Wet polishing.
    using F = TMaterialForm;
    // This item order is not the tab order: Safety bevelling has the last tab but its items go in
    // fourth, before Grooving's.
    for (int page : {F::kRoughing, F::kCarving, F::kFinishing, F::kSafetyBevelling, F::kGrooving,
                     F::kShelving, F::kDrilling, F::kDryPolishing, F::kWetPolishing}) {
        mCyclePages[page - 1]->AppendItems(mSelection.items);
    }
    for (int r = 0; r < TMaterialGeneralFrame::kRows; ++r) {
        for (int c = 0; c < TMaterialGeneralFrame::kColumns; ++c) {
            // A cell of the grid may have no control, hence the null test.
            if (QWidget* control = mGeneral->Control(r, c)) {
                control->installEventFilter(filter);
            }
        }
    }
    // A page change waits for the focused value to validate; the tab bar is asked first.
    mPages->tabBar()->installEventFilter(filter);
    BuildParameterKeys();
}

// Collects the item key to parameter name pairs that ParameterKeyOf looks up. emplace keeps an
// entry that is already there, so a key found in both lists would keep the General page's
// parameter.
void TMaterialValues::BuildParameterKeys() {
    for (const NSettingRows::TSettingRow& row : NMaterialPages::GeneralRows()) {
        mParameterKeys.emplace(row.key, row.parameter);
    }
    for (const auto& [key, parameter] : NMaterialPages::CycleParameterKeys()) {
        mParameterKeys.emplace(key, parameter);
    }
}

void TMaterialValues::BuildButtons(QWidget* owner) {
    auto button = [this, owner](const char* name, const char* caption, const char* key,
                                QRect where) {
        return AddMaterialButton(mSelection, owner, name, caption, key, where);
    };
    mRestoreAllButton =
        button("RestoreAllButton", "Restore All", "BTN_RESTORE_ALL", QRect(906, 506, 102, 34));
    mRestoreButton = button("RestoreButton", "Restore", "BTN_RESTORE", QRect(806, 506, 94, 34));
    mDefaults = new QComboBox(owner);
    mDefaults->setObjectName("DefaultsComboBox");
    mDefaults->setGeometry(692, 510, 108, 27);
    mDefaults->setFocusPolicy(Qt::NoFocus);
    // activated fires when the operator picks an entry, not on setCurrentIndex, so selections made
    // by the code do not come back as a new saved choice.
    QObject::connect(mDefaults, &QComboBox::activated, mDefaults,
                     [this](int index) { DefaultsChanged(index); });
}

void TMaterialValues::BuildRestoreBox() {
    mRestoreBox = mSelection.Add<CMsgBox>("MSG_RESTORE_MATERIAL_DEFAULTS");
    mRestoreBox->SetTexts("Restore Material Defaults",
                          "Are you sure that you want to restore\nthe default material settings?",
                          33);
}

// Measures the caption the button has at this moment; a caption set later needs another call.
void TMaterialValues::FitRestoreCaption() {
    if (!NControls::CaptionFits(mRestoreAllButton)) {
        NControls::WrapCaption(mRestoreAllButton);
    }
}

// Types 8 and 9 open the selector on a page other than General. The saved index is held to the
// list's end: with three sets and a saved 5, min(5, 2) selects the last one. Without a tool the
// selector stays as it was.
void TMaterialValues::ChooseDefaults() {
    if (mSelection.tool == nullptr) {
        return;
    }
    const int type = mSelection.tool->GetType();
    const bool choose =
        (type == 8 || type == 9) && mPages->currentIndex() != TMaterialForm::kGeneral;
    if (!choose) {
        // Restores from here use the first set; the saved choice stays as it is.
        const QSignalBlocker blocker(mDefaults);
        // An empty list gets -1, which is Qt's index for no selection.
        mDefaults->setCurrentIndex(mDefaults->count() > 0 ? 0 : -1);
    } else if (mDefaults->count() > 0) {
        const QSignalBlocker blocker(mDefaults);
        mDefaults->setCurrentIndex(
            std::min(Materials()->mMaterialDefaultsType.GetValue(), mDefaults->count() - 1));
    }
    // Restore reads this enabled state to decide whether the selector's index counts, so it must
    // be kept in step with the selection made above.
    mDefaults->setEnabled(choose);
}

// The blocker spans the whole refill because clearing and adding move the current index too: the
// first entry added to an empty combo box becomes current by itself.
void TMaterialValues::ListDefaults(const std::vector<std::string>& names, int chosen) {
    const QSignalBlocker blocker(mDefaults);
    mDefaults->clear();
    for (const std::string& name : names) {
        mDefaults->addItem(QString::fromStdString(name));
    }
    mDefaults->setCurrentIndex(chosen);
}

// Saves the index that ChooseDefaults later selects again. A negative index, meaning no entry, is
// not saved.
void TMaterialValues::DefaultsChanged(int index) {
    if (Materials() != nullptr && index >= 0) {
        Materials()->mMaterialDefaultsType.SetValue(index);
    }
}

// Goes through all nine cycle pages, hidden ones included, and gives each the selection's material
// and tool. Restore calls it with a tool selected only.
void TMaterialValues::Store() {
    mGeneral->StoreMaterial(mSelection.material);
    for (TMaterialCycleFrame* page : mCyclePages) {
        page->StoreSettings(*Materials(), mSelection.material, mSelection.tool);
    }
}

// The material must be set, as it is dereferenced at once. Without a tool the General page alone
// is refreshed and the cycle pages keep what they had.
void TMaterialValues::Show() {
    mGeneral->ShowMaterial(*mSelection.material);
    NTool* tool = mSelection.tool;
    if (tool != nullptr) {
        const int type = tool->GetType();
        for (TMaterialCycleFrame* page : mCyclePages) {
            // The limits go in ahead of ShowSettings so that the values meet the limits of their
            // own tool. Types 9 and 3 get 20.0, the others 30.0. The spiral feed limit follows the
            // flute length for type 8; for other types it is left as last set.
            page->SetToolRpmMaximum(type == 9 || type == 3 ? 20.0 : 30.0);
            if (type == 8) {
                page->SetSpiralFeedMaximum(tool->GetFluteLength());
            }
            page->ShowSettings(*Materials(), mSelection.material, tool);
        }
    }
}

// Sets the visibility of page indexes 1 to 9; General, at 0, is not touched. An empty holder
// position hides all nine.
void TMaterialValues::ShowTabsForTool() {
    if (mSelection.material == nullptr || Tools() == nullptr) {
        return;
    }
    const NTool* tool = Tools()->GetToolAtPosition(mPositions.SelectedPosition());
    // A material of this name loses both polishing tabs whatever the polish method: a type 3 tool
    // with method 2 is then left with Safety bevelling alone.
    const bool pattern = mSelection.material->mName.GetValue() == "Pattern";
    for (int page = TMaterialForm::kRoughing; page <= TMaterialForm::kSafetyBevelling; ++page) {
        bool shown = tool != nullptr && ShownOn(tool->GetType(), page, mGeneral->PolishMethod());
        if (pattern &&
            (page == TMaterialForm::kDryPolishing || page == TMaterialForm::kWetPolishing)) {
            shown = false;
        }
        // Hiding a tab keeps its index, so page numbers and tab indexes go on matching; removing
        // it would shift the tabs after it.
        mPages->setTabVisible(page, shown);
        if (shown) {
            mCyclePages[page - 1]->UpdateRows();
        }
    }
}

// Any answer but kYes, or no material on display, ends here with nothing stored or restored. The
// question comes up even without a material.
bool TMaterialValues::Restore(bool all) {
    if (mRestoreBox->Show(kYesNoQuestion) != kYes || mSelection.material == nullptr) {
        return false;
    }
    // Storing has to come before the restore: values outside the request keep what was entered,
    // whereas a store afterwards could write old page values over the restored ones.
    CLanguage::StoreItems(mSelection.items);
    if (mSelection.tool != nullptr) {
        Store();
    }
    NRestoreRequest request;
    request.toolSelector = mPositions.SelectedPosition();
    // The request counts from 0 and mID from 1, so material ID 1 becomes index 0.
    request.materialIndex = mSelection.material->mID.GetValue() - 1;
    request.valueName = all ? std::string() : ParameterKeyOf();
    request.page = mPages->currentIndex();
    // The set chosen on the selector while it is open to choice, else the first.
    request.defaultsType = mDefaults->isEnabled() ? mDefaults->currentIndex() : 0;
    Settings().RestoreMaterialDefaults(request);
    return true;
}

std::string TMaterialValues::ParameterKeyOf() const {
    if (mSelection.focused == nullptr) {
        return std::string();
    }
    // A focused item whose key edits no parameter gives the empty string, the same as no focus.
    const auto found = mParameterKeys.find(mSelection.focused->GetKey());
    return found != mParameterKeys.end() ? found->second : std::string();
}

bool TMaterialValues::IsLmatidItem(const CTextItem* item) const {
    for (int c = 0; c < TMaterialGeneralFrame::kColumns; ++c) {
        // The null test keeps a null item from matching a column that has no item.
        if (item != nullptr && item == mGeneral->LmatidItem(c)) {
            return true;
        }
    }
    return false;
}

CTextItem* TMaterialValues::LmatidItem(int field) const {
    return mGeneral->LmatidItem(field);
}

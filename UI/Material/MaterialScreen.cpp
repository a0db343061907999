/*
 * Builds the material screen and carries out the steps that involve more than one of its three
 * parts: the list, the values and the holder positions. The parts share one selection (items, key
 * focus, material, tool) that the form owns, and the list calls back into the form through a set
 * of functions. A touch comes in through the event filter and a key through HandleKey; both check
 * for a repeated LMATID before the focus may leave its field. CommitPages then stores the pages
 * into the selected material and tool and shows them anew. The order matters throughout: store
 * under the old selection first, then switch, then redraw.
 */
#include "UI/Material/MaterialScreen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <filesystem>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Material/MaterialCyclePage.h"
#include "UI/Material/MaterialDialogs.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

const NLogSource& MaterialLog() {
    static const NLogSource source("MaterialScreen");
    return source;
}

}  // namespace

// The parts are made in the order of their dependence: the values take the positions by reference,
// and the list takes both. The pages are built before currentChanged is connected, so adding their
// tabs commits nothing.
TMaterialForm::TMaterialForm(TScreenContext& context, QWidget* owner)
    : TBlankForm(owner, context.accessLock), mContext(context) {
    SetSettings(mContext.settings);
    setWindowTitle("Material Screen");
    setObjectName("MaterialForm");
    SetBorderIcons();
    MinimiseWithTheProgram();
    UseScreenPanelWidths();
    // The list reaches the form through these functions alone. They look up the keypad and the
    // status bar when called, not now.
    TMaterialListSteps steps;
    steps.commitPages = [this] { CommitPages(); };
    steps.showMaterial = [this] { ShowCurrentMaterial(); };
    steps.handleKey = [this](uint16_t code) { HandleKey(code); };
    steps.keypad = [this] { return GetKeypad(); };
    steps.dropFocus = [this] { GetStatusBar()->setFocus(); };
    BuildFrame();
    mPositions = std::make_unique<TMaterialPositions>(mContext, this);
    mValues = std::make_unique<TMaterialValues>(mContext, mSelection, *mPositions);
    mList = std::make_unique<TMaterialList>(mContext, mSelection, *mValues, *mPositions,
                                            std::move(steps));
    mList->BuildBox(this, GetStatusBar());
    mRangeTitle = mSelection.Add<CStringItem>("STR_OUT_OF_RANGE", "Out of Range", 0, 0);
    // The text is meant for two printf passes: the first puts in the decimal counts, the second
    // the values. With 2 decimals `%%0.%df` becomes `%0.2f`, which then prints 1.5 as 1.50. A
    // translation has to keep the doubled percent signs.
    mRangeMessage = mSelection.Add<CStringItem>(
        "STR_OUT_OF_RANGE_MSG",
        "The value is outside the allowed range.\r\nCurrent Value:  %%0.%df\r\nMinimum Value:  "
        "%%0.%df\r\nMaximum Value:  %%0.%df\r\nPlease verify the entered value.\r\n",
        0, 0);
    mList->BuildRows(this);
    mValues->BuildPages(this, GetStatusBar(), this);
    // A page change waits for the focused value to validate (the tab bar is asked first) and
    // for the LMATIDs to be unique.
    QObject::connect(mValues->Pages(), &QTabWidget::currentChanged, this, [this] {
        if (!mList->CheckDuplicateLmatids() && mSelection.material != nullptr) {
            CommitPages();
        }
    });
    mPositions->BuildPanels(this);
    BuildButtons();
    // Runs after the builders above have added their items; an item added later would get neither
    // its section nor its range texts. The cast relies on the exact class name, so a subclass
    // reporting another name is passed over.
    for (CTextItem* item : mSelection.items) {
        if (item->ClassName() == "CDoubleEditItem") {
            static_cast<CDoubleEditItem*>(item)->SetRangeTexts(mRangeTitle, mRangeMessage);
        }
        item->SetSection(kSection);
    }
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowFeedRate(); });
    CommitPages();
}

// The body runs before the members are destroyed, so the parts are still alive here and outlive
// the items. Their destructors must not reach for an item.
TMaterialForm::~TMaterialForm() {
    CLanguage::DeleteItems(mSelection.items);
}

NSetup& TMaterialForm::Settings() const {
    return *mContext.settings;
}

NListOfTools* TMaterialForm::Tools() const {
    return Settings().GetToolCatalogue();
}

// Null when there is no tool catalogue. A non-null result therefore also means that Tools() is
// non-null, which ShowCurrentMaterial relies on.
NListOfMaterials* TMaterialForm::Materials() const {
    return Tools() != nullptr ? Tools()->GetMaterials() : nullptr;
}

// ---------------------------------------------------------------- construction

void TMaterialForm::BuildFrame() {
    mSelection.Add<CFormItem>("FRM_MATERIAL_SCREEN", this, QStringLiteral("Material Screen"));
    if (mContext.navigator != nullptr) {
        // The column gets CanLeave as its condition for leaving, so a switch of screen goes
        // through the same checks as closing the window.
        const auto column = mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Material, QRect(6, 8, 84, 65), 76, [this] { return CanLeave(true); },
            mSelection.items);
        for (const auto& [entry, control] : column) {
            if (auto* tab = qobject_cast<QTabBar*>(control)) {
                // "Material" takes the tab's whole width: no scroll buttons beside it.
                tab->setUsesScrollButtons(false);
                tab->setElideMode(Qt::ElideNone);
            }
        }
    }
}

// The list and the values make their buttons first, because the connections below need the restore
// buttons to exist. The flag picks the button: false is Restore, true is Restore All.
void TMaterialForm::BuildButtons() {
    mList->BuildButtons(this);
    mValues->BuildButtons(this);
    QObject::connect(mValues->RestoreButton(false), &QPushButton::clicked, this,
                     [this] { RestoreClick(false); });
    QObject::connect(mValues->RestoreButton(true), &QPushButton::clicked, this,
                     [this] { RestoreClick(true); });
    mFeedRateLabel = MakeFeedRateLabel(QRect(252, 506, 150, 30), false);
    mFeedRateFormat = mSelection.Add<CStringItem>("STR_FEED_RATE", "Feed: %d%%", 0, 0);
    mList->BuildMessages();
    mValues->BuildRestoreBox();
    mList->BuildKeyboard(this, QPoint(252, 270));
}

// Call after the texts are translated and the form's font size is set, since the fit depends on
// both.
void TMaterialForm::FitCaptions() {
    CLanguage::FitCaptions(mSelection.items);
    // Restore All's caption goes on two lines where one does not hold it even in the smaller font.
    mValues->FitRestoreCaption();
}

void TMaterialForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mSelection.items);
    }
}

// Searches the child widgets by object name; null when no button has that name.
QPushButton* TMaterialForm::Button(const char* name) const {
    return findChild<QPushButton*>(name);
}

// ---------------------------------------------------------------- showing and leaving

void TMaterialForm::TranslateTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mSelection.items);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
}

// While mShowing is set CanLeave refuses, so the screen cannot be left half filled. Both ways out
// of this method have to clear it.
void TMaterialForm::showEvent(QShowEvent* event) {
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    NTool* first = Tools() != nullptr ? Tools()->GetFirstInstalledTool() : nullptr;
    if (first == nullptr) {
        // Without a tool the screen shows no material, but its texts in the operator's language.
        TranslateTexts();
        FitCaptions();
        // Cleared before the tool change, so that its commit stores nothing and its redraw of the
        // material returns at once.
        mSelection.material = nullptr;
        ToolSelectionChange();
        mPositions->MarkSelected(0);
        mShowing = false;
        return;
    }
    // Set before ToolSelectionChange, which reads the selected position to find the tool.
    mPositions->SetSelected(first->GetPosition());
    TranslateTexts();
    setWindowTitle(AppendTestBuildBanner(windowTitle()));
    CLanguage::SetFormFontSize(this, 12);
    FitCaptions();
    // A field still focused from the last showing is dropped here; otherwise the tool change below
    // would validate it.
    mSelection.focused = nullptr;
    mSelection.focusedIndex = -1;
    ToolSelectionChange();
    mList->ResetScroll();
    for (CTextItem* item : mSelection.items) {
        if (item->ClassName() == "CDoubleEditItem" &&
            item->GetKey().find("_LENS_RPM") != std::string::npos) {
            // Read at each showing with a tool, so a changed MaxFeedRate setting applies the next
            // time the screen opens.
            static_cast<CDoubleEditItem*>(item)->SetMaximum(Settings().MaxFeedRate);
        }
    }
    // The scroll bar's value serves as the material's place in the list, so after ResetScroll this
    // takes the material at the reset position. If none is found, the null material keeps the
    // commit below from storing.
    mSelection.material = Materials()->FindMaterial(mList->ScrollBar()->value());
    std::vector<std::string> names;
    Materials()->ReadDefaultTypes(names);
    mValues->ListDefaults(names, Materials()->mMaterialDefaultsType.GetValue());
    ShowCurrentMaterial();
    CommitPages();
    // Repeats the tool change now that the material is known, and marks the panel. A repeated
    // LMATID or an invalid focused value makes it return early, with the panel not marked.
    SelectPosition(first->GetPosition());
    mList->HighlightCurrentRow();
    mShowing = false;
}

bool TMaterialForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        const bool handled = TBlankForm::event(event);
        // A rename under way keeps typing: the window system activates the screen again after a
        // box over it (the duplicate name's, the access lock), with no window manager only at the
        // operator's next touch, which may be the name's first key.
        if (mSelection.focused != nullptr && !mSelection.editingName) {
            // Starts the edit again after the base class has handled the activation.
            mSelection.focused->BeginEdit();
        }
        if (!mSelection.editingName) {
            mList->Keyboard()->hide();
        }
        GetStatusBar()->setFocus();
        return handled;
    }
    return TBlankForm::event(event);
}

// With a repeated LMATID or no material, nothing is stored or saved here. Past this check Tools()
// is non-null, because the material came from its catalogue.
void TMaterialForm::hideEvent(QHideEvent* event) {
    if (mList->CheckDuplicateLmatids() || mSelection.material == nullptr) {
        TBlankForm::hideEvent(event);
        return;
    }
    TBlankForm::hideEvent(event);
    mValues->Store();
    NSetupSystem& files = Tools()->GetSetupSystem();
    files.SaveFiles(true);
    files.StartAutoSave(2);
}

void TMaterialForm::closeEvent(QCloseEvent* event) {
    // A close that may not leave (a value out of range, a repeated LMATID, a rename under way)
    // keeps the screen; otherwise the shutdown question decides.
    if (!CanLeave(true)) {
        event->ignore();
        return;
    }
    TBlankForm::closeEvent(event);
}

// The checks run before anything is stored, so a refusal leaves the settings as they were. The
// material's page values are not written here but in hideEvent, once the screen really goes.
bool TMaterialForm::CanLeave(bool resetScroll) {
    if (!mList->MayLeave()) {
        return false;
    }
    if (mShowing) {
        return false;
    }
    if (mSelection.focused != nullptr && !mSelection.focused->Validate()) {
        return false;
    }
    if (mList->CheckDuplicateLmatids()) {
        return false;
    }
    CLanguage::StoreItems(mSelection.items);
    // A failed save is logged and does not keep the operator on the screen.
    if (!Settings().Save()) {
        NLog::Write(MaterialLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    if (resetScroll) {
        mList->ResetScroll();
        if (mSelection.focused != nullptr) {
            mSelection.focused->Validate();
        }
    }
    return true;
}

// At 100 percent or more the label is empty. Below that the number goes into the translatable
// format: 80 with `Feed: %d%%` reads "Feed: 80%".
void TMaterialForm::ShowFeedRate() {
    const int32_t percent = GetFeedRatePercent();
    if (percent >= 100) {
        mFeedRateLabel->clear();
        return;
    }
    const NUtils::NSafeFormatResult text =
        NUtils::SafeFormat(mFeedRateFormat->GetText().toStdString(), {percent});
    mFeedRateLabel->setText(QString::fromStdString(text.text));
}

// ---------------------------------------------------------------- touches and keys

bool TMaterialForm::eventFilter(QObject* watched, QEvent* event) {
    // Qt reports the second of two quick presses as a double click in place of a press. Without it
    // here, a fast second touch would be lost.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press) {
        // Rows count from 0 and a negative result means none, while positions count from 1 and 0
        // means none; hence the two different tests.
        if (const int row = mList->RowOf(watched); row >= 0) {
            RowTouched(row);
            return true;
        }
        if (const int position = mPositions->PositionOf(watched); position > 0) {
            SelectPosition(position);
            return true;
        }
        if (watched == mValues->Pages()->tabBar()) {
            // The page change waits for a valid value in the focused field.
            if (mSelection.focused != nullptr && !mSelection.focused->Validate()) {
                // Swallowing the press keeps the tab bar from changing the page.
                return true;
            }
            return TBlankForm::eventFilter(watched, event);
        }
        // A press on a watched widget not matched above is taken as one on a page's value control
        // and does not reach the widget itself. Install this filter on another kind of widget only
        // with a branch of its own above.
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            PageControlTouched(widget);
            return true;
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

void TMaterialForm::PageControlTouched(QWidget* control) {
    if (mSelection.editingName) {
        return;
    }
    // A reference, so that SelectItemOfControl below changes the shared focus itself and not a
    // copy.
    CTextItem*& focused = mSelection.focused;
    // IsLmatidItem has to answer false for a null item, as the focused item is used straight after
    // it.
    if (mValues->IsLmatidItem(focused) && focused->GetControl() != control &&
        mList->CheckDuplicateLmatids()) {
        return;
    }
    if (mList->CheckDuplicateLmatids()) {
        return;
    }
    // Taken before the focus moves, to tell a first touch from a second. The first touch on an
    // edit field just focuses it and the second steps its value; a check box is stepped by the
    // first touch too.
    const bool same = focused != nullptr && focused->GetControl() == control;
    if (!same && (focused == nullptr || focused->Validate())) {
        CLanguage::SelectItemOfControl(control, mSelection.items, mSelection.focusedIndex, focused);
        if (focused != nullptr) {
            focused->BeginEdit();
        }
    }
    // If the old field failed to validate, the focus has not moved, and this test keeps the touch
    // from stepping the wrong value.
    if (focused != nullptr && focused->GetControl() == control &&
        (same || qobject_cast<QCheckBox*>(control) != nullptr) && GetKeypad() != nullptr) {
        // A touch on a box, or a second touch, steps the value as the keypad's "+" would.
        GetKeypad()->HandleKey(NKeyCode::Plus);
    }
    mList->SelectRowMaterial();
    mList->LightMaterialRow();
    GetStatusBar()->setFocus();
}

void TMaterialForm::HandleKey(uint16_t code) {
    const bool upDown = code == NKeyCode::FieldUp || code == NKeyCode::FieldDown;
    TItemList& items = mSelection.items;
    if (mValues->IsLmatidItem(mSelection.focused) && upDown) {
        // Checked before the key is dispatched, because the dispatch would move the focus off the
        // field with the repeated code.
        if (mList->CheckDuplicateLmatids()) {
            return;
        }
        CLanguage::DispatchKey(code, items, mSelection.focusedIndex, mSelection.focused);
        CommitPages();
        mList->HighlightCurrentRow();
    } else if (!upDown) {
        // Noted before the dispatch, which may change the focused item. A key typed in an LMATID
        // field is committed at once, so the check for repeats sees the new code.
        const bool lmatid = mValues->IsLmatidItem(mSelection.focused);
        CLanguage::DispatchKey(code, items, mSelection.focusedIndex, mSelection.focused);
        if (lmatid) {
            CommitPages();
        }
        if (mSelection.editingName && code == NKeyCode::Back) {
            mList->ResetNameToType();
        }
    } else {
        // The focus moves among the name rows and the page on display only: the others are
        // hidden with their sheets.
        CLanguage::DispatchKey(code, items, mSelection.focusedIndex, mSelection.focused);
        mList->HighlightCurrentRow();
    }
    GetStatusBar()->setFocus();
}

// ---------------------------------------------------------------- pages and tools

void TMaterialForm::SelectPosition(int position) {
    // Both refusals come before anything changes, so the old position stays selected and its panel
    // stays marked.
    if (mList->CheckDuplicateLmatids()) {
        return;
    }
    if (mSelection.focused != nullptr && !mSelection.focused->Validate()) {
        return;
    }
    mPositions->SetSelected(position);
    ToolSelectionChange();
    mPositions->MarkSelected(position);
}

// The new position is already selected here, but mSelection.tool is still the old tool. Going from
// position 2 to 3, CommitPages stores while the tool is that of position 2, and its
// ShowCurrentMaterial then fetches the one at 3. Fetching the tool earlier would put the old
// page's values into the new tool.
void TMaterialForm::ToolSelectionChange() {
    if (mList->CheckDuplicateLmatids()) {
        return;
    }
    // The page stays as chosen; one the new tool lacks gives way as its tab is hidden.
    CommitPages();
    if (mSelection.focused != nullptr) {
        mSelection.focused->Validate();
    }
    // Shown again because validating the focused field comes after the commit's own redraw.
    ShowCurrentMaterial();
    mPositions->ShowToolPositions();
    mValues->ShowTabsForTool();
    mList->ShowButtons();
    mList->SelectRowMaterial();
    mList->FocusMaterialRow();
    if (!mList->CheckDuplicateLmatids() && Tools() != nullptr) {
        // Needed when there is no material: ShowCurrentMaterial then returns before it sets the
        // tool.
        mSelection.tool = Tools()->GetToolAtPosition(mPositions->SelectedPosition());
    }
}

void TMaterialForm::CommitPages() {
    mValues->ChooseDefaults();
    // An empty holder position gives a null tool, and then nothing is stored, the General page's
    // values included.
    if (mSelection.material != nullptr && mSelection.tool != nullptr) {
        mValues->Store();
    }
    ShowCurrentMaterial();
    mValues->ShowTabsForTool();
}

// Follows the selected position, so the tool on display can become null here. Call it after
// storing, since it replaces what the pages show.
void TMaterialForm::ShowCurrentMaterial() {
    if (mSelection.material == nullptr || Materials() == nullptr) {
        return;
    }
    mSelection.tool = Tools()->GetToolAtPosition(mPositions->SelectedPosition());
    mList->ShowRows();
    mValues->Show();
}

void TMaterialForm::RestoreClick(bool all) {
    // A restore rewrites the material's values: it asks the lock as a change on the screen does,
    // before its question (a refusal changes nothing).
    if (GetKeypad() != nullptr && !GetKeypad()->PassesLock()) {
        GetStatusBar()->setFocus();
        return;
    }
    if (mValues->Restore(all)) {
        ShowCurrentMaterial();
    }
    if (all) {
        // Restore All can affect which pages the tool offers, so the tabs are brought up to date,
        // even when Restore returned false.
        mValues->ShowTabsForTool();
    }
    GetStatusBar()->setFocus();
}

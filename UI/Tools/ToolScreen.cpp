/*
 * Puts the tool screen together and passes touches, keys and navigation on to its three parts: the
 * position columns, the machine cycles and the status display. The parts share one list of items,
 * mItems, with its focused item; the form selects, validates and stores through it, and returns
 * the keyboard focus to the status bar after a touch or key. On showing, texts are translated and
 * values loaded before an item is activated. Navigation away asks CanLeave and then runs
 * LeaveScreen, which stores the choices, applies them and saves the settings.
 */
#include "UI/Tools/ToolScreen.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "UI/Tools/ToolDetailForm.h"
#include "src/cycles/NToolChanger.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/NAxis.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NUnset.h"

namespace {

// Made on first use, so it does not depend on the order in which statics of different sources are
// initialised.
const NLogSource& ToolLog() {
    static const NLogSource source("ToolScreen");
    return source;
}

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

// The steps build on each other: CreateFrame makes the three parts, BuildColumns the widgets that
// ConnectColumnButtons and the item builders need, and RefreshTexts runs once the list of items is
// complete.
TToolForm::TToolForm(TScreenContext& context, std::unique_ptr<TToolMachine> machine, QWidget* owner)
    : TBlankForm(owner, kPanels, context.accessLock),
      mContext(context),
      mMachine(std::move(machine)) {
    SetSettings(mContext.settings);
    setWindowTitle("Tool Screen");
    setObjectName("ToolForm");
    SetBorderIcons();
    const QList<QLabel*> panels =
        GetStatusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Stops at the smaller of the two counts, so fewer panels than kPanels are no problem. Those
    // from index 7 on are centred.
    for (int i = 0; i < kPanels && i < panels.size(); ++i) {
        panels[i]->setFixedWidth(TToolStatus::kPanelWidths[static_cast<size_t>(i)]);
        if (i >= 7) {
            panels[i]->setAlignment(Qt::AlignCenter);
        }
    }
    // The status refresh is the screen's own: its base panels stand five places further on.
    QObject::disconnect(GetStatusTimer(), &QTimer::timeout, this, nullptr);
    // Must follow the disconnect above, which drops the timer's timeout connections to this form
    // and would take this one too.
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { StatusTick(); });

    CreateFrame();
    mPositions->BuildColumns(mSelectionBox, this);
    ConnectColumnButtons();
    mPositions->BuildChoiceItems(GetStatusBar());
    mPositions->BuildButtonItems(mCycles->AllCalibrateButton());
    mStatus->BuildButtonItems();
    mStatus->BuildTexts();
    // Done after the builders: an item added later would lack the section under which RefreshTexts
    // translates.
    for (CTextItem* item : mItems.items) {
        item->SetSection(kSection);
    }
    RefreshTexts();
}

TToolForm::~TToolForm() {
    // A cycle still running is stopped and its thread joined before it goes with the screen.
    mCycles.reset();
    // Deleted in the destructor's body, so the items are gone before mPositions, a member,
    // destroys the list groups they were given.
    CLanguage::DeleteItems(mItems.items);
}

NSetup& TToolForm::Settings() const {
    return *mContext.settings;
}

NListOfTools* TToolForm::Tools() const {
    return mContext.settings != nullptr ? mContext.settings->GetToolCatalogue() : nullptr;
}

std::string TToolForm::DataFolder() const {
    return NToolPictures::DataFolder(Settings());
}

// ---------------------------------------------------------------- construction

void TToolForm::CreateFrame() {
    mItems.Add<CFormItem>("FRM_TOOL_SCREEN", this, Text("Tool Screen"));
    if (mContext.navigator != nullptr) {
        // The step answers false to stay. LeaveScreen runs only once CanLeave has agreed, so a
        // type without a style is not saved on this way out.
        const auto column = mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Tool, QRect(4, 8, 82, 65), 76,
            [this] {
                if (!CanLeave()) {
                    return false;
                }
                LeaveScreen();
                return true;
            },
            mItems.items);
        for (const auto& [entry, control] : column) {
            // This screen's own entry is left out, so EnableControls does not switch it.
            if (entry->id != TScreenId::Tool) {
                mNavigation.push_back(control);
            }
        }
    }
    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 610, 80, 80), true, 27);
    TToolStatus::TSteps steps;
    // The steps look up mCycles and mSelectionBox when they are called. Both are made further
    // down, so mStatus must not call cycleHeld or wrapCaptions while it is being built.
    steps.cycleHeld = [this] { return mCycles->IsCycleHeld(); };
    steps.wrapCaptions = [this] { WrapCaptions(); };
    steps.passesLock = [this] { return GetKeypad() == nullptr || GetKeypad()->PassesLock(); };
    mStatus = std::make_unique<TToolStatus>(mContext, mItems, GetStatusBar(), mFeedRateLabel,
                                            std::move(steps));
    mPositions = std::make_unique<TToolPositions>(mContext, mItems);
    // Made last of the three, since it takes references to the other two. It gets the machine as a
    // plain pointer; the form keeps the ownership.
    mCycles = std::make_unique<TToolCycles>(mContext, mItems, mMachine.get(), *mPositions, *mStatus,
                                            this, [this](bool enable) { EnableControls(enable); });

    // The group box ends at the form's right edge.
    mSelectionBox = new QGroupBox(Text("Tool Selection"), this);
    mSelectionBox->setObjectName("ToolSelectionBox");
    mSelectionBox->setGeometry(88, 0, kClientWidth - 88, 539);
    mItems.Add<CGroupBoxItem>("GBX_TOOL_SELECTION", mSelectionBox, Text("Tool Selection"));
    struct TLabel {
        const char* name;
        const char* key;
        const char* english;
        int top;
    };
    // The labels end at 4 + 100 = 104, 12 pixels before the first column at 116, and their tops
    // follow those of the edits at 20, 51 and 82.
    for (const TLabel& row : {TLabel{"PositionLabel", "LBL_POSITION", "Position", 24},
                              TLabel{"TypeLabel", "LBL_TYPE", "Type", 53},
                              TLabel{"StyleLabel", "LBL_STYLE", "Style", 84}}) {
        auto* label = new QLabel(Text(row.english), mSelectionBox);
        label->setObjectName(row.name);
        label->setGeometry(4, row.top, 100, 19);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        mItems.Add<CLabelItem>(row.key, label, Text(row.english));
    }
    // Has to come before the constructor's call of BuildButtonItems, which is handed the button
    // made here.
    mCycles->BuildAllCalibrate(mSelectionBox);
    mStatus->BuildButtons(mSelectionBox);

    mStatus->BuildCurrentTool(this);
}

void TToolForm::ConnectColumnButtons() {
    // What a touch on each button of position n does, in the buttons' order.
    const std::function<void(int)> clicks[] = {
        [this](int n) { OpenToolDetailDialog(n); }, [this](int n) { mCycles->CalibrateSize(n); },
        [this](int n) { mCycles->CalibrateLength(n); }, [this](int n) { mCycles->PickTool(n); },
        [this](int n) { mStatus->SetActiveTool(n); }};
    // clicks[row] belongs to kButtons[row]. Reordering one without the other would put an action,
    // such as picking a tool, on the wrong button.
    for (int n = 1; n <= kPositions; ++n) {
        for (size_t row = 0; row < std::size(TToolPositions::kButtons); ++row) {
            QPushButton* button = Column(n).*TToolPositions::kButtons[row];
            // The handler holds copies of n and its function, because the clicks array ends with
            // this method.
            QObject::connect(button, &QPushButton::clicked, this,
                             [n, click = clicks[row]] { click(n); });
        }
    }
}

// Also handed to mCycles as a callback, so a cycle can switch the screen's controls from its side.
// The parts switch their own controls; the keypad is skipped when there is none.
void TToolForm::EnableControls(bool enable) {
    if (GetKeypad() != nullptr) {
        GetKeypad()->EnableKeys(enable);
    }
    for (QWidget* entry : mNavigation) {
        entry->setEnabled(enable);
    }
    mPositions->EnableEdits(enable);
    mCycles->EnableControls(enable);
    mStatus->CurrentToolLabel()->setEnabled(enable);
}

// The base form's own timeout connection was cut in the constructor, so its refresh has to be
// called from here.
void TToolForm::StatusTick() {
    StatusTimerTimer(true);
    mStatus->ShowStatus(GetFeedRatePercent());
}

// Keys are not unique: BTN_PICK_TOOL is given to the items of seven buttons. The first match in
// the list's order is the answer, null when there is none.
CTextItem* TToolForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems.items) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

void TToolForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems.items);
    }
}

// The open edit is validated, then stored, applied and saved, so that the look-ups below work with
// the choice as it stands on the screen.
void TToolForm::OpenToolDetailDialog(int position) {
    if (mItems.focused != nullptr) {
        mItems.focused->Validate();
    }
    CLanguage::StoreItems(mItems.items);
    Settings().ApplyToolPositions();
    Settings().Save();
    NListOfTools* tools = Tools();
    const TToolDetailKind* kind = NToolDetailKinds::For(Settings().ToolTypes[position - 1],
                                                        Settings().ToolProfiles[position - 1]);
    // A dialog needs the catalogue, a tool at the position and a detail kind for its type and
    // style. When one is missing, a log entry is written and the screen stays as it was.
    if (tools != nullptr && tools->GetToolAtPosition(position) != nullptr && kind != nullptr) {
        TToolDetailForm dialog(mContext, tools, position, *kind, this);
        // The controls are off while the dialog runs and are back on before the edit is resumed
        // below.
        EnableControls(false);
        mCycles->RunDialog(dialog);
        EnableControls(true);
    } else {
        NLog::Write(ToolLog(), NLogCategory::Ui, 2,
                    "Position %d holds no tool with details; none shown.", position);
    }
    // Resumes the item validated at the top, whether or not a dialog was shown.
    if (mItems.focused != nullptr) {
        mItems.focused->BeginEdit();
    }
    GetStatusBar()->setFocus();
}

void TToolForm::WrapCaptions() {
    // findChildren searches the whole box, so buttons other than those of the columns are wrapped
    // as well.
    for (QPushButton* button : mSelectionBox->findChildren<QPushButton*>()) {
        NControls::WrapCaption(button, 14);
    }
}

// ---------------------------------------------------------------- show, activate, leave

void TToolForm::RefreshTexts() {
    // Fitting and wrapping depend on the texts and so follow the translation. MarkKeptPositions
    // comes before LoadItems, so the items of kept positions are already inactive when values are
    // loaded.
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems.items);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    setWindowTitle(AppendTestBuildBanner(windowTitle()));
    FitNavigationCaptions(this);
    CLanguage::FitCaptions(mItems.items);
    WrapCaptions();
    mStatus->FitStatusPanels();
    mPositions->MarkKeptPositions();
    CLanguage::LoadItems(mItems.items);
}

void TToolForm::showEvent(QShowEvent* event) {
    // While this is set CanLeave refuses, so a navigation touch handled in the middle of the
    // showing cannot leave a half-prepared screen.
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    CLanguage::SetFormFontSize(this, 12);
    // Follows the font size, because the captions are fitted to it.
    RefreshTexts();
    mStatus->ResetToolStore();
    // Each showing through the navigation starts afresh; a dialog or a box closing over the
    // screen does not come this way.
    Activate();
    mShowing = false;
}

void TToolForm::Activate() {
    // An item still in edit is finished first. The focus is then cleared (null and -1), so the
    // search does not carry on from the last showing's item.
    if (mItems.focused != nullptr) {
        mItems.focused->Validate();
    }
    mItems.focused = nullptr;
    mItems.focusedIndex = -1;
    CLanguage::FindFocusedItem(mItems.items, mItems.focused, mItems.focusedIndex);
    if (mItems.focused != nullptr) {
        mItems.focused->BeginEdit();
    }
    GetStatusBar()->setFocus();
    mStatus->ShowToolStoreClosed();
    WrapCaptions();
    mStatus->ShowCurrentTool();
}

bool TToolForm::CanLeave() {
    if (mShowing) {
        return false;
    }
    // A type without a style names no tool, so the position would be kept empty: the operator
    // is shown the type's help (choose the style after the type) on the style to choose, and
    // stays. The type "---" empties the position.
    if (const int position = mPositions->PositionWithoutStyle(); position != 0) {
        // The style edit is selected before the help appears, so it is the item in edit when the
        // operator returns to it.
        ControlTouched(Column(position).style);
        NLog::Write(ToolLog(), NLogCategory::Ui, 2,
                    "Position %d has a tool type but no style; the screen stays", position);
        mPositions->ShowTypeHelp();
        return false;
    }
    // With the positions in order, the decision rests with mStatus.
    return mStatus->MayLeave();
}

void TToolForm::LeaveScreen() {
    if (mItems.focused != nullptr) {
        mItems.focused->Validate();
    }
    if (mContext.watchCycle) {
        mContext.watchCycle(nullptr);
    }
    CLanguage::StoreItems(mItems.items);
    Settings().ApplyToolPositions();
    // A failed save is logged and the leaving goes on; the choices have been applied by then.
    if (!Settings().Save()) {
        NLog::Write(ToolLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    // Comes after ApplyToolPositions, so the layouts are built for the tools of the new positions.
    // The catalogue's own count sets the range, and positions without a tool are skipped.
    if (NListOfTools* tools = Tools()) {
        for (uint32_t n = 1; n <= tools->GetPositionCount(); ++n) {
            if (NTool* tool = tools->GetToolAtPosition(static_cast<int32_t>(n))) {
                tool->BuildLayout();
            }
        }
    }
    // Pressed only when open, so leaving never triggers the click on a closed tool store.
    if (mStatus->IsToolStoreOpen()) {
        mStatus->ToolStoreClick();
    }
}

void TToolForm::closeEvent(QCloseEvent* event) {
    // The program's end is asked of the event loop: the positions are saved before it comes.
    TBlankForm::closeEvent(event);
    // The base class settles whether the close is accepted; a refused one must not store or save
    // anything.
    if (event->isAccepted()) {
        LeaveScreen();
    }
}

void TToolForm::ReloadSettings() {
    // Nothing is stored first, so choices not yet saved give way to the file's. The marks are
    // renewed between loading the settings and loading the items, as the new values may change
    // which positions are kept.
    mCycles->CloseBusyBox();
    Settings().Load();
    mPositions->MarkKeptPositions();
    CLanguage::LoadItems(mItems.items);
    mStatus->StartToolUpdate();
}

// ---------------------------------------------------------------- type and style choice

// ---------------------------------------------------------------- touch and keys

bool TToolForm::eventFilter(QObject* watched, QEvent* event) {
    // Qt reports the second press of a quick pair as a double click, so both types count as
    // touches.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        bool position = false;
        if (QWidget* edit = mPositions->TouchedEdit(watched, position)) {
            ControlTouched(edit);
            // The event ends here, so the edit does not place a cursor or select text by itself.
            return true;
        }
        if (position) {
            GetStatusBar()->setFocus();
            return true;
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

void TToolForm::ControlTouched(QWidget* control) {
    // A touch on the item already in edit does not restart it. Otherwise the old item is validated
    // before the selection moves, and the new one is checked for null because the control may have
    // no item to select.
    if (mItems.focused == nullptr || mItems.focused->GetControl() != control) {
        if (mItems.focused != nullptr) {
            mItems.focused->Validate();
        }
        CLanguage::SelectItemOfControl(control, mItems.items, mItems.focusedIndex, mItems.focused);
        if (mItems.focused != nullptr) {
            mItems.focused->BeginEdit();
        }
    }
    GetStatusBar()->setFocus();
}

bool TToolForm::FormKeyPress(const QWidget* window, QKeyEvent& event) {
    const bool ctrlC = event.key() == Qt::Key_C && (event.modifiers() & Qt::ControlModifier) != 0;
    // The busy box counts as well, so the reload can be asked for while it covers the screen;
    // ReloadSettings closes it first.
    if (!ctrlC || (window != this && window != mCycles->BusyBox())) {
        return false;
    }
    event.accept();
    ReloadSettings();
    return true;
}

void TToolForm::HandleKey(uint16_t code) {
    // The index and the focused item are passed as a pair and must stay in step, or keys and
    // touches would work on different items.
    CLanguage::DispatchKey(code, mItems.items, mItems.focusedIndex, mItems.focused);
    GetStatusBar()->setFocus();
}

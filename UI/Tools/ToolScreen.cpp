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
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "UI/Tools/ToolDetailForm.h"
#include "src/cycles/NCalibrationCycle.h"
#include "src/cycles/NToolChanger.h"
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

const NLogSource& ToolLog() {
    static const NLogSource source("ToolScreen");
    return source;
}

constexpr int kColumnLeft = 116;
constexpr int kColumnStep = 116;
constexpr int kColumnWidth = 109;
constexpr uint32_t kYesNo = 4;
constexpr int kNo = 7;

// The rows of buttons under the positions: the first button of a row carries the key and the
// text, the others copy its caption.
struct TButtonRow {
    const char* name;
    const char* key;
    const char* english;
    int top;
    int height;
    QPushButton* TToolForm::TColumn::*button;
    // What a touch on the button of position n does.
    void (TToolForm::*click)(int position);
};
constexpr TButtonRow kButtonRows[] = {
    {"Tool%1DetailButton", "BTN_TOOL_DETAILS", "Details", 150, 25, &TToolForm::TColumn::details,
     &TToolForm::OpenToolDetailDialog},
    {"Tool%1CalibrateSize", "BTN_TOOL_CALIBRATE_SIZE", "Calibrate Tool Size", 179, 48,
     &TToolForm::TColumn::calibrateSize, &TToolForm::CalibrateSize},
    {"Tool%1CalibrateButton", "BTN_TOOL_CALIBRATE_LENGTH", "Calibrate Tool Length", 231, 48,
     &TToolForm::TColumn::calibrateLength, &TToolForm::CalibrateLength},
    {"PickTool%1Button", "BTN_PICK_TOOL", "Pick Tool", 283, 48, &TToolForm::TColumn::pick,
     &TToolForm::PickTool},
    {"Tool%1SetActive", "BTN_SET_ACTIVE", "Set Active", 335, 25, &TToolForm::TColumn::setActive,
     &TToolForm::SetActiveTool},
};

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QRect& bounds) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(bounds);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The choices' edits: a size at which the longest choice fits its edit.
QFont EditFont(QFont font) {
    font.setPixelSize(14);
    return font;
}

}  // namespace

TToolForm::TToolForm(TScreenContext& context, std::unique_ptr<TToolMachine> machine, QWidget* owner)
    : TBlankForm(owner, kPanels), mContext(context), mMachine(std::move(machine)) {
    SetSettings(mContext.settings);
    setWindowTitle("Tool Screen");
    setObjectName("ToolForm");
    SetBorderIcons();
    const QList<QLabel*> panels =
        GetStatusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < kPanels && i < panels.size(); ++i) {
        panels[i]->setFixedWidth(kPanelWidths[static_cast<size_t>(i)]);
        if (i >= 7) {
            panels[i]->setAlignment(Qt::AlignCenter);
        }
    }
    // The status refresh is the screen's own: its base panels stand five places further on.
    QObject::disconnect(GetStatusTimer(), &QTimer::timeout, this, nullptr);
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { StatusTick(); });
    mToolUpdateTimer = new NShell::TFormTimer(this, kToolUpdateMs);
    QObject::connect(mToolUpdateTimer, &QTimer::timeout, this, [this] { ToolUpdateTick(); });

    CreateFrame();
    CreateColumns();
    CreateChoiceItems();
    CreateButtonItems();
    CreateTexts();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    RefreshTexts();
}

TToolForm::~TToolForm() {
    // A cycle still running is stopped and its thread joined before it goes with the screen.
    for (NCycle* cycle : {static_cast<NCycle*>(mCalibrationCycle.get()),
                          static_cast<NCycle*>(mToolChangeCycle.get())}) {
        if (cycle != nullptr) {
            cycle->DetachAndWait(this);
            cycle->Stop();
            cycle->WaitForEnd();
        }
    }
    CLanguage::DeleteItems(mItems);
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
    Add<CFormItem>("FRM_TOOL_SCREEN", this, Text("Tool Screen"));
    if (mContext.navigator != nullptr) {
        const auto column = mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Tool, QRect(4, 8, 82, 65), 76,
            [this] {
                if (!CanLeave()) {
                    return false;
                }
                LeaveScreen();
                return true;
            },
            mItems);
        for (const auto& [entry, control] : column) {
            if (entry->id != TScreenId::Tool) {
                mNavigation.push_back(control);
            }
        }
    }
    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 610, 80, 80), true, 27);

    // The group box ends at the form's right edge.
    mSelectionBox = new QGroupBox(Text("Tool Selection"), this);
    mSelectionBox->setObjectName("ToolSelectionBox");
    mSelectionBox->setGeometry(88, 0, kClientWidth - 88, 539);
    Add<CGroupBoxItem>("GBX_TOOL_SELECTION", mSelectionBox, Text("Tool Selection"));
    struct TLabel {
        const char* name;
        const char* key;
        const char* english;
        int top;
    };
    for (const TLabel& row : {TLabel{"PositionLabel", "LBL_POSITION", "Position", 24},
                              TLabel{"TypeLabel", "LBL_TYPE", "Type", 53},
                              TLabel{"StyleLabel", "LBL_STYLE", "Style", 84}}) {
        auto* label = new QLabel(Text(row.english), mSelectionBox);
        label->setObjectName(row.name);
        label->setGeometry(4, row.top, 100, 19);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Add<CLabelItem>(row.key, label, Text(row.english));
    }
    mAllCalibrate = MakeButton(mSelectionBox, "ToolAllCalibrateButton", QRect(4, 229, 106, 48));
    mAllCalibrate->setText(Text("Calibrate All Tool Length"));
    mToolStore = MakeButton(mSelectionBox, "ToolStore", QRect(4, 316, 107, 65));
    mToolStore->setText(Text("Close Tool Store"));
    mChuckOpen = MakeButton(mSelectionBox, "SpindleChuckOpen", QRect(4, 400, 107, 61));
    mChuckOpen->setText(Text("Open Spindle Clamp"));
    mChuckClose = MakeButton(mSelectionBox, "SpindleChuckClose", QRect(4, 472, 107, 57));
    mChuckClose->setText(Text("Close Spindle Clamp"));
    for (QPushButton* button : {mAllCalibrate, mToolStore, mChuckOpen, mChuckClose}) {
        button->setFont(EditFont(button->font()));
    }
    QObject::connect(mAllCalibrate, &QPushButton::clicked, this, [this] { CalibrateLength(0); });
    QObject::connect(mToolStore, &QPushButton::clicked, this, [this] { ToolStoreClick(); });
    QObject::connect(mChuckOpen, &QPushButton::clicked, this, [this] { SpindleChuckOpenClick(); });
    QObject::connect(mChuckClose, &QPushButton::clicked, this,
                     [this] { SpindleChuckCloseClick(); });

    auto* panel = new QWidget(this);
    panel->setObjectName("CurrentToolPanel");
    panel->setGeometry(0, 699, 686, 20);
    mCurrentTool = new QLabel(Text("Current Tool"), panel);
    mCurrentTool->setObjectName("CurrentTool");
    mCurrentTool->setGeometry(8, 1, 670, 19);
}

void TToolForm::CreateColumns() {
    for (int n = 1; n <= kPositions; ++n) {
        TColumn& column = mColumns[static_cast<size_t>(n - 1)];
        const int left = kColumnLeft + kColumnStep * (n - 1);
        column.position = new QLineEdit(QString::number(n), mSelectionBox);
        column.position->setObjectName(QString("Tool%1Position").arg(n));
        column.position->setGeometry(left, 20, kColumnWidth, 27);
        column.position->setReadOnly(true);
        column.position->setFocusPolicy(Qt::NoFocus);
        QPalette face = column.position->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        column.position->setPalette(face);
        column.position->installEventFilter(this);
        column.type = new QLineEdit(mSelectionBox);
        column.type->setObjectName(QString("Tool%1Type").arg(n));
        column.type->setGeometry(left, 51, kColumnWidth, 27);
        column.type->setReadOnly(true);
        column.type->setFocusPolicy(Qt::NoFocus);
        column.type->setCursor(Qt::ArrowCursor);
        column.type->installEventFilter(this);
        column.type->setFont(EditFont(column.type->font()));
        column.style = new QTextEdit(mSelectionBox);
        column.style->setObjectName(QString("Tool%1Style").arg(n));
        column.style->setGeometry(left, 82, kColumnWidth, 64);
        column.style->setReadOnly(true);
        column.style->setFocusPolicy(Qt::NoFocus);
        column.style->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column.style->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column.style->viewport()->setCursor(Qt::ArrowCursor);
        column.style->viewport()->installEventFilter(this);
        column.style->installEventFilter(this);
        column.style->setFont(EditFont(column.style->font()));
        for (const TButtonRow& row : kButtonRows) {
            QPushButton* button = MakeButton(mSelectionBox, QString(row.name).arg(n),
                                             QRect(left, row.top, kColumnWidth, row.height));
            button->setText(Text(row.english));
            column.*row.button = button;
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, n, click = row.click] { (this->*click)(n); });
        }
        column.picture = new TToolPicture(mSelectionBox);
        column.picture->setObjectName(QString("Tool%1Image").arg(n));
        column.picture->setGeometry(left, 367, kColumnWidth, 162);
        column.picture->hide();
    }
}

void TToolForm::CreateChoiceItems() {
    mTypeGroup = std::make_unique<CListGroup>();
    const QWidget* typeEdit = mColumns[0].type;
    for (const NToolChoices::TChoice& choice : NToolChoices::Types()) {
        Add<CListEntry>(choice.key, Text(choice.english), choice.value, mTypeGroup.get(),
                        typeEdit->width(), typeEdit->height());
    }
    for (const NToolChoices::TStyleList& list : NToolChoices::StyleLists()) {
        mStyleLists.push_back(std::make_unique<CListGroup>());
        for (const NToolChoices::TChoice& choice : list.styles) {
            Add<CListEntry>(choice.key, Text(choice.english), choice.value,
                            mStyleLists.back().get(), 0, 0);
        }
    }
    auto* typeHint = Add<CHintLine>("HNT_TOOL_TYPE", GetStatusBar());
    typeHint->SetText(Text("Select the type of tool installed in this position."));
    auto* typeHelp = Add<CHelpBox>("HLP_TOOL_TYPE");
    mTypeHelp = typeHelp;
    typeHelp->SetTexts(Text("Tool Type"),
                       Text("Select the type of tool installed in this position.\nAfter the type "
                            "of tool is selected, make sure that the style is correct."));
    auto* styleHint = Add<CHintLine>("HNT_TOOL_STYLE", GetStatusBar());
    styleHint->SetText(Text("Select the style of tool installed in this position."));
    auto* styleHelp = Add<CHelpBox>("HLP_TOOL_STYLE");
    styleHelp->SetTexts(Text("Tool Style"),
                        Text("Select the style of tool installed in this position.\nTool "
                             "parameters will be set automatically based upon selection."));
    const TChangeCallback changed = [this](QWidget* control, uint16_t key) {
        ToolListChanged(control, key);
    };
    CListGroup* cutters =
        mStyleLists[static_cast<size_t>(NToolChoices::StyleListOfType(NToolType::Cutter))].get();
    for (int n = 1; n <= kPositions; ++n) {
        TColumn& column = mColumns[static_cast<size_t>(n - 1)];
        column.typeItem =
            Add<CListEditItem>("LST_TOOL_TYPE", column.type, &Settings().ToolTypes[n - 1],
                               mTypeGroup.get(), typeHint, typeHelp, changed);
        column.styleItem =
            Add<CListEditItem>("LST_TOOL_STYLE", column.style, &Settings().ToolProfiles[n - 1],
                               cutters, styleHint, styleHelp, changed);
    }
}

void TToolForm::CreateButtonItems() {
    for (const TButtonRow& row : kButtonRows) {
        if (row.button == &TColumn::calibrateLength) {
            Add<CButtonItem>("BTN_TOOL_CALIBRATE_ALL_LENGTH", mAllCalibrate,
                             Text("Calibrate All Tool Length"));
        }
        QPushButton* first = mColumns[0].*row.button;
        Add<CButtonItem>(row.key, first, Text(row.english));
        for (int n = 2; n <= kPositions; ++n) {
            Add<CButtonItem>(row.key, mColumns[static_cast<size_t>(n - 1)].*row.button, first);
        }
    }
    mOpenToolStoreItem =
        Add<CButtonItem>("BTN_OPEN_TOOL_STORE", mToolStore, Text("Open Tool Store"));
    mCloseToolStoreItem =
        Add<CButtonItem>("BTN_CLOSE_TOOL_STORE", mToolStore, Text("Close Tool Store"));
    mOpenSpindleChuckItem =
        Add<CButtonItem>("BTN_OPEN_SPINDLE_CHUCK", mChuckOpen, Text("Open Spindle Chuck"));
    mCloseSpindleChuckItem =
        Add<CButtonItem>("BTN_CLOSE_SPINDLE_CHUCK", mChuckClose, Text("Close Spindle Chuck"));
}

void TToolForm::CreateTexts() {
    mSpindleChuckMsg = Add<CMsgBox>("MSG_SPINDLE_CHUCK");
    mSpindleChuckMsg->SetTexts(Text("Warning"),
                               Text("Hold tool in place, and\npress OK to open spindle chuck."));
    mUnknownToolMsg = Add<CMsgBox>("MSG_UNKNOWN_TOOL_INSTALLED");
    mUnknownToolMsg->SetTexts(
        Text("Unknown Tool Installed"),
        Text("The currently installed tool is unknown.\nThe current tool will need to be "
             "specified before\na cycle can be run on the machine.\n\nDo you still wish to exit "
             "the Tool Screen?"));
    mCurrentToolText = Add<CStringItem>("STR_CURRENT_TOOL", Text("Current Tool = %d"));
    mNoCurrentToolText = Add<CStringItem>("STR_NO_CURRENT_TOOL", Text("No Tool Installed"));
    mUnknownToolText = Add<CStringItem>("STR_UNKNOWN_TOOL", Text("Unknown Tool Installed"));
    Add<CStringItem>("STR_LOADING_TOOL", Text("Loading tool for Z Calibration..."));
    mFeedRateText = Add<CStringItem>("STR_FEED_RATE", Text("Feed: %d%%"));
    mAxisTexts[0] = Add<CStringItem>("STR_X_POSITION", Text("X=%0.2f mm"));
    mAxisTexts[1] = Add<CStringItem>("STR_Y_POSITION", Text("Y=%0.2f mm"));
    mAxisTexts[2] = Add<CStringItem>("STR_Z_POSITION", Text("Z=%0.2f mm"));
    mAxisTexts[3] = Add<CStringItem>("STR_B_POSITION", Text("B=%0.2f\u00BA"));
    mAxisTexts[4] = Add<CStringItem>("STR_C_POSITION", Text("C=%0.2f\u00BA"));
}

CTextItem* TToolForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

void TToolForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

void TToolForm::OpenToolDetailDialog(int position) {
    if (mFocusedItem != nullptr) {
        mFocusedItem->Validate();
    }
    CLanguage::StoreItems(mItems);
    ApplyPositions();
    Settings().Save();
    NListOfTools* tools = Tools();
    const TToolDetailKind* kind = NToolDetailKinds::For(Settings().ToolTypes[position - 1],
                                                        Settings().ToolProfiles[position - 1]);
    if (tools != nullptr && tools->GetToolAtPosition(position) != nullptr && kind != nullptr) {
        TToolDetailForm dialog(mContext, tools, position, *kind, this);
        EnableControls(false);
        if (mRunDialog) {
            mRunDialog(dialog);
        } else {
            dialog.exec();
        }
        EnableControls(true);
    } else {
        NLog::Write(ToolLog(), NLogCategory::Ui, 2,
                    "Position %d holds no tool with details; none shown.", position);
    }
    if (mFocusedItem != nullptr) {
        mFocusedItem->BeginEdit();
    }
    GetStatusBar()->setFocus();
}

void TToolForm::WrapCaptions() {
    for (QPushButton* button : mSelectionBox->findChildren<QPushButton*>()) {
        NControls::WrapCaption(button, 14);
    }
}

// ---------------------------------------------------------------- show, activate, leave

void TToolForm::RefreshTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    setWindowTitle(AppendTestBuildBanner(windowTitle()));
    FitNavigationCaptions(this);
    CLanguage::FitCaptions(mItems);
    WrapCaptions();
    FitStatusPanels();
    MarkKeptPositions();
    CLanguage::LoadItems(mItems);
}

void TToolForm::showEvent(QShowEvent* event) {
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    CLanguage::SetFormFontSize(this, 12);
    RefreshTexts();
    const auto* store = mContext.machine != nullptr
                            ? dynamic_cast<const NPart*>(mContext.machine->GetToolStore())
                            : nullptr;
    mToolStore->setEnabled(store != nullptr && store->IsReady());
    // Each showing through the navigation starts afresh; a dialog or a box closing over the
    // screen does not come this way.
    Activate();
    mShowing = false;
}

void TToolForm::Activate() {
    if (mFocusedItem != nullptr) {
        mFocusedItem->Validate();
    }
    mFocusedItem = nullptr;
    mFocusedIndex = -1;
    CLanguage::FindFocusedItem(mItems, mFocusedItem, mFocusedIndex);
    if (mFocusedItem != nullptr) {
        mFocusedItem->BeginEdit();
    }
    GetStatusBar()->setFocus();
    mToolStoreOpen = false;
    mOpenToolStoreItem->SetAlternate(true);
    mCloseToolStoreItem->SetAlternate(false);
    mOpenSpindleChuckItem->SetAlternate(true);
    mCloseSpindleChuckItem->SetAlternate(true);
    WrapCaptions();
    ShowCurrentTool();
}

bool TToolForm::CanLeave() {
    if (mShowing) {
        return false;
    }
    // A type without a style names no tool, so the position would be kept empty: the operator
    // is shown the type's help (choose the style after the type) on the style to choose, and
    // stays. The type "---" empties the position.
    for (TColumn& column : mColumns) {
        if (!column.kept && column.typeItem->GetValue() != 0 && column.styleItem->GetValue() == 0) {
            ControlTouched(column.style);
            NLog::Write(ToolLog(), NLogCategory::Ui, 2,
                        "Position %d has a tool type but no style; the screen stays",
                        static_cast<int>(&column - mColumns.data()) + 1);
            mTypeHelp->ShowDefault();
            return false;
        }
    }
    if (mContext.machine != nullptr && mContext.machine->GetSpindle() != nullptr) {
        try {
            mContext.machine->GetSpindle()->CheckToolKnown();
        } catch (const NException&) {
            if (mUnknownToolMsg->Show(kYesNo) == kNo) {
                return false;
            }
        }
    }
    return true;
}

void TToolForm::LeaveScreen() {
    if (mFocusedItem != nullptr) {
        mFocusedItem->Validate();
    }
    if (mContext.watchCycle) {
        mContext.watchCycle(nullptr);
    }
    CLanguage::StoreItems(mItems);
    ApplyPositions();
    if (!Settings().Save()) {
        NLog::Write(ToolLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    if (NListOfTools* tools = Tools()) {
        for (uint32_t n = 1; n <= tools->GetPositionCount(); ++n) {
            if (NTool* tool = tools->GetToolAtPosition(static_cast<int32_t>(n))) {
                tool->BuildLayout();
            }
        }
    }
    if (mToolStoreOpen) {
        ToolStoreClick();
    }
}

void TToolForm::closeEvent(QCloseEvent* event) {
    // The program's end is asked of the event loop: the positions are saved before it comes.
    TBlankForm::closeEvent(event);
    if (event->isAccepted()) {
        LeaveScreen();
    }
}

void TToolForm::ReloadSettings() {
    CloseBusyBox();
    Settings().Load();
    MarkKeptPositions();
    CLanguage::LoadItems(mItems);
    StartToolUpdate();
}

// ---------------------------------------------------------------- type and style choice

int TToolForm::PositionOfControl(const QWidget* control, bool& isType) const {
    for (int n = 1; n <= kPositions; ++n) {
        const TColumn& column = Column(n);
        if (control == column.type || control == column.style) {
            isType = control == column.type;
            return n;
        }
    }
    return 0;
}

void TToolForm::ApplyPositions() {
    Settings().ApplyToolPositions();
}

void TToolForm::ToolListChanged(QWidget* control, uint16_t key) {
    bool isType = false;
    const int n = PositionOfControl(control, isType);
    if (n == 0) {
        return;
    }
    TColumn& column = mColumns[static_cast<size_t>(n - 1)];
    NListOfTools* tools = Tools();
    if (key != 0) {
        const int32_t type = Settings().ToolTypes[n - 1];
        const int32_t style = Settings().ToolProfiles[n - 1];
        // A style whose tool is installed at another position is passed over; "---" names no
        // tool, so the steps come to rest.
        const NTool* tool = tools != nullptr ? tools->FindTool(type, style) : nullptr;
        if (!isType && tool != nullptr) {
            const int32_t at = tool->mPosition.GetValue();
            if (at >= 1 && at <= kPositions && at != n) {
                column.styleItem->KeyPress(key);
            }
        }
        // One groover only: the type steps on past a second one.
        if (isType && type == NToolType::Groove) {
            int groovers = 0;
            for (int32_t held : Settings().ToolTypes) {
                groovers += held == NToolType::Groove ? 1 : 0;
            }
            if (groovers > 1) {
                column.typeItem->KeyPress(key);
            }
        }
    }
    if (isType) {
        SelectStyleList(n);
        if (key != 0) {
            column.styleItem->SetValue(0);
        }
    }
    ShowPositionButtons(n);
    ShowToolPicture(n);
    CLanguage::StoreItems(mItems);
    ApplyPositions();
    if (key == 0 || !isType) {
        return;
    }
    // The safety-bevel type is passed over while a safety-bevel or Corvan tool is installed.
    if (Settings().ToolTypes[n - 1] == NToolType::SafetyBevel && tools != nullptr &&
        (tools->GetInstalledSafetyBevelTool() != nullptr ||
         tools->GetInstalledCorvanTool() != nullptr)) {
        column.typeItem->KeyPress(key);
    }
}

void TToolForm::SelectStyleList(int position) {
    const int list = NToolChoices::StyleListOfType(Settings().ToolTypes[position - 1]);
    if (list >= 0) {
        mColumns[static_cast<size_t>(position - 1)].styleItem->SetListGroup(
            mStyleLists[static_cast<size_t>(list)].get());
    }
}

void TToolForm::ShowPositionButtons(int position) {
    TColumn& column = mColumns[static_cast<size_t>(position - 1)];
    const int32_t type = column.typeItem->GetValue();
    const int32_t style = column.styleItem->GetValue();
    column.styleItem->SetVisible(type != 0);
    const bool chosen = type != 0 && style != 0;
    for (const TButtonRow& row : kButtonRows) {
        (column.*row.button)->setVisible(chosen);
    }
}

void TToolForm::ShowToolPicture(int position) {
    TColumn& column = mColumns[static_cast<size_t>(position - 1)];
    const std::string file = NToolPictures::PictureFile(Settings(), column.typeItem->GetValue(),
                                                        column.styleItem->GetValue());
    // The same picture again: kept as loaded while its file is there.
    std::error_code error;
    if (!file.empty() && file == column.picture->GetFile() &&
        std::filesystem::is_regular_file(file, error)) {
        column.picture->show();
        return;
    }
    column.picture->setVisible(column.picture->Load(file));
}

void TToolForm::MarkKeptPositions() {
    NListOfTools* tools = Tools();
    for (int n = 1; n <= kPositions; ++n) {
        TColumn& column = mColumns[static_cast<size_t>(n - 1)];
        const int32_t type = Settings().ToolTypes[n - 1];
        const int32_t style = Settings().ToolProfiles[n - 1];
        const NTool* tool = tools != nullptr ? tools->FindTool(type, style) : nullptr;
        const bool kept = tool != nullptr && !NToolChoices::IsListed(type, style);
        if (!kept && !column.kept) {
            continue;
        }
        column.kept = kept;
        column.typeItem->SetActive(!kept);
        column.styleItem->SetActive(!kept);
        if (!kept) {
            continue;
        }
        // The catalogue's own names; the choice items neither load nor store this position.
        const NToolChoices::TToolTexts texts =
            NToolChoices::PositionTexts(mContext.Language(), type, style, tool);
        column.type->setText(texts.type);
        column.style->setPlainText(texts.style);
        column.style->show();
        const std::string file = NToolPictures::PictureFile(Settings(), type, style);
        column.picture->setVisible(column.picture->Load(file));
        for (const TButtonRow& row : kButtonRows) {
            (column.*row.button)->show();
        }
    }
}

// ---------------------------------------------------------------- touch and keys

bool TToolForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        for (const TColumn& column : mColumns) {
            if (widget == column.position) {
                GetStatusBar()->setFocus();
                return true;
            }
            if (widget == column.type || widget == column.style ||
                widget == column.style->viewport()) {
                ControlTouched(widget == column.type ? static_cast<QWidget*>(column.type)
                                                     : column.style);
                return true;
            }
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

void TToolForm::ControlTouched(QWidget* control) {
    if (mFocusedItem == nullptr || mFocusedItem->GetControl() != control) {
        if (mFocusedItem != nullptr) {
            mFocusedItem->Validate();
        }
        CLanguage::SelectItemOfControl(control, mItems, mFocusedIndex, mFocusedItem);
        if (mFocusedItem != nullptr) {
            mFocusedItem->BeginEdit();
        }
    }
    GetStatusBar()->setFocus();
}

bool TToolForm::FormKeyPress(const QWidget* window, QKeyEvent& event) {
    const bool ctrlC = event.key() == Qt::Key_C && (event.modifiers() & Qt::ControlModifier) != 0;
    if (!ctrlC || (window != this && window != mBusyBox)) {
        return false;
    }
    event.accept();
    ReloadSettings();
    return true;
}

void TToolForm::HandleKey(uint16_t code) {
    CLanguage::DispatchKey(code, mItems, mFocusedIndex, mFocusedItem);
    GetStatusBar()->setFocus();
}

#include "UI/Maintenance/MaintenanceScreen.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/MonitorEvent.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/ToolChoices.h"
#include "src/cycles/NCalibrationCycle.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"

namespace {

constexpr int kFirstColumnWidth = 150;
constexpr int kRowHeight = 21;
constexpr int kGridWidth = 886;
constexpr int kBoxHeight = 540;
constexpr int kPositions = 7;
// The questions of the clear buttons.
constexpr int32_t kClearToolCount = 1002;
constexpr int32_t kClearVacuumCount = 1003;
constexpr int32_t kClearMaterialStats = 1004;
constexpr int32_t kClearProbeTipCount = 1013;
constexpr uint32_t kYesNoQuestion = NMessageBox::kYesNo | NMessageBox::kIconQuestion;
constexpr int kYes = 6;

QString Caption(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

TMaintenanceForm::TMaintenanceForm(TScreenContext& context,
                                   std::unique_ptr<TMaintenanceMachine> machine, QWidget* owner)
    : TBlankForm(owner), mContext(context), mMachine(std::move(machine)) {
    SetSettings(mContext.settings);
    setWindowTitle("Maintenance Screen");
    setObjectName("MaintenanceForm");
    SetBorderIcons();
    UseScreenPanelWidths();
    CreateFrame();
    CreateGrid();
    CreateButtons();
    CreateTexts();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowFeedRate(); });
}

TMaintenanceForm::~TMaintenanceForm() {
    if (mCycle != nullptr) {
        // The program ends under a running cycle: it stops, and goes once its thread has ended.
        mCycle->Stop();
        mCycle->DetachAndWait(this);
        mCycle->WaitForEnd();
        if (mContext.watchCycle) {
            mContext.watchCycle(nullptr);
        }
        mCycle.reset();
    }
    if (mAttachedToMachine && mMachine != nullptr) {
        mMachine->Subject()->DetachAndWait(this);
    }
    CLanguage::DeleteItems(mItems);
}

NSetup& TMaintenanceForm::Settings() const {
    return *mContext.settings;
}

NListOfTools* TMaintenanceForm::Tools() const {
    return Settings().GetToolCatalogue();
}

NListOfMaterials* TMaintenanceForm::Materials() const {
    NListOfTools* tools = Tools();
    return tools != nullptr ? tools->GetMaterials() : nullptr;
}

int32_t TMaintenanceForm::ToolTypeAt(int position) const {
    return position >= 1 && position <= kPositions ? Settings().ToolTypes[position - 1] : 0;
}

int32_t TMaintenanceForm::ToolStyleAt(int position) const {
    return position >= 1 && position <= kPositions ? Settings().ToolProfiles[position - 1] : 0;
}

// ---------------------------------------------------------------- construction

void TMaintenanceForm::CreateFrame() {
    Add<CFormItem>("FRM_MAINTENANCE_SCREEN", this, QStringLiteral("Maintenance Screen"));
    if (mContext.navigator != nullptr) {
        mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Maintenance, QRect(6, 8, 84, 65), 76,
            [this] { return LeaveScreen(true); }, mItems);
    }
    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 610, 80, 100));
}

void TMaintenanceForm::CreateGrid() {
    mCountsBox = new QGroupBox(Caption("Cycle Counts"), this);
    mCountsBox->setObjectName("CycleCountsBox");
    mCountsBox->setGeometry(89, 0, 919, kBoxHeight);

    mGrid = new QTableWidget(kRows, kColumns, mCountsBox);
    mGrid->setObjectName("StatGrid");
    mGrid->horizontalHeader()->hide();
    mGrid->verticalHeader()->hide();
    mGrid->setFrameShape(QFrame::NoFrame);
    mGrid->setFocusPolicy(Qt::NoFocus);
    mGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mGrid->setSelectionMode(QAbstractItemView::NoSelection);
    mGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = mGrid->font();
    font.setPixelSize(13);
    font.setFamily("Tahoma");
    mGrid->setFont(font);
    mGrid->setStyleSheet(
        "QTableWidget { background-color: palette(button); gridline-color: black; }");
    // All divisions truncate: the nine columns share what the first leaves.
    mColumnWidth = (kGridWidth - kColumns - kFirstColumnWidth) / (kColumns - 1);
    mGrid->setColumnWidth(0, kFirstColumnWidth);
    for (int column = 1; column < kColumns; ++column) {
        mGrid->setColumnWidth(column, mColumnWidth);
    }
    for (int row = 0; row < kRows; ++row) {
        mGrid->setRowHeight(row, row == kPictureRow ? mColumnWidth * 3 / 2 : kRowHeight);
    }
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            auto* cell = new QTableWidgetItem();
            cell->setFlags(Qt::ItemIsEnabled);
            cell->setTextAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            mGrid->setItem(row, column, cell);
        }
    }
    // The vacuum and probe-tip columns have nothing above their headings.
    mGrid->setSpan(0, kVacuumColumn, kMaterialRows + 1, 2);
    const int height = (kRows - 1) * kRowHeight + mGrid->rowHeight(kPictureRow) + kRows;
    mGridWidth = kGridWidth;
    mGrid->setGeometry(19, 24, mGridWidth, height);

    // Beside the ten material rows, over the left edge of the vacuum column.
    mScrollBar = new QScrollBar(Qt::Vertical, mCountsBox);
    mScrollBar->setObjectName("MaterialScrollBar");
    mScrollBar->setRange(1, 1);
    mScrollBar->setPageStep(kMaterialRows);
    mScrollBar->setFocusPolicy(Qt::NoFocus);
    const int left = 19 + kFirstColumnWidth + 8 + 7 * mColumnWidth + 1;
    mScrollBar->setGeometry(left, 24 + kRowHeight, 17, kMaterialRows * kRowHeight);
    QObject::connect(mScrollBar, &QScrollBar::valueChanged, this,
                     [this](int value) { ScrollMaterials(value); });

    auto* totals = new QWidget(mCountsBox);
    totals->setObjectName("Panel1");
    totals->setGeometry(808, 24, 108, 81);
    mTotalCyclesLabel = new QLabel(Caption("Total Cycles:"), totals);
    mTotalCyclesLabel->setObjectName("TotalCyclesLabel");
    mTotalCyclesLabel->setGeometry(2, 2, 104, 39);
    mTotalCyclesLabel->setWordWrap(true);
    mTotalCycles = new QLineEdit(totals);
    mTotalCycles->setObjectName("TotalCycles");
    mTotalCycles->setGeometry(2, 44, 104, 27);
    mTotalCycles->setReadOnly(true);
    mTotalCycles->setFocusPolicy(Qt::NoFocus);
    mTotalCycles->setStyleSheet("background-color: palette(button);");
    mTotalCycles->installEventFilter(this);

    for (int column = 1; column < kColumns; ++column) {
        auto* edit = new QLineEdit();
        edit->setObjectName(column <= kPositions      ? QString("ToolLife%1").arg(column)
                            : column == kVacuumColumn ? QString("VacuumLife")
                                                      : QString("ProbeTipLife"));
        edit->setFrame(false);
        edit->setFont(font);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setReadOnly(true);
        edit->installEventFilter(this);
        mGrid->setCellWidget(kLifeRow, column, edit);
        mLifeEdits[static_cast<size_t>(column)] = edit;
    }
    for (int column = 1; column <= kVacuumColumn; ++column) {
        auto* picture = new QLabel();
        picture->setObjectName(QString("Picture%1").arg(column));
        picture->setAlignment(Qt::AlignCenter);
        picture->setScaledContents(false);
        mGrid->setCellWidget(kPictureRow, column, picture);
        mPictures[static_cast<size_t>(column)] = picture;
    }
    mClearMaterialStats = new QPushButton(Caption("Clr Material Stats"));
    mClearMaterialStats->setObjectName("ClearMaterialStatsButton");
    mClearMaterialStats->setFocusPolicy(Qt::NoFocus);
    auto* holder = new QWidget();
    mClearMaterialStats->setParent(holder);
    mClearMaterialStats->setGeometry((kFirstColumnWidth - 120) / 2,
                                     (mGrid->rowHeight(kPictureRow) - 60) / 2, 120, 60);
    mGrid->setCellWidget(kPictureRow, 0, holder);
    QObject::connect(mClearMaterialStats, &QPushButton::clicked, this,
                     [this] { ClearMaterialStats(); });

    auto* toolPanel = new QWidget(mCountsBox);
    toolPanel->setObjectName("ToolPanel");
    const int panelTop = mGrid->geometry().bottom() + 4;
    toolPanel->setGeometry(19, panelTop, kFirstColumnWidth - 4, kBoxHeight - 4 - panelTop);
    QFont panelFont = toolPanel->font();
    panelFont.setPixelSize(12);
    toolPanel->setFont(panelFont);
    mToolTypeLabel = new QLabel(toolPanel);
    mToolTypeLabel->setObjectName("ToolTypeLabel");
    mToolTypeLabel->setGeometry(0, 0, kFirstColumnWidth - 4, toolPanel->height() / 2);
    mToolTypeLabel->setWordWrap(true);
    mToolStyleLabel = new QLabel(toolPanel);
    mToolStyleLabel->setObjectName("ToolStyleLabel");
    mToolStyleLabel->setGeometry(0, toolPanel->height() / 2, kFirstColumnWidth - 4,
                                 toolPanel->height() / 2);
    mToolStyleLabel->setWordWrap(true);
}

void TMaintenanceForm::CreateButtons() {
    QFont stripFont = mCountsBox->font();
    stripFont.setPixelSize(12);
    mClearMaterialStats->setFont(stripFont);
    for (int column = 1; column < kColumns; ++column) {
        auto* clear = new QPushButton(Caption("Clr Count"), mCountsBox);
        clear->setFont(stripFont);
        clear->setObjectName(QString("ClearTool%1Count").arg(column));
        clear->setFocusPolicy(Qt::NoFocus);
        QObject::connect(clear, &QPushButton::clicked, this,
                         [this, column] { ClearCount(column); });
        mClearButtons[static_cast<size_t>(column)] = clear;
    }
    for (int position = 1; position <= kPositions; ++position) {
        auto* clean = new QPushButton(Caption("Clean"), mCountsBox);
        clean->setObjectName(QString("Tool%1CleanWheelButton").arg(position));
        clean->setFont(stripFont);
        clean->setFocusPolicy(Qt::NoFocus);
        QObject::connect(clean, &QPushButton::clicked, this,
                         [this, position] { StartCycle(TCycle::CleanWheel, position); });
        mCleanButtons[static_cast<size_t>(position)] = clean;
    }
    mUtilitiesBox = new QGroupBox(Caption("Utilities"), this);
    mUtilitiesBox->setObjectName("UtilitiesBox");
    mUtilitiesBox->setGeometry(89, 546, 597, 101);
    struct TUtility {
        const char* name;
        const char* caption;
        TCycle kind;
        QPushButton** button;
    };
    const TUtility utilities[] = {
        {"CleanMachineButton", "Clean Interior", TCycle::CleanMachine, &mCleanMachine},
        {"ChangeProbeTipsButton", "Change Probe Tips", TCycle::ChangeProbeTips, &mChangeProbeTips},
        {"ProbeZeroButton", "Daily Probe Calibration", TCycle::ProbeZero, &mProbeZero},
    };
    int left = 12;
    for (const TUtility& utility : utilities) {
        auto* button = new QPushButton(Caption(utility.caption), mUtilitiesBox);
        button->setObjectName(utility.name);
        button->setGeometry(left, 26, 177, 65);
        button->setFocusPolicy(Qt::NoFocus);
        const TCycle kind = utility.kind;
        QObject::connect(button, &QPushButton::clicked, this, [this, kind] { StartCycle(kind); });
        *utility.button = button;
        left += 193;
    }
    QFont small = mProbeZero->font();
    small.setPixelSize(15);
    mProbeZero->setFont(small);
}

void TMaintenanceForm::CreateTexts() {
    auto* lifeHint = Add<CHintLine>("HNT_TOOL_LIFE", GetStatusBar());
    lifeHint->SetText(Caption("Enter the desired tool life for this tool."));
    auto* lifeHelp = Add<CHelpBox>("HLP_TOOL_LIFE");
    lifeHelp->SetTexts(Caption("Tool Life"),
                       Caption("Enter the desired tool life for this tool.\nA warning will be "
                               "displayed once the desired life has been reached."));
    // A life takes the limits of the tool's own "ToolLife" parameter: a larger one would be
    // stored invalid and read back as 0.
    constexpr double kMostToolLife = 100000.0;
    for (int position = 1; position <= kPositions; ++position) {
        Add<CDoubleEditItem>("EDT_TOOL_LIFE" + std::to_string(position),
                             mLifeEdits[static_cast<size_t>(position)],
                             &mToolLifeBindings[static_cast<size_t>(position - 1)], 0.0,
                             kMostToolLife, uint8_t{0}, lifeHint, lifeHelp);
    }
    auto* vacuumHint = Add<CHintLine>("HNT_VACUUM_LIFE", GetStatusBar());
    vacuumHint->SetText(Caption("Enter the desired life of the vacuum bag."));
    auto* vacuumHelp = Add<CHelpBox>("HLP_VACUUM_LIFE");
    vacuumHelp->SetTexts(Caption("Vacuum Life"),
                         Caption("Enter the desired life of the vacuum bag.\nA warning will be "
                                 "displayed reminding that the bag should be changed."));
    Add<CFloatEditItem>("EDT_VACUUM_LIFE", mLifeEdits[kVacuumColumn], &Settings().VacuumLife, 0.0f,
                        100000000.0f, uint8_t{0}, vacuumHint, vacuumHelp);
    auto* tipHint = Add<CHintLine>("HNT_PROBE_TIP_LIFE", GetStatusBar());
    tipHint->SetText(Caption("Enter the desired life of the probe tips."));
    auto* tipHelp = Add<CHelpBox>("HLP_PROBE_TIP_LIFE");
    tipHelp->SetTexts(Caption("Probe Tip Life"),
                      Caption("Enter the desired life of the probe tips.\nA warning will be "
                              "displayed reminding that the probe tips should be changed."));
    Add<CFloatEditItem>("EDT_PROBE_TIP_LIFE", mLifeEdits[kProbeTipColumn], &Settings().ProbeTipLife,
                        0.0f, 100000000.0f, uint8_t{0}, tipHint, tipHelp);

    Add<CGroupBoxItem>("GBX_CYCLE_COUNTS", mCountsBox);
    Add<CGroupBoxItem>("GBX_UTILITIES", mUtilitiesBox);
    Add<CLabelItem>("LBL_TOTAL_CYCLES", mTotalCyclesLabel);
    Add<CButtonItem>("BTN_CLEAR_MATERIAL_STATS", mClearMaterialStats);
    Add<CButtonItem>("BTN_CLEAR_TOOL1_COUNT", mClearButtons[1]);
    for (int column = 2; column <= kVacuumColumn; ++column) {
        Add<CButtonItem>("BTN_CLEAR_TOOL" + std::to_string(column) + "_COUNT",
                         mClearButtons[static_cast<size_t>(column)], mClearButtons[1]);
    }
    Add<CButtonItem>("BTN_CLEAN_TOOL1_WHEEL", mCleanButtons[1]);
    for (int position = 2; position <= kPositions; ++position) {
        Add<CButtonItem>("BTN_CLEAN_TOOL" + std::to_string(position) + "_WHEEL",
                         mCleanButtons[static_cast<size_t>(position)], mCleanButtons[1]);
    }
    Add<CButtonItem>("BTN_CLEAN_MACHINE", mCleanMachine);
    Add<CButtonItem>("BTN_CHANGE_PROBE_TIPS", mChangeProbeTips);
    Add<CButtonItem>("BTN_CAL_PROBE_ZERO", mProbeZero);

    mMaterialPosition = Add<CStringItem>("STR_MATERIAL_POSITION", Caption("Material / Position"),
                                         kFirstColumnWidth);
    mPercentOfCycles =
        Add<CStringItem>("STR_PERCENT_OF_CYCLE", Caption("% of Cycles"), kFirstColumnWidth);
    mToolCount = Add<CStringItem>("STR_TOOL_COUNT", Caption("Tool Count"), kFirstColumnWidth);
    mToolLife = Add<CStringItem>("STR_TOOL_LIFE", Caption("Tool Life"), kFirstColumnWidth);
    mVacuum = Add<CStringItem>("STR_VACUUM", Caption("Vacuum"), mColumnWidth);
    mProbeTips = Add<CStringItem>("STR_PROBE_TIPS", Caption("Probe Tips"), mColumnWidth);
    Add<CStringItem>("STR_PERCENT_OF_MATERIAL", Caption("%% of %s"), kFirstColumnWidth);
    mFeedRateFormat = Add<CStringItem>("STR_FEED_RATE", Caption("Feed: %d%%"), 0);

    struct TBox {
        const char* key;
        const char* title;
        const char* text;
    };
    const TBox boxes[] = {
        {"MSG_CLEAN_WHEEL", "Clean Wheel",
         "Load the cleaning wheel into the lens chuck.\n\nPress OK to clean wheel.\nPress CANCEL "
         "to skip wheel cleaning."},
        {"MSG_CLEAN_TOOL_STORE", "Clean Tool Store",
         "Press OK to close tool store door when tool store cleaning is complete."},
        {"MSG_CLEAN_MACHINE", "Clean Machine", "Press OK when cleaning is complete."},
        {"MSG_CLEAN_B_AXIS", "Clean B Axis", "Press OK when finished cleaning under B Axis"},
        {"MSG_PROBE_TIP_CHECK_SPACING", "Check Probe Tip Spacing",
         "Press OK when the spacing has been checked between the probe tips."},
        {"MSG_PROBE_TIP_CHANGE", "Change Probe Tips",
         "Press OK when probe tips have been changed."},
        {"MSG_INSERT_CAL_DISK", "Insert Calibration Disk",
         "Please insert the calibration disk in the lens chuck.\n\nPress OK to continue."},
    };
    for (const TBox& box : boxes) {
        Add<CMsgBox>(box.key)->SetTexts(Caption(box.title), Caption(box.text));
    }
}

// ---------------------------------------------------------------- lookups

CTextItem* TMaintenanceForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

QString TMaintenanceForm::Cell(int column, int row) const {
    const QTableWidgetItem* cell = mGrid->item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

QPushButton* TMaintenanceForm::UtilityButton(TCycle kind) const {
    switch (kind) {
        case TCycle::CleanMachine:
            return mCleanMachine;
        case TCycle::ChangeProbeTips:
            return mChangeProbeTips;
        case TCycle::ProbeZero:
            return mProbeZero;
        case TCycle::CleanWheel:
            break;
    }
    return nullptr;
}

void TMaintenanceForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

void TMaintenanceForm::SetCell(int column, int row, const QString& text) {
    if (QTableWidgetItem* cell = mGrid->item(row, column)) {
        cell->setText(text);
    }
}

// ---------------------------------------------------------------- show and activate

void TMaintenanceForm::showEvent(QShowEvent* event) {
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    setWindowTitle(AppendTestBuildBanner(windowTitle()));
    FitNavigationCaptions(this);
    for (QPushButton* button : {mClearMaterialStats, mCleanMachine, mChangeProbeTips, mProbeZero}) {
        NControls::WrapCaption(button);
    }
    for (int column = 1; column < kColumns; ++column) {
        NControls::WrapCaption(mClearButtons[static_cast<size_t>(column)]);
        if (column <= kPositions) {
            NControls::WrapCaption(mCleanButtons[static_cast<size_t>(column)]);
        }
    }
    // The lives edit the tools in the holder now. A position without a tool binds nothing: a
    // life typed there must not land in a tool that has left the position.
    NListOfTools* tools = Tools();
    for (int position = 1; position <= kPositions; ++position) {
        NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
        mToolLifeBindings[static_cast<size_t>(position - 1)] =
            tool != nullptr ? &tool->mToolLife : nullptr;
    }
    CLanguage::LoadItems(mItems);
    NListOfMaterials* materials = Materials();
    const int count = materials != nullptr ? static_cast<int>(materials->GetMaterialCount()) : 0;
    // The last full page of ten starts at the largest position.
    mScrollBar->setRange(1, std::max(kMaterialRows, count) - kMaterialRows + 1);
    mScrollBar->setValue(1);
    // Laid out and filled here too: a showing need not make the window active.
    PlaceControls();
    ShowPictures();
    FillHeadings();
    FillMaterialNames();
    RefreshCounts();
    mFocusFirstItem = true;
    mShowing = false;
}

bool TMaintenanceForm::event(QEvent* event) {
    if (event->type() == TMonitorEvent::EventType()) {
        // The hardware monitor has reported an error: the busy box goes; a running cycle ends by
        // itself and a wizard left waiting goes on to meet the error.
        if (!mCycleRunning) {
            CloseBusy();
        } else if (mCycle != nullptr && mCycle->IsWaitingForOperator()) {
            mCycle->Continue();
        }
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        const bool handled = TBlankForm::event(event);
        Activate();
        return handled;
    }
    return TBlankForm::event(event);
}

void TMaintenanceForm::Activate() {
    for (int column = 1; column < kColumns; ++column) {
        mLifeEdits[static_cast<size_t>(column)]->setStyleSheet("background-color: white;");
    }
    PlaceControls();
    ShowPictures();
    FillHeadings();
    FillMaterialNames();
    RefreshCounts();
    if (mFocusFirstItem || mCurrentItem == nullptr) {
        mFocusFirstItem = false;
        mCurrentItem = nullptr;
        mCurrentIndex = -1;
        CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentIndex);
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    ShowCurrentColumn();
}

// ---------------------------------------------------------------- the current column

void TMaintenanceForm::ShowCurrentColumn() {
    if (mHighlightedColumn != 0) {
        mGrid->item(kLifeRow, mHighlightedColumn)->setBackground(Qt::white);
    }
    // The current item's column: 1 to 7 a tool life, 8 the vacuum, 9 the probe tips, else 0.
    QWidget* control = mCurrentItem != nullptr ? mCurrentItem->GetControl() : nullptr;
    int column = 0;
    for (int other = 1; other < kColumns && control != nullptr; ++other) {
        if (control == mLifeEdits[static_cast<size_t>(other)]) {
            column = other;
        }
    }
    if (column != 0) {
        mGrid->item(kLifeRow, column)->setBackground(Qt::yellow);
    }
    mHighlightedColumn = column;
    // The life edits cover their cells: the current one shows the highlight.
    for (int other = 1; other < kColumns; ++other) {
        mLifeEdits[static_cast<size_t>(other)]->setStyleSheet(
            other == column ? "background-color: yellow;" : "background-color: white;");
    }
    if (column >= 1 && column <= kPositions) {
        // The texts the tool screen shows for the position.
        const int32_t type = ToolTypeAt(column);
        const int32_t style = ToolStyleAt(column);
        const NTool* tool = Tools() != nullptr ? Tools()->FindTool(type, style) : nullptr;
        const NToolChoices::TToolTexts texts =
            NToolChoices::PositionTexts(mContext.Language(), type, style, tool);
        mToolTypeLabel->setText(texts.type);
        mToolStyleLabel->setText(texts.style);
    } else {
        mToolTypeLabel->clear();
        mToolStyleLabel->clear();
    }
    ParkFocus();
}

void TMaintenanceForm::ParkFocus() {
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

// ---------------------------------------------------------------- touches and keys

bool TMaintenanceForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            ControlTouched(widget);
            return true;
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

void TMaintenanceForm::ControlTouched(QWidget* control) {
    if (control == mTotalCycles) {
        // The total has no item: the touch only validates the current one.
        if (mCurrentItem != nullptr) {
            mCurrentItem->Validate();
        }
    } else if (mCurrentItem == nullptr || mCurrentItem->Validate()) {
        CLanguage::SelectItemOfControl(control, mItems, mCurrentIndex, mCurrentItem);
        if (mCurrentItem != nullptr) {
            mCurrentItem->BeginEdit();
        }
    }
    ShowCurrentColumn();
}

void TMaintenanceForm::HandleKey(uint16_t code) {
    CLanguage::DispatchKey(code, mItems, mCurrentIndex, mCurrentItem);
    if (code == 111) {
        update();
    } else {
        ShowCurrentColumn();
    }
    ParkFocus();
}

void TMaintenanceForm::ShowFeedRate() {
    const int32_t rate = GetFeedRatePercent();
    if (rate >= 100) {
        mFeedRateLabel->setText(QString());
        return;
    }
    QString text = mFeedRateFormat->GetText();
    text.replace("%d", QString::number(rate));
    text.replace("%%", "%");
    mFeedRateLabel->setText(text);
}

// ---------------------------------------------------------------- clearing

void TMaintenanceForm::ClearCount(int counter) {
    int32_t question = kClearToolCount;
    std::vector<NReportArg> args;
    if (counter == kVacuumColumn) {
        question = kClearVacuumCount;
    } else if (counter == kProbeTipColumn) {
        question = kClearProbeTipCount;
    } else {
        args.emplace_back(int64_t{counter});
    }
    if (NProgramErrors::Report(question, kYesNoQuestion, kErrorSource, __LINE__, args) == kYes) {
        Settings().ResetCounter(counter);
        RefreshCounts();
    }
    ParkFocus();
}

void TMaintenanceForm::ClearMaterialStats() {
    TPasswordForm* lock = mContext.accessLock;
    if (lock != nullptr && !lock->CheckAccess(this, false)) {
        ParkFocus();
        return;
    }
    if (NProgramErrors::Report(kClearMaterialStats, kYesNoQuestion, kErrorSource, __LINE__) ==
        kYes) {
        if (NListOfMaterials* materials = Materials()) {
            materials->ResetStatistics();
        }
        RefreshCounts();
    }
    ParkFocus();
}

// ---------------------------------------------------------------- leaving

bool TMaintenanceForm::LeaveScreen(bool validate) {
    if (mShowing) {
        return false;
    }
    if (validate && mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    CLanguage::StoreItems(mItems);
    if (!Settings().Save()) {
        NLog::Write(mLog, NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    if (validate) {
        mCurrentItem = nullptr;
        mCurrentIndex = -1;
        mFocusFirstItem = true;
    }
    return true;
}

void TMaintenanceForm::closeEvent(QCloseEvent* event) {
    // The values are stored before the shutdown question.
    LeaveScreen(false);
    TBlankForm::closeEvent(event);
}

/*
 * Builds and fills a grid of usage counts: tool positions, the vacuum and the probe tips as
 * columns, with materials, shares, counts, editable lives and pictures as rows. BuildGrid must
 * come first, because the other Build methods use its widgets and column width; BindLives then
 * ties the life edits to the tools in place, and Refresh lays out and fills everything. Scrolling
 * refills the names and counts, while the clear buttons ask first, then reset and recount. The
 * figures are read afresh from the settings and the tool and material lists; the grid holds only
 * their text.
 */
#include "UI/Maintenance/MaintenanceCounters.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/ScreenItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"

namespace {

// Left free on both sides of a button or picture in its column: an 80-pixel column holds a
// 76-pixel button.
constexpr int kCellMargin = 2;
// PlaceControls divides the space under the grid by this height while BuildGrid sizes the box with
// kBoxHeight, so the two must stay equal or the buttons miss the box's lower edge.
constexpr int kCountsBoxHeight = 540;
// The row of the vacuum and probe-tip columns' headings; a heading keeps a few pixels beside it.
constexpr int kHeadingRow = 11;
// FillHeadings uses the same margin and row as the plain numbers 8 and 11, so a change here has to
// be made there too.
constexpr int kHeadingMargin = 8;
constexpr const char* kVacuumPicture = "images/Vacuum.bmp";

constexpr int kFirstColumnWidth = 150;
constexpr int kRowHeight = 21;
constexpr int kGridWidth = 886;
constexpr int kBoxHeight = 540;
// The questions of the clear buttons.
constexpr int32_t kClearToolCount = 1002;
constexpr int32_t kClearVacuumCount = 1003;
constexpr int32_t kClearMaterialStats = 1004;
constexpr int32_t kClearProbeTipCount = 1013;
constexpr uint32_t kYesNoQuestion = NMessageBox::kYesNo | NMessageBox::kIconQuestion;
// The answer from Report that counts as consent; with any other answer nothing is cleared.
constexpr int kYes = 6;

QString CounterCaption(const char* text) {
    return QString::fromUtf8(text);
}

QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

}  // namespace

// Creates no widgets: methods that touch the grid may be called only after BuildGrid.
TMaintenanceCounters::TMaintenanceCounters(TScreenContext& context, TScreenItems& items,
                                           QWidget* owner, TStatusBar* bar)
    : mContext(context), mItems(items), mOwner(owner), mBar(bar) {}

// The context must hold its settings before any method that reads counts or tools runs, as the
// pointer is dereferenced here.
NSetup& TMaintenanceCounters::Settings() const {
    return *mContext.settings;
}

NListOfTools* TMaintenanceCounters::Tools() const {
    return Settings().GetToolCatalogue();
}

// Null when there is no tool catalogue, so one test of the result covers both cases.
NListOfMaterials* TMaintenanceCounters::Materials() const {
    NListOfTools* tools = Tools();
    return tools != nullptr ? tools->GetMaterials() : nullptr;
}

// Positions count from 1 while the settings' array counts from 0: position 3 reads ToolTypes[2].
// Outside 1 to 7 the answer is 0, the value the layout and the pictures treat as an empty
// position.
int32_t TMaintenanceCounters::ToolTypeAt(int position) const {
    return position >= 1 && position <= kPositions ? Settings().ToolTypes[position - 1] : 0;
}

int32_t TMaintenanceCounters::ToolStyleAt(int position) const {
    return position >= 1 && position <= kPositions ? Settings().ToolProfiles[position - 1] : 0;
}

// Takes the column first, whereas QTableWidget::item takes the row first; swapping the two still
// compiles and addresses another cell.
QString TMaintenanceCounters::Cell(int column, int row) const {
    const QTableWidgetItem* cell = mGrid->item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

void TMaintenanceCounters::SetCell(int column, int row, const QString& text) {
    if (QTableWidgetItem* cell = mGrid->item(row, column)) {
        cell->setText(text);
    }
}

// Moves the highlight to the life edit that belongs to the screen's focused item and shows that
// tool's texts. With no focused item, or one that is not a life edit, column stays 0 and both the
// highlight and the two labels are cleared.
void TMaintenanceCounters::ShowCurrentColumn() {
    // Zero stands for no highlight, which works because column 0 holds the row captions and has no
    // life edit.
    if (mHighlightedColumn != 0) {
        mGrid->item(kLifeRow, mHighlightedColumn)->setBackground(Qt::white);
    }
    // The current item's column: 1 to 7 a tool life, 8 the vacuum, 9 the probe tips, else 0.
    QWidget* control = mItems.focused != nullptr ? mItems.focused->GetControl() : nullptr;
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

// Ends every path through ShowCurrentColumn and the two clear handlers; without a status bar the
// focus stays where it is.
void TMaintenanceCounters::ParkFocus() {
    if (mBar != nullptr) {
        mBar->setFocus();
    }
}

// The counter number is the grid column: 1 to 7 a tool, 8 the vacuum, 9 the probe tips. Only the
// tool question carries the number as an argument; the other two counters have a question of their
// own.
void TMaintenanceCounters::ClearCount(int counter) {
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

// Access is checked before the question is asked, so a refused user sees no question and changes
// nothing. With no lock in the context the check is skipped.
void TMaintenanceCounters::ClearMaterialStats() {
    TPasswordForm* lock = mContext.accessLock;
    if (lock != nullptr && !lock->CheckAccess(mOwner, false)) {
        ParkFocus();
        return;
    }
    if (NProgramErrors::Report(kClearMaterialStats, kYesNoQuestion, kErrorSource, __LINE__) ==
        kYes) {
        if (NListOfMaterials* materials = Materials()) {
            materials->ResetStatistics();
        }
        // The shares in the tool columns are worked out from the materials' records, so they have
        // to be computed again after the reset.
        RefreshCounts();
    }
    ParkFocus();
}

// Creates the box and everything in it except the clear and clean buttons beneath the grid. The
// steps depend on each other: the row heights give the grid's height, the grid's lower edge gives
// the tool panel's top, and the cells must exist before SetCell can write, since it skips a
// missing one. The filter receives the events of the total and of the life edits.
void TMaintenanceCounters::BuildGrid(QObject* filter) {
    mCountsBox = new QGroupBox(CounterCaption("Cycle Counts"), mOwner);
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
    // (886 - 10 - 150) / 9 is 726 / 9, so each of the nine columns gets 80 pixels and the columns
    // end at 870 of the grid's 886.
    mGrid->setColumnWidth(0, kFirstColumnWidth);
    for (int column = 1; column < kColumns; ++column) {
        mGrid->setColumnWidth(column, mColumnWidth);
    }
    for (int row = 0; row < kRows; ++row) {
        // An 80-pixel column makes the picture row 120 pixels high.
        mGrid->setRowHeight(row, row == kPictureRow ? mColumnWidth * 3 / 2 : kRowHeight);
    }
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            auto* cell = new QTableWidgetItem();
            // Enabled alone leaves the cell neither selectable nor editable; setItem then hands
            // the cell to the grid, which deletes it.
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
    // A single position until BindLives knows how many materials there are.
    mScrollBar->setRange(1, 1);
    mScrollBar->setPageStep(kMaterialRows);
    mScrollBar->setFocusPolicy(Qt::NoFocus);
    // The vacuum column starts at 19 + 150 + 7 * 80 = 729 in the box and the bar at 738. It begins
    // one row below the grid's top, at 45, and is 210 pixels high like the ten rows it scrolls.
    const int left = 19 + kFirstColumnWidth + 8 + 7 * mColumnWidth + 1;
    mScrollBar->setGeometry(left, 24 + kRowHeight, 17, kMaterialRows * kRowHeight);
    // Qt sends valueChanged only when the value really changes, which ScrollMaterials relies on.
    QObject::connect(mScrollBar, &QScrollBar::valueChanged, mScrollBar,
                     [this](int value) { ScrollMaterials(value); });

    auto* totals = new QWidget(mCountsBox);
    totals->setObjectName("Panel1");
    totals->setGeometry(808, 24, 108, 81);
    mTotalCyclesLabel = new QLabel(CounterCaption("Total Cycles:"), totals);
    mTotalCyclesLabel->setObjectName("TotalCyclesLabel");
    mTotalCyclesLabel->setGeometry(2, 2, 104, 39);
    mTotalCyclesLabel->setWordWrap(true);
    mTotalCycles = new QLineEdit(totals);
    mTotalCycles->setObjectName("TotalCycles");
    mTotalCycles->setGeometry(2, 44, 104, 27);
    mTotalCycles->setReadOnly(true);
    mTotalCycles->setFocusPolicy(Qt::NoFocus);
    mTotalCycles->setStyleSheet("background-color: palette(button);");
    mTotalCycles->installEventFilter(filter);

    // Slot 0 of mLifeEdits gets no edit here, so the loops over the edits start at 1.
    // setCellWidget makes the grid the owner of each edit.
    for (int column = 1; column < kColumns; ++column) {
        auto* edit = new QLineEdit();
        edit->setObjectName(column <= kPositions      ? QString("ToolLife%1").arg(column)
                            : column == kVacuumColumn ? QString("VacuumLife")
                                                      : QString("ProbeTipLife"));
        edit->setFrame(false);
        edit->setFont(font);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setReadOnly(true);
        edit->installEventFilter(filter);
        mGrid->setCellWidget(kLifeRow, column, edit);
        mLifeEdits[static_cast<size_t>(column)] = edit;
    }
    // The probe-tip column gets no picture, so loops over mPictures stop at the vacuum column.
    for (int column = 1; column <= kVacuumColumn; ++column) {
        auto* picture = new QLabel();
        picture->setObjectName(QString("Picture%1").arg(column));
        picture->setAlignment(Qt::AlignCenter);
        picture->setScaledContents(false);
        mGrid->setCellWidget(kPictureRow, column, picture);
        mPictures[static_cast<size_t>(column)] = picture;
    }
    mClearMaterialStats = new QPushButton(CounterCaption("Clr Material Stats"));
    mClearMaterialStats->setObjectName("ClearMaterialStatsButton");
    mClearMaterialStats->setFocusPolicy(Qt::NoFocus);
    // setCellWidget stretches its widget over the whole cell, so the button sits in a holder where
    // it keeps its 120 by 60 pixels: 15 from the left and 30 from the top of a 150 by 120 cell.
    auto* holder = new QWidget();
    mClearMaterialStats->setParent(holder);
    mClearMaterialStats->setGeometry((kFirstColumnWidth - 120) / 2,
                                     (mGrid->rowHeight(kPictureRow) - 60) / 2, 120, 60);
    mGrid->setCellWidget(kPictureRow, 0, holder);
    QObject::connect(mClearMaterialStats, &QPushButton::clicked, mClearMaterialStats,
                     [this] { ClearMaterialStats(); });

    auto* toolPanel = new QWidget(mCountsBox);
    toolPanel->setObjectName("ToolPanel");
    // The panel fills what is left between the grid's lower edge and the box's, and its two labels
    // share that height, the type above the style.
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

// Needs the box and mClearMaterialStats from BuildGrid. The new buttons get no geometry here;
// PlaceControls positions them and decides which are shown.
void TMaintenanceCounters::BuildButtons(std::function<void(int position)> cleanWheel) {
    QFont stripFont = mCountsBox->font();
    stripFont.setPixelSize(12);
    mClearMaterialStats->setFont(stripFont);
    for (int column = 1; column < kColumns; ++column) {
        auto* clear = new QPushButton(CounterCaption("Clr Count"), mCountsBox);
        clear->setFont(stripFont);
        clear->setObjectName(QString("ClearTool%1Count").arg(column));
        clear->setFocusPolicy(Qt::NoFocus);
        // The column is captured by value, so each button keeps its own number. The captured
        // `this` must live as long as the button can be clicked.
        QObject::connect(clear, &QPushButton::clicked, clear,
                         [this, column] { ClearCount(column); });
        mClearButtons[static_cast<size_t>(column)] = clear;
    }
    for (int position = 1; position <= kPositions; ++position) {
        auto* clean = new QPushButton(CounterCaption("Clean"), mCountsBox);
        clean->setObjectName(QString("Tool%1CleanWheelButton").arg(position));
        clean->setFont(stripFont);
        clean->setFocusPolicy(Qt::NoFocus);
        // Each button holds its own copy of cleanWheel. The callback must be set, since calling an
        // empty std::function throws std::bad_function_call.
        QObject::connect(clean, &QPushButton::clicked, clean,
                         [cleanWheel, position] { cleanWheel(position); });
        mCleanButtons[static_cast<size_t>(position)] = clean;
    }
}

// Makes the hint, help and edit items of the life edits. A tool's item takes the address of a slot
// in mToolLifeBindings rather than of a life, so BindLives can point the slot at another tool
// without building new items; the slots must therefore stay where they are in memory.
void TMaintenanceCounters::BuildLifeItems() {
    auto* lifeHint = mItems.Add<CHintLine>("HNT_TOOL_LIFE", mBar);
    lifeHint->SetText(CounterCaption("Enter the desired tool life for this tool."));
    auto* lifeHelp = mItems.Add<CHelpBox>("HLP_TOOL_LIFE");
    lifeHelp->SetTexts(
        CounterCaption("Tool Life"),
        CounterCaption("Enter the desired tool life for this tool.\nA warning will be "
                       "displayed once the desired life has been reached."));
    // A life takes the limits of the tool's own "ToolLife" parameter: a larger one would be
    // stored invalid and read back as 0.
    constexpr double kMostToolLife = 100000.0;
    for (int position = 1; position <= kPositions; ++position) {
        mItems.Add<CDoubleEditItem>("EDT_TOOL_LIFE" + std::to_string(position),
                                    mLifeEdits[static_cast<size_t>(position)],
                                    &mToolLifeBindings[static_cast<size_t>(position - 1)], 0.0,
                                    kMostToolLife, uint8_t{0}, lifeHint, lifeHelp);
    }
    auto* vacuumHint = mItems.Add<CHintLine>("HNT_VACUUM_LIFE", mBar);
    vacuumHint->SetText(CounterCaption("Enter the desired life of the vacuum bag."));
    auto* vacuumHelp = mItems.Add<CHelpBox>("HLP_VACUUM_LIFE");
    vacuumHelp->SetTexts(
        CounterCaption("Vacuum Life"),
        CounterCaption("Enter the desired life of the vacuum bag.\nA warning will be "
                       "displayed reminding that the bag should be changed."));
    // The vacuum and probe-tip lives are bound straight to the settings, whose fields do not
    // depend on the tools in place, so BindLives leaves them alone.
    mItems.Add<CFloatEditItem>("EDT_VACUUM_LIFE", mLifeEdits[kVacuumColumn], &Settings().VacuumLife,
                               0.0f, 100000000.0f, uint8_t{0}, vacuumHint, vacuumHelp);
    auto* tipHint = mItems.Add<CHintLine>("HNT_PROBE_TIP_LIFE", mBar);
    tipHint->SetText(CounterCaption("Enter the desired life of the probe tips."));
    auto* tipHelp = mItems.Add<CHelpBox>("HLP_PROBE_TIP_LIFE");
    tipHelp->SetTexts(CounterCaption("Probe Tip Life"),
                      CounterCaption("Enter the desired life of the probe tips.\nA warning will be "
                                     "displayed reminding that the probe tips should be changed."));
    mItems.Add<CFloatEditItem>("EDT_PROBE_TIP_LIFE", mLifeEdits[kProbeTipColumn],
                               &Settings().ProbeTipLife, 0.0f, 100000000.0f, uint8_t{0}, tipHint,
                               tipHelp);

    mItems.Add<CGroupBoxItem>("GBX_CYCLE_COUNTS", mCountsBox);
}

// Runs after BuildButtons, as the items take the button pointers as they stand. The first button
// of each kind is added on its own because the loops pass it along with the later ones.
void TMaintenanceCounters::BuildButtonItems() {
    mItems.Add<CLabelItem>("LBL_TOTAL_CYCLES", mTotalCyclesLabel);
    mItems.Add<CButtonItem>("BTN_CLEAR_MATERIAL_STATS", mClearMaterialStats);
    mItems.Add<CButtonItem>("BTN_CLEAR_TOOL1_COUNT", mClearButtons[1]);
    for (int column = 2; column <= kVacuumColumn; ++column) {
        mItems.Add<CButtonItem>("BTN_CLEAR_TOOL" + std::to_string(column) + "_COUNT",
                                mClearButtons[static_cast<size_t>(column)], mClearButtons[1]);
    }
    mItems.Add<CButtonItem>("BTN_CLEAN_TOOL1_WHEEL", mCleanButtons[1]);
    for (int position = 2; position <= kPositions; ++position) {
        mItems.Add<CButtonItem>("BTN_CLEAN_TOOL" + std::to_string(position) + "_WHEEL",
                                mCleanButtons[static_cast<size_t>(position)], mCleanButtons[1]);
    }
}

// Makes the captions that FillHeadings writes into the cells and WidenProbeTipColumn measures, so
// it has to run before the first Refresh. The vacuum and probe-tip texts are given mColumnWidth,
// which BuildGrid computes.
void TMaintenanceCounters::BuildTexts() {
    mMaterialPosition = mItems.Add<CStringItem>(
        "STR_MATERIAL_POSITION", CounterCaption("Material / Position"), kFirstColumnWidth);
    mPercentOfCycles = mItems.Add<CStringItem>("STR_PERCENT_OF_CYCLE",
                                               CounterCaption("% of Cycles"), kFirstColumnWidth);
    mToolCount =
        mItems.Add<CStringItem>("STR_TOOL_COUNT", CounterCaption("Tool Count"), kFirstColumnWidth);
    mToolLife =
        mItems.Add<CStringItem>("STR_TOOL_LIFE", CounterCaption("Tool Life"), kFirstColumnWidth);
    mVacuum = mItems.Add<CStringItem>("STR_VACUUM", CounterCaption("Vacuum"), mColumnWidth);
    mProbeTips =
        mItems.Add<CStringItem>("STR_PROBE_TIPS", CounterCaption("Probe Tips"), mColumnWidth);
    mItems.Add<CStringItem>("STR_PERCENT_OF_MATERIAL", CounterCaption("%% of %s"),
                            kFirstColumnWidth);
}

// Has to run again whenever the tools in the holder change: the slots hold raw pointers into the
// tools, and an old one would go on editing the tool that left, or dangle once that tool is
// deleted.
void TMaintenanceCounters::BindLives() {
    // The lives edit the tools in the holder now. A position without a tool binds nothing: a
    // life typed there must not land in a tool that has left the position.
    NListOfTools* tools = Tools();
    for (int position = 1; position <= kPositions; ++position) {
        NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
        mToolLifeBindings[static_cast<size_t>(position - 1)] =
            tool != nullptr ? &tool->mToolLife : nullptr;
    }
    CLanguage::LoadItems(mItems.items);
    NListOfMaterials* materials = Materials();
    const int count = materials != nullptr ? static_cast<int>(materials->GetMaterialCount()) : 0;
    // The last full page of ten starts at the largest position.
    mScrollBar->setRange(1, std::max(kMaterialRows, count) - kMaterialRows + 1);
    // With 23 materials the range is 1 to 14, and position 14 shows 14 to 23; with ten or fewer it
    // is 1 to 1. If the bar stands at 1 already this sends no signal, so filling the rows is left
    // to Refresh.
    mScrollBar->setValue(1);
}

// PlaceControls wraps the clear and clean captions again once it has sized those buttons, but not
// the one of mClearMaterialStats, whose size BuildGrid fixes.
void TMaintenanceCounters::WrapCaptions() {
    NControls::WrapCaption(mClearMaterialStats);
    for (int column = 1; column < kColumns; ++column) {
        NControls::WrapCaption(mClearButtons[static_cast<size_t>(column)]);
        if (column <= kPositions) {
            NControls::WrapCaption(mCleanButtons[static_cast<size_t>(column)]);
        }
    }
}

// The layout comes first because FillHeadings fits its fonts to the column widths PlaceControls
// leaves. The material names need their own step, as RefreshCounts writes figures only.
void TMaintenanceCounters::Refresh() {
    PlaceControls();
    ShowPictures();
    FillHeadings();
    FillMaterialNames();
    RefreshCounts();
}

// Whitens only the edits. mHighlightedColumn and the cell beneath keep their state until the next
// ShowCurrentColumn, which resets that cell from the remembered column.
void TMaintenanceCounters::ClearHighlights() {
    for (int column = 1; column < kColumns; ++column) {
        mLifeEdits[static_cast<size_t>(column)]->setStyleSheet("background-color: white;");
    }
}

// Tells the read-only total from the life edits, which share its event filter.
bool TMaintenanceCounters::IsTotal(const QWidget* control) const {
    return control == mTotalCycles;
}

void TMaintenanceCounters::WidenProbeTipColumn() {
    // Back to the plain widths first, so repeated calls do not add up and the measurements below
    // start from the same layout.
    mGrid->resize(mGridWidth, mGrid->height());
    mGrid->setColumnWidth(kVacuumColumn, mColumnWidth);
    mGrid->setColumnWidth(kProbeTipColumn, mColumnWidth);
    const QString heading = mProbeTips->GetText();
    const QFont font =
        NControls::FontToFit(mGrid->font(), {heading},
                             QSize(mColumnWidth - kHeadingMargin, mGrid->rowHeight(kHeadingRow)));
    const int need = NControls::TextWidth(font, heading) + kHeadingMargin - mColumnWidth;
    // The heading fits the plain column, in the grid's font or a smaller one, so the widths just
    // restored stay.
    if (need <= 0) {
        return;
    }
    // A heading that does not fit even in the smaller font: the column takes what the grid leaves
    // beside it up to the box's edge, then what the vacuum heading leaves of its column.
    const int columnsEnd = mGrid->columnViewportPosition(kProbeTipColumn) + mColumnWidth;
    const int beside = std::max(0, mCountsBox->width() - 4 - mGrid->x() - columnsEnd);
    const int vacuum = std::max(
        0, mColumnWidth - kHeadingMargin - NControls::TextWidth(mGrid->font(), mVacuum->GetText()));
    // Take 80-pixel columns ending at 870, with the grid at 19 in a 919-pixel box: beside is 919 -
    // 4 - 19 - 870 = 26. If the heading needs 30 more and the vacuum heading can spare 20, wider
    // is 30 and taken is 4.
    const int wider = std::min(need, beside + vacuum);
    const int taken = std::max(0, wider - beside);
    // In that example the grid grows to 870 + 30 - 4 = 896, the vacuum column shrinks to 76 and
    // the probe-tip column becomes 110. When need exceeds beside and vacuum together, the column
    // gets just their sum.
    mGrid->resize(std::max(mGridWidth, columnsEnd + wider - taken), mGrid->height());
    mGrid->setColumnWidth(kVacuumColumn, mColumnWidth - taken);
    mGrid->setColumnWidth(kProbeTipColumn, mColumnWidth + wider);
}

void TMaintenanceCounters::PlaceControls() {
    // The vacuum and probe-tip buttons follow their columns, so the widths must be settled before
    // any position is read.
    WidenProbeTipColumn();
    const int gridLeft = mGrid->x();
    const int stripTop = mGrid->y() + mGrid->height() + kCellMargin;
    // Two rows of buttons, four pixels apart, share the space under the grid. With stripTop at
    // 455, (540 - 2 - 455) / 2 - 2 gives 39: the upper row runs from 455 to 494, the lower from
    // 498 to 537.
    const int height = (kCountsBoxHeight - kCellMargin - stripTop) / 2 - 2;
    for (int column = 1; column < kColumns; ++column) {
        const bool tool = column <= kPositions;
        // The vacuum and probe-tip controls are always shown, those of a tool position only while
        // the settings give it a tool type.
        const bool shown = !tool || ToolTypeAt(column) != 0;
        mLifeEdits[static_cast<size_t>(column)]->setVisible(shown);
        QPushButton* clear = mClearButtons[static_cast<size_t>(column)];
        const int left = gridLeft + mGrid->columnViewportPosition(column) + kCellMargin;
        clear->setGeometry(left, stripTop, mGrid->columnWidth(column) - 2 * kCellMargin, height);
        clear->setVisible(shown);
        if (tool) {
            QPushButton* clean = mCleanButtons[static_cast<size_t>(column)];
            clean->setGeometry(left, stripTop + height + 4, mColumnWidth - 2 * kCellMargin, height);
            // Cleaning is offered only at a position whose tool type is Polish.
            clean->setVisible(ToolTypeAt(column) == NToolType::Polish);
        }
    }
    // The captions in lines that fit the buttons as now placed.
    for (int column = 1; column < kColumns; ++column) {
        NControls::WrapCaption(mClearButtons[static_cast<size_t>(column)]);
        if (column <= kPositions) {
            NControls::WrapCaption(mCleanButtons[static_cast<size_t>(column)]);
        }
    }
}

void TMaintenanceCounters::ShowPictures() {
    const std::string folder = NToolPictures::DataFolder(Settings());
    for (int column = 1; column <= kVacuumColumn; ++column) {
        QLabel* picture = mPictures[static_cast<size_t>(column)];
        // A position's picture is the one the tool screen shows for its type and style.
        const std::string file =
            column <= kPositions
                ? NToolPictures::PictureFile(Settings(), ToolTypeAt(column), ToolStyleAt(column))
                : NToolPictures::Resolve(folder, kVacuumPicture);
        // With an error_code the file query answers false on a failure instead of throwing; load
        // then turns down a file that is no readable image.
        std::error_code error;
        QPixmap image;
        // A missing picture keeps what it showed.
        if (!file.empty() && std::filesystem::is_regular_file(file, error) &&
            image.load(QString::fromStdString(file))) {
            picture->setPixmap(image.scaled(mColumnWidth - 2 * kCellMargin,
                                            mGrid->rowHeight(kPictureRow) - 2 * kCellMargin,
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        // The label of an emptied position still holds its old pixmap, so it has to be hidden.
        picture->setVisible(column == kVacuumColumn || ToolTypeAt(column) != 0);
    }
}

void TMaintenanceCounters::FillHeadings() {
    SetCell(0, 0, mMaterialPosition->GetText());
    for (int position = 1; position <= kPositions; ++position) {
        SetCell(position, 0, QString::number(position));
    }
    SetCell(0, 11, mPercentOfCycles->GetText());
    SetCell(0, 12, mToolCount->GetText());
    SetCell(0, kLifeRow, mToolLife->GetText());
    SetCell(kVacuumColumn, 11, mVacuum->GetText());
    SetCell(kProbeTipColumn, 11, mProbeTips->GetText());
    // A heading wider than its cell (which keeps a few pixels beside its text) in a smaller font.
    for (const auto& [column, row] : {std::pair{0, 0},
                                      {0, 11},
                                      {0, 12},
                                      {0, kLifeRow},
                                      {kVacuumColumn, 11},
                                      {kProbeTipColumn, 11}}) {
        QTableWidgetItem* cell = mGrid->item(row, column);
        const QFont font =
            NControls::FontToFit(mGrid->font(), {cell->text()},
                                 QSize(mGrid->columnWidth(column) - 8, mGrid->rowHeight(row)));
        // An empty QVariant removes a font set by an earlier call, so a caption that fits again,
        // after a change of language for instance, returns to the grid's font.
        cell->setData(Qt::FontRole, font != mGrid->font() ? QVariant(font) : QVariant());
    }
    const QBrush raised = mOwner->palette().button();
    for (int column = 0; column < kColumns; ++column) {
        mGrid->item(0, column)->setBackground(raised);
    }
    for (int row = 0; row < kRows; ++row) {
        mGrid->item(row, 0)->setBackground(raised);
    }
}

// Grid row 0 holds the headings, so the names start one row lower: at scroll position 5, materials
// 5 to 14 fill rows 1 to 10. A number without a material blanks its cell, which removes the name
// shown there before.
void TMaintenanceCounters::FillMaterialNames() {
    NListOfMaterials* materials = Materials();
    for (int row = 0; row < kMaterialRows; ++row) {
        const NMaterial* material =
            materials != nullptr ? materials->FindMaterial(mScrollBar->value() + row) : nullptr;
        SetCell(
            0, row + 1,
            material != nullptr ? QString::fromStdString(material->mName.GetValue()) : QString());
    }
}

// Writes two different percentages: rows 1 to 10 say how this tool's own count divides among the
// materials, row 11 what part of all tools' usage fell to this position. Row 12 is the tool's
// count.
void TMaintenanceCounters::FillToolColumn(int position) {
    NListOfTools* tools = Tools();
    NListOfMaterials* materials = Materials();
    const NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    if (tool == nullptr || materials == nullptr) {
        // Figures of a tool that has left the position would otherwise stay on show.
        for (int row = 1; row <= 12; ++row) {
            SetCell(position, row, QString());
        }
        return;
    }
    // Adds up the usage of every tool number to the highest, not only of the tools in place, so
    // the shares in row 11 need not come to 100.
    int64_t total = 0;
    for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
        total += static_cast<int64_t>(materials->GetUsageOfTool(id));
    }
    // With no usage yet the sum is 0; the floor of 1 keeps the division below defined.
    total = std::max<int64_t>(total, 1);
    const std::string& type = tool->mTypeName.GetValue();
    const std::string& profile = tool->mProfileName.GetValue();
    // Looks up the record of a material for this tool's type and profile. dynamic_cast turns both
    // a missing entry and one of another class into null, so callers need a single test.
    const auto statistics = [&](int32_t material) -> const NMaterialStatistics* {
        return dynamic_cast<const NMaterialStatistics*>(
            materials->FindSettings(material, type, profile, NSettingsType::Statistics));
    };
    double usage = 0.0;
    const auto count = static_cast<int32_t>(materials->GetMaterialCount());
    // Sums over every material, not just the ten in view, so scrolling does not change a
    // percentage.
    for (int32_t material = 1; material <= count; ++material) {
        if (const NMaterialStatistics* record = statistics(material)) {
            usage += record->mCount.GetValue();
        }
    }
    usage = std::max(usage, 1.0);
    for (int row = 0; row < kMaterialRows; ++row) {
        // A row whose material has no record for this tool shows nothing (never the number of
        // the material shown there before scrolling).
        const NMaterialStatistics* record = statistics(mScrollBar->value() + row);
        // If the tool's records hold 30 and 10, usage is 40 and the two rows read 75.0 and 25.0.
        SetCell(
            position, row + 1,
            record != nullptr ? Number(record->mCount.GetValue() / usage * 100.0, 1) : QString());
    }
    const auto atPosition = static_cast<int64_t>(materials->GetUsageAtPosition(position));
    // A position with 50 of 200 uses shows 25.0.
    SetCell(position, 11,
            Number(static_cast<double>(atPosition) / static_cast<double>(total) * 100.0, 1));
    // The count is shown whole; the cast cuts off any fraction instead of rounding.
    SetCell(position, 12, QString::number(static_cast<int64_t>(tool->mCount.GetValue())));
}

// Rewrites the figures and leaves headings, names, pictures and layout alone, so it is enough
// after a clear but not after a scroll or a change of tools.
void TMaintenanceCounters::RefreshCounts() {
    for (int position = 1; position <= kPositions; ++position) {
        FillToolColumn(position);
    }
    SetCell(kVacuumColumn, 12, QString::number(static_cast<int64_t>(Settings().VacuumCount)));
    SetCell(kProbeTipColumn, 12, QString::number(static_cast<int64_t>(Settings().ProbeTipCount)));
    mTotalCycles->setText(QString::number(Settings().CycleTotalCount));
}

// Handles the bar's signal and also accepts a position the bar does not yet have. Such a position
// is first given to the bar, whose signal calls back with the value now set, and that second call
// fills the rows: with the bar at 1, ScrollMaterials(5) sets 5 and the rows are filled once.
void TMaintenanceCounters::ScrollMaterials(int position) {
    const int last = mScrollBar->maximum();
    // Past the end the bar goes to its last position; if it is there already, no signal follows
    // and the rows stay as they are.
    if (position > last) {
        mScrollBar->setValue(last);
        return;
    }
    if (mScrollBar->value() != position) {
        mScrollBar->setValue(position);
        return;
    }
    // Reached only when the bar already stands at the position, because both fills take their
    // first material from the bar's value and not from the argument.
    FillMaterialNames();
    RefreshCounts();
}

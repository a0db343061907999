/*
 * Lays out and fills the maintenance grid from the settings, the tool list and the material list.
 * PlaceControls settles the column widths first, through WidenProbeTipColumn, because the controls
 * under the grid take their places from the columns as they then stand. Headings and pictures
 * depend on texts and on the tools in the holder, while RefreshCounts fills the numbers column by
 * column. The scroll bar's value is the shared state: it is the number of the first material
 * shown, and both the names and the percentages read it, so ScrollMaterials refills the two
 * together.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "UI/Items/MessageItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Maintenance/MaintenanceScreen.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolPictures.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"

// The grid: where the edits and buttons over and under it stand, its pictures, headings and
// material names, and the numbers of each column.

namespace {

// Left free on both sides of a control within its cell, hence the doubled margin in the widths.
constexpr int kCellMargin = 2;
constexpr int kCountsBoxHeight = 540;
// The row of the vacuum and probe-tip columns' headings; a heading keeps a few pixels beside it.
constexpr int kHeadingRow = 11;
constexpr int kHeadingMargin = 8;
constexpr int kHolderPositions = 7;
constexpr const char* kVacuumPicture = "images/Vacuum.bmp";

QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

}  // namespace

void TMaintenanceForm::WidenProbeTipColumn() {
    // Back to the plain widths first, so that a repeated call measures from the same start and
    // widenings do not add up.
    mGrid->resize(mGridWidth, mGrid->height());
    mGrid->setColumnWidth(kVacuumColumn, mColumnWidth);
    mGrid->setColumnWidth(kProbeTipColumn, mColumnWidth);
    const QString heading = mProbeTips->GetText();
    const QFont font =
        NControls::FontToFit(mGrid->font(), {heading},
                             QSize(mColumnWidth - kHeadingMargin, mGrid->rowHeight(kHeadingRow)));
    // With 80-pixel columns and a heading of 90 pixels, need is 90 + 8 - 80 = 18. If 10 pixels are
    // free beside the grid and the vacuum column can spare 20, wider is 18 and taken is 8: the
    // grid reaches 10 past the old end of the columns, the vacuum column shrinks to 72 and the
    // probe-tip column grows to 98.
    const int need = NControls::TextWidth(font, heading) + kHeadingMargin - mColumnWidth;
    if (need <= 0) {
        return;
    }
    // A heading that does not fit even in the smaller font: the column takes what the grid leaves
    // beside it up to the box's edge, then what the vacuum heading leaves of its column.
    const int columnsEnd = mGrid->columnViewportPosition(kProbeTipColumn) + mColumnWidth;
    const int beside = std::max(0, mCountsBox->width() - 4 - mGrid->x() - columnsEnd);
    const int vacuum = std::max(
        0, mColumnWidth - kHeadingMargin - NControls::TextWidth(mGrid->font(), mVacuum->GetText()));
    const int wider = std::min(need, beside + vacuum);
    const int taken = std::max(0, wider - beside);
    mGrid->resize(std::max(mGridWidth, columnsEnd + wider - taken), mGrid->height());
    mGrid->setColumnWidth(kVacuumColumn, mColumnWidth - taken);
    mGrid->setColumnWidth(kProbeTipColumn, mColumnWidth + wider);
}

void TMaintenanceForm::PlaceControls() {
    WidenProbeTipColumn();
    const int gridLeft = mGrid->x();
    const int stripTop = mGrid->y() + mGrid->height() + kCellMargin;
    // The room left is halved for the two rows of buttons, less 2 each for the gap of 4 between
    // them. With stripTop at 438 the height is (540 - 2 - 438) / 2 - 2 = 48: the clearing buttons
    // span 438 to 486, the cleaning buttons 490 to 538.
    const int height = (kCountsBoxHeight - kCellMargin - stripTop) / 2 - 2;
    for (int column = 1; column < kColumns; ++column) {
        const bool tool = column <= kHolderPositions;
        // Type 0 stands for a position without a tool, whose controls are hidden; the vacuum and
        // probe-tip columns keep theirs.
        const bool shown = !tool || ToolTypeAt(column) != 0;
        mLifeEdits[static_cast<size_t>(column)]->setVisible(shown);
        QPushButton* clear = mClearButtons[static_cast<size_t>(column)];
        const int left = gridLeft + mGrid->columnViewportPosition(column) + kCellMargin;
        // Takes the column's real width, since the vacuum and probe-tip columns may have been
        // changed; the holder columns keep mColumnWidth.
        clear->setGeometry(left, stripTop, mGrid->columnWidth(column) - 2 * kCellMargin, height);
        clear->setVisible(shown);
        if (tool) {
            QPushButton* clean = mCleanButtons[static_cast<size_t>(column)];
            clean->setGeometry(left, stripTop + height + 4, mColumnWidth - 2 * kCellMargin, height);
            clean->setVisible(ToolTypeAt(column) == NToolType::Polish);
        }
    }
    // The captions in lines that fit the buttons as now placed.
    for (int column = 1; column < kColumns; ++column) {
        NControls::WrapCaption(mClearButtons[static_cast<size_t>(column)]);
        if (column <= kHolderPositions) {
            NControls::WrapCaption(mCleanButtons[static_cast<size_t>(column)]);
        }
    }
}

void TMaintenanceForm::ShowPictures() {
    const std::string folder = NToolPictures::DataFolder(Settings());
    for (int column = 1; column <= kVacuumColumn; ++column) {
        QLabel* picture = mPictures[static_cast<size_t>(column)];
        // A position's picture is the one the tool screen shows for its type and style.
        const std::string file =
            column <= kHolderPositions
                ? NToolPictures::PictureFile(Settings(), ToolTypeAt(column), ToolStyleAt(column))
                : NToolPictures::Resolve(folder, kVacuumPicture);
        // With an error code, a path that cannot be read counts as no file and throws nothing.
        std::error_code error;
        QPixmap image;
        // A missing picture keeps what it showed.
        if (!file.empty() && std::filesystem::is_regular_file(file, error) &&
            image.load(QString::fromStdString(file))) {
            picture->setPixmap(image.scaled(mColumnWidth - 2 * kCellMargin,
                                            mGrid->rowHeight(kPictureRow) - 2 * kCellMargin,
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        picture->setVisible(column == kVacuumColumn || ToolTypeAt(column) != 0);
    }
}

void TMaintenanceForm::FillHeadings() {
    SetCell(0, 0, mMaterialPosition->GetText());
    for (int position = 1; position <= kHolderPositions; ++position) {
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
        // The pairs are column first, as in SetCell, while item() takes the row first.
        QTableWidgetItem* cell = mGrid->item(row, column);
        const QFont font =
            NControls::FontToFit(mGrid->font(), {cell->text()},
                                 QSize(mGrid->columnWidth(column) - 8, mGrid->rowHeight(row)));
        // An empty value removes a smaller font set earlier, so a heading that fits again returns
        // to the grid's own font.
        cell->setData(Qt::FontRole, font != mGrid->font() ? QVariant(font) : QVariant());
    }
    const QBrush raised = palette().button();
    for (int column = 0; column < kColumns; ++column) {
        mGrid->item(0, column)->setBackground(raised);
    }
    for (int row = 0; row < kRows; ++row) {
        mGrid->item(row, 0)->setBackground(raised);
    }
}

void TMaintenanceForm::FillMaterialNames() {
    NListOfMaterials* materials = Materials();
    for (int row = 0; row < kMaterialRows; ++row) {
        // Scrolled to 5, grid row 1 shows material 5 and row 2 material 6; a number without a
        // material blanks its cell.
        const NMaterial* material =
            materials != nullptr ? materials->FindMaterial(mScrollBar->value() + row) : nullptr;
        SetCell(
            0, row + 1,
            material != nullptr ? QString::fromStdString(material->mName.GetValue()) : QString());
    }
}

void TMaintenanceForm::FillToolColumn(int position) {
    NListOfTools* tools = Tools();
    NListOfMaterials* materials = Materials();
    const NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    if (tool == nullptr || materials == nullptr) {
        // Blanked so that no number of a removed tool stays behind; the position's heading in row
        // 0 is left alone.
        for (int row = 1; row <= 12; ++row) {
            SetCell(position, row, QString());
        }
        return;
    }
    int64_t total = 0;
    for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
        total += static_cast<int64_t>(materials->GetUsageOfTool(id));
    }
    // At least 1, so that tools without any use give 0.0 percent and no division by zero.
    total = std::max<int64_t>(total, 1);
    const std::string& type = tool->mTypeName.GetValue();
    const std::string& profile = tool->mProfileName.GetValue();
    const auto statistics = [&](int32_t material) -> const NMaterialStatistics* {
        return dynamic_cast<const NMaterialStatistics*>(
            materials->FindSettings(material, type, profile, NSettingsType::Statistics));
    };
    double usage = 0.0;
    const auto count = static_cast<int32_t>(materials->GetMaterialCount());
    for (int32_t material = 1; material <= count; ++material) {
        // The counts are summed over the materials numbered 1 to the material count; a record of
        // 30 out of 120 then shows 25.0.
        if (const NMaterialStatistics* record = statistics(material)) {
            usage += record->mCount.GetValue();
        }
    }
    usage = std::max(usage, 1.0);
    for (int row = 0; row < kMaterialRows; ++row) {
        // A row whose material has no record for this tool shows nothing (never the number of
        // the material shown there before scrolling).
        const NMaterialStatistics* record = statistics(mScrollBar->value() + row);
        SetCell(
            position, row + 1,
            record != nullptr ? Number(record->mCount.GetValue() / usage * 100.0, 1) : QString());
    }
    // This share is measured against the use of all tool ids, not of this tool alone: 50 uses at
    // the position out of 200 give 25.0.
    const auto atPosition = static_cast<int64_t>(materials->GetUsageAtPosition(position));
    SetCell(position, 11,
            Number(static_cast<double>(atPosition) / static_cast<double>(total) * 100.0, 1));
    SetCell(position, 12, QString::number(static_cast<int64_t>(tool->mCount.GetValue())));
}

void TMaintenanceForm::RefreshCounts() {
    for (int position = 1; position <= kHolderPositions; ++position) {
        FillToolColumn(position);
    }
    SetCell(kVacuumColumn, 12, QString::number(static_cast<int64_t>(Settings().VacuumCount)));
    SetCell(kProbeTipColumn, 12, QString::number(static_cast<int64_t>(Settings().ProbeTipCount)));
    mTotalCycles->setText(QString::number(Settings().CycleTotalCount));
}

// The names and numbers are filled in a call whose position the bar already holds, because both
// read the bar's value. Another position merely moves the bar, at most to its maximum, and
// returns.
void TMaintenanceForm::ScrollMaterials(int position) {
    const int last = mScrollBar->maximum();
    if (position > last) {
        mScrollBar->setValue(last);
        return;
    }
    if (mScrollBar->value() != position) {
        mScrollBar->setValue(position);
        return;
    }
    FillMaterialNames();
    RefreshCounts();
}

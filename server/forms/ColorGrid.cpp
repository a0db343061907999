#include "server/forms/ColorGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "server/forms/VdlCommon.h"

namespace Corvan {

class TColorGridModel : public QAbstractTableModel {
public:
    explicit TColorGridModel(TColorStringGrid* grid) : QAbstractTableModel(grid), fGrid(grid) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : fRows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : fCols;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        return At(index.column(), index.row());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        if (fGrid->IsFixedCell(index.row(), index.column()))
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    void Resize(int cols, int rows) {
        if (cols == fCols && rows == fRows)
            return;
        beginResetModel();
        std::vector<QString> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
        for (int r = 0; r < std::min(rows, fRows); ++r) {
            for (int c = 0; c < std::min(cols, fCols); ++c)
                cells[Index(c, r, cols)] = fCells[Index(c, r, fCols)];
        }
        fCells = std::move(cells);
        fCols = cols;
        fRows = rows;
        endResetModel();
    }
    int Rows() const { return fRows; }
    int Cols() const { return fCols; }
    QString At(int col, int row) const {
        if (col < 0 || row < 0 || col >= fCols || row >= fRows)
            return QString();
        return fCells[Index(col, row, fCols)];
    }
    void Set(int col, int row, const QString& text) {
        if (col < 0 || row < 0 || col >= fCols || row >= fRows)
            return;
        QString& cell = fCells[Index(col, row, fCols)];
        if (cell == text)
            return;
        cell = text;
        if (fBatch > 0)
            return;
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
    void Begin() { ++fBatch; }
    void End() {
        if (fBatch > 0 && --fBatch == 0) {
            // Colours follow live values, so every cell is drawn again, changed text or not.
            if (fRows > 0 && fCols > 0)
                emit dataChanged(index(0, 0), index(fRows - 1, fCols - 1), {Qt::DisplayRole});
        }
    }

private:
    static size_t Index(int col, int row, int cols) {
        return static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col);
    }

    TColorStringGrid* fGrid;
    int fRows = 0;
    int fCols = 0;
    std::vector<QString> fCells;
    int fBatch = 0;
};

namespace {

class TColorGridDelegate : public QStyledItemDelegate {
public:
    explicit TColorGridDelegate(TColorStringGrid* grid) : QStyledItemDelegate(grid), fGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TGridCellStyle style = fGrid->CellStyle(index.row(), index.column());
        painter->save();
        painter->fillRect(option.rect, style.brush);
        painter->setFont(style.font);
        painter->setPen(style.fontColor);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString());
        painter->restore();
    }

private:
    TColorStringGrid* fGrid;
};

}  // namespace

TColorStringGrid::TColorStringGrid(QWidget* parent)
    : QTableView(parent), fModel(new TColorGridModel(this)) {
    setModel(fModel);
    setItemDelegate(new TColorGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(8);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    SetDefaultRowHeight(20);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid() && OnSelectCell) {
                    GuardHandler("grid selection",
                                 [&] { OnSelectCell(this, current.column(), current.row()); });
                }
                viewport()->update();
            });
}

TColorStringGrid::~TColorStringGrid() = default;

int TColorStringGrid::ColCount() const {
    return fModel->Cols();
}

void TColorStringGrid::SetColCount(int count) {
    fModel->Resize(count, fModel->Rows());
}

int TColorStringGrid::RowCount() const {
    return fModel->Rows();
}

void TColorStringGrid::SetRowCount(int count) {
    fModel->Resize(fModel->Cols(), count);
}

void TColorStringGrid::SetFixedRows(int count) {
    fFixedRows = count;
    viewport()->update();
}

void TColorStringGrid::SetFixedCols(int count) {
    fFixedCols = count;
    viewport()->update();
}

void TColorStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

int TColorStringGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void TColorStringGrid::SetColWidth(int column, int width) {
    if (columnWidth(column) != width)
        setColumnWidth(column, width);
}

int TColorStringGrid::ColWidth(int column) const {
    return columnWidth(column);
}

QString TColorStringGrid::Cell(int column, int row) const {
    return fModel->At(column, row);
}

void TColorStringGrid::SetCell(int column, int row, const QString& text) {
    fModel->Set(column, row, text);
}

void TColorStringGrid::BeginUpdate() {
    fModel->Begin();
}

void TColorStringGrid::EndUpdate() {
    fModel->End();
}

int TColorStringGrid::Col() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

int TColorStringGrid::Row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TColorStringGrid::SelectCell(int column, int row) {
    setCurrentIndex(fModel->index(row, column));
}

TGridCellStyle TColorStringGrid::CellStyle(int row, int column) const {
    TGridCellState state;
    state.fixed = IsFixedCell(row, column);
    state.selected = !state.fixed && row == Row() && column == Col();
    state.focused = state.selected && hasFocus();
    TGridCellStyle style;
    style.font = font();
    if (state.fixed) {
        style.brush = ClBtnFace();
        style.fontColor = palette().color(QPalette::Active, QPalette::ButtonText);
    } else if (state.selected) {
        style.brush = palette().color(QPalette::Active, QPalette::Highlight);
        style.fontColor = palette().color(QPalette::Active, QPalette::HighlightedText);
    } else {
        style.brush = ClWindow();
        style.fontColor = palette().color(QPalette::Active, QPalette::Text);
    }
    if (OnGetCellColor)
        OnGetCellColor(const_cast<TColorStringGrid*>(this), row, column, state, style);
    return style;
}

}  // namespace Corvan

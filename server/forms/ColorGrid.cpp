/*
 * Backs a table view with a flat store of texts and draws each cell through a style asked for at
 * the moment of painting. Writes go from the grid to the model, which either signals them at once
 * or, inside a batch, holds them until the outermost end. That end compares texts and styles with
 * what was last shown and signals the differences. CellStyle is the one source of colours, used
 * both by the delegate when it paints and by the model when it looks for changes, so the two agree
 * on what a cell looks like.
 */
#include "server/forms/ColorGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "server/forms/VdlCommon.h"

namespace Corvan {

// Parented to the grid, which therefore deletes it. The fGrid back pointer is needed because the
// fixed cells and the styles are decided by the grid, not by the model.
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
        // Enabled without selectable still lets a fixed cell become the current one. Row and Col
        // can then name a fixed cell while CellStyle reports it as not selected.
        if (fGrid->IsFixedCell(index.row(), index.column()))
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // Changes the size and keeps the texts that lie in both the old and the new area; added cells
    // start empty. Equal counts return before the reset, which matters because a model reset makes
    // the view forget its current cell.
    void Resize(int cols, int rows) {
        if (cols == fCols && rows == fRows)
            return;
        beginResetModel();
        const size_t count = static_cast<size_t>(cols) * static_cast<size_t>(rows);
        std::vector<QString> cells(count);
        for (int r = 0; r < std::min(rows, fRows); ++r) {
            // The position in the flat store depends on the column count, so source and target
            // need their own. Going from 3 to 2 columns, the cell at column 1, row 1 moves from 1
            // * 3 + 1 = 4 to 1 * 2 + 1 = 3.
            for (int c = 0; c < std::min(cols, fCols); ++c)
                cells[Index(c, r, cols)] = fCells[Index(c, r, fCols)];
        }
        fCells = std::move(cells);
        fCols = cols;
        fRows = rows;
        // A reset draws every cell again; texts and styles are taken afresh at the next batch's
        // end.
        fShown = fCells;
        fStyles.assign(count, TStyleKey{});
        endResetModel();
    }
    int Rows() const { return fRows; }
    int Cols() const { return fCols; }
    QString At(int col, int row) const {
        if (col < 0 || row < 0 || col >= fCols || row >= fRows)
            return QString();
        return fCells[Index(col, row, fCols)];
    }
    // Positions outside the grid are ignored, as At answers them with an empty text. An unchanged
    // text causes no signal.
    void Set(int col, int row, const QString& text) {
        if (col < 0 || row < 0 || col >= fCols || row >= fRows)
            return;
        QString& cell = fCells[Index(col, row, fCols)];
        if (cell == text)
            return;
        cell = text;
        // Inside a batch fShown keeps the old text, and that difference is what End looks for.
        // Outside a batch it must follow at once, or the next End would signal this cell again.
        if (fBatch > 0)
            return;
        fShown[Index(col, row, fCols)] = text;
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
    void Begin() { ++fBatch; }
    void End() {
        // Batches nest and an End without a Begin does nothing. After two Begins fBatch is 2: the
        // first End lowers it to 1 and returns, the second reaches 0 and signals the changes.
        if (fBatch <= 0 || --fBatch > 0)
            return;
        // Colours follow live values: a cell is drawn again when its text or its style differs
        // from what the last batch showed, and only then, so that a grid rewritten at every
        // display tick (a text may change and change back within one batch) costs a repaint of
        // what changed.
        std::vector<QModelIndex> changed;
        for (int r = 0; r < fRows; ++r) {
            for (int c = 0; c < fCols; ++c) {
                const size_t i = Index(c, r, fCols);
                // Runs the colour event for each cell of the grid at each batch end, whether or
                // not the cell is in view, so a handler has to be quick.
                const TStyleKey key = KeyOf(fGrid->CellStyle(r, c));
                if (fShown[i] != fCells[i] || !(key == fStyles[i])) {
                    fStyles[i] = key;
                    fShown[i] = fCells[i];
                    changed.push_back(index(r, c));
                }
            }
        }
        // With more than half of the cells changed, one signal for the whole grid replaces the
        // single ones. Of 12 cells, 7 changed give 14 > 12 and one signal; 6 give 12, which is not
        // more, and six signals. An empty grid gives 0 > 0, so the corner indexes are not built
        // for it.
        if (changed.size() * 2 > fCells.size()) {
            emit dataChanged(index(0, 0), index(fRows - 1, fCols - 1), {Qt::DisplayRole});
            return;
        }
        // A pure style change is signalled as DisplayRole too: data answers no other role, and the
        // signal serves to get the cell painted again.
        for (const QModelIndex& i : changed)
            emit dataChanged(i, i, {Qt::DisplayRole});
    }

private:
    // What a cell's drawing depends on beside its text.
    struct TStyleKey {
        QRgb brush = 0;
        QRgb fontColor = 0;
        int fontSize = -1;
        bool bold = false;
        bool operator==(const TStyleKey&) const = default;
    };
    static TStyleKey KeyOf(const TGridCellStyle& style) {
        return {style.brush.rgba(), style.fontColor.rgba(), style.font.pointSize(),
                style.font.bold()};
    }

    // Row by row: with 5 columns, column 2 of row 1 is at 1 * 5 + 2 = 7. Callers check the range
    // first.
    static size_t Index(int col, int row, int cols) {
        return static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col);
    }

    TColorStringGrid* fGrid;
    int fRows = 0;
    int fCols = 0;
    std::vector<QString> fCells;
    std::vector<QString> fShown;     // the texts as the last batch's end showed them
    std::vector<TStyleKey> fStyles;  // the styles of the last batch's end
    int fBatch = 0;
};

namespace {

class TColorGridDelegate : public QStyledItemDelegate {
public:
    explicit TColorGridDelegate(TColorStringGrid* grid) : QStyledItemDelegate(grid), fGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style comes from the grid alone; the selection and focus flags in option are not
        // used. The painter is shared with the other cells, hence the save and restore around the
        // changes.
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
    // The minimum is lowered first, because a header does not make its sections smaller than that.
    verticalHeader()->setMinimumSectionSize(8);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetDefaultRowHeight(20);
    // The selection model is created by setModel, so this connection has to come after it. The
    // whole viewport is redrawn since CellStyle depends on the current cell.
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
    if (fFixedRows == count)
        return;
    fFixedRows = count;
    viewport()->update();
}

void TColorStringGrid::SetFixedCols(int count) {
    if (fFixedCols == count)
        return;
    fFixedCols = count;
    viewport()->update();
}

void TColorStringGrid::SetDefaultRowHeight(int height) {
    if (verticalHeader()->defaultSectionSize() == height)
        return;
    verticalHeader()->setDefaultSectionSize(height);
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

// Starts from the grid's own font and colours, then lets the event change them. The palette's
// Active group is read whatever the window's state, so these colours stay the same when the window
// loses activation.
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
    // The event takes a grid it may change, while this method is const for its callers, hence the
    // cast.
    if (OnGetCellColor)
        OnGetCellColor(const_cast<TColorStringGrid*>(this), row, column, state, style);
    return style;
}

}  // namespace Corvan

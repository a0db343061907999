#pragma once
// TColorStringGrid: a string grid that lets its form choose each cell's background, font and
// text colour just before the cell is drawn (OnGetCellColor). Cells hold plain texts; the first
// FixedRows rows and FixedCols columns are drawn as fixed (header) cells and cannot be selected.
// Writes between BeginUpdate and EndUpdate are shown together, and only the cells whose text or
// style changed are drawn again, so that a whole grid can be rewritten at every display tick at
// the cost of repainting what changed.

#include <QColor>
#include <QFont>
#include <QTableView>
#include <functional>
#include <vector>

namespace Corvan {

class TColorGridModel;

struct TGridCellState {
    bool selected = false;
    bool focused = false;
    bool fixed = false;
};

// What a cell is drawn with; the colour event may change every field.
struct TGridCellStyle {
    QColor brush;
    QColor fontColor;
    QFont font;
};

class TColorStringGrid : public QTableView {
public:
    // (sender, row, column, state, style): note the order row, column.
    using TColorEvent =
        std::function<void(TColorStringGrid*, int, int, const TGridCellState&, TGridCellStyle&)>;
    // (column, row) of a newly selected cell.
    using TSelectCellEvent = std::function<void(TColorStringGrid*, int, int)>;

    explicit TColorStringGrid(QWidget* parent = nullptr);
    ~TColorStringGrid() override;

    int ColCount() const;
    void SetColCount(int count);
    int RowCount() const;
    void SetRowCount(int count);
    int FixedRows() const { return fFixedRows; }
    void SetFixedRows(int count);
    int FixedCols() const { return fFixedCols; }
    void SetFixedCols(int count);
    void SetDefaultRowHeight(int height);
    int DefaultRowHeight() const;
    void SetColWidth(int column, int width);
    int ColWidth(int column) const;

    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    void BeginUpdate();
    void EndUpdate();

    // The selected cell (-1 when none).
    int Col() const;
    int Row() const;
    void SelectCell(int column, int row);

    TColorEvent OnGetCellColor;
    TSelectCellEvent OnSelectCell;

    // The style a cell is drawn with now: the grid's own, then the colour event.
    TGridCellStyle CellStyle(int row, int column) const;
    bool IsFixedCell(int row, int column) const { return row < fFixedRows || column < fFixedCols; }

private:
    TColorGridModel* fModel;
    int fFixedRows = 1;
    int fFixedCols = 1;
};

}  // namespace Corvan

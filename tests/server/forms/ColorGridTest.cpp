// The colour grid redraws at the end of a batch only the cells whose text or colour changed, so
// that the monitor can rewrite its grids at every tick at the cost of what changed.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <set>
#include <utility>

#include "server/forms/ColorGrid.h"

using namespace Corvan;

namespace {

// (row, column) of every cell the model told its view to redraw.
std::set<std::pair<int, int>> Redrawn(const QSignalSpy& spy) {
    std::set<std::pair<int, int>> cells;
    for (const QList<QVariant>& call : spy) {
        const QModelIndex from = call.at(0).toModelIndex();
        const QModelIndex to = call.at(1).toModelIndex();
        for (int r = from.row(); r <= to.row(); ++r)
            for (int c = from.column(); c <= to.column(); ++c)
                cells.insert({r, c});
    }
    return cells;
}

}  // namespace

TEST(ColorGrid, ABatchRedrawsOnlyTheCellsWhoseTextOrColourChanged) {
    TColorStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(4);
    bool alarm = false;
    grid.OnGetCellColor = [&](TColorStringGrid*, int row, int column, const TGridCellState&,
                              TGridCellStyle& style) {
        if (alarm && row == 2 && column == 3)
            style.brush = Qt::red;
    };
    const auto fill = [&](const QString& corner) {
        grid.BeginUpdate();
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                grid.SetCell(c, r, "-");  // a placeholder first, as a grid's set-up writes it
                grid.SetCell(c, r, QString::number(r * 4 + c));
            }
        }
        grid.SetCell(3, 3, corner);
        grid.EndUpdate();
    };
    QSignalSpy spy(grid.model(), &QAbstractItemModel::dataChanged);
    fill("15");
    EXPECT_EQ(Redrawn(spy).size(), 16u) << "the first batch draws everything";

    spy.clear();
    fill("15");
    EXPECT_TRUE(Redrawn(spy).empty()) << "a text that changed and changed back is not redrawn";

    spy.clear();
    fill("sixteen");
    EXPECT_EQ(Redrawn(spy), (std::set<std::pair<int, int>>{{3, 3}}));

    spy.clear();
    alarm = true;
    fill("sixteen");
    EXPECT_EQ(Redrawn(spy), (std::set<std::pair<int, int>>{{2, 3}}))
        << "a colour follows the value";

    spy.clear();
    grid.SetCell(0, 1, "outside a batch");
    EXPECT_EQ(Redrawn(spy), (std::set<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(grid.Cell(0, 1), "outside a batch");
}

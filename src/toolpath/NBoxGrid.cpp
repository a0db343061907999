/*
 * Sorts boxes into the cells of a uniform grid so that a query looks only at the cells it touches.
 * The constructor fits the grid to the finite boxes, then fills one flat item array in two passes,
 * counting first and placing second. Collect maps its query through the same CellsOf as the
 * constructor, which is why overlapping boxes share at least one cell. Boxes with a coordinate
 * that is not finite stay out of the grid and are added to the result separately.
 */
#include "src/toolpath/NBoxGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// The grid never has more cells than this along a side, whatever the boxes.
constexpr int64_t kMaxSide = 1024;

bool IsFinite(const NBoxGrid::Box& box) {
    return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
           std::isfinite(box.maxY);
}

// Compares as double before the cast, since converting a NaN or an out-of-range double to an
// integer is undefined. With count 5, -2 gives 0, 3.7 gives 3 and 9 gives 4, so places outside the
// grid fall into its border cells.
int64_t Clamp(double cell, int64_t count) {
    if (!(cell > 0.0)) {
        return 0;
    }
    if (cell >= static_cast<double>(count - 1)) {
        return count - 1;
    }
    return static_cast<int64_t>(cell);
}

}  // namespace

NBoxGrid::NBoxGrid(std::vector<Box> boxes) : mBoxes(std::move(boxes)) {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool any = false;
    for (uint32_t i = 0; i < mBoxes.size(); ++i) {
        const Box& b = mBoxes[i];
        if (!IsFinite(b)) {
            mEverywhere.push_back(i);
            continue;
        }
        if (!any) {
            minX = b.minX;
            minY = b.minY;
            maxX = b.maxX;
            maxY = b.maxY;
            any = true;
            continue;
        }
        minX = std::min(minX, b.minX);
        minY = std::min(minY, b.minY);
        maxX = std::max(maxX, b.maxX);
        maxY = std::max(maxY, b.maxY);
    }
    mOriginX = minX;
    mOriginY = minY;
    // About one box per cell for an outline-like set of boxes.
    const double extent = std::max({maxX - minX, maxY - minY, 1e-9});
    const double perSide = std::clamp(std::ceil(std::sqrt(static_cast<double>(mBoxes.size()))), 1.0,
                                      static_cast<double>(kMaxSide));
    // For 100 boxes over an extent of 50 by 20, perSide is 10, the cell 5, and the grid gets 11
    // columns and 5 rows.
    mCell = extent / perSide;
    mColumns = std::min<int64_t>(kMaxSide, static_cast<int64_t>((maxX - minX) / mCell) + 1);
    mRows = std::min<int64_t>(kMaxSide, static_cast<int64_t>((maxY - minY) / mCell) + 1);

    const auto cells = static_cast<size_t>(mColumns * mRows);
    std::vector<uint32_t> counts(cells + 1, 0);
    auto forEachCell = [&](const Box& b, auto visit) {
        const Range r = CellsOf(b);
        for (int64_t y = r.y0; y <= r.y1; ++y) {
            for (int64_t x = r.x0; x <= r.x1; ++x) {
                visit(static_cast<size_t>(y * mColumns + x));
            }
        }
    };
    for (const Box& b : mBoxes) {
        if (IsFinite(b)) {
            forEachCell(b, [&](size_t c) { ++counts[c + 1]; });
        }
    }
    // Counts were stored one slot ahead, so the running sum turns counts[c] into the start of cell
    // c and counts[cells] into the total.
    for (size_t c = 0; c < cells; ++c) {
        counts[c + 1] += counts[c];
    }
    // The starts are copied before the second pass, which uses counts as write cursors and moves
    // them.
    mStart = counts;
    mItems.resize(counts[cells]);
    for (uint32_t i = 0; i < mBoxes.size(); ++i) {
        if (IsFinite(mBoxes[i])) {
            forEachCell(mBoxes[i], [&](size_t c) { mItems[counts[c]++] = i; });
        }
    }
}

NBoxGrid::Range NBoxGrid::CellsOf(const Box& box) const {
    return Range{Clamp((box.minX - mOriginX) / mCell, mColumns),
                 Clamp((box.minY - mOriginY) / mCell, mRows),
                 Clamp((box.maxX - mOriginX) / mCell, mColumns),
                 Clamp((box.maxY - mOriginY) / mCell, mRows)};
}

void NBoxGrid::Collect(const Box& query, std::vector<uint32_t>& out) const {
    out.clear();
    if (mColumns > 0 && IsFinite(query)) {
        const Range r = CellsOf(query);
        for (int64_t y = r.y0; y <= r.y1; ++y) {
            for (int64_t x = r.x0; x <= r.x1; ++x) {
                const auto c = static_cast<size_t>(y * mColumns + x);
                out.insert(out.end(), mItems.begin() + mStart[c], mItems.begin() + mStart[c + 1]);
            }
        }
    } else if (!IsFinite(query)) {
        // Not a place: only the exact rule can tell, so every box is a candidate.
        out.resize(mBoxes.size());
        for (uint32_t i = 0; i < mBoxes.size(); ++i) {
            out[i] = i;
        }
        return;
    }
    // A box that spans several cells was appended once per cell; sorting brings the repeats
    // together for unique.
    out.insert(out.end(), mEverywhere.begin(), mEverywhere.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

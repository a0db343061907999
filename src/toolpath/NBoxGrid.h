#pragma once
// A uniform grid over boxes in the plane (points are boxes of no size), for the tests that ask
// which points or segments of a path lie near a given one: damage removal, the bevel clearance
// and the loop removal of offset paths would otherwise compare every pair.
//
// Collect answers, in increasing order and without repeats, every box whose cells meet the cells
// of the query box; it never misses a box that overlaps the query, and the caller tests the
// candidates with its exact rule. Boxes with coordinates that are not finite are candidates for
// every query.

#include <cstdint>
#include <vector>

class NBoxGrid {
public:
    struct Box {
        double minX;
        double minY;
        double maxX;
        double maxY;
    };

    NBoxGrid() = default;
    // The cell size adapts to the boxes' extent and count.
    explicit NBoxGrid(std::vector<Box> boxes);

    uint32_t GetCount() const { return static_cast<uint32_t>(mBoxes.size()); }
    const Box& GetBox(uint32_t i) const { return mBoxes[i]; }

    // Replaces out with the candidates for the query box.
    void Collect(const Box& query, std::vector<uint32_t>& out) const;

private:
    struct Range {
        int64_t x0, y0, x1, y1;
    };
    Range CellsOf(const Box& box) const;

    std::vector<Box> mBoxes;
    double mOriginX = 0.0;
    double mOriginY = 0.0;
    double mCell = 1.0;
    int64_t mColumns = 0;
    int64_t mRows = 0;
    // Cell c holds mItems[mStart[c] .. mStart[c + 1]).
    std::vector<uint32_t> mStart;
    std::vector<uint32_t> mItems;
    std::vector<uint32_t> mEverywhere;
};

/*
 * Builds a static tree of bounding boxes by halving an index list, so that AnyWithin can drop
 * whole groups of points whose box is out of reach. The coordinates stay where they are; Build
 * reorders only mOrder, and a node covers a range of it. The first node pushed is the root, at
 * index 0, where AnyWithin starts.
 */
#include "src/toolpath/NPointTree.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kLeafSize = 8;

}  // namespace

NPointTree::NPointTree(std::vector<double> xs, std::vector<double> ys)
    : mXs(std::move(xs)), mYs(std::move(ys)) {
    for (uint32_t i = 0; i < mXs.size(); ++i) {
        // A NaN would break the ordering that nth_element relies on and spoil the box limits, so
        // such points stay out of the tree.
        if (std::isfinite(mXs[i]) && std::isfinite(mYs[i])) {
            mOrder.push_back(i);
        } else {
            mOdd.push_back(i);
        }
    }
    if (!mOrder.empty()) {
        mNodes.reserve(2 * (mOrder.size() / kLeafSize + 1));
        Build(0, static_cast<uint32_t>(mOrder.size()));
    }
}

int32_t NPointTree::Build(uint32_t begin, uint32_t end) {
    Node node{mXs[mOrder[begin]],
              mYs[mOrder[begin]],
              mXs[mOrder[begin]],
              mYs[mOrder[begin]],
              begin,
              end,
              -1,
              -1};
    for (uint32_t k = begin; k < end; ++k) {
        node.minX = std::min(node.minX, mXs[mOrder[k]]);
        node.minY = std::min(node.minY, mYs[mOrder[k]]);
        node.maxX = std::max(node.maxX, mXs[mOrder[k]]);
        node.maxY = std::max(node.maxY, mYs[mOrder[k]]);
    }
    const auto index = static_cast<int32_t>(mNodes.size());
    mNodes.push_back(node);
    if (end - begin <= kLeafSize) {
        return index;
    }
    // Split the longer side at the median; the depth stays below 64 for any count.
    const bool alongX = node.maxX - node.minX >= node.maxY - node.minY;
    // Halving by count, not by coordinate, ends even when points coincide: 20 points give 10 and
    // 10, then four leaves of 5.
    const uint32_t middle = begin + (end - begin) / 2;
    std::nth_element(
        mOrder.begin() + begin, mOrder.begin() + middle, mOrder.begin() + end,
        [&](uint32_t a, uint32_t b) { return alongX ? mXs[a] < mXs[b] : mYs[a] < mYs[b]; });
    const int32_t left = Build(begin, middle);
    const int32_t right = Build(middle, end);
    // The children are stored through the index, since the recursive calls may grow mNodes and
    // leave a reference dangling.
    mNodes[static_cast<size_t>(index)].left = left;
    mNodes[static_cast<size_t>(index)].right = right;
    return index;
}

double NPointTree::BoxDistance(const Node& node, double x, double y) {
    const double dx = x < node.minX ? node.minX - x : (x > node.maxX ? x - node.maxX : 0.0);
    const double dy = y < node.minY ? node.minY - y : (y > node.maxY ? y - node.maxY : 0.0);
    return std::hypot(dx, dy);
}

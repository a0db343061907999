#pragma once
// A static 2-d tree over points in the plane, for asking whether any point lies within a given
// distance of a place: the damage removal asks it for every tool-centre point, and a tool centre
// usually lies about the tool radius from the outline, so only the few points near it are looked
// at instead of every point in reach.
//
// AnyWithin hands the caller's exact test every point that might lie within the radius (never
// missing one) and answers whether the test accepted one; so its answer is the one a walk over
// all points with the same test would give.

#include <cstddef>
#include <cstdint>
#include <vector>

class NPointTree {
public:
    NPointTree() = default;
    NPointTree(std::vector<double> xs, std::vector<double> ys);

    uint32_t GetCount() const { return static_cast<uint32_t>(mXs.size()); }
    double GetX(uint32_t i) const { return mXs[i]; }
    double GetY(uint32_t i) const { return mYs[i]; }

    template <typename Test>
    bool AnyWithin(double x, double y, double radius, Test test) const;

private:
    struct Node {
        double minX, minY, maxX, maxY;
        uint32_t begin, end;  // the node's points: mOrder[begin .. end)
        int32_t left, right;  // children, -1 for a leaf
    };
    int32_t Build(uint32_t begin, uint32_t end);
    // The distance from the place to the node's box, 0 inside it.
    static double BoxDistance(const Node& node, double x, double y);

    std::vector<double> mXs;
    std::vector<double> mYs;
    std::vector<uint32_t> mOrder;
    std::vector<Node> mNodes;
    // Points whose coordinates are not finite: handed to every test.
    std::vector<uint32_t> mOdd;
};

template <typename Test>
bool NPointTree::AnyWithin(double x, double y, double radius, Test test) const {
    for (const uint32_t i : mOdd) {
        if (test(i)) {
            return true;
        }
    }
    if (mNodes.empty()) {
        return false;
    }
    // A margin far above rounding keeps a point at the edge of a box from being passed over.
    const double reach = radius + 1e-9 * (1.0 + radius);
    int32_t stack[64];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& node = mNodes[static_cast<size_t>(stack[--depth])];
        if (!(BoxDistance(node, x, y) <= reach)) {
            continue;
        }
        if (node.left < 0) {
            for (uint32_t k = node.begin; k < node.end; ++k) {
                if (test(mOrder[k])) {
                    return true;
                }
            }
            continue;
        }
        stack[depth++] = node.right;
        stack[depth++] = node.left;
    }
    return false;
}

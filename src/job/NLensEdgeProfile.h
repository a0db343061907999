#pragma once
// The finished edge of a lens in three dimensions, as the 3-D view builds its meshes from it:
// for every point of the frame shape one cross-section in the plane of the lens axis and that
// point, running from well in front of the front surface, along the edge as the finishing cutter
// leaves it (a V bevel, a groove or a flat edge), to well behind the back surface; the shelf
// cuts these where the lens has one, and the whole section is tilted by the edge angle. A second
// set of sections, two points each, follows the shelf contour.
//
// Geometry in mm about the lens centre, z along the lens axis in the frame of the bevel rules.

#include <cstdint>
#include <vector>

#include "src/utils/geometry/NUtilsPoint.h"

class NLens;
class NListOfPoint2D;

class NLensEdgeProfile {
public:
    // Tags of the points of an edge section.
    static constexpr uint32_t kFrontEnd = 0xC0;
    static constexpr uint32_t kBevelFlank = 0x41;
    static constexpr uint32_t kBevelApex = 0x01;
    static constexpr uint32_t kGrooveFlank = 0x42;
    static constexpr uint32_t kGrooveBottom = 0x02;
    static constexpr uint32_t kBackEnd = 0x140;
    static constexpr uint32_t kShelfEnd = 0x104;
    static constexpr uint32_t kEndBit = 0x100;
    // How far the sections reach beyond the surfaces (mm).
    static constexpr double kReach = 51.0;

    using Section = std::vector<NUtils::NPoint3D>;

    NLensEdgeProfile() = default;
    virtual ~NLensEdgeProfile() = default;
    NLensEdgeProfile(const NLensEdgeProfile&) = default;
    NLensEdgeProfile& operator=(const NLensEdgeProfile&) = default;

    void AddPoint(const NUtils::NPoint3D& point) { mPoints.push_back(point); }
    std::vector<NUtils::NPoint3D> GetPoints() const { return mPoints; }

    // Rebuilds both section lists from the lens. Without a bevel rule there are no edge
    // sections; without a shelf rule there are no shelf sections and no shelf cut.
    void Build(const NLens& lens);
    // Empties both section lists (the points stay).
    void Clear();
    uint32_t GetEdgeSectionCount() const { return static_cast<uint32_t>(mEdgeSections.size()); }
    uint32_t GetShelfSectionCount() const { return static_cast<uint32_t>(mShelfSections.size()); }
    // A profile whose points are the section's; the index must be below the count.
    NLensEdgeProfile GetEdgeSection(uint32_t index) const;
    NLensEdgeProfile GetShelfSection(uint32_t index) const;

    // The shape moved by the distance along the bisectors of its corners (negative: inwards for
    // a counter-clockwise shape), loops removed; point i of the result belongs to point i of
    // the shape.
    static void OffsetShape(double distance, const NListOfPoint2D& shape, NListOfPoint2D& result);
    // Flattens the loops of a closed contour onto their crossings. To start outside a loop the
    // contour may be turned first; the answer is by how many points (the first that many points
    // were moved to the end).
    static uint32_t RemoveLoops(std::vector<NUtils::NPoint2D>& contour);
    // Where the segments (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) cross strictly inside both.
    // Parallel segments answer false and leave the outputs alone; segments that do not cross
    // answer false with the outputs 0.
    static bool SegmentIntersection(double x1, double y1, double x2, double y2, double x3,
                                    double y3, double x4, double y4, double& x, double& y);

private:
    void BuildEdgeSections(const NLens& lens);
    void BuildShelfSections(const NLens& lens);

    std::vector<NUtils::NPoint3D> mPoints;
    std::vector<Section> mEdgeSections;
    std::vector<Section> mShelfSections;
};

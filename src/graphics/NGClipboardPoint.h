#pragma once
// The editable points of the lens view: an outline point of the edge or of the shelf, or a drill
// hole, each tied to the job by an id (the index of the outline point, or of the drill feature)
// and told apart by the kind bits of its position's flag field. Points live in owning lists that
// copy deeply (every copy a Clone) and sort by kind, and in an owning single-point handle.
//
// Colours come from the point colour table the view fills before it builds points (entries 0
// rimless, 1 bevelled, 2 grooved, 3 shelf, 4 drill hole, 6 mixed custom-frame edge); the
// builders of edge and shelf points do nothing while it is empty. User-interface thread only:
// the table is process-wide and unlocked.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/graphics/NGTypes.h"

class NJob;
class NLens;
class NDrillFeature;
class NGClipboardDrillHole;

class NGClipboardPoint {
public:
    // Kind bits of the position's flag field.
    static constexpr uint32_t kRimlessEdge = 1;
    static constexpr uint32_t kBevelEdge = 2;
    static constexpr uint32_t kGrooveEdge = 4;
    static constexpr uint32_t kShelfPoint = 8;
    static constexpr uint32_t kDrillHole = 16;
    static constexpr uint32_t kEdgeKinds = kRimlessEdge | kBevelEdge | kGrooveEdge;

    static std::vector<NGColor> sPointColors;

    NGClipboardPoint() = default;
    explicit NGClipboardPoint(int32_t id) : mId(id) {}
    explicit NGClipboardPoint(const NGPoint3D& position) : mPosition(position) {}
    NGClipboardPoint(int32_t id, const NGPoint3D& position, const NGColor& color)
        : mId(id), mPosition(position), mColor(color) {}
    virtual ~NGClipboardPoint() = default;

    void ResetDefaults();

    bool IsEdgePoint() const { return (mPosition.flags & kEdgeKinds) != 0; }
    bool IsShelfPoint() const { return (mPosition.flags & kShelfPoint) != 0; }
    bool IsHolePoint() const { return (mPosition.flags & kDrillHole) != 0; }
    static bool IsSameKind(const NGClipboardPoint& a, const NGClipboardPoint& b);

    // Outline point `index` of the lens's edge: position and, by the job's frame type (and a
    // custom frame's sectors), kind bits and colour. Nothing without job, lens, edge, colour
    // table or with an index outside the edge.
    void SetFromEdgePoint(const NJob* job, const NLens* lens, int32_t index);
    // Shelf point `index`, or the origin with atOrigin or an index past the shelf's points.
    void SetFromShelfPoint(const NLens* lens, int32_t index, bool atOrigin);

    // Ids and whole flag words equal (a drill hole also compares its feature fields).
    virtual bool IsSame(const NGClipboardPoint& other) const;
    virtual NDrillFeature* FindFeature(const NLens& /*lens*/) const { return nullptr; }
    virtual bool RebuildOutline(const NLens& /*lens*/) { return false; }
    virtual const std::vector<NGPoint3D>* GetOutline() const { return nullptr; }
    virtual NGClipboardDrillHole* AsDrillHole() { return nullptr; }
    virtual const NGClipboardDrillHole* AsDrillHole() const { return nullptr; }
    virtual std::unique_ptr<NGClipboardPoint> Clone() const;

    int32_t mId = -1;
    NGPoint3D mPosition;
    NGColor mColor;

protected:
    NGClipboardPoint(const NGClipboardPoint&) = default;
    NGClipboardPoint& operator=(const NGClipboardPoint&) = default;
};

// A drill hole: the point at the feature's start (StartX, StartY, 0) with the feature's fields
// and an outline for display.
//
// The hole never writes its feature when it is made. A lateral or vertical angle the feature
// leaves unset enters the hole as 0.01 degrees (in radians) and the hole remembers that it was
// unset, so that writing the hole back (after a move) keeps the job's angle unset as long as the
// hole's angle is still that entry value.
class NGClipboardDrillHole : public NGClipboardPoint {
public:
    static constexpr double kUnsetAngleEntry = 0.01 * 3.14159265358979323846 / 180.0;

    NGClipboardDrillHole() = default;
    // The defaults when the feature is missing.
    explicit NGClipboardDrillHole(const NDrillFeature* feature);

    bool IsSame(const NGClipboardPoint& other) const override;
    NDrillFeature* FindFeature(const NLens& lens) const override;
    // The outline of the feature at index mId, at the bottom of the hole; false (outline kept)
    // when the lens has no usable feature there.
    bool RebuildOutline(const NLens& lens) override;
    const std::vector<NGPoint3D>* GetOutline() const override { return &mOutline; }
    NGClipboardDrillHole* AsDrillHole() override { return this; }
    const NGClipboardDrillHole* AsDrillHole() const override { return this; }
    // Every field but the outline.
    std::unique_ptr<NGClipboardPoint> Clone() const override;

    // Writes the hole into the feature: start from the position, then the end point, UUID,
    // type, coordinate system and side, diameter, depth, angle mode and the two angles; an angle
    // that was unset and still holds the entry value stays unset.
    void WriteToFeature(NDrillFeature& feature) const;

    std::array<uint8_t, 16> mUuid{};
    int32_t mFeatureType = -1;
    int32_t mCoordinateSystem = 0;
    int32_t mCoordinateSide = 0;
    double mDiameter = 0.0;
    int32_t mDepth = 0;
    double mDepthValue = 0.0;
    double mEndX = 0.0;
    double mEndY = 0.0;
    int32_t mAngleMode = 0;
    double mLateralAngle = 0.0;
    double mVerticalAngle = 0.0;
    bool mLateralAngleUnset = false;
    bool mVerticalAngleUnset = false;
    std::vector<NGPoint3D> mOutline;

private:
    NGClipboardDrillHole(const NGClipboardDrillHole&) = default;
};

// An owning list of points with an id (a points record of the edit history keeps its id here)
// and a sorted mark.
class NGClipboardPoints {
public:
    NGClipboardPoints() = default;
    NGClipboardPoints(const NGClipboardPoints& other) { Assign(other); }
    NGClipboardPoints& operator=(const NGClipboardPoints& other);
    ~NGClipboardPoints() = default;

    int Count() const { return static_cast<int>(mPoints.size()); }
    NGClipboardPoint* At(int index) const { return mPoints[static_cast<size_t>(index)].get(); }
    NGClipboardPoint* Back() const { return mPoints.back().get(); }
    // A clone of every source point, then the source's id and sorted mark.
    void Assign(const NGClipboardPoints& source);
    void Clear(bool keepId);
    void Append(std::unique_ptr<NGClipboardPoint> point);
    void RemoveAt(int index);
    // By id, then grouped: edge points, shelf points, drill holes (a point of two groups comes
    // once per group, a point of none leaves the list). Nothing when already sorted.
    void SortByKind();
    static bool SameObjects(const NGClipboardPoints& a, const NGClipboardPoints& b);

    int32_t mId = 0;
    int32_t mSorted = 0;

private:
    std::vector<std::unique_ptr<NGClipboardPoint>> mPoints;
};

// One owned point, or none.
class NGClipboardPointPtr {
public:
    NGClipboardPointPtr() : mPoint(std::make_unique<NGClipboardPoint>()) {}
    NGClipboardPointPtr(const NGClipboardPointPtr& other) { Assign(other); }
    NGClipboardPointPtr& operator=(const NGClipboardPointPtr& other);

    void Release() { mPoint.reset(); }
    NGClipboardPoint* Get() const { return mPoint.get(); }
    void MakeWithId(int32_t id);
    void MakeAtPosition(const NGPoint3D& position);
    // None without a feature.
    void MakeDrillHole(const NDrillFeature* feature);
    void SetClone(const NGClipboardPoint* point);
    void Assign(const NGClipboardPointPtr& other);
    bool IsSame(const NGClipboardPointPtr& other) const;
    bool Differs(const NGClipboardPointPtr& other) const { return !IsSame(other); }

private:
    std::unique_ptr<NGClipboardPoint> mPoint;
};

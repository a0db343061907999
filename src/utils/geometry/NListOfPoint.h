#pragma once
// Point lists of the lens model. NListOfPoint2D is a shape: polar points in the order of the
// outline, owned by the list; its points change only through the list, which counts every change
// (GetVersion), so that what is worked out from a shape can tell cheaply whether it is still
// current. NListOfPoint5D is the list the tool-path steps hand on: a working
// sequence that a step builds and a published sequence that the next step copies from. Neither
// list takes a lock; the steps that share one hand it on from step to step.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/utils/geometry/NPoint5D.h"
#include "src/utils/geometry/NPolarPoint.h"

namespace NUtils {
class NXmlElement;
}

class NListOfPoint2D {
public:
    // The most points a document may give a shape; a larger count is refused unread.
    static constexpr uint32_t kMaxPoints = 100000;

    NListOfPoint2D() : mVersion(NextVersion()) {}
    NListOfPoint2D(const NListOfPoint2D&) = delete;
    NListOfPoint2D& operator=(const NListOfPoint2D&) = delete;
    virtual ~NListOfPoint2D() = default;

    // The list takes the point over.
    void Append(std::unique_ptr<NPoint2D> point);
    // Inserts before position index (index = count appends); the list takes the point over.
    void InsertAt(uint32_t index, std::unique_ptr<NPoint2D> point);

    uint32_t GetCount() const { return static_cast<uint32_t>(mPoints.size()); }
    // Point i (below the count), still owned by the list; changed through SetPoint.
    const NPoint2D* GetPoint(uint32_t i) const { return mPoints[i].get(); }
    // The points in order, for walking the shape; they stay owned by the list.
    std::vector<const NPoint2D*> GetPoints() const;
    // Point i (below the count) becomes a copy of the point.
    void SetPoint(uint32_t i, const NPoint2D& point);
    void Clear();

    // Changes with every change of the points: a value that no list of the process had before,
    // so that a value remembered from another list (or from this one before a change) never
    // matches.
    uint64_t GetVersion() const { return mVersion; }

    // The document texts: every radius, and every angle in degrees as stored, each with 3
    // decimals and followed by ";".
    std::string GetRadiusText() const;
    std::string GetAngleText() const;
    // Replaces the content with count points read from the two texts (pieces beyond the count
    // are ignored; a missing piece repeats the last one, or reads 0 after a final ";"). A count
    // above kMaxPoints leaves the list empty and answers false.
    bool SetFromTexts(uint32_t count, std::string_view radiusText, std::string_view angleText);

    // Adds "Count", "Radius" and "Angle" to the element.
    void WriteXml(NUtils::NXmlElement& element) const;
    // Replaces the content with the shape held in the element's children. A missing or zero
    // "Count" leaves the list empty; false only when the count is refused.
    bool ReadXml(const NUtils::NXmlElement& element);

private:
    static uint64_t NextVersion();
    void Changed() { mVersion = NextVersion(); }

    std::vector<std::unique_ptr<NPoint2D>> mPoints;
    uint64_t mVersion;
};

class NListOfPoint5D {
public:
    NListOfPoint5D() = default;
    NListOfPoint5D(const NListOfPoint5D&) = default;
    NListOfPoint5D& operator=(const NListOfPoint5D&) = default;
    virtual ~NListOfPoint5D() = default;

    void Append(const NPoint5D& point) { mWorking.push_back(point); }

    uint32_t GetWorkingCount() const { return static_cast<uint32_t>(mWorking.size()); }
    NPoint5D& GetWorkingPoint(uint32_t i) { return mWorking[i]; }
    const NPoint5D& GetWorkingPoint(uint32_t i) const { return mWorking[i]; }
    std::vector<NPoint5D>& GetWorkingPoints() { return mWorking; }
    const std::vector<NPoint5D>& GetWorkingPoints() const { return mWorking; }

    uint32_t GetCount() const { return static_cast<uint32_t>(mPublished.size()); }
    NPoint5D& GetPoint(uint32_t i) { return mPublished[i]; }
    const NPoint5D& GetPoint(uint32_t i) const { return mPublished[i]; }
    std::vector<NPoint5D>& GetPoints() { return mPublished; }
    const std::vector<NPoint5D>& GetPoints() const { return mPublished; }

    // The published points become a copy of the working points.
    void Publish() { mPublished = mWorking; }
    void Clear();
    // Clears, then takes the other list's published points as working points.
    void CopyFrom(const NListOfPoint5D& other);
    // Clears, then takes the other list's working points as working points.
    void CopyWorkingFrom(const NListOfPoint5D& other);

    // OffsetPoint for every working point.
    void Offset(double distance, int mode);
    // Published point index becomes working point index moved by distance along the bisector
    // of its corner (outward for a counter-clockwise shape), its base position the old point.
    // Mode 1 divides the distance by sin(opening / 2), so that the shifted edges lie at the full
    // distance from the old ones. Index must lie below the working count.
    void OffsetPoint(uint32_t index, double distance, int mode);

private:
    std::vector<NPoint5D> mWorking;
    std::vector<NPoint5D> mPublished;
};

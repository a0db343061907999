#pragma once
// A custom frame gives different stretches of the lens outline different edge kinds, for
// instance a bevel along the top and a groove along the bottom: angular sectors, each with an
// edge kind in the host edge-type codes (1 bevel, 2 rimless, 3 groove).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NUtils {
class NXmlElement;
}

struct FrameElementStruct {
    int32_t Eye = 'B';  // 'R', 'L', or 'B' for both
    int32_t Type = 0;
    double StartAngle = 0.0;  // radians
    double EndAngle = 0.0;    // radians; below the start when the sector passes angle 0
};

class NCustomFrame {
public:
    static constexpr int32_t kBevel = 1;
    static constexpr int32_t kRimless = 2;
    static constexpr int32_t kGroove = 3;

    NCustomFrame() = default;

    // Removes every sector and clears the enabled flag.
    void Clear();
    // Appends a sector, both angles brought into [0, 2 pi) first.
    void AddElement(int32_t eye, int32_t type, double startAngle, double endAngle);
    bool HasElements() const { return !mElements.empty(); }
    int32_t GetElementCount() const { return static_cast<int32_t>(mElements.size()); }
    const FrameElementStruct& GetElement(int32_t index) const {
        return mElements[static_cast<size_t>(index)];
    }
    // The lens view's edge editing moves a sector's ends in place.
    FrameElementStruct& GetElement(int32_t index) { return mElements[static_cast<size_t>(index)]; }
    bool HasBevelElement() const;
    bool HasGrooveElement() const;
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }

    static bool IsAngleInSector(double angle, const FrameElementStruct& element);
    // 0.0 when the angle lies in a sector of the type, else 2.0.
    double GetSectorClearance(double angle, int32_t type) const;

    // The "FrameElement" children of the element; reading ends at the first incomplete one.
    // The enabled flag is not stored.
    void WriteXml(NUtils::NXmlElement& element) const;
    void ReadXml(const NUtils::NXmlElement& element);

private:
    std::vector<FrameElementStruct> mElements;
    bool mEnabled = false;
};

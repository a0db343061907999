#pragma once
// Two small value types that travel with a lens. NLocalBevel is a stretch of the edge, between
// angles, where the bevel is cut with its own tilt. NCutterBevelData carries the four profile
// values of the finishing cutter that the bevel rules need.

#include <cstdint>
#include <vector>

namespace NUtils {
class NXmlElement;
}

class NLocalBevel {
public:
    NLocalBevel() = default;
    NLocalBevel(double angle1, double angle2, double angle3, double angle4, int32_t type,
                double tiltAngle)
        : Angle1(angle1),
          Angle2(angle2),
          Angle3(angle3),
          Angle4(angle4),
          Type(type),
          TiltAngle(tiltAngle) {}
    virtual ~NLocalBevel() = default;
    NLocalBevel(const NLocalBevel&) = default;
    NLocalBevel& operator=(const NLocalBevel&) = default;

    // A tilt strictly between 0 and 90 degrees and every angle at most 360.
    bool IsValid() const;

    // The six children of a "LocalBevel" element.
    void WriteXml(NUtils::NXmlElement& element) const;
    // False when a child is missing (the bevel is then not to be used).
    bool ReadXml(const NUtils::NXmlElement& element);

    // Degrees, along the turn in this order.
    double Angle1 = 0.0;
    double Angle2 = 0.0;
    double Angle3 = 0.0;
    double Angle4 = 0.0;
    int32_t Type = 'F';
    double TiltAngle = 0.0;  // degrees
};

// The local bevel made from host angles, or none when the tilt is not set: negative angles get a
// turn added, then the four angles are made non-decreasing by adding a turn where the first one
// drops.
bool MakeLocalBevel(double angle1, double angle2, double angle3, double angle4, int32_t type,
                    double tiltAngle, NLocalBevel& result);

// Every "LocalBevel" child of the element in order, up to the first incomplete one.
std::vector<NLocalBevel> ReadLocalBevels(const NUtils::NXmlElement& element);

class NCutterBevelData {
public:
    NCutterBevelData() = default;
    virtual ~NCutterBevelData() = default;

    void SetBevelHeight(double value) { mBevelHeight = value; }
    double GetBevelHeight() const { return mBevelHeight; }
    void SetTotalWidth(double value) { mTotalWidth = value; }
    double GetTotalWidth() const { return mTotalWidth; }
    void SetFrontWidth(double value) { mFrontWidth = value; }
    double GetFrontWidth() const { return mFrontWidth; }
    void SetBevelZPosition(double value) { mBevelZPosition = value; }
    double GetBevelZPosition() const { return mBevelZPosition; }

private:
    double mBevelHeight = 0.0;     // mm below the outline at the bevel's foot
    double mTotalWidth = 0.0;      // mm
    double mFrontWidth = 0.0;      // mm
    double mBevelZPosition = 0.0;  // mm
};

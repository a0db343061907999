// Drill feature: fields, host codes, coordinate systems and the "DrillFeature" element. The hole
// outline for the 3-D view is in NDrillFeatureGeometry.cpp.

#include "src/job/NDrillFeature.h"

#include <uuid/uuid.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "src/job/NEdge.h"
#include "src/job/NJobXmlFields.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/io/NXml.h"

using NJobXml::AddSetInt;
using NJobXml::AddSetReal;
using NJobXml::AddText;
using NJobXml::FirstChar;
using NJobXml::ReadInt;
using NJobXml::ReadReal;
using NJobXml::Text;
using NUtils::NXmlElement;

namespace {

// Indexed by the depth code, so the order must match the codes from kThru to kRemain; writing and
// reading both rely on it.
const char* const kDepthNames[] = {"Thru", "Remove", "Remain"};

}  // namespace

NDrillFeature::NDrillFeature() = default;

NDrillFeature::NDrillFeature(const DrillEStruct& record) {
    mUuid = record.Uuid;
    mHostFeatureType = record.FeatureType;
    // One reference text carries both parts: "BN" sets system 'B' and side 'N', while "C" sets the
    // system and leaves the side at its default.
    SetCoordinateSystemFromCode(record.Reference);
    SetCoordinateSideFromCode(record.Reference);
    SetFeatureTypeFromHost(record.FeatureType, record.StartX, record.StartY, record.EndX,
                           record.EndY);
    mStartX = record.StartX;
    mStartY = record.StartY;
    mDiameter = record.Diameter;
    mEndX = record.EndX;
    mEndY = record.EndY;
    mDepth = record.DepthKind;
    SetDepthValue(record.DepthValue);
    SetAngleModeFromText(record.AngleMode);
    mLateralAngle = record.LateralAngle;
    mVerticalAngle = record.VerticalAngle;
}

NDrillFeature::~NDrillFeature() = default;

// Assigning a default-constructed feature also replaces the UUID and the selection, not just the
// geometry.
void NDrillFeature::Reset() {
    *this = NDrillFeature();
}

// The UUID and the selected flag are left out, so two features with different identities can be
// equal. Reals are compared exactly, without a tolerance.
bool NDrillFeature::Equals(const NDrillFeature& o) const {
    return mFeatureId == o.mFeatureId && mHostFeatureType == o.mHostFeatureType &&
           mFeatureType == o.mFeatureType && mCoordinateSystem == o.mCoordinateSystem &&
           mStoredCoordinateSystem == o.mStoredCoordinateSystem &&
           mCoordinateSide == o.mCoordinateSide && mStartX == o.mStartX && mStartY == o.mStartY &&
           mDiameter == o.mDiameter && mEndX == o.mEndX && mEndY == o.mEndY && mDepth == o.mDepth &&
           mDepthValue == o.mDepthValue && mAngleMode == o.mAngleMode &&
           mStoredAngleMode == o.mStoredAngleMode && mLateralAngle == o.mLateralAngle &&
           mVerticalAngle == o.mVerticalAngle;
}

// ---- UUID ----

void NDrillFeature::SetUuid(const uint8_t* bytes16) {
    // The caller must supply as many bytes as the UUID holds, 16; there is no length to check.
    std::memcpy(mUuid.data(), bytes16, mUuid.size());
}

void NDrillFeature::GetUuid(uint8_t* bytes16) const {
    std::memcpy(bytes16, mUuid.data(), mUuid.size());
}

std::string NDrillFeature::UuidToText(const Uuid& uuid) {
    // The text form takes 36 characters plus the terminating NUL that the library writes.
    char text[37];
    uuid_unparse_lower(uuid.data(), text);
    return std::string(text, 36);
}

std::optional<NDrillFeature::Uuid> NDrillFeature::UuidFromText(std::string_view text) {
    // uuid_parse wants exactly 36 characters followed by a NUL.
    if (text.size() != 36) {
        return std::nullopt;
    }
    char buffer[37];
    std::memcpy(buffer, text.data(), 36);
    buffer[36] = '\0';
    Uuid uuid{};
    if (uuid_parse(buffer, uuid.data()) != 0) {
        return std::nullopt;
    }
    return uuid;
}

NDrillFeature::Uuid NDrillFeature::NewUuid() {
    Uuid uuid{};
    uuid_generate(uuid.data());
    return uuid;
}

// ---- Fields and codes ----

void NDrillFeature::SetCoordinateSystem(int32_t code, bool alsoStored) {
    mCoordinateSystem = code;
    // The stored system tells in which system the X values are expressed. Changing the current one
    // alone leaves a conversion pending, which ApplyCoordinateSystem carries out later.
    if (alsoStored) {
        mStoredCoordinateSystem = code;
    }
}

void NDrillFeature::SetDepthValue(double v) {
    // The sign is dropped, so -1.5 is kept as 1.5.
    mDepthValue = std::fabs(v);
}

void NDrillFeature::SetAngleMode(int32_t code, bool alsoStored) {
    mAngleMode = code;
    if (alsoStored) {
        mStoredAngleMode = code;
    }
}

int32_t NDrillFeature::GetDcsFeatureType() const {
    // Holes and slots share code 1. SetFeatureTypeFromHost tells them apart again by comparing the
    // start and end points.
    return mFeatureType == kNotch ? 2 : 1;
}

void NDrillFeature::SetFeatureTypeFromHost(int32_t hostType, double startX, double startY,
                                           double endX, double endY) {
    // The notch code wins whatever the points are. Otherwise (0, 0) to (3, 0) is a slot, and
    // identical points make a hole; the comparison is exact, so any difference counts.
    if (hostType == 2) {
        mFeatureType = kNotch;
    } else if (startX != endX || startY != endY) {
        mFeatureType = kSlot;
    } else {
        mFeatureType = kHole;
    }
}

void NDrillFeature::SetCoordinateSystemFromCode(std::string_view code) {
    if (!code.empty()) {
        SetCoordinateSystem(FirstChar(code), true);
    }
}

void NDrillFeature::SetCoordinateSideFromCode(std::string_view code) {
    // System 'C' measures from the centre and has no side. For it, or for a code of one character,
    // the side stays as it was.
    if (code.size() >= 2 && code[0] != 'C') {
        mCoordinateSide = static_cast<unsigned char>(code[1]);
    }
}

std::string NDrillFeature::GetCoordinateCode() const {
    std::string code(1, static_cast<char>(mCoordinateSystem));
    // The counterpart of the two setters above: 'E' with side 'T' gives "ET", and 'C' gives just
    // "C".
    if (mCoordinateSystem != 'C') {
        code += static_cast<char>(mCoordinateSide);
    }
    return code;
}

std::string NDrillFeature::GetAngleModeText() const {
    return std::string(1, static_cast<char>(mAngleMode));
}

void NDrillFeature::SetAngleModeFromText(std::string_view text) {
    if (!text.empty()) {
        SetAngleMode(FirstChar(text), true);
    }
}

DrillEStruct NDrillFeature::ToRecord() const {
    DrillEStruct record;
    record.Uuid = mUuid;
    // The code names the current system while the X values go out unchanged, so a pending system
    // change must be applied before this call or the two disagree.
    record.Reference = GetCoordinateCode();
    // Narrowing to float rounds the value, so a feature rebuilt from the record need not satisfy
    // Equals with this one.
    record.StartX = static_cast<float>(mStartX);
    record.StartY = static_cast<float>(mStartY);
    record.Diameter = static_cast<float>(mDiameter);
    record.EndX = static_cast<float>(mEndX);
    record.EndY = static_cast<float>(mEndY);
    record.DepthKind = mDepth;
    record.DepthValue = mDepthValue;
    record.FeatureType = GetDcsFeatureType();
    record.AngleMode = GetAngleModeText();
    record.LateralAngle = static_cast<float>(mLateralAngle);
    record.VerticalAngle = static_cast<float>(mVerticalAngle);
    return record;
}

// ---- Coordinates ----

double NDrillFeature::ConvertX(int32_t from, int32_t to, const NEdge& edge, int32_t eye, double x,
                               double y) const {
    // Each conversion goes through the centred position c: the first switch brings x to it, the
    // second expresses it in the target system.
    double xmin = 0.0;
    double xmax = 0.0;
    edge.GetXExtremes(xmin, xmax);
    // The nasal side of a right lens and the temporal side of a left lens both lie towards
    // positive x, where distances count back from the maximum.
    const bool nearSide =
        (mCoordinateSide == 'N' && eye == 'R') || (mCoordinateSide == 'T' && eye == 'L');
    // Looked up on demand, because the outline's x at this height matters for system 'E' alone.
    auto edgeX = [&] { return edge.GetXAtHeight(y, mCoordinateSide, eye); };

    double c = 0.0;
    switch (from) {
        case 'C':
            c = x;
            break;
        case 'B':
            // With extremes of -27 and 25, a distance of 4 gives c = 21 on the near side and c =
            // -23 on the other.
            c = nearSide ? xmax - x : xmin + x;
            break;
        case 'E':
            c = nearSide ? edgeX() - x : edgeX() + x;
            break;
        // An unknown source system leaves c at 0.
        default:
            break;
    }

    switch (to) {
        case 'C':
            return c;
        case 'B':
            // Here the sign of c picks the side to measure from: with the same extremes, 21 gives
            // 25 - 21 = 4 and -23 gives -23 + 27 = 4.
            return c >= 0.0 ? xmax - c : c - xmin;
        case 'E': {
            const double xe = edgeX();
            return c >= 0.0 ? xe - c : c - xe;
        }
        default:
            return 0.0;
    }
}

void NDrillFeature::ApplyCoordinateSystem(const NEdge& edge, int32_t eye) {
    // Nothing is pending when both systems agree, and a blank system is no target to convert to.
    if (mStoredCoordinateSystem == mCoordinateSystem || mCoordinateSystem == ' ') {
        return;
    }
    // Centred values carry no side, so it is taken from the sign of the start point: x = -5 on a
    // right lens is 'T'. This must come before the conversions, since ConvertX reads the side; the
    // end point shares it.
    if (mStoredCoordinateSystem == 'C') {
        const bool nasal = (eye == 'R' && mStartX >= 0.0) || (eye == 'L' && mStartX < 0.0);
        mCoordinateSide = nasal ? 'N' : 'T';
    }
    mStartX = ConvertX(mStoredCoordinateSystem, mCoordinateSystem, edge, eye, mStartX, mStartY);
    mEndX = ConvertX(mStoredCoordinateSystem, mCoordinateSystem, edge, eye, mEndX, mEndY);
    // Marks the X values as converted; without this, a second call would convert them again.
    mStoredCoordinateSystem = mCoordinateSystem;
}

double NDrillFeature::GetStartXCentered(const NEdge& edge, int32_t eye) const {
    // The X value is read as belonging to the current system, so a pending change has to be
    // applied first.
    return ConvertX(mCoordinateSystem, 'C', edge, eye, mStartX, mStartY);
}

double NDrillFeature::GetEndXCentered(const NEdge& edge, int32_t eye) const {
    return ConvertX(mCoordinateSystem, 'C', edge, eye, mEndX, mEndY);
}

double NDrillFeature::GetMidXCentered(const NEdge& edge, int32_t eye) const {
    // Both ends are centred before averaging, because in system 'E' each distance is measured from
    // the outline at its own height.
    return (GetStartXCentered(edge, eye) + GetEndXCentered(edge, eye)) * 0.5;
}

double NDrillFeature::GetMidY() const {
    return (mStartY + mEndY) * 0.5;
}

void NDrillFeature::MirrorForOtherEye() {
    // Centred X changes sign from one eye to the other, 5 becoming -5. Distances from the box or
    // the outline are measured from a side, so they keep their value.
    if (mCoordinateSystem == 'C') {
        mStartX = -mStartX;
        mEndX = -mEndX;
    }
}

void NDrillFeature::SetStartXFromOtherEye(double x) {
    // The same rule as in MirrorForOtherEye, applied to a value passed in rather than to the one
    // held.
    mStartX = mCoordinateSystem == 'C' ? -x : x;
}

void NDrillFeature::SetEndXFromOtherEye(double x) {
    mEndX = mCoordinateSystem == 'C' ? -x : x;
}

// ---- Document ----

void NDrillFeature::WriteXml(NXmlElement& element) const {
    AddText(element, "UUID", UuidToText(mUuid));
    AddSetInt(element, "FeatureID", mFeatureId);
    AddText(element, "DcsFeatureType", std::to_string(GetDcsFeatureType()));
    AddSetInt(element, "FeatureType", mFeatureType);
    // The current system is written and the stored one is not, so any pending conversion should be
    // applied before saving.
    AddText(element, "CoordinateSystem", std::string(1, static_cast<char>(mCoordinateSystem)));
    AddText(element, "CoordinateSide", std::string(1, static_cast<char>(mCoordinateSide)));
    AddSetReal(element, "StartX", mStartX);
    AddSetReal(element, "StartY", mStartY);
    AddSetReal(element, "Diameter", mDiameter);
    AddSetReal(element, "EndX", mEndX);
    AddSetReal(element, "EndY", mEndY);
    // A depth code outside the name table is left out of the document, which also keeps the index
    // in range.
    if (mDepth >= kThru && mDepth <= kRemain) {
        AddText(element, "Depth", kDepthNames[mDepth]);
    }
    AddSetReal(element, "DepthValue", mDepthValue);
    // The mode goes out as its number, not as a character: 'A' would be written as 65. ReadXml
    // expects that form, unlike SetAngleModeFromText.
    AddText(element, "AngleMode", std::to_string(mAngleMode));
    AddSetReal(element, "LateralAngle", mLateralAngle);
    AddSetReal(element, "VerticalAngle", mVerticalAngle);
    AddText(element, "Selected", mSelected ? "1" : "0");
}

void NDrillFeature::ReadXml(const NXmlElement& element) {
    // The UUID is always taken over; a missing text gives the all-zero UUID. A text that is not a
    // UUID gives the all-zero UUID too, and is logged: the feature then pairs with no other.
    const std::string uuidText = element.FindChild("UUID").GetTextOr("");
    // Cleared first, so that a missing or unreadable text cannot leave the previous UUID in place.
    mUuid = Uuid{};
    if (!uuidText.empty()) {
        if (const auto uuid = UuidFromText(uuidText)) {
            mUuid = *uuid;
        } else {
            NLog::Write("NDrillFeature", NLogCategory::Sys, 2,
                        "Drill feature with an invalid UUID \"%s\" read as the zero UUID",
                        uuidText.c_str());
        }
    }
    ReadInt(element, "FeatureID", mFeatureId);
    ReadInt(element, "DcsFeatureType", mHostFeatureType);
    ReadInt(element, "FeatureType", mFeatureType);
    if (const auto text = Text(element, "CoordinateSystem")) {
        // Setting both systems declares the X values read below to be in this system already, so
        // no conversion is pending.
        SetCoordinateSystem(FirstChar(*text), true);
    }
    if (const auto text = Text(element, "CoordinateSide")) {
        mCoordinateSide = FirstChar(*text);
    }
    ReadReal(element, "StartX", mStartX);
    ReadReal(element, "StartY", mStartY);
    ReadReal(element, "Diameter", mDiameter);
    ReadReal(element, "EndX", mEndX);
    ReadReal(element, "EndY", mEndY);
    if (const auto text = Text(element, "Depth")) {
        for (int32_t i = kThru; i <= kRemain; ++i) {
            // A name that matches no entry leaves the depth kind unchanged.
            if (*text == kDepthNames[i]) {
                mDepth = i;
            }
        }
    }
    if (const auto text = Text(element, "DepthValue")) {
        SetDepthValue(NUtils::ParseLeadingDouble(*text));
    }
    if (const auto text = Text(element, "AngleMode")) {
        // A number the code cannot hold leaves the mode as it was.
        const double code = std::trunc(NUtils::ParseLeadingDouble(*text));
        // The range is checked before the cast because converting an out-of-range double to an
        // integer is undefined. NaN fails both comparisons and is refused as well.
        if (code >= std::numeric_limits<int32_t>::min() &&
            code <= std::numeric_limits<int32_t>::max()) {
            SetAngleMode(static_cast<int32_t>(code), true);
        }
    }
    ReadReal(element, "LateralAngle", mLateralAngle);
    ReadReal(element, "VerticalAngle", mVerticalAngle);
    if (const auto text = Text(element, "Selected")) {
        // Any number other than 0 selects the feature, not just the 1 that WriteXml produces.
        mSelected = NUtils::ParseLeadingDouble(*text) != 0.0;
    }
}

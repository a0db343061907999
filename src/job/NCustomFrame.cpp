/*
 * Holds the angular sectors of a frame, tells which edge kinds occur and whether an angle falls
 * into a sector of a given kind, and carries the sectors to and from XML. Angles are radians in
 * memory and degrees in the document. AddElement brings its angles into one turn, and
 * GetSectorClearance does the same with the angle asked for, because IsAngleInSector compares
 * plain numbers.
 */
#include "src/job/NCustomFrame.h"

#include <cmath>
#include <string>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/io/NXml.h"

namespace {

double NormalizeSectorAngle(double angle) {
    // The whole-turn arithmetic below would turn an infinity into NaN.
    if (!std::isfinite(angle)) {
        return angle;
    }
    if (angle < 0.0) {
        angle += kTwoPi * std::ceil(-angle / kTwoPi);
    }
    if (angle >= kTwoPi) {
        angle -= kTwoPi * std::floor(angle / kTwoPi);
    }
    // Rounding of the whole turns above can land exactly on a turn.
    while (angle < 0.0) {
        angle += kTwoPi;
    }
    while (angle >= kTwoPi) {
        angle -= kTwoPi;
    }
    return angle;
}

}  // namespace

void NCustomFrame::Clear() {
    mElements.clear();
    mEnabled = false;
}

void NCustomFrame::AddElement(int32_t eye, int32_t type, double startAngle, double endAngle) {
    FrameElementStruct element;
    element.Eye = eye;
    element.Type = type;
    element.StartAngle = NormalizeSectorAngle(startAngle);
    element.EndAngle = NormalizeSectorAngle(endAngle);
    mElements.push_back(element);
}

bool NCustomFrame::HasBevelElement() const {
    for (const auto& e : mElements) {
        if (e.Type == kBevel) {
            return true;
        }
    }
    return false;
}

bool NCustomFrame::HasGrooveElement() const {
    for (const auto& e : mElements) {
        if (e.Type == kGroove) {
            return true;
        }
    }
    return false;
}

bool NCustomFrame::IsAngleInSector(double angle, const FrameElementStruct& element) {
    const double s = element.StartAngle;
    const double e = element.EndAngle;
    // Both ends belong to the sector. A start of 350 degrees with an end of 10 wraps: 355 and 5
    // are inside, 180 is not. Equal ends cover that single angle, not a full turn.
    if (s <= e) {
        return s <= angle && angle <= e;
    }
    return (s <= angle && angle < kTwoPi) || (0.0 <= angle && angle <= e);
}

double NCustomFrame::GetSectorClearance(double angle, int32_t type) const {
    angle = NormalizeSectorAngle(angle);
    for (const auto& e : mElements) {
        if (e.Type == type && IsAngleInSector(angle, e)) {
            return 0.0;
        }
    }
    return 2.0;
}

void NCustomFrame::WriteXml(NUtils::NXmlElement& element) const {
    for (const auto& e : mElements) {
        NUtils::NXmlElement child = element.AppendChild("FrameElement");
        const char eye[2] = {static_cast<char>(e.Eye), '\0'};
        child.AppendChild("Eye").SetText(eye);
        child.AppendChild("Type").SetText(std::to_string(e.Type));
        child.AppendChild("StartAngle")
            .SetText(NUtils::FormatC("%.2f", e.StartAngle * 180.0 / kPi));
        child.AppendChild("EndAngle").SetText(NUtils::FormatC("%.2f", e.EndAngle * 180.0 / kPi));
    }
}

void NCustomFrame::ReadXml(const NUtils::NXmlElement& element) {
    // Clearing also drops the enabled flag, so a caller that wants it must set it after reading.
    Clear();
    for (int n = 0;; ++n) {
        const NUtils::NXmlElement child = element.FindChild("FrameElement", n);
        if (!child) {
            return;
        }
        const auto eye = child.FindChild("Eye").GetText();
        const auto type = eye ? child.FindChild("Type").GetText() : std::nullopt;
        const auto start = type ? child.FindChild("StartAngle").GetText() : std::nullopt;
        const auto end = start ? child.FindChild("EndAngle").GetText() : std::nullopt;
        // Each lookup runs only if the one before found text, so a value in end means all four are
        // there. Sectors read before an incomplete one are kept.
        if (!end || eye->empty()) {
            return;
        }
        FrameElementStruct e;
        // Going through unsigned char keeps bytes above 127 from becoming negative codes.
        e.Eye = static_cast<unsigned char>((*eye)[0]);
        e.Type = NUtils::ParseLeadingInt(*type);
        e.StartAngle = NUtils::ParseLeadingDouble(*start) * kPi / 180.0;
        e.EndAngle = NUtils::ParseLeadingDouble(*end) * kPi / 180.0;
        mElements.push_back(e);
    }
}

#include "src/utils/geometry/NListOfPoint.h"

#include <atomic>
#include <cmath>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/core/NTextPieces.h"
#include "src/utils/io/NXml.h"

uint64_t NListOfPoint2D::NextVersion() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void NListOfPoint2D::Append(std::unique_ptr<NPoint2D> point) {
    mPoints.push_back(std::move(point));
    Changed();
}

void NListOfPoint2D::InsertAt(uint32_t index, std::unique_ptr<NPoint2D> point) {
    const size_t at = index < mPoints.size() ? index : mPoints.size();
    mPoints.insert(mPoints.begin() + static_cast<std::ptrdiff_t>(at), std::move(point));
    Changed();
}

void NListOfPoint2D::SetPoint(uint32_t i, const NPoint2D& point) {
    *mPoints[i] = point;
    Changed();
}

void NListOfPoint2D::Clear() {
    mPoints.clear();
    Changed();
}

std::vector<const NPoint2D*> NListOfPoint2D::GetPoints() const {
    std::vector<const NPoint2D*> points;
    points.reserve(mPoints.size());
    for (const auto& point : mPoints) {
        points.push_back(point.get());
    }
    return points;
}

std::string NListOfPoint2D::GetRadiusText() const {
    std::string text;
    for (const auto& point : mPoints) {
        text += NUtils::FormatC("%.3f;", point->GetRadius());
    }
    return text;
}

std::string NListOfPoint2D::GetAngleText() const {
    std::string text;
    for (const auto& point : mPoints) {
        text += NUtils::FormatC("%.3f;", point->GetAngle() * 180.0 * (1.0 / kPi));
    }
    return text;
}

bool NListOfPoint2D::SetFromTexts(uint32_t count, std::string_view radiusText,
                                  std::string_view angleText) {
    Clear();
    if (count > kMaxPoints) {
        return false;
    }
    NUtils::NPieceReader radii(radiusText, ';');
    NUtils::NPieceReader angles(angleText, ';');
    mPoints.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const double radius = NUtils::ParseLeadingDouble(radii.Next());
        const double angle = NUtils::ParseLeadingDouble(angles.Next());
        Append(std::make_unique<NPoint2D>(angle, radius, kConvertDegrees));
    }
    return true;
}

void NListOfPoint2D::WriteXml(NUtils::NXmlElement& element) const {
    element.AppendChild("Count").SetText(std::to_string(GetCount()));
    element.AppendChild("Radius").SetText(GetRadiusText());
    element.AppendChild("Angle").SetText(GetAngleText());
}

bool NListOfPoint2D::ReadXml(const NUtils::NXmlElement& element) {
    Clear();
    const auto countText = element.FindChild("Count").GetText();
    if (!countText) {
        return true;
    }
    const auto count = static_cast<uint32_t>(NUtils::ParseLeadingInt(*countText));
    if (count == 0) {
        return true;
    }
    // A shape without its radius or angle texts reads as points of value 0.
    return SetFromTexts(count, element.FindChild("Radius").GetTextOr(""),
                        element.FindChild("Angle").GetTextOr(""));
}

void NListOfPoint5D::Clear() {
    mWorking.clear();
    mPublished.clear();
}

void NListOfPoint5D::CopyFrom(const NListOfPoint5D& other) {
    if (&other == this) {
        mWorking = mPublished;
        mPublished.clear();
        return;
    }
    Clear();
    mWorking = other.mPublished;
}

void NListOfPoint5D::CopyWorkingFrom(const NListOfPoint5D& other) {
    if (&other == this) {
        mPublished.clear();
        return;
    }
    Clear();
    mWorking = other.mWorking;
}

void NListOfPoint5D::Offset(double distance, int mode) {
    for (uint32_t i = 0; i < GetWorkingCount(); ++i) {
        OffsetPoint(i, distance, mode);
    }
}

void NListOfPoint5D::OffsetPoint(uint32_t index, double distance, int mode) {
    const size_t n = mWorking.size();
    if (index >= n) {
        return;
    }
    if (mPublished.size() != n) {
        mPublished.resize(n, NPoint5D(0.0, 0.0, 0.0, NAngle(), NAngle()));
    }
    const NPoint5D& point = mWorking[index];
    const double x0 = point.GetX();
    const double y0 = point.GetY();
    const NPoint5D& previous = mWorking[index == 0 ? n - 1 : index - 1];
    const NPoint5D& next = mWorking[index + 1 == n ? 0 : index + 1];
    const double h = SafeAtan2(previous.GetY() - y0, previous.GetX() - x0);
    const double g = SafeAtan2(next.GetY() - y0, next.GetX() - x0);
    double bisector = 0.0;
    double opening = 0.0;
    if (g > h) {
        bisector = h + (g - h) / 2.0;
        opening = g - h;
    } else {
        bisector = (g + h) / 2.0 - kPi;
        opening = g + (kTwoPi - h);
    }
    if (mode == 1) {
        const double s = std::sin(opening / 2.0);
        if (s != 0.0) {
            distance = distance / s;
        }
    }
    NPoint5D moved = point;
    moved.SetXY(x0 + distance * std::cos(bisector), y0 + distance * std::sin(bisector));
    moved.SetBaseXY(x0, y0);
    mPublished[index] = moved;
}

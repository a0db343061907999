/*
 * Stores probe points, corrects them and carries them to and from text. Each point keeps its raw
 * values apart from its offset, shift and drift correction, and the code here works through the
 * getters that combine them. ShiftToAngle and CorrectDrift therefore only set corrections, while
 * CopyFrom, RoundAsWritten and a save followed by a load fold shift and drift into new raw values.
 * RoundAsWritten must give the same points as WriteXml followed by ReadXml, so a change of format
 * in one has to be made in the other.
 */
#include "src/job/NProbeData.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/core/NTextPieces.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NXml.h"

namespace {
constexpr int kProbeLogLevel = 4;
}

NPoint3D ProbePointToPoint3D(const NProbePoint& point) {
    return NPoint3D(point.GetAngle(), point.GetRadius(), kConvertDegrees, point.GetPosition());
}

// The pointers are valid only while the points live. Clear, CopyFrom, ReducePoints, RoundAsWritten
// and ReadXml destroy points, so a list fetched before such a call must not be used after it.
std::vector<NProbePoint*> NProbeData::GetPoints() const {
    std::vector<NProbePoint*> points;
    points.reserve(mPoints.size());
    for (const auto& p : mPoints) {
        points.push_back(p.get());
    }
    return points;
}

void NProbeData::AddPoint(double angle, double radius, double position) {
    mPoints.push_back(std::make_unique<NProbePoint>(angle, radius, position));
}

void NProbeData::AddPointWithOffset(double angle, double radius, double position, double offset) {
    mPoints.push_back(std::make_unique<NProbePoint>(angle, radius, position, offset));
}

// The copies start with no offset, shift or drift correction, since the values they receive
// already include them. The list must not hold a null pointer.
void NProbeData::CopyFrom(const std::vector<NProbePoint*>& points) {
    // Read the values first: the list may hold this probe data's own points.
    std::vector<std::unique_ptr<NProbePoint>> copies;
    copies.reserve(points.size());
    for (const NProbePoint* p : points) {
        copies.push_back(
            std::make_unique<NProbePoint>(p->GetAngle(), p->GetRadius(), p->GetPosition()));
    }
    // The old points are destroyed here, after their last use.
    mPoints = std::move(copies);
}

// With a target of 90 and a first match reading 92.5, the shift is -2.5 and every point then reads
// 2.5 degrees less, so the match reads 90. A negative first index starts the search at 0.
void NProbeData::ShiftToAngle(double target, int32_t first) {
    NLog::Write(mLog, NLogCategory::Tpl, kProbeLogLevel,
                "Probe data shift requested for angle at %0.3f degrees", target);
    const NProbePoint* found = nullptr;
    for (size_t i = first < 0 ? 0 : static_cast<size_t>(first); i < mPoints.size(); ++i) {
        if (std::fabs(mPoints[i]->GetAngle() - target) < 4.0) {
            found = mPoints[i].get();
            break;
        }
    }
    if (found == nullptr) {
        NLog::Write(mLog, NLogCategory::Tpl, kProbeLogLevel,
                    "The angle has not been found at axis %0.3f degrees", target);
        return;
    }
    const double shift = target - found->GetAngle();
    NLog::Write(mLog, NLogCategory::Tpl, kProbeLogLevel,
                "Probe data has been shift of %0.3f degrees", shift);
    for (auto& p : mPoints) {
        // The sign is reversed because GetAngle subtracts the stored shift.
        p->SetShift(-shift);
    }
}

// With first 0, last 4 and positions 1.0 and 1.4 there, the step is 0.1: points 0 to 3 are raised
// by 0.4, 0.3, 0.2 and 0.1, and point 4 stays as it is. An index of -1 names the last point.
void NProbeData::CorrectDrift(int32_t first, int32_t last) {
    const int32_t count = GetCount();
    if (first < 0) {
        first += count;
    }
    if (last < 0) {
        last += count;
    }
    // Equal indices must be turned away as well, because their distance is the divisor below.
    if (first < 0 || last < 0 || first >= count || last >= count || first == last) {
        return;
    }
    const int32_t n = std::abs(last - first);
    const double step = (mPoints[static_cast<size_t>(last)]->GetPosition() -
                         mPoints[static_cast<size_t>(first)]->GetPosition()) /
                        n;
    for (int32_t k = 0; first + k < last; ++k) {
        mPoints[static_cast<size_t>(first + k)]->SetCorrection((n - k) * step);
    }
}

void NProbeData::ReducePoints(int32_t keep, int32_t last) {
    if (last == 0 || keep < 0) {
        return;
    }
    // The kept points divide the range into one more gap than their number. With keep 3 and last
    // 12 the step is 3, and the loop keeps the points 4, 7 and 10.
    const int32_t step = last / (keep + 1);
    // A step of 0 (or a negative last index) has no spacing to keep points by.
    if (step <= 0) {
        return;
    }
    std::vector<std::unique_ptr<NProbePoint>> kept;
    for (size_t k = 0; k < mPoints.size(); ++k) {
        // Signed, because the test below subtracts 1 from the index, which is -1 for the first
        // point and would wrap around in an unsigned type.
        const int64_t i = static_cast<int64_t>(k);
        if (step - 1 <= i && i <= last - step + 1 && (i - 1) % step == 0) {
            kept.push_back(std::move(mPoints[k]));
        }
    }
    // Points that were not moved over are destroyed with the old list.
    mPoints = std::move(kept);
}

void NProbeData::WriteXml(NUtils::NXmlElement& element) const {
    if (!NUtils::IsUnset(mBasePoint)) {
        element.AppendChild("BasePoint").SetText(NUtils::FormatC("%.2f", mBasePoint));
    }
    // The reader takes the number of points from this count and not from the length of the lists.
    element.AppendChild("Count").SetText(std::to_string(mPoints.size()));
    std::string radius, angle, position, offset;
    for (const auto& p : mPoints) {
        // Every value is closed by a semicolon, the last one too: radii 30 and 31.5 give
        // "30.000;31.500;". The four lists run in the same point order, which is all that ties
        // their values together.
        radius += NUtils::FormatC("%.3f;", p->GetRadius());
        angle += NUtils::FormatC("%.3f;", p->GetAngle());
        position += NUtils::FormatC("%.3f;", p->GetPosition());
        offset += NUtils::FormatC("%.2f;", p->GetOffset());
    }
    element.AppendChild("Radius").SetText(radius);
    element.AppendChild("Angle").SetText(angle);
    element.AppendChild("Position").SetText(position);
    element.AppendChild("Offset").SetText(offset);
}

void NProbeData::RoundAsWritten() {
    const auto asWritten = [](const char* format, double value) {
        return NUtils::ParseLeadingDouble(NUtils::FormatC(format, value));
    };
    if (!NUtils::IsUnset(mBasePoint)) {
        mBasePoint = asWritten("%.2f", mBasePoint);
    }
    std::vector<std::unique_ptr<NProbePoint>> points;
    // The old points move to a local list, since AddPointWithOffset appends to the member while
    // they are still being read.
    points.swap(mPoints);
    mPoints.reserve(points.size());
    for (const auto& p : points) {
        // The offset is rounded by itself and taken off the rounded position, as ReadXml does. A
        // raw position of 1.2304 with offset 0.126 is written as 1.356 and 0.13, so the new raw
        // position is 1.226 and the point reads 1.356.
        const double offset = asWritten("%.2f", p->GetOffset());
        AddPointWithOffset(asWritten("%.3f", p->GetAngle()), asWritten("%.3f", p->GetRadius()),
                           asWritten("%.3f", p->GetPosition()) - offset, offset);
    }
}

// A missing base point keeps the present one, but the old points are dropped in every case. A
// missing, zero or negative count is a valid element without points and returns true.
bool NProbeData::ReadXml(const NUtils::NXmlElement& element) {
    if (const auto base = element.FindChild("BasePoint").GetText()) {
        mBasePoint = NUtils::ParseLeadingDouble(*base);
    }
    mPoints.clear();
    const auto countText = element.FindChild("Count").GetText();
    if (!countText) {
        return true;
    }
    const int64_t count = NUtils::ParseLeadingInt(*countText);
    if (count <= 0) {
        return true;
    }
    // Tested before the count is used to reserve memory or to run the loop.
    if (count > kMaxPoints) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "Probe data count %lld refused (at most %d)",
                    static_cast<long long>(count), kMaxPoints);
        return false;
    }
    // A missing list reads as empty, so its values read 0; a short list repeats its last value
    // the way a stream's get-line does.
    const std::string radius = element.FindChild("Radius").GetTextOr("");
    const std::string angle = element.FindChild("Angle").GetTextOr("");
    const std::string position = element.FindChild("Position").GetTextOr("");
    const std::string offset = element.FindChild("Offset").GetTextOr("");
    NUtils::NPieceReader radii(radius, ';');
    NUtils::NPieceReader angles(angle, ';');
    NUtils::NPieceReader positions(position, ';');
    NUtils::NPieceReader offsets(offset, ';');
    mPoints.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        // One piece is taken from each list per pass, which keeps the four readers on the same
        // point.
        const double r = NUtils::ParseLeadingDouble(radii.Next());
        const double a = NUtils::ParseLeadingDouble(angles.Next());
        const double z = NUtils::ParseLeadingDouble(positions.Next());
        const double o = NUtils::ParseLeadingDouble(offsets.Next());
        // "Position" holds the corrected position, offset included (GetPosition): the point is
        // stored with that offset beside it, so it reads back the position written. (Taken as
        // the raw position, the offset would be added again at every save and load.)
        AddPointWithOffset(a, r, z - o, o);
    }
    return true;
}

/*
 * Collects the points of one probing pass and evaluates their values by index. The loop closure
 * and the comparison with the other probe's record feed the two fell-off decisions, which log the
 * numbers behind a positive answer. Comparing records takes equal indices as belonging together;
 * positions are not looked at. CorrectDrift overwrites the values, so it affects every later
 * query.
 */
#include "src/machine/NMachineProbeData.h"

#include <algorithm>
#include <cmath>

#include "src/utils/core/NFile.h"
#include "src/utils/core/NFormat.h"

void NMachineProbeData::Add(const NCS_ProbePosition& position, double value) {
    mPoints.emplace_back(position.mX, position.mY, position.mZ, 0.0, position.mB, position.mC,
                         value);
}

void NMachineProbeData::WriteCsv(const std::string& path) const {
    std::string text;
    text.reserve(mPoints.size() * 80);
    for (const NProbePathPoint& p : mPoints) {
        text += NUtils::FormatC("%f,%f,%f,%f,%f,%f,%f\n", p.GetX(), p.GetY(), p.GetZ(), p.GetA(),
                                p.GetB(), p.GetC(), p.GetProbeValue());
    }
    NFileWriter writer(path, 0);
    writer.Open();
    if (writer.IsOpen()) {
        writer.WriteString(text);
    }
    writer.Close();
}

NProbePathPoint NMachineProbeData::FindJump(double threshold, bool fromEnd) const {
    const int i = FindJumpIndex(threshold, fromEnd);
    return i < 0 ? NProbePathPoint() : mPoints[static_cast<size_t>(i)];
}

int NMachineProbeData::FindJumpIndex(double threshold, bool fromEnd) const {
    const int count = GetCount();
    // A jump needs a predecessor, so index 0 is never tested. For values 1.0, 1.1, 3.0, 3.1, 0.5
    // and threshold 1, the search from the start finds index 2 and the one from the end index 4.
    auto jumps = [&](int i) { return std::fabs(GetValue(i) - GetValue(i - 1)) > threshold; };
    if (fromEnd) {
        for (int i = count - 1; i >= 1; --i) {
            if (jumps(i)) {
                return i;
            }
        }
    } else {
        for (int i = 1; i < count; ++i) {
            if (jumps(i)) {
                return i;
            }
        }
    }
    return -1;
}

double NMachineProbeData::MinDifference(const NMachineProbeData& other) const {
    const int count = std::min(GetCount(), other.GetCount());
    // When either record is empty this start value is returned, and the fell-off checks see no
    // closeness for any threshold below it.
    double result = 99999.0;
    for (int i = 0; i < count; ++i) {
        result = std::min(result, std::fabs(GetValue(i) - other.GetValue(i)));
    }
    return result;
}

double NMachineProbeData::MaxDifference(const NMachineProbeData& other) const {
    const int count = std::min(GetCount(), other.GetCount());
    double result = -99999.0;
    for (int i = 0; i < count; ++i) {
        result = std::max(result, std::fabs(GetValue(i) - other.GetValue(i)));
    }
    return result;
}

double NMachineProbeData::GetLoopClosure() const {
    if (!HasLoop()) {
        return 0.0;
    }
    // With 5 points this compares indices 0 and 3; with exactly 2 it compares index 0 with itself
    // and gives 0.
    return std::fabs(GetValue(0) - GetValue(GetCount() - 2));
}

bool NMachineProbeData::InitialProbeFellOff(double threshold,
                                            const NMachineProbeData& other) const {
    const double smallest = MinDifference(other);
    if (smallest > threshold) {
        return false;
    }
    NLog::Write(mLog, NLogCategory::Cycle, 7, "Probe Fell Off!");
    NLog::Write(mLog, NLogCategory::Cycle, 7, "(MinProbeDiff)%0.3f <= (noLensThreshold)%0.3f",
                smallest, threshold);
    return true;
}

bool NMachineProbeData::ProbeFellOff(double threshold, const NMachineProbeData& other) const {
    const double frontClosure = GetLoopClosure();
    const double backClosure = other.GetLoopClosure();
    const double smallest = MinDifference(other);
    // A closure of exactly 5.0 still passes, while a smallest difference equal to the threshold
    // counts as fallen off.
    if (frontClosure <= kMaxLoopClosure && backClosure <= kMaxLoopClosure && smallest > threshold) {
        return false;
    }
    NLog::Write(mLog, NLogCategory::Cycle, 7, "Probe Fell Off!");
    NLog::Write(mLog, NLogCategory::Cycle, 7,
                "frontDiff: %0.3f backdiff: %0.3f MinProbeDiff: %0.3f", frontClosure, backClosure,
                smallest);
    return true;
}

void NMachineProbeData::CorrectDrift(int first, int endOffset) {
    const int count = GetCount();
    // Only a negative endOffset passes the range check, as 0 already points past the last value.
    const int last = count + endOffset;
    if (first < 0 || first >= count || last < 0 || last >= count) {
        return;
    }
    // Taken before any value changes. With 5 points, first 0, endOffset -2 and a drift of -0.3,
    // the shares are 0, -0.1, -0.2, -0.3 and -0.4: points after the reference one continue the
    // same line.
    const double drift = GetValue(first) - GetValue(last);
    for (int i = 0; i < count; ++i) {
        // A one-point loop (last 0) has no drift to spread.
        const double share = last > 0 ? drift * i / last : 0.0;
        NProbePathPoint& point = mPoints[static_cast<size_t>(i)];
        point.SetProbeValue(RoundTo(point.GetProbeValue() + share, 4));
    }
}

double NMachineProbeData::RoundTo(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    // Shifting by a half away from zero and then truncating rounds: -1.23456 to 4 digits becomes
    // -12345.6, then -12346.1, then -1.2346.
    const double scaled = value * scale + (value > 0.0 ? 0.5 : -0.5);
    return std::trunc(scaled) / scale;
}

/*
 * Keeps a per-probe, per-point running picture of repeated probing loops and hands finished copies
 * of it to other threads. AddLoop works on mWork without the lock, one side after the other, and
 * calls Publish at the end, which copies the whole of mWork into mPublished under mLock. The
 * getters read mPublished alone, so a reader gets the state after a complete loop and does not
 * wait for the arithmetic or for a trace box. The loop count decides how a loop is used: the first
 * one sets the reference and the tables, later ones are shifted onto that reference and folded in.
 */
#include "src/cycles/edging/NProbeStatistics.h"

#include <algorithm>
#include <cmath>

#include "src/cycles/NCycleException.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NMachineProbeData.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NMessageService.h"

namespace {

// "The measured probe data is not sufficient for lens calculations."
constexpr int32_t kTooFewPoints = 6007;

void ClearSide(NProbeStatistics::NSide& side) {
    side = NProbeStatistics::NSide();
    // The two start values lie on the wrong side of ordinary readings, so the first value compared
    // with them replaces both.
    side.maximum.fill(NProbeStatistics::kStartMaximum);
    side.minimum.fill(NProbeStatistics::kStartMinimum);
}

}  // namespace

NProbeStatistics::NProbeStatistics(NMessageService* messages) : mMessages(messages) {
    Clear();
}

void NProbeStatistics::Clear() {
    ClearSide(mWork.front);
    ClearSide(mWork.back);
    mWork.count = 0;
    Publish();
}

void NProbeStatistics::ResetCount() {
    // With the count at 0 the next loop gets n = 1 and overwrites the reference and the entries of
    // the points it covers. The largest closure is not restarted by this, and points beyond a
    // shorter new loop keep their old values; Clear resets those too.
    mWork.count = 0;
    Publish();
}

int32_t NProbeStatistics::GetCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mPublished.count;
}

NProbeStatistics::NSnapshot NProbeStatistics::GetSnapshot() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mPublished;
}

NProbeStatistics::NResults NProbeStatistics::GetResults() const {
    // One lock covers the figures and the count, so they belong to the same loop.
    std::lock_guard<std::mutex> guard(mLock);
    NResults results;
    results.upper = {mPublished.back.largestRange, mPublished.back.largestDeviation,
                     mPublished.back.largestClosure};
    results.lower = {mPublished.front.largestRange, mPublished.front.largestDeviation,
                     mPublished.front.largestClosure};
    results.count = mPublished.count;
    return results;
}

void NProbeStatistics::Publish() {
    std::lock_guard<std::mutex> guard(mLock);
    mPublished = mWork;
}

void NProbeStatistics::Trace(const char* caption, const std::string& text) {
    // The box is shown on the thread that adds the loop, which waits here for the answer. mLock is
    // not held meanwhile, so readers go on getting the previous loop's copy.
    if (mMessages == nullptr || !mTrace.load()) {
        return;
    }
    const int answer = mMessages->Show(caption, text, NMessageBox::kYesNo);
    if (answer == NMessageBox::kAnswerNo) {
        mTrace.store(false);
    }
}

double NProbeStatistics::RecursiveMean(double previousMean, double value, int n) {
    // For n of 1 or less the previous mean is ignored, which also avoids dividing by 0. Example:
    // mean 4.0 after two loops and a third value 7.0 give (2 * 4.0 + 7.0) / 3 = 5.0.
    const double mean = n <= 1 ? value : ((n - 1) * previousMean + value) / n;
    if (mTrace.load()) {
        Trace("Recursive Mean Function",
              NUtils::FormatC(" newValue: %0.3f  PreviousMean: %0.3f NewMean: %0.3f", value,
                              previousMean, mean));
    }
    return mean;
}

double NProbeStatistics::RecursiveStandardDeviation(double previousMean, double previousDeviation,
                                                    double value, int n) {
    double variance = 0.0;
    if (n > 1) {
        const double step = value - previousMean;
        variance = step * step / (n - 1) +
                   (static_cast<double>(n - 1) / n) * previousDeviation * previousDeviation;
    }
    const double deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
    if (mTrace.load()) {
        Trace("Recursive Standard Deviation Function",
              NUtils::FormatC("newValue: %0.3f  PreviousSD: %0.3f NewMean: %0.3f "
                              "newVariance: %0.3f",
                              value, previousDeviation, deviation, variance));
    }
    return deviation;
}

void NProbeStatistics::AddLoop(const BnrRawProbeData& raw, NMachineProbeData& front,
                               NMachineProbeData& back) {
    if (!front.HasLoop() || !back.HasLoop()) {
        throw NCycleException(kTooFewPoints);
    }
    // Rows beyond the records' points have no values; points beyond the tables are not kept.
    const int points = std::min({static_cast<int>(std::min<size_t>(raw.GetCount(), kPoints)),
                                 front.GetCount(), back.GetCount()});
    // Counted after the check above, so a refused loop leaves the count and the tables untouched.
    const int n = ++mWork.count;
    // The largest deviation restarts with each loop, while the largest closure and range carry on
    // from loop to loop.
    mWork.back.largestDeviation = 0.0;
    mWork.front.largestDeviation = 0.0;
    AddSide(mWork.back, back, points, n);
    AddSide(mWork.front, front, points, n);
    Publish();
}

void NProbeStatistics::AddSide(NSide& side, NMachineProbeData& data, int points, int n) {
    // The closure has to be read before CorrectDrift changes the record, and the closing value
    // below after it.
    side.largestClosure = std::max(side.largestClosure, data.GetLoopClosure());
    data.CorrectDrift(0, -2);
    // The loop's closing value: the second-to-last point of the whole record.
    const double closing = data.GetValue(data.GetCount() - 2);
    if (n == 1) {
        side.reference = closing;
    }
    for (int p = 0; p < points; ++p) {
        const size_t i = static_cast<size_t>(p);
        double x = data.GetValue(p);
        if (n < 2) {
            side.current[i] = x;
            side.mean[i] = x;
            side.maximum[i] = x;
            side.minimum[i] = x;
            side.deviation[i] = 0.0;
            side.largestRange = 0.0;
        } else {
            // Moves the loop by the difference of the closing values. Example: reference 10.0,
            // closing 10.2 and a point at 5.2 give 5.0.
            x = side.reference - closing + x;
            side.current[i] = x;
            // The deviation comes first because it needs the mean without the new value; the next
            // line overwrites that mean.
            side.deviation[i] = RecursiveStandardDeviation(side.mean[i], side.deviation[i], x, n);
            side.mean[i] = RecursiveMean(side.mean[i], x, n);
            side.largestDeviation = std::max(side.largestDeviation, side.deviation[i]);
        }
        if (x >= side.maximum[i]) {
            side.maximum[i] = x;
        }
        if (x <= side.minimum[i]) {
            side.minimum[i] = x;
        }
        side.largestRange =
            std::max(side.largestRange, std::fabs(side.maximum[i] - side.minimum[i]));
    }
}

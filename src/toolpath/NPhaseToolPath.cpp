#include "src/toolpath/NPhaseToolPath.h"

#include <cmath>
#include <limits>

void NToolPathPoint::CopyFromPath(const NPhaseToolPath& path, uint32_t index) {
    *this = path.GetPoint(index);
}

NPhaseToolPath::NPhaseToolPath(std::vector<NToolPathPoint> points, int32_t tool, double rate,
                               bool mister, bool air, bool hasWork, bool initialProbe,
                               std::string name, int32_t phaseType, double speedSetting,
                               int32_t mode, int32_t sequenceIndex)
    : mPoints(std::move(points)),
      mTool(tool),
      mRate(rate),
      mMister(mister),
      mAir(air),
      mHasWork(hasWork),
      mInitialProbe(initialProbe),
      mName(std::move(name)),
      mPhaseType(phaseType),
      mSpeedSetting(speedSetting),
      mMode(mode),
      mSequenceIndex(sequenceIndex) {
    // Every segment counts, also on a path whose segment times only grow: its duration is the
    // sum, not the time of its last segment.
    for (const NToolPathPoint& point : mPoints) {
        mTotalTime += point.GetSegmentTime();
    }
}

void NPhaseToolPath::GetDurationMinSec(int32_t& minutes, int32_t& seconds) const {
    const double rounded = std::ceil(mTotalTime);
    // A duration beyond the int range (or not a number) is shown as the largest one.
    const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    const int32_t total = rounded >= 0.0 && rounded <= limit ? static_cast<int32_t>(rounded)
                          : rounded > limit                  ? std::numeric_limits<int32_t>::max()
                                                             : 0;
    minutes = total / 60;
    seconds = total % 60;
}

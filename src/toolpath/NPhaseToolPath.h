#pragma once
// The finished tool path of one cycle phase, as the planning publishes it and the edging cycle
// and the G-code generator consume it: the machine points with the phase's tool, what the phase
// needs of the machine (mister, air, work to do, the operator's confirmation) and its identity in
// the plan.

#include <cstdint>
#include <string>
#include <vector>

#include "src/pathpoints/NToolPathPoint.h"

class NPhaseToolPath {
public:
    NPhaseToolPath(std::vector<NToolPathPoint> points, int32_t tool, double rate, bool mister,
                   bool air, bool hasWork, bool initialProbe, std::string name, int32_t phaseType,
                   double speedSetting, int32_t mode, int32_t sequenceIndex);

    int32_t GetTool() const { return mTool; }
    double GetRate() const { return mRate; }
    bool NeedsMister() const { return mMister; }
    bool NeedsAir() const { return mAir; }
    bool NeedsExecution() const { return mHasWork; }
    bool IsInitialProbeFlag() const { return mInitialProbe; }
    bool NeedsConfirmation() const { return mNeedsConfirmation; }
    void SetNeedsConfirmation(bool needs) { mNeedsConfirmation = needs; }
    int32_t GetSubIndex() const { return mSubIndex; }
    void SetSubIndex(int32_t index) { mSubIndex = index; }
    std::string GetName() const { return mName; }
    int32_t GetPhaseType() const { return mPhaseType; }
    double GetSpeedSetting() const { return mSpeedSetting; }
    // The mode, with mode 4 answered as 2.
    int32_t GetMode() const { return mMode == 4 ? 2 : mMode; }
    int32_t GetIndex() const { return mSequenceIndex; }

    std::vector<NToolPathPoint> GetPoints() const { return mPoints; }
    uint32_t GetPointCount() const { return static_cast<uint32_t>(mPoints.size()); }
    // The index lies below the count.
    const NToolPathPoint& GetPoint(uint32_t index) const { return mPoints[index]; }
    // The path is not empty.
    const NToolPathPoint& GetLastPoint() const { return mPoints.back(); }

    // Seconds: the sum of every segment time.
    double GetTotalTime() const { return mTotalTime; }
    // The total time raised to the next whole second, in minutes and seconds.
    void GetDurationMinSec(int32_t& minutes, int32_t& seconds) const;

private:
    std::vector<NToolPathPoint> mPoints;
    double mTotalTime = 0.0;
    int32_t mTool;
    double mRate;
    bool mMister;
    bool mAir;
    bool mHasWork;
    bool mNeedsConfirmation = false;
    bool mInitialProbe;
    int32_t mSubIndex = 0;
    std::string mName;
    int32_t mPhaseType;
    double mSpeedSetting;
    int32_t mMode;
    int32_t mSequenceIndex;
};

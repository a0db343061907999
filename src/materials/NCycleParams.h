#pragma once
// Everything one edging cycle needs beyond the job itself: the job's material, one material
// parameter record per tool-holder position, and the process values the job screen copies from
// the program settings and the job when it prepares the cycle. Filled on the UI thread before
// the cycle starts and only read afterwards (by the cycle's and the planning's threads), so it
// needs no lock. A cycle keeps its own copy (its material records copied too), so the screen may
// fill its record again while the cycle runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/materials/NMaterialParams.h"

class NListOfTools;
class NMaterial;

class NCycleParams {
public:
    // 55 degrees.
    static constexpr double kDefaultMaxTilt = 0.9599310885968813;
    // The setting "MaxFeedRate" as shipped, metres per minute.
    static constexpr double kDefaultMaxFeedRate = 6.0;

    NCycleParams() = default;
    ~NCycleParams() = default;
    NCycleParams(const NCycleParams&) = default;
    NCycleParams& operator=(const NCycleParams&) = default;
    NCycleParams(NCycleParams&&) noexcept = default;
    NCycleParams& operator=(NCycleParams&&) noexcept = default;

    NMaterial* GetMaterial() const { return mMaterial; }
    // The record of tool-holder position p (from 1); null for position 0, beyond the positions,
    // or where no tool is installed or its kind has no record.
    NMaterialParams* GetMaterialParams(int32_t position) const;
    void AddMaterialParams(std::unique_ptr<NMaterialParams> params);
    // Appends one record per holder position of the tool catalogue, copied from the material's
    // settings for the tool installed there. A position whose tool lacks a settings record its
    // kind reads gets no record, rather than one made of missing values. The feed-rate limit is
    // kept as the cycle's maximum feed rate.
    void BuildMaterialParams(NMaterial* material, NListOfTools* tools, double feedRateLimit);
    // The machine's largest feed rate ("MaxFeedRate", metres per minute): the feeds a processor
    // sets of its own accord stay within it.
    void SetMaxFeedRate(double rate) { mMaxFeedRate = rate; }
    double GetMaxFeedRate() const { return mMaxFeedRate; }

    void SetRoughDifferential(float value) { mRoughDifferential = value; }
    float GetRoughDifferential() const { return mRoughDifferential; }
    void SetVelScan(float value) { mVelScan = value; }
    float GetVelScan() const { return mVelScan; }
    void SetChucks(float rough, float finish) {
        mRoughChuck = rough;
        mFinishChuck = finish;
    }
    float GetRoughChuck() const { return mRoughChuck; }
    float GetFinishChuck() const { return mFinishChuck; }
    void SetThinGrooveEdge(float value) { mThinGrooveEdge = value; }
    float GetThinGrooveEdge() const { return mThinGrooveEdge; }
    void SetProbeFirst(int32_t value) { mProbeFirst = value; }
    int32_t GetProbeFirst() const { return mProbeFirst; }
    void SetOperationMode(int32_t value) { mOperationMode = value; }
    int32_t GetOperationMode() const { return mOperationMode; }
    void SetUseProbeBlankOffset(bool value) { mUseProbeBlankOffset = value; }
    bool GetUseProbeBlankOffset() const { return mUseProbeBlankOffset; }
    // Degrees in, radians kept.
    void SetShapeRotation(float degrees);
    double GetShapeRotation() const { return mShapeRotation; }
    // Degrees in, radians kept; also sets the default maximum tilt again.
    void SetMaxTilts(double bevel, double rimless, double shelf);
    double GetMaxTiltBevel() const { return mMaxTiltBevel; }
    double GetMaxTiltRimless() const { return mMaxTiltRimless; }
    double GetMaxTiltShelf() const { return mMaxTiltShelf; }
    double GetMaxTiltDefault() const { return mMaxTiltDefault; }
    void SetTraceSizeAdj(double value, int32_t flag) {
        mTraceSizeAdj = value;
        mTraceSizeAdjFlag = flag;
    }
    double GetTraceSizeAdj() const { return mTraceSizeAdj; }
    int32_t GetTraceSizeAdjFlag() const { return mTraceSizeAdjFlag; }
    void SetPolishingTiltOffset(double degrees) { mPolishingTiltOffset = degrees; }
    double GetPolishingTiltOffset() const { return mPolishingTiltOffset; }
    void SetFinishSmoothing(int32_t value) { mFinishSmoothing = value; }
    double GetFinishSmoothing() const { return mFinishSmoothing; }
    void SetPatternMaterial(bool value) { mPatternMaterial = value; }
    bool IsPatternMaterial() const { return mPatternMaterial; }
    void SetProbeRectangle(double width, double height) {
        mProbeRectangleWidth = width;
        mProbeRectangleHeight = height;
    }
    double GetProbeRectangleWidth() const { return mProbeRectangleWidth; }
    double GetProbeRectangleHeight() const { return mProbeRectangleHeight; }
    void SetAxisAdj(double radians) { mAxisAdj = radians; }
    double GetAxisAdj() const { return mAxisAdj; }
    void SetLensSimulation(bool value) { mLensSimulation = value; }
    bool IsLensSimulation() const { return mLensSimulation; }
    void SetDontSafetyBevelSmallB(bool value) { mDontSafetyBevelSmallB = value; }
    bool GetDontSafetyBevelSmallB() const { return mDontSafetyBevelSmallB; }
    // The job's frame is full-rim (plastic or metal).
    void SetFullRimFrame(bool value) { mFullRimFrame = value; }
    bool IsFullRimFrame() const { return mFullRimFrame; }
    // False when the one who filled the record lacked something a cycle cannot do without (the
    // job's material, a usable job file name); such a record must not start a cycle.
    void SetComplete(bool value) { mComplete = value; }
    bool IsComplete() const { return mComplete; }

    // The character code of the eye being cut, 'R' (82) or 'L' (76).
    int32_t mActiveEyeCode = 0;
    // The job's document in the previous-jobs folder: the phases write their tool-path data
    // into it and the job screen reads the final tool path back. Empty: none.
    std::string mJobFile;
    // Setup values the planning reads: the largest difference between the first and the closing
    // probe point before a probing counts as invalid (mm), the probe points per turn, and the
    // smallest edge left beside the safety bevels (mm) for full-rim, grooved and rimless frames,
    // with the switch that makes a thinner edge a question for the operator.
    double mProbeDeltaWarning = 0.5;
    int32_t mProbePointCount = 0;
    bool mMinSafetyBevelEdgeWarning = false;
    float mMinSafetyBevelEdgeBevel = 0.0F;
    float mMinSafetyBevelEdgeGroove = 0.0F;
    float mMinSafetyBevelEdgeRimless = 0.0F;

private:
    // The material records by holder position, copied record by record.
    class NRecords {
    public:
        NRecords() = default;
        ~NRecords() = default;
        NRecords(const NRecords& other);
        NRecords& operator=(const NRecords& other);
        NRecords(NRecords&&) noexcept = default;
        NRecords& operator=(NRecords&&) noexcept = default;

        std::vector<std::unique_ptr<NMaterialParams>> mItems;
    };

    NMaterial* mMaterial = nullptr;
    NRecords mMaterialParams;
    float mRoughDifferential = 0.0F;
    float mVelScan = 0.0F;
    float mRoughChuck = 0.0F;
    float mFinishChuck = 0.0F;
    float mThinGrooveEdge = 0.0F;
    int32_t mProbeFirst = 0;
    int32_t mOperationMode = 0;
    bool mUseProbeBlankOffset = false;
    double mShapeRotation = 0.0;
    double mMaxTiltBevel = 0.0;
    double mMaxTiltRimless = 0.0;
    double mMaxTiltShelf = 0.0;
    double mMaxTiltDefault = kDefaultMaxTilt;
    double mTraceSizeAdj = 0.0;
    int32_t mTraceSizeAdjFlag = 0;
    double mPolishingTiltOffset = 0.0;
    int32_t mFinishSmoothing = 0;
    bool mPatternMaterial = false;
    double mProbeRectangleWidth = 0.0;
    double mProbeRectangleHeight = 0.0;
    double mAxisAdj = 0.0;
    bool mLensSimulation = false;
    bool mDontSafetyBevelSmallB = false;
    bool mFullRimFrame = false;
    bool mComplete = true;
    double mMaxFeedRate = kDefaultMaxFeedRate;
};

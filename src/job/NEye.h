#pragma once
// What a job knows about one eye apart from the lens geometry: the blank lens (as clamped) and the
// finished lens (to be cut), the material and the tool chosen for each kind of pass, the recut
// state and the answers and flags the job screen records while the job is prepared. The job owns
// one eye per side; the eye writes itself as the "Right" or "Left" element of the job document.
//
// An integer choice that is not set holds NUtils::kUnsetInt, FrameCurve NUtils::kUnsetReal.
//
// The job screen keeps the addresses of Material, RoughingTool, FinishingTool, FinishingCutter
// and ShelvingTool, of the Probe2mmIn parameter and of the lenses for the eye's life: an eye is
// never copied or moved, and its lenses are held by pointer and live as long as the eye.
//
// No lock: the eye shares the job's rules (the callers keep one thread from changing it while
// another reads it).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "src/utils/core/NUnset.h"
#include "src/utils/setup/NParam.h"

namespace NUtils {
class NXmlElement;
}

class NJob;
class NLens;

class NEye {
public:
    // Material identifiers of the catalogue lie in 0 to kMaxMaterialId, so a host material
    // number (1-based) lies in 1 to kMaxMaterialId + 1.
    static constexpr int32_t kMaxMaterialId = 65535;

    // Maps the job screen builds from the material catalogue for SetMaterialFromCodes.
    using CodeMap = std::map<int32_t, int32_t>;
    using TypeMap = std::map<std::pair<int32_t, int32_t>, int32_t>;

    // Takes both lenses over (neither may be null).
    NEye(std::unique_ptr<NLens> blank, std::unique_ptr<NLens> finished);
    virtual ~NEye();
    NEye(const NEye&) = delete;
    NEye& operator=(const NEye&) = delete;
    NEye(NEye&&) = delete;
    NEye& operator=(NEye&&) = delete;

    // Resets both lenses and every field but LastFrameType.
    void DefineParameters();
    // Clears what one run of the machine leaves behind: recut, the tilt warning, the thin-edge
    // answers and the finished lens's probe results.
    void ResetRunState();

    // The job the eye belongs to (set by the job for its two eyes); null for an eye on its own.
    void SetJob(const NJob* job) { mJob = job; }
    const NJob* GetJob() const { return mJob; }
    // The job's frame is full-rim (plastic or metal); an eye without a job cuts as rimless.
    bool IsFullRimFrame() const;

    NLens* GetBlankLens() { return mBlank.get(); }
    const NLens* GetBlankLens() const { return mBlank.get(); }
    NLens* GetFinishedLens() { return mFinished.get(); }
    const NLens* GetFinishedLens() const { return mFinished.get(); }

    void SetRecut(bool recut) { mRecut = recut; }
    bool IsRecut() const { return mRecut; }
    // Recut becomes true; a frame type of 0 or more is kept as LastFrameType.
    void FlagRecut(int32_t frameType);
    // For a recut, the blank is the lens cut before: its shape becomes the finished shape.
    void CopyFinishedShapeToBlank();

    void SetMaterial(int32_t v) { mMaterial = v; }
    int32_t GetMaterial() const { return mMaterial; }
    bool HasMaterial() const { return !NUtils::IsUnset(mMaterial); }
    int32_t* GetMaterialRef() { return &mMaterial; }
    void SetRoughingTool(int32_t v) { mRoughingTool = v; }
    int32_t GetRoughingTool() const { return mRoughingTool; }
    bool HasRoughingTool() const { return !NUtils::IsUnset(mRoughingTool); }
    int32_t* GetRoughingToolRef() { return &mRoughingTool; }
    void SetFinishingTool(int32_t v) { mFinishingTool = v; }
    int32_t GetFinishingTool() const { return mFinishingTool; }
    bool HasFinishingTool() const { return !NUtils::IsUnset(mFinishingTool); }
    int32_t* GetFinishingToolRef() { return &mFinishingTool; }
    void SetLastFinishingTool(int32_t v) { mLastFinishingTool = v; }
    int32_t GetLastFinishingTool() const { return mLastFinishingTool; }
    void SetFinishingCutter(int32_t v) { mFinishingCutter = v; }
    int32_t GetFinishingCutter() const { return mFinishingCutter; }
    bool HasFinishingCutter() const { return !NUtils::IsUnset(mFinishingCutter); }
    int32_t* GetFinishingCutterRef() { return &mFinishingCutter; }
    void SetLastFinishingCutter(int32_t v) { mLastFinishingCutter = v; }
    int32_t GetLastFinishingCutter() const { return mLastFinishingCutter; }
    void SetShelvingTool(int32_t v) { mShelvingTool = v; }
    int32_t GetShelvingTool() const { return mShelvingTool; }
    bool HasShelvingTool() const { return !NUtils::IsUnset(mShelvingTool); }
    int32_t* GetShelvingToolRef() { return &mShelvingTool; }
    void SetPolishingTool(int32_t v) { mPolishingTool = v; }
    int32_t GetPolishingTool() const { return mPolishingTool; }
    void SetPolishing2Tool(int32_t v) { mPolishing2Tool = v; }
    int32_t GetPolishing2Tool() const { return mPolishing2Tool; }
    void SetPolishingMethod(int32_t v) { mPolishingMethod = v; }
    int32_t GetPolishingMethod() const { return mPolishingMethod; }
    void SetPolishing2Method(int32_t v) { mPolishing2Method = v; }
    int32_t GetPolishing2Method() const { return mPolishing2Method; }
    void SetSafetyBevelingTool(int32_t v) { mSafetyBevelingTool = v; }
    int32_t GetSafetyBevelingTool() const { return mSafetyBevelingTool; }
    void SetGroovingTool(int32_t v) { mGroovingTool = v; }
    int32_t GetGroovingTool() const { return mGroovingTool; }
    void SetDrillingTool(int32_t v) { mDrillingTool = v; }
    int32_t GetDrillingTool() const { return mDrillingTool; }
    void SetFrameCurve(double v) { mFrameCurve = v; }
    double GetFrameCurve() const { return mFrameCurve; }
    void SetLensType(const std::string& v) { mLensType = v; }
    std::string GetLensType() const { return mLensType; }
    void SetDisplayedTiltReductionWarning() { mDisplayedTiltReductionWarning = true; }
    bool HasDisplayedTiltReductionWarning() const { return mDisplayedTiltReductionWarning; }
    void SetUseTraceSizeAdjustment(bool v) { mUseTraceSizeAdjustment = v; }
    bool GetUseTraceSizeAdjustment() const { return mUseTraceSizeAdjustment; }
    void SetLastFrameType(int32_t v) { mLastFrameType = v; }
    int32_t GetLastFrameType() const { return mLastFrameType; }
    void SetThinSafetyBevelEdgeChoice(int32_t v) { mThinSafetyBevelEdgeChoice = v; }
    // False (and the output untouched) while the choice is not set.
    bool GetThinSafetyBevelEdgeChoice(int32_t& choice) const;
    void SetSafetyBevelThinEdgesChoice(int32_t v) { mSafetyBevelThinEdgesChoice = v; }
    bool GetSafetyBevelThinEdgesChoice(int32_t& choice) const;
    bool IsProbe2mmIn() const { return mProbe2mmIn.GetValue(); }
    NBoolParam& GetProbe2mmInParam() { return mProbe2mmIn; }

    // The first of the candidates that is set; the fourth in any case when the first three are
    // not set.
    void SetRoughingToolFromChoices(int32_t a, int32_t b, int32_t c, int32_t d);
    void SetFinishingToolFromChoices(int32_t a, int32_t b, int32_t c, int32_t d);
    void SetFinishingCutterFromChoices(int32_t a, int32_t b, int32_t c, int32_t d);
    void SetShelvingToolFromChoices(int32_t a, int32_t b, int32_t c, int32_t d);

    // The material from a host record: the material number (1-based) when set, else the code
    // maps (plain, anti-reflective, thick) by the material code, else the type map by
    // (material-type code, 0), else the default. A coating request sets the finished edge's
    // anti-reflective flag unless the edge is thick. A material number outside 1 to
    // kMaxMaterialId + 1 leaves the material unset, is logged and answers false.
    bool SetMaterialFromCodes(int32_t materialCode, int32_t materialTypeCode,
                              int32_t coatingRequest, int32_t materialNumber,
                              int32_t defaultMaterial, const CodeMap& codeMap,
                              const CodeMap& arCodeMap, const CodeMap& thickCodeMap,
                              const TypeMap& typeMap);

    // The "Right" or "Left" element of a job section.
    void WriteXml(NUtils::NXmlElement& element) const;
    void ReadXml(const NUtils::NXmlElement& element);

private:
    std::unique_ptr<NLens> mBlank;
    std::unique_ptr<NLens> mFinished;
    bool mRecut = false;
    int32_t mMaterial = 0;
    int32_t mRoughingTool = NUtils::kUnsetInt;
    int32_t mFinishingTool = NUtils::kUnsetInt;
    int32_t mLastFinishingTool = NUtils::kUnsetInt;
    int32_t mFinishingCutter = NUtils::kUnsetInt;
    int32_t mLastFinishingCutter = NUtils::kUnsetInt;
    int32_t mShelvingTool = NUtils::kUnsetInt;
    int32_t mPolishingTool = NUtils::kUnsetInt;
    int32_t mPolishing2Tool = NUtils::kUnsetInt;
    int32_t mPolishingMethod = NUtils::kUnsetInt;
    int32_t mPolishing2Method = NUtils::kUnsetInt;
    int32_t mSafetyBevelingTool = NUtils::kUnsetInt;
    int32_t mGroovingTool = NUtils::kUnsetInt;
    int32_t mDrillingTool = NUtils::kUnsetInt;
    double mFrameCurve = NUtils::kUnsetReal;
    std::string mLensType;
    bool mDisplayedTiltReductionWarning = false;
    bool mUseTraceSizeAdjustment = false;
    int32_t mLastFrameType = NUtils::kUnsetInt;
    int32_t mThinSafetyBevelEdgeChoice = NUtils::kUnsetInt;
    int32_t mSafetyBevelThinEdgesChoice = NUtils::kUnsetInt;
    NBoolParam mProbe2mmIn{false};
    const NJob* mJob = nullptr;
};

#pragma once
// One spectacle lens of one eye as the edger knows it: its two surfaces (nominal curves, and
// the curves fitted after probing), thickness, diameter and optical-centre offsets, the frame
// shape it is cut to with the edge settings, the shelf, the placement of bevel and shelf step
// with the rules built from it, the local bevels, the probe data of both surfaces, the custom
// frame and the 3-D edge profile. Every eye owns two: the blank lens (as clamped) and the
// finished lens (to be cut).
//
// Lengths are in mm, angles in degrees unless stated, curves in dioptres. A real value that is
// not set holds NUtils::kUnsetReal, an integer code NUtils::kUnsetInt.
//
// The lens takes no lock: the job screen, the planning thread and the cycles share it, and the
// callers keep one from changing a lens while another reads it. Screens keep the addresses of
// its parameter objects for the lens's life, so a lens is never copied or moved.
//
// The surface, probing and placement operations are in NLensSurfaces.cpp and
// NLensPlacement.cpp, the document element in NLensXml.cpp.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NLensCurve.h"
#include "src/job/NLensEdgeProfile.h"
#include "src/job/NLocalBevel.h"
#include "src/job/NProbeData.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NParam.h"

class NBevel;
class NSurfaceMap;

// Bevel position codes.
namespace NBevelPosition {
inline constexpr int32_t Automatic = 0;
inline constexpr int32_t Front = 1;
inline constexpr int32_t Back = 2;
inline constexpr int32_t Center = 3;
inline constexpr int32_t Base = 4;
inline constexpr int32_t Executive = 5;
inline constexpr int32_t Fixed = 6;
inline constexpr int32_t Percent = 7;
inline constexpr int32_t BasePct = 8;
inline constexpr int32_t Standard = 99;  // the rimless position
}  // namespace NBevelPosition

// Shelf position codes.
namespace NShelfPosition {
inline constexpr int32_t Fixed = 1;
inline constexpr int32_t Percent = 2;
inline constexpr int32_t Base = 3;
inline constexpr int32_t Center = 4;
inline constexpr int32_t Back = 5;
inline constexpr int32_t Bevel = 6;
}  // namespace NShelfPosition

class NLens {
public:
    // Takes the edge over; a null edge is replaced by a new one.
    explicit NLens(std::unique_ptr<NEdge> edge = nullptr);
    virtual ~NLens();
    NLens(const NLens&) = delete;
    NLens& operator=(const NLens&) = delete;
    NLens(NLens&&) = delete;
    NLens& operator=(NLens&&) = delete;

    // Back to the state of a new job (the rules, probe data, cutter data, shelf path flag and
    // edge profile stay; the shelf contour is emptied).
    void Reset();

    // The lens element of the job document ("Blank" or "Finished"; the name decides what is
    // written).
    void WriteXml(NUtils::NXmlElement& element) const;
    void ReadXml(const NUtils::NXmlElement& element);

    // Empties both probe data and deletes the probed curves.
    void ClearProbeResults();

    // ---- Parts (owned by the lens) ----
    NLensCurve* GetFrontCurve() { return mFrontCurve.get(); }
    const NLensCurve* GetFrontCurve() const { return mFrontCurve.get(); }
    NLensCurve* GetBackCurve() { return mBackCurve.get(); }
    const NLensCurve* GetBackCurve() const { return mBackCurve.get(); }
    const NLensCurve* GetProbedFrontCurve() const { return mProbedFrontCurve.get(); }
    const NLensCurve* GetProbedBackCurve() const { return mProbedBackCurve.get(); }
    NEdge* GetEdge() { return mEdge.get(); }
    const NEdge* GetEdge() const { return mEdge.get(); }
    NShelf* GetShelf() { return mShelf.get(); }
    const NShelf* GetShelf() const { return mShelf.get(); }
    NCustomFrame* GetCustomFrame() { return mCustomFrame.get(); }
    const NCustomFrame* GetCustomFrame() const { return mCustomFrame.get(); }
    NBevel* GetBevel() { return mBevel.get(); }
    const NBevel* GetBevel() const { return mBevel.get(); }
    NBevel* GetShelfRule() { return mShelfRule.get(); }
    const NBevel* GetShelfRule() const { return mShelfRule.get(); }
    NProbeData* GetFrontProbeData() { return mFrontProbeData.get(); }
    const NProbeData* GetFrontProbeData() const { return mFrontProbeData.get(); }
    NProbeData* GetBackProbeData() { return mBackProbeData.get(); }
    const NProbeData* GetBackProbeData() const { return mBackProbeData.get(); }
    // Copy the given data's points (corrected values) and base point; the data stay the
    // caller's.
    void SetFrontProbeData(const NProbeData& data);
    void SetBackProbeData(const NProbeData& data);
    // The lens owns the map from then on.
    void SetSurfaceMap(std::unique_ptr<NSurfaceMap> map);
    const NSurfaceMap* GetSurfaceMap() const { return mSurfaceMap.get(); }
    void SetCutterBevelData(double bevelHeight, double totalWidth, double frontWidth,
                            double bevelZPosition);
    const NCutterBevelData& GetCutterBevelData() const { return *mCutterBevelData; }
    double GetCutterBevelHeight() const { return mCutterBevelData->GetBevelHeight(); }
    NLensEdgeProfile& GetEdgeProfile() { return mEdgeProfile; }
    const NLensEdgeProfile& GetEdgeProfile() const { return mEdgeProfile; }

    // ---- Parameters: setters store through NDoubleParam::SetValue (silent), getters answer
    // unset while the parameter is not valid ----
    void SetLblhi(double v) { Set(mLblhi, v); }
    double GetLblhi() const { return Get(mLblhi); }
    void SetBcocin(double v) { Set(mBcocin, v); }
    double GetBcocin() const { return Get(mBcocin); }
    void SetBcocup(double v) { Set(mBcocup, v); }
    double GetBcocup() const { return Get(mBcocup); }
    void SetFbocin(double v) { Set(mFbocin, v); }
    double GetFbocin() const { return Get(mFbocin); }
    void SetFbocup(double v) { Set(mFbocup, v); }
    double GetFbocup() const { return Get(mFbocup); }
    void SetDx(double v) { Set(mDx, v); }
    double GetDx() const { return Get(mDx); }
    void SetDy(double v) { Set(mDy, v); }
    double GetDy() const { return Get(mDy); }
    void SetSpherePower(double v) { Set(mSpherePower, v); }
    double GetSpherePower() const { return Get(mSpherePower); }
    void SetCylinderPower(double v) { Set(mCylinderPower, v); }
    double GetCylinderPower() const { return Get(mCylinderPower); }
    void SetDiameter(double v) { Set(mDiameter, v); }
    double GetDiameter() const { return Get(mDiameter); }
    void SetBevelCurve(double v) { Set(mBevelCurve, v); }
    double GetBevelCurve() const { return Get(mBevelCurve); }
    void SetShelfPercent(double v) { Set(mShelfPercent, v); }
    double GetShelfPercent() const { return Get(mShelfPercent); }
    void SetShelfCurve(double v) { Set(mShelfCurve, v); }
    double GetShelfCurve() const { return Get(mShelfCurve); }

    // The second value, or the first when the second is unset.
    void SetCenterThicknessOr(double first, double second);
    double GetCenterThickness() const { return Get(mCenterThickness); }
    void SetDiameterFromPair(double a, double b);
    // An unset value changes nothing.
    void SetBevelModifier(double v);
    double GetBevelModifier() const { return Get(mBevelModifier); }
    void SetBevelPercent(double v);
    double GetBevelPercent() const { return Get(mBevelPercent); }
    // v, or the default when v is unset.
    void SetShelfModifier(double v, double fallback);
    double GetShelfModifier() const { return Get(mShelfModifier); }
    // With CanEditShelf: v, or the side's reset value when v is unset; without it: unset.
    void SetShelfHeightNasal(double v);
    void SetShelfHeightTop(double v);
    void SetShelfHeightTemporal(double v);
    void SetShelfHeightBottom(double v);
    double GetShelfHeightNasal() const { return Get(mShelfHeightNasal); }
    double GetShelfHeightTop() const { return Get(mShelfHeightTop); }
    double GetShelfHeightTemporal() const { return Get(mShelfHeightTemporal); }
    double GetShelfHeightBottom() const { return Get(mShelfHeightBottom); }
    // The operator may edit the shelf heights only when the host sent no shelf outline.
    void SetCanEditShelf(int32_t countA, int32_t countB) {
        mCanEditShelf = countA == 0 && countB == 0;
    }
    bool CanEditShelf() const { return mCanEditShelf; }

    // The parameter objects and codes, for controls bound to them for the lens's life.
    NDoubleParam& CenterThicknessParam() { return mCenterThickness; }
    NDoubleParam& DiameterParam() { return mDiameter; }
    NDoubleParam& DxParam() { return mDx; }
    NDoubleParam& DyParam() { return mDy; }
    NDoubleParam& BevelModifierParam() { return mBevelModifier; }
    NDoubleParam& BevelPercentParam() { return mBevelPercent; }
    NDoubleParam& BevelCurveParam() { return mBevelCurve; }
    NDoubleParam& ShelfModifierParam() { return mShelfModifier; }
    NDoubleParam& ShelfCurveParam() { return mShelfCurve; }
    NDoubleParam& ShelfHeightNasalParam() { return mShelfHeightNasal; }
    NDoubleParam& ShelfHeightTopParam() { return mShelfHeightTop; }
    NDoubleParam& ShelfHeightTemporalParam() { return mShelfHeightTemporal; }
    NDoubleParam& ShelfHeightBottomParam() { return mShelfHeightBottom; }
    int32_t& BevelPositionRef() { return mBevelPosition; }
    int32_t& RimlessPositionRef() { return mRimlessPosition; }
    int32_t& ShelfPositionRef() { return mShelfPosition; }

    // Decentration: Dx when set, else BCOCIN - FBOCIN when both are set, else 0 (or unset).
    double GetDecentrationX() const;
    double GetDecentrationXOrUnset() const;
    double GetDecentrationY() const;
    double GetDecentrationYOrUnset() const;

    // ---- Plain members ----
    void SetFrontBevelLimit(double v) { mFrontBevelLimit = v; }
    double GetFrontBevelLimit() const { return mFrontBevelLimit; }
    void SetBackBevelLimit(double v) { mBackBevelLimit = v; }
    double GetBackBevelLimit() const { return mBackBevelLimit; }
    void SetBevelOffset(double v) { mBevelOffset = v; }
    double GetBevelOffset() const { return mBevelOffset; }
    void SetShelfOffset(double v) { mShelfOffset = v; }
    double GetShelfOffset() const { return mShelfOffset; }
    void SetAutoBevelSettings(int32_t mode, double percent, int32_t limit) {
        mAutoBevelMode = mode;
        mAutoBevelPercent = percent;
        mAutoBevelLimit = limit;
    }
    int32_t GetAutoBevelMode() const { return mAutoBevelMode; }
    double GetAutoBevelPercent() const { return mAutoBevelPercent; }
    int32_t GetAutoBevelLimit() const { return mAutoBevelLimit; }
    void SetShelfPathDone(bool done) { mShelfPathDone = done; }
    bool IsShelfPathDone() const { return mShelfPathDone; }
    bool IsProbedBySector() const { return mProbedBySector; }

    // ---- Local bevels ----
    // Makes and appends a local bevel (nothing when the tilt is unset).
    void AddLocalBevel(double angle1, double angle2, double angle3, double angle4, int32_t type,
                       double tiltAngle);
    const std::vector<NLocalBevel>& GetLocalBevels() const { return mLocalBevels; }

    // ---- Drill features (NLensDrillFeatures.cpp) ----
    // The lens owns its features and holds them by pointer, so a feature never moves while it is
    // in the list (editors keep addresses of its fields). A pointer from the list stays valid
    // until the feature is removed, the list is cleared, the lens is reset or read, or the lens
    // is destroyed. A feature of type 0 counts as empty: GetDrillFeature does not hand it out.
    int32_t GetDrillFeatureCount() const { return static_cast<int32_t>(mDrillFeatures.size()); }
    // Null past the end and for an empty feature.
    NDrillFeature* GetDrillFeature(int32_t index) const;
    // Null past the end only.
    NDrillFeature* GetDrillFeatureAt(int32_t index) const;
    NDrillFeature* FindDrillFeatureByUuid(const NDrillFeature::Uuid& uuid) const;
    NDrillFeature* FindEqualDrillFeature(const NDrillFeature& feature) const;
    // The lens owns the feature from then on.
    NDrillFeature* AppendDrillFeature(std::unique_ptr<NDrillFeature> feature);
    // A feature from a host drill record, unless the list holds the same feature already (then
    // null).
    NDrillFeature* AddDrillFeature(const DrillEStruct& record);
    // A copy of the other eye's feature, mirrored for this eye, with the same UUID.
    NDrillFeature* AddMirroredDrillFeature(const NDrillFeature& source);
    void ClearDrillFeatures();
    bool HasSelectedDrillFeature() const;
    NDrillFeature* GetSelectedDrillFeature() const;
    void ClearDrillFeatureSelection();
    // -1 when none is selected; wraps around at either end.
    int32_t GetNextDrillFeatureIndex() const;
    int32_t GetPreviousDrillFeatureIndex() const;
    // Removes the selected feature; the identifiers above it move down by one.
    void RemoveSelectedDrillFeature();

    // ---- Surfaces and probing ----
    double GetFrontSurfaceZ(double radius, double angle) const;
    double GetBackSurfaceZ(double radius, double angle) const;
    double GetFrontSurfaceZAtXY(double x, double y) const;
    double GetBackSurfaceZAtXY(double x, double y) const;
    // The apex height of the current bevel rule (angle in radians); unset without a rule.
    double GetBevelApexZ(double radius, double angle) const;
    bool IntersectProbedFront(const NPoint3D& from, const NPoint3D& to, NPoint3D& result) const;
    bool IntersectProbedBack(const NPoint3D& from, const NPoint3D& to, NPoint3D& result) const;
    double FindMaxThicknessMargin(double diameter) const;
    double GetZOffset() const { return mZOffset; }
    void SetZOffset(double z) { mZOffset = z; }
    void ShiftZOffset(double dz) { mZOffset += dz; }
    // Fit three-point (or sector) curves to the probe data and take their results over; true
    // when both fits are usable (and, for the three-point fit of a blank with more than four
    // front points, the blank's centre was found). A sector fit that is not usable is not
    // kept and takes nothing over: the thickness, curves and Z offset stay as they were.
    bool BuildProbedCurves(NProbeData& front, NProbeData& back, double radiusOffset);
    bool BuildProbedCurvesBySector(const NProbeData& front, const NProbeData& back,
                                   double radiusOffset);
    // Measures the blank's centre and diameter from up to three radial scans of the front data
    // and reduces both data to four points of the first scan. When a scan shows no edge
    // crossing or the three crossings lie on one line, nothing changes and the answer is false.
    bool ComputeBlankCentre(NProbeData& front, NProbeData& back);

    // ---- Bevel and shelf placement ----
    void SetBevelPosition(int32_t code) { mBevelPosition = code; }
    void SetBevelPositionFromHost(int32_t hostCode, int32_t fallback);
    int32_t GetBevelPosition() const { return mBevelPosition; }
    int32_t GetBevelPositionHostCode() const { return BevelPositionHostCodeOf(mBevelPosition); }
    // The host's bevel position code of a bevel position (unset for none and the rimless one);
    // the record writer reads it too.
    static int32_t BevelPositionHostCodeOf(int32_t position);
    void SetBevelPlacement(int32_t hostCode, double value, double curve, int32_t fallback);
    bool IsBevelPlacementComplete() const;
    // Builds the bevel rule for the bevel position (the centre rule for a rimless frame). A
    // shelf rule that follows the bevel rule is rebuilt with it.
    void RebuildBevelRule(bool rimless);
    void SetRimlessPosition(int32_t code) { mRimlessPosition = code; }
    int32_t GetRimlessPosition() const { return mRimlessPosition; }
    void SetShelfPositionOr(int32_t code, int32_t fallback);
    int32_t GetShelfPosition() const { return mShelfPosition; }
    void SetShelfPlacement(int32_t code, double value, double curve, int32_t fallback,
                           double defaultModifier);
    void RebuildShelfRule();
    double InterpolateShelfHeight(int32_t eye, double angle) const;
    void BuildShelfFromHeights(int32_t eye, bool withCutter);

private:
    static void Set(NDoubleParam& param, double v) { param.SetValue(v, true, 0, true); }
    static double Get(const NDoubleParam& param) {
        return param.IsValid() ? param.GetValue() : NUtils::kUnsetReal;
    }
    void SetShelfHeight(NDoubleParam& param, double v, double resetValue);
    // Takes the centre thickness, the z offset and the base and cross curves over from the
    // probed curves.
    void TakeOverProbedCurves();
    void ReadParameters(const NUtils::NXmlElement& element);
    std::unique_ptr<NBevel> MakeBevelRule(bool rimless) const;
    std::unique_ptr<NBevel> MakeShelfRule() const;

    NLogSource mLog{"NLens"};

    std::unique_ptr<NLensCurve> mFrontCurve;
    std::unique_ptr<NLensCurve> mBackCurve;
    std::unique_ptr<NLensCurve> mProbedFrontCurve;
    std::unique_ptr<NLensCurve> mProbedBackCurve;
    std::unique_ptr<NEdge> mEdge;
    std::unique_ptr<NBevel> mBevel;
    std::unique_ptr<NShelf> mShelf;
    std::unique_ptr<NBevel> mShelfRule;
    std::vector<std::unique_ptr<NDrillFeature>> mDrillFeatures;
    std::unique_ptr<NProbeData> mFrontProbeData;
    std::unique_ptr<NProbeData> mBackProbeData;
    std::unique_ptr<NSurfaceMap> mSurfaceMap;
    std::unique_ptr<NCutterBevelData> mCutterBevelData;
    std::unique_ptr<NCustomFrame> mCustomFrame;
    std::vector<NLocalBevel> mLocalBevels;
    NLensEdgeProfile mEdgeProfile;

    NDoubleParam mCenterThickness;
    NDoubleParam mDiameter;
    NDoubleParam mLblhi;
    NDoubleParam mBcocin;
    NDoubleParam mBcocup;
    NDoubleParam mFbocin;
    NDoubleParam mFbocup;
    NDoubleParam mDx;
    NDoubleParam mDy;
    NDoubleParam mSpherePower;
    NDoubleParam mCylinderPower;
    NDoubleParam mBevelModifier;
    NDoubleParam mBevelPercent;
    NDoubleParam mBevelCurve;
    NDoubleParam mShelfModifier;
    NDoubleParam mShelfPercent;
    NDoubleParam mShelfCurve;
    NDoubleParam mShelfHeightNasal;
    NDoubleParam mShelfHeightTop;
    NDoubleParam mShelfHeightTemporal;
    NDoubleParam mShelfHeightBottom;

    double mZOffset = 0.0;
    bool mProbedBySector = false;
    int32_t mBevelPosition = NBevelPosition::Automatic;
    int32_t mRimlessPosition = NBevelPosition::Standard;
    double mFrontBevelLimit = NUtils::kUnsetReal;
    double mBackBevelLimit = NUtils::kUnsetReal;
    double mBevelOffset = NUtils::kUnsetReal;
    double mShelfOffset = NUtils::kUnsetReal;
    int32_t mAutoBevelMode = 6;
    double mAutoBevelPercent = NUtils::kUnsetReal;
    int32_t mAutoBevelLimit = 1;
    bool mShelfPathDone = false;
    int32_t mShelfPosition = NShelfPosition::Fixed;
    bool mCanEditShelf = false;
};

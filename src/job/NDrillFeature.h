#pragma once
// One hole drilled or milled into a lens for a rimless mounting: a circular hole, a slot (a hole
// drawn out between two centres) or a rectangular notch, with its position, size, depth and tilt.
// Each lens keeps a list of them; the job screen edits them and pairs the features of the two
// eyes by their UUID, the host link writes them into host records, the planning drills them and
// the 3-D view draws the outline that ComputeHoleGeometry builds.
//
// Lengths are in mm in the lens's frame, LateralAngle and VerticalAngle in degrees. An integer
// that is not set holds NUtils::kUnsetInt, a real NUtils::kUnsetReal. Character codes (coordinate
// system 'C' centred / 'B' boxed / 'E' from the edge, side 'N' nasal / 'T' temporal, angle mode
// 'F' follow the front surface / 'A' angles given) are kept in 32-bit integers.
//
// The job screen's editor keeps the addresses of the editable fields for the feature's life, so
// the lens holds its features by pointer and never moves them. A feature may be copied on purpose
// (all fields, the UUID included): the job screen copies one eye's feature to the other eye and
// then mirrors it.
//
// UUID bytes: the 16 bytes are kept in the order their text shows them (RFC 4122 order, as
// libuuid's uuid_t holds them): byte 0 is the first pair of hex digits of
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", byte 15 the last. The host record (DrillEStruct) and the
// job document use this one convention; there is no byte swapping of the first three groups.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/job/DrillEStruct.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NUtilsPoint.h"

namespace NUtils {
class NXmlElement;
}

class NEdge;
class NLens;

class NDrillFeature {
public:
    using Uuid = std::array<uint8_t, 16>;

    // Feature types.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kHole = 1;
    static constexpr int32_t kSlot = 2;
    static constexpr int32_t kNotch = 3;
    // Depth kinds.
    static constexpr int32_t kThru = 0;
    static constexpr int32_t kRemove = 1;
    static constexpr int32_t kRemain = 2;
    // Height of the top outline above the bottom one.
    static constexpr double kTopOffset = 10.0;
    // Surface heights of this size or more mean the centre is off the lens (or the curves are
    // not set): no outline.
    static constexpr double kMaxSurfaceHeight = 50.0;

    NDrillFeature();
    // A feature from a drill record of the host.
    explicit NDrillFeature(const DrillEStruct& record);
    virtual ~NDrillFeature();
    NDrillFeature(const NDrillFeature&) = default;
    NDrillFeature& operator=(const NDrillFeature&) = default;

    void Reset();
    // Same feature apart from UUID, Selected, CutNeeded and ShelfReferenced (reals compared
    // exactly).
    bool Equals(const NDrillFeature& other) const;

    // The "DrillFeature" element of the job document.
    void WriteXml(NUtils::NXmlElement& element) const;
    void ReadXml(const NUtils::NXmlElement& element);

    // ---- UUID ----
    void SetUuid(const Uuid& uuid) { mUuid = uuid; }
    void SetUuid(const uint8_t* bytes16);
    Uuid GetUuid() const { return mUuid; }
    void GetUuid(uint8_t* bytes16) const;
    // The 36-character lower-case text, no braces.
    static std::string UuidToText(const Uuid& uuid);
    // None for a text that is not a UUID.
    static std::optional<Uuid> UuidFromText(std::string_view text);
    // A new random UUID.
    static Uuid NewUuid();

    // ---- Fields ----
    void SetFeatureId(int32_t id) { mFeatureId = id; }
    int32_t GetFeatureId() const { return mFeatureId; }
    void SetHostFeatureType(int32_t type) { mHostFeatureType = type; }
    int32_t GetHostFeatureType() const { return mHostFeatureType; }
    void SetFeatureType(int32_t type) { mFeatureType = type; }
    int32_t GetFeatureType() const { return mFeatureType; }
    int32_t* GetFeatureTypeRef() { return &mFeatureType; }

    // With alsoStored the stored system (the one StartX and EndX are expressed in) follows.
    void SetCoordinateSystem(int32_t code, bool alsoStored);
    int32_t GetCoordinateSystem() const { return mCoordinateSystem; }
    int32_t* GetCoordinateSystemRef() { return &mCoordinateSystem; }
    int32_t GetStoredCoordinateSystem() const { return mStoredCoordinateSystem; }
    void SetCoordinateSide(int32_t side) { mCoordinateSide = side; }
    int32_t GetCoordinateSide() const { return mCoordinateSide; }
    int32_t* GetCoordinateSideRef() { return &mCoordinateSide; }

    void SetStartX(double v) { mStartX = v; }
    double GetStartX() const { return mStartX; }
    double* GetStartXRef() { return &mStartX; }
    void SetStartY(double v) { mStartY = v; }
    double GetStartY() const { return mStartY; }
    double* GetStartYRef() { return &mStartY; }
    void SetDiameter(double v) { mDiameter = v; }
    double GetDiameter() const { return mDiameter; }
    double* GetDiameterRef() { return &mDiameter; }
    void SetEndX(double v) { mEndX = v; }
    double GetEndX() const { return mEndX; }
    double* GetEndXRef() { return &mEndX; }
    void SetEndY(double v) { mEndY = v; }
    double GetEndY() const { return mEndY; }
    double* GetEndYRef() { return &mEndY; }

    void SetDepth(int32_t depth) { mDepth = depth; }
    int32_t GetDepth() const { return mDepth; }
    int32_t* GetDepthRef() { return &mDepth; }
    // Stores the absolute value.
    void SetDepthValue(double v);
    double GetDepthValue() const { return mDepthValue; }
    double* GetDepthValueRef() { return &mDepthValue; }

    // With alsoStored the stored angle mode follows.
    void SetAngleMode(int32_t code, bool alsoStored);
    int32_t GetAngleMode() const { return mAngleMode; }
    int32_t* GetAngleModeRef() { return &mAngleMode; }
    int32_t GetStoredAngleMode() const { return mStoredAngleMode; }
    void SetLateralAngle(double v) { mLateralAngle = v; }
    double GetLateralAngle() const { return mLateralAngle; }
    double* GetLateralAngleRef() { return &mLateralAngle; }
    void SetVerticalAngle(double v) { mVerticalAngle = v; }
    double GetVerticalAngle() const { return mVerticalAngle; }
    double* GetVerticalAngleRef() { return &mVerticalAngle; }

    void SetSelected(bool selected) { mSelected = selected; }
    bool IsSelected() const { return mSelected; }
    void SetCutNeeded(bool needed = true) { mCutNeeded = needed; }
    void ClearCutNeeded() { mCutNeeded = false; }
    bool IsCutNeeded() const { return mCutNeeded; }
    // Flagged: the next cycle drills the feature; the same mark as the cut-needed one the
    // planning reads.
    void SetFlagged() { SetCutNeeded(true); }
    void ClearFlagged() { ClearCutNeeded(); }
    void SetShelfReferenced(bool referenced) { mShelfReferenced = referenced; }
    bool IsShelfReferenced() const { return mShelfReferenced; }

    // ---- Codes of the host record ----
    // 2 for a notch, 1 for everything else.
    int32_t GetDcsFeatureType() const;
    // Notch for host type 2, else slot when the two centres differ, else hole.
    void SetFeatureTypeFromHost(int32_t hostType, double startX, double startY, double endX,
                                double endY);
    // System (and stored system) from the first character; an empty text changes nothing.
    void SetCoordinateSystemFromCode(std::string_view code);
    // Side from the second character, unless the code is centred or has no second character.
    void SetCoordinateSideFromCode(std::string_view code);
    // "C", or the system followed by the side ("BN", "ET").
    std::string GetCoordinateCode() const;
    std::string GetAngleModeText() const;
    // Angle mode (and stored angle mode) from the first character; an empty text changes
    // nothing.
    void SetAngleModeFromText(std::string_view text);
    // The feature as a host drill record (reals narrowed to single precision).
    DrillEStruct ToRecord() const;

    // ---- Coordinates ----
    // x (at height y) re-expressed from one coordinate system in another, measured on the
    // finished lens's edge of the eye ('R' or 'L') with this feature's side. An unknown system
    // gives 0.
    double ConvertX(int32_t from, int32_t to, const NEdge& edge, int32_t eye, double x,
                    double y) const;
    // Re-expresses StartX and EndX in CoordinateSystem when it differs from the stored system.
    void ApplyCoordinateSystem(const NEdge& edge, int32_t eye);
    double GetStartXCentered(const NEdge& edge, int32_t eye) const;
    double GetEndXCentered(const NEdge& edge, int32_t eye) const;
    double GetMidXCentered(const NEdge& edge, int32_t eye) const;
    double GetMidY() const;
    // Centred X values change sign for the other eye; boxed and edge distances stay.
    void MirrorForOtherEye();
    void SetStartXFromOtherEye(double x);
    void SetEndXFromOtherEye(double x);

    // Appends the hole's outline at its bottom to `bottom` and the same outline 10 mm higher to
    // `top` (centre first), both tilted as the hole is drilled. Nothing when the lens has no
    // bevel rule or the centre lies off the lens.
    void ComputeHoleGeometry(const NLens& lens, std::vector<NUtils::NPoint3D>& bottom,
                             std::vector<NUtils::NPoint3D>& top) const;

private:
    Uuid mUuid{};
    int32_t mFeatureId = NUtils::kUnsetInt;
    int32_t mHostFeatureType = NUtils::kUnsetInt;
    int32_t mFeatureType = NUtils::kUnsetInt;
    int32_t mCoordinateSystem = 'C';
    int32_t mStoredCoordinateSystem = 'C';
    int32_t mCoordinateSide = 'N';
    double mStartX = NUtils::kUnsetReal;
    double mStartY = NUtils::kUnsetReal;
    double mDiameter = NUtils::kUnsetReal;
    double mEndX = NUtils::kUnsetReal;
    double mEndY = NUtils::kUnsetReal;
    int32_t mDepth = kThru;
    double mDepthValue = 0.0;
    int32_t mAngleMode = 'F';
    int32_t mStoredAngleMode = 'B';
    double mLateralAngle = NUtils::kUnsetReal;
    double mVerticalAngle = NUtils::kUnsetReal;
    bool mSelected = false;
    bool mCutNeeded = true;
    bool mShelfReferenced = false;
};

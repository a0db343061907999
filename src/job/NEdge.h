#pragma once
// The frame shape a lens is cut to, with the edge settings that go with it: size correction,
// edge, groove and rimless angles with their modes, thick, anti-reflective and polish flags,
// front and back safety bevels, groove width and depth.
//
// The shape is a sequence of polar points (angle in radians, radius in mm) about the lens
// centre; after Normalize it runs counter-clockwise from its smallest angle. Readers see it
// through GetScaledPoint, which applies the size scale that SetSize computes.
//
// NEdge takes no lock for its shape and settings: the owner of the lens decides who may touch
// it. Several readers may query it at the same time, but none while it changes. The shape's
// points change only through NListOfPoint2D's own setters, which count the changes, so the
// tables of the angle lookups are checked for being current without reading the points.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NListOfPoint.h"
#include "src/utils/geometry/NPolarPoint.h"
#include "src/utils/setup/NParam.h"

namespace NUtils {
class NXmlElement;
}

class NEdgeAngleLookup;

class NEdge {
public:
    // Angle modes.
    static constexpr int32_t kFixed = 'F';
    static constexpr int32_t kDynamic = 'D';
    // The most passes SetSize makes to reach a perimeter.
    static constexpr int kMaxSizePasses = 100;
    // The most points Densify makes of a shape.
    static constexpr uint32_t kMaxDensePoints = NListOfPoint2D::kMaxPoints;

    NEdge();
    virtual ~NEdge();
    NEdge(const NEdge&) = delete;
    NEdge& operator=(const NEdge&) = delete;

    // Every setting back to its value at construction; the shape keeps its points.
    void Initialize();

    // Shape access.
    NListOfPoint2D* GetShape() { return mShape.get(); }
    const NListOfPoint2D* GetShape() const { return mShape.get(); }
    uint32_t GetPointCount() const { return mShape ? mShape->GetCount() : 0; }
    // A copy of point i with its radius multiplied by the size scale; the point (0, 0) when i
    // does not name a point (also for an empty shape).
    NPoint2D GetScaledPoint(uint32_t i) const;
    // i modulo the point count; 0 for an empty shape.
    uint32_t WrapIndex(uint32_t i) const;
    // Appends a point whose angle is given in grads.
    void AddPoint(double radius, double angleGrads);
    void SetEvenlySpaced(bool evenly) { mEvenlySpaced = evenly; }
    bool IsEvenlySpaced() const { return mEvenlySpaced; }
    void SetSizeScale(double scale) { mSizeScale = scale; }
    double GetSizeScale() const { return mSizeScale; }
    void SetCutSize(double size) { mCutSize = size; }
    double GetCutSize() const { return mCutSize; }

    // Shape builders. A host trace gives radii in hundredths of a mm and angles in hundredths
    // of a degree; set A is this eye's own trace, set B the other eye's, used mirrored when A
    // cannot be used. Inconsistent arrays leave the shape empty.
    void SetShapeFromTrace(const std::vector<int32_t>& radiiA, const std::vector<int32_t>& anglesA,
                           bool evenlyA, const std::vector<int32_t>& radiiB,
                           const std::vector<int32_t>& anglesB, bool evenlyB);
    // Append the mirrored points (angle pi - a) of the list, or of the other edge's scaled
    // points, then Normalize.
    void SetShapeMirrored(const NListOfPoint2D& points);
    void CopyMirrored(const NEdge& other);
    // 400 points on the circle of diameter 1 (or 2 when 1 is not set or not positive) about
    // the centre; not normalised.
    void MakeCircle(double diameter1, double diameter2, double centerX, double centerY);
    // Cuts every piece of 0.75 mm or more into equal parts of at most 0.375 mm. Every point of
    // the shape is kept; a piece whose parts would take the shape beyond kMaxDensePoints (only
    // an outline with radii far beyond any lens) stays whole.
    void Densify();
    // Angles into [0, 2*pi), the points counter-clockwise from the smallest angle.
    void Normalize();

    // Measures, on the scaled points.
    double GetPerimeter() const;
    double GetBoxWidth() const;
    double GetBoxHeight() const;
    double GetSymmetricWidth() const;
    double GetEffectiveDiameter() const;
    // An empty shape reports the minimum at the largest and the maximum at the lowest
    // single-precision value.
    void GetXExtremes(double& min, double& max) const;
    void GetYExtremes(double* min, double* max) const;
    // The point at a real index along the outline, interpolated on the straight line between
    // points i and i + 1; (0, 0) below 4 points.
    NPoint2D GetPointAtIndex(double t) const;
    // The radius at a direction, interpolated between the first neighbouring points whose arc
    // holds it; 0 when none does.
    double GetRadiusAtAngle(double angle) const;
    // Walking the arcs (point i - 1, point i) from i = 0 (the first arc closes from the last
    // point), the first arc that holds the direction gives the scaled point i, or i + 1 when the
    // direction lies at the arc's end; point 0 when no arc holds it, (0, 0) for an empty shape.
    NPoint2D GetPointNearAngle(double angle) const;
    // The x where the outline crosses the height on one side ('N' nasal, 'T' temporal) of an
    // eye ('R', 'L'); 0 when it does not.
    double GetXAtHeight(double height, int32_t side, int32_t eye) const;
    // How much the outline's direction wanders from point to point, in percent; 0 below 100
    // points.
    double GetRoughness() const;

    // Size. Format 0 widens the symmetric width by the value, format 1 grows the perimeter by
    // it, format 2 makes the perimeter equal to it. Formats 1 and 2 approach the perimeter by
    // passes; when they cannot reach it within 0.005 mm (an outline that the passes drive
    // away, or kMaxSizePasses not enough) the scale goes back to 1 and the answer is false.
    // The Size setting itself is not changed.
    bool SetSize(float value, int32_t format);
    double GetSize() const { return Real(mSize); }
    void SetSizeValue(double size) { mSize.SetValue(size); }
    int32_t GetSizeFormat() const { return mSizeFormat; }
    // From a host record: A a width adjustment, B a perimeter adjustment (either may be not
    // set); flag chooses which is kept as the Size. False when a perimeter was not reached.
    bool ApplySizeAdjustment(double valueA, double valueB, bool flag);

    // Angles: a mode ('F', 'D' or not set) and a value in degrees.
    void SetEdgeAngle(int32_t mode, double value);
    void SetEdgeAngleOr(int32_t mode, double value, int32_t fallbackMode, double fallbackValue);
    int32_t GetEdgeAngle() const { return mEdgeAngle; }
    double GetEdgeAngleModifier() const { return Real(mEdgeAngleModifier); }
    void SetGrooveAngle(int32_t mode, double value);
    void SetGrooveAngleOr(int32_t mode, double value, int32_t fallbackMode, double fallbackValue);
    int32_t GetGrooveAngle() const { return mGrooveAngle; }
    double GetGrooveAngleModifier() const { return Real(mGrooveAngleModifier); }
    void SetRimlessAngle(int32_t mode, double value);
    void SetRimlessAngleOr(int32_t mode, double value, int32_t fallbackMode, double fallbackValue);
    int32_t GetRimlessAngle() const { return mRimlessAngle; }
    double GetRimlessAngleModifier() const { return Real(mRimlessAngleModifier); }

    // Flags from host codes: a value that is not set changes nothing, otherwise non-zero is on.
    void SetThick(int32_t value);
    void SetAntiReflective(int32_t value);
    void SetPolish(int32_t value);
    bool IsThick() const { return mThick.GetValue(); }
    bool IsAntiReflective() const { return mAR.GetValue(); }
    bool IsPolish() const { return mPolish.GetValue(); }

    // A safety bevel is cut when its width is set and at least 0.01 mm; the width setting
    // itself is not changed.
    void SetFrontSafetyBevel(double width);
    void SetFrontSafetyBevelOn(bool on) { mFrontSB.SetValue(on); }
    bool HasFrontSafetyBevel() const { return mFrontSB.GetValue(); }
    void SetFrontSBWidth(double width) { mFrontSBWidth.SetValue(width); }
    double GetFrontSBWidth() const { return Real(mFrontSBWidth); }
    void SetBackSafetyBevel(double width);
    void SetBackSafetyBevelOn(bool on) { mBackSB.SetValue(on); }
    bool HasBackSafetyBevel() const { return mBackSB.GetValue(); }
    void SetBackSBWidth(double width) { mBackSBWidth.SetValue(width); }
    double GetBackSBWidth() const { return Real(mBackSBWidth); }

    void SetUseDefaultPolish(bool use) { mUseDefaultPolish = use; }
    bool IsUseDefaultPolish() const { return mUseDefaultPolish; }
    void SetUseDefaultFrontSB(bool use) { mUseDefaultFrontSB = use; }
    bool IsUseDefaultFrontSB() const { return mUseDefaultFrontSB; }
    void SetUseDefaultBackSB(bool use) { mUseDefaultBackSB = use; }
    bool IsUseDefaultBackSB() const { return mUseDefaultBackSB; }

    // Width (or depth) := the value, or the fallback when the value is not set.
    void SetGroove(double width, double fallback);
    void SetGrooveDepthOr(double depth, double fallback);
    double GetGrooveWidth() const { return Real(mGrooveWidth); }
    double GetGrooveDepth() const { return Real(mGrooveDepth); }

    // The settings themselves, for controls bound to them for the edge's life.
    NDoubleParam& GetSizeParam() { return mSize; }
    int32_t& GetEdgeAngleCode() { return mEdgeAngle; }
    int32_t& GetGrooveAngleCode() { return mGrooveAngle; }
    int32_t& GetRimlessAngleCode() { return mRimlessAngle; }
    NDoubleParam& GetEdgeAngleModifierParam() { return mEdgeAngleModifier; }
    NDoubleParam& GetGrooveAngleModifierParam() { return mGrooveAngleModifier; }
    NDoubleParam& GetRimlessAngleModifierParam() { return mRimlessAngleModifier; }
    NBoolParam& GetThickParam() { return mThick; }
    NBoolParam& GetARParam() { return mAR; }
    NBoolParam& GetPolishParam() { return mPolish; }
    NBoolParam& GetFrontSBParam() { return mFrontSB; }
    NBoolParam& GetBackSBParam() { return mBackSB; }
    NDoubleParam& GetFrontSBWidthParam() { return mFrontSBWidth; }
    NDoubleParam& GetBackSBWidthParam() { return mBackSBWidth; }
    NDoubleParam& GetGrooveWidthParam() { return mGrooveWidth; }
    NDoubleParam& GetGrooveDepthParam() { return mGrooveDepth; }

    // The "Edge" (or "Shelf") element of the job document. Reading answers false when the
    // stored outline was refused (a count beyond NListOfPoint2D::kMaxPoints) or its stored size
    // could not be reached; everything readable is read all the same.
    void WriteXml(NUtils::NXmlElement& element) const;
    bool ReadXml(const NUtils::NXmlElement& element);

private:
    // A limited real reads as not set while it is not valid.
    static double Real(const NDoubleParam& param) {
        return param.IsValid() ? param.GetValue() : NUtils::kUnsetReal;
    }
    // Scaled cartesian coordinates of point i.
    double ScaledX(uint32_t i) const;
    double ScaledY(uint32_t i) const;
    // The least and greatest of one scaled coordinate (ScaledX or ScaledY) over the points;
    // 9999 and -9999 without points.
    struct Range {
        double min;
        double max;
    };
    Range ScaledRange(double (NEdge::*coordinate)(uint32_t) const) const;
    void ComputeEvenlySpaced();
    bool ApproachPerimeter(double target);
    // The lookup tables of GetRadiusAtAngle and GetPointNearAngle for the current shape and
    // scale; the first reader that finds them stale builds them again.
    const NEdgeAngleLookup& Lookup() const;
    const NEdgeAngleLookup& RebuildLookup(uint64_t shapeVersion) const;

    std::unique_ptr<NListOfPoint2D> mShape;
    bool mEvenlySpaced = false;
    NDoubleParam mSize;
    double mCutSize = 0.0;
    int32_t mSizeFormat = NUtils::kUnsetInt;
    double mSizeScale = 1.0;
    int32_t mEdgeAngle = kFixed;
    NDoubleParam mEdgeAngleModifier;
    int32_t mGrooveAngle = kFixed;
    NDoubleParam mGrooveAngleModifier;
    int32_t mRimlessAngle = kFixed;
    NDoubleParam mRimlessAngleModifier;
    NBoolParam mThick{false};
    NBoolParam mAR{false};
    NBoolParam mPolish{false};
    bool mUseDefaultPolish = true;
    NBoolParam mFrontSB{false};
    NDoubleParam mFrontSBWidth;
    bool mUseDefaultFrontSB = true;
    NBoolParam mBackSB{false};
    NDoubleParam mBackSBWidth;
    bool mUseDefaultBackSB = true;
    NDoubleParam mGrooveWidth;
    NDoubleParam mGrooveDepth;

    // The current lookup tables, read without a lock. Replaced only by a reader that finds them
    // stale, that is after the shape or scale changed, when no reader of the old ones is left
    // (readers never overlap a change); the ones replaced last are still kept, for a reader that
    // had just taken them as the stale tables they were.
    mutable std::atomic<const NEdgeAngleLookup*> mLookup{nullptr};
    // guards building and replacing the tables, and mRetiredLookup
    mutable std::mutex mLookupBuildLock;
    mutable std::unique_ptr<const NEdgeAngleLookup> mRetiredLookup;
};

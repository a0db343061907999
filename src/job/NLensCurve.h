#pragma once
// One surface of a spectacle lens as a job states it: a toric surface given by its base curve,
// cross curve and the axis of the base curve (layout axis), with an optional prism that tilts
// it. Curves are in dioptres at a refractive index (the tool index). The curve answers the
// height (sag) of the surface at any polar point of the lens.
//
// The probed kinds derive from it and answer the same virtual operations from spheres fitted to
// measured points, so a caller never needs to know which kind a surface holds.

#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NPolarPoint.h"
#include "src/utils/setup/NParam.h"

namespace NUtils {
class NXmlElement;
}

// (index - 1) x 1000 / value, the index taken in single precision: a curve in dioptres gives a
// radius in mm and a radius gives a curve. A value within 0.0001 of zero divides by +-0.001.
double CurveRadiusConversion(double value, double index);

class NLensCurve {
public:
    static constexpr double kDefaultIndex = 1.53;

    NLensCurve();
    // A sphere of one curve: base and cross curve the curve, axis, prism and prism axis 0, both
    // indices the index exactly as given (an unset index stays unset).
    NLensCurve(double curve, double index);
    NLensCurve(double baseCurve, double crossCurve, double layoutAxis, double toolIndex,
               double prism, double prismAxis, double prismIndex);
    virtual ~NLensCurve() = default;
    NLensCurve(const NLensCurve&) = delete;
    NLensCurve& operator=(const NLensCurve&) = delete;

    // Height of the surface at a polar point (angle in degrees, radius in mm). The add-sag flag
    // chooses the sign of the sag: the lens passes false for its nominal back surface.
    virtual double GetSurfaceHeight(double angle, double radius, bool addSag) const;
    // The crossing of a segment with the surface; the nominal surface has none.
    virtual bool IntersectSegment(const NPoint3D& from, const NPoint3D& to, NPoint3D& result) const;
    // The curve in dioptres along the meridian at the angle (degrees).
    virtual double GetMeridianCurve(double angle) const;
    virtual double GetBaseCurve() const;
    virtual double GetCrossCurve() const;
    virtual double GetLayoutAxis() const;
    virtual double GetPrism() const;
    virtual double GetPrismAxis() const;
    // Height of the surface at the lens centre.
    virtual double GetCenterHeight() const;
    virtual double GetRating() const;
    virtual bool IsValid() const;

    // Names, limits and the unset value for the five values; both indices 1.53.
    void Initialize();

    void SetBaseCurve(double value);
    void SetCrossCurve(double value);
    void SetLayoutAxis(double value);
    void SetPrism(double value);
    void SetPrismAxis(double value);
    // a, or b when a is unset.
    void SetBaseCurveOr(double a, double b);
    void SetPrismOr(double a, double b);
    void SetPrismAxisOr(double a, double b);
    // The first of a, b, c that is set; unset when none is.
    void SetBaseCurveFromChoices(double a, double b, double c);
    void SetCrossCurveFromChoices(double a, double b, double c);

    // The parameter objects, for controls bound to them for the curve's life.
    NDoubleParam& BaseCurveParam() { return mBaseCurve; }
    NDoubleParam& CrossCurveParam() { return mCrossCurve; }
    NDoubleParam& LayoutAxisParam() { return mLayoutAxis; }
    NDoubleParam& PrismParam() { return mPrism; }
    NDoubleParam& PrismAxisParam() { return mPrismAxis; }

    // The unset value stores 1.53.
    void SetToolIndex(double index);
    void SetPrismIndex(double index);
    double GetToolIndex() const { return mToolIndex; }
    double GetPrismIndex() const { return mPrismIndex; }

    // Radius in mm of a spherical curve at the tool index; the caller passes a non-zero curve.
    double GetRadiusForCurve(double curve) const;
    double GetSag(double curve, double radius) const;
    double GetPrismHeight(double angle, double radius) const;

    // The children of the curve's element ("BaseCurve" ... "PrismIndex").
    void WriteXml(NUtils::NXmlElement& element) const;
    void ReadXml(const NUtils::NXmlElement& element);

protected:
    static double ValueOrUnset(const NDoubleParam& param) {
        return param.IsValid() ? param.GetValue() : NUtils::kUnsetReal;
    }
    // A value takes part in the formulas only when it differs from its minimum (an unset value
    // reads as the minimum).
    static bool IsPresent(const NDoubleParam& param) { return param.GetValue() != param.GetMin(); }
    // The same test, giving the value when it takes part.
    static bool IsPresent(const NDoubleParam& param, double& value) {
        const auto [v, minimum] = param.GetValueAndMin();
        value = v;
        return v != minimum;
    }

private:
    NDoubleParam mBaseCurve;
    NDoubleParam mCrossCurve;
    NDoubleParam mLayoutAxis;
    NDoubleParam mPrism;
    NDoubleParam mPrismAxis;
    double mToolIndex = kDefaultIndex;
    double mPrismIndex = kDefaultIndex;
};

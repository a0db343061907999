#pragma once
// The point that the tool-path steps pass from one to the next: the point itself, the position
// it was derived from (base), a third position that later steps fill (final), a height, the tool's
// tilt and wrap angles, four one-byte flags and four auxiliary values. Copied member by member.
//
// Flags: the corner flag marks points inserted at corners; B, C and D belong to the spiral,
// shelf-extension and shelf entry/exit steps. Auxiliary values: A and B for the drill-path and
// carve steps, C for the shelf steps, D for the wide-groove spiral (read when converting to
// position-velocity-time points).

#include <cstdint>

#include "src/utils/geometry/NAngle.h"

class NPoint5D {
public:
    NPoint5D() = default;
    NPoint5D(double x, double y, double z, const NAngle& tilt, const NAngle& wrap);

    // Every value 0, every angle 0 degrees, every flag 0.
    void Clear();

    double GetRadius() const { return mRadius; }
    NAngle GetAngle() const { return mAngle; }
    double GetX() const;
    double GetY() const;
    void Set(double radius, const NAngle& angle);
    // Radius hypot(x, y); the origin gets angle 0.
    void SetXY(double x, double y);

    double GetBaseRadius() const { return mBaseRadius; }
    NAngle GetBaseAngle() const { return mBaseAngle; }
    double GetBaseX() const;
    double GetBaseY() const;
    void SetBase(double radius, const NAngle& angle);
    void SetBaseXY(double x, double y);

    double GetFinalRadius() const { return mFinalRadius; }
    NAngle GetFinalAngle() const { return mFinalAngle; }
    // Rounded to 6 decimal places (ties to the even multiple of 0.000001).
    double GetFinalX() const;
    double GetFinalY() const;
    void SetFinal(double radius, const NAngle& angle);
    void SetFinalXY(double x, double y);

    double GetZ() const { return mZ; }
    void SetZ(double z) { mZ = z; }
    NAngle GetTilt() const { return mTilt; }
    void SetTilt(const NAngle& tilt) { mTilt = tilt; }
    NAngle GetWrap() const { return mWrap; }
    void SetWrap(const NAngle& wrap) { mWrap = wrap; }

    bool IsCorner() const { return mCorner != 0; }
    void SetCorner(uint8_t flag = 1) { mCorner = flag; }
    uint8_t GetFlagB() const { return mFlagB; }
    void SetFlagB(uint8_t flag) { mFlagB = flag; }
    uint8_t GetFlagC() const { return mFlagC; }
    void SetFlagC(uint8_t flag) { mFlagC = flag; }
    uint8_t GetFlagD() const { return mFlagD; }
    void SetFlagD(uint8_t flag) { mFlagD = flag; }

    double GetAuxValueA() const { return mAuxA; }
    void SetAuxValueA(double value) { mAuxA = value; }
    double GetAuxValueB() const { return mAuxB; }
    void SetAuxValueB(double value) { mAuxB = value; }
    double GetAuxValueC() const { return mAuxC; }
    void SetAuxValueC(double value) { mAuxC = value; }
    double GetAuxValueD() const { return mAuxD; }
    void SetAuxValueD(double value) { mAuxD = value; }

private:
    double mRadius = 0.0;
    NAngle mAngle;
    double mBaseRadius = 0.0;
    NAngle mBaseAngle;
    double mFinalRadius = 0.0;
    NAngle mFinalAngle;
    double mZ = 0.0;
    NAngle mTilt;
    NAngle mWrap;
    uint8_t mCorner = 0;
    uint8_t mFlagB = 0;
    uint8_t mFlagC = 0;
    uint8_t mFlagD = 0;
    double mAuxA = 0.0;
    double mAuxB = 0.0;
    double mAuxC = 0.0;
    double mAuxD = 0.0;
};

#pragma once
// The collision shapes of the swivelling B-axis assembly that carries the lens: the housing with
// its swivelling body (`NCdsBaxis`), the upper lens clamp (`NCdsLensClamp`: a pivoting clamp on
// standard machines, an industrial clamp that follows its clamp height on machines with a B-axis
// type) and the lower chuck that turns with C (`NCdsLowerChuck`). Every dimension is part of the
// model; the frame is the collision frame (B turns about Y, C about Z, both through the origin).
//
// B-axis types 1 and 2 are the industrial build; every other value the standard build.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/machine/NCdsPrimitives.h"

namespace ozcollide {

class NCdsLensClamp : public NGroupOfPolygon {
public:
    // A variant of 0 or less becomes 1; the top-side clamp type is kept as 0 unless it is 1; on
    // the standard build the variant is kept as 2 when it is 2, else 1. Starts open.
    NCdsLensClamp(int32_t variant, int32_t topsideClampType, int32_t bAxisType);

    bool IsOpen() const { return mOpen; }
    int32_t GetVariant() const { return mVariant; }
    int32_t GetTopsideClampType() const { return mTopsideClampType; }
    int32_t GetBAxisType() const { return mBAxisType; }

    void Open();
    void Close();
    // The hinge turn (by the open state) from the local shape, then the B turn.
    void SetB(double b);
    double GetB() const { return mB; }
    // The stored height on machines with a B-axis type, else 0.
    double GetClampHeight() const;
    // An industrial clamp reshapes itself for the new height.
    void SetClampHeight(double height);
    // Industrial clamp only: places the vertices for the open state and the clamp height.
    void Rebuild();

private:
    bool IsIndustrial() const { return mBAxisType == 1 || mBAxisType == 2; }
    void BuildStandard();
    void BuildIndustrial();

    bool mOpen = true;
    std::vector<std::unique_ptr<NPolygon>> mShapes;
    // The industrial clamp's vertices as built, shape by shape, for Rebuild.
    std::vector<std::vector<Vec3f>> mBuilt;
    double mB = 0.0;
    double mClampHeight = 0.0;
    int32_t mBAxisType;
    int32_t mVariant;
    int32_t mTopsideClampType;
};

class NCdsLowerChuck : public NGroupOfPolygon {
public:
    // Chuck types outside 1 to 6 build the standard chuck and are kept as 0.
    NCdsLowerChuck(int32_t chuckType, int32_t bAxisType);

    int32_t GetChuckType() const { return mChuckType; }
    int32_t GetBAxisType() const { return mBAxisType; }
    // The C turn from the local shape, then the B turn.
    void SetB(double b);
    void SetC(double c);
    double GetB() const { return mB; }
    double GetC() const { return mC; }

private:
    void Build();

    std::vector<std::unique_ptr<NPolygon>> mShapes;
    double mB = 0.0;
    double mC = 0.0;
    int32_t mBAxisType;
    int32_t mChuckType;
};

class NCdsBaxis : public NGroupOfPolygon {
public:
    NCdsBaxis(int32_t lensClampVariant, int32_t topsideClampType, int32_t chuckType,
              int32_t bAxisType);

    int32_t GetBAxisType() const { return mBAxisType; }
    NCdsLensClamp& GetLensClamp() { return *mLensClamp; }
    NCdsLowerChuck& GetLowerChuck() { return *mLowerChuck; }
    const NCdsLensClamp& GetLensClamp() const { return *mLensClamp; }
    const NCdsLowerChuck& GetLowerChuck() const { return *mLowerChuck; }

    // Turns everything but the fixed housing part G1.
    void SetB(double b);
    void SetC(double c) { mLowerChuck->SetC(c); }
    double GetClampHeight() const { return mLensClamp->GetClampHeight(); }
    void SetClampHeight(double height) { mLensClamp->SetClampHeight(height); }

private:
    void BuildStandard();
    void BuildIndustrial();

    int32_t mBAxisType;
    std::vector<std::unique_ptr<NPolygon>> mShapes;
    // The fixed part G1 and the turning parts G2 to G5.
    NGroupOfPolygon mG1;
    NGroupOfPolygon mG2;
    NGroupOfPolygon mG3;
    NGroupOfPolygon mG4;
    NGroupOfPolygon mG5;
    std::unique_ptr<NCdsLensClamp> mLensClamp;
    std::unique_ptr<NCdsLowerChuck> mLowerChuck;
};

}  // namespace ozcollide

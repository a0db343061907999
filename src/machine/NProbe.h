#pragma once
// One probe tip of the probing system, the upper (kind 0) or the lower (kind 1): its calibration
// settings and the conversion of its raw analog reading into millimetres and back. The settings
// live in "machine.xml:/parts/probes/upper/" or ".../lower/" and log their changes; every
// conversion reads their current values, so a calibration takes effect at once.

#include <cstdint>

#include "src/machine/NSetupRegistrations.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NParam.h"

class BnrInterface;

class NProbe {
public:
    static constexpr int32_t kUpper = 0;
    static constexpr int32_t kLower = 1;

    NProbe(BnrInterface* link, int32_t kind, NSetupSystem& setup);

    // The tip's raw reading from the server; 0 for a kind other than upper or lower.
    int32_t GetRawValue();
    // (value - "AnalogZero") / "MmToAnalog"; 0 when the factor is too small to divide by.
    double AnalogToMm(double value) const;
    double MmToAnalog(double mm) const;
    double GetPosition();
    double GetRelativePosition(double a, double b);
    double RemoveXOffset(double x) const;
    double RemoveYOffset(double y) const;
    // "X_Offset" += a - b.
    void AdjustXOffset(double a, double b);
    void SetNeutralValue(int32_t value);
    bool IsUpper() const { return mKind == kUpper; }
    int32_t GetKind() const { return mKind; }

    NDoubleParam& GetXOffset() { return mXOffset; }
    NDoubleParam& GetYOffset() { return mYOffset; }
    NDoubleParam& GetMmToAnalog() { return mMmToAnalog; }
    NDoubleParam& GetAnalogZero() { return mAnalogZero; }
    NIntParam& GetMinValue() { return mMinValue; }
    NIntParam& GetNeutralValue() { return mNeutralValue; }
    NIntParam& GetMaxValue() { return mMaxValue; }

private:
    NDoubleParam mXOffset;
    NDoubleParam mYOffset;
    NDoubleParam mMmToAnalog;
    NDoubleParam mAnalogZero;
    NIntParam mMinValue;
    NIntParam mNeutralValue;
    NIntParam mMaxValue;
    BnrInterface* mLink;
    NLogSource mLog;
    const int32_t mKind;
    NSetupRegistrations mSettings;
};

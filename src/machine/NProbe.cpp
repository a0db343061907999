/*
 * Reads one probe tip through the PLC link and converts between analog counts and millimetres with
 * that tip's stored calibration. The constructor registers and loads the settings, and the
 * conversions and offset methods then work on those parameters directly.
 */
#include "src/machine/NProbe.h"

#include <cmath>
#include <string>

#include "src/machine/BnrInterface.h"

NProbe::NProbe(BnrInterface* link, int32_t kind, NSetupSystem& setup)
    : mLink(link),
      mLog(kind == kUpper ? "UpperProbe" : "LowerProbe"),
      mKind(kind),
      mSettings(setup) {
    // Any kind other than kUpper takes the lower tip's address and log name.
    const std::string address =
        std::string("machine.xml:/parts/probes/") + (kind == kUpper ? "upper/" : "lower/");
    mXOffset.Init(0.0, -10.0, 10.0, "X_Offset");
    mYOffset.Init(0.0, -10.0, 10.0, "Y_Offset");
    mMmToAnalog.Init(635.0, 600.0, 900.0, "MmToAnalog");
    // The range starts at 0, not at 10000: resetting the probe settings writes 0 into the lower
    // tip's zero, and that must read back as 0.
    mAnalogZero.Init(20000.0, 0.0, 30000.0, "AnalogZero");
    mMinValue.Init(0, -5000, 30000, "MinValue", true);
    mNeutralValue.Init(0, 0, 60000, "NeutralValue", true);
    mMaxValue.Init(0, 0, 60000, "MaxValue", true);
    for (NParam* param :
         std::initializer_list<NParam*>{&mXOffset, &mYOffset, &mMmToAnalog, &mAnalogZero,
                                        &mMinValue, &mNeutralValue, &mMaxValue}) {
        // mSettings is the last member and so is destroyed first: it unregisters these parameters
        // while they still exist.
        mSettings.Register(address, param);
    }
    // Loaded after the loop, because a load fills only parameters already registered.
    mSettings.Load(address);
}

int32_t NProbe::GetRawValue() {
    if (mLink == nullptr) {
        return 0;
    }
    if (mKind == kUpper) {
        return static_cast<int32_t>(mLink->GetIntValue(BnrInt::RawUpperProbeValue));
    }
    if (mKind == kLower) {
        return static_cast<int32_t>(mLink->GetIntValue(BnrInt::RawLowerProbeValue));
    }
    return 0;
}

double NProbe::AnalogToMm(double value) const {
    const double factor = mMmToAnalog.GetValue();
    if (std::fabs(factor) <= 0.00001) {
        return 0.0;
    }
    // With the defaults a reading of 20635 gives (20635 - 20000) / 635 = 1 mm.
    return (value - mAnalogZero.GetValue()) / factor;
}

double NProbe::MmToAnalog(double mm) const {
    return mm * mMmToAnalog.GetValue() + mAnalogZero.GetValue();
}

double NProbe::GetPosition() {
    // A raw 0 still goes through the zero point: with the defaults it gives about -31.5 mm, not 0.
    return AnalogToMm(GetRawValue());
}

double NProbe::GetRelativePosition(double a, double b) {
    return GetPosition() - (a - b);
}

double NProbe::RemoveXOffset(double x) const {
    return x - mXOffset.GetValue();
}

double NProbe::RemoveYOffset(double y) const {
    return y - mYOffset.GetValue();
}

void NProbe::AdjustXOffset(double a, double b) {
    // With an offset of 0.2, a = 5.3 and b = 5.0, the new offset is 0.5.
    mXOffset.SetValue(mXOffset.GetValue() + a - b);
}

void NProbe::SetNeutralValue(int32_t value) {
    mNeutralValue.SetValue(value);
}

#pragma once
// One lens material of the material catalogue: a numbered, named record of the values that
// belong to the material itself (clamp forces, default polishing and safety bevels, host codes
// and feed percentages for a regular, an AR-coated and a thick lens). Stored as the group
// "Material" + number (three digits at least) of "materials.xml". The values are read and set
// through the parameters themselves.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/core/NLog.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupAddress.h"

class NSetupSystem;

class NMaterial {
public:
    // The number of value parameters, "RoughChuck" to "CanDelete".
    static constexpr size_t kValueCount = 36;
    // The values in table order: reals for the real keys, integers (as reals) for the integer
    // keys, and 0 or 1 for "CanDelete".
    using NValues = std::array<double, kValueCount>;

    // The values a loaded material starts with before its file is read: every value 0 and
    // "CanDelete" true.
    static NValues LoaderValues();

    NMaterial(int32_t number, const std::string& name, const NValues& values, NSetupSystem* setup);
    // Takes each value from the same-named parameter of the source (an invalid source value
    // arrives as that parameter's minimum).
    NMaterial(int32_t number, const std::string& name, const NMaterial& source,
              NSetupSystem* setup);
    // Deletes the parameters; unregisters nothing (the catalogue does that first).
    virtual ~NMaterial();
    NMaterial(const NMaterial&) = delete;
    NMaterial& operator=(const NMaterial&) = delete;

    void SetParams(int32_t number, const std::string& name, const NValues& values);
    void Register();
    void Unregister();
    // Sets values from the defaults group whose "Name" equals this material's name: every value
    // for an empty key, else only the value of that key.
    void ApplyDefaults(const NUtils::NXmlElement& defaultsType, const std::string& key);

    // The first child of the defaults type whose "Name" element text equals the name; null
    // when none does (a "Name" without text never matches).
    static NUtils::NXmlElement FindDefaultsGroup(const NUtils::NXmlElement& defaultsType,
                                                 const std::string& name);

    const NSetupAddress* GetAddress() const { return mAddress.get(); }
    // The value parameters in table order.
    const std::vector<NParam*>& GetValueParams() const { return mValues; }
    NParam* FindValue(const std::string& key) const;

    NIntParam mID;
    NStringParam mMaterialID;
    NStringParam mName;

    NDoubleParam mRoughChuck, mFinishChuck, mARRoughChuck, mARFinishChuck, mThickRoughChuck,
        mThickFinishChuck;
    NIntParam mPolish, mBackSB, mFrontSB, mThickPolish, mThickBackSB, mThickFrontSB, mARPolish,
        mARBackSB, mARFrontSB, mPolishMethod, mPolish1Method, mPolish2Method, mARPolishMethod,
        mThickPolishMethod;
    NDoubleParam mLmatid, mARLmatid, mThickLmatid, mThickTrigger, mRoughFeedPercent,
        mRoughSpeedPercent, mCarveSpeedPercent, mARRoughFeedPercent, mARRoughSpeedPercent,
        mARCarveSpeedPercent, mThickRoughFeedPercent, mThickRoughSpeedPercent,
        mThickCarveSpeedPercent;
    NIntParam mLmattype, mCpid;
    NBoolParam mCanDelete;

private:
    void BuildValueList();

    NLogSource mLog{"MaterialName"};
    std::unique_ptr<NSetupAddress> mAddress;
    NSetupSystem* mSetup;
    std::vector<NParam*> mValues;
    bool mRegistered = false;
};

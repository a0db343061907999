#pragma once
// The editable machining settings of one lens material for one tool type, tool profile and kind
// of work ("Roughing", "Finishing", ...). Every key is a limited parameter registered with the
// setup system under an address built from that combination, so "materials.xml" (the usage
// counters: "counters.xml") stores it. The material catalogue creates, finds, deletes and fills
// the records; the material screen edits the keys; the cycle-parameter builder copies them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/core/NLog.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupAddress.h"

class NMaterial;
class NSetupSystem;

// Settings type codes.
namespace NSettingsType {
inline constexpr int32_t Statistics = 1;
inline constexpr int32_t Drilling = 2;
inline constexpr int32_t DrillingMilling = 3;
inline constexpr int32_t Grooving = 4;
inline constexpr int32_t Roughing = 5;
inline constexpr int32_t Finishing = 6;
inline constexpr int32_t Shelving = 7;
inline constexpr int32_t DryPolish = 8;
inline constexpr int32_t WetPolish = 9;
inline constexpr int32_t SafetyBevel = 10;
}  // namespace NSettingsType

class NMaterialSettings {
public:
    virtual ~NMaterialSettings();
    NMaterialSettings(const NMaterialSettings&) = delete;
    NMaterialSettings& operator=(const NMaterialSettings&) = delete;

    // Removes from the setup system exactly the keys the kind registered.
    virtual void Unregister();

    // The name of a settings type code ("" for a code that names none) and back (0 for a text
    // that names none, compared exactly).
    static std::string TypeName(int32_t code);
    static int32_t TypeFromName(const std::string& name);

    int32_t GetMaterialNumber() const { return mMaterialNumber; }
    // The address the keys are registered at; null before registration.
    const NSetupAddress* GetAddress() const { return mAddress.get(); }
    // The key with that name, when it exists for this record's settings type.
    NParam* FindKey(const std::string& name) const;
    // The keys registered for storage, in order of registration.
    std::vector<NParam*> GetStoredKeys() const;

    // Identity: never stored.
    NStringParam mMaterialID;
    NStringParam mToolType;
    NStringParam mToolProfile;
    NStringParam mSettingsType;

protected:
    NMaterialSettings(int32_t materialNumber, const std::string& toolType,
                      const std::string& toolProfile, int32_t settingsType, NSetupSystem* setup);

    // One key of a kind: whether it exists (is named) for this record and whether it is stored.
    struct Key {
        NParam* param;
        bool exists;
        bool stored;
    };

    // Sets the address to `root` + "MaterialNNN/type/profile/" + `last`, then registers the stored
    // keys there.
    void RegisterKeys(const std::string& root, const std::string& last);
    // The common defaults pass of every kind (see NListOfMaterials::BuildFromDefaults).
    static void ApplyDefaultsCommon(NMaterialSettings* record, const NMaterial* material,
                                    const std::string& settingsTypeName, bool checkType,
                                    const NUtils::NXmlElement& defaultsType,
                                    const std::string& key);

    // Initialises one key: named and limited when it exists for this record.
    static void InitDouble(NDoubleParam& p, bool exists, double value, double min, double max,
                           const char* name);
    static void InitInt(NIntParam& p, bool exists, int32_t value, int32_t min, int32_t max,
                        const char* name);
    // Initialises the spiral keys edging and polishing records share, from the start distance to
    // the phase-two feed, with the values of `source` when there is one.
    template <class Record>
    static void InitSpiralKeys(Record& record, const Record* source);

    std::unique_ptr<NSetupAddress> mAddress;
    int32_t mMaterialNumber;
    NSetupSystem* mSetup;
    std::vector<Key> mKeys;
    bool mRegistered = false;
};

// Roughing, finishing, shelving and grooving settings (types 4 to 7).
class NEdgingMaterialSettings : public NMaterialSettings {
public:
    // A source record (of the same kind) gives every key its value, the spiral type and
    // direction included, so a copied material machines exactly as its model.
    NEdgingMaterialSettings(int32_t materialNumber, const std::string& toolType,
                            const std::string& toolProfile, int32_t settingsType,
                            const NEdgingMaterialSettings* source, NSetupSystem* setup);
    ~NEdgingMaterialSettings() override;
    static void ApplyDefaults(NEdgingMaterialSettings* record, const NMaterial* material,
                              const std::string& settingsTypeName,
                              const NUtils::NXmlElement& defaultsType, const std::string& key);

    NDoubleParam mFeed, mFeedRate, mMotorRPM;
    NIntParam mNeedMister, mNeedAirOnly, mCoolingMethod, mSpiralType;
    NDoubleParam mStartDistance, mStartAngle, mStartSpeed, mEntryAngle, mEndDistance, mEndAngle,
        mEndSpeed, mFinalShapeBuffer, mPhaseOneSpeed, mPhaseOneFeed, mPhaseTwoSpeed, mPhaseTwoFeed,
        mRoughDifferential;
    NBoolParam mSpiralClockwise{true};
    NDoubleParam mWideningFeed, mFinalShapeZBuffer, mForwardFeed, mBackwardFeed, mForwardSpeed,
        mBackwardSpeed, mZFeed, mShelfEndExt, mEndZDistance;
    NIntParam mCarvingFragments;
};

// Dry polish, wet polish and safety-bevel settings (types 8 to 10).
class NPolishingMaterialSettings : public NMaterialSettings {
public:
    NPolishingMaterialSettings(int32_t materialNumber, const std::string& toolType,
                               const std::string& toolProfile, int32_t settingsType,
                               const NPolishingMaterialSettings* source, NSetupSystem* setup);
    ~NPolishingMaterialSettings() override;
    static void ApplyDefaults(NPolishingMaterialSettings* record, const NMaterial* material,
                              const std::string& settingsTypeName,
                              const NUtils::NXmlElement& defaultsType, const std::string& key);

    NIntParam mPolishUse;
    NDoubleParam mTakeOff, mFeed, mFeedRate, mMotorRPM;
    NIntParam mNeedMister, mNeedAirOnly, mCoolingMethod, mSpiralType;
    NDoubleParam mStartDistance, mStartAngle, mStartSpeed, mEntryAngle, mEndDistance, mEndAngle,
        mEndSpeed, mFinalShapeBuffer, mPhaseOneSpeed, mPhaseOneFeed, mPhaseTwoSpeed, mPhaseTwoFeed;
    NBoolParam mSpiralClockwise{true};
    NDoubleParam mRoughDifferential;
};

// Drilling settings (type 2), stored under "Drilling" whatever the settings type.
class NDrillMaterialSettings : public NMaterialSettings {
public:
    NDrillMaterialSettings(int32_t materialNumber, const std::string& toolType,
                           const std::string& toolProfile, int32_t settingsType,
                           const NDrillMaterialSettings* source, NSetupSystem* setup);
    ~NDrillMaterialSettings() override;
    static void ApplyDefaults(NDrillMaterialSettings* record, const NMaterial* material,
                              const std::string& settingsTypeName,
                              const NUtils::NXmlElement& defaultsType, const std::string& key);

    NDoubleParam mBiteDepth, mPlungeFeed, mMotorRPM;
};

// Drilling-and-milling settings (type 3), stored under "DrillingMilling".
class NDrillMillMaterialSettings : public NMaterialSettings {
public:
    NDrillMillMaterialSettings(int32_t materialNumber, const std::string& toolType,
                               const std::string& toolProfile, int32_t settingsType,
                               const NDrillMillMaterialSettings* source, NSetupSystem* setup);
    ~NDrillMillMaterialSettings() override;
    static void ApplyDefaults(NDrillMillMaterialSettings* record, const NMaterial* material,
                              const std::string& settingsTypeName,
                              const NUtils::NXmlElement& defaultsType, const std::string& key);

    NDoubleParam mPlungeFeed, mMotorRPM;
    NIntParam mNeedAirOnly, mNeedMister, mCoolingMethod;
    NDoubleParam mStartDistance, mEntrySpeed, mEntryRPM, mEntryDistance, mDrillSpeed, mDrillRPM;
    NIntParam mPullback;
    NDoubleParam mPullbackDistance, mPullbackSpeed, mExitSpeed, mExitRPM, mExitDistance,
        mPunchThruDistance;
    NIntParam mMillingType, mWidePullback;
    NDoubleParam mWidePullbackDistance, mWidePullbackSpeed, mWideFeed, mSlotEntrySpeed, mWideSpeed,
        mSmoothingOffset, mSmoothingSpeed;
};

// The usage counters of one material with one tool type and profile, stored in "counters.xml".
class NMaterialStatistics : public NMaterialSettings {
public:
    // A source's counters are taken over only when `keepCounters` is set: a material renumbered
    // by a removal keeps its history, a new material made from a model starts at 0.
    NMaterialStatistics(int32_t materialNumber, const std::string& toolType,
                        const std::string& toolProfile, int32_t settingsType,
                        const NMaterialStatistics* source, NSetupSystem* setup,
                        bool keepCounters = false);
    ~NMaterialStatistics() override;

    NDoubleParam mCount, mTotalCount;
};

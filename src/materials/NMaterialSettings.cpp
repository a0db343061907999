/*
 * Builds the settings records of a material and ties their parameters to an address in the setup
 * system. The base constructor sets the identity strings; the derived one then initialises its
 * parameters, from a source record if there is one, fills mKeys and calls RegisterKeys last, since
 * that call reads both the identity and the table. Lookup, listing, registration, removal and the
 * defaults pass all walk mKeys, not the members. Its pointers lead into the record itself, so they
 * are good only while the record lives. The static ApplyDefaults methods run on a finished record
 * and overwrite values from an XML element.
 */
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NRequiredSetup.h"

#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialText.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

// The index is the settings type code, so the order must stay in step with NSettingsType:
// "Grooving" sits at index 4 and NSettingsType::Grooving is 4. The first slot takes index 0, which
// makes the real codes start at 1. These names also become the last part of storage addresses and
// are looked up in the defaults, so renaming one changes where its keys are registered.
const char* const kTypeNames[] = {"",          "Statistics", "Drilling",   "DrillingMilling",
                                  "Grooving",  "Roughing",   "Finishing",  "Shelving",
                                  "DryPolish", "WetPolish",  "SafetyBevel"};

// Folds any non-zero number into 1, so a flag copied from a source record fits the 0 to 1 range of
// its key: 3 becomes 1, 0 stays 0.
int32_t AsFlag(int32_t value) {
    return value != 0 ? 1 : 0;
}

}  // namespace

// ---- base ----

NMaterialSettings::NMaterialSettings(int32_t materialNumber, const std::string& toolType,
                                     const std::string& toolProfile, int32_t settingsType,
                                     NSetupSystem* setup)
    : mMaterialNumber(materialNumber), mSetup(RequiredSetup(setup, "NMaterialSettings")) {
    // These four must have their values before a derived constructor body runs, because
    // RegisterKeys builds the address from them and the defaults pass uses three of them as
    // element names.
    mMaterialID.Init(NMaterialText::MaterialId(materialNumber), "MaterialID");
    mToolType.Init(toolType, "ToolType");
    mToolProfile.Init(toolProfile, "ToolProfile");
    mSettingsType.Init(TypeName(settingsType), "SettingsType");
}

NMaterialSettings::~NMaterialSettings() = default;

std::string NMaterialSettings::TypeName(int32_t code) {
    // Guards the array access below. 10 is the last index of kTypeNames, so a new type needs this
    // bound, the loop bound in TypeFromName and the table changed together.
    if (code < 1 || code > 10) {
        return "";
    }
    return kTypeNames[code];
}

int32_t NMaterialSettings::TypeFromName(const std::string& name) {
    if (name.empty()) {
        return 0;
    }
    // The position of the match is the code itself: "Roughing" matches at index 5 and gives 5. A
    // text that differs only in case does not match.
    for (int32_t code = 0; code <= 10; ++code) {
        if (name == kTypeNames[code]) {
            return code;
        }
    }
    return 0;
}

// Linear search that returns the first match. The pointer refers to a member of this record, so
// the caller must not delete it or keep it longer than the record.
NParam* NMaterialSettings::FindKey(const std::string& name) const {
    for (const Key& k : mKeys) {
        // The exists test comes first because a key that does not exist for this type was skipped
        // by InitDouble or InitInt and never got its name there.
        if (k.exists && k.param->GetName() == name) {
            return k.param;
        }
    }
    return nullptr;
}

// A subset of what FindKey can reach: a key may exist, and so be editable, without being stored.
// ZFeed on a roughing record is one such key.
std::vector<NParam*> NMaterialSettings::GetStoredKeys() const {
    std::vector<NParam*> keys;
    for (const Key& k : mKeys) {
        if (k.stored) {
            keys.push_back(k.param);
        }
    }
    return keys;
}

// Called once, at the end of each derived constructor, when mKeys is complete; a key added to the
// table afterwards would not be registered. For a roughing record of tool type "Mill" the address
// is "materials.xml:/", the material ID, "/Mill/", the profile, "/Roughing".
void NMaterialSettings::RegisterKeys(const std::string& root, const std::string& last) {
    mAddress =
        std::make_unique<NSetupAddress>(root + mMaterialID.GetValue() + "/" + mToolType.GetValue() +
                                        "/" + mToolProfile.GetValue() + "/" + last);
    for (const Key& k : mKeys) {
        if (k.stored) {
            mSetup->RegisterParam(*mAddress, k.param);
        }
    }
    // Set even when no key was stored, as for an edging record built with a type outside 4 to 7;
    // Unregister then simply finds nothing to remove.
    mRegistered = true;
}

// Walks the same table with the same stored test as RegisterKeys, so the stored flags must not
// change between the two calls. The defaulted destructors make no call to this method, so removing
// the keys is a separate step for whoever owns the record.
void NMaterialSettings::Unregister() {
    if (!mRegistered || !mAddress) {
        return;
    }
    for (const Key& k : mKeys) {
        if (k.stored) {
            mSetup->UnregisterParam(*mAddress, k.param);
        }
    }
    // Makes a second call do nothing. mAddress is kept, so GetAddress still answers after the keys
    // are gone.
    mRegistered = false;
}

// When exists is false the parameter is left untouched, without the name and limits given here.
// The exists flag passed in must therefore agree with the one for the same parameter in mKeys.
void NMaterialSettings::InitDouble(NDoubleParam& p, bool exists, double value, double min,
                                   double max, const char* name) {
    if (exists) {
        p.Init(value, min, max, name);
    }
}

void NMaterialSettings::InitInt(NIntParam& p, bool exists, int32_t value, int32_t min, int32_t max,
                                const char* name) {
    if (exists) {
        p.Init(value, min, max, name, true);
    }
}

// Overwrites the values of one record with those found in the defaults. An empty key means every
// existing key, otherwise only the key of that name is set. Whatever the defaults do not mention
// keeps its current value, so a partial defaults element is fine. A null record or material makes
// it a no-op.
void NMaterialSettings::ApplyDefaultsCommon(NMaterialSettings* record, const NMaterial* material,
                                            const std::string& settingsTypeName, bool checkType,
                                            const NUtils::NXmlElement& defaultsType,
                                            const std::string& key) {
    if (record == nullptr || material == nullptr) {
        return;
    }
    // Lets a caller hand over records of several types and have only the matching ones filled.
    if (checkType && record->mSettingsType.GetValue() != settingsTypeName) {
        return;
    }
    // The search goes from the material's name to tool type, tool profile and settings type. Only
    // the end of the chain is tested, so a level missing anywhere along it is expected to surface
    // as a null element here.
    const NUtils::NXmlElement group =
        NMaterial::FindDefaultsGroup(defaultsType, material->mName.GetValue());
    const NUtils::NXmlElement values = group.FindChild(record->mToolType.GetValue())
                                           .FindChild(record->mToolProfile.GetValue())
                                           .FindChild(record->mSettingsType.GetValue());
    if (values.IsNull()) {
        return;
    }
    // Tests exists and not stored, so keys that are never written to storage still take a default.
    // RoughDifferential on a roughing record is filled this way although only finishing records
    // store it.
    for (const Key& k : record->mKeys) {
        if (!k.exists) {
            continue;
        }
        NParam* p = k.param;
        const std::string name = p->GetName();
        if (!key.empty() && key != name) {
            continue;
        }
        const std::optional<std::string> text = values.FindChild(name).GetText();
        if (!text) {
            continue;
        }
        // The parameter's real class decides how the text is parsed. A new numeric parameter class
        // would need its own branch, or its defaults would be silently passed over.
        if (auto* d = dynamic_cast<NDoubleParam*>(p)) {
            d->SetValue(NMaterialText::ParseDouble(*text));
        } else if (auto* i = dynamic_cast<NIntParam*>(p)) {
            i->SetValue(NMaterialText::ParseInt(*text));
        }
        // The flag keys are never taken from the defaults.
    }
}

// Works for any record class that has NDoubleParam members with these names, so edging and
// polishing share one set of limits without a common base for the members. The body is in this
// source file, so it can be instantiated implicitly only from here.
template <class Record>
void NMaterialSettings::InitSpiralKeys(Record& r, const Record* s) {
    // Takes a pointer to member and reads that member from the source, or gives 0.0 without a
    // source. The constructors below use the same pattern, which keeps the null test in one place.
    auto d = [s](const NDoubleParam Record::*m) { return s != nullptr ? (s->*m).GetValue() : 0.0; };
    InitDouble(r.mStartDistance, true, d(&Record::mStartDistance), 0, 10, "StartDistance");
    InitDouble(r.mStartAngle, true, d(&Record::mStartAngle), 0, 720, "StartAngle");
    InitDouble(r.mStartSpeed, true, d(&Record::mStartSpeed), 0, 15, "StartSpeed");
    InitDouble(r.mEntryAngle, true, d(&Record::mEntryAngle), 0, 360, "EntryAngle");
    InitDouble(r.mEndDistance, true, d(&Record::mEndDistance), 0, 10, "EndDistance");
    InitDouble(r.mEndAngle, true, d(&Record::mEndAngle), 0, 720, "EndAngle");
    InitDouble(r.mEndSpeed, true, d(&Record::mEndSpeed), 0, 15, "EndSpeed");
    InitDouble(r.mFinalShapeBuffer, true, d(&Record::mFinalShapeBuffer), 0, 20, "FinalShapeBuffer");
    InitDouble(r.mPhaseOneSpeed, true, d(&Record::mPhaseOneSpeed), 0, 15, "PhaseOneSpeed");
    // Feeds have a lower limit of 0.001 where speeds have 0, so a zero feed lies outside the range
    // while a zero speed is allowed.
    InitDouble(r.mPhaseOneFeed, true, d(&Record::mPhaseOneFeed), 0.001, 20, "PhaseOneFeed");
    InitDouble(r.mPhaseTwoSpeed, true, d(&Record::mPhaseTwoSpeed), 0, 15, "PhaseTwoSpeed");
    InitDouble(r.mPhaseTwoFeed, true, d(&Record::mPhaseTwoFeed), 0.001, 20, "PhaseTwoFeed");
}

// ---- edging ----

NEdgingMaterialSettings::NEdgingMaterialSettings(
    int32_t materialNumber, const std::string& toolType, const std::string& toolProfile,
    int32_t settingsType, const NEdgingMaterialSettings* s, NSetupSystem* setup)
    : NMaterialSettings(materialNumber, toolType, toolProfile, settingsType, setup) {
    // The tool type is compared exactly. It selects the feed limits and, together with the
    // roughing type, whether the CarvingFragments key exists.
    const bool mill = toolType == "Mill";
    const int32_t t = settingsType;
    // Fills the exists position for keys that each edging record has whatever its type, so those
    // rows line up with the ones that depend on a condition.
    const bool all = true;
    auto d = [s](const NDoubleParam NEdgingMaterialSettings::*m) {
        return s != nullptr ? (s->*m).GetValue() : 0.0;
    };
    auto i = [s](const NIntParam NEdgingMaterialSettings::*m) {
        return s != nullptr ? (s->*m).GetValue() : 0;
    };
    using E = NEdgingMaterialSettings;
    // A new milling record starts at a feed of 10 within 0.1 to 27. Other tool types use 0.001 to
    // 20 and start from 0.0. A source's value replaces the starting value in both cases, but the
    // limits follow this record's tool type, not the source's.
    if (mill) {
        InitDouble(mFeed, all, s != nullptr ? d(&E::mFeed) : 10.0, 0.1, 27, "Feed");
    } else {
        InitDouble(mFeed, all, d(&E::mFeed), 0.001, 20, "Feed");
    }
    InitDouble(mFeedRate, all, d(&E::mFeedRate), 0.1, 15, "FeedRate");
    InitDouble(mMotorRPM, all, d(&E::mMotorRPM), 5, 30, "MotorRPM");
    InitInt(mNeedMister, all, AsFlag(i(&E::mNeedMister)), 0, 1, "NeedMister");
    InitInt(mNeedAirOnly, all, AsFlag(i(&E::mNeedAirOnly)), 0, 1, "NeedAirOnly");
    InitInt(mCoolingMethod, all, i(&E::mCoolingMethod), 0, 2, "CoolingMethod");
    InitInt(mSpiralType, all, i(&E::mSpiralType), 0, 4, "SpiralType");
    InitSpiralKeys(*this, s);
    InitDouble(mRoughDifferential, all, d(&E::mRoughDifferential), 0, 35, "RoughDifferential");
    // Initialised directly, as the helpers take only numbers. Without a source the direction is
    // clockwise.
    mSpiralClockwise.Init(s != nullptr ? s->mSpiralClockwise.GetValue() : true, "SpiralClockwise");
    const bool grooving = t == NSettingsType::Grooving;
    const bool shelving = t == NSettingsType::Shelving;
    // From here on the exists argument varies: a finishing record, for instance, gets no
    // WideningFeed, and FindKey returns null for it.
    InitDouble(mWideningFeed, grooving, d(&E::mWideningFeed), 0.01, 1, "WideningFeed");
    InitDouble(mFinalShapeZBuffer, shelving, d(&E::mFinalShapeZBuffer), 0, 35, "FinalShapeZBuffer");
    InitDouble(mForwardFeed, shelving, d(&E::mForwardFeed), 0.001, 20, "ForwardFeed");
    // Unlike the forward feed, this one accepts negative values, down to -20.
    InitDouble(mBackwardFeed, shelving, d(&E::mBackwardFeed), -20, 20, "BackwardFeed");
    InitDouble(mForwardSpeed, shelving, d(&E::mForwardSpeed), 0.1, 15, "ForwardSpeed");
    InitDouble(mBackwardSpeed, shelving, d(&E::mBackwardSpeed), 0.1, 15, "BackwardSpeed");
    // Exists for each edging type but is stored only for shelving, as its row in the table below
    // shows.
    InitDouble(mZFeed, all, d(&E::mZFeed), -5, 5, "ZFeed");
    InitDouble(mShelfEndExt, shelving, d(&E::mShelfEndExt), 0.1, 15, "ShelfEndExt");
    InitDouble(mEndZDistance, shelving, d(&E::mEndZDistance), 0, 5, "EndZDistance");
    // Both conditions are needed: a "Mill" finishing record has no CarvingFragments key, nor has a
    // roughing record of another tool type.
    const bool carving = mill && t == NSettingsType::Roughing;
    InitInt(mCarvingFragments, carving, i(&E::mCarvingFragments), 1, 10, "CarvingFragments");

    // Relies on the codes 4 to 7 being consecutive. With a code outside that range the common keys
    // still exist in memory, but none of them is stored.
    const bool edging = t >= NSettingsType::Grooving && t <= NSettingsType::Shelving;
    // Columns are parameter, exists, stored; row order is registration order. Each exists value
    // must repeat the one used at initialisation above. Nineteen keys, Feed to PhaseTwoFeed, are
    // stored for every edging type. Grooving adds the direction and WideningFeed, making 21;
    // finishing adds RoughDifferential and the direction, also 21; shelving leaves out the
    // direction and adds eight of its own, making 27.
    mKeys = {{&mFeed, all, edging},
             {&mFeedRate, all, edging},
             {&mMotorRPM, all, edging},
             {&mNeedMister, all, edging},
             {&mNeedAirOnly, all, edging},
             {&mCoolingMethod, all, edging},
             {&mSpiralType, all, edging},
             {&mStartDistance, all, edging},
             {&mStartAngle, all, edging},
             {&mStartSpeed, all, edging},
             {&mEntryAngle, all, edging},
             {&mEndDistance, all, edging},
             {&mEndAngle, all, edging},
             {&mEndSpeed, all, edging},
             {&mFinalShapeBuffer, all, edging},
             {&mPhaseOneSpeed, all, edging},
             {&mPhaseOneFeed, all, edging},
             {&mPhaseTwoSpeed, all, edging},
             {&mPhaseTwoFeed, all, edging},
             {&mRoughDifferential, all, t == NSettingsType::Finishing},
             {&mSpiralClockwise, all, edging && !shelving},
             {&mWideningFeed, grooving, grooving},
             {&mFinalShapeZBuffer, shelving, shelving},
             {&mForwardFeed, shelving, shelving},
             {&mBackwardFeed, shelving, shelving},
             {&mForwardSpeed, shelving, shelving},
             {&mBackwardSpeed, shelving, shelving},
             {&mZFeed, all, shelving},
             {&mShelfEndExt, shelving, shelving},
             {&mEndZDistance, shelving, shelving},
             {&mCarvingFragments, carving, carving}};
    RegisterKeys("materials.xml:/", mSettingsType.GetValue());
}

NEdgingMaterialSettings::~NEdgingMaterialSettings() = default;

void NEdgingMaterialSettings::ApplyDefaults(NEdgingMaterialSettings* record,
                                            const NMaterial* material,
                                            const std::string& settingsTypeName,
                                            const NUtils::NXmlElement& defaultsType,
                                            const std::string& key) {
    ApplyDefaultsCommon(record, material, settingsTypeName, true, defaultsType, key);
}

// ---- polishing ----

NPolishingMaterialSettings::NPolishingMaterialSettings(
    int32_t materialNumber, const std::string& toolType, const std::string& toolProfile,
    int32_t settingsType, const NPolishingMaterialSettings* s, NSetupSystem* setup)
    : NMaterialSettings(materialNumber, toolType, toolProfile, settingsType, setup) {
    using P = NPolishingMaterialSettings;
    auto d = [s](const NDoubleParam P::*m) { return s != nullptr ? (s->*m).GetValue() : 0.0; };
    auto i = [s](const NIntParam P::*m) { return s != nullptr ? (s->*m).GetValue() : 0; };
    const int32_t t = settingsType;
    // Raises the upper limit of MotorRPM from 20 to 30. One tool type gets this for any settings
    // type, the other only when the settings type is SafetyBevel.
    const bool fastMotor =
        toolType == "SafetyBevel" || (toolType == "Corvan" && t == NSettingsType::SafetyBevel);
    InitInt(mPolishUse, true, i(&P::mPolishUse), 0, 1, "PolishUse");
    InitDouble(mTakeOff, true, d(&P::mTakeOff), 0.01, 10, "TakeOff");
    InitDouble(mFeed, true, d(&P::mFeed), 0.001, 20, "Feed");
    // A new record starts on the lower limit here, 0.1, and likewise at 5 for MotorRPM below,
    // rather than at the 0.0 that the lambda gives without a source.
    InitDouble(mFeedRate, true, s != nullptr ? d(&P::mFeedRate) : 0.1, 0.1, 50, "FeedRate");
    InitDouble(mMotorRPM, true, s != nullptr ? d(&P::mMotorRPM) : 5.0, 5, fastMotor ? 30 : 20,
               "MotorRPM");
    InitInt(mNeedMister, true, AsFlag(i(&P::mNeedMister)), 0, 1, "NeedMister");
    InitInt(mNeedAirOnly, true, AsFlag(i(&P::mNeedAirOnly)), 0, 1, "NeedAirOnly");
    InitInt(mCoolingMethod, true, i(&P::mCoolingMethod), 0, 2, "CoolingMethod");
    // Spiral type 4 is within range only for SafetyBevel; the dry and wet polish types stop at 3.
    InitInt(mSpiralType, true, i(&P::mSpiralType), 0, t == NSettingsType::SafetyBevel ? 4 : 3,
            "SpiralType");
    InitSpiralKeys(*this, s);
    mSpiralClockwise.Init(s != nullptr ? s->mSpiralClockwise.GetValue() : true, "SpiralClockwise");
    InitDouble(mRoughDifferential, true, d(&P::mRoughDifferential), 0, 35, "RoughDifferential");

    // Relies on the codes 8 to 10 being consecutive.
    const bool polishing = t >= NSettingsType::DryPolish && t <= NSettingsType::SafetyBevel;
    // All keys exist for every type here and only the stored column varies. Nineteen are common to
    // the three types; wet polish adds TakeOff for 20, dry polish adds TakeOff and PolishUse for
    // 21. The last two rows are never stored, yet FindKey finds them and a copy made from this
    // record receives their values.
    mKeys = {{&mPolishUse, true, t == NSettingsType::DryPolish},
             {&mTakeOff, true, t == NSettingsType::DryPolish || t == NSettingsType::WetPolish},
             {&mFeed, true, polishing},
             {&mFeedRate, true, polishing},
             {&mMotorRPM, true, polishing},
             {&mNeedMister, true, polishing},
             {&mNeedAirOnly, true, polishing},
             {&mCoolingMethod, true, polishing},
             {&mSpiralType, true, polishing},
             {&mStartDistance, true, polishing},
             {&mStartAngle, true, polishing},
             {&mStartSpeed, true, polishing},
             {&mEntryAngle, true, polishing},
             {&mEndDistance, true, polishing},
             {&mEndAngle, true, polishing},
             {&mEndSpeed, true, polishing},
             {&mFinalShapeBuffer, true, polishing},
             {&mPhaseOneSpeed, true, polishing},
             {&mPhaseOneFeed, true, polishing},
             {&mPhaseTwoSpeed, true, polishing},
             {&mPhaseTwoFeed, true, polishing},
             {&mSpiralClockwise, true, false},
             {&mRoughDifferential, true, false}};
    RegisterKeys("materials.xml:/", mSettingsType.GetValue());
}

NPolishingMaterialSettings::~NPolishingMaterialSettings() = default;

void NPolishingMaterialSettings::ApplyDefaults(NPolishingMaterialSettings* record,
                                               const NMaterial* material,
                                               const std::string& settingsTypeName,
                                               const NUtils::NXmlElement& defaultsType,
                                               const std::string& key) {
    ApplyDefaultsCommon(record, material, settingsTypeName, true, defaultsType, key);
}

// ---- drilling ----

NDrillMaterialSettings::NDrillMaterialSettings(int32_t materialNumber, const std::string& toolType,
                                               const std::string& toolProfile, int32_t settingsType,
                                               const NDrillMaterialSettings* s, NSetupSystem* setup)
    : NMaterialSettings(materialNumber, toolType, toolProfile, settingsType, setup) {
    InitDouble(mBiteDepth, true, s != nullptr ? s->mBiteDepth.GetValue() : 0.0, 0.1, 10,
               "BiteDepth");
    InitDouble(mPlungeFeed, true, s != nullptr ? s->mPlungeFeed.GetValue() : 0.0, 0.1, 15,
               "PlungeFeed");
    InitDouble(mMotorRPM, true, s != nullptr ? s->mMotorRPM.GetValue() : 0.0, 5, 35, "MotorRPM");
    // No row depends on the settings type, so the three keys are stored even if the code passed in
    // is not 2.
    mKeys = {{&mBiteDepth, true, true}, {&mPlungeFeed, true, true}, {&mMotorRPM, true, true}};
    // The last address part is fixed here, while mSettingsType still holds the name of the code
    // passed in. The defaults pass looks under that name, not under this one.
    RegisterKeys("materials.xml:/", "Drilling");
}

NDrillMaterialSettings::~NDrillMaterialSettings() = default;

void NDrillMaterialSettings::ApplyDefaults(NDrillMaterialSettings* record,
                                           const NMaterial* material,
                                           const std::string& settingsTypeName,
                                           const NUtils::NXmlElement& defaultsType,
                                           const std::string& key) {
    // The type is checked only when a single key is asked for. With an empty key the record is
    // filled whatever settingsTypeName says, from the element named after its own settings type.
    ApplyDefaultsCommon(record, material, settingsTypeName, !key.empty(), defaultsType, key);
}

// ---- drilling and milling ----

NDrillMillMaterialSettings::NDrillMillMaterialSettings(
    int32_t materialNumber, const std::string& toolType, const std::string& toolProfile,
    int32_t settingsType, const NDrillMillMaterialSettings* s, NSetupSystem* setup)
    : NMaterialSettings(materialNumber, toolType, toolProfile, settingsType, setup) {
    using M = NDrillMillMaterialSettings;
    auto d = [s](const NDoubleParam M::*m) { return s != nullptr ? (s->*m).GetValue() : 0.0; };
    auto i = [s](const NIntParam M::*m) { return s != nullptr ? (s->*m).GetValue() : 0; };
    InitDouble(mPlungeFeed, true, d(&M::mPlungeFeed), 0.1, 15, "PlungeFeed");
    InitDouble(mMotorRPM, true, d(&M::mMotorRPM), 5, 30, "MotorRPM");
    InitInt(mNeedAirOnly, true, AsFlag(i(&M::mNeedAirOnly)), 0, 1, "NeedAirOnly");
    InitInt(mNeedMister, true, AsFlag(i(&M::mNeedMister)), 0, 1, "NeedMister");
    InitInt(mCoolingMethod, true, i(&M::mCoolingMethod), 0, 2, "CoolingMethod");
    // The upper limit is 15 here, against 10 for the StartDistance of edging and polishing
    // records, so the key of the same name does not share its range across kinds.
    InitDouble(mStartDistance, true, d(&M::mStartDistance), 0, 15, "StartDistance");
    InitDouble(mEntrySpeed, true, d(&M::mEntrySpeed), 0, 15, "EntrySpeed");
    InitDouble(mEntryRPM, true, d(&M::mEntryRPM), 5, 30, "EntryRPM");
    InitDouble(mEntryDistance, true, d(&M::mEntryDistance), 0, 15, "EntryDistance");
    InitDouble(mDrillSpeed, true, d(&M::mDrillSpeed), 0, 15, "DrillSpeed");
    InitDouble(mDrillRPM, true, d(&M::mDrillRPM), 5, 30, "DrillRPM");
    InitInt(mPullback, true, AsFlag(i(&M::mPullback)), 0, 1, "Pullback");
    InitDouble(mPullbackDistance, true, d(&M::mPullbackDistance), 0, 15, "PullbackDistance");
    InitDouble(mPullbackSpeed, true, d(&M::mPullbackSpeed), 0, 15, "PullbackSpeed");
    InitDouble(mExitSpeed, true, d(&M::mExitSpeed), 0, 15, "ExitSpeed");
    InitDouble(mExitRPM, true, d(&M::mExitRPM), 5, 30, "ExitRPM");
    InitDouble(mExitDistance, true, d(&M::mExitDistance), 0, 15, "ExitDistance");
    InitDouble(mPunchThruDistance, true, d(&M::mPunchThruDistance), 0, 15, "PunchThruDistance");
    // This key and WidePullback are copied without AsFlag, unlike Pullback above, so the source's
    // number is passed on as it is.
    InitInt(mMillingType, true, i(&M::mMillingType), 0, 1, "MillingType");
    InitInt(mWidePullback, true, i(&M::mWidePullback), 0, 1, "WidePullback");
    InitDouble(mWidePullbackDistance, true, d(&M::mWidePullbackDistance), 0, 500,
               "WidePullbackDistance");
    InitDouble(mWidePullbackSpeed, true, d(&M::mWidePullbackSpeed), 0, 15, "WidePullbackSpeed");
    InitDouble(mWideFeed, true, d(&M::mWideFeed), 0, 500, "WideFeed");
    InitDouble(mSlotEntrySpeed, true, d(&M::mSlotEntrySpeed), 0, 15, "SlotEntrySpeed");
    InitDouble(mWideSpeed, true, d(&M::mWideSpeed), 0, 15, "WideSpeed");
    InitDouble(mSmoothingOffset, true, d(&M::mSmoothingOffset), 0, 30, "SmoothingOffset");
    InitDouble(mSmoothingSpeed, true, d(&M::mSmoothingSpeed), 0, 15, "SmoothingSpeed");
    // All 27 keys exist and are stored for each record, so a plain list replaces the three-column
    // table. The element type is spelled out because the list mixes pointers to double and integer
    // parameters, from which no common type could be deduced. A new parameter must be added here
    // too, or it would be neither found nor stored.
    for (NParam* p : std::initializer_list<NParam*>{
             &mPlungeFeed,        &mMotorRPM,        &mNeedAirOnly,
             &mNeedMister,        &mCoolingMethod,   &mStartDistance,
             &mEntrySpeed,        &mEntryRPM,        &mEntryDistance,
             &mDrillSpeed,        &mDrillRPM,        &mPullback,
             &mPullbackDistance,  &mPullbackSpeed,   &mExitSpeed,
             &mExitRPM,           &mExitDistance,    &mPunchThruDistance,
             &mMillingType,       &mWidePullback,    &mWidePullbackDistance,
             &mWidePullbackSpeed, &mWideFeed,        &mSlotEntrySpeed,
             &mWideSpeed,         &mSmoothingOffset, &mSmoothingSpeed}) {
        mKeys.push_back({p, true, true});
    }
    RegisterKeys("materials.xml:/", "DrillingMilling");
}

NDrillMillMaterialSettings::~NDrillMillMaterialSettings() = default;

void NDrillMillMaterialSettings::ApplyDefaults(NDrillMillMaterialSettings* record,
                                               const NMaterial* material,
                                               const std::string& settingsTypeName,
                                               const NUtils::NXmlElement& defaultsType,
                                               const std::string& key) {
    // The type is checked in both modes here, unlike in the drilling version, which skips the
    // check when filling a whole record.
    ApplyDefaultsCommon(record, material, settingsTypeName, true, defaultsType, key);
}

// ---- statistics ----

NMaterialStatistics::NMaterialStatistics(int32_t materialNumber, const std::string& toolType,
                                         const std::string& toolProfile, int32_t settingsType,
                                         const NMaterialStatistics* source, NSetupSystem* setup,
                                         bool keepCounters)
    : NMaterialSettings(materialNumber, toolType, toolProfile, settingsType, setup) {
    // Both conditions are required. From a source with a Count of 250 the new record takes 250
    // when keepCounters is true and 0 when it is false.
    const bool take = source != nullptr && keepCounters;
    // Counters are double parameters limited to 0 to 1000000, the same range for both.
    mCount.Init(take ? source->mCount.GetValue() : 0.0, 0, 1000000, "Count");
    mTotalCount.Init(take ? source->mTotalCount.GetValue() : 0.0, 0, 1000000, "TotalCount");
    mKeys = {{&mCount, true, true}, {&mTotalCount, true, true}};
    // The root differs from that of the other kinds, so counters are addressed apart from the
    // settings of the same material and tool. The last part is the settings type name, which is
    // "Statistics" for code 1.
    RegisterKeys("counters.xml:/", mSettingsType.GetValue());
}

NMaterialStatistics::~NMaterialStatistics() = default;

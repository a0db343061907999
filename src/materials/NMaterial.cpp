/*
 * Holds one material as a set of setup parameters and connects them to its node in
 * "materials.xml". A table of keys, kinds and limits runs parallel to an array of pointers to the
 * members, and loops over both initialise, copy, register and reset the values. Construction goes
 * in a fixed order: pointer array, initial values, registration. Later, ApplyDefaults overwrites
 * values from a defaults set, and Unregister withdraws the parameters before the material is let
 * go.
 */
#include "src/materials/NMaterial.h"
#include "src/materials/NRequiredSetup.h"

#include "src/materials/NMaterialText.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

// Keys, kinds and limits of the value parameters, in table order.
enum class Kind { Double, Int, Bool };
struct ValueSpec {
    const char* key;
    Kind kind;
    double min;
    double max;
};
// Entry k describes the member at index k of BuildValueList, so a new value must go in at the same
// place in both. CanDelete has to stay last, because LoaderValues addresses it by the last index.
constexpr ValueSpec kSpecs[NMaterial::kValueCount] = {
    {"RoughChuck", Kind::Double, 1.0, 20.0},
    {"FinishChuck", Kind::Double, 1.0, 20.0},
    {"ARRoughChuck", Kind::Double, 1.0, 20.0},
    {"ARFinishChuck", Kind::Double, 1.0, 20.0},
    {"ThickRoughChuck", Kind::Double, 1.0, 20.0},
    {"ThickFinishChuck", Kind::Double, 1.0, 20.0},
    {"Polish", Kind::Int, 0, 1},
    {"BackSB", Kind::Int, 0, 1},
    {"FrontSB", Kind::Int, 0, 1},
    {"ThickPolish", Kind::Int, 0, 1},
    {"ThickBackSB", Kind::Int, 0, 1},
    {"ThickFrontSB", Kind::Int, 0, 1},
    {"ARPolish", Kind::Int, 0, 1},
    {"ARBackSB", Kind::Int, 0, 1},
    {"ARFrontSB", Kind::Int, 0, 1},
    {"PolishMethod", Kind::Int, 0, 2},
    {"Polish1Method", Kind::Int, 0, 2},
    {"Polish2Method", Kind::Int, 0, 2},
    {"ARPolishMethod", Kind::Int, 0, 2},
    {"ThickPolishMethod", Kind::Int, 0, 2},
    {"Lmatid", Kind::Double, 0.0, 65535.0},
    {"ARLmatid", Kind::Double, 0.0, 65535.0},
    {"ThickLmatid", Kind::Double, 0.0, 65535.0},
    {"ThickTrigger", Kind::Double, 0.0, 30.0},
    {"RoughFeedPercent", Kind::Double, 0.0, 100.0},
    {"RoughSpeedPercent", Kind::Double, 0.0, 100.0},
    {"CarveSpeedPercent", Kind::Double, 0.0, 100.0},
    {"ARRoughFeedPercent", Kind::Double, 0.0, 100.0},
    {"ARRoughSpeedPercent", Kind::Double, 0.0, 100.0},
    {"ARCarveSpeedPercent", Kind::Double, 0.0, 100.0},
    {"ThickRoughFeedPercent", Kind::Double, 0.0, 100.0},
    {"ThickRoughSpeedPercent", Kind::Double, 0.0, 100.0},
    {"ThickCarveSpeedPercent", Kind::Double, 0.0, 100.0},
    {"Lmattype", Kind::Int, 0, 127},
    {"Cpid", Kind::Int, 0, 1},
    {"CanDelete", Kind::Bool, 0, 1},
};

// Text that is not exactly four characters long, such as "1" or "true " with a trailing space,
// counts as false.
bool TextIsTrue(const std::string& text) {
    return text.size() == 4 && NUtils::XmlNamesEqual(text, "true");
}

// A double holds every int32_t exactly, so whole numbers and flags survive the trip through
// NValues unchanged when a material is copied.
double ValueOf(const NParam* p) {
    if (auto* d = dynamic_cast<const NDoubleParam*>(p)) {
        return d->GetValue();
    }
    if (auto* i = dynamic_cast<const NIntParam*>(p)) {
        return i->GetValue();
    }
    if (auto* b = dynamic_cast<const NBoolParam*>(p)) {
        return b->GetValue() ? 1.0 : 0.0;
    }
    return 0.0;
}

}  // namespace

// The empty braces set every value to 0; only the last, CanDelete, becomes 1, which SetParams
// turns into true.
NMaterial::NValues NMaterial::LoaderValues() {
    NValues values{};
    values[kValueCount - 1] = 1.0;
    return values;
}

// BuildValueList comes first because SetParams writes through `mValues`. Register comes last
// because it builds the address from the MaterialID that SetParams fills in.
NMaterial::NMaterial(int32_t number, const std::string& name, const NValues& values,
                     NSetupSystem* setup)
    : mSetup(RequiredSetup(setup, "NMaterial")) {
    BuildValueList();
    SetParams(number, name, values);
    Register();
}

NMaterial::NMaterial(int32_t number, const std::string& name, const NMaterial& source,
                     NSetupSystem* setup)
    : mSetup(RequiredSetup(setup, "NMaterial")) {
    BuildValueList();
    NValues values{};
    // The source's pointers lead to its own members, so the values are read out and not the array
    // copied; otherwise both materials would share one set of parameters. Number and name come
    // from the arguments.
    for (size_t k = 0; k < kValueCount; ++k) {
        values[k] = ValueOf(source.mValues[k]);
    }
    SetParams(number, name, values);
    Register();
}

// Does not call Unregister, so the owner must do that first.
NMaterial::~NMaterial() = default;

void NMaterial::BuildValueList() {
    mValues = {&mRoughChuck,
               &mFinishChuck,
               &mARRoughChuck,
               &mARFinishChuck,
               &mThickRoughChuck,
               &mThickFinishChuck,
               &mPolish,
               &mBackSB,
               &mFrontSB,
               &mThickPolish,
               &mThickBackSB,
               &mThickFrontSB,
               &mARPolish,
               &mARBackSB,
               &mARFrontSB,
               &mPolishMethod,
               &mPolish1Method,
               &mPolish2Method,
               &mARPolishMethod,
               &mThickPolishMethod,
               &mLmatid,
               &mARLmatid,
               &mThickLmatid,
               &mThickTrigger,
               &mRoughFeedPercent,
               &mRoughSpeedPercent,
               &mCarveSpeedPercent,
               &mARRoughFeedPercent,
               &mARRoughSpeedPercent,
               &mARCarveSpeedPercent,
               &mThickRoughFeedPercent,
               &mThickRoughSpeedPercent,
               &mThickCarveSpeedPercent,
               &mLmattype,
               &mCpid,
               &mCanDelete};
}

// The MaterialID text is derived from `number`, so the two agree from the start. Integer values
// arrive as doubles and lose any fraction: 1.9 becomes 1.
void NMaterial::SetParams(int32_t number, const std::string& name, const NValues& values) {
    mID.Init(number, 0, 65535, "ID", true);
    mMaterialID.Init(NMaterialText::MaterialId(number), "MaterialID");
    mName.Init(name, "Name");
    for (size_t k = 0; k < kValueCount; ++k) {
        const ValueSpec& entry = kSpecs[k];
        NParam* p = mValues[k];
        // The casts below are unchecked. A kind in the table that differs from the member's real
        // class would be undefined behaviour, not an error message.
        switch (entry.kind) {
            case Kind::Double:
                static_cast<NDoubleParam*>(p)->Init(values[k], entry.min, entry.max, entry.key);
                break;
            case Kind::Int:
                static_cast<NIntParam*>(p)->Init(static_cast<int32_t>(values[k]),
                                                 static_cast<int32_t>(entry.min),
                                                 static_cast<int32_t>(entry.max), entry.key, true);
                break;
            case Kind::Bool:
                static_cast<NBoolParam*>(p)->Init(values[k] != 0.0, entry.key);
                break;
        }
    }
}

// The MaterialID forms the last part of the address and is not registered as a parameter itself.
void NMaterial::Register() {
    mAddress = std::make_unique<NSetupAddress>("materials.xml:/" + mMaterialID.GetValue());
    mSetup->RegisterParam(*mAddress, &mID);
    mSetup->RegisterParam(*mAddress, &mName);
    for (NParam* p : mValues) {
        mSetup->RegisterParam(*mAddress, p);
    }
    mRegistered = true;
}

void NMaterial::Unregister() {
    // Makes a repeated call do nothing. The stored address is used again below, so the parameters
    // are withdrawn from the place where they were registered.
    if (!mRegistered || !mAddress) {
        return;
    }
    mSetup->UnregisterParam(*mAddress, &mID);
    mSetup->UnregisterParam(*mAddress, &mName);
    for (NParam* p : mValues) {
        mSetup->UnregisterParam(*mAddress, p);
    }
    mRegistered = false;
}

// Only the table values are searched, so "ID" and "Name" give null.
NParam* NMaterial::FindValue(const std::string& key) const {
    for (NParam* p : mValues) {
        if (p->GetName() == key) {
            return p;
        }
    }
    return nullptr;
}

// A group is recognised by the text of its "Name" child, not by its element name. Children without
// that text are skipped, the first match wins, and no match gives a null element.
NUtils::NXmlElement NMaterial::FindDefaultsGroup(const NUtils::NXmlElement& defaultsType,
                                                 const std::string& name) {
    const int count = defaultsType.GetChildCount();
    for (int k = 0; k < count; ++k) {
        const NUtils::NXmlElement child = defaultsType.GetChild(k);
        const std::optional<std::string> text = child.FindChild("Name").GetText();
        if (text && *text == name) {
            return child;
        }
    }
    return {};
}

// The group is looked up by the material's current name, so a name absent from the defaults set
// changes nothing.
void NMaterial::ApplyDefaults(const NUtils::NXmlElement& defaultsType, const std::string& key) {
    const NUtils::NXmlElement group = FindDefaultsGroup(defaultsType, mName.GetValue());
    if (group.IsNull()) {
        return;
    }
    for (size_t k = 0; k < kValueCount; ++k) {
        const ValueSpec& entry = kSpecs[k];
        // An empty key restores every value. Otherwise the whole key must match: "Polish" leaves
        // "Polish1Method" alone.
        if (!key.empty() && key != entry.key) {
            continue;
        }
        const std::optional<std::string> text = group.FindChild(entry.key).GetText();
        // A value the defaults set does not list keeps its present setting.
        if (!text) {
            continue;
        }
        switch (entry.kind) {
            case Kind::Double:
                static_cast<NDoubleParam*>(mValues[k])->SetValue(NMaterialText::ParseDouble(*text));
                break;
            case Kind::Int:
                static_cast<NIntParam*>(mValues[k])->SetValue(NMaterialText::ParseInt(*text));
                break;
            case Kind::Bool:
                static_cast<NBoolParam*>(mValues[k])->SetValue(TextIsTrue(*text));
                break;
        }
    }
}

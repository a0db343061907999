/*
 * Holds the state and behaviour shared by every kind of tool: named parameters, their registration
 * with the setup system, a factory copy of the geometry, and quiet bulk setters. Construction
 * names the common parameters and zeroes the kind-specific reals, and the getters read zero as
 * "this kind does not use it". After SetSetupSystem, a kind registers through RegisterKind, which
 * reads the stored values and then puts the catalogue's identity back if the file disagreed. The
 * geometry setters write parameters first and redraw the outline last, because BuildLayout draws
 * from the parameters. The destructor withdraws whatever was registered.
 */
#include "src/materials/NTool.h"
#include "src/materials/NRequiredSetup.h"

#include <cmath>

#include "src/utils/setup/NSetupSystem.h"

namespace {
// The lower limit has to admit -1, the value a blank tool gives its ID, type and both profiles
// taken as arguments.
constexpr int32_t kIdMin = -1;
constexpr int32_t kIdMax = 65535;

// The real parameters a kind names; every tool starts with them at zero.
constexpr NDoubleParam NTool::*kKindGeometry[] = {&NTool::mFrontRadius,
                                                  &NTool::mBevelRadius,
                                                  &NTool::mBevelZPosition,
                                                  &NTool::mRimlessRadius,
                                                  &NTool::mFrontBevelWidth,
                                                  &NTool::mBackBevelWidth,
                                                  &NTool::mRimlessWidth,
                                                  &NTool::mToolDiameter,
                                                  &NTool::mFluteLength,
                                                  &NTool::mGrooverWidth,
                                                  &NTool::mGrooverOffset,
                                                  &NTool::mSafetyBevelAngle,
                                                  &NTool::mSafetyBevelZPosition,
                                                  &NTool::mSafetyBevelLensRPM,
                                                  &NTool::mSafetyBevelMotorRPM,
                                                  &NTool::mSafetyBevelFrontDepth,
                                                  &NTool::mSafetyBevelBackDepth,
                                                  &NTool::mSBOuterCuttingPosition,
                                                  &NTool::mSBInnerCuttingPosition,
                                                  &NTool::mShaftDiameter,
                                                  &NTool::mSmallShaftDiameter};

}  // namespace

// A blank tool gets no mLog, no factory copy and no table of geometry members, so saving to or
// restoring from a twin does nothing on it. MakeTwin builds its copy with this constructor, which
// also keeps a twin from making a twin of its own.
NTool::NTool() {
    InitCommon(-1, -1, -1, -1, "", "", "", "", -1, 0.0, 0.0, 0.0);
    ClearKindGeometry();
}

NTool::NTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
             const std::string& profileName, const std::string& toolImageFile,
             const std::string& toolDetailFile, int32_t position, double toolLife, double count,
             double length)
    : mLog(std::make_unique<NLogSource>("ListOfTools")) {
    // The 0 is the polish profile; a kind that has one must set it in its own constructor, which
    // runs after this one.
    InitCommon(toolId, type, profile, 0, typeName, profileName, toolImageFile, toolDetailFile,
               position, toolLife, count, length);
    mRimlessCuttingPosition.Init(1.0, 0, 10, "RimlessCuttingPosition");
    // Every tool starts without a measured length; the other reals wait for their kind. The
    // front safety-bevel angle keeps its construction value in every kind that does not name it.
    mLength.SetValue(0.0, true);
    // Runs before any derived constructor body, so the geometry a kind sets there replaces these
    // zeros.
    ClearKindGeometry();
}

// The arguments to Init are value, lower limit, upper limit and name. The names are the ones the
// parameters are registered under, so renaming one here affects how it is matched with the stored
// setup.
void NTool::InitCommon(int32_t toolId, int32_t type, int32_t profile, int32_t polishProfile,
                       const std::string& typeName, const std::string& profileName,
                       const std::string& toolImageFile, const std::string& toolDetailFile,
                       int32_t position, double toolLife, double count, double length) {
    mToolID.Init(toolId, kIdMin, kIdMax, "ToolID", true);
    mType.Init(type, kIdMin, kIdMax, "Type", true);
    mProfile.Init(profile, kIdMin, kIdMax, "Profile", true);
    mPolishProfile.Init(polishProfile, kIdMin, kIdMax, "PolishProfile", true);
    // Takes no argument and starts at 0 for every tool, blank or not.
    mCutterProfile.Init(0, kIdMin, kIdMax, "CutterProfile", true);
    mTypeName.Init(typeName, "TypeName");
    mProfileName.Init(profileName, "ProfileName");
    mToolImageFile.Init(toolImageFile, "ToolImageFile");
    mToolDetailFile.Init(toolDetailFile, "ToolDetailFile");
    mPosition.Init(position, -1, 10, "Position", true);
    mToolLife.Init(toolLife, 0, 100000, "ToolLife");
    mCount.Init(count, 0, 100000, "Count");
    mLength.Init(length, 60, 120, "Length");
}

// Goes through the table of member pointers, so a new kind-specific real must be added there to
// start at zero. Life, count, length and the rimless cutting position are not in the table and
// keep the values set elsewhere.
void NTool::ClearKindGeometry() {
    for (Member m : kKindGeometry) {
        (this->*m).SetValue(0.0, true);
    }
}

NTool::~NTool() {
    // The setup system keeps pointers to the registered parameters; withdraw them first.
    if (mSetup != nullptr) {
        // This body runs before the members are destroyed, so the addresses and parameters that
        // mRegistered points to are still alive. Withdrawal goes in the reverse order of
        // registration.
        for (auto it = mRegistered.rbegin(); it != mRegistered.rend(); ++it) {
            mSetup->UnregisterParam(*it->first, it->second);
        }
    }
}

// A non-zero rimless radius wins; otherwise half the tool diameter is used. With rimless radius 0
// and diameter 22 the result is 11; with both at zero it is 0. The exact comparison with 0.0 works
// because unused parameters are set to exactly that.
double NTool::GetRadius() const {
    const double rimless = mRimlessRadius.GetValue();
    if (rimless != 0.0) {
        return rimless;
    }
    const double diameter = mToolDiameter.GetValue();
    if (diameter != 0.0) {
        return diameter / 2.0;
    }
    return 0.0;
}

double NTool::GetFrontWidth() const {
    const double width = mGrooverWidth.GetValue();
    return width != 0.0 ? width / 2.0 : mFrontBevelWidth.GetValue();
}

double NTool::GetBackWidth() const {
    const double width = mGrooverWidth.GetValue();
    return width != 0.0 ? width / 2.0 : mBackBevelWidth.GetValue();
}

// Keeps the address by pointer, so it must outlive the registration; both addresses used here are
// owned by the tool. The pair is recorded only after the setup system has accepted it, so a
// registration that throws is not withdrawn later. Callers must have checked mSetup.
void NTool::RegisterParam(const NSetupAddress& address, NParam* param) {
    mSetup->RegisterParam(address, param);
    mRegistered.emplace_back(&address, param);
}

// Throws before anything is built or registered when no setup system was set. This common part
// only registers; the reading of stored values is done by RegisterKind once the kind's own
// parameters are in place.
void NTool::Register() {
    RequiredSetup(mSetup, "NTool::Register");
    // The type and profile names form the path and are not registered themselves. Names "A" and
    // "B" give "tools.xml:/A/B/NoSN" and "counters.xml:/Tools/A/B/NoSN".
    const std::string path = mTypeName.GetValue() + "/" + mProfileName.GetValue() + "/NoSN";
    mToolsAddress = std::make_unique<NSetupAddress>("tools.xml:/" + path);
    for (NParam* p :
         std::initializer_list<NParam*>{&mToolID, &mType, &mProfile, &mToolImageFile,
                                        &mToolDetailFile, &mPosition, &mLength, &mToolLife}) {
        RegisterParam(*mToolsAddress, p);
    }
    // The use count is filed apart from the geometry, under its own address.
    mCountersAddress = std::make_unique<NSetupAddress>("counters.xml:/Tools/" + path);
    RegisterParam(*mCountersAddress, &mCount);
}

void NTool::RegisterKind(const std::vector<Member>& members, bool polishProfile,
                         bool cutterProfile) {
    // The catalogue's identity is taken down before loading, because the load can overwrite these
    // three parameters.
    const int32_t toolId = mToolID.GetValue();
    const int32_t type = mType.GetValue();
    const int32_t profile = mProfile.GetValue();
    // The qualified name bypasses virtual dispatch; a plain call would land in the kind's own
    // override instead of the common part.
    NTool::Register();
    if (polishProfile) {
        RegisterParam(*mToolsAddress, &mPolishProfile);
    }
    if (cutterProfile) {
        RegisterParam(*mToolsAddress, &mCutterProfile);
    }
    for (Member m : members) {
        RegisterParam(*mToolsAddress, &(this->*m));
    }
    // Comes after all registrations so that the kind's parameters are known under the address when
    // it is read. The counters address is not loaded here.
    mSetup->Load(*mToolsAddress);
    CheckIdentity(toolId, type, profile);
}

// The arguments are the identity from before the load; the parameters now hold what was stored.
// The flag is assigned on every call, so a later matching load clears it.
void NTool::CheckIdentity(int32_t toolId, int32_t type, int32_t profile) {
    // The catalogue files the tool under its identity; a stored identity that differs would
    // make the tool answer as another one while filed as this one.
    mIdentityMismatch =
        mToolID.GetValue() != toolId || mType.GetValue() != type || mProfile.GetValue() != profile;
    if (!mIdentityMismatch) {
        return;
    }
    // The message must be written before the values are put back, since it prints the stored ones
    // from the parameters. If ToolID 12 was stored as 15, it reports 15 against 12 and the tool
    // ends up as 12 again.
    NLog::Write(*mLog, NLogCategory::Tools, 1,
                "tools.xml: the tool %s/%s is stored as ToolID %d, Type %d, Profile %d; the "
                "catalogue's ToolID %d, Type %d, Profile %d are kept",
                mTypeName.GetValue().c_str(), mProfileName.GetValue().c_str(), mToolID.GetValue(),
                mType.GetValue(), mProfile.GetValue(), toolId, type, profile);
    mToolID.SetValue(toolId, true);
    mType.SetValue(type, true);
    mProfile.SetValue(profile, true);
}

void NTool::InitGeometry(Member member, const char* name, double min, double max, double value) {
    (this->*member).Init(value, min, max, name);
}

// Only the address of the table is kept, so the table must outlive the tool. Both pointers have to
// be set before SaveToTwin, which otherwise does nothing. The copy takes the values of this
// moment, so the geometry must be complete by then.
void NTool::MakeTwin(const std::vector<Member>& twinMembers) {
    mTwinMembers = &twinMembers;
    mTwin = std::make_unique<NTool>();
    SaveToTwin();
}

void NTool::RestoreFromTwin() {
    if (mTwinMembers != nullptr) {
        RestoreMembers(*mTwinMembers);
    }
}

void NTool::SaveToTwin() {
    if (mTwinMembers != nullptr) {
        SaveMembers(*mTwinMembers);
    }
}

// Sets the values without the quiet flag, so restoring is logged, unlike saving. It does not call
// BuildLayout itself.
void NTool::RestoreMembers(const std::vector<Member>& members) {
    if (!mTwin) {
        return;
    }
    for (Member m : members) {
        (this->*m).SetValue((mTwin.get()->*m).GetValue());
    }
}

void NTool::SaveMembers(const std::vector<Member>& members) {
    if (!mTwin) {
        return;
    }
    for (Member m : members) {
        // The copy is internal; its parameters are unnamed, so its changes are not logged.
        (mTwin.get()->*m).SetValue((this->*m).GetValue(), true);
    }
}

// All seven arguments are doubles, so a swapped pair compiles unnoticed; the rimless radius comes
// before the bevel Z position.
void NTool::SetWheelProfileQuiet(double frontRadius, double bevelRadius, double rimlessRadius,
                                 double bevelZPosition, double frontBevelWidth,
                                 double backBevelWidth, double rimlessWidth) {
    SetQuiet(mFrontRadius, frontRadius);
    SetQuiet(mBevelRadius, bevelRadius);
    SetQuiet(mRimlessRadius, rimlessRadius);
    SetQuiet(mBevelZPosition, bevelZPosition);
    SetQuiet(mFrontBevelWidth, frontBevelWidth);
    SetQuiet(mBackBevelWidth, backBevelWidth);
    SetQuiet(mRimlessWidth, rimlessWidth);
}

// Writes the tool's own stored depths. While a calibration depth of 0 or more is set, the depth
// getters go on answering that one.
void NTool::SetSafetyBevelCutQuiet(double safetyBevelFrontDepth, double safetyBevelBackDepth,
                                   double sbOuterCuttingPosition, double sbInnerCuttingPosition) {
    SetQuiet(mSafetyBevelFrontDepth, safetyBevelFrontDepth);
    SetQuiet(mSafetyBevelBackDepth, safetyBevelBackDepth);
    SetQuiet(mSBOuterCuttingPosition, sbOuterCuttingPosition);
    SetQuiet(mSBInnerCuttingPosition, sbInnerCuttingPosition);
}

// Must be the last step of each geometry setter: BuildLayout is virtual and draws the kind's
// outline from parameters that have to be final by then. The use count is left alone.
void NTool::FinishGeometryQuiet(double shaftDiameter, double toolLife, double length) {
    SetQuiet(mShaftDiameter, shaftDiameter);
    SetQuiet(mToolLife, toolLife);
    SetQuiet(mLength, length);
    BuildLayout();
}

// Does not update the factory copy, so a later RestoreFromTwin brings back the values last saved
// there; the same holds for the other geometry setters.
void NTool::SetCutterGeometry(int32_t position, double frontRadius, double bevelRadius,
                              double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                              double backBevelWidth, double rimlessWidth, double shaftDiameter,
                              double toolLife, double length) {
    mPosition.SetValue(position, true);
    SetWheelProfileQuiet(frontRadius, bevelRadius, rimlessRadius, bevelZPosition, frontBevelWidth,
                         backBevelWidth, rimlessWidth);
    FinishGeometryQuiet(shaftDiameter, toolLife, length);
}

// Leaves the two safety-bevel RPM parameters as they are; only SetPolishGeometry takes them.
void NTool::SetCorvanGeometry(int32_t position, double frontRadius, double bevelRadius,
                              double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                              double backBevelWidth, double rimlessWidth, double safetyBevelAngle,
                              double safetyBevelZPosition, double safetyBevelFrontDepth,
                              double safetyBevelBackDepth, double sbOuterCuttingPosition,
                              double sbInnerCuttingPosition, double shaftDiameter, double toolLife,
                              double length) {
    mPosition.SetValue(position, true);
    SetWheelProfileQuiet(frontRadius, bevelRadius, rimlessRadius, bevelZPosition, frontBevelWidth,
                         backBevelWidth, rimlessWidth);
    SetQuiet(mSafetyBevelAngle, safetyBevelAngle);
    SetQuiet(mSafetyBevelZPosition, safetyBevelZPosition);
    SetSafetyBevelCutQuiet(safetyBevelFrontDepth, safetyBevelBackDepth, sbOuterCuttingPosition,
                           sbInnerCuttingPosition);
    FinishGeometryQuiet(shaftDiameter, toolLife, length);
}

void NTool::SetPolishGeometry(int32_t position, double frontRadius, double bevelRadius,
                              double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                              double backBevelWidth, double rimlessWidth, double safetyBevelAngle,
                              double safetyBevelZPosition, double safetyBevelLensRPM,
                              double safetyBevelMotorRPM, double safetyBevelFrontDepth,
                              double safetyBevelBackDepth, double sbOuterCuttingPosition,
                              double sbInnerCuttingPosition, double shaftDiameter, double toolLife,
                              double length) {
    mPosition.SetValue(position, true);
    SetWheelProfileQuiet(frontRadius, bevelRadius, rimlessRadius, bevelZPosition, frontBevelWidth,
                         backBevelWidth, rimlessWidth);
    SetQuiet(mSafetyBevelAngle, safetyBevelAngle);
    SetQuiet(mSafetyBevelZPosition, safetyBevelZPosition);
    SetQuiet(mSafetyBevelLensRPM, safetyBevelLensRPM);
    SetQuiet(mSafetyBevelMotorRPM, safetyBevelMotorRPM);
    SetSafetyBevelCutQuiet(safetyBevelFrontDepth, safetyBevelBackDepth, sbOuterCuttingPosition,
                           sbInnerCuttingPosition);
    FinishGeometryQuiet(shaftDiameter, toolLife, length);
}

// Gives the diameter rather than a radius; GetRadius halves it as long as the rimless radius is
// zero.
void NTool::SetDrillGeometry(int32_t position, double toolDiameter, double fluteLength,
                             double shaftDiameter, double toolLife, double length) {
    mPosition.SetValue(position, true);
    SetQuiet(mToolDiameter, toolDiameter);
    SetQuiet(mFluteLength, fluteLength);
    FinishGeometryQuiet(shaftDiameter, toolLife, length);
}

// Sets the same parameters as a drill; the rimless cutting position is not touched.
void NTool::SetMillGeometry(int32_t position, double toolDiameter, double fluteLength,
                            double shaftDiameter, double toolLife, double length) {
    SetDrillGeometry(position, toolDiameter, fluteLength, shaftDiameter, toolLife, length);
}

void NTool::SetGrooveGeometry(int32_t position, double toolDiameter, double grooverWidth,
                              double grooverOffset, double shaftDiameter, double smallShaftDiameter,
                              double toolLife, double length) {
    mPosition.SetValue(position, true);
    SetQuiet(mToolDiameter, toolDiameter);
    SetQuiet(mGrooverWidth, grooverWidth);
    SetQuiet(mGrooverOffset, grooverOffset);
    // Set ahead of the final step so that the redraw already sees the new small shaft.
    SetQuiet(mSmallShaftDiameter, smallShaftDiameter);
    FinishGeometryQuiet(shaftDiameter, toolLife, length);
}

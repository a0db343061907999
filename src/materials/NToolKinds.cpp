// The seven kinds of tool: their geometry, registration, outline and description.
#include <cmath>
#include <numbers>

#include "src/materials/NTool.h"

namespace {

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

using M = NDoubleParam NTool::*;

const std::vector<M> kCutterTwin = {&NTool::mFrontRadius,     &NTool::mBevelRadius,
                                    &NTool::mBevelZPosition,  &NTool::mRimlessRadius,
                                    &NTool::mFrontBevelWidth, &NTool::mBackBevelWidth,
                                    &NTool::mRimlessWidth,    &NTool::mShaftDiameter};
const std::vector<M> kBevelWheelTwin = {&NTool::mFrontRadius,      &NTool::mBevelRadius,
                                        &NTool::mBevelZPosition,   &NTool::mRimlessRadius,
                                        &NTool::mFrontBevelWidth,  &NTool::mBackBevelWidth,
                                        &NTool::mRimlessWidth,     &NTool::mShaftDiameter,
                                        &NTool::mSafetyBevelAngle, &NTool::mSafetyBevelZPosition};
const std::vector<M> kShankTwin = {&NTool::mToolDiameter, &NTool::mFluteLength,
                                   &NTool::mShaftDiameter};
const std::vector<M> kGrooveTwin = {&NTool::mToolDiameter, &NTool::mGrooverWidth,
                                    &NTool::mGrooverOffset, &NTool::mShaftDiameter,
                                    &NTool::mSmallShaftDiameter};
const std::vector<M> kSafetyBevelTwin = {
    &NTool::mFrontSafetyBevelAngle,  &NTool::mSafetyBevelAngle,     &NTool::mSafetyBevelZPosition,
    &NTool::mSafetyBevelFrontDepth,  &NTool::mSafetyBevelBackDepth, &NTool::mSBOuterCuttingPosition,
    &NTool::mSBInnerCuttingPosition, &NTool::mShaftDiameter};

}  // namespace

// ---- cutter ----

NCutterTool::NCutterTool(int32_t toolId, int32_t type, int32_t profile, int32_t polishProfile,
                         const std::string& typeName, const std::string& profileName,
                         const std::string& toolImageFile, const std::string& toolDetailFile,
                         int32_t position, double frontRadius, double bevelRadius,
                         double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                         double backBevelWidth, double rimlessWidth, double shaftDiameter,
                         double toolLife, double count, double length)
    : NTool(toolId, type, profile, typeName, profileName, toolImageFile, toolDetailFile, position,
            toolLife, count, length) {
    mPolishProfile.SetValue(polishProfile, true);
    InitGeometry(&NTool::mFrontRadius, "FrontRadius", 0, 20, frontRadius);
    InitGeometry(&NTool::mBevelRadius, "BevelRadius", 0, 20, bevelRadius);
    InitGeometry(&NTool::mRimlessRadius, "RimlessRadius", 0, 20, rimlessRadius);
    InitGeometry(&NTool::mBevelZPosition, "BevelZPosition", 0, 20, bevelZPosition);
    InitGeometry(&NTool::mFrontBevelWidth, "FrontBevelWidth", 0, 5, frontBevelWidth);
    InitGeometry(&NTool::mBackBevelWidth, "BackBevelWidth", 0, 5, backBevelWidth);
    InitGeometry(&NTool::mRimlessWidth, "RimlessWidth", 0, 50, rimlessWidth);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mBackBevelHeight = bevelZPosition + backBevelWidth;
    mDefined = true;
    NCutterTool::BuildLayout();
    MakeTwin();
}

void NCutterTool::RestoreFromTwin() {
    RestoreMembers(kCutterTwin);
}
void NCutterTool::SaveToTwin() {
    SaveMembers(kCutterTwin);
}

void NCutterTool::BuildLayout() {
    const double h = mBackBevelHeight;
    mLayout.Clear();
    mLayout.AddPoint(GetFrontRadius(), 0.0);
    mLayout.AddPoint(GetFrontRadius(), GetBevelZPosition() - mFrontBevelWidth.GetValue());
    mLayout.AddPoint(GetBevelRadius(), GetBevelZPosition());
    mLayout.AddPoint(mRimlessRadius.GetValue(), h);
    mLayout.AddPoint(mRimlessRadius.GetValue(), h + GetRimlessWidth());
    mLayout.AddPoint(mShaftDiameter.GetValue() / 2.0, h + GetRimlessWidth());
}

void NCutterTool::Describe() {
    if (mLog) {
        NLog::Write(*mLog, NLogCategory::Tpl, 6, "   Tool type:  Cutter");
    }
    DescribeLine("   Front Radius:  %0.2f", GetFrontRadius());
    DescribeLine("   Bevel Radius:  %0.2f", GetBevelRadius());
    DescribeLine("   Rimless Radius:  %0.2f", mRimlessRadius.GetValue());
    DescribeLine("   Bevel Z Position:  %0.2f", GetBevelZPosition());
    DescribeLine("   Front Bevel Width:  %0.2f", mFrontBevelWidth.GetValue());
    DescribeLine("   Back Bevel Width:  %0.2f", mBackBevelWidth.GetValue());
    DescribeLine("   Rimless Width:  %0.2f", GetRimlessWidth());
    DescribeLine("   Holder Radius:  %0.2f", mShaftDiameter.GetValue() / 2.0);
}

void NCutterTool::Register() {
    RegisterKind({&NTool::mFrontRadius, &NTool::mBevelRadius, &NTool::mRimlessRadius,
                  &NTool::mBevelZPosition, &NTool::mFrontBevelWidth, &NTool::mBackBevelWidth,
                  &NTool::mRimlessWidth, &NTool::mShaftDiameter},
                 true, true);
}

// ---- Corvan tool and polish wheel: a bevel wheel with a safety-bevel chamfer ----

namespace {

// The chamfer at the front of a wheel: two points on the axis when the chamfer reaches it.
void AddChamferStart(NToolLayout& layout, double frontRadius, double angleDegrees,
                     double zPosition) {
    const double a = Radians(angleDegrees);
    const double x0 = frontRadius - zPosition * std::sin(a);
    if (x0 < 0.0) {
        layout.AddPoint(0.0, 0.0);
        layout.AddPoint(0.0, -x0 * std::tan(Radians(90.0) - a));
    } else {
        layout.AddPoint(x0, 0.0);
    }
}

}  // namespace

NCorvanTool::NCorvanTool(int32_t toolId, int32_t type, int32_t profile, int32_t polishProfile,
                         const std::string& typeName, const std::string& profileName,
                         const std::string& toolImageFile, const std::string& toolDetailFile,
                         int32_t position, double frontRadius, double bevelRadius,
                         double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                         double backBevelWidth, double rimlessWidth, double safetyBevelAngle,
                         double safetyBevelZPosition, double safetyBevelFrontDepth,
                         double safetyBevelBackDepth, double sbOuterCuttingPosition,
                         double sbInnerCuttingPosition, double shaftDiameter, double toolLife,
                         double count, double length)
    : NTool(toolId, type, profile, typeName, profileName, toolImageFile, toolDetailFile, position,
            toolLife, count, length) {
    mPolishProfile.SetValue(polishProfile, true);
    InitGeometry(&NTool::mFrontRadius, "FrontRadius", 0, 20, frontRadius);
    InitGeometry(&NTool::mBevelRadius, "BevelRadius", 0, 20, bevelRadius);
    InitGeometry(&NTool::mRimlessRadius, "RimlessRadius", 0, 20, rimlessRadius);
    InitGeometry(&NTool::mBevelZPosition, "BevelZPosition", 0, 20, bevelZPosition);
    InitGeometry(&NTool::mFrontBevelWidth, "FrontBevelWidth", 0, 5, frontBevelWidth);
    InitGeometry(&NTool::mBackBevelWidth, "BackBevelWidth", 0, 5, backBevelWidth);
    InitGeometry(&NTool::mRimlessWidth, "RimlessWidth", 0, 50, rimlessWidth);
    InitGeometry(&NTool::mSafetyBevelAngle, "SafetyBevelAngle", 0, 90, safetyBevelAngle);
    InitGeometry(&NTool::mSafetyBevelZPosition, "SafetyBevelZPosition", 0, 20,
                 safetyBevelZPosition);
    InitGeometry(&NTool::mSafetyBevelFrontDepth, "SafetyBevelFrontDepth", -5, 5,
                 safetyBevelFrontDepth);
    InitGeometry(&NTool::mSafetyBevelBackDepth, "SafetyBevelBackDepth", -5, 5,
                 safetyBevelBackDepth);
    InitGeometry(&NTool::mSBOuterCuttingPosition, "SBOuterCuttingPosition", 0, 10,
                 sbOuterCuttingPosition);
    InitGeometry(&NTool::mSBInnerCuttingPosition, "SBInnerCuttingPosition", 0, 10,
                 sbInnerCuttingPosition);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mBackBevelHeight = bevelZPosition + backBevelWidth;
    mDefined = true;
    NCorvanTool::BuildLayout();
    MakeTwin();
}

void NCorvanTool::RestoreFromTwin() {
    RestoreMembers(kBevelWheelTwin);
}
void NCorvanTool::SaveToTwin() {
    SaveMembers(kBevelWheelTwin);
}

void NCorvanTool::BuildLayout() {
    const double h = mBackBevelHeight;
    mLayout.Clear();
    AddChamferStart(mLayout, GetFrontRadius(), GetSafetyBevelAngle(), GetSafetyBevelZPosition());
    mLayout.AddPoint(GetFrontRadius(), GetBevelZPosition() - GetSafetyBevelZPosition());
    mLayout.AddPoint(GetFrontRadius(), GetBevelZPosition() - mFrontBevelWidth.GetValue());
    mLayout.AddPoint(GetBevelRadius(), GetBevelZPosition());
    mLayout.AddPoint(mRimlessRadius.GetValue(), h);
    mLayout.AddPoint(mRimlessRadius.GetValue(), h + GetRimlessWidth());
    mLayout.AddPoint(mShaftDiameter.GetValue() / 2.0, h + GetRimlessWidth());
}

namespace {

void DescribeBevelWheel(const NTool& tool, const char* header, const NLogSource* log) {
    if (log == nullptr) {
        return;
    }
    auto line = [log](const char* format, double value) {
        NLog::Write(*log, NLogCategory::Tpl, 6, format, value);
    };
    NLog::Write(*log, NLogCategory::Tpl, 6, "%s", header);
    line("   Front Radius:  %0.2f", tool.GetFrontRadius());
    line("   Bevel Radius:  %0.2f", tool.GetBevelRadius());
    line("   Rimless Radius:  %0.2f", tool.mRimlessRadius.GetValue());
    line("   Bevel Z Position:  %0.2f", tool.GetBevelZPosition());
    line("   Front Bevel Width:  %0.2f", tool.mFrontBevelWidth.GetValue());
    line("   Back Bevel Width:  %0.2f", tool.mBackBevelWidth.GetValue());
    line("   Rimless Width:  %0.2f", tool.GetRimlessWidth());
    line("   Safety Bevel Angle:  %0.2f", tool.GetSafetyBevelAngle());
    line("   Safety Bevel Z Position:  %0.2f", tool.GetSafetyBevelZPosition());
    line("   Holder Radius:  %0.2f", tool.mShaftDiameter.GetValue() / 2.0);
}

}  // namespace

void NCorvanTool::Describe() {
    DescribeBevelWheel(*this, "   Tool type:  Corvan", mLog.get());
}

void NCorvanTool::Register() {
    RegisterKind({&NTool::mFrontRadius, &NTool::mBevelRadius, &NTool::mRimlessRadius,
                  &NTool::mBevelZPosition, &NTool::mFrontBevelWidth, &NTool::mBackBevelWidth,
                  &NTool::mRimlessWidth, &NTool::mShaftDiameter, &NTool::mSafetyBevelAngle,
                  &NTool::mSafetyBevelZPosition, &NTool::mSafetyBevelFrontDepth,
                  &NTool::mSafetyBevelBackDepth, &NTool::mSBOuterCuttingPosition,
                  &NTool::mSBInnerCuttingPosition},
                 true, false);
}

// ---- polish wheel ----

NPolishTool::NPolishTool(int32_t toolId, int32_t type, int32_t profile, int32_t cutterProfile,
                         const std::string& typeName, const std::string& profileName,
                         const std::string& toolImageFile, const std::string& toolDetailFile,
                         int32_t position, double frontRadius, double bevelRadius,
                         double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                         double backBevelWidth, double rimlessWidth, double safetyBevelAngle,
                         double safetyBevelZPosition, double safetyBevelLensRPM,
                         double safetyBevelMotorRPM, double safetyBevelFrontDepth,
                         double safetyBevelBackDepth, double sbOuterCuttingPosition,
                         double sbInnerCuttingPosition, double shaftDiameter, double toolLife,
                         double count, double length)
    : NTool(toolId, type, profile, typeName, profileName, toolImageFile, toolDetailFile, position,
            toolLife, count, length) {
    mCutterProfile.SetValue(cutterProfile, true);
    InitGeometry(&NTool::mFrontRadius, "FrontRadius", 0, 20, frontRadius);
    InitGeometry(&NTool::mBevelRadius, "BevelRadius", 0, 20, bevelRadius);
    InitGeometry(&NTool::mRimlessRadius, "RimlessRadius", 0, 20, rimlessRadius);
    InitGeometry(&NTool::mBevelZPosition, "BevelZPosition", 0, 20, bevelZPosition);
    InitGeometry(&NTool::mFrontBevelWidth, "FrontBevelWidth", 0, 5, frontBevelWidth);
    InitGeometry(&NTool::mBackBevelWidth, "BackBevelWidth", 0, 5, backBevelWidth);
    InitGeometry(&NTool::mRimlessWidth, "RimlessWidth", 0, 50, rimlessWidth);
    InitGeometry(&NTool::mSafetyBevelAngle, "SafetyBevelAngle", 0, 90, safetyBevelAngle);
    InitGeometry(&NTool::mSafetyBevelZPosition, "SafetyBevelZPosition", 0, 20,
                 safetyBevelZPosition);
    InitGeometry(&NTool::mSafetyBevelLensRPM, "SafetyBevelLensRPM", 0, 15, safetyBevelLensRPM);
    InitGeometry(&NTool::mSafetyBevelMotorRPM, "SafetyBevelMotorRPM", 0, 20, safetyBevelMotorRPM);
    InitGeometry(&NTool::mSafetyBevelFrontDepth, "SafetyBevelFrontDepth", -5, 5,
                 safetyBevelFrontDepth);
    InitGeometry(&NTool::mSafetyBevelBackDepth, "SafetyBevelBackDepth", -5, 5,
                 safetyBevelBackDepth);
    InitGeometry(&NTool::mSBOuterCuttingPosition, "SBOuterCuttingPosition", 0, 10,
                 sbOuterCuttingPosition);
    InitGeometry(&NTool::mSBInnerCuttingPosition, "SBInnerCuttingPosition", 0, 10,
                 sbInnerCuttingPosition);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mBackBevelHeight = GetBevelZPosition() + mBackBevelWidth.GetValue();
    mDefined = true;
    NPolishTool::BuildLayout();
    MakeTwin();
}

void NPolishTool::RestoreFromTwin() {
    RestoreMembers(kBevelWheelTwin);
}
void NPolishTool::SaveToTwin() {
    SaveMembers(kBevelWheelTwin);
}

void NPolishTool::BuildLayout() {
    mLayout.Clear();
    AddChamferStart(mLayout, GetFrontRadius(), GetSafetyBevelAngle(), GetSafetyBevelZPosition());
    mLayout.AddPoint(GetFrontRadius(), GetBevelZPosition() - GetSafetyBevelZPosition());
    mLayout.AddPoint(GetFrontRadius(), GetBevelZPosition() - mFrontBevelWidth.GetValue());
    mLayout.AddPoint(GetBevelRadius(), GetBevelZPosition());
    // The polish wheel follows its current back bevel, unlike the cutters.
    const double b = GetBackBevelZ();
    mLayout.AddPoint(mRimlessRadius.GetValue(), b);
    mLayout.AddPoint(mRimlessRadius.GetValue(), b + GetRimlessWidth());
    mLayout.AddPoint(mShaftDiameter.GetValue() / 2.0, b + GetRimlessWidth());
}

void NPolishTool::Describe() {
    DescribeBevelWheel(*this, "   Tool type:  Polish", mLog.get());
}

void NPolishTool::Register() {
    RegisterKind({&NTool::mFrontRadius, &NTool::mBevelRadius, &NTool::mRimlessRadius,
                  &NTool::mBevelZPosition, &NTool::mFrontBevelWidth, &NTool::mBackBevelWidth,
                  &NTool::mRimlessWidth, &NTool::mShaftDiameter, &NTool::mSafetyBevelAngle,
                  &NTool::mSafetyBevelZPosition, &NTool::mSafetyBevelFrontDepth,
                  &NTool::mSafetyBevelBackDepth, &NTool::mSBOuterCuttingPosition,
                  &NTool::mSBInnerCuttingPosition},
                 false, false);
}

// ---- drill-mill ----

NDrillTool::NDrillTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
                       const std::string& profileName, const std::string& toolImageFile,
                       const std::string& toolDetailFile, int32_t position, double toolDiameter,
                       double fluteLength, double shaftDiameter, double toolLife, double count,
                       double length)
    : NTool(toolId, type, profile, typeName, profileName, toolImageFile, toolDetailFile, position,
            toolLife, count, length) {
    InitGeometry(&NTool::mToolDiameter, "ToolDiameter", 0, 50, toolDiameter);
    InitGeometry(&NTool::mFluteLength, "FluteLength", 0, 25, fluteLength);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mDefined = true;
    NDrillTool::BuildLayout();
    MakeTwin();
}

void NDrillTool::RestoreFromTwin() {
    RestoreMembers(kShankTwin);
}
void NDrillTool::SaveToTwin() {
    SaveMembers(kShankTwin);
}

void NDrillTool::BuildLayout() {
    mLayout.Clear();
    mLayout.AddPoint(GetToolDiameter() / 2.0, 0.0);
    mLayout.AddPoint(GetToolDiameter() / 2.0, GetFluteLength());
    mLayout.AddPoint(mShaftDiameter.GetValue() / 2.0, GetFluteLength());
}

void NDrillTool::Describe() {
    if (mLog) {
        NLog::Write(*mLog, NLogCategory::Tpl, 6, "   Tool type:  Drill");
    }
    DescribeLine("   Drill Radius:  %0.2f", GetToolDiameter() / 2.0);
    DescribeLine("   Flute Length:  %0.2f", GetFluteLength());
    DescribeLine("   Holder Radius:  %0.2f", mShaftDiameter.GetValue() / 2.0);
}

void NDrillTool::Register() {
    RegisterKind({&NTool::mToolDiameter, &NTool::mFluteLength, &NTool::mShaftDiameter}, false,
                 false);
}

// ---- mill ----

NMillTool::NMillTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
                     const std::string& profileName, const std::string& toolImageFile,
                     const std::string& toolDetailFile, int32_t position, double toolDiameter,
                     double fluteLength, double shaftDiameter, double toolLife, double count,
                     double length, double rimlessCuttingPosition, bool sizeSelectable)
    : NTool(toolId, type, profile, typeName, profileName, toolImageFile, toolDetailFile, position,
            toolLife, count, length) {
    InitGeometry(&NTool::mToolDiameter, "ToolDiameter", 0, 50, toolDiameter);
    InitGeometry(&NTool::mFluteLength, "FluteLength", 0, 50, fluteLength);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mRimlessCuttingPosition.SetValue(rimlessCuttingPosition, true);
    mSizeSelectable = sizeSelectable;
    // A mill carves; it never roughs with a spiral.
    mDefined = false;
    NMillTool::BuildLayout();
    MakeTwin();
}

void NMillTool::RestoreFromTwin() {
    RestoreMembers(kShankTwin);
}
void NMillTool::SaveToTwin() {
    SaveMembers(kShankTwin);
}

void NMillTool::BuildLayout() {
    mLayout.Clear();
    mLayout.AddPoint(GetToolDiameter() / 2.0, 0.0);
    mLayout.AddPoint(GetToolDiameter() / 2.0, GetFluteLength());
    mLayout.AddPoint(mShaftDiameter.GetValue() / 2.0, GetFluteLength());
}

void NMillTool::Describe() {
    if (mLog) {
        NLog::Write(*mLog, NLogCategory::Tpl, 6, "   Tool type:  Mill");
    }
    DescribeLine("   Rimless Radius:  %0.2f", GetToolDiameter() / 2.0);
    DescribeLine("   Length:  %0.2f", GetFluteLength());
    DescribeLine("   Holder Radius:  %0.2f", mShaftDiameter.GetValue() / 2.0);
}

void NMillTool::Register() {
    RegisterKind({&NTool::mToolDiameter, &NTool::mFluteLength, &NTool::mShaftDiameter,
                  &NTool::mRimlessCuttingPosition},
                 false, false);
}

// ---- groover ----

NGrooveTool::NGrooveTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
                         const std::string& profileName, const std::string& toolImageFile,
                         const std::string& toolDetailFile, int32_t position, double toolDiameter,
                         double grooverWidth, double grooverOffset, double shaftDiameter,
                         double smallShaftDiameter, double toolLife, double count, double length)
    : NTool(toolId, type, profile, typeName, profileName, toolImageFile, toolDetailFile, position,
            toolLife, count, length) {
    InitGeometry(&NTool::mToolDiameter, "ToolDiameter", 0, 50, toolDiameter);
    InitGeometry(&NTool::mGrooverWidth, "GrooverWidth", 0, 5, grooverWidth);
    InitGeometry(&NTool::mGrooverOffset, "GrooverOffset", -1, 20, grooverOffset);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    InitGeometry(&NTool::mSmallShaftDiameter, "SmallShaftDiameter", 0, 50, smallShaftDiameter);
    mDefined = true;
    NGrooveTool::BuildLayout();
    MakeTwin();
}

void NGrooveTool::RestoreFromTwin() {
    RestoreMembers(kGrooveTwin);
}
void NGrooveTool::SaveToTwin() {
    SaveMembers(kGrooveTwin);
}

void NGrooveTool::BuildLayout() {
    mLayout.Clear();
    mLayout.AddPoint(GetToolDiameter() / 2.0, 0.0);
    mLayout.AddPoint(GetToolDiameter() / 2.0, GetGrooverWidth());
    mLayout.AddPoint(mShaftDiameter.GetValue() / 2.0, GetGrooverWidth());
}

void NGrooveTool::Describe() {
    if (mLog) {
        NLog::Write(*mLog, NLogCategory::Tpl, 6, "   Tool type:  Groove");
    }
    DescribeLine("   Wheel Radius:  %0.2f", GetToolDiameter() / 2.0);
    DescribeLine("   Wheel Width:  %0.2f", GetGrooverWidth());
    DescribeLine("   Wheel Offset:  %0.2f", GetGrooverOffset());
    DescribeLine("   Holder Radius:  %0.2f", mShaftDiameter.GetValue() / 2.0);
}

void NGrooveTool::Register() {
    RegisterKind({&NTool::mToolDiameter, &NTool::mGrooverWidth, &NTool::mGrooverOffset,
                  &NTool::mShaftDiameter, &NTool::mSmallShaftDiameter},
                 false, false);
}

// ---- safety-bevel tool ----

NSafetyBevelTool::NSafetyBevelTool(int32_t toolId, int32_t type, int32_t profile,
                                   const std::string& typeName, const std::string& profileName,
                                   const std::string& toolImageFile,
                                   const std::string& toolDetailFile, int32_t position,
                                   double safetyBevelRadius, double safetyBevelZPosition,
                                   double frontSafetyBevelAngle, double backSafetyBevelAngle,
                                   double safetyBevelFrontDepth, double safetyBevelBackDepth,
                                   double sbOuterCuttingPosition, double sbInnerCuttingPosition,
                                   double shaftDiameter, double toolLife, double count,
                                   double length)
    : NTool(toolId, type, profile, typeName, profileName, toolImageFile, toolDetailFile, position,
            toolLife, count, length) {
    InitGeometry(&NTool::mFrontRadius, "SafetyBevelRadius", 0, 20, safetyBevelRadius);
    InitGeometry(&NTool::mSafetyBevelZPosition, "SafetyBevelZPosition", 0, 20,
                 safetyBevelZPosition);
    InitGeometry(&NTool::mFrontSafetyBevelAngle, "FrontSafetyBevelAngle", 0, 90,
                 frontSafetyBevelAngle);
    InitGeometry(&NTool::mSafetyBevelAngle, "BackSafetyBevelAngle", 0, 90, backSafetyBevelAngle);
    InitGeometry(&NTool::mSafetyBevelFrontDepth, "SafetyBevelFrontDepth", -5, 5,
                 safetyBevelFrontDepth);
    InitGeometry(&NTool::mSafetyBevelBackDepth, "SafetyBevelBackDepth", -5, 5,
                 safetyBevelBackDepth);
    InitGeometry(&NTool::mSBOuterCuttingPosition, "SBOuterCuttingPosition", 0, 10,
                 sbOuterCuttingPosition);
    InitGeometry(&NTool::mSBInnerCuttingPosition, "SBInnerCuttingPosition", 0, 10,
                 sbInnerCuttingPosition);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mDefined = true;
    NSafetyBevelTool::BuildLayout();
    MakeTwin();
}

void NSafetyBevelTool::RestoreFromTwin() {
    RestoreMembers(kSafetyBevelTwin);
}
void NSafetyBevelTool::SaveToTwin() {
    SaveMembers(kSafetyBevelTwin);
}

void NSafetyBevelTool::BuildLayout() {
    const double radius = GetFrontRadius();
    const double z = GetSafetyBevelZPosition();
    const double x0 = radius - z * std::sin(Radians(GetFrontSafetyBevelAngle()));
    mLayout.Clear();
    mLayout.AddPoint(x0, 0.0);
    mLayout.AddPoint(radius, z);
    mLayout.AddPoint(x0, 2.0 * z);
}

void NSafetyBevelTool::Describe() {
    if (mLog) {
        NLog::Write(*mLog, NLogCategory::Tpl, 6, "   Tool type:  Safety Bevel");
    }
    DescribeLine("   Safety Bevel Radius:  %0.2f", GetFrontRadius());
    DescribeLine("   Safety Bevel Z Position:  %0.2f", GetSafetyBevelZPosition());
    DescribeLine("   Front Safety Bevel Angle:  %0.2f", GetFrontSafetyBevelAngle());
    DescribeLine("   Back Safety Bevel Angle:  %0.2f", GetSafetyBevelAngle());
    DescribeLine("   Holder Radius:  %0.2f", mShaftDiameter.GetValue() / 2.0);
}

void NSafetyBevelTool::Register() {
    RegisterKind({&NTool::mFrontRadius, &NTool::mFrontSafetyBevelAngle, &NTool::mSafetyBevelAngle,
                  &NTool::mSafetyBevelZPosition, &NTool::mSafetyBevelFrontDepth,
                  &NTool::mSafetyBevelBackDepth, &NTool::mSBOuterCuttingPosition,
                  &NTool::mSBInnerCuttingPosition},
                 false, false);
}

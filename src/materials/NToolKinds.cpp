// The seven kinds of tool: their geometry, registration, outline and description.
#include <cmath>
#include <numbers>

#include "src/materials/NTool.h"

namespace {

// Tool angles are kept in degrees while std::sin and std::tan expect radians, so each angle passes
// through here first: 30 becomes about 0.524.
double DegreesToRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

using M = NDoubleParam NTool::*;

// The geometry each kind keeps in its factory copy. The drill and the groover register exactly
// their copied geometry; the other kinds register more.
const std::vector<M> kCutterTwin = {&NTool::mFrontRadius,     &NTool::mBevelRadius,
                                    &NTool::mBevelZPosition,  &NTool::mRimlessRadius,
                                    &NTool::mFrontBevelWidth, &NTool::mBackBevelWidth,
                                    &NTool::mRimlessWidth,    &NTool::mShaftDiameter};
// Shared by the Corvan tool and the polish wheel: the wheel profile plus the two values that shape
// the chamfer. The cut depths and cutting positions are left out, although both kinds register
// them through kChamferedWheelStored. Like the other lists here it is built during static
// initialization, so no static object in another source file may construct a tool.
const std::vector<M> kBevelWheelTwin = {&NTool::mFrontRadius,      &NTool::mBevelRadius,
                                        &NTool::mBevelZPosition,   &NTool::mRimlessRadius,
                                        &NTool::mFrontBevelWidth,  &NTool::mBackBevelWidth,
                                        &NTool::mRimlessWidth,     &NTool::mShaftDiameter,
                                        &NTool::mSafetyBevelAngle, &NTool::mSafetyBevelZPosition};
// Both the drill and the mill copy this geometry. The drill also registers this very list, so a
// member added here changes what the drill registers, while the mill spells out its own list in
// Register.
const std::vector<M> kShankGeometry = {&NTool::mToolDiameter, &NTool::mFluteLength,
                                       &NTool::mShaftDiameter};
// Serves both MakeTwin and RegisterKind for the groover, so one edit changes the copied and the
// registered geometry together.
const std::vector<M> kGrooveGeometry = {&NTool::mToolDiameter, &NTool::mGrooverWidth,
                                        &NTool::mGrooverOffset, &NTool::mShaftDiameter,
                                        &NTool::mSmallShaftDiameter};
// For this kind mSafetyBevelAngle is the back angle; the constructor sets it up under the name
// "BackSafetyBevelAngle".
const std::vector<M> kSafetyBevelTwin = {
    &NTool::mFrontSafetyBevelAngle,  &NTool::mSafetyBevelAngle,     &NTool::mSafetyBevelZPosition,
    &NTool::mSafetyBevelFrontDepth,  &NTool::mSafetyBevelBackDepth, &NTool::mSBOuterCuttingPosition,
    &NTool::mSBInnerCuttingPosition, &NTool::mShaftDiameter};

// What the Corvan tool and the polish wheel store in "tools.xml", in this order.
const std::vector<M> kChamferedWheelStored = {&NTool::mFrontRadius,
                                              &NTool::mBevelRadius,
                                              &NTool::mRimlessRadius,
                                              &NTool::mBevelZPosition,
                                              &NTool::mFrontBevelWidth,
                                              &NTool::mBackBevelWidth,
                                              &NTool::mRimlessWidth,
                                              &NTool::mShaftDiameter,
                                              &NTool::mSafetyBevelAngle,
                                              &NTool::mSafetyBevelZPosition,
                                              &NTool::mSafetyBevelFrontDepth,
                                              &NTool::mSafetyBevelBackDepth,
                                              &NTool::mSBOuterCuttingPosition,
                                              &NTool::mSBInnerCuttingPosition};

// One value of a description line.
struct DescribedValue {
    // Must contain exactly one conversion, for a double, because DescribeTool passes value as the
    // only argument. Only the pointer is kept, so the text has to outlive the list; the callers
    // here use string literals.
    const char* format;
    double value;
};

// Writes a kind's description: its type, its own values and the holder radius every kind has.
void DescribeTool(const NTool& tool, const NLogSource* log, const char* kind,
                  const std::vector<DescribedValue>& values) {
    // A tool without a log source is described nowhere. The callers have built their list of
    // values by this point, so the getters run even when nothing is written.
    if (log == nullptr) {
        return;
    }
    NLog::Write(*log, NLogCategory::Tpl, 6, "   Tool type:  %s", kind);
    for (const DescribedValue& v : values) {
        NLog::Write(*log, NLogCategory::Tpl, 6, v.format, v.value);
    }
    // The parameter is a diameter but the line reports a radius: a shaft of 12.5 is written as
    // 6.25.
    NLog::Write(*log, NLogCategory::Tpl, 6, "   Holder Radius:  %0.2f",
                tool.mShaftDiameter.GetValue() / 2.0);
}

// The description of a bevel wheel; the Corvan tool and the polish wheel add their safety bevel.
void DescribeBevelWheel(const NTool& tool, const NLogSource* log, const char* kind,
                        bool safetyBevel) {
    // The list order is the order of the lines in the log, since DescribeTool walks it from front
    // to back.
    std::vector<DescribedValue> values = {
        {"   Front Radius:  %0.2f", tool.GetFrontRadius()},
        {"   Bevel Radius:  %0.2f", tool.GetBevelRadius()},
        {"   Rimless Radius:  %0.2f", tool.mRimlessRadius.GetValue()},
        {"   Bevel Z Position:  %0.2f", tool.GetBevelZPosition()},
        {"   Front Bevel Width:  %0.2f", tool.mFrontBevelWidth.GetValue()},
        {"   Back Bevel Width:  %0.2f", tool.mBackBevelWidth.GetValue()},
        {"   Rimless Width:  %0.2f", tool.GetRimlessWidth()}};
    // Appended after the wheel values, so a cutter's description has the same lines in the same
    // order as the other two kinds and simply stops earlier.
    if (safetyBevel) {
        values.push_back({"   Safety Bevel Angle:  %0.2f", tool.GetSafetyBevelAngle()});
        values.push_back({"   Safety Bevel Z Position:  %0.2f", tool.GetSafetyBevelZPosition()});
    }
    DescribeTool(tool, log, kind, values);
}

// The outline of a bevel wheel from its front bevel to the holder; the rimless face starts where
// the back bevel ends.
void AddBevelWheelBody(NToolLayout& layout, const NTool& tool, double backBevelEnd) {
    // Z grows from the front of the wheel towards the holder. With the back bevel ending at 7 and
    // a rimless width of 10, the rimless face runs from 7 to 17 and the holder step lies at 17.
    const double rimlessEnd = backBevelEnd + tool.GetRimlessWidth();
    // The front bevel begins its own width before the bevel position: position 5 and width 2 put
    // this point at Z 3.
    layout.AddPoint(tool.GetFrontRadius(),
                    tool.GetBevelZPosition() - tool.mFrontBevelWidth.GetValue());
    // The front and back bevels meet at this point, which is why the bevel position itself is used
    // without a width.
    layout.AddPoint(tool.GetBevelRadius(), tool.GetBevelZPosition());
    layout.AddPoint(tool.mRimlessRadius.GetValue(), backBevelEnd);
    // Same radius as the point before, so the rimless face is parallel to the axis.
    layout.AddPoint(tool.mRimlessRadius.GetValue(), rimlessEnd);
    // Same Z as the point before: the outline steps straight in or out to the holder radius,
    // depending on which of the two radii is larger.
    layout.AddPoint(tool.mShaftDiameter.GetValue() / 2.0, rimlessEnd);
}

// The chamfer at the front of a wheel: two points on the axis when the chamfer reaches it, then
// the end of the chamfer on the front radius.
void AddChamferedFront(NToolLayout& layout, const NTool& tool) {
    // The angle is turned into radians once and used for both the sine and the tangent below.
    const double a = DegreesToRadians(tool.GetSafetyBevelAngle());
    // The radius left at Z 0 once the chamfer is taken off. Front radius 10, safety-bevel position
    // 2 and 30 degrees give 10 - 2 * 0.5 = 9.
    const double x0 = tool.GetFrontRadius() - tool.GetSafetyBevelZPosition() * std::sin(a);
    // A negative x0 means the chamfer would pass the axis before Z 0, and an outline has no radius
    // below 0. At exactly 0 the other branch gives the same single point on the axis.
    if (x0 < 0.0) {
        layout.AddPoint(0.0, 0.0);
        // The Z at which the slope starting at x0 crosses the axis. Front radius 1, position 4 and
        // 30 degrees give x0 = -1, and tan(60 degrees) puts the point at Z 1.73. With a front
        // radius of 0 or more, an angle of 0 cannot get here: its sine is 0 and x0 equals the
        // front radius.
        layout.AddPoint(0.0, -x0 * std::tan(DegreesToRadians(90.0) - a));
    } else {
        layout.AddPoint(x0, 0.0);
    }
    // Bevel position 5 and safety-bevel position 2 end the chamfer at Z 3. AddBevelWheelBody
    // continues on the same radius at the bevel position less the front bevel width, so equal
    // values for the two subtracted amounts pass the same point twice.
    layout.AddPoint(tool.GetFrontRadius(),
                    tool.GetBevelZPosition() - tool.GetSafetyBevelZPosition());
}

// The outline of a shank tool: the cutting part over its length, then the holder.
void AddShankOutline(NToolLayout& layout, const NTool& tool, double cuttingLength) {
    // Three points make the profile. Diameter 6, cutting length 12 and shaft 10 give (3, 0), (3,
    // 12) and (5, 12). Drill and mill pass their flute length, the groover its wheel width.
    layout.AddPoint(tool.GetToolDiameter() / 2.0, 0.0);
    layout.AddPoint(tool.GetToolDiameter() / 2.0, cuttingLength);
    layout.AddPoint(tool.mShaftDiameter.GetValue() / 2.0, cuttingLength);
}

}  // namespace

// Sets up the seven profile parameters with the same names and ranges for the cutter, the Corvan
// tool and the polish wheel. It has to run before BuildLayout, which reads them back from the
// tool. The arguments are all doubles, so a swapped pair still compiles; check the order at each
// call.
void NTool::InitWheelProfile(double frontRadius, double bevelRadius, double rimlessRadius,
                             double bevelZPosition, double frontBevelWidth, double backBevelWidth,
                             double rimlessWidth) {
    // The two numbers after the name are the range handed over with the value: radii and the bevel
    // position go up to 20, bevel widths only to 5, the rimless width to 50.
    InitGeometry(&NTool::mFrontRadius, "FrontRadius", 0, 20, frontRadius);
    InitGeometry(&NTool::mBevelRadius, "BevelRadius", 0, 20, bevelRadius);
    InitGeometry(&NTool::mRimlessRadius, "RimlessRadius", 0, 20, rimlessRadius);
    InitGeometry(&NTool::mBevelZPosition, "BevelZPosition", 0, 20, bevelZPosition);
    InitGeometry(&NTool::mFrontBevelWidth, "FrontBevelWidth", 0, 5, frontBevelWidth);
    InitGeometry(&NTool::mBackBevelWidth, "BackBevelWidth", 0, 5, backBevelWidth);
    InitGeometry(&NTool::mRimlessWidth, "RimlessWidth", 0, 50, rimlessWidth);
}

// Shared by the Corvan tool, the polish wheel and the safety-bevel tool. None of these four values
// enters an outline or a description, so changing one needs no new layout.
void NTool::InitSafetyBevelCut(double safetyBevelFrontDepth, double safetyBevelBackDepth,
                               double sbOuterCuttingPosition, double sbInnerCuttingPosition) {
    // Depths may be negative, hence a range on both sides of 0, while the cutting positions below
    // start at 0.
    InitGeometry(&NTool::mSafetyBevelFrontDepth, "SafetyBevelFrontDepth", -5, 5,
                 safetyBevelFrontDepth);
    InitGeometry(&NTool::mSafetyBevelBackDepth, "SafetyBevelBackDepth", -5, 5,
                 safetyBevelBackDepth);
    InitGeometry(&NTool::mSBOuterCuttingPosition, "SBOuterCuttingPosition", 0, 10,
                 sbOuterCuttingPosition);
    InitGeometry(&NTool::mSBInnerCuttingPosition, "SBInnerCuttingPosition", 0, 10,
                 sbInnerCuttingPosition);
}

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
    // Set directly instead of through InitGeometry, so it gets no name or range here and is not in
    // the list given to MakeTwin.
    mPolishProfile.SetValue(polishProfile, true);
    InitWheelProfile(frontRadius, bevelRadius, rimlessRadius, bevelZPosition, frontBevelWidth,
                     backBevelWidth, rimlessWidth);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    // A fixed sum of the constructor arguments, for instance 5 + 2 = 7. BuildLayout needs it, so
    // it must be set first. A later change to either parameter does not update it by itself.
    mBackBevelHeight = bevelZPosition + backBevelWidth;
    mDefined = true;
    // The qualified name makes explicit that the cutter's own version runs, since a virtual call
    // in a constructor does not reach a further derived class. All geometry must be set by now.
    NCutterTool::BuildLayout();
    // Comes after the InitGeometry calls so that the copy starts from geometry that is already set
    // up.
    MakeTwin(kCutterTwin);
}

// Clearing first lets the outline be rebuilt without piling up points. The cutter has no chamfer
// and starts at full front radius. Radii 10, 12 and 9, bevel position 5, bevel widths 2 and 2,
// rimless width 10 and shaft 20 give (10, 0), (10, 3), (12, 5), (9, 7), (9, 17), (10, 17).
void NCutterTool::BuildLayout() {
    mLayout.Clear();
    mLayout.AddPoint(GetFrontRadius(), 0.0);
    AddBevelWheelBody(mLayout, *this, mBackBevelHeight);
}

void NCutterTool::Describe() {
    DescribeBevelWheel(*this, mLog.get(), "Cutter", false);
}

// Names the same members as kCutterTwin but in another order, with the rimless radius ahead of the
// bevel position. Replacing the list with kCutterTwin would therefore change the order passed on.
void NCutterTool::Register() {
    RegisterKind({&NTool::mFrontRadius, &NTool::mBevelRadius, &NTool::mRimlessRadius,
                  &NTool::mBevelZPosition, &NTool::mFrontBevelWidth, &NTool::mBackBevelWidth,
                  &NTool::mRimlessWidth, &NTool::mShaftDiameter},
                 true, true);
}

// ---- Corvan tool: a bevel wheel with a safety-bevel chamfer ----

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
    InitWheelProfile(frontRadius, bevelRadius, rimlessRadius, bevelZPosition, frontBevelWidth,
                     backBevelWidth, rimlessWidth);
    // Angle and position must be set before the layout is built, as both shape the chamfer. At 90
    // degrees the sine is 1 and the whole position comes off the front radius: 10 and 2 leave 8.
    InitGeometry(&NTool::mSafetyBevelAngle, "SafetyBevelAngle", 0, 90, safetyBevelAngle);
    InitGeometry(&NTool::mSafetyBevelZPosition, "SafetyBevelZPosition", 0, 20,
                 safetyBevelZPosition);
    InitSafetyBevelCut(safetyBevelFrontDepth, safetyBevelBackDepth, sbOuterCuttingPosition,
                       sbInnerCuttingPosition);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    // Taken from the arguments as in the cutter, so the end of the back bevel stays where
    // construction put it until this field is assigned again.
    mBackBevelHeight = bevelZPosition + backBevelWidth;
    mDefined = true;
    NCorvanTool::BuildLayout();
    MakeTwin(kBevelWheelTwin);
}

// The chamfer has to be added before the body, because the points run from the front of the wheel
// to the holder. That makes seven points, or eight when the chamfer reaches the axis.
void NCorvanTool::BuildLayout() {
    mLayout.Clear();
    AddChamferedFront(mLayout, *this);
    AddBevelWheelBody(mLayout, *this, mBackBevelHeight);
}

void NCorvanTool::Describe() {
    DescribeBevelWheel(*this, mLog.get(), "Corvan", true);
}

// Passes the same list as the polish wheel, so an edit to kChamferedWheelStored affects both
// kinds; only the first flag differs between them.
void NCorvanTool::Register() {
    RegisterKind(kChamferedWheelStored, true, false);
}

// ---- polish wheel: a bevel wheel with a safety-bevel chamfer ----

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
    // The counterpart of the polish profile that the cutter and the Corvan tool carry: a polish
    // wheel holds a cutter profile instead.
    mCutterProfile.SetValue(cutterProfile, true);
    InitWheelProfile(frontRadius, bevelRadius, rimlessRadius, bevelZPosition, frontBevelWidth,
                     backBevelWidth, rimlessWidth);
    InitGeometry(&NTool::mSafetyBevelAngle, "SafetyBevelAngle", 0, 90, safetyBevelAngle);
    InitGeometry(&NTool::mSafetyBevelZPosition, "SafetyBevelZPosition", 0, 20,
                 safetyBevelZPosition);
    // Of the kinds here, only the polish wheel sets these two speeds. They play no part in the
    // outline or the description.
    InitGeometry(&NTool::mSafetyBevelLensRPM, "SafetyBevelLensRPM", 0, 15, safetyBevelLensRPM);
    InitGeometry(&NTool::mSafetyBevelMotorRPM, "SafetyBevelMotorRPM", 0, 20, safetyBevelMotorRPM);
    InitSafetyBevelCut(safetyBevelFrontDepth, safetyBevelBackDepth, sbOuterCuttingPosition,
                       sbInnerCuttingPosition);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    // Reads the parameters back rather than adding the arguments, so it depends on
    // InitWheelProfile having run.
    mBackBevelHeight = GetBevelZPosition() + mBackBevelWidth.GetValue();
    mDefined = true;
    NPolishTool::BuildLayout();
    MakeTwin(kBevelWheelTwin);
}

// Builds the same sequence of points as the Corvan tool; only the source of the back bevel's end
// differs.
void NPolishTool::BuildLayout() {
    mLayout.Clear();
    AddChamferedFront(mLayout, *this);
    // The polish wheel follows its current back bevel, unlike the cutters.
    AddBevelWheelBody(mLayout, *this, GetBackBevelZ());
}

void NPolishTool::Describe() {
    DescribeBevelWheel(*this, mLog.get(), "Polish", true);
}

void NPolishTool::Register() {
    RegisterKind(kChamferedWheelStored, false, false);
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
    // The flute range of a drill ends at 25, that of a mill at 50, so the two setups cannot simply
    // be merged.
    InitGeometry(&NTool::mFluteLength, "FluteLength", 0, 25, fluteLength);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mDefined = true;
    NDrillTool::BuildLayout();
    MakeTwin(kShankGeometry);
}

// The holder step sits at the flute length, so a longer flute moves the holder away from the tip
// by the same amount.
void NDrillTool::BuildLayout() {
    mLayout.Clear();
    AddShankOutline(mLayout, *this, GetFluteLength());
}

void NDrillTool::Describe() {
    DescribeTool(*this, mLog.get(), "Drill",
                 {{"   Drill Radius:  %0.2f", GetToolDiameter() / 2.0},
                  {"   Flute Length:  %0.2f", GetFluteLength()}});
}

// Registers exactly what MakeTwin received, with nothing added.
void NDrillTool::Register() {
    RegisterKind(kShankGeometry, false, false);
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
    // Not part of kShankGeometry and set without a range. Register adds it to the shank geometry,
    // which is why the mill cannot reuse the drill's list.
    mRimlessCuttingPosition.SetValue(rimlessCuttingPosition, true);
    mSizeSelectable = sizeSelectable;
    // A mill carves; it never roughs with a spiral.
    mDefined = false;
    NMillTool::BuildLayout();
    MakeTwin(kShankGeometry);
}

void NMillTool::BuildLayout() {
    mLayout.Clear();
    AddShankOutline(mLayout, *this, GetFluteLength());
}

// The value labelled "Rimless Radius" is half the tool diameter, so a diameter of 20 is written as
// 10.00. It is not mRimlessRadius, which the mill's constructor leaves alone.
void NMillTool::Describe() {
    DescribeTool(*this, mLog.get(), "Mill",
                 {{"   Rimless Radius:  %0.2f", GetToolDiameter() / 2.0},
                  {"   Length:  %0.2f", GetFluteLength()}});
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
    // The only groover dimension whose range reaches below 0. The offset is described but does not
    // shift the outline.
    InitGeometry(&NTool::mGrooverOffset, "GrooverOffset", -1, 20, grooverOffset);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    // The small shaft is copied and registered, but the outline and the description use
    // mShaftDiameter for the holder.
    InitGeometry(&NTool::mSmallShaftDiameter, "SmallShaftDiameter", 0, 50, smallShaftDiameter);
    mDefined = true;
    NGrooveTool::BuildLayout();
    MakeTwin(kGrooveGeometry);
}

// The wheel width takes the place of the flute length. Diameter 20, width 0.6 and shaft 12 give
// (10, 0), (10, 0.6) and (6, 0.6).
void NGrooveTool::BuildLayout() {
    mLayout.Clear();
    AddShankOutline(mLayout, *this, GetGrooverWidth());
}

void NGrooveTool::Describe() {
    DescribeTool(*this, mLog.get(), "Groove",
                 {{"   Wheel Radius:  %0.2f", GetToolDiameter() / 2.0},
                  {"   Wheel Width:  %0.2f", GetGrooverWidth()},
                  {"   Wheel Offset:  %0.2f", GetGrooverOffset()}});
}

void NGrooveTool::Register() {
    RegisterKind(kGrooveGeometry, false, false);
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
    // This kind keeps its radius in mFrontRadius under a name of its own, so GetFrontRadius
    // returns the safety-bevel radius in BuildLayout and Describe.
    InitGeometry(&NTool::mFrontRadius, "SafetyBevelRadius", 0, 20, safetyBevelRadius);
    InitGeometry(&NTool::mSafetyBevelZPosition, "SafetyBevelZPosition", 0, 20,
                 safetyBevelZPosition);
    InitGeometry(&NTool::mFrontSafetyBevelAngle, "FrontSafetyBevelAngle", 0, 90,
                 frontSafetyBevelAngle);
    // The general safety-bevel angle serves as the back angle here, beside the separate front
    // angle. GetSafetyBevelAngle therefore means the back side for this kind.
    InitGeometry(&NTool::mSafetyBevelAngle, "BackSafetyBevelAngle", 0, 90, backSafetyBevelAngle);
    InitSafetyBevelCut(safetyBevelFrontDepth, safetyBevelBackDepth, sbOuterCuttingPosition,
                       sbInnerCuttingPosition);
    InitGeometry(&NTool::mShaftDiameter, "ShaftDiameter", 0, 50, shaftDiameter);
    mDefined = true;
    NSafetyBevelTool::BuildLayout();
    MakeTwin(kSafetyBevelTwin);
}

// The outline rises to the full radius at the safety-bevel position and mirrors back to x0 at
// twice that Z. Radius 10, position 2 and a front angle of 30 degrees give (9, 0), (10, 2) and (9,
// 4).
void NSafetyBevelTool::BuildLayout() {
    const double radius = GetFrontRadius();
    const double z = GetSafetyBevelZPosition();
    const double x0 = radius - z * std::sin(DegreesToRadians(GetFrontSafetyBevelAngle()));
    mLayout.Clear();
    mLayout.AddPoint(x0, 0.0);
    mLayout.AddPoint(radius, z);
    mLayout.AddPoint(x0, 2.0 * z);
}

void NSafetyBevelTool::Describe() {
    DescribeTool(*this, mLog.get(), "Safety Bevel",
                 {{"   Safety Bevel Radius:  %0.2f", GetFrontRadius()},
                  {"   Safety Bevel Z Position:  %0.2f", GetSafetyBevelZPosition()},
                  {"   Front Safety Bevel Angle:  %0.2f", GetFrontSafetyBevelAngle()},
                  {"   Back Safety Bevel Angle:  %0.2f", GetSafetyBevelAngle()}});
}

void NSafetyBevelTool::Register() {
    RegisterKind({&NTool::mFrontRadius, &NTool::mFrontSafetyBevelAngle, &NTool::mSafetyBevelAngle,
                  &NTool::mSafetyBevelZPosition, &NTool::mSafetyBevelFrontDepth,
                  &NTool::mSafetyBevelBackDepth, &NTool::mSBOuterCuttingPosition,
                  &NTool::mSBInnerCuttingPosition},
                 false, false);
}

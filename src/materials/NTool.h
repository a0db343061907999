#pragma once
// One physical tool the spindle can take from the tool store, with everything the program knows
// of it as named, observable parameters: its identity in the catalogue, its holder position, its
// geometry, its life and use counters and its measured length. Each kind of tool (cutter, Corvan
// tool, polish wheel, drill-mill, mill, groover, safety-bevel tool) names the geometry it uses,
// registers it for "tools.xml" and draws its profile outline from it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/core/NLog.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupAddress.h"

class NSetupSystem;

// Tool type codes.
namespace NToolType {
inline constexpr int32_t Polish = 3;
inline constexpr int32_t Groove = 5;
inline constexpr int32_t DrillMill = 6;
inline constexpr int32_t Drill = 7;
inline constexpr int32_t Mill = 8;
inline constexpr int32_t Cutter = 9;
inline constexpr int32_t Corvan = 12;
inline constexpr int32_t SafetyBevel = 13;
}  // namespace NToolType

// One point of a tool outline: the distance from the axis and the height above the front face.
struct ToolDataStruct {
    double radius = 0.0;
    double height = 0.0;
    bool operator==(const ToolDataStruct&) const = default;
};

// The outline of a tool from its front face to its shaft; consecutive points are joined by
// straight segments.
class NToolLayout {
public:
    void Clear() { mPoints.clear(); }
    void AddPoint(double radius, double height) { mPoints.push_back({radius, height}); }
    std::vector<ToolDataStruct> Copy() const { return mPoints; }
    size_t GetCount() const { return mPoints.size(); }

private:
    std::vector<ToolDataStruct> mPoints;
};

class NTool {
public:
    // A blank tool: a placeholder and the holder of a tool's factory geometry.
    NTool();
    virtual ~NTool();
    NTool(const NTool&) = delete;
    NTool& operator=(const NTool&) = delete;

    // Sets the geometry of the kind from the factory copy, with logging.
    virtual void RestoreFromTwin();
    // Copies the geometry of the kind into the factory copy.
    virtual void SaveToTwin();
    // Redraws the outline from the current parameters.
    virtual void BuildLayout() {}
    // Writes the tool's description to the log.
    virtual void Describe() {}
    // Builds the two setup addresses, registers the parameters and reads "tools.xml". A stored
    // "ToolID", "Type" or "Profile" that differs from the catalogue's is reported and not taken.
    virtual void Register();

    // The setup system the tool registers with, set before Register (which refuses without one).
    void SetSetupSystem(NSetupSystem* setup) { mSetup = setup; }
    // Whether the last Register found identity values in "tools.xml" that were not the tool's.
    bool HadIdentityMismatch() const { return mIdentityMismatch; }

    int32_t GetToolId() const { return mToolID.GetValue(); }
    int32_t GetType() const { return mType.GetValue(); }
    int32_t GetProfile() const { return mProfile.GetValue(); }
    int32_t GetPosition() const { return mPosition.GetValue(); }
    double GetFrontRadius() const { return mFrontRadius.GetValue(); }
    double GetBevelRadius() const { return mBevelRadius.GetValue(); }
    double GetBevelZPosition() const { return mBevelZPosition.GetValue(); }
    double GetRadius() const;
    double GetCutRadius() const { return GetRadius(); }
    double GetBackBevelZ() const { return mBevelZPosition.GetValue() + mBackBevelWidth.GetValue(); }
    double GetFrontWidth() const;
    double GetBackWidth() const;
    double GetTotalWidth() const { return GetFrontWidth() + GetBackWidth(); }
    double GetRimlessWidth() const { return mRimlessWidth.GetValue(); }
    double GetToolDiameter() const { return mToolDiameter.GetValue(); }
    double GetFluteLength() const { return mFluteLength.GetValue(); }
    double GetGrooverWidth() const { return mGrooverWidth.GetValue(); }
    double GetGrooverOffset() const { return mGrooverOffset.GetValue(); }
    double GetSafetyBevelAngle() const { return mSafetyBevelAngle.GetValue(); }
    double GetFrontSafetyBevelAngle() const { return mFrontSafetyBevelAngle.GetValue(); }
    double GetSafetyBevelZPosition() const { return mSafetyBevelZPosition.GetValue(); }
    // The calibration cut's depth while one is set, else the stored depth.
    double GetSafetyBevelFrontDepth() const {
        const double cut = mCutSafetyBevelDepth.load();
        return cut >= 0.0 ? cut : mSafetyBevelFrontDepth.GetValue();
    }
    double GetSafetyBevelBackDepth() const {
        const double cut = mCutSafetyBevelDepth.load();
        return cut >= 0.0 ? cut : mSafetyBevelBackDepth.GetValue();
    }
    // A tool-size calibration cuts both safety bevels at one nominal depth: while it is set
    // (below 0: none) the tool answers it for both depths. The parameters, and so "tools.xml",
    // keep the tool's own depths whenever the setup files are saved.
    void SetCutSafetyBevelDepth(double depth) { mCutSafetyBevelDepth.store(depth); }
    double GetCutSafetyBevelDepth() const { return mCutSafetyBevelDepth.load(); }
    double GetSBOuterCuttingPosition() const { return mSBOuterCuttingPosition.GetValue(); }
    double GetSBInnerCuttingPosition() const { return mSBInnerCuttingPosition.GetValue(); }
    double GetSmallShaftDiameter() const { return mSmallShaftDiameter.GetValue(); }
    double GetToolLife() const { return mToolLife.GetValue(); }
    double GetLength() const { return mLength.GetValue(); }
    bool IsDefined() const { return mDefined; }
    bool IsSizeSelectable() const { return mSizeSelectable; }
    std::vector<ToolDataStruct> GetLayout() const { return mLayout.Copy(); }
    const NSetupAddress* GetToolsAddress() const { return mToolsAddress.get(); }
    const NSetupAddress* GetCountersAddress() const { return mCountersAddress.get(); }

    // Geometry taken over from the older settings file: "Position" and the listed values are set
    // without logging, then the outline is redrawn.
    void SetCutterGeometry(int32_t position, double frontRadius, double bevelRadius,
                           double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                           double backBevelWidth, double rimlessWidth, double shaftDiameter,
                           double toolLife, double length);
    void SetCorvanGeometry(int32_t position, double frontRadius, double bevelRadius,
                           double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                           double backBevelWidth, double rimlessWidth, double safetyBevelAngle,
                           double safetyBevelZPosition, double safetyBevelFrontDepth,
                           double safetyBevelBackDepth, double sbOuterCuttingPosition,
                           double sbInnerCuttingPosition, double shaftDiameter, double toolLife,
                           double length);
    void SetPolishGeometry(int32_t position, double frontRadius, double bevelRadius,
                           double rimlessRadius, double bevelZPosition, double frontBevelWidth,
                           double backBevelWidth, double rimlessWidth, double safetyBevelAngle,
                           double safetyBevelZPosition, double safetyBevelLensRPM,
                           double safetyBevelMotorRPM, double safetyBevelFrontDepth,
                           double safetyBevelBackDepth, double sbOuterCuttingPosition,
                           double sbInnerCuttingPosition, double shaftDiameter, double toolLife,
                           double length);
    void SetDrillGeometry(int32_t position, double toolDiameter, double fluteLength,
                          double shaftDiameter, double toolLife, double length);
    void SetMillGeometry(int32_t position, double toolDiameter, double fluteLength,
                         double shaftDiameter, double toolLife, double length);
    void SetGrooveGeometry(int32_t position, double toolDiameter, double grooverWidth,
                           double grooverOffset, double shaftDiameter, double smallShaftDiameter,
                           double toolLife, double length);

    // Integer and text parameters.
    NIntParam mToolID, mType, mProfile, mPolishProfile, mCutterProfile;
    NStringParam mTypeName, mProfileName, mToolImageFile, mToolDetailFile;
    NIntParam mPosition;
    // Real parameters; those a kind does not name stay "(none)" and are never stored.
    NDoubleParam mFrontRadius, mBevelRadius, mBevelZPosition, mRimlessRadius;
    NDoubleParam mFrontBevelWidth, mBackBevelWidth, mRimlessWidth, mToolDiameter, mFluteLength,
        mGrooverWidth, mGrooverOffset, mSafetyBevelAngle, mFrontSafetyBevelAngle,
        mSafetyBevelZPosition, mSafetyBevelLensRPM, mSafetyBevelMotorRPM, mSafetyBevelFrontDepth,
        mSafetyBevelBackDepth, mSBOuterCuttingPosition, mSBInnerCuttingPosition, mShaftDiameter,
        mSmallShaftDiameter, mToolLife, mCount, mLength, mRimlessCuttingPosition;

protected:
    // The common part of every kind's constructor.
    NTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
          const std::string& profileName, const std::string& toolImageFile,
          const std::string& toolDetailFile, int32_t position, double toolLife, double count,
          double length);

    using Member = NDoubleParam NTool::*;
    // Names, limits and sets one geometry parameter.
    void InitGeometry(Member member, const char* name, double min, double max, double value);
    // The profile every bevel wheel (cutter, Corvan tool, polish wheel) names.
    void InitWheelProfile(double frontRadius, double bevelRadius, double rimlessRadius,
                          double bevelZPosition, double frontBevelWidth, double backBevelWidth,
                          double rimlessWidth);
    // The depths and cutting positions of a safety-bevel cut.
    void InitSafetyBevelCut(double safetyBevelFrontDepth, double safetyBevelBackDepth,
                            double sbOuterCuttingPosition, double sbInnerCuttingPosition);
    // Registers the kind's parameters after the common ones, then reads "tools.xml".
    void RegisterKind(const std::vector<Member>& members, bool polishProfile, bool cutterProfile);
    // Copies the listed geometry between the tool and its factory copy.
    void RestoreMembers(const std::vector<Member>& members);
    void SaveMembers(const std::vector<Member>& members);
    // Creates the factory copy and fills it; the listed geometry is what the copy keeps.
    void MakeTwin(const std::vector<Member>& twinMembers);
    // Sets a parameter without logging, telling the observers.
    static void SetQuiet(NDoubleParam& p, double value) { p.SetValue(value, true); }

    bool mDefined = false;
    std::unique_ptr<NLogSource> mLog;
    std::atomic<double> mCutSafetyBevelDepth{-1.0};
    NToolLayout mLayout;
    std::unique_ptr<NSetupAddress> mToolsAddress;
    std::unique_ptr<NSetupAddress> mCountersAddress;
    std::unique_ptr<NTool> mTwin;
    double mBackBevelHeight = 0.0;
    bool mSizeSelectable = false;

private:
    // The identity, holder position, life, count and length every tool has.
    void InitCommon(int32_t toolId, int32_t type, int32_t profile, int32_t polishProfile,
                    const std::string& typeName, const std::string& profileName,
                    const std::string& toolImageFile, const std::string& toolDetailFile,
                    int32_t position, double toolLife, double count, double length);
    void ClearKindGeometry();
    // Parts of the geometry taken over from the older settings file, set without logging.
    void SetWheelProfileQuiet(double frontRadius, double bevelRadius, double rimlessRadius,
                              double bevelZPosition, double frontBevelWidth, double backBevelWidth,
                              double rimlessWidth);
    void SetSafetyBevelCutQuiet(double safetyBevelFrontDepth, double safetyBevelBackDepth,
                                double sbOuterCuttingPosition, double sbInnerCuttingPosition);
    // The holder, life and length every kind ends with; then the outline is redrawn.
    void FinishGeometryQuiet(double shaftDiameter, double toolLife, double length);
    void RegisterParam(const NSetupAddress& address, NParam* param);
    void CheckIdentity(int32_t toolId, int32_t type, int32_t profile);

    NSetupSystem* mSetup = nullptr;
    // The geometry the factory copy keeps (the kind's own table); none for a blank tool.
    const std::vector<Member>* mTwinMembers = nullptr;
    // The registrations made, so the tool can withdraw them when it goes.
    std::vector<std::pair<const NSetupAddress*, NParam*>> mRegistered;
    bool mIdentityMismatch = false;
};

class NCutterTool : public NTool {
public:
    NCutterTool(int32_t toolId, int32_t type, int32_t profile, int32_t polishProfile,
                const std::string& typeName, const std::string& profileName,
                const std::string& toolImageFile, const std::string& toolDetailFile,
                int32_t position, double frontRadius, double bevelRadius, double rimlessRadius,
                double bevelZPosition, double frontBevelWidth, double backBevelWidth,
                double rimlessWidth, double shaftDiameter, double toolLife, double count,
                double length);
    void BuildLayout() override;
    void Describe() override;
    void Register() override;
};

class NCorvanTool : public NTool {
public:
    NCorvanTool(int32_t toolId, int32_t type, int32_t profile, int32_t polishProfile,
                const std::string& typeName, const std::string& profileName,
                const std::string& toolImageFile, const std::string& toolDetailFile,
                int32_t position, double frontRadius, double bevelRadius, double rimlessRadius,
                double bevelZPosition, double frontBevelWidth, double backBevelWidth,
                double rimlessWidth, double safetyBevelAngle, double safetyBevelZPosition,
                double safetyBevelFrontDepth, double safetyBevelBackDepth,
                double sbOuterCuttingPosition, double sbInnerCuttingPosition, double shaftDiameter,
                double toolLife, double count, double length);
    void BuildLayout() override;
    void Describe() override;
    void Register() override;
};

class NPolishTool : public NTool {
public:
    NPolishTool(int32_t toolId, int32_t type, int32_t profile, int32_t cutterProfile,
                const std::string& typeName, const std::string& profileName,
                const std::string& toolImageFile, const std::string& toolDetailFile,
                int32_t position, double frontRadius, double bevelRadius, double rimlessRadius,
                double bevelZPosition, double frontBevelWidth, double backBevelWidth,
                double rimlessWidth, double safetyBevelAngle, double safetyBevelZPosition,
                double safetyBevelLensRPM, double safetyBevelMotorRPM, double safetyBevelFrontDepth,
                double safetyBevelBackDepth, double sbOuterCuttingPosition,
                double sbInnerCuttingPosition, double shaftDiameter, double toolLife, double count,
                double length);
    void BuildLayout() override;
    void Describe() override;
    void Register() override;
};

class NDrillTool : public NTool {
public:
    NDrillTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
               const std::string& profileName, const std::string& toolImageFile,
               const std::string& toolDetailFile, int32_t position, double toolDiameter,
               double fluteLength, double shaftDiameter, double toolLife, double count,
               double length);
    void BuildLayout() override;
    void Describe() override;
    void Register() override;
};

class NMillTool : public NTool {
public:
    NMillTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
              const std::string& profileName, const std::string& toolImageFile,
              const std::string& toolDetailFile, int32_t position, double toolDiameter,
              double fluteLength, double shaftDiameter, double toolLife, double count,
              double length, double rimlessCuttingPosition, bool sizeSelectable);
    void BuildLayout() override;
    void Describe() override;
    void Register() override;
};

class NGrooveTool : public NTool {
public:
    NGrooveTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
                const std::string& profileName, const std::string& toolImageFile,
                const std::string& toolDetailFile, int32_t position, double toolDiameter,
                double grooverWidth, double grooverOffset, double shaftDiameter,
                double smallShaftDiameter, double toolLife, double count, double length);
    void BuildLayout() override;
    void Describe() override;
    void Register() override;
};

class NSafetyBevelTool : public NTool {
public:
    NSafetyBevelTool(int32_t toolId, int32_t type, int32_t profile, const std::string& typeName,
                     const std::string& profileName, const std::string& toolImageFile,
                     const std::string& toolDetailFile, int32_t position, double safetyBevelRadius,
                     double safetyBevelZPosition, double frontSafetyBevelAngle,
                     double backSafetyBevelAngle, double safetyBevelFrontDepth,
                     double safetyBevelBackDepth, double sbOuterCuttingPosition,
                     double sbInnerCuttingPosition, double shaftDiameter, double toolLife,
                     double count, double length);
    void BuildLayout() override;
    void Describe() override;
    void Register() override;
};

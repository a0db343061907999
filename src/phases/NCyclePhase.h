#pragma once
// The base of every phase of an edging plan (probing, roughing, finishing, polishing, safety
// beveling, grooving, shelving, drilling, verification, pausing, tool change). The planning
// thread sees a phase only through its small interface (NPhase); the plan and the phase kinds
// see the rest. It holds what the phases share: the phase type and its names, the eye, tool and
// cycle parameters, the shapes a cutting phase works with (current, start path, target, cut, final
// path, working shape), the tool-path points, the link to the previous phase of the plan and the
// values handed along it, and the phase's part of the data document in the job file.
//
// The geometry shared by the cutting phases is split over several files; what is plain geometry
// of its arguments lies in NPhaseGeometry (and NShapeGeometry below it), the phase only hands in
// its tool, blade radius, corners and the tilt of its reference phase:
//   NCyclePhase.cpp          names, plan values, linked values, published path, chain lookups
//   NCyclePhaseShapes.cpp    current, target and safety-bevel shapes; tool-centre paths
//   NCyclePhaseHeights.cpp   Z positions, base positions, finishing tilt
//   NCyclePhasePoints.cpp    collision checks, tool-path points and their timing
//   NPhaseDataDocument.cpp   the tool-path branch and the finishing data in the job file
//
// Threads: a phase is built, calculated and destroyed on the planning thread. OnMachineDone and
// CancelMachineWait run on the thread that hands the machine's answer (or the owner's stop) to
// the planning thread; they touch nothing but the phase's machine wait and what a derived phase
// guards itself. Lengths are mm, angles radians.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/pathpoints/NToolPathPoint.h"
#include "src/phases/NMachineWait.h"
#include "src/phases/NPhase.h"
#include "src/phases/NPhaseGeometry.h"
#include "src/phases/NPhaseTypes.h"
#include "src/phases/NShapeGeometry.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPathPhase.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NXml.h"

class NEye;
class NLens;
class NBevel;
class NTool;
class NCycleParams;
class NToolPathCollisionChecker;
class NProbeDataSource;

class NCyclePhase : public NToolPathPhase, public NPhase {
public:
    NCyclePhase();
    ~NCyclePhase() override;
    NCyclePhase(const NCyclePhase&) = delete;
    NCyclePhase& operator=(const NCyclePhase&) = delete;

    // ---- Operations a phase kind may override ----
    // The holder position of the phase's tool, 0 without a tool; fixed numbers for the phases
    // without a cutting tool.
    int32_t GetToolNumber() const override;
    // Takes the running cut offset of the plan's backward pass and answers the one for the
    // phase before (see NCyclePhase.cpp).
    virtual double SetCutOffset(double running);
    // Writes the data document as last read and changed (mDataDocument) to the phase's file,
    // indented; nothing without a file name or when the file could not be read (it is kept).
    // The caller holds the file's document lock from the read to this write.
    virtual void WriteDataDocument();
    virtual bool HasWork() { return mHasWork; }
    // Whether the operator must confirm before the phase runs; the question is mLinkedValue.
    virtual bool TakeLinkedValue();
    // The question the phase after this one must put to the operator (0 none).
    virtual int32_t GetValueForNextPhase() { return 0; }
    // 0, or the error number that stops the plan.
    virtual int32_t CheckCollisions() { return 0; }
    // 0, or the question about a tilt reduction.
    virtual int32_t CheckTilt() { return 0; }
    void CalculateToolPath() override = 0;
    // Blocks the planning thread until the machine (or the operator) is done with the phase;
    // returns at once for phases that need nothing.
    void WaitForMachine() override {}
    // The machine cycle's answer (from its thread); the source gives the probe data.
    void OnMachineDone(const NProbeDataSource* source) override { (void)source; }
    // The owner's stop: a phase waiting in WaitForMachine returns, and none waits afterwards.
    void CancelMachineWait() override { mMachineWait.Cancel(); }
    virtual double GetSmallestRadius(double& angle);
    virtual void CalculateZPositions(double heightOffset);
    virtual void RotateShape(NShape& shape);
    virtual void ApplyFinishingTilt(NShape& shape);
    virtual void AdjustWrap(NShape& shape) { (void)shape; }
    virtual void BuildToolPathPoints();

    // ---- Set-up by the planner ----
    void SetOwnCutOffset(double offset) { mOwnCutOffset = offset; }
    // Links the phase after the one the holder holds, and the holder then holds this phase.
    void LinkAfter(NCyclePhase*& holder);
    // Stored x 10 and limited to 0..200.
    void SetChuckPressure(double pressure);
    void SetThinGrooveEdge(double value) { mThinGrooveEdge = value; }
    void SetSafetyBevelEdgeWarning(bool warning) { mSafetyBevelEdgeWarning = warning; }
    void SetMinSafetyBevelEdge(double value) override { mMinSafetyBevelEdge = value; }
    void SetCycleParams(NCycleParams* params) { mCycleParams = params; }
    void SetCollisionChecker(NToolPathCollisionChecker* checker) { mCollisionChecker = checker; }
    void SetProgressCallback(NProgressCallback callback) { mProgressCallback = callback; }
    void SetDebugDump(const NDebugDump& dump) { mDebugDump = dump; }
    void SetHasWork(bool hasWork) { mHasWork = hasWork; }
    void SetLensData(double frontCurve, double thickness) override;
    void SetSequenceIndex(int32_t index) { mSequenceIndex = index; }
    void SetInitialProbeFlag(bool flag) { mInitialProbeFlag = flag; }

    // ---- The planning thread's calculation steps ----
    // Logs the lens data and takes the tilt reduction of the phase before.
    void PrepareCalculation() override;
    // A new published path of the phase's points and values.
    std::unique_ptr<NPhaseToolPath> CreatePhaseToolPath() override;
    // The error that stopped the last calculation (0 none): a failed processor chain.
    int32_t GetCalculationError() const override { return mCalculationError; }
    // Writes the final tool path into the data document (the plan's last finishing-kind phase).
    void WriteFinalToolPath();

    // ---- Names and values ----
    int32_t GetType() const override { return mType; }
    int32_t GetBaseType() const { return NPhaseType::BaseType(mType); }
    const char* GetDisplayName() const override { return NPhaseType::DisplayName(mType); }
    const char* GetKeyName() const { return NPhaseType::KeyName(mType); }
    double GetFrontCurve() const override { return mFrontCurve; }
    double GetThickness() const override { return mThickness; }
    double GetEndAngle() const { return mEndAngle; }
    double GetCutOffset() const { return mCutOffset; }
    double GetOwnCutOffset() const { return mOwnCutOffset; }
    double GetChuckPressure() const { return mChuckPressure; }
    double GetMinSafetyBevelEdge() const { return mMinSafetyBevelEdge; }
    double GetMaxEdgeThinning() const override { return mMaxEdgeThinning; }
    double GetTiltReduction() const { return mTiltReduction; }
    double GetTiltReductionDegrees() const override;
    double GetLimitTiltReductionDegrees() const override;
    int32_t GetLinkedValue() const { return mLinkedValue; }
    int32_t GetSequenceIndex() const { return mSequenceIndex; }
    double GetBladeRadius() const { return mBladeRadius; }
    bool IsBevelled() const { return mBevelFlag; }
    bool GetInitialProbeFlag() const { return mInitialProbeFlag; }
    NCyclePhase* GetPreviousPhase() const { return mPreviousPhase; }
    NTool* GetTool() const { return mTool; }
    NEye* GetEye() const { return mEye; }
    const std::string& GetDataFileName() const { return mDataFileName; }
    int32_t GetEyeSide() const { return mEyeSide; }

    // The shapes, for the phases after this one and for inspection.
    const NShape& GetCurrentShape() const { return mCurrentShape; }
    const NShape& GetStartPath() const { return mStartPath; }
    const NShape& GetTargetShape() const { return mTargetShape; }
    const NShape& GetCutShape() const { return mCutShape; }
    const NShape& GetFinalPath() const { return mFinalPath; }
    const NShape& GetWorkingShape() const { return mWorkingShape; }
    const std::vector<NToolPathPoint>& GetToolPathPoints() const { return mToolPathPoints; }
    const std::vector<CornerStruct>& GetCorners() const { return mCorners; }

    // ---- Chain lookups ----
    // The nearest earlier phase of exactly that type.
    NCyclePhase* FindLinkedPhase(int32_t type) const;
    // Wet polishing, else dry polishing, else finishing, else finishing data.
    NCyclePhase* FindFinishingReferencePhase() const;
    // The cut shape of the earlier finishing or polishing phase with the smallest blade radius
    // (a finishing-data phase: its working shape's first loop); the shape stays as it was when
    // there is none.
    void GetFinishingReferenceShape(NShape& shape);
    // The tilt of the working shape at the angle: the largest interpolated on the steps that
    // hold it; 0 when none does. A shelving phase answers with its previous phase's.
    double GetTiltAtAngle(double angle) const;
    // For the finishing reference phase's tool (else the phase's own): kind 0 front radius,
    // kind 1 radius, each minus the bevel radius; 0 without the bevel flag.
    double GetBevelRadiusDifference(int32_t kind) const;
    void CopyShapesFromPrevious();

    // ---- Shapes (NCyclePhaseShapes.cpp) ----
    void PrepareTargetShape();
    void TakeCurrentShape();
    void PrepareShapes();
    // The final shape, or for a shelving phase its previous phase's.
    const NShape* GetReferenceFinalShape() const;
    void PrepareShelfShapes();
    void BuildBackSafetyBevelShapes();
    void BuildFrontSafetyBevelShapes();
    void OffsetBackSafetyBevelShape(const NShape& shape, NShape& out);
    void OffsetFrontSafetyBevelShape(const NShape& shape, NShape& out);
    using NTriangle = NPhaseGeometry::NBevelTriangle;
    NTriangle SolveBackBevelTriangle(double tilt, double bevelAngle) const;
    NTriangle SolveFrontBevelTriangle(double angle, double tilt, double bevelAngle) const;
    void ProjectBackBevelEdge(NShape& shape, double offset);
    void ProjectFrontBevelEdge(NShape& shape, double offset);
    // The tilt of the finishing reference phase at an angle; empty when there is none.
    NPhaseGeometry::NTiltAt ReferenceTilt() const;
    void ApplyGrooveTiltToRadii();
    void ApplyFinishingTiltToRadii();
    void BuildToolCentrePath(NShape& out, const NShape& shape);
    void BuildFinalPath();
    void BuildStartPath();
    void GetFinishedShape(NShape& out);
    void BuildCutShapeFromPath(NShape& out, const NShape& path, size_t first, size_t last);
    void ExtractClosedLoop(NShape& out, const NShape& path);

    // ---- Heights and tilts (NCyclePhaseHeights.cpp) ----
    void SetBasePositions(NShape& shape);
    void SetOffsetBasePoint(const NShape& shape, size_t source, NPoint& target);
    void CalculateFrontSafetyBevelZ(NShape& shape);
    double GetGrooveTiltReduction(const NPoint& point) const;

    // ---- Checks and points (NCyclePhasePoints.cpp) ----
    bool CheckToolCollision(const std::vector<NToolPathPoint>& path);
    bool CheckProbeCollision(const std::vector<NToolPathPoint>& path);
    // With reduceTilt, raises the collision tilt reduction in 1-degree steps until each point is
    // free or its tilt is used up, and answers whether the phase works with a reduction; a point
    // that no reduction frees is passed over by the walk, and the path is then tested again with
    // the reduction reached: stillColliding tells whether any point still collides. Without
    // reduceTilt, answers whether any point collides.
    bool CheckPathCollisions(const std::vector<NToolPathPoint>& path, bool reduceTilt,
                             bool* stillColliding = nullptr);
    void ComputeToolPathTiming();

    // ---- Data document (NPhaseDataDocument.cpp) ----
    void SetDataFile(const std::string& fileName, int32_t side) override;
    // Reads the file again into the data document and answers the eye's side node of its
    // tool-path branch ("Job"/"ToolPath"/"Right" or "Left", each made where missing), emptied
    // when clear is set; a null node when the file cannot be read.
    NUtils::NXmlElement OpenDataSide(bool clear);
    // The side node (not cleared) with a new element named by the phase's key name appended.
    NUtils::NXmlElement AddPhaseDataNode();
    // Empties the eye's tool-path branch.
    void ClearDataDocument();
    // Adds the cycle's axis adjustment to every C and appends the phase's element.
    void WriteToolPathData();
    void WriteFinalToolPathData(const NShape& shape);
    // The finishing data of the eye ("Job"/"Data"/side/"FinishingData").
    void WriteDataPoints(const std::vector<NPoint>& points, bool fullRim,
                         const NTool* tool) override;
    // Reads the finishing data back into a finishing-data phase (type 12).
    void ReadFinishingData();

    // ---- What the tool-path processors see of the phase ----
    double GetPhaseTiltAt(double angle) const override { return GetTiltAtAngle(angle); }
    std::vector<NPoint> GetShapePoints() const override { return mCutShape; }
    double GetBevelToolDepth(int32_t variant) const override {
        return GetBevelRadiusDifference(variant);
    }

protected:
    // Reads the file again into the data document and answers its "Job" element (a new
    // document of that top element when the file is missing or has none); a null element when
    // the file exists and cannot be read or parsed.
    NUtils::NXmlElement OpenDataJob();
    // The collision test of the cutting phases: one point at the smallest radius (with its Z
    // when given), turned into a tool-path point and asked about; the error number on
    // collision.
    int32_t CheckSmallestRadiusCollision(int32_t collisionError, const double* z = nullptr);
    // Runs the calculation system's chain; a failure is logged and kept as the calculation
    // error. Answers whether the chain completed.
    bool RunCalculationSystem();
    // A new calculation system for the phase (it replaces the previous one).
    NPhaseCalculationSystem& NewCalculationSystem(const std::string& name);
    void ReportProgress();
    // The finished lens of the eye and its bevel rule (null when missing).
    NLens* FinishedLens() const;
    const NBevel* Bevel() const;
    // Copies the published points of a processor's output into a shape (X/Y, Z, tilt, base and
    // final points).
    static void StorePath(const NListOfPoint5D& list, NShape& shape);
    // Copies the working points of an output (polar, base polar, Z, tilt) into a shape.
    static void StoreWorkingPoints(const NListOfPoint5D& list, NShape& shape);
    static void StorePoints(const std::vector<NPoint5D>& points, NShape& shape);
    void LogCreatedPath();
    // Projects the edge onto the finished lens's probed back or front (ProjectBevelEdge).
    void ProjectFinishedEdge(NShape& shape, double offset, bool back);

    int32_t mType = 0;
    NEye* mEye = nullptr;
    NToolPathCollisionChecker* mCollisionChecker = nullptr;
    std::unique_ptr<NPhaseCalculationSystem> mCalculationSystem;
    NCycleParams* mCycleParams = nullptr;
    double mEndAngle = 0.0;
    bool mHasWork = true;
    int32_t mLinkedValue = 0;
    int32_t mOwnLinkedValue = 0;
    double mTiltReduction = 0.0;
    double mLimitTiltReduction = 0.0;
    double mMaxEdgeThinning = 0.0;
    double mChuckPressure = 0.0;
    double mThinGrooveEdge = 0.0;
    bool mSafetyBevelEdgeWarning = false;
    double mMinSafetyBevelEdge = 0.0;
    int32_t mMode = 1;
    int32_t mProgressTag = 0;
    int32_t mProgressCount = 0;
    int32_t mProgressTotal = 0;
    const NShape* mFinalShape = nullptr;
    NShape mCurrentShape;
    NShape mStartPath;
    NShape mTargetShape;
    NShape mCutShape;
    NShape mFinalPath;
    NShape mAlternativeFinalPath;
    NShape mWorkingShape;
    std::vector<CornerStruct> mCorners;
    std::vector<NToolPathPoint> mToolPathPoints;
    NCyclePhase* mPreviousPhase = nullptr;
    double mFeed = 0.0;
    double mFeedRate = 0.0;
    double mOwnCutOffset = 0.0;
    double mCutOffset = 0.0;
    double mFrontCurve = 0.0;
    double mThickness = 0.0;
    bool mBevelFlag = false;
    double mLapFactor = 0.0;
    double mZOffset = 0.0;
    double mSpindleSpeed = 0.0;
    bool mMister = false;
    bool mAirOnly = false;
    std::string mDataFileName;
    int32_t mEyeSide = 0;
    // The job file as last read by OpenDataSide (or OpenDataJob), with this phase's changes.
    NUtils::NXmlDocument mDataDocument;
    bool mDataDocumentReadable = false;
    NProgressCallback mProgressCallback = nullptr;
    int32_t mSequenceIndex = 0;
    NTool* mTool = nullptr;
    double mBladeRadius = 0.0;
    bool mInitialProbeFlag = false;
    int32_t mCalculationError = 0;
    NDebugDump mDebugDump;
    NMachineWait mMachineWait;
    NLogSource mLog{"CyclePhase"};
};

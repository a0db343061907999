#pragma once
// The machine's geometric offsets and the conversions between axis positions and the positions
// the rest of the system reasons in: the tool tip on the lens, the probe tips, the probe pad, the
// tool store and the collision model's frame. It moves the axes to such positions one axis at a
// time, each move checked against the collision model first, and checks single positions, axis
// clearances and straight moves for the NC program writer, the tool-path planning and the
// diagnostics screen. It keeps the calibration results and forwards the tool-store and probe-pad
// offsets to the machine server.
//
// Called from the cycles' threads, the planning threads and the UI thread. The offsets guard
// themselves (parameters); the remembered collision has a lock of its own; the collision model
// serialises its own work.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/machine/NSetupRegistrations.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/setup/NParam.h"

class BnrInterface;
class NAxisLimit;
class NMotionBoard;

class NCoordinateSystem : public NObserver {
public:
    static constexpr int32_t kCollision = 32000;
    static constexpr int32_t kMotionTimeout = 31006;
    // Axis masks of the moves.
    static constexpr int32_t kMaskX = 1;
    static constexpr int32_t kMaskY = 2;
    static constexpr int32_t kMaskZ = 4;
    static constexpr int32_t kMaskB = 8;
    static constexpr int32_t kMaskC = 16;
    static constexpr int32_t kMaskAll = 31;

    NCoordinateSystem(NMotionBoard* motionBoard, BnrInterface* link,
                      CDS::NCollisionDetection* collisionDetection, bool useProbePadCalibration,
                      NSetupSystem& setup);
    ~NCoordinateSystem();
    NCoordinateSystem(const NCoordinateSystem&) = delete;
    NCoordinateSystem& operator=(const NCoordinateSystem&) = delete;

    // A change of a tool-store or probe-pad offset is sent to the server.
    void Update(NObservable* source, NHint hint) override;

    // ---- queries
    // The axes' current positions (read in the order C, B, Z, Y, X).
    NCS_AxisPosition GetAxisPosition() const;
    // The position limits of the axis of the letter (X, Y, Z, B, C); an axis without limits
    // (or without an axis) has none set.
    const NAxisLimit& GetPositionLimits(char letter) const;
    // X, Y, Z and B within their axes' limits (a value equal to a limit is within).
    bool IsWithinPositionLimits(const NCS_AxisPosition& axis) const;
    NCS_AxisPosition GetToolStoreAxisPosition(int32_t place) const;
    // Kind 1 the unloading position, 2 the loading position, any other (0) the home position.
    NCS_AxisPosition GetPresetAxisPosition(int32_t kind) const;
    bool IsAtPosition(const NCS_AxisPosition& target, double maxLinearError, double maxAngularError,
                      bool logIt) const;
    bool HasCollision() const;
    void GetLastCollision(CDS::NCollisionPosition& position, CDS::NCollisionConfig& config) const;
    CDS::NCollisionPosition GetLastCollisionPosition() const;
    bool IsProbePadCalibration() const { return mProbePadCalibration; }
    void SetBlock180Offset(bool on) { mBlock180.store(on); }
    bool IsBlock180Offset() const { return mBlock180.load(); }

    // ---- conversions (angles in degrees)
    NCS_AxisPosition SpindleToAxisPosition(const NCS_SpindlePosition& tip, double zCorrection,
                                           double xPivotOffset, double zPivotOffset) const;
    NCS_AxisPosition ProbeToAxisPosition(const NCS_ProbePosition& probe, bool applyBlock180) const;
    NCS_ProbePosition AxisToProbePosition(const NCS_AxisPosition& axis) const;
    NCS_AxisPosition ProbePadToAxisPosition(const NCS_ProbePadPosition& pad) const;
    CDS::NCollisionPosition ToCollisionPosition(const NCS_AxisPosition& axis) const;

    // ---- moves: true when every named axis arrived, false when a move was aborted
    bool MoveTo(const NCS_AxisPosition& target, double speed, const CDS::NCollisionConfig& config,
                int32_t axisMask);
    bool MoveSpindleTo(const NCS_SpindlePosition& tip, double zCorrection, double speed,
                       const CDS::NCollisionConfig& config, int32_t axisMask);
    bool MoveProbeTo(const NCS_ProbePosition& probe, double speed,
                     const CDS::NCollisionConfig& config, int32_t axisMask);
    bool MoveProbePadTo(const NCS_ProbePadPosition& pad, double speed,
                        const CDS::NCollisionConfig& config, int32_t axisMask);
    bool MoveToPresetPosition(int32_t kind, double speed, const CDS::NCollisionConfig& config,
                              int32_t axisMask);

    // ---- collision checks: NException 32000 on a collision, remembered and logged first
    void CheckPosition(const NCS_AxisPosition& axis, const CDS::NCollisionConfig& config);
    // How far the B axis ('A') or the Z axis ('Z') has to go in the direction to be free.
    void CheckAxisClearance(const NCS_AxisPosition& axis, const CDS::NCollisionConfig& config,
                            char axisLetter, int32_t direction, double& distance);
    // The straight move from `from` to `from` with the axes of the mask taken from `to`.
    void CheckStraightMove(const NCS_AxisPosition& from, const NCS_AxisPosition& to,
                           const CDS::NCollisionConfig& config, int32_t axisMask);

    // ---- calibration adjusters (logged, saved and, for the observed offsets, sent)
    void SetToolSensorZPosition(double a, double b);
    void SetChuckZOffset(double a, double b);
    void AdjustChuckZOffset(double a, double b);
    void SetProbePadChuckZOffset(double a);
    void AdjustProbeZOffset(double a, double b);
    void AdjustProbeXOffset(double a, double b);
    void AdjustProbeYOffset(double a, double b, bool minus10);
    void AdjustArmHeightOffset(double a, double b);
    void AdjustChuckXOffset(double a, double b);
    void AdjustChuckYOffset(double a, double b);
    // "chuckBoffset" += the angle of (x1 - x2, z1 - z2) in degrees.
    void CalibrateChuckBOffset(double x1, double z1, double x2, double z2);
    void CalibrateChuckCOffset(const NCS_ProbePosition& probe1, const NCS_ProbePosition& probe2,
                               double cAxisValue);

    // ---- the offsets
    double GetChuckXOffset() const { return mChuckX.GetValue(); }
    double GetChuckYOffset() const { return mChuckY.GetValue(); }
    double GetChuckZOffset() const { return mChuckZ.GetValue(); }
    double GetChuckBOffset() const { return mChuckB.GetValue(); }
    double GetChuckCOffset() const { return mChuckC.GetValue(); }
    double GetProbeXOffset() const { return mProbeX.GetValue(); }
    double GetProbeYOffset() const { return mProbeY.GetValue(); }
    double GetProbeZOffset() const { return mProbeZ.GetValue(); }
    double GetProbePadXOffset() const { return mProbePadX.GetValue(); }
    double GetProbePadYOffset() const { return mProbePadY.GetValue(); }
    double GetProbePadZOffset() const { return mProbePadZ.GetValue(); }
    double GetProbingHeight() const { return mProbingHeight.GetValue(); }
    double GetProbePadChuckZOffset() const { return mProbePadChuckZ.GetValue(); }
    double GetArmHeightOffset() const { return mArmHeight.GetValue(); }
    double GetFirstToolXPosition() const { return mFirstToolX.GetValue(); }
    double GetFirstToolYPosition() const { return mFirstToolY.GetValue(); }
    double GetFirstToolZPosition() const { return mFirstToolZ.GetValue(); }
    double GetToolDistance() const { return mToolDistance.GetValue(); }
    double GetToolSensorZPosition() const { return mToolSensorZ.GetValue(); }
    double GetAutomationCLoadingPosition() const { return mAutomationCLoading.GetValue(); }
    // The parameter of an offset by its setup name, or null.
    NDoubleParam* GetOffset(const char* name);

private:
    void Remember(const CDS::NCollisionPosition& position, const CDS::NCollisionConfig& config);
    [[noreturn]] void ThrowCollision();
    double BlockOffset() const { return mBlock180.load() ? 180.0 : 0.0; }
    void SendObserved(const NDoubleParam* offset);

    NMotionBoard* mMotionBoard;
    BnrInterface* mLink;
    NLogSource mLog{"Coordinate system"};
    CDS::NCollisionDetection* mCollision;

    // guards the remembered collision
    mutable std::mutex mCollisionLock;
    CDS::NCollisionPosition mLastCollisionPosition;
    CDS::NCollisionConfig mLastCollisionConfig;
    bool mCollisionDetected = false;

    std::atomic<bool> mBlock180{false};
    const bool mProbePadCalibration;

    NDoubleParam mChuckX;
    NDoubleParam mChuckY;
    NDoubleParam mChuckZ;
    NDoubleParam mChuckB;
    NDoubleParam mChuckC;
    NDoubleParam mProbeX;
    NDoubleParam mProbeY;
    NDoubleParam mProbeZ;
    NDoubleParam mProbePadX;
    NDoubleParam mProbePadY;
    NDoubleParam mProbePadZ;
    NDoubleParam mProbingHeight;
    NDoubleParam mProbePadChuckZ;
    NDoubleParam mArmHeight;
    NDoubleParam mFirstToolX;
    NDoubleParam mFirstToolY;
    NDoubleParam mFirstToolZ;
    NDoubleParam mToolDistance;
    NDoubleParam mToolSensorZ;
    NDoubleParam mAutomationCLoading;
    NSetupRegistrations mSettings;
};

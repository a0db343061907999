#pragma once
// The base of every calibration and maintenance procedure of the machine (XYZ calibrations, disk
// calibrations, tool lengths, manual tool change, probe-tip change, cleanings). A wizard is a
// numbered sequence of steps 0 .. last step, stated once as its step table (NWizardSteps.h) in
// its constructor; it does not run by itself: the calibration cycle
// makes it current, calls Start, runs its steps one after the other on the cycle's thread, waits
// for the operator after a step that asks for it, and ends it with Cancel after a stop or a
// failure.
//
// Results are stored only by setting coordinate-system, probe and tool parameters with
// notification, so each change is logged and saved; a wizard that must undo its changes saves
// the old values in Start and writes them back in Cancel.
//
// Stopping: Stop (any thread) only raises the stop flag; the long steps poll it between their
// machine actions and return early. Once the step has returned, the cycle's thread calls
// ParkAfterStop, which moves the machine to its safe place (X 280, probe raised; some kinds add
// their own). Nothing moves the machine beside a running step.
//
// Threads: steps, Start, Cancel and ParkAfterStop run on the cycle's thread; Stop, the flags and
// the step are read or set from the screens' threads too, so they are atomics.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "src/cycles/NWizardSteps.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/utils/core/NLog.h"

class NCycleMachine;
class NTool;

class NCalibrationWizard {
public:
    // The PLC did not confirm a tool-length measurement (or a tool was not taken).
    static constexpr int32_t kToolNotPicked = 6302;
    // The tool-length sensor reads pressed with no tool on it.
    static constexpr int32_t kToolSensorPressed = 10327;
    // How long CalibrateToolLength waits for the PLC: polls of 100 ms.
    static constexpr int32_t kToolLengthPolls = 2000;
    static constexpr uint32_t kToolLengthPollMs = 100;
    // The pause before a failed tool-length measurement is reported.
    static constexpr uint32_t kToolLengthFailurePauseMs = 5000;
    // Where a stopped wizard parks the X axis, and how fast.
    static constexpr double kParkX = 280.0;
    static constexpr double kParkSpeed = 100.0;
    // The speed of the wizards' direct moves.
    static constexpr double kMoveSpeed = 250.0;
    // The wizard id of the C-axis calibration, whose edge probing has no approach moves.
    static constexpr int32_t kCAxisWizardId = 10;

    // The result of ProbeEdge: the jump found in the lower probe's data (front) and in the upper
    // probe's (back); found when both are.
    struct NProbedEdge {
        NProbePathPoint front;
        NProbePathPoint back;
        bool found = false;
    };

    // The machine as a cycle is handed it: every wizard drives its parts, its moves, the nested
    // tool change, the tool-length measurement and the edge probing through it alone. A wizard
    // whose steps its table states (SetSteps) takes its last step from the table.
    NCalibrationWizard(NCycleMachine* parts, int32_t wizardId);
    // A wizard that runs its own steps (RunStep, GetStepDuration) up to lastStep.
    NCalibrationWizard(NCycleMachine* parts, int32_t wizardId, int32_t lastStep);
    virtual ~NCalibrationWizard() = default;
    NCalibrationWizard(const NCalibrationWizard&) = delete;
    NCalibrationWizard& operator=(const NCalibrationWizard&) = delete;

    // A stop request (any thread): raises the stop flag and nothing else.
    virtual void Stop();
    // Once, when the cycle makes the wizard current, before its first step.
    virtual void Start() {}
    // When the wizard ends because the cycle was stopped or the wizard failed or threw.
    virtual void Cancel() {}
    // Runs the step of the table: its text logged, then its action.
    virtual void RunStep(int32_t step);
    // The step's expected duration in seconds, for the screens' estimate: its table's seconds.
    virtual int32_t GetStepDuration(int32_t step) const;
    // After a stop, on the cycle's thread once the step has returned, unless the wizard failed:
    // an open tool store retracted and closed, then X to 280 at speed 100 and the probe raised
    // (unless raised already). Kinds whose spindle may stand at the store back out first.
    virtual void ParkAfterStop();

    // Clears the operator flag, advances to the next step and runs it; a step's exception passes
    // to the caller.
    void RunNextStep();
    // The current step is the last one: the cycle tests it before each step, so the last step runs
    // and then ends the wizard.
    bool IsFinished() const { return mStep.load() == mLastStep; }
    // Sum of the step durations of steps 0 .. last step - 1, seconds.
    int32_t GetDuration() const;

    bool IsWaitingForOperator() const { return mWaitForOperator.load(); }
    int32_t GetWizardId() const { return mWizardId; }
    int32_t GetStep() const { return mStep.load(); }
    int32_t GetLastStep() const { return mLastStep; }
    bool NeedsTool() const { return mNeedsTool; }
    bool NeedsDisk() const { return mNeedsDisk; }
    bool HasFailed() const { return mFailed.load(); }
    int32_t GetErrorCode() const { return mErrorCode.load(); }
    bool IsBusy() const { return mBusy.load(); }
    bool IsStopped() const { return mStopped.load(); }

    // Has the PLC measure one tool (1 to 7) or every tool of the store (0) on the tool-length
    // sensor and records the lengths as the tools' "Length". False at once for any other number;
    // NException 6302 when the PLC does not confirm.
    bool CalibrateToolLength(int32_t tool);
    // The tool's "Length" := "toolSensorZPosition" - the PLC's length (unchanged for 0).
    void UpdateInternalToolLength(int32_t tool);
    // Writes, runs and evaluates a probing program that drags the probe tips from start to end
    // across an edge; the jumps greater than the threshold, counted from the start or the end.
    NProbedEdge ProbeEdge(const NCS_AxisPosition& start, const NCS_AxisPosition& end, double feed,
                          int32_t probeSetting, double jumpThreshold, double probeHeight,
                          bool endWithM207, bool searchFromEnd);

protected:
    // The wizard's step table, in its constructor; the last row's step is the last step. The
    // texts are logged as `log` (the wizard's own source when null).
    void SetSteps(std::vector<NWizardStep> rows, const NLogSource* log = nullptr);
    // A step sets the step that follows it (a jump forward, or back to repeat).
    void SetNextStep(int32_t step) { mNextStep = step; }
    // The cycle waits for the operator after the present step.
    void WaitForOperator() { mWaitForOperator.store(true); }
    void SetNeedsTool(bool needs) { mNeedsTool = needs; }
    void SetNeedsDisk(bool needs) { mNeedsDisk = needs; }
    void SetBusy(bool busy) { mBusy.store(busy); }
    // The wizard fails with the number; the cycle reports it after the step.
    void Fail(int32_t errorCode);
    void ClearStopped() { mStopped.store(false); }
    void SetUseProbeSettingsEx(bool use) { mUseProbeSettingsEx = use; }
    bool UsesProbeSettingsEx() const { return mUseProbeSettingsEx; }

    // ---- the moves every kind makes: each with the collision configuration of this moment
    bool MoveAxes(const NCS_AxisPosition& target, int32_t axisMask, double speed = kMoveSpeed);
    // A move out of a position the wizard reached with the checks off (in contact by design):
    // the checks are off for this move only.
    bool MoveAxesUnchecked(const NCS_AxisPosition& target, int32_t axisMask,
                           double speed = kMoveSpeed);
    // Fixed service positions (cleaning, tip change), one checked move each. Stops between moves;
    // answers false when the wizard was stopped.
    struct NServiceMove {
        NCS_AxisPosition to;
        int32_t mask;
    };
    bool MoveThroughServicePositions(std::initializer_list<NServiceMove> moves);
    // The home position (preset 0).
    bool MoveHome(int32_t axisMask = 31, double speed = kMoveSpeed);
    void SetCollisionDetection(bool enabled);
    // Opens the lens clamp when it is closed, then the front door: the operator's access to the
    // chuck for a step that waits for the operator.
    void OpenChuckForOperator();
    // Switches the hand controller's remote mode off; when the hand controller refuses, the step
    // that follows is retryStep (the operator releases the safety button and confirms) and the
    // answer is false.
    bool LeaveRemote(int32_t retryStep);
    // A tool change nested in the calibration cycle (which holds the machine): the spindle's tool
    // back to its holder, then the target tool taken (none: the spindle stays empty), then a
    // checked move home. The wizard is busy meanwhile, so a stop leaves the motion under the
    // changer running. Answers the spindle's recorded tool index afterwards (-1 for none).
    int32_t ChangeToolNested(const NTool* target);
    // Sets the coordinate system's offset of that setup name, with notification.
    void SetOffset(const char* name, double value);

    // The machine's parts.
    NCycleMachine* mParts;
    NLogSource mLog{"CalibrationWizard"};

private:
    std::atomic<int32_t> mStep{0};
    // Only the cycle's thread reads and writes it.
    int32_t mNextStep = 0;
    std::atomic<bool> mWaitForOperator{false};
    const int32_t mWizardId;
    // Set in the constructors, before the cycle starts; read-only afterwards.
    int32_t mLastStep = 0;
    NWizardSteps mSteps;
    const NLogSource* mStepLog = nullptr;
    // Set in the kinds' constructors, before the cycle starts; read-only afterwards.
    bool mNeedsTool = false;
    bool mNeedsDisk = false;
    std::atomic<bool> mFailed{false};
    std::atomic<int32_t> mErrorCode{0};
    std::atomic<bool> mStopped{false};
    // Only the cycle's thread reads and writes it.
    bool mUseProbeSettingsEx = false;
    std::atomic<bool> mBusy{false};
};

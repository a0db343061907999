#pragma once
// The tool screen's cycles: waiting for the machine, the length calibrations, the tool-size
// calibration dialog and picking a tool, the busy box while they run, and letting a cycle go
// once its thread has ended. A cycle is never deleted while it runs: the busy box's Abort gives
// the screen back, but the cycle is held (and the machine buttons stay disabled) until its own
// end.
#include <functional>
#include <memory>

#include "src/utils/core/NObserver.h"

class NCalibrationCycle;
class NCycle;
class NSetup;
class NToolChanger;
class QDialog;
class QPushButton;
class QWidget;
class TBusyBoxScreen;
class TToolMachine;
class TToolPositions;
class TToolStatus;
struct TScreenContext;
struct TScreenItems;

class TToolCycles : public NObserver {
public:
    // How a dialog of the screen is shown (tests answer it themselves); by default modally.
    using TDialogRunner = std::function<void(QDialog& dialog)>;
    // Makes the tool-size calibration dialog of a position with its owner (the start-up hands
    // it in; without it the size buttons do nothing).
    using TToolSizeDialog = std::function<std::unique_ptr<QDialog>(int position, QWidget* owner)>;
    // Enables or disables every control the operator works with (the screen's whole set).
    using TEnableControls = std::function<void(bool enable)>;

    // Over the screen's items, its positions and status (kept, not owned) and the machine as
    // the cycles see it (none: nothing moves). The busy box and the dialogs stand over `owner`.
    TToolCycles(TScreenContext& context, TScreenItems& items, TToolMachine* machine,
                TToolPositions& positions, TToolStatus& status, QWidget* owner,
                TEnableControls enableControls);
    // A cycle still running is stopped and its thread joined before it goes with the screen.
    ~TToolCycles();
    TToolCycles(const TToolCycles&) = delete;
    TToolCycles& operator=(const TToolCycles&) = delete;

    // Calibrate All Tool Length in `box`.
    void BuildAllCalibrate(QWidget* box);
    // Whether the operator's controls are enabled; the machine buttons follow it and whether a
    // cycle is held.
    void EnableControls(bool enable);
    void EnableMachineButtons();
    // A cycle the screen started is held until its thread has ended.
    bool IsCycleHeld() const;
    // Measures the length of the tool at a position (0: of every installed tool) in a
    // calibration cycle, the busy box shown while it runs.
    void CalibrateLength(int position);
    // Has the tool changer bring the tool at a position into the spindle.
    void PickTool(int position);
    // The tool-size calibration dialog of a position, with the automation off while it is
    // open and back as it was on every way out.
    void CalibrateSize(int position);
    void SetToolSizeDialog(TToolSizeDialog make) { mMakeToolSizeDialog = std::move(make); }
    void SetDialogRunner(TDialogRunner runner) { mRunDialog = std::move(runner); }
    // Shows a dialog of the screen as the runner says (modally by default).
    void RunDialog(QDialog& dialog);
    void CloseBusyBox();
    // The cycles' end and the machine's readiness, on the notifying thread.
    void Update(NObservable* source, NHint hint) override;

    TBusyBoxScreen* BusyBox() const { return mBusyBox; }
    NCalibrationCycle* GetCalibrationCycle() const { return mCalibrationCycle.get(); }
    NToolChanger* GetToolChangeCycle() const { return mToolChangeCycle.get(); }
    // The calibration id of the last length calibration started (0: none).
    int GetStartedCalibrationId() const { return mStartedCalibrationId; }
    // How many cycles of the screen have ended and been let go.
    int GetEndedCycleCount() const { return mEndedCycles; }
    QPushButton* AllCalibrateButton() const { return mAllCalibrate; }

private:
    NSetup& Settings() const;
    // Each cycle changes what the screen guards (a tool's size or length, the tool in the
    // spindle): it asks the access lock for the screen first.
    bool PassesLock();
    // The choices stored, applied and saved before a cycle or dialog reads them.
    void StorePositions();
    // The machine may start a cycle, asked for and waited on with the busy box; true at once
    // without a machine link.
    bool WaitForMachine();
    // The spindle has a recorded tool from the tool store; else the error is reported.
    bool HasKnownTool();
    void ShowBusyBox();
    // Starts a cycle the screen holds and shows the busy box until its end or the Abort.
    void RunCycle(NCycle& cycle);
    // The end of a cycle, on the UI thread: the busy box closes and the cycle, its thread
    // joined, is let go.
    void CycleEnded(NCycle* cycle);
    void LetGo(NCycle* cycle);

    TScreenContext& mContext;
    TScreenItems& mItems;
    TToolMachine* mMachine;
    TToolPositions& mPositions;
    TToolStatus& mStatus;
    QWidget* mOwner;
    TEnableControls mEnableControls;
    QPushButton* mAllCalibrate = nullptr;
    bool mControlsEnabled = true;
    std::unique_ptr<NCalibrationCycle> mCalibrationCycle;
    std::unique_ptr<NToolChanger> mToolChangeCycle;
    TBusyBoxScreen* mBusyBox = nullptr;
    int mStartedCalibrationId = 0;
    // The machine's start that the busy box waited for ended in the machine's error.
    bool mStartFailed = false;
    int mEndedCycles = 0;
    TDialogRunner mRunDialog;
    TToolSizeDialog mMakeToolSizeDialog;
};

#pragma once
// The tool-size calibration dialog: the operator picks what to calibrate of one installed tool
// (or the B axis's radius), enters the size to cut and the blank's diameter, presses Start, and
// the machine cuts a test lens from the built-in test job "002" rewritten for the tool; the
// operator measures the lens and enters the value, and the dialog corrects the tool's
// calibration (or the arm height) by the difference.
//
// While the dialog is shown it is the hardware monitor's target (its messages are ignored here:
// the monitor reports the errors itself); it hands the target back to the one it took it from
// when it closes. A safety-bevel cut runs at the nominal depth through the tool's cut depth,
// never through its stored depths: "tools.xml" keeps the tool's own.
//
// GUI thread; the cycle's and the machine's notifications are carried over to it.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UI/Calibration/ToolSizeCalibration.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Screens/CalibrationJobs.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSafeFormat.h"

class CFloatEditItem;
class CHelpBox;
class CHintLine;
class CLabelItem;
class CListEditItem;
class CMsgBox;
class CStringItem;
class NCycleParams;
class NEdgingCycle;
class NTool;
class QLabel;
class TToolPicture;
class QLineEdit;
class TBusyBoxScreen;
class TCalibrationMachine;
class TKeypadFrame;
class TStatusBar;
struct TScreenContext;

namespace NShell {
class TFormTimer;
}

class TCalibrateToolSizeForm : public QDialog, public NObserver {
public:
    static constexpr const char* kSection = "Calibrate Tool Size";

    // The panel's states.
    enum class TPanel { Off, Ready, NeedsReset, Running };

    // For the tool at `position` (1-7), or in the B axis's mode for -1. `machine`: the machine's
    // start and state, kept, not owned (none: nothing is started, as in the translation walk).
    TCalibrateToolSizeForm(TScreenContext& context, TCalibrationMachine* machine, int32_t position,
                           QWidget* owner = nullptr);
    ~TCalibrateToolSizeForm() override;

    // Another tool (1-7), or -1: the B axis's radius with the installed cutter (else the
    // Corvan tool) of the lowest position. The tool left gets its safety-bevel depths back.
    void SelectTool(int32_t position);
    void RegisterTexts();
    // The keypad's key to the current item; Esc closes (not while a cycle runs), Enter applies
    // a measured value.
    void HandleKey(uint16_t code);
    void Update(NObservable* source, NHint hint) override;

    // The Start/Stop panel: the checks and the test job's request, or the stop of the cycle.
    void StartPanelClick();
    // The panel's colour, text and enabling from the machine's state (the timer's work).
    void RefreshStartPanel();
    // The test job is the current job: it becomes the calibration job and the cycle starts.
    void StartCalibrationCycle();
    // The cycle's end (stopped: the operator asked for it).
    void CycleComplete(bool stopped);
    // The cycle (or the simulator's run) waits for the operator's answer to its question: the
    // job screen asks it; an answer that stops the cycle stops it as the red panel does.
    void CycleQuestion(const TCalibrationJobs::TQuestion& question);
    // An event of the run on the cycle simulator.
    void SimulatorEvent(TCalibrationJobs::TSimulatorEvent event,
                        const TCalibrationJobs::TQuestion& question);
    // Enter on the measured entry: the correction.
    void ApplyMeasurement();

    int32_t GetPosition() const { return mRequest.position; }
    int32_t GetMode() const { return mRequest.mode; }
    int32_t GetKind() const { return mRequest.kind; }
    const NToolSize::TRequest& GetRequest() const { return mRequest; }
    float GetMeasured() const { return mMeasured; }
    TPanel GetPanelState() const { return mPanelState; }
    QLabel* GetStartPanel() const { return mStartPanel; }
    QLineEdit* GetEdit(const char* name) const;
    QLabel* GetLabel(const char* name) const;
    // The picture of the position's tool.
    TToolPicture* GetToolImage() const { return mToolImage; }
    CTextItem* FindItem(const std::string& key) const;
    CTextItem* GetCurrentItem() const { return mCurrentItem; }
    TItemList& GetItems() { return mItems; }
    NEdgingCycle* GetCycle() const { return mCycle.get(); }
    // A cycle (or a simulated run) started and its end not yet handled.
    bool IsRunning() const { return mRunning; }
    // The kinds the list offers now, in order.
    std::vector<int32_t> OfferedKinds() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    template <typename T, typename... Args>
    T* Add(Args&&... args);
    QLineEdit* MakeRow(const char* labelName, const char* editName, const QString& caption, int top,
                       QLabel** label);
    void CreateItems();
    void CreateToolPanel();
    NTool* ToolAt(int32_t position) const;
    int32_t ToolType() const;
    void FillKindList();
    void OnKindChanged(uint16_t code);
    void ShowToolInfo();
    void ActivateLabel(const char* key);
    void FocusItem(CTextItem* item);
    void SetEntriesEnabled(bool setUp);
    void SetPanel(TPanel state);
    bool MachineReady();
    bool SimulatorShowing() const;
    // The prepared calibration job on the cycle simulator.
    void StartSimulatedRun(std::unique_ptr<NCycleParams> input, const std::string& dataFile);
    void StopSimulatedRun();
    void ShowBusy();
    void CloseBusy();
    // Each shown text in its control: a translation wider than its place takes a smaller font.
    void FitTexts();
    void StopCycle();
    void ReleaseTool();
    void HandBackMonitor();
    void Report(int32_t code, uint32_t buttons, const std::vector<NReportArg>& args = {});

    TScreenContext& mContext;
    TCalibrationMachine* mMachine;
    NToolSize::TRequest mRequest;
    float mMeasured = 0.0f;
    bool mStopRequested = false;
    bool mCycleFailed = false;
    // The cycle started and not yet ended (its end not yet handled).
    bool mRunning = false;
    // The run goes on the cycle simulator (no machine link).
    bool mSimulating = false;
    bool mStartWhenReady = false;
    // The test job was asked for and the start waits for it.
    bool mJobRequested = false;
    bool mAttachedToMachine = false;
    // The tool whose safety-bevel cut depth the dialog set.
    NTool* mCutTool = nullptr;
    std::unique_ptr<NCycleParams> mCycleInput;
    std::unique_ptr<NEdgingCycle> mCycle;
    // The hardware monitor's target before the dialog took it.
    QPointer<QObject> mMonitorBefore;
    bool mMonitorTaken = false;

    TItemList mItems;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentItemIndex = -1;
    CListGroup mKindGroup;
    std::vector<CListEntry*> mKindEntries;
    CListEditItem* mKindItem = nullptr;
    CFloatEditItem* mBlankItem = nullptr;
    CFloatEditItem* mBoxItem = nullptr;
    CFloatEditItem* mDepthItem = nullptr;
    CFloatEditItem* mMeasuredItem = nullptr;
    CHintLine* mDepthHints[2] = {};
    CHelpBox* mDepthHelps[2] = {};
    CHintLine* mMeasuredHints[2] = {};
    CHelpBox* mMeasuredHelps[2] = {};
    CStringItem* mStartText = nullptr;
    CStringItem* mResetStartText = nullptr;
    CStringItem* mStopText = nullptr;
    CMsgBox* mLargeAdjustment = nullptr;

    QLabel* mStartPanel = nullptr;
    TPanel mPanelState = TPanel::Off;
    TToolPicture* mToolImage = nullptr;
    QLabel* mToolTypeLabel = nullptr;
    QLabel* mToolStyleLabel = nullptr;
    QLabel* mDepthLabel = nullptr;
    QLabel* mMeasuredLabel = nullptr;
    QLineEdit* mKindEdit = nullptr;
    QLineEdit* mBlankEdit = nullptr;
    QLineEdit* mBoxEdit = nullptr;
    QLineEdit* mDepthEdit = nullptr;
    QLineEdit* mMeasuredEdit = nullptr;
    int mDepthTop = 0;
    TKeypadFrame* mKeypad = nullptr;
    TStatusBar* mStatusBar = nullptr;
    NShell::TFormTimer* mPanelTimer = nullptr;
    TBusyBoxScreen* mBusyBox = nullptr;
};

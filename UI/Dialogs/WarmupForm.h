#pragma once
// The spindle warm-up dialog: runs the machine's warm-up cycle of the kind the job screen
// chose, shows what the cycle does and, while the motor runs, the time left with a progress
// bar; Cancel stops the cycle after a warning. A completed warm-up records today in the
// settings ("LastWarmup").
//
// One cycle per showing: the first activation of a showing makes and starts it, later
// activations of the same showing start nothing. The cycle's observer update (on the cycle's
// thread) and the hardware monitor's poster (on the monitor's thread) only post a message to
// the dialog; they reach no control. A hardware error stops a cycle that still runs before the
// dialog closes. A cycle object is deleted only once it has ended (its destructor joins it):
// at the next showing or with the dialog.
//
// GUI thread, but Update and the poster.

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "UI/Items/Textitemunit.h"
#include "src/utils/core/NObserver.h"

class CLanguage;
class CMsgBox;
class CStringItem;
class NCycle;
class NCycleMachine;
class NSetup;
class NWarmUpCycle;
class QLabel;
class QProgressBar;
class QPushButton;
namespace NShell {
class TFormTimer;
}

// What the dialog needs of the program: the hardware monitor, the cycle and the settings. An
// empty hook does nothing (no cycle is made without makeCycle).
struct TWarmupHooks {
    // Makes the dialog the hardware monitor's target; the poster is called on the monitor's
    // thread with the machine error and the cycle error.
    std::function<void(std::function<void(int32_t machineError, int32_t cycleError)>)>
        setNotifyForm;
    std::function<void(NCycle* cycle)> attachCycle;
    std::function<void()> detachCycle;
    // A warm-up cycle of the kind, built but not started.
    std::function<std::unique_ptr<NWarmUpCycle>(int32_t kind)> makeCycle;
    // Records a completed warm-up: "LastWarmup" to today's day number, the settings file saved.
    std::function<void()> recordWarmup;

    // The cycle over the machine and the record in the settings; the hardware monitor's three
    // hooks are the start-up's to add.
    static TWarmupHooks ForMachine(NCycleMachine* machine, NSetup& settings,
                                   std::function<int32_t()> today);
};

class TWarmupForm : public QDialog, public NObserver {
public:
    static constexpr const char* kSection = "Spindle Warmup";
    // The message box's flags: system modal, Yes, No and Cancel.
    static constexpr uint32_t kCancelBoxFlags = 0x1000 | 0x3;

    // `language`: what the dialog translates into (none: its English texts).
    TWarmupForm(TWarmupHooks hooks, CLanguage* language, QWidget* owner = nullptr);
    ~TWarmupForm() override;

    void SetWarmupKind(int32_t kind) { mKind = kind; }
    int32_t GetWarmupKind() const { return mKind; }
    // Writes the texts to the workbook of the language it was made with (none: nothing).
    void RegisterTexts();

    void FormShow();
    void FormActivate();
    void WarmupTimerTimer();
    void CancelButtonClick();
    // UM_CYCLE_COMPLETE and UM_HARDWARE_ERROR.
    void OnCycleComplete();
    void OnHardwareError(int32_t machineError, int32_t cycleError);
    void Finish();

    // NObserver, on the cycle's thread: the cycle's end posts UM_CYCLE_COMPLETE.
    void Update(NObservable* source, NHint hint) override;

    NWarmUpCycle* GetCycle() const { return mCycle.get(); }
    QLabel* GetStatusLabel() const { return mStatusLabel; }
    QLabel* GetTimeLabel() const { return mTimeLabel; }
    QProgressBar* GetProgressBar() const { return mProgressBar; }
    QPushButton* GetCancelButton() const { return mCancelButton; }
    NShell::TFormTimer* GetWarmupTimer() const { return mWarmupTimer; }
    TItemList& GetItems() { return mItems; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Escape and the window's close: the Cancel button while a cycle runs.
    void reject() override;

private:
    // The posting side the other threads hold: cleared before the dialog goes.
    struct TPostTarget;

    void ShowStatus(CStringItem* text);
    void DropCycle();

    TWarmupHooks mHooks;
    CLanguage* mLanguage;
    std::shared_ptr<TPostTarget> mTarget;
    TItemList mItems;
    // Owned. The cycle's thread reads no member of the dialog but the post target.
    std::unique_ptr<NWarmUpCycle> mCycle;
    // The cycle Update answers to; read on the cycle's thread.
    std::atomic<NObservable*> mWatched{nullptr};
    // Counts the cycles made; a completion carries its cycle's count, so one that arrives after
    // its showing ended (a hardware error closed it) leaves the next showing alone: whether it
    // arrives after the next cycle was made (another count) or before (the showing has not
    // started its cycle yet). Changed only after the previous cycle's thread has ended.
    std::atomic<uint64_t> mCycleCount{0};
    int32_t mKind = 0;
    int32_t mLastState = -1;
    bool mStartedThisShowing = false;
    // A hardware error ended this showing's warm-up.
    bool mHardwareError = false;

    QLabel* mStatusLabel = nullptr;
    QProgressBar* mProgressBar = nullptr;
    QLabel* mTimeLabel = nullptr;
    QPushButton* mCancelButton = nullptr;
    NShell::TFormTimer* mWarmupTimer = nullptr;

    CStringItem* mStrClosingDoor = nullptr;
    CStringItem* mStrClamp = nullptr;
    CStringItem* mStrMoving = nullptr;
    CStringItem* mStrLoadingTool = nullptr;
    CStringItem* mStrRunningMotor = nullptr;
    CStringItem* mStrTimeRemaining = nullptr;
    CStringItem* mStrStopping = nullptr;
    CStringItem* mStrStoppingToolMissing = nullptr;
    CMsgBox* mMsgCancel = nullptr;
};

// The key of the status text the dialog shows for a step of the warm-up cycle; empty for a step
// that leaves the status as it is.
const char* WarmupStatusKey(int32_t state);

// "%d:%02d remaining" and the like: the texts' "%02d" (which the checked formatter does not
// know) filled with two digits, then the rest through the checked formatter.
QString FormatMinutesSeconds(const QString& format, int32_t seconds);

#pragma once
// The job screen's Start panel and the lock of its editing controls, the operation-mode display
// and the guards that offer polishing and safety bevels only where they can be done.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

class QPushButton;
class QWidget;
class TJobForm;
struct TJobFormControls;
struct TJobFormState;

namespace NShell {
class TFormTimer;
}

class TStartStopPanel {
public:
    // The panel's colours: green Start, red Stop, yellow Reset, grey without a job.
    enum class TPanelState { Grey, Red, Green, Yellow };
    // The lock of the editing controls: open, the pause set, or every editing control locked.
    enum class TEditLock { Open, Pause, Locked };

    // `ui`, `state`: the form's controls and state it uses (JobFormParts.h).
    TStartStopPanel(TJobForm& form, TJobFormControls& ui, TJobFormState& state);
    TStartStopPanel(const TStartStopPanel&) = delete;
    TStartStopPanel& operator=(const TStartStopPanel&) = delete;

    // The Start, Pause, Reset and Setup buttons, the frame buttons, the mode label and the
    // probe test box, placed on the form; the panel's timer.
    void CreatePanelControls();
    // After the captions are translated and fitted: the Load Frame button back in its place, and
    // when its caption does not fit it even in the smaller font, a few pixels wider on its left,
    // where the job's panel leaves room.
    void FitFrameButtons();
    NShell::TFormTimer* GetStartStopButtonTimer() const { return mStartStopButtonTimer; }
    // A navigation entry of the screen's column: it locks and opens with the Setup button. With
    // `captionKey` it reads, in the screen's language, what the screen's item of that key reads
    // (the screen's own words for the screen it leads to), else its English caption.
    void AddNavigationEntry(QPushButton* entry, const char* captionKey = nullptr);

    void StartStopButtonTimerTimer();
    // The start panel's and the pause button's captions in the language now chosen.
    void TranslateCaptions();
    TPanelState GetPanelState() const { return mPanelState; }
    void EnableEditing();
    void EnablePauseEditing();
    void DisableEditing();
    TEditLock GetEditLock() const { return mEditLock; }
    // Locks again what the lock in force locks: a reload of the fields or a change handler may
    // have enabled a control of it.
    void ReapplyEditLock();
    // A cycle holds the job from Start until its thread has ended (the loaders' cycles while
    // the automation runs): nothing may open the editing controls meanwhile.
    bool CycleHoldsJob() const;
    void ShowOperationMode(int32_t& mode);
    bool CanPolish();
    void UpdatePolishOption();
    bool CanSafetyBevel();
    void UpdateSafetyBevelOptions();

    // A cycle started (the job is handed to it) or ended (the job comes back).
    void SetCycleRunning(bool running);
    bool IsCycleRunning() const { return mCycleRunning; }
    void SetAutomationRunning(bool running) { mAutomationRunning = running; }
    bool IsAutomationRunning() const { return mAutomationRunning; }
    void SetSimulatorVisible(bool visible) { mSimulatorVisible = visible; }
    bool& StopRequested() { return mStopRequested; }

private:
    void ShowPanelCaption();
    void SetEditing(const std::vector<const char*>& controls, bool enabled);
    void SetNavigationEditing(bool enabled);

    TJobForm& mForm;
    TJobFormControls& mUi;
    TJobFormState& mState;
    bool mStopRequested = false;
    bool mCycleRunning = false;
    bool mAutomationRunning = false;
    bool mSimulatorVisible = false;
    TPanelState mPanelState = TPanelState::Grey;
    TEditLock mEditLock = TEditLock::Open;
    bool mPanelStateShown = false;
    NShell::TFormTimer* mStartStopButtonTimer = nullptr;
    // The entries of the navigation column (children of the form).
    std::vector<QPointer<QWidget>> mNavigationEntries;
    // The entries whose caption follows an item of the screen: the item's key, the English
    // caption.
    std::vector<std::tuple<QPointer<QPushButton>, std::string, QString>> mNavigationCaptions;
};

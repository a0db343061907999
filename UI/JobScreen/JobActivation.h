#pragma once
// The job screen shown and activated: the start-up questions, the warm-up offer, the way to the
// other screens, a shutdown asked for by another program, the screen's timers and the Probe
// Data button that follows the final tool path.

#include <cstdint>
#include <functional>
#include <utility>

class TJobForm;
struct TJobFormControls;
struct TJobFormState;

namespace NShell {
class TFormTimer;
}

class TJobActivation {
public:
    // `ui`, `state`: the form's controls and state it uses (JobFormParts.h).
    TJobActivation(TJobForm& form, TJobFormControls& ui, TJobFormState& state);
    TJobActivation(const TJobActivation&) = delete;
    TJobActivation& operator=(const TJobActivation&) = delete;

    // The four timers, the Probe Data button and the Setup button's click; the calendar as
    // today's source.
    void CreateActivationControls();

    // Everything the screen does when it is shown and when it becomes the active window.
    void FormShow();
    void FormActivate();
    // 0x8002: the tool configuration lacks a cutter; the operator goes to the tool screen.
    void ShowToolScreen();
    // 0x8018: offers the spindle warm-up due by the spindle type and the last warm-up.
    void OfferWarmup();
    // The warm-up kind (1-4) due today; 0 for none.
    static int32_t WarmupKind(int32_t spindleType, int32_t lastWarmup, int32_t today);
    // Leaving for another main screen: the current item validated, the items stored, the
    // access lock closed. False, and the screen stays, while a cycle holds the job.
    bool LeaveForScreen();
    // A shutdown asked for by another program (NJobMessage::ShutdownSystem): acted on once.
    void ShutdownMessageHook();
    bool IsShutdownHooked() const { return mShutdownHooked; }
    void SetupButtonClick();
    void ProbeDataButtonClick();
    void CycleLoopTimerTimer();
    void AutoStartTimerTimer();
    // Presses Start as the operator would, when the screen shows and nothing runs.
    void AutoStart();
    // The diagnostics screen's probe repeatability test: enters the built-in test job "005" and
    // lets the AutoStart timer press Start.
    void UserProbeTestLoopMode();
    void LowAirTimerTimer();
    void LensPreviewTimerTimer();
    // Looks again at the final tool path when it is stale: the Probe Data button follows it.
    void UpdateFinalToolPath(bool red);
    void SetFinalToolPathStale() { mFinalToolPathStale = true; }
    // Empties the held final tool path and makes it stale, so that the next look reads the one
    // of the job and eye shown then (an eye toggled by key, another job, the job's run reset).
    void DropFinalToolPath();
    void SetToolConfigError(bool error) { mToolConfigError = error; }
    bool GetOfferWarmup() const { return mOfferWarmup; }
    NShell::TFormTimer* GetCycleLoopTimer() const { return mCycleLoopTimer; }
    NShell::TFormTimer* GetAutoStartTimer() const { return mAutoStartTimer; }
    NShell::TFormTimer* GetLowAirTimer() const { return mLowAirTimer; }
    NShell::TFormTimer* GetLensPreviewTimer() const { return mLensPreviewTimer; }
    // Today as whole days (the settings' dates); the calendar by default.
    void SetTodaySource(std::function<int32_t()> today) { mToday = std::move(today); }
    int32_t Today() const { return mToday(); }

private:
    TJobForm& mForm;
    TJobFormControls& mUi;
    TJobFormState& mState;
    bool mOfferWarmup = true;
    // The homing was skipped: the hint line says so once the activation has ended.
    bool mTellNotHomed = false;
    // The activation runs; an activation the busy box's or a message box's loop delivers
    // meanwhile is passed over.
    bool mActivating = false;
    bool mToolConfigError = false;
    bool mShutdownHooked = true;
    bool mFinalToolPathStale = true;
    bool mFinalToolPathHeld = false;
    std::function<int32_t()> mToday;
    NShell::TFormTimer* mCycleLoopTimer = nullptr;
    NShell::TFormTimer* mAutoStartTimer = nullptr;
    NShell::TFormTimer* mLowAirTimer = nullptr;
    NShell::TFormTimer* mLensPreviewTimer = nullptr;
};

#pragma once
// The displays beside the job screen's cycle controls: the probe tests' figures in the probe-test
// box, the tool-replacement reminder with its timer, and the feed-rate field. Part of the cycle
// side (TJobCycles), which makes it with its own texts. GUI thread.

#include <array>
#include <cstdint>

#include "src/cycles/edging/NProbeStatistics.h"

class QLabel;
class QLineEdit;
class QWidget;
class TJobCycleMachine;
class TJobForm;
struct TJobCycleTexts;

namespace NShell {
class TFormTimer;
}

class TCycleDisplays {
public:
    // Makes the reminder label, the feed-rate field, the probe tests' figures (when the form has
    // the probe-test box) and the reminder timer, and binds the feed-rate field to the form's
    // status timer. The references are kept (not owned).
    TCycleDisplays(TJobForm& form, TJobCycleMachine& machine, const TJobCycleTexts& texts);
    TCycleDisplays(const TCycleDisplays&) = delete;
    TCycleDisplays& operator=(const TCycleDisplays&) = delete;

    void ReplaceToolTimerTimer();
    // The feed-rate field after the status timer's update.
    void ShowFeedRate(int32_t percent);
    // Before each start of a probe test: the loop counter "0", the six results empty.
    void ClearProbeTestResults();
    void ShowProbeTestProgress(int32_t done, int32_t count, int32_t warmUp,
                               const NProbeStatistics::NResults& results, double scan);

    int32_t GetReminderSlot() const { return mReminderSlot; }
    NShell::TFormTimer* GetReplaceToolTimer() const { return mReplaceToolTimer; }
    QLabel* GetReplaceToolLabel() const { return mReplaceToolLabel; }
    QLineEdit* GetFeedRateEdit() const { return mFeedRateEdit; }

private:
    // The probe tests' figures in the screen's probe-test box.
    void CreateProbeTestFields(QWidget& box);

    TJobForm& mForm;
    TJobCycleMachine& mMachine;
    const TJobCycleTexts& mTexts;
    int32_t mReminderSlot = -1;

    QLabel* mReplaceToolLabel = nullptr;
    QLineEdit* mFeedRateEdit = nullptr;
    QLabel* mTestCounterLabel = nullptr;
    QLabel* mTestResultsLabel = nullptr;
    // The probe tests' figures: upper range, standard deviation, point 1 versus 33, then the
    // lower probe's; and the probing speed.
    std::array<QLineEdit*, 6> mTestResultEdits{};
    QLineEdit* mProbeSpeedEdit = nullptr;
    NShell::TFormTimer* mReplaceToolTimer = nullptr;
};

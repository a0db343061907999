/*
 * Shows and supervises one warm-up cycle per showing, turning the cycle's step numbers into a
 * status line, a progress bar and a remaining time. FormShow resets the display and hands out the
 * error poster, then FormActivate builds, watches and starts the cycle, and a one-second timer
 * polls it. The cycle's end and hardware errors come from other threads through TPostTarget as
 * posted messages, which event() sorts on the GUI thread. Finish or OnHardwareError then closes
 * the dialog. Wherever a cycle is dropped, it is detached first, because deleting it waits for its
 * thread.
 */
#include "UI/Dialogs/WarmupForm.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <mutex>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/cycles/NWarmUpCycle.h"
#include "src/utils/core/NSafeFormat.h"

// Held through shared_ptr apart from the dialog, so a poster that outlives the dialog finds a null
// target instead of a deleted object.
struct TWarmupForm::TPostTarget {
    // guards target
    std::mutex lock;
    QObject* target = nullptr;

    // The lock stays held during the post itself, so the destructor cannot clear the target and go
    // on tearing down while a message is being posted to the dialog. Once the target is null,
    // messages are dropped silently.
    void Post(uint32_t number, uintptr_t wParam, intptr_t lParam) {
        std::lock_guard<std::mutex> guard(lock);
        if (target != nullptr) {
            PostJobMessage(target, number, wParam, lParam);
        }
    }
};

namespace {

// The cycle's steps as the dialog names them.
constexpr int32_t kStepClosingDoor = 1;
constexpr int32_t kFirstSpinningStep = 9;
constexpr int32_t kLastSpinningStep = 11;
constexpr int32_t kToolMissingStep = 16;
constexpr int kWarmupYes = 6;
constexpr int kWarmupCancel = 2;

bool IsSpinning(int32_t state) {
    return state >= kFirstSpinningStep && state <= kLastSpinningStep;
}

}  // namespace

TWarmupHooks TWarmupHooks::ForMachine(NCycleMachine* machine, NSetup& settings,
                                      std::function<int32_t()> today) {
    TWarmupHooks hooks;
    // The machine is captured by pointer and the settings by reference, so both must outlive the
    // hooks. The day is asked for when a warm-up is recorded, not when the hooks are made.
    hooks.makeCycle = [machine](int32_t kind) {
        return std::make_unique<NWarmUpCycle>(machine, kind);
    };
    hooks.recordWarmup = [&settings, today = std::move(today)] {
        settings.LastWarmup = today();
        settings.Save();
    };
    return hooks;
}

// The strings returned here must match the item keys given in the constructor, since
// WarmupTimerTimer finds the text by comparing them. Step 3 gives the lens clamp key; 0 or 17
// gives the empty string, which matches no item.
const char* WarmupStatusKey(int32_t state) {
    if (state == kStepClosingDoor) {
        return "STR_CLOSING_DOOR";
    }
    if (state >= 2 && state <= 5) {
        return "STR_RAISE_LOWER_LENS_CLAMP";
    }
    if (state == 6) {
        return "STR_LOADING_TOOL";
    }
    if (state == 7 || state == 8) {
        return "STR_MOVING_TO_WARMUP_POSITION";
    }
    if (IsSpinning(state)) {
        return "STR_RUNNING_MOTOR_AT";
    }
    if (state >= 12 && state <= 15) {
        return "STR_STOPPING_WARMUP";
    }
    if (state == kToolMissingStep) {
        return "STR_STOPPING_WARMUP_TOOL_MISSING";
    }
    return "";
}

// Expects zero or more seconds, which the timer ensures by clamping. With 65 seconds, minutes is 1
// and rest is 5, padded to "05"; "%d:%02d remaining" becomes "%d:%s remaining" and the result is
// "1:05 remaining".
QString FormatMinutesSeconds(const QString& format, int32_t seconds) {
    const int32_t minutes = seconds / 60;
    const int32_t rest = seconds % 60;
    std::string text = format.toStdString();
    const std::string padded = (rest < 10 ? "0" : "") + std::to_string(rest);
    std::vector<NReportArg> args{int64_t{minutes}};
    // The seconds' conversion becomes a text of two digits.
    const size_t at = text.find("%02d");
    if (at != std::string::npos) {
        text.replace(at, 4, "%s");
        args.emplace_back(padded);
    } else {
        // A translated format without "%02d" gets the seconds as a plain number, so "%d:%d" shows
        // 65 seconds as "1:5".
        args.emplace_back(int64_t{rest});
    }
    return QString::fromStdString(NUtils::SafeFormat(text, args).text);
}

TWarmupForm::TWarmupForm(TWarmupHooks hooks, CLanguage* language, QWidget* owner)
    : QDialog(owner),
      mHooks(std::move(hooks)),
      mLanguage(language),
      mTarget(std::make_shared<TPostTarget>()) {
    mTarget->target = this;
    setWindowTitle("Spindle Warmup");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(426, 106);
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);

    mStatusLabel = new QLabel(this);
    mStatusLabel->setObjectName("StatusLabel");
    mStatusLabel->setGeometry(8, 8, 410, 24);
    mProgressBar = new QProgressBar(this);
    mProgressBar->setObjectName("ProgressBar");
    mProgressBar->setGeometry(8, 40, 410, 17);
    mProgressBar->setTextVisible(false);
    mProgressBar->setRange(0, 100);
    mProgressBar->setValue(0);
    mTimeLabel = new QLabel(this);
    mTimeLabel->setObjectName("TimeLabel");
    mTimeLabel->setGeometry(8, 72, 300, 24);
    mCancelButton = new QPushButton("Cancel", this);
    mCancelButton->setObjectName("CancelButton");
    mCancelButton->setGeometry(343, 70, 75, 25);
    mCancelButton->setFocusPolicy(Qt::NoFocus);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    mWarmupTimer = new NShell::TFormTimer(this, 1000);
    connect(mWarmupTimer, &QTimer::timeout, this, [this] { WarmupTimerTimer(); });

    // The items go into mItems, which the destructor hands to CLanguage::DeleteItems. The mStr
    // pointers and mMsgCancel merely point into that list.
    mItems.push_back(new CFormItem("FRM_WARMUP", this, "Spindle Warmup"));
    mItems.push_back(new CButtonItem("BTN_CANCEL", mCancelButton));
    auto text = [this](const char* key, const char* english) {
        auto* item = new CStringItem(key, QString::fromUtf8(english));
        mItems.push_back(item);
        return item;
    };
    mStrClosingDoor = text("STR_CLOSING_DOOR", "Closing door...");
    mStrClamp = text("STR_RAISE_LOWER_LENS_CLAMP", "Raising/lowering lens clamp...");
    mStrMoving = text("STR_MOVING_TO_WARMUP_POSITION", "Moving to warmup position...");
    mStrLoadingTool = text("STR_LOADING_TOOL", "Loading Tool...");
    mStrRunningMotor = text("STR_RUNNING_MOTOR_AT", "Running motor at %d,000 RPM.");
    mStrTimeRemaining = text("STR_TIME_REMAINING", "%d:%02d remaining");
    mStrStopping = text("STR_STOPPING_WARMUP", "Stopping warmup...Please wait.");
    mStrStoppingToolMissing = text("STR_STOPPING_WARMUP_TOOL_MISSING",
                                   "Stopping warmup! Unable to get tool... Please wait.");
    mMsgCancel = new CMsgBox("MSG_CANCEL_WARMUP");
    mMsgCancel->SetTexts("Cancel Warmup?",
                         "Motor warmup should be allowed to finish.\nCanceling warmup may cause "
                         "motor damage.\nDo you wish to cancel?",
                         kCancelBoxFlags);
    mItems.push_back(mMsgCancel);
    // The items look their texts up under the dialog's own section.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TWarmupForm::~TWarmupForm() {
    {
        // The target is cleared first, so nothing the stopping cycle or the monitor sends can
        // reach a half-destroyed dialog. The lock must be released before DropCycle: the cycle's
        // thread could otherwise block in Post while this thread waits for it to end.
        std::lock_guard<std::mutex> guard(mTarget->lock);
        mTarget->target = nullptr;
    }
    if (mCycle) {
        mCycle->Stop();
        // The monitor lets the cycle go before it is deleted.
        if (mHooks.detachCycle) {
            mHooks.detachCycle();
        }
    }
    DropCycle();
    CLanguage::DeleteItems(mItems);
}

void TWarmupForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

bool TWarmupForm::event(QEvent* event) {
    if (event->type() == TJobMessageEvent::EventType()) {
        auto* message = static_cast<TJobMessageEvent*>(event);
        if (message->GetNumber() == NJobMessage::CycleComplete) {
            // Until this showing's activation has made its cycle, the cycle held is the ended
            // showing's, and so is a completion queued ahead of that activation.
            if (mCycle && mStartedThisShowing && message->GetWParam() == mCycleCount.load()) {
                OnCycleComplete();
            }
            // A completion that belongs to an earlier cycle is swallowed here too, without any
            // effect.
            return true;
        }
        if (message->GetNumber() == NJobMessage::HardwareError) {
            // Post widened the signed codes to pointer size; narrowing them back restores negative
            // values, so -1 arrives as -1.
            OnHardwareError(static_cast<int32_t>(message->GetWParam()),
                            static_cast<int32_t>(message->GetLParam()));
            return true;
        }
    }
    if (event->type() == QEvent::WindowActivate) {
        const bool handled = QDialog::event(event);
        FormActivate();
        return handled;
    }
    return QDialog::event(event);
}

void TWarmupForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
    // Offscreen and under some window managers a dialog is never activated: the first showing
    // starts its cycle once the event loop runs.
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TWarmupForm::FormShow() {
    // Clearing the flag lets the next FormActivate start a cycle, and until then makes event()
    // ignore completions.
    mStartedThisShowing = false;
    if (mHooks.setNotifyForm) {
        // The monitor may keep the poster longer than the dialog lives. A weak reference keeps it
        // from prolonging the target's life, and an error arriving too late is dropped.
        std::weak_ptr<TPostTarget> target = mTarget;
        mHooks.setNotifyForm([target](int32_t machineError, int32_t cycleError) {
            if (auto held = target.lock()) {
                held->Post(NJobMessage::HardwareError, static_cast<uintptr_t>(machineError),
                           cycleError);
            }
        });
    }
    if (mLanguage != nullptr) {
        // Translation runs at each showing and must come before ShowStatus reads a text.
        mLanguage->TranslateItems(kSection, mItems);
    }
    // The warm-up begins by closing the door: the dialog says so from its first showing on,
    // not an empty bar (nor what the last showing ended with) until the first tick.
    ShowStatus(mStrClosingDoor);
    mTimeLabel->clear();
    mProgressBar->setValue(0);
}

void TWarmupForm::FormActivate() {
    // Both the window activation and the call queued by showEvent arrive here, in either order;
    // the first starts the cycle. The visibility test covers a queued call that runs after the
    // dialog was closed again.
    if (mStartedThisShowing || !isVisible()) {
        return;
    }
    mStartedThisShowing = true;
    mHardwareError = false;
    mCancelButton->setEnabled(true);
    mWarmupTimer->Start();
    if (mHooks.detachCycle) {
        mHooks.detachCycle();
    }
    // The previous showing's cycle was stopped when that showing ended; its destructor waits
    // for its end.
    DropCycle();
    // No step has the status key of -1, so the first tick counts as a change and sets the status.
    mLastState = -1;
    if (!mHooks.makeCycle) {
        return;
    }
    mCycle = mHooks.makeCycle(mKind);
    if (!mCycle) {
        return;
    }
    // The count, the watched pointer and the observer must all be in place before Start, because
    // the cycle's thread may report its end at once. The first cycle made carries count 1.
    mCycleCount.fetch_add(1);
    mWatched.store(mCycle.get());
    mCycle->Attach(this);
    if (mHooks.attachCycle) {
        mHooks.attachCycle(mCycle.get());
    }
    mCycle->Start();
}

void TWarmupForm::Update(NObservable* source, NHint hint) {
    // The null test matters because mWatched is null between cycles, and a null source would
    // otherwise compare equal to it.
    if (hint == NCycle::kFinished && source != nullptr && source == mWatched.load()) {
        mTarget->Post(NJobMessage::CycleComplete, static_cast<uintptr_t>(mCycleCount.load()), 0);
    }
}

void TWarmupForm::ShowStatus(CStringItem* text) {
    mStatusLabel->setText(text->GetText());
}

// The status text is set when the step changes, while the bar and the time are refreshed on each
// tick of a spinning step.
void TWarmupForm::WarmupTimerTimer() {
    if (!mCycle) {
        return;
    }
    const int32_t state = mCycle->GetStep();
    if (state != mLastState) {
        mLastState = state;
        const std::string key = WarmupStatusKey(state);
        if (IsSpinning(state)) {
            // The speed is read once on entering a step. The text supplies the thousands, so a
            // value of 20 reads "20,000 RPM".
            const std::vector<NReportArg> speed{int64_t{mCycle->GetCurrentSpeed()}};
            mStatusLabel->setText(mStrRunningMotor->Format(speed));
        } else {
            for (CStringItem* text : {mStrClosingDoor, mStrClamp, mStrLoadingTool, mStrMoving,
                                      mStrStopping, mStrStoppingToolMissing}) {
                if (text->GetKey() == key) {
                    ShowStatus(text);
                }
            }
        }
    }
    if (IsSpinning(state)) {
        const int32_t total = mCycle->GetTotalSeconds();
        // The clamp keeps the bar within its range: with a total of 180, a remaining time of 185
        // counts as 180 (bar at 0), and 45 puts the bar at 135.
        const int32_t remaining = std::max(0, std::min(total, mCycle->GetRemainingSeconds()));
        // A QProgressBar with both ends at 0 shows a busy animation, so the upper end is at least
        // 1.
        mProgressBar->setRange(0, std::max(total, 1));
        mProgressBar->setValue(total - remaining);
        mTimeLabel->setText(FormatMinutesSeconds(mStrTimeRemaining->GetText(), remaining));
    } else {
        mTimeLabel->clear();
    }
}

void TWarmupForm::CancelButtonClick() {
    const int answer = mMsgCancel->Show(kCancelBoxFlags);
    // Yes and Cancel both go on to stop the cycle; with any other answer the warm-up runs on
    // untouched.
    if (answer != kWarmupYes && answer != kWarmupCancel) {
        return;
    }
    if (mCycle) {
        mCycle->Stop();
    }
    // Without further ticks the stopping text stays in place. The dialog remains open here; it
    // closes when the cycle's completion message leads to Finish.
    mWarmupTimer->stop();
    mCancelButton->setEnabled(false);
    ShowStatus(mStrStopping);
    mTimeLabel->clear();
}

// The dialog never closes over a cycle still running: the warm-up is asked about and stopped
// as by Cancel, and the dialog closes at the cycle's end.
void TWarmupForm::reject() {
    if (mCycle && mCycle->GetState() < NCycle::kFinished) {
        // A disabled button means the stop was already requested, so another Escape neither asks
        // again nor closes the dialog.
        if (mCancelButton->isEnabled()) {
            CancelButtonClick();
        }
        return;
    }
    QDialog::reject();
}

void TWarmupForm::OnCycleComplete() {
    // A warm-up a hardware error ended is not recorded, even when its cycle counts the stop
    // that followed as a finish.
    if (mCycle && mCycle->IsCompleted() && !mHardwareError && mHooks.recordWarmup) {
        mHooks.recordWarmup();
    }
    Finish();
}

void TWarmupForm::Finish() {
    ShowStatus(mStrStopping);
    mTimeLabel->clear();
    mCancelButton->setEnabled(false);
    // Painted at once, because DropCycle may block this thread and a normal update would wait for
    // the event loop.
    repaint();
    if (mHooks.detachCycle) {
        mHooks.detachCycle();
    }
    DropCycle();
    mWarmupTimer->stop();
    // After a hardware error the dialog is already hidden when the stopped cycle's completion
    // arrives. The cycle is still cleaned up then, but the Rejected result stands.
    if (isVisible()) {
        done(QDialog::Accepted);
    }
}

void TWarmupForm::OnHardwareError(int32_t machineError, int32_t cycleError) {
    (void)cycleError;
    (void)machineError;
    mHardwareError = true;
    // Whichever error it is, a cycle still running is stopped before the dialog closes: a
    // machine error alone would otherwise leave it running behind a closed dialog.
    if (mCycle && mCycle->GetState() < NCycle::kFinished) {
        mCycle->Stop();
    }
    mWarmupTimer->stop();
    if (isVisible()) {
        // done() is called directly, since reject() would ask about a cycle that has not yet
        // ended. The cycle object is kept here, so closing does not wait for its thread.
        done(QDialog::Rejected);
    }
}

void TWarmupForm::DropCycle() {
    if (!mCycle) {
        return;
    }
    // The watched pointer goes first, so a finish reported from now on posts nothing. Calling this
    // without a cycle does nothing.
    mWatched.store(nullptr);
    mCycle->Detach(this);
    // The destructor waits for the cycle's thread.
    mCycle.reset();
}

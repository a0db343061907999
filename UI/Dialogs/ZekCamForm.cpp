/*
 * Plays a planned tool path phase by phase on a timer, in place of real machine motion. Messages
 * posted by the starter reach StartCycle, ResumeCycle and StopCycle through event(), and Report
 * sends the outcome back through the callback. CycleTimerTimer drives the run: it counts the
 * current phase down and, when the time is up, pops the next one from the tool path. The phase,
 * its tool and the seconds left carry over between ticks, so a probing phase is answered on the
 * tick that ends it, before the next phase is fetched.
 */
#include "UI/Dialogs/ZekCamForm.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <vector>

#include "UI/JobScreen/JobMessages.h"
#include "UI/Shell/FormTimer.h"
#include "src/job/NLensCurve.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NPhaseType.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/geometry/NAngle.h"

namespace {

constexpr uint32_t kTickMs = 1000;
// The planning's error codes up to this one end a run as complete.
constexpr int32_t kLastCompleteCode = 2;
constexpr uint32_t kKeyPauseMs = 10;

// Equal base and cross curves with zero prism give a plain spherical surface, which is enough for
// made-up probe heights.
void MakeCurve(NLensCurve& curve, double base) {
    curve.SetBaseCurve(base);
    curve.SetCrossCurve(base);
    curve.SetLayoutAxis(0.0);
    curve.SetPrism(0.0);
    curve.SetPrismAxis(20.0);
    curve.SetToolIndex(1.53);
    curve.SetPrismIndex(1.53);
}

}  // namespace

TZekCamForm::TZekCamForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("ZekCamForm");
    setWindowTitle("ZekCam");
    setFixedSize(211, 243);
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);

    auto button = [this](QWidget* parent, const char* name, const char* caption, int x, int y,
                         int w, int h) {
        auto* made = new QPushButton(caption, parent);
        made->setObjectName(name);
        made->setGeometry(x, y, w, h);
        return made;
    };
    mStartButton = button(this, "StartButton", "Start", 8, 8, 75, 25);
    mErrorMsgButton = button(this, "ErrorMsgButton", "Error Msg", 128, 8, 75, 25);
    mBarcodeGroup = new QGroupBox("Barcode", this);
    mBarcodeGroup->setObjectName("GroupBox1");
    // Controls inside a group are placed relative to it: the USB button at x 100 sits at x 108 in
    // the form.
    mBarcodeGroup->setGeometry(8, 39, 195, 48);
    mJobNumber = new QLineEdit(mBarcodeGroup);
    mJobNumber->setObjectName("JobNumber");
    mJobNumber->setGeometry(7, 19, 83, 21);
    mUsbButton = button(mBarcodeGroup, "USBBarcodeButton", "USB", 100, 16, 41, 25);
    mSerialButton = button(mBarcodeGroup, "SerialBarcodeButton", "Ser", 146, 16, 41, 25);
    auto check = [this](const char* name, const char* caption, int y) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(name);
        box->setGeometry(8, y, 195, 21);
        return box;
    };
    mInitialProbeError = check("InitialProbeErrorCheckBox", "Initial Probe Error", 93);
    mProbeError = check("ProbeErrorCheckBox", "Probe Error", 116);
    mReprobeError = check("ReprobeErrorCheckBox", "Re-Probe Error", 139);
    mPhaseLengthGroup = new QGroupBox("Phase Length", this);
    mPhaseLengthGroup->setObjectName("PhaseLengthGroupBox");
    mPhaseLengthGroup->setGeometry(8, 162, 94, 73);
    mFiveSeconds = new QRadioButton("5 seconds", mPhaseLengthGroup);
    mFiveSeconds->setObjectName("RadioButton1");
    mFiveSeconds->setGeometry(7, 24, 80, 17);
    // Radio buttons sharing a parent exclude each other, so one length is in force at a time; five
    // seconds is the default.
    mFiveSeconds->setChecked(true);
    mRealTime = new QRadioButton("real-time", mPhaseLengthGroup);
    mRealTime->setObjectName("RadioButton2");
    mRealTime->setGeometry(7, 47, 80, 17);
    auto label = [this](const char* name, int y) {
        auto* made = new QLabel(this);
        made->setObjectName(name);
        made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        made->setGeometry(103, y, 100, 16);
        return made;
    };
    mPhaseNumberLabel = label("PhaseNumberLabel", 181);
    mPhaseNameLabel = label("PhaseNameLabel", 200);
    mTimeRemainingLabel = label("TimeRemainingLabel", 219);

    mCycleTimer = new NShell::TFormTimer(this, kTickMs);
    connect(mCycleTimer, &QTimer::timeout, this, [this] { CycleTimerTimer(); });
    connect(mStartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    connect(mUsbButton, &QPushButton::clicked, this, [this] { USBBarcodeButtonClick(); });
    connect(mSerialButton, &QPushButton::clicked, this, [this] { SerialBarcodeButtonClick(); });
    // What "Error Msg" should simulate is still open: it does nothing.
}

// Defined here, where NPhaseToolPath is a complete type; the header just declares it, and the
// unique_ptr needs the full type to delete it.
TZekCamForm::~TZekCamForm() = default;

TZekCamForm::TEventCallback TZekCamForm::ForJobScreen(QObject* screen) {
    // The screen is captured as a raw pointer and must live as long as the callback is in use.
    return [screen](int32_t code, int32_t parameter) {
        if (code == kEventQuestion) {
            // CycleTimerTimer acts as soon as Report returns, so a question has to be dealt with
            // inside the call. The other codes serve directly as message numbers and can wait in
            // the queue.
            SendJobMessage(screen, NJobMessage::CycleQuestion, static_cast<uintptr_t>(parameter),
                           0);
        } else {
            PostJobMessage(screen, static_cast<uint32_t>(code), static_cast<uintptr_t>(parameter),
                           0);
        }
    };
}

bool TZekCamForm::event(QEvent* event) {
    if (event->type() == TJobMessageEvent::EventType()) {
        switch (static_cast<TJobMessageEvent*>(event)->GetNumber()) {
            case kStartCycle:
                StartCycle();
                return true;
            case kResumeCycle:
                ResumeCycle();
                return true;
            case kStopCycle:
                StopCycle();
                return true;
            default:
                break;
        }
    }
    return QWidget::event(event);
}

void TZekCamForm::Report(int32_t code, int32_t parameter) {
    if (mCallback) {
        mCallback(code, parameter);
    }
}

void TZekCamForm::Trace(const std::string& text) const {
    if (mTrace) {
        mTrace(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void TZekCamForm::EnableCheckBoxes(bool enable) {
    mInitialProbeError->setEnabled(enable);
    mProbeError->setEnabled(enable);
    mReprobeError->setEnabled(enable);
}

void TZekCamForm::StartButtonClick() {
    if (mCallback) {
        // The button merely announces the wish to start. The run begins once the starter has set a
        // tool path and posted kStartCycle.
        Report(kEventStart, 0);
    }
}

void TZekCamForm::StartCycle() {
    if (mToolPath == nullptr) {
        return;
    }
    // An earlier run may have left the interval at 1 ms, as a pause does.
    mCycleTimer->SetClockInterval(kTickMs);
    mCycleTimer->Start();
    // This wait blocks the GUI thread, so the timer started above cannot tick before the method
    // has returned.
    mPhaseCount = mToolPath->WaitForPhaseCount(true);
    Trace("Starting Calculations");
    Trace(NUtils::FormatC("Cycle has %d phases.", mPhaseCount));
    mPhaseNumber = 0;
    // The first tick lowers this to -2, which is not above zero, so it goes straight to fetching
    // the first phase.
    mSecondsRemaining = -1;
    mProbeErrorGiven = false;
    mCurrentTool = 0;
    mInitialProbeError->setEnabled(false);
    mProbeError->setEnabled(false);
    // A ticked re-probe box alone would make probing deviate, so it is cleared unless the probe
    // error is asked for as well. The three boxes then stay locked until the run completes or is
    // stopped.
    if (!mProbeError->isChecked()) {
        mReprobeError->setChecked(false);
    }
    mReprobeError->setEnabled(false);
}

void TZekCamForm::ResumeCycle() {
    if (mToolPath != nullptr) {
        mToolPath->ContinuePhase();
    }
    // The pause left the interval at 1 ms and one second on the count, so the next tick comes
    // almost at once, counts to 0 and moves on to the following phase.
    mCycleTimer->Start();
    // With the tool cleared, that tick does not treat the paused phase as a probing one.
    mCurrentTool = 0;
}

void TZekCamForm::StopCycle() {
    mCycleTimer->stop();
    mPhaseNumberLabel->clear();
    mPhaseNameLabel->clear();
    mTimeRemainingLabel->clear();
    EnableCheckBoxes(true);
}

void TZekCamForm::ShowLabels() {
    const bool pause = mPhase && mPhase->GetPhaseType() == NPhaseType::kPausing;
    // At a pause point the timer is stopped too, yet the phase number and name stay visible
    // without a time. A timer stopped for any other reason clears all three labels.
    if (!mCycleTimer->isActive() && !pause) {
        mPhaseNumberLabel->clear();
        mPhaseNameLabel->clear();
        mTimeRemainingLabel->clear();
        return;
    }
    mPhaseNumberLabel->setText(QString::fromStdString(NUtils::FormatC("Phase %d", mPhaseNumber)));
    mPhaseNameLabel->setText(mPhase ? QString::fromStdString(mPhase->GetName()) : QString());
    if (pause) {
        mTimeRemainingLabel->clear();
    } else {
        // 125 seconds shows as 2:05.
        mTimeRemainingLabel->setText(QString::fromStdString(NUtils::FormatC(
            "Time Remaining: %d:%02d", mSecondsRemaining / 60, mSecondsRemaining % 60)));
    }
}

void TZekCamForm::CycleTimerTimer() {
    // Returns to one-second ticks after a phase that was skipped or paused with a 1 ms interval.
    mCycleTimer->SetClockInterval(kTickMs);
    // A five-second phase shows 5 when it is fetched, then 4 down to 1; the fifth tick reaches 0
    // and falls through to the next phase.
    --mSecondsRemaining;
    if (mSecondsRemaining > 0) {
        ShowLabels();
        return;
    }
    if (mToolPath == nullptr) {
        mCycleTimer->stop();
        return;
    }
    // A finished probing phase sends its data even while the planning is still calculating.
    if (mCurrentTool == kProbingTool) {
        SimulateProbing();
    } else if (mToolPath->IsCalculating()) {
        // The count stays at or below zero, so the next tick asks again.
        return;
    }
    if (mToolPath->WaitForExecutablePhase()) {
        ++mPhaseNumber;
        mCurrentTool = mToolPath->PopPhaseTool();
        // The old phase is released before the next is popped, so two are never held together.
        mPhase.reset();
        mPhase = mToolPath->PopPhaseToolPath();
        if (!mPhase) {
            // Nothing was delivered; the count is still not above zero, so the next tick tries
            // again.
            return;
        }
        if (mPhase->NeedsConfirmation()) {
            // Stopped so that no tick can re-enter this method if the question's handler runs an
            // event loop.
            mCycleTimer->stop();
            if (mCallback) {
                Report(kEventQuestion, mPhase->GetSubIndex());
                const int32_t type = mPhase->GetPhaseType();
                // These two kinds are continued here as soon as the question returns. For other
                // kinds this method does not call ContinuePhase.
                if (type == NPhaseType::kVerifySafetyBevel || type == NPhaseType::kVerifyDrilling) {
                    mToolPath->ContinuePhase();
                }
            }
            mCycleTimer->Start();
        }
        int32_t minutes = 0;
        int32_t seconds = 0;
        mPhase->GetDurationMinSec(minutes, seconds);
        Trace(NUtils::FormatC("Starting Phase:  %s", mPhase->GetName().c_str()));
        Trace(NUtils::FormatC("Need tool %d.", mCurrentTool));
        Trace(NUtils::FormatC(
            "Tool path contains %d points (Time=%d:%02d, Tool=%d, MotorRPM=%0.2f, "
            "Mister=%s).",
            static_cast<int>(mPhase->GetPointCount()), minutes, seconds, mPhase->GetTool(),
            mPhase->GetRate(), mPhase->NeedsMister() ? "On" : "Off"));
        if (!mPhase->NeedsExecution()) {
            // A phase with nothing to execute is passed over quickly: one count at a 1 ms interval
            // ends it on the next tick. The labels are not updated for it.
            mCycleTimer->SetClockInterval(1);
            mCycleTimer->Start();
            mSecondsRemaining = 1;
            return;
        }
        if (mPhase->GetPhaseType() == NPhaseType::kPausing) {
            // The resume must come after this method has returned, because a timer started from
            // inside the callback would be stopped again by the next line. ForJobScreen posts the
            // pause, which keeps that order.
            Report(kEventPaused, 0);
            mCycleTimer->stop();
            mCycleTimer->SetClockInterval(1);
            mSecondsRemaining = 1;
        } else if (mFiveSeconds->isChecked()) {
            mSecondsRemaining = 5;
        } else {
            // 2 minutes 5 seconds gives 125. A duration of zero lets the next tick go on to the
            // following phase.
            mSecondsRemaining = minutes * 60 + seconds;
        }
    } else if (mToolPath->GetErrorCode() <= kLastCompleteCode) {
        // No phase is left and the error code is within the complete range, so the run ends
        // normally and the check boxes are unlocked for the next one.
        mCycleTimer->stop();
        Report(kEventComplete, 0);
        EnableCheckBoxes(true);
    } else {
        mCycleTimer->stop();
        // Here the question's parameter is the planning's error code, whereas for a phase to be
        // confirmed it is the phase's sub-index. The check boxes stay locked until StopCycle.
        Report(kEventQuestion, mToolPath->GetErrorCode());
    }
    ShowLabels();
}

void TZekCamForm::SimulateProbing() {
    if (!mPhase || mToolPath == nullptr) {
        return;
    }
    NLensCurve front;
    NLensCurve back;
    MakeCurve(front, 6.0);
    MakeCurve(back, -6.0);
    std::vector<NProbePathPoint> frontPoints;
    std::vector<NProbePathPoint> backPoints;
    for (const NToolPathPoint& point : mPhase->GetPoints()) {
        // Points with a zero flag give no probe reading. For the others both lists grow together,
        // so equal indexes in front and back belong to the same point.
        if (point.GetFlag() == 0) {
            continue;
        }
        // The point's C is in radians and the surface height is asked for in degrees: pi/2 becomes
        // 90.
        const double degrees = point.GetC() * 180.0 / kPi;
        const double radius = point.GetX();
        frontPoints.emplace_back(point.GetX(), point.GetY(), point.GetZ(), point.GetA(),
                                 point.GetB(), degrees,
                                 front.GetSurfaceHeight(degrees, radius, true) - 3.0);
        backPoints.emplace_back(point.GetX(), point.GetY(), point.GetZ(), point.GetA(),
                                point.GetB(), degrees,
                                -back.GetSurfaceHeight(degrees, radius, true));
    }
    const int32_t type = mPhase->GetPhaseType();
    const bool noLens = type == NPhaseType::kInitialProbing && mInitialProbeError->isChecked();
    bool deviation = false;
    // With just the probe error ticked, the first probing phase of a run deviates and later ones
    // pass. With the re-probe error ticked as well, every such phase deviates.
    if (type == NPhaseType::kProbing &&
        (mReprobeError->isChecked() || (mProbeError->isChecked() && !mProbeErrorGiven))) {
        deviation = true;
        mProbeErrorGiven = true;
    }
    mToolPath->SendProbeData(&frontPoints, &backPoints, noLens, false, deviation, 0.0);
}

void TZekCamForm::USBBarcodeButtonClick() {
    const QString text = mJobNumber->text();
    if (text.isEmpty()) {
        return;
    }
    if (mJobScreen.show) {
        mJobScreen.show();
    }
    for (QChar character : text) {
        // Sent rather than posted, so the screen has handled one key before the next goes out. For
        // "12" it receives 49 and then 50.
        SendJobMessage(mJobScreen.window, NJobMessage::KeypadKey, character.unicode(), 0);
        // Blocks the GUI thread between keys; eight characters take at least about 80 ms.
        NUtils::NClock::Sleep(kKeyPauseMs);
    }
}

void TZekCamForm::SerialBarcodeButtonClick() {
    const QString text = mJobNumber->text();
    if (text.isEmpty()) {
        return;
    }
    if (mJobScreen.show) {
        mJobScreen.show();
    }
    if (mJobScreen.serialBarcode) {
        // The whole number is delivered in one call, unlike the key-by-key USB path. Characters
        // outside Latin-1 do not survive the conversion.
        mJobScreen.serialBarcode(text.toLatin1().toStdString());
    }
}

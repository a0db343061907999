#pragma once
// The cycle simulator: stands in for the machine when the program runs without a machine link.
// The job screen (or the tool-size calibration) plans the tool path itself and hands it here;
// the simulator steps through the planned phases on a timer, answers the probing phases with
// made-up probe data (failures on request), stops at pause points and questions, and reports
// start, pause, question, completion and planning errors through the callback. It also types a
// job number into the job screen as a barcode reader would.
//
// The tool path is handed over by the starter (GUI thread) before it posts the start message;
// the message carries no pointer. The simulator does not own the tool path: the starter keeps
// it until it posts the stop message. GUI thread only; the planning runs on its own threads and
// the waits for it block this thread until the planning has published what is waited for.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class NPhaseToolPath;
class NToolPath;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace NShell {
class TFormTimer;
}

class TZekCamForm : public QWidget {
public:
    // Messages of the starter.
    static constexpr uint32_t kStartCycle = 0x800E;
    static constexpr uint32_t kResumeCycle = 0x800F;
    static constexpr uint32_t kStopCycle = 0x8010;
    // Events through the callback.
    static constexpr int32_t kEventStart = 0x800E;
    static constexpr int32_t kEventPaused = 0x8011;
    static constexpr int32_t kEventComplete = 0x8012;
    static constexpr int32_t kEventQuestion = 0x8017;
    // A probing phase's tool.
    static constexpr int32_t kProbingTool = -2;

    using TEventCallback = std::function<void(int32_t code, int32_t parameter)>;
    // The job screen as the barcode buttons reach it.
    struct TJobScreen {
        QObject* window = nullptr;
        std::function<void()> show;
        // The screen's serial-barcode entry.
        std::function<void(const std::string& barcode)> serialBarcode;
    };

    explicit TZekCamForm(QWidget* owner = nullptr);
    ~TZekCamForm() override;

    void SetEventCallback(TEventCallback callback) { mCallback = std::move(callback); }
    // The job screen's callback: start, pause and completion posted to the screen as they are,
    // a question sent to it (handled before the call returns) as UM_CYCLE_QUESTION.
    static TEventCallback ForJobScreen(QObject* screen);
    void SetJobScreen(TJobScreen screen) { mJobScreen = std::move(screen); }
    // The plan of the next run; posted UM_START_CYCLE starts it.
    void SetToolPath(NToolPath* toolPath) { mToolPath = toolPath; }
    // Where the trace texts go (the debugger's output); stderr by default.
    void SetTrace(std::function<void(const std::string&)> trace) { mTrace = std::move(trace); }

    void StartCycle();
    void ResumeCycle();
    void StopCycle();
    void CycleTimerTimer();
    void SimulateProbing();
    void StartButtonClick();
    void USBBarcodeButtonClick();
    void SerialBarcodeButtonClick();

    int32_t GetPhaseNumber() const { return mPhaseNumber; }
    int32_t GetSecondsRemaining() const { return mSecondsRemaining; }
    int32_t GetCurrentTool() const { return mCurrentTool; }
    const NPhaseToolPath* GetCurrentPhase() const { return mPhase.get(); }
    NShell::TFormTimer* GetCycleTimer() const { return mCycleTimer; }
    QCheckBox* GetInitialProbeErrorCheckBox() const { return mInitialProbeError; }
    QCheckBox* GetProbeErrorCheckBox() const { return mProbeError; }
    QCheckBox* GetReprobeErrorCheckBox() const { return mReprobeError; }
    QRadioButton* GetFiveSecondsButton() const { return mFiveSeconds; }
    QRadioButton* GetRealTimeButton() const { return mRealTime; }
    QLineEdit* GetJobNumberEdit() const { return mJobNumber; }
    QPushButton* GetStartButton() const { return mStartButton; }
    QLabel* GetPhaseNumberLabel() const { return mPhaseNumberLabel; }
    QLabel* GetPhaseNameLabel() const { return mPhaseNameLabel; }
    QLabel* GetTimeRemainingLabel() const { return mTimeRemainingLabel; }

protected:
    bool event(QEvent* event) override;

private:
    void Report(int32_t code, int32_t parameter);
    void Trace(const std::string& text) const;
    void EnableCheckBoxes(bool enable);
    void ShowLabels();

    TEventCallback mCallback;
    TJobScreen mJobScreen;
    std::function<void(const std::string&)> mTrace;
    NToolPath* mToolPath = nullptr;
    std::unique_ptr<NPhaseToolPath> mPhase;
    int32_t mPhaseCount = 0;
    int32_t mPhaseNumber = 0;
    int32_t mSecondsRemaining = -1;
    int32_t mCurrentTool = 0;
    bool mProbeErrorGiven = false;

    QPushButton* mStartButton = nullptr;
    QPushButton* mErrorMsgButton = nullptr;
    QGroupBox* mBarcodeGroup = nullptr;
    QLineEdit* mJobNumber = nullptr;
    QPushButton* mUsbButton = nullptr;
    QPushButton* mSerialButton = nullptr;
    QCheckBox* mInitialProbeError = nullptr;
    QCheckBox* mProbeError = nullptr;
    QCheckBox* mReprobeError = nullptr;
    QGroupBox* mPhaseLengthGroup = nullptr;
    QRadioButton* mFiveSeconds = nullptr;
    QRadioButton* mRealTime = nullptr;
    QLabel* mPhaseNumberLabel = nullptr;
    QLabel* mPhaseNameLabel = nullptr;
    QLabel* mTimeRemainingLabel = nullptr;
    NShell::TFormTimer* mCycleTimer = nullptr;
};

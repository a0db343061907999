#pragma once
// The job screen: the program's main form. It edits the job session's current job, shows every
// value of both eyes through the screen's language-aware items, checks a job against the machine's
// limits and the installed tools before a cycle may start, and handles the screen's own
// messages (keys and barcodes, redraws, eye changes) on the GUI thread. Other threads reach it
// only by posting or sending those messages (JobMessages.h) and through the redraw flag.
//
// What the cycles, the host jobs and the preview add to the screen plugs in through
// SetMessageHandler; the main screens it leads to (tool, setup, frame) through the context's
// navigator, the dialogs it opens (warm-up, probe data) through TJobScreenSlots.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/Items/Textitemunit.h"
#include "UI/JobScreen/JobActivation.h"
#include "UI/JobScreen/JobCycleInput.h"
#include "UI/JobScreen/JobFieldHandlers.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobFormParts.h"
#include "UI/JobScreen/JobLensPanel.h"
#include "UI/JobScreen/JobToolChoice.h"
#include "UI/JobScreen/StartStopPanel.h"
#include "UI/Screens/JobSession.h"
#include "UI/Shell/Blankscreen.h"
#include "src/materials/NCycleParams.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NUnset.h"

class CCheckEditItem;
class CComboBoxItem;
class CDoubleEditItem;
class CGroupBoxItem;
class CHelpBox;
class CHintLine;
class CJobNumber;
class CLabelItem;
class CListEditItem;
class CListEntry;
class CLanguage;
class CListGroup;
class CMsgBox;
class CStringItem;
class NDoubleParam;
class NEye;
class NJob;
class NOpenGLPanel;
class NSetup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class TDrillEditor;
class TJobEnvironment;
class TJobFields;
class TJobLimits;
class TJobMessageEvent;
class TJobSession;
struct TScreenContext;

namespace NShell {
class TFormTimer;
}

class TJobForm : public TBlankForm, public NObserver {
public:
    // What FindMissingJobField names as the frame that holds a field.
    using TSideFrame = TJobSideFrame;
    using TMessageHandler = std::function<void(uintptr_t wParam, intptr_t lParam)>;

    // Over the context's settings, language, job session (none: one of its own over the
    // program's queue) and navigator (none: the navigation entries only leave the screen).
    // `environment` answers tools, materials and machine questions (kept, not owned).
    // `fullInstance` false makes the text-only instance of the text export.
    TJobForm(TScreenContext& context, TJobEnvironment& environment, QWidget* owner = nullptr,
             bool fullInstance = true);
    ~TJobForm() override;

    // The job session whose current job the screen edits (the context's, or one of its own).
    TJobSession& GetSession() const { return *mState.session; }
    // The settings and the language: the context's.
    NSetup& Settings() const;
    CLanguage* Language() const;

    void SetSlots(TJobScreenSlots screens) { mState.screenSlots = std::move(screens); }
    // The slots one at a time: each binding of the program fills the slots it serves.
    TJobScreenSlots& GetSlots() { return mState.screenSlots; }
    // A handler for a message number the screen does not handle itself (the cycle controls, the
    // host status, the preview). A number without a handler goes to the base form.
    void SetMessageHandler(uint32_t number, TMessageHandler handler);

    // ---- Message map --------------------------------------------------------------------
    // Routes one message to its handler; false when no handler took it (the base's turn).
    bool Dispatch(uint32_t number, uintptr_t wParam, intptr_t lParam);
    // The key routine: the key to the items, a redraw request, the focus to the status bar.
    void HandleKey(uint16_t code) override;
    // The keypad and barcode path of one key (UM_KEYPAD_KEY), pressed at pressedMs (the key
    // event's timestamp; 0: unknown).
    void KeypadKey(uint16_t code, uint32_t pressedMs = 0);
    // The key timer fired: the keys have stopped.
    void KeypressTimerTimer();
    // Sets the redraw flag and posts UM_REDRAW_JOB.
    void RequestRedraw();
    // UM_REDRAW_JOB: redraws when the flag is set, then clears it.
    void RedrawRequest();
    void RedrawEyes();
    // Draws one eye's lens panel and its two labels.
    void RedrawLensPanel(char eye);
    const TLensPanelView& GetLensView(char eye) const {
        return eye == 'L' ? mLeftView : mRightView;
    }
    int32_t GetRedrawCount() const { return mRedrawCount; }
    bool IsRedrawPending() const { return mRedrawEvent.load(); }

    // NObserver, on the notifying thread: the machine's new part state (hint 2) closes the
    // busy box through a synchronized call on the GUI thread; everything else goes to the
    // observer the cycle side sets.
    void Update(NObservable* source, NHint hint) override;
    void SetMachineSubject(NObservable* machine) { mState.machineSubject = machine; }
    // The machine's start button part: pressed while the screen shows, it runs the auto start.
    void SetStartButtonSubject(NObservable* button) { mState.startButtonSubject = button; }
    void SetCycleObserver(std::function<void(NObservable*, NHint)> observer) {
        mCycleObserver = std::move(observer);
    }

    // ---- Limits and drill features (JobLimits.h, DrillEditor.h) -------------------------
    TJobLimits& Limits() const { return *mLimits; }
    TDrillEditor& Drill() const { return *mDrill; }
    // What the panels use of the form: its named controls, the quiet of the change handlers
    // while code loads values and the operator's error messages.
    std::map<QString, QWidget*>& Controls() { return mUi.named; }
    bool CallbacksActive() const { return mState.callbacksActive; }
    void SetCallbacksActive(bool active) { mState.callbacksActive = active; }
    void ReportError(int32_t code, uint32_t buttons = 0, std::vector<double> args = {});
    int ReportErrorAnswer(int32_t code, uint32_t buttons, std::vector<double> args);

    // ---- Items and lists ----------------------------------------------------------------
    // The fields: their items, lists and change handlers.
    TJobFields& Fields() const { return *mFields; }
    // Moves the keypad focus to an item.
    void FocusItem(CTextItem* item);
    // A touch on a control of the screen, made at pressedMs (the input event's timestamp; 0:
    // unknown).
    void ControlTouched(QWidget* control, uint32_t pressedMs = 0);
    void RegisterTexts();
    void ShowSideFrame(TSideFrame frame);
    TSideFrame GetShownSideFrame() const { return mState.shownSideFrame; }

    // ---- Start panel and editing lock; show, activation, navigation, timers ---------------
    TStartStopPanel& Panel() const { return *mPanel; }
    TJobActivation& Activation() const { return *mActivation; }

    // ---- Tool choice and cycle input (JobToolChoice.h, JobCycleInput.h) ------------------
    TJobToolChoice& ToolChoice() const { return *mToolChoice; }
    TJobCycleInput& CycleInput() const { return *mCycleInput; }

    // ---- Read access for the other half of the screen and for tests ---------------------
    TItemList& GetItems() { return mState.items; }
    CTextItem* GetCurrentItem() const { return mState.currentItem; }
    CTextItem* FindItem(const std::string& key) const;
    QWidget* FindControl(const QString& name) const;
    TJobEnvironment& GetEnvironment() const { return mState.environment; }
    bool IsFullInstance() const { return mState.fullInstance; }
    NShell::TFormTimer* GetKeypressTimer() const { return mKeypressTimer; }
    // The tick source of the key path (program-clock milliseconds by default).
    void SetTickSource(std::function<uint32_t()> ticks) { mTicks = std::move(ticks); }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateEdgingControls();
    void CreateLensBoxControls();
    void CreateSideFrameControls();
    void CreatePreviewFrameControls();
    void CreateGeneratorFrameControls();
    // The items of the fields, the drill editors and the messages, in their order.
    void CreateItems();
    uint32_t Now() const;

    // What the parts share of the form: its state and its controls, handed to each part.
    TJobFormState mState;
    TJobFormControls mUi;
    std::unique_ptr<TJobSession> mOwnSession;
    std::map<uint32_t, TMessageHandler> mHandlers;

    std::unique_ptr<TJobFields> mFields;

    // Set means the lens views are stale; any thread may set it.
    std::atomic<bool> mRedrawEvent{true};
    std::function<void(NObservable*, NHint)> mCycleObserver;
    int32_t mRedrawCount = 0;

    uint32_t mLastKeyTick = 0;
    uint32_t mLastKeyPressedMs = 0;
    uint16_t mPendingKey = 0;
    bool mBarcodeBurst = false;
    std::function<uint32_t()> mTicks;
    NShell::TFormTimer* mKeypressTimer = nullptr;

    // The Start panel with the editing lock, and the show, activation and timers.
    std::unique_ptr<TStartStopPanel> mPanel;
    std::unique_ptr<TJobActivation> mActivation;

    // The drill editor and the limits check.
    std::unique_ptr<TDrillEditor> mDrill;
    std::unique_ptr<TJobLimits> mLimits;
    // The tool choice and the cycle input.
    std::unique_ptr<TJobToolChoice> mToolChoice;
    std::unique_ptr<TJobCycleInput> mCycleInput;

    TLensPanelView mRightView;
    TLensPanelView mLeftView;
};

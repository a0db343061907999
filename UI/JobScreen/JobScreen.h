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
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/JobScreen/JobActivation.h"
#include "UI/JobScreen/JobLensPanel.h"
#include "UI/JobScreen/JobToolChoice.h"
#include "UI/JobScreen/StartStopPanel.h"
#include "UI/Screens/JobSession.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Textitemunit.h"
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
class NDrillFeature;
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
class TJobEnvironment;
class TJobMessageEvent;
class TJobSession;
struct TScreenContext;

namespace NShell {
class TFormTimer;
}

// The dialogs and program services the job screen uses but does not own (the main screens are
// reached through the navigator). An empty slot does nothing.
struct TJobScreenSlots {
    // The warm-up dialog of the given kind (1-4), shown modally.
    std::function<void(int32_t kind)> showWarmup;
    // Asks the machine for a start (reset and homing).
    std::function<void()> requestMachineStart;
    // Whether the cycle the screen started still runs (its thread has not ended); a cycle
    // unlocks the machine before its end. Empty: none runs.
    std::function<bool()> cycleStillRuns;
    // The warm-up dialog shows; the busy box shown while the machine starts is closed.
    std::function<bool()> warmupVisible;
    std::function<void()> closeBusyBox;
    // The job number the operator or a barcode entered (Enter on the job-number field).
    std::function<void(const std::string& number)> enterJobNumber;

    // Start-up and activation (JobActivation.cpp).
    // The busy box, shown modally without its Abort button until the machine has started.
    std::function<void()> showBusyBox;
    // The splash screen still shows (the first activation at start-up); closing it.
    std::function<bool()> splashVisible;
    std::function<void()> closeSplash;
    // The setup screen's system backup.
    std::function<void()> backupSystem;
    // The shutdown dialog's "Shut Down"; ending the program when the machine is offline.
    std::function<void()> shutDown;
    std::function<void()> terminate;
    // The cycle side's steps the loop timers run: the next job of the cycle loop, a press on
    // Start.
    std::function<void()> nextLoopJob;
    std::function<void()> pressStart;
    // The 3-D preview: whether its views hold a lens mesh; redrawing them.
    std::function<bool()> previewHoldsMesh;
    std::function<void()> redrawPreviews;
    // The active eye's final tool path, kept by the cycle side: reading it from the job's
    // document (answers its number of points) and emptying it; the probe display over it and
    // the active finished lens, shown modally at the job screen's place.
    std::function<size_t()> loadFinalToolPath;
    std::function<void()> clearFinalToolPath;
    std::function<void(QWidget* owner)> showProbeData;
};

class TJobForm : public TBlankForm, public NObserver {
public:
    // What FindMissingJobField names as the frame that holds a field.
    enum class TSideFrame { None, Drill, Preview, Generator };
    using TMessageHandler = std::function<void(uintptr_t wParam, intptr_t lParam)>;

    // Over the context's settings, language, job session (none: one of its own over the
    // program's queue) and navigator (none: the navigation entries only leave the screen).
    // `environment` answers tools, materials and machine questions (kept, not owned).
    // `fullInstance` false makes the text-only instance of the text export.
    TJobForm(TScreenContext& context, TJobEnvironment& environment, QWidget* owner = nullptr,
             bool fullInstance = true);
    ~TJobForm() override;

    // The job session whose current job the screen edits (the context's, or one of its own).
    TJobSession& GetSession() const { return *mSession; }
    // The settings and the language: the context's.
    NSetup& Settings() const;
    CLanguage* Language() const;
    TScreenContext* GetContext() const { return mContext; }

    void SetSlots(TJobScreenSlots screens) { mSlots = std::move(screens); }
    // The slots one at a time: each binding of the program fills the slots it serves.
    TJobScreenSlots& GetSlots() { return mSlots; }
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
    void SetMachineSubject(NObservable* machine) { mMachineSubject = machine; }
    // The machine's start button part: pressed while the screen shows, it runs the auto start.
    void SetStartButtonSubject(NObservable* button) { mStartButtonSubject = button; }
    void SetCycleObserver(std::function<void(NObservable*, NHint)> observer) {
        mCycleObserver = std::move(observer);
    }

    // ---- Limits -------------------------------------------------------------------------
    bool CheckLimitations();
    bool FindMissingJobField(TSideFrame& frame, CTextItem*& item);
    // Chooses the active eye's drilling tool: the first holder 1-7 with a tool of type 7 or 6
    // when the finished lens has drill features, else unset.
    void SelectDrillingTool();

    // ---- Items and lists ----------------------------------------------------------------
    void FillFrameTypeList();
    void FillMaterialList();
    void FillRoughingToolList();
    void FillFinishingToolList();
    void FillFinishingCutterList();
    void FillShelvingToolList();
    void RefreshToolEntryValues();
    void RefreshCutterEntryValues();
    // Reloads every item from the job with the change handlers quiet.
    void LoadAllItems();
    // Moves the keypad focus to an item.
    void FocusItem(CTextItem* item);
    // A touch on a control of the screen.
    void ControlTouched(QWidget* control);
    void LinkEqualEyeValues();
    void RegisterTexts();
    void ShowSideFrame(TSideFrame frame);
    TSideFrame GetShownSideFrame() const { return mShownSideFrame; }

    // ---- Start panel and editing lock; show, activation, navigation, timers ---------------
    TStartStopPanel& Panel() const { return *mPanel; }
    TJobActivation& Activation() const { return *mActivation; }

    // ---- Drill features -----------------------------------------------------------------
    void AddFeatureButtonClick();
    void RemoveFeatureButtonClick();
    void NextFeatureButtonClick();
    void PrevFeatureButtonClick();
    // Points the drill editors at feature i of the active eye's finished lens.
    void SelectFeature(int32_t index);
    void ResetDrillEntry();
    void BlankDrillEntry(bool blank);
    void ClearFeatureSelection();
    void UpdateFeatureButtons();
    // The feature the drill editors edit: the entry feature or a feature of the job.
    NDrillFeature* GetEditedFeature() const { return mEditedFeature; }
    // A touch at (x, y) of the form on the active eye's lens shape: selects the nearest feature
    // of that eye within its radius and 5 pixels, else clears the selection.
    void SelectFeatureByTouch(int x, int y);
    // "Add Feature" is enabled when no feature is selected and both points hold values.
    void UpdateAddFeatureButton();
    // Bring the drill entry's coordinates within the active shape (box width A, height B): the
    // reference from Edge to Box when a Y lies at or beyond the shape's half-height; X within
    // A/2 + 4 ('C') or -4 to A/2 ('B', 'E'); start Y within B/2 + 4; end Y to B/2 + 3.99 when
    // beyond B/2 + 4. A changed value is set through its editor.
    void LimitDrillReference();
    void LimitDrillStartX();
    void LimitDrillEndX();
    void LimitDrillStartY();
    void LimitDrillEndY();
    void LimitDrillCoordinates();

    // ---- Tool choice and cycle input (JobToolChoice.cpp, JobCycleInput.cpp) --------------
    // The host-record lookups of the catalogue's materials.
    TMaterialLookups BuildMaterialLookups() const;
    // Tool candidates: a holder position, or the unset value when none fits.
    int32_t ToolPositionById(int32_t toolId) const;
    int32_t ToolPositionBySize(int32_t size) const;
    int32_t ToolPositionBySizeAndBevel(int32_t size, bool fullRim) const;
    int32_t CutterOrMillPositionBySize(int32_t size) const;
    int32_t PositionOrDefaultCutter(int32_t position) const;
    // Defaults for a record that names no tool (unset when it names one).
    int32_t DefaultRoughingTool(const TToolRequest& request) const;
    int32_t DefaultFinishingTool(const TToolRequest& request) const;
    int32_t DefaultFinishingCutter(const TToolRequest& request) const;
    int32_t DefaultShelvingTool(const TToolRequest& request) const;
    // Fixes the active eye's polishing, safety-bevel, drilling and grooving tools and its cutter
    // bevel data, and makes a fresh, empty cycle input.
    void PrepareJobForMachine();
    void ChoosePolishAndSafetyBevelTools();
    void ChooseGroovingTool();
    void ApplyToolGeometryToEdge(NEye* eye);
    // Fills the cycle input from the job, the settings and the catalogues, and writes the
    // settings' bevel limits and adjustments into the job's lenses.
    void FillCycleInput(NCycleParams& params);
    // Puts each non-recut eye's blank outline, a circle, under the shape by the decentration.
    void PositionBlankEdges();
    bool MayRebuildLensRules() const;
    void RefreshFromPreviewFrame();
    // The cycle input of the next start or preview (null before the first preparation).
    NCycleParams* GetCycleParams() const { return mCycleParams.get(); }
    // Job loading notes that the job came from its previous-job file.
    void SetPreviousJobLoaded(bool loaded) { mPreviousJobLoaded = loaded; }
    bool IsPreviousJobLoaded() const { return mPreviousJobLoaded; }
    void SetUseDefaultMaterial(bool use) { mUseDefaultMaterial = use; }
    void ApplyEdgeDefaults();
    // The screen took a new job from its queue: its size follows the frame type's size offset
    // (none of which it holds yet) until the operator changes the size by key.
    void FollowFrameSizeOffset();
    // Moves the size from the old frame type's size offset to the current frame type's.
    void ApplyFrameSizeOffset();
    bool IsFrameSizeOffsetFollowing() const { return mFrameSizeOffsetFollows; }
    double GetFrameSizeOffset() const { return mFrameSizeOffset; }
    bool IsShelfPositionChosen() const { return mShelfPositionChosen; }
    bool IsShelfModifierChosen() const { return mShelfModifierChosen; }
    // The text a tool edit shows for a tool the job asks for at a holder position that its list
    // does not offer: "?[kind]", or empty when the catalogue holds no such tool.
    QString DescribeTool(int32_t position) const;
    QString DescribeCutter(int32_t position) const;
    // The preview is out of date: its Refresh button is enabled.
    void EnablePreviewRefresh();
    // The material box's own events: a pick, the list opening and the list closing.
    void ComboBoxChange();
    void ComboBoxDropDown();
    void ComboBoxCloseUp();
    // Hooks the three above to the material box.
    void ConnectMaterialBox();

    // ---- Change handlers ----------------------------------------------------------------
    void OnJobNumberEntered(QWidget* control, uint16_t key);
    void OnEyeChanged(QWidget* control, uint16_t key);
    void OnFrameTypeChanged(QWidget* control, uint16_t key);
    void OnBevelTypeChanged(QWidget* control, uint16_t key);
    void OnSizeChanged(QWidget* control, uint16_t key);
    void OnMaterialChanged(QWidget* control, uint16_t key);
    void OnThickOrARChanged(QWidget* control, uint16_t key);
    void OnShelfPositionChanged(QWidget* control, uint16_t key);
    void OnShelfHeightChanged(QWidget* control, uint16_t key);
    void OnShelvingToolChanged(QWidget* control, uint16_t key);
    void OnShelfBaseCurveChanged(QWidget* control, uint16_t key);
    void OnShelfModifierChanged(QWidget* control, uint16_t key);
    // The bevel's base curve, modifier and percent: stored, copied, the bevel rules rebuilt.
    void OnBevelValueChanged(QWidget* control, uint16_t key);
    void OnEdgeAngleChanged(QWidget* control, uint16_t key);
    void OnEdgeAngleModifierChanged(QWidget* control, uint16_t key);
    void OnGrooveAngleChanged(QWidget* control, uint16_t key);
    void OnGrooveAngleModifierChanged(QWidget* control, uint16_t key);
    void OnRoughingToolChanged(QWidget* control, uint16_t key);
    void OnFinishingToolChanged(QWidget* control, uint16_t key);
    void OnFinishingCutterChanged(QWidget* control, uint16_t key);
    // Polish and the safety bevels changed by key: the choice stays the operator's on both
    // eyes (their defaults no longer apply).
    void OnEdgeChoiceChanged(QWidget* control, uint16_t key);
    // The blank's diameter and decentration: stored, copied and the blank outlines placed.
    void OnBlankDiameterChanged(QWidget* control, uint16_t key);
    void OnDxChanged(QWidget* control, uint16_t key);
    void OnDyChanged(QWidget* control, uint16_t key);
    void OnDrillTypeChanged(QWidget* control, uint16_t key);
    void OnDrillReferenceChanged(QWidget* control, uint16_t key);
    void OnDrillSideChanged(QWidget* control, uint16_t key);
    void OnDrillDepthChanged(QWidget* control, uint16_t key);
    void OnDrillAngleModeChanged(QWidget* control, uint16_t key);
    void OnDrillValueChanged(QWidget* control, uint16_t key);
    void OnDrillBothEyesChanged(QWidget* control, uint16_t key);

    // ---- Read access for the other half of the screen and for tests ---------------------
    TItemList& GetItems() { return mItems; }
    CTextItem* GetCurrentItem() const { return mCurrentItem; }
    CTextItem* FindItem(const std::string& key) const;
    QWidget* FindControl(const QString& name) const;
    TJobEnvironment& GetEnvironment() const { return mEnvironment; }
    bool IsFullInstance() const { return mFullInstance; }
    bool IsGrooveSelected() const { return mGrooveSelected; }
    // Job loading notes that the job loaded last came with the frame type Groove.
    void SetGrooveJobLoaded(bool groove) { mGrooveJobLoaded = groove; }
    bool GetLargeBlock() const { return mLargeBlock != 0; }
    // A recut's "Re-Drill": 0 none, 1 all, 2 the changed features.
    int32_t GetRedrill() const { return mRedrill; }
    NShell::TFormTimer* GetKeypressTimer() const { return mKeypressTimer; }
    // The tick source of the key path (program-clock milliseconds by default).
    void SetTickSource(std::function<uint32_t()> ticks) { mTicks = std::move(ticks); }

    CJobNumber* mJobNumberItem = nullptr;
    CListEditItem* mEyeItem = nullptr;
    CDoubleEditItem* mSizeItem = nullptr;
    CListEditItem* mFrameItem = nullptr;
    CComboBoxItem* mMaterialItem = nullptr;
    CListEditItem* mBevelItem = nullptr;
    CListEditItem* mRimlessBevelItem = nullptr;
    CDoubleEditItem* mBevelBaseCurveItem = nullptr;
    CDoubleEditItem* mBevelModifierItem = nullptr;
    CDoubleEditItem* mBevelPercentItem = nullptr;
    CListEditItem* mEdgeAngleItem = nullptr;
    CDoubleEditItem* mEdgeAngleModifierItem = nullptr;
    CListEditItem* mGrooveAngleItem = nullptr;
    CDoubleEditItem* mGrooveAngleModifierItem = nullptr;
    CCheckEditItem* mSafetyBevelFrontItem = nullptr;
    CCheckEditItem* mSafetyBevelBackItem = nullptr;
    CCheckEditItem* mPolishItem = nullptr;
    CCheckEditItem* mThickItem = nullptr;
    CCheckEditItem* mARItem = nullptr;
    CListEditItem* mRoughingToolItem = nullptr;
    CListEditItem* mFinishingToolItem = nullptr;
    CListEditItem* mFinishingCutterItem = nullptr;
    CListEditItem* mShelvingToolItem = nullptr;
    CListEditItem* mShelfPositionItem = nullptr;
    CListEditItem* mRimlessShelfPositionItem = nullptr;
    CListEditItem* mGrooveShelfPositionItem = nullptr;
    CDoubleEditItem* mShelfBaseCurveItem = nullptr;
    CDoubleEditItem* mShelfModifierItem = nullptr;
    CDoubleEditItem* mShelfHeightRightItem = nullptr;
    CDoubleEditItem* mShelfHeightTopItem = nullptr;
    CDoubleEditItem* mShelfHeightLeftItem = nullptr;
    CDoubleEditItem* mShelfHeightBottomItem = nullptr;
    CDoubleEditItem* mGrooveWidthItem = nullptr;
    CDoubleEditItem* mGrooveDepthItem = nullptr;
    CDoubleEditItem* mDiameterItem = nullptr;
    CDoubleEditItem* mDxItem = nullptr;
    CDoubleEditItem* mDyItem = nullptr;
    CDoubleEditItem* mFrontCurveItem = nullptr;
    CListEditItem* mDrillTypeItem = nullptr;
    CListEditItem* mDrillCoordinateSystemItem = nullptr;
    CListEditItem* mDrillCoordinateSideItem = nullptr;
    CDoubleEditItem* mDrillStartXItem = nullptr;
    CDoubleEditItem* mDrillStartYItem = nullptr;
    CDoubleEditItem* mDrillDiameterItem = nullptr;
    CDoubleEditItem* mDrillEndXItem = nullptr;
    CDoubleEditItem* mDrillEndXStartItem = nullptr;
    CDoubleEditItem* mDrillEndYItem = nullptr;
    CDoubleEditItem* mDrillEndYStartItem = nullptr;
    CListEditItem* mDrillDepthItem = nullptr;
    CDoubleEditItem* mDrillDepthValueItem = nullptr;
    CListEditItem* mDrillAngleModeItem = nullptr;
    CDoubleEditItem* mDrillLateralAngleItem = nullptr;
    CDoubleEditItem* mDrillVerticalAngleItem = nullptr;
    CCheckEditItem* mDrillBothEyesItem = nullptr;

    CListGroup* mFrameGroup = nullptr;
    CListGroup* mMaterialGroup = nullptr;
    CListGroup* mRoughingToolGroup = nullptr;
    CListGroup* mFinishingToolGroup = nullptr;
    CListGroup* mFinishingCutterGroup = nullptr;
    CListGroup* mShelvingToolGroup = nullptr;
    CListGroup* mEdgeAngleGroup = nullptr;

    CMsgBox* mMsgEffectiveDiameterLimit = nullptr;
    CMsgBox* mMsgHomeCarriages = nullptr;
    CMsgBox* mMsgVerifyToolConfig = nullptr;
    CMsgBox* mMsgMissingJobData = nullptr;
    CStringItem* mStrJobNumber = nullptr;
    CStringItem* mStrStop = nullptr;
    CStringItem* mStrStart = nullptr;
    CStringItem* mStrResetStart = nullptr;
    CStringItem* mStrRangeTitle = nullptr;
    CStringItem* mStrRangeMessage = nullptr;
    CLabelItem* mBoxSizeLabel = nullptr;
    CLabelItem* mCircSizeLabel = nullptr;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry {
        const char* key;
        const char* text;
        int32_t value;
    };

    void CreateControls();
    void CreateEdgingControls();
    void CreateToolBoxControls();
    void CreateLensBoxControls();
    void CreateSideFrameControls();
    void CreatePreviewFrameControls();
    void CreateGeneratorFrameControls();
    void CreateItems();
    void CreateMessageItems();
    template <typename T, typename... Args>
    T* Add(Args&&... args);
    CHintLine* AddHint(const std::string& key, const char* text);
    CHelpBox* AddHelp(const std::string& key, const char* title, const char* text);
    CListGroup* NewGroup();
    TChangeCallback Handler(void (TJobForm::*handler)(QWidget*, uint16_t));

    void CreateJobNumberItems();
    void CreateTrayCountItems();
    void CreateEyeItems();
    void CreateSizeItems();
    void ApplySizeLabel();
    void CreateFrameTypeEntries();
    void CreateFrameTypeItems();
    void CreateMaterialItems();
    void CreateCheckItems();
    void CreateBevelItems();
    void CreateBevelModifierItems();
    void CreateEdgeAngleItems();
    void CreateGrooveAngleItems();
    void CreateLargeBlockItems();
    void CreateToolEntries();
    void CreateToolItems();
    void CreateShelfItems();
    void CreateGrooveWidthDepthItems();
    void CreateGeneratorItems();
    void CreateDrillControls();
    void CreateDrillItems();
    void CreateDrillPlacementItems();
    void CreateDrillDepthAndAngleItems();
    void CreateDrillEyeAndFeatureItems();
    // A drill field: its label (none for a null label), hint, help and editor.
    CListEditItem* AddDrillList(const char* label, const char* labelControl, const char* hintKey,
                                const char* hint, const char* helpKey, const char* title,
                                const char* text, std::initializer_list<TEntry> entries,
                                const char* key, const char* control, int32_t** value,
                                void (TJobForm::*handler)(QWidget*, uint16_t));
    CDoubleEditItem* AddDrillNumber(const char* label, const char* labelControl,
                                    const char* hintKey, const char* hint, const char* helpKey,
                                    const char* title, const char* text, const char* key,
                                    const char* control, double** value, double minimum,
                                    double maximum, uint8_t decimals);
    CDoubleEditItem* AddDrillStartMirror(const char* control, double** value, const char* hintKey);
    void PointDrillValues(NDrillFeature* feature);
    std::vector<CTextItem*> DrillEntryItems() const;
    NDrillFeature* TwinOf(const NDrillFeature& feature) const;
    void PointEdgeAngles(bool rimlessLike);
    // The other eye's twin of the edited feature takes the value the control edits.
    void GiveTwinDrillValue(QWidget* control);

    // The tool editors in the order of the asked-for tools below.
    enum TToolSlot { kRoughingSlot, kFinishingSlot, kCutterSlot, kShelvingSlot };
    void ShowMissingTool(TToolSlot slot, uint16_t key);
    // Notes the tools the job's eyes ask for before an editor's load may lose one its list
    // lacks.
    void RememberAskedTools();
    void RebuildBevelRules();
    void RebuildShelfRules();
    void RebuildShelfOutlines();
    // The common ending of a field change: the lens views and the preview are out of date.
    void FieldChanged();

    bool IsGrooved() const;
    void BlankValueChanged(CDoubleEditItem* item);
    bool FailLimits(const char* text);
    // The steps of CheckLimitations in their order; each answers whether the check may go on
    // (a failing one has told the operator already).
    bool CheckSimulationData(NEye& eye);
    bool CheckDrillInstalled(bool hasDrillFeatures, int32_t drillPosition);
    bool CheckJobFields();
    bool CheckBlankRanges(NEye& eye);
    bool CheckGrooveDepth(NEye& eye);
    bool CheckLensHeight(NEye& eye);
    bool CheckEdgeTilt(NEye& eye);
    bool CheckDrillSize(NEye& eye, bool hasDrillFeatures, int32_t drillPosition);
    bool CheckCarvingDepth(NEye& eye);
    bool CheckNumberFields();
    void ReportError(int32_t code, uint32_t buttons = 0, std::vector<double> args = {});
    int ReportErrorAnswer(int32_t code, uint32_t buttons, std::vector<double> args);
    uint32_t Now() const;

    TJobForm(TScreenContext* context, TJobEnvironment& environment, QWidget* owner,
             bool fullInstance);

    TScreenContext* mContext = nullptr;
    std::unique_ptr<TJobSession> mOwnSession;
    TJobSession* mSession = nullptr;
    // The session's current job: the one job the screen edits.
    NJob* mJob = nullptr;
    TJobEnvironment& mEnvironment;
    TJobScreenSlots mSlots;
    std::map<uint32_t, TMessageHandler> mHandlers;
    bool mFullInstance;

    TItemList mItems;
    std::vector<std::unique_ptr<CListGroup>> mGroups;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentItemIndex = -1;

    // Set means the lens views are stale; any thread may set it.
    std::atomic<bool> mRedrawEvent{true};
    // Whether the screen shows, for observers on other threads.
    std::atomic<bool> mShown{false};
    NObservable* mMachineSubject = nullptr;
    NObservable* mStartButtonSubject = nullptr;
    std::function<void(NObservable*, NHint)> mCycleObserver;
    int32_t mRedrawCount = 0;

    bool mCallbacksActive = true;
    bool mGrooveSelected = false;
    bool mGrooveJobLoaded = false;
    int32_t mLargeBlock = 0;

    uint32_t mLastKeyTick = 0;
    uint32_t mLastKeyPressedMs = 0;
    uint16_t mPendingKey = 0;
    bool mBarcodeBurst = false;
    std::function<uint32_t()> mTicks;
    NShell::TFormTimer* mKeypressTimer = nullptr;

    // The Start panel with the editing lock, and the show, activation and timers: each a part
    // of the screen that reaches its controls and items.
    friend class TStartStopPanel;
    friend class TJobActivation;
    std::unique_ptr<TStartStopPanel> mPanel;
    std::unique_ptr<TJobActivation> mActivation;

    TSideFrame mShownSideFrame = TSideFrame::Drill;
    NLogSource mLog{"JobScreen"};

    // The per-eye members the edge-angle editors read through.
    int32_t* mRightEdgeAngleValue = nullptr;
    int32_t* mLeftEdgeAngleValue = nullptr;
    NDoubleParam* mRightEdgeAngleModifierValue = nullptr;
    NDoubleParam* mLeftEdgeAngleModifierValue = nullptr;

    // The drill editors read and write through these members, pointed into the feature edited.
    std::unique_ptr<NDrillFeature> mEntryFeature;
    NDrillFeature* mEditedFeature = nullptr;
    int32_t* mDrillTypeValue = nullptr;
    int32_t* mDrillCoordinateSystemValue = nullptr;
    int32_t* mDrillCoordinateSideValue = nullptr;
    double* mDrillStartXValue = nullptr;
    double* mDrillStartYValue = nullptr;
    double* mDrillDiameterValue = nullptr;
    double* mDrillEndXValue = nullptr;
    double* mDrillEndYValue = nullptr;
    int32_t* mDrillDepthValue = nullptr;
    double* mDrillDepthValueValue = nullptr;
    int32_t* mDrillAngleModeValue = nullptr;
    double* mDrillLateralAngleValue = nullptr;
    double* mDrillVerticalAngleValue = nullptr;
    int32_t mDrillBothEyes = 1;
    // Set by a drill limit that changed a value through its editor: the handler that change
    // runs skips its limit once.
    bool mDrillLimitLatch = false;
    // The reference handler hands a key on past the blank reference (once per key).
    bool mPassingReferenceKey = false;
    int32_t mRedrill = 0;
    int mDrillCoordinateSystemWidth = 0;

    // Tool entries (their values are holder positions, written by the refreshes).
    CListEntry* mNoneEntry = nullptr;
    CListEntry* mCutterEntry = nullptr;
    CListEntry* mMillEntries[4] = {};
    CListEntry* mCorvanEntry = nullptr;
    CListEntry* mCutterEntries[7] = {};
    CListEntry* mFrameEntries[6] = {};

    // Controls of the form.
    QGroupBox* mJobNumberBox = nullptr;
    QLineEdit* mJobNumberEdit = nullptr;
    QGroupBox* mEdgingBox = nullptr;
    QLineEdit* mBevelEdit = nullptr;
    QLineEdit* mBevelModifierEdit = nullptr;
    QLineEdit* mBevelBaseCurveEdit = nullptr;
    QLabel* mBevelLabel = nullptr;
    QCheckBox* mThickCheckBox = nullptr;
    QCheckBox* mARCheckBox = nullptr;
    QLabel* mThickLabel = nullptr;
    QLabel* mARLabel = nullptr;
    QComboBox* mMaterialComboBox = nullptr;
    QLineEdit* mShelfPositionEdit = nullptr;
    QLineEdit* mShelfModifierEdit = nullptr;
    QLineEdit* mShelfBaseCurveEdit = nullptr;
    QWidget* mDrillGeneratorPanel = nullptr;
    QWidget* mDrillFrame = nullptr;
    QWidget* mPreviewFrame = nullptr;
    QWidget* mGeneratorFrame = nullptr;
    QGroupBox* mRightLensBox = nullptr;
    QGroupBox* mLeftLensBox = nullptr;
    NOpenGLPanel* mRightLensPanel = nullptr;
    NOpenGLPanel* mLeftLensPanel = nullptr;
    TLensPanelView mRightView;
    TLensPanelView mLeftView;
    std::map<QString, QWidget*> mControls;

    // The cycle input; a cycle that may still read an earlier one keeps it among the retired
    // ones until no cycle runs.
    std::unique_ptr<NCycleParams> mCycleParams;
    std::vector<std::unique_ptr<NCycleParams>> mRetiredCycleParams;
    bool mPreviousJobLoaded = false;
    bool mUseDefaultMaterial = false;

    // The size still follows the frame type's size offset, and the offset it now includes.
    bool mFrameSizeOffsetFollows = false;
    double mFrameSizeOffset = 0.0;
    // The shelf position and modifier came from the job or the operator: a frame change keeps
    // them.
    bool mShelfPositionChosen = false;
    bool mShelfModifierChosen = false;
    // The tools (holder positions) each eye's job asked for when the items were last loaded,
    // by slot and eye (0 right, 1 left): an editor whose list lacks the tool shows what it was.
    int32_t mAskedTools[4][2] = {{NUtils::kUnsetInt, NUtils::kUnsetInt},
                                 {NUtils::kUnsetInt, NUtils::kUnsetInt},
                                 {NUtils::kUnsetInt, NUtils::kUnsetInt},
                                 {NUtils::kUnsetInt, NUtils::kUnsetInt}};
};

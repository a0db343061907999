// The Start panel of the job screen (green Start, red Stop, yellow Reset, grey without a job),
// the lock of the editing controls that goes with it, the operation-mode display, and the
// guards that offer polishing and safety bevels only where they can be done.

#include "UI/JobScreen/StartStopPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"

namespace {

// A navigation entry's caption: the translation of the screen's item of `key`, else `english`.
void ShowEntryCaption(const TJobForm& form, QPushButton* entry, const std::string& key,
                      const QString& english) {
    // TranslateCaptions passes stored entries through here, so a null one is skipped rather than
    // dereferenced.
    if (entry == nullptr) {
        return;
    }
    // The cast gives null both for a key without an item and for an item of another type; either
    // way the translation stays empty and the English caption is shown.
    const auto* item = dynamic_cast<const CCaptionItem*>(form.FindItem(key));
    const QString translation = item != nullptr ? item->GetTranslation() : QString();
    entry->setText(translation.isEmpty() ? english : translation);
    NControls::FitCaption(entry);
}

// Indexed by the numeric value of TPanelState in StartStopButtonTimerTimer, so the order here must
// match the enumerators: a new state needs its style at the same position.
constexpr const char* kPanelStyles[] = {"",                                 // grey: the button face
                                        "background-color: rgb(255,0,0);",  // red
                                        "background-color: rgb(0,255,0);",  // green
                                        "background-color: rgb(255,255,0);"};

// The Load Frame button, and the most it may widen on its left beside the job's panel.
constexpr QRect kLoadFramePlace(310, 4, 112, 32);
constexpr int kLoadFrameWidening = 4;

}  // namespace

// Only binds the references. The controls and the timer that drives the panel come into being in
// CreatePanelControls, which has to run before anything that looks a control up by name.
TStartStopPanel::TStartStopPanel(TJobForm& form, TJobFormControls& ui, TJobFormState& state)
    : mForm(form), mUi(ui), mState(state) {}

// Makes each widget a child of the form, which therefore deletes it, and records it in `named`
// under its object name. Later code finds the controls by these strings, so a renamed control must
// be renamed in the lookups and in the editing groups further down too.
void TStartStopPanel::CreatePanelControls() {
    // Returns the widget in its concrete type, so that a call can go straight on to setText or
    // hide.
    auto place = [this](auto* widget, const char* name, int left, int top, int width, int height) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(left, top, width, height);
        mUi.named[widget->objectName()] = widget;
        return widget;
    };
    auto* start = place(new QPushButton(&mForm), "StartStopPanel", 900, 40, 110, 90);
    start->setText("Start");
    start->setFocusPolicy(Qt::NoFocus);
    // Start stays disabled until a tick of the timer finds a state other than grey.
    start->setEnabled(false);
    auto* pause = place(new QPushButton(&mForm), "PauseButton", 900, 134, 110, 40);
    pause->setText("Pause");
    pause->setEnabled(false);
    place(new QPushButton(&mForm), "ResetButton", 900, 178, 110, 40)->hide();
    place(new QPushButton(&mForm), "SetupButton", 900, 222, 110, 40)->setText("Setup");
    place(new QPushButton(&mForm), "LoadFrameButton", kLoadFramePlace.left(), kLoadFramePlace.top(),
          kLoadFramePlace.width(), kLoadFramePlace.height())
        ->setText("Load Frame");
    place(new QPushButton(&mForm), "EditFrameButton", 426, 4, 112, 32)->setText("Edit Frame");
    place(new QPushButton(&mForm), "SaveFrameButton", 542, 4, 112, 32)->setText("Save Frame");
    // Two lines beside the frame buttons: the longest modes' names wrap.
    auto* warning = place(new QLabel(&mForm), "LoopModeWarningLabel", 658, 1, 236, 38);
    warning->setWordWrap(true);
    warning->hide();
    auto* probe = place(new QGroupBox(&mForm), "ProbeTestGroupBox", 604, 40, 290, 370);
    probe->setTitle("Probe Test Results");
    probe->hide();
    // Without a focus policy a click on these buttons leaves the keyboard focus in the field being
    // edited.
    for (const char* name : {"StartStopPanel", "PauseButton", "SetupButton", "LoadFrameButton",
                             "EditFrameButton", "SaveFrameButton"}) {
        mUi.named[name]->setFocusPolicy(Qt::NoFocus);
    }
    // The form is both the timer's parent and the connection's context, so the ticks end with the
    // form. The lambda uses this panel, which must exist for as long as ticks can arrive.
    mStartStopButtonTimer = new NShell::TFormTimer(&mForm, 100);
    QObject::connect(mStartStopButtonTimer, &QTimer::timeout, &mForm,
                     [this] { StartStopButtonTimerTimer(); });
}

void TStartStopPanel::FitFrameButtons() {
    auto* button = static_cast<QPushButton*>(mUi.named["LoadFrameButton"]);
    // The fit starts from the constant place and not from the button's present geometry, so
    // repeated calls after a change of language do not add up. With a left edge of 310 and a
    // widening of 4, the button may reach left to 306.
    NControls::FitCaptionAt(button, kLoadFramePlace, NControls::TWidenTo::Left, kLoadFrameWidening);
}

// One tick: works out three flags from the job, the cycle and the machine, picks one colour,
// brings the edit lock in line with who holds the job, and restyles the panel only if the colour
// changed.
void TStartStopPanel::StartStopButtonTimerTimer() {
    const NSetup& setup = mForm.Settings();
    const bool valid = mState.job->IsValid();
    const bool automation = setup.Automation != 0;
    bool red = false;
    bool green = false;
    bool yellow = false;
    // With the simulator visible the machine is not asked: a running cycle alone makes the panel
    // red, and yellow cannot occur.
    if (mSimulatorVisible) {
        red = mCycleRunning;
        green = valid || automation;
    } else {
        const bool machine = mState.environment.HasMachine();
        const bool locked = machine && mState.environment.IsMachineLocked();
        // A requested stop takes the red away although the machine is still locked; as yellow
        // needs an unlocked machine, the panel then turns grey unless the machine reports ready. A
        // running automation is not affected by the stop request and stays red while the machine
        // is locked, or throughout with loader type 2.
        red = (valid && locked && !mStopRequested) ||
              (mAutomationRunning && (locked || mState.environment.LoaderType() == 2));
        const bool ready = machine && mState.environment.IsReadyToStartACycle();
        green = (valid || automation) && ready;
        // Reset is offered when there is something to run and a machine that is neither ready nor
        // locked.
        yellow = (valid || automation) && machine && !ready && !locked;
        // A cycle unlocks the machine before its end, and its end still reads the stop: the
        // request lasts until the cycle has ended as well.
        const bool cycleRuns =
            mState.screenSlots.cycleStillRuns && mState.screenSlots.cycleStillRuns();
        if (machine && !locked && !cycleRuns) {
            mStopRequested = false;
        }
    }
    // Several flags can be set at once, so the order decides. In the simulator a valid job with a
    // running cycle sets both red and green, and red must win for the panel to offer Stop.
    const TPanelState state = red      ? TPanelState::Red
                              : green  ? TPanelState::Green
                              : yellow ? TPanelState::Yellow
                                       : TPanelState::Grey;
    // Runs on every tick, ahead of the early return below, and so also while the colour stays the
    // same.
    mForm.Activation().UpdateFinalToolPath(red);
    // The lock follows the cycle as well as the panel: it closes at Start, before the machine
    // locks, and opens once the cycle has ended, whatever colour the panel kept meanwhile.
    const bool holds = CycleHoldsJob();
    // Only an open lock is closed here. A Pause lock is left alone, otherwise the next tick would
    // take back the fields that EnablePauseEditing has just opened.
    if (holds && mEditLock == TEditLock::Open) {
        DisableEditing();
    } else if (!holds && mEditLock != TEditLock::Open && state != TPanelState::Red &&
               mPanelStateShown && state == mPanelState) {
        // Covers a cycle that ends without a change of colour. When the colour does change, the
        // switch below opens the editing itself.
        EnableEditing();
    }
    // Called on every tick on which nothing holds the job, not once per cycle, so the slot has to
    // tolerate repeated calls.
    if (!holds && mState.screenSlots.jobReturned) {
        mState.screenSlots.jobReturned();
    }
    // From here on the work is done only for a new colour or the first time. The stylesheet and
    // the redraw request are thus not repeated on each tick.
    if (mPanelStateShown && state == mPanelState) {
        return;
    }
    mPanelState = state;
    mPanelStateShown = true;
    auto* panel = static_cast<QPushButton*>(mForm.FindControl("StartStopPanel"));
    panel->setStyleSheet(kPanelStyles[static_cast<int>(state)]);
    // A restyled widget takes its font anew, from the application rather than the screen: the
    // caption keeps the screen's.
    panel->setFont(mForm.font());
    panel->setEnabled(state != TPanelState::Grey);
    ShowPanelCaption();
    switch (state) {
        case TPanelState::Red:
            DisableEditing();
            break;
        case TPanelState::Green:
            // Green alone does not open the fields: EnableEditing checks CycleHoldsJob first and
            // keeps the lock while a cycle or the automation has the job.
            EnableEditing();
            mForm.RequestRedraw();
            break;
        case TPanelState::Yellow:
        case TPanelState::Grey:
            EnableEditing();
            break;
    }
}

// Reads the stored state instead of working it out, so TranslateCaptions can call it between
// ticks. A text item that is null falls back to the English word.
void TStartStopPanel::ShowPanelCaption() {
    const TJobFields& fields = mForm.Fields();
    auto* panel = static_cast<QPushButton*>(mForm.FindControl("StartStopPanel"));
    switch (mPanelState) {
        case TPanelState::Red:
            panel->setText(fields.mStrStop != nullptr ? fields.mStrStop->GetText() : "Stop");
            break;
        case TPanelState::Yellow:
            panel->setText(fields.mStrResetStart != nullptr ? fields.mStrResetStart->GetText()
                                                            : "Reset");
            break;
        case TPanelState::Green:
        case TPanelState::Grey:
            panel->setText(fields.mStrStart != nullptr ? fields.mStrStart->GetText() : "Start");
            break;
    }
}

void TStartStopPanel::TranslateCaptions() {
    ShowPanelCaption();
    for (const auto& [entry, key, english] : mNavigationCaptions) {
        ShowEntryCaption(mForm, entry, key, english);
    }
    // Between cycles the pause button reads the translated "Pause"; during one the cycle's
    // pause state keeps its own caption.
    if (!mCycleRunning) {
        if (auto* pause = dynamic_cast<CStringItem*>(mForm.FindItem("STR_PAUSE"))) {
            static_cast<QPushButton*>(mForm.FindControl("PauseButton"))->setText(pause->GetText());
        }
    }
}

// A name without a control on the form is passed over, so the groups may list controls that are
// not there.
void TStartStopPanel::SetEditing(const std::vector<const char*>& controls, bool enabled) {
    for (const char* name : controls) {
        if (QWidget* control = mForm.FindControl(name)) {
            control->setEnabled(enabled);
        }
    }
}

// The column's entries lead away from the job: they lock and open as the Setup button does.
void TStartStopPanel::SetNavigationEditing(bool enabled) {
    for (QWidget* entry : mNavigationEntries) {
        if (entry != nullptr) {
            entry->setEnabled(enabled);
        }
    }
}

// A null key means the entry keeps its own text and takes part in the locking only.
void TStartStopPanel::AddNavigationEntry(QPushButton* entry, const char* captionKey) {
    mNavigationEntries.emplace_back(entry);
    if (captionKey != nullptr) {
        // The entry's present text is stored as the English fallback before the next line may
        // replace it with a translation. In the other order a translated caption would become the
        // fallback for later languages.
        mNavigationCaptions.emplace_back(entry, captionKey, entry->text());
        ShowEntryCaption(mForm, entry, captionKey, entry->text());
    }
    // An entry added while the lock is Locked or Pause starts disabled; EnableEditing opens it
    // with the others.
    entry->setEnabled(mEditLock == TEditLock::Open);
}

namespace {

// EnablePauseEditing does not touch this group, so in a pause these controls keep the state
// DisableEditing gave them.
const std::vector<const char*> kOutsidePause = {"SetupButton", "LoadFrameButton", "EditFrameButton",
                                                "SaveFrameButton", "LargeBlockCheckBox"};
const std::vector<const char*> kRoughing = {"RoughingToolGroupBox"};
// The group that DisableEditing closes and EnablePauseEditing opens again.
const std::vector<const char*> kKeptInPause = {"FinishingToolGroupBox", "ShelvingToolGroupBox",
                                               "DrillGeneratorPanel",   "DrillPanel",
                                               "PreviewPanel",          "GeneratorPanel",
                                               "EdgeAngleEdit",         "EdgeAngleModifierEdit",
                                               "GrooveAngleEdit",       "GrooveAngleModifierEdit",
                                               "PolishCheckBox",        "FrontSBCheckBox",
                                               "BackSBCheckBox",        "BevelEdit",
                                               "BevelBaseCurveEdit",    "BevelModifierEdit",
                                               "ThickCheckBox",         "ARCheckBox"};
const std::vector<const char*> kJobIdentity = {"EyeEdit", "SizeEdit", "FrameEdit", "FrameCurve",
                                               "MaterialComboBox"};
const std::vector<const char*> kGenerator = {
    "BaseCurveEdit", "CrossCurveEdit", "CenterThicknessEdit", "LayoutAxisEdit",
    "PrismEdit",     "PrismAxisEdit",  "FrontCurveEdit",      "DiameterEdit",
    "DxEdit",        "DyEdit",         "Probe2mmInCheckBox"};

}  // namespace

// Moves the job between the session and the cycle but leaves the controls alone; the next tick
// sees the change through CycleHoldsJob and adjusts the lock.
void TStartStopPanel::SetCycleRunning(bool running) {
    mCycleRunning = running;
    if (running) {
        mState.session->HandToCycle();
    } else {
        mState.session->TakeBack();
    }
}

// The job is held while any one of the three sources says so. After SetCycleRunning(false) the
// slot can still report a cycle that is winding down, and the fields stay closed until it stops.
// An empty slot counts as no cycle.
bool TStartStopPanel::CycleHoldsJob() const {
    return mCycleRunning || mAutomationRunning ||
           (mState.screenSlots.cycleStillRuns && mState.screenSlots.cycleStillRuns());
}

// A request rather than a command: while the job is held it ends with the fields locked, so
// callers need not check first.
void TStartStopPanel::EnableEditing() {
    if (CycleHoldsJob()) {
        // The panel may leave red while the cycle still runs (the machine unlocked between two
        // programs, a stop on its way): the job stays the cycle's.
        if (mEditLock == TEditLock::Open) {
            // Only Open becomes Locked; an existing Pause lock keeps its wider set of open fields.
            mEditLock = TEditLock::Locked;
        }
        ReapplyEditLock();
        return;
    }
    mEditLock = TEditLock::Open;
    for (const auto* group :
         {&kOutsidePause, &kRoughing, &kKeptInPause, &kJobIdentity, &kGenerator}) {
        SetEditing(*group, true);
    }
    SetNavigationEditing(true);
    // Thick and AR exclude each other.
    mUi.thickCheckBox->setEnabled(!mUi.arCheckBox->isChecked());
    // Must follow the loop over the groups, which has just enabled both boxes. With AR checked,
    // Thick is disabled and AR stays enabled; with neither checked, both are enabled.
    mUi.arCheckBox->setEnabled(!mUi.thickCheckBox->isChecked());
    if (mForm.GetKeypad() != nullptr) {
        static_cast<QWidget*>(mForm.GetKeypad())->setEnabled(true);
    }
}

// Sets the controls for a paused cycle: the job's identity, the roughing tool and the generator
// values stay closed, while the kept group and the keypad open. The navigation entries are not
// touched.
void TStartStopPanel::EnablePauseEditing() {
    mEditLock = TEditLock::Pause;
    SetEditing(kRoughing, false);
    SetEditing(kKeptInPause, true);
    // The kept group contains both boxes and has just enabled them, so their exclusion is applied
    // again.
    mUi.thickCheckBox->setEnabled(!mUi.arCheckBox->isChecked());
    mUi.arCheckBox->setEnabled(!mUi.thickCheckBox->isChecked());
    SetEditing(kJobIdentity, false);
    SetEditing(kGenerator, false);
    if (mForm.GetKeypad() != nullptr) {
        static_cast<QWidget*>(mForm.GetKeypad())->setEnabled(true);
    }
}

void TStartStopPanel::DisableEditing() {
    mEditLock = TEditLock::Locked;
    for (const auto* group : {&kOutsidePause, &kRoughing, &kKeptInPause, &kJobIdentity}) {
        SetEditing(*group, false);
    }
    SetNavigationEditing(false);
    if (mForm.GetKeypad() != nullptr) {
        static_cast<QWidget*>(mForm.GetKeypad())->setEnabled(false);
    }
}

// Only ever disables. Code that has enabled a control for its own reasons calls this afterwards to
// restore the lock, and a control it disabled itself stays disabled.
void TStartStopPanel::ReapplyEditLock() {
    switch (mEditLock) {
        case TEditLock::Open:
            break;
        case TEditLock::Pause:
            SetEditing(kRoughing, false);
            SetEditing(kJobIdentity, false);
            SetEditing(kGenerator, false);
            break;
        case TEditLock::Locked:
            for (const auto* group : {&kOutsidePause, &kRoughing, &kKeptInPause, &kJobIdentity}) {
                SetEditing(*group, false);
            }
            SetNavigationEditing(false);
            if (mForm.GetKeypad() != nullptr) {
                static_cast<QWidget*>(mForm.GetKeypad())->setEnabled(false);
            }
            break;
    }
}

// The mode is taken by reference because an unknown value is corrected: 7, for example, becomes 0
// both in the caller's variable and in the environment, and no warning is shown.
void TStartStopPanel::ShowOperationMode(int32_t& mode) {
    const char* key = nullptr;
    switch (mode) {
        case 0:
            break;
        case 1:
            key = "STR_LOOP_MODE_ACTIVE";
            break;
        case 2:
            key = "STR_PROBE_LOOP_MODE_ACTIVE";
            break;
        case 3:
            key = "STR_PROBE_REPEATABILITY_MODE_ACTIVE";
            break;
        case 4:
            key = "STR_LENS_SIMULATION_MODE_ACTIVE";
            break;
        case 5:
            key = "STR_TOOL_PICKUP_REPEATABILITY_MODE_ACTIVE";
            break;
        case 100:
            key = "STR_SLIPPAGE_TEST_MODE_ACTIVE";
            break;
        default:
            mode = 0;
            mState.environment.SetOperationMode(0);
            break;
    }
    auto* label = static_cast<QLabel*>(mForm.FindControl("LoopModeWarningLabel"));
    auto* text = key != nullptr ? static_cast<CStringItem*>(mForm.FindItem(key)) : nullptr;
    label->setText(text != nullptr ? text->GetText() : QString());
    label->setVisible(key != nullptr);
    // Comes after the switch, so it sees the corrected mode.
    mForm.FindControl("ProbeTestGroupBox")->setVisible(mode == 3);
    if (mode != 3) {
        mUi.leftLensBox->update();
    }
}

// Decides from the active eye's tool and material. The finishing cutter's position is tried first,
// and the finishing tool's only if nothing is installed there. If the cutter is installed but has
// no settings for the material, the answer is no; the tool is not tried.
bool TStartStopPanel::CanPolish() {
    NEye* eye = mState.job->GetActiveEye();
    if (eye == nullptr) {
        return false;
    }
    int32_t position = eye->GetFinishingCutter();
    if (!mState.environment.IsToolInstalledAt(position)) {
        position = eye->GetFinishingTool();
        if (!mState.environment.IsToolInstalledAt(position)) {
            return false;
        }
    }
    // The eye counts materials from 0 and the environment from 1, so the eye's material 0 is
    // looked up as 1. The number is used only once HasMaterial has confirmed that the eye has one.
    const int32_t materialId = eye->GetMaterial() + 1;
    bool can = eye->HasMaterial() && mState.environment.HasSettingsForTool(
                                         position, materialId, mState.job->IsFullRimFrame());
    // The material named "Pattern" is not polished, even where settings for the tool exist.
    if (eye->HasMaterial() && mState.environment.HasMaterial(materialId) &&
        mState.environment.MaterialName(materialId) == "Pattern") {
        can = false;
    }
    return can;
}

void TStartStopPanel::UpdatePolishOption() {
    auto* box = static_cast<QCheckBox*>(mForm.FindControl("PolishCheckBox"));
    // Without a valid job there is nothing to judge, so the box is offered.
    if (!mState.job->IsValid() || CanPolish()) {
        box->setEnabled(true);
        // Enabling the box may have gone against the lock. Under Locked this disables it again;
        // under Pause it stays enabled, as it belongs to the kept group.
        ReapplyEditLock();
        return;
    }
    // The option is cleared as well as disabled, so that the job does not keep a polish the
    // operator can no longer switch off.
    mForm.Fields().mPolishItem->SetChecked(0);
    box->setEnabled(false);
}

// The Pattern material rules safety bevels out. Without an active eye or a material, only the tool
// check decides.
bool TStartStopPanel::CanSafetyBevel() {
    const bool tool = mForm.Settings().HasToolType3or12or13();
    NEye* eye = mState.job->GetActiveEye();
    const bool pattern = eye != nullptr && eye->HasMaterial() &&
                         mState.environment.MaterialName(eye->GetMaterial() + 1) == "Pattern";
    return tool && !pattern;
}

void TStartStopPanel::UpdateSafetyBevelOptions() {
    // An invalid job does not switch the options off, whatever the tools and the material are.
    const bool off = mState.job->IsValid() && !CanSafetyBevel();
    if (off) {
        mForm.Fields().mSafetyBevelFrontItem->SetChecked(0);
        mForm.Fields().mSafetyBevelBackItem->SetChecked(0);
    }
    // Both boxes may have been enabled here during a cycle, so the lock is applied again
    // afterwards; it does not enable a box that was just disabled.
    mForm.FindControl("FrontSBCheckBox")->setEnabled(!off);
    mForm.FindControl("BackSBCheckBox")->setEnabled(!off);
    ReapplyEditLock();
}

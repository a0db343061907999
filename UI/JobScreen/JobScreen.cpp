// The job screen's construction, controls, message map, key path and redraw gate.

#include "UI/JobScreen/JobScreen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NOpenGLPanel.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobControls.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobLimits.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NMessageService.h"

using jobcontrols::Place;

namespace {

// Each item gets this as its section once the constructor has built them all. RegisterTexts spells
// the same text out again for the export, so a change here does not reach it.
constexpr const char* kSection = "Job Screen";
constexpr const char* kErrorSource = "UI\\JobScreen";

// The defaults a new job takes from the settings.
void ApplyJobDefaults(NJob& job, const NSetup& setup) {
    for (NEye* eye : {job.GetRightEye(), job.GetLeftEye()}) {
        NLens* finished = eye->GetFinishedLens();
        finished->SetBevelModifier(setup.FixedBevelDist);
        finished->SetBevelPercent(setup.BevelPercent);
        for (NLens* lens : {eye->GetBlankLens(), finished}) {
            NEdge* edge = lens->GetEdge();
            edge->SetEdgeAngle(setup.DefaultEdgeAngle, setup.DefaultEdgeAngleModifier);
            edge->SetGrooveAngle(setup.DefaultGrooveAngle, setup.DefaultGrooveAngleModifier);
            edge->SetRimlessAngle(setup.DefaultRimlessAngle, setup.DefaultRimlessAngleModifier);
        }
        eye->SetMaterial(setup.DefaultMaterial);
    }
}

}  // namespace

TJobForm::TJobForm(TScreenContext& context, TJobEnvironment& environment, QWidget* owner,
                   bool fullInstance)
    : TBlankForm(owner, context.accessLock), mState(&context, environment, fullInstance) {
    // The clock's microseconds become milliseconds cut to 32 bits, which wrap after about 49.7
    // days. KeypadKey only subtracts ticks as unsigned numbers, so a wrap does no harm: from
    // 0xFFFFFFF0 to 0x10 the difference is 32.
    mTicks = [] { return static_cast<uint32_t>(NUtils::NClock::GetMicroseconds() / 1000); };
    mState.session = context.session;
    // Without a session in the context the form owns one. Either way mState.session points to the
    // one in use, so the rest of the form need not ask whose it is.
    if (mState.session == nullptr) {
        mOwnSession = std::make_unique<TJobSession>(&TJobSession::ProgramQueue());
        mState.session = mOwnSession.get();
    }
    mState.job = &mState.session->Job();
    // Paired with Withdraw at the end of the destructor.
    mState.session->Publish();
    ApplyJobDefaults(*mState.job, Settings());
    // The parts are made while mUi still holds no controls. They may keep what they are handed
    // here, but must not look up a control before CreateControls has run.
    mFields = std::make_unique<TJobFields>(*this, mState.items, mUi, mState);
    mLastKeyTick = Now();
    SetSettings(&Settings());
    mPanel = std::make_unique<TStartStopPanel>(*this, mUi, mState);
    mActivation = std::make_unique<TJobActivation>(*this, mUi, mState);

    mKeypressTimer = new NShell::TFormTimer(this, 30);
    // Single shot, because KeypadKey starts it again after each key: it fires once, when the keys
    // have stopped. The interval of 30 lasts only until the first key sets BarcodeTimeout.
    mKeypressTimer->setSingleShot(true);
    QObject::connect(mKeypressTimer, &QTimer::timeout, this, [this] { KeypressTimerTimer(); });

    mDrill = std::make_unique<TDrillEditor>(*this);
    mLimits = std::make_unique<TJobLimits>(*this);
    mToolChoice = std::make_unique<TJobToolChoice>(*this, mUi, mState);
    mCycleInput = std::make_unique<TJobCycleInput>(*this);
    // The order matters. CreateControls already calls the tool choice, the drill editor and the
    // panel, so those must exist by now, and CreateItems looks controls up by name and uses them
    // without a null test, so it has to come last.
    CreateControls();
    mActivation->CreateActivationControls();
    CreateItems();
    // Done in one pass after CreateItems, so an item added there needs no section of its own. An
    // item added later would not get one here.
    for (CTextItem* item : mState.items) {
        item->SetSection(kSection);
    }
    mDrill->ResetDrillEntry();
    // The text-only instance exists for its items' texts, so the start button's timer stays off.
    if (mState.fullInstance) {
        mPanel->GetStartStopButtonTimer()->Start();
    }
}

TJobForm::~TJobForm() {
    // The machine outlives the screen: it must not call a screen that is gone.
    for (NObservable* subject : {mState.machineSubject, mState.startButtonSubject}) {
        // SetMachineSubject and SetStartButtonSubject only store the pointer, so a subject that
        // was set must still be alive here, or be set back to null first.
        if (subject != nullptr) {
            subject->Detach(this);
        }
    }
    mState.session->Queue().clear();
    // The items refer to the form's controls, and the base class destroys those child widgets only
    // after this body has ended. Deleting the items here means they go while their controls still
    // exist.
    CLanguage::DeleteItems(mState.items);
    // Earlier than the member order would do it: left alone, mFields would outlive the panel, the
    // activation and the drill editor. From here on Fields() has no object behind it, so nothing
    // that runs later may call it.
    mFields.reset();
    mState.session->Withdraw();
}

NSetup& TJobForm::Settings() const {
    return *mState.context->settings;
}

CLanguage* TJobForm::Language() const {
    return mState.context->Language();
}

// An empty handler removes the number's entry. The switch in Dispatch comes before this map, and
// each of its cases returns, so a handler set for one of those numbers is not reached.
void TJobForm::SetMessageHandler(uint32_t number, TMessageHandler handler) {
    if (handler) {
        mHandlers[number] = std::move(handler);
    } else {
        mHandlers.erase(number);
    }
}

uint32_t TJobForm::Now() const {
    return mTicks();
}

// ---- Controls ------------------------------------------------------------------------------

namespace {

// A label with its caption and the edit beside it (none for a label alone).
struct TControlRow {
    // The label and edit members are names under which the controls are entered in mUi.named, and
    // FindControl finds them by these. Only the caption is text the operator sees.
    const char* label;
    const char* caption;
    const char* edit;
};

}  // namespace

// Builds the boxes and frames first, then makes one pass over all the named controls. A control
// that is to take touches through eventFilter must therefore be in mUi.named before that last
// loop.
void TJobForm::CreateControls() {
    auto& c = mUi.named;
    mUi.jobNumberBox = Place<QGroupBox>(this, c, "JobNumberBox", 4, 4, 300, 60);
    mUi.jobNumberEdit = Place<QLineEdit>(mUi.jobNumberBox, c, "JobNumberEdit", 8, 24, 180, 28);
    Place<QLabel>(mUi.jobNumberBox, c, "TrayCountLabel", 196, 24, 50, 28)->setText("Tray Ct");
    Place<QLineEdit>(mUi.jobNumberBox, c, "TrayCountEdit", 248, 24, 44, 28)->hide();

    CreateEdgingControls();
    mToolChoice->CreateToolBoxControls();
    CreateLensBoxControls();
    CreateSideFrameControls();
    CreatePreviewFrameControls();
    CreateGeneratorFrameControls();
    Drill().CreateDrillControls();
    mPanel->CreatePanelControls();
    // The side frames' area reaches beside the keypad: the keypad stays on top, whole.
    if (GetKeypad() != nullptr) {
        static_cast<QWidget*>(GetKeypad())->raise();
    }

    // Touches reach the screen, never the control (the controls take no focus).
    for (auto& [name, widget] : mUi.named) {
        // Buttons are not in this list and keep handling their own clicks.
        if (qobject_cast<QLineEdit*>(widget) != nullptr ||
            qobject_cast<QCheckBox*>(widget) != nullptr ||
            qobject_cast<QTextEdit*>(widget) != nullptr ||
            qobject_cast<QComboBox*>(widget) != nullptr) {
            widget->setFocusPolicy(Qt::NoFocus);
            widget->installEventFilter(this);
            if (auto* text = qobject_cast<QTextEdit*>(widget)) {
                // A text edit receives its mouse events at its viewport, so a filter on the edit
                // alone would miss the touches. eventFilter turns the viewport back into its edit.
                text->viewport()->installEventFilter(this);
            }
        }
    }
}

// The edging box: the job's fields with their labels, then its check boxes.
void TJobForm::CreateEdgingControls() {
    auto& c = mUi.named;
    // Tall enough for its rows and check boxes: the three tool boxes stand below it, clear of
    // the status bar.
    mUi.edgingBox = Place<QGroupBox>(this, c, "EdgingBox", 4, 68, 300, 474);
    // Row n, counted from 0, stands at 20 + n * 34. The controls placed after the loop repeat that
    // sum with a fixed row number, so a row inserted or moved here means changing those numbers
    // too.
    const TControlRow rows[] = {
        {"EyeLabel", "Eye", "EyeEdit"},
        {"SizeLabel", "Box Size", "SizeEdit"},
        {"FrameLabel", "Frame", "FrameEdit"},
        {"MaterialLabel", "Material", nullptr},
        {"BevelLabel", "Bevel", "BevelEdit"},
        {"EdgeAngleLabel", "Bevel Angle", "EdgeAngleEdit"},
        {"GrooveAngleLabel", "Groove Angle", "GrooveAngleEdit"},
    };
    int top = 20;
    for (const TControlRow& row : rows) {
        Place<QLabel>(mUi.edgingBox, c, row.label, 6, top, 114, 28)->setText(row.caption);
        // A row without an edit leaves the place beside its label free. The material row does so
        // for the combo box placed below.
        if (row.edit != nullptr) {
            Place<QLineEdit>(mUi.edgingBox, c, row.edit, 120, top, 127, 28);
        }
        top += 34;
    }
    // Material is row 3, so the box stands at 20 + 3 * 34 = 122, level with its label.
    mUi.materialComboBox =
        Place<TMaterialComboBox>(mUi.edgingBox, c, "MaterialComboBox", 120, 20 + 3 * 34, 170, 28);
    mUi.materialComboBox->setMaxVisibleItems(25);
    mToolChoice->ConnectMaterialBox();
    // The square brackets add a null entry for an unknown name, and the cast is not checked, so
    // the name and type must match the row table exactly.
    mUi.bevelEdit = static_cast<QLineEdit*>(c["BevelEdit"]);
    mUi.bevelLabel = static_cast<QLabel*>(c["BevelLabel"]);
    mUi.bevelModifierEdit =
        Place<QLineEdit>(mUi.edgingBox, c, "BevelModifierEdit", 212, 20 + 4 * 34, 40, 28);
    mUi.bevelBaseCurveEdit =
        Place<QLineEdit>(mUi.edgingBox, c, "BevelBaseCurveEdit", 256, 20 + 4 * 34, 40, 28);
    Place<QLineEdit>(mUi.edgingBox, c, "EdgeAngleModifierEdit", 252, 20 + 5 * 34, 40, 28);
    Place<QLineEdit>(mUi.edgingBox, c, "GrooveAngleModifierEdit", 252, 20 + 6 * 34, 40, 28);
    // The frame's curve beside the frame type it belongs to, shown only while the job gives one
    // (TJobFieldHandlers::ShowFrameCurve).
    Place<QLineEdit>(mUi.edgingBox, c, "FrameCurve", 252, 20 + 2 * 34, 44, 28)->hide();
    // The seven rows above end at 20 + 7 * 34 = 258. The check box rows follow at steps of 30,
    // which puts the seventh at 438 and its lower edge at 464, inside the box's height of 474.
    top = 20 + 7 * 34;
    const TControlRow checks[] = {
        {"PolishLabel", "Polish", "PolishCheckBox"},
        {"SafetyBevelLabel", "Safety Bevel", nullptr},
        {"FrontSBLabel", "Front", "FrontSBCheckBox"},
        {"BackSBLabel", "Back", "BackSBCheckBox"},
        {"ThickLabel", "Thick", "ThickCheckBox"},
        {"ARLabel", "AR", "ARCheckBox"},
        {"LargeBlockLabel", "Large Block", "LargeBlockCheckBox"},
    };
    for (const TControlRow& row : checks) {
        Place<QLabel>(mUi.edgingBox, c, row.label, 6, top, 114, 26)->setText(row.caption);
        if (row.edit != nullptr) {
            Place<QCheckBox>(mUi.edgingBox, c, row.edit, 120, top, 26, 26);
        }
        top += 30;
    }
    Place<QCheckBox>(mUi.edgingBox, c, "BlocklessCheckBox", 150, top, 26, 26)->hide();
    mUi.thickCheckBox = static_cast<QCheckBox*>(c["ThickCheckBox"]);
    mUi.arCheckBox = static_cast<QCheckBox*>(c["ARCheckBox"]);
    mUi.thickLabel = static_cast<QLabel*>(c["ThickLabel"]);
    mUi.arLabel = static_cast<QLabel*>(c["ARLabel"]);
}

// The two lens shape boxes and, with OpenGL, their views.
void TJobForm::CreateLensBoxControls() {
    auto& c = mUi.named;
    mUi.rightLensBox = Place<QGroupBox>(this, c, "RightLensBox", 310, 40, 290, 370);
    mUi.rightLensBox->setTitle("Lens Shape - Right");
    mUi.leftLensBox = Place<QGroupBox>(this, c, "LeftLensBox", 604, 40, 290, 370);
    mUi.leftLensBox->setTitle("Lens Shape - Left");
    // The box data take the box's whole width on its last line, the recut mark the line above.
    Place<QLabel>(mUi.rightLensBox, c, "RightSize", 4, 342, 282, 24);
    Place<QLabel>(mUi.rightLensBox, c, "RightRecutLabel", 4, 316, 282, 24);
    Place<QLabel>(mUi.leftLensBox, c, "LeftSize", 4, 342, 282, 24);
    Place<QLabel>(mUi.leftLensBox, c, "LeftRecutLabel", 4, 316, 282, 24);

    // Without OpenGL no panel is made and the boxes show their labels alone. RedrawLensPanel tests
    // the panel pointer for this reason.
    if (mState.environment.UsesOpenGL()) {
        mUi.rightLensPanel = new NOpenGLPanel(mUi.rightLensBox);
        mUi.rightLensPanel->SetViewBounds(2, 34, 282, 325);
        mUi.leftLensPanel = new NOpenGLPanel(mUi.leftLensBox);
        mUi.leftLensPanel->SetViewBounds(2, 34, 282, 325);
        // The box-data and recut labels lie on the panels' lower edge: above them, or the
        // panels hide them.
        for (const char* label : {"RightSize", "RightRecutLabel", "LeftSize", "LeftRecutLabel"}) {
            c[label]->raise();
        }
    }
}

// The panel of the drill, preview and generator frames and the buttons that show them.
void TJobForm::CreateSideFrameControls() {
    auto& c = mUi.named;
    // The three frames fill the same rectangle of this panel, so just one of them may be visible
    // at a time. The drill frame is the one left showing here, and ShowSideFrame switches between
    // them.
    mUi.drillGeneratorPanel = Place<QWidget>(this, c, "DrillGeneratorPanel", 310, 414, 584, 280);
    mUi.drillFrame = Place<QWidget>(mUi.drillGeneratorPanel, c, "DrillFrame", 0, 0, 584, 280);
    mUi.previewFrame = Place<QWidget>(mUi.drillGeneratorPanel, c, "PreviewFrame", 0, 0, 584, 280);
    mUi.generatorFrame =
        Place<QWidget>(mUi.drillGeneratorPanel, c, "GeneratorFrame", 0, 0, 584, 280);
    mUi.previewFrame->hide();
    mUi.generatorFrame->hide();
    const char* sideButtons[][2] = {
        {"DrillPanel", "Drill"}, {"PreviewPanel", "Preview"}, {"GeneratorPanel", "Gen."}};
    for (int i = 0; i < 3; ++i) {
        // A quarter taller each, and moved down by i quarters of the former height; all three
        // between the Setup button and the keypad.
        const int height = 60;
        // With a height of 60 each button is 75 tall and starts 75 below the one before: at 300,
        // 375 and 450, with the last ending at 525.
        auto* button =
            Place<QPushButton>(this, c, sideButtons[i][0], 900, 300 + i * height + i * (height / 4),
                               100, height + height / 4);
        button->setText(sideButtons[i][1]);
        button->setFocusPolicy(Qt::NoFocus);
        // The frames' enum values follow the order of the button table, starting at 1, and
        // ShowSideFrame compares with the same i + 1. Reordering the table or the enum alone would
        // open the wrong frame. The index is captured by value because the loop is over when a
        // click comes.
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, i] { ShowSideFrame(static_cast<TSideFrame>(i + 1)); });
    }
}

// The preview frame's shelf and groove fields.
void TJobForm::CreatePreviewFrameControls() {
    // This is the same map the other frames use, so a name has to be unique on the whole screen
    // and not just within its frame.
    auto& p = mUi.named;
    Place<QLabel>(mUi.previewFrame, p, "ShelfPositionLabel", 8, 8, 100, 26)->setText("Position");
    mUi.shelfPositionEdit =
        Place<QLineEdit>(mUi.previewFrame, p, "ShelfPositionEdit", 110, 8, 103, 26);
    mUi.shelfModifierEdit =
        Place<QLineEdit>(mUi.previewFrame, p, "ShelfModifierEdit", 218, 8, 58, 26);
    mUi.shelfBaseCurveEdit =
        Place<QLineEdit>(mUi.previewFrame, p, "ShelfBaseCurveEdit", 280, 8, 58, 26);
    Place<QLabel>(mUi.previewFrame, p, "ShelfHeightLabel", 8, 40, 100, 26)->setText("Height");
    Place<QLineEdit>(mUi.previewFrame, p, "ShelfHeightRightEdit", 8, 120, 60, 26);
    Place<QLineEdit>(mUi.previewFrame, p, "ShelfHeightTopEdit", 110, 70, 60, 26);
    Place<QLineEdit>(mUi.previewFrame, p, "ShelfHeightLeftEdit", 212, 120, 60, 26);
    Place<QLineEdit>(mUi.previewFrame, p, "ShelfHeightBottomEdit", 110, 170, 60, 26);
    // Below the slice view, left of the keypad.
    Place<QLabel>(mUi.previewFrame, p, "GrooveWidthLabel", 300, 134, 80, 22)->setText("Width");
    Place<QLineEdit>(mUi.previewFrame, p, "GrooveWidthEdit", 300, 158, 60, 26);
    Place<QLabel>(mUi.previewFrame, p, "GrooveDepthLabel", 300, 190, 80, 22)->setText("Depth");
    Place<QLineEdit>(mUi.previewFrame, p, "GrooveDepthEdit", 300, 214, 60, 26);
}

// The generator frame's lens data.
void TJobForm::CreateGeneratorFrameControls() {
    auto& c = mUi.named;
    const TControlRow generator[] = {
        {"BaseCurveLabel", "Base Curve", "BaseCurveEdit"},
        {"CrossCurveLabel", "Cross Curve", "CrossCurveEdit"},
        {"CenterThicknessLabel", "Center Thickness", "CenterThicknessEdit"},
        {"DiameterLabel", "Diameter", "DiameterEdit"},
        {"DxLabel", "Dx", "DxEdit"},
        {"DyLabel", "Dy", "DyEdit"},
        {"LayoutAxisLabel", "Layout Axis", "LayoutAxisEdit"},
        {"PrismLabel", "Prism", "PrismEdit"},
        {"PrismAxisLabel", "Prism Axis", "PrismAxisEdit"},
        {"FrontCurveLabel", "Front Curve", "FrontCurveEdit"},
    };
    int top = 4;
    // Ten rows at steps of 26 from 4 put the last at 238 and its lower edge at 262. The frame is
    // 280 high, so there is no room for an eleventh.
    for (const TControlRow& row : generator) {
        Place<QLabel>(mUi.generatorFrame, c, row.label, 4, top, 142, 24)->setText(row.caption);
        Place<QLineEdit>(mUi.generatorFrame, c, row.edit, 150, top, 80, 24);
        top += 26;
    }
    Place<QLabel>(mUi.generatorFrame, c, "Probe2mmInLabel", 240, 4, 120, 24)
        ->setText("Probe 2mm In");
    Place<QCheckBox>(mUi.generatorFrame, c, "Probe2mmInCheckBox", 370, 4, 26, 24);
}

// Items come after all controls because each is bound to an existing one. FindItem returns the
// first item with a key, so a key used twice would hide the later item.
void TJobForm::CreateItems() {
    mFields->Add<CFormItem>("FRM_JOB_SCREEN", this, QStringLiteral("Job Screen"));
    mFields->CreateEdgingItems();
    mDrill->CreateDrillItems();
    mFields->CreateLensItems();
    mFields->Add<CGroupBoxItem>("GBX_RIGHT_LENS", mUi.rightLensBox);
    mFields->Add<CGroupBoxItem>("GBX_LEFT_LENS", mUi.leftLensBox);
    // The frame buttons, the side frames' buttons and the probe test's group: captions only.
    const std::pair<const char*, const char*> captions[] = {
        {"BTN_LOAD_FRAME", "LoadFrameButton"}, {"BTN_EDIT_FRAME", "EditFrameButton"},
        {"BTN_SAVE_FRAME", "SaveFrameButton"}, {"PNL_DRILL", "DrillPanel"},
        {"PNL_GENERATOR", "GeneratorPanel"},   {"BTN_SETUP", "SetupButton"}};
    // Each name must already belong to a button in mUi.named: the result is cast and its text read
    // without a test, so a misspelled name fails while the screen is being built.
    for (const auto& [key, name] : captions) {
        auto* button = static_cast<QAbstractButton*>(FindControl(name));
        mFields->Add<CButtonItem>(key, button, button->text());
    }
    auto* probe = static_cast<QGroupBox*>(FindControl("ProbeTestGroupBox"));
    mFields->Add<CGroupBoxItem>("GBX_PROBE_TEST", probe, probe->title());
    mFields->CreateMessageItems();
}

void TJobForm::RegisterTexts() {
    // Without a language there is nothing to export to, and the call does nothing.
    if (Language() != nullptr) {
        Language()->ExportForm("Job Screen", mState.items);
    }
}

QWidget* TJobForm::FindControl(const QString& name) const {
    // Uses find and not the square brackets, so asking for an unknown name returns null and leaves
    // the map as it was.
    auto found = mUi.named.find(name);
    return found != mUi.named.end() ? found->second : nullptr;
}

CTextItem* TJobForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mState.items) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

// The frame is recorded first, then the visibility of all three is set from it, so calling this
// twice with the same frame is harmless. A value that is none of the three hides them all and
// raises all the buttons.
void TJobForm::ShowSideFrame(TSideFrame frame) {
    mState.shownSideFrame = frame;
    mUi.drillFrame->setVisible(frame == TSideFrame::Drill);
    mUi.previewFrame->setVisible(frame == TSideFrame::Preview);
    mUi.generatorFrame->setVisible(frame == TSideFrame::Generator);
    // The chosen panel looks pressed, the others raised.
    const char* panels[] = {"DrillPanel", "PreviewPanel", "GeneratorPanel"};
    for (int i = 0; i < 3; ++i) {
        if (auto* panel = qobject_cast<QPushButton*>(FindControl(panels[i]))) {
            // This changes only the look and sends no click. Qt lifts a button before it reports
            // the click, so the pressed look set from the click handler stays after the finger is
            // gone.
            panel->setDown(static_cast<int>(frame) == i + 1);
        }
    }
}

// ---- Message map ---------------------------------------------------------------------------

bool TJobForm::event(QEvent* event) {
    if (event->type() == TKeyCodeEvent::EventType()) {
        const auto* key = static_cast<TKeyCodeEvent*>(event);
        // A key event takes the same road as a posted KeypadKey message, so both get the barcode
        // timing. It counts as handled whatever becomes of the key.
        Dispatch(NJobMessage::KeypadKey, key->GetCode(), key->GetPressedMs());
        return true;
    }
    if (event->type() == TJobMessageEvent::EventType()) {
        auto* message = static_cast<TJobMessageEvent*>(event);
        if (Dispatch(message->GetNumber(), message->GetWParam(), message->GetLParam())) {
            return true;
        }
        return TBlankForm::event(event);
    }
    if (event->type() == QEvent::WindowActivate) {
        // The base form handles the activation before FormActivate runs, and its answer is kept
        // and returned, so FormActivate cannot change whether the event counts as handled.
        const bool handled = TBlankForm::event(event);
        mActivation->FormActivate();
        return handled;
    }
    return TBlankForm::event(event);
}

// The screen's own numbers are tried first, then the handlers plugged in from outside. A return of
// false makes event() pass the message on to the base form.
bool TJobForm::Dispatch(uint32_t number, uintptr_t wParam, intptr_t lParam) {
    switch (number) {
        case NJobMessage::KeypadKey:
            KeypadKey(static_cast<uint16_t>(wParam), static_cast<uint32_t>(lParam));
            return true;
        case NJobMessage::RedrawJob:
            RedrawRequest();
            return true;
        case NJobMessage::ToggleEye:
            if (Fields().mEyeItem != nullptr) {
                // The eye item gets the focus first because HandleKey sends its key to the current
                // item. The key then passes the same lock test as a typed one.
                FocusItem(Fields().mEyeItem);
                HandleKey(NKeyCode::Increment);
            }
            return true;
        case NJobMessage::SelectEye:
            // wParam carries the code of the wanted eye, and the key is pressed only when the
            // other eye is active. With 'L' active, a message with 'R' changes the eye once, and a
            // second one changes nothing. The key goes straight to the eye item, so the focus
            // stays where the operator left it.
            if (static_cast<int32_t>(wParam) != mState.job->GetActiveEyeCode() &&
                Fields().mEyeItem != nullptr) {
                Fields().mEyeItem->KeyPress(NKeyCode::Increment);
                RequestRedraw();
            }
            return true;
        case NJobMessage::ShowToolScreen:
            mActivation->ShowToolScreen();
            return true;
        case NJobMessage::CheckWarmup:
            mActivation->OfferWarmup();
            return true;
        case NJobMessage::ShutdownSystem:
            // Until the activation part has hooked the shutdown, the message is left to the base
            // form.
            if (!mActivation->IsShutdownHooked()) {
                return false;
            }
            mActivation->ShutdownMessageHook();
            return true;
        default:
            break;
    }
    auto handler = mHandlers.find(number);
    if (handler != mHandlers.end()) {
        // The handler runs in place inside the map, so it must not remove or replace the entry of
        // its own number while it is running.
        handler->second(wParam, lParam);
        return true;
    }
    return false;
}

// Tells scanned characters from typed ones by the time between them. Say BarcodeTimeout is 50 and
// keys come at 1000, 1010 and 1020 after a pause. The first is held back. The second has a gap of
// 10, so the job number gets the focus, then the first key and the second. The third goes straight
// through. When the timer runs out, an Enter completes the number.
void TJobForm::KeypadKey(uint16_t code, uint32_t pressedMs) {
    const uint32_t now = Now();
    // The time since the key before, between the two presses where both keys carry theirs: a
    // busy screen takes typed keys late and close together, but they were pressed a hand's
    // time apart. Otherwise between the keys' arrivals.
    const uint32_t gap = pressedMs != 0 && mLastKeyPressedMs != 0 ? pressedMs - mLastKeyPressedMs
                                                                  : now - mLastKeyTick;
    // The codes in this range are acted on at once and take no part in a burst. They also clear a
    // key that was held back.
    if (code >= NKeyCode::Decrement && code <= NKeyCode::FieldDown) {
        mPendingKey = 0;
        HandleKey(code);
    } else if (gap < static_cast<uint32_t>(Settings().BarcodeTimeout)) {
        mBarcodeBurst = true;
        // The second key of a burst shows that the one held back belonged to a barcode too. The
        // focus has to move before it is handled, or the first character would land in the field
        // being edited, and it must go ahead of the present key to keep the order.
        if (mPendingKey != 0) {
            if (mState.currentItem != Fields().mJobNumberItem) {
                FocusItem(Fields().mJobNumberItem);
            }
            HandleKey(mPendingKey);
            mPendingKey = 0;
        }
        HandleKey(code);
    } else {
        // What the key timer has not ended yet (the screen busy) ends first, in order.
        KeypressTimerTimer();
        // Held back because a single key does not yet show whether a scan has begun. The next key
        // or the timer decides. 0 means that no key is waiting.
        mPendingKey = code;
    }
    // Read from the settings at every key, so a changed timeout counts from the next key on.
    mKeypressTimer->SetClockInterval(static_cast<uint32_t>(Settings().BarcodeTimeout));
    mKeypressTimer->Start();
    // The arrival is noted as it was on entry, so time spent in HandleKey is not taken off the
    // next gap. A press time of 0 is stored as well and makes the next key compare arrivals
    // instead.
    mLastKeyTick = now;
    mLastKeyPressedMs = pressedMs;
}

// Ends what the last keys began: a burst with an Enter, a single held key by handling it. With
// neither it only stops the timer. KeypadKey also calls it directly, when the timer may still be
// running.
void TJobForm::KeypressTimerTimer() {
    mKeypressTimer->stop();
    if (mBarcodeBurst) {
        // The flag, like the held key below, is cleared before HandleKey runs, so a call that
        // comes in meanwhile cannot handle the same input twice.
        mBarcodeBurst = false;
        HandleKey(NKeyCode::Enter);
    } else if (mPendingKey != 0) {
        const uint16_t key = mPendingKey;
        mPendingKey = 0;
        HandleKey(key);
    }
}

void TJobForm::HandleKey(uint16_t code) {
    const bool fieldKey = code == NKeyCode::FieldUp || code == NKeyCode::FieldDown;
    // A field locked by a running cycle takes no key: a keyboard's or a scanner's keys reach the
    // screen past the disabled keypad. The field keys still move to a field that is open.
    QWidget* control = mState.currentItem != nullptr ? mState.currentItem->GetControl() : nullptr;
    // The job number loads another job into the screen: not while a cycle edges this one (the
    // loaders take their next jobs by number while they run).
    const bool locked =
        (control != nullptr && !control->isEnabled()) ||
        (mState.currentItem != nullptr && mState.currentItem == Fields().mJobNumberItem &&
         !mPanel->IsAutomationRunning() && mPanel->CycleHoldsJob());
    // A field key passes when the job is valid, whether or not the field is locked. Any other key
    // passes when the field is not locked, whether or not the job is valid.
    if (!(fieldKey && !mState.job->IsValid()) && (fieldKey || !locked)) {
        CLanguage::DispatchKey(code, mState.items, mState.currentItemIndex, mState.currentItem);
    }
    // Posted for a refused key too. That costs little, because RedrawRequest draws only if
    // something has set the redraw flag.
    PostJobMessage(this, NJobMessage::RedrawJob);
    if (GetStatusBar() != nullptr) {
        // Keeps the keyboard focus away from the other widgets after each key, in line with the
        // fields, which take no focus.
        GetStatusBar()->setFocus();
    }
}

void TJobForm::RequestRedraw() {
    // The flag must be set before the message is posted. The other way round, the screen's thread
    // could handle the message first, find the flag clear and leave the views stale.
    mRedrawEvent.store(true);
    PostJobMessage(this, NJobMessage::RedrawJob);
}

void TJobForm::RedrawRequest() {
    // Reads and clears the flag in one step, before drawing. Five requests made before the first
    // message is handled thus give one redraw, and a request that comes in while drawing sets the
    // flag again and is served by its own message.
    if (mRedrawEvent.exchange(false)) {
        RedrawEyes();
    }
}

void TJobForm::RedrawEyes() {
    // The active eye's panel is drawn last.
    const char active = mState.job->GetActiveEyeCode() == 'L' ? 'L' : 'R';
    RedrawLensPanel(active == 'R' ? 'L' : 'R');
    RedrawLensPanel(active);
    ++mRedrawCount;
}

void TJobForm::RedrawLensPanel(char eye) {
    // Looked up anew at each draw. If the item does not exist, the view is built with an empty
    // recut text.
    auto* recut = static_cast<CStringItem*>(FindItem("STR_RECUT"));
    TLensPanelView view =
        NLensPanel::Build(*mState.job, eye, recut != nullptr ? recut->GetText() : QString());
    auto* size = static_cast<QLabel*>(FindControl(eye == 'L' ? "LeftSize" : "RightSize"));
    auto* recutLabel =
        static_cast<QLabel*>(FindControl(eye == 'L' ? "LeftRecutLabel" : "RightRecutLabel"));
    // Both labels are used without a null test, so this may run only after CreateLensBoxControls
    // has placed them.
    size->setVisible(view.sizeShown);
    size->setText(view.sizeText);
    size->setStyleSheet(view.active ? "" : "color: gray;");
    recutLabel->setText(view.recutText);
    recutLabel->setStyleSheet(view.active ? "color: rgb(255,0,0);" : "color: rgb(219,112,147);");
    // The points are handed over while the view still holds them: the last statement moves the
    // view into the member that GetLensView reads, and it must not be used after that.
    if (NOpenGLPanel* panel = eye == 'L' ? mUi.leftLensPanel : mUi.rightLensPanel) {
        panel->SetPointArrays(view.arrays);
        panel->update();
    }
    (eye == 'L' ? mLeftView : mRightView) = std::move(view);
}

// Runs on the thread that notifies, so it touches no widget itself. It reads the atomic shown
// flag, asks the environment or the slots, and passes the screen's work to the GUI thread.
void TJobForm::Update(NObservable* source, NHint hint) {
    if (source != nullptr && source == mState.startButtonSubject) {
        if (mState.shown.load() && mState.environment.IsStartButtonPressed()) {
            // Queued, so the notifying thread does not wait for the auto start. With the form as
            // the receiver, Qt drops the call if the form is destroyed before it runs.
            QMetaObject::invokeMethod(
                this, [this] { mActivation->AutoStart(); }, Qt::QueuedConnection);
        }
        return;
    }
    if (source != nullptr && source == mState.machineSubject) {
        // A warm-up that is showing keeps the busy box open, while an empty warmupVisible slot
        // counts as not showing. Without a closeBusyBox slot there is nothing to call.
        if (hint == 2 && mState.shown.load() &&
            !(mState.screenSlots.warmupVisible && mState.screenSlots.warmupVisible()) &&
            mState.screenSlots.closeBusyBox) {
            NHandBack::RunOnObjectThread(this, [this] { mState.screenSlots.closeBusyBox(); });
        }
        return;
    }
    // Reached only for a source that is neither of the two subjects: the machine's other hints
    // already ended above. The observer is called on the notifying thread and has to bring its own
    // work to the GUI thread.
    if (mCycleObserver) {
        mCycleObserver(source, hint);
    }
}

void TJobForm::showEvent(QShowEvent* event) {
    TBlankForm::showEvent(event);
    // Set before FormShow, so a start button pressed while that runs already counts as pressed on
    // a visible screen.
    mState.shown.store(true);
    mActivation->FormShow();
}

void TJobForm::hideEvent(QHideEvent* event) {
    // Cleared before the base form hides, so Update stops starting work for the screen at the
    // earliest point.
    mState.shown.store(false);
    TBlankForm::hideEvent(event);
}

// With a current item the language class does the change, working on the item list and the current
// index. With none, the loop below takes the item over itself. Null, or the item that already has
// the focus, changes nothing.
void TJobForm::FocusItem(CTextItem* item) {
    if (item == nullptr || item == mState.currentItem) {
        return;
    }
    if (mState.currentItem != nullptr) {
        CLanguage::FocusItemOfControl(item, mState.items, mState.currentItemIndex,
                                      mState.currentItem);
        return;
    }
    for (size_t i = 0; i < mState.items.size(); ++i) {
        // The item must be in the list and report itself focused. Otherwise the screen stays
        // without a current item, so a caller cannot count on the focus having moved.
        if (mState.items[i] == item && item->IsFocused()) {
            mState.currentItem = item;
            // The index and the pointer must always name the same item, as DispatchKey is given
            // both.
            mState.currentItemIndex = static_cast<int>(i);
            item->BeginEdit();
            return;
        }
    }
}

void TJobForm::ControlTouched(QWidget* control, uint32_t pressedMs) {
    // Without a valid job no field can be entered by touch, just as HandleKey then ignores the
    // field keys.
    if (!mState.job->IsValid()) {
        return;
    }
    // Kept because the calls below change the current item, and the test at the end needs to know
    // whether this touch was the one that moved to the eye field.
    CTextItem* before = mState.currentItem;
    if (mState.currentItem == nullptr) {
        CLanguage::SelectItemOfControl(control, mState.items, mState.currentItemIndex,
                                       mState.currentItem);
        // The touched control may belong to no item, and then there is still nothing to edit.
        if (mState.currentItem != nullptr) {
            mState.currentItem->BeginEdit();
        }
    } else {
        CLanguage::FindItemOfControl(control, mState.items, mState.currentItemIndex,
                                     mState.currentItem, pressedMs);
    }
    if (mState.currentItem == Fields().mEyeItem && before != Fields().mEyeItem) {
        // Posted and not called, so the eye changes only after this touch has been dealt with. A
        // touch while the eye field is already current does not post it.
        PostJobMessage(this, NJobMessage::ToggleEye);
    }
}

bool TJobForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* lensBox =
            mState.job->GetActiveEyeCode() == 'L' ? mUi.leftLensBox : mUi.rightLensBox;
        if (widget != nullptr &&
            (widget == mUi.rightLensBox || widget == mUi.leftLensBox ||
             mUi.rightLensBox->isAncestorOf(widget) || mUi.leftLensBox->isAncestorOf(widget))) {
            // A touch in either lens box is used up here, but only the active eye's box selects a
            // feature, so touching the other lens does nothing.
            if (lensBox == widget || lensBox->isAncestorOf(widget)) {
                // The touch may have landed on a label or panel inside the box. Its position is
                // converted to the form's coordinates, so the drill editor gets the same frame of
                // reference whichever child was hit.
                const QPoint at = widget->mapTo(this, static_cast<QMouseEvent*>(event)->pos());
                Drill().SelectFeatureByTouch(at.x(), at.y());
            }
            return true;
        }
        // A rich edit's viewport stands for its edit.
        if (widget != nullptr && qobject_cast<QTextEdit*>(widget->parentWidget()) != nullptr) {
            widget = widget->parentWidget();
        }
        // Cut to 32 bits like the press times of the keys. A timestamp of 0 reads as unknown.
        const auto touchedMs = static_cast<uint32_t>(static_cast<QMouseEvent*>(event)->timestamp());
        if (widget != nullptr && qobject_cast<QComboBox*>(widget) == nullptr) {
            ControlTouched(widget, touchedMs);
            // The control never sees the press, so a check box does not switch itself: any change
            // has to come through its item.
            return true;
        }
        if (widget != nullptr) {
            // A combo box is selected like any field, but the press then goes on to the base
            // form's filter and is not used up here, which leaves the box able to open its list.
            ControlTouched(widget, touchedMs);
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

// ---- Error messages ------------------------------------------------------------------------

void TJobForm::ReportError(int32_t code, uint32_t buttons, std::vector<double> args) {
    // For messages whose answer does not matter: the operator's choice is dropped.
    ReportErrorAnswer(code, buttons, std::move(args));
}

int TJobForm::ReportErrorAnswer(int32_t code, uint32_t buttons, std::vector<double> args) {
    std::vector<NReportArg> values;
    for (double value : args) {
        values.emplace_back(value);
    }
    // The source and line name this place for every report, not the caller, so the code is what
    // tells one report from another.
    return NProgramErrors::Report(code, buttons, kErrorSource, __LINE__, values);
}

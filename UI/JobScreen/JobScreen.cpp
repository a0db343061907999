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
    : TBlankForm(owner),
      mContext(&context),
      mEnvironment(environment),
      mFullInstance(fullInstance) {
    mTicks = [] { return static_cast<uint32_t>(NUtils::NClock::GetMicroseconds() / 1000); };
    mSession = context.session;
    if (mSession == nullptr) {
        mOwnSession = std::make_unique<TJobSession>(&TJobSession::ProgramQueue());
        mSession = mOwnSession.get();
    }
    mJob = &mSession->Job();
    mSession->Publish();
    ApplyJobDefaults(*mJob, Settings());
    mFields = std::make_unique<TJobFields>(*this, mItems);
    mLastKeyTick = Now();
    SetSettings(&Settings());
    mPanel = std::make_unique<TStartStopPanel>(*this);
    mActivation = std::make_unique<TJobActivation>(*this);

    mKeypressTimer = new NShell::TFormTimer(this, 30);
    mKeypressTimer->setSingleShot(true);
    QObject::connect(mKeypressTimer, &QTimer::timeout, this, [this] { KeypressTimerTimer(); });

    mDrill = std::make_unique<TDrillEditor>(*this);
    mLimits = std::make_unique<TJobLimits>(*this);
    mToolChoice = std::make_unique<TJobToolChoice>(*this);
    mCycleInput = std::make_unique<TJobCycleInput>(*this);
    CreateControls();
    mActivation->CreateActivationControls();
    CreateItems();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    mDrill->ResetDrillEntry();
    if (mFullInstance) {
        mPanel->GetStartStopButtonTimer()->Start();
    }
}

TJobForm::~TJobForm() {
    // The machine outlives the screen: it must not call a screen that is gone.
    for (NObservable* subject : {mMachineSubject, mStartButtonSubject}) {
        if (subject != nullptr) {
            subject->Detach(this);
        }
    }
    mSession->Queue().clear();
    CLanguage::DeleteItems(mItems);
    mFields.reset();
    mSession->Withdraw();
}

NSetup& TJobForm::Settings() const {
    return *mContext->settings;
}

CLanguage* TJobForm::Language() const {
    return mContext->Language();
}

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
    const char* label;
    const char* caption;
    const char* edit;
};

}  // namespace

void TJobForm::CreateControls() {
    auto& c = mControls;
    mJobNumberBox = Place<QGroupBox>(this, c, "JobNumberBox", 4, 4, 300, 60);
    mJobNumberEdit = Place<QLineEdit>(mJobNumberBox, c, "JobNumberEdit", 8, 24, 180, 28);
    Place<QLabel>(mJobNumberBox, c, "TrayCountLabel", 196, 24, 50, 28)->setText("Tray Ct");
    Place<QLineEdit>(mJobNumberBox, c, "TrayCountEdit", 248, 24, 44, 28)->hide();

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
    for (auto& [name, widget] : mControls) {
        if (qobject_cast<QLineEdit*>(widget) != nullptr ||
            qobject_cast<QCheckBox*>(widget) != nullptr ||
            qobject_cast<QTextEdit*>(widget) != nullptr ||
            qobject_cast<QComboBox*>(widget) != nullptr) {
            widget->setFocusPolicy(Qt::NoFocus);
            widget->installEventFilter(this);
            if (auto* text = qobject_cast<QTextEdit*>(widget)) {
                text->viewport()->installEventFilter(this);
            }
        }
    }
}

// The edging box: the job's fields with their labels, then its check boxes.
void TJobForm::CreateEdgingControls() {
    auto& c = mControls;
    // Tall enough for its rows and check boxes: the three tool boxes stand below it, clear of
    // the status bar.
    mEdgingBox = Place<QGroupBox>(this, c, "EdgingBox", 4, 68, 300, 474);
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
        Place<QLabel>(mEdgingBox, c, row.label, 6, top, 114, 28)->setText(row.caption);
        if (row.edit != nullptr) {
            Place<QLineEdit>(mEdgingBox, c, row.edit, 120, top, 127, 28);
        }
        top += 34;
    }
    mMaterialComboBox =
        Place<TMaterialComboBox>(mEdgingBox, c, "MaterialComboBox", 120, 20 + 3 * 34, 170, 28);
    mMaterialComboBox->setMaxVisibleItems(25);
    mToolChoice->ConnectMaterialBox();
    mBevelEdit = static_cast<QLineEdit*>(c["BevelEdit"]);
    mBevelLabel = static_cast<QLabel*>(c["BevelLabel"]);
    mBevelModifierEdit =
        Place<QLineEdit>(mEdgingBox, c, "BevelModifierEdit", 212, 20 + 4 * 34, 40, 28);
    mBevelBaseCurveEdit =
        Place<QLineEdit>(mEdgingBox, c, "BevelBaseCurveEdit", 256, 20 + 4 * 34, 40, 28);
    Place<QLineEdit>(mEdgingBox, c, "EdgeAngleModifierEdit", 252, 20 + 5 * 34, 40, 28);
    Place<QLineEdit>(mEdgingBox, c, "GrooveAngleModifierEdit", 252, 20 + 6 * 34, 40, 28);
    // The frame's curve beside the frame type it belongs to.
    Place<QLineEdit>(mEdgingBox, c, "FrameCurve", 252, 20 + 2 * 34, 44, 28);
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
        Place<QLabel>(mEdgingBox, c, row.label, 6, top, 114, 26)->setText(row.caption);
        if (row.edit != nullptr) {
            Place<QCheckBox>(mEdgingBox, c, row.edit, 120, top, 26, 26);
        }
        top += 30;
    }
    Place<QCheckBox>(mEdgingBox, c, "BlocklessCheckBox", 150, top, 26, 26)->hide();
    mThickCheckBox = static_cast<QCheckBox*>(c["ThickCheckBox"]);
    mARCheckBox = static_cast<QCheckBox*>(c["ARCheckBox"]);
    mThickLabel = static_cast<QLabel*>(c["ThickLabel"]);
    mARLabel = static_cast<QLabel*>(c["ARLabel"]);
}

// The two lens shape boxes and, with OpenGL, their views.
void TJobForm::CreateLensBoxControls() {
    auto& c = mControls;
    mRightLensBox = Place<QGroupBox>(this, c, "RightLensBox", 310, 40, 290, 370);
    mRightLensBox->setTitle("Lens Shape - Right");
    mLeftLensBox = Place<QGroupBox>(this, c, "LeftLensBox", 604, 40, 290, 370);
    mLeftLensBox->setTitle("Lens Shape - Left");
    // The box data take the box's whole width on its last line, the recut mark the line above.
    Place<QLabel>(mRightLensBox, c, "RightSize", 4, 342, 282, 24);
    Place<QLabel>(mRightLensBox, c, "RightRecutLabel", 4, 316, 282, 24);
    Place<QLabel>(mLeftLensBox, c, "LeftSize", 4, 342, 282, 24);
    Place<QLabel>(mLeftLensBox, c, "LeftRecutLabel", 4, 316, 282, 24);

    if (mEnvironment.UsesOpenGL()) {
        mRightLensPanel = new NOpenGLPanel(mRightLensBox);
        mRightLensPanel->SetViewBounds(2, 34, 282, 325);
        mLeftLensPanel = new NOpenGLPanel(mLeftLensBox);
        mLeftLensPanel->SetViewBounds(2, 34, 282, 325);
        // The box-data and recut labels lie on the panels' lower edge: above them, or the
        // panels hide them.
        for (const char* label : {"RightSize", "RightRecutLabel", "LeftSize", "LeftRecutLabel"}) {
            c[label]->raise();
        }
    }
}

// The panel of the drill, preview and generator frames and the buttons that show them.
void TJobForm::CreateSideFrameControls() {
    auto& c = mControls;
    mDrillGeneratorPanel = Place<QWidget>(this, c, "DrillGeneratorPanel", 310, 414, 584, 280);
    mDrillFrame = Place<QWidget>(mDrillGeneratorPanel, c, "DrillFrame", 0, 0, 584, 280);
    mPreviewFrame = Place<QWidget>(mDrillGeneratorPanel, c, "PreviewFrame", 0, 0, 584, 280);
    mGeneratorFrame = Place<QWidget>(mDrillGeneratorPanel, c, "GeneratorFrame", 0, 0, 584, 280);
    mPreviewFrame->hide();
    mGeneratorFrame->hide();
    const char* sideButtons[][2] = {
        {"DrillPanel", "Drill"}, {"PreviewPanel", "Preview"}, {"GeneratorPanel", "Gen."}};
    for (int i = 0; i < 3; ++i) {
        // A quarter taller each, and moved down by i quarters of the former height; all three
        // between the Setup button and the keypad.
        const int height = 60;
        auto* button =
            Place<QPushButton>(this, c, sideButtons[i][0], 900, 300 + i * height + i * (height / 4),
                               100, height + height / 4);
        button->setText(sideButtons[i][1]);
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, i] { ShowSideFrame(static_cast<TSideFrame>(i + 1)); });
    }
}

// The preview frame's shelf and groove fields.
void TJobForm::CreatePreviewFrameControls() {
    auto& p = mControls;
    Place<QLabel>(mPreviewFrame, p, "ShelfPositionLabel", 8, 8, 100, 26)->setText("Position");
    mShelfPositionEdit = Place<QLineEdit>(mPreviewFrame, p, "ShelfPositionEdit", 110, 8, 103, 26);
    mShelfModifierEdit = Place<QLineEdit>(mPreviewFrame, p, "ShelfModifierEdit", 218, 8, 58, 26);
    mShelfBaseCurveEdit = Place<QLineEdit>(mPreviewFrame, p, "ShelfBaseCurveEdit", 280, 8, 58, 26);
    Place<QLabel>(mPreviewFrame, p, "ShelfHeightLabel", 8, 40, 100, 26)->setText("Height");
    Place<QLineEdit>(mPreviewFrame, p, "ShelfHeightRightEdit", 8, 120, 60, 26);
    Place<QLineEdit>(mPreviewFrame, p, "ShelfHeightTopEdit", 110, 70, 60, 26);
    Place<QLineEdit>(mPreviewFrame, p, "ShelfHeightLeftEdit", 212, 120, 60, 26);
    Place<QLineEdit>(mPreviewFrame, p, "ShelfHeightBottomEdit", 110, 170, 60, 26);
    // Below the slice view, left of the keypad.
    Place<QLabel>(mPreviewFrame, p, "GrooveWidthLabel", 300, 134, 80, 22)->setText("Width");
    Place<QLineEdit>(mPreviewFrame, p, "GrooveWidthEdit", 300, 158, 60, 26);
    Place<QLabel>(mPreviewFrame, p, "GrooveDepthLabel", 300, 190, 80, 22)->setText("Depth");
    Place<QLineEdit>(mPreviewFrame, p, "GrooveDepthEdit", 300, 214, 60, 26);
}

// The generator frame's lens data.
void TJobForm::CreateGeneratorFrameControls() {
    auto& c = mControls;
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
    for (const TControlRow& row : generator) {
        Place<QLabel>(mGeneratorFrame, c, row.label, 4, top, 142, 24)->setText(row.caption);
        Place<QLineEdit>(mGeneratorFrame, c, row.edit, 150, top, 80, 24);
        top += 26;
    }
    Place<QLabel>(mGeneratorFrame, c, "Probe2mmInLabel", 240, 4, 120, 24)->setText("Probe 2mm In");
    Place<QCheckBox>(mGeneratorFrame, c, "Probe2mmInCheckBox", 370, 4, 26, 24);
}

void TJobForm::CreateItems() {
    mFields->Add<CFormItem>("FRM_JOB_SCREEN", this, QStringLiteral("Job Screen"));
    mFields->CreateEdgingItems();
    mDrill->CreateDrillItems();
    mFields->CreateLensItems();
    mFields->Add<CGroupBoxItem>("GBX_RIGHT_LENS", mRightLensBox);
    mFields->Add<CGroupBoxItem>("GBX_LEFT_LENS", mLeftLensBox);
    // The frame buttons, the side frames' buttons and the probe test's group: captions only.
    const std::pair<const char*, const char*> captions[] = {
        {"BTN_LOAD_FRAME", "LoadFrameButton"}, {"BTN_EDIT_FRAME", "EditFrameButton"},
        {"BTN_SAVE_FRAME", "SaveFrameButton"}, {"PNL_DRILL", "DrillPanel"},
        {"PNL_GENERATOR", "GeneratorPanel"},   {"BTN_SETUP", "SetupButton"}};
    for (const auto& [key, name] : captions) {
        auto* button = static_cast<QAbstractButton*>(FindControl(name));
        mFields->Add<CButtonItem>(key, button, button->text());
    }
    auto* probe = static_cast<QGroupBox*>(FindControl("ProbeTestGroupBox"));
    mFields->Add<CGroupBoxItem>("GBX_PROBE_TEST", probe, probe->title());
    mFields->CreateMessageItems();
}

void TJobForm::RegisterTexts() {
    if (Language() != nullptr) {
        Language()->ExportForm("Job Screen", mItems);
    }
}

QWidget* TJobForm::FindControl(const QString& name) const {
    auto found = mControls.find(name);
    return found != mControls.end() ? found->second : nullptr;
}

CTextItem* TJobForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

void TJobForm::ShowSideFrame(TSideFrame frame) {
    mShownSideFrame = frame;
    mDrillFrame->setVisible(frame == TSideFrame::Drill);
    mPreviewFrame->setVisible(frame == TSideFrame::Preview);
    mGeneratorFrame->setVisible(frame == TSideFrame::Generator);
    // The chosen panel looks pressed, the others raised.
    const char* panels[] = {"DrillPanel", "PreviewPanel", "GeneratorPanel"};
    for (int i = 0; i < 3; ++i) {
        if (auto* panel = qobject_cast<QPushButton*>(FindControl(panels[i]))) {
            panel->setDown(static_cast<int>(frame) == i + 1);
        }
    }
}

// ---- Message map ---------------------------------------------------------------------------

bool TJobForm::event(QEvent* event) {
    if (event->type() == TKeyCodeEvent::EventType()) {
        const auto* key = static_cast<TKeyCodeEvent*>(event);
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
        const bool handled = TBlankForm::event(event);
        mActivation->FormActivate();
        return handled;
    }
    return TBlankForm::event(event);
}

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
                FocusItem(Fields().mEyeItem);
                HandleKey(NKeyCode::Increment);
            }
            return true;
        case NJobMessage::SelectEye:
            if (static_cast<int32_t>(wParam) != mJob->GetActiveEyeCode() &&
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
        handler->second(wParam, lParam);
        return true;
    }
    return false;
}

void TJobForm::KeypadKey(uint16_t code, uint32_t pressedMs) {
    const uint32_t now = Now();
    // The time since the key before, between the two presses where both keys carry theirs: a
    // busy screen takes typed keys late and close together, but they were pressed a hand's
    // time apart. Otherwise between the keys' arrivals.
    const uint32_t gap = pressedMs != 0 && mLastKeyPressedMs != 0 ? pressedMs - mLastKeyPressedMs
                                                                  : now - mLastKeyTick;
    if (code >= NKeyCode::Decrement && code <= NKeyCode::FieldDown) {
        mPendingKey = 0;
        HandleKey(code);
    } else if (gap < static_cast<uint32_t>(Settings().BarcodeTimeout)) {
        mBarcodeBurst = true;
        if (mPendingKey != 0) {
            if (mCurrentItem != Fields().mJobNumberItem) {
                FocusItem(Fields().mJobNumberItem);
            }
            HandleKey(mPendingKey);
            mPendingKey = 0;
        }
        HandleKey(code);
    } else {
        // What the key timer has not ended yet (the screen busy) ends first, in order.
        KeypressTimerTimer();
        mPendingKey = code;
    }
    mKeypressTimer->SetClockInterval(static_cast<uint32_t>(Settings().BarcodeTimeout));
    mKeypressTimer->Start();
    mLastKeyTick = now;
    mLastKeyPressedMs = pressedMs;
}

void TJobForm::KeypressTimerTimer() {
    mKeypressTimer->stop();
    if (mBarcodeBurst) {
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
    QWidget* control = mCurrentItem != nullptr ? mCurrentItem->GetControl() : nullptr;
    // The job number loads another job into the screen: not while a cycle edges this one (the
    // loaders take their next jobs by number while they run).
    const bool locked = (control != nullptr && !control->isEnabled()) ||
                        (mCurrentItem != nullptr && mCurrentItem == Fields().mJobNumberItem &&
                         !mPanel->IsAutomationRunning() && mPanel->CycleHoldsJob());
    if (!(fieldKey && !mJob->IsValid()) && (fieldKey || !locked)) {
        CLanguage::DispatchKey(code, mItems, mCurrentItemIndex, mCurrentItem);
    }
    PostJobMessage(this, NJobMessage::RedrawJob);
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

void TJobForm::RequestRedraw() {
    mRedrawEvent.store(true);
    PostJobMessage(this, NJobMessage::RedrawJob);
}

void TJobForm::RedrawRequest() {
    if (mRedrawEvent.exchange(false)) {
        RedrawEyes();
    }
}

void TJobForm::RedrawEyes() {
    // The active eye's panel is drawn last.
    const char active = mJob->GetActiveEyeCode() == 'L' ? 'L' : 'R';
    RedrawLensPanel(active == 'R' ? 'L' : 'R');
    RedrawLensPanel(active);
    ++mRedrawCount;
}

void TJobForm::RedrawLensPanel(char eye) {
    auto* recut = static_cast<CStringItem*>(FindItem("STR_RECUT"));
    TLensPanelView view =
        NLensPanel::Build(*mJob, eye, recut != nullptr ? recut->GetText() : QString());
    auto* size = static_cast<QLabel*>(FindControl(eye == 'L' ? "LeftSize" : "RightSize"));
    auto* recutLabel =
        static_cast<QLabel*>(FindControl(eye == 'L' ? "LeftRecutLabel" : "RightRecutLabel"));
    size->setVisible(view.sizeShown);
    size->setText(view.sizeText);
    size->setStyleSheet(view.active ? "" : "color: gray;");
    recutLabel->setText(view.recutText);
    recutLabel->setStyleSheet(view.active ? "color: rgb(255,0,0);" : "color: rgb(219,112,147);");
    if (NOpenGLPanel* panel = eye == 'L' ? mLeftLensPanel : mRightLensPanel) {
        panel->SetPointArrays(view.arrays);
        panel->update();
    }
    (eye == 'L' ? mLeftView : mRightView) = std::move(view);
}

void TJobForm::Update(NObservable* source, NHint hint) {
    if (source != nullptr && source == mStartButtonSubject) {
        if (mShown.load() && mEnvironment.IsStartButtonPressed()) {
            QMetaObject::invokeMethod(
                this, [this] { mActivation->AutoStart(); }, Qt::QueuedConnection);
        }
        return;
    }
    if (source != nullptr && source == mMachineSubject) {
        if (hint == 2 && mShown.load() && !(mSlots.warmupVisible && mSlots.warmupVisible()) &&
            mSlots.closeBusyBox) {
            NHandBack::RunOnObjectThread(this, [this] { mSlots.closeBusyBox(); });
        }
        return;
    }
    if (mCycleObserver) {
        mCycleObserver(source, hint);
    }
}

void TJobForm::showEvent(QShowEvent* event) {
    TBlankForm::showEvent(event);
    mShown.store(true);
    mActivation->FormShow();
}

void TJobForm::hideEvent(QHideEvent* event) {
    mShown.store(false);
    TBlankForm::hideEvent(event);
}

void TJobForm::FocusItem(CTextItem* item) {
    if (item == nullptr || item == mCurrentItem) {
        return;
    }
    if (mCurrentItem != nullptr) {
        CLanguage::FocusItemOfControl(item, mItems, mCurrentItemIndex, mCurrentItem);
        return;
    }
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i] == item && item->IsFocused()) {
            mCurrentItem = item;
            mCurrentItemIndex = static_cast<int>(i);
            item->BeginEdit();
            return;
        }
    }
}

void TJobForm::ControlTouched(QWidget* control, uint32_t pressedMs) {
    if (!mJob->IsValid()) {
        return;
    }
    CTextItem* before = mCurrentItem;
    if (mCurrentItem == nullptr) {
        CLanguage::SelectItemOfControl(control, mItems, mCurrentItemIndex, mCurrentItem);
        if (mCurrentItem != nullptr) {
            mCurrentItem->BeginEdit();
        }
    } else {
        CLanguage::FindItemOfControl(control, mItems, mCurrentItemIndex, mCurrentItem, pressedMs);
    }
    if (mCurrentItem == Fields().mEyeItem && before != Fields().mEyeItem) {
        PostJobMessage(this, NJobMessage::ToggleEye);
    }
}

bool TJobForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* lensBox = mJob->GetActiveEyeCode() == 'L' ? mLeftLensBox : mRightLensBox;
        if (widget != nullptr &&
            (widget == mRightLensBox || widget == mLeftLensBox ||
             mRightLensBox->isAncestorOf(widget) || mLeftLensBox->isAncestorOf(widget))) {
            if (lensBox == widget || lensBox->isAncestorOf(widget)) {
                const QPoint at = widget->mapTo(this, static_cast<QMouseEvent*>(event)->pos());
                Drill().SelectFeatureByTouch(at.x(), at.y());
            }
            return true;
        }
        // A rich edit's viewport stands for its edit.
        if (widget != nullptr && qobject_cast<QTextEdit*>(widget->parentWidget()) != nullptr) {
            widget = widget->parentWidget();
        }
        const auto touchedMs = static_cast<uint32_t>(static_cast<QMouseEvent*>(event)->timestamp());
        if (widget != nullptr && qobject_cast<QComboBox*>(widget) == nullptr) {
            ControlTouched(widget, touchedMs);
            return true;
        }
        if (widget != nullptr) {
            ControlTouched(widget, touchedMs);
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

// ---- Error messages ------------------------------------------------------------------------

void TJobForm::ReportError(int32_t code, uint32_t buttons, std::vector<double> args) {
    ReportErrorAnswer(code, buttons, std::move(args));
}

int TJobForm::ReportErrorAnswer(int32_t code, uint32_t buttons, std::vector<double> args) {
    std::vector<NReportArg> values;
    for (double value : args) {
        values.emplace_back(value);
    }
    return NProgramErrors::Report(code, buttons, kErrorSource, __LINE__, values);
}

/*
 * Drives the dialog for calibrating a tool by a test cut: the operator picks what to calibrate,
 * enters sizes, uses the start panel and types in the measured result. mRequest is the shared
 * state: SelectTool sets its position and mode, the kind list its kind, and the edit items write
 * straight into its fields. OnKindChanged rearranges rows, labels and limits for the kind. Key
 * codes arrive as events and pass through HandleKey to the current item, while eventFilter turns
 * presses into a change of item or a panel click. A timer keeps the panel in step with the machine
 * and with which entries are open.
 */
#include "UI/Calibration/CalibrateToolSizeForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/CalibrationJobs.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NBevel.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NPathSanitizer.h"

namespace {

constexpr uint32_t kPanelMs = 100;

// The labels that depend on the kind. OnKindChanged switches all of these off and then on again
// those the layout names, so a key used by a layout but absent here would stay on after the kind
// changes.
const char* const kInstructionKeys[] = {"LBL_INSTRUCTIONS2",
                                        "LBL_DRILL_INSTRUCTIONS2",
                                        "LBL_INSTRUCTIONS3",
                                        "LBL_DRILL_INSTRUCTIONS3",
                                        "LBL_GROOVE_INSTRUCTIONS3",
                                        "LBL_SAFETY_BEVEL_INSTRUCTIONS3",
                                        "LBL_BOX_SIZE",
                                        "LBL_HOLE_SIZE",
                                        "LBL_GROOVE_DEPTH",
                                        "LBL_FRONT_SB_WIDTH",
                                        "LBL_MEASURED_SIZE",
                                        "LBL_MEASURED_DEPTH",
                                        "LBL_BACK_SB_WIDTH"};

// One of the instruction lines across the top of the dialog, in their smaller face.
QLabel* InstructionLine(QWidget* owner, const char* name, int top, const QFont& font) {
    auto* line = new QLabel(owner);
    line->setObjectName(name);
    line->setGeometry(4, top, 433, 22);
    line->setFont(font);
    return line;
}

}  // namespace

template <typename T, typename... Args>
T* TCalibrateToolSizeForm::Add(Args&&... args) {
    // Makes an item and enters it in mItems, which owns it until the destructor deletes the list.
    // The returned pointer is for wiring items together and must not be deleted.
    T* item = new T(std::forward<Args>(args)...);
    mItems.push_back(item);
    return item;
}

TCalibrateToolSizeForm::TCalibrateToolSizeForm(TScreenContext& context,
                                               TCalibrationMachine* machine, int32_t position,
                                               QWidget* owner)
    : QDialog(owner), mContext(context), mMachine(machine) {
    setObjectName("CalibrateToolSizeForm");
    setWindowTitle("Calibrate Tool Size");
    setFixedSize(439, 523);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);
    // The flag records that Attach really happened, so the destructor detaches only in that case.
    if (mMachine != nullptr && mMachine->Subject() != nullptr) {
        mMachine->Subject()->Attach(this);
        mAttachedToMachine = true;
    }
    // Comes before CreateItems, which asks ToolType() for the position's type to choose the first
    // hints. No items exist yet, so SelectTool just sets the request and the tool's depth here.
    SelectTool(position);
    CreateItems();
    // Only made here; showEvent starts it and hideEvent stops it, so a hidden dialog does not poll
    // the machine.
    mPanelTimer = new NShell::TFormTimer(this, kPanelMs);
    QObject::connect(mPanelTimer, &QTimer::timeout, this, [this] { RefreshStartPanel(); });
}

TCalibrateToolSizeForm::~TCalibrateToolSizeForm() {
    // Notifications go back to the earlier receiver, and the machine lets go of this form, before
    // anything they might touch is taken down.
    HandBackMonitor();
    if (mAttachedToMachine) {
        mMachine->Subject()->Detach(this);
    }
    StopSimulatedRun();
    if (mCycle != nullptr) {
        if (mContext.watchCycle) {
            mContext.watchCycle(nullptr);
        }
        // Stopped first, then waited for, so the cycle has ended before it is freed and before
        // this object goes.
        mCycle->Stop();
        mCycle->DetachAndWait(this);
        mCycle->WaitForEnd();
        mCycle.reset();
    }
    // Comes after the wait so that the test cut's depth is not withdrawn from the tool while the
    // cycle still runs.
    ReleaseTool();
    CLanguage::DeleteItems(mItems);
}

QLineEdit* TCalibrateToolSizeForm::MakeRow(const char* labelName, const char* editName,
                                           const QString& caption, int top, QLabel** label) {
    auto* text = new QLabel(this);
    text->setObjectName(labelName);
    text->setGeometry(6, top + 3, 138, 22);
    text->setText(caption);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(editName);
    edit->setGeometry(146, top, 121, 27);
    // The edits never take the keyboard focus: typed keys reach the dialog and the keypad, and the
    // current item changes the text. Presses are caught by the event filter.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setCursor(Qt::ArrowCursor);
    edit->installEventFilter(this);
    if (label != nullptr) {
        *label = text;
    }
    return edit;
}

void TCalibrateToolSizeForm::CreateItems() {
    // Builds the items along with their controls. Several label items may share one QLabel, such
    // as "Box Size:" and "Hole Size:"; the kind decides later which of them is switched on.
    mItems.push_back(new CFormItem("FRM_CAL_TOOL_SIZE", this));
    // The instruction lines in a smaller face: the longest fits the dialog's width.
    QFont instructionFont = font();
    instructionFont.setPixelSize(14);
    QLabel* instructions1 = InstructionLine(this, "Instructions1", 7, instructionFont);
    instructions1->setText("Load 6 base, 3mm, Polycarbonate Lens.");
    QLabel* instructions2 = InstructionLine(this, "Instructions2", 32, instructionFont);
    QLabel* instructions3 = InstructionLine(this, "Instructions3", 57, instructionFont);

    mStatusBar = new TStatusBar(2, this);
    mStatusBar->setSizeGripEnabled(false);
    QFont barFont = mStatusBar->font();
    barFont.setPixelSize(12);
    mStatusBar->setFont(barFont);
    // Placed by hand along the lower edge: with a height of 523 the bar starts at 501. The
    // dialog's size is fixed, so it needs no layout.
    mStatusBar->setGeometry(0, height() - 22, width(), 22);

    QLabel* calibrateLabel = nullptr;
    QLabel* blankLabel = nullptr;
    QLabel* boxLabel = nullptr;
    mKindEdit = MakeRow("CalibrateLabel", "CalibrateEdit", "Calibrate:", 82, &calibrateLabel);
    mBlankEdit =
        MakeRow("BlankDiameterLabel", "BlankDiameterEdit", "Blank Diameter:", 119, &blankLabel);
    mBoxEdit = MakeRow("BoxSizeLabel", "BoxSizeEdit", "Box Size:", 156, &boxLabel);
    mDepthEdit = MakeRow("GrooveDepthLabel", "GrooveDepthEdit", "Groove Depth:", 193, &mDepthLabel);
    mMeasuredEdit =
        MakeRow("MeasuredSizeLabel", "MeasuredSizeEdit", "Measured Size:", 239, &mMeasuredLabel);
    // Remembers the row's usual place, 193, because OnKindChanged moves the row for some kinds and
    // has to bring it back.
    mDepthTop = mDepthEdit->y();

    // The Calibrate row.
    Add<CLabelItem>("LBL_CALIBRATE", calibrateLabel);
    auto* hint = Add<CHintLine>("HNT_CALIBRATE", mStatusBar);
    hint->SetText("Select the item to calibrate.");
    auto* help = Add<CHelpBox>("HLP_CALIBRATE");
    help->SetTexts("Calibrate",
                   "Select the item that is to be calibrated.\nThis will be used to "
                   "automatically set the cycle parameters.");
    // Makes an entry for each known kind once; FillKindList later puts those the tool offers into
    // the group.
    for (const NToolSize::TKind& kind : NToolSize::Kinds()) {
        mKindEntries.push_back(
            Add<CListEntry>(kind.key, kind.english, kind.value, nullptr, mKindEdit));
    }
    mKindItem = Add<CListEditItem>("EDT_CALIBRATE", mKindEdit, &mRequest.kind, &mKindGroup, hint,
                                   help, [this](QWidget*, uint16_t code) { OnKindChanged(code); });

    // The blank's diameter.
    Add<CLabelItem>("LBL_BLANK_DIAMETER", blankLabel);
    hint = Add<CHintLine>("HNT_BLANK_DIAMETER", mStatusBar);
    hint->SetText("Enter the blank lens diameter.");
    help = Add<CHelpBox>("HLP_BLANK_DIAMETER");
    help->SetTexts("Blank Diameter", "Enter the diameter of the lens blank.");
    // The item gets the address of the request's field, so an entered value lands in mRequest
    // without further copying.
    mBlankItem = Add<CFloatEditItem>("EDT_BLANK_DIAMETER", mBlankEdit, &mRequest.blankDiameter,
                                     NToolSize::kBlankMin, NToolSize::kBlankMax, 0, hint, help);

    // The size to cut.
    Add<CLabelItem>("LBL_BOX_SIZE", boxLabel, "Box Size:");
    hint = Add<CHintLine>("HNT_BOX_SIZE", mStatusBar);
    hint->SetText("Enter the desired box size.");
    help = Add<CHelpBox>("HLP_BOX_SIZE");
    help->SetTexts("Box Size",
                   "Enter the desired box size.\nThe machine will cut a lens to this size.");
    mBoxItem = Add<CFloatEditItem>("EDT_BOX_SIZE", mBoxEdit, &mRequest.boxSize, 0.0f, 80.0f, 0,
                                   hint, help);
    Add<CLabelItem>("LBL_HOLE_SIZE", boxLabel, "Hole Size:");

    // The depth row: the groove's depth, or the measured front safety-bevel width.
    mDepthHints[0] = Add<CHintLine>("HNT_GROOVE_DEPTH", mStatusBar);
    mDepthHints[0]->SetText("Enter the desired groove depth.");
    mDepthHints[1] = Add<CHintLine>("HNT_FRONT_SB_WIDTH", mStatusBar);
    mDepthHints[1]->SetText("Enter the front safety bevel width.");
    mDepthHelps[0] = Add<CHelpBox>("HLP_GROOVE_DEPTH");
    mDepthHelps[0]->SetTexts(
        "Groove Depth",
        "Enter the desired groove depth.\nThe machine will cut a groove to this depth.");
    mDepthHelps[1] = Add<CHelpBox>("HLP_FRONT_SB_WIDTH");
    mDepthHelps[1]->SetTexts("Front SB Width",
                             "Enter the measured front safety bevel width.\nThe entered value "
                             "will to be used to\nautomatically adjust the calibration.");
    // Index into the pairs of hints and helps: 1 for the safety bevel's widths, 0 for everything
    // else. OnKindChanged chooses again by the kind's layout.
    const int widths = ToolType() == NToolType::SafetyBevel ? 1 : 0;
    mDepthItem = Add<CFloatEditItem>("EDT_GROOVE_DEPTH", mDepthEdit, &mRequest.depth, 0.0f, 1.0f, 2,
                                     mDepthHints[widths], mDepthHelps[widths]);
    Add<CLabelItem>("LBL_GROOVE_DEPTH", mDepthLabel, "Groove Depth:");
    Add<CLabelItem>("LBL_FRONT_SB_WIDTH", mDepthLabel, "Front SB Width:");

    // The measured row.
    mMeasuredHints[0] = Add<CHintLine>("HNT_MEASURED_SIZE", mStatusBar);
    mMeasuredHints[0]->SetText("Enter the measured box size.");
    mMeasuredHints[1] = Add<CHintLine>("HNT_BACK_SB_WIDTH", mStatusBar);
    mMeasuredHints[1]->SetText("Enter the back safety bevel width.");
    mMeasuredHelps[0] = Add<CHelpBox>("HLP_MEASURED_SIZE");
    mMeasuredHelps[0]->SetTexts("Measured Size",
                                "Enter the measured box size.\nThe machine automatically adjust "
                                "tool calibration\nbased upon the value entered in this field.");
    mMeasuredHelps[1] = Add<CHelpBox>("HLP_BACK_SB_WIDTH");
    mMeasuredHelps[1]->SetTexts("Back SB Width",
                                "Enter the measured back safety bevel width.\nThe entered value "
                                "will to be used to\nautomatically adjust the calibration.");
    // Bound to mMeasured and not to mRequest: it is the result read off the cut piece, not part of
    // what is asked for.
    mMeasuredItem = Add<CFloatEditItem>("EDT_MEASURED_SIZE", mMeasuredEdit, &mMeasured, 0.0f, 80.0f,
                                        2, mMeasuredHints[widths], mMeasuredHelps[widths]);
    Add<CLabelItem>("LBL_MEASURED_SIZE", mMeasuredLabel, "Measured Size:");
    Add<CLabelItem>("LBL_MEASURED_DEPTH", mMeasuredLabel, "Measured Depth:");
    Add<CLabelItem>("LBL_BACK_SB_WIDTH", mMeasuredLabel, "Back SB Width:");

    // The instructions and the note.
    Add<CLabelItem>("LBL_INSTRUCTIONS1", instructions1);
    Add<CLabelItem>("LBL_INSTRUCTIONS2", instructions2,
                    "Enter box size, and press START to begin cycle.");
    Add<CLabelItem>("LBL_INSTRUCTIONS3", instructions3,
                    "When cycle is complete, enter measured lens size.");
    Add<CLabelItem>("LBL_DRILL_INSTRUCTIONS2", instructions2,
                    "Enter hole size, and press START to begin cycle.");
    Add<CLabelItem>("LBL_DRILL_INSTRUCTIONS3", instructions3,
                    "When cycle is complete, enter measured hole size.");
    Add<CLabelItem>("LBL_GROOVE_INSTRUCTIONS3", instructions3,
                    "When cycle is complete, enter measured groove depth.");
    Add<CLabelItem>("LBL_SAFETY_BEVEL_INSTRUCTIONS3", instructions3,
                    "When cycle is complete, enter measured safety bevel width.");
    auto* note = new QLabel(this);
    note->setObjectName("CalculateOffsetNote");
    note->setGeometry(4, 288, 433, 22);
    note->setText("The Tool Size Offset value is automatically calculated.");
    Add<CLabelItem>("LBL_TOOL_SIZE_OFFSET", note);

    // Has to run before the loop below, which gives the section to the items made there too.
    CreateToolPanel();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

// The tool's picture and names, the start panel with its texts, the warning of a large
// adjustment and the keypad.
void TCalibrateToolSizeForm::CreateToolPanel() {
    // The picture stays hidden until ShowToolInfo has loaded one.
    mToolImage = new TToolPicture(this);
    mToolImage->setObjectName("ToolImage");
    mToolImage->setGeometry(8, 313, 81, 141);
    mToolImage->hide();
    mToolTypeLabel = new QLabel(this);
    mToolTypeLabel->setObjectName("ToolTypeLabel");
    mToolTypeLabel->setGeometry(2, 460, 102, 19);
    mToolStyleLabel = new QLabel(this);
    mToolStyleLabel->setObjectName("ToolStyleLabel");
    mToolStyleLabel->setGeometry(2, 479, 102, 19);
    QFont small = mToolTypeLabel->font();
    small.setPixelSize(12);
    mToolTypeLabel->setFont(small);
    mToolStyleLabel->setFont(small);

    mStartPanel = new QLabel(this);
    mStartPanel->setObjectName("StartPanel");
    mStartPanel->setGeometry(305, 94, 116, 75);
    mStartPanel->setAlignment(Qt::AlignCenter);
    mStartPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    mStartPanel->setLineWidth(2);
    // A QLabel does not paint its background by itself; without this the colours SetPanel puts in
    // the palette would not show.
    mStartPanel->setAutoFillBackground(true);
    // The panel is a label that acts as a button: eventFilter supplies the sunken look and the
    // click.
    mStartPanel->installEventFilter(this);
    mStartText = Add<CStringItem>("STR_START", "Start", mStartPanel->width());
    mResetStartText = Add<CStringItem>("STR_RESET_START", "Reset && Start", mStartPanel->width());
    mStopText = Add<CStringItem>("STR_STOP", "Stop", mStartPanel->width());
    mStartPanel->setText("Start");
    // Stays closed until RefreshStartPanel has found a state in which a click makes sense.
    mStartPanel->setEnabled(false);

    mLargeAdjustment = Add<CMsgBox>("WARN_SIZE_ADJUSTMENT");
    mLargeAdjustment->SetTexts("Calibration Warning",
                               "You are attempting a large adjustment\nto a calibration "
                               "value.\nPlease check the value entered.");

    mKeypad = new TKeypadFrame(this, mContext.accessLock);
    mKeypad->setGeometry(107, 328, TKeypadFrame::kWidth, TKeypadFrame::kHeight);
}

// Null when there are no settings or no catalogue, as well as when the catalogue has no tool for
// the position; callers test for it.
NTool* TCalibrateToolSizeForm::ToolAt(int32_t position) const {
    NListOfTools* tools =
        mContext.settings != nullptr ? mContext.settings->GetToolCatalogue() : nullptr;
    return tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
}

int32_t TCalibrateToolSizeForm::ToolType() const {
    const int32_t p = mRequest.position;
    // Positions count from 1 and the array from 0, so position 1 reads ToolTypes[0]. Outside 1 to
    // kPositions, as with the 0 that SelectTool sets when no wheel is installed, the answer is 0.
    if (mContext.settings == nullptr || p < 1 || p > NSetup::kPositions) {
        return 0;
    }
    return mContext.settings->ToolTypes[p - 1];
}

void TCalibrateToolSizeForm::ReleaseTool() {
    // Clearing the pointer makes a second call do nothing, so SelectTool and the destructor can
    // both call this freely.
    if (mCutTool != nullptr) {
        mCutTool->SetCutSafetyBevelDepth(-1.0);
        mCutTool = nullptr;
    }
}

void TCalibrateToolSizeForm::SelectTool(int32_t position) {
    // A positive number selects that position and -1 the B axis's mode; 0 and other negative
    // numbers leave mode and position as they were.
    if (position > 0) {
        mRequest.mode = NToolSize::kToolMode;
        mRequest.position = position;
    } else if (position == -1) {
        mRequest.mode = NToolSize::kBAxisMode;
        NListOfTools* tools =
            mContext.settings != nullptr ? mContext.settings->GetToolCatalogue() : nullptr;
        const NTool* wheel = nullptr;
        if (tools != nullptr) {
            // The cutter comes first and the Corvan tool is the substitute, the same order in
            // which CalibrateBAxisRadius looks for its wheel.
            wheel = tools->GetInstalledCutter();
            if (wheel == nullptr) {
                wheel = tools->GetInstalledCorvanTool();
            }
        }
        mRequest.position = wheel != nullptr ? wheel->GetPosition() : 0;
    }
    // The test cut's safety bevels run at the nominal depth; the tool keeps its stored depths,
    // and the tool left behind answers its own again.
    ReleaseTool();
    // Set after the release above: when the same tool is selected again, releasing it afterwards
    // would wipe out the depth just set.
    if (NTool* tool = ToolAt(mRequest.position)) {
        tool->SetCutSafetyBevelDepth(NToolSize::kNominalSafetyBevel);
        mCutTool = tool;
    }
    // In the constructor there are no items yet, and before showing there is no need, since
    // showEvent does the same work.
    if (mKindItem != nullptr && isVisible()) {
        FillKindList();
        CLanguage::LoadItems(mItems);
        ShowToolInfo();
        FitTexts();
    }
}

std::vector<int32_t> TCalibrateToolSizeForm::OfferedKinds() const {
    // Without a tool nothing is offered, which leaves the kind unset and keeps RefreshStartPanel
    // from offering a start.
    const NTool* tool = ToolAt(mRequest.position);
    if (tool == nullptr) {
        return {};
    }
    return NToolSize::OfferedKinds(ToolType(), mRequest.mode, NSetup::IsBevelProfileTool(*tool));
}

void TCalibrateToolSizeForm::FillKindList() {
    mKindGroup.Clear();
    const std::vector<int32_t> kinds = OfferedKinds();
    // The outer loop runs over the offered kinds, so the list shows them in their order and not in
    // the order the entries were made.
    for (int32_t kind : kinds) {
        for (CListEntry* entry : mKindEntries) {
            if (entry->GetValue() == kind) {
                mKindGroup.Add(entry);
            }
        }
    }
    // The first offered kind is the default. Filling the list again drops an earlier choice.
    mRequest.kind = kinds.empty() ? NUtils::kUnsetInt : kinds.front();
    mKindItem->SetListGroup(&mKindGroup);
    // Code 0 marks a call from the program and not a key, so the layout is applied even when the
    // list has just one entry.
    OnKindChanged(0);
}

void TCalibrateToolSizeForm::ActivateLabel(const char* key) {
    if (auto* item = dynamic_cast<CLabelItem*>(FindItem(key))) {
        item->SetAlternate(true);
    }
}

void TCalibrateToolSizeForm::OnKindChanged(uint16_t code) {
    // The kind row is closed while a cut runs; a key must not change sizes or rows then.
    if (!mKindEdit->isEnabled()) {
        return;
    }
    // With fewer than two kinds a key cannot change the choice; going on would only put the
    // entered sizes back to their presets.
    if (code != 0 && mKindGroup.GetCount() < 2) {
        return;
    }
    // Brings the list's choice into mRequest.kind, which the next line reads; the other way round
    // the layout of the previous kind would be used.
    mKindItem->StoreValue();
    const int32_t kind = mRequest.kind;
    const NToolSize::TKindLayout layout = NToolSize::LayoutOf(kind);
    // All off first, then on by layout, so that of the items sharing a label just the one for this
    // kind is left on.
    for (const char* key : kInstructionKeys) {
        if (auto* item = dynamic_cast<CLabelItem*>(FindItem(key))) {
            item->SetAlternate(false);
        }
    }
    ActivateLabel(layout.instructions2);
    ActivateLabel(layout.instructions3);
    ActivateLabel(layout.boxLabel);
    ActivateLabel(layout.depthLabel);
    ActivateLabel(layout.measuredLabel);

    // A new kind brings its own box size, so a size typed for the previous kind is replaced.
    mRequest.boxSize = layout.boxSize;
    mBoxItem->SetPrecision(layout.boxDecimals);
    mBoxItem->LoadValue();
    if (layout.presetDepth) {
        mRequest.depth = 0.5f;
        mDepthItem->LoadValue();
    } else {
        // Empties the shown text only; mRequest.depth is not set here.
        mDepthItem->ClearText();
    }
    const bool widths = layout.widthHelps;
    mDepthItem->SetHelpItems(mDepthHints[widths ? 1 : 0], mDepthHelps[widths ? 1 : 0]);
    mMeasuredItem->SetHelpItems(mMeasuredHints[widths ? 1 : 0], mMeasuredHelps[widths ? 1 : 0]);
    // The distance between two rows, 119 - 82 = 37. A raised depth row sits that far above the
    // measured row, at 239 - 37 = 202 and not at its usual 193.
    const int raise = mBlankEdit->y() - mKindEdit->y();
    const int depthTop =
        layout.depthRow == NToolSize::TDepthRow::Raised ? mMeasuredEdit->y() - raise : mDepthTop;
    mDepthEdit->move(mDepthEdit->x(), depthTop);
    mDepthLabel->move(mDepthLabel->x(), depthTop + 3);
    const bool depthShown = layout.depthRow != NToolSize::TDepthRow::Hidden;
    mDepthEdit->setVisible(depthShown);
    mDepthLabel->setVisible(depthShown);
    // For the safety bevel this row takes a width measured after the cut, so it stays closed
    // during set-up even when it is visible.
    mDepthEdit->setEnabled(kind != NToolSize::kSafetyBevel && mBoxEdit->isEnabled());
    mMeasuredEdit->setEnabled(false);
    // The two rows change meaning with the kind, so the limits given at creation hold only until
    // the first layout is applied.
    mDepthItem->SetLimits(layout.depthMin, layout.depthMax);
    mMeasuredItem->SetLimits(layout.measuredMin, layout.measuredMax);
    FitTexts();
}

void TCalibrateToolSizeForm::FitTexts() {
    // The labels of the kind's rows and instructions, then the texts the dialog sets itself.
    CLanguage::FitCaptions(mItems);
    // These controls get their texts directly and not through label items, so they are fitted one
    // by one.
    for (QWidget* control :
         std::initializer_list<QWidget*>{mKindEdit, mToolTypeLabel, mToolStyleLabel, mStartPanel}) {
        NControls::FitCaption(control);
    }
}

void TCalibrateToolSizeForm::ShowToolInfo() {
    const int32_t p = mRequest.position;
    // Without a valid position the names and picture of an earlier tool must go, or they would
    // seem to belong to this request.
    if (mContext.settings == nullptr || p < 1 || p > NSetup::kPositions) {
        mToolTypeLabel->clear();
        mToolStyleLabel->clear();
        mToolImage->Clear();
        mToolImage->hide();
        return;
    }
    // The position's type and style as the tool screen names and pictures them.
    const int32_t type = mContext.settings->ToolTypes[p - 1];
    const int32_t style = mContext.settings->ToolProfiles[p - 1];
    NListOfTools* tools = mContext.settings->GetToolCatalogue();
    const NTool* tool = tools != nullptr ? tools->FindTool(type, style) : nullptr;
    const NToolChoices::TToolTexts texts =
        NToolChoices::PositionTexts(mContext.Language(), type, style, tool);
    mToolTypeLabel->setText(texts.type);
    mToolStyleLabel->setText(texts.style);
    const std::string file = NToolPictures::PictureFile(*mContext.settings, type, style);
    // Load answers whether there is a picture to show; if not, the image is hidden and the names
    // stand alone.
    mToolImage->setVisible(mToolImage->Load(file));
}

void TCalibrateToolSizeForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

CTextItem* TCalibrateToolSizeForm::FindItem(const std::string& key) const {
    // Answers the first item with the key, or null; callers cast the result and test it before
    // use.
    for (CTextItem* item : mItems) {
        if (item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

QLineEdit* TCalibrateToolSizeForm::GetEdit(const char* name) const {
    return findChild<QLineEdit*>(name);
}

QLabel* TCalibrateToolSizeForm::GetLabel(const char* name) const {
    return findChild<QLabel*>(name);
}

void TCalibrateToolSizeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Takes over the monitor's notifications once and keeps the receiver before it for
    // HandBackMonitor. Without the flag a second showing would store this form as its own
    // predecessor.
    if (mContext.monitorNotify && !mMonitorTaken) {
        mMonitorBefore = mContext.monitorNotify(this);
        mMonitorTaken = true;
    }
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    mKeypad->TranslateTexts(mContext.Language());
    // Runs before LoadItems because it sets the kind and the sizes that LoadItems then puts into
    // the edits.
    FillKindList();
    CLanguage::LoadItems(mItems);
    // LoadItems has just written the stored numbers into the edits. Values still to be measured
    // must look empty, so they are cleared after it and not before.
    if (mRequest.kind == NToolSize::kSafetyBevel) {
        mDepthItem->ClearText();
    }
    mMeasuredItem->ClearText();
    ShowToolInfo();
    // A dialog shown again keeps its current item; the first showing starts at the kind.
    if (mCurrentItem == nullptr) {
        FocusItem(mKindItem);
    }
    RefreshStartPanel();
    FitTexts();
    mPanelTimer->Start();
    // The edits refuse the focus, so it is parked on the status bar, which passes key presses it
    // does not use up to the dialog.
    mStatusBar->setFocus();
}

void TCalibrateToolSizeForm::hideEvent(QHideEvent* event) {
    mPanelTimer->stop();
    HandBackMonitor();
    QDialog::hideEvent(event);
}

void TCalibrateToolSizeForm::HandBackMonitor() {
    // Called both on hiding and from the destructor; the flag makes the second call do nothing.
    if (!mMonitorTaken) {
        return;
    }
    mMonitorTaken = false;
    if (mContext.monitorNotify) {
        // Setting a receiver answers the one that was set before. If that is not this form,
        // another one took over in the meantime and is put back.
        QObject* current = mContext.monitorNotify(mMonitorBefore.data());
        if (current != this && current != nullptr) {
            // Someone took the target after us: it stays theirs.
            mContext.monitorNotify(current);
        }
    }
}

void TCalibrateToolSizeForm::FocusItem(CTextItem* item) {
    // Choosing the current item again just restarts its editing, without leaving and entering it.
    if (item == mCurrentItem && item != nullptr) {
        item->BeginEdit();
        return;
    }
    // With no current item there is nothing to leave, so the item is looked up by its control. The
    // call fills in index and item together, and these two must always match.
    if (mCurrentItem == nullptr) {
        CLanguage::SelectItemOfControl(item->GetControl(), mItems, mCurrentItemIndex, mCurrentItem);
        if (mCurrentItem != nullptr) {
            mCurrentItem->BeginEdit();
        }
        return;
    }
    CLanguage::FocusItemOfControl(item, mItems, mCurrentItemIndex, mCurrentItem);
}

// True opens the entries for setting up a cut, false closes them for a run. RefreshStartPanel
// reads these enabled states to tell the two apart, so opening or closing a box elsewhere also
// changes the panel.
void TCalibrateToolSizeForm::SetEntriesEnabled(bool setUp) {
    mKindEdit->setEnabled(setUp);
    mBoxEdit->setEnabled(setUp);
    mBlankEdit->setEnabled(setUp);
    mDepthEdit->setEnabled(setUp && mRequest.kind != NToolSize::kSafetyBevel);
    mMeasuredEdit->setEnabled(false);
}

void TCalibrateToolSizeForm::SetPanel(TPanel state) {
    mPanelState = state;
    QPalette palette = mStartPanel->palette();
    // Off keeps the ordinary button colour and, like Ready, the text "Start"; the other states
    // override one or both.
    QColor colour = palette.color(QPalette::Button);
    const CStringItem* text = mStartText;
    switch (state) {
        case TPanel::Running:
            colour = QColor(255, 0, 0);
            text = mStopText;
            break;
        case TPanel::Ready:
            colour = QColor(0, 128, 0);
            break;
        case TPanel::NeedsReset:
            colour = QColor(255, 255, 0);
            text = mResetStartText;
            break;
        case TPanel::Off:
            break;
    }
    palette.setColor(QPalette::Window, colour);
    mStartPanel->setPalette(palette);
    // The doubled ampersand of the item's text shows one.
    mStartPanel->setText(QString(text->GetText()).replace("&&", "&"));
    NControls::FitCaption(mStartPanel);
    // Open while running too, since the same panel then serves to stop.
    mStartPanel->setEnabled(state != TPanel::Off);
}

void TCalibrateToolSizeForm::RefreshStartPanel() {
    NCycleMachine* machine = mContext.machine;
    TPanel state = TPanel::Off;
    if (SimulatorShowing()) {
        // The simulator plays the machine: a run holds the entries closed.
        if (!mBoxEdit->isEnabled() && !mMeasuredEdit->isEnabled() && !mDepthEdit->isEnabled()) {
            state = TPanel::Running;
        } else if (mBoxEdit->isEnabled() && !OfferedKinds().empty()) {
            state = TPanel::Ready;
        }
    } else if (machine != nullptr && machine->IsLocked() && !mStopRequested) {
        state = TPanel::Running;
    } else if (mBoxEdit->isEnabled() && !OfferedKinds().empty()) {
        const bool offline = mMachine == nullptr || mMachine->IsOffline();
        if (machine != nullptr && !offline && machine->IsReadyToStartACycle(false, false)) {
            state = TPanel::Ready;
        } else if (machine != nullptr && !offline && !machine->IsLocked()) {
            state = TPanel::NeedsReset;
        }
    }
    // Forgets the stop request once the machine is unlocked and no run is left, so the next run
    // shows as running again. The state above was worked out before this, so the effect comes with
    // the next tick.
    if (machine != nullptr && !machine->IsLocked() && !mRunning) {
        mStopRequested = false;
    }
    // Repaints on a change and not on each tick of 100 ms. The second part opens the panel again
    // when it was disabled elsewhere although its state stayed the same.
    if (state != mPanelState ||
        (state != TPanel::Off && !mStartPanel->isEnabled() && mPanelState != TPanel::Running)) {
        SetPanel(state);
    }
}

void TCalibrateToolSizeForm::HandleKey(uint16_t code) {
    // The item gets the key first, so that on Enter it has handled the key before ApplyMeasurement
    // runs.
    CLanguage::DispatchKey(code, mItems, mCurrentItemIndex, mCurrentItem);
    mStatusBar->setFocus();
    if (code == NKeyCode::Exit) {
        // Goes through closeEvent, so the exit key cannot close the dialog during a run.
        close();
    } else if (code == NKeyCode::Enter) {
        ApplyMeasurement();
    }
}

void TCalibrateToolSizeForm::closeEvent(QCloseEvent* event) {
    // Both are tested because the panel can show a run while mRunning is false, for example when
    // the machine is locked by something else.
    if (mRunning || mPanelState == TPanel::Running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TCalibrateToolSizeForm::reject() {
    // A direct call of reject does not pass the test in closeEvent first, so a run has to hold the
    // dialog open here as well.
    if (mRunning || mPanelState == TPanel::Running) {
        return;
    }
    QDialog::reject();
}

bool TCalibrateToolSizeForm::event(QEvent* event) {
    // Key codes come as events of their own type, so they are handled in the dialog's event loop
    // and never reach the edits.
    if (event->type() == TKeyCodeEvent::EventType()) {
        HandleKey(static_cast<TKeyCodeEvent*>(event)->GetCode());
        return true;
    }
    return QDialog::event(event);
}

void TCalibrateToolSizeForm::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handling is left out on purpose of the keypad: Escape does not reject the
    // dialog and Enter does not press a default button.
    mKeypad->TakeKeyPress(*event);
}

bool TCalibrateToolSizeForm::eventFilter(QObject* watched, QEvent* event) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == mStartPanel) {
        if (press) {
            mStartPanel->setFrameShadow(QFrame::Sunken);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            mStartPanel->setFrameShadow(QFrame::Raised);
            // The filter sees the release before a disabled label would drop it, so the panel's
            // state has to be tested here. The click counts on release, as with a button.
            if (mStartPanel->isEnabled()) {
                StartPanelClick();
            }
            mStatusBar->setFocus();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (press) {
        // The filter is installed on the rows' edits, and a press there makes the matching item
        // current. A closed edit is passed over, and so is the item that is current already.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        for (CTextItem* item : mItems) {
            if (edit != nullptr && item->GetControl() == edit && item != mCurrentItem &&
                edit->isEnabled()) {
                FocusItem(item);
                break;
            }
        }
        // The press is swallowed even when no item was chosen, so the edit never places a cursor
        // or starts a selection of its own.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

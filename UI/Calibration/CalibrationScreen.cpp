#include "UI/Calibration/CalibrationScreen.h"

#include "UI/Calibration/SpindleRefToChuckForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "src/cycles/NCalibrationCycle.h"
#include "src/cycles/NSpindleRefToChuckCalibration.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

constexpr const char* kErrorSource = "UI\\CalibrationScreen";

const NLogSource& CalibrationLog() {
    static const NLogSource source("CalibrationScreen");
    return source;
}

// A step row: its name (the keys are "LBL_", "HNT_", "HLP_" and "CHK_" with it), the label's
// caption, the texts, its place in the steps group, the kind it adds to the cycle (0: none), the
// wizard whose end unticks it, and its place in the cycle's order.
struct TStepRow {
    const char* name;
    const char* caption;
    const char* hint;
    const char* helpTitle;
    const char* help;
    int top;
    int32_t kind;
    int32_t wizard;
    int order;
};

constexpr TStepRow kSteps[TCalibrationForm::kStepCount] = {
    {"SPINDLE_TO_CHUCK", "Spindle To Chuck",
     "Select to perform basic calibration for spindle to chuck.", "Spindle To Chuck",
     "This will perform the basic spindle to chuck calibration.\n\nThis calibration is used to "
     "determine a starting point, and\ndoes not need to be performed normally.",
     60, 3, 3, 1},
    {"PROBE_TO_CHUCK", "Probe To Chuck", "Select to perform basic calibration for probe to chuck.",
     "Probe To Chuck",
     "This will perform the basic probe to chuck calibration.\n\nThis calibration is used to "
     "determine a starting point, and\ndoes not need to be performed normally.",
     95, 4, 4, 2},
    {"PROBE_TO_CALIBRATION_PAD", "Probe To Calibration Pad",
     "Select to perform basic calibration for probe to calibration pad.",
     "Probe To Calibration Pad",
     "This will perform the basic probe to calibration pad calibration.\n\nThis calibration is "
     "used to determine a starting point, and\ndoes not need to be performed normally.",
     130, 5, 5, 3},
    {"TOOL_STORAGE_ALT", "Tool Storage", "Select to perform basic calibration for the tool store.",
     "Tool Store Alternate Calibration",
     "This will perform tool store calibration using an alternative\nmethod.", 165, 7, 7, 4},
    {"TOOL_SENSOR", "Tool Sensor ", "Select to perform tool sensor calibration.", "Tool Sensor",
     "This will perform the tool sensor calibration.\nThis calibration is used to determine the "
     "tool presetter position\n(for accurate tool lengths).",
     200, 18, 18, 5},
    {"B_AXIS_AND_RUNOUT", "B Axis and Runout",
     "Select to perform B axis calibration with runout adjustment.", "B Axis and Runout",
     "This will perform calibration of the B axis.\nThis calibration determines the tilt of the B "
     "axis.\nAn additional measurement is taken to compensate for runout.",
     235, 15, 15, 10},
    {"PROBE_RANGE", "Probe Range", "Select to perform probe range calibration.", "Probe Range",
     "This will perform the probe range calibration.\nThis calibration determines the range of "
     "motion for the probe.",
     310, 8, 8, 6},
    {"B_AXIS", "B Axis", "Select to perform B axis calibration.", "BAxis",
     "This will perform calibration of the B axis.\nThis calibration determines the tilt of the B "
     "axis.",
     345, 11, 11, 7},
    {"C_AXIS", "C Axis", "Select to perform C axis calibration.", "C Axis",
     "This will perform calibration of the C axes.\nThis calibration determines the C axis "
     "alignment.",
     380, 10, 10, 8},
    {"PROBE_XY", "Probe X & Y", "Select to perform the probe X & Y calibration.", "Probe X & Y",
     "This will perform the probe X & Y calibration.\nThis calibration will determine the center "
     "position\nof the lens to the probe.",
     415, 12, 12, 9},
    {"SPINDLE_Z", "Spindle Z ", "Select to perform spindle Z calibration.", "Spindle Z",
     "This will perform the spindle Z calibration.\nThis calibration is used to determine the Z "
     "calibration.",
     495, 13, 13, 11},
    {"TOOL_LENGTHS", "Tool Lengths", "Select to perform tool length calibration.", "Tool Lengths",
     "This will perform the tool length calibration.\nThis calibration is used to measure the "
     "length of all tools.",
     530, 20, 19, 12},
    {"SPINDLE_TO_CHUCK_XY", "Spindle To Chuck X & Y",
     "Select to perform spindle X & Y calibration.", "Spindle X & Y",
     "This will perform the spindle X & Y calibration.\nThis calibration is used to find the "
     "center position of\nthe lens to the spindle.",
     565, 16, 16, 13},
    {"B_AXIS_RADIUS", "B Axis Radius", "Select to perform B axis radius calibration.",
     "B Axis Radius",
     "This will perform the B axis radius calibration.\nThis calibration is used to determine the "
     "center of\nrotation of the B axis, to provide good tilt sizes.",
     600, 0, 0, 14},
};

// The step flag a row is bound to: B Axis shares the one of B Axis and Runout.
constexpr int FlagOf(int row) {
    return row == TCalibrationForm::kBAxis ? TCalibrationForm::kBAxisAndRunout : row;
}

// The operator's prompts: the wizard and step that wait for them, the box's key, title and text.
struct TPrompt {
    int32_t wizard;
    int32_t step;
    const char* key;
    const char* title;
    const char* text;
};

constexpr TPrompt kPrompts[] = {
    {3, 1, "MSG_SPINDLE_TO_CHUCK_REMOVE_TOOL", "Hold Tool in Place",
     "The first 20mm cutter needs to be installed in the machine.\nSince the first 20mm cutter is "
     "currently not installed,\na manual tool change is required.\n\nCarefully hold the tool in "
     "place, and\npress OK to release the tool from the spindle."},
    {3, 3, "MSG_SPINDLE_TO_CHUCK_INSERT_FIRST_CUTTER", "Load 20mm Cutter in Spindle",
     "Place the previously removed tool back into\nthe tool store in the correct location.\n\n"
     "Carefully remove the first 20mm cutter from the tool holder,\nso that it can be placed into "
     "the spindle.\n\nCarefully hold the first 20mm cutter in the spindle, and\npress OK to clamp "
     "the first 20mm cutter into the spindle."},
    {3, 4, "MSG_SPINDLE_TO_CHUCK_INSERT_FIRST_CUTTER_NEXT", "First 20mm Cutter is in spindle",
     "Press OK to continue"},
    {3, 7, "MSG_SPINDLE_TO_CHUCK_ADJUST_POSITION", "Adjust Position",
     "Using the hand controller, move the 20mm cutter in the spindle\nwithin 1mm of the top of the "
     "lens chuck, and then adjust the\nX and Y position to align the cutter with the chuck. This "
     "will\nset the approximate X, Y, and Z spindle position."},
    {4, 1, "MSG_PROBE_TO_CHUCK_ADJUST_POSITION", "Adjust Position",
     "Using the hand controller, move the probes, so that:\nC axis: probe tips line up with "
     "smallest chuck radius(oval shape):\nZ axis: bottom probe approximately 3mm above chuck "
     "collar.\nX axis: right side of the clamp.\nY axis: center of the clamp."},
    {5, 1, "MSG_PROBE_TO_CAL_PAD_ADJUST_POSITION", "Adjust Position",
     "Using the hand controller, move the probes, so that:\nZ axis : probe tips center to the "
     "probe pad.\nX axis : right side of the probe pad.\nY axis : center of the probe pad."},
    {7, 1, "MSG_MANUAL_REMOVE_TOOL", "Hold Tool in Place",
     "The tool needs to be removed from spindle.\nCarefully hold the tool in place, and\npress OK "
     "to release the tool from the spindle."},
    {7, 2, "MSG_MANUAL_PUTBACK_TOOL", "Putback Tool",
     "Place the previously removed tool back into\nthe tool store in the correct location.\n\n"
     "Make sure tool is flush with the back on the fork.\n"},
    {7, 3, "MSG_CALIBRATE_TOOL_STORE", "Calibrate Tool Store",
     "Using the hand controller, move the spindle\ninto position directly on top of tool #1 as if "
     "you were\ninserting the tool directly into the spindle.\n\nPress OK when you finish."},
    {2, 1, "MSG_INSERT_CALIBRATION_DISK", "Insert Calibration Disk",
     "Please insert the calibration disk in the lens chuck.\n\nPress OK to continue."},
    {15, 1, "MSG_INSERT_FLAT_CALIBRATION_DISK", "Insert Flat Calibration Disk",
     "Please insert the flat calibration disk in the lens chuck.\n\nPress OK to continue."},
    {13, 1, "MSG_SPINDLE_Z_INSERT_PATTERN", "Insert Pattern",
     "Using a block, please insert a\nblank pattern into the lens chuck.\n\nPress OK to continue."},
    {16, 1, "MSG_SPINDLE_XY_INSERT_PATTERN", "Insert Pattern",
     "Using a block, please insert a\nblank pattern into the lens chuck.\n\nPress OK to continue."},
};

// The waiting steps answered with the box of the hand controller's safety button.
constexpr std::pair<int32_t, int32_t> kSafetyButtonSteps[] = {
    {3, 9}, {4, 3}, {5, 3}, {7, 5}, {13, 6}};
// The spindle X & Y calibration's step that needs the two measurements.
constexpr std::pair<int32_t, int32_t> kMeasurementStep = {16, 3};
// The Spindle Z prompt that turns the bevel adjustment off first.
constexpr std::pair<int32_t, int32_t> kPatternStep = {13, 1};

// The edit rows: group, name (keys "LBL_", "HNT_", "HLP_", "EDT_" with it), caption, texts, the
// coordinate system's parameter (none: the probe speed of the settings), limits of the probe
// speed.
struct TEditRow {
    int group;
    const char* name;
    const char* caption;
    const char* hint;
    const char* helpTitle;
    const char* help;
    const char* parameter;
};

constexpr TEditRow kEdits[] = {
    {0, "X_ORIGIN", "X", "Enter the X Origin value.", "X Origin",
     "Enter the X Origin value, for size calibration.", "chuckXoffset"},
    {0, "Y_ORIGIN", "Y", "Enter the Y Origin value.", "Y Origin",
     "Enter the Y Origin value, for size calibration.", "chuckYoffset"},
    {0, "Z_ORIGIN", "Z", "Enter the Z Origin value.", "Z Origin",
     "Enter the Z Origin value, for size calibration.", "chuckZoffset"},
    {0, "B_ORIGIN", "B", "Enter the B Origin value.", "B Origin",
     "Enter the B Origin value, for tilt angle.", "chuckBoffset"},
    {0, "C_ORIGIN", "C", "Enter the C Origin value.", "C Origin",
     "Enter the C Origin value, for axis home.", "chuckCoffset"},
    {0, "RADIUS_ORIGIN", "Radius", "Enter the Radius Origin value.", "Radius Origin",
     "Enter the Radius origin value, for calibrating the radius.\nTo calibrate this value, first "
     "calibrate the size\nfor a round lens with a fixed bevel at 0 degrees.\nNext, run a round "
     "lens with a dynamic bevel, and measure the size.\nAdjust the radius number by the amount of "
     "size error.\nIf the dynamic bevel lens is large,\nreduce the radius calibration by the size "
     "difference.",
     "armHeightOffset"},
    {1, "X_PROBE", "X", "Enter the X probe origin value.", "Probe X Origin",
     "Enter the X probe origin value.", "probeXoffset"},
    {1, "Y_PROBE", "Y", "Enter the Y probe origin value.", "Probe Y Origin",
     "Enter the Y probe origin value.", "probeYoffset"},
    {1, "Z_PROBE", "Z", "Enter the Z probe origin value.", "Z Probe Origin",
     "Enter the Z probe origin value.", "probeZoffset"},
    {1, "SPEED_PROBE", "Speed", "Enter the Probe Speed, in m/min.", "Probe Speed",
     "Enter the desired probe speed, in meters per minute.", nullptr},
    {2, "X_TOOL_STORE", "X", "Enter the X tool store origin value.", "X Store Origin",
     "Enter the X origin value, for the tool store.", "firstToolXposition"},
    {2, "Y_TOOL_STORE", "Y", "Enter the Y tool store origin value.", "Y Origin",
     "Enter the Y origin value, for the tool store.", "firstToolYposition"},
    {2, "Z_TOOL_STORE", "Z", "Enter the Z tool store origin value.", "Z Origin",
     "Enter the Z origin value, for the tool store.", "firstToolZposition"},
    {2, "WIDTH_TOOL_STORE", "Width", "Enter the width between tools.", "Tool Store Width",
     "Enter the width between tools in the tool store.", "toolDistance"},
    {2, "SENSOR_Z_TOOL_STORE", "SensorZ", "Enter the Z position of the tool sensor.",
     "Tool Sensor Z",
     "Enter the Z position of the tool sensor's top, for measuring\nthe tool lengths.",
     "toolSensorZPosition"},
};

constexpr const char* kFormatKeys[7] = {"STR_FEED_RATE",     "STR_X_POSITION", "STR_Y_POSITION",
                                        "STR_Z_POSITION",    "STR_B_POSITION", "STR_C_POSITION",
                                        "STR_ESTIMATED_TIME"};
constexpr const char* kFormats[7] = {"Feed: %d%%",
                                     "X=%0.2f mm",
                                     "Y=%0.2f mm",
                                     "Z=%0.2f mm",
                                     "B=%0.2f\u00BA",
                                     "C=%0.2f\u00BA",
                                     "Estimated Time: < %0.0f min."};

// A translated format with its one number put in; the text is never used as a format itself.
QString WithNumber(const QString& format, const char* specifier, const QString& number) {
    QString text = format;
    text.replace(QString::fromLatin1(specifier), number);
    text.replace("%%", "%");
    return text;
}

constexpr int kPitch = 35;
// How often an error of the cycle is looked at again until the cycle goes on or has ended.
constexpr int kRefusalPollMs = 200;

}  // namespace

TCalibrationForm::TCalibrationForm(TScreenContext& context,
                                   std::unique_ptr<TCalibrationMachine> machine, QWidget* owner)
    : TBlankForm(owner, 10), mContext(context), mMachine(std::move(machine)) {
    SetSettings(mContext.settings);
    setWindowTitle("Calibration Screen");
    setObjectName("CalibrationForm");
    SetBorderIcons();
    // The bar's panels are 15 pixels high: its texts keep a font that fits them whatever size
    // the form's font takes.
    QFont barFont = GetStatusBar()->font();
    barFont.setPixelSize(12);
    GetStatusBar()->setFont(barFont);
    // Panel 1 the hint line, 2 to 6 the axes' positions.
    const int widths[9] = {60, 540, 70, 70, 70, 70, 70, 25, 25};
    const QList<QLabel*> panels =
        GetStatusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < 9 && i < panels.size(); ++i) {
        panels[i]->setFixedWidth(widths[i]);
    }
    CreateItems();
    ArrangeRows();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    UpdateStartAndEstimate();
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowPositions(); });
}

TCalibrationForm::~TCalibrationForm() {
    if (mAttachedToMachine && mMachine != nullptr) {
        mMachine->Subject()->DetachAndWait(this);
    }
    if (mCycle != nullptr) {
        mCycle->DetachAndWait(this);
        if (mCycle->IsRunning()) {
            mCycle->Stop();
        }
        mCycle->WaitForEnd();
        mCycle.reset();
    }
    CLanguage::DeleteItems(mItems);
}

template <typename T, typename... Args>
T* TCalibrationForm::Add(Args&&... args) {
    T* item = new T(std::forward<Args>(args)...);
    mItems.push_back(item);
    return item;
}

void TCalibrationForm::CreateItems() {
    Add<CFormItem>("FRM_CALIBRATION_SCREEN", this, QStringLiteral("Calibration Screen"));
    if (mContext.navigator != nullptr) {
        const auto column =
            mContext.navigator->BuildColumn(this, TScreenId::Calibration, QRect(8, 8, 75, 65), 76,
                                            [this] { return LeaveScreen(); });
        for (const auto& [entry, control] : column) {
            const QString caption = QString::fromStdString(entry->caption);
            if (auto* tab = qobject_cast<QTabBar*>(control)) {
                tab->installEventFilter(this);
                Add<CTabControlItem>(entry->key, tab, caption);
            } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                Add<CButtonItem>(entry->key, button, caption);
            }
        }
    }
    mFeedRateLabel = new QLabel(this);
    mFeedRateLabel->setObjectName("FeedRateLabel");
    mFeedRateLabel->setGeometry(8, 610, 75, 80);
    mFeedRateLabel->setWordWrap(true);
    mFeedRateLabel->setStyleSheet("color: red");

    CreateStepRows();
    CreateEditRows();

    for (int i = 0; i < 7; ++i) {
        mFormats[static_cast<size_t>(i)] =
            Add<CStringItem>(kFormatKeys[i], QString::fromUtf8(kFormats[i]));
    }
    mProbeTimeout = Add<CMsgBox>("MSG_CHECK_PROBE_TIMEOUT");
    mProbeTimeout->SetTexts("Check Probe Timeout",
                            "Calibration has been completed on the new probe.\nPlease use the "
                            "Diagnostics Screen to check probe timeout.");
    auto* verifyTools = Add<CMsgBox>("MSG_VERIFY_TOOL_CONFIG");
    verifyTools->SetTexts("Verify Tool Configuration",
                          "No cutter tool is currently installed.\nA cutter must be installed to "
                          "continue.\n\nPlease verify tool configuration.");
}

void TCalibrationForm::CreateStepRows() {
    mStepsGroup = new QGroupBox(this);
    mStepsGroup->setObjectName("CalibrationStepsToRunGroupBox");
    mStepsGroup->setGeometry(98, 8, 320, 709);
    mStepsGroup->setTitle("Calibration Steps To Run");
    Add<CGroupBoxItem>("GBX_CALIBRATION_STEPS_TO_RUN", mStepsGroup,
                       QStringLiteral("Calibration Steps To Run"));
    auto section = [this](const char* name, const char* key, const char* text, int top) {
        auto* label = new QLabel(mStepsGroup);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(16, top, 290, 25);
        label->setText(QString::fromLatin1(text));
        Add<CLabelItem>(key, label, QString::fromLatin1(text));
        return label;
    };
    auto prompts = [this](int32_t wizard) {
        for (const TPrompt& prompt : kPrompts) {
            if (prompt.wizard == wizard) {
                auto* box = Add<CMsgBox>(prompt.key);
                box->SetTexts(QString::fromUtf8(prompt.title), QString::fromUtf8(prompt.text));
                mPrompts[{prompt.wizard, prompt.step}] = box;
            }
        }
    };
    auto row = [this, &prompts](int index) {
        const TStepRow& step = kSteps[index];
        const std::string name = step.name;
        auto* label = new QLabel(mStepsGroup);
        label->setObjectName(QString::fromStdString("Lbl" + name));
        label->setGeometry(40, step.top, 240, 25);
        label->setText(QString::fromUtf8(step.caption));
        Add<CLabelItem>("LBL_" + name, label, QString::fromUtf8(step.caption));
        auto* hint = Add<CHintLine>("HNT_" + name, GetStatusBar());
        hint->SetText(QString::fromUtf8(step.hint));
        auto* help = Add<CHelpBox>("HLP_" + name);
        help->SetTexts(QString::fromUtf8(step.helpTitle), QString::fromUtf8(step.help));
        auto* box = new QCheckBox(mStepsGroup);
        box->setObjectName(QString::fromStdString("Chk" + name));
        box->setGeometry(288, step.top + 4, 17, 17);
        box->setFocusPolicy(Qt::NoFocus);
        box->installEventFilter(this);
        mStepItems[static_cast<size_t>(index)] = Add<CCheckEditItem>(
            "CHK_" + name, box, &mFlags[static_cast<size_t>(FlagOf(index))], hint, help,
            [this](QWidget*, uint16_t code) { OnStepChanged(code); });
        mStepLabels[static_cast<size_t>(index)] = label;
        mStepBoxes[static_cast<size_t>(index)] = box;
        prompts(step.wizard);
    };

    section("BasicCalibrationLabel", "LBL_BASIC_CALIBRATION", "Basic Calibration:", 25);
    for (int index : {kSpindleToChuck, kProbeToChuck, kProbeToCalibrationPad, kToolStorage,
                      kToolSensor, kBAxisAndRunout}) {
        row(index);
    }
    mDiskLabel = section("CalibrationWithDiskLabel", "LBL_CALIBRATION_WITH_DISK",
                         "Calibration with Disk:", 275);
    prompts(2);
    row(kProbeRange);
    row(kBAxis);
    prompts(15);
    row(kCAxis);
    row(kProbeXY);
    QLabel* edging = section("CalibrationWithEdgingCycleLabel", "LBL_CALIBRATION_WITH_EDGING_CYCLE",
                             "Calibration with Edging Cycle:", 455);
    for (int index : {kSpindleZ, kToolLengths, kSpindleToChuckXY, kBAxisRadius}) {
        row(index);
    }
    auto* bAxisTool = Add<CMsgBox>("MSG_B_AXIS_TOOL_CALIBRATION");
    bAxisTool->SetTexts("Tool Size Calibration",
                        "This tool must be calibrated before the BAxis Calibration can be "
                        "performed.\nClick OK to calibrate this tool.");
    auto* bAxis = Add<CMsgBox>("MSG_B_AXIS_CALIBRATION");
    bAxis->SetTexts("B Axis Calibration",
                    "Tool size calibration has been completed. Now the B Axis calibration can be "
                    "performed.\nClick OK to begin the B Axis calibration.");

    mStartButton = new QPushButton(mStepsGroup);
    mStartButton->setObjectName("StartButton");
    mStartButton->setGeometry(230, 629, 75, 65);
    mStartButton->setText("Start");
    mStartButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(mStartButton, &QPushButton::clicked, this, [this] { StartCalibration(); });
    Add<CButtonItem>("BTN_START", mStartButton);
    mEstimatedTime = new QLabel(mStepsGroup);
    mEstimatedTime->setObjectName("EstimatedTimeLabel");
    mEstimatedTime->setGeometry(16, 667, 210, 25);
    mEstimatedTime->hide();

    for (int index : {kCAxis, kProbeXY, kSpindleZ, kToolLengths, kSpindleToChuckXY, kBAxisRadius}) {
        mMovedUp.push_back(mStepLabels[static_cast<size_t>(index)]);
        mMovedUp.push_back(mStepBoxes[static_cast<size_t>(index)]);
    }
    mMovedUp.push_back(edging);
    mMovedUp.push_back(mStartButton);
    mMovedUp.push_back(mEstimatedTime);
}

void TCalibrationForm::CreateEditRows() {
    struct TGroup {
        const char* name;
        const char* key;
        const char* title;
        int top;
        int height;
    };
    const TGroup groups[3] = {{"OriginsGroupBox", "GBX_ORIGINS", "Origins", 8, 129},
                              {"ProbeGroupBox", "GBX_PROBE", "Probe", 143, 129},
                              {"ToolStoreGroupBox", "GBX_TOOL_STORE", "Tool Store", 278, 129}};
    NCoordinateSystem* coordinates = mMachine != nullptr && mContext.machine != nullptr
                                         ? mContext.machine->GetCoordinateSystem()
                                         : nullptr;
    int valueIndex = 0;
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QString::fromLatin1(groups[g].name));
        box->setGeometry(424, groups[g].top, 468, groups[g].height);
        box->setTitle(QString::fromLatin1(groups[g].title));
        Add<CGroupBoxItem>(groups[g].key, box, QString::fromLatin1(groups[g].title));
        int slot = 0;
        for (const TEditRow& row : kEdits) {
            if (row.group != g) {
                continue;
            }
            const std::string name = row.name;
            // Three columns of two rows.
            const int left = 10 + (slot / 2) * 150;
            const int top = 30 + (slot % 2) * 45;
            ++slot;
            auto* label = new QLabel(box);
            label->setObjectName(QString::fromStdString("Lbl" + name));
            label->setGeometry(left, top, 68, 27);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setText(QString::fromLatin1(row.caption));
            Add<CLabelItem>("LBL_" + name, label, QString::fromLatin1(row.caption));
            auto* hint = Add<CHintLine>("HNT_" + name, GetStatusBar());
            hint->SetText(QString::fromUtf8(row.hint));
            auto* help = Add<CHelpBox>("HLP_" + name);
            help->SetTexts(QString::fromUtf8(row.helpTitle), QString::fromUtf8(row.help));
            if (row.parameter == nullptr) {
                auto* edit = new QLineEdit(box);
                edit->setObjectName(QString::fromStdString("Edt" + name));
                edit->setGeometry(left + 70, top, 77, 27);
                edit->setFocusPolicy(Qt::NoFocus);
                edit->installEventFilter(this);
                mEditItems.push_back(Add<CFloatEditItem>(
                    "EDT_" + name, edit, &mContext.settings->VelScan, 1.0f, 10.0f, 3, hint, help));
                continue;
            }
            const int value = valueIndex++;
            NDoubleParam* parameter =
                coordinates != nullptr ? coordinates->GetOffset(row.parameter) : nullptr;
            if (parameter == nullptr) {
                // Without the machine the edit is not made; its texts are.
                continue;
            }
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QString::fromStdString("Edt" + name));
            edit->setGeometry(left + 70, top, 77, 27);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->installEventFilter(this);
            auto* item = Add<CFloatEditItem>(
                "EDT_" + name, edit, &mValues[static_cast<size_t>(value)],
                static_cast<float>(parameter->GetMin()), static_cast<float>(parameter->GetMax()), 3,
                hint, help, [this](QWidget*, uint16_t code) {
                    if (code != 0) {
                        StoreValues();
                    }
                });
            if (std::string(row.parameter) == "chuckBoffset") {
                item->SetDisplayFlags(true, true);
            }
            mEditItems.push_back(item);
        }
    }

    auto* functions = new QGroupBox(this);
    functions->setObjectName("AdditionalFunctionsGroupBox");
    functions->setGeometry(424, 413, 468, 100);
    functions->setTitle("Additional Functions");
    mInstallNewProbeButton = new QPushButton(functions);
    mInstallNewProbeButton->setObjectName("InstallNewProbeButton");
    mInstallNewProbeButton->setGeometry(10, 27, 110, 65);
    mInstallNewProbeButton->setText("Install New\nProbe");
    mInstallNewProbeButton->setFocusPolicy(Qt::NoFocus);
    Add<CButtonItem>("BTN_INSTALL_NEW_PROBE", mInstallNewProbeButton,
                     QStringLiteral("Install New Probe"));
    QObject::connect(mInstallNewProbeButton, &QPushButton::clicked, this,
                     [this] { InstallNewProbe(); });
}

void TCalibrationForm::ArrangeRows() {
    // B Axis and B Axis and Runout are alternatives: the flat disk's row shows where the machine
    // allows it, and where there is no machine.
    const bool flatDisk = mMachine == nullptr || mMachine->IsFlatDiskCalibrationAllowed();
    const TStep hidden = flatDisk ? kBAxis : kBAxisAndRunout;
    mStepLabels[hidden]->hide();
    mStepBoxes[hidden]->hide();
    std::vector<QWidget*> moved = mMovedUp;
    if (!flatDisk) {
        moved.push_back(mDiskLabel);
        for (TStep step : {kProbeRange, kBAxis}) {
            moved.push_back(mStepLabels[step]);
            moved.push_back(mStepBoxes[step]);
        }
    }
    for (QWidget* widget : moved) {
        widget->move(widget->x(), widget->y() - kPitch);
    }
    mStepsGroup->resize(mStepsGroup->width(), mStepsGroup->height() - kPitch);
}

bool TCalibrationForm::StepShown(TStep step) const {
    const bool flatDisk = mMachine == nullptr || mMachine->IsFlatDiskCalibrationAllowed();
    if (step == kBAxis) {
        return !flatDisk;
    }
    if (step == kBAxisAndRunout) {
        return flatDisk;
    }
    return true;
}

std::vector<int32_t> TCalibrationForm::SelectedKinds() const {
    std::vector<std::pair<int, int32_t>> ordered;
    for (int step = 0; step < kStepCount; ++step) {
        const auto* box = static_cast<QCheckBox*>(mStepBoxes[static_cast<size_t>(step)]);
        if (kSteps[step].kind != 0 && StepShown(static_cast<TStep>(step)) && box->isChecked()) {
            ordered.emplace_back(kSteps[step].order, kSteps[step].kind);
        }
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<int32_t> kinds;
    for (const auto& [order, kind] : ordered) {
        kinds.push_back(kind);
    }
    return kinds;
}

int TCalibrationForm::EstimatedMinutes(int32_t seconds) {
    return seconds > 0 ? static_cast<int>(std::ceil(seconds / 60.0)) : 0;
}

void TCalibrationForm::OnStepChanged(uint16_t code) {
    if (code != 0) {
        RebuildCycle();
    }
    UpdateStartAndEstimate();
}

void TCalibrationForm::RebuildCycle() {
    if (mRunning) {
        return;
    }
    if (mCycle != nullptr) {
        mCycle->DetachAndWait(this);
        mCycle->WaitForEnd();
        mCycle.reset();
    }
    if (mMachine == nullptr) {
        return;
    }
    mCycle = mMachine->MakeCycle(SelectedKinds());
    if (mCycle != nullptr) {
        mCycle->Attach(this);
    }
}

void TCalibrationForm::UpdateStartAndEstimate() {
    bool any = false;
    for (QWidget* box : mStepBoxes) {
        any = any || static_cast<QCheckBox*>(box)->isChecked();
    }
    mStartButton->setEnabled(any);
    const int minutes = mCycle != nullptr && any ? EstimatedMinutes(mCycle->GetDuration()) : 0;
    if (minutes > 0) {
        mEstimatedTime->setText(
            WithNumber(mFormats[6]->GetText(), "%0.0f", QString::number(minutes)));
        mEstimatedTime->show();
    } else {
        mEstimatedTime->hide();
    }
}

void TCalibrationForm::EnableStepBoxes(bool enabled) {
    for (CCheckEditItem* item : mStepItems) {
        item->SetEnabled(enabled);
    }
}

void TCalibrationForm::ClearStepFlags() {
    mFlags.fill(0);
}

void TCalibrationForm::LoadValues() {
    NCoordinateSystem* coordinates = mMachine != nullptr && mContext.machine != nullptr
                                         ? mContext.machine->GetCoordinateSystem()
                                         : nullptr;
    if (coordinates == nullptr) {
        return;
    }
    size_t value = 0;
    for (const TEditRow& row : kEdits) {
        if (row.parameter == nullptr) {
            continue;
        }
        if (NDoubleParam* parameter = coordinates->GetOffset(row.parameter)) {
            mValues[value] = static_cast<float>(parameter->IsValid() ? parameter->GetValue()
                                                                     : parameter->GetMin());
        }
        ++value;
    }
}

void TCalibrationForm::StoreValues() {
    NCoordinateSystem* coordinates = mMachine != nullptr && mContext.machine != nullptr
                                         ? mContext.machine->GetCoordinateSystem()
                                         : nullptr;
    if (coordinates == nullptr) {
        return;
    }
    size_t value = 0;
    for (const TEditRow& row : kEdits) {
        if (row.parameter == nullptr) {
            continue;
        }
        NDoubleParam* parameter = coordinates->GetOffset(row.parameter);
        const double entered = mValues[value++];
        if (parameter != nullptr && std::fabs(parameter->GetValue() - entered) > 1e-6) {
            parameter->SetValue(entered);
        }
    }
    if (!NSetupSystem::Instance().SaveFiles(true)) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 1, "The origins were not saved");
    }
}

bool TCalibrationForm::CheckTools() {
    NListOfTools* tools = mContext.machine != nullptr && mContext.machine->GetToolStore() != nullptr
                              ? mContext.machine->GetToolStore()->GetTools()
                              : nullptr;
    const auto ticked = [this](TStep step) {
        return static_cast<QCheckBox*>(mStepBoxes[step])->isChecked();
    };
    if (ticked(kSpindleZ)) {
        NTool* mill = nullptr;
        try {
            mill = tools != nullptr ? tools->GetInstalledMill() : nullptr;
        } catch (const NException&) {
            mill = nullptr;
        }
        if (mill == nullptr) {
            ReportError(kNoMill, NMessageBox::kOk);
            return false;
        }
    }
    if (ticked(kSpindleToChuckXY)) {
        NTool* drill = tools != nullptr ? tools->GetTool(4) : nullptr;
        if (drill == nullptr || drill->GetPosition() < 1) {
            ReportError(kNoDrill, NMessageBox::kOk);
            return false;
        }
    }
    return true;
}

bool TCalibrationForm::MachineReady() {
    if (mMachine->IsOffline() || mContext.machine == nullptr) {
        return true;
    }
    if (mContext.machine->IsReadyToStartACycle(false, false)) {
        return true;
    }
    try {
        if (mContext.machine->IsReadyToStartACycle(true, false)) {
            return true;
        }
    } catch (const NException& reason) {
        if (NProgramErrors::Report(reason.GetNumber(), NMessageBox::kOkCancel, kErrorSource,
                                   __LINE__) == NMessageBox::kAnswerCancel) {
            return false;
        }
    }
    // The machine starts on its thread; its READY closes the busy box and the start goes on.
    mStartWhenReady = true;
    mMachine->RequestStart();
    ShowBusy();
    return false;
}

void TCalibrationForm::StartCalibration() {
    if (mRunning || mMachine == nullptr) {
        return;
    }
    CLanguage::StoreItems(mItems);
    RebuildCycle();
    UpdateStartAndEstimate();
    if (mCycle == nullptr || !CheckTools() || !MachineReady()) {
        return;
    }
    mLastWizardId = 0;
    EnableStepBoxes(false);
    mRunning = true;
    NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "Calibration cycle started");
    mCycle->Start();
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
    ShowBusy();
}

void TCalibrationForm::InstallNewProbe() {
    if (mRunning || mMachine == nullptr || mInstallWhenReady) {
        return;
    }
    mMachine->ResetProbeSettings();
    if (mMachine->IsOffline()) {
        StartProbeCalibrations();
        return;
    }
    // The machine's READY closes the busy box and the calibrations follow.
    mInstallWhenReady = true;
    mMachine->RequestStart();
    ShowBusy();
}

void TCalibrationForm::StartProbeCalibrations() {
    ClearStepFlags();
    CLanguage::LoadItems(mItems);
    for (TStep step :
         {kProbeToChuck, kProbeToCalibrationPad, kProbeRange, kProbeXY, kSpindleZ, kBAxisRadius}) {
        mStepItems[step]->SetChecked(1);
    }
    RebuildCycle();
    mInstallNewProbe = true;
    StartCalibration();
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

void TCalibrationForm::ShowBusy() {
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
        QObject::connect(mBusyBox, &QDialog::finished, this, [this](int result) {
            if (result == TBusyBoxScreen::kAbort && mRunning && mCycle != nullptr) {
                mCycle->Stop();
            }
        });
    }
    mBusyBox->HideAbort();
    mBusyBox->open();
}

void TCalibrationForm::CloseBusy() {
    if (mBusyBox != nullptr && mBusyBox->isVisible()) {
        mBusyBox->done(0);
    }
}

void TCalibrationForm::Update(NObservable* source, NHint hint) {
    // The notifying thread touches no control and no member the GUI thread changes: it takes
    // what it read of its own subject to the GUI thread.
    const bool fromMachine = mMachine != nullptr && source == mMachine->Subject();
    if (auto* cycle = fromMachine ? nullptr : dynamic_cast<NCalibrationCycle*>(source)) {
        TSnapshot snapshot;
        snapshot.wizardId = cycle->GetCurrentWizardId();
        snapshot.step = cycle->GetCurrentWizardStep();
        snapshot.waiting = cycle->IsWaitingForOperator();
        snapshot.hint = hint;
        QMetaObject::invokeMethod(
            this,
            [this, cycle, snapshot] {
                if (cycle == mCycle.get()) {
                    CycleNotified(snapshot);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    if (fromMachine && hint == NPart::PART_READY) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isVisible() || mRunning) {
                    return;
                }
                CloseBusy();
                if (mInstallWhenReady) {
                    mInstallWhenReady = false;
                    StartProbeCalibrations();
                    return;
                }
                if (mStartWhenReady) {
                    mStartWhenReady = false;
                    StartCalibration();
                }
            },
            Qt::QueuedConnection);
    }
}

void TCalibrationForm::CycleNotified(const TSnapshot& snapshot) {
    if (!mRunning || mCycle == nullptr) {
        return;
    }
    if (snapshot.wizardId != mLastWizardId) {
        for (int step = 0; step < kStepCount; ++step) {
            if (mLastWizardId != 0 && kSteps[step].wizard == mLastWizardId) {
                static_cast<QCheckBox*>(mStepBoxes[static_cast<size_t>(step)])->setChecked(false);
            }
        }
        mLastWizardId = snapshot.wizardId;
    }
    if (snapshot.hint == NCycle::kFinished) {
        RunEnded();
        return;
    }
    if (snapshot.hint == NCycle::kErrorHint) {
        CheckRefusedEnd();
        return;
    }
    if (snapshot.hint == 0 && snapshot.waiting) {
        AnswerWaitingStep(snapshot.wizardId, snapshot.step);
    }
}

void TCalibrationForm::CheckRefusedEnd() {
    if (!mRunning || mCycle == nullptr || mCycle->GetState() < NCycle::kUnrecoverableError) {
        // Gone on towards its end, which it notifies.
        return;
    }
    if (!mCycle->IsRunning()) {
        // Refused at its start: the cycle ends without its end's notification.
        RunEnded();
        return;
    }
    QTimer::singleShot(kRefusalPollMs, this, [this] { CheckRefusedEnd(); });
}

void TCalibrationForm::AnswerWaitingStep(int32_t wizardId, int32_t step) {
    const std::pair<int32_t, int32_t> key{wizardId, step};
    auto prompt = mPrompts.find(key);
    if (prompt != mPrompts.end()) {
        if (key == kPatternStep) {
            mContext.settings->BevelAdj = 0.0f;
        }
        if (prompt->second->Show(NMessageBox::kOkCancel) == NMessageBox::kAnswerCancel) {
            // A stop lets the waiting wizard go by itself.
            mCycle->Stop();
            return;
        }
        mCycle->Continue();
        return;
    }
    if (key == kMeasurementStep) {
        auto* wizard = dynamic_cast<NSpindleRefToChuckCalibration*>(mCycle->GetCurrentWizard());
        if (wizard == nullptr) {
            mCycle->Stop();
            return;
        }
        TSpindleRefToChuckForm dialog(&wizard->mXMeasurement, &wizard->mYMeasurement,
                                      mContext.Language(), this);
        if (dialog.exec() != QDialog::Accepted) {
            // Esc stops the cycle as Cancel in a prompt does.
            mCycle->Stop();
            return;
        }
        HandMeasurements(dialog, wizard->mXMeasurement, wizard->mYMeasurement);
        mCycle->Continue();
        return;
    }
    bool answered = false;
    for (const auto& safety : kSafetyButtonSteps) {
        if (key == safety) {
            ReportError(kReleaseSafetyButton, NMessageBox::kOk);
            answered = true;
            break;
        }
    }
    if (!answered) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 2,
                    "Wizard %d waits at step %d with no answer of the screen: it goes on", wizardId,
                    step);
    }
    mCycle->Continue();
}

void TCalibrationForm::RunEnded() {
    mRunning = false;
    CloseBusy();
    const bool failed = mCycle->IsStopping() || mCycle->IsInError();
    if (failed) {
        // The flags stay: the reload below ticks again what was ticked for the run.
        EnableStepBoxes(true);
    } else {
        if (mFlags[kBAxisRadius] != 0) {
            NLog::Write(CalibrationLog(), NLogCategory::Ui, 2,
                        "The B axis radius calibration is not offered yet");
        }
        ClearStepFlags();
        // The cycle goes once its thread has ended.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (mRunning || mCycle == nullptr) {
                    return;
                }
                mCycle->DetachAndWait(this);
                mCycle->WaitForEnd();
                mCycle.reset();
                EnableStepBoxes(true);
                UpdateStartAndEstimate();
            },
            Qt::QueuedConnection);
    }
    LoadValues();
    CLanguage::LoadItems(mItems);
    UpdateStartAndEstimate();
    if (mInstallNewProbe && mCycle->GetCycleErrorCode() != 0) {
        ReportError(kInstallProbeFailed, NMessageBox::kOk);
        mInstallNewProbe = false;
    } else if (mInstallNewProbe && !failed) {
        // The B axis radius calibration that would follow is not offered yet: the probe's
        // calibrations are done.
        mProbeTimeout->Show(NMessageBox::kOk);
        mInstallNewProbe = false;
    }
    NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "EVENT = Calibration cycle complete");
}

void TCalibrationForm::ReportError(int32_t code, uint32_t buttons) {
    NProgramErrors::Report(code, buttons, kErrorSource, __LINE__);
}

bool TCalibrationForm::LeaveScreen() {
    if (mShowing || mRunning) {
        return false;
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    CLanguage::StoreItems(mItems);
    mContext.settings->ApplyToolPositions();
    StoreValues();
    ClearStepFlags();
    if (mCycle != nullptr) {
        mCycle->DetachAndWait(this);
        mCycle->WaitForEnd();
        mCycle.reset();
    }
    if (!mContext.settings->Save()) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    mContext.settings->FilePath().c_str());
    }
    return true;
}

CTextItem* TCalibrationForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

QWidget* TCalibrationForm::GetStepBox(TStep step) const {
    return mStepBoxes[static_cast<size_t>(step)];
}

QLabel* TCalibrationForm::GetStepLabel(TStep step) const {
    return mStepLabels[static_cast<size_t>(step)];
}

void TCalibrationForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

void TCalibrationForm::showEvent(QShowEvent* event) {
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    CLanguage::SetFormFontSize(this, 12);
    LoadValues();
    CLanguage::LoadItems(mItems);
    UpdateStartAndEstimate();
    // The machine's READY closes the busy box of a machine start.
    if (!mAttachedToMachine && mMachine != nullptr) {
        mMachine->Subject()->Attach(this);
        mAttachedToMachine = true;
    }
    mShowing = false;
}

void TCalibrationForm::Activate() {
    CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentItemIndex);
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

void TCalibrationForm::paintEvent(QPaintEvent* event) {
    TBlankForm::paintEvent(event);
    if (!mPaintPosted) {
        mPaintPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { AfterPaint(); }, Qt::QueuedConnection);
    }
}

void TCalibrationForm::AfterPaint() {
    mPaintPosted = false;
    if (mCurrentItem != nullptr) {
        mCurrentItem->Highlight();
    }
}

bool TCalibrationForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        const bool handled = TBlankForm::event(event);
        Activate();
        return handled;
    }
    return TBlankForm::event(event);
}

bool TCalibrationForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The touch is eaten: the form keeps the keyboard focus where it was. The screen's own
        // tab does nothing.
        if (widget != nullptr && qobject_cast<QTabBar*>(widget) == nullptr && widget->isEnabled()) {
            if (mCurrentItem == nullptr) {
                // The first touch finds no item being edited: the touched one becomes it.
                CLanguage::SelectItemOfControl(widget, mItems, mCurrentItemIndex, mCurrentItem);
                if (mCurrentItem != nullptr) {
                    mCurrentItem->BeginEdit();
                }
            }
            CLanguage::FindItemOfControl(widget, mItems, mCurrentItemIndex, mCurrentItem);
        }
        return true;
    }
    return TBlankForm::eventFilter(watched, event);
}

void TCalibrationForm::HandleKey(uint16_t code) {
    CLanguage::DispatchKey(code, mItems, mCurrentItemIndex, mCurrentItem);
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

void TCalibrationForm::ShowPositions() {
    const bool link = mMachine != nullptr && !mMachine->IsOffline() && mContext.machine != nullptr;
    const char axes[5] = {'X', 'Y', 'Z', 'B', 'C'};
    for (int i = 0; i < 5; ++i) {
        QString text;
        if (link) {
            if (NAxis* axis = mContext.machine->GetAxis(axes[i])) {
                text = WithNumber(mFormats[static_cast<size_t>(i + 1)]->GetText(), "%0.2f",
                                  QString::number(axis->GetPosition(), 'f', 2));
            }
        }
        GetStatusBar()->SetPanelText(i + 2, text);
    }
    const int32_t rate = GetFeedRatePercent();
    mFeedRateLabel->setText(
        rate < 100 ? WithNumber(mFormats[0]->GetText(), "%d", QString::number(rate)) : QString());
}

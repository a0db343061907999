/*
 * Builds the calibration form and keeps three things in step: what its controls show, the offsets
 * of the machine's coordinate system, and the cycle prepared for the next run. The constructor
 * puts texts and controls into one list, mItems, which then serves translation, loading, storing,
 * key handling and deletion. On show, offsets go into mValues and from there to the edits; a
 * changed edit and LeaveScreen take them back through StoreValues. A changed tick replaces mCycle
 * with one built from the ticked boxes, and its duration gives the estimate. A cycle is taken down
 * in a fixed order: monitor released, observer detached, thread waited for, object destroyed.
 */
#include "UI/Calibration/CalibrationScreen.h"

#include "UI/Calibration/CalibrationRows.h"
#include "UI/Calibration/SpindleRefToChuckForm.h"
#include "UI/Screens/MonitorEvent.h"

#include <QCheckBox>
#include <QCloseEvent>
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
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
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

using namespace calibration_rows;

// The order of the body matters: CreateItems makes the controls and texts, ArrangeRows moves them,
// and UpdateStartAndEstimate reads the step boxes, the start button and mFormats, so it can run
// only after both.
TCalibrationForm::TCalibrationForm(TScreenContext& context,
                                   std::unique_ptr<TCalibrationMachine> machine, QWidget* owner)
    : TBlankForm(owner, 10, context.accessLock), mContext(context), mMachine(std::move(machine)) {
    SetSettings(mContext.settings);
    setWindowTitle("Calibration Screen");
    setObjectName("CalibrationForm");
    SetBorderIcons();
    // Panel 1 the hint line, 2 to 6 the axes' positions, each wide enough for a sign and three
    // digits before the point.
    const int widths[9] = {60, 456, 96, 96, 96, 70, 76, 25, 25};
    // FindDirectChildrenOnly keeps labels nested deeper in the bar out of the list, so that an
    // index here is a panel's place in the widths table.
    const QList<QLabel*> panels =
        GetStatusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // The positions' panels no wider than their widest reading needs in the bar's font; the bar
    // is narrower than the widths together with their spacing, so the hint line takes what the
    // others leave and lies under none of them.
    const char* widest[9] = {nullptr,           nullptr,        "X=-888.88 mm",
                             "Y=-888.88 mm",    "Z=-888.88 mm", "B=-888.88\u00BA",
                             "C=-888.88\u00BA", nullptr,        nullptr};
    // The second condition guards a bar with fewer than nine panels. A panel with a widest reading
    // gets the smaller of its table width and the measured text plus frame and 4 pixels: a reading
    // measured at 80 with a frame of 1 gives 86 instead of 96.
    for (int i = 0; i < 9 && i < panels.size(); ++i) {
        int width = widths[i];
        if (widest[i] != nullptr) {
            const QLabel* panel = panels[i];
            width = std::min(width,
                             panel->fontMetrics().horizontalAdvance(QString::fromUtf8(widest[i])) +
                                 2 * panel->frameWidth() + 4);
        }
        panels[i]->setFixedWidth(width);
    }
    GetStatusBar()->FitPanelToRest(TStatusBar::kHintPanel);
    CreateItems();
    ArrangeRows();
    // The section is set once the list is complete; an item added after this loop would be left
    // without it.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    UpdateStartAndEstimate();
    // The form is the connection's context object, so Qt drops the connection when the form is
    // destroyed and the timer cannot call into a dead screen.
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowPositions(); });
}

// Both subjects are detached before members go, because they notify from other threads and hold a
// pointer to this form. The items are deleted last, when no notification can reach code that uses
// them.
TCalibrationForm::~TCalibrationForm() {
    if (mAttachedToMachine && mMachine != nullptr) {
        mMachine->Subject()->DetachAndWait(this);
    }
    if (mCycle != nullptr) {
        ReleaseMonitor();
        mCycle->DetachAndWait(this);
        // A cycle still under way is told to stop first; without that, WaitForEnd would sit here
        // until the whole calibration had run its course.
        if (mCycle->IsRunning()) {
            mCycle->Stop();
        }
        mCycle->WaitForEnd();
        mCycle.reset();
    }
    CLanguage::DeleteItems(mItems);
}

// Creates an item and appends it to mItems, the list the destructor passes to
// CLanguage::DeleteItems. The returned pointer is for use only: a caller must not delete it.
template <typename T, typename... Args>
T* TCalibrationForm::Add(Args&&... args) {
    T* item = new T(std::forward<Args>(args)...);
    mItems.push_back(item);
    return item;
}

void TCalibrationForm::CreateItems() {
    Add<CFormItem>("FRM_CALIBRATION_SCREEN", this, QStringLiteral("Calibration Screen"));
    if (mContext.navigator != nullptr) {
        // 85 wide, so "Material" fits in the form's 12-point font, clear of the steps group.
        const auto column = mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Calibration, QRect(8, 8, 85, 65), 76, [this] { return LeaveScreen(); },
            mItems);
        // The column's tab bars get the form's event filter, which swallows presses on a tab, so
        // touching the screen's own tab changes nothing.
        for (const auto& [entry, control] : column) {
            if (auto* tab = qobject_cast<QTabBar*>(control)) {
                tab->installEventFilter(this);
            }
        }
    }
    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 610, 75, 80), true, 27, true);

    CreateStepRows();
    CreateEditRows();

    // The index has a fixed meaning elsewhere: 0 is the feed rate, 1 to 5 are the axes X, Y, Z, B
    // and C in ShowPositions, and 6 is the time estimate. kFormatKeys and kFormats must keep that
    // order.
    for (int i = 0; i < 7; ++i) {
        mFormats[static_cast<size_t>(i)] =
            Add<CStringItem>(kFormatKeys[i], QString::fromUtf8(kFormats[i]));
    }
    mProbeTimeout = Add<CMsgBox>("MSG_CHECK_PROBE_TIMEOUT");
    mProbeTimeout->SetTexts("Check Probe Timeout",
                            "Calibration has been completed on the new probe.\nPlease use the "
                            "Diagnostics Screen to check probe timeout.");
    mVerifyTools = Add<CMsgBox>("MSG_VERIFY_TOOL_CONFIG");
    mVerifyTools->SetTexts("Verify Tool Configuration",
                           "No cutter tool is currently installed.\nA cutter must be installed to "
                           "continue.\n\nPlease verify tool configuration.");
}

// Lays out the rows at their full pitch, with both B axis alternatives present. ArrangeRows later
// hides one of them and closes the gap, using the mMovedUp list filled at the end of this method.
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
    // Makes the message boxes of one wizard and files them under wizard and step.
    // AnswerWaitingStep looks up that pair when the cycle waits, so a prompt that is not filed
    // here is never shown for its step.
    auto prompts = [this](int32_t wizard) {
        for (const TPrompt& prompt : kPrompts) {
            if (prompt.wizard == wizard) {
                auto* box = Add<CMsgBox>(prompt.key);
                box->SetTexts(QString::fromUtf8(prompt.title), QString::fromUtf8(prompt.text));
                mPrompts[{prompt.wizard, prompt.step}] = box;
            }
        }
    };
    // One row is a caption, hint, help, check box and item, all named from the same step name. The
    // item, label and box are stored under the row's index, which is why the arrays can be read
    // with a TStep.
    auto row = [this, &prompts](int index) {
        const TStepRow& step = kSteps[index];
        const std::string name = step.name;
        auto* label = new QLabel(mStepsGroup);
        label->setObjectName(QString::fromStdString("Lbl" + name));
        label->setGeometry(40, step.top, 240, 25);
        NControls::SetCaption(label, QString::fromUtf8(step.caption));
        Add<CLabelItem>("LBL_" + name, label, QString::fromUtf8(step.caption));
        auto* hint = Add<CHintLine>("HNT_" + name, GetStatusBar());
        hint->SetText(QString::fromUtf8(step.hint));
        auto* help = Add<CHelpBox>("HLP_" + name);
        help->SetTexts(QString::fromUtf8(step.helpTitle), QString::fromUtf8(step.help));
        auto* box = new QCheckBox(mStepsGroup);
        box->setObjectName(QString::fromStdString("Chk" + name));
        box->setGeometry(288, step.top + 4, 17, 17);
        // The box takes no keyboard focus and its mouse presses go to the form's event filter, so
        // ticking runs through the item and its callback rather than through Qt's own click
        // handling.
        box->setFocusPolicy(Qt::NoFocus);
        box->installEventFilter(this);
        // The item is bound to the flag slot that FlagOf gives for the row. The callback hands the
        // key code to OnStepChanged, which rebuilds the cycle when the code is not zero.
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
    // The prompts of wizards 2 and 15 are asked for by number, in addition to those row() makes
    // for its own step's wizard.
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
    // This box and the next are kept in no member; they are reached through mItems, for instance
    // by FindItem with the key.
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
    // Hidden until UpdateStartAndEstimate has a time of at least one minute to show.
    mEstimatedTime->hide();

    // Collects what lies below both B axis alternatives and therefore moves up whichever one is
    // hidden. The disk label, Probe Range and B Axis are left out, since they move in one of the
    // two cases only.
    for (int index : {kCAxis, kProbeXY, kSpindleZ, kToolLengths, kSpindleToChuckXY, kBAxisRadius}) {
        mMovedUp.push_back(mStepLabels[static_cast<size_t>(index)]);
        mMovedUp.push_back(mStepBoxes[static_cast<size_t>(index)]);
    }
    mMovedUp.push_back(edging);
    mMovedUp.push_back(mStartButton);
    mMovedUp.push_back(mEstimatedTime);
}

// Builds three group boxes and fills them from kEdits. A row without a parameter name edits a
// field of the settings directly; a row with one edits an offset of the coordinate system through
// a copy in mValues.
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
    // Counts the offset rows group by group, while ForEachOffset counts them in table order. The
    // two numberings agree only as long as the offset rows of kEdits stand in page order, so a new
    // row belongs among those of its page.
    int valueIndex = 0;
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QString::fromLatin1(groups[g].name));
        box->setGeometry(424, groups[g].top, 468, groups[g].height);
        box->setTitle(QString::fromLatin1(groups[g].title));
        Add<CGroupBoxItem>(groups[g].key, box, QString::fromLatin1(groups[g].title));
        for (const NSettingRows::TSettingRow& row : kEdits) {
            if (row.place.page != g) {
                continue;
            }
            // Three columns of two rows.
            const int left = 10 + (row.place.slot / 2) * 150;
            // Slots run down a column first. Slot 3 gives column 1 and row 1, so left is 10 + 150
            // = 160 and top is 30 + 45 = 75.
            const int top = 30 + (row.place.slot % 2) * 45;
            auto* label = new QLabel(box);
            label->setObjectName(QString::fromLatin1(row.labelControl));
            label->setGeometry(left, top, 68, 27);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setText(QString::fromLatin1(row.label));
            Add<CLabelItem>(row.labelKey, label, QString::fromLatin1(row.label));
            auto* hint = Add<CHintLine>(row.hintKey, GetStatusBar());
            hint->SetText(QString::fromUtf8(row.hint));
            auto* help = Add<CHelpBox>(row.helpKey);
            help->SetTexts(QString::fromUtf8(row.helpTitle), QString::fromUtf8(row.help));
            if (row.parameter == nullptr) {
                auto* edit = new QLineEdit(box);
                edit->setObjectName(QString::fromLatin1(row.control));
                edit->setGeometry(left + 70, top, 77, 27);
                edit->setFocusPolicy(Qt::NoFocus);
                edit->installEventFilter(this);
                // The edit gets the address of the settings field that the row's member pointer
                // selects, so the settings object must live as long as the item.
                mEditItems.push_back(
                    Add<CFloatEditItem>(row.key, edit, &(mContext.settings->*row.number),
                                        static_cast<float>(row.minimum),
                                        static_cast<float>(row.maximum), row.decimals, hint, help));
                continue;
            }
            // The index is taken before the offset is looked up, so a row whose offset is missing
            // still uses up its number. ForEachOffset advances in the same way; moving this below
            // the null check would shift the later rows onto wrong values.
            const int value = valueIndex++;
            NDoubleParam* parameter =
                coordinates != nullptr ? coordinates->GetOffset(row.parameter) : nullptr;
            if (parameter == nullptr) {
                // Without the machine the edit is not made; its texts are.
                continue;
            }
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QString::fromLatin1(row.control));
            edit->setGeometry(left + 70, top, 77, 27);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->installEventFilter(this);
            // The item works through a pointer to a pointer. Both arrays are members of the form,
            // so the addresses stay good for as long as the form and its items exist.
            mValuePointers[static_cast<size_t>(value)] = &mValues[static_cast<size_t>(value)];
            auto* item = Add<CDoubleEditItem>(
                row.key, edit, &mValuePointers[static_cast<size_t>(value)], parameter->GetMin(),
                parameter->GetMax(), row.decimals, hint, help, [this](QWidget*, uint16_t code) {
                    // A nonzero code writes the changed offsets to the machine's parameters and
                    // saves them at once, without waiting for the screen to be left.
                    if (code != 0) {
                        StoreValues();
                    }
                });
            // The conversion to std::string compares the characters; comparing the two C strings
            // directly would compare addresses.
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
    // Its text on one line: a button does not wrap what the translation gives it.
    mInstallNewProbeButton->setGeometry(10, 27, 160, 65);
    mInstallNewProbeButton->setText("Install New Probe");
    mInstallNewProbeButton->setFocusPolicy(Qt::NoFocus);
    Add<CButtonItem>("BTN_INSTALL_NEW_PROBE", mInstallNewProbeButton,
                     QStringLiteral("Install New Probe"));
    QObject::connect(mInstallNewProbeButton, &QPushButton::clicked, this,
                     [this] { InstallNewProbe(); });
}

// Closes the gap left by the hidden alternative. The moves are relative to the present positions,
// so this may run only once for each form: a second call would shift everything by another pitch.
void TCalibrationForm::ArrangeRows() {
    // B Axis and B Axis and Runout are alternatives: the flat disk's row shows where the machine
    // allows it, and where there is no machine.
    const bool flatDisk = mMachine == nullptr || mMachine->IsFlatDiskCalibrationAllowed();
    const TStep hidden = flatDisk ? kBAxis : kBAxisAndRunout;
    mStepLabels[hidden]->hide();
    mStepBoxes[hidden]->hide();
    // Works on a copy, so the disk rows added below do not stay in mMovedUp.
    std::vector<QWidget*> moved = mMovedUp;
    // Without the flat disk the hidden row is in the basic section, above the disk section, so the
    // disk label and its first two rows have to move up as well. With the flat disk the gap lies
    // below Probe Range and they stay.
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

// Repeats the choice made by ArrangeRows, so that a tick on the hidden alternative does not reach
// the cycle.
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

// Gives the kinds of the ticked and shown steps in running order, which is not the order of the
// rows. It reads the check boxes and not mFlags, so it sees a tick before the items have been
// stored.
std::vector<int32_t> TCalibrationForm::SelectedKinds() const {
    std::vector<std::pair<int, int32_t>> ordered;
    for (int step = 0; step < kStepCount; ++step) {
        const auto* box = static_cast<QCheckBox*>(mStepBoxes[static_cast<size_t>(step)]);
        // Rows with kind 0 add nothing to the cycle, even when ticked.
        if (kSteps[step].kind != 0 && StepShown(static_cast<TStep>(step)) && box->isChecked()) {
            ordered.emplace_back(kSteps[step].order, kSteps[step].kind);
        }
    }
    // Pairs sort by order first and by kind on a tie: {2, 7} and {1, 9} give the kinds 9, 7.
    std::sort(ordered.begin(), ordered.end());
    std::vector<int32_t> kinds;
    for (const auto& [order, kind] : ordered) {
        kinds.push_back(kind);
    }
    return kinds;
}

// Rounds up to whole minutes: 60 seconds give 1, 61 give 2, and zero or less gives 0. Dividing by
// 60.0 matters, since an integer division would drop the remainder before ceil could see it.
int TCalibrationForm::EstimatedMinutes(int32_t seconds) {
    return seconds > 0 ? static_cast<int>(std::ceil(seconds / 60.0)) : 0;
}

// Code 0 means only a refresh of the button and the estimate; any other code replaces the cycle
// first, so that the estimate is read from the new one.
void TCalibrationForm::OnStepChanged(uint16_t code) {
    if (code != 0) {
        RebuildCycle();
    }
    UpdateStartAndEstimate();
}

// Does nothing during a run, because the cycle being replaced would be the one at work. Afterwards
// mCycle may be null, without a machine or when MakeCycle returns nothing, and callers have to
// check for it.
void TCalibrationForm::RebuildCycle() {
    if (mRunning) {
        return;
    }
    if (mCycle != nullptr) {
        // The monitor lets go first, as it was given a bare pointer to this cycle. Detaching then
        // ends the notifications to the form, and waiting for the thread makes it possible to
        // destroy the object.
        ReleaseMonitor();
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

// The button follows the ticks alone, while the estimate also needs a cycle. Called after
// RebuildCycle, it shows the new selection's time; called before, it would show the old one's.
void TCalibrationForm::UpdateStartAndEstimate() {
    bool any = false;
    for (QWidget* box : mStepBoxes) {
        any = any || static_cast<QCheckBox*>(box)->isChecked();
    }
    mStartButton->setEnabled(any);
    // A null cycle, no tick or a duration of zero all end in 0 minutes, and the label is then
    // hidden instead of showing a zero.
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

// Clears the flags but not the boxes on the screen; those follow at the next CLanguage::LoadItems,
// which showEvent and the run's own code call.
void TCalibrationForm::ClearStepFlags() {
    mFlags.fill(0);
}

// Visits each edit row that shows an offset of the coordinate system, with the offset (null when
// the system lacks it) and the row's value; false when there is no coordinate system.
bool TCalibrationForm::ForEachOffset(const std::function<void(NDoubleParam*, double&)>& visit) {
    NCoordinateSystem* coordinates = mMachine != nullptr && mContext.machine != nullptr
                                         ? mContext.machine->GetCoordinateSystem()
                                         : nullptr;
    if (coordinates == nullptr) {
        return false;
    }
    size_t value = 0;
    for (const NSettingRows::TSettingRow& row : kEdits) {
        if (row.parameter != nullptr) {
            // The index advances for an offset the system lacks too, which keeps the rows and
            // mValues aligned with CreateEditRows. Visitors therefore have to check the parameter
            // for null.
            visit(coordinates->GetOffset(row.parameter), mValues[value++]);
        }
    }
    return true;
}

// Fills mValues only; the edits show the result after CLanguage::LoadItems. An offset that is not
// valid starts at its minimum, and a missing one leaves its value as it was.
void TCalibrationForm::LoadValues() {
    ForEachOffset([](NDoubleParam* parameter, double& value) {
        if (parameter != nullptr) {
            value = parameter->IsValid() ? parameter->GetValue() : parameter->GetMin();
        }
    });
}

void TCalibrationForm::StoreValues() {
    const bool shown = ForEachOffset([](NDoubleParam* parameter, double& value) {
        // Writes only offsets whose value differs, so unchanged parameters are not set again. The
        // save below is asked for in either case.
        if (parameter != nullptr && parameter->GetValue() != value) {
            parameter->SetValue(value);
        }
    });
    if (!shown) {
        return;
    }
    if (!NSetupSystem::Instance().SaveFiles(true)) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 1, "The origins were not saved");
    }
}

// Stores everything and takes the cycle down before another screen appears or the form closes. A
// false answer keeps the operator here: it is given during a run and while showEvent is still at
// work.
bool TCalibrationForm::LeaveScreen() {
    if (mShowing || mRunning) {
        return false;
    }
    if (mCurrentItem != nullptr) {
        // The item being edited is validated before StoreItems, so that a half typed entry is
        // dealt with before the values are taken over.
        mCurrentItem->Validate();
    }
    // Comes before the two calls below, which work on the settings and mValues that the items are
    // bound to. The flags are cleared after it, so that storing the boxes does not set them again.
    CLanguage::StoreItems(mItems);
    mContext.settings->ApplyToolPositions();
    StoreValues();
    ClearStepFlags();
    if (mCycle != nullptr) {
        ReleaseMonitor();
        mCycle->DetachAndWait(this);
        mCycle->WaitForEnd();
        mCycle.reset();
    }
    // A failed save is logged and does not hold the operator on the screen.
    if (!mContext.settings->Save()) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    mContext.settings->FilePath().c_str());
    }
    return true;
}

// Returns the first item with the key, or null when there is none.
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

// Runs at each showing: texts are translated before the fonts are fitted, as the fit depends on
// the length of the text, and the offsets are read before the items load them into the edits.
void TCalibrationForm::showEvent(QShowEvent* event) {
    mShowing = true;
    // Lets the missing cutter warning appear again, once for each time the screen is shown.
    mToolsWarned = false;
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
    setWindowTitle(AppendTestBuildBanner(windowTitle()));
    CLanguage::SetFormFontSize(this, 12);
    FitNavigationCaptions(this);
    // An origin's label holds a short caption: a longer translation gets a smaller font.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->objectName().startsWith("Lbl")) {
            FitLabelFont(label, font());
        }
    }
    LoadValues();
    CLanguage::LoadItems(mItems);
    UpdateStartAndEstimate();
    // The machine's READY closes the busy box of a machine start.
    if (!mAttachedToMachine && mMachine != nullptr) {
        // Attached once and kept while the screen is hidden; the flag prevents a second attachment
        // at the next show and tells the destructor to detach.
        mMachine->Subject()->Attach(this);
        mAttachedToMachine = true;
    }
    // Only looks at the request. StartRequestedProbeCalibration takes it back when it runs,
    // queued, after this event is over and the form counts as visible.
    if (mProbeCalibrationRequested.load()) {
        QMetaObject::invokeMethod(
            this, [this] { StartRequestedProbeCalibration(); }, Qt::QueuedConnection);
    }
    mShowing = false;
}

void TCalibrationForm::closeEvent(QCloseEvent* event) {
    // The program's end is asked of the event loop: the values are stored before it comes.
    TBlankForm::closeEvent(event);
    // A close that the base class refused leaves the form open, so nothing is stored or cleared
    // for it.
    if (event->isAccepted()) {
        LeaveScreen();
    }
}

void TCalibrationForm::Activate() {
    if (!mToolsWarned && !HasCutter()) {
        // Set before the call is queued: closing a message box activates the window again, and
        // without the flag that would queue another warning. Queuing keeps the modal box out of
        // the activation event.
        mToolsWarned = true;
        QMetaObject::invokeMethod(
            this, [this] { ShowToolScreen(); }, Qt::QueuedConnection);
    }
    // The item the operator last touched stays the focused one while it can take the focus: an
    // activation that comes after a touch (the first after a modal box) must not move the
    // touch's key to another row.
    if (mCurrentItem == nullptr || !mCurrentItem->IsFocused()) {
        CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentItemIndex);
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    // Keyboard focus rests on the status bar, since the edits and boxes here take none; the
    // current item is tracked by the form itself.
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

// Positions count from 1 to kPositions inclusive. Without settings the answer is true, so that no
// warning is raised about tools that cannot be looked up.
bool TCalibrationForm::HasCutter() const {
    const NSetup* settings = mContext.settings;
    if (settings == nullptr) {
        return true;
    }
    for (int position = 1; position <= NSetup::kPositions; ++position) {
        if (settings->IsToolType9At(position)) {
            return true;
        }
    }
    return settings->FindToolType12() != 0;
}

void TCalibrationForm::ShowToolScreen() {
    // The call was queued, so the screen may have been left in the meantime; then neither the box
    // nor the tool screen should appear.
    if (!isVisible()) {
        return;
    }
    mVerifyTools->Show(NMessageBox::kOk | NMessageBox::kIconWarning);
    if (mContext.navigator == nullptr || !mContext.navigator->Show(TScreenId::Tool, this)) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 2,
                    "The tool screen is not built; the calibration screen stays");
    }
}

bool TCalibrationForm::event(QEvent* event) {
    if (event->type() == TMonitorEvent::EventType()) {
        const auto* message = static_cast<TMonitorEvent*>(event);
        // The monitor's errors arrive as posted events, so HardwareError runs on the GUI thread
        // and may touch the controls.
        HardwareError(message->GetMachineError(), message->GetCycleError());
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        // The base class handles the activation first; Activate then sets the focus, so its choice
        // is the one that stays.
        const bool handled = TBlankForm::event(event);
        Activate();
        return handled;
    }
    return TBlankForm::event(event);
}

bool TCalibrationForm::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends a double click event in place of the second press of a quick pair, so both types
    // are caught; otherwise a fast second touch would reach the control itself.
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
            // Makes the touched control's item the current one, the target of the keys that
            // follow. Disabled controls, such as the step boxes during a run, do not get this far,
            // though their touch is swallowed too.
            CLanguage::FindItemOfControl(widget, mItems, mCurrentItemIndex, mCurrentItem);
        }
        return true;
    }
    return TBlankForm::eventFilter(watched, event);
}

// Sends the key to the current item and then puts the focus back on the status bar, in case
// handling the key moved it.
void TCalibrationForm::HandleKey(uint16_t code) {
    CLanguage::DispatchKey(code, mItems, mCurrentItemIndex, mCurrentItem);
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

// Called at each tick of the status timer. When the machine is offline or absent the texts stay
// empty, which clears the panels instead of leaving old positions on them.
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
        // Axis i goes to panel i + 2 with format i + 1: X uses panel 2 and format 1, C uses panel
        // 6 and format 5.
        GetStatusBar()->SetPanelText(i + 2, text);
    }
    const int32_t rate = GetFeedRatePercent();
    // The label shows a rate below 100 percent only; at 100 or above it is emptied.
    mFeedRateLabel->setText(
        rate < 100 ? WithNumber(mFormats[0]->GetText(), "%d", QString::number(rate)) : QString());
}

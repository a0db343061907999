/*
 * Builds the Burn-In page and the chuck force group and carries out their commands on the
 * machine's parts. The two page builders wire each control's signal to a command method, so a
 * click runs on the GUI thread straight into the hand controller, the motion board, an axis, the
 * spindle or the lens clamp. The target RPM and the last applied chuck force are kept here between
 * clicks. A command that runs through ends by giving the focus to the status bar, with or without
 * a machine. CreateMessages must have run before a reset is clicked, and the chuck force group
 * must exist before ApplyChuckForce is called.
 */
#include "UI/Diagnostics/DiagnosticsService.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <string>
#include <tuple>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsRefresh.h"
#include "UI/Diagnostics/DiagnosticsReport.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Shell/Busyboxform.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NAxis.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NSpindle.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

// The one answer that lets the reset go on; with any other the machine is left as it is.
constexpr int kServiceOk = 1;
// OK and Cancel with the warning icon.
constexpr uint32_t kServiceOkCancelWarning = 49;

}  // namespace

// The machine may be null, so the commands test it before they reach for a part. The scroll bar
// and the question are made later by the Create methods; their pointers stay null until then.
TServiceCommands::TServiceCommands(TDiagnosticsForm& form, TDiagnosticsMachine* machine)
    : mForm(form), mMachine(machine) {}

// Takes the keyboard focus off whichever control had it, so that it does not rest on a button or
// field after a command.
void TServiceCommands::FocusStatusBar() {
    mForm.GetStatusBar()->setFocus();
}

void TServiceCommands::CreateMessages() {
    mHomeCarriages = mForm.Controls().Add<CMsgBox>("MSG_HOME_CARRIAGES");
    mHomeCarriages->SetTexts("Home Carriages",
                             "Before homing the carriages,\nplease verify that the B axis is in a "
                             "vertical position.\n\nPress OK to home carriages.\nPress Cancel to "
                             "skip homing carriages.\n");
}

void TServiceCommands::CreateChuckForceGroup(QWidget* page) {
    TDiagnosticsControls& controls = mForm.Controls();
    auto* force = new QGroupBox(page);
    force->setObjectName("ChuckPressureGroupBox");
    force->setGeometry(610, 204, 280, 124);
    force->setTitle("Chuck Force");
    controls.Add<CGroupBoxItem>("GBX_CHUCK_PRESSURE", force, QStringLiteral("Chuck Force"));
    mChuckForceBar = new QScrollBar(Qt::Horizontal, force);
    mChuckForceBar->setObjectName("ChuckPressureScrollBar");
    mChuckForceBar->setGeometry(10, 28, 260, 22);
    // The range is set before the value, because a scroll bar clamps its value to the range it has
    // at that moment: 91 would not fit Qt's default of 0 to 99 by more than luck, and 200 not at
    // all.
    mChuckForceBar->setRange(30, 200);
    mChuckForceBar->setPageStep(10);
    mChuckForceBar->setValue(91);
    mChuckForceBar->setFocusPolicy(Qt::NoFocus);
    // Connected only after setValue(91): ApplyChuckForce writes to the pounds edit, which is made
    // further down, and nothing should reach the clamp while the page is being built. The stored
    // force therefore stays -1 until the first apply.
    QObject::connect(mChuckForceBar, &QScrollBar::valueChanged, &mForm,
                     [this] { ApplyChuckForce(false); });
    controls.NewEdit(force, "ChuckPressureEdit", QRect(10, 58, 90, 26));
    auto* pounds = new QLabel(force);
    pounds->setObjectName("PoundsForceLabel");
    pounds->setGeometry(108, 60, 160, 22);
    pounds->setText("(lb)");
    controls.Add<CLabelItem>("LBL_POUNDS_FORCE", pounds, QStringLiteral("(lb)"));
    controls.NewEdit(force, "PressureNEdit", QRect(10, 90, 90, 26));
    auto* newtons = new QLabel(force);
    newtons->setObjectName("NewtonsLabel");
    newtons->setGeometry(108, 92, 160, 22);
    newtons->setText("Newtons (N)");
    controls.Add<CLabelItem>("LBL_NEWTONS", newtons, QStringLiteral("Newtons (N)"));
}

void TServiceCommands::CreateBurnInPage(QWidget* page) {
    TDiagnosticsControls& controls = mForm.Controls();
    for (const auto& [name, text, left] : {std::tuple{"PositionLabel", "Position", 330},
                                           std::tuple{"HomeSwitchLabel", "Home Switch", 460}}) {
        auto* l = new QLabel(page);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(left, 8, 130, 22);
        l->setText(QString::fromLatin1(text));
    }
    const char axes[] = {'X', 'Y', 'Z', 'B', 'C'};
    int top = 36;
    // One row an axis, 50 apart: X at 36, Y at 86, Z at 136, B at 186, C at 236. The letter goes
    // into the control names, as in HomeXAxisButton or XAxisPositionEdit, and other code finds the
    // controls by these names.
    for (char axis : axes) {
        const std::string a(1, axis);
        auto* l = new QLabel(page);
        l->setObjectName(QString::fromStdString(a + "AxisLabel"));
        l->setGeometry(8, top + 10, 24, 22);
        l->setText(QString::fromStdString(a));
        QPushButton* home = controls.NewButton(page, ("Home" + a + "AxisButton").c_str(),
                                               QRect(36, top, 90, 40), QStringLiteral("Home"));
        // The letter is captured by value, since the loop variable is gone when the click comes.
        QObject::connect(home, &QPushButton::clicked, &mForm, [this, axis] { HomeAxis(axis); });
        for (const auto& [side, caption, left] :
             {std::tuple{"Left", "<< Move", 130}, std::tuple{"Right", "Move >>", 224}}) {
            QPushButton* move =
                controls.NewButton(page, ("Move" + a + "Axis" + side + "Button").c_str(),
                                   QRect(left, top, 90, 40), QString::fromLatin1(caption));
            // Both sides share one handler and pass no direction, as the handler moves no axis.
            QObject::connect(move, &QPushButton::clicked, &mForm, [this] { MoveAxisButton(); });
        }
        controls.NewEdit(page, (a + "AxisPositionEdit").c_str(), QRect(330, top + 6, 120, 28));
        controls.NewCheck(page, (a + "AxisHomedCheckBox").c_str(), QRect(480, top + 9, 24, 22),
                          nullptr, QString());
        top += 50;
    }
    QPushButton* spindle = controls.NewButton(page, "SpindleButton", QRect(560, 36, 160, 40),
                                              QStringLiteral("Spindle On"));
    // Two caption items share this one button, and likewise for the remote switch below. The click
    // handlers do not look at the caption: they choose the action from the state of the part at
    // that moment.
    controls.Add<CBitBtnItem>("BTN_SPINDLE_ON", spindle, QStringLiteral("Spindle On"));
    controls.Add<CBitBtnItem>("BTN_SPINDLE_OFF", spindle, QStringLiteral("Spindle Off"))
        ->SetAlternate(false);
    QObject::connect(spindle, &QPushButton::clicked, &mForm, [this] { SpindleClick(); });
    controls.NewCheck(page, "SpindleOnCheckBox", QRect(730, 36, 160, 20), "CHK_SPINDLE_ON",
                      "Spindle On");
    controls.NewCheck(page, "SpindleOffCheckBox", QRect(730, 58, 160, 20), "CHK_SPINDLE_OFF",
                      "Spindle Off");
    QObject::connect(controls.NewButton(page, "DecreaseRPMButton", QRect(560, 90, 100, 40),
                                        QStringLiteral("<< RPM")),
                     &QPushButton::clicked, &mForm, [this] { ChangeRpm(-1); });
    controls.NewEdit(page, "RPMEdit", QRect(666, 96, 100, 28));
    QObject::connect(controls.NewButton(page, "IncreaseRPMButton", QRect(772, 90, 100, 40),
                                        QStringLiteral("RPM >>")),
                     &QPushButton::clicked, &mForm, [this] { ChangeRpm(1); });
    QPushButton* reset =
        controls.NewButton(page, "ResetButton", QRect(560, 150, 160, 40), QStringLiteral("Reset"));
    controls.Add<CButtonItem>("BTN_RESET", reset, QStringLiteral("Reset"));
    QObject::connect(reset, &QPushButton::clicked, &mForm, [this] { ResetClick(); });
    QPushButton* remote = controls.NewButton(page, "EnableRemoteButton", QRect(560, 200, 200, 40),
                                             QStringLiteral("Enable Remote"));
    controls.Add<CBitBtnItem>("BTN_ENABLE_REMOTE", remote, QStringLiteral("Enable Remote"));
    controls.Add<CBitBtnItem>("BTN_DISABLE_REMOTE", remote, QStringLiteral("Disable Remote"))
        ->SetAlternate(false);
    QObject::connect(remote, &QPushButton::clicked, &mForm, [this] { EnableRemoteClick(); });
    // Placed as designed and hidden at every activation: they move nothing.
    for (const auto& [name, key, caption, place] :
         {std::tuple{"CalibrationPositionButton", "BTN_CALIBRATION_POSITION",
                     "Calibration Position", 250},
          std::tuple{"ToolStorePositionButton", "BTN_TOOL_STORE_POSITION", "Tool Store Position",
                     300}}) {
        QPushButton* button = controls.NewButton(page, name, QRect(560, place, 200, 40),
                                                 QString::fromLatin1(caption));
        controls.Add<CButtonItem>(key, button, QString::fromLatin1(caption));
        QObject::connect(button, &QPushButton::clicked, &mForm, [this] { FocusStatusBar(); });
        button->hide();
    }
}

// Homes one axis with the standard PID set; the edging set comes back and the busy box closes
// whatever happens, and a home that did not end on the home flag is reported.
void TServiceCommands::HomeAxis(char letter) {
    if (mMachine == nullptr) {
        FocusStatusBar();
        return;
    }
    // The homing blocks the GUI thread until it ends, so the box is shown without an event loop of
    // its own and offers no abort, which could not be served meanwhile.
    TBusyBoxScreen& busy = mForm.BusyBox();
    busy.HideAbort();
    busy.ShowWithoutLoop();
    // Painted at once: a queued paint would wait until this method returns, when the box is
    // already closed.
    busy.repaint();
    NHandController* remote = mMachine->GetHandController();
    // The hand controller leaves remote before the axis is driven. When it cannot be disabled now,
    // the homing goes on all the same.
    if (remote->CanDisableRemote()) {
        NDiagnostics::Guarded("Remote off", [remote] { remote->DisableRemote(false); });
    }
    BnrMotionSystem* board = mMachine->GetMotionBoard();
    NAxis* axis = mMachine->GetAxis(letter);
    // Stays false unless the wait and the home flag both say so; it decides on the report at the
    // end.
    bool homed = false;
    try {
        board->UseStandardPid();
        axis->Home();
        const int32_t result = axis->WaitForMoveDone(10000);
        // The pause lies between the end of the move and the reading of the home flag. Both must
        // agree: result 8 without the flag is a failure, and so is result 2 with the flag set.
        NUtils::NClock::Sleep(1000);
        // A home ends stopped (8) or reached (1) on its home flag; a time-out (2) or no flag is
        // a failed home.
        homed = result != 2 && axis->IsHomed();
        // A successful home is logged at level 5, a failed one at level 1.
        NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, homed ? 5 : 1,
                    "Homing the %c axis: wait %d, home flag %d", letter, result,
                    axis->IsHomed() ? 1 : 0);
    } catch (const NException& e) {
        NDiagnostics::ReportError(e.GetNumber());
        homed = true;  // reported by its own number
    }
    // A block of its own, so that the edging set is asked for even when the homing above threw,
    // and an error here still lets the busy box close.
    try {
        board->UseEdgingOrProbingPid();
        NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 5, "The edging PID set is back");
    } catch (const NException& e) {
        NDiagnostics::ReportError(e.GetNumber());
    }
    // Closed before the homing failure is reported, so that the message does not compete with a
    // busy box that is still up.
    busy.done(0);
    if (!homed) {
        NDiagnostics::ReportError(TDiagnosticsMachine::kHomingFailed);
    }
    FocusStatusBar();
}

// The ten move buttons move nothing: they only take the hand controller out of remote.
void TServiceCommands::MoveAxisButton() {
    if (mMachine != nullptr && mMachine->GetHandController()->CanDisableRemote()) {
        NDiagnostics::Guarded("Remote off",
                              [this] { mMachine->GetHandController()->DisableRemote(false); });
    }
    FocusStatusBar();
}

void TServiceCommands::SpindleClick() {
    if (mMachine != nullptr) {
        NDiagnostics::Guarded("Spindle", [this] {
            NSpindle* spindle = mMachine->GetSpindle();
            // A spindle that reports neither off nor on gets no command, and the click has no
            // effect.
            if (spindle->IsOff()) {
                spindle->TurnOn(mRpm, false);
            } else if (spindle->IsOn()) {
                spindle->TurnOff();
            }
        });
    }
    FocusStatusBar();
}

void TServiceCommands::ChangeRpm(int32_t step) {
    // The speed starts at 10 and moves by one a click between 0 and 30; at 30 a further step up
    // leaves it at 30. It is stored even without a machine or with the spindle off, and the next
    // SpindleClick then turns on with it.
    mRpm = std::clamp(mRpm + step, 0, 30);
    // Only a running spindle is sent the new speed, by a second TurnOn; a stopped one must not
    // start because its speed was changed.
    if (mMachine != nullptr && mMachine->GetSpindle()->IsOn()) {
        NDiagnostics::Guarded("Spindle speed",
                              [this] { mMachine->GetSpindle()->TurnOn(mRpm, false); });
    }
    // Refreshed in every case, since the stored RPM can change without the spindle being told.
    mForm.Refresh().Axes();
    FocusStatusBar();
}

void TServiceCommands::ResetClick() {
    // The machine is tested first, so without one the question is not even asked.
    if (mMachine != nullptr && mHomeCarriages->Show(kServiceOkCancelWarning) == kServiceOk) {
        mMachine->RequestStart();
        TBusyBoxScreen& busy = mForm.BusyBox();
        // open() returns at once, unlike exec(): the click handler ends while the box stays up,
        // and the GUI thread is free to receive the READY that closes it.
        busy.HideAbort();
        // The machine's READY closes it (the observer).
        busy.open();
    }
    FocusStatusBar();
}

void TServiceCommands::EnableRemoteClick() {
    if (mMachine != nullptr) {
        NDiagnostics::Guarded("Remote", [this] {
            NHandController* remote = mMachine->GetHandController();
            // Works as a toggle: what the controller allows now picks the direction, and when it
            // allows neither nothing is sent.
            if (remote->CanEnableRemote()) {
                remote->EnableRemote(false);
            } else if (remote->CanDisableRemote()) {
                remote->DisableRemote(false);
            }
        });
    }
    FocusStatusBar();
}

void TServiceCommands::ApplyChuckForce(bool always) {
    const int32_t pounds = mChuckForceBar->value();
    // Spares the clamp a repeated command for an unchanged value. The initial -1 lies below the
    // bar's minimum of 30, so the first call goes through even without `always`.
    if (pounds == mChuckForce && !always) {
        return;
    }
    mChuckForce = pounds;
    mForm.Edit("ChuckPressureEdit")->setText(QString::number(pounds));
    if (mMachine != nullptr) {
        NDiagnostics::Guarded("Chuck force", [this, pounds] {
            NLensClamp* clamp = mMachine->GetLensClamp();
            // The pressure is set before the Newtons are read back, so the field shows the clamp's
            // own figure for the new setting. Without a machine only the pounds are shown.
            clamp->SetChuckPressure(pounds);
            mForm.Edit("PressureNEdit")
                ->setText(QString::number(clamp->GetChuckForceNewtons(), 'f', 3));
        });
    }
    FocusStatusBar();
}

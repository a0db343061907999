/*
 * Drives the tool store and the spindle clamp from three buttons, and shows the installed tool,
 * the axis positions and the feed rate. The Build methods come first, the buttons before their
 * items, because the later methods use widgets and texts without a null test. A clamp command is
 * followed by a timer that repeats ShowCurrentTool for a fixed number of ticks, while
 * SetActiveTool refreshes the label at once. The machine and its spindle may be missing, so they
 * are looked up anew at each call. Whether the tool store is open is remembered in mToolStoreOpen,
 * not asked of the machine.
 */
#include "UI/Tools/ToolStatus.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/ScreenItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/machine/NAxis.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

// The order ties three things together: letter i goes with mAxisTexts[i] and with status panel 2 +
// i. A change here has to be made in BuildTexts and FitStatusPanels too.
constexpr char kAxisLetters[5] = {'X', 'Y', 'Z', 'B', 'C'};
// The chuck question goes on only with kOk; any other result of Show counts as a refusal.
constexpr uint32_t kOkCancelWarning = 0x31;
constexpr int kOk = 1;
constexpr const char* kErrorSource = "UI\\ToolScreen.cpp";

// The leave question works the other way round: only kNo keeps the operator on the screen.
constexpr uint32_t kYesNo = 4;
constexpr int kNo = 7;

QString StatusText(const char* text) {
    return QString::fromUtf8(text);
}

QPushButton* MakeStatusButton(QWidget* parent, const QString& name, const QRect& bounds) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(bounds);
    // A click does not take the key focus to the button; the click handlers hand it to the status
    // bar themselves.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

const NLogSource& MachineLog() {
    static const NLogSource source("ToolScreen");
    return source;
}

// A text's first conversion filled with a value, and "%%" as one "%". The texts come from the
// translation tables: only the conversion the English text has is filled, nothing is read for any
// other, so a faulty translation shows wrong, never reads what is not there.
QString FormatConversion(const QString& format, const QRegularExpression& conversion,
                         const std::function<QString(const QRegularExpressionMatch&)>& fill) {
    QString text;
    // Set once a value has gone in, so a second conversion in the same text is copied as it
    // stands.
    bool filled = false;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] != '%') {
            text += format[i++];
            continue;
        }
        // The doubled sign is tested before the conversion, so "%%d" gives the plain characters
        // "%d" and takes no value.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            i += 2;
            continue;
        }
        // The match must begin exactly at this percent sign. An unanchored search could find a
        // conversion further on, and skipping its length from i would then drop the wrong
        // characters.
        const QRegularExpressionMatch match =
            conversion.match(format, i, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchorAtOffsetMatchOption);
        if (!filled && match.hasMatch()) {
            text += fill(match);
            filled = true;
            i += match.capturedLength();
            continue;
        }
        // A percent sign that starts no known conversion is copied alone, and the loop goes on
        // with the character after it.
        text += format[i++];
    }
    return text;
}

QString FormatInt(const QString& format, int32_t value) {
    static const QRegularExpression conversion("%d");
    return FormatConversion(format, conversion, [value](const QRegularExpressionMatch&) {
        return QString::number(value);
    });
}

// Only the number of decimals is honoured; a width before the point is accepted and ignored.
// "X=%0.2f mm" with 12.345678 gives "X=12.35 mm".
QString FormatReal(const QString& format, double value) {
    static const QRegularExpression conversion("%[0-9]*(?:\\.([0-9]+))?f");
    return FormatConversion(format, conversion, [value](const QRegularExpressionMatch& match) {
        // Without a precision six decimals are used, as in printf; a larger precision than 9 is
        // cut to 9, so a translation cannot ask for an endless number.
        const int decimals =
            match.captured(1).isEmpty() ? 6 : std::min(match.captured(1).toInt(), 9);
        return QString::number(value, 'f', decimals);
    });
}

}  // namespace

// The bar, the label and the items are kept by pointer or reference and must outlive this object.
// Of the steps, passesLock may be left empty, while wrapCaptions and cycleHeld are called without
// a test and must be set.
TToolStatus::TToolStatus(TScreenContext& context, TScreenItems& items, TStatusBar* bar,
                         QLabel* feedRate, TSteps steps)
    : mContext(context),
      mItems(items),
      mBar(bar),
      mFeedRateLabel(feedRate),
      mSteps(std::move(steps)) {}

void TToolStatus::BuildButtons(QGroupBox* box) {
    mToolStore = MakeStatusButton(box, "ToolStore", QRect(4, 316, 107, 65));
    mToolStore->setText(StatusText("Close Tool Store"));
    mChuckOpen = MakeStatusButton(box, "SpindleChuckOpen", QRect(4, 400, 107, 61));
    mChuckOpen->setText(StatusText("Open Spindle Clamp"));
    mChuckClose = MakeStatusButton(box, "SpindleChuckClose", QRect(4, 472, 107, 57));
    mChuckClose->setText(StatusText("Close Spindle Clamp"));
    for (QPushButton* button : {mToolStore, mChuckOpen, mChuckClose}) {
        QFont font = button->font();
        font.setPixelSize(14);
        button->setFont(font);
    }
    // The button is the context of its connection, so the connection ends with the button. The
    // lambda uses this object, which therefore has to live as long as clicks can arrive.
    QObject::connect(mToolStore, &QPushButton::clicked, mToolStore, [this] { ToolStoreClick(); });
    QObject::connect(mChuckOpen, &QPushButton::clicked, mChuckOpen,
                     [this] { SpindleChuckOpenClick(); });
    QObject::connect(mChuckClose, &QPushButton::clicked, mChuckClose,
                     [this] { SpindleChuckCloseClick(); });
}

void TToolStatus::BuildCurrentTool(QWidget* owner) {
    auto* panel = new QWidget(owner);
    panel->setObjectName("CurrentToolPanel");
    panel->setGeometry(0, 699, 686, 20);
    mCurrentTool = new QLabel(StatusText("Current Tool"), panel);
    mCurrentTool->setObjectName("CurrentTool");
    mCurrentTool->setGeometry(8, 1, 670, 19);
    mToolUpdateTimer = new NShell::TFormTimer(owner, kToolUpdateMs);
    QObject::connect(mToolUpdateTimer, &QTimer::timeout, mToolUpdateTimer,
                     [this] { ToolUpdateTick(); });
}

// Needs the buttons from BuildButtons. Two items share the tool store button, one for each
// caption, and SetAlternate tells them apart.
void TToolStatus::BuildButtonItems() {
    mOpenToolStoreItem =
        mItems.Add<CButtonItem>("BTN_OPEN_TOOL_STORE", mToolStore, StatusText("Open Tool Store"));
    mCloseToolStoreItem =
        mItems.Add<CButtonItem>("BTN_CLOSE_TOOL_STORE", mToolStore, StatusText("Close Tool Store"));
    mOpenSpindleChuckItem = mItems.Add<CButtonItem>("BTN_OPEN_SPINDLE_CHUCK", mChuckOpen,
                                                    StatusText("Open Spindle Chuck"));
    mCloseSpindleChuckItem = mItems.Add<CButtonItem>("BTN_CLOSE_SPINDLE_CHUCK", mChuckClose,
                                                     StatusText("Close Spindle Chuck"));
}

void TToolStatus::BuildTexts() {
    mSpindleChuckMsg = mItems.Add<CMsgBox>("MSG_SPINDLE_CHUCK");
    mSpindleChuckMsg->SetTexts(
        StatusText("Warning"),
        StatusText("Hold tool in place, and\npress OK to open spindle chuck."));
    mUnknownToolMsg = mItems.Add<CMsgBox>("MSG_UNKNOWN_TOOL_INSTALLED");
    mUnknownToolMsg->SetTexts(
        StatusText("Unknown Tool Installed"),
        StatusText(
            "The currently installed tool is unknown.\nThe current tool will need to be "
            "specified before\na cycle can be run on the machine.\n\nDo you still wish to exit "
            "the Tool Screen?"));
    // A translation has to keep the kind of conversion used here: FormatInt fills only "%d",
    // FormatReal only the "f" forms.
    mCurrentToolText = mItems.Add<CStringItem>("STR_CURRENT_TOOL", StatusText("Current Tool = %d"));
    mNoCurrentToolText =
        mItems.Add<CStringItem>("STR_NO_CURRENT_TOOL", StatusText("No Tool Installed"));
    mUnknownToolText =
        mItems.Add<CStringItem>("STR_UNKNOWN_TOOL", StatusText("Unknown Tool Installed"));
    // No pointer is kept, since this class does not show the text; it is added to be among the
    // screen's items.
    mItems.Add<CStringItem>("STR_LOADING_TOOL", StatusText("Loading tool for Z Calibration..."));
    mFeedRateText = mItems.Add<CStringItem>("STR_FEED_RATE", StatusText("Feed: %d%%"));
    mAxisTexts[0] = mItems.Add<CStringItem>("STR_X_POSITION", StatusText("X=%0.2f mm"));
    mAxisTexts[1] = mItems.Add<CStringItem>("STR_Y_POSITION", StatusText("Y=%0.2f mm"));
    mAxisTexts[2] = mItems.Add<CStringItem>("STR_Z_POSITION", StatusText("Z=%0.2f mm"));
    mAxisTexts[3] = mItems.Add<CStringItem>("STR_B_POSITION", StatusText("B=%0.2f\u00BA"));
    mAxisTexts[4] = mItems.Add<CStringItem>("STR_C_POSITION", StatusText("C=%0.2f\u00BA"));
}

// The button is enabled only for a store that is also an NPart and reports itself ready. The cast
// gives null for a missing store, so one test covers both cases.
void TToolStatus::ResetToolStore() {
    const auto* store = mContext.machine != nullptr
                            ? dynamic_cast<const NPart*>(mContext.machine->GetToolStore())
                            : nullptr;
    mToolStore->setEnabled(store != nullptr && store->IsReady());
}

// Sets the remembered state and the captions only; nothing is moved. With the store closed the
// "open" item is the alternate one, the same pairing ToolStoreClick sets after closing.
void TToolStatus::ShowToolStoreClosed() {
    mToolStoreOpen = false;
    mOpenToolStoreItem->SetAlternate(true);
    mCloseToolStoreItem->SetAlternate(false);
    mOpenSpindleChuckItem->SetAlternate(true);
    mCloseSpindleChuckItem->SetAlternate(true);
}

// CheckToolKnown reports an unknown tool by throwing, so the question is asked in the handler.
// Without a machine or a spindle there is nothing to ask.
bool TToolStatus::MayLeave() {
    if (mContext.machine != nullptr && mContext.machine->GetSpindle() != nullptr) {
        try {
            mContext.machine->GetSpindle()->CheckToolKnown();
        } catch (const NException&) {
            if (mUnknownToolMsg->Show(kYesNo) == kNo) {
                return false;
            }
        }
    }
    return true;
}

void TToolStatus::DropFocus() {
    mBar->setFocus();
}

// Readiness of the store is not looked at here, so whichever of this and ResetToolStore runs last
// decides the state of the tool store button.
void TToolStatus::EnableButtons(bool enable) {
    mToolStore->setEnabled(enable);
    mChuckOpen->setEnabled(enable);
    mChuckClose->setEnabled(enable);
}

// ---------------------------------------------------------------- current tool and timers

void TToolStatus::ShowCurrentTool() {
    const NSpindlePart* spindle =
        mContext.machine != nullptr ? mContext.machine->GetSpindle() : nullptr;
    // This text stays for a missing spindle, an open clamp, and a known state with no tool
    // installed.
    QString text = mNoCurrentToolText->GetText();
    bool unknown = false;
    if (spindle != nullptr && !spindle->IsClampOpen()) {
        try {
            spindle->CheckToolKnown();
        } catch (const NException&) {
            unknown = true;
        }
        if (unknown) {
            text = mUnknownToolText->GetText();
        } else if (const NTool* tool = spindle->GetInstalledTool()) {
            text = FormatInt(mCurrentToolText->GetText(), tool->mPosition.GetValue());
        }
    }
    mCurrentTool->setText(text);
    // The empty style sheet takes the red away again once the tool is known.
    mCurrentTool->setStyleSheet(unknown ? "color: red;" : QString());
}

// Starting again while the timer runs sets the count back to its full length, so the label is
// followed for the whole time after the latest command.
void TToolStatus::StartToolUpdate() {
    mToolUpdateCount = kToolUpdateTicks;
    mToolUpdateTimer->Start();
}

void TToolStatus::ToolUpdateTick() {
    if (mToolUpdateCount > 0) {
        --mToolUpdateCount;
    }
    // The last tick stops the timer but still refreshes the label below.
    if (mToolUpdateCount == 0) {
        mToolUpdateTimer->stop();
    }
    ShowCurrentTool();
}

void TToolStatus::FitStatusPanels() {
    // Panels are addressed by their order among the bar's direct child labels: 1 is the hint, 2 to
    // 6 the axes, 7 the feed rate, 9 the link.
    const QList<QLabel*> panels =
        mBar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (panels.size() < kPanels) {
        return;
    }
    // Text width plus the frame on both sides and two spare pixels.
    const auto fit = [](const QLabel* panel, const QString& text) {
        return panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth() + 2;
    };
    // The axis panels as wide as the widest position they show (a sign and three figures before
    // the point); the base's feed rate and link panels as wide as their texts. The base's middle
    // panel never shows a text: it gives its place to the hints.
    int axis = 0;
    for (size_t i = 0; i < mAxisTexts.size(); ++i) {
        axis = std::max(axis, fit(panels[static_cast<qsizetype>(2 + i)],
                                  FormatReal(mAxisTexts[i]->GetText(), -888.88)));
    }
    const int base = std::max(fit(panels[7], "100%"), fit(panels[9], "CAM"));
    for (int i = 2; i < kPanels; ++i) {
        panels[i]->setFixedWidth(i < 7 ? axis : base);
    }
    panels[8]->hide();
    // The hint panel takes what the others leave of the bar, between the bar's margin and the
    // spacing of its panels, so that none lies over the next.
    QLayout* layout = mBar->layout();
    // The new widths reach the panels' geometry only when the layout runs, and the margin and
    // spacing below are measured from that geometry.
    if (layout != nullptr) {
        layout->activate();
    }
    const int margin = panels[0]->x();
    const int spacing = panels[3]->x() - (panels[2]->x() + panels[2]->width());
    int others = 0;
    int shown = 0;
    // Adds up the visible panels except the hint, but counts the hint among those shown, because
    // it has a gap beside it too: nine shown panels have eight gaps.
    for (int i = 0; i < kPanels; ++i) {
        if (i != 1 && !panels[i]->isHidden()) {
            others += panels[i]->width();
        }
        shown += panels[i]->isHidden() ? 0 : 1;
    }
    const int hint = mBar->width() - margin - (shown - 1) * spacing - others;
    // A bar too narrow for the other panels would give a negative width, which becomes 0; on a
    // wide bar the hint stops at its nominal width.
    panels[1]->setFixedWidth(std::min(kPanelWidths[1], std::max(0, hint)));
    if (layout != nullptr) {
        layout->activate();
    }
}

void TToolStatus::ShowStatus(int32_t rate) {
    // Offline or without a machine the axis panels are emptied, so no old position stays on show.
    const bool linked = mContext.machine != nullptr && !mContext.machine->IsOffline();
    for (int i = 0; i < 5; ++i) {
        QString text;
        NAxis* axis = linked ? mContext.machine->GetAxis(kAxisLetters[i]) : nullptr;
        if (axis != nullptr) {
            text = FormatReal(mAxisTexts[static_cast<size_t>(i)]->GetText(), axis->GetPosition());
        }
        mBar->SetPanelText(2 + i, text);
    }
    QString feed;
    // The label appears only for a reduced rate: 80 gives "Feed: 80%", while 100 or more leaves it
    // empty.
    if (rate < 100) {
        feed = FormatInt(mFeedRateText->GetText(), rate);
    }
    mFeedRateLabel->setText(feed);
}

// ---------------------------------------------------------------- tool store, chuck, active tool

void TToolStatus::ToolStoreClick() {
    mBar->setFocus();
    const bool open = !mToolStoreOpen;
    NCycleMachine* machine = mContext.machine;
    // Stays true when there is no machine, it is offline or it has no store, so the button then
    // just switches its state and captions.
    bool there = true;
    try {
        if (machine != nullptr && !machine->IsOffline() && machine->GetToolStore() != nullptr) {
            there = open ? machine->GetToolStore()->OpenAndExtend()
                         : machine->GetToolStore()->RetractAndClose();
        }
    } catch (const NException& error) {
        there = false;
        NProgramErrors::Report(error.GetNumber(), 0, kErrorSource, __LINE__);
    }
    // A refused or failed movement returns before the state changes, so the next click tries the
    // same movement again.
    if (!there) {
        NLog::Write(MachineLog(), NLogCategory::Ui, 1, "The tool store did not %s.",
                    open ? "open" : "close");
        return;
    }
    mToolStoreOpen = open;
    mOpenToolStoreItem->SetAlternate(!open);
    mCloseToolStoreItem->SetAlternate(open);
    mSteps.wrapCaptions();
}

// An empty step means that no lock applies.
bool TToolStatus::PassesLock() const {
    return !mSteps.passesLock || mSteps.passesLock();
}

// The conditions for a forced clamp command: a spindle, a passed lock, a spindle at rest and no
// cycle held by the screen. The word in `what` completes the log line, as in "was not opened".
bool TToolStatus::MayForceChuck(const char* what) {
    const NSpindlePart* spindle =
        mContext.machine != nullptr ? mContext.machine->GetSpindle() : nullptr;
    if (spindle == nullptr || !PassesLock()) {
        return false;
    }
    if (spindle->IsOn()) {
        NLog::Write(MachineLog(), NLogCategory::Ui, 1,
                    "The spindle chuck was not %s: the spindle turns.", what);
        return false;
    }
    if (mSteps.cycleHeld()) {
        NLog::Write(MachineLog(), NLogCategory::Ui, 1,
                    "The spindle chuck was not %s: a cycle of the screen runs.", what);
        return false;
    }
    return true;
}

void TToolStatus::SpindleChuckOpenClick() {
    NSpindlePart* spindle = mContext.machine != nullptr ? mContext.machine->GetSpindle() : nullptr;
    // The order matters: the operator is asked to hold the tool only if the clamp is not open yet,
    // and MayForceChuck comes last because the spindle or a cycle may have started while the
    // question was showing.
    if (spindle == nullptr || !PassesLock() ||
        (!spindle->IsClampOpen() && mSpindleChuckMsg->Show(kOkCancelWarning) != kOk) ||
        !MayForceChuck("opened")) {
        mBar->setFocus();
        return;
    }
    NLog::Write(MachineLog(), NLogCategory::Ui, 3, "Spindle chuck opened by force.");
    try {
        spindle->OpenClamp(false, true);
    } catch (const NSpindleException&) {
        // The command's own failure shows in the clamp's state and the label.
    }
    // The forced command may leave the machine's errors pending: they are acknowledged.
    mContext.machine->AcknowledgeErrors();
    mBar->setFocus();
    StartToolUpdate();
}

void TToolStatus::SpindleChuckCloseClick() {
    NSpindlePart* spindle = mContext.machine != nullptr ? mContext.machine->GetSpindle() : nullptr;
    if (spindle == nullptr || !MayForceChuck("closed")) {
        mBar->setFocus();
        return;
    }
    NLog::Write(MachineLog(), NLogCategory::Ui, 3, "Spindle chuck closed by force.");
    try {
        spindle->CloseClamp(false, true);
    } catch (const NSpindleException&) {
        // As for opening.
    }
    // The machine needs no null test here, since the spindle was obtained from it.
    mContext.machine->AcknowledgeErrors();
    mBar->setFocus();
    StartToolUpdate();
}

void TToolStatus::SetActiveTool(int position) {
    NSpindlePart* spindle = mContext.machine != nullptr ? mContext.machine->GetSpindle() : nullptr;
    if (spindle != nullptr && PassesLock()) {
        try {
            // Without a catalogue the spindle is given null as its tool. The label is refreshed
            // inside the try block, so it is left alone when the spindle refuses the tool.
            const NListOfTools* tools = mContext.settings->GetToolCatalogue();
            spindle->SetInstalledTool(
                tools != nullptr ? tools->GetToolAtPosition(position) : nullptr, true);
            ShowCurrentTool();
        } catch (const NException& error) {
            NProgramErrors::Report(error.GetNumber(), 0, kErrorSource, __LINE__);
        }
    }
    mBar->setFocus();
}

/*
 * Builds the monitor window in code and keeps it current from a timer that runs while the window
 * is shown. The constructor creates the panels, then their contents, then the status bars; the
 * lists and stored settings are filled in at the first show. Each tick takes the queued messages
 * into the log, shows those that ask for a box, and refreshes the display. The fBoxOpen flag is
 * shared by the tick and ShowBox and keeps ticks from working while a box is open. Edits of the
 * pauses and log options go straight to the runtime's live settings.
 */
#include "server/forms/FrmCorvanServerMonitor.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

#include "server/base/CommonData.h"
#include "server/base/ServerServices.h"
#include "server/base/procs.h"
#include "server/forms/CategoryPanel.h"
#include "server/forms/ColorGrid.h"
#include "server/forms/VdlButton.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlLabel.h"
#include "server/pvi/BRRequestNames.h"

namespace Corvan {

namespace {

// Bit values of the log options, in the same order as the captions below and the menu's actions:
// one index serves all three. An option value of 5 = 1 + 4 stands for items 0 and 2, "Velicam
// communication" and "Execution lists".
constexpr int kLogOptionElements[6] = {1, 2, 4, 8, 16, 32};
constexpr const char* kLogOptionCaptions[6] = {"Velicam communication", "PLC requests",
                                               "Execution lists",       "Internal errors",
                                               "Reset infos",           "Duration"};

// A width of 0 leaves the width to the layout; the height is fixed in either case.
TVdlButton* MakeButton(const QString& caption, QWidget* parent, int width = 0) {
    auto* button = new TVdlButton(parent);
    button->setText(caption);
    if (width > 0)
        button->setFixedWidth(width);
    button->setFixedHeight(26);
    return button;
}

// Whole numbers get no decimals, other values three.
TVdlEdit* MakeNumberEdit(QWidget* parent, bool whole) {
    auto* edit = new TVdlEdit(parent);
    edit->SetNumericType(whole ? TNumericType::ntInteger : TNumericType::ntFloatFix);
    edit->SetDecimals(whole ? 0 : 3);
    edit->setFixedWidth(80);
    return edit;
}

}  // namespace

QPixmap TFrm_CorvanServerMonitor::PicturePixmap(int index) {
    // The four pictures of the manual functions: off, on, between, error.
    static const QColor kColors[4] = {QColor(0xA0, 0xA0, 0xA0), QColor(0, 0xC0, 0),
                                      QColor(0xE0, 0xC0, 0), QColor(0xE0, 0, 0)};
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // An index outside the four pictures takes the nearest one: -1 gives off, 7 gives error.
    p.setBrush(kColors[std::clamp(index, 0, 3)]);
    p.drawEllipse(2, 2, 12, 12);
    return picture;
}

// ---------------------------------------------------------------- TPanelBar

TPanelBar::TPanelBar(const std::vector<std::pair<QString, int>>& panels, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    for (size_t i = 0; i < panels.size(); ++i) {
        auto* label = new QLabel(panels[i].first, this);
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The texts change at every tick; the bar's layout must not follow them, or each tick
        // would lay out and repaint the whole window. A panel of its own width is of a fixed
        // size (which the layout keeps, and a new text does not lay out again); the last takes
        // the rest of the bar whatever its text asks.
        const bool last = i + 1 == panels.size();
        if (!last && panels[i].second > 0) {
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            label->setFixedSize(panels[i].second, kBarHeight - 2);
        } else {
            // Ignored makes the layout disregard the text's size hint, so a long text is cut off
            // and does not push the window wider.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            label->setFixedHeight(kBarHeight - 2);
            if (panels[i].second > 0)
                label->setMinimumWidth(panels[i].second);
        }
        layout->addWidget(label, last ? 1 : 0);
        fPanels.push_back(label);
    }
    setFixedHeight(kBarHeight);
}

QString TPanelBar::Text(int panel) const {
    return panel >= 0 && panel < Count() ? fPanels[static_cast<size_t>(panel)]->text() : QString();
}

// An index out of range is ignored. An unchanged text returns early too, which saves the measuring
// below at ticks that bring nothing new.
void TPanelBar::SetText(int panel, const QString& text) {
    if (panel < 0 || panel >= Count() || fPanels[static_cast<size_t>(panel)]->text() == text)
        return;
    QLabel* label = fPanels[static_cast<size_t>(panel)];
    label->setText(text);
    // A panel of its own width that a text does not fit widens to hold it (and keeps that
    // width): a reading such as "Upper: 35876 -> 134.946 mm" is read whole, and the bar is laid
    // out again only when a panel grows, not at every tick. The last panel takes the rest.
    if (panel + 1 == Count() || label->sizePolicy().horizontalPolicy() != QSizePolicy::Fixed)
        return;
    // Frame and margin count on both sides, and 4 pixels are spare. A text 180 wide with frame
    // width 2 and no margin needs 180 + 4 + 4 = 188, so a panel of 170 grows to 188. A shorter
    // text later leaves it there.
    const int frame = 2 * label->frameWidth() + 2 * label->margin();
    const int need = label->fontMetrics().horizontalAdvance(text) + frame + 4;
    if (need > label->width())
        label->setFixedWidth(need);
}

// ---------------------------------------------------------------- the window

TFrm_CorvanServerMonitor::TFrm_CorvanServerMonitor(TMonitorRuntime& runtime, QWidget* parent)
    : QWidget(parent, Qt::Window), fRuntime(runtime), fPlc(runtime.Plc()) {
    setObjectName("Frm_CorvanServerMonitor");
    setWindowTitle("Tarvo - B&R interface");
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    resize(544, 679);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameStyle(QFrame::NoFrame);
    auto* group = new QWidget(scroll);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(1);
    scroll->setWidget(group);
    layout->addWidget(scroll, 1);

    // Adds to the layout and to Panels in the order of the calls, so the calls below fix the order
    // on the screen. The object name is set to match the member's name.
    const auto panel = [&](const char* name, const char* caption, int height) {
        auto* p = new TCategoryPanel(caption, height, group);
        p->setObjectName(name);
        groupLayout->addWidget(p);
        Panels.push_back(p);
        return p;
    };
    cpnl_CoordinateSystemConfiguration =
        panel("cpnl_CoordinateSystemConfiguration", "Coordinate system configuration", 260);
    cpnl_SharedProbeConfiguration =
        panel("cpnl_SharedProbeConfiguration", "Shared probe configuration", 260);
    cpnl_ProbeConfiguration = panel("cpnl_ProbeConfiguration", "Probe configuration", 254);
    cpnl_ToolConfiguration = panel("cpnl_ToolConfiguration", "Tool configuration", 346);
    cpnl_AxisInfos = panel("cpnl_AxisInfos", "Axes information", 186);
    cpnl_Infos = panel("cpnl_Infos", "Information", 281);
    cpnl_Requests = panel("cpnl_Requests", "Requests", 363);
    cpnl_Commands = panel("cpnl_Commands", "Active commands", 187);
    cpnl_ManualFunctions = panel("cpnl_ManualFunctions", "Manual functions", 377);
    cpnl_Inputs = panel("cpnl_Inputs", "Inputs", 153);
    cpnl_Outputs = panel("cpnl_Outputs", "Outputs", 153);
    cpnl_Threads = panel("cpnl_Threads", "Threads", 243);
    cpnl_Log = panel("cpnl_Log", "Log", 299);
    // Takes the spare height, so that the panels stay together at the top when some are closed.
    groupLayout->addStretch(1);
    for (TCategoryPanel* p : Panels)
        p->OnToggle = [this](TCategoryPanel*) { UpdateDisplay(); };

    // The four builders put their widgets into the panels' contents, so they can run only after
    // the panels above exist.
    BuildConfigurationPanels();
    // Has to follow BuildConfigurationPanels: it attaches the colour event to the configuration
    // grids as well, and would otherwise use pointers not yet set.
    BuildStatusPanels();
    BuildManualFunctions();
    BuildThreadsAndLog();

    stbr_Status2 =
        new TPanelBar({{"Lower probe: ", 170}, {"Upper probe:", 170}, {"Diff.:", 50}}, this);
    stbr_Status = new TPanelBar(
        {{"X: ", 60}, {"Y: ", 60}, {"Z: ", 60}, {"A: ", 60}, {"C: ", 60}, {"Cmd: ---", 50}}, this);
    // Added after the scroll area, which has all the stretch, so both bars stay at the bottom at
    // their fixed height and do not scroll with the panels.
    layout->addWidget(stbr_Status2);
    layout->addWidget(stbr_Status);

    // Set up here but not started; showEvent does that, so a window that is built and not shown
    // does no display work.
    fDisplayTimer = new QTimer(this);
    fDisplayTimer->setInterval(kDisplayIntervalMs);
    connect(fDisplayTimer, &QTimer::timeout, this,
            [this] { GuardHandler("display tick", [this] { DisplayTick(); }); });
    FormCreate();
}

TFrm_CorvanServerMonitor::~TFrm_CorvanServerMonitor() {
    fDisplayTimer->stop();
    // Still needed when the window is destroyed without having been closed; closeEvent clears the
    // flag after doing the same.
    if (fExceptionLogger)
        SetExceptionLogFile(std::string());
}

void TFrm_CorvanServerMonitor::BuildConfigurationPanels() {
    // Returns the layout with the grid so that the caller can add rows below it. The grid has the
    // stretch and takes the height those rows leave.
    const auto gridIn = [](TCategoryPanel* panel) {
        auto* layout = new QVBoxLayout(panel->Content());
        layout->setContentsMargins(2, 2, 2, 2);
        auto* grid = new TColorStringGrid(panel->Content());
        layout->addWidget(grid, 1);
        return std::make_pair(grid, layout);
    };
    sgr_CoordinateSystemConfiguration = gridIn(cpnl_CoordinateSystemConfiguration).first;
    sgr_SharedProbeConfiguration = gridIn(cpnl_SharedProbeConfiguration).first;

    // Box and edit are references to pointers: the row creates the widgets and stores them
    // directly in the caller's members.
    const auto entryRow = [](QWidget* parent, TVdlComboBox*& box, TVdlEdit*& edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel("Entry:", parent));
        box = new TVdlComboBox(parent);
        box->setMinimumWidth(200);
        row->addWidget(box, 1);
        row->addWidget(new QLabel("Value:", parent));
        edit = MakeNumberEdit(parent, false);
        row->addWidget(edit);
        return row;
    };

    auto [probeGrid, probeLayout] = gridIn(cpnl_ProbeConfiguration);
    sgr_ProbeConfiguration = probeGrid;
    QWidget* probe = cpnl_ProbeConfiguration->Content();
    probeLayout->addLayout(
        entryRow(probe, cbx_ProbeConfigurationChangeValue, edt_ProbeConfigurationChangeValue));
    auto* probeButtons = new QHBoxLayout;
    btn_ProbeConfigurationDownload = MakeButton("Download", probe, 110);
    btn_ProbeConfigurationChangeValue = MakeButton("Change", probe, 110);
    probeButtons->addWidget(btn_ProbeConfigurationDownload);
    probeButtons->addWidget(btn_ProbeConfigurationChangeValue);
    probeButtons->addStretch(1);
    probeLayout->addLayout(probeButtons);

    auto [toolGrid, toolLayout] = gridIn(cpnl_ToolConfiguration);
    sgr_ToolConfiguration = toolGrid;
    QWidget* tool = cpnl_ToolConfiguration->Content();
    toolLayout->addLayout(
        entryRow(tool, cbx_ToolConfigurationChangeValue, edt_ToolConfigurationChangeValue));
    auto* toolButtons = new QHBoxLayout;
    btn_ToolConfigurationChangeValue = MakeButton("Change", tool);
    btn_ToolConfigurationDownload = MakeButton("Download", tool);
    btn_ToolConfigurationTakeTool1Position = MakeButton("Take tool 1 position", tool);
    btn_ToolConfigurationTakeZOffset = MakeButton("Take Z offset", tool);
    for (TVdlButton* b : {btn_ToolConfigurationChangeValue, btn_ToolConfigurationDownload,
                          btn_ToolConfigurationTakeTool1Position, btn_ToolConfigurationTakeZOffset})
        toolButtons->addWidget(b);
    toolLayout->addLayout(toolButtons);

    btn_ProbeConfigurationDownload->SetOnClick(
        [this](QObject*) { ProbeConfigurationDownloadClicked(); });
    btn_ProbeConfigurationChangeValue->SetOnClick(
        [this](QObject*) { ProbeConfigurationChangeValueClicked(); });
    btn_ToolConfigurationChangeValue->SetOnClick(
        [this](QObject*) { ToolConfigurationChangeValueClicked(); });
    btn_ToolConfigurationDownload->SetOnClick(
        [this](QObject*) { ToolConfigurationDownloadClicked(); });
    btn_ToolConfigurationTakeTool1Position->SetOnClick(
        [this](QObject*) { ToolConfigurationTakeTool1PositionClicked(); });
    btn_ToolConfigurationTakeZOffset->SetOnClick(
        [this](QObject*) { ToolConfigurationTakeZOffsetClicked(); });
}

void TFrm_CorvanServerMonitor::BuildStatusPanels() {
    // Axes information.
    {
        QWidget* content = cpnl_AxisInfos->Content();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(2, 2, 2, 2);
        sgr_AxisInfos = new TColorStringGrid(content);
        layout->addWidget(sgr_AxisInfos, 1);
        auto* buttons = new QHBoxLayout;
        btn_StartAxesWarmup = MakeButton("Start axes warm up", content, 150);
        btn_StopWarmup = MakeButton("Stop warm up", content, 150);
        buttons->addWidget(btn_StartAxesWarmup);
        buttons->addWidget(btn_StopWarmup);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        btn_StartAxesWarmup->SetOnClick([this](QObject*) { StartAxesWarmupClicked(); });
        btn_StopWarmup->SetOnClick([this](QObject*) { StopWarmupClicked(); });
    }
    // Information.
    {
        auto* layout = new QVBoxLayout(cpnl_Infos->Content());
        layout->setContentsMargins(2, 2, 2, 2);
        sgr_Infos = new TColorStringGrid(cpnl_Infos->Content());
        layout->addWidget(sgr_Infos, 1);
    }
    // Requests.
    {
        QWidget* content = cpnl_Requests->Content();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(2, 2, 2, 2);
        sgr_Requests = new TColorStringGrid(content);
        layout->addWidget(sgr_Requests, 1);
        auto* first = new QHBoxLayout;
        first->addWidget(new QLabel("Request:", content));
        cbx_Request = new TVdlComboBox(content);
        first->addWidget(cbx_Request, 1);
        btn_SendRequest = MakeButton("Send", content, 80);
        first->addWidget(btn_SendRequest);
        layout->addLayout(first);
        auto* second = new QHBoxLayout;
        second->addWidget(new QLabel("Param1:", content));
        // The fields fix the kind of each parameter: 1 and 4 are whole numbers, 2 and 5 numbers
        // with three decimals, 3 is free text.
        edt_Param1 = MakeNumberEdit(content, true);
        second->addWidget(edt_Param1);
        second->addWidget(new QLabel("2:", content));
        edt_Param2 = MakeNumberEdit(content, false);
        second->addWidget(edt_Param2);
        second->addWidget(new QLabel("3:", content));
        edt_Param3 = new TVdlStringEdit(content);
        edt_Param3->setFixedWidth(90);
        second->addWidget(edt_Param3);
        second->addWidget(new QLabel("4:", content));
        edt_Param4 = MakeNumberEdit(content, true);
        second->addWidget(edt_Param4);
        second->addWidget(new QLabel("5:", content));
        edt_Param5 = MakeNumberEdit(content, false);
        second->addWidget(edt_Param5);
        second->addStretch(1);
        layout->addLayout(second);
        btn_SendRequest->SetOnClick([this](QObject*) { SendRequestClicked(); });
    }
    // Active commands.
    {
        QWidget* content = cpnl_Commands->Content();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(2, 2, 2, 2);
        sgr_ActiveCommands = new TColorStringGrid(content);
        layout->addWidget(sgr_ActiveCommands, 1);
        auto* buttons = new QHBoxLayout;
        btn_SkipCurrent = MakeButton("Skip current", content, 120);
        btn_ClearList = MakeButton("Clear list", content, 120);
        buttons->addWidget(btn_SkipCurrent);
        buttons->addWidget(btn_ClearList);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        btn_SkipCurrent->SetOnClick([this](QObject*) { SkipCurrentClicked(); });
        btn_ClearList->SetOnClick([this](QObject*) { ClearListClicked(); });
    }
    // Inputs and outputs.
    {
        QWidget* content = cpnl_Inputs->Content();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(2, 2, 2, 2);
        sgr_Inputs = new TColorStringGrid(content);
        layout->addWidget(sgr_Inputs, 1);
        stb_CurrentInput = new TPanelBar({{QString(), 0}}, content);
        layout->addWidget(stb_CurrentInput);
        // This event gives column before row, while the colour event attached at the end of this
        // method gives row before column.
        sgr_Inputs->OnSelectCell = [this](TColorStringGrid*, int c, int r) { InputSelected(c, r); };
    }
    {
        QWidget* content = cpnl_Outputs->Content();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(2, 2, 2, 2);
        sgr_Outputs = new TColorStringGrid(content);
        layout->addWidget(sgr_Outputs, 1);
        auto* row = new QHBoxLayout;
        stb_CurrentOutput = new TPanelBar({{QString(), 0}}, content);
        row->addWidget(stb_CurrentOutput, 1);
        btn_ToggleOutput = MakeButton("Toggle", content, 80);
        row->addWidget(btn_ToggleOutput);
        layout->addLayout(row);
        sgr_Outputs->OnSelectCell = [this](TColorStringGrid*, int c, int r) {
            OutputSelected(c, r);
        };
        btn_ToggleOutput->SetOnClick([this](QObject*) { ToggleOutputClicked(); });
    }
    // One handler serves all the grids listed; it is given the grid and can tell them apart by it.
    // sgr_PviItems is not among them, being built later, and keeps the grid's own colours.
    for (TColorStringGrid* grid :
         {sgr_ActiveCommands, sgr_Infos, sgr_AxisInfos, sgr_Inputs, sgr_Outputs, sgr_Requests,
          sgr_ToolConfiguration, sgr_CoordinateSystemConfiguration, sgr_ProbeConfiguration,
          sgr_SharedProbeConfiguration}) {
        grid->OnGetCellColor = [this](TColorStringGrid* g, int row, int column,
                                      const TGridCellState& state, TGridCellStyle& style) {
            GridColor(g, row, column, state, style);
        };
    }
}

void TFrm_CorvanServerMonitor::BuildManualFunctions() {
    QWidget* content = cpnl_ManualFunctions->Content();
    auto* layout = new QGridLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    const std::vector<TManualFunction>& functions = ManualFunctions();
    // The table is indexed without a check, so it must hold at least kManualFunctionCount entries.
    for (int i = 0; i < kManualFunctionCount; ++i) {
        auto* button = new TVdlButton(content);
        button->setObjectName(QString("bgr_ManualFunctions_%1").arg(i));
        button->setText(functions[static_cast<size_t>(i)].caption);
        button->setFixedSize(130, 35);
        button->SetAlignment(Qt::AlignLeft);
        button->SetMargin(4);
        button->SetGlyph(PicturePixmap(0));
        // The index is captured by value, as each button has to keep its own number after the loop
        // has moved on.
        button->SetOnClick([this, i](QObject*) { ManualFunctionClicked(i); });
        // Four buttons to a row: function 6 is put in row 6 / 4 = 1, column 6 % 4 = 2.
        layout->addWidget(button, i / 4, i % 4);
        // Buttons and picture numbers are parallel lists indexed by function. The 0 stored next
        // matches the glyph set above; the two have to change together.
        bgr_ManualFunctions.push_back(button);
        fPictures.push_back(0);
    }
}

void TFrm_CorvanServerMonitor::BuildThreadsAndLog() {
    QWidget* content = cpnl_Threads->Content();
    auto* layout = new QGridLayout(content);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setVerticalSpacing(1);
    // Places a caption in column 0 and its value in column 1 of the given row. Column 2 is left
    // for the pause fields and the reset button.
    const auto row = [&](int r, const char* caption, const char* value) {
        layout->addWidget(new QLabel(caption, content), r, 0);
        // Refreshed at every tick. A read-only line shows the value: unlike a label, a new text
        // does not ask the layouts above it to lay out again, which would end in the scroll area
        // repainting its scroll bars at every tick.
        auto* label = new QLineEdit(value, content);
        label->setReadOnly(true);
        label->setFrame(false);
        label->setFocusPolicy(Qt::NoFocus);
        QPalette plain = label->palette();
        plain.setColor(QPalette::Base, Qt::transparent);
        label->setPalette(plain);
        layout->addWidget(label, r, 1);
        return label;
    };
    lbl_StatusListenerThread = row(0, "Status listener thread:", "0");
    lbl_CommandThread = row(1, "Command thread:", "0");
    lbl_PviAnswerThread = row(2, "PVI answer thread:", "0");
    lbl_PviConnectionThread = row(3, "PVI connection status listener thread:", "0");
    lbl_PviAnswerItems = row(4, "PVI answer items created/destroyed:", "0/0");
    edt_StatusListenerThreadSleep = new QSpinBox(content);
    edt_CommandThreadSleep = new QSpinBox(content);
    for (QSpinBox* spin : {edt_StatusListenerThreadSleep, edt_CommandThreadSleep}) {
        // A pause is never negative.
        spin->setRange(0, INT_MAX);
        spin->setSuffix(" ms");
    }
    layout->addWidget(edt_StatusListenerThreadSleep, 0, 2);
    layout->addWidget(edt_CommandThreadSleep, 1, 2);
    btn_CounterReset = new TVdlButton(content);
    btn_CounterReset->setText("R");
    btn_CounterReset->setFixedSize(24, 24);
    btn_CounterReset->SetOnClick([this](QObject*) { CounterResetClicked(); });
    layout->addWidget(btn_CounterReset, 2, 2, Qt::AlignLeft);
    sgr_PviItems = new TColorStringGrid(content);
    // Disabled, so the grid only displays: it takes neither clicks nor keys.
    sgr_PviItems->setEnabled(false);
    layout->addWidget(sgr_PviItems, 5, 0, 1, 3);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(1, 1);
    // valueChanged also fires for a value set by code. Loading the stored pauses in FirstShow
    // therefore writes them back to the settings, with the same number as long as it lies in the
    // range.
    connect(edt_StatusListenerThreadSleep, &QSpinBox::valueChanged, this, [this](int value) {
        GuardHandler("thread pause",
                     [&] { fRuntime.LiveSettings().SetStatusListenerThreadSleep(value); });
    });
    connect(edt_CommandThreadSleep, &QSpinBox::valueChanged, this, [this](int value) {
        GuardHandler("thread pause", [&] { fRuntime.LiveSettings().SetCommandThreadSleep(value); });
    });

    QWidget* log = cpnl_Log->Content();
    auto* logLayout = new QVBoxLayout(log);
    logLayout->setContentsMargins(2, 2, 2, 2);
    lbx_Log = new QListWidget(log);
    lbx_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbx_Log->setContextMenuPolicy(Qt::CustomContextMenu);
    logLayout->addWidget(lbx_Log, 1);
    pmu_LogOptions = new QMenu(this);
    for (int i = 0; i < 6; ++i) {
        QAction* item = pmu_LogOptions->addAction(kLogOptionCaptions[i]);
        item->setCheckable(true);
        // triggered comes from the user's choice and not from setChecked, so ticking the stored
        // options in FirstShow does not write them back.
        connect(item, &QAction::triggered, this,
                [this, i](bool) { GuardHandler("log option", [&] { LogOptionClicked(i); }); });
        pmi_LogOptions[static_cast<size_t>(i)] = item;
    }
    connect(lbx_Log, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmu_LogOptions->popup(lbx_Log->mapToGlobal(at)); });
}

// Called last in the constructor. The flag set here records that this window switched the
// exception log on and so has to switch it off again.
void TFrm_CorvanServerMonitor::FormCreate() {
    FTime = 0.0;
    // The exception logger exists only under the host CAM program; its file is a setting.
    const std::string host = FileNameWithoutExt(S(QCoreApplication::applicationFilePath()));
    if (SameText(host, "Velicam")) {
        TVdlMemIniFile& ini = CD().OpenIniFile();
        // Read before CloseIniFile, since ini is a reference to the file opened above. Without an
        // entry the log goes to ExceptionLog.txt, its name appended to the data folder.
        const std::string file =
            ini.ReadString("Monitor", "ExceptionLogFile", CD().Folder() + "ExceptionLog.txt");
        CD().CloseIniFile(false);
        SetExceptionLogFile(file);
        fExceptionLogger = true;
    }
}

bool TFrm_CorvanServerMonitor::TimerActive() const {
    return fDisplayTimer->isActive();
}

void TFrm_CorvanServerMonitor::FirstShow() {
    // Set before the lists are filled: should the filling stop halfway, a later show does not add
    // the entries a second time.
    fShown = true;
    resize(width(), 738);
    move(0, 0);
    // Makes the present width the smallest one; the user can widen the window but not narrow it
    // below this.
    setMinimumWidth(width());
    for (const auto& [code, name] : RequestTable())
        cbx_Request->AddItem(QString("%1: %2").arg(code).arg(name), -1, code);
    cbx_Request->setCurrentIndex(0);
    for (const TConfigRow& row : ToolConfigurationRows()) {
        cbx_ToolConfigurationChangeValue->AddItem(
            QString("%1: %2").arg(row.number).arg(row.description), -1, row.number);
    }
    cbx_ToolConfigurationChangeValue->setCurrentIndex(0);
    for (const TConfigRow& row : ProbeConfigurationRows()) {
        cbx_ProbeConfigurationChangeValue->AddItem(
            QString("%1: %2").arg(row.number).arg(row.description), -1, row.number);
    }
    cbx_ProbeConfigurationChangeValue->setCurrentIndex(0);
    // No cell has been selected by the user yet, so both handlers are called directly for column
    // 0, row 0.
    InputSelected(0, 0);
    OutputSelected(0, 0);
    const uint32_t options = fRuntime.LiveSettings().LogOptions();
    // Each action is ticked if its own bit is set. With options 5, item 2 gives 5 & 4 = 4 and is
    // ticked, item 1 gives 5 & 2 = 0 and is not.
    for (int i = 0; i < 6; ++i)
        pmi_LogOptions[static_cast<size_t>(i)]->setChecked((options & kLogOptionElements[i]) != 0);
    edt_StatusListenerThreadSleep->setValue(fRuntime.LiveSettings().StatusListenerThreadSleep());
    edt_CommandThreadSleep->setValue(fRuntime.LiveSettings().CommandThreadSleep());
}

void TFrm_CorvanServerMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    GuardHandler("monitor show", [this] {
        // The lists are filled before the timer starts, so the first tick already finds them.
        // Later shows only start the timer again.
        if (!fShown)
            FirstShow();
        fDisplayTimer->start();
    });
}

void TFrm_CorvanServerMonitor::closeEvent(QCloseEvent* event) {
    fDisplayTimer->stop();
    if (fExceptionLogger) {
        SetExceptionLogFile(std::string());
        // Cleared so that the destructor does not reset the log file a second time, when another
        // part of the program may have set one.
        fExceptionLogger = false;
    }
    // Closing hides the window; it lives on.
    event->accept();
}

void TFrm_CorvanServerMonitor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // No box while the window is hidden: queued messages wait for the next tick after a show.
    fDisplayTimer->stop();
}

void TFrm_CorvanServerMonitor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    GuardHandler("monitor resize", [this] { UpdateDisplay(); });
}

void TFrm_CorvanServerMonitor::DisplayTick() {
    // A box shown from within a tick runs its own event loop, in which the timer goes on firing.
    // Those ticks return here; otherwise they would take the next message and open a box on top of
    // the first.
    if (fBoxOpen)
        return;
    fBoxOpen = true;
    // Releases the flag on each way out, an exception included. Left set, it would stop all
    // further ticks.
    struct TRelease {
        bool& flag;
        ~TRelease() { flag = false; }
    } release{fBoxOpen};
    // Advances only for ticks that get past the check above, so FTime stands still while a box is
    // open.
    FTime += 0.5;
    AddLogEntry();
    UpdateDisplay();
}

// Empties the queue in one go. A message leaves the queue before its box is shown, and one queued
// in the meantime, for instance by a callback, is still taken in the same run.
void TFrm_CorvanServerMonitor::AddLogEntry() {
    while (std::optional<TMonitorMessage> message = fRuntime.TakeFirstMessage()) {
        // The newest line is on top, so the oldest is the one at the end that the limit removes.
        // Messages with a box are logged as well, since the line is added before the type is
        // looked at.
        lbx_Log->insertItem(0, Q(message->LogText));
        while (lbx_Log->count() > kMaxLogLines)
            delete lbx_Log->takeItem(lbx_Log->count() - 1);
        lbx_Log->setCurrentRow(0);
        if (message->MessageType != TMonitorMessage::TType::Box)
            continue;
        const THostMessageBox host = fRuntime.HostMessageBox();
        // Without a host box the message stays a log line: nothing is shown and its callback is
        // not called, as there is no answer to pass on.
        if (!host)
            continue;
        // The host gets the text as UTF-8; one box at a time, in the order queued.
        const int32_t answer = host(message->MessageBoxCode, message->MessageBoxText.c_str(),
                                    message->MessageBoxFlags);
        if (message->MessageBoxCallBack)
            message->MessageBoxCallBack(this, answer);
    }
}

int TFrm_CorvanServerMonitor::ShowBox(int code, const std::string& text, int flags) {
    // The window's own boxes go through the server's box hook; meanwhile no tick shows another.
    const bool wasOpen = fBoxOpen;
    fBoxOpen = true;
    int answer = 0;
    try {
        answer = ServerMessageBox(code, text, flags);
    } catch (...) {
        // A failing box must restore the flag as well, or the display would stand still from then
        // on. The exception goes on to the caller.
        fBoxOpen = wasOpen;
        throw;
    }
    fBoxOpen = wasOpen;
    return answer;
}

bool TFrm_CorvanServerMonitor::PlcConnected() const {
    return fPlc.Connected();
}

void TFrm_CorvanServerMonitor::LogOptionClicked(int item) {
    // Checked before use, because the item indexes both the actions and the bit values.
    if (item < 0 || item >= 6)
        return;
    QAction* action = pmi_LogOptions[static_cast<size_t>(item)];
    // The action's check state has been inverted by the click.
    fRuntime.LiveSettings().SetLogOption(static_cast<uint32_t>(kLogOptionElements[item]),
                                         action->isChecked());
}

void TFrm_CorvanServerMonitor::CounterResetClicked() {
    // The counts are kept in two places: the thread counters in the runtime, the PVI ones in the
    // PLC object. One button clears both.
    fRuntime.ResetThreadCounters();
    fPlc.ResetPviCounters();
}

}  // namespace Corvan

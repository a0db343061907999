#pragma once
// The server monitor: the server library's own service window. Twice a second it shows what the
// server and the PLC are doing (status grids, threads, axis positions, probe values), lets a
// service engineer drive single machine functions, send any PLC request, skip or clear the
// command queue and edit the tool and probe configuration, lists the server's log lines, and is
// the one place where the host's message-box callback is called: boxes that any server thread
// wants shown are queued by the runtime and shown here, on the GUI thread, one at a time, from
// the display tick.
//
// The window lives on the GUI thread from the first successful connection until the library
// goes; closing only hides it and stops its tick.

#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/forms/MonitorRuntime.h"
#include "server/forms/MonitorTables.h"
#include "server/pvi/BRTypes.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QSpinBox;
class QTimer;
class QPushButton;

namespace Corvan {

class TCategoryPanel;
class TColorStringGrid;
class TVdlButton;
class TVdlComboBox;
class TVdlEdit;
class TVdlStringEdit;
struct TGridCellState;
struct TGridCellStyle;

// A bar of text panels (the window's status bars).
class TPanelBar : public QWidget {
public:
    static constexpr int kBarHeight = 22;
    TPanelBar(const std::vector<std::pair<QString, int>>& panels, QWidget* parent = nullptr);
    QString Text(int panel) const;
    void SetText(int panel, const QString& text);
    int Count() const { return static_cast<int>(fPanels.size()); }

private:
    std::vector<QLabel*> fPanels;
};

class TFrm_CorvanServerMonitor : public QWidget {
public:
    static constexpr int kDisplayIntervalMs = 500;
    static constexpr int kMaxLogLines = 200;

    // The PLC is the runtime's (TMonitorRuntime::Plc); without a connected one the window shows
    // nothing of it.
    explicit TFrm_CorvanServerMonitor(TMonitorRuntime& runtime, QWidget* parent = nullptr);
    ~TFrm_CorvanServerMonitor() override;

    // Refreshes everything shown (only while the PLC connection is complete).
    void UpdateDisplay();
    // Takes every queued message: its log line into the list, boxes to the host one at a time.
    void AddLogEntry();
    // One display tick: messages, then the display. Never re-entered: a tick that comes while a
    // box is open (a host callback that runs an event loop) does nothing.
    void DisplayTick();
    bool BoxOpen() const { return fBoxOpen; }
    bool TimerActive() const;

    // Handlers of the manual functions and settings.
    void ManualFunctionClicked(int index);
    void SendRequestClicked();
    void SkipCurrentClicked();
    void ClearListClicked();
    void StartAxesWarmupClicked();
    void StopWarmupClicked();
    void ToggleOutputClicked();
    void ToolConfigurationChangeValueClicked();
    void ToolConfigurationDownloadClicked();
    void ToolConfigurationTakeTool1PositionClicked();
    void ToolConfigurationTakeZOffsetClicked();
    void ProbeConfigurationChangeValueClicked();
    void ProbeConfigurationDownloadClicked();
    void LogOptionClicked(int item);
    void CounterResetClicked();

    // The colour a grid cell is drawn with now (background, font), for checks.
    QColor CellBrush(TColorStringGrid* grid, int row, int column) const;
    // The picture index a manual-function button shows, and the picture of an index.
    int ManualFunctionPictureShown(int index) const;
    static QPixmap PicturePixmap(int index);

    // Controls, by the names of the window's design.
    std::vector<TCategoryPanel*> Panels;  // the thirteen panels in order
    TCategoryPanel *cpnl_CoordinateSystemConfiguration, *cpnl_SharedProbeConfiguration,
        *cpnl_ProbeConfiguration, *cpnl_ToolConfiguration, *cpnl_AxisInfos, *cpnl_Infos,
        *cpnl_Requests, *cpnl_Commands, *cpnl_ManualFunctions, *cpnl_Inputs, *cpnl_Outputs,
        *cpnl_Threads, *cpnl_Log;
    TColorStringGrid *sgr_ActiveCommands, *sgr_Infos, *sgr_AxisInfos, *sgr_Inputs, *sgr_Outputs,
        *sgr_Requests, *sgr_ToolConfiguration, *sgr_CoordinateSystemConfiguration,
        *sgr_ProbeConfiguration, *sgr_SharedProbeConfiguration, *sgr_PviItems;
    TPanelBar *stbr_Status, *stbr_Status2, *stb_CurrentInput, *stb_CurrentOutput;
    QListWidget* lbx_Log;
    QMenu* pmu_LogOptions;
    std::array<QAction*, 6> pmi_LogOptions{};
    QSpinBox *edt_StatusListenerThreadSleep, *edt_CommandThreadSleep;
    TVdlButton* btn_CounterReset;
    QLineEdit *lbl_StatusListenerThread, *lbl_CommandThread, *lbl_PviAnswerThread,
        *lbl_PviConnectionThread, *lbl_PviAnswerItems;
    std::vector<TVdlButton*> bgr_ManualFunctions;
    TVdlComboBox *cbx_Request, *cbx_ToolConfigurationChangeValue,
        *cbx_ProbeConfigurationChangeValue;
    TVdlEdit *edt_Param1, *edt_Param2, *edt_Param4, *edt_Param5, *edt_ToolConfigurationChangeValue,
        *edt_ProbeConfigurationChangeValue;
    TVdlStringEdit* edt_Param3;
    TVdlButton *btn_SendRequest, *btn_SkipCurrent, *btn_ClearList, *btn_StartAxesWarmup,
        *btn_StopWarmup, *btn_ToggleOutput, *btn_ToolConfigurationChangeValue,
        *btn_ToolConfigurationDownload, *btn_ToolConfigurationTakeTool1Position,
        *btn_ToolConfigurationTakeZOffset, *btn_ProbeConfigurationChangeValue,
        *btn_ProbeConfigurationDownload;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPanels();
    void BuildConfigurationPanels();
    void BuildStatusPanels();
    void BuildManualFunctions();
    void BuildThreadsAndLog();
    void FormCreate();
    void FirstShow();

    // Status grids.
    void SetupGrid(TColorStringGrid* grid, const std::vector<std::pair<const char*, int>>& columns,
                   int rows, int fixedRows, int fixedCols, int rowHeight = 20);
    void FillActiveCommands();
    void FillInfos();
    void FillAxisInfos();
    void FillInputsOutputs();
    void FillRequests();
    void FillToolConfiguration();
    void FillCoordinateSystem();
    void FillProbeConfiguration();
    void FillSharedProbeConfiguration();
    // One of the four configuration grids: number, description and value of each row.
    void FillConfigurationGrid(TColorStringGrid* grid, const std::vector<TConfigRow>& rows,
                               const std::vector<QString>& values);
    void FillThreads();
    void FillStatusBars();
    void UpdateManualFunctionPictures();
    void InputSelected(int column, int row);
    void OutputSelected(int column, int row);
    void GridColor(TColorStringGrid* grid, int row, int column, const TGridCellState& state,
                   TGridCellStyle& style) const;

    // Actions.
    int SendLogged(const std::string& action, int32_t request, int32_t p1, double p2,
                   const std::string& p3, int32_t p4, double p5);
    void RequestErrorReport(int32_t request, int result);
    int ShowBox(int code, const std::string& text, int flags);
    bool PlcConnected() const;

    TMonitorRuntime& fRuntime;
    TMonitorPlc& fPlc;
    QTimer* fDisplayTimer;
    bool fShown = false;
    double FTime = 0.0;
    bool fBoxOpen = false;  // a tick is running or a box of this window is open
    bool fExceptionLogger = false;
    std::vector<int> fPictures;

    // The PLC values of the last refresh, read by the colour handlers.
    bool fConnected = false;
    std::vector<int32_t> fInfo;
    std::vector<tBRRequestStatus> fStatus;
    std::vector<tBRAchsInfo> fAxes;
    std::vector<bool> fInputs;
    std::vector<bool> fOutputs;
    std::vector<double> fPlcTool;
    std::vector<TMonitorCommand> fCommands;
    TMonitorToolConfiguration fTool;
};

}  // namespace Corvan

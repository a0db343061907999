#pragma once
// The control monitor window: a small frameless window, always on top, that shows while the
// server starts, ends or waits for the PLC runtime through its control port (the logic of
// server/monitor/ControlMonitor.h). The wait runs on a thread of its own; the window shows its
// blinking "Please wait!", the socket state, the runtime's state and a log list, and closes when
// the awaited state is reached or the operator closes it.

#include <QLabel>
#include <QListWidget>
#include <memory>
#include <thread>

#include "server/forms/VdlForm.h"
#include "server/monitor/ControlMonitor.h"

namespace Corvan {

class TFrm_ControlMonitor : public TVdlForm {
    Q_OBJECT

public:
    explicit TFrm_ControlMonitor(TControlMonitorSettings settings, QWidget* parent = nullptr);
    ~TFrm_ControlMonitor() override;

    // Each shows the window modally and returns when it closes.
    TControlMonitorResult WaitForStart(bool allowServiceMode);
    TControlMonitorResult WaitForShutDown();
    TControlMonitorResult WaitForRestart();

    // Ends the wait as the close panel does (GUI thread).
    void CloseByOperator();
    // The logic under the window while a wait runs (null otherwise).
    TControlMonitor* Monitor() const { return fMonitor.get(); }

    QLabel* lbl_Modus;
    QLabel* lbl_Wait;
    QLabel* lbl_SocketStatus;
    QLabel* lbl_AR010Response;
    QLabel* pnl_Close;
    QListWidget* lbx_Log;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void reject() override;

private:
    TControlMonitorResult Run(TControlMonitorMode mode, bool allowServiceMode);

    const TControlMonitorSettings fSettings;
    std::unique_ptr<TControlMonitor> fMonitor;
};

}  // namespace Corvan

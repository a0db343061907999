/*
 * Shows a small modal window while a blocking wait for the runtime goes on in a second thread. The
 * three public waits differ in the mode they hand to Run, which starts the thread, stays in the
 * modal loop and returns the result of the wait. Widgets are touched on the GUI thread alone: what
 * the monitor reports is posted there as jobs. Closing works the other way round, as the
 * operator's request goes to the monitor and the window follows when the wait has ended.
 */
#include "server/forms/FrmControlMonitor.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "server/base/CommonData.h"
#include "server/forms/VdlCommon.h"

namespace Corvan {

namespace {

QPixmap ClosePicture() {
    QPixmap picture(44, 44);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0, 0), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(12, 12, 32, 32);
    p.drawLine(32, 12, 12, 32);
    return picture;
}

}  // namespace

TFrm_ControlMonitor::TFrm_ControlMonitor(TControlMonitorSettings settings, QWidget* parent)
    : TVdlForm(parent), fSettings(std::move(settings)) {
    setObjectName("Frm_ControlMonitor");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(608, 226);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, 608, 226);

    auto* logo = new QLabel("CorvanServer", panel);
    QFont logoFont = logo->font();
    logoFont.setPointSize(20);
    logoFont.setBold(true);
    logo->setFont(logoFont);
    logo->setGeometry(16, 12, 300, 40);

    lbl_Modus = new QLabel("Waiting for the PLC runtime to start", panel);
    QFont big = lbl_Modus->font();
    big.setPointSize(14);
    lbl_Modus->setFont(big);
    lbl_Modus->setGeometry(16, 70, 576, 30);
    lbl_Wait = new QLabel("Please wait!", panel);
    lbl_Wait->setFont(big);
    lbl_Wait->setGeometry(16, 110, 576, 30);
    SetVdlTag(lbl_Wait, 1);
    lbl_SocketStatus = new QLabel(panel);
    lbl_SocketStatus->setGeometry(16, 190, 280, 22);
    lbl_AR010Response = new QLabel(panel);
    lbl_AR010Response->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_AR010Response->setGeometry(300, 190, 292, 22);
    pnl_Close = new QLabel(panel);
    pnl_Close->setPixmap(ClosePicture());
    pnl_Close->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // 608 - 44 - 10 = 554, which leaves 10 pixels to the right edge and the same above.
    pnl_Close->setGeometry(608 - 44 - 10, 10, 44, 44);
    pnl_Close->setCursor(Qt::PointingHandCursor);
    // The log list lies below the visible area, as in the design.
    lbx_Log = new QListWidget(this);
    lbx_Log->setGeometry(0, 240, 608, 120);
    // Plain text keeps Qt from reading a caption or a reported state that contains angle brackets
    // as markup.
    for (QLabel* label : {lbl_Modus, lbl_Wait, lbl_SocketStatus, lbl_AR010Response})
        label->setTextFormat(Qt::PlainText);
}

TFrm_ControlMonitor::~TFrm_ControlMonitor() = default;

TControlMonitorResult TFrm_ControlMonitor::WaitForStart(bool allowServiceMode) {
    return Run(TControlMonitorMode::cmm_WaitForStart, allowServiceMode);
}

TControlMonitorResult TFrm_ControlMonitor::WaitForShutDown() {
    return Run(TControlMonitorMode::cmm_WaitForTermination, false);
}

TControlMonitorResult TFrm_ControlMonitor::WaitForRestart() {
    return Run(TControlMonitorMode::cmm_WaitForRestart, false);
}

TControlMonitorResult TFrm_ControlMonitor::Run(TControlMonitorMode mode, bool allowServiceMode) {
    const bool start = mode == TControlMonitorMode::cmm_WaitForStart;
    // Shutdown and restart share caption 260. An empty caption falls back to the English texts
    // below.
    const QString text = Q(ReadTextStr("Captions", start ? "261" : "260"));
    lbl_Modus->setText(!text.isEmpty() ? text
                       : start         ? QString("Waiting for the PLC runtime to start")
                                       : QString("Waiting for the PLC runtime to shut down"));
    lbl_Wait->setVisible(true);

    // What the wait reports reaches the window through the GUI thread's job queue.
    TControlMonitor::TObserver observer;
    // The jobs run later than the report that posted them, so they hold copies of its values and
    // not references.
    observer.OnBlink = [this](bool visible) {
        PostToGuiThread([this, visible] { lbl_Wait->setVisible(visible); });
    };
    observer.OnSocketStatus = [this](const std::string& status) {
        PostToGuiThread([this, status] { lbl_SocketStatus->setText(Q(status)); });
    };
    observer.OnRuntimeResponse = [this](const std::string& state) {
        PostToGuiThread([this, state] { lbl_AR010Response->setText(Q(state)); });
    };
    observer.OnLog = [this](const std::string& line) {
        PostToGuiThread([this, line] { lbx_Log->addItem(Q(line)); });
    };
    fMonitor = std::make_unique<TControlMonitor>(fSettings, observer);
    // Keeps this value if the mode is cmm_Unknown, where no wait runs. The thread writes it
    // through a reference to this local, so it may be read only after the join.
    TControlMonitorResult result = TControlMonitorResult::Closed;
    std::thread wait([this, mode, allowServiceMode, &result] {
        switch (mode) {
            case TControlMonitorMode::cmm_WaitForStart:
                result = fMonitor->WaitForStart(allowServiceMode);
                break;
            case TControlMonitorMode::cmm_WaitForTermination:
                result = fMonitor->WaitForShutDown();
                break;
            case TControlMonitorMode::cmm_WaitForRestart:
                result = fMonitor->WaitForRestart();
                break;
            case TControlMonitorMode::cmm_Unknown:
                break;
        }
        // Posted as the thread's last act, so the jobs it posted before are already queued when
        // the modal loop is told to end.
        PostToGuiThread([this] { done(QDialog::Accepted); });
    });
    ShowModal();
    // The window may have closed before the wait ended (the operator): end it and wait.
    fMonitor->Close();
    wait.join();
    // Everything the wait posted names this window: run it while the window still exists.
    ProcessGuiJobs();
    lbl_Wait->setVisible(false);
    fMonitor.reset();
    return result;
}

// While a wait runs this does not close the window. The monitor ends its wait, the thread posts
// done, and Run still gets a result. Without a wait there is nobody to post it, so the dialog is
// closed here.
void TFrm_ControlMonitor::CloseByOperator() {
    if (fMonitor != nullptr)
        fMonitor->Close();
    else
        done(QDialog::Rejected);
}

void TFrm_ControlMonitor::reject() {
    // Esc or a close request: the wait ends, the window closes when it has.
    CloseByOperator();
}

void TFrm_ControlMonitor::mousePressEvent(QMouseEvent* event) {
    // The geometry of pnl_Close is in its parent panel's coordinates and the event's position in
    // the form's, so the point is converted before the test. A QLabel showing a picture ignores
    // mouse presses, which is why they arrive here.
    if (pnl_Close->geometry().contains(
            pnl_Close->parentWidget()->mapFrom(this, event->position().toPoint()))) {
        GuardHandler("close panel", [this] { CloseByOperator(); });
        event->accept();
        return;
    }
    TVdlForm::mousePressEvent(event);
}

}  // namespace Corvan

// Pictures of the server's windows for a person to look at: the monitor with every panel open and
// live values from plcsim, the control monitor window and a form with every touch control. The
// pictures go to $TARVO_SCREENSHOT_DIR when it is set (run under Xvfb with QT_QPA_PLATFORM=xcb
// for real window decorations and fonts), else into the test's own folder.

#include <QApplication>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstdlib>

#include "../pvi/ServerPlcFixture.h"
#include "FakeRuntime.h"
#include "FormsTestSupport.h"
#include "server/forms/CategoryPanel.h"
#include "server/forms/FrmControlMonitor.h"
#include "server/forms/FrmCorvanServerMonitor.h"
#include "server/forms/RandformBox.h"
#include "server/forms/SoftkeyList.h"
#include "server/forms/VdlButton.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlLabel.h"

// Each test builds one window, fills it with fixed or simulator data, shows it and hands it to
// Save, which renders the widget and writes a PNG named after the window. The checks cover only
// the steps up to a written file; no picture is compared with a reference, so a changed layout
// does not fail here. The monitor test needs a connected exchange from its fixture, while the
// other two set their widgets directly.
TARVO_SUITES_WITHOUT_SIMULATOR(Screenshots);

using namespace Corvan;

namespace {

QString PictureFolder() {
    const char* dir = std::getenv("TARVO_SCREENSHOT_DIR");
    return dir != nullptr ? QString::fromLocal8Bit(dir)
                          : QString::fromStdString(std::filesystem::current_path().string());
}

// Pending events run first, so that queued layout and paint work is done before the grab. The file
// format follows from the .png suffix. QPixmap::save creates no folders, so a missing target
// folder makes the second check fail; both checks let the test run on.
void Save(QWidget& window, const char* name) {
    QCoreApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull()) << name;
    EXPECT_TRUE(picture.save(PictureFolder() + "/" + name + ".png")) << name;
}

}  // namespace

// TEST_F takes the suite name from the fixture class, so this empty subclass gives the test its
// own suite name.
class ServerMonitorScreenshot : public testsupport::ServerPlcFixture {};

TEST_F(ServerMonitorScreenshot, TheMonitorWithEveryPanelOpen) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Qt paints a picture this large on its own thread pool, which the race "
                    "checker cannot follow; the picture is taken in the other builds";
#endif
    // A failed ASSERT returns from the test body, so no window is built without a connection.
    ASSERT_TRUE(ConnectAndWait());
    formstest::FakeRuntime runtime;
    runtime.commands = {{3, 7, "job 1234", true, "Start cycle", "eye R"},
                        {4, 0, "", false, "Stop", ""}};
    runtime.tool.ToolLengths = {101.5, 98.25, 100.0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        runtime.QueueLine("log line " + std::to_string(i));
    runtime.exchange = strg.get();
    // Locals are destroyed in reverse order, so the monitor goes before the runtime it was given.
    TFrm_CorvanServerMonitor monitor(runtime);
    monitor.show();
    for (TCategoryPanel* panel : monitor.Panels)
        panel->SetCollapsed(false);
    ASSERT_TRUE(strg->ReadAllInfoItems());
    monitor.DisplayTick();
    // The window is taller than any screen: its scroll area is pictured whole.
    monitor.resize(monitor.width(), 5200);
    monitor.UpdateDisplay();
    Save(monitor, "server-monitor");
}

TEST(Screenshots, TheControlMonitorWindow) {
    TControlMonitorSettings s;
    TFrm_ControlMonitor window(s);
    // The texts are written straight into the widgets, so the picture needs no open socket.
    window.lbl_Modus->setText("Shutdown");
    window.lbl_SocketStatus->setText("Socket status: socket open");
    window.lbl_AR010Response->setText("running");
    window.lbx_Log->addItems({"Socket status: socket open", "AR010 response: running"});
    window.show();
    Save(window, "control-monitor");
}

TEST(Screenshots, TheTouchControls) {
    QWidget form;
    form.setWindowTitle("Touch controls");
    // The form lives on the stack and is the parent of the layout and the controls; its destructor
    // deletes them, so none is deleted here.
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new TVdlEdit(&form);
    edit->SetNumericType(TNumericType::ntFloatFix);
    edit->SetDecimals(2);
    edit->SetValue(12.5);
    auto* locked = new TVdlEdit(&form);
    locked->SetValue(3);
    locked->SetIsLocked(true);
    auto* button = new TVdlButton(&form);
    button->SetCaption("Touch~button");
    button->setMinimumHeight(48);
    auto* latched = new TVdlButton(&form);
    latched->SetCaption("Latched");
    latched->SetRastend(true);
    latched->SetDown(true);
    auto* combo = new TVdlComboBox(&form);
    for (int i = 0; i < 3; ++i)
        combo->AddItem(QString("Item %1").arg(i), -1, i);
    combo->setCurrentIndex(1);
    auto* label = new TVdlLabel(&form);
    label->setMinimumWidth(200);
    label->SetCaption("Name");
    label->SetDots(true);
    auto* text = new TVdlStringEdit(&form);
    text->setText("Text edit");
    auto* shape = new TRandformBox(&form);
    shape->setFixedSize(160, 160);
    shape->SetSupport(true);
    QStringList radii;
    // The 36 radii swing between 20 and 30 in steps of 20 degrees, two full waves: i = 0 gives 30,
    // i = 9 gives 20, i = 18 gives 30 again.
    for (int i = 0; i < 36; ++i)
        radii << QString::number(25.0 + 5.0 * std::cos(i * 3.14159265 / 9.0));
    auto* bar = new TSoftkeyList(&form);
    bar->setFixedHeight(40);
    bar->SetButtonCount(8);
    // Seven of the eight buttons get a caption, "F1~Key" to "F7~Key"; the last is pictured without
    // one being set.
    for (int i = 0; i < 7; ++i)
        bar->Button(i)->SetSoftCaption(QString("F%1~Key").arg(i + 1));
    // The list names its element type because the pointers have different classes and a bare
    // braced list could not deduce one. Its order is the order from top to bottom.
    for (QWidget* w : std::initializer_list<QWidget*>{edit, locked, button, latched, combo, label,
                                                      text, shape, bar})
        layout->addWidget(w);
    form.resize(640, 600);
    form.show();
    shape->SetRandData("shape", radii);
    Save(form, "touch-controls");
}

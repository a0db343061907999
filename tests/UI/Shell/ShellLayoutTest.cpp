// The layout check on the shell's forms as they show: the main screens' base form with its
// keypad and status bar, the busy box, the wait form and the shutdown dialog.

#include <QtTest>
#include <cstdio>

#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "UI/Shell/Statusscreen.h"
#include "src/utils/core/NClock.h"

namespace {

class NoActions : public TShutdownActions {
public:
    bool HasMachineLink() const override { return true; }
    void SendCellShutdown() override {}
    void ResetTechnicianType() override {}
    void SaveSettings() override {}
    void StopMachine() override {}
    void ShutDownControl() override {}
    void PowerOff() override {}
    std::string GetDataFolder() const override { return "."; }
};

// Shows the window, checks it and prints its findings (the test's log keeps each form's count).
std::vector<uitest::TLayoutFinding> Checked(QWidget& form, const char* name) {
    form.show();
    QCoreApplication::sendPostedEvents();
    const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
    std::printf("layout %s: %s\n", name, uitest::DescribeLayout(findings).c_str());
    form.hide();
    return findings;
}

}  // namespace

class ShellLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void ShellFormsFit() {
        TBlankForm blank;
        TBusyBoxScreen busy(nullptr);
        TStatusForm status;
        NoActions actions;
        TShutdownForm shutdown(actions, &busy, nullptr);
        std::vector<uitest::TLayoutFinding> all;
        for (auto [form, name] : {std::pair<QWidget*, const char*>{&blank, "blank form"},
                                  {&busy, "busy box"},
                                  {&status, "wait form"},
                                  {&shutdown, "shutdown dialog"}}) {
            for (const uitest::TLayoutFinding& finding : Checked(*form, name)) {
                all.push_back({std::string(name) + ": " + finding.control, finding.problem});
            }
        }
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }
};

TARVO_QT_TEST(ShellLayoutTest)
#include "ShellLayoutTest.moc"

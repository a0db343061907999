// The shutdown dialog's three answers: what each way out does, in order, and what Cancel
// leaves alone; "Shut Down" only with a machine link.

#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "Qt/QtTestMain.h"
#include "UI/App/MachineShutdownActions.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "src/utils/core/NClock.h"
#include "support/TempDir.h"

namespace {

// Each action adds one word to a single list, so comparing the list checks the order of the steps
// as well as their presence. The dialog is given this object by reference, so it is declared first
// and outlives the dialog.
class RecordingActions : public TShutdownActions {
public:
    bool HasMachineLink() const override { return link; }
    void SendCellShutdown() override { calls.push_back("cell"); }
    void ResetTechnicianType() override { calls.push_back("technician"); }
    void SaveSettings() override { calls.push_back("save"); }
    void StopMachine() override { calls.push_back("stop"); }
    void ShutDownControl() override { calls.push_back("control"); }
    void PowerOff() override { calls.push_back("power"); }
    std::string GetDataFolder() const override { return folder; }
    bool link = true;
    std::string folder;
    QStringList calls;
};

// The temporary stream closes at the end of the statement, so the file is complete on return. The
// folder must already exist, as a stream does not create it.
void Touch(const std::filesystem::path& file) {
    std::ofstream(file) << "x";
}

}  // namespace

class ShutdownFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void Answers_data() {
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("tempEmptied");
        QTest::newRow("exit") << true << "Exit" << TShutdownForm::kExit
                              << QStringList{"technician", "save"} << true;
        // Exit takes the same two steps with or without the link; only the Shut Down button
        // depends on it.
        QTest::newRow("exit offline")
            << false << "Exit" << TShutdownForm::kExit << QStringList{"technician", "save"} << true;
        QTest::newRow("cancel") << true << "Cancel" << TShutdownForm::kCancel << QStringList{}
                                << false;
        // The settings are saved before the machine is stopped, and the power goes last, after the
        // control has been shut down.
        QTest::newRow("shut down")
            << true << "Shut Down" << TShutdownForm::kShutDown
            << QStringList{"cell", "technician", "save", "stop", "control", "power"} << true;
    }
    void Answers() {
        QFETCH(bool, link);
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(QStringList, calls);
        QFETCH(bool, tempEmptied);
        testsupport::TempDir dir;
        const std::filesystem::path temp = std::filesystem::path(dir.Path()) / "temp";
        std::filesystem::create_directories(temp / "roughing");
        Touch(temp / "a.csv");
        // A file one level down, to show how deep the emptying goes: it must survive every answer,
        // while a.csv directly in temp goes with Exit and Shut Down.
        Touch(temp / "roughing" / "b.csv");
        RecordingActions actions;
        actions.link = link;
        actions.folder = dir.Path();
        TBusyBoxScreen busy(nullptr);
        TShutdownForm form(actions, &busy, nullptr);
        // exec() blocks until a button ends the dialog, so the press is queued first and runs
        // inside the dialog's loop.
        QTimer::singleShot(0, &form, [&] {
            QCOMPARE(form.GetShutDownButton()->isEnabled(), link);
            QPushButton* pressed = button == "Exit"     ? form.GetExitButton()
                                   : button == "Cancel" ? form.GetCancelButton()
                                                        : form.GetShutDownButton();
            pressed->click();
        });
        QCOMPARE(form.exec(), answer);
        QCOMPARE(actions.calls, calls);
        QCOMPARE(std::filesystem::exists(temp / "a.csv"), !tempEmptied);
        QVERIFY(std::filesystem::exists(temp / "roughing" / "b.csv"));
        // After Shut Down the busy box stays up although the dialog has ended, so the test takes
        // it down itself.
        QCOMPARE(busy.isVisible(), button == "Shut Down");
        busy.done(0);
    }

    // The temp folder under a data folder whose path is long and not ASCII is emptied all the
    // same: the path is used whole.
    void EmptiesTheTempFolderOfALongPath() {
        testsupport::TempDir dir;
        std::filesystem::path folder = std::filesystem::path(dir.Path());
        // Each level adds 19 characters and a separator, so 30 levels give at least 600, well over
        // the 300 checked below, while each single name stays short.
        for (int i = 0; i < 30; ++i) {
            folder /= "Ölmühle-Verzeichnis";
        }
        std::filesystem::create_directories(folder / "temp");
        Touch(folder / "temp" / "x.txt");
        QVERIFY(folder.string().size() > 300);
        // Static, so it needs neither a dialog nor actions, only the data folder; the temp folder
        // itself must remain.
        TShutdownForm::EmptyTempFolder(folder.string());
        QVERIFY(!std::filesystem::exists(folder / "temp" / "x.txt"));
        QVERIFY(std::filesystem::exists(folder / "temp"));
    }

    // Closing a main screen asks through the dialog; Cancel keeps the screen, Exit ends.
    void MainScreenCloseAsksTheDialog() {
        testsupport::TempDir dir;
        RecordingActions actions;
        actions.folder = dir.Path();
        TShutdownForm dialog(actions, nullptr, nullptr);
        dialog.InstallAsCloseQuestion();
        int terminated = 0;
        // Counts the call in place of ending the program, so the test can go on after Exit.
        TBlankForm::SetTerminate([&] { ++terminated; });
        TBlankForm screen;
        screen.show();
        // The order matters: Cancel must leave the screen visible for the second close() to ask
        // again, and Exit then closes it.
        for (QPushButton* button : {dialog.GetCancelButton(), dialog.GetExitButton()}) {
            QTimer::singleShot(0, &dialog, [button] { button->click(); });
            screen.close();
        }
        QVERIFY(!screen.isVisible());
        // One call after two closes: Cancel added neither a termination nor an action to the
        // lists.
        QCOMPARE(terminated, 1);
        QCOMPARE(actions.calls, (QStringList{"technician", "save"}));
        TBlankForm::SetTerminate(nullptr);
    }

    void PowerOffOnlyWhenTheSettingAllowsIt() {
        for (bool allowed : {false, true}) {
            int powered = 0;
            // With no machine given, HasMachineLink() must be false whatever the setting is; the
            // callback takes the place of the real power-off and counts it.
            TMachineShutdownActions actions(nullptr, ".", allowed, [&] { ++powered; });
            actions.PowerOff();
            QCOMPARE(powered, allowed ? 1 : 0);
            QVERIFY(!actions.HasMachineLink());
        }
    }
};

TARVO_QT_TEST(ShutdownFormTest)
#include "ShutdownFormTest.moc"

// Every dialog the screens open can be left: opened as the screens open it, each is closed by
// its own leaving button (the keypad's Exit where it has the keypad) and by Escape, and is no
// longer on screen.

#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Qt/QtTestMain.h"
#include "Tools/ToolRig.h"
#include "UI/App/MainScreens.h"
#include "UI/Backup/DownloadForm.h"
#include "UI/Backup/InternetUpdateForm.h"
#include "UI/Backup/RestoreBackupForm.h"
#include "UI/Backup/UpdateSoftwareForm.h"
#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/SpindleRefToChuckForm.h"
#include "UI/Dialogs/SelectFrameForm.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Material/MaterialDialogs.h"
#include "UI/Setup/CommLogForm.h"
#include "UI/Shell/Shutdownunit.h"
#include "UI/Tools/ToolDetailForm.h"
#include "UiTestSupport.h"
#include "src/utils/setup/NParam.h"
#include "support/SilentPort.h"

namespace {

// The tool screen over a catalogue with a cutter at position 1, whose details the dialog shows.
struct DialogWorld {
    tooltest::ToolRig tools{{{1, NToolType::Cutter, 3}}};
    TInertShutdownActions shutdown;
    NDoubleParam x;
    NDoubleParam y;
    // The download stays under way until it is left.
    testsupport::SilentPort downloads;
    DialogWorld() {
        x.Init(6.0, 2.0, 10.0, "x");
        y.Init(6.0, 2.0, 10.0, "y");
    }
};

using TMaker = std::function<std::unique_ptr<QDialog>(DialogWorld&)>;

struct TDialogCase {
    const char* name;
    // The button that leaves the dialog: its object name or its caption.
    const char* leave;
    TMaker make;
};

const std::vector<TDialogCase>& Cases() {
    static const std::vector<TDialogCase> cases = {
        {"TRestoreBackupForm", "CancelButton",
         [](DialogWorld&) { return std::make_unique<TRestoreBackupForm>(nullptr); }},
        {"TCalibrateToolSizeForm", "KeyExit",
         [](DialogWorld& world) {
             return std::make_unique<TCalibrateToolSizeForm>(world.tools.rig->context, nullptr, 1);
         }},
        {"TSelectFrameForm", "CancelButton",
         [](DialogWorld&) {
             TFrameChooserLibrary library;
             library.buildTree = [](CFrameTree&) {};
             library.deleteFrame = [](const std::string&, const std::string&, int32_t) {};
             auto dialog = std::make_unique<TSelectFrameForm>(library, NSetup::Program(), nullptr);
             dialog->FillTree();
             return dialog;
         }},
        {"TCommLogForm", "OK",
         [](DialogWorld&) { return std::make_unique<TCommLogForm>(nullptr); }},
        {"TLmatidForm", "LmatidCustomButton",
         [](DialogWorld&) { return std::make_unique<TLmatidForm>(nullptr); }},
        {"TShutdownForm", "Cancel",
         [](DialogWorld& world) {
             return std::make_unique<TShutdownForm>(world.shutdown, nullptr, nullptr);
         }},
        {"TPasswordForm", "KeyExit",
         [](DialogWorld&) { return std::make_unique<TPasswordForm>(NSetup::Program(), nullptr); }},
        {"TToolDetailForm", "KeyExit",
         [](DialogWorld& world) {
             return std::make_unique<TToolDetailForm>(world.tools.rig->context,
                                                      world.tools.tools.get(), 1,
                                                      *NToolDetailKinds::For(NToolType::Cutter, 3));
         }},
        {"TDownloadForm", "CancelButton",
         [](DialogWorld& world) {
             auto dialog = std::make_unique<TDownloadForm>(nullptr);
             dialog->SetServer(world.downloads.Url());
             return dialog;
         }},
        {"TSpindleRefToChuckForm", "KeyExit",
         [](DialogWorld& world) {
             return std::make_unique<TSpindleRefToChuckForm>(&world.x, &world.y, nullptr);
         }},
        {"TAddMaterialForm", "CancelButton",
         [](DialogWorld&) { return std::make_unique<TAddMaterialForm>(nullptr, nullptr); }},
        {"TInternetUpdateForm", "CloseButton",
         [](DialogWorld&) { return std::make_unique<TInternetUpdateForm>(nullptr); }},
        {"TUpdateSoftwareForm", "CancelButton",
         [](DialogWorld&) { return std::make_unique<TUpdateSoftwareForm>(nullptr); }},
    };
    return cases;
}

const TDialogCase* Case(const QString& name) {
    for (const TDialogCase& entry : Cases()) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

QPushButton* LeavingButton(QDialog& dialog, const char* leave) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->objectName() == leave || button->text() == leave) {
            return button;
        }
    }
    return nullptr;
}

// Delivers what the touch or key posted (the keypad posts its codes).
void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace

class DialogsCloseTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSaved = NSetup::Program(); }
    void cleanup() { NSetup::Program() = mSaved; }

    // The table covers the dialogs the screens open; the busy box and the warm-up dialog leave
    // with the machine's work they stand for (there Escape is Abort or Cancel: BusyBoxTest and
    // WarmupFormTest).
    void EveryOpenedDialogIsInTheTable() {
        for (const std::string& name : DialogNames()) {
            const bool own = name == "TTempKeypadFrame" || name == "TTempPreviewFrame" ||
                             name == "TBusyBoxScreen" || name == "TWarmupForm";
            QVERIFY2(own || Case(QString::fromStdString(name)) != nullptr, name.c_str());
        }
    }

    void LeftByItsButtonAndByEscape_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("escape");
        for (const TDialogCase& entry : Cases()) {
            QTest::addRow("%s button", entry.name) << QString(entry.name) << false;
            QTest::addRow("%s Escape", entry.name) << QString(entry.name) << true;
        }
    }
    void LeftByItsButtonAndByEscape() {
        QFETCH(QString, dialog);
        QFETCH(bool, escape);
        const TDialogCase* entry = Case(dialog);
        QVERIFY(entry != nullptr);
        DialogWorld world;
        std::unique_ptr<QDialog> shown = entry->make(world);
        shown->open();
        Settle();
        QVERIFY(shown->isVisible());
        if (escape) {
            QWidget* target = shown->focusWidget() != nullptr ? shown->focusWidget() : shown.get();
            QTest::keyClick(target, Qt::Key_Escape);
        } else {
            QPushButton* button = LeavingButton(*shown, entry->leave);
            QVERIFY2(button != nullptr, entry->leave);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // A dialog whose work is under way closes once that work has stopped.
        QTRY_VERIFY2(!shown->isVisible(), qPrintable(dialog));
        QVERIFY(world.tools.boxes.Shown().empty());
    }

private:
    NSetup mSaved;
};

TARVO_QT_TEST(DialogsCloseTest)

#include "DialogsCloseTest.moc"

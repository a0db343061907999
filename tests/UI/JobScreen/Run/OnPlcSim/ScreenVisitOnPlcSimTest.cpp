// A visit of every main screen over the shipped machine on plcsim (offscreen platform), the way
// the program builds them: the job screen over the program's machine environment, the other
// seven through the registry, reached by their navigation columns; every dialog a screen opens
// without a cycle is opened by its button and left with no edit. Nothing under the run folder's
// setup/ changes; each screen's controls that only choose what it shows (pages, positions, list
// rows) are touched on the way.
//
// Not opened here: the spindle-to-chuck measurement (a step of a calibration cycle), the internet
// update window's version list where no local FTP server can run (the window closes on its failed
// login), the warm-up form (its question has only OK, and the form then runs the spindle), the
// probe display (its button is enabled once a cycle has probed), the diagnostics' machine and
// collision displays (OpenGL views, which the offscreen platform cannot show), and the host
// material code chooser and the download wait form, which no screen opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "JobScreen/Run/ShippedScreenRig.h"
#include "Screens/ScreenRig.h"
#include "UI/App/JobMachineEnvironment.h"
#include "UI/App/JobScreenCompanions.h"
#include "UI/App/MachineShutdownActions.h"
#include "UI/App/MainForms.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Shutdownunit.h"
#include "UI/Shell/Statusscreen.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/utils/devices/NUsbDrive.h"
#include "support/LocalFtpServer.h"

namespace {

namespace fs = std::filesystem;

// Every file below the folder, by its path inside it, with its bytes. The temporary file of a
// save on its way ("<name>.tmp<process>.<n>", renamed over the file when written) is left out:
// the settings' own saving thread may be writing one as the folder is read, and what it puts in
// place is compared with the file it replaces.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    static const std::regex temporary(R"(.*\.tmp[0-9]+\.[0-9]+$)");
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() ||
            std::regex_match(entry.path().filename().string(), temporary)) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What changed, file by file: the lines only the one or the other holds.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
    std::ostringstream out;
    std::set<std::string> names;
    for (const auto& [name, bytes] : before) {
        names.insert(name);
    }
    for (const auto& [name, bytes] : after) {
        names.insert(name);
    }
    for (const std::string& name : names) {
        const auto was = before.find(name);
        const auto is = after.find(name);
        if (was == before.end() || is == after.end()) {
            out << name << (was == before.end() ? ": written anew\n" : ": removed\n");
            continue;
        }
        if (was->second == is->second) {
            continue;
        }
        out << name << ":\n";
        const std::vector<std::string> old = Lines(was->second);
        const std::vector<std::string> now = Lines(is->second);
        const std::multiset<std::string> oldSet(old.begin(), old.end());
        const std::multiset<std::string> nowSet(now.begin(), now.end());
        // Each line as often as the one side holds it more than the other.
        for (const std::string& line : std::set<std::string>(old.begin(), old.end())) {
            for (size_t n = nowSet.count(line); n < oldSet.count(line); ++n) {
                out << "  - " << line << "\n";
            }
        }
        for (const std::string& line : std::set<std::string>(now.begin(), now.end())) {
            for (size_t n = oldSet.count(line); n < nowSet.count(line); ++n) {
                out << "  + " << line << "\n";
            }
        }
        if (old == now) {
            out << "  (the same lines, other bytes)\n";
        }
    }
    return out.str();
}

// Answers each box as an operator who changes nothing: Cancel or No where the box offers it, else
// its first button; keeps what it was shown.
class LeavingMessages : public NMessageService {
public:
    int Show(const std::string& caption, const std::string& text, uint32_t flags) override {
        shown.push_back(caption + ": " + text);
        switch (flags & NMessageBox::kButtonMask) {
            case NMessageBox::kOkCancel:
            case NMessageBox::kRetryCancel:
            case NMessageBox::kYesNoCancel:
                return NMessageBox::kAnswerCancel;
            case NMessageBox::kYesNo:
                return NMessageBox::kAnswerNo;
            case NMessageBox::kAbortRetryIgnore:
                return NMessageBox::kAnswerIgnore;
            default:
                return NMessageBox::kAnswerOk;
        }
    }
    std::vector<std::string> shown;
};

// Keeps both sides of a difference where they can be read after the run.
void Keep(const std::map<std::string, std::string>& files, const std::string& side) {
    const fs::path folder = fs::path(TARVO_TEST_OUTPUT_DIR) / "screen-visit" / side;
    fs::remove_all(folder);
    for (const auto& [name, bytes] : files) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
}

// Leaves every modal dialog that comes up as an operator who changes nothing: Escape, and a
// dialog still up at the next look is hidden (and named) so that the visit goes on. The access
// lock is answered with the code when the visit asks for it.
class DialogLeaver {
public:
    DialogLeaver() {
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Look(); });
        mTimer.start(10);
    }
    void Look() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) {
            mLast = nullptr;
            return;
        }
        // A dialog without a name of its own goes by its class.
        const std::string name = dialog->objectName().isEmpty()
                                     ? std::string(typeid(*dialog).name())
                                     : dialog->objectName().toStdString();
        const bool first = dialog != mLast;
        if (first) {
            mLast = dialog;
            seen.push_back(name);
            mAnswered = nullptr;
            mLooksAtAnswered = 0;
        }
        // The lock answered with the code closes itself once it has taken the keys on their
        // way; however loaded the machine, it is left to do so (counted as staying only after
        // a generous while, about a minute of looks).
        if (!first && dialog == mAnswered && ++mLooksAtAnswered < 6000) {
            return;
        }
        // The wait form ends with its task: an Escape, and then it is left to it.
        if (dynamic_cast<TStatusForm*>(dialog) != nullptr) {
            if (first) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(dialog, &escape);
            }
            return;
        }
        if (first) {
            if (!code.empty() && dynamic_cast<TPasswordForm*>(dialog) != nullptr) {
                const std::string digits = std::exchange(code, std::string());
                for (const char digit : digits) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier,
                                    QString(QChar(digit)));
                    QCoreApplication::sendEvent(dialog, &press);
                }
                mAnswered = dialog;
                return;
            }
            QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &escape);
            return;
        }
        stayed.push_back(name);
        dialog->setVisible(false);
        mLast = nullptr;
    }
    std::vector<std::string> seen;
    // What the next access lock is answered with (empty: Escape).
    std::string code;
    // The dialogs that Escape did not close.
    std::vector<std::string> stayed;

private:
    QTimer mTimer;
    // The access lock last answered with the code, and the looks at it since.
    QWidget* mAnswered = nullptr;
    int mLooksAtAnswered = 0;
    // Gone with its dialog: the next one may be made where it was.
    QPointer<QWidget> mLast;
};

// The access code of a new machine.
constexpr const char* kAccessCode = "640158";
// Not a button: the close of the main window.
constexpr const char* kCloseWindow = "close";

class ScreenVisitOnPlcSim : public jobrunplc::ShippedScreenRig {
protected:
    // Opens each named dialog of the screen on display and leaves it (the leaver answers it);
    // a name that starts with '*' is behind the access lock, which is answered with the code.
    static void OpenDialogs(screentest::ScreenRig& rig, DialogLeaver& leaver,
                            const std::vector<const char*>& buttons) {
        for (const char* entry : buttons) {
            const bool locked = entry[0] == '*';
            const char* name = locked ? entry + 1 : entry;
            if (std::string(name) == kCloseWindow) {
                // The shutdown question, which Cancel leaves with the screen on display.
                QWidget* screen = rig.registry.Current();
                EXPECT_FALSE(screen->close());
                EXPECT_EQ(rig.registry.Current(), screen);
                continue;
            }
            auto* button = rig.registry.Current()->findChild<QPushButton*>(name);
            EXPECT_NE(button, nullptr) << name;
            if (button != nullptr) {
                EXPECT_TRUE(button->isEnabled()) << name;
                leaver.code = locked ? kAccessCode : "";
                button->click();
                QCoreApplication::processEvents();
                leaver.code.clear();
            }
        }
    }
    // Every screen from the job screen through the navigation columns and back, with the
    // dialogs each opens without a cycle.
    // The setup screen's backup leaves an archive for its restore chooser, and its update
    // finds the installer on the stick.
    void VisitEveryScreen(screentest::ScreenRig& rig, DialogLeaver& leaver) {
        const std::vector<std::pair<const char*, std::vector<const char*>>> visits = {
            {"SetupButton",
             {"ViewCommLog", "ChangePasswordButton", "BackupSystem", "*Revertix", "UpdateSoftware",
              "InternetUpdateButton"}},
            {"ToolButton", {"Tool1DetailButton", "Tool1CalibrateSize"}},
            {"MaterialButton", {"AddMaterialButton"}},
            {"FrameButton", {}},
            {"CalibrationButton", {}},
            {"MaintenanceButton", {}},
            {"DiagnosticsButton", {}},
            {"JobButton", {"LoadFrameButton", kCloseWindow}},
            {"FrameButton", {}},
            {"JobButton", {}}};
        for (const auto& [control, dialogs] : visits) {
            ASSERT_NE(Go(rig, control), nullptr) << control;
            TouchChoosers(rig.registry.Current(), control);
            OpenDialogs(rig, leaver, dialogs);
        }
    }
    // Every control of the screen that only chooses what it shows, each touched once as the
    // touch screen gives it: the pages of every page control, the material screen's holder
    // positions and material rows, the tool screen's position columns, the frame screen's rows,
    // the maintenance screen's counter columns and the diagnostics screen's error-log rows.
    static void TouchChoosers(QWidget* screen, const std::string& entry) {
        for (QTabWidget* pages : screen->findChildren<QTabWidget*>()) {
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                QCoreApplication::processEvents();
            }
            pages->setCurrentIndex(0);
            QCoreApplication::processEvents();
        }
        static const std::map<std::string, std::vector<const char*>> choosers = {
            {"ToolButton", {"^Tool[1-7](Position|Type|Style)$"}},
            {"MaterialButton", {"^Tool[1-7]Label$", "^Material[0-9]+Name$"}},
            {"FrameButton", {"^Frame[0-9]+SizeAdjEdit$"}},
            {"MaintenanceButton", {"^(ToolLife[0-9]+|VacuumLife|ProbeTipLife|TotalCycles)$"}}};
        const auto named = choosers.find(entry);
        for (const char* pattern :
             named != choosers.end() ? named->second : std::vector<const char*>{}) {
            const QRegularExpression name(pattern);
            for (QWidget* control : screen->findChildren<QWidget*>(name)) {
                if (control->isVisible() && control->isEnabled()) {
                    Touch(control);
                }
            }
        }
        if (auto* positions = screen->findChild<QTabBar*>("ToolSelection")) {
            for (int tab = positions->count() - 1; tab >= 0; --tab) {
                if (positions->isTabEnabled(tab)) {
                    Touch(positions, positions->tabRect(tab).center());
                }
            }
        }
        if (auto* log = screen->findChild<QListWidget*>("ErrorLog")) {
            for (int row = 0; row < log->count(); ++row) {
                log->setCurrentRow(row);
                QCoreApplication::processEvents();
            }
        }
    }
    // A touch as the touch screen gives it: press and release of the left button, sent through
    // the application so that the screen's event filters see it; at the control's middle unless
    // a point is named.
    static void Touch(QWidget* control, QPoint at = QPoint(-1, -1)) {
        const QPointF point =
            at.x() < 0 ? QPointF(control->width() / 2.0, control->height() / 2.0) : QPointF(at);
        QMouseEvent press(QEvent::MouseButtonPress, point, control->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, control->mapToGlobal(point),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &release);
        QCoreApplication::processEvents();
    }
    // The screen on display after a touch on its current screen's navigation entry.
    QWidget* Go(screentest::ScreenRig& rig, const char* control) {
        QWidget* from = rig.registry.Current();
        auto* button = from != nullptr ? from->findChild<QPushButton*>(control) : nullptr;
        EXPECT_NE(button, nullptr) << control;
        if (button == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(button->isEnabled()) << control;
        button->click();
        QCoreApplication::processEvents();
        EXPECT_NE(rig.registry.Current(), from) << control;
        return rig.registry.Current();
    }
};

// The settings file without the versions panel's record, which a first visit of the setup
// screen adds to a fresh run folder; and that record.
std::pair<std::string, std::string> WithoutVersions(const std::string& ini) {
    const size_t at = ini.find("\n[Versions]\n");
    if (at == std::string::npos) {
        return {ini, std::string()};
    }
    const size_t end = ini.find("\n[", at + 1);
    const std::string record =
        ini.substr(at + 1, end == std::string::npos ? std::string::npos : end + 1 - (at + 1));
    std::string rest = ini.substr(0, at + 1);
    if (end != std::string::npos) {
        rest += ini.substr(end + 1);
    }
    if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "\n\n") == 0) {
        rest.pop_back();
    }
    return {rest, record};
}

TEST_F(ScreenVisitOnPlcSim, AVisitOfEveryScreenAndDialogWritesNothing) {
    // The start-up's catalogue and settings, as the program loads them.
    NSetup& settings = NSetup::Program();
    settings.SetToolCatalogue(mMachine->GetToolStore()->GetTools());
    settings.LoadAll();
    const std::map<std::string, std::string> start = Snapshot("setup");
    ASSERT_TRUE(start.count("optoparams.ini") == 1) << "the settings file the start-up wrote";
    std::map<std::string, std::string> before;
    std::string shown;
    std::map<std::string, std::string> first;
    std::map<std::string, std::string> second;
    std::vector<std::string> stayed;
    // A USB stick with an installer on it, outside setup/.
    const fs::path usb = fs::absolute("usb");
    fs::create_directories(usb / "media/stick");
    fs::create_directories(usb / "sys/sdb/sdb1");
    std::ofstream(usb / "sys/sdb/removable") << "1\n";
    std::ofstream(usb / "mounts") << "/dev/sdb1 " << (usb / "media/stick").string()
                                  << " vfat rw 0 0\n";
    std::ofstream(usb / "media/stick/TarvoSetup-V3.1.run") << "#!/bin/sh\n";
    struct TDrivesBack {
        NUtils::NUsbDriveSettings was = NUtils::GetUsbDriveSettings();
        ~TDrivesBack() { NUtils::SetUsbDriveSettings(was); }
    } drivesBack;
    NUtils::SetUsbDriveSettings(
        {(usb / "mounts").string(), (usb / "sys").string(), (usb / "media").string()});
    // An update server on loopback with no versions on it, for the internet update window.
    const std::string noServer = testsupport::LocalFtpServer::WhyUnavailable();
    std::unique_ptr<testsupport::LocalFtpServer> server;
    if (noServer.empty()) {
        fs::create_directories("ftp/Tarvo/software");
        server = std::make_unique<testsupport::LocalFtpServer>(
            fs::absolute("ftp").string(),
            std::vector<std::string>{"dl", "dl-pass", "up", "up-pass"});
        ASSERT_TRUE(server->IsRunning());
    } else {
        std::printf("No internet update window: %s\n", noServer.c_str());
    }
    {
        LeavingMessages messages;
        NUiMessages::SetService(&messages);
        TMachineJobEnvironment environment(settings, mMachine.get(), false);
        screentest::ScreenRig rig(environment, mMachine.get());
        if (server != nullptr) {
            rig.parts.setup.updateServer.host = "127.0.0.1";
            rig.parts.setup.updateServer.port = server->GetPort();
            rig.parts.setup.updateServer.downloadUser = "dl";
            rig.parts.setup.updateServer.downloadPassword = "dl-pass";
            rig.parts.setup.updateServer.uploadUser = "up";
            rig.parts.setup.updateServer.uploadPassword = "up-pass";
            // The local server speaks plain FTP.
            rig.parts.setup.updateServer.allowPlain = true;
        }
        TJobForm* job = rig.Show<TJobForm>(TScreenId::Job);
        ASSERT_NE(job, nullptr);
        // The program's own dialogs: the access lock, the wait form, the shutdown question.
        TMachineShutdownActions actions(mMachine.get(), fs::current_path().string(), false,
                                        nullptr);
        TProgramForms forms(actions, rig.registry);
        QCoreApplication::processEvents();
        shown = Differences(start, Snapshot("setup"));
        // The day's spindle warm-up is done: the job screen's activations offer none (its
        // question has only OK, and the warm-up then runs the spindle).
        settings.LastWarmup = job->Activation().Today();
        EXPECT_TRUE(settings.Save());
        before = Snapshot("setup");
        // What the program puts beside the job screen: its frame chooser among them.
        TCompanionParts parts;
        parts.machine = mMachine.get();
        TProgramJobCompanions companions(*job, parts, nullptr, nullptr);
        DialogLeaver leaver;
        VisitEveryScreen(rig, leaver);
        first = Snapshot("setup");
        VisitEveryScreen(rig, leaver);
        second = Snapshot("setup");
        for (const std::string& box : messages.shown) {
            std::printf("box: %s\n", box.c_str());
        }
        for (const std::string& dialog : leaver.seen) {
            std::printf("dialog: %s\n", dialog.c_str());
        }
        stayed = leaver.stayed;
        // Each dialog once a round, the access lock also for the code the restore asks.
        for (const char* dialog :
             {"CommLogForm", "ShutdownForm", "RestoreBackupForm", "UpdateSoftwareForm",
              "TToolCutterDetailForm", "CalibrateToolSizeForm", "AddMaterialForm",
              "TSelectFrameForm"}) {
            size_t opened = 0;
            for (const std::string& name : leaver.seen) {
                opened += name.find(dialog) != std::string::npos ? 1 : 0;
            }
            EXPECT_EQ(opened, 2U) << dialog;
        }
        EXPECT_EQ(std::count(leaver.seen.begin(), leaver.seen.end(), "PasswordForm"), 4) << "lock";
        // Without a server the window closes on its failed login, maybe before a look.
        const auto internet =
            std::count(leaver.seen.begin(), leaver.seen.end(), "InternetUpdateForm");
        if (server != nullptr) {
            EXPECT_EQ(internet, 2);
        } else {
            EXPECT_LE(internet, 2);
        }
        NUiMessages::SetService(nullptr);
    }
    settings.SetToolCatalogue(nullptr);

    // The first visit adds only the versions panel's record; the second changes no byte.
    std::map<std::string, std::string> firstWithout = first;
    const auto [rest, record] = WithoutVersions(first["optoparams.ini"]);
    firstWithout["optoparams.ini"] = rest;
    EXPECT_NE(record.find("UserInterface=4.02\nFrameEditor=\n"), std::string::npos) << record;
    std::string changed = shown + Differences(before, firstWithout) + Differences(first, second);
    if (!changed.empty()) {
        Keep(before, "before");
        Keep(second, "after");
    }
    EXPECT_TRUE(stayed.empty()) << stayed.size() << " dialogs stayed, the first "
                                << (stayed.empty() ? std::string() : stayed.front());
    EXPECT_TRUE(changed.empty()) << changed;
}

}  // namespace

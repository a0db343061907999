// A visit of every main screen over the shipped machine on plcsim (offscreen platform), the way
// the program builds them: the job screen over the program's machine environment, the other
// seven through the registry, reached by their navigation columns; every dialog a screen opens
// without a cycle is opened and left with no edit. Nothing under the run folder's setup/ changes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "JobScreen/Run/ShippedScreenRig.h"
#include "Screens/ScreenRig.h"
#include "UI/App/JobMachineEnvironment.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Settings/Setup.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"

namespace {

namespace fs = std::filesystem;

// Every file below the folder, by its path inside it, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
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
// dialog still up at the next look is hidden (and named) so that the visit goes on.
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
        const std::string name = dialog->objectName().toStdString();
        if (dialog != mLast) {
            mLast = dialog;
            seen.push_back(name);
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
    // The dialogs that Escape did not close.
    std::vector<std::string> stayed;

private:
    QTimer mTimer;
    QWidget* mLast = nullptr;
};

class ScreenVisitOnPlcSim : public jobrunplc::ShippedScreenRig {
protected:
    // Opens each named dialog of the screen on display and leaves it (the leaver answers it).
    static void OpenDialogs(screentest::ScreenRig& rig, const std::vector<const char*>& buttons) {
        for (const char* name : buttons) {
            auto* button = rig.registry.Current()->findChild<QPushButton*>(name);
            EXPECT_NE(button, nullptr) << name;
            if (button != nullptr) {
                EXPECT_TRUE(button->isEnabled()) << name;
                button->click();
                QCoreApplication::processEvents();
            }
        }
    }
    // Every screen from the job screen through the navigation columns and back, with the
    // dialogs each opens without a cycle.
    void VisitEveryScreen(screentest::ScreenRig& rig) {
        const std::vector<std::pair<const char*, std::vector<const char*>>> visits = {
            {"SetupButton", {"ViewCommLog", "ChangePasswordButton"}},
            {"ToolButton", {"Tool1DetailButton"}},
            {"MaterialButton", {"AddMaterialButton"}},
            {"FrameButton", {}},
            {"CalibrationButton", {}},
            {"MaintenanceButton", {}},
            {"DiagnosticsButton", {}},
            {"JobButton", {}},
            {"FrameButton", {}},
            {"JobButton", {}}};
        for (const auto& [control, dialogs] : visits) {
            ASSERT_NE(Go(rig, control), nullptr) << control;
            if (auto* pages = rig.registry.Current()->findChild<QTabWidget*>()) {
                for (int page = 0; page < pages->count(); ++page) {
                    pages->setCurrentIndex(page);
                    QCoreApplication::processEvents();
                }
                pages->setCurrentIndex(0);
            }
            OpenDialogs(rig, dialogs);
        }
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
    const std::map<std::string, std::string> before = Snapshot("setup");
    ASSERT_TRUE(before.count("optoparams.ini") == 1) << "the settings file the start-up wrote";
    std::map<std::string, std::string> first;
    std::map<std::string, std::string> second;
    std::vector<std::string> stayed;
    {
        LeavingMessages messages;
        NUiMessages::SetService(&messages);
        TPasswordForm lock(settings, nullptr);
        TPasswordForm::SetProgram(&lock);
        TMachineJobEnvironment environment(settings, mMachine.get(), false);
        screentest::ScreenRig rig(environment, mMachine.get());
        ASSERT_NE(rig.Show<TJobForm>(TScreenId::Job), nullptr);
        QCoreApplication::processEvents();
        DialogLeaver leaver;
        VisitEveryScreen(rig);
        first = Snapshot("setup");
        VisitEveryScreen(rig);
        second = Snapshot("setup");
        for (const std::string& box : messages.shown) {
            std::printf("box: %s\n", box.c_str());
        }
        for (const std::string& dialog : leaver.seen) {
            std::printf("dialog: %s\n", dialog.c_str());
        }
        stayed = leaver.stayed;
        TPasswordForm::SetProgram(nullptr);
        NUiMessages::SetService(nullptr);
    }
    settings.SetToolCatalogue(nullptr);

    // The first visit adds only the versions panel's record; the second changes no byte.
    std::map<std::string, std::string> firstWithout = first;
    const auto [rest, record] = WithoutVersions(first["optoparams.ini"]);
    firstWithout["optoparams.ini"] = rest;
    EXPECT_NE(record.find("UserInterface=4.02\nFrameEditor=\n"), std::string::npos) << record;
    std::string changed = Differences(before, firstWithout) + Differences(first, second);
    if (!changed.empty()) {
        Keep(before, "before");
        Keep(second, "after");
    }
    // Two faults mended apart from this test show here until their mends are in: the tool
    // detail dialog stays up after Escape, and the material screen writes its names cut.
    EXPECT_TRUE(stayed.empty()) << stayed.size() << " dialogs stayed, the first "
                                << (stayed.empty() ? std::string() : stayed.front());
    EXPECT_TRUE(changed.empty()) << changed;
}

}  // namespace

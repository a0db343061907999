#pragma once
// Helpers of the screens' tests: a scripted message service in place of the Qt one, a recorder
// of the key codes posted to a widget, and a shown form to put controls on.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UI/Items/KeyEvents.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Items/Textitemunit.h"
#include "platform/faces/ScreenFaces.h"
#include "src/utils/core/NMessageService.h"

namespace uitest {

// The test program's one application object, on the offscreen platform unless another is named,
// made at the first call and kept to the program's end. A program that starts the machine makes
// it once the machine has connected: the server library then keeps its headless monitor.
inline void EnsureApplication(const char* programName) {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static std::string name(programName);
    static char* argv[] = {name.data(), nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    new QApplication(argc, argv);
    // The screens are measured in the faces the program draws them in.
    NScreenFaces::Install();
}

// Every file below the folder (relative to it) with its bytes; empty when there is no folder.
inline std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), folder).string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

// A touch on a control: a press of the left button near its top left corner.
inline void Touch(QWidget* control) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
}

// The built-in translation tables installed and a language current for as long as this lives,
// as the program has them after its start-up (ids: 1 French, 2 German, 6 Chinese).
class LanguageScope {
public:
    explicit LanguageScope(int id) {
        mLanguage.SetLanguageSource([id] { return id; });
        CLanguage::SetCurrent(&mLanguage);
    }
    ~LanguageScope() {
        CLanguage::SetCurrent(nullptr);
        NTranslationTables::Clear();
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    // The manager takes each language's lookup when it is made: the tables go in first.
    bool mInstalled = (NTranslationTables::Install(), true);
    CLanguage mLanguage;
};

// Boxes go to a scripted service for as long as this lives.
class ScriptedBoxes {
public:
    ScriptedBoxes() { NUiMessages::SetService(&mService); }
    ~ScriptedBoxes() { NUiMessages::SetService(nullptr); }
    NScriptedMessageService& operator*() { return mService; }
    NScriptedMessageService* operator->() { return &mService; }
    std::vector<NScriptedMessageService::NShownBox> Shown() const { return mService.GetShown(); }

private:
    NScriptedMessageService mService;
};

// Records the key codes posted to a widget (and lets them through).
class KeyRecorder : public QObject {
public:
    explicit KeyRecorder(QObject* target) : mTarget(target) { target->installEventFilter(this); }
    ~KeyRecorder() override { mTarget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == TKeyCodeEvent::EventType()) {
            codes.push_back(static_cast<TKeyCodeEvent*>(event)->GetCode());
            pressedMs.push_back(static_cast<TKeyCodeEvent*>(event)->GetPressedMs());
        }
        return false;
    }
    // Delivers the posted events first.
    std::vector<int> Take() {
        QCoreApplication::sendPostedEvents();
        std::vector<int> taken = codes;
        codes.clear();
        return taken;
    }
    std::vector<int> codes;
    // The press time each code carried (0: none known).
    std::vector<uint32_t> pressedMs;

private:
    QObject* mTarget;
};

// Sends each character of `keys` as its key code: digits as digits, and the letters as
// written; '<' is Exit, 'C' clear, 'E' Enter, '+' increment, '-' decrement, '~' plus/minus,
// 'P' the touch's plus key, '?' help.
inline void Press(CTextItem& item, const std::string& keys) {
    for (char c : keys) {
        uint16_t code = static_cast<uint16_t>(c);
        switch (c) {
            case '<':
                code = 27;
                break;
            case 'C':
                code = 46;
                break;
            case 'E':
                code = 13;
                break;
            case '+':
                code = 39;
                break;
            case '-':
                code = 37;
                break;
            case '~':
                code = 109;
                break;
            case 'P':
                code = 107;
                break;
            case '?':
                code = 111;
                break;
            default:
                break;
        }
        item.KeyPress(code);
    }
}

// Shows a control made on a form that is already shown (Qt leaves such children hidden).
template <typename W>
W* Shown(W* widget) {
    widget->show();
    return widget;
}

// A shown top-level form for the controls of one test.
inline std::unique_ptr<QWidget> ShownForm() {
    auto form = std::make_unique<QWidget>();
    form->resize(600, 400);
    form->show();
    return form;
}

}  // namespace uitest

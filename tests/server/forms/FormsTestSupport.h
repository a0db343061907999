#pragma once
// What the tests of the server's windows share: the application object (offscreen unless the
// environment names a platform), a recorder of the boxes the windows ask the server's box hook
// for, language text files for the common data, and a short spin of the event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "server/base/CommonData.h"
#include "server/base/ServerServices.h"

namespace formstest {

struct RecordedBox {
    int code = 0;
    std::string text;
    int flags = 0;
};

// Installs itself as the server's box hook for its lifetime.
class BoxRecorder {
public:
    explicit BoxRecorder(int answer = 0) : fAnswer(answer) {
        Corvan::SetServerMessageBoxHandler([this](int code, const std::string& text, int flags) {
            std::lock_guard<std::mutex> guard(fLock);
            fBoxes.push_back({code, text, flags});
            return fAnswer;
        });
    }
    ~BoxRecorder() { Corvan::SetServerMessageBoxHandler(nullptr); }
    std::vector<RecordedBox> Boxes() {
        std::lock_guard<std::mutex> guard(fLock);
        return fBoxes;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(fLock);
        fBoxes.clear();
    }
    void SetAnswer(int answer) {
        std::lock_guard<std::mutex> guard(fLock);
        fAnswer = answer;
    }

private:
    std::mutex fLock;  // guards fBoxes, fAnswer
    std::vector<RecordedBox> fBoxes;
    int fAnswer;
};

// A fresh folder with the program text file "Hostde.txt" (and "commonde.txt"); the common data
// is pointed at it.
inline std::string UseTexts(const std::string& name, const std::string& hostTexts,
                            const std::string& commonTexts = std::string()) {
    const std::string folder = (std::filesystem::current_path() / name).string();
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Hostde.txt") << hostTexts;
    std::ofstream(folder + "/commonde.txt") << commonTexts;
    Corvan::ResetCD(folder, "Host");
    return folder;
}

// Runs the event loop for a while (real time).
inline void Spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename Predicate>
bool SpinUntil(Predicate done, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

}  // namespace formstest

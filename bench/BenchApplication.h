#pragma once
// The runner's one application object, made by the first benchmark that needs one, on `platform`
// unless QT_QPA_PLATFORM names another ("xcb" for the benchmarks that draw with OpenGL on the
// display, "offscreen" for the others). Never destroyed: Qt's input devices cannot outlive the
// application object at exit.

#include <stdlib.h>

#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>

namespace benchsupport {

inline QApplication& Application(const char* platform) {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    static int argc = 1;
    static char name[] = "tarvo_bench";
    static char* argv[] = {name, nullptr};
    if (const char* named = std::getenv("QT_QPA_PLATFORM"); named == nullptr || *named == '\0') {
        ::setenv("QT_QPA_PLATFORM", platform, 1);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return *new QApplication(argc, argv);
}

}  // namespace benchsupport

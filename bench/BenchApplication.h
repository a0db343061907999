#pragma once
// The runner's one application object, made by the first benchmark that needs one. Its platform
// holds for the whole run, so it is chosen once for every benchmark: QT_QPA_PLATFORM when set;
// otherwise "xcb" when there is an X display (the benchmarks that draw with OpenGL need it, and
// the screens run there as they do for the operator, as under the run command's Xvfb); otherwise
// "offscreen", where the OpenGL benchmarks report that they need a display. Never destroyed:
// Qt's input devices cannot outlive the application object at exit.

#include <stdlib.h>

#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>

#include "UI/Items/NOpenGLPanel.h"

namespace benchsupport {

inline QApplication& Application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    static int argc = 1;
    static char name[] = "tarvo_bench";
    static char* argv[] = {name, nullptr};
    if (const char* named = std::getenv("QT_QPA_PLATFORM"); named == nullptr || *named == '\0') {
        const char* display = std::getenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", display != nullptr && *display != '\0' ? "xcb" : "offscreen",
                 1);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return *new QApplication(argc, argv);
}

// The application, and whether its platform holds OpenGL panels; a benchmark that draws with
// OpenGL skips with `kNeedsOpenGL` where it does not.
inline bool ApplicationWithOpenGL() {
    Application();
    return PlatformHoldsOpenGLPanels();
}

inline constexpr const char* kNeedsOpenGL =
    "needs a platform with OpenGL panels: run under an X display (xvfb-run), with QT_QPA_PLATFORM "
    "unset or xcb";

}  // namespace benchsupport

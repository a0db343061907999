// The application object of the forms' tests: made before the first test, on the test thread
// (the GUI thread), on Qt's offscreen platform unless QT_QPA_PLATFORM names another (the
// screenshots run under Xvfb with "xcb").

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/faces/ScreenFaces.h"

extern "C" const char* __lsan_default_suppressions();

// Leaks of system libraries that the platform plugins load; not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libxcb\nleak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        fApp = new QApplication(fArgc, fArgv);
        // The windows are checked in the faces the program draws them in.
        NScreenFaces::Install();
    }
    void TearDown() override {
        delete fApp;
        fApp = nullptr;
    }

private:
    int fArgc = 1;
    char fName[20] = "server_forms_tests";
    char* fArgv[2] = {fName, nullptr};
    QApplication* fApp = nullptr;
};

[[maybe_unused]] testing::Environment* const gQt =
    testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

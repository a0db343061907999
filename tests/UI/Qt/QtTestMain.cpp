/*
 * Runs the registered test classes one after another in one process, under a single QApplication.
 * The data and log folders are set up before the application object, and the exit code is 0 when
 * all pass, 1 on test failures and 2 when the folder cannot be entered or no class ran.
 */
#include "Qt/QtTestMain.h"

#include <QApplication>
#include <QtTest>
#include <cstdio>
#include <filesystem>

#include "platform/faces/ScreenFaces.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "support/TempDir.h"

namespace qttest {

std::vector<Registration>& Registry() {
    // Registrars in other source files call this during static initialisation; a function-local
    // static is built on the first call, whatever order those files initialise in.
    static std::vector<Registration> registry;
    return registry;
}

}  // namespace qttest

int main(int argc, char** argv) {
    std::string only;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--class" && i + 1 < argc) {
            only = argv[++i];
        } else {
            // argv[0] lands here too: qExec takes the first argument as the program name.
            rest.push_back(argv[i]);
        }
    }
    testsupport::TempDir folder;
    std::error_code ec;
    std::filesystem::current_path(folder.Path(), ec);
    if (ec) {
        std::fprintf(stderr, "cannot enter the test data folder %s\n", folder.Path().c_str());
        return 2;
    }
    std::filesystem::create_directories(NFolders::kLogs, ec);
    NLog::SetFolder(folder.Path() + "/" + NFolders::kLogs);

    // QApplication sees just the program name, leaving the other options to QTest, and keeps a
    // reference to this variable, which must outlive it.
    int appArgc = 1;
    // The lens views' panels share their GL objects, as in the program: set before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(appArgc, argv);
    // The screens' layouts are checked in the faces the program draws them in.
    for (const std::string& file : NScreenFaces::Install()) {
        std::fprintf(stderr, "font file %s not found: run scripts/setup.sh\n", file.c_str());
    }
    int failed = 0;
    bool ran = false;
    for (const qttest::Registration& r : qttest::Registry()) {
        if (!only.empty() && r.name != only) {
            continue;
        }
        ran = true;
        std::unique_ptr<QObject> test = r.make();
        failed += QTest::qExec(test.get(), static_cast<int>(rest.size()), rest.data());
    }
    NLog::Instance().Shutdown();
    std::filesystem::current_path("/", ec);
    if (!ran) {
        std::fprintf(stderr, "no test class %s\n", only.c_str());
        return 2;
    }
    return failed == 0 ? 0 : 1;
}

// A run folder for the splash screen's translation walk, and the walk run over a registry.
#pragma once

#include <filesystem>
#include <string>

#include "UI/App/Splashscreen.h"
#include "UI/Files/Workbook.h"
#include "UI/Screens/ScreenRegistry.h"
#include "support/TempDir.h"

namespace screentest {

// The walk writes its workbooks to the folder "Language" two levels above the current one,
// starting from the blank template there. While this lives the current folder is its run/bin;
// the one before comes back when it goes.
class TWalkFolder {
public:
    TWalkFolder() : mBefore(std::filesystem::current_path()) {
        std::filesystem::create_directories(mDir / "Language");
        std::filesystem::create_directories(mDir / "run/bin");
        TWorkbook blank;
        blank.AddSheet("Statistics");
        blank.Save(mDir / "Language/Blank.xlsx");
        std::filesystem::current_path(mDir / "run/bin");
    }
    ~TWalkFolder() { std::filesystem::current_path(mBefore); }
    TWalkFolder(const TWalkFolder&) = delete;
    TWalkFolder& operator=(const TWalkFolder&) = delete;

    // The workbook the walk wrote for a language ("German").
    std::filesystem::path Workbook(const std::string& language) const {
        return std::filesystem::path(mDir / "Language") / (language + ".xlsx");
    }

private:
    testsupport::TempDir mDir;
    std::filesystem::path mBefore;
};

// The splash screen's start-up walk over the main screens of `screens`.
inline void RunWalk(TScreenRegistry& screens) {
    TSplashForm::SetScreens(&screens);
    {
        TSplashForm splash(nullptr);
        splash.show();
        splash.RunStartup();
    }
    TSplashForm::SetScreens(nullptr);
}

}  // namespace screentest

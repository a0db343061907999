#pragma once
// A data folder of its own with a "setup" folder, a settings object reading from it, and, when
// asked for, the tool catalogue with its own setup system in the same folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

class SetupTest : public ::testing::Test {
protected:
    SetupTest() {
        std::filesystem::create_directories(mDir / "setup");
        mSetup.SetDataFolder(mDir.Path());
        mSetupSystem.SetBaseFolder(mDir.Path() + "/setup/");
    }
    ~SetupTest() override {
        mSetup.SetToolCatalogue(nullptr);
        mTools.reset();
    }

    std::string IniPath() const { return mDir / "setup/optoparams.ini"; }
    std::string Ini() const { return testsupport::ReadFile(IniPath()); }
    void WriteIni(const std::string& text) const { testsupport::WriteFile(IniPath(), text); }

    NListOfTools& Tools() {
        if (!mTools) {
            mTools = std::make_unique<NListOfTools>(7, &mSetupSystem);
            mSetup.SetToolCatalogue(mTools.get());
        }
        return *mTools;
    }
    NListOfMaterials& Materials() { return *Tools().GetMaterials(); }

    testsupport::TempDir mDir;
    testsupport::LogFolder mLogs;
    NSetupSystem mSetupSystem;
    std::unique_ptr<NListOfTools> mTools;
    NSetup mSetup;
};

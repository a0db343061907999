#pragma once
// A setup system of its own in a fresh folder, for the material and tool catalogues.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterialText.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

class MaterialsTest : public ::testing::Test {
protected:
    testsupport::LogFolder mLogs;
    void SetUp() override { mSetup.SetBaseFolder(mDir.Path() + "/"); }
    void TearDown() override { mTools.reset(); }

    std::string PathOf(const std::string& name) const { return mDir / name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

    NListOfTools& Build() {
        mTools = std::make_unique<NListOfTools>(7, &mSetup);
        return *mTools;
    }
    NListOfMaterials& Materials() { return *mTools->GetMaterials(); }

    // Appends material `number` named `name` with the given regular LMATID (AR and thick follow
    // it) and every settings record for the catalogue's tools.
    NMaterial* AddMaterial(int32_t number, const std::string& name, double lmatid) {
        NMaterial::NValues values = NMaterial::LoaderValues();
        values[20] = lmatid;
        values[21] = lmatid + 1;
        values[22] = lmatid + 2;
        NMaterial* m =
            Materials().AddMaterial(std::make_unique<NMaterial>(number, name, values, &mSetup));
        for (int32_t id = 1; id <= mTools->GetHighestToolId(); ++id) {
            if (const NTool* tool = mTools->GetTool(id)) {
                Materials().CreateToolSettings(number, *tool);
            }
        }
        return m;
    }

    template <typename T>
    T* Settings(int32_t material, const std::string& type, const std::string& profile,
                int32_t code) {
        return dynamic_cast<T*>(Materials().FindSettings(material, type, profile, code));
    }

    testsupport::TempDir mDir;
    NSetupSystem mSetup;
    std::unique_ptr<NListOfTools> mTools;
};

#pragma once
// The tool screen shown through the registry over a fake machine and the built-in tool
// catalogue, with tools installed as the start-up fills the settings' position table; pictures
// of the test's own or the shipped ones.

#include <QImage>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "Screens/ScreenRig.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolPictures.h"
#include "UI/Tools/ToolScreen.h"
#include "UiTestSupport.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/FakeCycleMachine.h"
#include "support/TempDir.h"

namespace tooltest {

struct TInstalled {
    int position;
    int32_t type;
    int32_t profile;
};

using NToolType::Corvan;
using NToolType::Cutter;
using NToolType::DrillMill;
using NToolType::Groove;
using NToolType::Mill;
using NToolType::Polish;
using NToolType::SafetyBevel;

// Writes a small picture for every name the rule gives, in the data folder's images.
inline void WritePictures(const std::string& dataFolder) {
    const std::pair<int32_t, int32_t> tools[] = {
        {Cutter, 1},    {Cutter, 15}, {Polish, 1}, {Polish, 103}, {Groove, 2},
        {DrillMill, 1}, {Mill, 2},    {Mill, 8},   {Corvan, 1},   {SafetyBevel, 1}};
    std::filesystem::create_directories(std::filesystem::path(dataFolder) / "images");
    for (const auto& [type, style] : tools) {
        QImage image(20, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 5; y < 35; ++y) {
            image.setPixel(10, y, qRgb(0, 0, 128));
        }
        const std::string file =
            NToolPictures::Resolve(dataFolder, NToolPictures::GetToolImageFile(type, style));
        QVERIFY(image.save(QString::fromStdString(file), "PNG"));
    }
}

inline std::filesystem::path ShippedPictures() {
    return std::filesystem::path(TARVO_FIXTURES_DIR) / ".." / ".." / "data" / "images";
}

// The screen shown through the registry over the built-in catalogue, with the tools installed
// as the start-up fills the settings' position table from the catalogue.
struct ToolRig {
    testsupport::TempDir dir;
    NSetupSystem setupSystem;
    std::unique_ptr<NListOfTools> tools;
    testsupport::FakeCycleMachine machine;
    jobtest::FakeEnvironment environment;
    uitest::ScriptedBoxes boxes;
    std::unique_ptr<screentest::ScreenRig> rig;
    TToolForm* screen = nullptr;

    // `pictures`: small pictures of the test's own; `shipped`: the pictures the program ships.
    // `accessLock`: the lock the screen is handed (none: every change passes).
    ToolRig(const std::vector<TInstalled>& installed, TPasswordForm* accessLock)
        : ToolRig(installed, false, false, accessLock) {}
    explicit ToolRig(const std::vector<TInstalled>& installed, bool pictures = false,
                     bool shipped = false, TPasswordForm* accessLock = nullptr) {
        setupSystem.SetBaseFolder(dir.Path() + "/");
        tools = std::make_unique<NListOfTools>(7, &setupSystem);
        NSetup& settings = NSetup::Program();
        settings.SetDataFolder(dir.Path());
        settings.SetToolCatalogue(tools.get());
        for (int p = 0; p < NSetup::kPositions; ++p) {
            settings.ToolTypes[p] = 0;
            settings.ToolProfiles[p] = 0;
        }
        for (const TInstalled& tool : installed) {
            settings.ToolTypes[tool.position - 1] = tool.type;
            settings.ToolProfiles[tool.position - 1] = tool.profile;
        }
        settings.ApplyToolPositions();
        if (pictures) {
            WritePictures(dir.Path());
        }
        if (shipped) {
            std::filesystem::copy(ShippedPictures(), std::filesystem::path(dir.Path()) / "images");
        }
        rig = std::make_unique<screentest::ScreenRig>(environment, &machine);
        rig->context.accessLock = accessLock;
        screen = rig->Show<TToolForm>(TScreenId::Tool);
    }
    // A history file for an error handler of the test's own.
    static std::string HistoryPath() {
        static testsupport::TempDir history;
        return history.Path() + "/error.log";
    }
    ~ToolRig() {
        rig.reset();
        NSetup::Program().SetToolCatalogue(nullptr);
        NSetup::Program().SetDataFolder(".");
    }
    // The operator touches a position's type or style edit and presses a key.
    void Press(int position, bool type, uint16_t key) const {
        const TToolForm::TColumn& column = screen->Column(position);
        screen->ControlTouched(type ? static_cast<QWidget*>(column.type) : column.style);
        screen->HandleKey(key);
    }
    std::array<int32_t, 7> Types() const {
        std::array<int32_t, 7> types{};
        std::copy(std::begin(NSetup::Program().ToolTypes), std::end(NSetup::Program().ToolTypes),
                  types.begin());
        return types;
    }
    std::array<int32_t, 7> Profiles() const {
        std::array<int32_t, 7> profiles{};
        std::copy(std::begin(NSetup::Program().ToolProfiles),
                  std::end(NSetup::Program().ToolProfiles), profiles.begin());
        return profiles;
    }
    int32_t PositionOf(int32_t type, int32_t profile) const {
        const NTool* tool = tools->FindTool(type, profile);
        return tool != nullptr ? tool->GetPosition() : -99;
    }
    // Every catalogue tool's position matches the settings' table (and no other tool has one).
    bool CatalogueMatchesTable() const {
        int installed = 0;
        for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
            const NTool* tool = tools->GetTool(id);
            if (tool == nullptr || tool->GetPosition() < 1) {
                continue;
            }
            ++installed;
            const int p = tool->GetPosition() - 1;
            if (NSetup::Program().ToolTypes[p] != tool->GetType() ||
                NSetup::Program().ToolProfiles[p] != tool->GetProfile()) {
                return false;
            }
        }
        int chosen = 0;
        for (int p = 0; p < 7; ++p) {
            chosen += tools->FindTool(NSetup::Program().ToolTypes[p],
                                      NSetup::Program().ToolProfiles[p]) != nullptr
                          ? 1
                          : 0;
        }
        return installed == chosen;
    }
};

}  // namespace tooltest

Q_DECLARE_METATYPE(std::vector<tooltest::TInstalled>)

#pragma once
// The maintenance screen through the registry over a fake maintenance machine: its cycles are
// calibration cycles on the fake machine's parts with scripted wizards that wait for the operator
// at the steps the test names; a tool and material catalogue of the test's own in the program's
// settings; scripted boxes and questions.

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "Screens/ScreenRig.h"
#include "UI/Maintenance/MaintenanceMachine.h"
#include "UI/Maintenance/MaintenanceScreen.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/FakeCycleMachine.h"
#include "support/ProgramWait.h"
#include "support/TempDir.h"

namespace maintenancetest {

// A wizard that asks for the operator after the steps given.
class WaitingWizard : public NCalibrationWizard {
public:
    WaitingWizard(NCycleMachine* machine, int32_t id, int32_t lastStep, std::set<int32_t> waits)
        : NCalibrationWizard(machine, id, lastStep), mWaits(std::move(waits)) {}
    void RunStep(int32_t step) override {
        if (mWaits.count(step) != 0) {
            WaitForOperator();
        }
    }
    int32_t GetStepDuration(int32_t) const override { return 0; }

private:
    std::set<int32_t> mWaits;
};

// A wizard's id, last step and waiting steps.
struct WizardScript {
    int32_t id;
    int32_t lastStep;
    std::set<int32_t> waits;
};

class FakeMaintenanceMachine : public TMaintenanceMachine {
public:
    explicit FakeMaintenanceMachine(NCycleMachine& parts) : mParts(parts) {}
    std::unique_ptr<NCalibrationCycle> MakeCycle(int32_t calibrationId) override {
        ids.push_back(calibrationId);
        auto cycle = std::make_unique<NCalibrationCycle>(&mParts);
        for (const WizardScript& script : wizards[calibrationId]) {
            cycle->AddWizard(
                std::make_unique<WaitingWizard>(&mParts, script.id, script.lastStep, script.waits));
        }
        return cycle;
    }
    bool IsOffline() const override { return true; }
    bool IsReadyToStartACycle() override { return true; }
    int32_t ReadinessError() override { return 0; }
    void RequestStart() override {}
    NObservable* Subject() override { return &mSubject; }

    std::vector<int32_t> ids;
    // The wizards a calibration id's cycle runs.
    std::map<int32_t, std::vector<WizardScript>> wizards;

private:
    NCycleMachine& mParts;
    NObservable mSubject;
};

// A tool and material catalogue of its own in the program's settings, nothing in the holder.
struct Catalogue {
    testsupport::TempDir dir;
    NSetupSystem setupSystem;
    std::unique_ptr<NListOfTools> tools;

    Catalogue() {
        setupSystem.SetBaseFolder(dir.Path() + "/");
        tools = std::make_unique<NListOfTools>(7, &setupSystem);
        for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
            if (NTool* tool = tools->GetTool(id)) {
                tool->mPosition.SetValue(0);
            }
        }
        for (int32_t& type : NSetup::Program().ToolTypes) {
            type = 0;
        }
        for (int32_t& profile : NSetup::Program().ToolProfiles) {
            profile = 0;
        }
        NSetup::Program().SetToolCatalogue(tools.get());
    }
    ~Catalogue() { NSetup::Program().SetToolCatalogue(nullptr); }
    NListOfMaterials& Materials() const { return *tools->GetMaterials(); }
    // Puts the catalogue's `nth` tool (from 1, in id order) at a position as a tool of the kind.
    NTool* Install(int32_t nth, int32_t type, int32_t position) {
        NTool* tool = nullptr;
        for (int32_t id = 1; id <= tools->GetHighestToolId() && nth > 0; ++id) {
            if (NTool* found = tools->GetTool(id)) {
                tool = found;
                --nth;
            }
        }
        if (tool == nullptr || nth > 0) {
            return nullptr;
        }
        tool->mType.SetValue(type);
        tool->mPosition.SetValue(position);
        NSetup::Program().ToolTypes[position - 1] = type;
        NSetup::Program().ToolProfiles[position - 1] = tool->GetProfile();
        return tool;
    }
    // Materials named "Material <id>" up to `count`, each with the records of every tool.
    void FillMaterials(int32_t count) {
        NListOfMaterials& materials = Materials();
        for (auto id = static_cast<int32_t>(materials.GetMaterialCount()) + 1; id <= count; ++id) {
            materials.AddMaterial(std::make_unique<NMaterial>(
                id, "Material " + std::to_string(id), NMaterial::LoaderValues(), &setupSystem));
            for (int32_t tool = 1; tool <= tools->GetHighestToolId(); ++tool) {
                if (const NTool* made = tools->GetTool(tool);
                    made != nullptr && Statistics(id, *made) == nullptr) {
                    materials.CreateToolSettings(id, *made);
                }
            }
        }
    }
    NMaterialStatistics* Statistics(int32_t material, const NTool& tool) const {
        return dynamic_cast<NMaterialStatistics*>(
            Materials().FindSettings(material, tool.mTypeName.GetValue(),
                                     tool.mProfileName.GetValue(), NSettingsType::Statistics));
    }
};

// The screen shown through the registry over the fake machine; its keys go straight to the
// screen, as the keypad posts them.
struct MaintenanceRig {
    jobtest::FakeEnvironment environment;
    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    testsupport::FakeCycleMachine parts;
    FakeMaintenanceMachine* machine = nullptr;
    std::unique_ptr<screentest::ScreenRig> rig;
    TMaintenanceForm* screen = nullptr;

    MaintenanceRig() {
        // Clearing a counter writes the settings file.
        std::filesystem::create_directories(
            std::filesystem::path(NSetup::Program().FilePath()).parent_path());
        TScreenMakers makers;
        makers[TScreenId::Maintenance].factory = [this](TScreenContext& context) {
            auto made = std::make_unique<FakeMaintenanceMachine>(parts);
            machine = made.get();
            return std::unique_ptr<QWidget>(
                std::make_unique<TMaintenanceForm>(context, std::move(made)));
        };
        rig = std::make_unique<screentest::ScreenRig>(environment, nullptr, std::move(makers));
    }
    TMaintenanceForm* Show() {
        screen = rig->Show<TMaintenanceForm>(TScreenId::Maintenance);
        QCoreApplication::processEvents();
        return screen;
    }
    void Keys(const std::vector<uint16_t>& keys) const {
        for (uint16_t key : keys) {
            screen->HandleKey(key);
        }
    }
    // Serves the GUI thread until the screen's cycle has been released.
    bool WaitForCycleEnd() const {
        return testsupport::EventuallyWithin(
            [this] {
                QCoreApplication::processEvents();
                return screen->Cycles().GetCycle() == nullptr;
            },
            20000);
    }
    std::vector<std::string> BoxTitles() const {
        std::vector<std::string> titles;
        for (const auto& box : boxes.Shown()) {
            titles.push_back(box.caption);
        }
        return titles;
    }
};

}  // namespace maintenancetest

// The material screen over a full catalogue (250 materials with every record, as the setup
// benchmark builds it; a cutter, a polisher, a mill and a drill in the holders): a row touch, a
// tool switch, a scroll step and an up or down key, each meant to take at most 50 ms; and a
// commit with no change by the operator, which should mark no value changed, so no setup file
// is written for it.

#include <benchmark/benchmark.h>

#include "bench/BenchApplication.h"

#include <QScrollBar>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

struct FullMaterialScreen {
    FullMaterialScreen() {
        benchsupport::Application();
        setup.SetBaseFolder(benchsupport::SubFolder("material-screen") + "/");
        tools = std::make_unique<NListOfTools>(7, &setup);
        // One tool of each kind the screen shows pages for, in holders 1 to 4.
        const int32_t types[] = {9, 3, 8, 6};
        for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
            if (NTool* tool = tools->GetTool(id)) {
                tool->mPosition.SetValue(0);
                for (int k = 0; k < 4; ++k) {
                    if (tool->GetType() == types[k] && tools->GetToolAtPosition(k + 1) == nullptr) {
                        tool->mPosition.SetValue(k + 1);
                    }
                }
            }
        }
        NListOfMaterials& list = *tools->GetMaterials();
        for (int32_t n = 1; n <= NListOfMaterials::kMaxMaterials; ++n) {
            NMaterial::NValues values = NMaterial::LoaderValues();
            values[20] = 11 + 3 * (n - 1);
            list.AddMaterial(
                std::make_unique<NMaterial>(n, "Material " + std::to_string(n), values, &setup));
            for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
                if (const NTool* tool = tools->GetTool(id)) {
                    list.CreateToolSettings(n, *tool);
                }
            }
        }
        NSetup::Program().SetToolCatalogue(tools.get());
        context.settings = &NSetup::Program();
        screen = std::make_unique<TMaterialForm>(context);
        screen->show();
        screen->RowTouched(0);
    }
    ~FullMaterialScreen() {
        screen.reset();
        NSetup::Program().SetToolCatalogue(nullptr);
    }

    NSetupSystem setup;
    std::unique_ptr<NListOfTools> tools;
    TScreenContext context;
    std::unique_ptr<TMaterialForm> screen;
};

FullMaterialScreen& Screen() {
    static FullMaterialScreen screen;
    return screen;
}

void BM_MaterialScreenRowTouch(benchmark::State& state) {
    TMaterialForm& screen = *Screen().screen;
    int row = 0;
    for (auto _ : state) {
        screen.RowTouched(row);
        row = (row + 1) % TMaterialForm::kRows;
    }
}
BENCHMARK(BM_MaterialScreenRowTouch)->Unit(benchmark::kMillisecond);

void BM_MaterialScreenToolSwitch(benchmark::State& state) {
    TMaterialForm& screen = *Screen().screen;
    int position = 0;
    for (auto _ : state) {
        screen.SelectPosition(position + 1);
        position = (position + 1) % 4;
    }
    screen.SelectPosition(1);
}
BENCHMARK(BM_MaterialScreenToolSwitch)->Unit(benchmark::kMillisecond);

void BM_MaterialScreenScrollStep(benchmark::State& state) {
    TMaterialForm& screen = *Screen().screen;
    screen.RowTouched(0);
    const int last = NListOfMaterials::kMaxMaterials - 9;
    screen.ScrollBar()->setMaximum(last);
    int position = 1;
    for (auto _ : state) {
        position = position % last + 1;
        screen.ScrollBar()->setValue(position);
    }
    screen.ScrollBar()->setValue(1);
}
BENCHMARK(BM_MaterialScreenScrollStep)->Unit(benchmark::kMillisecond);

void BM_MaterialScreenUpDownKey(benchmark::State& state) {
    TMaterialForm& screen = *Screen().screen;
    screen.RowTouched(4);
    bool down = true;
    for (auto _ : state) {
        screen.HandleKey(down ? 40 : 38);
        down = !down;
    }
}
BENCHMARK(BM_MaterialScreenUpDownKey)->Unit(benchmark::kMillisecond);

// A commit of what the operator left alone marks nothing changed: no setup file needs writing.
void BM_MaterialScreenCommitWithoutChange(benchmark::State& state) {
    TMaterialForm& screen = *Screen().screen;
    screen.RowTouched(0);
    NMaterial* material = screen.CurrentMaterial();
    // The material's own values and every settings record of it.
    std::vector<NParam*> params = material->GetValueParams();
    for (const auto& record : Screen().tools->GetMaterials()->GetSettings()) {
        if (record->GetMaterialNumber() == material->mID.GetValue()) {
            const std::vector<NParam*> keys = record->GetStoredKeys();
            params.insert(params.end(), keys.begin(), keys.end());
        }
    }
    size_t changed = 0;
    for (auto _ : state) {
        for (NParam* param : params) {
            param->SetChanged(false);
        }
        screen.CommitPages();
        for (NParam* param : params) {
            changed += param->IsChanged() ? 1 : 0;
        }
    }
    state.counters["changed_values"] = static_cast<double>(changed);
}
BENCHMARK(BM_MaterialScreenCommitWithoutChange)->Unit(benchmark::kMillisecond);

}  // namespace

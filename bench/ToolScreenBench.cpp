// The tool screen with a tool in each of its seven positions and full-size pictures (953 x 488):
// showing it (the texts translated, every choice loaded, the positions applied to the catalogue
// and each picture loaded) and its text-and-value refresh, which the material screen runs each
// time it is shown. Goal: 100 ms or less for either.

#include <benchmark/benchmark.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "UI/App/ScreenMachines.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolPictures.h"
#include "UI/Tools/ToolScreen.h"
#include "bench/BenchApplication.h"
#include "bench/BenchFolder.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

// Prepares a data folder with one generated picture for each tool position, enters the catalogue
// and the positions in the program-wide settings, and builds the tool form on them. Both
// benchmarks reach the same instance through Screen(), so this preparation happens once and stays
// outside their timed loops. The settings and pictures must be in place before the form is first
// shown.
struct SevenTools {
    SevenTools() {
        // Qt needs its application object before any widget is created, so this comes first.
        benchsupport::Application();
        folder = benchsupport::SubFolder("toolscreen");
        setup.SetBaseFolder(folder + "/setup/");
        std::filesystem::create_directories(folder + "/setup");
        tools = std::make_unique<NListOfTools>(7, &setup);
        const std::pair<int32_t, int32_t> installed[] = {
            {NToolType::Cutter, 1},    {NToolType::Polish, 103}, {NToolType::Groove, 2},
            {NToolType::DrillMill, 1}, {NToolType::Mill, 8},     {NToolType::SafetyBevel, 1},
            {NToolType::Cutter, 15}};
        NSetup& settings = NSetup::Program();
        settings.SetDataFolder(folder);
        settings.SetToolCatalogue(tools.get());
        std::filesystem::create_directories(folder + "/images");
        for (int p = 0; p < 7; ++p) {
            settings.ToolTypes[p] = installed[p].first;
            settings.ToolProfiles[p] = installed[p].second;
            QImage picture(953, 488, QImage::Format_RGB888);
            picture.fill(Qt::white);
            for (int y = 100; y < 400; ++y) {
                // The grey block starts 20 pixels further right for each position, from x = 300
                // for the first to 420 for the seventh, so the seven pictures differ.
                for (int x = 300 + p * 20; x < 600; ++x) {
                    picture.setPixel(x, y, qRgb(150, 156, 166));
                }
            }
            picture.save(QString::fromStdString(NToolPictures::Resolve(
                folder, NToolPictures::GetToolImageFile(installed[p].first, installed[p].second))));
        }
        settings.ApplyToolPositions();
        context.settings = &settings;
        screen = std::make_unique<TToolForm>(context, MakeToolMachine(context.machine));
    }

    std::string folder;
    NSetupSystem setup;
    std::unique_ptr<NListOfTools> tools;
    TScreenContext context;
    // Declared last and so destroyed first, before the context, catalogue and setup it was built
    // on.
    std::unique_ptr<TToolForm> screen;
};

SevenTools& Screen() {
    static SevenTools tools;
    return tools;
}

void BM_ToolScreenShow(benchmark::State& state) {
    TToolForm& screen = *Screen().screen;
    for (auto _ : state) {
        screen.show();
        state.PauseTiming();
        // Showing a visible widget does nothing, so the form is hidden again, untimed, to make the
        // next show a real one.
        screen.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ToolScreenShow)->Unit(benchmark::kMillisecond);

void BM_ToolScreenRefreshTexts(benchmark::State& state) {
    TToolForm& screen = *Screen().screen;
    for (auto _ : state) {
        // The form is hidden here, since the other benchmark hides it after each show, so the
        // figure covers the refresh without painting.
        screen.RefreshTexts();
    }
}
BENCHMARK(BM_ToolScreenRefreshTexts)->Unit(benchmark::kMillisecond);

}  // namespace

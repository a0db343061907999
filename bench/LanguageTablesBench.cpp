// The translation tables: building one (once per language and run, on its first lookup) and
// the lookups of the screens' translations; and a language switch on the open setup screen, as
// the operator steps its language list (every item translated again, the captions wrapped and
// the values loaded again).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "UI/App/ScreenMachines.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/SettingRows.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "bench/BenchApplication.h"
#include "language/NTranslationTables.h"

namespace {

struct TLanguageUnit {
    NTranslation::LanguageTable* table;
    int32_t* needsBuilding;
    NTranslation::LookupFunction lookup;
};

const TLanguageUnit kLanguageUnits[] = {
    {&Chinese::Table, &Chinese::NeedsBuilding, &Chinese::Lookup},
    {&French::Table, &French::NeedsBuilding, &French::Lookup},
    {&German::Table, &German::NeedsBuilding, &German::Lookup},
    {&Italian::Table, &Italian::NeedsBuilding, &Italian::Lookup},
    {&Portuguese::Table, &Portuguese::NeedsBuilding, &Portuguese::Lookup},
    {&Spanish::Table, &Spanish::NeedsBuilding, &Spanish::Lookup},
};

void BM_BuildTranslationTable(benchmark::State& state) {
    const TLanguageUnit& unit = kLanguageUnits[state.range(0)];
    for (auto _ : state) {
        unit.table->clear();
        *unit.needsBuilding = 1;
        benchmark::DoNotOptimize(unit.lookup("Tool Screen", "FRM_TOOL_SCREEN"));
    }
}
BENCHMARK(BM_BuildTranslationTable)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// 100,000 lookups, found and missed, in the case the screens write and in another.
void BM_TranslationLookups(benchmark::State& state) {
    const TLanguageUnit& unit = kLanguageUnits[state.range(0)];
    const char* const pairs[][2] = {{"Tool Screen", "STR_FEED_RATE"},
                                    {"calibration screen", "str_x_position"},
                                    {"Job Screen", "LST_DRILL_TYPE_NONE"},
                                    {"Job Screen", "BTN_TOOL"},
                                    {"Setup Screen", "LST_LANG_FRENCH"}};
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            const auto& pair = pairs[i % 5];
            benchmark::DoNotOptimize(unit.lookup(pair[0], pair[1]));
        }
    }
}
BENCHMARK(BM_TranslationLookups)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// One step of the setup screen's language list, German to Italian and back by turns: each step
// chooses the other language and translates the open screen into it.
void BM_SetupScreenLanguageSwitch(benchmark::State& state) {
    benchsupport::Application();
    NTranslationTables::Install();
    const NSetup saved = NSetup::Program();
    NSetup::Program().Language = 2;
    CLanguage language;
    language.SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
    CLanguage::SetCurrent(&language);
    TScreenContext context;
    context.settings = &NSetup::Program();
    context.language = [] { return CLanguage::Current(); };
    {
        TSetupForm screen(context, MakeSetupMachine(context.machine));
        screen.show();
        QCoreApplication::processEvents();
        screen.ControlTouched(screen.Row("LST_LANGUAGE")->control);
        QCoreApplication::processEvents();
        bool forward = true;
        for (auto _ : state) {
            screen.HandleKey(forward ? NKeyCode::Increment : NKeyCode::Decrement);
            forward = !forward;
        }
        if (NSetup::Program().Language != 2 && NSetup::Program().Language != 3) {
            state.SkipWithError("the language list did not step between German and Italian");
        }
    }
    CLanguage::SetCurrent(nullptr);
    NSetup::Program() = saved;
}
BENCHMARK(BM_SetupScreenLanguageSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

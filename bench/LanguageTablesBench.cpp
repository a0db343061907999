// The translation tables: building one (once per language and run, on its first lookup) and
// the lookups of the screens' translations.

#include <benchmark/benchmark.h>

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
};

void BM_BuildTranslationTable(benchmark::State& state) {
    const TLanguageUnit& unit = kLanguageUnits[state.range(0)];
    for (auto _ : state) {
        unit.table->clear();
        *unit.needsBuilding = 1;
        benchmark::DoNotOptimize(unit.lookup("Tool Screen", "FRM_TOOL_SCREEN"));
    }
}
BENCHMARK(BM_BuildTranslationTable)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_TranslationLookups)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

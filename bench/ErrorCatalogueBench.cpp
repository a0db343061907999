// Building the message catalogue (once, at start-up) and filling one text for a box.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "errors/NErrorHandler.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

// The first call makes the folder and points NLog at it. Later calls return the same path, because
// the static is initialised only once per process.
std::string HistoryPath() {
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvo-bench-errors-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer, and returns null on failure.
        const char* made = ::mkdtemp(pattern.data());
        NLog::SetFolder(made != nullptr ? made : pattern);
        return (made != nullptr ? std::string(made) : pattern) + "/error.log";
    }();
    return path;
}

void BM_BuildCatalogue(benchmark::State& state) {
    NScriptedMessageService service;
    for (auto _ : state) {
        // Built and destroyed inside the loop, so each iteration times the handler's whole
        // lifetime.
        NErrorHandler handler(HistoryPath(), service, "bench");
        benchmark::DoNotOptimize(handler.GetTextCount());
    }
    // The parent of ".../error.log" is the temporary folder itself.
    std::filesystem::remove_all(std::filesystem::path(HistoryPath()).parent_path());
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMillisecond);

void BM_LookUpAndFill(benchmark::State& state) {
    NScriptedMessageService service;
    // Built before the loop, so only the lookup and the filling are timed.
    NErrorHandler handler(HistoryPath(), service, "bench");
    const std::vector<NReportArg> args = {4.0, 9.75, 9.75};
    for (auto _ : state) {
        const auto text = handler.GetText(NLanguage::kGerman, 6100);
        benchmark::DoNotOptimize(NUtils::SafeFormat(text, args));
    }
    std::filesystem::remove_all(std::filesystem::path(HistoryPath()).parent_path());
}
BENCHMARK(BM_LookUpAndFill);

}  // namespace

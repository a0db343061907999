#pragma once
// What the diagnostics screen alone is handed by its factory (the program's): read when used, so
// the caller may set them while the screen lives.

#include <functional>

struct TRunSettings;

struct TDiagnosticsLinks {
    // The operation mode and its companions the screen chooses (null: the screen keeps its own).
    TRunSettings* runSettings = nullptr;
    // The job screen's probe repeatability run: it enters the built-in test job and presses
    // Start itself once the job is in (empty: no job screen runs jobs).
    std::function<void()> probeTestJob = nullptr;
};

#pragma once
// Machines without a server library behind them, for the benchmarks that plan and write
// programs or draw the machine's state: each made in a subfolder of the runner's folder (its
// settings are read from there) and kept to the runner's end, as the machine's threads expect.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"

namespace benchsupport {

namespace detail {

inline NMachine* MachineIn(const std::string& folder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto* made = new NMachine((std::filesystem::path(folder) / "missing" / "lib.so").string());
    std::filesystem::current_path(before);
    return made;
}

}  // namespace detail

// The polish wheel's dry and wet polishing speed in the shipped materials (thousands of rpm),
// for the planned demo job (tests/phases/PlanFixture.h) whose programs are written.
inline constexpr double kShippedPolishSpeed = 15.0;

// The machine of the default settings, with the tools of the planned demo job in the places its
// plan gives them. Made once per caller.
inline NMachine* MakeOfflineMachine(const std::string& subFolder) {
    NMachine* made = detail::MachineIn(SubFolder(subFolder));
    NListOfTools* tools = made->GetToolStore()->GetTools();
    tools->GetTool(14)->mPosition.SetValue(1);
    tools->GetTool(8)->mPosition.SetValue(2);
    tools->GetTool(30)->mPosition.SetValue(3);
    tools->GetTool(4)->mPosition.SetValue(4);
    tools->GetTool(9)->mPosition.SetValue(5);
    return made;
}

// The shipped reference machine, the one the run command starts plcsim for: the shipped setup
// files copied into the subfolder's "setup" as the start-up copies them into a data folder, so
// that its coordinate system, axis limits, tool store (cutter in holder 1, polish wheel in 2,
// mill in 3, drill-mill in 4) and collision model are the product's. Made once per caller; null,
// with the reason in `error`, when a shipped file could not be copied.
inline NMachine* MakeShippedMachine(const std::string& subFolder, std::string& error) {
    const std::string folder = SubFolder(subFolder);
    std::vector<std::string> problems;
    NMachineFolders::CopyMissingSetupFiles(TARVO_SHIPPED_SETUP, folder + "/setup", &problems);
    if (!problems.empty()) {
        error = "the shipped setup was not copied: " + problems.front();
        return nullptr;
    }
    return detail::MachineIn(folder);
}

}  // namespace benchsupport

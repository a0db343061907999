#pragma once
// An offline machine for the benchmarks that plan and write programs: made in a subfolder of the
// runner's folder (its settings are read from there), with no server library behind it, and the
// tools of the planned demo job in the places its plan gives them.

#include <filesystem>
#include <string>

#include "bench/BenchFolder.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"

namespace benchsupport {

// Made once per caller and kept to the runner's end, as the machine's threads expect.
inline NMachine* MakeOfflineMachine(const std::string& subFolder) {
    const std::string folder = SubFolder(subFolder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto* made = new NMachine((std::filesystem::path(folder) / "missing" / "lib.so").string());
    std::filesystem::current_path(before);
    NListOfTools* tools = made->GetToolStore()->GetTools();
    tools->GetTool(14)->mPosition.SetValue(1);
    tools->GetTool(8)->mPosition.SetValue(2);
    tools->GetTool(30)->mPosition.SetValue(3);
    tools->GetTool(4)->mPosition.SetValue(4);
    tools->GetTool(9)->mPosition.SetValue(5);
    return made;
}

}  // namespace benchsupport

#pragma once
// The benchmarks that log write into one folder under the system's temporary folder, set up on
// first use, so that their lines stay out of the build folder.

#include <filesystem>

#include "src/utils/core/NLog.h"

namespace benchsupport {

inline void SetUpLogFolder() {
    static const bool done = [] {
        const auto folder = std::filesystem::temp_directory_path() / "tarvo-bench-logs";
        std::filesystem::create_directories(folder);
        NLog::SetFolder(folder.string());
        return true;
    }();
    (void)done;
}

}  // namespace benchsupport

#pragma once
// The benchmarks' own folder: a fresh folder under the system's temporary folder, made on first
// use, holding the log files and every file a benchmark writes, and removed when the runner
// ends. Benchmarks ask for a subfolder of their own by name.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/utils/core/NLog.h"

namespace benchsupport {

namespace detail {

inline std::string& FolderPath() {
    static std::string path;
    return path;
}

inline void RemoveFolder() {
    // The log writes its last lines first, so that it does not make the folder again.
    NLog::Instance().Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(FolderPath(), ec);
}

}  // namespace detail

// The runner's folder; the log writes into its "logs".
inline const std::string& BenchFolder() {
    static const bool made = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("tarvo_bench: cannot make its temporary folder");
            std::exit(2);
        }
        detail::FolderPath() = pattern;
        std::filesystem::create_directories(pattern + "/logs");
        NLog::SetFolder(pattern + "/logs");
        // Registered after the log's own exit handler, so it runs before it.
        std::atexit(detail::RemoveFolder);
        return true;
    }();
    (void)made;
    return detail::FolderPath();
}

// A subfolder of the runner's folder, made when missing.
inline std::string SubFolder(const std::string& name) {
    const std::string path = BenchFolder() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

// Kept for the benchmarks that only log.
inline void SetUpLogFolder() {
    BenchFolder();
}

}  // namespace benchsupport

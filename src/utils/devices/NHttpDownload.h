#pragma once
// Downloads one file over HTTP (libcurl) on the calling thread: written under a temporary name
// beside its place and renamed into it only when the whole body arrived, so a cancelled, broken
// or short download leaves no file. A body shorter than the length the server announced, and an
// HTTP error status, fail.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace NUtils {

enum class NHttpOutcome { Done, Canceled, Failed };

struct NHttpResult {
    NHttpOutcome outcome = NHttpOutcome::Failed;
    // Why it failed.
    std::string error;
};

// Bytes so far and bytes expected (0 while unknown), at most every `kProgressMs` of the program
// clock and once at the end.
using NHttpProgress = std::function<void(uint64_t received, uint64_t expected)>;
inline constexpr uint32_t kProgressMs = 100;

// `cancel` (may be null) is polled while the download runs.
NHttpResult HttpDownload(const std::string& url, const std::string& path,
                         const NHttpProgress& progress, const std::atomic<bool>* cancel);

}  // namespace NUtils

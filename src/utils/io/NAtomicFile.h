#pragma once
// Saving a document so that a failure or a crash at any moment leaves either the old file or the
// new one on disk, never a mixture or a truncated file: the bytes go to a temporary file in the
// same folder, are flushed to the disk, and the temporary file is then renamed over the target.

#include <string>
#include <string_view>

namespace NUtils {

// Writes the bytes to the path atomically. Answers true on success; on failure the file at the
// path is untouched, no temporary file is left behind, and `error` (when given) says why.
// Temporary files are named "<file>.tmp<pid>.<n>"; those that earlier saves of the same file
// left behind when their process died are removed first.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// Faults that tests inject into the next atomic writes of the process.
enum class NWriteFault {
    None,
    FailCreate,     // the temporary file cannot be created (a read-only or full disk)
    FailWrite,      // writing the bytes fails half-way (the temporary file is cleaned up)
    CrashMidWrite,  // the process "dies" half-way: half the bytes stay in the temporary file,
                    // which is not renamed and not removed
};

// Makes the next `count` calls of WriteFileAtomically fail with the fault (test hook).
void InjectWriteFault(NWriteFault fault, int count = 1);

}  // namespace NUtils

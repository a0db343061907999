#pragma once
// One lock per document file of the process. Writers that read a document, change their part of
// it and write it back (the job save, the planning's per-phase data) hold the lock of the file
// from the read to the write, so that neither writes back a tree that misses what the other has
// just written.

#include <mutex>
#include <string>

namespace NUtils {

// The lock of the file at the path; paths that name the same file through the current folder
// share one lock. Held until the answer goes out of scope.
std::unique_lock<std::mutex> LockDocument(const std::string& path);

}  // namespace NUtils

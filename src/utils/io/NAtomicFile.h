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

// Makes the next `count` atomic writes (WriteFileAtomically calls or NAtomicFileWriter objects)
// fail with the fault (test hook).
void InjectWriteFault(NWriteFault fault, int count = 1);

// A file written in pieces and then put in place as WriteFileAtomically puts it. The pieces go
// to the temporary file at once and their way to the disk begins meanwhile, so that a caller who
// makes the next piece in the mean time finds most of the file on the disk when it commits.
// Destroyed without a commit, it leaves the target untouched and removes its temporary file.
class NAtomicFileWriter {
public:
    explicit NAtomicFileWriter(std::string path);
    ~NAtomicFileWriter();
    NAtomicFileWriter(const NAtomicFileWriter&) = delete;
    NAtomicFileWriter& operator=(const NAtomicFileWriter&) = delete;

    // Appends bytes. After a failure the rest is ignored and Commit reports the failure.
    void Append(std::string_view bytes);
    // Flushes the file to the disk and renames it over the target. Answers false, with the
    // reason in `error` when given, if anything failed; the target is then untouched. Once.
    bool Commit(std::string* error = nullptr);

private:
    void Fail(const std::string& what, int code);

    std::string mPath;
    std::string mTemp;
    int mFd = -1;
    NWriteFault mFault = NWriteFault::None;
    size_t mWritten = 0;
    std::string mError;
    bool mCommitted = false;
};

}  // namespace NUtils

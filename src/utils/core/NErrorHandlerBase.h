#pragma once
// Writer of the error history: the plain-text file in which every message the operator was
// shown is recorded with the answer. The error handler of the message catalogue derives from
// it and supplies the dialog.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// NReportArg: one argument of a reported message, filled into the catalogue text by the
// checked formatter.
#include "src/utils/core/NSafeFormat.h"

class NErrorHandlerBase {
public:
    // A history larger than this many bytes is moved to its backup at start-up.
    static constexpr long kRollOverBytes = 102400;

    // Rolls the history over when it is too large, then appends the start-up header.
    NErrorHandlerBase(const std::string& path, const std::string& startupTime);
    virtual ~NErrorHandlerBase() = default;

    // Shows a numbered message to the operator, answers the choice and records the event.
    // `flags` are Windows-style message-box flags; the answer is a Windows-style answer code.
    virtual int Report(int32_t number, uint32_t flags, const char* file, int32_t line,
                       const std::vector<NReportArg>& args) = 0;

    // Appends one record in one write. Failures are ignored: the history never raises.
    void WriteRecord(const char* code, const char* file, int32_t line, const char* time,
                     const char* title, const char* message, const char* response);

    const std::string& GetPath() const { return mPath; }

    // The backup name of a history path: up to and including the last "." of the file's name
    // followed by "bak"; a name without "." gives "bak" in the same folder.
    static std::string BackupPath(const std::string& path);

private:
    void AppendText(const std::string& text);

    std::string mPath;
    // guards the history file: one record or header is appended whole before the next begins
    std::mutex mFileLock;
};

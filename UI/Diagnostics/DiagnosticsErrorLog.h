#pragma once
// The diagnostics screen's error log: what the PLC reported as runtime and command errors, read
// from the system log as it grows. Each read takes the lines added since the last one; a line is
// taken only once its line feed is written, so a line the log is still writing waits for the next
// read. A file that shrank was started anew: the list is cleared and read from its beginning. A
// file that cannot be opened counts as empty.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TErrorLogReader {
public:
    explicit TErrorLogReader(std::string path) : mPath(std::move(path)) {}

    struct TRead {
        // The file was started anew (or went away): what was listed before is gone.
        bool restarted = false;
        // The complete new lines that report a PLC error, in file order, without "\r".
        std::vector<std::string> lines;
    };
    TRead Read();

    // A line reports a PLC error when it holds either keyword anywhere.
    static bool IsPlcError(const std::string& line);

    int64_t GetPosition() const { return mPosition; }

private:
    std::string mPath;
    int64_t mPosition = 0;
    int64_t mSizeSeen = 0;
};

#pragma once
// The diagnostics screen's error log: what the PLC reported as runtime and command errors, read
// from the system log as it grows. Each read takes the lines added since the last one; a line is
// taken only once its line feed is written, so a line the log is still writing waits for the next
// read. A file that shrank was started anew: the list is cleared and read from its beginning. A
// file that cannot be opened counts as empty.
//
// TErrorLogPage: the Error Log page, its list and the timer that reads the log every five
// seconds, whether or not the screen is shown.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QWidget;
class TDiagnosticsControls;

namespace NShell {
class TFormTimer;
}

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

class TErrorLogPage {
public:
    TErrorLogPage() = default;
    ~TErrorLogPage();
    TErrorLogPage(const TErrorLogPage&) = delete;
    TErrorLogPage& operator=(const TErrorLogPage&) = delete;

    // The page's label and its item, the list over the program's system log and the timer,
    // started.
    void CreatePage(QWidget* page, TDiagnosticsControls& controls);
    void Stop();
    // The timer's tick: the PLC's errors added to the system log since the last one.
    void UpdateErrorLog();
    // Where the log is read (the program's system log unless a test names another file).
    void SetErrorLogPath(const std::string& path);

    QListWidget* GetErrorLog() const { return mErrorLog; }
    NShell::TFormTimer* GetErrorLogTimer() const { return mErrorLogTimer; }

private:
    QListWidget* mErrorLog = nullptr;
    NShell::TFormTimer* mErrorLogTimer = nullptr;
    std::unique_ptr<TErrorLogReader> mErrorLogReader;
};

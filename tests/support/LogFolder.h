#pragma once
// A log folder of one test's own, for tests that read back what was logged. It lies inside the
// test program's data folder (see TestMain.cpp), so nothing outlives the program; on leaving,
// the queued lines are written and the program's log folder is restored.

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>

#include "src/utils/core/NLog.h"
#include "support/TempDir.h"

namespace testsupport {

class LogFolder {
public:
    LogFolder() : mPrevious(NLog::GetFolder()) {
        static std::atomic<int> serial{0};
        // The process number keeps apart the folders of a death test's child and its parent.
        mPath = (std::filesystem::current_path() /
                 ("logs-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)))
                    .string();
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
        std::filesystem::create_directories(mPath, ec);
        NLog::Instance().FlushAll();
        NLog::SetFolder(mPath);
    }
    ~LogFolder() {
        NLog::Instance().FlushAll();
        NLog::SetFolder(mPrevious);
    }
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    // What the category's file holds once the queued lines are written.
    std::string Read(int category) const {
        NLog::Instance().FlushAll();
        return ReadFile(*this /
                        std::filesystem::path(NLog::GetCategoryPath(category)).filename().string());
    }
    // How often the text stands in the category's file.
    size_t Count(int category, const std::string& text) const {
        const std::string log = Read(category);
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

private:
    std::string mPrevious;
    std::string mPath;
};

}  // namespace testsupport

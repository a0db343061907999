#pragma once
// An error handler that only records what it is asked to report, installed as the program's
// handler for as long as it lives.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Misc/ProgramErrors.h"
#include "src/utils/core/NErrorHandlerBase.h"

namespace misctest {

class RecordingErrorHandler : public NErrorHandlerBase {
public:
    struct Reported {
        int32_t code;
        std::string file;
    };

    explicit RecordingErrorHandler(const std::string& historyPath)
        : NErrorHandlerBase(historyPath, "01/01/2026 00:00:00.000") {
        NProgramErrors::SetHandler(this);
    }
    ~RecordingErrorHandler() override { NProgramErrors::SetHandler(nullptr); }

    int Report(int32_t number, uint32_t, const char* file, int32_t,
               const std::vector<NReportArg>&) override {
        std::lock_guard<std::mutex> guard(mLock);
        mReported.push_back({number, file != nullptr ? file : ""});
        return mAnswer;
    }

    // What every report answers from now on (1 OK, 2 Cancel).
    void SetAnswer(int answer) {
        std::lock_guard<std::mutex> guard(mLock);
        mAnswer = answer;
    }

    std::vector<Reported> Reports() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mReported;
    }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (const Reported& r : Reports()) {
            codes.push_back(r.code);
        }
        return codes;
    }

private:
    // guards mReported
    mutable std::mutex mLock;
    std::vector<Reported> mReported;
    int mAnswer = 1;
};

}  // namespace misctest

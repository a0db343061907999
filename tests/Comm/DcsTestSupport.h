#pragma once
// Helpers shared by the host-link tests: recording seams, framing, reference data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

namespace dcstest {

// The shared reference folder: the build's TARVO_SHARED_DIR, or the environment's.
inline std::string SharedDir() {
    if (std::filesystem::exists(TARVO_SHARED_DIR))
        return TARVO_SHARED_DIR;
    const char* env = std::getenv("TARVO_SHARED_DIR");
    return env != nullptr ? env : "";
}

inline std::string DcsReference(const std::string& relative) {
    const std::string shared = SharedDir();
    if (shared.empty())
        return std::string();
    const std::string path = shared + "/reference/dcs/" + relative;
    return std::filesystem::exists(path) ? path : std::string();
}

class RecordingReceiver : public DcsStatusReceiver {
public:
    void PostHostStatus(const DcsHostStatus& status) override {
        std::lock_guard<std::mutex> guard(mLock);
        mStatuses.push_back(status);
    }
    std::vector<DcsHostStatus> Statuses() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mStatuses;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const DcsHostStatus& s : Statuses())
            codes.push_back(s.Code);
        return codes;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mLock);
        mStatuses.clear();
    }
    bool Has(int code) const {
        for (const DcsHostStatus& s : Statuses())
            if (s.Code == code)
                return true;
        return false;
    }

private:
    mutable std::mutex mLock;  // guards mStatuses
    std::vector<DcsHostStatus> mStatuses;
};

struct Report {
    int32_t Number;
    std::string Text;
};

class RecordingReporter : public DcsErrorReporter {
public:
    void ReportError(int32_t number, const std::vector<NReportArg>& args) override {
        std::lock_guard<std::mutex> guard(mLock);
        std::string text;
        if (!args.empty() && std::holds_alternative<std::string>(args[0]))
            text = std::get<std::string>(args[0]);
        mReports.push_back({number, text});
    }
    std::vector<Report> Reports() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mReports;
    }

private:
    mutable std::mutex mLock;  // guards mReports
    std::vector<Report> mReports;
};

// FS, the lines, RS, the CRC line, GS.
inline std::string Framed(const std::string& lines) {
    std::string record(1, DcsBytes::FS);
    record += lines;
    record.push_back(DcsBytes::RS);
    DcsAppendCrcLine(record, record);
    record.push_back(DcsBytes::GS);
    return record;
}

// A host-link context of its own for every test: recording seams, an empty queue and a data
// folder of its own.
class DcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mContext.SetStatusReceiver(&mReceiver);
        mContext.SetErrorReporter(&mReporter);
        mContext.SetDataFolder(mDir.Path());
        std::filesystem::create_directories(mDir / "setup");
        std::filesystem::create_directories(mDir / "temp");
    }

    testsupport::TempDir mDir;
    testsupport::LogFolder mLogs;
    RecordingReceiver mReceiver;
    RecordingReporter mReporter;
    // after the seams it calls, so it goes first
    DcsContext mContext;
};

}  // namespace dcstest

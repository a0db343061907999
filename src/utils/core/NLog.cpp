#include "src/utils/core/NLog.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "src/utils/core/NFile.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NFormat.h"

namespace {

const char* const kCategoryNames[NLogCategory::Count] = {
    "init",     "cycle",       "params",     "comm",       "sys",   "dcs",
    "tpl",      "ui",          "automation", "throughput", "tools", "blockless",
    "registry", "test screen", "robot",      "parts",      "io"};

// guards gFolder
std::mutex& FolderLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::string& Folder() {
    static auto* folder = new std::string(NFolders::kLogs);
    return *folder;
}

void ShutdownAtExit() {
    NLog::Instance().Shutdown();
}

}  // namespace

NSystemTime NSystemTime::Current() {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    struct tm local {};
    const time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    NSystemTime t;
    t.mYear = static_cast<uint32_t>(local.tm_year + 1900);
    t.mMonth = static_cast<uint32_t>(local.tm_mon + 1);
    t.mDayOfWeek = static_cast<uint32_t>(local.tm_wday);
    t.mDay = static_cast<uint32_t>(local.tm_mday);
    t.mHour = static_cast<uint32_t>(local.tm_hour);
    t.mMinute = static_cast<uint32_t>(local.tm_min);
    t.mSecond = static_cast<uint32_t>(local.tm_sec);
    t.mMillisecond = static_cast<uint32_t>(tv.tv_usec / 1000);
    return t;
}

std::string NSystemTime::Format() const {
    return NUtils::FormatC("%02u/%02u/%04u %02u:%02u:%02u.%03u", mMonth, mDay, mYear, mHour,
                           mMinute, mSecond, mMillisecond);
}

NLog::NLog() : NThread(2, "Log system") {}

NLog& NLog::Instance() {
    static NLog* log = [] {
        auto* created = new NLog;  // never destroyed: other static objects log in their exit
        created->Resume();
        std::atexit(ShutdownAtExit);
        return created;
    }();
    return *log;
}

const char* NLog::GetLevelTag(int level) {
    if (level <= 0) {
        return "(unknown category): ";
    }
    switch (level) {
        case 1:
            return "[ERR]";
        case 2:
            return "[WRN]";
        case 3:
        case 4:
            return "[USR]";
        case 5:
        case 6:
            return "[SWD]";
        default:
            return "[DBG]";
    }
}

std::string NLog::FormatLine(const NSystemTime& time, int level, const std::string& source,
                             const std::string& message) {
    std::string line = time.Format();
    line.append(" ").append(GetLevelTag(level)).append(" ").append(source).append(": ");
    line.append(message, 0, kMaxMessageLength);
    line.push_back('\n');
    return line;
}

void NLog::Write(const NLogSource& source, int category, int level, const char* format, ...) {
    if (level > kMaxLevel || category < 0 || category >= NLogCategory::Count || format == nullptr) {
        return;
    }
    char message[kMaxMessageLength + 1];
    va_list args;
    va_start(args, format);
    const int length = NUtils::FormatCV(message, sizeof message, format, args);
    va_end(args);
    if (length < 0) {
        message[0] = '\0';
    }
    Instance().Queue(category,
                     FormatLine(NSystemTime::Current(), level, source.GetName(), message));
}

void NLog::Queue(int category, std::string line) {
    bool synchronous = false;
    {
        std::lock_guard<std::mutex> guard(mQueueLock);
        mQueue.push_back({category, std::move(line)});
        synchronous = mSynchronous;
    }
    if (synchronous) {
        FlushAll();
    }
}

void NLog::Run() {
    ::mkdir(GetFolder().c_str(), 0777);
    for (;;) {
        FlushAll();
        if (mStopping.load() || IsStopRequested()) {
            break;
        }
        mWakeSignal.WaitFor(kFlushPeriodMs);
    }
    FlushAll();
}

void NLog::Wake() {
    mWakeSignal.Release();
}

void NLog::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(mQueueLock);
        if (mSynchronous) {
            return;
        }
        mSynchronous = true;
    }
    mStopping.store(true);
    Wake();
    WaitForEnd();
    FlushAll();
}

void NLog::FlushAll() {
    std::lock_guard<std::mutex> flushGuard(mFlushLock);
    std::vector<NLogRecord> records;
    {
        std::lock_guard<std::mutex> guard(mQueueLock);
        records.swap(mQueue);
    }
    if (records.empty()) {
        return;
    }
    ::mkdir(GetFolder().c_str(), 0777);
    for (int category = 0; category < NLogCategory::Count; ++category) {
        WriteCategory(category, records);
    }
}

void NLog::WriteCategory(int category, const std::vector<NLogRecord>& records) {
    const std::string path = GetCategoryPath(category);
    NFileWriter writer(path, kFileAppend);
    // Opened even without lines of its own, to learn its size (and create it).
    writer.Open();
    const int64_t sizeKB = writer.GetSizeKB();
    writer.Close();
    if (sizeKB > GetRollOverLimitKB(category)) {
        const std::string older = GetOlderGenerationPath(category);
        std::remove(older.c_str());
        if (std::rename(path.c_str(), older.c_str()) != 0) {
            // The file cannot be moved aside: start it anew rather than let it grow for ever.
            std::fprintf(stderr, "NLog: cannot roll %s over; starting it anew\n", path.c_str());
            std::remove(path.c_str());
        }
    }
    for (const NLogRecord& record : records) {
        if (record.category != category) {
            continue;
        }
        if (!writer.IsOpen()) {
            writer.Open();
            if (!writer.IsOpen()) {
                return;
            }
        }
        writer.WriteString(record.line);
    }
}

void NLog::DeleteCategoryFile(int category) {
    if (category >= 0 && category < NLogCategory::Count) {
        std::remove(GetCategoryPath(category).c_str());
    }
}

void NLog::SetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(FolderLock());
    Folder() = folder;
}

std::string NLog::GetFolder() {
    std::lock_guard<std::mutex> guard(FolderLock());
    return Folder();
}

const char* NLog::GetCategoryName(int category) {
    if (category < 0 || category >= NLogCategory::Count) {
        return "";
    }
    return kCategoryNames[category];
}

std::string NLog::GetCategoryPath(int category) {
    return GetFolder() + "/" + GetCategoryName(category) + ".log";
}

std::string NLog::GetOlderGenerationPath(int category) {
    return GetFolder() + "/" + GetCategoryName(category) + "0.log";
}

int64_t NLog::GetRollOverLimitKB(int category) {
    return category == NLogCategory::Tools ? 60 : 512;
}

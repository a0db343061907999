#include "server/base/vdl_LogFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "server/base/ServerClock.h"
#include "server/base/procs.h"

namespace Corvan {

namespace {

// guards the time source
std::mutex gTimeSourceLock;
std::function<tVdl_LogFile::TimePoint()> gTimeSource;

std::tm LocalTm(tVdl_LogFile::TimePoint t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    return tm;
}

bool SameDate(tVdl_LogFile::TimePoint a, tVdl_LogFile::TimePoint b) {
    const std::tm x = LocalTm(a);
    const std::tm y = LocalTm(b);
    return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

std::string Two(int v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", v);
    return buffer;
}

bool WriteAll(int fd, const std::string& text) {
    return WriteAllBytes(fd, text.data(), text.size());
}

std::string ReadWholeFile(int fd) {
    std::string content;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end <= 0)
        return content;
    content.resize(static_cast<size_t>(end));
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n =
            ::pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    content.resize(done);
    return content;
}

}  // namespace

void tVdl_LogFile::SetTimeSource(std::function<TimePoint()> source) {
    std::lock_guard<std::mutex> guard(gTimeSourceLock);
    gTimeSource = std::move(source);
}

tVdl_LogFile::TimePoint tVdl_LogFile::Now() {
    std::function<TimePoint()> source;
    {
        std::lock_guard<std::mutex> guard(gTimeSourceLock);
        source = gTimeSource;
    }
    return source ? source() : std::chrono::system_clock::now();
}

tVdl_LogFile::tVdl_LogFile() : fPath(DefaultLogFilePath()) {
    try {
        fSemaphore = std::make_unique<tVdlSemaphore>("", 1, 1);
    } catch (const EVdlEventObject&) {
        throw EVdlLogFileError("LogFile: Creation failed");
    }
}

tVdl_LogFile::~tVdl_LogFile() {
    StopTimer();
    // The last buffer is written while the lock is still held, so no other thread's entry can
    // slip in between and nothing buffered is lost.
    try {
        Lock();
    } catch (const EVdlLogFileError&) {
        // Nobody gave the lock back in time; write anyway rather than lose the entries.
    }
    try {
        CloseLocked();
    } catch (...) {
        // A destructor must not throw; the file system refused the last write.
    }
    if (fThreadSave) {
        try {
            fSemaphore->Leave();
        } catch (const EVdlEventObject&) {
        }
    }
}

std::string tVdl_LogFile::DefaultLogFilePath() {
    std::error_code ec;
    const auto folder = std::filesystem::current_path(ec);
    if (ec)
        return "";
    return folder.string() + "/logs/";
}

void tVdl_LogFile::Lock() {
    if (!fThreadSave)
        return;
    if (fSemaphore->Enter(5000) != kWaitObject0) {
        throw EVdlLogFileError("LogFile: Lock failed");
    }
}

void tVdl_LogFile::Unlock() {
    if (!fThreadSave)
        return;
    try {
        fSemaphore->Leave();
    } catch (const EVdlEventObject&) {
        throw EVdlLogFileError("LogFile: Unlock failed");
    }
}

namespace {

// Takes the log's lock for a scope and gives it back on every path out.
template <typename F>
auto Locked(tVdl_LogFile* log, void (tVdl_LogFile::*lock)(), void (tVdl_LogFile::*unlock)(),
            F body) {
    (log->*lock)();
    struct Release {
        tVdl_LogFile* log;
        void (tVdl_LogFile::*unlock)();
        ~Release() noexcept(false) {
            if (std::uncaught_exceptions() > 0) {
                try {
                    (log->*unlock)();
                } catch (...) {
                }
            } else {
                (log->*unlock)();
            }
        }
    } release{log, unlock};
    return body();
}

}  // namespace

void tVdl_LogFile::SetThreadSave(bool value) {
    if (!LogFileIsOpen())
        fThreadSave = value;
}

void tVdl_LogFile::SetFileName(const std::string& value) {
    const size_t slash = value.find_last_of('/');
    if (slash != std::string::npos) {
        SetPath(value.substr(0, slash + 1));
        fFileName = value.substr(slash + 1);
    } else {
        fFileName = value;
    }
}

void tVdl_LogFile::SetPath(const std::string& value) {
    fPath = value;
    if (!fPath.empty() && fPath.back() != '/')
        fPath += '/';
}

void tVdl_LogFile::SetMaxSize(int64_t value) {
    fMaxSize = value;
    ApplySizeLimit();
}

std::string tVdl_LogFile::FileNameWithSuffix() const {
    if (fFileNameSuffix.empty())
        return fFileName;
    const size_t dot = fFileName.find_last_of('.');
    if (dot == std::string::npos)
        return fFileName + "_" + fFileNameSuffix;
    return fFileName.substr(0, dot) + "_" + fFileNameSuffix + fFileName.substr(dot);
}

std::string tVdl_LogFile::FileWithPath() const {
    return fPath + FileNameWithSuffix();
}

std::string tVdl_LogFile::FileWithPath(TimePoint date) const {
    std::string name = FileNameWithSuffix();
    if (fDailyLogFile) {
        const std::tm tm = LocalTm(date);
        name = std::to_string(tm.tm_year + 1900) + "_" + Two(tm.tm_mon + 1) + "_" +
               Two(tm.tm_mday) + "_" + name;
    }
    if (fPath.empty())
        return name;
    std::error_code ec;
    std::filesystem::create_directories(fPath, ec);
    return fPath + name;
}

std::string tVdl_LogFile::GetDateTimeForLogEntry(TimePoint dateTime) {
    const std::tm tm = LocalTm(dateTime);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(dateTime.time_since_epoch()) % 1000;
    std::string text =
        Two(tm.tm_mday) + "." + Two(tm.tm_mon + 1) + "." + std::to_string(tm.tm_year + 1900);
    if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 && ms.count() == 0) {
        return text;  // exactly midnight: the date alone
    }
    char millis[8];
    std::snprintf(millis, sizeof millis, "%03d", static_cast<int>(ms.count()));
    return text + " " + Two(tm.tm_hour) + ":" + Two(tm.tm_min) + ":" + Two(tm.tm_sec) + " (" +
           millis + ")";
}

tVdl_LogFile::TimePoint tVdl_LogFile::GetDateTime(const std::string& text) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, millis = 0;
    char extra = 0;
    const int n = std::sscanf(text.c_str(), "%2d.%2d.%4d %2d:%2d:%2d (%3d)%c", &day, &month, &year,
                              &hour, &minute, &second, &millis, &extra);
    if (!(n == 3 || n == 7) || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59) {
        throw std::invalid_argument("'" + text + "' is not a valid date and time");
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = ::mktime(&tm);
    return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(millis);
}

void tVdl_LogFile::Open() {
    Locked(this, &tVdl_LogFile::Lock, &tVdl_LogFile::Unlock, [&] { OpenLocked(); });
    if (fFileSaveMode == tLogFileSaveMode::lfsm_OnTime)
        StartTimer();
}

void tVdl_LogFile::OpenLocked() {
    if (LogFileIsOpen())
        return;
    fAktFileDate = Now();
    fBuffer.clear();
    fBufferOpen = true;
    DeleteOldFiles();
    const std::string path = FileWithPath(fAktFileDate);
    if (::access(path.c_str(), F_OK) != 0) {
        const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (created < 0) {
            fBufferOpen = false;
            throw std::runtime_error("Cannot create the log file \"" + path +
                                     "\": " + std::strerror(errno));
        }
        ::close(created);
        if (fOnCreateNewLogFile) {
            // The handler may add header lines: it runs without the lock and its entries wait
            // in the buffer until the file is open.
            Unlock();
            try {
                fOnCreateNewLogFile(*this);
            } catch (...) {
                Lock();
                throw;
            }
            Lock();
        }
    }
    fFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fFd < 0) {
        fBufferOpen = false;
        throw std::runtime_error("Cannot open the log file \"" + path +
                                 "\": " + std::strerror(errno));
    }
    ::lseek(fFd, 0, SEEK_END);
    WriteBuffer();
}

void tVdl_LogFile::Close() {
    StopTimer();
    Locked(this, &tVdl_LogFile::Lock, &tVdl_LogFile::Unlock, [&] { CloseLocked(); });
}

void tVdl_LogFile::CloseLocked() {
    if (fFd >= 0 && fBufferOpen)
        WriteBuffer();
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
    fBufferOpen = false;
    fBuffer.clear();
}

void tVdl_LogFile::Add(const std::string& logEntry) {
    Locked(this, &tVdl_LogFile::Lock, &tVdl_LogFile::Unlock, [&] {
        if (!fBufferOpen)  // header entries of a new file wait in the buffer
            return;
        fLastEntry.clear();
        const TimePoint now = Now();
        if (fAddDateTime)
            fLastEntry = GetDateTimeForLogEntry(now);
        fLastEntry += logEntry;
        if (fAddCRLF)
            fLastEntry += "\r\n";
        if (fDailyLogFile && fFd >= 0 && !SameDate(now, fAktFileDate)) {
            CloseLocked();
            OpenLocked();
        }
        fBuffer += fLastEntry;
        if (fFileSaveMode == tLogFileSaveMode::lfsm_OnAdd)
            WriteBuffer();
    });
}

void tVdl_LogFile::Save() {
    Locked(this, &tVdl_LogFile::Lock, &tVdl_LogFile::Unlock, [&] { WriteBuffer(); });
}

void tVdl_LogFile::Clear() {
    Locked(this, &tVdl_LogFile::Lock, &tVdl_LogFile::Unlock, [&] {
        if (!LogFileIsOpen())
            return;
        fBuffer.clear();
        if (::ftruncate(fFd, 0) == 0)
            ::lseek(fFd, 0, SEEK_SET);
    });
}

void tVdl_LogFile::ReadLog(std::vector<std::string>& list) {
    Locked(this, &tVdl_LogFile::Lock, &tVdl_LogFile::Unlock, [&] { BufferToStringList(list); });
}

void tVdl_LogFile::ModifyContent(const tLogFileModifyProc& modifyProc) {
    Locked(this, &tVdl_LogFile::Lock, &tVdl_LogFile::Unlock, [&] {
        if (!LogFileIsOpen() || !modifyProc)
            return;
        bool modified = false;
        modifyProc(*this, modified);
        if (modified)
            WriteBuffer();
    });
}

void tVdl_LogFile::BufferToStringList(std::vector<std::string>& list) {
    if (!LogFileIsOpen())
        return;
    list.clear();
    const off_t position = ::lseek(fFd, 0, SEEK_CUR);
    const std::string content = ReadWholeFile(fFd);
    ::lseek(fFd, position, SEEK_SET);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        list.push_back(std::move(line));
        start = end + 1;
    }
}

void tVdl_LogFile::StringListToBuffer(const std::vector<std::string>& list) {
    if (!LogFileIsOpen())
        return;
    std::string content;
    for (const std::string& line : list)
        content += line + "\r\n";
    if (::ftruncate(fFd, 0) != 0)
        return;
    ::lseek(fFd, 0, SEEK_SET);
    WriteAll(fFd, content);
}

int64_t tVdl_LogFile::Size() const {
    if (!LogFileIsOpen())
        return 0;
    struct stat st {};
    return ::fstat(fFd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

void tVdl_LogFile::WriteBuffer() {
    if (fFd < 0 || !fBufferOpen || fBuffer.empty())
        return;
    ::lseek(fFd, 0, SEEK_END);
    const bool written = WriteAll(fFd, fBuffer);
    fBuffer.clear();
    if (!written) {
        throw std::runtime_error("Cannot write the log file \"" + FileWithPath(fAktFileDate) +
                                 "\": " + std::strerror(errno));
    }
    ApplySizeLimit();
}

void tVdl_LogFile::ApplySizeLimit() {
    if (!LogFileIsOpen() || fMaxSize <= 0 || Size() < fMaxSize)
        return;
    const int64_t keep = fMaxSize * 90 / 100;
    const std::string content = ReadWholeFile(fFd);
    std::string kept = content.size() > static_cast<size_t>(keep)
                           ? content.substr(content.size() - static_cast<size_t>(keep))
                           : content;
    if (fAddCRLF) {
        const size_t lf = kept.find('\n');
        kept = lf == std::string::npos ? std::string() : kept.substr(lf + 1);
    }
    if (::ftruncate(fFd, 0) != 0)
        return;
    ::lseek(fFd, 0, SEEK_SET);
    WriteAll(fFd, kept);
}

void tVdl_LogFile::DeleteOldFiles() {
    if (!fAutoDelete || !fDailyLogFile)
        return;
    const std::string folder = fPath.empty() ? "." : fPath;
    const std::string tail = "_" + FileNameWithSuffix();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> doomed;
    std::tm akt = LocalTm(fAktFileDate);
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // "????_??_??_" + the file name
        if (name.size() != 10 + tail.size() || name.compare(10, std::string::npos, tail) != 0 ||
            name[4] != '_' || name[7] != '_') {
            continue;
        }
        int year = 0, month = 0, day = 0;
        if (std::sscanf(name.c_str(), "%4d_%2d_%2d", &year, &month, &day) != 3)
            continue;
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_isdst = -1;
        std::tm check = tm;
        const std::time_t midnight = ::mktime(&check);
        if (midnight == -1 || check.tm_mday != day || check.tm_mon != month - 1)
            continue;
        std::tm aktCopy = akt;
        const std::time_t now = ::mktime(&aktCopy);
        const double days = std::difftime(now, midnight) / 86400.0;
        if (days >= 0 && static_cast<int64_t>(days) > fAutoDeleteDayCount) {
            doomed.push_back(folder + (folder.back() == '/' ? "" : "/") + name);
        }
    }
    ::closedir(dir);
    for (const std::string& path : doomed)
        ::unlink(path.c_str());
}

void tVdl_LogFile::StartTimer() {
    if (fTimer.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(fTimerLock);
        fTimerStop = false;
    }
    fTimer = std::thread([this] {
        std::unique_lock<std::mutex> guard(fTimerLock);
        for (;;) {
            if (TServerClock::WaitFor(fTimerWake, guard, int64_t{fSaveFileAllSec} * 1000,
                                      [&] { return fTimerStop; }))
                return;
            guard.unlock();
            try {
                Save();
            } catch (const std::exception&) {
                // A failed save is tried again at the next tick.
            }
            guard.lock();
        }
    });
}

void tVdl_LogFile::StopTimer() {
    if (!fTimer.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(fTimerLock);
        fTimerStop = true;
    }
    fTimerWake.notify_all();
    fTimer.join();
}

}  // namespace Corvan

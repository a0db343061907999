#pragma once
// tVdl_LogFile: a text log safe to call from several threads. Entries get an optional time
// stamp ("dd.MM.yyyy hh:mm:ss (zzz)") and line end, collect in a memory buffer, and are written
// at every entry, by a timer, or on demand. Optionally one file per calendar day (the date leads
// the file name), deletion of daily files older than a number of days, and a size limit that
// cuts off the oldest part of the file.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/base/Vdl_SyncObjects.h"

namespace Corvan {

class EVdlLogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class tLogFileSaveMode { lfsm_none, lfsm_OnAdd, lfsm_OnTime };

class tVdl_LogFile {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using tOnCreateNewLogFile = std::function<void(tVdl_LogFile&)>;
    using tLogFileModifyProc = std::function<void(tVdl_LogFile&, bool&)>;

    tVdl_LogFile();
    // Writes what is still buffered before the lock is given up and the file closed.
    virtual ~tVdl_LogFile();
    tVdl_LogFile(const tVdl_LogFile&) = delete;
    tVdl_LogFile& operator=(const tVdl_LogFile&) = delete;

    void Open();
    void Close();
    virtual void Add(const std::string& logEntry);
    void Save();
    void Clear();
    void ReadLog(std::vector<std::string>& list);
    void ModifyContent(const tLogFileModifyProc& modifyProc);
    // These two take no lock.
    void BufferToStringList(std::vector<std::string>& list);
    void StringListToBuffer(const std::vector<std::string>& list);

    bool LogFileIsOpen() const { return fFd >= 0 && fBufferOpen; }
    int64_t Size() const;
    std::string FileWithPath() const;
    // The file path for that date; creates the folder.
    std::string FileWithPath(TimePoint date) const;
    std::string FileNameWithSuffix() const;

    // The data folder's "logs/".
    static std::string DefaultLogFilePath();
    static std::string GetDateTimeForLogEntry(TimePoint dateTime);
    // Raises std::invalid_argument for a text that is not such a time stamp.
    static TimePoint GetDateTime(const std::string& text);

    // Where "now" comes from (tests move the wall clock across midnight).
    static void SetTimeSource(std::function<TimePoint()> source);
    static TimePoint Now();

    bool ThreadSave() const { return fThreadSave; }
    void SetThreadSave(bool value);  // ignored while open
    const std::string& FileName() const { return fFileName; }
    // A name with a folder sets Path too.
    void SetFileName(const std::string& value);
    const std::string& Path() const { return fPath; }
    void SetPath(const std::string& value);  // a trailing "/" is added
    const std::string& FileNameSuffix() const { return fFileNameSuffix; }
    void SetFileNameSuffix(const std::string& value) { fFileNameSuffix = value; }
    int64_t MaxSize() const { return fMaxSize; }
    void SetMaxSize(int64_t value);  // trims the open file at once
    bool DailyLogFile() const { return fDailyLogFile; }
    void SetDailyLogFile(bool value) { fDailyLogFile = value; }
    bool AutoDelete() const { return fAutoDelete; }
    void SetAutoDelete(bool value) { fAutoDelete = value; }
    int AutoDeleteDayCount() const { return fAutoDeleteDayCount; }
    void SetAutoDeleteDayCount(int value) { fAutoDeleteDayCount = value; }
    tLogFileSaveMode FileSaveMode() const { return fFileSaveMode; }
    void SetFileSaveMode(tLogFileSaveMode value) { fFileSaveMode = value; }
    int SaveFileAllSec() const { return fSaveFileAllSec; }
    void SetSaveFileAllSec(int value) { fSaveFileAllSec = value; }
    bool AddDateTime() const { return fAddDateTime; }
    void SetAddDateTime(bool value) { fAddDateTime = value; }
    bool AddCRLF() const { return fAddCRLF; }
    void SetAddCRLF(bool value) { fAddCRLF = value; }
    const std::string& Delimiter() const { return fDelimiter; }
    void SetDelimiter(const std::string& value) { fDelimiter = value; }
    TimePoint AktFileDate() const { return fAktFileDate; }
    void SetOnCreateNewLogFile(tOnCreateNewLogFile handler) { fOnCreateNewLogFile = handler; }
    const std::string& LastEntry() const { return fLastEntry; }

private:
    void Lock();
    void Unlock();
    void OpenLocked();
    void CloseLocked();
    void WriteBuffer();
    void ApplySizeLimit();
    void DeleteOldFiles();
    void StartTimer();
    void StopTimer();

    bool fThreadSave = true;
    std::string fFileName = "Log.txt";
    std::string fPath;
    std::string fFileNameSuffix;
    int64_t fMaxSize = 0;
    bool fDailyLogFile = true;
    bool fAutoDelete = true;
    int fAutoDeleteDayCount = 30;
    tLogFileSaveMode fFileSaveMode = tLogFileSaveMode::lfsm_OnAdd;
    int fSaveFileAllSec = 60;
    bool fAddDateTime = true;
    bool fAddCRLF = true;
    std::string fDelimiter = ";";
    tOnCreateNewLogFile fOnCreateNewLogFile;

    // Everything below is guarded by fSemaphore while ThreadSave is set.
    std::unique_ptr<tVdlSemaphore> fSemaphore;
    int fFd = -1;
    bool fBufferOpen = false;
    std::string fBuffer;
    TimePoint fAktFileDate{};
    std::string fLastEntry;

    // The save timer of lfsm_OnTime: a thread that saves every SaveFileAllSec seconds.
    std::thread fTimer;
    std::mutex fTimerLock;  // guards fTimerStop
    std::condition_variable fTimerWake;
    bool fTimerStop = false;
};

}  // namespace Corvan

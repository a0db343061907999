#include "src/utils/io/NAtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

namespace NUtils {

namespace {

// guards gFault and gFaultCount
std::mutex gFaultLock;
NWriteFault gFault = NWriteFault::None;
int gFaultCount = 0;

std::atomic<unsigned> gTempCounter{0};

NWriteFault TakeFault() {
    std::lock_guard<std::mutex> guard(gFaultLock);
    if (gFaultCount <= 0) {
        return NWriteFault::None;
    }
    if (--gFaultCount == 0) {
        const NWriteFault fault = gFault;
        gFault = NWriteFault::None;
        return fault;
    }
    return gFault;
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

std::string ErrnoText(int code) {
    char buffer[256] = {};
    // The GNU variant answers a pointer that may or may not be the buffer.
    return std::string(::strerror_r(code, buffer, sizeof(buffer)));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process id of a temporary name of ours for the file ("<file>.tmp<pid>.<n>"), or -1 when
// the name is not of that form.
long TemporaryWriter(std::string_view name, std::string_view file) {
    const std::string_view tag = ".tmp";
    if (name.size() <= file.size() + tag.size() || name.substr(0, file.size()) != file ||
        name.substr(file.size(), tag.size()) != tag) {
        return -1;
    }
    std::string_view rest = name.substr(file.size() + tag.size());
    long pid = 0;
    size_t i = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i < 10; ++i) {
        pid = pid * 10 + (rest[i] - '0');
    }
    if (i == 0 || pid <= 0 || i >= rest.size() || rest[i] != '.' || i + 1 == rest.size()) {
        return -1;
    }
    for (size_t k = i + 1; k < rest.size(); ++k) {
        if (rest[k] < '0' || rest[k] > '9') {
            return -1;
        }
    }
    return pid;
}

// Removes what saves of the file left behind when their process died: temporary files of our
// own naming whose writer no longer runs. A live writer's file (another thread of this process,
// or another process saving the same document) is left alone.
void RemoveStaleTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(FolderOf(path).c_str());
    if (dir == nullptr) {
        return;
    }
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = TemporaryWriter(entry->d_name, file);
        if (pid <= 0 || pid == self || pid > std::numeric_limits<pid_t>::max()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            const std::string stale = path.substr(0, path.size() - file.size()) + entry->d_name;
            ::unlink(stale.c_str());
        }
    }
    ::closedir(dir);
}

// A new temporary name of ours beside the file: unique within the process by the counter,
// between processes by the process id.
std::string TemporaryName(const std::string& path) {
    return path + FormatC(".tmp%d.%u", static_cast<int>(::getpid()), gTempCounter.fetch_add(1));
}

// Files this large are freed apart from the save that replaces them.
constexpr size_t kFreeApartFrom = size_t{4} << 20;

// Removes the old contents of replaced files on a thread of its own: dropping the last name of a
// large file frees all its blocks at once, which the save need not wait for. Names not yet
// removed when the process ends are temporaries of a dead writer, removed by the next save.
class LateRemover : public NThread {
public:
    static LateRemover& Instance() {
        static auto* remover = [] {
            auto* created = new LateRemover;  // never destroyed: saves may run during exit
            created->Resume();
            return created;
        }();
        return *remover;
    }
    void Remove(std::string path) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mPaths.push_back(std::move(path));
        }
        mWork.Release();
    }

protected:
    void Run() override {
        while (!IsStopRequested()) {
            mWork.Wait();
            std::vector<std::string> paths;
            {
                std::lock_guard<std::mutex> guard(mLock);
                paths.swap(mPaths);
            }
            for (const std::string& path : paths) {
                ::unlink(path.c_str());
            }
        }
    }
    void Wake() override { mWork.Release(); }

private:
    LateRemover() : NThread(0, "File remover") {}

    NSemaphore mWork{"File remover", 0, 1};
    // guards mPaths
    std::mutex mLock;
    std::vector<std::string> mPaths;
};

bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

void InjectWriteFault(NWriteFault fault, int count) {
    std::lock_guard<std::mutex> guard(gFaultLock);
    gFault = fault;
    gFaultCount = fault == NWriteFault::None ? 0 : count;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    NAtomicFileWriter writer(path);
    writer.Append(bytes);
    return writer.Commit(error);
}

NAtomicFileWriter::NAtomicFileWriter(std::string path) : mPath(std::move(path)) {
    if (mPath.empty()) {
        mError = "no file name";
        return;
    }
    mFault = TakeFault();
    RemoveStaleTemporaries(mPath);
    for (int attempt = 0; attempt < 100 && mFd < 0; ++attempt) {
        mTemp = TemporaryName(mPath);
        if (mFault == NWriteFault::FailCreate) {
            errno = EROFS;
            break;
        }
        mFd = ::open(mTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (mFd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (mFd < 0) {
        mError = "cannot create " + mTemp + ": " + ErrnoText(errno);
    }
}

NAtomicFileWriter::~NAtomicFileWriter() {
    if (mFd >= 0) {
        ::close(mFd);
        ::unlink(mTemp.c_str());
    }
}

void NAtomicFileWriter::Fail(const std::string& what, int code) {
    ::close(mFd);
    mFd = -1;
    ::unlink(mTemp.c_str());
    mError = what + " " + mTemp + ": " + ErrnoText(code);
}

void NAtomicFileWriter::Append(std::string_view bytes) {
    if (mFd < 0) {
        return;
    }
    if (mFault == NWriteFault::FailWrite || mFault == NWriteFault::CrashMidWrite) {
        WriteAll(mFd, bytes.data(), bytes.size() / 2);
        if (mFault == NWriteFault::CrashMidWrite) {
            // What a process killed at this point leaves behind: a partial temporary file.
            ::close(mFd);
            mFd = -1;
            mError = "interrupted while writing " + mTemp;
            return;
        }
        Fail("cannot write", ENOSPC);
        return;
    }
    if (bytes.empty()) {
        return;
    }
    if (!WriteAll(mFd, bytes.data(), bytes.size())) {
        Fail("cannot write", errno);
        return;
    }
    // The disk may take these bytes now rather than all of them at the flush.
    ::sync_file_range(mFd, static_cast<off64_t>(mWritten), static_cast<off64_t>(bytes.size()),
                      SYNC_FILE_RANGE_WRITE);
    mWritten += bytes.size();
}

bool NAtomicFileWriter::Commit(std::string* error) {
    if (mCommitted) {
        SetError(error, "already committed");
        return false;
    }
    mCommitted = true;
    if (mFd >= 0 && (mFault == NWriteFault::FailWrite || mFault == NWriteFault::CrashMidWrite)) {
        Append({});  // a file with nothing to write meets its fault here
    }
    if (mFd < 0) {
        SetError(error, mError);
        return false;
    }
    if (::fsync(mFd) != 0) {
        Fail("cannot flush", errno);
        SetError(error, mError);
        return false;
    }
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(mTemp.c_str());
        SetError(error, "cannot close " + mTemp + ": " + ErrnoText(code));
        return false;
    }
    // A large old file keeps a second name until it is replaced, so that the rename does not
    // wait for the system to free its blocks; that name is removed apart from the save.
    std::string old;
    struct stat info {};
    if (mWritten >= kFreeApartFrom && ::stat(mPath.c_str(), &info) == 0 &&
        static_cast<size_t>(info.st_size) >= kFreeApartFrom) {
        old = TemporaryName(mPath);
        if (::link(mPath.c_str(), old.c_str()) != 0) {
            old.clear();
        }
    }
    if (::rename(mTemp.c_str(), mPath.c_str()) != 0) {
        const int code = errno;
        ::unlink(mTemp.c_str());
        if (!old.empty()) {
            ::unlink(old.c_str());
        }
        SetError(error, "cannot rename " + mTemp + " to " + mPath + ": " + ErrnoText(code));
        return false;
    }
    // Make the rename itself durable. A failure here no longer endangers the data.
    const int dir = ::open(FolderOf(mPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (!old.empty()) {
        LateRemover::Instance().Remove(std::move(old));
    }
    return true;
}

}  // namespace NUtils

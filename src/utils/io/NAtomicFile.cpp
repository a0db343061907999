#include "src/utils/io/NAtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

#include "src/utils/core/NFormat.h"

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
    if (path.empty()) {
        SetError(error, "no file name");
        return false;
    }
    const NWriteFault fault = TakeFault();
    RemoveStaleTemporaries(path);

    // A name of our own beside the target: unique within the process by the counter, between
    // processes by the process id.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + FormatC(".tmp%d.%u", static_cast<int>(::getpid()), gTempCounter.fetch_add(1));
        if (fault == NWriteFault::FailCreate) {
            errno = EROFS;
            break;
        }
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        SetError(error, "cannot create " + temp + ": " + ErrnoText(errno));
        return false;
    }

    auto fail = [&](const std::string& what, int code) {
        ::close(fd);
        ::unlink(temp.c_str());
        SetError(error, what + " " + temp + ": " + ErrnoText(code));
        return false;
    };

    if (fault == NWriteFault::FailWrite || fault == NWriteFault::CrashMidWrite) {
        WriteAll(fd, bytes.data(), bytes.size() / 2);
        if (fault == NWriteFault::CrashMidWrite) {
            // What a process killed at this point leaves behind: a partial temporary file.
            ::close(fd);
            SetError(error, "interrupted while writing " + temp);
            return false;
        }
        return fail("cannot write", ENOSPC);
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        return fail("cannot write", errno);
    }
    if (::fsync(fd) != 0) {
        return fail("cannot flush", errno);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        SetError(error, "cannot close " + temp + ": " + ErrnoText(code));
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        SetError(error, "cannot rename " + temp + " to " + path + ": " + ErrnoText(code));
        return false;
    }
    // Make the rename itself durable. A failure here no longer endangers the data.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace NUtils

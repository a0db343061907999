#include "restore/Restore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <vector>

#include "src/utils/core/NBackupContents.h"
#include "src/utils/core/NClock.h"

namespace fs = std::filesystem;

namespace NRestore {

namespace {

constexpr unsigned kPollMs = 100;

struct TArchive {
    zip_t* zip = nullptr;
    ~TArchive() {
        if (zip != nullptr) {
            zip_discard(zip);
        }
    }
};

bool Open(const std::string& archive, TArchive& opened, std::string& error) {
    int code = 0;
    opened.zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (opened.zip == nullptr) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = "Cannot read " + archive + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    return true;
}

// An entry's name that stays below the folder it is unpacked into.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
            return false;
        }
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) {
        return true;
    }
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

bool CheckOpen(zip_t* zip, std::string& error) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const std::string name = raw != nullptr ? raw : "";
        if (!SafeName(name)) {
            error = "The entry \"" + name + "\" would leave the data folder";
            return false;
        }
        if (IsLink(zip, static_cast<zip_uint64_t>(i))) {
            error = "The entry \"" + name + "\" is a link";
            return false;
        }
    }
    return true;
}

// One entry to put back.
struct TPlanned {
    zip_uint64_t index = 0;
    std::string name;
    uint64_t size = 0;
    bool hadOld = false;
};

std::string Reason(int code) {
    return std::strerror(code);
}

// Walks the entry's folders below the root without following anything: each that exists must be
// a folder (not a link), the entry itself a regular file or missing. The missing folders are
// added to `create` (outermost first).
bool CheckTarget(const fs::path& root, TPlanned& entry, std::vector<fs::path>& create,
                 std::string& error) {
    fs::path at = root;
    const fs::path relative(entry.name);
    const auto last = std::prev(relative.end());
    bool missing = false;
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        at /= *it;
        if (missing) {
            if (it != last && std::find(create.begin(), create.end(), at) == create.end()) {
                create.push_back(at);
            }
            continue;
        }
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                error = "Cannot restore " + entry.name + ": " + Reason(errno);
                return false;
            }
            missing = true;
            if (it != last) {
                create.push_back(at);
            }
            continue;
        }
        const std::string shown = fs::relative(at, root).string();
        if (S_ISLNK(info.st_mode)) {
            error = "Cannot restore " + entry.name + ": " + shown + " is a link";
            return false;
        }
        if (it != last && !S_ISDIR(info.st_mode)) {
            error = "Cannot restore " + entry.name + ": " + shown + " is no folder";
            return false;
        }
        if (it == last && !S_ISREG(info.st_mode)) {
            error = "Cannot restore " + entry.name + ": " + shown + " is no file";
            return false;
        }
        entry.hadOld = it == last;
    }
    return true;
}

// Unpacks one entry into `path` (a new file): at most its declared size, checksum checked.
bool Unpack(zip_t* zip, const TPlanned& entry, const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Cannot restore " + entry.name + ": " + Reason(errno);
        return false;
    }
    zip_file_t* file = zip_fopen_index(zip, entry.index, 0);
    if (file == nullptr) {
        error = "Cannot read " + entry.name + " from the archive: " + zip_strerror(zip);
        ::close(fd);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    uint64_t written = 0;
    bool ok = true;
    while (ok) {
        // One byte more than declared shows an entry that holds more.
        const uint64_t room = entry.size - written + 1;
        const zip_int64_t got =
            zip_fread(file, buffer.data(), std::min<uint64_t>(buffer.size(), room));
        if (got < 0) {
            error = "Cannot read " + entry.name + " from the archive: " + zip_file_strerror(file);
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        if (written + static_cast<uint64_t>(got) > entry.size) {
            error = "The entry " + entry.name + " holds more than it declares";
            ok = false;
            break;
        }
        for (zip_int64_t done = 0; ok && done < got;) {
            const ssize_t wrote =
                ::write(fd, buffer.data() + done, static_cast<size_t>(got - done));
            if (wrote <= 0) {
                error = "Cannot restore " + entry.name + ": " + Reason(wrote < 0 ? errno : ENOSPC);
                ok = false;
            }
            done += wrote > 0 ? wrote : 0;
        }
        written += static_cast<uint64_t>(got);
    }
    if (ok && written != entry.size) {
        error = "The entry " + entry.name + " holds less than it declares";
        ok = false;
    }
    if (zip_fclose(file) != 0 && ok) {
        error = "The entry " + entry.name + " is damaged in the archive";
        ok = false;
    }
    if (ok && (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0)) {
        error = "Cannot restore " + entry.name + ": " + Reason(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = "Cannot restore " + entry.name + ": " + Reason(errno);
        ok = false;
    }
    return ok;
}

// Reads the entries of the archive a restore puts back, refusing the archive as a whole.
bool Plan(zip_t* zip, const TLimits& limits, std::vector<TPlanned>& planned, TOutcome& outcome,
          std::string& error) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    std::set<std::string> names;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const std::string name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        if (name.back() == '/') {
            // Folders come with their files.
            continue;
        }
        if (NBackupContents::KindOf(name) != NBackupContents::TKind::Restored) {
            outcome.leftOut.push_back(name);
            continue;
        }
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(zip, index, 0, &info) != 0 || (info.valid & ZIP_STAT_SIZE) == 0) {
            error = "The entry " + name + " declares no size";
            return false;
        }
        if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
            info.encryption_method != ZIP_EM_NONE) {
            error = "The entry " + name + " is encrypted";
            return false;
        }
        if ((info.valid & ZIP_STAT_COMP_METHOD) == 0 ||
            zip_compression_method_supported(info.comp_method, 0) == 0) {
            error = "The entry " + name + " is packed in a way the restore does not read";
            return false;
        }
        if (!names.insert(name).second) {
            error = "The entry " + name + " is in the archive twice";
            return false;
        }
        total += info.size;
        if (info.size > limits.maxBytes || total > limits.maxBytes) {
            error = "The archive holds more than " + std::to_string(limits.maxBytes >> 20) +
                    " MB to restore";
            return false;
        }
        planned.push_back({index, name, info.size, false});
    }
    if (total + limits.reserve > (limits.freeBytes ? *limits.freeBytes : UINT64_MAX)) {
        error = "The data folder's drive has too little free space for the archive's " +
                std::to_string(total) + " bytes";
        return false;
    }
    return true;
}

uint64_t FreeBytes(const std::string& root) {
    struct statvfs info {};
    if (::statvfs(root.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace

bool Check(const std::string& archive, std::string& error) {
    TArchive opened;
    return Open(archive, opened, error) && CheckOpen(opened.zip, error);
}

bool Extract(const std::string& archive, const std::string& root, std::string& error,
             const TLimits& limits, TOutcome* outcome) {
    TOutcome local;
    TOutcome& result = outcome != nullptr ? *outcome : local;
    result = {};
    TArchive opened;
    if (!Open(archive, opened, error) || !CheckOpen(opened.zip, error)) {
        return false;
    }
    TLimits checked = limits;
    if (!checked.freeBytes) {
        checked.freeBytes = FreeBytes(root);
    }
    std::vector<TPlanned> planned;
    if (!Plan(opened.zip, checked, planned, result, error)) {
        return false;
    }
    std::vector<fs::path> create;
    for (TPlanned& entry : planned) {
        if (!CheckTarget(root, entry, create, error)) {
            return false;
        }
    }
    // Every entry unpacked beside the data folder's files first, on the same drive.
    std::string stage = (fs::path(root) / ".restore-XXXXXX").string();
    if (::mkdtemp(stage.data()) == nullptr) {
        error = "Cannot write into " + root + ": " + Reason(errno);
        return false;
    }
    struct TStage {
        std::string path;
        ~TStage() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } staged{stage};
    auto newPath = [&](size_t k) { return stage + "/" + std::to_string(k); };
    auto oldPath = [&](size_t k) { return stage + "/old-" + std::to_string(k); };
    for (size_t k = 0; k < planned.size(); ++k) {
        if (!Unpack(opened.zip, planned[k], newPath(k), error)) {
            return false;
        }
    }
    // Then into place; a step that fails undoes the ones before it.
    std::vector<fs::path> made;
    size_t placed = 0;
    bool ok = true;
    for (const fs::path& folder : create) {
        if (::mkdir(folder.c_str(), 0755) != 0) {
            error = "Cannot make the folder " + fs::relative(folder, root).string() + ": " +
                    Reason(errno);
            ok = false;
            break;
        }
        made.push_back(folder);
    }
    for (; ok && placed < planned.size(); ++placed) {
        const TPlanned& entry = planned[placed];
        const std::string target = (fs::path(root) / entry.name).string();
        if (entry.hadOld && ::rename(target.c_str(), oldPath(placed).c_str()) != 0) {
            error = "Cannot replace " + entry.name + ": " + Reason(errno);
            ok = false;
            break;
        }
        if (::rename(newPath(placed).c_str(), target.c_str()) != 0) {
            error = "Cannot replace " + entry.name + ": " + Reason(errno);
            if (entry.hadOld) {
                result.partly = ::rename(oldPath(placed).c_str(), target.c_str()) != 0;
            }
            ok = false;
            break;
        }
    }
    if (ok) {
        for (const TPlanned& entry : planned) {
            result.restored.push_back(entry.name);
        }
        return true;
    }
    while (placed > 0) {
        --placed;
        const TPlanned& entry = planned[placed];
        const std::string target = (fs::path(root) / entry.name).string();
        const bool undone = entry.hadOld ? ::rename(oldPath(placed).c_str(), target.c_str()) == 0
                                         : ::unlink(target.c_str()) == 0;
        result.partly = result.partly || !undone;
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        result.partly = ::rmdir(it->c_str()) != 0 || result.partly;
    }
    if (result.partly) {
        error += "; the old files could not all be put back";
    }
    return false;
}

int WaitForInstanceLock(const std::string& dataFolder, unsigned timeoutMs) {
    const std::string path = (fs::path(dataFolder) / "Tarvo.lock").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    for (unsigned waited = 0;; waited += kPollMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return fd;
        }
        if (waited >= timeoutMs) {
            ::close(fd);
            return -1;
        }
        NUtils::NClock::Sleep(kPollMs);
    }
}

}  // namespace NRestore

/*
 * Puts the files of a zip backup back into a data folder, undoing what was done when a step fails.
 * Extract first clears up after ended restores, checks the archive and each target, unpacks
 * everything into a stage inside the data folder and writes a plan there; folders and renames
 * follow only then. Removing the plan completes the restore: until that moment RollBack can work
 * from the plan and the stage's files, in this run or a later one. An entry's number k ties its
 * plan line to its stage files, so the order of the entries must stay the same throughout.
 */
#include "restore/Restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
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
#include <utility>
#include <vector>

#include "src/utils/core/NBackupContents.h"
#include "src/utils/core/NClock.h"

namespace fs = std::filesystem;

namespace NRestore {

namespace {

// The pause between two tries for the instance lock, and what each adds to the time counted as
// waited.
constexpr unsigned kPollMs = 100;

// Owns the open archive. Open fills it in place and it is never copied, since two copies would
// both discard the same handle. zip_discard closes without writing anything back.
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
    // ZIP_CHECKCONS makes libzip compare the archive's headers while opening, so an inconsistent
    // archive fails here, before the data folder is touched.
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
    // An empty name is refused here, and CheckOpen turns a missing one into an empty one; Plan
    // relies on this when it looks at a name's last character.
    if (name.empty() || name.front() == '/') {
        return false;
    }
    for (const char c : name) {
        // Refusing control characters also keeps line breaks out of the plan, which has one name
        // per line. The cast matters where char is signed: without it the bytes of a UTF-8 name
        // above 0x7f would be negative and count as control characters.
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
        // Only a whole step of two dots is refused: "a/../b" fails, while "a/..b" and "a../b"
        // pass.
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
    // An entry whose attributes can't be read counts as a link, so that CheckOpen refuses it
    // instead of taking it for a plain file.
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) {
        return true;
    }
    // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
    // octal 0120777, a link. For other systems those bits are not read as a mode.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// Looks at every entry, including those Plan would later leave out, so a single bad name or link
// refuses the whole archive. Plan counts on having these checks behind it.
bool CheckOpen(zip_t* zip, std::string& error) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw flag gives the name's bytes as stored, without conversion; Plan asks the same
        // way, so the name checked here is the name used there.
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
    // The entry's position in the archive, which is not its number k in the stage: with a folder
    // at 0 and its file at 1, the file has index 1 but k 0.
    zip_uint64_t index = 0;
    std::string name;
    // The declared size: Plan adds it up against the limits, and Unpack holds the contents to
    // exactly this many bytes.
    uint64_t size = 0;
    // Set by CheckTarget when a regular file stands at the target. Place sets that file aside
    // because of it, and RollBack needs it to tell a replaced file from a new one.
    bool hadOld = false;
};

std::string Reason(int code) {
    return std::strerror(code);
}

// A descriptor, closed when it goes.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : mFd(fd) {}
    // The source is left at -1, so its destructor closes nothing and a descriptor has one owner at
    // a time.
    TFd(TFd&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            // Closing the old descriptor may change errno. OpenBelow and CheckTarget assign the
            // result of openat straight into a TFd and read the cause of a failure afterwards, so
            // it is kept across the close.
            const int code = errno;
            Close();
            mFd = std::exchange(other.mFd, -1);
            errno = code;
        }
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Close(); }
    int Get() const { return mFd; }
    bool Valid() const { return mFd >= 0; }

private:
    void Close() {
        if (mFd >= 0) {
            ::close(mFd);
        }
        mFd = -1;
    }
    int mFd = -1;
};

// The folders and the file of a name below the data folder ("." and empty steps dropped).
std::vector<std::string> Steps(const std::string& name) {
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string step = name.substr(start, end - start);
        if (!step.empty() && step != ".") {
            steps.push_back(std::move(step));
        }
        start = end + 1;
    }
    return steps;
}

// The folder of the first `count` steps below `root`, opened step by step without following a
// link: a link or a file on the way fails (ELOOP, ENOTDIR), whenever it was put there. Invalid
// with errno set on failure.
TFd OpenBelow(int root, const std::vector<std::string>& steps, size_t count) {
    // Starts from a duplicate, because each assignment below closes the descriptor before it and
    // the caller's root has to stay open. With a count of 0 the duplicate itself is the result.
    TFd at(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count && at.Valid(); ++i) {
        // The new folder is opened relative to the old one before the assignment closes the old
        // one. A failed open leaves `at` invalid, which ends the loop with errno still telling
        // why.
        at = TFd(
            ::openat(at.Get(), steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at;
}

// Words the failures of OpenBelow: a link opened as a folder without being followed can show as
// either code, so both get the same text.
std::string WayReason(int code) {
    return code == ELOOP || code == ENOTDIR ? "a folder on its way is a link or no folder"
                                            : Reason(code);
}

// Walks the entry's folders below the root without following anything: each that exists must be
// a folder (not a link), the entry itself a regular file or missing. The missing folders are
// added to `create` once each (outermost first, as paths relative to the root).
bool CheckTarget(int root, TPlanned& entry, std::vector<std::string>& create, std::string& error) {
    const std::vector<std::string> steps = Steps(entry.name);
    if (steps.empty()) {
        error = "The entry \"" + entry.name + "\" names no file";
        return false;
    }
    // A duplicate for the same reason as in OpenBelow: the walk closes each folder as it moves on.
    TFd at(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::string shown;
    for (size_t i = 0; i < steps.size(); ++i) {
        const bool leaf = i + 1 == steps.size();
        shown += (i > 0 ? "/" : "") + steps[i];
        struct stat info {};
        // An invalid `at` means the folder of the step before could not be opened, and errno is
        // still that failure. Of the other failures only ENOENT is acceptable, as it says that the
        // rest of the way is yet to be made.
        if (!at.Valid() || ::fstatat(at.Get(), steps[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            if (!at.Valid() || code != ENOENT) {
                error = "Cannot restore " + entry.name + ": " + Reason(code);
                return false;
            }
            // This folder and every one below it are made before the renames.
            std::string folder = shown;
            // For "a/b/c/d.txt" with only "a" present, the walk stops at i = 1 and adds "a/b",
            // then "a/b/c"; the file's own step is left out. When just the file is missing the
            // loop adds nothing, and hadOld stays false.
            for (size_t j = i; j + 1 < steps.size(); ++j) {
                if (j > i) {
                    folder += "/" + steps[j];
                }
                // Several entries may share a missing folder. A second mention would make
                // MakeFolders fail with EEXIST on its own folder.
                if (std::find(create.begin(), create.end(), folder) == create.end()) {
                    create.push_back(folder);
                }
            }
            return true;
        }
        if (S_ISLNK(info.st_mode)) {
            error = "Cannot restore " + entry.name + ": " + shown + " is a link";
            return false;
        }
        if (!leaf && !S_ISDIR(info.st_mode)) {
            error = "Cannot restore " + entry.name + ": " + shown + " is no folder";
            return false;
        }
        if (leaf) {
            // Only a regular file may be replaced, so an entry named like an existing folder,
            // socket or device stops the restore before anything is written.
            if (!S_ISREG(info.st_mode)) {
                error = "Cannot restore " + entry.name + ": " + shown + " is no file";
                return false;
            }
            entry.hadOld = true;
            return true;
        }
        at = TFd(
            ::openat(at.Get(), steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return true;
}

// Unpacks one entry into `name`, a new file of the stage: at most its declared size, checksum
// checked.
bool Unpack(zip_t* zip, const TPlanned& entry, int stage, const std::string& name,
            std::string& error) {
    // O_EXCL makes the unpacked file a new one of the stage. Its mode stays private until the
    // contents are complete.
    const int fd =
        ::openat(stage, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
        // Tested before the write, so the stage never receives more bytes than Plan counted
        // against the free space.
        if (written + static_cast<uint64_t>(got) > entry.size) {
            error = "The entry " + entry.name + " holds more than it declares";
            ok = false;
            break;
        }
        // write may take fewer bytes than offered, so the rest of the buffer is offered again from
        // `done`. A write of 0 bytes sets no errno and is reported as a full drive.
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
    // Reached without an error when the contents end early; such a short file must not replace a
    // whole one.
    if (ok && written != entry.size) {
        error = "The entry " + entry.name + " holds less than it declares";
        ok = false;
    }
    // The file is closed whatever happened before, but its result becomes the error only if there
    // was none, so that the first cause is the one reported. The closes below keep to the same
    // rule.
    if (zip_fclose(file) != 0 && ok) {
        error = "The entry " + entry.name + " is damaged in the archive";
        ok = false;
    }
    // fchmod sets the final mode regardless of the process's umask. The sync puts the contents on
    // the drive before the plan is written, and so before any rename can make this file the live
    // one.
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
        // CheckOpen must have passed on this archive: it has refused missing and empty names,
        // which neither this line nor the back() below could take.
        const std::string name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        if (name.back() == '/') {
            // Folders come with their files.
            continue;
        }
        // An entry of another kind is listed in leftOut and skipped before the checks on size,
        // encryption and packing, so it can't make the restore fail there.
        if (NBackupContents::KindOf(name) != NBackupContents::TKind::Restored) {
            outcome.leftOut.push_back(name);
            continue;
        }
        zip_stat_t info;
        zip_stat_init(&info);
        // libzip marks in `valid` which fields it filled in; a size without its mark can't be used
        // for the limits.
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
        // Two entries of one name would share a target: the second rename would meet the file the
        // first had just placed, with hadOld describing the state before both.
        if (!names.insert(name).second) {
            error = "The entry " + name + " is in the archive twice";
            return false;
        }
        total += info.size;
        // Each size is tested by itself as well as in the sum, because a huge one could wrap the
        // total to a small number. The shift in the message turns bytes into MB, rounding down:
        // 1073741824 shows as 1024.
        if (info.size > limits.maxBytes || total > limits.maxBytes) {
            error = "The archive holds more than " + std::to_string(limits.maxBytes >> 20) +
                    " MB to restore";
            return false;
        }
        // hadOld starts false here; CheckTarget fills it in once the data folder is looked at.
        planned.push_back({index, name, info.size, false});
    }
    // The reserve has to stay free on top of the unpacked bytes: a total of 900 with a reserve of
    // 200 needs 1100. Without a known amount of free space this check is practically off, which is
    // why Extract fills it in beforehand.
    if (total + limits.reserve > (limits.freeBytes ? *limits.freeBytes : UINT64_MAX)) {
        error = "The data folder's drive has too little free space for the archive's " +
                std::to_string(total) + " bytes";
        return false;
    }
    return true;
}

// Space is counted in blocks open to ordinary users, times the block size: 1000 blocks of 4096
// give 4096000 bytes. A failed query answers 0, so that Plan refuses a restore needing any space.
uint64_t FreeBytes(const std::string& root) {
    struct statvfs info {};
    if (::statvfs(root.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// The stage: a folder of the restore's own in the data folder, on the same drive, holding each
// entry unpacked as "<k>" and, once the renames begin, the file it replaced as "old-<k>". Before
// the first rename its plan ("plan": the folders made, each entry with whether it replaced a
// file) is written and synced, and it is removed when the last rename is done: a stage found with
// a plan is a restore that ended during its renames, and which of them were done shows in the
// stage's files ("<k>" gone: placed; "old-<k>" there: its old file set aside).
constexpr const char* kStagePrefix = ".restore-";
// The draft takes the plan's name only when complete. ReadPlan looks for the final name alone, so
// a stage holding just a draft counts as one without a plan.
constexpr const char* kPlanFile = "plan";
constexpr const char* kPlanDraft = "plan.new";

std::string NewName(size_t k) {
    return std::to_string(k);
}

// The prefix keeps these names apart from the unpacked files, whose names are digits only.
std::string OldName(size_t k) {
    return "old-" + std::to_string(k);
}

// What RollBack needs to know and the stage's files can't tell. Folders stand outermost first, and
// entry k belongs to the stage files "<k>" and "old-<k>".
struct TStagePlan {
    std::vector<std::string> folders;
    // Each entry's name and whether it replaced a file.
    std::vector<std::pair<std::string, bool>> entries;
};

// Does not follow a link, so the answer is about the name in the folder itself and not about what
// it points to.
bool Exists(int folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Writes lines such as "folder a/b" and "entry 1 a/b/c.txt", where 1 says that a file was
// replaced. The lines keep the order of the entries, from which ReadPlan gets each k back.
bool WritePlan(int stage, const TStagePlan& plan) {
    std::string text;
    for (const std::string& folder : plan.folders) {
        text += "folder " + folder + "\n";
    }
    for (const auto& [name, hadOld] : plan.entries) {
        text += std::string("entry ") + (hadOld ? "1 " : "0 ") + name + "\n";
    }
    const int fd =
        ::openat(stage, kPlanDraft, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // The order matters: contents synced, then renamed, then the folder synced. A plan under its
    // final name is therefore complete, and it is on the drive before Extract changes anything
    // outside the stage.
    const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok && ::renameat(stage, kPlanDraft, stage, kPlanFile) == 0 &&
           ::fsync(stage) == 0;
}

// The stage's plan; false when it has none (the restore ended before its renames, or after).
bool ReadPlan(int stage, TStagePlan& plan) {
    const int fd = ::openat(stage, kPlanFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::string text;
    std::vector<char> buffer(1 << 16);
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        // rfind at position 0 tests for a prefix. "folder " has 7 characters; "entry 1 " has 8
        // with its flag at index 6, and a line of more than 8 has at least one character of a
        // name.
        if (line.rfind("folder ", 0) == 0) {
            plan.folders.push_back(line.substr(7));
        } else if (line.rfind("entry ", 0) == 0 && line.size() > 8) {
            plan.entries.emplace_back(line.substr(8), line[6] == '1');
        }
        start = end + 1;
    }
    return true;
}

// Undoes the renames of the plan that were done, last first, then removes the first `made` of
// its folders (those it made; missing ones are passed over); true when every old file is back in
// its place.
bool RollBack(int root, int stage, const TStagePlan& plan, size_t made) {
    // A failure is remembered but does not stop the loop, so as many files as possible get back to
    // their places.
    bool undone = true;
    for (size_t k = plan.entries.size(); k-- > 0;) {
        const auto& [name, hadOld] = plan.entries[k];
        const bool newThere = Exists(stage, NewName(k));
        const bool oldThere = Exists(stage, OldName(k));
        // The unpacked file is still in the stage and nothing was set aside: this entry's renames
        // had not begun, or its old file has been put back already. Its target must be left alone.
        if (newThere && !oldThere) {
            continue;
        }
        // Neither stage file is there although a file had been replaced, so there is nothing left
        // to move. Deleting the target here, as for a new entry, would destroy the old file.
        if (!oldThere && hadOld) {
            // Already put back.
            continue;
        }
        const std::vector<std::string> steps = Steps(name);
        const TFd folder = OpenBelow(root, steps, steps.size() - 1);
        if (!folder.Valid()) {
            undone = false;
            continue;
        }
        // Covers a restore that ended between its two renames as well as one that finished both:
        // the rename puts the old file back over whatever stands there. It comes before `&&
        // undone`, so it runs even after an earlier failure. The remaining case is a new file with
        // no predecessor, which is deleted; one already gone is fine.
        if (oldThere) {
            undone =
                ::renameat(stage, OldName(k).c_str(), folder.Get(), steps.back().c_str()) == 0 &&
                undone;
        } else if (::unlinkat(folder.Get(), steps.back().c_str(), 0) != 0 && errno != ENOENT) {
            undone = false;
        }
    }
    // Backwards, so inner folders go before those holding them: "a/b/c" before "a/b". AT_REMOVEDIR
    // removes empty folders only, so one that has gained other files since stays.
    for (size_t i = std::min(made, plan.folders.size()); i-- > 0;) {
        const std::vector<std::string> steps = Steps(plan.folders[i]);
        const TFd folder = OpenBelow(root, steps, steps.size() - 1);
        if (folder.Valid() ? ::unlinkat(folder.Get(), steps.back().c_str(), AT_REMOVEDIR) != 0 &&
                                 errno != ENOENT
                           : errno != ENOENT) {
            undone = false;
        }
    }
    return undone;
}

// Removes the stage `name` below `root` and its files (it holds no folders).
void RemoveStage(int root, const std::string& name) {
    // The stage is opened without following a link, so the files deleted are those of a real
    // folder below the root.
    const int fd = ::openat(root, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // On success the listing owns the descriptor and closedir closes it; only when fdopendir
        // fails must it be closed by hand.
        DIR* listing = ::fdopendir(fd);
        if (listing == nullptr) {
            ::close(fd);
        } else {
            while (const dirent* e = ::readdir(listing)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                    ::unlinkat(fd, e->d_name, 0);
                }
            }
            ::closedir(listing);
        }
    }
    ::unlinkat(root, name.c_str(), AT_REMOVEDIR);
}

// The stages of ended restores below `root`, by name.
std::vector<std::string> EndedStages(int root) {
    std::vector<std::string> stages;
    // closedir will close the descriptor given to the listing, so it gets a duplicate and the
    // caller's root stays open.
    const int fd = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return stages;
    }
    while (const dirent* e = ::readdir(listing)) {
        struct stat info {};
        // The prefix alone is not enough: a file or a link of such a name is no stage and is
        // passed over.
        if (std::strncmp(e->d_name, kStagePrefix, std::strlen(kStagePrefix)) == 0 &&
            ::fstatat(root, e->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
            stages.emplace_back(e->d_name);
        }
    }
    ::closedir(listing);
    // The names are collected and sorted before RecoverAt deletes anything, so the listing isn't
    // changed while it is read and the order does not depend on the file system.
    std::sort(stages.begin(), stages.end());
    return stages;
}

// Rolls back or removes every stage an ended restore left below `root`; a stage whose old files
// could not all be put back stays, with them.
TRecovery RecoverAt(int root) {
    TRecovery recovery;
    for (const std::string& name : EndedStages(root)) {
        const TFd stage(
            ::openat(root, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        TStagePlan plan;
        if (stage.Valid() && ReadPlan(stage.Get(), plan)) {
            // How many folders had been made is not recorded, so all of the plan's are tried;
            // RollBack accepts those that are missing.
            if (!RollBack(root, stage.Get(), plan, plan.folders.size())) {
                recovery.kept.push_back(name);
                continue;
            }
            recovery.rolledBack.push_back(name);
        } else {
            // Without a plan no rename had begun or the last one was done. In both cases the files
            // in place are whole and the stage holds only leftovers.
            recovery.removed.push_back(name);
        }
        // Reached only after a full rollback or without a plan, as this deletes any "old-<k>"
        // still in the stage.
        RemoveStage(root, name);
    }
    return recovery;
}

// Makes the plan's folders, outermost first, below `root`, counting those made in `made`.
bool MakeFolders(int root, const std::vector<std::string>& folders, size_t& made,
                 std::string& error) {
    for (const std::string& name : folders) {
        const std::vector<std::string> steps = Steps(name);
        const TFd folder = OpenBelow(root, steps, steps.size() - 1);
        if (!folder.Valid() || ::mkdirat(folder.Get(), steps.back().c_str(), 0755) != 0) {
            // Kept at once, since building the message may change errno.
            const int code = errno;
            error = "Cannot make the folder " + name + ": " +
                    (folder.Valid() ? Reason(code) : WayReason(code));
            return false;
        }
        ++made;
    }
    return true;
}

// Renames the entry's unpacked file `k` into its place, its old file into the stage first.
bool Place(int root, int stage, size_t k, const TPlanned& entry, std::string& error) {
    const std::vector<std::string> steps = Steps(entry.name);
    // The way is walked anew for each entry, as a folder could have been swapped for a link since
    // CheckTarget.
    const TFd folder = OpenBelow(root, steps, steps.size() - 1);
    if (!folder.Valid()) {
        error = "Cannot replace " + entry.name + ": " + WayReason(errno);
        return false;
    }
    const char* leaf = steps.back().c_str();
    if (entry.hadOld) {
        struct stat info {};
        // The old file is looked at again right before it is moved, so that a folder or link put
        // there since the check isn't set aside as if it were the file.
        if (::fstatat(folder.Get(), leaf, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            error = "Cannot replace " + entry.name + ": it is no longer a file";
            return false;
        }
        // Old file out first, then the new one in. If the second rename fails, both "<k>" and
        // "old-<k>" are in the stage, which RollBack takes as an old file to put back.
        if (::renameat(folder.Get(), leaf, stage, OldName(k).c_str()) != 0 ||
            ::renameat(stage, NewName(k).c_str(), folder.Get(), leaf) != 0) {
            error = "Cannot replace " + entry.name + ": " + Reason(errno);
            return false;
        }
        return true;
    }
    // Nothing may have come into its place since the check.
    if (::renameat2(stage, NewName(k).c_str(), folder.Get(), leaf, RENAME_NOREPLACE) != 0) {
        error =
            "Cannot restore " + entry.name + ": " +
            (errno == EEXIST ? std::string("something else was put in its place") : Reason(errno));
        return false;
    }
    return true;
}

}  // namespace

// Runs the checks that need only the archive: that it opens, and that no entry has a bad name or
// is a link. Sizes, kinds and contents are first looked at in Extract.
bool Check(const std::string& archive, std::string& error) {
    TArchive opened;
    return Open(archive, opened, error) && CheckOpen(opened.zip, error);
}

TRecovery Recover(const std::string& root) {
    // The root itself may be a link, as it is opened without O_NOFOLLOW; links are refused only
    // below it. A root that can't be opened gives an empty recovery, the same as one with nothing
    // to recover.
    const TFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.Valid() ? RecoverAt(folder.Get()) : TRecovery{};
}

bool Extract(const std::string& archive, const std::string& root, std::string& error,
             const TLimits& limits, TOutcome* outcome) {
    TOutcome local;
    TOutcome& result = outcome != nullptr ? *outcome : local;
    // Clears what the caller's outcome held from an earlier call, so that even an early failure
    // leaves no stale lists.
    result = {};
    TArchive opened;
    if (!Open(archive, opened, error) || !CheckOpen(opened.zip, error)) {
        return false;
    }
    const TFd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.Valid()) {
        error = "Cannot open the data folder " + root + ": " + Reason(errno);
        return false;
    }
    // An ended restore's stage goes first, so that its space counts as free.
    result.recovery = RecoverAt(rootFd.Get());
    // A kept stage holds old files that are nowhere else in place; a new restore on top could
    // replace their targets, so it is refused until the stage is dealt with.
    if (!result.recovery.kept.empty()) {
        error = "An earlier restore could not put every old file back; they are kept in " +
                result.recovery.kept.front();
        return false;
    }
    // Works on a copy so that the caller's limits stay as given; a free space set by the caller is
    // taken over instead of being measured.
    TLimits checked = limits;
    if (!checked.freeBytes) {
        checked.freeBytes = FreeBytes(root);
    }
    std::vector<TPlanned> planned;
    if (!Plan(opened.zip, checked, planned, result, error)) {
        return false;
    }
    TStagePlan plan;
    // All targets are checked before the stage exists, so a refusal here leaves the data folder
    // without a trace of this restore. The entries are added in the order of `planned`, which
    // makes k the same in both lists.
    for (TPlanned& entry : planned) {
        if (!CheckTarget(rootFd.Get(), entry, plan.folders, error)) {
            return false;
        }
        plan.entries.emplace_back(entry.name, entry.hadOld);
    }
    // Every entry unpacked beside the data folder's files first, on the same drive.
    std::string stagePath = (fs::path(root) / (std::string(kStagePrefix) + "XXXXXX")).string();
    // mkdtemp replaces the X's in the string itself with a unique ending and makes the folder.
    // Being inside the data folder lets the renames move files instead of copying them.
    if (::mkdtemp(stagePath.data()) == nullptr) {
        error = "Cannot write into " + root + ": " + Reason(errno);
        return false;
    }
    // Removes the stage on every way out unless `keep` is set. It borrows the root's descriptor,
    // so it must be declared after rootFd, which is then closed later than this destructor runs.
    struct TStage {
        int root;
        std::string name;
        bool keep = false;
        ~TStage() {
            if (!keep) {
                RemoveStage(root, name);
            }
        }
    } staged{rootFd.Get(), fs::path(stagePath).filename().string()};
    const TFd stage(::openat(rootFd.Get(), staged.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!stage.Valid()) {
        error = "Cannot write into " + root + ": " + Reason(errno);
        return false;
    }
    // The slow part, and the one where a damaged archive shows, is finished for all entries before
    // the first file in place is moved.
    for (size_t k = 0; k < planned.size(); ++k) {
        if (!Unpack(opened.zip, planned[k], stage.Get(), NewName(k), error)) {
            return false;
        }
    }
    // From here on an interrupted run is undone by the next recovery; until now it would only have
    // its stage removed.
    if (!WritePlan(stage.Get(), plan)) {
        error = "Cannot write into " + root + ": " + Reason(errno);
        return false;
    }
    // Then into place; a step that fails undoes the ones before it.
    size_t made = 0;
    bool ok = MakeFolders(rootFd.Get(), plan.folders, made, error);
    for (size_t k = 0; ok && k < planned.size(); ++k) {
        if (limits.placing) {
            // The caller's hook runs before entry k is placed, while the entries before it are in
            // place already.
            limits.placing(k);
        }
        ok = Place(rootFd.Get(), stage.Get(), k, planned[k], error);
    }
    // Removing the plan makes the restore final: a later recovery finds a stage without one and
    // just deletes it, old files included. That is why this comes after the last rename, and why a
    // failure here still leads to the rollback.
    if (ok && ::unlinkat(stage.Get(), kPlanFile, 0) == 0 && ::fsync(stage.Get()) == 0) {
        for (const TPlanned& entry : planned) {
            result.restored.push_back(entry.name);
        }
        return true;
    }
    // If `ok` still holds, the failure came from removing or syncing the plan and has no message
    // yet; otherwise `error` already names the step.
    if (ok) {
        error = "Cannot write into " + root + ": " + Reason(errno);
    }
    // Passes `made` and not the number of planned folders, so that only folders this run created
    // are removed.
    if (!RollBack(rootFd.Get(), stage.Get(), plan, made)) {
        result.partly = true;
        // Without this the stage's destructor would delete the only copies of the old files that
        // could not be put back.
        staged.keep = true;
        error += "; the old files could not all be put back (those left are kept in " +
                 staged.name + ")";
    }
    return false;
}

// One sentence for all stages rolled back and one for all removed, but a line for each kept stage,
// since its name is needed to find the files. With nothing recovered the text is empty, and it can
// stand before the account of a restore.
std::string Describe(const TRecovery& recovery) {
    std::string text;
    if (!recovery.rolledBack.empty()) {
        text +=
            "A restore that had ended during its renames was undone: its old files were put "
            "back.\n";
    }
    if (!recovery.removed.empty()) {
        text += "The files left by a restore that had ended were removed.\n";
    }
    for (const std::string& stage : recovery.kept) {
        text += "A restore that had ended could not put every old file back; they are kept in " +
                stage + ".\n";
    }
    return text;
}

std::string Describe(const std::string& archive, bool restored, const TOutcome& outcome,
                     const std::string& error) {
    std::string text = Describe(outcome.recovery);
    const std::string name = fs::path(archive).filename().string();
    if (restored) {
        text += "The backup " + name + " was restored: " + std::to_string(outcome.restored.size()) +
                " files put back.";
        if (!outcome.leftOut.empty()) {
            text += "\n" + std::to_string(outcome.leftOut.size()) +
                    " files of it were left out (the logs and what no backup holds).";
        }
    } else if (outcome.partly) {
        text += "The backup " + name + " was only partly restored: " + error + ".";
    } else {
        text += "The backup " + name + " was not restored: " + error + ".";
    }
    // One account of plain lines, whatever the archive's names held.
    for (char& c : text) {
        // Line breaks stay, as the account itself uses them. The cast keeps the bytes of UTF-8
        // names, which would be negative in a signed char, from turning into question marks.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            c = '?';
        }
    }
    return text;
}

bool WriteReport(const std::string& dataFolder, const std::string& text) {
    const TFd root(::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid()) {
        return false;
    }
    const std::vector<std::string> steps = Steps(kReportFile);
    // An existing folder is fine, and OpenBelow then refuses it if it is a link or a file. Only
    // the first step is made; any deeper folder of the report's path would have to exist.
    if (::mkdirat(root.Get(), steps.front().c_str(), 0755) != 0 && errno != EEXIST) {
        return false;
    }
    const TFd folder = OpenBelow(root.Get(), steps, steps.size() - 1);
    if (!folder.Valid()) {
        return false;
    }
    // O_TRUNC replaces an account nobody has taken yet, so the file holds the latest one only.
    const int fd = ::openat(folder.Get(), steps.back().c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Hands out an account once: the file is deleted after the read, and the next call returns an
// empty text. A missing folder or file gives the same empty text, so the caller can't tell it from
// an empty account.
std::string TakeReport(const std::string& dataFolder) {
    const TFd root(::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::vector<std::string> steps = Steps(kReportFile);
    const TFd folder = root.Valid() ? OpenBelow(root.Get(), steps, steps.size() - 1) : TFd();
    if (!folder.Valid()) {
        return {};
    }
    const int fd = ::openat(folder.Get(), steps.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    // An account is a few lines; more is not the restore program's.
    std::string text(4096, '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    ::unlinkat(folder.Get(), steps.back().c_str(), 0);
    // Cuts the buffer to what was read; a failed read returns -1 and leaves an empty text.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Returns the descriptor that holds the lock, or -1 if the file can't be opened or the time runs
// out. The lock lasts as long as the descriptor is open, so the caller has to keep it and close it
// to let go. The lock file itself is made if missing and stays.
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
        // Tested after a try, so a timeout of 0 still makes one. With 250 the tries come at 0,
        // 100, 200 and 300, and the last one gives up: the wait is rounded up to whole steps.
        if (waited >= timeoutMs) {
            ::close(fd);
            return -1;
        }
        NUtils::NClock::Sleep(kPollMs);
    }
}

}  // namespace NRestore

#include "Comm/Frames/CDatabase.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DCSParse/DcsWriter.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NThread.h"
#include "src/utils/io/NAtomicFile.h"
#include "src/utils/io/NStoredNames.h"

namespace fs = std::filesystem;

namespace {

int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;  // the same byte is the same letter: no need to ask the locale
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) == 0;
}

bool ReadWhole(const std::string& path, std::string& content) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > CDatabase::kMaxFrameFileSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    content = s.str();
    return true;
}

// Reads an open file of the given size whole.
bool ReadOpenFile(int fd, size_t size, std::string& content) {
    content.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, content.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    content.resize(done);
    return done == size;
}

struct Header {
    std::string Upc, Manufacturer, Model;
    int32_t EyeSize = 0;
};

Header ReadHeader(const std::string& text) {
    Header h;
    DcsReadFrameHeader(text, h.Upc, h.Manufacturer, h.Model, h.EyeSize);
    return h;
}

// A frame code names a frame only when it holds something besides zeros and blanks: hosts send
// "000000000000" (and the writer "?") for a frame without a code, and such a placeholder would
// give every frame without a code the shape of the first one stored.
bool IsFrameCode(const std::string& upc) {
    if (upc == "?")
        return false;
    return std::any_of(upc.begin(), upc.end(), [](char c) { return c != '0' && c != ' '; });
}

// A maker or model the writer left unset is written as "?", which the parser reads as absent.
bool IsFrameName(const std::string& name) {
    return !name.empty() && name != "?";
}

// The cores this process may run on (fewer than the machine has in a container or under an
// affinity mask).
size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int64_t Nanoseconds(const timespec& t) {
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // namespace

bool FrameCompare(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) < 0;
}

bool CDatabase::FrameNameCompare::operator()(const FrameRecordStruct& a,
                                             const FrameRecordStruct& b) const {
    if (const int m = CompareNoCase(a.Manufacturer, b.Manufacturer); m != 0)
        return m < 0;
    if (const int m = CompareNoCase(a.Model, b.Model); m != 0)
        return m < 0;
    return a.EyeSize < b.EyeSize;
}

CDatabase::CDatabase(const DcsContext& context, CFrameOverwriteAsker* asker)
    : mLog(new NLogSource("JobScreen")), mAsker(asker), mContext(context) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    ResolveFramesFolder();
    Refresh();
}

CDatabase::~CDatabase() {
    delete mLog;
}

void CDatabase::ResolveFramesFolder() {
    std::string root = mContext.GetSettings().FramesFolder;
    if (root.size() > 255)
        root.resize(255);
    if (root.empty() || EqualsNoCase(root, "(null)"))
        root = "frames";
    mFramesFolder = mContext.DataPath(root);
    mSearchPattern = mFramesFolder + "/*.*";
}

std::string CDatabase::CanonicalPath(const std::string& manufacturer, const std::string& model,
                                     int32_t eyeSize) const {
    // Names from host records and USB drives: they must stay one folder and one file name. The
    // system backup names a frame's file the same way.
    const std::optional<std::string> name = NUtils::FrameFileName(manufacturer, model, eyeSize);
    return name ? mFramesFolder + "/" + *name : std::string();
}

CDatabase::ReadResult CDatabase::ReadHeaderFromDisk(const std::string& path,
                                                    const CachedHeader* known,
                                                    std::string& buffer) {
    ReadResult result;
    // Opened without waiting: a name that ends in ".frame" may be a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return result;
    }
    if (known != nullptr && known->Inode != 0 && known->Inode == info.st_ino &&
        known->Size == static_cast<uint64_t>(info.st_size) &&
        known->Modified == Nanoseconds(info.st_mtim) &&
        known->Changed == Nanoseconds(info.st_ctim)) {
        ::close(fd);
        result.Outcome = ReadResult::Unchanged;
        return result;
    }
    const bool read = static_cast<uint64_t>(info.st_size) <= kMaxFrameFileSize &&
                      ReadOpenFile(fd, static_cast<size_t>(info.st_size), buffer);
    ::close(fd);
    if (!read)
        return result;
    FrameHeader& h = result.Cached.Header;
    DcsReadFrameHeader(buffer, h.Upc, h.Manufacturer, h.Model, h.EyeSize);
    result.Outcome = ReadResult::Read;
    result.Cached.Inode = info.st_ino;
    result.Cached.Size = static_cast<uint64_t>(info.st_size);
    result.Cached.Modified = Nanoseconds(info.st_mtim);
    result.Cached.Changed = Nanoseconds(info.st_ctim);
    return result;
}

void CDatabase::ReadHeaders(const std::vector<ScanEntry>& entries,
                            const std::function<void(size_t, ReadResult&)>& take) {
    std::vector<ReadResult> results(entries.size());
    // Whether each result is complete: set by the thread that read it, after writing it.
    std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[entries.size()]);
    std::vector<size_t> toRead;
    std::vector<const CachedHeader*> known;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto cached = mHeaderCache.find(entries[i].Path);
        const bool unchanged = entries[i].Trusted && cached != mHeaderCache.end();
        ready[i].store(unchanged, std::memory_order_relaxed);
        if (unchanged) {
            results[i].Outcome = ReadResult::Unchanged;
            continue;
        }
        toRead.push_back(i);
        known.push_back(cached != mHeaderCache.end() ? &cached->second : nullptr);
    }
    // Files are read by several threads when there are many (the first scan of a large
    // library). Meanwhile the cache is only read, each result has a place of its own, and a
    // result is taken only once it is complete; `take` touches no file of another entry.
    std::atomic<size_t> next{0};
    const auto readOne = [&](std::string& buffer) {
        const size_t k = next++;
        if (k >= toRead.size())
            return false;
        const size_t i = toRead[k];
        results[i] = ReadHeaderFromDisk(entries[i].Path, known[k], buffer);
        ready[i].store(true, std::memory_order_release);
        return true;
    };
    const auto work = [&readOne] {
        std::string buffer;
        while (readOne(buffer)) {
        }
    };
    const size_t cores = UsableCores();
    const size_t helpers =
        toRead.size() < kFilesPerReader
            ? 0
            : std::min<size_t>({kMaxReaders, cores - 1, toRead.size() / kFilesPerReader});
    // This thread (part 0) takes the results in order as they come, and reads while the next
    // one is not there yet; once every file is claimed and the readers ended, it takes the rest.
    size_t taken = 0;
    RunInParallel(
        helpers + 1,
        [&](size_t part) {
            if (part != 0) {
                work();
                return;
            }
            std::string buffer;
            while (taken < entries.size()) {
                if (ready[taken].load(std::memory_order_acquire)) {
                    take(taken, results[taken]);
                    ++taken;
                } else if (!readOne(buffer)) {
                    break;
                }
            }
        },
        "Frame reader");
    for (; taken < entries.size(); ++taken)
        take(taken, results[taken]);
}

void CDatabase::Refresh() {
    if (mWatchedRoot != mFramesFolder) {
        // Another root: its tree is watched afresh.
        mWatch.Reset();
        mWatchedRoot = mFramesFolder;
        mIndexed = false;
    }
    std::unordered_set<std::string> changed;
    const bool tracked = mWatch.TakeChanges(changed);
    if (mIndexed && mRootWatched && tracked && changed.empty()) {
        return;  // nothing under the root changed since the indexes were built
    }
    mUpcIndex.clear();
    mRecordIndex.clear();
    mRootWatched = false;
    // The files in the order of the listing, their headers, then the indexes in that order.
    std::vector<ScanEntry> entries;
    ScanFolder(mFramesFolder, kExtension, 0, tracked, changed, entries);
    std::unordered_map<std::string, CachedHeader> seen;
    seen.reserve(entries.size());
    mUpcIndex.reserve(entries.size());
    ReadHeaders(entries, [&](size_t i, ReadResult& result) {
        if (result.Outcome == ReadResult::Failed)
            return;
        std::string& path = entries[i].Path;
        if (result.Outcome == ReadResult::Unchanged)
            result.Cached = mHeaderCache.find(path)->second;
        // A taken entry is not looked at again: its path moves into the cache.
        const auto placed = seen.insert_or_assign(std::move(path), std::move(result.Cached)).first;
        IndexFile(placed->first, placed->second.Header);
    });
    // Only the files of this scan stay cached.
    mHeaderCache = std::move(seen);
    FixFrameFiles();
    mIndexed = true;
}

void CDatabase::ScanFolder(const std::string& folder, const std::string& extension, int depth,
                           bool tracked, const std::unordered_set<std::string>& changed,
                           std::vector<ScanEntry>& entries) {
    if (depth > 16)
        return;
    // Opened before it is watched, but listed only after: nothing added meanwhile goes
    // unnoticed. A folder that is not there, or no folder, is passed over; one that is there
    // but cannot be listed is watched all the same (which tells whether it can be).
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
    }
    bool unchanged = false;
    const bool watched = mWatch.Watch(folder, unchanged);
    if (depth == 0)
        mRootWatched = watched;
    if (dir == nullptr)
        return;
    const bool trusted = tracked && unchanged && changed.count(folder) == 0;
    std::string path = folder + "/";
    const size_t base = path.size();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.empty() || name[0] == '.')
            continue;
        // The real name: on a case-sensitive file system a lower-cased name is another file.
        path.resize(base);
        path.append(name);
        // The listing tells the kind of most entries; a status call only where it does not.
        bool folderEntry = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            folderEntry = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (folderEntry) {
            ScanFolder(path, extension, depth + 1, tracked, changed, entries);
            continue;
        }
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || !DcsEqualsIgnoringCase(name.substr(dot), extension))
            continue;
        entries.push_back({path, trusted});
    }
    ::closedir(dir);
}

void CDatabase::IndexFile(const std::string& path, const FrameHeader& h) {
    const FrameRecordStruct key{h.Manufacturer, h.Model, h.EyeSize};
    const std::string canonical = h.Manufacturer.empty() || h.Model.empty()
                                      ? std::string()
                                      : CanonicalPath(h.Manufacturer, h.Model, h.EyeSize);
    // One walk down the index finds the frame or the place where it goes.
    const auto slot = mRecordIndex.lower_bound(key);
    const auto found = slot != mRecordIndex.end() && !mRecordIndex.key_comp()(key, slot->first)
                           ? slot
                           : mRecordIndex.end();
    std::string frameFile;  // the frame's file as it lies now
    if (found == mRecordIndex.end()) {
        frameFile = path;
    } else {
        // The index holds the canonical path of a file queued for a move.
        std::string previous = found->second;
        auto queued = std::find(mMoveTo.begin(), mMoveTo.end(), previous);
        const bool previousQueued =
            queued != mMoveTo.end() && !canonical.empty() && EqualsNoCase(previous, canonical);
        if (!canonical.empty() && EqualsNoCase(path, canonical)) {
            if (previousQueued) {
                const size_t i = static_cast<size_t>(queued - mMoveTo.begin());
                previous = mMoveFrom[i];
                mMoveFrom.erase(mMoveFrom.begin() + static_cast<std::ptrdiff_t>(i));
                mMoveTo.erase(mMoveTo.begin() + static_cast<std::ptrdiff_t>(i));
                mMoveKeys.erase(mMoveKeys.begin() + static_cast<std::ptrdiff_t>(i));
            }
            mDuplicates.push_back(previous);
            frameFile = path;
        } else {
            mDuplicates.push_back(path);
            frameFile = found->second;
        }
    }
    std::string indexed = frameFile;
    if (!canonical.empty() && !EqualsNoCase(frameFile, canonical) &&
        std::find(mMoveFrom.begin(), mMoveFrom.end(), frameFile) == mMoveFrom.end() &&
        std::find(mMoveTo.begin(), mMoveTo.end(), frameFile) == mMoveTo.end()) {
        QueueMove(frameFile, canonical, key, h.Upc);
        indexed = canonical;
    }
    if (IsFrameCode(h.Upc))
        mUpcIndex[h.Upc] = indexed;
    if (found == mRecordIndex.end())
        mRecordIndex.emplace_hint(slot, key, std::move(indexed));
    else
        found->second = indexed;
}

void CDatabase::QueueMove(const std::string& from, const std::string& to,
                          const FrameRecordStruct& key, const std::string& upc) {
    mMoveFrom.push_back(from);
    mMoveTo.push_back(to);
    mMoveKeys.emplace_back(key, upc);
}

void CDatabase::FixFrameFiles() {
    for (size_t i = 0; i < mMoveFrom.size(); ++i) {
        if (MoveFrameFile(mMoveFrom[i], mMoveTo[i]))
            continue;
        // Not moved: the indexes lead to where the file still lies.
        const auto& [key, upc] = mMoveKeys[i];
        auto found = mRecordIndex.find(key);
        if (found != mRecordIndex.end() && found->second == mMoveTo[i])
            found->second = mMoveFrom[i];
        auto byUpc = mUpcIndex.find(upc);
        if (!upc.empty() && byUpc != mUpcIndex.end() && byUpc->second == mMoveTo[i])
            byUpc->second = mMoveFrom[i];
    }
    mMoveFrom.clear();
    mMoveTo.clear();
    mMoveKeys.clear();
    for (const std::string& path : mDuplicates)
        RenameDuplicate(path);
    mDuplicates.clear();
}

bool CDatabase::MoveFrameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    // Never over another frame's file: a name that only differs in replaced characters, or a
    // file named for one frame holding another, stays where it is.
    if (fs::exists(to, ec) && !fs::equivalent(from, to, ec)) {
        NLog::Write(*mLog, NLogCategory::Ui, 2, "Frame file %s not moved: %s holds another frame",
                    from.c_str(), to.c_str());
        return false;
    }
    fs::create_directory(fs::path(to).parent_path(), ec);
    ec.clear();
    fs::rename(from, to, ec);
    NLog::Write(*mLog, NLogCategory::Ui, 4, "Moved frame file from %s to %s", from.c_str(),
                to.c_str());
    return !ec;
}

void CDatabase::RenameDuplicate(const std::string& path) {
    const fs::path target = fs::path(path).replace_extension(".dup");
    std::error_code ec;
    fs::remove(target, ec);
    fs::rename(path, target, ec);
    NLog::Write(*mLog, NLogCategory::Ui, 4, "Renamed duplicate frame file: %s", path.c_str());
}

void CDatabase::ImportFrameFile(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::string content;
    if (!ReadWhole(path, content))
        return;
    const Header h = ReadHeader(content);
    if (!IsFrameName(h.Manufacturer) || !IsFrameName(h.Model) || h.EyeSize == 0)
        return;
    const std::string target = CanonicalPath(h.Manufacturer, h.Model, h.EyeSize);
    std::error_code ec;
    if (target.empty() || !fs::is_directory(mFramesFolder, ec)) {
        if (target.empty())
            NLog::Write(*mLog, NLogCategory::Ui, 2, "Frame not stored: its names make no path");
        return;
    }
    fs::create_directory(fs::path(target).parent_path(), ec);
    if (fs::exists(target, ec)) {
        std::string stored;
        if (ReadWhole(target, stored) && stored == content)
            return;
        const std::string text =
            "Different frame database record exists.\r\nDo you wish to "
            "overwrite?\r\nManufacturer:  " +
            h.Manufacturer + "\r\nModel:  " + h.Model +
            "\r\nEye Size:  " + std::to_string(h.EyeSize);
        if (mAsker == nullptr || !mAsker->AskOverwrite("Overwrite Frame?", text))
            return;
    }
    NUtils::WriteFileAtomically(target, content);
}

bool CDatabase::WriteTempFrame(const DcsJob& job) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::string text;
    DcsWriteJobText(job, text, 2);
    const std::string path = mContext.DataPath(std::string(NFolders::kTemp) + "/temp.frame");
    if (!NUtils::WriteFileAtomically(path, text))
        return false;
    ImportFrameFile(path);
    std::remove(path.c_str());
    return true;
}

DcsFrameOverrides CDatabase::MergeStoredFrame(std::string& record) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const Header h = ReadHeader(record);
    Refresh();
    std::string chosen;
    auto upc = mUpcIndex.find(h.Upc);
    if (IsFrameCode(h.Upc) && upc != mUpcIndex.end()) {
        chosen = upc->second;
    } else {
        auto key = mRecordIndex.find(FrameRecordStruct{h.Manufacturer, h.Model, h.EyeSize});
        if (key != mRecordIndex.end() && !key->first.Manufacturer.empty() &&
            !key->first.Model.empty() && key->first.Manufacturer != "?" &&
            key->first.Model != "?" && !h.Manufacturer.empty() && !h.Model.empty() &&
            h.Manufacturer != "?" && h.Model != "?")
            chosen = key->second;
    }
    std::string frame;
    DcsFrameOverrides overrides;
    if (!chosen.empty() && ReadWhole(chosen, frame))
        DcsMergeFrameText(mContext, record, frame, overrides);
    return overrides;
}

void CDatabase::BuildFrameTree(CFrameTree& tree) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    ResolveFramesFolder();
    Refresh();
    tree.clear();
    std::map<std::string, std::string, bool (*)(const std::string&, const std::string&)>
        manufacturers(FrameCompare);
    std::map<std::string,
             std::map<std::string, std::string, bool (*)(const std::string&, const std::string&)>,
             bool (*)(const std::string&, const std::string&)>
        models(FrameCompare);
    for (const auto& [key, path] : mRecordIndex) {
        const std::string& manufacturer =
            manufacturers.emplace(key.Manufacturer, key.Manufacturer).first->second;
        auto& modelMap =
            models
                .emplace(manufacturer,
                         std::map<std::string, std::string,
                                  bool (*)(const std::string&, const std::string&)>(FrameCompare))
                .first->second;
        const std::string& model = modelMap.emplace(key.Model, key.Model).first->second;
        tree[manufacturer][model].insert(key.EyeSize);
    }
}

void CDatabase::DeleteFrame(const std::string& manufacturer, const std::string& model,
                            int32_t eyeSize) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    Refresh();
    auto found = mRecordIndex.find(FrameRecordStruct{manufacturer, model, eyeSize});
    if (found == mRecordIndex.end())
        return;
    std::error_code ec;
    fs::remove(found->second, ec);
}

#include "Comm/Frames/CDatabase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DCSParse/DcsWriter.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/io/NAtomicFile.h"

namespace fs = std::filesystem;

namespace {

int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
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

std::string ReplaceForbidden(std::string text) {
    for (char& c : text)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return text;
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

struct Header {
    std::string Upc, Manufacturer, Model;
    int32_t EyeSize = 0;
};

Header ReadHeader(const std::string& text) {
    Header h;
    DcsReadFrameHeader(text, h.Upc, h.Manufacturer, h.Model, h.EyeSize);
    return h;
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
    // Names from host records and USB drives: they must stay one folder and one file name.
    std::string folder, file;
    const std::string name = ReplaceForbidden(manufacturer) + " " + ReplaceForbidden(model) + " " +
                             std::to_string(eyeSize) + " Eye" + kExtension;
    if (!DcsSanitizeFileName(ReplaceForbidden(manufacturer), folder) ||
        !DcsSanitizeFileName(name, file))
        return std::string();
    return mFramesFolder + "/" + folder + "/" + file;
}

bool CDatabase::ReadFrameHeader(const std::string& path, FrameHeader& header) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    CachedHeader& cached = mHeaderCache[path];
    const bool same = cached.Inode != 0 && cached.Inode == info.st_ino &&
                      cached.Size == static_cast<uint64_t>(info.st_size) &&
                      cached.Modified == Nanoseconds(info.st_mtim) &&
                      cached.Changed == Nanoseconds(info.st_ctim);
    if (!same) {
        std::string content;
        if (!ReadWhole(path, content)) {
            mHeaderCache.erase(path);
            return false;
        }
        const Header h = ReadHeader(content);
        cached.Header = FrameHeader{h.Upc, h.Manufacturer, h.Model, h.EyeSize};
        cached.Inode = info.st_ino;
        cached.Size = static_cast<uint64_t>(info.st_size);
        cached.Modified = Nanoseconds(info.st_mtim);
        cached.Changed = Nanoseconds(info.st_ctim);
    }
    cached.Seen = true;
    header = cached.Header;
    return true;
}

void CDatabase::Refresh() {
    mUpcIndex.clear();
    mRecordIndex.clear();
    for (auto& [path, cached] : mHeaderCache)
        cached.Seen = false;
    ScanFolder(mFramesFolder, kExtension, 0);
    std::erase_if(mHeaderCache, [](const auto& entry) { return !entry.second.Seen; });
    FixFrameFiles();
}

void CDatabase::ScanFolder(const std::string& folder, const std::string& extension, int depth) {
    std::error_code ec;
    if (depth > 16 || !fs::is_directory(folder, ec))
        return;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // The real name: on a case-sensitive file system a lower-cased name is another file.
        const std::string path = folder + "/" + name;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (fs::is_directory(status)) {
            ScanFolder(path, extension, depth + 1);
            continue;
        }
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || !EqualsNoCase(name.substr(dot), extension))
            continue;
        FrameHeader h;
        if (!ReadFrameHeader(path, h))
            continue;
        const FrameRecordStruct key{h.Manufacturer, h.Model, h.EyeSize};
        const std::string canonical = h.Manufacturer.empty() || h.Model.empty()
                                          ? std::string()
                                          : CanonicalPath(h.Manufacturer, h.Model, h.EyeSize);
        auto found = mRecordIndex.find(key);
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
        if (!h.Upc.empty())
            mUpcIndex[h.Upc] = indexed;
        if (found == mRecordIndex.end())
            mRecordIndex.emplace(key, indexed);
        else
            found->second = indexed;
    }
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
    if (h.Manufacturer.empty() || h.Model.empty() || h.EyeSize == 0)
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

void CDatabase::WriteTempFrame(const DcsJob& job) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    std::string text;
    DcsWriteJobText(job, text, 2);
    const std::string path = mContext.DataPath(std::string(NFolders::kTemp) + "/temp.frame");
    if (!NUtils::WriteFileAtomically(path, text))
        return;
    ImportFrameFile(path);
    std::remove(path.c_str());
}

DcsFrameOverrides CDatabase::MergeStoredFrame(std::string& record) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const Header h = ReadHeader(record);
    Refresh();
    std::string chosen;
    auto upc = mUpcIndex.find(h.Upc);
    if (!h.Upc.empty() && h.Upc != "?" && upc != mUpcIndex.end()) {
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

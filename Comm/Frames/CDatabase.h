#pragma once
// The frame library: one host-record text file per stored frame shape, in a folder tree under
// the library's root ("<root>/<manufacturer>/<manufacturer> <model> <eye size> Eye.frame").
// The folder is the library: a lookup takes in every file added, changed or removed since the
// last one, moves misnamed frame files to their canonical paths and sets second files of a frame
// aside as ".dup". The folder tree is watched, so a lookup scans it again only when something
// under it changed, and then reads only the files of the folders that changed.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DCSParse/DcsJobView.h"
#include "Comm/Frames/CFolderWatch.h"
#include "src/utils/core/NLog.h"

// Asks the operator whether a different stored frame may be overwritten (Yes/No).
class CFrameOverwriteAsker {
public:
    virtual ~CFrameOverwriteAsker() = default;
    virtual bool AskOverwrite(const std::string& title, const std::string& text) = 0;
};

// Manufacturer → model → eye sizes, names in byte order.
using CFrameTree = std::map<std::string, std::map<std::string, std::set<int32_t>>>;

class CDatabase : public DcsFrameMerger {
public:
    static constexpr const char* kExtension = ".frame";
    // Larger files are no frame files; they are passed over unread.
    static constexpr size_t kMaxFrameFileSize = 131072;

    struct FrameRecordStruct {
        std::string Manufacturer;
        std::string Model;
        int32_t EyeSize = 0;
    };

    // Letter case ignored for the names, eye sizes by number.
    struct FrameNameCompare {
        bool operator()(const FrameRecordStruct& a, const FrameRecordStruct& b) const;
    };

    // Resolves the root from the context's settings and data folder, scans and tidies the
    // folder. The context outlives the library.
    explicit CDatabase(const DcsContext& context, CFrameOverwriteAsker* asker = nullptr);
    ~CDatabase() override;

    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Copies one frame file into the library under its canonical path.
    void ImportFrameFile(const std::string& path);
    // Stores the frame of the job: written as a frame file to "temp/temp.frame", imported and
    // deleted. False when the file could not be written (nothing is stored).
    bool WriteTempFrame(const DcsJob& job);
    // Completes a record text, in place, with the stored frame it names; answers the label
    // groups the stored frame supplied.
    DcsFrameOverrides MergeStoredFrame(std::string& record) override;
    void BuildFrameTree(CFrameTree& tree);
    void DeleteFrame(const std::string& manufacturer, const std::string& model, int32_t eyeSize);

    const std::string& GetFramesFolder() const { return mFramesFolder; }
    // The canonical path of a frame; empty when its names cannot make a path in the library.
    std::string CanonicalPath(const std::string& manufacturer, const std::string& model,
                              int32_t eyeSize) const;

private:
    // The four labels the library reads of a frame file.
    struct FrameHeader {
        std::string Upc, Manufacturer, Model;
        int32_t EyeSize = 0;
    };
    // A file's header as last read, with what tells whether the file changed since.
    struct CachedHeader {
        uint64_t Inode = 0, Size = 0;
        int64_t Modified = 0, Changed = 0;
        FrameHeader Header;
    };

    // A frame file met by a scan; `Trusted` when its folder did not change since the last
    // scan, so that the header read then still holds.
    struct ScanEntry {
        std::string Path;
        bool Trusted = false;
    };
    // What reading a file's header found: nothing (the file cannot be read), the file as
    // cached, or a header read anew.
    struct ReadResult {
        enum { Failed, Unchanged, Read } Outcome = Failed;
        CachedHeader Cached;
    };
    // Above this many files to read, a scan reads with helper threads, at most this many.
    static constexpr size_t kFilesPerReader = 500;
    static constexpr size_t kMaxReaders = 3;

    // Safe on any thread: reads only the file and the given cache entry. `buffer` is the
    // caller's, kept from file to file so that reading one allocates nothing.
    static ReadResult ReadHeaderFromDisk(const std::string& path, const CachedHeader* known,
                                         std::string& buffer);
    // Reads the headers of the files of a scan (those not known unchanged), and hands each
    // file's result to `take` in the order of the entries, on the calling thread.
    void ReadHeaders(const std::vector<ScanEntry>& entries,
                     const std::function<void(size_t, ReadResult&)>& take);
    void ResolveFramesFolder();
    void Refresh();
    // Lists the frame files of the folder and those below it, in the order of the listing;
    // `tracked` when the watch knows what changed since the last scan, `changed` the folders in
    // which something did.
    void ScanFolder(const std::string& folder, const std::string& extension, int depth,
                    bool tracked, const std::unordered_set<std::string>& changed,
                    std::vector<ScanEntry>& entries);
    // Files one frame file of the scan in the indexes (or as a duplicate, or for a move).
    void IndexFile(const std::string& path, const FrameHeader& header);
    void FixFrameFiles();
    bool MoveFrameFile(const std::string& from, const std::string& to);
    void RenameDuplicate(const std::string& path);
    void QueueMove(const std::string& from, const std::string& to, const FrameRecordStruct& key,
                   const std::string& upc);

    // guards every member below: the library is used by the UI thread and the host link's worker
    mutable std::recursive_mutex mLock;
    std::string mSearchPattern;
    std::string mFramesFolder;
    std::unordered_map<std::string, std::string> mUpcIndex;
    std::map<FrameRecordStruct, std::string, FrameNameCompare> mRecordIndex;
    std::vector<std::string> mDuplicates;
    std::vector<std::string> mMoveFrom;
    std::vector<std::string> mMoveTo;
    // the frame key and UPC of each queued move, to point the indexes back at a file that
    // could not be moved
    std::vector<std::pair<FrameRecordStruct, std::string>> mMoveKeys;
    // Headers of the files of the last scans: a scan reads only files that changed.
    std::unordered_map<std::string, CachedHeader> mHeaderCache;
    // The folders of the tree under mWatchedRoot, watched since the indexes were built; whether
    // they were built and whether the root itself was there to watch.
    CFolderWatch mWatch;
    std::string mWatchedRoot;
    bool mIndexed = false;
    bool mRootWatched = false;
    NLogSource* mLog;
    CFrameOverwriteAsker* mAsker;
    const DcsContext& mContext;
};

// Single names compared ignoring letter case.
bool FrameCompare(const std::string& a, const std::string& b);

#pragma once
// The program's persistent settings. Owners register their parameters at setup addresses and
// load the address, which sets the parameters from the setup file; the "NSetupSystem" thread
// writes every file holding a changed parameter once per auto-save period, and owners may save
// on request. There is one setup system for the whole program (Instance); tests build their own.
//
// Files are written atomically. A file that cannot be written keeps its changes pending for the
// next save and is reported; a file that cannot be read is reported, left in place, and only
// replaced once a value changes, after it was moved aside to "<name>.bad".

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/utils/core/NThread.h"
#include "src/utils/setup/NSetupAddress.h"
#include "src/utils/setup/NSetupGroup.h"
#include "src/utils/setup/NSetupParser.h"
#include "src/utils/setup/NSetupStreamReader.h"

class NParam;

class NSetupSystem : public NThread {
public:
    // Told of every problem with a setup file: its name and what went wrong. Called without the
    // setup lock held, on the thread that loaded or saved.
    using NReporter = std::function<void(const std::string& fileName, const std::string& problem)>;

    static NSetupSystem& Instance();

    NSetupSystem();
    ~NSetupSystem() override;

    // Adds the parameter to the group of the address, creating the file and groups on the way.
    // The same parameter registered twice stands twice. It must be unregistered before it dies.
    void RegisterParam(const NSetupAddress& address, NParam* param);
    // Takes the parameter out again and removes the groups this leaves empty; files stay.
    void UnregisterParam(const NSetupAddress& address, NParam* param);
    // Reads the address's file and sets the parameters registered at the address and below.
    void Load(const NSetupAddress& address);
    // Sets only the parameters registered directly at the address, from the head of its element
    // in the file: reading stops at the first child element that is none of them. For a count
    // that must be known before the entries of a large file are registered; the Load that reads
    // the whole file afterwards tells whether it is sound. A file that cannot be read is reported
    // as Load reports it.
    void LoadHead(const NSetupAddress& address);
    // Writes the files (only those holding a changed parameter, when asked). Answers false when
    // a file that was to be written could not be.
    bool SaveFiles(bool onlyModified);
    // Put in front of every file name; must end with "/".
    void SetBaseFolder(const std::string& folder);
    std::string GetBaseFolder() const;
    // Sets the auto-save period in seconds and starts the thread (0 stops periodic saving).
    void StartAutoSave(uint32_t seconds);
    uint32_t GetAutoSavePeriod() const { return mPeriod.load(); }
    void SetReporter(NReporter reporter);

    // Holds the setup lock for a batch of changes made on the calling thread (registering,
    // unregistering, loading, saving, values), so that no save of another thread writes a file
    // that shows the batch half done. Other threads wait while the answer lives.
    class NSaveHold {
    public:
        explicit NSaveHold(NSetupSystem& setup) : mSetup(&setup), mLock(setup.mLock) {
            ++mSetup->mBatches;
        }
        ~NSaveHold() {
            if (mSetup != nullptr) {
                ++mSetup->mBatches;
            }
        }
        NSaveHold(NSaveHold&& other) noexcept
            : mSetup(std::exchange(other.mSetup, nullptr)), mLock(std::move(other.mLock)) {}
        NSaveHold(const NSaveHold&) = delete;
        NSaveHold& operator=(const NSaveHold&) = delete;
        NSaveHold& operator=(NSaveHold&&) = delete;

    private:
        NSetupSystem* mSetup;
        std::unique_lock<std::recursive_mutex> mLock;
    };
    NSaveHold HoldSaves() { return NSaveHold(*this); }

    // While the answer lives, loads keep the documents they read of small files, and further
    // loads of a file that is unchanged on disk use them instead of reading it again: a start-up
    // where each owner loads its part of one file reads it once. Large files are read as a
    // stream at each load instead (a document of one costs far more than reading it). The
    // documents go with the last answer.
    class NDocumentKeeper {
    public:
        explicit NDocumentKeeper(NSetupSystem& setup);
        ~NDocumentKeeper();
        NDocumentKeeper(NDocumentKeeper&& other) noexcept
            : mSetup(std::exchange(other.mSetup, nullptr)) {}
        NDocumentKeeper(const NDocumentKeeper&) = delete;
        NDocumentKeeper& operator=(const NDocumentKeeper&) = delete;
        NDocumentKeeper& operator=(NDocumentKeeper&&) = delete;

    private:
        NSetupSystem* mSetup;
    };
    NDocumentKeeper KeepDocuments() { return NDocumentKeeper(*this); }

    // The steps of the above. They take the setup lock themselves; the pointers they answer are
    // for the calling thread's immediate use.
    NSetupFile* FindFile(const std::string& fileName);
    NSetupFile* AddFile(const std::string& fileName);
    NSetupFile* GetFile(const std::string& fileName);
    NSetupGroup* GetGroupForAddress(NSetupFile* file, const NSetupAddress& address);
    void PruneEmptyGroups(NSetupFile* file, const NSetupAddress& address);
    int GetFileCount() const;

protected:
    void Run() override;

private:
    struct Problem {
        std::string fileName;
        std::string text;
    };
    // What a save keeps of a file from one save to the next: the shape of its tree (taken again
    // only when the tree changed) and its last document, whose space the next one uses.
    struct SaveState {
        NXmlSetupParser::NTreeShape shape;
        uint64_t shapeVersion = 0;
        bool hasShape = false;
        NXmlSetupParser::NSnapshot snapshot;
    };
    // A file to write and where it goes.
    struct PendingWrite {
        NSetupFile* file;
        std::string path;
        SaveState* state;
    };
    void Report(const std::vector<Problem>& problems);
    // The steps of registration, called with the setup lock held.
    NSetupFile* FindFileLocked(const std::string& fileName) const;
    NSetupFile* GetFileLocked(const std::string& fileName);
    static NSetupGroup* GetGroupLocked(NSetupFile* file, const NSetupAddress& address);
    // The group of the address in its file, remembered for the next call: an owner registers
    // (and unregisters) all its parameters at one address in a row.
    NSetupGroup* GetAddressGroupLocked(const NSetupAddress& address);
    // A document kept for further loads, with what tells whether its file changed since.
    struct KeptDocument {
        NUtils::NXmlDocument document;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modified = 0, changed = 0;
    };
    void LoadFile(const NSetupAddress& address, NSetupStreamReader::Extent extent);
    // Whether a load of the file keeps (or takes) its document rather than reading it as a
    // stream; called with the setup lock held.
    bool KeepsDocumentOf(const std::string& fileName) const;
    // Reads the file of the load, or takes the document kept of it (which stays alive for the
    // caller, whatever loads of observers do meanwhile); called with the setup lock held.
    NUtils::NXmlStatus ReadForLoad(const std::string& fileName, std::string* error,
                                   std::shared_ptr<const KeptDocument>& document);
    // Called with the write lock held and the setup lock let go.
    bool WriteFile(const PendingWrite& write, NXmlSetupParser::NSnapshot& snapshot,
                   std::vector<Problem>& problems);
    // Returns once no save is writing; called with the setup lock held, so none starts.
    void WaitForWrites();

    // The setup lock: guards the file list, every group tree, the base folder and the reporter.
    // Held for a whole load, and while a save takes the documents of its files (not while it
    // writes them). Recursive, so an observer that a load calls may register.
    mutable std::recursive_mutex mLock;
    // The write lock: held by a save from taking its documents until they are written, so that
    // saves are written one after the other; it guards the damaged and failing states of the
    // files (a load changes them under the setup lock after waiting for the writes under way).
    // Taken after the setup lock, never the other way round: whoever holds it does not wait for
    // the setup lock.
    std::mutex mWriteLock;
    // Guarded by the write lock (files are never removed, so the keys stay valid).
    std::unordered_map<const NSetupFile*, SaveState> mSaveStates;
    std::vector<std::unique_ptr<NSetupFile>> mFiles;
    std::string mBaseFolder;
    NReporter mReporter;
    // The group that the address text led to last; forgotten whenever a group is removed
    // (groups are only removed by pruning), so it never points at a deleted group.
    std::string mLastAddress;
    NSetupGroup* mLastGroup = nullptr;
    // The document keepers alive, and the documents kept by file name (setup lock).
    int mKeepers = 0;
    std::unordered_map<std::string, std::shared_ptr<const KeptDocument>> mKeptDocuments;
    // Reads the files at loads (setup lock); it keeps its buffers from one load to the next.
    NSetupStreamReader mReader;

    std::atomic<uint32_t> mPeriod{0};
    // Counts the beginnings and ends of batches (HoldSaves). A save makes its documents after
    // letting go of the setup lock; when a batch ran meanwhile, the documents may show it half
    // done, and the save starts again.
    std::atomic<uint64_t> mBatches{0};
};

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
#include <vector>

#include "src/utils/core/NThread.h"
#include "src/utils/setup/NSetupAddress.h"
#include "src/utils/setup/NSetupGroup.h"
#include "src/utils/setup/NSetupParser.h"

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
    // unregistering, loading, saving), so that no save of another thread writes a file that
    // shows the batch half done. Other threads wait while the answer lives.
    std::unique_lock<std::recursive_mutex> HoldSaves() {
        return std::unique_lock<std::recursive_mutex>(mLock);
    }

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
    // A file to write: its document, taken under the setup lock, and where it goes.
    struct PendingWrite {
        NSetupFile* file;
        std::string path;
        NXmlSetupParser::NSnapshot snapshot;
    };
    void Report(const std::vector<Problem>& problems);
    // The steps of registration, called with the setup lock held.
    NSetupFile* FindFileLocked(const std::string& fileName) const;
    NSetupFile* GetFileLocked(const std::string& fileName);
    static NSetupGroup* GetGroupLocked(NSetupFile* file, const NSetupAddress& address);
    // The group of the address in its file, remembered for the next call: an owner registers
    // (and unregisters) all its parameters at one address in a row.
    NSetupGroup* GetAddressGroupLocked(const NSetupAddress& address);
    // Called with the write lock held and the setup lock let go.
    bool WriteFile(const PendingWrite& write, std::vector<Problem>& problems);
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
    std::vector<std::unique_ptr<NSetupFile>> mFiles;
    std::string mBaseFolder;
    NReporter mReporter;
    // The group that the address text led to last; forgotten whenever a group is removed
    // (groups are only removed by pruning), so it never points at a deleted group.
    std::string mLastAddress;
    NSetupGroup* mLastGroup = nullptr;

    std::atomic<uint32_t> mPeriod{0};
};

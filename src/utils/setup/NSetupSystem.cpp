#include "src/utils/setup/NSetupSystem.h"

#include <sys/stat.h>

#include <filesystem>

#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupParser.h"

namespace {

const NLogSource kSystemLog("NSetupSystem");

void ClearChangedBelow(const NSetupGroup& group) {
    for (int i = 0; i < group.GetParamCount(); ++i) {
        group.GetParam(i)->SetChanged(false);
    }
    for (int i = 0; i < group.GetGroupCount(); ++i) {
        ClearChangedBelow(*group.GetGroup(i));
    }
}
// Whether the changed flag of any parameter of the shape is set.
bool IsModified(const NXmlSetupParser::NTreeShape& shape) {
    for (const auto& step : shape.steps) {
        if (step.kind == NXmlSetupParser::NTreeShape::Kind::Param && step.param->IsChanged()) {
            return true;
        }
    }
    return false;
}

constexpr int kThreadTag = 2;
// How often a save makes its documents beside the batches of other threads before it keeps
// them out.
constexpr int kSaveAttempts = 3;
constexpr uint32_t kIdleWaitMs = 10000;
constexpr uint32_t kPollMs = 10;
// Files up to this size are kept as documents for the loads of a document keeper.
constexpr off_t kKeptDocumentLimit = 1 << 20;

}  // namespace

NSetupSystem& NSetupSystem::Instance() {
    static NSetupSystem instance;
    return instance;
}

NSetupSystem::NSetupSystem() : NThread(kThreadTag, "NSetupSystem") {}

NSetupSystem::~NSetupSystem() {
    // Stop the thread before the trees it walks go away. A save under way is let finish however
    // long the disk takes: it uses the trees and locks of this object to the end.
    if (Terminate() == 0) {
        WaitForEnd();
    }
}

void NSetupSystem::SetReporter(NReporter reporter) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mReporter = std::move(reporter);
}

void NSetupSystem::Report(const std::vector<Problem>& problems) {
    if (problems.empty()) {
        return;
    }
    NReporter reporter;
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        reporter = mReporter;
    }
    for (const Problem& p : problems) {
        NLog::Write(kSystemLog, NLogCategory::Params, 1, "%s: %s", p.fileName.c_str(),
                    p.text.c_str());
        if (reporter) {
            reporter(p.fileName, p.text);
        }
    }
}

NSetupFile* NSetupSystem::FindFile(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return FindFileLocked(fileName);
}

NSetupFile* NSetupSystem::AddFile(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mFiles.push_back(std::make_unique<NSetupFile>(fileName));
    return mFiles.back().get();
}

NSetupFile* NSetupSystem::GetFile(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return GetFileLocked(fileName);
}

int NSetupSystem::GetFileCount() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return static_cast<int>(mFiles.size());
}

NSetupGroup* NSetupSystem::GetGroupForAddress(NSetupFile* file, const NSetupAddress& address) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return GetGroupLocked(file, address);
}

NSetupFile* NSetupSystem::FindFileLocked(const std::string& fileName) const {
    for (const auto& f : mFiles) {
        if (f->GetFileName() == fileName) {
            return f.get();
        }
    }
    return nullptr;
}

NSetupFile* NSetupSystem::GetFileLocked(const std::string& fileName) {
    NSetupFile* file = FindFileLocked(fileName);
    if (file == nullptr) {
        mFiles.push_back(std::make_unique<NSetupFile>(fileName));
        file = mFiles.back().get();
    }
    return file;
}

NSetupGroup* NSetupSystem::GetGroupLocked(NSetupFile* file, const NSetupAddress& address) {
    return file->GetOrAddPath(address.GetParts());
}

void NSetupSystem::PruneEmptyGroups(NSetupFile* file, const NSetupAddress& address) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Each pass removes at most the first empty group on the path: the emptied leaf first, then
    // each ancestor it left empty.
    for (int pass = 0; pass < address.GetDepth(); ++pass) {
        NSetupGroup* parent = file;
        for (const std::string& part : address.GetParts()) {
            NSetupGroup* group = parent->FindGroup(part);
            if (group == nullptr) {
                break;
            }
            if (group->GetParamCount() == 0 && group->GetGroupCount() == 0) {
                mLastGroup = nullptr;
                parent->RemoveGroup(part);
                break;
            }
            parent = group;
        }
    }
}

NSetupGroup* NSetupSystem::GetAddressGroupLocked(const NSetupAddress& address) {
    if (mLastGroup == nullptr || address.GetText() != mLastAddress) {
        mLastGroup = GetGroupLocked(GetFileLocked(address.GetFileName()), address);
        mLastAddress = address.GetText();
    }
    return mLastGroup;
}

void NSetupSystem::RegisterParam(const NSetupAddress& address, NParam* param) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    GetAddressGroupLocked(address)->AddParam(param);
}

void NSetupSystem::UnregisterParam(const NSetupAddress& address, NParam* param) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // A save may be writing the parameter out; its owner may let it go once this returns.
    WaitForWrites();
    NSetupGroup* group = GetAddressGroupLocked(address);
    group->RemoveParam(param);
    if (group->GetParamCount() > 0) {
        return;
    }
    PruneEmptyGroups(GetFileLocked(address.GetFileName()), address);
}

NSetupSystem::NDocumentKeeper::NDocumentKeeper(NSetupSystem& setup) : mSetup(&setup) {
    std::lock_guard<std::recursive_mutex> guard(setup.mLock);
    ++setup.mKeepers;
}

NSetupSystem::NDocumentKeeper::~NDocumentKeeper() {
    if (mSetup == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(mSetup->mLock);
    if (--mSetup->mKeepers == 0) {
        mSetup->mKeptDocuments.clear();
    }
}

NUtils::NXmlStatus NSetupSystem::ReadForLoad(const std::string& fileName, std::string* error,
                                             std::shared_ptr<const KeptDocument>& document) {
    const std::string path = mBaseFolder + fileName;
    auto read = std::make_shared<KeptDocument>();
    struct stat info {};
    if (mKeepers == 0 || ::stat(path.c_str(), &info) != 0) {
        mKeptDocuments.erase(fileName);
        document = read;
        return NXmlSetupParser::ReadDocument(path, read->document, error);
    }
    const auto nanoseconds = [](const timespec& t) {
        return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
    };
    read->device = info.st_dev;
    read->inode = info.st_ino;
    read->size = static_cast<uint64_t>(info.st_size);
    read->modified = nanoseconds(info.st_mtim);
    read->changed = nanoseconds(info.st_ctim);
    const auto kept = mKeptDocuments.find(fileName);
    if (kept != mKeptDocuments.end()) {
        const KeptDocument& k = *kept->second;
        if (k.device == read->device && k.inode == read->inode && k.size == read->size &&
            k.modified == read->modified && k.changed == read->changed) {
            document = kept->second;
            return NUtils::NXmlStatus::Ok;
        }
    }
    document = read;
    const NUtils::NXmlStatus status = NXmlSetupParser::ReadDocument(path, read->document, error);
    if (status == NUtils::NXmlStatus::Ok) {
        mKeptDocuments[fileName] = read;
    } else {
        mKeptDocuments.erase(fileName);
    }
    return status;
}

bool NSetupSystem::KeepsDocumentOf(const std::string& fileName) const {
    struct stat info {};
    return mKeepers > 0 && ::stat((mBaseFolder + fileName).c_str(), &info) == 0 &&
           info.st_size < kKeptDocumentLimit;
}

void NSetupSystem::Load(const NSetupAddress& address) {
    LoadFile(address, NSetupStreamReader::Extent::Whole);
}

void NSetupSystem::LoadHead(const NSetupAddress& address) {
    LoadFile(address, NSetupStreamReader::Extent::Head);
}

void NSetupSystem::LoadFile(const NSetupAddress& address, NSetupStreamReader::Extent extent) {
    std::vector<Problem> problems;
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        // Read what the last save wrote, as when the save held the lock throughout.
        WaitForWrites();
        const std::string fileName = address.GetFileName();
        // By index: an observer called by the load may register a new file.
        for (size_t i = 0; i < mFiles.size(); ++i) {
            NSetupFile& file = *mFiles[i];
            if (file.GetFileName() != fileName) {
                continue;
            }
            std::string error;
            std::optional<NUtils::NXmlStatus> streamed;
            if (!KeepsDocumentOf(fileName)) {
                streamed = mReader.Read(mBaseFolder + fileName, file, address, extent);
            }
            // A file the stream reader leaves (an unusual or a broken one) is read as a document,
            // which also tells what is wrong with it.
            NUtils::NXmlStatus status = NUtils::NXmlStatus::Ok;
            if (streamed) {
                status = *streamed;
            } else {
                std::shared_ptr<const KeptDocument> read;
                status = ReadForLoad(fileName, &error, read);
                if (status == NUtils::NXmlStatus::Ok) {
                    NXmlSetupParser::ApplyDocument(read->document, file, address,
                                                   mBaseFolder + fileName);
                }
            }
            if (status == NUtils::NXmlStatus::Ok || status == NUtils::NXmlStatus::Missing) {
                file.SetDamaged(false);
                continue;
            }
            // The built-in values stand in memory, but they are no news to store: the damaged
            // file stays until a value really changes.
            ClearChangedBelow(*GetGroupLocked(&file, address));
            if (!file.IsDamaged()) {
                file.SetDamaged(true);
                problems.push_back({fileName, std::string("cannot be read (") +
                                                  NUtils::NXmlStatusText(status) + ": " + error +
                                                  "); built-in values are used and the file is "
                                                  "kept as it is"});
            }
        }
    }
    Report(problems);
}

void NSetupSystem::WaitForWrites() {
    std::lock_guard<std::mutex> writes(mWriteLock);
}

bool NSetupSystem::WriteFile(const PendingWrite& write, NXmlSetupParser::NSnapshot& snapshot,
                             std::vector<Problem>& problems) {
    NSetupFile& file = *write.file;
    if (file.IsDamaged()) {
        // Keep the damaged file for inspection before it is replaced. A copy, so that the file
        // stays where it is should the save itself fail.
        const std::string aside = write.path + ".bad";
        std::error_code ec;
        std::filesystem::copy_file(write.path, aside,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec && std::filesystem::exists(write.path)) {
            if (!file.IsFailing()) {
                problems.push_back({file.GetFileName(), "the damaged file cannot be kept as " +
                                                            aside + " (" + ec.message() +
                                                            "); it is not replaced"});
            }
            file.SetFailing(true);
            return false;
        }
        if (!ec) {
            NLog::Write(kSystemLog, NLogCategory::Params, 2, "%s: damaged file kept as %s",
                        file.GetFileName().c_str(), aside.c_str());
        }
        file.SetDamaged(false);
    }
    std::string error;
    if (!NXmlSetupParser::WriteSnapshot(write.path, snapshot, &error)) {
        if (!file.IsFailing()) {
            problems.push_back(
                {file.GetFileName(), "cannot be saved (" + error + "); the changes stay pending"});
        } else {
            NLog::Write(kSystemLog, NLogCategory::Params, 7, "%s: save failed again: %s",
                        file.GetFileName().c_str(), error.c_str());
        }
        file.SetFailing(true);
        return false;
    }
    if (file.IsFailing()) {
        NLog::Write(kSystemLog, NLogCategory::Params, 2, "%s: saved again",
                    file.GetFileName().c_str());
        file.SetFailing(false);
    }
    return true;
}

bool NSetupSystem::SaveFiles(bool onlyModified) {
    std::vector<Problem> problems;
    bool allWritten = true;
    for (int attempt = 1;; ++attempt) {
        // Only the shapes of the trees are looked at under the setup lock (and taken again where
        // a tree changed), which is then let go for making the documents, so that threads
        // changing the tree do not wait for that, nor for the disk. The parameters themselves
        // are read afterwards, under their own locks: they stay alive, since unregistering one
        // waits for the write lock. The write lock stays held until the files are written:
        // saves reach the disk in the order their shapes were taken.
        std::unique_lock<std::recursive_mutex> tree(mLock);
        std::unique_lock<std::mutex> writes(mWriteLock);
        std::vector<PendingWrite> candidates;
        for (const auto& f : mFiles) {
            SaveState& state = mSaveStates[f.get()];
            if (!state.hasShape || state.shapeVersion != f->GetShapeVersion()) {
                NXmlSetupParser::TakeShape(*f, state.shape);
                state.shapeVersion = f->GetShapeVersion();
                state.hasShape = true;
            }
            candidates.push_back({f.get(), mBaseFolder + f->GetFileName(), &state});
        }
        const uint64_t batches = mBatches.load();
        // Batches that keep running beside the saves: the last attempt keeps them out.
        const bool lastAttempt = attempt == kSaveAttempts;
        if (!lastAttempt) {
            tree.unlock();
        }
        std::vector<const PendingWrite*> toWrite;
        for (const PendingWrite& w : candidates) {
            // A damaged file is replaced only once there is something new to store.
            if ((onlyModified || w.file->IsDamaged()) && !IsModified(w.state->shape)) {
                continue;
            }
            NXmlSetupParser::MakeSnapshot(w.state->shape, w.state->snapshot, &w.path);
            toWrite.push_back(&w);
        }
        // What is not put in place is not kept (a large document already on its way to the
        // disk leaves no temporary file behind).
        auto dropUnwritten = [&toWrite] {
            for (const PendingWrite* w : toWrite) {
                w->state->snapshot.stream.reset();
            }
        };
        if (!lastAttempt && mBatches.load() != batches) {
            dropUnwritten();
            // Let go of both locks: the batch may be waiting for the write lock.
            continue;
        }
        if (tree.owns_lock()) {
            tree.unlock();
        }
        for (const PendingWrite* w : toWrite) {
            allWritten = WriteFile(*w, w->state->snapshot, problems) && allWritten;
        }
        dropUnwritten();
        break;
    }
    Report(problems);
    return allWritten;
}

void NSetupSystem::SetBaseFolder(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mBaseFolder = folder;
}

std::string NSetupSystem::GetBaseFolder() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mBaseFolder;
}

void NSetupSystem::StartAutoSave(uint32_t seconds) {
    mPeriod.store(seconds);
    Resume();
}

void NSetupSystem::Run() {
    while (!IsStopRequested()) {
        const uint32_t period = mPeriod.load();
        const uint32_t start = GetMilliseconds();
        if (period > 0) {
            // A period set to 0 during the wait ends it, and the changes are saved at once.
            while (GetElapsedMilliseconds(start) < period * 1000u && !IsStopRequested() &&
                   mPeriod.load() != 0) {
                Sleep(kPollMs);
            }
            if (!IsStopRequested()) {
                SaveFiles(true);
            }
        } else {
            while (GetElapsedMilliseconds(start) < kIdleWaitMs && !IsStopRequested()) {
                Sleep(kPollMs);
            }
        }
    }
}

/*
 * Holds the program-wide settings, mode flags, data folder and the pointers to the receiver,
 * reporter, merger and lights behind one lock. Values go in and out as copies. The forwarding
 * calls copy a pointer under the lock, release it and only then call out, so a callee may use
 * these services again without deadlocking on the non-recursive mutex. The pointers are borrowed:
 * nothing here deletes them.
 */
#include "Comm/DCSParse/DcsServices.h"

#include "src/utils/io/NPathSanitizer.h"

DcsServices& DcsServices::Instance() {
    static DcsServices services;
    return services;
}

void DcsServices::SetSettings(const DcsSettings& settings) {
    std::lock_guard<std::mutex> guard(mLock);
    mSettings = settings;
}

DcsSettings DcsServices::GetSettings() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSettings;
}

// Null detaches the receiver, but does not wait for a call that has already copied the old
// pointer. The object must outlive such a call; the same holds for the reporter, merger and
// lights.
void DcsServices::SetStatusReceiver(DcsStatusReceiver* receiver) {
    std::lock_guard<std::mutex> guard(mLock);
    mReceiver = receiver;
}

void DcsServices::SetErrorReporter(DcsErrorReporter* reporter) {
    std::lock_guard<std::mutex> guard(mLock);
    mReporter = reporter;
}

void DcsServices::SetFrameMerger(DcsFrameMerger* merger) {
    std::lock_guard<std::mutex> guard(mLock);
    mMerger = merger;
}

void DcsServices::SetTowerLights(DcsTowerLights* lights, bool automationInstalled) {
    std::lock_guard<std::mutex> guard(mLock);
    mLights = lights;
    mAutomationInstalled = automationInstalled;
}

void DcsServices::SetDataFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(mLock);
    // With an empty folder DataPath would build "/setup", a path from the root; "." keeps it
    // relative to the working directory.
    mDataFolder = folder.empty() ? std::string(".") : folder;
}

std::string DcsServices::GetDataFolder() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mDataFolder;
}

// An absolute path is answered as it is; with folder "/data", "setup/a.ini" becomes
// "/data/setup/a.ini". GetDataFolder takes the lock itself, so it must not be held here.
std::string DcsServices::DataPath(const std::string& relative) const {
    if (!relative.empty() && relative.front() == '/')
        return relative;
    return GetDataFolder() + "/" + relative;
}

void DcsServices::SetJobScreenModes(bool internalJobMode, bool frameLibraryBypass,
                                    bool cycleLoopMode) {
    std::lock_guard<std::mutex> guard(mLock);
    mInternalJobMode = internalJobMode;
    mFrameLibraryBypass = frameLibraryBypass;
    mCycleLoopMode = cycleLoopMode;
}

bool DcsServices::IsInternalJobMode() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mInternalJobMode;
}

bool DcsServices::IsFrameLibraryBypass() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mFrameLibraryBypass;
}

bool DcsServices::IsCycleLoopMode() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mCycleLoopMode;
}

void DcsServices::PostHostStatus(int code, int64_t value, const std::string& text) {
    DcsStatusReceiver* receiver;
    {
        std::lock_guard<std::mutex> guard(mLock);
        receiver = mReceiver;
    }
    if (receiver != nullptr)
        receiver->PostHostStatus(DcsHostStatus{code, value, text});
}

void DcsServices::ReportError(int32_t number, const std::vector<NReportArg>& args) {
    DcsErrorReporter* reporter;
    {
        std::lock_guard<std::mutex> guard(mLock);
        reporter = mReporter;
    }
    if (reporter != nullptr)
        reporter->ReportError(number, args);
}

// The merger rewrites the caller's text in place; with none installed the record stays as it was.
void DcsServices::MergeStoredFrame(std::string& record) {
    DcsFrameMerger* merger;
    {
        std::lock_guard<std::mutex> guard(mLock);
        merger = mMerger;
    }
    if (merger != nullptr)
        merger->MergeStoredFrame(record);
}

void DcsServices::ShowHostRefusal(bool on) {
    DcsTowerLights* lights;
    {
        std::lock_guard<std::mutex> guard(mLock);
        lights = mLights;
    }
    if (lights != nullptr)
        lights->ShowHostRefusal(on);
}

bool DcsServices::IsAutomationInstalled() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mAutomationInstalled;
}

void DcsServices::Reset() {
    std::lock_guard<std::mutex> guard(mLock);
    mSettings = DcsSettings();
    mReceiver = nullptr;
    mReporter = nullptr;
    mMerger = nullptr;
    mLights = nullptr;
    mAutomationInstalled = false;
    mDataFolder.assign(1, '.');
    mInternalJobMode = false;
    mFrameLibraryBypass = false;
    mCycleLoopMode = false;
}

// Names from hosts, job numbers and USB imports go through the program's one sanitizer.
bool DcsSanitizeFileName(const std::string& name, std::string& safe) {
    std::optional<std::string> result = NUtils::TrySanitizeFileName(name);
    if (!result) {
        // The output is left untouched on refusal, so a caller must test the answer before using
        // it.
        return false;
    }
    safe = *result;
    return true;
}

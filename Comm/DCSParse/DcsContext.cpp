/*
 * Keeps the state that the host link, its parser and the frame library share behind one mutex, and
 * passes status messages, errors, frame merges and the refusal light on to the seams installed at
 * that moment. Each forwarding method copies its seam pointer under the lock and calls through it
 * after the lock is released; with no seam installed the call has no effect. The CRC flag and the
 * pointer to the program's context are atomics outside that mutex.
 */
#include "Comm/DCSParse/DcsContext.h"

#include "Comm/DCSParse/DcsLine.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NPathSanitizer.h"

void DcsContext::SetSettings(const DcsSettings& settings) {
    std::lock_guard<std::mutex> guard(mLock);
    mSettings = settings;
}

// Answers a copy, so the caller works on one consistent set of settings; a later SetSettings shows
// only when it asks again.
DcsSettings DcsContext::GetSettings() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSettings;
}

void DcsContext::SetStatusReceiver(DcsStatusReceiver* receiver) {
    std::lock_guard<std::mutex> guard(mLock);
    mReceiver = receiver;
}

void DcsContext::SetErrorReporter(DcsErrorReporter* reporter) {
    std::lock_guard<std::mutex> guard(mLock);
    mReporter = reporter;
}

void DcsContext::SetFrameMerger(DcsFrameMerger* merger) {
    std::lock_guard<std::mutex> guard(mLock);
    mMerger = merger;
}

void DcsContext::SetTowerLights(DcsTowerLights* lights, bool automationInstalled) {
    std::lock_guard<std::mutex> guard(mLock);
    mLights = lights;
    mAutomationInstalled = automationInstalled;
}

void DcsContext::SetDataFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(mLock);
    // An empty folder would make DataPath turn "Jobs" into "/Jobs" at the root of the file system;
    // with "." it gives "./Jobs".
    mDataFolder = folder.empty() ? std::string(".") : folder;
}

std::string DcsContext::GetDataFolder() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mDataFolder;
}

std::string DcsContext::DataPath(const std::string& relative) const {
    // An absolute path bypasses the data folder. The test for empty comes first because front() on
    // an empty string is undefined.
    if (!relative.empty() && relative.front() == '/')
        return relative;
    // GetDataFolder takes the mutex itself, and std::mutex is not recursive, so this method must
    // not hold it here.
    return GetDataFolder() + "/" + relative;
}

void DcsContext::SetJobScreenModes(bool internalJobMode, bool frameLibraryBypass,
                                   bool cycleLoopMode) {
    std::lock_guard<std::mutex> guard(mLock);
    mInternalJobMode = internalJobMode;
    mFrameLibraryBypass = frameLibraryBypass;
    mCycleLoopMode = cycleLoopMode;
}

bool DcsContext::IsInternalJobMode() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mInternalJobMode;
}

bool DcsContext::IsFrameLibraryBypass() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mFrameLibraryBypass;
}

bool DcsContext::IsCycleLoopMode() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mCycleLoopMode;
}

void DcsContext::PostHostStatus(int code, int64_t value, const std::string& text) const {
    DcsStatusReceiver* receiver;
    {
        std::lock_guard<std::mutex> guard(mLock);
        receiver = mReceiver;
    }
    if (receiver != nullptr)
        receiver->PostHostStatus(DcsHostStatus{code, value, text});
}

void DcsContext::ReportError(int32_t number, const std::vector<NReportArg>& args) const {
    DcsErrorReporter* reporter;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Reporting may block until the operator acknowledges. With the lock still held, every
        // thread that reads a setting would wait as long.
        reporter = mReporter;
    }
    if (reporter != nullptr)
        reporter->ReportError(number, args);
}

DcsFrameOverrides DcsContext::MergeStoredFrame(std::string& record) const {
    DcsFrameMerger* merger;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // A merger that reads this context's settings or folder during the merge would deadlock if
        // the lock were still held.
        merger = mMerger;
    }
    return merger != nullptr ? merger->MergeStoredFrame(record) : DcsFrameOverrides();
}

void DcsContext::ShowHostRefusal(bool on) const {
    DcsTowerLights* lights;
    {
        std::lock_guard<std::mutex> guard(mLock);
        lights = mLights;
    }
    if (lights != nullptr)
        lights->ShowHostRefusal(on);
}

bool DcsContext::IsAutomationInstalled() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mAutomationInstalled;
}

void DcsContext::SetCrcFlag(bool on) {
    mCrcFlag.store(on);
}

bool DcsContext::GetCrcFlag() const {
    return mCrcFlag.load();
}

size_t DcsContext::WriteCrc(std::string& destination, std::string_view record) const {
    // The record may be a view of the destination itself, as DcsMergeFrameText passes it.
    return GetCrcFlag() ? DcsAppendCrcLine(destination, record) : 0;
}

namespace {

// the context the program installed; its owner keeps it alive while installed
std::atomic<DcsContext*> gProgramContext{nullptr};

}  // namespace

void DcsInstallProgramContext(DcsContext* context) {
    gProgramContext.store(context);
}

DcsContext* DcsProgramContext() {
    return gProgramContext.load();
}

DcsContext* DcsProgramContextFor(const char* entryPoint) {
    DcsContext* context = DcsProgramContext();
    if (context == nullptr) {
        static const NLogSource log("DCS");
        NLog::Write(log, NLogCategory::Dcs, 2, "%s called before the host link was set up",
                    entryPoint);
    }
    return context;
}

size_t DcsWriteCrc(std::string& destination, std::string_view record) {
    const DcsContext* context = DcsProgramContext();
    // Takes the context without the log entry of DcsProgramContextFor, because having none
    // installed is an ordinary state here.
    return context != nullptr ? context->WriteCrc(destination, record) : 0;
}

// Names from hosts, job numbers and USB imports go through the program's one sanitizer.
bool DcsSanitizeFileName(const std::string& name, std::string& safe) {
    std::optional<std::string> result = NUtils::TrySanitizeFileName(name);
    if (!result) {
        // The output string keeps its former content on this path, so callers must test the answer
        // before they use it.
        return false;
    }
    safe = *result;
    return true;
}

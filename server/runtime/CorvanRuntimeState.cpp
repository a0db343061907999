#include "server/runtime/CorvanRuntimeState.h"

#include <mutex>

#include "server/base/CommonData.h"
#include "server/pvi/BRStrg.h"

namespace Corvan {

namespace {

std::atomic<TBRStrg*> gPlc{nullptr};

std::mutex gFolderLock;  // guards gNCFolder
std::string gNCFolder;

}  // namespace

void TCorvanRuntimeFlags::Reset() {
    ConfigurationDownloaded = false;
    AutomationOn = false;
    AutomationStarted = false;
    LastRuntimeError = 0;
    LastItemType = 0;
    RememberedChuckPressure = 0;
    RememberedProbeAlarms = 0;
    RememberedProbeResolution = 0.2;
    RememberedTool = 0;
}

TCorvanRuntimeFlags& RuntimeFlags() {
    static TCorvanRuntimeFlags flags;
    return flags;
}

int ConnectionMode() {
    return TBRStrg::ConnectionMode();
}

void SetConnectionMode(int mode) {
    TBRStrg::SetConnectionMode(mode);
}

TBRStrg* Plc() {
    return gPlc.load();
}

void SetPlc(TBRStrg* plc) {
    gPlc.store(plc);
}

std::string DataFolder() {
    return CD().Folder();
}

std::string ExeDrivePath(const std::string& relativePath) {
    return DataFolder() + relativePath;
}

void LoadRuntimeFolders() {
    TVdlMemIniFile& ini = CD().OpenIniFile();
    std::string folder = ini.ReadString("Runtime", "NCFolder", "mnt/");
    CD().CloseIniFile(false);
    if (folder.empty())
        folder = "mnt/";
    if (folder.front() != '/')
        folder = DataFolder() + folder;
    if (folder.back() != '/')
        folder += '/';
    std::lock_guard<std::mutex> guard(gFolderLock);
    gNCFolder = folder;
}

std::string NCFolder() {
    {
        std::lock_guard<std::mutex> guard(gFolderLock);
        if (!gNCFolder.empty())
            return gNCFolder;
    }
    LoadRuntimeFolders();
    std::lock_guard<std::mutex> guard(gFolderLock);
    return gNCFolder;
}

}  // namespace Corvan

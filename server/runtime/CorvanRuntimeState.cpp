/*
 * Gives the runtime's other units free functions onto the current runtime object: its flags, its
 * PLC object with the connection mode, and its folders. The PLC functions tolerate a missing
 * runtime, while the flags and the NC folder go through Runtime(), which throws.
 */
#include "server/runtime/CorvanRuntimeState.h"

#include <mutex>
#include <stdexcept>

#include "server/base/CommonData.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanRuntime.h"

namespace Corvan {

TCorvanRuntimeFlags& RuntimeFlags() {
    return Runtime().Flags;
}

int ConnectionMode() {
    TBRStrg* plc = Plc();
    return plc != nullptr ? plc->ConnectionMode() : 0;
}

void SetConnectionMode(int mode) {
    if (TBRStrg* plc = Plc())
        plc->SetConnectionMode(mode);
}

// Null before the start and once Finish has begun to free the object, so callers must test it.
TBRStrg* Plc() {
    TCorvanRuntime* runtime = CurrentRuntime();
    return runtime != nullptr ? runtime->PlcView.load() : nullptr;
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
    // A key that is present but empty gets the default too, which keeps front() and back() valid.
    if (folder.empty())
        folder = "mnt/";
    if (folder.front() != '/')
        folder = DataFolder() + folder;
    if (folder.back() != '/')
        folder += '/';
    TCorvanRuntime::TFolders& folders = Runtime().Folders;
    std::lock_guard<std::mutex> guard(folders.lock);
    folders.ncFolder = folder;
}

std::string NCFolder() {
    TCorvanRuntime::TFolders& folders = Runtime().Folders;
    {
        std::lock_guard<std::mutex> guard(folders.lock);
        if (!folders.ncFolder.empty())
            return folders.ncFolder;
    }
    // The first guard has ended here; LoadRuntimeFolders locks the same non-recursive mutex.
    LoadRuntimeFolders();
    std::lock_guard<std::mutex> guard(folders.lock);
    return folders.ncFolder;
}

}  // namespace Corvan

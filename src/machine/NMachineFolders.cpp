#include "src/machine/NMachineFolders.h"

#include <mutex>

#include "src/utils/core/NFolders.h"

namespace NMachineFolders {

namespace {

// guards gNc and gTemp
std::mutex gLock;
std::string gNc = std::string(NFolders::kNc) + "/";
std::string gTemp = std::string(NFolders::kTemp) + "/";

std::string WithSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') {
        return folder;
    }
    return folder + "/";
}

}  // namespace

std::string GetNcFolder() {
    const std::lock_guard<std::mutex> lock(gLock);
    return gNc;
}

void SetNcFolder(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(gLock);
    gNc = WithSlash(folder);
}

std::string GetTempFolder() {
    const std::lock_guard<std::mutex> lock(gLock);
    return gTemp;
}

void SetTempFolder(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(gLock);
    gTemp = WithSlash(folder);
}

}  // namespace NMachineFolders

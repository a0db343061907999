/*
 * Holds two working folder paths behind one mutex and fills a setup folder with the shipped files
 * it lacks. The setters normalise the path, so readers can append a file name directly, and the
 * getters return copies, so no caller holds a reference another thread may overwrite. The copying
 * takes its folders as arguments and uses neither the stored paths nor the lock.
 */
#include "src/machine/NMachineFolders.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "src/utils/core/NFolders.h"

namespace NMachineFolders {

namespace {

// guards gNc and gTemp
std::mutex gLock;
std::string gNc = std::string(NFolders::kNc) + "/";
std::string gTemp = std::string(NFolders::kTemp) + "/";

// An empty path stays empty, as a slash alone would mean the root folder; "data" becomes "data/".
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

std::vector<std::string> CopyMissingSetupFiles(const std::string& shippedFolder,
                                               const std::string& setupFolder,
                                               std::vector<std::string>* problems) {
    namespace fs = std::filesystem;
    std::vector<std::string> copied;
    const auto report = [problems](const std::string& name, const std::error_code& ec) {
        if (problems != nullptr) {
            problems->push_back(name + ": " + ec.message());
        }
    };
    std::error_code ec;
    // The shipped folder is opened first, so when it is missing no setup folder is created.
    fs::directory_iterator entries(shippedFolder, ec);
    if (ec) {
        report(shippedFolder, ec);
        return copied;
    }
    fs::create_directories(setupFolder, ec);
    if (ec) {
        report(setupFolder, ec);
        return copied;
    }
    for (const fs::directory_entry& entry : entries) {
        if (!entry.is_regular_file(ec)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const fs::path target = fs::path(setupFolder) / name;
        if (fs::exists(target, ec)) {
            continue;
        }
        // Copied whole under a temporary name first, then linked under its own name, which
        // refuses an existing file: a file of the machine's own is never replaced (also one that
        // appears meanwhile), and an interrupted copy leaves no half file in its place.
        const fs::path part = fs::path(setupFolder) / (name + ".shipped-part");
        // A part file left by an interrupted run would make the copy fail, as copy_options::none
        // refuses an existing target.
        fs::remove(part, ec);
        if (!fs::copy_file(entry.path(), part, fs::copy_options::none, ec)) {
            report(name, ec);
            fs::remove(part, ec);
            continue;
        }
        fs::create_hard_link(part, target, ec);
        if (!ec) {
            copied.push_back(name);
        } else if (ec != std::errc::file_exists) {
            // A file that appeared meanwhile is no problem to report; after another failure the
            // name stays missing, so a later call tries again.
            report(name, ec);
        }
        std::error_code ignored;
        fs::remove(part, ignored);
    }
    return copied;
}

}  // namespace NMachineFolders

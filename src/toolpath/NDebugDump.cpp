/*
 * Joins folder, subfolder and name into a path and writes a text there, making the folders before
 * the file is opened.
 */
#include "src/toolpath/NDebugDump.h"

#include <filesystem>

#include "src/utils/core/NFile.h"

std::string NDebugDump::PathOf(const std::string& subfolder, const std::string& name) const {
    if (subfolder.empty()) {
        return mFolder + "/" + name;
    }
    return mFolder + "/" + subfolder + "/" + name;
}

bool NDebugDump::Write(const std::string& subfolder, const std::string& name,
                       const std::string& text) const {
    if (!mEnabled) {
        return false;
    }
    // With an error code the call reports failure without throwing; folders that already exist are
    // no error.
    std::error_code ec;
    std::filesystem::create_directories(subfolder.empty() ? mFolder : mFolder + "/" + subfolder,
                                        ec);
    if (ec) {
        return false;
    }
    NFileWriter writer(PathOf(subfolder, name), 0x20);
    writer.Open();
    if (!writer.IsOpen()) {
        return false;
    }
    return writer.WriteString(text);
}

#pragma once
// The diagnostic CSV files of the tool-path calculation: each phase dumps the output of every
// processor of its chain after each calculation, and some processors write a file of their own
// (such as "Transition.csv"). They go to the data folder's temp folder, one subfolder per phase,
// and can be switched off. Writing them is best effort: a file that cannot be written is left
// out and the calculation's results are not affected.

#include <string>

#include "src/utils/core/NFolders.h"

class NDebugDump {
public:
    NDebugDump() = default;
    NDebugDump(bool enabled, std::string folder) : mEnabled(enabled), mFolder(std::move(folder)) {}

    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    // The folder the files go to, relative to the data folder (the current folder).
    const std::string& GetFolder() const { return mFolder; }

    // folder/subfolder/name, or folder/name for an empty subfolder.
    std::string PathOf(const std::string& subfolder, const std::string& name) const;
    // Replaces the file with the text, creating the folders as needed. False when switched off
    // or when the file could not be written.
    bool Write(const std::string& subfolder, const std::string& name,
               const std::string& text) const;

private:
    bool mEnabled = true;
    std::string mFolder = NFolders::kTemp;
};

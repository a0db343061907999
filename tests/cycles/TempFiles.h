#pragma once
// The diagnostic files the cycles leave in the machine's temp folder, read back by the tests.

#include <fstream>
#include <string>
#include <vector>

#include "src/machine/NMachineFolders.h"

namespace testsupport {

inline std::string TempFile(const std::string& name) {
    return NMachineFolders::GetTempFolder() + name;
}

// The file's lines without their line feeds; none for a missing file.
inline std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace testsupport

#pragma once
// Runs a Python script with Debian's python3 and answers what it printed, for tests that read
// files back with an independent reader (openpyxl, zipfile).

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testsupport {

inline bool HasPythonModule(const std::string& module) {
    const std::string command = "/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Writes the script into `folder` and runs it with the arguments; `status` gets the exit code.
inline std::string RunPython(const std::string& folder, const std::string& script,
                             const std::vector<std::string>& arguments, int& status) {
    const std::string path = folder + "/script.py";
    WriteFile(path, script);
    std::string command = "/usr/bin/python3 '" + path + "'";
    for (const std::string& a : arguments) {
        command += " '" + a + "'";
    }
    command += " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    const int raw = ::pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

}  // namespace testsupport

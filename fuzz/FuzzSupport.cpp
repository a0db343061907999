/*
 * The first call that needs the data folder, usually through PathIn, creates it, moves the process
 * into it and points the log there; later calls reuse the same path. WriteFile and CheckEqual both
 * report through Check, which ends the process with abort. Since abort runs no destructors, a
 * broken rule leaves the folder and its files on disk.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"

namespace fuzzsupport {

namespace {

std::string MakeDataFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "tarvo-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it gets a writable copy that ends in a NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        std::perror("fuzz: cannot make a data folder");
        std::abort();
    }
    const std::string folder(name.data());
    for (const char* sub : {NFolders::kBackups, NFolders::kJobs, NFolders::kLogs,
                            NFolders::kPreviousJobs, NFolders::kSetup, NFolders::kTemp}) {
        std::filesystem::create_directories(folder + "/" + sub, ec);
    }
    if (::chdir(folder.c_str()) != 0) {
        std::perror("fuzz: cannot enter the data folder");
        std::abort();
    }
    NLog::SetFolder(folder + "/" + NFolders::kLogs);
    return folder;
}

// The folder, removed at a normal end of the program once the log has written its last lines.
struct Folder {
    std::string path;
    ~Folder() {
        NLog::Instance().Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& DataFolder() {
    static const Folder folder{MakeDataFolder()};
    return folder.path;
}

std::string PathIn(const std::string& relative) {
    return DataFolder() + "/" + relative;
}

std::string Text(const uint8_t* data, size_t size) {
    // The corpus replay passes a null pointer for an empty input, so size 0 never touches data.
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out), "the target can write its input file");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string();
    }
    std::ostringstream s;
    // An empty file sets the failbit of s, as nothing is inserted, but str() still returns the
    // empty text.
    s << in.rdbuf();
    return s.str();
}

void Check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "fuzz: rule broken: %s\n", rule);
        std::fflush(stderr);
        std::abort();
    }
}

void CheckEqual(const std::string& a, const std::string& b, const char* rule) {
    if (a == b) {
        return;
    }
    size_t i = 0;
    // Stops at the first differing byte, or at the shorter text's end when it is a prefix of the
    // other.
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    // Shows up to 120 bytes of shared context: i = 300 prints from byte 180, i = 50 from byte 0.
    // As from never exceeds i, it lies within both texts and substr cannot throw.
    const size_t from = i > 120 ? i - 120 : 0;
    std::fprintf(stderr, "fuzz: texts part at byte %zu:\n%s\n---- versus ----\n%s\n", i,
                 a.substr(from, 240).c_str(), b.substr(from, 240).c_str());
    Check(false, rule);
}

}  // namespace fuzzsupport

/*
 * Ties a uniquely named temporary folder to an object's lifetime, and reads and writes whole files
 * as unchanged bytes.
 */
#pragma once
// A fresh folder for one test, removed afterwards.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // buffer.
        char* made = ::mkdtemp(pattern.data());
        mPath = made != nullptr ? made : pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // With the error code, a failed removal does not throw out of the destructor.
        std::filesystem::remove_all(mPath, ec);
    }
    // A copy's destructor would remove the folder still in use here.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace testsupport

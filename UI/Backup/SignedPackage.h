#pragma once
// Signed software packages. An installer package "TarvoSetup-V<version>.run" comes with its
// Ed25519 signature "TarvoSetup-V<version>.run.sig" (the 64 bytes of the signature of the whole
// package). A package runs only after its signature verifies against the maker's public key
// built into the program. It is copied into a folder only the program may enter (0700), into a
// file made for it (O_EXCL, 0600, then 0700), and verified from the descriptor it is started
// from, so the file that runs is the file that was checked. The signature is read into memory,
// never copied; sizes are checked before anything is read.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NPackage {

inline constexpr const char* kInstallerPrefix = "TarvoSetup-V";
inline constexpr const char* kInstallerEnding = ".run";
inline constexpr const char* kSignatureEnding = ".sig";

using TKey = std::array<unsigned char, 32>;

// The maker's public key.
const TKey& BuiltInKey();

// The largest package verified (it is verified as a whole, in memory).
inline constexpr uint64_t kMaxPackageBytes = 1ull << 30;

// True when `signature` (the file) holds a valid signature of `package` (the file) by `key`.
bool Verify(const std::string& package, const std::string& signature, const TKey& key,
            std::string& error);

// A staged package: its absolute path and the read-only descriptor it was verified from and is
// to be started from (NHandOver::StartFile). Closes the descriptor when it goes.
class TStaged {
public:
    TStaged() = default;
    TStaged(std::string path, int fd) : mPath(std::move(path)), mFd(fd) {}
    TStaged(TStaged&& other) noexcept;
    TStaged& operator=(TStaged&& other) noexcept;
    TStaged(const TStaged&) = delete;
    TStaged& operator=(const TStaged&) = delete;
    ~TStaged();

    bool IsStaged() const { return mFd >= 0; }
    const std::string& Path() const { return mPath; }
    int Descriptor() const { return mFd; }

private:
    std::string mPath;
    int mFd = -1;
};

// Copies the package into `folder` (made 0700 when missing, made 0700 when not), verifies the
// copy against the package's signature and makes it executable (0700). A refused package leaves
// no file in the folder; the answer then is not staged, with the reason.
TStaged Stage(const std::string& package, const std::string& folder, const TKey& key,
              std::string& error);

// One installer of a drive's root folder: its path and the version the chooser shows.
struct InstallerFileStruct {
    std::string Path;
    std::string Version;
};

// The installers directly in `root` (regular files named "TarvoSetup-V*.run"), by version
// descending, compared as texts without regard to case (V3.9 above V3.10 above V3.1); each
// version then loses trailing ".0" and ".00" steps (V3.1.0 shows as V3.1, V3.0.0 as V3).
std::vector<InstallerFileStruct> FindInstallers(const std::string& root);

}  // namespace NPackage

#pragma once
// Signed software packages. An installer package "TarvoSetup-V<version>.run" comes with its
// Ed25519 signature "TarvoSetup-V<version>.run.sig" (the 64 bytes of the signature of the whole
// package). A package runs only after its signature verifies against the maker's public key
// built into the program: it is copied into a folder of ours first and the copy is verified and
// started, so the file that runs is the file that was checked.

#include <array>
#include <string>
#include <vector>

namespace NPackage {

inline constexpr const char* kInstallerPrefix = "TarvoSetup-V";
inline constexpr const char* kInstallerEnding = ".run";
inline constexpr const char* kSignatureEnding = ".sig";

using TKey = std::array<unsigned char, 32>;

// The maker's public key.
const TKey& BuiltInKey();

// True when `signature` (the file) holds a valid signature of `package` (the file) by `key`.
bool Verify(const std::string& package, const std::string& signature, const TKey& key,
            std::string& error);

// Copies the package and its signature into `folder` (made when missing), verifies the copy and
// makes it executable; answers the copy's absolute path, or the empty text with the reason.
std::string Stage(const std::string& package, const std::string& folder, const TKey& key,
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

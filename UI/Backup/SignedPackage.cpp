#include "UI/Backup/SignedPackage.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace NPackage {

namespace {

constexpr size_t kSignatureSize = 64;

bool ReadAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool RegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Descending, character by character without regard to case.
bool Above(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Trimmed(std::string version) {
    for (;;) {
        if (EndsWith(version, ".0")) {
            version.resize(version.size() - 2);
        } else if (EndsWith(version, ".00")) {
            version.resize(version.size() - 3);
        } else {
            return version;
        }
    }
}

}  // namespace

const TKey& BuiltInKey() {
    static const TKey key = {0x95, 0x7d, 0x2b, 0x25, 0x4e, 0x12, 0xd9, 0x52, 0xe5, 0x24, 0xcf,
                             0xd5, 0xbe, 0xb5, 0xd4, 0xb0, 0xea, 0xba, 0x79, 0x0d, 0xc5, 0xcf,
                             0x59, 0x27, 0xcf, 0xed, 0xb0, 0x1b, 0xb4, 0x77, 0x1d, 0x97};
    return key;
}

bool Verify(const std::string& package, const std::string& signature, const TKey& key,
            std::string& error) {
    std::string message;
    std::string signed_;
    if (!ReadAll(package, message)) {
        error = "Cannot read " + package;
        return false;
    }
    if (!ReadAll(signature, signed_) || signed_.size() != kSignatureSize) {
        error = "No signature for " + package;
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    const bool valid =
        publicKey != nullptr && context != nullptr &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signed_.data()),
                         signed_.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    if (!valid) {
        error = "The signature of " + package + " does not verify";
    }
    return valid;
}

std::string Stage(const std::string& package, const std::string& folder, const TKey& key,
                  std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path target = fs::absolute(fs::path(folder) / fs::path(package).filename(), ec);
    const fs::path signature = target.string() + kSignatureEnding;
    fs::remove(target, ec);
    fs::copy_file(package, target, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::copy_file(package + kSignatureEnding, signature, fs::copy_options::overwrite_existing,
                      ec);
    }
    if (ec) {
        error = "Cannot copy " + package + ": " + ec.message();
        fs::remove(target, ec);
        return {};
    }
    if (!Verify(target.string(), signature.string(), key, error)) {
        fs::remove(target, ec);
        return {};
    }
    ::chmod(target.c_str(), 0700);
    return target.string();
}

std::vector<InstallerFileStruct> FindInstallers(const std::string& root) {
    std::vector<InstallerFileStruct> installers;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kInstallerPrefix, 0) != 0 || !EndsWith(name, kInstallerEnding) ||
            !RegularFile(it->path())) {
            continue;
        }
        const size_t v = std::string(kInstallerPrefix).size() - 1;
        installers.push_back(
            {(fs::path(root) / name).string(),
             name.substr(v, name.size() - v - std::string(kInstallerEnding).size())});
    }
    // The folder's order first, so that equal versions keep a fixed order.
    std::sort(
        installers.begin(), installers.end(),
        [](const InstallerFileStruct& a, const InstallerFileStruct& b) { return a.Path < b.Path; });
    std::stable_sort(installers.begin(), installers.end(),
                     [](const InstallerFileStruct& a, const InstallerFileStruct& b) {
                         return Above(a.Version, b.Version);
                     });
    for (InstallerFileStruct& installer : installers) {
        installer.Version = Trimmed(installer.Version);
    }
    return installers;
}

}  // namespace NPackage

// Signed installer packages staged for running. The input is a package's bytes after a flags
// byte: signed with the key or not, changed after signing, a signature of the wrong length or
// none, a package anyone may write, a staging folder left open to others or holding an older
// copy. Rules: a staged package is the signed one (its descriptor holds exactly the bytes the
// signature covers), mode 0700, alone in a folder only the program may enter; a package is
// staged exactly when its signature verifies; a refused one leaves no file.

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "UI/Backup/SignedPackage.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

struct TSigner {
    EVP_PKEY* key = nullptr;
    NPackage::TKey publicKey{};
    TSigner() {
        std::array<unsigned char, 32> seed{};
        for (size_t i = 0; i < seed.size(); ++i) {
            seed[i] = static_cast<unsigned char>(i * 7 + 1);
        }
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
        size_t length = publicKey.size();
        EVP_PKEY_get_raw_public_key(key, publicKey.data(), &length);
    }
    std::string Sign(const std::string& message) const {
        std::string signature(64, '\0');
        size_t size = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return signature;
    }
};

const TSigner& Signer() {
    static const TSigner* signer = new TSigner;  // lives as long as the fuzzing process
    return *signer;
}

size_t FilesIn(const fs::path& folder) {
    size_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::string body = fuzzsupport::Text(data + 1, size - 1);
    const fs::path run = fuzzsupport::PathIn("package-run");
    std::error_code ec;
    fs::remove_all(run, ec);
    fs::create_directories(run / "stick", ec);
    const std::string package = (run / "stick/TarvoSetup-V3.1.run").string();
    const fs::path folder = run / "update";
    fuzzsupport::WriteFile(package, body);
    std::string signature = Signer().Sign(body);
    const bool signedByKey = (flags & 1) != 0;
    if (!signedByKey) {
        signature[flags % 64] ^= 0x01;
    }
    std::string checked = body;
    if ((flags & 2) != 0 && !body.empty()) {
        checked[flags % body.size()] ^= 0x40;
        fuzzsupport::WriteFile(package, checked);
    }
    if ((flags & 4) != 0) {
        signature += "x";
    }
    if ((flags & 8) == 0) {
        fuzzsupport::WriteFile(package + NPackage::kSignatureEnding, signature);
    }
    if ((flags & 16) != 0) {
        ::chmod(package.c_str(), 0777);
    }
    if ((flags & 32) != 0) {
        fs::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0777);
        fuzzsupport::WriteFile((folder / "TarvoSetup-V3.1.run").string(), "older copy");
    }
    const bool valid = signedByKey && checked == body && (flags & 4) == 0 && (flags & 8) == 0;
    std::string error;
    const NPackage::TStaged staged =
        NPackage::Stage(package, folder.string(), Signer().publicKey, error);
    fuzzsupport::Check(staged.IsStaged() == valid,
                       "a package is staged when its signature verifies");
    if (!staged.IsStaged()) {
        fuzzsupport::Check(!error.empty(), "a refused package says why");
        fuzzsupport::Check(FilesIn(folder) == 0, "a refused package leaves no file");
        return 0;
    }
    struct stat info {};
    fuzzsupport::Check(::fstat(staged.Descriptor(), &info) == 0 && S_ISREG(info.st_mode) &&
                           (info.st_mode & 07777) == 0700,
                       "a staged package has mode 0700");
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    fuzzsupport::Check(::pread(staged.Descriptor(), bytes.data(), bytes.size(), 0) ==
                           static_cast<ssize_t>(bytes.size()),
                       "a staged package can be read from its descriptor");
    fuzzsupport::CheckEqual(bytes, body, "a staged package is the signed one");
    fuzzsupport::CheckEqual(fuzzsupport::ReadFile(staged.Path()), body,
                            "the staged package's name holds the signed one");
    fuzzsupport::Check(::stat(folder.c_str(), &info) == 0 && (info.st_mode & 07777) == 0700,
                       "the staging folder is the program's alone");
    fuzzsupport::Check(FilesIn(folder) == 1, "the staged package is alone in its folder");
    return 0;
}

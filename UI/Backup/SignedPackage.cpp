/*
 * Checks installer packages against an Ed25519 public key and prepares private copies of them to
 * be started. Verify checks a package where it lies. Stage copies it into a folder only this user
 * may enter, verifies the copy through an open descriptor and returns that descriptor in a
 * TStaged, which closes it at the end of its life. FindInstallers lists the packages in a folder
 * by version and checks no signatures. Failures are reported through the result and an error text,
 * and file sizes are checked before memory is set aside for the contents.
 */
#include "UI/Backup/SignedPackage.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace NPackage {

namespace {

// The length of a raw Ed25519 signature. The file must hold exactly these bytes, so one with a
// trailing line break is refused.
constexpr size_t kSignatureSize = 64;

// Opens a regular file for reading without following a link at its last step; -1 with the
// reason. Non-blocking: a name may be a pipe.
int OpenRegular(const std::string& path, struct stat& info, std::string& error) {
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one. The flag makes no
    // difference for reading a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    // Asked of the descriptor and not of the path, so the answer is about the file that was really
    // opened. On success the caller gets its size in info and must close the descriptor.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + " is no file";
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly `size` bytes from the start of the descriptor; false when it holds fewer or more.
bool ReadExactly(int fd, uint64_t size, std::string& bytes) {
    bytes.assign(static_cast<size_t>(size), '\0');
    uint64_t done = 0;
    while (done < size) {
        // pread takes its own offset and leaves the descriptor's position alone, so the same
        // descriptor can be read from the start again. It may return less than asked for, hence
        // the loop; an end of file before `size` counts as failure.
        const ssize_t got = ::pread(fd, bytes.data() + done, static_cast<size_t>(size - done),
                                    static_cast<off_t>(done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<uint64_t>(got);
    }
    // One more byte is tried behind the expected end, and only "nothing there" is accepted. With
    // size 64 and a file grown to 65 bytes this read returns 1 and the result is false.
    char more = 0;
    return ::pread(fd, &more, 1, static_cast<off_t>(size)) == 0;
}

// The signature file's 64 bytes, its size checked before it is read.
bool ReadSignature(const std::string& path, std::string& signature, std::string& error) {
    struct stat info {};
    std::string reason;
    const int fd = OpenRegular(path, info, reason);
    if (fd < 0) {
        error = "No signature: " + reason;
        return false;
    }
    const bool read = info.st_size == static_cast<off_t>(kSignatureSize) &&
                      ReadExactly(fd, kSignatureSize, signature);
    ::close(fd);
    if (!read) {
        error = "No signature in " + path;
    }
    return read;
}

// The package's bytes from its descriptor, its size checked before it is read.
bool ReadPackage(int fd, const std::string& path, std::string& bytes, std::string& error) {
    struct stat info {};
    // The limit bounds the allocation in ReadExactly, since the whole package is held in memory. A
    // package of exactly kMaxPackageBytes is still accepted.
    if (::fstat(fd, &info) != 0 || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > kMaxPackageBytes) {
        error = path + " is larger than a package may be";
        return false;
    }
    if (!ReadExactly(fd, static_cast<uint64_t>(info.st_size), bytes)) {
        error = "Cannot read " + path;
        return false;
    }
    return true;
}

// Ed25519 is verified in one call over the complete message, so callers must pass the whole
// package. The digest argument stays null because the algorithm brings its own hash. OpenSSL
// answers 1 for a match and 0 or a negative value otherwise, so the results are compared with 1
// and not tested for being non-zero. A key of the wrong length gives a null publicKey and
// therefore false.
bool VerifyBytes(const std::string& message, const std::string& signature, const TKey& key) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    return publicKey != nullptr && context != nullptr &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

// The staging folder: made when missing, a folder of ours (not a link) that only we may enter.
bool PrivateFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    const fs::path parent = fs::path(folder).parent_path();
    if (!parent.empty()) {
        // The error is not looked at here: if the parent is still missing, the mkdir below fails
        // and reports it.
        fs::create_directories(parent, ec);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "Cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the directory test. The chmod
    // matters for a folder that existed already, whose mode mkdir leaves as it was.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || ::chmod(folder.c_str(), 0700) != 0) {
        error = folder + " is no folder of the program's own";
        return false;
    }
    return true;
}

// Copies the open package into a new file of the folder; false (the file gone) when it cannot,
// or when the package changed its size meanwhile.
bool CopyInto(int in, uint64_t size, const std::string& target, struct stat& written,
              std::string& error) {
    // O_EXCL makes the call fail when the name exists, even as a link, which is why Stage removes
    // an older copy first. The file stays without execute permission until it is complete.
    const int out =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        error = "Cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    uint64_t copied = 0;
    bool ok = true;
    // The condition is <= so that one more read happens once `size` bytes are copied. With size
    // 65536 and a package grown to 70000, the second read brings 4464 bytes and the mismatch shows
    // below; with < the loop would stop at 65536 and miss it. A package that keeps growing still
    // ends the loop as soon as copied exceeds size.
    for (off_t at = 0; ok && copied <= size;) {
        const ssize_t got = ::pread(in, buffer.data(), buffer.size(), at);
        if (got == 0) {
            break;
        }
        ok = got > 0;
        // write may take only part of the buffer, so the rest is offered again until all of it is
        // out.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t wrote =
                ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            ok = wrote > 0;
            done += wrote > 0 ? wrote : 0;
        }
        at += got > 0 ? got : 0;
        copied += got > 0 ? static_cast<uint64_t>(got) : 0;
    }
    if (ok && copied != size) {
        error = "The package changed while it was copied";
        ok = false;
    } else if (!ok) {
        error = "Cannot copy the package to " + target + ": " + std::strerror(errno);
    }
    // The execute permission comes only after a complete copy. The device and inode left in
    // `written` let Stage recognise this file when it opens it again.
    ok = ok && ::fchmod(out, 0700) == 0 && ::fsync(out) == 0 && ::fstat(out, &written) == 0;
    // close stands first so that it runs even after a failure; its own result counts because a
    // write error can surface there.
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        // A more exact reason set above is kept.
        if (error.empty()) {
            error = "Cannot write " + target;
        }
        ::unlink(target.c_str());
    }
    return ok;
}

bool RegularFile(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the name itself, so a link to a regular file does not count, and a
    // missing path gives false without throwing.
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Descending, character by character without regard to case.
bool Above(const std::string& a, const std::string& b) {
    // The arguments are swapped, b before a, which turns the ascending comparison into a
    // descending one. It compares text and not numbers: "1.9" comes before "1.10" because '9' is
    // greater than '1'. The casts are needed because tolower is undefined for negative char
    // values.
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

// The reference stays valid to the end of the program, and the key is set up on the first call, so
// other static initialisers may use it too.
const TKey& BuiltInKey() {
    static const TKey key = {0x95, 0x7d, 0x2b, 0x25, 0x4e, 0x12, 0xd9, 0x52, 0xe5, 0x24, 0xcf,
                             0xd5, 0xbe, 0xb5, 0xd4, 0xb0, 0xea, 0xba, 0x79, 0x0d, 0xc5, 0xcf,
                             0x59, 0x27, 0xcf, 0xed, 0xb0, 0x1b, 0xb4, 0x77, 0x1d, 0x97};
    return key;
}

// `signature` is the path of the signature file and signed_ holds its bytes. The signature is read
// first, so a package without one is not loaded at all. The answer covers the bytes read during
// this call; to start a package, Stage provides a descriptor of the verified copy.
bool Verify(const std::string& package, const std::string& signature, const TKey& key,
            std::string& error) {
    std::string signed_;
    if (!ReadSignature(signature, signed_, error)) {
        error = "No signature for " + package + " (" + error + ")";
        return false;
    }
    struct stat info {};
    const int fd = OpenRegular(package, info, error);
    if (fd < 0) {
        return false;
    }
    std::string message;
    const bool read = ReadPackage(fd, package, message, error);
    ::close(fd);
    if (!read) {
        return false;
    }
    if (!VerifyBytes(message, signed_, key)) {
        error = "The signature of " + package + " does not verify";
        return false;
    }
    return true;
}

// The source is left with -1, so exactly one object closes the descriptor.
TStaged::TStaged(TStaged&& other) noexcept
    : mPath(std::move(other.mPath)), mFd(std::exchange(other.mFd, -1)) {}

TStaged& TStaged::operator=(TStaged&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (mFd >= 0) {
            ::close(mFd);
        }
        mPath = std::move(other.mPath);
        mFd = std::exchange(other.mFd, -1);
    }
    return *this;
}

// Closes the descriptor only; the copy stays in the folder until Stage is called for a package of
// the same file name.
TStaged::~TStaged() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

TStaged Stage(const std::string& package, const std::string& folder, const TKey& key,
              std::string& error) {
    std::error_code ec;
    // Only the package's file name is used, so the copy lands directly in the folder, and the
    // absolute path still holds if the current folder changes.
    const std::string target =
        fs::absolute(fs::path(folder) / fs::path(package).filename(), ec).string();
    // An older copy of the same package goes first, whether this one is staged or refused: the
    // copy is always a new file.
    struct stat own {};
    // Deletes only inside a real folder owned by this user, not through a link. The package must
    // not lie in this folder itself, because its own name would then be the target.
    if (::lstat(folder.c_str(), &own) == 0 && S_ISDIR(own.st_mode) && own.st_uid == ::geteuid()) {
        ::unlink(target.c_str());
    }
    struct stat source {};
    const int in = OpenRegular(package, source, error);
    if (in < 0) {
        return {};
    }
    const uint64_t size = static_cast<uint64_t>(source.st_size);
    std::string signature;
    if (size > kMaxPackageBytes) {
        error = package + " is larger than a package may be";
    } else if (ReadSignature(package + kSignatureEnding, signature, error) &&
               PrivateFolder(folder, error)) {
        struct stat written {};
        if (CopyInto(in, size, target, written, error)) {
            ::close(in);
            // Verified from the descriptor it is started from, of the file just written.
            const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            // The copy is opened anew for reading because Linux refuses to execute a file that is
            // still open for writing. The name could lead to another file by now, so device and
            // inode must match those CopyInto recorded.
            struct stat opened {};
            std::string message;
            const bool same = fd >= 0 && ::fstat(fd, &opened) == 0 &&
                              opened.st_dev == written.st_dev && opened.st_ino == written.st_ino;
            if (!same) {
                error = "The copy of " + package + " was replaced";
            } else if (ReadPackage(fd, target, message, error)) {
                if (VerifyBytes(message, signature, key)) {
                    // The descriptor passes to the TStaged, so this return must skip the close and
                    // the unlink below.
                    return TStaged(target, fd);
                }
                error = "The signature of " + package + " does not verify";
            }
            // Reached when the copy was replaced, could not be read or did not verify; it is
            // removed so that no unverified file stays under the target name. fd is -1 when the
            // opening itself failed.
            if (fd >= 0) {
                ::close(fd);
            }
            ::unlink(target.c_str());
            return {};
        }
    }
    ::close(in);
    return {};
}

std::vector<InstallerFileStruct> FindInstallers(const std::string& root) {
    std::vector<InstallerFileStruct> installers;
    std::error_code ec;
    // A missing or unreadable folder gives an empty list instead of an exception.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind with position 0 only tests whether the name starts with the prefix; it does not
        // search further.
        if (name.rfind(kInstallerPrefix, 0) != 0 || !EndsWith(name, kInstallerEnding) ||
            !RegularFile(it->path())) {
            continue;
        }
        // One less than the prefix length, so the version keeps the prefix's last character. With
        // a prefix of 10 characters, an ending of 4 and a name of 20, the version is the 7
        // characters from index 9.
        const size_t v = std::string(kInstallerPrefix).size() - 1;
        installers.push_back(
            {(fs::path(root) / name).string(),
             name.substr(v, name.size() - v - std::string(kInstallerEnding).size())});
    }
    // The folder's order first, so that equal versions keep a fixed order.
    std::sort(
        installers.begin(), installers.end(),
        [](const InstallerFileStruct& a, const InstallerFileStruct& b) { return a.Path < b.Path; });
    // Must be a stable sort to keep the path order among equals: "2.1A" and "2.1a" compare equal
    // without regard to case, and "2.1A" stays first.
    std::stable_sort(installers.begin(), installers.end(),
                     [](const InstallerFileStruct& a, const InstallerFileStruct& b) {
                         return Above(a.Version, b.Version);
                     });
    // Trimmed only after sorting, so the order comes from the full text. "2.1.0" is placed before
    // "2.1", and both then read "2.1", so the result can hold the same version text twice.
    for (InstallerFileStruct& installer : installers) {
        installer.Version = Trimmed(installer.Version);
    }
    return installers;
}

}  // namespace NPackage

#include "restore/Restore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "src/utils/core/NClock.h"

namespace fs = std::filesystem;

namespace NRestore {

namespace {

constexpr unsigned kPollMs = 100;

struct TArchive {
    zip_t* zip = nullptr;
    ~TArchive() {
        if (zip != nullptr) {
            zip_discard(zip);
        }
    }
};

bool Open(const std::string& archive, TArchive& opened, std::string& error) {
    int code = 0;
    opened.zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (opened.zip == nullptr) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = "Cannot read " + archive + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    return true;
}

// An entry's name that stays below the folder it is unpacked into.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
            return false;
        }
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) {
        return true;
    }
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

bool CheckOpen(zip_t* zip, std::string& error) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const std::string name = raw != nullptr ? raw : "";
        if (!SafeName(name)) {
            error = "The entry \"" + name + "\" would leave the data folder";
            return false;
        }
        if (IsLink(zip, static_cast<zip_uint64_t>(i))) {
            error = "The entry \"" + name + "\" is a link";
            return false;
        }
    }
    return true;
}

bool WriteEntry(zip_t* zip, zip_uint64_t index, const fs::path& target, std::string& error) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = "Cannot make the folder " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::string temporary = target.string() + ".restore-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot write beside " + target.string();
        return false;
    }
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    bool ok = file != nullptr;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (zip_int64_t done = 0; ok && done < got;) {
            const ssize_t wrote =
                ::write(fd, buffer.data() + done, static_cast<size_t>(got - done));
            ok = wrote > 0;
            done += wrote > 0 ? wrote : 0;
        }
    }
    if (file != nullptr) {
        ok = zip_fclose(file) == 0 && ok;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        ::chmod(temporary.c_str(), 0644);
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "Cannot restore " + target.string();
    }
    return ok;
}

}  // namespace

bool Check(const std::string& archive, std::string& error) {
    TArchive opened;
    return Open(archive, opened, error) && CheckOpen(opened.zip, error);
}

bool Extract(const std::string& archive, const std::string& root, std::string& error) {
    TArchive opened;
    if (!Open(archive, opened, error) || !CheckOpen(opened.zip, error)) {
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(opened.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const std::string name = zip_get_name(opened.zip, index, ZIP_FL_ENC_RAW);
        const fs::path target = fs::path(root) / name;
        if (name.back() == '/') {
            std::error_code ec;
            fs::create_directories(target, ec);
            continue;
        }
        if (!WriteEntry(opened.zip, index, target, error)) {
            return false;
        }
    }
    return true;
}

int WaitForInstanceLock(const std::string& dataFolder, unsigned timeoutMs) {
    const std::string path = (fs::path(dataFolder) / "Tarvo.lock").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    for (unsigned waited = 0;; waited += kPollMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return fd;
        }
        if (waited >= timeoutMs) {
            ::close(fd);
            return -1;
        }
        NUtils::NClock::Sleep(kPollMs);
    }
}

}  // namespace NRestore

// The restore of a backup archive into a data folder. The input is an archive: as it is (first
// byte even), or (first byte odd) entries the target packs itself, each a name, its bytes and
// flags (stored rather than deflated, one byte of it damaged after packing, marked as a link).
// The data folder holds set-up files, a log, a link to a folder outside it and a link to a file
// outside it. Rules: nothing outside the data folder changes; a refused or failed restore leaves
// the data folder byte for byte as it was; a successful one leaves exactly the old folder
// overlaid with the entries it took, and it took every entry a backup holds. A restorable archive
// (packed here undamaged, every entry a name a backup holds, plain, within the limits) is restored
// into an empty data folder too, where none of its folders exist; a refusal's message never
// carries a reason the system did not give ("Success").

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "restore/Restore.h"
#include "src/utils/core/NBackupContents.h"

namespace fs = std::filesystem;

namespace {

using TFiles = std::map<std::string, std::string>;

TFiles Snapshot(const fs::path& folder, const std::string& prefix) {
    TFiles files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string name = prefix + fs::relative(it->path(), folder).string();
        std::error_code kind;
        if (it->is_symlink(kind)) {
            files[name] = "-> " + fs::read_symlink(it->path(), kind).string();
            it.disable_recursion_pending();
        } else if (it->is_regular_file(kind)) {
            files[name] = fuzzsupport::ReadFile(it->path().string());
        } else {
            files[name + "/"] = "";
        }
    }
    return files;
}

struct TEntry {
    std::string name;
    std::string bytes;
    uint8_t flags = 0;
};

std::vector<TEntry> Entries(const uint8_t* data, size_t size) {
    std::vector<TEntry> entries;
    size_t at = 0;
    while (at < size && entries.size() < 16) {
        TEntry entry;
        const size_t declared = data[at];
        ++at;
        const size_t nameLength = std::min(declared, size - at);
        entry.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
        at += nameLength;
        size_t length = 0;
        if (at + 2 <= size) {
            length = (data[at] | (data[at + 1] << 8)) % 4096;
            at += 2;
        }
        length = std::min(length, size - at);
        entry.bytes.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        entry.flags = at < size ? data[at++] : 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Packs the entries; false when libzip refuses them (nothing to restore then).
bool Pack(const std::vector<TEntry>& entries, const std::string& path) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        return false;
    }
    for (const TEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if ((entry.flags & 1) != 0) {
            zip_set_file_compression(zip, i, ZIP_CM_STORE, 0);
        }
        if ((entry.flags & 4) != 0) {
            zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    // A damaged byte in the first entry asking for it.
    for (const TEntry& entry : entries) {
        if ((entry.flags & 2) != 0 && !entry.bytes.empty()) {
            std::string bytes = fuzzsupport::ReadFile(path);
            const size_t at = bytes.find(entry.bytes);
            if (at != std::string::npos) {
                bytes[at + entry.flags % entry.bytes.size()] ^= 0x20;
                fuzzsupport::WriteFile(path, bytes);
            }
            break;
        }
    }
    return true;
}

void MakeFolders(const fs::path& run) {
    std::error_code ec;
    fs::remove_all(run, ec);
    const fs::path data = run / "data";
    const fs::path outside = run / "outside";
    for (const char* folder : {"setup", "logs", "temp/Roughing", "frames/Maker", "previousjobs"}) {
        fs::create_directories(data / folder);
    }
    fs::create_directories(outside);
    fuzzsupport::WriteFile((data / "setup/optoparams.ini").string(), "Serial=1234\nLanguage=0\n");
    fuzzsupport::WriteFile((data / "setup/machine.xml").string(), "<machine/>");
    fuzzsupport::WriteFile((data / "logs/ui.log").string(), "Restoring; the program ends.\n");
    fuzzsupport::WriteFile((data / "Tarvo.ini").string(), "[Tarvo]\n");
    fuzzsupport::WriteFile((data / "mnt").string(), "a file where a folder may be");
    fuzzsupport::WriteFile((outside / "a.ini").string(), "outside");
    fs::create_directory_symlink(outside, data / "jobs");
    fs::create_symlink(outside / "a.ini", data / "previousjobs/1.xml");
    fs::create_directory_symlink(outside, data / "temp/Carving");
}

// The bytes of the entry of that raw name (found by index: names need not be UTF-8).
std::string EntryBytes(zip_t* zip, const std::string& name) {
    zip_file_t* file = nullptr;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && file == nullptr; ++i) {
        const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (raw != nullptr && name == raw) {
            file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        }
    }
    fuzzsupport::Check(file != nullptr, "a restored entry can be read");
    std::string bytes;
    char buffer[4096];
    for (zip_int64_t got; (got = zip_fread(file, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<size_t>(got));
    }
    zip_fclose(file);
    return bytes;
}

// Whether the packed archive is one a backup could be: every entry a name a backup holds, once,
// none a link, none damaged (by its input), all within `maxBytes`.
bool Restorable(const std::string& archive, const std::vector<TEntry>& entries, uint64_t maxBytes) {
    for (const TEntry& entry : entries) {
        if ((entry.flags & 6) != 0) {
            return false;
        }
    }
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (zip == nullptr) {
        return false;
    }
    bool restorable = true;
    uint64_t total = 0;
    std::map<std::string, int> names;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && restorable; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        const std::string name = raw != nullptr ? raw : "";
        const NBackupContents::TKind kind = NBackupContents::KindOf(name);
        zip_stat_t info;
        zip_stat_init(&info);
        restorable = kind != NBackupContents::TKind::None && ++names[name] == 1 &&
                     zip_stat_index(zip, index, 0, &info) == 0;
        if (restorable && kind == NBackupContents::TKind::Restored) {
            total += info.size;
        }
    }
    zip_discard(zip);
    return restorable && total <= maxBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string archive = fuzzsupport::PathIn("restore.zip");
    std::vector<TEntry> entries;
    if ((data[0] & 1) == 0) {
        fuzzsupport::WriteFile(archive, fuzzsupport::Text(data + 1, size - 1));
    } else {
        entries = Entries(data + 1, size - 1);
        if (!Pack(entries, archive)) {
            return 0;
        }
    }
    const fs::path run = fuzzsupport::PathIn("restore-run");
    MakeFolders(run);
    const TFiles outsideBefore = Snapshot(run / "outside", "");
    const TFiles before = Snapshot(run / "data", "");
    NRestore::TLimits limits;
    limits.maxBytes = 1 << 20;
    limits.freeBytes = 64 << 20;
    limits.reserve = 0;
    NRestore::TOutcome outcome;
    std::string error;
    const bool restored =
        NRestore::Extract(archive, (run / "data").string(), error, limits, &outcome);
    fuzzsupport::CheckEqual(
        [&] {
            std::string text;
            for (const auto& [name, bytes] : Snapshot(run / "outside", "")) {
                text += name + "=" + bytes + "\n";
            }
            return text;
        }(),
        [&] {
            std::string text;
            for (const auto& [name, bytes] : outsideBefore) {
                text += name + "=" + bytes + "\n";
            }
            return text;
        }(),
        "nothing outside the data folder changes");
    fuzzsupport::Check(restored || error.find("Success") == std::string::npos,
                       "a refusal names its true cause");
    if ((data[0] & 1) != 0 && Restorable(archive, entries, limits.maxBytes)) {
        // Into a new data folder: none of the archive's folders exist yet.
        const fs::path empty = run / "empty";
        fs::create_directories(empty);
        std::string emptyError;
        NRestore::TOutcome emptyOutcome;
        const bool emptyRestored =
            NRestore::Extract(archive, empty.string(), emptyError, limits, &emptyOutcome);
        if (!emptyRestored) {
            std::fprintf(stderr, "refused: %s\n", emptyError.c_str());
        }
        fuzzsupport::Check(
            emptyRestored,
            "a restorable archive is restored into a data folder without its folders");
        std::error_code ec;
        fs::remove_all(empty, ec);
    }
    const TFiles after = Snapshot(run / "data", "");
    if (!restored) {
        fuzzsupport::Check(!error.empty(), "a refused restore says why");
        fuzzsupport::Check(!outcome.partly, "a failed restore puts the old files back");
        fuzzsupport::Check(after == before,
                           "a refused or failed restore leaves the data folder as it was");
        return 0;
    }
    TFiles expected = before;
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    fuzzsupport::Check(zip != nullptr, "a restored archive opens");
    for (const std::string& name : outcome.restored) {
        fuzzsupport::Check(NBackupContents::KindOf(name) == NBackupContents::TKind::Restored,
                           "a restore writes only what a backup holds");
        expected[name] = EntryBytes(zip, name);
        for (fs::path folder = fs::path(name).parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            expected[folder.string() + "/"] = "";
        }
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    size_t taken = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const std::string text = name != nullptr ? name : "";
        if (!text.empty() && text.back() != '/' &&
            NBackupContents::KindOf(text) == NBackupContents::TKind::Restored) {
            ++taken;
        }
    }
    zip_discard(zip);
    fuzzsupport::Check(taken == outcome.restored.size(), "a restore takes every entry it may");
    fuzzsupport::Check(after == expected,
                       "a restore leaves the old folder overlaid with the entries");
    return 0;
}

/*
 * Checks the arguments, opens the archive through libzip, adds each listed file under a cleaned
 * relative name and leaves the reading and compressing to zip_close. Adding a file only registers
 * a source for it, so the files must stay in place until zip_close returns, and progress is told
 * during that call. Once the archive is open, every failure goes through one local helper that
 * logs it and drops the whole archive, so one bad file fails the run.
 */
#include "UI/Files/ZipUnit.h"

#include <zip.h>

#include <filesystem>
#include <set>
#include <string>

#include "UI/Settings/StoredPath.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource& Log() {
    static const NLogSource source("Zip");
    return source;
}

constexpr int kProgress = 4;
constexpr int kFailure = 1;

// The name a file is stored under: its relative path with "/" between folders. False for a
// path that would leave the archive's folder when extracted.
bool EntryName(const std::string& path, std::string& name) {
    name.clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        // Refused wherever it stands, even in "a/../b", because parts are not resolved against
        // each other.
        if (part == "..") {
            return false;
        }
        // Empty and "." parts drop out: "./a//b.txt" and "/a/b.txt" both give "a/b.txt".
        if (!part.empty() && part != ".") {
            if (!name.empty()) {
                name += '/';
            }
            name += part;
        }
        start = end + 1;
    }
    // A path such as "." or an empty one leaves no name, and counts as refused.
    return !name.empty();
}

}  // namespace

bool ZipCreateArchive(int argc, const char* const* argv) {
    // An empty TZipProgress tests false, so no callback is registered.
    return ZipCreateArchive(argc, argv, TZipProgress());
}

bool ZipCreateArchive(int argc, const char* const* argv, const TZipProgress& progress) {
    NLog::Write(Log(), NLogCategory::Ui, kProgress, "Starting zip utility.");
    if (argc < 3 || argv == nullptr || argv[1] == nullptr) {
        NLog::Write(Log(), NLogCategory::Ui, kFailure,
                    "Improper number of arguments to zip utility.");
        return false;
    }
    const std::string archive = ResolveStoredPath(argv[1]);
    int error = 0;
    // libzip writes the archive to a temporary file of its own and renames it into place only
    // when zip_close succeeds; zip_discard leaves nothing behind.
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        // A failed zip_open returns only a code and no archive to ask, so the text comes from a
        // separate error object.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        NLog::Write(Log(), NLogCategory::Ui, kFailure, "Cannot create archive [%s]: %s.",
                    archive.c_str(), zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    // Callers build `why` from zip_strerror before this discards the archive that owns the text. A
    // failed zip_close leaves the archive open, so that case needs the discard too.
    auto fail = [&](const std::string& why, int code) {
        NLog::Write(Log(), NLogCategory::Ui, kFailure, "Error in archiving [%d].", code);
        NLog::Write(Log(), NLogCategory::Ui, kFailure, "%s", why.c_str());
        zip_discard(zip);
        return false;
    };
    std::set<std::string> stored;
    for (int i = 2; i < argc; ++i) {
        if (argv[i] == nullptr) {
            return fail("File " + std::to_string(i - 1) + " of the list has no name", ZIP_ER_INVAL);
        }
        const std::string path = ResolveStoredPath(argv[i]);
        std::string name;
        if (!EntryName(path, name)) {
            return fail("Refused to store " + path + ": it does not lie below the current folder",
                        ZIP_ER_INVAL);
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            return fail("Cannot add " + path + ": no such file", ZIP_ER_NOENT);
        }
        // A second path with the same entry name is skipped; without ZIP_FL_OVERWRITE,
        // zip_file_add would fail on it.
        if (!stored.insert(name).second) {
            continue;
        }
        zip_source_t* source = zip_source_file(zip, path.c_str(), 0, -1);
        if (source == nullptr) {
            return fail("Cannot add " + path + ": " + zip_strerror(zip),
                        zip_error_code_zip(zip_get_error(zip)));
        }
        if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when the add succeeds.
            zip_source_free(source);
            return fail("Cannot add " + path + ": " + zip_strerror(zip),
                        zip_error_code_zip(zip_get_error(zip)));
        }
    }
    if (progress) {
        // libzip keeps the bare pointer to `progress`, which stays valid because zip_close runs
        // before this function returns.
        zip_register_progress_callback_with_state(
            zip, 0.01,
            [](zip_t*, double done, void* state) {
                (*static_cast<const TZipProgress*>(state))(done);
            },
            nullptr, const_cast<TZipProgress*>(&progress));
    }
    if (zip_close(zip) != 0) {
        return fail("Cannot write " + archive + ": " + zip_strerror(zip),
                    zip_error_code_zip(zip_get_error(zip)));
    }
    NLog::Write(Log(), NLogCategory::Ui, kProgress, "Compression successful.");
    return true;
}

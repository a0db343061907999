/*
 * Sorts a file name relative to the data folder into log, restorable file or neither. The name is
 * split at "/", and the number of parts picks the rule: a lone name can only be a server log, two
 * parts are judged by the folder and its endings, and three parts cover the phase folders and the
 * frame library. Whatever fits no rule falls through to None. Folder names must match exactly,
 * while endings match in either case.
 */
#include "src/utils/core/NBackupContents.h"

#include <cctype>
#include <vector>

namespace NBackupContents {

namespace {

// Empty pieces are kept, so a doubled slash stays visible: "frames//a.frame" gives three parts,
// and the empty middle one is refused later. There is at least one part even for an empty name,
// which lets KindOf take the first and the last without a check.
std::vector<std::string_view> Split(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        parts.push_back(
            name.substr(start, end == std::string_view::npos ? name.npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// One name of a folder: not empty, not "." or "..", no "\" or control character.
bool UsableFolder(std::string_view folder) {
    if (folder.empty() || folder == "." || folder == "..") {
        return false;
    }
    for (const char c : folder) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative there and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') {
            return false;
        }
    }
    return true;
}

// A file's own name with its ending.
bool UsableFile(std::string_view file, std::string_view ending) {
    // The ending alone, such as ".cnc", passes as a file name.
    return file.size() >= ending.size() && UsableFolder(file) && EndsWithNoCase(file, ending);
}

}  // namespace

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
        // std::tolower is defined only for EOF and values of unsigned char, hence the casts.
        if (std::tolower(static_cast<unsigned char>(tail[i])) !=
            std::tolower(static_cast<unsigned char>(ending[i]))) {
            return false;
        }
    }
    return true;
}

TKind KindOf(std::string_view name) {
    const std::vector<std::string_view> parts = Split(name);
    if (parts.size() == 1) {
        return UsableFile(parts[0], kServerLogSuffix) ? TKind::Log : TKind::None;
    }
    const std::string_view folder = parts[0];
    const std::string_view file = parts.back();
    if (parts.size() == 2) {
        if (folder == NFolders::kSetup) {
            for (const char* ending : kSetupEndings) {
                if (UsableFile(file, ending)) {
                    return TKind::Restored;
                }
            }
        } else if (folder == NFolders::kLogs) {
            return UsableFile(file, kLogEnding) ? TKind::Log : TKind::None;
        } else if (folder == NFolders::kTemp) {
            for (const char* ending : kTempEndings) {
                if (UsableFile(file, ending)) {
                    return TKind::Restored;
                }
            }
        } else if (folder == NFolders::kNc) {
            return UsableFile(file, kNcEnding) ? TKind::Restored : TKind::None;
        } else if (folder == NFolders::kJobs) {
            return UsableFile(file, kJobEnding) ? TKind::Restored : TKind::None;
        } else if (folder == NFolders::kPreviousJobs) {
            return UsableFile(file, kPreviousJobEnding) ? TKind::Restored : TKind::None;
        }
        return TKind::None;
    }
    if (parts.size() == 3) {
        if (folder == NFolders::kTemp) {
            for (const char* phase : kPhaseFolders) {
                // Once the phase folder matches, the ending alone decides and the remaining phases
                // are not tried.
                if (parts[1] == phase) {
                    return UsableFile(file, kPhaseEnding) ? TKind::Restored : TKind::None;
                }
            }
        } else if (folder == kFrames && UsableFolder(parts[1])) {
            // The middle folder may have any usable name: "frames/x/a.FRAME" is Restored, while
            // "frames/../a.frame" is None.
            return UsableFile(file, kFrameEnding) ? TKind::Restored : TKind::None;
        }
    }
    return TKind::None;
}

}  // namespace NBackupContents

#pragma once
// What a system backup holds, relative to the data folder: the one list the backup collects its
// files by and the restore takes an archive's entries by, so a restore writes only where a
// backup reads.

#include <string_view>

#include "src/utils/core/NFolders.h"

namespace NBackupContents {

// The frame library's folder.
inline constexpr const char* kFrames = "frames";
// Files directly in "setup/".
inline constexpr const char* kSetupEndings[] = {".xml", ".dat", ".ini"};
// Files directly in "logs/".
inline constexpr const char* kLogEnding = ".log";
// The last cycle's working files directly in "temp/".
inline constexpr const char* kTempEndings[] = {".csv", ".txt", ".cnc", ".prb", ".xml"};
// The tool-path data of each phase: ".csv" files in these folders of "temp/".
inline constexpr const char* kPhaseFolders[] = {
    "Carving",          "Roughing",         "Finishing",        "BackSB",
    "FrontSB",          "Shelving",         "Grooving",         "DryPolishing",
    "WetPolishing",     "Drilling",         "SegmentShelving1", "SegmentShelving2",
    "SegmentShelving3", "SegmentShelving4", "SegmentShelving5"};
inline constexpr const char* kPhaseEnding = ".csv";
// The server's daily logs, directly in the data folder.
inline constexpr const char* kServerLogSuffix = "CorvanLog.txt";
// The NC programs, directly in the NC folder.
inline constexpr const char* kNcEnding = ".cnc";
inline constexpr const char* kJobEnding = ".job";
inline constexpr const char* kPreviousJobEnding = ".xml";
inline constexpr const char* kFrameEnding = ".frame";

enum class TKind {
    // No file a backup takes.
    None,
    // One of the logs ("logs/", the server's daily logs): backed up, never put back by a
    // restore, so the logs go on.
    Log,
    // A file a restore puts back.
    Restored,
};

// The kind of a name relative to the data folder ("/" between folders). Endings are compared
// without regard to case, as the backup lists them.
TKind KindOf(std::string_view name);

// True when the name ends as given, without regard to case.
bool EndsWithNoCase(std::string_view name, std::string_view ending);

}  // namespace NBackupContents

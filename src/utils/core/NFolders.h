#pragma once
// Names of the folders the program keeps in its data folder (its current folder). Every part
// of the program names these folders through here, so their spelling is the same everywhere.

namespace NFolders {

inline constexpr const char* kBackups = "backups";
inline constexpr const char* kJobs = "jobs";
inline constexpr const char* kLogs = "logs";
inline constexpr const char* kPreviousJobs = "previousjobs";
inline constexpr const char* kSetup = "setup";
inline constexpr const char* kTemp = "temp";
// Job files of the diagnostics' cycle loop mode.
inline constexpr const char* kLoopJobs = "loopjobs";
// The folder of NC programs shared with the PLC runtime.
inline constexpr const char* kNc = "mnt";

}  // namespace NFolders

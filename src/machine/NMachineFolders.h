#pragma once
// Where the machine model reads and writes its files: the NC folder it shares with the PLC
// runtime (its NC programs "<name>.cnc" and the PLC's "probe_data.txt") and the folder of its
// diagnostic copies ("last.cnc", "last.prb", "probeNotStable.csv"). Both default to folders of
// the data folder; the start-up sets them from the settings, tests point them at their own.
// Read and set from any thread.

#include <string>

namespace NMachineFolders {

// Folder paths end with "/".
std::string GetNcFolder();
void SetNcFolder(const std::string& folder);
std::string GetTempFolder();
void SetTempFolder(const std::string& folder);

}  // namespace NMachineFolders

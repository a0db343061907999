#pragma once
// Where the machine model reads and writes its files: the NC folder it shares with the PLC
// runtime (its NC programs "<name>.cnc" and the PLC's "probe_data.txt") and the folder of its
// diagnostic copies ("last.cnc", "last.prb", "probeNotStable.csv"). Both default to folders of
// the data folder; the start-up sets them from the settings, tests point them at their own.
// Read and set from any thread.

#include <string>
#include <vector>

namespace NMachineFolders {

// Folder paths end with "/".
std::string GetNcFolder();
void SetNcFolder(const std::string& folder);
std::string GetTempFolder();
void SetTempFolder(const std::string& folder);

// Copies each file of the shipped setup folder ("data/setup" of the installation: the reference
// machine's "machine.xml" and "tools.xml", "MaterialDefaults.xml") into the data folder's setup
// folder where no file of that name is there yet; a file already there is never touched, so a
// machine's own calibration stays. Creates the setup folder when needed. Answers the names
// copied; a file that could not be copied is reported in "problems" (its name and the reason)
// and the others are still copied. The start-up calls it before anything reads the setup.
std::vector<std::string> CopyMissingSetupFiles(const std::string& shippedFolder,
                                               const std::string& setupFolder,
                                               std::vector<std::string>* problems = nullptr);

}  // namespace NMachineFolders

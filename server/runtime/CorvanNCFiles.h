#pragma once
// The folder the PC shares with the PLC's CNC, and the files the server keeps there: its NC
// programs, their feed lists, and the PLC's probe measurements "probe_data.txt" with the two
// routines that read them (the probe calibration and the conversion of a probing run into a
// point list). Also the small text helpers that the NC programs share.

#include <cstdint>
#include <string>
#include <vector>

namespace Corvan {

constexpr const char* kProbeDataFileName = "probe_data.txt";

// The NC folder followed by the name without folder and extension, cut to its first 12
// characters, and ".cnc". A name never reaches outside the NC folder.
std::string NCProgramFilePath(const std::string& name);
// Reads a text file's lines (LF or CR LF ends): 0, 400 when the file does not exist, 401 when it
// cannot be read (with the error text of that number, formatted with the file name). `lines`
// changes only on success.
int32_t ReadTextFileLines(const std::string& fileName, std::vector<std::string>& lines,
                          std::string& errorString);
// The same, not cut, with ".txt".
std::string NCDataFilePath(const std::string& name);
// The name without folder and extension, cut to 12 characters, followed by one NUL character:
// the program name as it travels in a request.
std::string PLCProgramName(const std::string& name);
// "probe_data.txt" of the NC folder.
std::string ProbeDataFilePath();

// Deletes every "*.cnc" and then every "*.txt" file of the NC folder (at unload).
void ClearNCFolder();

// "-", "." and the digits.
bool IsNumberChar(char c);

// The reset strategy as the operator reads it (1 and 2 with the default reset position; 0
// "unknown"; others empty).
std::string ResetStrategyText(int strategy);

// Fits the probe calibration (factors and zero readings of both probes) to "probe_data.txt",
// writes it to the host's settings, and archives the file as "probe_data_Last.txt". Answers 0,
// 602 when the file is missing, or 604 when its good lines hold fewer than two heights (no value
// is then changed). Each wrong line is shown in a host box (601) and skipped.
int32_t CalibrateProbesFromProbeData(std::string& errorString);

// Turns "probe_data.txt" into a point file: one line "x y upper lower" per measuring point in
// lens coordinates; repeats at both ends dropped. The output is written in every case. Answers
// 0, 601 (a wrong line, skipped) or 602 (no probe file). The file is archived as above.
int32_t ConvertProbeData(const std::string& outputFile, uint8_t probingKind,
                         std::string& errorString, double y);

}  // namespace Corvan

#pragma once
// What the start-up reads of "Tarvo.ini" in the data folder, the file CorvanServer reads too
// (its sections "BR" and "Runtime"): the control network's address for the host link, and in
// the section "Tarvo" the absolute paths of the server and automation-cell libraries, the frame
// editor's path and version, whether "Shut Down" may power the PC off, and the update server.

#include <cstdint>
#include <string>

#include "UI/Settings/UpdateServer.h"

struct TProgramSettings {
    static constexpr const char* kFileName = "Tarvo.ini";
    static constexpr const char* kSection = "Tarvo";
    static constexpr const char* kNotInstalled = "<not installed>";

    // [BR] ControlIP; empty when the file, section or key is missing.
    std::string ControlIP;
    // Absolute paths; empty: beside the program.
    std::string ServerLibrary;
    std::string RacLibrary;
    // The frame editor: an absolute path (empty: not installed) and its version
    // ("major.minor.build").
    std::string FrameEditor;
    std::string FrameEditorVersion;
    bool AllowPowerOff = false;
    // The remote-support program: its absolute path (empty: none) and the name of the program
    // whose start shows that remote support is up (empty: the started program itself).
    std::string RemoteSupport;
    std::string RemoteSupportProcess;
    // The installation's shipped setup files, copied into a data folder that lacks them
    // (absolute; empty: none).
    std::string ShippedSetup;
    // The update server of the internet update: "UpdateServer" (host), "UpdateServerPort" (21),
    // the download and upload accounts' "UpdateDownloadUser", "UpdateDownloadPassword",
    // "UpdateUploadUser" and "UpdateUploadPassword" (by default the maker's server's), and
    // "UpdateServerCaFile", the certificates its TLS certificate is checked against, and
    // "UpdateServerPlainFtp" (0; 1 lets a server without TLS be spoken to in the clear).
    TUpdateServer UpdateServer;

    // Reads <dataFolder>/Tarvo.ini; missing values keep their defaults.
    static TProgramSettings Read(const std::string& dataFolder);
};

// The frame editor as the screens show it.
struct TFrameEditor {
    bool Installed = false;
    std::string Path;
    std::string VersionText = TProgramSettings::kNotInstalled;
};

// "= V2.05" for build 0, "= V2.05.03" for a build that is a multiple of 100, otherwise
// "= V2.05.03.05".
std::string FrameEditorVersionText(int32_t major, int32_t minor, int32_t build);
// The editor at the configured path: installed when the path is absolute and names a regular
// file; its version text from the configured "major.minor.build" ("= V?" when that is not
// three numbers).
TFrameEditor FindFrameEditor(const TProgramSettings& settings);

/*
 * Reads the start-up settings from the ini file and works out from them whether a frame editor is
 * installed and how its version is displayed. Read fills a settings object whose initial values
 * serve as defaults. FindFrameEditor later checks the configured path on disk and passes the
 * version through ParseVersion and FrameEditorVersionText.
 */
#include "UI/App/ProgramSettings.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "Misc/IntlIniFile.h"

TProgramSettings TProgramSettings::Read(const std::string& dataFolder) {
    const std::string path = (std::filesystem::path(dataFolder) / kFileName).string();
    TProgramSettings settings;
    if (!std::filesystem::exists(path)) {
        return settings;
    }
    const TIntlIniFile ini(path);
    settings.ControlIP = ini.ReadString("BR", "ControlIP", "");
    settings.ServerLibrary = ini.ReadString(kSection, "ServerLibrary", "");
    settings.RacLibrary = ini.ReadString(kSection, "RacLibrary", "");
    settings.FrameEditor = ini.ReadString(kSection, "FrameEditor", "");
    settings.FrameEditorVersion = ini.ReadString(kSection, "FrameEditorVersion", "");
    settings.RemoteSupport = ini.ReadString(kSection, "RemoteSupport", "");
    settings.RemoteSupportProcess = ini.ReadString(kSection, "RemoteSupportProcess", "");
    settings.ShippedSetup = ini.ReadString(kSection, "ShippedSetup", "");
    TUpdateServer& server = settings.UpdateServer;
    server.host = ini.ReadString(kSection, "UpdateServer", "");
    const int32_t port = ini.ReadInteger(kSection, "UpdateServerPort", server.port);
    // The range is checked before the cast to 16 bits, where 65557 would wrap round to 21. A port
    // outside 1 to 65535 leaves the default standing.
    if (port > 0 && port <= 65535) {
        server.port = static_cast<uint16_t>(port);
    }
    server.downloadUser = ini.ReadString(kSection, "UpdateDownloadUser", server.downloadUser);
    server.downloadPassword =
        ini.ReadString(kSection, "UpdateDownloadPassword", server.downloadPassword);
    server.uploadUser = ini.ReadString(kSection, "UpdateUploadUser", server.uploadUser);
    server.uploadPassword = ini.ReadString(kSection, "UpdateUploadPassword", server.uploadPassword);
    server.caFile = ini.ReadString(kSection, "UpdateServerCaFile", "");
    server.allowPlain = ini.ReadInteger(kSection, "UpdateServerPlainFtp", 0) != 0;
    settings.AllowPowerOff = ini.ReadInteger(kSection, "AllowPowerOff", 0) != 0;
    return settings;
}

std::string FrameEditorVersionText(int32_t major, int32_t minor, int32_t build) {
    const auto two = [](int32_t value) {
        std::string text = std::to_string(value);
        return text.size() < 2 ? "0" + text : text;
    };
    std::string text = "= V" + std::to_string(major) + "." + two(minor);
    if (build == 0) {
        return text;
    }
    // The build number holds two pairs of digits: 305 gives 305 / 100 = 3 and 305 % 100 = 5, so
    // ".03.05", while 7 gives ".00.07". A remainder of 0 drops the last pair, so 1200 gives just
    // ".12".
    text += "." + two(build / 100);
    if (build % 100 != 0) {
        text += "." + two(build % 100);
    }
    return text;
}

namespace {

bool ParseVersion(const std::string& text, int32_t (&parts)[3]) {
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        // from_chars skips no blanks, accepts no plus sign and reports overflow as an error, so "
        // 2.5.305" fails at once. On failure some parts may already be filled; the caller uses
        // them only after true.
        const auto [next, ec] = std::from_chars(at, end, parts[i]);
        if (ec != std::errc() || parts[i] < 0) {
            return false;
        }
        at = next;
        if (i < 2) {
            if (at == end || *at != '.') {
                return false;
            }
            ++at;
        }
    }
    return at == end;
}

}  // namespace

TFrameEditor FindFrameEditor(const TProgramSettings& settings) {
    TFrameEditor editor;
    const std::filesystem::path path(settings.FrameEditor);
    std::error_code ec;
    // The error code overload makes a path that cannot be examined count as not installed instead
    // of throwing.
    if (settings.FrameEditor.empty() || !path.is_absolute() ||
        !std::filesystem::is_regular_file(path, ec)) {
        return editor;
    }
    editor.Installed = true;
    editor.Path = settings.FrameEditor;
    int32_t parts[3] = {};
    editor.VersionText = ParseVersion(settings.FrameEditorVersion, parts)
                             ? FrameEditorVersionText(parts[0], parts[1], parts[2])
                             : "= V?";
    return editor;
}

// The program's ini reader against CorvanServer's: the input is read as "Tarvo.ini" by both, and
// both read the same value of every key the lines seem to hold. A UTF-8 signature put before
// the file, its line ends written as CR LF, or an unrelated section appended change no value. A
// file one reader refuses (UTF-16, a NUL) the other refuses too, both naming the file and line.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Misc/IntlIniFile.h"
#include "fuzz/FuzzSupport.h"
#include "server/base/vdl_IniFiles.h"

namespace {

using TKeys = std::vector<std::pair<std::string, std::string>>;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The (section, key) pairs the lines seem to hold, whatever the readers' rules make of them.
TKeys KeysOf(const std::string& text) {
    TKeys keys;
    std::string section;
    size_t start = 0;
    while (start < text.size() && keys.size() < 200) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t open = line.find('[');
        const size_t close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            section = Trimmed(line.substr(open + 1, close - open - 1));
        if (const size_t eq = line.find('='); eq != std::string::npos) {
            keys.emplace_back(section, Trimmed(line.substr(0, eq)));
            keys.emplace_back(section, line.substr(0, eq));
        }
        start = end + 1;
    }
    return keys;
}

std::string ProgramValues(const std::string& path, const TKeys& keys, bool& refused) {
    const TIntlIniFile ini(path);
    refused = !ini.IsOpen();
    if (refused) {
        fuzzsupport::Check(ini.Error().rfind(path + ": line ", 0) == 0,
                           "a refused file is named with its line");
        return std::string();
    }
    std::string values;
    for (const auto& [section, key] : keys)
        values += ini.ReadString(section, key, "\x01") + "\n";
    return values;
}

std::string ServerValues(const std::string& path, const TKeys& keys, bool& refused) {
    refused = false;
    try {
        const Corvan::TVdlMemIniFile ini(path);
        std::string values;
        for (const auto& [section, key] : keys)
            values += ini.ReadString(section, key, "\x01") + "\n";
        return values;
    } catch (const std::runtime_error& e) {
        refused = true;
        fuzzsupport::Check(std::string(e.what()).rfind(path + ": line ", 0) == 0,
                           "a refused file is named with its line");
        return std::string();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzzsupport::Text(data, size);
    const std::string path = fuzzsupport::PathIn("Tarvo.ini");
    const TKeys keys = KeysOf(text);
    fuzzsupport::WriteFile(path, text);
    bool refused = false;
    bool serverRefused = false;
    const std::string program = ProgramValues(path, keys, refused);
    const std::string server = ServerValues(path, keys, serverRefused);
    fuzzsupport::Check(refused == serverRefused, "both readers refuse the same files");
    if (refused)
        return 0;
    fuzzsupport::CheckEqual(program, server, "both readers read the same values");

    std::string crlf;
    for (const char c : text) {
        if (c == '\n' && (crlf.empty() || crlf.back() != '\r'))
            crlf += '\r';
        crlf += c;
    }
    const std::string variants[] = {
        "\xEF\xBB\xBF" + text,
        crlf,
        text + "\n[FuzzUnrelated9f3a]\nFuzzKey7c1=kept\n",
    };
    for (const std::string& variant : variants) {
        fuzzsupport::WriteFile(path, variant);
        fuzzsupport::CheckEqual(ProgramValues(path, keys, refused), program,
                                "a signature, CR LF or another section change no value");
        fuzzsupport::CheckEqual(ServerValues(path, keys, serverRefused), program,
                                "a signature, CR LF or another section change no value");
    }
    return 0;
}

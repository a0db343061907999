// The program's settings file: the input is read as "optoparams.ini", every key it seems to hold
// is read as a text, a whole number and a real, one value is written and the file saved. The
// saved file holds the written value, and every key reads as it did before. A file the reader
// refuses (UTF-16, a NUL) names its line and is never written.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Misc/IntlIniFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The (section, key) pairs the lines look like they hold; the reader's own rules decide what
// they are worth.
std::vector<std::pair<std::string, std::string>> KeysOf(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    size_t start = 0;
    while (start < text.size() && keys.size() < 200) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (const size_t eq = line.find('='); eq != std::string::npos && eq > 0)
            keys.emplace_back(section, line.substr(0, eq));
        start = end + 1;
    }
    return keys;
}

std::string Everything(const TIntlIniFile& ini,
                       const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string values;
    for (const auto& [section, key] : keys) {
        values += ini.ReadString(section, key, "\x01") + "\n";
        values += std::to_string(ini.ReadInteger(section, key, -7)) + "\n";
        try {
            values += TIntlIniFile::FormatFloat(ini.ReadFloat(section, key, -7.5)) + "\n";
        } catch (const TIniConvertError&) {
            values += "not a number\n";
        }
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzzsupport::Text(data, size);
    const std::string path = fuzzsupport::PathIn("setup/optoparams.ini");
    fuzzsupport::WriteFile(path, text);
    const auto keys = KeysOf(text);
    std::string before;
    {
        TIntlIniFile ini(path);
        if (!ini.IsOpen()) {
            // UTF-16 or a NUL: refused with the file and the line, and left as it is.
            fuzzsupport::Check(ini.Error().rfind(path + ": line ", 0) == 0,
                               "a refused file is named with its line");
            fuzzsupport::Check(!ini.UpdateFile(), "a refused file is never written");
            fuzzsupport::CheckEqual(fuzzsupport::ReadFile(path), text, "a refused file stays");
            return 0;
        }
        before = Everything(ini, keys);
        ini.WriteString("FuzzCheck9f3a", "Written", "kept value");
        fuzzsupport::Check(ini.UpdateFile(), "the file is saved");
    }
    TIntlIniFile reread(path);
    fuzzsupport::CheckEqual(reread.ReadString("FuzzCheck9f3a", "Written", ""), "kept value",
                            "a written value is saved");
    fuzzsupport::CheckEqual(before, Everything(reread, keys), "a save keeps every other value");
    return 0;
}

// The server's ini files: the input is read as an ini file, every value is read in every typed
// form, and the file is saved and read again. A save loses nothing: the reread file has the same
// sections and lines, and a second save writes the same bytes. A file the reader refuses (UTF-16,
// a NUL) is named with its line and kept.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "server/base/vdl_IniFiles.h"

namespace {

// Every section with its lines, in file order; blank lines (control characters and spaces only)
// are separators, which a save may place anew.
std::string Contents(const Corvan::TVdlMemIniFile& ini) {
    std::string contents;
    std::vector<std::string> sections;
    ini.ReadSections(sections);
    for (const std::string& section : sections) {
        contents += "[" + section + "]\n";
        std::vector<std::string> lines;
        ini.ReadSectionValues(section, lines);
        for (const std::string& line : lines) {
            // Blank: nothing above the space character, as the reader counts it.
            const bool blank = std::all_of(line.begin(), line.end(), [](char c) {
                return static_cast<unsigned char>(c) <= ' ';
            });
            if (!blank)
                contents += line + "\n";
        }
    }
    return contents;
}

void ReadEveryForm(const Corvan::TVdlMemIniFile& ini) {
    std::vector<std::string> sections;
    ini.ReadSections(sections);
    for (const std::string& section : sections) {
        std::vector<std::string> keys;
        ini.ReadSection(section, keys);
        for (const std::string& key : keys) {
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0.0);
            ini.ReadInt64(section, key, 0);
            int bitCount = 32;
            ini.ReadBinaer(section, key, 0, bitCount);
            ini.ReadDoubleArr(section, key, {});
            ini.ReadIntArr(section, key, {});
            ini.ReadBoolArr(section, key, {});
            ini.ReadVec2Kar(section, key, {});
            ini.ReadVec2KarArr(section, key, {});
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::PathIn("temp/server.ini");
    const std::string text = fuzzsupport::Text(data, size);
    fuzzsupport::WriteFile(path, text);
    std::unique_ptr<Corvan::TVdlMemIniFile> read;
    try {
        read = std::make_unique<Corvan::TVdlMemIniFile>(path);
    } catch (const std::runtime_error& e) {
        // A file in UTF-16 or with a NUL is refused naming its line, and left as it was.
        fuzzsupport::Check(std::string(e.what()).rfind(path + ": line ", 0) == 0,
                           "a refused file is named with its line");
        fuzzsupport::CheckEqual(fuzzsupport::ReadFile(path), text, "a refused file is kept");
        return 0;
    }
    Corvan::TVdlMemIniFile& ini = *read;
    ini.LoadValues();
    ReadEveryForm(ini);
    const std::string before = Contents(ini);
    ini.UpdateFile();
    const std::string saved = fuzzsupport::ReadFile(path);

    Corvan::TVdlMemIniFile reread(path);
    reread.LoadValues();
    fuzzsupport::CheckEqual(before, Contents(reread), "a save and reload keep every value");
    reread.UpdateFile();
    fuzzsupport::CheckEqual(saved, fuzzsupport::ReadFile(path), "a second save changes nothing");
    return 0;
}

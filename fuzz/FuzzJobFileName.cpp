// Job numbers as file names: the input holds two job numbers (its first byte is the length of
// the first, the rest is the second), each turned into its previous-job file. A name never
// leaves the folder, and it gives back its number byte for byte, so two different numbers never
// share a file; a number that names no file says why.

#include <cstdint>
#include <string>

#include "UI/JobRun/JobFiles.h"
#include "fuzz/FuzzSupport.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number a name stands for ("%HH" is the byte HH).
std::string NumberOf(const std::string& name) {
    std::string number;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%') {
            fuzzsupport::Check(
                i + 2 < name.size() && HexDigit(name[i + 1]) >= 0 && HexDigit(name[i + 2]) >= 0,
                "a '%' in a name starts an escape");
            number.push_back(static_cast<char>(HexDigit(name[i + 1]) * 16 + HexDigit(name[i + 2])));
            i += 2;
        } else {
            number.push_back(name[i]);
        }
    }
    return number;
}

void CheckNumber(const std::string& folder, const std::string& number) {
    std::string error;
    const auto path = NJobFiles::PreviousJobPath(folder, number, &error);
    if (!path) {
        fuzzsupport::Check(!error.empty(), "a refused number says why");
        return;
    }
    fuzzsupport::Check(path->rfind(folder + "/", 0) == 0, "the file lies in the folder");
    const std::string file = path->substr(folder.size() + 1);
    fuzzsupport::Check(file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0,
                       "the file is an .xml file");
    const std::string name = file.substr(0, file.size() - 4);
    fuzzsupport::Check(name.find('/') == std::string::npos && name.find('\0') == std::string::npos,
                       "the name is one name");
    fuzzsupport::Check(name.front() != '.' && name.find("..") == std::string::npos,
                       "the name is neither hidden nor a folder's, and holds no \"..\"");
    fuzzsupport::CheckEqual(NumberOf(name), number, "a name gives back its number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = "previousjobs";
    if (size == 0)
        return 0;
    const size_t firstLength = data[0] % size;
    const std::string first = fuzzsupport::Text(data + 1, firstLength);
    const std::string second = fuzzsupport::Text(data + 1 + firstLength, size - 1 - firstLength);
    CheckNumber(folder, first);
    CheckNumber(folder, second);
    const auto a = NJobFiles::PreviousJobPath(folder, first);
    const auto b = NJobFiles::PreviousJobPath(folder, second);
    if (a && b && first != second)
        fuzzsupport::Check(*a != *b, "two different numbers never give one name");
    return 0;
}

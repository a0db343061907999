#pragma once
// What every fuzz target shares: a data folder of its own for the files a parser reads and the
// program writes, and the check that turns a broken rule into a crash the fuzzer reports.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzsupport {

// The target's data folder: a fresh folder under the temporary folder ($TMPDIR), made the
// current folder, with the program's folders ("setup", "logs", "temp" …) in it and the log
// writing there. Made at the first call and removed when the program ends normally.
const std::string& DataFolder();
// A path under the data folder.
std::string PathIn(const std::string& relative);

// The input as text.
std::string Text(const uint8_t* data, size_t size);
// Writes the bytes as the whole file; reads a whole file ("" when it cannot be read).
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// A rule of the target: when it does not hold, the rule is printed and the process crashes,
// which is how a fuzzer (and the corpus replay) learns of the fault. Only the targets check;
// the program itself never stops on bad input.
void Check(bool holds, const char* rule);
// Reports where two texts that must be equal part, then crashes.
void CheckEqual(const std::string& a, const std::string& b, const char* rule);

}  // namespace fuzzsupport

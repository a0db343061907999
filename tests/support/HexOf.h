#pragma once
// Bytes shown as upper-case hex pairs separated by blanks, for comparing binary forms and frames.

#include <string>

namespace testsupport {

inline std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace testsupport

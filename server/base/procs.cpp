/*
 * Free helper routines without shared state: number and text conversion, file names, angles and
 * small vectors. StrToFloatDef, StrToFloatDot and StrToFloatCheck convert through TryConvert,
 * which unifies the separators, trims and demands that std::from_chars uses up the whole text.
 * They differ in what a failure brings: a default, an exception, or a default with an optional
 * message box.
 */
#include "server/base/procs.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "server/base/ServerServices.h"

namespace Corvan {

char GetDecimalSeparator() {
    return '.';
}

// Both signs become points, so a text with a thousands separator ends up with two: "1.234,5" turns
// into "1.234.5", which TryConvert rejects.
std::string ReplaceDecimalSeparators(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '.' || c == ',') {
            c = GetDecimalSeparator();
        }
    }
    return out;
}

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    // Without the cast, bytes from 0x80 up, as in UTF-8 letters, would be negative where char is
    // signed and be cut like blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool TryStrToInt(std::string_view text, int64_t& value) {
    std::string_view t = text;
    // std::from_chars takes a leading "-" but no "+", so the plus is removed here; the second test
    // stops "+-5" from passing as -5.
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
            return false;
        }
    }
    if (t.empty()) {
        return false;
    }
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Fails on overflow and on leftover characters: "12 " is refused because nothing is trimmed
    // here. value keeps its old content on failure.
    if (ec != std::errc() || ptr != t.data() + t.size()) {
        return false;
    }
    value = v;
    return true;
}

namespace {

bool TryConvert(std::string_view text, double& value) {
    std::string t = Trim(ReplaceDecimalSeparators(text));
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
            return false;
        }
    }
    if (v.empty()) {
        return false;
    }
    double result = 0.0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), result);
    // std::from_chars also takes "inf" and "nan", so callers can get a value that is not finite;
    // the syntax test of StrToFloatCheck keeps such words out.
    if (ec != std::errc() || ptr != v.data() + v.size()) {
        return false;
    }
    value = result;
    return true;
}

}  // namespace

double StrToFloatDef(std::string_view text, double defaultValue) {
    if (text.empty() || text == "?") {
        return defaultValue;
    }
    double value = 0.0;
    return TryConvert(text, value) ? value : defaultValue;
}

double StrToFloatDot(std::string_view text) {
    double value = 0.0;
    if (!TryConvert(text, value)) {
        throw std::invalid_argument("'" + std::string(text) +
                                    "' is not a valid floating point value");
    }
    return value;
}

// Scans once, noting the place of the first separator, exponent letter and inner sign; a second
// one of a kind or a different character, even a blank, makes the text invalid. TryConvert then
// has the last word on what passes.
double StrToFloatCheck(std::string_view text, bool noMessage, double defaultValue) {
    bool valid = !text.empty();
    size_t decimalPos = std::string_view::npos;
    size_t expPos = std::string_view::npos;
    size_t signPos = std::string_view::npos;
    if (valid) {
        size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                continue;
            }
            if ((c == ',' || c == '.') && decimalPos == std::string_view::npos) {
                decimalPos = i;
            } else if ((c == 'E' || c == 'e') && expPos == std::string_view::npos) {
                expPos = i;
            } else if ((c == '+' || c == '-') && signPos == std::string_view::npos) {
                signPos = i;
            } else {
                valid = false;
                break;
            }
        }
    }
    // A separator must stand before the exponent: "1E2.5" is out.
    if (valid && expPos != std::string_view::npos && decimalPos != std::string_view::npos &&
        expPos < decimalPos) {
        valid = false;
    }
    // An inner sign must follow the exponent letter: "1E-5" passes (sign at 2, letter at 1), "1-5"
    // does not.
    if (valid && signPos != std::string_view::npos &&
        (expPos == std::string_view::npos || signPos < expPos)) {
        valid = false;
    }
    if (valid && expPos == 0) {
        valid = false;
    }
    if (valid) {
        // A text that passes the syntax test but is still no number (a lone sign, a trailing
        // exponent letter) is treated as invalid too, rather than raising.
        double value = 0.0;
        if (TryConvert(text, value)) {
            return value;
        }
    }
    if (!noMessage) {
        ServerMessageBox(0, std::string(text) + " is not float !", 0);
    }
    return defaultValue;
}

std::string FloatToStrFixed(int decimals, double value) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    }
    // Large enough for the longest fixed text: sign, 309 digits before the point, the point and 18
    // decimals make 329 characters.
    char buffer[400];
    auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        return "0";
    }
    std::string text(buffer, ptr);
    // -0.0004 with 3 decimals comes out as "-0.000"; with no digit but zeros the sign is dropped.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);  // no "-0.000"
    }
    return text;
}

bool WriteAllBytes(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so the loop goes on from done. On an error errno
        // is left for the caller, and part of the data may already be written.
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool IsBitSet(int32_t value, uint8_t bit) {
    return ((static_cast<uint32_t>(value) >> (bit % 32)) & 1U) != 0;
}

std::string ExePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "./";
    }
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string FileNameWithoutExt(std::string_view fileName) {
    const size_t slash = fileName.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    // The first dot counts: "/nc/part.v2.txt" gives "part", and ".cfg" gives an empty name.
    const size_t dot = name.find('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

double NormalizeAngleRad(int mode, double x) {
    constexpr double kTwoPi = 6.283185307179586;
    // An infinite value would never leave the loops below, since taking 2π off it changes nothing.
    if (!std::isfinite(x)) {
        return x;
    }
    if (std::fabs(x) > 1e6) {
        x = std::fmod(x, kTwoPi);  // keeps the loops below short for far-out values
    }
    while (x < 0)
        x += kTwoPi;
    while (x > kTwoPi)
        x -= kTwoPi;
    // After the loops x is at most 2π, so mode 1 catches values up to 0.0001 below 2π; a small
    // positive x stays as it is. Mode 2 is the mirror: 0.00005 becomes 2π.
    if (mode == 1 && std::fabs(x - kTwoPi) < 0.0001) {
        x = 0;
    } else if (mode == 2 && std::fabs(x) < 0.0001) {
        x = kTwoPi;
    }
    return x;
}

double NormalizeAngle(int mode, double x) {
    // The snap tolerance of 0.0001 is in radians, about 0.0057 degrees here.
    return RadToDeg(NormalizeAngleRad(mode, DegToRad(x)));
}

void Vec2Init(TVec2Kar& v, double x, double y) {
    v.x = x;
    v.y = y;
}

void Vec3Init(TVec3Kar& v, double x, double y, double z) {
    v.x = x;
    v.y = y;
    v.z = z;
}

double Vec3Dot(const TVec3Kar& a, const TVec3Kar& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Vec3Length(const TVec3Kar& a) {
    return std::sqrt(Vec3Dot(a, a));
}

TVec3Kar Vec3Add(const TVec3Kar& a, const TVec3Kar& b) {
    return {b.x + a.x, b.y + a.y, b.z + a.z};
}

TVec3Kar Vec3Sub(const TVec3Kar& a, const TVec3Kar& b) {
    return {b.x - a.x, b.y - a.y, b.z - a.z};
}

double Vec3Distance(const TVec3Kar& a, const TVec3Kar& b) {
    return Vec3Length(Vec3Sub(a, b));
}

// angle is in radians; a positive one turns x towards y: (1, 0) by π/2 gives (0, 1) up to
// rounding.
TVec2Kar Vec2Rotate(const TVec2Kar& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

TVec3Kar Vec3RotateXY(const TVec3Kar& v, double angle) {
    const TVec2Kar r = Vec2Rotate({v.x, v.y}, angle);
    return {r.x, r.y, v.z};
}

void SwapVec2(TVec2Kar& a, TVec2Kar& b) {
    const TVec2Kar t = a;
    a = b;
    b = t;
}

}  // namespace Corvan

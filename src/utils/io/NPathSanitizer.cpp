/*
 * Turns text from outside into a single file name in two ways. TrySanitizeFileName drops, replaces
 * and cuts, so different inputs may end in the same name; SanitizeFileName wraps it and throws
 * where it answers none. TryEscapeFileName keeps each byte as itself or as %HH, and runs the
 * sanitizer first only to turn away keys with nothing usable in them.
 */
#include "src/utils/io/NPathSanitizer.h"

namespace NUtils {

namespace {

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Cuts to at most maxLength bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t maxLength) {
    if (text.size() <= maxLength)
        return text;
    size_t end = maxLength;
    // text[end] is the first byte dropped; while it is a continuation byte, the cut would fall
    // inside a character. "aé" (61 C3 A9) cut to 2 bytes steps back to 1 and gives "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string Trim(std::string name) {
    size_t first = 0;
    while (first < name.size() &&
           (name[first] == '.' || name[first] == '-' || name[first] == ' ')) {
        ++first;
    }
    name.erase(0, first);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return name;
}

// The length of the well-formed UTF-8 character of two to four bytes at text[i], or 0.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    // C0 and C1 could only start overlong two-byte forms, so the range begins at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    // Overlong forms, surrogates and code points past U+10FFFF are not characters.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

std::string Shown(std::string_view name) {
    std::string shown;
    // Bounds the error message and keeps control characters out of it.
    for (char c : name.substr(0, 64))
        shown.push_back(IsControl(c) ? '?' : c);
    return shown;
}

}  // namespace

std::optional<std::string> TryEscapeFileName(std::string_view key, std::string* error,
                                             size_t maxLength) {
    static const char* const kHex = "0123456789ABCDEF";
    // A key the sanitizer finds nothing usable in ("..", blanks, control characters) names no
    // file here either.
    if (!TrySanitizeFileName(key, error, key.size() + 1)) {
        // Cleaning never lengthens a name, so the limit of key.size() + 1 is not reached and no
        // key is cut or refused for its length here.
        return std::nullopt;
    }
    std::string name;
    name.reserve(key.size());
    for (size_t i = 0; i < key.size();) {
        const char c = key[i];
        const auto u = static_cast<unsigned char>(c);
        const bool first = i == 0;
        const bool last = i + 1 == key.size();
        if (u >= 0x80) {
            if (const size_t length = Utf8Length(key, i); length > 0) {
                name.append(key.substr(i, length));
                i += length;
                continue;
            }
        }
        // Escaping '%' itself keeps the names distinct: each '%' in a name starts an escape. "-a
        // b%" becomes "%2Da b%25", and "a..b" becomes "a.%2Eb". At i == 0 a dot already fails the
        // leading test, so key[i - 1] is not reached.
        const bool plain = u > 0x20 && u < 0x7F && c != '%' && c != '/' && c != '\\' &&
                           !(first && (c == '.' || c == '-')) && !(last && c == '.') &&
                           !(c == '.' && key[i - 1] == '.');
        const bool innerBlank = c == ' ' && !first && !last;
        if (plain || innerBlank) {
            name.push_back(c);
        } else {
            name.push_back('%');
            name.push_back(kHex[u >> 4]);
            name.push_back(kHex[u & 0x0F]);
        }
        ++i;
    }
    // Counted after escaping, so each escaped byte weighs three.
    if (name.size() > maxLength) {
        if (error != nullptr) {
            *error = "the name \"" + Shown(key) + "\" is too long for a file name";
        }
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> TrySanitizeFileName(std::string_view name, std::string* error,
                                               size_t maxLength) {
    std::string clean;
    clean.reserve(name.size());
    for (char c : name) {
        // Dropped before the dot test, so dots parted only by a control character still count as a
        // run.
        if (IsControl(c))
            continue;
        if (c == '/' || c == '\\')
            c = '_';
        // ".." never survives: a run of dots becomes one.
        if (c == '.' && !clean.empty() && clean.back() == '.')
            continue;
        clean.push_back(c);
    }
    clean = Trim(std::move(clean));
    if (maxLength == 0)
        maxLength = 1;
    if (clean.size() > maxLength) {
        // Keep a short extension, so a cut "….xml" stays an XML file.
        const size_t dot = clean.rfind('.');
        std::string extension;
        // The strict comparison leaves at least one byte for the stem. With a limit of 10,
        // "abcdefghij.xml" keeps ".xml" and six bytes of stem: "abcdef.xml".
        if (dot != std::string::npos && clean.size() - dot <= 16 &&
            clean.size() - dot < maxLength) {
            extension = clean.substr(dot);
        }
        clean = Trim(CutUtf8(clean.substr(0, clean.size() - extension.size()),
                             maxLength - extension.size())) +
                extension;
        // When no whole character of the stem fits, the extension stands alone and loses its
        // leading dot here.
        clean = Trim(std::move(clean));
    }
    if (clean.empty()) {
        if (error != nullptr)
            *error = "the name \"" + Shown(name) + "\" holds nothing usable as a file name";
        return std::nullopt;
    }
    return clean;
}

std::string SanitizeFileName(std::string_view name, size_t maxLength) {
    std::string error;
    std::optional<std::string> clean = TrySanitizeFileName(name, &error, maxLength);
    if (!clean)
        throw NFileNameError(error);
    return *clean;
}

}  // namespace NUtils

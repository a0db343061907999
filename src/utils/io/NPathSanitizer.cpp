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

}  // namespace

std::optional<std::string> TrySanitizeFileName(std::string_view name, std::string* error,
                                               size_t maxLength) {
    std::string clean;
    clean.reserve(name.size());
    for (char c : name) {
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
        if (dot != std::string::npos && clean.size() - dot <= 16 &&
            clean.size() - dot < maxLength) {
            extension = clean.substr(dot);
        }
        clean = Trim(CutUtf8(clean.substr(0, clean.size() - extension.size()),
                             maxLength - extension.size())) +
                extension;
        clean = Trim(std::move(clean));
    }
    if (clean.empty()) {
        if (error != nullptr) {
            std::string shown;
            for (char c : name.substr(0, 64))
                shown.push_back(IsControl(c) ? '?' : c);
            *error = "the name \"" + shown + "\" holds nothing usable as a file name";
        }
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

std::string PathInFolder(const std::string& folder, std::string_view name) {
    const std::string clean = SanitizeFileName(name);
    if (folder.empty())
        return clean;
    return folder.back() == '/' ? folder + clean : folder + "/" + clean;
}

}  // namespace NUtils

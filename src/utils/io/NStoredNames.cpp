/*
 * Builds stored file names by joining a fixed extension to an escaped job number, or a sanitized
 * maker folder to a frame file name; a key that yields no name gives none.
 */
#include "src/utils/io/NStoredNames.h"

#include "src/utils/io/NPathSanitizer.h"

namespace NUtils {

namespace {

// Characters a frame's maker or model may not keep in a file name.
std::string ReplaceForbidden(std::string text) {
    for (char& c : text) {
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> PreviousJobFileName(std::string_view number, std::string* error) {
    // Escaped, never cut or dropped; room is left for the extension.
    const std::optional<std::string> name =
        TryEscapeFileName(number, error, kMaxFileNameLength - 4);
    if (!name) {
        return std::nullopt;
    }
    // The four bytes kept back above are for this extension, so the whole name fits in
    // kMaxFileNameLength.
    return *name + ".xml";
}

std::optional<std::string> JobFileName(std::string_view number, std::string* error) {
    const std::optional<std::string> name =
        TryEscapeFileName(number, error, kMaxFileNameLength - 4);
    if (!name) {
        return std::nullopt;
    }
    return *name + ".job";
}

std::optional<std::string> FrameFileName(const std::string& manufacturer, const std::string& model,
                                         int32_t eyeSize) {
    const std::string maker = ReplaceForbidden(manufacturer);
    const std::optional<std::string> folder = TrySanitizeFileName(maker);
    const std::optional<std::string> file = TrySanitizeFileName(
        maker + " " + ReplaceForbidden(model) + " " + std::to_string(eyeSize) + " Eye.frame");
    if (!folder || !file) {
        return std::nullopt;
    }
    // This is the only '/' in the result, as separators in the parts have become '_': maker "A/B",
    // model "X1" and eye size 52 give "A_B/A_B X1 52 Eye.frame".
    return *folder + "/" + *file;
}

}  // namespace NUtils

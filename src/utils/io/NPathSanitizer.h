#pragma once
// The one gate for file and folder names built from outside input (a job number, a frame's
// maker or model, a name sent by a server, a barcode): the result is a single name that stays
// inside the folder it is joined to.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace NUtils {

// Thrown for a name that cannot be made safe.
class NFileNameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr size_t kMaxFileNameLength = 128;

// Makes one safe file or folder name of the input: control characters are dropped, path
// separators ('/' and '\') become '_', runs of dots shrink to one, leading dots, dashes and
// blanks and trailing dots and blanks go, and the name is cut to maxLength bytes (keeping a short
// extension and whole UTF-8 characters). Throws NFileNameError when nothing usable is left.
std::string SanitizeFileName(std::string_view name, size_t maxLength = kMaxFileNameLength);

// The same without throwing: none, with the reason in error when given.
std::optional<std::string> TrySanitizeFileName(std::string_view name, std::string* error = nullptr,
                                               size_t maxLength = kMaxFileNameLength);

// A file name that stands for exactly one key from outside (a job number): two different keys
// never share a name. Bytes that can stand in a name stay as they are (printable ASCII, whole
// UTF-8 characters); every other byte becomes "%HH" (two upper-case hexadecimal digits), and so
// do '%' itself, the path separators, a leading '.', '-' or blank, a trailing '.' or blank and
// a '.' after another (a name never holds "..").
// The name is never cut: none (with the reason in error when given) for a key the sanitizer
// finds nothing usable in (empty, dots, blanks) or one whose name would be longer than
// maxLength bytes.
std::optional<std::string> TryEscapeFileName(std::string_view key, std::string* error = nullptr,
                                             size_t maxLength = kMaxFileNameLength);

}  // namespace NUtils

#pragma once
// printf-style formatting pinned to the C locale, whatever locale the process has set, so that
// numbers in logs and files always use '.' as the decimal point. Only for formats written in
// the code; texts from tables, catalogues, files or peers go through the checked formatter.

#include <cstdarg>
#include <string>

namespace NUtils {

// Formats into the buffer (at most size - 1 characters and a terminator); answers the length
// the whole text would have had.
int FormatCV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text FormatC("%f", value) gives, made without printf: setup files print every real
// parameter this way, and printf is the larger part of writing them.
std::string FormatFixed(double value);
// The same into the string, using its space (no allocation for a string used again).
void FormatFixedInto(double value, std::string& text);

}  // namespace NUtils

#pragma once
// Free routines the units of CorvanServer share: number conversion that takes "." and "," alike,
// file-name helpers, three-way choices, and small angle and vector routines for the motion and
// NC-program code. Numbers are written and read independently of the process locale: the
// decimal separator is always ".".

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvan {

enum class TTempUnit { Celsius, Fahrenheit };

struct TVec2Kar {
    double x = 0.0;
    double y = 0.0;
};

struct TVec3Kar {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

char GetDecimalSeparator();
// Every "." and "," turned into the decimal separator.
std::string ReplaceDecimalSeparators(std::string_view text);

// Empty, "?" or unconvertible text gives the default.
double StrToFloatDef(std::string_view text, double defaultValue);
// Converts or raises std::invalid_argument.
double StrToFloatDot(std::string_view text);
// Converts after a syntax test; an invalid text gives the default and, unless noMessage, a box
// with the text followed by " is not float !".
double StrToFloatCheck(std::string_view text, bool noMessage, double defaultValue);
// Fixed notation with the given number of decimals.
std::string FloatToStrFixed(int decimals, double value);

// Bit (bit mod 32) of the value.
bool IsBitSet(int32_t value, uint8_t bit);

inline int IfThen(bool condition, int a, int b) {
    return condition ? a : b;
}
inline double IfThen(bool condition, double a, double b) {
    return condition ? a : b;
}
inline std::string IfThen(bool condition, const std::string& a, const std::string& b) {
    return condition ? a : b;
}

// The folder of the running program's executable, with a trailing "/".
std::string ExePath();
// The name part of a path, cut before its first ".".
std::string FileNameWithoutExt(std::string_view fileName);

constexpr double kPi180 = 0.017453292519943295769;
inline double RadToDeg(double x) {
    return x / kPi180;
}
inline double DegToRad(double x) {
    return x * kPi180;
}
// Into [0, 2π]; mode 1 then maps 2π to 0, mode 2 maps 0 to 2π.
double NormalizeAngleRad(int mode, double x);
// Degrees in, degrees out.
double NormalizeAngle(int mode, double x);

void Vec2Init(TVec2Kar& v, double x, double y);
void Vec3Init(TVec3Kar& v, double x, double y, double z);
double Vec3Dot(const TVec3Kar& a, const TVec3Kar& b);
double Vec3Length(const TVec3Kar& a);
// b + a and b − a, componentwise.
TVec3Kar Vec3Add(const TVec3Kar& a, const TVec3Kar& b);
TVec3Kar Vec3Sub(const TVec3Kar& a, const TVec3Kar& b);
double Vec3Distance(const TVec3Kar& a, const TVec3Kar& b);
TVec2Kar Vec2Rotate(const TVec2Kar& v, double angle);
TVec3Kar Vec3RotateXY(const TVec3Kar& v, double angle);
void SwapVec2(TVec2Kar& a, TVec2Kar& b);

// Writes all bytes to a file descriptor, going on after interruptions; false on an error.
bool WriteAllBytes(int fd, const char* data, size_t size);

// Blanks and control characters cut from both ends.
std::string Trim(std::string_view text);
// ASCII case-insensitive equality and lower-case copy.
bool SameText(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view text);
// A decimal integer with an optional sign and nothing else; false when it does not convert.
bool TryStrToInt(std::string_view text, int64_t& value);

}  // namespace Corvan

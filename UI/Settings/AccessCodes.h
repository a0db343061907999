#pragma once
// The codes of the access lock, apart from its dialog: passwords are kept only as salted hashes
// (PBKDF2 with SHA-256), the challenge is six digits from the system's random source, and the
// two service responses are computed from the challenge with values that are settings.

#include <array>
#include <string>
#include <string_view>

namespace NAccessCodes {

inline constexpr size_t kDigits = 6;
inline constexpr size_t kTableSize = 20;

// True for exactly six decimal digits.
bool IsSixDigits(std::string_view text);

// A fresh salted hash of the password: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
std::string HashPassword(std::string_view password);
// True when the text has the form HashPassword gives.
bool IsPasswordHash(std::string_view stored);
// True when the entry is the password the hash was made from (compared in constant time).
bool VerifyPassword(std::string_view stored, std::string_view entry);

// Six random digits, leading zeros kept.
std::string MakeChallenge();

// The values of the service procedure: the order in which the challenge's digits are taken,
// the digit the first response changes and by how much, the table of the second response, the
// three positions whose digits choose the table's rotation, and each position's offset into
// the table.
struct NServiceValues {
    std::array<int, kDigits> permutation{};
    int changedPosition = 0;
    int change = 0;
    std::array<int, kTableSize> table{};
    std::array<int, 3> rotationPositions{};
    std::array<int, kDigits> offsets{};
};

// Reads the values from their setting texts: the permutation as six different digits 0-5, the
// changed position 0-5, the change 1-9, the table as twenty digits, the rotation positions as
// three digits 0-5 and the offsets as six digits. Answers false, with the reason, for anything
// else.
bool ParseServiceValues(std::string_view permutation, int changedPosition, int change,
                        std::string_view table, std::string_view rotationPositions,
                        std::string_view offsets, NServiceValues& values, std::string& error);

// The first response: the challenge's digits reordered, one of them changed.
std::string ResponseOne(std::string_view challenge, const NServiceValues& values);
// The second response: the reordered digits each replaced by a digit of the rotated table.
std::string ResponseTwo(std::string_view challenge, const NServiceValues& values);

}  // namespace NAccessCodes

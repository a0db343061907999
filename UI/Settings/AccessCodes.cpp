#include "UI/Settings/AccessCodes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <random>
#include <vector>

namespace NAccessCodes {

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
// Enough to make each guess cost; few enough that the dialog answers at once.
constexpr unsigned kIterations = 20000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string Hex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

bool FromHex(std::string_view text, std::vector<unsigned char>& bytes) {
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || ptr != text.data() + i + 2) {
            return false;
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt, unsigned iterations,
            unsigned char* out, size_t outBytes) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), static_cast<int>(iterations),
                             EVP_sha256(), static_cast<int>(outBytes), out) == 1;
}

struct Parsed {
    unsigned iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

bool Parse(std::string_view stored, Parsed& parsed) {
    const std::string prefix = std::string(kScheme) + "$";
    if (stored.substr(0, prefix.size()) != prefix) {
        return false;
    }
    stored.remove_prefix(prefix.size());
    const size_t first = stored.find('$');
    const size_t second = first == std::string_view::npos ? first : stored.find('$', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    const std::string_view iterations = stored.substr(0, first);
    const auto [ptr, ec] = std::from_chars(iterations.data(), iterations.data() + iterations.size(),
                                           parsed.iterations);
    if (ec != std::errc() || ptr != iterations.data() + iterations.size() ||
        parsed.iterations == 0 || parsed.iterations > 10000000) {
        return false;
    }
    return FromHex(stored.substr(first + 1, second - first - 1), parsed.salt) &&
           !parsed.salt.empty() && FromHex(stored.substr(second + 1), parsed.hash) &&
           parsed.hash.size() == kHashBytes;
}

// Random bytes from the system's source; the standard library's device if that fails.
void RandomBytes(unsigned char* bytes, size_t count) {
    if (RAND_bytes(bytes, static_cast<int>(count)) == 1) {
        return;
    }
    std::random_device device;
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(device() & 0xFF);
    }
}

bool Digits(std::string_view text, size_t count, std::vector<int>& digits) {
    if (text.size() != count) {
        return false;
    }
    digits.clear();
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        digits.push_back(c - '0');
    }
    return true;
}

std::array<int, kDigits> Reordered(std::string_view challenge, const NServiceValues& values) {
    std::array<int, kDigits> digits{};
    for (size_t i = 0; i < kDigits; ++i) {
        const size_t from = static_cast<size_t>(values.permutation[i]);
        digits[i] = from < challenge.size() ? challenge[from] - '0' : 0;
    }
    return digits;
}

}  // namespace

bool IsSixDigits(std::string_view text) {
    std::vector<int> digits;
    return Digits(text, kDigits, digits);
}

std::string HashPassword(std::string_view password) {
    std::vector<unsigned char> salt(kSaltBytes);
    RandomBytes(salt.data(), salt.size());
    unsigned char hash[kHashBytes];
    if (!Derive(password, salt, kIterations, hash, kHashBytes)) {
        return std::string();
    }
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
           Hex(salt.data(), salt.size()) + "$" + Hex(hash, kHashBytes);
}

bool IsPasswordHash(std::string_view stored) {
    Parsed parsed;
    return Parse(stored, parsed);
}

bool VerifyPassword(std::string_view stored, std::string_view entry) {
    Parsed parsed;
    if (!Parse(stored, parsed)) {
        return false;
    }
    unsigned char hash[kHashBytes];
    if (!Derive(entry, parsed.salt, parsed.iterations, hash, kHashBytes)) {
        return false;
    }
    return CRYPTO_memcmp(hash, parsed.hash.data(), kHashBytes) == 0;
}

std::string MakeChallenge() {
    // Rejection keeps every six-digit value equally likely.
    for (;;) {
        unsigned char bytes[4];
        RandomBytes(bytes, sizeof bytes);
        const uint32_t value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                               (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
        constexpr uint32_t kLimit = 4294000000u;  // a multiple of 1,000,000
        if (value < kLimit) {
            std::string text = std::to_string(value % 1000000);
            return std::string(kDigits - text.size(), '0') + text;
        }
    }
}

bool ParseServiceValues(std::string_view permutation, int changedPosition, int change,
                        std::string_view table, std::string_view rotationPositions,
                        std::string_view offsets, NServiceValues& values, std::string& error) {
    NServiceValues parsed;
    std::vector<int> digits;
    if (!Digits(permutation, kDigits, digits)) {
        error = "the service permutation is not six digits";
        return false;
    }
    bool seen[kDigits] = {};
    for (size_t i = 0; i < kDigits; ++i) {
        if (digits[i] >= static_cast<int>(kDigits) || seen[digits[i]]) {
            error = "the service permutation does not name each position 0-5 once";
            return false;
        }
        seen[digits[i]] = true;
        parsed.permutation[i] = digits[i];
    }
    if (changedPosition < 0 || changedPosition >= static_cast<int>(kDigits) || change < 1 ||
        change > 9) {
        error = "the service digit rule needs a position 0-5 and a change 1-9";
        return false;
    }
    parsed.changedPosition = changedPosition;
    parsed.change = change;
    if (!Digits(table, kTableSize, digits)) {
        error = "the service table is not twenty digits";
        return false;
    }
    std::copy(digits.begin(), digits.end(), parsed.table.begin());
    if (!Digits(rotationPositions, 3, digits)) {
        error = "the service rotation is not three positions";
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (digits[i] >= static_cast<int>(kDigits)) {
            error = "a service rotation position is not 0-5";
            return false;
        }
        parsed.rotationPositions[i] = digits[i];
    }
    if (!Digits(offsets, kDigits, digits)) {
        error = "the service offsets are not six digits";
        return false;
    }
    std::copy(digits.begin(), digits.end(), parsed.offsets.begin());
    values = parsed;
    return true;
}

std::string ResponseOne(std::string_view challenge, const NServiceValues& values) {
    std::array<int, kDigits> digits = Reordered(challenge, values);
    const size_t at = static_cast<size_t>(values.changedPosition);
    digits[at] = (digits[at] + values.change) % 10;
    std::string text;
    for (int d : digits) {
        text += static_cast<char>('0' + d);
    }
    return text;
}

std::string ResponseTwo(std::string_view challenge, const NServiceValues& values) {
    const std::array<int, kDigits> digits = Reordered(challenge, values);
    const int rotation = (digits[static_cast<size_t>(values.rotationPositions[0])] * 100 +
                          digits[static_cast<size_t>(values.rotationPositions[1])] * 10 +
                          digits[static_cast<size_t>(values.rotationPositions[2])]) %
                         static_cast<int>(kTableSize);
    std::string text;
    for (size_t i = 0; i < kDigits; ++i) {
        const size_t at =
            static_cast<size_t>(rotation + digits[i] + values.offsets[i]) % kTableSize;
        text += static_cast<char>('0' + values.table[at]);
    }
    return text;
}

}  // namespace NAccessCodes

#pragma once
// The base of every exception of the machine library: an error number, by which cycles and
// screens choose their reaction and the message, and a text for the log.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class NException : public std::exception {
public:
    NException(int32_t number, const std::string& text) : mNumbers{number}, mText(text) {}

    int32_t GetNumber() const { return mNumbers.front(); }
    const std::vector<int32_t>& GetNumbers() const { return mNumbers; }
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::vector<int32_t> mNumbers;
    std::string mText;
};

// Thrown by the byte streams.
class NUtilsException : public NException {
public:
    static constexpr int32_t kStreamEmpty = 60500;
    static constexpr int32_t kBadBoolean = 60502;

    explicit NUtilsException(int32_t number) : NException(number, std::string()) {}
};

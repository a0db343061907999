#pragma once
// The failure a machine cycle treats as recoverable: the cycle ends in its recoverable error state
// and the machine may go on. The cycles pass an empty text, so the operator sees the message
// catalogue's entry of the number.

#include <cstdint>
#include <string>

#include "src/utils/core/NException.h"

class NCycleException : public NException {
public:
    explicit NCycleException(int32_t number, const std::string& text = std::string())
        : NException(number, text) {}
};

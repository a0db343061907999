#pragma once
// The number of the NException a call throws, for tables of refusals.

#include <cstdint>
#include <functional>
#include <string>

#include "src/utils/core/NException.h"

namespace testsupport {

// Runs the call and answers the number of the NException it throws (0 when none); the
// exception's text goes to `text` when given.
inline int32_t ThrownNumber(const std::function<void()>& call, std::string* text = nullptr) {
    try {
        call();
    } catch (const NException& e) {
        if (text != nullptr) {
            *text = e.what();
        }
        return e.GetNumber();
    }
    return 0;
}

}  // namespace testsupport

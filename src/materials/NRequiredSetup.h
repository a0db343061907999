#pragma once
// The setup system a catalogue object registers its parameters with is handed in by whoever
// builds it (the tool store its machine's, a test its own); there is no program-wide fallback.

#include <stdexcept>
#include <string>

#include "src/utils/setup/NSetupSystem.h"

// The setup handed in; std::invalid_argument naming `who` when none was.
inline NSetupSystem* RequiredSetup(NSetupSystem* setup, const char* who) {
    if (setup == nullptr) {
        throw std::invalid_argument(std::string(who) + " needs the setup system it registers with");
    }
    return setup;
}

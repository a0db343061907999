#pragma once
// The kinds of cycle phase a plan is made of, with the names the log, the published paths and
// the data document use. This is the one list of the phase-type numbers: the tool-path
// processors, the phases, the planning and the machine cycles all name a type from it.

#include <cstdint>

namespace NPhaseType {
// Plain numbers in the published paths and the data document, so the values are fixed.
enum Kind : int32_t {
    kBlank = 1,
    kInitialProbing = 2,
    kRoughing = 3,
    kVerifyBevel = 4,
    kVerifyGroove = 5,
    kVerifySafetyBevel = 6,
    kVerifyDrilling = 7,
    kProbing = 8,
    kExecProbing1 = 9,
    kExecProbing2 = 10,
    kPausing = 11,
    kFinishingData = 12,
    kFinishing = 13,
    kPartialFinishing = 14,
    kGrooving = 15,
    kPartialGrooving = 16,
    kShelving = 17,
    kSegmentedShelving = 18,
    kDryPolishing = 19,
    kPartialDryPolishing = 20,
    kWetPolishing = 21,
    kPartialWetPolishing = 22,
    kBackSafetyBevel = 23,
    kPartialBackSafetyBevel = 24,
    kFrontSafetyBevel = 25,
    kPartialFrontSafetyBevel = 26,
    kDrilling = 27,
    kUndercut = 28,
    kToolChange = 29,
};

// The cutting phases with an NC program of their own: finishing (13) to the undercut (28).
inline constexpr bool IsCutting(int32_t type) {
    return type >= kFinishing && type <= kUndercut;
}
// The executions 9 and 10 of a probing count as probing (8); every other type is its own base.
int32_t BaseType(int32_t type);
// "Roughing", "Exec. probing #1" ...; "Unknown" outside 2 to 29.
const char* DisplayName(int32_t type);
// The element name in the data document: "Roughing", "ExecProbing1" ...; "Unknown" likewise.
const char* KeyName(int32_t type);
}  // namespace NPhaseType

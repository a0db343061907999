#pragma once
// The kinds of cycle phase a plan is made of, with the names the log, the published paths and
// the data document use, and the pseudo tool numbers of the phases that cut nothing.

#include <cstdint>

namespace NPhaseType {
inline constexpr int32_t kBlank = 1;
inline constexpr int32_t kInitialProbing = 2;
inline constexpr int32_t kRoughing = 3;
inline constexpr int32_t kVerifyBevel = 4;
inline constexpr int32_t kVerifyGroove = 5;
inline constexpr int32_t kVerifySafetyBevel = 6;
inline constexpr int32_t kVerifyDrilling = 7;
inline constexpr int32_t kProbing = 8;
inline constexpr int32_t kExecProbing1 = 9;
inline constexpr int32_t kExecProbing2 = 10;
inline constexpr int32_t kPausing = 11;
inline constexpr int32_t kFinishingData = 12;
inline constexpr int32_t kFinishing = 13;
inline constexpr int32_t kPartialFinishing = 14;
inline constexpr int32_t kGrooving = 15;
inline constexpr int32_t kPartialGrooving = 16;
inline constexpr int32_t kShelving = 17;
inline constexpr int32_t kSegmentedShelving = 18;
inline constexpr int32_t kDryPolishing = 19;
inline constexpr int32_t kPartialDryPolishing = 20;
inline constexpr int32_t kWetPolishing = 21;
inline constexpr int32_t kPartialWetPolishing = 22;
inline constexpr int32_t kBackSafetyBevel = 23;
inline constexpr int32_t kPartialBackSafetyBevel = 24;
inline constexpr int32_t kFrontSafetyBevel = 25;
inline constexpr int32_t kPartialFrontSafetyBevel = 26;
inline constexpr int32_t kDrilling = 27;
inline constexpr int32_t kUndercut = 28;
inline constexpr int32_t kToolChange = 29;

// The executions 9 and 10 of a probing count as probing (8); every other type is its own base.
int32_t BaseType(int32_t type);
// "Roughing", "Exec. probing #1" ...; "Unknown" outside 2 to 29.
const char* DisplayName(int32_t type);
// The element name in the data document: "Roughing", "ExecProbing1" ...; "Unknown" likewise.
const char* KeyName(int32_t type);
}  // namespace NPhaseType

// Tool numbers the phases without a cutting tool publish.
namespace NPseudoTool {
inline constexpr int32_t kProbing = -2;
inline constexpr int32_t kPausing = -3;
inline constexpr int32_t kVerifyBevel = -4;
inline constexpr int32_t kVerifyGroove = -5;
inline constexpr int32_t kVerifySafetyBevel = -6;
inline constexpr int32_t kFinishingData = -7;
inline constexpr int32_t kVerifyDrilling = 7;
}  // namespace NPseudoTool

// The error numbers of the catalogue that a phase's collision test answers.
namespace NPhaseError {
inline constexpr int32_t kNoCollisionChecker = 6199;
inline constexpr int32_t kInitialProbing = 6200;
inline constexpr int32_t kProbing = 6201;
inline constexpr int32_t kRoughing = 6202;
inline constexpr int32_t kFinishing = 6203;
inline constexpr int32_t kGrooving = 6204;
inline constexpr int32_t kShelving = 6205;
inline constexpr int32_t kSegmentedShelving = 6206;
inline constexpr int32_t kDryPolishing = 6207;
inline constexpr int32_t kWetPolishing = 6208;
inline constexpr int32_t kBackSafetyBevel = 6209;
inline constexpr int32_t kFrontSafetyBevel = 6210;
inline constexpr int32_t kDrilling = 6211;
inline constexpr int32_t kTooThickToCarve = 6418;
}  // namespace NPhaseError

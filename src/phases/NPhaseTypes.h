#pragma once
// The pseudo tool numbers of the phases that cut nothing and the errors of a phase's collision
// test; the phase types themselves are NPhaseType's.

#include <cstdint>

#include "src/toolpath/NPhaseType.h"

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

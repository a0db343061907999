#pragma once
// Times the machine parts share.

#include <cstdint>

// The extra time a part's measurement gives it to reach the opposite position first.
inline constexpr uint32_t kPreparationExtraMs = 20000;

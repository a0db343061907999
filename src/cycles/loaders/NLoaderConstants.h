#pragma once
// The loader's presets, axis masks, loader kinds and waits its cycles share.

#include <cstdint>

// Preset positions of the coordinate system.
inline constexpr int32_t kHomePreset = 0;
inline constexpr int32_t kLoadingPreset = 2;
// Axis masks of a move.
inline constexpr int32_t kAllAxes = 31;
inline constexpr int32_t kXAxis = 1;
// The conveyor's stopper at the inlet.
inline constexpr int kInletStopper = 3;
// Loader kinds: 0 with a slide into the machine, 1 turning cup 1 face up and down.
inline constexpr int32_t kSlideLoader = 0;
inline constexpr uint32_t kSlideSettleMs = 1000;
inline constexpr uint32_t kTrayPollMs = 100;

#pragma once
// Small helpers several of the runtime's sources use: the text formatting shorthand, the action
// factory of the sequences, an axis's coordinate-system offset and the machine's clean position.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/base/VdlFormat.h"
#include "server/runtime/CorvanAction.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

// The clean position (X, Y, Z, A, C).
inline constexpr TLogAxisValues kCleanPosition{355.0, 160.0, 87.0, -90.0, 0.0};

inline std::string F(const char* format, const std::vector<TFormatArg>& args) {
    return FormatText(format, args);
}

template <typename Action, typename... Args>
std::unique_ptr<TCorvanAction> Make(Args&&... args) {
    return std::make_unique<Action>(std::forward<Args>(args)...);
}

// The offset of an axis in the machine's coordinate system.
inline double Offset(int axis) {
    return CoordinateSystemConfiguration().GetOffset(axis);
}

}  // namespace Corvan

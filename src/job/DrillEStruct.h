#pragma once
// One drill feature as the host sends it ("DRILLE" / "_DRILLE" line) and as the lens keeps it
// when it makes a drill feature from a host record or mirrors an existing one. The host record
// fills the line's fields; the job model adds the identity and the depth kind.

#include <array>
#include <cfloat>
#include <cstdint>
#include <string>

struct DrillEStruct {
    static constexpr int32_t kUnsetInt = 0x5A5A5A5A;
    static constexpr float kUnsetFloat = FLT_MAX;
    static constexpr size_t kMaxReference = 3;
    static constexpr size_t kMaxAngleMode = 2;

    // Identity of the feature in the job model (all zero for a feature fresh from the host).
    std::array<uint8_t, 16> Uuid{};
    // "R", "L" or "B" on the host line; "Z" when unset.
    char Eye = 'Z';
    // Coordinate code: "C", or a system letter ('B', 'E') followed by a side letter ('N', 'T').
    std::string Reference;
    float StartX = kUnsetFloat;
    float StartY = kUnsetFloat;
    float Diameter = kUnsetFloat;
    float EndX = kUnsetFloat;
    float EndY = kUnsetFloat;
    // 0 through the lens, 1 remove a depth from the back, 2 leave a depth at the front. The host
    // line carries no kind (only a signed depth), so a parsed line leaves it unset.
    int32_t DepthKind = kUnsetInt;
    // Millimetres; for a parsed host line the depth field as sent.
    double DepthValue = kUnsetFloat;
    // Host feature type (2 rectangular notch, other values holes and slots).
    int32_t FeatureType = kUnsetInt;
    // 'F' follow the front surface, 'A' angles given.
    std::string AngleMode = "F";
    float LateralAngle = kUnsetFloat;
    float VerticalAngle = kUnsetFloat;
    // Two further values of the host line (fields 13 and 14), kept as sent.
    float Extra1 = kUnsetFloat;
    float Extra2 = kUnsetFloat;
};

#pragma once
// The values the tool-path chain hands down inside each NPoint5D, by the names the processors
// use for them. The point keeps them in its general auxiliary values and flags:
//   feed (metres per minute; 0 means the phase's feed)  auxiliary value A
//   second rate of drilling moves (spindle speed)      auxiliary value B
//   X-rotation value (shelving)                        auxiliary value C
//   groove Z offset (wide-groove spirals)              auxiliary value D
//   backward-pass byte                                 flag B
//   extension byte                                     flag C
//   flag byte                                          flag D

#include <cstdint>

#include "src/utils/geometry/NPoint5D.h"

namespace NPointFields {

inline double GetFeed(const NPoint5D& p) {
    return p.GetAuxValueA();
}
inline void SetFeed(NPoint5D& p, double feed) {
    p.SetAuxValueA(feed);
}
inline double GetSecondRate(const NPoint5D& p) {
    return p.GetAuxValueB();
}
inline void SetSecondRate(NPoint5D& p, double rate) {
    p.SetAuxValueB(rate);
}
inline double GetXRotation(const NPoint5D& p) {
    return p.GetAuxValueC();
}
inline void SetXRotation(NPoint5D& p, double value) {
    p.SetAuxValueC(value);
}
inline double GetGrooveZOffset(const NPoint5D& p) {
    return p.GetAuxValueD();
}
inline void SetGrooveZOffset(NPoint5D& p, double offset) {
    p.SetAuxValueD(offset);
}
inline uint8_t IsBackwardPass(const NPoint5D& p) {
    return p.GetFlagB();
}
inline void SetBackwardPass(NPoint5D& p, uint8_t value) {
    p.SetFlagB(value);
}
inline uint8_t IsExtension(const NPoint5D& p) {
    return p.GetFlagC();
}
inline void SetExtension(NPoint5D& p, uint8_t value) {
    p.SetFlagC(value);
}
inline uint8_t GetFlag(const NPoint5D& p) {
    return p.GetFlagD();
}
inline void SetFlag(NPoint5D& p, uint8_t value) {
    p.SetFlagD(value);
}

}  // namespace NPointFields

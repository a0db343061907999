#pragma once
// The id of a main screen: a stable name, fixed when the program is compiled. A screen declares
// its id in its row of the registry (`TScreenId{"Throwaway"}`); no list of every screen stands
// here, and the registry refuses a second row with the same id. The ids below are those the
// shipped screens name each other by (the job screen leads to the tool and setup screens, the
// diagnostics screen back to the job); a screen no other one names needs no constant here.
//
// The name is the id and nothing else: the navigation column's order is the rows' order, the
// log and the translation walk name a screen by its form's class name (TScreenEntry).

#include <compare>
#include <string_view>

class TScreenId {
public:
    // No screen: what an entry holds until its row names its id.
    constexpr TScreenId() = default;
    // A name known when the program is compiled (a literal), so that the id outlives every
    // copy of it.
    consteval explicit TScreenId(std::string_view name) : mName(name) {}

    constexpr std::string_view Name() const { return mName; }
    constexpr bool IsNone() const { return mName.empty(); }

    friend constexpr bool operator==(const TScreenId&, const TScreenId&) = default;
    friend constexpr auto operator<=>(const TScreenId&, const TScreenId&) = default;

    // The shipped screens the others name.
    static const TScreenId Job;
    static const TScreenId Setup;
    static const TScreenId Tool;
    static const TScreenId Material;
    static const TScreenId Frame;
    static const TScreenId Calibration;
    static const TScreenId Maintenance;
    static const TScreenId Diagnostics;

private:
    std::string_view mName;
};

inline constexpr TScreenId TScreenId::Job{"Job"};
inline constexpr TScreenId TScreenId::Setup{"Setup"};
inline constexpr TScreenId TScreenId::Tool{"Tool"};
inline constexpr TScreenId TScreenId::Material{"Material"};
inline constexpr TScreenId TScreenId::Frame{"Frame"};
inline constexpr TScreenId TScreenId::Calibration{"Calibration"};
inline constexpr TScreenId TScreenId::Maintenance{"Maintenance"};
inline constexpr TScreenId TScreenId::Diagnostics{"Diagnostics"};

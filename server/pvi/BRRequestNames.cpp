/*
 * Keeps one fixed table of PLC request codes with their display names and offers it in two forms.
 * RequestTable gives the pairs in table order, for lists, while RequestName looks a single code up
 * in a map built once from the same pairs. A name is therefore changed in one place only, and both
 * forms follow. Codes outside the table still get a usable text, so a caller never has to handle a
 * missing name.
 */
#include "server/pvi/BRRequestNames.h"

#include <map>
#include <utility>
#include <vector>

namespace Corvan {

namespace {

// A function-local static is built on the first call, so the table is ready even when another
// static initializer asks for it first. The language also makes that first call safe between
// threads.
const std::vector<std::pair<int, const char*>>& Table() {
    // Keep the codes rising and without duplicates: lists show the pairs as they stand here,
    // whereas the map would keep one entry per code and drop a repeated one. Gaps are allowed, for
    // example from 7 to 15.
    static const std::vector<std::pair<int, const char*>> kNames = {
        {0, "Acknowledge error"},
        {1, "Reset NC"},
        {2, "Select NC prog."},
        {3, "Deselect NC prog."},
        {4, "Start NC prog."},
        {5, "Stop NC prog."},
        {6, "Halt NC prog."},
        {7, "Set AR010 IP"},
        {15, "Set output"},
        {20, "Read configuration"},
        {21, "Read timer"},
        {22, "Turn on drives"},
        {23, "Compensation"},
        {30, "Turn on spindle"},
        {40, "Home axis"},
        {41, "Set ref. point"},
        {42, "Select jog axis"},
        {43, "Select jog mode"},
        {45, "Move axis"},
        {46, "Enable remote panel"},
        {50, "Tool calibration"},
        {51, "Set current tool"},
        {52, "Close door"},
        {54, "Open tool storage"},
        {55, "Change tool"},
        {56, "Open lens clamp"},
        {57, "Open tool vice"},
        {58, "Ionizer air"},
        {59, "Ionizer On/Off"},
        {60, "Mist"},
        {61, "Pivot lens clamp"},
        {62, "Ext tool storage"},
        {63, "Open probes"},
        {64, "Work. chamber vac."},
        {65, "Lower probes"},
        {66, "Set chuck pressure"},
        {68, "Probe calibration"},
        {69, "Find probe Z position"},
        {70, "Simulate motor"},
        {71, "Open stopper1"},
        {72, "Open stopper2"},
        {73, "Open stopper3"},
        {74, "Open inlet stopper"},
        {75, "Suction cup1 vac."},
        {76, "Suction cup1 blow"},
        {77, "Suction cup2 vac."},
        {78, "Suction cup2 blow"},
        {79, "Loader up"},
        {80, "Loader down"},
        {81, "Loader fwd/bwd"},
        {82, "Loader in machine"},
        {83, "Loader over conveyor"},
        {84, "RT cup down"},
        {85, "FT cup down"},
        {86, "Conveyor belt fwd"},
        {87, "Conveyor belt bwd"},
        {88, "Scanner on"},
        {89, "Loader Z clamp"},
        {90, "Tray align"},
        {91, "Loader test"},
        {96, "Loader test stepwise"},
        {97, "Loader test step"},
        {98, "Autom. door"},
        {107, "Set probe filter"},
        {110, "Autom. reset"},
        {111, "Autom. start"},
        {112, "Autom. stop"},
        {113, "Autom. abort"},
        {114, "Autom. flush"},
        {115, "Autom. scan"},
        {116, "Autom. flush all"},
        {117, "Autom. read next"},
        {118, "Autom. load pos."},
        {119, "Autom. un-/load"},
        {120, "Autom. inv. tray"},
        {121, "Spindle type"},
        {122, "Axis SW limits"},
        {123, "Enable ionizers"},
        {124, "Test home switch"},
        {125, "Reset sensor counters"},
        {126, "Command tower lights"},
        {127, "Set PID values"},
        {128, "3 cup gripper lock"},
        {129, "chuck vacuum"},
        {130, "chuck blow off"},
        {131, "read lens probe"},
        {132, "LIS motor brake"},
    };
    return kNames;
}

}  // namespace

// Hands out a reference to the one table, not a copy, so it stays valid until the static is
// destroyed.
const std::vector<std::pair<int, const char*>>& RequestTable() {
    return Table();
}

std::string RequestName(int code) {
    // Holds pointers to the same string literals as the table, so building it copies no text.
    static const std::map<int, const char*> kByCode(Table().begin(), Table().end());
    auto it = kByCode.find(code);
    // Code 23 gives "Compensation"; 44 is not in the table and gives "Request44".
    return it != kByCode.end() ? it->second : "Request" + std::to_string(code);
}

namespace {

// The tables are made while the library loads, before it registers its end: a static made later
// would be destroyed before that end, which may still show the monitor window (its list of
// requests) or log a request by name.
[[maybe_unused]] const bool kTablesMadeAtLoad = (RequestTable(), RequestName(0), true);

}  // namespace

}  // namespace Corvan

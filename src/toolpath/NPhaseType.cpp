/*
 * Looks up the names of a phase type in one table and folds the two probing executions into
 * probing. DisplayName and KeyName both go through Find, which holds the range check.
 */
#include "src/toolpath/NPhaseType.h"

namespace NPhaseType {

namespace {

// The display text is for reading and may hold spaces and signs; the key has neither, as it serves
// as an element name.
struct Names {
    const char* display;
    const char* key;
};

// Types 2 to 29 in order.
constexpr Names kNames[] = {
    {"Initial probing", "InitialProbing"},
    {"Roughing", "Roughing"},
    {"Verify bevel", "VerifyBevel"},
    {"Verify groove", "VerifyGroove"},
    {"Verify safety bevel", "VerifySafetyBevel"},
    {"Verify drilling", "VerifyDrilling"},
    {"Probing", "Probing"},
    {"Exec. probing #1", "ExecProbing1"},
    {"Exec. probing #2", "ExecProbing2"},
    {"Pausing", "Pausing"},
    {"Finishing data", "FinishingData"},
    {"Finishing", "Finishing"},
    {"Partial finishing", "PartialFinishing"},
    {"Grooving", "Grooving"},
    {"Partial grooving", "PartialGrooving"},
    {"Shelving", "Shelving"},
    {"Segmented Shelving", "SegmentedShelving"},
    {"Dry polishing", "DryPolishing"},
    {"Partial dry polishing", "PartialDryPolishing"},
    {"Wet polishing", "WetPolishing"},
    {"Partial wet polishing", "PartialWetPolishing"},
    {"Back safety beveling", "BackSafetyBeveling"},
    {"Partial back safety beveling", "PartialBackSafetyBeveling"},
    {"Front safety beveling", "FrontSafetyBeveling"},
    {"Partial front safety beveling", "PartialFrontSafetyBeveling"},
    {"Drilling", "Drilling"},
    {"EOB undercut", "EOBUndercut"},
    {"Tool change", "ToolChange"},
};

// The table is indexed by type minus 2, so its rows must follow the enum without gaps: type 13
// reads row 11, "Finishing". A new type needs its row at the same place, and the upper limit must
// follow. kBlank (1) lies below the range and gets null.
const Names* Find(int32_t type) {
    if (type < kInitialProbing || type > kToolChange) {
        return nullptr;
    }
    return &kNames[type - kInitialProbing];
}

}  // namespace

int32_t BaseType(int32_t type) {
    return type == kExecProbing1 || type == kExecProbing2 ? kProbing : type;
}

const char* DisplayName(int32_t type) {
    const Names* names = Find(type);
    return names != nullptr ? names->display : "Unknown";
}

const char* KeyName(int32_t type) {
    const Names* names = Find(type);
    return names != nullptr ? names->key : "Unknown";
}

}  // namespace NPhaseType

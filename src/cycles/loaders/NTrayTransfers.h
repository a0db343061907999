#pragma once
// The tray loader's lens transfers as data: for each loader kind one table with the five
// transfers between the tray and the chuck, each a list of steps that the tray automation cycle
// runs in order (NAutomationCycle::RunTransfer). A step is an arm motion (logged under its name,
// then carried out), a check that may throw, a point where a stop or an aborted conveyor ends the
// transfer, or a change of what the cycle knows about the lenses.
//
// Loader kinds: 0 with a slide into the machine, 1 turning cup 1 face up and down.

#include <cstdint>
#include <span>

class NLoaderArmPart;

namespace NTrayTransfers {

enum class Op : uint8_t {
    kArm,                 // the arm motion, its name logged first
    kLog,                 // the transfer's name logged
    kStopPoint,           // the transfer ends here once the cycle is stopping
    kAbortPoint,          // the transfer ends here when the conveyor's move was aborted
    kCheckCup1,           // throws 20030 unless cup 1 holds its lens
    kCheckCup2,           // throws 20030 unless cup 2 holds its lens
    kMachineCheck,        // throws 20035 when the clamp or the spindle is in the way
    kDoorOpen,            // the loader door opened when closed
    kDoorClose,           // the loader door closed
    kMoveTray,            // the tray place of the transfer brought under the arm
    kSettle,              // the slide's settling time
    kResumeEdging,        // the edging cycle waiting for its lens goes on
    kRawLensHere,         // the raw lens came from the transfer's tray place
    kLensInMachine,       // the chuck holds a lens
    kLensOutOfMachine,    // the chuck holds none
    kMachineLensHere,     // the lens in the machine belongs to the transfer's tray place
    kMachineLensFromRaw,  // the lens in the machine belongs where the raw lens was taken
};

enum class Arm : uint8_t {
    kNone,
    kAir1On,
    kAir1Off,
    kAir2On,
    kAir2Off,
    kDown,
    kUp,
    kTap,
    kHoldRaw,
    kReleaseRaw,
    kHoldFinished,
    kReleaseFinished,
    kCup1FaceUp,
    kCup1FaceDown,
    kInside,
    kOutside,
    kSlideOut,
    kSlideIn,
};

struct Step {
    Op op;
    Arm arm = Arm::kNone;
    // The text of a kLog step.
    const char* text = nullptr;
};

using Transfer = std::span<const Step>;

// One loader kind's transfers, each between the tray place given to it (1 A, 2 B, 3 C) and the
// chuck.
struct Table {
    // A raw lens from the tray into the empty chuck.
    Transfer putLensInMachine;
    // The finished lens from the chuck back to the tray.
    Transfer getLensFromMachine;
    // A raw lens from the tray held on cup 1 while the machine cuts.
    Transfer getAndHoldLens;
    // The finished lens held on cup 2 back to the tray.
    Transfer putFinishedLens;
    // The finished lens out of the chuck onto cup 2 and the held raw lens in (no tray place).
    Transfer putAndGetLensFromMachine;
};

// The table of the loader kind; kind 1 for 1, kind 0 for any other.
const Table& Of(int32_t loaderType);

// The name a motion is logged under.
const char* NameOf(Arm arm);
// Carries out the motion.
void Move(NLoaderArmPart& arm, Arm motion);

}  // namespace NTrayTransfers

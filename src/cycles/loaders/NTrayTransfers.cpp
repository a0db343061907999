/*
 * Describes every lens transfer as a constant list of steps and turns the motions in them into log
 * names and arm calls. Of picks the table of a loader kind, the runner walks one of its lists in
 * order, and for an arm step NameOf gives the text and Move makes the call. The lists are fixed at
 * compile time and share no changing state, so the order of the steps is the whole logic: moving
 * one entry changes what the machine does and where a stop can end a transfer.
 */
#include "src/cycles/loaders/NTrayTransfers.h"

#include "src/machine/parts/NLoaderParts.h"

namespace NTrayTransfers {
namespace {

// Wraps a motion as a step; its text stays null, since a kLog step alone carries one.
constexpr Step A(Arm arm) {
    return Step{Op::kArm, arm};
}
// The step keeps the pointer and not a copy, so the text must outlive the tables. String literals
// do.
constexpr Step Log(const char* text) {
    return Step{Op::kLog, Arm::kNone, text};
}
// The steps from here to kMachineLensFromRaw need no motion and no text: arm stays kNone and text
// stays null.
constexpr Step kStop{Op::kStopPoint};
constexpr Step kAborted{Op::kAbortPoint};
constexpr Step kCup1{Op::kCheckCup1};
constexpr Step kCup2{Op::kCheckCup2};
constexpr Step kMachineCheck{Op::kMachineCheck};
constexpr Step kDoorOpen{Op::kDoorOpen};
constexpr Step kDoorClose{Op::kDoorClose};
constexpr Step kMoveTray{Op::kMoveTray};
// Stands between a slide-in and the next arm motion in the slide loader's lists. The turning
// loader's lists have no slide and no such wait.
constexpr Step kSettle{Op::kSettle};
// Comes after kOutside wherever it is used, with no stop point between the two, so the waiting
// edging goes on only once the arm has left the machine.
constexpr Step kResumeEdging{Op::kResumeEdging};
constexpr Step kRawLensHere{Op::kRawLensHere};
// Follows kReleaseRaw directly, as kLensOut follows kHoldFinished. With a stop point in between, a
// stop could end the transfer while the record of the chuck still showed the state before the
// handover.
constexpr Step kLensIn{Op::kLensInMachine};
constexpr Step kLensOut{Op::kLensOutOfMachine};
constexpr Step kMachineLensHere{Op::kMachineLensHere};
constexpr Step kMachineLensFromRaw{Op::kMachineLensFromRaw};

// ---------------------------------------------------------------- kind 0: the slide loader

constexpr Step kSlidePut[] = {
    kMachineCheck, kStop, Log("PutLensInMachine"), kDoorOpen, kStop,
    // the raw lens taken from the tray
    kMoveTray, kStop, A(Arm::kAir1On), A(Arm::kDown), A(Arm::kAir1Off), kStop, A(Arm::kTap),
    A(Arm::kHoldRaw), kRawLensHere, kStop,
    // into the machine on the slide
    A(Arm::kUp), kCup1, kStop, A(Arm::kInside), kStop, kCup1, A(Arm::kSlideOut), kStop, kCup1,
    A(Arm::kDown), kStop, A(Arm::kReleaseRaw), kLensIn, kMachineLensHere, kStop, A(Arm::kSlideIn),
    kStop, kSettle, A(Arm::kOutside), kResumeEdging, kStop, kDoorClose};

// Holds no stop point, so a stop request does not end it halfway with the finished lens on cup 2.
// The one early end is kAborted, right after the tray move and before the arm has moved.
constexpr Step kSlideGet[] = {kMachineCheck, Log("GetLensFromMachine"), kDoorOpen,
                              // out of the machine on the slide, back to the tray
                              kMoveTray, kAborted, A(Arm::kInside), A(Arm::kCup1FaceUp),
                              A(Arm::kSlideOut), A(Arm::kAir2On), A(Arm::kDown), A(Arm::kAir2Off),
                              A(Arm::kHoldFinished), kLensOut, A(Arm::kUp), kCup2, A(Arm::kSlideIn),
                              kSettle, A(Arm::kOutside), kCup2, kCup2, A(Arm::kDown),
                              A(Arm::kReleaseFinished), A(Arm::kCup1FaceDown)};

// Ends with cup 1 face up, which is how kSlideExchange expects it: that list goes into the machine
// without turning the cup first.
constexpr Step kSlideHold[] = {Log("GetAndHoldLens"), kStop, kMoveTray,
                               // taken from the tray and held face up
                               kStop, A(Arm::kAir1On), A(Arm::kDown), A(Arm::kAir1Off), kStop,
                               A(Arm::kTap), A(Arm::kHoldRaw), kRawLensHere, kStop, A(Arm::kUp),
                               kStop, kCup1, A(Arm::kCup1FaceUp)};

// Serves both loader kinds. The exchange before it has no tray place and leaves the machine lens's
// place unchanged; kMachineLensFromRaw catches up here, after the finished lens is down.
constexpr Step kPutFinished[] = {Log("PutFinishedLens"), kMoveTray, kAborted,
                                 // the finished lens back to the tray
                                 kCup2, A(Arm::kDown), A(Arm::kReleaseFinished),
                                 kMachineLensFromRaw, A(Arm::kCup1FaceDown)};

// The arm stays inside for both halves and only the slide travels: out empty to fetch the finished
// lens, in, then out again with the raw one. Cup 1 is turned face down between the two trips and
// face up again at the end, and cup 2 is checked repeatedly because it carries the finished lens
// throughout.
constexpr Step kSlideExchange[] = {
    kStop, kMachineCheck, kDoorOpen, kStop, Log("PutAndGetLensFromMachine"),
    // the finished lens out onto cup 2
    A(Arm::kInside), kStop, A(Arm::kSlideOut), kStop, A(Arm::kAir2On), A(Arm::kDown),
    A(Arm::kAir2Off), kStop, A(Arm::kHoldFinished), kLensOut, kStop, A(Arm::kUp), kCup2, kStop,
    A(Arm::kSlideIn), kCup2, kStop, kSettle,
    // the raw lens on cup 1 in
    A(Arm::kCup1FaceDown), kStop, A(Arm::kSlideOut), kStop, kCup1, A(Arm::kDown), kStop,
    A(Arm::kReleaseRaw), kLensIn, kStop, A(Arm::kSlideIn), kStop, kSettle, A(Arm::kOutside), kCup2,
    kResumeEdging, kStop, A(Arm::kCup1FaceUp), kStop, kDoorClose};

// ---------------------------------------------------------------- kind 1: the turning loader

constexpr Step kTurningPut[] = {
    kMachineCheck, kStop, Log("PutLensInMachine"), kDoorOpen, kStop,
    // the raw lens taken from the tray
    kMoveTray, kStop, A(Arm::kAir1On), A(Arm::kDown), A(Arm::kAir1Off), kStop, A(Arm::kTap),
    A(Arm::kHoldRaw), kRawLensHere, kStop,
    // turned face up and into the machine
    A(Arm::kUp), kCup1, kStop, A(Arm::kCup1FaceUp), kStop, A(Arm::kInside), kStop, kCup1, kCup1,
    A(Arm::kDown), kStop, A(Arm::kReleaseRaw), kLensIn, kMachineLensHere, kStop, A(Arm::kOutside),
    kResumeEdging, kStop, A(Arm::kCup1FaceDown), kStop, kDoorClose};

// The arm leaves the machine before cup 1 is turned face up, while kSlideGet turns it before the
// slide goes out. Cup 2 is checked after each of these motions, before the arm goes down to the
// tray.
constexpr Step kTurningGet[] = {
    kMachineCheck, Log("GetLensFromMachine"), kDoorOpen,
    // out of the machine, turned, back to the tray
    kMoveTray, kAborted, A(Arm::kInside), A(Arm::kAir2On), A(Arm::kDown), A(Arm::kAir2Off),
    A(Arm::kHoldFinished), kLensOut, A(Arm::kUp), kCup2, A(Arm::kOutside), kCup2,
    A(Arm::kCup1FaceUp), kCup2, A(Arm::kDown), A(Arm::kReleaseFinished), A(Arm::kCup1FaceDown)};

// Leaves cup 1 unturned, unlike kSlideHold; kTurningExchange turns it once the arm is outside with
// the finished lens.
constexpr Step kTurningHold[] = {Log("GetAndHoldLens"), kStop, kMoveTray,
                                 // taken from the tray and held
                                 kStop, A(Arm::kAir1On), A(Arm::kDown), A(Arm::kAir1Off), kStop,
                                 A(Arm::kTap), A(Arm::kHoldRaw), kRawLensHere, kStop, A(Arm::kUp),
                                 kStop, kCup1};

// With no slide, the arm enters twice: first to fetch the finished lens on cup 2, then, after
// turning cup 1 outside, to put the raw lens in.
constexpr Step kTurningExchange[] = {
    kStop, kMachineCheck, kDoorOpen, kStop, Log("PutAndGetLensFromMachine"),
    // the finished lens out onto cup 2
    A(Arm::kInside), kStop, A(Arm::kAir2On), A(Arm::kDown), A(Arm::kAir2Off), kStop,
    A(Arm::kHoldFinished), kLensOut, kStop, A(Arm::kUp), kCup2, kStop, A(Arm::kOutside), kCup2,
    kStop,
    // cup 1 turned face up and its raw lens in
    A(Arm::kCup1FaceUp), kStop, A(Arm::kInside), kStop, kCup1, A(Arm::kDown), kStop,
    A(Arm::kReleaseRaw), kLensIn, kStop, A(Arm::kOutside), kCup2, kResumeEdging, kStop, kDoorClose};

// The entries follow the order of Table's members. All five have the same type, so two swapped
// lists would compile and run the wrong transfer.
constexpr Table kSlideLoaderSteps{kSlidePut, kSlideGet, kSlideHold, kPutFinished, kSlideExchange};
constexpr Table kTurningLoaderSteps{kTurningPut, kTurningGet, kTurningHold, kPutFinished,
                                    kTurningExchange};

}  // namespace

// Types 0, 2 and -1 all get the slide loader's table. The reference is to a constant of static
// lifetime, so callers may keep it.
const Table& Of(int32_t loaderType) {
    return loaderType == 1 ? kTurningLoaderSteps : kSlideLoaderSteps;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new motion here and in Move; both need a case for it.
const char* NameOf(Arm arm) {
    switch (arm) {
        case Arm::kAir1On:
            return "TurnOnAir1";
        case Arm::kAir1Off:
            return "TurnOffAir1";
        case Arm::kAir2On:
            return "TurnOnAir2";
        case Arm::kAir2Off:
            return "TurnOffAir2";
        case Arm::kDown:
            return "MoveArmDown";
        case Arm::kUp:
            return "MoveArmUp";
        case Arm::kTap:
            return "TapLens";
        case Arm::kHoldRaw:
            return "HoldRawLens";
        case Arm::kReleaseRaw:
            return "ReleaseRawLens";
        case Arm::kHoldFinished:
            return "HoldFinishedLens";
        case Arm::kReleaseFinished:
            return "ReleaseFinishLens";
        case Arm::kCup1FaceUp:
            return "RotateCup1FaceUp";
        case Arm::kCup1FaceDown:
            return "RotateCup1FaceDown";
        case Arm::kInside:
            return "RotateArmInsideMachine";
        case Arm::kOutside:
            return "RotateArmOutsideMachine";
        case Arm::kSlideOut:
            return "MoveSlideOut";
        case Arm::kSlideIn:
            return "MoveSlideIn";
        case Arm::kNone:
            break;
    }
    // Reached for kNone, so the result is an empty text and not null.
    return "";
}

// Carries out one motion per call and does nothing for kNone. It checks no order: that rests on
// the lists.
void Move(NLoaderArmPart& arm, Arm motion) {
    switch (motion) {
        case Arm::kAir1On:
        case Arm::kAir1Off:
            // Both cases share the call and the comparison gives the switch state: kAir1Off calls
            // Air1(false).
            arm.Air1(motion == Arm::kAir1On);
            break;
        case Arm::kAir2On:
        case Arm::kAir2Off:
            arm.Air2(motion == Arm::kAir2On);
            break;
        case Arm::kDown:
            arm.MoveAutomationArmDown(false);
            break;
        case Arm::kUp:
            arm.MoveAutomationArmUp(false);
            break;
        case Arm::kTap:
            arm.Tap();
            break;
        case Arm::kHoldRaw:
            arm.HoldRawLens();
            break;
        case Arm::kReleaseRaw:
            arm.ReleaseRawLens();
            break;
        case Arm::kHoldFinished:
            arm.HoldFinishLens();
            break;
        case Arm::kReleaseFinished:
            arm.ReleaseFinishLens();
            break;
        case Arm::kCup1FaceUp:
            arm.Cup1FaceUp(false);
            break;
        case Arm::kCup1FaceDown:
            arm.Cup1FaceDown(false);
            break;
        case Arm::kInside:
            arm.RotateArmInsideMachine(false);
            break;
        case Arm::kOutside:
            arm.RotateArmOutsideMachine(false);
            break;
        case Arm::kSlideOut:
            arm.MoveSlideOut(false);
            break;
        case Arm::kSlideIn:
            arm.MoveSlideIn(false);
            break;
        case Arm::kNone:
            break;
    }
}

}  // namespace NTrayTransfers

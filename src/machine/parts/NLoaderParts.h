#pragma once
// The automation loader's parts as the cycles drive them: the loader arm, the loader door and the
// conveyor with its stoppers, tray locker and bar-code reader, each a small interface with the
// moves, states and timing tests the tray cycles, the loader tests and the timing test use. The
// loader's own parts implement them; tests put an in-process fake in their place. A guarded move
// that is not forced refuses (NAutomationException) when one of its conditions does not hold and
// throws its time-out number when the PLC does not confirm it; a forced move sends the action only.
// A timing test runs the movement with a 20 s wait and answers a copy of its record with the time
// measured.
//
// Called on the cycle's thread.

#include <cstdint>

#include "src/machine/NTimeOutData.h"
#include "src/utils/core/NObserver.h"

// The arm's timed motions, numbered as their timing records.
enum class NArmMotion : int32_t {
    PivotInside = 1,
    PivotOutside = 2,
    ArmUp = 3,
    ArmDown = 4,
    SlideOut = 5,
    SlideIn = 6,
    Cup1FaceDown = 7,
    Cup1FaceUp = 8,
    Cup2FaceDown = 9,
};

// The loader arm: it pivots between the conveyor (outside) and the machine (inside), moves up
// and down, carries a slide (loader kind 0) and holds lenses with two suction cups on a turning
// head (cup 1 the raw lens, cup 2 the finished lens).
class NLoaderArmPart {
public:
    virtual ~NLoaderArmPart() = default;

    // The PLC's states, read now.
    virtual bool IsArmIn() const = 0;
    virtual bool IsArmOut() const = 0;
    virtual bool IsArmDown() const = 0;
    // A loader without a slide reports it both out and in.
    virtual bool IsSlideOut() const = 0;
    virtual bool IsSlideIn() const = 0;
    virtual bool IsCup1FaceDown() const = 0;
    virtual bool IsVacuum1Sensed() const = 0;
    virtual bool IsVacuum2Sensed() const = 0;

    virtual void RotateArmInsideMachine(bool force) = 0;
    virtual void RotateArmOutsideMachine(bool force) = 0;
    virtual void MoveAutomationArmUp(bool force) = 0;
    virtual void MoveAutomationArmDown(bool force) = 0;
    virtual void MoveSlideOut(bool force) = 0;
    virtual void MoveSlideIn(bool force) = 0;
    virtual void Cup1FaceDown(bool force) = 0;
    virtual void Cup1FaceUp(bool force) = 0;

    // Lens holding: the cup's vacuum on and the lens sensed (an empty cup throws 20021), or the
    // vacuum off with a blow of air.
    virtual void HoldRawLens() = 0;
    virtual void ReleaseRawLens() = 0;
    virtual void HoldFinishLens() = 0;
    virtual void ReleaseFinishLens() = 0;

    // Direct outputs, the action only.
    virtual void Vacuum1(bool on) = 0;
    virtual void Air1(bool on) = 0;
    virtual void Air2(bool on) = 0;
    // A short up and down of the arm, settling a lens in its cup.
    virtual void Tap() = 0;

    virtual NTimeOutData Measure(NArmMotion motion) = 0;
    // The arm's notices: a state the PLC reported changed (on the server link's polling thread).
    virtual NObservable& GetNotices() = 0;
};

// The loader door between the loader and the working space; it moves only while the arm is
// outside the machine (refused with 20001 otherwise).
class NLoaderDoorPart {
public:
    virtual ~NLoaderDoorPart() = default;
    virtual void Open(bool force) = 0;
    virtual void Close(bool force) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsClosed() const = 0;
    // Timing tests; an open door is closed first and only the opening is measured.
    virtual NTimeOutData MeasureOpen() = 0;
    virtual NTimeOutData MeasureClose() = 0;
};

// A stopper of the conveyor, holding trays back or letting a number of them pass.
class NStopperPart {
public:
    virtual ~NStopperPart() = default;
    // A tray stands at the stopper.
    virtual bool IsSensed() const = 0;
    virtual void SetMaxTrays(int count) = 0;
    virtual void SetKeepLowered(bool keep) = 0;
};

// The tray locker at the loading place (tray position A's stopper).
class NTrayLockerPart {
public:
    virtual ~NTrayLockerPart() = default;
    virtual void Lock(bool force) = 0;
    virtual void Release(bool force) = 0;
    virtual bool IsLocked() const = 0;
    virtual bool IsReleased() const = 0;
};

// The tray's bar-code reader: a trigger starts one reading, whose outcome its notices tell
// (NBarCodeReader's hints) on the reader's thread.
class NBarcodePart {
public:
    virtual ~NBarcodePart() = default;
    virtual void Trigger() = 0;
    virtual NObservable& GetNotices() = 0;
};

// The loader's conveyor: the belt, the tray positions A, B and C (1 to 3) under the arm, the tray
// moves and flushes, the count of trays that came in, its stoppers (0 to 2 stoppers 1 to 3, 3 the
// inlet), the tray locker and the bar-code reader. A tray move runs on the caller's thread; its
// notices (a tray counted at the inlet) come on the stoppers' threads.
class NConveyorPart {
public:
    virtual ~NConveyorPart() = default;
    // direction 1 forward, 2 reverse; raw sends the action only.
    virtual void WriteIOConveyor(int direction, bool raw) = 0;
    virtual void StopBelt() = 0;
    virtual void MoveTray(int target) = 0;
    virtual void FlushOneTray() = 0;
    virtual void FlushTwoTrays() = 0;
    // Waits (bounded) for a tray move to end; false when it did not, the move then aborted.
    virtual bool WaitForMoveDone() = 0;
    virtual void ClearAbort() = 0;
    virtual bool IsAborted() const = 0;
    virtual int GetPosition() const = 0;
    virtual void SetPosition(int position) = 0;
    virtual int GetTrayCount() const = 0;
    virtual bool IsBeltRunning() const = 0;
    virtual NStopperPart& GetStopper(int index) = 0;
    virtual NTrayLockerPart& GetTrayLocker() = 0;
    virtual NBarcodePart& GetBarCodeReader() = 0;
    virtual NObservable& GetNotices() = 0;
};

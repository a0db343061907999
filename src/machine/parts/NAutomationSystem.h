#pragma once
// The automation loader as one machine part: it builds and owns the loader arm, the automation
// door and the conveyor (with its stoppers, tray locker and bar-code reader), keeps the two
// interlocks between the arm and the door (the door moves only with the arm outside; the arm
// pivots only with the door open), and brings the loader to its rest position on Start, Stop
// and Reset.
//
// Loader types: 0 full loader with a slide; 1 without a slide; 2 a cell driven by the
// automation controller (only outputs, door and conveyor are brought to rest, the door does not
// drive the arm's interlock, the stopper threads stay off and the bar code comes from the PLC).
//
// The arm, the door and the conveyor always exist, also when the construction failed (no server
// link): they are inert then, the part is in error with 20025, and Start refuses with that
// number.
//
// Threads: Start and Stop block the caller's thread for the whole sequence (the flush alone
// takes 8 s); Update runs on the polling thread when the arm or the door notifies.

#include <cstdint>
#include <memory>
#include <string>

#include "src/machine/parts/NAutomationArm.h"
#include "src/machine/parts/NAutomationDoor.h"
#include "src/machine/parts/NBarCodeReader.h"
#include "src/machine/parts/NConveyor.h"
#include "src/machine/parts/NLinkedPart.h"

class NAutomationSystem : public NLinkedPart {
public:
    static constexpr int32_t kCellLoader = 2;

    NAutomationSystem(BnrInterface* link, int32_t loaderType,
                      std::string barcodeDevice = NBarCodeReader::kDefaultDevice);
    ~NAutomationSystem() override;

    int32_t GetLoaderType() const { return mLoaderType; }
    // 0 when the construction succeeded, else its number.
    int32_t GetConstructionError() const { return mConstructionError; }

    NAutomationArm& GetArm() { return *mArm; }
    NAutomationDoor& GetDoor() { return *mDoor; }
    NConveyor& GetConveyor() { return *mConveyor; }

    void PowerOn() override { ChangePowered(true, false); }
    void PowerOff() override { ChangePowered(false, false); }
    void Enable() override { ChangeEnabled(true, false); }
    void Disable() override { ChangeEnabled(false, false); }
    // The rest-position sequence; an interlock refusal or a time-out ends it and is thrown.
    void Start() override;
    // Ends the stopper threads for good, then Start.
    void Stop() override;
    // Clears the error number, then Start.
    void Reset() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void StartFull();

    int32_t mLoaderType;
    int32_t mConstructionError = 0;
    std::unique_ptr<NAutomationArm> mArm;
    std::unique_ptr<NAutomationDoor> mDoor;
    std::unique_ptr<NConveyor> mConveyor;
};

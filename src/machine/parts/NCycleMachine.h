#pragma once
// What a cycle needs of the machine, handed to it in one piece: the parts it drives (through
// their narrow interfaces, the automation loader's and the cell's link among them), the motion
// board, the axes, the coordinate system with its moves, the collision model and the machine's
// snapshot for it, the readiness test and the lock, the tool the PLC is told about, the server's
// commands with their listeners, whether it runs offline, and the few settings and states the
// edging cycle asks for. The machine implements it over the server link; tests run a cycle's
// logic on an in-process fake of it (the coordinate system and the collision model are plain
// objects there, their moves going to a fake motion board).
//
// Called on the cycle's thread; the lock and the readiness test also from the screens.

#include <cstdint>

#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCycleMotion.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLoaderParts.h"

class BnrEventListener;
class NCellLink;
class NAxis;
class NCoordinateSystem;
class NMessageService;
class NTool;

class NCycleMachine {
public:
    virtual ~NCycleMachine() = default;

    virtual NFrontDoorPart* GetFrontDoor() const = 0;
    virtual NLensClampPart* GetLensClamp() const = 0;
    virtual NSpindlePart* GetSpindle() const = 0;
    virtual NToolStorePart* GetToolStore() const = 0;
    virtual NProbesPart* GetProbingSystem() const = 0;
    virtual NVacuumPart* GetVacuum() const = 0;
    virtual NRemotePart* GetHandController() const = 0;
    virtual NMisterPart* GetMister() const = 0;
    virtual NLightsPart* GetTowerLights() const = 0;
    // The automation loader's arm, door and conveyor; null on a machine without the loader.
    virtual NLoaderArmPart* GetLoaderArm() const = 0;
    virtual NLoaderDoorPart* GetLoaderDoor() const = 0;
    virtual NConveyorPart* GetConveyor() const = 0;
    // The link to the automation cell's controller; null unless the loader is a cell.
    virtual NCellLink* GetCellLink() const = 0;
    // Brings the loader to its rest position (Start), or clears its error first (Reset); an
    // interlock refusal or a time-out on the way is thrown. Nothing without a loader.
    virtual void StartLoader() = 0;
    virtual void ResetLoader() = 0;
    // The loader kind of the settings: 0 with a slide, 1 without, 2 a cell.
    virtual int32_t GetLoaderType() const = 0;
    virtual NCycleMotion* GetMotionBoard() const = 0;
    // The axis of the letter X, Y, Z, B or C.
    virtual NAxis* GetAxis(char letter) const = 0;
    virtual NCoordinateSystem* GetCoordinateSystem() const = 0;
    virtual CDS::NCollisionDetection* GetCollisionDetection() const = 0;
    // The machine's state as the collision model sees it (tool, clamp, probe, store, offsets).
    virtual CDS::NCollisionConfig GetCollisionConfig() const = 0;
    // The part of that snapshot that comes from the settings (offsets, clamp height, machine
    // types); every state flag false and no tool: where the planning's collision questions and
    // the NC programs' checks start.
    virtual CDS::NCollisionConfig GetSettingsCollisionConfig() const = 0;

    // The checks before a cycle starts; the first that fails decides (its reason logged when
    // asked, an NException with its number thrown when asked, else false).
    virtual bool IsReadyToStartACycle(bool throwOnFailure, bool logReason) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() const = 0;
    // Has the PLC exchange the spindle's tool for this one and records it as the spindle's tool.
    virtual void DeclareTool(const NTool* tool) = 0;
    // Whether the PLC's tool change checks that the vice let the old tool go.
    virtual void SetToolChangeCheckViceEmpty(bool check) = 0;
    // The height (mm) at which the industrial clamp holds the lens; the cycles set it.
    virtual double GetIndustrialClampHeight() const = 0;
    virtual void SetIndustrialClampHeight(double height) = 0;
    // Sends one of the server's commands with its parameter and waits up to timeoutMs (program
    // time) for the PLC to end it; true when the PLC reports it done without error.
    virtual bool ExecuteAndWait(int32_t command, int32_t parameter, uint32_t timeoutMs) = 0;
    // The length (mm) the PLC measured for the tool at the holder position; 0 when it has none.
    virtual double GetPlcToolLength(int32_t position) const = 0;
    // The holder position of the tool the PLC has in the spindle (outside 1 .. 7: none).
    virtual int32_t GetPlcToolNumber() const = 0;

    // A server command whose outcome the caller follows itself: register the listener first (a
    // quick answer must find it), queue the command (0 when queued, else the server's refusal),
    // poll the listener, and remove it before it goes. The listener hears the server's reports
    // on the server's threads.
    virtual void AddEventListener(BnrEventListener* listener) = 0;
    virtual void RemoveEventListener(BnrEventListener* listener) = 0;
    virtual int32_t ExecuteCommand(int32_t command, int32_t parameter, const char* text) = 0;

    // Settings the edging cycle reads: the probe's height offset (mm), whether the lens height
    // comes from the probe-pad calibration (the industrial clamp), whether a water collection
    // takes the vacuum's place while water runs.
    virtual double GetProbeHeightOffset() const = 0;
    virtual bool UseProbePadCalibration() const = 0;
    // The B axis kind of the settings ("bAxisType"): 0 with the standard lens clamp, any other
    // with the industrial clamp.
    virtual int32_t GetBAxisType() const = 0;
    // Sends the settings the PLC keeps (offsets among them) to the PLC again.
    virtual void SendParameters() = 0;
    // The radius (mm) of the chuck's reference cylinder, by the chuck type of the settings.
    virtual double GetChuckRadius() const = 0;
    virtual bool IsWaterCollectionInstalled() const = 0;
    // The machine's water level is high enough for unattended edging.
    virtual bool IsWaterLevelOK() const = 0;
    // The automation loader's door is open; false without a loader.
    virtual bool IsAutomationDoorOpen() const = 0;
    // The machine runs without its server library: nothing moves, the parts are not driven.
    virtual bool IsOffline() const = 0;
    // The service for the boxes a cycle puts in front of the operator (may be null).
    virtual NMessageService* GetMessageService() const = 0;
    // Acknowledges the PLC's pending errors and empties the list of them the machine keeps.
    virtual void AcknowledgeErrors() = 0;
};

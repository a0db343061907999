#pragma once
// The shutdown dialog's ways out over the program's objects: the machine object, the setup
// system and a power-off seam.

#include <functional>
#include <string>

#include "UI/Shell/Shutdownunit.h"

class NMachine;

// The actions over the machine object, the setup system and a power-off seam.
class TMachineShutdownActions : public TShutdownActions {
public:
    using TPowerOff = std::function<void()>;
    // `powerOff` is called only when `allowPowerOff` (a setting, off by default).
    TMachineShutdownActions(NMachine* machine, std::string dataFolder, bool allowPowerOff,
                            TPowerOff powerOff);
    bool HasMachineLink() const override;
    void SendCellShutdown() override;
    void ResetTechnicianType() override;
    void SaveSettings() override;
    void StopMachine() override;
    void ShutDownControl() override;
    void PowerOff() override;
    std::string GetDataFolder() const override { return mDataFolder; }

private:
    NMachine* mMachine;
    std::string mDataFolder;
    bool mAllowPowerOff;
    TPowerOff mPowerOff;
};

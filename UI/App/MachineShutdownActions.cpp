/*
 * Carries out the shutdown dialog's steps on the machine object, its cell link, the setup system
 * and a power-off function given by the caller. The machine steps do nothing when there is no
 * machine object, so the dialog can run without one. No step calls another: their order is the
 * caller's.
 */
#include "UI/App/MachineShutdownActions.h"

#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NCellLink.h"
#include "src/utils/setup/NSetupSystem.h"

TMachineShutdownActions::TMachineShutdownActions(NMachine* machine, std::string dataFolder,
                                                 bool allowPowerOff, TPowerOff powerOff)
    : mMachine(machine),
      mDataFolder(std::move(dataFolder)),
      mAllowPowerOff(allowPowerOff),
      mPowerOff(std::move(powerOff)) {}

bool TMachineShutdownActions::HasMachineLink() const {
    return mMachine != nullptr && !mMachine->IsOffline();
}

void TMachineShutdownActions::SendCellShutdown() {
    if (mMachine == nullptr) {
        return;
    }
    NCellLink* link = mMachine->GetCellLink();
    // With no cell link, or one not connected, the message is dropped without any report.
    if (link != nullptr && link->IsConnected()) {
        link->SendBool("/io/Shutdown", true);
    }
}

void TMachineShutdownActions::ResetTechnicianType() {
    if (mMachine != nullptr) {
        mMachine->SetTechnicianType(0);
    }
}

void TMachineShutdownActions::SaveSettings() {
    NSetupSystem::Instance().StartAutoSave(0);
    NSetupSystem::Instance().SaveFiles(true);
}

void TMachineShutdownActions::StopMachine() {
    if (mMachine != nullptr) {
        mMachine->Stop();
    }
}

void TMachineShutdownActions::ShutDownControl() {
    if (mMachine != nullptr && mMachine->GetLink() != nullptr) {
        mMachine->GetLink()->ShutDownControl();
    }
}

void TMachineShutdownActions::PowerOff() {
    // Both conditions are needed: the setting must allow it, and calling an empty std::function
    // would throw.
    if (mAllowPowerOff && mPowerOff) {
        mPowerOff();
    }
}

#pragma once
// The settings an object registers with the setup system, unregistered together when the object
// goes (a parameter must not stay registered after it dies).

#include <string>
#include <utility>
#include <vector>

#include "src/utils/setup/NSetupAddress.h"
#include "src/utils/setup/NSetupSystem.h"

class NParam;

class NSetupRegistrations {
public:
    // The setup system is the one its owner was handed.
    explicit NSetupRegistrations(NSetupSystem& setup) : mSetup(setup) {}
    ~NSetupRegistrations() {
        for (auto& [address, param] : mRegistered) {
            mSetup.UnregisterParam(address, param);
        }
    }
    NSetupRegistrations(const NSetupRegistrations&) = delete;
    NSetupRegistrations& operator=(const NSetupRegistrations&) = delete;

    void Register(const std::string& address, NParam* param) {
        mRegistered.emplace_back(NSetupAddress(address), param);
        mSetup.RegisterParam(mRegistered.back().first, param);
    }
    // Reads the address's file into the parameters registered there and below.
    void Load(const std::string& address) { mSetup.Load(NSetupAddress(address)); }
    NSetupSystem& GetSetupSystem() { return mSetup; }

private:
    NSetupSystem& mSetup;
    std::vector<std::pair<NSetupAddress, NParam*>> mRegistered;
};

#pragma once
// The status bar's view of the link over the program's machine object.

#include <cstdint>

#include "UI/Shell/MachineLinkView.h"

class NMachine;

class TMachineObjectLinkView : public NShell::TMachineLinkView {
public:
    explicit TMachineObjectLinkView(const NMachine& machine) : mMachine(machine) {}
    bool HasLink() const override;
    int32_t GetFeedRate() const override;
    bool IsLinkLost() const override;

private:
    const NMachine& mMachine;
};

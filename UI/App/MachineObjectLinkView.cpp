/*
 * Answers each status bar query by asking the machine object afresh, so no state is cached here.
 */
#include "UI/App/MachineObjectLinkView.h"

#include "src/machine/BnrInterface.h"
#include "src/machine/model/NMachine.h"

bool TMachineObjectLinkView::HasLink() const {
    return !mMachine.IsOffline();
}

bool TMachineObjectLinkView::IsLinkLost() const {
    const BnrInterface* link = mMachine.GetLink();
    return link != nullptr && link->IsPlcLinkLost();
}

int32_t TMachineObjectLinkView::GetFeedRate() const {
    const NHandController* hand = mMachine.GetHandController();
    // Without a hand controller the feed rate reads 100.
    return hand != nullptr ? hand->GetFeedRate() : 100;
}

#include "UI/Shell/MachineLinkView.h"

#include <atomic>

#include "src/machine/model/NMachine.h"

namespace NShell {

namespace {
std::atomic<const TMachineLinkView*> gProgramView{nullptr};
}

const TMachineLinkView* TMachineLinkView::Program() {
    return gProgramView.load();
}

void TMachineLinkView::SetProgram(const TMachineLinkView* view) {
    gProgramView.store(view);
}

bool TMachineObjectLinkView::HasLink() const {
    return !mMachine.IsOffline();
}

int32_t TMachineObjectLinkView::GetFeedRate() const {
    const NHandController* hand = mMachine.GetHandController();
    return hand != nullptr ? hand->GetFeedRate() : 100;
}

}  // namespace NShell

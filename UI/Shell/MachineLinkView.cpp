/*
 * Keeps the program's one view pointer in an atomic; the view is not owned, so clear it before
 * destroying the view.
 */
#include "UI/Shell/MachineLinkView.h"

#include <atomic>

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

}  // namespace NShell

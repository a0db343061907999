#include "UI/App/JobScreenMachine.h"

#include "UI/JobScreen/JobScreen.h"
#include "UI/Shell/Busyboxform.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NStartButton.h"

void BindJobScreenToMachine(TJobForm& form, NMachine* machine, TBusyBoxScreen* busyBox,
                            TJobScreenStartupHooks hooks) {
    TJobScreenSlots& screenSlots = form.GetSlots();
    screenSlots.splashVisible = std::move(hooks.splashVisible);
    screenSlots.closeSplash = std::move(hooks.closeSplash);
    screenSlots.shutDown = std::move(hooks.shutDown);
    screenSlots.terminate = std::move(hooks.terminate);
    if (machine != nullptr && !machine->IsOffline()) {
        form.SetMachineSubject(machine);
        form.SetStartButtonSubject(machine->GetStartButton());
        screenSlots.requestMachineStart = [machine] { machine->RequestStart(); };
    }
    if (busyBox != nullptr) {
        // The machine's READY closes the box through the screen's observer (on this thread,
        // inside the box's own loop), so the box is shown only after the start was asked for.
        // Once the shutdown's wait shows, the program's end has ended every loop: none again.
        screenSlots.showBusyBox = [busyBox] {
            if (busyBox->IsProgramEnding()) {
                return;
            }
            busyBox->HideAbort();
            busyBox->exec();
        };
        screenSlots.programEnding = [busyBox] { return busyBox->IsProgramEnding(); };
        screenSlots.closeBusyBox = [busyBox] {
            if (busyBox->isVisible()) {
                busyBox->done(0);
            }
        };
    }
}

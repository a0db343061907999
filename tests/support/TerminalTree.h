#pragma once
// A terminal tree for the tests and the terminal fuzz targets (no test framework needed).

#include <string>

#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/terminal/NTerminalObject.h"
#include "src/utils/terminal/NTerminalVariable.h"

namespace testsupport {

// A terminal tree of its own: a root holding the boolean "on" and the folder "machine", which
// holds the integer "speed" (5, 0 to 10), the real "gain" (0.5, 0 to 2), the text "label"
// ("two words") and the list "mode" (items 10, 20, 30; 10 selected). All registered with master
// ID -1.
struct TerminalTree {
    TerminalTree() {
        on.Init(true, "on");
        speed.Init(5, 0, 10, "speed", true);
        gain.Init(0.5, 0.0, 2.0, "gain");
        label.Init("two words", "label");
        mode.SetName("mode");
        mode.AddItem(new NListItem(0, "ten", 10, true, 0));
        mode.AddItem(new NListItem(0, "twenty", 20, true, 0));
        mode.AddItem(new NListItem(0, "thirty", 30, true, 0));
        root.AddFolder(&machine);
        root.AddObject(new NUtils::NTerminalParam(&on, -1));
        for (NParam* param : {static_cast<NParam*>(&speed), static_cast<NParam*>(&gain),
                              static_cast<NParam*>(&label), static_cast<NParam*>(&mode)}) {
            machine.AddObject(new NUtils::NTerminalParam(param, -1));
        }
    }
    ~TerminalTree() {
        for (NUtils::NTerminalFolder* folder : {&root, &machine}) {
            while (folder->GetObjectCount() > 0) {
                folder->RemoveObject(folder->GetObject(0), true);
            }
        }
    }
    NUtils::NTerminalParam* Wrapper(const std::string& path) {
        return dynamic_cast<NUtils::NTerminalParam*>(root.FindVariable(path));
    }

    NBoolParam on;
    NIntParam speed;
    NDoubleParam gain;
    NStringParam label;
    NListParam mode;
    NUtils::NTerminalFolder root{"root"};
    NUtils::NTerminalFolder machine{"machine"};
};

}  // namespace testsupport

#pragma once
// A terminal tree of its own for the terminal targets, built fresh for each input: a root with
// a boolean and a folder holding an integer, a real, a text and a list, and a connection on it
// whose answers are dropped after every step.

#include <memory>
#include <string>

#include "src/utils/io/NIoStream.h"
#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/terminal/NTerminalObject.h"
#include "src/utils/terminal/NTerminalProtocol.h"
#include "src/utils/terminal/NTerminalVariable.h"

namespace fuzzsupport {

struct TerminalTree {
    TerminalTree() {
        on.Init(true, "on");
        speed.Init(5, 0, 10, "speed", true);
        gain.Init(0.5, 0.0, 2.0, "gain");
        label.Init("two words", "label");
        mode.SetName("mode");
        mode.AddItem(new NListItem(0, "ten", 10, true, 0));
        mode.AddItem(new NListItem(0, "twenty", 20, true, 0));
        root.AddFolder(&machine);
        root.AddObject(new NUtils::NTerminalParam(&on, -1));
        for (NParam* param : {static_cast<NParam*>(&speed), static_cast<NParam*>(&gain),
                              static_cast<NParam*>(&label), static_cast<NParam*>(&mode)}) {
            machine.AddObject(new NUtils::NTerminalParam(param, -1));
        }
        connection = std::make_unique<NUtils::NTerminalConnection>(1, output, &root);
    }
    ~TerminalTree() {
        connection.reset();
        for (NUtils::NTerminalFolder* folder : {&root, &machine}) {
            while (folder->GetObjectCount() > 0) {
                folder->RemoveObject(folder->GetObject(0), true);
            }
        }
    }

    NBoolParam on;
    NIntParam speed;
    NDoubleParam gain;
    NStringParam label;
    NListParam mode;
    NUtils::NTerminalFolder root{"root"};
    NUtils::NTerminalFolder machine{"machine"};
    NUtils::NIoStream output;
    std::unique_ptr<NUtils::NTerminalConnection> connection;
};

}  // namespace fuzzsupport

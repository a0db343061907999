#pragma once
// What the setup screen alone is handed by its factory (the program's, over the program's
// services): read when used, so the caller may change them while the screen lives. An empty
// member: the program has none.

#include <functional>
#include <string>

#include "UI/Settings/UpdateServer.h"

struct TSetupLinks {
    // Closes the host link and starts it again from the current settings. Runs on a worker
    // thread while the screen waits.
    std::function<void()> restartHostLink;
    // Files a frame file from outside (a USB drive) in the frame library, asking before it
    // replaces a different frame of the same name.
    std::function<void(const std::string& path)> importFrameFile;
    // This computer's own address outside the machine-control network.
    std::function<std::string()> ownAddress;
    // The remote-support program (absolute path) and the program name whose process shows that
    // it is up (empty: the started program's own name).
    std::string remoteSupport;
    std::string remoteSupportProcess;
    // The internet update's server and accounts (Tarvo.ini).
    TUpdateServer updateServer;
    // The frame editor's version as the screen shows it ("= V2.05", or "<not installed>").
    std::string frameEditorVersion = "<not installed>";
};

#pragma once
// A plcsim for a whole machine object, for the machine-side benchmarks: plcsim at the time scale
// with its NC folder in `folder`, the server's settings written there, the machine's setup saying
// the spindle holds the tool of place 1 (plcsim's spindle holds a tool), and the program clock
// and the NC folder set to match. The caller has made `folder` the current folder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"
#include "support/PlcSimProcess.h"

namespace benchsupport {

// Null when plcsim did not start.
inline std::unique_ptr<testsupport::PlcSimProcess> StartPlcSimForMachine(const std::string& folder,
                                                                         double scale) {
    testsupport::PlcSimOptions options = testsupport::PlcSimAt(scale);
    options.ncDir = folder + "/mnt";
    auto plc = std::make_unique<testsupport::PlcSimProcess>(options);
    if (!plc->IsRunning()) {
        return nullptr;
    }
    testsupport::WriteServerSettingsFor(*plc, folder, options.ncDir, scale, 5, true);
    std::filesystem::create_directories(folder + "/setup");
    std::ofstream(folder + "/setup/machine.xml")
        << "<?xml version=\"1.0\"?>\n<root><parts><spindle><installedToolIndex valid=\"yes\" "
           "empty=\"no\">1</installedToolIndex></spindle></parts></root>\n";
    NMachineFolders::SetNcFolder(options.ncDir + "/");
    NUtils::NClock::SetSpeed(scale);
    return plc;
}

}  // namespace benchsupport

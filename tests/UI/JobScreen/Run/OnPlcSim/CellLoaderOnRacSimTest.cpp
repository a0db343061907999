// The job screen's automation-cell loader made through the program's machine side on the machine
// object (offline, loader type 2) linked to the simulated cell controller (racsim): the lens
// order reaches the controller, and the blockless and job-data machines both run over the
// machine's cell link, publishing their states to it, until the loader is stopped.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "UI/App/MachineCycles.h"
#include "machine/model/MachineRig.h"
#include "src/cycles/loaders/NBlocklessCycle.h"
#include "src/job/NJob.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NCellLink.h"
#include "support/RacSimProcess.h"

namespace {

// Generous program time for anything the controller and the machine do between them.
constexpr uint32_t kWaitMs = 60000;

class CellLoaderOnRacSim : public testsupport::MachineRig {};

TEST_F(CellLoaderOnRacSim, SendsTheLensOrderAndStartsBothMachinesAtTheController) {
    testsupport::RacSimProcess cell;
    ASSERT_TRUE(cell.IsRunning()) << cell.Failure();
    WriteHardware({{"loaderType", "2"}},
                  {{"controllerAddress", "127.0.0.1"}, {"controllerPort", cell.PortText()}});
    // Offline (no server library): the link looks for the controller on the local host.
    mMachine = std::make_unique<NMachine>(
        (std::filesystem::current_path() / "missing" / "libCorvanServer.so").string(),
        TARVO_LIBRAC_PATH);
    NCellLink* link = mMachine->GetCellLink();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(Eventually([&] { return link->IsConnected(); }, kWaitMs));
    const auto at = [&](const std::string& path) { return cell.Get("path=\"" + path + "\""); };
    ASSERT_NE(at("/cycle/JobData/config/LensOrder"), "2");

    NJob job;
    TMachineJobCycles machine(*mMachine, nullptr);
    std::unique_ptr<TScreenCell> loader = machine.MakeCell(&job, 2);
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(Eventually([&] { return at("/cycle/JobData/config/LensOrder") == "2"; }, kWaitMs));
    EXPECT_TRUE(
        Eventually([&] { return at("/cycle/JobData/status/CycleState") == "READY"; }, kWaitMs));
    // The blockless machine found the link connected and asked the cell to start it.
    EXPECT_TRUE(
        Eventually([&] { return at("/cycle/Edger/status/CycleState") == "START_RAC"; }, kWaitMs));
    EXPECT_TRUE(Eventually(
        [&] {
            return at("/cycle/Main/command/commandId") ==
                   std::to_string(NBlocklessCycle::kBlocklessStart);
        },
        kWaitMs));
    EXPECT_TRUE(loader->IsRunning());

    loader->RequestStop();
    EXPECT_TRUE(loader->WaitForEnd(kWaitMs));
    loader.reset();
}

}  // namespace

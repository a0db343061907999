// "Shut Down" with a machine link, on plcsim and racsim: the automation cell is told
// ("/io/Shutdown"), the machine is stopped, plcsim is ended through the server's control
// monitor, and the power-off is asked for once, only where the setting allows it. (The saving of
// the settings is the program's, shown end to end under Xvfb.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "UI/App/MachineShutdownActions.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "machine/model/MachineRig.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NRacIo.h"
#include "support/RacSimProcess.h"

namespace {

class ShutDownOnline : public testsupport::MachineRig, public testing::WithParamInterface<bool> {};

TEST_P(ShutDownOnline, TellsTheCellStopsTheMachineEndsThePlcAndPowersOffOnlyWhenAllowed) {
    const bool allowPowerOff = GetParam();
    testsupport::RacSimOptions options = testsupport::RacSimAt(kScale);
    options.mainState = "READY";
    testsupport::RacSimProcess cell(options);
    ASSERT_TRUE(cell.IsRunning()) << cell.Failure();
    WriteHardware({{"loaderType", "2"}},
                  {{"controllerAddress", "127.0.0.1"}, {"controllerPort", cell.PortText()}});
    StartPlc();
    ASSERT_FALSE(HasFatalFailure());
    // The server's control monitor ends the PLC runtime with its end program: plcsim itself.
    {
        std::error_code ec;
        const std::string program =
            std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
        std::ofstream(program + ".ini", std::ios::app)
            << "EndProgram=" << TARVO_PLCSIM_PATH << "\nEndArgs=--end -i127.0.0.1 -p"
            << mPlc->ControlPort() << "\n";
    }
    BuildMachine();
    ASSERT_FALSE(HasFatalFailure());
    NRacIo* rac = mMachine->GetRacIo();
    ASSERT_NE(rac, nullptr);
    ASSERT_TRUE(Eventually([&] { return rac->IsConnected(); }));
    ASSERT_TRUE(mPlc->IsRunning());

    int powerOffs = 0;
    TMachineShutdownActions actions(mMachine.get(), std::filesystem::current_path().string(),
                                    allowPowerOff, [&powerOffs] { ++powerOffs; });
    TBusyBoxScreen busyBox(nullptr);
    TShutdownForm form(actions, &busyBox, nullptr);
    ASSERT_TRUE(actions.HasMachineLink());
    form.ShutDownClick();

    EXPECT_EQ(cell.Get("path=\"/io/Shutdown\""), "1") << "the cell is told to shut down";
    EXPECT_EQ(mMachine->GetState(), NPart::PART_STOPPED);
    EXPECT_TRUE(mPlc->WaitForExit(60000)) << "plcsim still runs after Shut Down";
    EXPECT_EQ(powerOffs, allowPowerOff ? 1 : 0);
    mMachine.reset();
}

INSTANTIATE_TEST_SUITE_P(ShutDownOnline, ShutDownOnline, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                             return row.param ? "PowerOffAllowed" : "PowerOffNotAllowed";
                         });

}  // namespace

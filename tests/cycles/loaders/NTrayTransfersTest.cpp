// The tray loader's transfer tables against the transfer fixtures the loader's run on plcsim
// logs: each kind's five transfers, in the order a two-eye tray uses them, name the steps of the
// fixture; and the checks every kind keeps before the arm moves into the machine.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "src/cycles/loaders/NTrayTransfers.h"

namespace {

using NTrayTransfers::Op;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TARVO_FIXTURES_DIR) + "/cycles/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a run of the transfer logs when nothing stops it: its name and every arm motion.
std::string Logged(NTrayTransfers::Transfer transfer) {
    std::string out;
    for (const NTrayTransfers::Step& step : transfer) {
        if (step.op == Op::kLog) {
            out += std::string(step.text) + "\n";
        } else if (step.op == Op::kArm) {
            out += std::string(NTrayTransfers::NameOf(step.arm)) + "\n";
        }
    }
    return out;
}

class TrayTransferTables : public testing::TestWithParam<int> {};

TEST_P(TrayTransferTables, NameTheStepsOfTheKindsFixtureInATwoEyeTraysOrder) {
    const NTrayTransfers::Table& table = NTrayTransfers::Of(GetParam());
    const std::string steps = Logged(table.putLensInMachine) + Logged(table.getAndHoldLens) +
                              Logged(table.putAndGetLensFromMachine) +
                              Logged(table.putFinishedLens) + Logged(table.getLensFromMachine);
    EXPECT_EQ(steps, Fixture("transfers_kind" + std::to_string(GetParam()) + ".txt"));
}

TEST_P(TrayTransferTables, CheckTheMachineAndTheCupBeforeTheArmGoesIn) {
    const NTrayTransfers::Table& table = NTrayTransfers::Of(GetParam());
    for (const NTrayTransfers::Transfer transfer :
         {table.putLensInMachine, table.getLensFromMachine, table.putAndGetLensFromMachine}) {
        bool machineChecked = false;
        for (const NTrayTransfers::Step& step : transfer) {
            machineChecked = machineChecked || step.op == Op::kMachineCheck;
            if (step.op == Op::kArm && step.arm == NTrayTransfers::Arm::kInside) {
                EXPECT_TRUE(machineChecked) << "the clamp and the spindle are checked first";
                break;
            }
        }
    }
    // A raw lens goes down into the chuck only after cup 1 was seen to hold it.
    for (const NTrayTransfers::Transfer transfer :
         {table.putLensInMachine, table.putAndGetLensFromMachine}) {
        bool cupChecked = false;
        for (const NTrayTransfers::Step& step : transfer) {
            if (step.op == Op::kCheckCup1) {
                cupChecked = true;
            } else if (step.op == Op::kArm && step.arm == NTrayTransfers::Arm::kReleaseRaw) {
                EXPECT_TRUE(cupChecked);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrayTransferTables, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& p) {
                             return "Kind" + std::to_string(p.param);
                         });

}  // namespace

// NC programs and job lists through Execute against plcsim's CNC: a program run from select to
// finish, the start failures, a stop and a PLC error that abort a running program, a probing
// program that leaves the probe-data file, job lists that run and fail, and injected faults.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CorvanServerFixture.h"

using testsupport::CorvanServerFixture;
using testsupport::HostReport;
using testsupport::HostReports;

namespace {

constexpr uint8_t kRunNCProgram = 27;
constexpr uint8_t kExecList = 1;
const std::string kStartPosition =
    "ITEM_INIX=0\nITEM_INIY=0\nITEM_INIZ=0\nITEM_INIA=0\nITEM_INIC=0\n";

class CorvanServerNC : public CorvanServerFixture {
protected:
    void SetUp() override {
        CorvanServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        Connect();
        TurnOnDrives();
        ASSERT_TRUE(WaitFor([] { return IsDrivesOn() != 0; }));
        ASSERT_EQ(CloseFrontDoor(), 0);
        ASSERT_TRUE(WaitFor([] { return IsFrontDoorClosed() != 0; }));
    }

    double MachineX() {
        return plc->GetNumber("var=\"BRAchsenInfo\" index=\"0\" field=\"IstPos\"");
    }

    // The job-list file in the data folder, its one item running the NC program `program`.
    std::string WriteJobList(const std::string& name, const std::string& itemLines) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "TASK_ID=Edging\nTASK_END=1\nITEM_ID=Finish\n"
                            << itemLines << "ITEM_END=1\n";
        return path;
    }
};

TEST_F(CorvanServerNC, AProgramRunsFromSelectToFinishAndReportsCmdOk) {
    WriteProgram("G000017", "G01 X12.5 F6000\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "G000017"), 0);
    HostReport done;
    ASSERT_TRUE(WaitForReport(3, kRunNCProgram, &done)) << ReportsText();
    EXPECT_EQ(done.text, "RunNCProgram");
    EXPECT_EQ(CountReports(4), 0) << ReportsText();
    EXPECT_NEAR(MachineX(), 12.5, 1e-3);
    EXPECT_EQ(GetPLCInfo(11), 3);
    const auto selects = Requests(2);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_NE(selects[0].find("p3=\"G000017\""), std::string::npos) << selects[0];
}

TEST_F(CorvanServerNC, ResetHomesTheAxesThroughItsResetProgramAndReportsCmdOk) {
    ASSERT_EQ(Execute(0, 0, nullptr), 0);
    HostReport done;
    ASSERT_TRUE(WaitForReport(3, 0, &done, 30000)) << ReportsText();
    EXPECT_EQ(done.text, "Reset/home");
    EXPECT_EQ(CountReports(4), 0) << ReportsText();
    EXPECT_EQ(GetPLCInfo(2) & 0xFF, 1);  // every axis homed
    for (int axis = 0; axis < 5; ++axis)
        EXPECT_TRUE(IsAxisHome(axis)) << axis;
    EXPECT_TRUE(std::filesystem::exists(ncFolder + "/Reset.cnc"));
}

TEST_F(CorvanServerNC, AToolChangeInstallsTheToolOrFailsWithCmdErrorOnAnEmptyHolder) {
    ASSERT_EQ(Execute(0, 0, nullptr), 0);
    ASSERT_TRUE(WaitForReport(3, 0, nullptr, 30000)) << ReportsText();
    ASSERT_EQ(Execute(7, 3, nullptr), 0);
    HostReport done;
    ASSERT_TRUE(WaitForReport(3, 7, &done, 30000)) << ReportsText();
    EXPECT_EQ(done.text, "Change tool (3)");
    EXPECT_EQ(GetPLCInfo(51), 3);

    // In the host's mode a holder without a tool ends the command with CMD_ERROR.
    HostReports::Instance().Clear();
    plc->Control("<Tool holder=\"5\" present=\"0\"/>");
    ASSERT_EQ(Execute(7, 5, nullptr), 0);
    EXPECT_TRUE(WaitForReport(4, 7, nullptr, 30000)) << ReportsText();
    EXPECT_EQ(CountReports(3), 0) << ReportsText();
}

TEST_F(CorvanServerNC, ProbeCalibrationRunsAfterAReset) {
    ASSERT_EQ(Execute(0, 0, nullptr), 0);
    ASSERT_TRUE(WaitForReport(3, 0, nullptr, 30000)) << ReportsText();
    ASSERT_EQ(Execute(18, 0, nullptr), 0);
    HostReport done;
    ASSERT_TRUE(WaitForReport(3, 18, &done, 60000)) << ReportsText();
    EXPECT_EQ(done.text, "Probe calibration");
    EXPECT_TRUE(std::isfinite(GetFactorZAnalogUpper()));
    EXPECT_TRUE(std::isfinite(GetFactorZAnalogLower()));
}

TEST_F(CorvanServerNC, AProgramThatCannotBeSelectedEndsWithCmdErrorAndTheQueueGoesOn) {
    // No such file: plcsim refuses the select, the server's wait ends with an error.
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Missing"), 0);
    ASSERT_TRUE(WaitForReport(4, kRunNCProgram)) << ReportsText();
    EXPECT_EQ(CountReports(3), 0) << ReportsText();
    EXPECT_TRUE(Requests(4).empty());  // never started
    EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
    // The queue works on.
    HostReports::Instance().Clear();
    WriteProgram("Next", "G01 X1 F6000\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Next"), 0);
    EXPECT_TRUE(WaitForReport(3, kRunNCProgram)) << ReportsText();
}

TEST_F(CorvanServerNC, StopAbortsARunningProgramAndEveryCommandIsReported) {
    WriteProgram("Long", "G01 X100 F60\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Long"), 0);
    ASSERT_EQ(Execute(14, 1, nullptr), 0);  // queued behind the program
    ASSERT_TRUE(WaitFor([] { return GetPLCInfo(11) == 2; })) << ReportsText();
    ASSERT_EQ(Execute(4, 0, nullptr), 0);
    // The program and the clamp command end with CMD_ERROR, the stop with CMD_OK.
    EXPECT_TRUE(WaitForReport(4, kRunNCProgram)) << ReportsText();
    EXPECT_TRUE(WaitForReport(4, 14)) << ReportsText();
    EXPECT_TRUE(WaitForReport(3, 4)) << ReportsText();
    EXPECT_TRUE(WaitFor([] { return GetPLCInfo(11) == 5 || GetPLCInfo(11) == 0; }));
    EXPECT_LT(MachineX(), 100.0);
    EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
}

// A link that stops answering while a program runs: every thread that reads the PLC reports the
// missing answers at once, the program's own status listener among them. The program is aborted
// and the queue takes commands again once the PLC answers.
TEST_F(CorvanServerNC, ALinkThatStopsAnsweringDuringAProgramLeavesTheQueueWorking) {
    WriteProgram("Long", "G01 X100 F60\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Long"), 0);
    ASSERT_TRUE(WaitFor([] { return GetPLCInfo(11) == 2; })) << ReportsText();
    // Longer than a read waits for its answer (5 s server time).
    ASSERT_EQ(plc->Control("<Fault kind=\"link-freeze\" ms=\"" +
                           std::to_string(static_cast<int>(8000 / kScale)) + "\"/>"),
              "<Ok/>");
    EXPECT_TRUE(WaitForReport(4, kRunNCProgram)) << ReportsText();
    // A command queued afterwards is carried out: nothing holds the queue.
    std::atomic<bool> queued{false};
    std::thread host([&queued] {
        Execute(14, 1, nullptr);
        queued = true;
    });
    const bool answered = WaitFor([&queued] { return queued.load(); });
    if (!answered) {
        host.detach();  // the queue is locked for good; the test fails below
    } else {
        host.join();
    }
    ASSERT_TRUE(answered) << ReportsText();
    EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }, 60000)) << ReportsText();
}

TEST_F(CorvanServerNC, APlcErrorDuringAProgramIsReportedAndAbortsIt) {
    // The spindle may not start with the door open: plcsim raises PLC error 101 and aborts.
    ASSERT_EQ(OpenFrontDoor(), 0);
    ASSERT_TRUE(WaitFor([] { return IsFrontDoorOpen() != 0; }));
    WriteProgram("Spin", "G01 X5 F6000\nS12000\nM209\nG01 X50 F600\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Spin"), 0);
    EXPECT_TRUE(WaitForReport(7, 101)) << ReportsText();
    EXPECT_TRUE(WaitForReport(4, kRunNCProgram)) << ReportsText();
    EXPECT_EQ(CountReports(3), 0) << ReportsText();
    EXPECT_TRUE(WaitFor([] { return IsErrorState() != 0; }));
    EXPECT_EQ(AcknowledgeErrors(), 0);
}

TEST_F(CorvanServerNC, AProbingProgramLeavesTheProbeFileAndReportsProbingFinishedOnce) {
    std::filesystem::remove(ncFolder + "/probe_data.txt");
    WriteProgram("Probe1", "M206\nM210\nM204\nG01 C90 F36000\nM205\nM207\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Probe1"), 0);
    ASSERT_TRUE(WaitForReport(3, kRunNCProgram)) << ReportsText();
    EXPECT_EQ(CountReports(8), 1) << ReportsText();
    std::ifstream file(ncFolder + "/probe_data.txt");
    std::string row;
    ASSERT_TRUE(std::getline(file, row));
    double x = 0, c = 0, z = 0;
    int lower = 0, upper = 0;
    EXPECT_EQ(std::sscanf(row.c_str(), "%lf %lf %lf %d %d", &x, &c, &z, &lower, &upper), 5) << row;
}

TEST_F(CorvanServerNC, AJobListRunsItsItemProgramAndReportsExeOk) {
    ASSERT_EQ(Execute(6, 1, nullptr), 0);  // the tool on the spindle must be known
    ASSERT_TRUE(WaitForReport(3, 6)) << ReportsText();
    WriteProgram("Item1", "G01 X7.5 F6000\nM30\n");
    const std::string list = WriteJobList(
        "Edging.txt", "ITEM_FILE=" + ncFolder +
                          "/Item1.cnc\nITEM_TOOL=1\nITEM_INIX=0\nITEM_INIY=0\nITEM_INIZ=0\n"
                          "ITEM_INIA=0\n"
                          "ITEM_INIC=0\n");
    ASSERT_EQ(Execute(kExecList, 42, list.c_str()), 0);
    HostReport done;
    ASSERT_TRUE(WaitForReport(1, 42, &done)) << ReportsText();
    EXPECT_EQ(done.text, "Execute list");
    EXPECT_EQ(CountReports(2), 0) << ReportsText();
    EXPECT_NEAR(MachineX(), 7.5, 1e-3);
}

// Lists the server refuses before anything runs: each ends with EXE_ERROR for its list ID.
TEST_F(CorvanServerNC, BadJobListsEndWithExeErrorAndTouchNothingOutsideTheServerFolders) {
    WriteProgram("Item1", "G01 X7.5 F6000\nM30\n");
    const std::string starts = "ITEM_INIX=0\nITEM_INIY=0\nITEM_INIZ=0\nITEM_INIA=0\nITEM_INIC=0\n";
    const std::string outside = std::filesystem::temp_directory_path().string() +
                                "/corvan-outside-" + std::to_string(::getpid()) + ".txt";
    std::ofstream(outside) << "keep me\n";
    struct Case {
        const char* what;
        std::string itemLines;
    };
    const std::vector<Case> cases = {
        {"no start position", "ITEM_FILE=" + ncFolder + "/Item1.cnc\n"},
        {"program file missing", "ITEM_FILE=" + ncFolder + "/Nothing.cnc\n" + starts},
        {"bad ITEM_CMD", "ITEM_FILE=" + ncFolder + "/Item1.cnc\nITEM_CMD=m200\n" + starts},
        {"program outside", "ITEM_FILE=" + outside + "\n" + starts},
        {"probe factors the conversions cannot use",
         "ITEM_FILE=" + ncFolder + "/Item1.cnc\nITEM_DATA=" + ncFolder + "/out.txt\n" + starts},
        {"data file outside",
         "ITEM_FILE=" + ncFolder + "/Item1.cnc\nITEM_DATA=" + outside + "\n" + starts},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostReports::Instance().Clear();
        const std::string list = WriteJobList("Bad.txt", c.itemLines);
        ASSERT_EQ(Execute(kExecList, ++id, list.c_str()), 0);
        EXPECT_TRUE(WaitForReport(2, id)) << ReportsText();
        EXPECT_EQ(CountReports(1), 0) << ReportsText();
        EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    std::filesystem::remove(outside);
    EXPECT_TRUE(Requests(4).empty());
}

// The item program is written into the NC folder before the CNC selects it; where it cannot be
// written the list fails with the write error, and nothing is selected or started: the CNC would
// otherwise run whatever stands under that name.
TEST_F(CorvanServerNC, AJobListWhoseProgramCannotBeWrittenFailsAndStartsNothing) {
    ASSERT_EQ(Execute(6, 1, nullptr), 0);
    ASSERT_TRUE(WaitForReport(3, 6)) << ReportsText();
    WriteProgram("Item1", "G01 X7.5 F6000\nM30\n");
    // A folder where the program's file goes: no file can be renamed over it, root or not.
    std::filesystem::create_directory(ncFolder + "/Item1_Item1.cnc");
    const std::string list = WriteJobList(
        "Edging.txt", "ITEM_FILE=" + ncFolder + "/Item1.cnc\nITEM_TOOL=1\n" + kStartPosition);
    ASSERT_EQ(Execute(kExecList, 43, list.c_str()), 0);
    HostReport failed;
    ASSERT_TRUE(WaitForReport(2, 43, &failed)) << ReportsText();
    EXPECT_NE(failed.text.find("could not be written"), std::string::npos) << failed.text;
    EXPECT_EQ(CountReports(1), 0) << ReportsText();
    EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
    EXPECT_TRUE(Requests(2).empty()) << "a program that was not written was selected";
    EXPECT_TRUE(Requests(4).empty()) << "a program that was not written was started";
    std::filesystem::remove(ncFolder + "/Item1_Item1.cnc");
}

// An item asking for a chuck pressure sets it only while the clamp is over the lens. With the
// clamp away its program runs, and once it has ended the pressure can no longer be set: the list
// fails with 504 instead of waiting for good.
TEST_F(CorvanServerNC, AChuckPressureThatCanNoLongerStartFailsTheListAfterItsProgram) {
    ASSERT_EQ(PivotLensClampOpen(), 0);
    ASSERT_TRUE(WaitFor([] { return IsPivotLensClampOpen() != 0; }));
    ASSERT_EQ(Execute(6, 1, nullptr), 0);
    ASSERT_TRUE(WaitForReport(3, 6)) << ReportsText();
    WriteProgram("Item1", "G01 X7.5 F6000\nM30\n");
    const std::string list =
        WriteJobList("Edging.txt", "ITEM_FILE=" + ncFolder + "/Item1.cnc\nITEM_TOOL=1\n" +
                                       "ITEM_CHUCK=40\n" + kStartPosition);
    ASSERT_EQ(Execute(kExecList, 44, list.c_str()), 0);
    HostReport failed;
    ASSERT_TRUE(WaitForReport(2, 44, &failed, 30000)) << ReportsText();
    EXPECT_NE(failed.text.find("the chuck pressure step never started"), std::string::npos)
        << failed.text;
    EXPECT_EQ(CountReports(1), 0) << ReportsText();
    EXPECT_EQ(Requests(4).size(), 1u) << "the item's program runs before the list fails";
    EXPECT_NEAR(MachineX(), 7.5, 1e-3);
    EXPECT_TRUE(Requests(66).empty()) << "no chuck pressure is set with the clamp away";
    EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
}

// A program started on the CNC by someone else (here the host's raw requests) keeps it busy: a
// queued program is refused with 201 and never selected, and the running one goes on.
TEST_F(CorvanServerNC, AProgramStartWhileTheCncIsBusyIsRefusedAndLeavesTheRunningProgram) {
    WriteProgram("Long", "G01 X100 F60\nM30\n");
    ASSERT_TRUE(SendPLCRequest(2, 1, 0.0, "Long", 0, 0.0));
    ASSERT_TRUE(WaitFor([] { return GetPLCInfo(11) == 1; })) << GetPLCInfo(11);
    ASSERT_TRUE(SendPLCRequest(4, 1, 0.0, "", 0, 0.0));
    ASSERT_TRUE(WaitFor([] { return GetPLCInfo(11) == 2; })) << GetPLCInfo(11);
    WriteProgram("Other", "G01 X1 F6000\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Other"), 0);
    HostReport failed;
    ASSERT_TRUE(WaitForReport(4, kRunNCProgram, &failed)) << ReportsText();
    EXPECT_EQ(failed.text, "The CNC is busy with another program.");
    EXPECT_EQ(CountReports(3), 0) << ReportsText();
    EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
    EXPECT_EQ(Requests(2).size(), 1u) << "the server selected its program on a busy CNC";
    EXPECT_EQ(Requests(3).size(), 0u) << "the server deselected the running program";
    EXPECT_EQ(GetPLCInfo(11), 2) << "the running program was disturbed";
}

TEST_F(CorvanServerNC, AnInjectedCncAbortEndsTheProgramWithCmdError) {
    WriteProgram("Long", "G01 X100 F60\nM30\n");
    ASSERT_EQ(Execute(kRunNCProgram, 0, "Long"), 0);
    ASSERT_TRUE(WaitFor([] { return GetPLCInfo(11) == 2; })) << ReportsText();
    EXPECT_NE(plc->Control("<Fault kind=\"cnc-abort\"/>").find("Ok"), std::string::npos);
    EXPECT_TRUE(WaitForReport(4, kRunNCProgram)) << ReportsText();
    EXPECT_EQ(CountReports(3), 0) << ReportsText();
}

}  // namespace

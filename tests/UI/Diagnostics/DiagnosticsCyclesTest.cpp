// The diagnostics screen's Cycle and Error Log pages (offscreen platform). The error log read from
// a growing file; the operation modes over an offline machine, and that a show changes no mode;
// a refused measurement is reported; the chuck loop test on plcsim: start, count, stop, its end
// while the screen is hidden, and a restart while it runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DiagnosticsOfflineRig.h"
#include "Items/PasswordScript.h"
#include "LayoutCheck.h"
#include "Misc/RecordingErrorHandler.h"
#include "UI/App/MainScreens.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsErrorLog.h"
#include "UI/Diagnostics/DiagnosticsRestore.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Items/StatusBar.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "src/cycles/machinetests/NChuckTest.h"
#include "src/cycles/machinetests/NLensDriftMeasurement.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/utils/core/NMessageService.h"

namespace diagnosticscycles {

void EnsureApplication() {
    uitest::EnsureApplication("ui_diagnostics");
}

// A null widget counts as not shown, so a control that findChild misses makes the check fail
// instead of crashing. isHidden asks for the widget's own hidden flag, so a control that sits on
// an unselected page still counts as shown.
bool Shown(QWidget* w) {
    return w != nullptr && !w->isHidden();
}

// Shows the page, checks its layout, and saves its picture where asked for.
void CheckPage(TDiagnosticsForm& screen, int page, const char* picture) {
    screen.GetPages()->setCurrentIndex(page);
    // The page switch only queues some of the layout and show events; they have to run before the
    // geometry is checked or grabbed.
    QCoreApplication::processEvents();
    const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(screen);
    EXPECT_TRUE(findings.empty()) << uitest::DescribeLayout(findings);
    // With the variable unset or empty only the layout check runs and no picture is written.
    if (const QByteArray folder = qgetenv("TARVO_SCREENSHOT_DIR"); !folder.isEmpty()) {
        screen.grab().save(QString::fromUtf8(folder) + "/" + QString::fromUtf8(picture));
    }
}

// ---------------------------------------------------------------- the error log's reader

class ErrorLogFile : public ::testing::Test {
protected:
    // The process id in the name keeps test runs side by side from sharing one file. The removal
    // clears what an earlier process with the same id may have left, because the first test starts
    // with no file at all.
    void SetUp() override {
        mPath = (std::filesystem::temp_directory_path() /
                 ("diagnostics-errorlog-" + std::to_string(::getpid()) + ".log"))
                    .string();
        std::filesystem::remove(mPath);
    }
    void TearDown() override { std::filesystem::remove(mPath); }
    // Binary mode keeps "\r\n" and "\n" exactly as the test wrote them. The stream closes at the
    // end of the call, so the reader that looks next finds the bytes in the file.
    void Append(const std::string& text) {
        std::ofstream file(mPath, std::ios::binary | std::ios::app);
        file << text;
    }
    // Truncation makes the file shorter than what a reader has already consumed whenever the new
    // text is shorter, which is how the tests bring about a restart.
    void Replace(const std::string& text) {
        std::ofstream file(mPath, std::ios::binary | std::ios::trunc);
        file << text;
    }
    std::string mPath;
};

TEST_F(ErrorLogFile, OnlyCompleteLinesWithAKeywordAreTakenOnceAndInFileOrder) {
    // One reader serves the whole test, because it remembers between calls how far it has read.
    TErrorLogReader reader(mPath);
    EXPECT_TRUE(reader.Read().lines.empty()) << "no file yet: empty";
    // The four pieces each try one rule: the first ends in "\r\n" and must come back without the
    // carriage return, the second has neither keyword, the third has both but may be listed only
    // once, and the fourth has no line feed yet.
    Append(
        "a -> RUNTIME ERROR: (1:2) first\r\n"
        "b -> UPDATE: (1:2) not an error\n"
        "c -> CMD_ERROR: (3:4) RUNTIME both words\n"
        "d -> CMD_ERROR: (5:6) spl");
    TErrorLogReader::TRead read = reader.Read();
    EXPECT_FALSE(read.restarted);
    EXPECT_EQ(read.lines, (std::vector<std::string>{"a -> RUNTIME ERROR: (1:2) first",
                                                    "c -> CMD_ERROR: (3:4) RUNTIME both words"}));
    EXPECT_TRUE(reader.Read().lines.empty()) << "the split line waits for its line feed";
    // The first half, "d -> CMD_ERROR: (5:6) spl", was in the file at the last two reads. Together
    // with "it line" it must come back as one entry, so the reader may not skip past an unfinished
    // line.
    Append("it line\nRUNTIME last\n");
    read = reader.Read();
    EXPECT_EQ(read.lines,
              (std::vector<std::string>{"d -> CMD_ERROR: (5:6) split line", "RUNTIME last"}));
    EXPECT_TRUE(reader.Read().lines.empty()) << "nothing read twice";
}

TEST_F(ErrorLogFile, AShrunkOrMissingFileStartsTheListAnew) {
    TErrorLogReader reader(mPath);
    Append("RUNTIME one\nRUNTIME two\n");
    EXPECT_EQ(reader.Read().lines.size(), 2u);
    // The file held 24 bytes, all read; the new text has 14. A size below the read position is the
    // sign of a new file, so the reader reports a restart and reads from the beginning.
    Replace("CMD_ERROR new\n");
    TErrorLogReader::TRead read = reader.Read();
    EXPECT_TRUE(read.restarted);
    EXPECT_EQ(read.lines, std::vector<std::string>{"CMD_ERROR new"});
    std::filesystem::remove(mPath);
    // Going from 14 bytes to no file is a shrink and is reported as a restart. At the next read
    // the position is already 0, so a file that is still missing is no news.
    EXPECT_TRUE(reader.Read().restarted) << "a file that went away counts as empty";
    EXPECT_FALSE(reader.Read().restarted) << "once";
    // The append creates the file again, and its first line must be found, which shows that the
    // position went back to the start with the removal.
    Append("RUNTIME again\n");
    EXPECT_EQ(reader.Read().lines, std::vector<std::string>{"RUNTIME again"});
}

// ---------------------------------------------------------------- offline machine

class DiagnosticsCyclesOffline : public DiagnosticsOfflineRig {
protected:
    // The operator picks the entry of the mode (the entries in the order of their values).
    void Choose(int32_t mode) {
        // The handler takes the index of the entry, not the mode. The two are equal up to 6, but
        // mode 100 is entry 7.
        const int32_t values[] = {0, 1, 2, 3, 4, 5, 6, 100};
        for (int i = 0; i < 8; ++i) {
            if (values[i] == mode) {
                mScreen->Cycles().OperationModeChosen(i);
            }
        }
        // A mode that is not in the table calls no handler and fails here, unless it is already
        // set. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(mRun.operationMode.load(), mode);
    }
    // True only when all four controls are shown. A false result therefore means that at least one
    // is hidden, not that each of them is.
    bool ChuckLoopControlsShown() {
        return Shown(mScreen->Button("StartButton")) && Shown(mScreen->Button("StopButton")) &&
               Shown(mScreen->Edit("CycleCountEdit")) &&
               Shown(mScreen->findChild<QLabel*>("CycleCountLabel"));
    }
};

TEST_F(DiagnosticsCyclesOffline, EachModeSetsTheRunSettingsTheJobScreensStartReads) {
    struct Case {
        int32_t mode;
        int32_t loopCount;
        bool chuckLoopControls;
    };
    // The order matters. Modes with 10000 and with 0 loops alternate, so a count left over from
    // the case before is noticed. Mode 6 sets no count: its 10000 is the one mode 5 left. Mode 1
    // comes last because it also shows a warning.
    const Case cases[] = {{2, 10000, false}, {0, 0, false},    {3, 10000, false}, {4, 0, false},
                          {5, 10000, false}, {6, 10000, true}, {100, 0, false},   {1, 0, false}};
    ASSERT_EQ(mScreen->Cycles().GetOperationModeBox()->count(), 8);
    EXPECT_EQ(mScreen->Cycles().GetOperationModeBox()->itemText(6), "Chuck Loop Mode");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Choose(c.mode);
        EXPECT_EQ(mRun.operationMode.load(), c.mode);
        EXPECT_EQ(mRun.loopCount.load(), c.loopCount) << "Chuck Loop Mode keeps the count";
        EXPECT_EQ(mRun.cycleLoopMode.load(), c.mode == 1);
        EXPECT_EQ(ChuckLoopControlsShown(), c.chuckLoopControls);
        if (c.chuckLoopControls) {
            // The picture is taken in the one mode that shows the loop controls, so the layout
            // check covers them too.
            CheckPage(*mScreen, TDiagnosticsForm::kCyclePage, "diagnostics-cycle-chuck-loop.png");
        }
    }
    // The cone warning each time Cycle Loop Mode is chosen (here once, the last case).
    const std::vector<NScriptedMessageService::NShownBox> shown = mMessages.GetShown();
    // The list has gathered the boxes of all eight choices, so a size of 1 also proves that the
    // other seven modes showed none.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Warning");
    EXPECT_NE(shown[0].text.find("empty cones"), std::string::npos);

    // Each click flips the box, and the run setting must follow at once, with no event processing
    // between click and check.
    mScreen->Check("StopOnErrorCheckBox")->click();
    EXPECT_TRUE(mRun.stopOnError.load());
    mScreen->Check("StopOnErrorCheckBox")->click();
    EXPECT_FALSE(mRun.stopOnError.load());
}

TEST_F(DiagnosticsCyclesOffline, ShowingTheScreenNeverChangesTheOperationMode) {
    Choose(6);
    ASSERT_TRUE(ChuckLoopControlsShown());
    // Hiding and showing runs what the screen does on each show. That step hides the chuck loop
    // controls again but must leave the run settings alone.
    mScreen->hide();
    mScreen->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(mRun.operationMode.load(), 6) << "the mode stays";
    EXPECT_FALSE(ChuckLoopControlsShown()) << "until Chuck Loop Mode is chosen again";
    // A mode the program set elsewhere (the probe test's 3 with 100 loops) survives a show and
    // is what the box shows.
    mRun.operationMode.store(3);
    // These stores go past the screen, so nothing tells the combo box or the check box. They catch
    // up only at the next show, which is why the screen is hidden and shown again below.
    mRun.loopCount.store(100);
    mRun.stopOnError.store(true);
    mScreen->hide();
    mScreen->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(mRun.operationMode.load(), 3);
    EXPECT_EQ(mRun.loopCount.load(), 100);
    EXPECT_EQ(mScreen->Cycles().GetOperationModeBox()->currentText(), "Probe Repeatability Mode");
    EXPECT_TRUE(mScreen->Check("StopOnErrorCheckBox")->isChecked());
    EXPECT_TRUE(mScreen->LeaveScreen());
    EXPECT_EQ(mRun.operationMode.load(), 3) << "leaving stores nothing into the mode either";
}

TEST_F(DiagnosticsCyclesOffline, AMeasurementTheMachineRefusesIsReportedAndTheBusyBoxCloses) {
    for (const char* button : {"LensDriftTestButton", "RunOutTestButton"}) {
        SCOPED_TRACE(button);
        // The reports of the first button are still in the list when the second one is tried, so
        // each pass compares with its own starting count.
        const size_t before = mReports.Codes().size();
        bool modal = false;
        // The click below does not return while the modal box is open, so the look at the box has
        // to be queued before it and runs inside the box's own event loop. Capturing by reference
        // works because the variable lives until the end of the pass.
        QTimer::singleShot(0, mScreen.get(), [&] {
            auto* busy = mScreen->findChild<QDialog*>();
            modal = busy != nullptr && QApplication::activeModalWidget() == busy;
        });
        // Returns once the measurement's end closed the modal busy box.
        mScreen->Button(button)->click();
        EXPECT_TRUE(modal) << "the busy box is shown modally";
        // The box may close before the screen has let go of the measurement. That last step comes
        // through the event queue, so events are processed between the checks.
        ASSERT_TRUE(Eventually([&] {
            QCoreApplication::processEvents();
            return mScreen->Cycles().GetMeasurement() == nullptr;
        }));
        EXPECT_EQ(mReports.Codes().size(), before + 1) << "the failure is reported";
        // The dialog stays a child of the screen after it closes, so it can still be found and
        // must be invisible rather than gone.
        auto* busy = mScreen->findChild<QDialog*>();
        ASSERT_NE(busy, nullptr);
        EXPECT_FALSE(busy->isVisible());
    }
}

TEST_F(DiagnosticsCyclesOffline, TheErrorLogPageListsTheLogsPlcErrors) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("diagnostics-page-" + std::to_string(::getpid()) + ".log"))
                                 .string();
    {
        // The inner block closes the stream, so the three lines are in the file before the page
        // reads it.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "x -> RUNTIME ERROR: (1:1) a\ny -> START: (1:1) b\nz -> CMD_ERROR: (2:2) c\n";
    }
    mScreen->ErrorLog().SetErrorLogPath(path);
    mScreen->ErrorLog().UpdateErrorLog();
    QListWidget* list = mScreen->ErrorLog().GetErrorLog();
    // Of the three lines the START line has neither keyword, so entry 1 of the list is the third
    // line of the file.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "z -> CMD_ERROR: (2:2) c");
    CheckPage(*mScreen, TDiagnosticsForm::kErrorLogPage, "diagnostics-error-log.png");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // At 8 bytes the file is shorter than what was read, so the two old entries must go. A
        // line that is nothing but the keyword still counts, which leaves one entry.
        file << "RUNTIME\n";
    }
    mScreen->ErrorLog().UpdateErrorLog();
    ASSERT_EQ(list->count(), 1) << "a shrunk file clears the list";
    EXPECT_TRUE(mScreen->ErrorLog().GetErrorLogTimer()->isActive())
        << "also while another page shows";
    std::filesystem::remove(path);
}

TEST_F(DiagnosticsCyclesOffline, TheProbeTestsQuestionCancelledChangesNothingAndOkSetsItsMode) {
    // The temp folder gets both a subfolder and a file, because OK must delete the file and spare
    // the folder.
    std::filesystem::create_directories("temp/kept");
    std::ofstream("temp/old.csv") << "1\n";
    // Answers are queued before the click, since the question is asked and answered inside it. 2
    // stands for Cancel and 1 for OK.
    mMessages.QueueAnswer(2);
    mScreen->Button("TestProbeButton")->click();
    ASSERT_EQ(mMessages.GetShown().size(), 1u);
    EXPECT_EQ(mMessages.GetShown()[0].caption, "Probe Repeatability Test");
    // 49 is 48 + 1, and the 1 is the same OK/Cancel flag that the Restore All question uses alone.
    EXPECT_EQ(mMessages.GetShown()[0].flags, 49u);
    EXPECT_EQ(mRun.operationMode.load(), 0);
    EXPECT_FALSE(mRun.stopOnError.load());
    EXPECT_TRUE(std::filesystem::exists("temp/old.csv")) << "Cancel: the temp folder stays";

    mMessages.QueueAnswer(1);
    mScreen->Button("TestProbeButton")->click();
    EXPECT_EQ(mRun.operationMode.load(), 3);
    EXPECT_EQ(mRun.loopCount.load(), 100);
    EXPECT_TRUE(mRun.stopOnError.load());
    EXPECT_FALSE(mRun.cycleLoopMode.load());
    EXPECT_TRUE(mScreen->Check("StopOnErrorCheckBox")->isChecked());
    // The run settings now say mode 3 while the box still shows the entry for mode 0. The two
    // agree again only after the next show of the screen.
    EXPECT_EQ(mScreen->Cycles().GetOperationModeBox()->currentText(), "Normal Operation")
        << "the box is not changed";
    EXPECT_FALSE(std::filesystem::exists("temp/old.csv")) << "the temp folder's files go";
    EXPECT_TRUE(std::filesystem::exists("temp/kept")) << "its folders stay";
}

// Restore All over the shipped tools and two materials: Cancel keeps a changed value, OK brings
// it back.
class DiagnosticsRestoreAll : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        NMachineFolders::CopyMissingSetupFiles(TARVO_SHIPPED_SETUP_DIR, "setup");
        // This comes after the copy and truncates, so these two materials replace a copied file of
        // the same name. It comes before BuildOffline so that the machine is built over them, with
        // RoughChuck 6 and 5.
        std::ofstream("setup/MaterialDefaults.xml", std::ios::trunc)
            << "<?xml version=\"1.0\"?>\n<root><Type name=\"Standard\">" << Material(1, "6")
            << Material(2, "5") << "</Type></root>\n";
        WriteHardware({{"technicianType", "1"}});
        BuildOffline();
        EnsureApplication();
        NUiMessages::SetService(&mMessages);
        mTools = mMachine->GetToolStore()->GetTools();
        // The tools belong to the machine's tool store and are only borrowed here. The
        // program-wide settings get the pointer as well, so TearDown has to take it back before
        // the machine goes.
        NSetup::Program().SetToolCatalogue(mTools);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    // Builds one material element by hand. Material(2, "5") gives an element Material002 with ID
    // 2, Name Mat2 and RoughChuck 5. The two zeros are fixed text, so only the numbers 1 to 9 give
    // a three-digit name.
    static std::string Material(int number, const char* roughChuck) {
        const std::string id = "Material00" + std::to_string(number);
        auto value = [](const std::string& name, const std::string& text) {
            return "<" + name + " valid=\"yes\" empty=\"no\">" + text + "</" + name + ">";
        };
        return "<" + id + ">" + value("ID", std::to_string(number)) +
               value("Name", "Mat" + std::to_string(number)) + value("RoughChuck", roughChuck) +
               "</" + id + ">";
    }
    // The order counts: the screen goes while the machine and the message service it uses still
    // exist, then the program-wide pointers to the tools and to mMessages are cleared, and only
    // then does the base class take down the machine.
    void TearDown() override {
        mScreen.reset();
        NSetup::Program().SetToolCatalogue(nullptr);
        NUiMessages::SetService(nullptr);
        MachineRig::TearDown();
    }

    NScriptedMessageService mMessages;
    TScreenContext mContext;
    NListOfTools* mTools = nullptr;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

TEST_F(DiagnosticsRestoreAll, CancelKeepsTheValuesAndOkRestoresEveryMaterialsDefaults) {
    ASSERT_NE(mTools, nullptr);
    NListOfMaterials* materials = mTools->GetMaterials();
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->GetMaterialCount(), 2u);
    NMaterial* last = materials->GetMaterialAt(1);
    const double shipped = last->mRoughChuck.GetValue();
    ASSERT_DOUBLE_EQ(shipped, 5.0);
    // The shipped value is 5.0, so the catalogue now holds 6.0. After Cancel it must still be 6.0
    // and after OK 5.0 again.
    last->mRoughChuck.SetValue(shipped + 1.0);
    mMessages.QueueAnswer(2);
    mScreen->Button("RestoreAll")->click();
    ASSERT_EQ(mMessages.GetShown().size(), 1u);
    EXPECT_EQ(mMessages.GetShown()[0].caption, "Restore All");
    EXPECT_EQ(mMessages.GetShown()[0].flags, 1u) << "OK/Cancel, no icon";
    EXPECT_DOUBLE_EQ(last->mRoughChuck.GetValue(), shipped + 1.0);
    mMessages.QueueAnswer(1);
    mScreen->Button("RestoreAll")->click();
    EXPECT_DOUBLE_EQ(last->mRoughChuck.GetValue(), shipped);
    // The values were already restored by the click, yet the full number comes back: the result
    // counts the combinations of material, tool number and page that were handled, not the values
    // that changed. The int64_t makes the product a 64-bit one.
    EXPECT_EQ(RestoreAllProcessDefaults(NSetup::Program(), TDiagnosticsForm::kMaterialPages),
              int64_t{materials->GetMaterialCount()} * mTools->GetHighestToolId() *
                  TDiagnosticsForm::kMaterialPages);
    NSetup::Program().SetToolCatalogue(nullptr);
    EXPECT_EQ(RestoreAllProcessDefaults(NSetup::Program(), TDiagnosticsForm::kMaterialPages), 0)
        << "no catalogue: nothing";
}

// Restore All rewrites every material's values: with "ProtectMaterial" on and the lock closed it
// asks for the code before its question, and Exit leaves the catalogue and setup/ byte for byte
// as they were (a second touch asks again); with the setting off it asks nothing.
TEST_F(DiagnosticsRestoreAll, TheClosedLockAnsweredWithExitRestoresNothing) {
    ASSERT_NE(mTools, nullptr);
    NSetup& settings = NSetup::Program();
    TPasswordForm lock(settings, nullptr);
    uitest::PasswordScript script(lock);
    mContext.accessLock = &lock;
    // The screen from SetUp was built while the context had no lock, so a new one is built with
    // the lock in place.
    mScreen =
        std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
    mScreen->show();
    QCoreApplication::processEvents();
    NMaterial* last = mTools->GetMaterials()->GetMaterialAt(1);
    const double shipped = last->mRoughChuck.GetValue();
    last->mRoughChuck.SetValue(shipped + 1.0);
    // The changed value is saved before the snapshot is taken, so the files in the snapshot
    // already hold it and only a later change can make a difference.
    ASSERT_TRUE(mTools->GetSetupSystem().SaveFiles(true));
    const auto files = uitest::FolderBytes("setup");
    settings.ProtectMaterial = 1;
    for (int touch = 1; touch <= 2; ++touch) {
        mScreen->Button("RestoreAll")->click();
        EXPECT_EQ(script.GetShownCount(), touch) << "the lock asks first";
        // No answer is queued in this loop, and the list of shown boxes must stay empty: the code
        // is asked for before the question, and refusing it ends the action.
        EXPECT_TRUE(mMessages.GetShown().empty()) << "no question after a refusal";
        EXPECT_DOUBLE_EQ(last->mRoughChuck.GetValue(), shipped + 1.0);
    }
    // A second save carries the values in memory to disk. Had a touch restored something without
    // saving it, the files would now differ from the snapshot.
    ASSERT_TRUE(mTools->GetSetupSystem().SaveFiles(true));
    EXPECT_TRUE(uitest::FolderBytes("setup") == files) << "nothing written under setup/";
    settings.ProtectMaterial = 0;
    mMessages.QueueAnswer(1);
    mScreen->Button("RestoreAll")->click();
    // The count is still 2, from the two touches above, so this third touch went straight to the
    // question.
    EXPECT_EQ(script.GetShownCount(), 2) << "an unprotected material screen: no code";
    EXPECT_DOUBLE_EQ(last->mRoughChuck.GetValue(), shipped);
    settings.ProtectMaterial = 1;
    // The lock is a local of this test and is gone before TearDown runs, so the screen that uses
    // it has to be destroyed here and the context's pointer cleared.
    mScreen.reset();
    mContext.accessLock = nullptr;
}

// Restore All through the registry, as the program builds the screens: the material screen,
// built and hidden, shows the rows of its material as the catalogue holds them afterwards,
// whichever way the question was answered.
TEST_F(DiagnosticsRestoreAll, TheMaterialScreenShowsItsRowsAnewAfterOkAndAfterCancel) {
    TScreenRegistry registry(mContext);
    RegisterMainScreens(registry);
    // The material screen is shown first so that it is built and has a current material. Showing
    // the diagnostics screen then hides it, but the registry keeps it.
    ASSERT_TRUE(registry.Show(TScreenId::Material, nullptr));
    auto* material = dynamic_cast<TMaterialForm*>(registry.Made(TScreenId::Material));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->CurrentMaterial(), nullptr);
    ASSERT_TRUE(registry.Show(TScreenId::Diagnostics, material));
    auto* diagnostics = dynamic_cast<TDiagnosticsForm*>(registry.Current());
    ASSERT_NE(diagnostics, nullptr);
    NMaterial* shown = material->CurrentMaterial();
    auto* chuck = material->findChild<QLineEdit*>("MaterialRoughChuck");
    ASSERT_NE(chuck, nullptr);
    const double shipped = shown->mRoughChuck.GetValue();

    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer == 1 ? "OK" : "Cancel");
        // The value changes in the catalogue only, and the hidden screen is not told. Its edit
        // field can match afterwards only if Restore All makes it read its rows again. With a
        // shipped 6, the Cancel pass expects 8 and the OK pass 6.
        shown->mRoughChuck.SetValue(shipped + 2.0);
        mMessages.QueueAnswer(answer);
        diagnostics->Button("RestoreAll")->click();
        const double now = shown->mRoughChuck.GetValue();
        EXPECT_DOUBLE_EQ(now, answer == 1 ? shipped : shipped + 2.0);
        EXPECT_DOUBLE_EQ(chuck->text().toDouble(), now)
            << "the hidden material screen shows what the catalogue now holds";
    }
    registry.Clear();
}

// ---------------------------------------------------------------- chuck test on plcsim

class DiagnosticsChuckTestOnPlc : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
        // A fatal failure inside StartMachine returns only from that function, so it is asked for
        // here. After it the test body is skipped but TearDown still runs, which the empty mScreen
        // allows.
        if (HasFatalFailure()) {
            return;
        }
        EnsureApplication();
        NUiMessages::SetService(&mMessages);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mLinks.runSettings = &mRun;
        // Records each call in order, null pointers included, because a null tells the watcher to
        // let go of its cycle.
        mContext.watchCycle = [this](NCycle* cycle) {
            std::lock_guard<std::mutex> guard(mWatchedLock);
            mWatched.push_back(cycle);
        };
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine),
                                               nullptr, std::function<void()>(), &mLinks);
        mScreen->show();
        QCoreApplication::processEvents();
        // The argument is the entry's index, which for this mode equals its value. The choice also
        // brings up the Start and Stop buttons.
        mScreen->Cycles().OperationModeChosen(6);  // Chuck Loop Mode
    }
    void TearDown() override {
        // The screen goes first, while the machine, the links and the message service it was given
        // are still there.
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        CycleRig::TearDown();
    }
    // The end of a test and the status tick reach the screen through Qt's event loop. No loop runs
    // in a test body, so the events are processed here before each check.
    bool Serve(const std::function<bool()>& done) {
        return Eventually([&] {
            QCoreApplication::processEvents();
            return done();
        });
    }
    // -1 means that no test exists, which keeps it apart from 0, a test that has not yet finished
    // a loop.
    int32_t Count() {
        NChuckTest* test = mScreen->Cycles().GetChuckTest();
        return test != nullptr ? test->GetCycleCount() : -1;
    }
    // The buttons are asked for as well as the pointer, so a test that was freed without giving
    // Start back does not count as ended.
    bool Ended() {
        return mScreen->Cycles().GetChuckTest() == nullptr &&
               mScreen->Button("StartButton")->isEnabled() &&
               !mScreen->Button("StopButton")->isEnabled();
    }

    // Returns a copy made under the lock, so the caller can read it freely. The cycles in it may
    // have been freed since, so the pointers are only good for comparing.
    std::vector<NCycle*> Watched() {
        std::lock_guard<std::mutex> guard(mWatchedLock);
        return mWatched;
    }

    misctest::RecordingErrorHandler mReports{"history.txt"};
    NScriptedMessageService mMessages;
    TRunSettings mRun;
    TScreenContext mContext;
    TDiagnosticsLinks mLinks;
    std::mutex mWatchedLock;
    std::vector<NCycle*> mWatched;
    // Declared last and so destroyed first, before the context, links, run settings and lock that
    // it or its callbacks use.
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

TEST_F(DiagnosticsChuckTestOnPlc, StartCountsTheLoopsAndStopEndsTheTest) {
    ASSERT_EQ(mRun.operationMode.load(), 6);
    mScreen->Button("StartButton")->click();
    EXPECT_FALSE(mScreen->Button("StartButton")->isEnabled());
    EXPECT_TRUE(mScreen->Button("StopButton")->isEnabled());
    ASSERT_TRUE(Serve([this] { return Count() >= 2; }));
    // A second wait is needed because the field is filled by the status tick and can lag behind
    // the test's own count.
    ASSERT_TRUE(Serve([this] { return mScreen->Edit("CycleCountEdit")->text().toInt() >= 2; }))
        << "the status tick shows the count";
    mScreen->Button("StopButton")->click();
    ASSERT_TRUE(Serve([this] { return Ended(); }));
    // The test object is gone by now, so the field must have kept its last count.
    EXPECT_GE(mScreen->Edit("CycleCountEdit")->text().toInt(), 2);
    EXPECT_TRUE(mReports.Codes().empty());
    // The hardware monitor let go of any cycle, watched the test, and let go of it at its end.
    const std::vector<NCycle*> watched = Watched();
    ASSERT_EQ(watched.size(), 3u);
    EXPECT_EQ(watched[0], nullptr);
    EXPECT_NE(watched[1], nullptr);
    EXPECT_EQ(watched[2], nullptr);
}

TEST_F(DiagnosticsChuckTestOnPlc, TheScreenEndsItsTestAlsoWhileHidden) {
    mScreen->Button("StartButton")->click();
    // Waiting for one finished loop makes sure that the test is really running when the screen is
    // hidden.
    ASSERT_TRUE(Serve([this] { return Count() >= 1; }));
    mScreen->hide();
    mScreen->Cycles().StopButtonClick();
    EXPECT_TRUE(Serve([this] { return Ended(); })) << "hidden, the end still frees the test";
}

TEST_F(DiagnosticsChuckTestOnPlc, AStartWhileATestRunsStopsAndJoinsItFirst) {
    mScreen->Cycles().StartButtonClick();
    ASSERT_TRUE(Serve([this] { return Count() >= 1; }));
    NChuckTest* first = mScreen->Cycles().GetChuckTest();
    ASSERT_NE(first, nullptr);
    // The handler is called directly because Start is disabled while a test runs, and a click on a
    // disabled button does nothing.
    mScreen->Cycles().StartButtonClick();
    NChuckTest* second = mScreen->Cycles().GetChuckTest();
    ASSERT_NE(second, nullptr);
    // The first test had reached at least 1, so a 0 shows that the count comes from the new one.
    // The old pointer is not used again, since its object may be freed.
    EXPECT_EQ(Count(), 0) << "a new test counts from 0";
    EXPECT_FALSE(mScreen->Button("StartButton")->isEnabled());
    ASSERT_TRUE(Serve([this] { return Count() >= 1; })) << "the new test runs";
    // The first test's end (delivered late) does not end the second.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    // An end wrongly taken for the second test's would have cleared the pointer by now.
    EXPECT_EQ(mScreen->Cycles().GetChuckTest(), second);
    mScreen->Cycles().StopButtonClick();
    ASSERT_TRUE(Serve([this] { return Ended(); }));
}

// A lens drift measurement run to its end: the screen, which shows no figures of its own, says
// in the status bar where the readings are, and the file is there.
TEST_F(DiagnosticsChuckTestOnPlc, AMeasurementsEndTellsWhereItsReadingsAre) {
    // The simulator must accept the lens as its workpiece before the measurement starts; another
    // answer stops the test here.
    ASSERT_EQ(Control("<Workpiece kind=\"lens\"/>"), "<Ok/>");
    // Returns once the measurement's end closed the modal busy box.
    mScreen->Button("LensDriftTestButton")->click();
    ASSERT_TRUE(Serve([this] { return mScreen->Cycles().GetMeasurement() == nullptr; }));
    EXPECT_TRUE(mReports.Codes().empty()) << ::testing::PrintToString(mReports.Codes());
    // The two parts are joined without a separator, so the folder name has to bring its own at the
    // end. The hint must contain exactly this text.
    const std::string path = NMachineFolders::GetTempFolder() + NLensDriftMeasurement::kFileName;
    const QString shown = mScreen->GetStatusBar()->GetPanelText(TStatusBar::kHintPanel);
    EXPECT_TRUE(shown.contains(QString::fromStdString(path))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Lens drift test done")) << shown.toStdString();
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace diagnosticscycles

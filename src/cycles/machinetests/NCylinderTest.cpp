/*
 * Times opposite movements of the machine's parts and keeps two records for each test. RunCycle
 * walks the test numbers in order and hands the selected ones to RunTest, which passes the
 * loader's tests on to LoaderTest; the tool store's door and carriage go to ToolStoreTests
 * together. TimeBothWays takes the measurements and stores them under mResultsLock, so results can
 * be read while tests run. Each test first brings its part into the opposite position, where
 * needed, so that the timed movement really happens. A stopped axis move throws StoppedInMove,
 * which skips the rest of the test and ends the run.
 */
#include "src/cycles/machinetests/NCylinderTest.h"

#include "src/cycles/machinetests/NMachineTestSteps.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {

constexpr int32_t kLensClampValue = 100;
// How far in front of a tool holder (Y) the spindle enters and leaves it.
constexpr double kHolderClearanceY = 70.0;
// Used just for the last Y move into the holder; the moves before it run at kMoveSpeed.
constexpr double kHolderEntrySpeed = 75.0;
constexpr double kLoaderXSpeed = 150.0;

// Thrown when a stop ended a move: the body ends there and the frame's ending takes over.
struct StoppedInMove {};

// Guards the array accesses: a negative number would turn into a huge index when cast to size_t,
// and kTestCount itself is already one past the end.
bool IsTest(int32_t test) {
    return test >= 0 && test < NCylinderTest::kTestCount;
}

}  // namespace

NCylinderTest::NCylinderTest(NCycleMachine* machine) : NCycle(machine, this) {}

// The run uses the selection, the results and the lock, so it must be over before they are
// destroyed.
NCylinderTest::~NCylinderTest() {
    WaitForEnd();
}

// An unknown number is ignored. The flags are read as the loop reaches each test, so a change
// during a run still counts for tests not yet reached.
void NCylinderTest::SelectTest(int32_t test, bool selected) {
    if (IsTest(test)) {
        mTests[static_cast<size_t>(test)].store(selected);
    }
}

bool NCylinderTest::IsTestSelected(int32_t test) const {
    return IsTest(test) && mTests[static_cast<size_t>(test)].load();
}

// Returns a copy made under the lock, so a record being stored is not seen half written. An
// unknown number gives a default record.
NTimeOutData NCylinderTest::GetFirstResult(int32_t test) const {
    const std::lock_guard<std::mutex> lock(mResultsLock);
    return IsTest(test) ? mFirstResults[static_cast<size_t>(test)] : NTimeOutData();
}

NTimeOutData NCylinderTest::GetSecondResult(int32_t test) const {
    const std::lock_guard<std::mutex> lock(mResultsLock);
    return IsTest(test) ? mSecondResults[static_cast<size_t>(test)] : NTimeOutData();
}

// Does no range check, so callers must pass a valid test number.
void NCylinderTest::StoreFirst(int32_t test, const NTimeOutData& record) {
    const std::lock_guard<std::mutex> lock(mResultsLock);
    mFirstResults[static_cast<size_t>(test)] = record;
}

// Stores the first record before the pause and the second measurement, so it survives if the
// second one throws. The lock is held for the storing alone and not while the part moves. With a
// pause of 3000 the front door opens, rests three seconds and closes; with 0 the movements follow
// each other directly.
template <typename First, typename Second>
void NCylinderTest::TimeBothWays(int32_t test, First first, uint32_t pauseMs, Second second) {
    StoreFirst(test, first());
    if (pauseMs > 0) {
        NUtils::NClock::Sleep(pauseMs);
    }
    StoreSecond(test, second());
}

void NCylinderTest::StoreSecond(int32_t test, const NTimeOutData& record) {
    const std::lock_guard<std::mutex> lock(mResultsLock);
    mSecondResults[static_cast<size_t>(test)] = record;
}

void NCylinderTest::RunCycle() {
    NLog::Write(mTestLog, NLogCategory::Cycle, 4, "Running timing test(s)");
    GetParts()->GetVacuum()->TurnOff(true, false);
    try {
        // A stop is noticed here between tests; within a test it shows through an axis move that
        // reports failure.
        for (int32_t test = 0; test < kTestCount && !IsStopping(); ++test) {
            if (test == kToolStoreDoor) {
                // Run together with the carriage's test.
                continue;
            }
            if (test == kToolStoreCarriage) {
                // Either flag is enough. With the door alone selected, its test still runs here,
                // at the carriage's turn.
                if (IsTestSelected(kToolStoreCarriage) || IsTestSelected(kToolStoreDoor)) {
                    ToolStoreTests();
                }
            } else if (IsTestSelected(test)) {
                RunTest(test);
            }
        }
    } catch (const StoppedInMove&) {
        // Only a stopped move ends quietly here. Other exceptions, such as the NException for a
        // store that did not extend, leave RunCycle.
        NLog::Write(mTestLog, NLogCategory::Cycle, 4, "Timing tests stopped");
    }
}

void NCylinderTest::CloseFrontDoor() {
    GetParts()->GetFrontDoor()->Close(true, false);
}

// Turns a failed move into StoppedInMove, so that no caller goes on as if the axes had arrived.
void NCylinderTest::MoveHome() {
    NCycleMachine* machine = GetParts();
    if (!machine->GetCoordinateSystem()->MoveToPresetPosition(0, NMachineTestSteps::kMoveSpeed,
                                                              machine->GetCollisionConfig(),
                                                              NCoordinateSystem::kMaskAll)) {
        throw StoppedInMove();
    }
}

void NCylinderTest::MoveAxis(char letter, double position, double speed) {
    if (!NMachineTestSteps::MoveAxis(*GetParts(), letter, position, speed)) {
        throw StoppedInMove();
    }
}

// Prepares and times one test. The tool store's two numbers do not come here, as RunCycle handles
// them itself.
void NCylinderTest::RunTest(int32_t test) {
    NCycleMachine* machine = GetParts();
    NProbesPart* probe = machine->GetProbingSystem();
    switch (test) {
        case kFrontDoor: {
            NFrontDoorPart* door = machine->GetFrontDoor();
            // The door is closed and given a second to rest, so the timed opening starts from a
            // closed door.
            CloseFrontDoor();
            NUtils::NClock::Sleep(1000);
            TimeBothWays(
                test, [&] { return door->MeasureOpen(); }, 3000,
                [&] { return door->MeasureClose(); });
            break;
        }
        case kLensClamp: {
            NLensClampPart* clamp = machine->GetLensClamp();
            CloseFrontDoor();
            // Closed and lowered first, so that the opening timed below is a full movement.
            clamp->Close(kLensClampValue, false);
            clamp->LowerLens(kLensClampValue, true, false);
            TimeBothWays(
                test, [&] { return clamp->MeasureOpen(); }, 0,
                [&] { return clamp->MeasureClose(); });
            break;
        }
        case kProbe:
            CloseFrontDoor();
            MoveAxis('X', 300.0, NMachineTestSteps::kMoveSpeed);
            MoveAxis('Y', 30.0, NMachineTestSteps::kMoveSpeed);
            // The probe must be up before its lowering is timed. The second measurement raises it
            // again, before the move home.
            probe->RaiseProbe(true, false);
            TimeBothWays(
                test, [&] { return probe->MeasureLowerProbe(); }, 0,
                [&] { return probe->MeasureRaiseProbe(); });
            MoveHome();
            break;
        case kProbeTips:
            // The first record is the closing and the second the opening, so the tips end open.
            probe->RaiseProbe(true, false);
            TimeBothWays(
                test, [&] { return probe->MeasureCloseProbe(); }, 0,
                [&] { return probe->MeasureOpenProbe(); });
            break;
        case kSpindleClamp:
            CloseFrontDoor();
            SpindleClampTest();
            break;
        case kVacuum: {
            NVacuumPart* vacuum = machine->GetVacuum();
            TimeBothWays(
                test, [&] { return vacuum->MeasureTurnOn(); }, 1000,
                [&] { return vacuum->MeasureTurnOff(); });
            break;
        }
        default:
            LoaderTest(test);
            break;
    }
}

// An installed tool is taken to its own holder in the store before the clamp opens, and fetched
// back afterwards. Without one, the clamp is timed where the spindle stands, with no axis moves
// and no use of the store.
void NCylinderTest::SpindleClampTest() {
    NCycleMachine* machine = GetParts();
    NSpindlePart* spindle = machine->GetSpindle();
    NToolStorePart* store = machine->GetToolStore();
    const NTool* installed = spindle->GetInstalledTool();
    // Places count from 1, so 0 stands for no tool and skips both blocks below. The store's axis
    // positions count from 0: place 3 reads position 2.
    const int32_t n = installed != nullptr ? installed->GetPosition() : 0;
    NCS_AxisPosition holder;
    NCS_AxisPosition front;
    if (n >= 1) {
        holder = machine->GetCoordinateSystem()->GetToolStoreAxisPosition(n - 1);
        front = holder;
        // Only Y differs from the holder: with the holder at Y 200 the front position is at Y 270.
        front.mY += kHolderClearanceY;
        if (store->IsClosed()) {
            store->OpenAndExtend();
            store->WaitForOpen();
        }
        // A store that was not closed has skipped the opening above and may still have to come
        // out.
        if (store->CanExtend()) {
            store->Extend(true, false);
            store->WaitForExtended();
        }
        // The spindle must not enter a store that did not come out: it would run into it.
        if (!store->IsExtendedAndOpen()) {
            NLog::Write(mTestLog, NLogCategory::Cycle, 1,
                        "Tool store not open and extended: spindle clamp test aborted");
            throw NException(NToolStore::kExtendTimedOut, std::string());
        }
        const double speed = NMachineTestSteps::kMoveSpeed;
        // Y goes first, so X and Z line up 70 in front of the holder; the last Y move then enters
        // it.
        MoveAxis('Y', front.mY, speed);
        MoveAxis('X', front.mX, speed);
        MoveAxis('Z', front.mZ, speed);
        MoveAxis('Z', holder.mZ, speed);
        MoveAxis('X', holder.mX, speed);
        MoveAxis('Y', holder.mY, kHolderEntrySpeed);
    }
    TimeBothWays(
        kSpindleClamp, [&] { return spindle->MeasureOpenClamp(); }, 1000,
        [&] { return spindle->MeasureCloseClamp(); });
    NUtils::NClock::Sleep(1000);
    if (n >= 1) {
        // Sets the installed tool again from the store's list, using the place the spindle is
        // standing at.
        spindle->SetInstalledTool(store->GetTools()->GetToolAtPosition(n), true);
        // The store draws back while the spindle stays put. The spindle then moves to the front
        // position, and the store closes only after that.
        if (store->CanRetract()) {
            store->Retract(true, false);
        }
        MoveAxis('Y', front.mY, NMachineTestSteps::kMoveSpeed);
        NUtils::NClock::Sleep(1000);
        if (store->CanClose()) {
            store->RetractAndClose();
            store->WaitForClosed();
        }
        // The collision model counts every position at the holders' height in front of the store
        // as a collision, so the checked move home could not start from here: the spindle first
        // rises alone to the home position's height.
        MoveAxis('Z', machine->GetCoordinateSystem()->GetPresetAxisPosition(0).mZ,
                 NMachineTestSteps::kMoveSpeed);
        MoveHome();
    }
}

// The door's two measurements enclose the carriage's, because the carriage needs the door open to
// travel. The door's records are therefore stored even when only the carriage is selected.
void NCylinderTest::ToolStoreTests() {
    NToolStorePart* store = GetParts()->GetToolStore();
    StoreFirst(kToolStoreDoor, store->MeasureOpen());
    if (IsTestSelected(kToolStoreCarriage)) {
        TimeBothWays(
            kToolStoreCarriage, [&] { return store->MeasureExtend(); }, 0,
            [&] { return store->MeasureRetract(); });
    }
    StoreSecond(kToolStoreDoor, store->MeasureClose());
}

void NCylinderTest::LoaderTest(int32_t test) {
    NCycleMachine* machine = GetParts();
    // Both parts are needed, since the references below are taken from these pointers. If either
    // is absent, the test is skipped and its earlier results stay as they were.
    if (machine->GetLoaderArm() == nullptr || machine->GetLoaderDoor() == nullptr) {
        NLog::Write(mTestLog, NLogCategory::Cycle, 2, "No loader installed: test %d skipped", test);
        return;
    }
    NLoaderDoorPart& door = *machine->GetLoaderDoor();
    NLoaderArmPart& arm = *machine->GetLoaderArm();
    NLensClampPart* clamp = machine->GetLensClamp();
    switch (test) {
        case kLoaderDoor:
            TimeBothWays(
                test, [&] { return door.MeasureOpen(); }, 3000,
                [&] { return door.MeasureClose(); });
            break;
        case kArm:
            // The loader rests with its arm up: it goes down first, so that the timed rise is a
            // movement and not the arm found where it already is.
            if (!arm.IsArmDown()) {
                arm.MoveAutomationArmDown(false);
                NUtils::NClock::Sleep(1000);
            }
            TimeBothWays(
                test, [&] { return arm.Measure(NArmMotion::ArmUp); }, 3000,
                [&] { return arm.Measure(NArmMotion::ArmDown); });
            break;
        case kArmPivot:
            // The clamp and the door are opened before the arm swings in. The door closes only
            // after the second measurement has swung it out again.
            clamp->Open(false);
            // Only the turning loader needs X moved first. If that move is stopped, the exception
            // leaves before the door opens.
            if (machine->GetLoaderType() == 1) {
                MoveAxis('X', 300.0, kLoaderXSpeed);
            }
            door.Open(false);
            TimeBothWays(
                test, [&] { return arm.Measure(NArmMotion::PivotInside); }, 3000,
                [&] { return arm.Measure(NArmMotion::PivotOutside); });
            door.Close(false);
            break;
        case kSlide:
            clamp->Open(false);
            door.Open(false);
            NUtils::NClock::Sleep(2000);
            // The arm's own test leaves it down, and a lowered arm may not pivot.
            if (arm.IsArmDown()) {
                arm.MoveAutomationArmUp(false);
            }
            if (arm.IsArmOut()) {
                arm.RotateArmInsideMachine(false);
                NUtils::NClock::Sleep(1000);
            }
            // The slide has to be out, or the timed slide-in would find it already there.
            if (arm.IsSlideIn()) {
                arm.MoveSlideOut(false);
                NUtils::NClock::Sleep(3000);
            }
            TimeBothWays(
                test, [&] { return arm.Measure(NArmMotion::SlideIn); }, 3000,
                [&] { return arm.Measure(NArmMotion::SlideOut); });
            NUtils::NClock::Sleep(1000);
            // The second measurement leaves the slide out, so it is brought in and given a second
            // before the arm swings outside.
            arm.MoveSlideIn(false);
            NUtils::NClock::Sleep(1000);
            arm.RotateArmOutsideMachine(false);
            door.Close(false);
            break;
        case kCup:
            // Needs no door, clamp or axis move; the cup ends face down.
            TimeBothWays(
                test, [&] { return arm.Measure(NArmMotion::Cup1FaceUp); }, 3000,
                [&] { return arm.Measure(NArmMotion::Cup1FaceDown); });
            break;
        default:
            break;
    }
}

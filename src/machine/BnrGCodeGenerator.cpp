/*
 * Feeds one NC program's speeds, feeds, moves and M codes into a motion route whose stages check,
 * write and time them. The constructor links the stages and sends the first feed, the Write
 * methods pass each step on in the order of the calls, and Close ends the route before it closes
 * the file. Tip and probe positions are first turned into axis positions by the coordinate system.
 * Program numbers come from one counter shared by the whole process.
 */
#include "src/machine/BnrGCodeGenerator.h"

#include <atomic>

#include "src/machine/NCoordinateSystem.h"
#include "src/utils/core/NFormat.h"

namespace {

constexpr uint32_t kCounterWrap = 999999;
std::atomic<uint32_t> gProgramCounter{0};

// Takes the current number and moves the counter on in one atomic step, so two threads cannot draw
// the same number from one round of the counter. At 999999 the name is G999999 and the next one is
// G000000.
std::string NextProgramName() {
    uint32_t number = gProgramCounter.load();
    uint32_t next = 0;
    do {
        next = number + 1 > kCounterWrap ? 0 : number + 1;
    } while (!gProgramCounter.compare_exchange_weak(number, next));
    return NUtils::FormatC("G%06lu", static_cast<unsigned long>(number));
}

}  // namespace

void BnrGCodeGenerator::SetProgramCounter(uint32_t next) {
    gProgramCounter.store(next > kCounterWrap ? 0 : next);
}

BnrGCodeGenerator::BnrGCodeGenerator(NCoordinateSystem* coordinateSystem,
                                     CDS::NCollisionConfig config)
    : BnrGCodeGenerator(coordinateSystem, std::move(config), NextProgramName()) {}

BnrGCodeGenerator::BnrGCodeGenerator(NCoordinateSystem* coordinateSystem,
                                     CDS::NCollisionConfig config, const std::string& name)
    : mCoordinateSystem(coordinateSystem),
      mName(name),
      mCheck(coordinateSystem, std::move(config)),
      mFile(name) {
    Start();
}

BnrGCodeGenerator::~BnrGCodeGenerator() = default;

void BnrGCodeGenerator::Start() {
    // The order matters: a move that the check refuses by throwing does not get as far as the file
    // or the estimate.
    mRoute.AddStage(&mCheck);
    mRoute.AddStage(&mFile);
    mRoute.AddStage(&mEstimate);
    if (mCoordinateSystem != nullptr) {
        mRoute.SetCurrentPosition(mCoordinateSystem->GetAxisPosition());
    }
    // Sent after the stages are linked, so the file gets it: 600 units per second times 60 gives
    // the opening F36000.000.
    SetFeedRate(600.0);
}

void BnrGCodeGenerator::WriteSpeed(double value) {
    mRoute.Spindle(value);
}

void BnrGCodeGenerator::SetFeedRate(double value) {
    mRoute.Feed(value);
}

void BnrGCodeGenerator::InverseTimeOn() {
    mRoute.InverseTime(true);
}

void BnrGCodeGenerator::InverseTimeOff() {
    mRoute.InverseTime(false);
}

void BnrGCodeGenerator::WriteSetPosition(const NCS_AxisPosition& position) {
    mRoute.SetPosition(position);
}

void BnrGCodeGenerator::SetCurrentPosition(const NCS_AxisPosition& position) {
    mRoute.SetCurrentPosition(position);
}

void BnrGCodeGenerator::WriteMove(const NCS_AxisPosition& position, bool alwaysCheck,
                                  int32_t axisMask) {
    mRoute.Move(position, alwaysCheck, axisMask);
}

void BnrGCodeGenerator::WriteAxisMove(double feed, const NCS_AxisPosition& position,
                                      bool alwaysCheck) {
    // The feed goes first because it belongs to the move that follows: in inverse-time mode 0.5 s
    // becomes F = 60 / 0.5 = 120 on that move. Mask 31 is 1 + 2 + 4 + 8 + 16, all five axes.
    SetFeedRate(feed);
    WriteMove(position, alwaysCheck, 31);
}

void BnrGCodeGenerator::WriteSpindleMove(double feed, const NCS_SpindlePosition& tip,
                                         double zCorrection, double xPivotOffset,
                                         double zPivotOffset, bool alwaysCheck) {
    NCS_AxisPosition axis;
    if (mCoordinateSystem != nullptr) {
        axis =
            mCoordinateSystem->SpindleToAxisPosition(tip, zCorrection, xPivotOffset, zPivotOffset);
    }
    WriteAxisMove(feed, axis, alwaysCheck);
}

void BnrGCodeGenerator::WriteProbeMove(double feed, const NCS_ProbePosition& probe,
                                       bool alwaysCheck) {
    NCS_AxisPosition axis;
    if (mCoordinateSystem != nullptr) {
        axis = mCoordinateSystem->ProbeToAxisPosition(probe, true);
    }
    WriteAxisMove(feed, axis, alwaysCheck);
}

void BnrGCodeGenerator::WriteM204() {
    mRoute.MCode(204);
}

void BnrGCodeGenerator::WriteM205() {
    mRoute.MCode(205);
}

void BnrGCodeGenerator::WriteM206() {
    mRoute.MCode(206);
}

void BnrGCodeGenerator::WriteM207() {
    mRoute.MCode(207);
}

void BnrGCodeGenerator::WriteM208() {
    mRoute.MCode(208);
}

void BnrGCodeGenerator::WriteM209() {
    mRoute.MCode(209);
}

void BnrGCodeGenerator::WriteM210() {
    mRoute.MCode(210);
}

void BnrGCodeGenerator::WriteM212() {
    mRoute.MCode(212);
}

void BnrGCodeGenerator::WriteM213() {
    mRoute.MCode(213);
}

void BnrGCodeGenerator::WriteM214() {
    mRoute.MCode(214);
}

void BnrGCodeGenerator::WriteM215() {
    mRoute.MCode(215);
}

void BnrGCodeGenerator::WriteM216() {
    mRoute.MCode(216);
}

void BnrGCodeGenerator::WriteM217() {
    mRoute.MCode(217);
}

void BnrGCodeGenerator::Close() {
    if (!mFile.IsOpen()) {
        return;
    }
    // Needs the file still open, as the end of the program is one more step through the route.
    mRoute.End();
    mFile.Close();
}

uint32_t BnrGCodeGenerator::GetEstimatedSeconds() const {
    const double seconds = mEstimate.GetSeconds();
    // A zero, negative or NaN estimate gives 0, since an unsigned number cannot hold it; 12.9
    // gives 12.
    return seconds > 0.0 ? static_cast<uint32_t>(seconds) : 0;
}

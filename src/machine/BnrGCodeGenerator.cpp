#include "src/machine/BnrGCodeGenerator.h"

#include <atomic>
#include <cmath>
#include <filesystem>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NFormat.h"

namespace {

constexpr uint32_t kCounterWrap = 999999;
std::atomic<uint32_t> gProgramCounter{0};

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
    : mCoordinateSystem(coordinateSystem), mName(NextProgramName()), mConfig(std::move(config)) {
    Open();
}

BnrGCodeGenerator::BnrGCodeGenerator(NCoordinateSystem* coordinateSystem,
                                     CDS::NCollisionConfig config, const std::string& name)
    : mCoordinateSystem(coordinateSystem), mName(name), mConfig(std::move(config)) {
    Open();
}

BnrGCodeGenerator::~BnrGCodeGenerator() = default;

void BnrGCodeGenerator::Open() {
    mPath = NMachineFolders::GetNcFolder() + mName + ".cnc";
    if (mCoordinateSystem != nullptr) {
        mLastPosition = mCoordinateSystem->GetAxisPosition();
    }
    // The NC folder is made when it is missing; the PLC runtime only reads from it.
    std::error_code ec;
    std::filesystem::create_directories(NMachineFolders::GetNcFolder(), ec);
    mWriter = std::make_unique<NFileWriter>(mPath, 0);
    mWriter->Open();
    if (mWriter->IsOpen()) {
        mOpen = true;
        NLog::Write(mLog, NLogCategory::Sys, 5, "File %s opened", mPath.c_str());
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to create the file %s", mPath.c_str());
        mError = true;
    }
    SetFeedRate(600.0);
}

void BnrGCodeGenerator::WriteLine(const std::string& text, double seconds) {
    if (!mOpen || mWriter == nullptr || !mWriter->IsOpen()) {
        mError = true;
        return;
    }
    if (!mWriter->WriteString(text + "\n")) {
        mError = true;
    }
    mEstimate += seconds;
}

void BnrGCodeGenerator::WriteSpeed(double value) {
    WriteLine(NUtils::FormatC("S%f", value), 0.0);
}

void BnrGCodeGenerator::SetFeedRate(double value) {
    if (mInverseTime) {
        mFeed = value != 0.0 ? std::min(60.0 / value, 100000.0) : 100000.0;
        return;
    }
    const double feed = value < 1.0 ? 1.0 : value;
    WriteLine(NUtils::FormatC("F%0.3f", feed * 60.0), 0.0);
    mFeed = feed * 60.0;
}

void BnrGCodeGenerator::InverseTimeOn() {
    WriteLine("G93", 0.0);
    mInverseTime = true;
}

void BnrGCodeGenerator::InverseTimeOff() {
    WriteLine("G94", 0.0);
    mInverseTime = false;
}

void BnrGCodeGenerator::CheckAxisLimits(const NCS_AxisPosition& position) {
    if (mCoordinateSystem == nullptr || mCoordinateSystem->IsWithinPositionLimits(position)) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 7, "NCS_AxisPosition X: %0.3f  Y: %0.3f Z: %0.3f B: %0.3f",
                position.mX, position.mY, position.mZ, position.mB);
    throw NException(kOutOfLimits, std::string());
}

void BnrGCodeGenerator::WriteSetPosition(const NCS_AxisPosition& position) {
    CheckAxisLimits(position);
    WriteLine(NUtils::FormatC("G92 X%0.3f Y%0.3f Z%0.3f A%0.3f C%0.3f", position.mX, position.mY,
                              position.mZ, position.mB, position.mC),
              0.0);
}

void BnrGCodeGenerator::SetCurrentPosition(const NCS_AxisPosition& position) {
    mLastPosition = position;
}

void BnrGCodeGenerator::CheckMoveCollision(const NCS_AxisPosition& target, int32_t axisMask) {
    if (mCoordinateSystem != nullptr) {
        mCoordinateSystem->CheckStraightMove(mLastPosition, target, mConfig, axisMask);
    }
}

void BnrGCodeGenerator::WriteMove(const NCS_AxisPosition& position, bool alwaysCheck,
                                  int32_t axisMask) {
    CheckAxisLimits(position);
    const double dx = position.mX - mLastPosition.mX;
    const double dy = position.mY - mLastPosition.mY;
    const double dz = position.mZ - mLastPosition.mZ;
    // A turn of B or C alone can swing the tool into the assembly as far as a linear move can.
    const bool large = std::sqrt(dx * dx + dy * dy + dz * dz) > kUncheckedMove ||
                       std::fabs(position.mB - mLastPosition.mB) > kUncheckedMove ||
                       std::fabs(position.mC - mLastPosition.mC) > kUncheckedMove;
    if (alwaysCheck || large) {
        CheckMoveCollision(position, axisMask);
    }
    // Seconds: in inverse-time mode the F value is 60 / the segment's time; otherwise it is a
    // feed in units per minute.
    double seconds = 0.0;
    if (mFeed > 0.0) {
        seconds = mInverseTime
                      ? 60.0 / mFeed
                      : 60.0 * NCoordinateSystemPosition::Distance(position, mLastPosition) / mFeed;
    }
    std::string line;
    switch (axisMask) {
        case 1:
            line = NUtils::FormatC("G01 X%0.3f F%0.3f", position.mX, mFeed);
            break;
        case 2:
            line = NUtils::FormatC("G01 Y%0.3f F%0.3f", position.mY, mFeed);
            break;
        case 3:
            line = NUtils::FormatC("G01 X%0.3f Y%0.3f  F%0.3f", position.mX, position.mY, mFeed);
            break;
        case 4:
            line = NUtils::FormatC("G01 Z%0.3f F%0.3f", position.mZ, mFeed);
            break;
        case 8:
            line = NUtils::FormatC("G01 B%0.3f F%0.3f", position.mB, mFeed);
            break;
        case 16:
            line = NUtils::FormatC("G01 C%0.3f F%0.3f", position.mC, mFeed);
            break;
        default:
            line = NUtils::FormatC("G01 X%0.6f Y%0.6f Z%0.6f A%0.6f C%0.6f F%0.3f", position.mX,
                                   position.mY, position.mZ, position.mB, position.mC, mFeed);
            break;
    }
    WriteLine(line, seconds);
    mLastPosition = position;
}

void BnrGCodeGenerator::WriteAxisMove(double feed, const NCS_AxisPosition& position,
                                      bool alwaysCheck) {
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

void BnrGCodeGenerator::WriteMCode(int code, double seconds) {
    WriteLine(NUtils::FormatC("M%d", code), seconds);
}

void BnrGCodeGenerator::WriteM204() {
    WriteMCode(204, 0.0);
    mConfig.mProbeLowered = true;
    mConfig.mProbesOpen = false;
}

void BnrGCodeGenerator::WriteM205() {
    WriteMCode(205, 0.0);
    mConfig.mProbeLowered = true;
    mConfig.mProbesOpen = false;
}

void BnrGCodeGenerator::WriteM206() {
    WriteMCode(206, 5.0);
    mConfig.mProbeLowered = true;
    mConfig.mProbesOpen = false;
}

void BnrGCodeGenerator::WriteM207() {
    WriteMCode(207, 5.0);
    mConfig.mProbeLowered = false;
    mConfig.mProbesOpen = false;
}

void BnrGCodeGenerator::WriteM208() {
    WriteMCode(208, 5.0);
}

void BnrGCodeGenerator::WriteM209() {
    WriteMCode(209, 2.0);
}

void BnrGCodeGenerator::WriteM210() {
    WriteMCode(210, 5.0);
}

void BnrGCodeGenerator::WriteM212() {
    WriteMCode(212, 5.0);
}

void BnrGCodeGenerator::WriteM213() {
    WriteMCode(213, 5.0);
}

void BnrGCodeGenerator::WriteM214() {
    WriteMCode(214, 5.0);
}

void BnrGCodeGenerator::WriteM215() {
    WriteMCode(215, 5.0);
}

void BnrGCodeGenerator::WriteM216() {
    WriteMCode(216, 5.0);
}

void BnrGCodeGenerator::WriteM217() {
    WriteMCode(217, 5.0);
}

void BnrGCodeGenerator::Close() {
    if (!mOpen) {
        return;
    }
    WriteLine("M30", 0.0);
    mOpen = false;
    mWriter->Close();
    NUtils::NClock::Sleep(50);
    std::error_code ec;
    const std::string copy = NMachineFolders::GetTempFolder() + "last.cnc";
    std::filesystem::create_directories(NMachineFolders::GetTempFolder(), ec);
    std::filesystem::copy_file(mPath, copy, std::filesystem::copy_options::overwrite_existing, ec);
}

uint32_t BnrGCodeGenerator::GetEstimatedSeconds() const {
    return mEstimate > 0.0 ? static_cast<uint32_t>(mEstimate) : 0;
}

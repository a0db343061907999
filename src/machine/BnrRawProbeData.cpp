/*
 * Reads the probing file the PLC writes and converts its rows into machine probe data. The
 * constructor does all the file work: Read passes each line to ParseLine, keeps the rows that
 * parse and, when archiving, moves the file away. ToMachineProbeData then works on the rows in
 * memory and can be called repeatedly. The mode given at construction decides for both steps
 * whether the second column is Y or C.
 */
#include "src/machine/BnrRawProbeData.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMachineProbeData.h"
#include "src/machine/NProbe.h"
#include "src/utils/core/NClock.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The next whitespace-separated word of the line from `at`; empty at the end.
std::string_view NextWord(const std::string& line, size_t& at) {
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) {
        ++at;
    }
    // The view points into the line, so it is valid only while that string lives unchanged.
    return std::string_view(line).substr(start, at - start);
}

// A number of the whole word, as the PLC writes it (a point as decimal separator).
template <typename T>
bool ParseWord(std::string_view word, T& value) {
    if (word.empty()) {
        return false;
    }
    // std::from_chars does not accept a leading plus: "+1.5" is parsed as "1.5".
    if (word.front() == '+') {
        word.remove_prefix(1);
    }
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be used up: "12.5mm" fails, and so does "12.5" for an integer, where
    // parsing stops at the point.
    return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

BnrRawProbeData::BnrRawProbeData(bool yMode, bool archive)
    : BnrRawProbeData(yMode, archive, NMachineFolders::GetNcFolder() + kFileName) {}

BnrRawProbeData::BnrRawProbeData(bool yMode, bool archive, const std::string& path)
    : mPath(path), mArchive(archive), mYMode(yMode) {
    // A file that cannot be opened is no error here; the object just has no rows.
    Read();
}

bool BnrRawProbeData::ParseLine(const std::string& line, bool yMode, BnrRawProbePoint& row) {
    size_t at = 0;
    // Positions as the PLC's 32-bit floats, readings as 32-bit integers.
    float first = 0.0f;
    float second = 0.0f;
    float third = 0.0f;
    int32_t lower = 0;
    int32_t upper = 0;
    // The || runs left to right, which keeps the columns in order. "10.5 20 -3 512 498" gives x
    // 10.5, y or c 20, z -3, lower 512 and upper 498; further words are ignored. On failure the
    // caller's row stays untouched.
    if (!ParseWord(NextWord(line, at), first) || !ParseWord(NextWord(line, at), second) ||
        !ParseWord(NextWord(line, at), third) || !ParseWord(NextWord(line, at), lower) ||
        !ParseWord(NextWord(line, at), upper)) {
        return false;
    }
    // Read reuses one row for all lines, so it is reset before being filled.
    row = BnrRawProbePoint();
    row.x = first;
    row.z = third;
    if (yMode) {
        row.y = second;
    } else {
        row.c = second;
    }
    row.lower = lower;
    row.upper = upper;
    return true;
}

void BnrRawProbeData::Read() {
    std::ifstream file(mPath);
    if (!file.is_open()) {
        return;
    }
    std::string line;
    BnrRawProbePoint row;
    // Lines that do not parse, such as headings or blank ones, are skipped and do not count
    // towards kMaxRows.
    while (mRows.size() < kMaxRows && std::getline(file, line)) {
        if (ParseLine(line, mYMode, row)) {
            mRows.push_back(row);
        }
    }
    // Closed first, because an open file can block its own removal on some systems.
    file.close();
    if (mArchive) {
        NUtils::NClock::Sleep(100);
        // With an error code the file operations do not throw, and the rows read above are kept
        // whatever happens.
        std::error_code ec;
        const std::string temp = NMachineFolders::GetTempFolder();
        std::filesystem::create_directories(temp, ec);
        std::filesystem::copy_file(mPath, temp + "last.prb",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::remove(mPath, ec);
    }
}

std::unique_ptr<NMachineProbeData> BnrRawProbeData::ToMachineProbeData(
    const NCoordinateSystem& coordinateSystem, const NProbe& probe, double zOffset) const {
    auto data = std::make_unique<NMachineProbeData>();
    for (const BnrRawProbePoint& row : mRows) {
        NCS_AxisPosition axis(row.x, mYMode ? row.y : 0.0, row.z, 0.0, mYMode ? 0.0 : row.c);
        NCS_ProbePosition position = coordinateSystem.AxisToProbePosition(axis);
        // Zeroed after the conversion, so whatever it yields for B and the axis not in use stays
        // out of the data.
        position.mB = 0.0;
        if (mYMode) {
            position.mC = 0.0;
        } else {
            position.mY = 0.0;
        }
        position.mX = probe.RemoveXOffset(position.mX);
        position.mY = probe.RemoveYOffset(position.mY);
        double value = probe.AnalogToMm(probe.IsUpper() ? row.upper : row.lower);
        // Outside calibration the offset moves from position to value: with zOffset 3, mZ drops by
        // 3 and a value of 0.5 becomes 3.5, so their sum is unchanged.
        position.mZ -= zOffset;
        if (coordinateSystem.IsProbePadCalibration()) {
            // With z 12, a probe offset of 10 and a reading of 0.5 mm, the value is 0.5 - 2 =
            // -1.5.
            value -= row.z - coordinateSystem.GetProbeZOffset();
        } else {
            value += zOffset;
        }
        data->Add(position, value);
    }
    return data;
}

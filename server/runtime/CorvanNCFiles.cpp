/*
 * Builds the paths of the NC folder and turns the probe measurements kept there into either
 * calibration values or a point file. Both routines read the file with ReadLines, sort out bad
 * lines with ParseProbeLine and end in ArchiveProbeData, which removes the file, so a set of
 * measurements serves one call. Calibration changes ProbeConfiguration, the same object whose
 * conversion functions ConvertProbeData uses for its heights.
 */
#include "server/runtime/CorvanNCFiles.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "server/base/CommonData.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

namespace {

struct TProbeLine {
    double x = 0.0;
    double angle = 0.0;
    double z = 0.0;
    int32_t lower = 0;
    int32_t upper = 0;
};

// Splits at blanks; a good line has exactly five items, the last two integers.
bool ParseProbeLine(const std::string& line, TProbeLine& out) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (in >> part)
        parts.push_back(Trim(part));
    if (parts.size() != 5)
        return false;
    // The integers are parsed in 64 bits so that a value such as 3000000000 is refused by the
    // range test instead of wrapping to a negative int32_t.
    int64_t lower = 0;
    int64_t upper = 0;
    if (!TryStrToInt(parts[3], lower) || !TryStrToInt(parts[4], upper) || lower < INT32_MIN ||
        lower > INT32_MAX || upper < INT32_MIN || upper > INT32_MAX)
        return false;
    // Text that is not a number in the first three items does not reject the line; it counts as
    // 0.0. `out` is written only from here on, so a refused line leaves it as it was.
    out.x = StrToFloatDef(parts[0], 0.0);
    out.angle = StrToFloatDef(parts[1], 0.0);
    out.z = StrToFloatDef(parts[2], 0.0);
    out.lower = static_cast<int32_t>(lower);
    out.upper = static_cast<int32_t>(upper);
    return true;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// Copies the probe file to "probe_data_Last.txt" beside it and deletes it.
void ArchiveProbeData() {
    const std::string path = ProbeDataFilePath();
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream content;
        content << in.rdbuf();
        try {
            WriteFileAtomically(NCFolder() + "probe_data_Last.txt", content.str());
        } catch (const std::exception& e) {
            LogServerMessage(8, 0, std::string("Archiving the probe data failed: ") + e.what());
        }
    }
    ::unlink(path.c_str());
}

// File names are appended to `folder` directly, so it has to end with a separator. A folder that
// cannot be opened is passed over silently, and a file named just like the extension stays.
void DeleteMatching(const std::string& folder, const std::string& extension) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // The names are collected first and deleted after the folder is closed, since POSIX leaves
    // open what readdir returns for entries removed during the scan.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > extension.size() &&
            SameText(name.substr(name.size() - extension.size()), extension))
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
        ::unlink((folder + name).c_str());
}

}  // namespace

int32_t ReadTextFileLines(const std::string& fileName, std::vector<std::string>& lines,
                          std::string& errorString) {
    errorString.clear();
    if (::access(fileName.c_str(), F_OK) != 0) {
        errorString = FormatErrorText(400, {fileName});
        return 400;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        errorString = FormatErrorText(401, {fileName});
        return 401;
    }
    // Collected apart from `lines`, so that a read error halfway leaves the caller's list
    // untouched.
    std::vector<std::string> read;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        read.push_back(line);
    }
    if (in.bad()) {
        errorString = FormatErrorText(401, {fileName});
        return 401;
    }
    lines = std::move(read);
    return 0;
}

std::string NCProgramFilePath(const std::string& name) {
    // The cut has to match the one in PLCProgramName, because the CNC selects by that name.
    // "lens_4711_right_02.nc" gives "lens_4711_ri.cnc"; names with the same first 12 characters
    // share one file.
    return NCFolder() + FileNameWithoutExt(name).substr(0, 12) + ".cnc";
}

std::string NCDataFilePath(const std::string& name) {
    return NCFolder() + FileNameWithoutExt(name) + ".txt";
}

std::string PLCProgramName(const std::string& name) {
    // The NUL is added as a counted string, because appending the literal "\0" would add nothing.
    return FileNameWithoutExt(name).substr(0, 12) + std::string(1, '\0');
}

std::string ProbeDataFilePath() {
    return NCFolder() + kProbeDataFileName;
}

// The second pass also takes the probe file and its archived copy, as both end in ".txt".
void ClearNCFolder() {
    DeleteMatching(NCFolder(), ".cnc");
    DeleteMatching(NCFolder(), ".txt");
}

bool IsNumberChar(char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}

std::string ResetStrategyText(int strategy) {
    switch (strategy) {
        case 0:
            return "unknown";
        case 1:
            return FormatText("Z(%.3f) -> Y(%.3f) -> X(%.3f), A(%.3f), C(%.3f)",
                              {1.0, 4.0, 60.0, 0.0, 0.0});
        case 2:
            return FormatText(
                "X(%.3f) -> Z(%.3f) -> Y(%.3f) -> X(%.3f), A(%.3f), C(%.3f)",
                {CoordinateSystemConfiguration().GetOffset(laX) + 100.0, 1.0, 4.0, 60.0, 0.0, 0.0});
        default:
            return "";
    }
}

int32_t CalibrateProbesFromProbeData(std::string& errorString) {
    errorString.clear();
    std::vector<std::string> lines;
    if (!ReadLines(ProbeDataFilePath(), lines)) {
        errorString = FormatErrorText(602, {ProbeDataFilePath()});
        return 602;
    }
    const double z0 = ProbeConfiguration().Get().FZ0;
    // Sums for two least-squares lines, reading over height, one per probe. Heights 1 and 2 with
    // lower readings 10 and 30 give n = 2, sumZ = 3, sumZ2 = 5, sumL = 40 and sumLZ = 70, so the
    // divisor is 10 - 9 = 1 and the lower slope (140 - 120) / 1 = 20.
    double n = 0, sumZ = 0, sumZ2 = 0, sumL = 0, sumLZ = 0, sumU = 0, sumUZ = 0;
    bool haveRemembered = false;
    TProbeLine remembered;
    for (const std::string& text : lines) {
        TProbeLine line;
        if (!ParseProbeLine(text, line)) {
            ViewUserMessageBox(601, GetErrorText(601), 16);
            continue;
        }
        n += 1;
        sumZ += line.z;
        sumZ2 += line.z * line.z;
        sumL += line.lower;
        sumLZ += line.lower * line.z;
        sumU += line.upper;
        sumUZ += line.upper * line.z;
        // Keeps the lowest line at or above z0, the first one on a tie, as the anchor for the zero
        // readings.
        if (line.z >= z0 && (!haveRemembered || line.z < remembered.z)) {
            remembered = line;
            haveRemembered = true;
        }
    }
    if (!haveRemembered)
        remembered = TProbeLine{};
    // The test below measures the divisor against the size of the sums, so rounding noise is not
    // taken for a height difference. Its negated form also rejects a NaN.
    const double divisor = n * sumZ2 - sumZ * sumZ;
    int32_t result = 0;
    // With fewer than two distinct heights the slopes are not defined: nothing is stored.
    if (n < 2 || !(std::fabs(divisor) > 1e-9 * std::max(1.0, n * sumZ2))) {
        errorString = GetErrorText(604);
        result = 604;
    } else {
        const double factorLower = (n * sumLZ - sumZ * sumL) / divisor;
        const double factorUpper = (n * sumUZ - sumZ * sumU) / divisor;
        ProbeConfiguration().Change([&](TCorvanProbeValues& v) {
            v.FFactorZAnalogLower = factorLower;
            v.FFactorZAnalogUpper = factorUpper;
            // Moves the anchor reading along the fitted line to z0 + 4 for the lower probe and to
            // z0 for the upper. With z0 = 10, anchor height 12, lower reading 100 and slope 20 the
            // lower zero is 100 - (12 - 14) * 20 = 140.
            v.FAnalog0Lower =
                remembered.lower -
                static_cast<int32_t>(std::nearbyint((remembered.z - (z0 + 4.0)) * factorLower));
            v.FAnalog0Upper =
                remembered.upper -
                static_cast<int32_t>(std::nearbyint((remembered.z - z0) * factorUpper));
        });
        ProbeConfiguration().WriteToOptoParams();
    }
    // Also reached after 604, so unusable measurements are taken away too.
    ArchiveProbeData();
    return result;
}

int32_t ConvertProbeData(const std::string& outputFile, uint8_t probingKind,
                         std::string& errorString, double y) {
    errorString.clear();
    struct TPoint {
        double x, y, upper, lower;
    };
    std::vector<TPoint> points;
    int32_t result = 0;
    std::vector<std::string> lines;
    if (!ReadLines(ProbeDataFilePath(), lines)) {
        errorString = FormatErrorText(602, {ProbeDataFilePath()});
        result = 602;
    } else {
        const TCorvanSharedProbeValues shared = SharedProbeConfiguration().Get();
        const double offsetX = CoordinateSystemConfiguration().GetOffset(laX);
        const double offsetC = CoordinateSystemConfiguration().GetOffset(laC);
        const TCorvanProbeConfiguration& probe = ProbeConfiguration();
        for (const std::string& text : lines) {
            TProbeLine line;
            if (!ParseProbeLine(text, line)) {
                result = 601;
                errorString = GetErrorText(601);
                continue;
            }
            double angle = line.angle;
            if (probingKind == 3 || probingKind == 4)
                angle = ReduceToOneTurn(angle - 90.0);
            const double x = line.x + shared.fProbeSpindleOffset.x - offsetX;
            const TVec3Kar lower{x, y, probe.AnalogToMMLower(line.lower, line.z)};
            const TVec3Kar upper{x, y, probe.AnalogToMMUpper(line.upper, line.z)};
            const double rotation = DegToRad(-(angle - offsetC));
            const TVec3Kar l = Vec3RotateXY(lower, rotation);
            const TVec3Kar u = Vec3RotateXY(upper, rotation);
            // Both points had the same x and y and the same rotation, so the lower one's x and y
            // serve for both heights.
            points.push_back({l.x, l.y, u.z, l.z});
        }
        const auto same = [](const TPoint& a, const TPoint& b) {
            return std::fabs(a.x - b.x) <= 0.001 && std::fabs(a.y - b.y) <= 0.001;
        };
        // Each pass drops the outer point of a pair. One point remains even if all are equal, and
        // repeats inside the run stay.
        while (points.size() > 1 && same(points[points.size() - 1], points[points.size() - 2]))
            points.pop_back();
        while (points.size() > 1 && same(points[0], points[1]))
            points.erase(points.begin());
    }
    std::string content;
    for (const TPoint& p : points)
        content += FormatText("%.3f %.3f %.3f %.3f", {p.x, p.y, p.upper, p.lower}) + "\r\n";
    try {
        WriteFileAtomically(outputFile, content);
    } catch (const std::exception& e) {
        LogServerMessage(8, 406, std::string("Writing the probe points failed: ") + e.what());
        // An earlier 601 or 602 is kept; the write error is then only logged.
        if (result == 0) {
            result = 406;
            errorString = FormatErrorText(406, {outputFile});
        }
    }
    if (result != 602)
        ArchiveProbeData();
    return result;
}

}  // namespace Corvan

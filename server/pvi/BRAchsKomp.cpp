/*
 * Keeps two tables of compensation points, one for each direction and sorted by position, and
 * moves them between an ini file and a binary module. Construction loads the ini file at once, and
 * loading goes through Add, so the tables are in order whatever the order in the file. StoreToFile
 * and the module conversion both read these tables, so an added point reaches the module without
 * being stored first.
 */
#include "server/pvi/BRAchsKomp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "server/base/vdl_IniFiles.h"

namespace Corvan {

namespace {

const char* const kSections[2] = {"CompPositiv", "CompNegativ"};
// The most points one direction takes from a file.
constexpr int32_t kMaxPoints = 100000;

// With 4 decimals, 0.03125 becomes 312.5, is rounded to the even 312 and gives 0.0312, while
// 0.09375 becomes 937.5 and gives 0.0938.
double RoundHalfEven(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;  // the default rounding mode: halves to even
}

}  // namespace

tBRAchsKomp::tBRAchsKomp(const std::string& fileName) : fFileName(fileName) {
    // LoadFromFile is virtual, but during construction this class's version runs, even when a
    // derived class overrides it.
    LoadFromFile();
}

void tBRAchsKomp::Add(tBRKorrDir dir, const TVec2Kar& point) {
    std::vector<TVec2Kar>& points = fAchsKorr[dir];
    points.push_back(point);
    std::stable_sort(points.begin(), points.end(),
                     [](const TVec2Kar& a, const TVec2Kar& b) { return a.x < b.x; });
}

void tBRAchsKomp::Clear() {
    fAchsKorr[0].clear();
    fAchsKorr[1].clear();
}

void tBRAchsKomp::LoadFromFile() {
    TVdlMemIniFile ini(fFileName);
    for (int dir = 0; dir < 2; ++dir) {
        // A missing or negative count gives no passes. Loaded points are added to those already
        // held, so a reload needs Clear first.
        const int32_t count = std::min(ini.ReadInteger(kSections[dir], "Count", 0), kMaxPoints);
        for (int32_t i = 1; i <= count; ++i) {
            const TdoubleArr values =
                ini.ReadDoubleArr(kSections[dir], std::to_string(i), {0.0, 0.0});
            // A line with fewer than two numbers contributes zeros where numbers are missing.
            Add(static_cast<tBRKorrDir>(dir),
                {values.size() > 0 ? values[0] : 0.0, values.size() > 1 ? values[1] : 0.0});
        }
    }
}

void tBRAchsKomp::StoreToFile() {
    TVdlMemIniFile ini(fFileName);
    // Without this, a table that shrank from 5 points to 3 would leave the keys 4 and 5 behind.
    ini.Clear();
    for (int dir = 0; dir < 2; ++dir) {
        const auto& points = fAchsKorr[dir];
        ini.WriteInteger(kSections[dir], "Count", static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            ini.WriteDoubleArr(kSections[dir], std::to_string(i + 1),
                               {RoundHalfEven(points[i].x, 4), RoundHalfEven(points[i].y, 4)});
        }
    }
    ini.UpdateFile();
}

std::string tBRAchsKomp::ConvertToBRAxisCompensationFile(tBRKorrDir dir) const {
    // A dot counts as the start of an extension only after the last slash: "a.b/axis" keeps its
    // whole name.
    const size_t dot = fFileName.find_last_of('.');
    const size_t slash = fFileName.find_last_of('/');
    const std::string stem =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            ? fFileName.substr(0, dot)
            : fFileName;
    const std::string moduleFile = stem + (dir == kd_positiv ? "_P.tmp" : "_N.tmp");
    const auto& points = fAchsKorr[dir];
    // Four bytes for the count and eight for a point, so 3 points give 28 bytes.
    std::string image(4 + 8 * points.size(), '\0');
    const auto count = static_cast<int32_t>(points.size());
    std::memcpy(image.data(), &count, 4);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto position = static_cast<float>(points[i].x * fPosFaktor);
        const auto value = static_cast<float>(points[i].y * fPosFaktor);
        std::memcpy(image.data() + 4 + 8 * i, &position, 4);
        std::memcpy(image.data() + 8 + 8 * i, &value, 4);
    }
    try {
        WriteFileAtomically(moduleFile, image);
    } catch (const std::exception&) {
        return "";
    }
    return moduleFile;
}

}  // namespace Corvan

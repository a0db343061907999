/*
 * Reads an eye's final tool path back from a saved job document, deletes the NC programs of a
 * folder and judges whether enough disk space is free. LoadFinalToolPath turns the job number into
 * a file name, loads the document and hands it to ReadFinalToolPath, which builds points from
 * seven parallel lists. HasEnoughDiskSpace takes its figure from a replaceable query, by default
 * FreeBytesAt. File failures come back as zero, false or an empty optional.
 */
#include "UI/Dialogs/CycleLeftovers.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "Misc/ProgramErrors.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/io/NPathSanitizer.h"
#include "src/utils/io/NXml.h"

namespace NCycleLeftovers {
namespace {

const NLogSource kLog{"JobScreen"};
constexpr const char* kSource = "UI/Dialogs/CycleLeftovers.cpp";
constexpr double kToRadians = kPi / 180.0;

// Empty entries keep their place, so the lists stay aligned by index: "1;;3" gives three values,
// the middle one empty. A closing separator adds none: "1;2;" gives two. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> SplitList(std::string_view text) {
    std::vector<std::string_view> values;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            values.push_back(text.substr(start));
            break;
        }
        values.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

// A value the writer printed with a decimal point; empty or unreadable text reads 0.
double ParseValue(std::string_view text) {
    // std::from_chars skips no leading white space, so it is removed here. It also ignores the
    // locale, so the decimal point is read the same under every language setting.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' ||
                             text.front() == '\t')) {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

// Reading stops at the first character that is no digit, so "12.7" gives 12. A number too large
// for 64 bits gives 0, which the caller treats as no path.
int64_t ParseCount(const std::string& text) {
    std::string_view view = text;
    while (!view.empty() && (view.front() == ' ' || view.front() == '\n' || view.front() == '\r' ||
                             view.front() == '\t')) {
        view.remove_prefix(1);
    }
    int64_t count = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), count);
    return result.ec == std::errc() ? count : 0;
}

}  // namespace

size_t ReadFinalToolPath(const NUtils::NXmlDocument& document, int32_t eye,
                         std::vector<NPoint>& points) {
    points.clear();
    NUtils::NXmlElement path = document.GetRoot("Job");
    for (const char* name : {"ToolPath", eye == 'R' ? "Right" : "Left", "FinalToolPath"}) {
        // Each step is checked before the next FindChild; the check after the loop covers the last
        // element.
        if (!path) {
            return 0;
        }
        path = path.FindChild(name);
    }
    if (!path) {
        return 0;
    }
    const NUtils::NXmlElement countElement = path.FindChild("Count");
    const int64_t count = countElement ? ParseCount(countElement.GetTextOr("")) : 0;
    // Negative counts must go before the cast to size_t below, which would turn -1 into a huge
    // number.
    if (count <= 0) {
        return 0;
    }
    constexpr const char* kLists[7] = {"Radius", "Angle",  "BaseR", "BaseA",
                                       "FinalR", "FinalA", "Z"};
    // Owns the characters that the views in lists point to, so it has to live until the last point
    // is built.
    std::string texts[7];
    std::vector<std::string_view> lists[7];
    size_t longest = 0;
    for (int i = 0; i < 7; ++i) {
        const NUtils::NXmlElement element = path.FindChild(kLists[i]);
        texts[i] = element ? element.GetTextOr("") : std::string();
        lists[i] = SplitList(texts[i]);
        longest = std::max(longest, lists[i].size());
    }
    // "Count" comes from a file: no more points than values are there.
    const size_t total = std::min(static_cast<size_t>(count), longest);
    points.reserve(total);
    auto value = [&lists](int list, size_t index) {
        return index < lists[list].size() ? ParseValue(lists[list][index]) : 0.0;
    };
    for (size_t i = 0; i < total; ++i) {
        NPoint point;
        // The list numbers follow the order of kLists: three radius and angle pairs, then Z. The
        // angles are stored in degrees, so 180 becomes pi here.
        point.SetPolar(value(0, i), value(1, i) * kToRadians);
        point.SetBasePolar(value(2, i), value(3, i) * kToRadians);
        point.SetFinalPolar(value(4, i), value(5, i) * kToRadians);
        point.SetZ(value(6, i));
        points.push_back(point);
    }
    return points.size();
}

size_t LoadFinalToolPath(const std::string& previousJobsFolder, std::string_view jobNumber,
                         int32_t eye, std::vector<NPoint>& points) {
    points.clear();
    std::string reason;
    // The 4 characters held back are for ".xml", so the full name still fits the limit.
    const std::optional<std::string> name =
        NUtils::TryEscapeFileName(jobNumber, &reason, NUtils::kMaxFileNameLength - 4);
    if (!name) {
        NLog::Write(kLog, NLogCategory::Ui, 7,
                    "No final tool path: the job number names no file (%s)", reason.c_str());
        return 0;
    }
    NUtils::NXmlDocument document;
    const std::string file = previousJobsFolder + "/" + *name + ".xml";
    if (document.LoadFile(file) != NUtils::NXmlStatus::Ok) {
        return 0;
    }
    return ReadFinalToolPath(document, eye, points);
}

size_t DeleteNcPrograms(const std::string& ncFolder) {
    namespace fs = std::filesystem;
    // The names are collected before anything is deleted, because it is unspecified whether a
    // directory iterator notices changes made while it runs. A folder that cannot be opened gives
    // no names and the answer 0; an error midway ends the listing, and what was found so far is
    // still deleted. The extension match is case-sensitive.
    std::vector<fs::path> programs;
    std::error_code ec;
    for (fs::directory_iterator it(ncFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".cnc") {
            programs.push_back(it->path());
        }
    }
    size_t deleted = 0;
    for (const fs::path& program : programs) {
        std::error_code removeError;
        // False without an error means the file was already gone, so only real removals are
        // counted.
        if (fs::remove(program, removeError)) {
            ++deleted;
        }
    }
    return deleted;
}

// A folder not made yet lies on the file system of its nearest existing parent.
std::optional<uint64_t> FreeBytesAt(const std::string& path) {
    std::error_code ec;
    // An absolute path lets the walk below climb to the root; a relative one would run out of
    // parents too early.
    std::filesystem::path probe = std::filesystem::absolute(
        path.empty() ? std::filesystem::path(".") : std::filesystem::path(path), ec);
    if (ec) {
        return std::nullopt;
    }
    // If only /data exists, /data/nc/new fails twice with ENOENT and the third try answers for
    // /data. The bound of 64 keeps the loop finite.
    for (int depth = 0; depth < 64; ++depth) {
        struct statvfs info {};
        if (::statvfs(probe.c_str(), &info) == 0) {
            // f_bavail counts blocks open to unprivileged processes, in units of f_frsize. Both
            // are widened first so the product cannot overflow a 32-bit type.
            return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
        }
        // Only a missing path is worth a try one level up; other errors, such as denied access,
        // end the search.
        if (errno != ENOENT || !probe.has_parent_path() || probe.parent_path() == probe) {
            return std::nullopt;
        }
        probe = probe.parent_path();
    }
    return std::nullopt;
}

bool HasEnoughDiskSpace(const std::string& ncFolder, bool simulatorVisible,
                        const TFreeBytes& freeBytes) {
    if (simulatorVisible) {
        return true;
    }
    // An empty function counts as a failed query, not as a full disk.
    const std::optional<uint64_t> bytes = freeBytes ? freeBytes(ncFolder) : std::nullopt;
    if (!bytes) {
        NLog::Write(kLog, NLogCategory::Ui, 7,
                    "Could not acquire free disk space...check file path.");
        return false;
    }
    // The division rounds down: 199,999,999 bytes count as 199 and fail, 200,000,000 pass.
    if (*bytes / 1000000 >= kMinimumFreeMegabytes) {
        return true;
    }
    NProgramErrors::Report(kLowDiskSpace, 0, kSource, __LINE__);
    return false;
}

}  // namespace NCycleLeftovers

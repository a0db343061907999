#pragma once
// What a cycle leaves on disk, as the job screen meets it: the final tool path of an eye in the
// job's document of the previous-jobs folder (read back for a recut's probe display), the NC
// programs earlier cycles left in the NC folder (deleted before a start) and the free space on
// the NC folder's file system (a start needs 200 MB).
//
// The job number is outside input: it reaches the file name only through the one sanitizer.
//
// GUI thread of the job screen (or a test); no state.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/toolpath/NPoint.h"

namespace NUtils {
class NXmlDocument;
}

namespace NCycleLeftovers {

// Error "Low Disk Space".
inline constexpr int32_t kLowDiskSpace = 6411;
// Free megabytes (10^6 bytes) a start needs on the NC folder's file system.
inline constexpr uint64_t kMinimumFreeMegabytes = 200;

// Empties the list and fills it with the eye's final tool path ('R' the right eye, any other
// code the left) from "<folder>/<number>.xml". A missing or unreadable document, a missing
// branch or a "Count" of 0 leave it empty. Answers the number of points.
size_t LoadFinalToolPath(const std::string& previousJobsFolder, std::string_view jobNumber,
                         int32_t eye, std::vector<NPoint>& points);
// The same from a parsed document. "Count" is bounded by the values present: a list shorter
// than the others reads 0 for its missing values, but no point is made beyond the longest list.
size_t ReadFinalToolPath(const NUtils::NXmlDocument& document, int32_t eye,
                         std::vector<NPoint>& points);

// Deletes every "*.cnc" file directly in the folder; one that cannot be deleted stays, nothing
// is reported. Answers how many went.
size_t DeleteNcPrograms(const std::string& ncFolder);

// The bytes of the file system under the path that this program may use; none when the system
// cannot tell.
using TFreeBytes = std::function<std::optional<uint64_t>(const std::string& path)>;
std::optional<uint64_t> FreeBytesAt(const std::string& path);

// True when the simulator stands in for the machine, or at least 200 MB are free under the NC
// folder. A failed query is logged and answers false; too little space reports error 6411 and
// answers false.
bool HasEnoughDiskSpace(const std::string& ncFolder, bool simulatorVisible,
                        const TFreeBytes& freeBytes = FreeBytesAt);

}  // namespace NCycleLeftovers

// Job documents: the input is read as a job file ("PreCycle" section), saved, read back and
// saved again. The two saves must be the same: a save loses nothing that a load gives back.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "src/job/NJob.h"

using fuzzsupport::PathIn;

namespace {

// The job read from one file, saved to another (fresh) file; answers what was saved, or
// nothing when the file does not load.
bool LoadAndSave(const std::string& from, const std::string& to, std::string& saved) {
    NJob job;
    if (job.Load(from, "PreCycle") != NUtils::NXmlStatus::Ok) {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(to, ec);
    fuzzsupport::Check(job.Save(to, "PreCycle"), "a loaded job can be saved");
    saved = fuzzsupport::ReadFile(to);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = PathIn("jobs/input.xml");
    fuzzsupport::WriteFile(input, fuzzsupport::Text(data, size));
    std::string first;
    if (!LoadAndSave(input, PathIn("jobs/first.xml"), first)) {
        return 0;
    }
    std::string second;
    fuzzsupport::Check(LoadAndSave(PathIn("jobs/first.xml"), PathIn("jobs/second.xml"), second),
                       "a saved job loads");
    fuzzsupport::CheckEqual(second, first, "a saved job reads back as saved");
    return 0;
}

/*
 * Checks the text ResolveStoredPath returns for stored paths that exist, partly exist or don't
 * exist in a temporary folder.
 */
#include "UI/Settings/StoredPath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace {

TEST(StoredPath, BackslashesAreSeparatorsAndFoldersMatchWithoutCase) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "jobs/Old");
    testsupport::WriteFile(dir / "jobs/Old/A1.job", "x");
    struct Case {
        const char* stored;
        const char* resolved;
    };
    // Matching goes part by part: "Jobs" becomes "jobs", but from "missing" on the text stays as
    // stored.
    const Case cases[] = {
        {"Jobs", "jobs"},
        {"JOBS\\old\\a1.JOB", "jobs/Old/A1.job"},
        {".\\jobs\\Old", "./jobs/Old"},
        {"Jobs/missing/A1.job", "jobs/missing/A1.job"},
        {"Frames", "Frames"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveStoredPath(c.stored, dir.Path()), c.resolved) << c.stored;
    }
}

}  // namespace

// The settings of the job model log their changes; these suites keep those lines out of the
// build folder.

#include <gtest/gtest.h>

#include <memory>

#include "src/utils/core/NLog.h"
#include "support/TempDir.h"

namespace {

class LogFolderEnvironment : public testing::Environment {
public:
    void SetUp() override {
        mDir = std::make_unique<testsupport::TempDir>();
        NLog::SetFolder(mDir->Path());
    }

private:
    std::unique_ptr<testsupport::TempDir> mDir;
};

[[maybe_unused]] testing::Environment* const kLogFolder =
    testing::AddGlobalTestEnvironment(new LogFolderEnvironment);

}  // namespace

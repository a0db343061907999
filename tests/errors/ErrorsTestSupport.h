#pragma once
// A handler on a fresh history file with a scripted message service, its log in the test's
// folder and a fixed time for the records.

#include <atomic>
#include <memory>
#include <string>

#include "errors/NErrorHandler.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

namespace errorstest {

inline constexpr const char* kTime = "12/13/2026 10:00:00.000";

struct HandlerFixture {
    testsupport::TempDir dir;
    NScriptedMessageService service;
    std::atomic<int> language{NLanguage::kEnglish};
    testsupport::LogFolder logs;
    std::unique_ptr<NErrorHandler> handler;

    HandlerFixture() {
        handler = std::make_unique<NErrorHandler>(HistoryPath(), service, kTime);
        handler->SetLanguageSource([this] { return language.load(); });
        handler->SetTimeSource([] { return std::string(kTime); });
    }
    std::string HistoryPath() const { return dir / "error.log"; }
    std::string History() const { return testsupport::ReadFile(HistoryPath()); }
};

}  // namespace errorstest

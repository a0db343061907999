// The calibration screen answers every step at which a wizard it queues waits for the operator,
// and has no answer for a step that does not wait. The waiting steps are read from the wizards'
// own sources: each wizard the screen's rows queue (built as the cycle builds it, on an offline
// machine) is named by its type, its RunStep found in src/cycles (in a base class where the kind
// has none), and every case of it that calls WaitForOperator is a waiting step.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "UI/Calibration/CalibrationRows.h"
#include "machine/model/MachineRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/cycles/wizards/NCalibrationWizardFactory.h"
#include "src/machine/model/NMachine.h"

TARVO_SUITES_WITHOUT_SIMULATOR(CalibrationPromptTable);

namespace {

using TKey = std::pair<int32_t, int32_t>;

const std::filesystem::path kCycles = std::filesystem::path(TARVO_SOURCE_DIR) / "src" / "cycles";

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comments name steps and calls too: only code counts.
    return std::regex_replace(text, std::regex("//[^\n]*"), "");
}

std::string TypeName(const NCalibrationWizard& wizard) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(wizard).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name != nullptr ? name : typeid(wizard).name();
    std::free(name);
    return text;
}

// The body of `void type::RunStep(`, braces matched, from the sources under src/cycles.
std::optional<std::string> RunStepBody(const std::string& type) {
    const std::regex head("void\\s+" + type + "::RunStep\\s*\\([^)]*\\)\\s*\\{");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCycles)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        const std::string text = ReadText(entry.path());
        std::smatch match;
        if (!std::regex_search(text, match, head)) {
            continue;
        }
        size_t at = static_cast<size_t>(match.position(0) + match.length(0));
        const size_t start = at;
        for (int depth = 1; at < text.size() && depth > 0; ++at) {
            depth += text[at] == '{' ? 1 : text[at] == '}' ? -1 : 0;
        }
        return text.substr(start, at - start);
    }
    return std::nullopt;
}

// The class a wizard type derives from, from the headers under src/cycles.
std::optional<std::string> BaseOf(const std::string& type) {
    const std::regex head("class\\s+" + type + "\\b[^;{]*:\\s*public\\s+(\\w+)");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCycles)) {
        if (entry.path().extension() != ".h") {
            continue;
        }
        const std::string text = ReadText(entry.path());
        std::smatch match;
        if (std::regex_search(text, match, head)) {
            return match[1].str();
        }
    }
    return std::nullopt;
}

// The cases of a RunStep body whose code calls WaitForOperator (cases stacked on one block all
// wait); counts the calls, to tell that none was missed.
std::set<int32_t> WaitingCases(const std::string& body, int& calls) {
    struct TLabel {
        size_t start;
        size_t end;
        std::optional<int32_t> step;
    };
    const std::regex label("case\\s+(\\d+)\\s*:|default\\s*:");
    std::vector<TLabel> labels;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), label);
         it != std::sregex_iterator(); ++it) {
        TLabel found{static_cast<size_t>(it->position(0)),
                     static_cast<size_t>(it->position(0) + it->length(0)), std::nullopt};
        if ((*it)[1].matched) {
            found.step = std::stoi((*it)[1].str());
        }
        labels.push_back(found);
    }
    const std::string call = "WaitForOperator()";
    std::set<int32_t> waiting;
    std::vector<int32_t> stacked;
    for (size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].step) {
            stacked.push_back(*labels[i].step);
        }
        const size_t to = i + 1 < labels.size() ? labels[i + 1].start : body.size();
        const std::string code = body.substr(labels[i].end, to - labels[i].end);
        if (i + 1 < labels.size() && code.find_first_not_of(" \t\n") == std::string::npos) {
            // Stacked on the block of the next label.
            continue;
        }
        for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
            ++calls;
            waiting.insert(stacked.begin(), stacked.end());
        }
        stacked.clear();
    }
    return waiting;
}

// The waiting steps of a wizard, read from its type's RunStep or its nearest base's.
std::set<int32_t> WaitingSteps(const NCalibrationWizard& wizard) {
    std::string type = TypeName(wizard);
    std::optional<std::string> body = RunStepBody(type);
    while (!body) {
        const std::optional<std::string> base = BaseOf(type);
        if (!base || *base == "NCalibrationWizard") {
            ADD_FAILURE() << "no RunStep found for " << TypeName(wizard);
            return {};
        }
        type = *base;
        body = RunStepBody(type);
    }
    int calls = 0;
    const std::set<int32_t> steps = WaitingCases(*body, calls);
    const std::string& code = *body;
    int written = 0;
    for (size_t at = code.find("WaitForOperator()"); at != std::string::npos;
         at = code.find("WaitForOperator()", at + 1)) {
        ++written;
    }
    EXPECT_EQ(calls, written) << type << ": a wait outside the cases of its steps";
    return steps;
}

class CalibrationPromptTable : public testsupport::MachineRig {
protected:
    // Every step the wizards of the screen's rows wait at has its answer, and every answer of a
    // wizard the rows queue is for a step that waits. pad: "useProbePadCalibration".
    void Check(bool pad) {
        using namespace calibration_rows;
        std::set<TKey> answered;
        for (const TPrompt& prompt : kPrompts) {
            answered.insert({prompt.wizard, prompt.step});
        }
        for (const TKey& key : kSafetyButtonSteps) {
            answered.insert(key);
        }
        answered.insert(kMeasurementStep);

        WriteHardware({{"useProbePadCalibration", pad ? "1" : "0"}});
        BuildOffline();
        // The wizards of every row (B Axis and B Axis and Runout both) and the disk insertion
        // the cycle puts in front of the disk's wizards; the cycle queues nothing else.
        std::vector<std::unique_ptr<NCalibrationWizard>> built;
        built.push_back(NCalibrationWizardFactory::BuildDiskInsertion(mMachine.get()));
        NCalibrationCycle cycle(mMachine.get(), 0);
        for (const TStepRow& row : kSteps) {
            if (row.kind != 0) {
                cycle.AddCalibration(row.kind);
                built.push_back(NCalibrationWizardFactory::Build(mMachine.get(), row.kind));
                ASSERT_NE(built.back(), nullptr) << row.name;
                EXPECT_EQ(built.back()->GetWizardId(), row.wizard) << row.name;
            }
        }
        std::set<int32_t> ids;
        std::set<TKey> waiting;
        for (const auto& wizard : built) {
            ids.insert(wizard->GetWizardId());
            for (const int32_t step : WaitingSteps(*wizard)) {
                waiting.insert({wizard->GetWizardId(), step});
            }
        }
        for (const int32_t id : cycle.GetQueuedWizardIds()) {
            EXPECT_EQ(ids.count(id), 1u)
                << "the cycle queues wizard " << id << ", whose waits this test does not read";
        }
        for (const TKey& key : waiting) {
            EXPECT_EQ(answered.count(key), 1u) << "wizard " << key.first << " waits at step "
                                               << key.second << " and the screen has no answer";
        }
        for (const TKey& key : answered) {
            EXPECT_EQ(ids.count(key.first), 1u)
                << "an answer for wizard " << key.first << ", which the screen never queues";
            EXPECT_EQ(waiting.count(key), 1u)
                << "an answer for step " << key.second << " of wizard " << key.first
                << ", which does not wait there";
        }
        // The reading finds the waits at all: the hand controller's retry steps among them.
        EXPECT_EQ(waiting.count({3, 9}) + waiting.count({13, 6}), 2u);
    }
};

TEST_F(CalibrationPromptTable, TheScreenAnswersEveryWaitOfItsWizards) {
    Check(false);
}

TEST_F(CalibrationPromptTable, TheScreenAnswersEveryWaitOfItsWizardsWithTheProbePad) {
    Check(true);
}

}  // namespace

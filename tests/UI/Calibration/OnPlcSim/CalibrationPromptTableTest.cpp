// The calibration screen answers every step at which a wizard it queues waits for the operator,
// and has no answer for a step that does not wait. The waiting steps are read from the wizards'
// own sources: each wizard the screen's rows queue (built as the cycle builds it, on an offline
// machine) is named by its type, its step table found in its constructor in src/cycles (in a base
// class where the kind has none), and every row of it that calls WaitForOperator is a waiting
// step.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cctype>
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

// The text from `at` (just past an opening bracket) to its matching closing bracket.
std::string Enclosed(const std::string& text, size_t at, char open, char close) {
    const size_t start = at;
    for (int depth = 1; at < text.size() && depth > 0; ++at) {
        depth += text[at] == open ? 1 : text[at] == close ? -1 : 0;
    }
    return text.substr(start, at - start - 1);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A wizard type's step table, as its constructor hands it to SetSteps, and the source it stands
// in; nothing when the type's constructor sets none.
struct TTable {
    std::string rows;
    std::string source;
};
std::optional<TTable> StepTable(const std::string& type) {
    const std::regex head(type + "::" + type + "\\s*\\(");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCycles)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        const std::string text = ReadText(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), head);
             it != std::sregex_iterator(); ++it) {
            const size_t open = text.find('{', static_cast<size_t>(it->position(0)));
            if (open == std::string::npos) {
                continue;
            }
            const std::string body = Enclosed(text, open + 1, '{', '}');
            const size_t call = body.find("SetSteps(");
            if (call != std::string::npos) {
                return TTable{Enclosed(body, call + 9, '(', ')'), text};
            }
        }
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

// The steps of a table whose rows call WaitForOperator.
std::set<int32_t> WaitingRows(const std::string& table) {
    std::set<int32_t> waiting;
    const std::regex step("^\\s*(\\w+)");
    // The rows are the braces at depth 2: SetSteps({{row}, {row}, ...}).
    int depth = 0;
    for (size_t at = 0; at < table.size(); ++at) {
        if (table[at] == '}') {
            --depth;
            continue;
        }
        if (table[at] != '{' || ++depth != 2) {
            continue;
        }
        const std::string row = Enclosed(table, at + 1, '{', '}');
        at += row.size() + 1;
        --depth;
        if (Count(row, "WaitForOperator()") == 0) {
            continue;
        }
        std::smatch match;
        if (std::regex_search(row, match, step) &&
            std::isdigit(static_cast<unsigned char>(match[1].str()[0])) != 0) {
            waiting.insert(std::stoi(match[1].str()));
        } else {
            ADD_FAILURE() << "a waiting row without a step number: " << row;
        }
    }
    return waiting;
}

// The waiting steps of a wizard, read from its type's step table or its nearest base's.
std::set<int32_t> WaitingSteps(const NCalibrationWizard& wizard) {
    std::string type = TypeName(wizard);
    std::optional<TTable> table = StepTable(type);
    while (!table) {
        const std::optional<std::string> base = BaseOf(type);
        if (!base || *base == "NCalibrationWizard") {
            ADD_FAILURE() << "no step table found for " << TypeName(wizard);
            return {};
        }
        type = *base;
        table = StepTable(type);
    }
    const std::set<int32_t> steps = WaitingRows(table->rows);
    // Every wait of the source stands in a row of one of its tables.
    int inTables = 0;
    const std::string& source = table->source;
    for (size_t at = source.find("SetSteps("); at != std::string::npos;
         at = source.find("SetSteps(", at + 1)) {
        inTables +=
            static_cast<int>(Count(Enclosed(source, at + 9, '(', ')'), "WaitForOperator()"));
    }
    EXPECT_EQ(inTables, static_cast<int>(Count(source, "WaitForOperator()")))
        << type << ": a wait outside the rows of its steps";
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

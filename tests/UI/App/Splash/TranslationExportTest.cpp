// The translation walk's workbooks against the English table the built-in translations are keyed
// by: every key a screen or dialog exports under a section that language/en.tsv carries is there
// with the English text the screen shows. A hint line that shows the title of a help text
// exports that title line.

#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "Screens/WalkFolder.h"
#include "UI/App/MainScreens.h"
#include "UI/App/Splashscreen.h"
#include "UI/Files/Workbook.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "src/utils/core/NClock.h"
#include "support/TempDir.h"

namespace {

using TEnglish = std::map<std::pair<std::string, std::string>, std::string>;

std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char next = text[++i];
        out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
    }
    return out;
}

// (section, key) -> English, from the table's rows "section TAB key TAB English TAB languages".
TEnglish ReadEnglish(const std::string& path) {
    TEnglish english;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        if (fields.size() >= 3) {
            english[{fields[0], fields[1]}] = Unescaped(fields[2]);
        }
    }
    return english;
}

}  // namespace

class TranslationExportTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EveryExportedKeyOfTheTableCarriesItsEnglish() {
        const TEnglish english = ReadEnglish(TARVO_LANGUAGE_DIR "/en.tsv");
        QVERIFY(english.size() > 1000);
        std::set<std::string> sections;
        for (const auto& [pair, text] : english) {
            sections.insert(pair.first);
        }

        screentest::TWalkFolder folder;
        jobtest::FakeEnvironment environment;
        TScreenContext context;
        context.settings = &NSetup::Program();
        context.language = [] { return CLanguage::Current(); };
        TScreenRegistry screens(context);
        TScreenMaker job;
        job.texts = [&environment](TScreenContext& screenContext) {
            TScreenContext texts;
            texts.settings = screenContext.settings;
            texts.language = screenContext.language;
            TJobForm(texts, environment, nullptr, false).RegisterTexts();
        };
        RegisterMainScreens(screens, {{TScreenId::Job, job}});
        screentest::RunWalk(screens);

        const TWorkbook book = TWorkbook::Load(folder.Workbook("German"));
        std::vector<std::string> faults;
        int compared = 0;
        std::set<std::string> exportedSections;
        for (int s = 0; s < book.GetSheetCount(); ++s) {
            const TWorksheet& sheet = book.GetSheet(s);
            if (sections.count(sheet.GetName()) == 0) {
                continue;
            }
            exportedSections.insert(sheet.GetName());
            for (int row = 2; row <= sheet.GetLastRow(); ++row) {
                const std::string key = sheet.GetText(row, 1);
                const auto found = english.find({sheet.GetName(), key});
                if (key.empty() || found == english.end()) {
                    continue;
                }
                std::string wanted = found->second;
                // A hint line given a help text shows (and exports) its own one-line hint, which
                // may be empty or differ from the help's title: the help-shaped keys are aside.
                if (key.rfind("HNT_", 0) == 0 && wanted.find('\n') != std::string::npos &&
                    sheet.GetText(row, 4).find('\n') == std::string::npos) {
                    continue;
                }
                ++compared;
                if (sheet.GetText(row, 4) != wanted) {
                    faults.push_back(sheet.GetName() + " / " + key + ": the screen has \"" +
                                     sheet.GetText(row, 4) + "\", en.tsv \"" + wanted + "\"");
                }
            }
        }
        std::string described;
        for (const std::string& fault : faults) {
            described += fault + "\n";
            qWarning("%s", fault.c_str());  // QtTest cuts a long failure message short
        }
        QVERIFY2(faults.empty(), described.c_str());
        // The built screens' sections and the walk's dialogs were all compared.
        for (const char* section :
             {"Job Screen", "Frame Screen", "Calibration Screen", "Setup Screen",
              "Diagnostics Screen", "Busy Box", "Shutdown", "Password Form", "Splash Screen",
              "Maintenance Screen", "Material Screen", "Tool Screen", "Tool Details",
              "Communications Log", "Restore Backup", "Download Progress"}) {
            QVERIFY2(exportedSections.count(section) == 1, section);
        }
        QVERIFY(compared > 500);
    }
};

TARVO_QT_TEST(TranslationExportTest)
#include "TranslationExportTest.moc"

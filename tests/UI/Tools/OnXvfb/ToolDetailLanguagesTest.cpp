// The tool-detail dialog in each of its fifteen kinds, in English and in each language of the
// built-in tables, as the operator's display draws it (Xvfb and the installed fonts), opened over
// the shipped tool pictures as the tool screen's Details button opens it: every text fits its
// control, each row's hint in the hint panel included. The pictures go to the build's
// test-output/tools/.

#include <QDir>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Tools/ToolRig.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Tools/ToolDetailForm.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"

namespace {

using tooltest::Corvan;
using tooltest::Cutter;
using tooltest::DrillMill;
using tooltest::Groove;
using tooltest::Mill;
using tooltest::Polish;
using tooltest::SafetyBevel;
using tooltest::TInstalled;
using tooltest::ToolRig;

// One tool of each kind, seven to a tool screen (one to a position).
const std::vector<std::vector<TInstalled>> kToolSets = {
    {{1, Cutter, 1},
     {2, Cutter, 15},
     {3, Cutter, 2},
     {4, Cutter, 3},
     {5, Cutter, 4},
     {6, Cutter, 13},
     {7, Polish, 1}},
    {{1, Polish, 103},
     {2, Polish, 104},
     {3, Corvan, 1},
     {4, SafetyBevel, 1},
     {5, Groove, 2},
     {6, Mill, 2},
     {7, Mill, 8}},
    {{1, DrillMill, 1}},
};

// The hints that do not fit the hint panel even in the smallest font the panel takes, by
// language tag and key: the status bar holds one line, and these translations are longer than
// the dialog is wide.
const std::set<std::pair<std::string, std::string>> kHintsTooLong = {
    {"fr", "HNT_SAFETY_BEVEL_WIDTH"},          {"it", "HNT_SAFETY_BEVEL_WIDTH"},
    {"it", "HNT_POLISH_CALIBRATION_TO_BEVEL"}, {"it", "HNT_FRONT_SHELF_RADIUS"},
    {"pt", "HNT_SAFETY_BEVEL_WIDTH"},          {"pt", "HNT_POLISH_CALIBRATION_TO_BEVEL"},
};

// The findings of a shown dialog, and those of each of its hints in the hint panel (under the
// hint's key).
std::vector<uitest::TLayoutFinding> Checked(TToolDetailForm& dialog) {
    std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(dialog);
    auto* bar = dialog.findChild<TStatusBar*>();
    if (bar == nullptr) {
        return {{"status bar", "missing"}};
    }
    const auto show = [bar](const QString& text) {
        bar->SetPanelText(TStatusBar::kHintPanel, text);
    };
    for (CTextItem* item : dialog.GetItems()) {
        if (auto* hint = dynamic_cast<CHintLine*>(item)) {
            for (const uitest::TLayoutFinding& finding :
                 uitest::CheckShownTexts(dialog, show, {hint->GetText()})) {
                findings.push_back({hint->GetKey(), finding.problem});
            }
        }
    }
    return findings;
}

}  // namespace

class ToolDetailLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EveryKindFitsInEachLanguage_data() { uitest::AddLanguageRows(); }
    void EveryKindFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        std::vector<uitest::TLayoutFinding> all;
        std::set<std::pair<std::string, std::string>> tooLong;
        int kinds = 0;
        for (const std::vector<TInstalled>& installed : kToolSets) {
            ToolRig rig(installed, false, true);
            for (const TInstalled& tool : installed) {
                TToolDetailForm dialog(rig.rig->context, rig.tools.get(), tool.position,
                                       *NToolDetailKinds::For(tool.type, tool.profile));
                dialog.show();
                if (!QTest::qWaitForWindowExposed(&dialog)) {
                    all.push_back({dialog.Kind().className, "not shown"});
                    continue;
                }
                ++kinds;
                const std::string name = dialog.Kind().className;
                dialog.grab().save(
                    QString("%1/detail-%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, name.c_str(), tag));
                for (const uitest::TLayoutFinding& finding : Checked(dialog)) {
                    const std::pair<std::string, std::string> hint{tag.toStdString(),
                                                                   finding.control};
                    if (kHintsTooLong.count(hint) != 0) {
                        if (tooLong.insert(hint).second) {
                            std::printf("%s: %s: %s\n", qPrintable(tag), finding.control.c_str(),
                                        finding.problem.c_str());
                        }
                    } else {
                        all.push_back({name + ": " + finding.control, finding.problem});
                    }
                }
                dialog.hide();
            }
        }
        QCOMPARE(kinds, 15);
        // Those hints are still too long, and no other.
        std::set<std::pair<std::string, std::string>> expected;
        for (const auto& hint : kHintsTooLong) {
            if (hint.first == tag.toStdString()) {
                expected.insert(hint);
            }
        }
        QVERIFY(tooLong == expected);
        std::printf("%s: %s\n", qPrintable(tag), uitest::DescribeLayout(all).c_str());
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }
};

TARVO_QT_TEST(ToolDetailLanguagesTest)

#include "ToolDetailLanguagesTest.moc"

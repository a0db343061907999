// The layout check on the dialogs beside the job screen: the spindle warm-up, the frame chooser,
// the probe-data graphs and the cycle simulator.

#include <QtTest>
#include <cstdio>

#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "UI/Dialogs/ProbeDisplayForm.h"
#include "UI/Dialogs/SelectFrameForm.h"
#include "UI/Dialogs/WarmupForm.h"
#include "UI/Dialogs/ZekCamForm.h"
#include "UI/Settings/Setup.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"

class CompanionsLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // Checked as they would show (the warm-up starts its cycle when shown: it is checked as
    // made).
    void DialogsFit() {
        TWarmupForm warmup(TWarmupHooks{}, nullptr);
        TFrameChooserLibrary library;
        library.buildTree = [](CFrameTree& tree) {
            tree = CFrameTree{{"Acme", {{"Round Classic", {52}}}}};
        };
        TSelectFrameForm chooser(library, NSetup::Program(), nullptr);
        const std::vector<NPoint> points;
        NLens lens;
        TProbeDisplayForm probe(nullptr, &points, &lens, 1);
        TZekCamForm simulator;
        std::vector<uitest::TLayoutFinding> all;
        for (auto [form, name, show] :
             {std::tuple<QWidget*, const char*, bool>{&warmup, "warm-up", false},
              {&chooser, "frame chooser", true},
              {&probe, "probe data", true},
              {&simulator, "cycle simulator", true}}) {
            if (show) {
                form->show();
                QCoreApplication::sendPostedEvents();
            }
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*form);
            std::printf("layout %s: %s\n", name, uitest::DescribeLayout(findings).c_str());
            form->hide();
            for (const uitest::TLayoutFinding& finding : findings) {
                all.push_back({std::string(name) + ": " + finding.control, finding.problem});
            }
        }
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }
};

TARVO_QT_TEST(CompanionsLayoutTest)
#include "CompanionsLayoutTest.moc"

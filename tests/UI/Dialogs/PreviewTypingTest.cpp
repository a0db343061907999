// The preview while the operator types: a shelf job (400-point outline, shelf and four holes)
// rebuilt for the preview again and again while its shelf fields are typed into and Refresh is
// touched. Each key is handled, with everything the event loop then runs, within a frame (16 ms
// in the optimized program) of the user-interface thread's own processor time while the lens meshes
// build on the preview's worker; a touch that asks for a mesh leaves it building; the last mesh
// asked for is the one shown in the end.

#include <time.h>

#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <string>

#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Dialogs/JobCompanions.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Settings/Setup.h"
#include "graphics/GraphicsFixtures.h"
#include "src/graphics/view/NGScene.h"
#include "src/job/NLensCurve.h"
#include "src/utils/core/NClock.h"

namespace {

// The calling thread's processor time in milliseconds: what the thread itself spent, which a
// loaded machine does not stretch.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// A frame at 60 Hz, the most a key may hold the user-interface thread in the optimized program.
// An instrumented build (unoptimized, with the address sanitizer) runs the same work several
// times slower; its bound grows by that factor, which still leaves a mesh built on the
// user-interface thread (some hundred times a key's work there) far beyond it.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr double kFrameMs = 16.0;
#else
constexpr double kFrameMs = 16.0 * 4;
#endif

}  // namespace

class PreviewTypingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EveryKeyIsHandledWithinAFrameWhileTheShelfJobRebuilds() {
        NSetup::Program().Automation = 0;
        std::filesystem::create_directories("temp");
        jobtest::ScreenFixture screen;
        TJobCompanions companions(*screen.form, NSetup::Program(), TJobCompanionServices{});
        NEye* eye = gJob->GetActiveEye();
        NLens& lens = *eye->GetFinishedLens();
        graphicstest::ShapeFixtureLens(lens, 400, graphicstest::Ellipse, 1.0,
                                       graphicstest::kBack - graphicstest::kFront);
        graphicstest::AddShelf(lens, false);
        graphicstest::AddFourHoles(lens);
        eye->SetShelvingTool(1);
        // A shelf with its own base curve: the position, base-curve and modifier fields show.
        for (NEye* each : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            each->GetFinishedLens()->ShelfPositionRef() = 3;
        }
        lens.GetBackCurve()->SetBaseCurve(6.0);
        lens.GetBackCurve()->SetCrossCurve(6.0);
        lens.GetFrontCurve()->SetBaseCurve(6.0);
        lens.CenterThicknessParam().SetValue(2.0);
        screen.Reload();

        TPreviewFrame& preview = companions.GetPreviewFrame();
        NGScene& scene = preview.Scene();
        double longestKey = 0.0;
        std::string longestKeyIn;
        double longestTouch = 0.0;
        int keysWhileBuilding = 0;
        int keysTyped = 0;
        // One key or touch, then what the event loop runs for it (the preview job's build and
        // the hand-over of its lens to the worker, a finished mesh's installation): the user-
        // interface thread's processor time for it all.
        const auto handled = [&](const std::function<void()>& act) {
            const double start = ThreadCpuMs();
            act();
            screen.Pump();
            QCoreApplication::processEvents();
            return ThreadCpuMs() - start;
        };
        // A touch that asks for a mesh hands it to the worker: it is still building when the
        // touch has been handled.
        const auto touchAsking = [&](QPushButton* button) {
            longestTouch = std::max(longestTouch, handled([&] { button->click(); }));
            QVERIFY(scene.IsMeshPending());
        };

        touchAsking(static_cast<QPushButton*>(screen.form->FindControl("PreviewPanel")));
        QTRY_COMPARE(companions.GetPreviewBuildCount(), 1);
        QVERIFY(scene.mJob == &companions.GetPreviewJob());
        // The shelf entries shown (the lens has a shelf) and laid out, as for a job loaded there.
        preview.ShowShelfToggle(true);
        screen.Reload();
        const uint16_t keys[] = {NKeyCode::Clear, NKeyCode::Digit0 + 5, NKeyCode::Period,
                                 NKeyCode::Digit0 + 2, NKeyCode::Enter};
        for (int round = 0; round < 3; ++round) {
            for (const char* name :
                 {"ShelfPositionEdit", "ShelfBaseCurveEdit", "ShelfModifierEdit"}) {
                QWidget* field = screen.form->FindControl(name);
                QVERIFY(field != nullptr);
                if (!field->isVisible()) {
                    continue;
                }
                QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 4));
                screen.Pump();
                for (const uint16_t key : keys) {
                    keysWhileBuilding += scene.IsMeshPending() ? 1 : 0;
                    const double spent = handled([&] { screen.Key(key); });
                    ++keysTyped;
                    if (spent > longestKey) {
                        longestKey = spent;
                        longestKeyIn = name;
                    }
                }
            }
            preview.EnableRefresh(true);
            touchAsking(preview.GetRefreshButton());
        }
        QVERIFY2(keysTyped > 0, "no shelf field to type into");
        QVERIFY2(keysWhileBuilding > 0, "no key came while a mesh was building");
        qInfo(
            "longest key: %.2f ms (%s), %d of %d keys while a mesh was building; longest "
            "touch asking for a mesh: %.2f ms; bound %.0f ms",
            longestKey, longestKeyIn.c_str(), keysWhileBuilding, keysTyped, longestTouch, kFrameMs);
        QVERIFY2(longestKey < kFrameMs,
                 (std::string("a key in ") + longestKeyIn + " held the " +
                  "user-interface thread for " + std::to_string(longestKey) + " ms")
                     .c_str());

        // The newest mesh asked for is the one shown in the end.
        QTRY_VERIFY_WITH_TIMEOUT(!scene.IsMeshPending(), 300000);
        QVERIFY(scene.mLensMesh != nullptr);
        QCOMPARE(scene.mShownLens->GetEdge()->GetShape()->GetCount(), 400u);
    }
};

TARVO_QT_TEST(PreviewTypingTest)
#include "PreviewTypingTest.moc"

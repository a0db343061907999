// The preview frame inside the job screen's preview area: its start state, the View/Hide
// toggle of the shelf heights and its translated captions, Refresh, and (under Xvfb, with its two
// lens views) the 2-D and 3-D choice and the mouse going to the view under it.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Dialogs/PreviewFrame.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"

#include "PreviewRig.h"

using previewtest::kHeights;
using previewtest::PreviewRig;

class PreviewFrameTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void StartsWithTheShelfEntriesHiddenAndRefreshOff() {
        PreviewRig rig;
        for (const char* name : {"ShelfPositionLabel", "ShelfHeightLabel", "ShelfPositionEdit",
                                 "ShelfBaseCurveEdit", "ShelfModifierEdit"}) {
            QVERIFY2(!rig.Shown(name), name);
        }
        for (const char* name : kHeights) {
            QVERIFY2(!rig.Shown(name), name);
        }
        QVERIFY(!rig.frame->GetViewHideButton()->isVisibleTo(rig.screen.form.get()));
        QVERIFY(!rig.frame->GetRefreshButton()->isEnabled());
        QCOMPARE(rig.frame->GetPanel2D()->palette().color(QPalette::Window),
                 TPreviewFrame::ChosenColor());
        QVERIFY(rig.frame->GetPanel3D()->palette().color(QPalette::Window) !=
                TPreviewFrame::ChosenColor());
        QVERIFY(!rig.frame->HasViews());
    }

    // The keypad stays over the side frames: neither view's panel nor an entry of the preview
    // (the groove entries shown, as for a grooved frame) lies under it.
    void NothingOfThePreviewLiesUnderTheKeypad() {
        PreviewRig rig;
        QWidget* form = rig.screen.form.get();
        for (const char* name :
             {"GrooveWidthLabel", "GrooveWidthEdit", "GrooveDepthLabel", "GrooveDepthEdit"}) {
            rig.screen.form->FindControl(name)->show();
        }
        const QWidget* keypad = rig.screen.form->GetKeypad();
        const QRect under(keypad->mapTo(form, QPoint(0, 0)), keypad->size());
        QWidget* area = rig.screen.form->FindControl("PreviewFrame");
        std::vector<QWidget*> parts = {rig.frame->GetFrontViewPanel(),
                                       rig.frame->GetSliceViewPanel()};
        for (QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(form) && child->objectName() != "PreviewGroupBox") {
                parts.push_back(child);
            }
        }
        for (QWidget* part : parts) {
            const QRect place(part->mapTo(form, QPoint(0, 0)), part->size());
            QVERIFY2(!place.intersects(under), qPrintable(part->objectName()));
        }
        // The two views do not cover each other or the groove entries.
        const QRect slice(rig.frame->GetSliceViewPanel()->mapTo(form, QPoint(0, 0)),
                          rig.frame->GetSliceViewPanel()->size());
        for (const char* name : {"GrooveWidthEdit", "GrooveDepthEdit"}) {
            QWidget* edit = rig.screen.form->FindControl(name);
            QVERIFY2(!QRect(edit->mapTo(form, QPoint(0, 0)), edit->size()).intersects(slice), name);
        }
    }

    // With the button shown: View shows the four heights and reads Hide; Hide takes them away.
    void ViewAndHideTheShelfHeights() {
        PreviewRig rig;
        rig.frame->ShowShelfToggle(true);
        QVERIFY(rig.Shown("ShelfPositionEdit"));
        QVERIFY(rig.Shown("ShelfModifierEdit"));
        QCOMPARE(rig.frame->GetViewHideButton()->text(), QString("View"));
        rig.frame->GetViewHideButton()->click();
        QVERIFY(rig.frame->GetShelfHeightToggle());
        for (const char* name : kHeights) {
            QVERIFY2(rig.Shown(name), name);
        }
        QCOMPARE(rig.frame->GetViewHideButton()->text(), QString("Hide"));
        rig.frame->GetViewHideButton()->click();
        for (const char* name : kHeights) {
            QVERIFY2(!rig.Shown(name), name);
        }
        QCOMPARE(rig.frame->GetViewHideButton()->text(), QString("View"));
        // The toggle on while the button goes: the heights go with it.
        rig.frame->GetViewHideButton()->click();
        rig.frame->ShowShelfToggle(false);
        for (const char* name : kHeights) {
            QVERIFY2(!rig.Shown(name), name);
        }
    }

    // The two captions come from the frame's own section of the tables.
    void TheButtonReadsTheTablesTexts() {
        uitest::LanguageScope french(1);
        PreviewRig rig;
        rig.frame->Translate(CLanguage::Current());
        rig.frame->ShowShelfToggle(true);
        QCOMPARE(rig.frame->GetViewHideButton()->text(), QString("Afficher"));
        rig.frame->GetViewHideButton()->click();
        QCOMPARE(rig.frame->GetViewHideButton()->text(), QString("Masquer"));
    }

    void RefreshRunsTheScreensRefreshOnce() {
        PreviewRig rig;
        rig.frame->EnableRefresh(true);
        rig.frame->GetRefreshButton()->click();
        QCOMPARE(rig.refreshes, 1);
        QVERIFY(!rig.frame->GetRefreshButton()->isEnabled());
        rig.frame->GetRefreshButton()->click();
        QCOMPARE(rig.refreshes, 1);
    }

    // Without views the 2-D and 3-D panels do nothing.
    void TwoDAndThreeDWithoutViews() {
        PreviewRig rig;
        rig.frame->Panel2Click();
        QCOMPARE(rig.frame->GetPanel2D()->palette().color(QPalette::Window),
                 TPreviewFrame::ChosenColor());
    }
};

TARVO_QT_TEST(PreviewFrameTest)
#include "PreviewFrameTest.moc"

/*
 * Builds the preview part of the job screen inside an existing area: a front and a slice view of
 * one shared scene, the 2-D and 3-D switches, and the shelf entries with their view/hide button.
 * The constructor makes only the widgets and the scene; CreateViews adds the OpenGL views later,
 * and until then the view functions do nothing. SetJob starts a mesh build on a worker, whose
 * result is installed through the event loop. The shelf entries belong to the area and are found
 * by name, and their visibility follows mShelfHeightToggle and the visibility of the view/hide
 * button.
 */
#include "UI/Dialogs/PreviewFrame.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/LensView/TLensViewPanel.h"
#include "src/graphics/view/NGViewEditor.h"
#include "src/graphics/view/NGWindowGL.h"

namespace {

constexpr const char* kShelfHeightEdits[] = {"ShelfHeightTopEdit", "ShelfHeightRightEdit",
                                             "ShelfHeightBottomEdit", "ShelfHeightLeftEdit"};

// The view/hide button above the top shelf height, and the most it may widen to its right, into
// the empty room there (up to the right edge of the shelf position's edit above it).
constexpr QRect kViewHidePlace(110, 40, 60, 26);
// The button ends at x 170 (110 + 60), so 43 more pixels let it reach 213 at most.
constexpr int kViewHideWidening = 43;

// The view/hide button's caption, fitted: a smaller font, and where even the smallest leaves it
// too wide, the pixels it lacks from the room on its right.
void SetViewHideCaption(QPushButton* button, const QString& caption) {
    // The text must be set before the fit, which measures it. The fit is always given the original
    // place, so a widening for one caption does not carry over to the next.
    button->setText(caption);
    NControls::FitCaptionAt(button, kViewHidePlace, NControls::TWidenTo::Right, kViewHideWidening);
}

// A small panel that acts on a click ("2-D", "3-D").
class TClickPanel : public QLabel {
public:
    TClickPanel(const QString& caption, QWidget* parent, std::function<void()> click)
        : QLabel(caption, parent), mClick(std::move(click)) {
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Raised);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // As with a normal button, releasing the mouse outside the panel cancels the click, and
        // other mouse buttons do nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            mClick();
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> mClick;
};

// The colour shows because the panel fills its own background with the window colour.
void SetPanelColour(QLabel* panel, const QColor& colour) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
}

// The panel's colour as the view takes it: 0x00BBGGRR.
int BackColour(const QWidget* panel) {
    const QColor colour = panel->palette().color(QPalette::Window);
    // Red goes into the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x00302010.
    return (colour.blue() << 16) | (colour.green() << 8) | colour.red();
}

}  // namespace

TPreviewFrame::TPreviewFrame(QWidget* area, std::function<void()> refresh,
                             NGViewResources* resources)
    : mArea(area),
      mRefresh(std::move(refresh)),
      mScene(resources != nullptr ? std::make_unique<NGScene>(*resources)
                                  : std::make_unique<NGScene>()) {
    // The meshes are built on the scene's worker; each finished one is installed from the
    // application's event loop (the scene drops it when it went meanwhile).
    mScene->BuildOnWorker([](std::function<void()> install) {
        // The worker only queues the installation; it runs on the application object's thread, so
        // the scene is not changed from the worker.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(install),
                                  Qt::QueuedConnection);
    });
    mGroupBox = new QGroupBox("Preview", mArea);
    mGroupBox->setObjectName("PreviewGroupBox");
    mGroupBox->setGeometry(0, 0, mArea->width(), mArea->height());
    // The box covers the whole area and would otherwise hide the entries that were there before
    // it.
    mGroupBox->lower();

    mFrontViewPanel = new QWidget(mArea);
    mFrontViewPanel->setObjectName("FrontViewPanel");
    mFrontViewPanel->setGeometry(4, 36, 290, 240);
    mFrontViewPanel->setAutoFillBackground(true);
    mSliceViewPanel = new QWidget(mArea);
    mSliceViewPanel->setObjectName("SliceViewPanel");
    // Beside the front view and above the screen's keypad, which lies over the area's lower
    // right from x 380, y 131 on.
    mSliceViewPanel->setGeometry(300, 36, 280, 92);
    mSliceViewPanel->setAutoFillBackground(true);

    mPanel1 = new TClickPanel("2-D", mArea, [this] { Panel1Click(); });
    mPanel1->setObjectName("Panel1");
    mPanel1->setGeometry(8, 252, 40, 20);
    mPanel2 = new TClickPanel("3-D", mArea, [this] { Panel2Click(); });
    mPanel2->setObjectName("Panel2");
    mPanel2->setGeometry(250, 252, 40, 20);

    mViewHideButton = new QPushButton("View", mArea);
    mViewHideButton->setObjectName("ViewHideButton");
    mViewHideButton->setGeometry(kViewHidePlace);
    mViewHideButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(mViewHideButton, &QPushButton::clicked, mArea,
                     [this] { ViewHideButtonClick(); });
    mRefreshButton = new QPushButton("Refresh", mArea);
    mRefreshButton->setObjectName("RefreshButton");
    mRefreshButton->setGeometry(500, 8, 80, 26);
    mRefreshButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(mRefreshButton, &QPushButton::clicked, mArea,
                     [this] { RefreshButtonClick(); });

    // The entries lie over the front view.
    for (QWidget* child : mArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // New widgets are stacked above older ones, so the view panels just created would cover
        // the area's existing entries. Only direct children are raised; their own children move
        // with them.
        if (child != mGroupBox && child != mFrontViewPanel && child != mSliceViewPanel) {
            child->raise();
        }
    }

    // Both captions share one button, so both texts are given its width.
    const int buttonWidth = mViewHideButton->width();
    mStrView = new CStringItem("STR_VIEW", "View", buttonWidth);
    mStrHide = new CStringItem("STR_RECUT", "Hide", buttonWidth);
    mItems.push_back(mStrView);
    mItems.push_back(mStrHide);
    // The items look their texts up under the frame's own section.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }

    // The shelf entries stay hidden until ShowShelfToggle or the view/hide button asks for them.
    for (const char* name : {"ShelfPositionLabel", "ShelfHeightLabel", "ShelfPositionEdit",
                             "ShelfBaseCurveEdit", "ShelfModifierEdit"}) {
        ShowEntry(name, false);
    }
    mViewHideButton->hide();
    for (const char* name : kShelfHeightEdits) {
        ShowEntry(name, false);
    }
    mRefreshButton->setEnabled(false);
    // 2-D is marked as chosen to match the kind with which CreateViews creates the front view.
    ColourPanels(true);
}

// Deleting the views by hand fixes the order: they draw the scene and sit in the panels, so they
// must go while both still exist. If no views were created the pointers are null and the deletes
// do nothing.
TPreviewFrame::~TPreviewFrame() {
    CLanguage::DeleteItems(mItems);
    // The views go before the panels that host them, the editing side after the views.
    delete mFrontView.data();
    delete mSliceView.data();
    // The scene keeps a plain pointer to the hooks. It is cleared only when it points to this
    // frame's own editor, so hooks installed by someone else stay in place.
    if (mEditor != nullptr && mScene->mEditHooks == mEditor.get()) {
        mScene->mEditHooks = nullptr;
    }
}

bool TPreviewFrame::HasViews() const {
    return mFrontView != nullptr;
}

TLensViewPanel* TPreviewFrame::GetFrontView() const {
    return mFrontView.data();
}

TLensViewPanel* TPreviewFrame::GetSliceView() const {
    return mSliceView.data();
}

QWidget* TPreviewFrame::Entry(const char* name) const {
    return mArea->findChild<QWidget*>(name);
}

void TPreviewFrame::ShowEntry(const char* name, bool show) const {
    // An entry the area does not have is skipped without a message.
    if (QWidget* entry = Entry(name)) {
        entry->setVisible(show);
    }
}

void TPreviewFrame::ColourPanels(bool twoD) {
    // The panel that is not chosen takes the button colour of the area, so it follows the screen's
    // palette.
    const QColor face = mArea->palette().color(QPalette::Button);
    SetPanelColour(mPanel1, twoD ? ChosenColor() : face);
    SetPanelColour(mPanel2, twoD ? face : ChosenColor());
}

void TPreviewFrame::CreateViews() {
    // The front view stands for both, as they are created together; a repeated show of the form
    // ends here.
    if (mFrontView != nullptr) {
        return;
    }
    // An editor already installed on the scene is kept, and then mEditor stays null.
    if (mScene->mEditHooks == nullptr) {
        mEditor = std::make_unique<NGViewEditor>(*mScene);
        mScene->mEditHooks = mEditor.get();
    }
    // The view takes the size and background colour its panel has at this moment.
    mFrontView = new TLensViewPanel(mFrontViewPanel, *mScene, kFrontKind2D, kFrontOptions,
                                    kFrontScale, BackColour(mFrontViewPanel),
                                    mFrontViewPanel->width(), mFrontViewPanel->height());
    mFrontView->setObjectName("FrontView");
    mFrontView->show();
    mSliceView = new TLensViewPanel(mSliceViewPanel, *mScene, kSliceKind, kSliceOptions,
                                    kSliceScale, BackColour(mSliceViewPanel),
                                    mSliceViewPanel->width(), mSliceViewPanel->height());
    mSliceView->setObjectName("SliceView");
    mSliceView->show();
    mSliceView->View().SetMode(NGWindowGL::kZoom, false);
}

bool TPreviewFrame::SetJob(NJob* job) {
    // This only requests the mesh; the result describes the request, and the finished mesh arrives
    // later through the event loop.
    return mScene->RequestLensMesh(job);
}

void TPreviewFrame::ShowNoOpenGLNote() {
    for (QWidget* panel : {mFrontViewPanel, mSliceViewPanel}) {
        // The note is recognised by its object name, so showing the form again does not lay a
        // second label over the first.
        if (panel->findChild<QLabel*>("NoOpenGLNote") != nullptr) {
            continue;
        }
        auto* note = new QLabel(kNoOpenGLNote, panel);
        note->setObjectName("NoOpenGLNote");
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        note->setGeometry(0, 0, panel->width(), panel->height());
        note->show();
    }
}

void TPreviewFrame::RefreshViews() {
    for (TLensViewPanel* view : {mFrontView.data(), mSliceView.data()}) {
        // Before CreateViews, or without OpenGL, there are no views and a refresh request has no
        // effect.
        if (view != nullptr) {
            view->View().Render();
        }
    }
}

void TPreviewFrame::Translate(CLanguage* language) {
    mLanguage = language;
    if (language != nullptr) {
        language->TranslateItems(kSection, mItems);
    }
    // The area's font is set before the caption is fitted, because the fit may choose a smaller
    // font for the button, which setting the area's font afterwards could undo.
    CLanguage::SetFrameFontSize(mArea, 12);
    SetViewHideCaption(mViewHideButton, mShelfHeightToggle && mViewHideButton->isVisible()
                                            ? mStrHide->GetText()
                                            : mStrView->GetText());
}

void TPreviewFrame::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TPreviewFrame::EnableRefresh(bool enable) {
    mRefreshButton->setEnabled(enable);
}

void TPreviewFrame::ShowShelfToggle(bool show) {
    ShowEntry("ShelfModifierEdit", show);
    // The button's visibility is set first because UpdateShelfControls reads it. With the toggle
    // on, hiding the button also hides the four height entries, and showing it again brings them
    // back, since the toggle itself is not changed.
    mViewHideButton->setVisible(show);
    UpdateShelfControls();
}

void TPreviewFrame::UpdateShelfControls() {
    // The position label and edit are shown on every call, whatever the toggle says; only the
    // height entries depend on it.
    ShowEntry("ShelfPositionLabel", true);
    ShowEntry("ShelfPositionEdit", true);
    // isVisibleTo: the frame itself may be hidden behind another panel.
    if (mShelfHeightToggle && mViewHideButton->isVisibleTo(mArea)) {
        for (const char* name : kShelfHeightEdits) {
            ShowEntry(name, true);
        }
        SetViewHideCaption(mViewHideButton, mStrHide->GetText());
        return;
    }
    for (const char* name : kShelfHeightEdits) {
        ShowEntry(name, false);
    }
    SetViewHideCaption(mViewHideButton, mStrView->GetText());
    // The height entries lie over the front view, so once they are hidden the place they covered
    // has to be drawn again.
    mFrontViewPanel->repaint();
    RefreshViews();
}

void TPreviewFrame::ViewHideButtonClick() {
    mShelfHeightToggle = !mShelfHeightToggle;
    UpdateShelfControls();
}

void TPreviewFrame::Panel1Click() {
    // Without views the click is ignored completely, so the panel colours do not change either.
    if (mFrontView == nullptr) {
        return;
    }
    NGWindowGL& view = mFrontView->View();
    view.SetViewKind(kFrontKind2D, false);
    view.SetModeByName("Select", true);
    // Returning to 2-D resets the view after the kind and mode are set, while the 3-D click only
    // renders it.
    view.ResetView(true, false);
    ColourPanels(true);
}

void TPreviewFrame::Panel2Click() {
    if (mFrontView == nullptr) {
        return;
    }
    NGWindowGL& view = mFrontView->View();
    view.SetViewKind(kFrontKind3D, false);
    // The mode follows the kind of view: Rotate belongs to 3-D here, and the 2-D click sets Select
    // again.
    view.SetModeByName("Rotate", true);
    view.Render();
    ColourPanels(false);
}

void TPreviewFrame::RefreshButtonClick() {
    if (mRefresh) {
        mRefresh();
    }
    // The button goes off after one use, even when no callback is set, and stays off until
    // EnableRefresh turns it on.
    mRefreshButton->setEnabled(false);
}

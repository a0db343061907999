/*
 * Shows the machine's collision model in an OpenGL view and lets the operator turn, zoom, pan and
 * jog it. Mouse, keyboard, buttons and menu all feed one TCollisionScene, which holds the view and
 * axis state; the window then rewrites its status texts and asks the view to repaint. Each repaint
 * captures the shapes from the collision model anew, so the drawing follows the model without
 * being told what changed. A timer brings in the machine's state or a recorded collision,
 * depending on the scene's mode. The controls must exist before the menu is used, and the first
 * show completes the set-up.
 */
#include "UI/Diagnostics/CollisionDisplay.h"

#include <GL/gl.h>

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "UI/Shell/FormTimer.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr int kStatusBarHeight = 24;
constexpr int kViewWidth = TCollisionDisplay::kClientWidth;
// The view gives up the height of the status bar, so the two fill the client area without overlap.
constexpr int kViewHeight = TCollisionDisplay::kClientHeight - kStatusBarHeight;

const NLogSource& DisplayLog() {
    static const NLogSource source("CollisionDisplay");
    return source;
}

struct TMaterial {
    GLfloat ambient[4];
    GLfloat diffuse[4];
};
// The spindle with its tool, and the tool store and B-axis assembly.
constexpr TMaterial kSpindleMaterial = {{0.4f, 0.4f, 0.5f, 1.0f}, {0.8f, 1.0f, 0.6f, 1.0f}};
constexpr TMaterial kPolygonMaterial = {{0.3f, 0.3f, 0.3f, 1.0f}, {0.5f, 0.7f, 1.0f, 1.0f}};

// Must be called outside a glBegin/glEnd pair's vertex list as used here: one material covers the
// whole batch that follows. The emission of 0.3 keeps faces turned away from the light from going
// black.
void SetMaterial(const TMaterial& material) {
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat emission[] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
}

void Vertex(const ozcollide::Vec3f& v) {
    glVertex3f(v.x, v.y, v.z);
}

// A label keeps the form's font unless its text does not fit there (a display without the
// form's font shows a wider one): then the largest pixel size that fits.
void FitText(QLabel* label) {
    QFont font = label->font();
    const int flags = static_cast<int>(label->alignment()) |
                      (label->wordWrap() ? static_cast<int>(Qt::TextWordWrap) : 0);
    // Stops at 8 pixels even if the text still does not fit. A font sized in points reports a
    // pixel size of -1 and would pass through unchanged, so the form's font has to be set in
    // pixels.
    while (font.pixelSize() > 8) {
        const QRect needed =
            QFontMetrics(font).boundingRect(label->contentsRect(), flags, label->text());
        if (needed.width() <= label->contentsRect().width() &&
            needed.height() < label->contentsRect().height()) {
            break;
        }
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

TCollisionScene::TButton SceneButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return TCollisionScene::kLeftButton;
        case Qt::MiddleButton:
            return TCollisionScene::kMiddleButton;
        // Any button other than left and middle, side buttons included, counts as the right one.
        default:
            return TCollisionScene::kRightButton;
    }
}

}  // namespace

// ---------------------------------------------------------------- the drawing area

TCollisionView::TCollisionView(QWidget* owner, TCollisionScene& scene,
                               CDS::NCollisionDetection* model)
    : QOpenGLWidget(owner), mScene(scene), mModel(model) {
    // Fixed-function drawing needs the compatibility profile.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(16);
    // The format has to be set before the widget is first shown, because Qt creates the context
    // from it then.
    setFormat(format);
    // Clicking the drawing must not take the keyboard focus away from the status bar, through
    // which keys reach the window.
    setFocusPolicy(Qt::NoFocus);
    setObjectName("CollisionView");
}

// Fixes the projection for the widget's present size. PaintFrame computes one only if none is set,
// so a later change of size needs another call here.
void TCollisionView::SetupProjection() {
    mProjection = TCollisionScene::Projection(width(), height());
    mProjectionSet = true;
    update();
}

void TCollisionView::initializeGL() {
    glClearDepth(1.0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    // A directional light, placed in eye coordinates.
    glMatrixMode(GL_MODELVIEW);
    // glLightfv transforms the position by the current modelview matrix. With the identity loaded
    // the light stays fixed to the viewer while the scene turns; the last component of 0 makes it
    // directional.
    glLoadIdentity();
    const GLfloat light[] = {0.2f, 1.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
}

void TCollisionView::paintGL() {
    PaintFrame();
}

void TCollisionView::PaintFrame() {
    if (!mProjectionSet) {
        mProjection = TCollisionScene::Projection(width(), height());
        mProjectionSet = true;
    }
    // Without a model the previous frame is kept and the axes and ticks are still drawn.
    if (mModel != nullptr) {
        mFrame = mScene.Capture(*mModel);
    }
    DrawScene();
}

void TCollisionView::DrawScene() {
    const double ratio = devicePixelRatioF();
    // Qt gives the widget's size in logical pixels while the viewport wants device pixels: at a
    // ratio of 1.5, a width of 800 becomes 1200.
    glViewport(0, 0, static_cast<GLsizei>(width() * ratio), static_cast<GLsizei>(height() * ratio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(mProjection.left, mProjection.right, mProjection.bottom, mProjection.top,
            mProjection.nearPlane, mProjection.farPlane);
    glMatrixMode(GL_MODELVIEW);

    glClearColor(0.95f, 0.95f, 0.9f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glLoadIdentity();
    // OpenGL applies the last matrix to the vertices first: the scene is turned, then scaled, then
    // shifted. The pan is therefore neither scaled nor rotated, and a step moves the picture
    // equally far at every zoom.
    glTranslatef(mScene.GetPanX(), mScene.GetPanY(), 0.0f);
    const float scale = mScene.GetScale();
    glScalef(scale, scale, scale);
    glMultMatrixf(mScene.GetRotation().data());

    const float axis = static_cast<float>(TCollisionScene::kAxisLength);
    // Each pair of vertices makes one line: three axes through the origin, followed by the ticks
    // the menu has switched on.
    glBegin(GL_LINES);
    Vertex({-axis, 0, 0});
    Vertex({axis, 0, 0});
    Vertex({0, -axis, 0});
    Vertex({0, axis, 0});
    Vertex({0, 0, -axis});
    Vertex({0, 0, axis});
    for (const TCollisionSegment& tick : mScene.GetTickSegments()) {
        Vertex(tick.from);
        Vertex(tick.to);
    }
    glEnd();

    SetMaterial(kSpindleMaterial);
    glBegin(GL_QUADS);
    for (const TCollisionQuad& face : mFrame.boxFaces) {
        // A normal stays in force until the next one, so setting it once lights all corners of the
        // face alike.
        glNormal3f(face.normal.x, face.normal.y, face.normal.z);
        for (const ozcollide::Vec3f& corner : face.corners) {
            Vertex(corner);
        }
    }
    glEnd();

    SetMaterial(kPolygonMaterial);
    glBegin(GL_TRIANGLES);
    for (const TCollisionTriangle& triangle : mFrame.triangles) {
        glNormal3f(triangle.normal.x, triangle.normal.y, triangle.normal.z);
        for (const ozcollide::Vec3f& corner : triangle.corners) {
            Vertex(corner);
        }
    }
    glEnd();
    glPopMatrix();
    glFlush();
}

void TCollisionView::mousePressEvent(QMouseEvent* event) {
    // The view decides nothing about input: it hands the event to the owner's callback, and an
    // empty callback drops it. The other three handlers do the same.
    if (onPress) {
        onPress(event);
    }
}

void TCollisionView::mouseMoveEvent(QMouseEvent* event) {
    if (onMove) {
        onMove(event);
    }
}

void TCollisionView::mouseReleaseEvent(QMouseEvent* event) {
    if (onRelease) {
        onRelease(event);
    }
}

void TCollisionView::wheelEvent(QWheelEvent* event) {
    if (onWheel) {
        onWheel(event);
    }
}

// ---------------------------------------------------------------- the window

TCollisionDisplay::TCollisionDisplay(QWidget* owner, int32_t mode, NCycleMachine& machine)
    : QDialog(owner),
      mMachine(machine),
      mModel(machine.GetCollisionDetection()),
      mScene(mode, kViewWidth, kViewHeight) {
    setObjectName("CollisionDisplay");
    setWindowTitle("Display");
    setFixedSize(kClientWidth, kClientHeight);
    QFont font("Tahoma");
    font.setPixelSize(16);
    // Has to precede CreateControls, because the labels inherit this font and FitText shrinks from
    // its pixel size.
    setFont(font);
    CreateControls();
    CreateMenu();
    mRefreshTimer = new NShell::TFormTimer(this, kRefreshMs);
    QObject::connect(mRefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });
    mRefreshTimer->Start();
    // Gives the scene a state before the first show. The timer is already started, but it cannot
    // fire until the event loop runs, after the constructor is done.
    mScene.ReadMachineState(mMachine);
}

TCollisionDisplay::~TCollisionDisplay() = default;

// Places the button on mControls, so that panel must already exist. The action is copied into the
// connection and may outlive the caller's variable.
QPushButton* TCollisionDisplay::NewButton(const char* name, QRect at, const char* caption,
                                          const std::function<void()>& action) {
    auto* button = new QPushButton(mControls);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at);
    button->setText(QString::fromUtf8(caption));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, this, [this, action] {
        action();
        // Hands the focus back after each click. The status bar does not use key presses itself,
        // so they travel up to keyPressEvent of the window.
        mStatusBar->setFocus();
    });
    return button;
}

void TCollisionDisplay::CreateControls() {
    mView = new TCollisionView(this, mScene, mModel);
    mView->setGeometry(0, 0, kViewWidth, kViewHeight);
    mView->onPress = [this](QMouseEvent* event) {
        const QPoint at = event->position().toPoint();
        // The scene decides whether a press asks for the menu. mMenu is created after this
        // callback but before any click can arrive.
        if (mScene.Press(SceneButton(event->button()), at.x(), at.y())) {
            mMenu->popup(event->globalPosition().toPoint());
        }
    };
    mView->onMove = [this](QMouseEvent* event) {
        const QPoint at = event->position().toPoint();
        mScene.Move(at.x(), at.y());
        Redraw();
    };
    mView->onRelease = [this](QMouseEvent* event) { mScene.Release(SceneButton(event->button())); };
    mView->onWheel = [this](QWheelEvent* event) {
        const QPoint delta = event->angleDelta();
        // A wheel can report its turn on the horizontal axis alone; y is then 0 and x is used in
        // its place.
        FormMouseWheel(delta.y() != 0 ? delta.y() : delta.x(),
                       (event->modifiers() & Qt::ShiftModifier) != 0);
    };

    mStatusBar = new QStatusBar(this);
    mStatusBar->setObjectName("stbr_Status");
    mStatusBar->setSizeGripEnabled(false);
    mStatusBar->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    mStatusBar->setFocusPolicy(Qt::StrongFocus);
    const char* captions[] = {"X:", "Y:", "Z:", "A:", "C:", "Scale:"};
    // The captions stand in the order of mPanels, and the array must have one for every panel.
    // Refresh fills the panels from the front, and FormMouseWheel writes the scale into panel 5.
    for (size_t i = 0; i < mPanels.size(); ++i) {
        auto* panel = new QLabel(QString::fromLatin1(captions[i]), mStatusBar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        if (i + 1 < mPanels.size()) {
            panel->setFixedWidth(80);
            mStatusBar->addWidget(panel);
        } else {
            // The last panel takes the rest of the bar: the scale needs up to 15 digits.
            panel->setMinimumWidth(50);
            mStatusBar->addWidget(panel, 1);
        }
        mPanels[i] = panel;
    }

    // Created after the view, so it stacks above the part of the drawing it covers.
    mControls = new QWidget(this);
    mControls->setObjectName("ControlsPanel");
    mControls->setGeometry(8, 8, 196, 497);
    mControls->setAutoFillBackground(true);
    const auto label = [this](const char* name, int y, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), mControls);
        l->setObjectName(QString::fromLatin1(name));
        // The label fills the gap between the left button, which ends at 75, and the right one,
        // which starts at 120.
        l->setGeometry(75, y, 45, 41);
        l->setAlignment(Qt::AlignCenter);
        FitText(l);
    };
    // Builds the click action of a jog button. It goes through FormKeyDown like a real key press,
    // so button and keyboard behave alike; ctrl selects the opposite direction.
    const auto key = [this](int code, bool ctrl) {
        return [this, code, ctrl] { FormKeyDown(code, ctrl); };
    };
    const char* rows[] = {"X", "Y", "Z", "B"};
    for (int row = 0; row < 4; ++row) {
        // Rows are 50 pixels apart. The names built here, such as LabelX, are the ones
        // RemoveJogControls looks up.
        label((std::string("Label") + rows[row]).c_str(), row * 50, rows[row]);
    }
    // Left is the same as Ctrl+X and Right the same as X. Which side carries the Ctrl differs from
    // row to row, and the row labelled B sends the key A.
    NewButton("XLeftButton", QRect(0, 0, 75, 41), "Left", key('X', true));
    NewButton("XRightButton", QRect(120, 0, 75, 41), "Right", key('X', false));
    NewButton("YBackButton", QRect(0, 50, 75, 41), "Back", key('Y', false));
    NewButton("YFrontButton", QRect(120, 50, 75, 41), "Front", key('Y', true));
    NewButton("ZUpButton", QRect(0, 100, 75, 41), "Up", key('Z', false));
    NewButton("ZDownButton", QRect(120, 100, 75, 41), "Down", key('Z', true));
    NewButton("BCCWButton", QRect(0, 150, 75, 41), "CCW", key('A', false));
    NewButton("BCWButton", QRect(120, 150, 75, 41), "CW", key('A', true));
    for (const char* name : {"ProbesUpDownButton", "ProbesOpenCloseButton"}) {
        const bool upDown = std::string(name) == "ProbesUpDownButton";
        // Word-wrapped captions: a label inside the button carries the text.
        QPushButton* button = NewButton(name, QRect(upDown ? 0 : 120, 200, 75, 57), "",
                                        key(upDown ? 'P' : 'O', false));
        auto* text =
            new QLabel(upDown ? QString("Probes Up/Down") : QString("Probes Open / Close"), button);
        text->setObjectName(QString::fromLatin1(name) + "Caption");
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setGeometry(0, 0, 75, 57);
        // Lets clicks fall through the caption to the button beneath; otherwise the label would
        // lie over the whole button and catch them.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        FitText(text);
    }
    label("LabelZoom", 266, "Zoom");
    // Zooming uses the wheel's path with a fixed turn of 50 either way, so the scale text is
    // updated as well.
    NewButton("ZoomInButton", QRect(0, 266, 75, 41), "In", [this] { FormMouseWheel(50, false); });
    NewButton("ZoomOutButton", QRect(120, 266, 75, 41), "Out",
              [this] { FormMouseWheel(-50, false); });
    // Takes the scene's pan step as a member pointer, so the four buttons share one action. Only
    // the drawing is renewed; the status texts are left alone.
    const auto pan = [this](void (TCollisionScene::*step)()) {
        return [this, step] {
            (mScene.*step)();
            Redraw();
        };
    };
    NewButton("MoveUpButton", QRect(60, 313, 75, 41), "Up", pan(&TCollisionScene::PanUp));
    NewButton("MoveLeftButton", QRect(0, 360, 75, 41), "Left", pan(&TCollisionScene::PanLeft));
    label("LabelMove", 360, "Move");
    NewButton("MoveRightButton", QRect(120, 360, 75, 41), "Right", pan(&TCollisionScene::PanRight));
    NewButton("MoveDownButton", QRect(60, 407, 75, 41), "Down", pan(&TCollisionScene::PanDown));
    auto* exit = new QPushButton("Exit", mControls);
    exit->setObjectName("ExitButton");
    exit->setGeometry(0, 454, 193, 41);
    exit->setFocusPolicy(Qt::NoFocus);
    exit->setAutoDefault(false);
    // Connected directly and not through NewButton, since the window closes and the focus need not
    // go back to the status bar.
    QObject::connect(exit, &QPushButton::clicked, this, [this] { accept(); });
}

void TCollisionDisplay::CreateMenu() {
    mMenu = new QMenu(this);
    mMenu->setObjectName("pmu_Display");
    QMenu* axes = mMenu->addMenu("Coord. axes");
    axes->setObjectName("Coordaxes1");
    const struct {
        const char* name;
        const char* caption;
        TCollisionScene::TTickGrid grid;
    } ticks[] = {{"pmi_Coord100", "100", TCollisionScene::kTicks100},
                 {"pmi_Coord10", "10", TCollisionScene::kTicks10},
                 {"pmi_Coord1", "1", TCollisionScene::kTicks1}};
    for (const auto& tick : ticks) {
        QAction* action = axes->addAction(QString::fromLatin1(tick.caption));
        action->setObjectName(QString::fromLatin1(tick.name));
        action->setCheckable(true);
        const TCollisionScene::TTickGrid grid = tick.grid;
        QObject::connect(action, &QAction::triggered, this, [this, action, grid] {
            mScene.ToggleTicks(grid);
            // A click has already flipped the action's own mark, so the mark is set again from the
            // scene, which has the final say. setChecked does not emit triggered, so this cannot
            // loop.
            action->setChecked(mScene.IsTicks(grid));
            Redraw();
        });
    }
    QMenu* steps = mMenu->addMenu("Axes move step width");
    steps->setObjectName("pmi_StepWidth");
    const struct {
        const char* name;
        const char* caption;
        TCollisionScene::TStepItem item;
    } widths[] = {{"pmi_StepWidth5", "5", TCollisionScene::kStep5},
                  {"pmi_StepWidth1", "1", TCollisionScene::kStep1},
                  {"pmi_StepWidth0_1", "0.1", TCollisionScene::kStep01}};
    // All actions are collected first and connected in a second loop, because each handler gets a
    // copy of the complete list to renew every mark.
    std::vector<QAction*> items;
    for (const auto& width : widths) {
        QAction* action = steps->addAction(QString::fromLatin1(width.caption));
        action->setObjectName(QString::fromLatin1(width.name));
        action->setCheckable(true);
        action->setChecked(mScene.IsStepChecked(width.item));
        items.push_back(action);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const TCollisionScene::TStepItem item = widths[i].item;
        QObject::connect(items[i], &QAction::triggered, this, [this, items, item] {
            mScene.ChooseStepWidth(item);
            for (size_t k = 0; k < items.size(); ++k) {
                // The row number is cast to TStepItem, so the rows of widths must stand in the
                // order of that enum, counted from 0. Choosing one width thereby clears the marks
                // of the others.
                items[k]->setChecked(
                    mScene.IsStepChecked(static_cast<TCollisionScene::TStepItem>(k)));
            }
        });
    }
    QAction* origin = mMenu->addAction("Move to origin");
    origin->setObjectName("pmi_MoveToOrigin");
    QObject::connect(origin, &QAction::triggered, this, [this] { MoveToOrigin(); });
}

// Looks a button up by its object name; null when no button has that name.
QPushButton* TCollisionDisplay::Button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

// Only schedules a repaint: Qt merges several requests into one, so callers may ask freely.
void TCollisionDisplay::Redraw() {
    mView->update();
}

// Brings the caption and the axis texts up to date but does not repaint, so callers follow it with
// a redraw. The scene gets the model pointer as it is, which may be null.
void TCollisionDisplay::Refresh() {
    mScene.Refresh(mModel);
    setWindowTitle(QString::fromStdString(mScene.GetCaption()));
    // There must be at least as many panels as axis texts; the scale panel is not written here.
    for (size_t i = 0; i < mScene.GetAxisTexts().size(); ++i) {
        mPanels[i]->setText(QString::fromStdString(mScene.GetAxisTexts()[i]));
    }
}

void TCollisionDisplay::FormKeyDown(int key, bool ctrl) {
    // The texts are renewed only when the scene reports that the key took effect; the repaint is
    // asked for either way.
    if (mScene.Key(key, ctrl)) {
        Refresh();
    }
    Redraw();
}

void TCollisionDisplay::FormMouseWheel(int delta, bool shift) {
    mScene.Wheel(delta, shift);
    mPanels[5]->setText(QString::fromStdString(mScene.GetScaleText()));
    Redraw();
}

void TCollisionDisplay::RefreshTimerTimer() {
    if (mScene.GetMode() == TCollisionScene::kMachineDisplay) {
        // In the machine display each tick reads the machine again, so the picture follows it.
        mScene.ReadMachineState(mMachine);
    } else if (mScene.GetMode() == TCollisionScene::kCollisionDisplay) {
        mScene.ReadRecordedCollision(mMachine);
        // A recorded collision is read once, on the first tick. Stopping the timer keeps a later
        // tick from reading the record again over moves the operator has made since.
        mRefreshTimer->stop();
    } else {
        // In other modes a tick changes nothing, and the display is driven by the keys and buttons
        // alone.
        return;
    }
    Refresh();
    Redraw();
}

void TCollisionDisplay::MoveToOrigin() {
    if (mModel == nullptr) {
        return;
    }
    CDS::NCollisionPosition first;
    // The position in first is used only when the scene reports a collision; the outcome goes to
    // the log in either case.
    if (mScene.MoveToOriginCollides(*mModel, first)) {
        NLog::Write(DisplayLog(), NLogCategory::Ui, 3,
                    "Move to origin collides at (%0.2f,%0.2f,%0.2f,%0.2f,%0.2f)", first.x, first.y,
                    first.z, first.b, first.c);
    } else {
        NLog::Write(DisplayLog(), NLogCategory::Ui, 3, "Move to origin is free");
    }
}

// Hides the jog rows and closes the gap. It shifts relative to the present position, so a second
// call would move everything again; mShownOnce in showEvent prevents that. A control added to the
// panel belongs in one of the two name lists, or it stays where it is.
void TCollisionDisplay::RemoveJogControls() {
    for (const char* name :
         {"LabelX", "LabelY", "LabelZ", "LabelB", "XLeftButton", "XRightButton", "YBackButton",
          "YFrontButton", "ZUpButton", "ZDownButton", "BCCWButton", "BCWButton",
          "ProbesUpDownButton", "ProbesOpenCloseButton"}) {
        if (auto* control = mControls->findChild<QWidget*>(QString::fromLatin1(name))) {
            // The probe buttons' captions are children of the buttons and vanish with them.
            control->hide();
        }
    }
    for (const char* name :
         {"LabelZoom", "ZoomInButton", "ZoomOutButton", "LabelMove", "MoveUpButton",
          "MoveLeftButton", "MoveRightButton", "MoveDownButton", "ExitButton"}) {
        if (auto* control = mControls->findChild<QWidget*>(QString::fromLatin1(name))) {
            control->move(control->x(), control->y() - kJogRowsHeight);
        }
    }
    mControls->resize(mControls->width(), mControls->height() - kJogRowsHeight);
}

void TCollisionDisplay::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the window again skips the set-up, so the projection and the control layout of the
    // first show remain.
    if (mShownOnce) {
        return;
    }
    mShownOnce = true;
    if (mScene.GetMode() == TCollisionScene::kMachineDisplay) {
        RemoveJogControls();
    }
    Refresh();
    mStatusBar->setFocus();
    // Comes last: the widget has its final size by now, and the call also asks for the repaint
    // that Refresh leaves out.
    mView->SetupProjection();
}

void TCollisionDisplay::keyPressEvent(QKeyEvent* event) {
    const int qtKey = event->key();
    const bool pad = (event->modifiers() & Qt::KeypadModifier) != 0;
    // Keys the scene has no code for are passed on as -1.
    int key = -1;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // Gives the capital letter's character code whether or not Shift is held: Key_C becomes
        // 'A' + 2, which is 'C', the same form the jog buttons send.
        key = 'A' + (qtKey - Qt::Key_A);
    } else if (pad && qtKey == Qt::Key_Plus) {
        key = TCollisionScene::kPadPlus;
    } else if (pad && qtKey == Qt::Key_Minus) {
        key = TCollisionScene::kPadMinus;
    }
    FormKeyDown(key, (event->modifiers() & Qt::ControlModifier) != 0);
    // The event is not passed to QDialog, so Esc does not close the window and Enter presses no
    // button.
    event->accept();
}

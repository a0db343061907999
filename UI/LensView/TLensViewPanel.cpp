/*
 * Turns Qt's widget events into calls on the NGWindowGL the panel owns, and answers that view's
 * requests for a context or a repaint. The constructor creates the view before any GL context
 * exists; GL work starts when Qt calls initializeGL, and resizeGL and paintGL follow. mInPaint
 * ties the two directions together: while it is set, the view's context requests leave Qt's
 * current context alone.
 */
#include "UI/LensView/TLensViewPanel.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <cmath>

namespace {

// Right is 1 and middle 2; the left button and any other fall to 0.
int ButtonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton:
            return 1;
        case Qt::MiddleButton:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

TLensViewPanel::TLensViewPanel(QWidget* owner, NGScene& scene, int viewKind, unsigned options,
                               double zoom, int backColor, int width, int height)
    : QOpenGLWidget(owner) {
    // The format has to be set before the widget is first shown, since Qt creates the context from
    // it then.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    setFormat(format);
    resize(width, height);
    const double ratio = devicePixelRatioF();
    mView = std::make_unique<NGWindowGL>(scene, static_cast<NGViewSurface*>(this), viewKind,
                                         options, zoom, backColor, 0, 0,
                                         static_cast<int>(std::lround(width * ratio)),
                                         static_cast<int>(std::lround(height * ratio)));
}

TLensViewPanel::~TLensViewPanel() {
    // The view frees its scene's GL objects (and the shared programs) with the last window, so
    // it goes while the widget can still make its context current.
    mView.reset();
}

// Rounds down, so a point left of or above the panel during a drag stays negative: at ratio 1.5, x
// = -0.5 gives -1, where truncation would give 0.
QPoint TLensViewPanel::DevicePosition(const QPointF& position) const {
    const double ratio = devicePixelRatioF();
    return QPoint(static_cast<int>(std::floor(position.x() * ratio)),
                  static_cast<int>(std::floor(position.y() * ratio)));
}

// Returns false until Qt has created a valid context, so no GL call may follow a false.
bool TLensViewPanel::MakeContextCurrent() {
    if (mInPaint) {
        return true;
    }
    if (context() == nullptr || !context()->isValid()) {
        return false;
    }
    makeCurrent();
    return true;
}

void TLensViewPanel::DoneContextCurrent() {
    // Releasing the context during a paint would take it from the drawing still under way.
    if (!mInPaint && context() != nullptr) {
        doneCurrent();
    }
}

void TLensViewPanel::RepaintNow() {
    if (isVisible()) {
        // repaint paints before it returns, whereas update in RepaintLater waits for the event
        // loop and merges several requests into one paint.
        repaint();
    }
}

void TLensViewPanel::RepaintLater() {
    update();
}

void TLensViewPanel::initializeGL() {
    mInPaint = true;
    mView->InitContext();
    mInPaint = false;
}

void TLensViewPanel::resizeGL(int width, int height) {
    const double ratio = devicePixelRatioF();
    mView->SetSize(static_cast<int>(std::lround(width * ratio)),
                   static_cast<int>(std::lround(height * ratio)));
}

void TLensViewPanel::paintGL() {
    mInPaint = true;
    mView->Paint();
    mInPaint = false;
}

void TLensViewPanel::mousePressEvent(QMouseEvent* event) {
    const QPoint p = DevicePosition(event->position());
    mView->MouseDown(ButtonCode(event->button()), p.x(), p.y());
    event->accept();
}

void TLensViewPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = DevicePosition(event->position());
    mView->MouseMove(p.x(), p.y());
    event->accept();
}

void TLensViewPanel::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = DevicePosition(event->position());
    mView->MouseUp(p.x(), p.y());
    event->accept();
}

void TLensViewPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    mView->DoubleClick();
    event->accept();
}

void TLensViewPanel::wheelEvent(QWheelEvent* event) {
    const QPoint p = DevicePosition(event->position());
    mView->MouseWheel(p.x(), p.y(), event->angleDelta().y());
    event->accept();
}

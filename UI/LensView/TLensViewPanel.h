#pragma once
// The panel a lens view draws on: a QOpenGLWidget that owns the view's GL context (2.1
// compatibility, depth 24, stencil 8) and its NGWindowGL, a view of the scene its screen owns. It
// forwards its size, its paints and the mouse (press, move, release, wheel, double click) to the
// view; the view asks it back to make its context current and to repaint at once. The program sets
// Qt::AA_ShareOpenGLContexts before its application object, so every panel's context shares the
// scenes' buffers and the shader programs.
//
// Positions handed to the view are device pixels of the panel, y downwards (one device pixel per
// widget pixel under Xvfb). User-interface thread only.

#include <QOpenGLWidget>
#include <memory>

#include "src/graphics/view/NGWindowGL.h"

class TLensViewPanel : public QOpenGLWidget, private NGViewSurface {
public:
    // The view's scene (it outlives the panel), kind, options, zoom (0: height / 341) and
    // background colour (0x00BBGGRR); the view takes the panel's size.
    TLensViewPanel(QWidget* owner, NGScene& scene, int viewKind, unsigned options, double zoom,
                   int backColor, int width, int height);
    ~TLensViewPanel() override;

    NGWindowGL& View() { return *mView; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool MakeContextCurrent() override;
    void DoneContextCurrent() override;
    void RepaintNow() override;
    void RepaintLater() override;
    QPoint DevicePosition(const QPointF& position) const;

    std::unique_ptr<NGWindowGL> mView;
    // Inside paintGL the widget's context and framebuffer are current already and stay so.
    bool mInPaint = false;
};

/*
 * Draws a stored list of coloured point arrays with fixed-function OpenGL, setting up the whole
 * view again at each paint. The list and the background colour are only stored by their setters;
 * paintGL() hands over to Render(), which reads both.
 */
#include "UI/Items/NOpenGLPanel.h"

#include <GL/gl.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

bool PlatformHoldsOpenGLPanels() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return false;
    }
    // A trial context, released on return; creating it needs a running QGuiApplication.
    QOpenGLContext context;
    return context.create();
}

NOpenGLPanel::NOpenGLPanel(QWidget* owner) : QOpenGLWidget(owner) {
    // Fixed-function drawing needs the compatibility profile.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(32);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    // The format has to be set before the widget is first shown, since its context is made from
    // it.
    setFormat(format);
}

NOpenGLPanel::~NOpenGLPanel() = default;

void NOpenGLPanel::SetViewBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

void NOpenGLPanel::SetPointArrays(const std::vector<OpenGLPointArray>& arrays) {
    mArrays = arrays;
}

void NOpenGLPanel::initializeGL() {}

void NOpenGLPanel::resizeGL(int, int) {}

void NOpenGLPanel::paintGL() {
    Render();
}

void NOpenGLPanel::Render() {
    // The view is set at every paint from the panel's size: each panel keeps its own context,
    // so nothing is shared between panels.
    const double ratio = devicePixelRatioF();
    // The viewport counts device pixels. A width of 200 at ratio 1.5 gives w = 300 and x from -150
    // to 150; one drawing unit then covers 3.41 * 1.5 = 5.115 device pixels, still 3.41 widget
    // pixels.
    const int w = static_cast<int>(width() * ratio);
    const int h = static_cast<int>(height() * ratio);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);

    glClearColor(static_cast<float>(mColour & 0xFF) / 255.0f,
                 static_cast<float>((mColour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((mColour >> 16) & 0xFF) / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The matrix outlives a paint, so without this reset the scale would multiply up from one
    // paint to the next.
    glLoadIdentity();
    glScaled(kScale * ratio, kScale * ratio, kScale * ratio);
    for (const OpenGLPointArray& array : mArrays) {
        // Smoothing puts a line's edge coverage into alpha, which shows only with blending on.
        // These calls must stay outside glBegin/glEnd.
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(static_cast<GLenum>(array.kind));
        glColor3ub(static_cast<GLubyte>(array.colour & 0xFF),
                   static_cast<GLubyte>((array.colour >> 8) & 0xFF),
                   static_cast<GLubyte>((array.colour >> 16) & 0xFF));
        for (const OpenGLPointStruct& p : array.points) {
            glVertex3d(p.x, p.y, p.z);
        }
        glEnd();
    }
    glFlush();
}

#pragma once
// A panel with an OpenGL context of its own that draws a list of coloured polylines in an
// orthographic view: the origin at the centre of the panel, one drawing unit 3.41 pixels,
// later lines over earlier ones. The job screen shows each eye's outlines in one.

#include <QOpenGLWidget>
#include <cstdint>
#include <vector>

struct OpenGLPointStruct {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct OpenGLPointArray {
    // An OpenGL primitive mode, passed on unchanged (2 line loop, 3 line strip …).
    int kind = 3;
    // Red in bits 0-7, green in bits 8-15, blue in bits 16-23.
    uint32_t colour = 0;
    std::vector<OpenGLPointStruct> points;
};

// Whether the running platform can hold OpenGL panels (QOpenGLWidget): it must make an OpenGL
// context and draw widgets through a window of its own. Qt's offscreen and minimal platforms
// draw widgets into memory only, whatever contexts the display would give; a panel there is
// never composed and its first flush fails.
bool PlatformHoldsOpenGLPanels();

class NOpenGLPanel : public QOpenGLWidget {
public:
    // Drawing units per pixel.
    static constexpr double kScale = 3.41;

    explicit NOpenGLPanel(QWidget* owner);
    ~NOpenGLPanel() override;

    // Places the panel; the view follows its size.
    void SetViewBounds(int left, int top, int width, int height);
    // Takes a copy of the list; the caller then asks for a repaint (update()).
    void SetPointArrays(const std::vector<OpenGLPointArray>& arrays);
    // The background colour, in the same layout as a point array's colour.
    void SetColour(uint32_t colour) { mColour = colour; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    // Draws the list into the current context.
    void Render();

    std::vector<OpenGLPointArray> mArrays;
    uint32_t mColour = 0x00F0F0F0;
};

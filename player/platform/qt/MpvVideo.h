#pragma once
// The picture of the media engine: mpv renders each frame through its render API into a widget
// of the player area, as OpenGL where the desktop can make a context and through mpv's software
// renderer otherwise. One path for X11 and Wayland alike: no native child window, so the widget
// survives the top-level window being made anew and other widgets can draw over it.
//
// mpv's update callback runs on one of mpv's threads and only queues a repaint; every render
// call runs on the window's thread. The render context is freed before the GL context goes and
// before mpv's handle is destroyed (Release).
#include <QImage>
#include <QOpenGLWidget>
#include <QWidget>

#include <memory>

#include <mpv/client.h>
#include <mpv/render.h>

namespace norla {

struct MpvRenderContextDeleter {
    void operator()(mpv_render_context* context) const { mpv_render_context_free(context); }
};
using MpvRenderContext = std::unique_ptr<mpv_render_context, MpvRenderContextDeleter>;

// What the engine asks of the picture widget, whichever way it draws.
class MpvVideo {
  public:
    virtual ~MpvVideo() = default;
    virtual QWidget* Widget() = 0;
    // Starts drawing mpv's frames once it can (at once, or when the GL context exists).
    virtual void Attach(mpv_handle* mpv) = 0;
    // True once the render context exists: mpv's video output can then start.
    virtual bool Ready() const = 0;
    // Frees the render context; the widget draws black from then on. Call before mpv's handle
    // is destroyed.
    virtual void Release() = 0;
    virtual bool Software() const = 0;
    // While held, the widget keeps showing the frame it shows now: mpv's frames are taken (its
    // core never waits for them) but not drawn. A size change while held shows black. Released,
    // it draws mpv's current frame again.
    virtual void HoldPicture(bool hold) = 0;
    // For the log: how bright the next frames drawn are ("video: frames …"), so that a test on
    // any desktop can tell a picture from a black widget. Also after each resize.
    void ReportNextFrames() {
        framesToReport_ = kFramesReported;
        brightest_ = 0;
    }

  protected:
    // Called after each frame drawn with the brightness (0 to 255) at the picture's centre, the
    // frame's size in device pixels and the widget's own.
    void FrameDrawn(int brightness, QSize pixels, QSize widget);
    bool Reporting() const { return framesToReport_ > 0; }

  private:
    static constexpr int kFramesReported = 8;
    int framesToReport_ = 0;
    int brightest_ = 0;
};

// Makes the picture widget inside `area` (owned by it): OpenGL when this desktop can make a
// context, mpv's software renderer otherwise or when NORLA_VIDEO=software.
MpvVideo* MakeMpvVideo(QWidget* area);

class MpvGlVideo : public QOpenGLWidget, public MpvVideo {
    Q_OBJECT
  public:
    explicit MpvGlVideo(QWidget* parent);
    ~MpvGlVideo() override;

    QWidget* Widget() override { return this; }
    void Attach(mpv_handle* mpv) override;
    bool Ready() const override { return render_ != nullptr; }
    void Release() override;
    bool Software() const override { return false; }
    void HoldPicture(bool hold) override;

  Q_SIGNALS:
    void ready();

  protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;

  private:
    static void OnUpdate(void* self);
    // mpv has a frame: drawn at once into the widget's framebuffer, then shown by Qt. Drawn in
    // paintGL instead, it would wait while the widget is covered (the logo over it after a stop),
    // and mpv's core waits for the drawing that long; measured, drawing in paintGL also made the
    // first frame of a play from stopped later by about half.
    void DrawFrame();
    void Render();
    void CreateRenderContext();
    // The GL context goes (the widget moved to another top-level window): the render context
    // must go first, and comes back with the next initializeGL.
    void ContextGoing();

    mpv_handle* mpv_ = nullptr;
    MpvRenderContext render_;
    bool released_ = false;
    bool framebufferNew_ = true;  // made anew: nothing drawn into it yet
    bool held_ = false;
};

class MpvSoftwareVideo : public QWidget, public MpvVideo {
    Q_OBJECT
  public:
    explicit MpvSoftwareVideo(QWidget* parent);
    ~MpvSoftwareVideo() override;

    QWidget* Widget() override { return this; }
    void Attach(mpv_handle* mpv) override;
    bool Ready() const override { return render_ != nullptr; }
    void Release() override;
    bool Software() const override { return true; }
    void HoldPicture(bool hold) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    static void OnUpdate(void* self);

    MpvRenderContext render_;
    QImage frame_;
    bool held_ = false;
};

}  // namespace norla

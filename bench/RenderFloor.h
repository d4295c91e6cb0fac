#pragma once
// The playback floor's picture drawn the player's way: a QOpenGLWidget into which libmpv renders
// every frame through its render API (vo=libmpv), with the X11 display handed over for hardware
// decoding as the player does. mpv's update callback only queues a repaint; the render context
// is freed, with the GL context current, before mpv's handle goes.
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace bench {

class RenderFloor : public QOpenGLWidget {
  public:
    using QOpenGLWidget::QOpenGLWidget;
    ~RenderFloor() override { Release(); }

    // The render context is made at the GL context's start (initializeGL).
    void Attach(mpv_handle* mpv) { mpv_ = mpv; }
    bool Ready() const { return render_ != nullptr; }

    void Release() {
        if (render_ == nullptr)
            return;
        makeCurrent();
        mpv_render_context_free(render_);
        render_ = nullptr;
        doneCurrent();
    }

  protected:
    void initializeGL() override {
        if (mpv_ == nullptr || render_ != nullptr)
            return;
        mpv_opengl_init_params gl{&GlFunction, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_X11_DISPLAY, X11Display()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (params[2].data == nullptr)
            params[2].type = MPV_RENDER_PARAM_INVALID;
        if (mpv_render_context_create(&render_, mpv_, params) < 0) {
            render_ = nullptr;
            return;
        }
        mpv_render_context_set_update_callback(render_, &RenderFloor::OnUpdate, this);
    }

    void paintGL() override {
        if (render_ == nullptr)
            return;
        const qreal ratio = devicePixelRatioF();
        mpv_opengl_fbo target{static_cast<int>(defaultFramebufferObject()),
                              static_cast<int>(width() * ratio), static_cast<int>(height() * ratio),
                              0};
        int flip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(render_, params);
    }

  private:
    static void* GlFunction(void* /*context*/, const char* name) {
        QOpenGLContext* current = QOpenGLContext::currentContext();
        return current != nullptr ? reinterpret_cast<void*>(current->getProcAddress(name))
                                  : nullptr;
    }

    static void* X11Display() {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 != nullptr ? static_cast<void*>(x11->display()) : nullptr;
    }

    // On one of mpv's threads: only queue the repaint.
    static void OnUpdate(void* self) {
        auto* floor = static_cast<RenderFloor*>(self);
        QMetaObject::invokeMethod(floor, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }

    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
};

}  // namespace bench

/*
 * Draws mpv's video into a Qt widget through mpv's render API, either with OpenGL in MpvGlVideo or
 * with mpv's software renderer into a QImage in MpvSoftwareVideo. MakeMpvVideo picks OpenGL unless
 * NORLA_VIDEO asks for software or no OpenGL context can be made current. Attach creates a render
 * context on the mpv handle; its update callback runs on an mpv thread and only queues a repaint
 * onto the widget's thread. HoldPicture freezes the shown picture while mpv still counts frames as
 * drawn. After a resize with logging on, FrameDrawn logs the frame size and centre brightness once
 * the countdown of reported frames ends.
 */
#include "player/platform/qt/MpvVideo.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <mpv/render_gl.h>

#include "player/core/DiagnosticsLog.h"
#include "player/platform/qt/LogCategories.h"

namespace norla {
namespace {

// mpv's software renderer writes 32-bit pixels in this byte order, which is QImage's RGB32
// on a little-endian machine.
constexpr const char* kSoftwareFormat = "bgr0";
constexpr QImage::Format kSoftwareImage = QImage::Format_RGB32;

// True only when the variable is exactly "software"; an unset variable or any other value leaves
// the choice to CanMakeOpenGl.
bool SoftwareWanted() {
    const char* choice = std::getenv("NORLA_VIDEO");
    return choice != nullptr && std::strcmp(choice, "software") == 0;
}

// Whether this desktop gives an OpenGL context at all (no GLX on a bare X server, say).
bool CanMakeOpenGl() {
    // A throwaway context and surface, both destroyed on return; success means a context could be
    // made current, not only created.
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    const bool current = context.makeCurrent(&surface);
    if (current)
        context.doneCurrent();
    return current;
}

// mpv's lookup for GL entry points resolves through whichever Qt context is current, so mpv must
// call it while the widget's context is current.
void* GlFunction(void* /*context*/, const char* name) {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(current->getProcAddress(QByteArray(name)));
}

// The desktop's display connection, handed to mpv so that hardware decoding can share frames
// with OpenGL without copies. Null where Qt runs on neither X11 nor Wayland.
std::pair<mpv_render_param_type, void*> PlatformDisplay() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr)
        return {MPV_RENDER_PARAM_INVALID, nullptr};
    const QString platform = QGuiApplication::platformName();
    // "xcb" is Qt's X11 platform; Wayland platform names start with "wayland".
    if (platform == QStringLiteral("xcb")) {
        return {MPV_RENDER_PARAM_X11_DISPLAY,
                native->nativeResourceForIntegration(QByteArrayLiteral("display"))};
    }
    if (platform.startsWith(QStringLiteral("wayland"))) {
        return {MPV_RENDER_PARAM_WL_DISPLAY,
                native->nativeResourceForIntegration(QByteArrayLiteral("wl_display"))};
    }
    return {MPV_RENDER_PARAM_INVALID, nullptr};
}

// The side of the square at the picture's centre whose brightness the log reports.
constexpr int kSampleSide = 32;

// Lets mpv count a frame as drawn without drawing it.
int SkipFrame(mpv_render_context* render) {
    int skip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(render, params);
}

// Averages the first three bytes of each 4-byte pixel, in any channel order, then averages over
// pixels, giving 0–255, or 0 for no pixels. For example, pixels (255,0,0) and (0,0,0) give
// (85+0)/2 = 42.
int MeanBrightness(const uchar* pixels, int count) {
    long sum = 0;
    for (int i = 0; i < count; ++i) {
        const uchar* p = pixels + 4 * i;
        sum += (p[0] + p[1] + p[2]) / 3;
    }
    return count > 0 ? static_cast<int>(sum / count) : 0;
}

}  // namespace

// Called once per drawn frame; it keeps the highest brightness seen and writes one log line when
// framesToReport_ counts down to zero. After that it returns at once until a new countdown is set.
void MpvVideo::FrameDrawn(int brightness, QSize pixels, QSize widget) {
    if (framesToReport_ <= 0)
        return;
    brightest_ = std::max(brightest_, brightness);
    if (--framesToReport_ == 0) {
        const auto size = [](QSize s) {
            return std::to_string(s.width()) + "x" + std::to_string(s.height());
        };
        LogEvent("video", "frames " + size(pixels) + " widget " + size(widget) + " brightest " +
                              std::to_string(brightest_) + (Software() ? " software" : " opengl"));
    }
}

// The widget is made a child of area, which owns it as Qt parents do.
MpvVideo* MakeMpvVideo(QWidget* area) {
    if (!SoftwareWanted() && CanMakeOpenGl())
        return new MpvGlVideo(area);
    LogEvent("engine", "video through the software renderer");
    return new MpvSoftwareVideo(area);
}

MpvGlVideo::MpvGlVideo(QWidget* parent) : QOpenGLWidget(parent) {
    // The frame drawn outside paintGL must still be there when Qt shows the widget.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

MpvGlVideo::~MpvGlVideo() {
    Release();
}

// If the GL context does not exist yet, initializeGL makes the render context later, so Attach
// works before or after the widget is first shown. Clearing released_ lets a new Attach follow a
// Release.
void MpvGlVideo::Attach(mpv_handle* mpv) {
    mpv_ = mpv;
    released_ = false;
    if (context() == nullptr || !context()->isValid())
        return;  // initializeGL creates it
    makeCurrent();
    CreateRenderContext();
    doneCurrent();
}

// released_ stops initializeGL from making a new render context for the old handle.
void MpvGlVideo::Release() {
    released_ = true;
    if (!render_)
        return;
    // mpv's free needs the GL context that made it.
    makeCurrent();
    render_.reset();
    doneCurrent();
    mpv_ = nullptr;
}

// Ending the hold draws the current frame at once instead of waiting for mpv's next update.
void MpvGlVideo::HoldPicture(bool hold) {
    if (hold == held_)
        return;
    held_ = hold;
    if (!hold)
        DrawFrame();
}

// Qt may call this again with a new context; the old render context is tied to the old GL context,
// so ContextGoing frees it first through the direct connection.
void MpvGlVideo::initializeGL() {
    framebufferNew_ = true;
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvGlVideo::ContextGoing,
            Qt::DirectConnection);
    CreateRenderContext();
}

// Does nothing while a render context exists, no handle is attached, or after Release. When
// PlatformDisplay finds no display, the third entry is INVALID, which ends the parameter list
// early. ready is emitted only after a successful create.
void MpvGlVideo::CreateRenderContext() {
    if (render_ || mpv_ == nullptr || released_)
        return;
    mpv_opengl_init_params glParams{&GlFunction, nullptr};
    const auto [displayKind, display] = PlatformDisplay();
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glParams},
        {display != nullptr ? displayKind : MPV_RENDER_PARAM_INVALID, display},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* created = nullptr;
    if (mpv_render_context_create(&created, mpv_, params) < 0) {
        LogEvent("engine", "OpenGL render context failed");
        qCWarning(lcEngine) << "mpv could not render through OpenGL";
        return;
    }
    render_.reset(created);
    // The callback receives this widget; the destructor's Release frees the render context first.
    mpv_render_context_set_update_callback(render_.get(), &MpvGlVideo::OnUpdate, this);
    Q_EMIT ready();
}

// Runs while the dying GL context still exists, so it can be made current to free mpv's render
// context; render_ stays empty until initializeGL makes a new one.
void MpvGlVideo::ContextGoing() {
    if (!render_)
        return;
    makeCurrent();
    render_.reset();
    doneCurrent();
}

// On one of mpv's threads: only queue the repaint.
void MpvGlVideo::OnUpdate(void* self) {
    auto* video = static_cast<MpvGlVideo*>(self);
    QMetaObject::invokeMethod(video, &MpvGlVideo::DrawFrame, Qt::QueuedConnection);
}

// Renders into the widget's framebuffer outside paintGL, then update() lets Qt show it. Without a
// usable context it only asks for a repaint, where paintGL clears to black or renders.
void MpvGlVideo::DrawFrame() {
    if (!render_ || context() == nullptr || !context()->isValid()) {
        update();
        return;
    }
    makeCurrent();
    Render();
    doneCurrent();
    update();
}

// Black until a render context exists.
void MpvGlVideo::paintGL() {
    if (!render_) {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // Otherwise the framebuffer holds mpv's last frame already.
    if (framebufferNew_)
        Render();
}

void MpvGlVideo::Render() {
    // While held, mpv's frame is skipped so its timing goes on and the framebuffer keeps the old
    // picture; only a fresh framebuffer is cleared once.
    if (held_) {
        // A framebuffer made anew holds no picture to keep.
        if (framebufferNew_) {
            QOpenGLFunctions* gl = context()->functions();
            gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            framebufferNew_ = false;
        }
        SkipFrame(render_.get());
        return;
    }
    framebufferNew_ = false;
    // Device pixels: on a screen with a pixel ratio of 2 the picture keeps its full resolution.
    const qreal ratio = devicePixelRatioF();
    // For example, an 800x450 widget at a ratio of 1.5 gives a 1200x675 target.
    mpv_opengl_fbo target{static_cast<int>(defaultFramebufferObject()),
                          static_cast<int>(width() * ratio), static_cast<int>(height() * ratio), 0};
    // OpenGL's framebuffer origin is bottom-left, so flipping keeps the picture upright.
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(render_.get(), params);
    if (Reporting()) {
        // The sample square is clipped to the target: a 20x100 target gives a 20x20 square read
        // from (0, 40).
        const int side = std::min({kSampleSide, target.w, target.h});
        std::vector<uchar> sample(static_cast<size_t>(side * side * 4));
        QOpenGLFunctions* gl = context()->functions();
        // mpv may leave another framebuffer bound.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        // Read as RGBA, four bytes per pixel, which is the layout MeanBrightness walks.
        gl->glReadPixels((target.w - side) / 2, (target.h - side) / 2, side, side, GL_RGBA,
                         GL_UNSIGNED_BYTE, sample.data());
        FrameDrawn(MeanBrightness(sample.data(), side * side), QSize(target.w, target.h), size());
    }
}

// A resize gives a new framebuffer with nothing in it, so the next paintGL renders into it.
void MpvGlVideo::resizeGL(int /*width*/, int /*height*/) {
    framebufferNew_ = true;
    if (LogEnabled())
        ReportNextFrames();
}

// paintEvent always covers the whole widget, so Qt need not clear the background first.
MpvSoftwareVideo::MpvSoftwareVideo(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MpvSoftwareVideo::~MpvSoftwareVideo() {
    Release();
}

// Needs no GL context; a second Attach while a render context exists is ignored.
void MpvSoftwareVideo::Attach(mpv_handle* mpv) {
    if (render_)
        return;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* created = nullptr;
    if (mpv_render_context_create(&created, mpv, params) < 0) {
        LogEvent("engine", "software render context failed");
        qCWarning(lcEngine) << "mpv could not render in software";
        return;
    }
    render_.reset(created);
    mpv_render_context_set_update_callback(render_.get(), &MpvSoftwareVideo::OnUpdate, this);
}

void MpvSoftwareVideo::Release() {
    render_.reset();
}

void MpvSoftwareVideo::HoldPicture(bool hold) {
    if (hold == held_)
        return;
    held_ = hold;
    if (!hold)
        update();
}

// Same as the OpenGL path: only a queued repaint from mpv's thread.
void MpvSoftwareVideo::OnUpdate(void* self) {
    auto* video = static_cast<MpvSoftwareVideo*>(self);
    QMetaObject::invokeMethod(video, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void MpvSoftwareVideo::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // For example, a 400x300 widget at a ratio of 2 gives an 800x600 image.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!render_ || pixels.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The last image is shown only while it still matches the widget's pixel size; after a resize
    // it stays black until the hold ends.
    if (held_) {
        SkipFrame(render_.get());
        if (frame_.size() == pixels)
            painter.drawImage(QPointF(0, 0), frame_);
        else
            painter.fillRect(rect(), Qt::black);
        return;
    }
    // The image is reallocated only when its size changes; mpv writes into its bits using the
    // image's own stride.
    if (frame_.size() != pixels)
        frame_ = QImage(pixels, kSoftwareImage);
    int frameSize[2] = {pixels.width(), pixels.height()};
    size_t stride = static_cast<size_t>(frame_.bytesPerLine());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, frameSize},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(kSoftwareFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, frame_.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render_.get(), params) < 0) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Marks the image as device pixels, so drawImage scales it back to the widget's logical size.
    frame_.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), frame_);
    if (Reporting()) {
        const int side = std::min({kSampleSide, pixels.width(), pixels.height()});
        // Four bytes per pixel; MeanBrightness averages the first three, whose blue-green-red
        // order does not affect the mean.
        const QImage centre =
            frame_.copy((pixels.width() - side) / 2, (pixels.height() - side) / 2, side, side);
        FrameDrawn(MeanBrightness(centre.constBits(), side * side), pixels, size());
    }
}

// Logs the next frames after each resize, when logging is on.
void MpvSoftwareVideo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (LogEnabled())
        ReportNextFrames();
}

}  // namespace norla

#include "player/platform/qt/MpvEngine.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <filesystem>

#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/platform/MediaAddress.h"
#include "player/platform/qt/LogCategories.h"
#include "player/platform/qt/MpvNames.h"
#include "player/platform/qt/XErrors.h"

namespace norla {
namespace {

// The system's certificate authorities, which mpv does not read by itself.
constexpr const char* kSystemCaFile = "/etc/ssl/certs/ca-certificates.crt";
// mpv's output for the render API, and the one that draws nothing.
constexpr const char* kRenderApiOutput = "libmpv";
constexpr const char* kNullOutput = "null";
// How long creation waits for a GL widget that was added to a window already shown.
constexpr int kVideoReadyWaitMs = 2000;
// The entry of an open that mpv has not answered yet.
constexpr int64_t kEntryAsked = -1;

// ffmpeg's own reconnects of http requests: a stream cut short, a refused or failed connection,
// a server error. mpv asks for some of them on plain http streams only, never for HLS playlists
// and segments. No delay before the one try again: a dead source must still fail at once.
constexpr const char* kLavfReconnects[] = {
    "reconnect=1",
    "reconnect_streamed=1",
    "reconnect_on_network_error=1",
    "reconnect_on_http_error=5xx",
    "reconnect_delay_max=0",
};
// A silent server is tried that many times before the open fails, so each try gets its share
// of the network time-out.
constexpr int kTriesOfASilentServer = 2;

// What an answer of mpv's is to: the low byte says which request, the rest which open.
enum ReplyKind : uint64_t {
    kPlainReply = 0,
    kLoadFileReply = 1,
    kDurationReply = 2,
    kSeekableReply = 3,
    kTracksReply = 4,
};
constexpr int kReplyKindBits = 8;
constexpr uint64_t kReplyKindMask = (uint64_t{1} << kReplyKindBits) - 1;
// The media's length, whether it can be sought in, and its tracks: the answers a load waits for.
constexpr int kLoadAnswers = 3;

uint64_t ReplyTag(ReplyKind kind, uint64_t open) {
    return (open << kReplyKindBits) | kind;
}

// A configuration file is read only when nobody else can have written it: the file and its
// folder belong to this user and are writable by nobody else.
bool TrustedConfigFile(const std::filesystem::path& file) {
    const auto ownedAndClosed = [](const std::filesystem::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid() &&
               (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    std::error_code noError;
    if (!std::filesystem::exists(file, noError))
        return false;
    return ownedAndClosed(file) && ownedAndClosed(file.parent_path());
}

const char* EndReasonName(mpv_end_file_reason reason) {
    switch (reason) {
        case MPV_END_FILE_REASON_EOF:
            return "eof";
        case MPV_END_FILE_REASON_STOP:
            return "stop";
        case MPV_END_FILE_REASON_QUIT:
            return "quit";
        case MPV_END_FILE_REASON_ERROR:
            return "error";
        case MPV_END_FILE_REASON_REDIRECT:
            return "redirect";
    }
    return "?";
}

int32_t ToMilliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return static_cast<int32_t>(std::min(seconds * 1000.0, 2147483647.0));
}

int32_t MouseButtons(Qt::MouseButtons buttons) {
    int32_t held = 0;
    if (buttons & Qt::LeftButton)
        held |= kLeftButtonHeld;
    if (buttons & Qt::RightButton)
        held |= kRightButtonHeld;
    return held;
}

void SetBlackBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

MpvEngine::MpvEngine(Options extraOptions) : extraOptions_(std::move(extraOptions)) {}

MpvEngine::~MpvEngine() {
    Destroy();
}

bool MpvEngine::Create(NativeWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                       MediaEngineListener* listener) {
    LogEvent("engine", "Create " + std::to_string(width) + "x" + std::to_string(height));
    if (mpv_)
        return false;  // one engine for the whole run
    QWidget* area = preparedVideo_ != nullptr ? preparedVideo_->Widget()->parentWidget()
                                              : QWidget::find(static_cast<WId>(parent));
    if (area == nullptr)
        return false;

    // Qt sets the numeric locale from the environment; mpv refuses to start under any but "C".
    std::setlocale(LC_NUMERIC, "C");
    if (QGuiApplication::platformName() == QStringLiteral("xcb") && !KeepXErrorsNonFatal()) {
        LogEvent("engine", "X errors stay fatal: Xlib's error handler setter not found");
        qCWarning(lcX11) << "X errors stay fatal: Xlib's error handler setter not found";
    }
    MpvHandle mpv(mpv_create());
    if (!mpv)
        return false;

    // The user's file first: the options below, the safety ones among them, always win.
    if (!configFile_.empty()) {
        if (TrustedConfigFile(configFile_))
            mpv_set_option_string(mpv.get(), mpvname::kInclude, configFile_.c_str());
        else
            LogEvent("engine", "configuration file skipped: others may write to it");
    }
    const std::string networkTimeout =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kEngineNetworkTimeout /
                                                                        kTriesOfASilentServer)
                           .count());
    const std::pair<const char*, const char*> options[] = {
        {mpvname::kIdle, "yes"},
        {mpvname::kKeepOpen, "no"},
        // Comes on once the picture widget can draw (VideoReady): asked for earlier, mpv fails
        // to make its output and gives up on it for good.
        {mpvname::kForceWindow, "no"},
        {mpvname::kConfig, "no"},
        {mpvname::kTerminal, "no"},
        {mpvname::kOsc, "no"},
        // The player's own on-screen display draws over the picture.
        {mpvname::kOsdLevel, "0"},
        {mpvname::kLoadScripts, "no"},
        {mpvname::kYtdl, "no"},  // never hand addresses to an outside downloader
        // mpv's own overlay scripts: the player has no use for them, and each starts a script
        // engine that takes processor time from the first open (about 20 ms to the first frame).
        {mpvname::kStatsScript, "no"},
        {mpvname::kConsoleScript, "no"},
        {mpvname::kProfilesScript, "no"},
        // Nothing of the user's own mpv set-up applies: no saved positions and their options.
        {mpvname::kResumePlayback, "no"},
        // A stream whose certificate does not check out fails like a dead source.
        {mpvname::kTlsVerify, "yes"},
        {mpvname::kDefaultBindings, "no"},
        {mpvname::kVoKeyboard, "no"},
        {mpvname::kInputCursor, "no"},
        {mpvname::kCursorAutohide, "no"},
        // A server that stops sending without closing ends the read after this many seconds
        // (twice that while it is being connected to, see kLavfReconnects).
        {mpvname::kNetworkTimeout, networkTimeout.c_str()},
        // A live playlist that stops growing ends after a few reloads instead of waiting
        // for new pieces for ever.
        {mpvname::kDemuxerOptions, "m3u8_hold_counters=6"},
        // Cover art is no picture: sound stays sound only.
        {mpvname::kAudioDisplay, "no"},
        {mpvname::kSubAuto, "no"},
        {mpvname::kAudioFileAuto, "no"},
        // Without a sound device the media still plays (silently) instead of ending at once.
        {mpvname::kAudioFallbackToNull, "yes"},
        // A subtitle switched off stays off for that media only.
        {mpvname::kResetOnNextFile, "pause,sid"},
    };
    for (const auto& [name, value] : options)
        mpv_set_option_string(mpv.get(), name, value);
    std::error_code noError;
    if (std::filesystem::exists(kSystemCaFile, noError))
        mpv_set_option_string(mpv.get(), mpvname::kTlsCaFile, kSystemCaFile);
    bool drawNothing = false;
    for (const auto& [name, value] : extraOptions_) {
        if (name == mpvname::kVideoOutput) {
            drawNothing = value == kNullOutput;
            continue;
        }
        mpv_set_option_string(mpv.get(), name.c_str(), value.c_str());
    }
    // Last, so that no file or option can take the picture elsewhere.
    mpv_set_option_string(mpv.get(), mpvname::kVideoOutput,
                          drawNothing ? kNullOutput : kRenderApiOutput);
    if (mpv_initialize(mpv.get()) < 0)
        return false;

    // Added to what the lists hold, the user's file's entries included; a key given again takes
    // the new value. Options set before mpv runs replace a list whole, so this waits till now.
    for (const char* list : {mpvname::kStreamOptions, mpvname::kDemuxerOptions}) {
        for (const char* item : kLavfReconnects) {
            const char* command[] = {mpvname::kChangeList, list, "append", item, nullptr};
            mpv_command(mpv.get(), command);
        }
    }
    MpvWatched::Observe(mpv.get());
    mpv_request_log_messages(mpv.get(), "error");
    // Read now, while no picture can be waiting to be drawn.
    if (char* version = mpv_get_property_string(mpv.get(), mpvname::kVersion)) {
        version_ = version;
        mpv_free(version);
    }

    MpvVideo* surface = preparedVideo_ != nullptr ? preparedVideo_ : MakeMpvVideo(area);
    preparedVideo_ = nullptr;
    QWidget* video = surface->Widget();
    video->setMouseTracking(true);
    video->setGeometry(x, y, width, height);

    // The logo covers the picture while nothing plays.
    auto logo = std::make_unique<QLabel>(area);
    logo->setAlignment(Qt::AlignCenter);
    SetBlackBackground(logo.get());
    logo->setGeometry(x, y, width, height);
    logo->setMouseTracking(true);
    logo->hide();

    videoSurface_ = surface;
    video_ = video;
    logo_ = logo.release();
    video_->installEventFilter(this);
    logo_->installEventFilter(this);
    area_ = area;
    area_->installEventFilter(this);
    mpv_ = std::move(mpv);
    listener_ = listener;
    mpv_set_wakeup_callback(mpv_.get(), &MpvEngine::Wakeup, this);
    video_->show();
    logo_->raise();
    if (!drawNothing) {
        if (auto* gl = qobject_cast<MpvGlVideo*>(video))
            connect(gl, &MpvGlVideo::ready, this, &MpvEngine::VideoReady);
        surface->Attach(mpv_.get());
        WaitForVideo();
        if (surface->Ready())
            VideoReady();
    }
    ApplyLogoOrVideo();
    return true;
}

void MpvEngine::WaitForVideo() {
    // A GL widget added to a window already on the screen draws first when Qt has made the
    // window anew; an open before then would find no video output.
    if (videoSurface_ == nullptr || videoSurface_->Ready() || !video_->isVisible())
        return;
    auto* gl = qobject_cast<MpvGlVideo*>(video_.data());
    if (gl == nullptr)
        return;
    QEventLoop loop;
    connect(gl, &MpvGlVideo::ready, &loop, &QEventLoop::quit);
    QTimer::singleShot(kVideoReadyWaitMs, &loop, &QEventLoop::quit);
    gl->update();
    loop.exec();
}

void MpvEngine::VideoReady() {
    // A window even for sound: lyrics and subtitles need somewhere to show.
    SetText(mpvname::kForceWindow, "yes");
}

NativeWindow MpvEngine::GetWindow() const {
    // Not a desktop window: the picture is a widget drawn through mpv's render API. Its address
    // tells the player that the engine exists.
    return video_ != nullptr && mpv_ ? reinterpret_cast<NativeWindow>(video_.data()) : 0;
}

void MpvEngine::Move(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (video_ != nullptr)
        video_->setGeometry(x, y, width, height);
    if (logo_ != nullptr)
        logo_->setGeometry(x, y, width, height);
}

void MpvEngine::Destroy() {
    if (mpv_) {
        LogEvent("engine", "Destroy");
        mpv_set_wakeup_callback(mpv_.get(), nullptr, nullptr);
        // The render context goes first: mpv's handle may not end while one exists.
        if (videoSurface_ != nullptr)
            videoSurface_->Release();
        mpv_.reset();
    }
    videoSurface_ = nullptr;
    listener_ = nullptr;
    state_ = 0;
    entry_ = 0;
    ForgetLoad();
    watched_ = MpvWatched();
    version_.clear();
    stopQueued_ = false;
    logoQueued_ = false;
    keepPicture_ = false;
    hwdec_.clear();
    hwdecCurrent_.clear();
    // Later, not now: Destroy may run from a handler of one of these widgets' own events.
    for (QWidget* widget : {static_cast<QWidget*>(video_), static_cast<QWidget*>(logo_)}) {
        if (widget == nullptr)
            continue;
        widget->hide();
        widget->deleteLater();
    }
}

// Runs on mpv's thread: only queue the drain, at most once until it has run.
void MpvEngine::Wakeup(void* self) {
    auto* engine = static_cast<MpvEngine*>(self);
    if (engine->drainQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        engine, [engine] { engine->DrainEvents(); }, Qt::QueuedConnection);
}

void MpvEngine::DrainEvents() {
    drainQueued_ = false;
    while (mpv_) {
        const mpv_event* event = mpv_wait_event(mpv_.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        HandleEvent(*event);
    }
}

void MpvEngine::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_START_FILE: {
            startedEntry_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            if (followRedirect_) {
                followRedirect_ = false;
                entry_ = startedEntry_;
            }
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            if (entry_ <= 0 || startedEntry_ != entry_)
                break;
            // A usable length is one the media declares and can be sought in. For a live
            // stream mpv estimates a length from what it has buffered, which is none at all.
            // Both are asked as of now, and the tracks; the open succeeds once mpv answered.
            loadAnswersDue_ = true;
            loadAnswers_ = 0;
            restartDue_ = false;
            mpv_get_property_async(mpv_.get(), ReplyTag(kDurationReply, opens_), mpvname::kDuration,
                                   MPV_FORMAT_DOUBLE);
            mpv_get_property_async(mpv_.get(), ReplyTag(kSeekableReply, opens_), mpvname::kSeekable,
                                   MPV_FORMAT_FLAG);
            mpv_get_property_async(mpv_.get(), ReplyTag(kTracksReply, opens_), mpvname::kTrackList,
                                   MPV_FORMAT_NODE);
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (entry_ <= 0 || startedEntry_ != entry_)
                break;
            if (loadAnswersDue_) {
                restartDue_ = true;  // reported once the open has succeeded
                break;
            }
            ReportRestart();
            break;
        case MPV_EVENT_COMMAND_REPLY:
        case MPV_EVENT_GET_PROPERTY_REPLY:
        case MPV_EVENT_SET_PROPERTY_REPLY:
            HandleReply(event);
            break;
        case MPV_EVENT_END_FILE:
            HandleEndFile(*static_cast<const mpv_event_end_file*>(event.data));
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            HandleProperty(*static_cast<const mpv_event_property*>(event.data));
            break;
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            LogEvent("engine",
                     Trim(Gbk(std::string("mpv ") + message->prefix + ": " + message->text)));
            break;
        }
        default:
            break;
    }
}

void MpvEngine::ForgetLoad() {
    loadAnswersDue_ = false;
    restartDue_ = false;
}

void MpvEngine::ReportRestart() {
    // The new media shows its own picture now.
    KeepLastPicture(false);
    if (videoSurface_ != nullptr && LogEnabled())
        videoSurface_->ReportNextFrames();
    ChangeState(StateValue(watched_.pause ? EngineState::Paused : EngineState::Playing));
}

void MpvEngine::HandleReply(const mpv_event& event) {
    const uint64_t kind = event.reply_userdata & kReplyKindMask;
    const uint64_t open = event.reply_userdata >> kReplyKindBits;
    if (kind == kPlainReply) {
        if (event.error < 0)
            qCDebug(lcEngine) << "mpv refused a request:" << mpv_error_string(event.error);
        return;
    }
    if (open != opens_)
        return;  // an earlier open's answer
    if (kind == kLoadFileReply) {
        if (entry_ != kEntryAsked)
            return;  // closed meanwhile
        const auto* reply = static_cast<const mpv_event_command*>(event.data);
        entry_ =
            event.error >= 0 ? NodeInt(MapMember(reply->result, mpvname::kPlaylistEntryId)) : 0;
        if (entry_ > 0)
            return;
        entry_ = 0;
        LogEvent("engine", std::string("end error ") + mpv_error_string(event.error));
        ChangeState(StateValue(EngineState::Stopped));
        return;
    }
    if (!loadAnswersDue_)
        return;
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const bool known = event.error >= 0 && property->data != nullptr;
    if (kind == kDurationReply) {
        loadedDuration_ = known && property->format == MPV_FORMAT_DOUBLE
                              ? *static_cast<const double*>(property->data)
                              : 0;
    } else if (kind == kSeekableReply) {
        loadedSeekable_ = known && property->format == MPV_FORMAT_FLAG &&
                          *static_cast<const int*>(property->data) != 0;
    } else if (kind == kTracksReply && known && property->format == MPV_FORMAT_NODE) {
        watched_.TakeTracks(*static_cast<const mpv_node*>(property->data));
    }
    if (++loadAnswers_ == kLoadAnswers)
        FinishLoad();
}

void MpvEngine::FinishLoad() {
    loadAnswersDue_ = false;
    declaredLength_ = loadedDuration_ > 0 && loadedSeekable_;
    watched_.duration = loadedDuration_;  // mpv may report the change after this
    ChangeState(StateValue(EngineState::Preparing));
    // The state handler may have opened something else meanwhile.
    if (listener_ != nullptr && entry_ == startedEntry_)
        listener_->OpenSucceeded();
    if (restartDue_ && entry_ > 0 && entry_ == startedEntry_) {
        restartDue_ = false;
        ReportRestart();
    }
}

void MpvEngine::HandleEndFile(const mpv_event_end_file& end) {
    if (entry_ <= 0 || end.playlist_entry_id != entry_)
        return;  // an earlier open's end
    if (end.reason == MPV_END_FILE_REASON_REDIRECT) {
        followRedirect_ = true;  // a playlist: its first entry is what plays
        return;
    }
    std::string line = std::string("end ") + EndReasonName(end.reason);
    if (end.reason == MPV_END_FILE_REASON_ERROR) {
        line += std::string(" ") + mpv_error_string(end.error);
        qCWarning(lcEngine) << "playback ended:" << mpv_error_string(end.error);
    }
    LogEvent("engine", line);
    entry_ = 0;
    ForgetLoad();
    buffering_ = false;
    Command({mpvname::kStop});  // drop further playlist entries: one open plays one media
    ChangeState(StateValue(EngineState::Stopped));
}

void MpvEngine::HandleProperty(const mpv_event_property& property) {
    watched_.Take(property);
    const std::string_view name = property.name;
    if (name == mpvname::kHwdecCurrent) {
        // No value (no picture decoded) reads as empty.
        const char* value = property.format == MPV_FORMAT_STRING
                                ? *static_cast<const char* const*>(property.data)
                                : "";
        if (hwdecCurrent_ == value)
            return;
        hwdecCurrent_ = value;
        if (listener_ != nullptr && entry_ != 0)
            listener_->HardwareDecodingChanged();
        return;
    }
    if (property.format == MPV_FORMAT_FLAG) {
        const bool on = *static_cast<const int*>(property.data) != 0;
        if (name == mpvname::kPause) {
            if (state_ == StateValue(EngineState::Playing) ||
                state_ == StateValue(EngineState::Paused)) {
                ChangeState(StateValue(on ? EngineState::Paused : EngineState::Playing));
            }
        } else if (name == mpvname::kPausedForCache && entry_ != 0) {
            if (on == buffering_)
                return;
            buffering_ = on;
            // Starved, the cache is not full: a level of 100 is from before, not reported anew yet.
            if (on)
                bufferPercent_ =
                    watched_.cacheBufferingState < 100 ? watched_.cacheBufferingState : 0;
            if (listener_ != nullptr) {
                listener_->BufferProgress(on ? static_cast<int32_t>(bufferPercent_) : 100);
            }
        }
        return;
    }
    if (property.format != MPV_FORMAT_INT64)
        return;
    const int64_t value = *static_cast<const int64_t*>(property.data);
    if (name == mpvname::kCacheBufferingState) {
        if (value == bufferPercent_)
            return;
        bufferPercent_ = value;
        if (buffering_ && listener_ != nullptr)
            listener_->BufferProgress(int32_t(value));
    } else if (name == mpvname::kDisplayWidth || name == mpvname::kDisplayHeight) {
        const int64_t width = watched_.displayWidth;
        const int64_t height = watched_.displayHeight;
        if (width <= 0 || height <= 0 || (width == shownWidth_ && height == shownHeight_))
            return;
        shownWidth_ = width;
        shownHeight_ = height;
        if (listener_ != nullptr)
            listener_->VideoSizeChanged();
    }
}

void MpvEngine::ChangeState(int32_t state) {
    if (state == state_)
        return;
    const int32_t old = state_;
    state_ = state;
    LogEvent("state", std::to_string(state));
    ShowLogoWhenIdle();
    if (listener_ != nullptr)
        listener_->StateChanged(old, state);
}

void MpvEngine::ShowLogoWhenIdle() {
    if (state_ != StateValue(EngineState::Stopped)) {
        ApplyLogoOrVideo();  // the picture is wanted now
        return;
    }
    // Hiding the logo makes the X server and mpv redraw the video under it.
    if (logoQueued_)
        return;
    logoQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!logoQueued_)
                return;  // destroyed meanwhile
            logoQueued_ = false;
            ApplyLogoOrVideo();
        },
        Qt::QueuedConnection);
}

void MpvEngine::KeepLastPicture(bool keep) {
    if (keep == keepPicture_)
        return;
    LogEvent("engine", keep ? "KeepLastPicture 1" : "KeepLastPicture 0");
    keepPicture_ = keep;
    if (videoSurface_ != nullptr)
        videoSurface_->HoldPicture(keep);
    ShowLogoWhenIdle();
}

void MpvEngine::ApplyLogoOrVideo() {
    if (logo_ == nullptr)
        return;
    const bool idle = state_ == StateValue(EngineState::Stopped) && !keepPicture_;
    logo_->setVisible(idle && !logo_->pixmap().isNull());
}

bool MpvEngine::eventFilter(QObject* watched, QEvent* event) {
    // The picture covers the whole area whenever the area changes size (full screen too).
    if (watched == area_ && event->type() == QEvent::Resize) {
        const QSize size = area_->size();
        Move(0, 0, size.width(), size.height());
        return QObject::eventFilter(watched, event);
    }
    if (watched != video_ && watched != logo_)
        return QObject::eventFilter(watched, event);
    int32_t message = 0;
    switch (event->type()) {
        case QEvent::MouseMove:
            message = kMouseMove;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            const bool press = event->type() == QEvent::MouseButtonPress;
            if (button == Qt::LeftButton)
                message = press ? kLeftButtonDown : kLeftButtonUp;
            if (button == Qt::RightButton)
                message = press ? kRightButtonDown : kRightButtonUp;
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                message = kLeftDoubleClick;
            }
            break;
        default:
            break;
    }
    if (message == 0 || listener_ == nullptr)
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // The button state after the event, as the desktop the player came from reports it.
    const int32_t position = ((at.y() & 0xFFFF) << 16) | (at.x() & 0xFFFF);
    listener_->WindowMessage(message, MouseButtons(mouse->buttons()), position);
    return true;
}

int32_t MpvEngine::OpenA(std::string_view address) {
    if (ClassifyMediaAddress(address) == MediaAddressKind::Refused) {
        if (!mpv_)
            return -1;
        RefuseOpen(address);
        return 0;
    }
    LogEvent("engine", "OpenA " + std::string(address));
    if (!mpv_)
        return -1;
    const std::string target = ToUtf8(address);
    const char* args[] = {mpvname::kLoadFile, target.c_str(), "replace", nullptr};
    if (mpv_command_async(mpv_.get(), ReplyTag(kLoadFileReply, opens_ + 1), args) < 0)
        return -1;
    ++opens_;
    entry_ = kEntryAsked;  // mpv names the entry in its answer, before the media starts
    ForgetLoad();
    watched_.ForgetMedia();
    stopQueued_ = false;  // the new media replaced the closed one
    followRedirect_ = false;
    declaredLength_ = false;
    buffering_ = false;
    bufferPercent_ = 100;
    shownWidth_ = 0;
    shownHeight_ = 0;
    ChangeState(StateValue(EngineState::Opening));
    return 0;
}

void MpvEngine::RefuseOpen(std::string_view address) {
    // The address may hold anything: the log shows it without its control characters.
    std::string shown(address);
    std::replace_if(
        shown.begin(), shown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    LogEvent("engine", "refused " + shown);
    ForgetLoad();
    qCWarning(lcEngine) << "refused to open an address of a kind the engine may not open";
    // What played stops, as an open replaces it; the open fails on the next turn of the event
    // loop, so retry and failover run as for a source that cannot be read.
    entry_ = 0;
    buffering_ = false;
    stopQueued_ = false;
    Command({mpvname::kStop});
    ChangeState(StateValue(EngineState::Opening));
    const uint64_t refusal = ++refusals_;
    QMetaObject::invokeMethod(
        this,
        [this, refusal] {
            if (refusal != refusals_ || entry_ != 0 || state_ != StateValue(EngineState::Opening))
                return;
            LogEvent("engine", "end error refused");
            ChangeState(StateValue(EngineState::Stopped));
        },
        Qt::QueuedConnection);
}

int32_t MpvEngine::Close() {
    LogEvent("engine", "Close");
    ForgetRequestHeaders();
    KeepLastPicture(false);
    if (!mpv_ || (state_ == StateValue(EngineState::Stopped) && entry_ == 0))
        return 0;
    // Synchronous, as callers expect: once Close returns, nothing is loaded and the stop
    // has been reported; the end of the stopped entry that mpv reports later is ignored.
    entry_ = 0;
    ForgetLoad();
    buffering_ = false;
    ChangeState(StateValue(EngineState::Closing));
    // mpv's stop turns the video output into its idle picture, which the next open must build
    // again. A play request closes and opens at once, so the stop waits for the event loop:
    // an open before then replaces the media in one step.
    if (!stopQueued_) {
        stopQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { FinishClose(); }, Qt::QueuedConnection);
    }
    ChangeState(StateValue(EngineState::Stopped));
    return 0;
}

void MpvEngine::FinishClose() {
    if (!stopQueued_)
        return;
    stopQueued_ = false;
    Command({mpvname::kStop});
}

int32_t MpvEngine::Play() {
    LogEvent("engine", "Play");
    return SetFlag(mpvname::kPause, false) ? 0 : -1;
}

int32_t MpvEngine::Pause() {
    LogEvent("engine", "Pause");
    return SetFlag(mpvname::kPause, true) ? 0 : -1;
}

std::string MpvEngine::GetVersion() const {
    return Gbk(version_);
}

int32_t MpvEngine::SetCustomLogo(std::string_view pictureBytes) {
    LogEvent("engine", "SetCustomLogo " + std::to_string(pictureBytes.size()) + " bytes");
    if (logo_ == nullptr)
        return -1;
    QPixmap picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(pictureBytes.data()),
                         static_cast<uint>(pictureBytes.size()));
    logo_->setPixmap(picture);
    ApplyLogoOrVideo();
    return picture.isNull() ? -1 : 0;
}

int32_t MpvEngine::GetDuration() const {
    if (entry_ == 0 || !declaredLength_)
        return 0;
    return ToMilliseconds(watched_.duration);
}

int32_t MpvEngine::GetPosition() const {
    return entry_ != 0 ? ToMilliseconds(watched_.timePos) : 0;
}

int32_t MpvEngine::SetPosition(int32_t milliseconds) {
    LogEvent("engine", "SetPosition " + std::to_string(milliseconds));
    if (!mpv_ || entry_ == 0)
        return -1;
    const double seconds = milliseconds / 1000.0;
    if (!SetNumber(mpvname::kTimePos, seconds))
        return -1;
    watched_.timePos = seconds;  // until mpv reports where the seek landed
    return 0;
}

int32_t MpvEngine::GetVideoWidth() const {
    if (entry_ == 0)
        return 0;
    const int64_t shown = watched_.displayWidth;
    return static_cast<int32_t>(shown > 0 ? shown : TrackPictureSize().first);
}

int32_t MpvEngine::GetVideoHeight() const {
    if (entry_ == 0)
        return 0;
    const int64_t shown = watched_.displayHeight;
    return static_cast<int32_t>(shown > 0 ? shown : TrackPictureSize().second);
}

int32_t MpvEngine::GetVolume() const {
    return static_cast<int32_t>(std::lround(watched_.volume));
}

int32_t MpvEngine::SetVolume(int32_t volume) {
    LogEvent("engine", "SetVolume " + std::to_string(volume));
    if (!mpv_)
        return -1;
    const double level = std::clamp(volume, 0, 100);
    if (!SetNumber(mpvname::kVolume, level))
        return -1;
    watched_.volume = level;
    return 0;
}

int32_t MpvEngine::GetBufferProgress() const {
    if (entry_ == 0)
        return 0;
    return buffering_ ? static_cast<int32_t>(bufferPercent_) : 100;
}

bool MpvEngine::Command(std::initializer_list<const char*> args) {
    if (!mpv_)
        return false;
    std::vector<const char*> list(args);
    list.push_back(nullptr);
    return mpv_command_async(mpv_.get(), kPlainReply, list.data()) >= 0;
}

std::string MpvEngine::TextProperty(const char* name) const {
    if (!mpv_)
        return {};
    char* text = mpv_get_property_string(mpv_.get(), name);
    if (text == nullptr)
        return {};
    std::string copy(text);
    mpv_free(text);
    return copy;
}

bool MpvEngine::SetText(const char* name, const std::string& value) {
    const char* text = value.c_str();
    return mpv_ &&
           mpv_set_property_async(mpv_.get(), kPlainReply, name, MPV_FORMAT_STRING, &text) >= 0;
}

bool MpvEngine::SetFlag(const char* name, bool value) {
    int flag = value ? 1 : 0;
    return mpv_ &&
           mpv_set_property_async(mpv_.get(), kPlainReply, name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MpvEngine::SetNumber(const char* name, double value) {
    return mpv_ &&
           mpv_set_property_async(mpv_.get(), kPlainReply, name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

std::pair<int64_t, int64_t> MpvEngine::TrackPictureSize() const {
    for (const MpvTrack& track : watched_.tracks) {
        if (track.type == "video" && !track.albumArt && track.selected)
            return {track.demuxWidth, track.demuxHeight};
    }
    return {0, 0};
}

}  // namespace norla

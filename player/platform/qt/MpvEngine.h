#pragma once
// The media engine on libmpv. mpv renders the picture through its render API into a widget of
// the player area (MpvVideo); its events are woken on mpv's thread and handled on the Qt thread,
// one drain per wake-up. That thread draws mpv's frames, so it never waits for mpv's core (which
// may be waiting for a frame to be drawn): requests go asynchronously, in order, and what the
// engine reads comes from the properties mpv reports as they change (MpvWatched).
//
// The caller must set LC_NUMERIC to "C" after the QApplication exists (Qt resets it, and mpv
// refuses any other numeric locale); Create sets it again as a safeguard. Destroy the engine
// before the player area widget goes away. mpv carries its own decoders, so CodecRequest never
// comes from this engine.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "player/platform/MediaEngine.h"
#include "player/platform/qt/MpvHandle.h"
#include "player/platform/qt/MpvVideo.h"
#include "player/platform/qt/MpvWatched.h"

namespace norla {

class MpvEngine : public QObject, public MediaEngine {
    Q_OBJECT

  public:
    // Extra mpv options (name, value) applied at creation, after the engine's own; tests use
    // them to choose the audio output. The video output is always mpv's render API, except that
    // "vo" "null" draws nothing (for tests that need no picture).
    using Options = std::vector<std::pair<std::string, std::string>>;
    explicit MpvEngine(Options extraOptions = {});
    ~MpvEngine() override;
    MpvEngine(const MpvEngine&) = delete;
    MpvEngine& operator=(const MpvEngine&) = delete;

    // Before Create: the user's mpv configuration file, read first so that none of the engine's
    // own options can be undone by it, and only when its folder and the file belong to the user
    // and are not writable by others.
    void SetConfigFile(std::filesystem::path file) { configFile_ = std::move(file); }
    // Before Create: the picture widget, made before the window is first shown so that its GL
    // context exists from the start. Without it, Create makes one inside the area.
    void SetVideo(MpvVideo* video) { preparedVideo_ = video; }

    // `parent` is the native id of the player area widget (QWidget::winId()); ignored when a
    // prepared picture widget was given, whose parent is the area.
    bool Create(NativeWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                MediaEngineListener* listener) override;
    NativeWindow GetWindow() const override;
    void Move(int32_t x, int32_t y, int32_t width, int32_t height) override;
    int32_t OpenA(std::string_view address) override;
    int32_t Close() override;
    int32_t Play() override;
    int32_t Pause() override;
    std::string GetVersion() const override;
    int32_t SetCustomLogo(std::string_view pictureBytes) override;
    int32_t GetState() const override { return state_; }
    int32_t GetDuration() const override;
    int32_t GetPosition() const override;
    int32_t SetPosition(int32_t milliseconds) override;
    int32_t GetVideoWidth() const override;
    int32_t GetVideoHeight() const override;
    int32_t GetVolume() const override;
    int32_t SetVolume(int32_t volume) override;
    int32_t GetBufferProgress() const override;
    std::string GetConfigA(int32_t id) override;
    int32_t SetConfigA(int32_t id, std::string_view value) override;
    void Destroy() override;
    void KeepLastPicture(bool keep) override;

    // The value of an mpv option or property as text; empty when unknown. For tests and reports.
    std::string ReadOption(const char* name) const { return TextProperty(name); }

    // The widget mpv draws into and the idle logo, for the caller's layout and for tests.
    QWidget* VideoWidget() const { return video_; }
    QLabel* LogoLabel() const { return logo_; }
    bool SoftwareVideo() const { return videoSurface_ != nullptr && videoSurface_->Software(); }
    // The text over the video (configuration 612): the player's on-screen display shows it.
    QString OverlayText() const { return overlayText_; }

  Q_SIGNALS:
    void overlayTextChanged(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static void Wakeup(void* self);
    void DrainEvents();
    void HandleEvent(const mpv_event& event);
    void HandleEndFile(const mpv_event_end_file& end);
    void HandleProperty(const mpv_event_property& property);
    void HandleReply(const mpv_event& event);
    // The open's media is loaded and its length known: Preparing, then what waited for it.
    void FinishLoad();
    // No open waits for mpv's answers any more (a new open, a close, an end).
    void ForgetLoad();
    void ChangeState(int32_t state);
    // The mpv stop that Close leaves to the event loop.
    void FinishClose();
    // The logo covers the video once the engine stays idle until the event loop runs: a play
    // request stops and opens at once, and the picture must not blink in between.
    void ShowLogoWhenIdle();
    void ApplyLogoOrVideo();
    // mpv may make its video output once the picture widget can draw.
    void VideoReady();
    void WaitForVideo();
    // An address the engine may not open fails like a source that cannot be read.
    void RefuseOpen(std::string_view address);

    // Configuration (MpvEngineConfig.cpp).
    void ApplyHeaders();
    // A source's cookie and extra header last for its open only.
    void ForgetRequestHeaders();
    void ApplyHardwareDecoding();
    void ApplySoundChannel(std::string_view value);
    void AddSubtitle(const std::string& utf8Source, const char* title);
    struct SubtitleTrack {
        int64_t id = 0;
        std::string name;  // as the menu lists it
    };
    std::vector<SubtitleTrack> SubtitleTracks() const;
    std::string SubtitleStreams() const;
    // mpv's ids of the subtitle tracks, in the order SubtitleStreams names them.
    std::vector<int64_t> SubtitleTrackIds() const;
    bool ChooseSubtitleStream(std::string_view value);
    std::string ChosenSubtitleStream() const;
    std::string SoundOnly() const;
    std::string AspectRatio() const;
    std::string HardwareStatus() const;

    // Requests to mpv, answered later (failures are logged then); false when not even sent.
    bool Command(std::initializer_list<const char*> args);
    bool SetText(const char* name, const std::string& value);
    bool SetFlag(const char* name, bool value);
    bool SetNumber(const char* name, double value);
    // Waits for mpv's core: only where no frame can be waiting to be drawn (creation, tests).
    std::string TextProperty(const char* name) const;
    // The selected picture track's size from the demuxer (before the first frame is decoded).
    std::pair<int64_t, int64_t> TrackPictureSize() const;
    // The picture state once mpv restarted playback.
    void ReportRestart();

    Options extraOptions_;
    std::filesystem::path configFile_;
    MpvVideo* preparedVideo_ = nullptr;
    MpvHandle mpv_;
    MpvVideo* videoSurface_ = nullptr;  // the widget below, as the render side sees it
    QPointer<QWidget> area_;
    QPointer<QWidget> video_;
    QPointer<QLabel> logo_;
    QString overlayText_;
    MediaEngineListener* listener_ = nullptr;
    std::atomic<bool> drainQueued_{false};

    MpvWatched watched_;
    std::string version_;

    int32_t state_ = 0;
    // Playlist entry of the current open; 0 when none, kEntryAsked until mpv answers the open.
    int64_t entry_ = 0;
    uint64_t opens_ = 0;           // counts opens: an answer to an earlier one is ignored
    bool loadAnswersDue_ = false;  // the media is loaded; its length is being asked
    int loadAnswers_ = 0;
    double loadedDuration_ = 0;
    bool loadedSeekable_ = false;
    bool restartDue_ = false;   // mpv's playback restart came before the length was known
    int64_t startedEntry_ = 0;  // entry of mpv's latest start-file
    bool followRedirect_ = false;
    uint64_t refusals_ = 0;        // counts refused opens; a later call outdates a pending failure
    bool stopQueued_ = false;      // Close has left mpv's stop to the event loop
    bool logoQueued_ = false;      // ShowLogoWhenIdle has left the swap to the event loop
    bool keepPicture_ = false;     // KeepLastPicture: no logo, the video widget holds its frame
    bool declaredLength_ = false;  // the media has a length and can be sought in
    bool buffering_ = false;
    int64_t bufferPercent_ = 100;
    int64_t shownWidth_ = 0;
    int64_t shownHeight_ = 0;

    std::map<int32_t, std::string> config_;  // every value set, as sent
    std::string cookie_;
    std::string extraHeader_;
    bool hardware_ = false;
    std::string hwdec_;         // the value mpv has: setting it again restarts a loading decoder
    std::string hwdecCurrent_;  // the decoder in use as mpv last reported it; empty when none
};

}  // namespace norla

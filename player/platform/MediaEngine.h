#pragma once
// The media engine as the player sees it: a handle-style interface with states, events and
// configuration identifiers. Texts are in code page 936. The implementation delivers every
// event on the user-interface thread.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace norla {

// A network source whose server sends nothing ends with a stop within this long. A failure
// reported sooner is a fast one (refused, an error answer, not media): it says nothing about the
// wait a second try would cost.
inline constexpr std::chrono::milliseconds kEngineNetworkTimeout{10000};

// A native window id of the desktop (an X11 window on Linux); 0 is no window.
using NativeWindow = uint64_t;

enum class EngineState : int32_t {
    Stopped = 0,  // nothing loaded
    Opening = 1,  // connecting to the source
    Pausing = 2,  // on the way to Paused
    Paused = 3,
    Preparing = 4,  // about to play
    Playing = 5,
    Closing = 6,  // stopping the current media
};

constexpr int32_t StateValue(EngineState state) {
    return static_cast<int32_t>(state);
}

// Configuration identifiers. Values are texts, numbers included.
enum class EngineConfig : int32_t {
    DecoderFilter = 3,       // set once after creation
    FileSize = 5,            // read: byte count of the open media
    Mute = 12,               // "1" / "0"
    ReloadCodecs = 19,       // set with an empty text after a codec file was installed
    StartupOption33 = 33,    // set once after creation
    StartupOption105 = 105,  // set once after creation
    FrameRate = 121,         // read
    StartupOption201 = 201,  // set once after creation
    AspectRatio = 203,       // read: "w;h" of the picture, or empty
    AspectOverride = 204,    // set: "4;3", "16;9"
    HardwareDecoding = 209,  // "1" / "0"
    HardwareMethod = 210,    // "CUDA"
    HardwareStatus = 211,    // read: outcome code of the hardware decoding request
    HardwareDetail = 212,    // read: detail of the outcome
    QualityEnhance = 305,    // "1" / "0"
    SoundChannel = 404,      // "0" stereo, "1" left, "2" right, "3" mixed
    SubtitleKinds = 502,     // read: extensions separated by ";"
    SubtitleFile = 503,      // set: load this subtitle file
    SubtitleStreams = 505,   // read: names separated by ";"
    SubtitleStream = 506,    // "0" no subtitle, n the n-th name of SubtitleStreams (from 1)
    StartupOption602 = 602,  // set once after creation
    StartupOption606 = 606,  // set once after creation
    StartupOption607 = 607,  // set once after creation
    OverlayText = 612,       // one line over the video; empty clears it
    StartupOption613 = 613,  // set once after creation
    OpenPhase = 1102,        // "3" after creation, "1" before each open
    OpenOption1103 = 1103,   // before each open
    Cookie = 1105,           // cookie header of the next open
    Referer = 1106,          // referer of the next open
    UserAgent = 1108,        // user agent of the next open
    OpenOption1111 = 1111,   // before each open
    ExtraHeader = 1112,      // "Name=Value" header of the following opens
    SoundOnly = 1301,        // read: "1" when the media has sound and no picture
    LyricFile = 1305,        // set: lyric file shown over the video
    LyricText = 1306,        // set: lyric text shown over the video
};

// Mouse messages over the video, numbered as the desktop the player came from numbers them.
// The first parameter carries the button state, the second the position (x low, y high 16 bits).
inline constexpr int32_t kMouseMove = 0x0200;
inline constexpr int32_t kLeftButtonDown = 0x0201;
inline constexpr int32_t kLeftButtonUp = 0x0202;
inline constexpr int32_t kLeftDoubleClick = 0x0203;
inline constexpr int32_t kRightButtonDown = 0x0204;
inline constexpr int32_t kRightButtonUp = 0x0205;
inline constexpr int32_t kLeftButtonHeld = 0x0001;
inline constexpr int32_t kRightButtonHeld = 0x0002;

// The engine's event slots. Slots 4 and 8 are unused. Handlers may call the engine again.
class MediaEngineListener {
  public:
    virtual ~MediaEngineListener() = default;
    virtual void WindowMessage(int32_t message, int32_t firstParam, int32_t secondParam) = 0;
    virtual void StateChanged(int32_t oldState, int32_t newState) = 0;
    virtual void OpenSucceeded() = 0;
    virtual void BufferProgress(int32_t percent) = 0;
    virtual void VideoSizeChanged() = 0;
    // A file the engine lacks. The engine looks again after ReloadCodecs.
    virtual void CodecRequest(std::string_view path) = 0;
    // HardwareStatus or HardwareDetail reads differently: the decoder of the media is known
    // some time after the open succeeded.
    virtual void HardwareDecodingChanged() {}
};

class MediaEngine {
  public:
    virtual ~MediaEngine() = default;

    // Creates the engine window inside `parent` at the given place. False when it failed.
    virtual bool Create(NativeWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                        MediaEngineListener* listener) = 0;
    virtual NativeWindow GetWindow() const = 0;
    virtual void Move(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Reports Opening before it returns; the rest of the open arrives as events.
    virtual int32_t OpenA(std::string_view address) = 0;
    // Reports Closing and Stopped before it returns, so that a following open never meets a
    // late stop of the media it replaced. Nothing loaded: no events.
    virtual int32_t Close() = 0;
    virtual int32_t Play() = 0;
    virtual int32_t Pause() = 0;
    virtual std::string GetVersion() const = 0;
    // The picture shown while nothing plays, as encoded image bytes (PNG, JPEG, BMP…).
    virtual int32_t SetCustomLogo(std::string_view pictureBytes) = 0;
    virtual int32_t GetState() const = 0;
    virtual int32_t GetDuration() const = 0;  // milliseconds, 0 when unknown
    virtual int32_t GetPosition() const = 0;  // milliseconds
    virtual int32_t SetPosition(int32_t milliseconds) = 0;
    virtual int32_t GetVideoWidth() const = 0;
    virtual int32_t GetVideoHeight() const = 0;
    virtual int32_t GetVolume() const = 0;
    virtual int32_t SetVolume(int32_t volume) = 0;
    virtual int32_t GetBufferProgress() const = 0;
    virtual std::string GetConfigA(int32_t id) = 0;
    virtual int32_t SetConfigA(int32_t id, std::string_view value) = 0;
    virtual void Destroy() = 0;
    // While kept, the last picture of media that stopped stays on show instead of the idle
    // logo, until an open shows its own first frame, Close, or KeepLastPicture(false): a stream
    // being reconnected looks held, not ended.
    virtual void KeepLastPicture(bool keep) { (void)keep; }
};

}  // namespace norla

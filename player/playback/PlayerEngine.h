#pragma once
// The one wrapper through which every feature plays, configures and queries the media engine.
// It fixes the order and the values of the engine calls: the set-up after creation and the
// configuration sent before each open. Copies share the engine.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "player/platform/MediaEngine.h"
#include "player/sources/PlayRecord.h"

namespace norla {

// Sent as the user agent when a source names none.
inline constexpr std::string_view kDefaultUserAgent =
    "AppleCoreMedia/1.0.0.9A405 (iPad; U; CPU OS 5_0_1 like Mac OS X; zh_cn)";

class PlayerEngine {
  public:
    // The name shown for an address when its record has no title.
    using TitleMaker = std::function<std::string(std::string_view address)>;

    PlayerEngine() = default;
    explicit PlayerEngine(MediaEngine* engine) : engine_(engine) {}

    // Creates the engine window inside the player area. Until it succeeds every other call does
    // nothing and every query answers 0 or an empty text.
    bool Create(NativeWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                MediaEngineListener* listener);
    // Creation as the main window runs it: the engine over the whole player area, the idle logo
    // and the fixed start-up configuration. False when there is no engine; the caller then
    // builds no engine menus.
    bool CreateInPlayerArea(NativeWindow playerArea, int32_t width, int32_t height,
                            MediaEngineListener* listener, std::string_view logoPicture);

    // Opens a resolved source: closes what plays, sends the source's request settings and
    // opens its address. The caller has cleared its user-stop mark and allowed one retry
    // before. An empty title becomes `titleFromAddress` of the address.
    void OpenSource(PlayRecord& record, const TitleMaker& titleFromAddress);
    // The one automatic retry: the address is its own referer; nothing else changes.
    void Retry(std::string_view address);

    void Move(int32_t x, int32_t y, int32_t width, int32_t height);
    void Open(std::string_view address);
    void Close();
    void Play();
    void Pause();
    std::string GetVersion() const;
    void SetCustomLogo(std::string_view picture);
    int32_t GetState() const;
    int32_t GetDuration() const;
    int32_t GetPosition() const;
    void SetPosition(int32_t milliseconds);
    int32_t GetVideoWidth() const;
    int32_t GetVideoHeight() const;
    int32_t GetVolume() const;
    void SetVolume(int32_t volume);
    int32_t GetBufferProgress() const;
    std::string GetConfig(EngineConfig id) const;
    void SetConfig(EngineConfig id, std::string_view value);
    // Tells the engine to look for its codec files again.
    void ReloadCodecs();
    void KeepLastPicture(bool keep);
    // Ends the engine at program exit.
    void Destroy();

    bool IsCreated() const { return window_ != 0; }
    NativeWindow Window() const { return window_; }

  private:
    MediaEngine* Live() const { return window_ != 0 ? engine_ : nullptr; }

    MediaEngine* engine_ = nullptr;
    NativeWindow window_ = 0;
};

}  // namespace norla

/*
 * Builds the port behind the desktop's media controls. Each callback captures references to the
 * engine, controller, settings, play record, last address, window or zapping. Each one reads the
 * engine's state at call time to pick a controller call. The snapshot gathers the state the
 * desktop shows, with its text converted to UTF-8.
 */
#include "player/ui/app/DesktopHookup.h"

#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"
#include "player/playback/PlaybackController.h"
#include "player/playback/PlayerEngine.h"
#include "player/sources/PlayRecord.h"
#include "player/ui/app/ChannelZapping.h"
#include "player/ui/window/MainWindow.h"

namespace norla {
namespace {

// The engine reports its state as a number, and StateValue gives the matching number for the enum.
bool Is(const PlayerEngine& engine, EngineState state) {
    return engine.GetState() == StateValue(state);
}

}  // namespace

std::unique_ptr<DesktopControls> ConnectDesktopControls(
    PlayerEngine& engine, PlaybackController& controller, PlayerSettings& settings,
    const PlayRecord& record, const std::string& lastAddress, MainWindow& window,
    ChannelZapping& zapping, std::function<void()> toggleFullscreen) {
    DesktopPort port;
    port.snapshot = [&engine, &controller, &record, &lastAddress, &zapping] {
        PlayerSnapshot snapshot;
        snapshot.engineState = engine.GetState();
        snapshot.mediaOpen = controller.MediaOpen();
        // Video counts only when not sound-only and the engine reports a width above 0.
        snapshot.video = !controller.SoundOnly() && engine.GetVideoWidth() > 0;
        snapshot.durationMs = engine.GetDuration();
        snapshot.positionMs = engine.GetPosition();
        snapshot.volume = engine.GetVolume();
        snapshot.title = ToUtf8(record.title);
        snapshot.address = ToUtf8(lastAddress);
        snapshot.channels = zapping.HasChannels();
        snapshot.logo = ToUtf8(zapping.CurrentLogo());
        return snapshot;
    };
    port.play = [&engine, &controller, &lastAddress] {
        // Resumes what is paused, or replays the last address; never opens a dialog.
        if (Is(engine, EngineState::Paused))
            controller.TogglePlayPause();
        else if (Is(engine, EngineState::Stopped) && !lastAddress.empty())
            controller.PlayButton();
    };
    port.pause = [&engine, &controller] {
        if (Is(engine, EngineState::Playing))
            controller.TogglePlayPause();
    };
    // Holds its own copy of play. In Playing or Paused it toggles. Otherwise play runs, which acts
    // only when Stopped with a last address, so Opening does nothing.
    port.playPause = [&engine, &controller, play = port.play] {
        if (Is(engine, EngineState::Playing) || Is(engine, EngineState::Paused))
            controller.TogglePlayPause();
        else
            play();
    };
    // Stop is skipped when already stopped.
    port.stop = [&engine, &controller] {
        if (!Is(engine, EngineState::Stopped))
            controller.Stop();
    };
    port.seek = [&engine](int64_t positionMs) {
        // The engine takes a 32-bit millisecond position.
        engine.SetPosition(static_cast<int32_t>(positionMs));
    };
    port.setVolume = [&engine, &settings](int32_t volume) {
        // The volume is also kept in the settings, besides being given to the engine.
        settings.volume = volume;
        engine.SetVolume(volume);
    };
    port.next = [&zapping] { zapping.Step(1); };
    port.previous = [&zapping] { zapping.Step(-1); };
    port.raise = [&window] {
        // A minimized window is restored first; raise and activate alone would leave it minimized.
        if (window.isMinimized())
            window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
    };
    port.quit = [&window] { window.close(); };
    port.fullscreen = [&window] { return window.FullscreenActive(); };
    port.setFullscreen = [&window, toggle = std::move(toggleFullscreen)](bool on) {
        // Toggles only when the wanted state differs, so repeating a request changes nothing.
        if (on != window.FullscreenActive())
            toggle();
    };
    return std::make_unique<DesktopControls>(std::move(port));
}

}  // namespace norla

/*
 * Builds the port through which the desktop's media controls read and drive the player. snapshot
 * gathers the engine state, position, volume, title, address and channel facts. The commands map
 * onto the controller, the engine and the channel hooks. Every function captures the application
 * by reference, so the controls must be gone before it is. State checks go through Is, which
 * compares the engine's raw state with StateValue.
 */
#include "player/ui/DesktopHookup.h"

#include "player/core/Text.h"
#include "player/ui/Application.h"
#include "player/ui/MainWindow.h"

namespace norla {
namespace {

bool Is(Application& app, EngineState state) {
    return app.Engine().GetState() == StateValue(state);
}

}  // namespace

std::unique_ptr<DesktopControls> ConnectDesktopControls(Application& app) {
    DesktopPort port;
    port.snapshot = [&app] {
        PlayerEngine& engine = app.Engine();
        PlaybackController& controller = app.Controller();
        PlayerSnapshot snapshot;
        snapshot.engineState = engine.GetState();
        snapshot.mediaOpen = controller.MediaOpen();
        // Counts as video only when the controller is not sound-only and the engine reports a
        // width above zero.
        snapshot.video = !controller.SoundOnly() && engine.GetVideoWidth() > 0;
        snapshot.durationMs = engine.GetDuration();
        snapshot.positionMs = engine.GetPosition();
        snapshot.volume = engine.GetVolume();
        snapshot.title = ToUtf8(app.Record().title);
        snapshot.address = ToUtf8(app.LastAddress());
        const ApplicationHooks& hooks = app.Hooks();
        // Channel hooks that no part filled read as no channels and no logo.
        snapshot.channels = hooks.hasChannels && hooks.hasChannels();
        if (hooks.channelLogo)
            snapshot.logo = ToUtf8(hooks.channelLogo());
        return snapshot;
    };
    port.play = [&app] {
        // Resumes what is paused, or replays the last address; never opens a dialog.
        if (Is(app, EngineState::Paused))
            app.Controller().TogglePlayPause();
        else if (Is(app, EngineState::Stopped) && !app.LastAddress().empty())
            app.Controller().PlayButton();
    };
    port.pause = [&app] {
        if (Is(app, EngineState::Playing))
            app.Controller().TogglePlayPause();
    };
    // Holds its own copy of play: playing and paused states toggle, and any other state goes to
    // play, which replays the last address only when stopped.
    port.playPause = [&app, play = port.play] {
        if (Is(app, EngineState::Playing) || Is(app, EngineState::Paused))
            app.Controller().TogglePlayPause();
        else
            play();
    };
    port.stop = [&app] {
        if (!Is(app, EngineState::Stopped))
            app.Controller().Stop();
    };
    port.seek = [&app](int64_t positionMs) {
        app.Engine().SetPosition(static_cast<int32_t>(positionMs));
    };
    port.setVolume = [&app](int32_t volume) {
        // Stored in the settings as well, so the recorded volume matches what the engine plays.
        app.Settings().volume = volume;
        app.Engine().SetVolume(volume);
    };
    port.next = [&app] {
        if (app.Hooks().stepChannel)
            app.Hooks().stepChannel(1);
    };
    port.previous = [&app] {
        if (app.Hooks().stepChannel)
            app.Hooks().stepChannel(-1);
    };
    port.raise = [&app] {
        MainWindow* window = app.Window();
        // A minimized window is restored first, then shown, raised and activated.
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    };
    port.quit = [&app] { app.Window()->close(); };
    return std::make_unique<DesktopControls>(std::move(port));
}

}  // namespace norla

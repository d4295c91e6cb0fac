#pragma once
// The player's commands: what the menu items and the keyboard shortcuts do, and the widgets they
// drive (the volume popup, fullscreen, the open-address window).
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace norla {

class AddressIntake;
class ChannelLinks;
class ChannelPages;
class DisplayOptions;
class Fullscreen;
class InputShortcuts;
class MainWindow;
class MediaExtras;
class Menus;
class OpenUrlDialog;
class PlaylistManagerWindow;
class PlaybackController;
class PlayerEngine;
class PlayRequests;
class PlaylistFiles;
class SettingsStore;
class VolumeControl;
struct PlayerSettings;
struct PlayRecord;
struct RunPaths;

// What the commands act on; all of it outlives the Commands object.
struct CommandTargets {
    MainWindow& window;
    Menus& menus;
    DisplayOptions& options;
    PlayerEngine& engine;
    PlayerSettings& settings;
    PlaybackController& controller;
    PlayRequests& requests;
    AddressIntake& intake;
    ChannelPages& pages;
    MediaExtras& extras;
    ChannelLinks& links;
    PlaylistFiles& playlists;
    const RunPaths& paths;
    PlayRecord& record;
    SettingsStore& store;
};

class Commands {
  public:
    // Makes the widgets, gives the menus their handlers and installs the shortcuts.
    explicit Commands(CommandTargets targets);
    ~Commands();
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // Once the engine exists: the menus, then the stored options and volume.
    void BuildMenus();
    // The channel page, once the browser exists: the page menu's shortcut works inside it.
    void SetChannelPage(QWidget* page) { channelPage_ = page; }

    // The programme guide's commands (Ctrl+G and the menus), once the guide exists.
    void SetGuideCommands(std::function<void()> openGuide, std::function<void()> startOver) {
        openGuide_ = std::move(openGuide);
        startOver_ = std::move(startOver);
    }

    // The films and series window's command, once that window's owner exists.
    void SetFilmsCommand(std::function<void()> openFilms) { openFilms_ = std::move(openFilms); }

    void ToggleFullscreen();
    void OpenLocalFile();
    void PasteAddress();

  private:
    void PlayAddress(const std::string& address);

    CommandTargets targets_;
    QPointer<QWidget> channelPage_;
    std::unique_ptr<VolumeControl> volume_;
    std::unique_ptr<Fullscreen> fullscreen_;
    std::unique_ptr<OpenUrlDialog> urlDialog_;
    QPointer<PlaylistManagerWindow> manager_;
    std::unique_ptr<InputShortcuts> shortcuts_;
    std::function<void()> openGuide_;
    std::function<void()> startOver_;
    std::function<void()> openFilms_;
};

}  // namespace norla

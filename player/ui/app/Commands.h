#pragma once
// The player's menus, commands, shortcuts, display and sound options and the two open dialogs,
// plugged into the application's hooks.
#include <cstdint>
#include <functional>
#include <memory>

namespace norla {

class Application;
class DisplayOptions;
class Fullscreen;
class InputShortcuts;
class Menus;
class OpenUrlDialog;
class VolumeControl;

class Commands {
  public:
    explicit Commands(Application& app);
    ~Commands();
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // Hooks for features that come later: the properties view (10010), the subtitle file
    // chooser (30000), the subtitle items "off" and the listed tracks (29999, 30001 up), and
    // whether a sign-in or user-center window is open.
    std::function<void()> properties;
    std::function<void()> chooseSubtitleFile;
    std::function<void(int32_t command)> chooseSubtitleItem;
    std::function<bool()> accountWindowOpen;

    // Null until the main window exists.
    Menus* GetMenus() const { return menus_.get(); }
    DisplayOptions* Options() const { return options_.get(); }
    Fullscreen* GetFullscreen() const { return fullscreen_.get(); }
    VolumeControl* Volume() const { return volume_.get(); }
    OpenUrlDialog* UrlDialog() const { return urlDialog_.get(); }

    void OpenLocalFile();
    void PasteAddress();

  private:
    void SetUp();
    void BuildMenus();

    Application& app_;
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<DisplayOptions> options_;
    std::unique_ptr<VolumeControl> volume_;
    std::unique_ptr<Fullscreen> fullscreen_;
    std::unique_ptr<OpenUrlDialog> urlDialog_;
    std::unique_ptr<InputShortcuts> shortcuts_;
};

// Fills the application's hooks; keep the result for as long as the application runs.
std::unique_ptr<Commands> InstallCommands(Application& app);

}  // namespace norla

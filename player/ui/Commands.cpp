/*
 * Installs the player's commands. The constructor points the application hooks at this object.
 * SetUp, reached through installInputHooks, creates the menus, display options, volume, fullscreen
 * and open-URL objects, then wires the menu handlers, the window's buttons and the shortcuts.
 * BuildMenus, reached through buildMenus, fills the menus and applies the stored options and
 * volume. Hooks that use menus_, options_ or fullscreen_ need SetUp to have run first, since those
 * members are null until then.
 */
#include "player/ui/Commands.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include "player/channels/CustomList.h"
#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "player/platform/qt/QtChannelBrowser.h"
#include "player/platform/qt/QtDesktopOpener.h"
#include "player/platform/qt/QtText.h"
#include "player/ui/Application.h"
#include "player/ui/ChannelLinks.h"
#include "player/ui/DisplayOptions.h"
#include "player/ui/Fullscreen.h"
#include "player/ui/InputShortcuts.h"
#include "player/ui/MainWindow.h"
#include "player/ui/Menus.h"
#include "player/ui/OpenFile.h"
#include "player/ui/OpenUrlDialog.h"
#include "player/ui/VolumeControl.h"

namespace norla {
namespace {

// The single timer id that delays a play from the open-URL window by 300 ms.
constexpr int kPlayTimer = 1;
constexpr int kPlayDelayMs = 300;

}  // namespace

std::unique_ptr<Commands> InstallCommands(Application& app) {
    return std::make_unique<Commands>(app);
}

Commands::Commands(Application& app) : app_(app) {
    ApplicationHooks& hooks = app.Hooks();
    hooks.installInputHooks = [this] { SetUp(); };
    hooks.buildMenus = [this] { BuildMenus(); };
    hooks.toggleFullscreen = [this] { fullscreen_->ToggleFullscreen(); };
    hooks.showMainMenu = [this](QPoint screen) { menus_->ShowMainMenu(screen); };
    hooks.openFileCommand = [this] { OpenLocalFile(); };
    hooks.checkSourceMenu = [this](int32_t id, bool checked) { menus_->SetChecked(id, checked); };
    hooks.fillSourceMenu = [this](const std::vector<SourceEntry>& entries) {
        menus_->FillSourceMenu(entries);
    };
    hooks.clearSourceMenu = [this] { menus_->ClearSourceMenu(); };
    hooks.enableStopMenu = [this](bool enabled) { menus_->SetEnabled(command::kStop, enabled); };
    hooks.applyHardwareDecoding = [this] { options_->ReapplyHardwareDecoding(); };
    hooks.videoSizeChanged = [this] { options_->ReapplyAspectRatio(); };
}

Commands::~Commands() {
    // The hooks must not reach this object once it is gone.
    app_.Hooks() = ApplicationHooks{};
}

void Commands::SetUp() {
    MainWindow& window = *app_.Window();
    menus_ = std::make_unique<Menus>();
    options_ =
        std::make_unique<DisplayOptions>(app_.Engine(), app_.Settings(), app_.Store(), *menus_);
    options_->SetKeepOnTop([&window](bool on) {
        // Through the native window: re-creating the widget would lose the video window.
        if (QWindow* handle = window.windowHandle())
            handle->setFlag(Qt::WindowStaysOnTopHint, on);
    });
    volume_ = std::make_unique<VolumeControl>(window, app_.Engine(), app_.Settings());
    fullscreen_ = std::make_unique<Fullscreen>(window, app_.Engine(), *menus_);
    // The dialog gets the history file, the play record and a scheduler for delayed routines; a
    // confirmed address is played with an empty title.
    urlDialog_ = std::make_unique<OpenUrlDialog>(
        &window, app_.Paths().addressListFile, app_.Record(),
        [&window](std::function<void()> routine) {
            // Stopping first drops a routine still waiting, so two quick confirmations within 300
            // ms play only the later one.
            MainTimers& timers = window.Timers();
            timers.Stop(kPlayTimer);
            timers.Start(kPlayTimer, kPlayDelayMs, [&timers, routine = std::move(routine)] {
                // Stopped before the routine runs, so the delayed play fires only once.
                timers.Stop(kPlayTimer);
                routine();
            });
        },
        [this](const std::string& address) { app_.PlayAddress(address, ""); });

    CommandHandlers handlers;
    handlers.switchSource = [this](int32_t number) { app_.SwitchSource(number); };
    handlers.openFile = [this] { OpenLocalFile(); };
    handlers.openUrl = [this] { urlDialog_->OpenUrlWindow(); };
    handlers.togglePlayPause = [this] { app_.Controller().TogglePlayPause(); };
    handlers.stop = [this] { app_.Controller().Stop(); };
    handlers.toggleAlwaysOnTop = [this] { options_->ToggleAlwaysOnTop(); };
    handlers.setQuality = [this](bool on) { options_->SetQualityEnhancement(on ? 1 : 0); };
    handlers.toggleFullscreen = [this] { fullscreen_->ToggleFullscreen(); };
    // properties, chooseSubtitleFile and chooseSubtitleItem are members that may be empty; the
    // handlers call them only when set, so otherwise the menu item does nothing.
    handlers.properties = [this] {
        if (properties)
            properties();
    };
    handlers.setSoundChannel = [this](int32_t id) { options_->SetSoundChannel(id); };
    handlers.setAspectRatio = [this](int32_t id) { options_->SetAspectRatio(id); };
    handlers.setHardwareDecoding = [this](bool on) { options_->SetHardwareDecoding(on ? 1 : 0); };
    handlers.refreshPage = [this] { app_.Pages().RefreshChannelPage(); };
    handlers.editCustomList = [this] {
        QtDesktopOpener opener;
        EditCustomList(app_.Paths().runDirectory, opener);
    };
    handlers.switchList = [this] { SwitchChannelList(app_); };
    // Both the check mark and the stored setting change, so the choice holds for the next start.
    handlers.setPlayLast = [this](bool on) {
        menus_->SetChecked(command::kPlayLast, on);
        WriteSetting(app_.Store(), setting::kPlayLast, on ? 1 : 0);
    };
    handlers.chooseSubtitleFile = [this] {
        if (chooseSubtitleFile)
            chooseSubtitleFile();
    };
    handlers.chooseSubtitleItem = [this](int32_t id) {
        if (chooseSubtitleItem)
            chooseSubtitleItem(id);
    };
    menus_->SetHandlers(std::move(handlers));

    // The source menu opens at the cursor; the window is the connection's context, so the
    // connection ends with the window.
    QObject::connect(window.SourcesButton(), &ImageButton::clicked, &window,
                     [this] { menus_->ShowSourceMenu(QCursor::pos()); });
    QObject::connect(window.FullscreenButton(), &ImageButton::clicked, &window,
                     [this] { fullscreen_->EnterFullscreen(); });

    ShortcutActions actions;
    actions.pasteAddress = [this] { PasteAddress(); };
    actions.enterFullscreen = [this] { fullscreen_->EnterFullscreen(); };
    actions.openUrlWindow = [this] { urlDialog_->OpenUrlWindow(); };
    actions.togglePlayPause = [this] { app_.Controller().TogglePlayPause(); };
    actions.fullscreenActive = [this] { return fullscreen_->Active(); };
    actions.leaveFullscreen = [this] { fullscreen_->ToggleFullscreen(); };
    // False while no accountWindowOpen callback is set.
    actions.accountWindowOpen = [this] { return accountWindowOpen && accountWindowOpen(); };
    actions.showPageMenu = [this](QPoint screen) {
        // The switch item names the other list: a stored mode of 1 (local) offers the built-in
        // list, and any other value offers the custom list.
        const bool local = ReadSetting(app_.Store(), setting::kMyTv) == 1;
        menus_->SetText(command::kSwitchList, Gbk(local ? "切到内置列表" : "切到自定义列表"));
        menus_->ShowPageMenu(screen);
    };
    actions.channelPage = [this]() -> QWidget* { return app_.Browser(); };
    shortcuts_ = std::make_unique<InputShortcuts>(std::move(actions));
    shortcuts_->Install();
}

void Commands::BuildMenus() {
    menus_->BuildMenus();
    // The play-last check mark follows the stored setting, where 1 means on.
    menus_->SetChecked(command::kPlayLast, ReadSetting(app_.Store(), setting::kPlayLast) == 1);
    // Stored display options are applied only after the menus are built, since DisplayOptions was
    // given the menus.
    options_->ApplyStored();
    volume_->ApplyStoredVolume();
}

void Commands::OpenLocalFile() {
    const std::string file = AskMediaFile(app_.Window());
    // An empty result leaves the source list and playback as they are.
    if (file.empty())
        return;
    // The source list is reset first, then the file is played as a single source address.
    app_.Intake().ResetSourceList();
    app_.PlaySource(file);
}

void Commands::PasteAddress() {
    // A copied line ends in a line break; one inside the address refuses it.
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    // Converted to the local code page, trimmed again after conversion, and played with no title.
    app_.PlayAddress(Trim(ToLocal(text)), "");
}

}  // namespace norla

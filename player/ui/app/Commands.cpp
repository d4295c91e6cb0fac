/*
 * Builds the player's command layer. The constructor creates the volume control, the fullscreen
 * handler and the open-address window, gives the menus a set of handlers, and installs the
 * keyboard shortcuts. Most handlers forward straight to the targets passed in. The guide,
 * start-over and films commands call functions that are set later, and they do nothing until then.
 * BuildMenus runs after construction, once the engine exists. Local files and pasted addresses end
 * at the address intake or at the play requests.
 */
#include "player/ui/app/Commands.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include "player/channels/ChannelPage.h"
#include "player/channels/CustomList.h"
#include "player/core/RunPaths.h"
#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "player/platform/qt/QtDesktopOpener.h"
#include "player/platform/qt/QtText.h"
#include "player/playback/DisplayOptions.h"
#include "player/playback/PlayRequests.h"
#include "player/playback/PlaybackController.h"
#include "player/sources/AddressIntake.h"
#include "player/ui/app/ChannelLinks.h"
#include "player/ui/app/MediaExtras.h"
#include "player/ui/app/PlaylistFiles.h"
#include "player/ui/dialogs/OpenFile.h"
#include "player/ui/dialogs/OpenUrlDialog.h"
#include "player/ui/dialogs/PlaylistManager.h"
#include "player/ui/window/Fullscreen.h"
#include "player/ui/window/InputShortcuts.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/Menus.h"
#include "player/ui/window/VolumeControl.h"

namespace norla {
namespace {

// Delay before a routine deferred by the open-address window runs on the main window's Play timer.
constexpr int kPlayDelayMs = 300;

}  // namespace

Commands::Commands(CommandTargets targets) : targets_(targets) {
    MainWindow& window = targets_.window;
    Menus& menus = targets_.menus;
    DisplayOptions& options = targets_.options;
    PlaybackController& controller = targets_.controller;
    volume_ = std::make_unique<VolumeControl>(window, targets_.engine, targets_.settings);
    fullscreen_ = std::make_unique<Fullscreen>(window, targets_.engine, menus);
    // The first callback defers a routine. Stopping and restarting the same Play timer means a
    // second request within kPlayDelayMs replaces the first, so only the latest routine runs. The
    // routine is moved into the timer's callback, and the timer is stopped again before the
    // routine is called.
    urlDialog_ = std::make_unique<OpenUrlDialog>(
        &window, targets_.paths.addressListFile, targets_.record,
        [&window](std::function<void()> routine) {
            MainTimers& timers = window.Timers();
            timers.Stop(MainTimer::Play);
            timers.Start(MainTimer::Play, kPlayDelayMs, [&timers, routine = std::move(routine)] {
                timers.Stop(MainTimer::Play);
                routine();
            });
        },
        [this](const std::string& address) { PlayAddress(address); });
    // A web address may be a playlist; TakeWebPlaylist's answer goes back to the dialog.
    urlDialog_->SetAddPlaylist(
        [this](const std::string& address) { return targets_.playlists.TakeWebPlaylist(address); });

    CommandHandlers handlers;
    handlers.switchSource = [&controller](int32_t number) { controller.SwitchSource(number); };
    handlers.openFile = [this] { OpenLocalFile(); };
    handlers.openUrl = [this] { urlDialog_->OpenUrlWindow(); };
    handlers.togglePlayPause = [&controller] { controller.TogglePlayPause(); };
    handlers.stop = [&controller] { controller.Stop(); };
    handlers.toggleAlwaysOnTop = [&options] { options.ToggleAlwaysOnTop(); };
    // The menu gives a bool, and the options take 1 or 0.
    handlers.setQuality = [&options](bool on) { options.SetQualityEnhancement(on ? 1 : 0); };
    handlers.toggleFullscreen = [this] { ToggleFullscreen(); };
    handlers.properties = [this] { targets_.extras.ShowProperties(); };
    handlers.setSoundChannel = [&options](int32_t id) { options.SetSoundChannel(id); };
    handlers.setAspectRatio = [&options](int32_t id) { options.SetAspectRatio(id); };
    handlers.setHardwareDecoding = [&options](bool on) { options.SetHardwareDecoding(on ? 1 : 0); };
    handlers.refreshPage = [this] { targets_.pages.RefreshChannelPage(); };
    handlers.editCustomList = [this] {
        QtDesktopOpener opener;
        EditCustomList(targets_.paths.runDirectory, opener);
    };
    // The manager window is made on first use only. manager_ is a QPointer, so it reads null once
    // the window is deleted, and the next call makes a new one. Its change callback reloads the
    // local page only while settings.mytv is 1.
    handlers.playlistManager = [this] {
        // One window at a time; what it changes shows on the local page at once.
        if (!manager_) {
            manager_ = new PlaylistManagerWindow(&targets_.window, targets_.paths.runDirectory,
                                                 targets_.store, [this] {
                                                     if (targets_.settings.mytv == 1)
                                                         targets_.pages.ShowLocalChannelPage();
                                                 });
        }
        manager_->show();
        manager_->raise();
        manager_->activateWindow();
    };
    // openFilms_ stays empty until SetFilmsCommand runs; before that the command does nothing.
    handlers.films = [this] {
        if (openFilms_)
            openFilms_();
    };
    handlers.switchList = [this] { targets_.links.SwitchList(); };
    // The menu check mark and the stored setting change together. BuildMenus reads the same
    // setting back to set the mark at the next start.
    handlers.setPlayLast = [this](bool on) {
        targets_.menus.SetChecked(command::kPlayLast, on);
        WriteSetting(targets_.store, setting::kPlayLast, on ? 1 : 0);
    };
    handlers.chooseSubtitleFile = [this] { targets_.extras.ChooseSubtitleFile(); };
    handlers.chooseSubtitleItem = [this](int32_t id) { targets_.extras.ChooseSubtitleItem(id); };
    handlers.openGuide = [this] {
        if (openGuide_)
            openGuide_();
    };
    handlers.startOver = [this] {
        if (startOver_)
            startOver_();
    };
    menus.SetHandlers(std::move(handlers));

    // The window is the connection's context object, so the connection ends when the window is
    // destroyed.
    QObject::connect(window.SourcesButton(), &ImageButton::clicked, &window,
                     [&menus] { menus.ShowSourceMenu(QCursor::pos()); });
    QObject::connect(window.FullscreenButton(), &ImageButton::clicked, &window,
                     [this] { fullscreen_->EnterFullscreen(); });

    ShortcutActions actions;
    actions.pasteAddress = [this] { PasteAddress(); };
    actions.enterFullscreen = [this] { fullscreen_->EnterFullscreen(); };
    actions.openUrlWindow = [this] { urlDialog_->OpenUrlWindow(); };
    actions.openGuide = [this] {
        if (openGuide_)
            openGuide_();
    };
    actions.togglePlayPause = [&controller] { controller.TogglePlayPause(); };
    actions.fullscreenActive = [this] { return fullscreen_->Active(); };
    actions.leaveFullscreen = [this] { ToggleFullscreen(); };
    // The page menu stays away while an account window is open.
    actions.accountWindowOpen = [this] { return targets_.links.AccountWindowOpen(); };
    // The item's text is set each time the menu opens, so it matches the list chosen at that
    // moment.
    actions.showPageMenu = [this, &menus](QPoint screen) {
        // The item names the list it switches to.
        menus.SetText(command::kSwitchList,
                      Gbk(targets_.links.LocalListChosen() ? "切到内置列表" : "切到自定义列表"));
        menus.ShowPageMenu(screen);
    };
    // channelPage_ is a QPointer: it is null before SetChannelPage and after the page widget is
    // deleted.
    actions.channelPage = [this]() -> QWidget* { return channelPage_.data(); };
    // Made last, because its actions call urlDialog_ and fullscreen_, which must already exist.
    shortcuts_ = std::make_unique<InputShortcuts>(std::move(actions));
    shortcuts_->Install();
}

// Defined here, where the types held by unique_ptr are complete.
Commands::~Commands() = default;

// The menus are built before their check state, the stored display options and the volume are
// applied to them and to the engine.
void Commands::BuildMenus() {
    targets_.menus.BuildMenus();
    targets_.menus.SetChecked(command::kPlayLast,
                              ReadSetting(targets_.store, setting::kPlayLast) == 1);
    targets_.options.ApplyStored();
    volume_->ApplyStoredVolume();
}

void Commands::ToggleFullscreen() {
    fullscreen_->ToggleFullscreen();
}

// An empty name means the dialog was cancelled. When TakeLocalFile returns true, the playlist
// files took the file and nothing more is done. Otherwise the source list is reset before the file
// plays.
void Commands::OpenLocalFile() {
    const std::string file = AskMediaFile(&targets_.window);
    if (file.empty() || targets_.playlists.TakeLocalFile(file))
        return;
    targets_.intake.ResetSourceList();
    targets_.requests.PlaySource(file);
}

void Commands::PasteAddress() {
    // A copied line ends in a line break; one inside the address refuses it.
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    // The text is converted to the local encoding before Trim, and the title is left empty.
    PlayAddress(Trim(ToLocal(text)));
}

void Commands::PlayAddress(const std::string& address) {
    targets_.intake.PlayAddress(address, "");
}

}  // namespace norla

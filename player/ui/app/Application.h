#pragma once
// The application's wiring: owns every program-wide record, object and feature for the whole run,
// builds them in one fixed order, connects them, and does the close work when the main window
// goes away. How to add a feature: see the top of Application.cpp.
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/channels/ChannelPage.h"
#include "player/core/DeviceIdentity.h"
#include "player/core/PlayerSettings.h"
#include "player/core/RunPaths.h"
#include "player/core/SettingsStore.h"
#include "player/platform/CookieJar.h"
#include "player/platform/MediaEngine.h"
#include "player/platform/StatusLine.h"
#include "player/playback/PlaybackController.h"
#include "player/playback/PlayerEngine.h"
#include "player/sources/AddressIntake.h"
#include "player/sources/PlayRecord.h"

namespace norla {

class ChannelLinks;
class ChannelZapping;
class Commands;
class DesktopControls;
class DisplayOptions;
class FilmsView;
class MainWindow;
class MainWindowView;
class MainTimerPort;
class MediaExtras;
class Menus;
class MpvEngine;
class MpvVideo;
class PlayRequests;
class PlaylistFiles;
class XtreamFiles;
class GuideFiles;
class ProgrammeGuide;
class ReminderAlerts;
class DesktopNotifications;
class QtChannelBrowser;
class QtCookieJar;
class QtDialogs;
struct WorkerObjects;

class Application : public QObject,
                    public MediaEngineListener,
                    public SourceActions,
                    public StatusLine {
  public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Brings the player up and runs it until the main window is closed: 0, or non-zero after
    // telling the user when the start failed.
    int Run();
    // The start-up up to the shown main window, without the message loop. False when the
    // program must end at once (a support file could not be written).
    bool Start();

    // Plays an address text (sources separated by "#") with its title.
    void PlayAddress(std::string_view address, std::string_view title);
    void PlaySource(std::string_view address);
    // Addresses and files from the command line (this start's or a later one's): the first plays
    // as a pasted address would, as soon as the engine exists (one that needs the parse module
    // once the module is loaded), and the others wait for the next channel steps; the window
    // comes to the front.
    void OpenItems(const std::vector<std::string>& items);
    // The stop command.
    void Stop();
    // The opened address while the engine plays, else empty (for drivers such as benchmarks).
    std::string PlayingAddress() const;

    // MediaEngineListener, on the user-interface thread.
    void WindowMessage(int32_t message, int32_t firstParam, int32_t secondParam) override;
    void StateChanged(int32_t oldState, int32_t newState) override;
    void OpenSucceeded() override;
    void BufferProgress(int32_t percent) override;
    void VideoSizeChanged() override;
    void HardwareDecodingChanged() override;
    void CodecRequest(std::string_view path) override;

    // The status line of the main window (also for workers, through a UI-thread adapter).
    void ShowStatus(std::string_view text) override;

    // SourceActions.
    void ClearSourceMenu() override;
    void FillSourceMenu(const std::vector<SourceEntry>& entries) override;
    void SwitchSource(int32_t number) override;
    std::string ParseSite(std::string_view pageAddress) override;
    void BeginRequest() override;
    bool RunRequestWork(std::function<void()> work) override;

  protected:
    // Finishes the set-up once the window has been painted.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetUpMainWindow();
    void BuildFeatures();
    void FinishSetUp();
    // The browser and the start-up tasks.
    void FinishStartUp();
    void CreateEngine();
    // The channel's number, name and programme over the picture, on every change of channel.
    void ShowChannelOnScreen(std::string_view title);
    void CreateBrowser();
    void WireControls();
    void RunStartupTasks();
    // Whether command-line items must wait now; OpenHeldItems plays those held once they may
    // (true when it did).
    bool ItemsWait(const std::vector<std::string>& items) const;
    bool OpenHeldItems();
    void ShutdownWork();
    void InstallRequestedCodec(const std::string& path);
    // Runs blocking work for what plays now (the lyrics download) on a worker under the worker
    // wait. False when its result must be dropped: a newer request began, the wait gave up,
    // or the player is closing.
    bool RunMediaWork(std::function<void()> work);

    RunPaths paths_;
    // The main window outlives the engine that draws into it.
    std::unique_ptr<MainWindow> window_;
    DeviceIdentity identity_;
    PlayerSettings settings_;
    std::unique_ptr<SettingsStore> store_;
    std::shared_ptr<WorkerObjects> workers_;
    PlayRecord record_;
    std::string lastAddress_;
    std::unique_ptr<QtDialogs> dialogs_;
    std::unique_ptr<QtCookieJar> cookies_;
    // The picture widget, made before the window first shows (owned by the player area).
    MpvVideo* video_ = nullptr;
    std::unique_ptr<MpvEngine> mpv_;
    PlayerEngine engine_;
    std::unique_ptr<MainWindowView> view_;
    std::unique_ptr<MainTimerPort> timers_;
    std::unique_ptr<PlaybackController> controller_;
    std::unique_ptr<PlayRequests> requests_;
    std::unique_ptr<AddressIntake> intake_;
    std::unique_ptr<ChannelPages> pages_;
    // The features, in the order they are built; they go before the window and the engine.
    std::unique_ptr<Menus> menus_;
    std::unique_ptr<DisplayOptions> options_;
    std::unique_ptr<ChannelLinks> links_;
    std::unique_ptr<PlaylistFiles> playlists_;
    std::unique_ptr<XtreamFiles> xtream_;
    std::unique_ptr<GuideFiles> guide_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<ReminderAlerts> reminders_;
    std::unique_ptr<ProgrammeGuide> programmeGuide_;
    std::unique_ptr<MediaExtras> extras_;
    std::unique_ptr<Commands> commands_;
    std::unique_ptr<ChannelZapping> zapping_;
    std::unique_ptr<FilmsView> films_;
    QtChannelBrowser* browser_ = nullptr;  // owned by the browser area
    bool setUpFinished_ = false;
    bool moduleSettled_ = false;      // the parse module's start-up is over, or there is none
    bool lastChannelPlayed_ = false;  // before the start-up tasks
    bool itemsGiven_ = false;         // the command line named something
    std::vector<std::string> pendingItems_;
    bool shutDown_ = false;
    bool keepEnginesOnStop_ = false;
    // Hands the memory freed by the media before back to the system once playback settles.
    QTimer trimTimer_;
    // Brings the browser once the last channel played at start has opened (or failed to).
    QTimer browserTimer_;
    // First to go: it reads the engine and the controller.
    std::unique_ptr<DesktopControls> desktop_;
};

}  // namespace norla

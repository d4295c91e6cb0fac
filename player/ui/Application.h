#pragma once
// The application object: owns every program-wide record and object for the whole run, brings
// the player up in its fixed order, and does the close work when the main window goes away.
#include <QObject>
#include <QPoint>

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
#include "player/sources/AddressIntake.h"
#include "player/sources/PlayRecord.h"
#include "player/ui/PlaybackController.h"
#include "player/ui/PlayerEngine.h"

namespace norla {

class DesktopControls;
class MainWindow;
class MainWindowView;
class MainTimerPort;
class MpvEngine;
class PlayRequests;
class QtChannelBrowser;
class QtCookieJar;
class QtDialogs;
struct WorkerObjects;

// Where the features of other parts of the player plug in. Empty hooks do nothing.
struct ApplicationHooks {
    std::function<void()> installInputHooks;          // keyboard shortcuts, page menu
    std::function<void()> buildMenus;                 // after the engine exists
    std::function<void()> toggleFullscreen;           // double-click on the video
    std::function<void(QPoint screen)> showMainMenu;  // right-click on the video
    std::function<void()> openFileCommand;            // play button with nothing to replay
    std::function<void()> openSignInWindow;           // the service asks for a sign-in
    std::function<void(int32_t id, bool checked)> checkSourceMenu;
    std::function<void(const std::vector<SourceEntry>&)> fillSourceMenu;
    std::function<void()> clearSourceMenu;
    std::function<void(bool enabled)> enableStopMenu;
    std::function<void()> applyHardwareDecoding;
    std::function<void()> afterOpenSucceeded;               // subtitles, lyrics
    std::function<void()> videoSizeChanged;                 // re-apply the aspect ratio
    std::function<void(QtChannelBrowser&)> browserCreated;  // link routing
    // A channel (an address with its title) is asked to play.
    std::function<void(std::string_view title, std::string_view address, AddressOrigin origin)>
        channelPlayed;
    // The start-up tasks are done and nothing else asked to play: the last channel may.
    std::function<void()> playAtStart;
    // The channel list's next (1) or previous (-1) channel, for the desktop's controls.
    std::function<void(int step)> stepChannel;
    std::function<bool()> hasChannels;
    std::function<std::string()> channelLogo;  // of the channel playing (GBK), or empty
    // The addresses of a command line after the first (GBK): the next steps forward play them.
    std::function<void(std::vector<std::string> addresses)> waitingAddresses;
};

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

    ApplicationHooks& Hooks() { return hooks_; }

    // Plays an address text (sources separated by "#") with its title.
    void PlayAddress(std::string_view address, std::string_view title);
    void PlaySource(std::string_view address);
    // Addresses and files from the command line (this start's or a later one's): the first plays
    // as a pasted address would, once the start-up is through, and the others wait for the next
    // channel steps; the window comes to the front.
    void OpenItems(const std::vector<std::string>& items);

    MainWindow* Window() const { return window_.get(); }
    PlayerEngine& Engine() { return engine_; }
    PlaybackController& Controller() { return *controller_; }
    AddressIntake& Intake() { return *intake_; }
    ChannelPages& Pages() { return *pages_; }
    QtChannelBrowser* Browser() const { return browser_; }
    Dialogs& MessageBoxes();
    CookieJar& Cookies();
    // Signs a sign-in request with the parse module ("0" without a module). The function keeps
    // its own share of the module: a sign-in worker may outlive this object.
    std::function<std::string(const std::string&)> RequestSigner() const;
    PlayerSettings& Settings() { return settings_; }
    DeviceIdentity& Identity() { return identity_; }
    SettingsStore& Store() { return *store_; }
    const RunPaths& Paths() const { return paths_; }
    PlayRecord& Record() { return record_; }
    const std::string& LastAddress() const { return lastAddress_; }

    // MediaEngineListener, on the user-interface thread.
    void WindowMessage(int32_t message, int32_t firstParam, int32_t secondParam) override;
    void StateChanged(int32_t oldState, int32_t newState) override;
    void OpenSucceeded() override;
    void BufferProgress(int32_t percent) override;
    void VideoSizeChanged() override;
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

    // Runs blocking work for what plays now (the lyrics download) on a worker under the worker
    // wait. False when its result must be dropped: a newer request began, the wait gave up,
    // or the player is closing.
    bool RunMediaWork(std::function<void()> work);

  protected:
    // Keeps the engine window over the whole player area.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetUpMainWindow();
    void FinishSetUp();
    void CreateEngine();
    void CreateBrowser();
    void WireControls();
    void RunStartupTasks();
    void ShutdownWork();
    void InstallRequestedCodec(const std::string& path);

    ApplicationHooks hooks_;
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
    std::unique_ptr<MpvEngine> mpv_;
    PlayerEngine engine_;
    std::unique_ptr<MainWindowView> view_;
    std::unique_ptr<MainTimerPort> timers_;
    std::unique_ptr<PlaybackController> controller_;
    std::unique_ptr<PlayRequests> requests_;
    std::unique_ptr<AddressIntake> intake_;
    std::unique_ptr<ChannelPages> pages_;
    QtChannelBrowser* browser_ = nullptr;  // owned by the browser area
    bool setUpFinished_ = false;
    bool startupDone_ = false;
    std::vector<std::string> pendingItems_;
    bool shutDown_ = false;
    bool keepEnginesOnStop_ = false;
    // First to go: it reads the engine and the controller.
    std::unique_ptr<DesktopControls> desktop_;
};

}  // namespace norla

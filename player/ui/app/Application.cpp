// The wiring. Every part of the player is built here, in one order, and connected here.
//
// To add a feature: give it a class in the folder of its job (logic without Qt in
// player/playback, widgets in player/ui/window or player/ui/dialogs) that takes the parts it
// uses by reference in its constructor and offers plain methods or Qt signals. Add a member for
// it below the parts it uses in Application.h, build it in BuildFeatures (or in FinishSetUp when
// it needs the engine or the browser), and connect it there: signals to slots, or the hooks of
// the part that calls it. Nothing else hands parts out, and the destructor takes features down
// before the window and the engine they use.
#include "player/ui/app/Application.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <utility>

#include "player/account/AccountSession.h"
#include "player/core/LinuxAdapterSource.h"
#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "player/p2p/CodecInstaller.h"
#include "player/platform/qt/DesktopNotifications.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/platform/qt/MpvVideo.h"
#include "player/platform/qt/QtChannelBrowser.h"
#include "player/platform/qt/QtCookieJar.h"
#include "player/platform/qt/QtText.h"
#include "player/platform/qt/WorkerWait.h"
#include "player/playback/DisplayOptions.h"
#include "player/playback/PlayRequests.h"
#include "player/sources/ResolveAddress.h"
#include "player/sources/SourceSettings.h"
#include "player/ui/app/ChannelLinks.h"
#include "player/ui/app/ChannelZapping.h"
#include "player/ui/app/Commands.h"
#include "player/ui/app/DesktopHookup.h"
#include "player/ui/app/FilmsView.h"
#include "player/ui/app/GuideFiles.h"
#include "player/ui/app/MediaExtras.h"
#include "player/ui/app/PlaylistFiles.h"
#include "player/ui/app/PrivateRunFiles.h"
#include "player/ui/app/ProgrammeGuide.h"
#include "player/ui/app/ReminderAlerts.h"
#include "player/ui/app/WorkerPorts.h"
#include "player/ui/app/XtreamFiles.h"
#include "player/ui/dialogs/QtDialogs.h"
#include "player/ui/dialogs/SupportFiles.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/MainWindowView.h"
#include "player/ui/window/Menus.h"

namespace norla {

using std::chrono::milliseconds;

namespace {

// After a media starts playing: a quick run of channel switches trims once, at the end.
constexpr int kTrimAfterPlayingMs = 1000;
constexpr int kAllocatorPools = 2;

constexpr milliseconds kStartupIdle{10000};
constexpr milliseconds kCodecIdle{45000};
constexpr milliseconds kEngineQuitIdle{5000};
constexpr int kStartFailedExit = 1;
// A slow source does not keep the channel page away for longer.
constexpr int kBrowserAfterOpenAtMost = 1000;

// Test and demo aid: an address to play once the player is up, or null.
const char* AutoplayAddress() {
    const char* autoplay = std::getenv("NORLA_AUTOPLAY");
    return autoplay != nullptr && *autoplay ? autoplay : nullptr;
}

std::string ReadFileBytes(const std::filesystem::path& file) {
    return ReadResource(file.string().c_str());  // QFile reads plain paths too
}

}  // namespace

// What workers use. Shared with them so that an abandoned worker never outlives its objects.
struct WorkerObjects {
    WorkerObjects(const RunPaths& paths, const HostSettings& hosts, QObject* context,
                  Dialogs& dialogs, StatusLine& status)
        : uiDialogs(context, dialogs),
          codecStatus(context, status),
          codecConfig{hosts.updateUrl, hosts.publisherKey, paths.runDirectory},
          tvBus(paths.runDirectory, LoadProgram()),
          forceTv(paths.runDirectory, LoadProgram()),
          module(ParseModuleConfig{codecConfig.updateUrl, codecConfig.publisherKey,
                                   paths.parseModuleFile},
                 uiDialogs),
          service(module),
          tvBusPort(tvBus),
          forceTvPort(forceTv) {}

    LoadEngineProgram LoadProgram() {
        return [this](std::string_view name) {
            return CodecInstaller(codecConfig, codecStatus).LoadVerifiedProgram(name);
        };
    }

    UiThreadDialogs uiDialogs;
    UiThreadStatus codecStatus;
    CodecInstallerConfig codecConfig;
    TvBusBridge tvBus;
    ForceTvBridge forceTv;
    ParseModule module;
    ModuleService service;
    TvBusBridgePort tvBusPort;
    ForceTvBridgePort forceTvPort;
};

Application::Application() : paths_(ComputeRunPaths()) {
    // mpv starts new threads for each media, and the allocator keeps what they free in pools
    // of their own: switching channels grew the player by over 100 MB. Few pools, trimmed once
    // playback settles, keep it flat.
    mallopt(M_ARENA_MAX, kAllocatorPools);
    trimTimer_.setSingleShot(true);
    trimTimer_.setInterval(kTrimAfterPlayingMs);
    connect(&trimTimer_, &QTimer::timeout, this, [] { malloc_trim(0); });
    browserTimer_.setSingleShot(true);
    connect(&browserTimer_, &QTimer::timeout, this, [this] { FinishStartUp(); });
}

Application::~Application() {
    // The features first, while the window and the engine they use still exist.
    films_.reset();
    zapping_.reset();
    commands_.reset();
    extras_.reset();
    playlists_.reset();
    programmeGuide_.reset();
    reminders_.reset();
    notifications_.reset();
    guide_.reset();
    links_.reset();
    options_.reset();
    menus_.reset();
    // The engine goes before the window it draws into.
    engine_.Destroy();
    mpv_.reset();
    if (browser_ != nullptr)
        browser_->SetObserver(nullptr);
    if (pages_)
        pages_->SetBrowser(nullptr);
    window_.reset();
}

int Application::Run() {
    if (!Start()) {
        // Ending silently with success would leave the user guessing why nothing appeared.
        ReportSupportFilesFailure(paths_.runDirectory);
        return kStartFailedExit;
    }
    QApplication::exec();
    return 0;
}

bool Application::Start() {
    if (!ExtractSupportFiles(paths_.runDirectory))
        return false;
    MakeRunFilesPrivate(paths_);  // a file that stays readable still plays: no reason to stop

    store_ = std::make_unique<SettingsStore>(paths_.settingsFile, paths_.keyFile);
    cookies_ = std::make_unique<QtCookieJar>();
    {
        LinuxAdapterSource adapters;
        DeviceIdentityBuilder builder(adapters);
        settings_ = LoadSettings(*store_, builder, identity_);
    }
    HandSessionToBrowser(settings_, *cookies_);

    window_ = std::make_unique<MainWindow>();
    window_->SetCloseHandler([this] { ShutdownWork(); });
    dialogs_ = std::make_unique<QtDialogs>(window_.get());
    workers_ = std::make_shared<WorkerObjects>(paths_, settings_.hosts, this, *dialogs_, *this);
    SetUpMainWindow();
    return true;
}

void Application::SetUpMainWindow() {
    // The display stays awake while video plays through the desktop controls' screensaver
    // inhibition (made with the engine).
    settings_.mytv = ReadSetting(*store_, setting::kMyTv);

    view_ = std::make_unique<MainWindowView>(*window_);
    timers_ = std::make_unique<MainTimerPort>(window_->Timers());
    controller_ =
        std::make_unique<PlaybackController>(engine_, *view_, *timers_, record_, lastAddress_);
    PlayRequestPorts ports{*this, *dialogs_, {}, {}, {}, {}, {}, {}};
    ports.stopEngines = [this] { StopEngines(workers_->tvBusPort, workers_->forceTvPort); };
    ports.stop = [this] {
        // The play request dropped the P2P channels before it resolved the new address; the
        // stop its own close reports must not drop the channel the engine has just prepared.
        keepEnginesOnStop_ = true;
        controller_->Stop();
        keepEnginesOnStop_ = false;
    };
    ports.open = [this] { controller_->OpenResolved(); };
    ports.openSignInWindow = [this] { links_->OpenSignIn(); };
    ports.sessionId = [this] { return settings_.sessionId; };
    ports.wait = RunStoppableWorkerWait;
    ports.makeResolver = [this](std::string_view address) -> PlayRequestPorts::Resolver {
        if (xtream_) {
            if (XtreamFiles::Resolver resolve = xtream_->ResolverFor(address))
                return resolve;
        }
        // Waiting for a worker that does nothing would run the event loop (and paint) before
        // the engine gets the address.
        const AddressOrigin origin = intake_->OriginOf(address);
        if (!NeedsResolving(address, workers_->service.IsInitialised(), origin))
            return nullptr;
        // The worker reaches only these copies and the shared worker objects.
        return
            [workers = workers_, liveUrl = settings_.hosts.liveUrl, sessionId = settings_.sessionId,
             origin](PlayRecord& record, std::stop_token abandoned) {
                const ResolvePorts resolvePorts{workers->tvBusPort,
                                                workers->forceTvPort,
                                                workers->service,
                                                liveUrl,
                                                sessionId,
                                                abandoned,
                                                origin};
                ResolveAddress(std::string(record.address), record, resolvePorts);
            };
    };
    requests_ = std::make_unique<PlayRequests>(record_, lastAddress_, std::move(ports));
    intake_ = std::make_unique<AddressIntake>(*this, record_);
    intake_->SetSettings(IntakeSettingsFrom(settings_.hosts));
    intake_->SetChannelObserver(
        [this](std::string_view title, std::string_view address, AddressOrigin origin) {
            zapping_->ChannelPlayed(title, address, origin);
            ShowChannelOnScreen(title);
        });
    pages_ = std::make_unique<ChannelPages>(
        settings_,
        ChannelPageConfig{paths_.runDirectory, settings_.hosts.mobileUrl,
                          !IsPlaceholderHost(settings_.hosts, &HostSettings::mobileUrl)},
        *dialogs_);
    // Without a configured update host there is no module to fetch or load, and nothing to
    // tell the user about it.
    moduleSettled_ = IsPlaceholderHost(settings_.hosts, &HostSettings::updateUrl);
    BuildFeatures();
    WireControls();

    // The picture widget is there before the window first shows: the window is then made for
    // OpenGL from the start, and the widget's context exists when the engine comes.
    video_ = MakeMpvVideo(window_->PlayerArea());
    video_->Widget()->setGeometry(window_->PlayerArea()->rect());
    // The engine and the browser take a while to come up: they are made once the window has
    // been painted on the screen (or after a second when no paint comes).
    window_->installEventFilter(this);
    window_->show();
    QTimer::singleShot(1000, this, [this] { FinishSetUp(); });
}

void Application::BuildFeatures() {
    MainWindow& window = *window_;
    menus_ = std::make_unique<Menus>();
    options_ = std::make_unique<DisplayOptions>(engine_, settings_, *store_, *menus_);
    options_->SetKeepOnTop([&window](bool on) {
        // Through the native window: re-creating the widget would lose the video window.
        if (QWindow* handle = window.windowHandle())
            handle->setFlag(Qt::WindowStaysOnTopHint, on);
    });
    links_ = std::make_unique<ChannelLinks>(
        ChannelLinksParts{window, settings_, *store_, *cookies_, identity_, *pages_, *intake_},
        [workers = workers_](const std::string& body) { return workers->service.Sign(body); });
    playlists_ = std::make_unique<PlaylistFiles>(PlaylistParts{
        *this, *pages_, settings_, *store_, *dialogs_, paths_, static_cast<StatusLine&>(*this)});
    xtream_ =
        std::make_unique<XtreamFiles>(XtreamParts{*this, *pages_, settings_, *store_, paths_});
    guide_ = std::make_unique<GuideFiles>(GuideParts{*this, *pages_, paths_});
    guide_->SetProgrammeChanged([this] { controller_->ProgrammeChanged(); });
    extras_ = std::make_unique<MediaExtras>(
        MediaExtrasParts{window, *menus_, engine_, settings_.hosts, *controller_, record_,
                         lastAddress_, identity_},
        [this](std::function<void()> work) { return RunMediaWork(std::move(work)); });
    extras_->SetGuideLines([this] { return guide_->NowAndNext(record_.title); });
    commands_ = std::make_unique<Commands>(CommandTargets{
        window, *menus_, *options_, engine_, settings_, *controller_, *requests_, *intake_, *pages_,
        *extras_, *links_, *playlists_, paths_, record_, *store_});
    zapping_ = std::make_unique<ChannelZapping>(
        ChannelZappingParts{window, *pages_, *intake_, *store_, record_, *this});
    const auto play = [this](const std::string& address, const std::string& title) {
        PlayAddress(address, title);
    };
    notifications_ = std::make_unique<DesktopNotifications>();
    reminders_ = std::make_unique<ReminderAlerts>(
        ReminderParts{*this, *this, *notifications_, play,
                      [&window](const QString& summary, const QString& body) {
                          window.Osd()->ShowChannel(summary, body);
                      }},
        paths_.runDirectory);
    ProgrammeGuideParts guideParts{window, *pages_, *guide_, *this, play, {}, {}};
    guideParts.playing = [this] {
        return PlayingAddress().empty() ? std::string() : record_.title;
    };
    guideParts.remind = [this](const GuideGrid& grid, GuideSpot spot) {
        reminders_->Remind(grid, spot);
    };
    programmeGuide_ = std::make_unique<ProgrammeGuide>(std::move(guideParts));
    commands_->SetGuideCommands([this] { programmeGuide_->Open(); },
                                [this] { programmeGuide_->StartOver(); });
    films_ = std::make_unique<FilmsView>(FilmsViewParts{window, engine_, *controller_, lastAddress_,
                                                        *store_, paths_,
                                                        static_cast<StatusLine&>(*this), play});
    commands_->SetFilmsCommand([this] { films_->OpenWindow(); });
}

void Application::FinishSetUp() {
    if (setUpFinished_ || shutDown_)
        return;
    setUpFinished_ = true;
    CreateEngine();
    desktop_ =
        ConnectDesktopControls(engine_, *controller_, settings_, record_, lastAddress_, *window_,
                               *zapping_, [this] { commands_->ToggleFullscreen(); });
    // The first picture is what the viewer waits for: what the command line named, or else a
    // last channel that needs nothing of the start-up tasks, opens now, and the browser, whose
    // creation holds the window's thread for a good part of a second, comes once the engine
    // has reported how the open went.
    const bool itemsOpened = OpenHeldItems();
    lastChannelPlayed_ =
        !itemsGiven_ && AutoplayAddress() == nullptr && zapping_->PlayLastChannel(true);
    if ((itemsOpened || lastChannelPlayed_) &&
        engine_.GetState() != StateValue(EngineState::Stopped)) {
        browserTimer_.start(kBrowserAfterOpenAtMost);
        return;
    }
    FinishStartUp();
}

void Application::FinishStartUp() {
    browserTimer_.stop();
    if (browser_ != nullptr || shutDown_)
        return;
    CreateBrowser();
    window_->LayoutMainWindow();
    // The start-up tasks wait inside the running message loop, so that closing the window
    // during the wait ends the program.
    RunStartupTasks();
}

void Application::CreateEngine() {
    MpvEngine::Options options = {
        {"input-conf", (paths_.runDirectory / kEngineInputFile.name).string()},
    };
    mpv_ = std::make_unique<MpvEngine>(std::move(options));
    mpv_->SetConfigFile(paths_.runDirectory / kEngineConfigFile.name);
    mpv_->SetVideo(std::exchange(video_, nullptr));
    engine_ = PlayerEngine(mpv_.get());
    QWidget* area = window_->PlayerArea();
    const std::string logo = ReadFileBytes(paths_.runDirectory / kLogoFile.name);
    // The prepared picture widget names the area; there is no native window to hand over.
    if (!engine_.CreateInPlayerArea(NativeWindow{0}, area->width(), area->height(), this, logo))
        return;
    OnScreenDisplay* osd = window_->Osd();
    connect(mpv_.get(), &MpvEngine::overlayTextChanged, osd, &OnScreenDisplay::SetEngineText);
    osd->raise();
    commands_->BuildMenus();
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (window_ && watched == window_.get() && event->type() == QEvent::Paint && !setUpFinished_)
        QTimer::singleShot(0, this, [this] { FinishSetUp(); });
    return QObject::eventFilter(watched, event);
}

void Application::CreateBrowser() {
    browser_ = new QtChannelBrowser(window_->BrowserArea());  // owned by the browser area
    window_->BrowserArea()->layout()->addWidget(browser_);
    pages_->SetBrowser(browser_);
    browser_->SetLoadFailedHandler(
        [this](std::string_view address) { pages_->PageLoadFailed(address); });
    // A script run while a page loads may meet the old document: the guide goes again.
    connect(browser_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok)
            guide_->PageLoaded();
        trimTimer_.start();  // the page's build leaves its buffers to the allocator
    });
    links_->AttachBrowser(*browser_);
    commands_->SetChannelPage(browser_);
    zapping_->SetChannelPage(browser_);
    // The local page shows at once; the start-up tasks have no bearing on it.
    pages_->ShowStartPage();
}

void Application::WireControls() {
    MainWindow& window = *window_;
    connect(window.PlayButton(), &ImageButton::clicked, this,
            [this] { controller_->PlayButton(); });
    connect(window.PauseButton(), &ImageButton::clicked, this, [this] { engine_.Pause(); });
    connect(window.StopButton(), &ImageButton::clicked, this, [this] { controller_->Stop(); });
    SeekBar* seek = window.Seek();
    connect(seek, &SeekBar::pointerMoved, this, [this](int x, int y, QPoint screen) {
        controller_->OnSeekBarPointer(x, y, screen.x());
    });
    connect(seek, &SeekBar::leftPressed, this, [this](int x) { controller_->OnSeekBarPressed(x); });
    connect(seek, &SeekBar::pointerLeft, this, [this] { controller_->OnSeekBarLeft(); });
    window.SetHoverTipHiddenHandler([this] { controller_->RestartHideTimer(); });

    PlaybackHooks hooks;
    hooks.stopEngines = [this] {
        if (!keepEnginesOnStop_)
            StopPlayedChannels(workers_->tvBusPort, workers_->forceTvPort);
    };
    hooks.playSource = [this](const std::string& address) { PlaySource(address); };
    hooks.openFileCommand = [this] { commands_->OpenLocalFile(); };
    hooks.checkSourceMenu = [this](int32_t id, bool checked) { menus_->SetChecked(id, checked); };
    hooks.enableStopMenu = [this](bool enabled) { menus_->SetEnabled(command::kStop, enabled); };
    hooks.markPlayFailed = [this] { pages_->MarkPlayFailed(); };
    hooks.applyHardwareDecoding = [this] { options_->ReapplyHardwareDecoding(); };
    hooks.afterFirstFrame = [this] { extras_->AfterFirstFrame(); };
    hooks.requestPending = [this] { return requests_->Pending(); };
    hooks.beginRequest = [this] { requests_->Begin(); };
    hooks.programmeNow = [this] { return guide_->ProgrammeNow(record_.title); };
    hooks.sourceRefusal = [this](const std::string& address) {
        return intake_->SourceRefusal(address);
    };
    controller_->SetHooks(std::move(hooks));
    controller_->SetSources(
        [this]() -> const std::vector<SourceEntry>& { return intake_->Sources(); });
}

void Application::RunStartupTasks() {
    if (shutDown_)
        return;
    const std::shared_ptr<WorkerObjects> workers = workers_;
    if (!moduleSettled_) {
        void* windowHandle = reinterpret_cast<void*>(window_->winId());
        // A slow update host must not leave the start-up without the module it already has: the
        // abandoned worker gives up its download and loads the present file, and start-up waits
        // for that too, so the first play finds the module.
        auto moduleDone = std::make_shared<std::promise<void>>();
        std::shared_future<void> moduleReady = moduleDone->get_future().share();
        const bool updated = RunWorkerWait(
            [workers, windowHandle, moduleDone](std::stop_token stop) {
                workers->module.InitParseModule(windowHandle, stop);
                moduleDone->set_value();
            },
            kStartupIdle);
        if (!updated && !shutDown_)
            RunWorkerWait([moduleReady](std::stop_token) { moduleReady.wait(); }, kStartupIdle);
        if (shutDown_)
            return;
        moduleSettled_ = true;
        OpenHeldItems();
    }

    auto status = std::make_shared<UiThreadStatus>(this, static_cast<StatusLine&>(*this));
    const bool finished = RunWorkerWait(
        [workers, status](std::stop_token) {
            CodecInstaller(workers->codecConfig, *status).InstallStartupCodecs();
        },
        kStartupIdle);
    if (finished)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);  // its last texts first
    else
        status->Drop();
    if (shutDown_)
        return;

    if (const char* autoplay = AutoplayAddress())
        PlayAddress(ToLocal(QString::fromUtf8(autoplay)), "");
    else if (!itemsGiven_ && !lastChannelPlayed_)
        zapping_->PlayLastChannel(false);
}

bool Application::ItemsWait(const std::vector<std::string>& items) const {
    if (!setUpFinished_)
        return true;  // no engine yet
    if (moduleSettled_)
        return false;
    // Only an address that the parse module resolves (or that a P2P engine plays) waits, and
    // only for the module's loading: a box the update shows holds nothing.
    return std::any_of(items.begin(), items.end(), [this](const std::string& item) {
        return !intake_->PlaysWithoutStartupTasks(ToLocal(QString::fromStdString(item)));
    });
}

bool Application::OpenHeldItems() {
    if (pendingItems_.empty() || ItemsWait(pendingItems_))
        return false;
    OpenItems(std::exchange(pendingItems_, {}));
    return true;
}

void Application::OpenItems(const std::vector<std::string>& items) {
    if (items.empty())
        return;
    itemsGiven_ = true;  // the last channel gives way to them
    // In the order they came: a later start's items never overtake held ones.
    if (!pendingItems_.empty() || ItemsWait(items)) {
        pendingItems_.insert(pendingItems_.end(), items.begin(), items.end());
        return;
    }
    if (shutDown_ || !window_)
        return;
    if (window_->isMinimized())
        window_->showNormal();
    window_->raise();
    window_->activateWindow();
    // Playlists go into the list; of the rest, the first plays and the others wait for Next, as
    // the channels of a list would.
    std::vector<std::string> addresses;
    for (const std::string& item : items) {
        const QUrl url(QString::fromStdString(item));
        if (url.isLocalFile() && playlists_->TakeLocalFile(ToLocal(url.toLocalFile())))
            continue;
        addresses.push_back(ToLocal(QString::fromStdString(item)));
    }
    if (addresses.empty())
        return;
    PlayAddress(addresses.front(), "");
    zapping_->SetWaitingAddresses({addresses.begin() + 1, addresses.end()});
}

void Application::ShutdownWork() {
    if (shutDown_)
        return;
    shutDown_ = true;
    playlists_->Stop();
    xtream_->Stop();
    films_->Stop();
    guide_->Stop();
    workers_->service.UnloadWhenIdle();
    // Both engines end on a worker: their commands and their grace periods never hold the
    // window. From here on no engine starts, even for a request abandoned earlier.
    workers_->tvBus.StopStarting();
    workers_->forceTv.StopStarting();
    RunWorkerWait(
        [workers = workers_](std::stop_token) {
            workers->tvBus.Quit();
            workers->forceTv.ExitForceTv();
        },
        kEngineQuitIdle);
    // Only a changed volume is written (a first run stores it once).
    if (store_->ReadSettingInt(setting::kVolume.name, -1) != settings_.volume)
        WriteSetting(*store_, setting::kVolume, settings_.volume);
    window_->Timers().StopAll();
    // While its window still exists: the engine's own window is a child of it.
    engine_.Destroy();
}

void Application::PlayAddress(std::string_view address, std::string_view title) {
    intake_->PlayAddress(address, title);
}

void Application::PlaySource(std::string_view address) {
    requests_->PlaySource(address);
}

void Application::Stop() {
    controller_->Stop();
}

std::string Application::PlayingAddress() const {
    if (engine_.GetState() != StateValue(EngineState::Playing))
        return {};
    return record_.address;
}

void Application::ShowStatus(std::string_view text) {
    if (controller_)
        controller_->ShowStatus(text);
}

void Application::WindowMessage(int32_t message, int32_t firstParam, int32_t /*secondParam*/) {
    if (message == kMouseMove && firstParam == kLeftButtonHeld) {
        if (!controller_->SoundOnly() && window_->windowHandle() != nullptr)
            window_->windowHandle()->startSystemMove();
    } else if (message == kLeftDoubleClick && firstParam == kLeftButtonHeld) {
        commands_->ToggleFullscreen();
    } else if (message == kRightButtonDown && firstParam == kRightButtonHeld) {
        menus_->ShowMainMenu(QCursor::pos());
    } else if (message == kMouseMove && firstParam == 0) {
        controller_->RevealNearBottom(QCursor::pos().y());
    }
}

void Application::StateChanged(int32_t /*oldState*/, int32_t newState) {
    controller_->OnStateChanged(newState);
    if (films_)
        films_->StateChanged(newState);
    window_->Osd()->SetPaused(newState == StateValue(EngineState::Paused) ||
                              newState == StateValue(EngineState::Pausing));
    if (desktop_)
        desktop_->Refresh();
    if (newState == StateValue(EngineState::Playing))
        trimTimer_.start();  // not while the next channel opens
    // The open that the browser waits for has ended one way or the other.
    if (browserTimer_.isActive() && (newState == StateValue(EngineState::Playing) ||
                                     newState == StateValue(EngineState::Paused) ||
                                     newState == StateValue(EngineState::Stopped)))
        browserTimer_.start(0);  // not inside the engine's event handling
}

void Application::OpenSucceeded() {
    controller_->OnOpenSucceeded();
}

void Application::BufferProgress(int32_t percent) {
    controller_->OnBufferProgress(percent);
}

void Application::VideoSizeChanged() {
    options_->ReapplyAspectRatio();
}

void Application::HardwareDecodingChanged() {
    if (options_)
        options_->ShowHardwareOutcome();
}

void Application::CodecRequest(std::string_view path) {
    // Not inside the engine's own event handling: the wait below runs the message loop.
    QTimer::singleShot(0, this, [this, file = std::string(path)] { InstallRequestedCodec(file); });
}

void Application::InstallRequestedCodec(const std::string& path) {
    const std::shared_ptr<WorkerObjects> workers = workers_;
    auto status = std::make_shared<UiThreadStatus>(this, static_cast<StatusLine&>(*this));
    auto live = std::make_shared<std::atomic<bool>>(true);
    // The worker never reads `this`: the reload runs on this thread, and only while it exists.
    auto calls = std::make_shared<UiThreadCalls>(this);
    const bool finished = RunWorkerWait(
        [workers, status, live, calls, self = this, path](std::stop_token) {
            CodecInstaller(workers->codecConfig, *status).InstallRequestedCodec(path, [&] {
                calls->Post(
                    [live, self] {
                        if (live->load())
                            self->engine_.ReloadCodecs();
                    },
                    false);
            });
        },
        kCodecIdle);
    if (finished) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    } else {
        live->store(false);
        status->Drop();
    }
}

void Application::ClearSourceMenu() {
    controller_->ResetSourceNumber();
    window_->SourcesButton()->hide();
    menus_->ClearSourceMenu();
}

void Application::FillSourceMenu(const std::vector<SourceEntry>& entries) {
    window_->SourcesButton()->setVisible(entries.size() > 1);
    menus_->FillSourceMenu(entries);
}

void Application::SwitchSource(int32_t number) {
    controller_->SwitchSource(number);
    ShowChannelOnScreen(record_.title);
}

void Application::ShowChannelOnScreen(std::string_view title) {
    const int32_t number = zapping_->CurrentNumber();
    const QString name = FromLocal(title);
    const QString line = number > 0 ? QString::number(number) + QLatin1Char(' ') + name : name;
    window_->Osd()->ShowChannel(line, FromLocal(guide_->ProgrammeNow(title)));
}

std::string Application::ParseSite(std::string_view pageAddress) {
    const std::shared_ptr<WorkerObjects> workers = workers_;
    auto result = std::make_shared<std::string>();
    const WaitEnd end =
        requests_->Wait([workers, result, address = std::string(pageAddress)](
                            std::stop_token) { *result = workers->service.ParseSite(address); },
                        kResolveIdle);
    return end == WaitEnd::Finished ? *result : std::string();
}

void Application::BeginRequest() {
    requests_->Begin();
}

bool Application::RunRequestWork(std::function<void()> work) {
    return requests_->Wait([work = std::move(work)](std::stop_token) { work(); }, kResolveIdle) ==
               WaitEnd::Finished &&
           !shutDown_;
}

bool Application::RunMediaWork(std::function<void()> work) {
    // Not pending: the media it serves is open, and its end is handled as usual.
    return requests_->Wait([work = std::move(work)](std::stop_token) { work(); }, kResolveIdle,
                           false) == WaitEnd::Finished &&
           !shutDown_;
}

}  // namespace norla

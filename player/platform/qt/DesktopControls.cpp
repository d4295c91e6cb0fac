/*
 * Publishes the player on the session bus as an MPRIS2 media player and keeps the screen awake
 * while the player's snapshot asks for it. DesktopControls owns both adaptors, which read the
 * player live through Snapshot and Values and forward bus commands to the DesktopPort functions. A
 * 500 ms timer calls Refresh, which updates the inhibition and sends one PropertiesChanged signal
 * for the player properties that differ from those last announced. ScreenSaverInhibit keeps a
 * wanted state and a cookie so that at most one Inhibit call is outstanding, and settles the
 * difference when its answer arrives.
 */
#include "player/platform/qt/DesktopControls.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <chrono>

namespace norla {
namespace {

const QString kMprisService = QStringLiteral("org.mpris.MediaPlayer2.norla");
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// Volume and title change without an engine event; they are read again this often.
constexpr std::chrono::milliseconds kPollInterval{500};
// The release at exit waits this long at most for a screensaver that does not answer.
constexpr int kReleaseTimeoutMs = 1000;
// Positions and offsets on the bus are in microseconds, the engine's in milliseconds.
constexpr int64_t kUsPerMs = 1000;

// Invokes a port function only when it is set, so an empty entry of DesktopPort does nothing.
template <typename... Args>
void Call(const std::function<void(Args...)>& routine, Args... args) {
    if (routine)
        routine(args...);
}

// The screensaver's interface name equals its service name, so the same string is passed for both.
QDBusMessage ScreenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                          kScreenSaverService, method);
}

}  // namespace

// mpris:trackid is always present, as an object path. The other keys are left out when empty or,
// for the length, not positive; for example, a live stream with lengthUs 0 gets no mpris:length.
QVariantMap MprisMetadata(const MprisValues& values, const QString& trackId) {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId)));
    if (!values.title.empty())
        map.insert(QStringLiteral("xesam:title"), QString::fromStdString(values.title));
    if (!values.url.empty())
        map.insert(QStringLiteral("xesam:url"), QString::fromStdString(values.url));
    if (values.lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong{values.lengthUs});
    if (!values.artUrl.empty())
        map.insert(QStringLiteral("mpris:artUrl"), QString::fromStdString(values.artUrl));
    return map;
}

ScreenSaverInhibit::ScreenSaverInhibit(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

// Only a cookie already held is released. QDBus::Block makes the call wait for the answer, up to
// kReleaseTimeoutMs.
ScreenSaverInhibit::~ScreenSaverInhibit() {
    if (cookie_) {
        QDBusMessage release = ScreenSaverCall(QStringLiteral("UnInhibit"));
        release << *cookie_;
        bus_.call(release, QDBus::Block, kReleaseTimeoutMs);
    }
}

// Records the wish first. While an Inhibit answer is pending nothing is sent, and the reply
// handler compares the cookie with wanted_ then. For example, Set(true) then Set(false) before the
// answer: the cookie arrives, wanted_ is false, and Release runs at once.
void ScreenSaverInhibit::Set(bool keepOn) {
    if (keepOn == wanted_)
        return;
    wanted_ = keepOn;
    if (pending_)
        return;  // the answer decides
    if (wanted_ && !cookie_)
        Inhibit();
    else if (!wanted_ && cookie_)
        Release();
}

void ScreenSaverInhibit::Inhibit() {
    QDBusMessage call = ScreenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Norla") << QStringLiteral("Playing video");
    pending_ = true;
    // The watcher is a child of this object and is deleted after its answer; asyncCall does not
    // block the window's thread.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                pending_ = false;
                // Inhibit answers with a uint32 cookie, which UnInhibit needs later.
                const QDBusPendingReply<uint32_t> reply = *finished;
                // Because Set ignores a repeated value, the inhibition is asked for again only
                // after wanted_ goes false and then true.
                if (reply.isError())
                    return;  // no screensaver service: nothing to keep on
                cookie_ = reply.value();
                if (!wanted_)
                    Release();
            });
}

// Callers make sure cookie_ holds a value. It is cleared before the send without waiting for a
// reply, so a later Set(true) can call Inhibit anew at once.
void ScreenSaverInhibit::Release() {
    QDBusMessage call = ScreenSaverCall(QStringLiteral("UnInhibit"));
    call << *cookie_;
    cookie_.reset();
    bus_.send(call);
}

// Without a connected bus nothing is created, inhibit_ stays null, and Refresh returns at its
// first check. The adaptors take this object as parent, so registerObject exports their
// interfaces. The timer starts once the object path is registered, even if both service names were
// refused; in that case only the inhibition runs.
DesktopControls::DesktopControls(DesktopPort port, QDBusConnection bus, QObject* parent)
    : QObject(parent), port_(std::move(port)), bus_(std::move(bus)) {
    if (!bus_.isConnected())
        return;
    inhibit_ = new ScreenSaverInhibit(bus_, this);
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!bus_.registerObject(kMprisPath, this))
        return;
    // A second player on the same bus takes a name of its own, as the media controls expect.
    registered_ = bus_.registerService(kMprisService) ||
                  bus_.registerService(kMprisService + QStringLiteral(".instance") +
                                       QString::number(QCoreApplication::applicationPid()));
    // Seeds the last-announced state so that the first Refresh sends only real changes.
    values_ = Values();
    trackId_ = TrackId();
    connect(&poll_, &QTimer::timeout, this, &DesktopControls::Refresh);
    poll_.start(kPollInterval);
}

// The object path is unregistered only when a service name was taken.
DesktopControls::~DesktopControls() {
    if (registered_)
        bus_.unregisterObject(kMprisPath);
}

// An unset snapshot function yields a default PlayerSnapshot.
PlayerSnapshot DesktopControls::Snapshot() const {
    return port_.snapshot ? port_.snapshot() : PlayerSnapshot{};
}

// Maps the current url through trackIds_, as Refresh does, so Metadata and SetPosition use the
// same id that the signals announce.
QString DesktopControls::TrackId() {
    return QString::fromStdString(trackIds_.For(Values().url));
}

// The inhibition is updated even when no MPRIS name is held. Nothing is sent when both the values
// and the track id equal the last announced ones.
void DesktopControls::Refresh() {
    if (!bus_.isConnected())
        return;
    const PlayerSnapshot snapshot = Snapshot();
    inhibit_->Set(KeepsScreenOn(snapshot));
    if (!registered_)
        return;
    const MprisValues values = ToMprisValues(snapshot);
    const QString trackId = QString::fromStdString(trackIds_.For(values.url));
    if (values == values_ && trackId == trackId_)
        return;
    QVariantMap changed;
    if (values.playbackStatus != values_.playbackStatus)
        changed.insert(QStringLiteral("PlaybackStatus"),
                       QString::fromStdString(values.playbackStatus));
    if (values.canPlay != values_.canPlay)
        changed.insert(QStringLiteral("CanPlay"), values.canPlay);
    if (values.canPause != values_.canPause)
        changed.insert(QStringLiteral("CanPause"), values.canPause);
    if (values.canSeek != values_.canSeek)
        changed.insert(QStringLiteral("CanSeek"), values.canSeek);
    // CanGoPrevious has no field of its own; it mirrors canGoNext, as the adaptor does.
    if (values.canGoNext != values_.canGoNext) {
        changed.insert(QStringLiteral("CanGoNext"), values.canGoNext);
        changed.insert(QStringLiteral("CanGoPrevious"), values.canGoNext);
    }
    if (values.volume != values_.volume)
        changed.insert(QStringLiteral("Volume"), values.volume);
    // Metadata is sent again whole when any of its parts or the track id changes.
    if (values.title != values_.title || values.url != values_.url ||
        values.lengthUs != values_.lengthUs || values.artUrl != values_.artUrl ||
        trackId != trackId_)
        changed.insert(QStringLiteral("Metadata"), MprisMetadata(values, trackId));
    // Stored before sending, so the next tick compares against what was just announced.
    values_ = values;
    trackId_ = trackId;
    Announce(kPlayerInterface, changed);
}

// The arguments follow PropertiesChanged: the interface, the changed map, and an empty list of
// invalidated names.
void DesktopControls::Announce(const QString& interface, const QVariantMap& changed) {
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    bus_.send(signal);
}

// SeekTargetMs turns the microsecond offset into an absolute target in milliseconds, and a
// negative target means no seek. Seeked reports the target in microseconds; for example, 12000 ms
// is sent as 12000000.
void DesktopControls::Seek(int64_t offsetUs) {
    const int64_t target = SeekTargetMs(Snapshot(), offsetUs);
    if (target < 0)
        return;
    Call(port_.seek, target);
    // Finds the player adaptor that the constructor created as this object's child.
    if (auto* player = findChild<MprisPlayerAdaptor*>())
        emit player->Seeked(qlonglong{target * kUsPerMs});
}

void DesktopControls::SetPosition(const QDBusObjectPath& track, int64_t positionUs) {
    // A position for another track, or outside this one, is ignored (as the bus asks).
    const PlayerSnapshot snapshot = Snapshot();
    // The bound uses integer division, so 5000999 us passes for a durationMs of 5000. The absolute
    // position becomes a relative offset: asking for 30 s while at 10 s gives Seek(20000000).
    if (track.path() != TrackId() || positionUs < 0 || positionUs / kUsPerMs > snapshot.durationMs)
        return;
    Seek(positionUs - snapshot.positionMs * kUsPerMs);
}

// The adaptor's parent is controls, so controls_ lives at least as long as the adaptor.
MprisRootAdaptor::MprisRootAdaptor(DesktopControls* controls)
    : QDBusAbstractAdaptor(controls), controls_(controls) {}

void MprisRootAdaptor::Raise() {
    Call(controls_->Port().raise);
}

void MprisRootAdaptor::Quit() {
    Call(controls_->Port().quit);
}

// False when the port has no fullscreen reader.
bool MprisRootAdaptor::Fullscreen() const {
    const auto& fullscreen = controls_->Port().fullscreen;
    return fullscreen && fullscreen();
}

void MprisRootAdaptor::SetFullscreen(bool on) {
    if (const auto& set = controls_->Port().setFullscreen)
        set(on);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(DesktopControls* controls)
    : QDBusAbstractAdaptor(controls), controls_(controls) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return QString::fromStdString(controls_->Values().playbackStatus);
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return MprisMetadata(controls_->Values(), controls_->TrackId());
}

double MprisPlayerAdaptor::Volume() const {
    return controls_->Values().volume;
}

// EngineVolume converts the bus value for the engine's setVolume. Refresh then announces the new
// Volume at once instead of at the next poll.
void MprisPlayerAdaptor::SetVolume(double volume) {
    Call(controls_->Port().setVolume, EngineVolume(volume));
    controls_->Refresh();
}

// Position is never part of PropertiesChanged, so it is read from Snapshot each time.
qlonglong MprisPlayerAdaptor::Position() const {
    return controls_->Snapshot().positionMs * kUsPerMs;
}

bool MprisPlayerAdaptor::CanPlay() const {
    return controls_->Values().canPlay;
}

bool MprisPlayerAdaptor::CanPause() const {
    return controls_->Values().canPause;
}

bool MprisPlayerAdaptor::CanSeek() const {
    return controls_->Values().canSeek;
}

bool MprisPlayerAdaptor::CanGoNext() const {
    return controls_->Values().canGoNext;
}

void MprisPlayerAdaptor::Next() {
    Call(controls_->Port().next);
}

void MprisPlayerAdaptor::Previous() {
    Call(controls_->Port().previous);
}

void MprisPlayerAdaptor::Pause() {
    Call(controls_->Port().pause);
}

void MprisPlayerAdaptor::PlayPause() {
    Call(controls_->Port().playPause);
}

void MprisPlayerAdaptor::Stop() {
    Call(controls_->Port().stop);
}

void MprisPlayerAdaptor::Play() {
    Call(controls_->Port().play);
}

// Microsecond offsets and positions from the bus are converted in DesktopControls.
void MprisPlayerAdaptor::Seek(qlonglong offsetUs) {
    controls_->Seek(offsetUs);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& track, qlonglong positionUs) {
    controls_->SetPosition(track, positionUs);
}

}  // namespace norla

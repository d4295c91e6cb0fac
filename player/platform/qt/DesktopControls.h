#pragma once
// The player on the desktop's session bus: the media controls (MPRIS2, so that media keys and
// the desktop's player widgets reach it) and the screensaver inhibition while video plays.
// Without a session bus neither exists and the player runs as before.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

#include "player/desktop/MprisValues.h"

namespace norla {

// What the controls read from and ask of the player. Empty functions do nothing.
struct DesktopPort {
    std::function<PlayerSnapshot()> snapshot;
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> playPause;
    std::function<void()> stop;
    std::function<void(int64_t positionMs)> seek;
    std::function<void(int32_t volume)> setVolume;  // 0 to 100
    std::function<void()> next;                     // the next channel of the list
    std::function<void()> previous;                 // the previous one
    std::function<void()> raise;
    std::function<void()> quit;
    std::function<bool()> fullscreen;
    std::function<void(bool on)> setFullscreen;
};

// Keeps the screen on through org.freedesktop.ScreenSaver while asked to. The calls never wait
// on the window's thread; the release at destruction waits a bounded time so that it is sent.
class ScreenSaverInhibit : public QObject {
    Q_OBJECT
  public:
    explicit ScreenSaverInhibit(QDBusConnection bus, QObject* parent = nullptr);
    ~ScreenSaverInhibit() override;

    void Set(bool keepOn);

  private:
    void Inhibit();
    void Release();

    QDBusConnection bus_;
    bool wanted_ = false;
    bool pending_ = false;
    std::optional<uint32_t> cookie_;
};

class DesktopControls : public QObject {
    Q_OBJECT
  public:
    explicit DesktopControls(DesktopPort port, QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);
    ~DesktopControls() override;

    // Reads the player again: announces what changed, takes or releases the inhibition.
    void Refresh();

    bool Registered() const { return registered_; }

    // For the adaptors.
    const DesktopPort& Port() const { return port_; }
    // The player as it is now (properties are read between refreshes too).
    PlayerSnapshot Snapshot() const;
    MprisValues Values() const { return ToMprisValues(Snapshot()); }
    QString TrackId();
    void Seek(int64_t offsetUs);
    void SetPosition(const QDBusObjectPath& track, int64_t positionUs);

  private:
    void Announce(const QString& interface, const QVariantMap& changed);

    DesktopPort port_;
    QDBusConnection bus_;
    bool registered_ = false;
    MprisValues values_;  // as last announced
    QString trackId_;
    TrackIds trackIds_;
    ScreenSaverInhibit* inhibit_ = nullptr;  // a child
    QTimer poll_;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(bool Fullscreen READ Fullscreen WRITE SetFullscreen)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
  public:
    explicit MprisRootAdaptor(DesktopControls* controls);

    QString Identity() const { return QStringLiteral("Norla"); }
    QString DesktopEntry() const { return QStringLiteral("norla"); }
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    bool Fullscreen() const;
    void SetFullscreen(bool on);
    bool CanSetFullscreen() const { return true; }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

  public slots:
    void Raise();
    void Quit();

  private:
    DesktopControls* controls_;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
  public:
    explicit MprisPlayerAdaptor(DesktopControls* controls);

    QString PlaybackStatus() const;
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const { return CanGoNext(); }
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

  public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& track, qlonglong positionUs);

  signals:
    void Seeked(qlonglong positionUs);

  private:
    DesktopControls* controls_;
};

// The metadata map of the bus for the current values.
QVariantMap MprisMetadata(const MprisValues& values, const QString& trackId);

}  // namespace norla

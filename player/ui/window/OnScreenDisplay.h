#pragma once
// The player's on-screen display, drawn over the picture (a transparent widget above the video
// widget of the player area): the channel on a zap, the volume on a change, "已暂停" while paused,
// and the engine's text over the video. Texts scale with the player area.
#include <QString>
#include <QTimer>
#include <QWidget>

namespace norla {

class OnScreenDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit OnScreenDisplay(QWidget* playerArea);

    // The channel band at the top left for a while: "number name" and the programme on now
    // (either may be empty).
    void ShowChannel(const QString& channel, const QString& programme);
    void ShowVolume(int level);
    void SetPaused(bool paused);
    // The engine's text over the video; empty clears it.
    void SetEngineText(const QString& text);

    // What shows now, for tests.
    QString ChannelText() const { return channelTimer_.isActive() ? channel_ : QString(); }
    QString VolumeText() const { return volumeTimer_.isActive() ? volume_ : QString(); }
    bool PausedShown() const { return paused_; }
    QString EngineText() const { return engineText_; }

    static constexpr int kChannelShownMs = 3000;
    static constexpr int kVolumeShownMs = 1500;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Refresh();

    QString channel_;
    QString programme_;
    QString volume_;
    QString engineText_;
    bool paused_ = false;
    QTimer channelTimer_;
    QTimer volumeTimer_;
};

}  // namespace norla

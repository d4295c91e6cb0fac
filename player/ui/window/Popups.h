#pragma once
// The overlays that float over the player area: the seek bar, its hover tip and the volume popup.
// They are children of the main window, not windows of their own (Wayland places no free-standing
// popup at screen coordinates), and only draw and report pointer events; the playback and option
// logic decide.
#include <QLabel>
#include <QWidget>

namespace norla {

// A child overlay with corners rounded by 3 pixels and the popup background; it shows above its
// siblings.
class RoundedPopup : public QWidget {
    Q_OBJECT
  public:
    RoundedPopup(QWidget* owner, int width, int height);
    void ApplyRoundedCorners();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

class SeekBar : public RoundedPopup {
    Q_OBJECT
  public:
    explicit SeekBar(QWidget* owner);
    void SetPlayedWidth(int width);
    void SetClockText(const QString& text);
    QString ClockText() const { return clock_->text(); }
    int PlayedWidth() const { return played_->width(); }

  Q_SIGNALS:
    void pointerMoved(int x, int y, QPoint screen);
    void leftPressed(int x);
    void pointerLeft();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QWidget* played_;
    QLabel* clock_;
};

class HoverTip : public RoundedPopup {
    Q_OBJECT
  public:
    explicit HoverTip(QWidget* owner);
    void SetText(const QString& text) { label_->setText(text); }
    QString Text() const { return label_->text(); }

  private:
    QLabel* label_;
};

class VolumePopup : public RoundedPopup {
    Q_OBJECT
  public:
    explicit VolumePopup(QWidget* owner);
    void SetLevelTop(int top);
    int LevelTop() const { return level_->y(); }

  Q_SIGNALS:
    void dragAt(int y);  // left button down, or moving while it is held
    void entered();
    void left();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QWidget* level_;
    bool dragging_ = false;
};

}  // namespace norla

#pragma once
// A 25 x 25 picture button: normal and hover pictures on a solid background, the controls'
// cursor, and entered/left/pressed signals beside clicked.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace norla {

class ImageButton : public QAbstractButton {
    Q_OBJECT
  public:
    ImageButton(const QString& normalPicture, const QString& hoverPicture, QWidget* parent);
    QSize sizeHint() const override { return {25, 25}; }

  Q_SIGNALS:
    void entered();
    void left();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QPixmap normal_;
    QPixmap hover_;
    bool hovered_ = false;
};

}  // namespace norla

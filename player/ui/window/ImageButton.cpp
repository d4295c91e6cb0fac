/*
 * Draws a fixed-size button from two pictures. Entering or leaving sets a hover flag, asks for a
 * repaint and emits entered or left. Painting uses the hover picture only while that flag is set
 * and the button is enabled and not held down.
 */
#include "player/ui/window/ImageButton.h"

#include <QPainter>

#include "player/ui/window/UiLook.h"

namespace norla {

ImageButton::ImageButton(const QString& normalPicture, const QString& hoverPicture, QWidget* parent)
    : QAbstractButton(parent), normal_(normalPicture), hover_(hoverPicture) {
    setFixedSize(25, 25);
    setCursor(ControlCursor());
    setFocusPolicy(Qt::NoFocus);
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The background is filled first, so transparent parts of either picture show the window
    // colour.
    painter.fillRect(rect(), kWindowColour);
    // Pressed and disabled show the normal picture.
    const QPixmap& picture = (hovered_ && isEnabled() && !isDown()) ? hover_ : normal_;
    // A picture that failed to load is null, and the button then shows only the background.
    if (!picture.isNull()) {
        painter.drawPixmap(rect(), picture);
    }
}

void ImageButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    Q_EMIT entered();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    Q_EMIT left();
    QAbstractButton::leaveEvent(event);
}

}  // namespace norla

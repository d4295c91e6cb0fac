/*
 * Builds the overlay widgets used over the player area. RoundedPopup gives each one the popup
 * colour, the control cursor and a rounded mask, and raises it whenever it is shown. SeekBar holds
 * a played rectangle growing from the left and a right-aligned clock. VolumePopup holds a level
 * rectangle whose top marks the volume. Neither acts on input. They turn mouse events into signals
 * in widget coordinates, and the connected code moves the rectangles through the setters.
 */
#include "player/ui/window/Popups.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

#include "player/ui/window/UiLook.h"

namespace norla {
namespace {

QWidget* ColouredRectangle(QWidget* parent, const QColor& colour) {
    auto* box = new QWidget(parent);  // owned by its parent
    // The Window colour set in the palette is only painted because auto-fill is on.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, colour);
    box->setPalette(palette);
    box->setEnabled(false);  // clicks reach the popup
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

QLabel* PopupLabel(QWidget* parent, const QString& text, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    // Plain text keeps any text that is set from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kPopupTextColour);
    label->setPalette(palette);
    label->setAlignment(alignment);
    // Hover and presses over the label go to the popup underneath, so the popup's signals still
    // fire.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

RoundedPopup::RoundedPopup(QWidget* owner, int width, int height) : QWidget(owner) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPopupColour);
    setPalette(palette);
    setCursor(ControlCursor());
    resize(width, height);
    ApplyRoundedCorners();
}

void RoundedPopup::ApplyRoundedCorners() {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 3, 3);
    // The mask clips both drawing and mouse input to the rounded shape. It is built from the
    // current rect, so it must be rebuilt after every resize.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void RoundedPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyRoundedCorners();
}

void RoundedPopup::showEvent(QShowEvent* event) {
    // Raised each time it is shown, so it appears above sibling widgets created later.
    raise();
    QWidget::showEvent(event);
}

SeekBar::SeekBar(QWidget* owner) : RoundedPopup(owner, 400, 24) {
    played_ = ColouredRectangle(this, kPlayedColour);
    played_->setGeometry(0, 0, 0, 24);
    clock_ = PopupLabel(this, QStringLiteral("00:00:00/00:00:00"), Qt::AlignRight | Qt::AlignTop);
    // The 120-wide clock ends 10 pixels from the right edge, since width - 130 + 120 = width - 10.
    clock_->setGeometry(width() - 130, 5, 120, 16);
    // Mouse tracking makes mouseMoveEvent fire with no button held, so hover positions are
    // reported.
    setMouseTracking(true);
}

void SeekBar::SetPlayedWidth(int width) {
    // The caller gives the width in pixels; the height always matches the bar.
    played_->resize(width, height());
}

void SeekBar::SetClockText(const QString& text) {
    clock_->setText(text);
}

void SeekBar::resizeEvent(QResizeEvent* event) {
    RoundedPopup::resizeEvent(event);
    clock_->move(width() - 130, 5);
    // The played part keeps its width but follows the bar's height.
    played_->resize(played_->width(), height());
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Local x and y come with the screen position, so the receiver can place a tip without mapping
    // coordinates.
    Q_EMIT pointerMoved(at.x(), at.y(), event->globalPosition().toPoint());
}

void SeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Q_EMIT leftPressed(event->position().toPoint().x());
}

void SeekBar::leaveEvent(QEvent* event) {
    Q_EMIT pointerLeft();
    RoundedPopup::leaveEvent(event);
}

HoverTip::HoverTip(QWidget* owner) : RoundedPopup(owner, 60, 20) {
    label_ = PopupLabel(this, QStringLiteral("00:00:00"), Qt::AlignHCenter | Qt::AlignTop);
    label_->setGeometry(2, 4, width() - 4, 14);
}

VolumePopup::VolumePopup(QWidget* owner) : RoundedPopup(owner, 30, 100) {
    level_ = ColouredRectangle(this, kVolumeLevelColour);
    // At y 100 the level lies wholly below the 100-pixel-high popup, so nothing shows until
    // SetLevelTop.
    level_->setGeometry(0, 100, 30, 100);
}

void VolumePopup::SetLevelTop(int top) {
    // The bar stays as high as the popup and hangs below it; the mask clips it, so the visible
    // part runs from `top` to the bottom edge. Example: top 30 fills the lower 70 pixels.
    level_->setGeometry(0, top, width(), height());
}

void VolumePopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The flag lets moves report positions only after a left press inside the popup.
    dragging_ = true;
    Q_EMIT dragAt(event->position().toPoint().y());
}

void VolumePopup::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        Q_EMIT dragAt(event->position().toPoint().y());
}

void VolumePopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void VolumePopup::enterEvent(QEnterEvent* event) {
    Q_EMIT entered();
    RoundedPopup::enterEvent(event);
}

void VolumePopup::leaveEvent(QEvent* event) {
    Q_EMIT left();
    RoundedPopup::leaveEvent(event);
}

}  // namespace norla
